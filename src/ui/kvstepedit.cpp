/*
 * Passes steps and focus loss to the owner's callbacks, each skipped while unset; the base class
 * handles a lost focus before its callback runs.
 */
#include "ui/kvstepedit.h"

#include <QLineEdit>

CKvStepEdit::CKvStepEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(false);
}

void CKvStepEdit::SetText(const QString& text) { lineEdit()->setText(text); }

void CKvStepEdit::stepBy(int steps) {
  if (m_onStep) m_onStep(steps);
}

void CKvStepEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  if (m_onKillFocus) m_onKillFocus();
}

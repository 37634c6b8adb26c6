#include "report/view/kvqrdoc.h"

void CKvqrDoc::InsertAtCaret(QString* text, const QString& chars, int* caret) {
  Q_UNUSED(text);
  Q_UNUSED(chars);
  Q_UNUSED(caret);
}

void CKvqrDoc::DeleteChars(QString* text, int* caret, int count) {
  Q_UNUSED(text);
  Q_UNUSED(caret);
  Q_UNUSED(count);
}

QString CKvqrDoc::CutTextRange(QString* text, int start, int end) {
  Q_UNUSED(text);
  Q_UNUSED(start);
  Q_UNUSED(end);
  return {};
}

bool CKvqrDoc::BeginSelArea(int col, int row, Qt::KeyboardModifiers mods) {
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  if (!shift && !ctrl) {
    const bool had = !m_qrData.m_arSelAreas.isEmpty();
    m_qrData.m_arSelAreas.clear();
    return had;
  }
  if (shift) return false;
  // Ctrl alone: the current area is kept and a new one starts here.
  m_qrData.m_nSelMode = 2;
  KvqrRect area{qMin(m_qrData.m_nSelAnchorCol, m_qrData.m_nSelEndCol),
                qMin(m_qrData.m_nSelAnchorRow, m_qrData.m_nSelEndRow),
                qMax(m_qrData.m_nSelAnchorCol, m_qrData.m_nSelEndCol),
                qMax(m_qrData.m_nSelAnchorRow, m_qrData.m_nSelEndRow)};
  m_qrData.m_arSelAreas.append(area);
  m_qrData.m_nSelAnchorCol = col;
  m_qrData.m_nSelAnchorRow = row;
  return false;
}

void CKvqrDoc::ClampSelection() {
  const int lastCol = qMax(0, m_qrData.m_nColNum - 1);
  const int lastRow = qMax(0, m_qrData.m_nRowNum - 1);
  m_qrData.m_nSelAnchorCol = qBound(0, m_qrData.m_nSelAnchorCol, lastCol);
  m_qrData.m_nSelEndCol = qBound(0, m_qrData.m_nSelEndCol, lastCol);
  m_qrData.m_nSelAnchorRow = qBound(0, m_qrData.m_nSelAnchorRow, lastRow);
  m_qrData.m_nSelEndRow = qBound(0, m_qrData.m_nSelEndRow, lastRow);
}

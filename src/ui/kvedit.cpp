#include "ui/kvedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCursor>

#include "res/kvresid.h"
#include "ui/kvcalcdlg.h"
#include "util/kvinputmask.h"
#include "util/numbertext.h"

// ============================================================================
// CKvMaskRule
// ============================================================================

void CKvMaskRule::Set(const QString& mask, int limit1, int limit2) {
  m_strMask = mask == QLatin1String("MDBSTRING") ? QStringLiteral("STRING NOT |[]'") : mask;
  m_nLimit1 = limit1;
  m_nLimit2 = limit2;
}

bool CKvMaskRule::Accepts(const QString& text) const {
  return m_strMask.isEmpty() || IsValidTypingInput(text, m_strMask, m_nLimit1, m_nLimit2);
}

bool CKvMaskRule::IsComplete(const QString& text) const {
  return m_strMask.isEmpty() || IsCompleteInput(text, m_strMask, m_nLimit1, m_nLimit2);
}

bool CKvMaskRule::TakeChange(const QString& text) {
  if (Accepts(text)) {
    m_strLastValid = text;
    return true;
  }
  return text == m_strLastValid;
}

namespace {

// Typed text that is a character, not a control code.
bool IsTypedText(const QKeyEvent* event) {
  const QString t = event->text();
  if (t.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) return false;
  for (QChar c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

// Whether the rule refuses the text an input-method commit would leave:
// the selection (pos, selLength) of `text`, or the part of the text around
// the caret the event names, replaced by the committed text.
bool RefusesCommit(const CKvMaskRule& rule, QString text, int pos, int selLength, const QInputMethodEvent* event) {
  if (rule.GetMask().isEmpty() || event->commitString().isEmpty()) return false;
  if (selLength > 0) text.remove(pos, selLength);
  const int at = qBound(0, pos + event->replacementStart(), int(text.size()));
  if (event->replacementLength() > 0) text.remove(at, event->replacementLength());
  text.insert(at, event->commitString());
  return !rule.Accepts(text);
}

// The same event without the committed text: the composition still ends.
QInputMethodEvent WithoutCommit(const QInputMethodEvent* event) { return {QString(), event->attributes()}; }

bool IsF12(const QKeyEvent* event) {
  return event->key() == Qt::Key_F12 && (event->modifiers() & ~Qt::KeypadModifier) == 0;
}

// Runs the calculator for a field showing `text`: preloaded with its number
// ("" when it is none or 0); true with the result when one was sent back.
bool RunCalculator(QWidget* field, const QString& text, bool canReceive, QString* result) {
  CKvCalcDlg calc(canReceive, NumberToText(TextToDouble(text)), field->window());
  if (calc.DoModal() != IDOK || !canReceive) return false;
  *result = calc.m_sResult;
  return true;
}

}  // namespace

// ============================================================================
// CKvEdit
// ============================================================================

CKvEdit::CKvEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &CKvEdit::OnTextChanged);
  connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
    if (!m_bRestoring) m_nLastCursor = now;
  });
}

void CKvEdit::OnTextChanged(const QString& text) {
  if (m_bRestoring || m_rule.TakeChange(text)) return;
  // Undo the change: back to the last text that passed, caret where it was.
  m_bRestoring = true;
  const int cursor = m_nLastCursor;
  setText(m_rule.GetLastValid());
  setCursorPosition(qMin(cursor, int(m_rule.GetLastValid().size())));
  m_bRestoring = false;
  m_nLastCursor = cursorPosition();
}

void CKvEdit::keyPressEvent(QKeyEvent* event) {
  if (IsF12(event)) {
    OpenCalculator();
    event->accept();
    return;
  }
  if (!m_rule.GetMask().isEmpty() && !isReadOnly() && IsTypedText(event)) {
    // Judge the text as it would be: the selection replaced, or the
    // character inserted at the caret.
    QString predicted = text();
    int pos = cursorPosition();
    if (hasSelectedText()) {
      pos = selectionStart();
      predicted.remove(pos, selectedText().size());
    }
    predicted.insert(pos, event->text());
    if (!m_rule.Accepts(predicted)) {
      event->accept();  // swallowed silently
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void CKvEdit::inputMethodEvent(QInputMethodEvent* event) {
  const int pos = hasSelectedText() ? selectionStart() : cursorPosition();
  const int sel = hasSelectedText() ? int(selectedText().size()) : 0;
  if (!isReadOnly() && RefusesCommit(m_rule, text(), pos, sel, event)) {
    QInputMethodEvent stripped = WithoutCommit(event);
    QLineEdit::inputMethodEvent(&stripped);
    event->accept();
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

void CKvEdit::OpenCalculator() {
  QString result;
  if (RunCalculator(this, text(), !isReadOnly() && isEnabled() && isVisible(), &result)) setText(result);
}

// ============================================================================
// CKvTextEdit
// ============================================================================

CKvTextEdit::CKvTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, &CKvTextEdit::OnTextChanged);
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    if (!m_bRestoring) m_nLastCursor = textCursor().position();
  });
}

void CKvTextEdit::OnTextChanged() {
  if (m_bRestoring || m_rule.TakeChange(toPlainText())) return;
  m_bRestoring = true;
  const int cursor = m_nLastCursor;
  setPlainText(m_rule.GetLastValid());
  QTextCursor c = textCursor();
  c.setPosition(qMin(cursor, int(m_rule.GetLastValid().size())));
  setTextCursor(c);
  m_bRestoring = false;
  m_nLastCursor = textCursor().position();
}

void CKvTextEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !m_bWantReturn) {
    if (event->modifiers() & Qt::ControlModifier) {
      insertPlainText(QStringLiteral("\n"));
      event->accept();
    } else {
      event->ignore();  // the dialog's default button
    }
    return;
  }
  if (IsF12(event)) {
    OpenCalculator();
    event->accept();
    return;
  }
  // A text of two or more lines is not judged keystroke by keystroke.
  if (!m_rule.GetMask().isEmpty() && !isReadOnly() && IsTypedText(event) && document()->blockCount() < 2) {
    const QTextCursor c = textCursor();
    QString predicted = toPlainText();
    predicted.replace(c.selectionStart(), c.selectionEnd() - c.selectionStart(), event->text());
    if (!m_rule.Accepts(predicted)) {
      event->accept();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CKvTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  const QTextCursor c = textCursor();
  if (!isReadOnly() && document()->blockCount() < 2 &&
      RefusesCommit(m_rule, toPlainText(), c.selectionStart(), c.selectionEnd() - c.selectionStart(), event)) {
    QInputMethodEvent stripped = WithoutCommit(event);
    QPlainTextEdit::inputMethodEvent(&stripped);
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void CKvTextEdit::OpenCalculator() {
  QString result;
  if (RunCalculator(this, toPlainText(), !isReadOnly() && isEnabled() && isVisible(), &result))
    setPlainText(result);
}

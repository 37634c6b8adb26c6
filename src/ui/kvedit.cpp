#include "ui/kvedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include "res/kvresid.h"
#include "ui/kvcalcdlg.h"
#include "util/kvinputmask.h"
#include "util/numbertext.h"

namespace {

QString StoredMask(const QString& mask) {
  return mask == QLatin1String("MDBSTRING") ? QStringLiteral("STRING NOT |[]'") : mask;
}

// Typed text that is a character, not a control code.
bool IsTypedText(const QKeyEvent* event) {
  const QString t = event->text();
  if (t.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) return false;
  for (QChar c : t)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

// The text after an input-method commit replaced the selection (or part of
// the text around the caret) in `text`.
QString AfterCommit(QString text, int pos, int selLength, const QInputMethodEvent* event) {
  if (selLength > 0) text.remove(pos, selLength);
  int at = pos + event->replacementStart();
  at = qBound(0, at, int(text.size()));
  if (event->replacementLength() > 0) text.remove(at, event->replacementLength());
  text.insert(at, event->commitString());
  return text;
}

// The preload of the calculator: the field's number, "" when it is none or 0.
QString CalculatorExpression(const QString& text) { return NumberToText(TextToDouble(text)); }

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

void CKvEdit::SetInputMask(const QString& mask, int limit1, int limit2) {
  m_strMask = StoredMask(mask);
  m_nLimit1 = limit1;
  m_nLimit2 = limit2;
}

bool CKvEdit::Accepts(const QString& text) const {
  return m_strMask.isEmpty() || IsValidTypingInput(text, m_strMask, m_nLimit1, m_nLimit2);
}

bool CKvEdit::IsInputComplete() const {
  return m_strMask.isEmpty() || IsCompleteInput(text(), m_strMask, m_nLimit1, m_nLimit2);
}

void CKvEdit::OnTextChanged(const QString& text) {
  if (m_bRestoring) return;
  if (Accepts(text)) {
    m_strLastValid = text;
    return;
  }
  if (text == m_strLastValid) return;
  // Undo the change: back to the last text that passed, caret where it was.
  m_bRestoring = true;
  const int cursor = m_nLastCursor;
  setText(m_strLastValid);
  setCursorPosition(qMin(cursor, int(m_strLastValid.size())));
  m_bRestoring = false;
  m_nLastCursor = cursorPosition();
}

void CKvEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F12 && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
    OpenCalculator();
    event->accept();
    return;
  }
  if (!m_strMask.isEmpty() && !isReadOnly() && IsTypedText(event)) {
    // Judge the text as it would be: the selection replaced, or the
    // character inserted at the caret.
    QString predicted = text();
    int pos = cursorPosition();
    if (hasSelectedText()) {
      pos = selectionStart();
      predicted.remove(pos, selectedText().size());
    }
    predicted.insert(pos, event->text());
    if (!Accepts(predicted)) {
      event->accept();  // swallowed silently
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void CKvEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!m_strMask.isEmpty() && !isReadOnly() && !event->commitString().isEmpty()) {
    const int pos = hasSelectedText() ? selectionStart() : cursorPosition();
    const int sel = hasSelectedText() ? int(selectedText().size()) : 0;
    if (!Accepts(AfterCommit(text(), pos, sel, event))) {
      // Keep the composition's end but drop the refused text.
      QInputMethodEvent stripped(QString(), event->attributes());
      QLineEdit::inputMethodEvent(&stripped);
      event->accept();
      return;
    }
  }
  QLineEdit::inputMethodEvent(event);
}

void CKvEdit::OpenCalculator() {
  const bool canReceive = !isReadOnly() && isEnabled() && isVisible();
  CKvCalcDlg calc(canReceive, CalculatorExpression(text()), window());
  if (calc.DoModal() == IDOK && canReceive) setText(calc.m_sResult);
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

void CKvTextEdit::SetInputMask(const QString& mask, int limit1, int limit2) {
  m_strMask = StoredMask(mask);
  m_nLimit1 = limit1;
  m_nLimit2 = limit2;
}

bool CKvTextEdit::Accepts(const QString& text) const {
  return m_strMask.isEmpty() || IsValidTypingInput(text, m_strMask, m_nLimit1, m_nLimit2);
}

bool CKvTextEdit::IsInputComplete() const {
  return m_strMask.isEmpty() || IsCompleteInput(toPlainText(), m_strMask, m_nLimit1, m_nLimit2);
}

void CKvTextEdit::OnTextChanged() {
  if (m_bRestoring) return;
  const QString text = toPlainText();
  if (Accepts(text)) {
    m_strLastValid = text;
    return;
  }
  if (text == m_strLastValid) return;
  m_bRestoring = true;
  const int cursor = m_nLastCursor;
  setPlainText(m_strLastValid);
  QTextCursor c = textCursor();
  c.setPosition(qMin(cursor, int(m_strLastValid.size())));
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
  if (event->key() == Qt::Key_F12 && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
    OpenCalculator();
    event->accept();
    return;
  }
  // A text of two or more lines is not judged keystroke by keystroke.
  if (!m_strMask.isEmpty() && !isReadOnly() && IsTypedText(event) && document()->blockCount() < 2) {
    QTextCursor c = textCursor();
    QString predicted = toPlainText();
    const int start = c.selectionStart(), end = c.selectionEnd();
    predicted.replace(start, end - start, event->text());
    if (!Accepts(predicted)) {
      event->accept();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CKvTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!m_strMask.isEmpty() && !isReadOnly() && !event->commitString().isEmpty() && document()->blockCount() < 2) {
    const QTextCursor c = textCursor();
    if (!Accepts(AfterCommit(toPlainText(), c.selectionStart(), c.selectionEnd() - c.selectionStart(), event))) {
      QInputMethodEvent stripped(QString(), event->attributes());
      QPlainTextEdit::inputMethodEvent(&stripped);
      event->accept();
      return;
    }
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void CKvTextEdit::OpenCalculator() {
  const bool canReceive = !isReadOnly() && isEnabled() && isVisible();
  CKvCalcDlg calc(canReceive, CalculatorExpression(toPlainText()), window());
  if (calc.DoModal() == IDOK && canReceive) setPlainText(calc.m_sResult);
}

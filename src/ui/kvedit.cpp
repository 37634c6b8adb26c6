#include "ui/kvedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <utility>

#include "framework/kvbeep.h"
#include "res/kvresid.h"
#include "ui/kvcalcdlg.h"
#include "util/kvgbk.h"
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

bool CKvMaskRule::RefusesLengthOnly(const QString& text) const {
  return !m_strMask.isEmpty() && IsRefusedForLengthOnly(text, m_strMask, m_nLimit1, m_nLimit2);
}

bool CKvMaskRule::FitInsertion(const QString& before, int at, int removed, const QString& inserted, QString* pText,
                               int* pCaret) const {
  if (at < 0 || removed < 0 || at + removed > before.size()) return false;
  const QString head = before.left(at);
  const QString tail = before.mid(at + removed);
  if (!RefusesLengthOnly(head + inserted + tail)) return false;
  // The ends of the starts of the insertion that fit in the room left.
  const int room = MaskByteLimit(m_strMask, m_nLimit1, m_nLimit2) - kvgbk::Length(head) - kvgbk::Length(tail);
  QList<qsizetype> ends;
  int bytes = 0;
  for (qsizetype i = 0; i < inserted.size();) {
    bytes += kvgbk::CharLength(inserted, i);
    if (bytes > room) break;
    i += kvgbk::CharUnits(inserted, i);
    ends.append(i);
  }
  // The longest that passes (a class number may not end in its separator).
  for (qsizetype k = ends.size(); k-- > 0;) {
    const QString text = head + inserted.left(ends[k]) + tail;
    if (!Accepts(text)) continue;
    *pText = text;
    *pCaret = int(at + ends[k]);
    return true;
  }
  return false;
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
  // A change the user made is told before the change of the text, and the
  // new selection and caret after it.
  connect(this, &QLineEdit::textEdited, this, [this] { m_bEdited = true; });
  connect(this, &QLineEdit::textChanged, this, &CKvEdit::OnTextChanged);
  connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
    if (m_bRestoring) return;
    m_nLastCursor = now;
    NoteSelection();
  });
  connect(this, &QLineEdit::selectionChanged, this, [this] {
    if (!m_bRestoring) NoteSelection();
  });
}

void CKvEdit::NoteSelection() {
  m_nSelStart = hasSelectedText() ? selectionStart() : cursorPosition();
  m_nSelLength = hasSelectedText() ? int(selectedText().size()) : 0;
}

void CKvEdit::OnTextChanged(const QString& text) {
  const bool edited = std::exchange(m_bEdited, false);
  if (m_bRestoring || m_rule.TakeChange(text)) return;
  // What the user put in (a paste, a drop) too long for the field goes in
  // as far as it fits, with a beep: none of it disappears without a word.
  // It went in at the selection, in the last text that passed.
  const QString before = m_rule.GetLastValid();
  const int at = m_nSelStart, removed = m_nSelLength;
  const qsizetype inserted = text.size() - (before.size() - removed);
  const bool placed = edited && at >= 0 && at + removed <= before.size() && inserted > 0 &&
                      QStringView(text).left(at) == QStringView(before).left(at) &&
                      QStringView(text).sliced(at + inserted) == QStringView(before).sliced(at + removed);
  const bool tooLong = placed && m_rule.RefusesLengthOnly(text);
  QString fitted;
  int caret = 0;
  const bool fits = tooLong && m_rule.FitInsertion(before, at, removed, text.mid(at, inserted), &fitted, &caret);
  m_bRestoring = true;
  if (fits) {
    setText(fitted);
    m_rule.TakeChange(fitted);
    setCursorPosition(caret);
  } else {
    // Undo the change: back to the last text that passed, caret where it was.
    const int cursor = m_nLastCursor;
    setText(before);
    setCursorPosition(qMin(cursor, int(before.size())));
  }
  m_bRestoring = false;
  m_nLastCursor = cursorPosition();
  NoteSelection();
  if (tooLong) KvBeep();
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

void CKvTextEdit::insertFromMimeData(const QMimeData* source) {
  // A paste or a drop too long for the field goes in as far as it fits,
  // with a beep.
  if (!isReadOnly() && source && source->hasText()) {
    const QTextCursor c = textCursor();
    const QString before = toPlainText();
    const QString inserted = source->text();
    const int at = c.selectionStart(), removed = c.selectionEnd() - c.selectionStart();
    QString after = before;
    after.replace(at, removed, inserted);
    if (m_rule.RefusesLengthOnly(after)) {
      KvBeep();
      QString fitted;
      int caret = 0;
      if (!m_rule.FitInsertion(before, at, removed, inserted, &fitted, &caret)) return;
      QMimeData part;
      part.setText(fitted.mid(at, caret - at));
      QPlainTextEdit::insertFromMimeData(&part);
      return;
    }
  }
  QPlainTextEdit::insertFromMimeData(source);
}

void CKvTextEdit::OpenCalculator() {
  QString result;
  if (RunCalculator(this, toPlainText(), !isReadOnly() && isEnabled() && isVisible(), &result))
    setPlainText(result);
}

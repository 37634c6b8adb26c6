#pragma once
// CKvEdit: the data-entry field. It refuses typing that would break its
// input mask (util/kvinputmask.h), undoes any other change that breaks it
// (a paste, an input-method commit, a text set by the program) by restoring
// the last text that passed, and opens the calculator on F12, preloaded with
// the field's number and sending the result back. A paste (or a drop) too
// long for the field's length goes in as far as it fits, with a beep.
//
// While the user types, a date field accepts every text that can still
// become a valid date; IsInputComplete tells whether the text is finished,
// and the dialog base refuses OK while it is not.
//
// CKvTextEdit is the same for a field of several lines: a text of two or
// more lines is not judged keystroke by keystroke, but a change that breaks
// the mask is still undone. Enter presses the dialog's default button
// (Ctrl+Enter starts a new line) unless SetWantReturn(true).
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

// A field's input mask with its limits and the last text that passed it.
class CKvMaskRule {
 public:
  // "MDBSTRING" is kept as "STRING NOT |[]'"; limits of -1 mean none.
  void Set(const QString& mask, int limit1, int limit2);
  const QString& GetMask() const { return m_strMask; }
  int GetLimit1() const { return m_nLimit1; }
  int GetLimit2() const { return m_nLimit2; }
  // The check while typing (a date may still be unfinished).
  bool Accepts(const QString& text) const;
  // The check of a finished value (a date must be whole; "" passes).
  bool IsComplete(const QString& text) const;
  // After a change of the field's text: true when it passed (it becomes the
  // last valid text) or equals the last valid text; false when the field
  // must go back to GetLastValid().
  bool TakeChange(const QString& text);
  const QString& GetLastValid() const { return m_strLastValid; }
  // Whether the mask refuses `text` for its length alone.
  bool RefusesLengthOnly(const QString& text) const;
  // An insertion the mask refuses for its length alone, cut to what fits:
  // `inserted` at QChar index `at` of `before`, in place of the `removed`
  // units there. The text with the longest start of `inserted` (at least one
  // whole character) that passes, and the caret after it; false when none
  // does or the whole text is refused for more than its length.
  bool FitInsertion(const QString& before, int at, int removed, const QString& inserted, QString* pText,
                    int* pCaret) const;

 private:
  QString m_strMask;
  int m_nLimit1 = -1;
  int m_nLimit2 = -1;
  QString m_strLastValid;
};

class CKvEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit CKvEdit(QWidget* parent = nullptr);

  // "MDBSTRING" is kept as "STRING NOT |[]'"; limits of -1 mean none.
  void SetInputMask(const QString& mask, int limit1 = -1, int limit2 = -1) { m_rule.Set(mask, limit1, limit2); }
  const QString& GetInputMask() const { return m_rule.GetMask(); }
  int GetLimit1() const { return m_rule.GetLimit1(); }
  int GetLimit2() const { return m_rule.GetLimit2(); }

  // Whether the text is a finished value for the mask (a date has every
  // part); an empty text is.
  bool IsInputComplete() const { return m_rule.IsComplete(text()); }

  // F12: runs the calculator with the field's number; the result replaces
  // the text when the field is enabled, visible and not read-only.
  void OpenCalculator();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  void OnTextChanged(const QString& text);
  void NoteSelection();

  CKvMaskRule m_rule;
  int m_nLastCursor = 0;
  // The selection (or the caret) before the change being judged: where a
  // paste went and what it replaced.
  int m_nSelStart = 0;
  int m_nSelLength = 0;
  bool m_bEdited = false;  // the change being judged is the user's own
  bool m_bRestoring = false;
};

class CKvTextEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CKvTextEdit(QWidget* parent = nullptr);

  void SetInputMask(const QString& mask, int limit1 = -1, int limit2 = -1) { m_rule.Set(mask, limit1, limit2); }
  const QString& GetInputMask() const { return m_rule.GetMask(); }
  bool IsInputComplete() const { return m_rule.IsComplete(toPlainText()); }
  void OpenCalculator();
  void SetWantReturn(bool want) { m_bWantReturn = want; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void OnTextChanged();

  CKvMaskRule m_rule;
  int m_nLastCursor = 0;
  bool m_bRestoring = false;
  bool m_bWantReturn = false;
};

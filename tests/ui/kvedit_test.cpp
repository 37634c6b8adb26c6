// The data-entry edit: masks on typing, input-method text, pastes and texts
// set by the program; F12 and the calculator.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "formula/caculate.h"
#include "framework/kvbeep.h"
#include "support/testsupport.h"
#include "ui/kvcalcdlg.h"
#include "ui/kvdlg.h"
#include "ui/kvedit.h"
#include "uitestutil.h"

namespace {

// Delivers text as an input method does, with an empty preedit string and a commit string.
// sendEvent is synchronous and does not take ownership, so the event can live on the stack and the
// edit has already accepted or refused the text when this returns.
void Commit(QWidget* w, const QString& text) {
  QInputMethodEvent event(QString(), {});
  event.setCommitString(text);
  QApplication::sendEvent(w, &event);
}

// Each test gets a fresh dialog with the edit under test and a second control that can take the
// focus. Both are children of dlg, which deletes them, so tests must not.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg.resize(240, 120);
    edit = new CKvEdit(&dlg);
    other = new QLineEdit(&dlg);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(edit);
    layout->addWidget(other);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    // A fatal failure here skips the test body. The wait comes before setFocus because a widget
    // gains the keyboard focus only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    edit->setFocus();
  }
  CKvDlg dlg{990};
  CKvEdit* edit;
  QLineEdit* other;
};

TEST_F(EditTest, TypingThatBreaksTheMaskIsSwallowed) {
  edit->SetInputMask("NUMBER 1 13", -1, -1);
  // A key is judged by the text it would produce: "1" is in range, "14" exceeds 13 and is dropped,
  // and the later "3" gives "13".
  QTest::keyClicks(edit, "14");
  EXPECT_EQ(edit->text(), "1");
  QTest::keyClicks(edit, "3");
  EXPECT_EQ(edit->text(), "13");
  // Over a selection: the selection is replaced by the typed character.
  edit->selectAll();
  QTest::keyClicks(edit, "9");
  EXPECT_EQ(edit->text(), "9");
  edit->setText("12");
  // Selects just the "2". Typing "4" would make "14", so it is refused and the selection must
  // survive: the following "0" then replaces the "2" to give "10", where a lost selection would
  // have led to "120".
  edit->setSelection(1, 1);
  QTest::keyClicks(edit, "4");
  EXPECT_EQ(edit->text(), "12");
  QTest::keyClicks(edit, "0");
  EXPECT_EQ(edit->text(), "10");
  // Deleting is a control key: taken.
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "1");
}

TEST_F(EditTest, PasteAndProgramTextThatBreakTheMaskAreUndone) {
  edit->SetInputMask("NUMBER 1 13", -1, -1);
  QTest::keyClicks(edit, "1");
  QApplication::clipboard()->setText("14");
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "1");
  edit->setText("7");
  EXPECT_EQ(edit->text(), "7");
  // A refused setText leaves the last accepted text in place, so a caller cannot assume that its
  // text was stored.
  edit->setText("abc");
  EXPECT_EQ(edit->text(), "7");
  QApplication::clipboard()->setText("1");
  // With the cursor after the "7" the paste would make 71, above 13. The undo has to restore the
  // cursor position along with the text.
  edit->setCursorPosition(1);
  edit->paste();  // 71
  EXPECT_EQ(edit->text(), "7");
  EXPECT_EQ(edit->cursorPosition(), 1);
}

// A paste too long for the field's length goes in as far as it fits, with
// a beep, in a field of one line and of several; a paste refused for its
// characters and a text the program sets are undone quietly, as before.
TEST_F(EditTest, APasteTooLongForTheFieldGoesInAsFarAsItFits) {
  int beeps = 0;
  // The hook captures a local counter by reference, so the previous hook must be put back before
  // this test returns. The checks in between are all EXPECTs, which do not leave the function
  // early.
  const KvBeepHook before = KvSetBeepHook([&] { ++beeps; });
  edit->SetInputMask("STRING DIGIT", 3, -1);
  QApplication::clipboard()->setText("12345");
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "123");
  EXPECT_EQ(edit->cursorPosition(), 3);
  EXPECT_EQ(beeps, 1);
  // "9a" fits the length of 3 but holds a non-digit, so the whole paste is dropped and not
  // shortened to "9". The program's "4567" is likewise not cut to "456".
  QApplication::clipboard()->setText("9a");
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "123");
  edit->setText("4567");
  EXPECT_EQ(edit->text(), "123");
  EXPECT_EQ(beeps, 1);

  auto* text = new CKvTextEdit(&dlg);
  text->show();
  text->SetInputMask("STRING", 5, -1);
  text->setFocus();
  text->setPlainText("ab");
  text->moveCursor(QTextCursor::End);
  // Two characters are present and five are pasted, so against the limit of 5 only "cde" goes in.
  QApplication::clipboard()->setText("cdefg");
  QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(text->toPlainText(), "abcde");
  EXPECT_EQ(beeps, 2);
  KvSetBeepHook(before);
}

TEST_F(EditTest, InitialTextThatBreaksTheMaskIsClearedByTheFirstChange) {
  edit->SetInputMask("STRING DIGIT", -1, -1);
  // No text has been accepted yet, so the undo falls back to the empty string.
  edit->setText("abc");
  EXPECT_EQ(edit->text(), "");
}

TEST_F(EditTest, InputMethodTextIsJudgedLikeTyping) {
  // The length counts bytes, two for each of these Chinese characters: the first commit takes
  // four, and adding "王" reaches exactly six. A commit that does not fit is refused whole, unlike
  // a paste, which is cut.
  edit->SetInputMask("MDBSTRING", 6, -1);
  Commit(edit, "张三");
  EXPECT_EQ(edit->text(), "张三");
  Commit(edit, "'");
  EXPECT_EQ(edit->text(), "张三");
  Commit(edit, "李四");  // eight bytes: too long
  EXPECT_EQ(edit->text(), "张三");
  Commit(edit, "王");
  EXPECT_EQ(edit->text(), "张三王");
  edit->clear();
  edit->SetInputMask("STRING CHAR", -1, -1);
  Commit(edit, "张");
  QTest::keyClicks(edit, "ab");
  EXPECT_EQ(edit->text(), "ab");
}

TEST_F(EditTest, DatesAreTypedDigitByDigit) {
  edit->SetInputMask("TIMESTRING", 111, -1);
  QTest::keyClicks(edit, "20060315");
  EXPECT_EQ(edit->text(), "20060315");
  EXPECT_TRUE(edit->IsInputComplete());
  edit->clear();
  // After "1" each further key is tried against that same text: "18" is refused twice and "10"
  // once, so only the "1" remains.
  QTest::keyClicks(edit, "1880");
  EXPECT_EQ(edit->text(), "1");
  edit->clear();
  QTest::keyClicks(edit, "20060230");  // no 30th of February: "3" is refused
  // The "0" after the refused "3" is still taken, which leaves seven digits: acceptable as a
  // beginning, but not a complete date. An empty field does count as complete.
  EXPECT_EQ(edit->text(), "2006020");
  EXPECT_FALSE(edit->IsInputComplete());
  edit->clear();
  EXPECT_TRUE(edit->IsInputComplete());
}

TEST_F(EditTest, MdbStringMaskIsStoredAsItsMeaning) {
  edit->SetInputMask("MDBSTRING", 10, -1);
  // The getter returns the expanded mask, so comparing it with the name passed in would fail. The
  // length is not part of it.
  EXPECT_EQ(edit->GetInputMask(), "STRING NOT |[]'");
  QTest::keyClicks(edit, "a|b[c]d'e");
  EXPECT_EQ(edit->text(), "abcde");
}

TEST_F(EditTest, MultiLineTextIsCheckedOnChangeNotOnTyping) {
  auto* text = new CKvTextEdit(&dlg);
  text->show();
  text->SetInputMask("STRING", 5, -1);
  text->setFocus();
  QTest::keyClicks(text, "abcdef");
  EXPECT_EQ(text->toPlainText(), "abcde");
  text->setPlainText("ab");
  QTest::keyClick(text, Qt::Key_End);
  // Ctrl+Enter inserts the line break, which counts as one character: "ab", the break and "cd"
  // make five, so the "e" is undone.
  QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(text->toPlainText(), "ab\n");
  // Two lines: typing is not judged, but the change that breaks the mask is undone.
  QTest::keyClicks(text, "cde");
  EXPECT_EQ(text->toPlainText(), "ab\ncd");
  // Plain Enter goes to the dialog, which moves the focus on.
  QTest::keyClick(text, Qt::Key_Return);
  EXPECT_EQ(text->toPlainText(), "ab\ncd");
  EXPECT_FALSE(text->hasFocus());
}

TEST_F(EditTest, F12PreloadsTheFieldsNumber) {
  struct Case {
    const char* text;
    const char* preload;
  } cases[] = {{"1234.50", "1234.5"}, {"1,234.50", ""}, {"", ""}, {"0", ""}, {"-2.25", "-2.25"}};
  for (const auto& c : cases) {
    edit->setText(c.text);
    QString expression;
    // The handler must be registered before F12 is pressed, because the key click returns only
    // after the modal dialog has closed. Rejecting the dialog leaves the field's text untouched.
    uitest::WhenModal([&](QWidget* w) {
      ASSERT_NE(w, nullptr);
      expression = static_cast<QLineEdit*>(KvFindCtrl(w, IDC_CALC_EXPRESSION))->text();
      static_cast<QDialog*>(w)->reject();
    });
    QTest::keyClick(edit, Qt::Key_F12);
    EXPECT_EQ(expression, c.preload) << c.text;
    EXPECT_EQ(edit->text(), c.text);
  }
}

TEST_F(EditTest, F12SendsTheResultBack) {
  edit->setText("2");
  uitest::WhenModal([](QWidget* w) {
    ASSERT_NE(w, nullptr);
    auto* expr = static_cast<QLineEdit*>(KvFindCtrl(w, IDC_CALC_EXPRESSION));
    // Overwrites the preloaded "2"; 2*3.5+1 gives the "8" that ends up in the field.
    expr->setText("2*3.5+1");
    expr->setFocus();
    QTest::keyClick(expr, Qt::Key_Return);  // Send is the default button
  });
  QTest::keyClick(edit, Qt::Key_F12);
  EXPECT_EQ(edit->text(), "8");
}

TEST_F(EditTest, F12OnAReadOnlyFieldCannotSend) {
  edit->setText("5");
  edit->setReadOnly(true);
  // Starts as true so that the test also fails if the handler never runs.
  bool sendEnabled = true;
  uitest::WhenModal([&](QWidget* w) {
    ASSERT_NE(w, nullptr);
    sendEnabled = KvFindCtrl(w, IDC_CALC_SEND)->isEnabled();
    static_cast<QDialog*>(w)->reject();
  });
  QTest::keyClick(edit, Qt::Key_F12);
  EXPECT_FALSE(sendEnabled);
  EXPECT_EQ(edit->text(), "5");
}

TEST(Calculator, ErrorsShowTheEvaluatorsMessageAndKeepTheDialogOpen) {
  CKvCalcDlg calc(true, "1+*2", nullptr);
  calc.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&calc));
  auto* expr = static_cast<QLineEdit*>(calc.GetDlgItem(IDC_CALC_EXPRESSION));
  EXPECT_EQ(expr->text(), "1+*2");
  QTest::keyClick(expr, Qt::Key_Return);
  EXPECT_TRUE(calc.isVisible());
  // The expected message comes from the evaluator itself, so rewording it does not break this
  // test.
  CCaculate reference;
  double v;
  int code;
  QString message;
  reference.CalculateNumber(v, "1+*2");
  reference.GetErrorInfo(code, message);
  EXPECT_FALSE(message.isEmpty());
  EXPECT_EQ(calc.m_sResult, message);
  EXPECT_EQ(static_cast<QLineEdit*>(calc.GetDlgItem(IDC_CALC_RESULT))->text(), message);

  // A text result is an error too (-14); clearing empties both fields.
  expr->setText("\"a\"");
  EXPECT_FALSE(calc.Calculate());
  calc.OnCmdMsg(IDC_CALC_CLEAR);
  EXPECT_EQ(expr->text(), "");
  EXPECT_EQ(calc.m_sResult, "");

  // The same dialog recovers after errors: with sending allowed, a valid expression makes Enter
  // close it with IDOK, and m_sResult stays readable afterwards.
  expr->setText("10/4");
  QTest::keyClick(expr, Qt::Key_Return);
  EXPECT_FALSE(calc.isVisible());
  EXPECT_EQ(calc.result(), IDOK);
  EXPECT_EQ(calc.m_sResult, "2.5");
}

TEST(Calculator, WithoutSendingEnterCalculates) {
  CKvCalcDlg calc(false, "", nullptr);
  calc.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&calc));
  auto* expr = static_cast<QLineEdit*>(calc.GetDlgItem(IDC_CALC_EXPRESSION));
  EXPECT_FALSE(calc.GetDlgItem(IDC_CALC_SEND)->isEnabled());
  // With sending off, Enter only evaluates and the dialog stays open. The result is shown to six
  // significant digits.
  expr->setText("1/3");
  QTest::keyClick(expr, Qt::Key_Return);
  EXPECT_TRUE(calc.isVisible());
  EXPECT_EQ(calc.m_sResult, "0.333333");
  // Send is refused while disabled, Cancel closes.
  calc.OnCmdMsg(IDCANCEL);
  EXPECT_EQ(calc.result(), IDCANCEL);
}

}  // namespace

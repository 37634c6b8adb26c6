// The find and replace dialog: its histories and option in SysCsTab of the
// yearly data file, what it writes into the view's find state, and the
// dialog driven by keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "forms/kvfinddlg.h"
#include "support/testserver.h"
#include "support/testsupport.h"

namespace {

// Types a text into an edit: letters as keys, Chinese as an input method commits it.
void Type(QLineEdit* edit, const QString& text) {
  for (QChar c : text) {
    // Below 0x80 toLatin1() gives the character unchanged. QLineEdit::insert() replaces a
    // selection just as a typed key does, so both branches overwrite selected text.
    if (c.unicode() < 0x80)
      QTest::keyClick(edit, c.toLatin1());
    else
      edit->insert(QString(c));
  }
}

// Gives each test a new yearly file with an empty SysCsTab and a fresh find state. Several dialogs
// may be opened in turn over the same pair, so what one stored is what the next one starts from.
class FindDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString dir = kvtest::NewTempDir("finddlg");
    ASSERT_TRUE(CreateDataFile(&db, kvtest::YearLocation(dir, "2026.wtd")));
    CreateSysCsTable(&db);
  }

  // The texts of a history group, CsN 0 first.
  QStringList History(int group) {
    // Reads the table instead of a combo box, so a history check proves what was stored and not
    // merely what a dialog shows.
    QList<CSysCsRecord> rows;
    CSysCsRecord(&db).SelectAll(group, &rows, &db);
    QStringList texts;
    for (const CSysCsRecord& r : rows) texts << r.CsVal;
    return texts;
  }
  QStringList ComboTexts(QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  }

  // Opens the dialog, types `find` (and `with` in replace mode) over the
  // proposed texts, sets the option and confirms; the dialog's result.
  int Confirm(bool findOnly, const QString& find, const QString& with = QString(), int whole = -1) {
    CKvFindDlg dlg(&db, &state, QStringLiteral("建议"), findOnly);
    dlg.show();
    // Selects the proposed text so that the first typed character replaces it. With an empty
    // `find` nothing is typed, and the Delete below has to clear the field.
    QTest::keyClick(dlg.GetFindCombo()->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    Type(dlg.GetFindCombo()->lineEdit(), find);
    if (find.isEmpty()) QTest::keyClick(dlg.GetFindCombo()->lineEdit(), Qt::Key_Delete);
    // The field is cleared by its own key press before typing, so an empty `with` really leaves it
    // empty instead of keeping the proposed text.
    if (!findOnly) {
      dlg.GetReplaceCombo()->lineEdit()->selectAll();
      QTest::keyClick(dlg.GetReplaceCombo()->lineEdit(), Qt::Key_Delete);
      Type(dlg.GetReplaceCombo()->lineEdit(), with);
    }
    // Space toggles, so it is pressed only when the box differs from the wanted state. The box
    // opens as the last run stored it: with `whole` 0 after a run with 1 it is pressed, with 0 on
    // an unchecked box it is not. The default -1 leaves it alone.
    if (whole >= 0 && dlg.GetWholeCellBox()->isChecked() != (whole == 1))
      QTest::keyClick(dlg.GetWholeCellBox(), Qt::Key_Space);
    QTest::mouseClick(static_cast<QPushButton*>(dlg.GetDlgItem(IDOK)), Qt::LeftButton);
    // A dialog that is still open has no meaningful result(), so -1 marks a refused confirmation.
    return dlg.isVisible() ? -1 : dlg.result();
  }

  // Dialogs receive pointers to these two members. As locals of a test they are destroyed before
  // the fixture, so the pointers stay valid for their whole life.
  CKvDatabase db;
  KvFindState state;
};

TEST_F(FindDlgTest, OpensWithTheSelectedTextAndTheHistoriesOfItsMode) {
  CSysCsRecord(&db).PushHistory(CKvFindDlg::kFindHistory, "旧1", &db);
  CSysCsRecord(&db).PushHistory(CKvFindDlg::kFindHistory, "旧2", &db);
  CSysCsRecord(&db).PushHistory(CKvFindDlg::kReplaceFindHistory, "换找", &db);
  CSysCsRecord(&db).PushHistory(CKvFindDlg::kReplaceWithHistory, "换成", &db);

  CKvFindDlg find(&db, &state, QStringLiteral("单元"), true);
  // Must come before the visibility checks: a child's isVisible() is false until its window is
  // shown, and the checks for hidden controls would pass for the wrong reason.
  find.show();
  EXPECT_EQ(find.windowTitle(), QStringLiteral("查找"));
  EXPECT_EQ(find.GetFindCombo()->currentText(), QStringLiteral("单元"));
  // The newest text comes first. The proposed text stands in the edit field but is not part of the
  // list, because only a confirmed search is stored.
  EXPECT_EQ(ComboTexts(find.GetFindCombo()), (QStringList{"旧2", "旧1"}));
  EXPECT_FALSE(find.GetReplaceCombo()->isVisible());
  EXPECT_FALSE(find.GetDlgItem(CKvFindDlg::IDC_REPLACE_LABEL)->isVisible());
  EXPECT_FALSE(find.GetWholeCellBox()->isChecked());  // no option stored yet
  EXPECT_EQ(find.GetWholeCellBox()->text(), QStringLiteral("全部匹配"));
  EXPECT_EQ(static_cast<QPushButton*>(find.GetDlgItem(IDOK))->text(), QStringLiteral("确认(&S)"));
  EXPECT_EQ(static_cast<QPushButton*>(find.GetDlgItem(IDCANCEL))->text(), QStringLiteral("取消(&X)"));
  EXPECT_EQ(find.GetFindCombo()->lineEdit()->maxLength(), 200);

  // Written before the second dialog is constructed, so that this one opens with the box checked,
  // unlike the first.
  CSysCsRecord(&db).Write(CKvFindDlg::kWholeCellOption, 0, QString(), "1", &db);
  CKvFindDlg replace(&db, &state, QStringLiteral("单元"), false);
  replace.show();
  EXPECT_EQ(replace.windowTitle(), QStringLiteral("替换"));
  EXPECT_EQ(replace.GetFindCombo()->currentText(), QStringLiteral("单元"));
  EXPECT_EQ(replace.GetReplaceCombo()->currentText(), QStringLiteral("单元"));
  EXPECT_EQ(ComboTexts(replace.GetFindCombo()), QStringList{"换找"});
  EXPECT_EQ(ComboTexts(replace.GetReplaceCombo()), QStringList{"换成"});
  EXPECT_TRUE(replace.GetReplaceCombo()->isVisible());
  EXPECT_EQ(static_cast<QLabel*>(replace.GetDlgItem(CKvFindDlg::IDC_REPLACE_LABEL))->text(),
            QStringLiteral("替 换 成"));
  EXPECT_TRUE(replace.GetWholeCellBox()->isChecked());
}

TEST_F(FindDlgTest, FindWritesTheStateTheHistoryAndTheOption) {
  ASSERT_EQ(Confirm(true, "收费", QString(), 1), IDOK);
  EXPECT_EQ(state.m_strFind, QStringLiteral("收费"));
  EXPECT_TRUE(state.m_bWholeCell);
  // A run in find mode leaves the replace half of the state as it was.
  EXPECT_TRUE(state.m_strReplaceFind.isEmpty());
  EXPECT_EQ(History(CKvFindDlg::kFindHistory), QStringList{"收费"});
  EXPECT_EQ(CSysCsRecord(&db).GetValue(CKvFindDlg::kWholeCellOption, 0), "1");

  // This dialog opens with the box checked from the "1" just stored, so clearing it tests loading
  // the option as well as saving it.
  ASSERT_EQ(Confirm(true, "名单", QString(), 0), IDOK);
  EXPECT_FALSE(state.m_bWholeCell);
  EXPECT_EQ(CSysCsRecord(&db).GetValue(CKvFindDlg::kWholeCellOption, 0), "0");
  QList<CSysCsRecord> option;
  // One row after two runs: the option is overwritten, not added to like a history.
  EXPECT_EQ(CSysCsRecord(&db).SelectAll(CKvFindDlg::kWholeCellOption, &option, &db), 1);
  EXPECT_EQ(History(CKvFindDlg::kFindHistory), (QStringList{"名单", "收费"}));
}

TEST_F(FindDlgTest, HistoryKeepsOneRowPerTextWhateverItsCase) {
  ASSERT_EQ(Confirm(true, "Abc"), IDOK);
  ASSERT_EQ(Confirm(true, "xyz"), IDOK);
  // Used again, and with other letter case: no new row, the order stays.
  ASSERT_EQ(Confirm(true, "Abc"), IDOK);
  ASSERT_EQ(Confirm(true, "ABC"), IDOK);
  // Neither repeat moves "Abc" to the front, and "ABC" does not change the stored spelling.
  EXPECT_EQ(History(CKvFindDlg::kFindHistory), (QStringList{"xyz", "Abc"}));
  EXPECT_EQ(state.m_strFind, "ABC");  // the view searches what was typed
}

TEST_F(FindDlgTest, HistoryHoldsTheNewest51Texts) {
  CKvFindDlg dlg(&db, &state, QString(), true);
  // Calls AddHistory directly on a dialog that is never shown or confirmed, so the loop exercises
  // only storing and trimming.
  for (int i = 1; i <= 52; ++i) dlg.AddHistory(CKvFindDlg::kFindHistory, QStringLiteral("t%1").arg(i), dlg.GetFindCombo());
  const QStringList h = History(CKvFindDlg::kFindHistory);
  ASSERT_EQ(h.size(), 51);
  EXPECT_EQ(h.first(), "t52");
  EXPECT_EQ(h.last(), "t2");  // t1, the oldest, is gone
}

TEST_F(FindDlgTest, FindAndReplaceKeepSeparateHistories) {
  ASSERT_EQ(Confirm(true, "甲"), IDOK);
  ASSERT_EQ(Confirm(false, "乙", "丙"), IDOK);
  // Still the text of the earlier find run, as a replace run writes its own two fields.
  EXPECT_EQ(state.m_strFind, "甲");
  EXPECT_EQ(state.m_strReplaceFind, "乙");
  EXPECT_EQ(state.m_strReplaceWith, "丙");
  EXPECT_EQ(History(CKvFindDlg::kFindHistory), QStringList{"甲"});
  EXPECT_EQ(History(CKvFindDlg::kReplaceFindHistory), QStringList{"乙"});
  EXPECT_EQ(History(CKvFindDlg::kReplaceWithHistory), QStringList{"丙"});
  // "甲" searched by Replace is new to the replace history.
  ASSERT_EQ(Confirm(false, "甲", "丙"), IDOK);
  EXPECT_EQ(History(CKvFindDlg::kReplaceFindHistory), (QStringList{"甲", "乙"}));
  // "丙" was confirmed twice and still has one row.
  EXPECT_EQ(History(CKvFindDlg::kReplaceWithHistory), QStringList{"丙"});
  EXPECT_EQ(History(CKvFindDlg::kFindHistory), QStringList{"甲"});
}

TEST_F(FindDlgTest, AnEmptyFindTextKeepsTheDialogOpenSilently) {
  // Has to exist before the dialog is confirmed to catch a message box raised by it.
  kvtest::MessageBoxRecorder boxes;
  state.m_strFind = "before";
  EXPECT_EQ(Confirm(true, QString()), -1);
  EXPECT_TRUE(boxes.Texts().isEmpty());
  EXPECT_EQ(state.m_strFind, "before");
  EXPECT_TRUE(History(CKvFindDlg::kFindHistory).isEmpty());
  // The option is not stored either, so the empty text is refused before anything is written.
  EXPECT_TRUE(CSysCsRecord(&db).GetValue(CKvFindDlg::kWholeCellOption, 0).isEmpty());
}

TEST_F(FindDlgTest, KeysTypeTheTextAndEnterConfirms) {
  CKvFindDlg dlg(&db, &state, QStringLiteral("旧"), true);
  dlg.show();
  // Keyboard focus exists only in the active window, so hasFocus() could not be true without this.
  QApplication::setActiveWindow(&dlg);
  QLineEdit* edit = dlg.GetFindCombo()->lineEdit();
  ASSERT_TRUE(edit->hasFocus());
  // The proposed text is selected: typing replaces it.
  QTest::keyClicks(edit, "abc");
  EXPECT_EQ(dlg.GetFindCombo()->currentText(), "abc");
  // Enter in the find field searches at once, as the default button does.
  EXPECT_TRUE(static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->isDefault());
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(state.m_strFind, "abc");
  EXPECT_FALSE(state.m_bWholeCell);
}

TEST_F(FindDlgTest, EnterOnTheOptionSearchesToo) {
  CKvFindDlg dlg(&db, &state, QStringLiteral("旧"), false);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.GetWholeCellBox()->setFocus();
  QTest::keyClick(dlg.GetWholeCellBox(), Qt::Key_Space);
  // Return must confirm without toggling the box back: the option set by Space is still on in the
  // state below.
  QTest::keyClick(dlg.GetWholeCellBox(), Qt::Key_Return);
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(state.m_strReplaceFind, "旧");
  EXPECT_TRUE(state.m_bWholeCell);
}

TEST_F(FindDlgTest, CancelStoresNothing) {
  CKvFindDlg dlg(&db, &state, QStringLiteral("x"), true);
  dlg.show();
  QTest::mouseClick(static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL)), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), IDCANCEL);
  // The proposed "x" stood in the field all along, so an empty state shows that only confirming
  // copies it.
  EXPECT_TRUE(state.m_strFind.isEmpty());
  EXPECT_TRUE(History(CKvFindDlg::kFindHistory).isEmpty());
}

}  // namespace

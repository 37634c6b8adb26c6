// Data relation check: topics kept in SysCsTab 9005, their check states for
// a month, the rights per command, copy and paste between files, and the
// application's variables.
#include <gtest/gtest.h>

#include <QComboBox>

#include "app/kvaccountset.h"
#include "app/kvrelcheckdlg.h"
#include "data/syscsrecord.h"
#include "formula/kvvartable.h"
#include "ui/kvedit.h"
#include "ui/kvvardlg.h"
#include "yearfixture.h"

namespace {

// Each test starts on a year file made for 2026 with operator 102 logged in under rights 0003 and
// 0004. Tests change the stored data through Db(), either before opening the dialog or behind its
// back, and compare what the dialog shows with what the tables hold.
class RelCheckTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    path = yeartest::MakeYearFile(app, dir, 2026);
    LogIn("0003 0004");
  }
  // Logs operator 102 in with the rights given.
  void LogIn(const QString& rights) {
    {
      // The inner scope ends this separate connection before the account set opens the same file,
      // so the PWR rows are already written when LoadRights reads them.
      CKvDatabase db;
      ASSERT_TRUE(OpenDataFile(&db, path));
      // Old rows go first because LogIn may run more than once on the same file. After
      // LogIn("0003") operator 102 holds that one right and nothing left over from SetUp.
      db.Execute("Delete From PWR Where OPNO='102'");
      for (const QString& r : rights.split(' ', Qt::SkipEmptyParts))
        db.Execute("Insert Into PWR(OPNO,PWR) Values('102',?)", {r});
    }
    ASSERT_TRUE(app.GetAccountSet()->Open(path, "102", false, "wtd"));
    ASSERT_TRUE(app.GetAccountSet()->LoadRights());
  }
  // Asks the application on every call instead of keeping a pointer, since some tests close the
  // account set and open it again, even on another file.
  CKvDatabase* Db() { return app.GetYearDatabase(); }
  void AddTopic(int no, const QString& name, const QString& formula) {
    CSysCsRecord rec;
    rec.Set(kRelTopicGroup, no, name, formula);
    CSysCsRecord(Db()).Insert(rec, Db(), dbFailOnError);
  }
  // Takes the topic numbers from the list's model, in the order shown, so a test notices a list
  // that has fallen out of step with SysCsTab.
  QStringList Numbers(CKvRelCheckDlg& dlg) {
    QStringList out;
    for (const auto& r : dlg.GetList()->Model()->Rows()) out << QString::number(r.no);
    return out;
  }

  QString path;
};

TEST_F(RelCheckTest, OpeningWritesDefaultVariablesOnceAndOffersTwelveMonths) {
  // With these rows gone, the names found further down can only have been written by the dialog's
  // opening.
  Db()->Execute("Delete From KVVAR Where nSoft=0");
  {
    CKvRelCheckDlg dlg;
    dlg.OnInitDialog();
    QComboBox* months = dlg.GetMonthBox();
    ASSERT_EQ(months->count(), 12);
    EXPECT_EQ(months->itemText(0), "1  月");
    EXPECT_EQ(months->itemText(11), "12 月");
    EXPECT_EQ(months->currentIndex(), 11);  // the clock stands in December
  }
  // Loaded after the dialog has gone out of scope, so the variables must be in the table and not
  // merely in the dialog's memory.
  CKvVarTable stored;
  stored.Load(Db());
  QStringList names;
  for (const CKvFormulaVar& v : stored.m_vars) names << v.m_strName;
  names.sort();
  EXPECT_EQ(names, (QStringList{"#y", "#y1", "#z"}));

  // A second opening finds them and writes nothing.
  Db()->Execute("Update KVVAR Set SNOTE='mine' Where nSoft=0 And SVAR='#y'");
  CKvRelCheckDlg again;
  again.OnInitDialog();
  // Three rows rule out a second set of defaults, and the note 'mine' rules out a rewrite of the
  // existing ones.
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KVVAR Where nSoft=0"), 3);
  EXPECT_EQ(QueryText(Db(), "Select SNOTE From KVVAR Where nSoft=0 And SVAR='#y'"), "mine");
}

// The expected states show the rule: 0 is not yet checked, 1 means the formula gave no number, 2 a
// result smaller than 0.1 in size and 3 a result of 0.1 or more. So 0.09 gives 2, and -0.1 gives 3
// because the sign is ignored and the limit itself counts as a difference. Topic 6 gives 2, since
// a new file has two operators and 2-2 is 0.
TEST_F(RelCheckTest, CheckStatesOfSelectedRowsOrAll) {
  AddTopic(1, "小于阈值", "0.09");
  AddTopic(2, "等于阈值", "-0.1");
  AddTopic(3, "空公式", "");
  AddTopic(4, "坏查询", "sql(\"Select Nothing From NoTable\",0,#z)");
  AddTopic(5, "未定义变量", "#nosuch+1");
  AddTopic(6, "操作员数", "sql(\"Select Count(*) From OPR\",0,#z)-2");
  AddTopic(7, "文字", "\"abc\"");
  kvtest::MessageBoxRecorder boxes;
  // This answer is meant for the last step only. The check for an empty call list further down
  // proves that the failing formulas of topics 3, 4, 5 and 7 raise no box of their own.
  boxes.Queue(KVID_OK);  // 未选择月份！
  CKvRelCheckDlg dlg;
  dlg.OnInitDialog();
  ASSERT_EQ(dlg.m_states, (QList<int>{0, 0, 0, 0, 0, 0, 0}));

  // Two rows selected: only those change.
  dlg.GetList()->SelectRows({0, 1});
  // False does not mean that nothing was done: the states of the two selected rows have changed by
  // the time it returns.
  EXPECT_FALSE(dlg.CheckAndApply());
  EXPECT_EQ(dlg.m_states, (QList<int>{2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(dlg.GetList()->SelectedRows(), (QList<int>{0, 1}));

  // None selected: every topic.
  dlg.GetList()->clearSelection();
  dlg.CheckAndApply();
  EXPECT_EQ(dlg.m_states, (QList<int>{2, 3, 1, 1, 1, 2, 1}));
  EXPECT_TRUE(boxes.Calls().isEmpty()) << boxes.Texts().join('|').toStdString();
  // The list shows the states as its rows' images.
  EXPECT_EQ(dlg.GetList()->Model()->index(3, 0).data(Qt::UserRole).toInt(), 1);
  EXPECT_TRUE(dlg.isEnabled());

  // No month chosen.
  dlg.GetMonthBox()->setCurrentIndex(-1);
  dlg.CheckAndApply();
  EXPECT_EQ(boxes.Texts(), QStringList{"未选择月份！"});
}

// The states are a list parallel to the rows, so each insertion, move or deletion has to carry
// them along with their topics. The test starts from states 2 and 3 to make a state that slips to
// the wrong row visible.
TEST_F(RelCheckTest, TopicsAreKeptWithTheirStates) {
  AddTopic(1, "一", "0");
  AddTopic(5, "五", "1");
  kvtest::MessageBoxRecorder boxes;
  CKvRelCheckDlg dlg;
  dlg.OnInitDialog();
  dlg.CheckAndApply();
  ASSERT_EQ(dlg.m_states, (QList<int>{2, 3}));
  CKvRelCheckList* list = dlg.GetList();

  // New topics: the dialog proposes the next number and runs again after OK.
  QStringList proposed;
  int round = 0;
  // Takes the place of running the topic dialog. With 5 as the highest number, the rounds propose
  // 6, 7 and 8; the first two are accepted and the third is cancelled. The cancel is what ends the
  // repetition, so a callback that accepted every round would never let the command return.
  dlg.m_runTopicDialog = [&](CKvRelTopicDlg& t) {
    proposed << t.m_pNo->text();
    if (++round > 2) return int(IDCANCEL);
    t.m_pName->setText(QString("新%1").arg(round));
    t.m_pFormula->setText("2-2");
    t.OnOK();
    return t.result();
  };
  ASSERT_TRUE(list->RunCommand(ID_NEW_ITEM));
  EXPECT_EQ(proposed, (QStringList{"6", "7", "8"}));
  EXPECT_EQ(Numbers(dlg), (QStringList{"1", "5", "6", "7"}));
  // Row 3 is topic 7, the last one that was really added; the cancelled 8 leaves no row and no
  // state.
  EXPECT_EQ(list->SelectedRows(), QList<int>{3});
  EXPECT_EQ(dlg.m_states, (QList<int>{2, 3, 0, 0}));

  // A number in use is refused; moving a topic to a free number starts it untested.
  list->SelectRows({1});
  dlg.m_runTopicDialog = [&](CKvRelTopicDlg& t) {
    EXPECT_EQ(t.windowTitle(), "修改数据关系检测主题");
    EXPECT_EQ(t.m_pName->text(), "五");
    t.m_pNo->setText("1");
    boxes.Queue(KVID_OK);
    t.OnOK();
    // The refused OK leaves the result at 0, so the same dialog can go on to take number 9.
    EXPECT_EQ(t.result(), 0);
    EXPECT_EQ(boxes.Texts().last(), "此序号的主题已存在！");
    t.m_pNo->setText("9");
    t.OnOK();
    return t.result();
  };
  ASSERT_TRUE(list->RunCommand(ID_MODIFY_ITEM));
  EXPECT_EQ(Numbers(dlg), (QStringList{"1", "6", "7", "9"}));
  // Topic 5 stood in row 1 with state 3. As number 9 it sorts to the end and starts again at 0,
  // while topic 1 keeps its 2.
  EXPECT_EQ(dlg.m_states, (QList<int>{2, 0, 0, 0}));
  EXPECT_EQ(list->SelectedRows(), QList<int>{3});
  EXPECT_EQ(QueryText(Db(), "Select CsNa From SysCsTab Where Cs=9005 And CsN=9"), "五");

  // A topic that vanished meanwhile.
  Db()->Execute("Delete From SysCsTab Where Cs=9005 And CsN=9");
  // Turns true only if the topic dialog is opened; the missing row has to be noticed before that.
  bool ran = false;
  dlg.m_runTopicDialog = [&](CKvRelTopicDlg&) { return ran = true, int(IDOK); };
  boxes.Queue(KVID_OK);
  list->RunCommand(ID_MODIFY_ITEM);
  EXPECT_FALSE(ran);
  EXPECT_EQ(boxes.Texts().last(), "无此主题！");
  // The row was deleted directly in the table, so the list still shows topic 9 until it is
  // refilled.
  list->Refill(false);

  // Deleting the last row selects the new last row; No keeps the topic.
  list->SelectRows({2});
  boxes.Queue(KVID_NO);
  list->RunCommand(ID_DELETE_ITEM);
  EXPECT_EQ(Numbers(dlg), (QStringList{"1", "6", "7"}));
  boxes.Queue(KVID_YES);
  list->RunCommand(ID_DELETE_ITEM);
  EXPECT_EQ(boxes.Texts().last(), "真的以删除此主题吗？");
  EXPECT_EQ(Numbers(dlg), (QStringList{"1", "6"}));
  EXPECT_EQ(list->SelectedRows(), QList<int>{1});
  EXPECT_EQ(dlg.m_states, (QList<int>{2, 0}));
}

// Right 0003 opens the check, and 0004 opens creating, modifying and deleting. Copy needs neither
// of them, only a selection, and cut is refused in every case.
TEST_F(RelCheckTest, RightsPerCommand) {
  AddTopic(1, "一", "0");
  struct Case {
    const char* rights;
    bool create, check, modify;
  };
  const Case cases[] = {
      {"0003", false, true, false},
      {"0004", true, false, true},
      {"0003 0004", true, true, true},
  };
  for (const Case& c : cases) {
    // SetUp has already opened the file, so the account set is closed before LogIn changes the
    // rights and opens it again.
    app.GetAccountSet()->Close();
    LogIn(c.rights);
    CKvRelCheckDlg dlg;
    dlg.OnInitDialog();
    CKvRelCheckList* list = dlg.GetList();
    list->SelectRows({0});
    EXPECT_EQ(list->IsCommandAllowed(ID_NEW_ITEM), c.create) << c.rights;
    EXPECT_EQ(list->IsCommandAllowed(ID_OPEN_ITEM), c.check) << c.rights;
    EXPECT_EQ(list->IsCommandAllowed(ID_MODIFY_ITEM), c.modify) << c.rights;
    EXPECT_EQ(list->IsCommandAllowed(ID_DELETE_ITEM), c.modify) << c.rights;
    EXPECT_FALSE(list->IsCommandAllowed(CKvRelCheckList::kCmdCut));
    EXPECT_TRUE(list->IsCommandAllowed(CKvRelCheckList::kCmdCopy));
    // Modify and delete need exactly one row.
    list->clearSelection();
    EXPECT_FALSE(list->IsCommandAllowed(ID_MODIFY_ITEM));
    EXPECT_FALSE(list->IsCommandAllowed(CKvRelCheckList::kCmdCopy));
  }
}

// The copied topics must outlive both the dialog they came from and its file, as both are closed
// before the paste. Their old numbers 1 and 3 are dropped: the target's highest number is 7, so
// they arrive as 8 and 9 in their old order.
TEST_F(RelCheckTest, CopiedTopicsPasteIntoAnotherFileWithNewNumbers) {
  AddTopic(1, "收支'平衡", "sql(\"Select 1\")-1");
  AddTopic(2, "二", "0");
  AddTopic(3, "三", "3");
  {
    CKvRelCheckDlg dlg;
    dlg.OnInitDialog();
    dlg.GetList()->SelectRows({0, 2});
    ASSERT_TRUE(dlg.GetList()->RunCommand(CKvRelCheckList::kCmdCopy));
  }
  const QString other = yeartest::MakeYearFile(app, dir, 2025);
  yeartest::ExecuteOn(other, "Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9005,7,'七','7')");
  app.GetAccountSet()->Close();
  ASSERT_TRUE(app.GetAccountSet()->Open(other, "101", false, "wtd"));
  CKvRelCheckDlg dlg;
  dlg.OnInitDialog();
  ASSERT_TRUE(dlg.GetList()->IsCommandAllowed(CKvRelCheckList::kCmdPaste));
  dlg.GetList()->RunCommand(CKvRelCheckList::kCmdPaste);
  EXPECT_EQ(Numbers(dlg), (QStringList{"7", "8", "9"}));
  EXPECT_EQ(dlg.GetList()->SelectedRows(), (QList<int>{1, 2}));
  // The apostrophe in the name and the double quotes in the formula must come through unchanged,
  // so neither may break the copied text or the insert.
  EXPECT_EQ(QueryText(Db(), "Select CsNa From SysCsTab Where Cs=9005 And CsN=8"), "收支'平衡");
  EXPECT_EQ(QueryText(Db(), "Select CsVal From SysCsTab Where Cs=9005 And CsN=8"), "sql(\"Select 1\")-1");
  EXPECT_EQ(QueryText(Db(), "Select CsNa From SysCsTab Where Cs=9005 And CsN=9"), "三");
}

TEST_F(RelCheckTest, VariablesAreSavedOnlyWhenChanged) {
  CKvRelCheckDlg dlg;
  dlg.OnInitDialog();
  auto marker = [&] { return QueryText(Db(), "Select SNOTE From KVVAR Where nSoft=0 And SVAR='#z'"); };
  // Unchanged and OK: the stored rows are not rewritten (a note changed
  // behind the dialog's back survives).
  dlg.m_runVarDialog = [&](CKvVarTableDlg& v) {
    // Runs while the variable dialog is open. If OK saved the table regardless, the dialog's older
    // note would overwrite 'behind'.
    Db()->Execute("Update KVVAR Set SNOTE='behind' Where nSoft=0 And SVAR='#z'");
    v.OnOK();
    return v.result();
  };
  dlg.OnVariables();
  EXPECT_EQ(marker(), "behind");

  // Changed but cancelled: nothing stored.
  dlg.m_runVarDialog = [&](CKvVarTableDlg& v) {
    // Works on a copy of the list's table and puts it back, which changes the dialog's contents
    // without touching KVVAR.
    CKvVarTable t = v.GetList()->Table();
    t.Add(CKvFormulaVar("#k", "1", CKvFormulaVar::TYPE_NUMBER, ""));
    v.GetList()->SetTable(t);
    return int(IDCANCEL);
  };
  dlg.OnVariables();
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KVVAR Where nSoft=0 And SVAR='#k'"), 0);

  // Changed and OK: stored.
  dlg.m_runVarDialog = [&](CKvVarTableDlg& v) {
    CKvVarTable t = v.GetList()->Table();
    t.Add(CKvFormulaVar("#k", "1", CKvFormulaVar::TYPE_NUMBER, ""));
    v.GetList()->SetTable(t);
    v.OnOK();
    return v.result();
  };
  dlg.OnVariables();
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KVVAR Where nSoft=0 And SVAR='#k'"), 1);
}

}  // namespace

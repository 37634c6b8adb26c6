// Business months: the validation of a changed date, the change written and
// logged, the dialog's repair of a broken group, and the repair at log-in.
#include <gtest/gtest.h>

#include <QTest>

#include "app/kvbusinessmonth.h"
#include "app/kvlogtask.h"
#include "app/kvmontharray.h"
#include "app/yearfixture.h"
#include "ui/kvedit.h"
#include "ui/listtestutil.h"

namespace {

using yeartest::MakeYearFile;

// A module that refuses one new date, 20160315, and records each change it is told of as "kind old
// new", so a test can see both the veto and the notice.
class RefusingModule : public CKvDataType {
 public:
  bool CanChange(int, const QString&, const QString& n) override { return n != "20160315"; }
  void OnChanged(int kind, const QString& o, const QString& n) override { seen << QString("%1 %2 %3").arg(kind).arg(o, n); }
  QStringList seen;
};

class BusinessMonthTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    ASSERT_TRUE(OpenDataFile(&db, MakeYearFile(app, dir, 2016)));
    months.Load(&db);
  }
  CKvDatabase db;
  CKvMonthArray months;
  // Answers message boxes from queued replies and keeps their texts, so a reply is queued before
  // the step that shows the box.
  kvtest::MessageBoxRecorder boxes;
};

// Row i holds CSN i+1: rows 0 to 11 are the starts of the twelve months, and row 12 is the end of
// December.
TEST_F(BusinessMonthTest, DefaultsAreThirteenDatesOfTheYear) {
  ASSERT_EQ(months.size(), 13);
  EXPECT_EQ(months[0].CsNa, "一月起始日");
  EXPECT_EQ(months[0].CsVal, "20160101");
  EXPECT_EQ(months[10].CsNa, "十一月起始日");
  EXPECT_EQ(months[11].CsVal, "20161201");
  EXPECT_EQ(months[12].CsN, 13);
  EXPECT_EQ(months[12].CsNa, "十二月结束日");
  EXPECT_EQ(months[12].CsVal, "20161231");
}

// CheckMonthDate returns an empty text for an accepted date and the message otherwise. An
// unchanged date is accepted too and is told apart through same, which is also set for the rows 13
// and -1 outside the list.
TEST_F(BusinessMonthTest, ChangedDatesAreValidated) {
  const QString order = "设置无效\n本月份起始日已大于或等于所设置的下月起始!";
  struct Case {
    int index;
    QString text;
    QString message;
    bool same;
  } cases[] = {
      {0, "20151226", "", false},
      {0, "20141226", "所设置的年份无效!", false},
      {0, "2016010", "设置无效,时期应为8位数字!", false},
      {0, "201601011", "设置无效,时期应为8位数字!", false},
      {0, "20160101", "", true},
      {1, "20160230", "设置无效\n2016年2月份的有效时期范围是1日～29日", false},
      {1, "20160200", "设置无效\n2016年2月份的有效时期范围是1日～29日", false},
      {1, "20161301", "设置无效\n2016年13月份的有效时期范围是1日～-1日", false},
      {1, "20170201", "所设置的年份无效!", false},
      {2, "20160401", order, false},
      {2, "20160501", order, false},
      {2, "20160115", "", false},  // before the February start: the previous row is not compared
      {11, "20161231", "设置无效\n12月份起始日已大于或等于所设置的年终日!", false},
      {12, "20170110", "", false},
      {12, "20171231", "", false},
      {12, "20161201", "设置无效\n12月结束日已小于或等于12月份起始日!", false},
      {12, "20181231", "所设置的年份无效!", false},
      {13, "20160101", "", true},
      {-1, "20160101", "", true},
  };
  // For 2016, row 0 may start in the year before (20151226) and row 12 may end in the year after
  // (20170110), while row 1 may not leave the year. Equality counts as out of order: 20160401 in
  // row 2 is refused because April starts on that day.
  for (const Case& c : cases) {
    // Starts at false for each case, so a value from the case before cannot pass the check.
    bool same = false;
    EXPECT_EQ(CKvMonthList::CheckMonthDate(months, 2016, c.index, c.text, &same).toStdString(), c.message.toStdString())
        << c.index << " " << c.text.toStdString();
    EXPECT_EQ(same, c.same) << c.index << " " << c.text.toStdString();
  }
}

TEST_F(BusinessMonthTest, DialogWritesLogsAndAsksTheModules) {
  // One reply is enough: of the two refusals below, the module's shows no box and the validation's
  // shows one.
  boxes.Queue(KVID_OK);  // 设置无效
  auto* module = new RefusingModule;
  app.AddDataType(module, nullptr);
  CKvBusinessMonthDlg dlg(&db, 2016);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "设置业务月");
  EXPECT_EQ(dlg.GetList()->GetModel()->rowCount(), 13);
  EXPECT_EQ(dlg.GetEdit()->text(), "20160101");
  EXPECT_FALSE(dlg.GetEdit()->isEnabled());

  // Row 2 is the start of March, stored as CSN 3, which the queries below read.
  dlg.GetList()->SelectRow(2);
  // The edit stays locked until OnModify opens it, and a successful OnConfirm locks it again. The
  // day digits come selected, so typing replaces 01 and leaves year and month alone.
  dlg.OnModify();
  EXPECT_TRUE(dlg.GetEdit()->isEnabled());
  EXPECT_EQ(dlg.GetEdit()->selectedText(), "01");
  dlg.GetEdit()->setText("20160305");
  EXPECT_TRUE(dlg.OnConfirm());
  EXPECT_FALSE(dlg.GetEdit()->isEnabled());
  EXPECT_EQ(QueryText(&db, "Select CsVal From SysCsTab Where CS=4 And CSN=3"), "20160305");
  EXPECT_EQ(dlg.GetList()->GetItemText(2, 1), "20160305");
  EXPECT_EQ(module->seen, QStringList({"3 20160301 20160305"}));

  // A module refuses silently; a validation message leaves the value.
  dlg.OnModify();
  dlg.GetEdit()->setText("20160315");
  // 20160315 lies before the April start and is valid as a date, so this refusal comes from the
  // module's CanChange.
  EXPECT_FALSE(dlg.OnConfirm());
  dlg.GetEdit()->setText("20160501");
  EXPECT_FALSE(dlg.OnConfirm());
  EXPECT_EQ(boxes.Texts(), QStringList({"设置无效\n本月份起始日已大于或等于所设置的下月起始!"}));
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_OK));
  EXPECT_EQ(QueryText(&db, "Select CsVal From SysCsTab Where CS=4 And CSN=3"), "20160305");
}

TEST_F(BusinessMonthTest, TheListIsAListControlWithItsMenuFindAndKeys) {
  CKvBusinessMonthDlg dlg(&db, 2016);
  dlg.show();
  CKvMonthList* list = dlg.GetList();
  ASSERT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "业务月");
  EXPECT_EQ(list->GetModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), " 年 月日");
  EXPECT_EQ(list->GetItemText(12, 0), "十二月结束日");
  EXPECT_EQ(list->GetItemText(12, 1), "20161231");
  EXPECT_TRUE(list->IsSingleSelection());

  // The menu keeps modify and the entries from select-all on (select all and
  // invert greyed in a single-selection list).
  QList<int> enabled;
  // The returned list holds greyed entries as well, and enabled receives the usable ones; mid(0,
  // 5) compares just the head of the menu.
  const QList<int> ids = uitest::ListMenuIds(list, &enabled);
  EXPECT_EQ(ids.mid(0, 5), QList<int>({ID_MODIFY_ITEM, ID_EDIT_SELECT_ALL, ID_INVERT_SELECTION, ID_EDIT_FIND,
                                       ID_EDIT_REPEAT}));
  EXPECT_TRUE(enabled.contains(ID_MODIFY_ITEM));
  EXPECT_FALSE(enabled.contains(ID_EDIT_SELECT_ALL));
  EXPECT_TRUE(enabled.contains(ID_FILE_PRINT));  // under the dialog's key, in the yearly file
  int key = 0;
  QString title;
  ASSERT_TRUE(list->GetPrintKey(&key, &title));
  EXPECT_EQ(key, 814);
  EXPECT_EQ(title, "设置业务月");

  // Find from the keyboard searches the dates; the row found shows in the edit.
  QAbstractItemView* view = list->GetActiveView();
  // The answer is arranged before Ctrl+F is pressed, because the key press opens the find at once.
  // 0601 occurs in 20160601 alone, the start of June in row 5.
  uitest::AnswerListFind("0601");
  QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(list->GetSelectedItems(), QList<int>({5}));
  EXPECT_EQ(dlg.GetEdit()->text(), "20160601");
  QTest::keyClick(view, Qt::Key_F3);  // the only match is reached again, last
  EXPECT_EQ(list->GetSelectedItems(), QList<int>({5}));
  // Coming back to the same row counts as a hit, so the repeated find shows no message.
  EXPECT_TRUE(boxes.Texts().isEmpty());

  // Ctrl+M modifies the selected date.
  QTest::keyClick(view, Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(dlg.GetEdit()->isEnabled());
  EXPECT_EQ(dlg.GetEdit()->selectedText(), "01");
}

TEST_F(BusinessMonthTest, ChangeIsLoggedWithCodeSeven) {
  CKvDatabase* logDb = app.GetLogDatabase();
  ASSERT_TRUE(CreateDataFile(logDb, dir + "/2016_wtd.slg"));
  // The tables must exist before ChangeMonth writes its entry; this test makes the log database by
  // hand instead of logging in.
  CKvLogTask::CreateLogTables(logDb);
  CKvMonthList list;
  list.Init(&db, 2016, "业务");
  list.Fill();
  // A callback that accepts each change lets the list be tested without the dialog and the
  // modules.
  list.m_apply = [](int, const QString&, const QString&) { return true; };
  // Row 12 is the end of December, which may fall in the next year, so 20170105 passes; the note
  // must still name the old date 20161231.
  ASSERT_TRUE(list.ChangeMonth(12, "20170105"));
  EXPECT_EQ(QueryText(logDb, "Select sNote From KvLog Where nTaskID=7"), "修改业务月20161231为：20170105");
  logDb->Close();
}

TEST_F(BusinessMonthTest, BrokenGroupIsRestored) {
  // 12 rows: the dialog asks first.
  db.Execute("Delete From SysCsTab Where CS=4 And CSN=7");
  {
    // NO leaves the 12 rows as they are, so the second dialog meets the same damage and YES can
    // bring the group back to 13.
    boxes.Queue(KVID_NO);
    CKvBusinessMonthDlg dlg(&db, 2016);
    dlg.show();
    EXPECT_EQ(boxes.Texts(), QStringList({"警告：\n\n\t月份参数已被破坏，是否恢复默认值?"}));
    EXPECT_EQ(dlg.GetList()->GetModel()->rowCount(), 12);
  }
  {
    boxes.Clear();
    boxes.Queue(KVID_YES);
    CKvBusinessMonthDlg dlg(&db, 2016);
    dlg.show();
    EXPECT_EQ(dlg.GetList()->GetModel()->rowCount(), 13);
  }
  // 14 rows or none: restored without asking.
  for (const char* sql : {"Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,14,'x','20161231')",
                          "Delete From SysCsTab Where CS=4"}) {
    // The first statement adds a fourteenth row to the thirteen restored above; the second empties
    // the group that the first pass brought back to 13.
    db.Execute(sql);
    boxes.Clear();
    CKvBusinessMonthDlg dlg(&db, 2016);
    dlg.show();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    // Counted in the table, because the repair has to reach the data file and not just the list on
    // screen.
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From SysCsTab Where CS=4"), 13);
  }

  // At log-in: any value that is not eight characters restores the group.
  EXPECT_FALSE(CKvMonthArray::RepairIfBroken(&db, 2016));
  db.Execute("Update SysCsTab Set CsVal='201603' Where CS=4 And CSN=3");
  // The result tells whether a repair was made: false above for thirteen sound rows, true here
  // because 201603 has six characters.
  EXPECT_TRUE(CKvMonthArray::RepairIfBroken(&db, 2016));
  EXPECT_EQ(QueryText(&db, "Select CsVal From SysCsTab Where CS=4 And CSN=3"), "20160301");
}

}  // namespace

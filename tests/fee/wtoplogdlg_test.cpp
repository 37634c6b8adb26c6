// Business log dialog: the date it starts on, the day box on a month change,
// the times with their date prefix, the commands offered per row, operator
// and permission, and every command reloading the rows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include "feefixture.h"
#include "fee/wtoplogdlg.h"
#include "fee/wtoplogview.h"
#include "framework/kvcommands.h"

using namespace feetest;

namespace {

// Offered and the offered lambda walk this array, so the expected lists in the tests must name
// their commands in this order, which is not the order of the menu.
const int kCommands[] = {ID_WT_DAY_START,        ID_WT_CASHIER_SETTLE,     ID_WT_CANCEL_SETTLE,
                         ID_WT_DAY_END,          ID_WT_CANCEL_DAY_START,   ID_WT_CLEAR_REGISTRATION,
                         ID_WT_CANCEL_DAY_END};

// Gives each dialog test a fixed clock, two operators on file and a recorder for message boxes.
class OpLogDlgTest : public FeeFileTest {
 protected:
  void SetUp() override {
    FeeFileTest::SetUp();
    // The dialog takes its first date from this clock. With the 2016 file that is 20260508's
    // counterpart in 2016, 20160508, on whatever day the test runs.
    KvClock::SetFixed(QDateTime(QDate(2016, 5, 8), QTime(10, 0)));
    // The list shows an operator as number and name, and the name comes from here. A number
    // without a row, like 109 further down, is shown as empty.
    Exec("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(64))");
    Exec("Insert Into OPR(OPNO,NA,PSD) Values('101','管理员','')");
    Exec("Insert Into OPR(OPNO,NA,PSD) Values('102','张三','')");
  }
  // A dialog of operator `op` on the 2016 file.
  std::unique_ptr<CWtOpLogDlg> Open(const QString& op, bool right = true) {
    auto dlg = std::make_unique<CWtOpLogDlg>(&db);
    // The session comes before show because it settles the operator, the year and the right, and
    // with them the date and the rows shown.
    dlg->SetSession(op, 2016, right);
    dlg->show();
    return dlg;
  }
  // The seven commands the list offers now.
  QList<int> Offered(CWtOpLogList* list) {
    QList<int> ids;
    for (int id : kCommands)
      if (list->IsCommandEnabled(id)) ids << id;
    return ids;
  }
  // The four columns in order: kind, operator, start and end.
  QStringList Row(CWtOpLogList* list, int row) {
    QStringList out;
    for (int c = 0; c < 4; ++c) out << list->GetItemText(row, c);
    return out;
  }
  kvtest::MessageBoxRecorder boxes;
};

}  // namespace

// A file of a past year opens on its last day, one of a coming year on its first, and one of the
// current year on today. A time is shown without its date when the stamp falls on the date shown,
// and with it otherwise.
TEST(WtOpLogView, StartDateAndTimeTexts) {
  EXPECT_EQ(WtOpLogStartDate(2015, QDate(2016, 5, 8)), "20151231");
  EXPECT_EQ(WtOpLogStartDate(2017, QDate(2016, 5, 8)), "20170101");
  EXPECT_EQ(WtOpLogStartDate(2016, QDate(2016, 5, 8)), "20160508");
  EXPECT_EQ(WtOpLogTimeText("20160507235910", "20160508"), "2016.05.07/23:59:10");
  EXPECT_EQ(WtOpLogTimeText("20160508081502", "20160508"), "08:15:02");
  EXPECT_EQ(WtOpLogTimeText("", "20160508"), "");
}

// The month and day arguments are positions in the two boxes, counted from zero: 2 and 9 on a 2016
// file mean 10 March. A day past the end of the new month is pulled back to its last day.
TEST(WtOpLogView, ChoosingMonthAndDay) {
  WtOpLogDateChange change;
  // 31 January, then February: the 31st becomes the 29th of a leap year.
  ASSERT_TRUE(WtOpLogChooseDate(2016, "20160131", 1, 30, &change));
  EXPECT_EQ(change.date, "20160229");
  // The day box needs new entries when the number of days differs: January has 31 and February
  // 2016 has 29. Within one month, or from April to June with 30 each, it can stay as it is.
  EXPECT_TRUE(change.rebuildDays);
  ASSERT_TRUE(WtOpLogChooseDate(2016, "20160210", 2, 9, &change));
  EXPECT_EQ(change.date, "20160310");
  EXPECT_TRUE(change.rebuildDays);
  ASSERT_TRUE(WtOpLogChooseDate(2016, "20160310", 2, 2, &change));
  EXPECT_EQ(change.date, "20160303");
  EXPECT_FALSE(change.rebuildDays);
  ASSERT_TRUE(WtOpLogChooseDate(2016, "20160430", 6, 29, &change));  // 30 days to 31
  EXPECT_TRUE(change.rebuildDays);
  ASSERT_TRUE(WtOpLogChooseDate(2016, "20160430", 5, 29, &change));  // 30 days to 30
  EXPECT_FALSE(change.rebuildDays);
  ASSERT_TRUE(WtOpLogChooseDate(2015, "20150130", 1, 29, &change));  // 2015 has no 29 February
  EXPECT_EQ(change.date, "20150228");
  EXPECT_TRUE(change.rebuildDays);
  // False tells the caller that the choice gives the date already held, so there is nothing to
  // reload.
  EXPECT_FALSE(WtOpLogChooseDate(2016, "20160303", 2, 2, &change));  // nothing changed
  // A position of -1, a box with no choice, counts as the first entry, which gives 1 January.
  ASSERT_TRUE(WtOpLogChooseDate(2016, "20160303", -1, -1, &change));
  EXPECT_EQ(change.date, "20160101");
  EXPECT_EQ(WtOpLogDayTexts("20160201").size(), 29);
  EXPECT_EQ(WtOpLogDayTexts("20150201").last(), "28");
}

// Checks the rules on plain state values, without a dialog or a database.
TEST(WtOpLogView, CommandsOfferedPerRow) {
  WtOpLogListState none;
  none.date = "20160508";
  none.me = "101";
  none.right = true;
  auto offered = [](const WtOpLogListState& s) {
    QList<int> ids;
    for (int id : kCommands)
      if (WtOpLogCommandAllowed(id, s)) ids << id;
    return ids;
  };
  // With no rows and nothing selected, the two commands that need no row are left. Taking away the
  // right or the date removes these as well.
  EXPECT_EQ(offered(none), QList<int>({ID_WT_DAY_START, ID_WT_DAY_END}));
  none.right = false;
  EXPECT_TRUE(offered(none).isEmpty());
  none.right = true;
  none.date.clear();
  EXPECT_TRUE(offered(none).isEmpty());

  WtOpLogListState cashier{"20160508", 2, false, WT_CASHIER, "101", "", "101", false};
  // An open registration of the operator's own can be settled or cleared. The same row seen by 102
  // offers nothing, an end time leaves just the cancelling of the settlement, and a day end takes
  // that away too.
  EXPECT_EQ(offered(cashier), QList<int>({ID_WT_CASHIER_SETTLE, ID_WT_CLEAR_REGISTRATION}));
  cashier.me = "102";
  EXPECT_TRUE(offered(cashier).isEmpty());
  cashier.me = "101";
  cashier.selEnd = "11:00:00";
  EXPECT_EQ(offered(cashier), QList<int>({ID_WT_CANCEL_SETTLE}));
  cashier.hasDayEnd = true;
  EXPECT_TRUE(offered(cashier).isEmpty());

  WtOpLogListState end{"20160508", 3, true, WT_DAY_END, "102", "", "102", true};
  EXPECT_EQ(offered(end), QList<int>({ID_WT_CANCEL_DAY_END}));
  // The function also answers for the general list commands outside the seven: copying is refused,
  // finding is allowed.
  EXPECT_FALSE(WtOpLogCommandAllowed(ID_EDIT_COPY, end));
  EXPECT_TRUE(WtOpLogCommandAllowed(ID_EDIT_FIND, end));
}

TEST_F(OpLogDlgTest, DialogStartsOnTodayAndRebuildsTheDayBox) {
  auto dlg = Open("101");
  EXPECT_EQ(dlg->windowTitle(), "业务日志");
  EXPECT_EQ(dlg->GetDate(), "20160508");
  EXPECT_EQ(dlg->GetMonthBox()->count(), 12);
  EXPECT_EQ(dlg->GetMonthBox()->currentText(), "05");
  EXPECT_EQ(dlg->GetDayBox()->count(), 31);
  EXPECT_EQ(dlg->GetDayBox()->currentText(), "08");
  CWtOpLogList* list = dlg->GetList();
  EXPECT_EQ(list->GetColumnCount(), 4);
  EXPECT_EQ(list->GetModel()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "终止");

  // 31 January, then February from the keyboard.
  dlg->GetDayBox()->setCurrentIndex(30);
  // Day 31 was chosen first, while the box still showed May; May and January both have 31 days, so
  // position 30 stays valid.
  dlg->GetMonthBox()->setCurrentIndex(0);
  // Called by hand, because setting an index from code opens no drop-down that could close.
  dlg->OnDateCloseUp();
  EXPECT_EQ(dlg->GetDate(), "20160131");
  dlg->GetMonthBox()->setFocus();
  QTest::keyClick(dlg->GetMonthBox(), Qt::Key_Down);  // chooses 02
  EXPECT_EQ(dlg->GetDate(), "20160229");
  EXPECT_EQ(dlg->GetDayBox()->count(), 29);
  // The box is rebuilt with 29 entries and the choice moves from position 30 to 28, the last one.
  EXPECT_EQ(dlg->GetDayBox()->currentIndex(), 28);
  // The list keeps its own copy of the date, which must follow the dialog's.
  EXPECT_EQ(list->m_sDate, "20160229");

  // The year of the file decides the first date.
  auto later = std::make_unique<CWtOpLogDlg>(&db);
  // The date is right without the dialog being shown, so it is set by SetSession.
  later->SetSession("101", 2015, true);
  EXPECT_EQ(later->GetDate(), "20151231");
}

// Takes one day from its start to its end and a step back, with two dialogs open on the same rows:
// 101 has the right, 102 is a cashier without it.
TEST_F(OpLogDlgTest, DayStartSettlementAndDayEndThroughTheList) {
  auto dlg = Open("101");
  CWtOpLogList* list = dlg->GetList();
  EXPECT_EQ(Offered(list), QList<int>({ID_WT_DAY_START, ID_WT_DAY_END}));

  // The menu: the seven commands first, without new to delete and the clipboard.
  QMenu* menu = list->CreateContextMenu();
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  QList<int> ids;
  for (QAction* a : menu->actions()) ids << KvActionId(a);
  delete menu;
  EXPECT_EQ(texts.mid(0, 7), QStringList({"日初始化", "收费员结账", "日末砍账", "取消日初始化", "收费员取消结账",
                                          "取消日末砍账", "清除收费员注册记录"}));
  for (int gone : {ID_NEW_ITEM, ID_OPEN_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM, ID_EDIT_CUT, ID_EDIT_COPY,
                   ID_EDIT_PASTE, ID_EDIT_SELECT_ALL})
    EXPECT_FALSE(ids.contains(gone)) << gone;

  KvClock::SetFixed(QDateTime(QDate(2016, 5, 8), QTime(8, 15, 2)));
  list->OnCmdMsg(ID_WT_DAY_START);
  ASSERT_EQ(list->GetItemCount(), 1);
  // The day start carries the fixed clock's time. Its stamp is of the date shown, so no date
  // stands before it.
  EXPECT_EQ(Row(list, 0), QStringList({"0日初", "101管理员", "08:15:02", ""}));
  EXPECT_EQ(list->GetModel()->Image(0), 0);
  list->SelectOnly(0);
  // With a day start stored, another is no longer offered, and its own row can be cancelled.
  EXPECT_EQ(Offered(list), QList<int>({ID_WT_DAY_END, ID_WT_CANCEL_DAY_START}));
  // This dialog is a temporary that lives until the end of the statement, long enough for its list
  // to be asked.
  EXPECT_EQ(Offered(Open("102")->GetList()), QList<int>({ID_WT_DAY_END}));  // nothing selected, not own

  // A cashier registered by posting (late the day before, by the clock of
  // another machine): offered to that cashier only.
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('1','102','20160508','20160507235910','')");
  auto cashier = Open("102", false);
  CWtOpLogList* clist = cashier->GetList();
  ASSERT_EQ(clist->GetItemCount(), 2);
  EXPECT_EQ(Row(clist, 1), QStringList({"1收费", "102张三", "2016.05.07/23:59:10", ""}));
  clist->SelectOnly(1);
  EXPECT_EQ(Offered(clist), QList<int>({ID_WT_CASHIER_SETTLE, ID_WT_CLEAR_REGISTRATION}));
  // The cashier's row was written directly to the table, so the list of 101 has to be refilled
  // before its second row can be selected.
  list->Refill();
  list->SelectOnly(1);
  EXPECT_TRUE(Offered(list).contains(ID_WT_DAY_END));
  EXPECT_FALSE(Offered(list).contains(ID_WT_CASHIER_SETTLE));

  KvClock::SetFixed(QDateTime(QDate(2016, 5, 8), QTime(11, 0)));
  clist->OnCmdMsg(ID_WT_CASHIER_SETTLE);
  // The start keeps its date because it is of the day before; the end is of the date shown and
  // appears as a time alone.
  EXPECT_EQ(Row(clist, 1), QStringList({"1收费", "102张三", "2016.05.07/23:59:10", "11:00:00"}));
  EXPECT_EQ(clist->GetModel()->Image(1), 2);
  // Selected again because the command has reloaded the rows.
  clist->SelectOnly(1);
  EXPECT_EQ(Offered(clist), QList<int>({ID_WT_CANCEL_SETTLE}));
  clist->OnCmdMsg(ID_WT_CANCEL_SETTLE);
  EXPECT_EQ(clist->GetItemText(1, 3), "");

  // Day end by 101 settles the open cashier; then no cancel of the settlement.
  KvClock::SetFixed(QDateTime(QDate(2016, 5, 8), QTime(18, 0)));
  list->OnCmdMsg(ID_WT_DAY_END);
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(Row(list, 2), QStringList({"2日终", "101管理员", "", "18:00:00"}));
  EXPECT_EQ(list->GetItemText(1, 3), "18:00:00");
  // The day end reloaded the list that ran it. The other dialog learns of the new end time and the
  // day end through its own refill.
  clist->Refill();
  clist->SelectOnly(1);
  EXPECT_TRUE(Offered(clist).isEmpty());
  list->SelectOnly(2);
  EXPECT_EQ(Offered(list), QList<int>({ID_WT_CANCEL_DAY_END}));
  list->OnCmdMsg(ID_WT_CANCEL_DAY_END);
  // The day end's row is gone, and the day start and the cashier's row remain.
  EXPECT_EQ(list->GetItemCount(), 2);
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(OpLogDlgTest, ARefusedCommandReloadsTheRowsAsStored) {
  boxes.Queue(KVID_OK);  // 该操作员本日已有收费业务！
  // The row and its payment are stored before the dialog opens, so they are there when the list
  // first loads.
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('1','102','20160508','20160508090000','')");
  AddPayment("0001", "20160508", "102");
  auto dlg = Open("102");
  CWtOpLogList* list = dlg->GetList();
  list->SelectOnly(0);
  list->OnCmdMsg(ID_WT_CLEAR_REGISTRATION);
  EXPECT_EQ(boxes.Texts(), QStringList({"该操作员本日已有收费业务！"}));
  // The payment of 102 on this date blocks the clearing. The reload after the refusal must show
  // the registration still in place.
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(Count("Select Count(*) From OpLog"), 1);

  // A row of an operator no longer on file shows no operator and is nobody's.
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('1','109','20160508','20160508100000','')");
  list->Refill();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(1, 1), "");
  list->SelectOnly(1);
  // The selected registration is open, yet it cannot be settled or cleared because it matches no
  // operator. Just the day end, which needs no selected row, remains.
  EXPECT_EQ(Offered(list), QList<int>({ID_WT_DAY_END}));

  // Escape closes the dialog.
  QTest::keyClick(list->GetReportView(), Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
}

// Follows the focus through the dialog with the Tab key and notes the control at each stop.
TEST_F(OpLogDlgTest, TabReachesTheBoxesTheListAndTheCloseButton) {
  auto dlg = Open("101");
  QList<int> visited;
  for (int i = 0; i < 4; ++i) {
    QWidget* w = dlg->focusWidget();
    // The focus may sit on an inner widget without an id of its own; then the id of its parent is
    // taken.
    const int id = KvGetCtrlId(w) ? KvGetCtrlId(w) : KvGetCtrlId(w->parentWidget());
    visited << id;
    // Four stops need three Tabs, so the focus stays on the close button for the Return key below.
    if (i < 3) QTest::keyClick(w, Qt::Key_Tab);
  }
  EXPECT_EQ(visited, QList<int>({IDC_WT_OPLOG_MONTH, IDC_WT_OPLOG_DAY, IDC_WT_OPLOG_LIST, IDCANCEL}));
  QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);  // the close button
  EXPECT_FALSE(dlg->isVisible());
}

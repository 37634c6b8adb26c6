// The daily business window: dialog 962, the opening and its modes, the
// amounts of a payment and the checks before posting.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include "util/numbertext.h"

#include "support/testsupport.h"
#include "wtywfixture.h"

using namespace ywtest;

namespace {

// A working year before the current one proposes its last day, a later one its first day, and the
// current year today's date. With today at 2016-03-08, 2015 gives 12-31 and 2017 gives 01-01.
TEST(WtywOpenDlgTest, ProposesTheDateFromTheClock) {
  const QDate today(2016, 3, 8);
  const struct {
    int year;
    const char* month;
    const char* day;
  } cases[] = {{2015, "12", "31"}, {2017, "01", "01"}, {2016, "03", "08"}};
  for (const auto& c : cases) {
    QString month, day;
    CWtywOpenDlg::ProposeDate(c.year, today, &month, &day);
    EXPECT_EQ(month, c.month) << c.year;
    EXPECT_EQ(day, c.day) << c.year;
  }
}

class WtywOpenTest : public YwTest {};

TEST_F(WtywOpenTest, DialogChecksMonthDayAndUnit) {
  // The dialog is never run: OnInitDialog and CheckAndApply are called directly, so the test plays
  // the part of the user by setting the members.
  CWtywOpenDlg dlg(Db());
  dlg.m_strUnitCode = "01";
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_strYear, "2026");
  EXPECT_EQ(dlg.m_pMonthEdit->text(), "12");
  EXPECT_EQ(dlg.m_pDayEdit->text(), "14");
  ASSERT_EQ(dlg.m_pUnitCombo->count(), 2);
  EXPECT_EQ(dlg.m_pUnitCombo->currentIndex(), 0);
  // The entry starts with the code and a blank; the preset unit code is what selects it.
  EXPECT_TRUE(dlg.m_pUnitCombo->currentText().startsWith("01 "));

  dlg.m_strYear = "2016";  // a leap year
  const struct {
    const char* month;
    const char* day;
    const char* message;  // "" accepted
    const char* date;
  } cases[] = {
      {"13", "01", "月份不合适！", ""}, {"0", "01", "月份不合适！", ""}, {"02", "30", "日期不合适！", ""},
      {"02", "0", "日期不合适！", ""},  {"02", "", "日期不合适！", ""},  {"02", "29", "", "20160229"},
      {"12", "31", "", "20161231"},
  };
  for (const auto& c : cases) {
    kvtest::MessageBoxRecorder boxes;
    // An answer is queued only for the rows that should raise a box; accepted rows must show none.
    if (*c.message) boxes.Queue(KVID_OK);
    // The check works on these strings, so no edit control has to be filled. The unit chosen by
    // OnInitDialog stays selected through all rows.
    dlg.m_strMonth = c.month;
    dlg.m_strDay = c.day;
    const bool ok = dlg.CheckAndApply();
    EXPECT_EQ(ok, QString(c.message).isEmpty()) << c.month << "-" << c.day;
    if (ok) {
      // Month and day are joined to the year as eight digits, and only an accepted date is
      // compared. February 29 passes because 2016 is a leap year, while February 30 is refused.
      EXPECT_EQ(dlg.m_strDate, c.date);
      EXPECT_EQ(dlg.m_strUnitCode, "01");
      EXPECT_TRUE(boxes.Texts().isEmpty());
    } else {
      EXPECT_EQ(boxes.Texts(), QStringList{c.message});
      // value(0) gives an empty call when no box was recorded, so a missing box fails the test
      // instead of reading past the end.
      EXPECT_TRUE(boxes.Calls().value(0).type & KVMB_ICONERROR);
    }
  }
}

TEST_F(WtywOpenTest, UnitThatIsGoneSelectsNothingAndIsRefused) {
  CWtywOpenDlg dlg(Db());
  dlg.m_strUnitCode = "07";
  dlg.OnInitDialog();
  // Nothing is selected for a code without a unit; the dialog does not fall back to the first
  // entry, which would book payments on the wrong unit.
  EXPECT_EQ(dlg.m_pUnitCombo->currentIndex(), -1);
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 未选择收费单位！
  EXPECT_FALSE(dlg.CheckAndApply());
  EXPECT_EQ(boxes.Texts(), QStringList{"未选择收费单位！"});
}

TEST_F(WtywOpenTest, FirstOpeningProposesUnit01AndTheUnitIsRemembered) {
  // The fixture's answer to the opening dialog; proposedUnit keeps what the dialog offered before
  // that answer was given.
  unit = "02";
  CWtywDoc* doc = Open();
  ASSERT_TRUE(doc);
  EXPECT_EQ(proposedUnit, "01");
  EXPECT_EQ(doc->m_strDate, "20261214");
  EXPECT_EQ(doc->m_unit.m_sKno, "02");
  EXPECT_EQ(doc->m_operator.m_strOpno, "101");
  EXPECT_TRUE(doc->m_bEntryMode);
  EXPECT_FALSE(doc->IsReadOnly());
  ASSERT_TRUE(List(doc));
  ASSERT_TRUE(Form(doc));
  // Never saved, and closing asks nothing.
  EXPECT_FALSE(CommandEnabled(57603));
  EXPECT_FALSE(CommandEnabled(57604));
  kvtest::MessageBoxRecorder boxes;
  doc->OnFileClose();
  // No event loop runs in the test, so objects released with deleteLater would live on. Sending
  // the deferred deletes by hand ends the window before the test continues.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(boxes.Texts().isEmpty());
  QStringList params;
  CSysCsRecord().ReadList(9000, 220, 0, &params, app.GetSettingsDatabase());
  EXPECT_EQ(params, QStringList{"02"});

  // The answer is now 01, so the 02 proposed below can come only from the stored parameter.
  unit = "01";
  ASSERT_TRUE(Open());
  EXPECT_EQ(proposedUnit, "02");
}

// The dialog was shown once and declined, so no document may be left behind in the template.
TEST_F(WtywOpenTest, CancelOpensNoWindow) {
  answerOpen = false;
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(app.type->FindTemplate(220)->GetDocuments().size(), 0);
}

// Either reason alone is enough for browse mode: right 1207 is missing, or the log holds a day end
// for the date being opened. The second case has the right, so only the log row can cause it.
TEST_F(WtywOpenTest, BrowseModeWithoutRightOrAfterDayEnd) {
  const struct {
    QStringList rights;
    bool dayEnd;
  } cases[] = {{{"1206"}, false}, {{"1206", "1207"}, true}};
  for (const auto& c : cases) {
    GrantRights(c.rights);
    // Removes the day end of an earlier case, so that each case stands on its own reason.
    Exec("Delete From OPLOG Where SFY='2'");
    if (c.dayEnd) Exec("Insert Into OPLOG(SFY,KNO,T,T0,T1) Values('2','101','20261214','','20261214180000')");
    CWtywDoc* doc = Open();
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->m_bEntryMode);
    EXPECT_TRUE(doc->m_bBrowseMode);
    EXPECT_TRUE(doc->IsReadOnly());
    CWtywFrmView* form = Form(doc);
    // With the entry mode button off, the user cannot switch back into entering payments; printing
    // stays possible.
    EXPECT_FALSE(form->Control(WTYW_ENTRY_MODE)->isEnabled());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(form->Control(WTYW_BROWSE_MODE))->isChecked());
    EXPECT_FALSE(form->Control(WTYW_CUSTOMER)->isEnabled());
    EXPECT_FALSE(form->Control(WTYW_OK)->isEnabled());
    EXPECT_TRUE(form->Control(WTYW_PRINT)->isEnabled());
    doc->OnFileClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The right governs the late fee edit alone. The customer edit is on in both runs, which shows
// that the window is in entry mode and that the late fee is not off for another reason.
TEST_F(WtywOpenTest, LateFeeEditOnlyWithRight1208) {
  for (bool right : {true, false}) {
    GrantRights(right ? QStringList{"1206", "1207", "1208"} : QStringList{"1206", "1207"});
    CWtywDoc* doc = Open();
    ASSERT_TRUE(doc);
    EXPECT_TRUE(Form(doc)->Control(WTYW_CUSTOMER)->isEnabled());
    EXPECT_EQ(Form(doc)->Control(WTYW_LATE_FEE)->isEnabled(), right);
    doc->OnFileClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(WtywOpenTest, ToolBarAndKeysOfTheWindow) {
  CWtywDoc* doc = Open();
  ASSERT_TRUE(doc);
  auto* frame = qobject_cast<CWtywChildFrm*>(doc->GetFrames().value(0));
  ASSERT_TRUE(frame);
  QList<int> buttons;
  // Separators are written as 0, so the comparison covers the grouping of the buttons as well as
  // their order.
  for (QAction* a : frame->GetToolBar()->actions()) buttons << (a->isSeparator() ? 0 : KvActionId(a));
  EXPECT_EQ(buttons, (QList<int>{57600, 57601, 57603, 0, 57609, 57607, 0, 57635, 57634, 57637, 0, 57643, 57644, 0,
                                 43012, 43013, 0, 43201, 43002, 0, 57664, 57669}));
  // The shortcuts are looked up on the commands of the main frame, not on the window's own frame.
  auto* main = static_cast<CKvFrameBase*>(app.GetMainWindow());
  EXPECT_TRUE(main->GetCommands()->Action(43125)->shortcuts().contains(QKeySequence("Ctrl+Q")));
  EXPECT_TRUE(main->GetCommands()->Action(43007)->shortcuts().contains(QKeySequence(Qt::Key_Delete)));
  EXPECT_EQ(frame->GetSplitter()->count(), 2);
  EXPECT_EQ(frame->GetSplitter()->widget(0), List(doc));
  // The list takes the first pane, but the form is the active view.
  EXPECT_EQ(frame->GetActiveView(), Form(doc));
}

// ---- Amounts ------------------------------------------------------------------

class WtywAmountTest : public YwTest {
 protected:
  // A document on the data file without its window.
  void Prepare(int period) {
    // Stands in for the opening dialog: it sets the payment period, database, date, operator and
    // unit that the calculations read. Some tests call it twice to change the period, and
    // ResetEntry then drops the entry before.
    app.type->Params().m_arIntParam[WT_PAY_PERIOD] = period;
    doc.m_pDb = Db();
    doc.m_strDate = "20261214";
    doc.m_operator.m_strOpno = "101";
    doc.m_unit.m_sKno = "01";
    doc.ResetEntry();
  }
  CWtywDoc doc;
};

// The period is a month for 0, a quarter for 1 and a year for 2. Months left to the end of the
// running quarter or year are added to the periods typed. Paid up to 201604 with one quarter: May
// and June make 2, three more make 5, ending 201609. Paid up to 201603, a quarter's end, nothing
// is added and one quarter is 3.
TEST_F(WtywAmountTest, PeriodsAreCompletedToTheQuarterOrYear) {
  const struct {
    int period;
    const char* paidUp;
    const char* periods;
    int months;
    const char* first;
    const char* last;
  } cases[] = {
      {1, "201604", "0", 2, "201605", "201606"},  {1, "201604", "1", 5, "201605", "201609"},
      {1, "201604", "2", 8, "201605", "201612"},  {1, "201603", "1", 3, "201604", "201606"},
      {2, "201602", "0", 10, "201603", "201612"}, {2, "201602", "1", 22, "201603", "201712"},
      {0, "201612", "4", 4, "201701", "201704"},  {0, "201605", "0", 0, "201606", ""},
  };
  for (const auto& c : cases) {
    // Written before the code is taken, because TakeCustomerCode reads the paid-up month from the
    // customer's row.
    Exec("Update KH Set T1=? Where KNO='0001'", {c.paidUp});
    Prepare(c.period);
    doc.m_payment.m_sKno = "0001";
    doc.TakeCustomerCode();
    doc.m_strPeriods = c.periods;
    doc.ComputeAmounts();
    EXPECT_EQ(doc.m_payment.m_nMn, c.months) << c.paidUp << " " << c.periods;
    EXPECT_EQ(doc.m_payment.m_sT0, c.first);
    // Without months there is a first month but no last one to compare, and the month count is
    // shown blank instead of 0.
    if (c.months > 0) {
      EXPECT_EQ(doc.m_payment.m_sT1, c.last);
    }
    EXPECT_EQ(doc.m_strMonths, c.months ? QString::number(c.months) : QString());
    EXPECT_EQ(doc.m_strPeriodUnit, WtywPeriodWord(c.period));
  }
}

TEST_F(WtywAmountTest, ChargeIsQuantityTimesMonthsTimesFee) {
  Prepare(0);
  doc.m_payment.m_sKno = "0002";  // quantity 2, 15.00 a month
  doc.TakeCustomerCode();
  EXPECT_EQ(doc.m_customer.m_sNa, "李四");
  EXPECT_EQ(doc.m_strFeeStandard, "15.00");
  EXPECT_EQ(doc.m_payment.m_sT0, "202610");
  doc.m_strPeriods = "3";
  doc.ComputeAmounts();
  // 2 units × 3 months × 15.00 gives 90.00.
  EXPECT_DOUBLE_EQ(doc.m_payment.m_dMy, 90.0);
  EXPECT_EQ(doc.m_strCharge, "90.00");
  EXPECT_EQ(doc.m_strTotal, "90.00");
  EXPECT_EQ(doc.m_strLateFee, "");

  // An unknown code blanks the customer; the amounts follow.
  doc.m_payment.m_sKno = "0099";
  // No call of ComputeAmounts follows: TakeCustomerCode recomputes by itself, so the old charge of
  // 90.00 cannot stay beside a blank customer.
  doc.TakeCustomerCode();
  EXPECT_EQ(doc.m_customer.m_sNa, "");
  EXPECT_EQ(doc.m_payment.m_sT0, "");
  EXPECT_EQ(doc.m_strCharge, "");
  EXPECT_EQ(doc.m_strFeeStandard, "");
}

TEST_F(WtywAmountTest, LateFeeTextHasNoGroupsAndTheTotalHas) {
  Prepare(0);
  doc.m_payment.m_sKno = "0001";
  doc.TakeCustomerCode();
  doc.m_strPeriods = "100";
  doc.ComputeAmounts();
  doc.m_strLateFee = "1234.5";
  // Turns the typed text into the amount and renews the total: 100 months × 15.00 is 1,500.00,
  // plus 1,234.50 makes 2,734.50.
  doc.TakeLateFee();
  EXPECT_DOUBLE_EQ(doc.m_payment.m_dZn, 1234.5);
  EXPECT_EQ(doc.m_strTotal, "2,734.50");
  // A late fee the rules compute shows in the edit without separators.
  app.type->Params().m_arDoubleParam = {2.0, 0.0};
  // Twelve months from 202502 end at 202601, all before the document date in December 2026, so the
  // payment is overdue.
  Exec("Update KH Set T1='202501' Where KNO='0001'");
  Prepare(0);
  doc.m_payment.m_sKno = "0001";
  doc.TakeCustomerCode();
  doc.m_strPeriods = "12";
  doc.ComputeAmounts();
  // Below a thousand no separator would appear in any format, and the check for a missing comma
  // further down would prove nothing.
  ASSERT_GT(doc.m_payment.m_dZn, 1000.0);
  // Before any period is typed nothing is owed, so no late fee either.
  doc.m_strPeriods.clear();
  doc.ComputeAmounts();
  EXPECT_EQ(doc.m_payment.m_dZn, 0.0);
  EXPECT_EQ(doc.m_strLateFee, "");
  doc.m_strPeriods = "12";
  doc.ComputeAmounts();
  EXPECT_FALSE(doc.m_strLateFee.contains(','));
  EXPECT_EQ(TextToDouble(doc.m_strLateFee), doc.m_payment.m_dZn);
  EXPECT_TRUE(doc.m_strTotal.contains(','));
}

// Customer, periods, charge and late fee are checked in this order, and each refusal names the
// control that should get the focus. Customer 0004 has valid periods but a charge that is not
// above zero, so it passes the second check and stops at the third.
TEST_F(WtywAmountTest, ChecksInOrderWithTheirFocus) {
  Prepare(0);
  const struct {
    const char* code;
    const char* periods;
    double lateFee;
    const char* message;
    int focus;
  } cases[] = {
      {"0099", "1", 0, "此客户不存在！", WTYW_CUSTOMER},
      {"", "1", 0, "此客户不存在！", WTYW_CUSTOMER},
      {"0001", "0", 0, "交费时段数应大于0！", WTYW_PERIODS},
      {"0004", "2", 0, "交费数应大于0！", WTYW_PERIODS},
      {"0001", "2", -1, "滞纳金数不能小于0！", WTYW_LATE_FEE},
  };
  for (const auto& c : cases) {
    doc.ResetEntry();
    doc.m_payment.m_sKno = c.code;
    doc.TakeCustomerCode();
    doc.m_strPeriods = c.periods;
    doc.ComputeAmounts();
    // Set after ComputeAmounts, which works out the late fee itself and would overwrite the value.
    doc.m_payment.m_dZn = c.lateFee;
    QString message;
    int focus = 0;
    EXPECT_FALSE(doc.CheckPayment(&message, &focus)) << c.message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(focus, c.focus);
  }
}

TEST_F(WtywAmountTest, MovedMonthsAreComputedAgainBeforePosting) {
  Prepare(0);
  doc.m_payment.m_sKno = "0001";  // paid up to 2026-11
  doc.TakeCustomerCode();
  doc.m_strPeriods = "2";
  doc.ComputeAmounts();
  EXPECT_EQ(doc.m_payment.m_sT0, "202612");
  // Another cashier takes two months meanwhile.
  Exec("Update KH Set T1='202701' Where KNO='0001'");
  QString message;
  int focus = 0;
  // SavePayment compares the stored customer with the one the entry was computed from. On a
  // difference it recomputes and posts nothing. The two months move from 202612–202701 to
  // 202702–202703, and the second call finds no difference and posts them.
  EXPECT_FALSE(doc.SavePayment(&focus, &message));
  EXPECT_EQ(message, "此客户的交费截止月已经变化，本次交费的月数和金额已重新计算，请核对后再确认！");
  EXPECT_EQ(focus, WTYW_PERIODS);
  EXPECT_EQ(Count("Select Count(*) From PDS"), 0);
  EXPECT_EQ(doc.m_payment.m_sT0, "202702");
  EXPECT_EQ(doc.m_payment.m_sT1, "202703");
  // Confirmed again, it is posted for the months now shown.
  EXPECT_TRUE(doc.SavePayment(&focus, &message));
  EXPECT_EQ(Text("Select T0 From PDS Where KNO='0001'"), "202702");
  EXPECT_EQ(Text("Select T1 From KH Where KNO='0001'"), "202703");
  // Edits of the customer or its category change the charge: asked again,
  // naming what changed.
  const struct {
    const char* kno;
    const char* edit;
    const char* what;
    // The edits build on each other: 0003 first owes 3 × 15.00 = 45.00, and with the quantity
    // still 3 the new fee makes 3 × 20.00 = 60.00. The last row changes two things, which the
    // message joins, and its charge of 0 is still reported as a change.
    double charge;
  } edits[] = {
      {"0003", "Update KH Set NU=3 Where KNO='0003'", "数量", 45.0},
      {"0003", "Update KHLB Set DSM=20 Where KNO='1'", "收费标准", 60.0},
      {"0002", "Update KH Set LB='2',NU=1 Where KNO='0002'", "客户类别、数量", 0.0},
  };
  for (const auto& e : edits) {
    doc.ResetEntry();
    doc.m_payment.m_sKno = e.kno;
    doc.TakeCustomerCode();
    doc.m_strPeriods = "1";
    doc.ComputeAmounts();
    // Made after the amounts are computed, so the document still holds the old values when it
    // saves.
    Exec(e.edit);
    EXPECT_FALSE(doc.SavePayment(&focus, &message));
    EXPECT_EQ(message, QString("此客户的%1已经变化，本次交费的月数和金额已重新计算，请核对后再确认！").arg(e.what));
    EXPECT_DOUBLE_EQ(doc.m_payment.m_dMy, e.charge) << e.what;
  }
}

TEST_F(WtywAmountTest, ReceiptShowsPeriodsAsStored) {
  Prepare(1);
  doc.m_payment.m_sKno = "0001";  // paid up to 2026-11: Dec, then a quarter
  doc.TakeCustomerCode();
  doc.m_strPeriods = "1";
  doc.ComputeAmounts();
  EXPECT_EQ(doc.m_payment.m_nMn, 4);
  doc.m_strPeriods = "2";
  // December completes the running quarter and two quarters follow: 1 + 6 = 7 months, 202612 to
  // 202706, at 15.00 each 105.00.
  doc.ComputeAmounts();
  QString message;
  int focus = 0;
  ASSERT_TRUE(doc.SavePayment(&focus, &message));
  app.type->Params().m_arIntParam[WT_PAY_PERIOD] = 0;  // the parameter changed since
  Prepare(0);
  // A receipt is found by customer and first month. Its periods and their unit come from the
  // stored payment, so it still reads two quarters although the parameter now says months.
  ASSERT_TRUE(doc.LoadReceipt("0001", "202612"));
  EXPECT_EQ(doc.m_strMonths, "7");
  EXPECT_EQ(doc.m_strPeriods, "2");
  EXPECT_EQ(doc.m_strPeriodUnit, "季");
  // The month before the receipt's first one, as it stood when the payment was taken; the
  // customer's row has moved on to 202706 since.
  EXPECT_EQ(doc.m_customer.m_sT[1], "202611");
  EXPECT_EQ(doc.m_strCharge, "105.00");
  EXPECT_EQ(doc.m_strFeeStandard, "15.00");
  // The late fee with two decimals as while typing; the fee standard as the
  // receipt prints it, the charge per month with the quantity.
  Prepare(0);
  doc.m_payment.m_sKno = "0002";  // quantity 2, 15.00 a month
  doc.TakeCustomerCode();
  doc.m_strPeriods = "2";
  doc.ComputeAmounts();
  doc.m_strLateFee = "40.5";
  doc.TakeLateFee();
  ASSERT_TRUE(doc.SavePayment(&focus, &message));
  ASSERT_TRUE(doc.LoadReceipt("0002", "202610"));
  // 2 × 15.00: the receipt shows the monthly charge for the whole quantity, where the entry form
  // shows 15.00 for one.
  EXPECT_EQ(doc.m_strFeeStandard, "30.00");
  EXPECT_EQ(doc.m_strLateFee, "40.50");
  // January 2027 lies within the months paid but does not begin a payment, so nothing is found.
  // The document is then left as a blank entry on its own date, without the customer of the
  // receipt shown before.
  EXPECT_FALSE(doc.LoadReceipt("0001", "202701"));
  EXPECT_EQ(doc.m_payment.m_sT, "20261214");
  EXPECT_EQ(doc.m_payment.m_sKno, "");
}

}  // namespace

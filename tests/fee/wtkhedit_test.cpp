// Customer edit dialog: the checks in their order, the months against this
// year's payments, the question on a month past the months paid, the status
// boxes, the name limited to the column's width, a customer deleted while it
// is being changed, and new entry repeated from the customer list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include "feefixture.h"
#include "typetext.h"
#include "fee/wtkheditdlg.h"
#include "fee/wtmasterdlg.h"
#include "ui/kvedit.h"
#include "util/kvgbk.h"

using namespace feetest;

namespace {

// Fixture for the customer edit checks. Each test starts with categories 1 and 2 and adds the
// customers and payments it needs. Tests call WtApplyCustomerEdit directly with a record or drive
// CWtKhEditDlg, then compare the message texts and the stored KH row.
class KhEditTest : public FeeFileTest {
 protected:
  void SetUp() override {
    FeeFileTest::SetUp();
    AddCategory("1", "居民", 10);
    AddCategory("2", "商户", 20);
  }
  // A record that passes the checks as it stands, so a test changes just the field it is about.
  // The quantity is left at the record's default, which must therefore be above zero.
  CWtKhRec Valid() {
    CWtKhRec rec;
    rec.m_sKno = "12";
    rec.m_sNa = "张三";
    rec.m_sLb = "1";
    // Equal months raise neither the order error nor the question about a later month.
    rec.m_sT[0] = rec.m_sT[1] = "201512";
    return rec;
  }
  // A payment of the customer covering the months t0 to t1.
  void Pay(const QString& kno, const QString& t0, const QString& t1) {
    // Writes to PDS only. The customer's T1 in KH does not move, so a test must set it to match
    // the payments itself.
    Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
         "Values(?,'1','102','01','20160301',?,?,1,1,10,0,'','')",
         {kno, t0, t1});
  }
  kvtest::MessageBoxRecorder boxes;
};

}  // namespace

TEST_F(KhEditTest, ChecksInTheirOrder) {
  // One answer per box in the order of the cases below, plus one for the duplicate code: 11 in
  // all. They are queued before the loop, so this relies on Clear() inside it keeping the queued
  // answers.
  boxes.Queue(KVID_OK);  // 代码不能为空！
  boxes.Queue(KVID_OK);  // 名称不能为空！
  boxes.Queue(KVID_OK);  // 数量应该大于零0！
  boxes.Queue(KVID_OK, 2);  // 上年度交费终止月不正确！
  boxes.Queue(KVID_OK);  // 本年度交费终止月不正确！
  boxes.Queue(KVID_OK);  // 两个终止月的大小不合理！
  boxes.Queue(KVID_OK, 2);  // 客户类别不存在！
  boxes.Queue(KVID_OK);  // 代码不能为空！
  boxes.Queue(KVID_OK);  // 该代码已被使用！
  // The first three cases also break a field checked later: the empty code comes with an empty
  // name, the empty name with quantity 0, quantity 0 with the month 2015. Getting only the first
  // message proves the order and that checking stops at the first error.
  const struct {
    const char* name;
    std::function<void(CWtKhRec&)> change;
    int field;
    const char* message;
  } cases[] = {
      {"empty code", [](CWtKhRec& r) { r.m_sKno.clear(), r.m_sNa.clear(); }, WT_FIELD_CODE, "代码不能为空！"},
      {"empty name", [](CWtKhRec& r) { r.m_sNa.clear(), r.m_nNu = 0; }, WT_FIELD_NAME, "名称不能为空！"},
      {"quantity 0", [](CWtKhRec& r) { r.m_nNu = 0, r.m_sT[0] = "2015"; }, WT_FIELD_QUANTITY, "数量应该大于零0！"},
      {"month 13", [](CWtKhRec& r) { r.m_sT[0] = "201513"; }, WT_FIELD_LAST_MONTH, "上年度交费终止月不正确！"},
      {"five digits", [](CWtKhRec& r) { r.m_sT[0] = "20151"; }, WT_FIELD_LAST_MONTH, "上年度交费终止月不正确！"},
      {"current 00", [](CWtKhRec& r) { r.m_sT[1] = "201600"; }, WT_FIELD_MONTH, "本年度交费终止月不正确！"},
      {"order", [](CWtKhRec& r) { r.m_sT[0] = "201606", r.m_sT[1] = "201605"; }, WT_FIELD_LAST_MONTH,
       "两个终止月的大小不合理！"},
      {"no category", [](CWtKhRec& r) { r.m_sLb.clear(); }, WT_FIELD_CATEGORY, "客户类别不存在！"},
      {"unknown category", [](CWtKhRec& r) { r.m_sLb = "9"; }, WT_FIELD_CATEGORY, "客户类别不存在！"},
      {"zero code", [](CWtKhRec& r) { r.m_sKno = "0000"; }, WT_FIELD_CODE, "代码不能为空！"},
  };
  for (const auto& c : cases) {
    boxes.Clear();
    // A fresh record for each case, because the changes would otherwise add up and the call may
    // rewrite the record it is given.
    CWtKhRec rec = Valid();
    c.change(rec);
    EXPECT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_NEW, "", 4, rec), c.field) << c.name;
    EXPECT_EQ(boxes.Texts(), QStringList({c.message})) << c.name;
  }
  // None of the refused records may have reached the table.
  EXPECT_EQ(Count("Select Count(*) From KH"), 0);

  // A code typed as 12 is saved as 0012; a second one is refused.
  CWtKhRec rec = Valid();
  boxes.Clear();
  EXPECT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_NEW, "", 4, rec), WT_EDIT_DONE);
  // The record is passed by reference and comes back with the code as stored, not as typed.
  EXPECT_EQ(rec.m_sKno, "0012");
  EXPECT_EQ(Text("Select KNO From KH"), "0012");
  // The code is typed as 12 again, so the clash with the stored 0012 is found only if the code is
  // widened before the comparison.
  rec = Valid();
  EXPECT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_NEW, "", 4, rec), WT_FIELD_CODE);
  EXPECT_EQ(boxes.Texts(), QStringList({"该代码已被使用！"}));
}

TEST_F(KhEditTest, MonthsAgainstThisYearsPayments) {
  // Last year's month is 201602, just before the first payment, and the current month 201606 is
  // where the second payment ends.
  AddCustomer("0012", "1", "201602", "201606");
  Pay("0012", "201603", "201604");
  Pay("0012", "201605", "201606");
  CWtKhRec rec = Valid();
  // 201601 differs from the stored 201602, which is refused once there are payments this year,
  // although the current month is right.
  rec.m_sT[0] = "201601";
  rec.m_sT[1] = "201606";
  boxes.Queue(KVID_OK, 2);
  EXPECT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_MODIFY, "0012", 4, rec), WT_FIELD_LAST_MONTH);
  rec.m_sT[0] = "201602";
  // One month short of 201606, the end of the latest payment; the message names that month as the
  // earliest allowed.
  rec.m_sT[1] = "201605";
  EXPECT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_MODIFY, "0012", 4, rec), WT_FIELD_MONTH);
  EXPECT_EQ(boxes.Texts(), QStringList({"此客户今年已交费,不能更改上年度交费终止月！", "此客户今年交费终止月应至早为：201606"}));

  // Past the months paid: asked with the last paid month; No keeps it.
  boxes.Clear();
  rec.m_sT[1] = "201609";
  boxes.Queue(KVID_NO);
  EXPECT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_MODIFY, "0012", 4, rec), WT_FIELD_MONTH);
  // Stops the test here if no box came up, since the next lines read the first call.
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, "此客户当前交费终止月为：201606，如此设置会造成201606月到201609月前停交电费！继续吗？");
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_YESNO | KVMB_ICONQUESTION));
  EXPECT_EQ(Text("Select T1 From KH"), "201606");
  // The same record is sent again with Yes. The new name must be stored together with the month,
  // in one save.
  boxes.Queue(KVID_YES);
  rec.m_sNa = "王五";
  EXPECT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_MODIFY, "0012", 4, rec), WT_EDIT_DONE);
  EXPECT_EQ(Text("Select T1 From KH"), "201609");
  EXPECT_EQ(Text("Select Na From KH"), "王五");

  // A year-start payment: the month before January is last December.
  AddCustomer("0013", "1", "201512", "201601");
  Pay("0013", "201601", "201601");
  rec = Valid();
  rec.m_sKno = "0013";
  // Last year's month stays at 201512 from Valid() and the current month equals the end of the
  // payment, so nothing is asked and no answer is queued.
  rec.m_sT[1] = "201601";
  boxes.Clear();
  EXPECT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_MODIFY, "0013", 4, rec), WT_EDIT_DONE);
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

// A customer set up paid ahead (last year's month before the current one)
// pays on from its current month: an edit of any other field saves with the
// stored last-year month; only a change of that month is refused.
TEST_F(KhEditTest, PaidAheadCustomerKeepsItsLastYearMonthThroughEdits) {
  // The months 201512 and 201605 leave a gap, which a new customer may have after answering Yes.
  CWtKhRec rec = Valid();
  rec.m_sT[1] = "201605";
  boxes.Queue(KVID_YES);
  ASSERT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_NEW, "", 4, rec), WT_EDIT_DONE);
  Pay("0012", "201606", "201608");
  // Pay() leaves KH alone, so the paid-up month is moved to the end of the payment by hand.
  Exec("Update KH Set T1='201608' Where KNO='0012'");

  // The cases run on one row in turn, so the changes of the two that save add up. In the third,
  // 201605 is the month before the first payment, 201606, and is still refused because the stored
  // month is 201512.
  const struct {
    const char* name;
    std::function<void(CWtKhRec&)> change;
    int result;
  } cases[] = {
      {"quantity only", [](CWtKhRec& r) { r.m_nNu = 3; }, WT_EDIT_DONE},
      {"name and category", [](CWtKhRec& r) { r.m_sNa = "李四", r.m_sLb = "2"; }, WT_EDIT_DONE},
      {"last year's month to before the first payment", [](CWtKhRec& r) { r.m_sT[0] = "201605"; },
       WT_FIELD_LAST_MONTH},
      {"last year's month earlier", [](CWtKhRec& r) { r.m_sT[0] = "201511"; }, WT_FIELD_LAST_MONTH},
  };
  for (const auto& c : cases) {
    boxes.Clear();
    CWtKhRec edited;
    // Loaded again for each case, as the dialog would, so the record carries the stored months and
    // the earlier saves.
    ASSERT_TRUE(CWtKhTable(&db).Load("0012", &edited));
    c.change(edited);
    if (c.result != WT_EDIT_DONE) boxes.Queue(KVID_OK);  // 此客户今年已交费,不能更改上年度交费终止月！
    EXPECT_EQ(WtApplyCustomerEdit(&db, WT_EDIT_MODIFY, "0012", 4, edited), c.result) << c.name;
    EXPECT_EQ(boxes.Texts(), c.result == WT_EDIT_DONE ? QStringList()
                                                      : QStringList({"此客户今年已交费,不能更改上年度交费终止月！"}))
        << c.name;
  }
  EXPECT_EQ(Text("Select T0 From KH Where KNO='0012'"), "201512");
  EXPECT_EQ(Text("Select T1 From KH Where KNO='0012'"), "201608");
  // Quantity from the first case, name and category from the second: the later save must not undo
  // the earlier one.
  EXPECT_EQ(Count("Select Count(*) From KH Where KNO='0012' And NU=3 And Na='李四' And LB='2'"), 1);
}

TEST_F(KhEditTest, NewCustomerStartsWithLastDecemberAndAsksForALaterMonth) {
  CWtKhEditDlg dlg(WT_EDIT_NEW, "", &db);
  // Set before show(), which fills the month fields from it: 2016 gives 201512, whatever the date
  // of the test run.
  dlg.m_nYear = 2016;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "新增客户");
  EXPECT_EQ(dlg.GetEdit(IDC_WT_KH_CODE)->text(), "0001");
  EXPECT_EQ(dlg.GetEdit(IDC_WT_KH_LAST_MONTH)->text(), "201512");
  EXPECT_EQ(dlg.GetEdit(IDC_WT_KH_MONTH)->text(), "201512");
  EXPECT_EQ(dlg.GetEdit(IDC_WT_KH_QUANTITY)->text(), "1");
  ASSERT_EQ(dlg.GetCategoryBox()->count(), 2);
  EXPECT_EQ(dlg.GetCategoryBox()->itemText(0), "1 居民");
  // No category is chosen in advance, so the user has to pick one; the first OnOK below depends on
  // this.
  EXPECT_EQ(dlg.GetCategoryBox()->currentIndex(), -1);

  dlg.GetEdit(IDC_WT_KH_NAME)->setText("张三");
  boxes.Queue(KVID_OK);
  dlg.OnOK();  // no category chosen
  EXPECT_EQ(boxes.Texts(), QStringList({"客户类别不存在！"}));
  // The field returned by the failed check decides where the focus goes.
  EXPECT_EQ(dlg.focusWidget(), dlg.GetCategoryBox());

  boxes.Clear();
  dlg.GetCategoryBox()->setCurrentIndex(1);
  // A new customer has no payments, so the question takes last year's month, 201512, as the month
  // paid up to.
  dlg.GetEdit(IDC_WT_KH_MONTH)->setText("201603");
  boxes.Queue(KVID_NO);
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.focusWidget(), dlg.GetEdit(IDC_WT_KH_MONTH));
  EXPECT_EQ(boxes.Texts(),
            QStringList({"此客户当前交费终止月为：201512，如此设置会造成201512月到201603月前停交电费！继续吗？"}));
  // The dialog kept its values after No, so a second OK asks the same question again.
  boxes.Queue(KVID_YES);
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Text("Select T0 From KH Where KNO='0001'"), "201512");
  EXPECT_EQ(Text("Select T1 From KH Where KNO='0001'"), "201603");
  EXPECT_EQ(Text("Select LB From KH Where KNO='0001'"), "2");
  EXPECT_EQ(dlg.m_rec.m_sKno, "0001");
}

TEST_F(KhEditTest, StatusBoxesExcludeEachOtherAndAreStored) {
  // The last argument is the status kept in XH: 1 for stopped, 2 for closed, as the checks below
  // show.
  AddCustomer("0012", "1", "201512", "201512", "1");
  CWtKhEditDlg dlg(WT_EDIT_MODIFY, "0012", &db);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "修改客户信息");
  EXPECT_EQ(dlg.GetCategoryBox()->currentIndex(), 0);
  EXPECT_TRUE(dlg.GetStoppedBox()->isChecked());
  QTest::mouseClick(dlg.GetClosedBox(), Qt::LeftButton);
  EXPECT_TRUE(dlg.GetClosedBox()->isChecked());
  EXPECT_FALSE(dlg.GetStoppedBox()->isChecked());
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Text("Select XH From KH"), "2");

  // A new dialog reads status 2 back from the table and tests the other direction, this time by
  // keyboard.
  CWtKhEditDlg again(WT_EDIT_MODIFY, "0012", &db);
  again.show();
  again.GetStoppedBox()->setFocus();
  QTest::keyClick(again.GetStoppedBox(), Qt::Key_Space);
  EXPECT_TRUE(again.GetStoppedBox()->isChecked());
  EXPECT_FALSE(again.GetClosedBox()->isChecked());
  again.OnOK();
  EXPECT_EQ(Text("Select XH From KH"), "1");
}

TEST_F(KhEditTest, TheNameFieldTakesWhatTheColumnHolds) {
  CWtKhEditDlg dlg(WT_EDIT_NEW, "", &db);
  dlg.m_nYear = 2016;
  dlg.show();
  CKvEdit* name = dlg.GetEdit(IDC_WT_KH_NAME);
  name->setFocus();
  TypeText(name, "北京市海淀区用户");  // 16 bytes typed, 12 taken
  EXPECT_EQ(name->text(), "北京市海淀区");
  // The limit counts GBK bytes, two for each of these characters: 6 characters make 12 bytes,
  // while the QString length is only 6.
  EXPECT_EQ(kvgbk::Length(name->text()), 12);
  dlg.GetCategoryBox()->setCurrentIndex(0);
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Text("Select Na From KH"), "北京市海淀区");
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(KhEditTest, CurrentMonthFollowsLastYearsOnceCleared) {
  AddCustomer("0012", "1", "201512", "201603");
  CWtKhEditDlg dlg(WT_EDIT_MODIFY, "0012", &db);
  dlg.show();
  CKvEdit* last = dlg.GetEdit(IDC_WT_KH_LAST_MONTH);
  CKvEdit* now = dlg.GetEdit(IDC_WT_KH_MONTH);
  last->setFocus();
  QTest::keyClicks(last, "1");  // the current month is not empty: untouched
  EXPECT_EQ(now->text(), "201603");
  now->clear();
  last->clear();
  last->setFocus();
  // The first key already fills the current month, so copying only while it is empty would stop at
  // 2. The whole 201511 has to arrive.
  QTest::keyClicks(last, "201511");
  EXPECT_EQ(now->text(), "201511");
  // A complete month does not move the focus on to the next field.
  EXPECT_EQ(dlg.focusWidget(), last);
}

TEST_F(KhEditTest, ACustomerDeletedMeanwhileIsNotTakenAsSaved) {
  boxes.Queue(KVID_OK);  // 此客户已被删除，未作修改！
  AddCustomer("0012");
  CWtKhEditDlg dlg(WT_EDIT_MODIFY, "0012", &db);
  dlg.show();
  // Deleted after the dialog has loaded the customer, so only the save can notice it.
  Exec("Delete From KH");
  dlg.GetEdit(IDC_WT_KH_NAME)->setText("新名");
  dlg.OnOK();
  // Unlike a field error, this closes the dialog, as there is nothing left to correct. The result
  // is IDCANCEL, so the caller does not take it as saved.
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDCANCEL);
  EXPECT_TRUE(dlg.m_bGone);
  EXPECT_EQ(boxes.Texts(), QStringList({"此客户已被删除，未作修改！"}));
  // The save must not bring the customer back as a new row.
  EXPECT_EQ(Count("Select Count(*) From KH"), 0);
}

TEST_F(KhEditTest, CustomerListRepeatsNewEntryWithThePreviousValues) {
  struct Answered : CWtKhDlg {
    using CWtKhDlg::CWtKhDlg;
    QStringList started;
    // Stands in for the modal run of the edit dialog: it notes what each dialog starts with, fills
    // in and accepts the first two, and leaves the third with Esc, which ends the repetition.
    int RunEditDialog(CKvDlg* d) override {
      auto* edit = static_cast<CWtKhEditDlg*>(d);
      edit->m_nYear = 2016;
      edit->show();
      started << edit->GetEdit(IDC_WT_KH_CODE)->text() + "/" + edit->GetEdit(IDC_WT_KH_NAME)->text() + "/" +
                     edit->GetEdit(IDC_WT_KH_MONTH)->text() + "/" + edit->GetCategoryBox()->currentText();
      if (started.size() > 2) {
        QTest::keyClick(edit->GetEdit(IDC_WT_KH_NAME), Qt::Key_Escape);
        return edit->result();
      }
      edit->GetEdit(IDC_WT_KH_NAME)->setText(started.size() == 1 ? "张三" : "李四");
      edit->GetCategoryBox()->setCurrentIndex(1);
      edit->OnOK();
      return edit->result();
    }
  };
  Answered dlg(WT_LIST_MAINTAIN, "", &db);
  dlg.m_bRight = true;
  dlg.show();
  dlg.GetList()->OnNewItem();
  // The first dialog starts without name or category. The later ones take over name, month and
  // category from the customer just saved, while the code moves on to the next number.
  EXPECT_EQ(dlg.started, QStringList({"0001//201512/", "0002/张三/201512/2 商户", "0003/李四/201512/2 商户"}));
  EXPECT_EQ(Count("Select Count(*) From KH Where LB='2'"), 2);
  // Row 1 is the second of the two customers, the last one saved.
  EXPECT_EQ(dlg.GetList()->GetSelectedItems(), QList<int>({1}));
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(KhEditTest, TabVisitsEveryFieldInOrderAndEscLeavesTheRowAlone) {
  AddCustomer("0012");
  CWtKhEditDlg dlg(WT_EDIT_MODIFY, "0012", &db);
  dlg.show();
  QList<int> visited;
  // There are 13 stops; the fourteenth round shows that Tab wraps from Cancel back to the code.
  // Each id is noted before the key is sent, so the first is the initial focus.
  for (int i = 0; i < 14; ++i) {
    visited << KvGetCtrlId(dlg.focusWidget());
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(visited, QList<int>({IDC_WT_KH_CODE, IDC_WT_KH_NAME, IDC_WT_KH_PID, IDC_WT_KH_TEL, IDC_WT_KH_ADR,
                                 IDC_WT_KH_QUANTITY, IDC_WT_KH_LAST_MONTH, IDC_WT_KH_MONTH, IDC_WT_KH_CATEGORY,
                                 IDC_WT_KH_STOPPED, IDC_WT_KH_CLOSED, IDOK, IDCANCEL, IDC_WT_KH_CODE}));
  dlg.GetEdit(IDC_WT_KH_NAME)->setText("改名");
  QTest::keyClick(dlg.focusWidget(), Qt::Key_Escape);
  EXPECT_EQ(dlg.result(), IDCANCEL);
  // 客户 is the name AddCustomer gives when none is passed, so the typed name was dropped.
  EXPECT_EQ(Text("Select Na From KH"), "客户");
}

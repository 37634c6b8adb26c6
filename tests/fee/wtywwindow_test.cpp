// The daily business window at work: a whole payment through the form,
// printed and listed and deleted again; a cashier serving a queue from the
// keyboard; the receipt list in browse mode, its menu and its commands.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "fee/wtmasterdlg.h"
#include "framework/kvcommands.h"
#include "framework/kvlockkeys.h"
#include "support/pdftext.h"
#include "ui/uitestutil.h"
#include "support/testsupport.h"
#include "util/kvpathname.h"
#include "wtywfixture.h"

using namespace ywtest;

namespace {

class WtywWindowTest : public YwTest {
 protected:
  // Keys to whatever has the focus, as a cashier types them.
  static void Type(const QString& text) {
    for (QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }
  static void Enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }
  static int FocusId() { return KvGetCtrlId(QApplication::focusWidget()); }
  // Every word of the PDF in one text.
  static QString PdfWords(const QString& path) {
    const kvtest::PdfText pdf = kvtest::ReadPdfText(path);
    QString all;
    for (const kvtest::PdfWord& w : pdf.words) all += w.text + u' ';
    return all;
  }
  CWtywDoc* OpenFocused() {
    CWtywDoc* doc = Open();
    if (!doc) return nullptr;
    app.GetMainWindow()->activateWindow();
    QApplication::processEvents();
    if (auto* frame = qobject_cast<CWtywChildFrm*>(doc->GetFrames().value(0))) frame->FocusEntryForm();
    QApplication::processEvents();
    return doc;
  }
};

TEST_F(WtywWindowTest, WholePaymentPrintedListedAndDeleted) {
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CWtywFrmView* form = Form(doc);
  CWtywListView* list = List(doc);
  EXPECT_EQ(Label(doc, WTYW_DATE), "20261214");
  EXPECT_EQ(Label(doc, WTYW_PERIOD_UNIT), "季");
  EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 0);

  QTest::keyClicks(form->Control(WTYW_CUSTOMER), "0002");
  EXPECT_EQ(Label(doc, WTYW_NAME), "李四");
  EXPECT_EQ(Label(doc, WTYW_ADDRESS), "城关路1号");
  EXPECT_EQ(Label(doc, WTYW_PHONE), "88880000");
  EXPECT_EQ(Label(doc, WTYW_QUANTITY), "2");
  EXPECT_EQ(Label(doc, WTYW_PAID_UP), "202609");
  EXPECT_EQ(Label(doc, WTYW_FEE_STANDARD), "15.00");
  QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
  EXPECT_EQ(Label(doc, WTYW_MONTHS), "3");
  EXPECT_EQ(Label(doc, WTYW_CHARGE), "90.00");
  EXPECT_EQ(Label(doc, WTYW_TOTAL), "90.00");

  const QString pdf = dir + "/receipt.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_YES);
  QTest::mouseClick(qobject_cast<QPushButton*>(form->Control(WTYW_OK)), Qt::LeftButton);
  EXPECT_EQ(boxes.Texts(), QStringList{"存盘成功，要套打收据吗？"});
  EXPECT_EQ(Count("Select Count(*) From PDS Where KNO='0002' And T='20261214' And T0='202610' And T1='202612' "
                  "And MN=3 And NU=2 And OPR='101' And SFDW='01'"),
            1);
  EXPECT_EQ(Text("Select T1 From KH Where KNO='0002'"), "202612");
  ASSERT_TRUE(QFile::exists(pdf));
  const QString printed = PdfWords(pdf);
  EXPECT_TRUE(printed.contains("李四")) << printed.toStdString();
  EXPECT_TRUE(printed.contains("90.00元")) << printed.toStdString();

  // The row of the payment is selected; the form is ready for the next one.
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 1);
  EXPECT_EQ(list->GetListCtrl()->GetModel()->Count(), 1);
  const QStringList row = {list->GetListCtrl()->GetItemText(0, 0), list->GetListCtrl()->GetItemText(0, 1), list->GetListCtrl()->GetItemText(0, 4),
                           list->GetListCtrl()->GetItemText(0, 5), list->GetListCtrl()->GetItemText(0, 6), list->GetListCtrl()->GetItemText(0, 7),
                           list->GetListCtrl()->GetItemText(0, 8)};
  EXPECT_EQ(row, (QStringList{"0002", "李四", "202610", "3", "90.00", "", "90.00"}));
  EXPECT_TRUE(list->GetListCtrl()->IsItemSelected(0));
  EXPECT_EQ(Label(doc, WTYW_CUSTOMER), "");
  EXPECT_EQ(Label(doc, WTYW_CHARGE), "");
  EXPECT_EQ(FocusId(), WTYW_CUSTOMER);

  // Deleted again from the list.
  boxes.Clear();
  boxes.Queue(KVID_NO);
  list->OnDeleteItem();
  EXPECT_EQ(boxes.Texts(), QStringList{"真的要删除<李四>的收费单吗？"});
  EXPECT_EQ(Count("Select Count(*) From PDS"), 1);
  boxes.Queue(KVID_YES);
  list->OnDeleteItem();
  EXPECT_EQ(Count("Select Count(*) From PDS"), 0);
  EXPECT_EQ(Text("Select T1 From KH Where KNO='0002'"), "202609");
  EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 0);
  EXPECT_FALSE(list->IsCommandEnabled(ID_DELETE_ITEM));
}

TEST_F(WtywWindowTest, CashierServesAQueueFromTheKeyboard) {
  GrantRights({"1206", "1207"});  // no late-fee editing: periods, then confirm
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  ASSERT_EQ(FocusId(), WTYW_CUSTOMER);
  kvtest::MessageBoxRecorder boxes;
  const struct {
    const char* code;
    const char* periods;
    const char* name;
    const char* first;
    const char* last;
  } queue[] = {
      {"0001", "1", "张三", "202612", "202703"},
      {"0002", "2", "李四", "202610", "202703"},
      {"3", "1", "王五", "202701", "202703"},  // typed short: picked from the list
  };
  pick = "0003";
  int n = 0;
  for (const auto& c : queue) {
    SCOPED_TRACE(c.code);
    const QString pdf = dir + QStringLiteral("/r%1.pdf").arg(++n);
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    boxes.Queue(KVID_YES);
    Type(c.code);
    Enter();
    // An unknown code opened the customer list; back on the code, Enter goes on.
    if (FocusId() == WTYW_CUSTOMER) Enter();
    EXPECT_EQ(Label(doc, WTYW_NAME), c.name);
    ASSERT_EQ(FocusId(), WTYW_PERIODS);
    Type(c.periods);
    Enter();
    ASSERT_EQ(FocusId(), WTYW_OK);
    Enter();
    EXPECT_EQ(Count("Select Count(*) From PDS Where KNO=? And T0=? And T1=?",
                    {QString(c.name == QString("王五") ? "0003" : c.code), c.first, c.last}),
              1);
    EXPECT_TRUE(PdfWords(pdf).contains(c.name));
    EXPECT_EQ(FocusId(), WTYW_CUSTOMER);
    EXPECT_EQ(Label(doc, WTYW_CUSTOMER), "");
  }
  EXPECT_EQ(pickedWith, QStringList{"0003"});
  EXPECT_EQ(boxes.Texts().count("存盘成功，要套打收据吗？"), 3);
  EXPECT_EQ(List(doc)->GetListCtrl()->GetItemCount(), 3);
  EXPECT_EQ(Count("Select Count(*) From OPLOG Where SFY='1' And KNO='101' And T='20261214'"), 1);
}

TEST_F(WtywWindowTest, PickButtonOpensTheCustomerListInPickMode) {
  CWtywFrmView::SetCustomerPicker({});  // the real customer list
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CWtywFrmView* form = Form(doc);
  QTest::keyClicks(form->Control(WTYW_CUSTOMER), "3");
  QString seen;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CWtKhDlg*>(w);
    if (!dlg) {
      if (w) w->close();
      return;
    }
    seen = dlg->windowTitle();
    dlg->accept();  // the row of the code typed is selected
  });
  QTest::mouseClick(qobject_cast<QPushButton*>(form->Control(WTYW_PICK)), Qt::LeftButton);
  EXPECT_EQ(seen, "客户目录");
  EXPECT_EQ(Label(doc, WTYW_CUSTOMER), "0003");
  EXPECT_EQ(Label(doc, WTYW_NAME), "王五");
  // The window's focus is back on the code, for Enter to go on.
  EXPECT_EQ(KvGetCtrlId(app.GetMainWindow()->focusWidget()), WTYW_CUSTOMER);
}

TEST_F(WtywWindowTest, RefusedPostingKeepsTheFormWithFocusOnTheCode) {
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CWtywFrmView* form = Form(doc);
  QTest::keyClicks(form->Control(WTYW_CUSTOMER), "0001");
  QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
  // The cashier settled meanwhile.
  Exec("Insert Into OPLOG(SFY,KNO,T,T0,T1) Values('1','101','20261214','20261214090000','20261214093000')");
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 本日你已结账！
  boxes.Queue(KVID_OK);  // 交费时段数应大于0！
  form->OnConfirm();
  EXPECT_EQ(boxes.Texts(), QStringList{"本日你已结账！"});
  EXPECT_EQ(Count("Select Count(*) From PDS"), 0);
  EXPECT_EQ(Label(doc, WTYW_CUSTOMER), "0001");
  EXPECT_EQ(Label(doc, WTYW_MONTHS), "4");
  EXPECT_EQ(FocusId(), WTYW_CUSTOMER);
  // A check of the form: message and focus.
  boxes.Clear();
  qobject_cast<QLineEdit*>(form->Control(WTYW_CUSTOMER))->selectAll();
  QTest::keyClicks(form->Control(WTYW_CUSTOMER), "0003");  // paid up to a quarter's end
  qobject_cast<QLineEdit*>(form->Control(WTYW_PERIODS))->selectAll();
  QTest::keyClicks(form->Control(WTYW_PERIODS), "0");
  EXPECT_EQ(Label(doc, WTYW_MONTHS), "");
  Exec("Delete From OPLOG Where SFY='1'");
  form->Control(WTYW_CUSTOMER)->setFocus();
  form->OnConfirm();
  EXPECT_EQ(boxes.Texts(), QStringList{"交费时段数应大于0！"});
  EXPECT_EQ(FocusId(), WTYW_PERIODS);
}

TEST_F(WtywWindowTest, DayClosedOrRightGoneWhileTypingSaysWhyAndTurnsToBrowseMode) {
  const struct {
    bool dayEnd;
    QStringList rights;
    const char* message;
  } cases[] = {
      {true, {"1206", "1207", "1208"}, "本日管理员已做日终砍账！"},
      {false, {"1206"}, "您已没有“收费业务操作”的操作权，不能收费！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Exec("Delete From OPLOG Where SFY='2'");
    GrantRights({"1206", "1207", "1208"});
    CWtywDoc* doc = OpenFocused();
    ASSERT_TRUE(doc);
    CWtywFrmView* form = Form(doc);
    QTest::keyClicks(form->Control(WTYW_CUSTOMER), "0001");
    QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
    if (c.dayEnd) Exec("Insert Into OPLOG(SFY,KNO,T,T0,T1) Values('2','101','20261214','','20261214180000')");
    GrantRights(c.rights);
    kvtest::MessageBoxRecorder boxes;
    boxes.Queue(KVID_OK);
    form->OnConfirm();
    EXPECT_EQ(boxes.Texts(), QStringList{c.message});
    EXPECT_EQ(Count("Select Count(*) From PDS"), 0);
    EXPECT_FALSE(doc->m_bEntryMode);
    EXPECT_FALSE(form->Control(WTYW_ENTRY_MODE)->isEnabled());
    EXPECT_FALSE(form->Control(WTYW_OK)->isEnabled());
    doc->OnFileClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(WtywWindowTest, PrintingAPaymentNotYetPostedSaysSo) {
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CWtywFrmView* form = Form(doc);
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 此次收费尚未存盘，不能打印收据！
  form->OnPrint();  // nothing typed: nothing printed, nothing said
  EXPECT_TRUE(boxes.Texts().isEmpty());
  QTest::keyClicks(form->Control(WTYW_CUSTOMER), "0001");
  QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
  form->OnPrint();
  EXPECT_EQ(boxes.Texts(), QStringList{"此次收费尚未存盘，不能打印收据！"});
}

TEST_F(WtywWindowTest, BrowseModeShowsTheSelectedReceipt) {
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CWtywFrmView* form = Form(doc);
  CWtywListView* list = List(doc);
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_NO, 2);  // "存盘成功，要套打收据吗？": no receipts printed
  for (const char* code : {"0001", "0003"}) {
    QTest::keyClicks(form->Control(WTYW_CUSTOMER), code);
    QTest::keyClicks(form->Control(WTYW_PERIODS), "1");
    form->OnConfirm();
  }
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 2);
  // In entry mode a selection leaves the form alone.
  list->GetListCtrl()->SelectOnly(0);
  EXPECT_EQ(Label(doc, WTYW_CUSTOMER), "");
  QTest::mouseClick(qobject_cast<QRadioButton*>(form->Control(WTYW_BROWSE_MODE)), Qt::LeftButton);
  EXPECT_FALSE(doc->m_bEntryMode);
  EXPECT_FALSE(form->Control(WTYW_CUSTOMER)->isEnabled());
  EXPECT_EQ(Label(doc, WTYW_CUSTOMER), "0001");
  EXPECT_EQ(Label(doc, WTYW_NAME), "张三");
  EXPECT_EQ(Label(doc, WTYW_PAID_UP), "202611");
  EXPECT_EQ(Label(doc, WTYW_PERIODS), "1");
  EXPECT_EQ(Label(doc, WTYW_MONTHS), "4");
  EXPECT_EQ(Label(doc, WTYW_CHARGE), "60.00");
  list->GetListCtrl()->SelectOnly(1);
  EXPECT_EQ(Label(doc, WTYW_CUSTOMER), "0003");
  EXPECT_EQ(Label(doc, WTYW_MONTHS), "3");
  // Several rows selected show nothing new.
  list->GetListCtrl()->SelectItem(0, true, false);
  EXPECT_EQ(Label(doc, WTYW_CUSTOMER), "0003");
  // Back to entry mode: an empty payment.
  QTest::mouseClick(qobject_cast<QRadioButton*>(form->Control(WTYW_ENTRY_MODE)), Qt::LeftButton);
  EXPECT_TRUE(doc->m_bEntryMode);
  EXPECT_EQ(Label(doc, WTYW_CUSTOMER), "");
  EXPECT_TRUE(form->Control(WTYW_CUSTOMER)->isEnabled());
}

// A receipt that is not the customer's last shows the paid-up month before
// its own first month, the one its receipt prints, not the customer's
// current month less its months.
TEST_F(WtywWindowTest, BrowseModeShowsEachReceiptsOwnPaidUpMonth) {
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CWtywFrmView* form = Form(doc);
  CWtywListView* list = List(doc);
  kvtest::MessageBoxRecorder boxes;
  for (const char* periods : {"1", "2"}) {  // 王五, paid to 2026-12: 2027.01-03, then 04-09
    boxes.Queue(KVID_NO);
    QTest::keyClicks(form->Control(WTYW_CUSTOMER), "0003");
    QTest::keyClicks(form->Control(WTYW_PERIODS), periods);
    form->OnConfirm();
  }
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 2);
  EXPECT_EQ(Text("Select T1 From KH Where KNO='0003'"), "202709");
  QTest::mouseClick(qobject_cast<QRadioButton*>(form->Control(WTYW_BROWSE_MODE)), Qt::LeftButton);
  const struct {
    int row;
    const char* first;
    const char* paidUp;
    const char* printed;
  } rows[] = {{0, "202701", "202612", "上次交费截止时间：2026年 12月"},
              {1, "202704", "202703", "上次交费截止时间：2027年 03月"},
              {0, "202701", "202612", "上次交费截止时间：2026年 12月"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.first);
    list->GetListCtrl()->SelectOnly(r.row);
    ASSERT_EQ(list->GetListCtrl()->GetItemText(r.row, 4), r.first);
    EXPECT_EQ(Label(doc, WTYW_PAID_UP), r.paidUp);
    const QString pdf = dir + QStringLiteral("/r%1.pdf").arg(r.first);
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    list->OnOverlayPrint();
    EXPECT_TRUE(PdfWords(pdf).contains(QString::fromUtf8(r.printed))) << PdfWords(pdf).toStdString();
  }
  EXPECT_EQ(boxes.Texts(), QStringList({"存盘成功，要套打收据吗？", "存盘成功，要套打收据吗？"}));
}

TEST_F(WtywWindowTest, ListShowsOnlyThisCashierUnitAndDate) {
  auto add = [this](const char* kno, const char* t, const char* opr, const char* sfdw, const char* t0, double my,
                    double zn) {
    Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) Values(?,'1',?,?,?,?,?,1,3,?,?,'1','')",
         {kno, opr, sfdw, t, t0, t0, my, zn});
  };
  add("0002", "20261214", "101", "01", "202610", 1234.5, 0);
  add("0001", "20261214", "101", "01", "202612", 45, 1.5);
  add("0001", "20261214", "101", "01", "202609", 45, 0);
  add("0009", "20261214", "101", "01", "202609", 30, 0);  // no such customer any more
  add("0001", "20261214", "102", "01", "202601", 45, 0);
  add("0001", "20261214", "101", "02", "202602", 45, 0);
  add("0001", "20261213", "101", "01", "202603", 45, 0);
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CWtywListView* list = List(doc);
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 4);
  QStringList keys;
  for (int i = 0; i < 4; ++i) keys << list->GetListCtrl()->GetItemText(i, 0) + "/" + list->GetListCtrl()->GetItemText(i, 4);
  EXPECT_EQ(keys, (QStringList{"0001/202609", "0001/202612", "0002/202610", "0009/202609"}));
  EXPECT_EQ(list->GetListCtrl()->GetItemText(2, 6), "1,234.50");
  EXPECT_EQ(list->GetListCtrl()->GetItemText(2, 7), "");
  EXPECT_EQ(list->GetListCtrl()->GetItemText(1, 8), "46.50");
  EXPECT_EQ(list->GetListCtrl()->GetItemText(3, 1), "");
  EXPECT_EQ(list->GetColumnFormat(5), LVCFMT_RIGHT);
  EXPECT_EQ(list->GetColumnFormat(4), LVCFMT_LEFT);

  // Commands need exactly one selected row.
  EXPECT_FALSE(list->IsCommandEnabled(ID_DELETE_ITEM));
  EXPECT_FALSE(list->IsCommandEnabled(ID_WTYW_OVERLAY_PRINT));
  list->GetListCtrl()->SelectOnly(0);
  EXPECT_TRUE(list->IsCommandEnabled(ID_DELETE_ITEM));
  EXPECT_TRUE(list->IsCommandEnabled(ID_WTYW_OVERLAY_PRINT));
  list->GetListCtrl()->SelectItem(1, true, false);
  EXPECT_FALSE(list->IsCommandEnabled(ID_WTYW_OVERLAY_PRINT));

  // The context menu as the cashier sees it.
  list->GetListCtrl()->SelectOnly(1);
  QMenu* menu = list->CreateContextMenu();
  QStringList entries;
  for (QAction* a : menu->actions()) entries << (a->isSeparator() ? "-" : a->text());
  delete menu;
  EXPECT_EQ(entries, (QStringList{"删除(&R)\tDelete", "-", "套打收费单", "-", "全选(&A)\tCtrl+A",
                                  "反向选择(&F)\tCtrl+R", "查找(&F)\tCtrl+F", "打印机设置 ...", "-", "大图标(&G)",
                                  "小图标(&M)", "列表(&L)", "详细资料(&D)"}));

  // Ctrl+Q with the list active prints the selected receipt again.
  const QString pdf = dir + "/again.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  list->setFocus();
  QApplication::processEvents();
  auto* main = static_cast<CKvFrameBase*>(app.GetMainWindow());
  EXPECT_TRUE(main->RouteCommand(ID_WTYW_OVERLAY_PRINT));
  EXPECT_TRUE(PdfWords(pdf).contains("张三"));

  // Not the customer's last payment: refused, the list as it was.
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_YES);  // the question
  boxes.Queue(KVID_OK);   // the refusal
  list->GetListCtrl()->SelectOnly(0);
  list->OnDeleteItem();
  EXPECT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(boxes.Texts().value(1), "此次收费不是末次收费！");
  EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 4);
}

// Opening the window reads the day's receipts with their customers in as
// many statements however many receipts the day holds (one per receipt
// would be a round trip each on a server); showing one is as many again.
// Codes that differ in the case of letters outside ASCII (full-width ones,
// typed in a Chinese input method's full-width mode) are two customers on
// both engines, which fold ASCII letters alone; a code in ASCII case of its
// own is still the customer's.
TEST_F(WtywWindowTest, ListNamesEachReceiptsOwnCustomer) {
  AddCustomer("ａ1", "小写", "1", "202611", 1);
  AddCustomer("Ａ1", "大写", "1", "202611", 1);
  AddCustomer("b2", "乙", "1", "202611", 1);
  for (const char* kno : {"ａ1", "Ａ1", "B2"})
    Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
         "Values(?,'1','101','01','20261214','202612','202612',1,1,15,0,'1','')",
         {QString::fromUtf8(kno)});
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CKvListCtrl* list = List(doc)->GetListCtrl();
  QStringList rows;
  for (int i = 0; i < list->GetItemCount(); ++i) rows << list->GetItemText(i, 0) + "/" + list->GetItemText(i, 1);
  EXPECT_EQ(rows, (QStringList{"B2/乙", "Ａ1/大写", "ａ1/小写"}));
}

TEST_F(WtywWindowTest, OpeningAndShowingReceiptsSendTheSameStatementsHoweverManyReceipts) {
  auto add = [this](const QString& kno, const QString& t0) {
    Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
         "Values(?,'1','101','01','20261214',?,?,1,1,15,0,'1','')",
         {kno, t0, t0});
  };
  int statements = 0;
  auto counted = [&](auto&& work) {
    statements = 0;
    KvWatchStatements(Db(), {[&](const QString&) { ++statements; }, {}});
    work();
    KvWatchStatements(Db(), {});
    return statements;
  };
  auto openAndShowFirst = [&](int* pOpen, int* pShow, int expectedRows) {
    CWtywDoc* doc = nullptr;
    *pOpen = counted([&] { doc = Open(); });
    ASSERT_TRUE(doc);
    ASSERT_EQ(List(doc)->GetListCtrl()->GetItemCount(), expectedRows);
    EXPECT_EQ(List(doc)->GetListCtrl()->GetItemText(0, 1), "张三");
    *pShow = counted([&] { List(doc)->ShowReceipt(0); });
    EXPECT_EQ(Label(doc, WTYW_NAME), "张三");
    for (CKvDocTemplateBase* t : app.GetDocTemplates()) t->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  add("0001", "202612");
  int openOne = 0, showOne = 0;
  openAndShowFirst(&openOne, &showOne, 1);
  for (int i = 0; i < 40; ++i) {
    const QString kno = QString("1%1").arg(i, 3, 10, QChar('0'));
    AddCustomer(kno, QString("客户%1").arg(i), "1", "202611", 1);
    add(kno, "202612");
  }
  int openMany = 0, showMany = 0;
  openAndShowFirst(&openMany, &showMany, 41);
  EXPECT_EQ(openMany, openOne);
  EXPECT_EQ(showMany, showOne);
}

TEST_F(WtywWindowTest, DeletingTheLastRowSelectsTheNewLastRow) {
  Exec("Update KH Set T1='202612' Where KNO In ('0001','0002')");
  for (const char* kno : {"0001", "0002"})
    Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
         "Values(?,'1','101','01','20261214','202610','202612',1,3,45,0,'1','')",
         {QString(kno)});
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CWtywListView* list = List(doc);
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_YES, 2);  // "真的要删除<…>的收费单吗？", for each of the two
  list->GetListCtrl()->SelectOnly(1);
  // Delete with the list active: the window's key for the command.
  list->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(static_cast<CKvFrameBase*>(app.GetMainWindow())->RouteCommand(ID_DELETE_ITEM));
  EXPECT_EQ(boxes.Texts().value(0), "真的要删除<李四>的收费单吗？");
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 1);
  EXPECT_TRUE(list->GetListCtrl()->IsItemSelected(0));
  list->OnDeleteItem();
  EXPECT_EQ(boxes.Texts().value(1), "真的要删除<张三>的收费单吗？");
  EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 0);
  EXPECT_EQ(list->GetListCtrl()->GetSelectedCount(), 0);
}

TEST_F(WtywWindowTest, MenuBarAndMnemonicsOfTheFormByKeys) {
  GrantRights({"1206", "1207"});
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  // One settings menu on the bar.
  QStringList titles;
  for (QAction* a : static_cast<CKvFrameBase*>(app.GetMainWindow())->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles.count("设置(&S)"), 1) << titles.join(',').toStdString();

  // Alt+M browses, Alt+N goes back to a new payment with the focus on the code.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
  EXPECT_FALSE(doc->m_bEntryMode);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(doc->m_bEntryMode);
  ASSERT_EQ(FocusId(), WTYW_CUSTOMER);

  // Alt+S is the form's 确认, before the menu bar's 设置.
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_NO);
  Type("0001");
  Enter();
  Type("1");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(boxes.Texts(), QStringList{"存盘成功，要套打收据吗？"});
  EXPECT_EQ(Count("Select Count(*) From PDS Where KNO='0001'"), 1);
  EXPECT_EQ(FocusId(), WTYW_CUSTOMER);
}

}  // namespace

// The receipt list follows commits of the payments and customers of its
// file (a payment posted, a customer renamed elsewhere in the program), the
// selected receipt kept; nothing after a rollback.
TEST_F(WtywWindowTest, ReceiptListFollowsCommitsOfPaymentsAndCustomers) {
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  CWtywListView* list = List(doc);
  auto add = [this](const char* kno, const char* t0) {
    Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) Values(?,'1','101','01','20261214',?,?,1,3,45,0,'1','')",
         {kno, t0, t0});
  };
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 0);
  add("0003", "202610");
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 1);
  list->GetListCtrl()->SelectOnly(0);
  {
    CKvTransaction trans(Db());
    add("0001", "202609");
    Exec("Update KH Set Na='赵六' Where KNO='0003'");
    EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 1);  // not before the commit
    trans.Commit();
  }
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 2);
  EXPECT_EQ(list->GetListCtrl()->GetItemText(1, 1), "赵六");
  EXPECT_EQ(list->GetListCtrl()->GetSelectedItems(), QList<int>({1}));
  {
    CKvTransaction trans(Db());
    add("0002", "202608");
  }
  EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 2);
}

// A receipt the PDF writer prints goes to a file of its own: the window's
// status bar names it (here a receipt printed again from the list).
TEST_F(WtywWindowTest, ReceiptOnThePdfWriterNamesItsFileInTheStatusBar) {
  Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
       "Values('0001','1','101','01','20261214','202612','202612',1,1,15,0,'1','')");
  CWtywDoc* doc = OpenFocused();
  ASSERT_TRUE(doc);
  auto* frame = qobject_cast<CWtywChildFrm*>(doc->GetFrames().value(0));
  ASSERT_TRUE(frame);
  {
    // The lock keys' panes show the keyboard's state (here Caps Lock on).
    const KvLockKeysHook previous = KvSetLockKeysHook([] { return KvLockKeys{true, true, false}; });
    CKvIdle::RunNow();
    EXPECT_EQ(frame->GetPaneText(2), "大写");
    EXPECT_EQ(frame->GetPaneText(3), "");
    KvSetLockKeysHook(previous);
  }
  // The business window is one window; cascade and tile work on it.
  EXPECT_FALSE(CommandEnabled(57648));
  EXPECT_TRUE(CommandEnabled(57650));
  CKvAppPrinter::Instance().SelectPrinter(QString());  // the PDF writer, no file chosen
  const QString folder = GetDefaultDataFolder() + "/打印";
  QDir(folder).removeRecursively();
  CWtywListView* list = List(doc);
  ASSERT_EQ(list->GetListCtrl()->GetItemCount(), 1);
  list->GetListCtrl()->SelectOnly(0);
  list->setFocus();
  QApplication::processEvents();
  auto* main = static_cast<CKvFrameBase*>(app.GetMainWindow());
  EXPECT_TRUE(main->RouteCommand(ID_WTYW_OVERLAY_PRINT));
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const QString file = QDir::toNativeSeparators(folder + "/" + files[0]);
  EXPECT_EQ(frame->GetPaneText(0), "收据已印出到文件：" + file);
  QDir(folder).removeRecursively();
}

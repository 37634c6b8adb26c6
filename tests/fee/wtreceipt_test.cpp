// Receipts: the default print fields of template 9601, the values put in for
// the field codes, and the printed page of a stored payment.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>

#include <cmath>

#include "app/kvaccountset.h"
#include "data/syscsrecord.h"
#include "fee/wtpds.h"
#include "feefixture.h"
#include "util/kvpathname.h"
#include "support/pdftext.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "ui/kvprinterpaper.h"

namespace {

// The defaults exactly as a file has always held them.
const struct {
  // Stored as CsN of the template's SysCsTab row; the defaults run from 1001 to 1021 and are
  // compared in that order.
  int n;
  const char* text;
  // Stored as CsVal. The first two numbers place the line's left edge and top in tenths of a
  // millimetre: "400 100 ..." prints 40 mm from the left and 10 mm from the top.
  const char* layout;
} kDefaults[] = {
    {1001, "收款时间：#wtyt年 #wtmt月 #wtdt日", "400 100 14 400 0 0 宋体"},
    {1002, "上次交费截止时间：#wtyl年 #wtml月", "400 200 14 400 0 0 宋体"},
    {1003, "本次交费起始时间：#wty0年 #wtm0月", "400 300 14 400 0 0 宋体"},
    {1004, "本次交费终止时间：#wty1年 #wtm1月", "400 400 14 400 0 0 宋体"},
    {1005, "客户码：#wtkho", "400 500 14 400 0 0 宋体"},
    {1006, "客户名：#wtkha", "400 600 14 400 0 0 宋体"},
    {1007, "客户地址：#wtadr", "400 700 14 400 0 0 宋体"},
    {1008, "客户电话：#wttel", "400 800 14 400 0 0 宋体"},
    {1009, "客户身份证号：#wtpid", "400 900 14 400 0 0 宋体"},
    {1010, "客户类别码：#wtlbo", "400 1000 14 400 0 0 宋体"},
    {1011, "客户类别名：#wtlba", "400 1100 14 400 0 0 宋体"},
    {1012, "收费单位码：#wtsfdwo", "400 1200 14 400 0 0 宋体"},
    {1013, "收费单位名：#wtsfdwa", "400 1300 14 400 0 0 宋体"},
    {1014, "收费员码：#wtopr", "400 1400 14 400 0 0 宋体"},
    {1015, "收费员名：#wtopa", "400 1500 14 400 0 0 宋体"},
    {1016, "交费月数：#wtmn月", "400 1600 14 400 0 0 宋体"},
    {1017, "收费：#wtmy元", "400 1700 14 400 0 0 宋体"},
    {1018, "滞纳金：#wtzn元", "400 1800 14 400 0 0 宋体"},
    {1019, "收费和滞纳金合计：￥#wthjxx", "400 1900 14 400 0 0 宋体"},
    {1020, "月收费：#wtdj元／月", "400 2000 14 2000 0 0 宋体"},
    {1021, "收费和滞纳金合计金额大写：#wthjdx", "400 2100 14 400 0 0 宋体"},
};

// Runs receipts against a year file with one customer, one category, one unit and one operator.
// The member payment is built but not stored, so a test that needs a stored row posts it first.
// Print sends the page to a PDF whose text LineAt reads back by position, while Values checks the
// substitution of field codes without printing.
class ReceiptTest : public feetest::FeeFileTest {
 protected:
  void SetUp() override {
    FeeFileTest::SetUp();
    // The application printer is one shared instance, so a PDF file selected by one test would
    // otherwise still be selected in the next.
    CKvAppPrinter::Instance().Reset();
    app.GetAccountSet()->SetPathAndOperator(kvtest::YearLocation(dir, "2026.wtd"), "102");
    Exec("Create Table OPR(OPNO Char(3),NA Char(8),PSD Char(128))");
    Exec("Insert Into OPR(OPNO,NA,PSD) Values('102','张三','')");
    AddCategory("1", "居民", 15);
    AddUnit("01", "城关所");
    // Paid up to 2026-12, so posting accepts only 2027-01 as the first month, which is what m_sT0
    // holds below.
    AddCustomer("0001", "1", "202612", "202612");
    payment.SetParams(GetWtParams());
    payment.m_sKno = "0001";
    payment.m_sLb = "1";
    payment.m_sOpr = "102";
    payment.m_sSfdw = "01";
    payment.m_sT = "20261214";
    payment.m_sT0 = "202701";
    payment.m_sT1 = "202703";
    payment.m_nMn = 3;
    payment.m_dMy = 45;
    // A zero late fee prints as nothing, so its line comes out as "滞纳金：元" with no number.
    payment.m_dZn = 0;
  }
  void TearDown() override {
    CKvAppPrinter::Instance().Reset();
    FeeFileTest::TearDown();
  }

  // Prints the record's receipt into a PDF of the test folder.
  bool Print(CWtPdsRec& rec, const QString& name) {
    path = dir + "/" + name;
    // The path is kept in the member even when printing is refused, so that a test can check that
    // no file was made there.
    CKvAppPrinter::Instance().SelectPdfFile(path);
    return rec.PrintReceipt(&db);
  }
  // The words of the printed line whose top lies at y (0.1 mm), left to right.
  static QString LineAt(const kvtest::PdfText& pdf, double y, double* left = nullptr) {
    // Words within 1.5 mm of y count as one line. The default lines are 10 mm apart, so a
    // neighbouring line is never picked up.
    std::vector<const kvtest::PdfWord*> words;
    for (const kvtest::PdfWord& w : pdf.words)
      if (std::fabs(w.Top() - y) < 15) words.push_back(&w);
    std::sort(words.begin(), words.end(), [](auto a, auto b) { return a->xMin < b->xMin; });
    QStringList texts;
    for (auto w : words) texts << w->text;
    // With no word at that height the position is -1 and the text is empty.
    if (left) *left = words.empty() ? -1 : words.front()->Left();
    return texts.join(' ');
  }
  QString Values(const QString& text) { return CWtPdsRec::FillReceiptText(text, payment.ReceiptValues(&db)); }

  feetest::FeeApp app;
  kvtest::MessageBoxRecorder boxes;
  CWtPdsRec payment;
  QString path;
};

TEST_F(ReceiptTest, TheTemplateIsListedAndItsDefaultsWrittenWhenAsked) {
  QList<int> ids;
  QStringList names;
  // Asked with reset false and template 0, the call only lists the templates; the count below
  // shows that no default row was written.
  app.GetPrintTemplates(false, 0, ids, names, &db);
  EXPECT_EQ(ids, QList<int>{9601});
  EXPECT_EQ(names, QStringList{"收费收据"});
  EXPECT_EQ(Count("Select Count(*) From SysCsTab Where Cs=9601"), 0);

  // Three rows tell the cases apart: an edited default must be restored, the surplus 1050 must go,
  // and the row of template 9602 must survive.
  Exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9601,1001,'改过','1 2 3 4 0 0 黑体')");
  Exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9601,1050,'多余','1 2 3 4 0 0 黑体')");
  Exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9602,1,'别的','')");
  // Defaults are written in two ways: first by naming template 9601 without a reset, then by a
  // reset with template 0.
  for (bool reset : {false, true}) {
    app.GetPrintTemplates(reset, reset ? 0 : 9601, ids, names, &db);
    CSysCsRecordArray rows;
    // Exactly 21 rows means the surplus row 1050 was removed, not merely that the defaults were
    // added beside it.
    ASSERT_EQ(CSysCsRecord(&db).SelectAll(9601, &rows, &db), 21);
    for (int i = 0; i < 21; ++i) {
      EXPECT_EQ(rows[i].CsN, kDefaults[i].n);
      EXPECT_EQ(rows[i].CsNa, QString::fromUtf8(kDefaults[i].text));
      EXPECT_EQ(rows[i].CsVal, QString::fromUtf8(kDefaults[i].layout));
    }
    EXPECT_EQ(Count("Select Count(*) From SysCsTab Where Cs=9602"), 1);
    // Spoils the first line again so that the second pass has something to restore.
    Exec("Update SysCsTab Set CsNa='改过' Where Cs=9601 And CsN=1001");
  }
}

TEST_F(ReceiptTest, TheFirstReceiptWritesTheDefaultsAndPrintsTheTwentyOneLinesInPlace) {
  ASSERT_TRUE(feetest::AtEdge([&] { payment.Post(&db, GetWtParams()); }));
  ASSERT_TRUE(Print(payment, "first.pdf")) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_EQ(Count("Select Count(*) From SysCsTab Where Cs=9601"), 21);

  // The previous paid-up month prints as 2026-12, the month before the first one paid, although
  // posting has already moved the customer's T1 to 2027-03.
  const char* const lines[] = {
      "收款时间：2026年 12月 14日", "上次交费截止时间：2026年 12月", "本次交费起始时间：2027年 01月",
      "本次交费终止时间：2027年 03月", "客户码：0001", "客户名：客户", "客户地址：", "客户电话：",
      "客户身份证号：", "客户类别码：1", "客户类别名：居民", "收费单位码：01", "收费单位名：城关所",
      "收费员码：102", "收费员名：张三", "交费月数：3月", "收费：45.00元", "滞纳金：元",
      "收费和滞纳金合计：￥45.00", "月收费：15.00元／月", "收费和滞纳金合计金额大写：肆拾伍元整",
  };
  const kvtest::PdfText pdf = kvtest::ReadPdfText(path);
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(pdf.pages.size(), 1u);
  // Without a stored paper size the page is A4, 210 by 297 mm, checked here to within 1 mm.
  EXPECT_NEAR(pdf.pages[0].WidthTenths(), 2100, 10);
  EXPECT_NEAR(pdf.pages[0].HeightTenths(), 2970, 10);
  for (int i = 0; i < 21; ++i) {
    double left = 0;
    EXPECT_EQ(LineAt(pdf, 100 * (i + 1), &left), QString::fromUtf8(lines[i]))
        << "line " << i + 1;
    EXPECT_NEAR(left, 400, 10) << "line " << i + 1;
  }

  // The receipt is printed again from the stored row, not from the record.
  CWtPdsRec again = payment;
  // Only values that the stored row overrides are changed; customer and first month still match
  // it.
  again.m_dMy = 999;
  again.m_dZn = 7;
  again.m_sT1 = "202712";
  ASSERT_TRUE(Print(again, "again.pdf"));
  const kvtest::PdfText reprint = kvtest::ReadPdfText(path);
  EXPECT_EQ(LineAt(reprint, 1700), "收费：45.00元");
  EXPECT_EQ(LineAt(reprint, 400), "本次交费终止时间：2027年 03月");
  // Printing loads the stored row into the caller's record, so the altered 999 is back to 45
  // afterwards.
  EXPECT_DOUBLE_EQ(again.m_dMy, 45);
}

TEST_F(ReceiptTest, OnThePdfWriterEachReceiptGetsAFileOfItsOwn) {
  ASSERT_TRUE(feetest::AtEdge([&] { payment.Post(&db, GetWtParams()); }));
  // The customer list went to a file the user chose in the print dialog.
  const QString chosen = dir + "/客户目录.pdf";
  QFile list(chosen);
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write("the customer list");
  list.close();
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(chosen);
  CKvAppPrinter::Instance().TakeFromPrinter(printer);
  const QString folder = GetDefaultDataFolder() + "/打印";
  // Files left by an earlier run would change the numbering of the names expected below.
  QDir(folder).removeRecursively();
  ASSERT_TRUE(payment.PrintReceipt(&db));
  ASSERT_TRUE(payment.PrintReceipt(&db));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  EXPECT_EQ(list.readAll(), "the customer list");
  // Both receipts are printed at the same clock time, 10:00:00, so the second takes the suffix _2
  // instead of overwriting the first.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            QStringList({"收据_20261214_100000.pdf", "收据_20261214_100000_2.pdf"}));
  EXPECT_TRUE(kvtest::ReadPdfText(folder + "/收据_20261214_100000.pdf").ok);
  QDir(folder).removeRecursively();
}

TEST_F(ReceiptTest, NothingIsPrintedWithoutAStoredCommittedPayment) {
  boxes.Queue(KVID_OK);  // 此次收费记录已不存在！
  boxes.Queue(KVID_OK);  // 此次收费尚未存盘，不能打印收据！
  // No code and zero amounts: no page, no template, no message.
  CWtPdsRec empty;
  // A fresh record holds 0.000001 as its fee, not zero, so the amounts must be cleared for it to
  // count as empty.
  empty.m_dMy = 0;
  empty.m_dZn = 0;
  EXPECT_FALSE(Print(empty, "empty.pdf"));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(Count("Select Count(*) From SysCsTab Where Cs=9601"), 0);
  EXPECT_TRUE(boxes.Calls().isEmpty());

  // A payment that was never stored; the record stays as it was.
  EXPECT_FALSE(Print(payment, "unposted.pdf"));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(boxes.Texts(), QStringList{"此次收费记录已不存在！"});
  // Load empties a record when it finds no row, so these checks make sure that a refused receipt
  // does not wipe the caller's payment that way.
  EXPECT_EQ(payment.m_sKno, "0001");
  EXPECT_EQ(payment.m_nMn, 3);

  // A payment of a transaction still open.
  boxes.Clear();
  {
    // This transaction is never committed. Posting inside it is a savepoint, so the row exists
    // when printing is refused, and leaving the block rolls it back, which the final count of 0
    // confirms.
    CKvTransaction trans(&db);
    ASSERT_TRUE(feetest::AtEdge([&] { payment.Post(&db, GetWtParams()); })) << boxes.Texts().join('|').toStdString();
    EXPECT_FALSE(Print(payment, "open.pdf"));
  }
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(boxes.Texts(), QStringList{"此次收费尚未存盘，不能打印收据！"});
  EXPECT_EQ(Count("Select Count(*) From PDS"), 0);
}

TEST_F(ReceiptTest, ATemplateThatCannotBeWrittenIsReported) {
  boxes.Queue(KVID_OK);  // 未定义打印字域！
  ASSERT_TRUE(feetest::AtEdge([&] { payment.Post(&db, GetWtParams()); }));
  // Raise(Ignore) drops each insert without an error, so writing the defaults seems to succeed and
  // the template is still empty when it is read.
  Exec("Create Trigger NoReceipt Before Insert On SysCsTab When NEW.Cs=9601 Begin Select Raise(Ignore); End");
  EXPECT_FALSE(Print(payment, "none.pdf"));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(boxes.Texts(), QStringList{"未定义打印字域！"});
}

TEST_F(ReceiptTest, AStoredPaperSizeAndTheUsersFieldsArePrinted) {
  ASSERT_TRUE(feetest::AtEdge([&] { payment.Post(&db, GetWtParams()); }));
  // Row 0 of a template holds the paper's width and height in tenths of a millimetre, here 241 by
  // 140 mm.
  Exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9601,0,'纸张尺寸','2410 1400')");
  Exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9601,1001,'号码#wtkho及#wtkho','300 500 14 400 0 0 宋体')");
  Exec("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9601,1002,'Fixed','1200 900 14 400 0 0 宋体')");
  ASSERT_TRUE(Print(payment, "form.pdf"));
  const kvtest::PdfText pdf = kvtest::ReadPdfText(path);
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_NEAR(pdf.pages[0].WidthTenths(), 2410, 10);
  EXPECT_NEAR(pdf.pages[0].HeightTenths(), 1400, 10);
  double left = 0;
  EXPECT_EQ(LineAt(pdf, 500, &left), "号码0001及0001");
  EXPECT_NEAR(left, 300, 10);
  EXPECT_EQ(LineAt(pdf, 900, &left), "Fixed");
  EXPECT_NEAR(left, 1200, 10);
  // Two words in all: a template that already has lines is printed as it stands, without the
  // defaults being added.
  EXPECT_EQ(pdf.words.size(), 2u);
}

TEST_F(ReceiptTest, FieldCodesAreReplacedInTheirOrder) {
  // Four digits show that the quantity is written plainly as 1200, while amounts get a thousands
  // separator, as in 1,234.50.
  payment.m_nNu = 1200;
  payment.m_dMy = 1234.5;
  // The total is 1234.50 + 1.98 = 1236.48. The charge per month leaves the late fee out: 1234.50 /
  // 3 = 411.50.
  payment.m_dZn = 1.98;
  ASSERT_TRUE(feetest::AtEdge([&] { payment.Post(&db, GetWtParams()); }));
  // A customer name that holds codes: a later code is substituted too, an
  // earlier one stays, as stored layouts expect.
  Exec("Update KH Set NA='#wtmy#wtyt',ADR='城关 #wtkho',TEL='123',PID='110'");
  const struct {
    const char* text;
    const char* filled;
  } cases[] = {
      {"无代码", "无代码"},
      {"#wtkho-#wtkho", "0001-0001"},
      {"#wtkha", "1,234.50#wtyt"},
      {"#wtadr|#wttel|#wtpid", "城关 #wtkho|123|110"},
      {"#wtnu #wtmn", "1200 3"},
      {"#wtmy #wtzn #wthjxx #wtdj", "1,234.50 1.98 1,236.48 411.50"},
      {"#wthjdx", "壹仟贰佰叁拾陆元肆角捌分"},
      {"#wtyt#wtmt#wtdt #wtyl#wtml #wty0#wtm0 #wty1#wtm1", "20261214 202612 202701 202703"},
      {"#wtlbo#wtlba #wtsfdwo#wtsfdwa #wtopr#wtopa", "1居民 01城关所 102张三"},
  };
  // For "#wtkha" the name brings in "#wtmy#wtyt". The code #wtmy is replaced after #wtkha and
  // becomes 1,234.50, but #wtyt has already had its turn and stays as text. The #wtkho inside the
  // address stays for the same reason.
  for (const auto& c : cases) EXPECT_EQ(Values(QString::fromUtf8(c.text)), QString::fromUtf8(c.filled)) << c.text;

  // The category name is that of the customer's current category.
  Exec("Insert Into KHLB(KNO,Na,DSM) Values('2','单位',30)");
  // The payment keeps category 1, so the code still prints 1 while the name beside it follows the
  // customer to category 2.
  Exec("Update KH Set LB='2'");
  EXPECT_EQ(Values("#wtlbo #wtlba"), "1 单位");

  // Zero counts and amounts are empty; no months: no charge per month.
  CWtPdsRec zero = payment;
  zero.m_nNu = 0;
  // The charge per month divides by this count, so zero must give an empty text rather than a
  // division by zero.
  zero.m_nMn = 0;
  zero.m_dZn = 0;
  EXPECT_EQ(CWtPdsRec::FillReceiptText("[#wtnu][#wtmn][#wtzn][#wtdj]", zero.ReceiptValues(&db)), "[][][][]");
  // Records that are not found leave their values empty.
  CWtPdsRec stranger = payment;
  // The category name is found through the customer, so it is empty too, although m_sLb still
  // names an existing category.
  stranger.m_sKno = "0099";
  stranger.m_sSfdw = "77";
  stranger.m_sOpr = "999";
  EXPECT_EQ(CWtPdsRec::FillReceiptText("[#wtkha][#wtlba][#wtsfdwa][#wtopa]", stranger.ReceiptValues(&db)),
            "[][][][]");
}

}  // namespace

// The three fee lists as the template box opens them: their rows, cells by
// column id, print-field texts, open parameters and their checks.
#include <gtest/gtest.h>

#include <QApplication>

#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "fee/wtlistdlg.h"
#include "fee/wtlists.h"
#include "fee/wtlistview.h"
#include "fee/wtpds.h"
#include "forms/kvformchildfrm.h"
#include "forms/kvformtotals.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvlockkeys.h"
#include "res/kvresid.h"
#include "support/pdftext.h"
#include "ui/kvpreviewdlg.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvsaveasdlg.h"
#include "ui/uitestutil.h"
#include "util/kvgbk.h"
#include "wtywfixture.h"

// Texts in failures as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class WtListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KvClock::SetFixed(kvtest::DefaultTestNow());  // 2026-12-14
    dir = kvtest::NewTempDir("lists");
    ASSERT_TRUE(app.OpenSettingsDatabase());
    year = yeartest::MakeYearFile(app, dir, 2026);
    ASSERT_FALSE(year.isEmpty());
    ASSERT_TRUE(app.GetAccountSet()->Open(year, "101", false, "wtd"));
    Exec("Delete From PWR Where OPNO='101'");
    for (const char* c : {"1209", "1210", "1211"}) Exec("Insert Into PWR(OPNO,PWR) Values('101',?)", {c});
    ASSERT_TRUE(app.GetAccountSet()->LoadRights());
    ASSERT_TRUE(CKvLogTask::BeginTask("()"));
    app.type->ReloadParams(Db());
    app.MakeMainFrame();
    Exec("Insert Into KHLB(KNO,Na,DSM) Values('1','居民',15)");
    Exec("Insert Into KHLB(KNO,Na,DSM) Values('2','商户',30)");
    Exec("Insert Into SFDW(KNO,Na) Values('01','城关所')");
    Exec("Insert Into SFDW(KNO,Na) Values('02','北关所')");
    Exec("Delete From OPR Where OPNO='102'");
    Exec("Insert Into OPR(OPNO,NA,PSD) Values('102','张收费','')");
    CWtQfDoc::SetOpenDialogRunner([this](QString* cutoff) {
      proposed = QStringList{*cutoff};
      if (answer.isEmpty()) return false;
      *cutoff = answer[0];
      return true;
    });
    CWtSheetDoc::SetOpenDialogRunner([this](CKvDatabase*, int, QStringList* params) {
      proposed = *params;
      if (answer.isEmpty()) return false;
      *params = answer;
      return true;
    });
    CWtBookDoc::SetCustomerPicker([this](CKvDatabase* db, const QString& code, CWtKhRec* rec) {
      proposed = QStringList{code};
      return !answer.isEmpty() && CWtKhTable(db).Load(answer[0], rec);
    });
  }
  void TearDown() override {
    CWtQfDoc::SetOpenDialogRunner({});
    CWtSheetDoc::SetOpenDialogRunner({});
    CWtBookDoc::SetCustomerPicker({});
    for (CKvDocTemplateBase* t : app.GetDocTemplates()) t->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CKvDatabase* Db() { return app.GetYearDatabase(); }
  void Exec(const QString& sql, const QVariantList& params = {}) { Db()->Execute(sql, params); }
  void AddCustomer(const QString& kno, const QString& na, const QString& t1, const QString& xh = "0",
                   const QString& lb = "1") {
    Exec("Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values(?,?,'','8888'||?,'路'||?,?,?,?,?,1)",
         {kno, na, kno, kno, lb, t1, t1, xh});
  }
  void Pay(const QString& kno, const QString& t, const QString& t0, const QString& t1, int mn, double my,
           double zn, const QString& opr = "102", const QString& sfdw = "01", const QString& lb = "1") {
    Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) Values(?,?,?,?,?,?,?,2,?,?,?,'','')",
         {kno, lb, opr, sfdw, t, t0, t1, mn, my, zn});
  }
  template <typename Doc>
  Doc* Open(int moduleId) {
    return ywtest::OpenFirstEntry<Doc>(app.type, moduleId);
  }
  static QList<QStringList> Rows(CKvDoc* doc) {
    QList<QStringList> rows;
    for (int r = 0; r < doc->GetRowCount(); ++r) rows << doc->GetRow(r);
    return rows;
  }
  // A list's rows and total row as its window shows them, loaded anew,
  // with the statements that took.
  struct Loaded {
    int statements = 0;
    QList<QStringList> rows;
    QStringList total;
  };
  Loaded LoadCounting(CKvDoc* doc) {
    Loaded out;
    KvWatchStatements(Db(), {[&](const QString&) { ++out.statements; }, {}});
    doc->LoadRows();
    out.rows = Rows(doc);
    CKvFormTotals totals(doc);
    out.total = totals.TotalRow(0, doc->GetRowCount());
    KvWatchStatements(Db(), {});
    return out;
  }
  static QStringList Captions(CKvDoc* doc) {
    QStringList out;
    for (const CKvColumn& c : doc->GetVisibleColumns()) out << c.m_strTitle;
    return out;
  }
  // Stores the form of a template with the column of that id hidden.
  void HideColumn(int moduleId, int id) {
    Exec("Update KvFormFormula Set nType=? Where nFlag=? And nType=?", {id, moduleId, 100 + id});
  }

  // The command's state as the main frame's idle update shows it.
  bool CommandEnabled(int id) {
    CKvCommandSet* commands = Main()->GetCommands();
    commands->Action(id);
    commands->Update(id);
    return commands->FindAction(id)->isEnabled();
  }
  CKvFrameBase* Main() { return static_cast<CKvFrameBase*>(app.GetMainWindow()); }
  // An arrears list of three customers owing 3, 2 and 1 months, opened as
  // the template box opens it.
  CWtQfDoc* OpenArrears() {
    AddCustomer("0001", "甲", "202609");
    AddCustomer("0002", "乙", "202610");
    AddCustomer("0003", "丙", "202611");
    answer = {"202612"};
    return Open<CWtQfDoc>(223);
  }

  ywtest::YwApp app;
  QString dir;
  QString year;
  QStringList answer;
  QStringList proposed;
  kvtest::MessageBoxRecorder boxes;
};

TEST(WtListChecks, CutoffAndRangeOfDays) {
  struct Cutoff {
    const char* year;
    const char* month;
    const char* message;
    int field;
    const char* cutoff;
  } cutoffs[] = {
      {"1989", "12", "年份太小！", 0, ""}, {"1990", "0", "月份不正确！", 1, ""},
      {"2016", "13", "月份不正确！", 1, ""}, {"", "5", "年份太小！", 0, ""},
      {"2016", "3", "", -1, "201603"},     {"2016", "12", "", -1, "201612"},
  };
  for (const Cutoff& c : cutoffs) {
    QString cutoff;
    int field = -1;
    EXPECT_EQ(WtCheckCutoff(c.year, c.month, &cutoff, &field), QString(c.message)) << c.year << c.month;
    EXPECT_EQ(field, c.field);
    EXPECT_EQ(cutoff, QString(c.cutoff));
  }
  struct Days {
    int year;
    const char* texts[4];
    const char* message;
    int field;
    const char* from;
    const char* to;
  } days[] = {
      {2016, {"0", "1", "1", "1"}, "起始月不正确！", 0, "", ""},
      {2015, {"2", "29", "3", "1"}, "起始日不正确！", 1, "", ""},
      {2016, {"2", "30", "3", "1"}, "起始日不正确！", 1, "", ""},
      {2016, {"2", "29", "13", "1"}, "终止月不正确！", 2, "", ""},
      {2016, {"1", "1", "4", "31"}, "终止日不正确！", 3, "", ""},
      {2016, {"1", "1", "4", "0"}, "终止日不正确！", 3, "", ""},
      {2016, {"2", "29", "12", "31"}, "", -1, "0229", "1231"},
      {2016, {"12", "5", "1", "9"}, "", -1, "1205", "0109"},  // backwards: accepted, the sheet is empty
  };
  for (const Days& d : days) {
    QString from, to;
    int field = -1;
    EXPECT_EQ(WtCheckSheetDays(d.year, d.texts[0], d.texts[1], d.texts[2], d.texts[3], &from, &to, &field),
              QString(d.message))
        << d.texts[0] << "/" << d.texts[1];
    EXPECT_EQ(field, d.field);
    EXPECT_EQ(from, QString(d.from));
    EXPECT_EQ(to, QString(d.to));
  }
}

TEST_F(WtListsTest, ArrearsListListsNormalCustomersOwingBeforeTheCutoff) {
  AddCustomer("0003", "王五", "202609");
  AddCustomer("0001", "张三", "202609");
  AddCustomer("0002", "李四", "201511");
  AddCustomer("0004", "赵六", "202612");  // paid up to the cut-off month
  AddCustomer("0005", "钱七", "202611");
  AddCustomer("0006", "孙八", "201001", "1");  // fee stopped
  AddCustomer("0007", "周九", "201001", "2");  // closed

  answer = {"201612"};
  // Cut-off before every paid-up month but one, in another year: the months
  // owed cross the year.
  auto* doc = Open<CWtQfDoc>(223);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(proposed, QStringList{"202612"});  // the first opening proposes this month
  EXPECT_EQ(Rows(doc), (QList<QStringList>{{"0002", "李四", "路0002", "88880002", "2015.11", "13", ""}}));
  EXPECT_EQ(doc->HeadText("截止时间", "系统生成"), "截止时间：2016年12月");
  EXPECT_EQ(doc->HeadText("欠费户数", "系统生成"), "欠费户数：1户");
  EXPECT_EQ(doc->HeadText("页码", "第 #pp 页"), "第 #pp 页");
  doc->OnCloseDocument();

  answer = {"202612"};
  doc = Open<CWtQfDoc>(223);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(proposed, QStringList{"201612"});  // remembered
  EXPECT_EQ(Captions(doc), (QStringList{"代码", "名称", "住址", "电话", "已交费\\末  月", "欠费月数", "备注"}));
  const QList<QStringList> rows = Rows(doc);
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0][0], "0002");
  EXPECT_EQ(rows[1], (QStringList{"0001", "张三", "路0001", "88880001", "2026.09", "3", ""}));
  EXPECT_EQ(rows[2][0], "0003");
  EXPECT_EQ(rows[3].mid(0, 2) + rows[3].mid(4, 2), (QStringList{"0005", "钱七", "2026.11", "1"}));
  EXPECT_EQ(doc->HeadText("欠费户数", "系统生成"), "欠费户数：4户");
  doc->OnCloseDocument();

  // Hidden months owed are not filled; the name cannot be hidden.
  HideColumn(223, 6);
  HideColumn(223, 2);
  answer = {"201501"};
  doc = Open<CWtQfDoc>(223);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Captions(doc), (QStringList{"代码", "名称", "住址", "电话", "已交费\\末  月", "备注"}));
  // Nobody owes: the one empty row, the count keeps its stored content.
  EXPECT_EQ(Rows(doc), (QList<QStringList>{{"", "", "", "", "", ""}}));
  EXPECT_EQ(doc->GetListedCount(), 0);
  EXPECT_EQ(doc->HeadText("欠费户数", "系统生成"), "系统生成");
  doc->OnCloseDocument();
  answer = {"202612"};
  doc = Open<CWtQfDoc>(223);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Rows(doc)[1], (QStringList{"0001", "张三", "路0001", "88880001", "2026.09", ""}));

  // Cancelling opens nothing.
  doc->OnCloseDocument();
  answer.clear();
  EXPECT_EQ(Open<CWtQfDoc>(223), nullptr);
}

// The printed arrears list carries its text as shown: the title, the
// fields with their full-width colons, names, codes, months and counts.
TEST_F(WtListsTest, ThePrintedArrearsListCarriesTheTextShown) {
  AddCustomer("0001", "张三", "202609");
  AddCustomer("0002", "李四", "201511");
  answer = {"202612"};
  auto* doc = Open<CWtQfDoc>(223);
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CWtQfView*>(doc->GetViews().value(0));
  ASSERT_NE(view, nullptr);
  const QString pdf = dir + "/arrears.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PRINT_DIRECT));
  CKvAppPrinter::Instance().Reset();
  const kvtest::PdfText printed = kvtest::ReadPdfText(pdf);
  ASSERT_TRUE(printed.ok);
  const QStringList words = printed.TextsOfPage(0);
  for (const char* text : {"欠费客户明细表", "截止时间：2026年12月", "欠费户数：2户", "代码", "名称", "欠费月数", "0001",
                           "张三", "路0001", "88880001", "2026.09", "3", "0002", "李四", "2015.11", "133"})
    EXPECT_TRUE(words.contains(QString::fromUtf8(text))) << text << " in " << words.join(u' ').toStdString();
}

TEST_F(WtListsTest, DetailSheetFiltersAndFillsItsColumnsById) {
  AddCustomer("0001", "张三", "202612");
  AddCustomer("0002", "李四", "202612", "0", "2");
  Pay("0002", "20261214", "202601", "202603", 3, 1234.5, 0, "102", "02", "2");
  Pay("0001", "20261214", "202604", "202612", 9, 135, 2.25);
  Pay("0001", "20261213", "202601", "202603", 3, 45, 0, "101");
  Pay("0009", "20261214", "202512", "202601", 2, 30, 0);  // a customer gone since
  Pay("0001", "20261215", "202701", "202701", 1, 15, 0);

  answer = {"1213", "1214", "", "", ""};
  auto* doc = Open<CWtSheetDoc>(222);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(proposed, (QStringList{"1214", "1214", "", "", ""}));
  EXPECT_EQ(Captions(doc), (QStringList{"月", "日", "客户", "时段", "数\\量", "月\\数", "收费", "滞纳金", "金额合计", "操作"}));
  EXPECT_EQ(Rows(doc), (QList<QStringList>{
                           {"12", "13", "张三", "01～03", "2", "3", "45", "", "45", "01-101"},
                           {"12", "14", "张三", "04～12", "2", "9", "135", "2.25", "137.25", "01-102"},
                           {"12", "14", "李四", "01～03", "2", "3", "1234.5", "", "1234.5", "02-102"},
                           {"12", "14", "", "2025.12～2026.01", "2", "2", "30", "", "30", "01-102"},
                       }));
  EXPECT_EQ(doc->HeadText("收费笔数", "系统生成"), "收费笔数：4笔");
  EXPECT_EQ(doc->HeadText("收费时间", "系统生成"), "2026年12月13日～14日");
  for (const char* h : {"表头1", "表头2", "表头3"}) EXPECT_EQ(doc->HeadText(h, "系统生成"), "");
  doc->OnCloseDocument();

  struct Filters {
    QStringList params;
    QStringList headers;
    int rows;
  } cases[] = {
      {{"1201", "1231", "", "", "102"}, {"", "收费员：(102)张收费", ""}, 4},
      {{"1201", "1231", "01", "", "102"}, {"", "收费单位：(01)城关所", "收费员：(102)张收费"}, 3},
      {{"1201", "1231", "02", "2", "102"},
       {"收费单位：(02)北关所", "客户类别：(2)商户", "收费员：(102)张收费"}, 1},
      {{"1201", "1231", "09", "", ""}, {"", "", ""}, 0},  // a unit gone: still a filter, no header
  };
  for (const Filters& c : cases) {
    answer = c.params;
    doc = Open<CWtSheetDoc>(222);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetListedCount(), c.rows) << c.params.join(',').toStdString();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc->HeadText(QString("表头%1").arg(i + 1), "x"), c.headers[i]);
    if (c.rows == 0) {
      EXPECT_EQ(doc->GetRowCount(), 1);
      EXPECT_EQ(doc->HeadText("收费笔数", "系统生成"), "系统生成");
    }
    doc->OnCloseDocument();
  }
  // The five parameters are remembered.
  answer.clear();
  EXPECT_EQ(Open<CWtSheetDoc>(222), nullptr);
  EXPECT_EQ(proposed, (QStringList{"1201", "1231", "09", "", ""}));

  // Hidden 时段 is not filled; 收费 cannot be hidden.
  HideColumn(222, 4);
  HideColumn(222, 20);
  answer = {"1215", "1215", "", "", ""};
  doc = Open<CWtSheetDoc>(222);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Rows(doc), (QList<QStringList>{{"12", "15", "张三", "2", "1", "15", "", "15", "01-102"}}));
}

// The sheet reads its rows by day, a day's rows sorted when its first row is
// read, in blocks that end inside a day: the rows and totals are those of
// the whole query in order.
TEST_F(WtListsTest, DetailSheetKeepsItsOrderAndTotalsAcrossDaysAndBlocks) {
  for (int k = 0; k < 40; ++k) AddCustomer(QString::asprintf("%04d", k), QString("客户%1").arg(k), "202612");
  // Payments taken out of order: days, customers and periods mixed, 300 on
  // one day (more than a block), some of another year and outside the range.
  const char* days[] = {"20261201", "20261203", "20261202", "20261203", "20261130", "20251202", "20261204"};
  int n = 0;
  for (int i = 0; i < 700; ++i) {
    const QString day = days[(i * 5) % 7];
    const int k = (i * 17) % 40;
    const QString t1 = QString::asprintf("2026%02d", (i * 7) % 12 + 1);
    Pay(QString::asprintf("%04d", k), day, "202601", t1, 1 + i % 3, 10 + i * 0.37, (i % 5) * 0.25,
        i % 4 ? "102" : "101");
    ++n;
  }
  auto expected = [&](const QString& from, const QString& opr) {
    QList<QStringList> rows;
    QString sql = "Select Rtrim(T),Rtrim(KNO),Rtrim(T1),MY,ZN,Rtrim(OPR) From PDS Where T>='2026" + from +
                  "' And T<='20261231'";
    if (!opr.isEmpty()) sql += " And OPR='" + opr + "'";
    CKvCursor stmt = Db()->PrepareQuery(sql + " Order By T,KNO,T1");
    while (stmt.Next()) {
      const QString t = stmt.Text(0);
      rows << QStringList{t.mid(4, 2), t.mid(6, 2), QString("客户%1").arg(stmt.Text(1).toInt()),
                          QString::number(stmt.Double(3), 'f', 2), QString::number(stmt.Double(4), 'f', 2),
                          stmt.Text(5)};
    }
    return rows;
  };
  // The cells compared: 月, 日, 客户, 收费, 滞纳金 (read as numbers) and the
  // cashier of 操作.
  auto shown = [](CKvDoc* doc) {
    QList<QStringList> rows;
    for (int r = 0; r < doc->GetRowCount(); ++r) {
      const QStringList& c = doc->GetRow(r);
      rows << QStringList{c[0], c[1], c[2], QString::number(c[6].toDouble(), 'f', 2),
                          QString::number(c[7].toDouble(), 'f', 2), c[9].mid(3)};
    }
    return rows;
  };
  // December and the whole year, with and without a cashier; counted and
  // summed from the payments by day, then as a file without them is (its
  // year summed straight through the table).
  const QStringList cases[] = {{"1201", ""}, {"1201", "102"}, {"0101", ""}, {"0101", "102"},
                               {"1201", "", "old"}, {"0101", "102", "old"}};
  for (const QStringList& c : cases) {
    if (c.value(2) == "old") WtDropPaymentDays(Db());
    const QString& opr = c[1];
    answer = {c[0], "1231", "", "", opr};
    auto* doc = Open<CWtSheetDoc>(222);
    ASSERT_NE(doc, nullptr);
    const QList<QStringList> want = expected(c[0], opr);
    ASSERT_GT(want.size(), 300);
    EXPECT_EQ(doc->GetListedCount(), want.size());
    // Day, customer and paid-up month differ between any two payments here:
    // one order only.
    EXPECT_EQ(shown(doc), want);
    // The total row equals the sums of the rows.
    auto* view = dynamic_cast<CWtSheetView*>(doc->GetViews().value(0));
    ASSERT_NE(view, nullptr);
    const QStringList totals = view->Totals().TotalRow(0, doc->GetRowCount());
    double my = 0, zn = 0;
    for (const QStringList& row : want) my += row[3].toDouble(), zn += row[4].toDouble();
    EXPECT_NEAR(QString(totals.value(6)).remove(',').toDouble(), my, 0.001) << totals.value(6).toStdString();
    EXPECT_NEAR(QString(totals.value(7)).remove(',').toDouble(), zn, 0.001) << totals.value(7).toStdString();
    doc->OnCloseDocument();
  }

  // A day whose payments were deleted after the sheet counted them: its
  // rows stay empty, the others are read as counted.
  answer = {"1201", "1231", "", "", ""};
  auto* doc = Open<CWtSheetDoc>(222);
  ASSERT_NE(doc, nullptr);
  const int count = doc->GetRowCount();
  Exec("Delete From PDS Where T='20261204'");
  EXPECT_EQ(doc->GetRowCount(), count);
  EXPECT_EQ(doc->GetRow(count - 1).value(0), "");
  EXPECT_EQ(doc->GetRow(0).value(1), "01");
}

TEST_F(WtListsTest, LedgerShowsOneCustomersPaymentsOfTheYear) {
  AddCustomer("0001", "张三", "202612");
  AddCustomer("0002", "李四", "202612");
  Pay("0001", "20260308", "202601", "202603", 3, 45, 0);
  Pay("0001", "20260308", "202604", "202604", 1, 15, 0.5);
  Pay("0001", "20260115", "202512", "202512", 1, 15, 0);
  Pay("0002", "20260308", "202601", "202612", 12, 180, 0);

  answer = {"0001"};
  auto* doc = Open<CWtBookDoc>(221);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(proposed, QStringList{""});
  EXPECT_EQ(Captions(doc).value(0), "2026年\\交费时间");
  for (const CFormFormula& c : doc->m_define.m_columns) EXPECT_FALSE(c.sFormula.contains("#fy"));
  EXPECT_EQ(Rows(doc), (QList<QStringList>{
                           {"01.15", "2025.12～12", "2", "1", "15", "", "15", "01-102"},
                           {"03.08", "01～03", "2", "3", "45", "", "45", "01-102"},
                           {"03.08", "04～04", "2", "1", "15", "0.5", "15.5", "01-102"},
                       }));
  EXPECT_EQ(doc->HeadText("客户", ""), "客户：(0001)张三");
  EXPECT_EQ(doc->HeadText("住址", ""), "住址：路0001");
  EXPECT_EQ(doc->HeadText("电话", ""), "电话：88880001");
  doc->OnCloseDocument();

  // A hidden quantity is not filled; the first column cannot be hidden.
  HideColumn(221, 4);
  HideColumn(221, 1);
  AddCustomer("0003", "王五", "202612");
  answer = {"0003"};
  doc = Open<CWtBookDoc>(221);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(proposed, QStringList{"0001"});
  EXPECT_EQ(Rows(doc), (QList<QStringList>{{"", "", "", "", "", "", ""}}));
  EXPECT_EQ(doc->HeadText("客户", ""), "客户：(0003)王五");
  doc->OnCloseDocument();
  answer.clear();
  EXPECT_EQ(Open<CWtBookDoc>(221), nullptr);
}

// The ledger reads a customer's rows and their totals when it opens, one
// statement each (in one round trip to a server), however many payments
// the customer has; its rows and total row then send nothing.
TEST_F(WtListsTest, TheLedgerReadsItsRowsAndTotalsAtOnceHoweverManyPayments) {
  AddCustomer("0001", "张三", "202612");
  AddCustomer("0002", "李四", "202612");
  Pay("0001", "20260308", "202601", "202603", 3, 45, 0.25);
  for (int i = 0; i < 150; ++i)
    Pay("0002", QString::asprintf("2026%02d%02d", i / 28 + 1, i % 28 + 1), "202601", "202601", 1, 15, 0.5);
  const struct {
    const char* kno;
    int rows;
    const char* lastDay;
    const char* money;
  } ledgers[] = {{"0001", 1, "03.08", "45.25"}, {"0002", 150, "06.10", "2325"}};
  for (const auto& l : ledgers) {
    answer = {l.kno};
    auto* doc = Open<CWtBookDoc>(221);
    ASSERT_NE(doc, nullptr);
    const Loaded got = LoadCounting(doc);
    EXPECT_EQ(got.statements, 2) << l.kno;
    ASSERT_EQ(got.rows.size(), l.rows);
    EXPECT_EQ(got.rows.last().value(0), l.lastDay);
    EXPECT_EQ(got.total.value(6), l.money) << got.total.join('|').toStdString();
    doc->OnCloseDocument();
  }
}

// The arrears list adds up the months owed from its keys: its keys and one
// block of rows are all it reads for its rows and total row.
TEST_F(WtListsTest, TheArrearsListTotalsTheMonthsOwedFromItsKeys) {
  auto* doc = OpenArrears();
  ASSERT_NE(doc, nullptr);
  const Loaded got = LoadCounting(doc);
  EXPECT_EQ(got.statements, 2);
  ASSERT_EQ(got.rows.size(), 3);
  EXPECT_EQ(got.total.value(5), "6") << got.total.join('|').toStdString();
}

TEST_F(WtListsTest, TheListsAgreeWithTheBusinessWindowsPayments) {
  AddCustomer("0001", "张三", "202609");
  app.GetAccountSet()->SetPathAndOperator(year, "102");
  CWtPdsRec rec;
  rec.SetParams(GetWtParams());
  rec.m_sKno = "0001";
  rec.m_sLb = "1";
  rec.m_sOpr = "102";
  rec.m_sSfdw = "01";
  rec.m_sT = "20261214";
  rec.m_sT0 = "202610";
  rec.m_sT1 = "202611";
  rec.m_nMn = 2;
  rec.m_dMy = 30;
  rec.m_dZn = 0;
  auto lists = [&] {
    QStringList out;
    answer = {"202612"};
    auto* qf = Open<CWtQfDoc>(223);
    out << (qf->GetListedCount() ? qf->GetRow(0).value(4) + "/" + qf->GetRow(0).value(5) : "none");
    qf->OnCloseDocument();
    answer = {"1214", "1214", "", "", ""};
    auto* sheet = Open<CWtSheetDoc>(222);
    out << QString::number(sheet->GetListedCount()) + "/" + sheet->GetRow(0).value(3);
    sheet->OnCloseDocument();
    answer = {"0001"};
    auto* book = Open<CWtBookDoc>(221);
    out << QString::number(book->GetListedCount()) + "/" + book->GetRow(0).value(1);
    book->OnCloseDocument();
    out << QueryText(Db(), "Select Rtrim(T1) From KH Where KNO='0001'");
    return out.join(' ');
  };
  EXPECT_EQ(lists(), "2026.09/3 0/ 0/ 202609");
  ASSERT_TRUE(KvRunGuarded(QString(), [&] { rec.Post(Db(), GetWtParams()); })) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(lists(), "2026.11/1 1/10～11 1/10～11 202611");
  ASSERT_TRUE(KvRunGuarded(QString(), [&] { rec.Delete(Db(), "102"); })) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(lists(), "2026.09/3 0/ 0/ 202609");
}

TEST_F(WtListsTest, OpenDialogsShowTheirParametersAndRefuseBadOnes) {
  boxes.Queue(KVID_OK);  // 月份不正确！
  boxes.Queue(KVID_OK);  // 起始日不正确！
  CWtQfOpenDlg qf("202612");
  qf.OnInitDialog();  // shows the values by itself
  EXPECT_EQ(qf.m_pYearEdit->text(), "2026");
  EXPECT_EQ(qf.m_pMonthEdit->text(), "12");
  qf.m_pMonthEdit->setText("13");
  EXPECT_FALSE(qf.UpdateData(true) && qf.CheckAndApply());
  qf.m_pMonthEdit->setText("3");
  EXPECT_TRUE(qf.UpdateData(true) && qf.CheckAndApply());
  EXPECT_EQ(qf.m_strResult, "202603");

  CWtSheetOpenDlg sheet({"1214", "1214", "01", "2", "102"}, 2026, Db());
  sheet.OnInitDialog();
  EXPECT_EQ(sheet.m_pEdit[0]->text(), "12");
  EXPECT_EQ(sheet.m_pEdit[3]->text(), "14");
  EXPECT_EQ(sheet.m_pUnit->currentText(), "01 城关所");
  EXPECT_EQ(sheet.m_pCategory->currentText(), "2 商户");
  EXPECT_EQ(sheet.m_pCashier->currentText(), "102 张收费");
  EXPECT_EQ(sheet.m_pCashier->count(), 2);  // the empty entry and 102, never the administrator
  sheet.m_pEdit[0]->setText("2");
  sheet.m_pEdit[1]->setText("30");
  EXPECT_FALSE(sheet.UpdateData(true) && sheet.CheckAndApply());
  sheet.m_pEdit[1]->setText("3");
  sheet.m_pCategory->setCurrentIndex(0);
  ASSERT_TRUE(sheet.UpdateData(true) && sheet.CheckAndApply());
  // Each code is the chosen entry's code, whatever the lengths of the codes.
  EXPECT_EQ(sheet.m_result, (QStringList{"0203", "1214", "01", "", "102"}));
  EXPECT_EQ(boxes.Texts(), (QStringList{"月份不正确！", "起始日不正确！"}));
}

TEST_F(WtListsTest, ListViewsShowOneTotalRowAndTheirPrintFields) {
  AddCustomer("0001", "张三", "202612");
  AddCustomer("0002", "李四", "202610");
  Pay("0001", "20261214", "202601", "202612", 12, 180, 1.5);
  Pay("0002", "20261214", "202601", "202610", 10, 150.25, 0);

  answer = {"1214", "1214", "", "", ""};
  auto* sheet = Open<CWtSheetDoc>(222);
  ASSERT_NE(sheet, nullptr);
  auto* view = dynamic_cast<CWtSheetView*>(sheet->GetViews().value(0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_nFormFootRows, 1);
  CFormHeadNote field;
  field.Set(1, 0, 5, 1, 0, "收费笔数", "系统生成");
  view->UpdateHeadTexts(&field);
  EXPECT_EQ(field.sWords, "收费笔数：2笔");
  // 数量, 月数, 收费, 滞纳金, 金额合计 summed.
  const QStringList totals = view->Totals().TotalRow(0, sheet->GetRowCount());
  EXPECT_EQ(totals.mid(4, 5), (QStringList{"4", "22", "330.25", "1.5", "331.75"}));
  EXPECT_FALSE(view->grab().isNull());

  answer = {"202612"};
  auto* qf = Open<CWtQfDoc>(223);
  ASSERT_NE(qf, nullptr);
  auto* qfView = dynamic_cast<CWtQfView*>(qf->GetViews().value(0));
  ASSERT_NE(qfView, nullptr);
  EXPECT_EQ(qfView->m_nFormFootRows, 1);
  field.Set(0, 0, 40, 1, 0, "截止时间", "系统生成");
  qfView->UpdateHeadTexts(&field);
  EXPECT_EQ(field.sWords, "截止时间：2026年12月");
  EXPECT_EQ(qfView->Totals().TotalRow(0, qf->GetRowCount()).value(5), "2");

  answer = {"0002"};
  auto* book = Open<CWtBookDoc>(221);
  ASSERT_NE(book, nullptr);
  auto* bookView = dynamic_cast<CWtBookView*>(book->GetViews().value(0));
  ASSERT_NE(bookView, nullptr);
  field.Set(0, 0, 0, 1, 0, "客户", "系统生成");
  bookView->UpdateHeadTexts(&field);
  EXPECT_EQ(field.sWords, "客户：(0002)李四");
  EXPECT_FALSE(bookView->grab().isNull());
}

// The open dialogs' labels name their fields: "&" marks the field's key
// (Alt+1 goes to the year), never a literal ampersand, each key once; the
// whole title fits.
TEST_F(WtListsTest, OpenDialogLabelsLeadToTheirFieldsAndTitlesFit) {
  CWtQfOpenDlg qf("202612");
  CWtSheetOpenDlg sheet({"1214", "1214", "01", "2", "102"}, 2026, Db());
  for (CKvDlg* dlg : {static_cast<CKvDlg*>(&qf), static_cast<CKvDlg*>(&sheet)}) {
    SCOPED_TRACE(dlg->windowTitle().toStdString());
    QStringList keys;
    for (QLabel* label : dlg->findChildren<QLabel*>()) {
      const qsizetype amp = label->text().indexOf(u'&');
      if (amp < 0) continue;
      EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
      keys << label->text().mid(amp + 1, 1);
    }
    EXPECT_FALSE(keys.isEmpty());
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << keys.join(',').toStdString();
    dlg->show();
    QApplication::processEvents();
    EXPECT_GT(dlg->width(), dlg->fontMetrics().horizontalAdvance(dlg->windowTitle()) + 100);
    dlg->hide();
  }
  qf.show();
  QApplication::setActiveWindow(&qf);
  qf.m_pMonthEdit->setFocus();
  QTest::keyClick(&qf, Qt::Key_1, Qt::AltModifier);
  EXPECT_TRUE(qf.m_pYearEdit->hasFocus());
}

// ---- A fee list's window commands, through the main frame ----------------------

TEST_F(WtListsTest, SaveAsWritesEveryRowTheTotalsAndThePrintedFieldTexts) {
  Exec("Insert Into PWR(OPNO,PWR) Values('101','0012')");
  ASSERT_TRUE(app.GetAccountSet()->LoadRights());
  CWtQfDoc* doc = OpenArrears();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->HasRowSource());
  ASSERT_EQ(doc->GetRowCount(), 3);
  QString file;
  CKvSaveAsDlg::s_runHook = [&](CKvSaveAsDlg* dlg) {
    dlg->selectFile(file);
    return int(QDialog::Accepted);
  };
  file = dir + "/qf.txt";
  EXPECT_TRUE(CommandEnabled(57604));
  EXPECT_TRUE(Main()->RouteCommand(57604));
  const QStringList lines = kvgbk::Decode(kvtest::FileBytes(file)).split("\r\n");
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "0001\t甲\t路0001\t88880001\t2026.09\t3\t");
  EXPECT_TRUE(lines[2].startsWith("0003\t丙\t"));

  file = dir + "/qf.xlsx";
  EXPECT_TRUE(Main()->RouteCommand(57604));
  CKvSaveAsDlg::s_runHook = nullptr;
  const QString xml = kvtest::ZipPart(file, "xl/worksheets/sheet1.xml");
  const QString strings = kvtest::ZipPart(file, "xl/sharedStrings.xml");
  for (const char* name : {"甲", "乙", "丙", "合计"}) EXPECT_TRUE(strings.contains(QString::fromUtf8(name))) << name;
  // The months owed add up to 6 in the totals row.
  EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"F\\d+\" s=\"\\d+\"><v>6</v>"))) << xml.toStdString();
  // Head and foot fields as the printed page shows them: the list's own
  // texts and the operator the system fills in.
  EXPECT_TRUE(strings.contains("截止时间：2026年12月")) << strings.toStdString();
  EXPECT_TRUE(strings.contains("欠费户数：3户")) << strings.toStdString();
  const QString opr = app.GetAccountSet()->GetOperatorName() + "(101)";
  EXPECT_TRUE(strings.contains(opr)) << strings.toStdString();
  EXPECT_FALSE(strings.contains("系统生成")) << strings.toStdString();
}

TEST_F(WtListsTest, PreviewAndWindowCommandsWorkAndTheReadOnlyListTakesNoText) {
  CWtQfDoc* doc = OpenArrears();
  ASSERT_NE(doc, nullptr);
  // A list that cannot take rows has no text import.
  EXPECT_FALSE(CommandEnabled(43414));
  // There is no help file.
  for (int id : {57667, 57669, 57670, 57671}) EXPECT_FALSE(CommandEnabled(id)) << id;
  // The window's status bar names its key indicators as every window does.
  auto* frame = qobject_cast<CFormChildFrm*>(doc->GetFrames().value(0));
  ASSERT_NE(frame, nullptr);
  {
    // The lock keys' panes show the keyboard's state (here Caps Lock on).
    const KvLockKeysHook previous = KvSetLockKeysHook([] { return KvLockKeys{true, true, false}; });
    CKvIdle::RunNow();
    EXPECT_EQ(frame->GetPaneText(2), "大写");
    EXPECT_EQ(frame->GetPaneText(3), "");
    KvSetLockKeysHook(previous);
  }

  // Print preview: the list's pages as printing draws them.
  CKvAppPrinter::Instance().SelectPdfFile(dir + "/preview.pdf");
  ASSERT_TRUE(CommandEnabled(57609));
  int pages = -1;
  bool preview = false;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvPreviewDlg*>(w);
    preview = dlg != nullptr;
    if (dlg) pages = dlg->PageCount();
    if (w) w->close();
  });
  EXPECT_TRUE(Main()->RouteCommand(57609));
  EXPECT_TRUE(preview);
  EXPECT_EQ(pages, 1);
  EXPECT_FALSE(QFile::exists(dir + "/preview.pdf"));
  EXPECT_TRUE(boxes.Calls().isEmpty()) << boxes.Texts().join('|').toStdString();

  // The window menu: a second window on the list, then tiled and cascaded.
  QMdiArea* area = Main()->GetMdiArea();
  ASSERT_TRUE(CommandEnabled(57648));
  EXPECT_TRUE(Main()->RouteCommand(57648));
  QApplication::processEvents();
  ASSERT_EQ(doc->GetFrames().size(), 2);
  ASSERT_EQ(area->subWindowList().size(), 2);
  auto* second = dynamic_cast<CWtQfView*>(doc->GetFrames().value(1)->GetActiveView());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_nTextRows, 3);
  for (int id : {57650, 57651}) EXPECT_TRUE(CommandEnabled(id)) << id;
  EXPECT_FALSE(CommandEnabled(57649));  // no window is minimised
  EXPECT_TRUE(Main()->RouteCommand(57651));
  QApplication::processEvents();
  const QList<QMdiSubWindow*> windows = area->subWindowList();
  EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()))
      << windows[0]->geometry().width() << " " << windows[1]->geometry().width();
  EXPECT_TRUE(Main()->RouteCommand(57650));
  QApplication::processEvents();
  EXPECT_NE(windows[0]->geometry().topLeft(), windows[1]->geometry().topLeft());
  EXPECT_TRUE(windows[0]->geometry().intersects(windows[1]->geometry()));
  // Minimised windows come back into their row along the bottom.
  windows[1]->showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(CommandEnabled(57649));
  const QPoint home = windows[1]->pos();
  windows[1]->move(home - QPoint(0, 100));
  EXPECT_TRUE(Main()->RouteCommand(57649));
  QApplication::processEvents();
  EXPECT_EQ(windows[1]->pos(), home);
}

}  // namespace

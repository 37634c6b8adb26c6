// The same figures on both engines: one fixture year, built once as a file
// and once on the test server through the program's own functions, gives
// byte-equal fee lists (rows, totals, exported text and workbook), receipts
// and fee function results.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMap>

#include "fee/wtlists.h"
#include "fee/wtoplog.h"
#include "fee/wtlistview.h"
#include "fee/wtpds.h"
#include "fee/wtrecords.h"
#include "formula/caculatechild.h"
#include "framework/kverroredge.h"
#include "support/pdftext.h"
#include "support/testserver.h"
#include "ui/kvsaveasdlg.h"
#include "wtywfixture.h"

namespace {

using Figures = QMap<QString, QString>;

class SameFiguresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KV_NEED_TEST_SERVER();
    KvClock::SetFixed(kvtest::DefaultTestNow());  // 2026-12-14
    dir = kvtest::NewTempDir("same");
    CKvAppPrinter::Instance().Reset();
    ASSERT_TRUE(app.OpenSettingsDatabase());
    CWtQfDoc::SetOpenDialogRunner([this](QString* cutoff) {
      *cutoff = answer.value(0);
      return true;
    });
    CWtSheetDoc::SetOpenDialogRunner([this](CKvDatabase*, int, QStringList* params) {
      *params = answer;
      return true;
    });
    CWtBookDoc::SetCustomerPicker([this](CKvDatabase* db, const QString&, CWtKhRec* rec) {
      return CWtKhTable(db).Load(answer.value(0), rec);
    });
  }
  void TearDown() override {
    if (!kvtest::TestServerConfigured()) return;  // skipped: nothing was opened
    CloseAll();
    // The lists remember their last parameters in the settings: the next
    // test starts without them.
    for (int id : {221, 222, 223})
      if (CKvDocTemplate* t = app.type->FindTemplate(id); t && !t->m_entries.isEmpty())
        CSysCsRecord().DeleteList(9000, id, t->m_entries[0].nEntryId, app.GetSettingsDatabase());
    CWtQfDoc::SetOpenDialogRunner({});
    CWtSheetDoc::SetOpenDialogRunner({});
    CWtBookDoc::SetCustomerPicker({});
    CKvSaveAsDlg::s_runHook = nullptr;
    CKvAppPrinter::Instance().Reset();
    KvClock::SetFixed(kvtest::DefaultTestNow());
  }
  void CloseAll() {
    for (CKvDocTemplateBase* t : app.GetDocTemplates()) t->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  CKvDatabase* Db() { return app.GetYearDatabase(); }

  // The year at `location`, as a cashier's day makes it.
  void BuildYear(const QString& location) {
    {
      CKvDatabase db;
      ASSERT_TRUE(CreateDataFile(&db, location));
      app.CreateSystemTables(&db);
      app.InsertInitialRows(&db, 2026);
    }
    ASSERT_TRUE(app.GetAccountSet()->Open(location, "101", false, "wtd"));
    Db()->Execute("Delete From PWR Where OPNO='101'");
    for (const char* c : {"1209", "1210", "1211", "0012"}) Db()->Execute("Insert Into PWR(OPNO,PWR) Values('101',?)", {c});
    ASSERT_TRUE(app.GetAccountSet()->LoadRights());
    ASSERT_TRUE(CKvLogTask::BeginTask("()"));
    app.type->ReloadParams(Db());
    if (!app.GetMainWindow()) app.MakeMainFrame();
    Db()->Execute("Delete From OPR Where OPNO='102'");
    Db()->Execute("Insert Into OPR(OPNO,NA,PSD) Values('102','张收费','')");

    CWtKhlbTable categories(Db());
    categories.Insert({"1", "居民", 15});
    categories.Insert({"2", "商户", 30.5});
    CWtSfdwTable units(Db());
    units.Insert({"01", "城关所"});
    units.Insert({"02", "北关所"});
    // Names of mixed case, Chinese and ASCII: their order is the lists'.
    const struct {
      const char* kno;
      const char* na;
      const char* lb;
      const char* t1;
      int nu;
    } customers[] = {
        {"0001", "abc", "1", "202608", 1}, {"0002", "Abd", "2", "202605", 2}, {"0003", "张三", "1", "202609", 1},
        {"0004", "啊", "1", "202610", 3},  {"0005", "Zed", "2", "202603", 1}, {"0006", "_x", "1", "202611", 1},
        {"A007", "澳", "1", "202607", 1},  {"a008", "中文Ab", "2", "202612", 1}, {"B009", "Bee", "1", "202611", 1},
        {"a010", "阿a", "1", "202611", 1},
    };
    CWtKhTable khTable(Db());
    for (const auto& c : customers) {
      CWtKhRec kh;
      kh.m_sKno = c.kno;
      kh.m_sNa = QString::fromUtf8(c.na);
      kh.m_sTel = QStringLiteral("8888") + c.kno;
      kh.m_sAdr = QStringLiteral("路") + c.kno;
      kh.m_sLb = c.lb;
      kh.m_sT[0] = kh.m_sT[1] = c.t1;
      kh.m_nNu = c.nu;
      khTable.Insert(kh);
    }

    // Payments over several days, with late fees, by two cashiers of two
    // units; one customer edited between two payments; one deleted.
    app.GetAccountSet()->SetPathAndOperator(location, "102");
    // Each day ends before the next one's payments: the days before the
    // last are closed.
    QString lastDay;
    auto endDay = [&] {
      CWtOpLogRec end;
      end.m_nKind = WT_DAY_END;
      end.m_sOperator = "101";
      end.m_sDate = lastDay;
      end.m_sEndTime = lastDay + "180000";
      ASSERT_TRUE(KvRunGuarded(QString(), [&] { CWtOpLogTable(Db(), false, false).Insert(end); })) << lastDay.toStdString();
    };
    auto pay = [&](const QString& kno, const char* day, int months, const QString& sfdw) {
      if (!lastDay.isEmpty() && lastDay != day) endDay();
      lastDay = day;
      KvClock::SetFixed(QDateTime(QDate::fromString(day, "yyyyMMdd"), QTime(9, 30)));
      CWtKhRec kh;
      ASSERT_TRUE(khTable.Load(kno, &kh));
      CWtKhlbRec lb;
      ASSERT_TRUE(categories.Load(kh.m_sLb, &lb));
      CWtPdsRec rec;
      rec.SetParams(GetWtParams());
      rec.m_sKno = kno;
      rec.m_sLb = kh.m_sLb;
      rec.m_sOpr = "102";
      rec.m_sSfdw = sfdw;
      rec.m_sT = day;
      rec.m_sT0 = CWtPdsRec::AddMonths(kh.m_sT[1], 1);
      rec.m_sT1 = CWtPdsRec::AddMonths(kh.m_sT[1], months);
      rec.m_nMn = months;
      rec.m_dMy = lb.m_dDsm * kh.m_nNu * months;
      rec.ComputeLateFee(lb.m_dDsm);
      ASSERT_TRUE(KvRunGuarded(QString(), [&] { rec.Post(Db(), GetWtParams()); })) << kno.toStdString() << day;
      payments.append(rec);
    };
    payments.clear();
    pay("0001", "20261201", 2, "01");
    pay("0002", "20261201", 3, "02");
    pay("0005", "20261202", 4, "01");
    pay("0003", "20261202", 1, "01");
    CWtKhRec edited;
    ASSERT_TRUE(khTable.Load("0004", &edited));
    edited.m_sNa = QStringLiteral("啊Bc");
    edited.m_sAdr = QStringLiteral("新路4号");
    edited.m_nNu = 2;
    khTable.Update(edited, "0004");
    pay("0004", "20261203", 2, "02");
    pay("0001", "20261203", 1, "02");
    pay("A007", "20261214", 5, "01");
    pay("0006", "20261214", 1, "01");
    ASSERT_TRUE(KvRunGuarded(QString(), [&] { payments.last().Delete(Db(), "102"); }));
    payments.removeLast();
    app.GetAccountSet()->SetPathAndOperator(location, "101");
  }

  template <typename Doc>
  Doc* Open(int moduleId) {
    return ywtest::OpenFirstEntry<Doc>(app.type, moduleId);
  }
  // A list as shown (rows and the total row) and as saved as text and as a
  // workbook (its sheet and its texts).
  void ListFigures(CKvDoc* doc, const QString& name, Figures* out) {
    ASSERT_NE(doc, nullptr) << name.toStdString();
    QString shown;
    for (int r = 0; r < doc->GetRowCount(); ++r) shown += doc->GetRow(r).join('|') + '\n';
    if (auto* view = dynamic_cast<CWtFeeListView*>(doc->GetViews().value(0)))
      shown += view->Totals().TotalRow(0, doc->GetRowCount()).join('|');
    (*out)[name + " rows"] = shown;
    QString file;
    CKvSaveAsDlg::s_runHook = [&](CKvSaveAsDlg* dlg) {
      dlg->selectFile(file);
      return int(QDialog::Accepted);
    };
    auto* main = static_cast<CKvFrameBase*>(app.GetMainWindow());
    file = dir + "/" + name + ".txt";
    QFile::remove(file);
    ASSERT_TRUE(main->RouteCommand(57604));
    (*out)[name + " text"] = QString::fromLatin1(kvtest::FileBytes(file).toHex());
    file = dir + "/" + name + ".xlsx";
    QFile::remove(file);
    ASSERT_TRUE(main->RouteCommand(57604));
    (*out)[name + " sheet"] = kvtest::ZipPart(file, "xl/worksheets/sheet1.xml");
    (*out)[name + " strings"] = kvtest::ZipPart(file, "xl/sharedStrings.xml");
    CKvSaveAsDlg::s_runHook = nullptr;
    doc->OnCloseDocument();
  }

  Figures FiguresOf(const QString& location) {
    Figures out;
    BuildYear(location);
    if (HasFatalFailure()) return out;
    answer = {"202612"};
    ListFigures(Open<CWtQfDoc>(223), "arrears", &out);
    answer = {"0101", "1231", "", "", ""};
    ListFigures(Open<CWtSheetDoc>(222), "sheet", &out);
    answer = {"1201", "1203", "", "", "102"};
    ListFigures(Open<CWtSheetDoc>(222), "sheet of days", &out);
    answer = {"0004"};
    ListFigures(Open<CWtBookDoc>(221), "ledger", &out);
    answer = {"0001"};
    ListFigures(Open<CWtBookDoc>(221), "ledger two", &out);

    // A receipt: its words and where they stand.
    const QString pdf = dir + "/receipt.pdf";
    QFile::remove(pdf);
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    EXPECT_TRUE(payments[4].PrintReceipt(Db()));
    QString words;
    for (const kvtest::PdfWord& w : kvtest::ReadPdfText(pdf).words)
      words += QStringLiteral("%1,%2 %3\n").arg(w.Left(), 0, 'f', 1).arg(w.Top(), 0, 'f', 1).arg(w.text);
    out["receipt"] = words;

    // The fee functions, of this year named by "#z" too.
    CCaculateChild calc;
    calc.m_varTable.Add(CKvFormulaVar("#z", "\"" + location + "\"", CKvFormulaVar::TYPE_TEXT, ""));
    EXPECT_TRUE(calc.Prepare());
    QString results;
    for (const char* f : {"wts()", "wtm()", "wty()", "wtz()", "wth()", "wts(\"01\")", "wty(,\"102\")",
                          "wty(,,\"2\")", "wth(,,,\"20261202\",\"20261203\")", "wtq()", "wtq(\"1\",\"202610\")",
                          "wty(,,,,,#z)"}) {
      QString result;
      int type = 0;
      results += QString::fromUtf8(f) + '=' + (calc.Calculate(result, type, QString::fromUtf8(f)) ? result : "ERR") + '\n';
    }
    out["functions"] = results;
    CloseAll();
    return out;
  }

  ywtest::YwApp app;
  QString dir;
  QStringList answer;
  QList<CWtPdsRec> payments;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(SameFiguresTest, ListsReceiptsAndFunctionsAreByteEqualOnBothEngines) {
  const Figures file = FiguresOf(dir + "/2026.wtd");
  ASSERT_FALSE(HasFatalFailure());
  const Figures server = FiguresOf(kvtest::ServerYearLocation("2026.wtd"));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(server.keys(), file.keys());
  for (auto it = file.begin(); it != file.end(); ++it) {
    EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    EXPECT_EQ(server.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
  }
  // The fixture shows what it should: late fees, a deleted payment, the
  // edited customer's new name.
  // The fixture shows what it should: the edited customer's new name on
  // its later payment, no deleted payment, codes ordered ignoring case.
  EXPECT_TRUE(file["sheet rows"].contains(QStringLiteral("|啊Bc|11～12|"))) << file["sheet rows"].toStdString();
  EXPECT_FALSE(file["sheet rows"].contains(QStringLiteral("_x")));
  const QString& arrears = file["arrears rows"];
  EXPECT_LT(arrears.indexOf("a010|"), arrears.indexOf("B009|")) << arrears.toStdString();
}

}  // namespace

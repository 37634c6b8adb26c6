// Opening a receipt and opening a report on a server year over a local
// socket beside the same on a year file, in one run.
//
// A receipt: the daily business window's list of the cashier's receipts of
// the day (each with its customer) filled, and the first receipt shown. A
// report: the report tree filled from the catalogue (100 reports of 12
// month tables, each with 3 sub tables of its own: 4,900 entries) and a
// report of 300 x 20 cells, every cell with a text, loaded whole.
//
// Each iteration opens on the file and then on the server. The statements
// an opening sends to the server are counted on that year and on a year of
// one receipt, or one report of one sub table and 20 x 10 cells: an
// opening sends as many on either (a round trip each on a network),
// however many rows it reads.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QStandardItemModel>

#include "benchserver.h"
#include "businessday.h"
#include "feelistsyear.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtywdoc.h"
#include "fee/wtywlist.h"
#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrfixture.h"
#include "report/view/qrtree.h"

namespace {

// Statements `work` sends on `db`.
template <typename Work>
int StatementsOf(CKvDatabase* db, Work&& work) {
  int statements = 0;
  KvWatchStatements(db, {[&](const QString&) { ++statements; }, {}});
  work();
  KvWatchStatements(db, {});
  return statements;
}

double MsOf(const std::function<void()>& work) {
  QElapsedTimer t;
  t.start();
  work();
  return t.nsecsElapsed() / 1e6;
}

// Where the years of one size are: a file, and a year of the benchmarks'
// server.
struct Years {
  QString file;
  QString server;
};

// ---- A receipt --------------------------------------------------------------------

// Customers paid once a month on the day of the month their number gives:
// 2,800 customers make 100 receipts on 2026-12-14, 28 make one.
Years ReceiptYears(kvbench::BenchServer* server, bool large) {
  static Years made[2];
  Years& years = made[large ? 1 : 0];
  if (!years.file.isEmpty()) return years;
  const int customers = large ? 2800 : 28;
  SetDataFilePasswordsForProcess("bench-pw", "bench-prev", "bench-mig");
  const QString file = kvtest::NewTempDir("receipt-bench") + "/2026.wtd";
  const QString onServer = server->Year(large ? "receipts.wtd" : "receipt.wtd");
  for (const QString& location : {file, onServer}) {
    kvbench::FeeListsApp app;
    CKvDatabase db;
    if (!CreateDataFile(&db, location)) return Years();
    kvbench::FillFeeListsYear(&app, &db, customers);
  }
  years = {file, onServer};
  return years;
}

// The business window's document with its list, on one year.
struct ReceiptWindow {
  CKvDatabase db;
  CWtywDoc doc;
  CWtywListView* list = nullptr;
  bool Open(const QString& location) {
    if (!OpenDataFile(&db, location)) return false;
    kvbench::PrepareBusinessDay(&doc, &db);
    list = new CWtywListView;
    doc.AddView(list);
    return true;
  }
  ~ReceiptWindow() {
    if (list) {
      doc.RemoveView(list);
      delete list;
    }
  }
  // The list filled and its first receipt shown; the rows listed.
  int OpenReceipt() {
    list->FillList();
    const int rows = list->GetListCtrl()->GetItemCount();
    if (rows > 0 && !doc.LoadReceipt(list->GetListCtrl()->GetItemText(0, 0), list->GetListCtrl()->GetItemText(0, 4)))
      return -1;
    return rows;
  }
};

void BM_ServerReceiptOpening(benchmark::State& state) {
  kvbench::BenchServer* server = kvbench::BenchServer::Get();
  if (!server) {
    state.SkipWithError(qPrintable(kvbench::BenchServer::Why()));
    return;
  }
  kvbench::FeeListsApp app;
  const Years large = ReceiptYears(server, true), small = ReceiptYears(server, false);
  ReceiptWindow onFile, onServer, onSmall;
  if (large.file.isEmpty() || small.file.isEmpty() || !onFile.Open(large.file) || !onServer.Open(large.server) ||
      !onSmall.Open(small.server)) {
    state.SkipWithError("the years could not be made");
    return;
  }
  // The first opening of each warms the caches of both engines.
  int fileRows = onFile.OpenReceipt(), serverRows = 0, smallRows = 0;
  const int statements = StatementsOf(&onServer.db, [&] { serverRows = onServer.OpenReceipt(); });
  const int smallStatements = StatementsOf(&onSmall.db, [&] { smallRows = onSmall.OpenReceipt(); });
  double fileMs = 0, serverMs = 0;
  for (auto _ : state) {
    fileMs += MsOf([&] { fileRows = onFile.OpenReceipt(); });
    serverMs += MsOf([&] { serverRows = onServer.OpenReceipt(); });
  }
  if (fileRows != serverRows || serverRows < 2 || smallRows != 1) state.SkipWithError("the engines list different rows");
  state.counters["receipts"] = serverRows;
  kvbench::CountServerBesideFile(state, fileMs, serverMs);
  state.counters["statements"] = statements;
  state.counters["stmts 1 receipt"] = smallStatements;
}
BENCHMARK(BM_ServerReceiptOpening)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// ---- A report ----------------------------------------------------------------------

// Report 1 and the catalogue on a year just made.
void MakeReportYear(CKvDatabase* db, bool large) {
  CKvqrData report = qrtest::MakeTable(large ? 300 : 20, large ? 20 : 10);
  for (qsizetype i = 0; i < report.m_arCell.size(); ++i) report.m_arCell[i] = QStringLiteral("收入%1").arg(i);
  report.m_sNa = QStringLiteral("收支表");
  report.SaveAllToDb(1, QString(), false, db);
  CKvTransaction trans(db);
  const int masters = large ? 100 : 1;
  for (int no = 1; no <= masters; ++no) {
    if (no > 1)
      db->Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,'',?,'')"),
                  {no, QStringLiteral("表%1").arg(no)});
    for (int month = 1; month <= (large ? 12 : 1); ++month) {
      db->Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,'月','')"),
                  {no, QString::number(month)});
      for (int unit = 1; large && unit <= 3; ++unit)
        db->Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,'单位','')"),
                    {no, QStringLiteral("%1\\%2").arg(month).arg(unit)});
    }
  }
  trans.Commit();
}

Years ReportYears(kvbench::BenchServer* server, bool large) {
  static Years made[2];
  Years& years = made[large ? 1 : 0];
  if (!years.file.isEmpty()) return years;
  SetDataFilePasswordsForProcess("bench-pw", "bench-prev", "bench-mig");
  const QString file = kvtest::NewTempDir("report-bench") + "/2026.wtd";
  const QString onServer = server->Year(large ? "reports.wtd" : "report.wtd");
  for (const QString& location : {file, onServer}) {
    CKvDatabase db;
    try {
      qrtest::CreateReportFile(&db, location);
      MakeReportYear(&db, large);
    } catch (const std::exception&) {
      return Years();
    }
  }
  years = {file, onServer};
  return years;
}

// The report tree on one year, and the opening of report 1 from it.
struct ReportOpening {
  CKvDatabase db;
  CKvqrTree tree;
  bool Open(const QString& location) {
    if (!OpenDataFile(&db, location)) return false;
    tree.Create(nullptr, &db);
    return true;
  }
  // The tree filled and the report loaded; the entries under its first
  // report and the cells loaded (-1: it did not load).
  int Run(int* pCells) {
    tree.Refill();
    CKvqrData report;
    *pCells = report.LoadFromDb(1, QString(), false, &db) ? int(report.m_arCell.size()) : -1;
    QStandardItem* root = tree.GetModel()->item(0);
    return root ? root->rowCount() : 0;
  }
};

void BM_ServerReportOpening(benchmark::State& state) {
  kvbench::BenchServer* server = kvbench::BenchServer::Get();
  if (!server) {
    state.SkipWithError(qPrintable(kvbench::BenchServer::Why()));
    return;
  }
  KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_OK); });
  const Years large = ReportYears(server, true), small = ReportYears(server, false);
  ReportOpening onFile, onServer, onSmall;
  if (large.file.isEmpty() || small.file.isEmpty() || !onFile.Open(large.file) || !onServer.Open(large.server) ||
      !onSmall.Open(small.server)) {
    state.SkipWithError("the years could not be made");
    KvSetMessageBoxHandler({});
    return;
  }
  int fileCells = 0, serverCells = 0, smallCells = 0;
  int fileReports = onFile.Run(&fileCells), serverReports = 0;
  int treeStatements = 0, smallTreeStatements = 0;
  const int statements = StatementsOf(&onServer.db, [&] { serverReports = onServer.Run(&serverCells); });
  const int smallStatements = StatementsOf(&onSmall.db, [&] { onSmall.Run(&smallCells); });
  treeStatements = StatementsOf(&onServer.db, [&] { onServer.tree.Refill(); });
  smallTreeStatements = StatementsOf(&onSmall.db, [&] { onSmall.tree.Refill(); });
  double fileMs = 0, serverMs = 0;
  for (auto _ : state) {
    fileMs += MsOf([&] { fileReports = onFile.Run(&fileCells); });
    serverMs += MsOf([&] { serverReports = onServer.Run(&serverCells); });
  }
  if (fileReports != serverReports || fileCells != serverCells || fileCells < 6000 || smallCells != 200)
    state.SkipWithError("the engines read different reports");
  KvSetMessageBoxHandler({});
  state.counters["reports"] = serverReports;
  state.counters["cells"] = serverCells;
  kvbench::CountServerBesideFile(state, fileMs, serverMs);
  state.counters["statements"] = statements;
  state.counters["stmts small"] = smallStatements;
  state.counters["tree stmts"] = treeStatements;
  state.counters["tree stmts small"] = smallTreeStatements;
}
BENCHMARK(BM_ServerReportOpening)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

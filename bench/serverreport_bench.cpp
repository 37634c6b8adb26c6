// Saving a report whole over its stored copy, on a year file and on a year
// on the office's server (the benchmarks' own server, with a real server's
// durability: fsync on), side by side in one run: a 10 x 6 report and the
// largest, 900 x 60 (every cell with a formatted text and a formula, a
// number format of its own, the grid's lines in grey; some 160,000 rows of
// the report tables). Each iteration saves on the file, then on the server.
// Besides the times: the statements the server save sends (which do not
// grow with the rows) and the rows it writes.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "benchserver.h"
#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrfixture.h"

namespace {

// A report of rows x cols filled as qrtest::FullReport fills the largest.
CKvqrData Report(int rows, int cols) {
  CKvqrData t = qrtest::MakeTable(rows, cols);
  t.m_sNa = QStringLiteral("满表");
  t.m_sTableNa = t.m_sNa;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const qsizetype i = qsizetype(r) * cols + c;
      t.m_arCell[i] = QStringLiteral("\x1bG收入%1\x1bH").arg(r * 100 + c) + QChar(1) +
                      QStringLiteral("A%1*2").arg(r + 1) + QChar(1);
      t.m_arNumFormat[i] = {0, 2};
    }
  }
  for (KvqrColorPair& p : t.m_arLineColor) p = {0xC0C0C0, 0xC0C0C0};
  return t;
}

qint64 StoredRows(CKvDatabase* pDb, int nNo) {
  qint64 rows = 0;
  for (const char* t : {"qrInfo", "qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4", "qrInfo5", "qrInfo6", "qrInfo7"})
    rows += QueryLong(pDb, QStringLiteral("Select Count(*) From %1 Where nNo=?").arg(QLatin1String(t)), {nNo});
  return rows;
}

void SaveOnFileAndServer(benchmark::State& state, int rows, int cols) {
  kvbench::BenchServer* server = kvbench::BenchServer::Get();
  if (!server) {
    state.SkipWithError(qPrintable(kvbench::BenchServer::Why()));
    return;
  }
  KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_OK); });
  static int years = 0;
  CKvDatabase file, year;
  try {
    qrtest::CreateReportFile(&file, kvtest::NewTempDir("bench-serverreport") + "/2026.wtd");
    qrtest::CreateReportFile(&year, server->Year(QStringLiteral("%1.wtd").arg(2600 + years++)));
  } catch (const CKvException& e) {
    state.SkipWithError(qPrintable(e.Message()));
    return;
  }
  CKvqrData report = Report(rows, cols);
  // The copy the saves write over.
  report.SaveAllToDb(1, QString(), false, &file);
  report.SaveAllToDb(1, QString(), false, &year);
  double fileMs = 0, serverMs = 0;
  int statements = 0;
  QElapsedTimer timer;
  for (auto _ : state) {
    timer.start();
    report.SaveToDb(nullptr, false, 1, QString(), &file);
    fileMs += timer.nsecsElapsed() / 1e6;
    int sent = 0;
    KvWatchStatements(&year, {[&](const QString&) { ++sent; }, {}});
    timer.start();
    report.SaveToDb(nullptr, false, 1, QString(), &year);
    serverMs += timer.nsecsElapsed() / 1e6;
    KvWatchStatements(&year, {});
    statements = sent;
  }
  const qint64 stored = StoredRows(&year, 1);
  if (stored != StoredRows(&file, 1)) state.SkipWithError("the server holds other rows than the file");
  state.counters["file ms"] = fileMs / state.iterations();
  state.counters["server ms"] = serverMs / state.iterations();
  state.counters["server/file"] = fileMs > 0 ? serverMs / fileMs : 0;
  state.counters["statements"] = statements;
  state.counters["rows"] = double(stored);
  state.SetLabel("server: fsync on, local socket");
}

void BM_ServerReportSave10x6(benchmark::State& state) { SaveOnFileAndServer(state, 10, 6); }
BENCHMARK(BM_ServerReportSave10x6)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_ServerReportSave900x60(benchmark::State& state) {
  SaveOnFileAndServer(state, CKvqrData::kMaxRows, CKvqrData::kMaxCols);
}
BENCHMARK(BM_ServerReportSave900x60)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// A full report (900 rows x 60 columns, every cell with a formatted text and
// a number format of its own): saving it to and loading it from the yearly
// file and a .QJR file, and saving it again after one cell changed.
#include <benchmark/benchmark.h>

#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrfixture.h"

namespace {

struct ReportFixture {
  QString dir = kvtest::NewTempDir("bench-report");
  CKvDatabase db;
  CKvqrData report = qrtest::FullReport();
  ReportFixture() {
    KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_OK); });
    qrtest::CreateReportFile(&db, dir + "/2026.wtd");
    report.SaveAllToDb(1, QString(), false, &db);
  }
};

// Each benchmark makes its own file, so that what one saves is not what
// the next one loads.

// A report the file does not hold yet (its rows are removed, untimed,
// before each save).
void BM_ReportSaveNewToYearFile(benchmark::State& state) {
  ReportFixture f;
  for (auto _ : state) {
    state.PauseTiming();
    {
      CKvTransaction trans(&f.db);
      for (const char* t : {"qrInfo", "qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4", "qrInfo5", "qrInfo6", "qrInfo7"})
        f.db.Execute(QStringLiteral("Delete From %1 Where nNo=2").arg(QString::fromLatin1(t)));
      trans.Commit();
    }
    state.ResumeTiming();
    f.report.SaveToDb(nullptr, false, 2, QString(), &f.db);
  }
}
BENCHMARK(BM_ReportSaveNewToYearFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every part rewritten over the stored copy (its rows deleted first).
void BM_ReportSaveAllOverStored(benchmark::State& state) {
  ReportFixture f;
  for (auto _ : state) f.report.SaveToDb(nullptr, false, 1, QString(), &f.db);
}
BENCHMARK(BM_ReportSaveAllOverStored)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportLoadFromYearFile(benchmark::State& state) {
  ReportFixture f;
  for (auto _ : state) {
    CKvqrData table;
    if (!table.LoadFromDb(1, QString(), false, &f.db) || table.m_arCell != f.report.m_arCell)
      state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_ReportLoadFromYearFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportSaveOneCellToYearFile(benchmark::State& state) {
  ReportFixture f;
  CKvqrData saved;
  saved.LoadFromDb(1, QString(), false, &f.db);
  CKvqrData doc(saved);
  doc.m_varTable = saved.m_varTable;
  int n = 0;
  for (auto _ : state) {
    doc.m_arCell[12345] = QStringLiteral("\x1bG改%1\x1bH").arg(++n) + QChar(1) + QChar(1);
    doc.SaveToDb(&saved, true, 1, QString(), &f.db);
    state.PauseTiming();
    saved.m_arCell[12345] = doc.m_arCell[12345];  // what the document does after a save
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReportSaveOneCellToYearFile)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReportSaveToQjr(benchmark::State& state) {
  ReportFixture f;
  for (auto _ : state)
    if (!f.report.SaveFile(f.dir + "/full.QJR")) state.SkipWithError("save failed");
}
BENCHMARK(BM_ReportSaveToQjr)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportLoadFromQjr(benchmark::State& state) {
  ReportFixture f;
  f.report.SaveFile(f.dir + "/full.QJR");
  for (auto _ : state) {
    CKvqrData table;
    if (!table.LoadFile(f.dir + "/full.QJR") || table.m_arCell != f.report.m_arCell)
      state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_ReportLoadFromQjr)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

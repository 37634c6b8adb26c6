// The report summary on a full 900 x 60 report: adding 12 month sub tables
// of one yearly file, and one sub table of each of 10 yearly files found in
// a folder tree; the program's search included.
#include <benchmark/benchmark.h>

#include <QDir>

#include "formula/kvformulahost.h"
#include "framework/kvmessagebox.h"
#include "report/data/qrfixture.h"
#include "report/data/qrreportsource.h"
#include "report/data/qrsummary.h"
#include "support/testsupport.h"

namespace {

CKvqrData FullReport() {
  CKvqrData t = qrtest::MakeTable(CKvqrData::kMaxRows, CKvqrData::kMaxCols);
  // The number comes after three separators and repeats every 977 cells: cell 978 gives 978 % 977
  // = 1, so "12.50", and the largest is 976 * 12.5, "12200.00".
  for (int i = 0; i < t.m_arCell.size(); ++i)
    t.m_arCell[i] = QString(3, QChar(CKvqrData::kPartSep)) + QString::number(12.5 * (i % 977), 'f', 2);
  return t;
}

// Builds both source sets from one table in its constructor; dir is initialised first, so the
// paths there can use it.
struct Fixture {
  QString dir = kvtest::NewTempDir("bench-qrsum");
  Fixture() {
    SetKvReportSource(QrReportSource());
    CKvqrData t = FullReport();
    {
      CKvDatabase db;
      QDir().mkpath(dir + "/months");
      qrtest::CreateReportFile(&db, dir + "/months/2026.wtd");
      for (int m = 1; m <= 12; ++m) t.SaveToDb(nullptr, false, 3, QString::number(m), &db);
    }
    for (int y = 2017; y <= 2026; ++y) {
      // The remainder spreads the ten years over three folders, so the search has to descend: 2017
      // % 3 = 1 gives tree/1/2017/2017.wtd.
      const QString folder = dir + QStringLiteral("/tree/%1/%2").arg(y % 3).arg(y);
      QDir().mkpath(folder);
      CKvDatabase db;
      qrtest::CreateReportFile(&db, folder + QStringLiteral("/%1.wtd").arg(y));
      t.SaveToDb(nullptr, false, 3, QStringLiteral("1"), &db);
    }
  }
};

// Made on the first call and shared by both benchmarks; Sum calls it before its loop, which keeps
// the file writing out of the timing.
Fixture& Files() {
  static Fixture f;
  return f;
}

void Sum(benchmark::State& state, const QString& program, int expected) {
  Fixture& f = Files();
  const CKvqrData target = FullReport();
  CKvqrSummary summary;
  summary.m_sDataExt = QStringLiteral("wtd");
  summary.m_sYearFile = f.dir + QStringLiteral("/months/2026.wtd");
  summary.m_nTableNo = 3;
  summary.m_sSubNo = QStringLiteral("1");
  for (auto _ : state) {
    QStringList paths;
    // A wrong number of sources ends the run, since its time would not be comparable.
    if (!summary.RunProgram(program.arg(f.dir), &paths) || paths.size() != expected) {
      state.SkipWithError("the program found other sources");
      break;
    }
    // A fresh grid each iteration keeps sums from piling up across iterations. It takes the
    // target's size but blank texts.
    CKvQrGrid grid(CKvQrGrid::NoDate{});
    grid.Assign(QStringLiteral("目标"), target.m_nRowNum, target.m_nColNum, QStringList(target.m_arCell.size()));
    for (const QString& p : paths)
      if (!summary.AddSource(p, &grid, target.m_arNumFormat, {})) state.SkipWithError("a source failed");
    summary.CloseFiles();
  }
  // Items are sources added: 3 iterations of 12 months count as 36.
  state.SetItemsProcessed(state.iterations() * expected);
}

void BM_ReportSummary12Months(benchmark::State& state) {
  Sum(state, QStringLiteral("开始 账套位置 %1/months 年度 2026 母表号 3 子表号 * 结束"), 12);
}
BENCHMARK(BM_ReportSummary12Months)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportSummary10YearsInAFolderTree(benchmark::State& state) {
  Sum(state, QStringLiteral("开始 账套位置 %1/tree 年度 2017:2026 母表号 3 子表号 1 结束"), 10);
}
BENCHMARK(BM_ReportSummary10YearsInAFolderTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Exporting a list of 100,000 rows (--full; a tenth by default) and 10
// columns as a workbook and as text.
#include <benchmark/benchmark.h>

#include "benchsize.h"
#include "support/testsupport.h"
#include "ui/kvexcel.h"

namespace {

// Rows() builds the list on its first call and keeps it, so both benchmarks export the same data
// and making it stays outside their timed loops. Each loop then times only the writing, together
// with the small cost of Headers(). Throughput is counted in cells, not rows: a full run writes
// 100,000 * 10 = 1,000,000 of them per iteration.
int RowCount() { return kvbench::Scaled(100000); }
constexpr int kCols = 10;

const std::vector<QStringList>& Rows() {
  static std::vector<QStringList> rows = [] {
    std::vector<QStringList> r;
    r.reserve(RowCount());
    for (int i = 0; i < RowCount(); ++i) {
      QStringList row;
      row << QString::asprintf("%06d", i) << QStringLiteral("客户%1").arg(i % 977) << QStringLiteral("20261214");
      // Columns 3 to 9 hold amounts with two decimals: row 0 has 12.5 * 3 = 37.50 in column 3, and
      // the remainder keeps every amount at 450.00 or less.
      for (int c = 3; c < kCols; ++c) row << QString::number(12.5 * ((i + c) % 37), 'f', 2);
      r.push_back(row);
    }
    return r;
  }();
  return rows;
}

QStringList Headers() {
  QStringList h;
  for (int c = 0; c < kCols; ++c) h << QStringLiteral("栏%1").arg(c + 1);
  return h;
}

void BM_ExportListToXlsx(benchmark::State& state) {
  const auto& rows = Rows();
  const QString path = kvtest::NewTempDir("bench-xlsx") + "/list.xlsx";
  QList<bool> numeric;
  // Must match the columns Rows() fills with amounts.
  for (int c = 0; c < kCols; ++c) numeric << (c >= 3);
  for (auto _ : state)
    if (!KvExportTableToXlsx(path, Headers(), rows, numeric)) state.SkipWithError("export failed");
  state.SetItemsProcessed(state.iterations() * RowCount() * kCols);
}
BENCHMARK(BM_ExportListToXlsx)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ExportListToText(benchmark::State& state) {
  const auto& rows = Rows();
  const QString path = kvtest::NewTempDir("bench-txt") + "/list.txt";
  for (auto _ : state)
    if (!KvExportTableToText(path, Headers(), rows)) state.SkipWithError("export failed");
  state.SetItemsProcessed(state.iterations() * RowCount() * kCols);
}
BENCHMARK(BM_ExportListToText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

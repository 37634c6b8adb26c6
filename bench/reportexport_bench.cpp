// Exporting a full 900 x 60 report as a workbook (heights, widths, borders,
// alignment, number formats and fonts on every cell) and as text.
#include <benchmark/benchmark.h>

#include "report/data/kvqrdata.h"
#include "report/data/qrfixture.h"
#include "support/testsupport.h"

namespace {

// Both benchmarks export the same constant report, built on the first call and kept for the run,
// so neither times its making. Each takes a temporary directory of its own and names the same file
// in every iteration.
const CKvqrData& FullReport() {
  static const CKvqrData t = [] {
    CKvqrData r = qrtest::MakeTable(CKvqrData::kMaxRows, CKvqrData::kMaxCols);
    for (int i = 0; i < r.m_arCell.size(); ++i) {
      // Cells are stored row by row, so the remainder is the column and the quotient the row: with
      // 60 columns, cell 61 is row 1, column 1 and holds 12.5 * 61 = "762.50".
      const int col = i % r.m_nColNum;
      if (col == 0) {
        r.m_arCell[i] = QStringLiteral("\x1bG项目%1").arg(i / r.m_nColNum);
        r.m_arNumFormat[i] = {-1, 0};
      } else {
        r.m_arCell[i] = QString::number(12.5 * (i % 977), 'f', 2);
        r.m_arAlign[i] = {1, 0};
      }
    }
    return r;
  }();
  return t;
}

void BM_ReportExportXlsx(benchmark::State& state) {
  const CKvqrData& t = FullReport();
  const QString path = kvtest::NewTempDir("bench-qrxlsx") + "/report.xlsx";
  for (auto _ : state)
    if (!t.ExportExcel(path, 0)) state.SkipWithError("export failed");
  // An item is one cell, 900 * 60 = 54,000 for each export.
  state.SetItemsProcessed(state.iterations() * t.m_nRowNum * t.m_nColNum);
}
BENCHMARK(BM_ReportExportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReportExportText(benchmark::State& state) {
  const CKvqrData& t = FullReport();
  const QString path = kvtest::NewTempDir("bench-qrtxt") + "/report.txt";
  for (auto _ : state)
    if (!t.ExportText(path, 0)) state.SkipWithError("export failed");
  state.SetItemsProcessed(state.iterations() * t.m_nRowNum * t.m_nColNum);
}
BENCHMARK(BM_ReportExportText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

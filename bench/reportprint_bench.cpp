// Printing the largest report, 900 rows x 60 columns with texts (some with
// format codes and numbers), grid lines on every edge, thick and dotted
// lines and backgrounds, into a PDF on A4 with its two head rows, head
// column, tail row and tail column on every page; and cutting it into
// pages (the page grid and every page's cells).
#include <benchmark/benchmark.h>

#include <QFile>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "res/kvresid.h"
#include "support/testsupport.h"
#include "ui/kvprinterpaper.h"

namespace {

CKvqrDoc* Report() {
  static CKvqrDoc* doc = [] {
    auto* doc = new CKvqrDoc;
    doc->m_bAutoDelete = false;
    CKvqrData& d = doc->m_qrData;
    const int cols = CKvqrData::kMaxCols, rows = CKvqrData::kMaxRows;
    d.m_nColNum = cols;
    d.m_nRowNum = rows;
    d.m_arColWidth = QList<int>(cols, 250);
    d.m_arRowHeight = QList<int>(rows, 70);
    const int nodes = (cols + 1) * (rows + 1);
    d.m_arLineStyle = QList<KvqrPair>(nodes, KvqrPair{1, 1});
    d.m_arLineColor = QList<KvqrColorPair>(nodes, KvqrColorPair{0, 0});
    for (int i = 0; i < nodes; i += 7) d.m_arLineStyle[i] = {2, 3};
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const int i = r * cols + c;
        d.m_arBkColor.append(i % 5 == 0 ? 0xC0FFFF : 0xFFFFFF);
        d.m_arAlign.append({i % 4, i % 3});
        d.m_arSpanStart.append({c, r});
        d.m_arSpanEnd.append({c, r});
        d.m_arNumFormat.append(c % 2 ? KvqrPair{2, 2} : KvqrPair{-1, 0});
        d.m_arCell.append(c % 2 ? QString::number(r * 1000.5 + c)
                                : QStringLiteral("\x1bG项目\x1bH%1行\x1bQ255\x1c%2").arg(r).arg(c));
      }
    return doc;
  }();
  return doc;
}

void BM_ReportPrintToPdf(benchmark::State& state) {
  const QString path = kvtest::NewTempDir("bench_qrprint") + "/report.pdf";
  CKvqrDoc* doc = Report();
  CKvqrView view;
  doc->AddView(&view);
  CKvAppPrinter::Instance().SelectPdfFile(path);
  int pages = 0;
  for (auto _ : state) {
    if (!view.Print(ID_FILE_PRINT_DIRECT)) state.SkipWithError("printing failed");
    pages = view.m_nPrintPages;
  }
  state.counters["pages"] = pages;
  state.counters["pages/s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["PDF bytes"] = double(QFile(path).size());
  CKvAppPrinter::Instance().Reset();
  doc->RemoveView(&view);
}
BENCHMARK(BM_ReportPrintToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportPaginate(benchmark::State& state) {
  CKvqrDoc* doc = Report();
  int pages = 0;
  for (auto _ : state) {
    const QSize grid = doc->CountPages(doc->m_qrData.m_nPrintZoom);
    for (int a = 0; a < grid.width(); ++a)
      for (int b = 0; b < grid.height(); ++b) benchmark::DoNotOptimize(doc->GetPageCells(a, b));
    pages = grid.width() * grid.height();
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ReportPaginate)->Unit(benchmark::kMicrosecond);

}  // namespace

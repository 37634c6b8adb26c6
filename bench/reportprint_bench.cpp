// Printing the largest report (qrlargereport.h) into a PDF on A4 with its
// two head rows, head column, tail row and tail column on every page; and
// cutting it into pages (the page grid and every page's cells).
#include <benchmark/benchmark.h>

#include <QFile>

#include "qrlargereport.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "res/kvresid.h"
#include "support/testsupport.h"
#include "ui/kvprinterpaper.h"

namespace {

CKvqrDoc* Report() { return KvBenchLargeReport(); }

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

// The grid view of table forms on a document of 100,000 rows × 10 columns:
// opening the view and its first paint, a repaint after scrolling one page,
// and printing 1,000 pages (--full; 100 by default) into a PDF file (the default A4 print format,
// 36 rows a page). Each paint draws only the rows and columns in sight,
// straight from the document.
#include <benchmark/benchmark.h>

#include "benchsize.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "forms/formtestmodule.h"
#include "support/testsupport.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"

namespace {

constexpr int kRows = 100000;
constexpr int kExtraColumns = 6;  // with the four of the form: 10
int Pages() { return kvbench::Scaled(1000); }

formstest::TableDoc* Document() {
  static std::unique_ptr<formstest::TableDoc> doc = formstest::MakeTableDoc(kRows, kExtraColumns);
  return doc.get();
}

// Opening: the view laid out from the document (its totals included) on a
// window of 1280 × 800, then its first paint. Times in ms per iteration.
void BM_FormViewOpenAndFirstPaint(benchmark::State& state) {
  formstest::TableDoc* doc = Document();
  double openMs = 0, paintMs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    formstest::GridTestView view(doc);
    view.ResetState();
    openMs += t.nsecsElapsed() / 1e6;
    view.resize(1280, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) state.SkipWithError("no window");
    t.restart();
    view.UpdateScrollSizes(false);
    openMs += t.nsecsElapsed() / 1e6;
    view.m_nDrawnCells = 0;  // what this paint draws, not the exposure's
    t.restart();
    view.viewport()->repaint();
    paintMs += t.nsecsElapsed() / 1e6;
    if (view.m_nDrawnCells == 0) state.SkipWithError("nothing painted");
  }
  state.counters["open ms"] = openMs / state.iterations();
  state.counters["first paint ms"] = paintMs / state.iterations();
}
BENCHMARK(BM_FormViewOpenAndFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A page down and the repaint it causes, on a shown window.
void BM_FormViewRepaintAfterPageScroll(benchmark::State& state) {
  formstest::GridTestView view(Document());
  view.ResetState();
  view.resize(1280, 800);
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) state.SkipWithError("no window");
  view.UpdateScrollSizes(true);
  view.viewport()->repaint();
  double slowestMs = 0;
  for (auto _ : state) {
    view.m_nDrawnCells = 0;  // counted per repaint
    QElapsedTimer t;
    t.start();
    if (!view.ScrollRows(CKvFormGrid::SB_PAGEDOWN)) view.ScrollRows(CKvFormGrid::SB_TOP);
    view.verticalScrollBar()->setValue(view.GetFirstRow());
    view.viewport()->repaint();
    slowestMs = std::max(slowestMs, t.nsecsElapsed() / 1e6);
    if (view.m_nDrawnCells == 0) state.SkipWithError("nothing painted");
  }
  state.counters["rows a page"] = view.GetRowsPerPage(false);
  state.counters["slowest ms"] = slowestMs;
}
BENCHMARK(BM_FormViewRepaintAfterPageScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// Pages 1 to 1,000 of the document printed into one PDF file through the
// page painter, as the print job draws them.
void BM_FormViewPrint1000PagesToPdf(benchmark::State& state) {
  const QString pdf = kvtest::NewTempDir("bench_formview") + "/grid.pdf";
  formstest::GridTestView view(Document());
  view.ResetState();
  int rowsPerPage = 0;
  for (auto _ : state) {
    QPrinter printer(QPrinter::HighResolution);
    KvDevMode devMode;
    devMode.outputFile = pdf;
    if (!KvConfigurePrinter(&printer, devMode)) {
      state.SkipWithError("no PDF printer");
      break;
    }
    CKvPrintDoc doc(&printer);
    if (!doc.StartDoc()) {
      state.SkipWithError("no PDF file");
      break;
    }
    view.SetPrinterScales(doc.DC()->Metrics());
    rowsPerPage = view.GetRowsPerPage(true);
    for (int page = 1; page <= Pages(); ++page) {
      doc.StartPage();
      view.PrintPage(doc.DC(), page);
    }
    if (!doc.EndDoc()) state.SkipWithError("PDF not written");
  }
  state.counters["rows a page"] = rowsPerPage;
  state.counters["pages/s"] = benchmark::Counter(double(Pages()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["PDF MB"] = double(QFile(pdf).size()) / 1e6;
}
BENCHMARK(BM_FormViewPrint1000PagesToPdf)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

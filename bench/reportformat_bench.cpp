// Font formatting on the largest report, 900 rows x 60 columns, every cell
// with a text (half of them with format codes): bold applied to the whole
// table (with its undo record), and the format bar brought up to date with
// the whole table selected (the mixed set read from every cell).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "reportfill.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"

namespace {

// The largest report with the whole table selected.
void FillReport(CKvqrDoc* doc) {
  CKvqrData& d = doc->m_qrData;
  FillLargeReport(d);
  d.m_nSelMode = 2;
  d.m_nSelAnchorCol = d.m_nSelAnchorRow = 0;
  d.m_nSelEndCol = d.m_nColNum - 1;
  d.m_nSelEndRow = d.m_nRowNum - 1;
}

void BM_BoldWholeReport(benchmark::State& state) {
  CKvqrDoc doc;
  doc.m_bAutoDelete = false;
  FillReport(&doc);
  const QStringList original = doc.m_qrData.m_arCell;
  KvLogFont lf;
  KvColorRef cr;
  QString mixed;
  doc.GetSelectionFormat(&lf, &cr, &mixed);
  lf.lfWeight = 700;
  for (auto _ : state) {
    state.PauseTiming();
    doc.m_qrData.m_arCell = original;
    doc.m_undoStack.clear();
    state.ResumeTiming();
    if (!doc.ApplyFormat(lf, cr, QStringLiteral("\x1bG"))) state.SkipWithError("nothing formatted");
  }
  if (doc.m_undoStack.size() != 1) state.SkipWithError("not one undo record");
  state.SetItemsProcessed(state.iterations() * original.size());
}
BENCHMARK(BM_BoldWholeReport)->Unit(benchmark::kMillisecond);

void BM_RefreshFormatBarWholeTable(benchmark::State& state) {
  auto* doc = new CKvqrDoc;
  doc->m_bAutoDelete = false;
  FillReport(doc);
  {
    CKvqrChildFrm frame;
    frame.OnCreateClient(doc, [] { return new CKvqrView; });
    frame.resize(1280, 800);
    CKvqrView* view = frame.GetPanes()->Pane(0, 0);
    view->OnInitialUpdate();
    for (auto _ : state) view->RefreshFormatBar();
    if (doc->m_bBoldState) state.SkipWithError("a mixed table shown bold");
    state.SetItemsProcessed(state.iterations() * doc->m_qrData.m_arCell.size());
    delete frame.widget();
  }
  delete doc;
}
BENCHMARK(BM_RefreshFormatBarWholeTable)->Unit(benchmark::kMillisecond);

}  // namespace

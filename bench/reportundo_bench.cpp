// Undo of a whole-table delete in the largest report (900 rows x 60
// columns, every cell with a text): every cell string was emptied as one
// block change. Measured on the document alone, and through the sheet's
// undo command with the pane of 1280 x 800 pixels repainted at once.
// Each iteration redoes the delete outside the timing.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "reportfill.h"

namespace {

// The largest report, its text cells holding line breaks and formulas.
void FillReport(CKvqrData& d) {
  FillLargeReport(d);
  for (int r = 0; r < d.m_nRowNum; ++r)
    for (int c = 0; c < d.m_nColNum; c += 2)
      d.m_arCell[r * d.m_nColNum + c] = QStringLiteral("\x1bG项目\x1bH%1行\n第二行\x01=A%1\x01\x01%2").arg(r).arg(c);
}

// The whole table deleted as the delete command records it.
void DeleteAll(CKvqrDoc& doc) {
  const CKvqrData before = doc.m_qrData;
  for (QString& cell : doc.m_qrData.m_arCell) cell.clear();
  doc.PushBlockRecord(before, UNDO_BLOCK);
}

void BM_ReportUndoWholeTableDelete(benchmark::State& state) {
  CKvqrDoc doc;
  doc.m_bAutoDelete = false;
  FillReport(doc.m_qrData);
  DeleteAll(doc);
  for (auto _ : state) {
    doc.UndoStep(true);
    state.PauseTiming();
    doc.UndoStep(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReportUndoWholeTableDelete)->Unit(benchmark::kMillisecond);

void BM_ReportUndoWholeTableDeleteInSheet(benchmark::State& state) {
  auto* doc = new CKvqrDoc;
  doc->m_bAutoDelete = false;
  FillReport(doc->m_qrData);
  {
    CKvqrView view;
    doc->AddView(&view);
    view.resize(1280, 800);
    view.show();
    view.OnInitialUpdate();
    QApplication::processEvents();
    DeleteAll(*doc);
    for (auto _ : state) {
      view.OnEditUndo();
      state.PauseTiming();
      view.OnEditRedo();
      QApplication::processEvents();
      state.ResumeTiming();
    }
    doc->RemoveView(&view);
  }
  delete doc;
}
BENCHMARK(BM_ReportUndoWholeTableDeleteInSheet)->Unit(benchmark::kMillisecond);

}  // namespace

// Typing into the report sheet at its largest: 900 rows x 60 columns, every
// cell with a text (some with format codes and numbers), grid lines and
// backgrounds, in a pane of 1280 x 800 pixels. One iteration is one typed
// character from its key event to the pane repainted on the screen (the
// undo record, the insertion, the caret and the paint of the pane).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include "reportfill.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"

namespace {

void BM_ReportTypeOneCharacter(benchmark::State& state) {
  auto* doc = new CKvqrDoc;
  doc->m_bAutoDelete = false;
  FillLargeReport(doc->m_qrData);
  {
    CKvqrView view;
    doc->AddView(&view);
    view.resize(1280, 800);
    view.show();
    view.OnInitialUpdate();
    view.setFocus();
    QApplication::processEvents();
    CKvqrData& d = doc->m_qrData;
    // A cell in the middle of the pane, the caret after its text.
    view.SetCurrentCell(4, 10, false, 0);
    QApplication::processEvents();
    const QString original = doc->GetCellString(4, 10);
    const int caret = d.m_nCaretChar = doc->GetCellText(4, 10, 0).size();
    for (auto _ : state) {
      const int paints = view.PaintCount();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QApplication::sendEvent(&view, &press);
      QApplication::processEvents();  // the repaint
      state.PauseTiming();
      if (view.PaintCount() == paints) state.SkipWithError("the pane was not repainted");
      if (doc->GetCellString(4, 10) == original) state.SkipWithError("nothing was typed");
      d.m_arCell[10 * d.m_nColNum + 4] = original;
      d.m_nCaretChar = caret;
      state.ResumeTiming();
    }
    doc->RemoveView(&view);
  }
  delete doc;
}
BENCHMARK(BM_ReportTypeOneCharacter)->Unit(benchmark::kMillisecond);

}  // namespace

// The report sheet at its largest: 900 rows x 60 columns, every cell with a
// text (some with format codes and numbers), grid lines on every edge and
// backgrounds. The report is a file opened through the report template, as
// the report tree opens it, in its own window; its sheet pane shows about
// 1280 x 800 pixels. Measured: the first paint, and the repaint after one
// page down (the scroll bar's page step) at every zoom of the format bar,
// chosen in its zoom box. Each paint covers only the cells in sight.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrdoctemplate.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "reportfill.h"
#include "support/testsupport.h"

namespace {

// The large report as a report file, written once for the run.
QString ReportFile() {
  static const QString path = [] {
    CKvqrData d;
    FillLargeReport(d);
    const QString p = kvtest::NewTempDir("bench_sheet") + "/大报表.QJR";
    return d.SaveFile(p) ? p : QString();
  }();
  return path;
}

// The report's window, opened through the template and shown, with its
// sheet pane sized to 1280 x 800.
struct ReportWindow {
  CKvqrDocTemplate tpl;
  CKvqrDoc* doc = nullptr;
  QWidget* frame = nullptr;
  CKvqrView* pane = nullptr;

  bool Open() {
    const QString path = ReportFile();
    if (path.isEmpty()) return false;
    doc = qobject_cast<CKvqrDoc*>(tpl.OpenReport(path, false, -1, QString(), false, true));
    if (!doc || doc->GetFrames().isEmpty()) return false;
    frame = dynamic_cast<QWidget*>(doc->GetFrames().first());
    for (CKvViewBase* v : doc->GetViews())
      if ((pane = dynamic_cast<CKvqrView*>(v))) break;
    if (!frame || !pane) return false;
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame)) return false;
    // Grow the window by what the pane lacks of 1280 x 800.
    for (int i = 0; i < 3; ++i) {
      const QSize lack = QSize(1280, 800) - pane->viewport()->size();
      if (lack.isNull()) break;
      frame->resize(frame->size() + lack);
      QApplication::processEvents();
    }
    pane->setFocus();
    QApplication::processEvents();
    return true;
  }
  ~ReportWindow() {
    if (doc) {
      doc->m_bReadOnly = true;  // closes without asking to save the zoom
      tpl.CloseAllDocuments();
      QApplication::processEvents();
    }
  }
  // The zoom chosen in the format bar's zoom box, as the user picks it.
  bool ChooseZoom(int zoom) {
    auto* child = dynamic_cast<CKvqrChildFrm*>(doc->GetFrames().first());
    QComboBox* box = child && child->GetFormatBar() ? child->GetFormatBar()->ZoomBox() : nullptr;
    if (!box) return false;
    const int index = box->findText(QString::number(zoom) + u'%', Qt::MatchEndsWith);
    if (index < 0) return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    QApplication::processEvents();
    return doc->m_qrData.m_nZoom == zoom;
  }
  // One page down on the scroll bar; back to the top at the end.
  void PageDown() {
    QScrollBar* bar = pane->verticalScrollBar();
    const int before = bar->value();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    if (bar->value() == before) bar->triggerAction(QAbstractSlider::SliderToMinimum);
  }
};

void BM_ReportSheetFirstPaint(benchmark::State& state) {
  ReportWindow w;
  if (!w.Open()) {
    state.SkipWithError("no report window");
    return;
  }
  for (auto _ : state) {
    w.pane->viewport()->repaint();
  }
  state.counters["pane w"] = w.pane->viewport()->width();
  state.counters["pane h"] = w.pane->viewport()->height();
}
BENCHMARK(BM_ReportSheetFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the zoom in per cent. The counter "slowest ms" is the slowest
// repaint of the run; the time per iteration is the mean.
void BM_ReportSheetPageScroll(benchmark::State& state) {
  ReportWindow w;
  if (!w.Open() || !w.ChooseZoom(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no report window at that zoom");
    return;
  }
  w.pane->viewport()->repaint();
  const int paintsBefore = w.pane->PaintCount();
  double slowestMs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    w.PageDown();
    slowestMs = std::max(slowestMs, t.nsecsElapsed() / 1e6);
  }
  if (w.pane->PaintCount() - paintsBefore < state.iterations()) state.SkipWithError("a page down painted nothing");
  state.counters["slowest ms"] = slowestMs;
}
BENCHMARK(BM_ReportSheetPageScroll)
    ->DenseRange(25, 200, 25)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(60);

}  // namespace

// The report sheet at its largest: 900 rows x 60 columns, every cell with a
// text (some with format codes and numbers), grid lines on every edge and
// backgrounds. A pane of 1280 x 800 pixels: the first paint, and the
// repaint after scrolling one page down at 100 % and at 50 % zoom. Each
// paint covers only the cells in sight.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "qrlargereport.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrpaint.h"
#include "report/view/kvqrsheetgeom.h"

namespace {

CKvqrDoc* Report() { return KvBenchLargeReport(); }

struct Pane {
  CKvqrSheetGeometry geom;
  CKvqrTextMeasurer measurer;
  KvqrPaneState state;
  QImage image{1280, 800, QImage::Format_RGB32};
  explicit Pane(int zoom) {
    CKvqrDoc* doc = Report();
    doc->m_qrData.m_nZoom = zoom;
    geom.SetScale(CKvqrDoc::kScreenScale, CKvqrDoc::kScreenScale);
    geom.SetData(&doc->m_qrData);
    geom.SetClientSize(image.size());
    state.doc = doc;
    state.geom = &geom;
    state.measurer = &measurer;
    state.hasFocus = true;
  }
  void Paint() {
    QPainter p(&image);
    KvqrPaintPane(p, state);
  }
};

void BM_ReportSheetFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    Pane pane(100);
    pane.Paint();
  }
}
BENCHMARK(BM_ReportSheetFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ReportSheetPageScroll(benchmark::State& state) {
  Pane pane(static_cast<int>(state.range(0)));
  pane.Paint();
  for (auto _ : state) {
    if (!pane.geom.OnVScroll(CKvqrSheetGeometry::SB_PAGEDOWN)) pane.geom.OnVScroll(CKvqrSheetGeometry::SB_TOP);
    pane.Paint();
  }
}
BENCHMARK(BM_ReportSheetPageScroll)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

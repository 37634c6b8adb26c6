// The report sheet at its largest: 900 rows x 60 columns, every cell with a
// text (some with format codes and numbers), grid lines on every edge and
// backgrounds. A pane of 1280 x 800 pixels: the first paint, and the
// repaint after scrolling one page down at 100 % and at 50 % zoom. Each
// paint covers only the cells in sight.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrpaint.h"
#include "report/view/kvqrsheetgeom.h"

namespace {

CKvqrDoc* Report() {
  static CKvqrDoc* doc = [] {
    auto* doc = new CKvqrDoc;
    doc->m_bAutoDelete = false;
    CKvqrData& d = doc->m_qrData;
    const int cols = CKvqrData::kMaxCols, rows = CKvqrData::kMaxRows;
    d.m_nColNum = cols;
    d.m_nRowNum = rows;
    d.m_arColWidth = QList<int>(cols, 300);
    d.m_arRowHeight = QList<int>(rows, 70);
    const int cells = cols * rows, nodes = (cols + 1) * (rows + 1);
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

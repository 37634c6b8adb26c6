// A report file opened as a report document and shown: whatever the bytes,
// the reader refuses them or the sheet lays out, paints a pane (scrolled to
// its far corner too) and counts and cuts the print pages in bounded time,
// with no overflow on the way. The reader's own target cannot see what the
// values it accepts do to the sheet.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrpaint.h"
#include "report/view/kvqrsheetgeom.h"
#include "reportfuzz.h"

namespace {

// Run widths from the characters (8 a single-byte one, 16 another), the
// font's height high: the layout without the cost of real glyphs.
class FixedMeasurer : public CKvqrTextMeasurer {
 public:
  QSize Extent(QStringView run, const KvLogFont& lf) const override {
    qint64 w = 0;
    for (const QChar c : run) w += c.unicode() < 0x80 ? 8 : 16;
    return {int(qMin<qint64>(w, 1 << 20)), lf.lfHeight};
  }
  int FontHeight(const KvLogFont& lf) const override { return lf.lfHeight; }
  int Descent(const KvLogFont&) const override { return 0; }
};

QApplication& App() {
  static int argc = 1;
  static char name[] = "fuzz_qjrview";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  App();
  kvfuzz::QuietMessageBoxes();
  kvfuzz::ReportBytes input(data, size);
  CKvArchiveReader reader = input.Reader();
  CKvqrDoc doc;
  CKvqrData& d = doc.m_qrData;
  if (!d.ReadArchive(reader)) return 0;
  // What the reader accepted is what the program itself could have written.
  if (!d.AreValuesWithinLimits() || !d.CheckShape().isEmpty()) __builtin_trap();

  static const FixedMeasurer measurer;
  CKvqrSheetGeometry geom;
  geom.SetScale(CKvqrDoc::kScreenScale, CKvqrDoc::kScreenScale);
  geom.SetData(&d);
  geom.SetClientSize({320, 200});
  KvqrPaneState state;
  state.doc = &doc;
  state.geom = &geom;
  state.measurer = &measurer;
  state.hasFocus = true;
  QImage img(320, 200, QImage::Format_RGB32);
  {
    QPainter p(&img);
    KvqrPaintPane(p, state);
  }
  geom.SetFirstCell(d.m_nColNum - 1, d.m_nRowNum - 1);
  {
    QPainter p(&img);
    KvqrPaintPane(p, state);
  }
  const QSize total = geom.TotalSize(QSize(320, 200));
  if (total.width() < 0 || total.height() < 0) __builtin_trap();

  // The page grid and the body cells of its corner pages.
  for (const bool byColumn : {false, true}) {
    doc.m_bPrintByColumn = byColumn;
    doc.m_bPrintByRow = !byColumn;
    const QSize pages = doc.CountPages(d.m_nPrintZoom);
    if (pages.width() < 0 || pages.height() < 0 || pages.width() > d.m_nColNum + 1 || pages.height() > d.m_nRowNum + 1)
      __builtin_trap();
    for (const int a : {0, pages.width() - 1})
      for (const int b : {0, pages.height() - 1}) {
        const KvqrRect r = doc.GetPageCells(a, b);
        if (r.left < 0 || r.top < 0 || r.right > d.m_nColNum || r.bottom > d.m_nRowNum) __builtin_trap();
      }
  }
  return 0;
}

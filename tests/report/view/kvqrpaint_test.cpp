// The text engine, border lines and the paint of a report pane.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <QPainter>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrpaint.h"
#include "report/view/kvqrsheetgeom.h"
#include "ui/kvfontdlg.h"
#include "util/kvgbk.h"
#include "util/numbertext.h"

namespace {

const QString kEsc(QChar(27));
const QString kFs(QChar(28));

// 8 pixels a single-byte character, 16 a double-byte one, the font's height
// high; remembers what it measured.
class FakeMeasurer : public CKvqrTextMeasurer {
 public:
  QSize Extent(QStringView run, const KvLogFont& lf) const override {
    runs.append(run.toString());
    fonts.append(lf);
    int w = 0;
    for (const QChar c : run) w += c.unicode() < 0x80 ? 8 : 16;
    return {w, lf.lfHeight};
  }
  int FontHeight(const KvLogFont& lf) const override { return lf.lfHeight; }
  int Descent(const KvLogFont&) const override { return 0; }
  mutable QStringList runs;
  mutable QList<KvLogFont> fonts;
};

KvqrTextResult Measure(const QString& text, double zoom = 1.0, const FakeMeasurer* m = nullptr) {
  static FakeMeasurer own;
  KvqrTextJob job;
  job.text = text;
  job.zoom = zoom;
  return KvqrFormattedText(nullptr, job, m ? *m : own);
}

TEST(QrTextEngine, RunsAndFormatCodes) {
  FakeMeasurer m;
  const KvqrTextResult two = Measure("ab" + kEsc + "Gcd", 1.0, &m);
  EXPECT_EQ(m.runs, QStringList({"ab", "cd"}));
  EXPECT_EQ(m.fonts[0].lfWeight, 400);
  EXPECT_EQ(m.fonts[1].lfWeight, 700);
  EXPECT_EQ(two.width, 32);
  EXPECT_EQ(two.height, 14);
  EXPECT_EQ(two.plain, "abcd");
  EXPECT_EQ(two.index, 4);

  EXPECT_EQ(Measure(kEsc + "P28" + kFs + "x").height, 28);
  EXPECT_EQ(Measure(kEsc + "P28" + kFs + "x", 0.5).height, 14);
  EXPECT_EQ(Measure(kEsc + "Ox").plain, "Ox");  // no FS: the letter is text
  EXPECT_EQ(Measure(kEsc + "P" + kFs + "x").height, 14);  // an empty value changes nothing
  EXPECT_EQ(Measure("ab" + kEsc).plain, "ab");
  EXPECT_EQ(Measure("").height, 14);  // nothing shown: the font's height
  EXPECT_EQ(Measure("").width, 0);
  const KvqrTextResult face = Measure(kEsc + "O黑体" + kFs + kEsc + "Q255" + kFs + "中");
  EXPECT_EQ(face.font.lfFaceName, "黑体");
  EXPECT_EQ(face.color, QColor(255, 0, 0));
  EXPECT_EQ(face.width, 16);
}

TEST(QrTextEngine, PageCharactersAreReplacedWhenPrintingAndRemovedOnTheScreen) {
  FakeMeasurer m;
  KvqrTextJob job;
  job.text = QString("第") + QChar(20) + "页共" + QChar(21) + "页";
  EXPECT_EQ(KvqrFormattedText(nullptr, job, m).plain, "第页共页");
  job.printing = true;
  job.page = 3;
  job.pages = 12;
  EXPECT_EQ(KvqrFormattedText(nullptr, job, m).plain, "第3页共12页");
}

// An ESC before a page character is a code of no effect (an ESC and any
// character up to I), as the cleaning, the caret's positions and the
// formatting read it: the screen, a printed page and the positions all show
// the text around it. A page character standing as text after a whole code
// is still the page's number.
TEST(QrTextEngine, AnEscBeforeAPageCharacterIsReadAsACodeByEveryReader) {
  const QString page(QChar(20)), pages(QChar(21));
  FakeMeasurer m;
  const struct {
    QString text;
    QString shown;
  } cases[] = {
      {"ab" + kEsc + page + "cd", "abcd"},
      {"ab" + kEsc + pages + "cd", "abcd"},
      {kEsc + page + kEsc + pages, ""},
      {kEsc + "G" + kEsc + page + "中" + kEsc + "H", "中"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toUtf8().toHex(' ').toStdString());
    EXPECT_EQ(CKvqrData::DropCutFormatCodes(c.text), c.text);
    KvqrTextJob job;
    job.text = c.text;
    EXPECT_EQ(KvqrFormattedText(nullptr, job, m).plain, c.shown);
    job.printing = true;
    job.page = 12;  // two digits: a page number read as a code would leave its second one
    job.pages = 15;
    EXPECT_EQ(KvqrFormattedText(nullptr, job, m).plain, c.shown);
    EXPECT_EQ(KvqrVisibleText(c.text), c.shown);
    QString visible = c.text;
    int width = 1000;
    CKvqrDoc::StripFormatCodes(&visible, &width);
    EXPECT_EQ(visible, c.shown);
    EXPECT_EQ(width, kvgbk::Length(c.shown));
  }
  KvqrTextJob job;
  job.text = kEsc + "G" + page + "/" + pages;
  job.printing = true;
  job.page = 12;
  job.pages = 15;
  EXPECT_EQ(KvqrFormattedText(nullptr, job, m).plain, "12/15");
}

TEST(QrTextEngine, HitTestFindsTheCharacterUnderX) {
  FakeMeasurer m;
  KvqrTextJob job;
  job.text = "ab中c";  // a 0..7, b 8..15, 中 16..31, c 32..39
  job.hitTest = true;
  struct Case {
    int x, index, width;
  } cases[] = {{0, 0, 0}, {7, 0, 0}, {8, 1, 8}, {15, 1, 8}, {30, 2, 16}, {33, 3, 32}, {99, 4, 40}};
  for (const Case& c : cases) {
    job.hitX = c.x;
    const KvqrTextResult r = KvqrFormattedText(nullptr, job, m);
    EXPECT_EQ(r.index, c.index) << c.x;  // before the character under x, not the nearer edge
    EXPECT_EQ(r.width, c.width) << c.x;
  }
}

TEST(QrTextEngine, FirstCharacterLimitAndSelectionCutRuns) {
  FakeMeasurer m;
  KvqrTextJob job;
  job.text = "abcdef";
  job.firstChar = 2;
  job.limit = 4;
  KvqrTextResult r = KvqrFormattedText(nullptr, job, m);
  EXPECT_EQ(r.plain, "cd");
  EXPECT_EQ(r.index, 4);
  EXPECT_EQ(r.width, 16);

  m.runs.clear();
  job = KvqrTextJob();
  job.text = "ab中文cd";
  job.selStart = 4;
  job.selEnd = 1;
  r = KvqrFormattedText(nullptr, job, m);
  EXPECT_EQ(m.runs, QStringList({"a", "b中文", "cd"}));
  job.limit = 0;
  EXPECT_EQ(KvqrFormattedText(nullptr, job, m).width, 0);
}

TEST(QrTextEngine, SelectedCellsAndTextRangesAreDrawnInPartnerColours) {
  FakeMeasurer m;
  QImage img(60, 20, QImage::Format_RGB32);
  img.fill(Qt::gray);
  QPainter p(&img);
  KvqrTextJob job;
  job.text = "abcd";
  job.draw = true;
  job.origin = QPoint(0, 18);
  job.clip = QRect(0, 0, 60, 20);
  job.textColor = Qt::black;
  job.bkColor = Qt::white;
  job.selStart = 1;
  job.selEnd = 2;
  KvqrFormattedText(&p, job, m);
  p.end();
  EXPECT_EQ(img.pixelColor(8 + 4, 1), QColor(Qt::black));   // the selected "b" on black
  EXPECT_EQ(img.pixelColor(16 + 4, 1), QColor(Qt::white));  // the rest on white
  EXPECT_EQ(img.pixelColor(50, 1), QColor(Qt::white));      // filled to the clip's edge

  QImage paper(60, 20, QImage::Format_RGB32);
  QPainter pp(&paper);
  job.selStart = job.selEnd = 0;
  job.cellSelected = true;
  job.printing = true;  // never inverted on paper
  EXPECT_EQ(KvqrFormattedText(&pp, job, m).color, QColor(Qt::black));
  job.printing = false;
  EXPECT_EQ(KvqrFormattedText(&pp, job, m).color, QColor(Qt::white));
}

TEST(QrGapMarkers, EachDoubleByteCharacterStandsAlone) {
  const QString I = kEsc + "I";
  struct Case {
    QString in, out;
    int n;
  } cases[] = {
      {"ab 中文c", "ab" + I + "中" + I + "文" + I + "c", 3},
      {"abc", "abc", 0},
      {"a  b", "a" + I + "b", 1},
      {kEsc + "G中", kEsc + "G中", 0},
      {"中" + kEsc + "O", "中" + I, 1},  // an unfinished code ends the work
  };
  for (const Case& c : cases) {
    QString t = c.in;
    EXPECT_EQ(CKvqrDoc::InsertGapMarkers(&t), c.n) << c.in.toStdString();
    EXPECT_EQ(t, c.out) << c.in.toStdString();
  }
}

// Which pixels of a row (or column) of the image are `color`.
QString Covered(const QImage& img, bool horizontal, int at, const QColor& color) {
  QString s;
  const int n = horizontal ? img.width() : img.height();
  for (int i = 0; i < n; ++i)
    s += img.pixelColor(horizontal ? i : at, horizontal ? at : i) == color ? QLatin1Char('#') : QLatin1Char('.');
  return s;
}

TEST(QrBorderLines, EndPointsArePinned) {
  struct Case {
    int style;
    QString row9, row10, row11;
  } cases[] = {
      {0, "................", "................", "................"},
      {1, "................", "..########......", "................"},
      {2, ".########.......", ".########.......", ".########......."},
      {3, "................", "..###...##......", "................"},
      {7, "................", "..########......", "................"},
  };
  for (const Case& c : cases) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    KvqrDrawBorderLine(p, {2, 10}, {10, 10}, c.style, Qt::red, 1);  // (10, 10) is not painted
    p.end();
    EXPECT_EQ(Covered(img, true, 9, Qt::red), c.row9) << c.style;
    EXPECT_EQ(Covered(img, true, 10, Qt::red), c.row10) << c.style;
    EXPECT_EQ(Covered(img, true, 11, Qt::red), c.row11) << c.style;
  }
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  KvqrDrawBorderLine(p, {4, 1}, {4, 7}, 1, Qt::blue, 1);
  KvqrDrawBorderLine(p, {8, 1}, {8, 13}, 3, Qt::blue, 2);  // dotted stays one pen wide: 2 on paper
  p.end();
  EXPECT_EQ(Covered(img, false, 4, Qt::blue), ".######.........");
  EXPECT_EQ(Covered(img, false, 7, Qt::blue), "###...###.......");
  EXPECT_EQ(Covered(img, false, 8, Qt::blue), "###...###.......");
  EXPECT_EQ(Covered(img, false, 9, Qt::blue), "................");
}

// A small report in a pane of 300 x 120 pixels.
struct PaneFixture {
  CKvqrDoc doc;
  CKvqrSheetGeometry geom;
  FakeMeasurer measurer;
  KvqrPaneState state;
  PaneFixture(int cols, int rows) {
    CKvqrData& d = doc.m_qrData;
    d.m_nColNum = cols;
    d.m_nRowNum = rows;
    d.m_arColWidth = QList<int>(cols, 300);
    d.m_arRowHeight = QList<int>(rows, 70);
    const int cells = cols * rows, nodes = (cols + 1) * (rows + 1);
    d.m_arBkColor = QList<KvColorRef>(cells, 0xFFFFFF);
    d.m_arAlign = QList<KvqrPair>(cells, KvqrPair{});
    d.m_arNumFormat = QList<KvqrPair>(cells, KvqrPair{-1, 0});
    d.m_arLineStyle = QList<KvqrPair>(nodes, KvqrPair{1, 1});
    d.m_arLineColor = QList<KvqrColorPair>(nodes, KvqrColorPair{0, 0});
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        d.m_arSpanStart.append({c, r});
        d.m_arSpanEnd.append({c, r});
        d.m_arCell.append(QString("c%1r%2").arg(c).arg(r));
      }
    geom.SetScale(CKvqrDoc::kScreenScale, CKvqrDoc::kScreenScale);
    geom.SetData(&d);
    geom.SetClientSize({300, 120});
    state.doc = &doc;
    state.geom = &geom;
    state.measurer = &measurer;
    state.palette.setColor(QPalette::Base, Qt::white);
    state.palette.setColor(QPalette::Text, Qt::black);
    state.palette.setColor(QPalette::Highlight, Qt::blue);
    state.palette.setColor(QPalette::Button, Qt::lightGray);
  }
  QImage Paint() {
    QImage img(300, 120, QImage::Format_RGB32);
    img.fill(Qt::green);
    QPainter p(&img);
    KvqrPaintPane(p, state);
    return img;
  }
};

TEST(QrPanePaint, OnlyTheCellsInSightAreMeasured) {
  PaneFixture f(20, 20);
  f.geom.SetFirstCell(5, 3);
  f.Paint();
  for (const QString& run : f.measurer.runs) {
    const int c = run.mid(1, run.indexOf('r') - 1).toInt();
    const int r = run.mid(run.indexOf('r') + 1).toInt();
    EXPECT_TRUE(c >= 5 && c <= 7 && r >= 3 && r <= 7) << run.toStdString();
  }
  EXPECT_TRUE(f.measurer.runs.contains("c5r3"));
}

TEST(QrPanePaint, HeadersBackgroundsAndTheAreaBeyondTheTable) {
  PaneFixture f(1, 1);  // one cell 113 x 26 at (30, 20)
  f.doc.m_qrData.m_arBkColor[0] = 0x00FFFF;  // yellow
  const QImage img = f.Paint();
  EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::lightGray));  // corner box face
  EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));         // its light edge
  EXPECT_EQ(img.pixelColor(29, 10), QColor(Qt::black));       // its dark edge
  EXPECT_EQ(img.pixelColor(100, 22), QColor(Qt::yellow));
  EXPECT_EQ(img.pixelColor(250, 60), QColor(Qt::white));      // beyond the table
  EXPECT_EQ(img.pixelColor(80, 100), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(30, 30), QColor(Qt::black));       // the left border line
}

TEST(QrPanePaint, TheCurrentCellFrameOnlyInThePaneWithTheFocus) {
  PaneFixture f(2, 2);
  const QPoint frame(30 + 2 + 40, 20 + 2);  // the frame 2 pixels inside cell (0, 0)
  EXPECT_NE(f.Paint().pixelColor(frame), QColor(Qt::blue));
  f.state.hasFocus = true;
  EXPECT_EQ(f.Paint().pixelColor(frame), QColor(Qt::blue));
}

TEST(QrPanePaint, ASelectedCellIsInvertedOnTheScreen) {
  PaneFixture f(2, 1);
  CKvqrData& d = f.doc.m_qrData;
  d.m_nSelMode = 2;
  d.m_nSelAnchorCol = d.m_nSelEndCol = 1;
  const QImage img = f.Paint();
  EXPECT_EQ(img.pixelColor(30 + 113 + 60, 22), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(30 + 60, 22), QColor(Qt::white));
}

// The rows of an image with a pixel other than white.
int InkHeight(const QImage& img) {
  int top = -1, bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != QColor(Qt::white)) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return top < 0 ? 0 : bottom - top + 1;
}

// A run is drawn in its own font, whatever font the painter starts with
// (a fresh painter holds the application's).
TEST(QrTextEngine, RunsAreDrawnInTheirOwnFont) {
  CKvqrTextMeasurer m;
  for (const int height : {6, 14, 40}) {
    KvLogFont lf = KvqrCellFont(1.0);
    lf.lfHeight = height;
    QImage drawn(300, 80, QImage::Format_RGB32), expected(300, 80, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    expected.fill(Qt::white);
    {
      QPainter p(&drawn);
      p.setPen(Qt::black);
      m.DrawRun(&p, QPoint(5, 60), u"8888", lf);
    }
    {
      QPainter p(&expected);
      p.setPen(Qt::black);
      p.setFont(m.Font(lf));
      p.drawText(QPoint(5, 60), "8888");
    }
    EXPECT_EQ(InkHeight(drawn), InkHeight(expected)) << height;
    EXPECT_EQ(drawn, expected) << height;
  }
}

// The pane painted with the fonts' own metrics at a zoom.
QImage PaintWith(PaneFixture& f, const CKvqrTextMeasurer& m, int zoom) {
  f.doc.m_qrData.m_nZoom = zoom;
  f.geom.Relayout();
  f.state.measurer = &m;
  return f.Paint();
}

// The rectangle of the pixels other than white.
QRect Ink(const QImage& img) {
  QRect ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != QColor(Qt::white)) ink |= QRect(x, y, 1, 1);
  return ink;
}

TEST(QrPanePaint, QuickSmallTextsOnlyAtSmallSizesAndInTheirGlyphsPlace) {
  PaneFixture f(2, 2);
  f.doc.m_qrData.m_arCell[0] = "8888888888";
  f.doc.m_qrData.m_arCell[1] = kEsc + "G项目" + kEsc + "H12行" + kEsc + "Q255" + kFs + "5";
  CKvqrTextMeasurer exact;  // as printing measures
  CKvqrTextMeasurer quick;
  quick.SetQuickSmallTexts(true);
  // Larger sizes: the same pixels either way.
  for (const int zoom : {75, 100, 200}) EXPECT_EQ(PaintWith(f, quick, zoom), PaintWith(f, exact, zoom)) << zoom;
  EXPECT_FALSE(quick.QuickSmall(KvqrCellFont(0.75)));
  for (const double zoom : {0.25, 0.5}) {
    ASSERT_TRUE(quick.QuickSmall(KvqrCellFont(zoom))) << zoom;
    EXPECT_FALSE(exact.QuickSmall(KvqrCellFont(zoom))) << zoom;
    EXPECT_NE(PaintWith(f, quick, int(zoom * 100)), PaintWith(f, exact, int(zoom * 100))) << zoom;
  }
  // A small run: the glyphs where the shaped run has them (each put on a
  // whole pixel), in the pen's colour, its width the sum of the advances.
  const KvLogFont low = KvqrCellFont(0.25);
  for (const auto& [run, font] : {std::pair{QString("12345.50"), low}, std::pair{QString("项目12行"), low},
                                  std::pair{QString("1,001.50"), KvqrCellFont(0.5)},
                                  std::pair{QString("项目12行"), KvqrCellFont(0.5)}}) {
    QImage shaped(120, 30, QImage::Format_RGB32), composed(120, 30, QImage::Format_RGB32);
    for (auto [img, m] : {std::pair{&shaped, &exact}, std::pair{&composed, &quick}}) {
      img->fill(Qt::white);
      QPainter p(img);
      p.setPen(QColor(200, 0, 0));
      m->DrawRun(&p, QPoint(10, 20), run, font);
    }
    const QRect a = Ink(shaped), b = Ink(composed);
    ASSERT_FALSE(b.isEmpty()) << run.toStdString();
    EXPECT_LE(qAbs(a.left() - b.left()), 1) << run.toStdString();
    EXPECT_LE(qAbs(a.right() - b.right()), 1) << run.toStdString();
    EXPECT_LE(qAbs(a.top() - b.top()), 1) << run.toStdString();
    EXPECT_LE(qAbs(a.bottom() - b.bottom()), 1) << run.toStdString();
    EXPECT_LE(qAbs(quick.Extent(run, font).width() - exact.Extent(run, font).width()), 1) << run.toStdString();
    for (int y = b.top(); y <= b.bottom(); ++y)
      for (int x = b.left(); x <= b.right(); ++x) {
        const QColor c = composed.pixelColor(x, y);
        EXPECT_TRUE(c.green() == c.blue() && c.red() >= c.green()) << x << "," << y;
      }
  }
  // A run cut by a clip keeps inside it.
  QImage clipped(120, 30, QImage::Format_RGB32);
  clipped.fill(Qt::white);
  {
    QPainter p(&clipped);
    p.setPen(Qt::black);
    const QRect clip(12, 0, 6, 30);
    quick.DrawRun(&p, QPoint(10, 20), u"88888888", low, &clip);
  }
  EXPECT_TRUE(QRect(12, 0, 6, 30).contains(Ink(clipped)));
}

// Paper shows every glyph as shaped, though it is printed with the
// screen's measurer: small texts on a page as the exact measurer draws them.
TEST(QrPanePaint, APrintedBlockKeepsSmallTextsAsShaped) {
  PaneFixture f(2, 2);
  f.doc.m_qrData.m_arCell[0] = "8888888888";
  f.doc.m_qrData.m_arCell[3] = kEsc + "G项目" + kEsc + "H12行" + kEsc + "Q255" + kFs + "5";
  KvqrPrintPage page;
  page.colPos = {0, 60, 120};
  page.rowPos = {0, 20, 40};
  page.fontZoom = 0.4;  // the default font 5 pixels high
  page.pageRect = QRect(0, 0, 130, 50);
  auto print = [&](const CKvqrTextMeasurer& m) {
    KvqrPaneState state = f.state;
    state.measurer = &m;
    QImage img(130, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    KvqrPrintCellBlock(p, state, page, KvqrRect{0, 0, 2, 2}, true, true);
    return img;
  };
  CKvqrTextMeasurer exact;
  CKvqrTextMeasurer quick;
  quick.SetQuickSmallTexts(true);
  ASSERT_TRUE(quick.QuickSmall(KvqrCellFont(0.4)));
  const QImage printed = print(quick);
  EXPECT_EQ(printed, print(exact));
  EXPECT_TRUE(quick.QuickSmall(KvqrCellFont(0.4)));  // the screen's again afterwards
  EXPECT_FALSE(Ink(printed.copy(5, 5, 50, 12)).isEmpty());
}

// The screen's measurer keeps laid-out texts between paints: an edited
// cell, another colour, font size or zoom shows as a measurer that never
// saw the old text would paint it.
TEST(QrPanePaint, ARepaintShowsTheEditedTextFontAndZoom) {
  PaneFixture f(2, 2);
  CKvqrTextMeasurer screen;
  screen.SetQuickSmallTexts(true);
  const QImage before = PaintWith(f, screen, 100);
  struct Change {
    const char* what;
    QString text;
    int zoom;
  };
  const Change changes[] = {{"text", "c0r0 edited", 100},
                            {"colour", kEsc + "Q255" + kFs + "c0r0 edited", 100},
                            {"size", kEsc + "P28" + kFs + "c0r0 edited", 100},
                            {"zoom", kEsc + "P28" + kFs + "c0r0 edited", 75},
                            {"zoom low", kEsc + "P8" + kFs + "c0r0 edited", 25},
                            {"low text", "c0r0", 25}};
  QImage last = before;
  for (const Change& c : changes) {
    f.doc.m_qrData.m_arCell[0] = c.text;
    const QImage now = PaintWith(f, screen, c.zoom);
    CKvqrTextMeasurer fresh;
    fresh.SetQuickSmallTexts(true);
    EXPECT_EQ(now, PaintWith(f, fresh, c.zoom)) << c.what;
    EXPECT_NE(now, last) << c.what;
    last = now;
  }
}

// The sheet's form of a cell is kept between paints: whatever changes the
// cell, its number format or the edit state shows at once, as a document
// that never showed the cell would show it.
TEST(QrPanePaint, TheShownFormOfACellFollowsItsTextFormatAndEditState) {
  PaneFixture f(2, 1);
  CKvqrData& d = f.doc.m_qrData;
  d.m_arCell[0] = "1234.5";
  d.m_arNumFormat[0] = {2, 2};
  auto fresh = [&] {
    CKvqrDoc other;
    other.m_qrData = d;
    other.m_nEditState = f.doc.m_nEditState;
    return other.GetCellDisplayText(0, 0, true, true);
  };
  const QString sub = QString(QChar(CKvqrData::kPartSep));
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"assigned", [&] { d.m_arCell[0] = "42"; }},
      {"changed in place", [&] { d.m_arCell[0][0] = u'7'; }},
      {"appended to", [&] { d.m_arCell[0].append(u'1'); }},
      {"set as the user types", [&] { f.doc.SetCellText(0, 0, "3.25"); }},
      {"format", [&] { d.m_arNumFormat[0] = {0, 0}; }},
      {"no format", [&] { d.m_arNumFormat[0] = {-1, 0}; }},
      {"sub text", [&] { d.m_arCell[0] = "5.5" + sub + sub + sub + "6.5"; }},
      {"edit state", [&] { f.doc.m_nEditState = EDIT_SUB_TEXT; }},
      {"format again", [&] { d.m_arNumFormat[0] = {2, 2}; }},
  };
  for (const Step& step : steps) {
    const QString before = f.doc.GetCellDisplayText(0, 0, true, true);
    EXPECT_EQ(before, f.doc.GetCellDisplayText(0, 0, true, true)) << step.what;
    step.change();
    const QString now = f.doc.GetCellDisplayText(0, 0, true, true);
    EXPECT_EQ(now, fresh()) << step.what;
    EXPECT_NE(now, before) << step.what;
  }
}

// A number shown is read as it always was read.
TEST(QrPanePaint, NumbersShownAreReadAsTheStringConversionReadsThem) {
  const QString longest = "1" + QString(70, u'7') + ".5";
  for (const QString& body : {QString("0"), QString("-0"), QString("1."), QString("-.5"), QString("."),
                              QString("-"), QString(""), QString("0.1"), QString("2.675"), QString("1234.005"),
                              QString("-1001.5"), QString("99999999999999999999.5"),
                              QString("0.30000000000000004"), QString("000123.4500"), longest}) {
    for (const KvqrPair format : {KvqrPair{2, 2}, KvqrPair{0, 0}, KvqrPair{3, 6}}) {
      QString shown;
      ASSERT_TRUE(CKvqrDoc::FormatCellNumber(body, format, &shown)) << body.toStdString();
      EXPECT_EQ(shown, FormatNumber(body.toDouble(), 0, format.first, format.second, false)) << body.toStdString();
    }
  }
}

TEST(QrPanePaint, TheCaretFollowsTheTextAndAClickPutsItBeforeTheCharacter) {
  PaneFixture f(1, 1);
  CKvqrData& d = f.doc.m_qrData;
  d.m_arCell[0] = "abcd";
  d.m_nCaretChar = 2;
  const QRect cell = f.geom.GetCellRect(0, 0);
  KvqrCaret c = KvqrPlaceCaret(f.state, cell, {}, false);
  EXPECT_EQ(c.rect, QRect(cell.left() + 16 + 3, cell.bottom() + 1 - 14 - 3, 14 / 15 + 1, 14));
  c = KvqrPlaceCaret(f.state, cell, {cell.left() + 3 + 23, 0}, true);  // inside "c"
  EXPECT_EQ(c.caretChar, 2);
  c = KvqrPlaceCaret(f.state, cell, {cell.left() + 100, 0}, true);  // right of the text
  EXPECT_EQ(c.caretChar, 4);
  EXPECT_EQ(d.m_nCaretChar, 4);
}

}  // namespace

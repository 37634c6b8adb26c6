#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "forms/kvformview.h"
#include "formsfixture.h"
#include "formtestmodule.h"
#include "res/kvresid.h"
#include "support/pdftext.h"
#include "support/testsupport.h"
#include "ui/kvfontdlg.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"

namespace {

using formstest::GridTestView;
using formstest::MakeTableDoc;

// Half the font height per character: "T" of a 14-pixel font is 7 wide.
int FakeMeasure(const KvLogFont& font, const QString& text) { return int(text.size()) * (font.lfHeight / 2); }

// The base view's demonstration layout on a window of 803 × 600 with
// scroll bars 16 wide: row gap 5, "T" 7 wide, 23 rows per page.
struct DemoGrid : CKvFormGrid {
  DemoGrid() {
    SetTextMeasurer(FakeMeasure);
    ResetState();
    SetClientSize(QSize(803, 600), QSize(16, 16));
  }
};

const QString kText = QStringLiteral("TEXT");

// ---- Geometry -------------------------------------------------------------------

TEST(FormGridGeometry, RowPositionsOfEveryArea) {
  DemoGrid g;
  ASSERT_EQ(g.GetRowGap(false), 5);
  ASSERT_EQ(g.GetFixedHeight(false), 145);
  ASSERT_EQ(g.GetRowsPerPage(false), 23);  // (600 - 145) / (14 + 5)
  const CKvFormDC page50(nullptr, false, 50);
  const struct {
    int row;
    const CKvFormDC* dc;
    const char* area;
    int y;
  } cases[] = {
      {0, nullptr, "TOPIC", 15},    {0, nullptr, "HEAD", 49},     {0, nullptr, "FORMHEAD", 68},
      {0, nullptr, "TEXT", 87},     {5, nullptr, "TEXT", 182},    {52, &page50, "TEXT", 125},
      {0, nullptr, "FORMFOOT", 524},  // under a full page of 23 slots, though 10 rows
      {0, nullptr, "FOOT", 543},    {0, nullptr, "TAIL", 543},    {0, nullptr, "NOAREA", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(g.GetRowY(c.row, c.dc, c.area), c.y) << c.area << " " << c.row;
    if (c.y) EXPECT_EQ(g.GetRowLineY(c.row, c.dc, c.area), c.y - 3) << c.area;
  }
}

TEST(FormGridGeometry, ScreenColumnsStretchWithTheRestToTheLastColumn) {
  DemoGrid g;
  // natural 7 + 71 × 7 = 504; extra 787 - 20 - 504 = 263: 52 each, 3 more for the last.
  const QList<int> x = {17, 216, 345, 446, 589, 777};
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(g.GetCellX(i, false, kText, 0, 1), x[i]) << i;
    EXPECT_EQ(g.GetColumnX(i, false, kText), x[i] - 3) << i;
  }
  EXPECT_EQ(g.GetTableWidth(false), 767);
  EXPECT_EQ(g.GetPageSize(false), QSize(787, 600));
  // A window narrower than the natural table keeps the natural widths.
  g.SetClientSize(QSize(300, 600), QSize(16, 16));
  EXPECT_EQ(g.GetCellX(5, false, kText, 0, 1), 17 + 497);
  EXPECT_EQ(g.GetPageSize(false), QSize(10 + 504 + 10, 584));  // less the horizontal bar
  // Without a client size the screen columns are 0.
  g.SetClientSize(QSize());
  EXPECT_EQ(g.GetCellX(3, false, kText, 0, 1), 0);
  EXPECT_EQ(g.GetPageSize(false), QSize(0, 0));
}

TEST(FormGridGeometry, PaperColumnsAreWholeCharactersWithTheRemainderPaidLeftToRight) {
  DemoGrid g;
  g.SetPrinterScales(600, 600);
  // 600 dpi: margins 472, paper 4961, available 4017; "T" of 84 dots is 42.
  ASSERT_EQ(g.GetMargins(true), QMargins(472, 472, 472, 472));
  ASSERT_EQ(g.GetAreaCharWidth(kText, true), 42);
  const QList<int> x = {514, 1648, 2278, 2656, 3412, 4489};
  for (int i = 0; i <= 5; ++i) EXPECT_EQ(g.GetCellX(i, true, kText, 0, 1), x[i]) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ((x[i + 1] - x[i]) % 42, 0) << i;
  // The right border lies exactly at the left margin plus the available width.
  EXPECT_EQ(x[5], 472 + 4017);
  EXPECT_EQ(g.GetTableWidth(true), 4017);
  EXPECT_EQ(g.GetCellTextWidth(1, true, kText, 0), 2278 - 42 - 1648);
}

TEST(FormGridGeometry, HeadAndFootCellsByPerMille) {
  DemoGrid g;
  // 500 ‰ is the middle between the margins, on the screen and on paper.
  EXPECT_EQ(g.GetCellX(500, false, "HEAD", 0, 0), (10 + 777) / 2);
  EXPECT_EQ(g.GetCellX(0, false, "HEAD", 0, 0), 10);
  EXPECT_EQ(g.GetCellX(0, false, "HEAD", 0, 1), 10 + 767 * 335 / 1000);  // the stored cell
  EXPECT_EQ(g.GetCellX(1, false, "TAIL", 0, 1), 10 + 767 * 300 / 1000);
  EXPECT_EQ(g.GetCellTextWidth(1, false, "FOOT", 0), 20 * 7);
  g.SetPrinterScales(600, 600);
  EXPECT_EQ(g.GetCellX(500, true, "HEAD", 0, 0), 472 + 4017 / 2);
  EXPECT_EQ(g.GetCellX(1000, true, "FOOT", 0, 0), 4489);
  EXPECT_EQ(g.GetAreaCellCount(0, "HEAD"), 5);
  EXPECT_EQ(g.GetAreaCellCount(0, "TAIL"), 2);
  EXPECT_EQ(g.GetAreaCellCount(0, kText), 5);
  EXPECT_EQ(g.GetAreaCellCount(1, "HEAD"), 0);
  EXPECT_EQ(g.GetAreaRowCount("HEAD"), 5);
  EXPECT_EQ(g.GetAreaRowCount("FOOT"), 2);
}

TEST(FormGridGeometry, PagesAndTheFirstRowOfEachPage) {
  DemoGrid g;
  EXPECT_EQ(g.GetPageCount(false), 1);
  g.m_nTextRows = 47;
  EXPECT_EQ(g.GetPageCount(false), 3);
  g.m_PrintFormat.PageLength = 2300;
  g.SetPrinterScales(600, 600);
  EXPECT_EQ(g.GetRowsPerPage(true), 25);
  EXPECT_EQ(g.GetPageFirstRow(3), 50);
  // The screen does not follow the printer's scales.
  EXPECT_EQ(g.GetRowsPerPage(false), 23);
  g.m_PrintFormat.PageRow = 3000;
  EXPECT_EQ(g.GetRowsPerPage(true), 0);
  EXPECT_EQ(g.GetPageCount(true), -1);
}

TEST(FormGridGeometry, ScrollingKeepsTheFirstRowExplicitly) {
  DemoGrid g;
  EXPECT_FALSE(g.ScrollRows(CKvFormGrid::SB_BOTTOM));  // 10 rows fit: always 0
  EXPECT_EQ(g.GetFirstRow(), 0);
  g.m_nTextRows = 100;
  const struct {
    int code, position, first;
  } steps[] = {
      {CKvFormGrid::SB_PAGEDOWN, 0, 23}, {CKvFormGrid::SB_LINEDOWN, 0, 24}, {CKvFormGrid::SB_BOTTOM, 0, 77},
      {CKvFormGrid::SB_LINEDOWN, 0, 77}, {CKvFormGrid::SB_PAGEUP, 0, 54},   {CKvFormGrid::SB_THUMBTRACK, 90, 77},
      {CKvFormGrid::SB_THUMBPOSITION, -4, 0}, {CKvFormGrid::SB_TOP, 0, 0},
  };
  for (const auto& s : steps) {
    g.ScrollRows(s.code, s.position);
    EXPECT_EQ(g.GetFirstRow(), s.first) << s.code;
  }
  g.SetFirstRow(60);
  EXPECT_EQ(g.GetRowY(60, nullptr, kText), 87);
}

TEST(FormGridGeometry, HitTestNamesAndCursors) {
  DemoGrid g;
  const struct {
    QPoint p;
    const char* area;
    int row, column, cursor;
  } cases[] = {
      {{250, 130}, "TEXT", 2, 1, kFormCursorIBeam},
      {{213, 130}, "TEXTH", 2, 1, kFormCursorColumnLine},  // the line before column 1
      {{775, 130}, "TEXTH", 2, 5, kFormCursorColumnLine},  // the right border
      {{12, 130}, "TEXTL", 2, 0, kFormCursorRow},
      {{250, 122}, "TEXTV", 2, 0, kFormCursorRowLine},
      {{250, 75}, "FORMHEAD", 0, 1, kFormCursorColumn},
      {{12, 75}, "FORMHEADL", 0, 0, kFormCursorTable},
      {{270, 55}, "HEAD", 0, 0, kFormCursorIBeam},
      {{170, 550}, "FOOT", 0, 0, kFormCursorIBeam},
      {{250, 530}, "FORMFOOT", 0, 1, kFormCursorArrow},
      {{250, 377}, "OUTCLIENT", 0, 0, kFormCursorArrow},  // an empty row slot under the data
      {{270, 40}, "OUTCLIENT", 0, 0, kFormCursorArrow},   // above the head
      {{170, 565}, "OUTCLIENT", 0, 0, kFormCursorArrow},  // under the foot
  };
  for (const auto& c : cases) {
    const KvFormHit hit = g.HitTest(c.p);
    EXPECT_EQ(hit.area, QString(c.area)) << c.p.x() << "," << c.p.y();
    if (hit.area != QLatin1String("OUTCLIENT")) {
      EXPECT_EQ(hit.row, c.row) << c.area;
      EXPECT_EQ(hit.column, c.column) << c.area;
    }
    EXPECT_EQ(CKvFormGrid::CursorForHit(hit.area), c.cursor) << c.area;
  }
  // Scrolled right, the same window point lies further in the table.
  g.SetScrollX(37);
  EXPECT_EQ(g.HitTest({213 - 37, 130}).area, QStringLiteral("TEXTH"));
}

// A click under the last data row of an editable grid asks whether a row is to be added.
struct AppendingGrid : DemoGrid {
  int asked = 0;
  void AppendRowIfFilled() override {
    ++asked;
    ++m_nTextRows;
  }
};

TEST(FormGridGeometry, AClickUnderTheDataOfAnEditableGridMayAddARow) {
  AppendingGrid g;
  const QPoint slot(250, g.GetRowY(10, nullptr, kText) + 5);  // the slot after the 10 rows
  EXPECT_EQ(g.HitTest(slot).area, QStringLiteral("OUTCLIENT"));
  EXPECT_EQ(g.asked, 0);  // not editable
  g.m_bEditMode = true;
  // Hovering (the cursor's hit test) never adds a row; a click does.
  EXPECT_EQ(g.HitTest(slot).area, QStringLiteral("OUTCLIENT"));
  EXPECT_EQ(g.asked, 0);
  const KvFormHit hit = g.HitTest(slot, true);
  EXPECT_EQ(g.asked, 1);
  EXPECT_EQ(hit.area, kText);
  EXPECT_EQ(hit.row, 10);
}

TEST(FormGridGeometry, DraggingColumnLines) {
  DemoGrid g;
  const struct {
    QPoint down, up;
    int column, width;
  } cases[] = {
      {{213, 130}, {283, 130}, 0, 30},  // (283 + 7 × 20 - 213) / 7
      {{213, 130}, {5, 130}, 0, 0},     // left of the column's start: width 0
      {{775, 130}, {740, 140}, 4, 13},  // the right border resizes the last column
      {{213, 130}, {213, 200}, 0, 20},  // not moved sideways: unchanged
  };
  for (const auto& c : cases) {
    DemoGrid d;
    EXPECT_FALSE(d.DragLine("DOWN", c.down));
    EXPECT_EQ(d.m_nMouseState, 2);
    EXPECT_EQ(d.GetDragLine().x1(), c.down.x());
    d.DragLine("MOVE", c.up);
    d.DragLine("UP", c.up);
    EXPECT_EQ(d.m_columnWidths[c.column], c.width) << c.up.x();
    EXPECT_EQ(d.m_nMouseState, 0);
    EXPECT_TRUE(d.GetDragLine().isNull());
  }
  // A cell is no line: nothing is dragged.
  EXPECT_FALSE(g.DragLine("DOWN", {250, 130}));
  EXPECT_EQ(g.m_nMouseState, 0);
}

TEST(FormGridGeometry, DraggingRowLinesKeepsTheGapAndARowOnThePage) {
  DemoGrid narrow;
  narrow.DragLine("DOWN", {250, 122});
  EXPECT_TRUE(narrow.DragLine("UP", {250, 112}));  // gap 5 - 10: at least 3
  EXPECT_EQ(narrow.m_PrintFormat.PageRow, 15);
  EXPECT_EQ(narrow.GetRowGap(false), 3);

  DemoGrid wide;
  wide.m_nTextRows = 100;
  wide.SetFirstRow(40);
  wide.DragLine("DOWN", {250, 122});
  EXPECT_TRUE(wide.DragLine("UP", {250, 900}));  // held at the foot's line
  EXPECT_GE(wide.GetRowsPerPage(false), 1);
  EXPECT_GE(wide.GetRowsPerPage(true), 1);
  EXPECT_EQ(wide.GetFirstRow(), 0);
  // Lowered only as far as needed.
  ++wide.m_PrintFormat.PageRow;
  EXPECT_TRUE(wide.GetRowsPerPage(false) == 0 || wide.GetRowsPerPage(true) == 0);
}

TEST(FormGridGeometry, NothingDividesByZero) {
  CKvFormGrid empty;  // no layout: no columns
  empty.SetClientSize(QSize(400, 300), QSize(16, 16));
  empty.SetTextMeasurer([](const KvLogFont&, const QString&) { return 0; });
  EXPECT_GE(empty.GetAreaCharWidth(kText, true), 1);
  EXPECT_EQ(empty.GetColumnX(0, false, kText), empty.GetColumnX(0, false, kText));
  empty.GetTableWidth(true);
  empty.SetPrinterScales(600, 600);
  empty.GetCellX(0, true, kText, 0, 1);

  DemoGrid g;
  for (KvLogFont& f : g.m_PrintFormat.Fonts) f.lfHeight = 0;
  g.m_PrintFormat.PageRow = 0;
  EXPECT_EQ(g.GetRowsPerPage(false), 0);
  EXPECT_EQ(g.GetPageCount(false), -1);
  EXPECT_EQ(g.HitTest({100, 100}).area, QStringLiteral("OUTCLIENT"));
  EXPECT_FALSE(g.ScrollRows(CKvFormGrid::SB_PAGEDOWN));
  EXPECT_FALSE(g.DragLine("DOWN", {100, 100}));
}

TEST(FormGridGeometry, LayoutSetupRules) {
  DemoGrid g;
  g.SetAreaRows(0, -1, -2, 2, -3);
  EXPECT_EQ(g.m_nTextRows, 1);
  EXPECT_EQ(g.m_nFormHeadRows + g.m_nFormFootRows + g.m_nFootRows, 0);
  EXPECT_EQ(g.GetAreaCellCount(1, "HEAD"), 0);
  g.SetAreaCells("HEAD", 2, {{10, 1}});   // beyond the rows
  g.SetAreaCells("HEAD", -1, {{10, 1}});  // negative
  g.SetAreaCells("TEXT", 0, {{10, 1}});   // not a cell area
  g.SetAreaCells("HEAD", 1, {});          // no cells
  EXPECT_EQ(g.GetAreaRowCount("HEAD"), 0);
  g.SetAreaCells("HEAD", 1, {{10, 1}, {20, 2}});
  EXPECT_EQ(g.GetAreaCellCount(1, "HEAD"), 2);
  g.SetColumns({});
  EXPECT_EQ(g.m_nColumns, 5);

  // Stored widths are taken when they match the columns (0 reads 14), else replaced.
  g.m_PrintFormat.FieldWidths = {5, 0, 7, 8, 9};
  g.SyncColumnWidths();
  EXPECT_EQ(g.m_columnWidths, QList<int>({5, 14, 7, 8, 9}));
  g.m_PrintFormat.FieldWidths = {1, 2};
  g.SyncColumnWidths();
  EXPECT_EQ(g.m_PrintFormat.FieldWidths, g.m_columnWidths);

  // A font stored with a negative height gives the same cells as a positive one.
  const int y = g.GetRowY(3, nullptr, kText);
  for (KvLogFont& f : g.m_PrintFormat.Fonts) f.lfHeight = -f.lfHeight;
  EXPECT_EQ(g.GetRowY(3, nullptr, kText), y);
  EXPECT_EQ(g.GetAreaFont("TEXT", false).lfHeight, 14);
  g.SetPrinterScales(600, 600);
  EXPECT_EQ(g.GetAreaFont("TOPIC", true).lfHeight, 174);
}

// ---- Drawing --------------------------------------------------------------------

// The darkest value of a pixel's channels.
int Ink(const QImage& image, int x, int y) {
  const QRgb c = image.pixel(x, y);
  return 255 - std::min({qRed(c), qGreen(c), qBlue(c)});
}

// A page of the screen painted into an image.
QImage PaintScreen(CKvFormGrid& g, const QSize& size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CKvPrintDC dc(&painter, KvPageMetrics::OfScreen(&image));
  CKvFormDC page(&dc, false, g.GetFirstRow());
  g.OnDraw(&page);
  return image;
}

// A printed page painted into an image of the paper at 600 dpi.
QImage PaintPaper(CKvFormGrid& g, int page) {
  const CKvPrintFormat& f = g.GetPrintFormat();
  QImage image(int(f.PageWidth * 600 / 254.0), int(f.PageLength * 600 / 254.0), QImage::Format_RGB32);
  image.setDotsPerMeterX(23622);
  image.setDotsPerMeterY(23622);
  image.fill(Qt::white);
  QPainter painter(&image);
  CKvPrintDC dc(&painter, KvPageMetrics::OfPaper(&image));
  g.SetPrinterScales(dc.Metrics());
  g.PrintPage(&dc, page);
  return image;
}

class FormViewDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kvtest::NewTempDir("formview");
    CKvAppPrinter::Instance().Reset();
  }
  void TearDown() override { CKvAppPrinter::Instance().Reset(); }
  // A view of `doc`, laid out, on a window of 800 × 600.
  std::unique_ptr<GridTestView> ViewOf(CKvDoc* doc) {
    auto view = std::make_unique<GridTestView>(doc);
    view->ResetState();
    view->SetClientSize(QSize(800, 600), QSize(16, 16));
    return view;
  }
  // Prints every page of the view into a PDF file without a dialog.
  QString PrintToPdf(GridTestView& view, const QString& name) {
    const QString pdf = dir + "/" + name;
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    EXPECT_TRUE(view.Print(ID_FILE_PRINT_DIRECT));
    return pdf;
  }
  QString dir;
};

TEST_F(FormViewDrawTest, PageThreeOfTwentyFiveRowPagesDrawsRowsFiftyToSeventyFour) {
  auto doc = MakeTableDoc(90);
  auto view = ViewOf(doc.get());
  view->GetPrintFormat().PageLength = 2300;  // 25 rows of the default fonts at 600 dpi
  const kvtest::PdfText pdf = kvtest::ReadPdfText(PrintToPdf(*view, "rows.pdf"));
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(view->GetRowsPerPage(true), 25);
  ASSERT_EQ(pdf.pages.size(), 4u);
  // The names say their rows: 1 and the row in five digits.
  auto names = [&](int page) {
    QStringList out;
    for (const QString& t : pdf.TextsOfPage(page))
      if (t.size() == 6 && t.startsWith(QStringLiteral("1000"))) out << t;
    return out;
  };
  const QStringList rows = names(2);
  QStringList expected;
  for (int r = 50; r <= 74; ++r) expected << QString::number(100000 + r);
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(pdf.TextsOfPage(2).contains(QStringLiteral("第3页")));
  // The last page holds the rest, under the column titles, over the totals.
  const QStringList last = names(3);
  ASSERT_FALSE(last.isEmpty());
  EXPECT_EQ(last.first(), QStringLiteral("100075"));
  EXPECT_EQ(last.last(), QStringLiteral("100089"));
  EXPECT_TRUE(pdf.TextsOfPage(3).contains(QStringLiteral("数量")));
  EXPECT_TRUE(pdf.TextsOfPage(3).contains(QStringLiteral("合计")));
}

// The box of the dark pixels of `image` inside `area`; null when none.
QRect InkBox(const QImage& image, const QRect& area) {
  QRect box;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (Ink(image, x, y) > 128) box |= QRect(x, y, 1, 1);
  return box;
}

TEST_F(FormViewDrawTest, TheImageAndThePdfShowTheSameTextsAtTheSamePlaces) {
  auto doc = MakeTableDoc(12);
  auto view = ViewOf(doc.get());
  CKvPrintFormat& f = view->GetPrintFormat();
  f.PageWidth = 1200;
  f.PageLength = 1000;
  f.PageLeft = f.PageTop = f.PageRight = f.PageBottom = 100;
  const QString path = PrintToPdf(*view, "page.pdf");
  const QImage image = PaintPaper(*view, 1);

  const kvtest::PdfText pdf = kvtest::ReadPdfText(path);
  ASSERT_TRUE(pdf.ok);
  bool ok = false;
  kvtest::RunTool("pdftoppm", {"-r", "600", "-gray", "-f", "1", "-l", "1", "-singlefile", path, dir + "/page"}, &ok);
  ASSERT_TRUE(ok);
  const QImage printed(dir + "/page.pgm");
  ASSERT_FALSE(printed.isNull());
  ASSERT_LE(std::abs(printed.width() - image.width()), 2);

  QStringList seen;
  for (const kvtest::PdfWord& w : pdf.words) {
    if (w.page != 0) continue;
    seen << w.text;
    const double k = 600.0 / 72.0;
    const QRect around = QRect(QPoint(int(w.xMin * k), int(w.yMin * k)), QPoint(int(w.xMax * k), int(w.yMax * k)))
                             .adjusted(-4, -4, 4, 4);
    const QRect a = InkBox(printed, around);
    const QRect b = InkBox(image, around);
    ASSERT_FALSE(b.isNull()) << w.text.toStdString();
    EXPECT_LE(std::abs(a.left() - b.left()), 3) << w.text.toStdString();
    EXPECT_LE(std::abs(a.top() - b.top()), 3) << w.text.toStdString();
    EXPECT_LE(std::abs(a.right() - b.right()), 3) << w.text.toStdString();
    EXPECT_LE(std::abs(a.bottom() - b.bottom()), 3) << w.text.toStdString();
  }
  for (const char* t : {"100000", "100006", "数量", "名称", "合计", "第1页"}) EXPECT_TRUE(seen.contains(t)) << t << " in " << seen.join(" ").toStdString();
}

TEST_F(FormViewDrawTest, SelectionShowsInvertedOnTheScreenOnlyAndNeverOnTheCurrentCell) {
  auto doc = MakeTableDoc(8);
  auto view = ViewOf(doc.get());
  view->m_nAnchorRow = 1;
  view->m_nRow = 3;
  view->m_nAnchorColumn = view->m_nColumn = 2;
  // A point near the right end of a cell of the text column, clear of its text.
  auto spot = [&](int row, const CKvFormDC* dc) {
    const QRect r = view->GetCellRect(row, 2, kText, dc);
    return QPoint(r.right() - 4, r.center().y());
  };
  view->GetPrintFormat().OutBox = KvRgb(255, 0, 0);
  const QImage screen = PaintScreen(*view, QSize(800, 600));
  // The current cell is framed in the frame colour.
  const QRect current = view->GetCellRect(3, 2, kText);
  EXPECT_EQ(screen.pixel(current.center().x(), current.top()), qRgb(255, 0, 0));
  EXPECT_GT(Ink(screen, spot(1, nullptr).x(), spot(1, nullptr).y()), 200);
  EXPECT_GT(Ink(screen, spot(2, nullptr).x(), spot(2, nullptr).y()), 200);
  EXPECT_LT(Ink(screen, spot(3, nullptr).x(), spot(3, nullptr).y()), 50);  // the current cell
  EXPECT_LT(Ink(screen, spot(4, nullptr).x(), spot(4, nullptr).y()), 50);  // outside

  const QImage paper = PaintPaper(*view, 1);
  const CKvFormDC page(nullptr, true, 0);
  for (int row = 1; row <= 3; ++row) EXPECT_LT(Ink(paper, spot(row, &page).x(), spot(row, &page).y()), 50) << row;
}

TEST_F(FormViewDrawTest, GridLinesOnAShortPageAndTheColumnLineSetting) {
  auto doc = MakeTableDoc(3);
  auto view = ViewOf(doc.get());
  const int rpp = view->GetRowsPerPage(false);
  ASSERT_GT(rpp, 10);
  const int x = (view->GetColumnX(2, false, kText) + view->GetColumnX(3, false, kText)) / 2;
  const int lineX = view->GetColumnX(1, false, kText);
  const int headY = view->GetRowY(0, nullptr, "FORMHEAD") + 1;
  const int frameX = view->GetColumnX(0, false, kText) - 1;

  QImage image = PaintScreen(*view, QSize(800, 600));
  // rpp + 1 row lines, the empty slots too.
  for (int r : {0, 3, 7, rpp}) EXPECT_GT(Ink(image, x, view->GetRowLineY(r, nullptr, kText)), 200) << r;
  EXPECT_LT(Ink(image, x, view->GetRowLineY(rpp, nullptr, kText) + 3), 50);
  EXPECT_GT(Ink(image, lineX, headY), 200);  // column lines through the head

  view->m_bLinesThroughHeadFoot = false;
  image = PaintScreen(*view, QSize(800, 600));
  EXPECT_LT(Ink(image, lineX, headY), 50);
  EXPECT_GT(Ink(image, lineX, view->GetRowY(1, nullptr, kText)), 200);
  EXPECT_GT(Ink(image, frameX, headY), 200);  // the outer frame still encloses the head
}

TEST_F(FormViewDrawTest, OnlyTheCellsInSightArePainted) {
  auto doc = MakeTableDoc(100000, 6);
  auto view = ViewOf(doc.get());
  const int rpp = view->GetRowsPerPage(false);
  view->SetFirstRow(5000);
  QImage image(QSize(300, 600), QImage::Format_RGB32);
  QPainter painter(&image);
  CKvPrintDC dc(&painter, KvPageMetrics::OfScreen(&image));
  CKvFormDC page(&dc, false, view->GetFirstRow(), QRect(0, 0, 300, 600));
  int inSight = 0;
  for (int c = 0; c < 10; ++c) inSight += view->GetColumnX(c, false, kText) <= 300 ? 1 : 0;
  view->OnDraw(&page);
  EXPECT_EQ(view->m_nDrawnCells, rpp * inSight);
  EXPECT_LT(inSight, 10);
}

// A line of text across the table: "RIGHT" (any alignment but MID and LEFT)
// ends it at the right border, "LEFT" starts it at the left margin.
struct AreaTextGrid : CKvFormGrid {
  QString alignment;
  void DrawExtras(CKvFormDC* pDC) override { DrawAreaText(0, pDC, "WWWW", alignment, "TOPIC"); }
};

TEST_F(FormViewDrawTest, AreaTextAlignments) {
  for (const char* alignment : {"RIGHT", "LEFT", "MID"}) {
    AreaTextGrid g;
    g.ResetState();
    g.alignment = alignment;
    const QImage paper = PaintPaper(g, 1);
    const CKvFormDC page(nullptr, true, 0);
    const QRect ink = InkBox(paper, QRect(0, g.GetRowY(0, &page, "TOPIC"), paper.width(),
                                          g.GetAreaFont("TOPIC", true).lfHeight));
    ASSERT_FALSE(ink.isNull()) << alignment;
    const int left = g.GetMargins(true).left();
    const int right = left + g.GetTableWidth(true);
    if (QString(alignment) == "RIGHT") EXPECT_NEAR(ink.right(), right, 12) << ink.right();
    if (QString(alignment) == "LEFT") EXPECT_NEAR(ink.left(), left, 12) << ink.left();
    if (QString(alignment) == "MID") EXPECT_NEAR(ink.center().x(), (left + right) / 2, 12) << ink.center().x();
  }
}

TEST_F(FormViewDrawTest, NoRowOnThePaperRefusesToPrint) {
  auto doc = MakeTableDoc(5);
  auto view = ViewOf(doc.get());
  view->GetPrintFormat().PageRow = 3000;
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 行距太大，或纸张太小！
  CKvAppPrinter::Instance().SelectPdfFile(dir + "/none.pdf");
  EXPECT_FALSE(view->Print(ID_FILE_PRINT_DIRECT));
  EXPECT_EQ(boxes.Texts(), QStringList({"行距太大，或纸张太小！"}));
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].type & 0xF0, unsigned(KVMB_ICONERROR));
  EXPECT_FALSE(QFile::exists(dir + "/none.pdf"));
}

// ---- The window -------------------------------------------------------------------

TEST_F(FormViewDrawTest, TheWindowScrollsByRowsAndResizesColumnsByDragging) {
  auto doc = MakeTableDoc(200);
  GridTestView view(doc.get());
  view.ResetState();
  view.resize(700, 400);
  view.show();
  view.UpdateScrollSizes(true);
  const int rpp = view.GetRowsPerPage(false);
  ASSERT_GT(rpp, 0);
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 200 - rpp);
  EXPECT_EQ(view.verticalScrollBar()->pageStep(), rpp);

  QWheelEvent wheel(QPointF(100, 100), view.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view.viewport(), &wheel);
  EXPECT_EQ(view.GetFirstRow(), 1);
  view.verticalScrollBar()->setValue(500);
  EXPECT_EQ(view.GetFirstRow(), 200 - rpp);
  view.m_nDrawnCells = 0;
  view.viewport()->grab();
  EXPECT_GT(view.m_nDrawnCells, 0);
  EXPECT_LE(view.m_nDrawnCells, rpp * 4);

  const int lineX = view.GetColumnX(1, false, kText);
  const int y = view.GetRowY(view.GetFirstRow() + 1, nullptr, kText) + 2;
  ASSERT_EQ(view.HitTest({lineX, y}).area, QStringLiteral("TEXTH"));
  const int before = view.m_columnWidths[0];
  const int charW = view.GetAreaCharWidth(kText, false);
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(lineX, y));
  QTest::mouseMove(view.viewport(), QPoint(lineX + 5 * charW, y));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(lineX + 5 * charW, y));
  EXPECT_EQ(view.m_columnWidths[0], before + 5);
  EXPECT_EQ(view.m_nMouseState, 0);
}

// ---- Page setup and the module's window --------------------------------------------

class FormViewSetupTest : public formstest::FormsTest {};

TEST_F(FormViewSetupTest, PageSetupOkStoresTheFormatAndLogsEvenWithoutAChange) {
  auto doc = MakeTableDoc(5);
  doc->m_nModuleId = 7;
  doc->m_define.nForm = 3;
  GridTestView view(doc.get());
  view.ResetState();
  ASSERT_EQ(view.GetPrintFormatKey(), 7);
  ASSERT_EQ(view.m_pDb, Db());

  CKvPrintFormat copy = view.GetPrintFormat();
  copy.PageRow = 40;
  copy.FieldWidths = {9, 9, 9, 9};
  EXPECT_TRUE(view.ApplyPageSetup(copy, Db(), doc->GetTitle()));
  EXPECT_EQ(view.m_columnWidths, QList<int>({9, 9, 9, 9}));
  // Under the form number, as the form definitions keep their formats.
  CKvPrintFormat stored;
  stored.Load(Db(), 7, "3");
  EXPECT_EQ(stored.PageRow, 40);
  EXPECT_EQ(stored.FieldWidths, QList<int>({9, 9, 9, 9}));
  EXPECT_FALSE(view.ApplyPageSetup(view.GetPrintFormat(), Db(), doc->GetTitle()));
  EXPECT_EQ(LogNotes(16), QStringList({"设置了“测试表”的页面属性", "设置了“测试表”的页面属性"}));

  // Through the command: the dialog's runner edits the copy; Cancel keeps everything.
  int runs = 0;
  CKvFormView::SetPageSetupRunner([&](CKvFormView*, CKvPrintFormat* f, int key) {
    ++runs;
    EXPECT_EQ(key, 7);
    f->PageTop = 300;
    return runs == 1 ? 2 : 1;
  });
  EXPECT_EQ(view.OnFilePageSetup(), 2);
  EXPECT_EQ(view.GetPrintFormat().PageTop, 200);
  EXPECT_EQ(view.OnFilePageSetup(), 1);
  CKvFormView::SetPageSetupRunner(nullptr);
  EXPECT_EQ(view.GetPrintFormat().PageTop, 300);
  stored.Load(Db(), 7, "3");
  EXPECT_EQ(stored.PageTop, 300);
  // A view opened again reads it.
  GridTestView again(doc.get());
  again.ResetState();
  EXPECT_EQ(again.GetPrintFormat().PageTop, 300);
  EXPECT_EQ(again.GetPrintFormat().PageRow, 40);
  // The view has no frame's document here: no third entry.
  EXPECT_EQ(LogNotes(16).size(), 2);
}

TEST_F(FormViewSetupTest, TheTestEntryOpensInTheGrid) {
  app.MakeMainFrame();
  formstest::Script().rows = {{"2", "3", "甲"}, {"4", "5", "乙"}};
  CFormEntry entry = Template(501)->m_entries[0];
  CKvDoc* doc = Template(501)->OpenEntry(entry, true, true, false);
  ASSERT_TRUE(doc);
  QCoreApplication::processEvents();
  auto* view = dynamic_cast<GridTestView*>(doc->GetViews().value(0));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->m_nTextRows, int(doc->m_rows.size()));
  EXPECT_EQ(view->m_nColumns, doc->m_nVisibleCols);
  EXPECT_TRUE(view->m_bEditMode);
  EXPECT_EQ(view->m_totals.value(0), QStringLiteral("6"));
  view->viewport()->grab();
  EXPECT_GT(view->m_nDrawnCells, 0);
}

}  // namespace

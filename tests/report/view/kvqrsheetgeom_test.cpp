// Layout and scrolling of one pane of a report sheet.
#include <gtest/gtest.h>

#include <climits>

#include "report/data/kvqrdata.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrsheetgeom.h"

namespace {

using G = CKvqrSheetGeometry;
// At this scale a width of 300 gives 113.74 pixels and a height of 70 gives 26.54, so truncating
// (113, 26) and rounding (114, 27) can be told apart in the expectations below.
constexpr double kScale = 0.3791469864348769;

// Sets only the counts and the two size lists, which is enough for layout and scrolling; no cell
// contents are filled in.
CKvqrData Table(int cols, int rows, int width = 300, int height = 70) {
  CKvqrData d;
  d.m_nColNum = cols;
  d.m_nRowNum = rows;
  d.m_arColWidth = QList<int>(cols, width);
  d.m_arRowHeight = QList<int>(rows, height);
  return d;
}

TEST(QrSheetGeometry, SizesAreTruncatedOneByOne) {
  CKvqrData d = Table(3, 10);
  G g(&d, kScale, kScale);
  EXPECT_EQ(g.ColWidth(0), 113);
  EXPECT_EQ(g.RowHeight(0), 26);
  EXPECT_EQ(g.GetHeaderSize(), QSize(30, 20));
  // Ten rows of 26 pixels below the 20 pixel header. Truncating each row first keeps the origin
  // equal to the sum of the row heights.
  EXPECT_EQ(g.GetCellOrigin(0, 10).y(), 280);  // not 20 + trunc(700 x scale) = 285
  EXPECT_EQ(g.GetCellRect(1, 2), QRect(30 + 113, 20 + 52, 113, 26));
  // Negative indexes are clamped to the first cell, whose origin is the corner of the headers.
  EXPECT_EQ(g.GetCellOrigin(-1, -5), QPoint(30, 20));

  // The zoom is a percentage applied before truncating: 300 x scale x 0.5 = 56.87 gives 56. The
  // headers shrink with it.
  d.m_nZoom = 50;
  g.Relayout();
  EXPECT_EQ(g.ColWidth(0), 56);
  EXPECT_EQ(g.RowHeight(0), 13);
  EXPECT_EQ(g.GetHeaderSize(), QSize(15, 10));
}

TEST(QrSheetGeometry, PanesOfASplitShowTheirOwnHeaders) {
  CKvqrData d = Table(3, 3);
  G g(&d, kScale, kScale);
  struct Case {
    // With two panes across, the index is row x 2 + col. Only column 0 has the 30 pixel header at
    // the left, and only row 0 the 20 pixel one on top.
    int row, col, index;
    QSize headers;
  } cases[] = {{0, 0, 0, {30, 20}}, {0, 1, 1, {0, 20}}, {1, 0, 2, {30, 0}}, {1, 1, 3, {0, 0}}};
  for (const Case& c : cases) {
    g.SetPane(c.row, c.col, 2);
    EXPECT_EQ(g.GetPaneIndex(), c.index);
    EXPECT_EQ(g.GetHeaderSize(), c.headers) << c.index;
  }
}

TEST(QrSheetGeometry, OffsetsFindTheirColumnAndItsLeftEdge) {
  CKvqrData d = Table(3, 2);
  G g(&d, kScale, kScale);
  struct Case {
    int offset, col, edge;
  } cases[] = {{0, 0, 0}, {112, 0, 0}, {113, 1, 113}, {300, 2, 226}, {9999, 2, 226}};
  for (const Case& c : cases) {
    // ColumnAtOffset overwrites its argument with the column's left edge, so it gets a copy.
    // Offset 300 lies in column 2, which starts at 226; an offset past the end gives the last
    // column.
    int offset = c.offset;
    EXPECT_EQ(g.ColumnAtOffset(offset), c.col) << c.offset;
    EXPECT_EQ(offset, c.edge) << c.offset;
  }
}

TEST(QrSheetGeometry, ScrollCodes) {
  CKvqrData d = Table(10, 40);  // columns 113, rows 26
  G g(&d, kScale, kScale);
  // The client size includes the headers, so they are added to get round numbers for the data
  // area.
  g.SetClientSize({30 + 300, 20 + 100});  // data area 300 x 100
  struct Case {
    bool vertical;
    int code;
    // Pixel offset, used by the thumb codes: 230 falls in column 2 (226 to 338). Tracking scrolls
    // there, while the final position code moves nothing.
    int thumb;
    int from;
    int want;
  } cases[] = {
      {false, G::SB_LINELEFT, 0, 0, 0},
      {false, G::SB_LINERIGHT, 0, 9, 9},
      {false, G::SB_LINERIGHT, 0, 3, 4},
      {false, G::SB_PAGERIGHT, 0, 0, 2},  // column 2 is cut by the edge at 300
      {false, G::SB_PAGELEFT, 0, 5, 3},   // 565 - 300 = 265: columns 4 (452) and 3 (339)
      {false, G::SB_PAGELEFT, 0, 1, 0},
      {false, G::SB_THUMBTRACK, 230, 0, 2},
      {false, G::SB_THUMBPOSITION, 230, 0, 0},
      {true, G::SB_LINEUP, 0, 0, 0},
      {true, G::SB_LINEDOWN, 0, 0, 1},
      {true, G::SB_PAGEDOWN, 0, 0, 3},  // rows 0..3 end at 104 >= 100
      {true, G::SB_PAGEUP, 0, 10, 7},  // 260 - 100 = 160: rows 9, 8, 7 (182)
      {true, G::SB_PAGEDOWN, 0, 38, 39},
      {true, G::SB_TOP, 0, 20, 0},
      {true, G::SB_BOTTOM, 0, 20, 39},
  };
  for (const Case& c : cases) {
    // All cases share one geometry, so each sets its own start cell first. The other axis stays at
    // 0.
    g.SetFirstCell(c.vertical ? 0 : c.from, c.vertical ? c.from : 0);
    const bool changed = c.vertical ? g.OnVScroll(c.code, c.thumb) : g.OnHScroll(c.code, c.thumb);
    EXPECT_EQ(c.vertical ? g.FirstRow() : g.FirstCol(), c.want) << c.vertical << " " << c.code << " " << c.from;
    // The return value tells whether the first cell moved, so a step at either end gives false.
    EXPECT_EQ(changed, c.want != c.from) << c.vertical << " " << c.code << " " << c.from;
  }
}

TEST(QrSheetGeometry, PageDownPastARowTallerThanThePane) {
  CKvqrData d = Table(2, 5);
  d.m_arRowHeight[0] = 1000;  // 379 pixels
  G g(&d, kScale, kScale);
  g.SetClientSize({200, 120});
  // Row 0 alone overfills the 100 pixel data area. Paging must still advance by one row, or the
  // view would be stuck there.
  EXPECT_TRUE(g.OnVScroll(G::SB_PAGEDOWN));
  EXPECT_EQ(g.FirstRow(), 1);
}

TEST(QrSheetGeometry, ZeroWidthColumnsMoveNothingAndEmptyTablesDoNotScroll) {
  CKvqrData d = Table(3, 3);
  d.m_arColWidth[0] = 0;
  G g(&d, kScale, kScale);
  g.SetClientSize({400, 400});
  // Columns 0 and 1 both start at offset 0, and a move is judged by the offset.
  EXPECT_FALSE(g.OnHScroll(G::SB_LINERIGHT));  // the offset stays 0
  EXPECT_EQ(g.FirstCol(), 0);

  // Having no columns also stops vertical scrolling, although there are five rows.
  CKvqrData empty = Table(0, 5);
  G e(&empty, kScale, kScale);
  e.SetClientSize({400, 400});
  EXPECT_FALSE(e.OnVScroll(G::SB_LINEDOWN));
  EXPECT_FALSE(e.OnMouseWheel(-120));
}

TEST(QrSheetGeometry, TheWheelMovesOneRowAStep) {
  CKvqrData d = Table(2, 50);
  G g(&d, kScale, kScale);
  g.SetClientSize({200, 200});
  // Only the sign of the delta counts: -720 still moves one row, and 0 counts as down.
  EXPECT_TRUE(g.OnMouseWheel(-720));
  EXPECT_EQ(g.FirstRow(), 1);
  EXPECT_TRUE(g.OnMouseWheel(0));
  EXPECT_EQ(g.FirstRow(), 2);
  EXPECT_TRUE(g.OnMouseWheel(360));
  EXPECT_EQ(g.FirstRow(), 1);
}

TEST(QrSheetGeometry, DataRectAndTotalSize) {
  CKvqrData d = Table(2, 2);
  G g(&d, kScale, kScale);
  g.SetClientSize({300, 200});
  EXPECT_EQ(g.GetDataRect(true), QRect(30, 20, 270, 180));
  g.SetFirstCell(1, 1);
  // With false, the origin also includes the column and row scrolled out of sight (113 and 26);
  // the size stays the client area less the headers.
  EXPECT_EQ(g.GetDataRect(false), QRect(30 + 113, 20 + 26, 270, 180));
  // Headers, cells and one whole extra view are added up, which leaves room to scroll the last
  // cell to the top left.
  EXPECT_EQ(g.TotalSize({1024, 768}), QSize(30 + 226 + 1024, 20 + 52 + 768));
}

}  // namespace

// Sizes no report may hold (a table changed in memory past the readers'
// checks) still lay out: every size and position is capped, never wraps
// round, and counting pages walks only the table's own columns and rows.
TEST(QrSheetGeometry, SizesPastAnyPageAreCappedNotWrapped) {
  EXPECT_EQ(KvqrPixelSize(300, 0.3791469864348769, 100), 113);
  EXPECT_EQ(KvqrPixelSize(-5, 1.0, 100), 0);
  EXPECT_EQ(KvqrPixelSize(INT_MAX, 0.3791469864348769, 12632256), kKvqrMaxPixels);
  EXPECT_EQ(KvqrPixelSum(kKvqrMaxPixels, kKvqrMaxPixels), kKvqrMaxPixels);
  CKvqrDoc doc;
  CKvqrData& d = doc.m_qrData;
  d.m_nColNum = 3;
  d.m_nRowNum = 2;
  d.m_arColWidth = {INT_MAX, INT_MAX, 300};
  d.m_arRowHeight = {INT_MAX, 70};
  d.m_nZoom = 12632256;
  CKvqrSheetGeometry geom(&d, CKvqrDoc::kScreenScale, CKvqrDoc::kScreenScale);
  geom.SetClientSize({400, 300});
  EXPECT_EQ(geom.ColOffset(3), kKvqrMaxPixels);
  const QSize total = geom.TotalSize({400, 300});
  // A sum that wrapped round could come out negative, which this would catch.
  EXPECT_GT(total.width(), 0);
  EXPECT_GT(total.height(), 0);
  // Page and paper sizes far below zero leave no usable area to divide by, yet the count must stay
  // within 4 by 3 pages for this table.
  d.m_rectStatic = {-1061158720, -1061158720, -1061158720, -1061158720};
  d.m_rectBound = {-1061158720, -1061158720, -1061158720, -1061158720};
  d.m_sizePaper = {-1061158720, -1061158720};
  const QSize pages = doc.CountPages(100);
  EXPECT_LE(pages.width(), d.m_nColNum + 1);
  EXPECT_LE(pages.height(), d.m_nRowNum + 1);
}

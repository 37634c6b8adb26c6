#pragma once
// CKvqrSheetGeometry: where things are in one pane of a report sheet, and
// how the pane scrolls; no window needed, so tests and the benchmark lay a
// sheet out without one.
//
// Sizes are pixels. A column is trunc(width x scale x zoom / 100) wide and a
// row trunc(height x scale x zoom / 100) high, each truncated by itself;
// every position is a sum of such sizes (ten rows of 70 at 100 % end 260
// below the header, not 265). The row-header column is zoom x 30 / 100 wide
// and the column-header row zoom x 20 / 100 high, shown only by the panes
// of the first splitter column and row.
//
// Logical pixels of a pane: the origin is the top-left corner of its
// header row and column; cell (c, r) starts at (header width + widths of
// the columns before c, header height + heights of the rows before r). The
// scroll position is the origin of the first shown cell less the header
// size; a client point is the logical point less the scroll position.
//
// The current cell and the selection belong to the report data; a pane has
// its own first row and column and its caret position.
#include <QList>
#include <QtGlobal>
#include <QPoint>
#include <QRect>
#include <QSize>

class CKvqrData;

// Pixel lengths of a report, on the screen and on paper. One size is
// trunc(tenths x scale x zoom / 100), a negative or unusable value 0; sizes
// and their running sums are capped at kKvqrMaxPixels, far enough from
// int's end that a position plus a window or page stays an int.
inline constexpr int kKvqrMaxPixels = 1 << 28;
int KvqrPixelSize(int tenths, double scale, int zoom);
// a + b in 64 bits, capped at kKvqrMaxPixels (and at -kKvqrMaxPixels).
int KvqrPixelSum(qint64 a, qint64 b);


class CKvqrSheetGeometry {
 public:
  // Scroll bar codes, as the scroll bars and keys hand them to a pane.
  enum ScrollCode : int {
    SB_LINEUP = 0,
    SB_LINELEFT = 0,
    SB_LINEDOWN = 1,
    SB_LINERIGHT = 1,
    SB_PAGEUP = 2,
    SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3,
    SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_LEFT = 6,
    SB_BOTTOM = 7,
    SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
  };

  // Where a hidden caret stands.
  static constexpr QPoint kCaretHidden{-100, -100};

  CKvqrSheetGeometry() = default;
  CKvqrSheetGeometry(const CKvqrData* pData, double scaleX, double scaleY);

  void SetData(const CKvqrData* pData) { m_pData = pData; Relayout(); }
  void SetScale(double scaleX, double scaleY);
  // The splitter place of this pane: its row and column, and the number of
  // splitter columns.
  void SetPane(int paneRow, int paneCol, int splitterCols);
  void SetClientSize(const QSize& size) { m_client = size; }
  QSize ClientSize() const { return m_client; }
  // Sizes follow the report: call after rows, columns, sizes or zoom changed.
  void Relayout();

  const CKvqrData* Data() const { return m_pData; }
  bool HasCells() const;
  int ColCount() const { return static_cast<int>(m_colWidth.size()); }
  int RowCount() const { return static_cast<int>(m_rowHeight.size()); }
  int ColWidth(int col) const { return m_colWidth[col]; }
  int RowHeight(int row) const { return m_rowHeight[row]; }
  // Sum of the widths of the columns before col (before row for rows),
  // without the header; col may be ColCount().
  int ColOffset(int col) const { return m_colPos[qBound(0, col, ColCount())]; }
  int RowOffset(int row) const { return m_rowPos[qBound(0, row, RowCount())]; }

  int GetPaneIndex() const { return m_paneRow * m_splitterCols + m_paneCol; }
  int PaneRow() const { return m_paneRow; }
  int PaneCol() const { return m_paneCol; }
  // Row-header width and column-header height of this pane.
  QSize GetHeaderSize() const;
  // Headers of the whole sheet at the report's zoom, whatever the pane.
  QSize FullHeaderSize() const;
  // The client area less this pane's headers, in logical pixels (moved by
  // the scroll position) or in client pixels.
  QRect GetDataRect(bool bClient) const;
  // A negative column or row adds no widths or heights.
  QPoint GetCellOrigin(int col, int row) const;
  QRect GetCellRect(int col, int row) const;
  // The first column whose right edge, counted from column 0, passes
  // offset (at most the last column); offset becomes its left edge.
  int ColumnAtOffset(int& offset) const;
  int RowAtOffset(int& offset) const;
  // The cell under a logical point (clamped into the table).
  QPoint CellAtPoint(const QPoint& logical) const;

  int FirstCol() const { return m_nFirstCol; }
  int FirstRow() const { return m_nFirstRow; }
  void SetFirstCell(int col, int row);
  QPoint ScrollPosition() const { return {ColOffset(m_nFirstCol), RowOffset(m_nFirstRow)}; }
  QPoint ToClient(const QPoint& logical) const { return logical - ScrollPosition(); }
  QPoint ToLogical(const QPoint& client) const { return client + ScrollPosition(); }
  // The total size for the scroll bars: the end of the last cell plus a
  // screen, so that the last row and column can be scrolled to the top.
  QSize TotalSize(const QSize& screen) const;
  // The columns and rows in sight (last ones inclusive); empty when none.
  int LastVisibleCol() const;
  int LastVisibleRow() const;

  // Scrolling by a scroll bar code; thumb is the thumb's position for
  // SB_THUMBTRACK. True when the first column (row) changed, i.e. when the
  // pane must be repainted.
  bool OnHScroll(int code, int thumb = 0);
  bool OnVScroll(int code, int thumb = 0);
  // One row per wheel step: down for a delta of 0 or less.
  bool OnMouseWheel(int delta) { return OnVScroll(delta <= 0 ? SB_LINEDOWN : SB_LINEUP); }

 private:
  static int NewFirst(int code, int thumb, int first, int dataSize, const QList<int>& pos);

  const CKvqrData* m_pData = nullptr;
  double m_dScaleX = 0.3791469864348769;
  double m_dScaleY = 0.3791469864348769;
  int m_paneRow = 0;
  int m_paneCol = 0;
  int m_splitterCols = 1;
  QSize m_client;
  int m_nFirstCol = 0;
  int m_nFirstRow = 0;
  QList<int> m_colWidth;
  QList<int> m_rowHeight;
  QList<int> m_colPos{0};  // ColCount() + 1 entries
  QList<int> m_rowPos{0};
};

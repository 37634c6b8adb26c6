/*
 * Lays out one pane of a report sheet in pixels and answers where cells are, which ones are in
 * view and where a scroll leads. Relayout turns the report's stored sizes, scale and zoom into
 * size lists and running position lists, and the lookups and scroll steps work from those lists
 * rather than from the report. A change in the report therefore stays unseen until Relayout runs
 * again. Columns and rows share the same helpers, each axis passing its own list.
 */
#include "report/view/kvqrsheetgeom.h"

#include <algorithm>

#include "report/data/kvqrdata.h"

CKvqrSheetGeometry::CKvqrSheetGeometry(const CKvqrData* pData, double scaleX, double scaleY)
    : m_pData(pData), m_dScaleX(scaleX), m_dScaleY(scaleY) {
  Relayout();
}

void CKvqrSheetGeometry::SetScale(double scaleX, double scaleY) {
  m_dScaleX = scaleX;
  m_dScaleY = scaleY;
  Relayout();
}

// The splitter has at least one column, so GetPaneIndex gives panes in different rows different
// numbers.
void CKvqrSheetGeometry::SetPane(int paneRow, int paneCol, int splitterCols) {
  m_paneRow = qMax(0, paneRow);
  m_paneCol = qMax(0, paneCol);
  m_splitterCols = qMax(1, splitterCols);
}

// Truncates once, after scale and zoom are both applied: 70 tenths at scale 0.379147 and zoom 150
// is 39.81, so 39 pixels.
int KvqrPixelSize(int tenths, double scale, int zoom) {
  const double v = qMax(0, tenths) * scale * zoom * 0.01;
  // Also a NaN scale: the comparison fails and the size is 0.
  if (!(v > 0)) return 0;
  // The cap is tested while the value is still a double, because converting a double beyond int's
  // range is undefined.
  return v >= kKvqrMaxPixels ? kKvqrMaxPixels : static_cast<int>(v);
}

int KvqrPixelSum(qint64 a, qint64 b) {
  return static_cast<int>(qBound(qint64(-kKvqrMaxPixels), a + b, qint64(kKvqrMaxPixels)));
}

namespace {

// Each size truncated toward zero by itself; pos gets the running sums.
void Layout(const QList<int>& stored, int count, double scale, int zoom, QList<int>& size, QList<int>& pos) {
  size.resize(count);
  // One entry more than there are sizes: pos[count] is the far edge of the last cell, and an empty
  // table still has pos[0] = 0.
  pos.resize(count + 1);
  pos[0] = 0;
  for (int i = 0; i < count; ++i) {
    // A report that stores fewer sizes than it has rows or columns gets size 0 for the rest.
    size[i] = KvqrPixelSize(i < stored.size() ? stored[i] : 0, scale, zoom);
    pos[i + 1] = KvqrPixelSum(pos[i], size[i]);
  }
}

}  // namespace

void CKvqrSheetGeometry::Relayout() {
  const int cols = m_pData ? qMax(0, m_pData->m_nColNum) : 0;
  const int rows = m_pData ? qMax(0, m_pData->m_nRowNum) : 0;
  const int zoom = m_pData ? m_pData->m_nZoom : 100;
  Layout(m_pData ? m_pData->m_arColWidth : QList<int>(), cols, m_dScaleX, zoom, m_colWidth, m_colPos);
  Layout(m_pData ? m_pData->m_arRowHeight : QList<int>(), rows, m_dScaleY, zoom, m_rowHeight, m_rowPos);
  // A table that shrank may have lost the first shown cell: with first column 9 and 4 columns
  // left, it becomes 3. An empty table gives 0.
  m_nFirstCol = qBound(0, m_nFirstCol, qMax(0, cols - 1));
  m_nFirstRow = qBound(0, m_nFirstRow, qMax(0, rows - 1));
}

bool CKvqrSheetGeometry::HasCells() const { return ColCount() > 0 && RowCount() > 0; }

QSize CKvqrSheetGeometry::FullHeaderSize() const {
  // The product is made in 64 bits, so a huge zoom cannot overflow before KvqrPixelSum caps it. A
  // zoom of 75 gives 22 by 15.
  const qint64 zoom = m_pData ? qMax(0, m_pData->m_nZoom) : 100;
  return {KvqrPixelSum(0, zoom * 30 / 100), KvqrPixelSum(0, zoom * 20 / 100)};
}

QSize CKvqrSheetGeometry::GetHeaderSize() const {
  const QSize full = FullHeaderSize();
  return {m_paneCol == 0 ? full.width() : 0, m_paneRow == 0 ? full.height() : 0};
}

QRect CKvqrSheetGeometry::GetDataRect(bool bClient) const {
  const QSize h = GetHeaderSize();
  QRect r(h.width(), h.height(), qMax(0, m_client.width() - h.width()), qMax(0, m_client.height() - h.height()));
  if (!bClient) r.translate(ScrollPosition());
  return r;
}

QPoint CKvqrSheetGeometry::GetCellOrigin(int col, int row) const {
  const QSize h = GetHeaderSize();
  return {KvqrPixelSum(h.width(), col < 0 ? 0 : ColOffset(col)), KvqrPixelSum(h.height(), row < 0 ? 0 : RowOffset(row))};
}

// Outside the table the width or height is 0, while the origin stays at the nearest edge of the
// table.
QRect CKvqrSheetGeometry::GetCellRect(int col, int row) const {
  const QPoint o = GetCellOrigin(col, row);
  const int w = col >= 0 && col < ColCount() ? m_colWidth[col] : 0;
  const int h = row >= 0 && row < RowCount() ? m_rowHeight[row] : 0;
  return {o.x(), o.y(), w, h};
}

namespace {

// Binary search over the running positions. With positions 0, 26, 52, 78, offset 26 gives index 1,
// since a right edge equal to the offset does not count, and offset 100 gives the last index, 2,
// with offset set to 52. A negative offset gives index 0.
int IndexAtOffset(const QList<int>& pos, int& offset) {
  const int count = static_cast<int>(pos.size()) - 1;
  if (count <= 0) {
    offset = 0;
    return 0;
  }
  // The first index whose right edge lies beyond offset.
  const auto it = std::upper_bound(pos.begin() + 1, pos.end(), offset);
  const int i = qMin(static_cast<int>(it - pos.begin()) - 1, count - 1);
  offset = pos[i];
  return i;
}

}  // namespace

int CKvqrSheetGeometry::ColumnAtOffset(int& offset) const { return IndexAtOffset(m_colPos, offset); }

int CKvqrSheetGeometry::RowAtOffset(int& offset) const { return IndexAtOffset(m_rowPos, offset); }

// A point on a header gives a negative offset and so the first column or row.
QPoint CKvqrSheetGeometry::CellAtPoint(const QPoint& logical) const {
  const QSize h = GetHeaderSize();
  int x = logical.x() - h.width();
  int y = logical.y() - h.height();
  return {ColumnAtOffset(x), RowAtOffset(y)};
}

void CKvqrSheetGeometry::SetFirstCell(int col, int row) {
  m_nFirstCol = qBound(0, col, qMax(0, ColCount() - 1));
  m_nFirstRow = qBound(0, row, qMax(0, RowCount() - 1));
}

QSize CKvqrSheetGeometry::TotalSize(const QSize& screen) const {
  const QPoint end = GetCellOrigin(ColCount(), RowCount());
  return {KvqrPixelSum(end.x(), screen.width()), KvqrPixelSum(end.y(), screen.height())};
}

// A column cut by the pane's edge counts as visible, since only its left edge must lie before the
// limit. With columns of 26 and 60 pixels of data area from column 0, column 2 starts at 52 and is
// the last.
int CKvqrSheetGeometry::LastVisibleCol() const {
  const QRect data = GetDataRect(true);
  int c = m_nFirstCol;
  const int limit = KvqrPixelSum(ColOffset(m_nFirstCol), data.width());
  while (c + 1 < ColCount() && ColOffset(c + 1) < limit) ++c;
  return c;
}

int CKvqrSheetGeometry::LastVisibleRow() const {
  const QRect data = GetDataRect(true);
  int r = m_nFirstRow;
  const int limit = KvqrPixelSum(RowOffset(m_nFirstRow), data.height());
  while (r + 1 < RowCount() && RowOffset(r + 1) < limit) ++r;
  return r;
}

// Serves both axes. It needs at least one cell and a valid first, as pos[first] is read at once;
// OnHScroll and OnVScroll make sure of it with HasCells.
int CKvqrSheetGeometry::NewFirst(int code, int thumb, int first, int dataSize, const QList<int>& pos) {
  const int count = static_cast<int>(pos.size()) - 1;
  const int last = count - 1;
  const int oldOffset = pos[first];
  switch (code) {
    case SB_LINEUP:
      return qMax(0, first - 1);
    case SB_LINEDOWN:
      return qMin(last, first + 1);
    // With cells of 26, first 5 (offset 130) and a page of 60, the bound is 70: cell 3 at 78 is
    // taken, cell 2 at 52 is not, so the result is 3.
    case SB_PAGEUP: {
      // Always one step; then further while the next one to the left
      // still starts within a page of the old offset.
      int c = qMax(0, first - 1);
      while (c > 0 && pos[c - 1] >= oldOffset - dataSize) --c;
      return c;
    }
    // From cell 0 with the same sizes, cell 2 spans 52 to 78 across the edge at 60 and becomes the
    // first. From the last cell c starts beyond the table, and the final qMin brings it back.
    case SB_PAGEDOWN: {
      // The first one after the old whose far edge reaches a page on: the
      // one cut by the pane's edge becomes the first.
      int c = first + 1;
      while (c < last && pos[c + 1] < oldOffset + dataSize) ++c;
      return qMin(last, c);
    }
    // The thumb is a pixel offset without the header, like the entries of pos. SB_THUMBPOSITION
    // and SB_ENDSCROLL have no case and leave the first cell alone.
    case SB_THUMBTRACK: {
      int offset = thumb;
      return IndexAtOffset(pos, offset);
    }
    case SB_TOP:
      return 0;
    case SB_BOTTOM:
      return last;
    default:
      return first;
  }
}

bool CKvqrSheetGeometry::OnHScroll(int code, int thumb) {
  if (!HasCells()) return false;
  const int first = NewFirst(code, thumb, m_nFirstCol, GetDataRect(true).width(), m_colPos);
  if (ColOffset(first) == ColOffset(m_nFirstCol)) return false;
  m_nFirstCol = first;
  return true;
}

bool CKvqrSheetGeometry::OnVScroll(int code, int thumb) {
  if (!HasCells()) return false;
  const int first = NewFirst(code, thumb, m_nFirstRow, GetDataRect(true).height(), m_rowPos);
  if (RowOffset(first) == RowOffset(m_nFirstRow)) return false;
  m_nFirstRow = first;
  return true;
}

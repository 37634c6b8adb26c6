/*
 * Cuts the body of a table into a grid of pages and finds the cells of each page. GetPrintArea
 * gives the body, GetPrintableSize the room a page has for it, and WalkEnds goes through the
 * columns or rows and reports the indexes that close a page. CountPages and GetPageCells both rest
 * on that walk, so they agree when CountPages is given the report's own print zoom. The document's
 * methods at the end forward to a paginator built for the call.
 */
#include "report/view/kvqrpaginate.h"

#include <climits>

#include "report/view/kvqrdoc.h"

namespace {

// An index outside the list and a negative size both count as 0, so a column or row count may
// exceed the stored sizes.
int SizeAt(const QList<int>& sizes, int i) { return i >= 0 && i < sizes.size() ? qMax(0, sizes[i]) : 0; }

qint64 Sum(const QList<int>& sizes, int first, int end) {
  qint64 s = 0;
  for (int i = qMax(0, first); i < end; ++i) s += SizeAt(sizes, i);
  return s;
}

// A zoom that cannot be divided by reads as 100 %.
int UsableZoom(int zoom) { return zoom > 0 ? zoom : 100; }

int ToInt(qint64 v) { return int(qBound<qint64>(qint64(INT_MIN), v, qint64(INT_MAX))); }

}  // namespace

QSize CKvqrPaginator::SumSizes(const KvqrRect& range) const {
  return QSize(ToInt(Sum(m_d.m_arColWidth, range.left, range.right)),
               ToInt(Sum(m_d.m_arRowHeight, range.top, range.bottom)));
}

bool CKvqrPaginator::GetPrintArea(KvqrRect* pArea) const {
  const KvqrRect& s = m_d.m_rectStatic;
  // s.right and s.bottom count tail columns and rows: 10 columns with s.left 1 and s.right 2 give
  // the body 1 to 8, end excluded. The area is written even when the result is false.
  const KvqrRect area{s.left, s.top, ToInt(qint64(m_d.m_nColNum) - s.right), ToInt(qint64(m_d.m_nRowNum) - s.bottom)};
  if (pArea) *pArea = area;
  return area.left < area.right && area.top < area.bottom;
}

bool CKvqrPaginator::GetPrintableSize(int zoom, int* pWidth, int* pHeight) const {
  zoom = UsableZoom(zoom);
  const KvqrRect& b = m_d.m_rectBound;
  qint64 w = m_d.m_sizePaper.cx - (qint64(b.right) + b.left);
  qint64 h = m_d.m_sizePaper.cy - (qint64(b.bottom) + b.top);
  // Scaling comes before the fixed parts are taken off, as those are unzoomed sizes: 1900 units at
  // zoom 50 become 3800, and fixed columns of 400 leave 3400.
  w = w * 100 / zoom;
  h = h * 100 / zoom;
  KvqrRect area;
  const bool usable = GetPrintArea(&area);
  w -= Sum(m_d.m_arColWidth, 0, area.left) + Sum(m_d.m_arColWidth, area.right, m_d.m_nColNum);
  h -= Sum(m_d.m_arRowHeight, 0, area.top) + Sum(m_d.m_arRowHeight, area.bottom, m_d.m_nRowNum);
  if (pWidth) *pWidth = int(qBound<qint64>(qint64(INT_MIN), w, qint64(INT_MAX)));
  if (pHeight) *pHeight = int(qBound<qint64>(qint64(INT_MIN), h, qint64(INT_MAX)));
  return w > 0 && h > 0 && usable;
}

template <typename F>
void CKvqrPaginator::WalkEnds(bool columns, int avail, F&& onEnd) const {
  KvqrRect area;
  GetPrintArea(&area);
  const QList<int>& sizes = columns ? m_d.m_arColWidth : m_d.m_arRowHeight;
  const int count = columns ? m_d.m_nColNum : m_d.m_nRowNum;
  // Only the table's own columns (rows) are walked, whatever the fixed areas say.
  const int first = qMax(0, columns ? area.left : area.top);
  const int end = qMin(count, columns ? area.right : area.bottom);
  const bool strips = columns ? m_modes.byColumn : m_modes.byRow;
  // In strips every body column (row) carries its own head and tail.
  const qint64 fixed = strips ? Sum(sizes, 0, first) + Sum(sizes, end, count) : 0;
  qint64 sum = 0;
  for (int i = first; i < end; ++i) {
    sum += SizeAt(sizes, i) + fixed;
    // Reaching avail exactly closes the page: with widths of 300 and avail 600, each column but
    // the last ends one. The look-ahead misses a last column that reaches avail alone; the second
    // test catches it.
    const bool ends = (i + 1 < end && sum + SizeAt(sizes, i + 1) + fixed >= avail) || sum >= avail ||
                      (!strips && (columns ? IsColumnBreak(i) : IsRowBreak(i)));
    if (!ends) continue;
    sum = 0;
    if (!onEnd(i)) return;
  }
}

QSize CKvqrPaginator::CountPages(int zoom) const {
  int w = 0, h = 0;
  if (!GetPrintableSize(zoom, &w, &h)) return QSize(0, 0);
  // An end only cuts, so there is one page more than there are ends.
  int across = 1, down = 1;
  WalkEnds(true, w, [&](int) { return ++across, true; });
  WalkEnds(false, h, [&](int) { return ++down, true; });
  return QSize(across, down);
}

KvqrRect CKvqrPaginator::GetPageCells(int pageCol, int pageRow) const {
  int w = 0, h = 0;
  KvqrRect area;
  if (!GetPrintableSize(m_d.m_nPrintZoom, &w, &h) || !GetPrintArea(&area)) return KvqrRect{};
  // Page n runs from after the n-th end to the (n + 1)-th end, or to the
  // body's end when there is none.
  auto span = [&](bool columns, int page, int avail, int& from, int& to) {
    from = columns ? area.left : area.top;
    to = columns ? area.right : area.bottom;
    int ends = 0;
    WalkEnds(columns, avail, [&](int i) {
      ++ends;
      // With ends at 3 and 7, page 1 runs from 4 to 8, end excluded. Page 0 never matches here and
      // keeps the body's start.
      if (ends == page) from = i + 1;
      if (ends == page + 1) {
        to = i + 1;
        return false;
      }
      return true;
    });
    if (ends < page) from = to;  // a page beyond the grid has no body
  };
  KvqrRect r;
  span(true, pageCol, w, r.left, r.right);
  span(false, pageRow, h, r.top, r.bottom);
  return r;
}

QPoint CKvqrPaginator::PageOfNumber(int page, int printFlags, const KvqrRect& pageRange) {
  const int k = page - 1;
  // The range includes its last page, hence the + 1; the minimum of 1 prevents a division by zero
  // for a reversed range.
  const int across = qMax(1, pageRange.right - pageRange.left + 1);
  const int down = qMax(1, pageRange.bottom - pageRange.top + 1);
  // With 3 pages across and 2 down, page 4 has k = 3: column 0, row 1 for an odd flag, column 1,
  // row 1 for an even one.
  QPoint p = printFlags % 2 == 1 ? QPoint(k % across, k / across) : QPoint(k / down, k % down);
  return p + QPoint(pageRange.left, pageRange.top);
}

// ---- The document's pagination ------------------------------------------------------

CKvqrPaginator CKvqrDoc::Paginator() const {
  // The paginator refers to m_qrData without copying it, so it must not outlive the document.
  return CKvqrPaginator(m_qrData, KvqrPrintModes{m_bPrintByRow, m_bPrintByColumn});
}
QSize CKvqrDoc::SumSizes(const KvqrRect& range) const { return Paginator().SumSizes(range); }
bool CKvqrDoc::GetPrintArea(KvqrRect* pArea) const { return Paginator().GetPrintArea(pArea); }
bool CKvqrDoc::GetPrintableSize(int zoom, int* pWidth, int* pHeight) const {
  return Paginator().GetPrintableSize(zoom, pWidth, pHeight);
}
QSize CKvqrDoc::CountPages(int zoom) const { return Paginator().CountPages(zoom); }
KvqrRect CKvqrDoc::GetPageCells(int pageCol, int pageRow) const { return Paginator().GetPageCells(pageCol, pageRow); }
bool CKvqrDoc::IsColumnBreak(int col) const { return Paginator().IsColumnBreak(col); }
bool CKvqrDoc::IsRowBreak(int row) const { return Paginator().IsRowBreak(row); }

#include "report/data/qrrowcol.h"

namespace {

constexpr KvColorRef kPlainBackground = 0xFFFFFF;
constexpr KvqrPair kNewLineStyle{1, 1};
constexpr KvqrColorPair kNewLineColor{0xC0C0C0, 0xC0C0C0};
constexpr KvqrPair kNewNumFormat{2, 2};

template <typename T>
void Fit(QList<T>& list, qsizetype size, const T& value) {
  if (list.size() > size) list.resize(size);
  while (list.size() < size) list.append(value);
}

// Inserts `n` rows of `width` entries before row `at`: copies of row `copy`
// when it is >= 0, else `value`.
template <typename T>
void InsertRowsOf(QList<T>& list, int width, int at, int n, int copy, const T& value) {
  if (width <= 0 || n <= 0) return;
  QList<T> row;
  if (copy >= 0)
    row = list.mid(qsizetype(copy) * width, width);
  else
    row = QList<T>(width, value);
  QList<T> block;
  block.reserve(qsizetype(width) * n);
  for (int k = 0; k < n; ++k) block.append(row);
  list = list.mid(0, qsizetype(at) * width) + block + list.mid(qsizetype(at) * width);
}

// Inserts `n` columns before column `at` into each of `rows` rows of
// `width` entries: copies of column `copy` of the same row when it is >= 0,
// else `value`.
template <typename T>
void InsertColumnsOf(QList<T>& list, int rows, int width, int at, int n, int copy, const T& value) {
  if (rows <= 0 || n <= 0) return;
  QList<T> out;
  out.reserve(qsizetype(rows) * (width + n));
  for (int r = 0; r < rows; ++r) {
    const qsizetype base = qsizetype(r) * width;
    for (int c = 0; c < at; ++c) out.append(list[base + c]);
    for (int k = 0; k < n; ++k) out.append(copy >= 0 ? list[base + copy] : value);
    for (int c = at; c < width; ++c) out.append(list[base + c]);
  }
  list = out;
}

// Removes columns at .. at + n - 1 from each of `rows` rows of `width` entries.
template <typename T>
void RemoveColumnsOf(QList<T>& list, int rows, int width, int at, int n) {
  if (n <= 0) return;
  QList<T> out;
  out.reserve(qsizetype(rows) * (width - n));
  for (int r = 0; r < rows; ++r) {
    const qsizetype base = qsizetype(r) * width;
    for (int c = 0; c < width; ++c)
      if (c < at || c >= at + n) out.append(list[base + c]);
  }
  list = out;
}

// Where the first and the last row (column) of a span go when rows
// (columns) at .. at + n - 1 are deleted.
int MoveSpanStart(int x, int at, int n) {
  if (x >= at + n) return x - n;
  return x >= at ? at : x;
}
int MoveSpanEnd(int x, int at, int n) {
  if (x >= at + n) return x - n;
  return x >= at ? at - 1 : x;
}

// Applies the span rule to one axis of one cell: `code` is the alignment
// code of that axis, `start`/`end` the span's first and last index.
void MoveSpan(int* code, int* start, int* end, int at, int n) {
  if (*code <= 3) return;
  *start = MoveSpanStart(*start, at, n);
  *end = MoveSpanEnd(*end, at, n);
  if (*start >= *end) {
    *code %= 4;
    *start = *end = 0;
  }
}

}  // namespace

void CKvqrRowCol::FitArrays(CKvqrData* pData) {
  CKvqrData& d = *pData;
  d.m_nRowNum = qBound(0, d.m_nRowNum, CKvqrData::kMaxRows);
  d.m_nColNum = qBound(0, d.m_nColNum, CKvqrData::kMaxCols);
  const qsizetype cells = qsizetype(d.m_nRowNum) * d.m_nColNum;
  const qsizetype nodes = qsizetype(d.m_nRowNum + 1) * (d.m_nColNum + 1);
  Fit(d.m_arRowHeight, d.m_nRowNum, kNewRowHeight);
  Fit(d.m_arColWidth, d.m_nColNum, kNewColWidth);
  Fit(d.m_arLineStyle, nodes, kNewLineStyle);
  Fit(d.m_arLineColor, nodes, kNewLineColor);
  Fit(d.m_arBkColor, cells, kPlainBackground);
  Fit(d.m_arAlign, cells, KvqrPair{});
  Fit(d.m_arSpanStart, cells, KvqrPair{});
  Fit(d.m_arSpanEnd, cells, KvqrPair{});
  Fit(d.m_arNumFormat, cells, kNewNumFormat);
  while (d.m_arCell.size() > cells) d.m_arCell.removeLast();
  while (d.m_arCell.size() < cells) d.m_arCell.append(QString());
}

void CKvqrRowCol::InsertRows(CKvqrData* pData, int start, int count) {
  CKvqrData& d = *pData;
  FitArrays(pData);
  const int rows = d.m_nRowNum;
  const int cols = d.m_nColNum;
  const int n = qMin(count, CKvqrData::kMaxRows - rows);
  if (n <= 0) return;
  const int s = start < 0 || start > rows ? rows : start;
  const int t = rows == 0 ? -1 : (s < rows ? s : rows - 1);  // the template row
  const qsizetype cells = qsizetype(rows) * cols;
  if (t >= 0) {
    // Inserting at the first row of a span or inside it makes it longer.
    for (qsizetype i = 0; i < cells; ++i) {
      if (d.m_arAlign[i].second <= 3) continue;
      if (d.m_arSpanStart[i].second > t) d.m_arSpanStart[i].second += n;
      if (d.m_arSpanEnd[i].second >= t) d.m_arSpanEnd[i].second += n;
    }
  }
  d.m_arRowHeight.insert(s, n, t >= 0 ? d.m_arRowHeight[t] : kNewRowHeight);
  // Node row t is the template's top edge; the copies go below it.
  const int at = t >= 0 ? t + 1 : 0;
  InsertRowsOf(d.m_arLineStyle, cols + 1, at, n, t, kNewLineStyle);
  InsertRowsOf(d.m_arLineColor, cols + 1, at, n, t, kNewLineColor);
  InsertRowsOf(d.m_arBkColor, cols, at, n, t, kPlainBackground);
  InsertRowsOf(d.m_arAlign, cols, at, n, t, KvqrPair{});
  InsertRowsOf(d.m_arSpanStart, cols, at, n, t, KvqrPair{});
  InsertRowsOf(d.m_arSpanEnd, cols, at, n, t, KvqrPair{});
  InsertRowsOf(d.m_arNumFormat, cols, s, n, -1, kNewNumFormat);
  InsertRowsOf<QString>(d.m_arCell, cols, s, n, -1, QString());
  d.m_nRowNum = rows + n;
}

void CKvqrRowCol::InsertColumns(CKvqrData* pData, int start, int count) {
  CKvqrData& d = *pData;
  FitArrays(pData);
  const int rows = d.m_nRowNum;
  const int cols = d.m_nColNum;
  const int n = qMin(count, CKvqrData::kMaxCols - cols);
  if (n <= 0) return;
  const int s = start < 0 || start > cols ? cols : start;
  const int t = cols == 0 ? -1 : (s < cols ? s : cols - 1);  // the template column
  const qsizetype cells = qsizetype(rows) * cols;
  if (t >= 0) {
    for (qsizetype i = 0; i < cells; ++i) {
      if (d.m_arAlign[i].first <= 3) continue;
      if (d.m_arSpanStart[i].first > t) d.m_arSpanStart[i].first += n;
      if (d.m_arSpanEnd[i].first >= t) d.m_arSpanEnd[i].first += n;
    }
  }
  d.m_arColWidth.insert(s, n, t >= 0 ? d.m_arColWidth[t] : kNewColWidth);
  const int at = t >= 0 ? t + 1 : 0;
  InsertColumnsOf(d.m_arLineStyle, rows + 1, cols + 1, at, n, t, kNewLineStyle);
  InsertColumnsOf(d.m_arLineColor, rows + 1, cols + 1, at, n, t, kNewLineColor);
  InsertColumnsOf(d.m_arBkColor, rows, cols, at, n, t, kPlainBackground);
  InsertColumnsOf(d.m_arAlign, rows, cols, at, n, t, KvqrPair{});
  InsertColumnsOf(d.m_arSpanStart, rows, cols, at, n, t, KvqrPair{});
  InsertColumnsOf(d.m_arSpanEnd, rows, cols, at, n, t, KvqrPair{});
  InsertColumnsOf(d.m_arNumFormat, rows, cols, s, n, -1, kNewNumFormat);
  InsertColumnsOf<QString>(d.m_arCell, rows, cols, s, n, -1, QString());
  d.m_nColNum = cols + n;
}

bool CKvqrRowCol::DeleteRowsCols(CKvqrData* pData, int a, int b, int c, int dr) {
  CKvqrData& d = *pData;
  FitArrays(pData);
  if (c < 0 || dr < 0 || (c == 0 && dr == 0) || a < 0 || b < 0) return false;
  if ((a >= d.m_nColNum && b >= d.m_nRowNum) || a + c > d.m_nColNum || b + dr > d.m_nRowNum) return false;
  if (dr > 0) {
    // The top edges of the deleted rows go: the bottom edge of the last one
    // becomes the top edge of the row that follows.
    const int cols = d.m_nColNum;
    const qsizetype at = qsizetype(b) * cols;
    const qsizetype n = qsizetype(dr) * cols;
    d.m_arCell.remove(at, n);
    d.m_arAlign.remove(at, n);
    d.m_arSpanStart.remove(at, n);
    d.m_arSpanEnd.remove(at, n);
    d.m_arBkColor.remove(at, n);
    d.m_arNumFormat.remove(at, n);
    d.m_arLineStyle.remove(qsizetype(b) * (cols + 1), qsizetype(dr) * (cols + 1));
    d.m_arLineColor.remove(qsizetype(b) * (cols + 1), qsizetype(dr) * (cols + 1));
    d.m_arRowHeight.remove(b, dr);
    d.m_nRowNum -= dr;
  }
  if (c > 0) {
    // Likewise the left edges of the deleted columns; the table's right
    // edge stays.
    const int rows = d.m_nRowNum;
    const int cols = d.m_nColNum;
    RemoveColumnsOf<QString>(d.m_arCell, rows, cols, a, c);
    RemoveColumnsOf(d.m_arAlign, rows, cols, a, c);
    RemoveColumnsOf(d.m_arSpanStart, rows, cols, a, c);
    RemoveColumnsOf(d.m_arSpanEnd, rows, cols, a, c);
    RemoveColumnsOf(d.m_arBkColor, rows, cols, a, c);
    RemoveColumnsOf(d.m_arNumFormat, rows, cols, a, c);
    RemoveColumnsOf(d.m_arLineStyle, rows + 1, cols + 1, a, c);
    RemoveColumnsOf(d.m_arLineColor, rows + 1, cols + 1, a, c);
    d.m_arColWidth.remove(a, c);
    d.m_nColNum -= c;
  }
  const qsizetype cells = qsizetype(d.m_nRowNum) * d.m_nColNum;
  for (qsizetype i = 0; i < cells; ++i) {
    KvqrPair& align = d.m_arAlign[i];
    KvqrPair& first = d.m_arSpanStart[i];
    KvqrPair& last = d.m_arSpanEnd[i];
    MoveSpan(&align.first, &first.first, &last.first, a, c);
    MoveSpan(&align.second, &first.second, &last.second, b, dr);
  }
  AdjustCellForDelete(d, &d.m_nCurCol, &d.m_nCurRow, a, b, c, dr);
  AdjustCellForDelete(d, &d.m_nSelAnchorCol, &d.m_nSelAnchorRow, a, b, c, dr);
  AdjustCellForDelete(d, &d.m_nSelEndCol, &d.m_nSelEndRow, a, b, c, dr);
  d.m_nSelMode = 0;
  return true;
}

void CKvqrRowCol::AdjustCellForDelete(const CKvqrData& data, int* pCol, int* pRow, int a, int b, int c, int dr) {
  auto move = [](int x, int at, int n, int count) {
    if (x > at && x < at + n) x = at;
    else if (x >= at + n) x -= n;
    return qBound(0, x, qMax(0, count - 1));
  };
  *pCol = move(*pCol, a, c, data.m_nColNum);
  *pRow = move(*pRow, b, dr, data.m_nRowNum);
}

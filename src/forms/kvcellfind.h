#pragma once
// Finding and replacing in the data cells of a table-form view, without a
// window: the walk over a range of cells and the match of one cell text.
// The views give the cell texts through an accessor, so that every view of
// the chain (and any grid of the same kind) searches the same way.
//
// Cells are addressed by column and row of the data area. A range holds the
// columns left..right and the rows top..bottom, both inclusive; the walk goes
// row by row and wraps from the range's last cell to its first.
#include <QString>

#include <functional>

struct KvCellPos {
  int col = 0;
  int row = 0;
  bool operator==(const KvCellPos&) const = default;
};

struct KvCellRange {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;

  bool IsEmpty() const { return right < left || bottom < top; }
  bool Contains(KvCellPos p) const { return p.col >= left && p.col <= right && p.row >= top && p.row <= bottom; }
  qint64 CellCount() const { return IsEmpty() ? 0 : qint64(right - left + 1) * (bottom - top + 1); }
  // The range of two corner cells given in any order.
  static KvCellRange Spanning(KvCellPos a, KvCellPos b);
  bool operator==(const KvCellRange&) const = default;
};

// What find and replace compare with and write (the find dialog stores it,
// the view keeps it for "find next" and the next dialog).
struct KvFindState {
  QString m_strFind;         // text of the last find
  QString m_strReplaceFind;  // text searched by the last replace
  QString m_strReplaceWith;  // its replacement
  bool m_bWholeCell = false; // "全部匹配": the whole cell must equal the text
  KvCellRange m_rcFindRange; // range of the last find
};

// The cell after `p` in the range: the next column, then the first column of
// the next row, then the range's first row again.
KvCellPos KvNextCellInRange(KvCellPos p, const KvCellRange& range);

// Whether a cell text is a hit: with bWholeCell equal to `find`, else
// containing it; letter case counts. An empty search text is never a hit.
bool KvCellTextMatches(const QString& text, const QString& find, bool bWholeCell);

// The text of the data cell (row, col).
using KvCellTextFn = std::function<QString(int row, int col)>;

// The walk of find: from the cell after `start`, every cell of the range
// once, cells beyond nRows x nCols skipped. bExamineStart examines `start`
// itself last (a find over a selected range starting at the range's last
// cell); otherwise the walk stops before it (find next: the current cell
// was the last hit). A start outside the range walks the whole range from
// its first cell. True and the hit in *pFound, false when nothing matched.
bool KvFindInRange(const KvCellRange& range, KvCellPos start, bool bExamineStart, int nRows, int nCols,
                   const KvCellTextFn& cellText, const QString& find, bool bWholeCell, KvCellPos* pFound);

// The walk of replace: every cell of the range once, row by row from its
// first cell, cells beyond nRows x nCols skipped. A cell that `canEdit`
// allows and whose text is a hit gets the text with every occurrence
// replaced (ReplaceAll, util/textfuncs.h); `store` takes it and says whether
// the cell accepted it.
// Returns the number of cells changed.
struct KvReplaceCells {
  std::function<bool(int row, int col)> canEdit;
  KvCellTextFn text;
  std::function<bool(int row, int col, const QString& text)> store;
};
int KvReplaceInRange(const KvCellRange& range, int nRows, int nCols, const KvReplaceCells& cells,
                     const QString& find, const QString& with, bool bWholeCell);

/*
 * Walks a rectangle of grid cells for find and replace, reading and writing the cell texts through
 * callbacks. The find loop takes each step from KvNextCellInRange, the replace loop runs over rows
 * and columns directly, and both ask KvCellTextMatches what counts as a hit. Nothing is kept
 * between calls.
 */
#include "forms/kvcellfind.h"

#include <algorithm>

#include "util/textfuncs.h"

KvCellRange KvCellRange::Spanning(KvCellPos a, KvCellPos b) {
  return {std::min(a.col, b.col), std::min(a.row, b.row), std::max(a.col, b.col), std::max(a.row, b.row)};
}

KvCellPos KvNextCellInRange(KvCellPos p, const KvCellRange& range) {
  ++p.col;
  if (p.col > range.right) {
    p.col = range.left;
    ++p.row;
  }
  if (p.row > range.bottom) p.row = range.top;
  return p;
}

bool KvCellTextMatches(const QString& text, const QString& find, bool bWholeCell) {
  if (find.isEmpty()) return false;
  return bWholeCell ? text == find : text.contains(find, Qt::CaseSensitive);
}

bool KvFindInRange(const KvCellRange& range, KvCellPos start, bool bExamineStart, int nRows, int nCols,
                   const KvCellTextFn& cellText, const QString& find, bool bWholeCell, KvCellPos* pFound) {
  if (range.IsEmpty() || find.isEmpty()) return false;
  // From outside the range (the range of an earlier find, the current cell
  // moved away since) the walk covers the whole range from its first cell.
  if (!range.Contains(start)) {
    // The loop steps before it looks, so starting on the last cell makes the first step wrap to
    // the first one. With columns 0..2 and rows 0..1 that is 6 steps, ending on the start itself.
    start = {range.right, range.bottom};
    bExamineStart = true;
  }
  const qint64 steps = range.CellCount() - (bExamineStart ? 0 : 1);
  KvCellPos p = start;
  for (qint64 i = 0; i < steps; ++i) {
    p = KvNextCellInRange(p, range);
    // A skipped cell still uses up its step, so the walk ends even when no cell exists.
    if (p.row < 0 || p.col < 0 || p.row >= nRows || p.col >= nCols) continue;
    if (KvCellTextMatches(cellText(p.row, p.col), find, bWholeCell)) {
      if (pFound) *pFound = p;
      return true;
    }
  }
  return false;
}

int KvReplaceInRange(const KvCellRange& range, int nRows, int nCols, const KvReplaceCells& cells,
                     const QString& find, const QString& with, bool bWholeCell) {
  if (range.IsEmpty() || find.isEmpty()) return 0;
  int changed = 0;
  for (int row = std::max(range.top, 0); row <= range.bottom && row < nRows; ++row) {
    for (int col = std::max(range.left, 0); col <= range.right && col < nCols; ++col) {
      if (cells.canEdit && !cells.canEdit(row, col)) continue;
      const QString text = cells.text(row, col);
      if (!KvCellTextMatches(text, find, bWholeCell)) continue;
      if (cells.store(row, col, ReplaceAll(text, find, with))) ++changed;
    }
  }
  return changed;
}

#pragma once
// Inserting and deleting rows and columns of a report table with every
// per-cell and per-node attribute, the row heights and column widths, the
// spans, the current cell and the selection. No window: the sheet's
// commands call these after their dialog and undo snapshot.
//
// New rows (columns) copy the template row (column): the one at the start
// position, or the last one when appending. They take its height (width),
// grid lines, background, alignment and spans; their number formats are
// (2, 2) and their cell strings empty. A table without rows (columns) gives
// the defaults: 70 high (300 wide), thin grey lines, a plain background.
//
// A span (alignment code above 3, vertical or horizontal) grows when rows
// (columns) are inserted at its first row or inside it. Deleting moves the
// spans of the remaining cells: a span that loses its last rows (columns)
// ends before the deletion, one that loses its first ones starts where the
// deletion started, and one left with a single row (column) is no span
// any more (its code loses the span: 5 becomes 1).
#include "report/data/kvqrdata.h"

class CKvqrRowCol {
 public:
  // Sizes and lines of new rows and columns in a table without a template.
  static constexpr int kNewRowHeight = 70;
  static constexpr int kNewColWidth = 300;

  // Inserts `count` rows before `start`; a start below 0 or beyond the row
  // count appends. Nothing for a count <= 0; never beyond kMaxRows rows.
  static void InsertRows(CKvqrData* pData, int start, int count);
  // The same for columns (at most kMaxCols).
  static void InsertColumns(CKvqrData* pData, int start, int count);
  // Deletes `rowCount` rows from `startRow`, then `colCount` columns from
  // `startCol` of the remaining rows. Nothing (false) for negative counts,
  // both counts 0, a negative start, both starts at or past the end, or a
  // range beyond the table. The current cell and the area's corners follow
  // (AdjustCellForDelete); the selection mode becomes 0.
  static bool DeleteRowsCols(CKvqrData* pData, int startCol, int startRow, int colCount, int rowCount);
  // Moves a cell position past a deletion: a column inside the deleted
  // columns becomes the first deleted one, a later column moves left by the
  // count; then kept inside the table of `data` (after the deletion). Rows
  // the same.
  static void AdjustCellForDelete(const CKvqrData& data, int* pCol, int* pRow, int startCol, int startRow,
                                  int colCount, int rowCount);
  // Pads or cuts every array of the table to what its counts ask for, so
  // that a damaged table cannot make the changes read past an array.
  static void FitArrays(CKvqrData* pData);
};

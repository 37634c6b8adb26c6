#pragma once
// Undo records of a report document. A record names a cell and holds the
// state that re-applying it restores; re-applying it yields the record that
// restores the state it replaced, so one pair of operations serves undo and
// redo alike (CKvqrDoc keeps the stacks, CKvqrView re-applies).
//
// Cell strings changed over an area are held as a structure (a rectangle
// and the old string of each changed cell), never as TAB/LF text, so that a
// cell holding a tab or a line break comes back whole.
#include <QList>
#include <QString>

#include <optional>

class CKvqrData;

// What a record holds (the record's kind).
enum KvqrUndoKind : int {
  UNDO_TEXT = 0,        // the whole cell string of the named cell
  UNDO_TYPING = 1,      // the cell string before a run of typing began
  UNDO_BLOCK = 2,       // a block of cell strings (paste, cut, rich text, summary)
  UNDO_SIZES = 3,       // column-width and row-height lines
  UNDO_ALIGN = 4,       // alignment and span lines
  UNDO_LINES = 5,       // line-style, line-colour and background lines
  UNDO_NUMFORMAT = 6,   // number-format lines
  UNDO_SNAPSHOT = 10,   // a row/column change with its whole-table snapshot
  UNDO_CALC = 102,      // a block, made by report calculation
  UNDO_AUDIT = 103,     // a block, made by report audit
};

// The old strings of a rectangle of cells; a cell that kept its string has
// no value and is left alone when the block is pasted back.
struct KvqrCellBlock {
  int nCol = 0;   // top-left cell
  int nRow = 0;
  int nCols = 0;  // size of the rectangle
  int nRows = 0;
  QList<std::optional<QString>> cells;  // row major, nCols x nRows
  bool IsEmpty() const { return nCols <= 0 || nRows <= 0 || cells.isEmpty(); }
  bool operator==(const KvqrCellBlock&) const = default;

  // The strings of `before` over the bounding rectangle of the cells whose
  // strings differ between `before` and `now` (only the part both tables
  // have is compared); a cell inside the rectangle that did not change has
  // no value. Empty when nothing differs.
  static KvqrCellBlock Changed(const CKvqrData& before, const CKvqrData& now);
  // Writes the block's strings into `data`, skipping cells outside its
  // table. Returns the strings replaced, over the same rectangle, with a
  // value only for cells whose string actually changed, so that pasting
  // the result back restores the table. Empty when nothing changed.
  KvqrCellBlock PasteInto(CKvqrData* data) const;
};

struct CKvqrUndoRec {
  int nCaretChar = 0;  // caret of the current cell when made; 0 for blocks
  int nCol = 0;        // the named cell (a block's top-left cell)
  int nRow = 0;
  int nEditState = 0;  // the document's edit state when pushed
  int nKind = UNDO_TEXT;
  QString text;         // kinds 0, 1 (cell string), 3-6 (lines), 10 (the change entry)
  KvqrCellBlock block;  // kinds 2, 102, 103
  // Kind 10: the id of the row/column change-list entry that the change
  // (or its last re-application) appended; 0 when it appended none.
  int nChangeId = 0;
  bool operator==(const CKvqrUndoRec&) const = default;
};

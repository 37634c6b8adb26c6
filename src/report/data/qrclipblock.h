#pragma once
// Cells on the system clipboard as text: the cells of a rectangle row by
// row, a TAB after every cell but the last of its row, a line feed after
// every row (the last one too). Spreadsheets and editors put the same
// layout there, with CR LF line breaks.
//
// The clipboard is outside input: reading it bounds what it takes. A block
// never has more than the rows and columns a report can hold; a text beyond
// kMaxClipText characters is not read at all.
#include <QList>
#include <QString>
#include <QStringList>

#include "report/data/kvqrdata.h"

struct KvqrClipBlock {
  // The number of line feeds (at least 1): text after the last line feed
  // does not count as a row. A single line without a line feed is one row.
  int nRows = 1;
  // The TAB-separated fields of the first line.
  int nCols = 1;
  // The first nRows lines, each cut to kMaxCols fields.
  QList<QStringList> lines;

  // Field `col` of line `row`; "" when missing.
  QString Cell(int row, int col) const;
};

// Longest clipboard text the sheets read (characters).
constexpr qsizetype kMaxClipText = 8 * 1024 * 1024;

// The clipboard text as the sheets read it: up to its first NUL, without
// the character that separates the parts of a cell string, with CR LF,
// LF CR and a lone CR each made one line feed.
QString KvqrNormalizeClipText(const QString& text);
// Reads a normalised clipboard text into *pBlock: at most kMaxRows rows and
// kMaxCols columns. False, with *pBlock untouched, for a text longer than
// kMaxClipText.
bool KvqrParseClipBlock(const QString& text, KvqrClipBlock* pBlock);
// The clipboard text of `cols` columns of cell texts given row major.
QString KvqrMakeClipText(const QStringList& cells, int cols);

#pragma once
// Geometry of a table form bound to its stored template, apart from any
// window: where the text columns start on the screen and on paper, where a
// print field at a per-mille position starts, how a column-header block's
// text ("\" breaks a line, "\\" writes one backslash) is laid out in its
// box, and the values one paint computes once and every cell reads
// (CKvTemplateLayoutCache).
//
// All lengths are device units of the screen or the printer.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Text columns on paper, n + 1 entries, the last the table's right end: the
// width between the margins of the printable area (pageWidth, the paper
// less the printer's own margins) is shared by (width + 1) characters per
// column plus one, every column a whole number of characters, the rounding
// losses paid out one character at a time from the left; the last entry is
// exactly left + that width. (The screen's columns are the grid's own.)
QList<int> KvPrintColumnPositions(const QList<int>& widths, int charW, int left, int right, int pageWidth);

// x of a print field at `perMille` of the width between the margins.
int KvPerMilleX(int left, int right, int pageWidth, int perMille);

// The lines of a block text: "\" breaks a line, "\\" is one backslash.
QStringList KvSplitBlockText(const QString& text);

// One line of a block text placed in its box: the text at (x, y), clipped to
// the band from bandTop, bandHeight high, between the box's left and right.
struct KvBlockLine {
  QString text;
  int x = 0;
  int y = 0;
  int bandTop = 0;
  int bandHeight = 0;
};
// The lines of `text` spread over the box with equal padding above and below
// each, each placed by `alignment` ("MID" centred, "LEFT" 2 from the left,
// anything else 2 from the right; at the left edge when the line does not
// leave 5 units to spare). widthOf measures a line.
QList<KvBlockLine> KvLayoutBlockText(const QString& text, int left, int top, int right, int bottom,
                                     int lineHeight, const QString& alignment,
                                     const std::function<int(const QString&)>& widthOf);

// x of a text `textWidth` wide in a cell whose text runs from innerLeft to
// innerRight: "MID" centred, "RIGHT" ending at innerRight, else innerLeft.
int KvAlignInCell(int innerLeft, int innerRight, int textWidth, const QString& alignment);

// What one paint of a template-bound view computes once: rows per page,
// the width of "T" in the TOPIC, HEAD, TEXT and FOOT fonts, the text column
// positions and where the data rows start.
class CKvTemplateLayoutCache {
 public:
  struct Input {
    bool printing = false;
    int firstRow = 0;                 // first data row of the paint
    int rowsPerPage = 0;
    int charWidth[4] = {0, 0, 0, 0};  // TOPIC, HEAD, TEXT, FOOT
    QList<int> columnX;               // the text columns' starts and the right end
    int textTop = 0;                  // top of data row firstRow's text
    int rowPitch = 0;                 // text height + row gap
  };

  void Fill(const Input& in);
  void Clear();
  bool IsFilled() const { return m_nRowsPerPage > 0; }
  // Filled for this device and first row.
  bool IsFilledFor(bool printing, int firstRow) const {
    return IsFilled() && m_bPrinting == printing && m_nFirstRow == firstRow;
  }
  bool IsPrinting() const { return m_bPrinting; }

  int RowsPerPage() const { return m_nRowsPerPage; }
  // Character width of an area: TOPIC, HEAD, TEXT/FORMHEAD/FORMFOOT, any
  // other (FOOT, TAIL); 0 when empty.
  int CharWidth(const QString& area) const;
  const QList<int>& ColumnX() const { return m_columnX; }
  // Top of data row `row`'s text.
  int TextRowY(int row) const { return m_nTextTop + (row - m_nFirstRow) * m_nRowPitch; }
  int TextTop() const { return m_nTextTop; }
  int RowPitch() const { return m_nRowPitch; }
  int FirstRow() const { return m_nFirstRow; }
  // Forgets only where the data rows start (they scroll between paints).
  void ClearTextTop() { m_nTextTop = 0; }
  bool HasTextTop() const { return m_nTextTop > 0; }

 private:
  bool m_bPrinting = false;
  int m_nRowsPerPage = 0;
  int m_nCharWidth[4] = {0, 0, 0, 0};
  QList<int> m_columnX;
  int m_nTextTop = 0;
  int m_nRowPitch = 0;
  int m_nFirstRow = 0;
};

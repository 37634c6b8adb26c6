/*
 * Lays out, paints, hit-tests and prints a table form: title, head lines, column heads, data rows,
 * total rows and foot lines. CKvFormGrid derives every position from the print format, the area
 * row counts and the column widths, with the same functions for screen and paper, told apart by a
 * printing flag. OnDraw paints one page, whose first row comes from the CKvFormDC. CKvFormView is
 * the widget around it: it passes in window size, scroll position and mouse events, and runs print
 * jobs page by page. ResetState must come before any screen geometry, and SetPrinterScales before
 * any geometry for paper.
 */
#include "forms/kvformview.h"

#include <QBitmap>
#include <QCursor>
#include <QFontMetricsF>
#include <QMutex>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "data/kvdatabase.h"
#include "forms/kvformareas.h"
#include "forms/kvformdefine.h"
#include "forms/kvformviewdlgs.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "framework/kvwaitcursor.h"
#include "res/kvresid.h"
#include "ui/kvfontdlg.h"
#include "ui/kvfonts.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvprintjob.h"

using namespace kvarea;

namespace {

const QString kOutClient = QStringLiteral("OUTCLIENT");
// A stored column width of 0 or less reads as this many characters.
constexpr int kDefaultColumnWidth = 14;
// The operation-log code of a page setup.
constexpr int kLogOpPageSetup = 16;

// The print format's font of an area: TOPIC 0, HEAD 1, the table areas 2,
// anything else (FOOT, TAIL) 3.
int FontIndexOf(const QString& area) {
  if (area == kTopic) return CKvPrintFormat::fontTitle;
  if (area == kHead) return CKvPrintFormat::fontHead;
  if (area == kFormHead || area == kText || area == kFormFoot) return CKvPrintFormat::fontText;
  return CKvPrintFormat::fontTail;
}

int MeasureWithFont(const KvLogFont& font, const QString& text) {
  // The metrics of the last fonts, kept: making them costs more than most
  // texts of a cell take to measure.
  // Like a font, the metrics must not outlive the application object:
  // they are never destroyed.
  struct Metrics {
    KvLogFont font;
    QFontMetricsF fm;
  };
  static QList<Metrics>* known = new QList<Metrics>;
  static QMutex lock;
  // The lock is held until the text is measured, because fm points into the shared list and
  // another thread could remove that element.
  const QMutexLocker locker(&lock);
  const QFontMetricsF* fm = nullptr;
  for (const Metrics& m : std::as_const(*known))
    if (m.font == font) fm = &m.fm;
  if (!fm) {
    // The oldest entry goes before the new one is added, so that the pointer taken from the end of
    // the list stays good.
    if (known->size() >= 8) known->removeFirst();
    known->append({font, QFontMetricsF(KvCreateFont(font))});
    fm = &known->last().fm;
  }
  // Rounded up, so that a text is not wider than the width reported for it.
  return int(std::ceil(fm->horizontalAdvance(text)));
}

// A rectangle from its edges, right and bottom outside it.
QRect EdgeRect(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

}  // namespace

// ---- CKvFormGrid: layout data ----------------------------------------------------

CKvFormGrid::CKvFormGrid() { m_PrintFormat.sFieldMode = GetPrintFormatFieldMode(); }

CKvFormGrid::~CKvFormGrid() = default;

void CKvFormGrid::InitLayout() {
  m_nMarginLeft = 10;
  m_nMarginTop = 10;
  m_nMarginRight = 10;
  m_nMarginBottom = 20;
  m_bLinesThroughHeadFoot = true;
  // Must come before SetAreaCells: it empties the cell lists and sizes them to the row counts, and
  // cells for a row that does not exist are dropped.
  SetAreaRows(10, 1, 1, 1, 1);
  SetColumns({20, 10, 6, 12, 18});
  SetAreaCells(kHead, 0, {{335, 4}, {440, 2}, {520, 2}, {730, 4}, {900, 4}});
  SetAreaCells(kFoot, 0, {{200, 4}, {300, 20}});
}

// The fallback for a grid whose derived class supplies no values: each cell shows the same notice
// as a string without decimals.
void CKvFormGrid::GetCellValue(int, int, const QString&, QString& text, QString& type, int& editWidth,
                               int& decimals, int) {
  type = QStringLiteral("STRING");
  text = QStringLiteral("派生类无值提供");
  editWidth = 20;
  decimals = 0;
}

// Puts the grid back to its starting state. The layout is set first, then the stored print format
// is loaded, and last the two are matched by SyncColumnWidths, which needs the column count of the
// layout to judge the stored widths.
void CKvFormGrid::ResetState() {
  m_pDb = GetYearDatabase();
  m_nDragLineX = m_nDragLineY = -1;
  m_bCaretShown = m_bHasFocus = false;
  m_nMouseState = 0;
  m_nDragRow = m_nDragColumn = 0;
  m_strDragArea.clear();
  m_bEditMode = m_bModified = m_bSelecting = false;
  m_nRow = m_nColumn = m_nCaret = 0;
  m_strArea = kText;
  m_nAnchorRow = m_nAnchorColumn = m_nAnchorCaret = 0;
  m_strAnchorArea = kText;
  m_dScaleX = m_dScaleY = kScreenScale;
  m_dRowGapFactor = kScreenRowGap;
  m_dFontScale = kScreenFontScale;
  // Starting values for a layout that sets no rows of its own: one data row and no other lines.
  m_nTextRows = 1;
  m_nFormHeadRows = m_nFormFootRows = m_nHeadRows = m_nFootRows = 0;
  InitLayout();
  m_PrintFormat.sFieldMode = GetPrintFormatFieldMode();
  // The cell that is current now is the one entered.
  m_nEnteredRow = m_nRow;
  m_nEnteredColumn = m_nColumn;
  m_strEnteredArea = m_strArea;
  QString type;
  int width = 0, decimals = 0;
  // The text on entry is kept in m_strEnteredText, while type, width and decimals describe the
  // cell for editing.
  GetCellValue(m_nRow, m_nColumn, m_strArea, m_strEnteredText, type, width, decimals);
  m_strCellType = type;
  m_nCellEditWidth = width;
  m_nCellDecimals = decimals;
  // Without an open database the format stays as it is, and the column widths of the layout are
  // used.
  if (m_pDb && m_pDb->IsOpen()) m_PrintFormat.Load(m_pDb, m_nPrintFormatKey, GetPrintFormatFieldMode());
  SyncColumnWidths();
  // The scroll position outlives a reset, and the new layout may have fewer rows: position 40 with
  // 10 rows becomes 9. SetFirstRow narrows it further once the window size is known.
  m_nFirstRow = std::min(m_nFirstRow, std::max(0, m_nTextRows - 1));
  // Tells OnInitialUpdate that a reset has been done, so that it does not run a second one.
  m_bStateReset = true;
}

// m_nColumns keeps its value although the widths are gone, so no column position may be asked for
// until SetColumns has run again.
void CKvFormGrid::FreeLayout() {
  m_columnWidths.clear();
  ClearAreaRows();
}

// Keeps at least one data row and no negative counts. The cells of all head and foot lines are
// lost, so they have to be set again after each call.
void CKvFormGrid::SetAreaRows(int textRows, int formHeadRows, int formFootRows, int headRows, int footRows) {
  m_nTextRows = std::max(textRows, 1);
  m_nFormHeadRows = std::max(formHeadRows, 0);
  m_nFormFootRows = std::max(formFootRows, 0);
  m_nHeadRows = std::max(headRows, 0);
  m_nFootRows = std::max(footRows, 0);
  m_headCells = QList<QList<CKvRowCell>>(m_nHeadRows);
  m_footCells = QList<QList<CKvRowCell>>(m_nFootRows);
}

// Only head and foot lines have cells of their own; any other area, a row out of range or an empty
// list changes nothing.
void CKvFormGrid::SetAreaCells(const QString& area, int row, const QList<CKvRowCell>& cells) {
  if (row < 0 || cells.isEmpty()) return;
  QList<QList<CKvRowCell>>* rows = nullptr;
  if (area == kHead)
    rows = &m_headCells;
  else if (IsFootArea(area))
    rows = &m_footCells;
  if (!rows || row >= rows->size()) return;
  (*rows)[row] = cells;
}

// Count and widths change together here, which is what lets the geometry loops index
// m_columnWidths up to m_nColumns unchecked.
void CKvFormGrid::SetColumns(const QList<int>& widths) {
  if (widths.isEmpty()) return;
  m_nColumns = int(widths.size());
  m_columnWidths = widths;
}

// Stored widths win when there is one per column. If the count differs, say four stored for a
// layout of five columns, they belong to another layout and are replaced by the five of this one.
void CKvFormGrid::SyncColumnWidths() {
  QList<int>& stored = m_PrintFormat.FieldWidths;
  if (stored.size() == m_nColumns) {
    for (int i = 0; i < m_nColumns; ++i) m_columnWidths[i] = stored[i] > 0 ? stored[i] : kDefaultColumnWidth;
  } else {
    stored = m_columnWidths;
  }
}

void CKvFormGrid::ClearAreaRows() {
  m_headCells.clear();
  m_footCells.clear();
}

QString CKvFormGrid::GetPrintFormatFieldMode() const { return FormFieldMode(m_nPrintFormatForm); }

// Dragging a column line changes only m_columnWidths. Without this copy the next SyncColumnWidths
// would bring back the widths from before the drag.
void CKvFormGrid::StoreColumnWidthsInFormat() { m_PrintFormat.FieldWidths = m_columnWidths; }

// ---- CKvFormGrid: geometry -------------------------------------------------------

bool CKvFormGrid::IsFootArea(const QString& area) const { return area == kFoot || area == kTail; }

// Null for an area without cells of its own or a row out of range. The pointer leads into the
// member lists and is good only until the cells are set or cleared again.
const QList<CKvRowCell>* CKvFormGrid::CellsOf(const QString& area, int row) const {
  const QList<QList<CKvRowCell>>* rows = area == kHead ? &m_headCells : (IsFootArea(area) ? &m_footCells : nullptr);
  if (!rows || row < 0 || row >= rows->size()) return nullptr;
  return &(*rows)[row];
}

KvLogFont CKvFormGrid::GetAreaFont(const QString& area, bool printing) const {
  KvLogFont lf = m_PrintFormat.Fonts[FontIndexOf(area)];
  // A stored height may be negative, as in a Windows LOGFONT; the row geometry adds heights up and
  // needs the plain size.
  lf.lfHeight = std::abs(lf.lfHeight);
  if (printing) lf.lfHeight = int(lf.lfHeight * m_dFontScale);
  lf.lfWidth = 0;
  return lf;
}

quint32 CKvFormGrid::GetAreaColor(const QString& area) const {
  switch (FontIndexOf(area)) {
    case CKvPrintFormat::fontTitle: return m_PrintFormat.TopicColor;
    case CKvPrintFormat::fontHead: return m_PrintFormat.HeadColor;
    case CKvPrintFormat::fontText: return m_PrintFormat.TextColor;
    default: return m_PrintFormat.TailColor;
  }
}

int CKvFormGrid::FontHeight(const QString& area, bool printing) const { return GetAreaFont(area, printing).lfHeight; }

void CKvFormGrid::SetTextMeasurer(KvTextMeasurer measurer) {
  // Widths measured by the previous measurer must not be mixed with those of the new one.
  m_measurer = std::move(measurer);
  m_charWidths.clear();
}

int CKvFormGrid::GetTextWidth(const QString& text, const QString& area, bool printing) {
  const KvLogFont font = GetAreaFont(area, printing);
  return m_measurer ? m_measurer(font, text) : MeasureWithFont(font, text);
}

// The width of a "T" is the unit of all column geometry. It is cached by font rather than by area,
// so screen and printer sizes get separate entries and a changed format font needs no clearing.
int CKvFormGrid::GetAreaCharWidth(const QString& area, bool printing) {
  const KvLogFont font = GetAreaFont(area, printing);
  for (const CharWidthCache& c : m_charWidths)
    if (c.font == font) return c.width;
  // Column geometry divides by it: never below one unit.
  const int width = std::max(1, m_measurer ? m_measurer(font, QStringLiteral("T"))
                                           : MeasureWithFont(font, QStringLiteral("T")));
  if (m_charWidths.size() >= 16) m_charWidths.removeFirst();
  m_charWidths.append({font, width});
  return width;
}

// Screen margins are plain pixels. Paper margins are counted from the sheet's edge, while drawing
// starts where the printer can first print, so that strip is taken off: a left margin of 100 with
// an offset of 40 and a scale of 1.5 gives 90 device units.
QMargins CKvFormGrid::GetMargins(bool printing) const {
  if (!printing) return QMargins(m_nMarginLeft, m_nMarginTop, m_nMarginRight, m_nMarginBottom);
  const CKvPrintFormat& f = m_PrintFormat;
  return QMargins(int((f.PageLeft - m_nPaperOffsetX) * m_dScaleX), int((f.PageTop - m_nPaperOffsetY) * m_dScaleY),
                  int((f.PageRight - m_nPaperOffsetX) * m_dScaleX), int((f.PageBottom - m_nPaperOffsetY) * m_dScaleY));
}

int CKvFormGrid::GetRowGap(bool printing) const {
  return printing ? int(m_PrintFormat.PageRow * m_dScaleY) : int(m_PrintFormat.PageRow * m_dRowGapFactor);
}

// For paper this is the printable area, the sheet less the unprintable strip on both sides. For
// the screen the width is that of the whole table with its margins and may exceed the window.
QSize CKvFormGrid::GetPageSize(bool printing) {
  if (printing)
    return QSize(int((m_PrintFormat.PageWidth - 2 * m_nPaperOffsetX) * m_dScaleX),
                 int((m_PrintFormat.PageLength - 2 * m_nPaperOffsetY) * m_dScaleY));
  // Before the window has a size the page is empty, which makes GetRowsPerPage return 0, and
  // painting and hit testing then do nothing.
  if (m_clientSize.isEmpty()) return QSize(0, 0);
  const int width = m_nMarginLeft + GetTableWidth(false) + m_nMarginRight;
  int height = m_clientSize.height();
  // A table wider than the window brings up the horizontal scroll bar, which takes its height from
  // the rows.
  if (m_clientSize.width() - m_scrollBars.width() < width) height -= m_scrollBars.height();
  return QSize(width, height);
}

// The height of everything but the data rows. Each line counts one gap, and the 2 stands for the
// gaps above and below the title. It has to agree with the stacking in GetRowY, or the foot would
// not end at the bottom margin.
int CKvFormGrid::GetFixedHeight(bool printing) {
  const QMargins m = GetMargins(printing);
  const int gap = GetRowGap(printing);
  const int textH = FontHeight(kText, printing);
  return m.bottom() + m.top() + FontHeight(kTopic, printing) + m_nHeadRows * FontHeight(kHead, printing) +
         m_nFootRows * FontHeight(kTail, printing) + (m_nFormHeadRows + m_nFormFootRows) * textH +
         gap * (m_nFormHeadRows + m_nHeadRows + m_nFootRows + m_nFormFootRows + 2);
}

// A page height of 800 with 200 fixed and a pitch of 25 holds 24 rows. The result 0 means that not
// even one row fits, and the callers treat it as nothing to show.
int CKvFormGrid::GetRowsPerPage(bool printing) {
  const int pitch = FontHeight(kText, printing) + GetRowGap(printing);
  if (pitch <= 0) return 0;
  const int rows = (GetPageSize(printing).height() - GetFixedHeight(printing)) / pitch;
  return rows < 1 ? 0 : rows;
}

// 20 rows at 10 per page make 19 / 10 + 1 = 2 pages, and 21 rows make 3. It is -1 when no row
// fits, which PreparePagination reports to the user.
int CKvFormGrid::GetPageCount(bool printing) {
  const int rpp = GetRowsPerPage(printing);
  if (rpp <= 0 || m_nTextRows <= 0) return -1;
  return (m_nTextRows - 1) / rpp + 1;
}

int CKvFormGrid::GetFirstRow(const CKvFormDC* pDC) const { return pDC ? pDC->FirstRow() : m_nFirstRow; }

// The top of a line's text. The areas are stacked from the top margin down, each one starting
// where the lines of the area before it end. Data rows are numbered through the document, the
// lines of the other areas from 0.
int CKvFormGrid::GetRowY(int row, const CKvFormDC* pDC, const QString& area) {
  const bool printing = pDC && pDC->IsPrinting();
  const int gap = GetRowGap(printing);
  const int base = GetMargins(printing).top();
  if (area == kTopic) return base + gap;
  int y0 = FontHeight(kTopic, printing) + 2 * gap;
  const int headPitch = FontHeight(kHead, printing) + gap;
  if (area == kHead) return base + y0 + row * headPitch;
  y0 += m_nHeadRows * headPitch;
  const int t = FontHeight(kText, printing) + gap;
  if (area == kFormHead) return base + y0 + row * t;
  y0 += m_nFormHeadRows * t;
  // With first row 20, row 20 takes the first slot. Rows before it get positions above the data
  // area, so callers have to clip or skip them.
  if (area == kText) return base + y0 + (row - GetFirstRow(pDC)) * t;
  const int rpp = GetRowsPerPage(printing);
  // The total rows come after a full page of slots, not after the last data row, so they stay in
  // place on a page that is only partly filled.
  if (area == kFormFoot) return base + y0 + rpp * t + row * t;
  y0 += rpp * t + m_nFormFootRows * t;
  if (IsFootArea(area)) return base + y0 + row * (FontHeight(kTail, printing) + gap);
  return 0;
}

// The grid line above a row runs through the middle of the gap over its text: a gap of 5 puts it 3
// units higher. The lower line of a row is the line of row + 1, also for the last row of an area.
int CKvFormGrid::GetRowLineY(int row, const CKvFormDC* pDC, const QString& area) {
  const bool printing = pDC && pDC->IsPrinting();
  return GetRowY(row, pDC, area) - (GetRowGap(printing) + 1) / 2;
}

// The left edge of a column's text, one character right of the margin for column 0. A column equal
// to m_nColumns gives the right end of the table.
int CKvFormGrid::TextColumnX(int column, bool printing) {
  const QMargins m = GetMargins(printing);
  const int left = m.left();
  const int right = m.right();
  const int charW = GetAreaCharWidth(kText, printing);
  const int n = std::clamp(column, 0, m_nColumns);
  if (printing) {
    // Whole characters per column; the rounding losses are paid out one
    // character at a time from left to right, and the right border lies
    // exactly at the left margin plus the available width.
    const int avail = int(m_PrintFormat.PageWidth * m_dScaleX) - right - left;
    if (column >= m_nColumns) return left + avail;
    // Each column counts one character more than its width as spacing, and the 1 here is the
    // character before the first column.
    int total = 1;
    for (int i = 0; i < m_nColumns; ++i) total += m_columnWidths[i] + 1;
    int x = left + charW;
    double remainder = 0;
    for (int i = 0; i < n; ++i) {
      // Three columns of 9 characters make a total of 31. With 330 units available and characters
      // of 10, each column is due 106.45: the first gets 10 characters and leaves 6.45, the second
      // brings that to 12.9 and gets 11.
      const double exact = double(m_columnWidths[i] + 1) * avail / total;
      int chars = int(exact / charW);
      remainder += exact - chars * charW;
      if (remainder > charW) {
        remainder -= charW;
        ++chars;
      }
      x += chars * charW;
    }
    return x;
  }
  // The screen: a narrow table stretches to the window, the spare pixels
  // spread evenly and the rest given to the last column.
  if (m_clientSize.isEmpty()) return 0;
  const int avail0 = m_clientSize.width() - m_scrollBars.width();
  int natural = charW;
  for (int i = 0; i < m_nColumns; ++i) natural += (m_columnWidths[i] + 1) * charW;
  // With 800 pixels, margins of 10 on both sides, a natural width of 597 and four columns, 183
  // pixels are spare: each column gets 45, and the last 3 move only the right end.
  const int extra = std::max(0, avail0 - right - left - natural);
  const int per = m_nColumns > 0 ? extra / m_nColumns : 0;
  int x = left + charW;
  for (int i = 0; i < n; ++i) x += (m_columnWidths[i] + 1) * charW + per;
  if (column >= m_nColumns) x += extra - m_nColumns * per;
  return x;
}

// In head and foot lines a nonzero byCell makes column the index of a cell, whose nPos is looked
// up; with 0, column is itself a position in thousandths of the width between the margins. Table
// areas ignore byCell.
int CKvFormGrid::GetCellX(int column, bool printing, const QString& area, int row, int byCell) {
  if (area == kHead || IsFootArea(area)) {
    int pct = column;
    if (byCell) {
      const QList<CKvRowCell>* cells = CellsOf(area, row);
      pct = cells && column >= 0 && column < cells->size() ? (*cells)[column].nPos : 0;
    }
    const QMargins m = GetMargins(printing);
    const int width = GetPageSize(printing).width() - m.right() - m.left();
    // The product is taken in 64 bits, as a printer's width in device units times up to 1000 could
    // pass the int range.
    return m.left() + int(qint64(width) * pct / 1000);
  }
  return TextColumnX(column, printing);
}

// The vertical line left of a column lies about half a character before its text: 4 units for a
// character width of 9.
int CKvFormGrid::GetColumnX(int column, bool printing, const QString& area, int row) {
  return GetCellX(column, printing, area, row, 1) - (GetAreaCharWidth(area, printing) - 1) / 2;
}

int CKvFormGrid::GetTableWidth(bool printing) {
  return GetCellX(m_nColumns, printing, kText, 0, 1) - GetMargins(printing).left();
}

// Head and foot cells have a length of their own in characters. A table cell gets the distance to
// the next column less one character, so it shares in the stretching done by TextColumnX.
int CKvFormGrid::GetCellTextWidth(int column, bool printing, const QString& area, int row) {
  const int charW = GetAreaCharWidth(area, printing);
  if (area == kHead || IsFootArea(area)) {
    const QList<CKvRowCell>* cells = CellsOf(area, row);
    const int length = cells && column >= 0 && column < cells->size() ? (*cells)[column].nLength : 0;
    return length * charW;
  }
  return GetCellX(column + 1, printing, area, row, 1) - charW - GetCellX(column, printing, area, row, 1);
}

// The area inside the grid lines. It starts one unit after the left and upper lines and ends just
// before the next ones, so filling it leaves the lines intact.
QRect CKvFormGrid::GetCellRect(int row, int column, const QString& area, const CKvFormDC* pDC) {
  const bool printing = pDC && pDC->IsPrinting();
  const int charW = GetAreaCharWidth(area, printing);
  const int left = GetColumnX(column, printing, area, row) + 1;
  int top = GetRowLineY(row, pDC, area) + 1;
  const int right = left + GetCellTextWidth(column, printing, area, row) + charW - 1;
  int bottom = GetRowLineY(row + 1, pDC, area);
  // The last head line and the first foot line give up two units on the side of the table, where
  // DrawGridLines draws the thick outer box.
  if (area == kHead && row == m_nHeadRows - 1) bottom -= 2;
  if (IsFootArea(area) && row == 0) top += 2;
  return EdgeRect(left, top, right, bottom);
}

// Column heads and total rows have no cell lists and give 0 here, so HitTest walks m_nColumns for
// them instead.
int CKvFormGrid::GetAreaCellCount(int row, const QString& area) const {
  if (area == kText) return m_nColumns;
  const QList<CKvRowCell>* cells = CellsOf(area, row);
  return cells ? int(cells->size()) : 0;
}

// The result is the largest number of cells in any one line of the area, not a number of lines.
// Any area other than the head is read from the foot cells.
int CKvFormGrid::GetAreaRowCount(const QString& area) const {
  const QList<QList<CKvRowCell>>& rows = area == kHead ? m_headCells : m_footCells;
  int most = 0;
  for (const QList<CKvRowCell>& r : rows) most = std::max(most, int(r.size()));
  return most;
}

// ---- CKvFormGrid: screen state, scrolling, hit test, dragging ----------------------

void CKvFormGrid::SetClientSize(const QSize& client, const QSize& scrollBars) {
  m_clientSize = client;
  m_scrollBars = scrollBars;
}

// Keeps the last page full: 25 rows at 10 per page stop at row 15, and a table that fits stays at
// 0.
void CKvFormGrid::SetFirstRow(int row) {
  const int d = std::max(1, GetRowsPerPage(false));
  if (row < 0) row = 0;
  m_nFirstRow = d >= m_nTextRows ? 0 : std::min(row, m_nTextRows - d);
}

// Returns whether the position really moved, so that the caller repaints only then. The new
// position may run past either end, as SetFirstRow cuts it.
bool CKvFormGrid::ScrollRows(int code, int position) {
  const int rpp = GetRowsPerPage(false);
  if (rpp <= 0) return false;
  const int d = std::max(1, rpp);
  int pos = m_nFirstRow;
  switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= d; break;
    case SB_PAGEDOWN: pos += d; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = position; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = m_nTextRows - d; break;
    default: return false;
  }
  const int before = m_nFirstRow;
  SetFirstRow(pos);
  return m_nFirstRow != before;
}

int CKvFormGrid::CursorForHit(const QString& area) {
  if (area == QLatin1String("TEXTH")) return kFormCursorColumnLine;
  if (area == QLatin1String("TEXTV")) return kFormCursorRowLine;
  if (area == QLatin1String("TEXTL")) return kFormCursorRow;
  if (area == kFormHead) return kFormCursorColumn;
  if (area == QLatin1String("FORMHEADL")) return kFormCursorTable;
  if (area == kText || area == kHead || area == kFoot) return kFormCursorIBeam;
  return kFormCursorArrow;
}

// Only the first line whose lower edge lies below the point is tested. A point between two cells
// leaves pHit untouched and returns false.
bool CKvFormGrid::HitRowCells(const QPoint& p, const QString& area, int rows, KvFormHit* pHit) {
  for (int i = 0; i < rows; ++i) {
    if (GetRowLineY(i + 1, nullptr, area) <= p.y()) continue;
    const int cells = GetAreaCellCount(i, area);
    for (int j = 0; j < cells; ++j) {
      if (GetCellRect(i, j, area).contains(p)) {
        pHit->row = i;
        pHit->column = j;
        pHit->area = area == kTail ? kFoot : area;
        return true;
      }
    }
    return false;
  }
  return false;
}

KvFormHit CKvFormGrid::HitTest(const QPoint& point, bool bClick) {
  KvFormHit hit;
  const int rpp = GetRowsPerPage(false);
  if (rpp <= 0) return hit;
  // Only x is shifted by the scroll position. Vertical scrolling goes by whole rows and is already
  // in GetRowY through the first row.
  const QPoint p(point.x() + m_nScrollX, point.y());
  if (p.y() < GetRowLineY(0, nullptr, kHead) || p.y() >= GetRowLineY(m_nFootRows, nullptr, kFoot)) return hit;
  if (p.y() < GetRowLineY(0, nullptr, kFormHead)) {
    HitRowCells(p, kHead, m_nHeadRows, &hit);
    return hit;
  }
  if (p.y() >= GetRowLineY(0, nullptr, kFoot)) {
    HitRowCells(p, kFoot, m_nFootRows, &hit);
    return hit;
  }

  // The table rows in order; the first whose lower line lies below the
  // point is tested column by column.
  auto testRow = [&](const QString& area, int row) -> bool {
    // A point below this row leaves it to the next one. From here on the row owns the point, so
    // each way out returns true and ends the search.
    if (GetRowLineY(row + 1, nullptr, area) <= p.y()) return false;
    for (int c = 0; c < m_nColumns; ++c) {
      const QRect cell = GetCellRect(row, c, area);
      if (cell.contains(p)) {
        hit = {row, c, area};
        return true;
      }
      if (area == kFormFoot && row == 0 && p.y() < cell.top()) return true;  // OUTCLIENT
      // Columns are tried from left to right, so a point before this cell lies on the line between
      // it and the previous one. Before column 0 it is in the strip left of the table, marked L
      // instead of H. The reported column is thus the one right of the line.
      if (p.x() < cell.left()) {
        hit = {row, c, area + (c == 0 ? QStringLiteral("L") : QStringLiteral("H"))};
        return true;
      }
      if (c == m_nColumns - 1 && p.x() > cell.right()) {
        hit = {row, m_nColumns, area + QStringLiteral("H")};
        return true;
      }
      // Within the column but above the cell means on the row's upper line.
      if (p.y() < cell.top()) {
        hit = {row, c, area + QStringLiteral("V")};
        return true;
      }
      if (area == kFormFoot && row == m_nFormFootRows - 1 && p.y() > cell.bottom()) {
        hit = {m_nFormFootRows, c, area + QStringLiteral("V")};
        return true;
      }
    }
    return true;  // OUTCLIENT
  };
  for (int r = 0; r < m_nFormHeadRows; ++r)
    if (testRow(kFormHead, r)) return hit;
  const int first = m_nFirstRow;
  bool asked = false;
  for (int r = first;;) {
    // The row count is read anew on each turn, because AppendRowIfFilled may have raised it.
    if (r >= std::min(m_nTextRows, first + rpp)) {
      // A click under the last data row of an editable view may add a row.
      if (bClick && !asked && m_bEditMode && r == m_nTextRows && r < first + rpp) {
        // Asked once only: if no row was added, the next turn leaves the loop instead of asking
        // forever, and if one was, it is tested like any other row.
        asked = true;
        AppendRowIfFilled();
        continue;
      }
      break;
    }
    if (testRow(kText, r)) return hit;
    ++r;
  }
  for (int r = 0; r < m_nFormFootRows; ++r)
    if (testRow(kFormFoot, r)) return hit;
  return hit;
}

// Runs one drag through the phases DOWN, MOVE and UP. State 2 marks a drag in progress, and MOVE
// or UP without it is ignored. It returns true only from an UP that changed the layout, so the
// caller knows when to size the scroll bars again.
bool CKvFormGrid::DragLine(const QString& phase, const QPoint& point) {
  const bool down = phase == QLatin1String("DOWN");
  if (down) {
    const KvFormHit hit = HitTest(point);
    if (hit.area != QLatin1String("TEXTH") && hit.area != QLatin1String("TEXTV")) return false;
    m_dragStart = QPoint(point.x() + m_nScrollX, point.y());
    m_nDragRow = hit.row;
    m_nDragColumn = hit.column;
    m_strDragArea = hit.area;
    m_nMouseState = 2;
  } else if (m_nMouseState != 2) {
    return false;
  }
  const bool columnLine = m_strDragArea == QLatin1String("TEXTH");
  const int leftX = GetColumnX(0, false, kText);
  const int topY = GetRowLineY(0, nullptr, kFormHead);
  const int bottomY = GetRowLineY(0, nullptr, kFoot);
  const int x = std::max(point.x() + m_nScrollX, leftX);
  const int y = std::min(std::max(point.y(), topY), bottomY);
  // While the button is down only the line to paint is recorded; widths and gaps stay as they are
  // until it is released.
  if (phase != QLatin1String("UP")) {
    m_dragBounds = QRect(QPoint(leftX, topY), QPoint(GetColumnX(m_nColumns, false, kText), bottomY));
    m_nDragLineX = columnLine ? x : -1;
    m_nDragLineY = columnLine ? -1 : y;
    return false;
  }

  m_nDragLineX = m_nDragLineY = -1;
  m_nMouseState = 0;
  if (columnLine) {
    if (x == m_dragStart.x() || m_nColumns < 1) return false;
    // HitTest reports the column right of the line, and the drag resizes the one left of it.
    const int c = std::clamp(m_nDragColumn - 1, 0, m_nColumns - 1);
    const int charW = GetAreaCharWidth(kText, false);
    // With characters of 8 pixels and a width of 10, a drag from 200 to 220 gives (220 + 80 - 200)
    // / 8 = 12 characters. A drag far to the left stops at 0.
    m_columnWidths[c] = std::max(0, x + charW * m_columnWidths[c] - m_dragStart.x()) / charW;
    return true;
  }
  if (y == m_dragStart.y()) return false;
  const int before = GetRowGap(false);
  const int moved = before + (y - m_dragStart.y());
  // A gap under 3 pixels would leave no room for the line between two rows.
  const int gap = moved > 2 ? moved : 3;
  int& pageRow = m_PrintFormat.PageRow;
  // The pixels go back into the unit of the format, so the new gap holds for paper as well. The
  // division is cut to a whole number, hence the second look at the result.
  pageRow = int(gap / m_dRowGapFactor);
  if (GetRowGap(false) < 3) pageRow = int(3 / kScreenRowGap);
  // Not so wide that no data row fits, on the screen and then on paper.
  while (pageRow > 0 && GetRowGap(false) > 2 && GetRowsPerPage(false) <= 0) --pageRow;
  while (pageRow > 0 && GetRowGap(true) > 2 && GetRowsPerPage(true) <= 0) --pageRow;
  if (GetRowGap(false) == before) return false;
  // The number of rows per page has changed with the gap, so the view returns to the top.
  m_nFirstRow = 0;
  return true;
}

// In table coordinates, before horizontal scrolling. A null line means that nothing is being
// dragged.
QLine CKvFormGrid::GetDragLine() const {
  if (m_nDragLineX >= 0) return QLine(m_nDragLineX, m_dragBounds.top(), m_nDragLineX, m_dragBounds.bottom());
  if (m_nDragLineY >= 0) return QLine(m_dragBounds.left(), m_nDragLineY, m_dragBounds.right(), m_nDragLineY);
  return QLine();
}

// ---- CKvFormGrid: painting ---------------------------------------------------------

void CKvFormGrid::OnDraw(CKvFormDC* pDC) {
  const bool printing = pDC->IsPrinting();
  // Without room for a single data row nothing is painted, not even head and foot.
  if (GetRowsPerPage(printing) <= 0) return;
  ShowCaretIfVisible(false);
  // Background and extras come first, as the cells are painted over them.
  DrawBackground(pDC);
  DrawExtras(pDC);
  for (int i = 0; i < m_nHeadRows; ++i)
    for (int j = 0; j < GetAreaCellCount(i, kHead); ++j) DrawCell(pDC, i, j, kHead);
  ShowCaretIfVisible(true);
  DrawPage(pDC);
  ShowCaretIfVisible(false);
  for (int i = 0; i < m_nFootRows; ++i)
    for (int j = 0; j < GetAreaCellCount(i, kFoot); ++j) DrawCell(pDC, i, j, kFoot);
  ShowCaretIfVisible(true);
  // A current head or foot cell shows over its area.
  if (!printing && (m_strArea == kHead || m_strArea == kFoot)) DrawCurrentCell(pDC);
}

void CKvFormGrid::DrawPage(CKvFormDC* pDC) {
  const bool printing = pDC->IsPrinting();
  const int first = GetFirstRow(pDC);
  const int rpp = GetRowsPerPage(printing);
  if (rpp == 0) return;
  ShowCaretIfVisible(false);
  // A paint starts from a blank page, so the grid lines need no second
  // drawing before the selection is shown over the cells.
  const QRect sel = printing ? QRect()
                             : GetSelectionRect(m_nAnchorRow, m_nRow, m_nAnchorColumn, m_nColumn, m_nAnchorCaret,
                                                m_nCaret, m_strAnchorArea, m_strArea, pDC);

  // Only the columns and rows in sight.
  int c0 = 0, c1 = m_nColumns;
  // The last page may have fewer rows than slots.
  int lastRow = std::min(first + rpp, m_nTextRows);
  const QRect& inSight = pDC->InSight();
  // An empty InSight means that no strip was given and the whole page is drawn.
  if (!inSight.isEmpty()) {
    while (c0 < m_nColumns && GetColumnX(c0 + 1, printing, kText) < inSight.left()) ++c0;
    while (c1 > c0 && GetColumnX(c1 - 1, printing, kText) > inSight.right()) --c1;
    const int pitch = std::max(1, FontHeight(kText, printing) + GetRowGap(printing));
    // The number of rows from the top of the page down to the lower edge of the strip: with the
    // first line at 100, the strip ending at 220 and a pitch of 25 it is 120 / 25 + 1 = 5. Rows
    // above the strip are not skipped.
    const int below = (inSight.bottom() - GetRowLineY(first, pDC, kText)) / pitch + 1;
    lastRow = std::min(lastRow, first + std::max(0, below));
  }
  // Selected cells other than the current one show inverted, as on the
  // window they always were; a single cell is the current one.
  QPainter* painter = pDC->DC() ? pDC->DC()->GetPainter() : nullptr;
  const bool range = m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn;
  const bool invert = painter && range && !sel.isEmpty();
  // The lines are worked out once for the page, from c0 to c1 inclusive, which is one more than
  // the columns drawn, so each cell finds its right edge too.
  QList<int> lineX;
  if (invert)
    for (int j = c0; j <= c1; ++j) lineX.append(GetColumnX(j, printing, kText));
  for (int i = first; i < lastRow; ++i) {
    const int top = invert ? GetRowLineY(i, pDC, kText) : 0;
    const int bottom = invert ? GetRowLineY(i + 1, pDC, kText) : 0;
    for (int j = c0; j < c1; ++j) {
      DrawCell(pDC, i, j, kText);
      if (!invert || (i == m_nRow && j == m_nColumn && m_strArea == kText)) continue;
      const QRect cell = EdgeRect(lineX[j - c0], top, lineX[j - c0 + 1], bottom).intersected(sel);
      if (cell.isEmpty()) continue;
      painter->save();
      // XOR with white turns each colour into its complement, so the cell's text stays readable
      // without being drawn again.
      painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter->fillRect(cell, Qt::white);
      painter->restore();
    }
  }
  ShowCaretIfVisible(true);
  // Drawn after the other cells, so that no neighbour paints over it, and only while its row is on
  // the page.
  if (!printing && m_strArea == kText && m_nRow >= first && m_nRow < first + rpp) DrawCurrentCell(pDC);
}

QRect CKvFormGrid::GetSelectionRect(int anchorRow, int row, int anchorColumn, int column, int, int,
                                    const QString& anchorArea, const QString& area, const CKvFormDC* pDC) {
  // A selection that starts or ends outside the data rows has no rectangle.
  if (anchorArea != kText || area != kText) return QRect();
  const bool printing = pDC && pDC->IsPrinting();
  const int first = GetFirstRow(pDC);
  const int rpp = GetRowsPerPage(printing);
  // The anchor may lie on either side of the current cell, so both corners are sorted. The + 1
  // takes in the last column and row whole.
  const QRect rect = EdgeRect(GetColumnX(std::min(anchorColumn, column), printing, kText),
                              GetRowLineY(std::min(anchorRow, row), pDC, kText),
                              GetColumnX(std::max(anchorColumn, column) + 1, printing, kText),
                              GetRowLineY(std::max(anchorRow, row) + 1, pDC, kText));
  const QRect page = EdgeRect(GetColumnX(0, printing, kText), GetRowLineY(first, pDC, kText),
                              GetColumnX(m_nColumns, printing, kText), GetRowLineY(first + rpp, pDC, kText));
  // Rows scrolled out of view have positions above or below the data area; without the cut the
  // selection would spread over column heads and totals.
  return rect.intersected(page);
}

void CKvFormGrid::DrawGridLines(CKvFormDC* pDC) {
  CKvPrintDC* dc = pDC->DC();
  const bool printing = pDC->IsPrinting();
  const int rpp = GetRowsPerPage(printing);
  if (!dc || rpp == 0) return;
  const int first = GetFirstRow(pDC);
  const int w = dc->LineWidth();
  const int x0 = GetColumnX(0, printing, kText);
  const int xN = GetColumnX(m_nColumns, printing, kText);
  const int yH = GetRowLineY(0, pDC, kFormHead);
  const int yF = GetRowLineY(0, pDC, kFoot);
  const QRect& inSight = pDC->InSight();

  dc->SetPen(QPen(KvColorOf(m_PrintFormat.FormLine), w, Qt::SolidLine, Qt::FlatCap));
  // rpp + 1 row lines around the page's data rows, also on empty slots.
  for (int r = first; r <= first + rpp; ++r) {
    const int y = GetRowLineY(r, pDC, kText);
    dc->DrawLine(x0, y, xN, y);
  }
  // Column lines run from the column heads through the total rows, or along the data rows only.
  const int colTop = m_bLinesThroughHeadFoot ? yH : GetRowLineY(first, pDC, kText);
  const int colBottom = m_bLinesThroughHeadFoot ? yF : GetRowLineY(0, pDC, kFormFoot);
  for (int i = 0; i <= m_nColumns; ++i) {
    const int x = GetColumnX(i, printing, kText);
    // A line just outside the strip is still drawn, as its width may reach into it.
    if (!inSight.isEmpty() && (x < inSight.left() - w || x > inSight.right() + w)) continue;
    dc->DrawLine(x, colTop, x, colBottom);
  }
  // The two outer sides and the lower edge are drawn over the full height in either case, even
  // where the inner lines stop at the data rows.
  dc->DrawLine(x0, yH, x0, yF);
  dc->DrawLine(xN, yH, xN, yF);
  dc->DrawLine(x0, yF, xN, yF);

  // The box is three lines thick and set outward by one line width, so it covers little of the
  // cells. The square caps close its corners.
  dc->SetPen(QPen(KvColorOf(m_PrintFormat.OutBox), 3 * w, Qt::SolidLine, Qt::SquareCap));
  dc->DrawLine(x0 - w, yH - w, x0 - w, yF + 1);
  dc->DrawLine(xN + 1, yH - w, xN + 1, yF + 1);
  dc->DrawLine(x0 - w, yH - w, xN + 1, yH - w);
  dc->DrawLine(x0 - w, yF + 1, xN + 1, yF + 1);
  dc->SetPen(QPen(Qt::black, 1));
}

// Any alignment other than MID and LEFT sets the text to the right end of the table. With a table
// of 600 and a text of 200 the offset is 200 for MID and 400 for right. The previous font comes
// back at the end, and the text colour returns to black.
void CKvFormGrid::DrawAreaText(int row, CKvFormDC* pDC, const QString& text, const QString& alignment,
                               const QString& area) {
  CKvPrintDC* dc = pDC->DC();
  if (!dc) return;
  const bool printing = pDC->IsPrinting();
  const QFont previous = dc->SelectFont(KvCreateFont(GetAreaFont(area, printing)));
  dc->SetTextColor(KvColorOf(GetAreaColor(area)));
  const int textW = GetTextWidth(text, area, printing);
  const int tableW = GetTableWidth(printing);
  int offset = tableW - textW;
  if (alignment == QLatin1String("MID"))
    offset = (tableW - textW) / 2;
  else if (alignment == QLatin1String("LEFT"))
    offset = 0;
  dc->TextOut(GetMargins(printing).left() + offset, GetRowY(row, pDC, area), text);
  dc->SetTextColor(Qt::black);
  dc->SelectFont(previous);
}

void CKvFormGrid::FrameCell(int row, int column, const QString& area, CKvFormDC* pDC, bool on) {
  if (!pDC) {
    // Frames show on the window only, which is painted in one piece.
    InvalidateView();
    return;
  }
  if (pDC->IsPrinting() || !pDC->DC()) return;
  if (area == kText) {
    const int first = GetFirstRow(pDC);
    // A data row that is not on the page would be framed over another area.
    if (row < first || row >= first + GetRowsPerPage(false)) return;
  }
  const QRect r = GetCellRect(row, column, area, pDC);
  // White matches the background set for the viewport, so switching a frame off paints it out.
  const QColor colour = on ? KvColorOf(m_PrintFormat.OutBox) : QColor(Qt::white);
  CKvPrintDC* dc = pDC->DC();
  dc->FillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
  // The bottom and right of a QRect are its last pixels inside, so the frame stays within the cell
  // and off the grid lines.
  dc->FillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
  dc->FillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
  dc->FillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

// ---- CKvFormGrid: printing ---------------------------------------------------------

void CKvFormGrid::SetPrinterScales(int dpiX, int dpiY, int offsetX, int offsetY) {
  m_dScaleX = dpiX * kDpiToTenthMm;
  m_dScaleY = dpiY * kDpiToTenthMm;
  // Font heights are vertical sizes and so follow the vertical resolution.
  m_dFontScale = dpiY * kDpiToFontScale;
  m_nPaperOffsetX = offsetX;
  m_nPaperOffsetY = offsetY;
}

void CKvFormGrid::SetPrinterScales(const KvPageMetrics& metrics) {
  const KvDeviceCaps& caps = metrics.caps;
  // From device pixels to tenths of a millimetre, the unit of the format's margins, with 254 of
  // them to the inch: 100 pixels at 600 dpi give 42. A device that reports no resolution counts as
  // having no offset.
  const int offsetX = caps.logPixelsX > 0 ? caps.physicalOffsetX * 254 / caps.logPixelsX : 0;
  const int offsetY = caps.logPixelsY > 0 ? caps.physicalOffsetY * 254 / caps.logPixelsY : 0;
  SetPrinterScales(caps.logPixelsX, caps.logPixelsY, offsetX, offsetY);
}

// Pages count from 1: at 10 rows per page, page 3 starts at row 20.
int CKvFormGrid::GetPageFirstRow(int page) { return (page - 1) * GetRowsPerPage(true); }

void CKvFormGrid::PrintPage(CKvPrintDC* pDC, int page) {
  CKvFormDC dc(pDC, true, GetPageFirstRow(page));
  OnDraw(&dc);
}

bool CKvFormGrid::ApplyPageSetup(const CKvPrintFormat& format, CKvDatabase* pDb, const QString& documentName) {
  // Compared before the format is overwritten; the result tells the caller whether to lay out and
  // repaint.
  const bool changed = format != m_PrintFormat;
  m_PrintFormat = format;
  m_PrintFormat.sFieldMode = GetPrintFormatFieldMode();
  // Before saving, so that the stored format has one width for each column of this layout.
  SyncColumnWidths();
  if (pDb) {
    CKvTransaction trans(pDb);
    m_PrintFormat.Save(pDb, m_nPrintFormatKey, m_PrintFormat.sFieldMode);
    trans.Commit();
  }
  // Without a document name there is nothing to put in the log entry.
  if (!documentName.isEmpty())
    CKvLogTask(kLogOpPageSetup, QStringLiteral("设置了“") + documentName + QStringLiteral("”的页面属性"));
  return changed;
}

// ---- CKvFormView -------------------------------------------------------------------

namespace {

// One runner shared by the views, made on first use with the built-in dialog and replaced through
// SetPageSetupRunner.
CKvFormView::PageSetupRunner& Runner() {
  static CKvFormView::PageSetupRunner runner = KvRunFormPageSetup;
  return runner;
}

// The printer document of a grid view: pages drawn by the view.
class CKvFormPrintJob : public CKvPrintJob {
 public:
  explicit CKvFormPrintJob(CKvFormView* view) : m_pView(view) { m_strJobKind = QStringLiteral("表格"); }
  bool OnPreparePrinting(CKvPrintInfo* pInfo) override { return m_pView->OnPreparePrinting(pInfo); }
  void OnPrepareDC(CKvPrintDC*, CKvPrintInfo* pInfo) override {
    // Page number 0 from the view ends the job.
    if (m_pView->GetPrintedPage(pInfo) == 0) pInfo->m_bContinuePrinting = false;
  }
  void OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo) override { m_pView->PrintPage(pDC, m_pView->GetPrintedPage(pInfo)); }

 private:
  // Not owned: the job lives only for the length of CKvFormView::Print, inside the view's own
  // call.
  CKvFormView* m_pView;
};

// An arrow cursor of our own, 32 × 32 with its hot spot in the middle,
// pointing at `angle` degrees (0 right, 90 down).
QCursor ArrowCursor(double angle) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the middle of the 32 pixels, so the arrow turns about its centre and the
  // hot spot fits each angle.
  p.translate(15.5, 15.5);
  p.rotate(angle);
  QPainterPath path;
  path.moveTo(10, 0);
  path.lineTo(0, -7);
  path.lineTo(0, -3);
  path.lineTo(-10, -3);
  path.lineTo(-10, 3);
  path.lineTo(0, 3);
  path.lineTo(0, 7);
  path.closeSubpath();
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::black);
  p.drawPath(path);
  // The painter has to let go of the pixmap before the cursor is made from it.
  p.end();
  return QCursor(pixmap, 15, 15);
}

}  // namespace

CKvFormView::CKvFormView(QWidget* parent) : QAbstractScrollArea(parent) {
  viewport()->setAutoFillBackground(true);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(pal);
  // Moves must arrive without a pressed button too, or the cursor would not change over grid lines
  // and headers.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  MapCommand(ID_FILE_PRINT, [this] { Print(ID_FILE_PRINT); });
  MapCommand(ID_FILE_PRINT_DIRECT, [this] { Print(ID_FILE_PRINT_DIRECT); });
  MapCommand(ID_FILE_PAGE_SETUP, [this] { OnFilePageSetup(); });
  setAttribute(Qt::WA_InputMethodEnabled);
  MapEditCommands();
  // The dialogs hand in their commands through this callback, some of them without an update
  // handler.
  KvMapFormViewDialogs(this, [this](int id, CommandHandler run, UpdateHandler update) {
    MapCommand(id, std::move(run));
    if (update) MapUpdate(id, std::move(update));
  });
}

CKvFormView::~CKvFormView() { FreeLayout(); }

void CKvFormView::OnInitialUpdate() {
  // A reset done earlier, by whoever created the view, is kept.
  KvRunGuarded(QString(), [&] {
    if (!m_bStateReset) ResetState();
  });
  CKvViewBase::OnInitialUpdate();
  UpdateScrollSizes(true);
}

void CKvFormView::OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject) {
  UpdateScrollSizes(true);
  CKvViewBase::OnUpdate(sender, hint, hintObject);
}

// The grid wants the window's size as if no scroll bar were shown, since GetPageSize and
// TextColumnX take the bars off themselves. Using the bare viewport would count a visible bar
// twice.
void CKvFormView::TakeClientSize() {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  QSize client = viewport()->size();
  if (verticalScrollBar()->isVisible()) client.rwidth() += verticalScrollBar()->width();
  if (horizontalScrollBar()->isVisible()) client.rheight() += horizontalScrollBar()->height();
  SetClientSize(client, QSize(bar, bar));
}

// Brings the scroll bars in line with the layout. The client size is taken first because the rows
// per page and the table width both depend on it.
void CKvFormView::UpdateScrollSizes(bool redraw) {
  TakeClientSize();
  const int rpp = std::max(GetRowsPerPage(false), 1);
  const QSize page = GetPageSize(false);
  const int clientW = GetClientSize().width();
  // Setting ranges and values makes Qt call scrollContentsBy, which would write half-updated bar
  // values back into the grid.
  m_bSettingScroll = true;
  QScrollBar* v = verticalScrollBar();
  // The upper end is the same limit that SetFirstRow keeps to, so bar and grid agree at the last
  // page.
  v->setRange(0, std::max(0, m_nTextRows - rpp));
  v->setPageStep(rpp);
  v->setSingleStep(1);
  SetFirstRow(GetFirstRow());
  v->setValue(GetFirstRow());
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, page.width() - viewport()->width()));
  h->setPageStep(std::max(1, clientW / 4));
  h->setSingleStep(std::max(1, clientW * 3 / 4));
  // The narrower range may have moved the bar's value, so the grid takes its position from the
  // bar.
  SetScrollX(h->value());
  m_bSettingScroll = false;
  if (redraw) viewport()->update();
}

void CKvFormView::InvalidateView() { viewport()->update(); }

// The rows are repainted rather than shifted, because heads, totals and foot stay in place when
// the data scrolls.
void CKvFormView::scrollContentsBy(int, int) {
  if (m_bSettingScroll) return;
  SetFirstRow(verticalScrollBar()->value());
  SetScrollX(horizontalScrollBar()->value());
  viewport()->update();
}

void CKvFormView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollSizes(true);
  ShowCaretIfVisible(true);
}

void CKvFormView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // One row per wheel event, however large its delta.
  if (ScrollRows(delta <= 0 ? SB_LINEDOWN : SB_LINEUP)) {
    // The grid has already moved; the bar only follows and must not report back.
    m_bSettingScroll = true;
    verticalScrollBar()->setValue(GetFirstRow());
    m_bSettingScroll = false;
    viewport()->update();
  }
  event->accept();
}

void CKvFormView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  KvPageMetrics metrics = KvPageMetrics::OfScreen(viewport());
  // Shifts the drawing by the horizontal scroll position, so that OnDraw works in table
  // coordinates throughout.
  metrics.origin = QPoint(-GetScrollX(), 0);
  CKvPrintDC dc(&painter, metrics);
  // The strip to repaint in those same table coordinates; y needs no shift.
  const QRect inSight(GetScrollX() + event->rect().left(), event->rect().top(), event->rect().width(),
                      event->rect().height());
  CKvFormDC page(&dc, false, GetFirstRow(), inSight);
  OnDraw(&page);
  const QLine drag = GetDragLine();
  if (!drag.isNull()) {
    // The dragged line, inverted over the grid.
    painter.save();
    painter.translate(-GetScrollX(), 0);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QRect line = drag.dx() == 0 ? QRect(drag.x1(), drag.y1(), 1, drag.dy()) : QRect(drag.x1(), drag.y1(), drag.dx(), 1);
    painter.fillRect(line, Qt::white);
    painter.restore();
  }
}

void CKvFormView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) return OnRButtonDown(event->position().toPoint(), event->modifiers());
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  OnLButtonDown(event->position().toPoint(), event->modifiers());
}

void CKvFormView::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(event->position().toPoint(), event->modifiers()); }

void CKvFormView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  OnLButtonUp(event->position().toPoint(), event->modifiers());
}

// A click on a header selects whole rows or columns, and any other click goes to a cell. The
// modifiers are held in the member only while these calls run, which is why it is cleared right
// after.
void CKvFormView::OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers) {
  if (GetRowsPerPage(false) <= 0) return;
  m_keyModifiers = modifiers;
  const KvFormHit hit = HitTest(point, true);
  if (!SelectByHeader(hit.row, hit.column, hit.area))
    SetCurrentCell(hit.row, hit.column, 0, hit.area, point.x() + GetScrollX(), point.y(), true);
  m_keyModifiers = Qt::NoModifier;
  // State 1 means selecting with the button down. DragLine raises it to 2 when the click is on a
  // grid line, so this has to be set before the call.
  m_nMouseState = 1;
  DragLine(QStringLiteral("DOWN"), point);
  viewport()->update();
}

void CKvFormView::OnMouseMove(const QPoint& point, Qt::KeyboardModifiers modifiers) {
  if (m_nMouseState == 2) {
    DragLine(QStringLiteral("MOVE"), point);
    viewport()->update();
    return;
  }
  const KvFormHit hit = HitTest(point);
  if (m_nMouseState == 0) {
    // Over the selection the plain arrow shows, whatever lies beneath it.
    const bool inSelection = IsInSelection(hit.row, hit.column, hit.area);
    viewport()->setCursor(CursorOf(inSelection ? kFormCursorArrow : CursorForHit(hit.area)));
  } else if (m_nMouseState == 1) {
    // The selection follows the button: by the headers, or to the cell under it.
    m_keyModifiers = modifiers;
    // The selection grows only within the area it began in.
    if (!SelectByHeader(hit.row, hit.column, hit.area) && hit.area == m_strAnchorArea)
      SetCurrentCell(hit.row, hit.column, 0, hit.area, point.x() + GetScrollX(), point.y(), true);
    m_keyModifiers = Qt::NoModifier;
  }
}

void CKvFormView::OnLButtonUp(const QPoint& point, Qt::KeyboardModifiers) {
  if (m_nMouseState == 2 && DragLine(QStringLiteral("UP"), point)) {
    // A new row gap changes the rows per page, so the first row has to be fitted again before the
    // bars are set.
    SetFirstRow(GetFirstRow());
    UpdateScrollSizes(true);
  }
  m_nMouseState = 0;
  viewport()->update();
}

QCursor CKvFormView::CursorOf(int cursor) {
  switch (cursor) {
    case kFormCursorIBeam: return QCursor(Qt::IBeamCursor);
    case kFormCursorRowLine: return QCursor(Qt::SplitVCursor);
    case kFormCursorColumnLine: return QCursor(Qt::SplitHCursor);
    case kFormCursorRow: return ArrowCursor(0);
    case kFormCursorColumn: return ArrowCursor(90);
    case kFormCursorTable: return ArrowCursor(45);
    default: return QCursor(Qt::ArrowCursor);
  }
}

// Without a job, when the pages are only counted and nothing is printed, success of the pagination
// is enough.
bool CKvFormView::OnPreparePrinting(CKvPrintInfo* pInfo) {
  {
    // Busy while the paper is set up and the pages counted, not in the dialog.
    CKvWaitCursor wait;
    if (!PreparePagination(pInfo)) return false;
  }
  return m_pPrintJob ? m_pPrintJob->DoPreparePrinting(pInfo) : true;
}

bool CKvFormView::PreparePagination(CKvPrintInfo* pInfo) {
  const CKvPrintFormat& f = m_PrintFormat;
  // PageCopies carries the orientation here: any nonzero value is portrait. For landscape, length
  // and width change places in the sheet size, while the margins go in as they are.
  const bool portrait = f.PageCopies != 0;
  PAPER_SPEC spec;
  spec[0] = portrait ? f.PageWidth : f.PageLength;
  spec[1] = portrait ? f.PageLength : f.PageWidth;
  spec[4] = f.PageLeft;
  spec[5] = f.PageTop;
  spec[6] = f.PageRight;
  spec[7] = f.PageBottom;
  spec[8] = portrait ? 0 : 1;
  if (!KvPreparePrinterPaper(&spec, nullptr)) return false;
  // The measured page gives the printer's resolution and the unprintable
  // left and top margin.
  SetPrinterScales(spec[8], spec[9], spec[4], spec[5]);
  // Comes after the scales and before the count, as the number of pages depends on both.
  PreparePrintLayout();
  const int pages = GetPageCount(true);
  if (pages <= 0) {
    KvMessageBox(QStringLiteral("行距太大，或纸张太小！"), QString(), KVMB_ICONERROR);
    return false;
  }
  pInfo->SetMaxPage(pages);
  return true;
}

int CKvFormView::GetPrintedPage(const CKvPrintInfo* pInfo) { return pInfo->m_nCurPage; }

// The job lives on the stack, so m_pPrintJob must be cleared on both ways out, or
// OnPreparePrinting would later use a job that is gone.
bool CKvFormView::Print(int nCmdID) {
  CKvFormPrintJob job(this);
  m_pPrintJob = &job;
  bool printed = false;
  try {
    printed = job.Print(nCmdID);
  } catch (...) {
    m_pPrintJob = nullptr;
    throw;
  }
  m_pPrintJob = nullptr;
  return printed;
}

// An empty runner brings the built-in dialog back.
void CKvFormView::SetPageSetupRunner(PageSetupRunner runner) {
  Runner() = runner ? std::move(runner) : PageSetupRunner(KvRunFormPageSetup);
}

int CKvFormView::OnFilePageSetup() {
  // The dialog then starts from the widths on the screen, including columns dragged since the
  // format was loaded.
  StoreColumnWidthsInFormat();
  if (!Runner()) return 0;
  // The dialog works on a copy, so leaving it with any result but 1 keeps the current format.
  CKvPrintFormat copy = m_PrintFormat;
  const int result = Runner()(this, &copy, m_nPrintFormatKey);
  if (result == 1) {
    CKvDatabase* db = m_pDb ? m_pDb : GetYearDatabase();
    const QString name = GetDocument() ? GetDocument()->GetTitle() : QString();
    if (ApplyPageSetup(copy, db, name)) UpdateScrollSizes(true);
  }
  // The caret follows the font, which may have changed.
  if (m_bEditMode) {
    ShowCaretIfVisible(false);
    ShowCaretIfVisible(true);
  }
  return result;
}

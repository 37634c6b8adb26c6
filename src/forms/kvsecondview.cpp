/*
 * Draws a table form from its definition on screen, on paper and in a preview, and carries out the
 * commands that change many cells at once. InitLayout loads a definition if there is none and
 * turns it into rows, columns and a print format. The outermost paint fills m_cache from the base
 * class's geometry; while m_bInPaint is set, the geometry overrides answer from that cache, and
 * otherwise from the base class. Layout must therefore stay as it is during a paint. Selection and
 * searching are handed to CKvFormFinder.
 */
#include "forms/kvsecondview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPrinter>

#include <algorithm>

#include "data/kvdatabase.h"
#include "forms/kvformareas.h"
#include "forms/kvformviewdlgs.h"
#include "framework/kverroredge.h"
#include "res/kvresid.h"
#include "ui/kvfontdlg.h"
#include "ui/kvfonts.h"
#include "ui/kvpreviewdlg.h"
#include "ui/kvprintdc.h"
#include "ui/kvprintjob.h"
#include "util/kvinputmask.h"
#include "util/textfuncs.h"

using namespace kvarea;

namespace {


// Commands of this layer.
constexpr int kOverlayPrint = 43400;
constexpr int kPasteToCells = 43401;
constexpr int kFillColumn = 43402;
constexpr int kInsertRowHere = 43403;
constexpr int kInsertRowAfter = 43404;

bool IsFootArea(const QString& area) { return area == kFoot || area == kTail; }

// The paint's cache is filled and ends when the paint does.
class CPaintScope {
 public:
  // A scope opened inside another does nothing, so nested drawing neither refills the cache nor
  // ends it early for the outer paint.
  CPaintScope(CSecondView* view, bool* pInPaint, const CKvFormDC* pDC) : m_pInPaint(pInPaint) {
    m_bOuter = !*pInPaint;
    if (!m_bOuter) return;
    *pInPaint = true;
    // The paint flag is already set here, but PrepareLayoutCache clears the cache first, so
    // geometry asked for while filling still comes from the base class.
    view->PrepareLayoutCache(pDC);
  }
  // Runs also when the drawing leaves by an exception, so later questions about geometry do not
  // get this paint's answers.
  ~CPaintScope() {
    if (m_bOuter) *m_pInPaint = false;
  }
  bool IsOuter() const { return m_bOuter; }

 private:
  bool* m_pInPaint;
  bool m_bOuter;
};

}  // namespace

CSecondView::CSecondView(QWidget* parent) : CKvFormView(parent) {
  MapCommand(kOverlayPrint, [this] { OnOverlayPrint(); });
  // The pages as printing draws them, through the one page painter.
  MapCommand(ID_FILE_PRINT_PREVIEW, [this] { PrintPreview(); });
  MapCommand(kPasteToCells, [this] { OnPasteToCells(); });
  MapUpdate(kPasteToCells, [this](CKvCmdUI& ui) { ui.Enable(CanPasteToCells()); });
  MapCommand(kFillColumn, [this] { OnFillColumn(); });
  MapUpdate(kFillColumn, [this](CKvCmdUI& ui) { ui.Enable(CanFillColumn()); });
  MapCommand(kInsertRowHere, [this] { InsertEmptyRow(true); });
  MapUpdate(kInsertRowHere, [this](CKvCmdUI& ui) { ui.Enable(CanEditTextArea()); });
  MapCommand(kInsertRowAfter, [this] { InsertEmptyRow(false); });
  MapUpdate(kInsertRowAfter, [this](CKvCmdUI& ui) { ui.Enable(CanEditTextArea()); });
  MapCommand(ID_EDIT_SELECT_ALL, [this] { SelectAll(); });
}

CSecondView::~CSecondView() = default;

quint32 CSecondView::GetCellTextColor(int, int, const QString& area) { return GetAreaColor(area); }

// ---- Layout ------------------------------------------------------------------------

void CSecondView::InitLayout() {
  m_bHasDefinition = true;
  m_bLinesThroughHeadFoot = false;
  // A definition that already has columns is kept. Otherwise it is loaded here, and Bind has to
  // come first because it names the database and module to read from.
  if (m_Definition.m_columns.isEmpty() && m_pDb && m_pDb->IsOpen()) {
    m_Definition.Bind(m_pDb, m_nPrintFormatKey, 0);
    m_Definition.LoadOpenForm();
    m_Definition.LoadColumns();
    m_Definition.LoadHeaderBlocks();
    m_Definition.LoadHeadNotes();
  }
  LayoutFromDefinition();
}

void CSecondView::LayoutFromDefinition() {
  const CFormDefine& d = m_Definition;
  // Without columns or header rows the previous layout stays untouched, so this test comes before
  // anything is cleared.
  if (d.m_columns.isEmpty() || d.nTopNum < 1) return;
  m_columnWidths.clear();
  ClearAreaRows();
  SetAreaRows(m_nTextRows, d.nTopNum, m_nFormFootRows, d.CountNoteRows(0, 0), d.CountNoteRows(1, 0));
  // Every column starts with a width of 8. SyncColumnWidths runs last, when the columns and the
  // print format are both in place.
  SetColumns(QList<int>(d.m_columns.size(), 8));
  m_nPrintFormatKey = d.nFlag;
  m_nPrintFormatForm = d.nForm;
  m_PrintFormat.sFieldMode = GetPrintFormatFieldMode();
  if (m_pDb && m_pDb->IsOpen()) m_PrintFormat.Load(m_pDb, d.nFlag, GetPrintFormatFieldMode());
  SyncColumnWidths();
}

void CSecondView::ResetState() {
  m_cache.Clear();
  m_bOverlay = false;
  CKvFormView::ResetState();
}

// Collects the geometry of one paint. The calls name CKvFormView outright because the overrides in
// this class would look into the cache that is just being filled.
void CSecondView::PrepareLayoutCache(const CKvFormDC* pDC) {
  m_cache.Clear();
  const bool printing = pDC->IsPrinting();
  CKvTemplateLayoutCache::Input in;
  in.printing = printing;
  in.firstRow = GetFirstRow(pDC);
  in.rowsPerPage = CKvFormView::GetRowsPerPage(printing);
  const QString areas[4] = {kTopic, kHead, kText, kFoot};
  // The order of the areas matters: index 2 is the text area, whose character width sets the
  // printed column positions below.
  for (int i = 0; i < 4; ++i) in.charWidth[i] = CKvFormView::GetAreaCharWidth(areas[i], printing);
  if (printing) {
    const QMargins m = GetMargins(true);
    in.columnX = KvPrintColumnPositions(m_columnWidths, in.charWidth[2], m.left(), m.right(),
                                        GetPageSize(true).width());
  } else {
    // Runs to m_nColumns inclusive, because the right edge of the last column is needed too: 5
    // columns give 6 positions.
    for (int i = 0; i <= m_nColumns; ++i) in.columnX.append(CKvFormView::GetCellX(i, false, kText, 0, 1));
  }
  in.textTop = CKvFormView::GetRowY(in.firstRow, pDC, kText);
  in.rowPitch = GetAreaFont(kText, printing).lfHeight + GetRowGap(printing);
  m_cache.Fill(in);
}

// ---- Geometry from the paint's cache ------------------------------------------------

int CSecondView::GetRowsPerPage(bool printing) {
  // The cache answers during a paint and for the kind of device it was filled for. A question
  // about the printer during a screen paint goes to the base class.
  if (m_bInPaint && m_cache.IsFilled() && m_cache.IsPrinting() == printing) return m_cache.RowsPerPage();
  return CKvFormView::GetRowsPerPage(printing);
}

int CSecondView::GetCellX(int column, bool printing, const QString& area, int row, int byCell) {
  // Head and foot texts are not placed by the text columns, so the cached positions do not apply
  // to them.
  if (area == kHead || ::IsFootArea(area)) return CKvFormView::GetCellX(column, printing, area, row, byCell);
  if (m_bInPaint && m_cache.IsFilled() && m_cache.IsPrinting() == printing) {
    const QList<int>& x = m_cache.ColumnX();
    // The size test turns the cache down if the number of columns no longer fits it. Columns out
    // of range are moved to the nearest edge: with 5 columns, 7 gives the position of edge 5.
    if (x.size() == m_nColumns + 1) return x[std::clamp(column, 0, m_nColumns)];
  }
  // The remaining areas share the columns of the text area, so the base class is asked for kText
  // whatever area was passed.
  return CKvFormView::GetCellX(column, printing, kText, row, byCell);
}

int CSecondView::GetColumnX(int column, bool printing, const QString& area, int row) {
  // The rule lies half a character left of the text position, rounded down: 4 for a character
  // width of 9, 3 for a width of 8.
  return GetCellX(column, printing, area, row, 1) - (GetAreaCharWidth(area, printing) - 1) / 2;
}

int CSecondView::GetRowY(int row, const CKvFormDC* pDC, const QString& area) {
  const bool printing = pDC && pDC->IsPrinting();
  // The cached top belongs to the first row it was filled with, so a different first row, as after
  // scrolling, must go to the base class. A null pDC counts as the screen.
  if (area == kText && m_bInPaint && m_cache.HasTextTop() && m_cache.IsFilledFor(printing, GetFirstRow(pDC)))
    return m_cache.TextRowY(row);
  return CKvFormView::GetRowY(row, pDC, area);
}

int CSecondView::GetAreaCharWidth(const QString& area, bool printing) {
  if (m_bInPaint && m_cache.IsFilled() && m_cache.IsPrinting() == printing) return m_cache.CharWidth(area);
  return CKvFormView::GetAreaCharWidth(area, printing);
}

QSize CSecondView::MeasureText(const QString& text, const CKvFormDC* pDC, const QString& area) {
  const bool printing = pDC && pDC->IsPrinting();
  return QSize(GetTextWidth(text, area, printing), GetAreaFont(area, printing).lfHeight);
}

// ---- Painting ----------------------------------------------------------------------

void CSecondView::OnDraw(CKvFormDC* pDC) {
  CPaintScope scope(this, &m_bInPaint, pDC);
  CKvFormView::OnDraw(pDC);
}

void CSecondView::DrawBackground(CKvFormDC* pDC) {
  // Overlay print fills pre-printed forms: no grid, no title, no blocks.
  if (pDC->IsPrinting() && m_bOverlay) return;
  DrawGridLines(pDC);
  DrawTemplateIfNeeded(pDC);
}

void CSecondView::DrawPage(CKvFormDC* pDC) {
  CPaintScope scope(this, &m_bInPaint, pDC);
  const bool printing = pDC->IsPrinting();
  // A page without room for a single text row stays empty.
  if (GetRowsPerPage(printing) <= 0) return;
  CKvFormView::DrawPage(pDC);
  // On paper the cells' white backgrounds must not cut the rules.
  if (printing && !m_bOverlay) DrawGridLines(pDC);
}

void CSecondView::DrawTemplateIfNeeded(CKvFormDC* pDC) { DrawTemplate(pDC); }

void CSecondView::DrawTemplate(CKvFormDC* pDC) {
  if (!m_bHasDefinition || GetRowsPerPage(pDC->IsPrinting()) < 1) return;
  DrawAreaText(0, pDC, m_Definition.sTitle, QStringLiteral("MID"), kTopic);
  for (const CFormHeadNote& note : m_Definition.m_notes) {
    // UpdateHeadTexts works on a copy, so texts filled in for this drawing do not get into the
    // definition.
    CFormHeadNote copy = note;
    UpdateHeadTexts(&copy);
    // Tested after the update, which can change the words. Fields with bIsUse off are not drawn.
    if (copy.sWords.isEmpty() || !copy.bIsUse) continue;
    // The column is passed in thousandths of the width here, so 25 percent becomes 250.
    DrawTemplateText(copy.nRow, (copy.nColPecent % 100) * 10, pDC, copy.sWords, QStringLiteral("PERCENT"),
                     copy.bIsTail ? kFoot : kHead, 0);
  }
  DrawColumnHeaderBlocks(pDC, m_Definition, kFormHead, QStringLiteral("MID"));
}

void CSecondView::DrawTemplateText(int row, int column, CKvFormDC* pDC, const QString& text,
                                   const QString& alignment, const QString& area, int dy) {
  CKvPrintDC* dc = pDC->DC();
  if (!dc) return;
  const bool printing = pDC->IsPrinting();
  const QFont previous = dc->SelectFont(KvCreateFont(GetAreaFont(area, printing)));
  const int y = GetRowY(row, pDC, area) + dy;
  // A percent position has no cell around it: the text is written where it falls, without clipping
  // or a white background.
  if (alignment == QLatin1String("PERCENT")) {
    dc->SetTextColor(KvColorOf(GetAreaColor(area)));
    dc->TextOut(GetCellX(column, printing, area, 0, 0), y, text);
  } else {
    const QRect r = GetCellRect(row, column, area, pDC);
    // Computed from the width because QRect::right() is one less than the true edge.
    const int right = r.left() + r.width();
    const int half = GetAreaCharWidth(area, printing) / 2;
    const int innerLeft = r.left() + half;
    const int innerRight = right - half;
    const QSize extent = MeasureText(text, pDC, area);
    const int x = KvAlignInCell(innerLeft, innerRight, extent.width(), alignment);
    dc->SetTextColor(KvColorOf(GetCellTextColor(column, row, area)));
    // Keeps the clip width from going negative in a very narrow cell: left 100, width 4 and half 4
    // give an inner right of 100, and the cut stays at 100 instead of 99.
    const int cut = std::max(r.left(), innerRight - 1);
    dc->FillRect(QRect(r.left(), r.top(), right - r.left(), r.height()), Qt::white);
    // Clipped at the cell's right only: a font's line can be taller than
    // the row it is written in, and its text must still show whole.
    const int h = extent.height();
    // With a text height of 20 at y 100 the clip reaches from 80 to 140.
    dc->ExtTextOut(x, y, CKvPrintDC::TA_LEFT, QRect(r.left(), y - h, cut - r.left(), 3 * h), text, false);
  }
  dc->SetTextColor(Qt::black);
  dc->SelectFont(previous);
}

void CSecondView::DrawColumnHeaderBlocks(CKvFormDC* pDC, const CFormDefine& definition, const QString& area,
                                         const QString& alignment) {
  CKvPrintDC* dc = pDC->DC();
  if (!dc) return;
  const bool printing = pDC->IsPrinting();
  dc->SetPen(QPen(KvColorOf(m_PrintFormat.FormLine), dc->LineWidth(), Qt::SolidLine, Qt::FlatCap));
  const int lineHeight = GetAreaFont(area, printing).lfHeight;
  for (const CFormTopWord& b : definition.m_blocks) {
    // Blocks count rows and columns from 1 and include both ends, while rules count from 0. A
    // block from (1,1) to (2,1) lies between column rules 0 and 2 and row rules 0 and 1.
    const int top = GetRowLineY(b.nRow1 - 1, pDC, area);
    const int bottom = GetRowLineY(b.nRow2, pDC, area);
    const int left = GetColumnX(b.nCol1 - 1, printing, area);
    const int right = GetColumnX(b.nCol2, printing, area);
    // A block draws its left and top rules alone; its right and bottom edges fall on the left and
    // top rules of blocks beside and below it. A rule at 0 or less is left out.
    if (left > 0) dc->DrawLine(left, top, left, bottom);
    if (top > 0) dc->DrawLine(left, top, right, top);
    DrawBlockText(pDC, left, top, right, bottom, b.sWords, lineHeight, area, alignment);
  }
  dc->SetPen(QPen(Qt::black, 1));
}

void CSecondView::DrawBlockText(CKvFormDC* pDC, int left, int top, int right, int bottom, const QString& text,
                                int lineHeight, const QString& area, const QString& alignment) {
  CKvPrintDC* dc = pDC->DC();
  if (!dc) return;
  const bool printing = pDC->IsPrinting();
  const QFont previous = dc->SelectFont(KvCreateFont(GetAreaFont(area, printing)));
  dc->SetTextColor(KvColorOf(GetAreaColor(area)));
  // The layout measures with the area and device kind that also chose the font, so line breaks and
  // alignment fit what is drawn.
  const auto widthOf = [&](const QString& line) { return GetTextWidth(line, area, printing); };
  for (const KvBlockLine& line : KvLayoutBlockText(text, left, top, right, bottom, lineHeight, alignment, widthOf))
    dc->ExtTextOut(line.x, line.y, CKvPrintDC::TA_LEFT, QRect(left, line.bandTop, right - left, line.bandHeight),
                   line.text, false);
  dc->SetTextColor(Qt::black);
  dc->SelectFont(previous);
}

void CSecondView::DrawTextInCells(CKvFormDC* pDC, const QString& text, int column1, int row1, int column2,
                                  int row2, const QString& area, const QString& alignment) {
  CKvPrintDC* dc = pDC->DC();
  if (!dc) return;
  const bool printing = pDC->IsPrinting();
  const int w = dc->LineWidth();
  // Cells count from 0 here, unlike the header blocks: columns 2 to 3 lie between rules 2 and 4.
  // Each side moves in by one line width so that the white fill leaves the rules standing.
  const int left = GetColumnX(column1, printing, area) + w;
  const int top = GetRowLineY(row1, pDC, area) + w;
  const int right = GetColumnX(column2 + 1, printing, area) - w;
  const int bottom = GetRowLineY(row2 + 1, pDC, area) - w;
  if (right <= left || bottom <= top) return;
  dc->FillRect(QRect(left, top, right - left, bottom - top), Qt::white);
  DrawBlockText(pDC, left, top, right, bottom, text, GetAreaFont(area, printing).lfHeight, area, alignment);
}

// ---- Cells, selection, find ---------------------------------------------------------

QString CSecondView::CellText(int row, int column) {
  QString text, type;
  int width = 0, decimals = 0;
  GetCellValue(row, column, kText, text, type, width, decimals);
  return text;
}

// Returns false and leaves the cell alone when it may not be edited or the text does not fit its
// type, width and decimals, which GetCellValue supplies. OnCellChanged follows the store, so code
// reading the cell there finds the new text.
bool CSecondView::StoreCellIfValid(int row, int column, const QString& area, const QString& text) {
  if (!CanEditCell(row, column, area)) return false;
  QString current, type;
  int width = 0, decimals = 0;
  GetCellValue(row, column, area, current, type, width, decimals);
  if (!IsValidInput(text, QString(), 0, type, width, decimals)) return false;
  SetCellValue(row, column, area, text);
  OnCellChanged(text, row, column, area);
  return true;
}

bool CSecondView::GetSelectedRange(KvCellRange* pRange) { return CKvFormFinder::Of(this)->GetSelectedRange(pRange); }

QString CSecondView::GetSelectedText() { return CKvFormFinder::Of(this)->GetSelectedText(); }

void CSecondView::FindCell(bool ask) { CKvFormFinder::Of(this)->FindCell(ask); }

void CSecondView::OnEditReplace() { CKvFormFinder::Of(this)->OnEditReplace(); }

bool CSecondView::CanFindNext() { return CKvFormFinder::Of(this)->CanFindNext(); }

// ---- Commands over many cells --------------------------------------------------------

bool CSecondView::CanPasteToCells() {
  // Tests merely that there is text; whether it is a single value is found out when the command
  // runs.
  return m_bEditMode && m_strAnchorArea == m_strArea && !QGuiApplication::clipboard()->text().isEmpty();
}

bool CSecondView::CanFillColumn() { return CanEditTextArea() && m_nTextRows > 1; }

bool CSecondView::CanEditTextArea() { return m_bEditMode && m_strArea == kText; }

void CSecondView::OnPasteToCells() {
  // Anchor and current cell must lie in the same area, or their row and column numbers would not
  // span one rectangle.
  if (m_strAnchorArea != m_strArea || !m_bEditMode) return;
  const QString clip = QGuiApplication::clipboard()->text();
  if (clip.isEmpty()) return;
  int rows = 0, cols = 0;
  GetTextGridSize(clip, &rows, &cols);
  // Just one value can be spread over the selection; a clipboard grid of several cells is ignored.
  if (rows != 1 || cols != 1) return;
  const QString value = GetTextGridCell(clip, 0, 0);
  // The anchor can lie on either side of the current cell: anchor row 5 and current row 2 still
  // run from 2 to 5.
  for (int r = std::min(m_nAnchorRow, m_nRow); r <= std::max(m_nAnchorRow, m_nRow); ++r)
    for (int c = std::min(m_nAnchorColumn, m_nColumn); c <= std::max(m_nAnchorColumn, m_nColumn); ++c)
      StoreCellIfValid(r, c, m_strArea, value);
  // The current cell's text may now be shorter, so the old caret position could lie past its end.
  m_nCaret = m_nAnchorCaret = 0;
  m_bModified = true;
  InvalidateView();
}

void CSecondView::OnFillColumn() {
  if (!CanFillColumn()) return;
  const QString value = CellText(m_nRow, m_nColumn);
  // Covers all rows, also those above the current one. A row with text in at least one column
  // takes the value; wholly empty rows stay empty.
  for (int r = 0; r < m_nTextRows; ++r) {
    bool filled = false;
    for (int c = 0; c < m_nColumns && !filled; ++c) filled = !CellText(r, c).isEmpty();
    if (filled) StoreCellIfValid(r, m_nColumn, kText, value);
  }
  m_nCaret = m_nAnchorCaret = 0;
  m_bModified = true;
  InvalidateView();
}

void CSecondView::InsertEmptyRow(bool atCurrent) {
  if (!CanEdit() || !CanEditTextArea()) return;
  // Taken before AppendRows, so rows - 1 is the old last row. With 10 rows and the current row 3,
  // InsertRows gets 3 and 9 for a row here, or 4 and 9 for a row after.
  const int rows = m_nTextRows;
  AppendRows(1);
  InsertRows(m_nRow + (atCurrent ? 0 : 1), rows - 1, 1);
  ++m_nTextRows;
  // Either way the current cell ends up in the new row: inserted in place, that row takes over the
  // old index, otherwise it is the next one.
  if (!atCurrent) ++m_nRow;
  RememberCurrentCell();
  UpdateScrollSizes(true);
  EnsureCurrentVisible();
}

void CSecondView::SelectAll() { SelectByHeader(0, 0, QStringLiteral("FORMHEADL")); }

void CSecondView::OnOverlayPrint() {
  m_bOverlay = true;
  // Ends overlay mode also when Print throws; left on, it would make later printouts lose their
  // grid, title and header blocks.
  struct Reset {
    CSecondView* view;
    ~Reset() {
      view->m_bOverlay = false;
      view->InvalidateView();
    }
  } reset{this};
  Print(ID_FILE_PRINT);
}

bool CSecondView::PrintPreview() {
  // The printer, its paper and the pages as printing directly sets them up.
  CKvPrintJob job;
  CKvPrintInfo info;
  info.m_bDirect = true;
  // Points to a local object, so it must be cleared on every way out of the preparation, including
  // the rethrow below.
  m_pPrintJob = &job;
  bool prepared = false;
  try {
    prepared = OnPreparePrinting(&info);
  } catch (...) {
    m_pPrintJob = nullptr;
    throw;
  }
  m_pPrintJob = nullptr;
  if (!prepared || !info.m_pPrinter) return false;
  // The pages printing would print, in its order (odd or even pages alone).
  QList<int> pages;
  // Limits the requested pages to those that exist; if nothing is left the loop does not run and
  // the list stays empty.
  const int from = std::max(info.GetFromPage(), info.GetMinPage());
  const int to = std::min(info.GetToPage(), info.GetMaxPage());
  for (info.m_nCurPage = from; info.m_nCurPage <= to; ++info.m_nCurPage) {
    // GetPrintedPage reads the step from info and ends the run with 0. If it answers 1, 3, 5 and
    // then 0, the preview has three pages and its second one draws page 3.
    const int page = GetPrintedPage(&info);
    if (page == 0) break;
    pages.append(page);
  }
  // The report's preview: 打印 there prints as 打印 does, through the print
  // dialog, once the preview has closed.
  bool printAfter = false;
  {
    CKvPreviewDlg dlg(
        info.m_pPrinter.get(), int(pages.size()),
        [&](CKvPrintDC* pDC, int n) {
          // The preview counts pages from 1 and the list from 0; a number outside the list draws
          // nothing.
          if (n >= 1 && n <= pages.size()) PrintPage(pDC, pages[n - 1]);
        },
        this);
    printAfter = dlg.exec() == CKvPreviewDlg::kPrintResult;
  }
  if (printAfter) Print(ID_FILE_PRINT);
  // True means that the preview was shown, whether or not printing followed.
  return true;
}

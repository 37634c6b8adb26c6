/*
 * Feeds a grid from a table-form document and draws its cells and total rows. InitLayout copies
 * row count, column widths and edit state from the document before the base layout runs; after
 * that, cell reads and writes go to the document behind bounds checks. The sums come from
 * m_totals, for the row ranges that PlanTotals works out for the device, and OnUpdate drops them
 * before the base class reacts. New and Open close the document first and then reopen its entry
 * from values saved beforehand.
 */
#include "forms/kvforthview.h"

#include "app/kvapp.h"
#include "forms/kvdoc.h"
#include "forms/kvdocexchange.h"
#include "forms/kvdoctemplate.h"
#include "forms/kvformareas.h"
#include "framework/kvcmdtarget.h"
#include "ui/kvfontdlg.h"
#include "ui/kvprintdc.h"
#include "util/numbertext.h"

using namespace kvarea;

namespace {


constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFileClose = 57602;
constexpr int kOverlayPreview = 43408;

template <typename T>
bool InRange(const QList<T>& list, int i) {
  return i >= 0 && i < list.size();
}

// Whether the document has that data cell (its rows may come from a row source).
bool HasTextCell(CKvDoc* doc, int row, int column) {
  // The order matters: a bad row number stops the test before GetRow is asked for it. The column
  // is then checked against that row's own length.
  return row >= 0 && row < doc->GetRowCount() && InRange(doc->GetRow(row), column);
}

}  // namespace

QString KvAlignText(int align) {
  if (align == LVCFMT_RIGHT) return QStringLiteral("RIGHT");
  if (align == LVCFMT_CENTER) return QStringLiteral("MID");
  return QStringLiteral("LEFT");
}

CForthView::CForthView(QWidget* parent) : CThirdView(parent) {
  MapCommand(kFileNew, [this] { OnNewOrOpen(false); });
  MapCommand(kFileOpen, [this] { OnNewOrOpen(true); });
  MapCommand(kOverlayPreview, [this] { OnOverlayPreview(); });
  // Save As and the text import of every table-form view. The view's map
  // is asked before the document's: it carries the document's rules too.
  MapCommand(57604, [this] { KvViewSaveAs(this); });
  MapUpdate(57604, [this](CKvCmdUI& ui) { ui.Enable(GetFormDoc() && KvCanExport()); });
  MapCommand(43414, [this] { KvViewLoadText(this); });
  MapUpdate(43414, [this](CKvCmdUI& ui) { ui.Enable(CanLoadText()); });
}

CForthView::~CForthView() = default;

// Null also when the view has no document, so the methods here test the result before they use it.
CKvDoc* CForthView::GetFormDoc() const { return dynamic_cast<CKvDoc*>(GetDocument()); }

bool CForthView::CanLoadText() {
  CKvDoc* doc = GetFormDoc();
  return doc && !doc->IsReadOnly() && m_bEditMode && CanEdit();
}

CFormDefine* CForthView::GetFormDefine() {
  CKvDoc* doc = GetFormDoc();
  return doc ? &doc->m_define : nullptr;
}

// ---- Layout and the document ---------------------------------------------------------

void CForthView::InitLayout() {
  CKvDoc* doc = GetFormDoc();
  m_totals.SetDocument(doc);
  if (doc) {
    // Kept ahead of the read of m_bReadOnly below, from which the edit mode is taken.
    doc->CacheReadOnly();
    m_nMarginLeft = m_nMarginTop = m_nMarginRight = m_nMarginBottom = 10;
    m_bEditMode = !doc->m_bReadOnly;
    // An empty document still gets one grid row. No document row stands behind it, so GetCellValue
    // answers it with an empty text.
    m_nTextRows = std::max(1, doc->GetRowCount());
    QList<int> widths;
    for (int p = 0; p < doc->m_nVisibleCols; ++p) widths.append(doc->GetVisibleColumn(p).m_nWidth);
    // With no visible columns the view keeps the widths it has.
    if (!widths.isEmpty()) SetColumnWidths(widths);
  }
  CThirdView::InitLayout();
}

void CForthView::OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject) {
  m_totals.Invalidate();
  // The row count is taken again only while m_bStateReset is set, with the same floor of one row
  // as in InitLayout.
  if (CKvDoc* doc = GetFormDoc(); doc && m_bStateReset) m_nTextRows = std::max(1, doc->GetRowCount());
  CThirdView::OnUpdate(sender, hint, hintObject);
}

void CForthView::AppendRows(int count) {
  if (CKvDoc* doc = GetFormDoc()) doc->AppendRows(count);
}

void CForthView::InsertRows(int row, int lastRow, int count) {
  if (CKvDoc* doc = GetFormDoc()) doc->InsertRows(row, lastRow, count);
}

void CForthView::GetCellValue(int row, int column, const QString& area, QString& text, QString& type,
                              int& editWidth, int& decimals, int) {
  // The defaults are set before any test, so each early return below hands back an empty STRING
  // with width and decimals 0 and not the caller's old values.
  text.clear();
  type = QStringLiteral("STRING");
  editWidth = 0;
  decimals = 0;
  CKvDoc* doc = GetFormDoc();
  if (!doc) return;
  // A card document has no rows; a refreshed document may have fewer than
  // the view last saw.
  const bool head = area == kHead;
  if (area == kText) {
    if (!HasTextCell(doc, row, column) || column >= doc->m_nVisibleCols) return;
  } else {
    const QList<QStringList>& texts = head ? doc->m_headTexts : doc->m_tailTexts;
    const QList<QList<int>>& cells = head ? doc->m_headCells : doc->m_tailCells;
    // A head or foot cell must exist in the text grid and in the grid of field numbers, and its
    // field number must point into m_notes, before the document is asked for it.
    if (!InRange(texts, row) || !InRange(texts[row], column) || !InRange(cells, row) || !InRange(cells[row], column) ||
        !InRange(doc->m_define.m_notes, cells[row][column]))
      return;
  }
  doc->GetCellText(row, column, area, text, type, editWidth, decimals);
}

void CForthView::SetCellValue(int row, int column, const QString& area, const QString& text) {
  CKvDoc* doc = GetFormDoc();
  if (!doc) return;
  if (area == kText) {
    // Text for a cell the document does not hold is dropped, such as text typed into the one row
    // shown for an empty document.
    if (!HasTextCell(doc, row, column)) return;
  } else {
    const QList<QStringList>& texts = area == kHead ? doc->m_headTexts : doc->m_tailTexts;
    if (!InRange(texts, row) || !InRange(texts[row], column)) return;
  }
  doc->SetCellText(row, column, area, text);
}

// ---- Cells ---------------------------------------------------------------------------

void CForthView::DrawCell(CKvFormDC* pDC, int row, int column, const QString& area) {
  CKvDoc* doc = GetFormDoc();
  if (!doc) return;
  const bool head = area == kHead;
  if (area != kText) {
    const QList<QList<int>>& cells = head ? doc->m_headCells : doc->m_tailCells;
    const QList<QStringList>& texts = head ? doc->m_headTexts : doc->m_tailTexts;
    const QList<QList<CKvRowCell>>& places = head ? m_headCells : m_footCells;
    // The places come from the view's layout and the other two grids from the document, so their
    // sizes can differ; the cell must be present in all three.
    if (!InRange(cells, row) || !InRange(cells[row], column) || !InRange(texts, row) ||
        !InRange(texts[row], column) || !InRange(places, row) || !InRange(places[row], column))
      return;
    // On a pre-printed form only the fields marked for it are printed.
    const int field = cells[row][column];
    if (m_bOverlay && pDC->IsPrinting() && InRange(doc->m_define.m_notes, field) &&
        !doc->m_define.m_notes[field].bIsUse)
      return;
    // Asked after the pre-printed form test, so a derived view is not called for a field left out
    // on such paper. For TEXT cells the override comes before the cell test and is called even
    // where the document holds no cell.
    if (DrawCellOverride(pDC, row, column, area)) return;
    // The text is placed at the cell's nPos; `column` only counts the fields within the row.
    DrawTemplateTextAt(row, places[row][column].nPos, pDC, texts[row][column], QStringLiteral("PERCENT"),
                       head ? kHead : kFoot, 0);
    return;
  }
  if (DrawCellOverride(pDC, row, column, area)) return;
  if (!HasTextCell(doc, row, column) || column >= doc->m_nVisibleCols) return;
  const CKvColumn& c = doc->GetVisibleColumn(column);
  QString text = doc->GetRow(row)[column];
  // Only the drawn copy is formatted; the document keeps its text as it is.
  if (c.IsNumber()) text = FormatNumber(TextToDouble(text), 0, c.m_nMinDecimals, c.m_nDecimals, false);
  DrawTemplateTextAt(row, column, pDC, text, KvAlignText(c.m_nAlign), area, 0);
}

// ---- Totals --------------------------------------------------------------------------

KvTotalsPlan CForthView::PlanTotals(const CKvFormDC* pDC) {
  CKvDoc* doc = GetFormDoc();
  // A null device counts as the screen, and the screen plans with 0 rows per page.
  const bool printing = pDC && pDC->IsPrinting();
  return KvPlanTotals(m_nTextRows, m_nFormFootRows, printing, doc && doc->m_define.bPerPage,
                      printing ? GetRowsPerPage(true) : 0, GetFirstRow(pDC));
}

int CForthView::AddRowToTotals(int row, QList<double>& sums) {
  CKvDoc* doc = GetFormDoc();
  return doc ? KvAddRowToTotals(doc, row, sums) : 0;
}

void CForthView::DrawExtras(CKvFormDC* pDC) {
  // The sums go in before the base class's extras and the number-column lines after them, so the
  // lines lie on top.
  if (m_nFormFootRows > 0) DrawTotalArea(pDC);
  CThirdView::DrawExtras(pDC);
  if (m_nFormFootRows > 0) DrawNumberColumnLines(pDC);
}

void CForthView::DrawTemplateIfNeeded(CKvFormDC* pDC) {
  // The total rows are drawn in two steps: captions and lines here, the sums in DrawExtras.
  if (m_nFormFootRows > 0) DrawTotals(pDC);
  CThirdView::DrawTemplateIfNeeded(pDC);
}

void CForthView::DrawTotals(CKvFormDC* pDC) {
  DrawTotalRows(pDC);
  DrawNumberColumnLines(pDC);
}

void CForthView::DrawTotalRows(CKvFormDC* pDC) {
  CKvDoc* doc = GetFormDoc();
  if (!doc || m_nFormFootRows <= 0) return;
  const int label = doc->GetTotalLabelColumn();
  // Without a label column the captions are left out; DrawTotalArea does not depend on it and
  // still draws the sums.
  if (label < 0) return;
  const int width = doc->GetVisibleColumn(label).m_nWidth;
  for (const KvTotalCaption& c : KvTotalCaptions(PlanTotals(pDC), m_nFormFootRows, width))
    DrawTextInCells(pDC, c.text, label, c.firstRow, label, c.lastRow, kFormFoot, QStringLiteral("MID"));
}

void CForthView::DrawTotalArea(CKvFormDC* pDC) {
  CKvDoc* doc = GetFormDoc();
  if (!doc || m_nFormFootRows <= 0) return;
  m_totals.SetDocument(doc);
  const KvTotalsPlan plan = PlanTotals(pDC);
  // One device may need several sums. Each k pairs a range of document rows (first, end) with the
  // total rows that show its result.
  for (int k = 0; k < plan.nSums; ++k) {
    const QStringList shown = m_totals.DisplayTexts(plan.first[k], plan.end[k]);
    DrawTotalValues(plan.firstTotalRow[k], plan.lastTotalRow[k], shown, pDC);
  }
}

int CForthView::DrawTotalValues(int firstTotalRow, int lastTotalRow, const QStringList& shown, CKvFormDC* pDC) {
  CKvDoc* doc = GetFormDoc();
  if (!doc) return 0;
  // `shown` is indexed by visible column and has entries for unsummed columns too, which the test
  // below skips.
  for (int p = 0; p < doc->m_nVisibleCols && p < shown.size(); ++p) {
    const CKvColumn& c = doc->GetVisibleColumn(p);
    if (!KvIsSummedColumn(c) || c.m_nSum == CKvColumn::kSumNone) continue;
    DrawTextInCells(pDC, shown[p], p, firstTotalRow, p, lastTotalRow, kFormFoot, QStringLiteral("RIGHT"));
  }
  return doc->m_nVisibleCols;
}

void CForthView::DrawNumberColumnLines(CKvFormDC* pDC) {
  CKvDoc* doc = GetFormDoc();
  CKvPrintDC* dc = pDC->DC();
  if (!doc || !dc) return;
  dc->SetPen(QPen(KvColorOf(m_PrintFormat.FormLine), dc->LineWidth(), Qt::SolidLine, Qt::FlatCap));
  for (int p = 0; p < doc->m_nVisibleCols; ++p)
    if (doc->GetVisibleColumn(p).IsNumber()) DrawFootColumnLines(p, pDC);
  // The pen is put back to plain black so that later drawing does not take on the form line's
  // colour and width.
  dc->SetPen(QPen(Qt::black, 1));
}

void CForthView::DrawFootColumnLines(int column, CKvFormDC* pDC) {
  CKvPrintDC* dc = pDC->DC();
  if (m_bOverlay || column < 0 || !dc) return;
  const bool printing = pDC->IsPrinting();
  const int top = GetRowLineY(0, pDC, kFormFoot);
  const int bottom = GetRowLineY(m_nFormFootRows, pDC, kFormFoot);
  // The left edge of the next column is this column's right edge. Neighbouring number columns
  // therefore draw their shared line twice at the same x.
  for (int x : {GetColumnX(column, printing, kText), GetColumnX(column + 1, printing, kText)})
    dc->DrawLine(x, top, x, bottom);
}

void CForthView::RedrawTotals() {
  if (m_nFormFootRows > 0) InvalidateView();
}

// ---- New and Open ---------------------------------------------------------------------

void CForthView::OnNewOrOpen(bool open) {
  CKvDoc* doc = GetFormDoc();
  if (!doc) return;
  // Copied by value, since a reference into the document would go dead with it.
  const CFormEntry entry = doc->m_entry;
  CKvDocTemplate* t = doc->GetFormTemplate();
  // The close command goes the way a command of this view goes: the view,
  // its document, then the frames. Closing the document may take this view
  // with it: only locals from here.
  if (!OnCmdMsg(kFileClose) && !doc->OnCmdMsg(kFileClose)) KvRouteCommandFrom(this, kFileClose);
  // These tests come after the close command, so the document is asked to close even when nothing
  // opens again: a disabled entry, New on an open-only entry, or no template.
  if (!entry.nEnabled || (!open && entry.nOpenOnly) || !t) return;
  if (t->OpenEntry(entry, open, true, false))
    if (CKvApp* app = GetKvApp()) app->ShowTemplateBox(false);
}

void CForthView::OnOverlayPreview() {
  m_bOverlay = true;
  // The destructor clears the flag on every way out of PrintPreview, an exception included.
  // DrawCell and DrawFootColumnLines leave things out while m_bOverlay is set, so it must not
  // outlast the preview.
  struct Reset {
    CForthView* view;
    ~Reset() {
      view->m_bOverlay = false;
      view->UpdateScrollSizes(true);
    }
  } reset{this};
  PrintPreview();
}

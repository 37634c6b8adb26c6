/*
 * Draws a form's template around the grid of its base view: title, column headers, and the notes
 * in the head and foot rows. InitLayout takes over the form definition and turns it into area
 * rows, cells and columns; the drawing methods then work from that held definition and fill page
 * and account fields afresh on a copy of each note. The view also keeps the odd or even page
 * choice that GetPrintedPage applies to a print job, and builds the context menu, whose chosen
 * command goes to the view first and is routed onward if the view does not take it.
 */
#include "forms/kvthirdview.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "forms/kvformareas.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmenus.h"
#include "res/kvresid.h"
#include "ui/kvprintjob.h"

using namespace kvarea;

namespace {


constexpr int kFormContextMenu = 306;
constexpr int kPrintOddPages = 43412;
constexpr int kPrintEvenPages = 43413;
constexpr int kDeleteCells = 43007;
constexpr int kReplace = 57641;

// Matches by prefix, so whatever follows the two markers in the note does not matter, but a marker
// further inside the text is not found.
bool IsPageNumberField(const CFormHeadNote& field) {
  return field.sNote.startsWith(QStringLiteral("页码")) || field.sNote.startsWith(QStringLiteral("套打页码"));
}

}  // namespace

CThirdView::CThirdView(QWidget* parent) : CSecondView(parent) {
  // m_nPrintPages holds 0 for all pages, 1 for odd and 2 for even. Choosing the checked command
  // again goes back to 0, and choosing the other one replaces it: from 2, this command gives 1,
  // and a second time 0.
  MapCommand(kPrintOddPages, [this] { m_nPrintPages = m_nPrintPages == 1 ? 0 : 1; });
  MapUpdate(kPrintOddPages, [this](CKvCmdUI& ui) { ui.SetCheck(m_nPrintPages == 1); });
  MapCommand(kPrintEvenPages, [this] { m_nPrintPages = m_nPrintPages == 2 ? 0 : 2; });
  MapUpdate(kPrintEvenPages, [this](CKvCmdUI& ui) { ui.SetCheck(m_nPrintPages == 2); });
  MapCommand(ID_FILE_PRINT, [this] {
    Print(ID_FILE_PRINT);
    viewport()->repaint();
  });
}

CThirdView::~CThirdView() = default;

void CThirdView::DrawAreaTextAt(int row, CKvFormDC* pDC, const QString& text, const QString& alignment,
                                const QString& area) {
  // The qualified call runs the base drawing directly, without dispatching to an override.
  CSecondView::DrawAreaText(row, pDC, text, alignment, area);
}

void CThirdView::DrawTemplateTextAt(int row, int column, CKvFormDC* pDC, const QString& text,
                                    const QString& alignment, const QString& area, int dy) {
  CSecondView::DrawTemplateText(row, column, pDC, text, alignment, area, dy);
}

// ---- Layout ------------------------------------------------------------------------

void CThirdView::OnInitialUpdate() {
  m_nPrintPages = 0;
  // Set ahead of ResetState, so whatever that runs already sees the view as initialised.
  m_bInitialised = true;
  // Laid out afresh (the document is there now), then the grid's own first
  // update and scroll sizes.
  KvRunGuarded(QString(), [&] { ResetState(); });
  CSecondView::OnInitialUpdate();
}

void CThirdView::InitLayout() {
  // Without a definition nothing is touched. One whose nTopNum is below 1 is still held and marked
  // present, but the print format key, area rows and cells stay as they were.
  const CFormDefine* d = GetFormDefine();
  if (!d) return;
  m_bHasDefinition = true;
  m_bLinesThroughHeadFoot = false;
  m_Definition = *d;
  if (d->nTopNum < 1) return;
  m_nPrintFormatKey = d->nFlag;
  m_nPrintFormatForm = d->nForm;
  m_PrintFormat.sFieldMode = GetPrintFormatFieldMode();
  SetAreaRows(m_nTextRows, d->nTopNum, m_nFormFootRows, d->CountNoteRows(0, 1), d->CountNoteRows(1, 1));
  // Side 1 is the foot and side 0 the head; the foot rows are done first.
  for (int side = 1; side >= 0; --side) {
    const int rows = side ? m_nFootRows : m_nHeadRows;
    for (int j = 0; j < rows; ++j) {
      // Only system notes become cells; DrawHeadTailFields skips those same notes. nColPecent
      // packs two numbers: 2530 gives the pair 300 (30 times 10) and 25. A row without system
      // notes gets no SetRowCells call.
      CRowCells cells;
      for (const CFormHeadNote& f : d->m_notes)
        if ((f.bIsTail != 0) == (side != 0) && f.nRow == j && f.bIsSystem)
          cells.append({(f.nColPecent % 100) * 10, f.nColPecent / 100});
      if (!cells.isEmpty()) SetRowCells(side ? kTail : kHead, j, cells);
    }
  }
}

void CThirdView::SetRowCells(const QString& area, int row, const CRowCells& cells) {
  // InitLayout names the foot kTail, while the grid's cells are kept under kFoot; other area names
  // pass through unchanged.
  SetAreaCells(area == kTail ? kFoot : area, row, cells);
}

void CThirdView::SetColumnWidths(const QList<int>& widths) { SetColumns(widths); }

// ---- Print fields ------------------------------------------------------------------

KvPrintFieldContext CThirdView::PrintFieldContext(const CKvFormDC* pDC, bool withAccountSet) {
  // A null pDC counts as the screen. The account fields keep their defaults when the caller
  // declines them or no account set is open.
  KvPrintFieldContext ctx;
  ctx.bPrinting = pDC && pDC->IsPrinting();
  ctx.bOverlay = m_bOverlay;
  // Page number and page count are both worked out from this one value, so they agree within a
  // paint, on screen as on paper.
  const int rpp = GetRowsPerPage(ctx.bPrinting);
  ctx.nPage = KvPageOfRow(GetFirstRow(pDC), rpp);
  ctx.nPages = KvPageCountOf(m_nTextRows, rpp);
  CKvApp* app = withAccountSet ? GetKvApp() : nullptr;
  if (CKvAccountSet* set = app ? app->GetAccountSet() : nullptr) {
    ctx.strUnitName = set->GetUnitName();
    ctx.strSupervisor = set->GetSupervisor();
    ctx.strOperatorName = set->GetOperatorName();
    ctx.strOperatorNo = set->GetOperatorNo();
    ctx.nFiscalYear = set->GetYear();
  }
  return ctx;
}

void CThirdView::GetSystemFieldValue(const CKvFormDC* pDC, CFormHeadNote* pField) {
  // Page numbers are handled first because they need no account set. A note that matches no prefix
  // here keeps its own words.
  if (IsPageNumberField(*pField)) {
    GetPageNumberText(pDC, pField);
    return;
  }
  // Only the kinds the system fills need the account set.
  if (pField->sNote.startsWith(QStringLiteral("主体名")) || pField->sNote.startsWith(QStringLiteral("主管名")) ||
      pField->sNote.startsWith(QStringLiteral("操作员")) || pField->sNote.startsWith(QStringLiteral("当前时间")))
    KvFillSystemField(pField, PrintFieldContext(pDC));
}

void CThirdView::GetPageNumberText(const CKvFormDC* pDC, CFormHeadNote* pField) {
  pField->sWords = KvPageNumberText(*pField, PrintFieldContext(pDC, false));
}

void CThirdView::DrawHeadTailFields(CKvFormDC* pDC) {
  const bool printing = pDC->IsPrinting();
  for (const CFormHeadNote& note : m_Definition.m_notes) {
    // The words are filled into a copy, so a page number or time written for one page never ends
    // up in m_Definition.
    CFormHeadNote copy = note;
    GetSystemFieldValue(pDC, &copy);
    UpdateHeadTexts(&copy);
    // Tested only after both fill steps, since either may supply or clear the words.
    if (copy.sWords.isEmpty() || copy.bIsSystem) continue;
    // Overlay printing leaves out notes not marked bIsUse; on screen they are still drawn.
    if (printing && m_bOverlay && !copy.bIsUse) continue;
    DrawTemplateTextAt(copy.nRow, (copy.nColPecent % 100) * 10, pDC, copy.sWords, QStringLiteral("PERCENT"),
                       copy.bIsTail ? kFoot : kHead, 0);
  }
}

void CThirdView::DrawExtras(CKvFormDC* pDC) {
  if (m_bHasDefinition) DrawHeadTailFields(pDC);
}

void CThirdView::DrawTemplateIfNeeded(CKvFormDC* pDC) {
  if (!m_bHasDefinition || GetRowsPerPage(pDC->IsPrinting()) < 1) return;
  DrawAreaTextAt(0, pDC, m_Definition.sTitle, QStringLiteral("MID"), kTopic);
  // The print fields follow in DrawExtras, which every paint runs: drawn
  // here as well they would be written twice over themselves.
  DrawColumnHeaderBlocks(pDC, m_Definition, kFormHead, QStringLiteral("MID"));
}

// ---- Odd or even pages -------------------------------------------------------------

int CThirdView::GetPrintedPage(const CKvPrintInfo* pInfo) {
  if (m_nPrintPages == 0) return CSecondView::GetPrintedPage(pInfo);
  // The requested range is cut to the pages that exist: 2 to 9 with pages 1 to 5 becomes 2 to 5.
  // std::clamp needs the minimum page not to exceed the maximum.
  const int from = std::clamp(pInfo->GetFromPage(), pInfo->GetMinPage(), pInfo->GetMaxPage());
  const int to = std::clamp(pInfo->GetToPage(), pInfo->GetMinPage(), pInfo->GetMaxPage());
  return KvOddEvenPage(m_nPrintPages, from, to, pInfo->m_nCurPage);
}

// ---- Context menu ------------------------------------------------------------------

QMenu* CThirdView::BuildContextMenu() {
  QMenu* menu = KvCreatePopupMenu(kFormContextMenu, 0, this);
  if (!menu) return nullptr;
  // value(0) yields null for an empty menu, where indexing would fail.
  QAction* first = menu->actions().value(0);
  KvInsertMenuEntry(menu, first, kPrintOddPages, QStringLiteral("打印奇数页"));
  KvInsertMenuEntry(menu, first, kPrintEvenPages, QStringLiteral("打印偶数页"));
  menu->insertSeparator(first);
  KvInsertMenuEntry(menu, nullptr, 43401, QStringLiteral("在多个单元格内粘贴(&B)\tCtrl+B"));
  KvInsertMenuEntry(menu, nullptr, 43402, QStringLiteral("将此单元格内容在整栏粘贴\tCtrl+L"));
  KvInsertMenuEntry(menu, nullptr, 43403, QStringLiteral("在当前行处加一空行\tShift+Enter"));
  KvInsertMenuEntry(menu, nullptr, 43404, QStringLiteral("在当前行后加一空行\tCtrl+Enter"));
  KvInsertMenuEntry(menu, nullptr, kDeleteCells, QStringLiteral("删除(D)\tDelete"));
  KvInsertMenuEntry(menu, nullptr, ID_EDIT_SELECT_ALL, QStringLiteral("全选(&L)\tCtrl+A"));
  menu->addSeparator();
  KvInsertMenuEntry(menu, nullptr, ID_EDIT_FIND, QStringLiteral("查找(&F)...\tCtrl+F"));
  KvInsertMenuEntry(menu, nullptr, ID_EDIT_REPEAT, QStringLiteral("查找下一个(&I)\tF3"));
  KvInsertMenuEntry(menu, nullptr, kReplace, QStringLiteral("替换(&E)\tCtrl+H"));

  const bool sameArea = m_strAnchorArea == m_strArea;
  // True once anchor and caret differ in row, column or caret position, which means something is
  // selected.
  const bool moreThanCaret =
      m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn || m_nAnchorCaret != m_nCaret;
  const bool clipText = !QGuiApplication::clipboard()->text().isEmpty();
  // States are set once, from the selection, edit mode and clipboard of this moment, so a menu has
  // to be built anew for each opening. Commands not listed keep the state they were created with.
  for (QAction* a : menu->actions()) {
    switch (KvActionId(a)) {
      case ID_EDIT_CUT: a->setEnabled(m_bEditMode && moreThanCaret && sameArea); break;
      case ID_EDIT_COPY: a->setEnabled(moreThanCaret && sameArea); break;
      case ID_EDIT_PASTE: a->setEnabled(m_bEditMode && clipText); break;
      case 43401: a->setEnabled(m_bEditMode && clipText && sameArea); break;
      case 43402: a->setEnabled(CanFillColumn()); break;
      case 43403:
      case 43404:
      case kReplace: a->setEnabled(CanEditTextArea()); break;
      case kDeleteCells: a->setEnabled(m_bEditMode && sameArea); break;
      case ID_EDIT_REPEAT: a->setEnabled(CanFindNext()); break;
      case kPrintOddPages:
      case kPrintEvenPages:
        a->setCheckable(true);
        a->setChecked(m_nPrintPages == (KvActionId(a) == kPrintOddPages ? 1 : 2));
        break;
      default: break;
    }
  }
  return menu;
}

QPoint CThirdView::KeyboardMenuPoint() {
  // The current cell where it is in sight, else the grid's corner. The
  // caret (hidden outside edit mode) says nothing about where that is.
  QPoint at(5, 5);
  const bool isCell = m_strArea == kText || m_strArea == kHead || m_strArea == kFoot;
  const int first = GetFirstRow();
  // Only text rows are tested against the page: with first row 20 and 10 rows per page, rows 20 to
  // 29 qualify.
  const bool onPage = m_strArea != kText || (m_nRow >= first && m_nRow < first + GetRowsPerPage(false));
  if (isCell && onPage) {
    const QRect cell = GetCellRect(m_nRow, m_nColumn, m_strArea).translated(-GetScrollX(), 0);
    // A cell partly scrolled out of sight still gets the menu, at the middle of its visible part.
    const QRect shown = cell.intersected(viewport()->rect());
    if (!shown.isEmpty()) at = shown.center();
  }
  return viewport()->mapToGlobal(at);
}

void CThirdView::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu(BuildContextMenu());
  if (!menu) return;
  // From the keyboard (the Menu key, Shift+F10) the menu opens at the
  // current cell, as the report sheet's does.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPoint() : event->globalPos();
  const int id = KvTrackPopupMenu(menu.get(), at);
  // Only the id is needed from here on, so the menu is deleted before the command runs.
  menu.reset();
  // An id of 0 means nothing was chosen. Routing starts only when the view's own OnCmdMsg returns
  // false, so a command is not run twice.
  if (id != 0 && !OnCmdMsg(id)) KvRouteCommandFrom(this, id);
}

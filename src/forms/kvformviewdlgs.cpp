/*
 * Runs find, find next, replace and the page setup dialog for a grid view. KvMapFormViewDialogs
 * binds the command ids to a finder that is looked up each time a command runs. The finder keeps
 * the search texts and the searched range in m_state between commands, which is what lets find
 * next work without a dialog. Walking the cells is left to KvFindInRange and KvReplaceInRange,
 * which reach the texts through callbacks into the view.
 */
#include "forms/kvformviewdlgs.h"

#include <algorithm>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "forms/kvfinddlg.h"
#include "forms/kvformview.h"
#include "forms/kvpagesetupdlg.h"
#include "util/kvinputmask.h"
#include "util/textfuncs.h"

namespace {

constexpr int kEditReplace = 57641;
const QString kText = QStringLiteral("TEXT");

// The file the histories live in: the view's yearly data file.
CKvDatabase* ViewDatabase(const CKvFormView& v) { return v.m_pDb ? v.m_pDb : GetYearDatabase(); }

}  // namespace

int KvRunFormPageSetup(CKvFormView* view, CKvPrintFormat* format, int key) {
  CKvPageSetupDlg dlg(format, key, view);
  return dlg.DoModal();
}

void KvMapFormViewDialogs(CKvFormView* view, const KvFormCommandMapper& map) {
  map(ID_EDIT_FIND, [view] { CKvFormFinder::Of(view)->FindCell(true); }, nullptr);
  map(ID_EDIT_REPEAT, [view] { CKvFormFinder::Of(view)->FindCell(false); },
      [view](CKvCmdUI& ui) { ui.Enable(CKvFormFinder::Of(view)->CanFindNext()); });
  map(kEditReplace, [view] { CKvFormFinder::Of(view)->OnEditReplace(); },
      [view](CKvCmdUI& ui) { ui.Enable(CKvFormFinder::Of(view)->CanReplace()); });
}

CKvFormFinder::CKvFormFinder(CKvFormView* view) : QObject(view), m_pView(view) {}

// Qt's child list is the only record of the finder: the first call makes it as a child of the
// view, later calls find it there, and it is deleted with the view. Searching direct children only
// keeps the finder of a view nested inside this one from being taken.
CKvFormFinder* CKvFormFinder::Of(CKvFormView* view) {
  if (auto* finder = view->findChild<CKvFormFinder*>(QString(), Qt::FindDirectChildrenOnly)) return finder;
  return new CKvFormFinder(view);
}

QString CKvFormFinder::CellText(int row, int col) const {
  QString text, type;
  int width = 0, decimals = 0;
  m_pView->GetCellValue(row, col, kText, text, type, width, decimals);
  return text;
}

bool CKvFormFinder::CanReplace() const { return m_pView->m_bEditMode && m_pView->m_strArea == kText; }

QString CKvFormFinder::GetSelectedText() const {
  const CKvFormView& v = *m_pView;
  QString text, type;
  int width = 0, decimals = 0;
  m_pView->GetCellValue(v.m_nRow, v.m_nColumn, v.m_strArea, text, type, width, decimals);
  // The carets mark selected characters only when anchor and current position are the same cell
  // and the offsets differ; otherwise the whole text is returned. Carets 5 and 2 in "ABCDEF" give
  // from 2 and to 5, so "CDE".
  if (v.m_nAnchorRow == v.m_nRow && v.m_nAnchorColumn == v.m_nColumn && v.m_strAnchorArea == v.m_strArea &&
      v.m_nAnchorCaret != v.m_nCaret) {
    // The carets may lie beyond the text, so both ends are clamped to its length: carets 2 and 9
    // on a text of four characters give its last two.
    const int from = std::clamp(std::min(v.m_nAnchorCaret, v.m_nCaret), 0, int(text.size()));
    const int to = std::clamp(std::max(v.m_nAnchorCaret, v.m_nCaret), 0, int(text.size()));
    return text.mid(from, to - from);
  }
  return text;
}

bool CKvFormFinder::GetSelectedRange(KvCellRange* pRange) const {
  const CKvFormView& v = *m_pView;
  *pRange = {0, 0, v.m_nColumns - 1, v.m_nTextRows - 1};
  // Both false returns leave the whole table in *pRange, so OnEditReplace can ignore the result
  // and still have a usable range.
  if (v.m_strAnchorArea != v.m_strArea || v.m_strArea != kText) return false;
  if (v.m_nAnchorRow == v.m_nRow && v.m_nAnchorColumn == v.m_nColumn) return false;
  *pRange = KvCellRange::Spanning({v.m_nColumn, v.m_nRow}, {v.m_nAnchorColumn, v.m_nAnchorRow});
  return true;
}

void CKvFormFinder::GoToCell(KvCellPos cell) {
  m_pView->SetCurrentCell(cell.row, cell.col, 0, kText, 0, 0, true);
  m_pView->EnsureCurrentVisible();
}

bool CKvFormFinder::FindCell(bool ask) {
  CKvFormView& v = *m_pView;
  KvCellRange range;
  const bool hasRange = GetSelectedRange(&range);
  // KvCellPos takes the column first, while GetCellValue and SetCurrentCell take the row first.
  KvCellPos start{v.m_nColumn, v.m_nRow};
  // The search goes on after the current data cell and stops before it
  // (find next: it was the last hit). A new search of a selected range, or
  // one from a cell outside the data, looks at every cell of the range from
  // its first, the last cell last.
  bool examineStart = v.m_strArea != kText;
  if (ask) {
    CKvFindDlg dlg(ViewDatabase(v), &m_state, GetSelectedText(), true);
    if (dlg.DoModal() != IDOK) return false;
    // Stored only after OK, so a cancelled dialog keeps the earlier range for find next. It has to
    // be remembered because GoToCell collapses the selection onto the hit.
    m_state.m_rcFindRange = range;
    examineStart = examineStart || hasRange;
  }
  if (examineStart) start = {m_state.m_rcFindRange.right, m_state.m_rcFindRange.bottom};
  KvCellPos hit;
  if (!KvFindInRange(m_state.m_rcFindRange, start, examineStart, v.m_nTextRows, v.m_nColumns,
                     [this](int row, int col) { return CellText(row, col); }, m_state.m_strFind,
                     m_state.m_bWholeCell, &hit))
    return false;
  GoToCell(hit);
  return true;
}

int CKvFormFinder::OnEditReplace() {
  CKvFormView& v = *m_pView;
  if (!CanReplace()) return 0;
  KvCellRange range;
  GetSelectedRange(&range);
  CKvFindDlg dlg(ViewDatabase(v), &m_state, GetSelectedText(), false);
  if (dlg.DoModal() != IDOK) return 0;
  KvReplaceCells cells;
  cells.canEdit = [&v](int row, int col) { return v.CanEditCell(row, col, kText); };
  cells.text = [this](int row, int col) { return CellText(row, col); };
  cells.store = [&v](int row, int col, const QString& text) {
    QString old, type;
    int width = 0, decimals = 0;
    v.GetCellValue(row, col, kText, old, type, width, decimals);
    // The new text must fit the cell's own type, width and decimals. A refused text returns false
    // before anything is written.
    if (!IsValidInput(text, QString(), 0, type, width, decimals)) return false;
    v.SetCellValue(row, col, kText, text);
    v.OnCellChanged(text, row, col, kText);
    return true;
  };
  const int changed = KvReplaceInRange(range, v.m_nTextRows, v.m_nColumns, cells, m_state.m_strReplaceFind,
                                       m_state.m_strReplaceWith, m_state.m_bWholeCell);
  if (changed > 0) {
    // The old caret offsets may no longer fit the current cell's text, so both go back to 0.
    v.m_nCaret = v.m_nAnchorCaret = 0;
    v.m_bModified = true;
    v.UpdateScrollSizes(true);
  }
  return changed;
}

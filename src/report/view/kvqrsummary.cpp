// The report summary command: adds the sources the summary dialog lists
// into the sub table shown, as one undo step.
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrsummarydlg.h"
#include "report/view/kvqrview.h"

// A report kept in a database also needs a table number above 0 and a sub number; one kept in a
// file needs neither here.
bool CKvqrView::CanReportSummary(const CKvqrDoc* doc) {
  if (!doc || !doc->HasCells() || doc->m_bReadOnly || !doc->m_bSubTable) return false;
  return !doc->m_bDatabase || (doc->m_nTableNo > 0 && !doc->m_strSubNo.isEmpty());
}

bool CKvqrView::OnReportSummary() {
  CKvqrDoc* doc = GetDocument();
  if (!CanReportSummary(doc)) return false;
  CKvqrSummaryDlg dlg(doc, this);
  const int result = CKvqrSummaryDlg::s_runHook ? CKvqrSummaryDlg::s_runHook(dlg) : dlg.DoModal();
  if (result != IDOK) return false;
  // Copied before the cells are written, since PushBlockRecord finds the changed cells by
  // comparing with it; sums that change no cell leave no undo record.
  const CKvqrData before = doc->m_qrData;
  // Set before the push, which stamps this state on the undo record.
  doc->m_nEditState = doc->m_bSubTable ? EDIT_SUB_TEXT : EDIT_MASTER_TEXT;
  doc->SetPartTexts(dlg.m_target.GetCells(), doc->m_nEditState);
  RedrawAllPanes();
  doc->PushBlockRecord(before, UNDO_BLOCK);
  return true;
}

void CKvqrView::MapSummaryCommands() {
  MapCommand(43323, [this] { OnReportSummary(); });
  MapUpdate(43323, [this](CKvCmdUI& ui) { ui.Enable(CanReportSummary(GetDocument())); });
}

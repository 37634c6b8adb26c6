// Report calculation and audit, the variable table, the cell formula
// editor and the calculator of the report sheet.
#include "framework/kvcmdtarget.h"
#include "report/view/kvqrcalcdlg.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "res/kvresid.h"
#include "ui/kvcalcdlg.h"
#include "ui/kvvardlg.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

constexpr int ID_QR_VARTABLE = 43119;
constexpr int ID_QR_CALC = 43319;
constexpr int ID_QR_AUDIT = 43320;
constexpr int ID_QR_CELL_TEXT_EDIT = 33359;

}  // namespace

// ---- The document ------------------------------------------------------------------

namespace {

// A typing record of the current cell's whole string.
CKvqrUndoRec CurrentCellTypingRecord(const CKvqrDoc& doc) {
  // Reads the document as it stands, so the record must be made before the cell is changed. It
  // holds the cell's whole string, not just the part being edited, which lets one kind of record
  // serve both text and formula changes.
  const CKvqrData& d = doc.m_qrData;
  CKvqrUndoRec rec;
  rec.nCaretChar = d.m_nCaretChar;
  rec.nCol = d.m_nCurCol;
  rec.nRow = d.m_nCurRow;
  rec.nKind = UNDO_TYPING;
  rec.text = doc.GetCellString(d.m_nCurCol, d.m_nCurRow);
  return rec;
}

// Both formula commands: a sub table with cells that may change and, in the
// data file, its keys.
bool CanRunFormulas(const CKvqrDoc& doc) {
  if (!doc.HasCells() || doc.m_bReadOnly || !doc.m_bSubTable) return false;
  // A report outside the data file passes without keys; one inside needs a positive table number
  // and a sub-table number.
  return !doc.m_bDatabase || (doc.m_nTableNo > 0 && !doc.m_strSubNo.isEmpty());
}

}  // namespace

// Calculation is barred while audit formulas are being edited, and CanAudit bars the audit while
// fetch formulas are.
bool CKvqrDoc::CanCalculate() const { return CanRunFormulas(*this) && m_nEditState != EDIT_AUDIT_FORMULA; }

bool CKvqrDoc::CanAudit() const { return CanRunFormulas(*this) && m_nEditState != EDIT_FETCH_FORMULA; }

// Takes the texts and fetch formulas of a finished calculation into the cells as one undoable
// block. The document is switched to its text state, so the sheet shows the results even if
// formulas were on view before.
bool CKvqrDoc::ApplyCalculation(const QStringList& values, const QStringList& formulas) {
  // Must be copied before the first SetPartTexts, as PushBlockRecord gets it as the state before
  // the change.
  const CKvqrData before(m_qrData);
  const int part = m_bSubTable ? EDIT_SUB_TEXT : EDIT_MASTER_TEXT;
  m_nEditState = part;
  SetPartTexts(values, part);
  SetPartTexts(formulas, EDIT_FETCH_FORMULA);
  return PushBlockRecord(before, UNDO_CALC);
}

// Works like ApplyCalculation, but writes the audit formulas alone; cell texts and fetch formulas
// are not set.
bool CKvqrDoc::ApplyAudit(const QStringList& formulas) {
  const CKvqrData before(m_qrData);
  m_nEditState = m_bSubTable ? EDIT_SUB_TEXT : EDIT_MASTER_TEXT;
  SetPartTexts(formulas, EDIT_AUDIT_FORMULA);
  return PushBlockRecord(before, UNDO_AUDIT);
}

bool CKvqrDoc::ReplaceVariables(const CKvVarTable& table) {
  // Confirming the variable dialog without an edit ends here and does not count as a change.
  if (table.IsEqual(m_qrData.m_varTable)) return false;
  m_qrData.m_varTable = table;
  ++m_nChanges[8];  // a change without an undo record
  return true;
}

// Joins the numbers in the selected cells with plus signs: cells holding 12, abc and 3.5 give
// "12+3.5". The text is taken from the part now being edited, and the result is empty when nothing
// is selected or no cell holds a number.
QString CKvqrDoc::GetSelectionSumExpression() const {
  const CKvqrData& d = m_qrData;
  if (d.m_nSelMode == 0) return QString();
  QList<KvqrRect> areas = d.m_arSelAreas;
  // The area between anchor and end is held apart from m_arSelAreas and is added to a local copy.
  // The anchor may lie right of or below the end, hence the minimum and maximum.
  areas.append({qMin(d.m_nSelAnchorCol, d.m_nSelEndCol), qMin(d.m_nSelAnchorRow, d.m_nSelEndRow),
                qMax(d.m_nSelAnchorCol, d.m_nSelEndCol), qMax(d.m_nSelAnchorRow, d.m_nSelEndRow)});
  QStringList numbers;
  for (const KvqrRect& a : areas) {
    for (int row = qMin(a.top, a.bottom); row <= qMax(a.top, a.bottom); ++row) {
      for (int col = qMin(a.left, a.right); col <= qMax(a.left, a.right); ++col) {
        // Areas may reach past the sheet, and such cells are skipped.
        if (!IsCellInside(col, row)) continue;
        QString text = GetPlainText(GetCellText(col, row, m_nEditState));
        if (IsBlankText(text, 3)) continue;  // blanks go: "1 000" counts 1000
        if (IsNumberText(text)) numbers.append(text);
      }
    }
  }
  return numbers.join(u'+');
}

// Must be called before the cell is changed. A run of typing in one cell and one edit state shares
// a single record, whose text dates from before the run, so one undo takes back the whole run.
// Moving to another cell, changing the edit state or recording something else in between starts a
// new one.
void CKvqrDoc::PushTypingRecord() {
  const CKvqrData& d = m_qrData;
  if (!m_undoStack.isEmpty()) {
    const CKvqrUndoRec& last = m_undoStack.last();
    if (last.nKind == UNDO_TYPING && last.nCol == d.m_nCurCol && last.nRow == d.m_nCurRow &&
        last.nEditState == m_nEditState)
      return;  // the run of typing goes on
  }
  PushUndoRecord(CurrentCellTypingRecord(*this), false, true, true);
}

// Replaces the fetch formula of the current cell and leaves the other parts of its string alone.
// Since it goes through PushTypingRecord, it can join a run of typing already recorded for that
// cell.
void CKvqrDoc::StoreCellFormula(const QString& formula) {
  const CKvqrData& d = m_qrData;
  if (!IsCellInside(d.m_nCurCol, d.m_nCurRow)) return;
  PushTypingRecord();
  // Cells are stored row by row: with 5 columns, row 2, column 3 is index 2*5+3 = 13. The array
  // may be shorter than the sheet, so the loop below adds empty cells until that index exists. The
  // cast comes before the multiplication so that the product is not formed in an int.
  const qsizetype i = qsizetype(d.m_nCurRow) * d.m_nColNum + d.m_nCurCol;
  while (m_qrData.m_arCell.size() <= i) m_qrData.m_arCell.append(QString());
  ReplaceCellPart(m_qrData.m_arCell[i], formula, EDIT_FETCH_FORMULA);
}

// Puts the result into the current cell as its text, and does nothing when that cell lies outside
// the sheet.
void CKvqrDoc::StoreCalculatorResult(const QString& result) {
  const CKvqrData& d = m_qrData;
  if (!IsCellInside(d.m_nCurCol, d.m_nCurRow)) return;
  // Always a record of its own, also when the text stays the same.
  PushUndoRecord(CurrentCellTypingRecord(*this), false, true, true);
  SetCellText(d.m_nCurCol, d.m_nCurRow, result);
}

// ---- The view ------------------------------------------------------------------------

void CKvqrView::MapCalcCommands() {
  // The handlers repeat the conditions tested by their update functions, so a command that arrives
  // while its item is disabled has no effect. Keep both in step when a rule changes.
  MapCommand(ID_QR_CALC, [this] { OnReportCalc(); });
  MapUpdate(ID_QR_CALC, [this](CKvCmdUI& ui) {
    const CKvqrDoc* doc = GetDocument();
    ui.Enable(doc && doc->CanCalculate());
  });
  MapCommand(ID_QR_AUDIT, [this] { OnReportAudit(); });
  MapUpdate(ID_QR_AUDIT, [this](CKvCmdUI& ui) {
    const CKvqrDoc* doc = GetDocument();
    ui.Enable(doc && doc->CanAudit());
  });
  // Enabled by the format commands' rule (OnUpdateTableCommand).
  MapCommand(ID_QR_VARTABLE, [this] { OnVarTable(); });
  MapCommand(ID_QR_CELL_TEXT_EDIT, [this] { OnCellTextEdit(); });
  MapUpdate(ID_QR_CELL_TEXT_EDIT, [this](CKvCmdUI& ui) {
    const CKvqrDoc* doc = GetDocument();
    ui.Enable(doc && doc->HasCells() && !doc->m_bReadOnly && doc->m_qrData.m_nSelMode == 0);
  });
  // Always enabled here: the application's own calculator does not get it.
  MapCommand(ID_CALCULATOR, [this] { OnCalculator(); });
}

void CKvqrView::OnReportCalc() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->CanCalculate()) return;
  CKvqrCalcDlg dlg(doc, this);
  // OK alone is not enough: unless the runner has finished, its values are not taken over and the
  // report stays as it was.
  if (KvqrRunDialog(&dlg) != IDOK || !dlg.Runner().IsDone()) return;
  doc->ApplyCalculation(dlg.Runner().Values(), dlg.Runner().Formulas());
  RedrawAllPanes();
}

void CKvqrView::OnReportAudit() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->CanAudit()) return;
  CKvqrAuditDlg dlg(doc, this);
  // Unlike the calculation, the audit does not ask whether the runner is done; OK is enough to
  // store its formulas.
  if (KvqrRunDialog(&dlg) != IDOK) return;
  doc->ApplyAudit(dlg.Runner().Formulas());
  RedrawAllPanes();
}

void CKvqrView::OnVarTable() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells() || doc->m_bReadOnly) return;
  // The dialog is given the document's table, and its result goes back through ReplaceVariables
  // after OK. The panes are not redrawn, as no cell is written.
  CKvVarTableDlg dlg(doc->m_qrData.m_varTable, this);
  if (KvqrRunDialog(&dlg) != IDOK) return;
  doc->ReplaceVariables(dlg.GetResult());
}

void CKvqrView::OnCellTextEdit() {
  CKvqrDoc* doc = GetDocument();
  // Needs a state without a selected area (mode 0), because the formula goes to the current cell
  // alone.
  if (!doc || !doc->HasCells() || doc->m_bReadOnly || doc->m_qrData.m_nSelMode != 0) return;
  CKvqrFormulaDlg dlg(doc, this);
  if (KvqrRunDialog(&dlg) != IDOK) return;
  doc->StoreCellFormula(dlg.m_strFormula);
  SetCurrentCell(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow, false, 1);
}

void CKvqrView::OnCalculator() {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  setFocus();
  // Comes before the selection is read for the sum and before the current cell is used as the
  // target.
  doc->ClampSelection();
  // The calculator also opens for a read-only or empty report; its result is then dropped, even on
  // OK.
  const bool canSend = doc->HasCells() && !doc->m_bReadOnly;
  CKvCalcDlg dlg(canSend, doc->GetSelectionSumExpression(), nullptr);
  if (KvqrRunDialog(&dlg) != IDOK || !canSend) return;
  doc->StoreCalculatorResult(dlg.m_sResult);
  SetCurrentCell(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow, false, 1);
  // Clears the typed text kept by the view, which belongs to the cell's content before the result
  // replaced it.
  m_strTyped.clear();
}

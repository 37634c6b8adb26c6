// The clipboard commands of the sheet, and inserting and deleting rows and
// columns.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "report/data/qrclipblock.h"
#include "report/data/qrrowcol.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrrowcoldlg.h"
#include "report/view/kvqrview.h"
#include "report/view/qrdatatype.h"
#include "res/kvresid.h"

namespace {

// QGuiApplication::clipboard() needs a GUI application object, so the cast rules out a plain
// QCoreApplication and no application at all. Callers must expect null.
QClipboard* SystemClipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

bool ClipboardHasText() {
  QClipboard* cb = SystemClipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  return data && data->hasText();
}

}  // namespace

void CKvqrView::MapClipboardCommands() {
  MapCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
  MapUpdate(ID_EDIT_COPY, [this](CKvCmdUI& ui) { ui.Enable(CanCopy()); });
  MapCommand(ID_EDIT_CUT, [this] { OnEditCut(); });
  MapUpdate(ID_EDIT_CUT, [this](CKvCmdUI& ui) { ui.Enable(CanCut()); });
  MapCommand(ID_EDIT_PASTE, [this] { OnEditPaste(); });
  MapUpdate(ID_EDIT_PASTE, [this](CKvCmdUI& ui) { ui.Enable(CanPaste()); });
  MapCommand(43302, [this] { OnInsertRowsCols(); });
  MapUpdate(43302, [this](CKvCmdUI& ui) { ui.Enable(CanInsertRowsCols()); });
  // 43317 is enabled by the rule shared with the format commands
  // (OnUpdateTableCommand).
  MapCommand(43317, [this] { OnDeleteRowsCols(); });
}

// ---- Clipboard -------------------------------------------------------------------------

QString& CKvqrView::SheetClipboard() {
  static QString own;  // a window without the report module (tests)
  CQrDataType* type = GetQrDataType();
  // Both branches return a reference to storage that outlives the call, because OnEditCopy and
  // OnEditPaste assign and clear through it. With the report module present, the text is shared by
  // the sheets that reach the same module object.
  return type ? type->m_strClipboard : own;
}

bool CKvqrView::CanCopy() const {
  const CKvqrDoc* doc = GetDocument();
  // A copy works on one rectangle, from anchor to end, so a selection with further areas in
  // m_arSelAreas is refused here and again in OnEditCopy.
  return doc && doc->HasCells() && doc->m_qrData.m_nSelMode > 0 && doc->m_qrData.m_arSelAreas.isEmpty();
}

// CanCopy() has to come first: it is false without a document, which keeps the dereference after
// it from being reached.
bool CKvqrView::CanCut() const { return CanCopy() && !GetDocument()->m_bReadOnly; }

bool CKvqrView::CanPaste() const {
  const CKvqrDoc* doc = GetDocument();
  return doc && doc->HasCells() && !doc->m_bReadOnly && ClipboardHasText();
}

// True means that the system clipboard really received text. OnEditCut depends on this before it
// deletes anything.
bool CKvqrView::OnEditCopy() {
  setFocus();
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells()) return false;
  // Clamped before the mode and the corners are read, so that everything below works on the
  // adjusted selection.
  doc->ClampSelection();
  CKvqrData& d = doc->m_qrData;
  if (d.m_nSelMode <= 0 || !d.m_arSelAreas.isEmpty()) return false;
  QString text;
  if (d.m_nSelMode == 2) {
    // The end may lie left of or above the anchor. A selection drawn from column 4 back to column
    // 2 gives left 2, right 4 and a width of 3.
    const int left = qMin(d.m_nSelAnchorCol, d.m_nSelEndCol);
    const int right = qMax(d.m_nSelAnchorCol, d.m_nSelEndCol);
    const int top = qMin(d.m_nSelAnchorRow, d.m_nSelEndRow);
    const int bottom = qMax(d.m_nSelAnchorRow, d.m_nSelEndRow);
    QStringList coded, plain;
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) {
        const QString s = doc->GetCellText(c, r, doc->m_nEditState);
        coded.append(s);
        plain.append(CKvqrDoc::GetPlainText(s));
      }
    }
    // The form with format codes stays in the sheets' own clipboard, the plain form goes to the
    // system. OnEditPaste recognises the pair by stripping the first and comparing it with the
    // second.
    SheetClipboard() = KvqrMakeClipText(coded, right - left + 1);
    text = KvqrMakeClipText(plain, right - left + 1);
  } else {
    // Equal ends mean that no characters are selected. Returning here leaves the clipboard as it
    // was.
    if (d.m_nTextSelStart == d.m_nTextSelEnd) return false;
    // A copy of the cell's text: the cell itself is not changed.
    QString cell = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
    text = CKvqrDoc::CutTextRange(&cell, d.m_nTextSelStart, d.m_nTextSelEnd);
  }
  if (text.isEmpty()) return false;
  QClipboard* cb = SystemClipboard();
  if (!cb) return false;
  cb->setText(text);
  return true;
}

void CKvqrView::OnEditCut() {
  setFocus();
  CKvqrDoc* doc = GetDocument();
  // The copy must succeed before the deletion, otherwise the cut text would be gone from the sheet
  // without being on the clipboard.
  if (OnEditCopy() && doc && !doc->m_bReadOnly) DeleteSelection();
}

void CKvqrView::OnEditPaste() {
  setFocus();
  CKvqrDoc* doc = GetDocument();
  if (!doc || doc->m_bReadOnly || !doc->HasCells()) return;
  QClipboard* cb = SystemClipboard();
  const QMimeData* mime = cb ? cb->mimeData() : nullptr;
  if (!mime || !mime->hasText()) return;
  const QString raw = mime->text();
  // The length is tested before normalising, so an oversized text costs no further work and leaves
  // the sheet untouched.
  if (raw.size() > kMaxClipText) return;
  const QString buffer = KvqrNormalizeClipText(raw);
  CKvqrData& d = doc->m_qrData;
  if (d.m_nSelMode == 1) {
    DeleteSelection();  // the pasted text replaces the selected text
  } else if (d.m_nSelMode == 2) {
    // A paste over an area only collapses it (and shows that at once).
    ResetSelection(KEY_ESCAPE);
    RedrawAllPanes();
    return;
  }
  KvqrClipBlock block;
  if (!KvqrParseClipBlock(buffer, &block)) return;
  const int col = d.m_nCurCol;
  const int row = d.m_nCurRow;
  if (block.nRows == 1 && block.nCols == 1) {
    // One value goes in at the caret, in the format before it.
    CKvqrUndoRec rec;
    rec.nKind = UNDO_TEXT;
    // The whole cell string is recorded, not just the part on show, since storing a master text
    // can also drop the cell's last part. It must be read before SetCellText below.
    rec.text = doc->GetCellString(col, row);
    doc->PushUndoRecord(rec, true, true, true);
    QString text = doc->GetCellText(col, row, doc->m_nEditState);
    CKvqrDoc::InsertAtCaret(&text, block.Cell(0, 0), &d.m_nCaretChar);
    doc->SetCellText(col, row, text);
    d.m_nSelMode = 0;
    ResetSelection(0);
    SetCurrentCell(col, row, false, 1);
    return;
  }
  // The state before the paste, handed to the block record once the cells have changed. A block of
  // 3 rows pasted at row 8 of a 10-row table writes rows 8 and 9 and leaves out the third.
  const CKvqrData before(d);
  // The sheets' own copy, with its formats, when the clipboard still holds
  // its plain form; other text empties it.
  QString& own = SheetClipboard();
  // On a match the block is parsed again from the coded form, which brings the formats along. On a
  // mismatch the block already parsed from the system text is used.
  if (CKvqrDoc::GetPlainText(own) != buffer) {
    own.clear();
  } else {
    if (own.isEmpty() || !KvqrParseClipBlock(own, &block)) return;
  }
  // Cut off at the table's edge: the table does not grow.
  for (int r = row; r < row + block.nRows && r < d.m_nRowNum; ++r)
    for (int c = col; c < col + block.nCols && c < d.m_nColNum; ++c)
      doc->SetCellText(c, r, block.Cell(r - row, c - col));
  // The selection shrinks to the first pasted cell with the caret at its start. The undo record is
  // pushed after this, when both states are complete.
  d.m_nSelAnchorCol = d.m_nSelEndCol = col;
  d.m_nSelAnchorRow = d.m_nSelEndRow = row;
  d.m_nTextSelStart = d.m_nTextSelEnd = d.m_nCaretChar = 0;
  d.m_nSelMode = 0;
  RedrawAllPanes();
  doc->PushBlockRecord(before, UNDO_BLOCK);
}

// ---- Rows and columns ------------------------------------------------------------------

bool CKvqrView::CanInsertRowsCols() const {
  // Reaching either limit blocks the command, even if the user would insert along the other
  // direction. Unlike deletion, this does not ask for HasCells().
  const CKvqrDoc* doc = GetDocument();
  return doc && !doc->m_bReadOnly && doc->m_qrData.m_nRowNum < CKvqrData::kMaxRows &&
         doc->m_qrData.m_nColNum < CKvqrData::kMaxCols;
}

// Needs a document, which both callers check first. The four results are written only when the
// dialog is accepted.
bool CKvqrView::AskRowCol(bool bInsert, int* pStartCol, int* pStartRow, int* pColCount, int* pRowCount) {
  const CKvqrData& d = GetDocument()->m_qrData;
  CKvqrRowColDlg dlg(bInsert, this);
  dlg.m_nRows = d.m_nRowNum;
  dlg.m_nCols = d.m_nColNum;
  dlg.m_nCurRow = d.m_nCurRow;
  dlg.m_nCurCol = d.m_nCurCol;
  if (!dlg.Run()) return false;
  *pStartCol = dlg.m_nStartCol;
  *pStartRow = dlg.m_nStartRow;
  *pColCount = dlg.m_nColCount;
  *pRowCount = dlg.m_nRowCount;
  return true;
}

void CKvqrView::OnInsertRowsCols() {
  int col = 0, row = 0, cols = 0, rows = 0;
  if (GetDocument() && CanInsertRowsCols() && AskRowCol(true, &col, &row, &cols, &rows))
    InsertRowsCols(col, row, cols, rows);
}

void CKvqrView::OnDeleteRowsCols() {
  const CKvqrDoc* doc = GetDocument();
  int col = 0, row = 0, cols = 0, rows = 0;
  if (doc && doc->HasCells() && !doc->m_bReadOnly && AskRowCol(false, &col, &row, &cols, &rows))
    DeleteRowsCols(col, row, cols, rows);
}

void CKvqrView::InsertRowsCols(int startCol, int startRow, int colCount, int rowCount) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  // Recorded before the data changes. Insertions pass positive counts and DeleteRowsCols negative
  // ones, so removing 2 columns is recorded as -2.
  doc->PushRowColChange(startCol, startRow, colCount, rowCount);
  CKvqrRowCol::InsertColumns(&doc->m_qrData, startCol, colCount);
  CKvqrRowCol::InsertRows(&doc->m_qrData, startRow, rowCount);
  RedrawPanesResized();
}

void CKvqrView::DeleteRowsCols(int startCol, int startRow, int colCount, int rowCount) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  doc->PushRowColChange(startCol, startRow, -colCount, -rowCount);
  CKvqrRowCol::DeleteRowsCols(&doc->m_qrData, startCol, startRow, colCount, rowCount);
  RedrawPanesResized();
}

void CKvqrView::RedrawPanesResized() {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  for (CKvViewBase* v : doc->GetViews()) {
    auto* pane = dynamic_cast<CKvqrView*>(v);
    if (!pane) continue;
    // Each pane has its own geometry, so the resized table is set in every one before the common
    // redraw. The scroll sizes come last because they follow from the geometry.
    pane->m_geom.SetData(&doc->m_qrData);
    pane->m_geom.SetFirstCell(pane->m_geom.FirstCol(), pane->m_geom.FirstRow());
    pane->UpdateScrollSizes();
  }
  RedrawAllPanes();
  // The caret follows the current cell, which a deletion may have moved.
  if (doc->HasCells()) SetCurrentCell(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow, false, 1);
}

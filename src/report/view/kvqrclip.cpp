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

QClipboard* SystemClipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

bool ClipboardHasText() {
  QClipboard* cb = SystemClipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  return data && data->hasText();
}

// Until the undo group's push is in: snapshot, change entry, kind-10 record.
void PushRowColChange(CKvqrDoc* doc, const KvqrRowColChange& ch) {
  doc->m_undoSnapshots.append(doc->m_qrData);
  doc->m_rowColChanges.append(ch);
  CKvqrUndoRec rec;
  rec.nKind = UNDO_SNAPSHOT;
  rec.text = QStringLiteral("%1 %2 %3 %4 ").arg(ch.nStartCol).arg(ch.nStartRow).arg(ch.nColCount).arg(ch.nRowCount);
  doc->PushUndoRecord(rec, true, true, true);
}

// Until the undo group's block builder is in: the old strings over the
// bounding rectangle of the cells that differ.
KvqrCellBlock ChangedBlock(const CKvqrData& before, const CKvqrData& after) {
  KvqrCellBlock b;
  const int cols = qMin(before.m_nColNum, after.m_nColNum);
  const int rows = qMin(before.m_nRowNum, after.m_nRowNum);
  int l = cols, t = rows, r = -1, bo = -1;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      if (before.m_arCell.value(y * before.m_nColNum + x) != after.m_arCell.value(y * after.m_nColNum + x)) {
        l = qMin(l, x), t = qMin(t, y), r = qMax(r, x), bo = qMax(bo, y);
      }
  if (r < 0) return b;
  b.nCol = l, b.nRow = t, b.nCols = r - l + 1, b.nRows = bo - t + 1;
  for (int y = t; y <= bo; ++y)
    for (int x = l; x <= r; ++x) {
      const QString old = before.m_arCell.value(y * before.m_nColNum + x);
      if (old == after.m_arCell.value(y * after.m_nColNum + x))
        b.cells.append(std::nullopt);
      else
        b.cells.append(old);
    }
  return b;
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
  MapCommand(43317, [this] { OnDeleteRowsCols(); });
  MapUpdate(43317, [this](CKvCmdUI& ui) {
    const CKvqrDoc* doc = GetDocument();
    ui.Enable(doc && doc->HasCells() && !doc->m_bReadOnly);
  });
}

// ---- Clipboard -------------------------------------------------------------------------

QString& CKvqrView::SheetClipboard() {
  static QString own;  // a window without the report module (tests)
  CQrDataType* type = GetQrDataType();
  return type ? type->m_strClipboard : own;
}

bool CKvqrView::CanCopy() const {
  const CKvqrDoc* doc = GetDocument();
  return doc && doc->HasCells() && doc->m_qrData.m_nSelMode > 0 && doc->m_qrData.m_arSelAreas.isEmpty();
}

bool CKvqrView::CanCut() const { return CanCopy() && !GetDocument()->m_bReadOnly; }

bool CKvqrView::CanPaste() const {
  const CKvqrDoc* doc = GetDocument();
  return doc && doc->HasCells() && !doc->m_bReadOnly && ClipboardHasText();
}

bool CKvqrView::OnEditCopy() {
  setFocus();
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells()) return false;
  doc->ClampSelection();
  CKvqrData& d = doc->m_qrData;
  if (d.m_nSelMode <= 0 || !d.m_arSelAreas.isEmpty()) return false;
  QString text;
  if (d.m_nSelMode == 2) {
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
    SheetClipboard() = KvqrMakeClipText(coded, right - left + 1);
    text = KvqrMakeClipText(plain, right - left + 1);
  } else {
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
  if (OnEditCopy() && doc && !doc->m_bReadOnly) ClipDeleteSelection();
}

void CKvqrView::OnEditPaste() {
  setFocus();
  CKvqrDoc* doc = GetDocument();
  if (!doc || doc->m_bReadOnly || !doc->HasCells()) return;
  QClipboard* cb = SystemClipboard();
  const QMimeData* mime = cb ? cb->mimeData() : nullptr;
  if (!mime || !mime->hasText()) return;
  const QString raw = mime->text();
  if (raw.size() > kMaxClipText) return;
  const QString buffer = KvqrNormalizeClipText(raw);
  CKvqrData& d = doc->m_qrData;
  if (d.m_nSelMode == 1) {
    ClipDeleteSelection();  // the pasted text replaces the selected text
  } else if (d.m_nSelMode == 2) {
    ClipCollapseSelection();  // a paste over an area only collapses it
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
    rec.text = doc->GetCellString(col, row);
    doc->PushUndoRecord(rec, true, true, true);
    QString text = doc->GetCellText(col, row, doc->m_nEditState);
    CKvqrDoc::InsertAtCaret(&text, block.Cell(0, 0), &d.m_nCaretChar);
    doc->SetCellText(col, row, text);
    d.m_nSelMode = 0;
    ClipCollapseSelection();
    SetCurrentCell(col, row, false, 1);
    return;
  }
  const CKvqrData before(d);
  // The sheets' own copy, with its formats, when the clipboard still holds
  // its plain form; other text empties it.
  QString& own = SheetClipboard();
  if (CKvqrDoc::GetPlainText(own) != buffer) {
    own.clear();
  } else {
    if (own.isEmpty() || !KvqrParseClipBlock(own, &block)) return;
  }
  // Cut off at the table's edge: the table does not grow.
  for (int r = row; r < row + block.nRows && r < d.m_nRowNum; ++r)
    for (int c = col; c < col + block.nCols && c < d.m_nColNum; ++c)
      doc->SetCellText(c, r, block.Cell(r - row, c - col));
  d.m_nSelAnchorCol = d.m_nSelEndCol = col;
  d.m_nSelAnchorRow = d.m_nSelEndRow = row;
  d.m_nTextSelStart = d.m_nTextSelEnd = d.m_nCaretChar = 0;
  d.m_nSelMode = 0;
  RedrawAllPanes();
  CKvqrUndoRec rec;
  rec.block = ChangedBlock(before, d);
  if (rec.block.IsEmpty()) return;
  rec.nKind = UNDO_BLOCK;
  rec.nCaretChar = 0;
  rec.nCol = rec.block.nCol;
  rec.nRow = rec.block.nRow;
  doc->PushUndoRecord(rec, false, true, true);
}

// ---- Rows and columns ------------------------------------------------------------------

bool CKvqrView::CanInsertRowsCols() const {
  const CKvqrDoc* doc = GetDocument();
  return doc && !doc->m_bReadOnly && doc->m_qrData.m_nRowNum < CKvqrData::kMaxRows &&
         doc->m_qrData.m_nColNum < CKvqrData::kMaxCols;
}

void CKvqrView::OnInsertRowsCols() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !CanInsertRowsCols()) return;
  const CKvqrData& d = doc->m_qrData;
  CKvqrRowColDlg dlg(true, this);
  dlg.m_nRows = d.m_nRowNum;
  dlg.m_nCols = d.m_nColNum;
  dlg.m_nCurRow = d.m_nCurRow;
  dlg.m_nCurCol = d.m_nCurCol;
  if (!dlg.Run()) return;
  InsertRowsCols(dlg.m_nStartCol, dlg.m_nStartRow, dlg.m_nColCount, dlg.m_nRowCount);
}

void CKvqrView::OnDeleteRowsCols() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells() || doc->m_bReadOnly) return;
  const CKvqrData& d = doc->m_qrData;
  CKvqrRowColDlg dlg(false, this);
  dlg.m_nRows = d.m_nRowNum;
  dlg.m_nCols = d.m_nColNum;
  dlg.m_nCurRow = d.m_nCurRow;
  dlg.m_nCurCol = d.m_nCurCol;
  if (!dlg.Run()) return;
  DeleteRowsCols(dlg.m_nStartCol, dlg.m_nStartRow, dlg.m_nColCount, dlg.m_nRowCount);
}

void CKvqrView::InsertRowsCols(int startCol, int startRow, int colCount, int rowCount) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  PushRowColChange(doc, KvqrRowColChange{startCol, startRow, colCount, rowCount});
  CKvqrRowCol::InsertColumns(&doc->m_qrData, startCol, colCount);
  CKvqrRowCol::InsertRows(&doc->m_qrData, startRow, rowCount);
  RedrawPanesResized();
}

void CKvqrView::DeleteRowsCols(int startCol, int startRow, int colCount, int rowCount) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  PushRowColChange(doc, KvqrRowColChange{startCol, startRow, -colCount, -rowCount});
  CKvqrRowCol::DeleteRowsCols(&doc->m_qrData, startCol, startRow, colCount, rowCount);
  RedrawPanesResized();
}

void CKvqrView::ClipCollapseSelection() {
  CKvqrDoc* doc = GetDocument();
  CKvqrData& d = doc->m_qrData;
  d.m_arSelAreas.clear();
  d.m_nTextSelStart = d.m_nTextSelEnd = d.m_nCaretChar;
  d.m_nSelAnchorCol = d.m_nSelEndCol = d.m_nCurCol;
  d.m_nSelAnchorRow = d.m_nSelEndRow = d.m_nCurRow;
  d.m_nSelMode = 0;
  RedrawAllPanes();
}

void CKvqrView::ClipDeleteSelection() {
  CKvqrDoc* doc = GetDocument();
  CKvqrData& d = doc->m_qrData;
  if (d.m_nSelMode == 1) {
    CKvqrUndoRec rec;
    rec.nKind = UNDO_TEXT;
    rec.text = doc->GetCellString(d.m_nCurCol, d.m_nCurRow);
    doc->PushUndoRecord(rec, true, true, true);
    QString text = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
    CKvqrDoc::CutTextRange(&text, d.m_nTextSelStart, d.m_nTextSelEnd);
    d.m_nCaretChar = qMin(d.m_nTextSelStart, d.m_nTextSelEnd);
    d.m_nTextSelStart = d.m_nTextSelEnd = d.m_nCaretChar;
    d.m_nSelMode = 0;
    doc->SetCellText(d.m_nCurCol, d.m_nCurRow, text);
    SetCurrentCell(d.m_nCurCol, d.m_nCurRow, false, 1);
    return;
  }
  const CKvqrData before(d);
  const int left = qMin(d.m_nSelAnchorCol, d.m_nSelEndCol);
  const int right = qMax(d.m_nSelAnchorCol, d.m_nSelEndCol);
  const int top = qMin(d.m_nSelAnchorRow, d.m_nSelEndRow);
  const int bottom = qMax(d.m_nSelAnchorRow, d.m_nSelEndRow);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) doc->SetCellText(c, r, QString());
  d.m_nCurCol = d.m_nSelAnchorCol = d.m_nSelEndCol = left;
  d.m_nCurRow = d.m_nSelAnchorRow = d.m_nSelEndRow = top;
  d.m_nTextSelStart = d.m_nTextSelEnd = d.m_nCaretChar = 0;
  d.m_nSelMode = 0;
  RedrawAllPanes();
  CKvqrUndoRec rec;
  rec.block = ChangedBlock(before, d);
  if (rec.block.IsEmpty()) return;
  rec.nKind = UNDO_BLOCK;
  rec.nCol = rec.block.nCol;
  rec.nRow = rec.block.nRow;
  doc->PushUndoRecord(rec, false, true, true);
}

void CKvqrView::RedrawPanesResized() {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  for (CKvViewBase* v : doc->GetViews()) {
    auto* pane = dynamic_cast<CKvqrView*>(v);
    if (!pane) continue;
    pane->m_geom.SetData(&doc->m_qrData);
    pane->m_geom.SetFirstCell(pane->m_geom.FirstCol(), pane->m_geom.FirstRow());
    pane->UpdateScrollSizes();
  }
  RedrawAllPanes();
}

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"

void CKvqrDoc::PushUndoRecord(CKvqrUndoRec rec, bool bAtCurrentCell, bool bUndoStack, bool bNewAction) {
  if (bUndoStack && bNewAction) {
    m_redoStack.clear();
    m_redoSnapshots.clear();
  }
  if (bAtCurrentCell) {
    rec.nCaretChar = m_qrData.m_nCaretChar;
    rec.nCol = m_qrData.m_nCurCol;
    rec.nRow = m_qrData.m_nCurRow;
  }
  rec.nEditState = m_nEditState;
  if (bUndoStack) {
    if (m_undoStack.size() >= kMaxUndo) {
      // A dropped row/column change takes its snapshot with it.
      if (m_undoStack.first().nKind == UNDO_SNAPSHOT && !m_undoSnapshots.isEmpty())
        m_undoSnapshots.removeFirst();
      m_undoStack.removeFirst();
    }
    m_undoStack.append(rec);
  } else {
    m_redoStack.append(rec);
  }
  if (rec.nKind != UNDO_SNAPSHOT) CountChange(bUndoStack, rec.nEditState, rec.nKind);
}

bool CKvqrDoc::PopUndoRecord(CKvqrUndoRec& rec, bool bUndo) {
  QList<CKvqrUndoRec>& stack = bUndo ? m_undoStack : m_redoStack;
  if (stack.isEmpty()) return false;
  rec = stack.takeLast();
  return true;
}

void CKvqrDoc::CloseTypingRecord() {
  if (!m_undoStack.isEmpty() && m_undoStack.last().nKind == UNDO_TYPING) m_undoStack.last().nKind = UNDO_TEXT;
}

void CKvqrDoc::CountChange(bool bUndoStack, int nEditState, int nKind) {
  if (m_bReadOnly) return;
  const int d = bUndoStack ? 1 : -1;
  switch (nKind) {
    case UNDO_TEXT:
    case UNDO_TYPING:
    case UNDO_BLOCK:
      if (nEditState >= 0 && nEditState < kChangeCounters) m_nChanges[nEditState] += d;
      if (nEditState == EDIT_MASTER_TEXT) m_nChanges[3] += d;
      return;
    case UNDO_CALC:
      m_nChanges[1] += d;
      m_nChanges[m_bSubTable ? 3 : 0] += d;
      return;
    case UNDO_AUDIT:
      m_nChanges[2] += d;
      return;
    default:
      if (nKind >= 0 && nKind + 1 < kChangeCounters) m_nChanges[nKind + 1] += d;
      return;
  }
}

void CKvqrView::MapUndoCommands() {}

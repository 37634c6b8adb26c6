// The sheet's keyboard: moving the current cell and the caret, extending a
// text or area selection with Shift, typing, Backspace and Delete, and the
// view services every command uses after a change (collapsing the
// selection, scrolling a cell into view, panes scrolling in step).
//
// There is no edit mode: the current cell always takes typing. Caret, text
// scroll and text selection are GBK widths of the cell text's visible form
// (a double-byte character counts two and is never split).
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include "framework/kvbeep.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "res/kvresources.h"
#include "util/kvgbk.h"

namespace {

constexpr int kReportAccelerators = 304;

bool HasShift(Qt::KeyboardModifiers mods) { return mods.testFlag(Qt::ShiftModifier); }
bool HasCtrl(Qt::KeyboardModifiers mods) { return mods.testFlag(Qt::ControlModifier); }

// The next shown row or column (one of at least 1 pixel) after `from`
// forward or before it backward; with `toEnd` the last shown one (forward)
// or the first (backward) of all. -1 when there is none.
template <typename Size>
int NextShown(int count, int from, bool forward, bool toEnd, Size size) {
  const int step = forward ? 1 : -1;
  const int walk = toEnd ? -step : step;
  for (int i = toEnd ? (forward ? count - 1 : 0) : from + step; i >= 0 && i < count; i += walk)
    if (size(i) >= 1) return i;
  return -1;
}

}  // namespace

void CKvqrView::MapKeyCommands() {}

int CKvqrView::SheetKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace: return KEY_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return KEY_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return KEY_RETURN;
    case Qt::Key_Escape: return KEY_ESCAPE;
    case Qt::Key_PageUp: return KEY_PRIOR;
    case Qt::Key_PageDown: return KEY_NEXT;
    case Qt::Key_End: return KEY_END;
    case Qt::Key_Home: return KEY_HOME;
    case Qt::Key_Left: return KEY_LEFT;
    case Qt::Key_Up: return KEY_UP;
    case Qt::Key_Right: return KEY_RIGHT;
    case Qt::Key_Down: return KEY_DOWN;
    case Qt::Key_Delete: return KEY_DELETE;
    default: return 0;
  }
}

// ---- Events ---------------------------------------------------------------------------

bool CKvqrView::IsAcceleratorKey(const QKeyEvent* event) {
  static const QList<QKeySequence> keys = [] {
    QList<QKeySequence> list;
    if (const KvAccelRes* res = KvFindAccelerators(kReportAccelerators))
      for (int i = 0; i < res->count; ++i)
        list.append(QKeySequence(QString::fromLatin1(res->lines[i].key), QKeySequence::PortableText));
    return list;
  }();
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  return keys.contains(QKeySequence(QKeyCombination(mods, Qt::Key(event->key()))));
}

bool CKvqrView::event(QEvent* event) {
  // Tab and Shift+Tab move in the sheet instead of along the focus chain.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void CKvqrView::keyPressEvent(QKeyEvent* event) {
  // A key of the accelerator table is a command; when its command is
  // disabled the key does nothing here either.
  if (IsAcceleratorKey(event)) {
    event->ignore();
    return;
  }
  Qt::KeyboardModifiers mods = event->modifiers();
  if (event->key() == Qt::Key_Backtab) mods |= Qt::ShiftModifier;
  if (const int key = SheetKeyOf(event->key())) {
    OnKeyDown(key, mods);
    event->accept();
    return;
  }
  const QString text = event->text();
  if (!text.isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    for (qsizetype i = 0; i < text.size(); i += kvgbk::CharUnits(text, i)) OnChar(text.mid(i, kvgbk::CharUnits(text, i)));
  }
  event->accept();  // no other key does anything in the sheet
}

void CKvqrView::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat()) OnKeyUp();
  QAbstractScrollArea::keyReleaseEvent(event);
}

void CKvqrView::inputMethodEvent(QInputMethodEvent* event) {
  const QString text = event->commitString();
  for (qsizetype i = 0; i < text.size(); i += kvgbk::CharUnits(text, i)) OnChar(text.mid(i, kvgbk::CharUnits(text, i)));
  event->accept();
}

bool CKvqrView::IsMouseCaptured() const { return m_bCaptured; }

QString CKvqrView::CurrentVisibleText() const {
  const CKvqrDoc* doc = GetDocument();
  if (!doc) return QString();
  const CKvqrData& d = doc->m_qrData;
  return KvqrVisibleText(doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState));
}

// ---- Key map ----------------------------------------------------------------------------

void CKvqrView::OnKeyDown(int nKey, Qt::KeyboardModifiers mods) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells()) return;
  switch (nKey) {
    case KEY_BACK:
    case KEY_DELETE:
      DeleteAtCaret(nKey);
      break;
    case KEY_TAB:
      OnKeyHorizontal(KEY_TAB, mods);
      ResetSelection(KEY_TAB, mods);
      break;
    case KEY_RETURN:
    case KEY_UP:
    case KEY_DOWN:
      ResetSelection(nKey, mods);
      OnKeyVertical(nKey, mods);
      break;
    case KEY_ESCAPE:
      ResetSelection(nKey, mods);
      break;
    case KEY_PRIOR:
    case KEY_NEXT:
      ResetSelection(nKey, mods);
      OnKeyPage(nKey, mods);
      break;
    case KEY_END:
    case KEY_HOME:
      ResetSelection(nKey, mods);
      OnKeyHomeEnd(nKey, mods);
      break;
    case KEY_LEFT:
    case KEY_RIGHT:
      ResetSelection(nKey, mods);
      OnKeyHorizontal(nKey, mods);
      break;
    default:
      return;
  }
  doc->CloseTypingRecord();
  // The caret follows the cell and scroll position the key left.
  const CKvqrData& d = doc->m_qrData;
  SetCurrentCell(d.m_nCurCol, d.m_nCurRow, false, 1);
}

void CKvqrView::OnKeyUp() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells() || doc->m_qrData.m_nSelMode <= 0) return;
  RefreshFormatBar();
}

// ---- View services ------------------------------------------------------------------------

void CKvqrView::ResetSelection(int nKey, Qt::KeyboardModifiers mods) {
  if (nKey == KEY_BACK || nKey == KEY_SHIFT || nKey == KEY_CONTROL || nKey == KEY_DELETE) return;
  if (IsMouseCaptured()) return;
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  CKvqrData& d = doc->m_qrData;
  // A Ctrl key keeps the former area among the extra areas; the new one
  // starts at the current cell and collapses below at once.
  bool collapsed = doc->BeginSelArea(d.m_nCurCol, d.m_nCurRow, mods);
  const bool shift = HasShift(mods);
  const bool extend = shift && d.m_nSelMode > 0;
  if (!shift || d.m_nSelMode == 0) {
    collapsed |= d.m_nSelMode != 0;
    d.m_nTextSelStart = d.m_nTextSelEnd = d.m_nCaretChar;
    d.m_nSelAnchorCol = d.m_nSelEndCol = d.m_nCurCol;
    d.m_nSelAnchorRow = d.m_nSelEndRow = d.m_nCurRow;
    d.m_nSelMode = 0;
  }
  if (shift && (nKey == KEY_TAB || nKey == KEY_RETURN || nKey == KEY_SHIFT || nKey == KEY_CONTROL ||
                (nKey >= KEY_PRIOR && nKey <= KEY_DOWN)))
    return;
  // A selection that went is repainted away in every pane.
  ScrollToCell(extend || collapsed, nullptr);
}

void CKvqrView::ScrollToCell(bool bRedraw, const QPoint* pCell) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells() || !m_geom.HasCells()) return;
  m_geom.SetClientSize(viewport()->size());
  const CKvqrData& d = doc->m_qrData;
  const QPoint cell = pCell ? *pCell : QPoint(d.m_nCurCol, d.m_nCurRow);
  const QRect r = m_geom.GetCellRect(cell.x(), cell.y());
  const QRect v = m_geom.GetDataRect(false);
  if (v.contains(r.topLeft())) {
    if (bRedraw) RedrawAllPanes();
    return;
  }
  // The cell ends up at the bottom or right edge of the data area.
  if (!v.contains(QPoint(v.left(), r.top())))
    ScrollPanesVert(CKvqrSheetGeometry::SB_THUMBTRACK, r.top() + r.height() - v.height());
  if (!v.contains(QPoint(r.left(), v.top())))
    ScrollPanesHorz(CKvqrSheetGeometry::SB_THUMBTRACK, r.left() + r.width() - v.width());
}

void CKvqrView::ScrollPanesHorz(int nCode, int nPos) {
  OnHScroll(nCode, nPos);
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  for (CKvViewBase* v : doc->GetViews()) {
    auto* pane = dynamic_cast<CKvqrView*>(v);
    if (!pane || pane == this) continue;
    if (pane->m_geom.PaneCol() == m_geom.PaneCol()) pane->FollowFirstCol(m_geom.FirstCol());
    pane->viewport()->repaint();
  }
}

void CKvqrView::ScrollPanesVert(int nCode, int nPos) {
  OnVScroll(nCode, nPos);
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  for (CKvViewBase* v : doc->GetViews()) {
    auto* pane = dynamic_cast<CKvqrView*>(v);
    if (!pane || pane == this) continue;
    if (pane->m_geom.PaneRow() == m_geom.PaneRow()) pane->FollowFirstRow(m_geom.FirstRow());
    pane->viewport()->repaint();
  }
}

// ---- Targets ----------------------------------------------------------------------------------

bool CKvqrView::FindNextRow(int nKey, Qt::KeyboardModifiers mods, QPoint* pCell) const {
  const bool down = nKey == KEY_DOWN || nKey == KEY_RETURN;
  if (!down && nKey != KEY_UP) return false;
  const int found =
      NextShown(m_geom.RowCount(), pCell->y(), down, HasCtrl(mods), [this](int r) { return m_geom.RowHeight(r); });
  if (found < 0 || found == pCell->y()) return false;
  pCell->setY(found);
  return true;
}

bool CKvqrView::FindNextColumn(int nKey, Qt::KeyboardModifiers mods, QPoint* pCell) const {
  const bool right = nKey == KEY_RIGHT || nKey == KEY_TAB;
  if (!right && nKey != KEY_LEFT) return false;
  const int found =
      NextShown(m_geom.ColCount(), pCell->x(), right, HasCtrl(mods), [this](int c) { return m_geom.ColWidth(c); });
  if (found < 0 || found == pCell->x()) return false;
  pCell->setX(found);
  return true;
}

bool CKvqrView::FindPageRow(int nKey, QPoint* pCell) const {
  const int n = m_geom.RowCount();
  if (n <= 0) return false;
  const int c = qBound(0, pCell->y(), n - 1);
  if (nKey == KEY_PRIOR && m_geom.FirstRow() <= 0) return false;
  if (nKey == KEY_NEXT && m_geom.FirstRow() >= n - 1) return false;
  if (nKey != KEY_PRIOR && nKey != KEY_NEXT) return false;
  const int height = m_geom.GetDataRect(true).height();
  const int top = m_geom.GetCellOrigin(0, c).y();
  int y = top;
  int r = c;
  if (nKey == KEY_NEXT) {
    for (; r < n - 1; ++r) {
      y += m_geom.RowHeight(r);
      if (r != c && y >= top + height) break;
    }
  } else {
    for (; r > 0; --r) {
      y -= m_geom.RowHeight(r - 1);
      if (r != c && y < top - height) break;
    }
  }
  if (r == c) return false;
  pCell->setY(r);
  return true;
}

// ---- Moves ----------------------------------------------------------------------------------------

bool CKvqrView::CaretRight(Qt::KeyboardModifiers mods) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || doc->m_bReadOnly || HasCtrl(mods) || doc->m_qrData.m_nSelMode == 2) return false;
  CKvqrData& d = doc->m_qrData;
  const QString visible = CurrentVisibleText();
  const int length = kvgbk::Length(visible);
  if (d.m_nCaretChar >= length) return false;
  // Over the whole character at the caret.
  const qsizetype i = kvgbk::IndexOfByte(visible, d.m_nCaretChar);
  d.m_nCaretChar = qMin(length, kvgbk::ByteOffsetOf(visible, i) + kvgbk::CharLength(visible, i));
  if (HasShift(mods)) {
    d.m_nSelMode = 1;
    d.m_nTextSelEnd = d.m_nCaretChar;
  }
  SetCurrentCell(d.m_nCurCol, d.m_nCurRow, false, 1);
  return true;
}

bool CKvqrView::CaretLeft(Qt::KeyboardModifiers mods) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || doc->m_bReadOnly || HasCtrl(mods) || doc->m_qrData.m_nSelMode == 2) return false;
  CKvqrData& d = doc->m_qrData;
  if (d.m_nCaretChar <= 0) return false;
  const QString visible = CurrentVisibleText();
  // Back to the start of the character that ends before the caret.
  const int caret = qMin(d.m_nCaretChar, kvgbk::Length(visible));
  d.m_nCaretChar = qMax(0, kvgbk::ByteOffsetOf(visible, kvgbk::IndexOfByte(visible, caret - 1)));
  if (HasShift(mods)) {
    d.m_nSelMode = 1;
    d.m_nTextSelEnd = d.m_nCaretChar;
  }
  SetCurrentCell(d.m_nCurCol, d.m_nCurRow, false, 1);
  return true;
}

void CKvqrView::OnKeyPage(int nKey, Qt::KeyboardModifiers mods) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  CKvqrData& d = doc->m_qrData;
  const bool shift = HasShift(mods);
  QPoint cell = shift ? QPoint(d.m_nSelEndCol, d.m_nSelEndRow) : QPoint(d.m_nCurCol, d.m_nCurRow);
  if (!FindPageRow(nKey, &cell)) return;
  if (shift) {
    d.m_nSelMode = 2;
    d.m_nSelEndCol = cell.x();
    d.m_nSelEndRow = cell.y();
  } else {
    SetCurrentCell(cell.x(), cell.y(), false, 2);
  }
  ScrollPanesVert(nKey == KEY_NEXT ? CKvqrSheetGeometry::SB_PAGEDOWN : CKvqrSheetGeometry::SB_PAGEUP, 0);
}

void CKvqrView::OnKeyVertical(int nKey, Qt::KeyboardModifiers mods) { MoveByKey(true, nKey, mods); }

void CKvqrView::OnKeyHorizontal(int nKey, Qt::KeyboardModifiers mods) {
  if (nKey == KEY_LEFT && CaretLeft(mods)) return;
  if (nKey == KEY_RIGHT && CaretRight(mods)) return;
  MoveByKey(false, nKey, mods);  // Tab tries no caret move
}

void CKvqrView::MoveByKey(bool vertical, int nKey, Qt::KeyboardModifiers mods) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  CKvqrData& d = doc->m_qrData;
  const bool extend = HasShift(mods) || IsMouseCaptured();
  QPoint cell = extend ? QPoint(d.m_nSelEndCol, d.m_nSelEndRow) : QPoint(d.m_nCurCol, d.m_nCurRow);
  if (!(vertical ? FindNextRow(nKey, mods, &cell) : FindNextColumn(nKey, mods, &cell))) return;
  if (extend) {
    d.m_nSelMode = 2;
    d.m_nSelEndCol = cell.x();
    d.m_nSelEndRow = cell.y();
  } else if (nKey == KEY_RETURN) {
    d.m_nCaretChar = 0;  // the other keys keep it; the new cell fits it
  }
  m_geom.SetClientSize(viewport()->size());
  const QRect r = m_geom.GetCellRect(cell.x(), cell.y());
  const QRect v = m_geom.GetDataRect(false);
  const bool outOfView = vertical ? r.top() < v.top() || r.top() + r.height() >= v.top() + v.height()
                                  : r.left() < v.left() || r.left() + r.width() >= v.left() + v.width();
  if (outOfView) {
    if (!extend) SetCurrentCell(cell.x(), cell.y(), false, 2);
    const bool back = nKey == KEY_UP || nKey == KEY_LEFT;
    if (HasCtrl(mods)) ScrollToCell(true, &cell);
    else if (vertical) ScrollPanesVert(back ? CKvqrSheetGeometry::SB_LINEUP : CKvqrSheetGeometry::SB_LINEDOWN, 0);
    else ScrollPanesHorz(back ? CKvqrSheetGeometry::SB_LINELEFT : CKvqrSheetGeometry::SB_LINERIGHT, 0);
  } else if (extend) {
    RedrawAllPanes();
  } else {
    SetCurrentCell(cell.x(), cell.y(), false, 0);
  }
}

void CKvqrView::OnKeyHomeEnd(int nKey, Qt::KeyboardModifiers mods) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  CKvqrData& d = doc->m_qrData;
  const bool ctrl = HasCtrl(mods);
  if (doc->m_bReadOnly || ctrl || d.m_nSelMode == 2) {
    if (ctrl) {
      OnKeyVertical(nKey == KEY_HOME ? KEY_UP : KEY_DOWN, mods);
      OnKeyHorizontal(nKey == KEY_HOME ? KEY_LEFT : KEY_RIGHT, mods);
    } else {
      OnKeyHorizontal(nKey == KEY_HOME ? KEY_LEFT : KEY_RIGHT, mods);
    }
    return;
  }
  const bool shift = HasShift(mods);
  if (shift) d.m_nSelMode = 1;
  if (nKey == KEY_HOME) {
    d.m_nCaretChar = 0;
    d.m_nTextScroll = 0;
  } else {
    d.m_nCaretChar = kvgbk::Length(CurrentVisibleText());
  }
  if (shift) d.m_nTextSelEnd = d.m_nCaretChar;
  SetCurrentCell(d.m_nCurCol, d.m_nCurRow, false, 1);
}

// ---- Typing and deleting ------------------------------------------------------------------------

bool CKvqrView::OnChar(const QString& ch) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells() || doc->m_bReadOnly || ch.isEmpty()) return false;
  const char16_t first = ch.front().unicode();
  if (first < 0x80) {
    if (first < 0x20 || first > 0x7E) return false;  // Enter, Tab, Esc, Backspace act only as keys
  } else if (kvgbk::CharLength(ch, 0) > 2) {
    KvBeep();  // the report's texts are GBK
    return false;
  }
  CKvqrData& d = doc->m_qrData;
  m_strTyped = ch;
  if (d.m_nSelMode == 1) DeleteSelection();  // the typed text replaces the selected text
  const int mode = d.m_nSelMode;
  // Shift here is the letter's case, not an extension, and a character is
  // no key ('.' is not Delete): typing always ends an area selection.
  ResetSelection(0, Qt::NoModifier);
  if (mode == 2) {
    m_strTyped.clear();
    return true;
  }
  QString text = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
  int caret = d.m_nCaretChar;
  doc->TypeAtCaret(&text, m_strTyped, &caret);
  m_strTyped.clear();
  // A cell that takes no text here (a master label in a sub table) stays
  // as it is, caret included; what changes nothing is no change to undo
  // or to ask about on closing.
  if (!doc->WouldChangeCell(d.m_nCurCol, d.m_nCurRow, text)) return true;
  doc->PushTypingRecord();  // unless a run of typing in this cell goes on
  d.m_nCaretChar = caret;
  doc->SetCellText(d.m_nCurCol, d.m_nCurRow, text);
  SetCurrentCell(d.m_nCurCol, d.m_nCurRow, false, 1);
  return true;
}

void CKvqrView::DeleteAtCaret(int nKey) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || doc->m_bReadOnly) return;
  CKvqrData& d = doc->m_qrData;
  if (d.m_nSelMode != 0) {
    DeleteSelection();
    return;
  }
  QString text = doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState);
  const QString old = doc->GetCellString(d.m_nCurCol, d.m_nCurRow);
  const int caret0 = d.m_nCaretChar;
  CKvqrDoc::DeleteChars(&text, &d.m_nCaretChar, nKey == KEY_BACK ? -1 : 1);
  doc->SetCellText(d.m_nCurCol, d.m_nCurRow, text);
  // Backspace at the start or Delete at the end changes nothing: no record.
  if (doc->GetCellString(d.m_nCurCol, d.m_nCurRow) == old) return;
  CKvqrUndoRec rec;
  rec.nCaretChar = caret0;
  rec.nCol = d.m_nCurCol;
  rec.nRow = d.m_nCurRow;
  rec.nKind = UNDO_TEXT;
  rec.text = old;
  doc->PushUndoRecord(rec, false, true, true);
  SetCurrentCell(d.m_nCurCol, d.m_nCurRow, false, 1);
}

void CKvqrView::DeleteSelection() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || doc->m_bReadOnly || !doc->HasCells()) return;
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
  // An area: the part of the edit state is emptied in each of its cells.
  const CKvqrData before(d);
  doc->ClampSelection();
  const int left = qMin(d.m_nSelAnchorCol, d.m_nSelEndCol), right = qMax(d.m_nSelAnchorCol, d.m_nSelEndCol);
  const int top = qMin(d.m_nSelAnchorRow, d.m_nSelEndRow), bottom = qMax(d.m_nSelAnchorRow, d.m_nSelEndRow);
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) doc->SetCellText(c, r, QString());
  d.m_nCurCol = d.m_nSelAnchorCol = d.m_nSelEndCol = left;
  d.m_nCurRow = d.m_nSelAnchorRow = d.m_nSelEndRow = top;
  d.m_nTextSelStart = d.m_nTextSelEnd = d.m_nCaretChar = 0;
  d.m_nSelMode = 0;
  RedrawAllPanes();
  doc->PushBlockRecord(before, UNDO_BLOCK);
}

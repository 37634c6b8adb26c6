// Editing in the grid view: the current cell and the selection, the caret,
// typing through the cells' input masks, keys, deletes, the clipboard, undo
// and redo, and the calculator. The logic is CKvFormGrid's, so a test drives
// it without a window; CKvFormView feeds it the window's events.
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "forms/kvformareas.h"
#include "forms/kvformview.h"
#include "framework/kvbeep.h"
#include "framework/kverroredge.h"
#include "res/kvresid.h"
#include "ui/kvcalcdlg.h"
#include "ui/kvfontdlg.h"
#include "ui/kvfonts.h"
#include "ui/kvprintdc.h"
#include "util/kvgbk.h"
#include "util/kvinputmask.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

using namespace kvarea;

namespace {

// Command numbers under which MapEditCommands registers undo and redo.
constexpr int kEditUndo = 57643;
constexpr int kEditRedo = 57644;
// The caret's width on the screen.
constexpr int kCaretWidth = 2;

// The current cell, its caret and its input live in these three areas. Header hits such as "TEXTL"
// or "FORMHEAD" are not among them, so SetCurrentCell refuses those names and SelectByHeader turns
// them into text cells first.
bool IsCellArea(const QString& area) { return area == kText || area == kHead || area == kFoot; }

// QChar units of the character that ends just before `index`.
int UnitsBefore(const QString& text, int index) {
  // A character stored as a surrogate pair counts 2, everything else 1. The result is also 1 at
  // index 0, where nothing precedes, so callers first make sure there is a character to step over.
  if (index >= 2 && text[index - 1].isLowSurrogate() && text[index - 2].isHighSurrogate()) return 2;
  return 1;
}

// A caret inside the text, never between the halves of a surrogate pair.
int FitCaret(const QString& text, int caret) {
  // Clamps first, then steps back out of a pair. With one letter followed by a surrogate pair
  // (size 3), caret 9 becomes 3, caret 3 stays, and caret 2, between the halves, becomes 1.
  caret = std::clamp(caret, 0, int(text.size()));
  if (caret > 0 && caret < text.size() && text[caret].isLowSurrogate() && text[caret - 1].isHighSurrogate())
    --caret;
  return caret;
}

// Whether every character of the text has a GBK code (one or two bytes).
bool FitsGbk(const QString& text) {
  // Walks by whole characters, so that a surrogate pair is measured once and not as two halves. A
  // character with a longer code fails the whole text; an empty text passes.
  for (qsizetype i = 0; i < text.size(); i += kvgbk::CharUnits(text, i))
    if (kvgbk::CharLength(text, i) > 2) return false;
  return true;
}

}  // namespace

// ---- CKvFormGrid: the current cell --------------------------------------------------

namespace {
// An unknown area has 0 rows, so CellExists is false for it at any position.
int RowsOf(const CKvFormGrid& g, const QString& area) {
  if (area == kText) return g.m_nTextRows;
  if (area == kHead) return g.m_nHeadRows;
  if (area == kFoot) return g.m_nFootRows;
  return 0;
}
// The test order matters: GetAreaCellCount is asked only once the area and the row are known to be
// valid. Methods here test with this before reading a cell whose position may be out of range, for
// instance in an empty table.
bool CellExists(const CKvFormGrid& g, int row, int column, const QString& area) {
  return IsCellArea(area) && row >= 0 && row < RowsOf(g, area) && column >= 0 &&
         column < g.GetAreaCellCount(row, area);
}
}  // namespace

// A snapshot of caret, position and text. Editing methods take one before they write and hand it
// to PushUndo afterwards. When the current cell does not exist the text is empty.
CKvCellEdit CKvFormGrid::CurrentCellState() {
  QString text, type;
  int width = 0, decimals = 0;
  if (CellExists(*this, m_nRow, m_nColumn, m_strArea))
    GetCellValue(m_nRow, m_nColumn, m_strArea, text, type, width, decimals);
  CKvCellEdit state;
  state.Set(m_nCaret, m_nRow, m_nColumn, m_strArea, text);
  return state;
}

// Compares row, column and caret but not the area. Callers for whom that matters also test
// m_strAnchorArea against m_strArea.
bool CKvFormGrid::HasSelection() const {
  return m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn || m_nAnchorCaret != m_nCaret;
}

bool CKvFormGrid::SetCurrentCell(int row, int column, int caret, const QString& area, int x, int y,
                                 bool showCaret) {
  // Two positions are kept: the current cell, and the entered cell with the text it had on entry.
  // Moving to another cell in edit mode compares the entered cell's text with the remembered one
  // and reports a difference through OnCellChanged. Row and column are not clamped here; callers
  // pass positions they have limited themselves.
  if (!IsCellArea(area)) return false;
  QString type;
  int width = 0, decimals = 0;
  const bool entered = row == m_nEnteredRow && column == m_nEnteredColumn && area == m_strEnteredArea;
  if (m_bEditMode && !entered) {
    if (CellExists(*this, m_nEnteredRow, m_nEnteredColumn, m_strEnteredArea)) {
      QString now;
      GetCellValue(m_nEnteredRow, m_nEnteredColumn, m_strEnteredArea, now, type, width, decimals);
      // OnChar and DeleteCharacter write with SetCellValue and do not call OnCellChanged
      // themselves. Their edits are reported here, once, when the user goes to another cell;
      // typing "1", "2", "3" into a cell gives a single report of "123" from here.
      if (now != m_strEnteredText) OnCellChanged(now, m_nEnteredRow, m_nEnteredColumn, m_strEnteredArea);
    }
    m_nEnteredRow = row;
    m_nEnteredColumn = column;
    m_strEnteredArea = area;
    m_strEnteredText.clear();
    if (CellExists(*this, row, column, area))
      GetCellValue(row, column, area, m_strEnteredText, type, width, decimals);
  }
  const bool changed = row != m_nRow || column != m_nColumn || area != m_strArea;
  // DrawEditedCell compares the new position with m_nRow, m_nColumn and m_strArea to tell whether
  // the cell stays the same, so these fields must keep the old cell until it has returned.
  // OnLeaveCell and OnEnterCell also run while they still hold the old position.
  if (changed) OnLeaveCell(m_nRow, m_nColumn, m_strArea);
  const int newCaret = DrawEditedCell(row, column, caret, area, x, y, showCaret);
  if (changed) OnEnterCell(row, column, area);
  m_nRow = row;
  m_nColumn = column;
  m_strArea = area;
  m_nCaret = newCaret;
  if (m_bEditMode && showCaret) ShowCaretIfVisible(true);
  InvalidateView();
  return true;
}

// Makes the current cell both the entered cell and the selection's anchor, without reporting a
// change. It is needed after rows were inserted or removed: the entered row number then names
// other content, and SetCurrentCell would compare that with the text of the old row.
void CKvFormGrid::RememberCurrentCell() {
  m_nEnteredRow = m_nRow;
  m_nEnteredColumn = m_nColumn;
  m_strEnteredArea = m_strArea;
  m_strEnteredText = CurrentCellState().m_strText;
  m_nAnchorRow = m_nRow;
  m_nAnchorColumn = m_nColumn;
  m_strAnchorArea = m_strArea;
  m_nAnchorCaret = m_nCaret;
}

int CKvFormGrid::DrawEditedCell(int row, int column, int caret, const QString& area, int x, int y,
                                bool showCaret) {
  // Lays out the cell's text around the caret and returns the caret as an index into the full
  // text. It leaves m_nEditCut and m_caretRect for DrawCurrentCell and ShowCaretIfVisible. An x
  // and y of 0 mean there was no click, and the given caret is used.
  QString text;
  if (CellExists(*this, row, column, area))
    GetCellValue(row, column, area, text, m_strCellType, m_nCellEditWidth, m_nCellDecimals);
  const int startX = GetCellX(column, false, area, row, 1);
  const bool same = row == m_nRow && column == m_nColumn && area == m_strArea;
  if (x != 0 || y != 0) {
    // The click lands where the text is seen: the current cell shows it cut on the left.
    const int cut = same ? std::min(m_nEditCut, int(text.size())) : 0;
    // CaretFromX sees the text without its cut part, so the cut is added back. With 3 units cut, a
    // click on the third visible character gives 3 + 2 = 5.
    caret = cut + CaretFromX(x - startX, text.mid(cut), area);
  }
  QString visible = text;
  int visibleCaret = FitCaret(text, caret);
  // ScrollTextToCaret shortens `visible` and moves `visibleCaret` in place, so the full-text caret
  // is the sum of both. For 10 equal characters in a cell that holds 6, caret 10 gives a cut of 4
  // and a visible caret of 6, and 4 + 6 is 10 again.
  m_nEditCut = ScrollTextToCaret(GetCellTextWidth(column, false, area, row), visible, visibleCaret, area);
  caret = m_nEditCut + visibleCaret;
  m_caretRect = QRect(startX + GetTextWidth(visible.left(visibleCaret), area, false), GetRowY(row, nullptr, area),
                      kCaretWidth, std::max(1, FontHeight(area, false)));
  // A selection is being extended by code, by the mouse or with Shift held. ExtendSelection
  // applies the same test before it moves the anchor. With showCaret false the anchor stays where
  // it is in any case.
  const bool selecting = m_bSelecting || m_nMouseState == 1 || (m_keyModifiers & Qt::ShiftModifier);
  const bool inAnchorCell = row == m_nAnchorRow && column == m_nAnchorColumn && area == m_strAnchorArea;
  if (!(selecting && inAnchorCell && same) && showCaret) ExtendSelection(row, column, caret, area);
  return caret;
}

int CKvFormGrid::CaretFromX(int x, const QString& text, const QString& area) {
  // Finds the first character whose right edge lies beyond x, so a click anywhere on a character
  // puts the caret before it. With characters 10 wide, x = 14 gives 1. An x left of the text gives
  // 0, one past its end gives the text's size. Whole prefixes are measured, not a sum of single
  // widths.
  for (qsizetype i = 0; i < text.size(); i += kvgbk::CharUnits(text, i)) {
    const qsizetype end = i + kvgbk::CharUnits(text, i);
    if (GetTextWidth(text.left(end), area, false) > x) return int(i);
  }
  return int(text.size());
}

int CKvFormGrid::ScrollTextToCaret(int width, QString& text, int& caret, const QString& area) {
  // Works in two passes: characters are dropped on the left until the part before the caret fits,
  // then on the right until the rest fits. The caret comes back relative to the shortened text and
  // the result is the number of units dropped on the left.
  caret = FitCaret(text, caret);
  int cut = 0;
  // The bound on the caret ends the loop even when a single character is wider than the cell; then
  // everything before the caret is cut.
  while (cut < caret && GetTextWidth(text.mid(cut, caret - cut), area, false) > width)
    cut += kvgbk::CharUnits(text, cut);
  text = text.mid(cut);
  caret -= cut;
  // Stops at the caret, so the text before it survives this pass. The caret stands on a character
  // boundary, so chopping a two-unit character cannot pass it.
  while (text.size() > caret && GetTextWidth(text, area, false) > width)
    text.chop(UnitsBefore(text, int(text.size())));
  return cut;
}

void CKvFormGrid::ExtendSelection(int row, int column, int caret, const QString& area) {
  // The highlight is painted from the anchor and the current cell: while
  // selecting, the anchor stays and the current cell moves.
  const bool selecting = m_bSelecting || m_nMouseState == 1 || (m_keyModifiers & Qt::ShiftModifier);
  // A plain move takes the anchor along. SetCurrentCell then stores the same position as the
  // current one, and the selection is empty.
  if (!selecting) {
    m_nAnchorRow = row;
    m_nAnchorColumn = column;
    m_strAnchorArea = area;
    m_nAnchorCaret = caret;
  }
  InvalidateView();
}

void CKvFormGrid::ShowCaretIfVisible(bool show) {
  // Outside edit mode or without focus the caret is hidden whatever its position.
  if (!show || !m_bEditMode || !m_bHasFocus) {
    m_bCaretShown = false;
    return;
  }
  const QSize client = GetClientSize();
  // m_caretRect holds a horizontal position on the page, not in the window, so the scroll position
  // is taken off. The vertical one is used as it is.
  const int x = m_caretRect.left() - GetScrollX();
  const int y = m_caretRect.top();
  // An empty client size, as when there is no window, counts as inside. A text row must also be
  // among the rows of the current page; head and foot cells have no such test.
  const bool inClient = client.isEmpty() || (x >= 0 && y >= 0 && x < client.width() && y < client.height());
  const int first = GetFirstRow();
  const bool onPage = m_strArea != kText || (m_nRow >= first && m_nRow < first + GetRowsPerPage(false));
  m_bCaretShown = inClient && onPage;
}

QRect CKvFormGrid::GetCaretRect() const {
  // While hidden, the rectangle lies outside the client area but keeps its height.
  if (!m_bCaretShown) return QRect(-100, -100, kCaretWidth, m_caretRect.height());
  return m_caretRect;
}

void CKvFormGrid::EnsureCurrentVisible() {
  // Brings the current cell into view, first by rows and then horizontally, and calls
  // OnGridScrolled once at the end if either moved.
  const int rpp = GetRowsPerPage(false);
  bool scrolled = false;
  if (m_strArea == kText && rpp > 0) {
    const int first = GetFirstRow();
    if (m_nRow < first || m_nRow >= first + rpp) {
      // The current row ends up the third from the bottom of the page.
      int top = m_nRow - rpp + (rpp > 3 ? 3 : 1);
      // Limits the new first row to the table. With 20 rows a page and current row 30, top is 30 -
      // 20 + 3 = 13; in a table of 32 rows it becomes 12, so that the page stays full. Going up to
      // row 2 gives -15, which becomes 0.
      top = std::max(0, std::min(top, m_nTextRows - rpp));
      SetFirstRow(top);
      scrolled = true;
    }
  }
  if (IsCellArea(m_strArea)) {
    const QRect cell = GetCellRect(m_nRow, m_nColumn, m_strArea);
    const int clientW = GetClientSize().width();
    const int pageW = GetPageSize(false).width();
    const int scrollX = GetScrollX();
    const int farRight = std::max(0, pageW - clientW);
    int target = scrollX;
    // The outer text columns go to the ends of the page, which also shows the margins. Otherwise,
    // in a window 300 wide with margins of 10, a cell at 400 to 499 gives min(390, 210) = 210, its
    // right edge plus the margin. A cell 500 wide at 400 gives min(390, 610) = 390, its left edge
    // less the margin.
    if (m_strArea == kText && m_nColumn == m_nColumns - 1 && clientW + scrollX < pageW)
      target = farRight;
    else if (m_strArea == kText && m_nColumn == 0 && scrollX > 0)
      target = 0;
    else if (clientW > 0 && cell.left() > scrollX + clientW)
      // Right of the window: its right edge at the window's, or its left
      // edge at the left margin when it is wider than the window.
      target = std::min(cell.left() - m_nMarginLeft, cell.right() + 1 - clientW + m_nMarginRight);
    else if (cell.left() < scrollX)
      target = std::max(0, cell.left() - GetAreaCharWidth(m_strArea, false) - m_nMarginLeft);
    if (target != scrollX) {
      SetScrollX(target);
      scrolled = true;
    }
  }
  if (scrolled) OnGridScrolled();
  InvalidateView();
}

// ---- CKvFormGrid: selection ---------------------------------------------------------

bool CKvFormGrid::SelectByHeader(int row, int column, const QString& hitArea) {
  // Selects a whole row, a whole column or the whole table as two corners. The far corner is set
  // first and becomes the anchor, then the near corner becomes the current cell, so the view ends
  // up at the start of the selection and not at its end.
  const int lastRow = std::max(0, m_nTextRows - 1);
  const int lastColumn = std::max(0, m_nColumns - 1);
  int farRow = 0, farColumn = 0, nearRow = 0, nearColumn = 0;
  if (hitArea == QLatin1String("TEXTL")) {
    farRow = nearRow = row;
    farColumn = lastColumn;
  } else if (hitArea == QLatin1String("FORMHEAD")) {
    farRow = lastRow;
    farColumn = nearColumn = column;
  } else if (hitArea == QLatin1String("FORMHEADL")) {
    farRow = lastRow;
    farColumn = lastColumn;
  } else {
    return false;
  }
  const bool scrolledDown = GetFirstRow() > 0;
  // With Shift held or a mouse action under way the old anchor is kept, so the click or drag
  // extends the existing selection.
  if (m_nMouseState == 0 && !(m_keyModifiers & Qt::ShiftModifier))
    SetCurrentCell(farRow, farColumn, 0, kText, 0, 0, true);
  // From here SetCurrentCell leaves the anchor alone. The flag has to be cleared again before
  // returning, or every later move would go on extending the selection.
  m_bSelecting = true;
  SetCurrentCell(nearRow, nearColumn, 0, kText, 0, 0, true);
  EnsureCurrentVisible();
  if (hitArea == QLatin1String("FORMHEAD") && scrolledDown) OnGridScrolled();
  m_bSelecting = false;
  return true;
}

bool CKvFormGrid::IsInSelection(int row, int column, const QString& area) {
  // Inside a single cell there is a selection only when characters are selected, that is, when the
  // two carets differ. Across cells the carets play no part, and the block between the two corners
  // counts, whichever corner was set first.
  const bool oneCell =
      m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn && m_strAnchorArea == m_strArea;
  if (oneCell)
    return m_nAnchorCaret != m_nCaret && area == m_strArea && row == m_nRow && column == m_nColumn;
  return area == m_strArea && row >= std::min(m_nAnchorRow, m_nRow) && row <= std::max(m_nAnchorRow, m_nRow) &&
         column >= std::min(m_nAnchorColumn, m_nColumn) && column <= std::max(m_nAnchorColumn, m_nColumn);
}

// ---- CKvFormGrid: rows --------------------------------------------------------------

void CKvFormGrid::AppendRowIfFilled() {
  // Adds one row when the last one holds something. MoveDown calls this on the last row, so the
  // user can go on entering rows downwards without piling up blank ones.
  if (!m_bEditMode || !CanEdit() || m_nTextRows <= 0) return;
  const int row = m_nTextRows - 1;
  bool used = false;
  for (int c = 0; c < m_nColumns && !used; ++c) {
    QString text, type;
    int width = 0, decimals = 0;
    GetCellValue(row, c, kText, text, type, width, decimals);
    // A number cell counts as filled when its value is not 0, so a shown "0.00" does not. Cells of
    // types naming neither NUMBER nor STRING do not count.
    if (type.contains(QLatin1String("NUMBER")))
      used = GetSign(TextToDouble(text)) != 0;
    else if (type.contains(QLatin1String("STRING")))  // CLASSNOSTRING too
      used = !text.isEmpty();
  }
  if (!used) return;
  // AppendRows and m_nTextRows are changed together by the caller, here as in deleting and pasting
  // rows.
  AppendRows(1);
  ++m_nTextRows;
  OnGridScrolled();
}

// ---- CKvFormGrid: undo --------------------------------------------------------------

void CKvFormGrid::PushUndo(const CKvCellEdit& before) {
  // Called after the edit with the state from before it. An edit that changed nothing leaves no
  // record, and neither does a repeat of the last one. A new edit drops the redo list, since its
  // records no longer follow from the present text. Each record covers one cell; block deletes and
  // block pastes do not come through here.
  if (CurrentCellState() == before) return;
  if (!m_undoList.isEmpty() && m_undoList.last() == before) return;
  m_undoList.append(before);
  m_redoList.clear();
}

void CKvFormGrid::UndoRedo(bool undo) {
  // One routine serves both directions: the record taken from one list is restored, and the state
  // it replaces goes to the other. After typing "a" into an empty cell, undo moves the caret-1 "a"
  // state to the redo list and writes back the empty text with caret 0.
  QList<CKvCellEdit>& from = undo ? m_undoList : m_redoList;
  QList<CKvCellEdit>& to = undo ? m_redoList : m_undoList;
  if (from.isEmpty()) return;
  // The record leaves its list before the checks, so one whose cell no longer exists, or which
  // equals the present state, is dropped and does not block the ones below it.
  const CKvCellEdit r = from.takeLast();
  if (!CellExists(*this, r.m_nRow, r.m_nColumn, r.m_strArea)) return;
  // The present caret belongs to another cell and means nothing in the record's text, so the saved
  // state gets caret 0.
  if (r.m_nRow != m_nRow || r.m_nColumn != m_nColumn || r.m_strArea != m_strArea) m_nCaret = 0;
  QString text, type;
  int width = 0, decimals = 0;
  GetCellValue(r.m_nRow, r.m_nColumn, r.m_strArea, text, type, width, decimals);
  CKvCellEdit present;
  present.Set(m_nCaret, r.m_nRow, r.m_nColumn, r.m_strArea, text);
  if (present == r) return;
  to.append(present);
  SetCellValue(r.m_nRow, r.m_nColumn, r.m_strArea, r.m_strText);
  SetCurrentCell(r.m_nRow, r.m_nColumn, r.m_nCaret, r.m_strArea, 0, 0, true);
  EnsureCurrentVisible();
  m_bModified = true;
}

// ---- CKvFormGrid: typing and deleting -----------------------------------------------

void CKvFormGrid::OnChar(const QString& typed) {
  if (typed.isEmpty() || !m_bEditMode || GetRowsPerPage(false) == 0) return;
  if (!CanEditCell(m_nRow, m_nColumn, m_strArea)) return;
  // Control characters such as Esc, Backspace or Tab are not text; one in the piece rejects the
  // whole piece.
  for (const QChar c : typed)
    if (c.category() == QChar::Other_Control) return;
  if (!FitsGbk(typed)) {
    KvBeep();
    return;
  }
  // Typing does not replace a selection that spans several cells; it merely brings the current
  // cell back into view.
  if (m_strAnchorArea != m_strArea || m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn) {
    EnsureCurrentVisible();
    return;
  }
  // Selected characters go first. The deletion pushes its own undo record, and `before` is taken
  // after it, so undoing typed-over text takes two steps.
  if (m_nAnchorCaret != m_nCaret) OnEditDelete();
  const CKvCellEdit before = CurrentCellState();
  QString text, type;
  int width = 0, decimals = 0;
  GetCellValue(m_nRow, m_nColumn, m_strArea, text, type, width, decimals);
  QString piece = typed;
  // Chinese input methods give this full stop for the period key; in a number cell it is taken as
  // the decimal point.
  if (type.contains(QLatin1String("NUMBER")) && piece == QStringLiteral("。")) piece = QStringLiteral(".");
  const int caret = FitCaret(text, m_nCaret);
  // The mask check wants the caret as a byte offset, while carets here are QChar indexes, hence
  // the conversion.
  if (!IsValidInput(piece, text, kvgbk::ByteOffsetOf(text, caret), type, width, decimals)) return;
  const int after = caret + int(piece.size());
  // Set by hand because SetCurrentCell does not move the anchor while a selection is being
  // extended; the character just typed would then appear selected.
  m_nAnchorCaret = after;
  SetCellValue(m_nRow, m_nColumn, m_strArea, text.left(caret) + piece + text.mid(caret));
  SetCurrentCell(m_nRow, m_nColumn, after, m_strArea, 0, 0, true);
  EnsureCurrentVisible();
  m_bModified = true;
  PushUndo(before);
}

void CKvFormGrid::DeleteCharacter(int key) {
  // Works from the caret alone. Selected ranges are the business of DeleteInCell and OnEditDelete.
  if (!m_bEditMode || !CellExists(*this, m_nRow, m_nColumn, m_strArea)) return;
  if (!CanEditCell(m_nRow, m_nColumn, m_strArea)) return;
  const CKvCellEdit before = CurrentCellState();
  QString text = before.m_strText;
  int caret = FitCaret(text, m_nCaret);
  // Backspace moves the caret back by the whole character and removes what is now after it, Delete
  // leaves the caret in place. At the start or the end of the text respectively nothing happens;
  // neighbouring cells are not touched.
  if (key == Qt::Key_Backspace) {
    if (caret == 0) return;
    const int n = UnitsBefore(text, caret);
    caret -= n;
    text.remove(caret, n);
  } else {
    if (caret >= text.size()) return;
    text.remove(caret, kvgbk::CharUnits(text, caret));
  }
  SetCellValue(m_nRow, m_nColumn, m_strArea, text);
  SetCurrentCell(m_nRow, m_nColumn, caret, m_strArea, 0, 0, true);
  m_bModified = true;
  PushUndo(before);
}

void CKvFormGrid::DeleteInCell() {
  if (!CellExists(*this, m_nRow, m_nColumn, m_strArea) || !CanEditCell(m_nRow, m_nColumn, m_strArea)) return;
  // Without selected characters this acts like the Delete key. Edit mode and the anchor being in
  // this cell were checked by OnEditDelete.
  if (m_nAnchorCaret == m_nCaret) {
    DeleteCharacter(Qt::Key_Delete);
    EnsureCurrentVisible();
    return;
  }
  const CKvCellEdit before = CurrentCellState();
  QString text = before.m_strText;
  // Both ends are fitted to the text, so the range neither runs past the end nor splits a
  // surrogate pair. The anchor is the start or the end depending on the direction of selecting.
  const int a = FitCaret(text, std::min(m_nAnchorCaret, m_nCaret));
  const int b = FitCaret(text, std::max(m_nAnchorCaret, m_nCaret));
  text.remove(a, b - a);
  SetCellValue(m_nRow, m_nColumn, m_strArea, text);
  m_nAnchorCaret = a;
  SetCurrentCell(m_nRow, m_nColumn, a, m_strArea, 0, 0, true);
  m_bModified = true;
  PushUndo(before);
}

void CKvFormGrid::OnEditDelete() {
  // Three cases follow: characters within one cell, some columns of several cells, or whole rows.
  // The last two exist in the text area only.
  if (!m_bEditMode || m_strAnchorArea != m_strArea) return;
  if (m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn) {
    DeleteInCell();
    return;
  }
  if (m_strArea != kText) return;
  const int r1 = std::max(0, std::min(m_nAnchorRow, m_nRow));
  const int r2 = std::min(m_nTextRows - 1, std::max(m_nAnchorRow, m_nRow));
  const int c1 = std::min(m_nAnchorColumn, m_nColumn);
  const int c2 = std::max(m_nAnchorColumn, m_nColumn);
  // A block that spans all columns removes its rows, a narrower one just empties its cells. In a
  // table with one column any selection over several rows therefore removes rows.
  if (c1 != 0 || c2 != m_nColumns - 1) {
    // Some columns: their cells are emptied.
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) {
        // Cells that may not be edited keep their text, and the rest of the block is still
        // emptied.
        if (!CanEditCell(r, c, kText)) continue;
        SetCellValue(r, c, kText, QString());
        OnCellChanged(QString(), r, c, kText);
      }
    m_nRow = m_nAnchorRow = r1;
    m_nColumn = m_nAnchorColumn = c1;
    m_nCaret = m_nAnchorCaret = 0;
    InvalidateView();
  } else {
    // Whole rows: the rows after them move up over them; what may not be
    // changed stays, moved up with its row.
    int d = r1;
    // `i` is the row being read and `d` the row to write next. With 6 rows and rows 1 to 2
    // selected, all editable, those two are emptied and d stays 1; rows 3, 4 and 5 are then
    // written to 1, 2 and 3, and d ends at 4.
    int current = r1;
    for (int i = r1; i < m_nTextRows; ++i) {
      bool moved = false;
      for (int c = 0; c < m_nColumns; ++c) {
        // Editable cells of the selected rows are emptied. A locked cell falls through to the copy
        // below, which makes its row count as moved and so keeps it.
        if (i <= r2 && CanEditCell(i, c, kText)) {
          SetCellValue(i, c, kText, QString());
          OnCellChanged(QString(), i, c, kText);
          continue;
        }
        QString text, type;
        int width = 0, decimals = 0;
        GetCellValue(i, c, kText, text, type, width, decimals);
        SetCellValue(d, c, kText, text);
        OnCellChanged(text, d, c, kText);
        moved = true;
      }
      // The row that followed the selection has just been written to d, and it becomes the current
      // one. This must come before d is advanced. When no row follows, current stays r1 and is
      // limited to the last row below.
      if (i == r2 + 1) current = d;
      if (moved) ++d;
    }
    // In the example above kept is 4 - 1 = 3 and removed is min(6 - 3 - 1, 5) = 2. The second
    // bound leaves one row standing: with both rows of a two-row table selected, min(2, 1) removes
    // one.
    const int kept = d - r1;
    const int removed = std::min(m_nTextRows - kept - r1, m_nTextRows - 1);
    if (removed > 0) {
      // A negative count takes rows off the end, which by now hold nothing but leftovers of the
      // rows moved up.
      AppendRows(-removed);
      m_nTextRows -= removed;
    }
    m_nRow = std::min(current, m_nTextRows - 1);
    m_nColumn = m_nCaret = m_nAnchorColumn = m_nAnchorCaret = 0;
    // The row number now names other text, so the entered cell has to be taken anew before
    // EnsureCurrentVisible and later moves.
    RememberCurrentCell();
    OnGridScrolled();
    EnsureCurrentVisible();
  }
  m_bModified = true;
}

// ---- CKvFormGrid: keys --------------------------------------------------------------

bool CKvFormGrid::MoveCaret(int key, int& caret) {
  const QString text = CurrentCellState().m_strText;
  // Moves the caret within the text and says whether it could. MoveNext and MovePrevious take
  // false as the signal to go to the neighbouring cell.
  caret = FitCaret(text, caret);
  switch (key) {
    case Qt::Key_End:
      caret = int(text.size());
      return true;
    case Qt::Key_Home:
      caret = 0;
      return true;
    case Qt::Key_Left:
      if (caret == 0) return false;
      caret -= UnitsBefore(text, caret);
      return true;
    case Qt::Key_Right:
      if (caret >= text.size()) {
        // Past the end the caret is reset, ready for the start of the next cell.
        caret = 0;
        return false;
      }
      caret += kvgbk::CharUnits(text, caret);
      return true;
    default:
      return false;
  }
}

void CKvFormGrid::OnHomeEnd(int key) {
  // Enter gets here from MoveNext on the last column and is treated as a plain jump to the first
  // column, whether or not Ctrl is held. Ctrl with Home or End goes to the first or last cell of
  // the text, scrolling before the cell is set.
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if ((m_keyModifiers & Qt::ControlModifier) && !enter) {
    if (key == Qt::Key_Home) {
      SetScrollX(0);
      SetFirstRow(0);
      OnGridScrolled();
      SetCurrentCell(0, 0, 0, kText, 0, 0, true);
    } else {
      SetScrollX(std::max(0, GetPageSize(false).width() - GetClientSize().width()));
      SetFirstRow(m_nTextRows);
      OnGridScrolled();
      SetCurrentCell(std::max(0, m_nTextRows - 1), std::max(0, m_nColumns - 1), 0, kText, 0, 0, true);
    }
    return;
  }
  // Outside edit mode there is no caret to move, so Home and End go to the first and last cell of
  // the row.
  if (!m_bEditMode || enter) {
    const int column = key == Qt::Key_End ? std::max(0, GetAreaCellCount(m_nRow, m_strArea) - 1) : 0;
    SetCurrentCell(m_nRow, column, 0, m_strArea, 0, 0, true);
    return;
  }
  int caret = m_nCaret;
  MoveCaret(key, caret);
  SetCurrentCell(m_nRow, m_nColumn, caret, m_strArea, 0, 0, true);
}

void CKvFormGrid::MoveNext(int key) {
  // Right walks through the text first. Tab and Enter skip this and go straight to the next cell.
  if (m_bEditMode && key == Qt::Key_Right) {
    int caret = m_nCaret;
    if (MoveCaret(Qt::Key_Right, caret)) {
      SetCurrentCell(m_nRow, m_nColumn, caret, m_strArea, 0, 0, true);
      return;
    }
  }
  if (!IsCellArea(m_strArea)) return;
  const int last = GetAreaCellCount(m_nRow, m_strArea) - 1;
  const int next = m_nColumn + 1;
  if (next > last) {
    // Enter on the last column goes to column 0 and then down; MoveDown keeps the column and may
    // add a row. Tab and Right stay where they are.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OnHomeEnd(key);
      MoveDown();
    }
    return;
  }
  const QRect cell = GetCellRect(m_nRow, next, m_strArea);
  const int clientW = GetClientSize().width();
  // Scrolls far enough to show the next cell's right edge. For the last text column it goes to the
  // end of the page, so that the right margin shows as well.
  if (clientW > 0 && cell.right() > GetScrollX() + clientW) {
    if (m_strArea == kText && next == m_nColumns - 1)
      SetScrollX(std::max(0, GetPageSize(false).width() - clientW));
    else
      SetScrollX(cell.right() + 1 - clientW);
    OnGridScrolled();
  }
  SetCurrentCell(m_nRow, next, 0, m_strArea, 0, 0, true);
}

void CKvFormGrid::MovePrevious(int key) {
  if (m_bEditMode && key == Qt::Key_Left) {
    int caret = m_nCaret;
    if (MoveCaret(Qt::Key_Left, caret)) {
      SetCurrentCell(m_nRow, m_nColumn, caret, m_strArea, 0, 0, true);
      return;
    }
  }
  if (!IsCellArea(m_strArea)) return;
  // At column 0 the result equals the current column and nothing moves; there is no step back to
  // the row above.
  const int previous = std::max(m_nColumn - 1, 0);
  if (previous == m_nColumn) return;
  const QRect cell = GetCellRect(m_nRow, previous, m_strArea);
  if (cell.left() < GetScrollX()) {
    SetScrollX(previous == 0 ? 0 : cell.left());
    OnGridScrolled();
  }
  SetCurrentCell(m_nRow, previous, 0, m_strArea, 0, 0, true);
}

void CKvFormGrid::MoveUp() {
  auto go = [this](int row, const QString& area) {
    // Rows can have different numbers of cells: coming from column 5 into a row of 2 cells gives
    // column 1. The caret is passed on unchanged, and DrawEditedCell fits it to the new text.
    const int column = std::min(m_nColumn, std::max(0, GetAreaCellCount(row, area) - 1));
    SetCurrentCell(row, column, m_nCaret, area, 0, 0, true);
  };
  auto withCellsAbove = [this](const QString& area, int from) {
    // Head and foot rows without cells are skipped; -1 means there is none to go to.
    for (int r = from; r >= 0; --r)
      if (GetAreaCellCount(r, area) > 0) return r;
    return -1;
  };
  if (m_strArea == kText) {
    if (m_nRow > 0) {
      // The page is scrolled before the cell is set, because SetCurrentCell decides by the first
      // visible row whether the caret is shown.
      if (m_nRow - 1 < GetFirstRow() && ScrollRows(SB_LINEUP)) OnGridScrolled();
      go(m_nRow - 1, kText);
    } else if (const int r = withCellsAbove(kHead, m_nHeadRows - 1); r >= 0) {
      go(r, kHead);
    }
  } else if (m_strArea == kHead) {
    if (const int r = withCellsAbove(kHead, m_nRow - 1); r >= 0) go(r, kHead);
  } else if (m_strArea == kFoot) {
    // From the topmost foot cells the way leads to the last text row on the page: with first row
    // 10, 20 rows a page and 25 rows, min(30, 25) - 1 = 24.
    if (const int r = withCellsAbove(kFoot, m_nRow - 1); r >= 0)
      go(r, kFoot);
    else if (m_nTextRows > 0)
      go(std::min(GetFirstRow() + GetRowsPerPage(false), m_nTextRows) - 1, kText);
  }
}

void CKvFormGrid::MoveDown() {
  auto go = [this](int row, const QString& area) {
    const int column = std::min(m_nColumn, std::max(0, GetAreaCellCount(row, area) - 1));
    SetCurrentCell(row, column, m_nCaret, area, 0, 0, true);
  };
  auto withCellsBelow = [this](const QString& area, int from, int rows) {
    for (int r = from; r < rows; ++r)
      if (GetAreaCellCount(r, area) > 0) return r;
    return -1;
  };
  if (m_strArea == kText) {
    // May raise m_nTextRows, which is why the next test reads it afresh. If the last row is blank
    // no row is added, and the move goes on into the foot.
    if (m_nRow == m_nTextRows - 1) AppendRowIfFilled();
    if (m_nRow + 1 < m_nTextRows) {
      if (m_nRow + 1 >= GetFirstRow() + GetRowsPerPage(false) && ScrollRows(SB_LINEDOWN)) OnGridScrolled();
      go(m_nRow + 1, kText);
    } else if (const int r = withCellsBelow(kFoot, 0, m_nFootRows); r >= 0) {
      go(r, kFoot);
    }
  } else if (m_strArea == kHead) {
    // From the lowest head cells the way leads to the first text row on the page, not to row 0.
    if (const int r = withCellsBelow(kHead, m_nRow + 1, m_nHeadRows); r >= 0)
      go(r, kHead);
    else if (m_nTextRows > 0)
      go(std::min(GetFirstRow(), m_nTextRows - 1), kText);
  } else if (m_strArea == kFoot) {
    if (const int r = withCellsBelow(kFoot, m_nRow + 1, m_nFootRows); r >= 0) go(r, kFoot);
  }
}

bool CKvFormGrid::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const int rpp = GetRowsPerPage(false);
  if (rpp == 0) return false;
  // SetCurrentCell and the header selection read Shift from this field. It is set for the length
  // of one key and cleared at the end, so that a later call, such as OnChar for typed text, does
  // not extend the selection.
  m_keyModifiers = modifiers;
  bool handled = true;
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      DeleteCharacter(key);
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // The Shift of Shift+Tab says the direction; it selects nothing.
      m_keyModifiers &= ~Qt::ShiftModifier;
      // Qt reports Shift+Tab as Key_Backtab; a Tab that arrives with Shift is taken the same way.
      if (key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier))
        MovePrevious(key);
      else
        MoveNext(key);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      MoveNext(key);
      break;
    case Qt::Key_Shift:
    case Qt::Key_Control:
      // A modifier key alone counts as handled and leaves the view unscrolled.
      m_keyModifiers = Qt::NoModifier;
      return true;
    case Qt::Key_PageUp:
      if (m_strArea == kText) {
        // The page is scrolled first, then the current row moves by a page and is limited to the
        // table. In the head and the foot the key is taken but does nothing.
        if (ScrollRows(SB_PAGEUP)) OnGridScrolled();
        SetCurrentCell(std::max(m_nRow - rpp, 0), m_nColumn, m_nCaret, kText, 0, 0, true);
      }
      break;
    case Qt::Key_PageDown:
      if (m_strArea == kText) {
        if (ScrollRows(SB_PAGEDOWN)) OnGridScrolled();
        SetCurrentCell(std::max(0, std::min(m_nRow + rpp, m_nTextRows - 1)), m_nColumn, m_nCaret, kText, 0, 0, true);
      }
      break;
    case Qt::Key_End:
    case Qt::Key_Home:
      OnHomeEnd(key);
      break;
    case Qt::Key_Left:
      MovePrevious(key);
      break;
    case Qt::Key_Up:
      MoveUp();
      break;
    case Qt::Key_Right:
      MoveNext(key);
      break;
    case Qt::Key_Down:
      MoveDown();
      break;
    default:
      handled = false;
  }
  if (handled) EnsureCurrentVisible();
  m_keyModifiers = Qt::NoModifier;
  return handled;
}

// ---- CKvFormGrid: clipboard ---------------------------------------------------------

QString CKvFormGrid::GetSelectionText() {
  // Within one cell the result is the selected characters. Over several cells it has a tab between
  // columns and a line end after every row, the last included, the layout PasteText takes apart
  // again.
  if (!HasSelection() || m_strAnchorArea != m_strArea) return QString();
  if (m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn) {
    const QString text = CurrentCellState().m_strText;
    const int a = FitCaret(text, std::min(m_nAnchorCaret, m_nCaret));
    const int b = FitCaret(text, std::max(m_nAnchorCaret, m_nCaret));
    return text.mid(a, b - a);
  }
  QString out;
  const int c1 = std::min(m_nAnchorColumn, m_nColumn), c2 = std::max(m_nAnchorColumn, m_nColumn);
  for (int r = std::min(m_nAnchorRow, m_nRow); r <= std::max(m_nAnchorRow, m_nRow); ++r)
    for (int c = c1; c <= c2; ++c) {
      QString text, type;
      int width = 0, decimals = 0;
      // A position without a cell gives an empty piece, so the columns of the other rows stay
      // aligned.
      if (CellExists(*this, r, c, m_strArea)) GetCellValue(r, c, m_strArea, text, type, width, decimals);
      out += text + (c == c2 ? u'\n' : u'\t');
    }
  return out;
}

bool CKvFormGrid::CopySelection() {
  if (!HasSelection() || m_strAnchorArea != m_strArea) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->setText(GetSelectionText());
  return true;
}

bool CKvFormGrid::CutSelection() {
  // Nothing is deleted unless the copy succeeded.
  if (!m_bEditMode || !CopySelection()) return false;
  OnEditDelete();
  return true;
}

void CKvFormGrid::Paste() {
  if (!m_bEditMode) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString text = clipboard ? clipboard->text() : QString();
  if (!text.isEmpty()) PasteText(text);
}

void CKvFormGrid::PasteText(const QString& text) {
  if (!m_bEditMode || text.isEmpty()) return;
  // As in OnChar, a selection over several cells is not replaced, while selected characters within
  // the cell are removed first.
  if (m_strAnchorArea != m_strArea || m_nAnchorRow != m_nRow || m_nAnchorColumn != m_nColumn) {
    EnsureCurrentVisible();
    return;
  }
  if (m_nAnchorCaret != m_nCaret) OnEditDelete();
  int rows = 0, columns = 0;
  GetTextGridSize(text, &rows, &columns);
  // One piece of a block into one cell, through the cell's mask.
  auto write = [this](int row, int column, const QString& piece) {
    // The piece replaces the whole cell, so the mask is checked against an empty text at offset 0.
    // A refused piece leaves its cell as it was and the rest of the block goes on.
    if (!CanEditCell(row, column, kText) || !FitsGbk(piece)) return;
    QString current, type;
    int width = 0, decimals = 0;
    GetCellValue(row, column, kText, current, type, width, decimals);
    if (!IsValidInput(piece, QString(), 0, type, width, decimals)) return;
    SetCellValue(row, column, kText, piece);
    OnCellChanged(piece, row, column, kText);
  };
  // A single piece is inserted at the caret like typed text, in any of the three areas and with an
  // undo record. Larger blocks go into the text area only.
  if (rows == 1 && columns == 1) {
    if (!CellExists(*this, m_nRow, m_nColumn, m_strArea) || !CanEditCell(m_nRow, m_nColumn, m_strArea)) return;
    const QString piece = GetTextGridCell(text, 0, 0);
    const CKvCellEdit before = CurrentCellState();
    QString current, type;
    int width = 0, decimals = 0;
    GetCellValue(m_nRow, m_nColumn, m_strArea, current, type, width, decimals);
    const int caret = FitCaret(current, m_nCaret);
    if (!FitsGbk(piece) || !IsValidInput(piece, current, kvgbk::ByteOffsetOf(current, caret), type, width, decimals))
      return;
    SetCellValue(m_nRow, m_nColumn, m_strArea, current.left(caret) + piece + current.mid(caret));
    m_nAnchorCaret = caret + int(piece.size());
    SetCurrentCell(m_nRow, m_nColumn, caret + int(piece.size()), m_strArea, 0, 0, true);
    m_bModified = true;
    PushUndo(before);
    return;
  }
  if (m_strArea != kText) return;
  // In a table of 5 columns, a block of 3 rows by 5 columns pasted at column 0 inserts 3 rows. The
  // same block at column 1, or one 4 columns wide, overwrites cells, and what runs past the last
  // row or column is dropped.
  if (m_nColumn != 0 || columns < m_nColumns) {
    // Over the cells from the current one; no rows are added.
    for (int r = 0; r < rows && m_nRow + r < m_nTextRows; ++r)
      for (int c = 0; c < columns && m_nColumn + c < m_nColumns; ++c)
        write(m_nRow + r, m_nColumn + c, GetTextGridCell(text, r, c));
    m_nCaret = m_nAnchorCaret = 0;
    InvalidateView();
  } else {
    // Whole rows: inserted at the current row.
    if (!CanEdit()) return;
    // Taken before the count changes, because InsertRows needs the last row that held data. With
    // 10 rows and 3 pasted at row 4, the table grows to 13, the call is InsertRows(4, 9, 3), rows
    // 4 to 6 are written and row 7 becomes current.
    const int oldLast = m_nTextRows - 1;
    AppendRows(rows);
    m_nTextRows += rows;
    InsertRows(m_nRow, oldLast, rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < m_nColumns; ++c) write(m_nRow + r, c, GetTextGridCell(text, r, c));
    m_nRow = std::min(m_nRow + rows, m_nTextRows - 1);
    m_nColumn = m_nAnchorColumn = 0;
    m_nCaret = m_nAnchorCaret = 0;
    RememberCurrentCell();
    OnGridScrolled();
    EnsureCurrentVisible();
  }
  m_bModified = true;
}

// ---- CKvFormGrid: calculator --------------------------------------------------------

QString CKvFormGrid::GetCalculatorExpression(bool* pCanSend) {
  const bool exists = CellExists(*this, m_nRow, m_nColumn, m_strArea);
  QString text, type;
  int width = 0, decimals = 0;
  if (exists) GetCellValue(m_nRow, m_nColumn, m_strArea, text, type, width, decimals);
  const bool number = type.contains(QLatin1String("NUMBER"));
  // Tells whether a result may be written back: the current cell must exist, be editable and hold
  // a number. The expression is built independently of this.
  if (pCanSend)
    *pCanSend = m_bEditMode && exists && CanEditCell(m_nRow, m_nColumn, m_strArea) && GetRowsPerPage(false) > 0 &&
                number;
  if (m_strAnchorArea != m_strArea || !HasSelection()) return QString();
  // Selecting some characters of a number cell hands over the whole number, not just the selected
  // part.
  if (m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn) return number ? text : QString();
  QStringList parts;
  for (int r = std::min(m_nAnchorRow, m_nRow); r <= std::max(m_nAnchorRow, m_nRow); ++r)
    for (int c = std::min(m_nAnchorColumn, m_nColumn); c <= std::max(m_nAnchorColumn, m_nColumn); ++c) {
      if (!CellExists(*this, r, c, m_strArea)) continue;
      QString cell;
      GetCellValue(r, c, m_strArea, cell, type, width, decimals);
      // Grouping commas are removed and blank or non-number cells left out: cells "12", blank and
      // "1,234.5" give "12+1234.5".
      cell = ReplaceAll(cell, QStringLiteral(","), QString());
      if (!IsBlankText(cell, 3) && IsNumberText(cell, -1, -1)) parts << cell;
    }
  return parts.join(u'+');
}

void CKvFormGrid::TakeCalculatorResult(const QString& result, const CKvCellEdit& before) {
  // Replaces the whole text of the cell and puts caret and anchor at its start. There is no check
  // here: the caller asks GetCalculatorExpression first whether the cell takes a result, and
  // passes the state from before the dialog.
  m_nAnchorCaret = 0;
  SetCellValue(m_nRow, m_nColumn, m_strArea, result);
  SetCurrentCell(m_nRow, m_nColumn, 0, m_strArea, 0, 0, true);
  EnsureCurrentVisible();
  m_bModified = true;
  PushUndo(before);
}

// ---- CKvFormGrid: the current cell on the screen ------------------------------------

void CKvFormGrid::DrawCurrentCell(CKvFormDC* pDC) {
  CKvPrintDC* dc = pDC ? pDC->DC() : nullptr;
  // When printing, without a device or without such a cell, just the frame is asked for; the raw
  // text, the inverted characters and the caret belong to the screen.
  if (!dc || pDC->IsPrinting() || !CellExists(*this, m_nRow, m_nColumn, m_strArea)) {
    FrameCell(m_nRow, m_nColumn, m_strArea, pDC, true);
    return;
  }
  // The raw text, cut around the caret as DrawEditedCell laid it out.
  QString text = CurrentCellState().m_strText;
  // The text may have become shorter since DrawEditedCell set the cut, hence the limit.
  const int cut = std::min(m_nEditCut, int(text.size()));
  text = text.mid(cut);
  int caret = FitCaret(text, m_nCaret - cut);
  const int width = GetCellTextWidth(m_nColumn, false, m_strArea, m_nRow);
  // The left cut is already applied; this call trims what does not fit on the right.
  ScrollTextToCaret(width, text, caret, m_strArea);
  const QRect cell = GetCellRect(m_nRow, m_nColumn, m_strArea, pDC);
  const int x = GetCellX(m_nColumn, false, m_strArea, m_nRow, 1);
  const int y = GetRowY(m_nRow, pDC, m_strArea);
  dc->FillRect(cell.adjusted(1, 1, -1, -1), Qt::white);
  const QFont previous = dc->SelectFont(KvCreateFont(GetAreaFont(m_strArea, false)));
  dc->SetTextColor(KvColorOf(GetAreaColor(m_strArea)));
  dc->TextOut(x, y, text);
  dc->SetTextColor(Qt::black);
  dc->SelectFont(previous);
  const int height = std::max(1, FontHeight(m_strArea, false));
  if (m_nAnchorRow == m_nRow && m_nAnchorColumn == m_nColumn && m_strAnchorArea == m_strArea &&
      m_nAnchorCaret != m_nCaret) {
    // The selected characters, inverted.
    const int a = std::clamp(std::min(m_nAnchorCaret, m_nCaret) - cut, 0, int(text.size()));
    // Positions are taken relative to the cut and limited to what is visible: a selection from 2
    // to 8 with 4 units cut and 6 visible is inverted from 0 to 4.
    const int b = std::clamp(std::max(m_nAnchorCaret, m_nCaret) - cut, 0, int(text.size()));
    const int xa = x + GetTextWidth(text.left(a), m_strArea, false);
    const int xb = x + GetTextWidth(text.left(b), m_strArea, false);
    if (QPainter* painter = dc->GetPainter(); painter && xb > xa) {
      painter->save();
      // White combined by XOR flips the pixels beneath, so black text on white becomes white on
      // black without being drawn again.
      painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter->fillRect(QRect(xa, y, xb - xa, height), Qt::white);
      painter->restore();
    }
  }
  FrameCell(m_nRow, m_nColumn, m_strArea, pDC, true);
  if (m_bCaretShown) dc->FillRect(QRect(x + GetTextWidth(text.left(caret), m_strArea, false), y, kCaretWidth, height), Qt::black);
}

// ---- CKvFormView: the window's part --------------------------------------------------

void CKvFormView::OnGridScrolled() {
  // The grid moved its first row, its horizontal position or its row count:
  // the scroll bars follow it.
  const int x = GetScrollX();
  // The position is read before this call, which may itself move the bars.
  UpdateScrollSizes(false);
  m_bSettingScroll = true;
  horizontalScrollBar()->setValue(x);
  m_bSettingScroll = false;
  // The scroll bar limits the value to its range, so it is read back: with a range of 0 to 200, a
  // wish for 260 leaves both the bar and the grid at 200.
  SetScrollX(horizontalScrollBar()->value());
  viewport()->update();
}

bool CKvFormView::event(QEvent* event) {
  // Tab and Shift+Tab move between cells: the focus chain does not get them.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void CKvFormView::keyPressEvent(QKeyEvent* event) {
  bool handled = false;
  KvRunGuarded(QString(), [&] {
    // Movement and deleting keys come first. What OnKeyDown does not take is treated as text,
    // unless Ctrl, Alt or Meta is held; those combinations go on to the base class.
    handled = OnKeyDown(event->key(), event->modifiers());
    if (handled) return;
    const QString text = event->text();
    const Qt::KeyboardModifiers command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (text.isEmpty() || command) return;
    for (const QChar c : text)
      if (c.category() == QChar::Other_Control) return;  // Esc and the like go on to the window
    // One character per call, so each is checked by the mask and undone on its own. The key counts
    // as handled even when OnChar refuses the character.
    for (qsizetype i = 0; i < text.size(); i += kvgbk::CharUnits(text, i))
      OnChar(text.mid(i, kvgbk::CharUnits(text, i)));
    handled = true;
  });
  if (handled)
    event->accept();
  else
    QAbstractScrollArea::keyPressEvent(event);
}

void CKvFormView::inputMethodEvent(QInputMethodEvent* event) {
  // Text still being composed is not put into the cell, just what the input method commits. It
  // goes in by single characters, so a refused one does not discard its neighbours.
  const QString text = event->commitString();
  KvRunGuarded(QString(), [&] {
    for (qsizetype i = 0; i < text.size(); i += kvgbk::CharUnits(text, i))
      OnChar(text.mid(i, kvgbk::CharUnits(text, i)));
  });
  event->accept();
}

QVariant CKvFormView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) {
    const QRect caret = GetCaretRect();
    // The caret rectangle is in page coordinates, whereas Qt expects the widget's, hence the
    // scroll position and the viewport's offset. Input methods use it to place their candidate
    // window.
    return caret.translated(viewport()->pos() - QPoint(GetScrollX(), 0));
  }
  if (query == Qt::ImEnabled) return m_bEditMode;
  return QAbstractScrollArea::inputMethodQuery(query);
}

void CKvFormView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  KvRunGuarded(QString(), [&] {
    // Must be set before the calls below, because ShowCaretIfVisible hides the caret without
    // focus.
    m_bHasFocus = true;
    if (m_bEditMode) SetCurrentCell(m_nRow, m_nColumn, m_nCaret, m_strArea, 0, 0, true);
    ShowCaretIfVisible(true);
  });
  viewport()->update();
}

void CKvFormView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  ShowCaretIfVisible(false);
  m_bHasFocus = false;
  viewport()->update();
}

void CKvFormView::OnRButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers) {
  // An existing selection survives the right button, so that a command can be applied to it.
  // Otherwise the press acts as a complete left click and moves the current cell there.
  if (HasSelection() && m_strAnchorArea == m_strArea) return;
  OnLButtonDown(point, modifiers);
  OnLButtonUp(point, modifiers);
}

void CKvFormView::OnCalculator() {
  bool canSend = false;
  const QString expression = GetCalculatorExpression(&canSend);
  // Taken before the dialog opens, as the undo state for a result that is sent back.
  const CKvCellEdit before = CurrentCellState();
  CKvCalcDlg dlg(canSend, expression);
  if (dlg.DoModal() == IDOK && canSend) TakeCalculatorResult(dlg.m_sResult, before);
}

void CKvFormView::MapEditCommands() {
  // The function is captured by value because the returned handler is kept and runs long after
  // this method has returned.
  auto guarded = [](std::function<void()> f) { return [f] { KvRunGuarded(QString(), f); }; };
  auto rangeInArea = [this] { return HasSelection() && m_strAnchorArea == m_strArea; };
  MapCommand(kEditUndo, guarded([this] { UndoRedo(true); }));
  MapUpdate(kEditUndo, [this](CKvCmdUI& ui) { ui.Enable(m_bEditMode && !m_undoList.isEmpty()); });
  MapCommand(kEditRedo, guarded([this] { UndoRedo(false); }));
  MapUpdate(kEditRedo, [this](CKvCmdUI& ui) { ui.Enable(m_bEditMode && !m_redoList.isEmpty()); });
  MapCommand(ID_EDIT_COPY, guarded([this] { CopySelection(); }));
  MapUpdate(ID_EDIT_COPY, [rangeInArea](CKvCmdUI& ui) { ui.Enable(rangeInArea()); });
  MapCommand(ID_EDIT_CUT, guarded([this] { CutSelection(); }));
  MapUpdate(ID_EDIT_CUT, [this, rangeInArea](CKvCmdUI& ui) { ui.Enable(m_bEditMode && rangeInArea()); });
  MapCommand(ID_EDIT_PASTE, guarded([this] { Paste(); }));
  MapUpdate(ID_EDIT_PASTE, [this](CKvCmdUI& ui) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    ui.Enable(m_bEditMode && clipboard && !clipboard->text().isEmpty());
  });
  MapCommand(ID_DELETE_ITEM, guarded([this] { OnEditDelete(); }));
  // No selection is required: OnEditDelete then removes the character after the caret.
  MapUpdate(ID_DELETE_ITEM, [this](CKvCmdUI& ui) { ui.Enable(m_bEditMode && m_strAnchorArea == m_strArea); });
  MapCommand(ID_CALCULATOR, guarded([this] { OnCalculator(); }));
  // Just the enabled state is set here, no handler for the command.
  MapUpdate(ID_FILE_NEW, [this](CKvCmdUI& ui) { ui.Enable(m_bEditMode); });
}

// The sheet's keyboard: moves over shown rows and columns, the caret over
// double-byte characters, Shift and Ctrl, read-only reports, typing runs
// and their undo records, deleting, and keys that belong to commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>

#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "report/view/sheetfixture.h"
#include "support/testsupport.h"

namespace {

// Columns of 113 pixels, rows of 26.
struct KeysFixture : qrtest::SheetWindow {
  explicit KeysFixture(int cols = 10, int rows = 60) : SheetWindow(cols, rows) {
    Show();
    view.setFocus();
    QApplication::processEvents();
  }
  QString& Cell(int col, int row) { return d.m_arCell[row * d.m_nColNum + col]; }
  QPoint Current() const { return {d.m_nCurCol, d.m_nCurRow}; }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&view, key, mods); }
  // A typed character as the keyboard sends it (text of a key event).
  void Type(const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &release);
  }
  // Text committed by an input method.
  void Commit(const QString& text) {
    QInputMethodEvent ime;
    ime.setCommitString(text);
    QApplication::sendEvent(&view, &ime);
  }
};

TEST(QrKeys, MovesSkipRowsAndColumnsOfZeroPixels) {
  KeysFixture f(6, 8);
  f.d.m_arRowHeight[2] = 10;  // 3 pixels at 100 %, 0 at 25 %
  f.d.m_arColWidth[1] = 2;    // 0 pixels at any zoom up to 100 %
  f.d.m_arRowHeight[7] = 0;   // the last row is never shown
  f.view.UpdateScrollSizes();
  f.Key(Qt::Key_Down);
  f.Key(Qt::Key_Down);
  EXPECT_EQ(f.Current(), QPoint(0, 2));  // 3 pixels high: shown
  f.Key(Qt::Key_Right);                  // empty text: the caret cannot move, the cell does
  EXPECT_EQ(f.Current(), QPoint(2, 2));  // column 1 is 0 pixels wide
  f.Key(Qt::Key_Left);
  EXPECT_EQ(f.Current(), QPoint(0, 2));

  f.d.m_nZoom = 25;
  f.view.UpdateScrollSizes();
  f.view.SetCurrentCell(0, 1, false, 0);
  f.Key(Qt::Key_Down);
  EXPECT_EQ(f.Current(), QPoint(0, 3));  // now 0 pixels: skipped
  f.Key(Qt::Key_Up);
  EXPECT_EQ(f.Current(), QPoint(0, 1));
  f.Key(Qt::Key_Return);
  EXPECT_EQ(f.Current(), QPoint(0, 3));
  f.Key(Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(f.Current(), QPoint(0, 6));  // the last shown row
  f.Key(Qt::Key_Down);
  EXPECT_EQ(f.Current(), QPoint(0, 6));  // nothing shown below
  f.Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(f.Current(), QPoint(0, 0));
  f.Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(f.Current(), QPoint(5, 6));
  f.Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(f.Current(), QPoint(0, 6));
}

TEST(QrKeys, TheCaretStepsOverDoubleByteCharactersAndLeavesTheCellAtItsEnds) {
  KeysFixture f(3, 3);
  f.Cell(1, 0) = QStringLiteral("中a");
  f.view.SetCurrentCell(1, 0, false, 0);
  f.d.m_nCaretChar = 3;
  f.Key(Qt::Key_Left);
  EXPECT_EQ(f.d.m_nCaretChar, 2);
  f.Key(Qt::Key_Left);
  EXPECT_EQ(f.d.m_nCaretChar, 0);
  f.Key(Qt::Key_Right);
  EXPECT_EQ(f.d.m_nCaretChar, 2);
  f.Key(Qt::Key_End);
  EXPECT_EQ(f.d.m_nCaretChar, 3);
  f.Key(Qt::Key_Right);  // at the end: the next column
  EXPECT_EQ(f.Current(), QPoint(2, 0));
  f.view.SetCurrentCell(1, 0, false, 0);
  f.Key(Qt::Key_Home);
  EXPECT_EQ(f.d.m_nCaretChar, 0);
  f.Key(Qt::Key_Left);  // at 0: the previous column
  EXPECT_EQ(f.Current(), QPoint(0, 0));
  // Format codes are not counted.
  f.Cell(2, 1) = QStringLiteral("\x1bG文\x1bH字");
  f.view.SetCurrentCell(2, 1, false, 0);
  f.Key(Qt::Key_End);
  EXPECT_EQ(f.d.m_nCaretChar, 4);
  f.Key(Qt::Key_Left);
  EXPECT_EQ(f.d.m_nCaretChar, 2);
  // The help keyword reads the same widths.
  f.Cell(2, 2) = QStringLiteral("中+sum(b)");
  f.view.SetCurrentCell(2, 2, false, 0);
  f.d.m_nCaretChar = 6;
  EXPECT_EQ(f.view.GetHelpKeyword(), "sum");
}

TEST(QrKeys, ShiftExtendsTheTextThenTheAreaAndEscapeCollapses) {
  KeysFixture f(4, 4);
  f.Cell(0, 0) = "ab";
  f.view.SetCurrentCell(0, 0, false, 0);
  f.Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(f.d.m_nSelMode, 1);
  EXPECT_EQ(std::pair(f.d.m_nTextSelStart, f.d.m_nTextSelEnd), std::pair(0, 1));
  f.Key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(f.d.m_nTextSelEnd, 2);
  f.Key(Qt::Key_Right, Qt::ShiftModifier);  // past the text: an area
  EXPECT_EQ(f.d.m_nSelMode, 2);
  EXPECT_EQ(QPoint(f.d.m_nSelEndCol, f.d.m_nSelEndRow), QPoint(1, 0));
  f.Key(Qt::Key_Down, Qt::ShiftModifier);
  f.Key(Qt::Key_Backtab, Qt::ShiftModifier);  // Shift+Tab extends to the right
  EXPECT_EQ(QPoint(f.d.m_nSelEndCol, f.d.m_nSelEndRow), QPoint(2, 1));
  EXPECT_EQ(f.Current(), QPoint(0, 0));
  EXPECT_TRUE(f.doc->IsCellSelected(2, 1));
  f.Key(Qt::Key_Home, Qt::ShiftModifier);  // in an area Home acts as Left
  EXPECT_EQ(f.d.m_nSelEndCol, 1);
  f.Key(Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_EQ(f.d.m_nSelMode, 2);
  f.Key(Qt::Key_Escape);
  EXPECT_EQ(f.d.m_nSelMode, 0);
  EXPECT_EQ(QPoint(f.d.m_nSelEndCol, f.d.m_nSelEndRow), QPoint(0, 0));
  f.Key(Qt::Key_Tab);
  EXPECT_EQ(f.Current(), QPoint(1, 0));
  f.Key(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(f.Current(), QPoint(1, 1));
  EXPECT_EQ(f.d.m_nCaretChar, 0);
}

TEST(QrKeys, AReadOnlyReportMovesBetweenCellsAndTakesNoTyping) {
  KeysFixture f(3, 3);
  f.doc->m_bReadOnly = true;
  f.Cell(1, 0) = "abc";
  f.view.SetCurrentCell(1, 0, false, 0);
  f.Key(Qt::Key_Right);
  EXPECT_EQ(f.Current(), QPoint(2, 0));
  f.Key(Qt::Key_Home);  // Home as Left
  EXPECT_EQ(f.Current(), QPoint(1, 0));
  f.Key(Qt::Key_End);
  EXPECT_EQ(f.Current(), QPoint(2, 0));
  f.view.SetCurrentCell(1, 0, false, 0);
  f.Type("x");
  f.Commit(QStringLiteral("中"));
  f.Key(Qt::Key_Backspace);
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.Cell(1, 0), "abc");
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());
  EXPECT_EQ(f.view.CaretRect().topLeft(), QPoint(-100, -100));
}

TEST(QrKeys, ARunOfTypingIsOneUndoRecordUntilAKeyClosesIt) {
  KeysFixture f(3, 3);
  f.Cell(0, 0) = QStringLiteral("x\x01" "f1");  // a fetch formula part too
  f.view.SetCurrentCell(0, 0, false, 0);
  f.Key(Qt::Key_End);
  f.Type("a");
  f.Type(QStringLiteral("中"));  // a double-byte character: the caret advances by 2
  EXPECT_EQ(f.d.m_nCaretChar, 4);
  f.Commit(QStringLiteral("文b"));
  EXPECT_EQ(f.Cell(0, 0), QStringLiteral("xa中文b\x01" "f1"));
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  CKvqrUndoRec rec = f.doc->m_undoStack.last();
  EXPECT_EQ(rec.nKind, UNDO_TYPING);
  EXPECT_EQ(rec.text, QStringLiteral("x\x01" "f1"));  // the whole former string
  EXPECT_EQ(rec.nCaretChar, 1);                       // where the typing began
  f.Key(Qt::Key_Return);
  EXPECT_EQ(f.doc->m_undoStack.last().nKind, UNDO_TEXT);
  f.Key(Qt::Key_Up);
  f.Type("c");  // a new run
  EXPECT_EQ(f.doc->m_undoStack.size(), 2);
  // Undo gives the former string back at once.
  f.view.OnEditUndo();
  f.view.OnEditUndo();
  EXPECT_EQ(f.Cell(0, 0), QStringLiteral("x\x01" "f1"));
  EXPECT_EQ(f.d.m_nCaretChar, 1);
}

TEST(QrKeys, BackspaceAndDeletePushOnlyWhatChanged) {
  KeysFixture f(2, 2);
  f.Cell(0, 0) = QStringLiteral("中ab");
  f.view.SetCurrentCell(0, 0, false, 0);
  f.Key(Qt::Key_Home);
  f.Key(Qt::Key_Backspace);
  f.Key(Qt::Key_End);
  f.Key(Qt::Key_Delete);
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());
  EXPECT_EQ(f.Cell(0, 0), QStringLiteral("中ab"));
  f.Key(Qt::Key_Home);
  f.Key(Qt::Key_Delete);  // the whole double-byte character
  EXPECT_EQ(f.Cell(0, 0), "ab");
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack.last().nKind, UNDO_TEXT);
  EXPECT_EQ(f.doc->m_undoStack.last().text, QStringLiteral("中ab"));
  // A selected range goes first; a second Delete takes the next character.
  f.Key(Qt::Key_Right, Qt::ShiftModifier);
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.Cell(0, 0), "b");
  EXPECT_EQ(f.d.m_nSelMode, 0);
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.Cell(0, 0), "");
  EXPECT_EQ(f.doc->m_undoStack.size(), 3);
}

TEST(QrKeys, TypingOverASelection) {
  KeysFixture f(3, 3);
  f.Cell(0, 0) = "abc";
  f.Cell(1, 0) = "d";
  f.Cell(0, 1) = "e\x01" "g";
  f.view.SetCurrentCell(0, 0, false, 0);
  // A text range is replaced; Shift held or not, the next one follows.
  f.Key(Qt::Key_Right, Qt::ShiftModifier);
  f.Key(Qt::Key_Right, Qt::ShiftModifier);
  f.Type("X");
  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Y, Qt::ShiftModifier, "Y");
  QApplication::sendEvent(&f.view, &shifted);
  EXPECT_EQ(f.Cell(0, 0), "XYc");
  // Over an area the first character only ends the selection.
  f.Key(Qt::Key_Down, Qt::ShiftModifier);
  f.Key(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(f.d.m_nSelMode, 2);
  f.Type(".");
  EXPECT_EQ(f.d.m_nSelMode, 0);
  EXPECT_EQ(f.Cell(0, 0), "XYc");
  f.Type(".");
  EXPECT_EQ(f.Cell(0, 0), "XY.c");
  // Deleting an area empties the edit state's part: one block record.
  f.Key(Qt::Key_Down, Qt::ShiftModifier);
  f.Key(Qt::Key_Tab, Qt::ShiftModifier);
  const int before = f.doc->m_undoStack.size();
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.Cell(0, 0), "");
  EXPECT_EQ(f.Cell(1, 0), "");
  EXPECT_EQ(f.Cell(0, 1), QStringLiteral("\x01" "g"));
  ASSERT_EQ(f.doc->m_undoStack.size(), before + 1);
  const CKvqrUndoRec rec = f.doc->m_undoStack.last();
  EXPECT_EQ(rec.nKind, UNDO_BLOCK);
  EXPECT_EQ(QPoint(rec.block.nCol, rec.block.nRow), QPoint(0, 0));
  EXPECT_EQ(rec.block.cells.size(), 4);
  EXPECT_FALSE(rec.block.cells[3].has_value());  // (1, 1) was empty already
  EXPECT_EQ(f.Current(), QPoint(0, 0));
  EXPECT_EQ(f.d.m_nSelMode, 0);
  // An empty area pushes nothing.
  f.view.SetCurrentCell(2, 2, false, 0);
  f.Key(Qt::Key_Down, Qt::ShiftModifier);
  f.d.m_nSelMode = 2;
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(f.doc->m_undoStack.size(), before + 1);
}

TEST(QrKeys, ACharacterOutsideGbkIsRefusedWithABeep) {
  KeysFixture f(2, 2);
  kvtest::BeepCounter beeps;
  f.Type(QStringLiteral("😀"));
  f.Commit(QString(QChar(0x1E00)));
  EXPECT_EQ(beeps.beeps, 2);
  EXPECT_EQ(f.Cell(0, 0), "");
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());
  f.Commit(QStringLiteral("€丂"));  // both have GBK codes
  EXPECT_EQ(f.Cell(0, 0), QStringLiteral("€丂"));
  EXPECT_EQ(beeps.beeps, 2);
}

TEST(QrKeys, PageKeysAndScrollingTheCurrentCellIntoView) {
  KeysFixture f(3, 60);
  const CKvqrSheetGeometry& g = f.view.Geometry();
  f.view.SetCurrentCell(0, g.LastVisibleRow() - 1, false, 0);
  f.Key(Qt::Key_PageUp);  // the pane shows row 0 at its top
  EXPECT_EQ(f.Current(), QPoint(0, g.LastVisibleRow() - 1));
  EXPECT_EQ(g.FirstRow(), 0);
  // Esc scrolls the current cell into view, at the bottom of the data area.
  f.view.SetCurrentCell(0, 30, false, 2);
  f.Key(Qt::Key_Escape);
  EXPECT_GT(g.FirstRow(), 0);
  EXPECT_LE(g.FirstRow(), 30);
  EXPECT_LE(30, g.LastVisibleRow());
  f.view.OnVScroll(CKvqrSheetGeometry::SB_TOP);
  f.view.SetCurrentCell(0, 0, false, 0);
  const int page = g.GetDataRect(true).height();
  f.Key(Qt::Key_PageDown);
  const int row = f.Current().y();
  EXPECT_GE((row + 1) * 26, page);  // the first row that reaches a page down
  EXPECT_LT(row * 26, page);
  EXPECT_GT(g.FirstRow(), 0);
  f.Key(Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(f.d.m_nSelMode, 2);
  EXPECT_GT(f.d.m_nSelEndRow, row);
  EXPECT_EQ(f.Current().y(), row);
  // Down at the last row in sight scrolls by one row.
  f.Key(Qt::Key_Escape);
  f.view.OnVScroll(CKvqrSheetGeometry::SB_TOP);
  const int cut = g.LastVisibleRow();  // shown only in part
  f.view.SetCurrentCell(0, cut - 1, false, 0);
  f.Key(Qt::Key_Down);
  EXPECT_EQ(f.Current(), QPoint(0, cut));
  EXPECT_EQ(g.FirstRow(), 1);
}

TEST(QrKeys, FindPageRowCountsPixelRows) {
  KeysFixture f(1, 100);
  const CKvqrSheetGeometry& g = f.view.Geometry();
  const int height = g.GetDataRect(true).height();
  QPoint cell(0, 10);
  f.view.OnVScroll(CKvqrSheetGeometry::SB_THUMBTRACK, 26 * 5);
  ASSERT_EQ(g.FirstRow(), 5);
  ASSERT_TRUE(f.view.FindPageRow(CKvqrView::KEY_NEXT, &cell));
  EXPECT_EQ(cell.y(), 10 + (height + 25) / 26 - 1);
  ASSERT_TRUE(f.view.FindPageRow(CKvqrView::KEY_PRIOR, &cell));
  EXPECT_EQ(cell.y(), 10 + (height + 25) / 26 - 1 - height / 26);
  QPoint last(0, 99);
  EXPECT_FALSE(f.view.FindPageRow(CKvqrView::KEY_NEXT, &last));
}

TEST(QrKeys, PanesOfOneSplitterRowOrColumnScrollTogether) {
  KeysFixture f(10, 60);
  CKvqrView right, below;
  for (CKvqrView* v : {&right, &below}) {
    f.doc->AddView(v);
    v->resize(400, 300);
    v->show();
  }
  right.SetPane(0, 1, 2);
  below.SetPane(1, 0, 2);
  f.view.SetPane(0, 0, 2);
  for (CKvqrView* v : {&f.view, &right, &below}) v->OnInitialUpdate();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&below));
  f.view.ScrollPanesVert(CKvqrSheetGeometry::SB_LINEDOWN, 0);
  f.view.ScrollPanesHorz(CKvqrSheetGeometry::SB_LINERIGHT, 0);
  EXPECT_EQ(right.Geometry().FirstRow(), 1);  // same splitter row
  EXPECT_EQ(right.Geometry().FirstCol(), 0);
  EXPECT_EQ(below.Geometry().FirstRow(), 0);
  EXPECT_EQ(below.Geometry().FirstCol(), 1);  // same splitter column
  // An area collapsed by a key disappears from every pane at once.
  f.Key(Qt::Key_Right, Qt::ShiftModifier);
  f.Key(Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(f.d.m_nSelMode, 2);
  QApplication::processEvents();
  const int paints = below.PaintCount();
  f.Key(Qt::Key_Escape);
  EXPECT_GT(below.PaintCount(), paints);
  for (CKvqrView* v : {&right, &below}) f.doc->RemoveView(v);
}

TEST(QrKeys, AcceleratorKeysNeverReachTheKeyMap) {
  KeysFixture f(3, 3);
  f.Cell(0, 0) = "ab";
  f.view.SetCurrentCell(0, 0, false, 0);
  f.Key(Qt::Key_End);
  f.Key(Qt::Key_Backspace, Qt::AltModifier);    // undo
  f.Key(Qt::Key_Delete, Qt::ShiftModifier);     // cut
  f.Key(Qt::Key_Return, Qt::ControlModifier);   // the cell text editor
  EXPECT_EQ(f.Cell(0, 0), "ab");
  EXPECT_EQ(f.Current(), QPoint(0, 0));
  f.Key(Qt::Key_Backspace);
  EXPECT_EQ(f.Cell(0, 0), "a");
}

}  // namespace

// Copy, cut and paste of the report sheet: the block layout on the system
// clipboard, the sheets' own formatted copy, pasting one value or a block,
// and the enabling of the three commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "report/data/qrclipblock.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "report/view/sheetfixture.h"
#include "res/kvresid.h"

namespace {

// Two switches of the cell text, used to see whether codes survive a copy inside the sheet and
// stay off the system clipboard.
const QString kBold = QStringLiteral("\x1bG");
const QString kPlain = QStringLiteral("\x1bH");

// Tabs part the columns and line ends part the rows. A line feed closes a row, so in "a\nb" the
// "b" is dropped, yet a text without any line end still makes one row, and even "" gives one empty
// cell.
TEST(QrClipBlock, TheLayoutOfOtherProgramsAndItsBounds) {
  struct Case {
    QString text;
    int rows, cols;
    QStringList firstRow;
  } cases[] = {
      {"a\tb\nc\td\n", 2, 2, {"a", "b"}},
      {"a\nb", 1, 1, {"a"}},  // the text after the last line feed is no row
      {"a\tb", 1, 2, {"a", "b"}},
      {"", 1, 1, {""}},
      {"1\t2\r\n3\t4\r\n", 2, 2, {"1", "2"}},  // CR LF from other programs
      {"1\r2\r", 2, 1, {"1"}},
      {QString("x\ty") + QChar(0) + "\tz\n", 1, 2, {"x", "y"}},  // up to the first NUL
      {"\t\t\n", 1, 3, {"", "", ""}},
      {QString("a") + QChar(1) + "f\tb\n", 1, 2, {"af", "b"}},  // no part separators from outside
  };
  // Both steps run in the order paste needs: the text is normalized first, then parsed. Here Cell
  // takes the row before the column, unlike the sheet's own calls.
  for (const Case& c : cases) {
    KvqrClipBlock block;
    ASSERT_TRUE(KvqrParseClipBlock(KvqrNormalizeClipText(c.text), &block));
    EXPECT_EQ(block.nRows, c.rows) << c.text.toStdString();
    EXPECT_EQ(block.nCols, c.cols) << c.text.toStdString();
    for (int i = 0; i < c.firstRow.size(); ++i) EXPECT_EQ(block.Cell(0, i), c.firstRow[i]) << c.text.toStdString();
  }
  // Never more rows or columns than a report holds.
  KvqrClipBlock block;
  // The first line has 101 fields and 2001 lines follow one another, so both bounds take effect.
  ASSERT_TRUE(KvqrParseClipBlock(QString("a\t").repeated(100) + "\n" + QString("b\n").repeated(2000), &block));
  EXPECT_EQ(block.nRows, 900);
  EXPECT_EQ(block.nCols, 60);
  EXPECT_EQ(block.lines.size(), 900);
  EXPECT_EQ(block.Cell(899, 0), "b");
  // Reading past the last row gives "" instead of failing.
  EXPECT_EQ(block.Cell(900, 0), "");
  // One character over the limit makes the parser refuse the whole text; it is not shortened.
  EXPECT_FALSE(KvqrParseClipBlock(QString(kMaxClipText + 1, u'x'), &block));
  // The 2 is the column count. The last row gets its line feed too, which the parser needs in
  // order to count it.
  EXPECT_EQ(KvqrMakeClipText({"a", "b", "c", "d"}, 2), "a\tb\nc\td\n");
}

// A sheet of `cols` x `rows` cells "c,r" in a window, the clipboard and the
// sheets' own copy empty.
struct ClipFixture : qrtest::SheetWindow {
  // Each cell names its own place, so a value that lands in the wrong cell shows at once. Columns
  // come first, as in At and SelectArea.
  explicit ClipFixture(int cols = 4, int rows = 4)
      : SheetWindow(cols, rows, [](int c, int r) { return QStringLiteral("%1,%2").arg(c).arg(r); }) {
    qrtest::FillSheetGrid(d);
    // The system clipboard and the sheets' own copy outlive a single test, so both are emptied
    // before the window is shown.
    QApplication::clipboard()->clear();
    CKvqrView::SheetClipboard().clear();
    Show();
  }
  CKvqrData& D() { return doc->m_qrData; }
  QString At(int c, int r) const { return doc->GetCellString(c, r); }
  // Mode 2 is an area selection. The corners are stored as given, and the anchor is also the
  // current cell, where a later paste begins.
  void SelectArea(int c0, int r0, int c1, int r1) {
    D().m_nSelMode = 2;
    D().m_nSelAnchorCol = c0;
    D().m_nSelAnchorRow = r0;
    D().m_nSelEndCol = c1;
    D().m_nSelEndRow = r1;
    D().m_nCurCol = c0;
    D().m_nCurRow = r0;
  }
  // Leaves no selection behind: mode 0, no extra areas, anchor and end on the current cell and the
  // caret before its first character.
  void MakeCurrent(int c, int r) {
    D().m_nSelMode = 0;
    D().m_arSelAreas.clear();
    D().m_nCurCol = D().m_nSelAnchorCol = D().m_nSelEndCol = c;
    D().m_nCurRow = D().m_nSelAnchorRow = D().m_nSelEndRow = r;
    D().m_nCaretChar = 0;
  }
};

// What another program would read, as opposed to SheetClipboard, which still carries the font
// switches.
QString ClipboardText() { return QApplication::clipboard()->text(); }

TEST(QrClip, CopyingAnAreaPutsPlainTextOutAndKeepsTheCodesInside) {
  ClipFixture f;
  // Cells lie row by row. With four columns, index 4 is the first cell of the second row and index
  // 5 the one to its right.
  f.D().m_arCell[0] = kBold + "a" + kPlain;
  f.D().m_arCell[1] = "b";
  f.D().m_arCell[4] = "c";
  f.D().m_arCell[5] = kBold + "d";
  f.SelectArea(1, 1, 0, 0);  // corners in any order
  EXPECT_TRUE(f.view.OnEditCopy());
  EXPECT_EQ(ClipboardText(), "a\tb\nc\td\n");
  EXPECT_EQ(CKvqrView::SheetClipboard(), kBold + "a" + kPlain + "\tb\nc\t" + kBold + "d\n");

  // Pasting it elsewhere restores the cells with their codes.
  f.MakeCurrent(2, 2);
  // The system clipboard still holds the text of the copy, so the cells come from the sheets' own
  // version and are bold again.
  f.view.OnEditPaste();
  EXPECT_EQ(f.At(2, 2), kBold + "a" + kPlain);
  EXPECT_EQ(f.At(3, 3), kBold + "d");
  EXPECT_EQ(f.At(3, 2), "b");
}

TEST(QrClip, AnotherProgramsTextIsPastedPlainAndForgetsTheOwnCopy) {
  ClipFixture f;
  f.D().m_arCell[0] = kBold + "a";
  f.SelectArea(0, 0, 1, 1);
  ASSERT_TRUE(f.view.OnEditCopy());
  // The clipboard now differs from what the sheet put there. Paste has to take the new text, since
  // the older formatted copy would bring back the wrong cells.
  QApplication::clipboard()->setText("x\ty\r\nz\tw\r\n");
  f.MakeCurrent(2, 2);
  f.view.OnEditPaste();
  EXPECT_EQ(f.At(2, 2), "x");
  EXPECT_EQ(f.At(3, 2), "y");
  EXPECT_EQ(f.At(2, 3), "z");
  EXPECT_EQ(f.At(3, 3), "w");
  EXPECT_TRUE(CKvqrView::SheetClipboard().isEmpty());
  EXPECT_EQ(f.D().m_nSelMode, 0);
  EXPECT_EQ(f.D().m_nCaretChar, 0);
}

// Pasting 3 x 3 at (1,1) of a 3 x 3 table leaves room for 2 x 2. The values 1, 2, 4 and 5 go in,
// the rest is dropped and the table does not grow.
TEST(QrClip, ABlockIsCutOffAtTheTablesEdge) {
  ClipFixture f(3, 3);
  QApplication::clipboard()->setText("1\t2\t3\n4\t5\t6\n7\t8\t9\n");
  f.MakeCurrent(1, 1);
  f.view.OnEditPaste();
  EXPECT_EQ(f.At(1, 1), "1");
  EXPECT_EQ(f.At(2, 1), "2");
  EXPECT_EQ(f.At(2, 2), "5");
  EXPECT_EQ(f.At(0, 0), "0,0");
  EXPECT_EQ(f.D().m_nRowNum, 3);
  EXPECT_EQ(f.D().m_arCell.size(), 9);
  // Short lines fill the rest of the block with "".
  QApplication::clipboard()->setText("a\tb\nc\n");
  // Cell (1,1) still holds "1" from the first paste, so the "" read afterwards shows that a
  // missing field clears the cell and does not skip it.
  f.MakeCurrent(0, 0);
  f.view.OnEditPaste();
  EXPECT_EQ(f.At(1, 1), "");
  EXPECT_EQ(f.At(0, 1), "c");
}

// The first paste only ends the selection and writes nothing. The second starts from the current
// cell, which SelectArea had set to the area's corner (1,1).
TEST(QrClip, PasteOverAnAreaOnlyCollapsesIt) {
  ClipFixture f;
  QApplication::clipboard()->setText("p\tq\n");
  f.SelectArea(1, 1, 2, 2);
  f.view.OnEditPaste();
  EXPECT_EQ(f.D().m_nSelMode, 0);
  EXPECT_EQ(f.At(1, 1), "1,1");
  f.view.OnEditPaste();
  EXPECT_EQ(f.At(1, 1), "p");
  EXPECT_EQ(f.At(2, 1), "q");
}

TEST(QrClip, EnablingOfTheThreeCommands) {
  ClipFixture f;
  // A fresh CKvCmdUI for each question keeps an earlier answer from showing through.
  auto enabled = [&](int id) {
    CKvCmdUI ui(id);
    f.view.OnUpdateCmdUI(ui);
    return ui.IsEnabled();
  };
  QApplication::clipboard()->setText("t");
  f.MakeCurrent(0, 0);
  EXPECT_FALSE(enabled(ID_EDIT_COPY));  // nothing selected
  EXPECT_FALSE(enabled(ID_EDIT_CUT));
  EXPECT_TRUE(enabled(ID_EDIT_PASTE));
  // The command itself refuses as well, and its result says that nothing was copied.
  EXPECT_FALSE(f.view.OnEditCopy());
  f.SelectArea(0, 0, 1, 1);
  EXPECT_TRUE(enabled(ID_EDIT_COPY));
  EXPECT_TRUE(enabled(ID_EDIT_CUT));
  // Several areas have no single block layout, so copying is off; pasting does not depend on it.
  f.D().m_arSelAreas.append(KvqrRect{3, 3, 3, 3});  // several areas (Ctrl)
  EXPECT_FALSE(enabled(ID_EDIT_COPY));
  EXPECT_FALSE(f.view.OnEditCopy());
  EXPECT_TRUE(enabled(ID_EDIT_PASTE));
  f.D().m_arSelAreas.clear();
  f.doc->m_bReadOnly = true;
  EXPECT_TRUE(enabled(ID_EDIT_COPY));
  EXPECT_FALSE(enabled(ID_EDIT_CUT));
  EXPECT_FALSE(enabled(ID_EDIT_PASTE));
  f.doc->m_bReadOnly = false;
  QApplication::clipboard()->clear();
  EXPECT_FALSE(enabled(ID_EDIT_PASTE));
}

TEST(QrClip, CutInAReadOnlyReportOnlyCopies) {
  ClipFixture f;
  f.doc->m_bReadOnly = true;
  // One column and two rows, so the text has two lines and no tab.
  f.SelectArea(0, 0, 0, 1);
  f.view.OnEditCut();
  EXPECT_EQ(ClipboardText(), "0,0\n0,1\n");
  EXPECT_EQ(f.At(0, 0), "0,0");
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());
}

TEST(QrClip, CutOfAnAreaEmptiesItInOneUndoStep) {
  ClipFixture f;
  f.SelectArea(1, 1, 2, 1);
  f.view.OnEditCut();
  EXPECT_EQ(ClipboardText(), "1,1\t2,1\n");
  EXPECT_EQ(f.At(1, 1), "");
  EXPECT_EQ(f.At(2, 1), "");
  // Both cells go into one block record, so a single undo brings them back.
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack[0].nKind, UNDO_BLOCK);
}

// The first value equals what (1,1) already holds. Only (2,1) is written, and the record starts
// there and keeps the old text "2,1".
TEST(QrClip, ABlockPasteIsOneUndoRecordOfWhatChanged) {
  ClipFixture f;
  QApplication::clipboard()->setText("1,1\tnew\n");
  f.MakeCurrent(1, 1);
  f.view.OnEditPaste();
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  // A reference into the undo stack, to be read before the next paste, which may add to the list.
  const CKvqrUndoRec& rec = f.doc->m_undoStack[0];
  EXPECT_EQ(rec.nKind, UNDO_BLOCK);
  EXPECT_EQ(rec.nCol, 2);  // the first cell that changed
  EXPECT_EQ(rec.nRow, 1);
  EXPECT_EQ(rec.nCaretChar, 0);
  ASSERT_EQ(rec.block.cells.size(), 1);
  EXPECT_EQ(rec.block.cells[0], QString("2,1"));
  // The same values again change nothing and record nothing.
  f.MakeCurrent(1, 1);
  f.view.OnEditPaste();
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);
}

// A 1 x 1 block is treated as text typed at the caret and not as a cell to overwrite: with the
// caret after the first character, "1,1" becomes "1a,1" and the caret moves on to 2.
TEST(QrClip, OneValueGoesInAtTheCaret) {
  ClipFixture f;
  f.D().m_arCell[0] = kBold + "a";
  f.SelectArea(0, 0, 0, 0);  // one cell: its plain text alone
  ASSERT_TRUE(f.view.OnEditCopy());
  EXPECT_EQ(ClipboardText(), "a\n");
  f.MakeCurrent(1, 1);
  f.D().m_nCaretChar = 1;
  f.view.OnEditPaste();
  EXPECT_EQ(f.At(1, 1), "1a,1");
  EXPECT_EQ(f.D().m_nCaretChar, 2);
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack[0].nKind, UNDO_TEXT);
  // The record holds the whole text from before the paste, so undo puts it back in one go.
  EXPECT_EQ(f.doc->m_undoStack[0].text, "1,1");
  ASSERT_TRUE(f.doc->UndoStep(true));
  EXPECT_EQ(f.At(1, 1), "1,1");

  // A selected text is replaced by the value.
  QApplication::clipboard()->setText("XY");
  f.MakeCurrent(2, 2);
  f.D().m_nSelMode = 1;
  f.D().m_nTextSelStart = 3;
  // The range runs backwards, from 3 to 1. It is put in order first: characters 1 and 2 of "2,2"
  // go, and "XY" follows the remaining "2".
  f.D().m_nTextSelEnd = 1;
  f.D().m_nCaretChar = 3;
  f.view.OnEditPaste();
  EXPECT_EQ(f.At(2, 2), "2XY");
  EXPECT_EQ(f.D().m_nSelMode, 0);
}

// Mode 1 selects characters within the current cell, with the end not included: 1 to 3 of "hello"
// is "el". Such text goes out without a line feed.
TEST(QrClip, CutOfSelectedTextIsOneUndoStep) {
  ClipFixture f;
  f.D().m_arCell[0] = "hello";
  f.MakeCurrent(0, 0);
  f.D().m_nSelMode = 1;
  f.D().m_nTextSelStart = 1;
  f.D().m_nTextSelEnd = 1;
  EXPECT_FALSE(f.view.OnEditCopy());  // an empty range copies nothing
  f.D().m_nTextSelEnd = 3;
  f.view.OnEditCut();
  EXPECT_EQ(ClipboardText(), "el");
  EXPECT_EQ(f.At(0, 0), "hlo");
  EXPECT_TRUE(CKvqrView::SheetClipboard().isEmpty());  // text copies leave the own copy alone
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  ASSERT_TRUE(f.doc->UndoStep(true));
  EXPECT_EQ(f.At(0, 0), "hello");
}

TEST(QrClip, UndoOfABlockPasteRestoresTheCellsAndTheirCorner) {
  ClipFixture f;
  QApplication::clipboard()->setText("p\tq\nr\ts\n");
  f.MakeCurrent(1, 2);
  f.view.OnEditPaste();
  EXPECT_EQ(f.At(2, 3), "s");
  // The cursor is moved away on purpose, so that the check below proves that undo returns it to
  // the corner of the block.
  f.MakeCurrent(0, 0);
  ASSERT_TRUE(f.doc->UndoStep(true));
  EXPECT_EQ(f.At(1, 2), "1,2");
  EXPECT_EQ(f.At(2, 3), "2,3");
  EXPECT_EQ(f.D().m_nCurCol, 1);
  EXPECT_EQ(f.D().m_nCurRow, 2);
  // UndoStep goes back with true and forward with false.
  ASSERT_TRUE(f.doc->UndoStep(false));
  EXPECT_EQ(f.At(1, 3), "r");
}

TEST(QrClip, AReadOnlyReportTakesNoPaste) {
  ClipFixture f;
  QApplication::clipboard()->setText("p\tq\n");
  f.doc->m_bReadOnly = true;
  // Called directly, past the disabled menu entry, so the refusal has to come from the handler
  // itself.
  f.view.OnEditPaste();
  EXPECT_EQ(f.At(0, 0), "0,0");
}

}  // namespace

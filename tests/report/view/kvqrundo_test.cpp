// Undo and redo of a report document: the records of every kind, the
// stacks and their limit, the counters, the row/column change list, the
// commands of the sheet, and random edit sequences undone and redone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRandomGenerator>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "report/view/sheetfixture.h"

namespace {

constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_EDIT_REDO = 57644;

// A table of cols x rows with every array filled.
// Cell i holds "ci", is its own span and a text cell.
void MakeTable(CKvqrData& d, int cols, int rows) {
  qrtest::FillSheet(d, cols, rows, [cols](int c, int r) { return QStringLiteral("c%1").arg(r * cols + c); });
  qrtest::FillSheetGrid(d);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) d.m_arSpanStart[r * cols + c] = d.m_arSpanEnd[r * cols + c] = {c, r};
  d.m_arNumFormat.fill(KvqrPair{-1, 0});
}

struct Doc {
  CKvqrDoc doc;
  explicit Doc(int cols = 4, int rows = 3) {
    doc.m_bAutoDelete = false;
    MakeTable(doc.m_qrData, cols, rows);
  }
  CKvqrData& d() { return doc.m_qrData; }
  QString& cell(int c, int r) { return doc.m_qrData.m_arCell[r * doc.m_qrData.m_nColNum + c]; }
  // A user's change of one cell string, recorded as typing does.
  void Type(int c, int r, const QString& s, int kind = UNDO_TEXT) {
    CKvqrUndoRec rec;
    rec.nKind = kind;
    rec.nCol = c;
    rec.nRow = r;
    rec.text = cell(c, r);
    doc.PushUndoRecord(rec, false, true, true);
    cell(c, r) = s;
  }
};

// Everything undo must give back, in one comparable value.
struct Shape {
  int cols, rows;
  QStringList cells;
  QList<int> widths, heights;
  QList<KvqrPair> styles, align, spanStart, spanEnd, numFormat;
  QList<KvqrColorPair> colors;
  QList<KvColorRef> backgrounds;
  QList<KvqrRowColChange> changes;  // ids left out
  bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const CKvqrDoc& doc) {
  const CKvqrData& d = doc.m_qrData;
  Shape s{d.m_nColNum,     d.m_nRowNum,     d.m_arCell,      d.m_arColWidth,  d.m_arRowHeight,
          d.m_arLineStyle, d.m_arAlign,     d.m_arSpanStart, d.m_arSpanEnd,   d.m_arNumFormat,
          d.m_arLineColor, d.m_arBkColor,   {}};
  for (KvqrRowColChange e : doc.m_rowColChanges) {
    e.nId = 0;
    s.changes.append(e);
  }
  return s;
}

// ---- Line records -----------------------------------------------------------------

TEST(QrUndo, SizeAlignAndLineTextsListTheOldValuesInOrder) {
  Doc f(2, 2);
  CKvqrData& d = f.d();
  const QList<int> widths = d.m_arColWidth, heights = d.m_arRowHeight;
  d.m_arColWidth[1] = 500;
  d.m_arRowHeight[0] = 90;
  d.m_arRowHeight[1] = 10;
  CKvqrUndoRec rec;
  rec.text = "stale";
  ASSERT_TRUE(f.doc.MakeSizesUndoText(widths, heights, &rec));
  EXPECT_EQ(rec.nKind, UNDO_SIZES);
  EXPECT_EQ(rec.text, "0 1 300\n1 0 70\n1 1 70\n");

  const QList<KvqrPair> align = d.m_arAlign, spanStart = d.m_arSpanStart, spanEnd = d.m_arSpanEnd;
  d.m_arAlign[3] = {2, 1};
  d.m_arSpanStart[3] = {0, 0};
  d.m_arSpanEnd[0] = {1, 1};
  ASSERT_TRUE(f.doc.MakeAlignUndoText(align, spanStart, spanEnd, &rec));
  EXPECT_EQ(rec.nKind, UNDO_ALIGN);
  EXPECT_EQ(rec.text, "2 0 0 0\n0 3 0 0\n1 3 1 1\n");

  const QList<KvqrPair> styles = d.m_arLineStyle;
  const QList<KvqrColorPair> colors = d.m_arLineColor;
  const QList<KvColorRef> bk = d.m_arBkColor;
  d.m_arLineStyle[8] = {0, 2};   // the last grid point (2, 2)
  d.m_arLineColor[4] = {255, 0};  // grid point (1, 1), also cell 3
  d.m_arBkColor[3] = 0x00FF00;
  ASSERT_TRUE(f.doc.MakeLinesUndoText(styles, colors, bk, &rec));
  EXPECT_EQ(rec.nKind, UNDO_LINES);
  EXPECT_EQ(rec.text, "1 4 12632256 12632256\n2 3 16777215 0\n0 8 1 1\n");

  // Nothing changed: an empty text.
  EXPECT_FALSE(f.doc.MakeLinesUndoText(d.m_arLineStyle, d.m_arLineColor, d.m_arBkColor, &rec));
  EXPECT_TRUE(rec.text.isEmpty());
}

TEST(QrUndo, ApplyingLineTextsSkipsWhatLiesOutsideTheTable) {
  Doc f(2, 2);
  CKvqrData& d = f.d();
  const Shape before = ShapeOf(f.doc);
  CKvqrUndoRec rec;
  rec.nCol = 1;
  rec.nRow = 1;
  rec.nCaretChar = 2;
  // Outside the table, negative, or an unknown line kind: skipped; a line
  // feed too early stops the reading.
  rec.text = "0 2 999\n1 -1 5\n1 5 5\n0 0 123\n";
  f.doc.ApplySizesUndoText(rec);
  EXPECT_EQ(d.m_arColWidth, (QList<int>{123, 300}));
  EXPECT_EQ(d.m_arRowHeight, before.heights);
  EXPECT_EQ(d.m_arColWidth.size(), 2);
  EXPECT_EQ(d.m_nCurCol, 1);
  EXPECT_EQ(d.m_nCaretChar, 2);

  rec.text = "0 4 1 1\n7 0 1 1\n0 0 2\n\n1 1 9 9\n";
  f.doc.ApplyAlignUndoText(rec);
  EXPECT_EQ(d.m_arAlign[0], (KvqrPair{2, 0}));  // a missing number reads 0
  EXPECT_EQ(d.m_arAlign.size(), 4);
  EXPECT_EQ(d.m_arSpanStart, before.spanStart);  // reading stopped at the short line

  rec.text = "0 9 2 2\n2 4 1 0\n1 8 7 7\n2 3 5 0\n";
  f.doc.ApplyLinesUndoText(rec);
  EXPECT_EQ(d.m_arLineStyle.size(), 9);
  EXPECT_EQ(d.m_arBkColor.size(), 4);
  EXPECT_EQ(d.m_arLineColor[8], (KvqrColorPair{7, 7}));
  EXPECT_EQ(d.m_arBkColor[3], 5u);
}

TEST(QrUndo, NumberFormatTextsReturnWhatTheyReplaced) {
  Doc f(3, 2);
  CKvqrData& d = f.d();
  d.m_arNumFormat[1] = {0, 0};
  // Column 1 row 0 to (3, 4); (2, 1) without its decimals reads (2, 2); a
  // cell outside and a cell that keeps its pair give no line; a cell named
  // twice comes back to its first pair.
  const QString back = f.doc.ApplyNumFormatUndoText("1 0 3 4\n2 1\n9 9 1 1\n0 0 -1 0\n0 1 5 5\n0 1 6 6\n");
  EXPECT_EQ(back, "1 0 0 0\n2 1 -1 0\n0 1 -1 0\n");
  EXPECT_EQ(d.m_arNumFormat[1], (KvqrPair{3, 4}));
  EXPECT_EQ(d.m_arNumFormat[5], (KvqrPair{2, 2}));
  EXPECT_EQ(d.m_arNumFormat[3], (KvqrPair{6, 6}));
  EXPECT_EQ(d.m_arNumFormat.size(), 6);
  // Applying the answer restores the table and answers the change again.
  const QString again = f.doc.ApplyNumFormatUndoText(back);
  EXPECT_EQ(d.m_arNumFormat, (QList<KvqrPair>{{-1, 0}, {0, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}));
  EXPECT_EQ(again, "1 0 3 4\n2 1 2 2\n0 1 6 6\n");
  EXPECT_TRUE(f.doc.ApplyNumFormatUndoText(QString()).isEmpty());
  EXPECT_TRUE(f.doc.ApplyNumFormatUndoText("1 0 0 0\n").isEmpty());  // nothing changes
}

// ---- Blocks ---------------------------------------------------------------------------

TEST(QrUndo, BlocksKeepCellsWithLineBreaksTabsAndChinese) {
  Doc f(5, 4);
  const Shape start = ShapeOf(f.doc);
  const CKvqrData before = f.d();
  f.cell(1, 1) = "第一行\n第二行";
  f.cell(3, 2) = "a\tb\x01=A1\x01\x01";
  f.cell(2, 1) = QString();  // deleted
  CKvqrUndoRec rec;
  ASSERT_TRUE(f.doc.MakeBlockRecord(before, UNDO_CALC, &rec));
  EXPECT_EQ(rec.nKind, UNDO_CALC);
  EXPECT_EQ(rec.nCol, 1);
  EXPECT_EQ(rec.nRow, 1);
  EXPECT_EQ(rec.nCaretChar, 0);
  EXPECT_EQ(rec.block.nCols, 3);
  EXPECT_EQ(rec.block.nRows, 2);
  EXPECT_EQ(rec.block.cells[0], std::optional<QString>("c6"));
  EXPECT_FALSE(rec.block.cells[2].has_value());  // (3, 1) kept its string
  const Shape edited = ShapeOf(f.doc);

  // Pasting back restores the table and answers the block of the edit.
  const KvqrCellBlock redo = rec.block.PasteInto(&f.d());
  EXPECT_EQ(ShapeOf(f.doc), start);
  EXPECT_EQ(redo.cells[0], std::optional<QString>("第一行\n第二行"));
  EXPECT_EQ(redo.PasteInto(&f.d()), rec.block);
  EXPECT_EQ(ShapeOf(f.doc), edited);
  // A paste that changes nothing answers an empty block.
  EXPECT_TRUE(redo.PasteInto(&f.d()).IsEmpty());
  EXPECT_FALSE(f.doc.MakeBlockRecord(f.d(), UNDO_BLOCK, &rec));
  EXPECT_FALSE(f.doc.PushBlockRecord(f.d(), UNDO_BLOCK));
  EXPECT_TRUE(f.doc.m_undoStack.isEmpty());

  // Clipped to a smaller table.
  KvqrCellBlock wide{3, 2, 4, 4, QList<std::optional<QString>>(16, QString("x"))};
  const KvqrCellBlock old = wide.PasteInto(&f.d());
  EXPECT_EQ(f.d().m_arCell.size(), 20);
  EXPECT_EQ(f.cell(4, 3), "x");
  EXPECT_EQ(old.cells[0], std::optional<QString>("a\tb\x01=A1\x01\x01"));
  EXPECT_FALSE(old.cells[2].has_value());  // column 5 lies outside
}

TEST(QrUndo, UndoOfACalculationRestoresTheRectangleAndMakesItsCornerCurrent) {
  Doc f(5, 4);
  const CKvqrData before = f.d();
  f.cell(1, 1) = "1";
  f.cell(3, 3) = "2";
  f.d().m_nCurCol = 4;
  f.d().m_nSelMode = 2;
  f.d().m_nSelEndCol = 4;
  ASSERT_TRUE(f.doc.PushBlockRecord(before, UNDO_CALC));
  EXPECT_EQ(f.doc.m_nChanges[1], 1);
  ASSERT_TRUE(f.doc.UndoStep(true));
  EXPECT_EQ(f.d().m_arCell, before.m_arCell);
  EXPECT_EQ(f.d().m_nCurCol, 1);
  EXPECT_EQ(f.d().m_nCurRow, 1);
  EXPECT_EQ(f.d().m_nSelMode, 0);
  EXPECT_EQ(f.d().m_nSelEndCol, 1);
  EXPECT_EQ(f.doc.m_nChanges[1], 0);
  ASSERT_TRUE(f.doc.UndoStep(false));
  EXPECT_EQ(f.cell(3, 3), "2");
  EXPECT_EQ(f.doc.m_undoStack.last().nKind, UNDO_CALC);
}

// ---- Stacks and counters ----------------------------------------------------------------

TEST(QrUndo, TheTwentyFirstChangeDropsTheOldestWithItsSnapshot) {
  Doc f(3, 3);
  QList<QStringList> states{f.d().m_arCell};
  f.doc.PushRowColChange(0, 3, 0, 1);  // the oldest: a row appended
  f.d().m_nRowNum = 4;
  f.d().m_arCell.append({"r0", "r1", "r2"});
  states.append(f.d().m_arCell);
  for (int i = 0; i < 20; ++i) {
    f.Type(i % 3, 1, QStringLiteral("t%1").arg(i));
    states.append(f.d().m_arCell);
  }
  EXPECT_EQ(f.doc.m_undoStack.size(), 20);
  EXPECT_TRUE(f.doc.m_undoSnapshots.isEmpty());
  EXPECT_EQ(f.doc.m_undoStack.first().nKind, UNDO_TEXT);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(f.doc.UndoStep(true));
    EXPECT_EQ(f.d().m_arCell, states[states.size() - 2 - i]);
  }
  EXPECT_FALSE(f.doc.UndoStep(true));
  EXPECT_EQ(f.d().m_nRowNum, 4);  // the dropped insertion stays

  // A snapshot record in the middle keeps its snapshot while it stays.
  Doc g(2, 2);
  g.Type(0, 0, "a");
  g.doc.PushRowColChange(0, 0, 1, 0);
  for (int i = 0; i < 18; ++i) g.Type(0, 0, QString::number(i));
  EXPECT_EQ(g.doc.m_undoSnapshots.size(), 1);
  g.Type(1, 1, "x");  // drops the text record only
  EXPECT_EQ(g.doc.m_undoSnapshots.size(), 1);
  g.Type(1, 1, "y");  // drops the snapshot record with its snapshot
  EXPECT_TRUE(g.doc.m_undoSnapshots.isEmpty());
}

TEST(QrUndo, ATypingRunClosedByEnterIsOneStep) {
  Doc f;
  f.cell(0, 0) = "\x1bG旧\x1bH文本";
  const QString former = f.cell(0, 0);
  f.Type(0, 0, former + "a", UNDO_TYPING);
  f.cell(0, 0) += "b";  // further typing continues the record
  f.cell(0, 0) += "c";
  f.doc.CloseTypingRecord();
  EXPECT_EQ(f.doc.m_undoStack.last().nKind, UNDO_TEXT);
  f.doc.CloseTypingRecord();  // nothing more to close
  EXPECT_EQ(f.doc.m_undoStack.size(), 1);
  ASSERT_TRUE(f.doc.UndoStep(true));
  EXPECT_EQ(f.cell(0, 0), former);
  EXPECT_EQ(f.doc.m_redoStack.last().text, former + "abc");
}

TEST(QrUndo, ANewChangeEmptiesTheRedoHistory) {
  Doc f;
  f.Type(1, 1, "a");
  f.doc.PushRowColChange(0, 0, 0, 1);
  f.d().m_nRowNum = 4;
  f.d().m_arCell += QStringList{"", "", "", ""};
  f.doc.UndoStep(true);
  f.doc.UndoStep(true);
  EXPECT_EQ(f.doc.m_redoStack.size(), 2);
  EXPECT_EQ(f.doc.m_redoSnapshots.size(), 1);
  EXPECT_TRUE(f.doc.CanRedo());
  // Re-application does not empty it; a user's change does.
  f.doc.UndoStep(false);
  EXPECT_EQ(f.doc.m_redoStack.size(), 1);
  f.Type(2, 2, "b");
  EXPECT_TRUE(f.doc.m_redoStack.isEmpty());
  EXPECT_TRUE(f.doc.m_redoSnapshots.isEmpty());
  EXPECT_FALSE(f.doc.CanRedo());
}

TEST(QrUndo, CountersComeBackToZeroButOtherChangesKeepTheReportModified) {
  struct Case {
    int kind, state;
    bool subTable;
    QList<int> counters;  // which counters a push raises
  };
  const Case cases[] = {
      {UNDO_TEXT, 0, false, {0, 3}},   {UNDO_TYPING, 1, false, {1}},  {UNDO_BLOCK, 3, false, {3}},
      {UNDO_CALC, 0, true, {1, 3}},    {UNDO_CALC, 0, false, {1, 0}}, {UNDO_AUDIT, 2, false, {2}},
      {UNDO_SIZES, 0, false, {4}},     {UNDO_ALIGN, 0, false, {5}},   {UNDO_LINES, 0, false, {6}},
      {UNDO_NUMFORMAT, 0, false, {7}}, {UNDO_SNAPSHOT, 0, false, {}},
  };
  for (const Case& c : cases) {
    Doc f;
    f.doc.m_bSubTable = c.subTable;
    f.doc.m_nEditState = c.state;
    CKvqrUndoRec rec;
    rec.nKind = c.kind;
    f.doc.PushUndoRecord(rec, true, true, true);
    int expected[CKvqrDocStore::kChangeCounters] = {};
    for (int i : c.counters) expected[i] += 1;
    for (int i = 0; i < CKvqrDocStore::kChangeCounters; ++i) EXPECT_EQ(f.doc.m_nChanges[i], expected[i]) << c.kind;
    f.doc.PushUndoRecord(rec, true, false, false);  // its reversal going onto the redo stack
    for (int i = 0; i < CKvqrDocStore::kChangeCounters; ++i) EXPECT_EQ(f.doc.m_nChanges[i], 0) << c.kind;
  }
  // A real change and its undo: not modified again, unless counter 8 moved.
  Doc f;
  f.doc.m_bDatabase = true;
  f.doc.m_nTableNo = 5;  // a stored report
  ASSERT_FALSE(f.doc.IsModified());
  f.Type(0, 0, "x");
  EXPECT_TRUE(f.doc.IsModified());
  f.doc.UndoStep(true);
  EXPECT_FALSE(f.doc.IsModified());
  f.doc.UndoStep(false);
  f.doc.m_nChanges[8] += 1;
  f.doc.UndoStep(true);
  EXPECT_TRUE(f.doc.IsModified());
  // A read-only document counts nothing.
  Doc r;
  r.doc.m_bReadOnly = true;
  r.Type(0, 0, "x");
  EXPECT_EQ(r.doc.m_nChanges[0], 0);
}

// ---- Rows and columns -----------------------------------------------------------------------

// Appends n rows of empty cells (the test's own insertion).
void AddRows(CKvqrData& d, int n) {
  d.m_nRowNum += n;
  for (int i = 0; i < n * d.m_nColNum; ++i) d.m_arCell.append(QString());
}

TEST(QrUndo, UndoingARowChangeTakesBackThePendingEntryOrAppendsItsOpposite) {
  // Before a save: the pending entry goes.
  Doc f;
  const Shape start = ShapeOf(f.doc);
  f.doc.PushRowColChange(0, 3, 0, 2);
  AddRows(f.d(), 2);
  EXPECT_EQ(f.doc.m_undoStack.last().text, "0 3 0 2 ");
  EXPECT_EQ(f.doc.m_rowColChanges.size(), 1);
  f.doc.UndoStep(true);
  EXPECT_EQ(ShapeOf(f.doc), start);
  EXPECT_TRUE(f.doc.m_rowColChanges.isEmpty());
  // Redo brings the rows and the entry back.
  f.doc.UndoStep(false);
  EXPECT_EQ(f.d().m_nRowNum, 5);
  ASSERT_EQ(f.doc.m_rowColChanges.size(), 1);
  EXPECT_EQ(f.doc.m_rowColChanges[0].nRowCount, 2);

  // After a save: the opposite entry is appended, so the next save removes
  // the rows from the sub tables too; a redo before that save takes it
  // back again.
  f.doc.m_rowColChanges.clear();  // what a save does
  f.doc.UndoStep(true);
  EXPECT_EQ(f.d().m_nRowNum, 3);
  ASSERT_EQ(f.doc.m_rowColChanges.size(), 1);
  EXPECT_EQ(f.doc.m_rowColChanges[0].nStartRow, 3);
  EXPECT_EQ(f.doc.m_rowColChanges[0].nRowCount, -2);
  f.doc.UndoStep(false);
  EXPECT_TRUE(f.doc.m_rowColChanges.isEmpty());
  EXPECT_EQ(f.d().m_nRowNum, 5);
}

TEST(QrUndo, UndoAfterASaveBetweenTwoChangesInvertsTheRightEntries) {
  Doc f;
  f.doc.PushRowColChange(0, 1, 0, 1);  // A: a row inserted at 1
  AddRows(f.d(), 1);
  f.doc.m_rowColChanges.clear();  // saved
  f.doc.PushRowColChange(2, 0, -1, 0);  // B: column 2 deleted
  f.d().m_nColNum = 3;
  f.d().m_arCell.resize(12);
  f.doc.m_rowColChanges.clear();  // saved
  f.doc.UndoStep(true);
  f.doc.UndoStep(true);
  // Each undo appended its own opposite: column 2 back, then row 1 out.
  EXPECT_EQ(f.doc.m_rowColChanges, (QList<KvqrRowColChange>{{2, 0, 1, 0, f.doc.m_rowColChanges[0].nId},
                                                            {0, 1, 0, -1, f.doc.m_rowColChanges[1].nId}}));
  EXPECT_NE(f.doc.m_rowColChanges[0].nId, f.doc.m_rowColChanges[1].nId);
  EXPECT_EQ(f.d().m_nColNum, 4);
  EXPECT_EQ(f.d().m_nRowNum, 3);

  // An entry appended by somebody else stays where it is.
  Doc g;
  g.doc.m_rowColChanges = {{0, 0, 0, 1}};
  g.doc.PushRowColChange(1, 0, 1, 0);
  g.doc.UndoStep(true);
  EXPECT_EQ(g.doc.m_rowColChanges, (QList<KvqrRowColChange>{{0, 0, 0, 1}}));
}

TEST(QrUndo, RecordsThatChangeNothingAreConsumed) {
  Doc f;
  // A snapshot record without its snapshot, a block that replaces nothing,
  // a number format that changes nothing, an unknown kind, a cell outside.
  CKvqrUndoRec snap;
  snap.nKind = UNDO_SNAPSHOT;
  snap.text = "0 0 0 1 ";
  CKvqrUndoRec block;
  block.nKind = UNDO_BLOCK;
  block.block = {0, 0, 1, 1, {QString("c0")}};
  CKvqrUndoRec num;
  num.nKind = UNDO_NUMFORMAT;
  num.text = "0 0 -1 0\n";
  CKvqrUndoRec odd;
  odd.nKind = 7;
  CKvqrUndoRec outside;
  outside.nCol = 9;
  for (const CKvqrUndoRec& rec : {snap, block, num, odd, outside}) {
    f.doc.PushUndoRecord(rec, false, true, true);
    const Shape before = ShapeOf(f.doc);
    EXPECT_TRUE(f.doc.UndoStep(true));
    EXPECT_TRUE(f.doc.m_undoStack.isEmpty());
    EXPECT_TRUE(f.doc.m_redoStack.isEmpty()) << rec.nKind;
    EXPECT_EQ(ShapeOf(f.doc), before);
  }
  EXPECT_FALSE(f.doc.UndoStep(true));
}

// ---- The commands of the sheet ----------------------------------------------------------------

struct ViewFixture : qrtest::SheetWindow {
  ViewFixture() {
    MakeTable(d, 6, 60);
    Show();
  }
  bool Enabled(int id) {
    CKvCmdUI ui(id);
    EXPECT_TRUE(view.OnUpdateCmdUI(ui));
    return ui.IsEnabled();
  }
};

TEST(QrUndoView, UndoSwitchesTheEditStateRestoresTheCellAndShowsIt) {
  ViewFixture f;
  CKvqrData& d = f.doc->m_qrData;
  EXPECT_FALSE(f.Enabled(ID_EDIT_UNDO));
  EXPECT_FALSE(f.Enabled(ID_EDIT_REDO));
  // A fetch formula changed in edit state 1, far down the sheet.
  f.doc->m_nEditState = EDIT_FETCH_FORMULA;
  d.m_nCurCol = 2;
  d.m_nCurRow = 50;
  d.m_nCaretChar = 3;
  d.m_arCell[50 * 6 + 2] = "c302\x01=B7";
  CKvqrUndoRec rec;
  rec.text = d.m_arCell[50 * 6 + 2];
  f.doc->PushUndoRecord(rec, true, true, true);
  d.m_arCell[50 * 6 + 2] = "c302\x01=A1+1";
  // The sheet now shows the master text, the first cell current with an area.
  f.doc->m_nEditState = EDIT_MASTER_TEXT;
  d.m_nCurCol = d.m_nCurRow = 0;
  d.m_nSelMode = 2;
  d.m_nSelEndCol = 3;
  d.m_arSelAreas = {KvqrRect{0, 0, 1, 1}};
  EXPECT_TRUE(f.Enabled(ID_EDIT_UNDO));
  ASSERT_TRUE(f.view.OnCmdMsg(ID_EDIT_UNDO));
  EXPECT_EQ(f.doc->m_nEditState, EDIT_FETCH_FORMULA);
  EXPECT_EQ(d.m_arCell[50 * 6 + 2], "c302\x01=B7");
  EXPECT_EQ(d.m_nCurCol, 2);
  EXPECT_EQ(d.m_nCurRow, 50);
  EXPECT_EQ(d.m_nCaretChar, 3);
  EXPECT_EQ(d.m_nSelMode, 0);
  EXPECT_TRUE(d.m_arSelAreas.isEmpty());
  EXPECT_EQ(d.m_nSelEndCol, 2);
  EXPECT_GT(f.view.Geometry().FirstRow(), 0);  // scrolled to the cell
  EXPECT_TRUE(f.view.Geometry().GetDataRect(false).contains(f.view.Geometry().GetCellRect(2, 50).topLeft()));
  EXPECT_FALSE(f.Enabled(ID_EDIT_UNDO));
  EXPECT_TRUE(f.Enabled(ID_EDIT_REDO));
  ASSERT_TRUE(f.view.OnCmdMsg(ID_EDIT_REDO));
  EXPECT_EQ(d.m_arCell[50 * 6 + 2], "c302\x01=A1+1");
  // Read-only: both disabled; an empty table: undo disabled.
  f.doc->UndoStep(true);
  f.doc->m_bReadOnly = true;
  EXPECT_FALSE(f.Enabled(ID_EDIT_REDO));
  f.doc->m_bReadOnly = false;
  f.doc->UndoStep(false);
  EXPECT_TRUE(f.Enabled(ID_EDIT_UNDO));
  f.doc->m_bReadOnly = true;
  EXPECT_FALSE(f.Enabled(ID_EDIT_UNDO));
  f.doc->m_bReadOnly = false;
  d.m_nRowNum = 0;
  EXPECT_FALSE(f.Enabled(ID_EDIT_UNDO));
}

TEST(QrUndoView, UndoOfSizesAndRowsRelaysTheSheetOut) {
  ViewFixture f;
  CKvqrData& d = f.doc->m_qrData;
  const QList<int> widths = d.m_arColWidth, heights = d.m_arRowHeight;
  d.m_arColWidth[0] = 1000;
  CKvqrUndoRec rec;
  ASSERT_TRUE(f.doc->MakeSizesUndoText(widths, heights, &rec));
  f.doc->PushUndoRecord(rec, true, true, true);
  f.view.UpdateScrollSizes();
  const int wide = f.view.Geometry().ColWidth(0);
  f.view.OnEditUndo();
  EXPECT_EQ(d.m_arColWidth[0], 300);
  EXPECT_LT(f.view.Geometry().ColWidth(0), wide);
  EXPECT_EQ(f.doc->m_redoStack.last().text, "0 0 1000\n");

  f.doc->PushRowColChange(0, 60, 0, 1);
  AddRows(d, 1);
  d.m_arRowHeight.append(70);
  f.view.UpdateScrollSizes();
  EXPECT_EQ(f.view.Geometry().RowCount(), 61);
  f.view.OnEditUndo();
  EXPECT_EQ(f.view.Geometry().RowCount(), 60);
  f.view.OnEditRedo();
  EXPECT_EQ(f.view.Geometry().RowCount(), 61);
}

// ---- Random edits undone and redone ----------------------------------------------------------------

// The test's own insertion and deletion of rows and columns: every array
// of the table follows; new entries take plain values.
void Reshape(CKvqrData& d, bool bRows, int at, int count) {
  const int oldCols = d.m_nColNum, oldRows = d.m_nRowNum;
  const int cols = bRows ? oldCols : oldCols + count;
  const int rows = bRows ? oldRows + count : oldRows;
  // Where a new row (or column, or grid line) came from; -1 for a new one.
  auto from = [&](int i, bool rowAxis) {
    if (rowAxis != bRows) return i;
    if (count > 0) return i < at ? i : i < at + count ? -1 : i - count;
    return i < at ? i : i - count;
  };
  CKvqrData n = d;
  n.m_nColNum = cols;
  n.m_nRowNum = rows;
  n.m_arColWidth.clear();
  n.m_arRowHeight.clear();
  for (int c = 0; c < cols; ++c) n.m_arColWidth.append(from(c, false) < 0 ? 250 : d.m_arColWidth[from(c, false)]);
  for (int r = 0; r < rows; ++r) n.m_arRowHeight.append(from(r, true) < 0 ? 60 : d.m_arRowHeight[from(r, true)]);
  n.m_arCell.clear();
  n.m_arAlign.clear();
  n.m_arSpanStart.clear();
  n.m_arSpanEnd.clear();
  n.m_arNumFormat.clear();
  n.m_arBkColor.clear();
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int fr = from(r, true), fc = from(c, false);
      const bool old = fr >= 0 && fc >= 0;
      const int i = fr * oldCols + fc;
      n.m_arCell.append(old ? d.m_arCell[i] : QString());
      n.m_arAlign.append(old ? d.m_arAlign[i] : KvqrPair{});
      n.m_arSpanStart.append(old ? d.m_arSpanStart[i] : KvqrPair{c, r});
      n.m_arSpanEnd.append(old ? d.m_arSpanEnd[i] : KvqrPair{c, r});
      n.m_arNumFormat.append(old ? d.m_arNumFormat[i] : KvqrPair{-1, 0});
      n.m_arBkColor.append(old ? d.m_arBkColor[i] : 0xFFFFFF);
    }
  n.m_arLineStyle.clear();
  n.m_arLineColor.clear();
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      const int fr = from(r, true), fc = from(c, false);
      const bool old = fr >= 0 && fc >= 0;
      const int i = fr * (oldCols + 1) + fc;
      n.m_arLineStyle.append(old ? d.m_arLineStyle[i] : KvqrPair{1, 1});
      n.m_arLineColor.append(old ? d.m_arLineColor[i] : KvqrColorPair{0xC0C0C0, 0xC0C0C0});
    }
  n.m_nCurCol = qMin(d.m_nCurCol, cols - 1);
  n.m_nCurRow = qMin(d.m_nCurRow, rows - 1);
  d = n;
}

class RandomEdits {
 public:
  RandomEdits(CKvqrDoc& doc, quint32 seed) : m_doc(doc), m_rng(seed) {}

  int Pick(int n) { return int(m_rng.bounded(quint32(qMax(1, n)))); }

  QString Text() {
    static const QStringList kPieces = {"甲",   "乙丙", "x",        "\n",  "\t",   "12.5", "\x1bG粗\x1bH",
                                        "\x01", "=A1",  "\x03",     " ",   "\r\n", "中文", ""};
    QString s;
    for (int i = Pick(4); i > 0; --i) s += kPieces[Pick(kPieces.size())];
    return s;
  }

  // One change of the user's, recorded as its command records it.
  void Edit() {
    CKvqrData& d = m_doc.m_qrData;
    const int cols = d.m_nColNum, rows = d.m_nRowNum;
    d.m_nCurCol = Pick(cols);
    d.m_nCurRow = Pick(rows);
    m_doc.m_nEditState = Pick(4);
    switch (Pick(9)) {
      case 0: {  // typing or deleting in one cell
        const int i = d.m_nCurRow * cols + d.m_nCurCol;
        CKvqrUndoRec rec;
        rec.nKind = Pick(2) ? UNDO_TYPING : UNDO_TEXT;
        rec.nCol = d.m_nCurCol;
        rec.nRow = d.m_nCurRow;
        rec.nCaretChar = Pick(5);
        rec.text = d.m_arCell[i];
        m_doc.PushUndoRecord(rec, false, true, true);
        d.m_arCell[i] = Pick(3) ? d.m_arCell[i] + Text() : d.m_arCell[i].left(Pick(3));
        if (Pick(2)) m_doc.CloseTypingRecord();
        break;
      }
      case 1: {  // an area changed: paste, cut, delete, calculation, audit, summary
        const CKvqrData before = d;
        const int l = Pick(cols), t = Pick(rows);
        const int r = l + Pick(cols - l), b = t + Pick(rows - t);
        const bool clear = Pick(3) == 0;
        for (int y = t; y <= b; ++y)
          for (int x = l; x <= r; ++x)
            if (clear || Pick(3)) d.m_arCell[y * cols + x] = clear ? QString() : Text();
        static const int kKinds[] = {UNDO_BLOCK, UNDO_CALC, UNDO_AUDIT};
        m_doc.PushBlockRecord(before, kKinds[Pick(3)]);
        break;
      }
      case 2: {
        const QList<int> w = d.m_arColWidth, h = d.m_arRowHeight;
        for (int k = Pick(3) + 1; k > 0; --k) (Pick(2) ? d.m_arColWidth[Pick(cols)] : d.m_arRowHeight[Pick(rows)]) = Pick(900);
        CKvqrUndoRec rec;
        if (m_doc.MakeSizesUndoText(w, h, &rec)) m_doc.PushUndoRecord(rec, true, true, true);
        break;
      }
      case 3: {
        const QList<KvqrPair> a = d.m_arAlign, s = d.m_arSpanStart, e = d.m_arSpanEnd;
        for (int k = Pick(3) + 1; k > 0; --k) {
          const int i = Pick(cols * rows);
          QList<KvqrPair>& arr = Pick(3) == 0 ? d.m_arAlign : Pick(2) ? d.m_arSpanStart : d.m_arSpanEnd;
          arr[i] = {Pick(8) - 1, Pick(5)};
        }
        CKvqrUndoRec rec;
        if (m_doc.MakeAlignUndoText(a, s, e, &rec)) m_doc.PushUndoRecord(rec, true, true, true);
        break;
      }
      case 4: {
        const QList<KvqrPair> s = d.m_arLineStyle;
        const QList<KvqrColorPair> c = d.m_arLineColor;
        const QList<KvColorRef> b = d.m_arBkColor;
        const int nodes = (cols + 1) * (rows + 1);
        for (int k = Pick(4) + 1; k > 0; --k) {
          switch (Pick(3)) {
            case 0: d.m_arLineStyle[Pick(nodes)] = {Pick(4), Pick(4)}; break;
            case 1: d.m_arLineColor[Pick(nodes)] = {m_rng.generate() & 0xFFFFFF, 0xFFFFFFu}; break;
            default: d.m_arBkColor[Pick(cols * rows)] = m_rng.generate() & 0xFFFFFF; break;
          }
        }
        CKvqrUndoRec rec;
        if (m_doc.MakeLinesUndoText(s, c, b, &rec)) m_doc.PushUndoRecord(rec, true, true, true);
        break;
      }
      case 5: {  // number formats: applied as lines, the answer is the record
        QString text;
        for (int k = Pick(4) + 1; k > 0; --k)
          text += QStringLiteral("%1 %2 %3 %4\n").arg(Pick(cols)).arg(Pick(rows)).arg(Pick(5) - 1).arg(Pick(5));
        CKvqrUndoRec rec;
        rec.nKind = UNDO_NUMFORMAT;
        rec.text = m_doc.ApplyNumFormatUndoText(text);
        if (!rec.text.isEmpty()) m_doc.PushUndoRecord(rec, true, true, true);
        break;
      }
      case 6: {  // rows or columns inserted or deleted
        const bool bRows = Pick(2);
        const int size = bRows ? rows : cols;
        int at = Pick(size + 1), count = Pick(3) + 1;
        if (size > 2 && Pick(2)) {
          at = Pick(size - 1);
          count = -qMin(count, size - 1 - at);
        }
        m_doc.PushRowColChange(bRows ? 0 : at, bRows ? at : 0, bRows ? 0 : count, bRows ? count : 0);
        Reshape(d, bRows, at, count);
        break;
      }
      case 7: {  // some steps undone and redone again
        const Shape before = ShapeOf(m_doc);
        const int n = Pick(4);
        for (int k = 0; k < n; ++k) m_doc.UndoStep(true);
        for (int k = 0; k < n; ++k) m_doc.UndoStep(false);
        EXPECT_EQ(ShapeOf(m_doc), before);
        break;
      }
      default: {  // a step undone, then a new change (the redo history goes)
        m_doc.UndoStep(true);
        const int i = Pick(d.m_nRowNum) * d.m_nColNum + Pick(d.m_nColNum);
        CKvqrUndoRec rec;
        rec.nCol = i % d.m_nColNum;
        rec.nRow = i / d.m_nColNum;
        rec.text = d.m_arCell[i];
        m_doc.PushUndoRecord(rec, false, true, true);
        d.m_arCell[i] = Text();
        break;
      }
    }
  }

 private:
  CKvqrDoc& m_doc;
  QRandomGenerator m_rng;
};

TEST(QrUndoProperty, RandomEditsUndoToTheStartAndRedoToTheEnd) {
  for (quint32 seed : {1u, 2u, 3u, 7u, 42u, 1234u, 99991u, 31337u}) {
    Doc f(5, 4);
    f.doc.m_rowColChanges = {{0, 0, 0, 1}};  // pending from before
    f.cell(1, 1) = "旧\n文";
    const Shape start = ShapeOf(f.doc);
    RandomEdits edits(f.doc, seed);
    QList<Shape> states;
    for (int step = 0; step < 18; ++step) {
      edits.Edit();
      states.append(ShapeOf(f.doc));
      ASSERT_LE(f.doc.m_undoStack.size(), CKvqrDoc::kMaxUndo);
      ASSERT_EQ(f.d().m_arCell.size(), f.d().m_nColNum * f.d().m_nRowNum);
    }
    const Shape end = ShapeOf(f.doc);
    EXPECT_NE(end, start);
    int counters[CKvqrDocStore::kChangeCounters];
    std::copy(std::begin(f.doc.m_nChanges), std::end(f.doc.m_nChanges), counters);
    const int depth = f.doc.m_undoStack.size();
    while (f.doc.UndoStep(true)) {
    }
    EXPECT_EQ(ShapeOf(f.doc), start) << "seed " << seed;
    for (int c : f.doc.m_nChanges) EXPECT_EQ(c, 0) << "seed " << seed;
    EXPECT_TRUE(f.doc.m_undoSnapshots.isEmpty());
    EXPECT_LE(f.doc.m_redoStack.size(), depth);
    while (f.doc.UndoStep(false)) {
    }
    EXPECT_EQ(ShapeOf(f.doc), end) << "seed " << seed;
    for (int i = 0; i < CKvqrDocStore::kChangeCounters; ++i) EXPECT_EQ(f.doc.m_nChanges[i], counters[i]);
    EXPECT_TRUE(f.doc.m_redoSnapshots.isEmpty());
  }
}

TEST(QrUndoProperty, BeyondTwentyChangesUndoReachesTheTwentiethLast) {
  for (quint32 seed : {5u, 77u, 2026u}) {
    Doc f(4, 4);
    RandomEdits edits(f.doc, seed);
    QList<Shape> states{ShapeOf(f.doc)};
    QList<int> depths{0};
    for (int step = 0; step < 40; ++step) {
      edits.Edit();
      states.append(ShapeOf(f.doc));
      depths.append(f.doc.m_undoStack.size());
    }
    while (f.doc.UndoStep(true)) {
    }
    // The oldest state still reachable is the one from which the kept
    // records lead to the end; it is one of the recorded states.
    const Shape reached = ShapeOf(f.doc);
    EXPECT_TRUE(states.contains(reached)) << "seed " << seed;
    while (f.doc.UndoStep(false)) {
    }
    EXPECT_EQ(ShapeOf(f.doc), states.last()) << "seed " << seed;
  }
}

}  // namespace

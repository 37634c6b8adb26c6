// Inserting and deleting rows and columns: the table changes, dialog 825
// and the commands with their undo snapshot and change entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "report/data/qrrowcol.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrrowcoldlg.h"
#include "report/view/kvqrview.h"
#include "report/view/sheetfixture.h"
#include "support/testsupport.h"
#include "ui/kvedit.h"

namespace {

// A table whose every attribute tells where it came from: row r and
// column c give height 100 + r, width 200 + c, node styles (r, c), node
// colours (r, c), background 1000 r + c, number format (r, c) and the
// cell string "r,c".
CKvqrData MakeTable(int cols, int rows) {
  CKvqrData d;
  d.m_nColNum = cols;
  d.m_nRowNum = rows;
  d.m_arLineStyle.clear();
  d.m_arLineColor.clear();
  for (int r = 0; r < rows; ++r) d.m_arRowHeight.append(100 + r);
  for (int c = 0; c < cols; ++c) d.m_arColWidth.append(200 + c);
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      d.m_arLineStyle.append({r, c});
      d.m_arLineColor.append({KvColorRef(r), KvColorRef(c)});
    }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      d.m_arBkColor.append(KvColorRef(1000 * r + c));
      d.m_arAlign.append({0, 0});
      d.m_arSpanStart.append({0, 0});
      d.m_arSpanEnd.append({0, 0});
      d.m_arNumFormat.append({r, c});
      d.m_arCell.append(QStringLiteral("%1,%2").arg(r).arg(c));
    }
  return d;
}

int Cell(const CKvqrData& d, int c, int r) { return r * d.m_nColNum + c; }
int Node(const CKvqrData& d, int c, int r) { return r * (d.m_nColNum + 1) + c; }

void ExpectShape(const CKvqrData& d) {
  const qsizetype cells = qsizetype(d.m_nColNum) * d.m_nRowNum;
  const qsizetype nodes = qsizetype(d.m_nColNum + 1) * (d.m_nRowNum + 1);
  EXPECT_EQ(d.m_arRowHeight.size(), d.m_nRowNum);
  EXPECT_EQ(d.m_arColWidth.size(), d.m_nColNum);
  EXPECT_EQ(d.m_arLineStyle.size(), nodes);
  EXPECT_EQ(d.m_arLineColor.size(), nodes);
  for (auto size : {d.m_arBkColor.size(), d.m_arAlign.size(), d.m_arSpanStart.size(), d.m_arSpanEnd.size(),
                    d.m_arNumFormat.size(), d.m_arCell.size()})
    EXPECT_EQ(size, cells);
}

TEST(QrRowCol, InsertedRowsCopyTheTemplateRowAndAreEmpty) {
  CKvqrData d = MakeTable(3, 5);
  CKvqrRowCol::InsertRows(&d, 2, 3);
  ASSERT_EQ(d.m_nRowNum, 8);
  ExpectShape(d);
  EXPECT_EQ(d.m_arRowHeight, (QList<int>{100, 101, 102, 102, 102, 102, 103, 104}));
  for (int r = 2; r <= 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(d.m_arCell[Cell(d, c, r)], "");
      EXPECT_EQ(d.m_arNumFormat[Cell(d, c, r)], (KvqrPair{2, 2}));
      EXPECT_EQ(d.m_arBkColor[Cell(d, c, r)], KvColorRef(2000 + c));
    }
    // The new rows' top edges are row 2's.
    EXPECT_EQ(d.m_arLineStyle[Node(d, 1, r)], (KvqrPair{2, 1}));
  }
  // Old row 2 is now row 5 with its own strings and formats.
  EXPECT_EQ(d.m_arCell[Cell(d, 1, 5)], "2,1");
  EXPECT_EQ(d.m_arNumFormat[Cell(d, 1, 5)], (KvqrPair{2, 1}));
  EXPECT_EQ(d.m_arBkColor[Cell(d, 1, 5)], KvColorRef(2001));
  EXPECT_EQ(d.m_arCell[Cell(d, 1, 6)], "3,1");
  EXPECT_EQ(d.m_arLineStyle[Node(d, 1, 6)], (KvqrPair{3, 1}));
  EXPECT_EQ(d.m_arLineStyle[Node(d, 3, 8)], (KvqrPair{5, 3}));  // the bottom edge stays last
}

TEST(QrRowCol, AppendingTakesTheLastRowsFormat) {
  for (int start : {5, 6, -1}) {
    CKvqrData d = MakeTable(2, 5);
    CKvqrRowCol::InsertRows(&d, start, 2);
    ASSERT_EQ(d.m_nRowNum, 7) << start;
    ExpectShape(d);
    EXPECT_EQ(d.m_arRowHeight.mid(4), (QList<int>{104, 104, 104}));
    EXPECT_EQ(d.m_arCell[Cell(d, 0, 4)], "4,0");
    EXPECT_EQ(d.m_arCell[Cell(d, 0, 5)], "");
    EXPECT_EQ(d.m_arBkColor[Cell(d, 1, 6)], KvColorRef(4001));
    EXPECT_EQ(d.m_arLineStyle[Node(d, 0, 6)], (KvqrPair{4, 0}));
    EXPECT_EQ(d.m_arLineStyle[Node(d, 0, 7)], (KvqrPair{5, 0}));  // the old bottom edge
  }
}

TEST(QrRowCol, InsertedColumnsCopyTheTemplateColumn) {
  CKvqrData d = MakeTable(4, 2);
  CKvqrRowCol::InsertColumns(&d, 1, 2);
  ASSERT_EQ(d.m_nColNum, 6);
  ExpectShape(d);
  EXPECT_EQ(d.m_arColWidth, (QList<int>{200, 201, 201, 201, 202, 203}));
  EXPECT_EQ(d.m_arCell[Cell(d, 1, 1)], "");
  EXPECT_EQ(d.m_arCell[Cell(d, 3, 1)], "1,1");
  EXPECT_EQ(d.m_arBkColor[Cell(d, 2, 1)], KvColorRef(1001));
  EXPECT_EQ(d.m_arLineStyle[Node(d, 2, 2)], (KvqrPair{2, 1}));  // the bottom edge row too
  EXPECT_EQ(d.m_arLineStyle[Node(d, 6, 0)], (KvqrPair{0, 4}));  // the right edge stays last
}

TEST(QrRowCol, ATableWithoutRowsOrColumnsGetsTheDefaults) {
  CKvqrData d = MakeTable(0, 2);
  CKvqrRowCol::InsertColumns(&d, 0, 2);
  ASSERT_EQ(d.m_nColNum, 2);
  ExpectShape(d);
  EXPECT_EQ(d.m_arColWidth, (QList<int>{300, 300}));
  EXPECT_EQ(d.m_arLineStyle[Node(d, 0, 1)], (KvqrPair{1, 1}));
  EXPECT_EQ(d.m_arLineColor[Node(d, 1, 1)], (KvqrColorPair{0xC0C0C0, 0xC0C0C0}));
  EXPECT_EQ(d.m_arLineStyle[Node(d, 2, 1)], (KvqrPair{1, 0}));  // the old single node column
  EXPECT_EQ(d.m_arBkColor[Cell(d, 1, 1)], KvColorRef(0xFFFFFF));
  EXPECT_EQ(d.m_arNumFormat[Cell(d, 1, 1)], (KvqrPair{2, 2}));

  CKvqrData e;  // a new report: no rows, no columns
  CKvqrRowCol::InsertRows(&e, 0, 3);
  CKvqrRowCol::InsertColumns(&e, 0, 2);
  ExpectShape(e);
  EXPECT_EQ(e.m_arRowHeight, (QList<int>{70, 70, 70}));
  EXPECT_EQ(e.m_arCell, QStringList(6, QString()));
}

TEST(QrRowCol, InsertingNeverPassesTheLimitsOrTakesANonPositiveCount) {
  CKvqrData d = MakeTable(58, 899);
  CKvqrRowCol::InsertRows(&d, 0, 5);
  CKvqrRowCol::InsertColumns(&d, 0, 5);
  EXPECT_EQ(d.m_nRowNum, 900);
  EXPECT_EQ(d.m_nColNum, 60);
  ExpectShape(d);
  CKvqrData e = MakeTable(2, 2);
  CKvqrRowCol::InsertRows(&e, 1, 0);
  CKvqrRowCol::InsertColumns(&e, 1, -3);
  EXPECT_EQ(e.m_arCell, MakeTable(2, 2).m_arCell);
}

TEST(QrRowCol, SpansGrowWhenRowsOrColumnsGoInsideThem) {
  // A vertical span over rows 1-3 in column 0; a horizontal one over
  // columns 1-3 in row 0.
  struct Case {
    bool rows;
    int start;
    KvqrPair first, last;  // of the spanning cell afterwards, on the axis
  } cases[] = {
      {true, 0, {3, 0}, {5, 0}},  // above: moves down
      {true, 1, {1, 0}, {5, 0}},  // at its first row: longer
      {true, 2, {1, 0}, {5, 0}},  // inside
      {true, 4, {1, 0}, {3, 0}},  // below its end: untouched
      {false, 1, {1, 0}, {5, 0}},
      {false, 4, {1, 0}, {3, 0}},
      {false, 0, {3, 0}, {5, 0}},
  };
  for (const Case& k : cases) {
    CKvqrData d = MakeTable(5, 5);
    const int v = Cell(d, 0, 1);
    d.m_arAlign[v] = {0, 4};
    d.m_arSpanStart[v] = {0, 1};
    d.m_arSpanEnd[v] = {0, 3};
    const int h = Cell(d, 1, 0);
    d.m_arAlign[h] = {5, 0};
    d.m_arSpanStart[h] = {1, 0};
    d.m_arSpanEnd[h] = {3, 0};
    if (k.rows) {
      CKvqrRowCol::InsertRows(&d, k.start, 2);
      const int at = Cell(d, 0, k.start == 0 ? 3 : 1);  // where the spanning cell went
      EXPECT_EQ(d.m_arSpanStart[at].second, k.first.first) << k.start;
      EXPECT_EQ(d.m_arSpanEnd[at].second, k.last.first) << k.start;
    } else {
      CKvqrRowCol::InsertColumns(&d, k.start, 2);
      const int at = Cell(d, k.start == 0 ? 3 : 1, 0);
      EXPECT_EQ(d.m_arSpanStart[at].first, k.first.first) << "col " << k.start;
      EXPECT_EQ(d.m_arSpanEnd[at].first, k.last.first) << "col " << k.start;
    }
  }
}

TEST(QrRowCol, DeletedRowsTakeTheirHeightsAndTopEdges) {
  CKvqrData d = MakeTable(2, 5);
  ASSERT_TRUE(CKvqrRowCol::DeleteRowsCols(&d, 0, 1, 0, 1));
  ExpectShape(d);
  EXPECT_EQ(d.m_arRowHeight, (QList<int>{100, 102, 103, 104}));
  EXPECT_EQ(d.m_arCell[Cell(d, 1, 1)], "2,1");
  EXPECT_EQ(d.m_arLineStyle[Node(d, 0, 1)], (KvqrPair{2, 0}));  // row 1's bottom edge is now its top
  EXPECT_EQ(d.m_arLineStyle[Node(d, 0, 4)], (KvqrPair{5, 0}));
}

TEST(QrRowCol, DeletingTheLastColumnKeepsTheRightEdge) {
  CKvqrData d = MakeTable(3, 2);
  ASSERT_TRUE(CKvqrRowCol::DeleteRowsCols(&d, 2, 0, 1, 0));
  ExpectShape(d);
  EXPECT_EQ(d.m_arColWidth, (QList<int>{200, 201}));
  EXPECT_EQ(d.m_arLineStyle[Node(d, 2, 1)], (KvqrPair{1, 3}));
  EXPECT_EQ(d.m_arLineColor[Node(d, 2, 2)], (KvqrColorPair{2, 3}));
}

TEST(QrRowCol, RowsGoFirstThenTheColumnsOfTheRemainingRows) {
  CKvqrData d = MakeTable(4, 4);
  ASSERT_TRUE(CKvqrRowCol::DeleteRowsCols(&d, 1, 1, 1, 2));
  ExpectShape(d);
  EXPECT_EQ(d.m_arCell, (QStringList{"0,0", "0,2", "0,3", "3,0", "3,2", "3,3"}));
  EXPECT_EQ(d.m_arNumFormat[Cell(d, 1, 1)], (KvqrPair{3, 2}));
}

TEST(QrRowCol, DeletionsOutsideTheTableChangeNothing) {
  struct Case {
    int a, b, c, d;
  } cases[] = {{0, 0, 0, 0}, {0, 0, -1, 1}, {0, 0, 1, -1}, {-1, 0, 1, 0}, {0, -1, 0, 1},
               {3, 3, 0, 0}, {2, 0, 2, 0},  {0, 2, 0, 2},  {3, 3, 1, 1}};
  for (const Case& k : cases) {
    CKvqrData d = MakeTable(3, 3);
    EXPECT_FALSE(CKvqrRowCol::DeleteRowsCols(&d, k.a, k.b, k.c, k.d)) << k.a << k.b << k.c << k.d;
    EXPECT_EQ(d.m_arCell, MakeTable(3, 3).m_arCell);
  }
  CKvqrData d = MakeTable(3, 3);
  EXPECT_TRUE(CKvqrRowCol::DeleteRowsCols(&d, 3, 1, 0, 2));  // rows only, the column start at the end
  EXPECT_EQ(d.m_nRowNum, 1);
}

TEST(QrRowCol, SpansOfTheRemainingCellsMoveOrCollapse) {
  struct Case {
    int a, c;                 // columns deleted
    int at;                   // the spanning cell's column afterwards
    int align, first, last;   // its horizontal code and span columns
  } cases[] = {
      {4, 3, 2, 5, 2, 3},  // columns 4-6 of a span 2-5: ends at 3
      {3, 3, 2, 1, 0, 0},  // columns 3-5: one column left, no span (5 -> 1)
      {0, 1, 1, 5, 1, 4},  // before it: moves left
      {7, 2, 2, 5, 2, 5},  // after it: untouched
      {1, 2, 1, 5, 1, 3},  // its first column deleted: starts where the deletion started
  };
  for (const Case& k : cases) {
    CKvqrData d = MakeTable(10, 1);
    for (int c = 2; c <= 5; ++c) {
      d.m_arAlign[c] = {5, 0};
      d.m_arSpanStart[c] = {2, 0};
      d.m_arSpanEnd[c] = {5, 0};
    }
    ASSERT_TRUE(CKvqrRowCol::DeleteRowsCols(&d, k.a, 0, k.c, 0));
    EXPECT_EQ(d.m_arAlign[k.at].first, k.align) << k.a << "+" << k.c;
    EXPECT_EQ(d.m_arSpanStart[k.at].first, k.first) << k.a << "+" << k.c;
    EXPECT_EQ(d.m_arSpanEnd[k.at].first, k.last) << k.a << "+" << k.c;
  }
  // Rows alike: a vertical span over rows 1-2 loses row 2 and is no span.
  CKvqrData d = MakeTable(1, 4);
  d.m_arAlign[1] = {0, 4};
  d.m_arSpanStart[1] = {0, 1};
  d.m_arSpanEnd[1] = {0, 2};
  ASSERT_TRUE(CKvqrRowCol::DeleteRowsCols(&d, 0, 2, 0, 1));
  EXPECT_EQ(d.m_arAlign[1], (KvqrPair{0, 0}));
  EXPECT_EQ(d.m_arSpanEnd[1], (KvqrPair{0, 0}));
}

TEST(QrRowCol, CellPositionsFollowADeletion) {
  CKvqrData d = MakeTable(2, 10);  // counts after the deletion
  struct Case {
    int row, b, dr, want;
  } cases[] = {{1, 3, 2, 1}, {3, 3, 2, 3}, {4, 3, 3, 3}, {5, 3, 3, 3}, {6, 3, 3, 3}, {12, 3, 2, 9}, {9, 0, 0, 9}};
  for (const Case& k : cases) {
    int col = 0, row = k.row;
    CKvqrRowCol::AdjustCellForDelete(d, &col, &row, 0, k.b, 0, k.dr);
    EXPECT_EQ(row, k.want) << k.row << " " << k.b << "+" << k.dr;
  }
  // Through a deletion: the current cell in a deleted row goes to the start
  // row, or the new last row; the selection is gone.
  CKvqrData e = MakeTable(3, 6);
  e.m_nCurRow = 4;
  e.m_nSelMode = 2;
  e.m_nSelAnchorRow = 5;
  CKvqrRowCol::DeleteRowsCols(&e, 0, 3, 0, 3);
  EXPECT_EQ(e.m_nCurRow, 2);
  EXPECT_EQ(e.m_nSelAnchorRow, 2);
  EXPECT_EQ(e.m_nSelMode, 0);
  e.m_nCurRow = 1;
  CKvqrRowCol::DeleteRowsCols(&e, 0, 1, 0, 1);
  EXPECT_EQ(e.m_nCurRow, 1);
}

// ---- Dialog 825 ----------------------------------------------------------------------

TEST(QrRowColDlg, OkChecksInOrderAndNamesTheFieldAtFault) {
  struct Case {
    bool insert;
    QString texts[4];  // start row (from 1), start column, rows, columns
    QString message;
    int focus;
  } cases[] = {
      {true, {"0", "A", "0", "0"}, "开始行不合理！", 1025},
      {true, {"x", "A", "0", "0"}, "开始行不合理！", 1025},
      {true, {"12", "A", "0", "0"}, "开始行不合理！", 1025},
      {true, {"11", "F", "0", "0"}, "", 0},  // the ends are accepted: insert appends
      {true, {"1", "G", "0", "0"}, "开始栏不合理！", 1027},
      {true, {"1", "", "0", "0"}, "开始栏不合理！", 1027},
      {true, {"1", "A", "891", "0"}, "企图增加的行数太多！", 1029},
      {true, {"1", "A", "-1", "0"}, "企图增加的行数太多！", 1029},
      {true, {"1", "A", "890", "55"}, "", 0},
      {true, {"1", "A", "0", "56"}, "企图增加的栏数太多！", 1031},
      {false, {"9", "A", "3", "0"}, "企图删除的行数太多！", 1029},
      {false, {"9", "A", "2", "0"}, "", 0},
      {false, {"1", "D", "0", "4"}, "企图删除的栏数太多！", 1031},
      {false, {"1", "D", "10", "2"}, "", 0},
  };
  for (const Case& k : cases) {
    CKvqrRowColDlg::Result result;
    int focus = -1;
    const QString message = CKvqrRowColDlg::Check(k.insert, 10, 5, k.texts, &result, &focus);
    EXPECT_EQ(message, k.message) << k.texts[0].toStdString() << " " << k.texts[1].toStdString();
    EXPECT_EQ(focus, k.focus) << k.texts[0].toStdString();
  }
  CKvqrRowColDlg::Result result;
  int focus = 0;
  const QString texts[] = {"3", "AB", "4", "2"};
  EXPECT_EQ(CKvqrRowColDlg::Check(true, 10, 40, texts, &result, &focus), "");
  EXPECT_EQ(result.nStartRow, 2);
  EXPECT_EQ(result.nStartCol, 27);
  EXPECT_EQ(result.nRowCount, 4);
  EXPECT_EQ(result.nColCount, 2);
}

TEST(QrRowColDlg, SpinsStopAtTheirLimitsWithABeep) {
  for (bool insert : {true, false}) {
    CKvqrRowColDlg dlg(insert);
    dlg.m_nRows = 5;
    dlg.m_nCols = 57;
    dlg.m_nCurRow = 4;
    dlg.m_nCurCol = 56;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetEdit(CKvqrRowColDlg::kStartRow)->text(), "5");
    EXPECT_EQ(dlg.GetEdit(CKvqrRowColDlg::kStartCol)->text(), "BE");
    EXPECT_EQ(dlg.GetEdit(CKvqrRowColDlg::kRowCount)->text(), "0");
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.GetDlgItem(1047))->text(), insert ? "行处开始增加" : "行处开始删除");
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.GetDlgItem(1048))->text(), insert ? "栏处开始增加" : "栏处开始删除");
    kvtest::BeepCounter beeps;
    auto* startSpin = qobject_cast<QAbstractSpinBox*>(dlg.GetDlgItem(1026));
    ASSERT_NE(startSpin, nullptr);
    startSpin->stepBy(1);  // already at the row count
    EXPECT_EQ(dlg.GetEdit(CKvqrRowColDlg::kStartRow)->text(), "5");
    EXPECT_EQ(beeps.beeps, 1);
    startSpin->stepBy(-1);
    EXPECT_EQ(dlg.GetEdit(CKvqrRowColDlg::kStartRow)->text(), "4");
    dlg.OnStep(CKvqrRowColDlg::kStartCol, 1);  // BE is the last column
    EXPECT_EQ(beeps.beeps, 2);
    dlg.OnStep(CKvqrRowColDlg::kStartCol, -1);
    EXPECT_EQ(dlg.GetEdit(CKvqrRowColDlg::kStartCol)->text(), "BD");
    for (int i = 0; i < 4; ++i) dlg.OnStep(CKvqrRowColDlg::kColCount, 1);
    EXPECT_EQ(dlg.GetEdit(CKvqrRowColDlg::kColCount)->text(), "3");  // 60 less 57, in both modes
    EXPECT_EQ(beeps.beeps, 3);
    dlg.OnStep(CKvqrRowColDlg::kRowCount, -1);
    EXPECT_EQ(beeps.beeps, 4);
  }
}

TEST(QrRowColDlg, AFailedCheckShowsItsMessageAndKeepsTheDialog) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 企图删除的行数太多！
  CKvqrRowColDlg dlg(false);
  dlg.m_nRows = 3;
  dlg.m_nCols = 3;
  dlg.show();
  dlg.OnInitDialog();
  dlg.GetEdit(CKvqrRowColDlg::kRowCount)->setText("4");
  EXPECT_FALSE(dlg.CheckAndApply());
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, "企图删除的行数太多！");
  EXPECT_EQ(boxes.Calls()[0].caption, "晴川宇软件");
  EXPECT_EQ(boxes.Calls()[0].type & 0xF0, unsigned(KVMB_ICONWARNING));
  QApplication::processEvents();
  // The edit's up-down control takes the focus for it.
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1029)->focusProxy());
  EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(1030));
  dlg.GetEdit(CKvqrRowColDlg::kRowCount)->setText("2");
  EXPECT_TRUE(dlg.CheckAndApply());
  EXPECT_EQ(dlg.m_nStartRow, 0);
  EXPECT_EQ(dlg.m_nRowCount, 2);
}

// The four numbers of a change-list entry (its id aside).
QList<int> Entry(const KvqrRowColChange& c) { return {c.nStartCol, c.nStartRow, c.nColCount, c.nRowCount}; }

// ---- The commands ------------------------------------------------------------------------

struct SheetFixture : qrtest::SheetWindow {
  explicit SheetFixture(int cols = 4, int rows = 5) {
    d = MakeTable(cols, rows);
    Show();
  }
  ~SheetFixture() { CKvqrRowColDlg::s_runHook = nullptr; }
  // Answers the next dialog with these texts (start row from 1).
  void Answer(const QString& row, const QString& col, const QString& rows, const QString& cols) {
    CKvqrRowColDlg::s_runHook = [=](CKvqrRowColDlg& dlg) {
      dlg.GetEdit(CKvqrRowColDlg::kStartRow)->setText(row);
      dlg.GetEdit(CKvqrRowColDlg::kStartCol)->setText(col);
      dlg.GetEdit(CKvqrRowColDlg::kRowCount)->setText(rows);
      dlg.GetEdit(CKvqrRowColDlg::kColCount)->setText(cols);
      return dlg.CheckAndApply();
    };
  }
};

TEST(QrRowColCommand, InsertRecordsASnapshotAndTheChangeBeforeChanging) {
  SheetFixture f;
  f.Answer("2", "B", "3", "1");
  ASSERT_TRUE(f.view.OnCmdMsg(43302));
  const CKvqrData& d = f.doc->m_qrData;
  EXPECT_EQ(d.m_nRowNum, 8);
  EXPECT_EQ(d.m_nColNum, 5);
  ASSERT_EQ(f.doc->m_undoSnapshots.size(), 1);
  EXPECT_EQ(f.doc->m_undoSnapshots[0].m_nRowNum, 5);  // the table as it was
  ASSERT_EQ(f.doc->m_rowColChanges.size(), 1);
  EXPECT_EQ(Entry(f.doc->m_rowColChanges[0]), (QList<int>{1, 1, 1, 3}));
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack[0].nKind, UNDO_SNAPSHOT);
  EXPECT_EQ(f.doc->m_undoStack[0].text, "1 1 1 3 ");
  // Undo brings the whole table back and takes the pending entry away;
  // redo does the change again.
  f.doc->m_qrData.m_nCurRow = 7;
  ASSERT_TRUE(f.doc->UndoStep(true));
  EXPECT_EQ(f.doc->m_qrData.m_arCell, MakeTable(4, 5).m_arCell);
  EXPECT_EQ(f.doc->m_qrData.m_arLineStyle, MakeTable(4, 5).m_arLineStyle);
  EXPECT_TRUE(f.doc->m_rowColChanges.isEmpty());
  ASSERT_TRUE(f.doc->UndoStep(false));
  EXPECT_EQ(f.doc->m_qrData.m_nRowNum, 8);
  ASSERT_EQ(f.doc->m_rowColChanges.size(), 1);
  EXPECT_EQ(Entry(f.doc->m_rowColChanges[0]), (QList<int>{1, 1, 1, 3}));
}

TEST(QrRowColCommand, NothingInsertedStillRecordsAStepAndDeleteRecordsNegativeCounts) {
  SheetFixture f;
  f.Answer("1", "A", "0", "0");
  f.view.OnInsertRowsCols();
  EXPECT_EQ(f.doc->m_qrData.m_arCell, MakeTable(4, 5).m_arCell);
  EXPECT_EQ(f.doc->m_rowColChanges.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);

  f.Answer("2", "C", "2", "1");
  f.view.OnDeleteRowsCols();
  EXPECT_EQ(f.doc->m_qrData.m_nRowNum, 3);
  EXPECT_EQ(f.doc->m_qrData.m_nColNum, 3);
  EXPECT_EQ(Entry(f.doc->m_rowColChanges.last()), (QList<int>{2, 1, -1, -2}));
  EXPECT_EQ(f.doc->m_undoStack.last().text, "2 1 -1 -2 ");

  // Cancelled: nothing at all.
  CKvqrRowColDlg::s_runHook = [](CKvqrRowColDlg&) { return false; };
  f.view.OnDeleteRowsCols();
  EXPECT_EQ(f.doc->m_undoStack.size(), 2);
}

TEST(QrRowColCommand, EnablingFollowsTheLimitsAndReadOnly) {
  SheetFixture f(60, 5);
  EXPECT_FALSE(f.view.CanInsertRowsCols());  // 60 columns
  f.doc->m_qrData = MakeTable(0, 0);
  EXPECT_TRUE(f.view.CanInsertRowsCols());  // also without rows and columns
  auto enabled = [&](int id) {
    CKvCmdUI ui(id);
    f.view.OnUpdateCmdUI(ui);
    return ui.IsEnabled();
  };
  EXPECT_TRUE(enabled(43302));
  EXPECT_FALSE(enabled(43317));  // nothing to delete
  f.doc->m_qrData = MakeTable(2, 2);
  EXPECT_TRUE(enabled(43317));
  f.doc->m_bReadOnly = true;
  EXPECT_FALSE(f.view.CanInsertRowsCols());
  EXPECT_FALSE(enabled(43302));
  EXPECT_FALSE(enabled(43317));
}

TEST(QrRowColCommand, DeletingRowsInSightKeepsThePanesInsideTheTable) {
  SheetFixture f(3, 60);
  f.view.OnVScroll(CKvqrSheetGeometry::SB_BOTTOM);
  ASSERT_EQ(f.view.Geometry().FirstRow(), 59);
  f.view.DeleteRowsCols(0, 10, 0, 50);
  EXPECT_EQ(f.doc->m_qrData.m_nRowNum, 10);
  EXPECT_LE(f.view.Geometry().FirstRow(), 9);
  f.view.repaint();  // paints without reading past the table
}

}  // namespace

// The sheet's mouse: hit tests and cursors, clicks with and without Shift
// and Ctrl, header selections, text and area drags, automatic scrolling,
// border drags (also across panes), the right button and the context menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "framework/kvcommands.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrsizedlg.h"
#include "report/view/kvqrview.h"
#include "report/view/sheetfixture.h"

namespace {

// 8 pixels a character, whatever the font.
class FakeMeasurer : public CKvqrTextMeasurer {
 public:
  QSize Extent(QStringView run, const KvLogFont& lf) const override {
    return {8 * static_cast<int>(run.size()), lf.lfHeight};
  }
  int FontHeight(const KvLogFont& lf) const override { return lf.lfHeight; }
  int Descent(const KvLogFont&) const override { return 0; }
};

// At 100 %: headers 30 wide and 20 high, columns (300) 113 pixels, rows (70)
// 26 pixels.
constexpr int kHeadW = 30, kHeadH = 20, kColW = 113, kRowH = 26;
int ColX(int c) { return kHeadW + kColW * c + kColW / 2; }
int RowY(int r) { return kHeadH + kRowH * r + kRowH / 2; }
int ColRight(int c) { return kHeadW + kColW * (c + 1); }
int RowBottom(int r) { return kHeadH + kRowH * (r + 1); }

void FillReport(CKvqrDoc* doc, int cols, int rows) {
  qrtest::FillSheet(doc->m_qrData, cols, rows, [](int, int) { return QStringLiteral("abcdefgh"); });
}

struct MouseFixture : qrtest::SheetWindow {
  explicit MouseFixture(int cols = 10, int rows = 60) {
    FillReport(doc, cols, rows);
    view.SetMeasurer(std::make_shared<FakeMeasurer>());
    Show();
  }
  CKvqrData& d() { return doc->m_qrData; }
  QWidget* vp() { return view.viewport(); }
  void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(vp(), Qt::LeftButton, mods, p);
  }
  void Press(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mousePress(vp(), Qt::LeftButton, mods, p);
  }
  void Move(QPoint p) { QTest::mouseMove(vp(), p); }
  void Release(QPoint p) { QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, p); }
  KvqrRect Area() { return {d().m_nSelAnchorCol, d().m_nSelAnchorRow, d().m_nSelEndCol, d().m_nSelEndRow}; }
};

TEST(QrMouse, HeaderHitTestsAndTheirCursors) {
  MouseFixture f;
  f.doc->m_qrData.m_arColWidth[3] = 0;  // column 3 starts where column 2 ends
  f.doc->m_qrData.m_arRowHeight[4] = 0;
  f.view.UpdateScrollSizes();
  struct Case {
    QPoint p;
    int kind, col, row, cursor, offset;
  } cases[] = {
      {{5, 5}, 1, -1, -1, 358, 0},                          // the corner
      {{ColX(1), 5}, 1, 1, -1, 358, 0},                     // a column header
      {{ColRight(0) - 4, 5}, 1, 0, -1, 358, 0},             // just left of the border zone
      {{ColRight(0) - 3, 5}, 2, 0, -1, 357, -3},            // the zone starts 3 pixels left
      {{ColRight(0) + 2, 5}, 2, 0, -1, 357, 2},             // and ends 2 pixels right
      {{ColRight(0) + 3, 5}, 1, 1, -1, 358, 0},
      {{ColRight(2) - 1, 5}, 2, 2, -1, 357, -1},            // left of an edge before a zero-width column
      {{ColRight(2), 5}, 3, 3, -1, 351, 0},                 // on or right of it: the zero-width column
      {{ColRight(2) + 2, 5}, 3, 3, -1, 351, 2},
      {{10, RowY(1)}, 1, -1, 1, 358, 0},                    // a row header
      {{10, RowBottom(1) - 3}, 2, -1, 1, 356, -3},
      {{10, RowBottom(1) + 2}, 2, -1, 1, 356, 2},
      {{10, RowBottom(3) - 1}, 2, -1, 3, 356, -1},
      {{10, RowBottom(3) + 1}, 3, -1, 4, 350, 1},           // the zero-height row below
      {{ColX(1), RowY(1)}, 0, -1, -1, -1, 0},               // a cell is no header
  };
  for (const Case& c : cases) {
    int col = 7, row = 7;
    QPoint resize;
    const int kind = f.view.HitTestHeaders(c.p, col, row, &resize);
    const std::string where = std::to_string(c.p.x()) + "," + std::to_string(c.p.y());
    EXPECT_EQ(kind, c.kind) << where;
    EXPECT_EQ(col, c.col) << where;
    EXPECT_EQ(row, c.row) << where;
    if (c.cursor >= 0) EXPECT_EQ(f.view.GetCursorId(), c.cursor) << where;
    if (c.kind >= 2) EXPECT_EQ(f.view.GetCursorId() >= 350, true);
  }
  // The offset between the mouse and the grabbed edge.
  int col = 0, row = 0;
  QPoint resize;
  f.view.HitTestHeaders({ColRight(0) + 2, 5}, col, row, &resize);
  EXPECT_EQ(resize.x(), ColRight(0));
  f.view.HitTestHeaders({10, RowBottom(1) - 3}, col, row, &resize);
  EXPECT_EQ(resize.y(), RowBottom(1));
}

TEST(QrMouse, CellHitTestsAndHoverCursors) {
  MouseFixture f(2, 3);  // the table ends inside the pane
  f.d().m_nCurCol = 1;
  f.d().m_nCurRow = 1;
  struct Case {
    QPoint p;
    int kind, col, row, cursor;
  } cases[] = {
      {{ColX(0), RowY(0)}, 10, 0, 0, 358},
      {{ColX(1), RowY(1)}, 11, 1, 1, 1},                   // the current cell: the I-beam
      {{ColRight(1) + 20, RowY(0)}, 0, 2, 0, 0},           // right of the last column
      {{ColX(0), RowBottom(2) + 20}, 0, 0, 3, 0},          // below the last row
      {{5, 5}, 0, -1, -1, 0},                              // not in the data area
  };
  for (const Case& c : cases) {
    int col = 0, row = 0;
    EXPECT_EQ(f.view.HitTestCells(c.p, col, row), c.kind) << c.p.x() << "," << c.p.y();
    if (c.kind) {
      EXPECT_EQ(col, c.col);
      EXPECT_EQ(row, c.row);
    }
    // Hovering sets the same cursor (the headers' own where no cell is).
    f.Move(c.p);
    if (c.kind || c.p == QPoint(ColRight(1) + 20, RowY(0))) EXPECT_EQ(f.view.GetCursorId(), c.cursor);
  }
  f.Move({5, 5});
  EXPECT_EQ(f.view.GetCursorId(), 358);  // the corner
}

TEST(QrMouse, AClickRightOfTheTableChangesNothing) {
  MouseFixture f(2, 3);
  f.d().m_nCurCol = 1;
  f.Click({ColRight(1) + 20, RowY(1)});
  EXPECT_EQ(f.d().m_nCurCol, 1);
  EXPECT_EQ(f.d().m_nCurRow, 0);
  EXPECT_EQ(f.view.m_nHitKind, 0);
  EXPECT_FALSE(f.view.m_bCaptured);
}

TEST(QrMouse, ClicksWithShiftAndCtrl) {
  MouseFixture f;
  f.Click({ColX(1), RowY(2)});
  EXPECT_EQ(f.d().m_nCurCol, 1);
  EXPECT_EQ(f.d().m_nCurRow, 2);
  EXPECT_EQ(f.d().m_nSelMode, 0);
  // Shift extends the area from its anchor.
  f.Click({ColX(2), RowY(5)}, Qt::ShiftModifier);
  EXPECT_EQ(f.d().m_nSelMode, 2);
  EXPECT_EQ(f.Area(), (KvqrRect{1, 2, 2, 5}));
  EXPECT_EQ(f.d().m_nCurCol, 1);
  // Ctrl keeps the area and starts a new one.
  f.Click({ColX(0), RowY(8)}, Qt::ControlModifier);
  ASSERT_EQ(f.d().m_arSelAreas.size(), 1);
  EXPECT_EQ(f.d().m_arSelAreas[0], (KvqrRect{1, 2, 2, 5}));
  EXPECT_EQ(f.Area(), (KvqrRect{0, 8, 0, 8}));
  // Shift+Ctrl extends like Shift.
  f.Click({ColX(1), RowY(9)}, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(f.Area(), (KvqrRect{0, 8, 1, 9}));
  EXPECT_EQ(f.d().m_arSelAreas.size(), 1);
  // A plain click forgets every area.
  f.Click({ColX(2), RowY(3)});
  EXPECT_TRUE(f.d().m_arSelAreas.isEmpty());
  EXPECT_EQ(f.d().m_nSelMode, 0);
  EXPECT_EQ(f.d().m_nCurCol, 2);
  EXPECT_EQ(f.d().m_nCurRow, 3);
}

TEST(QrMouse, HeaderAndCornerSelections) {
  MouseFixture f;
  f.Click({5, 5});
  EXPECT_EQ(f.d().m_nSelMode, 2);
  EXPECT_EQ(f.Area(), (KvqrRect{0, 0, 9, 59}));
  EXPECT_EQ(f.d().m_nCurCol, 0);
  EXPECT_EQ(f.d().m_nCurRow, 0);
  // A column header, dragged on to the next column.
  f.Press({ColX(1), 5});
  EXPECT_EQ(f.Area(), (KvqrRect{1, 0, 1, 59}));
  EXPECT_EQ(f.d().m_nCurCol, 1);
  f.Move({ColX(2), 5});
  EXPECT_EQ(f.Area(), (KvqrRect{1, 0, 2, 59}));
  f.Release({ColX(2), 5});
  EXPECT_TRUE(f.doc->IsCellSelected(2, -1));
  // A row header with Shift extends the rows over every column.
  f.Click({10, RowY(3)});
  EXPECT_EQ(f.Area(), (KvqrRect{0, 3, 9, 3}));
  f.Click({10, RowY(6)}, Qt::ShiftModifier);
  EXPECT_EQ(f.Area(), (KvqrRect{0, 3, 9, 6}));
  EXPECT_EQ(f.d().m_nCaretChar, 0);
}

TEST(QrMouse, DraggingIntoAndOutOfTheCurrentCell) {
  MouseFixture f;
  // A click on the current cell puts the caret under the mouse: the third
  // character starts 16 pixels after the text's left edge (cell + 3).
  f.Press({kHeadW + 3 + 20, RowY(0)});
  EXPECT_EQ(f.view.m_nHitKind, 11);
  EXPECT_EQ(f.d().m_nCaretChar, 2);
  EXPECT_EQ(f.d().m_nSelMode, 0);
  EXPECT_EQ(f.d().m_nTextSelStart, 2);
  // Dragging inside the cell selects text.
  f.Move({kHeadW + 3 + 44, RowY(0)});
  EXPECT_EQ(f.d().m_nSelMode, 1);
  EXPECT_EQ(f.d().m_nCaretChar, 5);
  EXPECT_EQ(f.d().m_nTextSelStart, 2);
  EXPECT_EQ(f.d().m_nTextSelEnd, 5);
  // Out to another cell: an area.
  f.Move({ColX(1), RowY(2)});
  EXPECT_EQ(f.d().m_nSelMode, 2);
  EXPECT_EQ(f.Area(), (KvqrRect{0, 0, 1, 2}));
  // Back onto the current cell: text again, the area shrunk to it.
  f.Move({kHeadW + 3 + 20, RowY(0)});
  EXPECT_EQ(f.d().m_nSelMode, 1);
  EXPECT_EQ(f.Area(), (KvqrRect{0, 0, 0, 0}));
  f.Release({kHeadW + 3 + 20, RowY(0)});
  EXPECT_FALSE(f.view.m_bCaptured);
  EXPECT_EQ(f.view.m_nHitKind, 0);
}

TEST(QrMouse, AClickClosesTheTypingRecord) {
  MouseFixture f;
  CKvqrUndoRec rec;
  rec.nKind = UNDO_TYPING;
  f.doc->PushUndoRecord(rec, true, true, true);
  f.Click({ColX(1), RowY(1)});
  EXPECT_EQ(f.doc->m_undoStack.last().nKind, UNDO_TEXT);
}

TEST(QrMouse, HoldingTheButtonBelowTheDataAreaScrolls) {
  MouseFixture f;
  f.Press({ColX(0), RowY(2)});
  const int bottom = f.vp()->height();
  f.Move({ColX(0), bottom - 2});  // the last row in sight
  f.Move({ColX(0), bottom + 10});
  const int firstRowAfterMove = f.view.Geometry().FirstRow();
  const int endAfterMove = f.d().m_nSelEndRow;
  // About one row a tick, for as long as the button is held: the ticks are
  // waited for, however slowly they come.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return f.d().m_nSelEndRow - endAfterMove >= 2 && f.view.Geometry().FirstRow() - firstRowAfterMove >= 2;
  }, 10000));
  EXPECT_EQ(f.d().m_nSelMode, 2);
  EXPECT_EQ(f.d().m_nSelAnchorRow, 2);
  f.Release({ColX(0), bottom + 10});
  const int end = f.d().m_nSelEndRow;
  QTest::qWait(250);
  EXPECT_EQ(f.d().m_nSelEndRow, end);  // the timer stopped with the button
}

TEST(QrMouse, AColumnHeaderDragScrollsSideways) {
  MouseFixture f;
  f.Press({ColX(0), 5});
  f.Move({f.vp()->width() - 2, 5});
  EXPECT_EQ(f.d().m_nSelEndCol, 3);
  f.Move({f.vp()->width() + 10, 5});
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.d().m_nSelEndCol >= 5 && f.view.Geometry().FirstCol() > 0; }, 10000));
  // Still whole columns.
  EXPECT_EQ(f.d().m_nSelAnchorRow, 0);
  EXPECT_EQ(f.d().m_nSelEndRow, 59);
  f.Release({f.vp()->width() + 10, 5});
}

// Drags the border at (x, y) of the headers to `to` and lets go there.
void DragBorder(MouseFixture& f, QPoint from, QPoint to) {
  f.Press(from);
  f.Move(to);
  f.Release(to);
}

TEST(QrMouse, RowAndColumnBorderDrags) {
  MouseFixture f;
  // Row 2 twenty pixels taller: 46 pixels are 121 tenths of a millimetre.
  DragBorder(f, {10, RowBottom(2)}, {10, RowBottom(2) + 20});
  EXPECT_EQ(f.d().m_arRowHeight[2], 121);
  EXPECT_EQ(f.d().m_arRowHeight[1], 70);
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack[0].nKind, UNDO_SIZES);
  EXPECT_EQ(f.doc->m_undoStack[0].text, "1 2 70\n");
  EXPECT_EQ(f.view.Geometry().RowHeight(2), 45);  // the panes took the new size
  // Grabbed 2 pixels right of a column's edge: the offset is kept.
  DragBorder(f, {ColRight(0) + 2, 5}, {ColRight(0) + 2 - 50, 5});
  EXPECT_EQ(f.d().m_arColWidth[0], 166);  // 63 pixels
  EXPECT_EQ(f.doc->m_undoStack.size(), 2);
  // Let go where it was grabbed: nothing, and no undo.
  DragBorder(f, {10, RowBottom(5)}, {10, RowBottom(5)});
  EXPECT_EQ(f.d().m_arRowHeight[5], 70);
  EXPECT_EQ(f.doc->m_undoStack.size(), 2);
  EXPECT_FALSE(f.view.IsResizeLineShown());
}

TEST(QrMouse, DraggingARowBorderAboveItsRowClosesIt) {
  MouseFixture f;
  // Row 2 spans 72..98; its bottom border dragged to 50 closes it and
  // leaves row 1 (46..72) 4 pixels high.
  DragBorder(f, {10, RowBottom(2)}, {10, 50});
  EXPECT_EQ(f.d().m_arRowHeight[2], 0);
  EXPECT_EQ(f.d().m_arRowHeight[1], 10);
  EXPECT_EQ(f.d().m_arRowHeight[0], 70);
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack[0].text, "1 1 70\n1 2 70\n");
  // The closed row is grabbed right of (below) its edge and pulled open.
  f.view.UpdateScrollSizes();
  const int edge = kHeadH + kRowH + 3;  // row 1 is 3 pixels now
  int col = 0, row = 0;
  QPoint resize;
  EXPECT_EQ(f.view.HitTestHeaders({10, edge + 1}, col, row, &resize), 3);
  EXPECT_EQ(row, 2);
  DragBorder(f, {10, edge + 1}, {10, edge + 1 + 26});
  EXPECT_EQ(f.d().m_arRowHeight[2], 68);
}

TEST(QrMouse, WholeRowSelectionsTakeTheDraggedSize) {
  MouseFixture f;
  // Rows 3 to 1 selected from the bottom up.
  f.Click({10, RowY(3)});
  f.Click({10, RowY(1)}, Qt::ShiftModifier);
  DragBorder(f, {10, RowBottom(2)}, {10, RowBottom(2) - 6});
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(f.d().m_arRowHeight[r], 52) << r;  // 20 pixels
  EXPECT_EQ(f.d().m_arRowHeight[4], 70);
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);
  // Whole columns alike.
  f.Click({ColX(0), 5});
  f.Click({ColX(1), 5}, Qt::ShiftModifier);
  DragBorder(f, {ColRight(0), 5}, {ColRight(0) - 13, 5});
  EXPECT_EQ(f.d().m_arColWidth[0], 263);
  EXPECT_EQ(f.d().m_arColWidth[1], 263);
  EXPECT_EQ(f.d().m_arColWidth[2], 300);
  // In an ordinary area only the dragged row changes.
  MouseFixture g;
  g.Click({ColX(0), RowY(1)});
  g.Click({ColX(1), RowY(4)}, Qt::ShiftModifier);
  DragBorder(g, {10, RowBottom(2)}, {10, RowBottom(2) - 6});
  EXPECT_EQ(g.d().m_arRowHeight[2], 52);
  EXPECT_EQ(g.d().m_arRowHeight[1], 70);
  EXPECT_EQ(g.d().m_arRowHeight[3], 70);
}

TEST(QrMouse, BorderDragsWorkOnReadOnlyReportsAndSize43305StaysEnabled) {
  MouseFixture f;
  f.doc->m_bReadOnly = true;
  DragBorder(f, {10, RowBottom(0)}, {10, RowBottom(0) + 10});
  EXPECT_NE(f.d().m_arRowHeight[0], 70);
  CKvCmdUI ui(43305);
  EXPECT_TRUE(f.view.OnUpdateCmdUI(ui));
  EXPECT_TRUE(ui.IsEnabled());
  MouseFixture empty(0, 0);
  CKvCmdUI none(43305);
  empty.view.OnUpdateCmdUI(none);
  EXPECT_FALSE(none.IsEnabled());
}

TEST(QrMouse, ABorderDragRunsThroughThePanesOfItsSplitterRow) {
  CKvqrDoc* doc = new CKvqrDoc;
  doc->m_bAutoDelete = false;
  FillReport(doc, 10, 50);
  {
    CKvqrChildFrm frame;
    ASSERT_TRUE(frame.OnCreateClient(doc, [] { return new CKvqrView; }));
    frame.resize(800, 600);
    frame.show();
    QApplication::processEvents();
    CKvqrPaneContainer* panes = frame.GetPanes();
    panes->Split(2, 2);
    QApplication::processEvents();
    CKvqrView* left = panes->Pane(0, 0);
    CKvqrView* right = panes->Pane(0, 1);
    CKvqrView* below = panes->Pane(1, 0);
    QTest::mousePress(left->viewport(), Qt::LeftButton, Qt::NoModifier, {10, RowBottom(1)});
    QTest::mouseMove(left->viewport(), {10, RowBottom(1) + 10});
    EXPECT_TRUE(left->IsResizeLineShown());
    EXPECT_TRUE(right->IsResizeLineShown());
    EXPECT_FALSE(below->IsResizeLineShown());
    EXPECT_EQ(right->GetResizePoint().y(), RowBottom(1) + 10);
    EXPECT_EQ(frame.GetPaneText(0), "2 行高：9.5毫米");
    QTest::mouseRelease(left->viewport(), Qt::LeftButton, Qt::NoModifier, {10, RowBottom(1) + 10});
    EXPECT_FALSE(left->IsResizeLineShown());
    EXPECT_FALSE(right->IsResizeLineShown());
    EXPECT_EQ(frame.GetPaneText(0), "");
    EXPECT_EQ(doc->m_qrData.m_arRowHeight[1], 94);  // 36 pixels
    EXPECT_EQ(doc->m_undoStack.size(), 1);
    for (CKvqrView* pane : panes->Panes()) EXPECT_EQ(pane->Geometry().RowHeight(1), 35);
    // A column border in the lower pane of the first column: the upper one
    // shows the line too.
    QTest::mousePress(left->viewport(), Qt::LeftButton, Qt::NoModifier, {ColRight(0), 5});
    QTest::mouseMove(left->viewport(), {ColRight(0) + 20, 5});
    EXPECT_TRUE(below->IsResizeLineShown());
    EXPECT_FALSE(right->IsResizeLineShown());
    QTest::mouseRelease(left->viewport(), Qt::LeftButton, Qt::NoModifier, {ColRight(0) + 20, 5});
    EXPECT_EQ(doc->m_qrData.m_arColWidth[0], 350);  // 133 pixels
    delete frame.widget();
  }
  delete doc;
}

TEST(QrMouse, TheRightButtonMovesTheCellOnlyWithoutASelection) {
  MouseFixture f;
  QTest::mouseClick(f.vp(), Qt::RightButton, Qt::NoModifier, {ColX(2), RowY(3)});
  EXPECT_EQ(f.d().m_nCurCol, 2);
  EXPECT_EQ(f.d().m_nCurRow, 3);
  EXPECT_FALSE(f.view.m_bCaptured);
  f.Click({ColX(1), RowY(5)}, Qt::ShiftModifier);
  QTest::mouseClick(f.vp(), Qt::RightButton, Qt::NoModifier, {ColX(0), RowY(0)});
  EXPECT_EQ(f.d().m_nCurCol, 2);
  EXPECT_EQ(f.Area(), (KvqrRect{2, 3, 1, 5}));
}

TEST(QrMouse, TheContextMenuEnablesItsItems) {
  MouseFixture f;
  auto enabled = [&f] {
    QMap<int, bool> on;
    QMenu* menu = f.view.CreateSheetContextMenu(&f.view);
    for (QAction* a : menu->actions())
      if (const int id = KvActionId(a)) on[id] = a->isEnabled();
    delete menu;
    return on;
  };
  QMap<int, bool> on = enabled();
  EXPECT_EQ(on.size(), 11);
  EXPECT_FALSE(on[57643]);  // nothing to undo
  EXPECT_FALSE(on[57635]);  // nothing selected to cut or copy
  EXPECT_FALSE(on[57634]);
  EXPECT_TRUE(on[43301]);
  EXPECT_TRUE(on[33359]);
  f.Click({ColX(1), RowY(1)}, Qt::ShiftModifier);
  on = enabled();
  EXPECT_TRUE(on[57635]);
  EXPECT_TRUE(on[57634]);
  EXPECT_FALSE(on[33359]);  // only without a selection
  f.doc->m_bReadOnly = true;
  on = enabled();
  EXPECT_FALSE(on[57635]);
  EXPECT_TRUE(on[57634]);  // copying changes nothing
  EXPECT_FALSE(on[43301]);
  EXPECT_FALSE(on[43318]);
  // A choice runs at the view: 43305 opens the size dialog.
  f.doc->m_bReadOnly = false;
  bool shown = false;
  CKvqrCellSizeDlg::s_runHook = [&shown](CKvqrCellSizeDlg&) {
    shown = true;
    return int(IDCANCEL);
  };
  CKvqrView::s_contextMenuHook = [](QMenu*, const QPoint&) { return 43305; };
  f.view.OnContextMenu(QPoint(100, 100));
  CKvqrView::s_contextMenuHook = nullptr;
  CKvqrCellSizeDlg::s_runHook = nullptr;
  EXPECT_TRUE(shown);
}

}  // namespace

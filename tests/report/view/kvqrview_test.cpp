// The pane window: scrolling without needless repaints, the caret, help.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "report/view/sheetfixture.h"

namespace {

// Runs a real sheet pane in a shown window over a document whose cells all read "x", then compares
// what the pane reports with what the document stores. Each test builds its own fixture, drives
// the view through scroll, cell or command calls, and reads the result from the paint count, the
// geometry, the caret rectangle or the document's data.
struct ViewFixture : qrtest::SheetWindow {
  explicit ViewFixture(int cols = 10, int rows = 60)
      : SheetWindow(cols, rows, [](int, int) { return QStringLiteral("x"); }) {
    Show();
  }
};

TEST(QrView, ScrollingThatChangesNothingDoesNotRepaint) {
  ViewFixture f;
  // Paints still pending from showing the window must happen before the count is taken, or they
  // could pass for repaints caused by scrolling.
  QApplication::processEvents();
  const int before = f.view.PaintCount();
  EXPECT_FALSE(f.view.OnVScroll(CKvqrSheetGeometry::SB_LINEUP));
  EXPECT_EQ(f.view.PaintCount(), before);
  // The count is read with no event processing in between, so the repaint has to be counted before
  // the call returns.
  EXPECT_TRUE(f.view.OnVScroll(CKvqrSheetGeometry::SB_LINEDOWN));
  EXPECT_GT(f.view.PaintCount(), before);
  EXPECT_EQ(f.view.verticalScrollBar()->value(), 26);  // the bar shows the first row's offset
}

TEST(QrView, ScrollBarStepsFollowTheSheetsRules) {
  ViewFixture f;
  f.view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(f.view.Geometry().FirstRow(), 1);
  EXPECT_EQ(f.view.verticalScrollBar()->value(), 26);
  f.view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
  // The 60 rows count from 0, so the maximum puts row 59 first.
  EXPECT_EQ(f.view.Geometry().FirstRow(), 59);
  // A delta of 360 is three standard wheel notches of 120, yet the first row only goes from 59 to
  // 58.
  QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.view.viewport(), &wheel);
  EXPECT_EQ(f.view.Geometry().FirstRow(), 58);  // one row, whatever the delta
}

TEST(QrView, TheCaretIsOurOwn) {
  ViewFixture f;
  f.view.setFocus();
  QApplication::processEvents();
  // The pane with the keyboard paints the current cell with the caret in it.
  EXPECT_TRUE(f.view.Geometry().GetCellRect(0, 0).contains(f.view.Geometry().ToLogical(f.view.CaretRect().topLeft())));
  f.view.SetCurrentCell(1, 2, false, 0);
  EXPECT_EQ(f.doc->m_qrData.m_nCurCol, 1);
  EXPECT_EQ(f.doc->m_qrData.m_nCurRow, 2);
  // A hidden caret reports its corner at (-100, -100), so any other corner means it is placed.
  EXPECT_NE(f.view.CaretRect().topLeft(), QPoint(-100, -100));
  // Scrolled out of sight: hidden.
  f.view.OnVScroll(CKvqrSheetGeometry::SB_PAGEDOWN);
  f.view.SetCurrentCell(1, 2, false, 0);
  EXPECT_EQ(f.view.CaretRect().topLeft(), QPoint(-100, -100));
  // Mode 2 sets the cell and places no caret.
  f.view.OnVScroll(CKvqrSheetGeometry::SB_TOP);
  // Taken after the return to the top, so the check compares with whatever the caret is at this
  // moment, shown or hidden.
  const QRect before = f.view.CaretRect();
  f.view.SetCurrentCell(3, 0, false, 2);
  EXPECT_EQ(f.doc->m_qrData.m_nCurCol, 3);
  EXPECT_EQ(f.view.CaretRect(), before);
}

TEST(QrView, AReadOnlyReportHasNoCaretAndEmptyReportsIgnoreEverything) {
  ViewFixture f;
  f.doc->m_bReadOnly = true;
  f.view.setFocus();
  QApplication::processEvents();
  f.view.SetCurrentCell(1, 1, false, 0);
  EXPECT_EQ(f.view.CaretRect().topLeft(), QPoint(-100, -100));

  // With 0 x 0 cells there is no cell (1, 1) to select, so the current column stays 0 and the
  // wheel reports nothing done.
  ViewFixture e(0, 0);
  e.view.SetCurrentCell(1, 1, false, 0);
  EXPECT_EQ(e.doc->m_qrData.m_nCurCol, 0);
  EXPECT_FALSE(e.view.OnMouseWheel(-120));
}

TEST(QrView, HelpKeywordAtTheCaret) {
  ViewFixture f(1, 1);
  CKvqrData& d = f.doc->m_qrData;
  // In "a+sum(b)" caret 5 stands just after the m and still finds "sum"; caret 9 lies past the end
  // of "abs" and finds it too.
  struct Case {
    QString text;
    int caret;
    QString want;
  } cases[] = {{"a+sum(b)", 5, "sum"}, {"a+#var", 2, "#"}, {"", 0, ""}, {"1+2", 3, ""}, {"abs", 9, "abs"}};
  for (const Case& c : cases) {
    d.m_arCell[0] = c.text;
    d.m_nCaretChar = c.caret;
    EXPECT_EQ(f.view.GetHelpKeyword(), c.want) << c.text.toStdString();
  }
  // The caret is still 9 from the last case, which did find a word, so the empty answer comes from
  // the selection mode.
  d.m_nSelMode = 2;
  d.m_arCell[0] = "sum";
  EXPECT_EQ(f.view.GetHelpKeyword(), "");
}

TEST(QrView, PanesOfASplitShareTheDocument) {
  ViewFixture f(3, 3);
  CKvqrView second;
  f.doc->AddView(&second);
  second.SetPane(0, 1, 2);
  second.resize(300, 200);
  second.OnInitialUpdate();
  EXPECT_EQ(second.GetPaneIndex(), 1);
  EXPECT_EQ(second.Geometry().GetHeaderSize(), QSize(0, 20));
  // The second pane is destroyed before the fixture, so it leaves the document while both still
  // exist.
  f.doc->RemoveView(&second);
}

}  // namespace

namespace {

TEST(QrView, EditStateCommands) {
  ViewFixture f(2, 2);
  CKvCmdUI sub(43314);
  f.view.OnUpdateCmdUI(sub);
  EXPECT_FALSE(sub.IsEnabled());  // F3 outside sub-table mode
  CKvCmdUI master(43313);
  f.view.OnUpdateCmdUI(master);
  EXPECT_TRUE(master.IsEnabled());
  EXPECT_EQ(master.GetCheck(), 1);

  QApplication::processEvents();
  const int before = f.view.PaintCount();
  f.view.OnCmdMsg(43313);  // already shown: no repaint
  EXPECT_EQ(f.view.PaintCount(), before);
  f.view.OnCmdMsg(43316);
  EXPECT_EQ(f.doc->m_nEditState, EDIT_FETCH_FORMULA);
  EXPECT_GT(f.view.PaintCount(), before);
  // The check mark has moved from 43313 to 43316 along with the edit state.
  CKvCmdUI fetch(43316);
  f.view.OnUpdateCmdUI(fetch);
  EXPECT_EQ(fetch.GetCheck(), 1);
}

}  // namespace

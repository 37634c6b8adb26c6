// The report window's frame: bars, the format bar's items and pane splits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QStatusBar>
#include <QToolBar>

#include "framework/kvcommands.h"
#include "framework/kvlockkeys.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"

namespace {

// A sheet of 10 columns and 50 rows, larger than the 800 by 600 window in both directions, so the
// panes have room to scroll. The 500 cells are 10 * 50.
struct FrameFixture {
  CKvqrDoc* doc = new CKvqrDoc;
  CKvqrChildFrm frame;
  FrameFixture() {
    doc->m_bAutoDelete = false;
    CKvqrData& d = doc->m_qrData;
    d.m_nColNum = 10;
    d.m_nRowNum = 50;
    d.m_arColWidth = QList<int>(10, 300);
    d.m_arRowHeight = QList<int>(50, 70);
    d.m_arCell = QStringList(500, "x");
    EXPECT_TRUE(frame.OnCreateClient(doc, [] { return new CKvqrView; }));
    frame.resize(800, 600);
    frame.show();
    QApplication::processEvents();
  }
  // The frame's widget is deleted before the document, which the fixture owns because
  // m_bAutoDelete is off.
  ~FrameFixture() {
    delete frame.widget();
    delete doc;
  }
};

TEST(QrFrame, TheStatusBarPanes) {
  FrameFixture f;
  ASSERT_TRUE(f.frame.GetStatusBar());
  f.frame.SetPaneText(2, "B3");
  EXPECT_EQ(f.frame.GetPaneText(2), "B3");
  // The lock keys' panes show the keyboard's state: empty where the
  // platform cannot tell, as here.
  CKvIdle::RunNow();
  EXPECT_EQ(f.frame.GetPaneText(3), "");
  EXPECT_EQ(f.frame.GetPaneText(4), "");
  const KvLockKeysHook previous = KvSetLockKeysHook([] { return KvLockKeys{true, false, true}; });
  CKvIdle::RunNow();
  EXPECT_EQ(f.frame.GetPaneText(3), "");
  EXPECT_EQ(f.frame.GetPaneText(4), "数字");
  // The hook is not part of the fixture and would outlast this test, so the former one is put
  // back.
  KvSetLockKeysHook(previous);
}

TEST(QrFrame, TheFormatBarHasItsTwentyEightItems) {
  FrameFixture f;
  CKvqrFormatBar* bar = f.frame.GetFormatBar();
  EXPECT_EQ(bar->actions().size(), 28);  // buttons, gaps and boxes
  EXPECT_TRUE(bar->FontNameBox()->isEditable());
  EXPECT_TRUE(bar->FontSizeBox()->isEditable());
  EXPECT_FALSE(bar->ZoomBox()->isEditable());  // a drop-down list
  EXPECT_EQ(bar->FontNameBox()->width(), 110);
  EXPECT_EQ(bar->ZoomBox()->width(), 55);
  // Stops the test here on a null action, which the next line would dereference.
  ASSERT_TRUE(bar->ActionOf(32787));
  EXPECT_TRUE(bar->ActionOf(32787)->isCheckable());
  EXPECT_EQ(bar->ActionOf(43331)->toolTip(), "跨栏分散居中");
  EXPECT_FALSE(bar->ActionOf(43336)->isCheckable());  // border presets are buttons
}

TEST(QrFrame, SplittingIntoTwoAndFourPanes) {
  FrameFixture f;
  CKvqrPaneContainer* panes = f.frame.GetPanes();
  EXPECT_EQ(panes->Panes().size(), 1);
  EXPECT_EQ(f.doc->GetViews().size(), 1);
  // Scrolled before the split, so the new pane has a first row other than 0 to take over.
  panes->Pane(0, 0)->OnVScroll(CKvqrSheetGeometry::SB_PAGEDOWN);
  const int firstRow = panes->Pane(0, 0)->Geometry().FirstRow();
  panes->Split(1, 2);
  EXPECT_EQ(f.doc->GetViews().size(), 2);
  // Panes are numbered row by row: (0, 1) is 1 and (1, 1) is 3.
  EXPECT_EQ(panes->Pane(0, 1)->GetPaneIndex(), 1);
  EXPECT_EQ(panes->Pane(0, 1)->Geometry().FirstRow(), firstRow);  // one row: one first row
  panes->Split(2, 2);
  EXPECT_EQ(f.doc->GetViews().size(), 4);
  EXPECT_EQ(panes->Pane(1, 1)->GetPaneIndex(), 3);
  // Headers are shown along the outer sides: the lower right pane has none, the lower left keeps
  // the 30 pixels of row headers without column headers.
  EXPECT_EQ(panes->Pane(1, 1)->Geometry().GetHeaderSize(), QSize(0, 0));
  EXPECT_EQ(panes->Pane(1, 0)->Geometry().GetHeaderSize(), QSize(30, 0));

  panes->Pane(1, 0)->OnHScroll(CKvqrSheetGeometry::SB_LINERIGHT);
  EXPECT_EQ(panes->Pane(0, 0)->Geometry().FirstCol(), 1);  // one column: one first column
  EXPECT_EQ(panes->Pane(0, 1)->Geometry().FirstCol(), 0);
  // The lower row of panes starts at row 0 and scrolls by itself, so one line down gives 1 and the
  // upper panes stay at firstRow.
  panes->Pane(1, 1)->OnVScroll(CKvqrSheetGeometry::SB_LINEDOWN);
  EXPECT_EQ(panes->Pane(1, 0)->Geometry().FirstRow(), 1);
  EXPECT_EQ(panes->Pane(0, 0)->Geometry().FirstRow(), firstRow);

  // Back to one pane: the other three views must also leave the document's list.
  panes->Split(1, 1);
  QApplication::processEvents();
  EXPECT_EQ(f.doc->GetViews().size(), 1);
}

}  // namespace

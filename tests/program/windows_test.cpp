// The document windows in the real main frame: whichever windows open and
// close, in whatever order, the menu bar, the main frame's bars and the
// template box are those of the window now active (or of the main frame
// alone once none is left); 文件 → 关闭 closes every kind of window with its
// save question; the window menu lists the open windows.
#include "programfixture.h"

#include <QStatusBar>
#include <QTest>
#include <QToolBar>

using namespace programtest;

namespace {

// What the main window shows around its documents.
struct FrameState {
  QStringList titles;
  bool toolBar = false;
  bool statusBar = false;
  bool templateBox = false;
  bool operator==(const FrameState&) const = default;
};

void PrintTo(const FrameState& s, std::ostream* os) {
  *os << s.titles.join(' ').toStdString() << " tool=" << s.toolBar << " status=" << s.statusBar
      << " box=" << s.templateBox;
}

class WindowsAndMenus : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    main->show();
    main->activateWindow();
    Settle();
  }

  FrameState State() {
    Settle();
    FrameState s;
    s.titles = MenuTitles();
    s.toolBar = main->GetToolBar()->isVisible();
    s.statusBar = main->GetStatusBarWidget()->isVisible();
    s.templateBox = owned->IsTemplateBoxVisible();
    return s;
  }
  // A key as the user presses it, to the widget with the focus.
  void Press(int key, Qt::KeyboardModifiers modifiers) {
    main->activateWindow();
    QApplication::processEvents();
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : main;
    QTest::keyClick(to, Qt::Key(key), modifiers);
    Settle();
  }
};

// Ctrl+O in a fee list closes it and opens it again after its open dialog:
// the main window looks as it did with the first list, and as it did before
// any window once the list is closed.
TEST_F(WindowsAndMenus, ReopeningAFeeListKeepsTheMainWindowAsForTheFirstList) {
  const FrameState alone = State();
  ASSERT_TRUE(alone.toolBar && alone.statusBar && alone.templateBox) << testing::PrintToString(alone);
  for (int id : {223, 222}) {  // 欠费客户明细表, 收费明细表
    SCOPED_TRACE(id);
    CKvDocumentBase* first = OpenFeeWindow(id);
    ASSERT_TRUE(first);
    const FrameState withList = State();
    EXPECT_EQ(withList.titles, QStringList({"文件(&F)", "编辑(&E)", "设置(&S)", "查看(&V)", "窗口(&W)", "帮助(&H)"}));
    EXPECT_FALSE(withList.toolBar || withList.statusBar || withList.templateBox) << testing::PrintToString(withList);

    Press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(Windows().size(), 1);
    EXPECT_NE(main->GetActiveDocument(), first);  // the list opened again
    EXPECT_EQ(State(), withList);

    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(State(), alone);
  }
}

// A report beside a fee list, and the operation log: the bar is that of the
// active window as it is when that window opens alone, closing in either
// order.
TEST_F(WindowsAndMenus, MenusAndBarsFollowTheActiveWindowClosingInEitherOrder) {
  boxes.fallback = KVID_NO;  // a new report is not saved
  const FrameState alone = State();
  ASSERT_TRUE(OpenFeeWindow(222));
  const FrameState list = State();
  CloseAll();
  ASSERT_TRUE(OpenReport(true));
  const FrameState report = State();
  CloseAll();
  ASSERT_EQ(State(), alone);
  EXPECT_FALSE(list.toolBar || list.statusBar || list.templateBox);
  EXPECT_FALSE(report.toolBar || report.statusBar || report.templateBox);

  // The operation log (its template has no menu of its own) merges the
  // same document menus as the lists.
  ASSERT_TRUE(main->RouteCommand(43115));  // 查看日志
  Settle();
  EXPECT_EQ(State(), list);
  CloseAll();
  EXPECT_EQ(State(), alone);

  for (bool reportFirst : {true, false}) {
    SCOPED_TRACE(reportFirst ? "the report closes first" : "the list closes first");
    ASSERT_TRUE(OpenFeeWindow(222));
    ASSERT_TRUE(OpenReport(true));
    EXPECT_EQ(State(), report);
    main->GetMdiArea()->activatePreviousSubWindow();
    EXPECT_EQ(State(), list);
    if (reportFirst) main->GetMdiArea()->activateNextSubWindow();
    // Closing the active window makes the other one active.
    Press(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(Windows().size(), 1);
    EXPECT_EQ(State(), reportFirst ? list : report);
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(State(), alone);
  }
}

}  // namespace

// Documents, views, templates and frames: routing order, titles, menus of
// the active template, closing and failures.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "res/kvresources.h"

namespace {

// Commands, closing, titles and menus are tried here on small document, view and frame classes.
// The ids from kCmd up overlap: the view maps +0, the document +0 and +1, the child frame +0 to
// +2, the main frame +3, the application +4, and nobody +5. Each handler appends its owner's name
// to g_log, so the log tells which link answered. The fixture opens its documents through one
// template, and tests flush deferred deletes before checking what is left.
constexpr int kCmd = 40000;  // mapped by every link of the chain
QStringList g_log;

class Doc : public CKvDocumentBase {
 public:
  Doc() {
    MapCommand(kCmd, [] { g_log << "doc"; });
    MapCommand(kCmd + 1, [] { g_log << "doc"; });
  }
  // The suffix is tested first, so a path ending in "bad" fails before the base class is called.
  bool OnOpenDocument(const QString& path) override { return !path.endsWith("bad") && CKvDocumentBase::OnOpenDocument(path); }
  // While the flag is set this answers false, which vetoes closing a child frame and also the main
  // window.
  bool SaveModified() override { return !m_bRefuseClose; }
  bool m_bRefuseClose = false;
};

class View : public CKvWidgetView {
 public:
  View() {
    setFocusPolicy(Qt::StrongFocus);
    MapCommand(kCmd, [] { g_log << "view"; });
  }
  void OnInitialUpdate() override { ++m_nInitial; }
  void OnUpdate(CKvViewBase*, int hint, QObject*) override { m_nLastHint = hint; }
  int m_nInitial = 0;
  // Starts at a value no test sends, so a missing update cannot pass for hint 7.
  int m_nLastHint = -1;
};

class Child : public CKvChildFrameBase {
 public:
  Child() {
    MapCommand(kCmd, [] { g_log << "child"; });
    MapCommand(kCmd + 1, [] { g_log << "child"; });
    MapCommand(kCmd + 2, [] { g_log << "child"; });
  }
};

class Main : public CKvFrameBase {
 public:
  Main() {
    MapCommand(kCmd + 3, [] { g_log << "main"; });
  }
};

class App : public CKvCmdTarget {
 public:
  App() { MapCommand(kCmd + 4, [] { g_log << "app"; }); }
};

class DocViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    // The target is registered globally by address, so TearDown has to clear it before the member
    // app is destroyed.
    KvSetAppCmdTarget(&app);
    main.resize(800, 600);
    main.show();
  }
  void TearDown() override { KvSetAppCmdTarget(nullptr); }
  // Deferred deletes normally wait for an event loop, and none runs between a test's statements.
  // Tests that expect a document or window to be gone flush twice, which also covers a delete
  // posted during the first pass.
  static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Members are destroyed in reverse order: the template first, then the main frame, then the
  // application target.
  App app;
  Main main;
  CKvDocTemplateBase tmpl{IDM_DIALOG_CONTEXT, [] { return new Doc; }, [] { return new Child; },
                          [] { return new View; }};
};

TEST_F(DocViewTest, CommandsGoToViewDocumentChildFrameMainFrameApplicationInOrder) {
  ASSERT_NE(tmpl.OpenDocumentFile(""), nullptr);
  // The first link that maps an id ends the routing: kCmd logs only "view", though the document
  // and child frame map it too. Six ids therefore leave five entries, and the last one returns
  // false.
  for (int id = kCmd; id <= kCmd + 5; ++id) EXPECT_EQ(main.RouteCommand(id), id != kCmd + 5);
  EXPECT_EQ(g_log, QStringList({"view", "doc", "child", "main", "app"}));
  // The chain's update: a command nobody maps is disabled.
  CKvIdle::RunNow();
  EXPECT_TRUE(main.GetCommands()->Action(kCmd + 4)->isEnabled());
  // Asked for before the idle pass, so that the pass has an action to disable.
  main.GetCommands()->Action(kCmd + 5);
  CKvIdle::RunNow();
  EXPECT_FALSE(main.GetCommands()->FindAction(kCmd + 5)->isEnabled());
}

TEST_F(DocViewTest, WithoutChildFramesTheMainFrameAndApplicationRemain) {
  EXPECT_FALSE(main.RouteCommand(kCmd));
  EXPECT_TRUE(main.RouteCommand(kCmd + 4));
  EXPECT_EQ(main.GetCommandChain(), KvCmdChain({&main, &app}));
}

TEST_F(DocViewTest, ActiveFrameDecidesTheChainAndTheTitles) {
  main.SetTitle("晴川宇");
  CKvDocumentBase* d1 = tmpl.OpenDocumentFile("");
  CKvDocumentBase* d2 = tmpl.OpenDocumentFile("/tmp/x/2026.wtd");
  ASSERT_TRUE(d1 && d2);
  EXPECT_EQ(d1->GetTitle(), "无标题1");
  EXPECT_EQ(d2->GetTitle(), "2026.wtd");
  EXPECT_EQ(main.GetActiveDocument(), d2);
  // The active document is known at once, but the window title is checked only after an idle pass.
  CKvIdle::RunNow();
  EXPECT_EQ(main.windowTitle(), "晴川宇 - 2026.wtd");

  CKvChildFrameBase* f1 = d1->GetFrames().value(0);
  main.GetMdiArea()->setActiveSubWindow(f1);
  EXPECT_EQ(main.GetActiveDocument(), d1);
  EXPECT_EQ(main.GetActiveView(), d1->GetViews().value(0));
  CKvIdle::RunNow();
  EXPECT_EQ(main.windowTitle(), "晴川宇 - 无标题1");
  EXPECT_EQ(f1->windowTitle(), "无标题1");
}

TEST_F(DocViewTest, ViewsGetInitialAndLaterUpdates) {
  CKvDocumentBase* doc = tmpl.OpenDocumentFile("");
  auto* view = static_cast<View*>(doc->GetViews().value(0));
  EXPECT_EQ(view->m_nInitial, 1);
  doc->UpdateAllViews(nullptr, 7);
  EXPECT_EQ(view->m_nLastHint, 7);
  // The view passed as sender is skipped, so its hint stays 7 and does not become 8.
  doc->UpdateAllViews(view, 8);
  EXPECT_EQ(view->m_nLastHint, 7);
}

TEST_F(DocViewTest, ClosingTheLastFrameDeletesTheDocumentUnlessSaveModifiedRefuses) {
  auto* doc = static_cast<Doc*>(tmpl.OpenDocumentFile(""));
  // A QPointer turns null when its object is deleted, so the check never touches a dead document.
  QPointer<CKvDocumentBase> guard(doc);
  CKvChildFrameBase* frame = doc->GetFrames().value(0);
  ASSERT_NE(frame, nullptr);

  doc->m_bRefuseClose = true;
  EXPECT_FALSE(frame->close());
  // Flushing after the refusal shows that no delete was left pending.
  Flush();
  EXPECT_TRUE(guard);

  doc->m_bRefuseClose = false;
  EXPECT_TRUE(frame->close());
  Flush();
  Flush();
  EXPECT_FALSE(guard);
  EXPECT_TRUE(tmpl.GetDocuments().isEmpty());
  EXPECT_TRUE(main.GetMdiArea()->subWindowList().isEmpty());
}

TEST_F(DocViewTest, CloseDocumentClosesEveryFrame) {
  CKvDocumentBase* doc = tmpl.OpenDocumentFile("");
  QPointer<CKvDocumentBase> guard(doc);
  // A second frame on the same document.
  CKvChildFrameBase* second = tmpl.CreateNewFrame(doc);
  tmpl.InitialUpdateFrame(second, doc);
  EXPECT_EQ(doc->GetFrames().size(), 2);
  CKvIdle::RunNow();
  // With two frames on one document the title gains the frame's number; a single frame shows the
  // bare title.
  EXPECT_EQ(second->windowTitle(), doc->GetTitle() + ":2");
  doc->OnCloseDocument();
  Flush();
  Flush();
  EXPECT_FALSE(guard);
  EXPECT_TRUE(main.GetMdiArea()->subWindowList().isEmpty());
}

TEST_F(DocViewTest, FailedOpenLeavesNothingBehind) {
  EXPECT_EQ(tmpl.OpenDocumentFile("/tmp/bad"), nullptr);
  Flush();
  EXPECT_TRUE(tmpl.GetDocuments().isEmpty());
  EXPECT_TRUE(main.GetMdiArea()->subWindowList().isEmpty());
}

TEST_F(DocViewTest, MainFrameClosesOnlyWhenEveryChildFrameAgrees) {
  auto* doc = static_cast<Doc*>(tmpl.OpenDocumentFile(""));
  doc->m_bRefuseClose = true;
  EXPECT_FALSE(main.close());
  doc->m_bRefuseClose = false;
  EXPECT_TRUE(main.close());
}

TEST_F(DocViewTest, MenuOfTheActiveTemplateReplacesTheFramesOwn) {
  // The template's resource (301) has a menu table of one popup; the frame's (128) four.
  main.LoadFrame(IDR_MAINFRAME);
  EXPECT_EQ(main.menuBar()->actions().size(), 4);
  tmpl.OpenDocumentFile("");
  // Fatal on mismatch, because the next line indexes the first action.
  ASSERT_EQ(main.menuBar()->actions().size(), 1);
  EXPECT_EQ(main.menuBar()->actions()[0]->text(), "对话框");
}

TEST_F(DocViewTest, CtrlF4ClosesTheActiveDocumentWindowAskingItsDocument) {
  main.LoadFrame(IDR_MAINFRAME);
  QApplication::setActiveWindow(&main);
  // Key shortcuts and keyboard focus depend on an active window, so the test stops here if
  // activation fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  auto* doc = static_cast<Doc*>(tmpl.OpenDocumentFile(""));
  QPointer<CKvChildFrameBase> frame = doc->GetFrames().value(0);
  ASSERT_TRUE(frame);
  // A document window shows the program's picture, not Qt's.
  EXPECT_FALSE(frame->windowIcon().isNull());
  // Copies of a QIcon share one cache key, so equality means the very same icon, not a lookalike.
  EXPECT_EQ(frame->windowIcon().cacheKey(), main.windowIcon().cacheKey());

  doc->m_bRefuseClose = true;
  // The key goes to the main frame when no widget has the focus, as keyClick needs a widget.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &main, Qt::Key_F4, Qt::ControlModifier);
  Flush();
  EXPECT_TRUE(frame);
  EXPECT_EQ(main.GetMdiArea()->subWindowList().size(), 1);
  doc->m_bRefuseClose = false;
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &main, Qt::Key_F4, Qt::ControlModifier);
  Flush();
  Flush();
  EXPECT_FALSE(frame);
  EXPECT_TRUE(main.GetMdiArea()->subWindowList().isEmpty());
}

}  // namespace

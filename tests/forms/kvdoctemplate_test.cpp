/*
 * Drives the document template from the module's template list: a test selects an entry, runs a
 * list command or a module call, flushes the event queue and then reads the outcome. The outcome
 * is seen from several sides: visible MDI windows, the template's document list, the main frame's
 * bars and menus, and the notes written to the log. Script() stands for the open dialog, giving
 * its answer and rows and counting how often it was asked. Hooks replace the property sheet and
 * the log query dialog, so no test waits for a user.
 */
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolBar>

#include "forms/kvlogdoc.h"
#include "formsfixture.h"
#include "framework/kvcommands.h"
#include "framework/kvmenus.h"
#include "res/kvresources.h"
#include "support/testsupport.h"

namespace {

using formstest::FormsTest;
using formstest::Script;
using formstest::TestFormDoc;

// Starts each test with one tool bar shown and the status bar hidden. The difference matters: code
// that simply showed every bar after the last close would pass with the tool bar alone, but fails
// on the status bar.
class TemplateTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    app.MakeMainFrame();
    main = app.GetMainFrame();
    // The main frame's own bars, one of them hidden by the user.
    toolBar = main->addToolBar("main tools");
    toolBar->show();
    main->statusBar()->hide();
    list = app.module->GetTemplateList();
    ASSERT_NE(list, nullptr);
    list->Refill();
    // Precondition for the later isHidden() checks: a tool bar already hidden here would make them
    // pass without any document window hiding it.
    ASSERT_FALSE(toolBar->isHidden());
  }
  // Takes ids instead of a row: FindItem turns the pair into the index the logic selects by.
  // PushSelection has to follow, as it does after each change of the logic's selection in these
  // tests.
  void Select(int moduleId, int entryId) {
    list->Logic()->SetSelection({list->Logic()->FindItem(moduleId, entryId)});
    list->PushSelection();
  }
  // isVisible() is true only when the parents are visible too, so this counts windows a user could
  // see and leaves out those closed but not yet deleted.
  QList<QMdiSubWindow*> Windows() {
    QList<QMdiSubWindow*> out;
    for (QMdiSubWindow* w : main->GetMdiArea()->subWindowList())
      if (w->isVisible()) out.append(w);
    return out;
  }
  // Two steps are needed because processEvents() outside a running event loop does not carry out
  // deleteLater(). The second call deletes such objects, so closed windows are really gone before
  // a check.
  static void Flush() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CKvMainFrm* main = nullptr;
  QToolBar* toolBar = nullptr;
  CKvTemplateList* list = nullptr;
};

// A second module is initialised and added first, so that a log template registered per module
// would show up as two entries under type 0.
TEST_F(TemplateTest, TheLogTemplateIsRegisteredOnce) {
  auto* second = new formstest::TestFormModule(51);
  second->Initialize();
  app.AddDataType(second, nullptr);
  const QList<CKvDocTemplate*> log = CFormDataType::TemplatesOf(0);
  ASSERT_EQ(log.size(), 1);
  EXPECT_EQ(log[0]->m_nModuleId, 990);
  ASSERT_EQ(log[0]->m_entries.size(), 1);
  EXPECT_EQ(log[0]->m_entries[0].sName, "操作日志");
  EXPECT_EQ(log[0]->m_entries[0].sTitle, "操作日志查询");
  EXPECT_EQ(log[0]->m_entries[0].sCode, "0001");
  EXPECT_EQ(log[0]->m_entries[0].nOpenOnly, 1);
  // The module's own lookups see only its templates.
  EXPECT_EQ(app.module->GetEntryIndex(502, 0), 1);
  // Entry indexes run on across the module's templates: 501 has the one entry at index 0, so (502,
  // 0) is index 1 and index 2 is past the end. Past the end the result is null, and null output
  // pointers are accepted.
  CFormEntry e;
  int moduleId = 0;
  EXPECT_EQ(app.module->GetEntryAt(1, &moduleId, &e), Template(502));
  EXPECT_EQ(moduleId, 502);
  EXPECT_EQ(e.sName, "固定表");
  EXPECT_EQ(app.module->GetEntryAt(2, nullptr, nullptr), nullptr);
  EXPECT_EQ(app.module->FindTemplate(990), nullptr);
}

// The refusal is checked through the command and through the direct call, since NewEntry() can be
// reached without RunCommand. The dialog count of 0 shows that both stop before asking anything.
TEST_F(TemplateTest, NewOnAnOpenOnlyEntryOrWithTwoSelectedDoesNothing) {
  Select(502, 0);
  EXPECT_FALSE(list->RunCommand(kCmdNewItem));
  app.module->NewEntry();
  list->Logic()->SetSelection({0, 1});
  list->PushSelection();
  EXPECT_EQ(app.module->OpenSelectedEntry(true, false), 2);
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_EQ(Script().asked, 0);
}

TEST_F(TemplateTest, OpenMakesAMaximisedWindowWithItsOwnBars) {
  // The fourth cell is supplied empty, so the "6" found there after opening cannot come from the
  // data.
  Script().rows = {{"2", "3", "甲", ""}};
  Select(501, 0);
  ASSERT_TRUE(list->RunCommand(kCmdOpenItem));
  Flush();
  ASSERT_EQ(Windows().size(), 1);
  auto* frame = qobject_cast<CFormChildFrm*>(Windows()[0]);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_EQ(frame->m_nFrameResourceId, 501);
  EXPECT_EQ(frame->GetPaneText(1), "操作：101,管理员");
  EXPECT_NE(frame->GetToolBar(), nullptr);
  EXPECT_EQ(KvGetCtrlId(frame->GetStatusBar()), 59393);
  auto* doc = dynamic_cast<TestFormDoc*>(frame->GetActiveDocument());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "测试表");
  EXPECT_EQ(doc->m_rows[0][3], "6");  // computed on open
  EXPECT_EQ(Script().asked, 1);
  // The main bars are hidden, and the template box.
  EXPECT_TRUE(toolBar->isHidden());
  EXPECT_FALSE(app.IsTemplateBoxVisible());
  EXPECT_EQ(LogNotes(13), QStringList({"打开文档：测试表"}));

  // The document menus are merged (what is merged: MenuMergeWithTheMainMenu).
  EXPECT_TRUE(KvFormMenusMerged(main->menuBar()));

  // A second window keeps the bars hidden; New writes code 12.
  Select(501, 0);
  app.module->NewEntry();
  Flush();
  EXPECT_EQ(Windows().size(), 2);
  EXPECT_TRUE(toolBar->isHidden());
  EXPECT_EQ(LogNotes(12), QStringList({"新建文档：测试表"}));
}

// The dialog is asked once and refuses. By then nothing may remain: no window, no document in the
// template's list, no hidden bar and no log note.
TEST_F(TemplateTest, CancellingTheOpenDialogLeavesNothing) {
  Script().answer = false;
  Select(501, 0);
  app.module->OpenEntry();
  Flush();
  EXPECT_EQ(Script().asked, 1);
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_TRUE(Template(501)->GetDocuments().isEmpty());
  EXPECT_FALSE(toolBar->isHidden());
  EXPECT_TRUE(LogNotes(13).isEmpty());
}

TEST_F(TemplateTest, ClosingTheLastWindowRestoresTheBarsAsTheyWere) {
  Select(501, 0);
  app.module->OpenEntry();
  Select(501, 0);
  app.module->OpenEntry();
  Flush();
  // A copy of the list, taken while both documents are open, so docs[1] can still be reached after
  // the first close has changed the template's own list.
  const QList<CKvDocumentBase*> docs = Template(501)->GetDocuments();
  ASSERT_EQ(docs.size(), 2);
  EXPECT_TRUE(toolBar->isHidden());

  qobject_cast<CKvDoc*>(docs[0])->OnFileClose();
  Flush();
  EXPECT_TRUE(toolBar->isHidden());  // another window is still open
  qobject_cast<CKvDoc*>(docs[1])->OnFileClose();
  Flush();
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_FALSE(toolBar->isHidden());
  EXPECT_TRUE(main->statusBar()->isHidden());  // the user's choice is kept
  EXPECT_TRUE(app.IsTemplateBoxVisible());
  EXPECT_FALSE(KvFormMenusMerged(main->menuBar()));
  // The list was refilled and the entry is selected again.
  list->PullSelection();
  EXPECT_EQ(list->Logic()->GetSelection(), QList<int>({list->Logic()->FindItem(501, 0)}));
}

TEST_F(TemplateTest, PropertiesOnlyShowsTheSheetAndLeavesNoDocument) {
  int shown = 0;
  // Runs in place of the sheet. Four visible columns show that the document is already set up at
  // this point, although the open dialog was not asked.
  KvSetFormPropertySheetRunner([&](CKvDoc* doc, const QString& caption) {
    ++shown;
    EXPECT_EQ(caption, "文档属性");
    EXPECT_EQ(doc->m_nVisibleCols, 4);
  });
  Select(501, 0);
  ASSERT_TRUE(list->RunCommand(kCmdDocProperties));
  Flush();
  // The hook holds a reference to the local `shown`, so it must be removed before this test
  // returns.
  KvSetFormPropertySheetRunner(nullptr);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Script().asked, 0);
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_TRUE(Template(501)->GetDocuments().isEmpty());
  EXPECT_TRUE(LogNotes(13).isEmpty());
  EXPECT_TRUE(app.IsTemplateBoxVisible());
}

TEST_F(TemplateTest, AnEntryWithoutTheRightDoesNothing) {
  GrantRights({"5002"});
  list->Refill();
  Select(501, 0);
  EXPECT_FALSE(list->RunCommand(kCmdOpenItem));
  app.module->OpenEntry();
  Flush();
  EXPECT_TRUE(Windows().isEmpty());
}

TEST_F(TemplateTest, TheLogViewerOpensTheLogEntryEachTime) {
  // The query dialog answers with the current run's task.
  CKvLogQueryDlg::s_runHook = [this](CKvLogQueryDlg* dlg) {
    dlg->m_logic.m_task.nTask = app.GetLogTask()->nTask;
    return int(IDOK);
  };
  ASSERT_TRUE(app.module->OpenLogViewer());
  ASSERT_TRUE(app.module->OpenLogViewer());
  // s_runHook is static and the lambda captures this fixture, so it is cleared before the fixture
  // is destroyed and another test could call it.
  CKvLogQueryDlg::s_runHook = nullptr;
  Flush();
  EXPECT_EQ(Windows().size(), 2);
  EXPECT_EQ(LogNotes(13), QStringList({"打开文档：操作日志", "打开文档：操作日志"}));
}

TEST_F(TemplateTest, MenuMergeWithTheMainMenu) {
  // The main menu as the frame shows it, with the settings popup of the module.
  static const KvMenuLine mainLines[] = {
      {0, kvMenuPopup, "文件(&F)"}, {1, 43100, "操作环境注册..."},
      {0, kvMenuPopup, "系统(&X)"}, {1, 43500, "x"},
      {0, kvMenuPopup, "查看(&V)"}, {1, 43120, "工具栏(&T)"}, {1, 43121, "状态栏(&S)"}, {1, 43101, "模板框(&G)\tAlt+2"},
      {0, kvMenuPopup, "帮助(&H)"}, {1, 57670, "帮助主题(&H)\tF1"},
  };
  // The resource only points at the lines and carries their count, here 10, which is why the array
  // is static and sized with std::size.
  const KvMenuRes mainMenu{128, mainLines, int(std::size(mainLines))};
  QMenuBar bar;
  KvBuildMenuBar(&bar, mainMenu, main->GetCommands());
  auto* settings = new QMenu("设置");
  settings->addAction("客户目录 ...");
  KvMergeFormMenus(&bar, settings, KvFindMenu(307), &mainMenu, main->GetCommands());
  QStringList titles;
  for (QAction* a : bar.actions()) titles << a->text();
  // A title may occur twice, so the checks below go by position. The main menu's system popup is
  // not among the nine.
  EXPECT_EQ(titles, QStringList({"文件(&F)", "编辑(&E)", "文件(&F)", "设置(&S)", "查看(&V)", "帮助(&H)", "查看(&V)",
                                 "窗口(&W)", "帮助(&H)"}));
  QMenu* view = bar.actions()[6]->menu();
  QList<int> ids;
  for (QAction* a : view->actions()) ids << KvActionId(a);
  // 59392 and 59393 stand where the main view menu has 43120 and 43121, while 43101 is taken over
  // from the main menu.
  EXPECT_EQ(ids, QList<int>({59392, 59393, 43101}));
  EXPECT_EQ(view->actions()[0]->text(), "工具栏(&G)");
  EXPECT_EQ(KvActionId(bar.actions()[0]->menu()->actions()[0]), 43100);
  // Merging again changes nothing.
  KvMergeFormMenus(&bar, nullptr, KvFindMenu(307), &mainMenu, main->GetCommands());
  EXPECT_EQ(bar.actions().size(), 9);
}

}  // namespace

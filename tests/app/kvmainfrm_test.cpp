// The main frame: its bars and menus, the settings-menu rule of the module
// tabs, the template box's stored place, tab renaming, the background
// picture, the title and the operator pane.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app/kvaccountset.h"
#include "app/kvmainfrm.h"
#include "ui/kvlistctrl.h"
#include "data/syscsrecord.h"
#include "framework/kvcommands.h"
#include "support/testsupport.h"
#include "util/kvpathname.h"
#include "yearfixture.h"
#include "../ui/uitestutil.h"

namespace {

// A second module with a settings menu of its own.
class MenuModule : public CKvDataType {
 public:
  MenuModule() {
    m_nModuleId = 3;
    m_strTabLabel = "报表";
  }
  // Builds a new menu without a parent on each call and keeps no pointer to it.
  QMenu* GetSettingsMenu() override {
    auto* menu = new QMenu;
    menu->addAction("参数");
    return menu;
  }
  // Counts the calls, so a test can tell that storing the box also had the module store its pane.
  void SavePaneState() override { ++paneSaves; }
  int paneSaves = 0;
};

// Answers the choice of a picture file with `chosen`, so OnChangeBackground runs without waiting
// for a user.
class TestFrame : public CKvMainFrm {
 public:
  QString chosen;
  QString ChooseBackgroundFile(const QString&) override { return chosen; }
};

class MainFrmTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    // The picture is a file that outlives a frame, and a new frame shows it from the start. One
    // left by an earlier test would break the test that expects none at first.
    QFile::remove(CKvMainFrm::BackgroundPath());
    ASSERT_TRUE(app.OpenSettingsDatabase());
    menuModule = new MenuModule;
    app.AddDataType(menuModule, nullptr);
    frame = new TestFrame;
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, &app));
    frame->resize(1200, 900);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  }
  void TearDown() override {
    // The frame was loaded with a pointer to app, so it goes before the base fixture is torn down.
    delete frame;
    YearFileTest::TearDown();
  }
  QStringList MenuTitles() {
    QStringList t;
    for (QAction* a : frame->menuBar()->actions()) t << a->text();
    return t;
  }
  // An action without a command id gives 0, which is how separators appear in the expected lists.
  QList<int> Ids(const QList<QAction*>& actions) {
    QList<int> ids;
    for (QAction* a : actions) ids << KvActionId(a);
    return ids;
  }
  // Reads a stored setting of the frame: row -1 holds the box's size and place, row -2 the index
  // of the selected tab.
  QString Row(int n) {
    CSysCsRecord row;
    CSysCsRecord(app.GetSettingsDatabase()).Select(1201, n, &row);
    return row.CsVal;
  }

  kvtest::MessageBoxRecorder boxes;
  MenuModule* menuModule = nullptr;
  TestFrame* frame = nullptr;
};

TEST_F(MainFrmTest, BarsMenusAndTabs) {
  EXPECT_EQ(MenuTitles(), (QStringList{"文件(&F)", "系统(&X)", "查看(&V)", "帮助(&H)"}));
  EXPECT_EQ(Ids(frame->GetToolBar()->actions()),
            (QList<int>{ID_FILE_NEW, ID_FILE_OPEN, 0, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_CALCULATOR, 0,
                        ID_APP_ABOUT, ID_CONTEXT_HELP}));
  EXPECT_EQ(frame->GetTemplateBox()->GetTabCount(), 2);
  EXPECT_EQ(frame->GetTemplateBox()->GetTabControl()->tabText(1), "报表");
  EXPECT_EQ(frame->GetTemplateBox()->GetDockBarId(), IDW_DOCKBAR_LEFT);
  EXPECT_TRUE(frame->GetStatusBarWidget()->isVisible());

  // The caller owns the menu it gets here, hence the unique_ptr.
  std::unique_ptr<QMenu> menu(frame->CreateFrameContextMenu());
  QList<int> ids = Ids(menu->actions());
  ids.removeAll(0);
  EXPECT_EQ(ids, (QList<int>{ID_RELOGIN, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_TEMPLATE_BOX, ID_HELP,
                             ID_CALCULATOR, ID_CHANGE_BACKGROUND}));

  // A right click in the document area opens it.
  QList<int> shown;
  {
    // The watch is in place before the event is sent and closes the popup itself, so nothing waits
    // for a user. The ids are copied out while the menu still exists.
    uitest::MenuWatch watch([&](QMenu* popup) {
      shown = Ids(popup->actions());
      popup->close();
    });
    QWidget* area = frame->GetMdiArea()->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), area->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(area, &event);
  }
  shown.removeAll(0);
  EXPECT_EQ(shown, ids);

  // The view commands hide and show their bars, with check marks.
  CKvCommandSet* commands = frame->GetCommands();
  // Execute switches the bar, and Update then carries its state to the action's check mark, so the
  // mark is read only after Update. The template box is switched twice to see it come back.
  commands->Execute(ID_VIEW_TOOLBAR);
  commands->Update(ID_VIEW_TOOLBAR);
  EXPECT_FALSE(frame->GetToolBar()->isVisible());
  EXPECT_FALSE(commands->Action(ID_VIEW_TOOLBAR)->isChecked());
  commands->Execute(ID_VIEW_TEMPLATE_BOX);
  EXPECT_FALSE(frame->GetTemplateBox()->isVisible());
  commands->Execute(ID_VIEW_TEMPLATE_BOX);
  commands->Update(ID_VIEW_TEMPLATE_BOX);
  EXPECT_TRUE(frame->GetTemplateBox()->isVisible());
  EXPECT_TRUE(commands->Action(ID_VIEW_TEMPLATE_BOX)->isChecked());
}

TEST_F(MainFrmTest, SettingsMenuFollowsTheModuleOnlyWithoutDocumentWindow) {
  CKvTemplateBox* box = frame->GetTemplateBox();
  box->SelectModule(1);
  EXPECT_EQ(MenuTitles(), (QStringList{"文件(&F)", "设置(&S)", "系统(&X)", "查看(&V)", "帮助(&H)"}));
  // Only the page of the selected module is enabled.
  EXPECT_TRUE(box->GetTabControl()->widget(1)->isEnabled());
  EXPECT_FALSE(box->GetTabControl()->widget(0)->isEnabled());
  box->SelectModule(0);  // the fee-like module has no settings menu
  EXPECT_EQ(MenuTitles().size(), 4);
  box->SelectModule(1);
  EXPECT_EQ(MenuTitles().size(), 5);

  // A document window is open: the previous menu goes, none comes in.
  auto* child = new CKvChildFrameBase;
  child->setWidget(new QWidget);
  frame->AddChildFrame(child);
  child->show();
  frame->GetMdiArea()->setActiveSubWindow(child);
  // The count of 4 below proves the rule only if the frame really sees a document window.
  ASSERT_TRUE(frame->HasActiveDocument());
  // Module 1 is already selected, so its menu has to be left and chosen again: selecting 0 takes
  // the menu out, and selecting 1 must not bring it back.
  box->SelectModule(0);
  box->SelectModule(1);
  EXPECT_EQ(MenuTitles().size(), 4);
  // The tab clicked by the user selects the module the same way.
  child->close();
  delete child;
  QApplication::processEvents();
  // A QTabWidget signals only a change of the current tab, so the test goes to tab 0 before it
  // returns to 1.
  box->GetTabControl()->setCurrentIndex(0);
  box->GetTabControl()->setCurrentIndex(1);
  EXPECT_EQ(box->GetCurrentModule(), 1);
  EXPECT_EQ(MenuTitles().size(), 5);
}

TEST_F(MainFrmTest, ClosingStoresTheBoxAndTheTab) {
  CKvTemplateBox* box = frame->GetTemplateBox();
  // The docked sizes differ in both directions to show which half is stored: the width 310 comes
  // from m_szVert and the height 120 from m_szHorz, followed by the id of the left dock bar.
  box->m_szVert = QSize(310, 200);
  box->m_szHorz = QSize(200, 120);
  box->SelectModule(1);
  frame->SaveTemplateBoxState(app.GetSettingsDatabase());
  EXPECT_EQ(Row(-1), "310 120 59420");
  EXPECT_EQ(Row(-2), "1");
  EXPECT_EQ(menuModule->paneSaves, 1);
  CSysCsRecord row;
  CSysCsRecord(app.GetSettingsDatabase()).Select(1201, -2, &row);
  EXPECT_EQ(row.CsNa, "初始模块标签索引");

  box->setFloating(true);
  // While the box floats, this one size is stored instead of the two docked ones, with 59423 in
  // place of a dock side.
  box->m_szFloat = QSize(280, 330);
  frame->SaveTemplateBoxState(app.GetSettingsDatabase());
  EXPECT_EQ(Row(-1), "280 330 59423");
}

// A stored size counts only if both width and height suit the present frame. At 1200 by 900, 300
// by 450 is kept, while a width of 120 or a height of 900 puts both back to 250 by 150. The stored
// dock side is followed even when the size is refused.
TEST_F(MainFrmTest, RestoreUsesTheMiddleTwoThirdsRule) {
  // Sizes are worked out from the frame as it is, since the window system need not grant the size
  // asked for.
  const QSize client = frame->rect().size();
  CSysCsRecord rec(app.GetSettingsDatabase());
  const struct {
    QString stored;
    QSize expected;
    bool floating;
    // 0 for a floating box, which sits in no dock bar.
    int dock;
  } cases[] = {
      {QString("%1 %2 59421").arg(client.width() / 4).arg(client.height() / 2),
       QSize(client.width() / 4, client.height() / 2), false, IDW_DOCKBAR_RIGHT},
      {QString("%1 %2 59420").arg(client.width() / 10).arg(client.height() / 2), QSize(250, 150), false,
       IDW_DOCKBAR_LEFT},  // too narrow
      {QString("%1 %2 59422").arg(client.width() / 2).arg(client.height()), QSize(250, 150), false,
       IDW_DOCKBAR_BOTTOM},  // too high: a smaller screen now
      {QString("%1 %2 59423").arg(client.width() / 3).arg(client.height() / 3),
       QSize(client.width() / 3, client.height() / 3), true, 0},
      // Past 32 bits: the int's end, too wide or too high, never the size
      // inside the middle two thirds that the low bits give.
      {QString("%1 %2 59421").arg(4294967296LL + client.width() / 4).arg(client.height() / 2), QSize(250, 150), false,
       IDW_DOCKBAR_RIGHT},
      {QString("%1 %2 59421").arg(client.width() / 4).arg(-4294967296LL + client.height() / 2), QSize(250, 150), false,
       IDW_DOCKBAR_RIGHT},
  };
  for (const auto& c : cases) {
    rec.Store(1201, -1, QString(), c.stored);
    // The same box goes through all the cases, so each must undo the one before. The fourth leaves
    // it floating, and the fifth has to dock it again.
    frame->RestoreTemplateBox(app.GetSettingsDatabase());
    CKvTemplateBox* box = frame->GetTemplateBox();
    EXPECT_EQ(box->m_szFloat, c.expected) << c.stored.toStdString();
    EXPECT_EQ(box->m_szVert, c.expected);
    EXPECT_EQ(box->isFloating(), c.floating);
    EXPECT_EQ(box->GetDockBarId(), c.dock) << c.stored.toStdString();
  }
}

TEST_F(MainFrmTest, RenamingATabStoresAnyLabelAlsoEmpty) {
  CKvTemplateBox* box = frame->GetTemplateBox();
  // RenameModule works on the selected module, so the tab is chosen first.
  box->SelectModule(1);
  box->RenameModule("");
  EXPECT_EQ(menuModule->GetTabLabel(), "");
  EXPECT_EQ(box->GetTabControl()->tabText(1), "");
  box->RenameModule("报表中心");
  EXPECT_EQ(box->GetTabControl()->tabText(1), "报表中心");
  // The command reaches the box from the menu of a list in a module pane.
  struct PaneList : CKvListCtrl {
    using CKvListCtrl::CKvListCtrl;
    // Answers as if the user had picked the rename command, without opening a popup.
    int TrackContextMenu(QMenu*, const QPoint&) override { return ID_RENAME_MODULE; }
  };
  // Being a child of the module's page is what links the list to the box, and the page deletes it.
  auto* paneList = new PaneList(box->GetTabControl()->widget(1));
  // Has to be set up before ShowContextMenu, which does not return until the name dialog it opens
  // is closed.
  uitest::WhenModal([](QWidget* w) {
    auto* dlg = qobject_cast<CKvModuleNameDlg*>(w);
    ASSERT_NE(dlg, nullptr);
    qobject_cast<QLineEdit*>(dlg->GetDlgItem(IDC_MODULE_NAME))->setText("统计");
    dlg->OnOK();
  });
  paneList->ShowContextMenu(paneList->mapToGlobal(QPoint(2, 2)));
  EXPECT_EQ(menuModule->GetTabLabel(), "统计");
}

TEST_F(MainFrmTest, BackgroundPictureIsCopiedAndShownOrKeptOnFailure) {
  // This answer is for the failed copy at the end; the check for no calls further down makes sure
  // nothing uses it earlier.
  boxes.Queue(KVID_OK);  // 拷贝文件失败！
  EXPECT_FALSE(frame->GetMdiClient().IsAttached());
  const QString dir = kvtest::NewTempDir("pic");
  ASSERT_TRUE(uitest::SaveSolidBmp(dir + "/red.bmp", QSize(8, 8), Qt::red));
  frame->chosen = dir + "/red.bmp";
  frame->OnChangeBackground();
  EXPECT_TRUE(QFile::exists(CKvMainFrm::BackgroundPath()));
  EXPECT_TRUE(frame->GetMdiClient().HasPicture());
  QApplication::processEvents();
  const QImage shot = frame->GetMdiArea()->viewport()->grab().toImage();
  // The picture is 8 by 8 pixels, so a red point at 20, 20 lies outside the first tile and shows
  // that it is repeated.
  EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::red));  // tiled over the whole area

  // Choosing the picture itself changes nothing; a failed copy keeps it.
  frame->chosen = CKvMainFrm::BackgroundPath();
  // Source and target are the same file here, so a copy that cleared its target first would lose
  // the picture.
  frame->OnChangeBackground();
  EXPECT_TRUE(boxes.Calls().isEmpty());
  frame->chosen = dir + "/missing.bmp";
  frame->OnChangeBackground();
  EXPECT_EQ(boxes.Texts(), QStringList{"拷贝文件失败！"});
  // The mask keeps the icon bits of the box type and leaves out its buttons.
  EXPECT_EQ(boxes.Calls().first().type & 0xF0, unsigned(KVMB_ICONERROR));
  EXPECT_TRUE(QFile::exists(CKvMainFrm::BackgroundPath()));

  // A new frame finds the picture and shows it from the start.
  TestFrame second;
  ASSERT_TRUE(second.LoadFrame(IDR_MAINFRAME, &app));
  EXPECT_TRUE(second.GetMdiClient().HasPicture());
}

TEST_F(MainFrmTest, TitleNamesUnitAndFileStatusNamesOperator) {
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
  frame->OnUpdateFrameTitle(true);
  CKvAccountSet* set = app.GetAccountSet();
  EXPECT_EQ(frame->windowTitle(), "晴川宇收费软件(A4.6)：" + set->GetUnitName() + "(" + set->GetFilePath() + ")");
  EXPECT_EQ(frame->GetOperatorPaneText(), "操作：101," + set->GetOperatorName());
}

// Counts the title changes of one window.
class TitleChangeCounter : public QObject {
 public:
  explicit TitleChangeCounter(QWidget* w) { w->installEventFilter(this); }
  // Returning false passes the event on, so the window being watched behaves as usual.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::WindowTitleChange) ++count;
    return false;
  }
  int count = 0;
};

// Runs the real event loop (which blocks when idle) for `ms`.
void RunLoop(int ms) {
  QEventLoop loop;
  // With the loop as its context, the timer cannot fire once the loop is gone.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Qt's MDI area adds the title of a maximised child to the main window's title by itself. A frame
// that kept setting its own title back would cause a new change each time, and the event loop
// would never come to rest.
TEST_F(MainFrmTest, MaximisedDocumentWindowLeavesTheTitleAndTheLoopAtRest) {
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
  auto* doc = new CKvDocumentBase;
  doc->SetTitle("收费业务");
  auto* child = new CKvChildFrameBase;
  ASSERT_TRUE(child->OnCreateClient(doc, [] { return new CKvWidgetView; }));
  frame->AddChildFrame(child);
  child->OnUpdateFrameTitle();
  child->showMaximized();
  frame->GetMdiArea()->setActiveSubWindow(child);
  // Lets the changes caused by opening the window settle, so the counts below start from rest.
  RunLoop(200);

  TitleChangeCounter titles(frame);
  const quint64 runsBefore = CKvIdle::RunCount();
  bool dialogShown = false;
  // The dialog opens after about 300 ms and closes itself about 300 ms later, well inside the 2000
  // ms loop. It shows that a modal dialog still appears and gets its timers while the document is
  // maximised.
  QTimer::singleShot(300, frame, [&] {
    QDialog dlg(frame);
    QTimer::singleShot(300, &dlg, [&] {
      dialogShown = dlg.isVisible();
      dlg.accept();
    });
    dlg.exec();
  });
  RunLoop(2000);
  EXPECT_LE(titles.count, 1);
  // A loop at rest makes few idle runs in two seconds; one that kept waking itself would go far
  // past 100.
  EXPECT_LT(CKvIdle::RunCount() - runsBefore, 100u);
  EXPECT_TRUE(dialogShown);
  const QString base = frame->GetTitle();
  EXPECT_TRUE(frame->windowTitle().startsWith(base)) << frame->windowTitle().toStdString();
  // Exactly once: neither missing nor added by both the frame and the area.
  EXPECT_EQ(frame->windowTitle().count("收费业务"), 1) << frame->windowTitle().toStdString();

  // Restored, the frame names the document itself; maximised again, the area does.
  child->showNormal();
  RunLoop(100);
  // Forces an idle pass, so the title is up to date before it is compared.
  CKvIdle::RunNow();
  EXPECT_EQ(frame->windowTitle(), base + " - 收费业务");
  child->showMaximized();
  RunLoop(100);
  CKvIdle::RunNow();
  EXPECT_EQ(frame->windowTitle().count("收费业务"), 1) << frame->windowTitle().toStdString();
  // The window is closed and the loop run once more, so its pending events are handled before the
  // frame is deleted.
  child->close();
  RunLoop(50);
}

}  // namespace

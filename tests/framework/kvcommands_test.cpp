// Command routing, update handlers at idle time, menus, accelerators and tool
// bars from tables, the string table, the wait cursor.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

#include "framework/kvcommands.h"
#include "framework/kvmenus.h"
#include "framework/kvwaitcursor.h"
#include "res/kvresources.h"

namespace {

// A target that records which commands reached it.
class Target : public CKvCmdTarget {
 public:
  // The log belongs to the test and is shared by its targets, so that one list shows the order
  // across them. It must outlive the target.
  explicit Target(QString name, QStringList* log) : m_name(std::move(name)), m_log(log) {}
  void Handle(int id) {
    // An entry is the target's name and the command, as "a10". The handler keeps a pointer to this
    // target, which therefore must not be copied or moved once a command is mapped.
    MapCommand(id, [this, id] { m_log->append(m_name + QString::number(id)); });
  }
  void HandleRange(int first, int last) {
    // One handler serves the whole range and is told which command arrived, so 25 out of 20 to 30
    // is logged as "c25".
    MapCommandRange(first, last, [this](int id) { m_log->append(m_name + QString::number(id)); });
  }
  void Update(int id, std::function<void(CKvCmdUI&)> fn) { MapUpdate(id, std::move(fn)); }

 private:
  QString m_name;
  QStringList* m_log;
};

TEST(CommandRouting, FirstTargetThatMapsTheCommandRunsIt) {
  QStringList log;
  Target a("a", &log), b("b", &log), c("c", &log);
  a.Handle(10);
  b.Handle(10);
  b.Handle(20);
  c.HandleRange(20, 30);
  // The order of the chain decides. 10 is mapped by a and b, and a runs it; 20 is mapped by b and
  // lies in c's range, and b runs it; 25 reaches c; 31 finds nobody, returns false and logs
  // nothing.
  const KvCmdChain chain{&a, &b, &c};
  EXPECT_TRUE(KvRouteCommand(chain, 10));
  EXPECT_TRUE(KvRouteCommand(chain, 20));
  EXPECT_TRUE(KvRouteCommand(chain, 25));
  EXPECT_FALSE(KvRouteCommand(chain, 31));
  EXPECT_EQ(log, QStringList({"a10", "b20", "c25"}));
}

TEST(CommandRouting, DerivedMappingOverridesItsBase) {
  QStringList log;
  struct Base : Target {
    using Target::Target;
    Base(QStringList* log) : Target("base", log) { Handle(5); }
  };
  struct Derived : Base {
    Derived(QStringList* log) : Base(log) {
      // The base constructor has already mapped 5 on this same object. The later mapping replaces
      // it rather than joining it, so the log gets "derived5" alone.
      MapCommand(5, [log] { log->append("derived5"); });
    }
  };
  Derived d(&log);
  EXPECT_TRUE(d.OnCmdMsg(5));
  EXPECT_EQ(log, QStringList({"derived5"}));
}

TEST(CommandRouting, UpdateStatesFollowTheChain) {
  QStringList log;
  Target view("v", &log), frame("f", &log);
  view.Update(1, [](CKvCmdUI& ui) {
    ui.Enable(false);
    ui.SetCheck(true);
    ui.SetText("x");
  });
  frame.Handle(1);  // shadowed by the view's update handler
  frame.Handle(2);  // command only: enabled
  const KvCmdChain chain{&view, &frame};
  struct Case {
    int id;
    bool known, enabled;
    int check;
  } cases[] = {{1, true, false, 1}, {2, true, true, -1}, {3, false, false, -1}};
  // Command 1 takes its state from the view, although the frame could run it. Command 2 has a
  // handler but no update handler, which is enough to enable it, and its check stays at -1,
  // meaning never set. Command 3 is unknown and ends up disabled.
  for (const Case& c : cases) {
    CKvCmdUI ui(c.id);
    EXPECT_EQ(KvRouteUpdate(chain, ui), c.known) << c.id;
    EXPECT_EQ(ui.IsEnabled(), c.enabled) << c.id;
    EXPECT_EQ(ui.GetCheck(), c.check) << c.id;
  }
}

TEST(CommandSet, ActionsRouteAndRefreshAtIdle) {
  QStringList log;
  Target t("t", &log);
  // The update handler reads this by reference, so changing the variable is enough for a later
  // idle pass to see it.
  bool enabled = false;
  t.Handle(7);
  t.Update(7, [&](CKvCmdUI& ui) {
    ui.Enable(enabled);
    ui.SetCheck(enabled);
  });
  CKvCommandSet set([&] { return KvCmdChain{&t}; });
  QAction* a = set.Action(7);
  QAction* unknown = set.Action(8);
  // Asking again for the same command gives the same action, so everything that shows it shares
  // one state.
  EXPECT_EQ(set.Action(7), a);
  EXPECT_EQ(KvActionId(a), 7);

  // Runs the idle pass at once, without an event loop, so the states can be checked on the next
  // lines.
  CKvIdle::RunNow();
  EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(unknown->isEnabled());  // nobody maps 8

  // A change made by an event shows at the event loop's next idle pass,
  // without being asked; with nothing happening the idle work rests.
  // The loop ends when the action changes; the long timer only ends a wait
  // for a pass that never comes, which the checks below then fail.
  QEventLoop loop;
  // Connected before the change is scheduled, so the signal cannot be missed.
  QObject::connect(a, &QAction::enabledChanged, &loop, &QEventLoop::quit);
  QTimer::singleShot(10, &loop, [&] { enabled = true; });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(a->isEnabled());
  EXPECT_TRUE(a->isCheckable());
  EXPECT_TRUE(a->isChecked());

  // This comes after the refresh because Qt ignores a trigger on a disabled action.
  a->trigger();
  EXPECT_EQ(log, QStringList({"t7"}));
}

TEST(Menus, DialogContextMenuFromItsTable) {
  // Made without a parent, so the test owns the menu and deletes it at the end.
  QMenu* menu = KvCreatePopupMenu(IDM_DIALOG_CONTEXT, 0, nullptr);
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  QList<int> ids;
  for (QAction* a : menu->actions()) {
    texts << a->text();
    ids << KvActionId(a);
  }
  // The key after the tab is part of the item's text as the table gives it.
  EXPECT_EQ(texts, QStringList({"帮助(&H)\tF1", "计算器\tF12", "改变背景图案..."}));
  EXPECT_EQ(ids, QList<int>({ID_HELP, ID_CALCULATOR, ID_CHANGE_BACKGROUND}));
  // A popup index past the menu's last and an unknown menu number both give null.
  EXPECT_EQ(KvCreatePopupMenu(IDM_DIALOG_CONTEXT, 1, nullptr), nullptr);
  EXPECT_EQ(KvCreatePopupMenu(99999, 0, nullptr), nullptr);
  delete menu;
}

TEST(Menus, MenuBarWithNestedPopupsSharesTheSetsActions) {
  // Each line is a depth, a command and a text. A popup line opens a menu whose items follow one
  // level deeper, and command 0 is a separator. So 101 and 102 at depth 2 belong to "更多", and 103,
  // back at depth 1, belongs to the file menu, which then has four entries.
  const KvMenuLine lines[] = {
      {0, kvMenuPopup, "文件(&F)"}, {1, 100, "新建(&N)\tCtrl+N"}, {1, 0, nullptr},
      {1, kvMenuPopup, "更多"},     {2, 101, "甲"},                {2, 102, "乙"},
      {1, 103, "退出(&X)"},         {0, kvMenuPopup, "帮助(&H)"},   {1, 104, "关于"},
  };
  const KvMenuRes res{1, lines, int(std::size(lines))};
  QStringList log;
  Target t("t", &log);
  t.Handle(101);
  CKvCommandSet set([&] { return KvCmdChain{&t}; });
  QMenuBar bar;
  KvBuildMenuBar(&bar, res, &set);
  const QList<QAction*> top = bar.actions();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0]->text(), "文件(&F)");
  QMenu* file = top[0]->menu();
  ASSERT_EQ(file->actions().size(), 4);
  EXPECT_TRUE(file->actions()[1]->isSeparator());
  QMenu* more = file->actions()[2]->menu();
  ASSERT_NE(more, nullptr);
  // The menu holds the set's own action, not a copy, so a refresh of the set shows in the menu.
  EXPECT_EQ(more->actions()[0], set.FindAction(101));
  EXPECT_EQ(file->actions()[3], set.FindAction(103));
  // Opening the submenu refreshes its items.
  emit more->aboutToShow();
  EXPECT_TRUE(set.FindAction(101)->isEnabled());
  EXPECT_FALSE(set.FindAction(102)->isEnabled());
}

TEST(Menus, AcceleratorsWorkInTheirWindow) {
  const KvAccelLine lines[] = {{"F12", 200}, {"Ctrl+Shift+K", 201}};
  const KvAccelRes res{1, lines, 2};
  QStringList log;
  Target t("t", &log);
  t.Handle(200);
  t.Handle(201);
  CKvCommandSet set([&] { return KvCmdChain{&t}; });
  QWidget window;
  KvInstallAccelerators(&window, res, &set);
  // Qt delivers these shortcuts only in the active window, so it must be shown and active before
  // the keys are sent.
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Brings the actions up to date before the keys, since the shortcut of a disabled action does
  // not fire.
  CKvIdle::RunNow();
  QTest::keyClick(&window, Qt::Key_F12);
  QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(log, QStringList({"t200", "t201"}));
}

TEST(Menus, ToolBarImagesAndTips) {
  // A 0 in the button list stands for a separator.
  const int buttons[] = {ID_CALCULATOR, 0, ID_HELP};
  // Three 13 x 13 images on green: the bar buttons' picture serves as a strip.
  const KvToolBarRes res{1, IDB_BAR_BUTTONS, 13, 0x00FF00, buttons, 3};
  CKvCommandSet set([] { return KvCmdChain{}; });
  QToolBar bar;
  KvBuildToolBar(&bar, res, &set);
  ASSERT_EQ(bar.actions().size(), 3);
  EXPECT_TRUE(bar.actions()[1]->isSeparator());
  EXPECT_FALSE(set.FindAction(ID_CALCULATOR)->icon().isNull());
  // The mask colour shows through.
  const QImage img = set.FindAction(ID_HELP)->icon().pixmap(13, 13).toImage();
  // The corner pixel has the mask colour, so it must be fully transparent in the icon.
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);

  const QList<QIcon> icons = KvLoadImageStrip(KvLoadBitmap(IDB_BAR_BUTTONS), 13, 0x00FF00);
  // The picture is 39 pixels wide, which at 13 each makes three icons.
  EXPECT_EQ(icons.size(), 3);
}

TEST(Resources, StringTableAndPictures) {
  EXPECT_EQ(KvLoadString(IDS_FAILED_TO_OPEN_DOC), "打开文档失败。");
  // An unknown string gives an empty text and, below, an unknown picture a null pixmap; neither
  // throws.
  EXPECT_EQ(KvLoadString(12345), "");
  EXPECT_FALSE(KvLoadIcon(IDR_MAINFRAME).isNull());
  EXPECT_EQ(KvLoadBitmap(IDB_BAR_BUTTONS).size(), QSize(39, 13));
  EXPECT_FALSE(KvLoadBitmap(IDB_WAIT_SPLASH).isNull());
  EXPECT_TRUE(KvLoadBitmap(1).isNull());
}

TEST(WaitCursor, NestsAndEndsWithItsScopeAlsoByException) {
  // No cursor may be left over from an earlier test, or the last check would fail for that reason.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  try {
    CKvWaitCursor outer;
    {
      CKvWaitCursor inner;
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Qt stacks override cursors: the inner scope took off only its own, and the outer one still
    // shows.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Leaves the outer scope by exception; unwinding destroys the outer cursor before the handler
    // runs, so the stack is empty at the check below.
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace

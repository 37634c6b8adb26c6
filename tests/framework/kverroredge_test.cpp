// The error edge: a command, an event handler or any guarded work that
// throws is shown through the message box, and the program goes on.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <stdexcept>

#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "res/kvresid.h"
#include "support/testsupport.h"
#include "util/kvexception.h"

namespace {

class Thrower : public CKvCmdTarget {
 public:
  Thrower() {
    MapCommand(ID_CALCULATOR, [] { throw CKvException(QStringLiteral("字段太长")); });
    MapCommand(4711, [] { throw std::runtime_error("plain failure"); });
    MapCommand(4712, [this] { ++ran; });
    MapUpdate(4712, [](CKvCmdUI&) { throw std::runtime_error("update"); });
  }
  int ran = 0;
};

TEST(ErrorEdge, ACommandThatThrowsIsShownOnceAndRoutingGoesOn) {
  kvtest::MessageBoxRecorder boxes;
  Thrower target;
  CKvCommandSet set([&] { return KvCmdChain{&target}; });
  set.Action(ID_CALCULATOR)->trigger();
  set.Action(4711)->trigger();
  EXPECT_EQ(boxes.Texts(), QStringList({QStringLiteral("执行“计算器”失败！\n字段太长"),
                                         QStringLiteral("执行命令 4711失败！\nplain failure")}));
  EXPECT_TRUE(boxes.Calls()[0].type & KVMB_ICONERROR);

  // The routing still runs commands, and an update handler that throws
  // disables its command quietly.
  EXPECT_TRUE(KvRouteCommand({&target}, 4712));
  EXPECT_EQ(target.ran, 1);
  set.Action(4712);
  set.UpdateAll();
  EXPECT_FALSE(set.FindAction(4712)->isEnabled());
  EXPECT_EQ(boxes.Calls().size(), 2);
}

// A command without a name in the resources is named by its button.
TEST(ErrorEdge, ACommandIsNamedByItsButton) {
  struct Window : QWidget, CKvCmdTarget {
    Window() {
      auto* button = new QPushButton(QStringLiteral("&D.删除"), this);
      KvSetCtrlId(button, 4713);
      MapCommand(4713, [] { throw CKvException(QStringLiteral("记录已被引用")); });
    }
  } window;
  kvtest::MessageBoxRecorder boxes;
  EXPECT_TRUE(window.OnCmdMsg(4713));
  EXPECT_EQ(boxes.Texts(), QStringList({QStringLiteral("执行“删除”失败！\n记录已被引用")}));
}

TEST(ErrorEdge, GuardedWorkGivesItsResultOrFalse) {
  kvtest::MessageBoxRecorder boxes;
  EXPECT_TRUE(KvRunGuarded("a", [] {}));
  EXPECT_TRUE(KvRunGuarded("a", [] { return true; }));
  EXPECT_FALSE(KvRunGuarded("a", [] { return false; }));
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_FALSE(KvRunGuarded("", []() -> bool { throw 42; }));
  EXPECT_EQ(boxes.Texts(), QStringList({QStringLiteral("未知错误")}));
}

// An event handler that is no entry point of ours: the application's last
// net shows the failure instead of letting it end the process.
TEST(ErrorEdge, AnExceptionLeavingAnEventHandlerIsCaughtByTheApplication) {
  ASSERT_NE(dynamic_cast<CKvGuardedApplication*>(QCoreApplication::instance()), nullptr);
  struct Receiver : QObject {
    bool event(QEvent*) override { throw CKvException(QStringLiteral("坏了")); }
  } receiver;
  kvtest::MessageBoxRecorder boxes;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
  EXPECT_EQ(boxes.Texts(), QStringList({QStringLiteral("坏了")}));
}

}  // namespace

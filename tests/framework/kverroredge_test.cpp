// The error edge: a command, an event handler or any guarded work that
// throws is shown through the message box, and the program goes on.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <new>
#include <stdexcept>

#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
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
  boxes.Queue(KVID_OK, 2);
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

// A refusal is shown once as it is worded, with its own icon: no
// "<what>失败！" line; the same exception text is read for any other kind.
TEST(ErrorEdge, ARefusalIsShownAsWordedWithItsIcon) {
  kvtest::MessageBoxRecorder boxes;
  struct Refuser : CKvCmdTarget {
    Refuser() {
      MapCommand(4714, [] { throw CKvRefusal(QStringLiteral("本日已作日初处理！")); });
      MapCommand(4715, [] { throw CKvRefusal(QStringLiteral("请先选择收费单位"), KV_REFUSAL_ICONWARNING); });
    }
  } target;
  CKvCommandSet set([&] { return KvCmdChain{&target}; });
  boxes.Queue(KVID_OK, 3);
  set.Action(4714)->trigger();
  set.Action(4715)->trigger();
  ASSERT_EQ(boxes.Calls().size(), 2);
  EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("本日已作日初处理！"));
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_OK | KVMB_ICONERROR));
  EXPECT_EQ(boxes.Calls()[1].text, QStringLiteral("请先选择收费单位"));
  EXPECT_EQ(boxes.Calls()[1].type, unsigned(KVMB_OK | KVMB_ICONWARNING));

  EXPECT_FALSE(KvRunGuarded(QStringLiteral("保存"), [] { throw CKvRefusal(QStringLiteral("该代码已被使用！")); }));
  EXPECT_EQ(boxes.Texts().last(), QStringLiteral("该代码已被使用！"));
  EXPECT_EQ(boxes.Calls().size(), 3);

  // Texts of other kinds, one reading for all.
  const auto text = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return KvExceptionMessage(std::current_exception());
    }
    return QString();
  };
  EXPECT_EQ(text([] { throw CKvException(QStringLiteral("字段太长")); }), QStringLiteral("字段太长"));
  EXPECT_EQ(text([] { throw std::runtime_error("plain"); }), QStringLiteral("plain"));
  EXPECT_EQ(text([] { throw std::bad_alloc(); }), QStringLiteral("内存不足"));
  EXPECT_EQ(text([] { throw 7; }), QStringLiteral("未知错误"));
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
  boxes.Queue(KVID_OK);
  EXPECT_TRUE(window.OnCmdMsg(4713));
  EXPECT_EQ(boxes.Texts(), QStringList({QStringLiteral("执行“删除”失败！\n记录已被引用")}));
}

TEST(ErrorEdge, GuardedWorkGivesItsResultOrFalse) {
  kvtest::MessageBoxRecorder boxes;
  EXPECT_TRUE(KvRunGuarded("a", [] {}));
  EXPECT_TRUE(KvRunGuarded("a", [] { return true; }));
  EXPECT_FALSE(KvRunGuarded("a", [] { return false; }));
  EXPECT_TRUE(boxes.Calls().isEmpty());
  boxes.Queue(KVID_OK);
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
  boxes.Queue(KVID_OK);
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
  EXPECT_EQ(boxes.Texts(), QStringList({QStringLiteral("坏了")}));
}

}  // namespace

#pragma once
// The activation as a desktop's window manager hands it out, for the tests
// of the keyboard after a command. The offscreen platform lets the program
// activate the window it wants as soon as the events are next processed,
// even inside a piece of work that processes them (a print does); a window
// manager answers only later. While a WindowManagerLike lives, when a window
// of the program hides and no window is active, none becomes active until a
// later turn of the event loop; only then is the window the program asks for
// (the one active last that is still shown, the main window after a dialog
// of it) activated. A test that types after a command waits for that
// activation, as a user does, with WaitForActivation().
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "programfixture.h"

namespace programtest {

class WindowManagerLike : public QObject {
 public:
  // Installed last, so that it sees a window's deactivation before the
  // program's own filter does.
  WindowManagerLike() { qApp->installEventFilter(this); }
  ~WindowManagerLike() override { qApp->removeEventFilter(this); }
  WindowManagerLike(const WindowManagerLike&) = delete;
  WindowManagerLike& operator=(const WindowManagerLike&) = delete;

  // Processes events until a window is active and no activation is on its
  // way (at most `ms`).
  void WaitForActivation(int ms = 3000) {
    static_cast<void>(QTest::qWaitFor([this] { return m_nPending == 0 && QApplication::activeWindow(); }, ms));
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    if ((type != QEvent::WindowActivate && type != QEvent::WindowDeactivate) || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) return false;
    if (type == QEvent::WindowActivate) {
      m_order.removeIf([w](const QPointer<QWidget>& p) { return !p || p == w; });
      m_order.prepend(w);
      return false;
    }
    if (!w->isHidden() || QApplication::activeWindow()) return false;
    // A window went and left none active: the program does not hear of it
    // now, and the manager activates a window on a later turn.
    ++m_nPending;
    QTimer::singleShot(0, this, [this] { Activate(kTurns); });
    return true;
  }

 private:
  static constexpr int kTurns = 50;

  // Activates the modal dialog that is up, else the window active last that
  // is still shown and takes the activation (a splash picture does not),
  // turn after turn until one is active: the one asked for may hide before
  // the activation reaches it.
  void Activate(int turnsLeft) {
    if (QApplication::activeWindow() || turnsLeft == 0) {
      --m_nPending;
      return;
    }
    QWidget* to = QApplication::activeModalWidget();
    for (const QPointer<QWidget>& p : m_order) {
      if (to) break;
      if (p && !p->isHidden() && !p->isMinimized() && p->windowType() != Qt::SplashScreen &&
          !p->testAttribute(Qt::WA_ShowWithoutActivating))
        to = p;
    }
    if (to) to->activateWindow();
    QTimer::singleShot(0, this, [this, turnsLeft] { Activate(turnsLeft - 1); });
  }

  QList<QPointer<QWidget>> m_order;  // the windows in the order they were active, last first
  int m_nPending = 0;
};

// A program test under such a window manager: Settle() waits for the
// activation after a step as a user waits before the next key.
class WindowManagedTest : public ProgramTest {
 protected:
  // The main frame shown and active, the activation settled.
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    ShowMain();
    if (HasFatalFailure()) return;
    Settle();
  }
  void Settle() {
    wm.WaitForActivation();
    ProgramTest::Settle();
  }

  WindowManagerLike wm;
};

}  // namespace programtest

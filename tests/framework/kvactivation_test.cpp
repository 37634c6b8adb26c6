// The keyboard a routed command found is the keyboard it leaves: greying its
// window while a dialog had the activation took the keyboard from the
// window's widget, and the window gets it back when it is active again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "framework/kvactivation.h"
#include "framework/kvcmdtarget.h"

namespace {

class Window : public QWidget, public CKvCmdTarget {
 public:
  Window() {
    auto* layout = new QVBoxLayout(this);
    first = new QLineEdit(this);
    second = new QLineEdit(this);
    layout->addWidget(first);
    layout->addWidget(second);
  }
  QLineEdit* first;
  QPointer<QLineEdit> second;
  using CKvCmdTarget::MapCommand;
};

bool ActiveSoon(QWidget* w) {
  return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
}

// A dialog over the window, active until it closes; meanwhile the window is
// greyed and enabled again (as a print does), then `more` runs.
void GreyedBehindADialog(Window* window, const std::function<void()>& more) {
  QDialog dialog(window);
  dialog.show();
  ASSERT_TRUE(ActiveSoon(&dialog));
  window->setEnabled(false);
  dialog.hide();
  window->setEnabled(true);
  more();
}

TEST(KeepKeyboard, ACommandLeavesTheKeyboardWhereItFoundItUnlessItPutItElsewhere) {
  const struct {
    const char* name;
    std::function<void(Window*)> more;  // after the window is enabled again
    std::function<QWidget*(Window*)> expected;
  } cases[] = {
      {"greyed and enabled", [](Window*) {}, [](Window* w) { return w->second.data(); }},
      {"the keyboard put on another field", [](Window* w) { w->first->setFocus(); },
       [](Window* w) { return w->first; }},
      // The noted field gone: the window's first field, as Qt chooses.
      {"the field deleted", [](Window* w) { delete w->second.data(); }, [](Window* w) { return w->first; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = std::make_unique<Window>();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(ActiveSoon(window.get()));
    window->second->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->second);
    window->MapCommand(1, [&] { GreyedBehindADialog(window.get(), [&] { c.more(window.get()); }); });
    ASSERT_TRUE(window->OnCmdMsg(1));
    // The activation comes back when the window manager (here the program's
    // own keeper) gives it.
    ASSERT_TRUE(ActiveSoon(window.get()));
    EXPECT_EQ(QApplication::focusWidget(), c.expected(window.get()));
  }
}

// A command may start before the window manager gave the window the
// activation back: another window is active, with its own field holding the
// keyboard. The keeper notes the window's own field all the same, and the
// window greyed and enabled meanwhile finds the keyboard there when it is
// activated again.
TEST(KeepKeyboard, MadeWhileAnotherWindowIsActiveItKeepsTheWindowsOwnField) {
  auto window = std::make_unique<Window>();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(ActiveSoon(window.get()));
  window->second->setFocus();
  QWidget other;
  auto* otherField = new QLineEdit(&other);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(ActiveSoon(&other));
  otherField->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), otherField);
  ASSERT_EQ(window->focusWidget(), window->second);
  {
    CKvKeepKeyboard keeper(window.get());
    window->setEnabled(false);
    window->setEnabled(true);
  }
  window->activateWindow();
  ASSERT_TRUE(ActiveSoon(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), window->second);
}

}  // namespace

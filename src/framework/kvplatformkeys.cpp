#include "framework/kvplatformkeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

namespace {

class CKvPlatformKeys : public QObject {
 public:
  explicit CKvPlatformKeys(QApplication* app) : QObject(app) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Seen at the widget it is given to (the window's own object passes it
    // on to that widget); an open menu keeps its keys.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || QApplication::activePopupWidget()) return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_F6) return NextDocumentWindow(widget, modifiers, key->isAutoRepeat());
    if (key->key() != Qt::Key_F10) return false;
    if (modifiers == Qt::ShiftModifier) return AskContextMenu(widget);
    if (modifiers == Qt::NoModifier) return EnterMenuBar(widget, key->isAutoRepeat());
    return false;
  }

 private:
  // The Menu key's way: a keyboard context-menu request to the window,
  // which gives it to its widget with the keyboard at that widget's
  // current place.
  static bool AskContextMenu(QWidget* widget) {
    QWindow* window = widget->window()->windowHandle();
    if (!window) return false;
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QPoint(), Qt::NoModifier);
    QCoreApplication::sendEvent(window, &request);
    return true;
  }
  // Ctrl+F6 and Ctrl+Shift+F6 are Ctrl+Tab and Ctrl+Shift+Tab: the document
  // area of the window (QMdiArea, which watches every key with Ctrl) goes
  // to the next or previous document window, held while Ctrl is, as it
  // does for those. Only where document windows are: elsewhere Ctrl+Tab has
  // other work (the next page of a tab widget).
  static bool NextDocumentWindow(QWidget* widget, Qt::KeyboardModifiers modifiers, bool repeated) {
    const bool back = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (modifiers != Qt::ControlModifier && !back) return false;
    const auto* area = widget->window()->findChild<QMdiArea*>();
    if (!area || area->subWindowList().isEmpty()) return false;
    QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, modifiers, QString(), repeated);
    QCoreApplication::sendEvent(widget, &tab);
    return true;
  }
  // Alt's way: the menu bar of the window sees Alt pressed alone and then
  // released, and takes (or gives back) the keyboard as it does for Alt. A
  // key held down toggles it once.
  static bool EnterMenuBar(QWidget* widget, bool repeated) {
    QWidget* window = widget->window();
    auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar || !bar->isVisible() || bar->actions().isEmpty()) return false;
    if (repeated) return true;
    // Pressed as a key is (the shortcuts, the bar among them, see it
    // first), then released.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
    return true;
  }
};

}  // namespace

void KvInstallPlatformKeys(QApplication* app) {
  if (app) app->installEventFilter(new CKvPlatformKeys(app));
}

#include "framework/kvactivation.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

class CKvActivationKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const QEvent::Type type = e->type();
    if ((type != QEvent::WindowActivate && type != QEvent::WindowDeactivate) || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) return false;
    if (type == QEvent::WindowActivate) {
      if (!w->isHidden())
        Remember(w);
      else
        GiveBack(w);  // made active after it was hidden
    } else if (w->isHidden() && !QApplication::activeWindow()) {
      // The program hid the window and no other took the activation. (A
      // window left for another program, or minimised, is not hidden.)
      GiveBack(w);
    }
    return false;
  }

 private:
  void Remember(QWidget* w) {
    m_order.removeIf([w](const QPointer<QWidget>& p) { return !p || p == w; });
    m_order.prepend(w);
    if (m_order.size() > 32) m_order.removeLast();
  }
  // Activates the window active last before `gone` that is still shown.
  void GiveBack(const QWidget* gone) {
    for (const QPointer<QWidget>& w : m_order) {
      if (!w || w == gone || w->isHidden() || w->isMinimized()) continue;
      w->activateWindow();
      return;
    }
  }

  QList<QPointer<QWidget>> m_order;  // the windows in the order they were active, last first
};

}  // namespace

void KvKeepActivation(QApplication* app) { app->installEventFilter(new CKvActivationKeeper(app)); }

CKvKeepKeyboard::CKvKeepKeyboard(QWidget* window)
    : m_pWindow(window ? window->window() : QApplication::activeWindow()) {
  if (m_pWindow) m_pFocus = m_pWindow->focusWidget();
}

void CKvKeepKeyboard::GiveBack() {
  QWidget* const window = m_pWindow;
  QWidget* const focus = m_pFocus;
  m_pWindow = nullptr;
  m_pFocus = nullptr;
  if (!window || !focus || window->isHidden() || window->isMinimized()) return;
  if (window->focusWidget()) return;  // the keyboard has its place in that window
  if (focus->window() != window || !focus->isVisible() || !focus->isEnabled()) return;
  focus->setFocus(Qt::OtherFocusReason);
}

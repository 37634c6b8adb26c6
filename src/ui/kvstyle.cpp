#include "ui/kvstyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>

namespace {

// The controls whose focus shows in their frame.
bool FramesItsFocus(const QWidget* widget) {
  return qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
         qobject_cast<const QTextEdit*>(widget);
}

}  // namespace

CKvStyle::CKvStyle(QStyle* base) : QProxyStyle(base) {}

bool CKvStyle::event(QEvent* event) {
  // Qt clears the mark whenever a window shows and sets it only for Tab:
  // here every field that takes the keyboard marks its window.
  if (event->type() == QEvent::FocusIn)
    if (QWidget* focus = QApplication::focusWidget()) focus->window()->setAttribute(Qt::WA_KeyboardFocusChange);
  return QProxyStyle::event(event);
}

void CKvStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  if (element == PE_Frame && option && (option->state & State_HasFocus) && FramesItsFocus(widget)) {
    QProxyStyle::drawPrimitive(PE_FrameLineEdit, option, painter, widget);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CKvStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element != CE_PushButton || !option || !(option->state & State_HasFocus)) return;
  QStyleOptionFocusRect focus;
  focus.QStyleOption::operator=(*option);
  focus.state |= State_KeyboardFocusChange;
  focus.rect = subElementRect(SE_PushButtonFocusRect, option, widget);
  focus.backgroundColor = option->palette.button().color();
  drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
}

void KvSetApplicationStyle() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QStyle* current = QApplication::style();
  if (qobject_cast<CKvStyle*>(current)) return;
  // The same style as before underneath (the desktop's, or the one asked
  // for on the command line); null when it cannot be made again: the
  // desktop's default.
  QApplication::setStyle(new CKvStyle(current ? QStyleFactory::create(current->name()) : nullptr));
}

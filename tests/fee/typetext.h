#pragma once
// Types a text into a widget one character at a time, as a keyboard with an
// input method would (QTest's own key clicks take ASCII only).
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace feetest {

inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace feetest

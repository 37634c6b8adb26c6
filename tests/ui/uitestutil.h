#pragma once
// Helpers of the window tests: answering a modal dialog or a menu, a
// button's mnemonic, pictures on disk.
#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

#include "util/kvlocation.h"

namespace uitest {

// Runs `fn` with the modal dialog that opens next, once the event loop
// reaches it; `fn` must close it.
inline void WhenModal(std::function<void(QWidget*)> fn) {
  // The pending timer holds the attempt; the attempt refers to itself only
  // weakly, so it is freed once no timer is left.
  auto attempt = std::make_shared<std::function<void(int)>>();
  std::weak_ptr<std::function<void(int)>> self = attempt;
  *attempt = [fn, self](int left) {
    QWidget* w = QApplication::activeModalWidget();
    if (w || left == 0) {
      fn(w);
      return;
    }
    QTimer::singleShot(10, [next = self.lock(), left] { (*next)(left - 1); });
  };
  QTimer::singleShot(0, [attempt] { (*attempt)(200); });
}

// Runs `look` with the popup menu that opens next, once it is open as the
// user meets it: shown and given the keyboard by the platform. `look` must
// close it. A menu closed before the platform's activation of it arrives
// is activated after it has gone, which leaves no window of the program
// active: the wait is for the menu, never for a time. The watch lasts as
// long as the object.
class MenuWatch {
 public:
  explicit MenuWatch(std::function<void(QMenu*)> look) : look_(std::move(look)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { LookIfOpen(); });
    timer_.start();
  }
  MenuWatch(const MenuWatch&) = delete;
  MenuWatch& operator=(const MenuWatch&) = delete;

  bool Seen() const { return seen_; }
  // Processes events until the menu has been looked at (at most `ms`): for
  // a menu that opens after the call that asked for it has returned.
  bool Wait(int ms = 10000) { return QTest::qWaitFor([this] { return seen_; }, ms); }

 private:
  // A platform that never gives a menu the keyboard must not hold the test
  // in the menu's loop: such a menu is looked at after this long.
  static constexpr int kActivationLimitMs = 10000;

  void LookIfOpen() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) return;
    if (menu != shown_) {
      shown_ = menu;
      shownFor_.start();
    }
    const bool active = menu->windowHandle() && QGuiApplication::focusWindow() == menu->windowHandle();
    if (!active && shownFor_.elapsed() < kActivationLimitMs) return;
    timer_.stop();
    seen_ = true;
    look_(menu);
  }

  QTimer timer_;
  std::function<void(QMenu*)> look_;
  QMenu* shown_ = nullptr;
  QElapsedTimer shownFor_;
  bool seen_ = false;
};

// Processes events until no button of the program shows pressed: a
// button's mnemonic (Alt with its letter) presses it and clicks it a moment
// later, on a timer of its own. Returns at once when none is pressed.
inline bool WaitForPressedButtons(int ms = 10000) {
  return QTest::qWaitFor(
      [] {
        for (QWidget* top : QApplication::topLevelWidgets())
          for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
            if (b->isDown()) return false;
        return true;
      },
      ms);
}

// Whether a label's text marks a mnemonic: an "&" before a character other
// than "&" ("&&" is an ampersand as it stands).
inline bool HasMnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return true;
    ++i;
  }
  return false;
}

// The texts of the labels inside `w` that mark a mnemonic but name no
// field: Qt shows their "&" as it stands and the letter leads nowhere.
inline QStringList LabelsWithoutBuddy(const QWidget* w) {
  QStringList out;
  for (const QLabel* label : w->findChildren<QLabel*>())
    // (A label showing a server year's locator shows data, whose "&" joins
    // its parameters: no caption.)
    if (label->textFormat() != Qt::RichText && HasMnemonic(label->text()) && !label->buddy() &&
        !KvIsServerLocation(label->text()))
      out << label->text();
  return out;
}

// A picture of `size` in which column x has colour fn(x, y), saved as a .bmp
// (24 bits unless `format` says otherwise).
inline bool SaveBmp(const QString& path, QSize size, std::function<QColor(int, int)> fn,
                    QImage::Format format = QImage::Format_RGB888) {
  QImage img(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) img.setPixelColor(x, y, fn(x, y));
  return img.convertToFormat(format).save(path, "BMP");
}

inline bool SaveSolidBmp(const QString& path, QSize size, QColor colour) {
  return SaveBmp(path, size, [colour](int, int) { return colour; });
}

}  // namespace uitest

#pragma once
// Helpers of the window tests: answering a modal dialog, pictures on disk.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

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

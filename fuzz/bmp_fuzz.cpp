// The two BMP readers (dialog backgrounds and the main frame's picture) on a
// picture file, drawn once.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

#include "fuzzsupport.h"
#include "ui/kvbkdib.h"
#include "ui/kvdib.h"

// The platform variable has to be set before the application object is constructed, because Qt
// chooses its platform plugin there. The static object then serves every later input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QImage canvas(64, 64, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);

  const QImage image = KvImageFromBmp(bytes);
  if (!image.isNull()) painter.drawImage(QRect(0, 0, 64, 64), image);

  // The order matters: QBuffer ignores setData once it is open.
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  CKvBkDib dib;
  if (dib.Read(&buffer)) {
    dib.DrawRect(&painter, QRect(0, 0, 40, 40), QRect(3, 2, 40, 40));
    dib.StretchDraw(&painter, 0, 0, 64, 64);
    // The written bytes are dropped unread; the call is here only to run the writer on what was
    // read.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    dib.Write(&out);
  }
  return 0;
}

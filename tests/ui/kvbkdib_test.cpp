// Reading, writing and drawing dialog background pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include "support/testsupport.h"
#include "ui/kvbkdib.h"
#include "uitestutil.h"

namespace {

// Goes through a file on disk because SaveBmp writes to a path. Red grows by 40 a column and green
// by 60 a row, so in a small picture each pixel has its own colour before any reduction to a
// palette.
QByteArray BmpBytes(QSize size, QImage::Format format) {
  const QString path = kvtest::NewTempDir("bmp") + "/p.bmp";
  uitest::SaveBmp(path, size, [](int x, int y) { return QColor(x * 40 % 256, y * 60 % 256, 100); }, format);
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

bool ReadBytes(CKvBkDib& dib, const QByteArray& bytes) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  return dib.Read(&buf);
}

TEST(BkDib, ReadsAndWritesStandardBitmaps) {
  struct Case {
    QImage::Format format;
    int bits;
  } cases[] = {{QImage::Format_RGB888, 24}, {QImage::Format_Indexed8, 4}, {QImage::Format_Mono, 1}};
  for (const Case& c : cases) {
    const QByteArray file = BmpBytes(QSize(5, 3), c.format);
    // Byte 28 holds the bits per pixel: 14 bytes of file header and 14 into the info header. The
    // indexed picture is expected at 4 bits, not 8.
    ASSERT_EQ(qFromLittleEndian<quint16>(file.constData() + 28), c.bits);
    CKvBkDib dib;
    ASSERT_TRUE(ReadBytes(dib, file)) << c.bits;
    EXPECT_EQ(dib.GetWidth(), 5);
    EXPECT_EQ(dib.GetHeight(), 3);
    EXPECT_EQ(dib.GetBitCount(), c.bits);
    EXPECT_EQ(dib.GetColorCount() > 0, c.bits <= 8);

    // Written and read back: the same pixels.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(dib.Write(&out));
    const QByteArray written = out.data();
    // The file size at byte 2 must match what was really written.
    EXPECT_EQ(qFromLittleEndian<quint32>(written.constData() + 2), quint32(written.size()));
    CKvBkDib again;
    ASSERT_TRUE(ReadBytes(again, written)) << c.bits;
    // Both are turned into RGB32 so that colours are compared, not palettes or storage formats.
    EXPECT_EQ(again.GetImage().convertToFormat(QImage::Format_RGB32),
              dib.GetImage().convertToFormat(QImage::Format_RGB32));
  }
}

TEST(BkDib, RefusesWhatItCannotReadSafely) {
  const QByteArray good = BmpBytes(QSize(4, 4), QImage::Format_Indexed8);
  // Changes one field of a good file, low byte first, so each refusal has a single cause. For
  // example 0x4D43 at offset 0 is written as 43 4D, "CM" instead of "BM".
  auto patched = [&](int offset, quint32 value, int bytes = 4) {
    QByteArray b = good;
    if (bytes == 2)
      qToLittleEndian<quint16>(quint16(value), b.data() + offset);
    else
      qToLittleEndian<quint32>(value, b.data() + offset);
    return b;
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"not BM", patched(0, 0x4D43, 2)},
      {"OS/2 header", patched(14, 12)},
      {"300 colours", patched(14 + 32, 300)},
      {"no pixels", patched(2, 20)},                  // file size below the bits offset
      {"pixels beyond the file", patched(2, 0x7FFFFFFF)},
      {"truncated", good.left(good.size() - 5)},
      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    CKvBkDib dib;
    EXPECT_FALSE(ReadBytes(dib, c.bytes)) << c.what;
    // A refused read must also leave no half-read picture behind.
    EXPECT_TRUE(dib.IsEmpty()) << c.what;
  }
  CKvBkDib dib;
  EXPECT_FALSE(dib.Load(kvtest::NewTempDir() + "/missing.bmp"));
}

TEST(BkDib, DrawsStretchedAndParts) {
  const QString path = kvtest::NewTempDir() + "/p.bmp";
  // Left half red, right half blue.
  uitest::SaveBmp(path, QSize(4, 2), [](int x, int) { return x < 2 ? QColor(Qt::red) : QColor(Qt::blue); });
  CKvBkDib dib;
  ASSERT_TRUE(dib.Load(path));
  QImage canvas(40, 20, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    // The painter ends with this block, before the canvas is read.
    QPainter p(&canvas);
    // Ten times larger each way: the border between the colours moves from x = 2 to x = 20.
    dib.StretchDraw(&p, 0, 0, 40, 20);
  }
  EXPECT_EQ(canvas.pixelColor(5, 10), QColor(Qt::red));
  EXPECT_EQ(canvas.pixelColor(35, 10), QColor(Qt::blue));

  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    // The source part starts at x = 2, in the blue half, and is drawn unscaled. Column 12 is the
    // first one beyond it and stays white.
    EXPECT_EQ(dib.DrawRect(&p, QRect(10, 10, 2, 2), QRect(2, 0, 2, 2)), 2);
  }
  EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::blue));
  EXPECT_EQ(canvas.pixelColor(12, 10), QColor(Qt::white));
}

}  // namespace

// Hostile picture files found by fuzzing the two BMP readers.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QtEndian>

#include "ui/kvbkdib.h"
#include "ui/kvdib.h"

namespace {

// A BMP of width x height at `bits` bits a pixel with `compression`, the
// palette black, red, green, blue, then `pixels`.
QByteArray MakeBmp(qint32 width, qint32 height, int bits, int compression, const QByteArray& pixels) {
  QByteArray info(40, '\0');
  qToLittleEndian<quint32>(40, info.data());
  qToLittleEndian<qint32>(width, info.data() + 4);
  qToLittleEndian<qint32>(height, info.data() + 8);
  qToLittleEndian<quint16>(1, info.data() + 12);
  qToLittleEndian<quint16>(quint16(bits), info.data() + 14);
  qToLittleEndian<quint32>(quint32(compression), info.data() + 16);
  qToLittleEndian<quint32>(quint32(pixels.size()), info.data() + 20);
  qToLittleEndian<quint32>(4, info.data() + 32);
  const QByteArray palette("\0\0\0\0" "\0\0\xFF\0" "\0\xFF\0\0" "\xFF\0\0\0", 16);
  QByteArray file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  const quint32 offBits = 14 + 40 + 16;
  qToLittleEndian<quint32>(offBits + quint32(pixels.size()), file.data() + 2);
  qToLittleEndian<quint32>(offBits, file.data() + 10);
  return file + info + palette + pixels;
}

bool ReadBk(CKvBkDib& dib, const QByteArray& bytes) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  return dib.Read(&buf);
}

// Every row top to bottom as colour letters: k black, r red, g green, b blue.
QStringList Rows(const QImage& image) {
  QStringList rows;
  for (int y = 0; y < image.height(); ++y) {
    QString row;
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      row += c == qRgb(0, 0, 0) ? 'k' : c == qRgb(255, 0, 0) ? 'r' : c == qRgb(0, 255, 0) ? 'g'
                                                                    : c == qRgb(0, 0, 255) ? 'b' : '?';
    }
    rows << row;
  }
  return rows;
}

TEST(BmpLimits, HeightIntMinIsRefused) {
  CKvBkDib dib;
  const QByteArray bytes = MakeBmp(4, qint32(0x80000000u), 8, 0, QByteArray(16, '\1'));
  EXPECT_FALSE(ReadBk(dib, bytes));
  EXPECT_TRUE(dib.IsEmpty());
  EXPECT_TRUE(KvImageFromBmp(bytes).isNull());
}

// A stream that ends at once leaves every pixel colour 0, never memory
// that was not written.
TEST(BmpLimits, RleStreamThatOnlyEndsGivesColourZero) {
  for (int bits : {8, 4}) {
    SCOPED_TRACE(bits);
    const QByteArray bytes = MakeBmp(64, 64, bits, bits == 8 ? 1 : 2, QByteArray("\0\1", 2));
    CKvBkDib dib;
    ASSERT_TRUE(ReadBk(dib, bytes));
    EXPECT_EQ(Rows(dib.GetImage()), QStringList(64, QString(64, 'k')));
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    CDib cdib;
    ASSERT_TRUE(cdib.Load(&buf));
    QSize size;
    const QPixmap pixmap = cdib.CreateBitmap(&size);
    EXPECT_EQ(size, QSize(64, 64));
    EXPECT_EQ(Rows(pixmap.toImage().convertToFormat(QImage::Format_RGB32)), QStringList(64, QString(64, 'k')));
  }
}

// A stream of a few bytes claiming 32768 x 32768 pixels: refused before a
// gigabyte is set aside.
TEST(BmpLimits, HugeCompressedPictureIsRefused) {
  const QByteArray bytes = MakeBmp(32768, 32768, 8, 1, QByteArray("\0\1", 2));
  EXPECT_TRUE(KvImageFromBmp(bytes).isNull());
  CKvBkDib dib;
  EXPECT_FALSE(ReadBk(dib, bytes));
  EXPECT_EQ(KvImageFromBmp(MakeBmp(1024, 1024, 8, 1, QByteArray("\0\1", 2))).width(), 1024);
}

TEST(BmpLimits, RleRunsAbsoluteRunsAndMovesDecode) {
  // RLE8, 5 x 3, bottom row first: a run of 5 red; 3 as they stand (green,
  // blue, red) and then a run of 2 green; a move right by 2 then one blue and
  // the end of the picture.
  const QByteArray rle8("\x05\x01\0\0" "\0\x03\x02\x03\x01\0" "\x02\x02\0\0" "\0\x02\x02\0" "\x01\x03\0\x01", 20);
  CKvBkDib dib;
  ASSERT_TRUE(ReadBk(dib, MakeBmp(5, 3, 8, 1, rle8)));
  EXPECT_EQ(Rows(dib.GetImage()), (QStringList{"kkbkk", "gbrgg", "rrrrr"}));
  // RLE4, 5 x 2: a run of 5 alternating red and green; 3 as they stand
  // (blue, red, green), the end.
  const QByteArray rle4("\x05\x12\0\0" "\0\x03\x31\x20\0\x01", 10);
  ASSERT_TRUE(ReadBk(dib, MakeBmp(5, 2, 4, 2, rle4)));
  EXPECT_EQ(Rows(dib.GetImage()), (QStringList{"brgkk", "rgrgr"}));
  // Runs past the right edge or the top are cut off, never written outside.
  const QByteArray wild("\xFF\x01\0\x02\xFF\xFF\xFF\x02\0\0\0\x05\x01\x02", 14);
  ASSERT_TRUE(ReadBk(dib, MakeBmp(3, 2, 8, 1, wild)));
  EXPECT_EQ(Rows(dib.GetImage()), (QStringList{"kkk", "rrr"}));
}

// Found by fuzzing: pixels naming colours beyond the file's colour table
// (here 4 colours) made Qt read past the table when drawing.
TEST(BmpLimits, IndicesBeyondTheColourTableShowBlack) {
  const QByteArray fuzzed = QByteArray::fromBase64(
      "Qk1cAQACAAAAAEMAAAAoAAAABQAAAAMAAAABAAgAAQAAABYAAAAAAAAAAAAAAAQAAAAAAAAAAAAAAAAA/wAA/wAAAf////r7AAAAAwIDAQBC"
      "AgAAMgICAAEDAAE=");
  const QByteArray rle = MakeBmp(3, 1, 8, 1, QByteArray("\x02\xFF\x01\x01\0\x01", 6));
  const QByteArray plain = MakeBmp(3, 1, 8, 0, QByteArray("\xC8\x01\xFF\0", 4));
  for (const QByteArray& bytes : {fuzzed, rle, plain}) {
    const QImage image = KvImageFromBmp(bytes);
    ASSERT_FALSE(image.isNull());
    QImage canvas(16, 16, QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.drawImage(QRect(0, 0, 16, 16), image);
    CKvBkDib dib;
    if (ReadBk(dib, bytes)) dib.StretchDraw(&painter, 0, 0, 16, 16);  // the fuzzed file's sizes are refused
  }
  EXPECT_EQ(Rows(KvImageFromBmp(rle).convertToFormat(QImage::Format_RGB32)), QStringList{"kkr"});
  EXPECT_EQ(Rows(KvImageFromBmp(plain).convertToFormat(QImage::Format_RGB32)), QStringList{"krk"});
}

}  // namespace

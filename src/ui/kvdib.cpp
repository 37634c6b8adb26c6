#include "ui/kvdib.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

#include <new>

#include "framework/kvmessagebox.h"
#include "framework/kvwaitcursor.h"
#include "res/kvresources.h"

namespace {
constexpr int kFileHeaderSize = 14;
constexpr int kHeadersSize = 14 + 40;
constexpr int kBiRle8 = 1, kBiRle4 = 2;

// The pixels of a run-length compressed picture as uncompressed rows (bottom
// row first, as stored), colour 0 where the stream sets nothing.
QByteArray ExpandRle(const uchar* d, qint64 size, qint64 width, qint64 height, bool rle4) {
  const qint64 rowBytes = ((width * (rle4 ? 4 : 8) + 31) / 32) * 4;
  QByteArray out(rowBytes * height, '\0');
  uchar* px = reinterpret_cast<uchar*>(out.data());
  qint64 x = 0, y = 0, p = 0;
  auto put = [&](qint64 at, uchar index) {
    if (at < 0 || at >= width || y >= height) return;
    uchar* row = px + y * rowBytes;
    if (!rle4) {
      row[at] = index;
    } else if (at % 2 == 0) {
      row[at / 2] = uchar((row[at / 2] & 0x0F) | (index << 4));
    } else {
      row[at / 2] = uchar((row[at / 2] & 0xF0) | (index & 0x0F));
    }
  };
  while (p + 1 < size && y < height) {
    const int n = d[p], v = d[p + 1];
    p += 2;
    if (n > 0) {  // a run of n pixels
      for (int i = 0; i < n; ++i, ++x) put(x, rle4 ? uchar(i % 2 ? v & 0x0F : v >> 4) : uchar(v));
    } else if (v == 0) {  // end of line
      x = 0;
      ++y;
    } else if (v == 1) {  // end of bitmap
      break;
    } else if (v == 2) {  // move right and up
      if (p + 1 >= size) break;
      x += d[p];
      y += d[p + 1];
      p += 2;
    } else {  // v pixels as they stand, padded to a whole word
      const qint64 bytes = rle4 ? (v + 1) / 2 : v;
      for (int i = 0; i < v; ++i, ++x) {
        const qint64 at = p + (rle4 ? i / 2 : i);
        if (at >= size) break;
        put(x, rle4 ? uchar(i % 2 ? d[at] & 0x0F : d[at] >> 4) : d[at]);
      }
      p += bytes + (bytes & 1);
    }
  }
  return out;
}

}  // namespace

namespace {

// Qt keeps only the colours the file lists, but a pixel may name any index
// its bits can hold; drawing would read past the colour table. The colours
// missing from the table are black.
QImage WithWholeColourTable(QImage image) {
  const int room = image.format() == QImage::Format_Indexed8                                    ? 256
                   : image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB ? 2
                                                                                                        : 0;
  if (room == 0 || image.colorCount() >= room) return image;
  QList<QRgb> table = image.colorTable();
  while (table.size() < room) table.append(qRgb(0, 0, 0));
  image.setColorTable(table);
  return image;
}

}  // namespace

QImage KvImageFromBmp(const QByteArray& file) {
  if (file.size() < kHeadersSize) return QImage();
  const auto* d = reinterpret_cast<const uchar*>(file.constData());
  const quint32 infoSize = qFromLittleEndian<quint32>(d + kFileHeaderSize);
  const quint32 compression = infoSize >= 40 ? qFromLittleEndian<quint32>(d + kFileHeaderSize + 16) : 0;
  if (compression != kBiRle8 && compression != kBiRle4) return WithWholeColourTable(QImage::fromData(file, "BMP"));

  const qint64 offBits = qFromLittleEndian<quint32>(d + 10);
  const qint64 width = qFromLittleEndian<qint32>(d + kFileHeaderSize + 4);
  const qint64 height = qFromLittleEndian<qint32>(d + kFileHeaderSize + 8);
  const int bitCount = qFromLittleEndian<quint16>(d + kFileHeaderSize + 14);
  const bool rle4 = compression == kBiRle4;
  // Compressed pictures are stored bottom row first, 8 or 4 bits a pixel.
  if (bitCount != (rle4 ? 4 : 8) || width <= 0 || height <= 0 || width > 32768 || height > 32768 ||
      offBits < kFileHeaderSize + qint64(infoSize) || offBits > file.size())
    return QImage();
  // A few bytes of stream may claim a picture of a gigabyte; Qt's reader
  // refuses pictures beyond its allocation limit (256 MB) as well.
  if (((width * bitCount + 31) / 32) * 4 * height > (qint64(256) << 20)) return QImage();
  QByteArray plain = file.left(offBits);
  qToLittleEndian<quint32>(0, plain.data() + kFileHeaderSize + 16);  // no compression
  qToLittleEndian<quint32>(0, plain.data() + kFileHeaderSize + 20);  // size of the pixels: from the rows
  plain += ExpandRle(d + offBits, file.size() - offBits, width, height, rle4);
  qToLittleEndian<quint32>(quint32(plain.size()), plain.data() + 2);
  return WithWholeColourTable(QImage::fromData(plain, "BMP"));
}

bool CDib::LoadFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    KvMessageBox(KvLoadString(IDS_FAILED_TO_OPEN_DOC), QString(), KVMB_OK | KVMB_ICONWARNING);
    return false;
  }
  CKvWaitCursor wait;
  return Load(&file);
}

bool CDib::Load(QIODevice* device) {
  m_data.clear();
  m_nBitCount = 0;
  const qint64 size = device->size() - device->pos();
  QByteArray block;
  try {
    block = QByteArray(qsizetype(size), '\0');
  } catch (const std::bad_alloc&) {
    KvMessageBox(QStringLiteral("不能给位图分配内存！"), QString(), KVMB_OK);
    return false;
  }
  if (device->read(block.data(), size) < size) {
    KvMessageBox(QStringLiteral("读取位图文件时出现错误！"), QString(), KVMB_OK);
    return false;
  }
  // Shorter than its two headers, a file is no bitmap either: the info
  // header would be read from outside the block.
  if (size < kHeadersSize || qFromLittleEndian<quint16>(block.constData()) != 0x4D42) {
    KvMessageBox(QStringLiteral("不是有效的位图文件！"), QString(), KVMB_OK);
    return false;
  }
  m_data = block;
  m_nBitCount = qFromLittleEndian<quint16>(m_data.constData() + kFileHeaderSize + 14);
  return true;
}

bool CDib::Store(QIODevice* device) {
  if (device->write(m_data) != m_data.size()) {
    KvMessageBox(QStringLiteral("写位图文件时出现错误！"), QString(), KVMB_OK);
    return false;
  }
  return true;
}

QPixmap CDib::CreateBitmap(QSize* size) const {
  if (size) *size = QSize(0, 0);
  if (m_data.isEmpty()) return QPixmap();
  QByteArray file = m_data;
  if (m_nBitCount == 1) {
    // The two colour entries become black and white in the copy decoded.
    const quint32 infoSize = qFromLittleEndian<quint32>(file.constData() + kFileHeaderSize);
    const qint64 table = kFileHeaderSize + qint64(infoSize);
    if (table + 8 <= file.size()) {
      char* entries = file.data() + table;
      const char blackWhite[8] = {0, 0, 0, 0, char(0xFF), char(0xFF), char(0xFF), 0};
      std::copy(blackWhite, blackWhite + 8, entries);
    }
  }
  const QImage image = KvImageFromBmp(file);
  if (image.isNull()) return QPixmap();
  if (size) *size = image.size();
  return QPixmap::fromImage(image);
}

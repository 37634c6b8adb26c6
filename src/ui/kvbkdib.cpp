/*
 * Keeps a Windows bitmap as two raw blocks, a fixed-size header block with colour table and the
 * pixel block, plus a QImage decoded from them. Reading checks the header fields, fills both
 * blocks and then has a BMP rebuilt in memory for decoding. Drawing uses only the decoded image,
 * while saving and the getters work from the raw blocks. A failed load leaves the object empty,
 * and an empty header block is what the size and colour getters test for.
 */
#include "ui/kvbkdib.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

#include "ui/kvdib.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kColorRoom = 256 * 4;
constexpr int kHeaderBlockSize = kInfoHeaderSize + kColorRoom;  // 1064

// Info header fields (offsets into the header block).
constexpr int kWidth = 4, kHeight = 8, kBitCount = 14, kCompression = 16, kSizeImage = 20, kClrUsed = 32;
constexpr int kBiRgb = 0, kBiBitfields = 3;

// Bytes of one row of `width` pixels padded to a multiple of 4.
qint64 RowBytes(qint64 width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }

}  // namespace

// The offset is not checked, so callers first make sure that the header block is filled.
qint32 CKvBkDib::HeaderInt(int offset) const {
  return qFromLittleEndian<qint32>(m_header.constData() + offset);
}

quint16 CKvBkDib::HeaderShort(int offset) const {
  return qFromLittleEndian<quint16>(m_header.constData() + offset);
}

void CKvBkDib::Clear() {
  m_header.clear();
  m_bits.clear();
  m_image = QImage();
  m_bRowsAligned = false;
}

const uchar* CKvBkDib::GetBits() const {
  return m_bits.isEmpty() ? nullptr : reinterpret_cast<const uchar*>(m_bits.constData());
}
int CKvBkDib::GetWidth() const { return m_header.isEmpty() ? 0 : HeaderInt(kWidth); }
// A negative height marks rows stored top down. The sign is dropped only here; the header keeps
// it, so decoding and saving preserve the row order.
int CKvBkDib::GetHeight() const { return m_header.isEmpty() ? 0 : int(qAbs(qint64(HeaderInt(kHeight)))); }
int CKvBkDib::GetBitCount() const { return m_header.isEmpty() ? 0 : HeaderShort(kBitCount); }

// Points into m_header, so the next Clear or Read makes it invalid.
const uchar* CKvBkDib::GetColorTable() const {
  return m_header.isEmpty() ? nullptr : reinterpret_cast<const uchar*>(m_header.constData()) + kInfoHeaderSize;
}

// A positive count in the header wins; otherwise the depth decides: 4 bits give 16, 8 bits 256, 24
// bits 0.
int CKvBkDib::GetColorCount() const {
  if (m_header.isEmpty()) return 0;
  const int bits = GetBitCount();
  const int used = HeaderInt(kClrUsed);
  if (used > 0) return used;
  return bits <= 8 ? 1 << bits : 0;
}

bool CKvBkDib::Load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Clear();
    return false;
  }
  return Read(&file);
}

bool CKvBkDib::Read(QIODevice* device) {
  Clear();
  // Offsets in the file header count from here, so a bitmap may begin in the middle of a device.
  const qint64 start = device->pos();
  const QByteArray fileHeader = device->read(kFileHeaderSize);
  if (fileHeader.size() != kFileHeaderSize || qFromLittleEndian<quint16>(fileHeader.constData()) != 0x4D42)
    return false;  // not a DIB
  const QByteArray info = device->read(kInfoHeaderSize);
  if (info.size() != kInfoHeaderSize || qFromLittleEndian<quint32>(info.constData()) != kInfoHeaderSize)
    return false;  // other header forms are not read

  m_header = info;
  // With a small or absent colour table this also takes in the first pixel bytes; the later seek
  // goes back to where the pixels start.
  m_header += device->read(kColorRoom);  // whatever the colour count; a short read is no error
  m_header.resize(kHeaderBlockSize, '\0');

  const qint64 fileSize = qFromLittleEndian<quint32>(fileHeader.constData() + 2);
  const qint64 offBits = qFromLittleEndian<quint32>(fileHeader.constData() + 10);
  // Negative when the header's offset lies past its file size, which the check below refuses.
  const qint64 bitsSize = fileSize - offBits;
  // Read in 64 bits: a height of INT_MIN has no positive int.
  const qint64 width = HeaderInt(kWidth), height = qAbs(qint64(HeaderInt(kHeight)));
  const int bitCount = GetBitCount();
  const int compression = HeaderInt(kCompression);
  // Refused: no pixels, more colours than the header block holds, sizes that
  // would make drawing read outside the pixel block.
  bool ok = bitsSize > 0 && GetColorCount() <= 256 && width > 0 && height > 0 && width <= 32768 &&
            height <= 32768 && (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                                bitCount == 24 || bitCount == 32);
  if (ok && !device->isSequential() && start + offBits + bitsSize > device->size()) ok = false;
  // Uncompressed rows have a fixed length: 10 pixels of 24 bits take 30 bytes, padded to 32, so 10
  // rows need at least 320. Other compression values have none to check against.
  if (ok && (compression == kBiRgb || compression == kBiBitfields) &&
      bitsSize < RowBytes(width, bitCount) * height)
    ok = false;
  if (ok) ok = device->seek(start + offBits);
  if (ok) {
    m_bits = device->read(bitsSize);
    ok = m_bits.size() == bitsSize;
  }
  m_bRowsAligned = true;
  if (!ok || !Decode()) {
    Clear();
    return false;
  }
  return true;
}

// Rebuilds the file image from the two blocks and decodes it for drawing.
bool CKvBkDib::Decode() {
  const int compression = HeaderInt(kCompression);
  int tableBytes = GetColorCount() * 4;
  // The masks lie directly behind the info header, at the start of the colour room.
  if (compression == kBiBitfields && GetBitCount() >= 16) tableBytes = 12;  // the three masks
  QByteArray file(kFileHeaderSize, '\0');
  // Computed anew because the source file may have a gap before its pixels and the rebuilt one has
  // none. An 8-bit picture with 256 colours gives 14 + 40 + 1024 = 1078.
  const quint32 offBits = kFileHeaderSize + kInfoHeaderSize + tableBytes;
  qToLittleEndian<quint16>(0x4D42, file.data());
  qToLittleEndian<quint32>(quint32(offBits + m_bits.size()), file.data() + 2);
  qToLittleEndian<quint32>(offBits, file.data() + 10);
  file += m_header.left(kInfoHeaderSize + tableBytes);
  file += m_bits;
  m_image = KvImageFromBmp(file);
  return !m_image.isNull();
}

bool CKvBkDib::Save(const QString& path) {
  // The target is replaced only by commit, so a failed Write leaves an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  return Write(&file) && file.commit();
}

bool CKvBkDib::Write(QIODevice* device) {
  if (IsEmpty()) return false;
  const int bitCount = GetBitCount();
  // The table is written in full for the depth, whatever count the header gives: 4 bits take 64
  // bytes, so the pixels start at 118.
  const int entries = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
  const qint64 rowBytes = RowBytes(GetWidth(), bitCount);
  const qint64 pixelBytes = rowBytes * GetHeight();
  const quint32 offBits = kFileHeaderSize + kInfoHeaderSize + entries * 4;

  QByteArray out(kFileHeaderSize, '\0');
  qToLittleEndian<quint16>(0x4D42, out.data());
  qToLittleEndian<quint32>(quint32(offBits + pixelBytes), out.data() + 2);
  qToLittleEndian<quint32>(offBits, out.data() + 10);
  QByteArray info = m_header.left(kInfoHeaderSize);
  qToLittleEndian<quint32>(0, info.data() + kSizeImage);
  out += info;
  out += m_header.mid(kInfoHeaderSize, entries * 4);
  // Rows are aligned whenever the picture came from a file; nothing beyond
  // the pixel block is ever read.
  QByteArray rows = m_bits.left(pixelBytes);
  // Keeps the pixel length equal to the one counted in the file size above.
  rows.resize(pixelBytes, '\0');
  out += rows;
  return device->write(out) == out.size();
}

void CKvBkDib::StretchDraw(QPainter* painter, int x, int y, int cx, int cy) {
  if (m_image.isNull()) return;
  painter->save();
  // Enlarged pixels keep hard edges; save and restore leave the caller's hint unchanged.
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->drawImage(QRect(x, y, cx, cy), m_image);
  painter->restore();
}

void CKvBkDib::Draw(QPainter* painter, int x, int y) { StretchDraw(painter, x, y, GetWidth(), GetHeight()); }

int CKvBkDib::DrawRect(QPainter* painter, const QRect& dest, const QRect& src) {
  if (m_image.isNull()) return 0;
  // The destination's size is the extent copied, from the source's corner.
  const QRect part = QRect(src.topLeft(), dest.size()).intersected(m_image.rect());
  if (part.isEmpty()) return 0;
  // Shifts the target by what was clipped off the source. With src at (-5, 0), dest at (100, 50)
  // sized 20 x 20 and a 10 x 10 image, the whole image lands at (105, 50) and 10 is returned.
  painter->drawImage(QPoint(dest.left() + part.left() - src.left(), dest.top() + part.top() - src.top()), m_image,
                     part);
  return part.height();
}

/*
 * Writes and reads length-prefixed little-endian data on a QIODevice through a 64 KB buffer. The
 * writer gathers bytes in Put and passes them on when the buffer is full or Flush is called;
 * destruction does not flush, so a caller must end with Flush. The reader checks a request against
 * Left before copying, and Fill fetches the next block once the buffer is used up. Failures on
 * either side are thrown as CKvException with the constructor's text.
 */
#include "util/kvarchive.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

#include "util/kvgbk.h"
#include "util/textfuncs.h"

namespace {
constexpr qint64 kBufferSize = 64 * 1024;
}

CKvArchiveWriter::CKvArchiveWriter(QIODevice* dev, const QString& failure)
    : m_dev(dev), m_strFailure(failure.isEmpty() ? QStringLiteral("保存文档失败。") : failure) {
  m_buf.reserve(kBufferSize);
}

void CKvArchiveWriter::Int32(qint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  Put(b, 4);
}

void CKvArchiveWriter::Double(double v) {
  quint64 u;
  std::memcpy(&u, &v, sizeof u);
  char b[8];
  qToLittleEndian(u, b);
  Put(b, 8);
}

// The length goes first in its shortest form: 300 is written as FF 2C 01, while 65534 already
// takes the long form FF FF FF FE FF 00 00.
void CKvArchiveWriter::Bytes(const char* p, qint64 n) {
  if (n < 255) {
    const char c = static_cast<char>(n);
    Put(&c, 1);
  } else if (n < 0xFFFE) {
    char b[3] = {char(0xFF)};
    qToLittleEndian(static_cast<quint16>(n), b + 1);
    Put(b, 3);
  } else {
    char b[7] = {char(0xFF), char(0xFF), char(0xFF)};
    qToLittleEndian(static_cast<qint32>(n), b + 3);
    Put(b, 7);
  }
  Put(p, n);
}

void CKvArchiveWriter::String(const QString& text) { Bytes(kvgbk::Encode(text)); }

void CKvArchiveWriter::Flush() {
  if (m_buf.isEmpty()) return;
  if (m_dev->write(m_buf) != m_buf.size()) throw CKvException(m_strFailure);
  m_buf.clear();
}

// A block larger than the buffer is appended whole and leaves in one write.
void CKvArchiveWriter::Put(const char* p, qint64 n) {
  if (n <= 0) return;
  m_buf.append(p, n);
  if (m_buf.size() >= kBufferSize) Flush();
}

CKvArchiveReader::CKvArchiveReader(QIODevice* dev, const QString& failure)
    : m_dev(dev),
      m_left(qMax<qint64>(0, dev->size() - dev->pos())),
      m_strFailure(failure.isEmpty() ? QStringLiteral("打开文档失败。") : failure) {}

void CKvArchiveReader::Fail() const { throw CKvException(m_strFailure); }

void CKvArchiveReader::Read(char* dst, qint64 n) {
  // Checked before copying, so a refused request consumes nothing. It also means Fill has at least
  // one byte to fetch whenever the loop calls it.
  if (n < 0 || n > Left()) Fail();
  while (n > 0) {
    if (m_pos == m_buf.size()) Fill();
    const qint64 take = qMin<qint64>(n, m_buf.size() - m_pos);
    std::memcpy(dst, m_buf.constData() + m_pos, take);
    m_pos += take;
    dst += take;
    n -= take;
  }
}

qint32 CKvArchiveReader::Int32() {
  char b[4];
  Read(b, 4);
  return qFromLittleEndian<qint32>(b);
}

double CKvArchiveReader::Double() {
  char b[8];
  Read(b, 8);
  const quint64 u = qFromLittleEndian<quint64>(b);
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

qint32 CKvArchiveReader::Count(qint32 nMax) {
  const qint32 n = Int32();
  if (n < 0 || n > nMax) Fail();
  return n;
}

QByteArray CKvArchiveReader::Bytes() {
  unsigned char c;
  Read(reinterpret_cast<char*>(&c), 1);
  qint64 n = c;
  if (c == 0xFF) {
    char b[2];
    Read(b, 2);
    n = qFromLittleEndian<quint16>(b);
    // 0xFFFF announces a signed 32-bit length; a negative one is caught by the check below, before
    // the allocation.
    if (n == 0xFFFF) n = Int32();
  }
  if (n < 0 || n > Left()) Fail();
  QByteArray bytes(n, Qt::Uninitialized);
  Read(bytes.data(), n);
  return bytes;
}

QString CKvArchiveReader::String() { return kvgbk::Decode(RemoveTrailingLeadByte(Bytes())); }

void CKvArchiveReader::Fill() {
  m_buf.resize(qMin<qint64>(kBufferSize, m_left));
  // m_left was taken from the device's size at construction, so a shorter read counts as damage.
  const qint64 got = m_dev->read(m_buf.data(), m_buf.size());
  if (got != m_buf.size()) Fail();
  m_left -= got;
  m_pos = 0;
}

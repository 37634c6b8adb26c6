#pragma once
// Length-prefixed binary files: the backup archive, and the report,
// structure and exchange files that share its layout. Little-endian int32
// and double values; byte strings with the three length forms (one byte
// below 255; 0xFF and 16 bits below 0xFFFE; otherwise 0xFF, 0xFFFF and 32
// bits); texts as GBK byte strings.
//
// The reader trusts nothing it reads: every length is bounded by the bytes
// left in the file and every count by the caller's limit, so a damaged or
// crafted file ends in a CKvException, never in a huge allocation or a long
// loop.
#include <QByteArray>
#include <QString>

#include "util/kvexception.h"

class QIODevice;

class CKvArchiveWriter {
 public:
  // Writes through a buffer onto `dev`; a failed write throws CKvException
  // with `failure` ("保存文档失败。" unless given).
  explicit CKvArchiveWriter(QIODevice* dev, const QString& failure = QString());

  void Int32(qint32 v);
  void Double(double v);
  void Bytes(const char* p, qint64 n);
  void Bytes(const QByteArray& b) { Bytes(b.constData(), b.size()); }
  // A text in GBK.
  void String(const QString& text);
  // Writes out the buffer (before the caller seeks on the device).
  void Flush();

 private:
  void Put(const char* p, qint64 n);
  QIODevice* m_dev;
  QByteArray m_buf;
  QString m_strFailure;
};

class CKvArchiveReader {
 public:
  // Reads `dev` from its position to its end; anything short or out of
  // bounds throws CKvException with `failure` ("打开文档失败。" unless given).
  explicit CKvArchiveReader(QIODevice* dev, const QString& failure = QString());

  // Bytes still to read.
  qint64 Left() const { return m_left + (m_buf.size() - m_pos); }
  void Read(char* dst, qint64 n);
  qint32 Int32();
  double Double();
  // A count of things to come: an int32 in 0..nMax, else the file is damaged.
  qint32 Count(qint32 nMax);
  QByteArray Bytes();
  // A GBK text; a lone lead byte at its end (a cut inside a character) is dropped.
  QString String();
  // Throws the reader's failure (for a caller's own check of what it read).
  [[noreturn]] void Fail() const;

 private:
  void Fill();
  QIODevice* m_dev;
  qint64 m_left;
  QByteArray m_buf;
  qint64 m_pos = 0;
  QString m_strFailure;
};

/*
 * Checks the binary archive by writing values into memory and reading them back, then by feeding
 * the reader damaged bytes. The writer and reader share only the byte layout, so reads have to
 * follow the order and types of the writes. A reader that cannot satisfy a request throws
 * CKvException with the message it was constructed with.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

#include "util/kvarchive.h"

namespace {

QByteArray Written(const std::function<void(CKvArchiveWriter&)>& write) {
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  CKvArchiveWriter w(&out);
  write(w);
  // Flushed before the bytes are returned, so nothing the writer may still hold is missing.
  w.Flush();
  return bytes;
}

TEST(Archive, LengthFormsAndValuesRoundTrip) {
  const QByteArray shortText(254, 'a'), mid(255, 'b'), longText(0xFFFE, 'c');
  const QByteArray bytes = Written([&](CKvArchiveWriter& w) {
    w.Bytes(QByteArray());
    w.Bytes(shortText);
    w.Bytes(mid);
    w.Bytes(longText);
    w.Int32(-7);
    w.Double(0.125);
    w.String(QString::fromUtf8("收费"));
  });
  // One byte, 0xFF and 16 bits, 0xFF 0xFFFF and 32 bits.
  EXPECT_EQ(bytes.at(0), '\0');
  // The 254 characters after this length byte fill offsets 2 to 255, so the next length starts at
  // 256.
  EXPECT_EQ(quint8(bytes.at(1)), 254);
  EXPECT_EQ(bytes.mid(256, 3), QByteArray("\xFF\xFF\x00", 3));
  // 0xFFFE would fit in 16 bits but already takes the 32-bit form.
  EXPECT_EQ(bytes.mid(259 + 255, 3), QByteArray("\xFF\xFF\xFF", 3));
  QByteArray copy = bytes;
  QBuffer in(&copy);
  in.open(QIODevice::ReadOnly);
  CKvArchiveReader r(&in);
  EXPECT_TRUE(r.Bytes().isEmpty());
  EXPECT_EQ(r.Bytes(), shortText);
  EXPECT_EQ(r.Bytes(), mid);
  EXPECT_EQ(r.Bytes(), longText);
  EXPECT_EQ(r.Int32(), -7);
  EXPECT_EQ(r.Double(), 0.125);
  EXPECT_EQ(r.String(), QString::fromUtf8("收费"));
  // Nothing left over shows that each read consumed exactly what was written.
  EXPECT_EQ(r.Left(), 0);
}

// Lengths beyond the file, negative lengths and counts out of their bound
// end in the reader's failure, before anything is allocated for them.
TEST(Archive, DamagedLengthsAndCountsFail) {
  const struct {
    QByteArray bytes;
    int read;  // 0 bytes, 1 count up to 10, 2 int32
  } cases[] = {
      {QByteArray("\x05" "abc", 4), 0},
      {QByteArray("\xFF\x10\x00" "x", 4), 0},
      {QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7), 0},  // 2 GB announced
      {QByteArray("\xFF\xFF\xFF\x00\x00\x00\x80", 7), 0},  // negative
      {QByteArray("\x0B\x00\x00\x00", 4), 1},
      {QByteArray("\xFF\xFF\xFF\xFF", 4), 1},
      {QByteArray("\x01\x02", 2), 2},
      {QByteArray(), 0},
  };
  for (const auto& c : cases) {
    QByteArray copy = c.bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    CKvArchiveReader r(&in, QStringLiteral("坏"));
    try {
      if (c.read == 0) r.Bytes();
      else if (c.read == 1) r.Count(10);
      else r.Int32();
      // Reached only when the read did not throw.
      ADD_FAILURE() << c.bytes.toHex().constData();
    } catch (const CKvException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("坏"));
    }
  }
}

}  // namespace

/*
 * Measures, cuts, converts and orders Unicode text by its GB18030 bytes. The cutting and offset
 * functions walk the text character by character, with CharLength giving the bytes to count and
 * CharUnits the QChar units to step, so a surrogate pair stays together. Lengths and sort weights
 * of the BMP come from tables built on first need; characters beyond it count four bytes and have
 * their weight encoded on demand.
 */
#include "util/kvgbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <mutex>

namespace kvgbk {

namespace {

// Byte length and sort weight of every BMP code point, computed once:
// encoding character by character on every call would dominate the cost.
struct BmpTables {
  std::array<quint8, 65536> length;
  std::array<quint32, 65536> weight;
};

// Shorter codes are filled with zero bytes on the right: B0 A1 gives 0xB0A10000.
quint32 WeightOf(const QByteArray& b) {
  quint32 w = 0;
  for (int i = 0; i < 4; ++i) w = (w << 8) | (i < b.size() ? static_cast<quint8>(b[i]) : 0);
  return w;
}

// call_once makes concurrent first callers wait for the filled tables. The object is never
// deleted, so it stays valid while other statics are destroyed at exit.
const BmpTables& Tables() {
  static BmpTables* tables = new BmpTables;
  static std::once_flag once;
  std::call_once(once, [] {
    QStringEncoder enc("GB18030");
    for (int cp = 0; cp < 65536; ++cp) {
      if (cp < 0x80) {
        tables->length[cp] = 1;
        tables->weight[cp] = static_cast<quint32>(cp) << 24;
        continue;
      }
      if (cp >= 0xD800 && cp <= 0xDFFF) {  // lone surrogate: counted as one unknown character
        tables->length[cp] = 4;
        // Above the weight of any real character, since GB18030 lead bytes end at 0xFE.
        tables->weight[cp] = 0xFFFFFF00u;
        continue;
      }
      const QChar ch(static_cast<char16_t>(cp));
      const QByteArray b = enc.encode(QStringView(&ch, 1));
      tables->length[cp] = static_cast<quint8>(b.isEmpty() ? 1 : b.size());
      tables->weight[cp] = WeightOf(b);
    }
  });
  return *tables;
}

const std::array<quint8, 65536>& BmpLengths() { return Tables().length; }

}  // namespace

quint32 SortWeight(char32_t codePoint) {
  if (codePoint < 0x10000) return Tables().weight[codePoint];
  const char32_t cp[1] = {codePoint};
  return WeightOf(Encode(QString::fromUcs4(cp, 1)));
}

QByteArray SortKey(QStringView text) {
  const BmpTables& t = Tables();
  QByteArray key;
  key.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size();) {
    const char16_t u = text[i].unicode();
    quint32 w;
    int len;
    if (CharUnits(text, i) == 2) {
      w = SortWeight(QChar::surrogateToUcs4(text[i], text[i + 1]));
      len = 4;
      i += 2;
    } else {
      w = t.weight[u];
      len = t.length[u];
      ++i;
    }
    // Takes the code's bytes back out of the weight from the top: 0xB0A10000 with length 2 appends
    // B0, then A1. The zero filling stays out of the key.
    for (int k = 0; k < len; ++k) key.append(char(w >> (24 - 8 * k)));
  }
  return key;
}

int CharUnits(QStringView text, qsizetype index) {
  if (index + 1 < text.size() && text[index].isHighSurrogate() && text[index + 1].isLowSurrogate())
    return 2;
  return 1;
}

int CharLength(QStringView text, qsizetype index) {
  if (CharUnits(text, index) == 2) return 4;
  const char16_t u = text[index].unicode();
  // ASCII is answered here without building the tables.
  if (u < 0x80) return 1;
  return BmpLengths()[u];
}

int Length(QStringView text) {
  int n = 0;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size;) {
    const char16_t u = text[i].unicode();
    if (u < 0x80) {
      ++n;
      ++i;
      continue;
    }
    n += CharLength(text, i);
    i += CharUnits(text, i);
  }
  return n;
}

int EncodedCharLength(QByteArrayView gbk, qsizetype pos) {
  const auto lead = static_cast<quint8>(gbk[pos]);
  if (lead < 0x80) return 1;
  if (pos + 1 < gbk.size()) {
    const auto next = static_cast<quint8>(gbk[pos + 1]);
    // The second byte of a two-byte character is 0x40 or more, so a digit there can only belong to
    // a four-byte one.
    if (next >= 0x30 && next <= 0x39) return 4;
  }
  return 2;
}

QByteArray Encode(QStringView text) {
  QStringEncoder enc("GB18030");
  return enc.encode(text);
}

QString Decode(const QByteArray& bytes) {
  QStringDecoder dec("GB18030");
  return dec.decode(bytes);
}

// In "A中B", 2 bytes give "A": 中 would bring the count to 3.
QString Left(const QString& text, int bytes) {
  if (bytes <= 0) return QString();
  int n = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const int len = CharLength(text, i);
    if (n + len > bytes) break;
    n += len;
    i += CharUnits(text, i);
  }
  return text.left(i);
}

QString Right(const QString& text, int bytes) {
  if (bytes <= 0) return QString();
  const int total = Length(text);
  if (bytes >= total) return text;
  // Skip characters until what remains fits.
  int skipped = 0;
  qsizetype i = 0;
  // Characters are dropped whole, so the result may be shorter than asked: the last 4 bytes of
  // "中A中" give "A中", 3 bytes.
  while (i < text.size() && total - skipped > bytes) {
    skipped += CharLength(text, i);
    i += CharUnits(text, i);
  }
  return text.mid(i);
}

QString Mid(const QString& text, int start, int bytes) {
  if (start < 0) start = 0;
  int pos = 0;
  qsizetype i = 0;
  // First character that starts at or after `start`.
  while (i < text.size() && pos < start) {
    pos += CharLength(text, i);
    i += CharUnits(text, i);
  }
  if (bytes < 0) return text.mid(i);
  // The end counts from `start`, not from the first character kept. In "A中B", start 2 falls inside
  // 中, so the copy begins at B (byte 3): 1 byte gives nothing, 2 bytes give "B".
  const qint64 end = qint64(start) + bytes;  // start + bytes may pass INT_MAX
  qsizetype j = i;
  while (j < text.size()) {
    const int len = CharLength(text, j);
    if (pos + len > end) break;
    pos += len;
    j += CharUnits(text, j);
  }
  return text.mid(i, j - i);
}

qsizetype IndexOfByte(QStringView text, int byteOffset) {
  int pos = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const int len = CharLength(text, i);
    // Each byte of a character leads to its start: in "A中B" offsets 1 and 2 both give index 1. A
    // negative offset gives 0.
    if (byteOffset < pos + len) return i;
    pos += len;
    i += CharUnits(text, i);
  }
  return text.size();
}

// An index past the end gives the whole length, and one between the halves of a surrogate pair
// gives the offset after the pair.
int ByteOffsetOf(QStringView text, qsizetype index) {
  int pos = 0;
  for (qsizetype i = 0; i < index && i < text.size();) {
    pos += CharLength(text, i);
    i += CharUnits(text, i);
  }
  return pos;
}

}  // namespace kvgbk

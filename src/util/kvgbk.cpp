#include "util/kvgbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <mutex>

namespace kvgbk {

namespace {

// Byte length of every BMP code point, computed once: encoding character by
// character on every call would dominate the cost of measuring.
const std::array<quint8, 65536>& BmpLengths() {
  static std::array<quint8, 65536> table;
  static std::once_flag once;
  std::call_once(once, [] {
    QStringEncoder enc("GB18030");
    for (int cp = 0; cp < 65536; ++cp) {
      if (cp < 0x80) {
        table[cp] = 1;
        continue;
      }
      if (cp >= 0xD800 && cp <= 0xDFFF) {  // lone surrogate: counted as one unknown character
        table[cp] = 4;
        continue;
      }
      const QChar ch(static_cast<char16_t>(cp));
      const QByteArray b = enc.encode(QStringView(&ch, 1));
      table[cp] = static_cast<quint8>(b.isEmpty() ? 1 : b.size());
    }
  });
  return table;
}

}  // namespace

int CharUnits(QStringView text, qsizetype index) {
  if (index + 1 < text.size() && text[index].isHighSurrogate() && text[index + 1].isLowSurrogate())
    return 2;
  return 1;
}

int CharLength(QStringView text, qsizetype index) {
  if (CharUnits(text, index) == 2) return 4;
  const char16_t u = text[index].unicode();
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

QByteArray Encode(QStringView text) {
  QStringEncoder enc("GB18030");
  return enc.encode(text);
}

QString Decode(const QByteArray& bytes) {
  QStringDecoder dec("GB18030");
  return dec.decode(bytes);
}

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
  const int end = start + bytes;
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
    if (byteOffset < pos + len) return i;
    pos += len;
    i += CharUnits(text, i);
  }
  return text.size();
}

int ByteOffsetOf(QStringView text, qsizetype index) {
  int pos = 0;
  for (qsizetype i = 0; i < index && i < text.size();) {
    pos += CharLength(text, i);
    i += CharUnits(text, i);
  }
  return pos;
}

}  // namespace kvgbk

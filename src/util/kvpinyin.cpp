#include "util/kvpinyin.h"

#include "util/kvgbk.h"
#include "util/kvpinyin_p.h"

namespace {

// First zone-position code of each initial among the level-1 characters
// (codes 1601 to 5589); there are no characters for I, U and V.
struct Level1Start {
  int code;
  char letter;
};
constexpr Level1Start kLevel1[] = {
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'}, {2433, 'G'}, {2594, 'H'},
    {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'}, {3635, 'N'}, {3722, 'O'}, {3730, 'P'}, {3858, 'Q'},
    {4027, 'R'}, {4086, 'S'}, {4390, 'T'}, {4558, 'W'}, {4684, 'X'}, {4925, 'Y'}, {5249, 'Z'},
};

// The initial of the two-byte character lead/trail: a letter, '[' or 0 when
// it has none (not a GB2312 Chinese character).
char InitialOfBytes(unsigned lead, unsigned trail) {
  if (lead < 0xA1 || trail < 0xA1) return 0;
  const int code = int(lead - 0xA0) * 100 + int(trail - 0xA0);
  if (code > 1600 && code < 5590) {
    char letter = 0;
    for (const Level1Start& s : kLevel1) {
      if (s.code > code) break;
      letter = s.letter;
    }
    return letter;
  }
  const int index = int(lead - 0xD8) * 94 + int(trail - 0xA1);
  if (lead >= 0xD8 && trail <= 0xFE && index >= 0 && index < kvPinyinLevel2Count) return kvPinyinLevel2[index];
  return 0;
}

}  // namespace

QString GetPinyinInitialOfChar(const QString& ch) {
  const QByteArray bytes = kvgbk::Encode(ch);
  if (bytes.size() != 2) return ch;
  const char letter = InitialOfBytes(uchar(bytes[0]), uchar(bytes[1]));
  return letter ? QString(QLatin1Char(letter)) : ch;
}

QString GetPinyinInitials(const QString& text) {
  const QByteArray bytes = kvgbk::Encode(text);
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < bytes.size();) {
    const uchar b = uchar(bytes[i]);
    if (b < 0x80) {
      out += QLatin1Char(char(b));
      ++i;
      continue;
    }
    if (i + 1 >= bytes.size()) break;
    const uchar trail = uchar(bytes[i + 1]);
    // A four-byte character (outside GBK) has a digit as its second byte.
    if (trail >= 0x30 && trail <= 0x39) {
      i += 4;
      continue;
    }
    const char letter = InitialOfBytes(b, trail);
    if (letter >= 'A' && letter <= 'Z') out += QLatin1Char(letter);
    i += 2;
  }
  return out;
}

/*
 * Converts between numbers and text without regard to the process locale. For reading, NumberSpan
 * first measures how much of the text is number syntax, and Parse or toLongLong then converts just
 * that span; FromText demands that it cover the whole trimmed text, while Scan and ScanInt take
 * the longest prefix and report where it ended. Numbers out of range go to the nearest end or to
 * infinity instead of wrapping.
 */
#include "util/kvnumtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace kvnum {

QString ToText(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 17) decimals = 17;
  // Room for the longest fixed form: 309 integer digits of the largest double, a sign, a point and
  // 17 decimals make 328 characters.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return QString::number(value, 'f', decimals);
  return QString::fromLatin1(buf, res.ptr - buf);
}

QString ToText(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminating zero, so the length has to come from res.ptr.
  return QString::fromLatin1(buf, res.ptr - buf);
}

QString ToText(qint64 value) { return QString::number(value); }

namespace {

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Length of the number syntax at text[pos..]: sign, digits, point, digits,
// exponent. Returns 0 when there is no digit.
qsizetype NumberSpan(QStringView text, qsizetype pos, bool allowFraction) {
  qsizetype i = pos;
  const qsizetype n = text.size();
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  qsizetype digits = 0;
  while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i, ++digits;
  if (allowFraction && i < n && text[i] == u'.') {
    ++i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (allowFraction && i < n && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype j = i + 1;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
    qsizetype expDigits = 0;
    while (j < n && text[j] >= u'0' && text[j] <= u'9') ++j, ++expDigits;
    // The exponent is taken only when it has digits. In "1e+" the span ends after "1", and the
    // "e+" is left unread.
    if (expDigits > 0) i = j;
  }
  return i - pos;
}

// Expects a span already measured by NumberSpan; that is why each QChar can be narrowed to a char
// without loss.
double Parse(QStringView span) {
  std::string s;
  s.reserve(span.size());
  for (QChar c : span) s.push_back(static_cast<char>(c.unicode()));
  const char* first = s.data();
  // from_chars does not accept a leading "+", unlike strtod.
  if (!s.empty() && s[0] == '+') ++first;
  double v = 0;
  auto res = std::from_chars(first, s.data() + s.size(), v);
  // from_chars leaves v untouched in this case, so the result has to be worked out from the text:
  // "-1e999" becomes negative infinity, "1e-999" becomes 0.
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity with the sign, underflow as zero, as strtod does.
    const bool neg = s[0] == '-';
    bool big = false;
    for (char c : s) {
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') big = true;
    }
    const auto epos = s.find_first_of("eE");
    if (epos != std::string::npos && s.find('-', epos) != std::string::npos) big = false;
    return big ? (neg ? -HUGE_VAL : HUGE_VAL) : 0.0;
  }
  return v;
}

}  // namespace

double FromText(QStringView text, bool* ok) {
  qsizetype b = 0, e = text.size();
  while (b < e && IsSpace(text[b].unicode())) ++b;
  while (e > b && IsSpace(text[e - 1].unicode())) --e;
  const QStringView body = text.mid(b, e - b);
  const qsizetype span = NumberSpan(body, 0, true);
  // A span shorter than the body means something follows the number, as in "1.5x", and the whole
  // text is refused. A number too large for a double still sets ok and reads as infinity.
  if (span == 0 || span != body.size()) {
    if (ok) *ok = false;
    return 0;
  }
  if (ok) *ok = true;
  return Parse(body);
}

double Scan(QStringView text, int* used) {
  qsizetype b = 0;
  while (b < text.size() && IsSpace(text[b].unicode())) ++b;
  const qsizetype span = NumberSpan(text, b, true);
  if (span == 0) {
    if (used) *used = 0;
    return 0;
  }
  // Counts the skipped white space too: " 12abc" gives 12 with *used = 3. A *used of 0 is what
  // tells a missing number from a real 0.
  if (used) *used = static_cast<int>(b + span);
  return Parse(text.mid(b, span));
}

qint64 ScanInt(QStringView text, int* used) {
  qsizetype b = 0;
  while (b < text.size() && IsSpace(text[b].unicode())) ++b;
  const qsizetype span = NumberSpan(text, b, false);
  if (span == 0) {
    if (used) *used = 0;
    return 0;
  }
  if (used) *used = static_cast<int>(b + span);
  bool okv = false;
  QStringView digits = text.mid(b, span);
  if (!digits.isEmpty() && digits[0] == u'+') digits = digits.mid(1);
  const qint64 v = digits.toLongLong(&okv);
  if (okv) return v;
  // Only a sign and digits reach here: a number past 64 bits, read as the
  // nearest end (as strtoll does), so that a limit refuses it rather than
  // taking a 0 that may well lie inside.
  return digits.startsWith(u'-') ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

int ScanIntInRange(QStringView text, int* used) { return SaturatedInt(ScanInt(text, used)); }

int SaturatedInt(qint64 v) {
  // Clamped as 64-bit values before narrowing: 4294967297 becomes 2147483647, where a plain cast
  // would give 1.
  return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace kvnum

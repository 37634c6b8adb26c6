#include "util/numbertext.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "util/kvnumtext.h"
#include "util/textfuncs.h"

namespace {

bool IsAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// The digits of `plain` (ASCII, optional ".decimals") with "," before every
// third integer digit from the right.
QString GroupThousands(const QString& plain, qsizetype intLen) {
  const qsizetype seps = (intLen - 1) / 3;
  if (seps <= 0) return plain;
  QString out;
  out.reserve(plain.size() + seps);
  for (qsizetype i = 0; i < intLen; ++i) {
    if (i > 0 && (intLen - i) % 3 == 0) out += u',';
    out += plain[i];
  }
  out += QStringView(plain).mid(intLen);
  return out;
}

// The common body of FormatNumberText and NumberToText; `group` false leaves
// the thousands separators out, as removing them afterwards would.
QString FormatCore(double value, int width, int minDecimals, int maxDecimals, bool showZero, bool group) {
  // No field is wider than the longest stored text; a wider width would
  // only allocate (and -INT_MIN does not exist).
  width = std::clamp(width, -kMaxNumberWidth, kMaxNumberWidth);
  if (showZero && std::fabs(value) < kNumberTolerance) {
    // A zero shown as zero. A negative count of decimals means printf's
    // default of six. The value is printed as 0 so that a tiny negative
    // value never shows as "-0.00".
    const QString zero = kvnum::ToText(0.0, minDecimals < 0 ? 6 : minDecimals);
    if (width > 0) return zero.rightJustified(width, u' ');
    if (width < 0) return zero.leftJustified(-width, u' ');
    return zero;
  }
  if (width < 0) width = -width;
  if (minDecimals < 0) minDecimals = 0;
  if (maxDecimals < minDecimals) maxDecimals = minDecimals;
  // Infinity and NaN are no number texts: they read back as zero.
  if (!std::isfinite(value)) return QString(width, u' ');
  if (maxDecimals > 17) maxDecimals = 17;

  // Every formula result passes through here, so the steps below print and
  // read in a stack buffer instead of through temporary strings:
  // round (the nudged value printed and read back), then carry on with the
  // value the rounded text reads back as, so that whatever rounds to zero is
  // zero from here on.
  char buf[400];
  auto print = [&buf](double x, int decimals) {
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    return static_cast<int>(res.ptr - buf);
  };
  auto read = [&buf](int len) {
    double x = 0;
    std::from_chars(buf, buf + len, x);
    return x;
  };
  int len = print(value + (value >= 0 ? 1e-10 : -1e-10), maxDecimals);
  const double rounded = read(len);
  // Below 1e9 a double is finer than half a millionth, so printing the
  // read-back value again with at most six decimals gives the same text:
  // the rounded text itself is the text of the magnitude.
  const bool sameText = maxDecimals <= 6 && std::fabs(rounded) < 1e9;
  const double v = sameText ? rounded : read(print(rounded, maxDecimals));
  if (GetSign(v) == 0) return QString(width, u' ');

  const bool negative = v < 0;
  if (sameText) {
    if (buf[0] == '-') {
      std::memmove(buf, buf + 1, len - 1);
      --len;
    }
  } else {
    len = print(std::fabs(v), maxDecimals);
  }
  qsizetype intLen = len;
  for (int i = 0; i < len; ++i)
    if (buf[i] == '.') intLen = i;
  if (intLen < len) {
    int decimals = len - static_cast<int>(intLen) - 1;
    while (decimals > minDecimals && buf[len - 1] == '0') --len, --decimals;
    if (buf[len - 1] == '.') --len;
  }
  const QString digits = QString::fromLatin1(buf, len);

  const qsizetype length = digits.size() + (negative ? 1 : 0);
  if (width > 0 && width < length) return QString(width, u'*');

  if (group && width > 0 && width < length + (intLen - 1) / 3) {
    // Room for the number but not for its groups: plain digits, the sign in
    // the place of the last fill blank.
    QString out = QString(width - digits.size(), u' ') + digits;
    if (negative) out[width - digits.size() - 1] = u'-';
    return out;
  }

  QString out = group ? GroupThousands(digits, intLen) : digits;
  if (negative) out.prepend(u'-');
  if (width > out.size()) out = out.rightJustified(width, u' ');
  return out;
}

bool IsBlankFill(const QString& text) {
  for (QChar c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

}  // namespace

QString FormatNumberText(double value, int width, int minDecimals, int maxDecimals, bool showZero) {
  return FormatCore(value, width, minDecimals, maxDecimals, showZero, true);
}

QString FormatNumber(double value, int width, int minDecimals, int maxDecimals, bool showZero,
                     const QString& prefix) {
  const QString text = FormatNumberText(value, width, minDecimals, maxDecimals, showZero);
  if (prefix.isEmpty() || IsBlankFill(text)) return text;
  return prefix + TrimChars(text, QStringLiteral(" \n\t\r\n"));
}

QString FormatIntNumber(int value, int width, int minDecimals, int maxDecimals, bool showZero,
                        const QString& prefix) {
  return FormatNumber(static_cast<double>(value), width, minDecimals, maxDecimals, showZero, prefix);
}

QString NumberToText(double value) { return FormatCore(value, 0, 0, 6, false, false); }

double RoundTo(double value, int decimals) {
  if (decimals < 0 || !std::isfinite(value)) return value;
  // The nudge carries halves stored just below their decimal value (2.345 is
  // 2.34499...) away from zero. Zero counts as positive.
  const double nudged = value + (value >= 0 ? 1e-10 : -1e-10);
  return kvnum::Scan(kvnum::ToText(nudged, decimals));
}

bool FormatZeroPadded(int value, QString& out, int width, bool showZero) {
  if (value == 0 && !showZero) {
    out.clear();
    return false;
  }
  bool result = true;
  qint64 magnitude = value;
  if (magnitude < 0) {
    magnitude = -magnitude;
    result = false;
  }
  out = QString::number(magnitude);
  if (width < 0) width = 0;
  if (out.size() > width) {
    out = out.right(width);
    result = false;
  } else if (out.size() < width) {
    out = out.rightJustified(width, u'0');
  }
  return result;
}

QString ZeroPad(int value, int width) {
  QString out;
  FormatZeroPadded(value, out, width, true);
  return out;
}

bool ZeroPadText(QString& text, int width, bool showZero) {
  return FormatZeroPadded(kvnum::ScanIntInRange(text), text, width, showZero);
}

QString MakeExcelNumberFormat(int decimals) {
  QString format = QStringLiteral("#,##0");
  if (decimals > 0) format += u'.' + QString(decimals, u'0');
  return format;
}

bool StepTrailingNumber(QString& text, bool up) {
  qsizetype start = text.size();
  while (start > 0 && IsAsciiDigit(text[start - 1])) --start;
  if (start == text.size()) return false;
  QString run = text.mid(start);
  for (qsizetype i = run.size() - 1; i >= 0; --i) {
    const char16_t d = run[i].unicode();
    if (up && d == u'9') {
      run[i] = u'0';  // carry into the digit before
    } else if (!up && d == u'0') {
      run[i] = u'9';  // borrow from the digit before
    } else {
      run[i] = QChar(static_cast<char16_t>(up ? d + 1 : d - 1));
      text.truncate(start);
      text += run;
      return true;
    }
  }
  return false;  // the carry or borrow would leave the run
}

bool IsNumberText(const QString& text, int maxIntDigits, int maxDecimals) {
  const qsizetype n = text.size();
  qsizetype i = (n > 0 && text[0] == u'-') ? 1 : 0;
  bool point = false;
  int intDigits = 0;       // integer digits after the leading zeros
  int decimals = 0;        // decimals seen so far
  int usedDecimals = 0;    // decimals up to the last non-zero one
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= u'0' && c <= u'9') {
      if (!point) {
        if (c != u'0' || intDigits > 0) ++intDigits;
      } else {
        ++decimals;
        if (c != u'0') usedDecimals = decimals;
      }
    } else if (c == u'.' && !point && maxDecimals != 0) {
      point = true;
    } else {
      return false;  // a sign inside, a second point, a forbidden point, anything else
    }
  }
  if (maxIntDigits > 0 && intDigits > maxIntDigits) return false;
  if (maxDecimals > 0 && usedDecimals > maxDecimals) return false;
  return true;
}

namespace {

// The integer a number text starts with, or the default for a blank text.
qint64 TextToInteger(const QString& text, qint64 defaultValue) {
  if (IsBlankFill(text)) return defaultValue;
  if (!IsNumberText(text, -1, -1)) return 0;
  return kvnum::ScanInt(text);
}

}  // namespace

int TextToInt(const QString& text, int defaultValue) {
  const qint64 v = TextToInteger(text, defaultValue);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

long TextToLong(const QString& text, long defaultValue) {
  return static_cast<long>(TextToInteger(text, defaultValue));
}

double TextToDouble(const QString& text) {
  if (!IsNumberText(text, -1, -1)) return 0;
  return kvnum::Scan(text);
}

int GetSign(double value) {
  if (value > kNumberTolerance) return 1;
  if (value < -kNumberTolerance) return -1;
  return 0;
}

double AbsDouble(double value) { return std::fabs(value); }
int AbsInt(int value) {
  // INT_MIN has no positive counterpart: the nearest one.
  if (value == std::numeric_limits<int>::min()) return std::numeric_limits<int>::max();
  return value < 0 ? -value : value;
}
int MinInt(int a, int b) { return a < b ? a : b; }
int MaxInt(int a, int b) { return a > b ? a : b; }

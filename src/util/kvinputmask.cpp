/*
 * Decides whether a field's text fits its input mask, both while it is typed and when its value is
 * taken. IsValidInput is the core: it splices the insert into the current text at the caret, finds
 * the kind from the mask's keyword and hands the result to the check for that kind.
 * IsValidTypingInput and IsCompleteInput pass it the whole text as the insert but treat dates
 * apart, the first by looking for a possible completion, the second by demanding the full length.
 * The checks keep no state between calls; TypedCharToText carries a lead byte, which its caller
 * stores.
 */
#include "util/kvinputmask.h"

#include <QByteArray>

#include <algorithm>

#include "util/kvdates.h"
#include "util/kvgbk.h"
#include "util/numbertext.h"

namespace {

enum class MaskKind { None, Number, Date, ClassNo, String };

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString TrimLeftBlanks(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.mid(i);
}

bool IsWhite(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

QString TrimLeftWhite(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && IsWhite(s[i])) ++i;
  return s.mid(i);
}

// The mask as IsValidInput reads it: "DOUBLE" becomes "NUMBER" (and commas
// leave the text), "MDBSTRING" its meaning, leading white space goes.
QString NormaliseMask(QString mask, QString* text) {
  if (mask.startsWith(QLatin1String("DOUBLE"))) {
    mask = QStringLiteral("NUMBER") + mask.mid(6);
    if (text) text->remove(QLatin1Char(','));
  }
  if (mask == QLatin1String("MDBSTRING")) mask = QStringLiteral("STRING NOT |[]'");
  return TrimLeftWhite(mask);
}

MaskKind KindOf(const QString& trimmed) {
  if (trimmed.startsWith(QLatin1String("NUMBER"))) return MaskKind::Number;
  if (trimmed.startsWith(QLatin1String("TIMESTRING"))) return MaskKind::Date;
  if (trimmed.startsWith(QLatin1String("CLASSNOSTRING"))) return MaskKind::ClassNo;
  if (trimmed.startsWith(QLatin1String("STRING"))) return MaskKind::String;
  return MaskKind::None;
}

// The shape is tested first, so bounds are compared only for a text IsNumberText has accepted. The
// bounds follow the six letters of NUMBER: "NUMBER -5 100" gives low "-5" and high "100", while a
// mask with a single bound leaves high empty, which means no upper bound.
bool CheckNumber(const QString& candidate, const QString& mask, int limit1, int limit2) {
  if (!IsNumberText(candidate, limit1, limit2)) return false;
  const QString bounds = TrimLeftBlanks(mask.mid(6));
  if (bounds.isEmpty()) return true;
  const qsizetype blank = bounds.indexOf(QLatin1Char(' '));
  const QString low = blank < 0 ? bounds : bounds.left(blank);
  const QString high = blank < 0 ? QString() : bounds.mid(blank + 1).remove(QLatin1Char(' '));
  if (low == QLatin1String("-") && high == QLatin1String("+")) return true;
  const double value = TextToDouble(candidate);
  if (low != QLatin1String("-")) {
    const double lowValue = TextToDouble(low);
    // A low bound of zero or more refuses the minus sign itself as well as negative values: under
    // "NUMBER 0 10" the text "-0" fails although its value is not below zero.
    if (lowValue > -kNumberTolerance && (value < 0 || candidate.startsWith(QLatin1Char('-')))) return false;
    if (lowValue < 0 && value < lowValue) return false;
  }
  if (high != QLatin1String("-") && !high.isEmpty()) {
    const double highValue = TextToDouble(high);
    if (highValue < 0 && value > 1e-6) return false;
    if (highValue > 0 && value > highValue) return false;
  }
  return true;
}

struct DateParts {
  int y, m, d;  // 1 when the part is on
  int Length() const { return 4 * y + 2 * m + 2 * d; }
};

// Only whether a decimal digit is non-zero matters: 110 turns on year and month (Length 6), 11
// month and day (Length 4). Widening comes before the negation, which would overflow an int for
// its smallest value.
DateParts PartsOf(int code) {
  const qint64 c = code < 0 ? -qint64(code) : qint64(code);  // INT_MIN too
  return {(c / 100) % 10 ? 1 : 0, (c / 10) % 10 ? 1 : 0, c % 10 ? 1 : 0};
}

bool InRange(const QString& s, const char* lo, const char* hi) {
  return QString::compare(s, QLatin1String(lo)) >= 0 && QString::compare(s, QLatin1String(hi)) <= 0;
}

// Cuts the text at offsets that depend on the parts in use: with code 111 the month starts at 4
// and the day at 6, with code 11 at 0 and 2. A part not yet typed is empty and sorts below "01",
// so "2006" with code 111 is refused.
bool CheckDate(const QString& candidate, int code) {
  const DateParts p = PartsOf(code);
  if (!IsNumberText(candidate, p.Length(), 0)) return false;
  if (p.y && QString::compare(candidate.left(4), QLatin1String("1990")) < 0) return false;
  const int monthAt = 4 * p.y, dayAt = 4 * p.y + 2 * p.m;
  if (p.m && !InRange(candidate.mid(monthAt, 2), "01", "12")) return false;
  if (p.d && !InRange(candidate.mid(dayAt), "01", "31")) return false;
  if (p.m && p.d) {
    // Without a year the day is measured against 2000, a leap year, so "0229" passes with code 11
    // and "0230" does not.
    const int year = p.y ? candidate.left(4).toInt() : 2000;
    const int month = candidate.mid(monthAt, 2).toInt();
    const int day = candidate.mid(dayAt).toInt();
    return day >= 1 && day <= GetDaysInMonth(year, month);
  }
  return true;
}

// Whether digits can be appended to `text` so that it becomes a whole date
// the strict check accepts.
bool CanCompleteDate(const QString& text, int code) {
  const DateParts p = PartsOf(code);
  const int length = p.Length();
  // A text of full length has nothing left to complete, so the strict check decides.
  if (length == 0 || text.size() >= length) return CheckDate(text, code);
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;

  // Which kinds of year (leap, common) the year part can still become.
  bool leap = false, common = false;
  if (p.y) {
    const QString prefix = text.left(4);
    // Stops as soon as both kinds are found. "2" can still become 2000 (leap) or 2001 (common),
    // "2006" is common only, and "18" begins no year from 1990 on, so it is refused below.
    for (int year = 1990; year <= 9999 && !(leap && common); ++year)
      if (QString::number(year).startsWith(prefix)) (GetDaysInMonth(year, 2) == 29 ? leap : common) = true;
    if (!leap && !common) return false;
  } else {
    leap = true;  // the strict check reads the day of a month without a year in 2000
  }
  // A part the typing has not reached comes out empty here, and an empty prefix fits every month
  // or day.
  const QString monthPrefix = text.mid(4 * p.y, 2);
  const QString dayPrefix = text.mid(4 * p.y + 2 * p.m);
  auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  if (p.m && p.d) {
    for (int month = 1; month <= 12; ++month) {
      if (!twoDigits(month).startsWith(monthPrefix)) continue;
      // When both kinds of year remain possible the leap one is used, because its longer February
      // rules out fewer days. "2006023" is refused: 2006 is common, and no day from 01 to 28
      // starts with 3.
      const int days = leap ? GetDaysInMonth(2000, month) : GetDaysInMonth(2001, month);
      for (int day = 1; day <= days; ++day)
        if (twoDigits(day).startsWith(dayPrefix)) return true;
    }
    return false;
  }
  if (p.m) {
    for (int month = 1; month <= 12; ++month)
      if (twoDigits(month).startsWith(monthPrefix)) return true;
    return false;
  }
  if (p.d) {
    for (int day = 1; day <= 31; ++day)
      if (twoDigits(day).startsWith(dayPrefix)) return true;
    return false;
  }
  return true;
}

// The byte limit is measured on the real text, before the probe digit below is added. The
// separator is the first non-blank character after the 13 letters of the keyword.
bool CheckClassNo(const QString& candidate, const QString& mask, int caretAtEnd, int limit1, int limit2) {
  if (limit2 > 0 && kvgbk::Length(candidate) > limit2) return false;
  QString rest = mask.mid(13);
  rest.remove(QLatin1Char(' '));
  const QChar sep = rest.isEmpty() ? QChar(u'-') : rest[0];
  // With the caret at the end a "1" is appended for the test, so that "1-" is judged as "1-1" and
  // the user can go on to the next level. An insert in the middle gets no such digit and must
  // leave a valid number at once.
  return IsValidClassNo(caretAtEnd ? candidate + QLatin1Char('1') : candidate, limit1, sep);
}

// The length limit applies to the whole resulting text, but the allow and deny words are tested
// against the inserted characters only, so what already stands in the field is not judged again.
bool CheckString(const QString& candidate, const QString& insert, const QString& mask, int limit1) {
  if (limit1 > 0 && kvgbk::Length(candidate) > limit1) return false;
  if (mask == QLatin1String("STRING")) return true;
  const QString words = TrimLeftBlanks(mask.mid(6));
  const qsizetype blank = words.indexOf(QLatin1Char(' '));
  const QString allow = blank < 0 ? words : words.left(blank);
  const QString deny = blank < 0 ? QString() : words.mid(blank + 1);
  // An empty deny word contains no character and therefore yields -1, which passes. With "STRING
  // NOT |[]'" the allow word NOT takes everything, and inserting "a|b" scores 0 against the deny
  // set, so it is refused.
  return CheckCharsAgainstMask(allow, insert) == 1 && CheckCharsAgainstMask(deny, insert) == -1;
}

// The number of QChar units of the character at `i`.
int UnitsAt(const QString& s, qsizetype i) { return kvgbk::CharUnits(s, i); }

}  // namespace

bool IsValidInput(const QString& insertIn, const QString& current, int caret, const QString& maskIn, int limit1,
                  int limit2) {
  QString insert = insertIn;
  QString mask = maskIn;
  if (mask.startsWith(QLatin1String("DOUBLE"))) {
    mask = QStringLiteral("NUMBER") + mask.mid(6);
    // Commas must go before the empty test: a lone "," typed into a DOUBLE field becomes an empty
    // insert and is accepted.
    insert.remove(QLatin1Char(','));
  }
  if (insert.isEmpty()) return true;
  if (mask == QLatin1String("MDBSTRING")) mask = QStringLiteral("STRING NOT |[]'");
  if (mask.isEmpty()) return true;

  // The caret counts GBK bytes while QString is indexed by QChar, so it has to be converted before
  // the text is cut. A negative caret counts as 0.
  const qsizetype at = kvgbk::IndexOfByte(current, std::max(caret, 0));
  const QString candidate = current.left(at) + insert + current.mid(at);
  mask = TrimLeftWhite(mask);
  switch (KindOf(mask)) {
    case MaskKind::Number: return CheckNumber(candidate, mask, limit1, limit2);
    case MaskKind::Date: return CheckDate(candidate, limit1);
    case MaskKind::ClassNo:
      return CheckClassNo(candidate, mask, caret >= kvgbk::Length(current), limit1, limit2);
    case MaskKind::String: return CheckString(candidate, insert, mask, limit1);
    case MaskKind::None: return true;
  }
  return true;
}

bool IsDateMask(const QString& mask) { return KindOf(NormaliseMask(mask, nullptr)) == MaskKind::Date; }

int MaskByteLimit(const QString& mask, int limit1, int limit2) {
  switch (KindOf(NormaliseMask(mask, nullptr))) {
    case MaskKind::String: return std::max(limit1, 0);
    case MaskKind::ClassNo: return std::max(limit2, 0);
    default: return 0;
  }
}

bool IsRefusedForLengthOnly(const QString& text, const QString& mask, int limit1, int limit2) {
  const int limit = MaskByteLimit(mask, limit1, limit2);
  if (limit <= 0 || kvgbk::Length(text) <= limit) return false;
  const bool classNo = KindOf(NormaliseMask(mask, nullptr)) == MaskKind::ClassNo;
  // Repeats the typing check with only the byte limit switched off by -1. That limit is limit2 for
  // a class number and limit1 for a string; the other one stays in force, so too many separators
  // still count as a different reason.
  return IsValidTypingInput(text, mask, classNo ? limit1 : -1, classNo ? -1 : limit2);
}

bool IsValidTypingInput(const QString& text, const QString& mask, int limit1, int limit2) {
  if (IsDateMask(mask)) return text.isEmpty() || CanCompleteDate(text, limit1);
  return IsValidInput(text, QString(), 0, mask, limit1, limit2);
}

bool IsCompleteInput(const QString& text, const QString& mask, int limit1, int limit2) {
  if (IsDateMask(mask)) {
    if (text.isEmpty()) return true;
    const int length = PartsOf(limit1).Length();
    // Needed besides the strict check, which compares parts as text: the month "1" sorts between
    // "01" and "12", so five characters such as "20061" with code 110 would not be stopped by the
    // month test.
    if (length > 0 && text.size() != length) return false;
  }
  return IsValidInput(text, QString(), 0, mask, limit1, limit2);
}

bool IsCharInMaskClass(const QString& word, const QString& ch) {
  if (word.startsWith(QLatin1String("NOT"))) return true;
  if (ch.isEmpty()) return false;
  const char16_t c = ch[0].unicode();
  // Beyond ASCII the class keywords no longer apply and the word is searched as a literal set, so
  // CHAR does not take a Chinese character. NOT is handled earlier and takes it.
  if (c >= 0x80) return word.contains(ch);
  auto starts = [&](const char* kw) { return word.startsWith(QLatin1String(kw)); };
  const bool upper = c >= u'A' && c <= u'Z', lower = c >= u'a' && c <= u'z', digit = c >= u'0' && c <= u'9';
  if (starts("UPPERCHAR")) return upper;
  if (starts("LOWERCHAR")) return lower;
  if (starts("SPACE")) return IsWhite(QChar(c));
  if (starts("DIGIT")) return digit;
  if (starts("ASCII")) return true;
  // Must stay ahead of CHAR: the words are matched by prefix, and CHAR_DIGIT would otherwise be
  // taken for CHAR and lose its digits.
  if (starts("CHAR_DIGIT")) return digit || upper || lower;
  if (starts("CHAR")) return upper || lower;
  return word.contains(ch);
}

int CheckCharsAgainstMask(const QString& word, const QString& text) {
  if (text.isEmpty()) return 1;
  int sum = 0;
  for (qsizetype i = 0; i < text.size();) {
    const int units = UnitsAt(text, i);
    const int bytes = kvgbk::CharLength(text, i);
    // Members add their byte length and others subtract it, so the sum reaches +n or -n only when
    // all characters agree. "a中" against CHAR gives 1 - 2 = -1 with n = 3, hence the mixed result
    // 0.
    sum += IsCharInMaskClass(word, text.mid(i, units)) ? bytes : -bytes;
    i += units;
  }
  const int n = kvgbk::Length(text);
  if (sum >= n) return 1;
  if (sum <= -n) return -1;
  return 0;
}

bool IsValidClassNo(const QString& code, int maxSeps, QChar sep) {
  if (code.isEmpty()) return true;
  if (code.startsWith(sep) || code.endsWith(sep)) return false;
  int seps = 0;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == sep) {
      ++seps;
      // Looking one character past the separator catches both an empty level ("1--2") and a level
      // with a leading zero ("1-02").
      if (i + 1 < code.size() && (code[i + 1] == sep || code[i + 1] == u'0')) return false;
    } else if (c < u'0' || c > u'9') {
      return false;
    }
  }
  return maxSeps < 0 || seps <= maxSeps;
}

QString TypedCharToText(unsigned* pendingLeadByte, unsigned nChar) {
  if (!pendingLeadByte) return QString();
  nChar &= 0xFF;
  const bool control = nChar < 0x20 || nChar == 0x7F;
  // Returns before the pending byte is touched, so a control character between two halves does not
  // discard the first.
  if (control) return QString();
  if (nChar >= 0x80 && *pendingLeadByte == 0) {
    *pendingLeadByte = nChar;
    return QString();
  }
  // Any byte that is not a control code completes the pair, even one below 0x80, since GBK trail
  // bytes may lie there. 0xD6 is held back with "" as the result, then 0xD0 completes it to "中".
  if (*pendingLeadByte) {
    QByteArray bytes;
    bytes.append(char(*pendingLeadByte)).append(char(nChar));
    *pendingLeadByte = 0;
    return kvgbk::Decode(bytes);
  }
  return QString(QLatin1Char(char(nChar)));
}

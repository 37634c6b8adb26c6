// The functions and the text collation that translated Jet SQL calls.
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "data/jetsql.h"
#include "sqlite3.h"
#include "util/kvclock.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/textfuncs.h"

namespace kvjet {

// Writes a number the way a text receives it: a whole one without a point (45.0 gives "45"), any
// other with at most 15 significant digits (0.1 + 0.2 gives "0.3"). TextOf and JetStr both come
// here, so "&", CStr and Str spell a real alike.
QString NumberText(double v) {
  // The finite test comes first so that infinities and NaN never reach the integer cast. From 1e15
  // on, the branch below writes an exponent form such as "1e+15".
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
    return QString::number(static_cast<qint64>(v));
  return QString::number(v, 'g', 15);
}

namespace {

// ---- Values -----------------------------------------------------------------

QString TextOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return NumberText(sqlite3_value_double(v));
    // Null comes back as a null QString, which compares equal to "". A caller that must tell the
    // two apart has to ask IsNull first.
    case SQLITE_NULL: return QString();
    default: {
      // The order matters: the first call converts the value to UTF-16, and the second then gives
      // the length of that form. The buffer belongs to SQLite, so the QString takes a copy of it.
      const void* p = sqlite3_value_text16(v);
      const int bytes = sqlite3_value_bytes16(v);
      return QString(reinterpret_cast<const QChar*>(p), bytes / 2);
    }
  }
}

// SQLITE_TRANSIENT makes SQLite copy the text before this returns, which the callers rely on,
// since many pass a temporary. The length is given in bytes, two for each UTF-16 unit.
void ResultText(sqlite3_context* ctx, const QString& s) {
  sqlite3_result_text16(ctx, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
}

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// A number from a value: integers and reals as they are, texts that read as
// numbers. False for any other text.
bool NumberOf(sqlite3_value* v, double* d, qint64* i, bool* isInt) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      *i = sqlite3_value_int64(v);
      *d = static_cast<double>(*i);
      *isInt = true;
      return true;
    case SQLITE_FLOAT:
      *d = sqlite3_value_double(v);
      *isInt = false;
      return true;
    case SQLITE_TEXT: {
      bool ok = false;
      const QString t = TextOf(v);
      *d = kvnum::FromText(t, &ok);
      // A text that reads as a number is an integer only when it is written as one: "5" is, while
      // "5.0" and "5e0" stay real. The limit 9e15 lies below 2^53, so the double still holds the
      // whole number exactly.
      if (!ok) return false;
      *isInt = *d == std::floor(*d) && std::fabs(*d) < 9e15 && !t.contains(u'.') &&
               !t.contains(u'e', Qt::CaseInsensitive);
      *i = static_cast<qint64>(*d);
      return true;
    }
    // Null and blobs end here as "not a number". Functions that answer Null with Null must
    // therefore test for it before they call this.
    default: return false;
  }
}

void TypeMismatch(sqlite3_context* ctx) { sqlite3_result_error(ctx, "数据类型不匹配", -1); }
void InvalidCall(sqlite3_context* ctx) { sqlite3_result_error(ctx, "无效的过程调用或参数", -1); }
void Overflow(sqlite3_context* ctx) { sqlite3_result_error(ctx, "溢出", -1); }

// Longest text Space() makes: the longest text a stored field holds. Beyond
// it a typed Space(2000000000) would take gigabytes.
constexpr qint64 kMaxSpace = 65535;

// Reads a position or a count. Reals round half away from zero, so Left(s, 2.5) takes 3
// characters, whereas CLng(2.5) gives 2. A text counts by its leading number, and Null reads as 0,
// which Left accepts and Mid refuses as a start.
qint64 IntArg(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_FLOAT) return std::llround(sqlite3_value_double(v));
  if (sqlite3_value_type(v) == SQLITE_TEXT) return static_cast<qint64>(std::llround(kvnum::Scan(TextOf(v))));
  return sqlite3_value_int64(v);
}

// ---- Operators ----------------------------------------------------------------

// "+": texts concatenate, anything else adds.
void JetAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  // Only two texts concatenate: "12" + "3" gives "123", but "12" + 3 goes on to the numbers below
  // and gives 15.
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT)
    return ResultText(ctx, TextOf(argv[0]) + TextOf(argv[1]));
  double a, b;
  qint64 ia, ib;
  bool inta, intb;
  if (!NumberOf(argv[0], &a, &ia, &inta) || !NumberOf(argv[1], &b, &ib, &intb)) return TypeMismatch(ctx);
  // Two integers stay an integer as long as the sum fits 64 bits. On overflow nothing is returned
  // here, and the sum is made again as a real.
  if (inta && intb) {
    qint64 r;
    if (!__builtin_add_overflow(ia, ib, &r)) return sqlite3_result_int64(ctx, r);
  }
  sqlite3_result_double(ctx, a + b);
}

// "&": texts of every operand joined; Null counts as "" unless all are Null.
void JetConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  QString out;
  bool any = false;
  for (int k = 0; k < argc; ++k) {
    if (IsNull(argv[k])) continue;
    any = true;
    out += TextOf(argv[k]);
  }
  if (!any) return sqlite3_result_null(ctx);
  ResultText(ctx, out);
}

// ---- Text functions (counting characters) ------------------------------------

// A character outside the Basic Multilingual Plane is one character, as the
// server counts it, not the two halves UTF-16 holds it in: a cut between
// them would store a broken text. Texts without one (nearly all) take the
// direct way.
bool HasPairs(const QString& s) {
  for (const QChar c : s)
    if (c.isSurrogate()) return true;
  return false;
}
bool PairAt(const QString& s, qsizetype i) {
  // Only a complete pair counts as two units. A half without its partner counts as one character,
  // so Advance and CharCount step forward over broken text too.
  return s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
}
// The index in `s` after `n` characters from index `from` (its end at most).
qsizetype Advance(const QString& s, qsizetype from, qint64 n) {
  // An index here counts UTF-16 units and n counts characters. In a text of one paired character
  // followed by "A" (3 units, 2 characters), advancing 1 from index 0 gives 2, the index of "A".
  qsizetype i = from;
  for (; i < s.size() && n > 0; --n) i += PairAt(s, i) ? 2 : 1;
  return i;
}
qint64 CharCount(const QString& s) {
  qint64 n = 0;
  for (qsizetype i = 0; i < s.size(); ++n) i += PairAt(s, i) ? 2 : 1;
  return n;
}

void JetMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const QString s = TextOf(argv[0]);
  const qint64 start = IntArg(argv[1]);
  const qint64 count = CharCount(s);
  // Without a third argument the length is the whole text's count, which is at least what remains
  // after any start.
  const qint64 len = argc > 2 ? IntArg(argv[2]) : count;
  if (start < 1 || len < 0) return InvalidCall(ctx);
  // A start beyond the end is no error: Mid("abc", 4) gives "", while a start of 0 was refused
  // above.
  if (start > count) return ResultText(ctx, QString());
  if (!HasPairs(s)) return ResultText(ctx, s.mid(start - 1, len));
  // Both ends are found in characters and cut in units. For "a", a pair, "b" with start 2 and
  // length 1, from is 1 and the end is 3, so the cut holds both halves of the pair.
  const qsizetype from = Advance(s, 0, start - 1);
  ResultText(ctx, s.mid(from, Advance(s, from, len) - from));
}

void JetLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const qint64 n = IntArg(argv[1]);
  if (n < 0) return InvalidCall(ctx);
  const QString s = TextOf(argv[0]);
  ResultText(ctx, HasPairs(s) ? s.left(Advance(s, 0, n)) : s.left(n));
}

void JetRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  const qint64 n = IntArg(argv[1]);
  if (n < 0) return InvalidCall(ctx);
  const QString s = TextOf(argv[0]);
  if (!HasPairs(s)) return ResultText(ctx, s.right(n));
  const qint64 count = CharCount(s);
  // Right is cut from the front: with 5 characters and n = 2, the first 3 are skipped. The test n
  // >= count keeps the number to skip from going below 0.
  ResultText(ctx, n >= count ? s : s.mid(Advance(s, 0, count - n)));
}

void JetLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, CharCount(TextOf(argv[0])));
}

// Val: blanks, tabs and line feeds anywhere are skipped; the leading number
// is read ("12-3" gives 12, "" gives 0); &H and &O read hexadecimal and octal.
void JetVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER || sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
    return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
  QString s = TextOf(argv[0]);
  s.remove(u' ');
  s.remove(u'\t');
  s.remove(u'\n');
  if (s.size() >= 2 && s[0] == u'&' && (s[1] == u'H' || s[1] == u'h' || s[1] == u'O' || s[1] == u'o')) {
    const int base = (s[1] == u'H' || s[1] == u'h') ? 16 : 8;
    qint64 v = 0;
    for (qsizetype k = 2; k < s.size(); ++k) {
      const int digit = QString(s[k]).toInt(nullptr, base);
      // toInt gives 0 for a character that is no digit, so this test decides whether the digit
      // counts. "&H1F" gives 31, and "&O18" stops before the 8 and gives 1.
      if (!(s[k].isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(s[k]))) ||
          (base == 8 && s[k] > u'7'))
        break;
      v = v * base + digit;
    }
    return sqlite3_result_double(ctx, static_cast<double>(v));
  }
  // VBA also takes "D" as an exponent letter.
  for (qsizetype k = 0; k < s.size(); ++k)
    if (s[k] == u'd' || s[k] == u'D') s[k] = u'E';
  // A "+" sign is read like "-".
  int used = 0;
  // used stays 0 when no number leads the text, and the result is then 0. After the change of
  // letters above, "1D3" is read as 1E3 and gives 1000.
  const double v = kvnum::Scan(s, &used);
  sqlite3_result_double(ctx, used > 0 ? v : 0.0);
}

bool Truth(sqlite3_value* v) {
  double d;
  qint64 i;
  bool isInt;
  if (IsNull(v)) return false;
  // A text is first tried as a number, so "0" is false and "2" is true. Of the texts that are no
  // number, "true" alone holds, in any case and with blanks around it.
  if (!NumberOf(v, &d, &i, &isInt)) {
    const QString t = TextOf(v).trimmed();
    return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  }
  return d != 0;
}

void JetIIf(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // SQLite has evaluated both branches before this call; the condition only picks which value to
  // hand back.
  sqlite3_result_value(ctx, Truth(argv[0]) ? argv[1] : argv[2]);
}

// Instr([start,] s1, s2 [, compare]): 1-based position of s2 in s1 from
// start, 0 when absent, both in characters; compare 0 is binary, otherwise
// ASCII case is ignored, as texts compare.
void JetInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  qint64 start = 1;
  // The optional start comes first in the argument list, so with three or more arguments the two
  // texts move up by one. Two arguments search from position 1.
  int first = 0;
  if (argc >= 3) {
    if (IsNull(argv[0])) return sqlite3_result_null(ctx);
    start = IntArg(argv[0]);
    first = 1;
  }
  if (IsNull(argv[first]) || IsNull(argv[first + 1])) return sqlite3_result_null(ctx);
  if (start < 1) return InvalidCall(ctx);
  const bool exact = argc == 4 && !IsNull(argv[3]) && IntArg(argv[3]) == 0;
  // Both texts are folded before the search, which can then compare exactly. Folding changes ASCII
  // letters alone, so positions in the folded text are also positions in the given one.
  auto folded = [exact](QString t) { return exact ? t : UpperAsciiLetters(std::move(t)); };
  const QString s1 = folded(TextOf(argv[first]));
  const QString s2 = folded(TextOf(argv[first + 1]));
  const qint64 count = CharCount(s1);
  // Past the end only an empty s2 can be found, and only directly after the last character: in
  // "abc" it is found at 4, and from 5 on the result is 0. This also covers an empty s1 with start
  // 1.
  if (start > count) return sqlite3_result_int64(ctx, s2.isEmpty() && start == count + 1 ? start : 0);
  if (s2.isEmpty()) return sqlite3_result_int64(ctx, start);
  const qsizetype at = s1.indexOf(s2, Advance(s1, 0, start - 1), Qt::CaseSensitive);
  // indexOf gives an index in UTF-16 units. Counting the characters before the match turns it into
  // a position that Mid accepts.
  sqlite3_result_int64(ctx, at < 0 ? 0 : CharCount(s1.left(at)) + 1);
}

// Bytes of a value in GBK: the width rule of Text(n) columns.
void JetGbkLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_int(ctx, 0);
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
    // ASCII (one byte) and the unified ideographs U+4E00..U+9FA5, which GBK
    // holds whole (two bytes), are counted from the UTF-8 itself; any other
    // character takes the conversion. Every width check of a text column
    // runs this, on every row written.
    const unsigned char* p = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    int bytes = 0;
    bool counted = true;
    // The loop stops at the first character it cannot judge, and the partial count is then dropped
    // for the full conversion below. "A中" is counted here: one byte for "A", and E4 B8 AD gives
    // U+4E2D, two more, 3 in all.
    for (int k = 0; k < n && counted;) {
      if (p[k] < 0x80) {
        ++bytes;
        ++k;
      } else if ((p[k] & 0xF0) == 0xE0 && k + 2 < n) {
        const unsigned cp = ((p[k] & 0x0Fu) << 12) | ((p[k + 1] & 0x3Fu) << 6) | (p[k + 2] & 0x3Fu);
        counted = cp >= 0x4E00 && cp <= 0x9FA5;
        bytes += 2;
        k += 3;
      } else {
        counted = false;
      }
    }
    if (counted) return sqlite3_result_int(ctx, bytes);
  }
  sqlite3_result_int(ctx, kvgbk::Length(TextOf(argv[0])));
}

void JetStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  double d;
  qint64 i;
  bool isInt;
  if (!NumberOf(argv[0], &d, &i, &isInt)) return TypeMismatch(ctx);
  const QString t = NumberText(d);
  // The blank holds the place of the sign: Str(5) gives " 5" and Str(-5) gives "-5".
  ResultText(ctx, d >= 0 ? u' ' + t : t);
}

void JetCStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return TypeMismatch(ctx);
  ResultText(ctx, TextOf(argv[0]));
}

// CLng/CInt: rounds halves to the even neighbour.
void JetCLng(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double d;
  qint64 i;
  bool isInt;
  if (IsNull(argv[0]) || !NumberOf(argv[0], &d, &i, &isInt)) return TypeMismatch(ctx);
  // A Long holds 32 bits; beyond them the engine reported an overflow.
  if (isInt) {
    if (i < INT32_MIN || i > INT32_MAX) return Overflow(ctx);
    return sqlite3_result_int64(ctx, i);
  }
  // nearbyint follows the rounding mode in force, which by default takes halves to the even side:
  // 2.5 gives 2 and 3.5 gives 4.
  const double r = std::nearbyint(d);
  // The range is tested after rounding, so 2147483647.5 becomes 2147483648 and overflows. The
  // negated form also catches NaN, for which every comparison is false.
  if (!(r >= INT32_MIN && r <= INT32_MAX)) return Overflow(ctx);
  sqlite3_result_int64(ctx, static_cast<qint64>(r));
}

void JetCDbl(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double d;
  qint64 i;
  bool isInt;
  if (IsNull(argv[0]) || !NumberOf(argv[0], &d, &i, &isInt)) return TypeMismatch(ctx);
  sqlite3_result_double(ctx, d);
}

// Shared body of Int and Fix, which differ only below zero: Int(-2.5) gives -3 and Fix(-2.5) gives
// -2. An integer passes through without a detour over a double.
void JetIntFix(sqlite3_context* ctx, sqlite3_value** argv, bool floorIt) {
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  double d;
  qint64 i;
  bool isInt;
  if (!NumberOf(argv[0], &d, &i, &isInt)) return TypeMismatch(ctx);
  if (isInt) return sqlite3_result_int64(ctx, i);
  sqlite3_result_double(ctx, floorIt ? std::floor(d) : std::trunc(d));
}
void JetInt(sqlite3_context* ctx, int, sqlite3_value** argv) { JetIntFix(ctx, argv, true); }
void JetFix(sqlite3_context* ctx, int, sqlite3_value** argv) { JetIntFix(ctx, argv, false); }

void JetNz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (!IsNull(argv[0])) return sqlite3_result_value(ctx, argv[0]);
  if (argc > 1) return sqlite3_result_value(ctx, argv[1]);
  // With one argument Nz turns Null into an empty text, not into 0, whatever the value is used
  // for.
  ResultText(ctx, QString());
}

void JetSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Null reads as 0 through IntArg and so gives an empty text. The upper limit has to be tested
  // before the text is made.
  const qint64 n = IntArg(argv[0]);
  if (n < 0 || n > kMaxSpace) return InvalidCall(ctx);
  ResultText(ctx, QString(n, u' '));
}

void JetSgn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  double d;
  qint64 i;
  bool isInt;
  if (IsNull(argv[0])) return sqlite3_result_null(ctx);
  if (!NumberOf(argv[0], &d, &i, &isInt)) return TypeMismatch(ctx);
  sqlite3_result_int(ctx, d > 0 ? 1 : d < 0 ? -1 : 0);
}

void JetIsNull(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_int(ctx, IsNull(argv[0]) ? 1 : 0); }

void JetNow(sqlite3_context* ctx, int, sqlite3_value**) {
  // The time comes from KvClock, not from SQLite's own clock. Year first and fixed widths make
  // these texts sort in order of time.
  ResultText(ctx, KvClock::Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}
void JetDate(sqlite3_context* ctx, int, sqlite3_value**) {
  ResultText(ctx, KvClock::Now().toString(QStringLiteral("yyyy-MM-dd")));
}

// ---- Like with Jet patterns ------------------------------------------------------

// One element of a compiled pattern.
struct PatternItem {
  enum Kind { Literal, AnyChar, AnyRun, Digit, Set };
  explicit PatternItem(Kind k, char32_t c = 0) : kind(k), ch(c) {}
  Kind kind;
  // Used by Literal alone, and already folded, because ItemMatches folds only the character of the
  // text.
  char32_t ch;
  bool negate = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
};

// ASCII letters alone fold, as texts compare.
char32_t Fold(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Turns a pattern into items, one for each element, with letters folded in advance. The caller
// owns the returned vector; JetLike gives it to SQLite's cache or holds it in a unique_ptr.
std::vector<PatternItem>* CompilePattern(const QString& pattern) {
  auto* items = new std::vector<PatternItem>;
  const auto cps = pattern.toUcs4();
  for (qsizetype i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c == '*') {
      items->emplace_back(PatternItem::AnyRun);
    } else if (c == '?') {
      items->emplace_back(PatternItem::AnyChar);
    } else if (c == '#') {
      items->emplace_back(PatternItem::Digit);
    } else if (c == '[') {
      qsizetype j = i + 1;
      PatternItem set(PatternItem::Set);
      if (j < cps.size() && cps[j] == '!') set.negate = true, ++j;
      // "]" always ends the brackets: it cannot stand for itself inside them.
      bool closed = false;
      while (j < cps.size()) {
        if (cps[j] == ']') {
          closed = true;
          break;
        }
        char32_t lo = cps[j], hi = lo;
        // "a-z" takes three characters as one range. A "-" just before the closing bracket is no
        // range, so "[a-]" matches "a" or "-".
        if (j + 2 < cps.size() && cps[j + 1] == '-' && cps[j + 2] != ']') {
          hi = cps[j + 2];
          j += 2;
        }
        set.ranges.push_back({Fold(lo), Fold(hi)});
        ++j;
      }
      if (!closed) {  // a lone "[" matches itself
        // Only the bracket is consumed, since i stays on it. The rest is read again as ordinary
        // pattern: "[a*" becomes "[", "A" and a run.
        items->emplace_back(PatternItem::Literal, U'[');
        continue;
      }
      if (set.ranges.empty() && !set.negate) {  // "[]" matches the empty text
        i = j;
        continue;
      }
      items->push_back(set);
      i = j;
    } else {
      items->emplace_back(PatternItem::Literal, Fold(c));
    }
  }
  return items;
}

bool ItemMatches(const PatternItem& it, char32_t c) {
  switch (it.kind) {
    case PatternItem::Literal: return Fold(c) == it.ch;
    case PatternItem::AnyChar: return true;
    case PatternItem::Digit: return c >= '0' && c <= '9';
    case PatternItem::Set: {
      const char32_t f = Fold(c);
      bool in = false;
      for (const auto& r : it.ranges)
        if (f >= r.first && f <= r.second) in = true;
      // With no ranges, in stays false, so the negated empty set "[!]" matches any one character.
      return in != it.negate;
    }
    default: return false;
  }
}

bool MatchFrom(const std::vector<PatternItem>& p, size_t pi, const std::vector<char32_t>& s, size_t si) {
  // Iterative matching with one backtrack point per "*" (the classic wildcard walk).
  size_t starP = SIZE_MAX, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi].kind == PatternItem::AnyRun) {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && ItemMatches(p[pi], s[si])) {
      ++pi;
      ++si;
    } else if (starP != SIZE_MAX) {
      // On a mismatch the last "*" takes one more character and matching resumes after it. For
      // "*ab" on "aab", the "b" fails at the second "a", the star takes the first "a", and the
      // rest fits. Earlier stars need no second try, so one remembered point is enough.
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == PatternItem::AnyRun) ++pi;
  return pi == p.size();
}

void JetLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // like(pattern, text): "text Like pattern".
  if (IsNull(argv[0]) || IsNull(argv[1])) return sqlite3_result_null(ctx);
  // The compiled pattern hangs on argument 0, where SQLite can keep it from row to row while that
  // argument is constant. Without it each row would compile the pattern again.
  auto* compiled = static_cast<std::vector<PatternItem>*>(sqlite3_get_auxdata(ctx, 0));
  if (!compiled) {
    compiled = CompilePattern(TextOf(argv[0]));
    // From here SQLite owns the vector and may already have deleted it when the call returns. The
    // pointer must therefore be fetched again before it is used.
    sqlite3_set_auxdata(ctx, 0, compiled, [](void* p) { delete static_cast<std::vector<PatternItem>*>(p); });
    compiled = static_cast<std::vector<PatternItem>*>(sqlite3_get_auxdata(ctx, 0));
    if (!compiled) {  // SQLite dropped it at once (no memory): match without a cache
      std::unique_ptr<std::vector<PatternItem>> once(CompilePattern(TextOf(argv[0])));
      const auto text = TextOf(argv[1]).toUcs4();
      return sqlite3_result_int(ctx, MatchFrom(*once, 0, std::vector<char32_t>(text.begin(), text.end()), 0));
    }
  }
  const auto text = TextOf(argv[1]).toUcs4();
  sqlite3_result_int(ctx, MatchFrom(*compiled, 0, std::vector<char32_t>(text.begin(), text.end()), 0));
}

// ---- Collation: case ignored for ASCII, texts ordered by their GBK bytes -------

char32_t NextCodePoint(const unsigned char*& p, const unsigned char* end) {
  const unsigned char c = *p++;
  if (c < 0x80) return c;
  // The lead byte tells how many bytes follow, and the mask below keeps its payload bits. For E4
  // B8 AD, extra is 2, the mask is 0x0F, and the result is U+4E2D. The end test keeps a cut-off
  // sequence from reading past the buffer.
  int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : 0;
  char32_t cp = c & (0x3F >> extra);
  while (extra-- > 0 && p < end) cp = (cp << 6) | (*p++ & 0x3F);
  return cp;
}

int CompareNoCase(void*, int n1, const void* v1, int n2, const void* v2) {
  auto p1 = static_cast<const unsigned char*>(v1), p2 = static_cast<const unsigned char*>(v2);
  const unsigned char *e1 = p1 + n1, *e2 = p2 + n2;
  while (p1 < e1 && p2 < e2) {
    const unsigned char a = *p1, b = *p2;
    // Two ASCII bytes are compared directly, without decoding. Everything below has at least one
    // character outside ASCII.
    if (a < 0x80 && b < 0x80) {
      const unsigned char fa = (a >= 'a' && a <= 'z') ? a - 32 : a;
      const unsigned char fb = (b >= 'a' && b <= 'z') ? b - 32 : b;
      if (fa != fb) return fa < fb ? -1 : 1;
      ++p1, ++p2;
      continue;
    }
    const char32_t c1 = NextCodePoint(p1, e1), c2 = NextCodePoint(p2, e2);
    if (c1 == c2) continue;
    // The folded ASCII byte goes to the top of the weight, "b" as 0x42000000, so that it can be
    // compared with the other characters' weights. Both sides must use the same scale or the order
    // would not be consistent.
    const quint32 w1 = c1 < 0x80 ? ((c1 >= 'a' && c1 <= 'z') ? c1 - 32 : c1) << 24 : kvgbk::SortWeight(c1);
    const quint32 w2 = c2 < 0x80 ? ((c2 >= 'a' && c2 <= 'z') ? c2 - 32 : c2) << 24 : kvgbk::SortWeight(c2);
    if (w1 != w2) return w1 < w2 ? -1 : 1;
    // Different characters with the same weight still get a fixed order by code point, so the
    // collation calls texts equal only when they differ in nothing but ASCII case.
    if (c1 != c2) return c1 < c2 ? -1 : 1;
  }
  // All characters so far were equal, so the longer text comes after its own beginning: "ab"
  // follows "a".
  if (p1 < e1) return 1;
  if (p2 < e2) return -1;
  return 0;
}

}  // namespace

// Registers on one connection, so each connection that runs translated statements needs its own
// call. The name "like" with two arguments replaces the function behind SQLite's LIKE operator,
// and -1 takes any number of arguments. Now and Date are not marked deterministic, because their
// result changes with the clock.
void RegisterFunctions(sqlite3* db) {
  struct Fn {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
  } fns[] = {
      {"jet_add", 2, JetAdd, true},        {"jet_concat", -1, JetConcat, true},
      {"jet_mid", 2, JetMid, true},        {"jet_mid", 3, JetMid, true},
      {"jet_left", 2, JetLeft, true},      {"jet_right", 2, JetRight, true},
      {"jet_len", 1, JetLen, true},        {"jet_val", 1, JetVal, true},
      {"jet_iif", 3, JetIIf, true},        {"jet_instr", 2, JetInstr, true},
      {"jet_instr", 3, JetInstr, true},    {"jet_instr", 4, JetInstr, true},
      {"jet_gbklen", 1, JetGbkLen, true},  {"like", 2, JetLike, true},
      {"jet_str", 1, JetStr, true},        {"jet_cstr", 1, JetCStr, true},
      {"jet_clng", 1, JetCLng, true},      {"jet_cdbl", 1, JetCDbl, true},
      {"jet_int", 1, JetInt, true},        {"jet_fix", 1, JetFix, true},
      {"jet_nz", 1, JetNz, true},          {"jet_nz", 2, JetNz, true},
      {"jet_space", 1, JetSpace, true},    {"jet_sgn", 1, JetSgn, true},
      {"jet_isnull", 1, JetIsNull, true},  {"jet_now", 0, JetNow, false},
      {"jet_date", 0, JetDate, false},
  };
  for (const Fn& f : fns)
    sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0),
                               nullptr, f.fn, nullptr, nullptr, nullptr);
  // This takes the place of SQLite's built-in NOCASE on the connection. Indexes on such columns
  // are stored in this order, so a change in CompareNoCase would leave existing indexes sorted by
  // the old rule.
  sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, CompareNoCase, nullptr);
}

}  // namespace kvjet

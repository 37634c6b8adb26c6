/*
 * Completes, counts and captions dates held as digit texts. NormalizeDateRange turns partial dates
 * into eight characters, and both the day counts and the compact period caption build on it before
 * cutting out year, month and day. CountDaysBetween does the calendar arithmetic, and DateDiff
 * adds the order of the dates and the 30-day month rule. FormatNow stands apart: it passes the
 * time from KvClock to strftime.
 */
#include "util/kvdates.h"

#include <locale.h>
#include <time.h>

#include <QByteArray>
#include <QDateTime>

#include <vector>

#include "util/kvclock.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A piece of a date text read as a number, as "%4d" / "%2d" would.
int ReadPart(const QString& text, qsizetype pos, qsizetype length) {
  return kvnum::ScanIntInRange(QStringView(text).mid(pos, length));
}

// A year compared with itself runs from its first to its last day: "2006" to "2006" becomes
// 20060101 to 20061231, which is 364 real days, or 30 * 11 + 30 = 360 with month30. maySwap is
// true just for the outer call, so the swap happens at most once.
int DateDiff(const QString& from, const QString& to, bool month30, bool maySwap) {
  QString a = from, b = to;
  if (!NormalizeDateRange(a, b)) return -1;
  if (a == b) return 0;
  // The later date first: both texts are completed in their own roles, then
  // counted the other way round.
  if (a > b) return maySwap ? -DateDiff(b, a, month30, false) : 0;

  const int y1 = ReadPart(a, 0, 4), m1 = ReadPart(a, 4, 2);
  int d1 = ReadPart(a, 6, 2);
  const int y2 = ReadPart(b, 0, 4), m2 = ReadPart(b, 4, 2), d2 = ReadPart(b, 6, 2);
  if (!month30) return CountDaysBetween(y1, m1, d1, y2, m2, d2);

  // Whole months at 30 days up to (y, m), then the real days of the broken month.
  int y = y2, m = m2;
  // The end day comes before the start day in its month, so the last whole month ends one month
  // earlier. From 20060131 to 20060301, m becomes 2 and d1 is cut to 28, giving 30 * 1 + 1 = 31.
  // Without the cut, the count would start from a 31 February.
  if (d1 > d2) {
    if (--m < 1) {
      m = 12;
      --y;
    }
    const int length = GetDaysInMonth(y, m);
    if (d1 > length) d1 = length;
  }
  return 30 * ((y - y1) * 12 + m - m1) + CountDaysBetween(y, m, d1, y2, m2, d2);
}

// Created once and kept for the run, so the process locale cannot change the names strftime
// writes.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

int GetDaysInMonth(int year, int month) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return -1;
  }
}

// The order of the steps matters: a year first gains its month and then falls into the month step,
// so `to` "2006" becomes "200612" and then "20061231". The last day follows the month's real
// length, so "200602" ends in 28.
bool NormalizeDateRange(QString& from, QString& to) {
  if (from.size() == 4) from += QStringLiteral("01");
  if (from.size() == 6) from += QStringLiteral("01");
  if (to.size() == 4) to += QStringLiteral("12");
  if (to.size() == 6) to += ZeroPad(GetDaysInMonth(ReadPart(to, 0, 4), ReadPart(to, 4, 2)), 2);
  return from.size() == 8 && to.size() == 8;
}

int CountDaysBetween(int y1, int m1, int d1, int y2, int m2, int d2) {
  int days = 0;
  int y = y1, m = m1, d = d1;
  // The recursive call stays within one year, so it goes one level deep. From 2005-12-30 to
  // 2006-01-02: 1 day to 31 December, 1 more to 1 January, then 1 to the 2nd, 3 in all.
  if (y < y2 && !(m == 1 && d == 1)) {
    // The rest of the first year, then on from 1 January of the next.
    days += CountDaysBetween(y, m, d, y, 12, 31) + 1;
    ++y;
    m = 1;
    d = 1;
  }
  for (; y < y2; ++y) days += IsLeapYear(y) ? 366 : 365;
  // Both dates now lie in year y2, so its month lengths serve for either direction. From 10 March
  // to 20 January 2006 the second branch takes off 31 + 28, then 10 - 20, giving -49.
  if (m2 >= m) {
    for (int k = m; k < m2; ++k) days += GetDaysInMonth(y2, k);
    days += d2 - d;
  } else {
    for (int k = m2; k < m; ++k) days -= GetDaysInMonth(y2, k);
    days -= d - d2;
  }
  return days;
}

int GetDateDiff(const QString& from, const QString& to, bool month30) { return DateDiff(from, to, month30, true); }

QString FormatNow(const QString& format) {
  if (format.isEmpty()) return QString();
  const QDateTime now = KvClock::Now();
  const QDate date = now.date();
  const QTime time = now.time();
  // Must outlive the strftime calls, since tm_zone points into it.
  const QByteArray zone = now.timeZoneAbbreviation().toLatin1();
  struct tm tm = {};
  tm.tm_year = date.year() - 1900;
  tm.tm_mon = date.month() - 1;
  tm.tm_mday = date.day();
  tm.tm_hour = time.hour();
  tm.tm_min = time.minute();
  tm.tm_sec = time.second();
  // Qt numbers Sunday 7, struct tm numbers it 0.
  tm.tm_wday = date.dayOfWeek() % 7;
  tm.tm_yday = date.dayOfYear() - 1;
  tm.tm_isdst = now.isDaylightTime() ? 1 : 0;
  tm.tm_gmtoff = now.offsetFromUtc();
  tm.tm_zone = zone.constData();

  // Other text in the format (Chinese included) passes through as UTF-8.
  const QByteArray fmt = format.toUtf8();
  std::vector<char> buf(fmt.size() * 4 + 64);
  // strftime returns 0 both for a buffer that is too small and for an empty result, so the number
  // of attempts is limited to keep an empty result from looping on.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const size_t n = strftime_l(buf.data(), buf.size(), fmt.constData(), &tm, CLocale());
    if (n > 0) return QString::fromUtf8(buf.data(), static_cast<qsizetype>(n));
    buf.resize(buf.size() * 4);  // too small, or an empty result
  }
  return QString();
}

QString FormatDateCaption(const QString& date, const QString& sep) {
  if (date.isEmpty()) return QString();
  const bool plain = sep.isEmpty();
  QString caption = date.left(4) + (plain ? QStringLiteral("年") : sep);
  if (date.size() > 4) caption += date.mid(4, 2) + (plain ? QStringLiteral("月") : sep);
  if (date.size() > 6) caption += date.mid(6, 2) + (plain ? QStringLiteral("日") : QString());
  // A date without a day still ends in the separator: 200603 with "-" has become "2006-03-" and
  // loses the last "-".
  if (!plain && caption.endsWith(sep)) caption.chop(sep.size());
  return caption;
}

QString FormatPeriodCaption(const QString& from, const QString& to, const QString& sep, bool compact) {
  const QString end = to.isEmpty() ? from : to;
  auto validLength = [](const QString& s) { return s.size() == 4 || s.size() == 6 || s.size() == 8; };
  if (!validLength(from) || !validLength(end)) return QString();
  // This form compares and shows the texts as given: "2006" to "20061231" stays a range here,
  // while the compact form completes both and gives "2006年".
  if (!compact) {
    if (from == end) return FormatDateCaption(from, sep);
    return FormatDateCaption(from, sep) + QStringLiteral("～") + FormatDateCaption(end, sep);
  }

  QString a = from, b = end;
  NormalizeDateRange(a, b);
  const QString y1 = a.left(4), m1 = a.mid(4, 2), d1 = a.mid(6, 2);
  const QString y2 = b.left(4), m2 = b.mid(4, 2), d2 = b.mid(6, 2);
  // True when the period starts on a first and ends on the last day of a month, so the days can be
  // left out.
  const bool wholeMonths =
      d1 == QLatin1String("01") && ReadPart(d2, 0, 2) == GetDaysInMonth(ReadPart(y2, 0, 4), ReadPart(m2, 0, 2));
  const bool sameMonth = a.left(6) == b.left(6);
  const bool sameYear = y1 == y2;
  const bool wholeYears = m1 == QLatin1String("01") && m2 == QLatin1String("12");
  const bool plain = sep.isEmpty();
  const QString dash = QStringLiteral("～");
  const QString yr = QStringLiteral("年"), mo = QStringLiteral("月"), dy = QStringLiteral("日");

  // Year, month and day of one date: "2006年03月05日" or "2006-03-05".
  auto ymd = [&](const QString& y, const QString& m, const QString& d) {
    return plain ? y + yr + m + mo + d + dy : y + sep + m + sep + d;
  };
  auto ym = [&](const QString& y, const QString& m) { return plain ? y + yr + m + mo : y + sep + m; };
  auto md = [&](const QString& m, const QString& d) { return plain ? m + mo + d + dy : m + sep + d; };

  // Tested before the month cases, or a single day would be written as a range with itself.
  if (a == b) return ymd(y1, m1, d1);
  if (wholeMonths) {
    // The cases run from the shortest caption to the longest, each relying on those above having
    // failed: 200601 to 200603 passes the first two and becomes "2006年01月～03月".
    if (sameMonth) return ym(y1, m1);
    if (sameYear && wholeYears) return plain ? y1 + yr : y1;
    if (sameYear) return ym(y1, m1) + dash + (plain ? m2 + mo : m2);
    if (wholeYears) return plain ? y1 + yr + dash + y2 + yr : y1 + dash + y2;
    return ym(y1, m1) + dash + ym(y2, m2);
  }
  if (sameMonth) return ymd(y1, m1, d1) + dash + (plain ? d2 + dy : d2);
  if (sameYear) return ymd(y1, m1, d1) + dash + md(m2, d2);
  return ymd(y1, m1, d1) + dash + ymd(y2, m2, d2);
}

/*
 * Checks the date helpers, which take dates as digit texts of 4, 6 or 8 characters for a year, a
 * month or a day. Shorter texts are completed by their role, the start of a range to its first day
 * and the end to its last, and the day counts build on that. The caption functions turn the same
 * texts into readable dates and periods. FormatNow reads the program's clock, which is shared
 * state, so the test that fixes it must set it back.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "support/testsupport.h"
#include "util/kvclock.h"
#include "util/kvdates.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

TEST(Dates, MonthLengthsAndCompletion) {
  EXPECT_EQ(GetDaysInMonth(2000, 2), 29);
  // 1900 is divisible by 100 but not by 400, so it is no leap year, while 2000 is.
  EXPECT_EQ(GetDaysInMonth(1900, 2), 28);
  EXPECT_EQ(GetDaysInMonth(2004, 2), 29);
  EXPECT_EQ(GetDaysInMonth(2006, 2), 28);
  EXPECT_EQ(GetDaysInMonth(2006, 4), 30);
  EXPECT_EQ(GetDaysInMonth(2006, 12), 31);
  EXPECT_EQ(GetDaysInMonth(2006, 13), -1);
  EXPECT_EQ(GetDaysInMonth(2006, 0), -1);

  const struct {
    const char *from, *to;
    bool ok;
    const char *fromAfter, *toAfter;
  } cases[] = {
      {"2006", "2006", true, "20060101", "20061231"},
      {"200602", "200602", true, "20060201", "20060228"},
      {"200402", "200411", true, "20040201", "20041130"},
      {"20060315", "20060320", true, "20060315", "20060320"},
      {"2006031", "2006", false, "2006031", "20061231"},
      {"", "2006", false, "", "20061231"},
  };
  for (const auto& c : cases) {
    // The range is completed in place, so each case works on copies. Each end is treated on its
    // own: with "2006031" as start the call fails and leaves it alone, yet the end still becomes
    // 20061231.
    QString from = c.from, to = c.to;
    EXPECT_EQ(NormalizeDateRange(from, to), c.ok) << c.from << " " << c.to;
    EXPECT_EQ(from, c.fromAfter);
    EXPECT_EQ(to, c.toAfter);
  }
}

// With month30 set, whole months count 30 days and the remaining days count as they are. From
// 20060115 to 20060314 that is 30 for one month plus 27 from 15 February to 14 March, 57 in all.
// Without it the calendar days count: "2005" to "2006" runs from 20050101 to 20061231, 729 days. A
// date of a wrong length gives -1, which is also the result for one day backwards.
TEST(Dates, DayCounts) {
  const struct {
    const char *from, *to;
    bool month30;
    int want;
  } cases[] = {
      {"20060101", "20060102", false, 1},
      {"20060102", "20060101", false, -1},
      {"20060101", "20060101", false, 0},
      {"2005", "2006", false, 729},
      {"20061231", "20070101", false, 1},
      {"20040228", "20040301", false, 2},
      {"20050228", "20050301", false, 1},
      {"20000101", "20010101", false, 366},
      {"19990615", "20010615", false, 731},
      {"2006031", "2006", false, -1},
      // The later date first: both completed in their own roles, then negated.
      {"2006", "200512", false, -1},
      {"2006", "2005", false, -1},
      {"200603", "200602", false, -1},
      {"2006", "2005", true, -1},
      {"20060131", "20060301", true, 31},
      {"20060115", "20060315", true, 60},
      {"20060115", "20060314", true, 57},
      {"20051215", "20060114", true, 30},  // across the year: one month back is December
      {"20060315", "20060115", true, -60},
      {"20060101", "20061231", true, 360},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetDateDiff(c.from, c.to, c.month30), c.want) << c.from << " " << c.to << " " << c.month30;

  // 18 days are left in February after the 10th, plus 5 in March, negative because the second date
  // is earlier.
  EXPECT_EQ(CountDaysBetween(2006, 3, 5, 2006, 2, 10), -23);
  EXPECT_EQ(CountDaysBetween(2006, 3, 5, 2006, 3, 5), 0);
  EXPECT_EQ(CountDaysBetween(2004, 1, 1, 2005, 1, 1), 366);
}

TEST(Dates, FormatNowReadsTheProgramClock) {
  KvClock::SetFixed(QDateTime(QDate(2006, 3, 5), QTime(8, 9, 7)));
  EXPECT_EQ(FormatNow("%Y%m%d"), "20060305");
  EXPECT_EQ(FormatNow("%Y%m%d%H%M%S"), "20060305080907");
  EXPECT_EQ(FormatNow("%Y%m"), "200603");
  EXPECT_EQ(FormatNow("%m%d"), "0305");
  EXPECT_EQ(FormatNow("%m"), "03");
  EXPECT_EQ(FormatNow("%Y"), "2006");
  EXPECT_EQ(FormatNow(U("%Y年%m月%d日%H时%M分")), U("2006年03月05日08时09分"));
  // Day 064 is 31 + 28 + 5.
  EXPECT_EQ(FormatNow("%a %b %j"), "Sun Mar 064");
  EXPECT_EQ(FormatNow(""), "");
  // Puts back the usual test time for the tests that follow. The checks above are EXPECTs, which
  // do not leave the test, so this line is reached even when one fails.
  KvClock::SetFixed(kvtest::DefaultTestNow());
  EXPECT_EQ(FormatNow("%Y%m%d%H%M%S"), "20261214100000");
}

// An empty separator selects the Chinese unit words, any other text stands between the numbers.
// The length of the date decides how many parts are shown.
TEST(Dates, DateCaptions) {
  EXPECT_EQ(FormatDateCaption("20060315", ""), U("2006年03月15日"));
  EXPECT_EQ(FormatDateCaption("20060315", "-"), "2006-03-15");
  EXPECT_EQ(FormatDateCaption("200603", "-"), "2006-03");
  EXPECT_EQ(FormatDateCaption("200603", ""), U("2006年03月"));
  EXPECT_EQ(FormatDateCaption("2006", ""), U("2006年"));
  EXPECT_EQ(FormatDateCaption("2006", "/"), "2006");
  EXPECT_EQ(FormatDateCaption("", ""), "");
}

// Compact captions leave out of the end date what it shares with the start: the year, or the year
// and month. A range covering a whole month shrinks to that month, so 20040201 to 20040229 does,
// but 20060301 to 20060330 does not, as March has 31 days. An empty end, or one equal to the
// start, gives a single date.
TEST(Dates, PeriodCaptions) {
  const struct {
    const char *from, *to, *sep;
    bool compact;
    const char* want;
  } cases[] = {
      {"2006", "", "", true, "2006年"},
      {"200603", "", "", true, "2006年03月"},
      {"200601", "200603", "", true, "2006年01月～03月"},
      {"200511", "200602", "", true, "2005年11月～2006年02月"},
      {"2005", "2006", "", true, "2005年～2006年"},
      {"20060305", "20060320", "", true, "2006年03月05日～20日"},
      {"20060301", "20060330", "", true, "2006年03月01日～30日"},
      {"20060305", "20060420", "", true, "2006年03月05日～04月20日"},
      {"20051205", "20060420", "", true, "2005年12月05日～2006年04月20日"},
      {"20060315", "20060315", "", true, "2006年03月15日"},
      {"20040201", "20040229", "", true, "2004年02月"},
      // With a separator.
      {"20060315", "20060315", "-", true, "2006-03-15"},
      {"200603", "", "-", true, "2006-03"},
      {"2006", "", "-", true, "2006"},
      {"200601", "200603", "-", true, "2006-01～03"},
      {"2005", "2006", "-", true, "2005～2006"},
      {"200511", "200602", "-", true, "2005-11～2006-02"},
      {"20060305", "20060320", "-", true, "2006-03-05～20"},
      {"20060305", "20060420", "-", true, "2006-03-05～04-20"},
      {"20051205", "20060420", "-", true, "2005-12-05～2006-04-20"},
      // Not compact.
      {"200601", "200603", "", false, "2006年01月～2006年03月"},
      {"20060315", "20060315", "-", false, "2006-03-15"},
      {"2006", "", "", false, "2006年"},
      // Lengths other than 4, 6 and 8.
      {"20063", "200603", "", true, ""},
      {"20063", "200603", "", false, ""},
      {"2006", "2006031", "", true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatPeriodCaption(c.from, c.to, c.sep, c.compact), U(c.want))
        << c.from << " " << c.to << " '" << c.sep << "' " << c.compact;
}

}  // namespace

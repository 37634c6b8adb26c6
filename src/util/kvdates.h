#pragma once
// Dates kept as digit texts: yyyy (a whole year), yyyymm (a whole month),
// yyyymmdd (a day), yyyymmddhhmmss (a moment). They sort and compare as
// plain text. Here: completing partial dates, month lengths, day counts
// (real, or 30 days per whole month), the current time in any of these
// forms, and the Chinese captions of a date and of a period.
#include <QString>

// Days of the month (Gregorian); -1 for a month outside 1-12.
int GetDaysInMonth(int year, int month);

// Completes partial dates in place: `from` yyyy -> yyyy0101, yyyymm ->
// yyyymm01; `to` yyyy -> yyyy1231, yyyymm -> yyyymm + the month's last day.
// True when both are then eight characters long.
bool NormalizeDateRange(QString& from, QString& to);

// Days from the first date to the second: 0 for the same day, 1 for the next,
// negative when the second lies earlier in the same year. The first date must
// not lie in a later year than the second.
int CountDaysBetween(int y1, int m1, int d1, int y2, int m2, int d2);

// Days from `from` to `to` after completing them, negative when `from` is
// later; -1 when a date cannot be completed. With month30, every whole month
// counts 30 days and the broken month its real days.
int GetDateDiff(const QString& from, const QString& to, bool month30);

// The local date and time now (KvClock), formatted with strftime codes in
// the C locale: "%Y%m%d", "%Y%m%d%H%M%S", "%Y年%m月%d日%H时%M分", ...
QString FormatNow(const QString& format);

// 20060315 -> "2006年03月15日"; with sep "-": "2006-03-15"; 200603 -> "2006年03月".
QString FormatDateCaption(const QString& date, const QString& sep);

// The caption of a period. Not compact: the two captions joined by "～" (one
// when the texts are equal). Compact: the shortest form, such as "2006年",
// "2006年01月～03月" or "2006年03月05日～20日". An empty `to` is `from`; a text
// that is not four, six or eight characters long gives "".
QString FormatPeriodCaption(const QString& from, const QString& to, const QString& sep, bool compact);

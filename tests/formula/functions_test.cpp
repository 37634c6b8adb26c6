// The built-in functions, a table per family.
#include <gtest/gtest.h>

#include <climits>

#include <QTimeZone>

#include "formula/caculate.h"
#include "formula_testutil.h"
#include "util/kvclock.h"

using namespace formulatest;

namespace {

void Check(std::initializer_list<ValueCase> values, std::initializer_list<ErrorCase> errors) {
  ExpectValues(values);
  ExpectErrors(errors);
}

TEST(Functions, Math) {
  Check(
      {
          // Written with "%lf": six decimals, zero written out.
          {"sqrt(2)", "1.414214", 4},
          {"sqrt(4)", "2.000000", 4},
          {"sqrt(-0.000001)", "-nan", 4},  // within the domain's tolerance: what "%lf" writes
          {"abs(0)", "0.000000", 4},
          {"abs(-2.5)", "2.500000", 4},
          {"absz(3)", "3.000000", 4},
          {"absz(-3)", "0.000000", 4},
          {"absf(-3)", "3.000000", 4},
          {"absf(3)", "0.000000", 4},
          {"sign(0.00000001)", "0.000000", 4},
          {"sign(-5)", "-1.000000", 4},
          {"sign(0.5)", "1.000000", 4},
          {"exp(1)", "2.718282", 4},
          {"ln(1)", "0.000000", 4},
          {"log(1000)", "3.000000", 4},
          {"sin(0)", "0.000000", 4},
          {"cos(0)", "1.000000", 4},
          {"tg(1)", "1.557408", 4},
          {"ctg(1)", "0.642093", 4},
          {"arcsin(1)", "1.570796", 4},
          {"arccos(1)", "0.000000", 4},
          {"arctg(1)", "0.785398", 4},
          {"int(-3.7)", "-3.000000", 4},
          {"int(3.99)", "3.000000", 4},
          {"abs( -1 )", "1.000000", 4},
          {"abs(iif(1, -2, 3))", "2.000000", 4},  // commas inside brackets do not split
      },
      {
          {"sqrt(-1)", -15},
          {"ln(-1)", -15},
          {"log(-0.5)", -15},
          {"abs(\"x\")", -14},
          {"abs(abc)", -14},
          {"abs(1, 2)", -12},
          {"abs()", -11},
          {"abs( )", -11},
          {"sin(1/0)", -2},  // an error inside the argument is the function's
      });
}

TEST(Functions, Iif) {
  Check(
      {
          {"iif(1>2, \"yes\", \"no\")", "no", 5},
          {"iif(2>1, \"yes\", \"no\")", "yes", 5},
          {"iif(1, 5, )", "5", 4},        // the branch not taken is not examined
          {"iif(1, 2, 1/0)", "2", 4},     // nor evaluated
          {"iif(0, foo(1), 3.50)", "3.50", 4},
          {"iif(0.00000001, 1, 2)", "2", 4},
          {"iif(-1, 1.50, 2)", "1.50", 4},  // the chosen value keeps its text and type
          {"iif(1, iif(0, 1, 2), 3)", "2", 4},
      },
      {
          {"iif(0, 5, )", -11},
          {"iif( , 1, 2)", -11},
          {"iif(1, 2)", -11},
          {"iif(1, 2, 3, 4)", -12},
          {"iif(\"a\", 1, 2)", -14},
          {"iif(1, 1/0, 2)", -2},
      });
}

TEST(Functions, CaseTiers) {
  Check(
      {
          // Graded sums: each tier's part of x times its rate.
          {"caseif(150, 0, 100, 1, 2)", "200.000000", 4},
          {"caseif(50, 0, 100, 1, 2)", "50.000000", 4},
          {"caseif(100, 0, 100, 1, 2)", "100.000000", 4},
          {"caseif(250, 0, 100, 200, 1, 2, 3)", "450.000000", 4},
          {"caseif(-10, 0, 100, 1, 2)", "-10.000000", 4},  // below the first bound: negative part
          {"caseif(30, 10, 2)", "40.000000", 4},
          {"caseif()", "0", 4},
          {"caseif(7)", "7", 4},
          {"caseif(1.50)", "1.50", 4},  // a single argument as evaluated
          // The rate of the tier that holds x.
          {"caseone(150, 0, 100, 1, 2)", "2.000000", 4},
          {"caseone(100, 0, 100, 1, 2)", "1.000000", 4},
          {"caseone(-5, 0, 100, 1, 2)", "1.000000", 4},
          {"caseone(150, 0, 100, 200, 1, 2, 3)", "2.000000", 4},
          {"caseone(5, 1, 0.5)", "0.500000", 4},
      },
      {
          {"caseif(1, 2)", -11},
          {"caseone(1, 2, 3, 4)", -11},
          {"caseif(1, \"a\", 2)", -14},
          {"caseone(\"x\")", -14},
      });
}

TEST(Functions, Text) {
  Check(
      {
          {"strrepl(\"a-b-c\", \"-\", \"\")", "abc", 5},
          {"strrepl(12.50, \"5\", \"9\")", "12.90", 5},  // the literal keeps its text
          {"strrepl(\"aaa\", \"a\", \"aa\")", "aaaaaa", 5},
          {"strrepl(\"中文中\", \"中\", \"x\")", "x文x", 5},
          {"strrepl(\"abc\", \"\", \"x\")", "abc", 5},  // an empty search text replaces nothing
          {"formatcode(7, 3)", "007", 5},
          {"formatcode(\"ab\", 4, \"*\")", "**ab", 5},
          {"formatcode(1.50, 5)", "01.50", 5},
          {"formatcode(\"ab\", 2)", "ab", 5},
          {"formatcode(\"中\", 4)", "00中", 5},  // widths in GBK bytes
          {"len(0)", "0", 4},                    // zero is the empty text
          {"len(\"中文\")", "4", 4},
          {"len(1.50)", "3", 4},  // a number is rewritten first: 1.5
          {"len(\"a,b\")", "3", 4},
          {"val(\"12abc\")", "12", 4},
          {"val(\"abc\")", "", 4},
          {"val(\" 3.50x\")", "3.5", 4},
          {"val(\"1e2\")", "100", 4},
          {"str(\"abcdef\", 1, 2)", "bc", 5},
          {"str(\"abcdef\", 4)", "ef", 5},
          {"str(\"abcdef\")", "abcdef", 5},
          {"str(\"abcdef\", -2, 2)", "ab", 5},
          {"str(\"abcdef\", 2, -1)", "", 5},
          {"str(\"abcdef\", 10)", "", 5},
          {"str(\"abcdef\", 2000000000, 2000000000)", "", 5},
          {"str(12345, 1, 2)", "23", 5},
          {"str(1.50)", "1.5", 5},
          {"str(\"中文字\", 2, 2)", "文", 5},
          {"str(\"中文\", 1, 2)", "", 5},  // no character lies wholly within bytes 1-2
          {"left(\"abc\")", "", 5},
          {"left(12345, 2)", "12", 5},
          {"left(\"a]b\", 1)", "a", 5},
          {"left(\"abc\", 1.9)", "a", 5},  // counts are read as integers
          {"left(\"abc\", -1)", "", 5},
          {"left(\"中文\", 3)", "中", 5},
          {"right(\"abcdef\", 10)", "abcdef", 5},
          {"right(\"abcdef\", 2)", "ef", 5},
          {"right(\"中文\", 3)", "文", 5},
          {"left(str(\"abc\", 1), 1)", "b", 5},
          {"trim(\"  a b  \")", "a b", 5},
          {"trim(\"\t\r\nx\n\")", "x", 5},
          {"triml(\"  a \")", "a ", 5},
          {"trimr(\"  a \")", "  a", 5},
          {"trim(1.50)", "1.5", 5},
          {"trim(0)", "", 5},
      },
      {
          {"strrepl(\"abc\", , \"x\")", -11},
          {"strrepl(\"a\", \"b\")", -11},
          {"strrepl(1, 2, 3, 4)", -12},
          {"formatcode(\"ab\")", -11},
          {"formatcode(\"ab\", )", -11},
          {"formatcode(\"ab\", 4, )", -11},
          {"formatcode(1, 2, 3, 4)", -12},
          {"formatcode(1/0, 2)", -2},
          {"len()", -11},
          {"len(1, 2)", -12},
          {"val()", -11},
          {"str()", -11},
          {"str(1, 2, 3, 4)", -12},
          {"str(\"abc\", \"x\")", -14},
          {"left(\"abc\", 1, 2)", -12},
          {"right(\"abc\", \"1\")", -14},
          {"trim()", -11},
          {"triml(1, 2)", -12},
      });
}

// An integer argument past an int's range reads as the int's nearest end:
// never wrapped onto a small count, a month or a year that lies inside.
TEST(Functions, IntegerArgumentsPastAnIntReadAsItsNearestEnd) {
  Check(
      {
          {"left(\"abc\", 99999999999999999999)", "abc", 5},
          {"right(\"abc\", 99999999999999999999)", "abc", 5},
          {"left(\"abcdef\", 4294967298)", "abcdef", 5},
          {"left(\"abc\", -99999999999999999999)", "", 5},
          {"str(\"abcdef\", 2, 99999999999999999999)", "cdef", 5},
          {"str(\"abcdef\", 99999999999999999999)", "", 5},
          {"str(\"abcdef\", -4294967294)", "abcdef", 5},
          {"str(\"abcdef\", 1, 4294967298)", "bcdef", 5},
      },
      {
          {"day(2024, 4294967298)", -17},
          {"day(2024, 99999999999999999999)", -17},
          {"day(-4294967294, 2)", -16},
          {"day(-99999999999999999999, 2)", -16},
      });
}

TEST(Functions, FormatCodeFailsWithoutCode) {
  // A code longer than the width, a width that is not a number and a pad
  // that is not one byte fail with the error code left at 0.
  for (const char* f : {"formatcode(1234, 3)", "formatcode(\"ab\", \"4\")", "formatcode(\"ab\", 4, \"**\")",
                        "formatcode(\"ab\", 4, \"中\")", "formatcode(\"中\", 1)"}) {
    const Outcome o = Eval(QString::fromUtf8(f));
    EXPECT_FALSE(o.ok) << f;
    EXPECT_EQ(o.code, 0) << f;
    EXPECT_EQ(o.message, QString::fromUtf8(f)) << f;  // the context alone
  }
  // Inside an argument the failure is the outer formula's, still without a code.
  const Outcome o = Eval("len(formatcode(1234, 3))");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.code, 0);
}

TEST(Functions, Round) {
  Check(
      {
          {"round(2.5)", "3", 4},
          {"round(-2.5)", "-3", 4},
          {"round(2.345, 2)", "2.35", 4},
          {"round(-2.345, 2)", "-2.35", 4},
          {"round(2, 2)", "2.00", 4},
          {"round(2, 1, 3)", "2.0", 4},
          {"round(2.3456, 1, 3)", "2.346", 4},
          {"round(1234.5)", "1235", 4},
          {"round(1234567.891, 2)", "1234567.89", 4},  // no thousands separators
          {"round(0.001, 2)", "", 4},
          {"round(1.005, 2)", "1.01", 4},
      },
      {
          {"round()", -11},
          {"round(1, 2, 3, 4)", -12},
          {"round(\"a\")", -14},
          {"round(1, \"a\")", -14},
      });
}

TEST(Functions, Dates) {
  // The test clock stands at 2026-12-14 10:00 local time.
  Check(
      {
          {"date()", "20261214", 5},
          {"date( )", "20261214", 5},
          {"date(0)", "2026", 4},
          {"date(1)", "12", 4},
          {"date(2)", "14", 4},
          {"date(-1)", "14", 4},
          {"date(1.5)", "12", 4},
          {"day(2024, 2)", "29", 4},
          {"day(1900, 2)", "28", 4},
          {"day(2000, 2)", "29", 4},
          {"day(2023, 4)", "30", 4},
          {"day(2024, 12)", "31", 4},
          {"day(2024.9, 2)", "29", 4},
          {"day(0, 2)", "29", 4},
          {"changeday(20060315)", "2006年03月15日", 5},
          {"changeday(\"200603\")", "2006年03月", 5},
      },
      {
          {"date(1, 2)", -12},
          {"date(\"a\")", -14},
          {"day(2024, 13)", -17},
          {"day(2024, 0)", -17},
          {"day(-1, 1)", -16},
          {"day(-1, 13)", -16},
          {"day(2024)", -11},
          {"day(2024, 1, 1)", -12},
          {"day(\"a\", 1)", -14},
          {"changeday()", -11},
          {"changeday(1, 2)", -12},
      });
}

TEST(Functions, DateIsLocal) {
  // Early morning in China is still the previous day in UTC: the date must
  // be the one on the user's wall.
  const QDateTime saved = KvClock::Now();
  KvClock::SetFixed(QDateTime(QDate(2026, 12, 14), QTime(3, 0), QTimeZone("Asia/Shanghai")));
  EXPECT_EQ(Eval("date()").result, "20261214");
  EXPECT_EQ(Eval("date(2)").result, "14");
  KvClock::SetFixed(saved);
}

TEST(Functions, CapitalFigures) {
  Check(
      {
          {"money(100.05)", "壹佰元零伍分", 5},
          {"money(0)", "零元整", 5},
          {"money(-5)", "负伍元整", 5},
          {"money(123456789.12)", "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分", 5},
          {"money(\"12abc\")", "零元整", 5},  // only a plain number text counts
          {"money(\" 12\")", "零元整", 5},
          {"num(2006)", "二○○六", 5},
          {"num(2006.7)", "二○○六", 5},
          {"num(-15)", "-一五", 5},
      },
      {
          {"money()", -11},
          {"money(1, 2)", -12},
          {"num()", -11},
      });
}

TEST(Functions, NamesAreCaseSensitive) {
  for (const char* f : {"IIF(1, 2, 3)", "Abs(1)", "ROUND(1)", "Date()"}) {
    const Outcome o = Eval(QString::fromUtf8(f));
    EXPECT_EQ(o.code, -7) << f;
  }
}

}  // namespace

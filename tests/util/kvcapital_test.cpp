/*
 * Checks the writing of amounts and numbers in Chinese figures: whole amounts with their units,
 * the piece for one digit at one position, and plain digit-by-digit numerals. Amounts are rounded
 * to two decimals before they are written, and one that cannot be written gives an empty text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "util/kvcapital.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

TEST(CapitalFigures, Amounts) {
  const struct {
    double amount;
    const char* want;
  } cases[] = {
      {0, "零元整"},
      {0.004, "零元整"},
      {-0.004, "零元整"},
      {100.05, "壹佰元零伍分"},
      {0.5, "伍角整"},
      {0.05, "伍分"},
      {1.05, "壹元零伍分"},
      {10, "壹拾元整"},
      {1001, "壹仟零壹元整"},
      {10000, "壹万元整"},
      {100010, "壹拾万零壹拾元整"},
      {10000.5, "壹万元零伍角整"},
      {1000000, "壹佰万元整"},
      {100000000, "壹亿元整"},
      {100000001, "壹亿零壹元整"},
      {100010000, "壹亿零壹万元整"},
      {0.999, "壹元整"},
      {-5, "负伍元整"},
      {-0.0095, "负壹分"},
      {-0.007, "壹分"},
      {123456789.12, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分"},
      {999999999999.99, "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
      // A million million yuan and more have no unit: refused rather than
      // written as a smaller amount.
      {1e12, ""},
      {-1e12, ""},
      {999999999999.996, ""},  // rounds up to 1e12
      {1e300, ""},
      {INFINITY, ""},
      {NAN, ""},
  };
  // The rounding decides the limit too: 0.999 becomes one yuan, and 999999999999.996 becomes 1e12
  // and is refused.
  for (const auto& c : cases) EXPECT_EQ(AmountToChineseCapital(c.amount), U(c.want)) << c.amount;
}

// The position is the power of ten, with -1 and -2 for the decimals. A zero digit still yields the
// unit at 0, 4 and 8, because 100010 needs its 万 although the digit there is 0.
TEST(CapitalFigures, DigitPieces) {
  const struct {
    short digit, position;
    const char* want;
  } cases[] = {
      {5, -2, "伍分"}, {5, -1, "伍角"}, {1, 0, "壹元"},  {2, 1, "贰拾"},  {3, 2, "叁佰"},
      {4, 3, "肆仟"},  {6, 4, "陆万"},  {7, 5, "柒拾"},  {8, 8, "捌亿"},  {9, 11, "玖仟"},
      {0, 0, "元"},    {0, 4, "万"},    {0, 8, "亿"},    {0, 1, ""},      {0, -1, ""},
      {1, 12, ""},     {0, 12, ""},     {1, -3, ""},     {0, -4, ""},
  };
  for (const auto& c : cases) {
    // Starts with old text to show that it is replaced even when the result is empty.
    QString out = "old";
    GetCapitalDigitUnit(c.digit, c.position, out);
    EXPECT_EQ(out, U(c.want)) << c.digit << "@" << c.position;
  }
}

TEST(CapitalFigures, Numerals) {
  EXPECT_EQ(IntToChineseDigits(2006), U("二○○六"));
  EXPECT_EQ(IntToChineseDigits(0), U("○"));
  EXPECT_EQ(IntToChineseDigits(-15), U("-一五"));
  EXPECT_EQ(IntToChineseDigits(1234567890), U("一二三四五六七八九○"));
}

}  // namespace

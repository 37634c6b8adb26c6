#include <gtest/gtest.h>

#include <limits>

#include <clocale>
#include <string>

#include "util/numbertext.h"

namespace {

struct FormatCase {
  double value;
  int width, minDec, maxDec;
  bool showZero;
  const char* prefix;
  const char* want;
};

TEST(NumberText, FormatNumber) {
  const FormatCase cases[] = {
      {1234.5, 0, 2, 2, false, "", "1,234.50"},
      {1234567.125, 0, 0, 6, false, "", "1,234,567.125"},
      {-0.5, 0, 0, 6, false, "", "-0.5"},
      {-1234567.5, 0, 0, 6, false, "", "-1,234,567.5"},
      {123.0, 0, 0, 6, false, "", "123"},  // trailing point dropped
      {1.10, 0, 1, 6, false, "", "1.1"},
      {2.0, 0, 1, 6, false, "", "2.0"},    // keeps minDecimals
      {999999.999, 0, 2, 2, false, "", "1,000,000.00"},
      // Zero and values that round to zero.
      {0, 6, 2, 2, false, "", "      "},
      {0, 0, 2, 2, true, "", "0.00"},
      {0.001, 0, 2, 2, true, "", ""},
      {-5e-8, 0, 2, 2, true, "", "0.00"},   // never "-0.00"
      {0, 6, 2, 2, true, "", "  0.00"},
      {0, -6, 2, 2, true, "", "0.00  "},    // a shown zero is left-aligned in a negative width
      {-0.001, 5, 2, 2, false, "", "     "},
      // Width 8, two decimals: fits with groups, fits without, overflows.
      {1234.5, 8, 2, 2, false, "", "1,234.50"},
      {12345.5, 8, 2, 2, false, "", "12345.50"},
      {123456.5, 8, 2, 2, false, "", "********"},
      {-1234.5, 9, 2, 2, false, "", "-1,234.50"},
      {-1234.5, 8, 2, 2, false, "", "-1234.50"},
      {-12345.5, 8, 2, 2, false, "", "********"},
      {1234.5, -10, 2, 2, false, "", "  1,234.50"},  // negative width: its magnitude
      {5, 4, 0, 0, false, "", "   5"},
      // Prefix: alignment given up; a blank result comes back without it.
      {1234.5, 10, 2, 2, false, "X", "X1,234.50"},
      {0, 10, 2, 2, false, "X", "          "},
      {0, 0, 2, 2, false, "X", ""},
      {-3, 6, 0, 0, false, "¥", "¥-3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.width, c.minDec, c.maxDec, c.showZero, QString::fromUtf8(c.prefix)),
              QString::fromUtf8(c.want))
        << c.value << " w" << c.width << " " << c.minDec << "-" << c.maxDec;
  EXPECT_EQ(FormatIntNumber(1234567, 0, 0, 0, false), "1,234,567");
  EXPECT_EQ(FormatNumberText(1234.5, 0, 2, 2, false), "1,234.50");
}

TEST(NumberText, NumberToTextAndRounding) {
  EXPECT_EQ(NumberToText(1234.5), "1234.5");
  EXPECT_EQ(NumberToText(-1234567.25), "-1234567.25");
  EXPECT_EQ(NumberToText(0), "");
  EXPECT_EQ(NumberToText(4e-8), "");
  EXPECT_EQ(NumberToText(0.1 + 0.2), "0.3");
  EXPECT_EQ(NumberToText(1.0 / 3), "0.333333");
  EXPECT_EQ(NumberToText(2.0 / 3), "0.666667");
  EXPECT_EQ(NumberToText(1e15), "1000000000000000");
  // Around the edge of the short path: halves of the sixth decimal, values
  // that round to zero, and magnitudes where doubles are coarser than 1e-6.
  EXPECT_EQ(NumberToText(0.0000005), "0.000001");
  EXPECT_EQ(NumberToText(-0.0000004), "");
  EXPECT_EQ(NumberToText(-0.0000006), "-0.000001");
  EXPECT_EQ(NumberToText(2500000000.25), "2500000000.25");
  EXPECT_EQ(NumberToText(999999999.9999996), "1000000000");
  EXPECT_EQ(NumberToText(-1e20), "-100000000000000000000");
  EXPECT_EQ(NumberToText(123456789.1234564), "123456789.123456");
  EXPECT_EQ(NumberToText(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(FormatNumber(-1234.005, 0, 2, 2, false), "-1,234.01");
  EXPECT_EQ(FormatNumber(1e9 + 0.125, 0, 0, 6, false), "1,000,000,000.125");

  const struct {
    double value;
    int decimals;
    double want;
  } rounds[] = {
      {2.5, 0, 3},       {-2.5, 0, -3},      {1.005, 2, 1.01},   {2.345, 2, 2.35},
      {-2.345, 2, -2.35}, {2.344, 2, 2.34},   {0, 2, 0},          {1234.5678, 3, 1234.568},
      {2.345, -1, 2.345},
  };
  for (const auto& r : rounds) EXPECT_DOUBLE_EQ(RoundTo(r.value, r.decimals), r.want) << r.value << " " << r.decimals;
}

TEST(NumberText, UsesTheCLocaleWhateverTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/deps generates this locale";
  EXPECT_EQ(NumberToText(1.5), "1.5");
  EXPECT_EQ(FormatNumber(1234.5, 0, 2, 2, false), "1,234.50");
  EXPECT_DOUBLE_EQ(TextToDouble("1.5"), 1.5);
  EXPECT_EQ(TextToDouble("1,5"), 0);
  EXPECT_DOUBLE_EQ(RoundTo(2.345, 2), 2.35);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumberText, IsNumberText) {
  const struct {
    const char* text;
    int maxInt, maxDec;
    bool want;
  } cases[] = {
      {"-12.50", 0, -1, true}, {".5", 0, -1, true},   {"5.", 0, -1, true},     {"-", 0, -1, true},
      {"", 0, -1, true},       {".", 0, -1, true},    {"-.", 0, -1, true},     {"1-2", 0, -1, false},
      {"--1", 0, -1, false},   {"1.2.3", 0, -1, false}, {"+1", 0, -1, false},  {"1,000", 0, -1, false},
      {"1e3", 0, -1, false},   {" 1", 0, -1, false},  {"1 ", 0, -1, false},    {"1 2", 0, -1, false},
      {"１", 0, -1, false},  // full-width digit
      {"0012.3400", 2, 2, true}, {"123", 2, -1, false}, {"1.234", 0, 2, false}, {"1.230", 0, 2, true},
      {"12", 0, 0, true},      {"1.", 0, 0, false},    {"1.5", -1, -1, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsNumberText(QString::fromUtf8(c.text), c.maxInt, c.maxDec), c.want)
        << c.text << " (" << c.maxInt << ", " << c.maxDec << ")";
}

TEST(NumberText, TextToNumbers) {
  EXPECT_EQ(TextToInt("  ", 7), 7);
  EXPECT_EQ(TextToInt("", 7), 7);
  EXPECT_EQ(TextToInt("\t\r\n", 7), 7);
  EXPECT_EQ(TextToInt("abc", 7), 0);
  EXPECT_EQ(TextToInt(" 12", 7), 0);
  EXPECT_EQ(TextToInt("-12.9", 7), -12);
  EXPECT_EQ(TextToInt("12.7", 0), 12);
  EXPECT_EQ(TextToInt("-", 7), 0);
  EXPECT_EQ(TextToInt(".5", 7), 0);
  EXPECT_EQ(TextToLong("-2147483649", 0), -2147483649L);
  EXPECT_EQ(TextToLong(" ", 9L), 9L);

  EXPECT_DOUBLE_EQ(TextToDouble("-12.50"), -12.5);
  EXPECT_DOUBLE_EQ(TextToDouble(".5"), 0.5);
  EXPECT_DOUBLE_EQ(TextToDouble("5."), 5);
  EXPECT_EQ(TextToDouble(" 1.5"), 0);
  EXPECT_EQ(TextToDouble(""), 0);
  EXPECT_EQ(TextToDouble("-"), 0);
  EXPECT_EQ(TextToDouble("."), 0);
  EXPECT_EQ(TextToDouble("1e3"), 0);
  EXPECT_EQ(TextToDouble("1,234.5"), 0);
}

TEST(NumberText, SignsAndSmallHelpers) {
  EXPECT_EQ(GetSign(5e-8), 0);
  EXPECT_EQ(GetSign(-2e-7), -1);
  EXPECT_EQ(GetSign(2e-7), 1);
  EXPECT_EQ(AbsInt(-3), 3);
  EXPECT_DOUBLE_EQ(AbsDouble(-2.5), 2.5);
  EXPECT_EQ(MinInt(3, -1), -1);
  EXPECT_EQ(MaxInt(3, -1), 3);
  EXPECT_TRUE(IsOneOfInts(5, 3, 1, 5, 9));
  EXPECT_FALSE(IsOneOfInts(9, 2, 1, 5, 9));  // only the first `count` are compared
  EXPECT_FALSE(IsOneOfInts(4, 3, 1, 5, 9));
  EXPECT_EQ(MakeExcelNumberFormat(0), "#,##0");
  EXPECT_EQ(MakeExcelNumberFormat(-1), "#,##0");
  EXPECT_EQ(MakeExcelNumberFormat(2), "#,##0.00");
  EXPECT_EQ(MakeExcelNumberFormat(3), "#,##0.000");
}

TEST(NumberText, ZeroPadding) {
  const struct {
    int value, width;
    bool showZero;
    const char* out;
    bool result;
  } cases[] = {
      {7, 3, true, "007", true},   {1234, 3, true, "234", false}, {-5, 2, true, "05", false},
      {0, 2, false, "", false},    {0, 2, true, "00", true},      {42, 2, true, "42", true},
      {-2147483647 - 1, 12, true, "002147483648", false},
  };
  for (const auto& c : cases) {
    QString out = "old";
    EXPECT_EQ(FormatZeroPadded(c.value, out, c.width, c.showZero), c.result) << c.value;
    EXPECT_EQ(out, c.out) << c.value;
  }
  EXPECT_EQ(ZeroPad(5, 2), "05");
  EXPECT_EQ(ZeroPad(7, 3), "007");

  QString text = "12abc";
  EXPECT_TRUE(ZeroPadText(text, 4, true));
  EXPECT_EQ(text, "0012");
  text = "abc";
  EXPECT_FALSE(ZeroPadText(text, 3, false));
  EXPECT_EQ(text, "");
}

TEST(NumberText, StepTrailingNumber) {
  const struct {
    const char* text;
    bool up;
    bool result;
    const char* after;
  } cases[] = {
      {"A009", true, true, "A010"}, {"A010", false, true, "A009"}, {"A19", true, true, "A20"},
      {"1-9", true, false, "1-9"},  {"99", true, false, "99"},     {"00", false, false, "00"},
      {"ABC", true, false, "ABC"},  {"", true, false, ""},         {"客户0199", true, true, "客户0200"},
  };
  for (const auto& c : cases) {
    QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(StepTrailingNumber(text, c.up), c.result) << c.text;
    EXPECT_EQ(text, QString::fromUtf8(c.after)) << c.text;
  }
}

}  // namespace

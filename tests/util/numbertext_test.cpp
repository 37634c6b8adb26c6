/*
 * Checks turning numbers into grouped, padded or zero-filled text and turning text back into
 * numbers. Hand-written tables fix single cases; a larger test builds the expected text with
 * snprintf and sscanf in ReferenceFormat and compares it with FormatNumberText, FormatNumber and
 * NumberToText over a grid of values and a seeded random spread. The reference takes its decimal
 * point from the current locale, so it must run while a CLocaleForThisThread is alive. Other tests
 * cover rounding, a process locale with a decimal comma, and stepping the number at the end of a
 * text.
 */
#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <locale.h>
#include <random>
#include <string>

#include "util/numbertext.h"

namespace {

// One row of the table below. A width of 0 means no fixed width. The two texts are UTF-8 and go
// through fromUtf8 before use, since some rows hold "¥".
struct FormatCase {
  double value;
  int width, minDec, maxDec;
  bool showZero;
  const char* prefix;
  const char* want;
};

// A result that does not fit first loses its commas and then turns into asterisks. At width 8,
// 1,234.50 just fits; 12,345.50 needs nine places and becomes 12345.50; 123456.50 needs nine even
// without commas and becomes eight asterisks.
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
      {-1234.5, -12, 2, 2, false, "¥", "¥-1,234.50"},
      {0, 8, 2, 2, true, "X", "X0.00"},            // a shown zero is no blank text
      {123456.5, 8, 2, 2, false, "X", "X********"},
      // Widths at the edges of grouping, with a sign and negative widths.
      {1234567.5, 12, 2, 2, false, "", "1,234,567.50"},
      {1234567.5, 11, 2, 2, false, "", " 1234567.50"},
      {-12345.5, -9, 2, 2, false, "", "-12345.50"},
      {123456.5, -8, 2, 2, false, "", "********"},
      {-2.5, 3, 0, 0, false, "", " -3"},
      {0, -8, -1, 2, true, "", "0.000000"},        // a negative minDecimals prints printf's six
      // Decimal limits: maxDecimals below minDecimals, minDecimals below 0.
      {1234.5, 0, 3, 1, false, "", "1,234.500"},
      {1234.5, 0, -2, 0, false, "", "1,235"},
      // Rounding: halves away from zero, and values that round to zero are blank.
      {0.5, 0, 0, 0, false, "", "1"},
      {0.4999999999, 0, 0, 0, false, "", ""},
      {0.045, 0, 0, 1, false, "", ""},
      {-999.9995, 0, 0, 3, false, "", "-1,000"},
      {-0.0000005, 0, 0, 6, false, "", "-0.000001"},
      {1.5e-7, 4, 0, 6, false, "", "    "},
      {1e-7, 0, 0, 6, true, "", ""},               // not below the tolerance: rounds to a blank
      {4.9999e-8, 6, 2, 2, true, "", "  0.00"},
      {999999999.9999994, 0, 0, 6, false, "", "999,999,999.999999"},
      {999999999.9999996, 0, 0, 6, false, "", "1,000,000,000"},
      // Large values and many decimals, where a double is coarser than the
      // decimals asked for and the 1e-10 nudge shows.
      {1e15, 0, 0, 6, false, "", "1,000,000,000,000,000"},
      {-1e20, 30, 0, 2, false, "", "  -100,000,000,000,000,000,000"},
      {1e22, 0, 0, 0, false, "", "10,000,000,000,000,000,000,000"},
      {12345678901234567.0, 0, 0, 2, false, "", "12,345,678,901,234,568"},
      {123456789.1234565, 0, 0, 6, false, "", "123,456,789.123456"},
      {0.1, 0, 0, 17, false, "", "0.1000000001"},
      {1.5, 22, 0, 17, false, "", "   1.50000000010000001"},
      {-1.5, -22, 0, 17, false, "", "  -1.50000000010000001"},
      {0.000123456789, 0, 3, 17, false, "", "0.000123456889"},
      {1.0000000005, 0, 0, 9, false, "", "1.000000001"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.width, c.minDec, c.maxDec, c.showZero, QString::fromUtf8(c.prefix)),
              QString::fromUtf8(c.want))
        << c.value << " w" << c.width << " " << c.minDec << "-" << c.maxDec;
  EXPECT_EQ(FormatIntNumber(1234567, 0, 0, 0, false), "1,234,567");
  EXPECT_EQ(FormatNumberText(1234.5, 0, 2, 2, false), "1,234.50");
}

// The formatting steps written out with the C library's "%.*lf" and "%lf"
// in the C locale: the reference the formatter's buffer arithmetic must
// match for every width, decimal limit, sign and magnitude.
class CLocaleForThisThread {
 public:
  // uselocale changes the calling thread only and returns the locale it replaces, which is kept
  // for the destructor.
  CLocaleForThisThread() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))), old_(uselocale(c_)) {}
  // The old locale goes back first, because a locale object must not be freed while a thread still
  // uses it.
  ~CLocaleForThisThread() {
    uselocale(old_);
    freelocale(c_);
  }

 private:
  // The order matters: members are initialised as declared, and old_ is set by a call that needs
  // c_ already made.
  locale_t c_, old_;
};

// The stars take width first, then decimals. As printf defines it, a negative width aligns left
// and a negative precision counts as not given, which means six decimals. The largest double has
// 309 integer digits, so with a point, a sign and 17 decimals it stays well inside 600 bytes.
std::string PrintFixed(double value, int decimals, int width = 0) {
  char buf[600];
  std::snprintf(buf, sizeof buf, "%*.*lf", width, decimals, value);
  return buf;
}

// Gives the double nearest to the printed text, which is how the reference rounds; text that does
// not scan leaves 0.
double ScanDouble(const std::string& text) {
  double value = 0;
  std::sscanf(text.c_str(), "%lf", &value);
  return value;
}

// Builds the expected text in stages: shown zero, rounding, blank, trimming of zeros, then
// asterisks, plain digits or grouped digits by the room there is. Grouping comes last since it
// depends on the trimmed length.
std::string ReferenceFormat(double value, int width, int minDec, int maxDec, bool showZero) {
  // Must stay ahead of the next two lines, as it needs width and minDec with their signs: width -6
  // gives "0.00  ", and minDec -1 gives "0.000000".
  if (showZero && std::fabs(value) < 1e-7) return PrintFixed(0.0, minDec, width);  // never "-0.00"
  // Expects a width above INT_MIN, whose magnitude does not fit an int; the callers here stay
  // between -22 and 22.
  width = std::abs(width);
  minDec = std::max(minDec, 0);
  // Done after minDec is raised to 0, so limits of 3 and 1 become 3 and 3, and 1234.5 prints as
  // 1,234.500.
  maxDec = std::max(maxDec, minDec);
  // The nudge away from zero settles halves. printf alone turns 0.5 into "0", as it rounds an
  // exact half to even, but 0.5000000001 prints as "1". With many decimals the nudge itself
  // becomes visible: 0.1 at 17 decimals gives 0.1000000001.
  const double rounded = ScanDouble(PrintFixed(value + (value >= 0 ? 1e-10 : -1e-10), maxDec));
  const double v = ScanDouble(PrintFixed(rounded, maxDec));
  // Applies even when showZero is set: 0.001 at two decimals is too large for the first test,
  // rounds to 0.00 and comes out blank. With width 0 the blank is an empty string.
  if (std::fabs(v) <= 1e-7) return std::string(width, ' ');
  const bool negative = v < 0;
  std::string digits = PrintFixed(std::fabs(v), maxDec);
  // Without decimals there is no point; npos then turns into -1, which the checks below read as
  // "none".
  const long point = static_cast<long>(digits.find('.'));
  const long intLen = point < 0 ? static_cast<long>(digits.size()) : point;
  // Zeros go only while more than minDec decimals remain, and a point left bare goes too. With
  // minDec 0, 123.000000 shrinks to "123"; with minDec 1, 2.000000 stops at "2.0".
  if (point >= 0) {
    while (static_cast<long>(digits.size()) - point - 1 > minDec && digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  // Counts the sign but not the commas, so this is the least room the number can do with.
  const long length = static_cast<long>(digits.size()) + (negative ? 1 : 0);
  if (width > 0 && width < length) return std::string(width, '*');
  // (intLen - 1) / 3 is the number of commas: none for three digits, one for four, two for seven.
  // 1234567.50 has ten characters and needs twelve with commas, so width 11 ends up here and gets
  // one leading blank.
  if (width > 0 && width < length + (intLen - 1) / 3) {
    std::string out = std::string(width - digits.size(), ' ') + digits;
    // The width is at least digits plus sign here, so a blank is left in front to overwrite. For
    // -1234.50 in width 8 the digits take seven places and the sign goes to index 0.
    if (negative) out[width - digits.size() - 1] = '-';
    return out;
  }
  std::string out = negative ? "-" : "";
  for (long i = 0; i < static_cast<long>(digits.size()); ++i) {
    // A comma goes before a digit when the integer digits from there on are a multiple of three.
    // In 123456 that is at i = 3; i > 0 prevents a leading comma, and i < intLen keeps commas out
    // of the decimals.
    if (i > 0 && i < intLen && (intLen - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out.size() < static_cast<size_t>(width) ? std::string(width - out.size(), ' ') + out : out;
}

TEST(NumberText, FormatFollowsThePrintedSteps) {
  // Lives to the end of the test, as every ReferenceFormat call below relies on it.
  CLocaleForThisThread cLocale;
  int failures = 0;
  // Prints the first 20 mismatches and only counts the rest, so one broken rule does not bury the
  // log; the count is checked at the end.
  auto report = [&](const QString& got, const std::string& want, double value, const char* what) {
    if (got.toStdString() == want) return;
    if (++failures <= 20)
      ADD_FAILURE() << what << " of " << std::setprecision(17) << value << ": [" << got.toStdString()
                    << "] instead of [" << want << "]";
  };
  auto check = [&](double value, int width, int minDec, int maxDec, bool showZero) {
    const std::string want = ReferenceFormat(value, width, minDec, maxDec, showZero);
    const std::string args = " width " + std::to_string(width) + " decimals " + std::to_string(minDec) + "-" +
                             std::to_string(maxDec) + (showZero ? " showZero" : "");
    report(FormatNumberText(value, width, minDec, maxDec, showZero), want, value, ("text" + args).c_str());
    // A prefix replaces the alignment; a blank text stays without it.
    const size_t first = want.find_first_not_of(' ');
    // Blanks are cut at both ends because a shown zero in a negative width has them behind it:
    // "0.00  " must become "X0.00".
    const std::string prefixed =
        first == std::string::npos ? want : "X" + want.substr(first, want.find_last_not_of(' ') - first + 1);
    report(FormatNumber(value, width, minDec, maxDec, showZero, "X"), prefixed, value, ("prefixed" + args).c_str());
  };

  // Halves and near-halves of decimal places, the zero tolerance, values
  // around 1e9 with six decimals, and magnitudes far beyond.
  const double values[] = {0.0,    1e-10,  6e-11,  5e-8,   9.99e-8, 1e-7,   1.5e-7, 4.9999e-7, 5e-7, 5.0000001e-7,
                           0.0000015, 0.045, 0.5,  0.995,  0.9999995, 1.005, 2.345, 2.5,      1.0 / 3, 2.0 / 3,
                           9.9999999, 99999.995, 1234.5, 12345.5, 123456.5, 1234567.125, 12345678.9,
                           123456789.1234565, 999999999.5, 999999999.9999994, 999999999.9999996, 1e9, 1e9 + 0.125,
                           2500000000.25, 1e15, 1e16, 1e17 + 1, 1e21, 1e22, 1.7976931348623157e308};
  // With two fixed decimals, 8, 9 and 10 are the exact lengths of 1,234.50, 12,345.50 and
  // 123,456.50, so the list sits on the edges of grouping.
  const int widths[] = {-22, -9, -8, -1, 0, 1, 5, 8, 9, 10, 12, 14, 22};
  // Negating the first entry gives -0.0 as well, which must not print a minus sign.
  for (double magnitude : values)
    for (double value : {magnitude, -magnitude})
      for (int maxDec = 0; maxDec <= 17; ++maxDec)
        for (int minDec : {-1, 0, 2, maxDec})
          for (int width : widths)
            for (bool showZero : {false, true}) check(value, width, minDec, maxDec, showZero);

  // And a seeded spread over magnitudes from 1e-12 to 1e20, half of them
  // sitting on or near a half of some decimal place.
  std::mt19937_64 rng(20261214);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 40000; ++i) {
    // The cast to int comes before the subtraction: rng() is unsigned, so an exponent below 12
    // would otherwise wrap to a huge number. Exponents run from -12 to 19.
    double value = unit(rng) * std::pow(10.0, static_cast<int>(rng() % 32) - 12);
    const double scale = std::pow(10.0, static_cast<int>(rng() % 10));
    // Moves the value onto a half of a decimal place. With scale 100, 3.14159 becomes (314 + 0.5)
    // / 100 = 3.145.
    if (rng() % 2) value = (std::floor(value * scale) + 0.5) / scale;
    if (rng() % 2) value = -value;
    const int maxDec = static_cast<int>(rng() % 18);
    // Widths run from -10 to 20 and minDec from -1 up to maxDec; showZero is on in about a quarter
    // of the rounds.
    check(value, static_cast<int>(rng() % 31) - 10, static_cast<int>(rng() % (maxDec + 2)) - 1, maxDec, rng() % 4 == 0);
    // NumberToText must equal the formatted text with up to six decimals, no width, no commas and
    // zero left blank.
    std::string plain = ReferenceFormat(value, 0, 0, 6, false);
    std::erase(plain, ',');
    report(NumberToText(value), plain, value, "NumberToText");
  }
  EXPECT_EQ(failures, 0);
}

TEST(NumberText, NumberToTextAndRounding) {
  EXPECT_EQ(NumberToText(1234.5), "1234.5");
  EXPECT_EQ(NumberToText(-1234567.25), "-1234567.25");
  EXPECT_EQ(NumberToText(0), "");
  EXPECT_EQ(NumberToText(4e-8), "");
  // The sum is stored as slightly more than 0.3; rounding to six decimals and dropping zeros hides
  // that.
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
  // Rounding the sixth decimal carries through all the nines into a new leading digit.
  EXPECT_EQ(NumberToText(999999999.9999996), "1000000000");
  EXPECT_EQ(NumberToText(-1e20), "-100000000000000000000");
  EXPECT_EQ(NumberToText(123456789.1234564), "123456789.123456");
  EXPECT_EQ(NumberToText(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(FormatNumber(-1234.005, 0, 2, 2, false), "-1,234.01");
  EXPECT_EQ(FormatNumber(1e9 + 0.125, 0, 0, 6, false), "1,000,000,000.125");

  // Halves go away from zero on both sides. 1.005 is stored slightly below the half and must still
  // give 1.01. Negative decimals return the value unrounded.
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
  // Copied at once, because a later setlocale call may overwrite the text that old points to.
  const std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/deps generates this locale";
  EXPECT_EQ(NumberToText(1.5), "1.5");
  EXPECT_EQ(FormatNumber(1234.5, 0, 2, 2, false), "1,234.50");
  EXPECT_DOUBLE_EQ(TextToDouble("1.5"), 1.5);
  // In the German locale the comma is the decimal mark, so a parser following the locale would
  // give 1.5 here.
  EXPECT_EQ(TextToDouble("1,5"), 0);
  EXPECT_DOUBLE_EQ(RoundTo(2.345, 2), 2.35);
  // Restores the locale for tests that run later in the same process.
  std::setlocale(LC_ALL, saved.c_str());
}

// Accepts what someone may have typed so far, so "", "-" and "." pass. Signs elsewhere, "+",
// blanks, commas and exponents fail.
TEST(NumberText, IsNumberText) {
  const struct {
    const char* text;
    // For maxInt, 0 or less means no limit. For maxDec, -1 means no limit and 0 forbids even the
    // point. Zeros that add nothing are not counted: "0012.3400" passes with 2 and 2.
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
  // The fallback is for blank text only. Text that does not start with a number gives 0, and a
  // blank before the digits is not skipped, so " 12" gives 0 too.
  EXPECT_EQ(TextToInt("  ", 7), 7);
  EXPECT_EQ(TextToInt("", 7), 7);
  EXPECT_EQ(TextToInt("\t\r\n", 7), 7);
  EXPECT_EQ(TextToInt("abc", 7), 0);
  EXPECT_EQ(TextToInt(" 12", 7), 0);
  // Cut toward zero, not rounded.
  EXPECT_EQ(TextToInt("-12.9", 7), -12);
  EXPECT_EQ(TextToInt("12.7", 0), 12);
  EXPECT_EQ(TextToInt("-", 7), 0);
  EXPECT_EQ(TextToInt(".5", 7), 0);
  // One below the 32-bit minimum, so this expects a 64-bit long.
  EXPECT_EQ(TextToLong("-2147483649", 0), -2147483649L);
  // Beyond any integer: the nearest end, not 0.
  EXPECT_EQ(TextToInt("99999999999999999999", 0), INT_MAX);
  EXPECT_EQ(TextToInt("-99999999999999999999", 0), INT_MIN);
  EXPECT_EQ(TextToLong("99999999999999999999", 0), LONG_MAX);
  EXPECT_EQ(TextToLong(" ", 9L), 9L);

  EXPECT_DOUBLE_EQ(TextToDouble("-12.50"), -12.5);
  EXPECT_DOUBLE_EQ(TextToDouble(".5"), 0.5);
  EXPECT_DOUBLE_EQ(TextToDouble("5."), 5);
  EXPECT_EQ(TextToDouble(" 1.5"), 0);
  EXPECT_EQ(TextToDouble(""), 0);
  EXPECT_EQ(TextToDouble("-"), 0);
  EXPECT_EQ(TextToDouble("."), 0);
  // The whole text must be a number: "1e3" gives neither 1 nor 1000, whereas TextToInt takes the
  // leading part of "-12.9".
  EXPECT_EQ(TextToDouble("1e3"), 0);
  EXPECT_EQ(TextToDouble("1,234.5"), 0);
}

TEST(NumberText, SignsAndSmallHelpers) {
  // Values this near zero count as zero, so rounding noise has no sign.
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

// The text is written in every case; the result tells whether it stands for the value as asked. It
// is false for a number longer than the width, for a negative one, whose sign is dropped, and for
// a zero that is not shown.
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
    // Starts non-empty to prove that a hidden zero clears the text.
    QString out = "old";
    EXPECT_EQ(FormatZeroPadded(c.value, out, c.width, c.showZero), c.result) << c.value;
    EXPECT_EQ(out, c.out) << c.value;
  }
  EXPECT_EQ(ZeroPad(5, 2), "05");
  EXPECT_EQ(ZeroPad(7, 3), "007");

  // Takes the number at the start, 12, and pads it to four places; the letters are lost. "abc"
  // counts as 0, which is hidden here, so the text ends up empty.
  QString text = "12abc";
  EXPECT_TRUE(ZeroPadText(text, 4, true));
  EXPECT_EQ(text, "0012");
  text = "abc";
  EXPECT_FALSE(ZeroPadText(text, 3, false));
  EXPECT_EQ(text, "");
}

// Steps only the digits at the end and keeps their number, so A009 goes to A010. A step needing
// another digit or going below zero is refused and leaves the text alone: in "1-9" only the 9
// counts, and it has no room for 10.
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

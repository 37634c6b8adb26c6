#pragma once
// Numbers as the user sees them: fixed decimals, thousands groups, right
// alignment with an overflow marker, rounding, strict reading of typed
// numbers, zero-padded codes and stepping the number at the end of a code.
//
// Everything here is written and read in the C locale (through kvnumtext.h),
// whatever the process locale is.
//
// A number text, as read here, is an optional leading "-", decimal digits
// and at most one "." anywhere after the sign; nothing else (no blanks, no
// "+", no separators, no exponent). "", "-" and "." are number texts worth 0.
#include <QString>

#include <type_traits>

// Magnitudes below this count as zero for signs and for the zero display.
inline constexpr double kNumberTolerance = 1e-7;

// --- Formatting ---

// The number with at least minDecimals and at most maxDecimals decimals,
// trailing zeros dropped down to minDecimals, "," before every third integer
// digit, right-aligned in `width` characters (0: no alignment). A value that
// rounds to zero is `width` blanks, unless showZero is set and the value
// itself is zero, which is printed with minDecimals decimals. When the
// number does not fit in `width`, the result is `width` "*" characters; when
// only the groups do not fit, it is written without them.
//   FormatNumberText(1234.5, 0, 2, 2, false) == "1,234.50"
// A width beyond ±kMaxNumberWidth counts as ±kMaxNumberWidth.
constexpr int kMaxNumberWidth = 65535;
QString FormatNumberText(double value, int width, int minDecimals, int maxDecimals, bool showZero);

// FormatNumberText with a prefix: a non-blank result becomes the prefix
// followed by the text trimmed of blanks (the alignment is given up); a blank
// result is returned as it is, without the prefix.
QString FormatNumber(double value, int width, int minDecimals, int maxDecimals, bool showZero,
                     const QString& prefix = QString());
QString FormatIntNumber(int value, int width, int minDecimals, int maxDecimals, bool showZero,
                        const QString& prefix = QString());

// Up to six decimals, no groups, zero as the empty text: 1234.5 -> "1234.5".
// The form in which computed values travel as text.
QString NumberToText(double value);

// Rounds half away from zero to `decimals` places (the value is nudged by
// 1e-10 away from zero first, so that 2.345 gives 2.35). A negative number of
// places returns the value unchanged.
double RoundTo(double value, int decimals);

// Writes the magnitude of `value` in decimal into `out`, left-padded with "0"
// to `width` digits, or cut to its rightmost `width` digits. False when the
// value was negative or had to be cut, and when it is 0 and showZero is not
// set (then `out` is empty).
bool FormatZeroPadded(int value, QString& out, int width, bool showZero);
// FormatZeroPadded with showZero set: ZeroPad(5, 2) == "05".
QString ZeroPad(int value, int width);
// Reads `text` as a decimal integer (0 when it does not start with one) and
// rewrites it with FormatZeroPadded, returning that function's result.
bool ZeroPadText(QString& text, int width, bool showZero);

// The spreadsheet number format matching the screen format: "#,##0" for no
// decimals, "#,##0.00" for two.
QString MakeExcelNumberFormat(int decimals);

// Adds 1 to (up) or subtracts 1 from the run of digits at the end of `text`,
// keeping its width: "A009" <-> "A010". False, and the text unchanged, when
// there is no such run or it would have to grow or go below zero.
bool StepTrailingNumber(QString& text, bool up);

// --- Parsing and tests ---

// Whether `text` is a number text within the limits. maxIntDigits <= 0: any
// number of integer digits. maxDecimals: 0 forbids the point, negative allows
// any number of decimals, positive caps them. Leading zeros of the integer
// part and trailing zeros of the decimals are not counted.
bool IsNumberText(const QString& text, int maxIntDigits = 0, int maxDecimals = -1);

// The integer at the start of a number text ("-12.9" gives -12); 0 for any
// other text; defaultValue for an empty or white-space-only text.
int TextToInt(const QString& text, int defaultValue = 0);
long TextToLong(const QString& text, long defaultValue = 0);
// The value of a number text; 0 for any other text (no trimming: " 1" is 0).
double TextToDouble(const QString& text);

// 1 above 1e-7, -1 below -1e-7, else 0.
int GetSign(double value);
double AbsDouble(double value);
int AbsInt(int value);  // AbsInt(INT_MIN) is INT_MAX
int MinInt(int a, int b);
int MaxInt(int a, int b);

// True when `value` equals one of the first `count` values that follow:
// IsOneOfInts(n, 3, 1, 5, 9).
template <typename... Ints>
bool IsOneOfInts(int value, int count, Ints... values) {
  static_assert((std::is_convertible_v<Ints, int> && ...), "IsOneOfInts compares ints");
  int seen = 0;
  return ((seen++ < count && value == static_cast<int>(values)) || ...);
}

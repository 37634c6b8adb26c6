#pragma once
// Helpers shared by the evaluator and its built-in functions.
#include <QString>
#include <QStringView>

namespace caculate_detail {

// A value's text read as a number the way "%lf" reads it: white space
// skipped, the longest decimal prefix; 0 without one.
double ReadNumber(QStringView text);
// The same for "%d": the integer prefix ("2.9" reads 2).
int ReadInt(QStringView text);
// Truncates toward zero to 32 bits; out of range and not-a-number give INT_MIN.
int TruncInt32(double value);
// "%lf": six decimals, zero written out.
QString LfText(double value);
// Blank, tab, carriage return or line feed: what separates tokens and what trim removes.
inline bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// Empty or only blanks, tabs, carriage returns and line feeds.
bool IsBlank(QStringView text);
// ASCII letter, digit or underscore: what function and variable names are made of.
inline bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

}  // namespace caculate_detail

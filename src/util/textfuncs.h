#pragma once
// Small text functions used everywhere: replacing, trimming and removing
// characters, blank and character-set tests, delimited fields with optional
// quoting, blocks of pasted tab-separated text, byte classification in the
// Chinese code page, spreadsheet column letters, printf-style formatting,
// the on-screen partner of a standard colour and the width of a thin line.
//
// Text is Unicode; a character is a character whatever its byte length, so
// searching and trimming can never split one. The functions that speak of
// bytes (GetDbcsByteType, RemoveTrailingLeadByte) count GBK bytes, through
// kvgbk.h, and come in two forms: on Unicode text, and on GBK bytes.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <tuple>
#include <type_traits>
#include <utility>

class QPaintDevice;

// Replaces every occurrence of `find`, left to right, without overlap and
// without rescanning what was put in. An empty `find` changes nothing.
QString ReplaceAll(const QString& text, const QString& find, const QString& replace);

// Removes the characters of `chars` from both ends. The whole program trims
// with " \n\t\r\n" (blank, line feed, tab, carriage return).
QString TrimChars(const QString& text, const QString& chars);
// Removes every character of `chars` wherever it stands.
QString RemoveChars(const QString& text, const QString& chars);
// For each character of `chars` in turn, removes a trailing run of it, never
// coming back to an earlier one: with "/\\", "a/\\" becomes "a/".
QString StripTrailingChars(const QString& text, const QString& chars);

// True when `text` is empty or white space only (blank, tab, line feed,
// carriage return, vertical tab, form feed). Whatever the answer, the text is
// then changed by trimMode: 1 leading white space removed, 2 trailing white
// space removed, 3 every blank " " removed (tabs stay), other values nothing.
bool IsBlankText(QString& text, int trimMode);

// True when every character is "0"-"9" (true for "").
bool IsDigitText(const QString& text);
// True when every character is "A"-"Z" or "a"-"z" (true for "").
bool IsAlphaText(const QString& text);
// True when every character of `text` occurs in `chars` (true for "").
bool IsTextOfChars(const QString& text, const QString& chars);
// The text with "a"-"z" as "A"-"Z" and every other character as it is: a
// text as the database engines fold it when they compare ignoring case.
QString UpperAsciiLetters(QString text);

// The text up to its first blank, tab, carriage return or line feed.
QString CutAtWhitespace(const QString& text);
// The text before the last `ch` ("01-02-03", '-' gives "01-02"); "" without one.
QString GetTextBeforeLast(const QString& text, char16_t ch);

// Field `index` (from 0) between `sep` characters. A `sep` inside a stretch
// between `quote` characters does not split (quote 0: no quoting); quote
// characters stay in the field. "" when the field is missing or empty.
QString GetDelimitedField(const QString& text, int index, char16_t sep, char16_t quote);
// Separators outside quoted stretches plus 1 (1 for "").
int CountDelimitedFields(const QString& text, char16_t sep, char16_t quote);

// Size of a block of pasted tab-separated text. After "\r\n", "\n\r" and a
// lone "\r" have become "\n": rows = the number of "\n" (at least 1), cols =
// the tab-separated fields of the first line. So text copied from a
// spreadsheet, each line ending in a break, gives its true line count.
void GetTextGridSize(const QString& text, int* rows, int* cols);
// Field `col` (tab-separated, from 0) of line `row` (from 0) after the same
// line-break rule; "" when missing.
QString GetTextGridCell(const QString& text, int row, int col);
// Every line of a text file as its tab-separated fields, after the same
// line-break rule. A last line without a break is a line too (a file written
// without a final break keeps every row); "" gives no line.
QList<QStringList> SplitTextGrid(const QString& text);

// Unicode text cannot hold a lone GBK lead byte; what a cut can leave there
// is half a surrogate pair, which is removed.
QString RemoveTrailingLeadByte(const QString& text);
// GBK bytes: removes an incomplete character (a lone lead byte) at the end.
QByteArray RemoveTrailingLeadByte(const QByteArray& gbk);

// The kind of the GBK byte at `index` of the text as GBK: 0 a single-byte
// character, 1 the first byte of a multi-byte character, 2 one of its later
// bytes; -1 when `index` is negative or past the end.
int GetDbcsByteType(const QString& text, int index);
// The same on GBK bytes. Bytes that ends in an incomplete character gives 2
// for the positions that character claims past the end.
int GetDbcsByteType(const QByteArray& gbk, int index);

// Spreadsheet letters of a 0-based column: 0 A, 25 Z, 26 AA, 702 AAA; "" below 0.
QString ColumnIndexToLetters(int index);
// The same letters for the magnitude of `index`.
QString GetExcelColumnName(int index);
// The inverse: each character counts (code - 'A') mod 26, one below "A" as
// "A" (lower case is not folded); -1 for "".
int ColumnLettersToIndex(const QString& letters);

// The partner of a standard colour on the screen (black/white, dark
// red/cyan, ...); any other colour gives the palette's window-text colour.
// When printing, the colour itself.
QColor GetInverseColor(const QColor& color, bool printing);

// Width in device pixels of a thin line: 1 on the screen; on a printer (or a
// PDF writer) the pixels of a quarter millimetre, at least 1.
int GetDeviceLineWidth(const QPaintDevice* device);
// The same from the device's figures: horizontal pixels and millimetres.
int GetDeviceLineWidth(bool printing, int pixels, int millimetres);

// True when `text` equals (case-sensitive) one of the first `count` texts
// that follow: IsOneOfTexts(t, 2, "A", "B").
template <typename... Texts>
bool IsOneOfTexts(const QString& text, int count, const Texts&... texts) {
  int seen = 0;
  return ((seen++ < count && text == texts) || ...);
}

namespace textfuncs_detail {
// Arguments of FormatText: texts travel as UTF-8 for "%s", everything else
// as it is.
template <typename T>
decltype(auto) Hold(const T& v) {
  if constexpr (std::is_convertible_v<const T&, QString> && !std::is_arithmetic_v<T> &&
                !std::is_same_v<std::decay_t<T>, const char*> && !std::is_same_v<std::decay_t<T>, char*>)
    return QString(v).toUtf8();
  else
    return (v);
}
template <typename T>
decltype(auto) Pass(const T& v) {
  if constexpr (std::is_same_v<T, QByteArray>)
    return v.constData();
  else
    return (v);
}
}  // namespace textfuncs_detail

// printf-style formatting (C locale for numbers, whatever the process locale).
// QString arguments may be given for "%s".
template <typename... Args>
QString FormatText(const QString& format, const Args&... args) {
  const QByteArray fmt = format.toUtf8();
  auto held = std::make_tuple(textfuncs_detail::Hold(args)...);
  return std::apply(
      [&](const auto&... h) { return QString::asprintf(fmt.constData(), textfuncs_detail::Pass(h)...); },
      held);
}

/*
 * Scans and rebuilds short texts, mostly in one forward pass over UTF-16 units, and keeps no state
 * between calls. The field and grid functions rest on two helpers: line breaks are first reduced
 * to "\n", then FindField locates a line and, with the same scan, a field within it. The GBK
 * functions step character by character using the lengths kvgbk reports, because a byte's role
 * depends on what precedes it. Column letters, the colour partner and the line width are
 * independent calculations at the end.
 */
#include "util/textfuncs.h"

#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPalette>

#include <climits>

#include "util/kvgbk.h"

namespace {

// White space as the C library's isspace sees it in the C locale.
bool IsCSpace(QChar c) {
  // The set is fixed and ASCII, so a no-break space or the ideographic space U+3000 counts as
  // text, which QChar::isSpace would not do.
  const char16_t u = c.unicode();
  return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r';
}

// The text with "\r\n", then "\n\r", then a lone "\r" turned into "\n".
QString NormalizeLineBreaks(const QString& text) {
  if (!text.contains(u'\r')) return text;
  QString s = text;
  // Pairs go before the lone "\r": turning that one first would make "\r\n" into two breaks and
  // add an empty line to each row.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  return s;
}

// Start and length of field `index` of `text`; false when it does not exist.
bool FindField(QStringView text, int index, char16_t sep, char16_t quote, qsizetype* start, qsizetype* length) {
  // The outputs are written only when the result is true; callers must not use them otherwise.
  if (index < 0) return false;
  const bool quoting = quote != 0;
  bool inQuotes = false;
  int field = 0;
  qsizetype begin = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoting && c == quote) {
      // A doubled quote toggles twice and leaves the state as it was; a quote that is never closed
      // makes the rest of the text one field.
      inQuotes = !inQuotes;
    } else if (c == sep && !inQuotes) {
      if (field == index) {
        *start = begin;
        *length = i - begin;
        return true;
      }
      ++field;
      begin = i + 1;
    }
  }
  // The last field has no separator behind it, so it is settled here, where `field` equals the
  // number of separators that split. An empty text therefore has field 0, of length 0.
  if (field != index) return false;
  *start = begin;
  *length = text.size() - begin;
  return true;
}

}  // namespace

QString ReplaceAll(const QString& text, const QString& find, const QString& replace) {
  // QString::replace takes an empty search text as a match around each character and would insert
  // the replacement there.
  if (find.isEmpty()) return text;
  QString result = text;
  result.replace(find, replace, Qt::CaseSensitive);
  return result;
}

QString TrimChars(const QString& text, const QString& chars) {
  // The second loop stops at b, so a text made up wholly of `chars` ends with b == e and gives an
  // empty result.
  qsizetype b = 0, e = text.size();
  while (b < e && chars.contains(text[b])) ++b;
  while (e > b && chars.contains(text[e - 1])) --e;
  return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

QString RemoveChars(const QString& text, const QString& chars) {
  QString result;
  result.reserve(text.size());
  for (QChar c : text)
    if (!chars.contains(c)) result += c;
  return result;
}

QString StripTrailingChars(const QString& text, const QString& chars) {
  QString result = text;
  // The order of `chars` matters: "a/\\" loses both endings with "\\/", since the backslash goes
  // first and uncovers the slash.
  for (QChar c : chars)
    while (result.endsWith(c)) result.chop(1);
  return result;
}

bool IsBlankText(QString& text, int trimMode) {
  // The answer is settled before the switch changes the caller's text, so it describes the text as
  // it came in.
  bool blank = true;
  for (QChar c : text)
    if (!IsCSpace(c)) {
      blank = false;
      break;
    }
  switch (trimMode) {
    case 1: {
      qsizetype b = 0;
      while (b < text.size() && IsCSpace(text[b])) ++b;
      text.remove(0, b);
      break;
    }
    case 2: {
      qsizetype e = text.size();
      while (e > 0 && IsCSpace(text[e - 1])) --e;
      text.truncate(e);
      break;
    }
    case 3:
      text.remove(u' ');
      break;
    default:
      break;
  }
  return blank;
}

bool IsDigitText(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < u'0' || c.unicode() > u'9') return false;
  return true;
}

bool IsAlphaText(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))) return false;
  }
  return true;
}

bool IsTextOfChars(const QString& text, const QString& chars) {
  for (QChar c : text)
    if (!chars.contains(c)) return false;
  return true;
}

QString UpperAsciiLetters(QString text) {
  for (QChar& c : text)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return text;
}

QString CutAtWhitespace(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    // Narrower than IsCSpace: a vertical tab or form feed does not end the text.
    if (u == u' ' || u == u'\t' || u == u'\r' || u == u'\n') return text.left(i);
  }
  return text;
}

QString GetTextBeforeLast(const QString& text, char16_t ch) {
  const qsizetype i = text.lastIndexOf(ch);
  return i < 0 ? QString() : text.left(i);
}

QString GetDelimitedField(const QString& text, int index, char16_t sep, char16_t quote) {
  qsizetype start = 0, length = 0;
  if (!FindField(text, index, sep, quote, &start, &length)) return QString();
  return text.mid(start, length);
}

// Toggles quotes exactly as FindField does, so a count of n means that fields 0 to n-1 exist for
// the same separator and quote: "a,'b,c',d" with ',' and '\'' has 3.
int CountDelimitedFields(const QString& text, char16_t sep, char16_t quote) {
  const bool quoting = quote != 0;
  bool inQuotes = false;
  int count = 1;
  for (QChar c : text) {
    if (quoting && c == quote)
      inQuotes = !inQuotes;
    else if (c == sep && !inQuotes)
      ++count;
  }
  return count;
}

void GetTextGridSize(const QString& text, int* rows, int* cols) {
  const QString s = NormalizeLineBreaks(text);
  // Breaks are counted, not lines: "a\tb\nc" gives 1 row and 2 columns, while SplitTextGrid gives
  // two lines for it.
  const int lines = static_cast<int>(s.count(u'\n'));
  const qsizetype firstEnd = s.indexOf(u'\n');
  const int fields = CountDelimitedFields(firstEnd < 0 ? s : s.left(firstEnd), u'\t', 0);
  if (rows) *rows = lines < 1 ? 1 : lines;
  if (cols) *cols = fields;
}

QString GetTextGridCell(const QString& text, int row, int col) {
  const QString s = NormalizeLineBreaks(text);
  qsizetype lineStart = 0, lineLength = 0;
  if (!FindField(s, row, u'\n', 0, &lineStart, &lineLength)) return QString();
  // The view points into s and the second search counts from the start of the line; toString
  // copies the cell before s goes away.
  const QStringView line = QStringView(s).mid(lineStart, lineLength);
  qsizetype start = 0, length = 0;
  if (!FindField(line, col, u'\t', 0, &start, &length)) return QString();
  return line.mid(start, length).toString();
}

QList<QStringList> SplitTextGrid(const QString& text) {
  QList<QStringList> out;
  const QString s = NormalizeLineBreaks(text);
  qsizetype start = 0;
  // A final break leaves start == size and adds no empty line, but a blank line inside is kept:
  // "a\n\nb" gives three lines, the middle one holding a single empty field.
  while (start < s.size()) {
    qsizetype end = s.indexOf(u'\n', start);
    if (end < 0) end = s.size();
    out.append(QStringView(s).mid(start, end - start).toString().split(u'\t'));
    start = end + 1;
  }
  return out;
}

QString RemoveTrailingLeadByte(const QString& text) {
  if (!text.isEmpty() && text.back().isHighSurrogate()) return text.left(text.size() - 1);
  return text;
}

// Walks from the start because a GBK trail byte can have the same value as a lead byte, so the
// last byte alone does not tell whether it is complete.
QByteArray RemoveTrailingLeadByte(const QByteArray& gbk) {
  qsizetype pos = 0;
  while (pos < gbk.size()) {
    const int len = kvgbk::EncodedCharLength(gbk, pos);
    if (pos + len > gbk.size()) return gbk.left(pos);
    pos += len;
  }
  return gbk;
}

int GetDbcsByteType(const QString& text, int index) {
  if (index < 0) return -1;
  const qsizetype i = kvgbk::IndexOfByte(text, index);
  if (i >= text.size()) return -1;
  if (kvgbk::CharLength(text, i) == 1) return 0;
  // Mapping the character back to its first byte tells the halves apart: in "A中" byte 1 gives 1,
  // byte 2 gives 2 and byte 3 is past the end.
  return kvgbk::ByteOffsetOf(text, i) == index ? 1 : 2;
}

int GetDbcsByteType(const QByteArray& gbk, int index) {
  if (index < 0) return -1;
  qsizetype pos = 0;
  while (pos < gbk.size()) {
    const int len = kvgbk::EncodedCharLength(gbk, pos);
    // The first character that ends beyond `index` is the one holding it, since earlier ones were
    // stepped over.
    if (index < pos + len) return len == 1 ? 0 : (index == pos ? 1 : 2);
    pos += len;
  }
  return -1;
}

QString ColumnIndexToLetters(int index) {
  if (index < 0) return QString();
  QString letters;
  // Widened first, as INT_MAX + 1 does not fit in an int.
  qint64 n = static_cast<qint64>(index) + 1;
  while (n > 0) {
    // Letters have no zero digit, so each place is shifted down by one. For 702: n = 703 gives 702
    // % 26 = 0, "A"; then 27 gives "A" and 1 gives "A", together "AAA".
    --n;
    letters.prepend(QChar(static_cast<char16_t>(u'A' + n % 26)));
    n /= 26;
  }
  return letters;
}

QString GetExcelColumnName(int index) {
  const qint64 magnitude = index < 0 ? -static_cast<qint64>(index) : index;
  // INT_MIN's magnitude does not fit in an int; the nearest column stands for it.
  return ColumnIndexToLetters(magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude));
}

int ColumnLettersToIndex(const QString& letters) {
  if (letters.isEmpty()) return -1;
  qint64 value = 0;
  for (QChar c : letters) {
    const int code = c.unicode() < u'A' ? u'A' : c.unicode();
    // "AA" goes 1, then 1 * 26 + 1 = 27, and the final minus 1 gives 26. A lower-case "a" is 32
    // above "A", 32 % 26 = 6, and so reads like "G".
    value = value * 26 + (code - u'A') % 26 + 1;
    // Stopping here caps long input at INT_MAX and keeps the 64-bit value from overflowing.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value - 1);
}

QColor GetInverseColor(const QColor& color, bool printing) {
  if (printing) return color;
  static constexpr QRgb kPairs[][2] = {
      {qRgb(0, 0, 0), qRgb(255, 255, 255)},     {qRgb(128, 0, 0), qRgb(0, 255, 255)},
      {qRgb(255, 0, 0), qRgb(0, 128, 128)},     {qRgb(0, 128, 0), qRgb(255, 0, 255)},
      {qRgb(128, 128, 0), qRgb(0, 0, 255)},     {qRgb(0, 255, 0), qRgb(128, 0, 128)},
      {qRgb(255, 255, 0), qRgb(0, 0, 128)},     {qRgb(128, 128, 128), qRgb(192, 192, 192)},
  };
  // rgb() drops the alpha, so a translucent colour still finds its partner, which is returned
  // opaque.
  const QRgb rgb = color.rgb();
  for (const auto& pair : kPairs) {
    if (rgb == pair[0]) return QColor(pair[1]);
    if (rgb == pair[1]) return QColor(pair[0]);
  }
  return QGuiApplication::palette().color(QPalette::WindowText);
}

int GetDeviceLineWidth(const QPaintDevice* device) {
  // Printers and PDF writers are the paged devices; everything else is a screen.
  const auto* paged = dynamic_cast<const QPagedPaintDevice*>(device);
  if (!paged) return 1;
  return GetDeviceLineWidth(true, device->width(), device->widthMM());
}

int GetDeviceLineWidth(bool printing, int pixels, int millimetres) {
  if (!printing || millimetres <= 0) return 1;
  // Integer division rounds down: 4960 pixels over 210 mm give 4960 / 840 = 5, while 595 pixels
  // give 0 and are raised to 1.
  const int width = pixels / (millimetres * 4);
  return width < 1 ? 1 : width;
}

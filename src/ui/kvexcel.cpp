/*
 * Builds workbooks in memory through Excel-like objects and writes them as xlsx files; tables can
 * also go out as tab-separated text. Sheet, range, font and border objects share one Book, and
 * their setters change its cells at once, but nothing reaches the disk before SaveAs. SaveAs has
 * WriteBook hand the cells, looks and merges to libxlsxwriter, after which ShortenNumbers reworks
 * the finished archive and a rename puts it in place. A bad cell reference gives an object with no
 * sheet, whose setters do nothing, so callers need not test each step. The xlsx exports at the end
 * use these same objects, while the text exports meet in KvExportRowsToText.
 */
#include "ui/kvexcel.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <QRandomGenerator>
#include <QSaveFile>

#include <xlsxwriter.h>
#include <zlib.h>

#include <locale.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <deque>
#include <functional>
#include <map>

#include "framework/kvmessagebox.h"
#include "ui/kvlistctrl.h"
#include "util/kvgbk.h"
#include "util/kvpathname.h"
#include "util/textfuncs.h"

namespace kvxls {

// The look of a cell: what the exports set besides its value.
struct Look {
  QString numFormat;
  // SetNumberFormat sets this together with numFormat when the format is "@"; MakeFormat looks at
  // it first.
  bool text = false;
  // The alignments hold Excel's constants, not the writer's; 0 means not set, and MakeFormat then
  // leaves the writer's default.
  int hAlign = 0;
  int vAlign = 0;
  bool wrap = false;
  QString fontName;
  double fontSize = 0;
  bool bold = false;
  bool italic = false;
  int underline = 0;
  std::array<int, 4> lineStyle{};  // left, top, bottom, right
  // Same slots as lineStyle. A weight alone draws nothing, because LxwBorder returns no border
  // while the style is 0.
  std::array<int, 4> weight{};

  // Two looks with the same key share one entry in Book::looks, so a field added to Look must go
  // into the key too; otherwise Intern would give a cell the look of another that differs only in
  // that field.
  QString Key() const {
    QString k = numFormat + u'\x1f' + fontName;
    k += QStringLiteral("|%1|%2|%3|%4|%5|%6|%7|%8")
             .arg(text)
             .arg(hAlign)
             .arg(vAlign)
             .arg(wrap)
             .arg(fontSize)
             .arg(bold)
             .arg(italic)
             .arg(underline);
    for (int i = 0; i < 4; ++i) k += QStringLiteral("|%1,%2").arg(lineStyle[i]).arg(weight[i]);
    return k;
  }
};

// `number` counts only for kind Number; `text` holds the string of a Text cell or the whole
// formula, with its "=", of a Formula cell.
struct Cell {
  enum Kind : uint8_t { Empty, Number, Text, Formula };
  // What became of its text on the way in.
  enum Altered : uint8_t { Replaced = 1, Cut = 2 };
  Kind kind = Empty;
  // Bits of Altered, since one text can be both replaced in part and cut.
  uint8_t altered = 0;
  // An index into Book::looks rather than a pointer, because that vector moves its elements when
  // it grows. 0 is the default look.
  int look = 0;
  double number = 0;
  QString text;
};

// Rows are as long as the last column touched in them, so code that reads without At must check
// both the row count and that row's own length.
struct Sheet {
  std::vector<std::vector<Cell>> rows;
  // Keyed by 0-based column; columns not in the map keep the writer's default width. rowHeight
  // works the same way for rows.
  std::map<int, double> colWidth;
  std::map<int, double> rowHeight;
  // First row, first column, last row, last column; 0-based, with the last ones included.
  std::vector<std::array<int, 4>> merges;

  // Grows the sheet to reach the cell: At(4, 2) on an empty sheet makes five rows, gives row 4
  // three cells and leaves rows 0 to 3 without any. A later call that grows the sheet can move the
  // cells, so the reference must not be kept across calls.
  Cell& At(int r, int c) {
    if (r >= int(rows.size())) rows.resize(r + 1);
    std::vector<Cell>& row = rows[r];
    if (c >= int(row.size())) row.resize(c + 1);
    return row[c];
  }
};

struct Book {
  // Entry 0 must stay the untouched look: new cells start with index 0, and WriteBook takes it to
  // mean no format at all. lookIndex starts with the matching key.
  std::vector<Look> looks{Look()};
  QHash<QString, int> lookIndex{{Look().Key(), 0}};
  // (look, change) → look: the same change on many cells is looked up once.
  // A change is what it sets (op) with a number or a text value.
  struct ChangeKey {
    // The look the cell had before the change, as an index into `looks`.
    int look = 0;
    int op = 0;
    qint64 num = 0;
    QString str;
    bool operator==(const ChangeKey&) const = default;
  };
  // Hashes the same fields that operator== compares; a field added to ChangeKey has to be added
  // here to count in the hash.
  friend size_t qHash(const ChangeKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.look, k.op, k.num, k.str);
  }
  // Entries stay good for the life of the book, because looks are only appended and an index keeps
  // its meaning.
  QHash<ChangeKey, int> changed;
  // CExcelWorksheet and the ranges made from it hold plain pointers to these elements. A deque
  // keeps them in place when a sheet is appended, which a vector would not.
  std::deque<Sheet> sheets = std::deque<Sheet>(3);

  // Gives the index of an equal look, or appends this one. Appending can move the vector, so no
  // reference into `looks` may be held across the call.
  int Intern(const Look& l) {
    const QString key = l.Key();
    auto it = lookIndex.constFind(key);
    if (it != lookIndex.constEnd()) return it.value();
    looks.push_back(l);
    lookIndex.insert(key, int(looks.size() - 1));
    return int(looks.size() - 1);
  }

  // Applies `change` to the look of each cell in the rectangle. op, num and str must together tell
  // all that `change` does, because a cached result is used without calling it. Setting bold on
  // twelve cells that all have look 0 calls it once: the first cell stores the new index under (0,
  // bold, 1), and the other eleven find it there.
  template <typename Change>
  void ChangeLook(Sheet* s, int r1, int c1, int r2, int c2, int op, qint64 num, const QString& str,
                  Change change) {
    for (int r = r1; r <= r2; ++r) {
      for (int c = c1; c <= c2; ++c) {
        Cell& cell = s->At(r, c);
        const ChangeKey key{cell.look, op, num, str};
        auto it = changed.constFind(key);
        if (it == changed.constEnd()) {
          // Works on a copy, since other cells may still use the old look.
          Look l = looks[cell.look];
          change(l);
          it = changed.insert(key, Intern(l));
        }
        cell.look = it.value();
      }
    }
  }
};

}  // namespace kvxls

namespace {

// The size limits of an xlsx sheet, whose last cell is XFD1048576. Row and column numbers in the
// code are 0-based, so the highest valid ones are one less.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

// The text with every character that XML cannot hold replaced by U+FFFD:
// U+FFFE, U+FFFF and a surrogate without its partner. The writer itself
// writes control characters in the workbook's escaped form. True in
// *pReplaced when anything was replaced.
QString XmlChars(const QString& text, bool* pReplaced) {
  QString out = text;
  const qsizetype n = out.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = out[i].unicode();
    // Both halves of a valid pair are stepped over together, so a surrogate that reaches the test
    // below has no partner.
    const bool pair = QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(out[i + 1].unicode());
    if (pair) {
      ++i;
      continue;
    }
    // The flag is only ever set, not cleared, so the caller must start it at false. The
    // replacement takes one unit for one, which keeps the length the same.
    if (u == 0xFFFE || u == 0xFFFF || QChar::isSurrogate(u)) {
      out[i] = QChar(QChar::ReplacementCharacter);
      *pReplaced = true;
    }
  }
  return out;
}

// A cell's text as the workbook holds it: XmlChars, and no longer than a
// cell takes (never splitting a surrogate pair). Its alterations go to
// *pAltered.
QString CellText(const QString& text, uint8_t* pAltered) {
  bool replaced = false;
  QString out = XmlChars(text, &replaced);
  *pAltered = replaced ? kvxls::Cell::Replaced : 0;
  // The length is counted in UTF-16 units, after the replacement, which does not change it.
  if (out.size() > CExcelWorkbook::kMaxCellText) {
    qsizetype end = CExcelWorkbook::kMaxCellText;
    // XmlChars has left no lone surrogates, so a high one in the last place kept has its partner
    // just past the cut. Dropping it too makes the text one unit shorter than the limit.
    if (QChar::isHighSurrogate(out[end - 1].unicode())) --end;
    out.truncate(end);
    *pAltered |= kvxls::Cell::Cut;
  }
  return out;
}

// "B3" → row 2, column 1 (0-based); false when it is no cell reference.
bool ParseCell(const QString& text, int* row, int* col) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isLetter() && text[i].unicode() < 128) ++i;
  // Needs at least one letter and something behind it: "12", "AB" and "$A$1" are all refused here.
  if (i == 0 || i == text.size()) return false;
  bool ok = false;
  const int r = text.mid(i).toInt(&ok);
  const int c = ColumnLettersToIndex(text.left(i).toUpper());
  // A number too large for int leaves ok false, and "A0" and "A1048577" fail the range test. *row
  // and *col are written only on success.
  if (!ok || r < 1 || r > kMaxRows || c < 0 || c >= kMaxCols) return false;
  *row = r - 1;
  *col = c;
  return true;
}

bool ToBool(const QVariant& v) { return v.toBool(); }

// Excel uses the same xlCenter and xlJustify in both directions while the writer has separate
// values, hence the flag. An unknown constant gives no alignment.
uint8_t LxwAlign(int excel, bool vertical) {
  if (vertical) {
    switch (excel) {
      case xlTop: return LXW_ALIGN_VERTICAL_TOP;
      case xlCenter: return LXW_ALIGN_VERTICAL_CENTER;
      case xlBottom: return LXW_ALIGN_VERTICAL_BOTTOM;
      case xlJustify: return LXW_ALIGN_VERTICAL_JUSTIFY;
      default: return LXW_ALIGN_NONE;
    }
  }
  switch (excel) {
    case xlLeft: return LXW_ALIGN_LEFT;
    case xlCenter: return LXW_ALIGN_CENTER;
    case xlRight: return LXW_ALIGN_RIGHT;
    case xlJustify: return LXW_ALIGN_JUSTIFY;
    default: return LXW_ALIGN_NONE;
  }
}

// The style decides first and the weight only refines it: xlDash with xlThick gives the medium
// dashed line, and a dotted or double line ignores the weight.
uint8_t LxwBorder(int style, int weight) {
  if (style == 0 || style == xlLineStyleNone) return LXW_BORDER_NONE;
  switch (style) {
    case xlDash: return weight == xlMedium || weight == xlThick ? LXW_BORDER_MEDIUM_DASHED : LXW_BORDER_DASHED;
    case xlDot: return LXW_BORDER_DOTTED;
    case xlDouble: return LXW_BORDER_DOUBLE;
    default: break;
  }
  // Reached by the remaining styles, such as xlContinuous, where the weight picks the line. A
  // weight that was not set ends up thin.
  switch (weight) {
    case xlHairline: return LXW_BORDER_HAIR;
    case xlMedium: return LXW_BORDER_MEDIUM;
    case xlThick: return LXW_BORDER_THICK;
    default: return LXW_BORDER_THIN;
  }
}

// The format belongs to the workbook and is freed with it by workbook_close, so it must not be
// freed or used after that.
lxw_format* MakeFormat(lxw_workbook* wb, const kvxls::Look& l) {
  lxw_format* f = workbook_add_format(wb);
  if (l.text) format_set_num_format(f, "@");
  else if (!l.numFormat.isEmpty()) format_set_num_format(f, l.numFormat.toUtf8().constData());
  if (l.hAlign) format_set_align(f, LxwAlign(l.hAlign, false));
  if (l.vAlign) format_set_align(f, LxwAlign(l.vAlign, true));
  if (l.wrap) format_set_text_wrap(f);
  bool replaced = false;
  if (!l.fontName.isEmpty()) format_set_font_name(f, XmlChars(l.fontName, &replaced).toUtf8().constData());
  if (l.fontSize > 0) format_set_font_size(f, l.fontSize);
  if (l.bold) format_set_bold(f);
  if (l.italic) format_set_italic(f);
  if (l.underline == xlUnderlineStyleSingle) format_set_underline(f, LXW_UNDERLINE_SINGLE);
  else if (l.underline == xlUnderlineStyleDouble) format_set_underline(f, LXW_UNDERLINE_DOUBLE);
  format_set_left(f, LxwBorder(l.lineStyle[0], l.weight[0]));
  format_set_top(f, LxwBorder(l.lineStyle[1], l.weight[1]));
  format_set_bottom(f, LxwBorder(l.lineStyle[2], l.weight[2]));
  format_set_right(f, LxwBorder(l.lineStyle[3], l.weight[3]));
  return f;
}

// A null `f` means the default format.
void WriteCell(lxw_worksheet* ws, int r, int c, const kvxls::Cell& cell, lxw_format* f) {
  switch (cell.kind) {
    case kvxls::Cell::Number: worksheet_write_number(ws, r, c, cell.number, f); break;
    case kvxls::Cell::Text: worksheet_write_string(ws, r, c, cell.text.toUtf8().constData(), f); break;
    case kvxls::Cell::Formula: worksheet_write_formula(ws, r, c, cell.text.toUtf8().constData(), f); break;
    case kvxls::Cell::Empty:
      // An empty cell without a format needs no entry in the sheet; one with a format is written
      // so that its borders and alignment show.
      if (f) worksheet_write_blank(ws, r, c, f);
      break;
  }
}

// ---- The worksheets' numbers -------------------------------------------------------
//
// The writer prints every number with 16 significant digits, one more than
// a double holds for sure: an amount such as 65.43 reaches the sheet as
// 65.43000000000001 (the same double once read back, but not the amount as
// the user reads it). Each worksheet part of the written file is therefore
// taken out of the archive once more and its numbers put in their shortest
// exact form, which for an amount is the amount with its own decimals.

quint32 Le(const QByteArray& b, qsizetype at, int bytes) {
  // Reads a little-endian number of at most four bytes, starting with the highest: 50 4b 05 06
  // gives 0x06054b50. The cast to quint8 keeps bytes from 0x80 up from being sign-extended. The
  // caller must see to it that the bytes lie within the array.
  quint32 v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | quint8(b[at + i]);
  return v;
}

// The counterpart of Le: the lowest byte goes first, and bits of `v` beyond `bytes` are dropped.
void SetLe(QByteArray& b, qsizetype at, int bytes, quint32 v) {
  for (int i = 0; i < bytes; ++i, v >>= 8) b[at + i] = char(v & 0xff);
}

// A cell value the writer printed as a fraction or with an exponent, in its
// shortest text that reads back as the same double; any other text (whole
// numbers, the index of a shared string) as it is.
void AppendShortestNumber(QByteArrayView text, QByteArray* out) {
  if (!text.contains('.') && !text.contains('E') && !text.contains('e')) {
    out->append(text);
    return;
  }
  const char* end = text.data() + text.size();
  double value = 0;
  // from_chars does not depend on the locale. `stop` must reach the end, or text after the number
  // would be lost.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  char shortest[32];
  // A text that did not parse whole, or is not finite, takes the same failure path as to_chars, so
  // the original text is kept. With no precision given, to_chars writes the fewest digits that
  // read back as the same double: 65.43000000000001 becomes 65.43. The longest such text is 24
  // characters, so the buffer is large enough.
  const auto [last, failed] = error != std::errc() || stop != end || !std::isfinite(value)
                                  ? std::to_chars_result{shortest, std::errc::invalid_argument}
                                  : std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::general);
  if (failed == std::errc())
    out->append(shortest, last - shortest);
  else
    out->append(text);
}

// Changes only what stands between <v> and </v>; attributes such as column widths are copied as
// they are. A "<v>" typed into a formula cannot be mistaken for the tag, because "<" is escaped in
// XML.
QByteArray ShortestNumbers(const QByteArray& xml) {
  QByteArray out;
  out.reserve(xml.size());
  const QByteArrayView all(xml);
  qsizetype from = 0;
  for (;;) {
    const qsizetype open = all.indexOf("<v>", from);
    const qsizetype close = open < 0 ? -1 : all.indexOf("</v>", open + 3);
    if (close < 0) break;
    // Copies up to and including the opening tag.
    out.append(all.sliced(from, open + 3 - from));
    AppendShortestNumber(all.sliced(open + 3, close - open - 3), &out);
    // Goes on from the closing tag, not past it, so the next copy brings it along. For
    // "<v>65.43000000000001</v></c>" the pieces are "<v>", "65.43" and, after the loop,
    // "</v></c>".
    from = close;
  }
  out.append(all.sliced(from));
  return out;
}

// Raw deflate data (as a zip archive holds it) in and out; false on damage.
bool Inflate(const QByteArray& in, qsizetype size, QByteArray* out) {
  z_stream z{};
  // Negative window bits select raw deflate, without the zlib header and checksum, which is the
  // form zip entries use.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  // `size` is the unpacked size from the archive's directory. With all the room there from the
  // start, a single call can finish.
  out->resize(size);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = uInt(out->size());
  const int result = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  // A stream that ends early or does not fill exactly `size` bytes counts as damage.
  return result == Z_STREAM_END && z.total_out == uLong(size);
}

// The fastest level: the worksheet is written again on every export, and
// its text packs nearly as well at it.
bool Deflate(const QByteArray& in, QByteArray* out) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // deflateBound gives the worst case, so one Z_FINISH call has room for the whole result; the
  // array is trimmed afterwards.
  out->resize(qsizetype(deflateBound(&z, uLong(in.size()))));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out->data());
  z.avail_out = uInt(out->size());
  const int result = deflate(&z, Z_FINISH);
  out->resize(qsizetype(z.total_out));
  deflateEnd(&z);
  return result == Z_STREAM_END;
}

// The archive `zip` with the numbers of its worksheet parts in their
// shortest form; false when it is not an archive as the writer makes them
// (one disk, no 64-bit sizes).
bool WithShortestNumbers(const QByteArray& zip, QByteArray* pOut) {
  constexpr quint32 kEnd = 0x06054b50, kCentral = 0x02014b50, kLocal = 0x04034b50;
  // The end record is 22 bytes long plus an optional comment, so the search starts at the last
  // place it can begin and goes backwards. An array shorter than 22 bytes makes `end` negative and
  // is refused.
  qsizetype end = zip.size() - 22;
  while (end >= 0 && Le(zip, end, 4) != kEnd) --end;
  if (end < 0) return false;
  const int count = int(Le(zip, end + 10, 2));
  const qsizetype centralAt = Le(zip, end + 16, 4);
  // The disk numbers must be 0 and the entries on this disk must equal the total, which rules out
  // a split archive; the directory must start no later than the end record.
  if (Le(zip, end + 4, 4) != 0 || Le(zip, end + 8, 2) != quint32(count) || centralAt > end) return false;
  QByteArray out, central;
  qsizetype at = centralAt;
  for (int i = 0; i < count; ++i) {
    // 46 bytes is the fixed part of a directory record, checked to be there before its fields are
    // read.
    if (at + 46 > end || Le(zip, at, 4) != kCentral) return false;
    // The name, the extra field and the comment follow the fixed part, each with its own length.
    const qsizetype recordSize = 46 + Le(zip, at + 28, 2) + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
    QByteArray record = zip.mid(at, recordSize);
    const QByteArray name = zip.mid(at + 46, Le(zip, at + 28, 2));
    const quint32 method = Le(zip, at + 10, 2);
    const quint32 packed = Le(zip, at + 20, 4), size = Le(zip, at + 24, 4), local = Le(zip, at + 42, 4);
    // This value in a 32-bit field says that the real one stands in a 64-bit extra field, which is
    // not handled here.
    if (packed == 0xffffffff || size == 0xffffffff || local == 0xffffffff) return false;
    if (local + 30 > quint32(centralAt) || Le(zip, local, 4) != kLocal) return false;
    // The local header has its own name and extra lengths. The extra field can differ from the one
    // in the directory record, so the directory's lengths cannot be used to find the data.
    const qsizetype headerSize = 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
    if (local + headerSize + packed > quint32(centralAt)) return false;
    QByteArray header = zip.mid(local, headerSize);
    QByteArray data = zip.mid(local + headerSize, packed);
    // Taken from the directory, where they are right even for an entry whose local header leaves
    // them to a descriptor. Entries that are not reworked keep them.
    quint32 crc = Le(zip, at + 16, 4), newSize = size;
    // Methods 0 and 8 are stored and deflated. Other parts are copied still packed, which saves
    // unpacking them.
    if (name.startsWith("xl/worksheets/") && name.endsWith(".xml") && (method == 0 || method == 8)) {
      QByteArray xml = data;
      if (method == 8 && !Inflate(data, size, &xml)) return false;
      xml = ShortestNumbers(xml);
      if (method == 0)
        data = xml;
      else if (!Deflate(xml, &data))
        return false;
      // The zip checksum covers the unpacked bytes, so it is taken from `xml`, not from `data`.
      crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(xml.constData()), uInt(xml.size())));
      newSize = quint32(xml.size());
    }
    // Sizes in the headers, no descriptor after the data.
    for (QByteArray* h : {&header, &record}) {
      // The directory record has one more two-byte field near its start, so the same fields lie
      // two bytes further on: the flags at 6 and 8, the checksum at 14 and 16.
      const int shift = h == &record ? 2 : 0;
      // Bit 3 of the flags announces a descriptor behind the data. None is copied, so a reader
      // that still saw the bit would look for one that is not there.
      SetLe(*h, 6 + shift, 2, Le(*h, 6 + shift, 2) & ~8u);
      SetLe(*h, 14 + shift, 4, crc);
      SetLe(*h, 18 + shift, 4, quint32(data.size()));
      SetLe(*h, 22 + shift, 4, newSize);
    }
    // Must come before the header is appended: the size of `out` at this moment is the entry's new
    // offset.
    SetLe(record, 42, 4, quint32(out.size()));
    out += header;
    out += data;
    central += record;
    at += recordSize;
  }
  // The end record with its comment. The number of entries is unchanged; only the directory's size
  // and its offset need new values.
  QByteArray tail = zip.mid(end);
  SetLe(tail, 12, 4, quint32(central.size()));
  SetLe(tail, 16, 4, quint32(out.size()));
  *pOut = out + central + tail;
  return true;
}

// Rewrites the written workbook at `path` with its numbers shortened; false
// when it cannot be read or written again. A file not laid out as expected
// stays as the writer left it: its numbers are right, only longer.
bool ShortenNumbers(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray zip = file.readAll();
  file.close();
  QByteArray shortened;
  if (!WithShortestNumbers(zip, &shortened)) return true;
  // Overwrites in place. SaveAs passes its temporary file, so a write that breaks off here does
  // not touch the user's file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool written = file.write(shortened) == shortened.size();
  file.close();
  // Buffered bytes may not be written until close, so the error is looked at after it.
  return written && file.error() == QFileDevice::NoError;
}

// The writer prints numbers with the C library, which follows the process's
// locale: under one with a decimal comma the sheet would hold 65,43 and its
// margins 0,7, which no reader takes. It writes in the C locale, on this
// thread only, while it runs.
class CNumbersInCLocale {
 public:
  // If newlocale fails, m_c is null and the thread's locale is left as it was.
  CNumbersInCLocale() : m_c(newlocale(LC_NUMERIC_MASK, "C", locale_t(0))), m_old(m_c ? uselocale(m_c) : locale_t(0)) {}
  ~CNumbersInCLocale() {
    if (!m_c) return;
    // The old locale goes back first, because a locale must not be freed while the thread still
    // uses it.
    uselocale(m_old);
    freelocale(m_c);
  }
  // A copy would free the same locale twice.
  CNumbersInCLocale(const CNumbersInCLocale&) = delete;
  CNumbersInCLocale& operator=(const CNumbersInCLocale&) = delete;

 private:
  // Must stay declared before m_old: members are initialised in this order, and the initialiser of
  // m_old reads m_c.
  locale_t m_c;
  locale_t m_old;
};

bool WriteBook(const kvxls::Book& book, const QString& path) {
  // Has to live until workbook_close has returned, since the writer prints the sheets' numbers
  // there.
  const CNumbersInCLocale cLocale;
  const QByteArray name = QFile::encodeName(path);
  lxw_workbook* wb = workbook_new(name.constData());
  if (!wb) return false;
  std::vector<lxw_format*> formats(book.looks.size(), nullptr);
  // Makes a format when a cell first needs it and then reuses it. Looks that were only steps on
  // the way, such as bold before the borders were added, get no format in the file.
  auto formatOf = [&](int look) -> lxw_format* {
    if (look == 0) return nullptr;
    if (!formats[look]) formats[look] = MakeFormat(wb, book.looks[look]);
    return formats[look];
  };
  // The sheet names must match the "Sheet%1" of AlteredTextsNote, which counts in the same way.
  int n = 0;
  for (const kvxls::Sheet& s : book.sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, QStringLiteral("Sheet%1").arg(++n).toUtf8().constData());
    for (const auto& [c, w] : s.colWidth) worksheet_set_column(ws, c, c, w, nullptr);
    for (const auto& [r, h] : s.rowHeight) worksheet_set_row(ws, r, h, nullptr);
    for (int r = 0; r < int(s.rows.size()); ++r)
      for (int c = 0; c < int(s.rows[r].size()); ++c) WriteCell(ws, r, c, s.rows[r][c], formatOf(s.rows[r][c].look));
    for (const auto& m : s.merges) {
      // The writer refuses a merge of a single cell, and there is nothing to merge.
      if (m[0] == m[2] && m[1] == m[3]) continue;
      // Merge calls At for this cell, so it is normally there.
      const kvxls::Cell* first = m[0] < int(s.rows.size()) && m[1] < int(s.rows[m[0]].size()) ? &s.rows[m[0]][m[1]] : nullptr;
      lxw_format* f = first ? formatOf(first->look) : nullptr;
      // Must follow the writing of the cells. The call empties the whole area and gives it the
      // first cell's format, so the first cell is then written again. Of a merged A1:C1 only the
      // content of A1 remains.
      worksheet_merge_range(ws, m[0], m[1], m[2], m[3], "", f);
      if (first) WriteCell(ws, m[0], m[1], *first, f);
    }
  }
  // workbook_close writes the file and frees the workbook, also when it fails. The numbers are
  // shortened only in a file that was written.
  return workbook_close(wb) == LXW_NO_ERROR && ShortenNumbers(path);
}

}  // namespace

// ---- Font ----------------------------------------------------------------------

// What a setter changes: the operation and its number or text.
enum ChangeOp : int { kOpBold = 1, kOpItalic, kOpFont, kOpSize, kOpUnderline, kOpLine, kOpWeight,
                      kOpHAlign, kOpVAlign, kOpWrap, kOpNumFormat };
// Returns from the calling setter when the object has no sheet. `body` changes the copied look
// `l`; whatever it uses must also be in `num` or `str`, or ChangeLook would reuse a wrong result.
// A comma in `body` outside parentheses would split the macro's argument.
#define KV_CHANGE(op, num, str, body)                                                   \
  if (!m_sheet) return;                                                                 \
  m_book->ChangeLook(m_sheet, m_r1, m_c1, m_r2, m_c2, op, num, str, [&](kvxls::Look& l) body);

void CExcelFont::SetBold(const QVariant& v) {
  const bool b = ToBool(v);
  KV_CHANGE(kOpBold, b, QString(), { l.bold = b; })
}
void CExcelFont::SetItalic(const QVariant& v) {
  const bool b = ToBool(v);
  KV_CHANGE(kOpItalic, b, QString(), { l.italic = b; })
}
void CExcelFont::SetName(const QVariant& v) {
  const QString s = v.toString();
  KV_CHANGE(kOpFont, 0, s, { l.fontName = s; })
}
void CExcelFont::SetSize(const QVariant& v) {
  const double d = v.toDouble();
  // The key holds the bits of the double. Converted to an integer, 10 and 10.5 would be the same
  // key and the second would get the look of the first.
  KV_CHANGE(kOpSize, std::bit_cast<qint64>(d), QString(), { l.fontSize = d; })
}
void CExcelFont::SetUnderline(const QVariant& v) {
  const int u = v.toInt();
  KV_CHANGE(kOpUnderline, u, QString(), { l.underline = u; })
}

// ---- Borders -------------------------------------------------------------------

CExcelBorders CExcelBorders::GetItem(long index) const {
  // Gives a copy bound to one edge and leaves this object as it was, so one CExcelBorders can
  // serve for all edges in turn. Other indexes, diagonals for instance, give an object without a
  // sheet.
  CExcelBorders b = *this;
  if (index < xlEdgeLeft || index > xlEdgeRight) b.m_sheet = nullptr;
  b.m_edge = int(index);
  return b;
}

namespace {
// Edge constant → slot: left, top, bottom, right.
int EdgeSlot(int edge) { return edge == xlEdgeLeft ? 0 : edge == xlEdgeTop ? 1 : edge == xlEdgeBottom ? 2 : 3; }
}  // namespace

void CExcelBorders::SetLineStyle(const QVariant& v) {
  // With edge 0 no edge has been picked, and EdgeSlot would take it for the right one.
  if (m_edge == 0) return;
  const int style = v.toInt();
  const int slot = EdgeSlot(m_edge);
  // The slot goes into the upper 32 bits and the style into the lower: slot 2 with style 1 gives
  // 8589934593. The cast to quint32 keeps a negative style from filling the slot's bits with ones.
  // The line is set on that side of each cell in the range, not just on the range's outer edge.
  KV_CHANGE(kOpLine, qint64(slot) << 32 | quint32(style), QString(), { l.lineStyle[slot] = style; })
}

void CExcelBorders::SetWeight(const QVariant& v) {
  if (m_edge == 0) return;
  const int weight = v.toInt();
  const int slot = EdgeSlot(m_edge);
  KV_CHANGE(kOpWeight, qint64(slot) << 32 | quint32(weight), QString(), { l.weight[slot] = weight; })
}

// ---- Range ---------------------------------------------------------------------

CExcelBorders CExcelRange::GetBorders() const {
  CExcelBorders b;
  if (!m_sheet) return b;
  b.m_book = m_book;
  b.m_sheet = m_sheet;
  b.m_r1 = m_r1, b.m_c1 = m_c1, b.m_r2 = m_r2, b.m_c2 = m_c2;
  return b;
}

CExcelFont CExcelRange::GetFont() const {
  CExcelFont f;
  if (!m_sheet) return f;
  f.m_book = m_book;
  f.m_sheet = m_sheet;
  f.m_r1 = m_r1, f.m_c1 = m_c1, f.m_r2 = m_r2, f.m_c2 = m_c2;
  return f;
}

// Keeps the top left cell; an invalid QVariant keeps the present number of rows or columns. From
// A1, (3, 2) gives A1:B3. A size below 1 or past the sheet's limits gives a range without a sheet.
CExcelRange CExcelRange::GetResize(const QVariant& rows, const QVariant& columns) const {
  CExcelRange r = *this;
  const int nr = rows.isValid() ? rows.toInt() : m_r2 - m_r1 + 1;
  const int nc = columns.isValid() ? columns.toInt() : m_c2 - m_c1 + 1;
  if (nr < 1 || nc < 1 || m_r1 + nr > kMaxRows || m_c1 + nc > kMaxCols) {
    r.m_sheet = nullptr;
    return r;
  }
  r.m_r2 = m_r1 + nr - 1;
  r.m_c2 = m_c1 + nc - 1;
  return r;
}

// The width is kept per column of the sheet, so B2:D5 sets the whole of columns B to D.
void CExcelRange::SetColumnWidth(const QVariant& v) {
  if (!m_sheet) return;
  for (int c = m_c1; c <= m_c2; ++c) m_sheet->colWidth[c] = v.toDouble();
}

void CExcelRange::SetRowHeight(const QVariant& v) {
  if (!m_sheet) return;
  for (int r = m_r1; r <= m_r2; ++r) m_sheet->rowHeight[r] = v.toDouble();
}

// Gives each cell of the range the same value and leaves its look alone. Only the numeric types
// listed become numbers; a string of digits such as "007" stays text.
void CExcelRange::SetValue(const QVariant& v) {
  if (!m_sheet) return;
  for (int r = m_r1; r <= m_r2; ++r) {
    for (int c = m_c1; c <= m_c2; ++c) {
      kvxls::Cell& cell = m_sheet->At(r, c);
      switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Double:
        case QMetaType::Float:
          if (std::isfinite(v.toDouble())) {
            cell.kind = kvxls::Cell::Number;
            cell.number = v.toDouble();
            cell.text.clear();
            cell.altered = 0;
            break;
          }
          // NaN and infinity have no number form in a sheet, so they are stored as their text.
          [[fallthrough]];
        default: {
          cell.text = CellText(v.toString(), &cell.altered);
          // An empty text, or an invalid QVariant, empties the cell; its look still gets written.
          cell.kind = cell.text.isEmpty() ? kvxls::Cell::Empty : kvxls::Cell::Text;
          break;
        }
      }
    }
  }
}

void CExcelRange::SetFormula(const QVariant& v) {
  if (!m_sheet) return;
  const QString f = v.toString();
  // Without a leading "=" the original QVariant is passed on, so a number stays a number.
  if (!f.startsWith(u'=')) {
    SetValue(v);
    return;
  }
  for (int r = m_r1; r <= m_r2; ++r)
    for (int c = m_c1; c <= m_c2; ++c) {
      kvxls::Cell& cell = m_sheet->At(r, c);
      cell.kind = kvxls::Cell::Formula;
      bool replaced = false;
      // No length cut here, unlike SetValue, so a formula can be marked Replaced but not Cut.
      cell.text = XmlChars(f, &replaced);
      cell.altered = replaced ? kvxls::Cell::Replaced : 0;
    }
}

void CExcelRange::SetHorizontalAlignment(const QVariant& v) {
  const int a = v.toInt();
  KV_CHANGE(kOpHAlign, a, QString(), { l.hAlign = a; })
}

void CExcelRange::SetVerticalAlignment(const QVariant& v) {
  const int a = v.toInt();
  KV_CHANGE(kOpVAlign, a, QString(), { l.vAlign = a; })
}

void CExcelRange::SetWrapText(const QVariant& v) {
  const bool b = ToBool(v);
  KV_CHANGE(kOpWrap, b, QString(), { l.wrap = b; })
}

void CExcelRange::SetNumberFormat(const QVariant& v) {
  const QString fmt = v.toString();
  // The format text itself is the key; `text` follows from it, so it needs no place there.
  KV_CHANGE(kOpNumFormat, 0, fmt, {
    l.numFormat = fmt;
    l.text = fmt == QLatin1String("@");
  })
}

void CExcelRange::SetNumberFormatLocal(const QVariant& v) { SetNumberFormat(v); }

void CExcelRange::Merge(const QVariant&) {
  if (!m_sheet) return;
  // Makes sure the first cell exists, for WriteBook takes the merged area's look and content from
  // it. The other cells keep their content in the book.
  m_sheet->At(m_r1, m_c1);
  m_sheet->merges.push_back({m_r1, m_c1, m_r2, m_c2});
}

#undef KV_CHANGE

// ---- Worksheet, sheets, workbook ----------------------------------------------------

CExcelRange CExcelWorksheet::GetRange(const QVariant& cell1, const QVariant& cell2) const {
  CExcelRange r;
  if (!m_sheet) return r;
  QString a = cell1.toString(), b = cell2.toString();
  // Accepts "A1", "A1:C3" in the first argument, or the two corners as separate arguments.
  if (b.isEmpty() && a.contains(u':')) {
    b = a.section(u':', 1);
    a = a.section(u':', 0, 0);
  }
  int r1, c1, r2, c2;
  if (!ParseCell(a, &r1, &c1)) return r;
  if (b.isEmpty()) r2 = r1, c2 = c1;
  else if (!ParseCell(b, &r2, &c2)) return r;
  r.m_book = m_book;
  r.m_sheet = m_sheet;
  // The corners may come in any order: "C3" and "A1" give A1:C3. The setters' loops rely on the
  // first row and column not being past the last.
  r.m_r1 = qMin(r1, r2), r.m_r2 = qMax(r1, r2);
  r.m_c1 = qMin(c1, c2), r.m_c2 = qMax(c1, c2);
  return r;
}

CExcelWorksheet CExcelSheets::GetItem(const QVariant& index) const {
  CExcelWorksheet ws;
  // Sheets count from 1, as in Excel; anything not numeric converts to 0 and is refused.
  const int i = index.toInt();
  if (!m_book || i < 1 || i > int(m_book->sheets.size())) return ws;
  ws.m_book = m_book;
  ws.m_sheet = &m_book->sheets[i - 1];
  return ws;
}

CExcelSheets CExcelWorkbook::GetSheets() const {
  CExcelSheets s;
  s.m_book = m_book;
  return s;
}

bool CExcelWorkbook::SaveAs(const QString& fileName) {
  if (!m_book) return false;
  // Written beside the target under another name and renamed over it, so an
  // existing file is replaced only by a complete workbook.
  const QString tmp = QStringLiteral("%1.%2.tmp").arg(fileName).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  if (!WriteBook(*m_book, tmp)) {
    // The writer may have left part of a file behind.
    QFile::remove(tmp);
    return false;
  }
  if (!RenameFileOver(tmp, fileName)) {
    QFile::remove(tmp);
    return false;
  }
  return true;
}

// Drops only this object's share of the book. Sheets and ranges handed out earlier hold their own,
// so their pointers stay valid.
void CExcelWorkbook::Close() { m_book.reset(); }

QString CExcelWorkbook::AlteredTextsNote() const {
  // The marks live in the book, so the note must be fetched before Close.
  if (!m_book) return QString();
  // The cells by what became of them, named as the sheet names them (with
  // the sheet when it is not the first).
  QStringList replaced, cut;
  int n = 0;
  for (const kvxls::Sheet& s : m_book->sheets) {
    ++n;
    for (int r = 0; r < int(s.rows.size()); ++r)
      for (int c = 0; c < int(s.rows[r].size()); ++c) {
        const uint8_t altered = s.rows[r][c].altered;
        if (!altered) continue;
        // Row 2, column 1 becomes "B3", and on the second sheet "Sheet2!B3". A cell both replaced
        // and cut goes into both lists.
        QString name = ColumnIndexToLetters(c) + QString::number(r + 1);
        if (n > 1) name = QStringLiteral("Sheet%1!").arg(n) + name;
        if (altered & kvxls::Cell::Replaced) replaced.append(name);
        if (altered & kvxls::Cell::Cut) cut.append(name);
      }
  }
  const auto cells = [](const QStringList& names) {
    constexpr int kNamed = 10;
    QString text = names.mid(0, kNamed).join(QStringLiteral("、"));
    // Names the first ten, then gives the full count: with 12 cells, ten names followed by 12, not
    // by the 2 left out.
    if (names.size() > kNamed) text += QStringLiteral(" 等%1个单元格").arg(names.size());
    return text;
  };
  QStringList lines;
  if (!replaced.isEmpty())
    lines << QStringLiteral("工作簿不能存放的字符已替换为“%1”：%2").arg(QChar(QChar::ReplacementCharacter), cells(replaced));
  if (!cut.isEmpty())
    lines << QStringLiteral("超过%1个字符的文字已截断：%2").arg(kMaxCellText).arg(cells(cut));
  // Empty when no text was altered, which lets the caller see whether there is anything to report.
  return lines.join(u'\n');
}

CExcelWorkbook CExcelWorkbooks::Add() {
  CExcelWorkbook wb;
  wb.m_book = std::make_shared<kvxls::Book>();
  return wb;
}

// ---- Whole tables ------------------------------------------------------------

namespace {

// A workbook of a header row (bold, bordered) and `nRows` rows, each cell
// written by `cell`(row, column, range); columns beyond a row's are left out.
template <typename CellFn>
bool WriteTableWorkbook(const QString& path, const QStringList& headers, int nRows,
                        const std::function<int(int)>& columnsOfRow, CellFn cell) {
  CExcelApplication app;
  if (!app.CreateDispatch(QStringLiteral("Excel.Application"))) return false;
  CExcelWorkbook book = app.GetWorkbooks().Add();
  CExcelWorksheet sheet = book.GetSheets().GetItem(1);
  const int nCols = int(headers.size());
  if (nCols > 0) {
    const QString last = ColumnIndexToLetters(nCols - 1);
    CExcelRange head = sheet.GetRange(QStringLiteral("A1:%11").arg(last));
    for (int c = 0; c < nCols; ++c) sheet.GetRange(ColumnIndexToLetters(c) + u'1').SetValue(headers[c]);
    head.GetFont().SetBold(true);
    CExcelBorders borders = head.GetBorders();
    for (int edge : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight}) {
      CExcelBorders b = borders.GetItem(edge);
      b.SetLineStyle(xlContinuous);
      b.SetWeight(xlThin);
    }
  }
  for (int r = 0; r < nRows; ++r) {
    const int n = columnsOfRow(r);
    for (int c = 0; c < n; ++c) {
      // Row 1 is kept for the headers, so data row 0 goes to sheet row 2, even when there are no
      // headers.
      CExcelRange range = sheet.GetRange(ColumnIndexToLetters(c) + QString::number(r + 2));
      cell(r, c, range);
    }
  }
  return book.SaveAs(path);
}

}  // namespace

bool KvExportTableToXlsx(const QString& path, const QStringList& headers, const std::vector<QStringList>& rows,
                         const QList<bool>& numericColumns) {
  return WriteTableWorkbook(
      path, headers, int(rows.size()), [&](int r) { return int(rows[r].size()); },
      [&](int r, int c, CExcelRange& range) {
        bool ok = false;
        // value(c) is false for a column past the end of the list, and ok then stays false. In a
        // numeric column "12.50" becomes the number 12.5, while an empty or unreadable text is
        // written as text.
        const double d = numericColumns.value(c) ? rows[r][c].toDouble(&ok) : 0;
        if (ok) range.SetValue(d);
        else range.SetValue(rows[r][c]);
      });
}

bool KvExportListToXlsx(const QString& path, const CKvListModel& model) {
  QStringList headers;
  for (const CKvColumn& c : model.GetColumns()) headers.append(c.m_strTitle);
  const int nCols = model.GetColumnCount();
  return WriteTableWorkbook(
      path, headers, model.Count(), [&](int) { return nCols; },
      [&](int r, int c, CExcelRange& range) {
        const QString text = model.Text(r, c);
        // The number comes from the model, not from its displayed text. An empty text leaves the
        // cell empty instead of showing whatever number the model gives for it.
        if (model.IsNumberColumn(c) && !text.isEmpty()) range.SetValue(model.Value(r, c));
        else range.SetValue(text);
      });
}

bool KvExportListToText(const QString& path, const CKvListModel& model) {
  QStringList headers;
  for (const CKvColumn& c : model.GetColumns()) headers.append(c.m_strTitle);
  // The whole list is copied as text before the first line is written.
  std::vector<QStringList> rows(static_cast<size_t>(model.Count()));
  for (int r = 0; r < model.Count(); ++r)
    for (int c = 0; c < model.GetColumnCount(); ++c) rows[size_t(r)].append(model.Text(r, c));
  return KvExportTableToText(path, headers, rows);
}

bool KvExportTableToText(const QString& path, const QStringList& headers, const std::vector<QStringList>& rows) {
  const int offset = headers.isEmpty() ? 0 : 1;
  return KvExportRowsToText(path, int(rows.size()) + offset, [&](int r, QStringList& cells) {
    cells = r < offset ? headers : rows[size_t(r - offset)];
  });
}

bool KvExportRowsToText(const QString& path, int nRows, const std::function<void(int, QStringList&)>& cellsOf,
                        bool breakAfterLast) {
  // QSaveFile replaces the target only in commit, so each early return leaves an existing file as
  // it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray buf;
  QStringList cells;
  for (int r = 0; r < nRows; ++r) {
    // The list is reused from row to row, so a callback that only appends starts from an empty
    // one.
    cells.clear();
    cellsOf(r, cells);
    buf += kvgbk::Encode(cells.join(u'\t'));
    // Unless breakAfterLast is set, the break only separates rows: three rows have two.
    if (breakAfterLast || r + 1 < nRows) buf += "\r\n";
    // Written out in pieces of a little over 1 MiB, so a long export does not hold all its encoded
    // text in memory.
    if (buf.size() > (1 << 20)) {
      if (file.write(buf) != buf.size()) return false;
      buf.clear();
    }
  }
  // Writes what is left; with nothing left it writes 0 bytes, which passes. No rows at all give an
  // empty file.
  if (file.write(buf) != buf.size()) return false;
  return file.commit();
}

QString KvWorkbookWrittenWithNote(const QString& path, const QString& note) {
  return QStringLiteral("文件“%1”已写入，但有的文字未能照原样写入：\n%2").arg(path, note);
}

// On failure the user has already been told, so the caller only has to stop; *pBook and *pSheet
// are then left untouched.
bool KvStartWorkbook(CExcelApplication& app, CExcelWorkbook* pBook, CExcelWorksheet* pSheet) {
  if (!app.CreateDispatch(QStringLiteral("Excel.Application"))) {
    KvMessageBox(QStringLiteral("创建 Excel 服务失败，可能是你没有安装Microsoft Excel软件！"), QString(),
                 KVMB_ICONERROR);
    return false;
  }
  app.SetUserControl(true);
  app.SetDisplayAlerts(false);
  *pBook = app.GetWorkbooks().Add();
  *pSheet = pBook->GetSheets().GetItem(1);
  return true;
}

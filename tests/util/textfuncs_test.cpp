/*
 * Checks the general text helpers: replacing and trimming, splitting into fields and grids,
 * telling GBK lead bytes from trail bytes, spreadsheet column letters and printf-like formatting.
 * Two drawing helpers, for inverse colours and line widths, are tested with them. The tests share
 * no changing state, but the one for FormatText switches the process locale and has to put it
 * back. Where a helper edits its argument in place, the tables hold the text expected afterwards.
 */
#include <gtest/gtest.h>

#include <QPdfWriter>
#include <QPrinter>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <clocale>
#include <string>

#include "support/testsupport.h"
#include "util/kvgbk.h"
#include "util/textfuncs.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

const QString kBlanks = QStringLiteral(" \n\t\r\n");

// Replacing runs once from left to right over the input, so inserted text is not searched again.
// TrimChars works on the ends only, while RemoveChars takes the characters out everywhere.
TEST(TextFuncs, ReplaceTrimRemove) {
  EXPECT_EQ(ReplaceAll("1,234,567", ",", ""), "1234567");
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");      // never rescans what it put in
  EXPECT_EQ(ReplaceAll("aaaa", "aa", "b"), "bb");         // no overlap
  EXPECT_EQ(ReplaceAll("abc", "x", "y"), "abc");
  EXPECT_EQ(ReplaceAll("abc", "", "y"), "abc");           // empty find: unchanged
  EXPECT_EQ(ReplaceAll(U("中文中"), U("中"), U("A")), U("A文A"));

  EXPECT_EQ(TrimChars("   ", kBlanks), "");
  EXPECT_EQ(TrimChars(U(" \t中 a\tb文\r\n"), kBlanks), U("中 a\tb文"));
  EXPECT_EQ(TrimChars("xxaxx", "x"), "a");
  EXPECT_EQ(RemoveChars(U(" a\tb\r\nc 中 "), kBlanks), U("abc中"));

  // Each character of the set gets one turn, in the order given, and its turn removes a whole run.
  // "/home/a\/" loses "/" and then "\", while in "/home/a/\" the turn of "/" is over before the
  // backslash is gone.
  EXPECT_EQ(StripTrailingChars("C:\\data\\\\", "/\\"), "C:\\data");
  EXPECT_EQ(StripTrailingChars("/home/a/", "/\\"), "/home/a");
  EXPECT_EQ(StripTrailingChars("/home/a/\\", "/\\"), "/home/a/");  // never goes back to "/"
  EXPECT_EQ(StripTrailingChars("/home/a\\/", "/\\"), "/home/a");
}

TEST(TextFuncs, BlankAndCharacterSetTests) {
  const struct {
    const char* text;
    // Selects what happens to the text beside the test: 0 leaves it alone, 1 trims the front, 2
    // the end, and 3 takes out spaces everywhere but keeps a tab. 7 changes nothing either.
    int mode;
    bool blank;
    const char* after;
  } cases[] = {
      {"\t ", 3, true, "\t"},      {"", 0, true, ""},          {" \v\f\r\n", 0, true, " \v\f\r\n"},
      {" a b ", 1, false, "a b "}, {" a b \t", 2, false, " a b"}, {" a b ", 3, false, "ab"},
      {" a ", 7, false, " a "},    {"　", 0, false, "　"},  // the ideographic space is not white space
  };
  for (const auto& c : cases) {
    QString text = U(c.text);
    // Edits text in place, so the comparison with c.after has to come second.
    EXPECT_EQ(IsBlankText(text, c.mode), c.blank) << c.text;
    EXPECT_EQ(text, U(c.after)) << c.text;
  }

  // Empty text passes these tests, as it holds no character that breaks the rule.
  EXPECT_TRUE(IsDigitText(""));
  EXPECT_TRUE(IsDigitText("0123"));
  EXPECT_FALSE(IsDigitText("12.3"));
  EXPECT_FALSE(IsDigitText(U("１")));
  EXPECT_TRUE(IsAlphaText("AbZz"));
  EXPECT_FALSE(IsAlphaText("Ab1"));
  EXPECT_FALSE(IsAlphaText(U("中")));
  EXPECT_TRUE(IsTextOfChars("", "abc"));
  EXPECT_TRUE(IsTextOfChars("cab", "abc"));
  EXPECT_FALSE(IsTextOfChars("abd", "abc"));

  EXPECT_TRUE(IsOneOfTexts("B", 2, "A", "B"));
  EXPECT_FALSE(IsOneOfTexts("C", 2, "A", "B", "C"));
  EXPECT_FALSE(IsOneOfTexts("b", 2, "A", "B"));
  EXPECT_TRUE(IsOneOfTexts(U("乙"), 2, U("甲"), U("乙")));

  EXPECT_EQ(CutAtWhitespace("abc def"), "abc");
  EXPECT_EQ(CutAtWhitespace("abc\tdef"), "abc");
  EXPECT_EQ(CutAtWhitespace("abc"), "abc");
  EXPECT_EQ(GetTextBeforeLast("01-02-03", '-'), "01-02");
  // Without the separator the result is empty, not the whole text as with CutAtWhitespace.
  EXPECT_EQ(GetTextBeforeLast("010203", '-'), "");
}

// The quote character protects separators but stays in the field. Passing 0 turns quoting off, so
// the same text splits into a, "b, c" and d, four fields instead of three.
TEST(TextFuncs, DelimitedFields) {
  const QString quoted = "a,\"b,c\",d";
  EXPECT_EQ(GetDelimitedField(quoted, 0, ',', '"'), "a");
  EXPECT_EQ(GetDelimitedField(quoted, 1, ',', '"'), "\"b,c\"");
  EXPECT_EQ(GetDelimitedField(quoted, 2, ',', '"'), "d");
  EXPECT_EQ(GetDelimitedField(quoted, 1, ',', 0), "\"b");
  EXPECT_EQ(CountDelimitedFields(quoted, ',', '"'), 3);
  EXPECT_EQ(CountDelimitedFields(quoted, ',', 0), 4);

  EXPECT_EQ(GetDelimitedField("a,,b", 1, ',', 0), "");
  EXPECT_EQ(GetDelimitedField("a,,b", 2, ',', 0), "b");
  // An index out of range gives the same empty text as an empty field; only CountDelimitedFields
  // tells them apart.
  EXPECT_EQ(GetDelimitedField("a,,b", 5, ',', 0), "");
  EXPECT_EQ(GetDelimitedField("a,,b", -1, ',', 0), "");
  EXPECT_EQ(GetDelimitedField("a,b,", 2, ',', 0), "");
  EXPECT_EQ(GetDelimitedField(U("甲,乙"), 1, ',', 0), U("乙"));
  EXPECT_EQ(CountDelimitedFields("a,,b", ',', 0), 3);
  EXPECT_EQ(CountDelimitedFields("", ',', 0), 1);
}

// In these rows the row count equals the number of line breaks, but is at least 1, so "a\nb" has
// one row. LF CR counts as a single break, and so does the run CR LF CR.
TEST(TextFuncs, PastedTextGrid) {
  const struct {
    const char* text;
    int rows, cols;
  } sizes[] = {
      {"a\tb\r\nc\td\r\n", 2, 2}, {"a\tb", 1, 2}, {"a\nb", 1, 1}, {"", 1, 1},
      {"a\tb\tc\rd\re\r", 3, 3},  {"a\n\rb\n\r", 2, 1},            {"x\r\n\ry", 1, 1},
  };
  for (const auto& s : sizes) {
    int rows = -1, cols = -1;
    GetTextGridSize(s.text, &rows, &cols);
    EXPECT_EQ(rows, s.rows) << s.text;
    EXPECT_EQ(cols, s.cols) << s.text;
  }
  const QString block = "a\tb\r\nc\td\r\n";
  EXPECT_EQ(GetTextGridCell(block, 0, 1), "b");
  EXPECT_EQ(GetTextGridCell(block, 1, 0), "c");
  EXPECT_EQ(GetTextGridCell(block, 1, 2), "");
  EXPECT_EQ(GetTextGridCell(block, 3, 0), "");
  // A last line without a break can be read here, although the size does not count such a line.
  EXPECT_EQ(GetTextGridCell("a\rb\tc", 1, 1), "c");
}

// Unlike the size above, every line counts, ended or not. Empty text has no lines, a lone break
// gives one line with one empty cell, and a tab at the end opens another empty cell.
TEST(TextFuncs, TextFileGridKeepsALastLineWithoutABreak) {
  const struct {
    const char* text;
    QList<QStringList> lines;
  } cases[] = {
      {"", {}},
      {"a\tb", {{"a", "b"}}},
      {"a\tb\r\n", {{"a", "b"}}},
      {"a\r\nb", {{"a"}, {"b"}}},
      {"a\n\n", {{"a"}, {""}}},
      {"a\n\rb\rc\t", {{"a"}, {"b"}, {"c", ""}}},
      {"\r\n", {{""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTextGrid(c.text), c.lines) << c.text;
}

TEST(TextFuncs, DoubleByteClassification) {
  // ab then one Chinese character: bytes 0 and 1 single, 2 lead, 3 trail, 4 past the end.
  const QString text = U("ab中");
  const QByteArray gbk = kvgbk::Encode(text);
  for (int index = -1; index <= 4; ++index) {
    // Positions count GBK bytes for the QString as well: "ab中" has three characters but four
    // positions. 0 is a single byte, 1 a lead, 2 a trail and -1 outside the text.
    const int want = index < 0 || index > 3 ? -1 : index < 2 ? 0 : index == 2 ? 1 : 2;
    EXPECT_EQ(GetDbcsByteType(text, index), want) << index;
    EXPECT_EQ(GetDbcsByteType(gbk, index), want) << index;
  }
  // Bytes cut inside a character: the lone lead byte claims the next position.
  const QByteArray cut = gbk.left(3);
  EXPECT_EQ(GetDbcsByteType(cut, 2), 1);
  EXPECT_EQ(GetDbcsByteType(cut, 3), 2);
  EXPECT_EQ(GetDbcsByteType(cut, 4), -1);
  EXPECT_EQ(RemoveTrailingLeadByte(cut), QByteArray("ab"));
  EXPECT_EQ(RemoveTrailingLeadByte(gbk), gbk);
  EXPECT_EQ(RemoveTrailingLeadByte(QByteArray()), QByteArray());

  // A character outside GBK takes four GB18030 bytes: first byte 1, the rest 2.
  const QString emoji = U("a😀");
  const QByteArray emojiBytes = kvgbk::Encode(emoji);
  // ASSERT, since the loop below reads all five positions.
  ASSERT_EQ(emojiBytes.size(), 5);
  for (int index = 0; index < 5; ++index) {
    const int want = index == 0 ? 0 : index == 1 ? 1 : 2;
    EXPECT_EQ(GetDbcsByteType(emoji, index), want) << index;
    EXPECT_EQ(GetDbcsByteType(emojiBytes, index), want) << index;
  }
  // The cut leaves "a" and two of the emoji's four bytes; both go, not just the last one.
  EXPECT_EQ(RemoveTrailingLeadByte(emojiBytes.left(3)), QByteArray("a"));

  // Unicode text: what a cut can leave dangling is half a surrogate pair.
  EXPECT_EQ(RemoveTrailingLeadByte(emoji.left(2)), "a");
  EXPECT_EQ(RemoveTrailingLeadByte(text), text);
}

// Letters work like base 26 with digits 1 to 26 and no zero, less one at the end: ZZ is 26 * 26 +
// 26 - 1 = 701, and XFD is 24 * 676 + 6 * 26 + 4 - 1 = 16383.
TEST(TextFuncs, ColumnLetters) {
  const struct {
    int index;
    const char* letters;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColumnIndexToLetters(c.index), c.letters) << c.index;
    EXPECT_EQ(ColumnLettersToIndex(c.letters), c.index) << c.letters;
  }
  EXPECT_EQ(ColumnIndexToLetters(-1), "");
  // Negative indexes count by magnitude here, while ColumnIndexToLetters gives empty text for -1.
  EXPECT_EQ(GetExcelColumnName(-27), "AB");
  EXPECT_EQ(GetExcelColumnName(27), "AB");
  EXPECT_EQ(ColumnLettersToIndex(""), -1);
  // "a" lies 32 places after "A", and 32 - 26 = 6.
  EXPECT_EQ(ColumnLettersToIndex("a"), 6);   // lower case not folded: counts as G
  EXPECT_EQ(ColumnLettersToIndex("@"), 0);   // below "A" counts as "A"
}

TEST(TextFuncs, InverseColours) {
  // Taken from the palette since it depends on the desktop theme; it is the answer for a colour
  // without a fixed partner.
  const QColor windowText = QGuiApplication::palette().color(QPalette::WindowText);
  EXPECT_EQ(GetInverseColor(QColor(0, 0, 0), false), QColor(255, 255, 255));
  EXPECT_EQ(GetInverseColor(QColor(255, 255, 255), false), QColor(0, 0, 0));
  // Partners are fixed and not computed by subtraction: 255 - 128 would give 127 for red, not 0.
  EXPECT_EQ(GetInverseColor(QColor(128, 0, 0), false), QColor(0, 255, 255));
  EXPECT_EQ(GetInverseColor(QColor(0, 128, 128), false), QColor(255, 0, 0));
  EXPECT_EQ(GetInverseColor(QColor(192, 192, 192), false), QColor(128, 128, 128));
  EXPECT_EQ(GetInverseColor(QColor(0, 0, 128), false), QColor(255, 255, 0));
  EXPECT_EQ(GetInverseColor(QColor(1, 2, 3), false), windowText);
  EXPECT_EQ(GetInverseColor(QColor(0, 0, 0), true), QColor(0, 0, 0));
}

TEST(TextFuncs, DeviceLineWidth) {
  QImage screen(10, 10, QImage::Format_RGB32);
  EXPECT_EQ(GetDeviceLineWidth(&screen), 1);
  EXPECT_EQ(GetDeviceLineWidth(nullptr), 1);
  // 4960 pixels over 210 mm are about 23.6 per mm, so 5 pixels make a line of roughly 0.2 mm. At
  // 300 pixels such a line would be under one pixel, and the result stays at 1.
  EXPECT_EQ(GetDeviceLineWidth(true, 4960, 210), 5);
  // A page width of 0 mm cannot be divided by and falls back to one pixel.
  EXPECT_EQ(GetDeviceLineWidth(true, 4960, 0), 1);
  EXPECT_EQ(GetDeviceLineWidth(true, 300, 210), 1);
  EXPECT_EQ(GetDeviceLineWidth(false, 4960, 210), 1);

  const QString dir = kvtest::NewTempDir();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir + "/line.pdf");
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::A4));
  // Makes the width cover the whole sheet, not just the area inside the margins: A4 at 600 dpi is
  // about 4960 pixels, the case computed above. The zero margins of the PDF writer below do the
  // same.
  printer.setFullPage(true);
  EXPECT_EQ(GetDeviceLineWidth(&printer), 5);

  QPdfWriter writer(dir + "/writer.pdf");
  writer.setResolution(600);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  EXPECT_EQ(GetDeviceLineWidth(&writer), 5);
}

TEST(TextFuncs, FormatText) {
  // %s takes a QString directly, and %5.2lf pads 3.14 to five places, hence the blank after the
  // dash.
  EXPECT_EQ(FormatText("%d-%s-%5.2lf", 7, QString("甲"), 3.14159), U("7-甲- 3.14"));
  EXPECT_EQ(FormatText(U("“%s”导出：“%s”"), U("表一"), "/tmp/a.xlsx"), U("“表一”导出：“/tmp/a.xlsx”"));
  EXPECT_EQ(FormatText("%05d|%-3s|%x", 42, "ab", 255), "00042|ab |ff");

  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied before the next setlocale call, which may overwrite the returned text.
  const std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  // The German locale would print "1,5"; the point shows that the process locale is not used.
  EXPECT_EQ(FormatText("%.1f %lf", 1.5, 2.25), "1.5 2.250000");
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace

/*
 * Checks reading and writing of text files that are either UTF-16, low byte first, behind a byte
 * order mark, or GBK bytes without one, plus the code page conversions and string list helpers
 * beside them. The fixture writes and reads raw bytes through QFile, so expected contents do not
 * depend on the class under test. Write tests put the CKvTextFile in an inner scope and read the
 * bytes back after its destructor has run.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "support/testsupport.h"
#include "util/kvgbk.h"
#include "util/kvtextfile.h"

namespace {

// Splits each UTF-16 unit low byte first, so 中 (U+4E2D) becomes 2D 4E and an emoji, two units,
// becomes four bytes. No mark is added; callers put kBom in front.
QByteArray Utf16(const QString& s) {
  QByteArray b;
  for (QChar c : s) {
    b += static_cast<char>(c.unicode() & 0xFF);
    b += static_cast<char>(c.unicode() >> 8);
  }
  return b;
}

const QByteArray kBom("\xFF\xFE", 2);

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = kvtest::NewTempDir("text"); }
  // Replaces what the file held. The local QFile closes on return, so the bytes are on disk before
  // the caller opens the path. The check is EXPECT because ASSERT needs a function returning void.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // The marker text keeps a file that cannot be opened apart from an empty one.
  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // A failed open gives the single line "<failed>", while an empty file gives no lines. On failure
  // *unicode keeps its old value.
  static QStringList Lines(const QString& path, bool* unicode = nullptr) {
    CKvTextFile file;
    QStringList lines;
    if (!file.OpenText(path, CKvTextFile::modeRead | CKvTextFile::typeText, false)) return {"<failed>"};
    if (unicode) *unicode = file.IsUnicodeRead();
    QString line;
    while (file.ReadString(line)) lines << line;
    return lines;
  }
  QString dir;
};

TEST_F(TextFileTest, ReadsBothEncodingsAsLines) {
  const QString zh = QString::fromUtf8("收费单位");
  bool unicode = false;
  // The two breaks in a row make the empty third line, and "last" is returned although no break
  // follows it.
  const QString u = Write("u.txt", kBom + Utf16("a\r\n" + zh + "\r\n\r\nlast"));
  EXPECT_EQ(Lines(u, &unicode), QStringList({"a", zh, "", "last"}));
  EXPECT_TRUE(unicode);
  EXPECT_TRUE(HasUnicodeBom(u));

  // CR LF and a lone LF both end a line here, and the final break adds no fourth, empty line.
  const QString g = Write("g.txt", kvgbk::Encode(QString("x\r\n" + zh + "\nz\r\n")));
  EXPECT_EQ(Lines(g, &unicode), QStringList({"x", zh, "z"}));
  EXPECT_FALSE(unicode);
  EXPECT_FALSE(HasUnicodeBom(g));

  // A line ending in a lone CR, and an empty file.
  EXPECT_EQ(Lines(Write("cr.txt", "p\rq")), QStringList({"p\rq"}));
  EXPECT_EQ(Lines(Write("e.txt", "")), QStringList());
  // The mark is not text, so a file holding nothing else has no lines.
  EXPECT_EQ(Lines(Write("bom.txt", kBom)), QStringList());
}

TEST_F(TextFileTest, ReadAllTextEndsEveryLineWithLineFeed) {
  for (const QByteArray& bytes : {QByteArray("a\r\nb"), kBom + Utf16("a\r\nb")}) {
    CKvTextFile file;
    ASSERT_TRUE(file.OpenText(Write("all.txt", bytes), CKvTextFile::modeRead, false));
    // The last line has no break in the file and still gets a line feed.
    EXPECT_EQ(file.ReadAllText(), "a\nb\n");
  }
}

TEST_F(TextFileTest, LongLinesAndCharactersOutsideGbkComeBackWhole) {
  // Longer than a read chunk, and far beyond the 4095 units a line once had.
  const QString emoji = QString::fromUtf8("😀");
  // The emoji is a surrogate pair, so the line has 70000 + 2 + 1 = 70003 units, and a reader must
  // not split or drop either half.
  const QString longLine = QString(70000, u'x') + emoji + QString::fromUtf8("中");
  const QString u = Write("long.txt", kBom + Utf16(longLine + "\r\nnext\r\n"));
  EXPECT_EQ(Lines(u), QStringList({longLine, "next"}));

  // In GBK each y is one byte and 中 is two, making a line of 70002 bytes.
  const QString gbkLong = QString(70000, u'y') + QString::fromUtf8("中");
  const QString g = Write("longg.txt", kvgbk::Encode(QString(gbkLong + "\r\nnext")));
  EXPECT_EQ(Lines(g), QStringList({gbkLong, "next"}));
}

TEST_F(TextFileTest, WritingUnicodeGivesMarkAndCrLf) {
  const QString path = dir + "/w.txt";
  {
    CKvTextFile file;
    ASSERT_TRUE(file.OpenText(path, CKvTextFile::modeCreate | CKvTextFile::modeWrite, true));
    EXPECT_EQ(Read(path), kBom);  // the mark is written at opening
    // The CR LF already present stays as it is and is not doubled to CR CR LF; the lone LF gains a
    // CR.
    file.WriteText("x\r\ny\nz", true);
  }
  EXPECT_EQ(Read(path), kBom + Utf16("x\r\ny\r\nz"));

  {
    CKvTextFile file;
    // Creating without modeNoTruncate empties the file, so neither the mark nor the UTF-16 text of
    // the first block remains.
    ASSERT_TRUE(file.OpenText(path, CKvTextFile::modeCreate | CKvTextFile::modeWrite, false));
    file.WriteText(QString::fromUtf8("x\r\ny\nz中"), true);
  }
  EXPECT_EQ(Read(path), kvgbk::Encode(QString::fromUtf8("x\r\ny\r\nz中")));

  // Without line-break handling the text goes out as it is.
  {
    CKvTextFile file;
    ASSERT_TRUE(file.OpenText(path, CKvTextFile::modeCreate | CKvTextFile::modeWrite, true));
    file.WriteText("a\rb\n", false);
  }
  EXPECT_EQ(Read(path), kBom + Utf16("a\rb\n"));

  // What was written reads back.
  EXPECT_EQ(Lines(path), QStringList({"a\rb"}));
}

// The mark is written only when output begins at the start of the file. In the first row
// modeReadWrite keeps the ten old bytes; mark and "a" take four of them, which leaves "456789". In
// the second the file already has text, so no second mark lands in the middle.
TEST_F(TextFileTest, TheMarkGoesWhereTheTextStartsTheFile) {
  const struct {
    const char* what;
    QByteArray before;
    unsigned flags;
    QByteArray after;
  } cases[] = {
      {"rewritten from its start", "0123456789", CKvTextFile::modeReadWrite, kBom + Utf16("a") + "456789"},
      {"appended to", kBom + Utf16("x"), CKvTextFile::modeCreate | CKvTextFile::modeNoTruncate | CKvTextFile::modeWrite,
       kBom + Utf16("xa")},
      {"empty, appended to", "", CKvTextFile::modeCreate | CKvTextFile::modeNoTruncate | CKvTextFile::modeWrite,
       kBom + Utf16("a")},
  };
  for (const auto& c : cases) {
    // Rewriting m.txt keeps one case from seeing the bytes of the case before.
    const QString path = Write("m.txt", c.before);
    {
      CKvTextFile file;
      ASSERT_TRUE(file.OpenText(path, c.flags, true)) << c.what;
      file.WriteText("a", false);
    }
    EXPECT_EQ(Read(path).toHex(), c.after.toHex()) << c.what;
  }
}

TEST_F(TextFileTest, AFileThatCannotBeOpenedGivesFalse) {
  CKvTextFile file;
  QString error;
  const QString missing = dir + "/no/such/file.txt";
  EXPECT_FALSE(file.OpenText(missing, CKvTextFile::modeRead, false, &error));
  EXPECT_FALSE(error.isEmpty());
  // modeCreate creates the file but not the directories missing above it.
  EXPECT_FALSE(file.OpenText(missing, CKvTextFile::modeCreate | CKvTextFile::modeWrite, true));
  EXPECT_FALSE(QFile::exists(missing));
  // Writing without "create" needs an existing file.
  EXPECT_FALSE(file.OpenText(dir + "/absent.txt", CKvTextFile::modeWrite, true));
  EXPECT_FALSE(QFile::exists(dir + "/absent.txt"));
  EXPECT_FALSE(HasUnicodeBom(missing));
  QString line;
  // After failed opens a read gives false, so a ReadString loop ends at once.
  EXPECT_FALSE(file.ReadString(line));
}

TEST_F(TextFileTest, OpenFlagsAreAdjustedOnlyForReadingTextWithMark) {
  const QString u = Write("u.txt", kBom + Utf16("a"));
  CKvTextFile file;
  unsigned flags = CKvTextFile::modeRead | CKvTextFile::typeText;
  EXPECT_EQ(file.AdjustOpenFlags(u, flags), unsigned(CKvTextFile::modeRead | CKvTextFile::typeBinary));
  EXPECT_TRUE(file.IsUnicodeRead());
  // The second call must also clear the state left by the first: the file still has its mark, yet
  // IsUnicodeRead goes back to false.
  flags = CKvTextFile::modeReadWrite | CKvTextFile::typeText;
  EXPECT_EQ(file.AdjustOpenFlags(u, flags), unsigned(CKvTextFile::modeReadWrite | CKvTextFile::typeText));
  EXPECT_FALSE(file.IsUnicodeRead());
}

TEST(TextConversion, CodePageRoundTripAndCharactersWithoutGbkForm) {
  const QString zh = QString::fromUtf8("a中文");
  EXPECT_EQ(WideToAnsi(zh), kvgbk::Encode(zh));
  QString back;
  ASSERT_TRUE(AnsiToWide(WideToAnsi(zh), &back));
  EXPECT_EQ(back, zh);
  // The surrogate pair as a whole becomes one "#", not one for each half.
  EXPECT_EQ(WideToAnsi(QString::fromUtf8("x😀y")), "x#y");
  // Decomposed input is composed first: e + combining acute is "é", which GBK has.
  EXPECT_EQ(WideToAnsi(QString::fromUtf8("e\u0301")), kvgbk::Encode(QString::fromUtf8("é")));
  EXPECT_FALSE(AnsiToWide("abc", nullptr));
  // Code page 1252 is refused, while 65001, which is UTF-8, is accepted below.
  EXPECT_FALSE(AnsiToWide("abc", &back, 1252));
  ASSERT_TRUE(AnsiToWide(QString::fromUtf8("中").toUtf8(), &back, 65001));
  EXPECT_EQ(back, QString::fromUtf8("中"));
}

TEST(StringArray, CopiesByValueAndClears) {
  CKvStringArray a;
  a << "1" << "2" << "3";
  CKvStringArray b(a);
  CKvStringArray c;
  c = a;
  // Changed after both copies were made, so b and c would show "x" if they shared storage with a.
  a[0] = "x";
  EXPECT_EQ(b, QStringList({"1", "2", "3"}));
  EXPECT_EQ(c, QStringList({"1", "2", "3"}));
  c.CopyFrom(a);
  EXPECT_EQ(c, QStringList({"x", "2", "3"}));
  // Blanks the texts but keeps the count at three.
  c.ClearAll();
  EXPECT_EQ(c, QStringList({"", "", ""}));
  QStringList plain{"a", "b"};
  SetAllTexts(plain, "z");
  EXPECT_EQ(plain, QStringList({"z", "z"}));
}

}  // namespace

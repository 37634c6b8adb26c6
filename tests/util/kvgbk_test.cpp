/*
 * Checks text measured and cut in GBK bytes, and numbers converted to and from text. Cuts are
 * given in bytes but return whole characters, and the index functions translate between byte
 * offsets and QString positions. The number functions must give the same result under any process
 * locale; FromText judges the whole text, while Scan and ScanInt read a leading number and report
 * how much they used.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>

#include "util/kvgbk.h"
#include "util/kvnumtext.h"

namespace {

const QString kZh = QString::fromUtf8("中文");

TEST(Gbk, LengthCountsBytes) {
  EXPECT_EQ(kvgbk::Length(u"abc"), 3);
  EXPECT_EQ(kvgbk::Length(kZh), 4);
  EXPECT_EQ(kvgbk::Length(QString::fromUtf8("a中b")), 4);
  // Outside GBK: a supplementary character counts as its four GB18030 bytes.
  EXPECT_EQ(kvgbk::Length(QString::fromUtf8("😀")), 4);
  EXPECT_EQ(kvgbk::Encode(kZh).size(), 4);
  EXPECT_EQ(kvgbk::Decode(kvgbk::Encode(kZh)), kZh);
}

// A character cut by either end is dropped, not halved. Mid(s, 2, 3) covers bytes 2 to 4: byte 2
// is the second half of 中 and is skipped, and 文 remains.
TEST(Gbk, CuttingNeverSplitsACharacter) {
  const QString s = QString::fromUtf8("a中文b");  // bytes: a=0, 中=1-2, 文=3-4, b=5
  struct Case {
    const char* what;
    QString got;
    const char* want;
  } cases[] = {
      {"left 2", kvgbk::Left(s, 2), "a"},
      {"left 3", kvgbk::Left(s, 3), "a中"},
      {"left 0", kvgbk::Left(s, 0), ""},
      {"left all", kvgbk::Left(s, 99), "a中文b"},
      {"right 2", kvgbk::Right(s, 2), "b"},
      {"right 3", kvgbk::Right(s, 3), "文b"},
      {"mid from inside a character", kvgbk::Mid(s, 2, 3), "文"},
      {"mid from a character start", kvgbk::Mid(s, 1, 2), "中"},
      {"mid to end", kvgbk::Mid(s, 3), "文b"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.want)) << c.what;
  // Byte 2 lies inside 中, the character at index 1; the character at index 2, 文, starts at byte 3.
  EXPECT_EQ(kvgbk::IndexOfByte(s, 2), 1);
  EXPECT_EQ(kvgbk::ByteOffsetOf(s, 2), 3);
}

TEST(Gbk, SortKeyIsTheEncodedBytes) {
  // Texts inside and outside GBK, supplementary characters included.
  for (const char* t : {"", "abc", "中文", "a中b", "😀", "𠀀字", "Ä€×", "张三ab"})
    EXPECT_EQ(kvgbk::SortKey(QString::fromUtf8(t)), kvgbk::Encode(QString::fromUtf8(t))) << t;
}

TEST(NumText, IgnoresTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the text behind the returned pointer.
  const std::string saved = old ? old : "C";
  // A comma locale, where present, must change nothing.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/deps generates this locale";
  EXPECT_EQ(kvnum::ToText(1.5, 1), "1.5");
  EXPECT_EQ(kvnum::ToText(1.5), "1.5");
  EXPECT_EQ(kvnum::ToText(0.1 + 0.2, 2), "0.30");
  bool ok = false;
  EXPECT_DOUBLE_EQ(kvnum::FromText(u" 1.5 ", &ok), 1.5);
  EXPECT_TRUE(ok);
  // A comma is refused outright, not read as 1 with the rest ignored.
  EXPECT_EQ(kvnum::FromText(u"1,5", &ok), 0);
  EXPECT_FALSE(ok);
  // The locale belongs to the whole process, so later tests would inherit it.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(NumText, ScanReadsALeadingNumber) {
  int used = -1;
  EXPECT_DOUBLE_EQ(kvnum::Scan(u"  12.5abc", &used), 12.5);
  // The count includes the two leading blanks: 2 + 4.
  EXPECT_EQ(used, 6);
  EXPECT_DOUBLE_EQ(kvnum::Scan(u"abc", &used), 0);
  EXPECT_EQ(used, 0);
  EXPECT_DOUBLE_EQ(kvnum::Scan(u"-3e2x"), -300);
  // An exponent mark without digits is not part of the number.
  EXPECT_DOUBLE_EQ(kvnum::Scan(u"1e"), 1);
  EXPECT_EQ(kvnum::ScanInt(u"12.7"), 12);
  // Decimals are cut off toward zero, so this is not -13.
  EXPECT_EQ(kvnum::ScanInt(u"-12.9"), -12);
}

// An integer past 64 bits reads as the nearest end, never as 0, so that a
// limit behind the reading refuses it.
TEST(NumText, ScanIntTakesTheNearestEndPast64Bits) {
  const struct {
    const char16_t* text;
    qint64 want;
    // Counts the blanks, sign and all digits even when the value is clamped: 1 + 1 + 20 = 22 for
    // the case with a plus sign. A caller reading several numbers can thus go on at the right
    // place.
    int used;
  } cases[] = {
      {u"9223372036854775807", LLONG_MAX, 19},
      {u"-9223372036854775808", LLONG_MIN, 20},
      {u"9223372036854775808", LLONG_MAX, 19},
      {u"-9223372036854775809", LLONG_MIN, 20},
      {u"99999999999999999999 0 0 0", LLONG_MAX, 20},
      {u" +99999999999999999999x", LLONG_MAX, 22},
      {u"-99999999999999999999.5", LLONG_MIN, 21},
      {u"000000000000000000000012", 12, 24},  // leading zeros are no overflow
  };
  for (const auto& c : cases) {
    int used = -1;
    EXPECT_EQ(kvnum::ScanInt(c.text, &used), c.want) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(used, c.used) << QString::fromUtf16(c.text).toStdString();
  }
}

}  // namespace

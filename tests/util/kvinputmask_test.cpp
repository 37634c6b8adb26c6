// Input masks: every kind with its cases in one table, the typing and
// completeness checks of dates, character classes, class numbers and the
// assembly of typed double-byte characters.
#include <gtest/gtest.h>

#include "util/kvgbk.h"
#include "util/kvinputmask.h"

namespace {

struct MaskCase {
  const char* mask;
  int limit1, limit2;
  const char* text;  // the whole text, passed edit-style
  bool accepted;
};

const MaskCase kCases[] = {
    // Numbers within bounds.
    {"NUMBER 1 13", -1, -1, "1", true},
    {"NUMBER 1 13", -1, -1, "13", true},
    {"NUMBER 1 13", -1, -1, "0", true},  // 0 is not negative; below 1 passes on the way up
    {"NUMBER 1 13", -1, -1, "", true},
    {"NUMBER 1 13", -1, -1, "14", false},
    {"NUMBER 1 13", -1, -1, "-1", false},
    {"NUMBER 1 13", -1, 0, "1.5", false},
    {"NUMBER 0 99", 2, 0, "100", false},
    {"NUMBER 0 99", 2, 0, "007", true},
    {"NUMBER -1 1", -1, -1, "-1", true},
    {"NUMBER -1 1", -1, -1, "0", true},
    {"NUMBER -1 1", -1, -1, "1", true},
    {"NUMBER -1 1", -1, -1, "-", true},
    {"NUMBER -1 1", -1, -1, "-0.5", true},
    {"NUMBER -1 1", -1, -1, "-2", false},
    {"NUMBER -1 1", -1, -1, "2", false},
    {"NUMBER 10 20", -1, -1, "1", true},  // on the way to 15
    {"NUMBER 100 900", -1, -1, "950", false},
    {"NUMBER 0 +", -1, -1, "123456789", true},  // an upper bound of 0 is none
    {"NUMBER - 5", -1, -1, "-1000", true},      // no lower bound
    {"NUMBER - +", -1, -1, "-3", true},
    {"NUMBER 0", -1, -1, "-3", false},
    {"NUMBER 0 -", -1, -1, "99999", true},
    {"NUMBER -5 -1", -1, -1, "0.000001", true},  // a negative upper bound allows up to 1e-6
    {"NUMBER -5 -1", -1, -1, "1", false},
    {"NUMBER", 0, -1, "12345.678", true},
    {"NUMBER", 0, -1, "1e5", false},
    {"NUMBER", 0, -1, " 1", false},
    {"NUMBER", 0, -1, "+1", false},
    {"NUMBER", 0, -1, "1,000", false},
    {"  NUMBER 1 13", -1, -1, "14", false},  // leading white space of the mask
    // DOUBLE: commas leave the text first.
    {"DOUBLE", 0, 2, "1,234.5", true},
    {"DOUBLE", 0, 2, "1.234", false},
    {"DOUBLE", 0, 2, "1.230", true},
    // Dates, strict.
    {"TIMESTRING", 111, -1, "20060315", true},
    {"TIMESTRING", 111, -1, "20000229", true},
    {"TIMESTRING", 111, -1, "20061231", true},
    {"TIMESTRING", 111, -1, "2006031", true},
    {"TIMESTRING", 111, -1, "20060229", false},
    {"TIMESTRING", 111, -1, "20060431", false},
    {"TIMESTRING", 111, -1, "20061301", false},
    {"TIMESTRING", 111, -1, "20060100", false},
    {"TIMESTRING", 111, -1, "19891231", false},
    {"TIMESTRING", 111, -1, "2006", false},
    {"TIMESTRING", 111, -1, "200603", false},
    {"TIMESTRING", 111, -1, "2006-03-15", false},
    {"TIMESTRING", 11, -1, "0229", true},
    {"TIMESTRING", 11, -1, "0230", false},
    {"TIMESTRING", 110, -1, "200612", true},
    {"TIMESTRING", 110, -1, "200613", false},
    // Class numbers, edit-style (typing at the end).
    {"CLASSNOSTRING", -1, 0, "1", true},
    {"CLASSNOSTRING", -1, 0, "1-", true},
    {"CLASSNOSTRING", -1, 0, "1-2", true},
    {"CLASSNOSTRING", -1, 0, "12-3-45", true},
    {"CLASSNOSTRING", -1, 0, "1--", false},
    {"CLASSNOSTRING", -1, 0, "-", false},
    {"CLASSNOSTRING", -1, 0, "1-0", false},
    {"CLASSNOSTRING", 1, 0, "1-2-3", false},
    {"CLASSNOSTRING", -1, 4, "12-34", false},
    {"CLASSNOSTRING .", -1, 0, "1.2", true},
    {"CLASSNOSTRING .", -1, 0, "1-2", false},
    // Text.
    {"STRING DIGIT", 3, -1, "123", true},
    {"STRING DIGIT", 3, -1, "1234", false},
    {"STRING DIGIT", 3, -1, "12a", false},
    {"STRING CHAR", -1, -1, "abcXYZ", true},
    {"STRING CHAR", -1, -1, "张三", false},
    {"STRING 张三李", -1, -1, "李张", true},
    {"STRING 张三李", -1, -1, "王", false},
    {"STRING 0123456789-", -1, -1, "12-3", true},
    {"STRING 0123456789abcdefghijklmnopqrstuvwxyz", -1, -1, "ab12", true},
    {"STRING 0123456789abcdefghijklmnopqrstuvwxyz", -1, -1, "Ab12", false},
    {"STRING NOT :*?\"<>|", -1, -1, "a:b", false},
    {"STRING NOT :*?\"<>|", -1, -1, "/tmp/数据", true},
    {"STRING NOT |[]'\"/\\", -1, -1, "a\\b", false},
    {"STRING", 4, -1, "张三", true},   // four bytes
    {"STRING", 4, -1, "张三a", false},  // five
    {"MDBSTRING", -1, -1, "plain 文本", true},
    {"MDBSTRING", -1, -1, "it's", false},
    {"MDBSTRING", -1, -1, "a|b", false},
    {"MDBSTRING", -1, -1, "[x]", false},
    {"STRING NOT |[]'", -1, -1, "a]", false},
    // No check.
    {"", -1, -1, "anything", true},
    {"FOO", -1, -1, "anything", true},
};

TEST(InputMask, Cases) {
  for (const MaskCase& c : kCases) {
    const QString mask = QString::fromUtf8(c.mask), text = QString::fromUtf8(c.text);
    EXPECT_EQ(IsValidInput(text, "", 0, mask, c.limit1, c.limit2), c.accepted)
        << c.mask << " " << c.limit1 << "," << c.limit2 << " [" << c.text << "]";
  }
}

TEST(InputMask, InsertIntoCurrentTextAtByteCaret) {
  EXPECT_TRUE(IsValidInput("1", "1", 0, "NUMBER 1 13", -1, -1));   // 11
  EXPECT_FALSE(IsValidInput("4", "1", 1, "NUMBER 1 13", -1, -1));  // 14
  EXPECT_FALSE(IsValidInput("2", "1", 0, "NUMBER 1 13", -1, -1));  // 21
  // "张" is two bytes: byte 2 is the position after it.
  EXPECT_TRUE(IsValidInput("a", "张b", 2, "STRING", 4, -1));  // 张ab: 4 bytes
  EXPECT_FALSE(IsValidInput("ab", "张b", 2, "STRING", 4, -1));
  // Only the inserted characters meet the character classes.
  EXPECT_TRUE(IsValidInput("1", "x", 0, "STRING DIGIT", -1, -1));
  // A class number typed at its end is tested with a "1" after it, in the
  // middle as it is.
  EXPECT_TRUE(IsValidInput("-", "1", 1, "CLASSNOSTRING", -1, 0));
  EXPECT_TRUE(IsValidInput("-", "12", 1, "CLASSNOSTRING", -1, 0));
  EXPECT_FALSE(IsValidInput("-", "12", 0, "CLASSNOSTRING", -1, 0));
  EXPECT_FALSE(IsValidInput("-", "1-2", 2, "CLASSNOSTRING", -1, 0));
  // Deletions are never refused.
  EXPECT_TRUE(IsValidInput("", "20060315", 0, "TIMESTRING", 111, -1));
}

TEST(InputMask, DatesCanBeTypedDigitByDigit) {
  struct Case {
    int code;
    const char* text;
    bool typing, complete;
  } cases[] = {
      {111, "", true, true},
      {111, "2", true, false},
      {111, "1", true, false},  // 1990 and later start with 1 too
      {111, "19", true, false},
      {111, "18", false, false},
      {111, "0", false, false},
      {111, "2006", true, false},
      {111, "20061", true, false},
      {111, "20062", false, false},
      {111, "200602", true, false},
      {111, "2006022", true, false},
      {111, "2006023", false, false},  // no 30th or 31st of February
      {111, "20060229", false, false},
      {111, "20000229", true, true},
      {111, "200", true, false},      // 2000 is a leap year ...
      {111, "1990022", true, false},  // ... and so is 1992 among 199x
      {111, "20060315", true, true},
      {111, "200603150", false, false},
      {111, "2006-", false, false},
      {111, "-", false, false},
      {11, "02", true, false},
      {11, "023", false, false},
      {11, "0229", true, true},
      {1, "3", true, false},
      {1, "4", false, false},
      {1, "31", true, true},
      {110, "20061", true, false},
      {110, "200612", true, true},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(IsValidTypingInput(text, "TIMESTRING", c.code, -1), c.typing) << c.code << " " << c.text;
    EXPECT_EQ(IsCompleteInput(text, "TIMESTRING", c.code, -1), c.complete) << c.code << " " << c.text;
  }
  // Other masks check the same either way.
  EXPECT_FALSE(IsValidTypingInput("14", "NUMBER 1 13", -1, -1));
  EXPECT_TRUE(IsCompleteInput("13", "NUMBER 1 13", -1, -1));
  EXPECT_TRUE(IsDateMask(" TIMESTRING"));
  EXPECT_FALSE(IsDateMask("STRING"));
}

TEST(InputMask, CharacterClasses) {
  struct Case {
    const char* word;
    const char* ch;
    bool in;
  } cases[] = {
      {"NOT", "张", true},     {"UPPERCHAR", "A", true},  {"UPPERCHAR", "a", false}, {"LOWERCHAR", "z", true},
      {"SPACE", "\t", true},   {"SPACE", "x", false},     {"DIGIT", "7", true},      {"DIGIT", "张", false},
      {"ASCII", "~", true},    {"ASCII", "张", false},    {"CHAR_DIGIT", "5", true}, {"CHAR_DIGIT", "_", false},
      {"CHAR", "q", true},     {"CHAR", "5", false},      {"abc", "b", true},        {"abc", "d", false},
      {"张三", "三", true},    {"张三", "李", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsCharInMaskClass(QString::fromUtf8(c.word), QString::fromUtf8(c.ch)), c.in) << c.word << " " << c.ch;

  EXPECT_EQ(CheckCharsAgainstMask("DIGIT", ""), 1);
  EXPECT_EQ(CheckCharsAgainstMask("DIGIT", "123"), 1);
  EXPECT_EQ(CheckCharsAgainstMask("DIGIT", "abc"), -1);
  EXPECT_EQ(CheckCharsAgainstMask("DIGIT", "1a"), 0);
  EXPECT_EQ(CheckCharsAgainstMask("", "a"), -1);
}

TEST(InputMask, ClassNumbers) {
  const char* valid[] = {"", "1-2-3", "01-2", "10-1"};
  const char* invalid[] = {"1--2", "-1", "1-", "1-0", "1-02", "1.2"};
  for (const char* c : valid) EXPECT_TRUE(IsValidClassNo(c, -1, u'-')) << c;
  for (const char* c : invalid) EXPECT_FALSE(IsValidClassNo(c, -1, u'-')) << c;
  EXPECT_TRUE(IsValidClassNo("1-2", 1, u'-'));
  EXPECT_FALSE(IsValidClassNo("1-2-3", 1, u'-'));
}

TEST(InputMask, TypedBytesBecomeWholeCharacters) {
  const QByteArray zhang = kvgbk::Encode(QStringLiteral("张"));
  unsigned pending = 0;
  EXPECT_EQ(TypedCharToText(&pending, uchar(zhang[0])), "");
  EXPECT_EQ(pending, unsigned(uchar(zhang[0])));
  EXPECT_EQ(TypedCharToText(&pending, 8), "");  // backspace keeps the lead byte
  EXPECT_EQ(TypedCharToText(&pending, uchar(zhang[1])), "张");
  EXPECT_EQ(pending, 0u);
  EXPECT_EQ(TypedCharToText(&pending, 'a'), "a");
  // A trail byte in the ASCII range.
  const QByteArray gbk = kvgbk::Encode(QStringLiteral("丂"));  // 0x81 0x40
  ASSERT_EQ(uchar(gbk[1]), 0x40);
  TypedCharToText(&pending, uchar(gbk[0]));
  EXPECT_EQ(TypedCharToText(&pending, uchar(gbk[1])), "丂");
}

}  // namespace

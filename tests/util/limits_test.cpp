// Inputs at the ends of the int range, found by fuzzing the text helpers.
#include <gtest/gtest.h>

#include <climits>

#include "util/kvgbk.h"
#include "util/kvinputmask.h"
#include "util/numbertext.h"

namespace {

TEST(Limits, NumberTextWidthsAtTheEndsOfTheRange) {
  EXPECT_EQ(AbsInt(INT_MIN), INT_MAX);
  EXPECT_EQ(AbsInt(-5), 5);
  // A width beyond the longest stored text counts as that text's length.
  for (int width : {INT_MIN, INT_MIN + 1, -70000}) {
    const QString s = FormatNumberText(12.5, width, 1, 2, false);
    EXPECT_EQ(s.size(), kMaxNumberWidth) << width;
    EXPECT_TRUE(s.endsWith(" 12.5")) << width;
  }
  for (int width : {INT_MAX, 70000}) {
    const QString s = FormatNumberText(-12.5, width, 1, 2, false);
    EXPECT_EQ(s.size(), kMaxNumberWidth) << width;
    EXPECT_TRUE(s.endsWith(" -12.5")) << width;
  }
  EXPECT_EQ(FormatNumberText(0, INT_MIN, 2, 2, true).size(), kMaxNumberWidth);
  EXPECT_EQ(FormatNumberText(0, INT_MAX, 2, 2, false).size(), kMaxNumberWidth);
}

TEST(Limits, DateMaskPartCodeIntMin) {
  // 2147483648 has all three parts on, as 111 has.
  EXPECT_TRUE(IsCompleteInput("20060315", "TIMESTRING", INT_MIN, -1));
  EXPECT_FALSE(IsValidTypingInput("2006023", "TIMESTRING", INT_MIN, -1));
}

TEST(Limits, GbkMidPastIntMax) {
  const QString s = QString::fromUtf8("a中文b");
  EXPECT_EQ(kvgbk::Mid(s, 1, INT_MAX), QString::fromUtf8("中文b"));
  EXPECT_EQ(kvgbk::Mid(s, INT_MAX, INT_MAX), QString());
  EXPECT_EQ(kvgbk::Mid(s, 2, INT_MAX - 1), QString::fromUtf8("文b"));
}

}  // namespace

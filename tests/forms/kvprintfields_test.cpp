/*
 * Checks the text that print fields receive and the geometry of a printed page, using plain inputs
 * whose results can be worked out by hand. The field tests build a note and a context, then let
 * KvFillSystemField rewrite the note's sWords in place. The layout tests pass margins, widths and
 * box sizes and compare coordinates. The clock is set through static calls, so the test that fixes
 * it has to reset it.
 */
#include <gtest/gtest.h>

#include "forms/kvformdefine.h"
#include "forms/kvprintfields.h"
#include "forms/kvtemplatelayout.h"
#include "util/kvclock.h"

namespace {

CFormHeadNote Field(const QString& note, const QString& words) {
  CFormHeadNote f;
  // 1050 packs two numbers as length * 100 + position: length 10 at 50 percent.
  f.Set(0, 0, 1050, 0, 0, note, words);
  return f;
}

KvPrintFieldContext Printing(int page, int pages, bool overlay = false) {
  KvPrintFieldContext ctx;
  ctx.bPrinting = true;
  ctx.bOverlay = overlay;
  ctx.nPage = page;
  ctx.nPages = pages;
  return ctx;
}

TEST(PrintFields, PageNumbers) {
  struct Case {
    const char* note;
    const char* words;
    bool printing;
    bool overlay;
    const char* expected;
  } cases[] = {
      {"页码", "", false, false, ""},                 // never on the screen
      {"页码", "", true, false, "第 3 页"},
      {"页码", "#pp/#pt", true, false, "3/5"},
      {"页码", "", true, true, ""},                   // overlay numbers only its own kind
      {"套打页码", "", true, true, "3"},
      {"套打页码", "", true, false, ""},
      {"套打页码（右）", "共#pt页", true, true, "共5页"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.note) + "|" + c.words);
    CFormHeadNote f = Field(c.note, c.words);
    KvPrintFieldContext ctx = Printing(3, 5, c.overlay);
    ctx.bPrinting = c.printing;
    KvFillSystemField(&f, ctx);
    EXPECT_EQ(f.sWords, QString(c.expected));
  }
  // A part page counts as a whole one, so 25 rows need 3 pages. Rows count from 0 and pages from
  // 1: row 10 opens page 2.
  EXPECT_EQ(KvPageCountOf(25, 10), 3);
  EXPECT_EQ(KvPageCountOf(20, 10), 2);
  EXPECT_EQ(KvPageOfRow(10, 10), 2);
}

TEST(PrintFields, SystemValuesAndTheDate) {
  KvClock::SetFixed(QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
  KvPrintFieldContext ctx;
  ctx.strUnitName = "晴川物业";
  ctx.strSupervisor = "张三";
  ctx.strOperatorName = "管理员";
  ctx.strOperatorNo = "101";
  // Differs from the clock's 2026, so #fy and #yy cannot be swapped unnoticed.
  ctx.nFiscalYear = 2025;
  struct Case {
    const char* note;
    const char* words;
    const char* expected;
  } cases[] = {
      {"主体名", "x", "晴川物业"},
      {"主管名：", "", "张三"},
      {"操作员", "", "管理员(101)"},
      {"当前时间", "#yy年#mm月#dd日", "2026年03月05日"},
      {"当前时间", "#fy年度", "2025年度"},
      {"备注", "自己的字", "自己的字"},
  };
  for (const Case& c : cases) {
    CFormHeadNote f = Field(c.note, c.words);
    KvFillSystemField(&f, ctx);
    EXPECT_EQ(f.sWords, QString(c.expected)) << c.note;
  }
  // The loop uses EXPECT, not ASSERT, so a failed case still reaches this reset.
  KvClock::Reset();
}

TEST(PrintFields, OddAndEvenPages) {
  // The first argument picks 1 odd, 2 even or 0 all pages; a start of the wrong parity is skipped,
  // so odd pages from 2 begin at 3.
  EXPECT_EQ(KvOddEvenPages(1, 1, 5), (QList<int>{1, 3, 5}));
  EXPECT_EQ(KvOddEvenPages(1, 2, 5), (QList<int>{3, 5}));
  EXPECT_EQ(KvOddEvenPages(2, 1, 5), (QList<int>{2, 4}));
  EXPECT_EQ(KvOddEvenPages(2, 2, 5), (QList<int>{2, 4}));
  EXPECT_EQ(KvOddEvenPages(0, 2, 4), (QList<int>{2, 3, 4}));
  EXPECT_EQ(KvOddEvenPages(1, 5, 1), (QList<int>{5, 3, 1}));  // backwards
  EXPECT_EQ(KvOddEvenPages(2, 3, 3), QList<int>{});
}

TEST(TemplateLayout, PrintColumnsAreWholeCharactersAndEndAtTheMargin) {
  // 3 columns of 4, 5, 6 characters; T 10 units wide; 1000 units between margins.
  const QList<int> x = KvPrintColumnPositions({4, 5, 6}, 10, 100, 50, 1150);
  ASSERT_EQ(x.size(), 4);
  // The divisor 19 is each width plus one, 5 + 6 + 7, and one more for the 10 units ahead of x[0].
  EXPECT_EQ(x[0], 110);
  // exact steps 5/19, 6/19, 7/19 of 1000: 263.2, 315.8, 368.4
  EXPECT_EQ(x[1] - x[0], 260);
  EXPECT_EQ(x[2] - x[1], 310);  // carry 3.2 + 5.8 = 9.0: not above 10
  // The last edge is pinned to 1150 - 50, so the last column absorbs the rounding: 420 units
  // against an exact 368.4.
  EXPECT_EQ(x[3], 1100);
  EXPECT_EQ(KvPrintColumnPositions({}, 10, 100, 50, 1150), (QList<int>{1100}));
}

TEST(TemplateLayout, PerMilleX) {
  // 1100 less 100 on each side leaves 900; half of that plus 100 is 550.
  EXPECT_EQ(KvPerMilleX(100, 100, 1100, 500), 550);  // the middle between the margins
  EXPECT_EQ(KvPerMilleX(100, 100, 1100, 0), 100);
}

TEST(TemplateLayout, BlockTextBackslashes) {
  // The literal holds a single backslash, which separates lines; a doubled one yields a backslash
  // in the text.
  EXPECT_EQ(KvSplitBlockText("收费\\金额"), (QStringList{"收费", "金额"}));
  EXPECT_EQ(KvSplitBlockText("收费\\\\金额"), (QStringList{"收费\\金额"}));
  auto width = [](const QString& s) { return int(s.size()) * 10; };
  // Two lines of 20 in a box 100 high: padding 15 above and below each.
  const QList<KvBlockLine> lines = KvLayoutBlockText("ab\\cdef", 0, 0, 100, 100, 20, "MID", width);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].y, 15);
  EXPECT_EQ(lines[1].bandTop, 50);
  EXPECT_EQ(lines[1].y, 65);
  EXPECT_EQ(lines[0].x, 40);
  // LEFT and RIGHT stay 2 units off the box edge: 100 - 20 - 2 = 78.
  EXPECT_EQ(KvLayoutBlockText("ab", 0, 0, 100, 10, 20, "LEFT", width)[0].x, 2);
  EXPECT_EQ(KvLayoutBlockText("ab", 0, 0, 100, 10, 20, "RIGHT", width)[0].x, 78);
  // The text is 100 wide, so right alignment would give 5 + 100 - 100 - 2 = 3; x is held at the
  // box's left edge.
  EXPECT_EQ(KvLayoutBlockText("abcdefghij", 5, 0, 100, 10, 20, "RIGHT", width)[0].x, 5);  // no room
}

TEST(TemplateLayout, TheCacheAnswersForItsPaintOnly) {
  CKvTemplateLayoutCache cache;
  EXPECT_FALSE(cache.IsFilled());
  CKvTemplateLayoutCache::Input in;
  in.rowsPerPage = 20;
  in.charWidth[2] = 9;
  in.textTop = 100;
  in.rowPitch = 22;
  in.firstRow = 40;
  cache.Fill(in);
  EXPECT_TRUE(cache.IsFilledFor(false, 40));
  EXPECT_FALSE(cache.IsFilledFor(true, 40));
  // Rows are placed relative to firstRow: 100 + (41 - 40) * 22.
  EXPECT_EQ(cache.TextRowY(41), 122);
  EXPECT_EQ(cache.CharWidth("FORMFOOT"), 9);
  cache.ClearTextTop();
  EXPECT_FALSE(cache.HasTextTop());
  EXPECT_TRUE(cache.IsFilled());
}

}  // namespace

// The report object: defaults, copies, text blocks, format codes.
#include <gtest/gtest.h>

#include "report/data/kvqrdata.h"
#include "report/data/qrfixture.h"

namespace {

const QChar kSep(1);
const QString kSame = QString(QChar(3));

TEST(KvqrData, NewTableHasOneNodeAndTheDefaults) {
  CKvqrData t;
  EXPECT_EQ(t.m_nRowNum, 0);
  EXPECT_EQ(t.m_nColNum, 0);
  EXPECT_TRUE(t.m_arCell.isEmpty());
  ASSERT_EQ(t.m_arLineStyle.size(), 1);
  ASSERT_EQ(t.m_arLineColor.size(), 1);
  EXPECT_EQ(t.m_arLineStyle[0], (KvqrPair{1, 1}));
  EXPECT_EQ(t.m_arLineColor[0], (KvqrColorPair{0xC0C0C0, 0xC0C0C0}));
  EXPECT_EQ(t.m_rectBound, (KvqrRect{200, 250, 200, 200}));
  EXPECT_EQ(t.m_rectStatic, (KvqrRect{1, 2, 1, 1}));
  EXPECT_EQ(t.m_sizePaper, (KvqrSize{2100, 2970}));
  EXPECT_EQ(t.m_nZoom, 100);
  EXPECT_EQ(t.m_nPrintZoom, 100);
  EXPECT_EQ(t.m_sFormatTag, QStringLiteral("Kvqr-> 1.0"));
  EXPECT_EQ(t.m_nPrintFlags, 0);
  EXPECT_EQ(t.m_varTable.GetCount(), 0);
}

TEST(KvqrData, CopiesLeaveTheVariablesBehind) {
  CKvqrData src = qrtest::MakeTable(2, 2);
  src.m_arCell[3] = QStringLiteral("x");
  src.m_arBkColor[1] = 0x123456;
  src.m_nCurCol = 1;
  src.m_arSelAreas = {KvqrRect{0, 0, 1, 1}};
  src.m_sSumProgram = QStringLiteral("p");
  src.m_varTable.Add(CKvFormulaVar(QStringLiteral("#a"), QStringLiteral("1"), 4, QString()));

  CKvqrData copy(src);
  EXPECT_EQ(copy.m_arCell, src.m_arCell);
  EXPECT_EQ(copy.m_arBkColor, src.m_arBkColor);
  EXPECT_EQ(copy.m_nCurCol, 1);
  EXPECT_EQ(copy.m_arSelAreas, src.m_arSelAreas);
  EXPECT_EQ(copy.m_sSumProgram, QStringLiteral("p"));
  EXPECT_EQ(copy.m_varTable.GetCount(), 0);

  CKvqrData target;
  target.m_varTable.Add(CKvFormulaVar(QStringLiteral("#b"), QStringLiteral("2"), 4, QString()));
  target = src;
  EXPECT_EQ(target.m_arCell, src.m_arCell);
  ASSERT_EQ(target.m_varTable.GetCount(), 1);
  EXPECT_EQ(target.m_varTable.GetAt(0).m_strName, QStringLiteral("#b"));
}

TEST(KvqrData, PasteReturnsTheBlockThatRestoresTheTable) {
  CKvqrData one = qrtest::MakeTable(1, 1);
  one.m_arCell[0] = QStringLiteral("old");
  // Only (0, 0) lies inside a 1 x 1 table: one field, then LF.
  EXPECT_EQ(one.PasteTextBlock(QStringLiteral("a\tb\n"), 0, 0), QStringLiteral("old\n"));
  EXPECT_EQ(one.m_arCell[0], QStringLiteral("a"));

  CKvqrData t = qrtest::MakeTable(3, 3);
  t.m_arCell = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
  const QStringList before = t.m_arCell;
  // A field of character 3 leaves its cell; the block is clipped at the edges.
  const QString block = QStringLiteral("x\t") + kSame + QStringLiteral("\ty\r\nz\tw\tv\n");
  const QString undo = t.PasteTextBlock(block, 1, 1);
  EXPECT_EQ(undo, QStringLiteral("5\t") + kSame + QStringLiteral("\n8\t9\n"));
  EXPECT_EQ(t.m_arCell, (QStringList{"1", "2", "3", "4", "x", "6", "7", "z", "w"}));
  // Pasting the same again changes nothing: character 3 everywhere.
  const QString again = t.PasteTextBlock(block, 1, 1);
  EXPECT_EQ(again, kSame + u'\t' + kSame + u'\n' + kSame + u'\t' + kSame + u'\n');
  t.PasteTextBlock(undo, 1, 1);
  EXPECT_EQ(t.m_arCell, before);
  // Outside the table or an empty block: nothing.
  EXPECT_EQ(t.PasteTextBlock(QStringLiteral("q"), 5, 5), QString());
  EXPECT_EQ(t.m_arCell, before);
}

TEST(KvqrData, ChangedTextBlockCoversTheDifferingCells) {
  CKvqrData a = qrtest::MakeTable(3, 4);
  CKvqrData b = a;
  KvqrRect region{-9, -9, -9, -9};
  EXPECT_EQ(a.GetChangedTextBlock(&b, &region), QString());
  EXPECT_EQ(region, (KvqrRect{3, 2, 0, 0}));

  b.m_arCell[1 * 4 + 1] = QStringLiteral("p");
  b.m_arCell[2 * 4 + 2] = QStringLiteral("q");
  EXPECT_EQ(a.GetChangedTextBlock(&b, &region), QStringLiteral("p\t") + kSame + u'\n' + kSame + QStringLiteral("\tq\n"));
  EXPECT_EQ(region, (KvqrRect{1, 1, 2, 2}));
  // Pasting the block into a gives b's texts there.
  a.PasteTextBlock(a.GetChangedTextBlock(&b, &region), region.left, region.top);
  EXPECT_EQ(a.m_arCell, b.m_arCell);

  // Different sizes: only the common part counts; an empty table gives ""
  // and leaves the region alone.
  CKvqrData small = qrtest::MakeTable(1, 2);
  small.m_arCell[1] = QStringLiteral("r");
  EXPECT_EQ(b.GetChangedTextBlock(&small, &region), QStringLiteral("r\n"));
  EXPECT_EQ(region, (KvqrRect{1, 0, 1, 0}));
  CKvqrData empty;
  region = {7, 7, 7, 7};
  EXPECT_EQ(b.GetChangedTextBlock(&empty, &region), QString());
  EXPECT_EQ(region, (KvqrRect{7, 7, 7, 7}));
}

TEST(KvqrData, FormatCodesUpToAWidth) {
  CKvqrData t;
  KvLogFont font;
  KvColorRef colour = 0;
  const KvColorRef base = 0x000080;
  const QString bold = QStringLiteral("\x1bGABC\x1bHdef");
  struct Case {
    int width;
    int weight;
  } cases[] = {{0, 700}, {3, 700}, {6, 400}, {100, 400}};
  for (const Case& c : cases) {
    t.ApplyFormatCodes(bold, c.width, &font, &colour, nullptr, &base);
    EXPECT_EQ(font.lfWeight, c.weight) << c.width;
  }
  // The base is the default cell font.
  EXPECT_EQ(font.lfFaceName, QStringLiteral("宋体"));
  EXPECT_EQ(font.lfHeight, 14);
  EXPECT_EQ(colour, base);

  // Face, height and colour codes; an empty value changes nothing; a face
  // longer than 31 bytes is cut.
  t.ApplyFormatCodes(QStringLiteral("\x1bO黑体\x1c\x1bP20\x1c\x1bQ255\x1c\x1bP\x1c\x1b" "A\x1b" "Cx"), 0, &font,
                     &colour, nullptr, &base);
  EXPECT_EQ(font.lfFaceName, QStringLiteral("黑体"));
  EXPECT_EQ(font.lfHeight, 20);
  EXPECT_EQ(colour, 255u);
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_EQ(font.lfUnderline, 1);
  t.ApplyFormatCodes(QStringLiteral("\x1bO") + QString(20, QChar(0x4E2D)) + QStringLiteral("\x1c"), 0, &font, &colour);
  EXPECT_EQ(font.lfFaceName, QString(15, QChar(0x4E2D)));

  // ESC P without FS loses only the ESC: the rest is text, the height stays.
  t.ApplyFormatCodes(QStringLiteral("\x1bP20x"), 10, &font, &colour, nullptr, &base);
  EXPECT_EQ(font.lfHeight, 14);
  // A double-byte character that straddles the width is not passed.
  t.ApplyFormatCodes(QStringLiteral("a中\x1bG"), 2, &font, &colour, nullptr, &base);
  EXPECT_EQ(font.lfWeight, 400);
  t.ApplyFormatCodes(QStringLiteral("a中\x1bG"), 3, &font, &colour, nullptr, &base);
  EXPECT_EQ(font.lfWeight, 400);
  t.ApplyFormatCodes(QStringLiteral("a中\x1bGb"), 4, &font, &colour, nullptr, &base);
  EXPECT_EQ(font.lfWeight, 700);
  // A lone ESC, or a code at the very end.
  t.ApplyFormatCodes(QStringLiteral("\x1b"), 5, &font, &colour, nullptr, &base);
  t.ApplyFormatCodes(QStringLiteral("ab\x1bG"), 5, &font, &colour, nullptr, &base);
  EXPECT_EQ(font.lfWeight, 700);
}

TEST(KvqrData, PasswordsAreKeptHashed) {
  const QString stored = CKvqrData::MakeReportPassword(QStringLiteral("秘密"));
  EXPECT_NE(stored, QStringLiteral("秘密"));
  EXPECT_TRUE(CKvqrData::CheckReportPassword(stored, QStringLiteral("秘密")));
  EXPECT_FALSE(CKvqrData::CheckReportPassword(stored, QStringLiteral("秘")));
  // A clear value from an older file still opens.
  EXPECT_TRUE(CKvqrData::CheckReportPassword(QStringLiteral("abc"), QStringLiteral("abc")));
  EXPECT_TRUE(CKvqrData::CheckReportPassword(QString(), QStringLiteral("any")));
  EXPECT_EQ(CKvqrData::MakeReportPassword(QString()), QString());
}

}  // namespace

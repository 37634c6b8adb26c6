#include <gtest/gtest.h>

#include "forms/kvdoc.h"
#include "forms/kvformtotals.h"

namespace {

CKvColumn Col(const QString& type, int kind, int sum, int width = 10, const QString& formula = QString()) {
  CKvColumn c;
  c.m_strType = type;
  c.m_nKind = kind;
  c.m_nSum = sum;
  c.m_nWidth = width;
  c.m_strFormula = formula;
  c.m_nDecimals = 2;
  return c;
}

// A document of a text column and a number column holding 1, 2, ... rows.
std::unique_ptr<CKvDoc> Numbered(int rows) {
  auto doc = std::make_unique<CKvDoc>();
  doc->SetColumns({Col("STRING", 0, 0), Col("NUMBER", 0, 1)});
  for (int i = 1; i <= rows; ++i) {
    doc->AddEmptyRow();
    doc->m_rows.last()[1] = QString::number(i);
  }
  return doc;
}

struct PageCase {
  const char* name;
  int totalRows;
  bool perPage;
  // per page 1..3: the sum shown in total row 0 and in the last total row
  int row0[3];
  int rowLast[3];
  QStringList captions;  // "first-last:text"
};

QStringList CaptionTexts(const KvTotalsPlan& plan, int totalRows, int width) {
  QStringList out;
  for (const KvTotalCaption& c : KvTotalCaptions(plan, totalRows, width))
    out << QStringLiteral("%1-%2:%3").arg(c.firstRow).arg(c.lastRow).arg(c.text);
  return out;
}

// 25 rows at 10 a page, printed.
TEST(FormTotals, PrintedPagesGiveRunningAndPageTotals) {
  const PageCase cases[] = {
      {"one total row: running", 1, false, {55, 210, 325}, {55, 210, 325}, {"0-0:累计"}},
      {"two total rows: page, then running", 2, false, {55, 155, 115}, {55, 210, 325}, {"0-0:合计", "1-1:累计"}},
      {"three total rows", 3, false, {55, 155, 115}, {55, 210, 325}, {"0-0:合计", "1-2:累计"}},
      {"per-page sums", 2, true, {55, 155, 115}, {55, 155, 115}, {"0-1:合计"}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = Numbered(25);
    CKvFormTotals totals(doc.get());
    for (int page = 0; page < 3; ++page) {
      const KvTotalsPlan plan = KvPlanTotals(25, c.totalRows, true, c.perPage, 10, page * 10);
      EXPECT_EQ(CaptionTexts(plan, c.totalRows, 6), c.captions);
      const int last = plan.nSums - 1;
      EXPECT_EQ(plan.firstTotalRow[0], 0);
      EXPECT_EQ(plan.lastTotalRow[last], c.totalRows - 1);
      EXPECT_EQ(totals.DisplayTexts(plan.first[0], plan.end[0])[1], QString::number(c.row0[page]));
      EXPECT_EQ(totals.DisplayTexts(plan.first[last], plan.end[last])[1], QString::number(c.rowLast[page]));
      EXPECT_EQ(totals.DisplayTexts(plan.first[0], plan.end[0])[0], QString());
    }
    // Every row was added once, however many running totals were asked for.
    EXPECT_LE(totals.RowsAdded(), 25 * (c.perPage ? 1 : 2));
  }
}

TEST(FormTotals, ScreenAndSinglePageShowEverythingUnderOneCaption) {
  for (bool printing : {false, true}) {
    const KvTotalsPlan plan = KvPlanTotals(8, 2, printing, false, 10, 0);
    EXPECT_FALSE(plan.bMultiPage);
    EXPECT_EQ(plan.nSums, 1);
    EXPECT_EQ(plan.first[0], 0);
    EXPECT_EQ(plan.end[0], 8);
    EXPECT_EQ(plan.lastTotalRow[0], 1);
    EXPECT_EQ(CaptionTexts(plan, 2, 10), QStringList{"0-1:合  计"});
  }
  // On the screen all rows, whatever page is shown.
  const KvTotalsPlan screen = KvPlanTotals(25, 1, false, false, 10, 20);
  EXPECT_EQ(screen.first[0], 0);
  EXPECT_EQ(screen.end[0], 25);
  EXPECT_EQ(KvPlanTotals(25, 0, true, false, 10, 0).nSums, 0);
  EXPECT_TRUE(KvTotalCaptions(KvPlanTotals(25, 0, false, false, 10, 0), 0, 10).isEmpty());
}

TEST(FormTotals, CaptionGapFollowsTheLabelWidth) {
  EXPECT_EQ(KvTotalCaptionGap(6), QString());
  EXPECT_EQ(KvTotalCaptionGap(7), QString(" "));
  EXPECT_EQ(KvTotalCaptionGap(10), QString("  "));
  EXPECT_EQ(KvTotalCaptionGap(20), QString(5, u' '));
}

// A computed column of sum kind 2 dividing two summed columns shows the
// quotient of the sums; a zero total is empty; a text column gets nothing.
TEST(FormTotals, FormulaSumIsComputedOnTheSums) {
  CKvDoc doc;
  doc.SetColumns({Col("STRING", 0, 0), Col("NUMBER", 0, 1), Col("NUMBER", 0, 1),
                  Col("NUMBER", CKvColumn::kComputed, 2, 10, "#c2/#c3"), Col("NUMBER", 0, 1)});
  const QList<QStringList> rows = {{"a", "1", "1", "1", "0"}, {"b", "3", "1", "3", "0"}};
  for (const QStringList& r : rows) {
    doc.AddEmptyRow();
    doc.m_rows.last() = r;
  }
  CKvFormTotals totals(&doc);
  const QStringList shown = totals.DisplayTexts(0, 2);
  EXPECT_EQ(shown, (QStringList{"", "4", "2", "2", ""}));
  EXPECT_EQ(totals.TotalRow(0, 2).mid(1, 3), (QStringList{"4", "2", "2"}));
}

TEST(FormTotals, CacheFollowsTheDocumentVersion) {
  auto doc = Numbered(4);
  CKvFormTotals totals(doc.get());
  EXPECT_EQ(totals.DisplayTexts(0, 4)[1], "10");
  const qint64 added = totals.RowsAdded();
  EXPECT_EQ(totals.DisplayTexts(0, 4)[1], "10");
  EXPECT_EQ(totals.RowsAdded(), added);  // a repaint adds nothing up again

  doc->SetCellText(0, 1, "TEXT", "100.5");
  EXPECT_EQ(totals.DisplayTexts(0, 4)[1], "109.5");
  doc->AppendRows(1);
  doc->m_rows.last()[1] = "0.5";
  doc->NoteRowsChanged();
  EXPECT_EQ(totals.DisplayTexts(0, 5)[1], "110");
  doc->InsertRows(0, 4, 1);  // the last row out, an empty one in at the top
  EXPECT_EQ(totals.DisplayTexts(0, 5)[1], "109.5");
}

// The export adds its totals line row by row with the same function.
TEST(FormTotals, AddRowToTotalsAddsOnlySummedColumns) {
  CKvDoc doc;
  doc.SetColumns({Col("STRING", 0, 1), Col("NUMBER", 0, 1), Col("NUMBER", 0, 0), Col("NUMBER", 0, 2)});
  doc.AddEmptyRow();
  doc.m_rows.last() = QStringList{"7", "1.25", "3", "4"};
  QList<double> sums;
  EXPECT_EQ(KvAddRowToTotals(&doc, 0, sums), 4);
  EXPECT_EQ(KvAddRowToTotals(&doc, 0, sums), 4);
  EXPECT_EQ(sums, (QList<double>{0, 2.5, 0, 0}));
  EXPECT_EQ(KvSumText(2.5), "2.5");
  EXPECT_EQ(KvSumText(1234567.125), "1234567.125");
  EXPECT_EQ(KvSumText(0), "");
}

}  // namespace

// A document whose rows come from a row source: the count at once, rows
// fetched a block at a time as they are read, formula columns and number
// scaling applied to the rows fetched, texts written kept, and the rows read
// into the document before rows are added.
#include <gtest/gtest.h>

#include "forms/kvdoc.h"
#include "forms/kvformtotals.h"

namespace {

// Row i: "i", "r<i>" and an empty computed cell; counts the rows fetched.
class CountingSource : public CKvRowSource {
 public:
  explicit CountingSource(int n, int* pFetched) : m_n(n), m_pFetched(pFetched) {}
  int RowCount() override { return m_n; }
  // Column 0 summed without reading: 0 + 1 + ... + n-1.
  bool ColumnSum(int column, double* pSum, int* pDecimals) override {
    if (column != 0) return false;
    *pSum = double(m_n) * (m_n - 1) / 2;
    *pDecimals = 0;
    return true;
  }
  void FetchRow(int index, QStringList& row, QString& state) override {
    ++*m_pFetched;
    row[0] = QString::number(index);
    row[1] = QString("r%1").arg(index);
    state[1] = u'1';
  }

 private:
  int m_n;
  int* m_pFetched;
};

class DocRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.m_bAutoDelete = false;
    CKvColumn number = CKvColumn::Number(QStringLiteral("数"), 10, 0);
    CKvColumn text(QStringLiteral("名"), 10, 0);
    CKvColumn computed = CKvColumn::Number(QStringLiteral("倍"), 10, 1);
    computed.m_nKind = CKvColumn::kComputed;
    computed.m_strFormula = QStringLiteral("#c1*2");
    doc.SetColumns({number, text, computed});
  }
  CKvDoc doc;
  int fetched = 0;
};

TEST_F(DocRowsTest, RowsAreFetchedAsTheyAreRead) {
  doc.SetRowSource(std::make_unique<CountingSource>(100000, &fetched));
  EXPECT_TRUE(doc.HasRowSource());
  EXPECT_EQ(doc.GetRowCount(), 100000);
  EXPECT_TRUE(doc.m_rows.isEmpty());
  EXPECT_EQ(fetched, 0);
  doc.CalcFormulaColumns();
  doc.ScaleNumberColumns();

  EXPECT_EQ(doc.GetRow(70000), (QStringList{"70000", "r70000", "140000"}));
  EXPECT_LE(fetched, 256);
  QString text, type;
  int width = 0, decimals = 0;
  doc.GetCellText(99999, 2, "TEXT", text, type, width, decimals);
  EXPECT_EQ(text, "199998");
  EXPECT_EQ(type, "NUMBER");
  EXPECT_LE(fetched, 512);

  // A text written stays when its block is fetched again.
  doc.SetCellText(5, 1, "TEXT", "改");
  doc.GetRow(50000);
  EXPECT_EQ(doc.GetRow(5), (QStringList{"5", "改", "10"}));

  // Rows added: every row read into the document first.
  doc.AppendRows(1);
  EXPECT_FALSE(doc.HasRowSource());
  ASSERT_EQ(doc.m_rows.size(), 100001);
  EXPECT_EQ(doc.m_rows[5], (QStringList{"5", "改", "10"}));
  EXPECT_EQ(doc.m_rowStates[7], "010");
  EXPECT_EQ(doc.m_rows[100000], (QStringList{"", "", ""}));
}

TEST_F(DocRowsTest, ScaledNumbersAndAnEmptySource) {
  QList<CKvColumn> columns = doc.GetColumns();
  columns[0].m_nScale = 2;
  columns[0].m_nDecimals = 1;
  doc.SetColumns(columns);
  doc.SetRowSource(std::make_unique<CountingSource>(3, &fetched));
  doc.ScaleNumberColumns();
  EXPECT_EQ(doc.GetRow(2), (QStringList{"200", "r2", ""}));  // formulas not asked for: left as fetched

  // A source without rows is not kept: the document gets its empty row.
  doc.SetRowSource(std::make_unique<CountingSource>(0, &fetched));
  EXPECT_FALSE(doc.HasRowSource());
  EXPECT_EQ(doc.GetRowCount(), 0);
  doc.AddEmptyRow();
  EXPECT_EQ(doc.GetRowCount(), 1);
}

TEST_F(DocRowsTest, TotalsTakeTheSourcesSumsWhileTheCellsAreAsFetched) {
  QList<CKvColumn> columns = doc.GetColumns();
  columns[2].m_nKind = CKvColumn::kFixed;  // only column 0 is summed then
  columns[2].m_strType = "STRING";
  columns[0].m_nSum = CKvColumn::kSumDown;
  doc.SetColumns(columns);
  doc.SetRowSource(std::make_unique<CountingSource>(1000, &fetched));
  doc.ScaleNumberColumns();
  {
    CKvFormTotals totals(&doc);
    EXPECT_EQ(totals.TotalRow(0, 1000).value(0), "499500");
    EXPECT_EQ(fetched, 0);
    // A part of the rows is added up row by row.
    EXPECT_EQ(totals.TotalRow(0, 10).value(0), "45");
    EXPECT_GT(fetched, 0);
  }
  // A written cell: every row is read.
  doc.SetCellText(999, 0, "TEXT", "0");
  fetched = 0;
  CKvFormTotals totals(&doc);
  EXPECT_EQ(totals.TotalRow(0, 1000).value(0), "498501");
  EXPECT_EQ(fetched, 1000);

  // A column scaled by a power of ten: read row by row.
  columns[0].m_nScale = 1;
  doc.SetColumns(columns);
  doc.SetRowSource(std::make_unique<CountingSource>(4, &fetched));
  doc.ScaleNumberColumns();
  CKvFormTotals scaled(&doc);
  EXPECT_EQ(scaled.TotalRow(0, 4).value(0), "60");
}

}  // namespace

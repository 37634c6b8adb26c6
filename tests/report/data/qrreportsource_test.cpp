// The formula language reads reports through the report module's source:
// report files and reports kept in a data file, by the one reader.
#include <gtest/gtest.h>

#include "formula/kvformulahost.h"
#include "formula/kvqrgrid.h"
#include "report/data/qrfixture.h"
#include "report/data/qrreportsource.h"

namespace {

class QrSource : public ::testing::Test {
 protected:
  void SetUp() override { previous = SetKvReportSource(QrReportSource()); }
  void TearDown() override { SetKvReportSource(previous); }
  CKvReportSource* previous = nullptr;
  QString dir = kvtest::NewTempDir(QStringLiteral("qrsource"));
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(QrSource, GridsLoadReportFilesAndReportPaths) {
  CKvqrData t = qrtest::MakeTable(2, 2);
  t.m_arCell = {QStringLiteral("\x1bG1\x1bH") + QChar(1) + QStringLiteral("f"), QStringLiteral("2"), QString(),
                QStringLiteral("4")};
  ASSERT_TRUE(t.SaveFile(dir + "/r.QJR"));
  ASSERT_TRUE(t.SaveFile(dir + "/r.QZN"));
  CKvQrGrid qjr, qzn;
  ASSERT_TRUE(qjr.Load(dir + "/r.QJR"));
  EXPECT_EQ(qjr.GetRows(), 2);
  EXPECT_EQ(qjr.GetCells(), t.m_arCell);
  QString text = qjr.CellText(0, 0);
  qjr.StripCellCodes(text);
  EXPECT_EQ(text, QStringLiteral("1"));
  ASSERT_TRUE(qzn.Load(dir + "/r.QZN"));
  EXPECT_EQ(qzn.CellText(1, 1), QStringLiteral("4"));
  CKvQrGrid missing;
  EXPECT_FALSE(missing.Load(dir + "/none.QJR"));

  // A report in a data file named by its path; a missing one does not load
  // (the formula then fails with "无此报表！" instead of adding nothing).
  CKvDatabase db;
  const QString file = kvtest::YearLocation(dir, "2026.wtd");
  qrtest::CreateReportFile(&db, file);
  t.m_arCell[3] += QString(QChar(1)) + QChar(1) + QChar(1) + QStringLiteral("99");
  t.SaveToDb(nullptr, false, 3, QStringLiteral("1"), &db);
  CKvQrGrid sub, none;
  ASSERT_TRUE(sub.Load(file + "/3/1"));
  EXPECT_EQ(sub.CellText(1, 1), QStringLiteral("99"));
  EXPECT_FALSE(none.Load(file + "/4"));
}

}  // namespace

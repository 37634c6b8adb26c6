// Report windows opened through the template: new and stored file reports,
// and the question before a changed report is closed.
#include <gtest/gtest.h>

#include <QApplication>

#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrdoctemplate.h"
#include "report/view/kvqrframe.h"
#include "support/testsupport.h"

namespace {

CKvqrData Table(int rows, int cols) {
  CKvqrData t;
  t.m_nRowNum = rows;
  t.m_nColNum = cols;
  const int cells = rows * cols, nodes = (rows + 1) * (cols + 1);
  t.m_arCell.fill(QStringLiteral("x"), cells);
  t.m_arBkColor.fill(0xFFFFFF, cells);
  t.m_arAlign.fill(KvqrPair{0, 0}, cells);
  t.m_arSpanStart.fill(KvqrPair{0, 0}, cells);
  t.m_arSpanEnd.fill(KvqrPair{0, 0}, cells);
  t.m_arNumFormat.fill(KvqrPair{2, 2}, cells);
  t.m_arLineStyle.fill(KvqrPair{1, 1}, nodes);
  t.m_arLineColor.fill(KvqrColorPair{0, 0}, nodes);
  t.m_arColWidth.fill(250, cols);
  t.m_arRowHeight.fill(60, rows);
  return t;
}

TEST(QrDocTemplate, NewAndStoredFileReports) {
  kvtest::MessageBoxRecorder boxes;
  CKvqrDocTemplate tpl;
  auto* fresh = qobject_cast<CKvqrDoc*>(tpl.OpenReport(QString(), false, -1, QString(), false, false));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetTitle(), "新报表文件");
  EXPECT_FALSE(fresh->IsModified());  // 0 x 0 never
  fresh->m_qrData = Table(2, 2);
  EXPECT_TRUE(fresh->IsModified());  // a new report with cells
  ASSERT_EQ(fresh->GetFrames().size(), 1);
  EXPECT_TRUE(qobject_cast<CKvqrChildFrm*>(fresh->GetFrames().first()));

  const QString dir = kvtest::NewTempDir();
  const QString path = dir + "/资产.QJR";
  CKvqrData stored = Table(3, 4);
  ASSERT_TRUE(stored.SaveFile(path));
  auto* doc = qobject_cast<CKvqrDoc*>(tpl.OpenReport(path, false, -1, QString(), false, false));
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->GetTitle(), "资产.QJR");
  EXPECT_EQ(doc->m_qrData.m_nRowNum, 3);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(boxes.Texts().isEmpty());
  tpl.CloseAllDocuments();
}

TEST(QrDocTemplate, AFailedOrCancelledSaveKeepsTheWindow) {
  kvtest::MessageBoxRecorder boxes;
  CKvqrDocTemplate tpl;
  auto* doc = qobject_cast<CKvqrDoc*>(tpl.OpenReport(QString(), true, -1, QString(), false, false));
  ASSERT_TRUE(doc);
  doc->m_qrData = Table(1, 1);
  boxes.Queue(KVID_CANCEL);
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_EQ(boxes.Texts(), QStringList({"新建报表存盘吗？"}));
  boxes.Queue(KVID_YES);  // the save does not happen: the window stays
  EXPECT_FALSE(doc->SaveModified());
  boxes.Queue(KVID_NO);
  EXPECT_TRUE(doc->SaveModified());
  doc->m_bReadOnly = true;  // read-only: never asks
  boxes.Clear();
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_TRUE(boxes.Texts().isEmpty());
  tpl.CloseAllDocuments();
}

}  // namespace

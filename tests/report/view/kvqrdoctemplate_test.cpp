// Report windows opened through the template: new and stored file reports,
// and the question before a changed report is closed.
#include <gtest/gtest.h>

#include <QApplication>

#include "framework/kvmessagebox.h"
#include "data/kvdbhelpers.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrcatalogfixture.h"
#include "report/data/qrsavetabledlg.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrdoctemplate.h"
#include "report/view/kvqrframe.h"
#include "support/testsupport.h"

namespace {

// Builds a table whose arrays have the lengths that its row and column counts demand. Rows come
// first here.
CKvqrData Table(int rows, int cols) {
  CKvqrData t;
  t.m_nRowNum = rows;
  t.m_nColNum = cols;
  // Lines hang on the corner points of the grid and not on the cells, so their arrays are larger:
  // 2 x 3 gives 6 cells but 3 * 4 = 12 nodes.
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

// Opens one new and one stored report through the same template. The recorder takes the place of
// the message boxes, so the test can prove that opening raised none.
TEST(QrDocTemplate, NewAndStoredFileReports) {
  kvtest::MessageBoxRecorder boxes;
  CKvqrDocTemplate tpl;
  auto* fresh = qobject_cast<CKvqrDoc*>(tpl.OpenReport(QString(), false, -1, QString(), false, false));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetTitle(), "新报表文件");
  EXPECT_FALSE(fresh->IsModified());  // 0 x 0 never
  // Filling the cells is enough to count as modified, since the report has never been saved; no
  // change counter is touched.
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
  // The title is the file name without its folder, and the loaded report starts out unmodified.
  EXPECT_EQ(doc->GetTitle(), "资产.QJR");
  EXPECT_EQ(doc->m_qrData.m_nRowNum, 3);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(boxes.Texts().isEmpty());
  tpl.CloseAllDocuments();
}

// SaveModified answers whether the window may close. Cancel and a failed save both give false,
// while No gives true and lets the changes go.
TEST(QrDocTemplate, AFailedOrCancelledSaveKeepsTheWindow) {
  kvtest::MessageBoxRecorder boxes;
  CKvqrDocTemplate tpl;
  auto* doc = qobject_cast<CKvqrDoc*>(tpl.OpenReport(QString(), true, -1, QString(), false, false));
  ASSERT_TRUE(doc);
  // Without cells the new report would not count as modified, and no question would come up.
  doc->m_qrData = Table(1, 1);
  boxes.Queue(KVID_CANCEL);
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_EQ(boxes.Texts(), QStringList({"新建报表存盘吗？"}));
  boxes.Queue(KVID_YES);  // without a data file nothing is saved: the window stays
  EXPECT_FALSE(doc->SaveModified());
  boxes.Queue(KVID_NO);
  EXPECT_TRUE(doc->SaveModified());
  doc->m_bReadOnly = true;  // read-only: never asks
  // Drops the texts recorded so far, so the check below concerns the read-only call alone.
  boxes.Clear();
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_TRUE(boxes.Texts().isEmpty());
  tpl.CloseAllDocuments();
}

}  // namespace

#include "report/data/qrcatalogfixture.h"

namespace {

class QrDocSave : public qrtest::ReportFile {};

// Follows a stored table through open, change, save and reread, and then through a save whose row
// has vanished.
TEST_F(QrDocSave, ANumberedReportIsSavedIntoTheDataFile) {
  kvtest::MessageBoxRecorder boxes;
  CKvqrData master = qrtest::MakeTable(2, 2);
  master.m_sNa = master.m_sTableNa = "资产负债表";
  master.SaveAllToDb(12, QString(), false, &db);

  CKvqrDoc doc;
  // The document is a local variable, so it must not be deleted by anyone else.
  doc.m_bAutoDelete = false;
  doc.m_pDb = &db;
  doc.m_bDatabase = true;
  doc.m_nTableNo = 12;
  ASSERT_TRUE(doc.OnOpenDocument(QString()));
  // Opening is followed by SetPathName, which makes the title from the table number and the name
  // that was loaded.
  doc.SetPathName(QString());
  EXPECT_EQ(doc.GetTitle(), "(12)资产负债表");
  EXPECT_FALSE(doc.IsModified());

  doc.SetCellText(1, 1, "合计");
  // The counter is raised by hand here to mark the report as changed. After the save IsModified is
  // false again.
  doc.m_nChanges[0] = 1;
  ASSERT_TRUE(doc.IsModified());
  boxes.Queue(KVID_YES);
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_FALSE(doc.IsModified());
  CKvqrData reread;
  ASSERT_TRUE(reread.LoadFromDb(12, QString(), false, &db));
  // Index 3 is column 1 of row 1 in a table of two columns.
  EXPECT_EQ(CKvqrDoc::ExtractCellPart(reread.m_arCell[3], 0, false), "合计");

  // The table was deleted from the data file meanwhile: not saved in its
  // place but asked for a number (cancelled here).
  db.Execute("Delete From qrInfo Where nNo=12");
  doc.m_nChanges[0] = 1;
  int asked = 0;
  // Stands in for the dialog. The comma counts the call and then returns false, which means
  // cancelled.
  CKvqrDoc::s_saveTableHook = [&](CKvqrSaveTableDlg&) { return ++asked, false; };
  boxes.Queue(KVID_YES);
  EXPECT_FALSE(doc.SaveModified());
  // The hook is static and refers to the local counter, so it has to go before the test returns.
  CKvqrDoc::s_saveTableHook = nullptr;
  EXPECT_EQ(asked, 1);
  // A cancelled dialog must leave the change counter standing, or the edits would later be dropped
  // without a question.
  EXPECT_TRUE(doc.IsModified());
}

}  // namespace

namespace {

// Save needs cells and a report that may be written. The two storage commands change only where
// the report is kept; the table number and the file path live side by side.
TEST(QrDocCommands, SaveAndTheStorageSwitch) {
  CKvqrDoc doc;
  doc.m_bAutoDelete = false;
  CKvCmdUI save(57603);
  doc.OnUpdateCmdUI(save);
  EXPECT_FALSE(save.IsEnabled());  // no cells
  doc.m_qrData = Table(1, 1);
  CKvCmdUI save2(57603);
  doc.OnUpdateCmdUI(save2);
  EXPECT_TRUE(save2.IsEnabled());
  doc.m_bReadOnly = true;
  CKvCmdUI save3(57603);
  doc.OnUpdateCmdUI(save3);
  EXPECT_FALSE(save3.IsEnabled());

  doc.m_bDatabase = true;
  doc.m_nTableNo = 12;
  doc.m_qrData.m_sNa = "表";
  doc.m_strFilePath = "/r/a.QJR";
  // Switches to file storage and renews the title at once: "a.QJR" takes the place of the numbered
  // title.
  doc.OnCmdMsg(43349);
  EXPECT_FALSE(doc.m_bDatabase);
  EXPECT_EQ(doc.GetTitle(), "a.QJR");
  CKvCmdUI file(43349);
  doc.OnUpdateCmdUI(file);
  EXPECT_EQ(file.GetCheck(), 1);
  // Back to the data file, where the number 12 and the name are still in place.
  doc.OnCmdMsg(32850);
  EXPECT_EQ(doc.GetTitle(), "(12)表");
  EXPECT_EQ(doc.m_nTableNo, 12);  // the other key stays
}

// The first save of a new report asks where it goes; a cancelled or
// refused dialog keeps the window and its changes.
class QrDocFirstSave : public qrtest::ReportFile {
 protected:
  // The test's local variables are gone by now and the hooks refer to them. They are cleared
  // before the documents are closed, so that closing cannot run into them.
  void TearDown() override {
    CKvqrDoc::s_saveTableHook = nullptr;
    CKvqrDoc::s_saveFileHook = nullptr;
    tpl.CloseAllDocuments();
  }
  // Returns a report that has cells but no number or path, so it is modified and its first save
  // must ask. May return null, which the callers check.
  CKvqrDoc* NewReport(bool bDatabase) {
    auto* doc = qobject_cast<CKvqrDoc*>(tpl.OpenReport(QString(), bDatabase, -1, QString(), false, false));
    if (doc) {
      doc->m_pDb = &db;
      doc->m_qrData = Table(2, 3);
    }
    return doc;
  }
  // Declared before the template and therefore destroyed after it, so the recorder is still there
  // while the template goes.
  kvtest::MessageBoxRecorder boxes;
  CKvqrDocTemplate tpl;
};

TEST_F(QrDocFirstSave, DataFileThroughTheSaveTableDialog) {
  // Number 4 is taken now, which the first attempt runs into.
  AddMaster(4, "旧表");
  CKvqrDoc* doc = NewReport(true);
  ASSERT_TRUE(doc);
  QList<int> modes;
  // The hook reads this variable by reference, so changing it between two saves is like typing
  // another number.
  QString entered = "4";  // taken: the dialog's check refuses it
  // Plays the user: fills in the fields and then runs the dialog's own check, whose result decides
  // whether the save goes on.
  CKvqrDoc::s_saveTableHook = [&](CKvqrSaveTableDlg& dlg) {
    modes << dlg.m_nMode;
    dlg.m_fields.sMasterNo = entered;
    dlg.m_fields.sMasterNa = "资产负债表";
    dlg.m_fields.sMasterRpt = "B01";
    return dlg.CheckAndApply();
  };
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 该报表已存在！
  // The refusal ends the save: the report keeps number -1 and its changes.
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_TRUE(boxes.Texts().contains("该报表已存在！"));
  EXPECT_EQ(doc->m_nTableNo, -1);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From qrInfo Where nNo=12"), 0);

  entered = "12";
  boxes.Queue(KVID_YES);
  EXPECT_TRUE(doc->SaveModified());
  // Both attempts opened the dialog in master mode, one refused and one accepted.
  EXPECT_EQ(modes, QList<int>({QR_SAVE_MASTER, QR_SAVE_MASTER}));
  EXPECT_EQ(doc->m_nTableNo, 12);
  EXPECT_EQ(doc->GetTitle(), "(12)资产负债表");
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From qrInfo Where nNo=12"), 1);
  CKvqrData back;
  back.LoadFromDb(12, QString(), false, &db);
  EXPECT_EQ(back.m_nColNum, 3);
  EXPECT_EQ(back.m_srptNo, "B01");

  // A second save writes under the number without asking.
  modes.clear();
  doc->m_nChanges[0] = 1;
  // DoFileSave does not ask whether to save, so no answer is queued. An empty mode list proves
  // that the dialog stayed closed.
  EXPECT_TRUE(doc->DoFileSave());
  EXPECT_TRUE(modes.isEmpty());
}

TEST_F(QrDocFirstSave, FileThroughTheFileDialog) {
  CKvqrDoc* doc = NewReport(false);
  ASSERT_TRUE(doc);
  QString chosen;
  int asked = 0;
  // An empty path stands for a cancelled file dialog. The variable is read at call time, so the
  // first call cancels and the second one chooses.
  CKvqrDoc::s_saveFileHook = [&] {
    ++asked;
    return chosen;
  };
  boxes.Queue(KVID_YES);  // cancelled
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_TRUE(doc->m_strFilePath.isEmpty());
  EXPECT_TRUE(doc->IsModified());

  chosen = kvtest::NewTempDir() + "/月报.QJR";
  boxes.Queue(KVID_YES);
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_EQ(doc->m_strFilePath, chosen);
  EXPECT_EQ(doc->GetTitle(), "月报.QJR");
  EXPECT_FALSE(doc->IsModified());
  CKvqrData back;
  ASSERT_TRUE(back.LoadFile(chosen));
  EXPECT_EQ(back.m_nRowNum, 2);

  // The file is there and writable: saved in place without asking.
  doc->m_nChanges[0] = 1;
  EXPECT_TRUE(doc->DoFileSave());
  // Still the two calls from before, the cancelled one and the accepted one; the save in place
  // added none.
  EXPECT_EQ(asked, 2);
}

}  // namespace

/*
 * Drives the export file-name question through a hook that stands in for the user. Ask installs
 * it, the hook records what the dialog proposes and then picks a name or cancels, and
 * AskExportFileName judges the answer and fills path, type and exportType. The accepted folder and
 * kind are kept under the registry key kKey, so one Ask shapes the proposal of the next. Two
 * further tests use CKvSaveAsDlg directly, for its note label and for rewriting a name when the
 * kind changes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include "support/testsupport.h"
#include "ui/kvsaveasdlg.h"
#include "util/kvregkey.h"

namespace {

const QString kKey = "Software\\RiRove\\22\\A4.6";

class SaveAsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder or kind remembered by an earlier test would change the name and filter expected on
    // first use.
    CKvRegKey::DeleteKeyTree(KVREG_CURRENT_USER, kKey);
    dir = kvtest::NewTempDir("saveas");
  }
  // The hook is static and refers to this fixture, so left set it would outlive the members it
  // writes to.
  void TearDown() override { CKvSaveAsDlg::s_runHook = nullptr; }

  // Runs the export question; the dialog answers with `chosen` (empty: cancel).
  bool Ask(const QString& chosen, QList<int> kinds = {0, 1}) {
    path = "报表";
    // The chosen name is copied because the hook stays installed after this call has returned.
    CKvSaveAsDlg::s_runHook = [&, chosen](CKvSaveAsDlg* dlg) {
      // Read before selectFile, which replaces the proposed name.
      shownFile = dlg->selectedFiles().value(0);
      shownFilter = dlg->selectedNameFilter();
      if (chosen.isEmpty()) return int(QDialog::Rejected);
      dlg->selectFile(chosen);
      return int(QDialog::Accepted);
    };
    return AskExportFileName(&path, &type, &exportType, kinds, kKey);
  }
  QString Setting(const char* name) {
    QString v;
    CKvRegKey::GetString(KVREG_CURRENT_USER, kKey, name, v);
    return v;
  }

  kvtest::MessageBoxRecorder boxes;
  QString dir, path, shownFile, shownFilter;
  int type = -1, exportType = -1;
};

TEST_F(SaveAsTest, FirstUseSuggestsTextInTheHomeFolderAndRemembersTheChoice) {
  ASSERT_TRUE(Ask(dir + "/out.xlsx"));
  EXPECT_EQ(shownFile, QDir::homePath() + "/报表.txt");
  EXPECT_TRUE(shownFilter.startsWith("0 "));
  EXPECT_EQ(path, dir + "/out.xlsx");
  EXPECT_EQ(type, 1);
  EXPECT_EQ(exportType, 1);
  EXPECT_EQ(Setting("SaveAsDir"), dir);
  EXPECT_EQ(Setting("SaveAsType"), "1");

  // The remembered kind preselects its entry and extension.
  ASSERT_TRUE(Ask(dir + "/again.XLSX"));
  EXPECT_EQ(shownFile, dir + "/报表.xlsx");
  EXPECT_TRUE(shownFilter.startsWith("1 "));
  EXPECT_EQ(type, 1);
  EXPECT_FALSE(Ask(""));  // cancel
}

TEST_F(SaveAsTest, TheExtensionDecidesAndOnlyOfferedKindsPass) {
  boxes.Queue(KVID_OK, 2);  // “…”，文件名不正确，没有带正确的扩展（类型）名！
  boxes.Queue(KVID_OK);  // 空文件名！
  struct Case {
    QString chosen;
    bool ok;
    QString message;
  } cases[] = {
      {dir + "/a.doc", false, "“" + dir + "/a.doc”，文件名不正确，没有带正确的扩展（类型）名！"},
      {dir + "/a.mdb", false, "“" + dir + "/a.mdb”，文件名不正确，没有带正确的扩展（类型）名！"},
      {dir + "/ .txt", false, "空文件名！"},
      {dir + "/a.TXT", true, ""},
      {dir + "/a.xls", true, ""},  // written as the workbook it is: a.xlsx
  };
  for (const Case& c : cases) {
    boxes.Clear();
    EXPECT_EQ(Ask(c.chosen), c.ok) << c.chosen.toStdString();
    // With no box shown, value(0) gives an empty string, which matches the empty message of the
    // accepted cases.
    EXPECT_EQ(boxes.Texts().value(0), c.message) << c.chosen.toStdString();
  }
  EXPECT_EQ(path, dir + "/a.xlsx");
  EXPECT_EQ(type, 1);
  // A path naming an existing folder gives false without a message.
  QDir().mkpath(dir + "/folder.txt");
  boxes.Clear();
  EXPECT_FALSE(Ask(dir + "/folder.txt"));
  EXPECT_TRUE(boxes.Texts().isEmpty());
  // Kind 0 is offered and .txt belongs to it, yet the question fails with 3 in the list.
  EXPECT_FALSE(Ask(dir + "/a.txt", {0, 3}));
}

TEST(SaveAsDialog, TheSpreadsheetKindSaysHowItsFilesAreWritten) {
  CKvSaveAsDlg dlg("xlsx", "报表.xlsx", CKvSaveAsDlg::FilterEntry(1) + "|");
  auto* note = dlg.findChild<QLabel*>("kvSpreadsheetNote");
  ASSERT_TRUE(note);
  EXPECT_TRUE(note->text().contains(".xls 文件名存为 .xlsx"));
  CKvSaveAsDlg text("txt", "报表.txt", CKvSaveAsDlg::FilterEntry(0) + "|");
  EXPECT_FALSE(text.findChild<QLabel*>("kvSpreadsheetNote"));
}

TEST(SaveAsDialog, ChangingTheKindRewritesTheName) {
  const QStringList exts = CKvSaveAsDlg::DefaultExtensions();
  // 报表.txt loses its extension to the new one, while 报表.doc keeps .doc as part of the name. An
  // extension that already fits stays as typed, whatever its case, and a leading folder is
  // dropped.
  struct Case {
    QString name;
    int kind;
    QString want;
  } cases[] = {
      {"报表.txt", 1, "报表.xlsx"},   {"报表", 1, "报表.xlsx"},     {"报表.doc", 1, "报表.doc.xlsx"},
      {"报表.XLSX", 1, "报表.XLSX"}, {"/d/报表.xlsx", 0, "报表.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CKvSaveAsDlg::NameForKind(c.name, c.kind, exts), c.want) << c.name.toStdString();

  CKvSaveAsDlg dlg("txt", "报表.txt", CKvSaveAsDlg::FilterEntry(0) + CKvSaveAsDlg::FilterEntry(1) + "|");
  dlg.m_extensions = exts;
  dlg.OnTypeChange("1 Excel文件(*.xlsx)");
  EXPECT_EQ(dlg.TypedFileName(), "报表.xlsx");
  EXPECT_EQ(dlg.defaultSuffix(), "xlsx");
}

}  // namespace

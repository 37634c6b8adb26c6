/*
 * Tests the search for folders that hold yearly data files: first the bare search over a folder
 * tree, then its dialog, and last the log-in dialog that opens it. The fixture builds one tree of
 * suitable and unsuitable year files, and the tests based on it compare the folders and years
 * found with that tree. The disk test needs no tree and asks which file systems would be searched.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListView>
#include <QPushButton>

#include "app/kvaccountset.h"
#include "app/kvbooksearchdlg.h"
#include "app/kvlogtask.h"
#include "app/kvopendatadlg.h"
#include "ui/kvedit.h"
#include "ui/uitestutil.h"
#include "yearfixture.h"

namespace {

using yeartest::ExecuteOn;
using yeartest::MakeYearFile;

class BookSearchTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    KV_FILE_ENGINE_ONLY("the search walks folders for year files");
    for (const char* sub : {"a", "a/sub", "b", "c", "d"}) ASSERT_TRUE(QDir().mkpath(dir + "/" + sub));
    // a: two valid years, and a valid year in a sub-folder.
    MakeYearFile(app, dir + "/a", 2015);
    // Two years in one folder show that the folder is listed once, and they give the dialog a
    // choice between an earlier and a latest year.
    MakeYearFile(app, dir + "/a", 2016);
    MakeYearFile(app, dir + "/a/sub", 2017);
    // b: only a read-only year file; c: a year that differs from its SYSTAB
    // year and a file whose title is not four characters.
    const QString ro = MakeYearFile(app, dir + "/b", 2015);
    QFile::setPermissions(ro, QFileDevice::ReadOwner);
    MakeYearFile(app, dir + "/c", 2015);
    // The file name still says 2015 while SYSTAB now says 2014, so a good file name alone does not
    // qualify it.
    ExecuteOn(dir + "/c/2015.wtd", "Update SYSTAB Set PY=2014");
    MakeYearFile(app, dir + "/c", 2016, "20160.wtd");
    // d: a year file with the extension in capitals, and a link back up
    // that would make the tree endless.
    MakeYearFile(app, dir + "/d", 2018, "2018.WTD");
    QFile::link(dir, dir + "/d/loop");
  }
  void TearDown() override {
    // Undoes the read-only mode set in SetUp before the base TearDown runs.
    QFile::setPermissions(dir + "/b/2015.wtd", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    YearFileTest::TearDown();
  }
};

TEST_F(BookSearchTest, FindsEachFolderWithValidYearFilesOnce) {
  CKvBookSearch search("wtd");
  QStringList entered;
  // The lambda holds entered by reference, so the list has to outlive the search that reports to
  // it.
  search.m_progress = [&](const QString& folder) { entered << folder; };
  search.SearchFolder(dir + "/");
  EXPECT_EQ(search.Folders(), QStringList({dir + "/a", dir + "/a/sub", dir + "/d"}));
  // Progress for every folder entered, each once, the link not followed.
  EXPECT_EQ(entered, QStringList({dir, dir + "/a", dir + "/a/sub", dir + "/b", dir + "/c", dir + "/d"}));

  EXPECT_EQ(CKvBookSearch::ListYears(dir + "/a", "wtd"), QStringList({"2015", "2016"}));
  EXPECT_EQ(CKvBookSearch::ListYears(dir + "/b", "wtd"), QStringList());
  EXPECT_EQ(CKvBookSearch::ListYears(dir + "/c", "wtd"), QStringList());
  // The extension is matched without regard to case: "wtd" finds 2018.WTD, and the answer is the
  // bare year.
  EXPECT_EQ(CKvBookSearch::ListYears(dir + "/d", "wtd"), QStringList({"2018"}));
}

TEST(BookSearchDisks, EveryDiskLeavesOutReadOnlyOpticalAndPseudoFileSystems) {
  struct Case {
    const char* type;
    bool readOnly;
    bool searched;
  } cases[] = {{"ext4", false, true},   {"xfs", false, true},      {"vfat", false, true},
               {"ext4", true, false},   {"proc", false, false},    {"sysfs", false, false},
               {"tmpfs", false, false}, {"overlay", false, false}, {"iso9660", false, false},
               {"udf", false, false},   {"devtmpfs", false, false}, {"", false, false}};
  for (const Case& c : cases)
    EXPECT_EQ(CKvBookSearch::IsSearchedFileSystem(c.type, c.readOnly), c.searched) << c.type;
  // The roots depend on the machine, so the test checks just what must not be among them.
  for (const QString& root : CKvBookSearch::SearchRoots()) {
    EXPECT_FALSE(root.startsWith("/proc")) << root.toStdString();
    EXPECT_FALSE(root.startsWith("/sys")) << root.toStdString();
  }
}

TEST_F(BookSearchTest, DialogSelectsTheOpenFileAndGivesTheChosenPath) {
  ASSERT_TRUE(app.GetAccountSet()->Open(dir + "/a/2015.wtd", "101", false, "wtd"));
  app.SetLogOn(true);
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));

  CKvBookSearchDlg dlg(true);
  dlg.m_pLocation->setText(dir);
  dlg.OnSearch();
  EXPECT_EQ(dlg.GetFolders(), QStringList({dir + "/a", dir + "/a/sub", dir + "/d"}));
  EXPECT_EQ(dlg.m_pLocation->text(), dir + "/a") << "the open file's folder was selected";
  EXPECT_EQ(dlg.SelectedFolderRow(), 0);
  EXPECT_EQ(dlg.GetYears(), QStringList({"2015", "2016"}));
  EXPECT_EQ(dlg.SelectedYear(), "2015");
  EXPECT_TRUE(dlg.m_pSearch->isEnabled());
  EXPECT_FALSE(dlg.m_pLocation->isReadOnly());

  CKvLogEntryArray entries;
  CKvLogTask::ReadEntries(app.GetLogTask()->nTask, &entries, app.GetLogDatabase());
  int searches = 0;
  // The task may hold other entries, so the search is picked out by operation code 4 together with
  // its note.
  for (const CKvLogEntry& e : entries)
    if (e.nTaskID == 4 && e.sNote == "搜索账套") ++searches;
  EXPECT_EQ(searches, 1);

  // Another folder: its years, the latest selected.
  dlg.m_pFolders->setCurrentIndex(dlg.m_pFolders->model()->index(2, 0));
  EXPECT_EQ(dlg.GetYears(), QStringList({"2018"}));
  EXPECT_EQ(dlg.SelectedYear(), "2018");
  EXPECT_TRUE(dlg.CheckAndApply());
  EXPECT_EQ(dlg.GetResultPath(), dir + "/d/2018.WTD") << "the file as it is spelt";
  EXPECT_EQ(dlg.m_strLocation, dir + "/d");

  // A folder without a year selected: the dialog stays, no path.
  dlg.m_pYears->selectionModel()->clearSelection();
  // A refused check must also clear the path left by the successful one above; otherwise a caller
  // could still read 2018.WTD.
  EXPECT_FALSE(dlg.CheckAndApply());
  EXPECT_TRUE(dlg.GetResultPath().isEmpty());
  dlg.m_pFolders->selectionModel()->clearSelection();
  EXPECT_FALSE(dlg.CheckAndApply());
  EXPECT_TRUE(dlg.GetResultPath().isEmpty());
}

TEST_F(BookSearchTest, ALocationWithoutYearFilesListsNothing) {
  CKvBookSearchDlg dlg(true);
  dlg.m_pLocation->setText(dir + "/c");
  dlg.OnSearch();
  EXPECT_TRUE(dlg.GetFolders().isEmpty());
  EXPECT_EQ(dlg.m_pLocation->text(), dir + "/c") << "the location is given back";
  EXPECT_FALSE(dlg.CheckAndApply());
}

TEST_F(BookSearchTest, TheLogInDialogSelectsTheFileFoundBySearching) {
  ASSERT_TRUE(QDir().mkpath(dir + "/empty"));
  // The log-in starts in an empty folder, so the file selected at the end can come from the search
  // alone.
  CKvOpenDataDlg login("101", QString(), dir + "/empty");
  login.show();
  bool answered = false;
  uitest::WhenModal([&](QWidget* w) {
    auto* search = qobject_cast<CKvBookSearchDlg*>(w);
    // A failing ASSERT leaves this lambda and not the test, so answered tells the test whether the
    // right dialog was reached.
    ASSERT_NE(search, nullptr);
    answered = true;
    search->m_pLocation->setText(dir + "/a");
    search->OnSearch();
    search->m_pFolders->setCurrentIndex(search->m_pFolders->model()->index(0, 0));
    search->OnOK();
  });
  login.OnCmdMsg(IDC_LOGIN_SEARCH);
  EXPECT_TRUE(answered);
  QString selected;
  ASSERT_TRUE(login.GetTree()->GetSelectedFilePath(selected));
  // The lambda picked a folder but no year; 2016 follows from the dialog selecting the latest year
  // of a chosen folder.
  EXPECT_EQ(selected, dir + "/a/2016.wtd");
  EXPECT_EQ(login.GetRoot(), dir + "/a");
}

}  // namespace

// The wait splash, the start-up splash and the folder dialog.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <stdexcept>

#include "res/kvresources.h"
#include "support/testsupport.h"
#include "ui/kvfolderdlg.h"
#include "ui/kvwaitsplash.h"

namespace {

TEST(WaitSplash, LivesExactlyAsLongAsItsScope) {
  // QPointer becomes null when its widget is destroyed, which lets the test see the window's end
  // after the splash is gone.
  QPointer<QWidget> window;
  try {
    CKvWaitSplash splash;
    window = splash.GetWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), KvLoadBitmap(IDB_WAIT_SPLASH).size());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    splash.Hide();
    EXPECT_FALSE(window->isVisible());
    splash.Show();
    EXPECT_TRUE(window->isVisible());
    // Unwinding destroys the splash before the handler is entered, so its destructor alone must
    // delete the window and restore the cursor.
    throw std::runtime_error("failed half way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(window);
  // Null means that the override cursor stack is empty: the extra Hide and Show must not leave a
  // cursor behind.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(StartupSplash, TakesThePicturesSizeAndTheScreensCentre) {
  CKvSplashDlg splash;
  splash.show();
  EXPECT_EQ(splash.size(), KvLoadBitmap(IDB_STARTUP_SPLASH).size());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The tolerance absorbs the rounding of integer centres, a pixel or so in each direction.
  EXPECT_LE((splash.geometry().center() - screen.center()).manhattanLength(), 2);
}

class FolderDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { root = kvtest::NewTempDir("folders"); }
  // Runs the dialog's OK with the edit holding `path`; true when it closed.
  bool Confirm(CKvFolderDlg& dlg, const QString& path) {
    static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FOLDER_PATH))->setText(path);
    // Called directly, so any message box is answered within this call; tests must queue their
    // answers beforehand, in the order the boxes appear.
    dlg.OnOK();
    return !dlg.isVisible() && dlg.result() == IDOK;
  }
  QString root;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(FolderDlgTest, ShowsTheGivenPathAndFollowsTheTreesSelection) {
  QDir().mkpath(root + "/a/b");
  CKvFolderDlg dlg(root);
  dlg.show();
  auto* edit = static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FOLDER_PATH));
  auto* tree = static_cast<CKvFolderTree*>(dlg.GetDlgItem(IDC_FOLDER_TREE));
  EXPECT_EQ(edit->text(), root);
  ASSERT_GT(tree->topLevelItemCount(), 0);
  QTreeWidgetItem* home = tree->topLevelItem(0);
  EXPECT_EQ(CKvFolderTree::ItemPath(home), QDir::homePath());
  EXPECT_TRUE(home->isExpanded());
  // Selecting a folder puts its path in the field.
  QTreeWidgetItem* child = home->child(0);
  // The tree starts at the home folder, not at root, so the test needs at least one folder there
  // to select.
  ASSERT_NE(child, nullptr);
  tree->setCurrentItem(child);
  EXPECT_EQ(edit->text(), CKvFolderTree::ItemPath(child));
  EXPECT_EQ(dlg.m_sFolder, CKvFolderTree::ItemPath(child));
}

TEST_F(FolderDlgTest, FoldersAreListedAsTheyAreOpened) {
  QDir().mkpath(root + "/x/y");
  QDir().mkpath(root + "/.hidden");
  QDir().mkpath(root + "/empty");
  QFile(root + "/file.txt").open(QIODevice::WriteOnly);
  CKvFolderTree tree;
  QTreeWidgetItem* item = new QTreeWidgetItem(&tree);
  // An item carries its path in UserRole and shows an expander before it has children; expanding
  // it is what reads the disk.
  item->setData(0, Qt::UserRole, root);
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(item->childCount(), 0);
  item->setExpanded(true);
  QStringList names;
  for (int i = 0; i < item->childCount(); ++i) names << item->child(i)->text(0);
  // Hidden folders are listed, plain files are not, and the order is by name.
  EXPECT_EQ(names, QStringList({".hidden", "empty", "x"}));
  EXPECT_EQ(item->child(1)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  // The expander shows whether a folder has subfolders: "empty" has none, "x" holds "y". Yet "x"
  // has no child items until it is opened itself.
  EXPECT_EQ(item->child(2)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(item->child(2)->childCount(), 0);
}

TEST_F(FolderDlgTest, EmptyPathAndFilePathAreRefused) {
  boxes.Queue(KVID_OK);  // 没有指定文件夹名！
  boxes.Queue(KVID_OK);  // 文件名已存在！
  QFile(root + "/file.txt").open(QIODevice::WriteOnly);
  CKvFolderDlg dlg(root);
  dlg.show();
  // A refusal leaves the dialog open, so the same one can take the second path.
  EXPECT_FALSE(Confirm(dlg, ""));
  EXPECT_FALSE(Confirm(dlg, root + "/file.txt"));
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(boxes.Calls().size(), 2);
  EXPECT_EQ(boxes.Calls()[0].text, "没有指定文件夹名！");
  EXPECT_EQ(boxes.Calls()[1].text, "文件名已存在！");
  // The mask limits the comparison to the icon bits, so the box's other flags do not matter here.
  EXPECT_EQ(boxes.Calls()[1].type & 0xF0, unsigned(KVMB_ICONERROR));
}

TEST_F(FolderDlgTest, AnExistingFolderIsTakenAsItIs) {
  // No answer is queued, since an existing folder must be accepted without a question.
  CKvFolderDlg dlg("");
  dlg.show();
  EXPECT_TRUE(Confirm(dlg, root));
  EXPECT_EQ(dlg.GetFolder(), root);
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(FolderDlgTest, AMissingChainIsCreatedOnYesAndReturnedOnNo) {
  // Three levels are missing, and a single Yes creates them all.
  const QString deep = root + "/n1/n2/n3";
  {
    boxes.Queue(KVID_YES);
    CKvFolderDlg dlg("");
    dlg.show();
    EXPECT_TRUE(Confirm(dlg, deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    ASSERT_EQ(boxes.Calls().size(), 1);
    EXPECT_EQ(boxes.Calls()[0].text, "文件夹“" + deep + "”不存在，要创建它吗？");
    EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_ICONQUESTION | KVMB_YESNO));
  }
  boxes.Clear();
  boxes.Queue(KVID_NO);
  CKvFolderDlg dlg("");
  dlg.show();
  // No still closes the dialog with IDOK and returns the path, so a caller of GetFolder must be
  // ready for a folder that does not exist.
  EXPECT_TRUE(Confirm(dlg, root + "/other"));
  EXPECT_EQ(dlg.GetFolder(), root + "/other");
  EXPECT_FALSE(QFileInfo::exists(root + "/other"));
}

TEST_F(FolderDlgTest, AFolderThatCannotBeCreatedKeepsTheDialogOpen) {
  QFile(root + "/file.txt").open(QIODevice::WriteOnly);
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 创建文件夹失败！
  CKvFolderDlg dlg("");
  dlg.show();
  // A plain file stands where the parent folder would be, so creation fails whatever the
  // permissions. The question comes first, then the error.
  EXPECT_FALSE(Confirm(dlg, root + "/file.txt/sub"));
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(boxes.Calls().size(), 2);
  EXPECT_EQ(boxes.Calls()[1].text, "创建文件夹失败！");
}

TEST_F(FolderDlgTest, EnterInTheFieldConfirms) {
  CKvFolderDlg dlg(root);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  auto* edit = dlg.GetDlgItem(IDC_FOLDER_PATH);
  edit->setFocus();
  // The key goes to the field, not to the dialog, and must still reach OK. As root exists, no box
  // interrupts it.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.GetFolder(), root);
}

}  // namespace

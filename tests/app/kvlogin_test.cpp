// The log-in: the year-file tree, the log-in dialog's checks, the version
// stamp, deleting a data file, and whole log-ins run offscreen.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

#include "app/kvaccountset.h"
#include "app/kvlogtask.h"
#include "app/kvnewyeardlg.h"
#include "app/kvopendatadlg.h"
#include "app/kvoperator.h"
#include "util/kvpasswordwork.h"
#include "app/kvwtapp.h"
#include "app/yearfixture.h"
#include "data/syscsrecord.h"
#include "ui/kvedit.h"
#include "ui/uitestutil.h"
#include "util/kvpathname.h"
#include "util/kvregkey.h"

namespace {

using yeartest::ExecuteOn;
using yeartest::MakeYearFile;

// Leaves an empty file at the path, making its folders first. An existing file would lose its
// contents, since WriteOnly truncates. The QFile closes itself at the end of the function.
void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
}

// The texts of the tree, one line per item, indented by level.
std::string TreeText(const QStandardItemModel* model) {
  QString out;
  // A std::function, as a lambda held in auto could not call itself by name. An item is written
  // before its children, so the text reads top-down like the tree; level 2 gives an indent of four
  // spaces.
  std::function<void(const QStandardItem*, int)> walk = [&](const QStandardItem* item, int level) {
    out += QString(level * 2, u' ') + item->text() + u'\n';
    for (int i = 0; i < item->rowCount(); ++i) walk(item->child(i), level + 1);
  };
  for (int i = 0; i < model->rowCount(); ++i) walk(model->item(i), 0);
  return out.toStdString();
}

// Fixture for the log-in tests. They either drive a shown dialog directly through Dialog() and
// LogIn(), or let the program run its own modal dialog with a uitest::WhenModal handler. Message
// boxes go to the recorder, so a test queues the answers before the step that raises the boxes and
// compares the texts afterwards.
class LoginTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    // A log-in writes its file, operator and root for the next start. Removing the registry file
    // keeps one test's log-in from presetting the dialog of the next.
    QFile::remove(CKvRegKey::RegistryFilePath());
  }
  void TearDown() override {
    // A successful log-in makes the year file's folder the current directory. The process has to
    // leave it before the base class winds up the test.
    QDir::setCurrent(kvtest::TempRoot());
    YearFileTest::TearDown();
  }
  // A dialog shown on a preset file and operator.
  std::unique_ptr<CKvOpenDataDlg> Dialog(const QString& opno, const QString& path, const QString& root) {
    // The dialog is shown without exec(), so the call returns at once and the test can work its
    // controls and call its handlers itself.
    auto dlg = std::make_unique<CKvOpenDataDlg>(opno, path, root);
    dlg->show();
    return dlg;
  }
  // Reads the entries in list order, which the tests rely on when they pick an operator by index:
  // 0 is 101 and 1 is 102 in a new year file.
  QStringList Entries(CKvOpenDataDlg& dlg) {
    QStringList out;
    for (int i = 0; i < dlg.GetOperatorList()->count(); ++i) out << dlg.GetOperatorList()->itemText(i);
    return out;
  }
  // Runs OK with the password typed; true when the dialog closed with IDOK.
  bool LogIn(CKvOpenDataDlg& dlg, const QString& password) {
    // The password is set even when it is empty, so text left from an earlier try on the same
    // dialog is replaced. A refused log-in does not give IDOK, so the same dialog can be tried
    // again.
    dlg.GetPasswordEdit()->setText(password);
    dlg.OnOK();
    return dlg.result() == IDOK;
  }
  // The texts shown, one per line (readable when a comparison fails).
  std::string Texts() const { return boxes.Texts().join("\n--\n").toStdString(); }
  // Joins the expected texts with the same separator as Texts(), so both sides of a comparison are
  // built alike.
  static std::string T(const QStringList& l) { return l.join("\n--\n").toStdString(); }
  // Records the boxes raised during the test and answers them from the queue in order. A test with
  // several boxes must queue its answers in the order in which the boxes appear.
  kvtest::MessageBoxRecorder boxes;
};

// ---- Tree and selection path --------------------------------------------------

TEST_F(LoginTest, TreeHoldsOnlyBranchesLeadingToYearFiles) {
  KV_FILE_ENGINE_ONLY("the folders of a file system");
  const QString root = dir + "/root";
  for (const char* sub : {"/a", "/b", "/deep/one/two"}) ASSERT_TRUE(QDir().mkpath(root + sub));
  MakeYearFile(app, root, 2016);
  MakeYearFile(app, root + "/b", 2015);
  // Three names that must not count as year files: a wrong extension, a two-digit year, and a year
  // with a letter in it. The folder "only" holds nothing else, so it must be missing from the tree
  // altogether.
  Touch(root + "/only/2016.txt");
  Touch(root + "/only/16.wtd");
  Touch(root + "/only/20x6.wtd");
  ASSERT_TRUE(QDir().mkpath(root + "/deep/one/two"));
  MakeYearFile(app, root + "/deep/one/two", 2014);
  // The copy still holds the year 2016 inside, yet the tree is expected to show 2017: the item
  // text comes from the file name. The upper-case extension must match "wtd" as well.
  QFile::copy(root + "/2016.wtd", root + "/a/2017.WTD");

  CBookDirTree tree;
  tree.SetExtension("wtd");
  tree.m_strRoot = root;
  // The path is given as item texts from the root down, with the file in its displayed form "2014
  // 年" and not as "2014.wtd". It is set before Refill(), which selects the item it leads to.
  tree.m_selectionPath = {root, "deep", "one", "two", "2014 年"};
  tree.Refill();
  EXPECT_EQ(TreeText(tree.GetModel()), (root + "\n"
                                              "  2016 年\n"
                                              "  a\n"
                                              "    2017 年\n"
                                              "  b\n"
                                              "    2015 年\n"
                                              "  deep\n"
                                              "    one\n"
                                              "      two\n"
                                              "        2014 年\n").toStdString());
  QString path;
  ASSERT_TRUE(tree.GetSelectedFilePath(path));
  EXPECT_EQ(path, root + "/deep/one/two/2014.wtd");
  // The selected year file carries image 3 and the root image 0; further down, an expanded folder
  // carries image 2.
  EXPECT_EQ(tree.currentIndex().data(CBookDirTree::kImageRole).toInt(), 3);
  EXPECT_EQ(tree.GetModel()->item(0)->data(CBookDirTree::kImageRole).toInt(), 0);
  // The real name of the file, whatever the case of its extension.
  EXPECT_EQ(tree.ItemPath(tree.GetModel()->item(0)->child(1)->child(0)->index()), root + "/a/2017.WTD");
  // A folder item is no file.
  tree.setCurrentIndex(tree.GetModel()->item(0)->child(1)->index());
  EXPECT_FALSE(tree.GetSelectedFilePath(path));

  // Expanded first-level folders stay expanded after a refill, with image 2.
  const QModelIndex b = tree.GetModel()->item(0)->child(2)->index();
  // Child 0 of the root is the 2016 file, so the folders a, b and deep are children 1, 2 and 3.
  // Folder b is expanded while a stays the current item, which lets the refill be tested for both
  // states separately.
  tree.expand(b);
  EXPECT_EQ(b.data(CBookDirTree::kImageRole).toInt(), 2);
  tree.Refill();
  // The index is looked up again because a refill may replace the items, and an index taken before
  // it cannot be relied on.
  const QModelIndex b2 = tree.GetModel()->item(0)->child(2)->index();
  EXPECT_TRUE(tree.isExpanded(b2));
  EXPECT_EQ(b2.data(CBookDirTree::kImageRole).toInt(), 2);
  // The selection followed the user to folder "a".
  EXPECT_EQ(tree.currentIndex().data().toString(), "a");
}

TEST_F(LoginTest, SelectionPathFromAFilePath) {
  KV_FILE_ENGINE_ONLY("the folders of a file system");
  const QString root = dir + "/r";
  ASSERT_TRUE(QDir().mkpath(root + "/sub"));
  MakeYearFile(app, root + "/sub", 2016);
  Touch(root + "/sub/notes.txt");
  // The expected list follows the path from the root down as far as it leads to something the tree
  // would show. A file with another extension ends at its folder, a missing folder ends at its
  // parent, and a path outside the root gives an empty list. Backslashes separate folders too, and
  // a slash at the end of the root is dropped.
  struct Case {
    QString path, root;
    QStringList expected;
  } cases[] = {
      {root + "/sub/2016.wtd", root, {root, "sub", "2016 年"}},
      {root.toUpper() + "/SUB/2016.wtd", root + "/", {root}},  // names are compared as the file system does
      {root + "/sub/2016.wtd", dir + "/other", {}},
      {root + "/sub/notes.txt", root, {root, "sub"}},
      {root + "/missing/2016.wtd", root, {root}},
      {root + "\\sub\\2016.wtd", root, {root, "sub", "2016 年"}},
  };
  // The path is printed with a failure, since the loop would not otherwise tell which case went
  // wrong.
  for (const Case& c : cases)
    EXPECT_EQ(CKvOpenDataDlg::BuildSelectionPath(c.path, c.root, "wtd"), c.expected) << c.path.toStdString();
}

// ---- Operators ------------------------------------------------------------------

TEST_F(LoginTest, OperatorListFollowsThePresetNumber) {
  // A new year file already holds the operators 101 and 102; the insert below adds a third, so
  // that the preset one is neither the first nor the second entry.
  const QString path = MakeYearFile(app, dir, 2016);
  ExecuteOn(path, "Insert Into OPR(OPNO,NA,PSD) Values('103','张三','')");
  {
    auto dlg = Dialog("103", path, dir);
    EXPECT_EQ(Entries(*dlg), QStringList({"101 管理员", "102 ×××", "103 张三"}));
    EXPECT_EQ(dlg->GetOperatorList()->currentText(), "103 张三");
    EXPECT_EQ(dlg->focusWidget(), dlg->GetPasswordEdit());
    // Another operator empties the password; the preset one keeps it.
    dlg->GetPasswordEdit()->setText("abc");
    // The list closes with the same operator still chosen, so the typed text must survive.
    dlg->OnOperatorCloseUp();
    EXPECT_EQ(dlg->GetPasswordEdit()->text(), "abc");
    // Changing the index from code opens and closes no drop-down list, so the close-up handler is
    // called by hand after it.
    dlg->GetOperatorList()->setCurrentIndex(0);
    dlg->OnOperatorCloseUp();
    EXPECT_EQ(dlg->GetPasswordEdit()->text(), "");
  }
  {
    // The remembered operator is gone: the second entry.
    auto dlg = Dialog("109", path, dir);
    EXPECT_EQ(dlg->GetOperatorList()->currentText(), "102 ×××");
  }
  // With one operator left there is no second entry to fall back on. An unknown number then
  // selects nothing, and the focus must not go to the password.
  ExecuteOn(path, "Delete From OPR Where OPNO<>'101'");
  {
    auto dlg = Dialog("109", path, dir);
    EXPECT_EQ(Entries(*dlg), QStringList({"101 管理员"}));
    EXPECT_EQ(dlg->GetOperatorList()->currentIndex(), -1);
    EXPECT_NE(dlg->focusWidget(), dlg->GetPasswordEdit());
  }
  // A path outside the root makes its folder the root.
  if (kvtest::YearsOnServer()) return;  // (a server's year is listed beside the root)
  // An empty number behaves differently from an unknown one: it selects the first entry, 101,
  // where 109 above selected the second. The root given does not contain the file, so the file's
  // own folder takes its place.
  auto dlg = Dialog("", path, dir + "/elsewhere/");
  EXPECT_EQ(dlg->GetRoot(), dir);
  EXPECT_EQ(dlg->GetOperatorList()->currentText(), "101 管理员");
}

// ---- Log-in checks --------------------------------------------------------------

TEST_F(LoginTest, PasswordIsTestedUnlessTheSameOperatorChangesFiles) {
  // Two wrong passwords are typed in this test, "pw2" in the first dialog and "x" in the second,
  // and both raise this box.
  boxes.Queue(KVID_OK, 2);  // 操作员口令不正确！
  const QString path = MakeYearFile(app, dir, 2016);
  ExecuteOn(path, "Update OPR Set PSD='" + CKvOperatorRec::MakeStoredPassword("pw1") + "' Where OPNO='102'");
  auto dlg = Dialog("102", path, dir);
  // The refusal leaves the dialog open with the focus on the password, so the right password can
  // follow in the same dialog.
  EXPECT_FALSE(LogIn(*dlg, "pw2"));
  EXPECT_EQ(Texts(), T(QStringList({"操作员口令不正确！"})));
  EXPECT_EQ(boxes.Calls().last().type, unsigned(KVMB_ICONWARNING));
  EXPECT_EQ(dlg->focusWidget(), dlg->GetPasswordEdit());
  EXPECT_TRUE(LogIn(*dlg, "pw1"));
  EXPECT_EQ(dlg->GetAccountSet()->GetOperatorNo(), "102");
  EXPECT_EQ(dlg->GetAccountSet()->GetFilePath(), path);
  // The dialog hands over the path and the operator but leaves the year database closed. Opening
  // it for work is up to the program, as the whole log-ins below show.
  EXPECT_FALSE(dlg->GetAccountSet()->GetDatabase()->IsOpen());
  if (!kvtest::YearsOnServer()) EXPECT_EQ(QDir::currentPath(), dir);

  // Already logged in as this operator: an empty password passes, any text is tested.
  CKvOperatorRec prev;
  // The operator's record is read straight from the file, so that it carries the stored password
  // as a running program would have it. The database is closed again before the next dialog looks
  // at the file.
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, path));
  ASSERT_TRUE(CKvOperatorRec::Load("102", &prev, &db));
  db.Close();
  auto again = std::make_unique<CKvOpenDataDlg>("102", path, dir);
  // Makes the dialog one of a re-log-in by operator 102. The stored password is still "pw1", so
  // the empty password below passes because of this record and not because none is set.
  again->m_prevOperator = prev;
  again->show();
  boxes.Clear();
  EXPECT_FALSE(LogIn(*again, "x"));
  EXPECT_TRUE(LogIn(*again, ""));
  EXPECT_EQ(Texts(), T(QStringList({"操作员口令不正确！"})));
}

// A password stored in the older one-round form (or in clear) still logs
// in, and that log-in stores it in the slow form; a wrong one changes
// nothing.
TEST_F(LoginTest, AnOlderPasswordFormIsReplacedAtTheNextLogIn) {
  // One box for the wrong password in each of the two rounds of the loop, the one-round form and
  // the password in clear.
  boxes.Queue(KVID_OK, 2);  // 操作员口令不正确！
  const QString path = MakeYearFile(app, dir, 2016);
  // "pw1" under salt "0123456789abcdef" in the one-round form.
  const QString oneRound = "$S1$0123456789abcdef$" +
      QString::fromLatin1(QCryptographicHash::hash("0123456789abcdefpw1", QCryptographicHash::Sha256).toHex());
  // Opens the file anew on each call, so the value compared is what the log-in really wrote to the
  // file and not something the dialog still holds.
  auto stored = [&] {
    CKvDatabase db;
    CKvOperatorRec r;
    EXPECT_TRUE(OpenDataFile(&db, path));
    EXPECT_TRUE(CKvOperatorRec::Load("102", &r, &db));
    return r.m_strPassword;
  };
  for (const QString& old : {oneRound, QString("pw1")}) {
    ExecuteOn(path, "Update OPR Set PSD='" + old + "' Where OPNO='102'");
    auto dlg = Dialog("102", path, dir);
    EXPECT_FALSE(LogIn(*dlg, "pw2"));
    EXPECT_EQ(stored(), old);
    EXPECT_TRUE(LogIn(*dlg, "pw1"));
    // The stored text must start with "$P2$" and the iteration count. The count is asked of the
    // program, so the test stays valid when it changes. The checks after it prove that the
    // rewritten form still stands for "pw1" and for no looser match such as "pw2".
    const QString now = stored();
    EXPECT_TRUE(now.startsWith(QString("$P2$%1$").arg(KvPasswordIterations()))) << now.toStdString();
    EXPECT_TRUE(CKvOperatorRec::IsCurrentForm(now));
    EXPECT_TRUE(CKvOperatorRec::CheckPassword(now, "pw1"));
    EXPECT_FALSE(CKvOperatorRec::CheckPassword(now, "pw2"));
  }
}

TEST_F(LoginTest, RefusalsKeepTheDialogOpen) {
  boxes.Queue(KVID_OK);  // 未选择操作员！
  boxes.Queue(KVID_OK);  // 不是有效的年度数据文件！
  const QString path = MakeYearFile(app, dir, 2016);
  auto dlg = Dialog("", path, dir);
  // The year file is selected in the tree here, so the missing operator is the one thing wrong.
  dlg->GetOperatorList()->setCurrentIndex(-1);
  EXPECT_FALSE(LogIn(*dlg, ""));
  // The root item is a folder, so no file is selected any more. The refusal must now speak of the
  // file and not of the operator.
  dlg->GetTree()->setCurrentIndex(dlg->GetTree()->GetModel()->item(0)->index());
  EXPECT_FALSE(LogIn(*dlg, ""));
  EXPECT_EQ(Texts(), T(QStringList({"未选择操作员！", "不是有效的年度数据文件！"})));
}

TEST_F(LoginTest, AFileThatCannotBeReadSaysSoInsteadOfAskingForAnOperator) {
  boxes.Queue(KVID_OK);  // 无法打开此文件！
  const QString path = dir + "/2017.wtd";
  QFile junk(path);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // The name is that of a valid year file, so the tree lists and selects it. Its contents are no
  // database, so it fails when its operators are read, and the list stays empty.
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  auto dlg = Dialog("", path, dir);
  QString selected;
  ASSERT_TRUE(dlg->GetTree()->GetSelectedFilePath(selected));
  EXPECT_EQ(dlg->GetOperatorList()->count(), 0);
  EXPECT_FALSE(LogIn(*dlg, ""));
  // An empty operator list alone would lead to the message about choosing an operator; the cause
  // must win. The expected text is taken from the account set itself, so its wording stands in one
  // place.
  EXPECT_EQ(Texts(), T(QStringList({CKvAccountSet().OpenErrorText(CKvAccountSet::errCannotOpen)})));
}

TEST_F(LoginTest, VersionStampDecidesWhetherAFileOpens) {
  const QString path = MakeYearFile(app, dir, 2016);
  // Writes the stamp as two rows under CS 9133: row 1 has the marker in CSNA and the version in
  // CSVAL, row 2 has the product name. Both are deleted first, so nothing is carried over between
  // cases. A null QString leaves its row out, which is not the same as an empty text.
  auto stamp = [&](const QString& na, const QString& val, const QString& product) {
    ExecuteOn(path, "Delete From SysCsTab Where CS=9133");
    if (!val.isNull()) ExecuteOn(path, "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9133,1,'" + na + "','" + val + "')");
    if (!product.isNull())
      ExecuteOn(path, "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9133,2,'','" + product + "')");
  };
  // The program's version is 7.22. The major number decides first: 8.1 is too new although 1 is
  // below 22, and 6.30 is old although 30 is above 22. A newer file is refused outright, an older
  // one opens on a yes, and a file without a stamp counts as older. Marker 2 brings a notice but
  // does not stop the log-in. Spaces and tabs between the numbers may be mixed.
  struct Case {
    QString na, val, product;
    int answer;
    bool opens;
    QStringList texts;
  } cases[] = {
      {"0", "7   22", "（x版）", KVID_OK, true, {}},
      {"0", "7   23", "（新版）", KVID_OK, false, {"这是高版本软件“（新版）”创建的数据文件,不能打开！"}},
      {"0", "8   1", QString(), KVID_OK, false, {"这是高版本软件“”创建的数据文件,不能打开！"}},
      {"0", "6   30", "（旧版）", KVID_NO, false, {"这是低版本软件“（旧版）”创建的数据文件，要升级数据吗？"}},
      {"0", "6   30", "（旧版）", KVID_CANCEL, false, {"这是低版本软件“（旧版）”创建的数据文件，要升级数据吗？"}},
      {"0", "6   30", "（旧版）", KVID_YES, true, {"这是低版本软件“（旧版）”创建的数据文件，要升级数据吗？"}},
      {QString(), QString(), QString(), KVID_YES, true, {"这是低版本软件“”创建的数据文件，要升级数据吗？"}},
      {"2", "7  \t22", QString(), KVID_OK, true,
       {"此文件中的数据原来是SQL Server数据库格式的，用此版软件打开后，需要手工修改部份公式，方可正常使用！"}},
  };
  for (const Case& c : cases) {
    stamp(c.na, c.val, c.product);
    // A case that opens the file also closes its dialog, so each case needs a new one.
    auto dlg = Dialog("101", path, dir);
    boxes.Clear();
    if (!c.texts.isEmpty()) boxes.Queue(c.answer);
    EXPECT_EQ(LogIn(*dlg, ""), c.opens) << c.val.toStdString();
    EXPECT_EQ(Texts(), T(c.texts)) << c.val.toStdString();
  }
  // The result gives the side of the stamp: 6.30 against 7.22 is -1, 7.23 against 7.22 is 1. The
  // leading 0 in the braces is the marker.
  EXPECT_EQ(KvCompareVersion({0, 6, 30, {}}, 7, 22), -1);
  EXPECT_EQ(KvCompareVersion({0, 7, 23, {}}, 7, 22), 1);
}

TEST_F(LoginTest, VersionStampIsWrittenInTheProgramsForm) {
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, MakeYearFile(app, dir, 2016)));
  // A row with another marker and an older version is put in first. The write must leave one row
  // with marker 0 and version 7.22, not add a second beside it.
  db.Execute("Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9133,1,'3','6   1')");
  KvWriteVersionStamp(&db, 7, 22, "（晴川宇收费软件A4.6.22版）");
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From SysCsTab Where CS=9133 And CSN=1"), 1);
  EXPECT_EQ(QueryText(&db, "Select CsVal From SysCsTab Where CS=9133 And CSN=1"), "7   22");
  EXPECT_EQ(QueryText(&db, "Select CsNa From SysCsTab Where CS=9133 And CSN=1"), "0");
  EXPECT_EQ(QueryText(&db, "Select CsVal From SysCsTab Where CS=9133 And CSN=2"), "（晴川宇收费软件A4.6.22版）");
  const KvVersionStamp s = KvReadVersionStamp(&db);
  EXPECT_EQ(s.marker, 0);
  EXPECT_EQ(s.major, 7);
  EXPECT_EQ(s.minor, 22);
  // The same text in another case stays as it is.
  db.Execute("Update SysCsTab Set CsVal='（晴川宇收费软件a4.6.22版）' Where CS=9133 And CSN=2");
  // The stored name differs from the new one in the case of one letter, "a4" against "A4". The
  // write treats them as equal and leaves the row alone.
  KvWriteVersionStamp(&db, 7, 22, "（晴川宇收费软件A4.6.22版）");
  EXPECT_EQ(QueryText(&db, "Select CsVal From SysCsTab Where CS=9133 And CSN=2"), "（晴川宇收费软件a4.6.22版）");
}

// ---- Deleting a data file -------------------------------------------------------

TEST_F(LoginTest, DeletingNeedsTheAdministratorsPassword) {
  const QString path = MakeYearFile(app, dir, 2016);
  // A second year, so that the tree still has a file to show once 2016 is deleted.
  MakeYearFile(app, dir, 2015);
  ExecuteOn(path, "Update OPR Set PSD='" + CKvOperatorRec::MakeStoredPassword("adm") + "' Where OPNO='101'");
  // The dialog starts on operator 102, so the first request is turned down for the operator before
  // any password matters.
  auto dlg = Dialog("102", path, dir);
  boxes.Queue(KVID_OK);
  EXPECT_FALSE(dlg->OnDeleteFile());
  EXPECT_EQ(Texts(), T(QStringList({"请选择系统管理操作员“101”，并输入其口令！"})));

  dlg->GetOperatorList()->setCurrentIndex(0);
  dlg->GetPasswordEdit()->setText("bad");
  boxes.Clear();
  boxes.Queue(KVID_OK);
  EXPECT_FALSE(dlg->OnDeleteFile());
  EXPECT_EQ(Texts(), T(QStringList({"系统操作员口令有误，请重输！"})));
  EXPECT_EQ(dlg->focusWidget(), dlg->GetPasswordEdit());

  // Held by another process: refused, the file stays.
  QProcess holder;
  ASSERT_TRUE(kvtest::StartYearHolder(&holder, path));
  // The right password stays in the field from here on: neither the failed deletion nor the
  // declined one empties it, so the later tries go through without typing it again.
  dlg->GetPasswordEdit()->setText("adm");
  boxes.Clear();
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);
  EXPECT_FALSE(dlg->OnDeleteFile());
  EXPECT_EQ(Texts(), T(QStringList({"真的要删除下列数据文件吗？\n\t" + path,
                                        "删除数据文件失败，可能是别人正在使用该数据文件！"})));
  EXPECT_TRUE(DataFileExists(path));
  // The holder has to let go here, or the confirmed deletion below would fail like the one above.
  kvtest::StopYearHolder(&holder);

  boxes.Clear();
  // A no at the question gives false without a further box, and the file stays.
  boxes.Queue(KVID_NO);
  EXPECT_FALSE(dlg->OnDeleteFile());
  EXPECT_TRUE(DataFileExists(path));
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 下列数据文件已被删除！
  EXPECT_TRUE(dlg->OnDeleteFile());
  // The last text is taken because the questions of this try and of the declined one are recorded
  // before it.
  EXPECT_EQ(boxes.Texts().last().toStdString(), ("下列数据文件已被删除！\n\t" + path).toStdString());
  EXPECT_FALSE(DataFileExists(path));
  if (!kvtest::YearsOnServer()) EXPECT_EQ(TreeText(dlg->GetTree()->GetModel()), (dir + "\n  2015 年\n").toStdString());
}

TEST_F(LoginTest, DeletingAFileWithoutAdministratorIsRefused) {
  boxes.Queue(KVID_OK);  // 无此操作员！
  boxes.Queue(KVID_OK);  // 该年度文件中无操作员列表！
  const QString path = MakeYearFile(app, dir, 2016);
  // The dialog reads its operators while 101 still exists. Deleting the row afterwards leaves 101
  // chosen in the list but gone from the file, which is the state under test.
  auto dlg = Dialog("101", path, dir);
  ExecuteOn(path, "Delete From OPR Where OPNO='101'");
  EXPECT_FALSE(dlg->OnDeleteFile());
  EXPECT_EQ(Texts(), T(QStringList({"无此操作员！", "该年度文件中无操作员列表！"})));
  EXPECT_TRUE(DataFileExists(path));
}

// ---- Whole log-ins ----------------------------------------------------------------

TEST_F(LoginTest, FirstStartCreatesAYearFileAndLogsInAsAdministrator) {
  const QString data = GetDefaultDataFolder();
  // Without the default folder there is no year file to find, so the dialog has to open with an
  // empty operator list and the default folder as its root.
  QDir(data).removeRecursively();
  boxes.Queue(KVID_YES);  // "真的要在：…位置下建立2026年的数据文件吗？"
  boxes.Queue(KVID_OK);   // "年度文件…创建成功！"
  bool sawDialog = false;
  // The handler is set before OpenDataFile(), which does not return until the modal dialog is
  // closed. An ASSERT in the handler leaves just the handler, so sawDialog is checked afterwards
  // to prove that it ran.
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    sawDialog = true;
    EXPECT_EQ(dlg->GetRoot(), data);
    EXPECT_EQ(dlg->GetOperatorList()->count(), 0);
    // The new-year dialog opens on the root; it creates 2026 there.
    uitest::WhenModal([&](QWidget* w2) {
      auto* ny = qobject_cast<CKvNewYearFileDlg*>(w2);
      ASSERT_TRUE(ny);
      EXPECT_EQ(ny->GetFolderEdit()->text(), data);
      ny->GetYearEdit()->setText("2026");
      EXPECT_TRUE(ny->IsCreateEnabled());
      EXPECT_TRUE(ny->CreateYear());
      // Creating the year leaves this dialog open, so it has to be closed here before
      // OnNewYearFile() can return.
      ny->reject();
    });
    dlg->OnNewYearFile();
    EXPECT_EQ(dlg->GetOperatorList()->currentText(), "101 管理员");
    dlg->accept();
    // When the log-in is refused, accept() leaves the dialog open. Closing it lets the test fail
    // in its checks instead of hanging in the modal loop.
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(app.OpenDataFile(QString()));
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(Texts(), T(QStringList({"真的要在：\n" + data + "\n位置下建立2026年的数据文件吗？",
                                        "年度文件“" + data + "/2026.wtd” 创建成功！"})));
  CKvAccountSet* acc = app.GetAccountSet();
  EXPECT_TRUE(acc->GetDatabase()->IsOpen());
  EXPECT_EQ(acc->GetFilePath(), data + "/2026.wtd");
  EXPECT_EQ(app.GetOperatorNo(), "101");
  EXPECT_EQ(app.GetPermissionText(), "0001 ");
  EXPECT_EQ(app.GetYear(), 2026);
  EXPECT_EQ(acc->GetDataRoot(), data);
  // The log-in is remembered for the next start.
  QString path, opno, root;
  // Both start with values other than the expected ones, mode 0 against 1 and style 9 against 0,
  // so a read that leaves them untouched is noticed.
  int mode = 0, style = 9;
  EXPECT_TRUE(acc->ReadLoginSettings(path, opno, "Kvwt", "A4.6", root, mode, style));
  EXPECT_EQ(path, data + "/2026.wtd");
  EXPECT_EQ(opno, "101");
  EXPECT_EQ(root, data);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(style, 0);
  CKvDatabase* db = app.GetYearDatabase();
  EXPECT_EQ(QueryText(db, "Select CsVal From SysCsTab Where CS=9133 And CSN=2"), "（晴川宇收费软件A4.6.22版）");
  // The log lies beside the year file, with the dot of its name turned into an underscore:
  // 2026.wtd gives 2026_wtd.slg.
  EXPECT_TRUE(QFile::exists(data + "/2026_wtd.slg"));
  EXPECT_EQ(QueryLong(app.GetLogDatabase(), "Select Count(*) From KvLog Where nTaskID=0"), 1);
  EXPECT_GE(app.module->createCalls, 2);  // once creating the file, once at the log-in
}

TEST_F(LoginTest, LogInRepairsConvertsAndRemembers) {
  const QString path = MakeYearFile(app, dir, 2016);
  // Three things are put out of order before the log-in: a password in clear, a missing row 5 of
  // the CS 4 set, and a missing version stamp. One log-in has to mend all of them.
  ExecuteOn(path, "Update OPR Set PSD='old1' Where OPNO='102'");
  ExecuteOn(path, "Delete From SysCsTab Where CS=4 And CSN=5");
  ExecuteOn(path, "Delete From SysCsTab Where CS=9133");
  // The remembered log-in presets the dialog.
  ASSERT_TRUE(app.GetAccountSet()->WriteLoginSettings(path, "102", "Kvwt", "A4.6", dir, 3, 2));
  boxes.Queue(KVID_YES);  // upgrade the unstamped file
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->GetOperatorList()->currentText(), "102 ×××");
    dlg->GetPasswordEdit()->setText("old1");
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(app.OpenDataFile(QString()));
  EXPECT_EQ(app.GetOperatorNo(), "102");
  CKvDatabase* db = app.GetYearDatabase();
  // The missing row is back, which makes the set 13 again, and its value is built from the file's
  // own year: 2016 gives 20160501.
  EXPECT_EQ(QueryLong(db, "Select Count(*) From SysCsTab Where CS=4"), 13);
  EXPECT_EQ(QueryText(db, "Select CsVal From SysCsTab Where CS=4 And CSN=5"), "20160501");
  EXPECT_EQ(QueryText(db, "Select CsVal From SysCsTab Where CS=9133 And CSN=1"), "7   22");
  const QString stored = QueryText(db, "Select PSD From OPR Where OPNO='102'");
  EXPECT_TRUE(CKvOperatorRec::IsHashForm(stored));
  // The account set must hold the new stored form, not the text typed or the old value, so that it
  // agrees with the file.
  EXPECT_EQ(app.GetAccountSet()->GetOperatorPassword(), stored);
  EXPECT_GT(app.GetPermissionText().size(), 0);
}

// A log-in on a server year: the dialog's look at the year, the program's
// open and its log-in steps share one connection, the year's log takes a
// second one; a log-in again needs no more than that either.
TEST_F(LoginTest, ALogInOnAServerYearConnectsTwiceAtMost) {
  if (!kvtest::YearsOnServer()) GTEST_SKIP() << "connections to a server";
  const QString path = MakeYearFile(app, dir, 2016);
  ASSERT_TRUE(app.GetAccountSet()->WriteLoginSettings(path, "101", "Kvwt", "A4.6", dir, 1, 0));
  // Returns how many server connections one complete log-in made, as the difference of a running
  // counter. The connections used to prepare the year are left out, because the counter is read
  // right before the log-in.
  auto logIn = [&] {
    uitest::WhenModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
      ASSERT_TRUE(dlg);
      dlg->accept();
      if (dlg->isVisible()) dlg->reject();
    });
    const int before = KvServerConnectionsMade();
    EXPECT_TRUE(app.OpenDataFile(QString()));
    return KvServerConnectionsMade() - before;
  };
  EXPECT_LE(logIn(), 2);
  EXPECT_EQ(app.GetAccountSet()->GetFilePath(), path);
  EXPECT_TRUE(app.GetLogDatabase()->IsOpen());
  // This log-in starts with a year already open.
  EXPECT_LE(logIn(), 2);
  EXPECT_EQ(app.GetOperatorNo(), "101");
  // A newly made year raises no box; an upgrade question or an error would show up here.
  EXPECT_EQ(Texts(), "");
}

TEST_F(LoginTest, ReLoginCancelledReopensThePreviousFile) {
  boxes.Queue(KVID_OK);  // 该文件不存在！
  const QString path = MakeYearFile(app, dir, 2016);
  const QString other = MakeYearFile(app, dir, 2017);
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    dlg->SelectDataFile(Where(), "2016");
    dlg->GetOperatorList()->setCurrentIndex(1);
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(app.OpenDataFile(QString()));
  ASSERT_EQ(app.GetOperatorNo(), "102");

  // Re-login: the dialog shows the open file and operator; nothing is open meanwhile.
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    // The program closes the year before it shows the dialog, so cancelling has to open it again
    // and cannot just carry on.
    EXPECT_FALSE(app.GetYearDatabase()->IsOpen());
    EXPECT_EQ(dlg->GetOperatorList()->currentText(), "102 ×××");
    // By keys alone: Tab goes from the tree over the operator to 口令 and back.
    // The dialog is made active first, so that no later activation moves the focus.
    dlg->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
    dlg->GetTree()->setFocus();
    QTest::keyClick(dlg->GetTree(), Qt::Key_Tab);
    EXPECT_EQ(dlg->focusWidget(), dlg->GetOperatorList());
    QTest::keyClick(dlg->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(dlg->focusWidget(), dlg->GetPasswordEdit());
    // Qt reports Shift+Tab as Key_Backtab, so a plain Tab with Shift would not be the same key
    // press.
    QTest::keyClick(dlg->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(dlg->focusWidget(), dlg->GetOperatorList());
    dlg->reject();
  });
  // Cancelling still gives true here, since the previous file is open again. At start-up, with no
  // previous file, cancelling gives false.
  ASSERT_TRUE(app.OpenDataFile(QString()));
  EXPECT_TRUE(app.GetYearDatabase()->IsOpen());
  EXPECT_EQ(app.GetAccountSet()->GetFilePath(), path);
  EXPECT_EQ(app.GetOperatorNo(), "102");

  // The same operator changes files without typing the password again.
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    dlg->SelectDataFile(Where(), "2017");
    // Choosing operator 102 again is what spares the password; nothing is typed in this dialog.
    dlg->GetOperatorList()->setCurrentIndex(1);
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(app.OpenDataFile(QString()));
  EXPECT_EQ(app.GetAccountSet()->GetFilePath(), other);
  EXPECT_FALSE(app.IsRunEnding());

  // A re-login whose previous file has gone ends the run.
  uitest::WhenModal([&](QWidget* w) {
    ASSERT_TRUE(w);
    // The file goes while the dialog is up. Closing the dialog counts as cancelling, so the
    // program tries to reopen a file that no longer exists.
    DeleteDataFile(other);
    w->close();
  });
  EXPECT_FALSE(app.OpenDataFile(QString()));
  EXPECT_TRUE(app.IsRunEnding());
  EXPECT_EQ(Texts(), T(QStringList({"该文件不存在！"})));
  // The run was told to end; the next event loop of this test process
  // must not end at once.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  // The timer set above ends this loop, which would otherwise run on without anything to stop it.
  QCoreApplication::exec();
}

TEST_F(LoginTest, StartUpWithAFileChecksItFirst) {
  boxes.Queue(KVID_OK);  // 文件名中的年度与实际账务年度不相符！
  const QString path = MakeYearFile(app, dir, 2016);
  // The year 2016 under the name of 2015.
  const QString wrong = MakeYearFile(app, dir, 2016, "2015.wtd");
  // No handler for a modal dialog is set here, as the check must refuse the file before the log-in
  // dialog appears. The year inside the file decides, and the message names the file it should be:
  // 2016.wtd.
  EXPECT_FALSE(app.OpenDataFile(wrong));
  EXPECT_EQ(Texts(), T(QStringList({"文件名中的年度与实际账务年度不相符！\n文件名应当改为：“2016.wtd”"})));

  // A good file is preset in the dialog; cancelling ends start-up.
  boxes.Clear();
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    QString selected;
    EXPECT_TRUE(dlg->GetTree()->GetSelectedFilePath(selected));
    EXPECT_EQ(selected, path);
    dlg->reject();
  });
  // There is no earlier file to go back to, so the cancelled dialog gives false and leaves the
  // year closed.
  EXPECT_FALSE(app.OpenDataFile(At("2016")));
  EXPECT_FALSE(app.GetYearDatabase()->IsOpen());
  EXPECT_EQ(Texts(), "");
}

}  // namespace

// ---- The program's own start-up, no hook --------------------------------------

namespace {

TEST(ProgramLogin, FreshUserStartsCreatesTheFirstYearAndWorks) {
  KV_FILE_ENGINE_ONLY("a fresh user's first year is a file in the data folder");
  // A fresh user: nothing left by other tests.
  QFile::remove(CKvApp::SettingsDatabasePath());
  QFile::remove(CKvRegKey::RegistryFilePath());
  // The engine's test database may be a folder or a single file, so both ways of removing it are
  // tried; the one that does not apply does nothing.
  QDir(CKvApp::EngineTestDatabasePath()).removeRecursively();
  QFile::remove(CKvApp::EngineTestDatabasePath());
  QDir(GetDefaultDataFolder()).removeRecursively();
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_YES);  // "真的要在：…位置下建立2026年的数据文件吗？"
  boxes.Queue(KVID_OK);   // "年度文件…创建成功！"
  CKvwtApp app;
  app.SetExePath(kvtest::NewTempDir("prog") + "/qcfee");
  // InitInstance() runs the log-in dialog modally, so the handler must be waiting before it is
  // called. The inner handler does the same for the new-year dialog.
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    uitest::WhenModal([&](QWidget* w2) {
      auto* ny = qobject_cast<CKvNewYearFileDlg*>(w2);
      ASSERT_TRUE(ny);
      ny->GetYearEdit()->setText("2026");
      ny->OnOK();  // creates and stays open
      ny->reject();
    });
    dlg->OnNewYearFile();
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(app.InitInstance({})) << boxes.Texts().join("\n").toStdString();
  EXPECT_EQ(app.GetOperatorNo(), "101");
  EXPECT_EQ(app.GetAccountSet()->GetFilePath(), GetDefaultDataFolder() + "/2026.wtd");
  EXPECT_TRUE(app.GetMainFrame()->isVisible());
  EXPECT_TRUE(app.IsTemplateBoxVisible());
  EXPECT_EQ(QueryText(app.GetYearDatabase(), "Select CsVal From SysCsTab Where CS=9133 And CSN=2"),
            "（晴川宇收费软件A4.6.22版）");
  // Shuts the first program down before a second is started, so that the year file is free for it.
  app.ExitInstance();
  EXPECT_FALSE(app.GetYearDatabase()->IsOpen());

  // The next start presets the remembered file and operator.
  CKvwtApp again;
  again.SetExePath(kvtest::NewTempDir("prog") + "/qcfee");
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->GetOperatorList()->currentText(), "101 管理员");
    // No password is typed: the administrator of the year just created has none, so accepting the
    // preset is enough.
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  });
  ASSERT_TRUE(again.InitInstance({}));
  EXPECT_EQ(again.GetOperatorNo(), "101");
  again.ExitInstance();
}

}  // namespace

// The new year data file: listing, enabling, creating (empty folder and from
// an earlier year), failures that leave nothing behind, and deleting.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListView>

#include "app/kvnewyeardlg.h"
#include "app/kvoperator.h"
#include "app/yearfixture.h"
#include "support/testserver.h"
#include "util/kvlocation.h"
#include "ui/kvedit.h"

namespace {

using yeartest::ExecuteOn;
using yeartest::MakeYearFile;

// The separator line keeps element boundaries visible, so {"a", "b"} and {"ab"} give different
// strings. Going through std::string lets a failed comparison print the Chinese text readably.
std::string Join(const QStringList& l) { return l.join("\n--\n").toStdString(); }

// Answers the administrator's password without a window.
class TestNewYearDlg : public CKvNewYearFileDlg {
 public:
  QString password;
  bool cancel = false;

 protected:
  // Mirrors the dialog's contract as these tests use it: the typed text goes out through pTyped,
  // and false stands for a prompt that was dismissed. The typed text is set in both cases.
  bool AskAdminPassword(QString* pTyped) override {
    *pTyped = password;
    return !cancel;
  }
};

class NewYearTest : public yeartest::YearFileTest {
 protected:
  // The folder is set before the dialog is shown. show() does not block as exec() would, so the
  // test goes on at once and drives the dialog through its methods.
  std::unique_ptr<TestNewYearDlg> Dialog(const QString& folder) {
    auto dlg = std::make_unique<TestNewYearDlg>();
    dlg->SetFolder(folder);
    dlg->show();
    return dlg;
  }
  // Used to prove that a failed or finished creation left nothing extra. On disk, hidden files are
  // included so that a stray dot-file would break the exact comparison; a folder that does not
  // exist gives an empty list. For a server location the years found there are the answer.
  QStringList Leftovers(const QString& folder) {
    if (KvIsServerLocation(folder)) return KvListServerYears(folder);
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  }
  // Answers are queued before the call that raises the boxes, one per expected box and in the
  // order they appear. Texts() and Calls() keep growing until Clear(), so a test that compares the
  // whole list must clear what earlier steps recorded.
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(NewYearTest, YearRulesSourceChoiceAndFolderText) {
  const QStringList listed = {"2014", "2016"};
  // 1989 and 1990 sit on either side of the lower limit, and "199" is too short. 2016 is refused
  // only because it is already listed, while 2015 shows that a gap between listed years may be
  // filled.
  for (const auto& [year, ok] : std::vector<std::pair<QString, bool>>{
           {"1989", false}, {"199", false}, {"2016", false}, {"1990", true}, {"2015", true}, {"", false}})
    EXPECT_EQ(CKvNewYearFileDlg::IsCreatable(year, listed), ok) << year.toStdString();
  // The nearest earlier year wins: 2015 takes 2014 although 2016 is just as close. 2013 has
  // nothing before it and falls forward to 2014. With no years listed the source is empty.
  EXPECT_EQ(CKvNewYearFileDlg::ChooseSourceYear("2015", listed), "2014");
  EXPECT_EQ(CKvNewYearFileDlg::ChooseSourceYear("2013", listed), "2014");
  EXPECT_EQ(CKvNewYearFileDlg::ChooseSourceYear("2017", listed), "2016");
  EXPECT_EQ(CKvNewYearFileDlg::ChooseSourceYear("2017", {}), "");

  // `out` is compared only when `ok` is true; for refused input the text left in the folder is not
  // checked.
  struct Case {
    QString in;
    bool ok;
    QString out;
  } cases[] = {
      {dir + "/a/b", true, dir + "/a/b/"},
      {dir + "\\c\\", true, dir + "/c/"},
      {"relative/x", false, {}},
      {"c:\\data", false, {}},
      {dir + "//d", false, {}},
      {dir + "/e*", false, {}},
      {dir + "/f|g", false, {}},
  };
  for (const Case& c : cases) {
    // CheckFolderText rewrites its argument, so it gets a copy. An accepted path comes back with
    // forward slashes and exactly one at the end, and the folder must exist afterwards, including
    // nested ones such as /a/b.
    QString folder = c.in;
    EXPECT_EQ(CKvNewYearFileDlg::CheckFolderText(folder), c.ok) << c.in.toStdString();
    if (c.ok) {
      EXPECT_EQ(folder.toStdString(), c.out.toStdString());
      EXPECT_TRUE(QFileInfo(folder).isDir());
    }
  }
}

TEST_F(NewYearTest, ListsOnlyUsableYearFiles) {
  KV_FILE_ENGINE_ONLY("a read-only file and a file that is no database");
  MakeYearFile(app, dir, 2016);
  const QString ro = MakeYearFile(app, dir, 2015);
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::ReadUser);
  // A year file whose name is not a four-digit year: neither "2014" nor "16" may show up in the
  // list.
  MakeYearFile(app, dir, 2014, "16.wtd");
  // The reverse case: the name is a proper year, but the content is no database, so the name alone
  // must not be enough.
  QFile junk(dir + "/2013.wtd");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a data file");
  junk.close();
  EXPECT_EQ(CKvNewYearFileDlg::ListYearFiles(dir, "wtd"), QStringList({"2016"}));

  auto dlg = Dialog(dir);
  EXPECT_EQ(dlg->GetListedYears(), QStringList({"2016"}));
  dlg->GetYearEdit()->setText("2016");
  EXPECT_FALSE(dlg->IsCreateEnabled());
  dlg->GetYearEdit()->setText("2017");
  EXPECT_TRUE(dlg->IsCreateEnabled());
  // Gives write permission back, since Windows refuses to delete a read-only file when the folder
  // is cleaned up.
  QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(NewYearTest, EmptyFolderGetsTheFirstRows) {
  const QString folder = dir + "/new";
  auto dlg = Dialog(folder);
  // The dialog opens with the focus on the year: it is what gets typed.
  EXPECT_EQ(dlg->focusWidget(), dlg->GetYearEdit());
  dlg->GetYearEdit()->setText("2026");
  boxes.Queue(KVID_NO);
  EXPECT_FALSE(dlg->CreateYear());
  // Answering No must leave the disk untouched, so the folder may be made only after the question
  // has been answered.
  EXPECT_FALSE(QDir(folder).exists());
  boxes.Clear();
  boxes.Queue(KVID_YES);  // the question
  boxes.Queue(KVID_OK);   // the file made
  ASSERT_TRUE(dlg->CreateYear());
  EXPECT_EQ(Join(boxes.Texts()), Join({"真的要在：\n" + folder + "\n位置下建立2026年的数据文件吗？",
                                      "年度文件“" + folder + "/2026.wtd” 创建成功！"}));
  // The second button, No, is the default, so a stray Enter does not create a file.
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_YESNO | KVMB_ICONQUESTION | KVMB_DEFBUTTON2));
  EXPECT_EQ(Leftovers(folder), QStringList({"2026.wtd"}));
  EXPECT_EQ(dlg->GetListedYears(), QStringList({"2026"}));
  EXPECT_EQ(dlg->GetResultFolder(), folder);
  EXPECT_EQ(dlg->GetResultYear(), "2026");
  // Opens the new file separately from the dialog, so the checks read what was really stored.
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, folder + "/2026.wtd"));
  EXPECT_EQ(QueryLong(&db, "Select PY From SYSTAB"), 2026);
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From OPR"), 2);
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From SysCsTab Where CS=4"), 13);
}

TEST_F(NewYearTest, NewYearTakesTheBaseDataOfTheNearestEarlierYear) {
  const QString y2014 = MakeYearFile(app, dir, 2014);
  const QString y2016 = MakeYearFile(app, dir, 2016);
  // The doubled quote is SQL escaping; the stored name is 河东'水厂. It must survive the copy, which
  // breaks if values are pasted into SQL unescaped. MM=5 is set so that its return to 0 in the new
  // year can be seen.
  ExecuteOn(y2016, "Update SYSTAB Set NA='河东''水厂',KJ='李四',AN='A1',MM=5,T1='王五',T13='x'");
  // A period date lying in the previous calendar year. The copy must move the year by one and keep
  // month and day: 20151226 in the 2016 file becomes 20161226 in 2017, not 20171226.
  ExecuteOn(y2016, "Update SysCsTab Set CsVal='20151226' Where CS=4 And CSN=1");
  // This row and the CS=6 row below belong to groups that must stay behind; the new file is later
  // checked to have neither.
  ExecuteOn(y2016, "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(9000,1,'','doc')");
  ExecuteOn(y2016, "Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(6,1,'','x')");
  ExecuteOn(y2016, "Insert Into OPR(OPNO,NA,PSD) Values('103','张三','')");
  // A name of its own for 2014 shows later which file a new year was copied from.
  ExecuteOn(y2014, "Update SYSTAB Set NA='旧单位'");

  auto dlg = Dialog(Where());
  dlg->GetYearEdit()->setText("2017");
  // Where to make it, then whether to carry the year before over (answered
  // yes: the year-end transfer of every item), then its end.
  const auto answerCreation = [&] {
    boxes.Queue(KVID_YES);
    boxes.Queue(KVID_YES);
    boxes.Queue(KVID_OK);
  };
  answerCreation();
  ASSERT_TRUE(dlg->CreateYear());
  ASSERT_EQ(boxes.Calls().size(), 3);
  // Index 0 is the question where to make the file, index 1 the offer to carry the data over,
  // index 2 the closing message.
  const KvMessageBoxCall question = boxes.Calls()[1];
  EXPECT_EQ(question.text.toStdString(),
            ("年度文件“" + At("2017.wtd") + "” 创建成功！\n\n要执行2016─→2017年数据结转吗？").toStdString());
  EXPECT_EQ(question.type, unsigned(KVMB_YESNOCANCEL | KVMB_ICONQUESTION));
  EXPECT_EQ(boxes.Texts().last(), "结转完毕！");
  EXPECT_EQ(dlg->GetListedYears(), QStringList({"2014", "2016", "2017"}));

  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, At("2017.wtd")));
  EXPECT_EQ(QueryText(&db, "Select NA From SYSTAB"), "河东'水厂");
  EXPECT_EQ(QueryText(&db, "Select T1 From SYSTAB"), "王五");
  EXPECT_EQ(QueryLong(&db, "Select PY From SYSTAB"), 2017);
  EXPECT_EQ(QueryLong(&db, "Select MM From SYSTAB"), 0);
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From OPR Where OPNO='103'"), 1);
  EXPECT_EQ(QueryText(&db, "Select CsVal From SysCsTab Where CS=4 And CSN=1"), "20161226");
  EXPECT_EQ(QueryText(&db, "Select CsVal From SysCsTab Where CS=4 And CSN=3"), "20170301");
  EXPECT_EQ(QueryText(&db, "Select CsVal From SysCsTab Where CS=4 And CSN=13"), "20171231");
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From SysCsTab Where CS=9000 Or CS=6"), 0);
  // The same object opens the 2015 file further down, so it lets go of 2017 first.
  db.Close();

  // 2015 comes from 2014.
  dlg->GetYearEdit()->setText("2015");
  // Without this the count below would include the three boxes of the 2017 run.
  boxes.Clear();
  answerCreation();
  ASSERT_TRUE(dlg->CreateYear());
  EXPECT_EQ(boxes.Texts().size(), 3) << boxes.Texts().join('|').toStdString();
  ASSERT_TRUE(OpenDataFile(&db, At("2015.wtd")));
  EXPECT_EQ(QueryText(&db, "Select NA From SYSTAB"), "旧单位");
}

TEST_F(NewYearTest, AFailedCopyLeavesNoFileBehind) {
  const QString y2016 = MakeYearFile(app, dir, 2016);
  // A carried table with a column the copy cannot take.
  ExecuteOn(y2016, "Drop Table KvFormList");
  ExecuteOn(y2016, "Create Table KvFormList(nFlag Long,nForm Long,sFna Char(200),nOpen Long,nTopNum Long,d DateTime)");
  auto dlg = Dialog(Where());
  dlg->GetYearEdit()->setText("2017");
  // Two answers only: when the copy fails, the offer to carry data over is never reached.
  boxes.Queue(KVID_YES);  // where to make it
  boxes.Queue(KVID_OK);   // the copy failed
  EXPECT_FALSE(dlg->CreateYear());
  EXPECT_EQ(boxes.Texts().last().toStdString(), ("从年度文件“" + At("2016.wtd") + "”拷贝信息失败！").toStdString());
  // The half-made 2017 file must be gone, while the source file stays.
  EXPECT_EQ(Leftovers(Where()), QStringList({"2016.wtd"}));
  EXPECT_EQ(dlg->GetResultYear(), "");

  // A file of the year's name that is no usable year file is never overwritten.
  if (kvtest::YearsOnServer()) return;  // (a file's bytes)
  // Not being a database, this file is not listed, so the year rules let 2018 through. Only the
  // creation step itself can notice that the name is taken.
  QFile junk(dir + "/2018.wtd");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("mine");
  junk.close();
  dlg->GetYearEdit()->setText("2018");
  boxes.Queue(KVID_YES);  // where to make it
  boxes.Queue(KVID_OK);   // the file could not be made
  EXPECT_FALSE(dlg->CreateYear());
  EXPECT_EQ(boxes.Texts().last().toStdString(), ("创建年度文件“" + dir + "/2018.wtd” 失败！").toStdString());
  QFile check(dir + "/2018.wtd");
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), "mine");
}

TEST_F(NewYearTest, DeletingAYearNeedsTheAdministratorsPassword) {
  const QString y2016 = MakeYearFile(app, dir, 2016);
  MakeYearFile(app, dir, 2015);
  // The password is stored in the form MakeStoredPassword gives, while the dialog is handed the
  // plain "adm". It is set for operator 101 in the very file to be deleted.
  ExecuteOn(y2016, "Update OPR Set PSD='" + CKvOperatorRec::MakeStoredPassword("adm") + "' Where OPNO='101'");
  auto dlg = Dialog(Where());
  // Years are listed in ascending order, so row 1 is 2016 and row 0 is 2015.
  dlg->GetList()->setCurrentIndex(dlg->GetList()->model()->index(1, 0));
  dlg->password = "bad";
  boxes.Queue(KVID_YES);  // the question
  boxes.Queue(KVID_OK);   // the password refused
  EXPECT_FALSE(dlg->DeleteSelectedYear());
  EXPECT_EQ(Join(boxes.Texts()), Join({y2016 + "\n真的要删除此年度数据文件吗？", "系统操作员口令有误，请重输！"}));
  EXPECT_TRUE(DataFileExists(y2016));

  // In use by this program (or any other): refused, the file stays.
  dlg->password = "adm";
  {
    // The open handle lives only in this block. Its destructor releases the file at the closing
    // brace, which is what allows the deletion after the block to succeed.
    CKvDatabase holder;
    ASSERT_TRUE(OpenDataFile(&holder, y2016));
    boxes.Clear();
    boxes.Queue(KVID_YES);
    boxes.Queue(KVID_OK);  // the file in use
    EXPECT_FALSE(dlg->DeleteSelectedYear());
    ASSERT_FALSE(boxes.Texts().isEmpty());
    EXPECT_EQ(boxes.Texts().last().toStdString(), "删除数据文件失败，可能是别人正在使用该数据文件！");
    EXPECT_TRUE(DataFileExists(y2016));
  }
  boxes.Queue(KVID_YES);
  // The selection made at the start still holds after two refusals, so the same year is tried
  // again without choosing it anew.
  EXPECT_TRUE(dlg->DeleteSelectedYear());
  EXPECT_FALSE(DataFileExists(y2016));
  EXPECT_EQ(dlg->GetListedYears(), QStringList({"2015"}));
}

}  // namespace

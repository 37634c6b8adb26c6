/*
 * Drives CKvAccountSet against real year files that the tests alter by SQL, by copying or by
 * permissions, then checks the result of Open and the values read back. Message boxes go to a
 * recorder: the answers are queued before the call that shows the boxes, and the recorded texts
 * are compared after it. Log-in and backup settings are checked through the registry file, which
 * the fixture removes before and after a test so that nothing is carried over.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "app/kvaccountset.h"
#include "data/kvdbhelpers.h"
#include "util/kvpathname.h"
#include "util/kvregkey.h"
#include "yearfixture.h"

namespace {

using yeartest::ExecuteOn;
using yeartest::MakeYearFile;

// Gives a test a fresh 2016 year file and helpers that put copies, junk files and read-only paths
// next to it.
class AccountSetTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    // The base comes first: the app and dir used below belong to it.
    YearFileTest::SetUp();
    QFile::remove(CKvRegKey::RegistryFilePath());
    year2016 = MakeYearFile(app, dir, 2016);
    // An empty path means that the file could not be made; the assertion stops the test here
    // instead of letting it fail later for another reason.
    ASSERT_FALSE(year2016.isEmpty());
  }
  void TearDown() override {
    // Folders made read-only by a test must not stop the temporary tree's removal.
    for (const QString& p : readOnly)
      QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::WriteOwner);
    QFile::remove(CKvRegKey::RegistryFilePath());
    YearFileTest::TearDown();
  }
  void MakeReadOnly(const QString& path) {
    // Noted before the permissions change, so TearDown gives the write right back even if the test
    // stops early.
    readOnly << path;
    // The owner keeps the execute right, so a folder treated this way can still be entered and the
    // files in it reached.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
  }
  QString Copy(const QString& to) {
    // QFile::copy neither creates folders nor overwrites a file, so the folder is made first and
    // each target must be new.
    QDir().mkpath(QFileInfo(to).absolutePath());
    EXPECT_TRUE(QFile::copy(year2016, to));
    // Returning the target lets the call be nested in MakeReadOnly. A function with a result
    // cannot use ASSERT_TRUE, hence the EXPECT above.
    return to;
  }
  static void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content matters only once the name has passed: 2017.wtd gets as far as being opened and
    // fails there, while 1989.wtd and 2016a.wtd are refused by name.
    f.write("not a database");
  }

  QString year2016;
  QStringList readOnly;
};

// A second cashier's log-in while another process holds the file in a
// commit longer than the wait: "in use", not the message for a damaged file.
TEST_F(AccountSetTest, AFileBusyInAnotherProcessIsInUseNotDamaged) {
  KV_FILE_ENGINE_ONLY("the file engine's own tool holds the file");
  QString key = GetCurrentDataFilePassword();
  // The key becomes a quoted SQL literal in the script, where a single quote must be doubled.
  key.replace("'", "''");
  QProcess holder;
  // The statements are piped in one by one. BEGIN EXCLUSIVE takes the lock, the DELETE matches no
  // row and leaves the data as it is, and the "held" row is printed once the lock is there. COMMIT
  // is written after the sleep, so the file stays locked for about six seconds.
  holder.start("sh", {"-c", QString("(echo \"PRAGMA key='%1';\"; echo 'BEGIN EXCLUSIVE;'; "
                                    "echo 'DELETE FROM OPR WHERE 0;'; echo \"SELECT 'held';\"; sleep 6; "
                                    "echo 'COMMIT;') | sqlcipher '%2'")
                                .arg(key, year2016)});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  CKvAccountSet set;
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 此文件正被其他用户使用，请稍后再试！
  EXPECT_FALSE(set.Open(year2016, "101", true, "wtd"));
  EXPECT_EQ(boxes.Texts(), QStringList{"此文件正被其他用户使用，请稍后再试！"});
  // Lets the holder commit and exit. The same call then has to succeed without a message, which
  // shows that the lock was the sole reason for the refusal.
  holder.waitForFinished(15000);
  boxes.Clear();
  EXPECT_TRUE(set.Open(year2016, "101", true, "wtd"));
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(AccountSetTest, OpenReadsTheEnvironmentAndTheDefaultOperator) {
  CKvAccountSet set;
  // Neither extension nor operator is given: Open completes the name to 2016.wtd and picks
  // operator 102.
  ASSERT_TRUE(set.Open(At("2016"), "", false, "wtd"));
  EXPECT_TRUE(set.IsOpen());
  EXPECT_TRUE(set.GetDatabase()->IsOpen());
  EXPECT_EQ(set.GetFilePath(), At("2016.wtd"));
  EXPECT_EQ(set.GetDataDir(), Where());
  EXPECT_EQ(set.GetYear(), 2016);
  EXPECT_EQ(set.GetUnitName(), "××单位");
  EXPECT_EQ(set.GetSupervisor(), "×××");
  EXPECT_EQ(set.GetLegalRep(), "×××");
  EXPECT_EQ(set.GetIdCode(), "");
  EXPECT_EQ(set.GetOperatorNo(), "102");
  EXPECT_EQ(set.GetOperatorName(), "×××");
  EXPECT_EQ(set.GetOperatorLabel(), "×××(102)");

  ASSERT_TRUE(set.LoadRights());
  // The rights are one text of four-digit codes, each followed by a blank, the last one included;
  // both checks contain that blank.
  EXPECT_TRUE(set.GetRights().startsWith("0006 0003 "));
  EXPECT_TRUE(set.GetRights().endsWith("1201 1202 "));

  // Reloading reads SYSTAB again.
  set.GetDatabase()->Execute("Update SYSTAB Set NA='新单位'");
  // The name is kept from Open, so a change in the table stays unseen until true asks for a new
  // read.
  EXPECT_EQ(set.GetUnitName(), "××单位");
  EXPECT_EQ(set.GetUnitName(true), "新单位");

  // Close keeps every value but the connection.
  set.Close();
  EXPECT_FALSE(set.GetDatabase()->IsOpen());
  EXPECT_TRUE(set.IsOpen());
  EXPECT_EQ(set.GetOperatorNo(), "102");
}

// The set's IsOpen and the database's IsOpen are separate answers. After a refused path the set
// says false while the earlier file stays connected; after Close it is the other way round.
TEST_F(AccountSetTest, FailedValidationKeepsTheOpenFileAndANewPathReplacesIt) {
  const QString year2017 = MakeYearFile(app, dir, 2017);
  CKvAccountSet set;
  ASSERT_TRUE(set.Open(year2016, "101", false, "wtd"));
  EXPECT_FALSE(set.Open(At("2015"), "101", false, "wtd"));
  EXPECT_FALSE(set.IsOpen());
  EXPECT_TRUE(set.GetDatabase()->IsOpen());
  EXPECT_EQ(KvLocationFileName(set.GetDatabase()->GetName()), "2016.wtd");

  // No Close is needed in between: opening another valid path moves the connection from 2016.wtd
  // to 2017.wtd.
  ASSERT_TRUE(set.Open(year2017, "101", false, "wtd"));
  EXPECT_EQ(KvLocationFileName(set.GetDatabase()->GetName()), "2017.wtd");
  EXPECT_EQ(set.GetYear(), 2017);
  EXPECT_EQ(set.GetFilePath(), year2017);
}

TEST_F(AccountSetTest, ValidationCodesInTheOrderTheTestsRun) {
  KV_FILE_ENGINE_ONLY("names, folders and permissions of files");
  Copy(dir + "/02016.wtd");
  Copy(dir + "/upper/2016.WTD");
  Copy(dir + "/dotted.folder/2016.wtd");
  Touch(dir + "/1989.wtd");
  Touch(dir + "/2016a.wtd");
  Touch(dir + "/2017.wtd");
  Touch(dir + "/.2018.wtd");
  // A folder with the name of a year file, so that only its kind can be the reason for refusal.
  QDir().mkpath(dir + "/folder/2019.wtd");
  MakeReadOnly(Copy(dir + "/ro/2016.wtd"));
  // section drops the file name, so the folder becomes read-only while the file in it stays
  // writable; Open must refuse that as well.
  MakeReadOnly(Copy(dir + "/rofolder/2016.wtd").section('/', 0, -2));
  // Hidden and in a read-only folder at once: the expected errReadOnly shows that this test runs
  // before the one for hidden files, which .2018.wtd meets alone.
  MakeReadOnly(Copy(dir + "/rohidden/.2016.wtd"));

  struct Case {
    QString path;
    int code;  // 0: passes
    // This and the year are compared for the passing rows.
    QString completed;
    int year;
  } cases[] = {
      {"", CKvAccountSet::errEmptyName, "", 0},
      {dir + "/2016", 0, dir + "/2016.wtd", 2016},
      {dir + "/2016.", 0, dir + "/2016.wtd", 2016},
      {dir + "/02016.wtd", 0, dir + "/02016.wtd", 2016},
      {dir + "/upper/2016.WTD", 0, dir + "/upper/2016.WTD", 2016},
      {dir + "/dotted.folder/2016", 0, dir + "/dotted.folder/2016.wtd", 2016},
      {dir + "/2015", CKvAccountSet::errFileMissing, dir + "/2015.wtd", 0},
      {dir + "/folder/2019.wtd", CKvAccountSet::errIsFolder, "", 0},
      {dir + "/ro/2016.wtd", CKvAccountSet::errReadOnly, "", 0},
      {dir + "/rofolder/2016.wtd", CKvAccountSet::errReadOnly, "", 0},
      {dir + "/rohidden/.2016.wtd", CKvAccountSet::errReadOnly, "", 0},
      {dir + "/.2018.wtd", CKvAccountSet::errHiddenFile, "", 0},
      {dir + "/1989.wtd", CKvAccountSet::errBadYearName, "", 0},
      {dir + "/2016a.wtd", CKvAccountSet::errBadYearName, "", 0},
      {dir + "/2017.wtd", CKvAccountSet::errCannotOpen, "", 0},
  };
  // A new set and recorder per row keep a file opened by one case from influencing the next.
  for (const Case& c : cases) {
    CKvAccountSet set;
    kvtest::MessageBoxRecorder boxes;
    if (c.code != 0) boxes.Queue(KVID_OK);  // the code's message
    const bool ok = set.Open(c.path, "101", true, "wtd");
    EXPECT_EQ(ok, c.code == 0) << c.path.toStdString();
    if (c.code == 0) {
      EXPECT_TRUE(boxes.Texts().isEmpty());
      EXPECT_EQ(set.GetFilePath(), c.completed);
      EXPECT_EQ(set.GetYear(), c.year);
      EXPECT_EQ(set.GetDataDir(), QFileInfo(c.completed).absolutePath());
      EXPECT_EQ(set.GetExtension(), QFileInfo(c.completed).suffix());
    } else {
      // Open returns just a bool, so the code is recognised by its message.
      EXPECT_EQ(boxes.Texts(), QStringList({set.OpenErrorText(c.code)})) << c.path.toStdString();
    }
  }

  // The outputs of the validation itself.
  CKvAccountSet probe;
  // The starting values differ from the expected results, so the checks below prove that the call
  // wrote them.
  QString path = dir + "/2015", folder = "x";
  int year = -1;
  EXPECT_FALSE(probe.ValidatePath(path, folder, &year, false));
  EXPECT_EQ(path, dir + "/2015.");  // no extension given yet
  EXPECT_EQ(year, 0);
  path = dir + "/02016.wtd";
  EXPECT_TRUE(probe.ValidatePath(path, folder, &year, false));
  // The leading zero of 02016 does not count towards the year.
  EXPECT_EQ(folder, dir);
  EXPECT_EQ(year, 2016);

  // Without bShowErrors nothing is shown.
  kvtest::MessageBoxRecorder boxes;
  CKvAccountSet set;
  EXPECT_FALSE(set.Open(dir + "/1989.wtd", "", false, "wtd"));
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(AccountSetTest, MessagesOfTheCodes) {
  CKvAccountSet set;
  // Plain numbers instead of the enum names pin the values of the codes themselves.
  EXPECT_EQ(set.OpenErrorText(-1), "该文件不存在！");
  EXPECT_EQ(set.OpenErrorText(-5), "晴川宇账务数据文件不能是只读文件！");
  EXPECT_EQ(set.OpenErrorText(-13), "无法打开此文件！");
  EXPECT_EQ(set.OpenErrorText(-3), "");
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 本账套无操作员！
  // The two functions differ for -3: OpenErrorText has no text for it, yet ShowOpenError shows
  // one. For -11 nothing is shown, so one queued answer serves both calls.
  EXPECT_EQ(set.ShowOpenError(-3, true), 0);
  EXPECT_EQ(set.ShowOpenError(-11, true), 0);
  EXPECT_EQ(boxes.Texts(), QStringList({"本账套无操作员！"}));
}

TEST_F(AccountSetTest, YearOfTheFileWinsOverItsName) {
  ExecuteOn(year2016, "Update SYSTAB Set PY=2015");
  CKvAccountSet set;
  kvtest::MessageBoxRecorder boxes;
  // One answer for each of the two Open calls below.
  boxes.Queue(KVID_OK);  // 文件名中的年度与实际账务年度不相符！
  boxes.Queue(KVID_OK);  // 无环境信息！
  EXPECT_FALSE(set.Open(year2016, "101", true, "wtd"));
  EXPECT_FALSE(set.IsOpen());
  // The year comes from SYSTAB, not from the file name, and remains readable although Open failed.
  EXPECT_EQ(set.GetYear(), 2015);
  EXPECT_EQ(boxes.Texts(),
            QStringList({"文件名中的年度与实际账务年度不相符！\n文件名应当改为：“2015.wtd”"}));

  ExecuteOn(year2016, "Delete From SYSTAB");
  boxes.Clear();
  EXPECT_FALSE(set.Open(year2016, "101", true, "wtd"));
  EXPECT_EQ(boxes.Texts(), QStringList({"无环境信息！"}));
}

// A keyed data file that lacks a system table is told like one whose table
// is empty; nothing is thrown at the caller.
TEST_F(AccountSetTest, AMissingSystemTableIsToldNotThrown) {
  // The table dropped decides how far Open gets. Without OPR, operator 101 is not found and then
  // no default is found either, hence two messages. PWR is not needed to open; its absence shows
  // up in LoadRights, which returns false and leaves the rights empty.
  struct Case {
    const char* drop;
    bool opens;
    QStringList messages;
  } cases[] = {
      {"Drop Table SYSTAB", false, {"无环境信息！"}},
      {"Drop Table OPR", false, {"无此操作员！", "本账套无操作员！"}},
      {"Drop Table PWR", true, {}},
  };
  for (const Case& c : cases) {
    const QString path = MakeYearFile(app, kvtest::NewTempDir("missing"), 2026);
    ExecuteOn(path, c.drop);
    CKvAccountSet set;
    kvtest::MessageBoxRecorder boxes;
    // The count may be 0, as for PWR, where no box may appear.
    boxes.Queue(KVID_OK, c.messages.size());
    bool opened = false;
    // The assignment sits inside the macro so that one call yields both the result and the proof
    // that nothing was thrown.
    EXPECT_NO_THROW(opened = set.Open(path, "101", true, "wtd")) << c.drop;
    EXPECT_EQ(opened, c.opens) << c.drop;
    EXPECT_EQ(boxes.Texts(), c.messages) << c.drop;
    if (opened) {
      EXPECT_FALSE(set.LoadRights());
      EXPECT_EQ(set.GetRights(), "");
    }
    // Passing true forces a new read of SYSTAB, which the first case has dropped.
    EXPECT_NO_THROW(set.GetUnitName(true));
    set.Close();
    DeleteDataFile(path);  // the next case's year takes its name
  }
}

TEST_F(AccountSetTest, DefaultOperatorIsTheFirstBesidesTheAdministrator) {
  // The rows build on each other, since all change the same file: first 103 is added and 102 still
  // comes first, then 101 alone is left and is taken after all, and finally nobody is left. Their
  // order must be kept.
  struct Case {
    const char* setup;
    bool opens;
    QString opno;
  } cases[] = {
      {"Insert Into OPR(OPNO,NA,PSD) Values('103','张三','')", true, "102"},
      {"Delete From OPR Where OPNO<>'101'", true, "101"},
      {"Delete From OPR", false, ""},
  };
  for (const Case& c : cases) {
    ExecuteOn(year2016, c.setup);
    CKvAccountSet set;
    kvtest::MessageBoxRecorder boxes;
    if (!c.opens) boxes.Queue(KVID_OK);  // 本账套无操作员！
    EXPECT_EQ(set.Open(year2016, "", true, "wtd"), c.opens) << c.setup;
    EXPECT_EQ(set.GetOperatorNo(), c.opno) << c.setup;
    if (!c.opens) {
      EXPECT_EQ(boxes.Texts(), QStringList({"本账套无操作员！"}));
    }
  }
}

TEST_F(AccountSetTest, UnknownOperatorIsToldThenTheDefaultOpens) {
  CKvAccountSet set;
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 无此操作员！
  // The apostrophe checks that the number reaches SQL as text: it must be reported as unknown, not
  // break the statement. The result is still true, because the default operator is used.
  ASSERT_TRUE(set.Open(year2016, "1'9", true, "wtd"));
  EXPECT_EQ(boxes.Texts(), QStringList({"无此操作员！"}));
  EXPECT_EQ(set.GetOperatorNo(), "102");

  ASSERT_TRUE(set.Open(year2016, "101", true, "wtd"));
  EXPECT_EQ(set.GetOperatorName(), "管理员");
  ASSERT_TRUE(set.LoadRights());
  // The administrator's rights hold a single code, unlike the long list of operator 102.
  EXPECT_EQ(set.GetRights(), "0001 ");

  // An operator without permission rows.
  set.GetDatabase()->Execute("Delete From PWR Where OPNO='101'");
  EXPECT_FALSE(set.LoadRights());
  EXPECT_EQ(set.GetRights(), "");
  set.Close();
  EXPECT_FALSE(set.LoadRights());
}

TEST_F(AccountSetTest, RememberedLogIn) {
  CKvAccountSet set;
  // Markers that a read without stored values must leave alone.
  QString path = "keep", opno = "keep", root = "keep";
  int mode = 7, style = 7;
  EXPECT_FALSE(set.ReadLoginSettings(path, opno, "Kvwt", "A4.6", root, mode, style));
  EXPECT_EQ(path, "keep");
  EXPECT_EQ(mode, 7);

  // The writing and reading calls take the same program name and version, which are parts of the
  // key under which the values are stored.
  ASSERT_TRUE(set.WriteLoginSettings(year2016, "102", "Kvwt", "A4.6", dir, 1, 3));
  ASSERT_TRUE(set.ReadLoginSettings(path, opno, "Kvwt", "A4.6", root, mode, style));
  EXPECT_EQ(path, year2016);
  EXPECT_EQ(opno, "102");
  EXPECT_EQ(root, dir);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(style, 3);
  QString v;
  EXPECT_TRUE(CKvRegKey::GetString(KVREG_CURRENT_USER, "Software\\VaRazid\\Kvwt\\A4.6",
                                   "IsFileDialogOpenMode", v));

  // A value missing: the others are still taken, the result is false.
  CKvRegKey::DeleteValue(KVREG_CURRENT_USER, "Software\\VaRazid\\Kvwt\\A4.6", "Opno");
  // The two arguments are set to tell the outcomes apart: opno must keep its marker because its
  // value is gone, and the emptied path must be filled in again.
  opno = "keep";
  path.clear();
  EXPECT_FALSE(set.ReadLoginSettings(path, opno, "Kvwt", "A4.6", root, mode, style));
  EXPECT_EQ(opno, "keep");
  EXPECT_EQ(path, year2016);
}

TEST_F(AccountSetTest, BackupSettingsKeepOnlyWhatDiffersFromTheDefaults) {
  const QString key = "Software\\RiRove\\22\\A4.6";
  CKvAccountSet set;
  int mode = -1, days = -1;
  QString path;
  // With nothing stored, the defaults are mode 1, 1 day and the backup folder under the default
  // data folder.
  set.ReadBackupSettings(&mode, &days, &path);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(days, 1);
  EXPECT_EQ(path, GetDefaultDataFolder() + "/备份");

  // The slash at the end does not make the path a different one, so all three values equal their
  // defaults and the key stays empty.
  set.WriteBackupSettings(1, 1, GetDefaultDataFolder() + "/备份/");
  QStringList names, values;
  CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, key, names, values, 0);
  EXPECT_TRUE(names.isEmpty());

  // All three values differ now and are all stored; the path is read back without its final slash.
  set.WriteBackupSettings(0, 5, "/srv/bak/");
  CKvRegKey::EnumValuesSorted(KVREG_CURRENT_USER, key, names, values, 1);
  EXPECT_EQ(names, QStringList({"BakMode", "BakPath", "BakTime"}));
  set.ReadBackupSettings(&mode, &days, &path);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(days, 5);
  EXPECT_EQ(path, "/srv/bak");

  // A folder that differs from the default only in case is another folder.
  const QString otherCase = GetDefaultDataFolder().toUpper() + "/备份";
  // If upper case changed nothing in this folder's name, the check below would pass without
  // proving anything, so the test stops here.
  ASSERT_NE(otherCase, GetDefaultDataFolder() + "/备份");
  set.WriteBackupSettings(1, 1, otherCase);
  set.ReadBackupSettings(&mode, &days, &path);
  EXPECT_EQ(path, otherCase);

  // A blank path falls back to the default folder; numbers that are no numbers read 0.
  CKvRegKey::SetString(KVREG_CURRENT_USER, key, "BakPath", " \t ");
  // An unreadable number gives 0, not the default of 1 that a missing value gives.
  CKvRegKey::SetString(KVREG_CURRENT_USER, key, "BakTime", "x");
  set.ReadBackupSettings(&mode, &days, &path);
  EXPECT_EQ(days, 0);
  EXPECT_EQ(path, GetDefaultDataFolder() + "/备份");
}

}  // namespace

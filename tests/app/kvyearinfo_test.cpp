/*
 * Exercises CKvYearInfoDlg against an opened yearly data file, without showing the dialog. The
 * fixture makes and opens the 2016 file with logging off. A test then sets the widgets, calls
 * UpdateData(true) to carry their contents into the dialog's members, and calls CheckAndApply,
 * which does the work of OK. The results are read back from the yearly file, the account set, the
 * settings database and the operation log. Where a message is expected, its answer is queued in a
 * MessageBoxRecorder beforehand.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

#include "app/kvaccountset.h"
#include "app/kvlogtask.h"
#include "app/kvyearinfodlg.h"
#include "data/syscsrecord.h"
#include "ui/kvedit.h"
#include "yearfixture.h"

namespace {

using yeartest::MakeYearFile;

class YearInfoTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    path = MakeYearFile(app, dir, 2016);
    ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
    ASSERT_TRUE(app.OpenSettingsDatabase());
    // Every test starts with no row (0, 0) and the log off, so a switch found later was stored by
    // the test itself.
    CSysCsRecord(app.GetSettingsDatabase()).Delete(0, 0);
    app.SetLogOn(false);
  }
  void TearDown() override {
    // One test makes the log file read-only; write access is given back here. Where the file does
    // not exist the call only returns false.
    QFile::setPermissions(dir + "/2016_wtd.slg", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    YearFileTest::TearDown();
  }
  // The stored switch: "" when the row is missing.
  QString StoredSwitch() {
    CSysCsRecord row;
    return CSysCsRecord(app.GetSettingsDatabase()).Select(0, 0, &row) == 1 ? row.CsVal : "<none>";
  }
  // One visit of the dialog that sets the names and the log switch and presses OK.
  bool Visit(bool logOn, kvtest::MessageBoxRecorder& boxes) {
    CKvYearInfoDlg dlg(app.GetAccountSet());
    // CheckAndApply refuses blank names, so all three are filled before the switch can matter.
    dlg.m_pUnitName->setText("单位");
    dlg.m_pLegalRep->setText("法人");
    dlg.m_pSupervisor->setText("主管");
    (logOn ? dlg.m_pLogOn : dlg.m_pLogOff)->setChecked(true);
    // Without this the dialog would judge the values it loaded, not those just set.
    dlg.UpdateData(true);
    return dlg.CheckAndApply();
  }
  QString path;
};

TEST_F(YearInfoTest, BlankNamesAreRefusedInOrder) {
  struct Case {
    const char* unit;
    const char* legal;
    const char* supervisor;
    const char* message;
  } cases[] = {
      {"", "法人", "主管", "主体名不能为空！"},
      {"单位", " \t", "主管", "法人代表名不能为空！"},
      {"单位", "法人", "   ", "业务主管名不能为空！"},
      {" ", "", "", "主体名不能为空！"},
  };
  // Spaces and tabs count as blank. The last case leaves all three blank and still expects a
  // single message: the check stops at the unit name.
  for (const Case& c : cases) {
    kvtest::MessageBoxRecorder boxes;
    boxes.Queue(KVID_OK);
    CKvYearInfoDlg dlg(app.GetAccountSet());
    dlg.m_pUnitName->setText(QString::fromUtf8(c.unit));
    dlg.m_pLegalRep->setText(QString::fromUtf8(c.legal));
    dlg.m_pSupervisor->setText(QString::fromUtf8(c.supervisor));
    dlg.UpdateData(true);
    EXPECT_FALSE(dlg.CheckAndApply()) << c.message;
    EXPECT_EQ(boxes.Texts(), QStringList({QString::fromUtf8(c.message)}));
    EXPECT_EQ(boxes.Calls().value(0).type, unsigned(KVMB_OK | KVMB_ICONERROR));
  }
  // Nothing was written.
  EXPECT_NE(QueryText(app.GetYearDatabase(), "Select NA From SYSTAB"), "");
  // The other two names keep what the file holds, so the check gets as far as the supervisor.
  // focusWidget() also answers for a dialog that was never shown.
  CKvYearInfoDlg dlg(app.GetAccountSet());
  dlg.m_pSupervisor->setText("  ");
  dlg.UpdateData(true);
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 业务主管名不能为空！
  dlg.CheckAndApply();
  EXPECT_EQ(dlg.focusWidget(), dlg.m_pSupervisor);
}

TEST_F(YearInfoTest, OkUpdatesTheFileTheAccountSetAndTheLog) {
  app.SetLogOn(true);
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  CKvYearInfoDlg dlg(app.GetAccountSet());
  // Opening shows the file's values.
  EXPECT_EQ(dlg.m_pUnitName->text(), app.GetAccountSet()->GetUnitName());
  EXPECT_TRUE(dlg.m_pLogOn->isChecked());
  dlg.m_pLegalRep->setText("张三");
  dlg.m_pSupervisor->setText("李四");
  // The code may be empty, unlike the three names.
  dlg.m_pIdCode->setText("");
  dlg.UpdateData(true);
  // The edit refuses a quote; a value with one still reaches the file intact.
  dlg.m_strUnitName = "O'Brien 公司";
  kvtest::MessageBoxRecorder boxes;
  ASSERT_TRUE(dlg.CheckAndApply());
  EXPECT_TRUE(boxes.Texts().isEmpty());

  CKvDatabase* db = app.GetYearDatabase();
  EXPECT_EQ(QueryText(db, "Select NA From SYSTAB"), "O'Brien 公司");
  EXPECT_EQ(QueryText(db, "Select T1 From SYSTAB"), "张三");
  EXPECT_EQ(QueryText(db, "Select KJ From SYSTAB"), "李四");
  EXPECT_EQ(QueryText(db, "Select AN From SYSTAB"), "");
  CKvAccountSet* set = app.GetAccountSet();
  EXPECT_EQ(set->GetUnitName(), "O'Brien 公司");
  EXPECT_EQ(set->GetSupervisor(), "李四");
  EXPECT_EQ(set->GetLegalRep(), "张三");
  EXPECT_EQ(set->GetIdCode(), "");

  CKvLogEntryArray entries;
  // Entries are read by task number, which is why a task was begun before the dialog opened. The
  // exact list below also shows that one OK writes a single entry with code 2, naming the unit and
  // the supervisor but not the legal representative.
  CKvLogTask::ReadEntries(app.GetLogTask()->nTask, &entries, app.GetLogDatabase());
  QStringList notes;
  for (const CKvLogEntry& e : entries)
    if (e.nTaskID == 2) notes << e.sNote;
  EXPECT_EQ(notes, QStringList({"修改主体及主管名为：O'Brien 公司 和 李四"}));
}

TEST_F(YearInfoTest, LogSwitchStoredAsARowOnlyWhileOff) {
  app.SetLogOn(true);
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  const int firstTask = app.GetLogTask()->nTask;
  kvtest::MessageBoxRecorder boxes;

  ASSERT_TRUE(Visit(false, boxes));
  EXPECT_FALSE(app.IsLogOn());
  EXPECT_EQ(StoredSwitch(), "0");
  EXPECT_FALSE(app.GetLogDatabase()->IsOpen());

  // The clock moves on and the old task's number is wiped, so a number above firstTask has to come
  // from a task begun by the second visit.
  KvClock::Advance(60);
  *app.GetLogTask() = CKvLogTask();
  ASSERT_TRUE(Visit(true, boxes));
  EXPECT_TRUE(app.IsLogOn());
  EXPECT_EQ(StoredSwitch(), "<none>");
  ASSERT_TRUE(app.GetLogDatabase()->IsOpen());
  EXPECT_GT(app.GetLogTask()->nTask, firstTask) << "a new log task starts";
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(YearInfoTest, ALogThatCannotBeOpenedLeavesTheLogOffAndTheProgramRunning) {
  KV_FILE_ENGINE_ONLY("a read-only log file");
  // A log file that can no longer be written.
  app.SetLogOn(true);
  // Beginning and ending a task makes the log file exist. The log is switched off before write
  // access is taken away, so the dialog has to open the file anew.
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  CKvLogTask::EndTask(QString());
  app.SetLogOn(false);
  ASSERT_TRUE(QFile::setPermissions(dir + "/2016_wtd.slg", QFileDevice::ReadOwner));

  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 无法打开操作日志文件：
  EXPECT_TRUE(Visit(true, boxes)) << "the dialog's work is done; only the log stays off";
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].startsWith("无法打开操作日志文件："));
  EXPECT_FALSE(app.IsLogOn());
  // On was asked for, yet "0" is stored: the row follows the state reached, not the button chosen.
  EXPECT_EQ(StoredSwitch(), "0");
  EXPECT_EQ(QueryText(app.GetYearDatabase(), "Select NA From SYSTAB"), "单位");
}

TEST_F(YearInfoTest, ManualBackupDisablesItsControlsAndStoresWhatWasShown) {
  CKvAccountSet* set = app.GetAccountSet();
  // Mode 1 is automatic backup; the interval 2 shows up as index 2 of the combo box.
  set->WriteBackupSettings(1, 2, dir + "/bak");
  CKvYearInfoDlg dlg(set);
  EXPECT_TRUE(dlg.m_pAuto->isChecked());
  EXPECT_EQ(dlg.m_pInterval->currentIndex(), 2);
  EXPECT_EQ(dlg.m_pBakPath->text(), dir + "/bak");
  EXPECT_TRUE(dlg.m_pInterval->isEnabled());

  dlg.m_pManual->setChecked(true);
  EXPECT_FALSE(dlg.m_pInterval->isEnabled());
  EXPECT_FALSE(dlg.m_pBakPath->isEnabled());
  EXPECT_FALSE(dlg.m_pBrowse->isEnabled());
  dlg.m_pUnitName->setText("单位");
  dlg.m_pLegalRep->setText("法人");
  dlg.m_pSupervisor->setText("主管");
  // Manual mode is stored as 0 while interval and folder keep the values shown in the disabled
  // controls, so a return to automatic finds them again.
  dlg.UpdateData(true);
  ASSERT_TRUE(dlg.CheckAndApply());

  // The checks below expect other values than -1, so an output left unset fails.
  int mode = -1, days = -1;
  QString folder;
  set->ReadBackupSettings(&mode, &days, &folder);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(days, 2);
  EXPECT_EQ(folder, dir + "/bak");

  dlg.m_pAuto->setChecked(true);
  EXPECT_TRUE(dlg.m_pInterval->isEnabled());
  EXPECT_TRUE(dlg.m_pBrowse->isEnabled());
}

}  // namespace

/*
 * Runs the application's start and shutdown as a whole and in parts: settings database, command
 * line, module tabs, database engine check, log-in, updater and settings commands. InitInstance
 * goes through these steps in a fixed order, and a failing step ends the start before the log-in
 * is asked. ExitInstance must cope with wherever it stopped. The tests share the user's settings
 * files on disk, so the fixture wipes them first. They steer the start through hooks, preset rows
 * and deliberately damaged files, and read the result from the recorded messages, the registry
 * value and the databases.
 */
#include <gtest/gtest.h>

#include <climits>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QStandardPaths>
#include <QThread>

#include "app/kvmainfrm.h"
#include "app/kvwtapp.h"
#include "data/kvdbhelpers.h"
#include "ui/kvwndposstore.h"
#include "data/syscsrecord.h"
#include "framework/kvmessagebox.h"
#include "support/testsupport.h"
#include "util/kvclock.h"
#include "util/kvpathname.h"
#include "util/kvregkey.h"

namespace {

const char* const kCannotUseDb = "无法使用数据库，请重新安装软件！";
const char* const kEngineBroken = "Access数据库引擎无法正常工作，请重新启动软件，系统会为您自动配置！";
// The path contains the product number 22 and the version key A4.6 that the first test expects
// from the application. If either changes, this constant has to follow, or the engine tests will
// read a value nobody writes.
const char* const kEngineKey = "Software\\RiRove\\22\\A4.6";

// A module with just a number and a tab label, enough for the start to build its tabs.
class TabModule : public CKvDataType {
 public:
  TabModule(int id, const QString& label, bool paneOk = true) : m_bPaneOk(paneOk) {
    m_nModuleId = id;
    m_strTabLabel = label;
  }
  void RegisterTemplates() override {
    RegisterWithApp(nullptr);
    CKvDataType::RegisterTemplates();
  }
  // Builds nothing and reports the outcome given to the constructor, so a test can make the start
  // fail at this step.
  bool CreatePane(QWidget* box) override { return m_bPaneOk; }

 private:
  bool m_bPaneOk;
};

// A fresh user: no settings database, no settings file, no test database.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings paths are fixed for the user and not part of the temporary folder, so anything
    // an earlier test left there would be read by this start.
    Wipe();
    root = kvtest::NewTempDir("prog");
    QDir().mkpath(root + "/bin");
    app.SetExePath(root + "/bin/qcfee");
    // The order of the two factories decides the order of the modules and their tabs: 12 at index
    // 0 and 3 at index 1.
    app.AddModuleFactory([] { return new TabModule(12, "收费"); });
    app.AddModuleFactory([] { return new TabModule(3, "报表"); });
    // Takes the place of the log-in and records which file it was asked to open. It reads
    // loginAnswer when called, so a test may change the answer any time before InitInstance.
    app.SetOpenDataFileHook([this](CKvApp*, const QString& file) {
      loginFiles << file;
      return loginAnswer;
    });
  }
  // The start makes the program's bin folder the current one; without this it would carry over
  // into the next test.
  void TearDown() override { QDir::setCurrent(kvtest::TempRoot()); }
  static void Wipe() {
    QFile::remove(CKvApp::SettingsDatabasePath());
    QFile::remove(CKvRegKey::RegistryFilePath());
    // The engine's test database may be a file or, after BreakTestDatabase, a folder. One call
    // removes a folder tree and the other a file, so both are needed.
    QDir(CKvApp::EngineTestDatabasePath()).removeRecursively();
    QFile::remove(CKvApp::EngineTestDatabasePath());
  }
  // Rows put into the settings database before the start.
  static void PresetRows(const QList<CSysCsRecord>& rows) {
    CKvDatabase db;
    // Straight after a wipe there is no settings file, so the folder, the file and the table are
    // made here. If the file can be opened, the rows are simply stored in it.
    if (!OpenDataFile(&db, CKvApp::SettingsDatabasePath())) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(CKvApp::SettingsDatabasePath()).absolutePath()));
      ASSERT_TRUE(CreateDataFile(&db, CKvApp::SettingsDatabasePath()));
      CreateSysCsTable(&db);
    }
    CSysCsRecord rec(&db);
    for (const CSysCsRecord& row : rows) rec.Store(row.Cs, row.CsN, row.CsNa, row.CsVal);
  }
  static CSysCsRecord Row(int cs, int csn, const QString& val) {
    CSysCsRecord r;
    r.Set(cs, csn, QString(), val);
    return r;
  }
  static QString EngineValue() {
    QString v;
    CKvRegKey::GetString(KVREG_CURRENT_USER, kEngineKey, "DaoJet", v);
    return v;
  }

  CKvwtApp app;
  QString root;
  QStringList loginFiles;
  bool loginAnswer = true;
  kvtest::MessageBoxRecorder boxes;
};

// One start from nothing, followed through each of its results. No message box may appear on the
// way, as none of the first-time work concerns the user.
TEST_F(StartupTest, FirstStartCreatesTheSettingsDatabaseAndRunsEveryStep) {
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_TRUE(boxes.Calls().isEmpty());

  // Settings database with an empty SysCsTab, opened with the data-file passwords.
  CKvDatabase check;
  // A second connection beside the application's own shows that the file on disk really opens with
  // the data-file passwords.
  ASSERT_TRUE(OpenDataFile(&check, CKvApp::SettingsDatabasePath()));
  EXPECT_TRUE(TableExists(&check, "SysCsTab"));
  EXPECT_TRUE(app.GetSettingsDatabase()->IsOpen());
  EXPECT_TRUE(app.IsLogOn());
  EXPECT_EQ(app.GetUpdateCheck(), 3);

  // Identity.
  EXPECT_EQ(app.GetProductNumber(), 22);
  EXPECT_EQ(app.GetVersionKey(), "A4.6");
  EXPECT_EQ(app.GetVersionTag(), "A4.6.22");
  EXPECT_EQ(app.GetDataRevision(), 22);
  EXPECT_EQ(app.GetDataVersion(), 7);
  EXPECT_EQ(app.GetDataFileExt(), "wtd");
  EXPECT_EQ(app.GetDataFileTypeText(), "晴川宇收费数据文件");
  EXPECT_EQ(app.GetProductCode(), "Kvwt");
  EXPECT_TRUE(app.GetModuleCode().isEmpty());

  // Modules in order, a tab each, tab 0 selected; the main window maximised.
  ASSERT_EQ(app.GetDataTypes().size(), 2);
  EXPECT_EQ(app.GetDataTypes()[0]->GetModuleId(), 12);
  CKvMainFrm* frame = app.GetMainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("晴川宇收费软件(A4.6)"));
  EXPECT_TRUE(frame->isMaximized());
  ASSERT_EQ(frame->GetTemplateBox()->GetTabCount(), 2);
  EXPECT_EQ(frame->GetTemplateBox()->GetTabControl()->tabText(1), "报表");
  EXPECT_EQ(frame->GetTemplateBox()->GetCurSel(), 0);
  EXPECT_EQ(app.GetActiveDataType(), app.GetDataTypes()[0]);
  // The keyboard starts in the module's pane.
  EXPECT_EQ(frame->focusWidget(), app.GetActiveDataType()->GetPane());
  EXPECT_TRUE(app.IsTemplateBoxVisible());
  app.ShowTemplateBox(false);
  EXPECT_FALSE(IsTemplateBoxVisible());
  EXPECT_FALSE(IsDocumentWindowOpen());
  frame->GetMdiArea()->addSubWindow(new QWidget)->show();
  EXPECT_TRUE(app.IsDocumentWindowOpen());

  // The log-in got no file; the data files are associated; the engine checked.
  EXPECT_EQ(loginFiles, QStringList{""});
  EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            "/applications/qcfee.desktop"));
  // The desktop entry's picture; every window shows the program's; message
  // boxes are titled with the product.
  EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            "/icons/hicolor/32x32/apps/qcfee.png"));
  EXPECT_FALSE(QApplication::windowIcon().isNull());
  EXPECT_EQ(KvMessageBoxCaption(), "晴川宇收费软件");
  EXPECT_EQ(EngineValue(), "1");
  EXPECT_EQ(QDir::currentPath(), root + "/bin");
  EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(StartupTest, LogSwitchAndUpdateChoiceFromTheSettingsDatabase) {
  // Logging is switched off by the exact text "0" alone, so "00", " 0" and "0.0" leave it on. The
  // update choice must be a number as a whole: "2.7" is cut to 2, but "12abc" gives 0 and not 12.
  // 4294967301 is 2 to the power of 32 plus 5, which has to end at INT_MAX.
  struct Case {
    QString log;
    bool logOn;
    QString update;
    int choice;
  } cases[] = {
      {"0", false, "5", 5},  {"00", true, "  ", 0},  {" 0", true, "abc", 0},
      {"1", true, "2.7", 2}, {"", true, "-1", -1},   {"0.0", true, "12abc", 0},
      // Past 32 bits: the int's end, not 5 from the low bits.
      {"0", false, "4294967301", INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log.toStdString() + "|" + c.update.toStdString());
    // Each case needs its own file; otherwise the rows of the case before would still be there.
    Wipe();
    PresetRows({Row(0, 0, c.log), Row(9142, 1, c.update)});
    CKvwtApp one;
    // Only the settings database is opened, since both values are read at that point and the rest
    // of the start is not needed.
    ASSERT_TRUE(one.OpenSettingsDatabase());
    EXPECT_EQ(one.IsLogOn(), c.logOn);
    EXPECT_EQ(one.GetUpdateCheck(), c.choice);
  }
}

TEST_F(StartupTest, DamagedSettingsFileIsKeptAsideAndTheStartGoesOnWithFreshSettings) {
  boxes.Queue(KVID_OK);  // 设置文件“…”已损坏，已改名为“…”保留；程序以新的设置启动。
  // The name given to the damaged file ends in the time to the second, so the clock has to stand
  // still for the test to know it beforehand.
  KvClock::SetFixed(kvtest::DefaultTestNow());
  const QString path = CKvApp::SettingsDatabasePath();
  const QString aside = path + ".损坏-" + kvtest::DefaultTestNow().toString("yyyyMMddHHmmss");
  const QByteArray junkBytes = "this is not a database, just some bytes of text that fill a page ...";
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile junk(path);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(junkBytes);
  junk.close();
  EXPECT_TRUE(app.InitInstance({}));
  ASSERT_GE(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text,
            QString("设置文件“%1”已损坏，已改名为“%2”保留；程序以新的设置启动。").arg(path, aside));
  QFile kept(aside);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The damaged file must be moved and not rewritten, so that its bytes are still there for a
  // rescue.
  EXPECT_EQ(kept.readAll(), junkBytes);
  CKvDatabase fresh;
  EXPECT_TRUE(OpenDataFile(&fresh, path));
  EXPECT_EQ(loginFiles, QStringList{""});
  EXPECT_EQ(app.ExitInstance(), 0);
  kept.close();
  // Wipe does not know this name, so the file is removed here. A leftover would be in the way of
  // the next run, which uses the same fixed time.
  QFile::remove(aside);
}

TEST_F(StartupTest, SettingsFileThatCanNeitherBeUsedNorSetAsideEndsStartUp) {
  boxes.Queue(KVID_OK);  // 无法使用数据库，请重新安装软件！
  KvClock::SetFixed(kvtest::DefaultTestNow());
  const QString path = CKvApp::SettingsDatabasePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile junk(path);
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is not a database, just some bytes of text that fill a page ...");
  junk.close();
  // Where it would go stands a folder that is not empty.
  const QString aside = path + ".损坏-" + kvtest::DefaultTestNow().toString("yyyyMMddHHmmss");
  // A file cannot be renamed over a folder that holds something, so setting the damaged file aside
  // fails.
  ASSERT_TRUE(QDir().mkpath(aside + "/x"));
  EXPECT_FALSE(app.InitInstance({}));
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, QString::fromUtf8(kCannotUseDb));
  EXPECT_TRUE(boxes.Calls()[0].type & KVMB_ICONERROR);
  // The start stopped before the main window and the log-in, and the shutdown that follows must
  // manage without either.
  EXPECT_EQ(app.GetMainFrame(), nullptr);
  EXPECT_TRUE(loginFiles.isEmpty());
  EXPECT_EQ(app.ExitInstance(), 0);  // copes with the half-done start
  QDir(aside).removeRecursively();
}

TEST_F(StartupTest, SettingsDatabaseLeftWithoutItsTableGetsIt) {
  {
    CKvDatabase db;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(CKvApp::SettingsDatabasePath()).absolutePath()));
    // Makes the file but not the table, unlike PresetRows. An open that succeeds is therefore not
    // enough: the start also has to look for SysCsTab and add it.
    ASSERT_TRUE(CreateDataFile(&db, CKvApp::SettingsDatabasePath()));
  }
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_TRUE(TableExists(app.GetSettingsDatabase(), "SysCsTab"));
  EXPECT_TRUE(app.IsLogOn());
  app.ExitInstance();
}

TEST_F(StartupTest, CommandLine) {
  // Known switches are refused with either sign and in either letter case, as "/p" and "-P" show.
  // An unknown one such as "/x" is taken as a path, because a slash also begins an absolute path.
  // Relative names are completed from the current folder.
  struct Case {
    QStringList args;
    bool ok;
    QString file;
  } cases[] = {
      {{}, true, ""},
      {{"/home/u/数据/2016.wtd"}, true, "/home/u/数据/2016.wtd"},
      {{"/x"}, true, "/x"},
      {{"2016.wtd"}, true, QDir::current().absoluteFilePath("2016.wtd")},
      {{"/p", "/home/u/2016.wtd"}, false, ""},
      {{"-P", "/home/u/2016.wtd"}, false, ""},
      {{"/pt", "/home/u/2016.wtd", "printer"}, false, ""},
      {{"/dde"}, false, ""},
      {{"-unregister"}, false, ""},
      {{"/UnregServer"}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    // A starting value that no case expects, so a successful parse that forgot to set the file
    // would show. After a refusal the content is not looked at.
    QString file = "unchanged";
    EXPECT_EQ(CKvApp::ParseCommandLine(c.args, &file), c.ok);
    if (c.ok) {
      EXPECT_EQ(file, c.file);
    }
  }
}

TEST_F(StartupTest, FileOnTheCommandLineGoesToTheLogIn) {
  ASSERT_TRUE(app.InitInstance({"/data/2016.wtd"}));
  EXPECT_EQ(loginFiles, QStringList{"/data/2016.wtd"});
  app.ExitInstance();
}

TEST_F(StartupTest, UnsupportedShellCommandEndsStartUpWithoutAMessage) {
  EXPECT_FALSE(app.InitInstance({"/p", "/data/2016.wtd"}));
  EXPECT_TRUE(boxes.Calls().isEmpty());
  // The print request is turned down before the log-in, so the named file is not passed on either.
  EXPECT_TRUE(loginFiles.isEmpty());
  EXPECT_EQ(app.ExitInstance(), 0);
}

TEST_F(StartupTest, FailedLogInEndsStartUpAndShutdownStillSavesPositions) {
  loginAnswer = false;
  EXPECT_FALSE(app.InitInstance({}));
  EXPECT_EQ(loginFiles.size(), 1);
  QDialog dlg;
  // Position and size are stored as left, top, right and bottom: 120+100 gives 220 and 90+60 gives
  // 150, hence "120 90 220 150" below.
  dlg.move(120, 90);
  dlg.resize(100, 60);
  app.GetWndPosStore()->Remember(803, &dlg);
  EXPECT_EQ(app.ExitInstance(), 0);
  EXPECT_EQ(app.GetMainFrame(), nullptr);
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, CKvApp::SettingsDatabasePath()));
  // The row can only come from the shutdown, so positions are saved even though the log-in failed.
  EXPECT_EQ(CSysCsRecord(&db).GetValue(9001, 803), "120 90 220 150");
}

TEST_F(StartupTest, ShutdownWithoutAnyStart) {
  CKvwtApp never;
  EXPECT_EQ(never.ExitInstance(), 0);
}

TEST_F(StartupTest, WindowPositionsAreLoadedAtStartUp) {
  // The way back from the stored form: width 110-10 is 100 and height 70-20 is 50. Find's 0 is a
  // success here and must not be read as false.
  PresetRows({Row(9001, 803, "10 20 110 70")});
  ASSERT_TRUE(app.InitInstance({}));
  QRect r;
  EXPECT_EQ(app.GetWndPosStore()->Find(803, &r), 0);
  EXPECT_EQ(r, QRect(10, 20, 100, 50));
  app.ExitInstance();
}

TEST_F(StartupTest, LastModuleTab) {
  // With two modules only 0 and 1 are usable. A missing row, 5, -1 and text that is not a number
  // all fall back to the first tab.
  struct Case {
    QString stored;  // empty: no row
    int selected;
  } cases[] = {{"", 0}, {"1", 1}, {"5", 0}, {"-1", 0}, {"x", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    Wipe();
    if (!c.stored.isEmpty()) PresetRows({Row(1201, -2, c.stored)});
    CKvwtApp one;
    one.SetExePath(root + "/bin/qcfee");
    one.AddModuleFactory([] { return new TabModule(12, "收费"); });
    one.AddModuleFactory([] { return new TabModule(3, "报表"); });
    one.SetOpenDataFileHook([](CKvApp*, const QString&) { return true; });
    ASSERT_TRUE(one.InitInstance({}));
    EXPECT_EQ(one.GetMainFrame()->GetTemplateBox()->GetCurSel(), c.selected);
    EXPECT_EQ(one.GetActiveDataType(), one.GetDataTypes()[c.selected]);
    // Only the pane of the selected tab is enabled, so the second one must be off whenever the
    // selection fell back to 0.
    EXPECT_EQ(one.GetDataTypes()[1]->GetPane()->isEnabled(), c.selected == 1);
    one.ExitInstance();
  }
}

TEST_F(StartupTest, ModulePaneThatCannotBeMadeEndsStartUp) {
  CKvwtApp one;
  one.SetExePath(root + "/bin/qcfee");
  one.AddModuleFactory([] { return new TabModule(12, "收费", false); });
  bool asked = false;
  // The assignment also serves as the hook's answer. The flag staying false shows that the start
  // ended before the log-in.
  one.SetOpenDataFileHook([&](CKvApp*, const QString&) { return asked = true; });
  EXPECT_FALSE(one.InitInstance({}));
  EXPECT_FALSE(asked);
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_EQ(one.ExitInstance(), 0);
}

// Tests the engine check on an application that has already started. That start passed the check
// once, so each test begins with the value "1" unless it changes it.
class EngineTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    loginAnswer = true;
    ASSERT_TRUE(app.InitInstance({}));  // identity and key as the program has them
    boxes.Clear();
  }
  // The application is shut down before the base class moves the current folder away from the
  // program.
  void TearDown() override {
    app.ExitInstance();
    StartupTest::TearDown();
  }
  // A folder in the file's place can be neither opened nor replaced as a database, so the engine
  // test must fail until the folder is removed.
  static void BreakTestDatabase() {
    QFile::remove(CKvApp::EngineTestDatabasePath());
    QDir().mkpath(CKvApp::EngineTestDatabasePath());  // a folder where the file must be
  }
};

TEST_F(EngineTest, ValueMissingAndTestWorksBecomesOne) {
  CKvRegKey::DeleteValue(KVREG_CURRENT_USER, kEngineKey, "DaoJet");
  QFile::remove(CKvApp::EngineTestDatabasePath());
  // With neither value nor file the check has to create both. The second call below then meets an
  // existing file and must accept it too.
  EXPECT_TRUE(app.CheckDatabaseEngine());
  EXPECT_EQ(EngineValue(), "1");
  EXPECT_TRUE(QFileInfo(CKvApp::EngineTestDatabasePath()).isFile());
  EXPECT_TRUE(app.CheckDatabaseEngine());  // opens the existing one
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

// The value decides what each check does: "1" tests, anything else repairs. With the folder in the
// way, the first check fails and writes "0". The second sees "0", writes "1" and succeeds without
// testing. The third tests again and fails, which brings back "0".
TEST_F(EngineTest, FailedTestSetsZeroEndsAndTheNextStartRepairs) {
  boxes.Queue(KVID_OK, 2);  // Access数据库引擎无法正常工作，请重新启动软件，系统会为您自动配置！
  ASSERT_EQ(EngineValue(), "1");
  BreakTestDatabase();
  EXPECT_FALSE(app.CheckDatabaseEngine());
  EXPECT_EQ(EngineValue(), "0");
  ASSERT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(kEngineBroken)});
  EXPECT_TRUE(boxes.Calls()[0].type & KVMB_ICONERROR);

  // Next start: "0" repairs, sets "1" and goes on without testing.
  boxes.Clear();
  EXPECT_TRUE(app.CheckDatabaseEngine());
  EXPECT_EQ(EngineValue(), "1");
  EXPECT_TRUE(boxes.Calls().isEmpty());
  // The start after that tests again.
  EXPECT_FALSE(app.CheckDatabaseEngine());
  EXPECT_EQ(EngineValue(), "0");
  QDir(CKvApp::EngineTestDatabasePath()).removeRecursively();
}

TEST_F(EngineTest, AnyValueOtherThanOneRepairs) {
  CKvRegKey::SetString(KVREG_CURRENT_USER, kEngineKey, "DaoJet", "");
  // The test database is broken on purpose. That the check still succeeds shows that repairing
  // does not test.
  BreakTestDatabase();
  EXPECT_TRUE(app.CheckDatabaseEngine());
  EXPECT_EQ(EngineValue(), "1");
  QDir(CKvApp::EngineTestDatabasePath()).removeRecursively();
}

TEST_F(EngineTest, TestDatabaseKeyedWithAnOldPasswordIsMadeAgain) {
  QFile::remove(CKvApp::EngineTestDatabasePath());
  SetDataFilePasswordsForProcess("old-one", "older-one", "oldest");
  {
    CKvDatabase db;
    ASSERT_TRUE(CreateDataFile(&db, CKvApp::EngineTestDatabasePath()));
  }
  // The passwords change again before the check, so the file is intact but keyed with ones no
  // longer in use. The check has to replace it instead of reporting a broken engine.
  SetDataFilePasswordsForProcess({}, {}, {});
  EXPECT_TRUE(app.CheckDatabaseEngine());
  CKvDatabase db;
  EXPECT_TRUE(OpenDataFile(&db, CKvApp::EngineTestDatabasePath()));
}

TEST_F(EngineTest, NoFolderAboveTheProgramSkipsTheCheck) {
  app.SetExePath("/nonexistent-qcfee/bin/qcfee");
  BreakTestDatabase();
  // Value "1" together with the broken database would make a real test fail and write "0". Success
  // with the value still "1" shows that nothing was tested.
  CKvRegKey::SetString(KVREG_CURRENT_USER, kEngineKey, "DaoJet", "1");
  EXPECT_TRUE(app.CheckDatabaseEngine());
  EXPECT_EQ(EngineValue(), "1");
  QDir(CKvApp::EngineTestDatabasePath()).removeRecursively();
}

TEST_F(EngineTest, FailedEngineCheckEndsStartUpBeforeTheLogIn) {
  boxes.Queue(KVID_OK);  // Access数据库引擎无法正常工作，请重新启动软件，系统会为您自动配置！
  // The fixture has already started its own application, so that one is shut down before a second
  // one starts. Its start left the value at "1", which makes the second start test the engine and
  // fail.
  app.ExitInstance();
  BreakTestDatabase();
  CKvwtApp one;
  one.SetExePath(root + "/bin/qcfee");
  bool asked = false;
  one.SetOpenDataFileHook([&](CKvApp*, const QString&) { return asked = true; });
  EXPECT_FALSE(one.InitInstance({}));
  EXPECT_FALSE(asked);
  EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(kEngineBroken)});
  one.ExitInstance();
  QDir(CKvApp::EngineTestDatabasePath()).removeRecursively();
}

TEST_F(EngineTest, UpdaterStartedOnlyWhenItExists) {
  // No updater lies in the program's root folder yet, so the call reports false.
  EXPECT_FALSE(app.StartUpdater());
  EXPECT_EQ(app.UpdaterParameterText(),
            "\n" + root + "/bin\nKvwt\n晴川宇收费软件\nA\n4.6\nA4.6\n22\n3");

  const QString out = root + "/updater-args.txt";
  QFile script(root + "/QjrUp.exe");
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$PWD/updater-args.tmp\"\n"
               "mv \"$PWD/updater-args.tmp\" \"$PWD/updater-args.txt\"\n");
  script.close();
  // Without the execute permission the system would refuse to start the script.
  script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
  ASSERT_TRUE(app.StartUpdater());
  // The updater runs on its own while the test continues, so the result is polled every 20 ms for
  // up to 10 seconds. If it never comes, opening the file below fails the test.
  QElapsedTimer timer;
  timer.start();
  while (!QFile::exists(out) && timer.elapsed() < 10000) QThread::msleep(20);
  QFile result(out);
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  // The leading 1 shows that the whole text, line breaks included, arrives as a single argument.
  EXPECT_EQ(QString::fromUtf8(result.readAll()), "1|" + app.UpdaterParameterText());
}

}  // namespace

namespace {

// The commands are tried on an application that was only constructed and never started, which is
// enough for it to become the command target. The two dialogs add 1 and 100 to the counter, so its
// value tells which of them ran.
TEST(SettingsCommands, EnabledStatesAndDialogs) {
  CKvwtApp app;
  int runs = 0;
  app.SetSettingsDialog(ID_WT_UNITS, [&] { ++runs; });
  app.SetSettingsDialog(ID_WT_SYSTEM_PARAMS, [&] { runs += 100; });
  ASSERT_EQ(KvGetAppCmdTarget(), &app);

  // Nobody logged in: no permission 1201, so the system parameters stay shut.
  CKvCmdUI params(ID_WT_SYSTEM_PARAMS);
  EXPECT_TRUE(KvRouteUpdate({&app}, params));
  EXPECT_FALSE(params.IsEnabled());
  // True only says that the command found its handler; the counter staying at 0 shows that the
  // missing right is checked again when the command runs, not just when the menu is drawn.
  EXPECT_TRUE(KvRouteCommand({&app}, ID_WT_SYSTEM_PARAMS));  // mapped, but does nothing
  EXPECT_EQ(runs, 0);

  for (int id : {ID_WT_UNITS, ID_WT_CATEGORIES, ID_WT_CUSTOMERS, ID_WT_BUSINESS_LOG}) {
    CKvCmdUI ui(id);
    EXPECT_TRUE(KvRouteUpdate({&app}, ui));
    EXPECT_TRUE(ui.IsEnabled()) << id;
  }
  EXPECT_TRUE(KvRouteCommand({&app}, ID_WT_UNITS));
  EXPECT_EQ(runs, 1);
  // This command was enabled in the loop above, so being enabled does not promise a dialog.
  // Without one the call reports false, as it does for an unknown number.
  EXPECT_FALSE(app.OnSettingsCommand(ID_WT_CATEGORIES));  // no dialog handed over yet
  EXPECT_FALSE(app.OnSettingsCommand(12345));
}

}  // namespace

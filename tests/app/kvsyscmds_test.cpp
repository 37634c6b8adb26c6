// System menu commands: enabling rules, compaction of the data and log
// files, the standard interface export, the about box.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>

#include "app/kvaccountset.h"
#include "app/kvlogtask.h"
#include "app/kvsyscmds.h"
#include "yearfixture.h"

namespace {

// A module that writes an export format text and notes where it exported.
class ExportModule : public CKvDataType {
 public:
  ExportModule() { m_nModuleId = 3; }
  QString GetExportFormatText() override { return text; }
  void ExportInterfaceData() override { folders << QDir::currentPath(); }
  QString text;
  QStringList folders;
};

class SysCmdTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    path = yeartest::MakeYearFile(app, dir, 2026);
    app.m_endProgram = [this](int code) { endCodes << code; };
  }
  void LogIn(const QString& opno, const QString& rights = QString()) {
    {
      CKvDatabase db;
      ASSERT_TRUE(OpenDataFile(&db, path));
      db.Execute("Delete From PWR Where OPNO=?", {opno});
      for (const QString& r : rights.split(' ', Qt::SkipEmptyParts))
        db.Execute("Insert Into PWR(OPNO,PWR) Values(?,?)", {opno, r});
    }
    app.GetAccountSet()->Close();
    ASSERT_TRUE(app.GetAccountSet()->Open(path, opno, false, "wtd"));
    app.GetAccountSet()->LoadRights();  // false when there are none
  }
  // Rows added and mostly deleted again: the file has free pages.
  void Bloat() {
    CKvDatabase* db = app.GetYearDatabase();
    CKvTransaction t(db);
    for (int i = 0; i < 4000; ++i) db->Execute("Insert Into PDS(OPR,JE) Values('101',?)", QVariantList{i});
    db->Execute("Delete From PDS Where JE>=10");
    t.Commit();
  }
  QList<CKvLogEntry> Entries() {
    CKvLogEntryArray out;
    CKvLogTask::ReadEntries(app.GetLogTask()->nTask, &out, app.GetLogDatabase());
    return out;
  }

  // The note of the run's entry with that code; "-" when there is none.
  QString LoggedNote(int code) {
    for (const CKvLogEntry& e : Entries())
      if (e.nTaskID == code) return e.sNote;
    return "-";
  }

  QString path;
  QList<int> endCodes;
};

TEST_F(SysCmdTest, EnablingRules) {
  using namespace kvsys;
  struct Case {
    const char* opno;
    const char* rights;
    QList<int> enabled;
  };
  const QList<int> ruled = {kRelationCheck, kSpecialPrint, kYearInfo, kOperators, kLogViewer, kBackup,
                            kRestore, kExportInterface, kSqlMaintenance, kCompactData, kCompactLog};
  const Case cases[] = {
      {"101", "0001",
       {kYearInfo, kOperators, kLogViewer, kBackup, kRestore, kExportInterface, kSqlMaintenance, kCompactData,
        kCompactLog}},
      {"102", "0006", {kBackup}},
      {"102", "0004", {kRelationCheck}},
      {"102", "0003", {kRelationCheck}},
      {"102", "0005 0007", {kSpecialPrint, kSqlMaintenance}},
      {"102", "", {}},
  };
  for (const Case& c : cases) {
    LogIn(c.opno, c.rights);
    for (int id : ruled) {
      EXPECT_EQ(app.IsSystemCommandEnabled(id), c.enabled.contains(id)) << c.opno << " " << c.rights << " " << id;
      // The dialogs of the year file, operators and business months are
      // mapped by their own code; the rest are mapped here.
      CKvCmdUI ui(id);
      if (id == kYearInfo || id == kOperators) continue;
      ASSERT_TRUE(app.OnUpdateCmdUI(ui)) << id;
      EXPECT_EQ(ui.IsEnabled(), c.enabled.contains(id)) << id;
    }
    // Commands without a rule of their own, and those only a document window stops.
    for (int id : {kFileNew, kFileOpen, kCalculator, kAbout, kPrintSetup, kExit, kReLogin})
      EXPECT_TRUE(app.IsSystemCommandEnabled(id)) << id;
    // There is no help file.
    EXPECT_FALSE(app.IsSystemCommandEnabled(kHelpFinder));
  }
  // A disabled command does nothing when it arrives all the same.
  kvtest::MessageBoxRecorder boxes;
  app.SetLogOn(false);
  EXPECT_TRUE(app.OnCmdMsg(kCompactLog));
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(SysCmdTest, RestoreBackupAndSqlWaitForTheDocumentWindowsToClose) {
  using namespace kvsys;
  LogIn("101", "0001");
  CKvMainFrm* frame = app.MakeMainFrame();
  for (int id : {kRestore, kBackup, kSqlMaintenance, kReLogin}) EXPECT_TRUE(app.IsSystemCommandEnabled(id)) << id;
  frame->GetMdiArea()->addSubWindow(new QWidget)->show();
  ASSERT_TRUE(app.IsDocumentWindowOpen());
  for (int id : {kRestore, kBackup, kSqlMaintenance, kReLogin}) EXPECT_FALSE(app.IsSystemCommandEnabled(id)) << id;
}

TEST_F(SysCmdTest, CompactingTheDataFileReplacesItByASmallerCopy) {
  KV_FILE_ENGINE_ONLY("a file is compacted through a copy");
  LogIn("101", "0001");
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  Bloat();
  const qint64 before = QFileInfo(path).size();
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK, 2);  // 当前年度文件：“…”
  app.OnCmdMsg(kvsys::kCompactData);
  const qint64 after = QFileInfo(path).size();
  ASSERT_LT(after, before);
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, QString("当前年度文件：“%1”\n\t整理前：%2个字节\n\t整理后：%3个字节\n\t压缩了：%4个字节")
                                       .arg(app.GetYearDatabase()->GetName())
                                       .arg(before)
                                       .arg(after)
                                       .arg(before - after));
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_OK));
  // The data are all there, the file is open again, the copy is gone.
  ASSERT_TRUE(app.GetYearDatabase()->IsOpen());
  EXPECT_EQ(QueryLong(app.GetYearDatabase(), "Select Count(*) From PDS"), 10);
  EXPECT_EQ(QueryText(app.GetYearDatabase(), "Select NA From OPR Where OPNO='101'"), "管理员");
  EXPECT_FALSE(QFileInfo::exists(KvCompactCopyPath(path)));
  EXPECT_EQ(LoggedNote(8), "整理数据文件");
  EXPECT_TRUE(endCodes.isEmpty());

  // Once more: the copy is no smaller, the file stays and 0 bytes are saved.
  boxes.Clear();
  app.OnCompactDataFile();
  const qint64 same = QFileInfo(path).size();
  EXPECT_EQ(boxes.Calls()[0].text,
            QString("当前年度文件：“%1”\n\t整理前：%2个字节\n\t整理后：%2个字节\n\t压缩了：0个字节")
                .arg(app.GetYearDatabase()->GetName())
                .arg(same));
}

TEST_F(SysCmdTest, FailuresLeaveTheFileInPlace) {
  KV_FILE_ENGINE_ONLY("a file is compacted through a copy");
  LogIn("101", "0001");
  Bloat();
  const qint64 before = QFileInfo(path).size();
  const QString copy = KvCompactCopyPath(path);
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // “…” 已存在！
  boxes.Queue(KVID_OK);  // 删除数据库文件“…” 失败！
  boxes.Queue(KVID_OK);  // 拷贝表 “EXTRA” 失败！

  // A copy left over: reported and removed, so that the next attempt works.
  QFile(copy).open(QIODevice::WriteOnly);
  app.OnCompactDataFile();
  EXPECT_EQ(boxes.Texts(), QStringList{QString("“%1” 已存在！").arg(copy)});
  EXPECT_FALSE(QFileInfo::exists(copy));
  EXPECT_EQ(QFileInfo(path).size(), before);

  // Another holder of the file: the file is not replaced.
  boxes.Clear();
  {
    CKvDatabase other;
    ASSERT_TRUE(OpenDataFile(&other, path));
    app.OnCompactDataFile();
  }
  EXPECT_EQ(boxes.Texts(), QStringList{QString("删除数据库文件“%1” 失败！").arg(path)});
  EXPECT_EQ(QFileInfo(path).size(), before);
  EXPECT_FALSE(QFileInfo::exists(copy));
  EXPECT_EQ(QueryLong(app.GetYearDatabase(), "Select Count(*) From PDS"), 10);

  // A table the new structure lacks: the copy fails, the file stays.
  boxes.Clear();
  app.GetYearDatabase()->Execute("Create Table EXTRA(A Long)");
  app.OnCompactDataFile();
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].contains("EXTRA")) << boxes.Texts()[0].toStdString();
  EXPECT_TRUE(TableExists(app.GetYearDatabase(), "EXTRA"));
  EXPECT_FALSE(QFileInfo::exists(copy));
  EXPECT_TRUE(endCodes.isEmpty());
}

TEST_F(SysCmdTest, AFileThatCannotBeOpenedAgainEndsTheProgram) {
  KV_FILE_ENGINE_ONLY("a file removed under the program");
  LogIn("101", "0001");
  const QString name = app.GetYearDatabase()->GetName();
  ASSERT_TRUE(QFile::remove(path));
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 打开当前年度文件 “…” 失败！
  app.OnCompactDataFile();
  EXPECT_EQ(boxes.Texts(), QStringList{QString("打开当前年度文件 “%1” 失败！").arg(name)});
  EXPECT_EQ(endCodes, QList<int>{1});
}

TEST_F(SysCmdTest, CompactingTheLogFile) {
  LogIn("101", "0001");
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 日志开关未打开！
  boxes.Queue(KVID_OK);  // 当前日志文件：“…”
  app.SetLogOn(false);
  app.OnCompactLogFile();
  EXPECT_EQ(boxes.Texts(), QStringList{"日志开关未打开！"});
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_ICONERROR));

  app.SetLogOn(true);
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  boxes.Clear();
  app.OnCompactLogFile();
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].startsWith(QString("当前日志文件：“%1”\n\t整理前：").arg(CKvLogTask::GetLogFilePath())))
      << boxes.Texts()[0].toStdString();
  ASSERT_TRUE(app.GetLogDatabase()->IsOpen());
  EXPECT_EQ(LoggedNote(9), "整理日志文件");
}

TEST_F(SysCmdTest, StandardExportWritesTheFormatFileAndKeepsTheCurrentFolder) {
  LogIn("101", "0001");
  auto* module = new ExportModule;
  app.AddDataType(module, nullptr);
  const QString before = QDir::currentPath();
  const QString target = dir + "/导出";
  ASSERT_TRUE(QDir().mkpath(target));
  const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 创建格式文件失败！

  // No module text: the file holds only the byte-order mark.
  app.m_chooseExportFolder = [&] { return target + "\\"; };
  app.OnExportInterface();
  QFile file(target + "/ZARU.TXT");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("\xFF\xFE", 2));
  file.close();
  EXPECT_EQ(module->folders, QStringList{canonicalTarget});
  EXPECT_EQ(QDir::currentPath(), before);

  // Every line break, a lone CR too, is written CR LF.
  for (const char* text : {"甲\nB", "甲\r\nB", "甲\rB"}) {
    module->text = QString::fromUtf8(text);
    app.m_chooseExportFolder = [&] { return target + "/"; };
    app.OnExportInterface();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toHex(), QByteArray("\xFF\xFE\x32\x75\r\0\n\0B\0", 10).toHex()) << text;
    file.close();
  }
  EXPECT_EQ(QDir::currentPath(), before);
  EXPECT_TRUE(boxes.Calls().isEmpty());

  // A folder that cannot be used: reported, nothing written anywhere.
  app.m_chooseExportFolder = [&] { return dir + "/none/"; };
  app.OnExportInterface();
  EXPECT_EQ(boxes.Texts(), QStringList{"创建格式文件失败！"});
  EXPECT_FALSE(QFileInfo::exists(before + "/ZARU.TXT"));
  EXPECT_EQ(QDir::currentPath(), before);
  EXPECT_EQ(module->folders.size(), 4);

  // Cancelled: nothing happens.
  app.m_chooseExportFolder = [] { return QString(); };
  app.OnExportInterface();
  EXPECT_EQ(module->folders.size(), 4);
  EXPECT_EQ(app.GetExportFormatFileName(), "ZARU.TXT");
}

TEST_F(SysCmdTest, AboutBoxNamesProductVersionAndProgramTime) {
  const QStringList lines = CKvAboutDlg::AboutLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "晴川宇收费软件");
  EXPECT_EQ(lines[1], "版本 4.6");
  EXPECT_TRUE(lines[2].startsWith("程序文件日期：")) << lines[2].toStdString();
}

}  // namespace

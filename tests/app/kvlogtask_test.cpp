/*
 * Checks the operation log of a year: a run of the program is one task row, and entries are added
 * under its number in a log kept beside the year. The tests open the year for an operator, call
 * BeginTask to open the log and write the log-in entry, build temporary CKvLogTask objects to add
 * entries, and finish with EndTask, which stamps the end time and closes the database. What was
 * stored is then read back through the static readers or by SQL. The app, its log database and the
 * clock are shared by these steps, so the expected times follow from the clock advances.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/kvaccountset.h"
#include "app/kvlogtask.h"
#include "support/testserver.h"
#include "util/kvlocation.h"
#include "util/kvpathname.h"
#include "yearfixture.h"

namespace {

using yeartest::MakeYearFile;

class LogTaskTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    year2016 = MakeYearFile(app, dir, 2016);
    ASSERT_TRUE(LogIn(year2016, "102"));
    // Beside the year: in its folder, or on its server.
    logPath = kvtest::YearLocation(dir, "2016_wtd.slg");
  }

  bool LogIn(const QString& path, const QString& opno) {
    return app.GetAccountSet()->Open(path, opno, false, "wtd");
  }
  // A later run of the program: its own log task record.
  void NextRun() {
    // EndTask has to come first, while the record still names the run to close. The blank record
    // then keeps the next BeginTask from going on with the old run, and the hour sets the start
    // times apart, as the process id stays the same throughout the test.
    CKvLogTask::EndTask(QString());
    *app.GetLogTask() = CKvLogTask();
    KvClock::Advance(3600);
  }
  CKvDatabase* Log() { return app.GetLogDatabase(); }
  CKvLogEntryArray Entries(int nTask) {
    CKvLogEntryArray out;
    CKvLogTask::ReadEntries(nTask, &out, Log());
    return out;
  }
  // The condition is SQL without the word Where; left empty, it selects all tasks.
  CKvLogTaskArray Tasks(const QString& where = QString()) {
    CKvLogTaskArray out;
    CKvLogTask::ReadTasks(where, &out, Log());
    return out;
  }

  QString year2016;
  QString logPath;
};

TEST_F(LogTaskTest, NothingAtAllWhileTheLogIsOff) {
  app.SetLogOn(false);
  // With the log off there is nothing to do, and BeginTask reports that as success, whereas
  // OpenLogDatabase below returns false because no database was opened.
  EXPECT_TRUE(CKvLogTask::BeginTask("()"));
  // Building the temporary is what writes an entry; the object itself is dropped at once.
  CKvLogTask(7, "changed");
  CKvLogTask::EndTask(QString());
  EXPECT_FALSE(DataFileExists(logPath));
  EXPECT_FALSE(Log()->IsOpen());
  EXPECT_FALSE(CKvLogTask::OpenLogDatabase());

  // On, but no log database open: logging is still a no-op.
  app.SetLogOn(true);
  CKvLogTask(7, "changed");
  EXPECT_FALSE(DataFileExists(logPath));
}

// BeginTask is given the label of the operator who worked before. "()" stands for nobody, so just
// a start entry is written; a label other than that of the operator now logged in adds an end
// entry first.
TEST_F(LogTaskTest, LogInsOfTheSameAndOfAnotherOperator) {
  EXPECT_EQ(CKvLogTask::GetLogFilePath(), logPath);
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  ASSERT_TRUE(DataFileExists(logPath));
  ASSERT_TRUE(Log()->IsOpen());

  const CKvLogTaskArray tasks = Tasks();
  ASSERT_EQ(tasks.size(), 1);
  EXPECT_EQ(tasks[0].nTask, 1);
  EXPECT_EQ(tasks[0].sT1, "20261214100000");
  EXPECT_EQ(tasks[0].sT2, "20261214100000");
  // Holds the process id, whatever the field's name says.
  EXPECT_EQ(tasks[0].nThreadID, static_cast<int>(QCoreApplication::applicationPid()));
  EXPECT_EQ(tasks[0].sComputer, QueryComputerName());
  EXPECT_EQ(tasks[0].sUser, QueryUserName());

  CKvLogEntryArray entries = Entries(1);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries[0].sOp, "×××(102)");
  // In an entry nTaskID is the operation code, 0 for an operator starting or handing over work;
  // the number of the run is nTask.
  EXPECT_EQ(entries[0].nTaskID, 0);
  EXPECT_EQ(entries[0].sOpName, "操作员注册");
  EXPECT_EQ(entries[0].sNote, "操作员：×××(102) 开始工作");

  // The same operator again: nothing is written.
  KvClock::Advance(60);
  ASSERT_TRUE(LogIn(year2016, "102"));
  ASSERT_TRUE(CKvLogTask::BeginTask("×××(102)"));
  EXPECT_EQ(Entries(1).size(), 1);

  // Another operator: the previous one's end and the new one's start, same task.
  ASSERT_TRUE(LogIn(year2016, "101"));
  ASSERT_TRUE(CKvLogTask::BeginTask("×××(102)"));
  entries = Entries(1);
  ASSERT_EQ(entries.size(), 3);
  // The end of 102 and the start of 101 share the time 10:01:00 and the code 0, so neither can
  // decide their order; the end is expected first.
  EXPECT_EQ(entries[1].sOp, "×××(102)");
  EXPECT_EQ(entries[1].nTaskID, 0);
  EXPECT_EQ(entries[1].sNote, "操作员：×××(102) 结束工作");
  EXPECT_EQ(entries[2].sOp, "管理员(101)");
  EXPECT_EQ(entries[2].sNote, "操作员：管理员(101) 开始工作");
  EXPECT_EQ(entries[2].sT, "20261214100100");
  EXPECT_EQ(Tasks().size(), 1);

  // Back to the first operator: his label is stored once.
  ASSERT_TRUE(LogIn(year2016, "102"));
  ASSERT_TRUE(CKvLogTask::BeginTask("管理员(101)"));
  QStringList ops;
  EXPECT_EQ(CKvLogTask::ReadOperators(ops, Log()), 2);
  EXPECT_EQ(ops, QStringList({"×××(102)", "管理员(101)"}));
}

TEST_F(LogTaskTest, ShutdownClosesTheTaskButSwitchingOffWritesNoEntry) {
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  KvClock::Advance(90);
  // Unlike a change of operator, this end is stored under code 1. The 90 seconds since 10:00:00
  // give the end time 10:01:30.
  CKvLogTask::EndTask(QString());
  EXPECT_FALSE(Log()->IsOpen());
  CKvLogTask(7, "after the end");  // nothing to write into, and no failure

  ASSERT_TRUE(OpenDataFile(Log(), logPath));
  CKvLogEntryArray entries = Entries(1);
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[1].nTaskID, 1);
  EXPECT_EQ(entries[1].sOpName, "结束工作");
  EXPECT_EQ(entries[1].sNote, "操作员：×××(102) 结束工作");
  EXPECT_EQ(Tasks()[0].sT2, "20261214100130");
  Log()->Close();

  // Switched on again: a new task; switched off: its end time, no entry.
  ASSERT_TRUE(CKvLogTask::BeginTask(""));
  EXPECT_EQ(app.GetLogTask()->nTask, 2);
  KvClock::Advance(30);
  app.SetLogOn(false);
  CKvLogTask::EndTask("");
  ASSERT_TRUE(OpenDataFile(Log(), logPath));
  // Just the log-in entry: with the log off, EndTask still moves sT2 from 10:01:30 to 10:02:00 but
  // adds no entry.
  EXPECT_EQ(Entries(2).size(), 1);
  EXPECT_EQ(Tasks("nTask=2")[0].sT2, "20261214100200");
}

// A new task takes the highest stored number plus one. With 1 deleted, 2 still leads to 3; with 3
// deleted, 2 is the highest again and 3 is given out a second time.
TEST_F(LogTaskTest, TaskNumbersFollowTheHighest) {
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  NextRun();
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  EXPECT_EQ(app.GetLogTask()->nTask, 2);

  // The task already has its row: its number again, nothing inserted.
  CKvLogTask same = *app.GetLogTask();
  // With the number cleared, InsertTask can recognise the row only by the copy's other fields, and
  // it hands the number back through the pointer.
  same.nTask = 0;
  EXPECT_TRUE(CKvLogTask::InsertTask(&same, Log()));
  EXPECT_EQ(same.nTask, 2);
  EXPECT_EQ(Tasks().size(), 2);

  CKvLogTask::DeleteTask(1, Log());
  EXPECT_EQ(Entries(1).size(), 0);
  QStringList ops;
  EXPECT_EQ(CKvLogTask::ReadOperators(ops, Log()), 1);  // labels stay
  NextRun();
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  EXPECT_EQ(app.GetLogTask()->nTask, 3);  // 1 is not reused
  CKvLogTask::DeleteTask(3, Log());
  NextRun();
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  EXPECT_EQ(app.GetLogTask()->nTask, 3);  // the highest is
}

TEST_F(LogTaskTest, NotesAreNamedCutAndKeptAsWritten) {
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  // The longest note kept whole. The limit does not count characters: 229 letters and 中 make 230
  // characters, yet they are over it, and 中 is dropped whole rather than split.
  const QString a230(230, 'a');
  struct Case {
    int code;
    QString note;
    QString stored;
  } cases[] = {
      {7, "", "设置业务月"},
      {4, "", ""},
      {1201, "", "收费业务"},  // the module's own operation
      {3301, "", ""},          // no such module
      {2, a230, a230},
      {2, a230 + "b", a230 + "..."},
      {2, QString(229, 'a') + "中", QString(229, 'a') + "..."},
      {2, "it's O'Brien's", "it's O'Brien's"},
  };
  for (const Case& c : cases) {
    CKvLogTask(c.code, c.note);
    EXPECT_EQ(QueryText(Log(), "Select sNote From KvLog Where nTask=1 And sT='20261214100000' "
                               "And nTaskID=?",
                        {c.code}),
              c.stored)
        << c.code << " " << c.note.toStdString();
    // Four cases use code 2 in the same second of the same task, so each row must go before the
    // next case, or the query could find an older note.
    Log()->Execute("Delete From KvLog Where nTaskID=?", QVariantList{c.code});
  }
}

TEST_F(LogTaskTest, ReadersAndTheirOrders) {
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  for (int code : {1, 5, 3}) CKvLogTask(code, "x");
  KvClock::Advance(1);
  CKvLogTask(2, "later");

  const CKvLogEntryArray entries = Entries(1);
  QList<int> codes;
  // The log-in entry supplies the 0. The later second puts 2 last, although as a code it is higher
  // than 1 and 0.
  for (const CKvLogEntry& e : entries) codes << e.nTaskID;
  // By time, then by operation code descending.
  EXPECT_EQ(codes, QList<int>({5, 3, 1, 0, 2}));
  EXPECT_EQ(entries[0].sOpName, "建新年度数据文件");

  QString numbers;
  // An empty condition is answered with -1 and "all" instead of a count and a list.
  EXPECT_EQ(CKvLogTask::ReadTaskNumbers("", numbers, Log()), -1);
  EXPECT_EQ(numbers, "all");
  // One number for each matching entry, not for each task, with a blank on both sides: three
  // entries of task 1 give 1 three times.
  EXPECT_EQ(CKvLogTask::ReadTaskNumbers("sNote='x'", numbers, Log()), 3);
  EXPECT_EQ(numbers, " 1  1  1 ");

  NextRun();
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  QStringList computers;
  EXPECT_EQ(CKvLogTask::ReadComputers(computers, Log()), 1);
  EXPECT_EQ(Tasks("nTask>1").size(), 1);
  CKvLogTask task;
  ASSERT_TRUE(CKvLogTask::ReadTask(2, &task, Log()));
  EXPECT_EQ(task.nTask, 2);
  // 10:00:01 after the one-second step, plus the hour added by NextRun.
  EXPECT_EQ(task.sT1, "20261214110001");
  EXPECT_FALSE(CKvLogTask::ReadTask(9, &task, Log()));
}

TEST_F(LogTaskTest, AnotherYearFileContinuesTheRunInItsOwnLog) {
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  const CKvLogTask first = *app.GetLogTask();
  KvClock::Advance(60);
  const QString year2017 = MakeYearFile(app, dir, 2017);
  ASSERT_TRUE(LogIn(year2017, "102"));
  ASSERT_TRUE(CKvLogTask::BeginTask("×××(102)"));

  const QString log2017 = kvtest::YearLocation(dir, "2017_wtd.slg");
  if (kvtest::YearsOnServer())
    EXPECT_EQ(KvLocationKey(Log()->GetName()), KvLocationKey(log2017));
  else
    EXPECT_EQ(QFileInfo(Log()->GetName()).canonicalFilePath(), QFileInfo(log2017).canonicalFilePath());
  const CKvLogTaskArray tasks = Tasks();
  ASSERT_EQ(tasks.size(), 1);
  EXPECT_EQ(tasks[0].sT1, first.sT1);
  EXPECT_EQ(tasks[0].nThreadID, first.nThreadID);

  // The app's log now belongs to 2017, so the earlier one needs a connection of its own. It was
  // ended as at shutdown, with the time 10:01:00 and one entry of code 1.
  CKvDatabase old;
  ASSERT_TRUE(OpenDataFile(&old, logPath));
  EXPECT_EQ(QueryText(&old, "Select sT2 From KvTask"), "20261214100100");
  EXPECT_EQ(QueryLong(&old, "Select Count(*) From KvLog Where nTaskID=1"), 1);
}

TEST_F(LogTaskTest, LogFileThatIsNoLogDatabaseIsKeptAsideNotDeleted) {
  KV_FILE_ENGINE_ONLY("a log file of other bytes");
  // Garbage, and an empty file (which opens as an empty database without the log's tables).
  for (const QByteArray& content : {QByteArray("some other workstation's garbage"), QByteArray()}) {
    {
      // The inner block closes the file, so its bytes are written out before BeginTask opens it.
      QFile f(logPath);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    kvtest::MessageBoxRecorder boxes;
    ASSERT_TRUE(CKvLogTask::BeginTask("()"));
    EXPECT_TRUE(boxes.Calls().isEmpty());
    QFile aside(dir + "/2016_wtd.20261214100000.slg");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), content);
    EXPECT_EQ(Tasks().size(), 1);
    EXPECT_EQ(Entries(1).size(), 1);

    // The second pass expects the same names and times. NextRun closes the log before it is
    // deleted, and the clock is set back from the hour NextRun added.
    NextRun();
    ASSERT_TRUE(aside.remove());
    ASSERT_TRUE(DeleteDataFile(logPath));
    KvClock::SetFixed(kvtest::DefaultTestNow());
  }
}

TEST_F(LogTaskTest, ReadOnlyLogFileIsAFailureAndIsLeftAsItIs) {
  KV_FILE_ENGINE_ONLY("a read-only file");
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  // The log must be closed here, so that the next BeginTask has to open the file anew and meets
  // the missing write permission.
  NextRun();
  QFile::setPermissions(logPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup);

  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 无法打开操作日志文件：
  EXPECT_FALSE(CKvLogTask::BeginTask("()"));
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].contains("只读"));
  // The failure switches the log off, so the run can go on without it.
  EXPECT_FALSE(app.IsLogOn());
  EXPECT_FALSE(Log()->IsOpen());

  QFile::setPermissions(logPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(OpenDataFile(Log(), logPath));
  EXPECT_EQ(Tasks().size(), 1);
  // The first run's log-in and end; the failed start added nothing.
  EXPECT_EQ(QueryLong(Log(), "Select Count(*) From KvLog"), 2);
}

TEST_F(LogTaskTest, LogFileInUseElsewhereIsAFailureToldAndTheRunGoesOn) {
  KV_FILE_ENGINE_ONLY("a lock on the file itself");
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  NextRun();
  // Another process holds the file for itself.
  const int fd = ::open(QFile::encodeName(logPath).constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A flock belongs to the open file description, so it conflicts with locks taken through other
  // descriptors even in the same process. LOCK_NB makes a lock that cannot be had fail the test
  // instead of hanging it.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 无法打开操作日志文件：
  EXPECT_FALSE(CKvLogTask::BeginTask("()"));
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].contains(logPath));
  EXPECT_TRUE(boxes.Texts()[0].contains("正被其他用户使用"));
  EXPECT_FALSE(app.IsLogOn());
  CKvLogTask(7, "not logged");  // no log, no failure
  ::close(fd);

  // The file is untouched: still there, still holding the first run.
  ASSERT_TRUE(OpenDataFile(Log(), logPath));
  EXPECT_EQ(Tasks().size(), 1);
  EXPECT_EQ(QueryLong(Log(), "Select Count(*) From KvLog"), 2);
}

}  // namespace

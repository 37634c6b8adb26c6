#pragma once
// The operation log: who did what on a yearly data file.
//
// Every run that works on a yearly data file while the log is on is one log
// task in a log database kept beside that file ("<year>_<ext>.slg"); every
// logged operation adds one entry (operation code, operator, time, note) to
// the run's log task. Logging anywhere is one line:
//
//   CKvLogTask(7, "...");   // writes one entry, or nothing when the log is off
//
// Operations without a database argument work on the application's log
// database, log task record, log switch and account set; those with one work
// on the database given (the log document passes the application's).
#include <QList>
#include <QString>
#include <QStringList>

class CKvDatabase;

// One entry of a log task.
class CKvLogEntry {
 public:
  CKvLogEntry() = default;
  virtual ~CKvLogEntry() = default;
  CKvLogEntry(const CKvLogEntry&) = default;
  CKvLogEntry& operator=(const CKvLogEntry&) = default;

  int nTask = 0;
  QString sOp;
  QString sT;
  int nTaskID = 0;  // the operation code
  QString sOpName;
  QString sNote;
};

class CKvLogTask;
using CKvLogTaskArray = QList<CKvLogTask>;
using CKvLogEntryArray = QList<CKvLogEntry>;

class CKvLogTask {
 public:
  CKvLogTask() = default;
  // Writes one entry of the run's log task: the one-line way to log.
  CKvLogTask(int nOpCode, const QString& strNote);
  virtual ~CKvLogTask() = default;
  CKvLogTask(const CKvLogTask&) = default;
  CKvLogTask& operator=(const CKvLogTask&) = default;

  // Path of the log database of the open yearly data file:
  // data folder + "/<year>_<ext>.slg".
  static QString GetLogFilePath();
  // Opens, or creates, the log database into the application's log database.
  // False when the log is off, the file cannot be created, or an existing
  // file cannot be opened for writing. An existing file is never deleted: a
  // file in use elsewhere or read-only is a failure; a file that is no log
  // database (not a database, or without the log's tables) is renamed aside
  // with a time stamp and a new one is made in its place. *pError gets the
  // reason.
  static bool OpenLogDatabase(QString* pError = nullptr);
  static void CreateLogTables(CKvDatabase* pLogDb);
  // Name of an operation code; empty when the code has none.
  static QString GetOperationName(int nOpCode);
  // Now as "yyyyMMddHHmmss".
  static QString GetNowText();

  // After every log-in (strPrevOperator: the label of the operator logged in
  // before, "()" or empty at the first log-in) and when the log is switched
  // on. False when the log database could not be opened: the reason has been
  // shown, and the log is left off for this run; the caller decides whether
  // to carry on (documents may be open) or to end start-up.
  static bool BeginTask(const QString& strPrevOperator);
  // At shutdown, before another log file takes over, and when the log is
  // switched off. Nothing when the log database is not open.
  static void EndTask(const QString& strOperator);
  // Numbers the log task and inserts its KvTask row; the number is taken
  // under the write lock. True when the task has its row.
  static bool InsertTask(CKvLogTask* pTask, CKvDatabase* pLogDb);
  // One entry of the run's log task by the logged-in operator, now. Nothing
  // when the log is off or its database not open.
  static void WriteEntry(int nOpCode, const QString& strNote);
  // One KvLog row. Nothing when the log is off or the database not open.
  // An empty note becomes the operation's name; a note over 230 GBK bytes is
  // cut to 230 bytes (never inside a character) followed by "...".
  static void InsertEntry(int nTask, const QString& sOp, const QString& sT, int nOpCode,
                          const QString& sNote, CKvDatabase* pLogDb);
  // Records an operator label in KvLogOp once.
  static void AddOperatorLabel(const QString& sOp, CKvDatabase* pLogDb);
  // Deletes a log task and its entries (KvLogOp is kept).
  static void DeleteTask(int nTask, CKvDatabase* pLogDb);

  // Readers; each empties its output first and returns the rows read.
  static bool ReadTask(int nTask, CKvLogTask* pOut, CKvDatabase* pLogDb);
  // strWhere: a condition over KvTask's columns, or empty for all; by number.
  static int ReadTasks(const QString& strWhere, CKvLogTaskArray* pOut, CKvDatabase* pLogDb);
  static int ReadOperators(QStringList& out, CKvDatabase* pLogDb);
  static int ReadComputers(QStringList& out, CKvDatabase* pLogDb);
  // " %d " for every entry matching strWhere (a condition over KvLog's
  // columns), repeats included; "all" and -1 for an empty condition.
  static int ReadTaskNumbers(const QString& strWhere, QString& strOut, CKvDatabase* pLogDb);
  // The entries of one log task by time, then by operation code descending.
  static int ReadEntries(int nTask, CKvLogEntryArray* pOut, CKvDatabase* pLogDb);

  int nTask = 0;
  int nThreadID = 0;
  QString sT1;
  QString sT2;
  QString sComputer;
  QString sUser;
};

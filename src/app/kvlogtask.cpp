/*
 * Keeps an operation log for each yearly data file in a database of its own beside it. BeginTask
 * opens or creates that database, gives the run a row in KvTask and writes the start entry;
 * WriteEntry then adds entries until EndTask stamps the end time and closes the file. They share
 * the application's single log database and log task, whose nTask ties the entries in KvLog to
 * their run. While the log is off or closed, entries are dropped silently, so callers need not
 * check first. The Read methods load the stored rows back into lists.
 */
#include "app/kvlogtask.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "framework/kvmessagebox.h"
#include "util/kvdates.h"
#include "util/kvgbk.h"
#include "util/kvlocation.h"
#include "util/kvpathname.h"

namespace {

// A note longer than this (GBK bytes) is cut and marked with "...".
constexpr int kNoteBytes = 230;

// With the dots a cut note has at most 233 bytes, which fits the 240 characters of KvLog.sNote. A
// note of exactly 230 bytes stays whole.
QString CutNote(const QString& note) {
  if (kvgbk::Length(note) <= kNoteBytes) return note;
  return kvgbk::Left(note, kNoteBytes) + QStringLiteral("...");
}

QString CurrentOperatorLabel(CKvApp* app) { return app->GetAccountSet()->GetOperatorLabel(); }

// Makes a new log database at `path`, tables included; nothing is left
// behind when that fails.
bool CreateLogFile(CKvDatabase* db, const QString& path, QString* pError) {
  if (!CreateDataFile(db, path)) {
    if (pError) *pError = QStringLiteral("无法建立日志文件。");
    return false;
  }
  try {
    CKvLogTask::CreateLogTables(db);
  } catch (const CKvDbException&) {
    // Closed before the deletion, since an open file may refuse to be deleted.
    db->Close();
    DeleteDataFile(path);
    if (pError) *pError = QStringLiteral("无法建立日志文件。");
    return false;
  }
  return true;
}

// A name beside `path` for a log file that is no database: the time stamp
// goes before the extension ("2016_wtd.20261214100000.slg").
QString AsideName(const QString& path) {
  const QFileInfo fi(path);
  const QString base =
      fi.absolutePath() + u'/' + fi.completeBaseName() + u'.' + CKvLogTask::GetNowText();
  QString aside = base + u'.' + fi.suffix();
  // If the stamped name is taken, a counter starting at 2 follows the stamp:
  // "2016_wtd.20261214100000-2.slg".
  for (int n = 2; QFileInfo::exists(aside); ++n)
    aside = base + u'-' + QString::number(n) + u'.' + fi.suffix();
  return aside;
}

}  // namespace

// Constructing an object this way is shorthand for writing one entry; its own fields are not
// filled and play no part.
CKvLogTask::CKvLogTask(int nOpCode, const QString& strNote) { WriteEntry(nOpCode, strNote); }

QString CKvLogTask::GetLogFilePath() {
  CKvApp* app = GetKvApp();
  if (!app) return QString();
  CKvAccountSet* set = app->GetAccountSet();
  // Without a yearly data file there is no place for a log, and OpenLogDatabase takes the empty
  // path as a failure.
  if (set->GetFilePath().isEmpty()) return QString();
  // Beside the year: in its folder, or on its server.
  return KvLocationJoin(set->GetDataDir(),
                        QStringLiteral("%1_%2.slg").arg(QString::number(set->GetYear()), app->GetDataFileExt()));
}

// On true the application's log database is open, writable and has its three tables. On false
// *pError gives the reason, except when there is no application, the log is off or there is no
// path; then it stays empty.
bool CKvLogTask::OpenLogDatabase(QString* pError) {
  if (pError) pError->clear();
  CKvApp* app = GetKvApp();
  if (!app || !app->IsLogOn()) return false;
  const QString path = GetLogFilePath();
  if (path.isEmpty()) return false;
  CKvDatabase* db = app->GetLogDatabase();

  // A missing file is normal for a year that has not been logged yet, so it is created without any
  // message.
  if (!DataFileExists(path)) return CreateLogFile(db, path, pError);
  if (OpenDataFile(db, path)) {
    // Every caller goes on to write: a log that opens read-only is no log.
    if (db->IsReadOnly()) {
      db->Close();
      if (pError) *pError = QStringLiteral("日志文件是只读文件。");
      return false;
    }
    if (TableExists(db, QStringLiteral("KvTask")) && TableExists(db, QStringLiteral("KvLog")) &&
        TableExists(db, QStringLiteral("KvLogOp")))
      return true;
    // A database without the log's tables (an empty file) is no log either.
    db->Close();
  }

  // The year's log is never thrown away because it did not open. Held by
  // somebody else: a failure. Not a log database of ours: kept under another
  // name, and a new log starts in its place.
  if (IsDataFileInUse(path)) {
    if (pError) *pError = QStringLiteral("日志文件正被其他用户使用。");
    return false;
  }
  const QString aside = AsideName(path);
  // The new log takes over the old path, so the old file has to be moved first; if that fails it
  // stays where it is and nothing is created.
  if (!QFile::rename(path, aside)) {
    if (pError) *pError = QStringLiteral("日志文件已损坏，且无法改名。");
    return false;
  }
  return CreateLogFile(db, path, pError);
}

// KvTask gets one row per run, KvLog one per entry, and KvLogOp one per operator label.
void CKvLogTask::CreateLogTables(CKvDatabase* pLogDb) {
  pLogDb->Execute(QStringLiteral("Create Table KvTask(nTask Long,nThreadID Long,\t\t"
                                 "sT1 Char(14),sT2 Char(14),sComputer Char(240),sUser Char(240))"),
                  dbFailOnError);
  // nTask is the number of the run; nTaskID holds the operation code, despite its name.
  pLogDb->Execute(QStringLiteral("Create Table KvLog(nTask Long,\t\t"
                                 "sOp Char(20),sT Char(14),nTaskID Long,sNote Char(240))"),
                  dbFailOnError);
  pLogDb->Execute(QStringLiteral("Create Table KvLogOp(sOp Char(20))"), dbFailOnError);
}

// Code 1203 splits into module 12 and own code 3, which is looked up in that module's list. Code 1
// gives module 0, so the application's list is used. An unknown module or code yields an empty
// name.
QString CKvLogTask::GetOperationName(int nOpCode) {
  CKvApp* app = GetKvApp();
  if (!app) return QString();
  QList<int> codes;
  QStringList names;
  const int nModule = nOpCode / 100;
  if (nModule == 0) {
    app->GetLogOperations(codes, names);
  } else {
    CKvDataType* type = app->FindDataType(nModule);
    if (!type) return QString();
    type->GetModuleLogOperations(codes, names);
  }
  const int nOwn = nOpCode % 100;
  for (qsizetype i = 0; i < codes.size(); ++i)
    if (codes[i] == nOwn) return names.value(i);
  return QString();
}

// Fourteen digits from year down to second, so comparing or sorting the texts also orders them by
// time.
QString CKvLogTask::GetNowText() { return FormatNow(QStringLiteral("%Y%m%d%H%M%S")); }

// strPrevOperator is the operator who worked until now. The call covers three cases: the first
// opening of a log, a change of operator in the same log, and a change to another year's log. It
// returns true when the log is off, because that is no failure.
bool CKvLogTask::BeginTask(const QString& strPrevOperator) {
  CKvApp* app = GetKvApp();
  if (!app || !app->IsLogOn()) return true;
  const QString label = CurrentOperatorLabel(app);
  CKvDatabase* db = app->GetLogDatabase();
  CKvLogTask* task = app->GetLogTask();

  auto failed = [&](const QString& reason) {
    // Never an unannounced exit: the reason is shown, the log is off for the
    // rest of the run, and the caller decides whether to go on.
    app->SetLogOn(false);
    KvMessageBox(QStringLiteral("无法打开操作日志文件：\n%1\n%2")
                     .arg(GetLogFilePath(), reason),
                 QString(), KVMB_OK | KVMB_ICONERROR);
    return false;
  };

  QString error;
  if (db->IsOpen()) {
    if (IsSamePath(db->GetName(), GetLogFilePath())) {
      // Same log and same operator: the run simply continues and nothing is written.
      if (strPrevOperator == label) return true;
      // Only the operator changes. The previous one's end is entered under the current task
      // number, and InsertTask below finds the existing row and keeps that number.
      InsertEntry(task->nTask, strPrevOperator, GetNowText(), 0,
                  QStringLiteral("操作员：") + strPrevOperator + QStringLiteral(" 结束工作"), db);
    } else {
      // Another yearly data file: the run goes on as a new task row in its log.
      EndTask(strPrevOperator);
      // EndTask has closed the shared database object, so it is free to open the new file. Process
      // id and start time are kept: a log without a row for them gives the run a new number, while
      // a log used earlier in the run finds its old row again.
      if (!OpenLogDatabase(&error)) return failed(error);
    }
  } else {
    if (!OpenLogDatabase(&error)) return failed(error);
    // The identity of the run is set when no log was open. nThreadID, which holds the process id,
    // and sT1 together recognise its row later.
    task->sComputer = QueryComputerName();
    task->sUser = QueryUserName();
    task->nThreadID = static_cast<int>(QCoreApplication::applicationPid());
    task->sT1 = GetNowText();
    task->sT2 = task->sT1;
  }
  // Has to come before the start entry, because WriteEntry takes the task number that is set here.
  InsertTask(task, db);
  WriteEntry(0, QStringLiteral("操作员：") + label + QStringLiteral(" 开始工作"));
  AddOperatorLabel(label, db);
  return true;
}

// Closes the work of strOperator, or of the current operator when it is empty. Does nothing when
// no log is open, so a second call is harmless.
void CKvLogTask::EndTask(const QString& strOperator) {
  CKvApp* app = GetKvApp();
  if (!app) return;
  CKvDatabase* db = app->GetLogDatabase();
  if (!db->IsOpen()) return;
  const CKvLogTask* task = app->GetLogTask();
  // The row is found by process id and start time, the same pair InsertTask uses, and not by its
  // number.
  const QVariantList identity{task->nThreadID, task->sT1};
  if (QueryLong(db, QStringLiteral("Select Count(*) From KvTask Where nThreadID=? And sT1=?"),
                identity) > 0)
    db->Execute(QStringLiteral("Update KvTask Set sT2=? Where nThreadID=? And sT1=?"),
                {GetNowText(), task->nThreadID, task->sT1}, dbFailOnError);
  const QString op = strOperator.isEmpty() ? CurrentOperatorLabel(app) : strOperator;
  InsertEntry(task->nTask, op, GetNowText(), 1,
              QStringLiteral("操作员：") + op + QStringLiteral(" 结束工作"), db);
  // Comes last, since the end entry needs the open database. Entries written after this are
  // dropped until BeginTask opens a log again.
  db->Close();
}

// Leaves the run's number in pTask->nTask, reusing the row if this run already has one.
bool CKvLogTask::InsertTask(CKvLogTask* pTask, CKvDatabase* pLogDb) {
  // Several workstations may share one log file: the number is read and
  // taken inside one transaction, which holds the write lock from its start.
  CKvTransaction trans(pLogDb);
  const long n = QueryLong(
      pLogDb, QStringLiteral("SELECT val(nTask) FROM KvTask Where nThreadID=? And sT1=?"),
      {pTask->nThreadID, pTask->sT1});
  pTask->nTask = static_cast<int>(n);
  // Numbers start at 1, so 0 can stand for "no row yet".
  if (n != 0) {
    trans.Commit();
    return true;
  }
  // With tasks 1, 2 and 5 stored, the next is 6; gaps are not filled. An empty table has no
  // maximum, so its first number is set directly.
  if (QueryLong(pLogDb, QStringLiteral("SELECT Count(*) FROM KvTask")) > 0)
    pTask->nTask =
        static_cast<int>(QueryLong(pLogDb, QStringLiteral("SELECT Max(nTask) FROM KvTask")) + 1);
  else
    pTask->nTask = 1;
  // Run without dbFailOnError; the count that follows decides instead. Exactly one row must carry
  // the number: none means the insert was refused, two would mix the entries of two runs.
  pLogDb->Execute(QStringLiteral("Insert into KvTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) "
                                 "\t\tValues(?,?,?,?,?,?)"),
                  {pTask->nTask, pTask->nThreadID, pTask->sT1, pTask->sT2, pTask->sComputer,
                   pTask->sUser},
                  0);
  if (QueryLong(pLogDb, QStringLiteral("Select Count(*) From KvTask Where nTask=?"),
                {pTask->nTask}) != 1) {
    trans.Rollback();
    return false;
  }
  trans.Commit();
  return true;
}

// Uses the number of the current task, so an entry belongs to the run that BeginTask registered
// last.
void CKvLogTask::WriteEntry(int nOpCode, const QString& strNote) {
  CKvApp* app = GetKvApp();
  if (!app) return;
  InsertEntry(app->GetLogTask()->nTask, CurrentOperatorLabel(app), GetNowText(), nOpCode, strNote,
              app->GetLogDatabase());
}

// The one place that writes to KvLog, and therefore where the log switch and the open database are
// checked.
void CKvLogTask::InsertEntry(int nTask, const QString& sOp, const QString& sT, int nOpCode,
                             const QString& sNote, CKvDatabase* pLogDb) {
  CKvApp* app = GetKvApp();
  if (!app || !app->IsLogOn() || !pLogDb || !pLogDb->IsOpen()) return;
  // An empty note is replaced by the operation's name before the length is checked, so a long name
  // is cut too.
  const QString note = CutNote(sNote.isEmpty() ? GetOperationName(nOpCode) : sNote);
  pLogDb->Execute(
      QStringLiteral("Insert Into KvLog(nTask,sOp,sT,nTaskID,sNote) Values(?,?,?,?,?)"),
      {nTask, sOp, sT, nOpCode, note}, dbFailOnError);
}

// Inserts first and counts afterwards. The first time a label comes the count is 1 and the row
// stays; the next time it is 2 and the insert is rolled back, so the list keeps each label once.
void CKvLogTask::AddOperatorLabel(const QString& sOp, CKvDatabase* pLogDb) {
  CKvTransaction trans(pLogDb);
  pLogDb->Execute(QStringLiteral("Insert Into KvLogOp(sOp) Values(?)"), {sOp}, 0);
  if (QueryLong(pLogDb, QStringLiteral("Select Count(*) From KvLogOp Where sOp=?"), {sOp}) < 2)
    trans.Commit();
  else
    trans.Rollback();
}

// Removes a run with its entries; the operator labels in KvLogOp stay, even if no entry uses them
// any more.
void CKvLogTask::DeleteTask(int nTask, CKvDatabase* pLogDb) {
  pLogDb->Execute(QStringLiteral("Delete From KvTask Where nTask=?"), {nTask}, dbFailOnError);
  pLogDb->Execute(QStringLiteral("Delete From KvLog Where nTask=?"), {nTask}, dbFailOnError);
}

bool CKvLogTask::ReadTask(int nTask, CKvLogTask* pOut, CKvDatabase* pLogDb) {
  KV_Dbset rs(1, 0, 4, pLogDb);
  // Values are fetched by column name: the text expressions are called Expr1000 onwards in the
  // order of the SELECT, and the plain column keeps its own name. Changing the order of the
  // expressions changes which field gets which value.
  rs.m_sLongNames = {QStringLiteral("nThreadID")};
  rs.m_sTextNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"),
                     QStringLiteral("Expr1002"), QStringLiteral("Expr1003")};
  rs.Open(QStringLiteral("SELECT RTrim(sT1),RTrim(sT2),RTrim(sComputer),\t\t"
                         "RTrim(sUser),nThreadID From KvTask Where nTask=?"),
          {nTask});
  // When there is no such task, pOut is left as it was.
  if (rs.IsEOF()) return false;
  pOut->nTask = nTask;
  pOut->nThreadID = static_cast<int>(rs.m_lValues[0]);
  pOut->sT1 = rs.m_sValues[0];
  pOut->sT2 = rs.m_sValues[1];
  pOut->sComputer = rs.m_sValues[2];
  pOut->sUser = rs.m_sValues[3];
  return true;
}

// strWhere is a bare condition without the word Where and goes into the SQL as it is; an empty one
// reads every task.
int CKvLogTask::ReadTasks(const QString& strWhere, CKvLogTaskArray* pOut, CKvDatabase* pLogDb) {
  pOut->clear();
  QString sql = QStringLiteral("SELECT RTrim(sT1),RTrim(sT2),RTrim(sComputer),\t\t"
                               "RTrim(sUser),nThreadID,nTask From KvTask");
  if (!strWhere.isEmpty()) sql += QStringLiteral(" Where ") + strWhere;
  sql += QStringLiteral(" Order By nTask");
  KV_Dbset rs(2, 0, 4, pLogDb);
  rs.m_sLongNames = {QStringLiteral("nThreadID"), QStringLiteral("nTask")};
  rs.m_sTextNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"),
                     QStringLiteral("Expr1002"), QStringLiteral("Expr1003")};
  for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext()) {
    CKvLogTask t;
    t.nThreadID = static_cast<int>(rs.m_lValues[0]);
    t.nTask = static_cast<int>(rs.m_lValues[1]);
    t.sT1 = rs.m_sValues[0];
    t.sT2 = rs.m_sValues[1];
    t.sComputer = rs.m_sValues[2];
    t.sUser = rs.m_sValues[3];
    pOut->append(t);
  }
  return static_cast<int>(pOut->size());
}

namespace {

// Suits a query with a single expression column, which is fetched under the name Expr1000.
int ReadTextColumn(const QString& sql, QStringList& out, CKvDatabase* pLogDb) {
  out.clear();
  KV_Dbset rs(0, 0, 1, pLogDb);
  rs.m_sTextNames = {QStringLiteral("Expr1000")};
  for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext()) out.append(rs.m_sValues[0]);
  return static_cast<int>(out.size());
}

}  // namespace

int CKvLogTask::ReadOperators(QStringList& out, CKvDatabase* pLogDb) {
  return ReadTextColumn(QStringLiteral("SELECT RTrim(sOp) From KvLogOp"), out, pLogDb);
}

int CKvLogTask::ReadComputers(QStringList& out, CKvDatabase* pLogDb) {
  // Each run stores its computer name, so the same name recurs in KvTask and needs distinct;
  // KvLogOp is already kept free of repeats.
  return ReadTextColumn(QStringLiteral("SELECT distinct RTrim(sComputer) From KvTask"), out,
                        pLogDb);
}

// Without a condition no query runs: "all" and -1 stand for every task. Otherwise the result
// counts matching entries, not tasks, and a task appears once per entry: two hits in task 3 and
// one in task 12 give " 3  3  12 " and 3.
int CKvLogTask::ReadTaskNumbers(const QString& strWhere, QString& strOut, CKvDatabase* pLogDb) {
  if (strWhere.isEmpty()) {
    strOut = QStringLiteral("all");
    return -1;
  }
  strOut.clear();
  KV_Dbset rs(1, 0, 0, pLogDb);
  rs.m_sLongNames = {QStringLiteral("nTask")};
  int n = 0;
  for (rs.Open(QStringLiteral("SELECT nTask From KvLog Where ") + strWhere); !rs.IsEOF();
       rs.MoveNext(), ++n)
    strOut += QStringLiteral(" %1 ").arg(rs.m_lValues[0]);
  return n;
}

int CKvLogTask::ReadEntries(int nTask, CKvLogEntryArray* pOut, CKvDatabase* pLogDb) {
  pOut->clear();
  KV_Dbset rs(1, 0, 3, pLogDb);
  rs.m_sLongNames = {QStringLiteral("nTaskID")};
  rs.m_sTextNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"),
                     QStringLiteral("Expr1002")};
  QHash<int, QString> names;  // one look-up per distinct code
  // Within the same second the higher code comes first. When operators change, the end of work (1)
  // is therefore listed before the start of the next one's work (0).
  rs.Open(QStringLiteral("SELECT RTrim(sOp),RTrim(sT),RTrim(sNote),nTaskID From KvLog \t\t"
                         "Where nTask = ? Order By sT,-1*nTaskID"),
          {nTask});
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CKvLogEntry e;
    e.nTask = nTask;
    e.sOp = rs.m_sValues[0];
    e.sT = rs.m_sValues[1];
    e.sNote = rs.m_sValues[2];
    e.nTaskID = static_cast<int>(rs.m_lValues[0]);
    auto it = names.find(e.nTaskID);
    // An empty name is remembered as well, so an unknown code is not looked up again for each
    // entry.
    if (it == names.end()) it = names.insert(e.nTaskID, GetOperationName(e.nTaskID));
    e.sOpName = *it;
    pOut->append(e);
  }
  return static_cast<int>(pOut->size());
}

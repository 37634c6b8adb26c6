#pragma once
// Report exchange: a reporting unit sends chosen reports to the office
// above it in an exchange file; the office loads them into its own yearly
// data file under the reporting numbers the rows carry (a master table under
// a table number, a sub table under "table\sub-table").
//
// An exchange file is a scratch data file with the schema of a yearly data
// file holding only the chosen reports (plus the unit's name in SysCsTab
// 9010/2), packed with the backup archive. The scratch file lives in a
// private temporary folder of its own (CKvqrExchangeTemp) and is unpacked
// from an exchange file through the archive's reader, which takes only the
// tables and columns of the fresh schema and binds every value.
//
// Everything here works without a window: the exchange dialog
// (report/view/qrexchangedlg.h) calls it, and so do the tests. The
// functions throw what the engine throws (CKvDbException); a report that
// does not open, or that a writer refuses (CKvRefusal), is left out of an
// export or a load and named, never the end of the rest. Each write
// sequence is one transaction.
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "data/kvdatabase.h"
#include "report/data/qrtablekey.h"

class QTemporaryDir;

// Settings rows (group 9010 of SysCsTab): the last exchange file of an export
// (0) and of a load (1), and the reporting unit's name (2).
constexpr int kQrExchangeCs = 9010;
constexpr int kQrExchangeUnitRow = 2;

// One row of the exchange list.
struct KvqrExchangeRow {
  QString sRptNo;   // reporting number: where the receiver stores the table
  QString sSource;  // "%d" of the table number, "\" and the sub-table number for a sub table
  QString sName;
};
using KvqrExchangeRows = QList<KvqrExchangeRow>;

// A row of the list that a load cannot take, with why.
struct KvqrRefusedRow {
  KvqrExchangeRow row;
  QString sWhy;
};

// What a load writes: sources[i] of the exchange file goes to targets[i] of
// the yearly data file. A target whose source is (0, "") is a missing level
// of a deeper sub table, made as an empty sub table "?". `existing` is what
// the tree shows: the catalogue rows the plan touches, then the targets.
// `refused` holds the rows of the list the load cannot take, in the list's
// order, each with why (QrExchangeRowRefusal): the question and the result
// name them.
struct KvqrLoadPlan {
  CKvqrTableKeyArray sources;
  CKvqrTableKeyArray targets;
  CKvqrTableKeyArray existing;
  QList<KvqrRefusedRow> refused;
};

// Digits and backslashes in levels, no empty level, no level after the first
// beginning with "0", and a first level that is a report's number (1 to the
// largest int; "0" or a number past an int names no report); "" passes.
bool QrIsValidReportNo(const QString& text);
// "5" for a master, "5\3" for a sub table.
QString QrExchangeSourcePath(int no, const QString& subNo);
// Why `row` of the list `rows` cannot be loaded into pYearDb, "" when it
// can: no reporting number ("未指定上报表号"), one that names no table
// ("上报表号中有非法字符"), a master to a sub table or the other way round,
// a sub-table number too long to store, and a sub table whose master is
// neither in pYearDb's catalogue nor sent to by a master row of `rows`
// ("母表不存在").
QString QrExchangeRowRefusal(const KvqrExchangeRow& row, const KvqrExchangeRows& rows, CKvDatabase* pYearDb);
// Whether that reason is empty.
bool QrCheckExchangeRow(const QString& source, const QString& rptNo, CKvDatabase* pYearDb,
                        const KvqrExchangeRows& rows = {});

// The row the export list adds for (no, subNo) of pYearDb: its reporting
// number and the master's name. False when the table (or, for a sub table,
// its master) is not in the catalogue.
bool QrMakeExportRow(int no, const QString& subNo, CKvDatabase* pYearDb, KvqrExchangeRow* pRow);

// The plan of a load of `rows` into pYearDb; new sub tables are named after
// `unitName`.
KvqrLoadPlan QrBuildLoadPlan(const KvqrExchangeRows& rows, const QString& unitName, CKvDatabase* pYearDb);

// A table an exchange left out, and why, in the words the load uses:
// "报表数据不完整", "报表数据超出行列范围", "母表不存在或不能打开",
// "母表未载入", "上报表号重复", or the refusal of the open.
struct KvqrSkip {
  int nIndex = 0;  // a load: index into the plan's targets; an export: into the rows
  QString sWhy;
};

// Copies the reports of `rows` that open from pYearDb into the scratch file
// pTemp and writes the unit name there. A row whose report does not open (no
// catalogue row, no header row, values the open refuses; for a sub table,
// its master missing or not opening) is left out and listed in *pSkipped,
// with nothing of it written and its catalogue row unchanged. A reporting
// number that differs from the catalogue's is stored in pYearDb's catalogue
// for each table copied. Returns the number of tables copied.
int QrCopyReportsToTemp(const KvqrExchangeRows& rows, const QString& unitName, CKvDatabase* pYearDb,
                        CKvDatabase* pTemp, QList<KvqrSkip>* pSkipped = nullptr);
// What the user reads after an export to `file`: the success text when every
// row was written, else the tables left out and why, then that the rest went
// to the file, or that there was nothing to export.
QString QrExportResultMessage(const KvqrExchangeRows& rows, const QList<KvqrSkip>& skipped, const QString& file);

// A sub table of the receiver whose master a load gives fewer rows or
// columns and that the load does not write itself: the values it holds
// outside the master's new rows and columns go, as a save of a master
// whose rows or columns changed carries the change into its sub tables.
struct KvqrCut {
  int nNo = 0;
  QString sSubNo;
  QString sName;
  int nRows = 0;    // the master as the load leaves it
  int nCols = 0;
  int nValues = 0;  // the values that go
};
// What a load of a plan does, decided before it writes anything, in one
// place: the question shows it and the load follows it.
//
// `leftOut` says for each target why the load leaves it out ("" for one it
// writes):
// - a row to a table an earlier row goes to ("上报表号重复");
// - a master whose report in the exchange file does not open whole: no
//   header row ("报表数据不完整"), values the open refuses (its words), or
//   cell texts or sub values outside the rows and columns its header gives
//   ("报表数据超出行列范围"): such a report never arrives cut;
// - a sub table whose values would not stand under its own master's layout
//   ("母表未载入"). A sub table's values are laid out by its own master,
//   so it arrives under a table whose master comes from that very master
//   in this load (at a new number too); under the receiver's master as it
//   stands when its own master is in the file, not in this load, and has
//   the receiver master's rows and columns; or, when the file does not hold
//   its master, when every value lies within the receiver's master. Never
//   under another master of the file, nor where its own master was sent
//   elsewhere or left out;
// - a sub table under a receiver's master this load does not write that is
//   missing or does not open ("母表不存在或不能打开").
// `cuts` are the receiver's sub tables that lose values to a master this
// load changes.
struct KvqrLoadDecision {
  QStringList leftOut;
  QList<KvqrCut> cuts;
};
KvqrLoadDecision QrDecideLoad(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb);

// Writes the plan into pYearDb in one transaction as `decision` (decided
// here when null) says, the masters first: masters with every part and
// their variables (an existing master keeps its sub tables, less the
// values of its cuts), sub tables with their values (an existing one keeps
// its name); reporting numbers empty. What the decision leaves out, and a
// report a writer refuses after all (with the sub tables of a master so
// left out, "母表未载入"), is listed in *pSkipped and stays as the receiver
// had it; the rest arrives. Returns the number of tables written.
int QrLoadReports(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb,
                  QList<KvqrSkip>* pSkipped = nullptr, const KvqrLoadDecision* pDecision = nullptr);
// What the user reads after a load: "数据载入完毕！" when every row of the
// list arrived, else the tables that did not, each as the question named
// it, the plan's refused rows with them.
QString QrLoadResultMessage(const KvqrLoadPlan& plan, const QList<KvqrSkip>& skipped);
// What the user reads when the plan has no target: "没有可载入的报表！",
// then the rows refused and why.
QString QrNothingToLoadMessage(const KvqrLoadPlan& plan);

// The earlier target of the plan that target i names again (the same table
// number and sub-table number), or -1. Two rows never go to one table: the
// first is loaded, a later one is left out and named.
int QrPlanRepeats(const KvqrLoadPlan& plan, int i);
// Whether target i of the plan is in pYearDb's catalogue already (a load
// overwrites it).
bool QrPlanOverwrites(const KvqrLoadPlan& plan, int i, CKvDatabase* pYearDb);
// The question a load asks before it writes: every target with its source,
// the ones it overwrites marked, each one the decision leaves out and each
// row the plan refuses with why, and the receiver's sub tables that lose
// values with how many.
QString QrLoadPlanQuestion(const KvqrLoadPlan& plan, const KvqrLoadDecision& decision, CKvDatabase* pYearDb);
// The masters of pYearDb that the plan changes and that a password guards
// against changes (the modify-rights one, else the read-only one): table
// number, report name, the stored password to ask.
struct KvqrProtectedReport {
  int nNo = 0;
  QString sName;
  QString sStoredPassword;
};
QList<KvqrProtectedReport> QrProtectedTargets(const KvqrLoadPlan& plan, CKvDatabase* pYearDb);

// The scratch data file of an exchange: a new data file in a private
// temporary folder, with the complete schema of a yearly data file.
class CKvqrExchangeTemp {
 public:
  explicit CKvqrExchangeTemp(const QString& ext = QStringLiteral("qrdata"));
  ~CKvqrExchangeTemp();
  CKvqrExchangeTemp(const CKvqrExchangeTemp&) = delete;
  CKvqrExchangeTemp& operator=(const CKvqrExchangeTemp&) = delete;

  // Deletes a scratch file still there, then makes a new one; false with
  // the message "建立临时数据库“%s”失败！" in *pError when it cannot be.
  bool Create(QString* pError);
  // Closes and deletes the file; false with "删除临时数据库“%s”失败！"
  // when it stays.
  bool Delete(QString* pError);
  bool IsOpen() const { return m_db.IsOpen(); }
  CKvDatabase* Database() { return &m_db; }
  QString Path() const { return m_strPath; }

  // Packs the scratch file into the exchange file `file` (replacing it only
  // when complete). The archive reports its own errors through `error`.
  bool WriteExchangeFile(const QString& file, const std::function<void(const QString&)>& error);
  // Reads an exchange file through, storing nothing: false when it is no
  // complete archive (damaged, cut short); the archive's errors go to `error`.
  static bool CheckExchangeFile(const QString& file, const std::function<void(const QString&)>& error);
  // Unpacks an exchange file into this (new) scratch file. False when it
  // does not come in whole (the scratch file is then of no use); the
  // archive's errors go to `error`. A report one of whose rows cannot be
  // stored (a damaged byte) comes without its header row, so that a load
  // leaves it out with its sub tables and names it; it stays in the
  // catalogue. Never throws.
  bool ReadExchangeFile(const QString& file, const std::function<void(const QString&)>& error);

  // The unit name stored in the scratch file ("" when none).
  QString UnitName();

 private:
  QString m_strExt;
  QString m_strPath;
  std::unique_ptr<QTemporaryDir> m_pDir;
  CKvDatabase m_db;
};

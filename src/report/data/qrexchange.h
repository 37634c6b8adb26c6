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

// What a load writes: sources[i] of the exchange file goes to targets[i] of
// the yearly data file. A target whose source is (0, "") is a missing level
// of a deeper sub table, made as an empty sub table "?". `existing` is what
// the tree shows: the catalogue rows the plan touches, then the targets.
struct KvqrLoadPlan {
  CKvqrTableKeyArray sources;
  CKvqrTableKeyArray targets;
  CKvqrTableKeyArray existing;
};

// Digits and backslashes in levels, no empty level, no level after the first
// beginning with "0"; "" passes.
bool QrIsValidReportNo(const QString& text);
// "5" for a master, "5\3" for a sub table.
QString QrExchangeSourcePath(int no, const QString& subNo);
// Whether a row can be loaded: a reporting number is given, it addresses the
// same kind of table as the source (master to master, sub table to sub
// table), and a sub-table target's master is in pYearDb's catalogue.
bool QrCheckExchangeRow(const QString& source, const QString& rptNo, CKvDatabase* pYearDb);

// The row the export list adds for (no, subNo) of pYearDb: its reporting
// number and the master's name. False when the table (or, for a sub table,
// its master) is not in the catalogue.
bool QrMakeExportRow(int no, const QString& subNo, CKvDatabase* pYearDb, KvqrExchangeRow* pRow);

// The plan of a load of `rows` into pYearDb; new sub tables are named after
// `unitName`.
KvqrLoadPlan QrBuildLoadPlan(const KvqrExchangeRows& rows, const QString& unitName, CKvDatabase* pYearDb);

// A table an exchange left out, and why, in the words the load uses:
// "报表数据不完整", "母表不存在或不能打开", "母表未载入", "上报表号重复", or
// the refusal of the open.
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

// Writes the plan into pYearDb in one transaction, the masters first:
// masters with every part and their variables (an existing master keeps its
// sub tables), sub tables with their values (an existing one keeps its
// name); reporting numbers empty. Nothing is written that would not open
// again: a master whose source has no header row or that the open refuses,
// and a sub table whose master is missing or does not open, are left out and
// listed in *pSkipped; so is what QrPlanLeftOut leaves out, and the sub
// tables of a master row this load left out ("母表未载入"). What was left
// out stays as the receiver had it; the rest arrives. Returns the number of
// tables written.
int QrLoadReports(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb,
                  QList<KvqrSkip>* pSkipped = nullptr);
// Why a load of the plan leaves each target out before it writes anything
// ("" for a target it writes): a row to a table an earlier row goes to
// ("上报表号重复"), a sub table under a receiver's master this load does
// not write that is missing or does not open ("母表不存在或不能打开"), and a
// sub table that would not stand under its own master's layout
// ("母表未载入"). A sub table's values are laid out by its
// own master, so it arrives only under a table whose master came from that
// very master in this load, or, when the file does not hold its master,
// under the receiver's master as it stands when every value lies within its
// rows and columns. Never under the layout of another master of the file
// sent to the same table, nor where its own master was sent elsewhere, left
// out, or not loaded at all.
QStringList QrPlanLeftOut(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb);
// What the user reads after a load: "数据载入完毕！" when every target
// arrived, else the tables that did not, each as the question named it.
QString QrLoadResultMessage(const KvqrLoadPlan& plan, const QList<KvqrSkip>& skipped);

// The earlier target of the plan that target i names again (the same table
// number and sub-table number), or -1. Two rows never go to one table: the
// first is loaded, a later one is left out and named.
int QrPlanRepeats(const KvqrLoadPlan& plan, int i);
// Whether target i of the plan is in pYearDb's catalogue already (a load
// overwrites it).
bool QrPlanOverwrites(const KvqrLoadPlan& plan, int i, CKvDatabase* pYearDb);
// The question a load asks before it writes: every target with its source,
// the ones it overwrites marked, and so each row QrPlanLeftOut leaves out,
// with why.
QString QrLoadPlanQuestion(const KvqrLoadPlan& plan, CKvDatabase* pTemp, CKvDatabase* pYearDb);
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
  // Unpacks an exchange file into this (new) scratch file. False, scratch
  // file untouched, when it does not come in whole; the archive's errors go
  // to `error`.
  bool ReadExchangeFile(const QString& file, const std::function<void(const QString&)>& error);

  // The unit name stored in the scratch file ("" when none).
  QString UnitName();

 private:
  QString m_strExt;
  QString m_strPath;
  std::unique_ptr<QTemporaryDir> m_pDir;
  CKvDatabase m_db;
};

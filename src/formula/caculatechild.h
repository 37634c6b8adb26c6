#pragma once
// CCaculateChild: the calculator the application uses everywhere but in the
// plain calculator window. To the evaluator it adds
//   - "#" variables of a variable table (m_varTable), each evaluated as a
//     formula of its own with comments allowed, its result checked against
//     the declared type;
//   - functions on the open data file, other data files and other reports:
//     "jx", "co", "sql", "qr", "qjr", "qzn", "rownum", "colnum";
//   - every other function name offered to the modules (fee module first,
//     then the report module) through the formula host.
// The report module's own functions read m_nCellCol/m_nCellRow, parse cell
// references with ParseCellRef/ParseCellRange, select reports with
// SelectReport and read m_grdDefault and m_grdCurrent.
//
// Use: construct per task (one report calculation, one check run), fill
// m_varTable, set the cell position where needed, Prepare() once, then
// Calculate() per formula. Data files and reports opened stay open and
// cached for the calculator's life: a report is never reloaded, so every
// reference sees it as it was when first loaded.
//
// Nothing leaves Calculate as an exception: an engine error inside "sql",
// "co" or a module function fails the evaluation with -213 and the engine's
// message. A variable or function that refers to itself fails with -214
// after kMaxDepth nested evaluations instead of exhausting the stack.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "data/kvdatabase.h"
#include "formula/caculate.h"
#include "formula/kvqrgrid.h"
#include "formula/kvvartable.h"

class CCaculateChild : public CCaculate {
 public:
  // Own error codes (GetErrorInfo gives their messages without the context).
  enum : int {
    ERR_CELL_REF = -200,
    ERR_NO_DEFAULT_REPORT = -201,
    ERR_NO_REPORT = -202,
    ERR_TWO_FILES = -203,
    ERR_OPEN_DATABASE = -206,
    ERR_DEFAULT_REPORT = -211,
    ERR_DEFAULT_FILE = -212,
    ERR_DATABASE = -213,  // an engine error: message "数据库操作出错：" + the engine's text
    ERR_TOO_DEEP = -214,  // nested evaluations beyond kMaxDepth
  };
  // Nested evaluations (variables within variables, arguments within
  // arguments) one formula may start.
  static constexpr int kMaxDepth = 100;

  CCaculateChild();
  ~CCaculateChild() override;
  // A sub-calculation's object: its reports come from CopySettingsTo.
  struct SubCalculation {};
  explicit CCaculateChild(SubCalculation);

  std::unique_ptr<CCaculate> NewInstance() const override;
  bool GetErrorInfo(int& code, QString& message) override;
  bool GetVariable(QStringView name, QString& value, int& type) override;
  bool CallFunction(QStringView name, QStringView args, QString& result, int& type) override;
  // Copies the cell position, the variables, the default and current
  // reports and the report cache; not the databases.
  void CopySettingsTo(CCaculate* target) override;
  void CopyErrorFrom(CCaculate* source) override;
  // Loads the default report named by "#d": an undefined "#d" leaves the
  // calculator without one; any other failure gives -211.
  bool Prepare() override;

  // "B12" gives column 1, row 11: one or two upper-case letters, then one to
  // three characters starting with a digit (rows from 1). Else -200.
  bool ParseCellRef(QStringView text, int& col, int& row);
  // "A1:C5" gives first column, first row, last column, last row; a single
  // cell gives the same cell twice. Else -200.
  bool ParseCellRange(QStringView text, int cells[4]);
  // Makes the named report m_grdCurrent (loading it on first use; -202 when
  // it cannot be loaded). The first report selected becomes the default one
  // when there is none.
  bool SelectReport(const QString& name);
  // Makes a data file the query database of "co" and "sql": the open yearly
  // file, the file of "#z" (kept open in m_dbDefault) or any other file
  // (m_dbOther). False when it cannot be opened; -212 when "#z" fails.
  bool AttachDataFile(const QString& path);
  // AttachDataFile with any failure as -206.
  bool SelectDataFile(const QString& path);
  // The data file at `path` kept open for the rest of the task (shared with
  // the sub-calculations), so that reading several of its reports derives
  // its key once: the open yearly file when `path` names it. Null when it
  // cannot be opened.
  CKvDatabase* OpenTaskDataFile(const QString& path);
  // Turns a list of codes ("01;02*", or a formula giving one) into an SQL
  // condition on `field`, in parentheses; with a separator a code also
  // matches the codes below it ("01" takes "01-3" for sep "-").
  bool BuildCodeCondition(QString& codes, const QString& field, const QString& sep);

  // The data file of "#z", opened on first use.
  CKvDatabase m_dbDefault;
  // Any other data file named in a formula; reopened for each other file.
  CKvDatabase m_dbOther;
  // The database "co" and "sql" query; null until a data file is selected.
  CKvDatabase* m_pQueryDb = nullptr;
  // The variables "#" names resolve against; filled by the owner.
  CKvVarTable m_varTable;
  // The default report ("#d", else the first report selected).
  CKvQrGrid m_grdDefault;
  // The report the last report reference selected.
  CKvQrGrid m_grdCurrent;
  // Column and row (from 0) of the cell being calculated.
  int m_nCellCol = 0;
  int m_nCellRow = 0;
  // Column and row (from 0) of the cell a range function is testing its
  // condition on; sub-calculations take it over.
  int m_nGroupCol = 0;
  int m_nGroupRow = 0;
  // The engine's message of the last -213.
  QString m_strErrorDetail;

 protected:
  // Reports loaded so far, shared by this calculator and its
  // sub-calculations, so that a report is read once per task.
  using ReportCache = QList<CKvQrGrid>;
  std::shared_ptr<ReportCache> m_grdCache;
  // Data files opened for reports of other files, shared the same way.
  using FileCache = std::vector<std::unique_ptr<CKvDatabase>>;
  std::shared_ptr<FileCache> m_fileCache;
  // How deep this object is in a chain of sub-calculations.
  int m_nDepth = 0;

 private:
  bool CallOwnFunction(int id, QStringView args, QString& result, int& type);
  bool CallReportFunction(int id, QStringView args, QString& result, int& type);
  bool CallCo(QStringView args, QString& result, int& type);
  bool CallSql(QStringView args, QString& result, int& type);
  const CKvQrGrid* FindCached(const QString& name) const;
  // Loads a report into `grid` through the cache.
  bool LoadReport(const QString& name, CKvQrGrid& grid);
};

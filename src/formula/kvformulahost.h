#pragma once
// What the formula language needs from the layers above it.
//
// The application's calculator (CCaculateChild) reads the open yearly data
// file, the logged-in operator, the modules' formula functions and default
// variables, and the cells of reports. The formula layer sits below the
// application and the report module, so they hand these in here: the
// application installs a CKvFormulaHost when it is made, the report module a
// CKvReportSource when it registers. Tests install their own.
#include <QString>
#include <QStringList>

class CKvDatabase;
class CKvVarTable;
class CCaculateChild;

class CKvFormulaHost {
 public:
  virtual ~CKvFormulaHost();
  // The open yearly data file; null or closed when none is open.
  virtual CKvDatabase* GetYearDatabase() = 0;
  // Full path of the open yearly data file; empty when none.
  virtual QString GetYearFilePath() = 0;
  // Name of the operator logged in to the program.
  virtual QString GetOperatorName() = 0;
  // Offers a function name to the modules in their order: 1 evaluated
  // (result and type set), -1 failed (the module set the error code on
  // pCalc), 0 no module knows the name.
  virtual int EvaluateModuleFunction(CCaculateChild* pCalc, const QString& name, const QString& args,
                                     QString& result, int& type) = 0;
  // Appends the default variables of the module with that id; nothing when
  // no such module is registered.
  virtual void GetDefaultVariables(int moduleId, CKvVarTable* pTable) = 0;
};

// The installed host; null when none (the functions that need it then
// answer as with no data file open and no module).
CKvFormulaHost* GetKvFormulaHost();
// Installs a host (null: none); returns the previous one. The caller keeps
// ownership.
CKvFormulaHost* SetKvFormulaHost(CKvFormulaHost* pHost);

// One report's cells as the report module reads them: rows x columns cell
// strings, row by row, each the whole stored cell string (its parts
// separated by character 1).
struct CKvReportCells {
  int rows = 0;
  int cols = 0;
  QStringList cells;
};

class CKvReportSource {
 public:
  virtual ~CKvReportSource();
  // Reads a report file completely by its extension (".QJR" a whole report,
  // ".QZN" a sub table); false when it cannot be read.
  virtual bool LoadFile(const QString& path, CKvReportCells& out) = 0;
  // Reads a report kept in a data file, named by a report path; a path
  // without a data file reads from currentDb. False when the path is no
  // report path or the data file cannot be opened.
  virtual bool LoadByReportPath(const QString& reportPath, CKvDatabase* currentDb,
                                CKvReportCells& out) = 0;
};

CKvReportSource* GetKvReportSource();
CKvReportSource* SetKvReportSource(CKvReportSource* pSource);

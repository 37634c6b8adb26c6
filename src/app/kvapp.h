#pragma once
// CKvApp: the one application object. It starts the program (settings
// database, product identity, modules, main frame, updater, database-engine
// check, log-in), owns the databases and the log task of the run, answers the
// questions other code asks about the product and the logged-in operator, and
// shuts the program down.
//
// CKvApp holds what does not depend on the product; CKvwtApp (kvwtapp.h) is
// this product, the fee-collection program.
//
// The object is not the QApplication: main() makes the QApplication first,
// then the application object, then calls InitInstance(), runs the event loop
// and calls ExitInstance(). GetKvApp() returns the object made last, which is
// also the last command target of every frame's command chain.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include "app/kvdatatype.h"
#include "app/kvmainfrm.h"
#include "data/kvdatabase.h"
#include "framework/kvcmdtarget.h"

class CKvWndPosStore;
class CKvAccountSet;
class CKvLogTask;
class CKvPrintFormat;
class CCaculateChild;
class QWidget;
class QPrinter;
struct PAPER_SPEC;

class CKvApp : public CKvCmdTarget {
 public:
  CKvApp();
  ~CKvApp() override;
  CKvApp(const CKvApp&) = delete;
  CKvApp& operator=(const CKvApp&) = delete;

  // ---- Start-up and shutdown ----
  // Runs the start-up steps in order; false ends the program (the caller
  // then runs ExitInstance and exits with its result). `args` is the command
  // line without the program name.
  virtual bool InitInstance(const QStringList& args);
  // Saves window positions, ends the run's log task, closes the yearly data
  // file. Copes with a start-up that ended half way. Returns the exit code.
  virtual int ExitInstance();

  // Start-up steps that others may call again.
  bool OpenSettingsDatabase();
  bool RegisterDataFileType();
  bool CheckDatabaseEngine();
  // Starts the updater ("QjrUp.exe" in the folder above the program's
  // folder) when it exists, without waiting; true when it was started.
  bool StartUpdater();
  // The parameter text handed to the updater as its one argument.
  QString UpdaterParameterText() const;
  // Selects the module tab of the last run (settings row 1201/-2), else tab 0.
  void SelectLastModuleTab();
  // Reads the command line: false for a shell command the program does not
  // carry out (print, print-to, DDE, unregister); else *pFile is the first
  // file name ("" when none), made absolute.
  static bool ParseCommandLine(const QStringList& args, QString* pFile);
  // The keyed database the engine check opens or creates (user data folder).
  static QString EngineTestDatabasePath();
  // Registry key of the engine-check value "DaoJet" and the backup settings.
  QString RiRoveKeyPath() const;
  // Opens the yearly data file and logs the operator in; `file` is a file
  // named on the command line or "". False: cancelled or failed.
  virtual bool OpenDataFile(const QString& file);

  // ---- Product identity ----
  virtual void InitProductIdentity();
  // Creates and registers the modules; base: none.
  virtual void CreateDataTypes();
  // Called by the main frame when its template box exists; does nothing.
  virtual void OnTemplateBoxCreated(QWidget* pBox);
  virtual int GetDataVersion() const { return 7; }
  virtual QString GetVersionText() const { return QStringLiteral("4.6"); }
  virtual int GetDataRevision() const { return 18; }
  QString GetVersionPrefix() const { return QStringLiteral("A"); }

  int GetProductNumber() const { return m_nProductNumber; }
  const QString& GetVersionKey() const { return m_strVersionKey; }   // "A4.6"
  const QString& GetVersionTag() const { return m_strVersionTag; }   // "A4.6.22"
  const QString& GetDataFileExt() const { return m_strDataFileExt; } // "wtd"
  const QString& GetDataFileTypeText() const { return m_strDataFileType; }
  const QString& GetProductCode() const { return m_strProductCode; } // "Kvwt"
  const QString& GetProductName() const { return m_strProductName; }
  const QString& GetModuleCode() const { return m_strModuleCode; }
  // The main window's title: product name + "(" + version key + ")".
  QString GetTitle() const;

  // ---- Accessors used everywhere ----
  // The settings database (qcfee.PST in the user's config folder).
  CKvDatabase* GetSettingsDatabase() { return &m_settingsDb; }
  // Path of the settings database.
  static QString SettingsDatabasePath();
  // Full path of the running program file.
  QString GetExePath() const;
  // Tests and tools point the program path elsewhere (updater, engine test).
  void SetExePath(const QString& path) { m_strExePath = path; }
  bool IsLogOn() const { return m_bLog; }
  void SetLogOn(bool bOn) { m_bLog = bOn; }
  int GetUpdateCheck() const { return m_nUpdateCheck; }
  CKvWndPosStore* GetWndPosStore() { return m_pWndPos.get(); }
  // Printing: sets the requested paper up on the application's printer (the
  // default printer when none is chosen yet) and keeps the resulting printer
  // settings; on success pSpec holds the measured page and its unprintable
  // left/top margins become the paper offsets. -1 x -1 lists the papers.
  bool PreparePrinterPaper(PAPER_SPEC* pSpec, QPrinter* pDC);
  // Unprintable left/top margin (0.1 mm) of the last paper set up.
  int m_nPaperOffsetX = 0;
  int m_nPaperOffsetY = 0;
  // Text to which each table-form document opened in this run appends " %d ".
  QString m_strDocNumbers;

  // True when the logged-in operator holds the permission code.
  bool HasRight(const QString& strCode) const;

  // Main window.
  CKvMainFrm* GetMainFrame() const { return m_pMainFrame.data(); }
  QWidget* GetMainWindow() const;
  bool IsDocumentWindowOpen() const;
  bool IsTemplateBoxVisible() const;
  void ShowTemplateBox(bool bShow);

  // ---- Modules (registration order = tab order) ----
  // Appends the module (the application owns it from now on) and adds the
  // template to the application's templates.
  void AddDataType(CKvDataType* pType, CKvDocTemplateBase* pTemplate);
  // A module's further templates (its first one comes with AddDataType).
  void AddDocTemplate(CKvDocTemplateBase* pTemplate);
  // Takes a template out of the list (its owner is about to delete it).
  void RemoveDocTemplate(CKvDocTemplateBase* pTemplate) { m_docTemplates.removeAll(pTemplate); }
  const QList<CKvDataType*>& GetDataTypes() const { return m_dataTypes; }
  const QList<CKvDocTemplateBase*>& GetDocTemplates() const { return m_docTemplates; }
  // The module of the selected template-box tab; null when none.
  CKvDataType* GetActiveDataType() const;
  // The first module with that id; null when none (also for 0).
  CKvDataType* FindDataType(int nModuleId) const;

  // ---- Broadcasts to the modules ----
  virtual void GetPermissionList(QStringList& codes, QStringList& names);
  virtual void GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables);
  virtual int GetLogOperations(QList<int>& codes, QStringList& names);
  virtual bool CanChange(int nKind, const QString& strOld, const QString& strNew);
  virtual void NotifyChanged(int nKind, const QString& strOld, const QString& strNew);
  virtual int EvaluateModuleFunction(CCaculateChild* pCalc, const QString& strName,
                                     const QString& strArgs, QString& strResult, int& nType);
  virtual void GetPrintTemplates(bool bReset, int nTemplate, QList<int>& ids, QStringList& names,
                                 CKvDatabase* pDb);
  virtual void NotifyModules(int nCode, const QString& strText);
  virtual bool HasExportRight();
  virtual void LogExport(const QString& strNote);

  // ---- Yearly data file (schema, account set, log) ----
  // Declared and defined with the yearly data file's schema, the account set
  // and the operation log (kvschema*.cpp, kvaccountset.cpp, kvlogtask.cpp).
  // The rest of the application object relies on the accessors below:
  // The open yearly data file with its operator and permissions.
  CKvAccountSet* GetAccountSet();
  // The yearly data file's database inside the account set (may be closed).
  CKvDatabase* GetYearDatabase();
  // The logged-in operator's number ("101") and name; the year of the file.
  QString GetOperatorNo() const;
  QString GetOperatorName() const;
  int GetYear() const;
  // The operator's permission codes, four characters each followed by a blank.
  QString GetPermissionText() const;
  // The year's log database and this run's log task.
  CKvDatabase* GetLogDatabase();
  CKvLogTask* GetLogTask();
  // Shutdown of the yearly data: ends the run's log task with an empty note,
  // then closes the account set. Safe when nothing was ever opened.
  void CloseYearData();

  // System tables of a new, empty yearly data file, its version stamp, then
  // every module's tables. Engine errors reach the caller.
  virtual void CreateSystemTables(CKvDatabase* pDb);
  // First rows of a new yearly data file for year nYear, then every module's.
  virtual void InsertInitialRows(CKvDatabase* pDb, int nYear);
  // False as soon as a table that the modules name for the kind of code
  // ("OPR": operator numbers) holds the code: pnValue given, the integer,
  // else the text.
  virtual bool IsCodeUnused(CKvDatabase* pDb, const QString& strKind, const QString& strText,
                            int* pnValue = nullptr);
  // Rewrites the code in every referring table; no transaction of its own.
  virtual void ReplaceCode(CKvDatabase* pDb, const QString& strKind, const QString& strOld,
                           const QString& strNew, int* pnOld = nullptr, int* pnNew = nullptr);
  // Lets every module set the defaults of a print format of its own keys.
  virtual void GetDefaultPrintFormat(int nFlag, const QString& sFieldMode,
                                     CKvPrintFormat* pFormat);
  // Copies the tables carried into a new year's file, then the modules'.
  // Throws when a table the source holds cannot be copied.
  virtual void CopySystemTables(CKvDatabase* pSrc, CKvDatabase* pDst);
  // Width of OPR.PSD in a new file: room for the stored-password form.
  static constexpr int kOperatorPasswordWidth = 128;

 private:
  // The account set, the log database and the log task of the run, made on
  // first use (kvaccountset.cpp).
  struct YearData;
  struct YearDataDeleter {
    void operator()(YearData* p) const;
  };
  YearData& Year();
  std::unique_ptr<YearData, YearDataDeleter> m_pYearData;

 public:
  // ---- end of yearly data file block ----

  // ---- System menu commands (kvsyscmds.cpp) ----
  // The commands of the file, system and help menus that the application
  // handles, mapped by MapSystemCommands (the constructor calls it).
  void MapSystemCommands();
  // The enabling rule of a system menu command ("101", rights, no document
  // window); true for a command without a rule of its own.
  bool IsSystemCommandEnabled(int nCommand) const;
  // Compacts the yearly data file (43113) or the log file (43114).
  void OnCompactDataFile();
  void OnCompactLogFile();
  // The standard interface export (43132) and the about box (57664).
  void OnExportInterface();
  void OnAbout();
  // The format file of the standard interface export and its text: every
  // module's text in list order.
  virtual QString GetExportFormatFileName() const { return QStringLiteral("ZARU.TXT"); }
  virtual QString GetExportFormatText();
  // Where the export goes: asks with the folder dialog; "" when cancelled.
  // Tests replace it.
  std::function<QString()> m_chooseExportFolder;
  // Ends the program at once (a compacted file that cannot be opened again);
  // tests replace it. Default: exit with the code.
  std::function<void(int)> m_endProgram;
  // ---- end of system menu commands ----

  // ---- Start-up hooks (tests answer the steps that need a person) ----
  // Replaces the log-in of start-up step "open the data file": called with
  // the command line's file name; its result is OpenDataFile's.
  using OpenDataFileHook = std::function<bool(CKvApp* app, const QString& file)>;
  void SetOpenDataFileHook(OpenDataFileHook hook) { m_openDataFileHook = std::move(hook); }
  // The command line's file name of the last start-up ("" when none).
  const QString& GetCommandLineFile() const { return m_strCmdFile; }

  // ---- Log-in (kvapp_login.cpp) ----
  // The re-login command (43100): OpenDataFile("") while no document window
  // is open.
  void MapLoginCommands();
  void OnRelogin();
  // The version text stamped into a yearly data file: "（" + product name +
  // version tag + "版）".
  QString GetProductStampText() const;
  // True once a re-login could not reopen any file and the run is ending.
  bool IsRunEnding() const { return m_bRunEnding; }

 private:
  // The steps every log-in runs once the file is open (password re-keying to
  // the business months, version stamp, modules, template box).
  bool RunLoginSteps(const QString& strPrevLabel, const QString& strRoot, int nOpenMode, int nListStyle);
  // A re-login that cannot reopen a file ends the run the orderly way.
  void EndRunAfterFailedRelogin();
  bool m_bRunEnding = false;

 public:
  // ---- end of log-in block ----

 protected:
  // Product identity fields; InitProductIdentity sets them.
  int m_nProductNumber = 10;
  QString m_strVersionKey;
  QString m_strVersionTag;
  QString m_strDataFileExt;
  QString m_strDataFileType;
  QString m_strProductCode;
  QString m_strProductName;
  QString m_strModuleCode;

  int m_nUpdateCheck = 3;
  bool m_bLog = true;

  CKvDatabase m_settingsDb;
  std::unique_ptr<CKvWndPosStore> m_pWndPos;
  QList<CKvDataType*> m_dataTypes;
  QList<CKvDocTemplateBase*> m_docTemplates;
  QPointer<CKvMainFrm> m_pMainFrame;

 private:
  QString m_strExePath;
  QString m_strCmdFile;
  OpenDataFileHook m_openDataFileHook;
};

// The running application object; null before one is made.
CKvApp* GetKvApp();
// The settings database of the running application.
CKvDatabase* GetSettingsDatabase();
QString GetExePath();
// True when the logged-in operator's permission text contains the code.
bool HasRightCode(const QString& strCode);
// The code is the last four characters of Format("%d%s", module id + 100,
// code): module 12 with "01" tests "1201", module 0 with "12" tests "0012".
bool HasModuleRight(int nModuleId, const QString& strCode);
// The four-character permission code of a module's own code.
QString ModuleRightCode(int nModuleId, const QString& strCode);
bool IsDocumentWindowOpen();
bool IsTemplateBoxVisible();

// Yearly database accessor
// The open yearly data file's database of the running application; null
// when there is no application object.
CKvDatabase* GetYearDatabase();

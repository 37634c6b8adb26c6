#pragma once
// CKvDataType: the module interface. Every module of the program (the fee
// module, the report module, ...) is one object derived from this class; the
// application object keeps the modules in an ordered list (registration order
// = template-box tab order) and talks to them only through these virtuals.
//
// Module id 0 stands for the application itself. A module's operation codes
// are module id x 100 + its own code (below 100); its permission codes are the
// module id in two digits followed by its own two-digit code ("1201").
//
// How a module registers: the application creates the module object and calls
// Initialize(); the base Initialize() calls RegisterTemplates(). An override
// of RegisterTemplates() sets m_nModuleId, m_nResourceId and m_strTabLabel,
// creates its document templates, calls RegisterWithApp() once with its first
// template, then calls the base CKvDataType::RegisterTemplates(), which reads
// a tab label the user saved in the registry. Further templates of a module
// go to CKvApp::AddDocTemplate.
//
// What the shell relies on of this program's modules:
// - Table-form modules (the fee module derives from them): Initialize also
//   registers the operation-log document template (form 990) under module 0
//   unless one is registered already; CreatePane makes the template list
//   (false makes the template box, and so start-up, fail); RefreshPane after
//   every log-in; Restore/SavePaneState keep the list's view style in settings
//   row (1201, module id); GetSettingsMenu gives a new "设置" menu on every
//   call; OpenLogViewer opens the log document and answers true.
// - Fee module: id 12, resource 321, tab "收费", registered first.
//   Permissions "01" to "11"; code references of kind "OPR" (PDS.OPR,
//   OPLOG.KNO); transfer items 0 "客户类别" (KHLB), 1 "收费单位" (SFDW),
//   2 "客户目录" (KH); print template 9601 "收费收据"; never refuses a change.
// - Report module: id 3, resource 304, tab "报表", registered second.
//   Permissions "03" 导出报表 and "04" 载入报表; transfer item 0 "报表表样"
//   (qrInfo qrInfo1); no settings menu, log viewer, print template or pane
//   state; NotifyModules(1, "<report> <sub table>") when it makes sub tables
//   by unit.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class CKvApp;
class CKvDatabase;
class CKvPrintFormat;
class CKvVarTable;
class CCaculateChild;
class QMenu;
class QWidget;
class QLabel;

// The document template a module registers with the application. The
// framework's template class derives from this tag type; the module interface
// only passes templates on to the application.
class CKvDocTemplateBase;

class CKvDataType {
 public:
  CKvDataType();
  virtual ~CKvDataType();
  CKvDataType(const CKvDataType&) = delete;
  CKvDataType& operator=(const CKvDataType&) = delete;

  // ---- Start-up and panes ----
  // Registers templates and whatever else the module needs at start-up.
  virtual void Initialize();
  // Sets id, resource, label, registers templates (RegisterWithApp) and then
  // calls this base, which applies a tab label saved in the registry.
  virtual void RegisterTemplates();
  // Creates the module's pane inside the template box; base: true, no pane.
  virtual bool CreatePane(QWidget* pTemplateBox);
  // Refills the pane after a log-in.
  virtual void RefreshPane();
  virtual void RestorePaneState();
  virtual void SavePaneState();

  // ---- Yearly data files ----
  // Creates or upgrades the module's tables in a data file.
  virtual void CreateTables(CKvDatabase* pDb);
  // Writes the module's first rows into a new data file.
  virtual void InitFileVariables(CKvDatabase* pDb, int nYear);
  // The module's own permissions: two-digit codes and names.
  virtual void GetPermissions(QStringList& codes, QStringList& names);
  // Additions to the shared permissions: four-character codes and names.
  virtual void GetSharedPermissions(QStringList& codes, QStringList& names);
  // Table columns holding a code of `strKind`, each with an extra condition.
  virtual void GetCodeReferences(const QString& strKind, QStringList& tables, QStringList& fields,
                                 QStringList& conditions);
  virtual void GetDefaultPrintFormat(int nFlag, const QString& sFieldMode, CKvPrintFormat* pFormat);
  virtual void CopySettingsTables(CKvDatabase* pSrc, CKvDatabase* pDst);
  // Year-end transfer items: own code (above 99 = a shared item), name and a
  // blank-separated list of tables.
  virtual void GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables);
  // Carries one item (nGroup x 100 + nItem) from last year's file into this
  // year's; pStatus shows the copy's progress and may be null.
  // Year-end transfer: a failure throws (CKvDbException); the caller runs
  // each item in a transaction of its own and rolls the item back.
  virtual void TransferItem(int nGroup, int nItem, CKvDatabase* pSrc, CKvDatabase* pDst,
                            QLabel* pStatus);

  // ---- Shared changes ----
  virtual bool CanChange(int nKind, const QString& strOld, const QString& strNew);
  virtual void OnChanged(int nKind, const QString& strOld, const QString& strNew);

  // ---- Formulas ----
  // 0 = not the module's function, 1 = evaluated (strResult and nType set:
  // 4 number, 5 text), -1 = failed (the error code is set on the calculator).
  virtual int EvaluateFunction(CCaculateChild* pCalc, const QString& strName,
                               const QString& strArgs, QString& strResult, int& nType);
  virtual void GetDefaultVariables(CKvVarTable* pTable);

  // ---- Printing, export, menus, commands ----
  virtual void GetPrintTemplates(bool bReset, int nTemplate, QList<int>& ids, QStringList& names,
                                 CKvDatabase* pDb);
  virtual QString GetExportFormatText();
  virtual void ExportInterfaceData();
  // The module's settings popup menu, a new object on every call; null: none.
  virtual QMenu* GetSettingsMenu();
  // Opens the operation-log document; true when done (nobody else is asked).
  virtual bool OpenLogViewer();
  virtual void NewEntry();
  virtual void OpenEntry();

  // ---- Operation log ----
  // Additions to the application's operation list (full codes).
  virtual void GetLogOperations(QList<int>& codes, QStringList& names);
  // The module's own operation codes (below 100) and names.
  virtual void GetModuleLogOperations(QList<int>& codes, QStringList& names);
  // A notice broadcast by CKvApp::NotifyModules.
  virtual void OnNotify(int nCode, const QString& strText);

  // ---- Own members ----
  // Puts this module at the end of the application's module list and adds
  // its first template to the application.
  void RegisterWithApp(CKvDocTemplateBase* pTemplate);
  // Writes the tab label to the registry (the user renamed the tab).
  void SaveTabLabel();

  int GetModuleId() const { return m_nModuleId; }
  int GetResourceId() const { return m_nResourceId; }
  const QString& GetTabLabel() const { return m_strTabLabel; }
  void SetTabLabel(const QString& label) { m_strTabLabel = label; }
  QWidget* GetPane() const { return m_pPane.data(); }
  void SetPane(QWidget* pPane) { m_pPane = pPane; }

  // The pane belongs to the template box and goes with it.
  QPointer<QWidget> m_pPane;
  int m_nModuleId = -1;
  int m_nResourceId = 0;
  QString m_strTabLabel;
};

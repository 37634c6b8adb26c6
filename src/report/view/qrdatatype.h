#pragma once
// CQrDataType: the report module as the application sees it (module 3,
// resource 304, tab "报表", the second module of the program). It creates
// and upgrades the report tables of every yearly data file, names the
// report permissions, carries report definitions into a new year, supplies
// the predefined variables of a new report, answers the report formula
// functions and opens reports.
//
// The report document, its window and the report tree come with their own
// classes: the template that opens reports is the first registered document
// template that is also a CKvqrReportOpener (the module registers
// CKvqrDocTemplate); while none is registered, opening a report says
// "没有安装报表处理模块！".
#include <QString>
#include <QStringList>
#include <QWidget>  // the module interface keeps its pane in a QPointer

#include <functional>
#include <memory>

#include "app/kvdatatype.h"

class CKvDocTemplateBase;
class CKvDocumentBase;
class CKvqrTree;
class CKvwtApp;

constexpr int QR_MODULE_ID = 3;
constexpr int QR_RESOURCE_ID = 304;

// What a report document template offers the module: opening a report of
// the data file (bDatabase, table number, sub-table number; number -1 for a
// new master table) or a report file (path).
class CKvqrReportOpener {
 public:
  virtual ~CKvqrReportOpener() = default;
  virtual CKvDocumentBase* OpenReport(const QString& path, bool bDatabase, int nTableNo, const QString& subNo,
                                      bool bReadOnly, bool bMakeVisible) = 0;
};

// The choice of report files to open: the files in the order chosen and
// whether to open them read-only; false when cancelled.
using QrReportFileChooser = std::function<bool(QStringList* pFiles, bool* pReadOnly)>;

class CQrDataType : public CKvDataType {
 public:
  CQrDataType();
  ~CQrDataType() override;

  // Module 3, resource 304, "报表", the report document template; installs
  // the report reader of the formula language; then the base (a stored tab
  // label).
  void RegisterTemplates() override;
  // The pane is the report tree (CKvqrTree), refilled after every log-in.
  bool CreatePane(QWidget* pTemplateBox) override;
  void RefreshPane() override;
  CKvqrTree* GetTree() const;
  // New files get the report tables, older ones their upgrade; one
  // transaction (see QrCreateOrUpgradeTables). The upgrade of a file from
  // before multi-level sub tables is announced first.
  void CreateTables(CKvDatabase* pDb) override;
  // "03" 导出报表, "04" 载入报表.
  void GetPermissions(QStringList& codes, QStringList& names) override;
  // Item 0 "报表表样" (qrInfo qrInfo1).
  void GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables) override;
  // Item 0: the report definitions without sub-table values, one
  // transaction; a table that fails throws and takes the item back.
  void TransferItem(int nGroup, int nItem, CKvDatabase* pSrc, CKvDatabase* pDst, QLabel* pStatus) override;
  // The report functions, by exact (case-sensitive) name; 0 for any other
  // name so that the next module is asked.
  int EvaluateFunction(CCaculateChild* pCalc, const QString& strName, const QString& strArgs,
                       QString& strResult, int& nType) override;
  // The predefined variables: 25, or 27 when the open yearly file holds BmYs.
  void GetDefaultVariables(CKvVarTable* pTable) override;
  void NewEntry() override;
  void OpenEntry() override;

  // The sixteen statements that create the report tables and their
  // indexes, appended; returns the array's size. CreateAllTables runs them.
  static int GetCreateStatements(QStringList& statements);
  static void CreateAllTables(CKvDatabase* pDb);

  // Whether `name` is one of the report functions (exactly).
  static bool IsReportFunction(const QString& name);

  // Opens a report through the first registered report template; null
  // after "没有安装报表处理模块！" when there is none.
  CKvDocumentBase* OpenReport(const QString& path, bool bDatabase, int nTableNo, const QString& subNo,
                              bool bReadOnly);
  // Asks for report files (the chooser) and opens each in turn; one that
  // fails does not stop the others.
  void OpenReportFiles();
  void SetReportFileChooser(QrReportFileChooser chooser) { m_chooseFiles = std::move(chooser); }

  // The sheets' own copy of the cells last copied or cut.
  QString m_strClipboard;

 private:
  QrReportFileChooser m_chooseFiles;
  // The report document template (CKvqrDocTemplate), registered with the
  // application while the module lives.
  std::unique_ptr<CKvDocTemplateBase> m_pTemplate;
};

// The registered report module; null when none is registered.
CQrDataType* GetQrDataType();

// Hands the report module to the program (second in the module list).
void RegisterReportModule(CKvwtApp& app);

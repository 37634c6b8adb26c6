/*
 * Connects the report module to the application. Registration hands over a document template and
 * the report source of the formula language; table creation, transfer, formula functions and
 * default variables are passed on to helpers of the report data layer. Opening a report does not
 * use m_pTemplate directly: it searches the application's template list, so the first registered
 * opener handles the call. The pane may be missing, and code that needs the report tree asks
 * GetTree() and tests for null.
 */
#include "report/view/qrdatatype.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

#include "app/kvapp.h"
#include "app/kvwtapp.h"
#include "app/kvyearenddlg.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "framework/kvdocview.h"
#include "framework/kvmessagebox.h"
#include "formula/kvformulahost.h"
#include "report/data/qrfunctions.h"
#include "report/data/qrreportsource.h"
#include "report/data/qrschema.h"
#include "report/data/qrvariables.h"
#include "report/view/kvqrdoctemplate.h"
#include "report/view/qrtree.h"

namespace {

// The report file dialog: report and sub-table files, several at once, with
// its own check box for opening them read-only.
bool ChooseReportFiles(QStringList* pFiles, bool* pReadOnly) {
  CKvApp* app = GetKvApp();
  QFileDialog dlg(app ? app->GetMainWindow() : nullptr, QStringLiteral("打开报表文件"));
  // The check box goes into the dialog's own grid layout, which a native file dialog does not
  // offer.
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::ExistingFiles);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setDefaultSuffix(QStringLiteral("QZN"));
  dlg.setNameFilters({QStringLiteral("晴川宇报表文件(*.QZN *.QJR *.qzn *.qjr)"),
                      QStringLiteral("晴川宇报表子表文件(*.QZN *.qzn)"),
                      QStringLiteral("晴川宇报表文件(*.QJR *.qjr)")});
  auto* readOnly = new QCheckBox(QStringLiteral("以只读方式打开"), &dlg);
  // rowCount() is the first free row, and the column span of -1 carries the box to the right edge.
  if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) grid->addWidget(readOnly, grid->rowCount(), 0, 1, -1);
  // Cancelling leaves both outputs as the caller set them.
  if (dlg.exec() != QDialog::Accepted) return false;
  *pFiles = dlg.selectedFiles();
  *pReadOnly = readOnly->isChecked();
  return true;
}

}  // namespace

CQrDataType::CQrDataType() : m_chooseFiles(ChooseReportFiles) {}

CQrDataType::~CQrDataType() {
  // The application was handed the bare pointer, so the template is taken off its list here,
  // before the unique_ptr member frees it.
  if (CKvApp* app = GetKvApp()) app->RemoveDocTemplate(m_pTemplate.get());
}

void CQrDataType::RegisterTemplates() {
  m_nModuleId = QR_MODULE_ID;
  m_nResourceId = QR_RESOURCE_ID;
  m_strTabLabel = QStringLiteral("报表");
  // A repeated call keeps the existing template; replacing it would free an object the application
  // still points to.
  if (!m_pTemplate) m_pTemplate = std::make_unique<CKvqrDocTemplate>();
  RegisterWithApp(m_pTemplate.get());
  // The formula language reads other reports through the report object.
  SetKvReportSource(QrReportSource());
  CKvDataType::RegisterTemplates();
}

bool CQrDataType::CreatePane(QWidget* pTemplateBox) {
  auto* tree = new CKvqrTree;
  if (!tree->Create(pTemplateBox)) {
    delete tree;
    return true;  // the template box goes on without the tree
  }
  SetPane(tree);
  return true;
}

CKvqrTree* CQrDataType::GetTree() const { return qobject_cast<CKvqrTree*>(GetPane()); }

void CQrDataType::RefreshPane() {
  if (CKvqrTree* tree = GetTree()) {
    // The tree holds a bare database pointer, so the current yearly file is set before Refill
    // reads through it.
    tree->m_pDatabase = GetYearDatabase();
    tree->Refill();
  }
}

void CQrDataType::CreateTables(CKvDatabase* pDb) {
  QrCreateOrUpgradeTables(pDb, [] {
    KvMessageBox(QStringLiteral("需要为“报表的多级化”而升级本年度数据"), QString(), KVMB_OK | KVMB_ICONINFORMATION);
  });
}

void CQrDataType::GetPermissions(QStringList& codes, QStringList& names) {
  codes << QStringLiteral("03") << QStringLiteral("04");
  names << QStringLiteral("导出报表") << QStringLiteral("载入报表");
}

void CQrDataType::GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables) {
  // The three lists run in parallel: one position in each describes one item, with its table names
  // separated by a blank.
  codes << 0;
  names << QStringLiteral("报表表样");
  tables << QStringLiteral("qrInfo qrInfo1");
}

void CQrDataType::TransferItem(int nGroup, int nItem, CKvDatabase* pSrc, CKvDatabase* pDst, QLabel* pStatus) {
  // Group and item form one code: group 0, item 0 gives 0 and is transferred, while group 1, item
  // 0 gives 100 and is ignored.
  if (nGroup * 100 + nItem != 0) return;
  QrTransferReports(pSrc, pDst, TransferStatusProgress(pStatus));
}

int CQrDataType::EvaluateFunction(CCaculateChild* pCalc, const QString& strName, const QString& strArgs,
                                  QString& strResult, int& nType) {
  return CQrFunctions::Evaluate(pCalc, strName, strArgs, strResult, nType);
}

int CQrDataType::GetCreateStatements(QStringList& statements) { return QrGetCreateStatements(statements); }

void CQrDataType::CreateAllTables(CKvDatabase* pDb) { QrCreateAllTables(pDb); }

bool CQrDataType::IsReportFunction(const QString& name) { return CQrFunctions::IsFunction(name); }

void CQrDataType::GetDefaultVariables(CKvVarTable* pTable) {
  CKvApp* app = GetKvApp();
  CKvDatabase* db = app ? app->GetYearDatabase() : nullptr;
  // The order of the tests matters: the table is looked up only in a database that exists and is
  // open.
  const bool unitCodes = db && db->IsOpen() && TableExists(db, QStringLiteral("BmYs"));
  QrAppendDefaultVariables(pTable, unitCodes);
}

void CQrDataType::NewEntry() {
  // The report tree's "new master table" (-1: a new number).
  OpenReport(QString(), true, -1, QString(), false);
}

void CQrDataType::OpenEntry() {
  if (CKvqrTree* tree = GetTree()) tree->OnOpenItem();
}

CKvDocumentBase* CQrDataType::OpenReport(const QString& path, bool bDatabase, int nTableNo, const QString& subNo,
                                         bool bReadOnly) {
  CKvApp* app = GetKvApp();
  if (app) {
    // The first template that is also an opener decides the result. If it returns null, no other
    // is tried and the message below is not shown.
    for (CKvDocTemplateBase* t : app->GetDocTemplates())
      if (auto* opener = dynamic_cast<CKvqrReportOpener*>(t))
        return opener->OpenReport(path, bDatabase, nTableNo, subNo, bReadOnly, true);
  }
  KvMessageBox(QStringLiteral("没有安装报表处理模块！"), QString(), KVMB_OK | KVMB_ICONERROR);
  return nullptr;
}

void CQrDataType::OpenReportFiles() {
  QStringList files;
  bool readOnly = false;
  if (!m_chooseFiles || !m_chooseFiles(&files, &readOnly)) return;
  // With bDatabase false the path names the report; -1 and the empty sub number only fill the
  // remaining parameters.
  for (const QString& file : files) OpenReport(file, false, -1, QString(), readOnly);
}

CQrDataType* GetQrDataType() {
  CKvApp* app = GetKvApp();
  // The cast also gives null when the module found under this id is of another type.
  return app ? dynamic_cast<CQrDataType*>(app->FindDataType(QR_MODULE_ID)) : nullptr;
}

void RegisterReportModule(CKvwtApp& app) { app.AddModuleFactory([] { return new CQrDataType; }); }

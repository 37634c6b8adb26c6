/*
 * Gives a module its default behaviour: most stubs do nothing or return an empty answer, and the
 * yes/no ones let a pane or a change pass. The working code handles the tab label, kept in the
 * current user's registry with one value per module id. Loading and saving build the key and the
 * value name with the same two helpers, so a saved label is found again at the next start.
 */
#include "app/kvdatatype.h"

#include "app/kvapp.h"
#include "util/kvregkey.h"

namespace {

// "Software\VaRazid\<product code>\<version key>" of the running application.
QString ProductKeyPath() {
  const CKvApp* app = GetKvApp();
  // An empty path tells both callers to leave the registry alone.
  if (!app) return QString();
  return KvVaRazidKeyPath(app->GetProductCode(), app->GetVersionKey());
}

QString TabLabelValueName(int nModuleId) { return QStringLiteral("tablabel_%1").arg(nModuleId); }

}  // namespace

CKvDataType::CKvDataType() = default;
CKvDataType::~CKvDataType() = default;

void CKvDataType::Initialize() { RegisterTemplates(); }

// Needs m_nModuleId set beforehand: with the initial -1 it would look for "tablabel_-1" and miss
// the user's label.
void CKvDataType::RegisterTemplates() {
  // A label the user gave the tab replaces the module's own, even when empty.
  const QString key = ProductKeyPath();
  if (key.isEmpty()) return;
  CKvRegKey reg;
  // Read into a local first, so a missing key or value leaves the label the module set for itself.
  QString label;
  if (reg.Open(KVREG_CURRENT_USER, key) &&
      reg.QueryValue(label, TabLabelValueName(m_nModuleId)) == KVREG_OK)
    m_strTabLabel = label;
}

bool CKvDataType::CreatePane(QWidget*) { return true; }
void CKvDataType::RefreshPane() {}
void CKvDataType::RestorePaneState() {}
void CKvDataType::SavePaneState() {}
void CKvDataType::CreateTables(CKvDatabase*) {}
void CKvDataType::InitFileVariables(CKvDatabase*, int) {}
void CKvDataType::GetPermissions(QStringList&, QStringList&) {}
void CKvDataType::GetSharedPermissions(QStringList&, QStringList&) {}
void CKvDataType::GetCodeReferences(const QString&, QStringList&, QStringList&, QStringList&) {}
void CKvDataType::GetDefaultPrintFormat(int, const QString&, CKvPrintFormat*) {}
void CKvDataType::CopySettingsTables(CKvDatabase*, CKvDatabase*) {}
void CKvDataType::GetTransferItems(QList<int>&, QStringList&, QStringList&) {}
void CKvDataType::TransferItem(int, int, CKvDatabase*, CKvDatabase*, QLabel*) {}
bool CKvDataType::CanChange(int, const QString&, const QString&) { return true; }
void CKvDataType::OnChanged(int, const QString&, const QString&) {}
int CKvDataType::EvaluateFunction(CCaculateChild*, const QString&, const QString&, QString&, int&) {
  return 0;
}
void CKvDataType::GetDefaultVariables(CKvVarTable*) {}
void CKvDataType::GetPrintTemplates(bool, int, QList<int>&, QStringList&, CKvDatabase*) {}
QString CKvDataType::GetExportFormatText() { return QString(); }
void CKvDataType::ExportInterfaceData() {}
QMenu* CKvDataType::GetSettingsMenu() { return nullptr; }
bool CKvDataType::OpenLogViewer() { return false; }
void CKvDataType::NewEntry() {}
void CKvDataType::OpenEntry() {}
void CKvDataType::GetLogOperations(QList<int>&, QStringList&) {}
void CKvDataType::GetModuleLogOperations(QList<int>&, QStringList&) {}
void CKvDataType::OnNotify(int, const QString&) {}

void CKvDataType::RegisterWithApp(CKvDocTemplateBase* pTemplate) {
  if (CKvApp* app = GetKvApp()) app->AddDataType(this, pTemplate);
}

// Stores m_strTabLabel as it stands, so SetTabLabel has to come first.
void CKvDataType::SaveTabLabel() {
  const QString key = ProductKeyPath();
  if (key.isEmpty()) return;
  CKvRegKey::SetString(KVREG_CURRENT_USER, key, TabLabelValueName(m_nModuleId), m_strTabLabel);
}

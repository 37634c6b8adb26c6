/*
 * Connects the settings menu's commands to dialogs supplied from outside and runs the module
 * factories. The constructor only maps the commands; rights and dialogs are looked up when a
 * command is updated or run, so both may change after construction.
 */
#include "app/kvwtapp.h"

CKvwtApp::CKvwtApp() {
  for (int id : {ID_WT_SYSTEM_PARAMS, ID_WT_UNITS, ID_WT_CATEGORIES, ID_WT_CUSTOMERS, ID_WT_BUSINESS_LOG}) {
    MapCommand(id, [this, id] { OnSettingsCommand(id); });
    MapUpdate(id, [this, id](CKvCmdUI& ui) { ui.Enable(IsSettingsCommandEnabled(id)); });
  }
}

void CKvwtApp::InitProductIdentity() {
  m_nProductNumber = 22;
  m_strVersionKey = QString();  // no suffix: the version key is "A4.6"
  m_strDataFileExt = QStringLiteral("wtd");
  m_strDataFileType = QStringLiteral("晴川宇收费数据文件");
  m_strProductCode = QStringLiteral("Kvwt");
  m_strProductName = QStringLiteral("晴川宇收费软件");
}

void CKvwtApp::CreateDataTypes() {
  for (const ModuleFactory& make : m_factories) {
    if (CKvDataType* module = make()) module->Initialize();
  }
}

bool CKvwtApp::IsSettingsCommand(int nCommand) {
  switch (nCommand) {
    case ID_WT_CUSTOMERS:
    case ID_WT_SYSTEM_PARAMS:
    case ID_WT_CATEGORIES:
    case ID_WT_UNITS:
    case ID_WT_BUSINESS_LOG:
      return true;
    default:
      return false;
  }
}

bool CKvwtApp::IsSettingsCommandEnabled(int nCommand) const {
  if (!IsSettingsCommand(nCommand)) return false;
  if (nCommand == ID_WT_SYSTEM_PARAMS) return HasModuleRight(12, QStringLiteral("01")) && !IsDocumentWindowOpen();
  return true;
}

bool CKvwtApp::OnSettingsCommand(int nCommand) {
  // The rule is checked again here, so a direct call is held to the same conditions as the menu.
  if (!IsSettingsCommandEnabled(nCommand)) return false;
  auto it = m_dialogs.find(nCommand);
  // An entry holding an empty function counts as no dialog; calling it would throw
  // std::bad_function_call.
  if (it == m_dialogs.end() || !it->second) return false;
  it->second();
  return true;
}

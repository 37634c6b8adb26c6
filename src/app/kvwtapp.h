#pragma once
// CKvwtApp: this product, the fee-collection program. It adds to CKvApp its
// identity (product 22, "Kvwt", "晴川宇收费软件", data files "*.wtd"), its
// module list (the fee module first, the report module second) and the
// commands of the fee module's settings menu.
//
// The modules live in libraries built on this one, so the program hands
// their constructors over before start-up:
//   CKvwtApp app;
//   app.AddModuleFactory([] { return new CWtDataType; });
//   app.AddModuleFactory([] { return new CQrDataType; });
// and the fee module hands over its settings dialogs with SetSettingsDialog.
#include <functional>
#include <map>

#include "app/kvapp.h"

// Settings menu commands of the fee module.
constexpr int ID_WT_CUSTOMERS = 44400;       // "客户目录 ..."
constexpr int ID_WT_SYSTEM_PARAMS = 44402;   // "系统参数 ..."
constexpr int ID_WT_CATEGORIES = 44403;      // "客户类别 ..."
constexpr int ID_WT_UNITS = 44404;           // "收费单位 ..."
constexpr int ID_WT_BUSINESS_LOG = 44405;    // "业务日志 ..."

class CKvwtApp : public CKvApp {
 public:
  using ModuleFactory = std::function<CKvDataType*()>;
  using DialogRunner = std::function<void()>;

  CKvwtApp();

  void InitProductIdentity() override;
  // Creates each module in the order given and initialises it (which
  // registers it with the application).
  void CreateDataTypes() override;
  int GetDataRevision() const override { return CKvApp::GetDataRevision() + 4; }

  void AddModuleFactory(ModuleFactory factory) { m_factories.push_back(std::move(factory)); }

  // The dialog a settings command runs modally (given by the fee module).
  void SetSettingsDialog(int nCommand, DialogRunner run) { m_dialogs[nCommand] = std::move(run); }
  // Runs the command's dialog; false when the command is not one of these,
  // is disabled, or has no dialog yet. The commands are mapped on the
  // application's command target with these two.
  bool OnSettingsCommand(int nCommand);
  // 44402 needs permission "1201" and no open document window; the others
  // are always enabled.
  bool IsSettingsCommandEnabled(int nCommand) const;
  static bool IsSettingsCommand(int nCommand);

 private:
  std::vector<ModuleFactory> m_factories;
  std::map<int, DialogRunner> m_dialogs;
};

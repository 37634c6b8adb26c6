#include "fee/wtmodule.h"

#include "app/kvwtapp.h"
#include "fee/wtdatatype.h"
#include "fee/wtsysparamdlg.h"
#include "fee/wtywdoc.h"

void RegisterFeeModule(CKvwtApp& app) {
  // The fee templates that come with windows of their own.
  SetWtTemplateFactory([](const WtTemplateSpec& spec) -> CKvDocTemplate* {
    if (spec.nModuleId == 220) return MakeWtywTemplate(spec);
    return nullptr;
  });
  app.AddModuleFactory([] { return new CWtDataType; });
  app.SetSettingsDialog(ID_WT_SYSTEM_PARAMS, [] {
    CWtDataType* type = GetWtDataType();
    CKvApp* kvApp = GetKvApp();
    if (!type || !kvApp) return;
    CWtSysParamDlg dlg(kvApp->GetYearDatabase(), &type->Params(), kvApp->GetMainWindow());
    dlg.DoModal();
  });
}

#include "fee/wtmodule.h"

#include "app/kvwtapp.h"
#include "fee/wtdatatype.h"
#include "fee/wtsysparamdlg.h"

void RegisterFeeModule(CKvwtApp& app) {
  app.AddModuleFactory([] { return new CWtDataType; });
  app.SetSettingsDialog(ID_WT_SYSTEM_PARAMS, [] {
    CWtDataType* type = GetWtDataType();
    CKvApp* kvApp = GetKvApp();
    if (!type || !kvApp) return;
    CWtSysParamDlg dlg(kvApp->GetYearDatabase(), &type->Params(), kvApp->GetMainWindow());
    dlg.DoModal();
  });
}

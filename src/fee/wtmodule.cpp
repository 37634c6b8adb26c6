/*
 * Connects the fee windows to the application: document templates are picked by module id, and
 * settings commands open modal dialogs. RegisterFeeModule only hands over functions, which run
 * later. The dialog functions capture nothing and ask GetKvApp for the yearly database and main
 * window at that moment, so no database pointer is kept from registration time.
 */
#include "fee/wtmodule.h"

#include "app/kvwtapp.h"
#include "fee/wtdatatype.h"
#include "fee/wtlists.h"
#include "fee/wtlistview.h"
#include "fee/wtmasterdlg.h"
#include "fee/wtoplogdlg.h"
#include "fee/wtsysparamdlg.h"
#include "fee/wtywdoc.h"

// MakeWtTemplate is given factories for the document and view, not finished objects. An id outside
// 220 to 223 gives nullptr, which the caller has to expect.
CKvDocTemplate* MakeFeeTemplate(const WtTemplateSpec& spec) {
  switch (spec.nModuleId) {
    case 220: return MakeWtywTemplate(spec);
    case 221: return MakeWtTemplate(spec, [] { return new CWtBookDoc; }, [] { return new CWtBookView; });
    case 222: return MakeWtTemplate(spec, [] { return new CWtSheetDoc; }, [] { return new CWtSheetView; });
    case 223: return MakeWtTemplate(spec, [] { return new CWtQfDoc; }, [] { return new CWtQfView; });
    default: return nullptr;
  }
}

void RegisterFeeModule(CKvwtApp& app) {
  // The fee templates that come with windows of their own.
  SetWtTemplateFactory(MakeFeeTemplate);
  app.AddModuleFactory([] { return new CWtDataType; });
  app.SetSettingsDialog(ID_WT_SYSTEM_PARAMS, [] {
    // Either lookup can give null; the command then ends without a window.
    CWtDataType* type = GetWtDataType();
    CKvApp* kvApp = GetKvApp();
    if (!type || !kvApp) return;
    // The dialog receives the address of the parameter set that the data type hands out, so edits
    // made through it reach later readers of that set.
    CWtSysParamDlg dlg(kvApp->GetYearDatabase(), &type->Params(), kvApp->GetMainWindow());
    dlg.DoModal();
  });

  // Master-data lists and the business log: maintain mode on the open
  // yearly data file.
  app.SetSettingsDialog(ID_WT_CUSTOMERS, [] {
    if (CKvApp* kvApp = GetKvApp()) {
      CWtKhDlg dlg(WT_LIST_MAINTAIN, QString(), kvApp->GetYearDatabase(), kvApp->GetMainWindow());
      dlg.DoModal();
    }
  });
  app.SetSettingsDialog(ID_WT_CATEGORIES, [] {
    if (CKvApp* kvApp = GetKvApp()) {
      CWtKhlbDlg dlg(WT_LIST_MAINTAIN, QString(), kvApp->GetYearDatabase(), kvApp->GetMainWindow());
      dlg.DoModal();
    }
  });
  app.SetSettingsDialog(ID_WT_UNITS, [] {
    if (CKvApp* kvApp = GetKvApp()) {
      CWtSfdwDlg dlg(WT_LIST_MAINTAIN, QString(), kvApp->GetYearDatabase(), kvApp->GetMainWindow());
      dlg.DoModal();
    }
  });
  app.SetSettingsDialog(ID_WT_BUSINESS_LOG, [] {
    if (CKvApp* kvApp = GetKvApp()) {
      CWtOpLogDlg dlg(kvApp->GetYearDatabase(), kvApp->GetMainWindow());
      dlg.DoModal();
    }
  });
}

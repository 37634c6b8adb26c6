#pragma once
// The application's side of the formula language: the open yearly data
// file, the logged-in operator, the modules' formula functions and default
// variables, as the calculator (CCaculateChild) asks for them.
#include "formula/kvformulahost.h"

class CKvAppFormulaHost : public CKvFormulaHost {
 public:
  CKvDatabase* GetYearDatabase() override;
  QString GetYearFilePath() override;
  QString GetOperatorName() override;
  // Asks every module in list order (CKvApp::EvaluateModuleFunction).
  int EvaluateModuleFunction(CCaculateChild* pCalc, const QString& name, const QString& args,
                             QString& result, int& type) override;
  // The registered module with that id supplies its defaults.
  void GetDefaultVariables(int moduleId, CKvVarTable* pTable) override;
};

// Installs the application's host for the formula language (once; the host
// follows whichever application object is current).
void KvInstallAppFormulaHost();

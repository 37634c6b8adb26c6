/*
 * Answers the calculator's questions from whichever application object GetKvApp returns at that
 * call, keeping nothing itself. Without an application the answers are null, empty text, 0 or an
 * untouched variable table.
 */
#include "app/kvappformulahost.h"

#include "app/kvaccountset.h"
#include "app/kvapp.h"

CKvDatabase* CKvAppFormulaHost::GetYearDatabase() {
  CKvApp* app = GetKvApp();
  return app ? app->GetYearDatabase() : nullptr;
}

QString CKvAppFormulaHost::GetYearFilePath() {
  CKvApp* app = GetKvApp();
  if (!app) return QString();
  CKvDatabase* db = app->GetYearDatabase();
  // A year database that is closed counts as no file.
  if (!db || !db->IsOpen()) return QString();
  return db->GetName();
}

QString CKvAppFormulaHost::GetOperatorName() {
  CKvApp* app = GetKvApp();
  return app ? app->GetOperatorName() : QString();
}

int CKvAppFormulaHost::EvaluateModuleFunction(CCaculateChild* pCalc, const QString& name, const QString& args,
                                              QString& result, int& type) {
  CKvApp* app = GetKvApp();
  return app ? app->EvaluateModuleFunction(pCalc, name, args, result, type) : 0;
}

void CKvAppFormulaHost::GetDefaultVariables(int moduleId, CKvVarTable* pTable) {
  CKvApp* app = GetKvApp();
  if (CKvDataType* type = app ? app->FindDataType(moduleId) : nullptr) type->GetDefaultVariables(pTable);
}

void KvInstallAppFormulaHost() {
  // Static, because SetKvFormulaHost is given its address and the host must outlast this call.
  static CKvAppFormulaHost host;
  SetKvFormulaHost(&host);
}

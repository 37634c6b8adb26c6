#pragma once
// The program's formula host as far as a report's formulas need it: one
// yearly file (open, or only its path) and the report module answering
// the module functions. Installed for the object's lifetime.
#include <QString>

#include "data/kvdatabase.h"
#include "formula/caculatechild.h"
#include "formula/kvformulahost.h"
#include "report/data/qrfunctions.h"

namespace qrtest {

class FunctionHost : public CKvFormulaHost {
 public:
  explicit FunctionHost(CKvDatabase* pYear = nullptr, QString yearPath = QStringLiteral("/data/2026.wtd"))
      : year(pYear), path(std::move(yearPath)), previous(SetKvFormulaHost(this)) {}
  ~FunctionHost() override { SetKvFormulaHost(previous); }
  FunctionHost(const FunctionHost&) = delete;
  FunctionHost& operator=(const FunctionHost&) = delete;

  CKvDatabase* GetYearDatabase() override { return year; }
  QString GetYearFilePath() override { return year && year->IsOpen() ? year->GetName() : path; }
  QString GetOperatorName() override { return QString(); }
  int EvaluateModuleFunction(CCaculateChild* calc, const QString& name, const QString& args, QString& result,
                             int& type) override {
    return CQrFunctions::Evaluate(calc, name, args, result, type);
  }
  void GetDefaultVariables(int, CKvVarTable*) override {}

  CKvDatabase* year;
  QString path;

 private:
  CKvFormulaHost* previous;
};

}  // namespace qrtest

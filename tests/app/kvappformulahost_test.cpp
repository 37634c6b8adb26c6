// The application's calculator in the running program: the yearly data file,
// the operator, the modules' functions and default variables.
#include <gtest/gtest.h>

#include "app/kvaccountset.h"
#include "formula/caculatechild.h"
#include "formula/kvformulahost.h"
#include "formula/kvvartable.h"
#include "yearfixture.h"

namespace {

using yeartest::YearFileTest;

// The report-like module: "cell" answers with the cell being calculated,
// "bad" fails with -201; its defaults are one variable.
class ReportLikeModule : public CKvDataType {
 public:
  ReportLikeModule() { m_nModuleId = 3; }
  int EvaluateFunction(CCaculateChild* calc, const QString& name, const QString& args, QString& result,
                       int& type) override {
    asked << name;
    if (name == "cell") {
      result = QString::number(calc->m_nCellCol) + "," + QString::number(calc->m_nCellRow);
      type = 5;
      return 1;
    }
    if (name == "bad") {
      calc->m_nError = -201;
      return -1;
    }
    return 0;
  }
  void GetDefaultVariables(CKvVarTable* table) override { table->Add(CKvFormulaVar("#d", "\"\"", 5, "")); }
  QStringList asked;
};

TEST_F(YearFileTest, CalculatorUsesTheApplication) {
  ASSERT_NE(GetKvFormulaHost(), nullptr);
  auto* reportModule = new ReportLikeModule;
  app.AddDataType(reportModule, nullptr);
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));

  CCaculateChild calc;
  calc.m_varTable.SetDefaults();
  calc.m_nCellCol = 2;
  calc.m_nCellRow = 5;
  ASSERT_TRUE(calc.Prepare());
  QString result;
  int type = 0;
  ASSERT_TRUE(calc.Calculate(result, type, "jx()"));
  EXPECT_EQ(result, app.GetYearDatabase()->GetName());
  ASSERT_TRUE(calc.Calculate(result, type, "co(3)+\"/\"+co()"));
  EXPECT_EQ(result, "管理员/××单位");
  ASSERT_TRUE(calc.Calculate(result, type, "sql(\"Select Count(*) From OPR\", 0, #z)"));
  EXPECT_EQ(result, "2");
  EXPECT_EQ(calc.m_pQueryDb, app.GetYearDatabase());
  ASSERT_TRUE(calc.Calculate(result, type, "cell()"));
  EXPECT_EQ(result, "2,5");
  EXPECT_FALSE(calc.Calculate(result, type, "bad()"));
  int code = 0;
  QString message;
  calc.GetErrorInfo(code, message);
  EXPECT_EQ(message, "未设置默认报表！");
  // The fee-like module comes first and answers nothing; the report-like one is asked.
  EXPECT_FALSE(calc.Calculate(result, type, "pzt(1)"));
  EXPECT_EQ(calc.m_nError, -7);
  EXPECT_EQ(reportModule->asked, (QStringList{"cell", "bad", "pzt"}));

  CKvVarTable report;
  report.m_nModule = 3;
  report.SetDefaults();
  ASSERT_EQ(report.GetCount(), 1);
  EXPECT_EQ(report.GetAt(0).m_strName, "#d");

  // The variables of a new data file come from KVVAR.
  CKvVarTable fee;
  fee.m_nModule = 12;
  fee.Load(app.GetYearDatabase());
  ASSERT_EQ(fee.GetCount(), 1);
  EXPECT_EQ(fee.GetAt(0).m_strExpression, "2026");
}

}  // namespace

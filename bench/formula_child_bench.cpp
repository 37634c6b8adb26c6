// The application's calculator: variables read from KVVAR and the "sql"
// function over a large table, as a report calculation evaluates them.
// Argument 1 runs the compiled evaluation, 0 the step-by-step reading.
#include <benchmark/benchmark.h>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "formula/caculatechild.h"
#include "formula/kvformulahost.h"
#include "formula/kvvartable.h"
#include "support/testsupport.h"

namespace {

constexpr int kRows = 100000;

// The open yearly data file, as the application provides it.
class BenchHost : public CKvFormulaHost {
 public:
  CKvDatabase* GetYearDatabase() override { return &db; }
  QString GetYearFilePath() override { return db.GetName(); }
  QString GetOperatorName() override { return QStringLiteral("管理员"); }
  int EvaluateModuleFunction(CCaculateChild*, const QString&, const QString&, QString&, int&) override { return 0; }
  void GetDefaultVariables(int, CKvVarTable*) override {}
  CKvDatabase db;
};

// A yearly data file with KVVAR and kRows payment-like rows, made once.
BenchHost& Host() {
  static BenchHost* host = nullptr;
  if (host) return *host;
  host = new BenchHost;
  const QString path = kvtest::NewTempDir("bench-child") + "/2026.wtd";
  CreateDataFile(&host->db, path);
  CKvDatabase& db = host->db;
  db.Execute("Create Table KVVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)");
  db.Execute("Create Table P(KNO Char(10),T Char(8),OPR Char(3),SL Long,MY Double,ZN Double)");
  db.BeginTrans();
  for (int i = 0; i < kRows; ++i)
    db.Execute("Insert Into P(KNO,T,OPR,SL,MY,ZN) Values(?,?,?,?,?,?)",
               {QString::asprintf("%06d", i), QStringLiteral("20261214"), QStringLiteral("101"), i % 12 + 1,
                12.5 * (i % 7), 0.25 * (i % 3)});
  db.CommitTrans();
  // Report 1: plain values; report 2: the same values as small formulas.
  CKvVarTable values;
  values.m_nModule = 3;
  values.m_nDocument = 1;
  const char* names[] = {"#a", "#b", "#x", "#y", "#z"};
  const char* numbers[] = {"1520.5", "1300", "2318.46", "860", "120.25"};
  const char* formulas[] = {"1500+20.5", "1300*1", "2318.46+0", "86*10", "481/4"};
  for (int i = 0; i < 5; ++i) values.Add(CKvFormulaVar(names[i], numbers[i], 4, ""));
  values.Save(&db);
  CKvVarTable exprs = values;
  exprs.m_nDocument = 2;
  for (int i = 0; i < 5; ++i) exprs.m_vars[i].m_strExpression = formulas[i];
  exprs.Save(&db);
  SetKvFormulaHost(host);
  return *host;
}

// The calculator of report `report`, its variables loaded from KVVAR; report
// 0 stands for the system variables ("#z" the open data file).
void RunChild(benchmark::State& state, int report, const QString& formula) {
  BenchHost& host = Host();
  CCaculateChild calc;
  calc.m_bCompiled = state.range(0) != 0;
  if (report == 0) {
    calc.m_varTable.SetDefaults();
  } else {
    calc.m_varTable.m_nModule = 3;
    calc.m_varTable.m_nDocument = report;
    calc.m_varTable.Load(&host.db);
  }
  calc.Prepare();
  QString result;
  int type = 0;
  if (!calc.Calculate(result, type, formula)) {
    state.SkipWithError("formula failed");
    return;
  }
  for (auto _ : state) {
    calc.Calculate(result, type, formula);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(result.toStdString());
}

const QString kTypical =
    QStringLiteral("iif(#a>#b, round(#x*1.17, 2), 0) + round((#y-#z)*0.13, 2)*2 - #z/4");

void BM_Child_TwoVariables(benchmark::State& state) { RunChild(state, 1, QStringLiteral("#a+#b*2")); }
BENCHMARK(BM_Child_TwoVariables)->Arg(1)->Arg(0);

void BM_Child_TwoFormulaVariables(benchmark::State& state) { RunChild(state, 2, QStringLiteral("#a+#b*2")); }
BENCHMARK(BM_Child_TwoFormulaVariables)->Arg(1)->Arg(0);

void BM_Child_Typical(benchmark::State& state) { RunChild(state, 1, kTypical); }
BENCHMARK(BM_Child_Typical)->Arg(1)->Arg(0);

void BM_Child_TypicalFormulaVariables(benchmark::State& state) { RunChild(state, 2, kTypical); }
BENCHMARK(BM_Child_TypicalFormulaVariables)->Arg(1)->Arg(0);

void BM_Child_SqlCount(benchmark::State& state) {
  RunChild(state, 0, QStringLiteral("sql(\"Select Count(*) From P Where SL>6\",0)"));
}
BENCHMARK(BM_Child_SqlCount)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

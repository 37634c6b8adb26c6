// Formula evaluation speed: a report calculation evaluates every cell of a
// sheet, one formula each.
#include <benchmark/benchmark.h>

#include <QString>

#include "formula/caculate.h"

namespace {

// An evaluator with a few "#" variables, as a report's variable table gives them.
class BenchCalc : public CCaculate {
 public:
  std::unique_ptr<CCaculate> NewInstance() const override { return std::make_unique<BenchCalc>(); }
  bool GetVariable(QStringView name, QString& value, int& type) override {
    static const struct {
      QStringView name;
      QString value;
    } vars[] = {
        {u"#a", QStringLiteral("1520.5")}, {u"#b", QStringLiteral("1300")},
        {u"#x", QStringLiteral("2318.46")}, {u"#y", QStringLiteral("860")},
        {u"#z", QStringLiteral("120.25")},
    };
    for (const auto& v : vars) {
      if (v.name == name) {
        value = v.value;
        type = TYPE_NUMBER;
        return true;
      }
    }
    return CCaculate::GetVariable(name, value, type);
  }
};

void RunFormula(benchmark::State& state, CCaculate& calc, const QString& formula) {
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

// A typical report cell: a condition, rounding, a few variables and constants.
void BM_Formula_Typical(benchmark::State& state) {
  BenchCalc calc;
  RunFormula(state, calc,
             QStringLiteral("iif(#a>#b, round(#x*1.17, 2), 0) + round((#y-#z)*0.13, 2)*2 - #z/4"));
}
BENCHMARK(BM_Formula_Typical);

// The same shape with the numbers written in.
void BM_Formula_TypicalNumbers(benchmark::State& state) {
  CCaculate calc;
  RunFormula(state, calc,
             QStringLiteral("iif(1520.5>1300, round(2318.46*1.17, 2), 0) + round((860-120.25)*0.13, 2)*2 - 120.25/4"));
}
BENCHMARK(BM_Formula_TypicalNumbers);

// A long total: a sum of 200 terms.
void BM_Formula_LongSum(benchmark::State& state) {
  QString formula;
  for (int i = 0; i < 200; ++i) {
    if (i > 0) formula += u'+';
    formula += QString::number(100 + i * 7) + u'.' + QString::number(i % 100).rightJustified(2, u'0');
  }
  CCaculate calc;
  RunFormula(state, calc, formula);
}
BENCHMARK(BM_Formula_LongSum);

}  // namespace

// Formula evaluation speed: a report calculation evaluates every cell of a
// sheet, one formula each. Argument 1 runs the compiled evaluation, 0 the
// step-by-step reading, side by side. Evaluating one text again and again
// takes the shortcut to the last program (the best case); the "Texts"
// benchmarks go through many texts in turn, as a report does.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "formula/caculate.h"
#include "formula/caculatechild.h"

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
  calc.m_bCompiled = state.range(0) != 0;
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
BENCHMARK(BM_Formula_Typical)->Arg(1)->Arg(0);

// The typical formula as a report's cells hold it: many texts of that shape
// (their constants differ), evaluated in turn by one calculator, as a
// calculation walks the cells. Argument 0 is the number of texts: 1,000 (a
// report's share), 8,192 (more than the store held before) and 100,000
// (more than it holds now, so that most evaluations find no compiled
// form); argument 1 as above.
void BM_Formula_TypicalTexts(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  QStringList texts;
  texts.reserve(count);
  for (int i = 0; i < count; ++i)
    texts.append(QString::asprintf("iif(#a>#b, round(#x*1.%03d, 2), 0) + round((#y-#z)*0.%02d, 2)*2 - #z/4",
                                   i % 1000, i / 1000 % 100));
  BenchCalc calc;
  calc.m_bCompiled = state.range(1) != 0;
  QString result;
  int type = 0;
  // Once through all of them: what the store holds afterwards is what a
  // second calculation of the report finds.
  for (const QString& text : texts) {
    if (!calc.Calculate(result, type, text)) {
      state.SkipWithError("formula failed");
      return;
    }
  }
  qsizetype next = 0;
  for (auto _ : state) {
    calc.Calculate(result, type, texts[next]);
    benchmark::DoNotOptimize(result);
    if (++next == texts.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(result.toStdString());
}
BENCHMARK(BM_Formula_TypicalTexts)->ArgsProduct({{1000, 8192, 100000}, {1, 0}});

void BM_Formula_TwoVariables(benchmark::State& state) {
  BenchCalc calc;
  RunFormula(state, calc, QStringLiteral("#a+#b*2"));
}
BENCHMARK(BM_Formula_TwoVariables)->Arg(1)->Arg(0);

void BM_Formula_Arithmetic(benchmark::State& state) {
  CCaculate calc;
  RunFormula(state, calc, QStringLiteral("1+2*3"));
}
BENCHMARK(BM_Formula_Arithmetic)->Arg(1)->Arg(0);

void BM_Formula_Decimals(benchmark::State& state) {
  CCaculate calc;
  RunFormula(state, calc, QStringLiteral("12.5+7.25"));
}
BENCHMARK(BM_Formula_Decimals)->Arg(1)->Arg(0);

// The same shape with the numbers written in.
void BM_Formula_TypicalNumbers(benchmark::State& state) {
  CCaculate calc;
  RunFormula(state, calc,
             QStringLiteral("iif(1520.5>1300, round(2318.46*1.17, 2), 0) + round((860-120.25)*0.13, 2)*2 - 120.25/4"));
}
BENCHMARK(BM_Formula_TypicalNumbers)->Arg(1)->Arg(0);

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
BENCHMARK(BM_Formula_LongSum)->Arg(1)->Arg(0);

// A computed column of a table-form document over 100,000 rows, as the
// document computes it: the row's cells become #c1.. and the column formula
// is evaluated per row. Items are rows.
void BM_Formula_Column(benchmark::State& state) {
  constexpr int kRows = 100000;
  QList<QStringList> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i)
    rows.append({QString::asprintf("%06d", i), QString::number(i % 37 + 1), QString::number(12.5 + (i % 13) * 0.75),
                 QString::number((i % 7) * 1.25)});
  CCaculateChild calc;
  calc.m_bCompiled = state.range(0) != 0;
  calc.m_bComments = true;
  calc.m_varTable.Add(CKvFormulaVar(QStringLiteral("#c1"), QString(), CCaculate::TYPE_TEXT, QString()));
  for (int c = 2; c <= 4; ++c)
    calc.m_varTable.Add(CKvFormulaVar(QStringLiteral("#c%1").arg(c), QString(), CCaculate::TYPE_NUMBER, QString()));
  const QString formula = QStringLiteral("round(#c2*#c3, 2) - #c4");
  QString result;
  int type = 0;
  for (auto _ : state) {
    for (const QStringList& row : rows) {
      for (int c = 0; c < 4; ++c) {
        CKvFormulaVar v = calc.m_varTable.GetAt(c);
        v.m_strExpression = c == 0 ? u'"' + row[c] + u'"' : row[c];
        calc.m_varTable.SetAt(c, v);
      }
      calc.Calculate(result, type, formula);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetLabel(result.toStdString());
}
BENCHMARK(BM_Formula_Column)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

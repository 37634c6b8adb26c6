// Opening a table-form document computes its column formulas on every row
// and then scales its numeric columns. Here: 10,000 rows of a code, three
// numeric inputs and three computed columns, one of them in a later pass
// reading the other two. Items are rows.
#include <benchmark/benchmark.h>

#include "forms/kvdoc.h"

namespace {

constexpr int kRows = 10000;

std::unique_ptr<CKvDoc> MakeDocument() {
  auto doc = std::make_unique<CKvDoc>();
  QList<CKvColumn> columns;
  auto add = [&](const QString& type, int kind, const QString& formula) {
    CKvColumn c;
    c.m_bVisible = true;
    c.m_strType = type;
    c.m_nKind = kind;
    c.m_strFormula = formula;
    c.m_nDecimals = 2;
    columns.append(c);
  };
  add(QStringLiteral("STRING"), CKvColumn::kFixed, QString());
  add(QStringLiteral("NUMBER"), CKvColumn::kFixed, QString());
  add(QStringLiteral("NUMBER"), CKvColumn::kFixed, QString());
  add(QStringLiteral("NUMBER"), CKvColumn::kFixed, QString());
  add(QStringLiteral("NUMBER"), CKvColumn::kComputed, QStringLiteral("2:#c6-#c7-#c4 // what is left to pay"));
  add(QStringLiteral("NUMBER"), CKvColumn::kComputed, QStringLiteral("1:round(#c2*#c3, 2)"));
  add(QStringLiteral("NUMBER"), CKvColumn::kComputed, QStringLiteral("1:iif(#c6>500, round(#c6*0.05, 2), 0)"));
  doc->SetColumns(columns);
  for (int i = 0; i < kRows; ++i)
    doc->m_rows.append({QString::asprintf("%06d", i), QString::number(i % 37 + 1), QString::number(12.5 + (i % 13) * 0.75),
                        QString::number((i % 7) * 1.25), QString(), QString(), QString()});
  return doc;
}

void BM_FormColumns_Calc(benchmark::State& state) {
  auto doc = MakeDocument();
  for (auto _ : state) doc->CalcFormulaColumns();
  // Row 36: 37 * 20 = 740, 5 % of it 37 (round writes its decimals), 740 - 37 - 1.25 = 701.75.
  if (doc->m_rows[36].mid(4) != QStringList({"701.75", "740.00", "37.00"}))
    state.SkipWithError(("wrong result: " + doc->m_rows[36].join(u'|')).toStdString().c_str());
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FormColumns_Calc)->Unit(benchmark::kMillisecond);

void BM_FormColumns_Scale(benchmark::State& state) {
  auto doc = MakeDocument();
  doc->CalcFormulaColumns();
  for (auto _ : state) doc->ScaleNumberColumns();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FormColumns_Scale)->Unit(benchmark::kMillisecond);

}  // namespace

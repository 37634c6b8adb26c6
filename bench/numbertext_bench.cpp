// Number text on the hot paths: report cells and formula values are written
// and read through these for every cell.
#include <benchmark/benchmark.h>

#include "util/kvcapital.h"
#include "util/numbertext.h"

namespace {

void BM_FormatNumberMoney(benchmark::State& state) {
  double v = 1234.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatNumber(v, 12, 2, 2, false));
    v += 0.37;
  }
}
BENCHMARK(BM_FormatNumberMoney);

void BM_NumberToText(benchmark::State& state) {
  double v = 1.0 / 3;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NumberToText(v));
    v += 1.25;
  }
}
BENCHMARK(BM_NumberToText);

void BM_TextToDouble(benchmark::State& state) {
  const QString text = QStringLiteral("-1234567.125");
  for (auto _ : state) benchmark::DoNotOptimize(TextToDouble(text));
}
BENCHMARK(BM_TextToDouble);

void BM_AmountToChineseCapital(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(AmountToChineseCapital(123456789.12));
}
BENCHMARK(BM_AmountToChineseCapital);

}  // namespace

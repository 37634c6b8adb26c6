// Report cell texts are cut to their visible width for every cell drawn, and
// report paths are resolved for every cross-report formula reference.
#include <benchmark/benchmark.h>

#include <QString>

#include "util/kvreporttool.h"

namespace {

void BM_StripFormatCodes(benchmark::State& state) {
  const QString esc(QChar(27)), fs(QChar(28));
  const QString cell = esc + "O宋体" + fs + esc + "P12" + fs + esc + "G" + QStringLiteral("合计金额 1,234.56") + esc + "H";
  for (auto _ : state) {
    QString text = cell;
    int width = 12;
    benchmark::DoNotOptimize(CKvReportTool::StripFormatCodes(text, width));
  }
}
BENCHMARK(BM_StripFormatCodes);

void BM_ResolveRelativeReportPath(benchmark::State& state) {
  const QString base = QStringLiteral("/home/u/晴川宇数据/2026.wtd/3/1/2");
  for (auto _ : state) {
    QString path = QStringLiteral("4/5");
    CKvReportTool::ResolveReportPath(path, base);
    benchmark::DoNotOptimize(path);
  }
}
BENCHMARK(BM_ResolveRelativeReportPath);

}  // namespace

// Every text read from outside loses its cut-off format codes: the cleaning
// of one cell of n codes that no FS closes, at n, 2n and 4n in one run (its
// time grows as n, not as n squared), and opening a report file whose one
// cell holds such a text (200,000 codes are 400 KB).
#include <benchmark/benchmark.h>

#include <QString>

#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrfixture.h"

namespace {

QString CutCodes(int n) { return (QString(QChar(27)) + u'P').repeated(n); }

void BM_DropCutFormatCodes(benchmark::State& state) {
  const QString text = CutCodes(int(state.range(0)));
  for (auto _ : state) {
    const QString clean = CKvqrData::DropCutFormatCodes(text);
    if (clean.size() != state.range(0)) state.SkipWithError("codes left");
    benchmark::DoNotOptimize(clean);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DropCutFormatCodes)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_OpenReportFileOfCutCodes(benchmark::State& state) {
  KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_OK); });
  const QString path = kvtest::NewTempDir("bench-cutcodes") + "/cut.QJR";
  CKvqrData table = qrtest::MakeTable(1, 1);
  table.m_arCell[0] = CutCodes(int(state.range(0)));
  if (!table.SaveFile(path)) state.SkipWithError("save failed");
  for (auto _ : state) {
    CKvqrData read;
    if (!read.LoadFile(path) || read.m_arCell.value(0).size() != state.range(0)) state.SkipWithError("open failed");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenReportFileOfCutCodes)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

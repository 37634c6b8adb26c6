// The start-up work of the text-faithful faces (the stored faces' installed
// fonts mapped, rewritten and registered), beside the start-up it is part
// of (BM_StartupToLoginDialog in login_bench.cpp), and the memory it takes.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFontDatabase>

#include "ui/kvfonts.h"

#include <utility>

namespace {

// Resident anonymous (private) memory of the process, in kB.
double PrivateKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').value(0).toDouble();
  return 0;
}

void BM_LoadTextFaithfulFaces(benchmark::State& state) {
  const std::pair<const char*, const char*> faces[] = {
      {"Noto Serif CJK SC", "宋体"}, {"Noto Sans CJK SC", "黑体"},
      {"AR PL UKai CN", "楷体_GB2312"}, {"AR PL UMing CN", "仿宋_GB2312"}};
  double registered = 0, privateKb = 0;
  for (auto _ : state) {
    const double before = PrivateKb();
    QList<int> ids;
    for (const auto& [installed, stored] : faces)
      ids += KvLoadTextFaithfulFaces(QString::fromUtf8(installed), QString::fromUtf8(stored));
    state.PauseTiming();
    privateKb += PrivateKb() - before;
    registered += ids.size();
    if (ids.isEmpty()) state.SkipWithError("no face registered");
    for (int id : ids) QFontDatabase::removeApplicationFont(id);
    state.ResumeTiming();
  }
  state.counters["faces"] = benchmark::Counter(registered, benchmark::Counter::kAvgIterations);
  state.counters["private_kB"] = benchmark::Counter(privateKb, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoadTextFaithfulFaces)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

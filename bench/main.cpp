// Entry point of the benchmarks: the same isolated, offscreen process as the tests.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <vector>

#include "benchserver.h"
#include "benchsize.h"
#include "support/cashiers.h"
#include "support/testsupport.h"
#include "ui/kvfonts.h"

namespace {

// The console report, remembering whether any benchmark could not measure:
// such a run ends with a non-zero exit instead of passing quietly.
class CheckingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.error_occurred) failed = true;
    ConsoleReporter::ReportRuns(runs);
  }
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  // A cashier's process the cashiers' benchmark started (support/cashiers.h).
  if (cashiers::IsChild()) {
    kvtest::PrepareProcess();
    QCoreApplication app(argc, argv);
    return cashiers::RunChild();
  }
  // --full: the full sizes (benchsize.h); the flag is ours, not the library's.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--full") == 0)
      kvbench::FullSizes() = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  kvtest::PrepareProcess();
  QApplication app(argc, argv);
  KvSetFontSubstitutions();
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CheckingReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  kvbench::BenchServer::Shutdown();
  if (reporter.failed) {
    std::fprintf(stderr, "a benchmark could not measure\n");
    return 2;
  }
  return 0;
}

// Entry point of the benchmarks: the same isolated, offscreen process as the tests.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <vector>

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
  kvtest::PrepareProcess();
  QApplication app(argc, argv);
  KvSetFontSubstitutions();
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CheckingReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  if (reporter.failed) {
    std::fprintf(stderr, "a benchmark could not measure\n");
    return 2;
  }
  return 0;
}

// Entry point of the benchmarks: the same isolated, offscreen process as the tests.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "support/testsupport.h"
#include "ui/kvfonts.h"

int main(int argc, char** argv) {
  kvtest::PrepareProcess();
  QApplication app(argc, argv);
  KvSetFontSubstitutions();
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}

#pragma once
// The sizes of a run. A default run measures every group at a tenth of the
// sizes a year of a large office brings (still large enough that the cost
// per row dominates), so that the whole suite takes minutes; `--full` on the
// command line (or QCFEE_BENCH_FULL=1 in the environment) measures at the
// full sizes. Sizes are read when a benchmark runs, never while the
// benchmarks are registered.
#include <cstdlib>

namespace kvbench {

inline bool& FullSizes() {
  static bool full = [] {
    const char* env = std::getenv("QCFEE_BENCH_FULL");
    return env && *env && *env != '0';
  }();
  return full;
}

// `full` in a full run, else a tenth of it.
inline int Scaled(int full) { return FullSizes() ? full : full / 10; }

}  // namespace kvbench

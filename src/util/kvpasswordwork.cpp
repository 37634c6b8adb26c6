/*
 * Holds one process-wide iteration count in an atomic, clamping each new value before storing it.
 */
#include "util/kvpasswordwork.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> g_iterations{kKvPasswordIterations};
}  // namespace

int KvPasswordIterations() { return g_iterations.load(); }

void KvSetPasswordIterations(int n) { g_iterations.store(std::clamp(n, 1, kKvPasswordMaxIterations)); }

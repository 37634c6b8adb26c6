#include "util/kvpasswordwork.h"

#include <atomic>

namespace {
std::atomic<int> g_iterations{kKvPasswordIterations};
}  // namespace

int KvPasswordIterations() { return g_iterations.load(); }

void KvSetPasswordIterations(int n) { g_iterations.store(n > 0 ? n : 1); }

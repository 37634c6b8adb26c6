/*
 * Answers "now" from one process-wide value, falling back to the system clock while that value is
 * invalid.
 */
#include "util/kvclock.h"

namespace {
// An invalid QDateTime means the clock is not fixed.
QDateTime g_fixed;
}

QDateTime KvClock::Now() { return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime(); }
void KvClock::SetFixed(const QDateTime& when) { g_fixed = when; }
void KvClock::Advance(qint64 seconds) {
  if (g_fixed.isValid()) g_fixed = g_fixed.addSecs(seconds);
}
void KvClock::Reset() { g_fixed = QDateTime(); }
bool KvClock::IsFixed() { return g_fixed.isValid(); }

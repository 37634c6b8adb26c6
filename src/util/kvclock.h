#pragma once
// The one clock of the program. Everything that needs "now" asks here, so
// that tests can fix the time.
#include <QDate>
#include <QDateTime>

class KvClock {
 public:
  // Local date and time: the fixed instant when set, else the system clock.
  static QDateTime Now();
  static QDate Today() { return Now().date(); }
  // Fixes the clock at `when` (local time) until Reset().
  static void SetFixed(const QDateTime& when);
  // Moves a fixed clock on by `seconds`; no effect on the system clock.
  static void Advance(qint64 seconds);
  static void Reset();
  static bool IsFixed();
};

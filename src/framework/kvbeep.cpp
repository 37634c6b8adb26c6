/*
 * Runs the installed hook, or the application beep when none is set.
 */
#include "framework/kvbeep.h"

#include <QApplication>

#include <utility>

namespace {

// Built on first use, so static initialization order does not matter.
KvBeepHook& Hook() {
  static KvBeepHook hook;
  return hook;
}

}  // namespace

void KvBeep() {
  if (Hook())
    Hook()();
  else
    QApplication::beep();
}

KvBeepHook KvSetBeepHook(KvBeepHook hook) { return std::exchange(Hook(), std::move(hook)); }

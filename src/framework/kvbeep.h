#pragma once
// The one beep of the program: a refused key or step beeps through KvBeep,
// so that a test can count the beeps instead of hearing them.
#include <functional>

void KvBeep();

// Replaces the beep by `hook` (tests); an empty hook restores the sound.
// Returns the previous hook.
using KvBeepHook = std::function<void()>;
KvBeepHook KvSetBeepHook(KvBeepHook hook);

#pragma once
// The lock keys as the status bars show them: "大写" while Caps Lock is on,
// "数字" while Num Lock is on, nothing otherwise. The state is read from the
// keyboard (the X server's keyboard extension); where the platform cannot
// tell (the offscreen platform of the tests, a platform without X), the
// panes stay empty. Tests set the state through the hook.
#include <functional>

class QStatusBar;

struct KvLockKeys {
  bool known = false;  // false: the platform cannot tell
  bool capsLock = false;
  bool numLock = false;
};

// The lock keys now.
KvLockKeys KvReadLockKeys();

// Replaces the keyboard by `hook` (tests); an empty hook reads the keyboard
// again. Returns the previous hook.
using KvLockKeysHook = std::function<KvLockKeys()>;
KvLockKeysHook KvSetLockKeysHook(KvLockKeysHook hook);

// Adds the two panes at the right end of `bar`, Caps Lock then Num Lock,
// kept up to date at idle time.
void KvAddLockKeyPanes(QStatusBar* bar);

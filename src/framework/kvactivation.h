#pragma once
// Where the activation goes when a window of the program goes. A window
// manager gives it back to the window that had it before; a platform that
// activates every window it shows and leaves the activation with a window
// that hides (the offscreen platform does) would let a dialog, a message box
// or the waiting picture take it with them, and the next key would go
// nowhere. KvKeepActivation has the program do what the window manager
// does: when the active window hides, or a window already hidden is made
// active, the window that was active before it and is still shown is
// activated again, and Qt gives the keyboard back to its widget that had it.
// The program's QApplication (CKvGuardedApplication) calls it.
class QApplication;

void KvKeepActivation(QApplication* app);

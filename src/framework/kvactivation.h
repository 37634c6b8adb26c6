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
#include <QPointer>
#include <QWidget>

class QApplication;

void KvKeepActivation(QApplication* app);

// The keyboard a piece of work found, left where it was when the work ends.
// Made before the work's first dialog opens, it notes a window (by default
// the active one) and that window's own widget with the keyboard, which Qt
// keeps while the window is inactive. Greying a window for a while (a
// print) takes the keyboard from its widget, and a window manager gives the
// activation back to the window only some time after a dialog closed, so
// that nothing has the keyboard when the work ends. If the window is still
// shown and none of its widgets has the keyboard then, the noted widget
// gets it back: at once when the window is active, else when the window is
// activated again (Qt gives an inactive window's focus widget the keyboard
// on its activation). A window whose keyboard the work put somewhere else
// keeps it there. Every routed command runs inside one
// (`CKvCmdTarget::OnCmdMsg`); code that greys a window outside a command
// makes its own.
class CKvKeepKeyboard {
 public:
  explicit CKvKeepKeyboard(QWidget* window = nullptr);
  ~CKvKeepKeyboard() { GiveBack(); }
  CKvKeepKeyboard(const CKvKeepKeyboard&) = delete;
  CKvKeepKeyboard& operator=(const CKvKeepKeyboard&) = delete;
  // Gives the keyboard back now (the destructor does it at the latest).
  void GiveBack();

 private:
  QPointer<QWidget> m_pWindow;
  QPointer<QWidget> m_pFocus;
};

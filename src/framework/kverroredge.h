#pragma once
// The error edge: the one place where an exception stops.
//
// The rule, everywhere in the program:
//  - The data layer throws CKvDbException; code above it may throw the
//    program's own CKvException (util/kvexception.h) or a std::exception.
//  - A function that returns a success flag (bool, a code) never throws: it
//    catches what it calls and reports its own failure through its result
//    (and its message, where its caller asks for one).
//  - Every entry point from the user runs its work through KvRunGuarded:
//    a routed command (CKvCmdTarget::OnCmdMsg), a dialog's OK or apply
//    (CKvDlg::ValidateAndApply), the program's entry (main). KvRunGuarded
//    catches, shows "<what>失败！" and the engine's message through
//    KvMessageBox, and reports false: a dialog stays open, a command has
//    simply not been done, the program lives. A refusal (CKvRefusal, a
//    rule that said no) is shown as it is worded, with its own icon and
//    without the "<what>失败！" line.
//  - Work that writes opens its CKvTransaction inside the callable: the
//    guard rolls back while the exception leaves the callable, so the
//    database is back where it was (and unlocked) before the message shows.
//  - No exception reaches Qt's event loop: CKvGuardedApplication::notify is
//    the last net for an event handler that is no entry point of ours.
//
//   void CCustomerDlg::OnDelete() {      // or any code the user starts
//     KvRunGuarded(QStringLiteral("删除客户"), [&] {
//       CKvTransaction trans(pDb);
//       ...                               // may throw CKvDbException
//       trans.Commit();
//     }, this);
//   }
#include <QApplication>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

class CKvRefusal;
class QWidget;

// The text shown for a caught exception: "<what>失败！\n<message>", or the
// message alone when `what` is empty or the exception is a refusal.
QString KvExceptionText(const QString& what, std::exception_ptr error);
// Shows that text through KvMessageBox: a refusal with its own icon, any
// other exception with the error icon.
void KvShowException(const QString& what, std::exception_ptr error, QWidget* parent = nullptr);
// Shows a refusal as it is worded, with its icon. For a caller that catches
// the refusal to go on (keep a dialog on the refused field, say).
void KvShowRefusal(const CKvRefusal& refusal, QWidget* parent = nullptr);

// Runs `work` (returning void or something that tests as bool). An exception
// is caught and shown (KvShowException) and gives false; otherwise true, or
// what `work` returned.
template <class F>
bool KvRunGuarded(const QString& what, F&& work, QWidget* parent = nullptr) {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      work();
      return true;
    } else {
      return static_cast<bool>(work());
    }
  } catch (...) {
    KvShowException(what, std::current_exception(), parent);
    return false;
  }
}

// The program's QApplication: an exception that leaves an event handler is
// shown (KvShowException with no `what`) instead of ending the process; the
// activation goes back where it was when a window goes (KvKeepActivation);
// Shift+F10 and F10 do what the Menu key and Alt do (KvInstallPlatformKeys).
class CKvGuardedApplication : public QApplication {
 public:
  CKvGuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

/*
 * Turns a caught exception into message text and a message box, and wraps event delivery so that
 * one escaping a handler stops there. Text and display both classify the exception through
 * AsRefusal, so a refusal keeps its own wording and icon while anything else gets the error icon.
 * notify sends its failures down the same display path.
 */
#include "framework/kverroredge.h"

#include <QtGlobal>

#include "framework/kvactivation.h"
#include "framework/kvmessagebox.h"
#include "framework/kvplatformkeys.h"
#include "util/kvexception.h"

static_assert(unsigned(KV_REFUSAL_ICONERROR) == unsigned(KVMB_ICONERROR) &&
                  unsigned(KV_REFUSAL_ICONWARNING) == unsigned(KVMB_ICONWARNING) &&
                  unsigned(KV_REFUSAL_ICONINFORMATION) == unsigned(KVMB_ICONINFORMATION),
              "a refusal's icon is the message box's icon flag");

namespace {

// The refusal an exception is, or null.
const CKvRefusal* AsRefusal(std::exception_ptr error, CKvRefusal* holder) {
  // std::rethrow_exception requires a non-null pointer, so this test has to come first.
  if (!error) return nullptr;
  try {
    // Rethrowing is the way to test the type behind an exception_ptr. The refusal is copied into
    // the caller's holder, so the returned pointer is valid only while that holder lives.
    std::rethrow_exception(error);
  } catch (const CKvRefusal& r) {
    *holder = r;
    return holder;
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

QString KvExceptionText(const QString& what, std::exception_ptr error) {
  CKvRefusal holder{QString()};
  if (AsRefusal(error, &holder)) return holder.Message();
  const QString detail = KvExceptionMessage(error);
  if (what.isEmpty()) return detail;
  return what + QStringLiteral("失败！\n") + detail;
}

void KvShowRefusal(const CKvRefusal& refusal, QWidget* parent) {
  // The icon value can be ORed in unconverted because the static_assert above ties both
  // enumerations together.
  KvMessageBox(refusal.Message(), QString(), KVMB_OK | unsigned(refusal.Icon()), parent);
}

void KvShowException(const QString& what, std::exception_ptr error, QWidget* parent) {
  CKvRefusal holder{QString()};
  if (const CKvRefusal* refusal = AsRefusal(error, &holder)) {
    KvShowRefusal(*refusal, parent);
    return;
  }
  KvMessageBox(KvExceptionText(what, error), QString(), KVMB_OK | KVMB_ICONERROR, parent);
}

CKvGuardedApplication::CKvGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
  KvKeepActivation(this);
  KvInstallPlatformKeys(this);
}

bool CKvGuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // A failure while the message of an earlier one is up is only logged:
    // showing it would stack message boxes without end.
    static bool showing = false;
    if (showing) {
      qWarning("qcfee: %s", qPrintable(KvExceptionText(QString(), std::current_exception())));
      return false;
    }
    showing = true;
    // Clears the flag even when showing the message throws; left set, it would reduce later
    // failures to log lines.
    struct Reset {
      ~Reset() { showing = false; }
    } reset;
    KvShowException(QString(), std::current_exception());
    return false;
  }
}

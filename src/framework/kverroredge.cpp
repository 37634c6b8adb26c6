#include "framework/kverroredge.h"

#include <QtGlobal>

#include <new>

#include "framework/kvmessagebox.h"
#include "util/kvexception.h"

QString KvExceptionText(const QString& what, std::exception_ptr error) {
  QString detail;
  try {
    std::rethrow_exception(error);
  } catch (const CKvException& e) {
    detail = e.Message();
  } catch (const std::bad_alloc&) {
    detail = QStringLiteral("内存不足");
  } catch (const std::exception& e) {
    detail = QString::fromUtf8(e.what());
  } catch (...) {
    detail = QStringLiteral("未知错误");
  }
  if (what.isEmpty()) return detail;
  return what + QStringLiteral("失败！\n") + detail;
}

void KvShowException(const QString& what, std::exception_ptr error, QWidget* parent) {
  KvMessageBox(KvExceptionText(what, error), QString(), KVMB_OK | KVMB_ICONERROR, parent);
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
    struct Reset {
      ~Reset() { showing = false; }
    } reset;
    KvShowException(QString(), std::current_exception());
    return false;
  }
}

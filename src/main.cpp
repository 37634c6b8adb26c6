// qcfee: the program's entry point.
#include <QApplication>
#include <QStringList>

#include "app/kvwtapp.h"
#include "fee/wtmodule.h"
#include "framework/kverroredge.h"
#include "framework/kvqtlocale.h"
#include "report/view/qrdatatype.h"

int main(int argc, char** argv) {
  // Its notify() is the last net: no exception reaches the event loop.
  CKvGuardedApplication qapp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qcfee"));
  // Qt's own dialogs and buttons speak the program's language.
  KvInstallQtTranslations(&qapp);

  // The command line after Qt took its own options out of it.
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));

  CKvwtApp app;
  // Modules in tab order: the fee module first, the report module second.
  RegisterFeeModule(app);
  RegisterReportModule(app);
  // The program's entry is an error edge too: a failure at start-up ends the
  // program with its message, one at shutdown is shown and shutdown goes on.
  int rc = 0;
  const bool started = KvRunGuarded(QStringLiteral("启动程序"), [&] { return app.InitInstance(args); });
  if (started) rc = QApplication::exec();
  KvRunGuarded(QStringLiteral("退出程序"), [&] {
    const int exitCode = app.ExitInstance();
    if (!started) rc = exitCode;
  });
  return rc;
}

// qcfee: the program's entry point.
#include <QApplication>
#include <QStringList>

#include "app/kvwtapp.h"
#include "fee/wtmodule.h"

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("qcfee"));

  // The command line after Qt took its own options out of it.
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));

  CKvwtApp app;
  // Modules in tab order: the fee module first.
  RegisterFeeModule(app);
  if (!app.InitInstance(args)) return app.ExitInstance();
  const int rc = QApplication::exec();
  app.ExitInstance();
  return rc;
}

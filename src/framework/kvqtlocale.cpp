/*
 * Loads Qt's catalogue into a translator and installs it only once loading succeeded.
 */
#include "framework/kvqtlocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool KvInstallQtTranslations(QCoreApplication* app) {
  if (!app) return false;
  // installTranslator takes no ownership; `app` as parent deletes the translator.
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

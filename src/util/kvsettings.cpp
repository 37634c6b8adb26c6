/*
 * Builds the settings path under the per-user config location; each KvSettings() call hands its
 * caller a new INI-format object.
 */
#include "util/kvsettings.h"

#include <QDir>
#include <QStandardPaths>

QString KvSettingsFile() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return base + QStringLiteral("/qcfee/qcfee.ini");
}

std::unique_ptr<QSettings> KvSettings() {
  return std::make_unique<QSettings>(KvSettingsFile(), QSettings::IniFormat);
}

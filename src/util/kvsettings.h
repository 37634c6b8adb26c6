#pragma once
// The program's own settings file (what the registry under the current user
// held): an INI file in the user's config folder. Every setting of the
// program is read and written through KvSettings().
#include <QSettings>
#include <QString>

#include <memory>

// Path of the settings file: <config location>/qcfee/qcfee.ini.
QString KvSettingsFile();
// A settings object on that file (a new object per call; QSettings keeps
// several objects on one file consistent within the process).
std::unique_ptr<QSettings> KvSettings();

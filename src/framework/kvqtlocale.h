#pragma once
// Qt's own texts (the buttons of standard dialogs, the file, print and colour
// dialogs, the context menus of edits) in Chinese, as the rest of the program.
class QCoreApplication;

// Loads Qt's Simplified Chinese translations from Qt's translations folder
// and installs them on `app` (they live as long as it). False when they are
// not installed on this computer: Qt's texts then stay in English.
bool KvInstallQtTranslations(QCoreApplication* app);

// Opening the yearly data file with the operator's log-in, as start-up and
// the re-login command call it.
//
// For now the log-in dialog is not here: a caller that can answer it (the
// tests, a later log-in) installs it with SetOpenDataFileHook; without one
// nobody can log in and start-up ends.
#include "app/kvapp.h"

bool CKvApp::OpenDataFile(const QString& file) {
  if (m_openDataFileHook) return m_openDataFileHook(this, file);
  return false;
}

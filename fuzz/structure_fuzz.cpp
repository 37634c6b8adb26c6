// The read-through check of a backup archive (structure files are read
// through it before anything is created): a file of any bytes is read to its
// end or refused, never past what it holds.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

#include "app/kvmdbbak.h"

// The restore shows a busy cursor: it needs the application object.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryFile file(QDir::tempPath() + QStringLiteral("/structure-fuzz-XXXXXX"));
  if (!file.isOpen() && !file.open()) return 0;
  file.resize(0);
  file.seek(0);
  file.write(reinterpret_cast<const char*>(data), qint64(size));
  file.flush();
  CKvMDBBak check(nullptr);
  check.m_error = [](const QString&) {};
  check.m_ask = [](const QString&) { return true; };
  check.Restore(file.fileName(), CKvMDBBak::modeCheck);
  return 0;
}

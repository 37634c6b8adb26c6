#pragma once
// The system menu commands the application object handles (the file, system
// and help menus of the main window), the compaction of a data file and the
// about box. The handlers and enabling rules are members of CKvApp
// (kvapp.h, "System menu commands"); this header gives their ids and the
// pieces a test or a benchmark calls on their own.
#include <QString>

#include <functional>

#include "ui/kvdlg.h"

class CKvDatabase;

namespace kvsys {
// Command ids of the menus (menu 128).
enum : int {
  kReLogin = 43100,
  kPassword = 43105,
  kFileNew = 57600,
  kFileOpen = 57601,
  kCalculator = 43002,
  kRelationCheck = 43123,
  kPrintSetup = 57606,
  kSpecialPrint = 43124,
  kExit = 57665,
  kYearInfo = 43108,
  kNewYearFile = 43107,
  kYearEnd = 43109,
  kBusinessMonths = 43110,
  kOperators = 43104,
  kLogViewer = 43115,
  kBackup = 43117,
  kRestore = 43118,
  kExportInterface = 43132,
  kSqlMaintenance = 43130,
  kCompactData = 43113,
  kCompactLog = 43114,
  kHelpFinder = 57670,
  kAbout = 57664,
};
// Operation-log codes of the two compactions.
enum : int { kLogCompactData = 8, kLogCompactLog = 9 };
}  // namespace kvsys

// What compacting one file came to.
struct KvCompactResult {
  bool ok = false;
  // The failure's message; empty on success.
  QString message;
  // Bytes before and after; after = before when the file was not replaced.
  qint64 sizeBefore = 0;
  qint64 sizeAfter = 0;
};

// The temporary file of a compaction: the path with "_kvCopy" appended.
QString KvCompactCopyPath(const QString& path);

// Compacts the data file at `path`, which the caller has closed: a new keyed
// file beside it gets the empty structure (`createStructure`) and every
// table's rows; when it is complete and smaller it replaces the file by a
// rename, which happens only when nobody else holds the file. Every failure
// leaves the file as it was. The temporary file is removed in every case.
KvCompactResult KvCompactFile(const QString& path, const std::function<void(CKvDatabase*)>& createStructure);

// Compacts a data file in place (a year on a server: VACUUM (ANALYZE) of its
// tables), as exclusive work: refused in words (`work`, "整理数据文件")
// while another program has it open. The sizes are the server's.
KvCompactResult KvCompactInPlace(CKvDatabase* pDb, const QString& work);

// The about box: product name, version and the program file's time.
class CKvAboutDlg : public CKvDlg {
  Q_OBJECT
 public:
  explicit CKvAboutDlg(QWidget* parent = nullptr);
  // The lines the box shows.
  static QStringList AboutLines();
};

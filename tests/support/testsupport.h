#pragma once
// Helpers shared by every test executable and the benchmarks.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kvtest {

// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder for the
// whole process, so that tests never touch the real user's files.
void IsolateEnvironment();

// The process's temporary root made by IsolateEnvironment().
QString TempRoot();

// A new, empty folder below the temporary root; `hint` becomes part of its name.
QString NewTempDir(const QString& hint = QStringLiteral("t"));

// The instant every test starts at: 2026-12-14 10:00:00 local time.
QDateTime DefaultTestNow();

// The bytes of a file; empty when it cannot be read.
QByteArray FileBytes(const QString& path);
// One part of a zip container (a workbook's "xl/worksheets/sheet1.xml"), read
// with the unzip tool; empty when there is none.
QString ZipPart(const QString& zip, const QString& part);

// Sets up a QApplication-ready process: offscreen platform, isolated folders,
// the clock fixed at DefaultTestNow().
void PrepareProcess();

}  // namespace kvtest

#include <QList>
#include "framework/kvbeep.h"
#include "framework/kvmessagebox.h"

namespace kvtest {

// Answers every message box while alive and records what was shown.
// Answers are taken from the queue in order: Queue() one for every box the
// test expects. A box the queue holds no answer for fails the test and is
// answered as Esc answers it, unless the test has set `fallback`: saying so
// is saying that any box it meets may be answered `fallback`, or with
// kEscAnswer, as Esc answers it (test executables only: the test main's
// library holds it).
class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  void Queue(int answer, int times = 1) {
    for (int i = 0; i < times; ++i) answers_.append(answer);
  }
  const QList<KvMessageBoxCall>& Calls() const { return calls_; }
  QStringList Texts() const;
  void Clear() { calls_.clear(); }
  static constexpr int kEscAnswer = -2;
  int fallback = -1;

 private:
  QList<KvMessageBoxCall> calls_;
  QList<int> answers_;
  KvMessageBoxHandler previous_;
};

// Counts the beeps while alive instead of sounding them.
class BeepCounter {
 public:
  BeepCounter() { previous_ = KvSetBeepHook([this] { ++beeps; }); }
  ~BeepCounter() { KvSetBeepHook(previous_); }
  BeepCounter(const BeepCounter&) = delete;
  BeepCounter& operator=(const BeepCounter&) = delete;
  int beeps = 0;

 private:
  KvBeepHook previous_;
};

// What happens to the names of one folder while alive: Read() gives
// "delete:<name>" and "moved:<name>" (renamed to that name) in order.
class FolderEvents {
 public:
  explicit FolderEvents(const QString& dir);
  ~FolderEvents();
  FolderEvents(const FolderEvents&) = delete;
  FolderEvents& operator=(const FolderEvents&) = delete;
  QStringList Read();

 private:
  int fd_ = -1;
};

}  // namespace kvtest

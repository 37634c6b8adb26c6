/*
 * Gives a test process its own home, clock and password cost, and offers small helpers for looking
 * at files. Every folder hangs below one temporary root, made on first use and kept in a function
 * static, so it lasts until the process exits. PrepareProcess has to run before the application
 * object is made, since Qt picks its platform plugin at that moment.
 */
#include "support/testsupport.h"

#include "util/kvpasswordwork.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

#include "util/kvclock.h"

namespace kvtest {

namespace {
std::unique_ptr<QTemporaryDir>& Root() {
  static std::unique_ptr<QTemporaryDir> root;
  return root;
}
}  // namespace

void IsolateEnvironment() {
  // Later calls keep the first root, so paths already handed out stay valid.
  if (Root()) return;
  Root() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/qcfee-test-XXXXXX");
  const QString base = Root()->path();
  const struct {
    const char* var;
    const char* sub;
  } folders[] = {{"HOME", "home"},
                 {"XDG_CONFIG_HOME", "home/.config"},
                 {"XDG_DATA_HOME", "home/.local/share"},
                 {"XDG_CACHE_HOME", "home/.cache"},
                 {"XDG_RUNTIME_DIR", "runtime"},
                 {"XDG_STATE_HOME", "home/.local/state"}};
  for (const auto& f : folders) {
    const QString path = base + "/" + f.sub;
    QDir().mkpath(path);
    qputenv(f.var, path.toLocal8Bit());
  }
  // The runtime folder is meant for its owner alone (0700); Qt warns about wider permissions.
  QFile::setPermissions(base + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
  qputenv("XDG_DATA_DIRS", QByteArray("/usr/local/share:/usr/share"));
}

QString TempRoot() {
  IsolateEnvironment();
  return Root()->path();
}

QString NewTempDir(const QString& hint) {
  // Twelve hex digits of a fresh UUID keep folders with the same hint apart.
  const QString path =
      TempRoot() + "/" + hint + "-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
  QDir().mkpath(path);
  return path;
}

QDateTime DefaultTestNow() { return QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)); }

void PrepareProcess() {
  // A platform already set in the environment wins, so a run can be watched on a real screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  IsolateEnvironment();
  KvClock::SetFixed(DefaultTestNow());
  // Password hashes at a thousandth of the program's work: data files and
  // operators are made by the hundred. Tests of the work factor set it.
  KvSetPasswordIterations(kKvPasswordIterations / 1000);
}

}  // namespace kvtest

namespace kvtest {

FolderEvents::FolderEvents(const QString& dir) {
  // Non-blocking, so that Read() returns once the queue is drained instead of waiting for the next
  // event.
  fd_ = inotify_init1(IN_NONBLOCK);
  if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(dir).constData(), IN_DELETE | IN_MOVED_TO);
}

FolderEvents::~FolderEvents() {
  if (fd_ >= 0) close(fd_);
}

QStringList FolderEvents::Read() {
  QStringList out;
  // Room for many events; a read into a buffer too small for the next one would fail.
  alignas(inotify_event) char buf[8192];
  for (ssize_t n; fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0;) {
    for (char* p = buf; p < buf + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      out << QString::fromLatin1(e->mask & IN_DELETE ? "delete:" : "moved:") + QString::fromUtf8(e->name);
      // Records vary in length: the 16-byte header is followed by `len` bytes of padded name, so a
      // `len` of 16 moves on by 32.
      p += sizeof(inotify_event) + e->len;
    }
  }
  return out;
}

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString ZipPart(const QString& zip, const QString& part) {
  QProcess p;
  p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, part});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace kvtest

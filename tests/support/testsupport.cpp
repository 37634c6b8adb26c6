#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <memory>

#include "util/kvclock.h"

namespace kvtest {

namespace {
std::unique_ptr<QTemporaryDir>& Root() {
  static std::unique_ptr<QTemporaryDir> root;
  return root;
}
}  // namespace

void IsolateEnvironment() {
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
  QFile::setPermissions(base + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
  qputenv("XDG_DATA_DIRS", QByteArray("/usr/local/share:/usr/share"));
}

QString TempRoot() {
  IsolateEnvironment();
  return Root()->path();
}

QString NewTempDir(const QString& hint) {
  const QString path =
      TempRoot() + "/" + hint + "-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
  QDir().mkpath(path);
  return path;
}

QDateTime DefaultTestNow() { return QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)); }

void PrepareProcess() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  IsolateEnvironment();
  KvClock::SetFixed(DefaultTestNow());
}

}  // namespace kvtest

namespace kvtest {

MessageBoxRecorder::MessageBoxRecorder() {
  previous_ = KvSetMessageBoxHandler([this](const KvMessageBoxCall& call) {
    calls_.append(call);
    if (!answers_.isEmpty()) return answers_.takeFirst();
    return fallback >= 0 ? fallback : KvMessageBoxDefaultAnswer(call.type);
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { KvSetMessageBoxHandler(std::move(previous_)); }

QStringList MessageBoxRecorder::Texts() const {
  QStringList out;
  for (const auto& c : calls_) out.append(c.text);
  return out;
}

}  // namespace kvtest

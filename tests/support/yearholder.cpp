/*
 * Holds a year from a second process, with both sides of the exchange here. Start() runs the test
 * executable again with the request in its environment; the child finds it in
 * RunAsYearHolderIfAsked(), opens the year and answers with one line. The child's standard input
 * is the leash: closing it ends the hold.
 */
#include "support/yearholder.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cstdio>

#include "data/kvdatabase.h"

namespace kvtest {

namespace {
constexpr char kYearVar[] = "QCFEE_TEST_HOLD_YEAR";
constexpr char kKeyVar[] = "QCFEE_TEST_HOLD_KEY";
constexpr char kExclusiveVar[] = "QCFEE_TEST_HOLD_EXCLUSIVE";
}  // namespace

bool YearHolder::Start(const QString& location, const QString& key, bool exclusive, QString* pWhy) {
  // Lets go of an earlier hold first, as a QProcess cannot start while it is running.
  Stop();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kYearVar, location);
  env.insert(kKeyVar, key);
  env.insert(kExclusiveVar, exclusive ? QStringLiteral("1") : QStringLiteral("0"));
  m_process.setProcessEnvironment(env);
  // Merged so that error output also reaches `pWhy`.
  m_process.setProcessChannelMode(QProcess::MergedChannels);
  m_process.start(QCoreApplication::applicationFilePath(), {});
  QByteArray said;
  while (!said.contains('\n') && m_process.waitForReadyRead(20000)) said += m_process.readAll();
  // Silence, an early exit or any other first line counts as a refusal.
  if (said.startsWith("held\n")) return true;
  if (pWhy) *pWhy = QString::fromUtf8(said).trimmed();
  Stop();
  return false;
}

void YearHolder::Stop() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.closeWriteChannel();
  if (!m_process.waitForFinished(10000)) {
    m_process.kill();
    m_process.waitForFinished(10000);
  }
}

int RunAsYearHolderIfAsked() {
  const QByteArray location = qgetenv(kYearVar);
  if (location.isEmpty()) return -1;
  CKvDatabase db;
  try {
    db.Open(QString::fromUtf8(location), QString::fromUtf8(qgetenv(kKeyVar)), qgetenv(kExclusiveVar) == "1");
  } catch (const CKvDbException& e) {
    std::printf("failed: %s\n", e.Message().toUtf8().constData());
    return 1;
  }
  std::printf("held\n");
  // Output to a pipe is buffered; unflushed, the line would stay here while the parent waits for
  // it.
  std::fflush(stdout);
  // Held until the test closes our input (or ends).
  while (std::fgetc(stdin) != EOF) {
  }
  db.Close();
  return 0;
}

}  // namespace kvtest

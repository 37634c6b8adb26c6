// Entry point of every test executable: an offscreen QApplication (the
// program's own, with its last net for exceptions, fonts and style) in an
// isolated home folder with the clock fixed.
#include <gtest/gtest.h>

#include <cstdio>

#include <QCoreApplication>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "framework/kverroredge.h"
#include "support/testnets.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "ui/kvfonts.h"
#include "ui/kvstyle.h"

namespace {

// In a run on the server each test case gets a database of its own, gone
// when the case ends.
class ServerDatabasePerCase : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { kvtest::DropServerOfThisTest(); }
};

}  // namespace

namespace kvtest {

// A second program holding a year (see StartYearHolder): it says "held"
// once it holds it and lets go when its input ends.
bool RunYearHolderIfAsked(int argc, char** argv, int* pExit) {
  QString location;
  bool alone = false;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    for (bool a : {false, true}) {
      const QString prefix = a ? QStringLiteral("--kv-hold-year-alone=") : QStringLiteral("--kv-hold-year=");
      if (arg.startsWith(prefix)) {
        location = arg.mid(prefix.size());
        alone = a;
      }
    }
  }
  if (location.isEmpty()) return false;
  QCoreApplication app(argc, argv);
  CKvDatabase db;
  *pExit = 1;
  const QByteArray key = qgetenv(kHoldKeyVar);
  bool held = false;
  if (key.isEmpty()) {
    held = OpenDataFile(&db, location);
  } else {
    try {
      db.Open(location, QString::fromUtf8(key));
      held = true;
    } catch (const CKvException&) {
    }
  }
  if (!held || (alone && !db.TakeAlone())) {
    std::printf("refused\n");
    std::fflush(stdout);
    return true;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char buf[64];
  while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
  }
  db.Close();
  *pExit = 0;
  return true;
}

}  // namespace kvtest

int main(int argc, char** argv) {
  if (int code = 0; kvtest::RunYearHolderIfAsked(argc, argv, &code)) return code;
  // The server's run of an executable needs the test server; without one it
  // is skipped whole (CTest's skip code), never run on files a second time.
  if (qgetenv("QCFEE_TEST_ENGINE") == "server" && !kvtest::TestServerConfigured()) {
    std::printf("[  SKIPPED ] no test server: QCFEE_TEST_PGHOST is not set (scripts/test starts one)\n");
    return 77;
  }
  kvtest::PrepareProcess();
  CKvGuardedApplication app(argc, argv);
  KvSetFontSubstitutions();
  KvSetApplicationStyle();
  ::testing::InitGoogleTest(&argc, argv);
  // A message box no test answers, and a modal window nobody closes, fail
  // the test that met them, named, and are answered as Esc answers them, so
  // the test goes on to its end instead of waiting at a window nobody sees.
  kvtest::InstallTestNets();
  ::testing::UnitTest::GetInstance()->listeners().Append(new ServerDatabasePerCase);
  return RUN_ALL_TESTS();
}

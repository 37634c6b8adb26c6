// Entry point of every test executable: an offscreen QApplication (the
// program's own, with its last net for exceptions, fonts and style) in an
// isolated home folder with the clock fixed.
#include <gtest/gtest.h>

#include <cstdio>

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

int main(int argc, char** argv) {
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

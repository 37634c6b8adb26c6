// Entry point of every test executable: an offscreen QApplication (the
// program's own, with its last net for exceptions, fonts and style) in an
// isolated home folder with the clock fixed.
#include <gtest/gtest.h>

#include "framework/kverroredge.h"
#include "support/testnets.h"
#include "support/testsupport.h"
#include "ui/kvfonts.h"
#include "ui/kvstyle.h"

int main(int argc, char** argv) {
  kvtest::PrepareProcess();
  CKvGuardedApplication app(argc, argv);
  KvSetFontSubstitutions();
  KvSetApplicationStyle();
  ::testing::InitGoogleTest(&argc, argv);
  // A message box no test answers, and a modal window nobody closes, fail
  // the test that met them, named, and are answered as Esc answers them, so
  // the test goes on to its end instead of waiting at a window nobody sees.
  kvtest::InstallTestNets();
  return RUN_ALL_TESTS();
}

// Entry point of every test executable: an offscreen QApplication (the
// program's own, with its last net for exceptions) in an isolated home
// folder with the clock fixed.
#include <gtest/gtest.h>

#include "framework/kverroredge.h"
#include "support/testsupport.h"
#include "ui/kvfonts.h"

int main(int argc, char** argv) {
  kvtest::PrepareProcess();
  CKvGuardedApplication app(argc, argv);
  KvSetFontSubstitutions();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

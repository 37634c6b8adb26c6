// Entry point of every test executable: an offscreen QApplication (the
// program's own, with its last net for exceptions, fonts and style) in an
// isolated home folder with the clock fixed.
#include <gtest/gtest.h>

#include "framework/kverroredge.h"
#include "support/testsupport.h"
#include "ui/kvfonts.h"
#include "ui/kvstyle.h"

int main(int argc, char** argv) {
  kvtest::PrepareProcess();
  CKvGuardedApplication app(argc, argv);
  KvSetFontSubstitutions();
  KvSetApplicationStyle();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

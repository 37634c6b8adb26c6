// Entry point of every test executable: an offscreen QApplication in an
// isolated home folder with the clock fixed.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/testsupport.h"
#include "ui/kvfonts.h"

int main(int argc, char** argv) {
  kvtest::PrepareProcess();
  QApplication app(argc, argv);
  KvSetFontSubstitutions();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

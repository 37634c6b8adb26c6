// Entry point of every test executable: an offscreen QApplication (the
// program's own, with its last net for exceptions, fonts and style) in an
// isolated home folder with the clock fixed.
#include <gtest/gtest.h>

#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "support/testsupport.h"
#include "ui/kvfonts.h"
#include "ui/kvstyle.h"

int main(int argc, char** argv) {
  kvtest::PrepareProcess();
  CKvGuardedApplication app(argc, argv);
  KvSetFontSubstitutions();
  KvSetApplicationStyle();
  // A message box no test answers (no recorder of its own) fails the test
  // that met it, with its words, and is answered as Esc answers it, so the
  // test goes on to its end instead of waiting at a box nobody sees.
  KvSetMessageBoxHandler([](const KvMessageBoxCall& call) {
    ADD_FAILURE() << "unexpected message box \"" << call.caption.toStdString() << "\": " << call.text.toStdString();
    return KvMessageBoxDefaultAnswer(call.type);
  });
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

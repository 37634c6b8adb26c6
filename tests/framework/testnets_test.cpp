// The nets under every test: a message box nobody expected and a modal
// window nobody closes fail the test that met them at once, and the test runs
// on to its end instead of waiting for ctest's timeout.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "framework/kvmessagebox.h"
#include "support/testnets.h"
#include "support/testsupport.h"

namespace {

// EXPECT_NONFATAL_FAILURE's statement sees no locals: the dialog lives here.
QDialog* g_dialog = nullptr;
int g_result = -1;
void ExecDialog() { g_result = g_dialog->exec(); }

class ModalWatch : public ::testing::Test {
 protected:
  // The watch's patience cut short, and with it the limit of a window's
  // time up (twelve times the patience): the cases wait for them.
  void SetUp() override { saved = kvtest::SetModalPatienceMs(500); }
  void TearDown() override {
    kvtest::SetModalPatienceMs(saved);
    g_dialog = nullptr;
  }
  int saved = 0;
};

TEST_F(ModalWatch, ADialogNobodyDrivesFailsTheTestNamedAndIsClosedAsEscClosesIt) {
  QDialog dialog;
  dialog.setWindowTitle("打印预览");
  g_dialog = &dialog;
  g_result = -1;
  EXPECT_NONFATAL_FAILURE(ExecDialog(), "modal window \"打印预览\" (QDialog) waited at with nobody to close it");
  EXPECT_EQ(g_result, QDialog::Rejected);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ModalWatch, ADialogDrivenSlowerThanThePatienceIsLeftToItsDriver) {
  // The driver keeps the loop busy well past the patience (as qWaitFor does
  // while it waits for a page to turn) and then presses Enter: its own answer
  // ends the dialog and nothing fails.
  QDialog dialog;
  g_dialog = &dialog;
  QTimer::singleShot(0, &dialog, [&dialog] {
    QTest::qWait(1500);
    dialog.accept();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);

  // Nor a driver that takes its steps on timers of its own.
  int steps = 0;
  QTimer::singleShot(50, &dialog, [&] {
    ++steps;
    QTest::keyClick(&dialog, Qt::Key_A);
    QTimer::singleShot(50, &dialog, [&] {
      ++steps;
      dialog.accept();
    });
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(steps, 2);
}

TEST_F(ModalWatch, ADialogDrivenWithoutEndIsClosedAtTheLimit) {
  // A driver that presses a key every moment and never ends the dialog
  // keeps the patience from running out; the window's time up ends it all
  // the same, as it ends one a faulty count would leave open.
  QDialog dialog;
  dialog.setWindowTitle("汇总");
  g_dialog = &dialog;
  g_result = -1;
  QTimer driver;
  driver.setInterval(50);
  QObject::connect(&driver, &QTimer::timeout, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_A); });
  driver.start();
  QElapsedTimer up;
  up.start();
  EXPECT_NONFATAL_FAILURE(ExecDialog(), "modal window \"汇总\" (QDialog) still open after 6000 ms, however it was driven");
  EXPECT_GE(up.elapsed(), 6000);
  EXPECT_EQ(g_result, QDialog::Rejected);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ModalWatch, AModalWindowLeftOpenAtTheTestsEndFailsItNamedAndIsClosed) {
  auto* dialog = new QDialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle("汇总");
  dialog->open();
  ASSERT_EQ(QApplication::activeModalWidget(), dialog);
  // The check the test's end runs, run here so that its failure is caught.
  EXPECT_NONFATAL_FAILURE(kvtest::CloseModalWindowsLeftOpen("left open at the test's end"),
                          "modal window \"汇总\" (QDialog) left open at the test's end");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The same two faults in a test executable of their own, the nets as every
// test meets them: run by TestNets.ATestAtAModalWindowFailsAtOnce only.
TEST(DISABLED_ForgottenModal, Exec) {
  QDialog dialog;
  dialog.setWindowTitle("打印预览");
  dialog.exec();
}

TEST(DISABLED_ForgottenModal, Open) {
  auto* dialog = new QDialog;
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle("汇总");
  dialog->open();
}

TEST(DISABLED_ForgottenModal, Later) { SUCCEED(); }

TEST(TestNets, ATestAtAModalWindowFailsAtOnce) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_ForgottenModal.*"});
  ASSERT_TRUE(child.waitForStarted());
  // ctest would wait 900 s; the child is given a tenth of that and killed
  // past it, which fails here.
  const bool ended = child.waitForFinished(90000);
  if (!ended) child.kill();
  const QString out = QString::fromUtf8(child.readAll());
  ASSERT_TRUE(ended) << out.toStdString();
  EXPECT_EQ(child.exitCode(), 1) << out.toStdString();
  EXPECT_TRUE(out.contains("modal window \"打印预览\" (QDialog) waited at with nobody to close it")) << out.toStdString();
  EXPECT_TRUE(out.contains("[  FAILED  ] DISABLED_ForgottenModal.Exec")) << out.toStdString();
  EXPECT_TRUE(out.contains("modal window \"汇总\" (QDialog) left open at the test's end")) << out.toStdString();
  EXPECT_TRUE(out.contains("[  FAILED  ] DISABLED_ForgottenModal.Open")) << out.toStdString();
  EXPECT_TRUE(out.contains("[       OK ] DISABLED_ForgottenModal.Later")) << out.toStdString();
}

TEST(TestNets, ARecorderFailsAtABoxItWasNotToldToExpect) {
  static kvtest::MessageBoxRecorder* boxes = nullptr;
  static int answer = 0;
  kvtest::MessageBoxRecorder recorder;
  boxes = &recorder;
  recorder.Queue(KVID_YES);
  EXPECT_EQ(KvMessageBox("要存盘吗？", QString(), KVMB_YESNOCANCEL), KVID_YES);
  EXPECT_NONFATAL_FAILURE(answer = KvMessageBox("要存盘吗？", "标题", KVMB_YESNOCANCEL),
                          "unexpected message box \"标题\": 要存盘吗？");
  EXPECT_EQ(answer, KVID_CANCEL);  // Esc's answer
  EXPECT_EQ(boxes->Texts(), QStringList({"要存盘吗？", "要存盘吗？"}));

  // A test that says any answer will do hears none of it.
  recorder.fallback = KVID_NO;
  EXPECT_EQ(KvMessageBox("要存盘吗？", QString(), KVMB_YESNOCANCEL), KVID_NO);
  recorder.fallback = kvtest::MessageBoxRecorder::kEscAnswer;
  EXPECT_EQ(KvMessageBox("要存盘吗？", QString(), KVMB_YESNOCANCEL), KVID_CANCEL);
  EXPECT_EQ(KvMessageBox("删除吗？", QString(), KVMB_YESNO), KVID_NO);
}

}  // namespace

// The message box as the user sees it: titled with the product's name, and
// Qt's own texts in Chinese once the translations are loaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "framework/kvmessagebox.h"
#include "framework/kvqtlocale.h"

namespace {

TEST(MessageBox, UntitledBoxesCarryTheProductsNameAndAnswerByKey) {
  const KvMessageBoxHandler saved = KvSetMessageBoxHandler({});
  KvSetMessageBoxCaption(QStringLiteral("晴川宇收费软件"));
  QString title;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    shown = box->isVisible();
    title = box->windowTitle();
    QTest::keyClick(box, Qt::Key_Escape);  // No, the answer nobody gave
  });
  EXPECT_EQ(KvMessageBox("存盘成功，要套打收据吗？", QString(), KVMB_YESNO | KVMB_ICONQUESTION), KVID_NO);
  EXPECT_TRUE(shown);
  EXPECT_EQ(title, "晴川宇收费软件");

  // A caption of its own stays.
  QTimer::singleShot(0, [&] {
    title = QApplication::activeModalWidget()->windowTitle();
    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
  });
  EXPECT_EQ(KvMessageBox("文本", "标题"), KVID_OK);
  EXPECT_EQ(title, "标题");
  KvSetMessageBoxCaption(QString());
  KvSetMessageBoxHandler(saved);
}

TEST(QtTranslations, QtsOwnButtonsSpeakChinese) {
  ASSERT_TRUE(KvInstallQtTranslations(QCoreApplication::instance()));
  QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
  EXPECT_TRUE(buttons.button(QDialogButtonBox::Cancel)->text().startsWith("取消"));
  EXPECT_NE(buttons.button(QDialogButtonBox::Open)->text().remove('&'), "Open");
}

}  // namespace

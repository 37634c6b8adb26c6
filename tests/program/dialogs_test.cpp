// The dialogs as the user meets them in the real program: opened from the
// main frame's commands, driven by real key events.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvmainfrm.h"
#include "app/kvwtapp.h"
#include "app/yearfixture.h"
#include "fee/wtdatatype.h"
#include "fee/wtmodule.h"
#include "forms/kvdoctemplate.h"
#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "report/data/qrfixture.h"
#include "report/view/kvqrdoc.h"
#include "report/view/qrdatatype.h"
#include "res/kvresources.h"
#include "support/testsupport.h"
#include "ui/kvlistctrl.h"
#include "ui/uitestutil.h"
#include "util/kvclock.h"

namespace {

class ProgramDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    KvClock::SetFixed(kvtest::DefaultTestNow());
    dir = kvtest::NewTempDir("dialogs");
    {
      CKvwtApp maker;
      RegisterFeeModule(maker);
      RegisterReportModule(maker);
      maker.CreateDataTypes();
      year = yeartest::MakeYearFile(maker, dir, 2026);
    }
    ASSERT_FALSE(year.isEmpty());
    owned = std::make_unique<CKvwtApp>();
    CKvwtApp& app = *owned;
    RegisterFeeModule(app);
    RegisterReportModule(app);
    ASSERT_TRUE(app.GetAccountSet()->WriteLoginSettings(year, "101", "Kvwt", "A4.6", dir, 3, 2));
    yeartest::AnswerLogInDialog();
    ASSERT_TRUE(app.InitInstance({}));
    main = app.GetMainFrame();
    ASSERT_TRUE(main);
    main->show();
    QApplication::setActiveWindow(main);
    CKvDatabase* db = owned->GetYearDatabase();
    db->Execute("Insert Into KHLB(KNO,Na,DSM) Values('1','居民',15)");
    db->Execute("Insert Into KHLB(KNO,Na,DSM) Values('2','VIP商户',15)");
  }
  void TearDown() override {
    if (owned) {
      for (CKvDocTemplateBase* t : owned->GetDocTemplates()) t->CloseAllDocuments();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      owned->ExitInstance();
      owned.reset();
    }
    KvClock::SetFixed(kvtest::DefaultTestNow());
  }

  std::unique_ptr<CKvwtApp> owned;
  CKvMainFrm* main = nullptr;
  QString dir;
  QString year;
  kvtest::MessageBoxRecorder boxes;
};

// Ctrl+F in the category list, a name typed into the editable combo box,
// one Enter: the dialog is gone and the list shows the row found.
TEST_F(ProgramDialogs, OneEnterInTheListFindDialogSearchesAndCloses) {
  bool closedByOneEnter = false;
  QString found;
  uitest::WhenModal([&](QWidget* master) {
    ASSERT_TRUE(master);
    auto* list = master->findChild<CKvListCtrl*>();
    ASSERT_TRUE(list);
    QApplication::setActiveWindow(master);  // as the window manager does
    list->setFocus();
    uitest::WhenModal([&](QWidget* find) {
      ASSERT_TRUE(qobject_cast<CKvListFindDlg*>(find));
      QApplication::setActiveWindow(find);  // as the window manager does
      ASSERT_TRUE(qobject_cast<QComboBox*>(QApplication::focusWidget()));
      QTest::keyClicks(QApplication::focusWidget(), "VIP");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      closedByOneEnter = !find->isVisible();
      if (find->isVisible()) static_cast<QDialog*>(find)->reject();
    });
    ASSERT_TRUE(list->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    if (list->GetSelectedCount() == 1) found = list->GetItemText(list->GetFirstSelectedItem(), 1);
    static_cast<QDialog*>(master)->reject();
  });
  main->RouteCommand(ID_WT_CATEGORIES);
  EXPECT_TRUE(closedByOneEnter);
  EXPECT_EQ(found, "VIP商户");
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
}

}  // namespace

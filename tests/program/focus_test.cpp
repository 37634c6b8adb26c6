// Where the keyboard is shows in the dialogs of the real program, whether
// the user moves by Enter or by Tab.
#include "programfixture.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QStyleFactory>
#include <QTest>

#include "fee/wtkheditdlg.h"
#include "fee/wtmasterdlg.h"
#include "res/kvresid.h"
#include "ui/kvstyle.h"

namespace {

class ProgramFocus : public programtest::ProgramTest {
 protected:
  void SetUp() override {
    // A plain Qt program's style until the program's start-up sets its own.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    main->show();
    QApplication::setActiveWindow(main);
  }
  void TearDown() override {
    ProgramTest::TearDown();
    KvSetApplicationStyle();  // as the test program's main left it
  }
};

// The field of `dlg` that `w` is part of (the edit inside a drop-down box
// is the box).
QWidget* FieldOf(QWidget* w, QWidget* dlg) {
  while (w && w != dlg && !KvGetCtrlId(w)) w = w->parentWidget();
  return w && w != dlg ? w : nullptr;
}

// What every field of `dlg` looks like now.
QHash<QWidget*, QImage> Pictures(QWidget* dlg) {
  QHash<QWidget*, QImage> pictures;
  for (QWidget* w : dlg->findChildren<QWidget*>())
    if (KvGetCtrlId(w) && w->isVisible()) pictures.insert(w, w->grab().toImage());
  return pictures;
}

// 客户目录, Ctrl+N: pressing Enter, and then Tab, from field to field of
// the new customer, every field the keyboard comes to looks different from
// before it came.
TEST_F(ProgramFocus, EveryFieldOfTheCustomerDialogShowsWhenItHasTheKeyboard) {
  EXPECT_TRUE(qobject_cast<CKvStyle*>(QApplication::style()));
  const struct {
    Qt::Key key;
    QList<int> reached;
  } walks[] = {
      // Enter in the last field is OK: the name missing, the keyboard goes back there.
      {Qt::Key_Return,
       {IDC_WT_KH_NAME, IDC_WT_KH_PID, IDC_WT_KH_TEL, IDC_WT_KH_ADR, IDC_WT_KH_QUANTITY, IDC_WT_KH_LAST_MONTH,
        IDC_WT_KH_MONTH, IDC_WT_KH_CATEGORY, IDC_WT_KH_STOPPED, IDC_WT_KH_CLOSED}},
      {Qt::Key_Tab,
       {IDC_WT_KH_NAME, IDC_WT_KH_PID, IDC_WT_KH_TEL, IDC_WT_KH_ADR, IDC_WT_KH_QUANTITY, IDC_WT_KH_LAST_MONTH,
        IDC_WT_KH_MONTH, IDC_WT_KH_CATEGORY, IDC_WT_KH_STOPPED, IDC_WT_KH_CLOSED, IDOK, IDCANCEL, IDC_WT_KH_CODE}},
  };
  for (const auto& walk : walks) {
    QList<int> reached;
    QStringList unseen;
    if (walk.key == Qt::Key_Return) boxes.Queue(KVID_OK);  // "名称不能为空！" at the last field
    uitest::WhenModal([&](QWidget* list) {
      ASSERT_TRUE(qobject_cast<CWtKhDlg*>(list));
      QApplication::setActiveWindow(list);
      uitest::WhenModal([&](QWidget* dlg) {
        ASSERT_TRUE(qobject_cast<CWtKhEditDlg*>(dlg));
        QApplication::setActiveWindow(dlg);
        // Round the fields once: until the keyboard comes back or leaves.
        while (true) {
          const QHash<QWidget*, QImage> before = Pictures(dlg);
          QTest::keyClick(QApplication::focusWidget(), walk.key);
          QWidget* field = FieldOf(QApplication::focusWidget(), dlg);
          if (!field || reached.contains(KvGetCtrlId(field))) break;
          reached << KvGetCtrlId(field);
          if (field->grab().toImage() == before.value(field)) unseen << QString::number(KvGetCtrlId(field));
        }
        static_cast<QDialog*>(dlg)->reject();
      });
      QTest::keyClick(static_cast<CWtKhDlg*>(list)->GetList()->GetReportView(), Qt::Key_N, Qt::ControlModifier);
      static_cast<QDialog*>(list)->reject();
    });
    main->RouteCommand(ID_WT_CUSTOMERS);
    EXPECT_EQ(reached, walk.reached) << walk.key;
    EXPECT_TRUE(unseen.isEmpty()) << walk.key << ": " << unseen.join(",").toStdString();
  }
  EXPECT_EQ(boxes.Texts(), QStringList{"名称不能为空！"}) << boxes.Texts().join("|").toStdString();
}

}  // namespace

// The error edge of dialogs: a database failure inside CheckAndApply is
// shown once, rolled back, and the dialog stays open; the program goes on.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "framework/kvcmdtarget.h"
#include "support/testsupport.h"
#include "ui/kvdlg.h"

namespace {

// A dialog that stores a code into a Char(3) column, after a first row, in
// one transaction.
class CodeDlg : public CKvDlg {
 public:
  CodeDlg(CKvDatabase* db, QString code) : CKvDlg(991), m_pDb(db), m_code(std::move(code)) {
    setWindowTitle(QStringLiteral("单位设置"));
    ok = CreateButton(IDOK, QStringLiteral("确定"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ok);
  }
  bool CheckAndApply() override {
    CKvTransaction trans(m_pDb);
    m_pDb->Execute(QStringLiteral("Insert Into T(C) Values('ok')"));
    m_pDb->Execute(QStringLiteral("Insert Into T(C) Values(?)"), {m_code});
    trans.Commit();
    return true;
  }
  QPushButton* ok;

 private:
  CKvDatabase* m_pDb;
  QString m_code;
};

class ErrorEdgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDataFile(&db, kvtest::NewTempDir("edge") + "/2026.wtd"));
    db.Execute(QStringLiteral("Create Table T(C Char(3))"));
  }
  long Rows() { return QueryLong(&db, QStringLiteral("Select Count(*) From T")); }
  CKvDatabase db;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(ErrorEdgeTest, AFailedStoreIsShownRolledBackAndTheDialogStaysOpen) {
  boxes.Queue(KVID_OK, 2);  // 保存“单位设置”失败！
  CodeDlg dlg(&db, QStringLiteral("四个字"));
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QTest::mouseClick(dlg.ok, Qt::LeftButton);

  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_TRUE(boxes.Calls()[0].text.startsWith(QStringLiteral("保存“单位设置”失败！\n")))
      << boxes.Calls()[0].text.toStdString();
  EXPECT_TRUE(boxes.Calls()[0].type & KVMB_ICONERROR);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_EQ(Rows(), 0);  // the first insert went back with the failed one
  EXPECT_EQ(db.TransactionDepth(), 0);

  // The same dialog goes on working: Enter (OK) fails again the same way.
  QTest::keyClick(dlg.ok, Qt::Key_Return);
  EXPECT_EQ(boxes.Calls().size(), 2);
  EXPECT_TRUE(dlg.isVisible());
}

TEST_F(ErrorEdgeTest, AGoodStoreClosesTheDialog) {
  CodeDlg dlg(&db, QStringLiteral("三"));
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QTest::mouseClick(dlg.ok, Qt::LeftButton);
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Rows(), 2);
}

}  // namespace

// Operators and permissions: the administration's rules, the operator and
// permission dialog, the operator edit dialog and the password dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <functional>

#include "app/kvaccountset.h"
#include "app/kvlogtask.h"
#include "app/kvoperatordlg.h"
#include "ui/kvedit.h"
#include "yearfixture.h"

namespace {

// Dialog 810 whose operator edit dialog is answered by the test.
class TestOperatorDlg : public CKvOperatorDlg {
 public:
  using CKvOperatorDlg::CKvOperatorDlg;
  // A test that sets no function here gets IDCANCEL, so the edit dialog counts as cancelled and
  // nothing is stored.
  std::function<int(CKvOperatorEditDlg*)> answer;
  // Gains one entry per run of the edit dialog, cancelled runs included, with the code as it stood
  // before the answer could change it.
  QStringList proposed;

 protected:
  int RunEditDialog(CKvOperatorEditDlg* dlg) override {
    // The dialog is never executed modally here, so its set-up is called by hand; it has to come
    // before the code field is read and before the answer works on the fields.
    dlg->OnInitDialog();
    proposed << dlg->GetCodeEdit()->text();
    return answer ? answer(dlg) : IDCANCEL;
  }
};

// Fills the edit dialog's fields and presses OK.
int Confirm(CKvOperatorEditDlg* dlg, const QString& code, const QString& name) {
  dlg->GetCodeEdit()->setText(code);
  dlg->GetNameEdit()->setText(name);
  dlg->OnOK();
  // OnOK may refuse the input and leave the result unaccepted. No event loop waits for a second
  // try, so a refusal is handed back as IDCANCEL.
  return dlg->result() == QDialog::Accepted ? IDOK : IDCANCEL;
}

class OperatorAdminTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    // The base comes first because the year file is built from its app and dir.
    YearFileTest::SetUp();
    path = yeartest::MakeYearFile(app, dir, 2026);
    // Operator 101 is the one logged in for the tests below. If opening fails, the assertion ends
    // SetUp and googletest skips the test body, so no test runs with db still null.
    ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
    // The pointer is borrowed from app; the fixture never deletes it.
    db = app.GetYearDatabase();
  }
  long Count(const QString& sql) { return QueryLong(db, sql); }
  // Gives "code:name" texts in the order of LoadAll, so a comparison checks the order as well. The
  // argument true keeps 101 in the list, which false leaves out.
  QStringList Operators() {
    CKvOperatorArray all;
    CKvOperatorRec::LoadAll(&all, db, true);
    QStringList out;
    for (const CKvOperatorRec& r : all) out << r.m_strOpno + ":" + r.m_strName;
    return out;
  }

  // Takes the place of the user at message boxes: answers are queued beforehand and the shown
  // texts read back afterwards. As a member it exists before SetUp runs.
  kvtest::MessageBoxRecorder boxes;
  QString path;
  CKvDatabase* db = nullptr;
};

// The year file starts with 101 and 102, so 101 is taken and 102 is the code being modified. "99"
// and "11" both sort after "101" as text, so these rows pass only if codes are compared as
// numbers. Five Chinese characters exceed the limit of four.
TEST_F(OperatorAdminTest, CodeAndNameChecks) {
  const struct {
    const char* code;
    const char* name;
    bool isNew;
    const char* message;
    // 0 goes with a complaint about the code, 1 with one about the name; in rows without a message
    // the value is only a filler.
    int field;
  } cases[] = {
      {"99", "甲", true, "代码应不小于101，请重输！", 0},
      {"11", "甲", true, "代码应不小于101，请重输！", 0},
      {"101", "甲", true, "该代码已存在，请重输！", 0},
      {"999", "甲", true, "", 0},
      {"105", "", true, "姓名不能为空，请重输！", 1},
      {"105", "五个汉字名", true, "姓名最多4个汉字或8个字符，请重输！", 1},
      {"102", "乙", false, "", 0},  // modifying keeps its own code
      {"101", "乙", false, "该代码已存在，请重输！", 0},
  };
  for (const auto& c : cases) {
    // Starting at -1, which is neither field, makes a refusal that forgets to set the field fail
    // the check.
    int field = -1;
    EXPECT_EQ(CKvOperatorAdmin::CheckOperator(db, c.code, c.name, c.isNew, "102", &field), QString(c.message))
        << c.code << " " << c.name;
    if (*c.message) {
      EXPECT_EQ(field, c.field) << c.code;
    }
  }
}

TEST_F(OperatorAdminTest, NewProposesTheNextNumberPassAfterPass) {
  // Leaves 103 and 104 free, so the test can tell "largest code plus one" from "first free code":
  // 106 is expected, not 103.
  db->Execute("INSERT INTO OPR(OPNO,NA,PSD) VALUES('105','丙','')");
  TestOperatorDlg dlg(db);
  dlg.OnInitDialog();
  int passes = 0;
  dlg.answer = [&](CKvOperatorEditDlg* edit) {
    // OnNewOperator opens the dialog again after each accepted entry, so the second pass must
    // cancel or the loop would go on.
    if (++passes > 1) return IDCANCEL;
    EXPECT_EQ(edit->windowTitle(), "增加操作员...");
    return Confirm(edit, edit->GetCodeEdit()->text(), "丁");
  };
  dlg.OnNewOperator();
  // The second proposal is 107 because 106 was already stored when the dialog opened again; the
  // cancelled pass stores nothing.
  EXPECT_EQ(dlg.proposed, (QStringList{"106", "107"}));
  EXPECT_EQ(Operators(), (QStringList{"101:管理员", "102:×××", "105:丙", "106:丁"}));
  // Rows count from 0, so row 3 is the new 106, behind 101, 102 and 105.
  EXPECT_EQ(dlg.GetOperatorList()->GetSelectedItems(), QList<int>{3});
  CKvOperatorRec r;
  ASSERT_TRUE(CKvOperatorRec::Load("106", &r, db));
  EXPECT_TRUE(CKvOperatorRec::CheckPassword(r.m_strPassword, ""));
}

TEST_F(OperatorAdminTest, RenumberingMovesEverythingOrNothing) {
  db->Execute("INSERT INTO PDS(OPR,JE) VALUES('102',10)");
  const long pwr102 = Count("SELECT COUNT(*) FROM PWR WHERE OPNO='102'");
  // Without permissions to move, the comparison below would hold as 0 = 0 and prove nothing.
  ASSERT_GT(pwr102, 0);
  EXPECT_TRUE(CKvOperatorAdmin::ModifyOperator(db, "102", "110", "新名"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='110'"), pwr102);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PDS WHERE OPR='110'"), 1);
  EXPECT_EQ(Operators(), (QStringList{"101:管理员", "110:新名"}));
  // The same code and the same name leave nothing to write, which is reported as false rather than
  // as an error.
  EXPECT_FALSE(CKvOperatorAdmin::ModifyOperator(db, "110", "110", "新名"));  // nothing changed

  // A module table that cannot be rewritten leaves every table as it was.
  db->Execute("DROP TABLE OPLOG");
  // Renumbering also needs OPLOG, so the missing table makes it throw. The checks after it still
  // find 110 in PWR, PDS and OPR, so no part of the move to 120 remains.
  EXPECT_THROW(CKvOperatorAdmin::ModifyOperator(db, "110", "120", "新名"), CKvDbException);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='110'"), pwr102);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PDS WHERE OPR='110'"), 1);
  EXPECT_EQ(Operators(), (QStringList{"101:管理员", "110:新名"}));
}

TEST_F(OperatorAdminTest, NewNameOfTheAdministratorShowsForTheLoggedInOperator) {
  TestOperatorDlg dlg(db);
  dlg.OnInitDialog();
  dlg.answer = [](CKvOperatorEditDlg* edit) {
    EXPECT_FALSE(edit->GetCodeEdit()->isEnabled());
    // setText also reaches a disabled field, so Confirm can pass the unchanged 101 and only the
    // name differs.
    return Confirm(edit, "101", "总管");
  };
  dlg.OnModifyOperator();
  // SetUp logged in as 101, so the account set holds a name of its own that must change along with
  // the row in OPR.
  EXPECT_EQ(app.GetAccountSet()->GetOperatorName(), "总管");
  EXPECT_EQ(Operators().first(), "101:总管");
}

TEST_F(OperatorAdminTest, AdministratorHoldsOneTickedRowOnEveryTab) {
  TestOperatorDlg dlg(db);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.GetLabelText(), "101 管理员的操作权限：");
  CKvPermissionList* list = dlg.GetPermissionList();
  // Switching tabs refills the list, so the single row is checked again for each tab.
  for (int tab = 0; tab < dlg.GetTabBar()->count(); ++tab) {
    dlg.GetTabBar()->setCurrentIndex(tab);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 0), "系统管理");
    EXPECT_EQ(list->IsItemChecked(0), 1);
  }
  // The user's click on the box changes nothing.
  list->GetModel()->setData(list->GetModel()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(list->IsItemChecked(0), 1);
  // The attempted untick must not reach the table either: the administrator's one row in PWR is
  // still there.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='101'"), 1);
}

TEST_F(OperatorAdminTest, PermissionsPerTabGrantAndWithdraw) {
  TestOperatorDlg dlg(db);
  dlg.OnInitDialog();
  dlg.GetOperatorList()->SelectOnly(1);
  EXPECT_EQ(dlg.GetCurrentOperator(), "102");
  EXPECT_EQ(dlg.GetLabelText(), "“102×××”的操作权限：");
  CKvPermissionList* list = dlg.GetPermissionList();
  QStringList shared;
  for (int i = 0; i < list->GetItemCount(); ++i) shared << list->GetItemText(i, 0);
  EXPECT_FALSE(shared.contains("系统管理"));
  EXPECT_TRUE(shared.contains("数据备份"));
  dlg.GetTabBar()->setCurrentIndex(1);  // the fee-like module: "12" codes only
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 0), "系统参数");
  EXPECT_EQ(dlg.GetLabelText(), "“102×××”的操作权限：");

  db->Execute("DELETE FROM PWR WHERE OPNO='102'");
  // The rows were deleted behind the dialog's back; selecting the tab again makes the list read
  // PWR anew, and the tick is gone.
  dlg.SelectTab(1);
  EXPECT_EQ(list->IsItemChecked(0), 0);
  // Setting the check state through the model takes the path of a click on the box, and the grant
  // is written to PWR at once, without an OK.
  list->GetModel()->setData(list->GetModel()->index(0, 0), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(list->IsItemChecked(0), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='102' AND PWR='1201'"), 1);
  // Command 43116 inverts every selected row.
  list->SelectItem(0);
  list->SelectItem(1);
  list->OnCmdMsg(ID_GRANT_PERMISSION);
  // Row 0 held 1201 from the tick above and loses it, while row 1 held nothing and gains 1202:
  // each row is inverted by itself, not set to one common state.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='102' AND PWR='1201'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='102' AND PWR='1202'"), 1);
  EXPECT_EQ(list->IsItemChecked(1), 1);
}

// The permission list given the keyboard (Tab) shows its first permission
// current and chosen: Space ticks it at once, and 收授操作权 acts on it.
TEST_F(OperatorAdminTest, ThePermissionThatLooksCurrentIsTheOneSpaceAndGrantChange) {
  TestOperatorDlg dlg(db);
  dlg.OnInitDialog();
  dlg.show();
  // Qt reports keyboard focus only for widgets in the active window, so the dialog must be shown
  // and activated before hasFocus can be true.
  QApplication::setActiveWindow(&dlg);
  dlg.GetOperatorList()->SelectOnly(1);
  db->Execute("DELETE FROM PWR WHERE OPNO='102'");
  dlg.SelectTab(1);
  CKvPermissionList* list = dlg.GetPermissionList();
  ASSERT_EQ(list->GetItemCount(), 2);
  auto* view = list->findChild<QTreeView*>();
  ASSERT_TRUE(view);
  view->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(view->hasFocus());
  EXPECT_EQ(view->currentIndex().row(), 0);
  EXPECT_EQ(list->GetSelectedItems(), QList<int>{0});
  QTest::keyClick(view, Qt::Key_Space);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='102' AND PWR='1201'"), 1);
  // The same row is inverted once more, so the 1201 that Space has just granted is withdrawn.
  list->OnCmdMsg(ID_GRANT_PERMISSION);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='102' AND PWR='1201'"), 0);
  // Counting without a permission code shows that the second row was not granted by mistake.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='102'"), 0);
}

TEST_F(OperatorAdminTest, DeletingIsRefusedForOperatorsWithRecords) {
  boxes.Queue(KVID_OK);  // 该操作员已有操作记录，不能删除！
  db->Execute("INSERT INTO OPR(OPNO,NA,PSD) VALUES('103','丙','')");
  db->Execute("INSERT INTO PWR(OPNO,PWR) VALUES('103','1201')");
  // This one record is what protects 102. Operator 103 has a permission but no record, and a
  // permission alone does not prevent deletion.
  db->Execute("INSERT INTO PDS(OPR,JE) VALUES('102',10)");
  TestOperatorDlg dlg(db);
  dlg.OnInitDialog();
  dlg.GetOperatorList()->SelectOnly(1);
  dlg.OnDeleteOperator();
  EXPECT_EQ(boxes.Texts(), QStringList{"该操作员已有操作记录，不能删除！"});
  EXPECT_EQ(Operators().size(), 3);
  dlg.GetOperatorList()->SelectOnly(2);
  dlg.OnDeleteOperator();
  EXPECT_EQ(Operators(), (QStringList{"101:管理员", "102:×××"}));
  // The permissions go with the operator; left behind, they would pass to a later operator given
  // the code 103.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM PWR WHERE OPNO='103'"), 0);
  EXPECT_EQ(dlg.GetOperatorList()->GetSelectedItems(), QList<int>{1});  // the last row now
  // The administrator is refused with a result of its own, distinct from the refusal for existing
  // records.
  EXPECT_EQ(CKvOperatorAdmin::DeleteOperator(db, "101", "管理员"), CKvOperatorAdmin::refusedAdmin);
}

TEST_F(OperatorAdminTest, LogEntriesFollowTheCommittedChanges) {
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  CKvOperatorAdmin::AddOperator(db, "103", "丙");
  CKvOperatorAdmin::SetPermission(db, "103", "1201", "系统参数", true);
  CKvOperatorAdmin::SetPermission(db, "103", "1201", "系统参数", false);
  CKvOperatorAdmin::ModifyOperator(db, "103", "104", "丁");
  CKvOperatorAdmin::DeleteOperator(db, "104", "丁");
  CKvLogEntryArray entries;
  CKvLogTask::ReadEntries(app.GetLogTask()->nTask, &entries, app.GetLogDatabase());
  QStringList notes;
  // Only entries with nTaskID 10 are compared, so other entries under the same task cannot disturb
  // the list.
  for (const CKvLogEntry& e : entries)
    if (e.nTaskID == 10) notes << e.sNote;
  // The whole list is compared, so each of the five calls must log exactly one entry, in call
  // order. The entry for the change names the old code 103 first, then the new name and code.
  EXPECT_EQ(notes, (QStringList{"增加操作员：丙(103)", "为操作员(103)授权：系统参数", "取消操作员(103)的操作权：系统参数",
                                "修改操作员(103)为：丁(104)", "删除操作员：丁(104)"}));
}

class PasswordDlgTest : public OperatorAdminTest {
 protected:
  // The second text may be left out for the first stage, where only the old password counts and
  // the second field is disabled.
  void Submit(CKvPasswordDlg& dlg, const QString& first, const QString& second = QString()) {
    dlg.GetFirstEdit()->setText(first);
    dlg.GetSecondEdit()->setText(second);
    dlg.OnOK();
  }
};

TEST_F(PasswordDlgTest, OldPasswordThenTheNewOneTwice) {
  boxes.Queue(KVID_OK);  // 老口令校验不能通过！
  boxes.Queue(KVID_OK);  // 两次输入不一致！请重新确认。
  boxes.Queue(KVID_OK);  // 您的口令设置成功，请牢记之！
  CKvOperatorAdmin::SetPassword(db, "101", "old1");
  // The stored form is salted afresh on each call, so the account set must get the value returned
  // by this last call, the one now in the table.
  app.GetAccountSet()->SetOperatorPassword(CKvOperatorAdmin::SetPassword(db, "101", "old1"));
  CKvPasswordDlg dlg(db, "101");
  dlg.OnInitDialog();
  EXPECT_FALSE(dlg.GetSecondEdit()->isEnabled());
  // Differs from the password only in case and must fail.
  Submit(dlg, "OLD1");
  EXPECT_EQ(boxes.Texts(), QStringList{"老口令校验不能通过！"});
  EXPECT_EQ(dlg.GetStage(), 0);
  Submit(dlg, "old1");
  EXPECT_EQ(dlg.GetStage(), 1);
  EXPECT_TRUE(dlg.GetSecondEdit()->isEnabled());
  EXPECT_TRUE(dlg.GetFirstEdit()->text().isEmpty());
  // The right old password only moves the dialog on to stage 1; the first field is emptied because
  // it now takes the new password.
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  Submit(dlg, "new2", "new3");
  EXPECT_EQ(boxes.Texts().last(), "两次输入不一致！请重新确认。");
  Submit(dlg, "new2", "new2");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.Calls().last().text, "您的口令设置成功，请牢记之！");
  EXPECT_EQ(boxes.Calls().last().caption, "晴川宇软件");
  CKvOperatorRec r;
  ASSERT_TRUE(CKvOperatorRec::Load("101", &r, db));
  EXPECT_TRUE(CKvOperatorRec::IsHashForm(r.m_strPassword));
  EXPECT_TRUE(CKvOperatorRec::CheckPassword(r.m_strPassword, "new2"));
  // The account set's copy must equal the new row exactly, salt included.
  EXPECT_EQ(app.GetAccountSet()->GetOperatorPassword(), r.m_strPassword);
}

TEST_F(PasswordDlgTest, EmptyPasswordTwiceRemovesItAndTenCharactersCannotBeTyped) {
  boxes.Queue(KVID_OK);  // 您的口令已被取消!
  CKvPasswordDlg dlg(db, "101");
  dlg.show();
  QTest::keyClicks(dlg.GetFirstEdit(), "abcdefghij");
  // Ten characters are typed and the tenth, "j", is dropped.
  EXPECT_EQ(dlg.GetFirstEdit()->text(), "abcdefghi");
  Submit(dlg, "");  // the empty old password
  ASSERT_EQ(dlg.GetStage(), 1);
  Submit(dlg, "", "");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.Calls().last().text, "您的口令已被取消!");
  CKvOperatorRec r;
  ASSERT_TRUE(CKvOperatorRec::Load("101", &r, db));
  // A removed password is stored as the salted hash of the empty text, not as an empty column.
  EXPECT_TRUE(CKvOperatorRec::IsHashForm(r.m_strPassword));
  EXPECT_TRUE(CKvOperatorRec::CheckPassword(r.m_strPassword, ""));
}

TEST_F(PasswordDlgTest, NarrowPasswordColumnOfAnOlderFileIsWidened) {
  db->Execute("DROP TABLE OPR");
  db->Execute("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(10))");
  db->Execute("INSERT INTO OPR(OPNO,NA,PSD) VALUES('101','管理员','')");
  // A hash form is over 100 characters long, with 32 for the salt and 64 for the hash alone, so
  // CHAR(10) cannot hold it and the column has to grow before the write.
  const QString stored = CKvOperatorAdmin::SetPassword(db, "101", "pw");
  CKvOperatorRec r;
  ASSERT_TRUE(CKvOperatorRec::Load("101", &r, db));
  EXPECT_EQ(r.m_strPassword, stored);
}

}  // namespace

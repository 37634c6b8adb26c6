// Category, unit and customer lists: columns and rows, the commands offered
// by mode and right, repeated new entry, modify, delete, pick mode, and the
// category and unit edit dialogs with their checks, driven from the keyboard.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <functional>

#include "app/kvwtapp.h"
#include "feefixture.h"
#include "fee/wtmodule.h"
#include "typetext.h"
#include "fee/wtmasterdlg.h"
#include "framework/kvcommands.h"
#include "ui/kvedit.h"
#include "ui/uitestutil.h"

using namespace feetest;

namespace {

// A list dialog whose edit dialogs are answered by a function.
template <typename Dlg>
class Answered : public Dlg {
 public:
  using Dlg::Dlg;
  // Left empty, an edit dialog counts as cancelled. A test may replace it between runs to script
  // the next dialog differently.
  std::function<int(CKvDlg*)> answer;
  int runs = 0;
  // Takes the place of the modal run: the answer function drives the dialog directly, and the code
  // it returns is what the list dialog sees as the outcome, so no event loop has to be entered.
  int RunEditDialog(CKvDlg* pDlg) override {
    ++runs;
    return answer ? answer(pDlg) : IDCANCEL;
  }
};

// Has the signature of an answer, so it can be assigned to one as it stands or called from a
// lambda to end a series of dialogs.
int Cancel(CKvDlg* dlg) {
  dlg->show();
  dlg->OnCancel();
  return dlg->result();
}

// The helpers read the lists as text through the control, so an expectation on a row covers the
// number and month formatting along with the stored values.
class MasterDlgTest : public FeeFileTest {
 protected:
  QStringList Column(CKvListCtrl* list, int col) {
    QStringList out;
    for (int i = 0; i < list->GetItemCount(); ++i) out << list->GetItemText(i, col);
    return out;
  }
  QStringList Row(CKvListCtrl* list, int row) {
    QStringList out;
    for (int c = 0; c < list->GetColumnCount(); ++c) out << list->GetItemText(row, c);
    return out;
  }
  // The enabled commands of the list's context menu, by id.
  QList<int> Enabled(CKvListCtrl* list) {
    // The menu is built anew on each call, so the result reflects the right and the selection at
    // that moment. Entries without an id are skipped.
    QList<int> ids;
    QMenu* menu = list->CreateContextMenu();
    for (QAction* a : menu->actions())
      if (KvActionId(a) && a->isEnabled()) ids << KvActionId(a);
    // The caller owns the menu it was given. The actions go with it, which is why ids and not
    // action pointers are collected.
    delete menu;
    return ids;
  }
  // Unlike Enabled, this keeps disabled entries too, so a test can tell a command that is missing
  // from the menu from one that is merely greyed. Entries without an id appear as 0.
  QList<int> MenuIds(CKvListCtrl* list) {
    QList<int> ids;
    QMenu* menu = list->CreateContextMenu();
    for (QAction* a : menu->actions()) ids << KvActionId(a);
    delete menu;
    return ids;
  }
  // A test queues one answer for each message box it expects, before the step that raises it, and
  // afterwards compares the recorded texts. An empty list of texts proves that a step ran without
  // any message.
  kvtest::MessageBoxRecorder boxes;
};

}  // namespace

TEST(WtMasterCommands, EnablingByModeRightAndSelection) {
  // The pairs isolate one condition each. Opening in pick mode works without the right but not
  // with two rows selected, while modifying needs the right even there. Copy, paste and cut are
  // refused despite the right, and find is allowed with neither right nor selection.
  const struct {
    int id, mode;
    bool right;
    int selected;
    bool allowed;
  } cases[] = {
      {ID_NEW_ITEM, WT_LIST_MAINTAIN, true, 0, true},      {ID_NEW_ITEM, WT_LIST_PICK, false, 1, false},
      {ID_OPEN_ITEM, WT_LIST_MAINTAIN, true, 1, true},     {ID_OPEN_ITEM, WT_LIST_MAINTAIN, false, 1, false},
      {ID_OPEN_ITEM, WT_LIST_PICK, false, 1, true},        {ID_OPEN_ITEM, WT_LIST_PICK, true, 2, false},
      {ID_MODIFY_ITEM, WT_LIST_PICK, true, 1, true},       {ID_MODIFY_ITEM, WT_LIST_PICK, false, 1, false},
      {ID_DELETE_ITEM, WT_LIST_MAINTAIN, true, 0, false},  {ID_DELETE_ITEM, WT_LIST_MAINTAIN, true, 1, true},
      {ID_EDIT_COPY, WT_LIST_MAINTAIN, true, 1, false},    {ID_EDIT_PASTE, WT_LIST_PICK, true, 0, false},
      {ID_EDIT_CUT, WT_LIST_MAINTAIN, true, 1, false},     {ID_EDIT_FIND, WT_LIST_MAINTAIN, false, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WtMasterCommandAllowed(c.id, c.mode, c.right, c.selected), c.allowed)
        << c.id << " mode " << c.mode << " right " << c.right << " selected " << c.selected;
}

TEST_F(MasterDlgTest, CategoryListColumnsRowsAndMenu) {
  AddCategory("1", "居民", 10.5);
  AddCategory("2", "商户", 0);
  AddCategory("3", "机关", 1234.56789);
  CWtKhlbDlg dlg(WT_LIST_MAINTAIN, "2", &db);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "客户类别");
  CWtMasterList* list = dlg.GetList();
  ASSERT_EQ(list->GetColumnCount(), 3);
  EXPECT_EQ(list->GetModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "月收费");
  EXPECT_EQ(list->GetReportView()->columnWidth(1), 180);
  // The fee has at least two decimals, so 10.5 reads 10.50. The rows below show the other cases: a
  // fee of 0 is left blank, and 1234.56789 is rounded to four decimals with a thousands separator.
  EXPECT_EQ(Row(list, 0), QStringList({"1", "居民", "10.50"}));
  EXPECT_EQ(Row(list, 1), QStringList({"2", "商户", ""}));
  EXPECT_EQ(Row(list, 2), QStringList({"3", "机关", "1,234.5679"}));
  EXPECT_EQ(list->GetSelectedItems(), QList<int>({1}));  // the initial code
  EXPECT_EQ(list->GetClipboardName(), db.GetName());
  const QList<int> ids = MenuIds(list);
  // These must be absent altogether, not just disabled, hence the check against all ids in the
  // menu.
  for (int gone : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL}) EXPECT_FALSE(ids.contains(gone));
  EXPECT_TRUE(ids.contains(ID_NEW_ITEM));

  // Without the right the list can only be browsed.
  dlg.m_bRight = false;
  const QList<int> without = Enabled(list);
  for (int id : {ID_NEW_ITEM, ID_OPEN_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM}) EXPECT_FALSE(without.contains(id));
  dlg.m_bRight = true;
  // Row 1 is still selected from the initial code. Open, modify and delete depend on that as well
  // as on the right.
  const QList<int> with = Enabled(list);
  for (int id : {ID_NEW_ITEM, ID_OPEN_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM}) EXPECT_TRUE(with.contains(id));
}

TEST_F(MasterDlgTest, RepeatedNewCategoryKeepsThePreviousValuesButTheCode) {
  AddCategory("1", "居民", 1);
  AddCategory("2", "商户", 2);
  AddCategory("3", "机关", 3);
  Answered<CWtKhlbDlg> dlg(WT_LIST_MAINTAIN, "", &db);
  dlg.m_bRight = true;
  dlg.show();
  QStringList started;
  // Called once per edit dialog. The first call fills in and saves a category, the second cancels.
  dlg.answer = [&](CKvDlg* d) {
    auto* edit = static_cast<CWtKhlbEditDlg*>(d);
    edit->show();
    // Recorded before anything is typed, so the text shows what the dialog itself proposed.
    started << edit->windowTitle() + ":" + edit->GetCodeEdit()->text() + "/" + edit->GetNameEdit()->text() + "/" +
                   edit->GetFeeEdit()->text();
    // A saved entry makes the list open another new dialog, so the series ends only when one is
    // cancelled.
    if (started.size() > 1) return Cancel(edit);
    EXPECT_EQ(edit->GetNameEdit()->GetLimit1(), 20);
    edit->GetNameEdit()->setText("水费");
    edit->GetFeeEdit()->setText("10.5");
    edit->OnOK();
    return edit->result();
  };
  dlg.GetList()->OnNewItem();
  // With codes 1 to 3 present the first dialog proposes 4 and blank fields. Once 4 is saved, the
  // second proposes 5 but carries over the name and fee just entered.
  EXPECT_EQ(started, QStringList({"新增客户类别:4//", "新增客户类别:5/水费/10.5"}));
  EXPECT_EQ(Count("Select Count(*) From KHLB Where KNO='4' And Na='水费' And DSM=10.5"), 1);
  // Three rows from the setup plus the saved one: the cancelled second dialog leaves nothing
  // behind.
  EXPECT_EQ(Count("Select Count(*) From KHLB"), 4);
  EXPECT_EQ(dlg.GetList()->GetSelectedItems(), QList<int>({3}));  // the row of 4
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(MasterDlgTest, FirstCategoryGetsCode1AndModifyShowsTheSavedRow) {
  Answered<CWtKhlbDlg> dlg(WT_LIST_MAINTAIN, "", &db);
  dlg.m_bRight = true;
  dlg.show();
  dlg.answer = [&](CKvDlg* d) {
    auto* edit = static_cast<CWtKhlbEditDlg*>(d);
    edit->show();
    // With no category in the table the numbering starts at 1.
    EXPECT_EQ(edit->GetCodeEdit()->text(), "1");
    edit->GetNameEdit()->setText("居民");
    edit->OnOK();
    // The saved entry is followed by another new dialog, which this cancels so that OnNewItem can
    // return.
    dlg.answer = Cancel;
    return edit->result();
  };
  dlg.GetList()->OnNewItem();
  // Asserted because the steps below read and modify row 0.
  ASSERT_EQ(Column(dlg.GetList(), 0), QStringList({"1"}));

  // Modify, also as the list dialog's OK in maintain mode: the dialog stays.
  dlg.answer = [&](CKvDlg* d) {
    auto* edit = static_cast<CWtKhlbEditDlg*>(d);
    edit->show();
    EXPECT_EQ(edit->windowTitle(), "修改客户类别");
    EXPECT_EQ(edit->GetNameEdit()->text(), "居民");
    // The code itself is changed here, from 1 to 7. The row must be renamed, not joined by a
    // second one, and must stay selected under its new code.
    edit->GetCodeEdit()->setText("7");
    edit->GetFeeEdit()->setText("2.25");
    edit->OnOK();
    return edit->result();
  };
  // Acts on the selected row, which is the one just added.
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Row(dlg.GetList(), 0), QStringList({"7", "居民", "2.25"}));
  EXPECT_EQ(dlg.GetList()->GetSelectedItems(), QList<int>({0}));
}

TEST_F(MasterDlgTest, CategoryAndUnitEditChecks) {
  // Seven answers for seven refusals: six from the table of category cases and one from the unit
  // edit at the end.
  boxes.Queue(KVID_OK);  // 代码不能为空！
  boxes.Queue(KVID_OK);  // 名称不能为空！
  boxes.Queue(KVID_OK);  // 月收费不能小于0！
  boxes.Queue(KVID_OK);  // 该代码已被使用！
  boxes.Queue(KVID_OK);  // 目标代码已存在！
  boxes.Queue(KVID_OK);  // 代码不能为空！
  boxes.Queue(KVID_OK);  // 名称不能为空！
  AddCategory("1", "居民", 1);
  AddCategory("2", "商户", 1);
  // The old code is empty for a new entry. The expected field is the one the refusal points at, or
  // WT_EDIT_DONE when the row is saved. The order matters: code 5 is used by two refused cases and
  // stays free until the last case saves it.
  const struct {
    const char* name;
    int mode;
    const char* old;
    const char *code, *na;
    double fee;
    int field;
    const char* message;
  } cases[] = {
      {"empty code", WT_EDIT_NEW, "", "", "水费", 1, WT_FIELD_CODE, "代码不能为空！"},
      {"empty name", WT_EDIT_NEW, "", "5", " ", 1, WT_FIELD_NAME, "名称不能为空！"},
      {"negative fee", WT_EDIT_NEW, "", "5", "水费", -0.01, WT_FIELD_FEE, "月收费不能小于0！"},
      {"used code", WT_EDIT_NEW, "", "1", "水费", 1, WT_FIELD_CODE, "该代码已被使用！"},
      {"target exists", WT_EDIT_MODIFY, "2", "1", "商户", 1, WT_FIELD_CODE, "目标代码已存在！"},
      // A code of zeros is written empty and refused as empty.
      {"zero code", WT_EDIT_NEW, "", "0", "水费", 1, WT_FIELD_CODE, "代码不能为空！"},
      {"tiny negative passes", WT_EDIT_NEW, "", "5", "水费", -0.000001, WT_EDIT_DONE, ""},
  };
  for (const auto& c : cases) {
    // Each case is compared with its own message alone, so the texts of the case before must go.
    boxes.Clear();
    CWtKhlbRec rec;
    rec.m_sKno = c.code;
    rec.m_sNa = c.na;
    rec.m_dDsm = c.fee;
    EXPECT_EQ(WtApplyCategoryEdit(&db, c.mode, c.old, rec), c.field) << c.name;
    EXPECT_EQ(boxes.Texts(), c.field == WT_EDIT_DONE ? QStringList() : QStringList({c.message})) << c.name;
  }
  // The two rows from the setup plus code 5 from the last case. A fee of -0.01 is refused, but
  // -0.000001 is close enough to zero to pass.
  EXPECT_EQ(Count("Select Count(*) From KHLB"), 3);

  // A unit code typed as 7 with the unit code length 2 is saved as 07.
  CWtSfdwRec unit;
  unit.m_sKno = "7";
  unit.m_sNa = "一所";
  EXPECT_EQ(WtApplyUnitEdit(&db, WT_EDIT_NEW, "", 2, unit), WT_EDIT_DONE);
  // The record is passed by reference and its code is padded in place, so the caller holds the
  // code as stored and can use it for the next edit.
  EXPECT_EQ(unit.m_sKno, "07");
  EXPECT_EQ(Text("Select KNO From SFDW"), "07");
  // The code stays at the valid 07, leaving the blank name as the reason for the refusal.
  unit.m_sNa.clear();
  boxes.Clear();
  EXPECT_EQ(WtApplyUnitEdit(&db, WT_EDIT_MODIFY, "07", 2, unit), WT_FIELD_NAME);
  EXPECT_EQ(boxes.Texts(), QStringList({"名称不能为空！"}));
}

TEST_F(MasterDlgTest, UnitAndCategoryEditDialogsFromTheKeyboard) {
  CWtSfdwEditDlg dlg(WT_EDIT_NEW, "", &db);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "新增收费单位");
  // The first unit also starts at 1, here padded to the unit code length of 2.
  EXPECT_EQ(dlg.GetCodeEdit()->text(), "01");
  EXPECT_EQ(dlg.GetCodeEdit()->GetLimit1(), 2);
  EXPECT_EQ(dlg.GetNameEdit()->GetLimit1(), 50);
  // Code, Enter to the name, name, one Enter in the last field saves.
  QTest::keyClick(dlg.GetCodeEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(dlg.GetCodeEdit(), "7x");  // the letter is refused
  EXPECT_EQ(dlg.GetCodeEdit()->text(), "7");
  QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
  ASSERT_EQ(dlg.focusWidget(), dlg.GetNameEdit());
  TypeText(dlg.GetNameEdit(), "北区");
  QTest::keyClick(dlg.GetNameEdit(), Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
  // The 7 typed above is found under 07, so the dialog pads the code on saving just as the direct
  // call does.
  EXPECT_EQ(Text("Select Na From SFDW Where KNO='07'"), "北区");

  // The category the same way: each field ended by Enter, the last one saves.
  CWtKhlbEditDlg category(WT_EDIT_NEW, "", &db);
  category.show();
  category.GetCodeEdit()->setFocus();
  // Enter on the untouched field accepts the proposed code, which is the 1 looked up at the end of
  // this part.
  QTest::keyClick(category.GetCodeEdit(), Qt::Key_Return);
  ASSERT_EQ(category.focusWidget(), category.GetNameEdit());
  TypeText(category.GetNameEdit(), "居民");
  QTest::keyClick(category.GetNameEdit(), Qt::Key_Return);
  ASSERT_EQ(category.focusWidget(), category.GetFeeEdit());
  QTest::keyClicks(category.GetFeeEdit(), "15");
  QTest::keyClick(category.GetFeeEdit(), Qt::Key_Return);
  EXPECT_FALSE(category.isVisible());
  EXPECT_EQ(category.result(), IDOK);
  EXPECT_EQ(Text("Select Na From KHLB Where KNO='1'"), "居民");

  // Esc closes without change.
  CWtSfdwEditDlg again(WT_EDIT_MODIFY, "07", &db);
  again.show();
  EXPECT_EQ(again.windowTitle(), "修改收费单位");
  EXPECT_EQ(again.GetNameEdit()->text(), "北区");
  // Changed before Esc on purpose: the old name in the table afterwards shows that the edit was
  // dropped.
  again.GetNameEdit()->setText("南区");
  QTest::keyClick(again.GetNameEdit(), Qt::Key_Escape);
  EXPECT_FALSE(again.isVisible());
  EXPECT_EQ(again.result(), IDCANCEL);
  EXPECT_EQ(Text("Select Na From SFDW Where KNO='07'"), "北区");
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(MasterDlgTest, RefusedEditKeepsTheDialogOpenOnTheField) {
  boxes.Queue(KVID_OK);  // 该代码已被使用！
  boxes.Queue(KVID_OK);  // 月收费不能小于0！
  AddCategory("1", "居民", 1);
  CWtKhlbEditDlg dlg(WT_EDIT_NEW, "", &db);
  dlg.show();
  // Overwrites the proposed code with one that is taken.
  dlg.GetCodeEdit()->setText("1");
  dlg.GetNameEdit()->setText("水费");
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(boxes.Texts(), QStringList({"该代码已被使用！"}));
  EXPECT_EQ(dlg.focusWidget(), dlg.GetCodeEdit());
  // Puts the first fault right and adds another, so the focus has to move from the code to the
  // fee. The dialog must remain usable after a refusal.
  dlg.GetCodeEdit()->setText("2");
  dlg.GetFeeEdit()->setText("-1");
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.focusWidget(), dlg.GetFeeEdit());
  // Just the row from the setup: neither refused attempt wrote anything.
  EXPECT_EQ(Count("Select Count(*) From KHLB"), 1);
}

TEST_F(MasterDlgTest, DeleteByKeySelectsTheNeighbourAndReferencesRefuse) {
  boxes.Queue(KVID_OK);  // 此单位已有收费业务！
  for (const char* code : {"01", "02", "03", "04"}) AddUnit(code, "单位");
  // The payment belongs to unit 02, which makes that unit the one that cannot be deleted.
  AddPayment("0001", "20261201", "102", "02");
  CWtSfdwDlg dlg(WT_LIST_MAINTAIN, "", &db);
  dlg.m_bRight = true;
  dlg.show();
  CWtMasterList* list = dlg.GetList();
  QTreeView* view = list->GetReportView();

  list->SelectOnly(3);  // the last row: the row above is selected afterwards
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(Column(list, 0), QStringList({"01", "02", "03"}));
  EXPECT_EQ(list->GetSelectedItems(), QList<int>({2}));

  list->SelectOnly(0);  // a middle row: the row that moved up is selected
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(Column(list, 0), QStringList({"02", "03"}));
  // Row 0 held 01. With it gone, 02 has moved up to row 0 and takes the selection, so the next
  // Delete key hits the unit with the payment.
  EXPECT_EQ(list->GetSelectedItems(), QList<int>({0}));
  EXPECT_TRUE(boxes.Texts().isEmpty());  // no question is asked

  QTest::keyClick(view, Qt::Key_Delete);  // 02 has a payment
  EXPECT_EQ(boxes.Texts(), QStringList({"此单位已有收费业务！"}));
  EXPECT_EQ(Column(list, 0), QStringList({"02", "03"}));

  dlg.m_bRight = false;  // without the right the key does nothing
  // Row 1 is 03, which has no payment, so the missing right is what keeps it from being deleted.
  list->SelectOnly(1);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(Column(list, 0), QStringList({"02", "03"}));
}

TEST_F(MasterDlgTest, CustomerListRowsAndIcons) {
  AddCategory("1", "居民", 1);
  AddCustomer("0001", "1", "201512", "201603");
  AddCustomer("0002", "1", "201512", "201512", "1");
  AddCustomer("0003", "1", "201512", "201512", "2");
  // Fills the remaining columns of the first customer, so that the row check below covers all
  // nine.
  Exec("Update KH Set Na='张三',TEL='123',ADR='北街',PID='110',NU=3 Where KNO='0001'");
  CWtKhDlg dlg(WT_LIST_MAINTAIN, "", &db);
  dlg.show();
  CWtMasterList* list = dlg.GetList();
  ASSERT_EQ(list->GetColumnCount(), 9);
  EXPECT_EQ(list->GetModel()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "上年度交费终止月");
  EXPECT_EQ(list->GetReportView()->columnWidth(8), 160);
  // Months are stored as six digits and shown with a hyphen: 201512 becomes 2015-12.
  EXPECT_EQ(Row(list, 0), QStringList({"0001", "张三", "3", "123", "北街", "2015-12", "2016-03", "1", "110"}));
  EXPECT_EQ(list->GetModel()->Image(0), 0);
  EXPECT_EQ(list->GetModel()->Image(1), 1);  // fee stopped: icon 858
  EXPECT_EQ(list->GetModel()->Image(2), 2);  // closed: icon 700
  QList<int> icons;
  list->GetIconIds(icons);
  // The image numbers above are positions in this list, so its order must match them: 0 is 651, 1
  // is 858 and 2 is 700.
  EXPECT_EQ(icons, QList<int>({651, 858, 700}));
}

TEST_F(MasterDlgTest, PickModeReturnsTheWholeCustomer) {
  AddCategory("1", "居民", 1);
  for (const char* code : {"0005", "0012", "0020"}) AddCustomer(code);
  Exec("Update KH Set Na='李四',NU=2,XH='1' Where KNO='0020'");
  CWtKhDlg dlg(WT_LIST_PICK, "0012", &db);
  dlg.m_bRight = false;  // picking needs no right
  dlg.show();
  CWtMasterList* list = dlg.GetList();
  EXPECT_EQ(list->GetSelectedItems(), QList<int>({1}));
  EXPECT_EQ(dlg.GetOkButton()->text(), "&S.确认");

  // The initial code has selected row 1, which OK would otherwise pick.
  list->ClearSelection();
  dlg.OnOK();  // nothing selected: stays open
  EXPECT_TRUE(dlg.isVisible());

  // A row deleted meanwhile is not picked.
  list->SelectOnly(0);
  // Deleted behind the list's back while its row is still shown and selected. OK therefore has to
  // look the customer up again and not trust the row.
  Exec("Delete From KH Where KNO='0005'");
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());

  // A double click on another row picks it.
  QTreeView* view = list->GetReportView();
  // Row 2 is 0020 only while the deleted 0005 still takes up row 0. If the list were refilled
  // before this point, 0020 would be at row 1.
  const QRect rect = view->visualRect(list->GetModel()->index(2, 1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());  // the first press
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.m_sCode, "0020");
  EXPECT_EQ(dlg.m_rec.m_sKno, "0020");
  EXPECT_EQ(dlg.m_rec.m_sNa, "李四");
  EXPECT_EQ(dlg.m_rec.m_nNu, 2);
  // Comes from the XH='1' set above. The record is filled from the table, including values the
  // test reads from no list column.
  EXPECT_TRUE(dlg.m_rec.m_bStopped);
  EXPECT_EQ(dlg.m_rec.m_sT[1], "202612");

  // Enter on the selected row picks it; Esc returns with nothing.
  CWtKhDlg byKey(WT_LIST_PICK, "0012", &db);
  byKey.show();
  QTest::keyClick(byKey.GetList()->GetReportView(), Qt::Key_Return);
  EXPECT_EQ(byKey.result(), IDOK);
  EXPECT_EQ(byKey.m_rec.m_sKno, "0012");
  CWtKhDlg escaped(WT_LIST_PICK, "0012", &db);
  escaped.show();
  QTest::keyClick(escaped.GetList()->GetReportView(), Qt::Key_Escape);
  EXPECT_FALSE(escaped.isVisible());
  EXPECT_EQ(escaped.result(), IDCANCEL);
  // Cancelling leaves the code given at construction in place, so a caller must go by the result
  // and not by whether the code is empty.
  EXPECT_EQ(escaped.m_sCode, "0012");
}

TEST_F(MasterDlgTest, SettingsCommandsOpenTheDialogs) {
  CKvwtApp app;
  RegisterFeeModule(app);
  const struct {
    int id;
    const char* title;
  } cases[] = {{ID_WT_CUSTOMERS, "客户目录"},
               {ID_WT_CATEGORIES, "客户类别"},
               {ID_WT_UNITS, "收费单位"},
               {ID_WT_BUSINESS_LOG, "业务日志"}};
  for (const auto& c : cases) {
    QString title;
    // Has to be set up before the command runs, because the command returns only after its dialog
    // is closed. The title is copied here while the dialog still exists, and Esc then lets the
    // command return.
    uitest::WhenModal([&](QWidget* w) {
      title = w ? w->windowTitle() : QString();
      if (w) QTest::keyClick(w, Qt::Key_Escape);
    });
    // No yearly file is open: its rows cannot be read, which is told, not fatal.
    boxes.Clear();
    boxes.Queue(KVID_OK);
    // The command is offered even with no file open; the message about the closed database comes
    // when the list is filled.
    EXPECT_TRUE(app.IsSettingsCommandEnabled(c.id));
    EXPECT_TRUE(app.OnSettingsCommand(c.id));
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(boxes.Texts(), QStringList{"数据库未打开"}) << c.title;
  }
}

// A commit that changes the list's table refills the list once control is
// back in the event loop, the selected row kept; a rollback, or a commit of
// another table or file, leaves it alone.
TEST_F(MasterDlgTest, ListsFollowCommitsOfTheirTable) {
  AddCategory("1", "居民", 1);
  AddCategory("3", "机关", 3);
  CWtKhlbDlg dlg(WT_LIST_MAINTAIN, "3", &db);
  dlg.m_bRight = true;
  dlg.show();
  CWtMasterList* list = dlg.GetList();
  ASSERT_EQ(Column(list, 0), QStringList({"1", "3"}));
  {
    // Leaving the scope without Commit undoes the insert, which is why code 2 can be inserted
    // again further down.
    CKvTransaction trans(&db);
    Exec("Insert Into KHLB(KNO,Na,DSM) Values('2','商户',2)");
  }  // rolled back
  {
    CKvTransaction trans(&db);
    Exec("Insert Into SFDW(KNO,Na) Values('01','一所')");
    trans.Commit();
  }
  // Gives a pending refill the chance to run. Without it the check below would pass even if the
  // list had wrongly asked for one.
  QCoreApplication::processEvents();
  EXPECT_EQ(Column(list, 0), QStringList({"1", "3"}));
  {
    // One commit with both an insert and an update, so the refill must bring in a new row and a
    // changed one.
    CKvTransaction trans(&db);
    Exec("Insert Into KHLB(KNO,Na,DSM) Values('2','商户',2)");
    Exec("Update KHLB Set Na='居民户' Where KNO='1'");
    trans.Commit();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(Column(list, 0), QStringList({"1", "2", "3"}));
  EXPECT_EQ(list->GetItemText(0, 1), "居民户");
  // The selection follows the code, not the position: 3 was at row 1 and is at row 2 now that 2
  // comes before it.
  EXPECT_EQ(list->GetSelectedItems(), QList<int>({2}));
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

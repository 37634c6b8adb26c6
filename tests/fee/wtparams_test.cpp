// Fee parameters: defaults, loading, the check and storing of an edited
// value, re-coding on a new code length, and the two parameter dialogs.
#include <gtest/gtest.h>

#include <climits>

#include <QTest>

#include "data/kvdbset.h"
#include "feefixture.h"
#include "fee/wtparamedit.h"
#include "fee/wtsysparamdlg.h"
#include "support/pdftext.h"
#include "ui/kvedit.h"
#include "ui/kvprinterpaper.h"
#include "ui/listtestutil.h"
#include "util/kvclipboard.h"

using namespace feetest;

namespace {

// The tests hand the editor and the dialogs a pointer to this one params object, so a stored value
// can be checked both in the file and in memory.
class WtParamsTest : public FeeFileTest {
 protected:
  // The stored value of (9150, n); "-" when there is no row.
  QString Stored(int n) {
    // The count comes first so that a missing row can be told from a row with an empty value.
    if (Count("Select Count(*) From SysCsTab Where Cs=9150 And CsN=?", {n}) == 0) return "-";
    return Text("Select CsVal From SysCsTab Where Cs=9150 And CsN=?", {n});
  }
  // Returns the first column of a query as a list, empty when there are no rows.
  QStringList Column(const QString& sql) {
    QStringList out;
    KV_Dbset rs(0, 0, 1, &db);
    // Expr1000 is the name Jet gives to the first column without one, so the query must select an
    // unnamed expression such as Rtrim(KNO).
    rs.m_sTextNames = {"Expr1000"};
    for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext()) out << rs.m_sValues[0];
    return out;
  }
  CWtParams params;
  kvtest::MessageBoxRecorder boxes;
};

// The question is compared letter by letter, including its leading blanks and line breaks.
const QString kQuestion =
    "    系统参数值不要随意改动，确需改动时，\n应停止其他所有人的操作，否则，将会导致系\n统混乱、修改失败或修改不完整！继续吗？";

}  // namespace

// The list has nine integers followed by two doubles. An integer of zero is shown as "0", but the
// second double, which is zero, as an empty text.
TEST_F(WtParamsTest, DefaultsAndTheRowsOfTheList) {
  params.Load(&db);
  QStringList values, names;
  for (const WtParamRow& row : WtParamRows(params)) values << row.value, names << row.name;
  EXPECT_EQ(values, QStringList({"2", "4", "1", "1", "1", "0", "0", "0", "0", "0.09", ""}));
  EXPECT_EQ(names, QStringList({"收费单位码长度", "客户码长度", "交费期间(0按月,1按季,2按年)",
                                "交费时间单位(0日,1月,2年)", "交费时间",
                                "滞纳金收取方式(0按天数,1按积数,2按首欠费月积数)",
                                "收费期内欠费收滞纳金吗(0否,1是)", "一日内可以处理多天业务吗(0否,1是)",
                                "每日必作日初始化吗(0否,1是)", "日滞纳金(元)", "日滞纳金率(‰)"}));
}

// Integers are stored from number 0 and doubles from 100, so 9 and 102 are the first numbers past
// the nine integers and the two doubles. Rows there must be ignored and must not lengthen the
// lists.
TEST_F(WtParamsTest, LoadTakesTheRowsOfItsRangesOverTheValuesHeld) {
  CSysCsRecord rec(&db);
  rec.Store(9150, 1, "客户码长度", "6", &db);
  rec.Store(9150, 101, "日滞纳金率(‰)", "1.500000", &db);
  rec.Store(9150, 9, "x", "7", &db);    // beyond the integers
  rec.Store(9150, 102, "x", "7", &db);  // beyond the doubles
  rec.Store(9150, 200, "x", "t", &db);  // no text parameter is defined
  // Past an int: its nearest end, which the range check refuses, never a
  // small value wrapped round into the range.
  rec.Store(9150, 3, "x", "99999999999999999999", &db);
  // Cut to 32 bits this would be 2, a valid value for this parameter. It must become INT_MIN
  // instead, so that the range check can catch it.
  rec.Store(9150, 4, "x", "-4294967294", &db);
  // The default here is 1. A zero that survives shows that Load leaves a value without a row alone
  // and does not reset it.
  params.m_arIntParam[2] = 0;  // held, no row: kept
  params.Load(&db);
  EXPECT_EQ(params.m_arIntParam, QList<int>({2, 6, 0, INT_MAX, INT_MIN, 0, 0, 0, 0}));
  EXPECT_EQ(params.m_arDoubleParam, QList<double>({0.09, 1.5}));
  EXPECT_TRUE(params.m_arTextParam.isEmpty());
}

TEST_F(WtParamsTest, CheckingAndStoringAnEditedValue) {
  const struct {
    const char* name;
    // Kind 0 is an integer and kind 1 a double; the index counts within its kind.
    int kind, index;
    const char* text;
    // Answers to the question. Empty means that the question is not expected, either because
    // nothing changed or because the value was refused before it.
    QList<int> answers;
    // What CheckAndApply returns: true lets the edit dialog close. Declining the question closes
    // it for an integer but keeps it open for a double.
    bool closes;
    QString message;
    // The number of the row in the file: the index itself for an integer, 100 plus the index for a
    // double.
    int storedAt;
    const char* stored;  // "-": no row
  } cases[] = {
      {"unchanged integer", 0, 2, "1", {}, true, "", 2, "-"},
      {"out of range", 0, 2, "5", {}, false, "交费期间(0按月,1按季,2按年)\n\n\t其值范围应在：0～2之间！", 2, "-"},
      {"below range", 0, 4, "-1", {}, false, "交费时间\n\n\t其值范围应在：0～31之间！", 4, "-"},
      {"integer declined closes", 0, 2, "0", {KVID_NO}, true, kQuestion, 2, "-"},
      {"integer stored", 0, 2, "0", {KVID_YES}, true, kQuestion, 2, "0"},
      {"empty reads as zero", 0, 4, "", {KVID_YES}, true, kQuestion, 4, "0"},
      {"double stored", 1, 0, "0.1", {KVID_YES}, true, kQuestion, 100, "0.100000"},
      {"double declined stays open", 1, 0, "0.1", {KVID_NO}, false, kQuestion, 100, "-"},
      {"negative double", 1, 0, "-1", {}, false, "参数值不能负数！", 100, "-"},
      {"double within a millionth", 1, 0, "0.0900001", {}, true, "", 100, "-"},
      {"unreadable double is zero", 1, 1, "abc", {}, true, "", 101, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("Delete From SysCsTab Where Cs=9150");
    boxes.Clear();
    for (int a : c.answers) boxes.Queue(a);
    // A case with a message but no answers is a refusal, which shows one box to be confirmed.
    if (c.answers.isEmpty() && !c.message.isEmpty()) boxes.Queue(KVID_OK);  // a refusal
    CWtParamEditor editor(&db, &params);
    EXPECT_EQ(editor.CheckAndApply(c.kind, c.index, c.text), c.closes);
    EXPECT_EQ(boxes.Texts(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
    EXPECT_EQ(Stored(c.storedAt), c.stored);
    // When a value is stored, the parameter's name has to be written beside it.
    if (QString(c.stored) != "-") {
      EXPECT_EQ(Text("Select CsNa From SysCsTab Where Cs=9150 And CsN=?", {c.storedAt}),
                CWtParams::Name(c.kind, c.index));
    }
  }
  // A stored value is in effect at once and in the list.
  EXPECT_DOUBLE_EQ(params.Double(WT_DAILY_LATE_FEE), 0.09);
  boxes.Queue(KVID_YES);
  EXPECT_TRUE(CWtParamEditor(&db, &params).CheckAndApply(1, 0, "0.1"));
  EXPECT_DOUBLE_EQ(params.Double(WT_DAILY_LATE_FEE), 0.1);
  // The file holds six decimals, "0.100000", while the list shows the value without the trailing
  // zeros.
  EXPECT_EQ(WtParamRows(params)[9].value, "0.1");
}

// Changes the length from 4 to 6, then to 3, then tries 2, and checks after each step that
// customers, payments and the stored length agree.
TEST_F(WtParamsTest, LongerAndShorterCustomerCodesInCustomersAndPayments) {
  AddCustomer("0012");
  AddCustomer("0305");
  AddPayment("0012", "20261201");
  AddPayment("0305", "20261202");
  boxes.Queue(KVID_YES);  // "系统参数值不要随意改动…继续吗？"
  ASSERT_TRUE(CWtParamEditor(&db, &params).CheckAndApply(0, WT_CUSTOMER_CODE_LEN, "6"));
  // Two zeros go in front: 0012 becomes 000012. Rtrim drops trailing blanks, so just the code
  // itself is compared.
  EXPECT_EQ(Column("Select Rtrim(KNO) From KH Order By KNO"), QStringList({"000012", "000305"}));
  EXPECT_EQ(Column("Select Rtrim(KNO) From PDS Order By KNO"), QStringList({"000012", "000305"}));
  EXPECT_EQ(Stored(1), "6");
  EXPECT_EQ(params.Int(WT_CUSTOMER_CODE_LEN), 6);

  boxes.Queue(KVID_YES);
  ASSERT_TRUE(CWtParamEditor(&db, &params).CheckAndApply(0, WT_CUSTOMER_CODE_LEN, "3"));
  // The first three characters are cut off: 000012 becomes 012 and 000305 becomes 305. Both are
  // possible because zeros alone are lost.
  EXPECT_EQ(Column("Select Rtrim(KNO) From KH Order By KNO"), QStringList({"012", "305"}));
  EXPECT_EQ(Column("Select Rtrim(KNO) From PDS Order By KNO"), QStringList({"012", "305"}));
  EXPECT_EQ(Stored(1), "3");

  boxes.Clear();
  boxes.Queue(KVID_OK);
  // At length 2 the code 305 would lose its 3, so the change is refused. The refusal is the single
  // box, so the question is not asked first.
  EXPECT_FALSE(CWtParamEditor(&db, &params).CheckAndApply(0, WT_CUSTOMER_CODE_LEN, "2"));
  EXPECT_EQ(boxes.Texts(), QStringList({"客户码长值过小！"}));
  EXPECT_EQ(Column("Select Rtrim(KNO) From KH Order By KNO"), QStringList({"012", "305"}));
  EXPECT_EQ(Stored(1), "3");
}

TEST_F(WtParamsTest, ShorterUnitCodesAreRefusedBelowTheLongestOne) {
  AddUnit("12", "一所");
  AddPayment("0001", "20261201", "102", "12");
  boxes.Queue(KVID_OK);
  // Calls the re-coding directly, without the question. Code 12 has no leading zero to give up, so
  // it cannot shrink to one character.
  EXPECT_FALSE(CWtParamEditor(&db, &params).RecodeUnits(2, 1));
  EXPECT_EQ(boxes.Texts(), QStringList({"客户码长值过小！"}));
  EXPECT_EQ(Text("Select KNO From SFDW"), "12");

  // With 05 in both tables the leading zero can go, and the change to length 1 becomes possible.
  Exec("Update SFDW Set KNO='05'");
  Exec("Update PDS Set SFDW='05'");
  boxes.Clear();
  boxes.Queue(KVID_NO);  // declined: nothing changes
  EXPECT_FALSE(CWtParamEditor(&db, &params).CheckAndApply(0, WT_UNIT_CODE_LEN, "1"));
  EXPECT_EQ(Text("Select KNO From SFDW"), "05");
  EXPECT_EQ(Stored(0), "-");

  boxes.Queue(KVID_YES);
  EXPECT_TRUE(CWtParamEditor(&db, &params).CheckAndApply(0, WT_UNIT_CODE_LEN, "1"));
  EXPECT_EQ(Text("Select KNO From SFDW"), "5");
  // Payments hold the unit code in their SFDW column, which must follow the unit table or they
  // would point to a unit that no longer exists.
  EXPECT_EQ(Text("Select SFDW From PDS"), "5");
  EXPECT_EQ(Stored(0), "1");
}

// Breaks the re-coding at its second table and checks that the first one is taken back as well.
TEST_F(WtParamsTest, ARecodingThatFailsHalfWayChangesNothing) {
  AddCustomer("0012");
  AddPayment("0012", "20261201");
  // The customers are re-coded before the payments. The trigger refuses a payment code longer than
  // 4, so the failure comes once KH has already been changed to 000012.
  Exec("Create Trigger NoLong Before Update On PDS When length(NEW.KNO)>4 Begin Select Raise(Abort,'拒绝'); End");
  boxes.Queue(KVID_YES);  // the question
  boxes.Queue(KVID_OK);   // the failure
  EXPECT_FALSE(CWtParamEditor(&db, &params).CheckAndApply(0, WT_CUSTOMER_CODE_LEN, "6"));
  EXPECT_EQ(boxes.Texts().size(), 2);  // the question, then the failure
  EXPECT_EQ(Text("Select KNO From KH"), "0012");
  EXPECT_EQ(Text("Select KNO From PDS"), "0012");
  EXPECT_EQ(Stored(1), "-");
  // The length in memory must stay at 4 too, or it would no longer fit the codes in the file.
  EXPECT_EQ(params.Int(WT_CUSTOMER_CODE_LEN), 4);
  EXPECT_EQ(db.TransactionDepth(), 0);
}

// The parameter's row that cannot be written is a failure: shown, the value
// held unchanged, and a re-coding taken back with it.
TEST_F(WtParamsTest, AParameterRowTheFileRefusesIsNoSuccess) {
  AddCustomer("0012");
  // Refuses just the inserts of parameter rows, so the re-coding statements themselves can run.
  Exec("Create Trigger NoRow Before Insert On SysCsTab When NEW.Cs=9150 Begin Select Raise(Abort,'拒绝'); End");
  boxes.Queue(KVID_YES);  // the question
  boxes.Queue(KVID_OK);   // the failure
  EXPECT_FALSE(CWtParamEditor(&db, &params).CheckAndApply(1, 0, "0.5"));
  EXPECT_EQ(boxes.Texts().size(), 2);  // the question, then the failure
  EXPECT_DOUBLE_EQ(params.Double(WT_DAILY_LATE_FEE), 0.09);
  boxes.Clear();
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);
  // Here the codes could be changed, but the new length cannot be stored. Both belong to one
  // transaction, so the customer must still be 0012 afterwards.
  EXPECT_FALSE(CWtParamEditor(&db, &params).CheckAndApply(0, WT_CUSTOMER_CODE_LEN, "6"));
  EXPECT_EQ(boxes.Texts().size(), 2);
  EXPECT_EQ(Text("Select KNO From KH"), "0012");
  EXPECT_EQ(params.Int(WT_CUSTOMER_CODE_LEN), 4);
  EXPECT_EQ(Stored(1), "-");
  EXPECT_EQ(db.TransactionDepth(), 0);
}

// The first argument chooses customers or units, followed by the old and new length. From 4 to 6
// two zeros are put in front. From 2 to 1, Mid(KNO,2) starts at the second character and so drops
// one. Equal lengths need no statement.
TEST(WtRecodeStatements, TheJetStatementsOfEachDirection) {
  EXPECT_EQ(WtRecodeStatements(true, 4, 6),
            QStringList({"Update KH Set KNO='00'+KNO", "Update PDS Set KNO='00'+KNO"}));
  EXPECT_EQ(WtRecodeStatements(false, 2, 1),
            QStringList({"Update SFDW Set KNO=Mid(KNO,2)", "Update PDS Set SFDW=Mid(SFDW,2)"}));
  EXPECT_TRUE(WtRecodeStatements(true, 4, 4).isEmpty());
}

// ---- Dialogs ----

namespace {

// The list dialog whose edit dialog is answered by a function.
class AnsweredListDlg : public CWtSysParamDlg {
 public:
  using CWtSysParamDlg::CWtSysParamDlg;
  // Must be set before an edit starts, since calling an empty std::function throws.
  std::function<int(CWtSysParamEditDlg&)> answer;
  // Name and value as the edit dialog received them; it stays empty as long as no edit was
  // started.
  QString startedWith;

 protected:
  // Replaces the running of the edit dialog, so the test can act on it directly. The returned
  // value is what the list dialog sees as its result.
  int RunEditDialog(CWtSysParamEditDlg& dlg) override {
    startedWith = dlg.m_sName + "=" + dlg.m_sValue;
    return answer(dlg);
  }
};

}  // namespace

TEST_F(WtParamsTest, EditDialogTakesItsMaskAndClosesOnlyWhenTheValueIsTaken) {
  CWtSysParamEditDlg dlg(0, 2, CWtParams::Name(0, 2), "1", &db, &params);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "修改系统参数");
  // The minus sign can be typed although negative values are out of range; the check on OK refuses
  // them.
  EXPECT_EQ(dlg.GetValueEdit()->GetInputMask(), "STRING 0123456789-");
  EXPECT_EQ(dlg.GetValueEdit()->GetLimit1(), 8);
  EXPECT_EQ(dlg.GetValueEdit()->text(), "1");

  dlg.GetValueEdit()->setText("7");
  boxes.Queue(KVID_OK);
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());  // out of range: stays open with the typed value
  EXPECT_EQ(dlg.GetValueEdit()->text(), "7");
  EXPECT_EQ(boxes.Texts().size(), 1);

  // A value in range is asked about, stored, and then closes the dialog with IDOK.
  boxes.Queue(KVID_YES);
  dlg.GetValueEdit()->setText("2");
  dlg.OnOK();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(Stored(2), "2");

  CWtSysParamEditDlg dbl(1, 0, CWtParams::Name(1, 0), "0.09", &db, &params);
  dbl.show();
  EXPECT_EQ(dbl.GetValueEdit()->GetInputMask(), "NUMBER");
}

// Goes from the selected row through the edit dialog and the file back to the refilled list.
TEST_F(WtParamsTest, ListDialogEditsTheSelectedRowAndRefills) {
  AnsweredListDlg dlg(&db, &params);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "系统参数表");
  ASSERT_EQ(dlg.GetModel()->rowCount(), 11);
  EXPECT_EQ(dlg.GetModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "参数名");
  EXPECT_EQ(dlg.GetModel()->index(9, 1).data().toString(), "0.09");

  // Stands in for the user: it queues the yes before OnOK, because the question comes up inside
  // that call.
  dlg.answer = [&](CWtSysParamEditDlg& edit) {
    boxes.Queue(KVID_YES);
    edit.show();
    edit.GetValueEdit()->setText("0.1");
    edit.OnOK();
    return edit.result();
  };
  dlg.OnModifyItem();  // nothing selected: nothing happens
  EXPECT_TRUE(dlg.startedWith.isEmpty());

  // Row 9 comes after the nine integers and is the first double, stored under number 100.
  dlg.GetList()->SelectOnly(9);
  dlg.OnOK();  // "&M.修改" edits and keeps the list open
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.startedWith, "日滞纳金(元)=0.09");
  EXPECT_EQ(Stored(100), "0.100000");
  EXPECT_EQ(dlg.GetModel()->index(9, 1).data().toString(), "0.1");
  // The refill must keep the focus and the selection on the edited row, so that the user can go on
  // from there.
  EXPECT_EQ(dlg.GetList()->GetFocusedItem(), 9);
  EXPECT_EQ(dlg.GetList()->GetSelectedItems(), QList<int>({9}));
}

TEST_F(WtParamsTest, ListIsAListControlWithFindKeysAndPrinting) {
  AnsweredListDlg dlg(&db, &params);
  // Each edit is cancelled, so the Enter key can be tested without changing a value.
  dlg.answer = [](CWtSysParamEditDlg&) { return int(IDCANCEL); };
  dlg.show();
  CWtSysParamList* list = dlg.GetList();
  ASSERT_EQ(list->GetColumnCount(), 2);
  EXPECT_EQ(list->GetModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "参数值");
  ASSERT_EQ(list->GetItemCount(), 11);
  EXPECT_EQ(list->GetItemText(1, 0), "客户码长度");
  EXPECT_EQ(list->GetItemText(1, 1), "4");
  EXPECT_EQ(list->GetItemText(10, 1), "");
  EXPECT_TRUE(list->GetExtendedStyle() & LVS_EX_GRIDLINES);

  // New, delete, the clipboard and select all are not offered.
  const QList<int> ids = uitest::ListMenuIds(list);
  for (int id : {ID_NEW_ITEM, ID_DELETE_ITEM, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL})
    EXPECT_FALSE(ids.contains(id)) << id;
  EXPECT_TRUE(ids.contains(ID_MODIFY_ITEM));
  EXPECT_TRUE(ids.contains(ID_FILE_PAGE_SETUP));

  // Find from the keyboard searches the values; F3 goes on to the next one.
  QAbstractItemView* view = list->GetActiveView();
  // The answer is set up before Ctrl+F, which opens the find. The values run 2, 4, 1, 1, 1, 0, so
  // the first match for "0" is row 5. Rows 2 to 4 have a value of 1, and the zeros in the names of
  // rows 2 and 3 do not count.
  uitest::AnswerListFind("0");
  QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(list->GetSelectedItems(), QList<int>({5}));
  QTest::keyClick(view, Qt::Key_F3);
  EXPECT_EQ(list->GetSelectedItems(), QList<int>({6}));

  // Enter opens the selected value; Delete and Ctrl+C do nothing.
  list->SelectOnly(9);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(dlg.startedWith, "日滞纳金(元)=0.09");
  // Puts a known text on the clipboard. If Ctrl+C copied anything from the list, the comparison
  // below would find another text.
  SetClipboardText("其他", 512);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Delete);
  QString clip;
  EXPECT_TRUE(GetClipboardText(clip, 512));
  EXPECT_EQ(clip, "其他");
  // Delete must not remove a parameter from the list.
  EXPECT_EQ(list->GetItemCount(), 11);

  // Ctrl+P prints the rows under the dialog's key.
  const QString pdf = dir + "/params.pdf";
  // The printer object is shared by the whole program, so it is reset before this test and again
  // after it.
  CKvAppPrinter::Instance().Reset();
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  // Set up before Ctrl+P, because the print dialog holds up the key press until it is closed. The
  // ASSERT leaves just this function, not the test.
  uitest::WhenModal([](QWidget* w) {
    ASSERT_TRUE(w);
    static_cast<QDialog*>(w)->accept();
  });
  QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
  const kvtest::PdfText printed = kvtest::ReadPdfText(pdf);
  CKvAppPrinter::Instance().Reset();
  // The eleven rows fit on one page, which carries the dialog's title, the names and the values.
  ASSERT_EQ(printed.pages.size(), 1u);
  const QStringList words = printed.TextsOfPage(0);
  EXPECT_TRUE(words.contains("系统参数表"));
  EXPECT_TRUE(words.contains("交费时间")) << words.join(" ").toStdString();
  EXPECT_TRUE(words.contains("0.09"));
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

// Special print settings: templates of the modules, default layouts written
// when empty, the paper size, the item dialog's checks, restoring defaults
// and the coordinate chart printed to PDF.
#include <gtest/gtest.h>

#include <climits>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "app/kvaccountset.h"
#include "app/kvprintlayoutdlg.h"
#include "data/syscsrecord.h"
#include "support/pdftext.h"
#include "ui/kvedit.h"
#include "ui/kvprinterpaper.h"
#include "yearfixture.h"

namespace {

// The receipt of the fee module: template 9601 with its 21 default items.
class ReceiptModule : public CKvDataType {
 public:
  ReceiptModule() { m_nModuleId = 13; }
  // Offers the template on each call, but writes the default items only on a reset or when 9601
  // itself is asked for.
  void GetPrintTemplates(bool bReset, int nTemplate, QList<int>& ids, QStringList& names,
                         CKvDatabase* pDb) override {
    if (!offer) return;
    ids << 9601;
    names << "收费收据";
    // A call that merely lists templates ends here and leaves the table untouched.
    if (!bReset && nTemplate != 9601) return;
    // The loop below counts to 21, so the number of names and that limit must change together.
    static const char* kNames[] = {
        "收款时间：#wtyt年 #wtmt月 #wtdt日", "上次交费截止时间：#wtyl年 #wtml月", "本次交费起始时间：#wty0年 #wtm0月",
        "本次交费终止时间：#wty1年 #wtm1月", "客户码：#wtkho", "客户名：#wtkha", "客户地址：#wtadr", "客户电话：#wttel",
        "客户身份证号：#wtpid", "客户类别码：#wtlbo", "客户类别名：#wtlba", "收费单位码：#wtsfdwo", "收费单位名：#wtsfdwa",
        "收费员码：#wtopr", "收费员名：#wtopa", "交费月数：#wtmn月", "收费：#wtmy元", "滞纳金：#wtzn元",
        "收费和滞纳金合计：￥#wthjxx", "月收费：#wtdj元／月", "收费和滞纳金合计金额大写：#wthjdx"};
    // Clears the template first, so a second write cannot double the items. This also removes the
    // paper size, stored as item 0, and items the user added.
    pDb->Execute("Delete From SysCsTab Where Cs=9601");
    // For example, i = 0 gives item 1001 with "400 100 14 400 0 0 宋体", and i = 19 gives item 1020
    // at height 2000 with 2000 in the fourth place as well.
    for (int i = 0; i < 21; ++i)
      pDb->Execute("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9601,?,?,?)",
                   {1001 + i, QString::fromUtf8(kNames[i]),
                    QString("400 %1 14 %2 0 0 宋体").arg(100 * (i + 1)).arg(i == 19 ? 2000 : 400)});
    ++defaultsWritten;
  }
  // Lets a test tell defaults written just now from items read back from the table.
  int defaultsWritten = 0;
  // Set to false, the module announces no template at all.
  bool offer = true;
};

class SpecialPrintTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    // The module is handed to app and never deleted by the fixture, which keeps the pointer to
    // read the counter and to set offer.
    receipt = new ReceiptModule;
    app.AddDataType(receipt, nullptr);
    path = yeartest::MakeYearFile(app, dir, 2026);
    ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
    // The printer object is shared by the whole process, so it is reset before and after each
    // test; otherwise a PDF file chosen in one test would still be selected in the next.
    CKvAppPrinter::Instance().Reset();
  }
  void TearDown() override {
    CKvAppPrinter::Instance().Reset();
    YearFileTest::TearDown();
  }
  CKvDatabase* Db() { return app.GetYearDatabase(); }
  // Reads the list's model, not the table, so it shows what the dialog displays and in which
  // order.
  QStringList Numbers(CKvSpecialPrintDlg& dlg) {
    QStringList out;
    for (const CKvPrintItem& i : dlg.m_pList->Model()->Items()) out << QString::number(i.Kind);
    return out;
  }
  // Fills the field dialog's number and presses OK; its result.
  static int SetNumberAndOk(CKvPrintFieldDlg& f, const QString& no) {
    f.m_pNo->setText(no);
    // A refused OK leaves the result at 0, the value a QDialog starts with; callers compare with 0
    // to see the refusal.
    f.OnOK();
    return f.result();
  }

  ReceiptModule* receipt;
  QString path;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(SpecialPrintTest, AnEmptyTemplateGetsItsModulesDefaults) {
  CKvSpecialPrintDlg dlg(Db());
  dlg.OnInitDialog();
  ASSERT_EQ(dlg.m_pTemplates->count(), 1);
  EXPECT_EQ(dlg.m_pTemplates->itemText(0), "9601 收费收据");
  EXPECT_EQ(dlg.m_pList->m_nTemplate, 9601);
  // The template had no items, so opening the dialog made the module write its defaults, exactly
  // once.
  EXPECT_EQ(receipt->defaultsWritten, 1);
  const auto& items = dlg.m_pList->Model()->Items();
  ASSERT_EQ(items.size(), 21);
  EXPECT_EQ(CKvPrintItemModel::RowTexts(items[0]),
            (QStringList{"1001", "收款时间：#wtyt年 #wtmt月 #wtdt日", "(400,100)", "14", "400", "否", "无", "宋体", "0"}));
  // Index 19 is item 1020, the only one written with 2000 instead of 400, which proves that the
  // column shows the item's own value.
  EXPECT_EQ(CKvPrintItemModel::RowTexts(items[19])[4], "2000");
  // No paper row: A4 until a size is saved.
  EXPECT_EQ(dlg.m_pPaper->currentText(), "2100 x 2970 A4纸");
  // The size can be edited only after the paper button is pressed.
  EXPECT_FALSE(dlg.m_pPaper->isEnabled());
  EXPECT_FALSE(dlg.m_pPaperCancel->isVisible());

  // Opening again reads what is stored.
  CKvSpecialPrintDlg again(Db());
  again.OnInitDialog();
  // Still 1: the second dialog found the 21 rows and had no reason to ask for defaults.
  EXPECT_EQ(receipt->defaultsWritten, 1);
}

// Blanks around the x are optional and words after the two numbers are ignored, but a leading sign
// makes the width invalid. A missing length is reported as too small, not as unreadable.
// 4294969296 is 2^32 + 2000, so cutting it to 32 bits would give a believable 2000.
TEST_F(SpecialPrintTest, PaperTexts) {
  struct Case {
    const char* text;
    const char* error;
    int width, length;
  } cases[] = {
      {"2100x2970", "", 2100, 2970},   {" 2000 x 1000 自定义", "", 2000, 1000},
      {"3556 x 2794 宽行打印纸", "", 3556, 2794},
      {"abc", "未录入有效的纸张宽度！", 0, 0}, {"+2100 x 2970", "未录入有效的纸张宽度！", 0, 0},
      {"400 x 3000", "纸张太小！", 0, 0},      {"2100", "纸张太小！", 0, 0},
      {"2100 x 499", "纸张太小！", 0, 0},
      {"2100 x 4294969296", "", 2100, INT_MAX},  // past an int: its end, not 2000 wrapped round
  };
  for (const Case& c : cases) {
    // A refusal must hand out neither number: "400 x 3000" can be read in full, yet both outputs
    // are expected to stay 0.
    int w = 0, l = 0;
    EXPECT_EQ(CKvSpecialPrintDlg::ParsePaperText(QString::fromUtf8(c.text), &w, &l), QString::fromUtf8(c.error)) << c.text;
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(l, c.length) << c.text;
  }
  EXPECT_EQ(CKvSpecialPrintDlg::PaperSizeText(2100, 2970, nullptr), "2100 x 2970 A4纸");
  EXPECT_EQ(CKvSpecialPrintDlg::PaperSizeText(2000, 1000, nullptr), "2000 x 1000 自定义");
}

TEST_F(SpecialPrintTest, EditingThePaperSize) {
  boxes.Queue(KVID_OK);  // 纸张太小！
  CKvSpecialPrintDlg dlg(Db());
  dlg.OnInitDialog();
  // One button serves two steps: the first press starts editing, the next confirms the text.
  dlg.OnPaperButton();
  ASSERT_TRUE(dlg.m_bEditingPaper);
  EXPECT_EQ(dlg.m_pPaperButton->text(), "确认");
  // The list and the template choice are locked meanwhile, so the size being typed still belongs
  // to the template it was opened for.
  EXPECT_FALSE(dlg.m_pList->isEnabled());
  EXPECT_FALSE(dlg.m_pTemplates->isEnabled());

  dlg.m_pPaper->setEditText("400 x 3000");
  dlg.OnPaperButton();
  EXPECT_EQ(boxes.Texts(), QStringList{"纸张太小！"});
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_ICONERROR));
  // A refused size keeps the edit open, so the text can be corrected and confirmed again.
  EXPECT_TRUE(dlg.m_bEditingPaper);

  dlg.m_pPaper->setEditText("2000 x 1000");
  dlg.OnPaperButton();
  EXPECT_FALSE(dlg.m_bEditingPaper);
  // The text is rebuilt from the numbers on saving, which adds the name 自定义 for a size without a
  // name of its own.
  EXPECT_EQ(dlg.m_pPaper->currentText(), "2000 x 1000 自定义");
  // The size is kept as item 0 of the template, width first, then length.
  EXPECT_EQ(QueryText(Db(), "Select CsVal From SysCsTab Where Cs=9601 And CsN=0"), "2000 1000");
  EXPECT_EQ(QueryText(Db(), "Select CsNa From SysCsTab Where Cs=9601 And CsN=0"), "纸张尺寸");

  // Cancel shows the stored size again.
  dlg.OnPaperButton();
  dlg.m_pPaper->setEditText("2100 x 2970");
  dlg.OnPaperCancel();
  EXPECT_EQ(dlg.m_pPaper->currentText(), "2000 x 1000 自定义");
  EXPECT_EQ(dlg.m_pPaperButton->text(), "纸张");

  dlg.OnPaperButton();
  dlg.m_pPaper->setEditText("2100 x 2970");
  dlg.OnPaperButton();
  EXPECT_EQ(dlg.m_pPaper->currentIndex(), 1);
  EXPECT_EQ(dlg.m_pPaper->currentText(), "2100 x 2970 A4纸");
  // Saving a second size replaces item 0 instead of adding another row.
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From SysCsTab Where Cs=9601 And CsN=0"), 1);
}

TEST_F(SpecialPrintTest, ItemDialogNumbersAndChecks) {
  boxes.Queue(KVID_OK);  // 用户自定义字域的序号应不小于1000！
  // Two answers, because the duplicate number is reported twice: for 1005 on a new item and for
  // 1003 on a changed one.
  boxes.Queue(KVID_OK, 2);  // 字域序号重复！
  boxes.Queue(KVID_OK);  // 该字域不存在！
  CKvSpecialPrintDlg dlg(Db());
  dlg.OnInitDialog();
  CKvPrintItemList* list = dlg.m_pList;

  // New items: 1022, then 1023 with the values of the one before.
  QStringList proposed;
  int round = 0;
  // Stands in for running the field dialog modally; the fields are already filled when it is
  // called.
  dlg.m_runFieldDialog = [&](CKvPrintFieldDlg& f) {
    proposed << f.m_pNo->text();
    EXPECT_EQ(f.windowTitle(), "增加打印字域");
    if (++round == 1) {
      EXPECT_EQ(SetNumberAndOk(f, "999"), 0);
      EXPECT_EQ(boxes.Texts().last(), "用户自定义字域的序号应不小于1000！");
      // 1005 is one of the default items 1001 to 1021, so it is taken.
      EXPECT_EQ(SetNumberAndOk(f, "1005"), 0);
      EXPECT_EQ(boxes.Texts().last(), "字域序号重复！");
      EXPECT_EQ(boxes.Calls().last().type, unsigned(KVMB_OK));
      f.m_pNo->setText("1022");
      f.m_pName->setText("备注");
      f.m_pX->setText("123");
      f.m_pFace->setCurrentIndex(1);
      f.m_pItalic->setChecked(true);
      f.OnOK();
      return f.result();
    }
    if (round == 2) {
      EXPECT_EQ(f.m_pX->text(), "123");
      EXPECT_EQ(f.m_pName->text(), "备注");
      f.OnOK();
      return f.result();
    }
    // The third round ends the series of new items. The cast gives this return the type int like
    // the others, as a lambda with a deduced return type requires.
    return int(IDCANCEL);
  };
  ASSERT_TRUE(list->RunCommand(ID_NEW_ITEM));
  // 1021 is the largest default, so 1022 comes first; 1023 and 1024 follow because each accepted
  // item is stored before the next proposal. The refused 999 and 1005 leave no trace.
  EXPECT_EQ(proposed, (QStringList{"1022", "1023", "1024"}));
  // Item 1023 was confirmed untouched, so these are the values typed for 1022: x 123, the 1 for
  // italic, and the face at index 1, 黑体.
  EXPECT_EQ(QueryText(Db(), "Select CsVal From SysCsTab Where Cs=9601 And CsN=1023"), "123 0 14 400 1 0 黑体");
  // The defaults fill rows 0 to 20 and 1022 is row 21, so row 22 is the item added last.
  EXPECT_EQ(list->SelectedRows(), QList<int>{22});

  // Changing 1005: to 1003 is refused, to 1030 moves the row.
  list->SelectRow(4);
  dlg.m_runFieldDialog = [&](CKvPrintFieldDlg& f) {
    EXPECT_EQ(f.windowTitle(), "修改打印字域属性");
    EXPECT_EQ(SetNumberAndOk(f, "1003"), 0);
    EXPECT_EQ(boxes.Texts().last(), "字域序号重复！");
    return SetNumberAndOk(f, "1030");
  };
  list->RunCommand(ID_MODIFY_ITEM);
  // Renumbering moves the row: 1005 is gone and its name is found under 1030.
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From SysCsTab Where Cs=9601 And CsN=1005"), 0);
  EXPECT_EQ(QueryText(Db(), "Select CsNa From SysCsTab Where Cs=9601 And CsN=1030"), "客户码：#wtkho");
  // The selection follows the item to its new place in the list.
  EXPECT_EQ(list->Model()->Items().at(list->SelectedRows().first()).Kind, 1030);

  // An item that vanished meanwhile.
  Db()->Execute("Delete From SysCsTab Where Cs=9601 And CsN=1030");
  bool ran = false;
  // Sets the flag and reports OK; it must never be called, since the missing item is noticed
  // before the dialog would run.
  dlg.m_runFieldDialog = [&](CKvPrintFieldDlg&) { return ran = true, int(IDOK); };
  list->RunCommand(ID_MODIFY_ITEM);
  EXPECT_FALSE(ran);
  EXPECT_EQ(boxes.Texts().last(), "该字域不存在！");

  // A template whose largest item is 7 proposes 1000; a module field keeps
  // its number and name.
  Db()->Execute("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9700,7,'金额','100 100 14 400 0 0 宋体')");
  CKvPrintFieldDlg small(Db(), 9700, 0, true);
  ASSERT_TRUE(small.Prepare());
  // 7 + 1 would be 8, but items added by the user start at 1000, so the proposal is raised to that
  // bound.
  EXPECT_EQ(small.m_pNo->text(), "1000");
  CKvPrintFieldDlg field(Db(), 9700, 7, false);
  ASSERT_TRUE(field.Prepare());
  // A number below 1000 marks a field of the module, whose number and name cannot be edited.
  EXPECT_TRUE(field.m_pNo->isReadOnly());
  EXPECT_TRUE(field.m_pName->isReadOnly());
}

TEST_F(SpecialPrintTest, DeletingAndRestoringDefaults) {
  Db()->Execute("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9601,5,'字段','100 100 14 400 0 0 宋体')");
  Db()->Execute("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9601,1001,'一','100 100 14 400 0 0 宋体')");
  Db()->Execute("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(9601,1002,'二','100 200 14 400 0 0 宋体')");
  CKvSpecialPrintDlg dlg(Db());
  dlg.OnInitDialog();
  CKvPrintItemList* list = dlg.m_pList;
  ASSERT_EQ(Numbers(dlg), (QStringList{"5", "1001", "1002"}));
  // The three rows were there before the dialog opened, so the template was not empty and no
  // defaults were written over them.
  EXPECT_EQ(receipt->defaultsWritten, 0);

  // Row 0 is item 5, a field of the module, which may not be deleted.
  list->SelectRow(0);
  EXPECT_FALSE(list->IsCommandAllowed(ID_DELETE_ITEM));
  // One module field in the selection is enough to refuse the command for the whole selection.
  list->selectAll();
  EXPECT_FALSE(list->IsCommandAllowed(ID_DELETE_ITEM));
  list->SelectRow(2);
  ASSERT_TRUE(list->RunCommand(ID_DELETE_ITEM));
  EXPECT_EQ(Numbers(dlg), (QStringList{"5", "1001"}));
  // The deleted row 2 was the last, so the selection falls back to row 1, the new last one.
  EXPECT_EQ(list->SelectedRows(), QList<int>{1});
  EXPECT_TRUE(boxes.Calls().isEmpty());

  boxes.Queue(KVID_NO);
  list->RunCommand(kvspecial::kRestoreDefaults);
  EXPECT_EQ(boxes.Texts(), QStringList{"真的要恢复默认值值？"});
  // Answering No leaves both remaining items in place.
  EXPECT_EQ(Numbers(dlg).size(), 2);
  boxes.Queue(KVID_YES);
  list->RunCommand(kvspecial::kRestoreDefaults);
  EXPECT_EQ(Numbers(dlg).size(), 21);
  // Item 5 would sort before 1001, so this also shows that the restore removed it rather than
  // adding the defaults beside it.
  EXPECT_EQ(Numbers(dlg).first(), "1001");
}

TEST_F(SpecialPrintTest, NoTemplateAllowsNoCommand) {
  receipt->offer = false;
  CKvSpecialPrintDlg dlg(Db());
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_pTemplates->count(), 0);
  // -1 marks a list without a template.
  EXPECT_EQ(dlg.m_pList->m_nTemplate, -1);
  EXPECT_EQ(dlg.m_pList->Model()->rowCount(), 0);
  // The casts give the braced list one element type, without which the loop would not compile.
  for (int id : {ID_NEW_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM, int(kvspecial::kPrintChart),
                 int(kvspecial::kRestoreDefaults)})
    EXPECT_FALSE(dlg.m_pList->IsCommandAllowed(id)) << id;
  dlg.OnPaperButton();
  // With no template to store a size for, the paper button does not start an edit.
  EXPECT_FALSE(dlg.m_bEditingPaper);
}

TEST_F(SpecialPrintTest, CoordinateChartMatchesItemCoordinates) {
  const QString pdfPath = dir + "/chart.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdfPath);
  CKvSpecialPrintDlg dlg(Db());
  dlg.OnInitDialog();
  ASSERT_TRUE(dlg.m_pList->RunCommand(kvspecial::kPrintChart));
  const kvtest::PdfText pdf = kvtest::ReadPdfText(pdfPath);
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(pdf.pages.size(), 1u);
  // Lengths are in tenths of a millimetre, so A4 is 2100 by 2970 and the tolerance of 10 is one
  // millimetre.
  EXPECT_NEAR(pdf.pages[0].WidthTenths(), 2100, 10);
  EXPECT_NEAR(pdf.pages[0].HeightTenths(), 2970, 10);
  // Each value is printed twice: on the vertical scale at x 0, y = value - 10,
  // and (up to 2000) on the horizontal one at x = value - 20, y 20.
  for (int v = 200; v <= 2400; v += 200) {
    // The same number occurs at two places, so the loop looks at all words and notes each place
    // separately. For v = 200 it expects one near (0, 190) and one near (180, 20).
    bool vertical = false, horizontal = false;
    for (const kvtest::PdfWord& w : pdf.words) {
      if (w.text != QString::number(v)) continue;
      if (std::abs(w.Left() - 0) < 10 && std::abs(w.Top() - (v - 10)) < 10) vertical = true;
      if (std::abs(w.Left() - (v - 20)) < 10 && std::abs(w.Top() - 20) < 10) horizontal = true;
    }
    EXPECT_TRUE(vertical) << v;
    // Comparing with v <= 2000 checks both directions: 2200 and 2400 must be missing from the
    // horizontal scale, as they lie beyond the page width of 2100.
    EXPECT_EQ(horizontal, v <= 2000) << v;
  }
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

}  // namespace

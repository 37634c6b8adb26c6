#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QTreeView>

#include "app/kvformrows.h"
#include "formsfixture.h"
#include "framework/kvcommands.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "ui/listtestutil.h"
#include "ui/kvprintformat.h"
#include "util/kvclipboard.h"
#include "util/kvgbk.h"

namespace {

using formstest::FormsTest;
using formstest::Store;

class TemplateListTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    logic.Refill();
  }
  void Select(const QList<QPair<int, int>>& keys) {
    QList<int> items;
    for (const auto& k : keys) items.append(logic.FindItem(k.first, k.second));
    logic.SetSelection(items);
  }
  QStringList Names() {
    QStringList out;
    for (int i = 0; i < logic.GetItemCount(); ++i) out << logic.GetItemTexts(i).join('|');
    return out;
  }
  QList<QPair<int, int>> SelectedKeys() {
    QList<QPair<int, int>> out;
    for (int i : logic.GetSelection())
      out.append({logic.GetItemTemplate(i)->m_nModuleId, logic.GetItemEntry(i)->nEntryId});
    return out;
  }
  long Rows(int flag, int form) {
    return QueryLong(Db(), "Select Count(*) From KvFormList Where nFlag=? And nForm=?", {flag, form});
  }
  QString OtherFile(int yearNo = 2025) {
    const QString path = yeartest::MakeYearFile(app, dir, yearNo);
    return path;
  }

  CKvTemplateListLogic logic{50};
};

TEST_F(TemplateListTest, RefillListsEntriesAndStoredCopiesWithRights) {
  Store(Db(), 501, 0, "测试表");
  Store(Db(), 501, 2, "\t每页合计表");
  Store(Db(), 501, 3, "不列出");
  Db()->Execute("Update KvFormList Set nOpen=0 Where nFlag=501 And nForm=3");
  Store(Db(), 502, 1, "不能复制");  // a template without copies lists none
  GrantRights({"5002"});
  logic.Refill();
  EXPECT_EQ(Names(), QStringList({"测试表|501|0|测试表", "每页合计表|501|2|每页合计表", "固定表|502|0|固定的表"}));
  EXPECT_FALSE(logic.IsItemChecked(0));
  EXPECT_FALSE(logic.IsItemChecked(1));
  EXPECT_TRUE(logic.IsItemChecked(2));
  EXPECT_EQ(logic.GetItemEntry(1)->nUserCopy, 1);
  EXPECT_EQ(logic.GetItemEntry(1)->sCode, "5001");  // a copy takes the last entry's right and icon
  EXPECT_EQ(logic.GetIconIds(), QList<int>({131, 131, 132}));
  // Copies are rebuilt, not added twice.
  logic.Refill();
  EXPECT_EQ(logic.GetItemCount(), 3);

  // Check boxes: refused while not refilling.
  EXPECT_FALSE(logic.AllowItemChange(true, 1));
  EXPECT_FALSE(logic.AllowItemChange(true, 2));
  EXPECT_TRUE(logic.AllowItemChange(false, 0));

  // Command rules.
  Select({{502, 0}});
  EXPECT_FALSE(logic.IsCommandAllowed(kCmdNewItem));  // open-only
  EXPECT_TRUE(logic.IsCommandAllowed(kCmdOpenItem));
  EXPECT_FALSE(logic.IsCommandAllowed(kCmdAddTemplate));  // no copies
  EXPECT_FALSE(logic.IsCommandAllowed(kCmdDeleteItem));
  EXPECT_FALSE(logic.IsCommandAllowed(kCmdCut));
  Select({{501, 2}});
  EXPECT_FALSE(logic.IsCommandAllowed(kCmdOpenItem));  // no right
  EXPECT_TRUE(logic.IsCommandAllowed(kCmdDeleteItem));
  Select({{501, 0}, {502, 0}});
  EXPECT_TRUE(logic.IsCommandAllowed(kCmdDeleteItem));
  EXPECT_FALSE(logic.IsCommandAllowed(kCmdNewItem));
}

TEST_F(TemplateListTest, TheWidgetShowsTheRightsAsFixedCheckBoxes) {
  QWidget parent;
  CKvTemplateList list;
  ASSERT_TRUE(list.Create(&parent, 50));
  EXPECT_EQ(list.GetViewStyle(), LVS_ICON);
  GrantRights({"5002"});
  list.Refill();
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetModel()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "功能说明");
  EXPECT_FALSE(list.IsItemChecked(0));
  EXPECT_TRUE(list.IsItemChecked(1));
  // A click on a check box changes nothing.
  const QModelIndex box = list.GetModel()->index(0, 0);
  EXPECT_FALSE(list.GetModel()->setData(box, Qt::Checked, Qt::CheckStateRole));
  EXPECT_FALSE(list.IsItemChecked(0));
}

TEST_F(TemplateListTest, TheListControlsMenuFindAndKeysWorkOnTheEntries) {
  kvtest::MessageBoxRecorder boxes;
  Store(Db(), 501, 1, "甲表");
  Store(Db(), 501, 2, "乙表");
  QWidget parent;
  CKvTemplateList list;
  ASSERT_TRUE(list.Create(&parent, 50));
  list.Refill();
  ASSERT_EQ(list.GetColumnCount(), 4);
  ASSERT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(list.GetItemText(2, 0), "乙表");
  EXPECT_EQ(list.GetItemText(3, 3), "固定的表");
  EXPECT_EQ(list.GetModel()->Image(3), 3);  // item i shows the i-th icon

  // Modify and cut leave the menu; the template's own entries stand where cut stood.
  list.SelectOnly(1);
  EXPECT_EQ(uitest::ListMenuIds(&list).mid(0, 14),
            QList<int>({kCmdNewItem, kCmdOpenItem, kCmdDeleteItem, 0, kCmdAddTemplate, kCmdDocProperties,
                        kCmdExportStructures, kCmdImportStructures, 0, kCmdRenameModule, kCmdCloseTemplateBox, 0,
                        kCmdCopy, kCmdPaste}));

  // Find from the keyboard searches the template numbers; F3 goes on and wraps.
  list.ClearSelection();
  QAbstractItemView* view = list.GetActiveView();
  uitest::AnswerListFind("501");
  QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(list.GetSelectedItems(), QList<int>({1}));
  QTest::keyClick(view, Qt::Key_F3);
  EXPECT_EQ(list.GetSelectedItems(), QList<int>({2}));
  QTest::keyClick(view, Qt::Key_F3);
  EXPECT_EQ(list.GetSelectedItems(), QList<int>({0}));
  EXPECT_TRUE(boxes.Texts().isEmpty());

  // Ctrl+C puts the selected entries on the clipboard in the list's form.
  list.SelectOnly(1);
  list.SelectItem(2);
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  QString text;
  ASSERT_TRUE(GetClipboardText(text, kTemplateListClipFormat));
  EXPECT_EQ(text, "复制" + Db()->GetName() + "\n501 1\n501 2\n");

  // Delete with a registered entry alone selected does nothing; with a copy it asks.
  list.SelectOnly(0);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_TRUE(boxes.Texts().isEmpty());
  list.SelectOnly(2);
  boxes.Queue(KVID_YES);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(boxes.Texts(), QStringList({"真的要删除文档模扳吗？"}));
  EXPECT_EQ(Rows(501, 2), 0);
  EXPECT_EQ(list.GetItemCount(), 3);

  // The view styles of the menu.
  EXPECT_TRUE(list.OnCmdMsg(ID_VIEW_DETAILS));
  EXPECT_EQ(list.GetViewStyle(), LVS_REPORT);
  EXPECT_EQ(list.GetActiveView(), static_cast<QAbstractItemView*>(list.GetReportView()));
}

TEST_F(TemplateListTest, AddCopy) {
  kvtest::MessageBoxRecorder boxes;
  Select({{501, 0}});
  // The last entry was never stored: nothing, and no message.
  EXPECT_FALSE(logic.AddTemplateCopy());
  EXPECT_TRUE(boxes.Texts().isEmpty());

  Store(Db(), 501, 0, "测试表", 17);
  logic.Refill();
  Select({{501, 0}});
  ASSERT_TRUE(logic.AddTemplateCopy());
  EXPECT_EQ(Names().value(1), "复件_测试表|501|1|复件_测试表");
  EXPECT_EQ(SelectedKeys(), (QList<QPair<int, int>>{{501, 1}}));
  CKvPrintFormat format;
  format.Load(Db(), 501, "1");
  EXPECT_EQ(format.FieldWidths, QList<int>({17}));
  // A copy of a copy keeps one prefix.
  ASSERT_TRUE(logic.AddTemplateCopy());
  EXPECT_EQ(Names().value(2), "复件_测试表|501|2|复件_测试表");
  EXPECT_EQ(LogNotes(14), QStringList({"增加文档模板：复件_测试表", "增加文档模板：复件_测试表"}));

  // A form stored but not listed keeps its number: the copy takes the next one.
  Store(Db(), 501, 5, "隐藏");
  Db()->Execute("Update KvFormList Set nOpen=0 Where nFlag=501 And nForm=5");
  ASSERT_TRUE(logic.AddTemplateCopy());
  EXPECT_EQ(SelectedKeys(), (QList<QPair<int, int>>{{501, 6}}));
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=5"), "隐藏");

  // Without the right nothing is added.
  GrantRights({});
  logic.Refill();
  Select({{501, 0}});
  EXPECT_FALSE(logic.AddTemplateCopy());
}

TEST_F(TemplateListTest, DeleteRemovesOnlyUserCopies) {
  kvtest::MessageBoxRecorder boxes;
  Store(Db(), 501, 0, "测试表");
  Store(Db(), 501, 1, "复件_测试表");
  CKvPrintFormat format;
  format.Save(Db(), 501, "1");
  Store(Db(), 501, 2, "第二");
  logic.Refill();
  Select({{501, 0}, {501, 1}, {502, 0}});
  boxes.Queue(KVID_NO);
  logic.DeleteSelected();
  EXPECT_EQ(Rows(501, 1), 1);
  boxes.Queue(KVID_YES);
  logic.DeleteSelected();
  EXPECT_EQ(boxes.Texts(), QStringList({"真的要删除文档模扳吗？", "真的要删除文档模扳吗？"}));
  EXPECT_EQ(Rows(501, 1), 0);
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KVPAGESET Where nFlag=501 And SFIELDMODE='1'"), 0);
  EXPECT_EQ(Rows(501, 0), 1);
  EXPECT_EQ(Rows(501, 2), 1);
  EXPECT_EQ(SelectedKeys(), (QList<QPair<int, int>>{{501, 0}, {502, 0}}));
  EXPECT_EQ(LogNotes(14), QStringList({"删除文档模板：复件_测试表"}));

  // A copy the operator has no right to stays.
  GrantRights({});
  logic.Refill();
  Select({{501, 2}});
  boxes.Queue(KVID_YES);
  logic.DeleteSelected();
  EXPECT_EQ(Rows(501, 2), 1);
}

TEST_F(TemplateListTest, CopyAndPasteWithinOneFile) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 系统不能产生该种文档模扳(502-0)的复件！
  boxes.Queue(KVID_OK);  // 源文档模板(501-44)尚未存在盘，无法粘帖！
  boxes.Queue(KVID_OK);  // 系统不能接受该种文档模扳：503-0！
  Store(Db(), 501, 0, "测试表");
  Store(Db(), 501, 1, "甲");
  Store(Db(), 501, 2, "复件_乙");
  logic.Refill();
  Select({{501, 0}, {501, 1}, {501, 2}});
  ASSERT_TRUE(logic.CopyToClipboard());
  QString text;
  ASSERT_TRUE(GetClipboardText(text, kTemplateListClipFormat));
  EXPECT_EQ(text, "复制" + Db()->GetName() + "\n501 0\n501 1\n501 2\n");

  logic.Paste();
  EXPECT_TRUE(boxes.Texts().isEmpty());
  EXPECT_EQ(SelectedKeys(), (QList<QPair<int, int>>{{501, 3}, {501, 4}, {501, 5}}));
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=3"), "复件_测试表");
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=5"), "复件_乙");
  EXPECT_EQ(LogNotes(14).size(), 3);
  EXPECT_TRUE(LogNotes(14)[0].startsWith("从" + Db()->GetName() + "粘贴文档模板："));

  // A template without copies refuses a paste within one file.
  Store(Db(), 502, 0, "固定表");
  SetClipboardText("复制" + Db()->GetName() + "\n502 0\n", kTemplateListClipFormat);
  logic.Paste();
  EXPECT_EQ(boxes.Texts(), QStringList({"系统不能产生该种文档模扳(502-0)的复件！"}));
  // A form that is not stored.
  boxes.Clear();
  SetClipboardText("复制" + Db()->GetName() + "\n501 44\n", kTemplateListClipFormat);
  logic.Paste();
  EXPECT_EQ(boxes.Texts(), QStringList({"源文档模板(501-44)尚未存在盘，无法粘帖！"}));
  boxes.Clear();
  SetClipboardText("复制" + Db()->GetName() + "\n503 0\n", kTemplateListClipFormat);
  Store(Db(), 503, 0, "别的模块");
  logic.Paste();
  EXPECT_EQ(boxes.Texts(), QStringList({"系统不能接受该种文档模扳：503-0！"}));
}

TEST_F(TemplateListTest, PasteFromAnotherFile) {
  kvtest::MessageBoxRecorder boxes;
  Store(Db(), 501, 0, "测试表");
  logic.Refill();
  const QString other = OtherFile();
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, other));
    Store(&db, 501, 7, "外来表", 33);
    Store(&db, 501, 0, "外来的测试表");
  }
  // Stored here already but not listed: replaced whole, one row for the key.
  Store(Db(), 501, 7, "旧的");
  Db()->Execute("Update KvFormList Set nOpen=0 Where nFlag=501 And nForm=7");
  logic.Refill();

  SetClipboardText("复制" + other + "\n501 7\n", kTemplateListClipFormat);
  logic.Paste();
  EXPECT_TRUE(boxes.Texts().isEmpty());
  EXPECT_EQ(Rows(501, 7), 1);
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=7"), "外来表");
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KvFormFormula Where nFlag=501 And nForm=7"), 1);
  CKvPrintFormat format;
  format.Load(Db(), 501, "7");
  EXPECT_EQ(format.FieldWidths, QList<int>({33}));
  EXPECT_EQ(SelectedKeys(), (QList<QPair<int, int>>{{501, 7}}));

  // An entry that exists here: asked; No keeps it, Yes replaces it.
  SetClipboardText("复制" + other + "\n501 0\n", kTemplateListClipFormat);
  boxes.Queue(KVID_NO);
  logic.Paste();
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=0"), "测试表");
  boxes.Queue(KVID_YES);
  logic.Paste();
  EXPECT_EQ(boxes.Texts(), QStringList({"〔测试表〕已存在，覆盖吗？", "〔测试表〕已存在，覆盖吗？"}));
  EXPECT_EQ(Rows(501, 0), 1);
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=0"), "外来的测试表");

  // A computed column whose range reaches past the form's columns (the
  // column editor leaves one behind when a column is hidden later): pasted
  // as it is, the column named. Widths and decimals past 32 bits arrive at
  // the column editor's most, never as their low bits (100: width 1; 2).
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, other));
    Store(&db, 501, 8, "旧表");
    db.Execute("Update KvFormFormula Set nType=100,sFormula='合计/NUMBER/RIGHT/12/0/#c1:2000000000',"
               "nFact=4294967396,nMore=4294967298 Where nFlag=501 And nForm=8");
  }
  boxes.Clear();
  SetClipboardText("复制" + other + "\n501 8\n", kTemplateListClipFormat);
  boxes.Queue(KVID_OK);
  logic.Paste();
  EXPECT_EQ(boxes.Texts(), QStringList{"旧表\n\n　　栏“合计”：栏公式：“#c1:2000000000”\n　　公式中的栏范围超界！"
                                       "\n　　已粘帖，所列的栏不计算。"});
  EXPECT_EQ(Rows(501, 8), 1);
  EXPECT_EQ(QueryLong(Db(), "Select nFact From KvFormFormula Where nFlag=501 And nForm=8"),
            kFormColumnWidthMax * 100 + kFormColumnWidthMax);
  EXPECT_EQ(QueryLong(Db(), "Select nMore From KvFormFormula Where nFlag=501 And nForm=8"), kFormDecimalsMax);

  // A computed column whose ranges cannot be written out within the bound
  // of a formula: refused in the column editor's words, nothing stored.
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, other));
    CFormDefine def;
    def.Bind(&db, 501, 9);
    def.sTitle = "坏表";
    def.nOpen = 1;
    def.nTopNum = 1;
    CFormFormula c;
    c.Set(100, 1010, 0, 2, "栏/NUMBER/RIGHT");
    for (int i = 0; i < 900; ++i) def.m_columns.append(c);
    c.sFormula = "合计/NUMBER/RIGHT/12/0/" + QString("#c1:900+").repeated(16) + "0";
    def.m_columns.append(c);
    CKvPrintFormat format;
    def.StoreForm(&format);
  }
  boxes.Clear();
  SetClipboardText("复制" + other + "\n501 9\n", kTemplateListClipFormat);
  boxes.Queue(KVID_OK);
  logic.Paste();
  EXPECT_EQ(boxes.Texts(), QStringList{"坏表\n\n　　栏公式：“" + QString("#c1:900+").repeated(16) +
                                       "0”\n　　栏范围展开后超过65536个字符！\n　　不能粘帖！"});
  EXPECT_EQ(Rows(501, 9), 0);

  // A descriptor past the bytes a stored one holds (a file whose schema
  // does not bound it): refused whole in the column editor's words, never
  // with the engine's refusal of the statement.
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, other));
    db.Execute("Drop Table KvFormFormula");
    db.Execute("Create Table KvFormFormula(nFlag Long,nForm Long,nCol Long,nType Long,nFact Long,nLess Long,"
               "nMore Long,sFormula Char(400))");
    Store(&db, 501, 10, "长表");
    db.Execute("Update KvFormFormula Set sFormula='合\\计/NUMBER/RIGHT/12/2/" + QString("#c1+").repeated(60) +
               "0' Where nFlag=501 And nForm=10");
  }
  boxes.Clear();
  SetClipboardText("复制" + other + "\n501 10\n", kTemplateListClipFormat);
  boxes.Queue(KVID_OK);
  logic.Paste();
  EXPECT_EQ(boxes.Texts(), QStringList{"长表\n\n　　栏“合计”：公式长度超界！\n　　不能粘帖！"});
  EXPECT_EQ(Rows(501, 10), 0);
}

// A form of another data file pastes whole or not at all, the form here
// under its key staying as it was: a descriptor of exactly the bytes a
// stored one holds arrives; a form whose column table cannot be read (a
// column of it renamed) or one holding a text past its column's width (a
// file whose schema does not bound it) is refused whole and named in words,
// never with the engine's message.
TEST_F(TemplateListTest, AFormOfAnotherFilePastesWholeOrNotAtAll) {
  kvtest::MessageBoxRecorder boxes;
  const QString descriptor = "合计/NUMBER/RIGHT/12/0/#c1" + QString("+#c1").repeated(43) + "+0";
  ASSERT_EQ(kvgbk::Length(descriptor), kKvDescriptorBytes);
  const QString other = OtherFile();
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, other));
    Store(&db, 501, 11, "满表");
    db.Execute("Update KvFormFormula Set sFormula=? Where nFlag=501 And nForm=11", {descriptor});
  }
  SetClipboardText("复制" + other + "\n501 11\n", kTemplateListClipFormat);
  logic.Paste();
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(QueryText(Db(), "Select sFormula From KvFormFormula Where nFlag=501 And nForm=11"), descriptor);

  // The forms here under the keys the damaged ones are pasted to.
  Store(Db(), 501, 12, "本表一");
  Store(Db(), 501, 13, "本表二");
  logic.Refill();
  const auto formRows = [this] {
    QStringList rows;
    for (const char* table : {"KvFormList", "KvFormFormula", "KvFormTopWord", "KvFormHeadNote"})
      rows << QString::number(
          QueryLong(Db(), QString("Select Count(*) From %1 Where nFlag=501 And nForm In (12,13)").arg(table)));
    return rows.join('|') + '|' +
           QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=12") + '|' +
           QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=13");
  };
  const QString kept = formRows();
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, other));
    Store(&db, 501, 13, "宽表");
    db.Execute("Drop Table KvFormTopWord");
    db.Execute("Create Table KvFormTopWord(nFlag Long,nForm Long,nCol1 Long,nRow1 Long,nCol2 Long,nRow2 Long,"
               "sWords Char(400))");
    db.Execute("Insert Into KvFormTopWord(nFlag,nForm,nCol1,nRow1,nCol2,nRow2,sWords) Values(501,13,1,1,1,1,?)",
               {QString("宽").repeated(51)});
  }
  const QString renamed = OtherFile(2024);
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, renamed));
    Store(&db, 501, 12, "坏表");
    db.Execute("Drop Table KvFormFormula");
    db.Execute("Create Table KvFormFormula(nFlaX Long,nForm Long,nCol Long,nType Long,nFact Long,nLess Long,"
               "nMore Long,sFormula Char(200))");
    db.Execute("Insert Into KvFormFormula Values(501,12,0,101,1010,0,2,'数量/NUMBER/RIGHT')");
  }
  boxes.Queue(KVID_YES);  // 〔本表二〕已存在，覆盖吗？
  boxes.Queue(KVID_OK);
  SetClipboardText("复制" + other + "\n501 13\n", kTemplateListClipFormat);
  logic.Paste();
  boxes.Queue(KVID_OK);
  SetClipboardText("复制" + renamed + "\n501 12\n", kTemplateListClipFormat);
  logic.Paste();
  EXPECT_EQ(boxes.Texts(), QStringList({"〔本表二〕已存在，覆盖吗？",
                                        "宽表\n\n　　文档结构中有超出栏宽的内容，无法保存！\n　　不能粘帖！",
                                        "本表一\n\n　　文档结构已损坏！\n　　不能粘帖！"}));
  EXPECT_EQ(formRows(), kept);
}

TEST_F(TemplateListTest, APathFromTheClipboardMustBeADataFile) {
  kvtest::MessageBoxRecorder boxes;
  const QString other = OtherFile();
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, other));
    Store(&db, 501, 7, "外来表");
  }
  QStringList notYears = {kvtest::YearLocation(dir, "missing.wtd"), dir};
  if (!kvtest::YearsOnServer()) {  // a data file under another name
    const QString renamed = dir + "/copy.txt";
    ASSERT_TRUE(QFile::copy(other, renamed));
    notYears.prepend(renamed);
  }
  for (const QString& path : notYears) {
    boxes.Clear();
    boxes.Queue(KVID_OK);  // 源文档模板(501-7)尚未存在盘，无法粘帖！
    SetClipboardText("复制" + path + "\n501 7\n", kTemplateListClipFormat);
    logic.Paste();
    EXPECT_EQ(boxes.Texts(), QStringList({"源文档模板(501-7)尚未存在盘，无法粘帖！"})) << path.toStdString();
  }
  EXPECT_EQ(Rows(501, 7), 0);
  // Text that is not the list's form is no paste at all.
  boxes.Clear();
  SetClipboardText("其他" + other + "\n501 7\n", kTemplateListClipFormat);
  logic.Paste();
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(TemplateListTest, ImportAnsweringNoMakesCopies) {
  kvtest::MessageBoxRecorder boxes;
  Store(Db(), 501, 0, "测试表");
  Store(Db(), 501, 1, "复件_测试表");
  logic.Refill();
  CKvDatabase from;
  ASSERT_TRUE(OpenDataFile(&from, OtherFile()));
  Store(&from, 501, 0, "导入零");
  Store(&from, 501, 1, "导入一");
  Store(&from, 501, 9, "导入九");
  Store(&from, 502, 0, "导入固定");
  boxes.Queue(KVID_NO);
  boxes.Queue(KVID_NO);
  boxes.Queue(KVID_CANCEL);  // 502-0 exists and is skipped
  ASSERT_TRUE(logic.ImportStructures(&from, Db()));
  EXPECT_EQ(boxes.Texts(), QStringList({"测试表\n\n　　已存在，覆盖吗？", "复件_测试表\n\n　　已存在，覆盖吗？",
                                        "固定表\n\n　　已存在，覆盖吗？"}));
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=2"), "导入零");
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=3"), "导入一");
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=9"), "导入九");
  EXPECT_EQ(Rows(502, 0), 0);
  EXPECT_EQ(logic.FindItem(501, 9), 4);

  // Yes replaces the stored form of the key whole: every form of the file
  // is there now, the copy made by No among them.
  boxes.Clear();
  boxes.Queue(KVID_YES, 4);
  ASSERT_TRUE(logic.ImportStructures(&from, Db()));
  EXPECT_EQ(boxes.Texts().size(), 4) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Rows(501, 0), 1);
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=0"), "导入零");
  EXPECT_EQ(QueryLong(Db(), "Select nOpen From KvFormList Where nFlag=501 And nForm=0"), 0);

  CKvDatabase empty;
  ASSERT_TRUE(OpenDataFile(&empty, OtherFile(2024)));
  boxes.Clear();
  boxes.Queue(KVID_OK);
  EXPECT_FALSE(logic.ImportStructures(&empty, Db()));
  EXPECT_EQ(boxes.Texts(), QStringList({"没有可载入的文档结构！"}));
}

TEST_F(TemplateListTest, ExportCopiesTheSelectedStoredForms) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 没有卸出文档结构！
  CKvDatabase to;
  ASSERT_TRUE(OpenDataFile(&to, OtherFile()));
  Select({{501, 0}});
  EXPECT_FALSE(logic.ExportStructures(Db(), &to));
  EXPECT_EQ(boxes.Texts(), QStringList({"没有卸出文档结构！"}));
  Store(Db(), 501, 0, "测试表", 21);
  Select({{501, 0}, {502, 0}});
  EXPECT_TRUE(logic.ExportStructures(Db(), &to));
  EXPECT_EQ(QueryText(&to, "Select sFna From KvFormList Where nFlag=501 And nForm=0"), "测试表");
  CKvPrintFormat format;
  format.Load(&to, 501, "0");
  EXPECT_EQ(format.FieldWidths, QList<int>({21}));
}

}  // namespace

// The document properties: the header-block warnings, the form-number
// checks, storing (and renumbering) a definition, and the page texts and
// clipboard lines.
#include <gtest/gtest.h>

#include "data/syscsrecord.h"
#include "forms/kvpublicedit.h"
#include "forms/kvpublicsheet.h"
#include "formsfixture.h"
#include "ui/kvprintformat.h"

namespace {

using formstest::FormsTest;
using formstest::TestFormDoc;

CFormTopWord Block(int c1, int r1, int c2, int r2) {
  CFormTopWord b;
  b.Set(c1, r1, c2, r2, "块");
  return b;
}

// Gives a header of six cells, two visible columns by three rows, against which the block checks
// count.
CFormDefine TwoColumnsThreeRows() {
  CFormDefine def;
  def.nTopNum = 3;
  CFormFormula c;
  c.Set(100, 1010, 0, 0, "甲/NUMBER/RIGHT/11/0/");
  def.m_columns = {c, c};
  // The list already holds its own copies of c, so hiding c here leaves the first two columns
  // visible.
  c.nType = 0;  // hidden: no cell of the header
  def.m_columns.append(c);
  return def;
}

}  // namespace

TEST(PublicSheet, HeaderBlockWarnings) {
  CFormDefine def = TwoColumnsThreeRows();
  QString warning;
  def.m_blocks = {Block(1, 1, 2, 2), Block(1, 3, 1, 3)};  // five cells of six
  EXPECT_FALSE(KvCheckHeaderBlocks(def, &warning));
  EXPECT_EQ(warning, "警告：栏头单元块未定义完备！ 存盘吗？");
  // The areas add up to 4 + 1 + 1 = 6, the full cell count, although cell (2,3) is uncovered.
  // Comparing areas alone would pass this, so duplicates need a check of their own.
  def.m_blocks = {Block(1, 1, 2, 2), Block(1, 3, 1, 3), Block(1, 3, 1, 3)};
  EXPECT_FALSE(KvCheckHeaderBlocks(def, &warning));
  EXPECT_EQ(warning, "警告：栏头单元格定义存在重复矩形块！！ 存盘吗？");
  // The left column 2 lies right of the right column 1; the warning names the corners of the
  // offending block.
  def.m_blocks = {Block(2, 1, 1, 3)};
  EXPECT_FALSE(KvCheckHeaderBlocks(def, &warning));
  EXPECT_EQ(warning, "警告：栏头单元格定义存在不合适的矩形块\n左上角(2,1)，右下角(1,3)！！\n存盘吗？");
  def.m_blocks = {Block(1, 1, 2, 2), Block(1, 3, 2, 3)};
  EXPECT_TRUE(KvCheckHeaderBlocks(def, &warning));
  // The minimum is the lowest row that a block reaches; with no blocks it is 1, not 0.
  EXPECT_EQ(KvHeaderRowsMinimum(def), 3);
  def.m_blocks.clear();
  EXPECT_EQ(KvHeaderRowsMinimum(def), 1);
}

TEST(PublicSheet, PageTextsAndClipboardLines) {
  CFormFormula c;
  // 1208 packs display width 12 and edit width 8. In the descriptor, 22 is the sum rule followed
  // by the column kind, both 2, and 5 is the scale, shown as 十万倍.
  c.Set(101, 1208, 1, 3, "金额/NUMBER/RIGHT/22/5/#c1*2");
  EXPECT_EQ(KvColumnListTexts(c, 0).join('|'), "1|金额|#c1*2|运算栏|数值|居右|12|8|1|3|十万倍|√→");
  c.Set(100, 1010, 0, 0, "名称/MDBSTRING//00/4/");
  // The first text is the index plus one. An empty alignment shows as 居左, kind 0 as 固定栏, and sum 0
  // as an empty last text.
  EXPECT_EQ(KvColumnListTexts(c, 4).join('|'), "5|名称||固定栏|文字|居左|10|10|0|0|万倍|");

  CFormTopWord b = Block(1, 2, 3, 2);
  EXPECT_EQ(KvBlockListTexts(b).join('|'), "块|(1,2)|(3,2)");
  // Each block takes two lines, the caption and then its four coordinates, and the parser must
  // restore equal blocks from them.
  const QStringList blockLines = KvBlockClipLines({b, Block(4, 1, 4, 2)});
  EXPECT_EQ(blockLines, QStringList({"块", "1,2,3,2", "块", "4,1,4,2"}));
  EXPECT_EQ(KvParseBlockClip(blockLines), (QList<CFormTopWord>{b, Block(4, 1, 4, 2)}));
  // Three lines leave the second block without coordinates; the result is empty and does not keep
  // the complete first block.
  EXPECT_TRUE(KvParseBlockClip(blockLines.mid(0, 3)).isEmpty());

  CFormHeadNote n;
  n.Set(1, 2, 1230, 0, 1, "经办", "张三");
  // Row 2 is stored from 0 and shown as 3, while 1230 splits into position 30 percent and length
  // 12.
  EXPECT_EQ(KvNoteListTexts(n).join('|'), "经办|张三|表尾|3|30％|12|不套打");
  const QStringList noteLines = KvNoteClipLines({n});
  EXPECT_EQ(noteLines, QStringList({"经办", "张三", "1", "2", "1230", "0", "1"}));
  EXPECT_EQ(KvParseNoteClip(noteLines), QList<CFormHeadNote>{n});
  // A field takes seven lines, so one stray eighth line voids the whole list.
  EXPECT_TRUE(KvParseNoteClip(noteLines + QStringList{"x"}).isEmpty());
}

// Stores form 1 of module 501 with one column and a print format, so that tests can see what a
// later store moves, keeps or removes.
class PublicSheetStoreTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    doc.m_pDb = Db();
    doc.m_nDataTypeId = 50;
    doc.m_nModuleId = 501;
    doc.m_entry.nEntryId = 1;
    doc.m_define.Bind(Db(), 501, 1);
    doc.m_define.sTitle = "复件";
    doc.m_define.nOpen = 1;
    doc.m_define.nTopNum = 1;
    CFormFormula c;
    c.Set(101, 1010, 0, 2, "数量/NUMBER/RIGHT");
    doc.m_define.m_columns = {c};
    CKvPrintFormat format;
    // The value 13 serves as a marker: finding it under a form number shows that the print format
    // belongs to that number.
    format.FieldWidths = {13};
    doc.m_define.StoreForm(&format);
  }
  long Rows(int form) {
    return QueryLong(Db(), "Select Count(*) From KvFormList Where nFlag=501 And nForm=?", {form});
  }
  TestFormDoc doc;
};

TEST_F(PublicSheetStoreTest, FormNumbersInUse) {
  // The fixture stores form 1 only, so number 0 is taken without a stored form; both sources have
  // to be consulted.
  EXPECT_TRUE(KvFormNumberInUse(&doc, 0));  // the registered entry
  EXPECT_TRUE(KvFormNumberInUse(&doc, 1));  // a stored form
  EXPECT_FALSE(KvFormNumberInUse(&doc, 7));
}

TEST_F(PublicSheetStoreTest, RenumberingMovesFormFormatAndParameters) {
  // The parameters lie in the settings database, apart from the form's own, so renumbering has to
  // reach both.
  CSysCsRecord().WriteList(9000, 501, 1, {"甲", "乙"}, app.GetSettingsDatabase());
  const CFormDefine unchanged = doc.m_define;
  CFormDefine edited = unchanged;
  edited.nForm = 4;
  edited.sTitle = "改名";
  ASSERT_TRUE(KvAskDefinitionChanges(&doc, unchanged, edited));
  // The unchanged copy still carries the old number 1, while edited carries 4; the two together
  // tell what has to move.
  KvStoreDefinition(&doc, &edited, unchanged);
  EXPECT_EQ(Rows(1), 0);
  EXPECT_EQ(Rows(4), 1);
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=4"), "改名");
  CKvPrintFormat format;
  format.Load(Db(), 501, "4");
  EXPECT_EQ(format.FieldWidths, QList<int>({13}));
  // The format must be moved, not copied: no width may remain under the old number. RTrim keeps
  // trailing spaces in the mode from hiding a leftover row.
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From FIELDWIDTH Where nFlag=501 And RTrim(SFIELDMODE)='1'"), 0);
  QStringList params;
  CSysCsRecord().ReadList(9000, 501, 4, &params, app.GetSettingsDatabase());
  EXPECT_EQ(params, QStringList({"甲", "乙"}));
  // The open document follows its form.
  EXPECT_EQ(doc.m_entry.nEntryId, 4);
  EXPECT_EQ(doc.m_define.nForm, 4);
}

TEST_F(PublicSheetStoreTest, AStoreThatFailsLeavesTheFormAsItWas) {
  const CFormDefine unchanged = doc.m_define;
  CFormDefine edited = unchanged;
  CFormHeadNote n;
  // A prompt wider than its column (a pasted field is not checked) fails the store.
  n.Set(0, 0, 0, 1, 0, "一二三四五六七八九十一", "x");
  edited.m_notes = {n};
  edited.nForm = 5;
  // The store is all or nothing. After the throw, form 1 and its format are still there, number 5
  // has no row, and the document still points at entry 1.
  EXPECT_ANY_THROW(KvStoreDefinition(&doc, &edited, unchanged));
  EXPECT_EQ(Rows(1), 1);
  EXPECT_EQ(Rows(5), 0);
  CKvPrintFormat format;
  format.Load(Db(), 501, "1");
  EXPECT_EQ(format.FieldWidths, QList<int>({13}));
  EXPECT_EQ(doc.m_entry.nEntryId, 1);
}

TEST_F(PublicSheetStoreTest, TheDocumentIsAskedKindByKind) {
  // Records each question as kind:index and refuses one chosen kind; 99 matches none of the kinds
  // asked here, so everything is allowed at first.
  struct Asking : TestFormDoc {
    bool CanChangeDefinition(bool, int kind, int index, CFormDefine*, CFormDefine*) override {
      asked << QStringLiteral("%1:%2").arg(kind).arg(index);
      return kind != refuse;
    }
    QStringList asked;
    int refuse = 99;
  } asking;
  CFormDefine unchanged = doc.m_define;
  CFormDefine edited = unchanged;
  EXPECT_TRUE(KvAskDefinitionChanges(&asking, unchanged, edited));
  EXPECT_TRUE(asking.asked.isEmpty());
  edited.nTopNum = 2;
  edited.m_columns[0].nFact = 808;
  edited.m_notes.append(CFormHeadNote());
  EXPECT_TRUE(KvAskDefinitionChanges(&asking, unchanged, edited));
  // Three edits lead to four questions in a fixed order, with kind -1 ahead of the specific ones.
  EXPECT_EQ(asking.asked, QStringList({"-1:0", "4:0", "0:0", "2:-1"}));
  asking.asked.clear();
  asking.refuse = 0;
  EXPECT_FALSE(KvAskDefinitionChanges(&asking, unchanged, edited));
  // The first refusal ends the questioning: 2:-1, which followed 0:0 above, is no longer asked.
  EXPECT_EQ(asking.asked.last(), "0:0");
}

// ---- The sheet and its pages ----
#include <QLineEdit>
#include <QSpinBox>

#include "forms/kvpublicpages.h"
#include "ui/kvedit.h"
#include "support/testsupport.h"
#include "util/kvclipboard.h"

namespace {

// Replaces the single column with the document's default columns, header blocks and fields, and
// stores them, so a sheet opened on the document starts from a definition that matches the
// database.
class PublicPagesTest : public PublicSheetStoreTest {
 protected:
  void SetUp() override {
    PublicSheetStoreTest::SetUp();
    doc.m_define.m_columns.clear();
    doc.InitDefaultColumns(&doc.m_define);
    doc.m_define.nTopNum = 2;
    doc.InitDefaultHeaderBlocks(&doc.m_define);
    doc.InitDefaultNotes(&doc.m_define);
    doc.m_define.StoreForm();
  }
};

}  // namespace

TEST_F(PublicPagesTest, ColumnBoxesFollowTheDocumentsVisibility) {
  // Set before the sheet is built, since the sheet takes column visibility from the document.
  formstest::Script().visibilityOfId3 = 1;
  CKvPublicSheet sheet(&doc, "文档属性");
  CKvFormulaList* list = sheet.m_pColumns;
  ASSERT_EQ(list->GetItemCount(), 4);
  EXPECT_EQ(list->GetItemText(3, 11), "√↓");
  // The column with id 3 is fixed visible: a click keeps it.
  EXPECT_TRUE(list->IsItemChecked(2));
  // The model must both report the refusal and leave the box checked; checking one alone would
  // miss a half-applied click.
  EXPECT_FALSE(list->GetModel()->setData(list->GetModel()->index(2, 0), Qt::Unchecked, Qt::CheckStateRole) &&
               !list->IsItemChecked(2));
  // A visible column with an id has type 100 + id, here 103; hiding a column sets its type to 0.
  EXPECT_EQ(sheet.m_define.m_columns[2].nType, 103);
  // The formula column without an id is free.
  list->GetModel()->setData(list->GetModel()->index(3, 0), Qt::Unchecked, Qt::CheckStateRole);
  EXPECT_EQ(sheet.m_define.m_columns[3].nType, 0);
  // Only a column without an id can be deleted; the one before is selected after the last goes.
  list->SelectOnly(0);
  EXPECT_FALSE(list->IsCommandEnabled(43007));
  list->SelectOnly(3);
  // This column was hidden just above, and hiding does not stop it from being deleted.
  ASSERT_TRUE(list->IsCommandEnabled(43007));
  list->OnDeleteItem();
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetFirstSelectedItem(), 2);
}

TEST_F(PublicPagesTest, PastesNeedWholeElementsAndSystemFieldsStay) {
  CKvPublicSheet sheet(&doc, "文档属性");
  const int blocks = sheet.m_pBlocks->GetItemCount();
  // The second block lacks its coordinates, so nothing is pasted, not even the complete first one.
  SetClipboardText("甲\n1,1,1,1\n乙\n", 541);
  sheet.m_pBlocks->OnPaste();
  EXPECT_EQ(sheet.m_pBlocks->GetItemCount(), blocks);
  SetClipboardText("甲\n1,1,1,1\n乙\n2,1,2,2\n", 541);
  sheet.m_pBlocks->OnPaste();
  EXPECT_EQ(sheet.m_pBlocks->GetItemCount(), blocks + 2);
  EXPECT_EQ(sheet.m_pBlocks->GetSelectedItems(), QList<int>({blocks, blocks + 1}));

  // Copy and paste of a print field through format 542.
  CKvHeadNoteList* notes = sheet.m_pNotes;
  ASSERT_EQ(notes->GetItemCount(), 3);
  notes->SelectOnly(0);  // 单位, a system field
  EXPECT_FALSE(notes->IsCommandEnabled(43007));
  // Called directly, past the disabled command: the handler itself has to refuse a system field
  // too.
  notes->OnDeleteItem();
  EXPECT_EQ(notes->GetItemCount(), 3);
  notes->SelectOnly(1);
  notes->CopyToClipboard(false);
  QString text;
  ASSERT_TRUE(GetClipboardText(text, 542));
  EXPECT_EQ(text, "页码\n第 #pp 页\n0\n0\n1060\n0\n0\n");
  SetClipboardText(text + "x\n", 542);
  notes->OnPaste();
  EXPECT_EQ(notes->GetItemCount(), 3);
  SetClipboardText(text, 542);
  // The pasted field repeats the prompt 页码. A paste accepts that, whereas KvApplyHeadNote refuses
  // a duplicate prompt.
  notes->OnPaste();
  EXPECT_EQ(notes->GetItemCount(), 4);
}

TEST_F(PublicPagesTest, OkValidatesAndStores) {
  kvtest::MessageBoxRecorder boxes;
  doc.m_entry.nUserCopy = 1;
  {
    // Nothing changed: nothing stored, closed.
    CKvPublicSheet sheet(&doc, "文档属性");
    // Changes the title behind the sheet's back. Any store would write the sheet's own title over
    // it, so 外改 surviving proves that OnOK wrote nothing.
    Db()->Execute("Update KvFormList Set sFna='外改' Where nFlag=501 And nForm=1");
    EXPECT_TRUE(sheet.OnOK());
    EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=1"), "外改");
  }
  CKvPublicSheet sheet(&doc, "文档属性");
  sheet.m_pTitle->setText("  ");
  // The answer is queued before OnOK because the box opens and is answered inside that call.
  boxes.Queue(KVID_OK);
  EXPECT_FALSE(sheet.OnOK());
  sheet.m_pTitle->setText("新标题");
  sheet.m_pFormNumber->setText("0");
  boxes.Queue(KVID_OK);
  EXPECT_FALSE(sheet.OnOK());
  sheet.m_pFormNumber->setText("6");
  // Without its last block the header has uncovered cells. This only asks: NO keeps the sheet
  // open, and YES further down stores the form as it is.
  sheet.m_define.m_blocks.removeLast();
  boxes.Queue(KVID_NO);
  EXPECT_FALSE(sheet.OnOK());
  // One text per attempt shows the order of the checks, title, form number, then blocks, and that
  // each failure stops the rest.
  EXPECT_EQ(boxes.Texts(), QStringList({"标题名称不能为空，返回修改。", "文档模板的序号已被使用，返回修改！",
                                        "警告：栏头单元块未定义完备！ 存盘吗？"}));
  boxes.Queue(KVID_YES);
  EXPECT_TRUE(sheet.OnOK());
  EXPECT_EQ(Rows(1), 0);
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=501 And nForm=6"), "新标题");
  // The number changed from 1 to 6, so the open document has to follow its renumbered form.
  EXPECT_EQ(doc.m_entry.nEntryId, 6);
}

TEST_F(PublicPagesTest, SystemFieldLengthAndHeaderRowsFollowTheDocument) {
  // 单位 is a system field whose default is 12 bytes long.
  int lo = 0, hi = 0;
  bool enabled = false;
  KvNoteLengthRange(&doc, doc.m_define, 0, false, &lo, &hi, &enabled);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 12);
  EXPECT_TRUE(enabled);
  // Field 1, 页码, is no system field, so no default bounds its length: the upper limit is 50 and
  // enabled comes back false.
  KvNoteLengthRange(&doc, doc.m_define, 1, false, &lo, &hi, &enabled);
  EXPECT_EQ(hi, 50);
  EXPECT_FALSE(enabled);

  kvtest::MessageBoxRecorder boxes;
  CKvPublicSheet sheet(&doc, "文档属性");
  // Leaving the first page and coming back refreshes the minimum of its header row box from the
  // blocks.
  sheet.m_pTabs->setCurrentIndex(1);
  sheet.m_pTabs->setCurrentIndex(0);
  EXPECT_EQ(sheet.m_pHeaderRows->minimum(), 2);  // the blocks span two rows
  // Only widths changed: stored, the list left alone.
  sheet.m_define.m_columns[0].nFact = 808;
  EXPECT_TRUE(sheet.OnOK());
  EXPECT_TRUE(boxes.Texts().isEmpty());
  // nCol counts from 0, so this row is the column changed above.
  EXPECT_EQ(QueryLong(Db(), "Select nFact From KvFormFormula Where nFlag=501 And nForm=1 And nCol=0"), 808);
}

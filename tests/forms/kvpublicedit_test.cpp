// The checks of the column, block and print-field editors, in their order,
// and what each stores.
#include <gtest/gtest.h>

#include <QApplication>

#include "forms/kvpublicedit.h"
#include "util/kvgbk.h"

namespace {

CFormFormula Column(int type, const QString& descriptor) {
  CFormFormula c;
  c.Set(type, 1010, 2, 2, descriptor);
  return c;
}

// Three visible columns (the first with an id), two header rows.
CFormDefine ThreeColumns() {
  CFormDefine def;
  def.nTopNum = 2;
  def.m_columns = {Column(101, "编号/MDBSTRING/LEFT/00/0/"), Column(100, "金额/NUMBER/RIGHT/11/0/"),
                   Column(100, "合计/NUMBER/RIGHT/12/0/#c2*2")};
  return def;
}

KvNoteInput Note(const QString& prompt, int row = 1, int pos = 0, bool tail = false) {
  KvNoteInput in;
  in.rowText = QString::number(row);
  in.posText = QString::number(pos);
  in.lengthText = "0";
  in.prompt = prompt;
  in.content = "内容";
  in.tail = tail;
  return in;
}

KvBlockInput Block(int c1, int r1, int c2, int r2, const QString& caption = "栏") {
  return {QString::number(c1), QString::number(r1), QString::number(c2), QString::number(r2), caption};
}

KvColumnInput ColumnIn(const QString& name, int order, int orderMax) {
  KvColumnInput in;
  in.name = name;
  in.orderText = QString::number(order);
  in.orderMax = orderMax;
  in.displayText = "10";
  in.editText = "10";
  in.lessText = "2";
  in.moreText = "2";
  return in;
}

}  // namespace

TEST(PublicEdit, PrintFieldChecksInOrder) {
  CFormDefine def;
  def.m_notes.append(CFormHeadNote());
  def.m_notes[0].Set(0, 0, 30, 1, 0, "单位", "某某");
  struct Case {
    KvNoteInput in;
    const char* message;
    int focus;
  };
  KvNoteInput rowOut = Note("甲", 16);
  KvNoteInput posOut = Note("甲", 1, 101);
  KvNoteInput lenOut = Note("甲");
  lenOut.lengthText = "11";
  KvNoteInput noContent = Note("甲");
  noContent.content = "   ";
  const Case cases[] = {
      {rowOut, "显示行次超界！", 1039},
      {posOut, "栏位置超界！", 1041},
      {lenOut, "编辑框长度不合适！", 1045},
      {Note("  "), "字域提示不能为空，重输！", 1047},
      {noContent, "显示内容不能为空，重输！", 1048},
      {Note("乙", 1, 30), "该字域的位置已存在!", 1042},
      {Note("单位", 2, 0), "该字域提示已存在!", 1047},
      // 22 bytes would not fit the stored prompt column (20 bytes).
      {Note("一二三四五六七八九十一"), "字域提示超长，重输！", 1047},
  };
  for (const Case& c : cases) {
    const KvEditCheck r = KvApplyHeadNote(&def, -1, true, c.in);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.message;
    EXPECT_EQ(r.focus, c.focus) << c.message;
  }
  EXPECT_EQ(def.m_notes.size(), 1);

  // The same place on the other side, and a 20-byte prompt, are accepted.
  KvNoteInput ok = Note("一二三四五六七八九十", 1, 30, true);
  ok.lengthText = "5";
  ok.overlay = false;
  ASSERT_TRUE(KvApplyHeadNote(&def, -1, true, ok).Ok());
  ASSERT_EQ(def.m_notes.size(), 2);
  EXPECT_EQ(def.m_notes[1].bIsTail, 1);
  EXPECT_EQ(def.m_notes[1].nRow, 0);
  EXPECT_EQ(def.m_notes[1].nColPecent, 530);
  EXPECT_EQ(def.m_notes[1].bIsUse, 0);
}

TEST(PublicEdit, EditedPrintFieldMayMoveOntoAnotherPlaceAndKeepsItsPromptAndSystemFlag) {
  CFormDefine def;
  def.m_notes = {{}, {}};
  def.m_notes[0].Set(0, 0, 30, 1, 1, "单位", "某某");
  def.m_notes[1].Set(0, 1, 0, 1, 0, "日期", "今天");
  KvNoteInput in = Note("单位", 2, 0);
  in.lengthMin = 1;
  in.lengthMax = 8;
  in.lengthText = "8";
  ASSERT_TRUE(KvApplyHeadNote(&def, 0, false, in).Ok());
  EXPECT_EQ(def.m_notes[0].nRow, 1);
  EXPECT_EQ(def.m_notes[0].nColPecent, 800);
  EXPECT_EQ(def.m_notes[0].bIsSystem, 1);
  EXPECT_EQ(KvApplyHeadNote(&def, 0, false, Note("日期")).message, "该字域提示已存在!");
}

TEST(PublicEdit, FreeBlockCellIsFoundRowByRowAndNoneWhenAllCovered) {
  CFormDefine def = ThreeColumns();
  def.m_blocks = {{}, {}};
  def.m_blocks[0].Set(1, 1, 2, 2, "甲");
  def.m_blocks[1].Set(3, 1, 3, 1, "乙");
  int c = 0, r = 0;
  ASSERT_TRUE(KvFindFreeBlockCell(def, &c, &r));
  EXPECT_EQ(c, 3);
  EXPECT_EQ(r, 2);
  def.m_blocks.append(CFormTopWord());
  def.m_blocks[2].Set(3, 2, 3, 2, "丙");
  EXPECT_FALSE(KvFindFreeBlockCell(def, &c, &r));
  // A hidden column is no cell of the header.
  def.m_columns[1].nType = 0;
  def.m_blocks = {{}};
  def.m_blocks[0].Set(1, 1, 2, 2, "甲");
  EXPECT_FALSE(KvFindFreeBlockCell(def, &c, &r));
}

TEST(PublicEdit, BlockChecksInOrder) {
  CFormDefine def = ThreeColumns();
  def.m_blocks = {{}};
  def.m_blocks[0].Set(1, 1, 2, 1, "甲");
  struct Case {
    KvBlockInput in;
    const char* message;
  };
  const Case cases[] = {
      {Block(4, 1, 3, 1), "左上角栏坐标超界！"},     {Block(3, 0, 3, 1), "左上角行坐标超界！"},
      {Block(3, 1, 0, 1), "右下角栏坐标超界！"},     {Block(3, 1, 3, 3), "右下角行坐标超界！"},
      {Block(3, 2, 2, 2), "单元块定义不合适！"},     {Block(3, 2, 3, 1), "单元块定义不合适！"},
      {Block(3, 1, 3, 2, " "), "栏名不能为空！"},    {Block(2, 1, 3, 2), "当前定义的单元块与已定义的重叠！"},
  };
  for (const Case& c : cases) EXPECT_EQ(KvApplyTopWord(&def, -1, true, c.in).message, QString::fromUtf8(c.message));
  EXPECT_EQ(def.m_blocks.size(), 1);
  ASSERT_TRUE(KvApplyTopWord(&def, -1, true, Block(3, 1, 3, 2, "乙 ")).Ok());
  EXPECT_EQ(def.m_blocks[1].sWords, "乙");

  // Edit mode: the block may cover its own former cells, not another's.
  EXPECT_TRUE(KvApplyTopWord(&def, 0, false, Block(1, 1, 2, 2, "甲")).Ok());
  EXPECT_EQ(def.m_blocks[0].nRow2, 2);
  EXPECT_EQ(KvApplyTopWord(&def, 0, false, Block(1, 1, 3, 2, "甲")).message, "当前定义的单元块与已定义的重叠！");
  bool unchanged = false;
  EXPECT_TRUE(KvApplyTopWord(&def, 0, false, Block(1, 1, 2, 2, "甲"), &unchanged).Ok());
  EXPECT_TRUE(unchanged);
}

TEST(PublicEdit, ColumnChecksInOrder) {
  CFormDefine def = ThreeColumns();
  const CFormDefine before = def;
  struct Case {
    KvColumnInput in;
    const char* message;
  };
  KvColumnInput order = ColumnIn("新", 5, 4);
  KvColumnInput display = ColumnIn("新", 1, 4);
  display.displayText = "61";
  KvColumnInput edit = ColumnIn("新", 1, 4);
  edit.editText = "0";
  KvColumnInput less = ColumnIn("新", 1, 4);
  less.lessText = "5";
  KvColumnInput more = ColumnIn("新", 1, 4);
  more.moreText = "x";
  KvColumnInput moreBelow = ColumnIn("新", 1, 4);
  moreBelow.lessText = "3";
  KvColumnInput type = ColumnIn("新", 1, 4);
  type.typeSel = -1;
  KvColumnInput scale = ColumnIn("新", 1, 4);
  scale.scaleSel = -1;
  KvColumnInput longFormula = ColumnIn("新", 1, 4);
  // "新/NUMBER/RIGHT/01/0/" is 21 bytes: 180 more make 201.
  longFormula.align = 2;
  longFormula.formula = QString(180, u'1');
  const Case cases[] = {
      {ColumnIn(" ", 1, 4), "栏名不能为空，重输！"},
      {order, "栏顺序号超界！"},
      {display, "显示宽度超界！"},
      {edit, "编辑宽度超界！"},
      {less, "至少保留小数位数不合适！"},
      {more, "最多保留小数位数不合适！"},
      {moreBelow, "最多保留小数位数不合适！"},
      {type, "未选择栏类型！"},
      {scale, "未选择放缩因子！"},
      {longFormula, "公式长度超界！"},
  };
  for (const Case& c : cases) {
    int pos = 2;
    EXPECT_EQ(KvApplyFormula(&def, &pos, true, c.in).message, QString::fromUtf8(c.message)) << c.message;
    EXPECT_EQ(pos, 2);
  }
  EXPECT_EQ(def, before);
  longFormula.formula.chop(1);
  int pos = 2;
  EXPECT_TRUE(KvApplyFormula(&def, &pos, true, longFormula).Ok());
  EXPECT_EQ(kvgbk::Length(def.m_columns[0].sFormula), 200);
}

// A computed column's ranges stay within the visible columns the form has
// with it; a structure from another file is held to the same words.
TEST(PublicEdit, AComputedColumnsRangeStaysWithinTheColumns) {
  const struct {
    const char* formula;
    int typeSel;  // 0 公式栏, 1 运算栏
    const char* message;
  } cases[] = {
      {"#c1:4", 1, ""},  // the new column is the fourth
      {"2: #c2:3 // sum", 1, ""},
      {"#c1:5", 1, "公式中的栏范围超界！"},
      {"#c1:2000000000", 1, "公式中的栏范围超界！"},
      {"#c-2147483647:2147483647", 1, "公式中的栏范围超界！"},
      {"#c1:2000000000", 0, ""},  // a formula column is never computed
  };
  for (const auto& c : cases) {
    CFormDefine def = ThreeColumns();
    const CFormDefine before = def;
    KvColumnInput in = ColumnIn("新", 4, 4);
    in.typeSel = c.typeSel;
    in.formula = QString::fromUtf8(c.formula);
    int pos = 3;
    const KvEditCheck check = KvApplyFormula(&def, &pos, true, in);
    EXPECT_EQ(check.message, QString::fromUtf8(c.message)) << c.formula;
    if (!check.Ok()) EXPECT_EQ(def, before) << c.formula;
  }
  EXPECT_EQ(KvComputedFormulaFault(QString("#c1:3+").repeated(5000) + "0", 3), "栏范围展开后超过65536个字符！");

  // A stored form: a range past its columns computes nothing and is only
  // named; one that cannot be written out within the bound is a fault.
  CFormDefine stored = ThreeColumns();
  EXPECT_EQ(KvStoredFormulaFault(stored), "");
  EXPECT_EQ(KvStoredFormulaWarnings(stored), QStringList());
  stored.m_columns[2].sFormula = "合\\计/NUMBER/RIGHT/12/0/#c1:2000000000";
  EXPECT_EQ(KvStoredFormulaFault(stored), "");
  EXPECT_EQ(KvStoredFormulaWarnings(stored),
            QStringList{"栏“合计”：栏公式：“#c1:2000000000”\n公式中的栏范围超界！"});
  stored.m_columns[2].sFormula = "合计/NUMBER/RIGHT/12/0/#c1:3";
  EXPECT_EQ(KvStoredFormulaFault(stored), "");
  EXPECT_EQ(KvStoredFormulaWarnings(stored), QStringList());
  // A descriptor past the bytes a stored one holds is named so first: the
  // form could only be stored without that column.
  const QString tooLong = QString("#c1:3+").repeated(5000) + "#c1:9";
  stored.m_columns[2].sFormula = "合\\计/NUMBER/RIGHT/12/0/" + tooLong;
  EXPECT_EQ(KvStoredFormulaFault(stored), "栏“合计”：公式长度超界！");
}

// A short formula whose ranges, written out over a form of many columns,
// pass the bound of a formula is refused in the words the opening uses; a
// formula that is itself too long keeps its own words (ColumnChecksInOrder).
TEST(PublicEdit, AShortFormulaExpandingPastTheBoundIsRefusedInTheOpeningsWords) {
  CFormDefine def;
  def.nTopNum = 1;
  for (int i = 0; i < 900; ++i) def.m_columns.append(Column(100, "栏/NUMBER/RIGHT/11/0/"));
  const CFormDefine before = def;
  KvColumnInput in = ColumnIn("合计", 1, 901);
  in.typeSel = 1;
  in.formula = QString("#c1:900+").repeated(16) + "0";
  int pos = 0;
  const KvEditCheck check = KvApplyFormula(&def, &pos, true, in);
  EXPECT_EQ(check.message, "栏范围展开后超过65536个字符！");
  EXPECT_EQ(def, before);
  in.formula = QString("#c1:900+").repeated(2) + "0";
  EXPECT_TRUE(KvApplyFormula(&def, &pos, true, in).Ok());
}

TEST(PublicEdit, NewColumnMovedToOrderOneShiftsTheOthers) {
  CFormDefine def = ThreeColumns();
  int pos = 2;  // the list's third item was selected
  KvColumnInput in = ColumnIn("新", 1, 4);
  in.typeSel = 1;
  ASSERT_TRUE(KvApplyFormula(&def, &pos, true, in).Ok());
  EXPECT_EQ(pos, 1);
  ASSERT_EQ(def.m_columns.size(), 4);
  EXPECT_EQ(def.m_columns[0].GetCaption(), "新");
  EXPECT_EQ(def.m_columns[0].nType, 100);
  EXPECT_EQ(def.m_columns[1].GetCaption(), "编号");
  EXPECT_EQ(def.m_columns[3].GetCaption(), "合计");
}

TEST(PublicEdit, ColumnKindValueTypeAndSumRules) {
  auto parse = [](const CFormFormula& c, int* kind, int* sum, QString* type) {
    c.ParseDescriptor(nullptr, type, nullptr, kind, nullptr, nullptr, sum);
  };
  CFormDefine def = ThreeColumns();
  int kind = 0, sum = 0;
  QString type;

  // A text column stores sum 0 whatever was asked.
  KvColumnInput text = ColumnIn("说明", 2, 3);
  text.text = true;
  text.sumSel = 1;
  int pos = 1;
  ASSERT_TRUE(KvApplyFormula(&def, &pos, false, text).Ok());
  parse(def.m_columns[1], &kind, &sum, &type);
  EXPECT_EQ(type, "MDBSTRING");
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(kind, 1);

  // A formula column (kind 1) asking for 水平运算产生 stores 1; a computed one keeps 2.
  KvColumnInput horiz = ColumnIn("金额", 2, 3);
  horiz.sumSel = 2;
  horiz.typeSel = 0;
  pos = 1;
  ASSERT_TRUE(KvApplyFormula(&def, &pos, false, horiz).Ok());
  parse(def.m_columns[1], &kind, &sum, &type);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(sum, 1);
  horiz.typeSel = 1;
  ASSERT_TRUE(KvApplyFormula(&def, &pos, false, horiz).Ok());
  parse(def.m_columns[1], &kind, &sum, &type);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(sum, 2);

  // A fixed column keeps its kind, value type and id.
  KvColumnInput fixed = ColumnIn("编号甲", 1, 3);
  fixed.typeSel = 0;
  fixed.scaleSel = 8;
  fixed.align = 1;
  pos = 0;
  ASSERT_TRUE(KvApplyFormula(&def, &pos, false, fixed).Ok());
  EXPECT_EQ(def.m_columns[0].nType, 101);
  EXPECT_EQ(def.m_columns[0].sFormula, "编号甲/MDBSTRING/MID/00/2/");
}

TEST(PublicEdit, ScaleNames) {
  EXPECT_EQ(KvScaleName(-6), "百万分之一");
  EXPECT_EQ(KvScaleName(0), "原数");
  EXPECT_EQ(KvScaleName(4), "万倍");
  EXPECT_EQ(KvScaleName(5), "十万倍");
  EXPECT_EQ(KvScaleName(6), "百万倍");
  EXPECT_EQ(KvScaleName(7), "");
}

// ---- The dialogs ----
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "forms/kvpublicdlgs.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"

namespace {

// Collects the message texts and answers OK while alive.
struct Messages {
  Messages() {
    old = KvSetMessageBoxHandler([this](const KvMessageBoxCall& c) {
      texts << c.text;
      return int(KVID_OK);
    });
  }
  ~Messages() { KvSetMessageBoxHandler(old); }
  QStringList texts;
  KvMessageBoxHandler old;
};

}  // namespace

TEST(PublicDialogs, NewBlockWithEveryCellCoveredSaysSoAndCancels) {
  Messages m;
  CFormDefine def = ThreeColumns();
  def.m_blocks = {CFormTopWord()};
  def.m_blocks[0].Set(1, 1, 3, 2, "全");
  CKvTopWordDlg dlg;
  dlg.m_pDefine = &def;
  dlg.m_bNew = true;
  QTimer::singleShot(2000, &dlg, [&dlg] { dlg.EndDialog(99); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(m.texts, QStringList{"栏头单元块已被定义完毕！"});
  EXPECT_EQ(def.m_blocks.size(), 1);
}

TEST(PublicDialogs, NewBlockStartsAtTheFreeCellAndOkAppendsIt) {
  Messages m;
  CFormDefine def = ThreeColumns();
  def.m_blocks = {CFormTopWord()};
  def.m_blocks[0].Set(1, 1, 3, 1, "上");
  CKvTopWordDlg dlg;
  dlg.m_pDefine = &def;
  dlg.show();
  EXPECT_EQ(dlg.m_pCol1->value(), 1);
  EXPECT_EQ(dlg.m_pRow1->value(), 2);
  static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
  EXPECT_EQ(m.texts, QStringList{"栏名不能为空！"});
  dlg.m_pCaption->setText("下");
  static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
  EXPECT_EQ(dlg.result(), IDOK);
  ASSERT_EQ(def.m_blocks.size(), 2);
  EXPECT_EQ(def.m_blocks[1], [] {
    CFormTopWord b;
    b.Set(1, 2, 1, 2, "下");
    return b;
  }());
}

TEST(PublicDialogs, ColumnDialogInsertsANewColumnAtTheOrderGiven) {
  Messages m;
  CFormDefine def = ThreeColumns();
  CKvFormulaDlg dlg(2);
  dlg.m_pDefine = &def;
  dlg.m_bNew = true;
  dlg.show();
  // The pattern is the third column; a new column is numeric, right-aligned, a formula column.
  EXPECT_EQ(dlg.m_pName->text(), "合计");
  EXPECT_TRUE(dlg.m_pRight->isChecked());
  EXPECT_EQ(dlg.m_pOrder->maximum(), 4);
  EXPECT_EQ(dlg.m_pOrder->value(), 3);
  dlg.m_pName->setText("新");
  dlg.m_pOrder->setValue(1);
  dlg.m_pText->click();
  EXPECT_FALSE(dlg.m_pSum->isEnabled());
  static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
  EXPECT_TRUE(m.texts.isEmpty()) << m.texts.join(",").toStdString();
  EXPECT_EQ(dlg.GetPosition(), 1);
  ASSERT_EQ(def.m_columns.size(), 4);
  EXPECT_EQ(def.m_columns[0].sFormula, "新/MDBSTRING/RIGHT/01/0/#c2*2");
}

TEST(PublicDialogs, SystemPrintFieldKeepsPromptAndContentLocked) {
  CFormDefine def;
  def.m_notes = {CFormHeadNote()};
  def.m_notes[0].Set(1, 2, 520, 0, 1, "经办人", "张三");
  CKvHeadNoteDlg dlg(false);
  dlg.m_pDefine = &def;
  dlg.m_nIndex = 0;
  dlg.show();
  EXPECT_FALSE(dlg.m_pPrompt->isEnabled());
  EXPECT_FALSE(dlg.m_pContent->isEnabled());
  EXPECT_TRUE(dlg.m_pTail->isChecked());
  EXPECT_TRUE(dlg.m_pNoOverlay->isChecked());
  EXPECT_EQ(dlg.m_pRow->value(), 3);
  EXPECT_EQ(dlg.m_pPos->value(), 20);
  // No document: no default field to size by, the length stays 1.
  EXPECT_EQ(dlg.m_pLength->maximum(), 1);
}

#include <gtest/gtest.h>

#include "data/syscsrecord.h"
#include "formsfixture.h"
#include "support/testsupport.h"

namespace {

using formstest::FormsTest;
using formstest::Script;
using formstest::TestFormDoc;

// One field of every column descriptor, in order.
template <typename F>
auto Each(const QList<CKvColumn>& columns, F field) {
  QList<std::decay_t<decltype(field(columns[0]))>> out;
  for (const CKvColumn& c : columns) out.append(field(c));
  return out;
}
QList<int> ColumnMap(const CKvDoc& doc) {
  QList<int> out;
  for (int p = 0; p < doc.m_nVisibleCols; ++p) out.append(doc.GetDefColumn(p));
  return out;
}
// Visible columns of the given value types, kinds and widths.
QList<CKvColumn> Columns(const QStringList& types, const QList<int>& kinds, const QList<int>& widths = {}) {
  QList<CKvColumn> out;
  for (int i = 0; i < types.size(); ++i) {
    CKvColumn c;
    c.m_strType = types[i];
    c.m_nKind = kinds.value(i);
    c.m_nWidth = widths.value(i);
    out.append(c);
  }
  return out;
}

class DocTest : public FormsTest {
 protected:
  std::unique_ptr<TestFormDoc> Prepare(int entryId = 0) { return PrepareTestDoc(entryId); }
  // A document of `rows` empty rows, each row's first cell its number.
  std::unique_ptr<TestFormDoc> WithRows(int rows) {
    auto doc = Prepare();
    for (int i = 0; i < rows; ++i) {
      doc->AddEmptyRow();
      doc->m_rows.last()[0] = QString::number(i);
    }
    return doc;
  }
  static QStringList FirstCells(const TestFormDoc& doc) {
    QStringList out;
    for (const QStringList& r : doc.m_rows) out << r[0];
    return out;
  }
};

TEST_F(DocTest, ColumnsFromTheDefaultFormWhichIsThenStored) {
  auto doc = Prepare();
  EXPECT_FALSE(doc->m_bFormStored);
  EXPECT_EQ(doc->m_nVisibleCols, 4);
  const QList<CKvColumn>& cols = doc->GetColumns();
  EXPECT_EQ(Each(doc->GetVisibleColumns(), [](auto& c) { return c.m_nWidth; }), QList<int>({10, 12, 20, 14}));
  EXPECT_EQ(ColumnMap(*doc), QList<int>({0, 1, 2, 3}));
  EXPECT_EQ(Each(cols, [](auto& c) { return c.m_strType; }), QStringList({"NUMBER", "NUMBER", "STRING", "NUMBER"}));
  EXPECT_EQ(Each(cols, [](auto& c) { return c.m_nKind; }), QList<int>({0, 0, 0, 2}));
  EXPECT_EQ(Each(cols, [](auto& c) { return c.m_nSum; }), QList<int>({1, 1, 0, 1}));
  EXPECT_EQ(Each(cols, [](auto& c) { return c.m_nEditWidth; }), QList<int>({10, 12, 20, 14}));
  // Head and tail rows hold only the document fields.
  ASSERT_EQ(doc->m_headCells.size(), 1);
  EXPECT_EQ(doc->m_headCells[0], QList<int>({0}));
  EXPECT_EQ(doc->m_headStates, QStringList({"0"}));
  ASSERT_EQ(doc->m_tailCells.size(), 1);
  EXPECT_EQ(doc->m_define.m_notes[doc->m_tailCells[0][0]].sNote, "制表");
  // Default header blocks: one per visible column over all header rows.
  ASSERT_EQ(doc->m_define.m_blocks.size(), 4);
  EXPECT_EQ(doc->m_define.m_blocks[2].sWords, "名称");
  EXPECT_EQ(doc->m_define.m_blocks[2].nCol1, 3);
  EXPECT_EQ(doc->m_define.m_blocks[2].nRow2, 2);

  // The next document reads the stored form; a hidden column leaves the maps.
  Db()->Execute("Update KvFormFormula Set nType=3 Where nFlag=501 And nForm=0 And nCol=2");
  auto again = Prepare();
  EXPECT_TRUE(again->m_bFormStored);
  EXPECT_EQ(again->m_nVisibleCols, 3);
  EXPECT_EQ(ColumnMap(*again), QList<int>({0, 1, 3}));
  EXPECT_EQ(again->GetColumnCount(), 4);
  QString text, type;
  int width = 0, decimals = 0;
  again->AddEmptyRow();
  again->SetCellText(0, 2, "TEXT", "12.5");
  again->GetCellText(0, 2, "TEXT", text, type, width, decimals);
  EXPECT_EQ(text, "12.5");
  EXPECT_EQ(type, "NUMBER");
  EXPECT_EQ(width, 14);
  EXPECT_EQ(decimals, 2);
  again->SetCellText(0, 0, "HEAD", "第一单位");
  again->SetCellText(0, 0, "TAIL", "张三");
  again->GetCellText(0, 0, "HEAD", text, type, width, decimals);
  EXPECT_EQ(text, "第一单位");
  EXPECT_EQ(type, "STRING");
  EXPECT_EQ(width, 12);
  again->GetCellText(0, 0, "TAIL", text, type, width, decimals);
  EXPECT_EQ(text, "张三");
  EXPECT_EQ(width, 8);
  int cell = -1, row = -1, tail = -1;
  EXPECT_TRUE(again->FindPrintFieldCell("制表", &cell, &row, &tail));
  EXPECT_EQ(tail, 1);
  EXPECT_FALSE(again->FindPrintFieldCell("页码", &cell, &row, &tail));
}

TEST_F(DocTest, ColumnVisibilityLeavesComputedColumnsAlone) {
  Script().visibilityOfId3 = 0;
  auto doc = Prepare();
  EXPECT_EQ(doc->m_nVisibleCols, 3);
  EXPECT_EQ(doc->m_define.m_columns[2].nType, 3);
  EXPECT_EQ(doc->m_define.m_columns[3].nType, 100);
  EXPECT_EQ(doc->FindColumnById(3), -1);
  EXPECT_EQ(doc->FindColumnDefById(3), 2);
  EXPECT_EQ(doc->FindColumnById(102), 1);

  // Every column hidden: no cells, an empty state.
  for (CFormFormula& c : doc->m_define.m_columns) c.nType %= 100;
  doc->m_define.SaveColumns();
  auto none = Prepare();
  EXPECT_EQ(none->m_nVisibleCols, 0);
  none->AddEmptyRow();
  EXPECT_TRUE(none->m_rows[0].isEmpty());
  EXPECT_EQ(none->m_rowStates[0], "");
}

TEST_F(DocTest, AppendAndInsertRows) {
  auto doc = WithRows(3);
  doc->AppendRows(-5);
  ASSERT_EQ(doc->m_rows.size(), 1);
  EXPECT_EQ(doc->m_rows[0], QStringList(4, QString()));
  doc->AppendRows(2);
  EXPECT_EQ(doc->m_rows.size(), 3);
  EXPECT_EQ(doc->m_rowStates.size(), 3);

  auto twelve = WithRows(12);
  twelve->InsertRows(2, 9, 1);
  EXPECT_EQ(FirstCells(*twelve), QStringList({"0", "1", "", "2", "3", "4", "5", "6", "7", "8", "9", "11"}));
  auto other = WithRows(12);
  other->InsertRows(4, 9, -2);
  EXPECT_EQ(FirstCells(*other), QStringList({"0", "1", "4", "5", "6", "7", "8", "9", "", "", "10", "11"}));
  EXPECT_EQ(other->m_rowStates.size(), 12);
  EXPECT_EQ(other->m_rowStates[8], "0000");
}

TEST_F(DocTest, TotalLabelColumn) {
  auto doc = Prepare();
  const QList<int> widths = {10, 8, 12, 10, 20};
  doc->SetColumns(Columns({"NUMBER", "STRING", "STRING", "NUMBER", "STRING"}, {0, 0, 0, 0, 0}, widths));
  EXPECT_EQ(doc->GetTotalLabelColumn(), 2);
  doc->SetColumns(Columns({"NUMBER", "NUMBER", "NUMBER", "NUMBER", "NUMBER"}, {0, 0, 0, 0, 0}, widths));
  EXPECT_EQ(doc->GetTotalLabelColumn(), -1);
  doc->SetColumns(Columns({"STRING", "STRING", "STRING", "NUMBER", "STRING"}, {0, 2, 0, 0, 0}, widths));
  EXPECT_EQ(doc->GetTotalLabelColumn(), 0);
}

TEST_F(DocTest, TitleIsCutInGbkBytes) {
  auto doc = Prepare();
  struct {
    QString name;
    QString title;
  } cases[] = {
      {QString(30, u'a'), QString(30, u'a')},
      {QString(31, u'a'), QString(28, u'a') + "..."},
      // Byte 28 starts a Chinese character: 27 bytes remain.
      {QString(27, u'a') + "汉字汉字", QString(27, u'a') + "..."},
      {"一二三四五六七八九十一二三四五六", "一二三四五六七八九十一二三四..."},
  };
  for (const auto& c : cases) {
    doc->m_entry.sName = c.name;
    doc->SetTitle("ignored");
    EXPECT_EQ(doc->GetTitle(), c.title);
  }
}

TEST_F(DocTest, RememberedParametersBelongToTheTemplate) {
  auto first = Prepare();
  auto second = Prepare();
  EXPECT_TRUE(first->Params().isEmpty());
  first->Params() = QStringList({"202612", "全部"});
  EXPECT_EQ(&first->Params(), &second->Params());
  first->OnCloseDocument();
  QList<CSysCsRecord> rows;
  CSysCsRecord().SelectAll(9000, &rows, app.GetSettingsDatabase());
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].CsN, 501);
  EXPECT_EQ(rows[0].CsNa, "0");
  EXPECT_EQ(rows[0].CsVal, "  0202612");
  EXPECT_EQ(rows[1].CsVal, "  1全部");

  Template(501)->m_params.clear();
  auto third = Prepare();
  EXPECT_EQ(third->Params(), QStringList({"202612", "全部"}));
  // Closing writes the list again, not twice.
  third->OnCloseDocument();
  rows.clear();
  CSysCsRecord().SelectAll(9000, &rows, app.GetSettingsDatabase());
  EXPECT_EQ(rows.size(), 2);
}

TEST_F(DocTest, AskingToSave) {
  kvtest::MessageBoxRecorder boxes;
  auto doc = Prepare();
  EXPECT_TRUE(doc->SaveModified());  // nothing to ask
  Script().modified = true;
  boxes.Queue(KVID_CANCEL);
  boxes.Queue(KVID_NO);
  boxes.Queue(KVID_YES);
  EXPECT_FALSE(doc->SaveModified());
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_TRUE(doc->SaveModified());
  EXPECT_EQ(Script().saved, 1);
  ASSERT_EQ(boxes.Texts().size(), 3);
  EXPECT_EQ(boxes.Texts()[0], "当前文档已发生了变化，存盘吗？");
  EXPECT_EQ(boxes.Calls()[0].type & 0xF, unsigned(KVMB_YESNOCANCEL));

  // A read-only document never asks.
  class ReadOnlyDoc : public TestFormDoc {
    bool IsReadOnly() override { return true; }
  } readOnly;
  boxes.Clear();
  EXPECT_TRUE(readOnly.SaveModified());
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(DocTest, ComputedColumnScalingAndTheTotalRow) {
  auto doc = Prepare();
  doc->AddEmptyRow();
  doc->m_rows[0] = QStringList({"1,200", "3", "甲", ""});
  doc->AddEmptyRow();
  doc->m_rows[1] = QStringList({"10.500", "0", "乙", "x"});
  doc->CalcFormulaColumns();
  EXPECT_EQ(doc->m_rows[0][3], "3600");
  EXPECT_EQ(doc->m_rows[1][3], "");
  doc->ScaleNumberColumns();
  EXPECT_EQ(doc->m_rows[0][0], "1200");
  EXPECT_EQ(doc->m_rows[1][0], "10.5");
  EXPECT_EQ(doc->m_rows[1][1], "");
  const QStringList total = doc->MakeTotalRow();
  EXPECT_EQ(total, QStringList({"1210.5", "3", "合计", "3631.5"}));

  // Scale -2 with two decimals.
  QList<CKvColumn> scaled = doc->GetColumns();
  scaled[0].m_nScale = -2;
  doc->SetColumns(scaled);
  doc->m_rows[0][0] = "12345";
  doc->ScaleNumberColumns();
  EXPECT_EQ(doc->m_rows[0][0], "123.45");
}

TEST_F(DocTest, FormulaPassesRangesAndErrors) {
  auto doc = Prepare();
  doc->AddEmptyRow();
  QList<CKvColumn> cols = Columns({"NUMBER", "NUMBER", "NUMBER"}, {0, 2, 2});
  cols[1].m_strFormula = "2:#c3+1";
  cols[2].m_strFormula = "1:#c1*2";
  doc->SetColumns(cols);
  doc->m_rows[0] = QStringList({"5", "", ""});
  doc->CalcFormulaColumns();
  EXPECT_EQ(doc->m_rows[0], QStringList({"5", "11", "10"}));

  // Among 5 visible columns: a range reaching outside them is written out
  // only as far as the columns go, keeping a name of no column so that it
  // fails as the whole range would.
  const struct {
    QString formula;
    QString expanded;
    bool outside;
  } ranges[] = {
      {"#c2:4", "(#c2+#c3+#c4)", false},
      {"1+#c1:3*2", "1+(#c1+#c2+#c3)*2", false},
      {"#c5:2", "(#c2)", false},
      {"#c2:#c4", "(#c)#c4", false},
      {"a:b", "a:b", false},
      {"#c1:5+#c4:5", "(#c1+#c2+#c3+#c4+#c5)+(#c4+#c5)", false},
      {"#c4:2000000000", "(#c4+#c5+#c2000000000)", true},
      {"#c-2147483647:2147483647", "(#c-2147483647+#c1+#c2+#c3+#c4+#c5+#c2147483647)", true},
      {"#c0:2", "(#c0+#c1+#c2)", true},
      {"#c9:12", "(#c12)", true},
      {"#c1:99999999999", "(#c1+#c2+#c3+#c4+#c5+#c99999999999)", true},
  };
  for (const auto& r : ranges) {
    bool outside = !r.outside;
    EXPECT_EQ(CKvDoc::ExpandColumnRanges(r.formula, 5, &outside).value_or("(none)"), r.expanded)
        << r.formula.toStdString();
    EXPECT_EQ(outside, r.outside) << r.formula.toStdString();
  }
  // Many ranges in one formula: written out up to a bound, past it none.
  EXPECT_TRUE(CKvDoc::ExpandColumnRanges(QString("#c1:5+").repeated(100) + "0", 5));
  EXPECT_FALSE(CKvDoc::ExpandColumnRanges(QString("#c1:5+").repeated(5000) + "0", 5));

  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 栏公式：“"abc”出错！
  cols[1].m_strFormula = "\"abc";
  cols[2].m_strFormula = "#c1";
  doc->SetColumns(cols);
  doc->m_rows[0] = QStringList({"5", "old", "old"});
  doc->CalcFormulaColumns();
  EXPECT_EQ(boxes.Texts(), QStringList({"栏公式：“\"abc”出错！"}));
  EXPECT_EQ(doc->m_rows[0][2], "old");
}

// One row through the column formulas of the given columns.
QStringList ComputeRow(TestFormDoc& doc, const QList<CKvColumn>& columns, const QStringList& row) {
  doc.SetColumns(columns);
  doc.m_rows = {row};
  doc.CalcFormulaColumns();
  return doc.m_rows[0];
}

TEST_F(DocTest, FormulaRangesPassOrderAndComments) {
  auto doc = Prepare();
  QList<CKvColumn> cols = Columns({"NUMBER", "NUMBER", "NUMBER", "NUMBER", "NUMBER"}, {0, 0, 0, 0, 2});
  const struct {
    const char* formula;
    const char* result;
  } cases[] = {
      {"#c2:4", "9"},                     // (#c2+#c3+#c4)
      {"#c5:2", "2"},                     // (#c2): the bounds are not ordered
      {"#c2:#c4", ""},                    // (#c)#c4 does not evaluate: the cell is emptied
      {"1+#c1:3*2", "13"},                // 1+(#c1+#c2+#c3)*2
      {"#c1*#c2 // the price", "2"},      // a line comment
      {"/* twice */ #c2*2 {note}", "4"},  // a block comment and a note
      {" 3: #c4*10", "40"},               // a pass prefix after blanks
      {"\"a//b\"", "a//b"},               // a marker inside a text is text
      {"#c1:2000000000", ""},             // past the columns: no such column, the cell is emptied
      {"#c-2147483647:2147483647", ""},   // at the ends of an int, the same
  };
  for (const auto& c : cases) {
    cols[4].m_strFormula = QString::fromUtf8(c.formula);
    EXPECT_EQ(ComputeRow(*doc, cols, {"1", "2", "3", "4", "old"})[4], QString::fromUtf8(c.result)) << c.formula;
  }

  // Entries of one pass are ordered by the exchange of the pass sort: of
  // A and B (pass 2) after C (pass 1), B comes first, so A sees B's result.
  QList<CKvColumn> passes = Columns({"NUMBER", "NUMBER", "NUMBER", "NUMBER"}, {0, 2, 2, 2});
  passes[1].m_strFormula = "2:#c3+1";
  passes[2].m_strFormula = "2:#c4*10";
  passes[3].m_strFormula = "1:#c1+1";
  EXPECT_EQ(ComputeRow(*doc, passes, {"5", "", "", ""}), QStringList({"5", "61", "60", "6"}));
}

// Ranges that would write out past the bound of a formula leave that column
// uncomputed and say so; the other columns are computed.
TEST_F(DocTest, RangesPastTheBoundOfAFormulaAreSaidAndNotComputed) {
  auto doc = Prepare();
  QList<CKvColumn> cols = Columns({"NUMBER", "NUMBER", "NUMBER"}, {0, 2, 2});
  cols[1].m_strFormula = QString("#c1:3+").repeated(10000) + "0";
  cols[2].m_strFormula = "#c1:1*2";
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 栏公式：“#c1:3+#c1:3+#c1:3+#c1:3+#c1:3+#c1:3…
  EXPECT_EQ(ComputeRow(*doc, cols, {"4", "old", "old"}), QStringList({"4", "", "8"}));
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].endsWith("\n栏范围展开后超过65536个字符，这些栏不计算！")) << boxes.Texts()[0].right(80).toStdString();
}

TEST_F(DocTest, AMalformedFormulaIsSaidOnceAsItStoodAndNothingIsComputed) {
  auto doc = Prepare();
  QList<CKvColumn> cols = Columns({"NUMBER", "NUMBER", "NUMBER"}, {0, 2, 2});
  cols[1].m_strFormula = "#c1*2";
  // The block comment is already gone when the unpaired quote shows.
  cols[2].m_strFormula = "#c1 /* the rest */+\"x";
  doc->SetColumns(cols);
  doc->m_rows = {{"1", "old", "old"}, {"2", "old", "old"}, {"3", "old", "old"}};
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 栏公式：“#c1 +"x”出错！
  doc->CalcFormulaColumns();
  EXPECT_EQ(boxes.Texts(), QStringList({"栏公式：“#c1 +\"x”出错！"}));
  EXPECT_EQ(boxes.Calls()[0].type & 0xF, unsigned(KVMB_OK));
  for (const QStringList& row : doc->m_rows) EXPECT_EQ(row.mid(1), QStringList({"old", "old"}));

  // No computed column, or no row: nothing computed and nothing said.
  boxes.Clear();
  doc->SetColumns(Columns({"NUMBER", "NUMBER"}, {0, 0}));
  doc->m_rows = {{"1", "2"}};
  doc->CalcFormulaColumns();
  doc->SetColumns(cols);
  doc->m_rows.clear();
  doc->CalcFormulaColumns();
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(DocTest, CellsReachFormulasAsValuesNeverAsFormulas) {
  auto doc = Prepare();
  QList<CKvColumn> cols = Columns({"NUMBER", "STRING", "STRING", "NUMBER"}, {0, 0, 2, 2});
  cols[2].m_strFormula = "#c2+\"-\"+str(#c1)";
  cols[3].m_strFormula = "#c1*2";
  const struct {
    const char* number;
    const char* text;
    const char* joined;
    const char* doubled;
  } cases[] = {
      {"1,200", "甲", "甲-1200", "2400"},
      {"-2.5", "", "--2.5", "-5"},
      {"", "a//b{c}", "a//b{c}-", ""},
      // A text holding a double quote cannot be written as a text: the
      // formulas reading it fail, and what follows the quote never runs.
      {"1", "x\"+\"y", "", "2"},
      // A numeric cell that is no number fails the formulas reading it.
      {"1+2", "z", "", ""},
      {"len(\"ab\")", "z", "", ""},
  };
  for (const auto& c : cases) {
    const QStringList row = ComputeRow(*doc, cols, {c.number, c.text, "old", "old"});
    EXPECT_EQ(row[2], QString::fromUtf8(c.joined)) << c.number << " " << c.text;
    EXPECT_EQ(row[3], QString::fromUtf8(c.doubled)) << c.number << " " << c.text;
  }
}

TEST_F(DocTest, AtReferencesExpandIntoOtherFormulas) {
  auto doc = Prepare();
  CFormFormula& c = doc->m_define.m_columns[1];
  c.sFormula = "单价/NUMBER/RIGHT/12/0/#c1+1";
  doc->m_define.m_columns[3].sFormula = "金额/NUMBER/RIGHT/12/0/(@02)*2";
  // Columns are taken in order: @04 arrives with its own @02 already replaced.
  doc->m_define.m_columns[2].sFormula = "差额/NUMBER/RIGHT/12/0/@04-@02";
  doc->m_define.SaveColumns();
  auto again = Prepare();
  EXPECT_EQ(again->GetColumn(3).m_strFormula, "(#c1+1)*2");
  EXPECT_EQ(again->GetColumn(2).m_strFormula, "(#c1+1)*2-#c1+1");
}

TEST_F(DocTest, AtReferencesThatWouldGrowPastTheBoundStayUnexpandedAndAreNamed) {
  auto doc = Prepare();
  // Twenty more columns, each the one before taken twice: the text doubles per column.
  for (int k = 5; k <= 24; ++k) {
    CFormFormula f;
    f.Set(100 + k, 1010, 0, 2, QString("c%1/NUMBER/RIGHT/12/0/@%2+@%2").arg(k).arg(k - 1, 2, 10, QChar('0')));
    doc->m_define.m_columns.append(f);
  }
  doc->m_define.SaveColumns();
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 栏公式：“@17+@17”
  auto again = Prepare();
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_TRUE(boxes.Calls()[0].text.contains("栏公式：“@23+@23”")) << boxes.Calls()[0].text.toStdString();
  EXPECT_TRUE(boxes.Calls()[0].text.endsWith("引用的栏公式展开后超过65536个字符，这些栏不计算！"));
  EXPECT_EQ(again->GetColumn(4).m_strFormula, "#c1*#c2+#c1*#c2");
  EXPECT_EQ(again->GetColumn(23).m_strFormula, "@23+@23");
  for (const CKvColumn& c : again->GetColumns()) EXPECT_LE(c.m_strFormula.size(), 65536);
}

}  // namespace

/*
 * Checks how a form definition is written as text, stored in its tables and read back. The first
 * two tests parse and build the slash-separated column descriptor without a database. The others
 * work on the fixture's database: a CFormDefine is bound to a pair of numbers, filled and stored,
 * then a second one bound to the same pair loads it, so that only stored data can satisfy the
 * checks. Between the two steps some tests change rows by SQL to plant values that come from
 * outside. Print formats are kept in separate tables under the same pair and have to follow the
 * form when it is stored or deleted.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "data/kvdbhelpers.h"
#include "formsfixture.h"
#include "support/testserver.h"
#include "forms/kvformdefine.h"
#include "ui/kvprintformat.h"

namespace {

using formstest::FormsTest;

// One descriptor and the values expected from its parts. The parts are name, type, alignment, sum
// and kind digits, scale and formula, in that order.
struct ParseCase {
  const char* descriptor;
  const char* name;
  const char* type;
  const char* align;
  int kind;
  const char* formula;
  int scale;
  int sum;
};

// In the fourth part the last digit is the kind and the first the sum: "12" gives kind 2 with sum
// 1, "02" kind 2 with sum 0. A lone "2" sets only the kind, and a NUMBER column then keeps its
// default sum of 1. A STRING column has sum 0 even with "12". The formula is everything after the
// fifth slash, so "#c1/#c2" keeps its own slash.
TEST(FormDescriptor, ParseCases) {
  const ParseCase cases[] = {
      {"代码/STRING/MID", "代码", "STRING", "MID", 0, "", 0, 0},
      {"欠费月数/NUMBER/MID", "欠费月数", "NUMBER", "MID", 0, "", 0, 1},
      {"比率/NUMBER/RIGHT/12/-2/#c1/#c2", "比率", "NUMBER", "RIGHT", 2, "#c1/#c2", -2, 1},
      {"金额/NUMBER/RIGHT/2", "金额", "NUMBER", "RIGHT", 2, "", 0, 1},
      {"金额/NUMBER/RIGHT/02", "金额", "NUMBER", "RIGHT", 2, "", 0, 0},
      {"金额/NUMBER/RIGHT/x1", "金额", "NUMBER", "RIGHT", 1, "", 0, 0},
      {"金额/NUMBER/RIGHT/121", "金额", "NUMBER", "RIGHT", 1, "", 0, 1},
      {"名称", "名称", "MDBSTRING", "LEFT", 0, "", 0, 0},
      {"", "", "MDBSTRING", "LEFT", 0, "", 0, 0},
      {"//RIGHT//3/a+b", "", "MDBSTRING", "RIGHT", 0, "a+b", 3, 0},
      {"文字/STRING/LEFT/12/0/#c1", "文字", "STRING", "LEFT", 2, "#c1", 0, 0},
  };
  for (const ParseCase& c : cases) {
    CFormFormula f;
    f.sFormula = QString::fromUtf8(c.descriptor);
    QString name, type, align, formula;
    // Starting from -1 makes an output that the parser leaves unset fail the comparison.
    int kind = -1, scale = -1, sum = -1;
    f.ParseDescriptor(&name, &type, &align, &kind, &formula, &scale, &sum);
    SCOPED_TRACE(c.descriptor);
    EXPECT_EQ(name, QString::fromUtf8(c.name));
    EXPECT_EQ(type, QString::fromUtf8(c.type));
    EXPECT_EQ(align, QString::fromUtf8(c.align));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(formula, QString::fromUtf8(c.formula));
    EXPECT_EQ(scale, c.scale);
    EXPECT_EQ(sum, c.sum);
  }
}

// The fourth part is written as sum digit, then kind digit: sum 2 with kind 0 gives "20". Kind 5
// is out of range and is written as 0, the STRING column's sum becomes 0 too, hence "00". An empty
// type and alignment become STRING and LEFT. In these cases nType drops to its hundreds when kind
// 1 or 2 is written (103 to 100, 4 to 0) and stays when 0 is written (104, 105).
TEST(FormDescriptor, BuildCases) {
  struct Case {
    int nType;
    const char* type;
    const char* align;
    int kind;
    int sum;
    const char* expected;
    int expectedType;
  } cases[] = {
      {103, "NUMBER", "RIGHT", 2, 1, "金额/NUMBER/RIGHT/12/-1/#c1*2", 100},
      {105, "", "", 5, 1, "金额/STRING/LEFT/00/-1/#c1*2", 105},
      {104, "NUMBER", "MID", 0, 2, "金额/NUMBER/MID/20/-1/#c1*2", 104},
      {4, "NUMBER", "MID", 1, 1, "金额/NUMBER/MID/11/-1/#c1*2", 0},
  };
  for (const Case& c : cases) {
    CFormFormula f;
    f.nType = c.nType;
    f.BuildDescriptor("金额", c.type, c.align, c.kind, "#c1*2", -1, c.sum);
    EXPECT_EQ(f.sFormula, QString::fromUtf8(c.expected));
    EXPECT_EQ(f.nType, c.expectedType);
    // What was built parses back.
    QString formula;
    int kind = 0;
    // Outputs that are not wanted may be passed as null.
    f.ParseDescriptor(nullptr, nullptr, nullptr, &kind, &formula, nullptr, nullptr);
    EXPECT_EQ(kind, c.kind > 2 ? 0 : c.kind);
    EXPECT_EQ(formula, "#c1*2");
  }
}

// A form with every kind of row, stored under (700, 3).
CFormDefine SampleForm(CKvDatabase* db) {
  CFormDefine def;
  def.Bind(db, 700, 3);
  def.sTitle = "月报表";
  def.bPerPage = 1;
  def.nOpen = 1;
  def.nTopNum = 2;
  CFormFormula c;
  // The same object is refilled for each row. This works because append() stores a copy, so a
  // later Set does not reach rows already in the list.
  c.Set(101, 1010, 0, 2, "数量/NUMBER/RIGHT");
  def.m_columns.append(c);
  c.Set(3, 2020, 0, 0, "名称/STRING/LEFT");
  def.m_columns.append(c);
  CFormTopWord b;
  b.Set(1, 1, 1, 2, "数量");
  def.m_blocks.append(b);
  CFormHeadNote n;
  // Stored out of order: the tail first, then head fields whose edit lengths
  // would order them wrongly.
  n.Set(1, 0, 510, 1, 1, "制表", "");
  def.m_notes.append(n);
  n.Set(0, 2, 1230, 0, 0, "页码", "第 #pp 页");
  def.m_notes.append(n);
  n.Set(0, 0, 2050, 1, 0, "右", "右边");
  def.m_notes.append(n);
  n.Set(0, 0, 910, 1, 1, "左", "左边");
  def.m_notes.append(n);
  return def;
}

TEST_F(FormsTest, FormRoundTripOverTheFourTables) {
  CFormDefine def = SampleForm(Db());
  def.StoreForm();
  // The stored title has a tab in front, which sTitle comes back without. GetStoredTitle returns
  // it with the tab.
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=700 And nForm=3"), "\t月报表");

  CFormDefine back;
  back.Bind(Db(), 700, 3);
  ASSERT_EQ(back.LoadListRow(), 1);
  EXPECT_EQ(back.sTitle, "月报表");
  EXPECT_EQ(back.bPerPage, 1);
  EXPECT_EQ(back.LoadColumns(), 2);
  EXPECT_EQ(back.LoadHeaderBlocks(), 1);
  EXPECT_EQ(back.LoadHeadNotes(), 4);
  // Head first, row by row, left to right by the position per cent.
  QStringList order;
  for (const CFormHeadNote& n : back.m_notes) order << n.sNote;
  EXPECT_EQ(order, QStringList({"左", "右", "页码", "制表"}));
  EXPECT_EQ(back.m_columns, def.m_columns);
  EXPECT_EQ(back.m_blocks, def.m_blocks);
  // The last head row is 2, so three rows count, including the empty row 1. With 0 as the second
  // argument the note in row 2 is left out and one row remains.
  EXPECT_EQ(back.CountNoteRows(0, 1), 3);
  EXPECT_EQ(back.CountNoteRows(0, 0), 1);
  EXPECT_EQ(back.CountNoteRows(1, 1), 1);
  EXPECT_EQ(back.GetStoredTitle(), "\t月报表");

  CFormDefine none;
  none.Bind(Db(), 700, 9);
  EXPECT_EQ(none.LoadListRow(), 0);
  EXPECT_EQ(none.LoadColumns(), 0);
  EXPECT_TRUE(none.sTitle.isEmpty());
}

// Stored layout numbers from outside, at the int's ends and past 32 bits,
// are read at their nearest bound, never wrapped onto a small number.
TEST_F(FormsTest, StoredLayoutNumbersAreReadWithinTheLayoutsBounds) {
  // fact: a column's width word (display width x 100 + edit width), each
  // width within what the column editor takes (1..); 4294967396 is 100
  // (display width 1) in its low 32 bits.
  const struct {
    qint64 stored;
    int read;
    // For 2147483647 the display part is far above the maximum and is cut to it, while the edit
    // part 47 is within bounds and stays. For 7 the display part is 0 and rises to 1, giving 107.
    int fact;
  } cases[] = {{7, 7, 107},
               {-1, 0, 101},
               {2147483647, kFormLayoutMax, kFormColumnWidthMax * 100 + 47},
               {-2147483648LL, 0, 101},
               {4294967396LL, kFormLayoutMax, kFormColumnWidthMax * 100 + kFormColumnWidthMax}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CFormDefine def = SampleForm(Db());
    def.StoreForm();
    CKvPrintFormat format;
    // One width is enough to create a FIELDWIDTH row; without stored rows the updates below would
    // change nothing.
    format.FieldWidths = {10};
    format.Save(Db(), 700, "3");
    // The values are planted by SQL, past CFormDefine and CKvPrintFormat, so the bounds are tested
    // where rows are loaded.
    const QVariantList v{c.stored};
    Db()->Execute("Update KvFormList Set nTopNum=? Where nFlag=700", v);
    Db()->Execute("Update KvFormTopWord Set nCol1=?,nRow1=?,nCol2=?,nRow2=? Where nFlag=700",
                  {c.stored, c.stored, c.stored, c.stored});
    Db()->Execute("Update KvFormHeadNote Set nRow=? Where nFlag=700", v);
    Db()->Execute("Update KVPAGESET Set PageRow=?,PageWidth=?,PageLeft=? Where nFlag=700", {c.stored, c.stored, c.stored});
    Db()->Execute("Update KVFONT Set lfHeight=? Where nFlag=700", v);
    Db()->Execute("Update FIELDWIDTH Set NWIDTH=? Where nFlag=700", v);
    Db()->Execute("Update KvFormFormula Set nFact=?,nLess=?,nMore=? Where nFlag=700", {c.stored, c.stored, c.stored});

    CFormDefine back;
    back.Bind(Db(), 700, 3);
    ASSERT_TRUE(back.LoadForm());
    EXPECT_EQ(back.nTopNum, c.read);
    const CFormTopWord& b = back.m_blocks[0];
    EXPECT_EQ(QList<int>({b.nCol1, b.nRow1, b.nCol2, b.nRow2}), QList<int>(4, c.read));
    for (const CFormHeadNote& n : back.m_notes) EXPECT_EQ(n.nRow, c.read);
    // All notes share one row number here, so the count is that number plus one.
    EXPECT_EQ(back.CountNoteRows(0, 1), c.read + 1);
    for (const CFormFormula& col : back.m_columns) {
      EXPECT_EQ(col.nFact, c.fact);
      EXPECT_EQ(col.nLess, int(std::clamp<qint64>(c.stored, 0, kFormDecimalsMax)));
      EXPECT_EQ(col.nMore, int(std::clamp<qint64>(c.stored, 0, kFormDecimalsMax)));
    }

    format.Load(Db(), 700, "3");
    // Takes the upper bound first, the reverse of std::clamp. The value is clamped in 64 bits
    // before it is narrowed: 4294967396 cast directly to int would become 100.
    const auto bound = [&](int most, int least) { return int(std::clamp<qint64>(c.stored, least, most)); };
    EXPECT_EQ(format.PageRow, bound(CKvPrintFormat::kMaxLength, 0));
    EXPECT_EQ(format.PageWidth, bound(CKvPrintFormat::kMaxLength, 0));
    EXPECT_EQ(format.PageLeft, bound(CKvPrintFormat::kMaxLength, 0));
    // Font heights may be negative, so their range is symmetric about 0 where the lengths start at
    // 0.
    for (const KvLogFont& f : format.Fonts)
      EXPECT_EQ(f.lfHeight, bound(CKvPrintFormat::kMaxFontHeight, -CKvPrintFormat::kMaxFontHeight));
    EXPECT_EQ(format.FieldWidths, QList<int>{bound(CKvPrintFormat::kMaxFieldWidth, 0)});
  }
}

// A column's widths and decimals as stored by a file from outside, read as
// the column editor takes them: each width 1..kFormColumnWidthMax (a width
// of 0 would show no column), the most decimals never below the fewest.
TEST_F(FormsTest, StoredColumnWidthsAndDecimalsAreReadAsTheColumnEditorTakesThem) {
  // The width word is split by 100 and each half is held to 1..60: 6100 is 61 and 0, read as 60
  // and 1, thus 6001; 61 is 0 and 61, read as 160. Decimals are held to 0..4 first, then the most
  // is raised to the fewest: 9 and 2 become 4 and 2, then 4 and 4. A null or a text counts as 0.
  const struct {
    QVariant fact, less, more;
    int readFact, readLess, readMore;
  } cases[] = {
      {1010, 2, 2, 1010, 2, 2},
      {0, 4, 0, 101, 4, 4},
      {-1, 9, 2, 101, 4, 4},
      {61, 2, 1, 160, 2, 2},
      {99, -1, -5, 160, 0, 0},
      {-2147483648LL, 0, 3, 101, 0, 3},
      {6100, 1, 4, 6001, 1, 4},
      {QVariant(), QVariant(), QVariant(), 101, 0, 0},
      {"宽", "多", "少", 101, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fact.toString().toStdString() + " " + c.less.toString().toStdString() + " " +
                 c.more.toString().toStdString());
    // A whole-number column of a file may hold a text; a server's refuses it.
    if (kvtest::YearsOnServer() && c.fact.typeId() == QMetaType::QString) continue;
    SampleForm(Db()).StoreForm();
    Db()->Execute("Update KvFormFormula Set nFact=?,nLess=?,nMore=? Where nFlag=700", {c.fact, c.less, c.more});
    CFormDefine back;
    back.Bind(Db(), 700, 3);
    // Without any loaded column the loop below would check nothing and still pass.
    ASSERT_GT(back.LoadColumns(), 0);
    for (const CFormFormula& col : back.m_columns)
      EXPECT_EQ(QList<int>({col.nFact, col.nLess, col.nMore}), QList<int>({c.readFact, c.readLess, c.readMore}));
  }
}

TEST_F(FormsTest, DeletingAFormAlsoDeletesItsPrintFormat) {
  CFormDefine def = SampleForm(Db());
  def.StoreForm();
  CKvPrintFormat format;
  format.FieldWidths = {10, 20};
  format.Save(Db(), 700, "3");
  format.Save(Db(), 700, "4");  // another form's format stays
  DeleteFormDefinition(700, 3, Db());
  for (const char* table : {"KvFormList", "KvFormFormula", "KvFormTopWord", "KvFormHeadNote"})
    EXPECT_EQ(QueryLong(Db(), QString("Select Count(*) From %1 Where nFlag=700").arg(table)), 0) << table;
  // The print tables hold the form number as text in SFIELDMODE, so nFlag alone would also match
  // the format of form 4.
  for (const char* table : {"FIELDWIDTH", "KVPAGESET", "KVFONT"}) {
    EXPECT_EQ(QueryLong(Db(), QString("Select Count(*) From %1 Where nFlag=700 And SFIELDMODE='3'").arg(table)), 0);
    EXPECT_GT(QueryLong(Db(), QString("Select Count(*) From %1 Where nFlag=700 And SFIELDMODE='4'").arg(table)), 0);
  }
}

TEST_F(FormsTest, AFailedStoreLeavesTheOldFormWhole) {
  CFormDefine def = SampleForm(Db());
  CKvPrintFormat format;
  format.FieldWidths = {7};
  def.StoreForm(&format);
  CFormDefine changed = def;
  changed.sTitle = "新标题";
  // The title and the columns are changed as well as the notes, so a store that stopped halfway
  // would leave a trace in at least one of the checks below.
  changed.m_columns.removeLast();
  CFormHeadNote tooLong;
  // Fourteen Chinese characters take at least 28 bytes at two or more bytes each, so this row is
  // refused and the store throws.
  tooLong.Set(0, 1, 0, 0, 0, "一个超过二十个字节的提示文字", "");  // sNote is Char(20)
  changed.m_notes.append(tooLong);
  CKvPrintFormat other;
  EXPECT_THROW(changed.StoreForm(&other), CKvDbException);

  CFormDefine back;
  back.Bind(Db(), 700, 3);
  ASSERT_TRUE(back.LoadForm());
  back.m_pDb = def.m_pDb;
  EXPECT_EQ(back.sTitle, "月报表");
  EXPECT_EQ(back.m_columns.size(), 2);
  EXPECT_EQ(back.m_notes.size(), 4);
  CKvPrintFormat kept;
  kept.Load(Db(), 700, "3");
  // The old width shows that the print format passed along with the failed store was not kept
  // either.
  EXPECT_EQ(kept.FieldWidths, QList<int>({7}));
}

TEST_F(FormsTest, SelectOpenForm) {
  CFormDefine def;
  def.Bind(Db(), 800, 5);
  def.sTitle = "x";
  // No stored form: form 0 is stored as listed.
  EXPECT_EQ(def.LoadOpenForm(), 1);
  EXPECT_EQ(def.nForm, 0);
  EXPECT_EQ(def.nOpen, 1);

  // Together with form 0 from above, more than one form has been stored as open, a state
  // SelectOpenForm has to reduce to one.
  for (int form : {1, 2}) {
    CFormDefine other;
    other.Bind(Db(), 800, form);
    other.nOpen = 1;
    other.StoreForm();
  }
  CFormDefine pick;
  // Form 9 is not stored, so nForm must be changed to a form that is. Which one is chosen is left
  // open; the check only wants the single open row and nForm to agree.
  pick.Bind(Db(), 800, 9);
  pick.SelectOpenForm();
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KvFormList Where nFlag=800 And nOpen=1"), 1);
  EXPECT_EQ(QueryLong(Db(), "Select nForm From KvFormList Where nFlag=800 And nOpen=1"), pick.nForm);

  // With forms stored but none open, the choice falls on form 0, and its row is marked open in the
  // table as well.
  Db()->Execute("Update KvFormList Set nOpen=0 Where nFlag=800");
  pick.SelectOpenForm();
  EXPECT_EQ(pick.nForm, 0);
  EXPECT_EQ(QueryLong(Db(), "Select nOpen From KvFormList Where nFlag=800 And nForm=0"), 1);
}

}  // namespace

/*
 * Checks how a record whose codes form a tree, such as 1, 1-1 and 1-1-1, is described, selected,
 * compared and cleared for deletion. Marks in the field list give each field its role; from these
 * roles and the values held, the record builds its Where and Select statements. The fixture makes
 * a new data file for each test, with coded rows and a table of references, and runs the
 * statements against it. Tests change the field list or the values first, since the statements are
 * built from what the record holds at the call.
 */
#include <gtest/gtest.h>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "data/kvdata.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "support/testsupport.h"

namespace {

// Items with a level, an amount, a code and a name; REF rows refer to codes.
class Item : public CKvData {
 public:
  // Sizes the arrays at once, so the tests can set element 0 without checking. Called from this
  // constructor, the function is Item's own version.
  Item() { InitValueArrays(); }
  std::unique_ptr<CKvData> NewSameType() const override { return std::make_unique<Item>(); }
  // Touches an array only when its size is wrong, so calling it again keeps the values.
  void InitValueArrays() override {
    if (m_lValues.size() != 1) m_lValues = {0};
    if (m_dValues.size() != 1) m_dValues = {0};
    if (m_sValues.size() != 2) m_sValues = {QString(), QString()};
  }
  void GetTableDef(QString* table, QStringList* fields) override {
    *table = "ITEM";
    *fields = fieldList;
  }
  // For code 1-2 this asks for references to 1-2 itself or to codes starting with "1-2-". The
  // separator in the pattern keeps 1-20 out.
  void GetReferenceQueries(QStringList* queries) override {
    *queries << "REF Where CODE=" + SqlQuote(m_sValues[0]) + " Or CODE Like " + SqlQuote(m_sValues[0] + "-*");
  }
  // "|" marks the class field, which holds the level, "#-#" the code with "-" as its separator,
  // and "?" the name. Blanks around an entry are dropped.
  QStringList fieldList{" |LV ", "AMT", "#-#CODE", "?NAME"};
};

class CodedRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDataFile(&db, kvtest::NewTempDir("coded") + "/c.wtd"));
    db.Execute("Create Table ITEM(LV Long,AMT Double,CODE Char(20),NAME Char(20))");
    db.Execute("Create Table REF(CODE Char(20))");
    // The level is the number of separators plus one: 1-10 gets 2 and 1-1-1 gets 3.
    for (const char* c : {"1", "1-1", "1-2", "1-10", "1-1-1", "2", "3", "3-1"})
      db.Execute("Insert Into ITEM(LV,AMT,CODE,NAME) Values(?,0,?,'n')",
                 {int(QString(c).count('-')) + 1, QString(c)});
  }
  // Runs a statement and returns the codes in the order the database gives them, so it checks both
  // condition and sorting.
  QStringList Codes(const QString& sql) {
    KV_Dbset rs(0, 0, 1, &db);
    rs.m_sTextNames = {"CODE"};
    QStringList out;
    for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext()) out << rs.m_sValues[0];
    return out;
  }
  CKvDatabase db;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(CodedRecordTest, FieldMarksGiveRoles) {
  Item item;
  KvFieldLayout l = item.Layout();
  EXPECT_EQ(l.classIndex, 0);
  // These indexes count within one type: CODE is text field 0 and NAME text field 1. The key flags
  // run over all four fields, where CODE is the third.
  EXPECT_EQ(l.codeIndex, 0);
  EXPECT_EQ(l.nameIndex, 1);
  EXPECT_EQ(l.sep, "-");
  EXPECT_EQ(l.keyFlags, (QList<int>{0, 0, 1, 0}));
  QStringList names;
  item.ParseFieldDefs(nullptr, nullptr, nullptr, &names, nullptr);
  EXPECT_EQ(names, (QStringList{"LV", "AMT", "CODE", "NAME"}));

  // A code mark on a long field gives no code field; "#" without a
  // separator on a text field is a plain key.
  item.fieldList = {"#-#LV", "AMT", "#CODE", "NAME"};
  l = item.Layout();
  EXPECT_EQ(l.codeIndex, -1);
  EXPECT_EQ(l.keyFlags, (QList<int>{1, 0, 1, 0}));
  item.m_lValues[0] = 3;
  item.m_sValues[0] = "1'2";
  item.ParseFieldDefs(nullptr, nullptr, nullptr, &names, nullptr);
  // With no code field even the children mode falls back to comparing the keys, and the quote
  // inside the value is doubled.
  EXPECT_EQ(item.BuildWhere(l, "", names, l.keyFlags, CKvData::modeChildren), "Where LV=3 And CODE='1''2'");
}

TEST_F(CodedRecordTest, WhereAndOrderForTheThreeModes) {
  Item item;
  struct Case {
    QString code;
    int mode;
    QString where;
  } cases[] = {
      {"1-2", CKvData::modeKey, "Where CODE='1-2'"},
      {"1-2", CKvData::modeCodeAndBelow, "Where (CODE='1-2' Or CODE Like '1-2-*')"},
      {"", CKvData::modeCodeAndBelow, ""},
      {"1-2", CKvData::modeChildren, "Where CODE Like '1-2-*' And LV=3"},
      {"", CKvData::modeChildren, "Where LV=1"},
  };
  // Children of 1-2 lie one level below it: one separator makes level 2, so LV=3. An empty code
  // stands for the root, whose children have LV=1, and sets no limit in the code-and-below mode.
  for (const Case& c : cases) {
    item.m_sValues[0] = c.code;
    QStringList names;
    QList<int> flags;
    KvFieldLayout l;
    QString sep;
    item.ParseFieldDefs(nullptr, &l, &sep, &names, &flags);
    EXPECT_EQ(item.BuildWhere(l, sep, names, flags, c.mode), c.where) << c.code.toStdString() << c.mode;
  }
  // Children sort by the number of their own level: 1-1, 1-2, 1-10.
  item.m_sValues[0] = "1";
  EXPECT_EQ(Codes(item.SelectStatement(CKvData::modeChildren, true)), (QStringList{"1-1", "1-2", "1-10"}));
  item.m_sValues[0] = "";
  EXPECT_EQ(Codes(item.SelectStatement(CKvData::modeChildren, true)), (QStringList{"1", "2", "3"}));
  item.m_sValues[0] = "1";
  // This mode sorts by the code as text, so 1-10 comes before 1-2, unlike the children above.
  EXPECT_EQ(Codes(item.SelectStatement(CKvData::modeCodeAndBelow, true)),
            (QStringList{"1", "1-1", "1-1-1", "1-10", "1-2"}));
  // Without a class field the children are those with no further separator.
  item.fieldList = {"LV", "AMT", "#-#CODE", "?NAME"};
  EXPECT_EQ(Codes(item.SelectStatement(CKvData::modeChildren, true)), (QStringList{"1-1", "1-2", "1-10"}));
}

TEST_F(CodedRecordTest, LoadRecordCountsAndReportsABadStatement) {
  boxes.Queue(KVID_OK);  // 错误1：
  Item item;
  item.m_sValues[0] = "1";
  // Returns the number of matching rows, while the record itself takes the values of the first,
  // 1-1.
  EXPECT_EQ(item.LoadRecord(&db, CKvData::modeChildren, true), 3);
  EXPECT_EQ(item.m_sValues[0], "1-1");
  EXPECT_EQ(item.m_lValues[0], 2);
  item.fieldList = {"|LV", "AMT", "#-#CODE", "?NOSUCH"};
  // The refusal reaches the error edge, which shows it once as worded: no
  // "<what>失败！" line before it, the error icon.
  EXPECT_FALSE(KvRunGuarded("读取", [&] { item.LoadRecord(&db, CKvData::modeKey, false); }));
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_TRUE(boxes.Calls()[0].text.startsWith("错误1：\nSelect LV,AMT,CODE,NOSUCH From ITEM Where CODE="));
  // The mask keeps the icon part of the message type and drops the buttons.
  EXPECT_EQ(boxes.Calls()[0].type & 0xF0u, unsigned(KVMB_ICONERROR));
}

TEST_F(CodedRecordTest, CheckDeleteAnswers) {
  db.Execute("Insert Into REF(CODE) Values('1-2'),('3-1'),('2')");
  // 1 means the row may be deleted and leaves the message alone; 0 and 2 both refuse, and 2 tells
  // that the code is an only child.
  struct Case {
    QString code;
    int result;
    QString message;
  } cases[] = {
      {"1-1", 1, "unchanged"},                    // not referenced
      {"1-2", 0, "“1-2”已被引用，不能删除！"},   // referenced, with siblings
      {"3-1", 2, "“3-1”已被引用，不能删除！"},   // referenced only child
      {"2", 0, "“2”已被引用，不能删除！"},       // top level with siblings
  };
  for (const Case& c : cases) {
    Item item;
    item.m_sValues[0] = c.code;
    QString message = "unchanged";
    EXPECT_EQ(item.CheckDelete(&db, message), c.result) << c.code.toStdString();
    EXPECT_EQ(message, c.message) << c.code.toStdString();
  }
  // The only top-level code: 2 when it has codes below it, else 0.
  db.Execute("Delete From ITEM Where CODE Like '1*' Or CODE='2'");
  // Only 3 and 3-1 are left as items now, so 3 has no siblings but does have a code below it.
  db.Execute("Insert Into REF(CODE) Values('3')");
  for (const auto& [code, result] : {std::pair{"3", 2}}) {
    Item top;
    top.m_sValues[0] = code;
    QString message;
    EXPECT_EQ(top.CheckDelete(&db, message), result);
  }
  db.Execute("Delete From ITEM Where CODE='3-1'");
  Item alone;
  alone.m_sValues[0] = "3";
  QString aloneMessage;
  EXPECT_EQ(alone.CheckDelete(&db, aloneMessage), 0);
  EXPECT_EQ(aloneMessage, "“3”已被引用，不能删除！");
  db.Execute("Delete From ITEM Where CODE Like '3*'");
  Item gone;
  gone.m_sValues[0] = "3-1";
  QString message;
  // REF still names 3-1, but the item itself is gone, and that is what gets reported.
  EXPECT_EQ(gone.CheckDelete(&db, message), 0);
  EXPECT_EQ(message, "“3-1”已不存在！");
}

// The levels and names differ but are not keys. Amounts are compared with a tolerance: 1e-8 apart
// is equal, 0.001 apart is not.
TEST(CodedRecord, CompareKeyFieldsLooksAtKeysOnly) {
  Item a, b;
  a.fieldList = b.fieldList = {"|LV", "#AMT", "#-#CODE", "?NAME"};
  a.m_sValues = {"1-2", "x"};
  b.m_sValues = {"1-2", "y"};
  a.m_dValues = {1.0};
  b.m_dValues = {1.0 + 1e-8};
  a.m_lValues = {1};
  b.m_lValues = {2};
  EXPECT_TRUE(a.CompareKeyFields(&b));
  b.m_dValues = {1.001};
  EXPECT_FALSE(a.CompareKeyFields(&b));
}

}  // namespace

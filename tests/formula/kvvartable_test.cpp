// Variable tables: lookup, defaults, KVVAR storage.
#include <gtest/gtest.h>

#include "childfixture.h"

using namespace childtest;

namespace {

// Names in table order, duplicates kept, so a comparison checks order and repetition as well as
// membership.
QStringList Names(const CKvVarTable& t) {
  QStringList out;
  for (const CKvFormulaVar& v : t.m_vars) out << v.m_strName;
  return out;
}

TEST(VarTable, LookupAndEquality) {
  CKvVarTable t;
  t.Add(CKvFormulaVar("#a", "1", 4, "first"));
  t.Add(CKvFormulaVar("#a", "2", 4, "second"));
  t.Add(CKvFormulaVar("#z", "3", 4, ""));
  CKvFormulaVar v;
  // With two entries named "#a" the first one added wins. The name must match exactly: case
  // counts, and the "#" is part of it.
  ASSERT_TRUE(t.Lookup("#a", v));
  EXPECT_EQ(v.m_strNote, "first");
  EXPECT_FALSE(t.Lookup("#Z", v));
  EXPECT_FALSE(t.Lookup("z", v));

  CKvVarTable u = t;
  u.m_nModule = 3;  // numbers are not compared
  EXPECT_TRUE(t.IsEqual(u));
  // The same three entries in another order make the tables unequal.
  u.m_vars.swapItemsAt(0, 2);
  EXPECT_FALSE(t.IsEqual(u));
  u = t;
  u.m_vars[1].m_nType = 5;
  EXPECT_FALSE(t.IsEqual(u));
}

TEST_F(ChildTest, Defaults) {
  CKvVarTable t;
  t.m_nDocument = 4;
  // For module 0 the document number is reset, here from 4 to 0. The defaults are appended, so the
  // second call below gives six entries rather than three.
  t.SetDefaults();
  EXPECT_EQ(Names(t), (QStringList{"#z", "#y", "#y1"}));
  EXPECT_EQ(t.m_nDocument, 0);
  EXPECT_EQ(t.GetAt(2).m_strExpression, "\"1:\"+str(pzt(1))");
  EXPECT_EQ(t.GetAt(0).m_nType, 5);
  EXPECT_EQ(t.GetAt(1).m_nType, 4);
  EXPECT_EQ(t.GetAt(1).m_strNote, "当前业务月");
  t.SetDefaults();
  EXPECT_EQ(Names(t), (QStringList{"#z", "#y", "#y1", "#z", "#y", "#y1"}));

  CKvVarTable report;
  report.m_nModule = 3;
  report.m_nDocument = 7;
  report.SetDefaults();  // the module's own defaults
  EXPECT_EQ(Names(report), QStringList{"#d"});
  EXPECT_EQ(report.m_nDocument, 7);

  CKvVarTable unknown;
  unknown.m_nModule = 99;
  unknown.SetDefaults();
  EXPECT_EQ(unknown.GetCount(), 0);
}

TEST_F(ChildTest, SaveAndLoad) {
  CKvVarTable t;
  t.m_nModule = 3;
  t.m_nDocument = 5;
  // The single quotes in both expressions must come back from the database unchanged; the
  // comparisons after Load check that.
  t.Add(CKvFormulaVar("#k", "sql(\"SELECT Count(*) FROM KH Where XH='0'\")", 4, "客户数"));
  t.Add(CKvFormulaVar("#b", "\"it's\"", 5, ""));
  t.Save(&db);
  // Another table's rows stay apart.
  CKvVarTable sys;
  sys.SetDefaults();
  sys.Save(&db);

  CKvVarTable back;
  back.m_nModule = 3;
  back.m_nDocument = 5;
  back.Load(&db);
  EXPECT_EQ(Names(back), (QStringList{"#b", "#k"}));  // by name
  // Load sorts by name, so "#b" comes before "#k" and the indexes cross over against the order of
  // adding.
  EXPECT_EQ(back.GetAt(1), t.GetAt(0));
  EXPECT_EQ(back.GetAt(0), t.GetAt(1));
  back.Load(&db);  // appends
  EXPECT_EQ(back.GetCount(), 4);

  // Saving replaces; an empty table removes the rows.
  t.RemoveAt(1);
  t.Save(&db);
  CKvVarTable again;
  again.m_nModule = 3;
  again.m_nDocument = 5;
  again.Load(&db);
  EXPECT_EQ(Names(again), QStringList{"#k"});
  t.RemoveAll();
  t.Save(&db);
  // Only the rows of module 3 go; the three defaults saved for module 0 are still counted below.
  EXPECT_EQ(QueryLong(&db, "SELECT Count(*) FROM KVVAR Where nSoft=3"), 0);
  EXPECT_EQ(QueryLong(&db, "SELECT Count(*) FROM KVVAR Where nSoft=0"), 3);
}

// The stored rows are never left partly deleted.
TEST_F(ChildTest, FailedSaveKeepsStoredRows) {
  CKvVarTable t;
  t.SetDefaults();
  // These three rows are the stored state that each failing save below must leave as it is.
  t.Save(&db);
  struct {
    CKvFormulaVar var;
    const char* message;
  } tooLong[] = {
      {CKvFormulaVar("#abcdefghij", "1", 4, ""), "变量名“#abcdefghij”超过10个字节！"},
      {CKvFormulaVar("#e", QString(201, 'x'), 4, ""), "变量“#e”的公式超过200个字节！"},
      {CKvFormulaVar("#n", "1", 4, QString(31, QChar(0x4e2d))), "变量“#n”的说明超过60个字节！"},
  };
  for (const auto& c : tooLong) {
    CKvVarTable bad;
    // A variable that fits stands before the one that does not, so a save that stopped halfway
    // would have already touched the stored rows.
    bad.Add(CKvFormulaVar("#ok", "1", 4, ""));
    bad.Add(c.var);
    EXPECT_EQ(CKvVarTable::CheckFits(c.var), QString::fromUtf8(c.message));
    try {
      bad.Save(&db);
      ADD_FAILURE() << c.message;
    } catch (const CKvDbException& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
  }
  // Exactly at the limits: a name of 10 bytes, a formula of 200 and a note of 30 Chinese
  // characters at two bytes each, 60 in all. One character more in each is what the table above
  // refuses.
  EXPECT_TRUE(CKvVarTable::CheckFits(CKvFormulaVar("#abcdefghi", QString(200, 'x'), 4, QString(30, QChar(0x4e2d))))
                  .isEmpty());
  // An insert the engine refuses after the delete: everything rolls back.
  db.Execute("CREATE TRIGGER KvVarGuard BEFORE INSERT ON KVVAR WHEN NEW.SVAR='#bad' "
             "BEGIN SELECT RAISE(ABORT,'refused'); END");
  CKvVarTable refused;
  refused.Add(CKvFormulaVar("#ok", "1", 4, ""));
  // Both variables pass the length limits, so the refusal comes from the trigger.
  refused.Add(CKvFormulaVar("#bad", "1", 4, ""));
  EXPECT_THROW(refused.Save(&db), CKvDbException);
  CKvVarTable back;
  back.Load(&db);
  EXPECT_EQ(Names(back), (QStringList{"#y", "#y1", "#z"}));
}

}  // namespace

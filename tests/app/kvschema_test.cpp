/*
 * Checks the content of a newly made year file and the operations that work across its tables:
 * looking up and replacing codes, carrying the system tables into a new year, and the print format
 * defaults. Each test makes its own files in the fixture's folder, changes them with plain SQL and
 * reads the outcome back through queries. The application's module takes part throughout, adding
 * tables, codes, conditions and defaults of its own.
 */
#include <gtest/gtest.h>

#include "app/kvoperator.h"
#include "app/kvmontharray.h"
#include "data/jetsql.h"
#include "data/kvdbset.h"
#include "data/syscsrecord.h"
#include "yearfixture.h"


namespace {

using yeartest::YearFileTest;

// Returns one text for each row of the query. Jet names an expression without an alias Expr1000,
// and that is the one field bound here, so the query must select a single unnamed expression.
QStringList Column(CKvDatabase* db, const QString& sql) {
  QStringList out;
  KV_Dbset rs(0, 0, 1, db);
  rs.m_sTextNames = {"Expr1000"};
  for (rs.Open(sql); !rs.IsEOF(); rs.MoveNext()) out << rs.m_sValues[0];
  return out;
}

// The engine's indexes as "table:name(columns)", sorted.
QStringList Indexes(CKvDatabase* db) {
  return db->IndexSignatures();
}

// Upper-cases both sides of a comparison, so neither the order nor the letter case in which the
// engine reports table names matters.
QStringList Sorted(QStringList list) {
  for (QString& s : list) s = s.toUpper();
  list.sort();
  return list;
}

using SchemaTest = YearFileTest;

TEST_F(SchemaTest, NewFileHoldsTheSystemTablesAndTheFirstRowsOfItsYear) {
  const QString path = yeartest::MakeYearFile(app, dir, 2017);
  ASSERT_FALSE(path.isEmpty());
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, path));

  EXPECT_EQ(Sorted(db.TableNames()),
            Sorted({"SYSTAB", "SysCsTab", "OPR", "PWR", "KvFormList", "KvFormFormula",
                    "KvFormTopWord", "KvFormHeadNote", "KVVAR", "KVPAGESET", "FIELDWIDTH",
                    "KVFONT", "PDS", "OPLOG"}));
  EXPECT_EQ(app.module->createCalls, 1);
  // Drops the first and last characters of the stored index name, which the signatures come
  // without.
  auto stored = [](const char* table, const char* index) {
    return kvjet::StoredIndexName(table, index).mid(1).chopped(1);
  };
  EXPECT_EQ(Indexes(&db), QStringList({"KVVAR:" + stored("KVVAR", "KVVAR") + "(nSoft,nNo)",
                                       "PWR:" + stored("PWR", "PWR") + "(OPNO)",
                                       "SYSCSTAB:" + stored("SysCsTab", "SYSCSTAB") + "(CS)"}));
  EXPECT_EQ(db.GetFields("OPR")[2].size, CKvApp::kOperatorPasswordWidth);

  // Joins the columns into one expression because Column reads only one field. The bars keep empty
  // fields visible, such as the last two here.
  EXPECT_EQ(Column(&db, "Select RTrim(NA) & '|' & KJ & '|' & PY & '|' & MM & '|' & JT & '|' & "
                        "T1 & '|' & T13 & '|' & AN From SYSTAB"),
            QStringList({"××单位|×××|2017|0|031|×××||"}));
  EXPECT_EQ(Column(&db, "Select OPNO & '|' & NA From OPR Order By OPNO"), QStringList({"101|管理员", "102|×××"}));
  // Empty passwords, stored salted like any other.
  for (const QString& psd : Column(&db, "Select RTrim(PSD) From OPR")) {
    EXPECT_TRUE(CKvOperatorRec::IsHashForm(psd)) << psd.toStdString();
    EXPECT_TRUE(CKvOperatorRec::CheckPassword(psd, ""));
  }
  EXPECT_EQ(Column(&db, "Select RTrim(PWR) From PWR Where OPNO='101'"), QStringList({"0001"}));
  // Every other permission, the module's included, in list order.
  QStringList codes, names;
  app.GetPermissionList(codes, names);
  EXPECT_EQ(Column(&db, "Select RTrim(PWR) From PWR Where OPNO='102'"), codes.mid(1));
  EXPECT_TRUE(codes.mid(1).contains("1201"));

  CSysCsRecord stamp;
  // The two numbers in CsVal, 7 and 22, are those the start-up tests expect from GetDataVersion
  // and GetDataRevision.
  ASSERT_EQ(stamp.Select(9133, 1, &stamp, &db), 1);
  EXPECT_EQ(stamp.CsNa, "0");
  EXPECT_EQ(stamp.CsVal, "7   22");

  CKvMonthArray months;
  months.Load(&db);
  // Twelve starting days plus one closing day: index 0 to 11 holds the first day of month index+1,
  // and index 12 the last day of the year.
  ASSERT_EQ(months.size(), 13);
  EXPECT_EQ(months[0].CsNa, "一月起始日");
  EXPECT_EQ(months[0].CsVal, "20170101");
  EXPECT_EQ(months[10].CsNa, "十一月起始日");
  EXPECT_EQ(months[10].CsVal, "20171101");
  EXPECT_EQ(months[12].CsNa, "十二月结束日");
  EXPECT_EQ(months[12].CsVal, "20171231");

  EXPECT_EQ(Column(&db, "Select RTrim(SEXP) From KVVAR Where nSoft=12"), QStringList({"2017"}));

  // Meant for an empty file: the tables exist already.
  EXPECT_THROW(app.CreateSystemTables(&db), CKvDbException);
}

TEST_F(SchemaTest, CodesAreFoundAndReplacedInEveryReferringTable) {
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, yeartest::MakeYearFile(app, dir, 2016)));
  db.Execute("Insert Into PDS(OPR,JE) Values('103',5)");
  // The doubled quote is SQL's way of writing o'b, a code that would break a statement pasted
  // together without escaping.
  db.Execute("Insert Into OPLOG(KNO,NO) Values('o''b',7)");
  db.Execute("Insert Into OPLOG(KNO,NO) Values('keep',8)");

  EXPECT_FALSE(app.IsCodeUnused(&db, "OPR", "103"));
  EXPECT_FALSE(app.IsCodeUnused(&db, "OPR", "o'b"));
  EXPECT_TRUE(app.IsCodeUnused(&db, "OPR", "104"));
  EXPECT_TRUE(app.IsCodeUnused(&db, "OTHER", "103"));  // no module names the kind

  app.ReplaceCode(&db, "OPR", "o'b", "x'y");
  app.ReplaceCode(&db, "OPR", "103", "105");
  EXPECT_EQ(QueryText(&db, "Select KNO From OPLOG Where NO=7"), "x'y");
  EXPECT_EQ(QueryText(&db, "Select OPR From PDS"), "105");
  EXPECT_TRUE(app.IsCodeUnused(&db, "OPR", "103"));

  // Integer codes, with the module's extra condition.
  int seven = 7, eight = 8, nine = 9;
  EXPECT_FALSE(app.IsCodeUnused(&db, "NUM", "", &seven));
  // A row with NO=8 does exist, but the module's condition leaves it out of the search. The same
  // condition must hold when replacing, so the later call for 8 changes nothing and only the row
  // with 7 becomes 9.
  EXPECT_TRUE(app.IsCodeUnused(&db, "NUM", "", &eight));  // its row is excluded
  app.ReplaceCode(&db, "NUM", "", "", &seven, &nine);
  app.ReplaceCode(&db, "NUM", "", "", &eight, &nine);
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From OPLOG Where NO=9"), 1);
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From OPLOG Where NO=8"), 1);

  // A code text is a value, never a part of the statement.
  EXPECT_TRUE(app.IsCodeUnused(&db, "OPR", "x' Or '1'='1"));
}

// The counts are sums of both files. OPR gets the source's three rows beside its own two, which
// makes 5, with 101 there twice. KVVAR goes from 1 to 2, and to 3 after the second copy.
TEST_F(SchemaTest, NewYearGetsTheCarriedTablesRowForRow) {
  CKvDatabase src, dst;
  ASSERT_TRUE(OpenDataFile(&src, yeartest::MakeYearFile(app, dir, 2016)));
  ASSERT_TRUE(OpenDataFile(&dst, yeartest::MakeYearFile(app, dir, 2017)));
  src.Execute("Insert Into OPR(OPNO,NA,PSD) Values('103','张三','')");
  src.Execute("Insert Into KvFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(1,2,'表',0,0)");
  CKvPrintFormat().Save(&src, 1, "m");
  src.Execute("Insert Into PDS(OPR,JE) Values('103',5)");

  app.CopySystemTables(&src, &dst);
  // No keys are compared: the rows the new file had stay and the copies join them.
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From OPR"), 5);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From OPR Where OPNO='101'"), 2);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From KvFormList"), 1);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From KVFONT"), 4);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From KVPAGESET"), 1);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From SysCsTab Where CS=4"), 26);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From KVVAR"), 2);
  // SYSTAB and the modules' data tables are not carried here.
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From SYSTAB"), 1);
  EXPECT_EQ(QueryLong(&dst, "Select PY From SYSTAB"), 2017);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From PDS"), 0);
  EXPECT_EQ(app.module->copyCalls, 1);

  // A table missing in the source is left out and the rest still comes.
  src.Execute("Drop Table KVFONT");
  app.CopySystemTables(&src, &dst);
  // Still the four rows of the first copy, as the source no longer has the table. KVVAR growing by
  // one shows that the copying went on past the gap.
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From KVFONT"), 4);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From KVVAR"), 3);
}

TEST_F(SchemaTest, PrintFormatDefaultsComeFromTheModules) {
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, yeartest::MakeYearFile(app, dir, 2016)));
  CKvPrintFormat f;
  // Nothing was saved under 1201 or 1202 in this test, so the differing page limits show that the
  // defaults are chosen by format number.
  f.Load(&db, 1201, "x");
  EXPECT_EQ(f.MaxPage, 12);
  f.Load(&db, 1202, "x");
  EXPECT_EQ(f.MaxPage, 5);
}

}  // namespace

/*
 * Pins down how SQL written in the Jet dialect behaves when run through CKvDatabase, then the
 * helpers built on it: the copying of tables and the CSysCsRecord parameter store. JetTest gives
 * each test a new data file with a table KH of three rows. CopyTest adds a second database and a
 * table P on both sides; SysCsTest adds the parameter table and a record bound to the file. Many
 * expected values follow from those few rows, so a change to a fixture row means working them out
 * again.
 */
#include <gtest/gtest.h>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "data/syscsrecord.h"
#include "support/testserver.h"
#include "support/testsupport.h"

namespace {

class JetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The passwords hold for the whole process: they are set before the first data file is made,
    // and TearDown clears them so that no later test inherits them.
    SetDataFilePasswordsForProcess("cur-pw", "prev-pw", "mig-pw");
    dir = kvtest::NewTempDir("jet");
    ASSERT_TRUE(CreateDataFile(&db, kvtest::YearLocation(dir, "j.wtd")));
    db.Execute("CREATE TABLE KH(KNO Char(10),KNA Text(20),SL Long,MY Double,ZN Double,BZ Memo)");
    // The index bears the table's own name, which SQLite by itself would refuse, so every test
    // here depends on the two kinds of name being kept apart.
    db.Execute("CREATE Index KH On KH(KNO)");
    db.Execute("Insert Into KH(KNO,KNA,SL,MY,ZN,BZ) Values('12','Abc',2,10.5,1.25,'0012')");
    db.Execute("Insert Into KH(KNO,KNA,SL,MY,ZN,BZ) Values('7','abd',3,20,0,'x')");
    // BZ is left out and so stays Null. The name has two characters but four GBK bytes.
    db.Execute("Insert Into KH(KNO,KNA,SL,MY,ZN) Values('A1','中文',4,1,2)");
  }
  void TearDown() override { SetDataFilePasswordsForProcess({}, {}, {}); }
  QString Text(const QString& sql) { return QueryText(&db, sql); }
  QString dir;
  CKvDatabase db;
};

// KNO='7' often serves just to leave one row, so that a constant expression is answered once. The
// sum is 10.5+1.25+20+0+1+2 = 34.75. 7/2*2-SL tells exact from whole division: 3.5*2-3 is 4,
// whereas 3*2-3 would be 3. The ordering by Val cuts each KNO before its first '2': '12' becomes
// '1', '7' stays whole and 'A1' counts as 0, so '7' leads in descending order.
TEST_F(JetTest, ExpressionsBehaveAsInJet) {
  struct Case {
    const char* sql;
    const char* want;
  } cases[] = {
      // "+" between texts concatenates; with a number it adds.
      {"Select '00'+KNO From KH Where KNO='12'", "0012"},
      {"Select Sum(MY+ZN) From KH", "34.75"},
      {"Select SL+1 From KH Where KNO='7'", "4"},
      {"Select 100+SL From KH Where KNO='7'", "103"},
      {"Select Right(100+SL,2) From KH Where KNO='7'", "03"},
      {"Select KNO & '-' & SL From KH Where KNO='7'", "7-3"},
      {"Select Null & 'a' From KH Where KNO='7'", "a"},
      {"Select 'a' + Null From KH Where KNO='7'", ""},
      {"Select 2*3+1 From KH Where KNO='7'", "7"},
      {"Select 10-2+1 From KH Where KNO='7'", "9"},
      {"Select -SL+10 From KH Where KNO='7'", "7"},
      {"Select 10--SL From KH Where KNO='7'", "13"},
      {"Select 7 Mod 4 From KH Where KNO='7'", "3"},
      // "/" divides exactly, "\" divides whole numbers.
      {"Select SL/2 From KH Where KNO='7'", "1.5"},
      {"Select 7/2*2-SL From KH Where KNO='7'", "4"},
      {"Select 7\\2 From KH Where KNO='7'", "3"},
      {"Select 7 Mod (4) From KH Where KNO='7'", "3"},
      {"Select SL Mod(2)+1 From KH Where KNO='7'", "2"},
      // Functions.
      {"Select Mid('abcdef',3) From KH Where KNO='7'", "cdef"},
      {"Select Mid('abcdef',2,3) From KH Where KNO='7'", "bcd"},
      {"Select Left(KNA,1) & Right(KNA,1) From KH Where KNO='A1'", "中文"},
      {"Select Len(KNA) From KH Where KNO='A1'", "2"},
      {"Select Left(SL,15) From KH Where KNO='7'", "3"},
      {"Select Val('12-3') From KH Where KNO='7'", "12"},
      {"Select Val(' 1 2.5x') From KH Where KNO='7'", "12.5"},
      {"Select Val('') From KH Where KNO='7'", "0"},
      {"Select Val('&H1F') From KH Where KNO='7'", "31"},
      {"Select IIf(Val(Null) Is Null,'null','value') From KH Where KNO='7'", "null"},
      {"Select iif(Count(*)>0,Val(Max(KNO)),0) From KH Where KNO<>'A1'", "7"},
      {"Select iif(Count(*)>0,Val(Max(KNO)),0) From KH Where KNO='none'", "0"},
      {"Select IIf(SL>2,'big','small') From KH Where KNO='12'", "small"},
      {"Select Instr('abcabc','c') From KH Where KNO='7'", "3"},
      {"Select Instr(4,'abcabc','c') From KH Where KNO='7'", "6"},
      {"Select Instr(1,'abcABC','C',0) From KH Where KNO='7'", "6"},
      {"Select Instr(1,'abcABC','C',1) From KH Where KNO='7'", "3"},
      {"Select Instr('abc','z') From KH Where KNO='7'", "0"},
      {"Select RTrim('ab  ') & '|' From KH Where KNO='7'", "ab|"},
      {"Select UCase(KNA) From KH Where KNO='7'", "ABD"},
      // Text literals in double quotes; nothing inside a literal is rewritten.
      {"Select \"a'b\" From KH Where KNO='7'", "a'b"},
      {"Select 'x+y & Mid(z)' From KH Where KNO='7'", "x+y & Mid(z)"},
      // A memo keeps its text.
      {"Select BZ From KH Where KNO='12'", "0012"},
      // Text compares ignoring case.
      {"Select Count(*) From KH Where KNA='ABC'", "1"},
      {"Select KNO From KH Where KNA='abc' And KNO In ('12','7')", "12"},
      {"Select Top 1 KNO From KH Order By SL Desc", "A1"},
      // Top belongs to the query that says it, a sub-query included.
      {"Select KNO From KH Where KNO In (Select Top 1 KNO From KH Order By SL Desc)", "A1"},
      {"Select (SL) From KH Where KNO In (Select Top 1 KNO From KH Order By SL Desc)", "4"},
      {"Select Count(*) From KH Where KNO Not In (Select Top 2 KNO From KH Order By SL)", "1"},
      // Statements the program sends as they are written.
      {"Select 1+iif(Count(*)>0,max(SL),0) From KH", "5"},
      {"Select iif(Count(*)>0,Min(KNO),'') From KH Where KNO Not In (Select KNO From KH Where SL>2)", "12"},
      {"Select KNO From KH Where SL>2 And 0 = (Select Count(*) From KH Where KNO='none') Order By KNA,-1*SL",
       "7"},
      {"Select Count(*) From KH Where KNO <>'' And KNO Not Like '*\\*' And Len(RTrim(KNO))=2", "2"},
      {"Select KNO From KH Order By Val(Rtrim(Mid(Mid(KNO,1),1,iif(Instr(1,Mid(KNO,1),'2',0)>0,"
       "Instr(1,Mid(KNO,1),'2',0),1000)-1))) Desc",
       "7"},
      {"Select Distinct distinct KNO From KH Where KNO='7'", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      EXPECT_EQ(Text(QString::fromUtf8(c.sql)), QString::fromUtf8(c.want));
    } catch (const CKvDbException& e) {
      // A refused statement fails its own case, and the loop goes on with the rest.
      ADD_FAILURE() << e.Message().toStdString();
    }
  }
  // SQLite takes "--" as the start of a comment, which would cut off the condition as well. Read
  // as two minus signs, 3 - (-1) gives 4.
  db.Execute("Update KH Set SL=SL--1 Where KNO='7'");
  EXPECT_EQ(Text("Select SL From KH Where KNO='7'"), QString("4"));
}

TEST_F(JetTest, LikeTakesJetPatterns) {
  struct Case {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"abc", "a*", true},     {"ABC", "a*", true},       {"abc", "a?c", true},   {"abc", "a?", false},
      {"a1c", "a#c", true},    {"abc", "a#c", false},     {"abc", "[a-c]bc", true}, {"dbc", "[!a-c]bc", true},
      {"abc", "[!a-c]bc", false}, {"a%c", "a%c", true},   {"abc", "a%c", false},  {"a_c", "a_c", true},
      {"abc", "a_c", false},   {"a*c", "a[*]c", true},    {"中文字", "中*", true}, {"", "*", true},
      {"abcabd", "*abd", true}, {"a[b", "a[b", true},
      // "]" never stands for itself inside brackets; "[]" is the empty text.
      {"ab", "a[]b", true},     {"", "[]", true},          {"]", "[]]", true},    {"a]", "[a]]", true},
      {"]", "[]a]", false},
  };
  // Text and pattern are bound as parameters, so the pattern is not part of the statement's text
  // and has to be understood when the statement runs. With one row left by KNO='7', the count is 1
  // for a match and 0 otherwise. "%" and "_" are ordinary characters here. "[]a]" reads as the
  // empty text followed by "a]", so "]" alone does not match it.
  for (const Case& c : cases) {
    const long n = QueryLong(&db, "Select Count(*) From KH Where ? Like ? And KNO='7'",
                             {QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)});
    EXPECT_EQ(n == 1, c.match) << c.text << " Like " << c.pattern;
  }
  // The same with a literal pattern on a column: 'Abc' and 'abd' match, '中文' does not.
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From KH Where KNA Like 'ab*'"), 2);
}

TEST_F(JetTest, UnnamedComputedColumnsGetJetNames) {
  // The first number counts the long values and the third the texts. The names set before Open say
  // which result column fills each place, independently of the order in the Select list.
  KV_Dbset rs(2, 0, 2, &db);
  rs.m_sLongNames = QStringList{"SL", "Expr1003"};
  // An unnamed expression is called Expr followed by 1000 plus its position, counted from zero:
  // Rtrim(KNA) stands second and is Expr1001, SL*2 stands fourth and is Expr1003. Named columns
  // use up positions too.
  rs.m_sTextNames = QStringList{"Expr1001", "nm"};
  rs.Open("Select SL,Rtrim(KNA),KNA As nm,SL*2 From KH Where KNO='7'");
  EXPECT_EQ(rs.m_lValues[1], 6);
  EXPECT_EQ(rs.m_sValues[0], QString("abd"));
  EXPECT_EQ(rs.m_sValues[1], QString("abd"));
  // A Null is no column name either.
  KV_Dbset nul(0, 0, 2, &db);
  // The Null stands at position 0, hence Expr1000; its value reads as empty text.
  nul.m_sTextNames = QStringList{"Expr1000", "KNO"};
  nul.Open("Select Null,KNO From KH Where KNO='7'");
  EXPECT_EQ(nul.m_sValues[0], QString());
  EXPECT_EQ(nul.m_sValues[1], QString("7"));
}

// A Hanzi takes two bytes in GBK: '中文' fills Char(4) exactly, while '中文a' needs five. Counting
// characters would let the second in, and counting UTF-8 bytes would refuse even the first, which
// has six.
TEST_F(JetTest, TextWidthsCountGbkBytes) {
  db.Execute("Create Table W(A Char(4))");
  db.Execute("Insert Into W(A) Values('中文')");  // four bytes: fits
  EXPECT_THROW(db.Execute("Insert Into W(A) Values('中文a')"), CKvDbException);
  // The row stored above is needed here: an Update that touches no row has nothing to refuse.
  EXPECT_THROW(db.Execute("Update W Set A='abcde'"), CKvDbException);
  // A column added later is held to its width in the same way: '中a' is three bytes against two.
  db.Execute("Alter Table W Add Column B Text(2)");
  EXPECT_THROW(db.Execute("Insert Into W(A,B) Values('a','中a')"), CKvDbException);
  db.Execute("Insert Into W(A,B) Values('a','中')");
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From W"), 2);
}

TEST_F(JetTest, TableDefinitionsReportJetTypes) {
  db.Execute("Create Table Ty(A Long,B Short,C Integer,D Double,E Char(8),F Text(30),G Memo,H DateTime,"
             "I Currency,J Single,K Byte,L Bit)");
  // The table is found although its name is given in another case. Integer is reported as dbLong
  // and Short as dbInteger, so the declared names and the constants do not pair up by name.
  const auto fields = db.GetFields("ty");
  const int want[] = {dbLong, dbInteger, dbLong, dbDouble, dbText, dbText,
                      dbMemo, dbDate,    dbCurrency, dbSingle, dbByte, dbBoolean};
  ASSERT_EQ(fields.size(), std::size(want));
  for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(fields[i].type, want[i]) << fields[i].name.toStdString();
  EXPECT_EQ(fields[4].size, 8);
  EXPECT_EQ(fields[5].size, 30);
  // A counter numbers its rows, also when the definition makes it the key.
  for (const char* ddl : {"Create Table C1(ID Counter,A Text(5))", "Create Table C2(ID Counter Primary Key,A Text(5))",
                          "Create Table C3(ID Counter Constraint PK Primary Key,A Text(5))"}) {
    SCOPED_TRACE(ddl);
    const QString sql = QString::fromLatin1(ddl);
    // "Create Table " is 13 characters long, so this takes out C1, C2 or C3.
    const QString table = sql.mid(13, 2);
    ASSERT_NO_THROW(db.Execute(sql));
    db.Execute(QString("Insert Into %1(A) Values('x')").arg(table));
    db.Execute(QString("Insert Into %1(A) Values('y')").arg(table));
    // The counter starts at 1, so the second row has 2.
    EXPECT_EQ(QueryLong(&db, QString("Select ID From %1 Where A='y'").arg(table)), 2);
    const auto counter = db.GetFields(table);
    EXPECT_EQ(counter[0].type, dbLong);
    EXPECT_TRUE(counter[0].autoIncrement);
  }
}

TEST_F(JetTest, IndexNamesLiveBesideTheirTable) {
  db.Execute("CREATE TABLE SysCsTab(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))");
  db.Execute("CREATE Index SYSCSTAB On SysCsTab(CS)");
  // Index and table differ in name only by case. Dropping the index has to leave the table and
  // free the name, or the next creation would fail.
  db.Execute("DROP INDEX SYSCSTAB ON SysCsTab");
  db.Execute("CREATE Index SYSCSTAB On SysCsTab(CS)");
  EXPECT_THROW(db.Execute("CREATE Index SYSCSTAB On SysCsTab(CS)"), CKvDbException);
  EXPECT_TRUE(TableExists(&db, "SYSCSTAB"));
  // No listed name may contain "jetidx" in any case, so that the listing holds no index in place
  // of a table.
  EXPECT_EQ(db.TableNames().filter("jetidx", Qt::CaseInsensitive).size(), 0);
}

TEST_F(JetTest, TextsSortIgnoringCaseInGbkOrder) {
  // With case ignored, a comes before A2 and b before B1; a comparison by byte values would put
  // both capitals first.
  db.Execute("Create Table S(A Char(10))");
  for (const char* v : {"b", "B1", "a", "啊", "A2", "澳", "1"})
    db.Execute("Insert Into S(A) Values(?)", {QString::fromUtf8(v)});
  KV_Dbset rs(0, 0, 1, &db);
  rs.m_sTextNames[0] = "A";
  rs.Open("Select A From S Order By A");
  QStringList got;
  // MoveNext refills m_sValues, so each text is taken before moving on.
  for (; !rs.IsEOF(); rs.MoveNext()) got << rs.m_sValues[0];
  // ASCII first; level-1 Hanzi in pinyin order (啊 a, 澳 ao), unlike code point order.
  EXPECT_EQ(got.join(","), QString::fromUtf8("1,a,A2,b,B1,啊,澳"));
}

// ---- Copying --------------------------------------------------------------------

class CopyTest : public JetTest {
 protected:
  void SetUp() override {
    JetTest::SetUp();
    ASSERT_TRUE(CreateDataFile(&dst, kvtest::YearLocation(dir, "dst.wtd")));
    // Both sides get the same P, while KH exists in the source only; the failure tests count on
    // that. The rows bring a quote in a key, a number with thirteen decimals and a key in lower
    // case.
    const char* ddl = "Create Table P(KNO Char(10),T Char(8),N Long,S Short,M Double)";
    db.Execute(ddl);
    dst.Execute(ddl);
    db.Execute("Insert Into P Values('a''b','20261201',1,2,0.1234567891234)");
    db.Execute("Insert Into P Values('K2','20261202',2,3,2.5)");
    db.Execute("Insert Into P Values('k3','20261203',3,4,3.5)");
  }
  CKvDatabase dst;
};

TEST_F(CopyTest, CopiesRowsWithFullPrecisionAndQuotes) {
  QStringList progress;
  // The table is found by a name in another case, and the callback runs once for each of the three
  // rows.
  ASSERT_TRUE(CopyTableRows(&db, &dst, "p", [&](const QString& k) { progress << k; }));
  EXPECT_EQ(progress.size(), 3);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From P"), 3);
  // The comparison is exact: a double that passed through a shortened text on its way would
  // differ.
  EXPECT_EQ(QueryDouble(&dst, "Select M From P Where KNO='a''b'"), 0.1234567891234);
  EXPECT_EQ(QueryLong(&dst, "Select S From P Where KNO='K2'"), 3);
}

TEST_F(CopyTest, CopyOntoItselfCopiesTheRowsThereAtTheStart) {
  // Three rows become six. If the copy also read the rows it had just inserted, it would go beyond
  // that.
  ASSERT_TRUE(CopyTableRows(&db, &db, "P"));
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From P"), 6);
}

TEST_F(CopyTest, KeysSkipRowsAlreadyThereIgnoringCase) {
  dst.Execute("Insert Into P(KNO,N) Values('K3',99)");
  QStringList progress;
  ASSERT_TRUE(CopyTableRows(&db, &dst, "P", [&](const QString& k) { progress << k; }, {"kno"}));
  // The source holds 'k3' and the destination 'K3'; with KNO as the key they are the same row. The
  // other two source rows join the one already there, which makes 3.
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From P"), 3);
  EXPECT_EQ(QueryLong(&dst, "Select N From P Where KNO='K3'"), 99);  // kept, not doubled
  // The progress text for K2 is the key followed by two spaces.
  EXPECT_EQ(progress.value(1), QString("K2  "));
}

TEST_F(CopyTest, RefusesTypesItCannotCopyAndLeavesNothingBehind) {
  EXPECT_FALSE(CopyTableRows(&db, &dst, "KH"));  // no KH in the destination
  dst.Execute("CREATE TABLE KH(KNO Char(10),KNA Text(20),SL Long,MY Double,ZN Double,BZ Memo)");
  EXPECT_FALSE(CopyTableRows(&db, &dst, "KH"));  // a memo column
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From KH"), 0);
  // A row the destination refuses (too wide) rolls the whole table back.
  dst.Execute("Create Table Q(A Char(2))");
  db.Execute("Create Table Q(A Char(10))");
  // This row fits and comes before the wide one, so the count of 0 below shows that it was taken
  // back.
  db.Execute("Insert Into Q Values('ok')");
  db.Execute("Insert Into Q Values('too wide')");
  EXPECT_FALSE(CopyTableRows(&db, &dst, "Q"));
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From Q"), 0);
}

TEST_F(CopyTest, CopyDataFileTablesReportsItsFailures) {
  // CopyDataFileTables takes paths and opens the files itself, so both are closed first.
  db.Close();
  dst.Close();
  auto year = [&](const char* name) { return kvtest::YearLocation(dir, name); };
  const QString src = year("j.wtd"), d = year("dst.wtd");
  // The result is a message, empty on success. A missing source and a missing destination give
  // different ones.
  EXPECT_EQ(CopyDataFileTables(year("none.wtd"), d), QString("打开 “%1” 失败！").arg(year("none.wtd")));
  EXPECT_EQ(CopyDataFileTables(src, year("gone.wtd")), QString("“%1” 不存在！").arg(year("gone.wtd")));
  // KH has no counterpart in dst.wtd, and the message names the table that failed.
  EXPECT_EQ(CopyDataFileTables(src, d), QString("拷贝表 “KH” 失败！"));
  CKvDatabase other;
  ASSERT_TRUE(CreateDataFile(&other, year("c.wtd")));
  other.Execute("Create Table P(KNO Char(10),T Char(8),N Long,S Short,M Double)");
  other.Execute("Insert Into P Values('z','1',1,1,1)");
  other.Close();
  CKvDatabase target;
  ASSERT_TRUE(CreateDataFile(&target, year("c2.wtd")));
  target.Execute("Create Table P(KNO Char(10),T Char(8),N Long,S Short,M Double)");
  target.Close();
  EXPECT_EQ(CopyDataFileTables(year("c.wtd"), year("c2.wtd")), QString());
  // The row is looked up through a new opening of the file, so it is known to have been stored
  // there.
  ASSERT_TRUE(OpenDataFile(&target, year("c2.wtd")));
  EXPECT_EQ(QueryText(&target, "Select KNO From P"), QString("z"));
}

// ---- Parameter store ----------------------------------------------------------

class SysCsTest : public JetTest {
 protected:
  void SetUp() override {
    JetTest::SetUp();
    // The table is made before the record is bound to the database. The record keeps a pointer to
    // db and does not own a database of its own.
    CreateSysCsTable(&db);
    rec.SetDatabase(&db);
  }
  CSysCsRecord rec;
};

TEST_F(SysCsTest, ValuesAndNumbers) {
  rec.Store(9142, 1, "自动更新检测参数", "12.5");
  rec.Store(9142, 2, "", "abc");
  rec.Store(9142, 3, "", "it's");
  EXPECT_EQ(rec.GetValue(9142, 3), QString("it's"));
  struct Case {
    int n;
    double want;
  } cases[] = {{1, 12.5}, {2, 0}, {4, -1}};
  // A readable number comes back as it is, a text without one gives 0, and a missing row gives -1.
  // An empty value, stored below, gives -1 as well.
  for (const Case& c : cases) EXPECT_EQ(rec.GetDouble(9142, c.n), c.want) << c.n;
  rec.Store(9142, 1, "x", "");
  EXPECT_EQ(rec.GetDouble(9142, 1), -1);
  // Select answers 1 for a row found, 0 for none and -1 for a record without a database.
  CSysCsRecord out;
  EXPECT_EQ(rec.Select(9142, 2, &out), 1);
  EXPECT_EQ(out.CsVal, QString("abc"));
  EXPECT_EQ(rec.Select(9142, 9, &out), 0);
  EXPECT_EQ(CSysCsRecord().Select(1, 1, &out), -1);
  QList<CSysCsRecord> all;
  // Storing number 1 a second time replaced its row, so there are 3 rows and not 4.
  EXPECT_EQ(rec.SelectAll(9142, &all), 3);
  EXPECT_EQ(all[0].CsN, 1);
  EXPECT_EQ(all[1].CsNa, QString());
}

TEST_F(SysCsTest, StoringNeverLosesTheOldValueAndNeverThrows) {
  EXPECT_TRUE(rec.Store(1, 1, "cap", "old"));
  // One character more than the 200 that CSVAL holds.
  const QString tooLong(201, u'x');
  EXPECT_FALSE(rec.Store(1, 1, "cap", tooLong));
  EXPECT_EQ(rec.GetValue(1, 1), QString("old"));
  // A failed store has to end the transaction it opened, or later work would stay inside it
  // uncommitted.
  EXPECT_EQ(db.TransactionDepth(), 0);
  EXPECT_FALSE(CSysCsRecord().Store(1, 1, "cap", "new"));
  // Inside a caller's transaction only the store's own part goes back.
  CKvTransaction outer(&db);
  EXPECT_TRUE(rec.Store(2, 1, "", "kept"));
  EXPECT_FALSE(rec.Store(1, 1, "cap", tooLong));
  // The failed store did not spoil the outer transaction: the commit still keeps (2, 1), and (1,
  // 1) still has its earlier value.
  outer.Commit();
  EXPECT_EQ(rec.GetValue(2, 1), QString("kept"));
  EXPECT_EQ(rec.GetValue(1, 1), QString("old"));
}

TEST_F(SysCsTest, CopyAndAssignmentAgree) {
  rec.Set(1, 2, "na", "val");
  // Both ways of copying take over the database along with the values when the target has none of
  // its own.
  CSysCsRecord copy(rec);
  CSysCsRecord assigned;
  assigned = rec;
  for (const CSysCsRecord* r : {&copy, &assigned}) {
    EXPECT_EQ(r->Database(), &db);
    EXPECT_EQ(r->CsVal, QString("val"));
  }
  // A bound target keeps its own database.
  CKvDatabase other;
  CSysCsRecord bound(&other);
  bound = rec;
  EXPECT_EQ(bound.Database(), &other);
  EXPECT_EQ(bound.CsNa, QString("na"));
}

TEST_F(SysCsTest, ListsKeepTheirOrder) {
  // The three numbers together name a list: 77 and 78 are separate lists under the same 9000 and
  // 5.
  rec.WriteList(9000, 5, 77, {"b", "a", "c d"}, &db);
  QStringList got;
  EXPECT_EQ(rec.ReadList(9000, 5, 77, &got), 3);
  EXPECT_EQ(got, (QStringList{"b", "a", "c d"}));
  rec.DeleteList(9000, 5, 77);
  EXPECT_EQ(rec.ReadList(9000, 5, 77, &got), 0);
  QStringList many;
  for (int i = 0; i < 12; ++i) many << QString::number(i);
  rec.WriteList(9000, 5, 78, many, &db);
  // ReadList does not add to what the list held: got was filled by the first read, yet it ends up
  // equal to many.
  rec.ReadList(9000, 5, 78, &got);
  EXPECT_EQ(got, many);  // "10" after "9": positions, not texts, decide
}

TEST_F(SysCsTest, HistoryKeepsTheNewestFiftyOne) {
  // Position 0 is the newest entry. Of t0 to t59 the oldest nine are dropped, which leaves 51, and
  // position 50 holds t9 because 59 - 50 = 9.
  for (int i = 0; i < 60; ++i) rec.PushHistory(1000, QString("t%1").arg(i));
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From SysCsTab Where Cs=1000"), 51);
  EXPECT_EQ(rec.GetValue(1000, 0), QString("t59"));
  EXPECT_EQ(rec.GetValue(1000, 50), QString("t9"));
}

}  // namespace

// The server's dialect against the file's: the same Jet statements on a year
// file (through CKvDatabase) and on a fresh schema of the private test
// server (the translator's output through libpq), compared value by value.
#include <gtest/gtest.h>

#include <QDateTime>

#include "data/jetsql.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "pgtestserver.h"
#include "support/testsupport.h"
#include "util/kvclock.h"
#include "util/kvgbk.h"

namespace {

using kvtest::SqlRow;
using kvtest::SqlValue;

QString SchemaForTest() {
  static int n = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return QStringLiteral("t%1_%2").arg(++n).arg(QString::fromLatin1(info->name()).toLower().left(40));
}

SqlValue FileValue(const CKvCursor& rows, int col) {
  SqlValue v;
  switch (rows.Type(col)) {
    case KvValueType::Null: break;
    case KvValueType::Integer: v = {SqlValue::Whole, rows.Text(col)}; break;
    case KvValueType::Real: v = {SqlValue::Real, rows.Text(col)}; break;
    default: v = {SqlValue::Text, rows.Text(col)}; break;
  }
  return v;
}

// A year file and a year schema holding the same rows.
class JetBothTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PG_TEST_SERVER_OR_SKIP();
    SetDataFilePasswordsForProcess("cur-pw", "prev-pw", "mig-pw");
    KvClock::SetFixed(QDateTime(QDate(2027, 3, 4), QTime(5, 6, 7)));
    dir = kvtest::NewTempDir("both");
    ASSERT_TRUE(CreateDataFile(&db, dir + "/y.wtd"));
    server = std::make_unique<kvtest::PgTestServer>(SchemaForTest());
  }
  void TearDown() override {
    KvClock::Reset();
    SetDataFilePasswordsForProcess({}, {}, {});
  }

  // Runs a statement on both; both must take it.
  void Both(const QString& sql, const QVariantList& params = {}) {
    SCOPED_TRACE(sql.toStdString());
    try {
      db.Execute(sql, params);
    } catch (const CKvDbException& e) {
      ADD_FAILURE() << "file: " << e.Message().toStdString();
    }
    try {
      server->Jet(sql, params);
    } catch (const CKvDbException& e) {
      ADD_FAILURE() << "server: " << e.Message().toStdString();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "server: " << e.what();
    }
  }

  std::vector<SqlRow> FileRows(const QString& sql, const QVariantList& params, QStringList* names = nullptr) {
    std::vector<SqlRow> out;
    CKvCursor rows = db.PrepareQuery(sql, params);
    if (names)
      for (int c = 0; c < rows.ColumnCount(); ++c) *names << rows.ColumnName(c);
    while (rows.Next()) {
      SqlRow row;
      for (int c = 0; c < rows.ColumnCount(); ++c) row.push_back(FileValue(rows, c));
      out.push_back(std::move(row));
    }
    return out;
  }

  // The query's rows, and its failure's words, are the same on both.
  void ExpectSame(const QString& sql, const QVariantList& params = {}) {
    SCOPED_TRACE(sql.toStdString());
    QString fileError, serverError;
    std::vector<SqlRow> fileRows, serverRows;
    try {
      fileRows = FileRows(sql, params);
    } catch (const CKvDbException& e) {
      fileError = e.Message();
    }
    try {
      serverRows = server->Rows(sql, params);
    } catch (const CKvDbException& e) {
      serverError = e.Message();
    } catch (const std::exception& e) {
      serverError = QString::fromUtf8(e.what());
    }
    if (!fileError.isEmpty() || !serverError.isEmpty()) {
      EXPECT_EQ(serverError.toStdString(), fileError.toStdString());
      return;
    }
    EXPECT_EQ(kvtest::Describe(serverRows), kvtest::Describe(fileRows));
  }

  // The query's values read as texts, as the program reads a column whose
  // values differ in kind from row to row on the file, are the same on both.
  void ExpectSameTexts(const QString& sql) {
    SCOPED_TRACE(sql.toStdString());
    auto asTexts = [](std::vector<SqlRow> rows) {
      for (SqlRow& row : rows)
        for (SqlValue& v : row)
          if (v.kind != SqlValue::Null) v.kind = SqlValue::Text;
      return kvtest::Describe(rows);
    };
    std::vector<SqlRow> fileRows, serverRows;
    try {
      fileRows = FileRows(sql, {});
    } catch (const CKvDbException& e) {
      ADD_FAILURE() << "file: " << e.Message().toStdString();
    }
    try {
      serverRows = server->Rows(sql, {});
    } catch (const CKvDbException& e) {
      ADD_FAILURE() << "server: " << e.Message().toStdString();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "server: " << e.what();
    }
    EXPECT_EQ(asTexts(serverRows), asTexts(fileRows));
  }

  // Fails on both (a refused row, a function's error).
  void ExpectBothFail(const QString& sql, const QVariantList& params = {}) {
    SCOPED_TRACE(sql.toStdString());
    EXPECT_THROW(db.Execute(sql, params), CKvDbException);
    EXPECT_THROW(server->Jet(sql, params), std::exception);
  }

  void MakeCustomers() {
    Both("CREATE TABLE KH(KNO Char(10),KNA Text(20),SL Long,MY Double,ZN Double,BZ Memo)");
    Both("CREATE Index KH On KH(KNO)");
    // Rows in no order of their own, so that an order the program relies
    // on shows.
    const char* rows[][6] = {
        {"12", "Abc", "2", "10.5", "1.25", "0012"}, {"7", "abd", "3", "20", "0", "x"},
        {"A1", "中文", "4", "1", "2", nullptr},      {"b2", "啊", "5", "0.1", "0.2", "Y"},
        {"B3", "澳", "6", "-1.5", "3", nullptr},     {"_9", "ab_", "7", "1e20", "0", ""},
        {"a0", "Zed", "0", "0", "0", "z"},          {"9", nullptr, "1", "1", "0", nullptr},
    };
    for (const auto& r : rows) {
      QVariantList values;
      for (int i = 0; i < 6; ++i) {
        if (!r[i]) values << QVariant();
        else if (i == 2) values << QString::fromUtf8(r[i]).toLongLong();
        else if (i == 3 || i == 4) values << QString::fromUtf8(r[i]).toDouble();
        else values << QString::fromUtf8(r[i]);
      }
      Both("Insert Into KH(KNO,KNA,SL,MY,ZN,BZ) Values(?,?,?,?,?,?)", values);
    }
  }

  QString dir;
  CKvDatabase db;
  std::unique_ptr<kvtest::PgTestServer> server;
};

TEST_F(JetBothTest, ExpressionsAndFunctionsGiveTheFilesValues) {
  MakeCustomers();
  const char* queries[] = {
      // "+" concatenates texts and adds numbers; "&" takes Null as "".
      "Select '00'+KNO, SL+1, 100+SL, Right(100+SL,2), MY+ZN From KH Where KNO='12'",
      "Select KNO & '-' & SL & '-' & MY, Null & 'a', 'a' + Null, BZ & KNA From KH Where KNO='A1'",
      "Select 2*3+1, 10-2+1, -SL+10, 10--SL, 7 Mod 4, SL Mod 2+1 From KH Where KNO='7'",
      // "/" divides exactly, "\" whole; by zero gives Null; Mod of reals.
      "Select SL/2, 7/2*2-SL, 7\\2, MY/0, 7\\0, 7 Mod 0, 7.5 Mod 2, -7 Mod 3 From KH Where KNO='7'",
      // Whole literals compute in 64 bits, as a column's numbers do.
      "Select 2147483647 * 2, 2147483647 + 1, -2147483647 - 2, 4 * 1000000000, 2147483647 \\ 1 + 1, "
      "(2147483647 + 1) Mod 3, SL + 2147483647 * 2, -(2147483647 + 1) From KH Where KNO='7'",
      "Select Mid('abcdef', 1+1, 2*1), Left(KNA, 3-1), Space(1+1) & '|', Instr(1+0,'abc','b'), Str(1+1), "
      "CStr(2*3), IIf(1+1=2,'y','n'), Int(7/2), CLng(1+1), Val(1+1), Nz(Null,1+1), Sgn(0-1) From KH Where KNO='12'",
      // Numbers written into texts.
      "Select 1/3 & '', MY & '', MY*3 & '', (0.1+0.2) & '', 1e15 & '', 2.5e-7 & '', -0.0 & '' From KH Where KNO='_9'",
      "Select Str(SL), Str(-1.5), Str(MY), CStr(MY), CStr(SL) From KH Where KNO='B3'",
      // Text functions count characters.
      "Select Mid('abcdef',3), Mid('abcdef',2,3), Mid(KNA,2), Mid('abc',5), Left(KNA,1) & Right(KNA,1), Len(KNA), "
      "Left(SL,15), Len(MY), Mid(SL*1.5,1,2) From KH Where KNO='A1'",
      "Select Val('12-3'), Val(' 1 2.5x'), Val(''), Val('&H1F'), Val('&o17'), Val('1d2'), Val('.5'), Val('+3'), "
      "Val(MY), Val(Null) From KH Where KNO='7'",
      // Texts of digits alone, as a list reads months and codes.
      "Select Val('2026'), Val('007'), Val(KNO), Val('0'), Val('99999999999999999999'), (2026-Val(Left('202611',4)))*12 "
      "+12-Val(Mid('202611',5,2)), Val('12 '), Val('1.5') From KH Where KNO='12'",
      "Select IIf(SL>2,'big','small'), IIf(BZ Is Null,1,0), IIf(0,1,2), IIf('true','t','f'), IIf(Null,1,2) "
      "From KH Where KNO='12'",
      "Select iif(Count(*)>0,Val(Max(KNO)),0), iif(Count(*)>0,Min(KNO),'') From KH Where KNO<>'A1'",
      "Select Instr('abcabc','c'), Instr(4,'abcabc','c'), Instr(1,'abcABC','C',0), Instr(1,'abcABC','C',1), "
      "Instr('abc','z'), Instr(4,'abc',''), Instr('中文','文') From KH Where KNO='7'",
      "Select UCase(KNA), LCase(KNA), RTrim('ab  ') & '|', LTrim('  ab') & '|', Trim(' a ') & '|', "
      "Space(3) & '|' From KH Where KNO='12'",
      // The file engine's own functions that typed SQL may use.
      "Select substr('abcdef',2), substr('abcdef',2,3), substr('abcdef',0,2), substr('abcdef',-2), substr('abcdef',-3,2), "
      "substr('abcdef',4,-2), substr('abcdef',2,-5), substr('中文字',2,1), substr(SL,1), substr(Null,1), length(KNA), "
      "coalesce(BZ,KNA,'z'), ifnull(BZ,SL) & '', ifnull(SL,'none') || '|' || KNO From KH Where KNO='A1'",
      // "||" writes a real as the file engine writes it: with its point.
      "Select MY || '', ZN || '|' || SL, (MY*3) || '', (MY/3) || '', (0.0001*MY) || '', SL || '', "
      "ifnull(MY,'~') || '|' || ifnull(BZ,ZN), ifnull(BZ,5) || '', ifnull(BZ,SL*2) || '', ifnull(Null,5) || '' From KH Order By SL",
      "Select Nz(BZ), Nz(BZ,'none'), Nz(SL,0), IsNull(BZ), IsNull(KNO), Sgn(MY), Sgn(-MY), Sgn(0) From KH Where KNO='B3'",
      "Select Int(-2.5), Fix(-2.5), Int(MY), Fix(MY), Int(SL), CLng(2.5), CLng(3.5), CInt(-2.5), CLng('12'), "
      "CDbl('1.5'), CDbl(SL) From KH Where KNO='B3'",
      // Jet's literals and words.
      "Select \"a'b\", 'x+y & Mid(z)', #2027-01-02#, True, False From KH Where KNO='7'",
      "Select DistinctRow KNO From KH Where KNO='7'",
      // Null reads as Null; sums and counts of no rows.
      "Select BZ From KH Where KNO='B3'",
      "Select Sum(SL), Count(*), Max(KNA), Min(MY), Avg(SL) From KH Where KNO='none'",
      "Select Sum(SL), Sum(MY), Avg(SL), Avg(MY), Count(BZ), Count(*) From KH",
      // The clock is the program's.
      "Select Now(), Date(), Len(Now()) From KH Where KNO='7'",
      // rowid is the file's.
      "Select rowid, KNO From KH Where KNO In ('12','b2')",
      // Calls in a join's condition.
      "Select a.KNO, b.KNO From KH a Left Join KH b On UCase(a.KNO) = b.KNO And Mid(a.KNO,1) <> 'x' Order By 1, 2",
      // Failures in the file's words.
      "Select Mid('abc',0) From KH Where KNO='7'",
      "Select Left('abc',-1) From KH Where KNO='7'",
      "Select CLng(2147483648) From KH Where KNO='7'",
      "Select CLng(1e300) From KH Where KNO='7'",
      "Select CInt(2147483647.5) From KH Where KNO='7'",
      "Select Space(65536) From KH Where KNO='7'",
      "Select CStr(Null) From KH Where KNO='7'",
      "Select CDbl('x') From KH Where KNO='7'",
      "Select Instr(0,'a','a') From KH Where KNO='7'",
  };
  for (const char* q : queries) ExpectSame(QString::fromUtf8(q));
}

// A bare number compared with a column compares in the column's kind: with
// a text column as the number's text (codes and months typed as numbers),
// with a number column as a number. The server refused the first before.
TEST_F(JetBothTest, ANumberComparedWithAColumnComparesInTheColumnsKind) {
  MakeCustomers();
  const char* queries[] = {
      "Select KNO From KH Where KNO = 12",
      "Select KNO From KH Where 12 = KNO",
      "Select KNO From KH Where KNO > 10 Order By KNO",
      "Select KNO From KH Where 10 < KNO Order By KNO",
      "Select KNO From KH Where KH.KNO <> 7 Order By KNO",
      "Select KNO From KH Where KNO Between 1 And 5 Order By KNO",
      "Select KNO From KH Where KNO Not Between 1 And 5 Order By KNO",
      "Select KNO From KH Where BZ = 12",
      "Select KNO From KH Where KNO In (12, 7, 'A1') Order By KNO",
      "Select KNO From KH Where KNO Not In (12,7) Order By KNO",
      "Select KNO From KH Where SL In (2, 3) Order By KNO",
      "Select KNO From KH Where KNO = 123456789012",  // wider than the column
      "Select KNO, IIf(KNO=12,1,0), IIf(KNA>=1,'t','f') From KH Order By KNO",
      // Numbers against number columns, and literals alone, as before.
      "Select KNO From KH Where SL = 3",
      "Select KNO From KH Where SL Between 2 And 4 Order By KNO",
      "Select KNO From KH Where MY >= 1 And 5 > SL Order By KNO",
      "Select KNO From KH Where 2 > 10",
      "Select KNO, SL From KH Where SL = 1 + 2",
  };
  for (const char* q : queries) ExpectSame(QString::fromUtf8(q));
  // Written as the file writes it: the number's text into a text column.
  Both("Update KH Set KNA = 12, SL = 8 Where KNO = 7");
  ExpectSame("Select KNA, SL From KH Where KNA = 12");
}

// IIf and Nz of a text and a number, as reports blank their zeros: the file
// gives each row the value it picks; the server gives the column as texts,
// the same texts. The server refused them before.
TEST_F(JetBothTest, IIfOfATextAndANumberGivesTheFilesTexts) {
  MakeCustomers();
  for (const char* q : {
           "Select KNO, IIf(SL>3,SL,'') From KH Order By KNO",
           "Select KNO, IIf(SL>3,'-',MY) From KH Order By KNO",
           "Select KNO, IIf(SL>3,'big',SL*1.5) From KH Order By KNO",
           "Select LB, IIf(Sum(MY)>0,Sum(MY),''), IIf(Count(*)>1,'',Count(*)) From (Select Left(KNO,1) As LB, MY From KH) "
           "Group By LB Order By LB",
           "Select KNO, IIf(SL>3,'x',Null), IIf(SL>3,Null,''), IIf(SL>3,KNA,''), IIf(SL>3,'a','b') From KH Order By KNO",
       })
    ExpectSameTexts(QString::fromUtf8(q));
  // Without a text literal the values keep their kinds.
  ExpectSame("Select KNO, IIf(SL>3,SL,0), IIf(SL>3,MY,Null), IIf(SL>3,KNO,''), IIf(SL>3,0,Null), IIf(SL>3,1,2), "
             "Nz(SL,0), Nz(Null,0) From KH Order By KNO");
  // A whole and a real: one real column on the server.
  ExpectSameTexts("Select KNO, IIf(SL>3,2.5,SL), Nz(Sum(MY),0) From KH Group By KNO, SL Order By KNO");
  // A whole number beside a text column gives its text there.
  ExpectSameTexts("Select KNO, Nz(BZ,0), IIf(BZ Is Null,0,BZ), IIf(SL>3,KNA,012), IIf(SL>3,12,Left(KNA,1)) "
                  "From KH Order By KNO");
}

// "-" and "*" of a text take its leading number, 0 without one, as the
// file's engine does (a month less one); the server refused them before.
TEST_F(JetBothTest, ArithmeticOfATextTakesItsLeadingNumber) {
  MakeCustomers();
  Both("Insert Into KH(KNO,KNA,SL) Values('202603',' 12.5e1x',1)");
  ExpectSameTexts("Select KNO, KNO-1, 2*KNO, KNO*SL, KNA-KNO, KNO-'1', BZ-1, (KNO-1)/2 From KH Order By KNO");
  ExpectSameTexts("Select Count(*) From KH Where KNO-1 > 10");
  ExpectSame("Select Len(Now()-1) From KH Where KNO='7'");
}

TEST_F(JetBothTest, TextsCompareIgnoringAsciiCaseAndSortInGbkOrder) {
  MakeCustomers();
  const char* queries[] = {
      "Select KNO From KH Where KNA='ABC'",
      "Select KNO From KH Where KNO In ('a1','B2')",
      "Select KNO From KH Where Trim(KNO)='A1' Or Left(KNA,2)='AB' Or KNA & 'x'='ZEDX' Or UCase(KNO)='b3'",
      "Select KNO From KH Where KNO=?",
      "Select KNO From KH Where KNA Is 'ABD'",
      "Select KNO From KH Where KNA Is Not 'ABD'",
      // Order: ASCII upper-cased (so "_" after the letters), Hanzi by GBK
      // (啊 before 澳 before 中), Null first.
      "Select KNA From KH Order By KNA",
      "Select KNA From KH Order By KNA Desc",
      "Select KNO, KNA From KH Order By 2, 1",
      "Select KNO As Code From KH Order By Code Desc",
      "Select KNO From KH Order By Val(KNO), KNO",
      "Select Distinct KNA From KH Order By KNA",
      "Select KNO From KH Where SL<3 Union Select KNA From KH Where SL>5 Order By 1",
      "Select Max(KNA), Min(KNA), Max(KNO), Min(KNO), Max(SL), Min(MY) From KH",
      // A backslash is a byte of the order like any other.
      "Select KNO From KH Where KNO & '\\' >= 'B\\' Order By KNO & '\\' Desc, KNO",
      "Select KNO From KH Order By KNA & '\\' & KNO",
      "Select KNO From KH Order By '\\x4' & KNA, KNO",
      // Two terms and more: the first tied, a prefix of another, Null
      // beside "", a Hanzi, a number in either place, a term descending.
      "Select KNO, KNA From KH Order By Left(KNA,1), KNO",
      "Select KNO From KH Order By Left(KNA,SL Mod 3), KNO",
      "Select KNO, BZ From KH Order By BZ, KNA, SL",
      "Select KNO From KH Order By KNA, KNO",
      "Select KNO From KH Order By SL Mod 2, KNA",
      "Select KNO From KH Order By Left(KNO,1), SL Mod 3, MY",
      "Select KNO From KH Order By SL Mod 3, MY",
      "Select KNO From KH Order By Left(KNA,1), KNO Desc",
      "Select KNO From KH Order By Left(KNA,1) Desc, KNO",
      "Select KNO From KH Order By 'x', KNO",
      "Select KNO From KH Order By KNA, Null, KNO",
      "Select KNA, Count(*) From KH Group By KNA Order By Count(*), KNA",
      "Select KNA, Count(*) From KH Group By KNA Order By KNA, Count(*)",
      "Select KNO From KH Where SL>? Order By UCase(Left(KNA,1)), Mid(KNO,?)",
      // Compares of order go by the same order.
      "Select KNO From KH Where KNA>'a' Order By KNO",
      "Select KNO From KH Where KNA Between 'abd' And '啊' Order By KNO",
      "Select KNO From KH Where KNO>=? And KNO<=? Order By KNO",
      "Select KNO From KH Where SL>=? And MY<? Order By SL",
      "Select KNO From KH Where KNO Not Between 'A' And 'b' Order By KNO",
      // Groups come in the order of their keys.
      "Select SL Mod 3, Count(*), Max(KNA) From KH Group By SL Mod 3",
      "Select KNA, Count(*) From KH Group By KNA",
      "Select SL Mod 2, Sum(MY) From KH Group By SL Mod 2",
      // An aggregate's text orders and compares as its column's texts do.
      "Select SL Mod 3, Max(KNA) From KH Group By SL Mod 3 Order By Max(KNA)",
      "Select SL Mod 3 From KH Group By SL Mod 3 Having Min(KNA)='ABD' Or Max(KNA)>='中' Order By 1",
      // So does a text that IIf, Nz or the file's own functions and "||" give.
      "Select IIf(KNA Is Null, '(none)', KNA) From KH Order By 1",
      "Select Nz(KNA,''), KNA || '', coalesce(KNA,'-'), ifnull(KNA,'') From KH Order By 1, 2",
      "Select KNO From KH Order By substr(KNA,1), 'x' || KNO || Mid(KNA,2)",
      "Select KNO From KH Where IIf(SL>0, KNA, '')='ABC' Or Nz(BZ,'')='y' Or substr(KNA,2)='BD' Or KNA || ''='ZED' "
      "Or coalesce(BZ,KNA)='啊' Or ifnull(BZ,'')='X' Order By KNO",
      "Select KNO From KH Where IIf(SL>0, KNA, '')>'ABC' Or IIf(SL>0, KNA, '') In ('AB_') Order By KNO",
      "Select KNO From KH Where Nz(KNA,'') Between 'ABC' And 'ABE' Order By KNO",
      "Select Max(IIf(SL>0, KNA, '')), Min(Nz(KNA,'zz')), Max(KNA || '') From KH",
  };
  const QVariantList noParams;
  for (const char* q : queries) {
    const QString sql = QString::fromUtf8(q);
    if (sql.contains(u'?')) continue;
    ExpectSame(sql, noParams);
  }
  ExpectSame("Select KNO From KH Where KNO=?", {QString("a1")});
  ExpectSame("Select KNO From KH Where KNO>=? And KNO<=? Order By KNO", {QString("7"), QString("b2")});
  ExpectSame("Select KNO From KH Where SL>=? And MY<? Order By SL", {3, 20.5});
  ExpectSame("Select KNO From KH Where SL>? Order By UCase(Left(KNA,1)), Mid(KNO,?)", {1, 2});
  ExpectSame("Select KNO From KH Order By KNA & ?, ?, KNO", {QString("x"), QString("y")});
  // Parameters in arithmetic and in texts, as the program binds them.
  ExpectSame("Select SL+?, MY*?, KNO & ?, ? & SL, Mid(KNA,?) From KH Where KNO=?", {2.5, 2, 7, QString("x"), 2, QString("a1")});
}

// Texts that differ in ASCII case alone make one group, and one Distinct
// row: both engines show the smallest of its spellings by bytes ("A" of
// "A1" and "a0"), under the name the item had.
TEST_F(JetBothTest, AGroupOfTextsThatDifferInCaseShowsItsSmallestSpelling) {
  MakeCustomers();
  const char* queries[] = {
      "Select Left(KNO,1), Count(*) From KH Group By Left(KNO,1)",
      "Select Left(KNO,1) & '-' & Count(*) From KH Group By Left(KNO,1) Order By 1",
      "Select Left(KNO,1) As k, Sum(SL) From KH Group By Left(KNO,1) Having Count(*)>1 Order By k Desc",
      "Select Count(*), LCase(Left(KNO,1)), Left(KNO,1) From KH Where SL>0 Group By Left(KNO,1) Order By Count(*), Left(KNO,1)",
      "Select k, Max(n) From (Select Left(KNO,1) As k, KNA As n From KH) As t Group By k",
      "Select t.k, Count(*) From (Select Left(KNO,1) As k From KH) As t Group By k",
      "Select k & 'x' From (Select Left(KNO,1) As k From KH) As t Group By t.k",
      "Select SL Mod 3, Count(*) From KH Group By SL Mod 3",
      "Select Distinct Left(KNO,1) From KH",
      "Select Distinct Left(KNO,1) As k, 'x', Null From KH Order By k Desc",
      "Select Count(*) From (Select Distinct UCase(Left(KNO,1)) From KH) As t",
      "Select Distinct Left(KNO,1) From KH Where SL<7 Union Select Left(KNA,1) From KH Order By 1",
      "Select Left(KNO,1) From KH Where SL<5 Union Select Left(KNO,1) From KH Where SL>=5",
      "Select Left(KNO,1) As k, SL Mod 2 From KH Where SL>=5 Union Select Left(KNO,1), SL Mod 2 From KH Where SL<5 Order By 2, k Desc",
      "Select Count(*) From (Select UCase(KNO) From KH Union Select LCase(KNO) From KH) As u",
  };
  for (const char* q : queries) ExpectSame(QString::fromUtf8(q));
  // A key of bytes has one spelling: it groups as before.
  Both("CREATE TABLE B(K Long,V LongBinary)");
  for (const QByteArray& v : {QByteArray("ab"), QByteArray("AB"), QByteArray("ab"), QByteArray()})
    Both("Insert Into B(K,V) Values(?,?)", {QVariant(1), v.isNull() ? QVariant() : QVariant(v)});
  ExpectSame("Select Count(*), Max(n) From (Select V, Count(*) As n From B Group By V)");
  ExpectSame("Select Count(*) From (Select Distinct V, K From B)");

  QStringList fileNames, serverNames;
  const QString sql = "Select k, Count(*) From (Select Left(KNO,1) As k From KH) As t Group By k Order By k";
  const std::vector<SqlRow> fileRows = FileRows(sql, {}, &fileNames);
  const std::vector<SqlRow> serverRows = server->Rows(sql, {}, &serverNames);
  EXPECT_EQ(kvtest::Describe(serverRows), kvtest::Describe(fileRows));
  EXPECT_EQ(fileNames.value(0), "k");
  EXPECT_EQ(serverNames.value(0).toLower(), "k");
  QStringList keys;
  for (const SqlRow& row : fileRows) keys << row[0].text;
  EXPECT_EQ(keys, QStringList({"1", "7", "9", "A", "B", "_"}));
}

// Jet names a sub-query of From itself when the statement gives it no name.
TEST_F(JetBothTest, ASubQueryOfFromNeedsNoName) {
  MakeCustomers();
  const char* queries[] = {
      "Select Count(*), Sum(SL) From (Select SL From KH Where SL>2)",
      "Select k, Count(*) From (Select Left(KNO,1) As k From KH) Group By k Order By k",
      "Select KNO From KH Inner Join (Select KNO As c From KH Where SL>4) On KH.KNO=c Order By KNO",
      "Select Count(*) From (Select KNO From KH), (Select SL As n From KH Where SL<2)",
      "Select Count(*) From (Select KNO From KH) t Where KNO In (Select KNO From (Select KNO From KH Where SL=1))",
  };
  for (const char* q : queries) ExpectSame(QString::fromUtf8(q));
}

TEST_F(JetBothTest, LikeTakesJetPatterns) {
  MakeCustomers();
  struct Case {
    const char* text;
    const char* pattern;
  } cases[] = {
      {"abc", "a*"},     {"ABC", "a*"},       {"abc", "a?c"},     {"abc", "a?"},      {"a1c", "a#c"},
      {"abc", "a#c"},    {"abc", "[a-c]bc"},  {"dbc", "[!a-c]bc"}, {"abc", "[!a-c]bc"}, {"a%c", "a%c"},
      {"abc", "a%c"},    {"a_c", "a_c"},      {"abc", "a_c"},     {"a*c", "a[*]c"},   {"中文字", "中*"},
      {"", "*"},         {"abcabd", "*abd"},  {"a[b", "a[b"},     {"ab", "a[]b"},     {"", "[]"},
      {"]", "[]]"},      {"a]", "[a]]"},      {"]", "[]a]"},      {"x", "[!]"},       {"a.b", "a.b"},
      {"axb", "a.b"},    {"a\\b", "a\\b"},    {"(a)", "(a)"},     {"a^b", "a^b"},     {"a+", "a+"},
  };
  for (const Case& c : cases)
    ExpectSame("Select Count(*) From KH Where ? Like ? And KNO='7'", {QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)});
  ExpectSame("Select KNO From KH Where KNA Like 'ab*' Order By KNO");
  ExpectSame("Select KNO From KH Where KNA Not Like '*b*' Order By KNO");
  ExpectSame("Select KNO From KH Where SL Like '[2-4]' Order By KNO");
}

TEST_F(JetBothTest, UnnamedColumnsTopAndTheFilesRowOrder) {
  MakeCustomers();
  QStringList fileNames, serverNames;
  const QString sql = "Select SL,Rtrim(KNA),KNA As nm,SL*2,Null,KNO From KH Where KNO='7'";
  FileRows(sql, {}, &fileNames);
  server->Rows(sql, {}, &serverNames);
  ASSERT_EQ(serverNames.size(), fileNames.size());
  for (int i = 0; i < fileNames.size(); ++i)
    EXPECT_EQ(serverNames[i].compare(fileNames[i], Qt::CaseInsensitive), 0) << fileNames[i].toStdString();
  // Rows of one table come in the file's order (as written, whatever an
  // update did) unless the statement orders them.
  Both("Update KH Set KNA='zz' Where KNO='12'");
  Both("Delete From KH Where KNO='7'");
  Both("Insert Into KH(KNO,SL) Values('7',30)");
  // (Where the file's planner reads through an index, a select that the
  // index covers or an In over a sub-query, its rows come in the index's
  // order: these read columns beyond KH's index on KNO.)
  for (const char* q : {"Select KNO, SL From KH", "Select * From KH", "Select Top 3 KNO, MY From KH",
                        "Select Top 2 KNO From KH Order By SL Desc", "Select KNO, SL From KH Where SL>2",
                        "Select KNO, MY From KH k Where k.SL<5",
                        "Select KNO, MY From KH Where SL In (Select Top 2 SL From KH Order By MY)"})
    ExpectSame(QString::fromUtf8(q));
  // Inserts without a column list fill the columns the program made.
  Both("Create Table P(KNO Char(10),N Long,M Double)");
  Both("Insert Into P Values('a''b',1,0.1234567891234)");
  Both("Insert Into P Select KNO,SL,MY From KH Where SL>4");
  Both("Create Table P2(KNO Char(10),N Long,M Double)");
  Both("Insert Into P2 Select * From P");
  ExpectSame("Select * From P2");
  ExpectSame("Select rowid, KNO From P2 Where N>5");
  // Distinct rows come in the order of their values, as the file finds
  // them through its index.
  Both("Create Table Q(nNo Long,sSubNo Char(15),nx Long)");
  Both("Create Index Q On Q(nNo,sSubNo,nx)");
  for (const char* sub : {"b", "A", "c", "a", "B"})
    for (int n : {2, 1}) Both("Insert Into Q(nNo,sSubNo,nx) Values(?,?,1)", {n, QString::fromUtf8(sub)});
  Both("Create Table Q7(nNo Long,sSubNo Char(15),sNa Char(10))");
  Both("Insert Into Q7(nNo,sSubNo,sNa) Select distinct nNo,sSubNo,'' From Q");
  ExpectSame("Select nNo, sSubNo From Q7");
  ExpectSame("Select Distinct sSubNo From Q Where nNo=?", {1});
  // Rows an Order By leaves tied come in the file's order (by rowid), on a
  // table of its own or through its index.
  Both("Create Table R(K Char(4),T Char(8),N Long)");
  Both("Create Index R On R(T)");
  for (int n = 0; n < 300; ++n)
    Both("Insert Into R(K,T,N) Values(?,?,?)", {QString::number(n * 7 % 5), QString::number(20261201 + n % 2), n});
  ExpectSame("Select N From R Order By K");
  ExpectSame("Select N From R Where T=? Order By K Desc", {QString("20261202")});
  ExpectSame("Select N, K From R Where T>=? Order By T, K", {QString("20261201")});
  // A server's index of one column's rows in the order of two texts (the
  // program's own form of Create Index) keeps the order the file gives.
  Both("Create Table RO(T Char(8),K Char(4),M Char(6))");
  const char* keys[] = {"b", "A", "中", "a", nullptr, "_", "B", "啊"};
  for (int n = 0; n < 64; ++n) {
    const char* k = keys[n % 8];
    const char* m = keys[n / 8 % 8];
    Both("Insert Into RO(T,K,M) Values(?,?,?)", {QString::number(20261201 + n % 2),
                                                 k ? QVariant(QString::fromUtf8(k)) : QVariant(),
                                                 m ? QVariant(QString::fromUtf8(m)) : QVariant()});
  }
  server->Jet("Create Index RO On RO(T) Order By K,M");
  ExpectSame("Select rowid, K, M From RO Where T=? Order By K, M", {QString("20261202")});
  server->Exec("SET enable_sort = off");
  ExpectSame("Select rowid, K, M From RO Where T=? Order By K, M", {QString("20261202")});
  EXPECT_TRUE(server->Text("EXPLAIN " + kvjet::TranslateForServer("Select rowid From RO Where T='20261202' Order By K,M").sql.first())
                  .startsWith("Index Only Scan using jetidx_ro_ro"));
  server->Exec("RESET enable_sort");
}

TEST_F(JetBothTest, TextsWiderThanTheirColumnInGbkBytesAreRefused) {
  Both("Create Table W(A Char(4),B Text(3))");
  Both("Insert Into W(A) Values('中文')");  // four bytes: fits
  for (const char* q : {"Insert Into W(A) Values('中文a')", "Insert Into W(B) Values('中文')",
                        "Update W Set A='abcde'", "Insert Into W(B) Values(?)"}) {
    const QString sql = QString::fromUtf8(q);
    ExpectBothFail(sql, sql.contains(u'?') ? QVariantList{QString::fromUtf8("\U00020000")} : QVariantList{});
  }
  Both("Insert Into W(A,B) Values(?,'a中')", {QString::fromUtf8("\U00020000")});  // outside GBK: four bytes
  Both("Alter Table W Add Column C Text(2)");
  ExpectBothFail("Insert Into W(C) Values('中a')");
  Both("Insert Into W(C) Values('中')");
  // Without dbFailOnError the file skips the refused row; the statement
  // changes nothing on either.
  db.Execute("Insert Into W(A) Values('too wide')", 0);
  ExpectSame("Select A, B, C From W");
}

TEST_F(JetBothTest, TriggersKeepADerivedTable) {
  Both("CREATE TABLE PDS(KNO CHAR(10),T CHAR(8),SFDW CHAR(4),NU Long,MY Double)");
  Both("CREATE TABLE kv__DAY(T CHAR(8),SFDW CHAR(4),CNT Long,NU Long,MY Double)");
  const QString day = "T IS %1.T AND SFDW IS %1.SFDW";
  auto add = [&](const char* row) {
    return QStringLiteral(
               "INSERT INTO kv__DAY(T,SFDW,CNT,NU,MY) SELECT %1.T,%1.SFDW,0,0,0 WHERE NOT EXISTS "
               "(SELECT 1 FROM kv__DAY WHERE %2); UPDATE kv__DAY SET CNT=CNT+1,NU=coalesce(NU,0)+coalesce(%1.NU,0),"
               "MY=coalesce(MY,0)+coalesce(%1.MY,0) WHERE %2; ")
        .arg(QLatin1String(row), day.arg(QLatin1String(row)));
  };
  auto take = [&](const char* row) {
    return QStringLiteral(
               "UPDATE kv__DAY SET CNT=CNT-1,NU=coalesce(NU,0)-coalesce(%1.NU,0),MY=coalesce(MY,0)-coalesce(%1.MY,0) "
               "WHERE %2; DELETE FROM kv__DAY WHERE CNT<=0 AND %2; ")
        .arg(QLatin1String(row), day.arg(QLatin1String(row)));
  };
  Both("CREATE TRIGGER kv__DAY_add AFTER INSERT ON PDS BEGIN " + add("NEW") + "END");
  Both("CREATE TRIGGER kv__DAY_remove AFTER DELETE ON PDS BEGIN " + take("OLD") + "END");
  Both("CREATE TRIGGER kv__DAY_change AFTER UPDATE OF T,SFDW,NU,MY ON PDS BEGIN " + take("OLD") + add("NEW") + "END");
  Both("Insert Into PDS Values('1','20270101','01',1,10)");
  Both("Insert Into PDS Values('2','20270101','01',2,20.5)");
  Both("Insert Into PDS Values('3','20270101',Null,1,5)");
  Both("Insert Into PDS Values('4','20270102','02',1,7)");
  Both("Update PDS Set T='20270102' Where KNO='2'");
  Both("Update PDS Set NU=5 Where KNO='4'");
  Both("Delete From PDS Where KNO='1'");
  const QString byDay = "Select T, SFDW, CNT, NU, MY From kv__DAY Order By T, SFDW";
  ExpectSame(byDay);
  ExpectSame("Select T, SFDW, Count(*), Sum(NU), Sum(MY) From PDS Group By T, SFDW");
  // Dropped with its trigger: the table no longer follows.
  Both("DROP TRIGGER IF EXISTS kv__DAY_add");
  Both("DROP TRIGGER IF EXISTS kv__DAY_add");
  Both("Insert Into PDS Values('5','20270109','01',1,1)");
  ExpectSame(byDay);
  ExpectSame("Select Count(*) From sqlite_master Where type In ('table','trigger') And name In "
             "('kv__DAY','kv__DAY_add','kv__DAY_remove','kv__DAY_change')");
}

// The shape the payments by day take: for each change two triggers parted
// by a condition on the row, the group found by "=" when its keys are all
// there and by IS when one is absent; a condition that is unknown skips
// its trigger, as one that is false does.
TEST_F(JetBothTest, TriggersPartedByConditionsKeepADerivedTable) {
  Both("CREATE TABLE PDS(KNO CHAR(10),T CHAR(8),SFDW CHAR(4),NU Long,MY Double)");
  Both("CREATE TABLE kv__DAY(T CHAR(8),SFDW CHAR(4),CNT Long,NU Long,MY Double)");
  Both("CREATE TABLE kv__BIG(KNO CHAR(10))");
  auto add = [](const char* row, const char* op) {
    const QString group = QStringLiteral("T %1 %2.T AND SFDW %1 %2.SFDW").arg(QLatin1String(op), QLatin1String(row));
    return QStringLiteral(
               "INSERT INTO kv__DAY(T,SFDW,CNT,NU,MY) SELECT %1.T,%1.SFDW,0,0,0 WHERE NOT EXISTS "
               "(SELECT 1 FROM kv__DAY WHERE %2); UPDATE kv__DAY SET CNT=CNT+1,NU=coalesce(NU,0)+coalesce(%1.NU,0),"
               "MY=coalesce(MY,0)+coalesce(%1.MY,0) WHERE %2; ")
        .arg(QLatin1String(row), group);
  };
  const QString present = "NEW.T IS NOT NULL AND NEW.SFDW IS NOT NULL";
  Both("CREATE TRIGGER kv__DAY_in AFTER INSERT ON PDS WHEN " + present + " BEGIN " + add("NEW", "=") + "END");
  Both("CREATE TRIGGER kv__DAY_in_absent AFTER INSERT ON PDS WHEN NOT (" + present + ") BEGIN " + add("NEW", "IS") +
       "END");
  Both("CREATE TRIGGER kv__BIG_in AFTER INSERT ON PDS WHEN NEW.NU > 1 BEGIN INSERT INTO kv__BIG(KNO) Values(NEW.KNO); END");
  const char* const rows[] = {"('1','20270101','01',1,10)", "('2','20270101','01',2,20.5)", "('3','20270101',Null,1,5)",
                              "('4','20270101',Null,Null,7)", "('5',Null,Null,3,1)", "('6','20270102','01',1,Null)",
                              "('7','20270102','02',1,7)", "('8','20270101','01',4,1)"};
  for (const char* row : rows) {
    Both(QStringLiteral("Insert Into PDS Values%1").arg(QLatin1String(row)));
    ExpectSame("Select T, SFDW, CNT, NU, MY From kv__DAY Order By T, SFDW");
  }
  ExpectSame("Select T, SFDW, Count(*), Sum(NU), Sum(MY) From PDS Group By T, SFDW");
  ExpectSame("Select KNO From kv__BIG Order By KNO");
  // A missing group is made and then counted, an existing one is counted
  // alone: the server's trigger updates first and adds only what it did
  // not find.
  EXPECT_TRUE(server->Text("SELECT prosrc FROM pg_proc WHERE proname = 'kv_trigger_kv__day_in'").contains("IF NOT FOUND"));
}

// The catalog reads give names as created and the Jet types, without the
// hidden rowid and the derived tables.
TEST_F(JetBothTest, CatalogReadsGiveNamesAsCreated) {
  Both("Create Table Ty(A Long,bB Short,C Integer,D Double,Ee Char(8),F Text(30),G Memo,H DateTime,"
       "I Currency,J Single,K Byte,L Bit,[m n] Long,ID Counter)");
  Both("Create Table kv__X(A Long)");
  Both("CREATE Index TyIdx On Ty(bB, Ee Desc)");
  const std::vector<CKvFieldInfo> fileFields = db.GetFields("TY");
  std::vector<CKvFieldInfo> serverFields;
  // The catalog read is server SQL of its own, with its table as $1.
  const QString sql = kvjet::ServerFieldsSql();
  const QString listing = server->Text(
      "SELECT string_agg(attname || '|' || coalesce(description, '') || '|' || type, '\n' ORDER BY n) FROM "
      "(SELECT row_number() OVER () AS n, * FROM (" + QString(sql).replace("$1", "'ty'") +
      ") f(attname, description, type)) x");
  for (const QString& line : listing.split(u'\n')) {
    const QStringList parts = line.split(u'|');
    ASSERT_EQ(parts.size(), 3) << line.toStdString();
    serverFields.push_back(kvjet::ServerFieldFromCatalog(parts[0], parts[1], parts[2]));
  }
  ASSERT_EQ(serverFields.size(), fileFields.size());
  for (size_t i = 0; i < fileFields.size(); ++i) {
    SCOPED_TRACE(fileFields[i].name.toStdString());
    EXPECT_EQ(serverFields[i].name, fileFields[i].name);
    EXPECT_EQ(serverFields[i].type, fileFields[i].type);
    EXPECT_EQ(serverFields[i].size, fileFields[i].size);
    EXPECT_EQ(serverFields[i].autoIncrement, fileFields[i].autoIncrement);
  }
  const QString names = server->Text("SELECT string_agg(n, ',') FROM (" + kvjet::ServerTableNamesSql() + ") t(n)");
  EXPECT_EQ(names, db.TableNames().join(u','));
  ExpectSame("Select Count(*) From sqlite_master Where type='index' And name='jetidx_ty_tyidx'");
  // The index's columns as the file's catalog gives them (the engines
  // compare index sets by them).
  const QString columns = "Select Mid(sql, Instr(sql, '(')) From sqlite_master Where type='index' And name='jetidx_ty_tyidx'";
  ExpectSame(columns);
  EXPECT_EQ(kvtest::Describe(server->Rows(columns)), "[text '(bB, Ee Desc)']");
  Both("DROP INDEX TyIdx ON Ty");
  ExpectSame("Select Count(*) From sqlite_master Where type='index' And name='jetidx_ty_tyidx'");
}

// The file's collation orders by GB18030 bytes (kvgbk::SortKey); the
// server's key must agree for every character of the basic plane.
TEST_F(JetBothTest, ServerSortKeyIsTheGbkHelpersKey) {
  QString all;
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    all += QChar(static_cast<char16_t>(cp));
  }
  all += QString::fromUtf8("\U00020000\U0002A6D6");
  const QString serverKey = server->Text("SELECT encode(jet_ord($kv$" + all + "$kv$::text), 'hex')");
  const QByteArray fileKey = kvgbk::SortKey(all);
  if (serverKey.toLatin1() != fileKey.toHex()) {
    // Name the first character the two keys read apart.
    for (qsizetype i = 0; i < all.size(); ++i) {
      const QString one = all.mid(i, 1);
      if (one[0].isHighSurrogate()) continue;
      const QString k = server->Text("SELECT encode(jet_ord($kv$" + one + "$kv$::text), 'hex')");
      ASSERT_EQ(k.toStdString(), kvgbk::SortKey(one).toHex().toStdString()) << "U+" << std::hex << int(one[0].unicode());
    }
  }
  EXPECT_EQ(serverKey.toLatin1(), fileKey.toHex());
}

// What the file refuses the server refuses, and also what only the server
// would have understood: its own statements, other schemas, its catalog,
// functions the dialect does not know.
TEST(JetServerDialect, RefusesWhatNoStatementOfTheProgramNeeds) {
  for (const char* sql :
       {"PRAGMA rekey='x'", "BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT a", "RELEASE a", "EXPLAIN Select 1",
        "; Select 1", "-- x\nSelect 1", "Select 1; Delete From KH", "Select 1; Select 2",
        "SET search_path TO public", "SHOW ALL", "COPY kh TO '/tmp/x'", "DO $$BEGIN END$$", "VACUUM",
        "GRANT ALL ON kh TO public", "CREATE ROLE x", "CREATE FUNCTION f() RETURNS int AS 'select 1' LANGUAGE sql",
        "CREATE EXTENSION dblink", "DROP SCHEMA public", "ALTER ROLE x SUPERUSER", "CREATE SCHEMA x",
        "Select * From other.KH", "Select KNO From public.kh", "Insert Into other.KH(KNO) Values('1')",
        "Create Table other.X(A Long)", "Select pg_read_file('/etc/passwd')", "Select current_setting('x')",
        "Select $1", "Select 'a'::regclass", "Select 1 From KH Where KNO ~ 'x'", "Select E'\\'' From KH",
        "Select set_config('search_path', 'x', false)", "Select Count(*) From pg_authid",
        "Select * From pg_catalog.pg_roles", "Select [pg_sleep](1)", "Insert Or Replace Into KH(KNO) Values('1')", "Select `set_config`('a','b',false)",
        "Create Table X(A Long Default pg_sleep(1))", "Create Table X(A Long, Check (version() > 'x'))",
        "Select KNO From KH Where KNO=pg_catalog.version()", "Create Index X On R(T,K) Order By N",
        "Create Index X On R(T) Order By", "Create Index X On R(T) Order K", "Create Unique Index X On R(T) Order By K",
        "Create Index X On R(T) Order By K,", "Create Index X On R(T) Order By K+1", "Create Index X On R(T) Order By K M"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(kvjet::TranslateForServer(QString::fromUtf8(sql)), CKvDbException);
  }
  // The file refuses the same statements of its own.
  for (const char* sql : {"PRAGMA rekey='x'", "BEGIN", "EXPLAIN Select 1", "; Select 1"})
    EXPECT_THROW(kvjet::Translate(QString::fromUtf8(sql)), CKvDbException) << sql;
}

TEST(JetServerDialect, NamesAreQuotedOnceFoldedAndValuesNeverPasted) {
  const kvjet::ServerStatement st = kvjet::TranslateForServer("Select kno, [K No], `a``b` From KH Where KNO=? And Now()>?");
  ASSERT_EQ(st.sql.size(), 1);
  EXPECT_EQ(st.parameters, 2);
  EXPECT_EQ(st.clockParameter, 3);
  EXPECT_TRUE(st.readOnly);
  EXPECT_TRUE(st.sql[0].contains("\"kno\", \"k no\", \"a`b\" From \"kh\"")) << st.sql[0].toStdString();
  EXPECT_TRUE(st.sql[0].contains("$1") && st.sql[0].contains("$2") && st.sql[0].contains("$3")) << st.sql[0].toStdString();
  EXPECT_FALSE(kvjet::TranslateForServer("Update KH Set KNO='1'").readOnly);
  // A name holding a double quote stays one name.
  EXPECT_TRUE(kvjet::TranslateForServer("Select [a\"b] From KH").sql[0].contains("\"a\"\"b\""));
}

// A character outside the Basic Multilingual Plane (𠮷, four bytes in
// GB18030) counts as one in every text function and is never cut in two;
// Like and InStr fold ASCII letters alone, as texts compare.
TEST_F(JetBothTest, TextFunctionsCountWholeCharactersAndFoldAsciiCaseAlone) {
  MakeCustomers();
  const QString jiAChinese = QString::fromUtf8("\xF0\xA0\xAE\xB7" "a中");
  const QString fiveJi = QString::fromUtf8("\xF0\xA0\xAE\xB7").repeated(5);
  Both("Insert Into KH(KNO,KNA,SL) Values('x1', ?, 9)", {jiAChinese});
  Both("Insert Into KH(KNO,KNA) Values('x3', ?)", {fiveJi});
  // Text(20): five of them are 20 GBK bytes; one more letter is too wide.
  ExpectBothFail("Insert Into KH(KNO,KNA) Values('x2', ?)", {fiveJi + u'a'});
  const char* queries[] = {
      "Select Len(KNA), Mid(KNA,2), Mid(KNA,1,1), Left(KNA,2), Right(KNA,2), InStr(KNA,'a'), InStr(KNA,'中'), "
      "InStr(2,KNA,'中') From KH Where KNO='x1'",
      "Select Mid(KNA,3,2), Mid(KNA,6), Left(KNA,9), Right(KNA,1), InStr(3,KNA,'a') From KH Where KNO='x1'",
      "Select substr(KNA,2), length(KNA), UCase(KNA), KNA & '' From KH Where KNO='x1'",
      "Select KNO, Len(KNA), Mid(KNA,2,2) From KH Where KNO Like 'x*' Order By KNO",
      "Select KNO From KH Order By KNA, KNO",
      "Select KNO From KH Where KNA Like '?a*' Or KNA Like '[!a]a中'",
      "Select InStr('ФЁa', 'ф'), InStr(1, 'ФЁa', 'ё', 1), InStr('ÀB', 'à'), InStr('ＡＢ', 'ｂ'), InStr('aBc', 'C'), "
      "InStr(1, 'aBc', 'C', 0) From KH Where KNO='7'",
      "Select KNO From KH Where 'Ф' = 'ф' Or 'À' = 'à' Or 'Ф' Like 'ф' Or 'ÀB' Like 'à*' Or 'ＡＢ' Like '[ａ-ｚ]*'",
      "Select UCase('фàｂ'), LCase('ФÀＢ') From KH Where KNO='7'",
  };
  for (const char* q : queries) ExpectSame(QString::fromUtf8(q));
  // What the file stores after a cut is what the server stores.
  Both("Update KH Set BZ = Mid(KNA,1,1) & Right(KNA,2) Where KNO='x1'");
  ExpectSame("Select BZ, Len(BZ) From KH Where KNO='x1'");
  const std::vector<SqlRow> rows = FileRows("Select BZ From KH Where KNO='x1'", {});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].text, jiAChinese);
}

}  // namespace

TEST_F(JetBothTest, DivisionAndModOfATextTakeItsNumber) {
  // The file reads a text that is a whole number alone as that number and
  // divides two whole numbers whole; a text with a point, an exponent or
  // anything after its number by its leading number, exactly; a text
  // without one as 0, which as a divisor gives Null.
  Both("CREATE TABLE T(A Text(20), N Long, D Double)");
  for (const char* a : {"202603", "0012", " 7", "-3", "+3", "12.0", "1e2", "12x", "7 ", "x", "", "-0", ".5"})
    Both("Insert Into T(A,N,D) Values(?,7,2.5)", {QString::fromUtf8(a)});
  Both("Insert Into T(N,D) Values(3,2.5)");
  ExpectSameTexts("Select A, A\\100, A\\2, 7\\A, N\\A, A\\A, D\\A, A\\D, A\\(N-4), A\\'4' From T Order By A, N");
  ExpectSameTexts("Select A, A Mod 100, N Mod A, A Mod A, 5 Mod A, A Mod D, A Mod '4' From T Order By A, N");
  ExpectSameTexts("Select A, A/4, 2/A, N/A, A/A, A/(N-4) From T Order By A, N");
  ExpectSameTexts("Select Count(*) From T Where A\\100=2026 Or A Mod 10=2");
}

TEST_F(JetBothTest, ACompareSummedCountsWhereItHolds) {
  MakeCustomers();
  ExpectSameTexts("Select Sum(MY>1), Abs(Sum(MY>1)), -Sum(KNA='abc'), Sum(BZ Is Null), Sum(SL>100) From KH");
  ExpectSameTexts("Select SL Mod 2, Sum(MY>1) From KH Group By SL Mod 2 Order By 1");
  ExpectSameTexts("Select Sum(MY>1) From KH Where SL>100");
}

// Limits and comparisons of the Jet dialect that fuzzing and a review of
// Jet's behaviour turned up.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "support/testserver.h"
#include "support/testsupport.h"

namespace {

// Each test starts from a new year file whose table T holds one row, K 'Ab' and N 1. The mixed
// case of 'Ab' is what the case tests rely on: a match with 'ab', 'AB' or 'aB' has to ignore case.
class JetLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataFilePasswordsForProcess("cur-pw", "prev-pw", "mig-pw");
    dir = kvtest::NewTempDir("jetlimit");
    // A failure here ends SetUp, and GoogleTest then skips the test body, so no test runs on a
    // file that was not made.
    ASSERT_TRUE(CreateDataFile(&db, kvtest::YearLocation(dir, "j.wtd")));
    db.Execute("Create Table T(K Char(10),N Long)");
    db.Execute("Insert Into T(K,N) Values('Ab',1)");
  }
  // The passwords belong to the whole process, so they are cleared lest they carry over into the
  // next test.
  void TearDown() override { SetDataFilePasswordsForProcess({}, {}, {}); }
  QString dir;
  CKvDatabase db;
};

TEST_F(JetLimitTest, SpaceAndCLngFailBeyondTheirRange) {
  EXPECT_EQ(QueryLong(&db, "Select Len(Space(65535))"), 65535);
  EXPECT_THROW(QueryText(&db, "Select Space(2000000000)"), CKvDbException);
  EXPECT_THROW(QueryText(&db, "Select Space(65536)"), CKvDbException);
  // The range applies after rounding: 2147483647.4 rounds down to the largest value and passes,
  // while 2147483647.5 below rounds to 2147483648 and must fail.
  EXPECT_EQ(QueryLong(&db, "Select CLng(2147483647.4)"), 2147483647L);
  EXPECT_EQ(QueryLong(&db, "Select CLng(-2147483648)"), -2147483648L);
  for (const char* sql : {"Select CLng(1e300)", "Select CLng(-1e300)", "Select CLng(2147483648)",
                          "Select CLng(2147483647.5)", "Select CInt(9223372036854775807)"}) {
    // The message is checked as well as the type, hence the try block; the failure after the query
    // is reached only when nothing was thrown.
    try {
      QueryText(&db, sql);
      ADD_FAILURE() << sql;
    } catch (const CKvDbException& e) {
      EXPECT_EQ(e.Message(), QString("溢出")) << sql;
    }
  }
}

// Jet compared texts ignoring case also where a function made them.
TEST_F(JetLimitTest, TextsFunctionsMakeCompareIgnoringCase) {
  for (const char* sql : {"Select Count(*) From T Where Trim(K)='ab'", "Select Count(*) From T Where RTrim(K)='AB'",
                          "Select Count(*) From T Where Left(K,2)='aB'", "Select Count(*) From T Where Mid(K,1,2)='ab'",
                          "Select Count(*) From T Where K & 'x'='abX'", "Select Count(*) From T Where UCase(K)='ab'",
                          "Select Count(*) From T Where Trim(K)=LCase(Trim(K))", "Select Count(*) From T Where Trim(K) In ('AB')",
                          "Select Count(*) From T Where Trim(K)=?"}) {
    SCOPED_TRACE(sql);
    // Only the statement with a placeholder gets a value, so the count of parameters matches each
    // statement.
    const QVariantList params = QString(sql).contains('?') ? QVariantList{QString("aB")} : QVariantList{};
    EXPECT_EQ(QueryLong(&db, sql, params), 1);
  }
  // A text that differs in a letter must still not match, which a comparison that accepts
  // everything would fail.
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T Where Trim(K)='ac'"), 0);
  // The results keep their values, names and ordering.
  EXPECT_EQ(QueryText(&db, "Select Trim(K) & '-' & N From T"), QString("Ab-1"));
  EXPECT_EQ(QueryText(&db, "Select Left(Trim(K),1) As X From T Order By Left(K,1)"), QString("A"));
}

TEST_F(JetLimitTest, FileShorterThanAPageIsNoDataFile) {
  KV_FILE_ENGINE_ONLY("a file's bytes on the disk");
  // SQLite's smallest page is 512 bytes, so 511 is the longest file that cannot hold one. Zero is
  // left out: SQLite takes an empty file as a new database.
  for (int size : {1, 100, 511}) {
    SCOPED_TRACE(size);
    const QString path = dir + QString("/short%1.wtd").arg(size);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    f.close();
    CKvDatabase other;
    EXPECT_THROW(other.Open(path, "cur-pw"), CKvDbException);
    EXPECT_THROW(other.Open(path, "anything"), CKvDbException);
    EXPECT_FALSE(OpenDataFile(&other, path));
    // An unchanged size shows that the refused opens did not extend or cut the file.
    EXPECT_EQ(QFileInfo(path).size(), size);
  }
}

// Names holding "]" or "`" are quoted the one way the dialect and the engine
// both read.
TEST_F(JetLimitTest, NamesWithBracketsAndBackquotesCopy) {
  // Inside backquotes a "]" stands as it is and a backquote is doubled, so `c``d` names the column
  // c`d. GetFields and CopyTableRows below take the bare names, without quoting.
  db.Execute("Create Table `x]y`(`a]b` Char(10),`c``d` Long,[e f] Double)");
  db.Execute("Create Index `i]x` On `x]y`(`a]b`)");
  db.Execute("Insert Into `x]y`(`a]b`,`c``d`,[e f]) Values('k',2,1.5)");
  EXPECT_EQ(QueryText(&db, "Select `a]b` & `c``d` From `x]y`"), QString("k2"));
  const std::vector<CKvFieldInfo> fields = db.GetFields("x]y");
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].name, QString("a]b"));
  EXPECT_EQ(fields[1].name, QString("c`d"));
  CKvDatabase dst;
  ASSERT_TRUE(CreateDataFile(&dst, kvtest::YearLocation(dir, "d.wtd")));
  dst.Execute("Create Table `x]y`(`a]b` Char(10),`c``d` Long,[e f] Double)");
  EXPECT_TRUE(CopyTableRows(&db, &dst, "x]y", {}, {"a]b"}));
  // The second copy meets the row already there under the key a]b and must not add another: the
  // totals stay 1/2/1.5, where a duplicate would give 2/4/3.
  EXPECT_TRUE(CopyTableRows(&db, &dst, "x]y", {}, {"a]b"}));
  EXPECT_EQ(QueryText(&dst, "Select Count(*) & '/' & Sum(`c``d`) & '/' & Sum([e f]) From `x]y`"), QString("1/2/1.5"));
  db.Execute("Drop Index `i]x` On `x]y`");
}

}  // namespace

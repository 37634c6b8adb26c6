// Typed SQL reaches the data layer too (SQL maintenance, the formula
// function sql()): it must never reach the engine's own key, attach and
// transaction machinery.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "data/kvdatabase.h"
#include "data/kvsqlite_p.h"
#include "data/kvdbhelpers.h"
#include "sqlite3.h"
#include "support/testsupport.h"

namespace {

class SqlFenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataFilePasswordsForProcess("cur-pw", "prev-pw", "mig-pw");
    dir = kvtest::NewTempDir("fence");
    path = dir + "/t.wtd";
    ASSERT_TRUE(CreateDataFile(&db, path));
    db.Execute("Create Table T(A Long)");
    db.Execute("Insert Into T(A) Values(7)");
  }
  void TearDown() override { SetDataFilePasswordsForProcess({}, {}, {}); }

  // The file still opens with the password list and holds its row.
  void ExpectKeyUnchanged() {
    db.Close();
    CKvDatabase again;
    ASSERT_NO_THROW(again.Open(path, "cur-pw"));
    EXPECT_EQ(QueryLong(&again, "Select Sum(A) From T"), 7);
    again.Close();
    CKvDatabase evil;
    EXPECT_THROW(evil.Open(path, "evil"), CKvDbException);
  }

  QString dir, path;
  CKvDatabase db;
};

TEST_F(SqlFenceTest, TypedSqlCannotRekeyTheFile) {
  for (const QString& sql : {QString("; PRAGMA rekey='evil'"), QString(";;PRAGMA key='evil'"),
                             QString("/* x */ PRAGMA rekey='evil'"), QString("-- x\nPRAGMA rekey='evil'"),
                             QString("EXPLAIN PRAGMA rekey='evil'"), QString("explain query plan Select * From T")}) {
    SCOPED_TRACE(sql.toStdString());
    EXPECT_THROW(db.Execute(sql), CKvDbException);
    EXPECT_THROW(QueryLong(&db, sql), CKvDbException);  // the query path (PrepareQuery)
    EXPECT_THROW(QueryText(&db, sql), CKvDbException);
  }
  ExpectKeyUnchanged();
}

TEST_F(SqlFenceTest, TypedCommitCannotEndTheProgramsTransaction) {
  db.BeginTrans();
  db.Execute("Insert Into T(A) Values(1)");
  for (const QString& sql : {QString("; COMMIT"), QString("; END"), QString("; ROLLBACK"), QString("; RELEASE kv_sp0")})
    EXPECT_THROW(db.Execute(sql), CKvDbException) << sql.toStdString();
  db.Rollback();
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 1);
}

TEST_F(SqlFenceTest, TypedAttachCannotWriteAnotherFile) {
  QFile other(dir + "/other.db");
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  const QString attach = "; ATTACH '" + other.fileName() + "' AS p KEY ''";
  EXPECT_THROW(db.Execute(attach), CKvDbException);
  EXPECT_THROW(db.Execute("CREATE TABLE p.c AS SELECT * FROM T"), CKvDbException);
  EXPECT_EQ(QFileInfo(other.fileName()).size(), 0);
  ExpectKeyUnchanged();
}

// Statements prepared on the connection directly, past the dialect, meet
// the authorizer: it denies while preparing, before SQLCipher applies a key.
TEST_F(SqlFenceTest, AuthorizerOnTheConnectionDeniesTheEnginesOwnStatements) {
  const QString attach = "ATTACH '" + dir + "/x.db' AS p KEY ''";
  for (const QString& sql : {QString("PRAGMA rekey='evil'"), QString("EXPLAIN PRAGMA rekey='evil'"),
                             QString("PRAGMA key='evil'"), attach, QString("DETACH p"), QString("BEGIN"),
                             QString("COMMIT"), QString("SAVEPOINT s"), QString("RELEASE s")}) {
    SCOPED_TRACE(sql.toStdString());
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(kvdata_detail::SqliteHandle(&db), utf8.constData(), -1, &stmt, nullptr), SQLITE_AUTH);
    EXPECT_STREQ(sqlite3_errmsg(kvdata_detail::SqliteHandle(&db)), "not authorized");
    sqlite3_finalize(stmt);
  }
  EXPECT_FALSE(QFile::exists(dir + "/x.db"));
  // The layer's own key, pragma and transaction work goes on.
  db.BeginTrans();
  db.BeginTrans();
  db.Execute("Insert Into T(A) Values(1)");
  db.Rollback();
  db.CommitTrans();
  EXPECT_EQ(db.GetFields("T").size(), 1u);
  ASSERT_TRUE(ChangeDataFilePassword(&db, "cur-pw", "new-pw"));
  ASSERT_TRUE(ChangeDataFilePassword(&db, "new-pw", "cur-pw"));
  ExpectKeyUnchanged();
}

}  // namespace

// The server engine behind CKvDatabase: a year on the private test server,
// reached by its locator, works as a data file does.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "support/testserver.h"
#include "util/kvlocation.h"

namespace {

class ServerEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    KV_NEED_TEST_SERVER();
    year = kvtest::ServerYearLocation(QStringLiteral("2026.wtd"));
  }
  QString year;
};

TEST_F(ServerEngine, AYearIsMadeOpenedReadWrittenAndDropped) {
  {
    CKvDatabase db;
    ASSERT_TRUE(CreateDataFile(&db, year));
    EXPECT_TRUE(db.IsOnServer());
    db.Execute("Create Table KH(KNO Char(4),Na Text(12),MY Double,N Long)");
    db.Execute("Create Index KH1 On KH(KNO)");
    db.Execute("Insert Into KH(KNO,Na,MY,N) Values(?,?,?,?)", {"0001", "张三", 21.81, 2});
    db.Execute("Insert Into KH(KNO,Na,MY,N) Values('0002','abc',0.1,3)");
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From KH Where KNO='0001'"), 1);
    EXPECT_EQ(QueryText(&db, "Select Na From kh Where kno=?", {"0001"}), "张三");
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From KH Where Na='ABC'"), 1);  // case ignored
    EXPECT_DOUBLE_EQ(QueryDouble(&db, "Select Sum(MY) From KH"), 21.81 + 0.1);
    EXPECT_EQ(db.TableNames(), QStringList{"KH"});
    const auto fields = db.GetFields("KH");
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].name, "KNO");
    EXPECT_EQ(fields[0].type, dbText);
    EXPECT_EQ(fields[0].size, 4);
    EXPECT_EQ(fields[2].type, dbDouble);
    EXPECT_TRUE(db.HasSchemaObject(KvSchemaObject::Index, "KH1", "KH"));
    EXPECT_TRUE(db.HasSchemaObject(KvSchemaObject::Table, "kh"));

    KV_Dbset rs(1, 1, 1, &db);
    rs.m_sLongNames[0] = "N";
    rs.m_sDoubleNames[0] = "MY";
    rs.m_sTextNames[0] = "Expr1000";
    rs.Open("Select Rtrim(Na),MY,N From KH Order By KNO");
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_sValues[0], "张三");
    EXPECT_EQ(rs.m_lValues[0], 2);
    rs.MoveNext();
    EXPECT_EQ(rs.m_sValues[0], "abc");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
  }
  EXPECT_TRUE(DataFileExists(year));
  EXPECT_FALSE(IsDataFileInUse(year));
  CKvDatabase again;
  ASSERT_TRUE(OpenDataFile(&again, year));
  EXPECT_EQ(QueryLong(&again, "Select Count(*) From KH"), 2);
  EXPECT_TRUE(IsDataFileInUse(year));
  EXPECT_FALSE(DeleteDataFile(year));  // open here
  again.Close();
  EXPECT_TRUE(DeleteDataFile(year));
  EXPECT_FALSE(DataFileExists(year));
}

TEST_F(ServerEngine, TransactionsSavepointsAndRefusedRowsKeepTheFilesRules) {
  CKvDatabase db;
  ASSERT_TRUE(CreateDataFile(&db, year));
  db.Execute("Create Table T(A Long,C Char(2))");
  {
    CKvTransaction outer(&db);
    db.Execute("Insert Into T(A,C) Values(1,'a')");
    {
      CKvTransaction inner(&db);
      db.Execute("Insert Into T(A,C) Values(2,'b')");
      // a failing statement inside, then the level's rollback: the outer work stays
      EXPECT_THROW(db.Execute("Insert Into T(A,C) Values(3,'toolong')"), CKvDbException);
    }
    // Without fail-on-error a refused row is skipped and the work goes on.
    db.Execute("Insert Into T(A,C) Values(4,'xyz')", 0);
    db.Execute("Insert Into T(A,C) Values(5,'中')");
    EXPECT_THROW(db.Execute("Insert Into T(A,C) Values(6,'中文')"), CKvDbException);  // 4 GBK bytes
    outer.Commit();
  }
  // As on the file: each failed statement undid itself alone.
  EXPECT_EQ(QueryText(&db, "Select CStr(Min(A)) & ',' & CStr(Max(A)) & ',' & CStr(Count(*)) From T"), "1,5,2");
}

TEST_F(ServerEngine, BulkInsertSkipsARefusedRowAndKeepsTheRest) {
  CKvDatabase db;
  ASSERT_TRUE(CreateDataFile(&db, year));
  db.Execute("Create Table T(A Long,C Char(2))");
  CKvTransaction trans(&db);
  CKvBulkInsert ins(&db, "Insert Into T(A,C) Values(?,?)");
  ins.BindLong(0, 1);
  ins.BindText(1, "ab");
  EXPECT_TRUE(ins.Insert());
  ins.BindLong(0, 2);
  ins.BindText(1, "abc");
  EXPECT_FALSE(ins.Insert());
  EXPECT_FALSE(ins.LastError().isEmpty());
  ins.BindLong(0, 3);
  ins.BindText(1, "c");
  EXPECT_TRUE(ins.Insert());
  trans.Commit();
  EXPECT_EQ(QueryLong(&db, "Select Sum(A) From T"), 4);
}

// A year an older program made: jet_ord in its former shape (a plpgsql
// function, which no statement can inline), no version in the schema's
// comment and no index on the row numbers. Opened by a role without the
// rights to its objects, or while another program holds it, it opens as it
// is and works with what it has; opened by its owner alone it gets the
// current functions and the index, and lists the same rows in the same order.
TEST_F(ServerEngine, AYearOfOlderFunctionsGetsTheCurrentOnesWhenOpened) {
  const QString query = "Select KNO From KH Where Na>'a' Order By Na Desc, KNO";
  const QStringList rows{"0001", "0003", "0002"};  // 张三 after 李四 in GBK, both after abc
  auto listed = [&](CKvDatabase* db) {
    QStringList out;
    CKvCursor r = db->PrepareQuery(query);
    while (r.Next()) out << r.Text(0);
    return out;
  };
  {
    CKvDatabase db;
    ASSERT_TRUE(CreateDataFile(&db, year));
    db.Execute("Create Table KH(KNO Char(4),Na Text(12))");
    db.Execute("Create Index KH1 On KH(Na)");
    db.Execute("Insert Into KH(KNO,Na) Values('0001','张三')");
    db.Execute("Insert Into KH(KNO,Na) Values('0002','abc')");
    db.Execute("Insert Into KH(KNO,Na) Values('0003','李四')");
    EXPECT_EQ(listed(&db), rows);
  }
  const QString schema = "\"2026.wtd\"";
  auto version = [&] { return kvtest::ServerQuery("SELECT coalesce(obj_description('" + schema + "'::regnamespace, 'pg_namespace'), '-')"); };
  auto ordLanguage = [&] {
    return kvtest::ServerQuery("SELECT l.lanname FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang WHERE p.oid = '" +
                               schema + ".jet_ord(citext)'::regprocedure");
  };
  auto rowidIndexes = [&] {
    return kvtest::ServerQuery("SELECT count(*) FROM pg_index WHERE indisunique AND indrelid = '" + schema + ".kh'::regclass");
  };
  EXPECT_EQ(version(), "qcfee 2");
  EXPECT_EQ(ordLanguage(), "sql");
  EXPECT_EQ(rowidIndexes(), "1");

  auto makeOlder = [&] {
    ASSERT_TRUE(kvtest::ServerExec("COMMENT ON SCHEMA " + schema + " IS NULL"));
    ASSERT_TRUE(kvtest::ServerExec("ALTER TABLE " + schema + ".kh DROP CONSTRAINT kh_kv_rowid_key"));
    ASSERT_TRUE(kvtest::ServerExec(
        "CREATE OR REPLACE FUNCTION " + schema + ".jet_ord(citext) RETURNS bytea LANGUAGE plpgsql IMMUTABLE STRICT "
        "PARALLEL SAFE AS $$BEGIN IF octet_length($1::text) = char_length($1::text) THEN "
        "RETURN convert_to(upper($1::text COLLATE \"C\"), 'UTF8'); END IF; RETURN convert_to(translate(upper($1::text "
        "COLLATE \"C\"), E'\\u1E3F\\uE7C7', E'\\uE7C7\\u1E3F'), 'GB18030'); END$$"));
    ASSERT_EQ(version(), "-");
    ASSERT_EQ(ordLanguage(), "plpgsql");
    ASSERT_EQ(rowidIndexes(), "0");
  };
  auto stillOlder = [&](CKvDatabase* db) {
    EXPECT_EQ(version(), "-");
    EXPECT_EQ(ordLanguage(), "plpgsql");
    EXPECT_EQ(rowidIndexes(), "0");
    EXPECT_EQ(listed(db), rows);
    db->Execute("Insert Into KH(KNO,Na) Values('0004','0')");
    db->Execute("Delete From KH Where KNO='0004'");
  };
  {
    QProcess holder;
    ASSERT_TRUE(kvtest::StartYearHolder(&holder, year));
    makeOlder();
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, year));
    stillOlder(&db);
    kvtest::StopYearHolder(&holder);
  }
  // A role that may read and write the year's rows but owns none of its
  // objects. Test processes run side by side: the role may come from another.
  kvtest::ServerAdminExec("CREATE ROLE qcfee_clerk LOGIN NOSUPERUSER");
  ASSERT_TRUE(kvtest::ServerExec("GRANT USAGE ON SCHEMA " + schema + " TO qcfee_clerk; GRANT SELECT, INSERT, DELETE ON ALL "
                                 "TABLES IN SCHEMA " + schema + " TO qcfee_clerk"));
  CKvServerLocator loc;
  QString why;
  ASSERT_TRUE(KvParseServerLocation(year, &loc, &why)) << why.toStdString();
  loc.user = QStringLiteral("qcfee_clerk");
  {
    CKvDatabase clerk;
    ASSERT_TRUE(OpenDataFile(&clerk, loc.ToString()));
    stillOlder(&clerk);
  }
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, year));
  EXPECT_EQ(version(), "qcfee 2");
  EXPECT_EQ(ordLanguage(), "sql");
  EXPECT_EQ(rowidIndexes(), "1");
  EXPECT_EQ(listed(&db), rows);
}

}  // namespace

namespace {

// A server that asks for a password (scripts/test's server asks it of the
// role qcfee_pw alone): a wrong answer is refused in the server's words
// within 5 s and asked for again at the next open; the right one opens the
// year and is kept for the rest of the run, never asked twice.
TEST(ServerPassword, AWrongPasswordIsRefusedInWordsAndTheRightOneIsAskedForOnce) {
  KV_NEED_TEST_SERVER();
  const QString year = kvtest::ServerYearLocation(QStringLiteral("2026.wtd"));
  {
    CKvDatabase made;
    ASSERT_TRUE(CreateDataFile(&made, year));
  }
  // A cashier's own role, a member of the office's role that owns the year.
  // Test processes run side by side: the role may come from another.
  kvtest::ServerAdminExec("CREATE ROLE qcfee_pw LOGIN NOSUPERUSER PASSWORD 'right-pw'");
  kvtest::ServerAdminExec("GRANT qcfee_office TO qcfee_pw");
  CKvServerLocator loc;
  QString why;
  ASSERT_TRUE(KvParseServerLocation(year, &loc, &why)) << why.toStdString();
  loc.user = QStringLiteral("qcfee_pw");
  const QString asPw = loc.ToString();

  QStringList asked;
  QString answer;
  KvSetServerPasswordQuestion([&](const QString& server, QString* password) {
    asked << server;
    *password = answer;
    return true;
  });
  struct Reset {
    ~Reset() { KvSetServerPasswordQuestion({}); }
  } reset;

  CKvDatabase db;
  answer = QStringLiteral("wrong-pw");
  QElapsedTimer clock;
  clock.start();
  bool failed = false;
  try {
    db.Open(asPw, QString());
  } catch (const CKvDbException& e) {
    failed = true;
    why = e.Message();
  }
  if (!failed && asked.isEmpty()) GTEST_SKIP() << "this test server trusts every local user";
  EXPECT_TRUE(failed);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(asked.size(), 1);
  EXPECT_TRUE(why.contains("password authentication failed")) << why.toStdString();
  EXPECT_FALSE(why.contains("wrong-pw")) << why.toStdString();

  answer = QStringLiteral("right-pw");
  db.Open(asPw, QString());
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(asked.size(), 2);
  db.Close();
  // Kept for the run: the next connection does not ask.
  db.Open(asPw, QString());
  EXPECT_TRUE(db.IsOpen());
  EXPECT_EQ(asked.size(), 2);
  db.Close();
}

}  // namespace

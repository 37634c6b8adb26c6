// The server engine behind CKvDatabase: a year on the private test server,
// reached by its locator, works as a data file does.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <set>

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

// A bulk insert sends its rows many at once: as many statements for 5000
// rows as for 100. A row the server refuses is found among them and named
// by its number in the sequence, its values and the words the row gets on
// its own; the other rows are kept, in their order.
TEST_F(ServerEngine, BulkInsertNamesEachRefusedRowAndKeepsTheRestInFewStatements) {
  CKvDatabase db;
  ASSERT_TRUE(CreateDataFile(&db, year));
  db.Execute("Create Table T(A Long,C Char(2))");
  QString words;
  try {
    db.Execute("Insert Into T(A,C) Values(0,'中1')");  // 3 GBK bytes
  } catch (const CKvDbException& e) {
    words = e.Message();
  }
  ASSERT_FALSE(words.isEmpty());
  std::vector<CKvRefusedRow> refused;
  auto insert = [&](int rows, const std::set<int>& wide) {
    refused.clear();
    db.Execute("Delete From T");
    int statements = 0;
    KvWatchStatements(&db, {[&](const QString&) { ++statements; }, {}});
    CKvTransaction trans(&db);
    CKvBulkInsert ins(&db, "Insert Into T(A,C) Values(?,?)", [&](const CKvRefusedRow& r) { refused.push_back(r); });
    for (int i = 1; i <= rows; ++i) {
      ins.BindLong(0, i);
      ins.BindText(1, wide.count(i) ? QStringLiteral("中%1").arg(i) : QStringLiteral("ok"));
      ins.Insert();
    }
    ins.Flush();
    trans.Commit();
    KvWatchStatements(&db, {});
    return statements;
  };
  insert(100, {});  // the first learns the types of the statement's values
  const int few = insert(100, {});
  EXPECT_EQ(insert(5000, {}), few);
  EXPECT_TRUE(refused.empty());

  // The halves that hold a refused row, each a statement: some 2 log2(n)
  // a refused row, where row by row sends n.
  const std::set<int> wide = {1, 2500, 2501, 5000};
  EXPECT_LT(insert(5000, wide), 150);
  ASSERT_EQ(refused.size(), wide.size());
  auto it = wide.begin();
  for (const CKvRefusedRow& r : refused) {
    const int i = *it++;
    EXPECT_EQ(r.nRow, i);
    EXPECT_EQ(r.values, (QVariantList{qint64(i), QStringLiteral("中%1").arg(i)}));
    EXPECT_EQ(r.error, words);
  }
  QList<qint64> kept;
  CKvCursor rows = db.PrepareQuery("Select A From T");
  while (rows.Next()) kept << rows.Int64(0);
  QList<qint64> expected;
  for (int i = 1; i <= 5000; ++i)
    if (!wide.count(i)) expected << i;
  EXPECT_EQ(kept, expected);
}

// A year an older program made: jet_ord in its former shape (a plpgsql
// function, which no statement can inline), no version in the schema's
// comment, no index on the row numbers, and its Text(n) columns' widths
// checked in the forms of before (the conversion written out, or a call of
// jet_gbklen). Opened by a role without the rights to its objects, or while
// another program holds it, it opens as it is and works with what it has;
// opened by its owner alone it gets the current functions, the index and
// the checks, lists the same rows in the same order and refuses the same
// texts.
TEST_F(ServerEngine, AYearOfOlderFunctionsGetsTheCurrentOnesWhenOpened) {
  const QString query = "Select KNO From KH Where Na>'a' Order By Na Desc, KNO";
  const QStringList rows{"0001", "0003", "0002"};  // 张三 after 李四 in GBK, both after abc
  // Two ascending terms, the first tied on every row: abc, 李四, 张三.
  const QString byTwo = "Select KNO From KH Order By Left(KNO,3), Na";
  const QStringList rowsByTwo{"0002", "0003", "0001"};
  // A group's key, given as the group's spelling where the year has the
  // functions for it.
  const QString grouped = "Select Left(KNO,3) From KH Group By Left(KNO,3)";
  const QStringList rowsGrouped{"000"};
  auto listed = [&](CKvDatabase* db, const QString& sql) {
    QStringList out;
    CKvCursor r = db->PrepareQuery(sql);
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
    EXPECT_EQ(listed(&db, query), rows);
    EXPECT_EQ(listed(&db, byTwo), rowsByTwo);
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
  auto check = [&](const char* column) {
    return kvtest::ServerQuery("SELECT replace(pg_get_constraintdef(x.oid), '" + schema + ".', '') FROM pg_constraint x JOIN pg_attribute a ON "
                               "a.attrelid = x.conrelid AND a.attnum = x.conkey[1] WHERE x.conrelid = '" + schema +
                               ".kh'::regclass AND x.contype = 'c' AND a.attname = '" + column + "'");
  };
  auto typeOf = [&](const char* column) {
    return kvtest::ServerQuery("SELECT replace(format_type(atttypid, NULL), '" + schema + ".', '') FROM pg_attribute WHERE attrelid = '" + schema +
                               ".kh'::regclass AND attname = '" + column + "'");
  };
  // Na is Text(12): 6 Chinese characters are 12 GBK bytes.
  auto refusesWhatIsTooWide = [&](CKvDatabase* db) {
    EXPECT_THROW(db->Execute("Insert Into KH(KNO,Na) Values('0005','一二三四五六七')", dbFailOnError), CKvDbException);
    EXPECT_THROW(db->Execute("Insert Into KH(KNO,Na) Values('00051','a')", dbFailOnError), CKvDbException);
    db->Execute("Insert Into KH(KNO,Na) Values('0005','一二三四五六')", dbFailOnError);
    db->Execute("Delete From KH Where KNO='0005'", dbFailOnError);
  };
  // A year made now checks a text's width with its column's type.
  EXPECT_EQ(version(), "qcfee 10");
  EXPECT_EQ(ordLanguage(), "sql");
  EXPECT_EQ(rowidIndexes(), "1");
  EXPECT_EQ(typeOf("na"), "jet_text_12");
  EXPECT_EQ(check("na"), "");
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, year));
    refusesWhatIsTooWide(&db);
    // A column added later gets its width's type too, made where the year
    // has none of that width yet; an update measures what it writes.
    db.Execute("Alter Table KH Add Column Tag Text(3)", dbFailOnError);
    EXPECT_EQ(typeOf("tag"), "jet_text_3");
    db.Execute("Update KH Set Tag='一a' Where KNO='0001'", dbFailOnError);
    EXPECT_THROW(db.Execute("Update KH Set Tag='一二' Where KNO='0001'", dbFailOnError), CKvDbException);
    CKvCursor tag = db.PrepareQuery("Select Tag From KH Where KNO='0001'");
    ASSERT_TRUE(tag.Next());
    EXPECT_EQ(tag.Text(0), "一a");
  }

  auto makeOlder = [&] {
    ASSERT_TRUE(kvtest::ServerExec("COMMENT ON SCHEMA " + schema + " IS NULL"));
    ASSERT_TRUE(kvtest::ServerExec("ALTER TABLE " + schema + ".kh DROP CONSTRAINT kh_kv_rowid_key"));
    ASSERT_TRUE(kvtest::ServerExec("DROP FUNCTION " + schema + ".jet_ord2(anyelement, anycompatible), " + schema +
                                   ".jet_ord_part(citext), " + schema + ".jet_ord_part(text), " + schema +
                                   ".jet_ord_part(anyelement), " + schema + ".jet_spellkey(citext), " + schema +
                                   ".jet_spellkey(text), " + schema + ".jet_spellkey(bytea), " + schema + ".jet_spellkey(anyelement), " +
                                   schema + ".jet_spelling(text), " + schema + ".jet_spelling(bytea[]), " + schema +
                                   ".jet_spelling(anyelement)"));
    ASSERT_TRUE(kvtest::ServerExec(
        "CREATE OR REPLACE FUNCTION " + schema + ".jet_ord(citext) RETURNS bytea LANGUAGE plpgsql IMMUTABLE STRICT "
        "PARALLEL SAFE AS $$BEGIN IF octet_length($1::text) = char_length($1::text) THEN "
        "RETURN convert_to(upper($1::text COLLATE \"C\"), 'UTF8'); END IF; RETURN convert_to(translate(upper($1::text "
        "COLLATE \"C\"), E'\\u1E3F\\uE7C7', E'\\uE7C7\\u1E3F'), 'GB18030'); END$$"));
    ASSERT_TRUE(kvtest::ServerExec("ALTER TABLE " + schema + ".kh ALTER na TYPE citext COLLATE \"C\", ALTER kno TYPE "
                                   "citext COLLATE \"C\", ADD CONSTRAINT kh_na_check "
                                   "CHECK (octet_length(convert_to(translate(na::text, E'\\u1E3F\\uE7C7', "
                                   "E'\\uE7C7\\u1E3F'), 'GB18030')) <= 12), ADD CONSTRAINT "
                                   "kh_kno_check CHECK (" + schema + ".jet_gbklen(kno) <= 4)"));
    ASSERT_EQ(version(), "-");
    ASSERT_EQ(ordLanguage(), "plpgsql");
    ASSERT_EQ(rowidIndexes(), "0");
  };
  auto stillOlder = [&](CKvDatabase* db) {
    EXPECT_EQ(version(), "-");
    EXPECT_EQ(ordLanguage(), "plpgsql");
    EXPECT_EQ(rowidIndexes(), "0");
    EXPECT_NE(check("na").indexOf("convert_to"), -1);
    EXPECT_NE(check("kno").indexOf("jet_gbklen"), -1);
    EXPECT_EQ(listed(db, query), rows);
    EXPECT_EQ(listed(db, byTwo), rowsByTwo);
    EXPECT_EQ(listed(db, grouped), rowsGrouped);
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
  // An older year's columns keep their type, their checks made current.
  EXPECT_EQ(version(), "qcfee 10");
  EXPECT_EQ(ordLanguage(), "sql");
  EXPECT_EQ(rowidIndexes(), "1");
  EXPECT_EQ(typeOf("na"), "citext");
  EXPECT_EQ(check("na"), "CHECK (jet_fits(na, 12)) NOT VALID");
  EXPECT_EQ(check("kno"), "CHECK (jet_fits(kno, 4)) NOT VALID");
  EXPECT_EQ(listed(&db, query), rows);
  EXPECT_EQ(listed(&db, byTwo), rowsByTwo);
  EXPECT_EQ(listed(&db, grouped), rowsGrouped);
  refusesWhatIsTooWide(&db);
}

}  // namespace

namespace {

// A server that asks for a password (scripts/test's server asks it of the
// role qcfee_pw alone): a wrong answer is refused in the server's words
// within 5 s and asked for again at the next open; the right one opens the
// year and is kept for the rest of the run, never asked twice.
// A year closed here leaves its connection at rest for the next open; a
// year put in its place meanwhile (a restore) is read as it is now, its
// tables of another shape too, through that same connection.
TEST_F(ServerEngine, AYearReplacedUnderItsNameIsReadAsItIsNowAfterAReopen) {
  const QString other = kvtest::ServerYearLocation(QStringLiteral("2026r.wtd"));
  auto columnsAndFirst = [](CKvDatabase* db) {
    CKvCursor rows = db->PrepareQuery("Select * From T");
    return rows.Next() ? QString::number(rows.ColumnCount()) + "|" + rows.Text(rows.ColumnCount() - 1) : QString();
  };
  CKvDatabase db;
  ASSERT_TRUE(CreateDataFile(&db, year));
  db.Execute("Create Table T(A Long)");
  db.Execute("Insert Into T(A) Values(1)");
  EXPECT_EQ(columnsAndFirst(&db), "1|1");
  db.Close();
  {
    CKvDatabase made;
    ASSERT_TRUE(CreateDataFile(&made, other));
    made.Execute("Create Table T(A Long,B Char(4))");
    made.Execute("Insert Into T(A,B) Values(2,'新')");
  }
  ASSERT_TRUE(ReplaceDataFile(other, year));
  const int before = KvServerConnectionsMade();
  ASSERT_TRUE(OpenDataFile(&db, year));
  EXPECT_EQ(KvServerConnectionsMade(), before);
  EXPECT_EQ(columnsAndFirst(&db), "2|新");
}

// A connection that went (the server restarted) while another PC came
// meanwhile: each command tries to connect again and is told to wait as
// long as that PC keeps what this one needs (exclusive work elsewhere, or
// a log-in there while this one was doing exclusive work), never working
// in the year without its hold; once that PC let go, the hold is back.
TEST_F(ServerEngine, AConnectionThatWentWaitsUntilItHoldsTheYearAsBeforeWorkingAgain) {
  struct Case {
    const char* name;
    bool hereAlone;  // this program was doing exclusive work
  } cases[] = {{"exclusive work elsewhere", false}, {"a log-in during exclusive work here", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKvDatabase db;
    ASSERT_TRUE(c.hereAlone ? OpenDataFile(&db, year) : CreateDataFile(&db, year));
    if (!c.hereAlone) db.Execute("Create Table T(A Long)");
    db.Execute("Delete From T");
    db.Execute("Insert Into T(A) Values(1)");
    CKvWorkAlone alone(c.hereAlone ? &db : nullptr);
    ASSERT_EQ(alone.IsHeld(), c.hereAlone);
    ASSERT_TRUE(kvtest::ServerExec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                   "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    QProcess other;
    ASSERT_TRUE(kvtest::StartYearHolder(&other, year, !c.hereAlone));
    auto failure = [&db](const QString& sql) -> std::pair<int, QString> {
      try {
        db.Execute(sql);
        return {0, QString()};
      } catch (const CKvDbException& e) {
        return {e.Code(), e.Message()};
      }
    };
    EXPECT_EQ(failure("Insert Into T(A) Values(2)").first, kvdbIoErr);
    for (int i = 0; i < 3; ++i) {
      const auto [code, words] = failure("Insert Into T(A) Values(3)");
      EXPECT_EQ(code, kvdbBusy) << i << ": " << words.toStdString();
      EXPECT_TRUE(words.contains(KvLocationFileName(year))) << words.toStdString();
    }
    kvtest::StopYearHolder(&other);
    EXPECT_EQ(failure("Insert Into T(A) Values(4)").first, 0);
    EXPECT_EQ(QueryLong(&db, "Select Sum(A) From T"), 5);
    QProcess late;
    EXPECT_FALSE(kvtest::StartYearHolder(&late, year, !c.hereAlone));
    kvtest::StopYearHolder(&late);
  }
}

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

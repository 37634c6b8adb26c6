#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

#include "data/kvdatabase.h"
#include "data/kvdatabase_p.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "util/kvclock.h"
#include "util/kvsettings.h"

namespace {

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataFilePasswordsForProcess("cur-pw", "prev-pw", "mig-pw");
    dir = kvtest::NewTempDir("data");
  }
  void TearDown() override { SetDataFilePasswordsForProcess({}, {}, {}); }

  QString Path(const QString& name) const { return dir + "/" + name; }
  // Where the run keeps its years: a file in the folder, or on the server.
  QString Year(const QString& name) const { return kvtest::YearLocation(dir, name); }

  // A year keyed with `key` (a file's key), holding table T(A Long).
  QString MakeFile(const QString& name, const QString& key) {
    CKvDatabase db;
    db.Create(Year(name), key);
    db.Execute("Create Table T(A Long)");
    db.Execute("Insert Into T(A) Values(7)");
    return Year(name);
  }

  // Runs the sqlcipher command-line tool on `path` with `script` on its input.
  static QString Sqlcipher(const QString& path, const QString& script) {
    QProcess p;
    p.start("sqlcipher", {path});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  }

  QString dir;
};

TEST_F(DataFileTest, PasswordListIsASettingWithTheDesignDefaults) {
  SetDataFilePasswordsForProcess({}, {}, {});
  EXPECT_EQ(GetCurrentDataFilePassword(), QString("qx.LMD.go"));
  EXPECT_EQ(GetPreviousDataFilePassword(), QString("rv.PLUMAGE.yz"));
  EXPECT_EQ(GetMigrationDataFilePassword(), QString("Tovarelkin"));
  KvSettings()->setValue("DataFile/Current", "installed-pw");
  QStringList list{"stale"};
  EXPECT_EQ(GetDataFilePasswords(&list), 2);
  EXPECT_EQ(list, (QStringList{"installed-pw", "rv.PLUMAGE.yz"}));
  KvSettings()->remove("DataFile");
}

TEST_F(DataFileTest, CreatedFileIsKeyedBeforeItsFirstWrite) {
  KV_FILE_ENGINE_ONLY("the key of the file's bytes on the disk");
  CKvDatabase db;
  ASSERT_TRUE(CreateDataFile(&db, Path("new.wtd")));
  db.Execute("Create Table T(A Long)");
  db.Execute("Insert Into T(A) Values(42)");
  db.Close();
  EXPECT_FALSE(Sqlcipher(Path("new.wtd"), "SELECT A FROM T;\n").contains("42"));
  EXPECT_TRUE(Sqlcipher(Path("new.wtd"), "PRAGMA key='cur-pw';\nSELECT A FROM T;\n").contains("42"));
  // Creating over an existing file is refused.
  EXPECT_FALSE(CreateDataFile(&db, Path("new.wtd")));
}

TEST_F(DataFileTest, OpenTriesCurrentThenPreviousPasswordAndNeverCreates) {
  KV_FILE_ENGINE_ONLY("the file's password list and its bytes");
  MakeFile("cur.wtd", "cur-pw");
  MakeFile("prev.wtd", "prev-pw");
  MakeFile("other.wtd", "something-else");
  CKvDatabase db;
  EXPECT_TRUE(OpenDataFile(&db, Path("cur.wtd")));
  EXPECT_TRUE(db.HasKey("cur-pw"));
  EXPECT_TRUE(OpenDataFile(&db, Path("prev.wtd")));  // open on another path: reopened there
  EXPECT_EQ(db.GetName(), Path("prev.wtd"));
  EXPECT_TRUE(db.HasKey("prev-pw"));
  EXPECT_FALSE(OpenDataFile(&db, Path("other.wtd")));
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(OpenDataFile(&db, Path("missing.wtd")));
  EXPECT_FALSE(QFile::exists(Path("missing.wtd")));
  // A plain file is no data file.
  QFile f(Path("plain.wtd"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a database at all, just some text to fill a page");
  f.close();
  EXPECT_FALSE(OpenDataFile(&db, Path("plain.wtd")));
  // Nor is an empty file, which the engine would take for a new database under any key.
  QFile empty(Path("empty.wtd"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  EXPECT_FALSE(OpenDataFile(&db, Path("empty.wtd")));
  EXPECT_EQ(QFileInfo(Path("empty.wtd")).size(), 0);
}

// Opening never makes a year, and making one never opens one already there.
TEST_F(DataFileTest, OpenNeverCreatesAndCreateRefusesAYearThere) {
  MakeFile("there.wtd", "cur-pw");
  CKvDatabase db;
  bool inUse = true;
  EXPECT_FALSE(OpenDataFile(&db, Year("missing.wtd"), &inUse));
  EXPECT_FALSE(inUse);  // missing, not in use
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(DataFileExists(Year("missing.wtd")));
  EXPECT_FALSE(CreateDataFile(&db, Year("there.wtd")));
  EXPECT_FALSE(db.IsOpen());
  ASSERT_TRUE(OpenDataFile(&db, Year("there.wtd")));
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 1);  // untouched
}

TEST_F(DataFileTest, ReadOnlyByThePermissionBits) {
  KV_FILE_ENGINE_ONLY("the file's permission bits");
  const QString path = MakeFile("ro.wtd", "cur-pw");
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, path));
  EXPECT_TRUE(db.IsReadOnly());
  EXPECT_EQ(QueryLong(&db, "Select A From T"), 7);
  EXPECT_THROW(db.Execute("Insert Into T(A) Values(8)"), CKvDbException);  // even for root
  db.Close();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(OpenDataFile(&db, path));
  EXPECT_FALSE(db.IsReadOnly());
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 1);
}

TEST_F(DataFileTest, MigrateMovesEveryKnownPasswordToTheCurrentOne) {
  KV_FILE_ENGINE_ONLY("the file's password list");
  for (const char* key : {"cur-pw", "prev-pw", "mig-pw"}) {
    const QString path = MakeFile(QString("m-%1.wtd").arg(key), key);
    CKvDatabase db;
    db.Open(path, key);
    EXPECT_TRUE(MigrateDataFilePassword(&db)) << key;
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.HasKey("cur-pw")) << key;
    EXPECT_EQ(QueryLong(&db, "Select A From T"), 7);
    db.Close();
    CKvDatabase again;
    EXPECT_NO_THROW(again.Open(path, "cur-pw")) << key;
  }
  // None of the three keys opens it: the last shared try decides, and fails.
  const QString path = MakeFile("unknown.wtd", "unknown");
  CKvDatabase db;
  db.Open(path, "unknown");
  EXPECT_FALSE(MigrateDataFilePassword(&db));
  EXPECT_FALSE(db.IsOpen());
}

TEST_F(DataFileTest, MigrateFailureLeavesTheFileClosed) {
  KV_FILE_ENGINE_ONLY("the file's password list");
  const QString path = MakeFile("busy.wtd", "prev-pw");
  CKvDatabase db, other;
  db.Open(path, "prev-pw");
  other.Open(path, "prev-pw");  // a second holder: no exclusive open, and the
                                // final shared try with the current key fails
  EXPECT_FALSE(MigrateDataFilePassword(&db));
  EXPECT_FALSE(db.IsOpen());
}

TEST_F(DataFileTest, SharedConnectionPerFile) {
  const QString path = MakeFile("shared.wtd", "cur-pw");
  CKvDatabase a, b;
  ASSERT_TRUE(OpenDataFile(&a, path));
  ASSERT_TRUE(OpenDataFile(&b, path));
  EXPECT_EQ(kvdata_detail::Access::Conn(&a), kvdata_detail::Access::Conn(&b));
  a.BeginTrans();
  a.Execute("Insert Into T(A) Values(8)");
  EXPECT_EQ(QueryLong(&b, "Select Count(*) From T"), 2);  // one connection: b sees a's work
  a.Rollback();
  EXPECT_EQ(QueryLong(&b, "Select Count(*) From T"), 1);
  EXPECT_TRUE(IsDataFileInUse(path));
  EXPECT_FALSE(DeleteDataFile(path));
  a.Close();
  b.Close();
  EXPECT_FALSE(IsDataFileInUse(path));
  EXPECT_TRUE(DeleteDataFile(path));
  EXPECT_FALSE(DataFileExists(path));
}

TEST_F(DataFileTest, FileHeldByAnotherProcessIsInUse) {
  const QString path = MakeFile("held.wtd", "cur-pw");
  const QString other = MakeFile("other.wtd", "cur-pw");
  // Another copy of the program holds the year; ending it frees the year.
  QProcess holder;
  ASSERT_TRUE(kvtest::StartYearHolder(&holder, path, false, "cur-pw"));
  EXPECT_TRUE(IsDataFileInUse(path));
  EXPECT_FALSE(DeleteDataFile(path));
  EXPECT_FALSE(ReplaceDataFile(other, path));
  EXPECT_TRUE(DataFileExists(path));
  CKvDatabase db;
  EXPECT_THROW(db.Open(path, "cur-pw", true), CKvDbException);
  EXPECT_TRUE(OpenDataFile(&db, path));  // shared use goes on
  db.Close();
  kvtest::StopYearHolder(&holder);
  EXPECT_FALSE(IsDataFileInUse(path));
  EXPECT_TRUE(ReplaceDataFile(other, path));
  EXPECT_FALSE(DataFileExists(other));
  // The year in its place is the other one, whole.
  ASSERT_TRUE(OpenDataFile(&db, path));
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 1);
  db.Close();
  // A year open exclusively elsewhere (a restore at work) refuses every open.
  ASSERT_TRUE(kvtest::StartYearHolder(&holder, path, true, "cur-pw"));
  bool inUse = false;
  EXPECT_FALSE(OpenDataFile(&db, path, &inUse));
  EXPECT_TRUE(inUse);
  kvtest::StopYearHolder(&holder);
}

class DbTest : public DataFileTest {
 protected:
  void SetUp() override {
    DataFileTest::SetUp();
    ASSERT_TRUE(CreateDataFile(&db, Year("t.wtd")));
  }
  CKvDatabase db;
};

TEST_F(DbTest, RecordsetBindsByNameInAnyOrder) {
  db.Execute("Create Table KH(KNO Char(10),KNA Char(20),N Long,M Double)");
  db.Execute("Insert Into KH(KNO,KNA,N,M) Values('0012','张三  ',3,1.5)");
  db.Execute("Insert Into KH(KNO,KNA) Values('0013',Null)");
  KV_Dbset rs(2, 2, 2, &db);
  rs.m_sLongNames = QStringList{"n", "Expr1004"};
  rs.m_sDoubleNames = QStringList{"M", "Expr1005"};
  rs.m_sTextNames = QStringList{"kna", "KNO"};
  rs.Open("Select KNA,M,KNO,N,Len(KNO),M*2 From KH Order By KNO");
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.m_lValues[0], 3);
  EXPECT_EQ(rs.m_lValues[1], 4);
  EXPECT_DOUBLE_EQ(rs.m_dValues[0], 1.5);
  EXPECT_DOUBLE_EQ(rs.m_dValues[1], 3.0);
  EXPECT_EQ(rs.m_sValues[0], QString("张三"));  // right-trimmed
  EXPECT_EQ(rs.m_sValues[1], QString("0012"));
  rs.MoveNext();
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.m_lValues[0], 0);  // NULL reads as 0, 0.0, ""
  EXPECT_DOUBLE_EQ(rs.m_dValues[0], 0.0);
  EXPECT_EQ(rs.m_sValues[0], QString());
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());

  KV_Dbset missing(1, 0, 0, &db);
  missing.m_sLongNames[0] = "Nope";
  EXPECT_THROW(missing.Open("Select N From KH"), CKvDbException);
  KV_Dbset count(1, 0, 0, &db);
  count.m_sLongNames[0] = "Expr1000";
  count.Open("Select Count(*) From KH");
  EXPECT_EQ(count.m_lValues[0], 2);
}

TEST_F(DbTest, QueriesAreReadOnlyAndOneStatementAtATime) {
  db.Execute("Create Table T(A Long)");
  KV_Dbset rs(1, 0, 0, &db);
  rs.m_sLongNames[0] = "A";
  EXPECT_THROW(rs.Open("Delete From T"), CKvDbException);
  EXPECT_THROW(QueryLong(&db, "Insert Into T(A) Values(1)"), CKvDbException);
  EXPECT_THROW(db.Execute("Insert Into T(A) Values(1); Drop Table T"), CKvDbException);
  EXPECT_TRUE(TableExists(&db, "t"));
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 0);  // refused whole: nothing ran
  db.Execute("Insert Into T(A) Values(1);");               // a trailing semicolon is fine
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 1);
}

// Several reads at once (one round trip to a server) come back in their
// order, each as PrepareQuery reads it; a write among them or a read that
// fails while running throws, and inside a transaction the transaction
// goes on.
TEST_F(DbTest, SeveralQueriesAtOnceComeBackInTheirOrder) {
  db.Execute("Create Table T(A Long,B Char(4))");
  for (int a : {3, 1, 2}) db.Execute("Insert Into T(A,B) Values(?,'x ')", QVariantList{a});
  auto read = [&] {
    std::vector<CKvCursor> c = db.PrepareQueries(
        {{"Select A,B From T Where A>? Order By A", QVariantList{1}},
         {"Select Count(*),Sum(A) From T", {}},
         {"Select A From T Where A>9", {}}});
    QStringList out;
    EXPECT_EQ(c.size(), 3u);
    for (CKvCursor& cursor : c) {
      QStringList row;
      while (cursor.Next())
        for (int i = 0; i < cursor.ColumnCount(); ++i) row << cursor.Text(i);
      out << row.join(',');
    }
    return out.join('|');
  };
  EXPECT_EQ(read(), "2,x,3,x|3,6|");
  EXPECT_TRUE(db.PrepareQueries({}).empty());
  // A statement of one plan gives each value its rows, run after run, and
  // so does its cursor rebound.
  std::vector<CKvCursor> rebound = db.PrepareQueries({{"Select A From T Where A=?", QVariantList{0}, true}});
  for (int run = 0; run < 8; ++run) {
    std::vector<CKvCursor> c = db.PrepareQueries({{"Select A From T Where A=?", QVariantList{run % 4}, true}});
    rebound[0].Rebind({run % 4});
    for (CKvCursor* cursor : {&c[0], &rebound[0]}) {
      EXPECT_EQ(cursor->Next(), run % 4 != 0) << run;
      if (run % 4) EXPECT_EQ(cursor->Long(0), run % 4);
    }
  }
  EXPECT_THROW(db.PrepareQueries({{"Select A From T", {}}, {"Select A From Missing", {}}}), CKvDbException);
  {
    CKvTransaction trans(&db);
    db.Execute("Insert Into T(A,B) Values(4,'y')");
    EXPECT_EQ(read(), "2,x,3,x,4,y|4,10|");
    EXPECT_THROW(db.PrepareQueries({{"Select A From T", {}}, {"Delete From T", {}}}), CKvDbException);
    // A function's failure: on a file at the row, on a server at once.
    EXPECT_THROW(
        {
          for (CKvCursor& c :
               db.PrepareQueries({{"Select A From T", {}, true}, {"Select Mid(B,?) From T", QVariantList{0}, true}}))
            while (c.Next()) c.Text(0);
        },
        CKvDbException);
    std::vector<CKvCursor> mid = db.PrepareQueries({{"Select Mid(B,?) From T", QVariantList{1}, true}});
    EXPECT_THROW(
        {
          mid[0].Rebind({0});
          while (mid[0].Next()) mid[0].Text(0);
        },
        CKvDbException);
    db.Execute("Insert Into T(A,B) Values(5,'z')");
    trans.Commit();
  }
  EXPECT_EQ(read(), "2,x,3,x,4,y,5,z|5,15|");
}

// Runs writes then a check at once and expects them kept (kept 1), not
// kept (0) or refused with an error (-1); either way no transaction is left
// open, and only what was kept is told, as one change of T and U.
void ExpectKeptOrNot(CKvDatabase* db, const std::vector<CKvDatabase::Write>& writes, const QString& check,
                     const QVariantList& params, int kept, const char* what, std::vector<KvChangeNotice>* notices) {
  notices->clear();
  if (kept < 0) {
    EXPECT_THROW(db->ExecuteThenCommitIf(writes, check, params), CKvDbException) << what;
  } else {
    EXPECT_EQ(db->ExecuteThenCommitIf(writes, check, params), kept == 1) << what;
  }
  EXPECT_EQ(db->TransactionDepth(), 0) << what;
  ASSERT_EQ(notices->size(), kept == 1 ? 1u : 0u) << what;
  if (kept == 1) EXPECT_TRUE((*notices)[0].Touches("T") && (*notices)[0].Touches("U")) << what;
}

// Writes and a check kept together only when every write changed a row and
// the check says yes: otherwise nothing of them, as after a failure, which
// throws. Either way no transaction is left open and the next call works.
TEST_F(DbTest, WritesAreKeptAtOnceOnlyWhenEachChangedARowAndTheCheckSaysYes) {
  db.Execute("Create Table T(A Long,B Char(4))");
  db.Execute("Create Table U(K Long,N Long)");
  db.Execute("Insert Into U(K,N) Values(1,0)");
  std::vector<KvChangeNotice> notices;
  CKvChangeSubscription listening([&](const KvChangeNotice& n) { notices.push_back(n); });
  struct Case {
    const char* what;
    const char* b;      // the inserted row's text
    int k;              // the row of U to count on
    const char* check;  // with "?" for the count U's row should then have
    int kept;           // 1 kept, 0 not kept, -1 throws
  } const cases[] = {
      {"kept", "x", 1, "Select iif(Sum(N)=?,1,0) From U", 1},
      {"an update that changed no row", "x", 2, "Select iif(Sum(N)=?,1,0) From U", 0},
      {"a check that says no", "x", 1, "Select iif(Sum(N)=?+1,1,0) From U", 0},
      {"a check without a row", "x", 1, "Select 1 From U Where N=?+5", 0},
      {"a check that says yes in another type", "x", 1, "Select Sum(N)=? From U", 1},
      {"a row too wide", "toolong", 1, "Select iif(Sum(N)=?,1,0) From U", -1},
      {"kept again after a failure", "y", 1, "Select iif(Sum(N)=?,1,0) From U", 1},
  };
  int rows = 0, n = 0;
  for (const Case& c : cases) {
    const std::vector<CKvDatabase::Write> writes{{"Insert Into T(A,B) Values(?,?)", {rows + 1, QString(c.b)}},
                                                 {"Update U Set N=N+1 Where K=?", {c.k}}};
    ExpectKeptOrNot(&db, writes, c.check, {n + 1}, c.kept, c.what, &notices);
    if (HasFatalFailure()) return;
    if (c.kept == 1) ++rows, ++n;
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), rows) << c.what;
    EXPECT_EQ(QueryLong(&db, "Select N From U Where K=1"), n) << c.what;
  }
  EXPECT_EQ(QueryText(&db, "Select B From T Where A=3"), "y");
  // A check of two columns, on either engine.
  EXPECT_THROW(db.ExecuteThenCommitIf({{"Update U Set N=0", {}}}, "Select 1,2 From U"), CKvDbException);
  EXPECT_EQ(db.TransactionDepth(), 0);
  EXPECT_EQ(QueryLong(&db, "Select N From U Where K=1"), n);
  CKvTransaction trans(&db);
  EXPECT_THROW(db.ExecuteThenCommitIf({{"Update U Set N=0", {}}}, "Select 1 From U"), CKvDbException);
}

// The same with a check of a table no write touches, and a write that takes
// the clock: on a server the writes and the check then go as one statement,
// which keeps or refuses them as the statements one by one do.
TEST_F(DbTest, WritesAndACheckOfAnotherTableAreKeptOrRefusedTogether) {
  KvClock::SetFixed(QDateTime(QDate(2027, 3, 4), QTime(5, 6, 7)));
  db.Execute("Create Table T(A Long,B Char(4))");
  db.Execute("Create Table U(K Long,N Long,D Char(19))");
  db.Execute("Create Table V(S Char(1))");
  db.Execute("Insert Into U(K,N) Values(1,0)");
  db.Execute("Insert Into V(S) Values('o')");
  std::vector<KvChangeNotice> notices;
  CKvChangeSubscription listening([&](const KvChangeNotice& n) { notices.push_back(n); });
  struct Case {
    const char* what;
    const char* b;  // the inserted row's text
    int k;          // the row of U to count on
    const char* s;  // what V must hold
    int kept;       // 1 kept, 0 not kept, -1 throws
  } const cases[] = {
      {"kept", "x", 1, "o", 1},
      {"an update that changed no row", "x", 2, "o", 0},
      {"a check that says no", "x", 1, "c", 0},
      {"a row too wide", "toolong", 1, "o", -1},
      {"kept again after a failure", "y", 1, "o", 1},
  };
  int rows = 0;
  for (const Case& c : cases) {
    const std::vector<CKvDatabase::Write> writes{
        {"Insert Into T(A,B) Values(?,?)", {rows + 1, QString(c.b)}},
        {"Update U Set N=N+1,D=Now() Where K=?", {c.k}}};
    ExpectKeptOrNot(&db, writes, "Select iif(Count(*)>0,1,0) From V Where S=?", {QString(c.s)}, c.kept, c.what,
                    &notices);
    if (HasFatalFailure()) return;
    if (c.kept == 1) ++rows;
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), rows) << c.what;
    EXPECT_EQ(QueryLong(&db, "Select N From U Where K=1"), rows) << c.what;
  }
  EXPECT_EQ(QueryText(&db, "Select B From T Where A=2"), "y");
  EXPECT_EQ(QueryText(&db, "Select D From U Where K=1"), "2027-03-04 05:06:07");
  KvClock::Reset();
}

// Cursors own their statements and a transaction guard is one level: neither
// can be copied.
static_assert(std::is_same_v<decltype(std::declval<CKvDatabase&>().PrepareQuery(QString())), CKvCursor>);
static_assert(!std::is_copy_constructible_v<CKvCursor>);
static_assert(!std::is_copy_constructible_v<CKvTransaction> && !std::is_copy_assignable_v<CKvTransaction>);

// The recordset and the single-value queries read a column the same way.
TEST_F(DbTest, OneColumnReaderForEveryReader) {
  db.Execute("Create Table T(N Double,C Char(6))");
  db.Execute("Insert Into T(N,C) Values(-2.9,'ab  ')");
  KV_Dbset rs(1, 1, 1, &db);
  rs.m_sLongNames[0] = "L";
  rs.m_sDoubleNames[0] = "N";
  rs.m_sTextNames[0] = "C";
  rs.Open("Select N As L,N,C From T");
  EXPECT_EQ(rs.m_lValues[0], QueryLong(&db, "Select N From T"));
  EXPECT_EQ(rs.m_lValues[0], -2);  // truncated, not rounded
  // A real beyond a long's range (from a file written elsewhere) reads as
  // the nearest end, never as whatever the conversion happens to give.
  db.Execute("Update T Set N=1e300");
  EXPECT_EQ(QueryLong(&db, "Select N From T"), std::numeric_limits<long>::max());
  db.Execute("Update T Set N=-1e300");
  EXPECT_EQ(QueryLong(&db, "Select N From T"), std::numeric_limits<long>::min());
  db.Execute("Update T Set N=-2.9");
  EXPECT_EQ(rs.m_dValues[0], QueryDouble(&db, "Select N From T"));
  EXPECT_EQ(rs.m_sValues[0], QueryText(&db, "Select C From T"));
  EXPECT_EQ(rs.m_sValues[0], QString("ab"));
  const QString text = QStringLiteral("a b \t  ");
  EXPECT_EQ(KvRTrimmedLength(text.constData(), text.size()), 5);  // blanks only, not the tab
}

TEST_F(DbTest, SingleValuesAndSchemaTests) {
  db.Execute("Create Table T(A Long,B Double,C Char(5))");
  EXPECT_EQ(QueryLong(&db, "Select A From T"), 0);
  EXPECT_EQ(QueryDouble(&db, "Select B From T"), 0.0);
  EXPECT_EQ(QueryText(&db, "Select C From T"), QString());
  db.Execute("Insert Into T(A,B,C) Values(5,2.25,'ab  ')");
  EXPECT_EQ(QueryLong(&db, "Select A From T"), 5);  // a plain first column, by position
  EXPECT_EQ(QueryDouble(&db, "Select B From T"), 2.25);
  EXPECT_EQ(QueryText(&db, "Select C From T"), QString("ab"));
  EXPECT_EQ(QueryText(&db, "Select B*2 From T"), QString("4.5"));
  EXPECT_THROW(QueryLong(&db, "Select Nope From T"), CKvDbException);
  EXPECT_TRUE(TableExists(&db, "t"));
  EXPECT_FALSE(TableExists(&db, "U"));
  EXPECT_TRUE(FieldExists(&db, "T", "c"));
  EXPECT_FALSE(FieldExists(&db, "T", "D"));
  EXPECT_THROW(FieldExists(&db, "U", "A"), CKvDbException);
}

// Tables, indexes (by their Jet name on their table) and triggers, asked
// one at a time or many at once; every one must be there, whatever its name.
TEST_F(DbTest, SchemaObjectsAreFoundByKindAndNameTogether) {
  db.Execute("Create Table [收费T](A Long,B Long)");
  db.Execute("Create Table U(N Long)");
  db.Execute("Create Index [序\\号] On [收费T](A)");
  db.Execute("Create Trigger [收费T_added] After Insert On [收费T] Begin Update U Set N=N+1; End");
  using K = KvSchemaObject;
  const struct {
    QList<KvSchemaName> objects;
    bool there;
  } cases[] = {
      {{}, true},
      {{{K::Table, "收费t", ""}}, true},
      {{{K::Index, "序\\号", "收费T"}}, true},
      {{{K::Trigger, "收费T_ADDED", ""}}, true},
      {{{K::Table, "u", ""}, {K::Index, "序\\号", "收费T"}, {K::Trigger, "收费T_added", ""}}, true},
      {{{K::Table, "U", ""}, {K::Trigger, "收费T_added", ""}, {K::Trigger, "U_added", ""}}, false},
      {{{K::Index, "序\\号", "U"}}, false},  // on another table
      {{{K::Table, "收费T_added", ""}}, false},  // a trigger is no table
      {{{K::Trigger, "收费T", ""}}, false},
      {{{K::Table, "收费\"T", ""}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db.HasSchemaObjects(c.objects), c.there) << c.objects.size();
    if (c.objects.size() == 1)
      EXPECT_EQ(db.HasSchemaObject(c.objects[0].kind, c.objects[0].name, c.objects[0].table), c.there);
  }
}

TEST_F(DbTest, ExecuteWithoutFailOnErrorSkipsRowFailuresOnly) {
  db.Execute("Create Table T(A Char(2))");
  EXPECT_THROW(db.Execute("Insert Into T(A) Values('abc')"), CKvDbException);
  EXPECT_NO_THROW(db.Execute("Insert Into T(A) Values('abc')", 0));
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 0);
  EXPECT_THROW(db.Execute("Insert Into Nowhere(A) Values('a')", 0), CKvDbException);
  EXPECT_THROW(db.Execute("Insert Into T(A) Valuez('a')", 0), CKvDbException);
}

// Inside a transaction a statement that fails, whether it cannot even be
// made ready (a missing table or column) or fails as it runs, fails alone:
// the writes before and after it and the commit go through.
TEST_F(DbTest, AStatementThatFailsInsideATransactionFailsAlone) {
  db.Execute("Create Table T(A Long,C Char(2))");
  const std::vector<std::pair<const char*, std::function<void()>>> failing = {
      {"read of a missing table", [&] { QueryLong(&db, "Select Count(*) From Nowhere"); }},
      {"read of a missing column", [&] { QueryLong(&db, "Select Nope From T"); }},
      {"write to a missing table", [&] { db.Execute("Insert Into Nowhere(A) Values(1)"); }},
      {"bulk insert into a missing column", [&] { CKvBulkInsert(&db, "Insert Into T(A,Nope) Values(?,?)"); }},
      {"a write, then a read of a missing table",
       [&] { db.ExecuteThenQuery({{"Update T Set C='x' Where A<0", {}}}, "Select X From Nowhere"); }},
      {"write of a row too wide", [&] { db.Execute("Insert Into T(A,C) Values(-1,'wide')"); }},
      {"a read bound anew to a value it fails on",
       [&] {
         CKvCursor c = db.PrepareQuery("Select CLng(?) From T", {QStringLiteral("1")});
         c.Rebind({QStringLiteral("x")});
         while (c.Next()) {
         }
       }},
  };
  int n = 0;
  for (const auto& [name, fail] : failing) {
    SCOPED_TRACE(name);
    {
      CKvTransaction trans(&db);
      db.Execute("Insert Into T(A) Values(?)", QVariantList{++n});
      EXPECT_THROW(fail(), CKvDbException);
      db.Execute("Insert Into T(A) Values(?)", QVariantList{++n});
      EXPECT_NO_THROW(trans.Commit());
    }
    EXPECT_EQ(QueryText(&db, "Select CStr(Count(*)) & ',' & CStr(Sum(A)) From T Where A>0"),
              QStringLiteral("%1,%2").arg(n).arg(n * (n + 1) / 2));
  }
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T Where A<0"), 0);
}

// Rows that go in bulk (on a server many in one statement) come out as
// the same rows inserted one statement each: texts with quotes, escapes,
// control characters and characters outside GBK, blanks, NULLs, the
// extremes of doubles and whole numbers, and the order they came in.
TEST_F(DbTest, BulkRowsComeOutAsRowByRowInsertsGiveThem) {
  for (const char* t : {"B", "R"})
    db.Execute(QStringLiteral("Create Table %1(N Long,D Double,S Char(6),M Memo)").arg(QLatin1String(t)));
  const double inf = std::numeric_limits<double>::infinity();
  const QList<QVariantList> rows = {
      {1, 0.0, "", ""},
      {QVariant(), QVariant(), QVariant(), QVariant()},
      {2, 1.7976931348623157e308, QStringLiteral("中文ab"), QStringLiteral("it's \"q\" \\n")},
      {-2147483647 - 1, 4.9406564584124654e-324, QStringLiteral("😀"), QStringLiteral("tab\tline\r\nbell\x01")},
      {2147483647, -2.2250738585072014e-308, QStringLiteral("  "), QStringLiteral("trailing  ")},
      {3, 0.1 + 0.2, QStringLiteral("a'b"), QStringLiteral("null")},
      {4, -0.0, QStringLiteral("[1]"), QStringLiteral("{\"a\":1}")},
      {5, inf, QStringLiteral("$1"), QStringLiteral("$1::text")},
      {6, -inf, QStringLiteral("x"), QString(300, QChar(0x4E2D))},
  };
  {
    CKvTransaction trans(&db);
    CKvBulkInsert bulk(&db, "Insert Into B(N,D,S,M) Values(?,?,?,?)");
    for (const QVariantList& row : rows) {
      bulk.Insert(row);
      db.Execute("Insert Into R(N,D,S,M) Values(?,?,?,?)", row);
    }
    trans.Commit();
  }
  auto read = [&](const char* table) {
    QStringList out;
    CKvCursor c = db.PrepareQuery(QStringLiteral("Select * From %1").arg(QLatin1String(table)));
    while (c.Next()) {
      QStringList cols;
      for (int i = 0; i < c.ColumnCount(); ++i)
        cols << QString::number(int(c.Type(i))) + u':' + c.RawText(i) + u':' +
                    QString::number(c.Double(i), 'g', 17) + u':' + QString::number(c.Int64(i));
      out << cols.join(u'|');
    }
    return out;
  };
  EXPECT_EQ(read("B").size(), rows.size());
  EXPECT_EQ(read("B"), read("R"));
}

// Bulk rows are the work of their transaction even when nothing else of
// it has gone yet: its commit sends them, every time, also once the
// statement is known from an earlier transaction.
TEST_F(DbTest, BulkRowsAloneInATransactionAreCommittedWithIt) {
  db.Execute("Create Table T(A Long,C Char(2))");
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    {
      CKvTransaction trans(&db);
      CKvBulkInsert ins(&db, "Insert Into T(A,C) Values(?,?)");
      for (int i = 1; i <= 5; ++i) ins.Insert({round * 10 + i, QStringLiteral("ok")});
      trans.Commit();
    }
    {
      // Work undone after the commit cannot take them along.
      CKvTransaction undone(&db);
      db.Execute("Insert Into T(A,C) Values(?,?)", {-1, QStringLiteral("x")});
    }
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), round * 5);
  }
}

// A refused row of a bulk insert that nobody asks about fails the work:
// the rows before it are in, the rows after it are not, and the caller's
// rollback takes everything back.
TEST_F(DbTest, ARefusedBulkRowNobodyAsksAboutFailsTheWork) {
  db.Execute("Create Table T(A Long,C Char(2))");
  db.Execute("Insert Into T(A,C) Values(0,'x')");
  auto insert = [&](CKvBulkInsert& ins) {
    int code = 0;
    try {
      for (int i = 1; i <= 50; ++i) ins.Insert({i, i == 20 ? QStringLiteral("wide") : QStringLiteral("ok")});
      ins.Flush();
    } catch (const CKvDbException& e) {
      code = e.Code();
    }
    return code;
  };
  {
    CKvTransaction trans(&db);
    CKvBulkInsert ins(&db, "Insert Into T(A,C) Values(?,?)");
    // On a file at the row, on a server at the latest at the commit.
    EXPECT_THROW(
        {
          for (int i = 1; i <= 50; ++i) ins.Insert({i, i == 20 ? QStringLiteral("wide") : QStringLiteral("ok")});
          trans.Commit();
        },
        CKvDbException);
  }
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 1);
  {
    // A caller that goes on after the failure keeps what came before the row.
    CKvTransaction trans(&db);
    CKvBulkInsert ins(&db, "Insert Into T(A,C) Values(?,?)");
    EXPECT_EQ(insert(ins), kvdbConstraint);
    trans.Commit();
  }
  EXPECT_EQ(QueryText(&db, "Select CStr(Count(*)) & ',' & CStr(Max(A)) From T"), "20,19");
}

TEST_F(DbTest, NestedTransactionsAreSavepoints) {
  db.Execute("Create Table T(A Long)");
  db.BeginTrans();
  db.Execute("Insert Into T(A) Values(1)");
  db.BeginTrans();
  db.Execute("Insert Into T(A) Values(2)");
  db.Rollback();
  db.BeginTrans();
  db.Execute("Insert Into T(A) Values(3)");
  db.CommitTrans();
  db.CommitTrans();
  EXPECT_EQ(QueryLong(&db, "Select Sum(A) From T"), 4);
  {
    CKvTransaction t(&db);
    db.Execute("Insert Into T(A) Values(100)");
  }  // not committed: rolled back
  EXPECT_EQ(QueryLong(&db, "Select Sum(A) From T"), 4);
  EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST_F(DbTest, TransactionTheEngineRolledBackIsNeitherContinuedNorCommitted) {
  db.Execute("Create Table T(A Long)");
  // A failure after which the engine itself rolls the whole transaction
  // back: on a file a trigger's Raise(Rollback) (as a full disk does), on a
  // server the connection lost under the next statement.
  if (!kvtest::YearsOnServer())
    db.Execute("Create Trigger Refuse Before Insert On T When new.A<0 Begin Select Raise(Rollback,'refused'); End");
  auto loseTheConnection = [] {
    if (kvtest::YearsOnServer())
      ASSERT_TRUE(kvtest::ServerExec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
  };
  db.BeginTrans();
  db.Execute("Insert Into T(A) Values(1)");
  db.BeginTrans();
  loseTheConnection();
  EXPECT_THROW(db.Execute("Insert Into T(A) Values(-1)"), CKvDbException);
  EXPECT_NO_THROW(db.Rollback());
  EXPECT_EQ(db.TransactionDepth(), 1);
  // Going on would run outside any transaction; committing would report lost work as done.
  EXPECT_THROW(db.Execute("Insert Into T(A) Values(2)"), CKvDbException);
  EXPECT_THROW(db.CommitTrans(), CKvDbException);
  EXPECT_NO_THROW(db.Rollback());
  EXPECT_EQ(db.TransactionDepth(), 0);
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 0);
  {
    CKvTransaction outer(&db);
    db.Execute("Insert Into T(A) Values(3)");
    {
      CKvTransaction inner(&db);
      loseTheConnection();
      EXPECT_THROW(db.Execute("Insert Into T(A) Values(-3)"), CKvDbException);
    }
  }
  EXPECT_EQ(db.TransactionDepth(), 0);
  db.BeginTrans();
  db.Execute("Insert Into T(A) Values(4)");
  db.CommitTrans();
  EXPECT_EQ(QueryLong(&db, "Select Sum(A) From T"), 4);
}

TEST_F(DbTest, StatementsOutsideTheJetDialectAreRefused) {
  // Typed SQL must not re-key the file, reach other files or end the
  // program's transactions behind its back.
  db.Execute("Create Table T(A Long)");
  db.BeginTrans();
  for (const QString& sql : {QString("PRAGMA rekey='other'"), QString("pragma key='other'"),
                             "Attach Database '" + Path("x.db") + "' As x", QString("Detach x"), QString("Commit"),
                             QString("End Transaction"), QString("Rollback"), QString("Begin"),
                             QString("Savepoint s"), QString("Release kv_sp0")}) {
    SCOPED_TRACE(sql.toStdString());
    EXPECT_THROW(db.Execute(sql), CKvDbException);
    EXPECT_THROW(QueryText(&db, sql), CKvDbException);
  }
  db.Execute("Insert Into T(A) Values(1)");
  db.CommitTrans();
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 1);
  EXPECT_FALSE(QFile::exists(Path("x.db")));
  const QString path = db.GetName();
  db.Close();
  CKvDatabase again;
  EXPECT_NO_THROW(again.Open(path, "cur-pw"));
}

TEST_F(DbTest, ParametersAndQuotingKeepOutsideInputOutOfTheStatement) {
  db.Execute("Create Table T(A Char(40))");
  const QString nasty = "x'); Drop Table T; --";
  db.Execute("Insert Into T(A) Values(?)", {nasty});
  db.Execute("Insert Into T(A) Values(" + SqlQuote("it's") + ")");
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T Where A=?", {nasty}), 1);
  EXPECT_EQ(QueryText(&db, "Select A From T Where A Like 'it*'"), QString("it's"));
  EXPECT_THROW(db.Execute("Insert Into T(A) Values(?)", {}), CKvDbException);
}

}  // namespace

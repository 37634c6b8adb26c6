// The data layer's part in exclusive work on a year (a restore, a
// compaction, the year's end) and in making one (a name given only to a
// finished year), on whichever engine the run keeps its years.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "util/kvlocation.h"

namespace {

class ExclusiveWork : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kvtest::NewTempDir("exclusive");
    year = kvtest::YearLocation(dir, "2026.wtd");
    CKvDatabase db;
    ASSERT_TRUE(CreateDataFile(&db, year));
    db.Execute("Create Table T(A Long,C Char(8))");
    for (int i = 0; i < 200; ++i) db.Execute("Insert Into T(A,C) Values(?,?)", {i, QString::number(i)});
  }
  QString dir;
  QString year;
};

TEST_F(ExclusiveWork, AloneWhileNoOtherProgramHoldsTheYearAndNobodyOpensItMeanwhile) {
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, year));
  CKvDatabase here;  // another holder in this program shares the hold
  ASSERT_TRUE(OpenDataFile(&here, year));
  {
    QProcess other;
    ASSERT_TRUE(kvtest::StartYearHolder(&other, year));
    EXPECT_FALSE(db.TakeAlone());
    kvtest::StopYearHolder(&other);
  }
  {
    // The refusal left this program holding the year: another program's
    // exclusive work (a restore on another PC) is refused in turn.
    QProcess otherAlone;
    EXPECT_FALSE(kvtest::StartYearHolder(&otherAlone, year, true));
    kvtest::StopYearHolder(&otherAlone);
  }
  {
    CKvWorkAlone alone(&db);
    ASSERT_TRUE(alone.IsHeld());
    // Another program that comes meanwhile is told to wait.
    QProcess late;
    EXPECT_FALSE(kvtest::StartYearHolder(&late, year));
    kvtest::StopYearHolder(&late);
    EXPECT_EQ(QueryLong(&here, "Select Count(*) From T"), 200);
  }
  QProcess after;
  EXPECT_TRUE(kvtest::StartYearHolder(&after, year));
  kvtest::StopYearHolder(&after);
}

// A year given back is free the moment Close returns: the log-in and a
// failed restore open it again right away, and another program's exclusive
// work right after a cashier logs out must not find it still held.
TEST_F(ExclusiveWork, AYearClosedIsFreeTheMomentCloseReturns) {
  // On a server the hold outlives a careless hang-up only by a moment: many
  // rounds to catch it.
  const int rounds = KvIsServerLocation(year) ? 200 : 10;
  for (int i = 0; i < rounds; ++i) {
    CKvDatabase alone;
    alone.Open(year, GetCurrentDataFilePassword(), true);
    alone.Close();
    CKvDatabase shared;
    ASSERT_TRUE(OpenDataFile(&shared, year)) << i;
    shared.Close();
    ASSERT_FALSE(IsDataFileInUse(year)) << i;
  }
}

// A year closed here is free at once for another program's exclusive work,
// and held again when it opens again (on a server through the connection
// its close left at rest, not a new one).
TEST_F(ExclusiveWork, AClosedYearIsFreeAtOnceAndHeldAgainWhenOpenedAgain) {
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, year));
  db.Close();
  EXPECT_FALSE(IsDataFileInUse(year));
  {
    QProcess other;
    EXPECT_TRUE(kvtest::StartYearHolder(&other, year, true));
    kvtest::StopYearHolder(&other);
  }
  const int before = KvServerConnectionsMade();
  ASSERT_TRUE(OpenDataFile(&db, year));
  EXPECT_EQ(KvServerConnectionsMade(), before);
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 200);
  {
    QProcess other;
    EXPECT_FALSE(kvtest::StartYearHolder(&other, year, true));
    kvtest::StopYearHolder(&other);
  }
  EXPECT_TRUE(IsDataFileInUse(year));
  EXPECT_FALSE(DeleteDataFile(year));
  {
    // Exclusive work here takes it while nobody else holds it, and gives it back.
    CKvWorkAlone alone(&db);
    EXPECT_TRUE(alone.IsHeld());
  }
  db.Close();
  QProcess after;
  EXPECT_TRUE(kvtest::StartYearHolder(&after, year, true));
  kvtest::StopYearHolder(&after);
}

TEST_F(ExclusiveWork, CompactionKeepsEveryRowAndReportsTheSize) {
  const qint64 before = DataFileSize(year);
  EXPECT_GT(before, 0);
  EXPECT_EQ(DataFileSize(kvtest::YearLocation(dir, "1999.wtd")), 0);
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, year));
  CKvWorkAlone alone(&db);
  ASSERT_TRUE(alone.IsHeld());
  db.Execute("Delete From T Where A>=100");
  {
    CKvTransaction trans(&db);
    EXPECT_THROW(db.Compact(), CKvDbException);  // never inside a transaction
  }
  db.Compact();
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 100);
  EXPECT_EQ(QueryLong(&db, "Select Sum(A) From T"), 4950);
  alone.Release();
  db.Close();
  EXPECT_GT(DataFileSize(year), 0);
}

TEST_F(ExclusiveWork, RenameGivesAFreeNameOnlyAndNeverReplaces) {
  const QString made = kvtest::YearLocation(dir, "2027.wtd-tmp");
  const QString target = kvtest::YearLocation(dir, "2027.wtd");
  {
    CKvDatabase db;
    ASSERT_TRUE(CreateDataFile(&db, made));
    db.Execute("Create Table N(A Long)");
    // Open: not renamed under its holder.
    EXPECT_FALSE(RenameDataFile(made, target));
  }
  // A name that is taken stays what it was.
  EXPECT_FALSE(RenameDataFile(made, year));
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, year));
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 200);
  }
  ASSERT_TRUE(RenameDataFile(made, target));
  EXPECT_FALSE(DataFileExists(made));
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, target));
  EXPECT_TRUE(TableExists(&db, "N"));
}

// A server that cannot be reached: one attempt, its own words, soon.
TEST(ServerUnreachable, OpeningSaysWhyInTheServersWordsWithinSeconds) {
  KV_NEED_TEST_SERVER();
  const QString dir = kvtest::NewTempDir("nosrv");
  CKvServerLocator loc;
  loc.database = "office";
  loc.name = "2026.wtd";
  loc.params = {{"host", dir}, {"port", "5432"}};  // a folder no server listens in
  QElapsedTimer t;
  t.start();
  CKvDatabase db;
  bool inUse = true;
  QString why;
  EXPECT_FALSE(OpenDataFile(&db, loc.ToString(), &inUse, &why));
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_FALSE(inUse);
  EXPECT_TRUE(why.contains(dir)) << why.toStdString();  // the server's (libpq's) own words name the socket
  EXPECT_FALSE(DataFileExists(loc.ToString()));
}

}  // namespace

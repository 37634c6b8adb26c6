// Several cashiers at once: processes that post, delete and close days on
// one year, each through the program's own posting code, and what the year
// holds afterwards, on a file and on a server year; and a server that goes
// away in the middle of a posting.
//
// The cashiers are child processes of this executable running the hidden
// case DISABLED_CashierProcess.Run in the role their environment names
// (support/cashiers.h).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "libpq-fe.h"
#include "sqlite3.h"
#include "support/cashiers.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "util/kvclock.h"
#include "util/kvlocation.h"

namespace {

using cashiers::ChildSpec;

// The child's side: runs only in a process a cashier test started.
TEST(DISABLED_CashierProcess, Run) {
  if (!cashiers::IsChild()) GTEST_SKIP() << "a cashier's process, started by the cashier tests";
  EXPECT_EQ(cashiers::RunChild(), 0);
}

// A cashier in a process of its own.
class Child : public cashiers::Child {
 public:
  explicit Child(const ChildSpec& spec)
      : cashiers::Child(spec, {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_CashierProcess.Run"}) {}
};

enum class Engine { File, Server };

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::File ? "File" : "Server";
}

constexpr int kCustomers = 20;

// How long a statement waits for another holder's write before it fails as
// busy: a year's lock on a server, the file's lock on a file.
constexpr qint64 kBusyWaitMs = 4000;

// A year with the fee tables and twenty customers paid up to 2026-12, on
// the engine of the case.
class CashiersTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    // Both engines run in the file run; the server's run would repeat them.
    if (kvtest::YearsOnServer()) GTEST_SKIP() << "runs on both engines in the file run";
    KvClock::SetFixed(kvtest::DefaultTestNow());
    if (GetParam() == Engine::Server) {
      KV_NEED_TEST_SERVER();
      year = kvtest::ServerYearLocation("2026.wtd");
    } else {
      year = kvtest::NewTempDir("cashiers") + "/2026.wtd";
    }
    ASSERT_TRUE(cashiers::MakeYear(year, &db, kCustomers));
  }

  long Count(const QString& sql, const QVariantList& params = {}) { return QueryLong(&db, sql, params); }
  QString Text(const QString& sql, const QVariantList& params = {}) { return QueryText(&db, sql, params); }

  QString year;
  CKvDatabase db;
};

// On a server year: whether some holder waits for an advisory lock in the
// year's database (a cashier waiting for the year's write lock).
// A connection of the test's own to the test server's database `postgres`.
PGconn* TestServerAdmin() {
  const QByteArray info = "host='" + qgetenv("QCFEE_TEST_PGHOST") + "' port='" + qgetenv("QCFEE_TEST_PGPORT") +
                          "' user='" + qgetenv("QCFEE_TEST_PGUSER") + "' dbname=postgres";
  return PQconnectdb(info.constData());
}

bool SomeoneWaitsForTheYearsLock(const QString& year) {
  CKvServerLocator loc;
  if (!KvParseServerLocation(year, &loc)) return false;
  PGconn* c = TestServerAdmin();
  const QByteArray db = loc.database.toUtf8();
  const char* values[1] = {db.constData()};
  PGresult* r = PQexecParams(c,
                             "SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                             "WHERE l.locktype = 'advisory' AND NOT l.granted AND d.datname = $1",
                             1, nullptr, values, nullptr, nullptr, 0);
  const bool waits = PQresultStatus(r) == PGRES_TUPLES_OK && std::atoi(PQgetvalue(r, 0, 0)) > 0;
  PQclear(r);
  PQfinish(c);
  return waits;
}

// Cashier 102 posts three months for customer 0001 in this process; while
// its posting holds the year's lock, cashier 103 in another process, who
// read the same paid-up month, posts two months from the same first month.
// The second posting waits for the first and is refused as a posting from
// a paid-up month that moved is refused: the customer is charged once.
TEST_P(CashiersTest, TwoCashiersPostingForOneCustomerAtOnceChargeItOnce) {
  cashiers::StartDay(&db, cashiers::kDates[0]);
  CWtPdsRec first = cashiers::PaymentFor(db, "0001", "102", cashiers::kDates[0], 3);
  ASSERT_EQ(first.m_sT0, "202701");
  std::unique_ptr<Child> second;
  QString failure;
  bool registered = false;
  KvWatchStatements(&db, {[&](const QString& sql) {
                            // The posting's work is done under the lock and
                            // about to be committed: the cashier's first
                            // posting of the day goes the long way, which
                            // registers the cashier before its commit.
                            if (sql.startsWith("Insert Into OpLog")) registered = true;
                            if (!registered || !sql.startsWith("COMMIT") || second) return;
                            ChildSpec spec{"once", year, "103"};
                            spec.customer = "0001";
                            spec.months = 2;
                            second = std::make_unique<Child>(spec);
                            if (!second->WaitForLine("begins", 60000)) {
                              failure = "the second cashier never began:\n" + second->Output();
                              return;
                            }
                            if (GetParam() == Engine::Server) {
                              // It waits for the year's lock.
                              QElapsedTimer t;
                              t.start();
                              while (!SomeoneWaitsForTheYearsLock(year) && t.elapsed() < 3000) QThread::msleep(5);
                              if (!SomeoneWaitsForTheYearsLock(year)) failure = "the second cashier did not wait";
                            }
                          },
                          {}});
  EXPECT_NO_THROW(first.Post(&db, cashiers::Params()));
  KvWatchStatements(&db, {});
  ASSERT_TRUE(second);
  EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
  ASSERT_TRUE(second->Finish(60000)) << second->Output().toStdString();
  EXPECT_EQ(second->Lines("refused"), QStringList{"收费起始月不正确！"}) << second->Output().toStdString();
  EXPECT_EQ(Count("Select Count(*) From PDS"), 1);
  EXPECT_EQ(Text("Select Rtrim(OPR)||Rtrim(T0)||Rtrim(T1) From PDS"), "102202701202703");
  EXPECT_EQ(Text("Select Rtrim(T1) From KH Where KNO='0001'"), "202703");
  EXPECT_EQ(Count("Select Count(*) From OPLOG Where KNO='103'"), 0);
}

// A posting that meets a year another cashier's posting holds waits for the
// year's lock as long on a file as on a server, then fails as busy in the
// program's words and keeps nothing. On a server the transaction begins
// without a word to the server: its first statement takes the lock and is
// the one that fails; the transaction's levels then refuse every further
// statement until they are rolled back, so that nothing runs without the
// lock. A log-in meanwhile still opens the year. Once the year is free the
// posting goes through.
TEST_P(CashiersTest, APostingOnAYearAnotherPostingHoldsFailsAsBusyAndKeepsNothing) {
  cashiers::StartDay(&db, cashiers::kDates[0]);
  Child holder({"steps", year, ""});
  holder.Send("post 0 -1 102");
  ASSERT_TRUE(holder.WaitForLine("outcome", 60000)) << holder.Output().toStdString();
  const QString first = holder.Lines("outcome").last();
  ASSERT_TRUE(first.startsWith("0 ok ")) << first.toStdString();
  // A posting that stops before its COMMIT, holding the lock: a cashier's
  // first of the day, which goes the long way (a usual posting reaches the
  // server whole, its COMMIT included, in one round trip). Another first
  // posting tells how many statements such a posting sends.
  holder.Send("post 1 -1 104");
  ASSERT_TRUE(holder.WaitForLine("outcome", 60000)) << holder.Output().toStdString();
  const QString second = holder.Lines("outcome").last();
  ASSERT_TRUE(second.startsWith("1 ok ")) << second.toStdString();
  holder.Send(QString("post 2 %1 105").arg(second.mid(5).toInt() - 1));
  ASSERT_TRUE(holder.WaitForLine("paused", 60000)) << holder.Output().toStdString();

  const QString busy = "年度数据“" + db.GetName() + "”正被其他用户写入，请稍候再试";
  if (GetParam() == Engine::Server) {
    CKvTransaction trans(&db);
    QElapsedTimer waited;
    waited.start();
    try {
      db.Execute("Insert Into PDS(KNO,T) Values('9001','20261214')");
      ADD_FAILURE() << "the first statement went through a year another posting holds";
    } catch (const CKvDbException& e) {
      EXPECT_EQ(e.Code(), kvdbBusy);
      EXPECT_EQ(e.Message(), busy);
    }
    EXPECT_GE(waited.elapsed(), kBusyWaitMs);  // it waited for the lock first
    EXPECT_THROW(db.Execute("Insert Into PDS(KNO,T) Values('9002','20261214')"), CKvDbException);
    EXPECT_THROW(trans.Commit(), CKvDbException);
  }
  EXPECT_EQ(db.TransactionDepth(), 0);
  CWtPdsRec rec = cashiers::PaymentFor(db, "0004", "103", cashiers::kDates[0], 2);
  QElapsedTimer waited;
  waited.start();
  try {
    rec.Post(&db, cashiers::Params());
    ADD_FAILURE() << "a posting went through a year another posting holds";
  } catch (const CKvDbException& e) {
    EXPECT_EQ(e.Code(), kvdbBusy);
    EXPECT_EQ(e.Message(), busy);
  }
  EXPECT_GE(waited.elapsed(), kBusyWaitMs);
  EXPECT_EQ(db.TransactionDepth(), 0);
  // A log-in meanwhile still opens the year (on a server the payments
  // posted since the last fold wait for a later one).
  EXPECT_NO_THROW(CWtDataType().CreateTables(&db));
  EXPECT_EQ(db.TransactionDepth(), 0);

  holder.Send("go");
  ASSERT_TRUE(holder.WaitForLine("outcome", 60000)) << holder.Output().toStdString();
  EXPECT_TRUE(holder.Lines("outcome").last().startsWith("2 ok ")) << holder.Output().toStdString();
  EXPECT_NO_THROW(rec.Post(&db, cashiers::Params()));
  holder.Send("end");
  ASSERT_TRUE(holder.Finish(60000)) << holder.Output().toStdString();
  EXPECT_EQ(Count("Select Count(*) From PDS Where KNO In ('9001','9002')"), 0);
  EXPECT_EQ(Count("Select Count(*) From PDS"), 4);
  EXPECT_EQ(cashiers::CheckYear(&db, kCustomers, {}), QStringList());
}

// Another program on the same year file, through the engine's own locks: a
// commit of its own that the disk holds up keeps the file's exclusive lock,
// under which nobody reads; a reading of its own keeps a shared lock, which
// a commit waits for. A cashier who meets either waits as long as for a
// busy year on a server, then is told in the program's words, never in the
// engine's; the posting keeps nothing. Once the other program is done, the
// same reading and posting go through.
TEST_P(CashiersTest, ACashierMeetingAFileAnotherProgramKeepsBusyWaitsThenIsToldInWords) {
  if (GetParam() != Engine::File) GTEST_SKIP() << "the file's own locks (a server's reads never wait)";
  cashiers::StartDay(&db, cashiers::kDates[0]);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db.GetName()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  struct Close {
    sqlite3* db;
    ~Close() { sqlite3_close_v2(db); }
  } closeOther{other};
  const QByteArray key = GetCurrentDataFilePassword().toUtf8();
  ASSERT_EQ(sqlite3_key(other, key.constData(), int(key.size())), SQLITE_OK);
  const QString busy = "年度数据“" + db.GetName() + "”正被其他用户写入，请稍候再试";
  auto expectBusy = [&](const char* what, const std::function<void()>& work) {
    QElapsedTimer waited;
    waited.start();
    try {
      work();
      ADD_FAILURE() << what << " went through a file another program keeps busy";
    } catch (const CKvDbException& e) {
      EXPECT_EQ(e.Code(), kvdbBusy) << what;
      EXPECT_EQ(e.Message(), busy) << what;
    }
    EXPECT_GE(waited.elapsed(), kBusyWaitMs) << what;
    EXPECT_EQ(db.TransactionDepth(), 0) << what;
  };

  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  expectBusy("reading the customer", [&] { cashiers::PaymentFor(db, "0001", "102", cashiers::kDates[0], 1); });
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  CWtPdsRec rec = cashiers::PaymentFor(db, "0001", "102", cashiers::kDates[0], 1);

  sqlite3_stmt* reading = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT KNO FROM KH", -1, &reading, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(reading), SQLITE_ROW);  // holds the shared lock while it stands on a row
  expectBusy("the posting", [&] { rec.Post(&db, cashiers::Params()); });
  sqlite3_finalize(reading);
  EXPECT_EQ(Count("Select Count(*) From PDS"), 0);
  EXPECT_EQ(Text("Select Rtrim(T1) From KH Where KNO='0001'"), "202612");

  EXPECT_NO_THROW(rec.Post(&db, cashiers::Params()));
  EXPECT_EQ(Count("Select Count(*) From PDS"), 1);
  EXPECT_EQ(cashiers::CheckYear(&db, kCustomers, {}), QStringList());
}

// Eight processes at once: seven cashiers post and delete their last
// payments at random over twenty customers, on the day the office works on
// and at times the day before or after it, while the eighth starts the
// next days and closes two of them as the payments come in. Afterwards the year holds what one cashier after another would have
// left.
TEST_P(CashiersTest, EightProcessesPostingAtOnceLeaveEveryCustomerWhole) {
  const int kCashiers = 7;
  const int kOperations = 40;
  cashiers::StartDay(&db, cashiers::kDates[0]);
  std::vector<std::unique_ptr<Child>> children;
  {
    ChildSpec cycle{"cycle", year, "101"};
    cycle.operations = kCashiers * kOperations;
    children.push_back(std::make_unique<Child>(cycle));
    // The days move on with the payments from the first one.
    ASSERT_TRUE(children[0]->WaitForLine("ready", 60000)) << children[0]->Output().toStdString();
  }
  for (int i = 0; i < kCashiers; ++i) {
    ChildSpec spec{"post", year, QString::number(102 + i)};
    spec.seed = 1000 + i;
    spec.operations = kOperations;
    spec.customers = kCustomers;
    children.push_back(std::make_unique<Child>(spec));
  }
  // The cashiers first; then the day cycle learns that nobody posts any more.
  int posted = 0, deleted = 0;
  QStringList refusals;
  for (size_t i = 1; i < children.size(); ++i) {
    ASSERT_TRUE(children[i]->Finish(300000)) << children[i]->Output().toStdString();
    const QStringList tally = children[i]->Lines("tally");
    ASSERT_EQ(tally.size(), 1) << children[i]->Output().toStdString();
    const QStringList numbers = tally[0].split(' ');
    posted += numbers.value(0).toInt();
    deleted += numbers.value(1).toInt();
    refusals << children[i]->Lines("refused");
  }
  children[0]->EndInput();
  ASSERT_TRUE(children[0]->Finish(60000)) << children[0]->Output().toStdString();
  for (const QString& refusal : refusals)
    EXPECT_TRUE(cashiers::ExpectedRefusals().contains(refusal)) << refusal.toStdString();
  EXPECT_GT(posted, kCashiers * kOperations / 4);
  EXPECT_GT(deleted, 0);
  // The cashiers met one another, and the days closed.
  EXPECT_TRUE(refusals.contains("收费起始月不正确！")) << refusals.join(' ').toStdString();
  EXPECT_TRUE(refusals.contains("本日管理员已做日终砍账！")) << refusals.join(' ').toStdString();
  const QStringList closed = children[0]->Lines("closed");
  EXPECT_EQ(closed.size(), 2) << children[0]->Output().toStdString();

  // Nothing doubled and nothing lost: every payment a cashier was told of is
  // there, and no other.
  EXPECT_EQ(Count("Select Count(*) From PDS"), posted - deleted);
  EXPECT_EQ(cashiers::CheckYear(&db, kCustomers, closed), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Engines, CashiersTest, ::testing::Values(Engine::File, Engine::Server), EngineName);

// The server killed between two statements of a posting, at every point of
// it from its BEGIN to its COMMIT, while a cashier in another process posts
// one payment after another: the posting that was cut off fails with the
// message of a dropped connection and leaves nothing behind (neither the
// payment nor the cashier's registration for the day it brought); every
// posting committed before stays; the cashier's next posting connects
// again and goes through.
TEST(CashierServerFaults, AServerKilledInTheMiddleOfAPostingKeepsWhatWasCommittedAndNothingHalfDone) {
  // Stopping the server would cut off every other test using it.
  if (qgetenv("QCFEE_TEST_SERVER_ALONE") != "1") GTEST_SKIP() << "stops the test server: runs alone as fee_server_faults";
  KV_NEED_TEST_SERVER();
  KvClock::SetFixed(kvtest::DefaultTestNow());
  const QString year = kvtest::ServerYearLocation("2026.wtd");
  const int customers = 40;  // two for each point a posting can be cut at
  CKvDatabase db;
  ASSERT_TRUE(cashiers::MakeYear(year, &db, customers));
  cashiers::StartDay(&db, cashiers::kDates[0]);
  db.Close();
  {
    // The test server runs without waiting for its disk at a commit; an
    // office's server waits, and only then is a commit kept through a
    // crash: the year's database commits as that one does.
    CKvServerLocator loc;
    ASSERT_TRUE(KvParseServerLocation(year, &loc));
    PGconn* c = TestServerAdmin();
    const QByteArray name = loc.database.toUtf8();
    char* quoted = PQescapeIdentifier(c, name.constData(), size_t(name.size()));
    const QByteArray sql = "ALTER DATABASE " + QByteArray(quoted) + " SET synchronous_commit = on";
    PQfreemem(quoted);
    PGresult* r = PQexec(c, sql.constData());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
  }

  Child poster({"steps", year, ""});
  auto outcome = [&](int n) {
    if (!poster.WaitForLine("outcome", 60000)) return QString("no outcome: ") + poster.Output();
    const QString last = poster.Lines("outcome").last();
    return last.startsWith(QString::number(n) + ' ') ? last.mid(QString::number(n).size() + 1) : "of another: " + last;
  };
  // An undisturbed first posting of a cashier's day (it registers the
  // cashier): how many statements it sends.
  poster.Send("post 0 -1 102");
  const QString first = outcome(0);
  ASSERT_TRUE(first.startsWith("ok ")) << first.toStdString();
  const int statements = first.mid(3).toInt();
  ASSERT_GE(statements, 5);
  ASSERT_LE(2 * statements + 1, customers);

  // Each cut at the first posting of another cashier's day.
  QList<int> committed{0}, cutOff;
  for (int k = 0, n = 1; k < statements; ++k, n += 2) {
    const QString cashier = QString::number(110 + k);
    poster.Send(QString("post %1 %2 %3").arg(n).arg(k).arg(cashier));
    ASSERT_TRUE(poster.WaitForLine("paused", 60000)) << poster.Output().toStdString();
    ASSERT_TRUE(kvtest::StopTestServer());
    poster.Send("go");
    const QString cut = outcome(n);
    EXPECT_TRUE(cut.startsWith(QString("failed %1 与服务器的连接已断开").arg(kvdbIoErr))) << k << ": " << cut.toStdString();
    cutOff << n;
    ASSERT_TRUE(kvtest::StartTestServer());
    poster.Send(QString("post %1 -1 %2").arg(n + 1).arg(cashier));
    const QString next = outcome(n + 1);
    EXPECT_TRUE(next.startsWith("ok ")) << k << ": " << next.toStdString();
    committed << n + 1;
  }
  poster.Send("end");
  ASSERT_TRUE(poster.Finish(60000)) << poster.Output().toStdString();

  ASSERT_TRUE(OpenDataFile(&db, year));
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From PDS"), committed.size());
  for (int n : committed) {
    const QString kno = cashiers::CustomerCode(n);
    EXPECT_EQ(QueryText(&db, "Select Rtrim(T0)||Rtrim(T1) From PDS Where KNO=?", {kno}), "202701202703") << n;
  }
  for (int n : cutOff)
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From PDS Where KNO=?", {cashiers::CustomerCode(n)}), 0) << n;
  // Each cashier registered once, by the posting that went through.
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From OPLOG Where SFY='1'"), statements + 1);
  // The customers' months, the payments by day and the registrations agree
  // with the payments.
  EXPECT_EQ(cashiers::CheckYear(&db, customers, {}), QStringList());
}

}  // namespace

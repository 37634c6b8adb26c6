// Payments: posting and deletion with their refusals, the customer's
// paid-up month, the write lock, failures at every statement, the stored
// texts of the parameter snapshot, month arithmetic, period texts and the
// late fee.
#include <gtest/gtest.h>

#include <QFile>

#include <clocale>
#include <functional>
#include <cstring>

#include "app/kvaccountset.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "fee/wtpds.h"
#include "feefixture.h"
#include "sqlite3.h"
#include "stmtfault.h"
#include "support/testserver.h"
#include "support/testsupport.h"

namespace {

using feetest::FeeApp;

class PdsTest : public feetest::FeeFileTest {
 public:
  using FeeFileTest::AddPayment;
  using FeeFileTest::Exec;

 protected:
  void SetUp() override {
    FeeFileTest::SetUp();
    app.GetAccountSet()->SetPathAndOperator(kvtest::YearLocation(dir, "2026.wtd"), "102");
    AddCategory("1", "居民", 15);
    AddUnit("01", "城关所");
    AddCustomer("0001", "1", "202612", "202612");
    AddCustomer("0002", "1", "202610", "202610");
  }


 public:
  // A payment of `months` months from `first`, taken today by `opr`.
  CWtPdsRec Payment(const QString& kno, const QString& first, int months,
                    const QString& date = "20261214", const QString& opr = "102") {
    CWtPdsRec rec;
    rec.SetParams(GetWtParams());
    rec.m_sKno = kno;
    rec.m_sLb = "1";
    rec.m_sOpr = opr;
    rec.m_sSfdw = "01";
    rec.m_sT = date;
    rec.m_sT0 = first;
    rec.m_sT1 = CWtPdsRec::AddMonths(first, months - 1);
    rec.m_nMn = months;
    rec.m_dMy = 15.0 * months;
    rec.m_dZn = 0;
    return rec;
  }

  // Every row of a table, in a fixed order, as one text.
  QString Dump(const QString& table) {
    KV_Dbset rs(0, 0, 1, &db);
    rs.m_sTextNames[0] = "Expr1000";
    QString cols;
    for (const CKvFieldInfo& f : db.GetFields(table)) cols += (cols.isEmpty() ? "" : "||'|'||") + QString("ifnull(%1,'~')").arg(f.name);
    QString out;
    rs.Open(QString("Select %1 From %2 Order By 1").arg(cols, table));
    for (; !rs.IsEOF(); rs.MoveNext()) out += rs.m_sValues[0] + "\n";
    return out;
  }
  QString State() { return Dump("PDS") + "#" + Dump("KH") + "#" + Dump("OPLOG"); }
  // Posting and deletion as the business window runs them: under the fee
  // parameters in effect, by the logged-in operator, a refusal shown by the
  // error edge.
  bool Post(CWtPdsRec& rec) { return feetest::AtEdge([&] { rec.Post(&db, GetWtParams()); }); }
  bool Delete(CWtPdsRec& rec) { return feetest::AtEdge([&] { rec.Delete(&db, app.GetOperatorNo()); }); }
  QString PaidUp(const QString& kno) { return Text("Select Rtrim(T1) From KH Where KNO=?", {kno}); }
  void SetParam(int index, int value) { app.type->Params().m_arIntParam[index] = value; }

  FeeApp app;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(PdsTest, PostingStoresTheRowAsBuiltMovesThePaidUpMonthAndRegistersTheCashier) {
  // Numbers are written in the C locale whatever the process locale is.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const bool german = std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
  CWtPdsRec rec = Payment("0001", "202701", 3);
  rec.m_dMy = 45.004;
  rec.m_dZn = 1.235;
  rec.m_nNu = 2;
  rec.m_nSet[WT_PDS_PAY_TIME] = 15;
  rec.m_dRate[WT_PDS_DAILY_RATE] = 1.5;
  const bool posted = Post(rec);
  std::setlocale(LC_ALL, previous.c_str());
  if (!german) GTEST_LOG_(INFO) << "de_DE.utf8 not available: posted in the C locale";
  ASSERT_TRUE(posted) << boxes.Texts().join('|').toStdString();
  EXPECT_TRUE(boxes.Calls().isEmpty());

  EXPECT_EQ(Dump("PDS"), "0001|1|102|01|20261214|202701|202703|2|3|45.0|1.24|11150000|0.090000 1.500000\n");
  EXPECT_EQ(Text("Select Rtrim(NCS) From PDS"), "11150000");
  EXPECT_EQ(PaidUp("0001"), "202703");
  EXPECT_EQ(PaidUp("0002"), "202610");
  EXPECT_EQ(Dump("OPLOG"), "1|102|20261214|20261214100000|\n");

  // A one-digit payment time is followed by a blank; the second payment of
  // the day finds the cashier registered.
  CWtPdsRec next = Payment("0001", "202704", 1);
  ASSERT_TRUE(Post(next));
  EXPECT_EQ(Text("Select NCS From PDS Where T0='202704'"), "111 0000");
  EXPECT_EQ(PaidUp("0001"), "202704");
  EXPECT_EQ(Count("Select Count(*) From OPLOG"), 1);

  CWtPdsRec loaded;
  ASSERT_EQ(loaded.Load("Where KNO=? And T0=?", &db, {"0001", "202701"}), 1);
  EXPECT_EQ(loaded.m_sT1, "202703");
  EXPECT_EQ(loaded.m_nNu, 2);
  EXPECT_EQ(loaded.m_nMn, 3);
  EXPECT_DOUBLE_EQ(loaded.m_dMy, 45.0);
  EXPECT_DOUBLE_EQ(loaded.m_dZn, 1.24);
  EXPECT_EQ(loaded.m_nSet[WT_PDS_PERIOD], 1);
  EXPECT_EQ(loaded.m_nSet[WT_PDS_PAY_TIME], 15);
  EXPECT_DOUBLE_EQ(loaded.m_dRate[WT_PDS_DAILY_FEE], 0.09);
  EXPECT_DOUBLE_EQ(loaded.m_dRate[WT_PDS_DAILY_RATE], 1.5);

  CWtPdsArray all;
  EXPECT_EQ(CWtPdsRec::LoadAll("Where KNO=?", "Order By T0 Desc", all, &db, {"0001"}), 2);
  EXPECT_EQ(all[0].m_sT0, "202704");
  EXPECT_EQ(all[1].m_sT0, "202701");
}

TEST_F(PdsTest, SettingsAndRatesReadBackAsWritten) {
  struct Case {
    int set[7];
    const char* ncs;
  } cases[] = {
      {{1, 1, 1, 0, 0, 0, 0}, "111 0000"},
      {{2, 0, 15, 2, 1, 1, 1}, "20152111"},
      {{0, 2, 0, 1, 0, 1, 0}, "020 1010"},
  };
  for (const Case& c : cases) {
    CWtPdsRec rec;
    std::memcpy(rec.m_nSet, c.set, sizeof c.set);
    EXPECT_EQ(rec.SettingsText(), c.ncs);
    CWtPdsRec back;
    back.SetSettingsText(c.ncs);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(back.m_nSet[i], c.set[i]) << c.ncs << " setting " << i;
  }
  // A missing or unreadable piece reads as 0.
  CWtPdsRec shortText;
  shortText.SetSettingsText("21x");
  EXPECT_EQ(shortText.m_nSet[0], 2);
  EXPECT_EQ(shortText.m_nSet[1], 1);
  EXPECT_EQ(shortText.m_nSet[2], 0);
  EXPECT_EQ(shortText.m_nSet[6], 0);

  CWtPdsRec rates;
  rates.m_dRate[0] = 0.09;
  rates.m_dRate[1] = 2.5;
  EXPECT_EQ(rates.RatesText(), "0.090000 2.500000");
  CWtPdsRec readRates;
  readRates.SetRatesText("0.090000 2.500000");
  EXPECT_DOUBLE_EQ(readRates.m_dRate[0], 0.09);
  EXPECT_DOUBLE_EQ(readRates.m_dRate[1], 2.5);
  readRates.SetRatesText("7");  // the second keeps what it held
  EXPECT_DOUBLE_EQ(readRates.m_dRate[0], 7);
  EXPECT_DOUBLE_EQ(readRates.m_dRate[1], 2.5);

  // No row: empty texts, zeros, the rates kept.
  CWtPdsRec none = Payment("0001", "202701", 3);
  none.m_dRate[0] = 0.5;
  EXPECT_EQ(none.Load("Where KNO='9999'", &db), 0);
  EXPECT_TRUE(none.m_sKno.isEmpty());
  EXPECT_TRUE(none.m_sT0.isEmpty());
  EXPECT_EQ(none.m_nNu, 0);
  EXPECT_EQ(none.m_nMn, 0);
  EXPECT_EQ(none.m_dMy, 0);
  EXPECT_EQ(none.m_nSet[0], 0);
  EXPECT_DOUBLE_EQ(none.m_dRate[0], 0.5);

  CWtPdsRec fresh;
  EXPECT_EQ(fresh.m_nNu, 1);
  EXPECT_DOUBLE_EQ(fresh.m_dMy, 0.000001);
  EXPECT_DOUBLE_EQ(fresh.m_dRate[1], 0.000001);
}

TEST_F(PdsTest, PostingRefusesInTheOrderOfItsChecks) {
  boxes.Queue(KVID_OK);  // 本日未作日初始化！
  boxes.Queue(KVID_OK);  // 20261213日未作日终处理！
  boxes.Queue(KVID_OK);  // 本日管理员已做日终砍账！
  boxes.Queue(KVID_OK);  // 本日你已结账！
  boxes.Queue(KVID_OK);  // 无此客户！
  boxes.Queue(KVID_OK, 2);  // 收费起始月不正确！
  boxes.Queue(KVID_OK);  // 本日管理员已做日终砍账！
  struct Case {
    const char* name;
    std::function<void(PdsTest*)> setUp;
    CWtPdsRec (*make)(PdsTest*);
    QString message;
  };
  auto standard = +[](PdsTest* t) { return t->Payment("0001", "202701", 3); };
  const Case cases[] = {
      {"day start required", [](PdsTest* t) { t->SetParam(WT_DAY_START_REQUIRED, 1); }, standard,
       "本日未作日初始化！"},
      {"earlier date without day end",
       [](PdsTest* t) { t->AddPayment("0002", "20261213"); }, standard, "20261213日未作日终处理！"},
      {"day ended",
       [](PdsTest* t) { t->Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('2','101','20261214','','20261214180000')"); },
       standard, "本日管理员已做日终砍账！"},
      {"cashier settled",
       [](PdsTest* t) {
         t->Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('1','102','20261214','20261214080000','20261214120000')");
       },
       standard, "本日你已结账！"},
      {"no customer", nullptr, +[](PdsTest* t) { return t->Payment("0009", "202701", 3); }, "无此客户！"},
      {"gap before the first month", nullptr, +[](PdsTest* t) { return t->Payment("0001", "202702", 3); },
       "收费起始月不正确！"},
      {"first month already paid", nullptr, +[](PdsTest* t) { return t->Payment("0001", "202612", 1); },
       "收费起始月不正确！"},
      // Day end, settlement and customer fail at once: the day end is told.
      {"first failing check wins",
       [](PdsTest* t) {
         t->Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('1','102','20261214','20261214080000','20261214120000')");
         t->Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('2','101','20261214','','20261214180000')");
       },
       +[](PdsTest* t) { return t->Payment("0009", "202701", 3); }, "本日管理员已做日终砍账！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db.Execute("Delete From PDS");
    db.Execute("Delete From OPLOG");
    SetParam(WT_DAY_START_REQUIRED, 0);
    SetParam(WT_MULTI_DAY, 0);
    if (c.setUp) c.setUp(this);
    const QString before = State();
    boxes.Clear();
    CWtPdsRec rec = c.make(this);
    EXPECT_FALSE(Post(rec));
    ASSERT_EQ(boxes.Calls().size(), 1);
    EXPECT_EQ(boxes.Calls()[0].text, c.message);
    EXPECT_EQ(boxes.Calls()[0].type & 0xF0u, unsigned(KVMB_ICONERROR));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(db.TransactionDepth(), 0);
  }
}

TEST_F(PdsTest, AnEarlierOpenDateIsCheckedOnlyForTheFirstCashierOfTheDate) {
  AddPayment("0002", "20261213");
  // Several business days allowed: no check.
  SetParam(WT_MULTI_DAY, 1);
  CWtPdsRec a = Payment("0001", "202701", 1);
  EXPECT_TRUE(Post(a));
  // Not allowed, but a cashier is registered on the date already: the
  // second cashier is not checked again.
  SetParam(WT_MULTI_DAY, 0);
  CWtPdsRec b = Payment("0001", "202702", 1, "20261214", "103");
  EXPECT_TRUE(Post(b)) << boxes.Texts().join('|').toStdString();
  // The earlier date's day end lets a later date start.
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('2','101','20261213','','20261213180000')");
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('2','101','20261214','','20261214180000')");
  CWtPdsRec c = Payment("0001", "202703", 1, "20261215");
  EXPECT_TRUE(Post(c)) << boxes.Texts().join('|').toStdString();
  // With a day start required and present, posting goes through.
  SetParam(WT_DAY_START_REQUIRED, 1);
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('0','101','20261216','20261216080000','')");
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('2','101','20261215','','20261215180000')");
  CWtPdsRec d = Payment("0001", "202704", 1, "20261216");
  EXPECT_TRUE(Post(d)) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(PaidUp("0001"), "202704");
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(PdsTest, TheSameMonthsArePostedOnceAndTheSecondCashierSeesTheFirstsMonths) {
  boxes.Queue(KVID_OK, 2);  // 收费起始月不正确！
  // Both cashiers built their payment from the customer paid up to 2026-12.
  CWtPdsRec first = Payment("0001", "202701", 3, "20261214", "102");
  CWtPdsRec second = Payment("0001", "202701", 2, "20261214", "103");
  ASSERT_TRUE(Post(first));
  EXPECT_FALSE(Post(second));
  EXPECT_EQ(boxes.Texts(), QStringList{"收费起始月不正确！"});
  EXPECT_FALSE(Post(first));  // posting the same payment again
  EXPECT_EQ(Count("Select Count(*) From PDS"), 1);
  EXPECT_EQ(PaidUp("0001"), "202703");
  EXPECT_EQ(Count("Select Count(*) From OPLOG Where KNO='103'"), 0);
}

// The write lock is held from the transaction's first statement on: another
// connection cannot begin writing while the payment is being checked. On a
// server year the lock is the year's own (an exclusive advisory lock the
// year's connection holds, as another PC sees it), taken in the round trip
// that carries the transaction's first statements: the statements heard
// before that round trip went out have not run yet, every one after it and
// the commit run under the lock.
TEST_F(PdsTest, PostingAndDeletionTakeTheWriteLockAtTheirStart) {
  sqlite3* other = nullptr;
  std::function<bool()> othersMustWait;
  if (kvtest::YearsOnServer()) {
    othersMustWait = [] {
      return kvtest::ServerQuery("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND mode = 'ExclusiveLock' "
                                 "AND granted AND database = (SELECT oid FROM pg_database "
                                 "WHERE datname = current_database())") == "1";
    };
  } else {
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db.GetName()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    const QByteArray key = GetCurrentDataFilePassword().toUtf8();
    sqlite3_key(other, key.constData(), key.size());
    ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
    othersMustWait = [other] {
      const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
      return rc == SQLITE_BUSY;
    };
  }

  // Whether others had to wait, at each statement after BEGIN and at the
  // commit, transaction by transaction.
  QList<QList<bool>> transactions;
  bool inTransaction = false;
  KvWatchStatements(&db, {[&](const QString& text) {
                            if (text.startsWith("BEGIN")) {
                              inTransaction = true;
                              transactions.append(QList<bool>());
                            } else if (inTransaction) {
                              transactions.last() << othersMustWait();
                              if (text.startsWith("COMMIT") || text.startsWith("ROLLBACK")) inTransaction = false;
                            }
                          },
                          {}});
  CWtPdsRec rec = Payment("0001", "202701", 3);
  EXPECT_TRUE(Post(rec));
  EXPECT_TRUE(Delete(rec));
  KvWatchStatements(&db, {});
  if (other) sqlite3_close_v2(other);
  // The cashier's first posting of the day is tried the usual way (kept at
  // once) and, the cashier not being registered yet, goes the long way.
  ASSERT_EQ(transactions.size(), 3);
  int held = 0;
  for (qsizetype t = 0; t < transactions.size(); ++t) {
    QList<bool> probes = transactions[t];
    // The statements of the first round trip to a server.
    if (kvtest::YearsOnServer())
      while (!probes.isEmpty() && !probes.first()) probes.removeFirst();
    EXPECT_FALSE(probes.contains(false));
    // A server gets the usual way whole, its commit included, in its one
    // round trip: there is no moment between its statements.
    if (kvtest::YearsOnServer() && t == 0) continue;
    ASSERT_FALSE(probes.isEmpty());
    held += int(probes.size());
  }
  EXPECT_GE(held, kvtest::YearsOnServer() ? 6 : 10);
  EXPECT_EQ(PaidUp("0001"), "202612");
}

TEST_F(PdsTest, DeletionMovesThePaidUpMonthBackOrRefuses) {
  boxes.Queue(KVID_OK);  // 此次收费不是末次收费！
  boxes.Queue(KVID_OK);  // 不能删除别人处理的业务！
  boxes.Queue(KVID_OK);  // 本日你已结账！
  boxes.Queue(KVID_OK);  // 本日管理员已做日终砍账！
  boxes.Queue(KVID_OK);  // 无此客户！
  boxes.Queue(KVID_OK, 2);  // 此次收费记录已不存在！
  CWtPdsRec a = Payment("0001", "202701", 3);
  CWtPdsRec b = Payment("0001", "202704", 2);
  ASSERT_TRUE(Post(a));
  ASSERT_TRUE(Post(b));
  ASSERT_EQ(PaidUp("0001"), "202705");

  struct Case {
    const char* name;
    std::function<void(PdsTest*)> setUp;
    CWtPdsRec rec;
    QString message;
  };
  CWtPdsRec stale = b;
  stale.m_sT0 = "202706";
  const Case cases[] = {
      {"not the last payment", nullptr, a, "此次收费不是末次收费！"},
      {"another cashier", [](PdsTest* t) { t->app.GetAccountSet()->SetPathAndOperator("", "103"); }, b,
       "不能删除别人处理的业务！"},
      {"settled",
       [](PdsTest* t) { t->Exec("Update OpLog Set T1='20261214120000' Where SFY='1'"); }, b, "本日你已结账！"},
      {"day ended",
       [](PdsTest* t) {
         t->Exec("Update OpLog Set T1='20261214120000' Where SFY='1'");
         t->Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('2','101','20261214','','20261214180000')");
       },
       b, "本日管理员已做日终砍账！"},
      {"customer gone", [](PdsTest* t) { t->Exec("Update KH Set KNO='0009' Where KNO='0001'"); }, b, "无此客户！"},
      {"payment gone", nullptr, stale, "此次收费记录已不存在！"},
  };
  const QString start = State();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.GetAccountSet()->SetPathAndOperator("", "102");
    if (c.setUp) c.setUp(this);
    const QString before = State();
    boxes.Clear();
    CWtPdsRec rec = c.rec;
    EXPECT_FALSE(Delete(rec));
    ASSERT_EQ(boxes.Calls().size(), 1);
    EXPECT_EQ(boxes.Calls()[0].text, c.message);
    EXPECT_EQ(State(), before);
    // Back to the posted state.
    db.Execute("Delete From OpLog Where SFY='2'");
    db.Execute("Update OpLog Set T1=''");
    db.Execute("Update KH Set KNO='0001' Where KNO='0009'");
    ASSERT_EQ(State(), start);
  }

  app.GetAccountSet()->SetPathAndOperator("", "102");
  boxes.Clear();
  EXPECT_TRUE(Delete(b));
  EXPECT_EQ(PaidUp("0001"), "202703");
  EXPECT_TRUE(Delete(a));
  EXPECT_EQ(PaidUp("0001"), "202612");
  EXPECT_EQ(Count("Select Count(*) From PDS"), 0);
  EXPECT_TRUE(boxes.Calls().isEmpty());
  // Deleting it again finds nothing to delete and moves nothing.
  EXPECT_FALSE(Delete(a));
  EXPECT_EQ(PaidUp("0001"), "202612");
}

// A failure at any statement of posting or deletion, the commit included,
// leaves the payments, the customers and the daily cycle as they were.
TEST_F(PdsTest, AFailureAtAnyStatementLeavesEverythingAsBefore) {
  boxes.Queue(KVID_OK, 40);  // not authorized
  feetest::StatementFault fault(&db);
  CWtPdsRec rec = Payment("0001", "202701", 3);
  // Fails `work` at each of its statements in turn until it goes through;
  // how many times it failed.
  auto failEach = [&](const char* what, const std::function<bool()>& work) {
    int failures = 0;
    for (int k = 0;; ++k) {
      const QString before = State();
      boxes.Clear();
      fault.FailAt(k);
      const bool done = work();
      if (!fault.Fired()) {
        fault.FailAt(-1);
        EXPECT_TRUE(done) << what;
        return failures;
      }
      ++failures;
      SCOPED_TRACE(fault.Statements().value(k, "the statement after the last").toStdString());
      EXPECT_FALSE(done);
      EXPECT_EQ(boxes.Calls().size(), 1);
      EXPECT_EQ(db.TransactionDepth(), 0);
      fault.FailAt(-1);
      EXPECT_EQ(State(), before) << what << " failed at statement " << k;
      if (k >= 100) return failures;
    }
  };
  // The cashier's first posting of the day: tried the usual way (begin,
  // insert, the customer's move, the check), then the long way (begin,
  // insert, the customer's move, the day's counts, the earlier open day,
  // the registration, commit).
  EXPECT_GE(failEach("posting", [&] { return Post(rec); }), 10);
  EXPECT_EQ(PaidUp("0001"), "202703");
  EXPECT_GE(failEach("deletion", [&] { return Delete(rec); }), 8);
  EXPECT_EQ(PaidUp("0001"), "202612");
  EXPECT_EQ(Count("Select Count(*) From PDS"), 0);
  // The cashier registered, the same posting is kept the usual way: begin,
  // insert, the customer's move, the check, commit.
  EXPECT_GE(failEach("the usual posting", [&] { return Post(rec); }), 5);
  EXPECT_EQ(PaidUp("0001"), "202703");
  EXPECT_EQ(Count("Select Count(*) From PDS"), 1);
}

// Inside a caller's transaction posting is a savepoint: a refusal undoes
// only the payment.
TEST_F(PdsTest, InsideACallersTransactionARefusalUndoesOnlyThePayment) {
  boxes.Queue(KVID_OK);  // 收费起始月不正确！
  CKvTransaction trans(&db);
  Exec("Update KH Set NA='改名' Where KNO='0002'");
  CWtPdsRec bad = Payment("0001", "202705", 1);
  EXPECT_FALSE(Post(bad));
  CWtPdsRec good = Payment("0001", "202701", 1);
  EXPECT_TRUE(Post(good));
  trans.Commit();
  EXPECT_EQ(Text("Select Rtrim(NA) From KH Where KNO='0002'"), "改名");
  EXPECT_EQ(Count("Select Count(*) From PDS"), 1);
  EXPECT_EQ(PaidUp("0001"), "202701");
}

// A posting inside a caller's transaction is a savepoint: the caller's
// rollback takes the payment, the paid-up month and the registration back.
TEST_F(PdsTest, APostingGoesBackWithItsCallersRollback) {
  const QString before = State();
  {
    CKvTransaction trans(&db);
    CWtPdsRec rec = Payment("0001", "202701", 3);
    rec.Post(&db, GetWtParams());
    EXPECT_EQ(PaidUp("0001"), "202703");
    EXPECT_EQ(db.TransactionDepth(), 1);
    trans.Rollback();
  }
  EXPECT_EQ(State(), before);
  EXPECT_EQ(db.TransactionDepth(), 0);
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST(PdsMonths, AddMonthsAndPeriodTexts) {
  const struct {
    const char* month;
    int n;
    const char* result;
  } cases[] = {
      {"201701", -1, "201612"}, {"201601", -13, "201412"}, {"201612", 1, "201701"}, {"201612", 0, "201612"},
      {"201605", 24, "201805"}, {"201605", -5, "201512"}, {"201612", 13, "201801"}, {"201601", -12, "201501"},
      // Month counts of a damaged row: no overflow, and no month outside the years 1-9999.
      {"201601", 2147483647, ""}, {"201601", -2147483647 - 1, ""}, {"999912", 1, ""}, {"000101", -1, ""},
      {"999901", 11, "999912"}, {"000212", -23, "101"}, {"201601", -24180, "101"}, {"201600", 0, "201512"},
  };
  for (const auto& c : cases) EXPECT_EQ(CWtPdsRec::AddMonths(c.month, c.n), c.result) << c.month << " " << c.n;
  int y = 2016, m = 1;
  CWtPdsRec::AddMonthsYM(y, m, -1);
  EXPECT_EQ(y, 2015);
  EXPECT_EQ(m, 12);
  CWtPdsRec::AddMonthsYM(y, m, 14);
  EXPECT_EQ(y, 2017);
  EXPECT_EQ(m, 2);

  const struct {
    const char *t0, *t1, *date, *text;
  } periods[] = {
      {"201601", "201603", "20160211", "01～03"},
      {"201511", "201512", "20160211", "2015.11～12"},
      {"201511", "201602", "20160211", "2015.11～2016.02"},
  };
  for (const auto& p : periods) {
    CWtPdsRec rec;
    rec.m_sT0 = p.t0;
    rec.m_sT1 = p.t1;
    rec.m_sT = p.date;
    EXPECT_EQ(rec.GetPeriodText(), QString::fromUtf8(p.text));
  }
}

CWtPdsRec FeeCase(int period, int unit, int time, int mode, int inside) {
  CWtPdsRec rec;
  rec.m_nSet[WT_PDS_PERIOD] = period;
  rec.m_nSet[WT_PDS_TIME_UNIT] = unit;
  rec.m_nSet[WT_PDS_PAY_TIME] = time;
  rec.m_nSet[WT_PDS_FEE_MODE] = mode;
  rec.m_nSet[WT_PDS_FEE_INSIDE] = inside;
  return rec;
}

TEST(PdsLateFee, StepsOfTheLateFee) {
  // Charging periods start in month 1, 1 + P, ...; the division truncates
  // towards zero as it always did.
  const struct {
    int period, month, start;
  } starts[] = {{1, 1, 1}, {1, 3, 1}, {1, 4, 4}, {1, 12, 10}, {2, 13, 13}, {0, 7, 7},
                {1, 0, 1}, {1, -3, -2}, {2, 0, 1}};
  for (const auto& s : starts)
    EXPECT_EQ(FeeCase(s.period, 1, 1, 0, 1).GetPeriodStartMonth(s.month), s.start) << s.period << " " << s.month;

  const struct {
    int unit, time, year, month;
    int y, m, d;
  } dues[] = {
      {1, 0, 2016, 3, 2016, 3, 1},  {1, 1, 2016, 3, 2016, 4, 1},  {1, 1, 2016, 12, 2017, 1, 1},
      {1, 13, 2016, 1, 2017, 2, 1}, {2, 1, 2016, 3, 2017, 3, 1},  {2, 0, 2016, 3, 2016, 3, 1},
      {0, 10, 2016, 2, 2016, 2, 11}, {0, 31, 2016, 2, 2016, 3, 3}, {0, 0, 2016, 5, 2016, 5, 1},
  };
  for (const auto& d : dues) {
    int y = 0, m = 0, day = 0;
    FeeCase(1, d.unit, d.time, 0, 1).GetDueDate(d.year, d.month, y, m, day);
    EXPECT_EQ(QDate(y, m, day), QDate(d.y, d.m, d.d)) << d.unit << " " << d.time << " " << d.month;
  }

  // Grace days: quarterly, due one month after the period starts.
  const CWtPdsRec quarter = FeeCase(1, 1, 1, 0, 0);
  EXPECT_EQ(quarter.CountGraceDays(2016, 4, 2016, 5, 11), 30);     // due 05-01, before the payment
  EXPECT_EQ(quarter.CountGraceDays(2016, 4, 2016, 4, 20), 20);     // due after the payment: days so far
  EXPECT_EQ(quarter.CountGraceDays(2016, 4, 2016, 3, 20), 0);      // a later period than the payment's
  EXPECT_EQ(quarter.CountGraceDays(2016, 4, 2016, 8, 10), 30 + 31);  // two periods
  EXPECT_EQ(quarter.CountGraceDays(2016, 10, 2017, 2, 10), 31 + 31);  // across the year
}

TEST(PdsLateFee, LateFeeTable) {
  struct Case {
    const char* name;
    int period, unit, time, mode, inside;
    double daily, rate, monthly;
    int nu, mn;
    const char *t0, *date;
    int days;
    double fee;
  } cases[] = {
      // The worked example: quarterly, due a month after the start, no grace.
      {"example", 1, 1, 1, 0, 1, 0.09, 0, 15, 2, 3, "201601", "20160211", 11, 1.98},
      {"due after the payment", 1, 1, 1, 0, 1, 0.09, 0, 15, 2, 3, "201601", "20160131", 0, 0},
      {"paid on the due date", 1, 1, 1, 0, 1, 0.09, 0, 15, 2, 3, "201601", "20160201", 1, 0.18},
      // Mode 0 ignores the monthly fee.
      {"days, fee ignored", 1, 1, 1, 0, 1, 0.09, 5, 999, 2, 3, "201601", "20160211", 11, 1.98},
      // Mode 1 adds every month paid; mode 0 only the first.
      {"product loops months", 0, 1, 1, 1, 1, 0, 2, 30, 1, 3, "201601", "20160315", 59, 3.54},
      {"days use the first month", 0, 1, 1, 0, 1, 0.1, 2, 30, 1, 3, "201601", "20160315", 44, 4.4},
      {"product within a quarter", 1, 1, 1, 1, 1, 0, 1, 100, 1, 2, "201602", "20160415", 92, 9.2},
      // Mode 2: to the end of the month before the payment's.
      {"first month in arrears", 0, 1, 0, 2, 1, 0, 2, 30, 1, 3, "201601", "20160315", 60, 3.6},
      // Grace of the later periods' own due days.
      {"grace, later period due", 1, 1, 1, 0, 0, 0.1, 0, 0, 1, 1, "201601", "20160511", 71, 7.1},
      {"grace, later period not due", 1, 1, 1, 0, 0, 0.1, 0, 0, 1, 1, "201601", "20160420", 60, 6},
      {"no grace inside the period", 1, 1, 1, 0, 1, 0.1, 0, 0, 1, 1, "201601", "20160420", 80, 8},
      {"no grace when due after a period", 1, 1, 3, 0, 0, 0.1, 0, 0, 1, 1, "201601", "20160420", 20, 2},
      // Day unit: the first day of the month plus the payment-time days.
      {"day unit", 1, 0, 10, 0, 0, 0.1, 0, 0, 1, 1, "201601", "20160211", 32, 3.2},
      {"day unit, time 0", 0, 0, 0, 0, 1, 0.1, 0, 0, 1, 1, "201601", "20160101", 1, 0.1},
      {"year unit", 2, 2, 1, 0, 1, 0.1, 0, 0, 1, 12, "201501", "20160211", 42, 4.2},
      // Rounded half away from zero after the quantity: 3 x 0.005.
      {"rounding after quantity", 1, 1, 1, 0, 1, 0.005, 0, 0, 3, 1, "201601", "20160201", 1, 0.02},
      // Without a real first month nothing is overdue.
      {"empty first month", 1, 1, 1, 0, 1, 0.09, 0, 0, 1, 1, "", "20160211", 0, 0},
      {"month 13", 1, 1, 1, 0, 1, 0.09, 0, 0, 1, 1, "201613", "20160211", 0, 0},
      {"no payment date", 1, 1, 1, 0, 1, 0.09, 0, 0, 1, 1, "201601", "", 0, 0},
      // A century of months by product with the grace of every later quarter.
      {"long span", 1, 1, 1, 1, 0, 0, 1, 10, 1, 1500, "190001", "20161211", 19912839, 199128.39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWtPdsRec rec = FeeCase(c.period, c.unit, c.time, c.mode, c.inside);
    rec.m_dRate[WT_PDS_DAILY_FEE] = c.daily;
    rec.m_dRate[WT_PDS_DAILY_RATE] = c.rate;
    rec.m_nNu = c.nu;
    rec.m_nMn = c.mn;
    rec.m_sT0 = c.t0;
    rec.m_sT1 = CWtPdsRec::AddMonths(c.t0, c.mn - 1);
    rec.m_sT = c.date;
    EXPECT_EQ(rec.CountOverdueDays(), c.days);
    rec.ComputeLateFee(c.monthly);
    EXPECT_DOUBLE_EQ(rec.m_dZn, c.fee);
  }

  // Another mode keeps the late fee held and applies only the quantity and rounding.
  CWtPdsRec other = FeeCase(1, 1, 1, 3, 1);
  other.m_sT0 = "201601";
  other.m_sT = "20160211";
  other.m_nNu = 2;
  other.m_dZn = 1.234;
  other.ComputeLateFee(10);
  EXPECT_DOUBLE_EQ(other.m_dZn, 2.47);
}

}  // namespace

// Posting on a year on the office's server (the benchmarks' own server,
// with a real server's durability: fsync on, every commit on the disk):
//  - one cashier's postings beside a bare commit on the same server, in
//    alternating blocks, so that both meet the same load of the disk: each
//    posting is one transaction with all its checks, the move of the
//    paid-up month and the cashier's registration; the bare commit is one
//    INSERT of the same row into a table without triggers, committed on its
//    own in one round trip; and the statements a posting sends (as many
//    on any year; the usual posting sends all of them, its commit included,
//    in one round trip, as the bare commit does), and the program's own
//    CPU time per posting;
//  - in the same blocks, the least any posting can cost on this server
//    and disk: its statements (the year's lock, the payment, the
//    customer's month, the day's check, the commit) in one round trip,
//    sent by libpq itself, on plain copies of the three tables that keep
//    only their key indexes: no derived table, no width check, no sort
//    key and none of the program's own work;
//  - for each of the three, the CPU the server's processes spent on it:
//    beside the wall-clock times, which carry the disk's flush and vary
//    with it from run to run, the server's own share of a posting;
//  - eight cashier processes posting at once: every posting's time, its
//    99th percentile, the throughput, and afterwards every check the
//    concurrency test makes of the year.
// A default run posts 200 payments and lets each of the eight cashiers post
// 100 (--full: 10,000, and 1,000 each).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "benchserver.h"
#include "benchpayment.h"
#include "benchsize.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtpds.h"
#include "support/cashiers.h"

namespace {

int Payments() { return kvbench::FullSizes() ? 10000 : 200; }
int PaymentsPerCashier() { return kvbench::FullSizes() ? 1000 : 100; }

kvbench::BenchServer* ServerOrSkip(benchmark::State& state) {
  kvbench::BenchServer* server = kvbench::BenchServer::Get();
  if (!server) state.SkipWithError(qPrintable(kvbench::BenchServer::Why()));
  return server;
}

// Where the server's write-ahead log has got to, in bytes: what a piece of
// work writes to it is the difference (the other sessions are idle).
qint64 WalPosition(PGconn* raw) {
  PGresult* r = PQexec(raw, "SELECT pg_wal_lsn_diff(pg_current_wal_insert_lsn(), '0/0')::bigint");
  const qint64 at = PQresultStatus(r) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(r, 0, 0)).toLongLong() : 0;
  PQclear(r);
  return at;
}

// The CPU time this thread has used, in ms.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

CWtPdsRec Payment(int i) { return kvbench::ThreeMonthPayment(cashiers::CustomerCode(i)); }

void BM_ServerPostVsBareCommit(benchmark::State& state) {
  kvbench::BenchServer* server = ServerOrSkip(state);
  if (!server) return;
  const int kBlock = std::max(1, Payments() / 20);
  double postMs = 0, bareMs = 0, floorMs = 0, postCpuMs = 0, floorCpuMs = 0;
  double postServerMs = 0, bareServerMs = 0, floorServerMs = 0;  // the server's CPU
  qint64 postWal = 0, bareWal = 0;  // bytes of the server's log written
  int n = 0;
  for (auto _ : state) {
    const QString name = QString::number(2300 + n++) + ".wtd";
    const QString year = server->Year(name);
    CKvDatabase db;
    if (!cashiers::MakeYear(year, &db, Payments())) {
      state.SkipWithError("the year could not be made");
      return;
    }
    PGconn* raw = server->Raw();
    kvbench::BenchServer::Exec(raw, "DROP TABLE IF EXISTS bare_pds");
    kvbench::BenchServer::Exec(raw,
                               "CREATE TABLE bare_pds(kno text, lb text, opr text, sfdw text, t text, t0 text, t1 text, "
                               "nu int, mn int, my float8, zn float8, ncs text, dcs text)");
    PGresult* prep = PQprepare(raw, "bare",
                               "INSERT INTO bare_pds VALUES($1,'1','102','01','20261214','202701','202703',1,3,45,0,"
                               "'111 0000','0.090000 0.000000')",
                               1, nullptr);
    PQclear(prep);
    // The floor's plain tables, copied from the year as it stands.
    const QByteArray schema = "\"" + name.toUtf8() + "\"";  // a year's schema is named as the year
    for (const QByteArray& sql : {
             QByteArray("DROP TABLE IF EXISTS floor_pds, floor_kh, floor_oplog"),
             "CREATE TABLE floor_pds AS SELECT kno::text, lb::text, opr::text, sfdw::text, t::text, t0::text, "
             "t1::text, nu, mn, my, zn, ncs::text, dcs::text FROM " + schema + ".pds",
             QByteArray("CREATE INDEX ON floor_pds(kno)"), QByteArray("CREATE INDEX ON floor_pds(t)"),
             "CREATE TABLE floor_kh AS SELECT kno::text, t1::text FROM " + schema + ".kh",
             QByteArray("CREATE INDEX ON floor_kh(kno)"),
             "CREATE TABLE floor_oplog AS SELECT sfy::text, kno::text, t::text, t1::text FROM " + schema + ".oplog",
             QByteArray("CREATE INDEX ON floor_oplog(t)"), QByteArray("ANALYZE floor_pds, floor_kh, floor_oplog")}) {
      if (!kvbench::BenchServer::Exec(raw, sql)) {
        state.SkipWithError(qPrintable("the floor's tables: " + QString::fromUtf8(PQerrorMessage(raw))));
        return;
      }
    }
    const char* const kFloor[] = {
        "BEGIN",
        "SELECT pg_advisory_xact_lock(1, 1)",  // a key of its own, as costly as the year's
        "INSERT INTO floor_pds VALUES($1,'1','102','01','20261214','202701','202703',1,3,45,0,'111 0000',"
        "'0.090000 0.000000')",
        "UPDATE floor_kh SET t1 = '202703' WHERE kno = $1",
        "SELECT CASE WHEN sum(CASE WHEN sfy = '2' THEN 1 ELSE 0 END) = 0 AND sum(CASE WHEN sfy = '1' AND kno = "
        "'102' AND t1 <> '' THEN 1 ELSE 0 END) = 0 AND sum(CASE WHEN sfy = '1' AND kno = '102' THEN 1 ELSE 0 END) "
        "> 0 THEN 1 ELSE 0 END FROM floor_oplog WHERE t = '20261214'",
        "COMMIT"};
    constexpr int kFloorSteps = int(sizeof kFloor / sizeof kFloor[0]);
    // Each step's prepared name and its count of values, set once, outside
    // the timed blocks.
    QByteArray names[kFloorSteps];
    int keyed[kFloorSteps];
    for (int step = 0; step < kFloorSteps; ++step) {
      names[step] = "floor" + QByteArray::number(step);
      keyed[step] = QByteArray(kFloor[step]).contains("$1") ? 1 : 0;
      PQclear(PQprepare(raw, names[step].constData(), kFloor[step], keyed[step], nullptr));
    }
    // One posting's floor: its steps in one pipeline, one round trip.
    auto floorPosting = [&](const QByteArray& kno) {
      const char* values[1] = {kno.constData()};
      bool ok = PQenterPipelineMode(raw) == 1;
      for (int step = 0; ok && step < kFloorSteps; ++step)
        ok = PQsendQueryPrepared(raw, names[step].constData(), keyed[step], values, nullptr, nullptr, 0) == 1;
      ok = ok && PQpipelineSync(raw) == 1;
      for (bool synced = !ok; !synced;) {
        PGresult* r = PQgetResult(raw);
        if (!r) {  // the end of one step's results, or a lost server
          if (PQstatus(raw) == CONNECTION_BAD) break;
          continue;
        }
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_PIPELINE_SYNC) synced = true;
        else if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) ok = false;
        PQclear(r);
      }
      PQexitPipelineMode(raw);
      return ok && PQstatus(raw) == CONNECTION_OK;
    };
    int statements = 0;
    KvWatchStatements(&db, {[&](const QString&) { ++statements; }, {}});
    QElapsedTimer timer;
    for (int start = 0; start < Payments(); start += kBlock) {
      const qint64 before = WalPosition(raw);
      double serverAt = server->CpuMs();
      const double cpuBefore = ThreadCpuMs();
      timer.start();
      for (int i = start; i < start + kBlock && i < Payments(); ++i) {
        CWtPdsRec rec = Payment(i);
        try {
          rec.Post(&db, CWtParams());
        } catch (const CKvException& e) {
          state.SkipWithError(qPrintable(e.Message()));
          return;
        }
      }
      postMs += timer.nsecsElapsed() / 1e6;
      postCpuMs += ThreadCpuMs() - cpuBefore;
      postServerMs += server->CpuMs() - serverAt;
      const qint64 between = WalPosition(raw);
      postWal += between - before;
      serverAt = server->CpuMs();
      timer.start();
      for (int i = start; i < start + kBlock && i < Payments(); ++i) {
        const QByteArray kno = cashiers::CustomerCode(i).toUtf8();
        const char* values[1] = {kno.constData()};
        PGresult* r = PQexecPrepared(raw, "bare", 1, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQresultErrorMessage(r));
        PQclear(r);
      }
      bareMs += timer.nsecsElapsed() / 1e6;
      bareServerMs += server->CpuMs() - serverAt;
      bareWal += WalPosition(raw) - between;
      serverAt = server->CpuMs();
      const double floorCpuBefore = ThreadCpuMs();
      timer.start();
      for (int i = start; i < start + kBlock && i < Payments(); ++i) {
        if (!floorPosting(cashiers::CustomerCode(i).toUtf8())) {
          state.SkipWithError(qPrintable("the floor: " + QString::fromUtf8(PQerrorMessage(raw))));
          return;
        }
      }
      floorMs += timer.nsecsElapsed() / 1e6;
      floorCpuMs += ThreadCpuMs() - floorCpuBefore;
      floorServerMs += server->CpuMs() - serverAt;
    }
    PQfinish(raw);
    KvWatchStatements(&db, {});
    // The first posting of the day registers the cashier: one statement more.
    state.counters["statements/posting"] = double(statements) / Payments();
    if (QueryLong(&db, "Select Count(*) From KH Where T1='202703'") != Payments())
      state.SkipWithError("months not moved");
  }
  // What the program itself spends on a posting, beside the server's work
  // and the waits.
  state.counters["post client CPU ms"] = postCpuMs / state.iterations() / Payments();
  state.counters["post ms"] = postMs / state.iterations() / Payments();
  state.counters["bare commit ms"] = bareMs / state.iterations() / Payments();
  state.counters["post/bare"] = bareMs > 0 ? postMs / bareMs : 0;
  state.counters["floor ms"] = floorMs / state.iterations() / Payments();
  state.counters["floor/bare"] = bareMs > 0 ? floorMs / bareMs : 0;
  state.counters["floor client CPU ms"] = floorCpuMs / state.iterations() / Payments();
  state.counters["post server CPU ms"] = postServerMs / state.iterations() / Payments();
  state.counters["bare server CPU ms"] = bareServerMs / state.iterations() / Payments();
  state.counters["floor server CPU ms"] = floorServerMs / state.iterations() / Payments();
  state.counters["post WAL B"] = double(postWal) / state.iterations() / Payments();
  state.counters["bare WAL B"] = double(bareWal) / state.iterations() / Payments();
  state.SetLabel("each a commit to the disk (fsync on)");
}
BENCHMARK(BM_ServerPostVsBareCommit)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The value at fraction `q` of sorted values.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void BM_ServerEightCashiersPostingAtOnce(benchmark::State& state) {
  kvbench::BenchServer* server = ServerOrSkip(state);
  if (!server) return;
  const int kCashiers = 8;
  const int kCustomers = 1000;
  std::vector<double> times;
  double seconds = 0;  // the longest cashier's work, summed over the iterations
  int posted = 0, busy = 0, refused = 0, n = 0;
  for (auto _ : state) {
    const QString year = server->Year(QString::number(2100 + n++) + ".wtd");
    CKvDatabase db;
    if (!cashiers::MakeYear(year, &db, kCustomers)) {
      state.SkipWithError("the year could not be made");
      return;
    }
    cashiers::StartDay(&db, cashiers::kDates[0]);
    std::vector<std::unique_ptr<cashiers::Child>> children;
    for (int i = 0; i < kCashiers; ++i) {
      cashiers::ChildSpec spec{"post", year, QString::number(102 + i)};
      spec.seed = 100 + i;
      spec.operations = PaymentsPerCashier();
      spec.customers = kCustomers;
      spec.dates = 1;
      spec.deletes = 0;
      spec.typing = 0;
      children.push_back(std::make_unique<cashiers::Child>(spec, QStringList()));
    }
    double longest = 0;
    for (auto& child : children) {
      if (!child->Finish(600000)) {
        state.SkipWithError(qPrintable("a cashier failed: " + child->Output()));
        return;
      }
      for (const QString& took : child->Lines("took")) times.push_back(took.toDouble() / 1000.0);
      const QStringList tally = child->Lines("tally").value(0).split(' ');
      posted += tally.value(0).toInt();
      busy += tally.value(2).toInt();
      longest = std::max(longest, tally.value(3).toDouble() / 1000.0);
      refused += int(child->Lines("refused").size());
    }
    seconds += longest;
    const QStringList failures = cashiers::CheckYear(&db, kCustomers, {});
    if (!failures.isEmpty()) state.SkipWithError(qPrintable("the year is not whole: " + failures.join("; ")));
    if (QueryLong(&db, "Select Count(*) From PDS") != posted) state.SkipWithError("payments lost or doubled");
  }
  state.counters["postings"] = posted;
  state.counters["p50 ms"] = Quantile(times, 0.50);
  state.counters["p99 ms"] = Quantile(times, 0.99);
  state.counters["max ms"] = Quantile(times, 1.0);
  state.counters["postings/s"] = seconds > 0 ? posted / seconds : 0;
  state.counters["refused"] = refused;
  state.counters["busy"] = busy;
  state.SetLabel("8 processes, each commit to the disk (fsync on)");
}
BENCHMARK(BM_ServerEightCashiersPostingAtOnce)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// The fee lists on a server year over a local socket beside the same lists
// on a year file, in one run: 100,000 customers and 1,200,000 payments
// (--full; a tenth by default), the arrears list to a cut-off month, a
// month's and the whole year's payment detail sheet and one customer's
// ledger, each opened up to its first screen of rows and its total row.
// Each iteration opens the list on the file and then on the server; the
// statements an opening sends to the server are counted, on this year and
// on a year of half its customers: a list sends as many on either (a round
// trip each on a network), however many rows it lists.
#include <benchmark/benchmark.h>

#include "benchserver.h"
#include "feelistsyear.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtlists.h"

namespace {

// The server's years of the lists, made once for the whole run: the big one
// and the one of half its customers. The program makes the year and its
// tables; the rows, the same as the file's, the server puts in itself (an
// INSERT … SELECT per month, in the file's order): a row at a time through
// the bulk statement would take the run's time. The payments by day are
// summed once at the end, all of them, as the program makes them for a
// year that has none (the year's triggers wait meanwhile).
QString ServerListsYear(kvbench::BenchServer* server, bool half) {
  static QString made[2];
  QString& location = made[half ? 1 : 0];
  if (!location.isEmpty()) return location;
  const QString name = half ? "lists-half.wtd" : "lists.wtd";
  const QString candidate = server->Year(name);
  {
    kvbench::FeeListsApp app;
    CKvDatabase db;
    if (!CreateDataFile(&db, candidate)) return QString();
    kvbench::FillFeeListsYear(&app, &db, 0);
  }
  const QByteArray last = QByteArray::number((half ? kvbench::FeeListsCustomers() / 2 : kvbench::FeeListsCustomers()) - 1);
  QList<QByteArray> sql{
      "SET search_path TO \"" + name.toUtf8() + "\"",
      "INSERT INTO kh(kno,na,pid,tel,adr,lb,t0,t1,xh,nu) SELECT lpad(i::text,6,'0'),'客户名称','','88880000',"
      "'城关镇人民路',(i%9+1)::text,'202512','2026'||lpad((i%12+1)::text,2,'0'),"
      "CASE WHEN i%50=0 THEN '1' ELSE '0' END,1 FROM generate_series(0," + last + ") i ORDER BY i",
      "ALTER TABLE pds DISABLE TRIGGER USER"};
  for (int m = 1; m <= 12; ++m) {
    const QByteArray month = "'2026" + QByteArray::number(m).rightJustified(2, '0') + "'";
    sql << "INSERT INTO pds(kno,lb,opr,sfdw,t,t0,t1,nu,mn,my,zn,ncs,dcs) SELECT lpad(i::text,6,'0'),"
           "(i%9+1)::text,'101','01'," + month + "||lpad((i%28+1)::text,2,'0')," + month + "," + month +
           ",1,1,15,0.5,'1101000','0.090000 0.000000' FROM generate_series(0," + last + ") i ORDER BY i%28,i";
  }
  sql << "INSERT INTO kv__pdsday(t,sfdw,lb,opr,cnt,nu,mn,my,zn,myzn) SELECT t,sfdw,lb,opr,count(*),sum(nu),sum(mn),"
         "sum(my),sum(zn),sum(my+zn) FROM pds GROUP BY t,sfdw,lb,opr ORDER BY t,sfdw,lb,opr"
      << "UPDATE kv__pdsdayto SET w = (SELECT max(kv_rowid) FROM pds)"
      << "ALTER TABLE pds ENABLE TRIGGER USER";
  // Vacuumed and with fresh statistics, as the server's autovacuum keeps a
  // year that has been in use for a while. The session's counts of the rows
  // it wrote reach the server's statistics first: counted after the vacuum,
  // they sent autovacuum over the year again, in the middle of the measured
  // openings.
  sql << "SELECT pg_stat_force_next_flush()" << "VACUUM ANALYZE";
  PGconn* raw = server->Raw();
  bool filled = true;
  for (const QByteArray& statement : sql) filled = filled && kvbench::BenchServer::Exec(raw, statement);
  PQfinish(raw);
  if (!filled) return QString();
  location = candidate;
  return location;
}

// Statements one opening of a prepared list sends.
template <typename Doc>
int StatementsOfAnOpening(CKvDatabase* db, Doc* doc) {
  int statements = 0;
  KvWatchStatements(db, {[&](const QString&) { ++statements; }, {}});
  kvbench::OpenFeeList(doc);
  KvWatchStatements(db, {});
  return statements;
}

template <typename Doc, typename Setup>
void ServerBesideFile(benchmark::State& state, int moduleId, Setup setup) {
  kvbench::BenchServer* server = kvbench::BenchServer::Get();
  if (!server) {
    state.SkipWithError(qPrintable(kvbench::BenchServer::Why()));
    return;
  }
  kvbench::FeeListsApp app;
  const QString file = kvbench::FeeListsFile();
  const QString big = ServerListsYear(server, false), half = ServerListsYear(server, true);
  CKvDatabase fileDb, serverDb, halfDb;
  if (big.isEmpty() || half.isEmpty() || !OpenDataFile(&fileDb, file) || !OpenDataFile(&serverDb, big) ||
      !OpenDataFile(&halfDb, half)) {
    state.SkipWithError("the years could not be made");
    return;
  }
  Doc onFile, onServer, onHalf;
  kvbench::PrepareFeeList(&onFile, &fileDb, moduleId, setup);
  kvbench::PrepareFeeList(&onServer, &serverDb, moduleId, setup);
  kvbench::PrepareFeeList(&onHalf, &halfDb, moduleId, setup);
  // The first opening of each warms the caches of both engines.
  kvbench::OpenFeeList(&onFile);
  const int statements = StatementsOfAnOpening(&serverDb, &onServer);
  const int halfStatements = StatementsOfAnOpening(&halfDb, &onHalf);
  double fileMs = 0, serverMs = 0;
  int fileRows = 0, serverRows = 0;
  for (auto _ : state) {
    const kvbench::ListOpening f = kvbench::OpenFeeList(&onFile);
    const kvbench::ListOpening s = kvbench::OpenFeeList(&onServer);
    fileMs += f.Ms();
    serverMs += s.Ms();
    fileRows = f.rows;
    serverRows = s.rows;
  }
  if (fileRows != serverRows) state.SkipWithError("the engines list different rows");
  state.counters["rows"] = serverRows;
  kvbench::CountServerBesideFile(state, fileMs, serverMs);
  state.counters["statements"] = statements;
  state.counters["stmts half"] = halfStatements;
}

void BM_ServerFeeArrearsListToCutoff(benchmark::State& state) {
  ServerBesideFile<CWtQfDoc>(state, 223, [](CWtQfDoc& d) { d.m_strCutoff = "202612"; });
}
BENCHMARK(BM_ServerFeeArrearsListToCutoff)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_ServerFeeDetailSheetOfAMonth(benchmark::State& state) {
  ServerBesideFile<CWtSheetDoc>(state, 222, [](CWtSheetDoc& d) {
    d.m_strFrom = "0301";
    d.m_strTo = "0331";
  });
}
BENCHMARK(BM_ServerFeeDetailSheetOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_ServerFeeDetailSheetOfTheYear(benchmark::State& state) {
  ServerBesideFile<CWtSheetDoc>(state, 222, [](CWtSheetDoc& d) {
    d.m_strFrom = "0101";
    d.m_strTo = "1231";
  });
}
BENCHMARK(BM_ServerFeeDetailSheetOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_ServerFeeCustomerLedger(benchmark::State& state) {
  ServerBesideFile<CWtBookDoc>(state, 221, [](CWtBookDoc& d) { d.m_customer.m_sKno = "000042"; });
}
BENCHMARK(BM_ServerFeeCustomerLedger)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

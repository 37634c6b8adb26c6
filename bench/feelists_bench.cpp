// The fee lists and the fee formula functions on a yearly file of 100,000
// customers and 1,200,000 payments (--full; a tenth by default): opening the arrears list to a cut-off
// month, a month's and a whole year's payment detail sheet, one customer's
// ledger (each up to its first screen of rows and its total row), and wty()
// over the year.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>

#include "benchsize.h"
#include "feelistsyear.h"
#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtdatatype.h"
#include "fee/wtlists.h"
#include "forms/kvformtotals.h"
#include "formula/caculatechild.h"
#include "paymenttotals.h"
#include "rawsqlite.h"
#include "sqlite3.h"
#include "support/testsupport.h"

namespace {

using BenchApp = kvbench::FeeListsApp;

QString ListsFile() { return kvbench::FeeListsFile(); }

// The same file as it was before the payments by day, with the totals
// index in their place: the yardstick of what they gain.
QString ListsFileWithTotalsIndexInstead() {
  static QString path;
  if (!path.isEmpty()) return path;
  const QString copy = kvtest::NewTempDir("lists-bench-old") + "/2026.wtd";
  if (!QFile::copy(ListsFile(), copy)) return QString();
  CKvDatabase db;
  if (!OpenDataFile(&db, copy)) return QString();
  kvbench::MakePaymentFileAsBefore(&db, true);
  path = copy;
  return path;
}

template <typename Doc, typename Setup>
void OpenList(benchmark::State& state, int moduleId, Setup setup, const QString& path = ListsFile()) {
  BenchApp app;
  CKvDatabase db;
  if (!OpenDataFile(&db, path)) {
    state.SkipWithError("no data file");
    return;
  }
  Doc doc;
  kvbench::PrepareFeeList(&doc, &db, moduleId, setup);
  int rows = 0;
  double loadMs = 0, screenMs = 0, totalMs = 0;
  for (auto _ : state) {
    const kvbench::ListOpening o = kvbench::OpenFeeList(&doc);
    rows = o.rows;
    loadMs += o.loadMs;
    screenMs += o.screenMs;
    totalMs += o.totalMs;
  }
  state.counters["rows"] = rows;
  // Where the time goes: the count, the first screen, the total row.
  state.counters["load ms"] = loadMs / state.iterations();
  state.counters["screen ms"] = screenMs / state.iterations();
  state.counters["total row ms"] = totalMs / state.iterations();
}

void BM_FeeArrearsListToCutoff(benchmark::State& state) {
  OpenList<CWtQfDoc>(state, 223, [](CWtQfDoc& d) { d.m_strCutoff = "202612"; });
}
BENCHMARK(BM_FeeArrearsListToCutoff)->Unit(benchmark::kMillisecond);

void BM_FeeDetailSheetOfAMonth(benchmark::State& state) {
  OpenList<CWtSheetDoc>(state, 222, [](CWtSheetDoc& d) {
    d.m_strFrom = "0301";
    d.m_strTo = "0331";
  });
}
BENCHMARK(BM_FeeDetailSheetOfAMonth)->Unit(benchmark::kMillisecond);

void BM_FeeDetailSheetOfTheYear(benchmark::State& state) {
  OpenList<CWtSheetDoc>(state, 222, [](CWtSheetDoc& d) {
    d.m_strFrom = "0101";
    d.m_strTo = "1231";
  });
}
BENCHMARK(BM_FeeDetailSheetOfTheYear)->Unit(benchmark::kMillisecond);

void BM_FeeDetailSheetOfTheYearWithTotalsIndexInstead(benchmark::State& state) {
  OpenList<CWtSheetDoc>(
      state, 222,
      [](CWtSheetDoc& d) {
        d.m_strFrom = "0101";
        d.m_strTo = "1231";
      },
      ListsFileWithTotalsIndexInstead());
}
BENCHMARK(BM_FeeDetailSheetOfTheYearWithTotalsIndexInstead)->Unit(benchmark::kMillisecond);

void BM_FeeCustomerLedger(benchmark::State& state) {
  OpenList<CWtBookDoc>(state, 221, [](CWtBookDoc& d) { d.m_customer.m_sKno = "054321"; });
}
BENCHMARK(BM_FeeCustomerLedger)->Unit(benchmark::kMillisecond);

void BM_FeeWtyOverTheYear(benchmark::State& state) {
  const QString path = ListsFile();
  BenchApp app;
  CCaculateChild calc;
  calc.m_varTable.Add(CKvFormulaVar("#z", "\"" + path + "\"", CKvFormulaVar::TYPE_TEXT, ""));
  calc.Prepare();
  QString result;
  int type = 0;
  for (auto _ : state) {
    if (!calc.Calculate(result, type, "wty(,,,\"2026\")")) {
      state.SkipWithError("wty failed");
      return;
    }
  }
  state.counters["sum"] = result.toDouble();
}
BENCHMARK(BM_FeeWtyOverTheYear)->Unit(benchmark::kMillisecond);

// The yardsticks, run bare on the engine's own connection (prepared once):
// the statement wty(,,,"2026") runs (over the payments by day), the same
// sum over the payments through the totals index of the file as it was
// before, and straight through the table.
void BareYearSum(benchmark::State& state, const char* from, const QString& path = ListsFile()) {
  kvbench::RawConnection raw;
  if (!raw.Open(path)) {
    state.SkipWithError(raw.Error());
    return;
  }
  const QByteArray sql =
      kvjet::Translate(QStringLiteral("Select iif(Count(*)>0,Sum(MY),0) From %1 Where T>='2026' And T<'2027'")
                           .arg(QLatin1String(from)))
          .toUtf8();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(raw.Db(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(raw.Db()));
    return;
  }
  double sum = 0;
  for (auto _ : state) {
    if (sqlite3_step(stmt) != SQLITE_ROW) state.SkipWithError(sqlite3_errmsg(raw.Db()));
    sum = sqlite3_column_double(stmt, 0);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  state.counters["sum"] = sum;
}
void BM_FeeWtyOverTheYearBareQuery(benchmark::State& state) { BareYearSum(state, "kv__PDSDAY"); }
BENCHMARK(BM_FeeWtyOverTheYearBareQuery)->Unit(benchmark::kMillisecond);
void BM_FeeWtyOverTheYearBareTotalsIndex(benchmark::State& state) {
  BareYearSum(state, "PDS", ListsFileWithTotalsIndexInstead());
}
BENCHMARK(BM_FeeWtyOverTheYearBareTotalsIndex)->Unit(benchmark::kMillisecond);
void BM_FeeWtyOverTheYearBareTableScan(benchmark::State& state) { BareYearSum(state, "PDS Not Indexed"); }
BENCHMARK(BM_FeeWtyOverTheYearBareTableScan)->Unit(benchmark::kMillisecond);

}  // namespace

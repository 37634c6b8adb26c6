// Data layer: opening an encrypted data file, a single value over a large
// table, and copying a large table between two data files.
#include <benchmark/benchmark.h>

#include <QFile>

#include <memory>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "rawsqlite.h"
#include "support/testsupport.h"

namespace {

constexpr int kRows = 100000;
const char* kDdl = "Create Table P(KNO Char(10),T Char(8),OPR Char(3),SL Long,MY Double,ZN Double)";

// A source file with kRows payment-like rows, made once.
const QString& SourceFile() {
  static QString path;
  if (!path.isEmpty()) return path;
  SetDataFilePasswordsForProcess("bench-pw", "bench-prev", "bench-mig");
  path = kvtest::NewTempDir("bench") + "/src.wtd";
  CKvDatabase db;
  CreateDataFile(&db, path);
  db.Execute(kDdl);
  db.BeginTrans();
  for (int i = 0; i < kRows; ++i)
    db.Execute("Insert Into P(KNO,T,OPR,SL,MY,ZN) Values(?,?,?,?,?,?)",
               {QString::asprintf("%06d", i), QStringLiteral("20261214"), QStringLiteral("101"), i % 12 + 1,
                12.5 * (i % 7), 0.25 * (i % 3)});
  db.CommitTrans();
  return path;
}

QString FreshTarget(int n) {
  const QString path = kvtest::NewTempDir("bench-dst") + QString("/dst%1.wtd").arg(n);
  CKvDatabase db;
  CreateDataFile(&db, path);
  db.Execute(kDdl);
  return path;
}

void BM_OpenDataFile(benchmark::State& state) {
  const QString path = SourceFile();
  for (auto _ : state) {
    CKvDatabase db;
    benchmark::DoNotOptimize(OpenDataFile(&db, path));
  }
}
BENCHMARK(BM_OpenDataFile)->Unit(benchmark::kMillisecond);

void BM_QueryLongCount(benchmark::State& state) {
  CKvDatabase db;
  OpenDataFile(&db, SourceFile());
  for (auto _ : state) benchmark::DoNotOptimize(QueryLong(&db, "Select Count(*) From P Where SL>6"));
}
BENCHMARK(BM_QueryLongCount)->Unit(benchmark::kMillisecond);

void BM_QueryLongMaxVal(benchmark::State& state) {
  CKvDatabase db;
  OpenDataFile(&db, SourceFile());
  for (auto _ : state)
    benchmark::DoNotOptimize(QueryLong(&db, "Select iif(Count(*)>0,Val(Max(KNO)),0) From P"));
}
BENCHMARK(BM_QueryLongMaxVal)->Unit(benchmark::kMillisecond);

// Timed as the engine's yardstick below is timed: the destination opened and
// the source attached (a CKvCopyLink, whose key derivation the copy then
// reuses) before the clock runs, the rows counted and the files closed after.
void CopyRows(benchmark::State& state, bool withKey) {
  CKvDatabase src;
  OpenDataFile(&src, SourceFile());
  int n = 0;
  long copied = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto dst = std::make_unique<CKvDatabase>();
    OpenDataFile(dst.get(), FreshTarget(n++));
    auto link = std::make_unique<CKvCopyLink>(&src, dst.get());
    state.ResumeTiming();
    const bool ok =
        withKey ? CopyTableRows(&src, dst.get(), "P", {}, {"KNO"}) : CopyTableRows(&src, dst.get(), "P");
    state.PauseTiming();
    if (!ok) state.SkipWithError("copy failed");
    copied = QueryLong(dst.get(), "Select Count(*) From P");
    if (copied != kRows) state.SkipWithError("rows missing");
    link.reset();
    dst.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * copied);
}

void BM_CopyTableRows(benchmark::State& state) { CopyRows(state, false); }
void BM_CopyTableRowsWithKey(benchmark::State& state) { CopyRows(state, true); }
BENCHMARK(BM_CopyTableRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTableRowsWithKey)->Unit(benchmark::kMillisecond);

// What SQLite itself does for the same copy between two attached encrypted
// files, on a connection of the engine's own keyed as the data layer keys
// (same functions, collation, checks and cache size).
void BM_SqliteInsertSelectAttached(benchmark::State& state) {
  const QString source = SourceFile();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString target = FreshTarget(1000 + n++);
    kvbench::RawConnection dst;
    if (!dst.Open(target, "bench-pw") || !dst.Attach(source, "s", "bench-pw")) {
      state.SkipWithError(dst.Error());
      break;
    }
    state.ResumeTiming();
    if (!dst.Exec("BEGIN; INSERT INTO main.P SELECT * FROM s.P; COMMIT;")) {
      state.SkipWithError(dst.Error());
      break;
    }
    state.PauseTiming();
    if (dst.Count("main.P") != kRows) {
      state.SkipWithError("rows missing");
      break;
    }
    dst.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteInsertSelectAttached)->Unit(benchmark::kMillisecond);

}  // namespace

// Compaction of a yearly file whose largest table holds a million rows
// (--full; a tenth by default),
// beside the engine's own export of the same file into a new keyed file
// (sqlcipher_export), in one run.
#include <benchmark/benchmark.h>

#include "benchsize.h"

#include <QFile>
#include <QFileInfo>

#include "app/kvaccountset.h"
#include "app/kvsyscmds.h"
#include "app/yearfixture.h"
#include "data/kvdbhelpers.h"
#include "framework/kvmessagebox.h"
#include "rawsqlite.h"

namespace {

int Rows() { return kvbench::Scaled(1000000); }

struct CompactFixture {
  yeartest::TestApp app;
  QString dir = kvtest::NewTempDir("bench-compact");
  QString path;
  CompactFixture() {
    KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_OK); });
    path = yeartest::MakeYearFile(app, dir, 2016);
    CKvDatabase db;
    OpenDataFile(&db, path);
    db.BeginTrans();
    for (int i = 0; i < Rows(); ++i)
      db.Execute("Insert Into PDS(OPR,JE) Values(?,?)", {QString::number(100 + i % 900), 12.5 * (i % 7)});
    db.CommitTrans();
  }
};

CompactFixture& Fixture() {
  static CompactFixture f;
  return f;
}

void BM_CompactMillionRows(benchmark::State& state) {
  CompactFixture& f = Fixture();
  for (auto _ : state) {
    const KvCompactResult r = KvCompactFile(f.path, [&f](CKvDatabase* db) { f.app.CreateSystemTables(db); });
    if (!r.ok) {
      state.SkipWithError("compaction failed");
      break;
    }
    state.PauseTiming();
    CKvDatabase db;
    if (!OpenDataFile(&db, f.path) || QueryLong(&db, "Select Count(*) From PDS") != Rows()) {
      state.SkipWithError("rows missing");
      break;
    }
    db.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Rows());
  state.counters["bytes"] = double(QFileInfo(f.path).size());
}
BENCHMARK(BM_CompactMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The engine's export on a connection of its own, keyed as the data layer
// keys its files, with the program's SQL functions (the text-width checks
// of the tables call one) and the layer's cache size.
void BM_SqlcipherExportMillionRows(benchmark::State& state) {
  CompactFixture& f = Fixture();
  const QString copy = f.path + "_export";
  for (auto _ : state) {
    QFile::remove(copy);
    kvbench::RawConnection db;
    if (!db.Open(f.path, QString(), true) || !db.Attach(copy, "copy") ||
        !db.Exec("SELECT sqlcipher_export('copy'); DETACH DATABASE copy;")) {
      state.SkipWithError(db.Error());
      break;
    }
    db.Close();
    state.PauseTiming();
    kvbench::RawConnection check;
    if (!check.Open(copy) || check.Count("PDS") != Rows()) {
      state.SkipWithError("the export lacks rows");
      break;
    }
    check.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Rows());
  state.counters["bytes"] = double(QFileInfo(copy).size());
  QFile::remove(copy);
}
BENCHMARK(BM_SqlcipherExportMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

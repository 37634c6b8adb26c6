// Backup archive: unloading and restoring a yearly file whose largest table
// holds a million rows (--full; a tenth by default), beside the data layer's
// bulk copy of the same rows.
#include <benchmark/benchmark.h>

#include "benchsize.h"

#include <QFile>

#include "app/kvaccountset.h"
#include "app/kvmdbbak.h"
#include "app/yearfixture.h"
#include "data/kvdbhelpers.h"
#include "framework/kvmessagebox.h"

namespace {

int Rows() { return kvbench::Scaled(1000000); }

struct BackupFixture {
  yeartest::TestApp app;
  QString dir = kvtest::NewTempDir("bench-bak");
  QString path;
  QString archive;
  BackupFixture() {
    KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_YES); });
    path = yeartest::MakeYearFile(app, dir, 2016);
    app.GetAccountSet()->Open(path, "101", false, "wtd");
    CKvDatabase* db = app.GetYearDatabase();
    db->BeginTrans();
    for (int i = 0; i < Rows(); ++i)
      db->Execute("Insert Into PDS(OPR,JE) Values(?,?)", {QString::number(100 + i % 900), 12.5 * (i % 7)});
    db->CommitTrans();
    archive = dir + "/2016.wtd.bak";
  }
};

BackupFixture& Fixture() {
  static BackupFixture f;
  return f;
}

void BM_BackupMillionRows(benchmark::State& state) {
  BackupFixture& f = Fixture();
  for (auto _ : state) {
    CKvMDBBak bak(f.app.GetYearDatabase());
    if (!bak.Backup(f.archive)) state.SkipWithError("backup failed");
  }
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_BackupMillionRows)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RestoreMillionRows(benchmark::State& state) {
  BackupFixture& f = Fixture();
  if (!QFile::exists(f.archive)) CKvMDBBak(f.app.GetYearDatabase()).Backup(f.archive);
  for (auto _ : state) {
    CKvMDBBak bak(f.app.GetYearDatabase());
    if (!bak.Restore(f.archive, CKvMDBBak::modeRestoreYear)) state.SkipWithError("restore failed");
  }
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_RestoreMillionRows)->Unit(benchmark::kMillisecond)->Iterations(2);

// The engine-side yardstick: the same rows copied table to table. Each copy
// goes to a new file that is removed once measured, so that repetitions (and
// every iteration) start from the same state.
void BM_BulkCopyMillionRows(benchmark::State& state) {
  BackupFixture& f = Fixture();
  const QString copy = f.dir + "/copy.wtd";
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(copy);
    CKvDatabase dst;
    if (!CreateDataFile(&dst, copy)) {
      state.SkipWithError("the copy's file could not be made");
      break;
    }
    dst.Execute("Create Table PDS(OPR Char(3),JE Double)");
    state.ResumeTiming();
    const bool ok = CopyTableRows(f.app.GetYearDatabase(), &dst, "PDS");
    state.PauseTiming();
    dst.Close();
    QFile::remove(copy);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("copy failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * Rows());
}
BENCHMARK(BM_BulkCopyMillionRows)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

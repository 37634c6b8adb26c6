// Compaction of a yearly file whose largest table holds a million rows,
// beside the engine's own export of the same file into a new keyed file
// (sqlcipher_export), in one run.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include "app/kvaccountset.h"
#include "app/kvsyscmds.h"
#include "app/yearfixture.h"
#include "data/jetsql.h"
#include "data/kvdbhelpers.h"
#include "framework/kvmessagebox.h"

namespace {

constexpr int kRows = 1000000;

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
    for (int i = 0; i < kRows; ++i)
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
    if (!r.ok) state.SkipWithError("compaction failed");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["bytes"] = double(QFileInfo(f.path).size());
}
BENCHMARK(BM_CompactMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The engine's export on a connection of its own, keyed as the data layer
// keys its files, with the program's SQL functions (the text-width checks
// of the tables call one).
void BM_SqlcipherExportMillionRows(benchmark::State& state) {
  CompactFixture& f = Fixture();
  const QByteArray key = GetCurrentDataFilePassword().toUtf8();
  const QString copy = f.path + "_export";
  for (auto _ : state) {
    QFile::remove(copy);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(f.path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      state.SkipWithError("open failed");
      break;
    }
    sqlite3_key(db, key.constData(), int(key.size()));
    kvjet::RegisterFunctions(db);
    QByteArray quotedKey = key;
    quotedKey.replace("'", "''");
    const QByteArray sql = "ATTACH DATABASE '" + QFile::encodeName(copy).replace("'", "''") + "' AS copy KEY '" +
                           quotedKey + "'; SELECT sqlcipher_export('copy'); DETACH DATABASE copy;";
    char* err = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
      state.SkipWithError(err ? err : "export failed");
      sqlite3_free(err);
    }
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["bytes"] = double(QFileInfo(copy).size());
  QFile::remove(copy);
}
BENCHMARK(BM_SqlcipherExportMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The log-in: from start-up to the log-in dialog on the screen, one whole
// log-in on a yearly data file, and one on a server year beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "app/kvaccountset.h"
#include "app/kvoperator.h"
#include "app/kvopendatadlg.h"
#include "app/kvwtapp.h"
#include "benchserver.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "framework/kvmessagebox.h"
#include "support/testsupport.h"
#include "util/kvpasswordwork.h"
#include "util/kvpathname.h"
#include "util/kvlocation.h"
#include "util/kvregkey.h"

namespace {

// Runs `fn` on the modal dialog that opens next.
void OnNextModal(std::function<void(QWidget*)> fn) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [fn, poll] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      fn(w);
      return;
    }
    QTimer::singleShot(0, *poll);
  };
  QTimer::singleShot(0, *poll);
}

QApplication& App() {
  static int argc = 1;
  static char name[] = "qcfee_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    kvtest::PrepareProcess();
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A remembered yearly file with a hundred folders beside it in the tree.
QString PrepareDataFolder() {
  static QString path;
  if (!path.isEmpty()) return path;
  const QString data = GetDefaultDataFolder();
  QDir().mkpath(data);
  for (int i = 0; i < 100; ++i) QDir().mkpath(data + QString("/f%1/g").arg(i));
  path = data + "/2026.wtd";
  CKvwtApp maker;
  maker.InitProductIdentity();
  CKvDatabase db;
  CreateDataFile(&db, path);
  maker.CreateSystemTables(&db);
  maker.InsertInitialRows(&db, 2026);
  return path;
}

// Start-up (settings database, identity, main frame, engine check, the
// remembered file tested) until the log-in dialog is shown; cancelled there.
void BM_StartupToLoginDialog(benchmark::State& state) {
  App();
  const QString path = PrepareDataFolder();
  KvSetMessageBoxHandler([](const KvMessageBoxCall& c) { return KvMessageBoxDefaultAnswer(c.type); });
  for (auto _ : state) {
    CKvwtApp app;
    app.GetAccountSet()->WriteLoginSettings(path, "101", "Kvwt", "A4.6", GetDefaultDataFolder(), 1, 0);
    QElapsedTimer t;
    qint64 shownAt = 0;
    OnNextModal([&](QWidget* w) {
      shownAt = t.nsecsElapsed();
      static_cast<CKvOpenDataDlg*>(w)->reject();
    });
    t.start();
    app.InitInstance({});
    state.SetIterationTime(static_cast<double>(shownAt) / 1e9);
    app.ExitInstance();
  }
  KvSetMessageBoxHandler({});
}
BENCHMARK(BM_StartupToLoginDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One log-in: the dialog on the remembered file, OK, every log-in step.
void BM_LoginOnYearFile(benchmark::State& state) {
  App();
  const QString path = PrepareDataFolder();
  KvSetMessageBoxHandler([](const KvMessageBoxCall& c) { return KvMessageBoxDefaultAnswer(c.type); });
  CKvwtApp app;
  app.GetAccountSet()->WriteLoginSettings(path, "101", "Kvwt", "A4.6", GetDefaultDataFolder(), 1, 0);
  auto answer = [](QWidget* w) {
    auto* dlg = static_cast<CKvOpenDataDlg*>(w);
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  };
  OnNextModal(answer);
  if (!app.InitInstance({})) state.SkipWithError("start-up failed");
  for (auto _ : state) {
    // As at start-up: nothing open, the remembered file and operator preset.
    app.GetAccountSet()->Close();
    OnNextModal(answer);
    if (!app.OpenDataFile(QString())) state.SkipWithError("log-in failed");
  }
  app.ExitInstance();
  KvSetMessageBoxHandler({});
}
BENCHMARK(BM_LoginOnYearFile)->Unit(benchmark::kMillisecond)->Iterations(10);

// A year on the benchmarks' server made as PrepareDataFolder makes the
// file. `param` is a libpq parameter of no effect on a local socket that
// names it apart: a connection left at rest by one locator never serves
// another, so that each log-in on a fresh one connects as a program just
// started does.
QString MakeServerYear(kvbench::BenchServer* server) {
  static QString made;
  if (!made.isEmpty()) return made;
  const QString location = server->Year("2026.wtd");
  CKvwtApp maker;
  maker.InitProductIdentity();
  CKvDatabase db;
  if (!CreateDataFile(&db, location)) return QString();
  maker.CreateSystemTables(&db);
  maker.InsertInitialRows(&db, 2026);
  made = location;
  return made;
}

QString Apart(const QString& location, int n) {
  CKvServerLocator loc;
  KvParseServerLocation(location, &loc);
  loc.params.append({QStringLiteral("keepalives_idle"), QString::number(100 + n)});
  return loc.ToString();
}

// One log-in on the year file beside one on the server year, in one run:
// the dialog on the remembered year, OK, every log-in step. On the server
// as the program's first log-in after its start (no connection of this
// process to that server yet) and as a log-in again. Counted: the
// connections each made to the server (the dialog's look at the year and
// the program's open share one; the year's log has its own).
void BM_LoginServerBesideFile(benchmark::State& state) {
  App();
  kvbench::BenchServer* server = kvbench::BenchServer::Get();
  if (!server) {
    state.SkipWithError(qPrintable(kvbench::BenchServer::Why()));
    return;
  }
  const QString path = PrepareDataFolder();
  const QString year = MakeServerYear(server);
  if (year.isEmpty()) {
    state.SkipWithError("the server year could not be made");
    return;
  }
  KvSetMessageBoxHandler([](const KvMessageBoxCall& c) { return KvMessageBoxDefaultAnswer(c.type); });
  CKvwtApp app;
  auto answer = [](QWidget* w) {
    auto* dlg = static_cast<CKvOpenDataDlg*>(w);
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  };
  app.GetAccountSet()->WriteLoginSettings(path, "101", "Kvwt", "A4.6", GetDefaultDataFolder(), 1, 0);
  OnNextModal(answer);
  if (!app.InitInstance({})) state.SkipWithError("start-up failed");
  // A log-in on `location` (from nothing open, the year and operator
  // remembered): its time in ms and the connections it made.
  auto logIn = [&](const QString& location, int* pConnections) {
    app.GetAccountSet()->Close();
    app.GetAccountSet()->WriteLoginSettings(location, "101", "Kvwt", "A4.6", GetDefaultDataFolder(), 1, 0);
    OnNextModal(answer);
    const int before = KvServerConnectionsMade();
    QElapsedTimer t;
    t.start();
    if (!app.OpenDataFile(QString())) state.SkipWithError("log-in failed");
    const double ms = t.nsecsElapsed() / 1e6;
    *pConnections = KvServerConnectionsMade() - before;
    return ms;
  };
  int connections = 0, firstConnections = 0, againConnections = 0;
  // The year's log is made on the server by the first log-in.
  logIn(Apart(year, 0), &connections);
  double fileMs = 0, firstMs = 0, againMs = 0;
  int n = 0;
  for (auto _ : state) {
    fileMs += logIn(path, &connections);
    const QString fresh = Apart(year, ++n);
    firstMs += logIn(fresh, &firstConnections);
    againMs += logIn(fresh, &againConnections);
  }
  app.ExitInstance();
  KvSetMessageBoxHandler({});
  kvbench::CountServerBesideFile(state, fileMs, firstMs, "server first ms", "first/file");
  state.counters["server again ms"] = againMs / state.iterations();
  state.counters["conns first"] = firstConnections;
  state.counters["conns again"] = againConnections;
}
BENCHMARK(BM_LoginServerBesideFile)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

// One password check at the program's work factor (the cost of a log-in's
// check, and of one guess from a copied file), beside the older one-round
// form it replaces.
static void BM_PasswordCheck(benchmark::State& state) {
  const int before = KvPasswordIterations();
  KvSetPasswordIterations(kKvPasswordIterations);
  const QString stored = state.range(0) ? CKvOperatorRec::MakeStoredPassword("a1b2c3")
                                        : "$S1$0123456789abcdef$" +
                                              QString::fromLatin1(QCryptographicHash::hash(
                                                  "0123456789abcdefa1b2c3", QCryptographicHash::Sha256).toHex());
  for (auto _ : state) benchmark::DoNotOptimize(CKvOperatorRec::CheckPassword(stored, "a1b2c3"));
  KvSetPasswordIterations(before);
  state.SetLabel(state.range(0) ? "PBKDF2-HMAC-SHA256" : "one SHA-256 round");
}
BENCHMARK(BM_PasswordCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

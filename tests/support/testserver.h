#pragma once
// Years on the private test server: scripts/test starts a PostgreSQL server
// of its own for the run (a unix socket in its temporary folder) and names
// it by QCFEE_TEST_PGHOST (the socket's folder), QCFEE_TEST_PGPORT and
// QCFEE_TEST_PGUSER (a superuser of that server).
//
// A test executable runs on the server when QCFEE_TEST_ENGINE is "server"
// (CTest runs each executable that touches a year once per engine): then
// YearLocation gives a locator into a fresh database of the test case
// (made when first asked, dropped when the case ends), owned by a role
// that is no superuser, as an office's own role. On the file engine it
// gives the path of a file in the folder, as the tests always made them.
#include <QString>

class QProcess;

namespace kvtest {

// Whether the environment names a test server; why not, when it does not.
bool TestServerConfigured(QString* pWhy = nullptr);
// Whether this run keeps its years on the test server.
bool YearsOnServer();
// Where a test keeps its year (or log) named `name` ("2026.wtd"): a file in
// `dir`, or, in a run on the server, that name on the current test case's
// database.
QString YearLocation(const QString& dir, const QString& name);
// The server's locator of `name` in the current test case's database,
// whatever the run's engine (the test server must be configured).
QString ServerYearLocation(const QString& name);
// The current case's database, as a server locator without a year.
QString ServerOfThisTest();
// Runs one statement on the current case's database as its owner (libpq
// directly: setting a scene the program cannot make); false on failure.
bool ServerExec(const QString& sql);
// The same as the test server's administrator, on its own database (roles,
// the server's own settings); false on failure.
bool ServerAdminExec(const QString& sql);
// The first value of one query on the current case's database, as its
// owner (libpq directly: looking at the server as another PC sees it);
// empty on failure.
QString ServerQuery(const QString& sql);
// Stops and starts the whole test server (for the faults of a server that
// went away); false when it cannot.
bool StopTestServer();
bool StartTestServer();

// Another program holding a year, as another PC logged in to it: the test
// executable itself started again (its main sees the argument), which opens
// `location` through the data layer and holds it until it is stopped.
// `alone`: it holds it for exclusive work (a restore on another PC).
// `key`: the year file's password where it is not the program's own (it
// reaches the holder through its environment, never its arguments).
// False when it could not take the year within 30 s.
// The holder's environment variable that carries `key`.
extern const char kHoldKeyVar[];
bool StartYearHolder(QProcess* holder, const QString& location, bool alone = false, const QString& key = QString());
// Stops it (closing its hold).
void StopYearHolder(QProcess* holder);
// The test main's side: runs the holder when the arguments ask for one (and
// then exits with its result); false otherwise.
bool RunYearHolderIfAsked(int argc, char** argv, int* pExit);

// Drops the current case's database (the test main's listener calls it at
// each case's end).
void DropServerOfThisTest();

}  // namespace kvtest

// Skips a test that needs the test server when none is configured.
#define KV_NEED_TEST_SERVER()                                                 \
  do {                                                                        \
    QString why_;                                                             \
    if (!kvtest::TestServerConfigured(&why_)) GTEST_SKIP() << why_.toStdString(); \
  } while (0)
// Skips a test of the file engine alone (a file's permissions, its bytes on
// the disk) in a run on the server.
#define KV_FILE_ENGINE_ONLY(reason)                                      \
  do {                                                                   \
    if (kvtest::YearsOnServer()) GTEST_SKIP() << "file engine only: " << reason; \
  } while (0)

#include "support/testserver.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>

#include <libpq-fe.h>
#include <unistd.h>

#include "util/kvlocation.h"

namespace kvtest {

namespace {

QByteArray Env(const char* name) { return qgetenv(name); }

// The role the test years belong to.
constexpr char kRole[] = "qcfee_office";

PGconn* ConnectAs(const QByteArray& user, const QByteArray& db) {
  QByteArray info = "host='" + Env("QCFEE_TEST_PGHOST") + "' user='" + user + "' dbname='" + db + "' connect_timeout=10";
  if (!Env("QCFEE_TEST_PGPORT").isEmpty()) info += " port='" + Env("QCFEE_TEST_PGPORT") + "'";
  PGconn* c = PQconnectdb(info.constData());
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  return c;
}

bool Run(PGconn* c, const QByteArray& sql) {
  PGresult* r = PQexec(c, sql.constData());
  const ExecStatusType st = PQresultStatus(r);
  PQclear(r);
  return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

struct CaseDatabase {
  QByteArray name;  // empty: none made for the current case
  int serial = 0;
};

CaseDatabase& Current() {
  static CaseDatabase db;
  return db;
}

// The current case's database, made on first use.
QByteArray CaseDatabaseName() {
  CaseDatabase& c = Current();
  if (!c.name.isEmpty()) return c.name;
  const QByteArray name = "qcfee_t" + QByteArray::number(::getpid()) + "_" + QByteArray::number(++c.serial);
  PGconn* admin = ConnectAs(Env("QCFEE_TEST_PGUSER"), "postgres");
  // Test processes run side by side: the role may come from another.
  Run(admin, QByteArray("CREATE ROLE ") + kRole + " LOGIN NOSUPERUSER");
  // A database locale that folds more than ASCII: the engine's compares
  // must keep to ASCII whatever the database's locale does. Copied as
  // files: writing the template's pages to the log, the server's default,
  // costs each case a quarter of a second.
  Run(admin, "CREATE DATABASE " + name + " OWNER " + kRole +
                 " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8' STRATEGY FILE_COPY");
  PQfinish(admin);
  c.name = name;
  return name;
}

CKvServerLocator LocatorOf(const QString& name) {
  CKvServerLocator loc;
  loc.user = QString::fromLatin1(kRole);
  loc.database = QString::fromUtf8(CaseDatabaseName());
  loc.name = name;
  // The socket's folder and port in the locator's own places, as a server
  // added by host and port is written.
  loc.host = QString::fromUtf8(Env("QCFEE_TEST_PGHOST"));
  loc.port = Env("QCFEE_TEST_PGPORT").toInt();
  return loc;
}

QString ServerCtl(const char* action) {
  // scripts/test names the server's data folder and how to run its tools.
  return QString::fromUtf8(Env("QCFEE_TEST_PGCTL")) + u' ' + QLatin1String(action);
}

}  // namespace

bool TestServerConfigured(QString* pWhy) {
  if (!Env("QCFEE_TEST_PGHOST").isEmpty() && !Env("QCFEE_TEST_PGUSER").isEmpty()) return true;
  if (pWhy) *pWhy = QStringLiteral("no test server: QCFEE_TEST_PGHOST and QCFEE_TEST_PGUSER are not set (scripts/test sets them)");
  return false;
}

bool YearsOnServer() { return Env("QCFEE_TEST_ENGINE") == "server" && TestServerConfigured(); }

QString YearLocation(const QString& dir, const QString& name) {
  if (YearsOnServer()) return ServerYearLocation(name);
  return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

QString ServerYearLocation(const QString& name) { return LocatorOf(name).ToString(); }

QString ServerOfThisTest() { return LocatorOf(QString()).ToString(); }

bool ServerExec(const QString& sql) {
  PGconn* c = ConnectAs(kRole, CaseDatabaseName());
  const bool ok = PQstatus(c) == CONNECTION_OK && Run(c, sql.toUtf8());
  PQfinish(c);
  return ok;
}

bool ServerAdminExec(const QString& sql) {
  PGconn* c = ConnectAs(Env("QCFEE_TEST_PGUSER"), "postgres");
  const bool ok = PQstatus(c) == CONNECTION_OK && Run(c, sql.toUtf8());
  PQfinish(c);
  return ok;
}

QString ServerQuery(const QString& sql) {
  PGconn* c = ConnectAs(kRole, CaseDatabaseName());
  QString value;
  if (PQstatus(c) == CONNECTION_OK) {
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) value = QString::fromUtf8(PQgetvalue(r, 0, 0));
    PQclear(r);
  }
  PQfinish(c);
  return value;
}

void DropServerOfThisTest() {
  CaseDatabase& c = Current();
  if (c.name.isEmpty()) return;
  PGconn* admin = ConnectAs(Env("QCFEE_TEST_PGUSER"), "postgres");
  Run(admin, "DROP DATABASE IF EXISTS " + c.name + " WITH (FORCE)");
  PQfinish(admin);
  c.name.clear();
}

namespace {
constexpr char kHoldArg[] = "--kv-hold-year=";
constexpr char kHoldAloneArg[] = "--kv-hold-year-alone=";
}  // namespace

const char kHoldKeyVar[] = "QCFEE_TEST_HOLD_KEY";

bool StartYearHolder(QProcess* holder, const QString& location, bool alone, const QString& key) {
  holder->setProcessChannelMode(QProcess::SeparateChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QString::fromLatin1(kHoldKeyVar));
  if (!key.isEmpty()) env.insert(QString::fromLatin1(kHoldKeyVar), key);
  holder->setProcessEnvironment(env);
  holder->start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(alone ? kHoldAloneArg : kHoldArg) + location});
  if (!holder->waitForStarted(10000)) return false;
  QByteArray out;
  while (!out.contains('\n') && holder->waitForReadyRead(30000)) out += holder->readAllStandardOutput();
  return out.startsWith("held");
}

void StopYearHolder(QProcess* holder) {
  holder->closeWriteChannel();  // the holder ends when its input does
  if (!holder->waitForFinished(10000)) {
    holder->kill();
    holder->waitForFinished(10000);
  }
}

bool StopTestServer() {
  if (Env("QCFEE_TEST_PGCTL").isEmpty()) return false;
  return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), ServerCtl("stop")}) == 0;
}

bool StartTestServer() {
  if (Env("QCFEE_TEST_PGCTL").isEmpty()) return false;
  return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), ServerCtl("start")}) == 0;
}

}  // namespace kvtest

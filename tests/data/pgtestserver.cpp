/*
 * Runs Jet statements on a PostgreSQL server for the tests and turns the answers into values that
 * can be compared. The first PgTestServer of the process creates a database named after the
 * process id; later ones share it, each with its own connection and schema. A Jet statement goes
 * through the translator, has its parameters turned into texts by Params, and has its result read
 * back by ReadValue. The database has to stand before a connection as the office role is possible,
 * and it is dropped at process exit.
 */
#include "pgtestserver.h"

#include <QCoreApplication>
#include <QDateTime>

#include <libpq-fe.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "data/kvdatabase.h"
#include "util/kvclock.h"
#include "util/kvnumtext.h"

namespace kvtest {

namespace {

// The role the years belong to: no superuser, as an office's own role.
constexpr char kRole[] = "qcfee_office";

QByteArray Env(const char* name) { return qgetenv(name); }

QByteArray ConnInfo(const QByteArray& user, const QByteArray& db) {
  QByteArray info = "host='" + Env("QCFEE_TEST_PGHOST") + "' user='" + user + "' dbname='" + db + "'";
  // Without a port in the environment the entry is left out, and libpq falls back to its own
  // default.
  if (!Env("QCFEE_TEST_PGPORT").isEmpty()) info += " port='" + Env("QCFEE_TEST_PGPORT") + "'";
  return info + " connect_timeout=10";
}

// Reads the message kept on the connection, not on a result, so call it before another command on
// c replaces that message.
[[noreturn]] void Fail(pg_conn* c, const QString& what) {
  throw std::runtime_error((what + QStringLiteral(": ") + QString::fromUtf8(PQerrorMessage(c)).trimmed()).toStdString());
}

pg_conn* Connect(const QByteArray& user, const QByteArray& db) {
  pg_conn* c = PQconnectdb(ConnInfo(user, db).constData());
  if (PQstatus(c) != CONNECTION_OK) {
    // The message belongs to the connection: copy it before PQfinish frees it. A failed connection
    // still has to be finished.
    const std::string msg = PQerrorMessage(c);
    PQfinish(c);
    throw std::runtime_error("connect: " + msg);
  }
  PQsetClientEncoding(c, "UTF8");
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);  // the server's notices of cascades
  return c;
}

// Runs one command and drops its rows. With ignoreFailure a server error is swallowed, which suits
// clean-up and things that may exist already; otherwise it throws with the first 200 bytes of the
// SQL.
void Run(pg_conn* c, const QByteArray& sql, bool ignoreFailure = false) {
  PGresult* r = PQexec(c, sql.constData());
  const ExecStatusType st = PQresultStatus(r);
  const QString msg = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
  PQclear(r);
  if (!ignoreFailure && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
    throw std::runtime_error((QString::fromUtf8(sql.left(200)) + QStringLiteral(": ") + msg).toStdString());
}

// The process id keeps test processes running side by side in databases of their own, and gives
// creation and drop the same name.
QByteArray DatabaseName() { return "qcfee_test_" + QByteArray::number(::getpid()); }

// The database of this process: made once, dropped when the process ends.
struct ProcessDatabase {
  ProcessDatabase() {
    pg_conn* admin = Connect(Env("QCFEE_TEST_PGUSER"), "postgres");
    // Test processes run side by side: the role may come from another.
    Run(admin, QByteArray("CREATE ROLE ") + kRole + " LOGIN NOSUPERUSER", true);
    // A database locale that folds more than ASCII: the dialect's compares
    // must keep to ASCII whatever the database's locale does.
    Run(admin, "CREATE DATABASE " + DatabaseName() + " OWNER " + kRole +
                   " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'");
    PQfinish(admin);
    // Connects anew as the office role, so that what ServerDatabaseSql creates belongs to that
    // role and not to the administrator.
    pg_conn* owner = Connect(kRole, DatabaseName());
    for (const QString& sql : kvjet::ServerDatabaseSql()) Run(owner, sql.toUtf8());
    PQfinish(owner);
  }
  ~ProcessDatabase() {
    try {
      // A database cannot be dropped from a connection to itself, hence "postgres"; FORCE ends
      // sessions still open on it.
      pg_conn* admin = Connect(Env("QCFEE_TEST_PGUSER"), "postgres");
      Run(admin, "DROP DATABASE IF EXISTS " + DatabaseName() + " WITH (FORCE)", true);
      PQfinish(admin);
    } catch (...) {
      // The server goes with the run anyway.
    }
  }
};

void EnsureDatabase() {
  static std::unique_ptr<ProcessDatabase> db;
  static std::once_flag once;
  // If the constructor throws, the flag stays unset and the next call tries again.
  std::call_once(once, [] { db = std::make_unique<ProcessDatabase>(); });
  static bool registered = false;
  if (!registered) {
    registered = true;
    // Exit handlers run in reverse order of registration, so this reset comes before db's own
    // destructor, which then finds an empty pointer.
    std::atexit([] { db.reset(); });
  }
}

// The values of a Jet statement's parameters (and the clock's) as texts.
// Numbers go with their type (bigint, double precision); texts and Null go
// untyped, so that the server takes the type the statement gives them (a
// text compared with a text column is citext, and compares ignoring case).
struct Params {
  std::vector<QByteArray> texts;
  // Points into texts, so it is valid only as long as texts stays unchanged.
  std::vector<const char*> values;
  std::vector<unsigned int> types;
  Params(const QVariantList& params, const kvjet::ServerStatement& st) {
    QVariantList all = params;
    // The clock's value goes last, after the caller's parameters, and as an untyped text.
    if (st.clockParameter) all << KvClock::Now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    texts.reserve(all.size());
    for (const QVariant& v : all) {
      unsigned int type = 0;
      if (v.isNull()) {
        // An empty text holds the place, so that texts, values and types keep the same index; the
        // null pointer set below is what makes it Null.
        texts.emplace_back();
      } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        texts.push_back(kvnum::ToText(v.toDouble()).toUtf8());
        type = 701;
      } else if (v.typeId() == QMetaType::Bool) {
        texts.push_back(v.toBool() ? "1" : "0");
        type = 20;
      } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt ||
                 v.typeId() == QMetaType::Long || v.typeId() == QMetaType::Short) {
        texts.push_back(QByteArray::number(v.toLongLong()));
        type = 20;
      } else {
        texts.push_back(v.toString().toUtf8());
      }
      types.push_back(type);
    }
    // Pointers are taken once texts is complete, since a later push_back could move what they
    // point to. An empty text still gets a pointer, so it stays distinct from Null.
    for (size_t i = 0; i < texts.size(); ++i) values.push_back(all[static_cast<int>(i)].isNull() ? nullptr : texts[i].constData());
  }
};

SqlValue ReadValue(PGresult* r, int row, int col) {
  SqlValue v;
  if (PQgetisnull(r, row, col)) return v;
  const QString text = QString::fromUtf8(PQgetvalue(r, row, col), PQgetlength(r, row, col));
  switch (PQftype(r, col)) {
    case 20:
    case 21:
    case 23:
      v.kind = SqlValue::Whole;
      v.text = text;
      break;
    case 16:
      v.kind = SqlValue::Whole;
      // The server writes a boolean as "t" or "f"; it becomes the whole number 1 or 0, matching
      // how Params sends a Bool.
      v.text = text == u"t" ? QStringLiteral("1") : QStringLiteral("0");
      break;
    case 700:
    case 701:
    case 1700:
      v.kind = SqlValue::Real;
      // Parsed and written anew, so that reals compare in the program's number format instead of
      // the server's.
      v.text = kvjet::NumberText(kvnum::FromText(text));
      break;
    default:
      v.kind = SqlValue::Text;
      v.text = text.left(KvRTrimmedLength(text.constData(), text.size()));
  }
  return v;
}

}  // namespace

// Writes rows for failure messages, for example [null, whole '7'][text 'a'].
std::string Describe(const std::vector<SqlRow>& rows) {
  std::ostringstream out;
  for (const SqlRow& row : rows) {
    out << "[";
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) out << ", ";
      // Indexed by SqlValue::Kind, so the order must follow that enum.
      static const char* kinds[] = {"null", "whole", "real", "text"};
      out << kinds[row[i].kind];
      if (row[i].kind != SqlValue::Null) out << " '" << row[i].text.toStdString() << "'";
    }
    out << "]";
  }
  return out.str();
}

// Looks only at the environment and does not try to connect. The port is optional; why is left
// alone when the result is true.
bool PgTestServer::Configured(QString* why) {
  if (!Env("QCFEE_TEST_PGHOST").isEmpty() && !Env("QCFEE_TEST_PGUSER").isEmpty()) return true;
  if (why) *why = QStringLiteral("no test server: QCFEE_TEST_PGHOST and QCFEE_TEST_PGUSER are not set (scripts/test starts one)");
  return false;
}

PgTestServer::PgTestServer(const QString& schema) : m_schema(schema) {
  EnsureDatabase();
  m_conn = Connect(kRole, DatabaseName());
  // Clears a schema of the same name left in this database. Two live objects must therefore not
  // share a schema name.
  Run(m_conn, "DROP SCHEMA IF EXISTS \"" + schema.toUtf8() + "\" CASCADE", true);
  Run(m_conn, "CREATE SCHEMA \"" + schema.toUtf8() + "\"");
  Run(m_conn, "BEGIN");
  for (const QString& sql : kvjet::ServerSchemaSql(schema)) Run(m_conn, sql.toUtf8());
  Run(m_conn, "COMMIT");
  // Lets unqualified table and function names in later statements resolve through the year's
  // search path.
  Run(m_conn, "SET search_path TO " + kvjet::ServerSearchPath(schema).toUtf8());
}

PgTestServer::~PgTestServer() {
  if (m_conn) {
    // Failure is ignored here because a destructor must not throw.
    Run(m_conn, "DROP SCHEMA IF EXISTS \"" + m_schema.toUtf8() + "\" CASCADE", true);
    PQfinish(m_conn);
  }
}

void PgTestServer::Exec(const QString& sql) { Run(m_conn, sql.toUtf8()); }

QString PgTestServer::Text(const QString& sql) {
  PGresult* r = PQexec(m_conn, sql.toUtf8().constData());
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    PQclear(r);
    Fail(m_conn, sql);
  }
  // No row gives a null QString; a Null value gives an empty one.
  const QString out = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
  PQclear(r);
  return out;
}

void PgTestServer::Jet(const QString& jetSql, const QVariantList& params) { Rows(jetSql, params); }

std::vector<SqlRow> PgTestServer::Rows(const QString& jetSql, const QVariantList& params, QStringList* names) {
  const kvjet::ServerStatement st = kvjet::TranslateForServer(jetSql);
  std::vector<SqlRow> rows;
  // With several statements, params and names are not used and the result is empty.
  if (st.sql.size() > 1) {
    // Table definitions: their statements in one transaction.
    Run(m_conn, "BEGIN");
    try {
      for (const QString& sql : st.sql) Run(m_conn, sql.toUtf8());
    } catch (...) {
      // Without the rollback the connection would stay in a failed transaction and refuse later
      // statements. Its own failure is ignored so that the first error is the one rethrown.
      Run(m_conn, "ROLLBACK", true);
      throw;
    }
    Run(m_conn, "COMMIT");
    return rows;
  }
  Params p(params, st);
  // Counts the caller's values only: a statement with two parameters and the clock expects 2 here,
  // while p holds 3.
  if (static_cast<int>(params.size()) != st.parameters)
    throw std::runtime_error("parameter count differs from the statement's");
  const QByteArray sql = st.sql.first().toUtf8();
  // The final 0 asks for results as text, which ReadValue relies on.
  PGresult* r = PQexecParams(m_conn, sql.constData(), static_cast<int>(p.values.size()), p.types.data(),
                             p.values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    const std::string msg = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)).toStdString();
    PQclear(r);
    throw std::runtime_error(msg);
  }
  // Result columns to hand out: with the hidden column at 0 and two others, shown is {1, 2} and
  // rows and names have two entries.
  std::vector<int> shown;
  for (int c = 0; c < PQnfields(r); ++c) {
    if (QByteArray(PQfname(r, c)) == kvjet::kServerRowIdColumn) continue;  // the hidden rowid of Select *
    shown.push_back(c);
    if (names) *names << QString::fromUtf8(PQfname(r, c));
  }
  for (int row = 0; row < PQntuples(r); ++row) {
    SqlRow values;
    for (int c : shown) values.push_back(ReadValue(r, row, c));
    rows.push_back(std::move(values));
  }
  PQclear(r);
  return rows;
}

// Returns translator errors as text too, instead of throwing them as Rows does.
QString PgTestServer::PrepareOnly(const QString& jetSql) {
  kvjet::ServerStatement st;
  try {
    st = kvjet::TranslateForServer(jetSql);
  } catch (const CKvDbException& e) {
    return e.Message();
  }
  if (st.sql.size() != 1) return QStringLiteral("not one statement");
  const int n = st.parameters + (st.clockParameter ? 1 : 0);
  // The empty name is the unnamed statement, which the next prepare replaces, so nothing needs to
  // be released. No types are given: the server infers them.
  PGresult* r = PQprepare(m_conn, "", st.sql.first().toUtf8().constData(), n, nullptr);
  QString msg;
  if (PQresultStatus(r) != PGRES_COMMAND_OK)
    msg = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) + QStringLiteral(" | ") + st.sql.first();
  PQclear(r);
  return msg;
}

}  // namespace kvtest

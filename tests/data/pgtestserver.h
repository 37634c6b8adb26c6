#pragma once
// The private test server (scripts/pgserver, started by scripts/test): a
// database of this test process, owned by a role that is no superuser, and a
// fresh year schema per test case, spoken to through libpq directly.
//
// The server is found through QCFEE_TEST_PGHOST (its socket folder),
// QCFEE_TEST_PGPORT and QCFEE_TEST_PGUSER; a test that finds none set is
// skipped (PG_TEST_SERVER_OR_SKIP).
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

#include "data/jetsql.h"

struct pg_conn;

namespace kvtest {

// One value as the program reads it: Null, a whole number, a real or a text.
struct SqlValue {
  enum Kind { Null, Whole, Real, Text } kind = Null;
  QString text;  // whole numbers and reals as kvjet::NumberText writes them
  bool operator==(const SqlValue& o) const { return kind == o.kind && text == o.text; }
};
using SqlRow = std::vector<SqlValue>;
std::string Describe(const std::vector<SqlRow>& rows);

class PgTestServer {
 public:
  // Whether the environment names a server; why not, when it does not.
  static bool Configured(QString* why);

  // Connects and makes a fresh year schema (named `schema`) with the
  // dialect's functions; throws std::runtime_error on failure.
  explicit PgTestServer(const QString& schema);
  ~PgTestServer();
  PgTestServer(const PgTestServer&) = delete;
  PgTestServer& operator=(const PgTestServer&) = delete;

  // Runs server SQL as it stands; throws std::runtime_error with the
  // server's message.
  void Exec(const QString& sql);
  // Runs a Jet statement through the translator; throws std::runtime_error
  // with the server's message (or the translator's CKvDbException).
  void Jet(const QString& jetSql, const QVariantList& params = {});
  // The rows of a Jet query, read as the program reads them, and their
  // column names.
  std::vector<SqlRow> Rows(const QString& jetSql, const QVariantList& params = {}, QStringList* names = nullptr);
  // PREPAREs the Jet statement's server form (checks its syntax, names,
  // types and functions without running it); the server's message on
  // failure, empty on success.
  QString PrepareOnly(const QString& jetSql);
  // Server SQL returning one text (the first column of the first row).
  QString Text(const QString& sql);

  const QString& Schema() const { return m_schema; }

 private:
  pg_conn* m_conn = nullptr;
  QString m_schema;
  int m_nPrepared = 0;
};

}  // namespace kvtest

#define PG_TEST_SERVER_OR_SKIP()                                            \
  do {                                                                      \
    QString why_;                                                           \
    if (!kvtest::PgTestServer::Configured(&why_)) GTEST_SKIP() << why_.toStdString(); \
  } while (0)

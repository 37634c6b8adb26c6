#pragma once
// The engine's own connection for the yardsticks: a data file opened by
// SQLite itself, keyed and set up as the data layer sets up its connections
// (the key, the dialect's functions and collation, the cache size, the busy
// timeout), but without the layer's fence, so that the engine's own
// statements (ATTACH, BEGIN, INSERT ... SELECT) run as SQLite runs them.
// A yardstick that cannot run reports it through SkipWithError, and the
// bench program then exits non-zero.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "data/jetsql.h"
#include "data/kvdbhelpers.h"
#include "sqlite3.h"

namespace kvbench {

class RawConnection {
 public:
  RawConnection() = default;
  ~RawConnection() { Close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Opens `path` (created when `create`) with `key` (the current data-file
  // password when empty); false with the engine's message in Error().
  bool Open(const QString& path, const QString& key = QString(), bool create = false) {
    Close();
    const QByteArray k = (key.isEmpty() ? GetCurrentDataFilePassword() : key).toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) return Failed();
    sqlite3_busy_timeout(m_db, 3000);
    if (sqlite3_key(m_db, k.constData(), static_cast<int>(k.size())) != SQLITE_OK) return Failed();
    kvjet::RegisterFunctions(m_db);
    return Exec("PRAGMA cache_size = -32000") && Exec("SELECT count(*) FROM sqlite_master");
  }
  void Close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
  }
  // Runs SQLite SQL (several statements allowed); false with the message.
  bool Exec(const QByteArray& sql) {
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &err) == SQLITE_OK) return true;
    m_error = err ? err : sqlite3_errmsg(m_db);
    sqlite3_free(err);
    return false;
  }
  // Attaches another data file under `name`, keyed with `key` (the current
  // password when empty).
  bool Attach(const QString& path, const QByteArray& name, const QString& key = QString()) {
    QByteArray k = (key.isEmpty() ? GetCurrentDataFilePassword() : key).toUtf8();
    k.replace("'", "''");
    return Exec("ATTACH DATABASE '" + QFile::encodeName(path).replace("'", "''") + "' AS " + name + " KEY '" + k +
                "'");
  }
  long long Count(const QByteArray& table) {
    sqlite3_stmt* s = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(m_db, "SELECT count(*) FROM " + table, -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
  }
  sqlite3* Db() const { return m_db; }
  const char* Error() const { return m_error.constData(); }

 private:
  bool Failed() {
    m_error = m_db ? sqlite3_errmsg(m_db) : "open failed";
    return false;
  }
  sqlite3* m_db = nullptr;
  QByteArray m_error;
};

}  // namespace kvbench

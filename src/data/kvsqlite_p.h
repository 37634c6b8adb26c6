#pragma once
// Inside the data layer only: the embedded engine (SQLite through
// SQLCipher), one data file per connection. Tests of the data layer (and
// tests that look at the file engine's plans) may include it.
#include <memory>

#include "data/kvdatabase_p.h"

struct sqlite3;

namespace kvdata_detail {

// Opens an existing data file (`canonical`: its canonical path) with `key`;
// throws CKvDbException as CKvDatabase::Open says.
std::shared_ptr<Connection> OpenSqliteFile(const QString& canonical, const QString& shownPath, const QByteArray& key,
                                           bool exclusive);
// Creates a new data file at `absolute`, keyed before its first write.
std::shared_ptr<Connection> CreateSqliteFile(const QString& absolute, const QString& shownPath,
                                             const QByteArray& key);

// The engine's own handle of a file connection (nullptr for any other
// engine): for tests of the engine's plans and locks only.
sqlite3* SqliteHandle(const CKvDatabase* db);

}  // namespace kvdata_detail

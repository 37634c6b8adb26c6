#pragma once
// Inside the data layer only: the connection behind CKvDatabase and the
// pieces the layer's own helpers (copies, tests of the layer) reach it by.
// Nothing outside src/data includes this header; tests of the data layer
// itself may.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

#include "data/kvdatabase.h"
#include "sqlite3.h"

namespace kvdata_detail {

struct Connection {
  sqlite3* db = nullptr;
  QString path;       // canonical path, the registry key
  QByteArray key;     // the key it was opened with; compared, never shown
  int lockFd = -1;    // holds a shared (or exclusive) flock while open
  bool exclusive = false;
  bool readOnly = false;
  int depth = 0;      // transaction nesting
  int ownWork = 0;    // >0 while the layer runs its own key, pragma and transaction statements
  QHash<QString, QString> translated;  // Jet text -> SQLite text

  // Tables of "main" the statement being prepared writes (gathered by the
  // authorizer), and what each open transaction level has changed.
  QSet<QString> preparing;
  std::vector<QSet<QString>> changed;

  // Another file attached for the layer's own copies: its path and the
  // name it is attached under (empty: none), and how many links use it.
  QString attachedPath;
  QString attachedAs;
  int attachedUses = 0;

  // The row filter of the copy running on this connection (kv_copy_row).
  std::function<int(int argc, sqlite3_value** argv)> copyFilter;

  KvStatementWatch watch;

  ~Connection();
};

struct Access {
  static sqlite3* Handle(const CKvDatabase* db) { return db->Handle(); }
  static Connection* Conn(const CKvDatabase* db) { return db->m_conn.get(); }
};

// The layer's own statements pass the fence while one of these lives.
struct OwnWork {
  explicit OwnWork(Connection* c) : c(c) { ++c->ownWork; }
  ~OwnWork() { --c->ownWork; }
  OwnWork(const OwnWork&) = delete;
  OwnWork& operator=(const OwnWork&) = delete;
  Connection* c;
};

// Runs one statement of the layer's own (SQLite SQL, no dialect); throws.
void ExecOwn(Connection* c, const QByteArray& sql);
// Prepares a statement of the layer's own (SQLite SQL, no dialect); throws.
KvStatement PrepareOwn(Connection* c, const QByteArray& sql);
// Records that `tables` of the file changed: said at once outside a
// transaction, else at the outermost commit.
void RecordChanges(Connection* c, const QSet<QString>& tables);

}  // namespace kvdata_detail

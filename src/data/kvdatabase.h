#pragma once
// Data access: an open data file (an SQLCipher database) spoken to in the
// Jet SQL dialect the program's statements are written in.
//
// One shared, reference-counted connection per file per process: a second
// CKvDatabase opened on a path that is already open shares the connection,
// its transactions included.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

#include "util/kvexception.h"

struct sqlite3;
struct sqlite3_stmt;

// Options of CKvDatabase::Execute.
enum : int { dbFailOnError = 128 };

// Engine types a table definition reports, with the values the program's
// callers compare against.
enum KvJetType : int {
  dbBoolean = 1,
  dbByte = 2,
  dbInteger = 3,  // 16-bit "Short"
  dbLong = 4,     // 32-bit "Long" (also "Integer" and "Counter" in DDL)
  dbCurrency = 5,
  dbSingle = 6,
  dbDouble = 7,
  dbDate = 8,
  dbText = 10,
  dbLongBinary = 11,
  dbMemo = 12,
};

// A failure of the database engine, with the engine's message. The data
// layer throws it; the entry points from the user catch it (the error edge,
// framework/kverroredge.h), and a function that returns a success flag
// catches it and reports failure instead.
class CKvDbException : public CKvException {
 public:
  CKvDbException(int code, const QString& message);
  int Code() const { return m_nCode; }

 private:
  int m_nCode;
};

// One field of a table definition.
struct CKvFieldInfo {
  QString name;
  int type = dbText;  // KvJetType
  int size = 0;       // characters of a Text(n)/Char(n) field, else 0
  bool autoIncrement = false;
};

namespace kvdata_detail {
struct Connection;
}

class CKvDatabase {
 public:
  CKvDatabase();
  ~CKvDatabase();
  CKvDatabase(const CKvDatabase&) = delete;
  CKvDatabase& operator=(const CKvDatabase&) = delete;

  // Opens an existing data file with `key` (never creates a file). Throws
  // CKvDbException when the file is missing, is not a database, or the key is
  // wrong (the key is probed with a read). When this object is open already
  // it is closed first. `exclusive` fails when any other holder (this process
  // or another) has the file open.
  void Open(const QString& path, const QString& key, bool exclusive = false);
  // Creates a new data file keyed with `key` before its first write and
  // leaves it open. Throws when the file exists or cannot be made.
  void Create(const QString& path, const QString& key);
  void Close();
  bool IsOpen() const { return m_conn != nullptr; }
  // Absolute path of the open file; empty when closed.
  QString GetName() const;
  // True when the connection is read-only (the file's permission bits or folder).
  bool IsReadOnly() const;

  // Whether the open file was opened with `key` (compared, never shown).
  bool HasKey(const QString& key) const;
  // Changes the key of the open file (a rekey). Throws on failure.
  void Rekey(const QString& newKey);

  // Runs one statement without results. With dbFailOnError every failure
  // throws; without it a row-level failure (a constraint) is skipped quietly,
  // but a statement the engine cannot prepare still throws. A text holding a
  // second statement is refused whole. `params` bind to "?" placeholders.
  void Execute(const QString& sql, int options = dbFailOnError);
  void Execute(const QString& sql, const QVariantList& params, int options = dbFailOnError);
  // Rows changed by the last Execute.
  int RecordsAffected() const { return m_nAffected; }

  // Transactions of the shared connection. The outermost one takes the write
  // lock at once (so a Max(...)+1 read inside it is safe); nested ones are
  // savepoints. When the engine has rolled the whole transaction back on its
  // own (a full disk, a trigger's Raise(Rollback)), statements, BeginTrans
  // and CommitTrans throw until every level has called Rollback.
  void BeginTrans();
  void CommitTrans();
  void Rollback();
  int TransactionDepth() const;

  // Schema, names compared ignoring case.
  QStringList TableNames() const;
  // Fields of a table in definition order; throws when the table is missing.
  std::vector<CKvFieldInfo> GetFields(const QString& table) const;

  sqlite3* Handle() const;
  // Prepares a reading statement (the caller finalizes it). Throws when it
  // fails to prepare or would change the database.
  sqlite3_stmt* PrepareQuery(const QString& sql, const QVariantList& params = {}) const;

 private:
  friend class KV_Dbset;
  std::shared_ptr<kvdata_detail::Connection> m_conn;
  int m_nAffected = 0;
};

// Rolls back on destruction unless committed.
class CKvTransaction {
 public:
  explicit CKvTransaction(CKvDatabase* db) : m_db(db) { m_db->BeginTrans(); }
  ~CKvTransaction();
  void Commit();
  void Rollback();

 private:
  CKvDatabase* m_db;
  bool m_done = false;
};

// A result column as text the way the program reads texts: NULL as "",
// numbers in the C locale, trailing blanks removed.
QString KvColumnText(sqlite3_stmt* stmt, int col);

// The one quoting helper: `text` as an SQL text literal with every single
// quote doubled.
QString SqlQuote(const QString& text);

// Whether another holder (this process or another) has the data file open.
// A file is deleted or replaced only when this is false.
bool IsDataFileInUse(const QString& path);
// Deletes a data file that nobody has open; false (and nothing done) when it
// is in use or cannot be removed.
bool DeleteDataFile(const QString& path);
// Replaces `target` by `source` with a rename, when nobody has `target` open.
bool ReplaceDataFile(const QString& source, const QString& target);

#pragma once
// Data access: an open data file (an SQLCipher database) spoken to in the
// Jet SQL dialect the program's statements are written in.
//
// One shared, reference-counted connection per file per process: a second
// CKvDatabase opened on a path that is already open shares the connection,
// its transactions included.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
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
struct Access;
}

// A prepared statement that finalises itself: every statement the data
// layer hands out is owned by the one who holds it.
struct KvStatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const;
};
using KvStatement = std::unique_ptr<sqlite3_stmt, KvStatementFinalizer>;

// The name prefix of tables derived by triggers (see CKvDatabase::TableNames).
inline constexpr char kKvDerivedTablePrefix[] = "kv__";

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
  // or another) has the file open. A file that another holder keeps busy (an
  // exclusive holder, or a commit that outlasts the busy timeout) throws
  // with the code SQLITE_BUSY: in use, not damaged.
  void Open(const QString& path, const QString& key, bool exclusive = false);
  // Creates a new data file keyed with `key` before its first write and
  // leaves it open. Throws when the file exists or cannot be made.
  void Create(const QString& path, const QString& key);
  void Close();
  bool IsOpen() const { return m_conn != nullptr; }
  // Absolute path of the open file; empty when closed.
  QString GetName() const;
  // True when the connection is read-only (IsDataFileReadOnly at opening).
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

  // Schema, names compared ignoring case. The user's tables only: tables
  // whose name begins with kKvDerivedTablePrefix hold what the file's own
  // triggers derive from other tables, so archives, copies and table counts
  // leave them out (a copy's triggers fill them again).
  QStringList TableNames() const;
  // Fields of a table in definition order; throws when the table is missing.
  std::vector<CKvFieldInfo> GetFields(const QString& table) const;

  // Prepares a reading statement, which finalises itself when dropped.
  // Throws when it fails to prepare or would change the database.
  KvStatement PrepareQuery(const QString& sql, const QVariantList& params = {}) const;

 private:
  // The engine's connection stays inside the data layer: callers get
  // statements (PrepareQuery), Execute and the bulk calls.
  sqlite3* Handle() const;
  friend class KV_Dbset;
  friend class CKvBulkInsert;
  friend struct kvdata_detail::Access;
  std::shared_ptr<kvdata_detail::Connection> m_conn;
  int m_nAffected = 0;
};

// Many rows into one table through one prepared statement (an archive's
// restore, fixtures): `sql` is one Jet INSERT with "?" placeholders, bound
// per row by position (from 0); a DELETE of many rows by their key runs the
// same way, Insert running it once per bound row. The caller holds the
// transaction.
class CKvBulkInsert {
 public:
  // Throws when the statement cannot be prepared.
  CKvBulkInsert(CKvDatabase* pDb, const QString& sql);
  CKvBulkInsert(const CKvBulkInsert&) = delete;
  CKvBulkInsert& operator=(const CKvBulkInsert&) = delete;

  void BindLong(int i, qint64 v);
  void BindDouble(int i, double v);
  void BindText(int i, const QString& v);
  // A text already in the engine's bytes (UTF-8), copied at once.
  void BindUtf8(int i, const char* p, qsizetype n);
  void BindNull(int i);
  // Inserts the bound row. False, with the engine's message in LastError,
  // when the engine refuses the row (a constraint such as a text too wide
  // for its column); throws on any other failure.
  bool Insert();
  // Binds `values` (as Execute binds them) and inserts; throws on any failure.
  void Insert(const QVariantList& values);
  QString LastError() const { return m_strError; }

 private:
  CKvDatabase* m_pDb;
  KvStatement m_stmt;
  QSet<QString> m_tables;  // what the statement writes, for the change notices
  QString m_strError;
};

// ---- Change notices ---------------------------------------------------------
// What a commit changed: the tables of one data file whose rows the work
// made durable by the outermost commit (or by a statement outside any
// transaction) inserted, updated or deleted. Nothing is said after a
// rollback; work of a rolled-back savepoint is left out.
struct KvChangeNotice {
  QString path;        // the file, as CKvDatabase::GetName gives it
  QStringList tables;  // as the schema names them, each once
  // Whether `table` is among them (case ignored).
  bool Touches(const QString& table) const;
  // Whether the notice is about the file `pDb` has open.
  bool IsAbout(const CKvDatabase* pDb) const;
};
using KvChangeListener = std::function<void(const KvChangeNotice&)>;

// A listener hears notices while its subscription lives. Listeners run on
// the committing thread right after the commit; whatever one throws is
// dropped (the commit has happened).
class CKvChangeSubscription {
 public:
  CKvChangeSubscription() = default;
  explicit CKvChangeSubscription(KvChangeListener listener);
  ~CKvChangeSubscription();
  CKvChangeSubscription(CKvChangeSubscription&& other) noexcept;
  CKvChangeSubscription& operator=(CKvChangeSubscription&& other) noexcept;
  CKvChangeSubscription(const CKvChangeSubscription&) = delete;
  CKvChangeSubscription& operator=(const CKvChangeSubscription&) = delete;

 private:
  int m_nId = 0;
};

// The one transaction guard: begins a transaction (a savepoint inside
// another) and rolls it back on destruction unless committed, so that an
// exception leaving the guarded work undoes it. One guard, one level: it
// cannot be copied.
class CKvTransaction {
 public:
  explicit CKvTransaction(CKvDatabase* db) : m_db(db) { m_db->BeginTrans(); }
  ~CKvTransaction();
  CKvTransaction(const CKvTransaction&) = delete;
  CKvTransaction& operator=(const CKvTransaction&) = delete;
  void Commit();
  void Rollback();

 private:
  CKvDatabase* m_db;
  bool m_done = false;
};

// The one column reader: a result column the way the program reads it
// (KV_Dbset, the single-value queries and any other reader use these).
// NULL reads as 0, 0.0 or ""; a long from a real number is truncated (one
// beyond a long's range reads as its nearest end); a
// text holds numbers in the C locale and loses its trailing blanks.
long KvColumnLong(sqlite3_stmt* stmt, int col);
double KvColumnDouble(sqlite3_stmt* stmt, int col);
QString KvColumnText(sqlite3_stmt* stmt, int col);

// The one right-trim of database text: the length of `text` without its
// trailing blanks (only ' ': the engine pads Char(n) with blanks). For
// QChar and for the engine's own UTF-8 bytes alike.
template <typename Ch>
qsizetype KvRTrimmedLength(const Ch* text, qsizetype n) {
  while (n > 0 && text[n - 1] == u' ') --n;
  return n;
}

// The one quoting helper: `text` as an SQL text literal with every single
// quote doubled.
QString SqlQuote(const QString& text);
// The one quoting of a table or column name: `name` with every "`" doubled,
// read alike by the Jet dialect and by the engine whatever the name holds.
QString SqlQuoteName(const QString& name);

// The one read-only rule: a data file is read-only when the permission bits
// of the file, or of the folder that must take the engine's journal, say so
// (the owner's write bit, which holds even for root, or the access test).
// An open database reports it as IsReadOnly.
bool IsDataFileReadOnly(const QString& path);
// Whether another holder (this process or another) has the data file open.
// A file is deleted or replaced only when this is false.
bool IsDataFileInUse(const QString& path);
// Deletes a data file that nobody has open; false (and nothing done) when it
// is in use or cannot be removed.
bool DeleteDataFile(const QString& path);
// Replaces `target` by `source` with a rename, when nobody has `target` open.
bool ReplaceDataFile(const QString& source, const QString& target);

// Watching the statements the engine runs on a connection (tests of the
// layers above: counting statements, failing one, probing locks between
// them). `ran` hears every statement right before it runs, BEGIN and COMMIT
// included; `refuse` is asked while a statement is prepared and refuses it
// as an unauthorised statement when it answers true. An empty watch stops.
struct KvStatementWatch {
  std::function<void(const QString& sql)> ran;
  std::function<bool()> refuse;
};
void KvWatchStatements(CKvDatabase* pDb, KvStatementWatch watch);

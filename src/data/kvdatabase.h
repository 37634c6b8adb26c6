#pragma once
// Data access: an open data file spoken to in the Jet SQL dialect the
// program's statements are written in. The engine behind it is the data
// layer's own business (kvdatabase_p.h): callers see CKvDatabase, the one
// cursor class CKvCursor, CKvBulkInsert and the helpers, never an engine's
// own calls.
//
// One shared, reference-counted connection per file per process: a second
// CKvDatabase opened on a path that is already open shares the connection,
// its transactions included.
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "util/kvexception.h"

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

// The codes of CKvDbException, the same whatever the engine (the numbers
// are the embedded engine's own primary result codes).
enum KvDbCode : int {
  kvdbError = 1,        // a statement the engine refuses (syntax, a missing table, a function's error)
  kvdbAbort = 4,        // the engine rolled the transaction back
  kvdbBusy = 5,         // another holder keeps the file or year busy: in use, not damaged
  kvdbIoErr = 10,       // the connection or the disk failed
  kvdbFull = 13,
  kvdbCantOpen = 14,    // missing, or cannot be opened
  kvdbTooBig = 18,      // a value larger than its column or limit
  kvdbConstraint = 19,  // a row the table's rules refuse (a text too wide for its column)
  kvdbMismatch = 20,
  kvdbMisuse = 21,      // the program's own misuse (no transaction, not open)
  kvdbAuth = 23,        // a statement the data layer does not run for callers
  kvdbRange = 25,       // parameters that do not fit the statement
  kvdbNotADb = 26,      // a wrong key, or not a data file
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
class CursorImpl;
class BulkImpl;
}

// The kinds of object CKvDatabase::HasSchemaObject looks for.
enum class KvSchemaObject { Table, Index, Trigger };
// One object of the schema as HasSchemaObject names it.
struct KvSchemaName {
  KvSchemaObject kind;
  QString name;
  QString table;  // an index's
};

// What a result column holds in the current row.
enum class KvValueType { Null, Integer, Real, Text, Blob };

// The one cursor: the rows of one reading statement (CKvDatabase::
// PrepareQuery), whatever the engine. It starts before the first row; each
// Next() moves to the following row. It owns what it reads: dropping it
// ends the statement.
//
//   CKvCursor rows = db.PrepareQuery("Select KNO,Na From KH Where LB=?", {lb});
//   while (rows.Next()) use(rows.Text(0), rows.Text(1));
//
// The readers of a column are the program's one way of reading a value:
// NULL reads as 0, 0.0 or ""; a long from a real number is truncated (one
// beyond a long's range reads as its nearest end); a text holds numbers in
// the C locale and loses its trailing blanks.
class CKvCursor {
 public:
  CKvCursor();
  explicit CKvCursor(std::unique_ptr<kvdata_detail::CursorImpl> impl);
  ~CKvCursor();
  CKvCursor(CKvCursor&&) noexcept;
  CKvCursor& operator=(CKvCursor&&) noexcept;
  CKvCursor(const CKvCursor&) = delete;
  CKvCursor& operator=(const CKvCursor&) = delete;

  bool IsValid() const { return m_impl != nullptr; }
  // Moves to the next row; false after the last one. Throws CKvDbException
  // when the engine fails on the way.
  bool Next();
  int ColumnCount() const;
  // The name the engine gives column `col` (a computed column without an
  // alias: "Expr" + 1000 + its position).
  QString ColumnName(int col) const;
  KvValueType Type(int col) const;
  bool IsNull(int col) const { return Type(col) == KvValueType::Null; }
  long Long(int col) const;
  qint64 Int64(int col) const;
  double Double(int col) const;
  // Right-trimmed, as the program reads texts.
  QString Text(int col) const;
  // As stored, trailing blanks kept (a value to find rows by again).
  QString RawText(int col) const;
  // The stored text in UTF-8 as the engine holds it, trailing blanks kept;
  // valid until the next Next(). For readers that copy many values.
  QByteArrayView Utf8(int col) const;
  // Runs the same statement again with other values bound ("?" by
  // position; a null QVariant binds NULL), before its first row.
  void Rebind(const QVariantList& params);

 private:
  std::unique_ptr<kvdata_detail::CursorImpl> m_impl;
};

// The name prefix of tables derived by triggers (see CKvDatabase::TableNames).
inline constexpr char kKvDerivedTablePrefix[] = "kv__";

class CKvDatabase {
 public:
  CKvDatabase();
  ~CKvDatabase();
  CKvDatabase(const CKvDatabase&) = delete;
  CKvDatabase& operator=(const CKvDatabase&) = delete;

  // Opens an existing data file with `key` (never creates a file); `path`
  // may be a server year's locator (util/kvlocation.h), whose data has no
  // key (`key` is not looked at). Throws
  // CKvDbException when the file is missing, is not a database, or the key is
  // wrong (the key is probed with a read). When this object is open already
  // it is closed first. `exclusive` fails when any other holder (this process
  // or another) has the file open. A file that another holder keeps busy (an
  // exclusive holder, or a commit that outlasts the busy timeout) throws
  // with the code kvdbBusy: in use, not damaged.
  void Open(const QString& path, const QString& key, bool exclusive = false);
  // Creates a new data file keyed with `key` before its first write and
  // leaves it open; for a locator, the year's schema on its server. Throws
  // when the file or year exists or cannot be made.
  void Create(const QString& path, const QString& key);
  void Close();
  bool IsOpen() const { return m_conn != nullptr; }
  // Absolute path of the open file (a locator's written form for a server
  // year); empty when closed.
  QString GetName() const;
  // Whether the open data lives on a server.
  bool IsOnServer() const;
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
  // Writing statements, each run as Execute runs it with dbFailOnError, and
  // then the reading statement `query` (as PrepareQuery prepares it), in
  // that order: inside a transaction a server gets them all in one round
  // trip instead of one each. A write that fails is undone alone and
  // throws; the statements after it do not run. `affected` (when given)
  // gets the rows each write changed.
  struct Write {
    QString sql;
    QVariantList params;
  };
  CKvCursor ExecuteThenQuery(const std::vector<Write>& writes, const QString& query, const QVariantList& params = {},
                             std::vector<int>* affected = nullptr);
  // Outside any transaction: `writes` and then `check` (a read of one
  // column, whose first row says yes when it is not 0) in a transaction of
  // their own, which is kept only when every write changed a row and the
  // check says yes. True when it was kept; false when not, and then nothing
  // of it is (the caller goes the long way, which tells why). A statement
  // that fails throws, as Execute throws, and nothing is kept. A server
  // gets all of it, the year's lock and the commit included, in one round
  // trip: the work a cashier does in front of a customer waits for the
  // server once.
  bool ExecuteThenCommitIf(const std::vector<Write>& writes, const QString& check, const QVariantList& params = {});
  // Exclusive work on the open file or year (a restore, a compaction, the
  // year's end): false while another program (another PC) has it open;
  // otherwise true, and from then on nobody else opens it (an open is
  // refused as busy: wait) until LeaveAlone or the last holder here closes
  // it. Holders in this program share the connection and stay.
  bool TakeAlone();
  void LeaveAlone();

  // Gives back the room of deleted rows and renews the engine's statistics
  // in place (on a server VACUUM (ANALYZE) of the year's tables). Outside
  // any transaction only; throws on failure.
  void Compact();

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
  // Whether the schema holds a table (derived tables included), an index
  // (by its Jet name, on `table`) or a trigger of that name; case ignored.
  bool HasSchemaObject(KvSchemaObject kind, const QString& name, const QString& table = QString()) const;
  // Whether it holds every one of `objects`, asked at once (one statement
  // on a server).
  bool HasSchemaObjects(const QList<KvSchemaName>& objects) const;
  // The indexes of the schema as "TABLE:stored name(columns)", sorted: the
  // shape of a file, for the checks of what a year file holds.
  QStringList IndexSignatures() const;

  // Prepares a reading statement and binds `params`; the cursor stands
  // before its first row. Throws when it fails to prepare or would change
  // the database.
  CKvCursor PrepareQuery(const QString& sql, const QVariantList& params = {}) const;
  // Several reading statements, each prepared as PrepareQuery prepares it,
  // their cursors in the same order: a server gets them all in one round
  // trip instead of one each. Throws when any of them fails.
  // `onePlan`: one plan serves the statement whatever its values (they
  // pick rows by a key's equality, or a range of a table small enough that
  // any plan reads it at once): a server plans it once per connection
  // instead of at every run, its cursor's Rebind too.
  struct Read {
    QString sql;
    QVariantList params;
    bool onePlan = false;
  };
  std::vector<CKvCursor> PrepareQueries(const std::vector<Read>& reads) const;

 private:
  // The engine's connection stays inside the data layer: callers get
  // cursors (PrepareQuery), Execute and the bulk calls.
  friend class CKvBulkInsert;
  friend struct kvdata_detail::Access;
  std::shared_ptr<kvdata_detail::Connection> m_conn;
  int m_nAffected = 0;
};

// A row of a bulk insert that the engine refused: its number in the
// insert's sequence (from 1), its values as they were bound (numbers as
// qint64 or double, texts as QString, NULL as a null QVariant) and the
// engine's words.
struct CKvRefusedRow {
  qint64 nRow = 0;
  QVariantList values;
  QString error;
};
using KvRefusedRowHandler = std::function<void(const CKvRefusedRow&)>;

// Many rows into one table through one prepared statement (an archive's
// restore, a report's save, fixtures): `sql` is one Jet INSERT with "?"
// placeholders, bound per row by position (from 0); a DELETE of many rows
// by their key runs the same way, Insert running it once per bound row. The
// caller holds the transaction.
//
// On a server year the rows of an insert with a column list (and the keys
// of a delete) are kept and sent many at once (one statement per flush,
// the rows bound as one value):
// when the buffer is full, before any other statement of the connection
// (reads, writes, savepoints, the commit) and at Flush. So a refused row
// may come to light only then. Such a row is found and the rest are kept:
// with `onRefused` the handler hears of every refused row in order (on a
// file at once, on a server by the end of the next flush) and the work goes
// on; without one a refused row throws a CKvDbException (kvdbConstraint)
// with the engine's words, at Insert or at the flush that finds it (at the
// latest the commit), and the rows after it are not written, so that the
// caller's transaction rolls back. A caller with a handler calls Flush
// before it ends: rows still kept when the insert goes are sent later
// without it, and a refusal among them then throws.
class CKvBulkInsert {
 public:
  // Throws when the statement cannot be prepared.
  CKvBulkInsert(CKvDatabase* pDb, const QString& sql, KvRefusedRowHandler onRefused = {});
  CKvBulkInsert(const CKvBulkInsert&) = delete;
  CKvBulkInsert& operator=(const CKvBulkInsert&) = delete;

  void BindLong(int i, qint64 v);
  void BindDouble(int i, double v);
  void BindText(int i, const QString& v);
  // A text already in the engine's bytes (UTF-8), copied at once.
  void BindUtf8(int i, const char* p, qsizetype n);
  void BindNull(int i);
  // Inserts the bound row (or keeps it to send with others); a refused row
  // goes as said above. Throws on any other failure.
  void Insert();
  // Binds `values` (as Execute binds them) and inserts.
  void Insert(const QVariantList& values);
  // Sends the rows kept; the handler has heard of every refused row among
  // them when it returns. Throws as Insert does.
  void Flush();
  ~CKvBulkInsert();

 private:
  void Keep(int i, const QVariant& v);
  CKvDatabase* m_pDb;
  std::unique_ptr<kvdata_detail::BulkImpl> m_impl;
  QSet<QString> m_tables;  // what the statement writes, for the change notices
  KvRefusedRowHandler m_onRefused;
  QVariantList m_values;  // the bound row, kept for the handler only
  qint64 m_nRows = 0;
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

// Exclusive work for the guard's life: CKvDatabase::TakeAlone, and
// LeaveAlone when the guard goes (IsHeld false: another holder refused it).
class CKvWorkAlone {
 public:
  explicit CKvWorkAlone(CKvDatabase* db) : m_db(db), m_held(db && db->TakeAlone()) {}
  ~CKvWorkAlone() { Release(); }
  CKvWorkAlone(const CKvWorkAlone&) = delete;
  CKvWorkAlone& operator=(const CKvWorkAlone&) = delete;
  bool IsHeld() const { return m_held; }
  void Release() {
    if (m_held && m_db->IsOpen()) m_db->LeaveAlone();
    m_held = false;
  }

 private:
  CKvDatabase* m_db;
  bool m_held;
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
// Gives `source` the name `target` when nobody has `source` open and no data
// file or year of that name exists; false (and nothing done) otherwise.
// Both of one kind (a server year stays in its database).
bool RenameDataFile(const QString& source, const QString& target);
// The bytes a data file takes (a server year: its tables and indexes on
// the server's disk); 0 when it does not exist or cannot be reached.
qint64 DataFileSize(const QString& location);

// ---- Years on a server ------------------------------------------------------
// The server's password when libpq's own sources (its password file, the
// environment) give none: asked once per server in a run and kept in memory
// only; the application installs the question (false: not given). Without
// one, a server that wants a password refuses the connection.
using KvServerPasswordQuestion = std::function<bool(const QString& server, QString* password)>;
void KvSetServerPasswordQuestion(KvServerPasswordQuestion question);
// The names ("2027.wtd", ...) of the years the server `serverLocation`
// holds, sorted. Throws CKvDbException when the server cannot be reached.
QStringList KvListServerYears(const QString& serverLocation);
// Whether a data file or server year exists (a server that cannot be
// reached: false).
bool DataFileExists(const QString& location);
// The connections this process has made to servers so far (a closed
// year's connection rests for the next open on its server and is not made
// again): what the tests and benchmarks of a log-in count.
int KvServerConnectionsMade();

// Watching the statements the engine runs on a connection (tests of the
// layers above: counting statements, failing one, probing locks between
// them). `ran` hears every statement right before it is sent, BEGIN and
// COMMIT included (the statements of one round trip to a server all before
// it; a server's BEGIN where the transaction begins, though it goes with
// the transaction's first statements); `refuse` is asked while a statement
// is prepared (never a rollback) and refuses it as an unauthorised
// statement when it answers true. An empty watch stops.
struct KvStatementWatch {
  std::function<void(const QString& sql)> ran;
  std::function<bool()> refuse;
};
void KvWatchStatements(CKvDatabase* pDb, KvStatementWatch watch);

// The embedded engine: a data file is an SQLCipher database, spoken to in
// the Jet dialect through kvjet::Translate.
#include "data/kvsqlite_p.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "data/jetsql.h"
#include "sqlite3.h"

namespace kvdata_detail {

namespace {

// A prepared statement that finalises itself.
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// A failure of the engine, in its own words (`message`, else the
// connection's last). A statement that waited kBusyWaitMs in vain for
// another holder of the file to let go of its lock fails in the program's
// words instead, as a busy year on a server does.
[[noreturn]] void Throw(sqlite3* db, int rc, const QString& message = QString()) {
  if (rc == SQLITE_BUSY && db) ThrowBusyWriting(QFile::decodeName(sqlite3_db_filename(db, "main")));
  if (!message.isEmpty()) throw CKvDbException(rc, message);
  throw CKvDbException(rc, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

// Steps a statement: true on a row, false at its end; a failure throws,
// never taken for the end of the rows.
bool StepRow(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Throw(sqlite3_db_handle(stmt), rc);
}

struct SqliteConnection;

// The layer's own statements pass the fence while one of these lives.
struct OwnWork {
  explicit OwnWork(SqliteConnection* c);
  ~OwnWork();
  OwnWork(const OwnWork&) = delete;
  OwnWork& operator=(const OwnWork&) = delete;
  SqliteConnection* c;
};

struct SqliteConnection : Connection {
  sqlite3* db = nullptr;
  int lockFd = -1;    // holds a shared (or exclusive) flock while open
  int ownWork = 0;    // >0 while the layer runs its own key, pragma and transaction statements
  QHash<QString, QString> translated;  // Jet text -> SQLite text

  // Tables of "main" the statement being prepared writes (gathered by the
  // authorizer).
  QSet<QString> preparing;

  // Another file attached for the layer's own copies: its path and the
  // name it is attached under (empty: none), and how many links use it.
  QString attachedPath;
  QString attachedAs;
  int attachedUses = 0;

  // The row filter of the copy running on this connection (kv_copy_row).
  std::function<int(int argc, sqlite3_value** argv)> copyFilter;

  ~SqliteConnection() override;

  void Rekey(const QByteArray& newKey) override;
  void Compact() override { Exec("VACUUM"); }
  // The file's own lock turned exclusive: the system grants it only while
  // no other descriptor (another program) holds one. The system turns a
  // lock by giving it up first: a refusal leaves none, and the shared one
  // is taken again, or another program's exclusive work would find this
  // program gone while it still works in the file.
  bool TakeAlone() override {
    if (lockFd < 0) return false;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) return true;
    ::flock(lockFd, LOCK_SH | LOCK_NB);
    return false;
  }
  void LeaveAlone() override {
    if (lockFd >= 0 && !exclusive) ::flock(lockFd, LOCK_SH | LOCK_NB);
  }
  std::unique_ptr<CursorImpl> Query(const QString& jetSql, const QVariantList& params) override;
  int Execute(const QString& jetSql, const QVariantList& params, int options, QSet<QString>* writes) override;
  std::unique_ptr<BulkImpl> Bulk(const QString& jetSql, QSet<QString>* writes) override;
  void Begin() override { Exec(readOnly ? "BEGIN" : "BEGIN IMMEDIATE"); }
  void Commit() override { Exec("COMMIT"); }
  void RollbackAll() override {
    // After a failure the engine may have rolled everything back already.
    if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
  }
  void Savepoint(int level) override { Exec(QStringLiteral("SAVEPOINT kv_sp%1").arg(level).toLatin1()); }
  void Release(int level) override { Exec(QStringLiteral("RELEASE kv_sp%1").arg(level).toLatin1()); }
  void RollbackTo(int level) override {
    if (sqlite3_get_autocommit(db)) return;
    const QByteArray name = QStringLiteral("kv_sp%1").arg(level).toLatin1();
    Exec("ROLLBACK TO " + name);
    Exec("RELEASE " + name);
  }
  bool TransactionLost() const override { return depth > 0 && sqlite3_get_autocommit(db); }
  QStringList TableNames() override;
  std::vector<CKvFieldInfo> Fields(const QString& table) override;
  bool HasObject(KvSchemaObject kind, const QString& name, const QString& table) override;
  QStringList IndexSignatures() override;
  void SetWatch(KvStatementWatch w) override;
  QString LinkSource(Connection* src) override;
  void UnlinkSource() override;
  void EngineCopy(const QString& table, const QString& schema, const std::vector<CopyColumn>& cols,
                  bool sameDefinition, const KvCopyProgress& progress) override;

  // The layer's own statements (transactions, savepoints, pragmas).
  void Exec(const QByteArray& sql);
  Stmt Prepare(const QString& jetSql);
  Stmt PrepareOwn(const QByteArray& sql);
  void Bind(sqlite3_stmt* stmt, const QVariantList& params);
};

OwnWork::OwnWork(SqliteConnection* c) : c(c) { ++c->ownWork; }
OwnWork::~OwnWork() { --c->ownWork; }

// Statements that come from callers may not reach the engine's own
// machinery: a pragma re-keys the file (SQLCipher applies PRAGMA key/rekey
// while preparing, so refusing to run it is too late), ATTACH writes other
// files unencrypted, and a transaction statement ends the program's
// transactions behind CKvTransaction's back. The layer's own statements run
// inside an OwnWork scope.
int Authorize(void* user, int action, const char* arg1, const char*, const char* dbName, const char*) {
  auto* c = static_cast<SqliteConnection*>(user);
  // A rollback is never refused: it is what undoes a refused statement's
  // work, as on a server.
  const bool rollback = (action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT) && arg1 &&
                        std::strcmp(arg1, "ROLLBACK") == 0;
  if (!rollback && c->watch.refuse && c->watch.refuse()) return SQLITE_DENY;
  // What the statement writes, for the change notices.
  if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && arg1 &&
      dbName && std::strcmp(dbName, "main") == 0 && std::strncmp(arg1, "sqlite_", 7) != 0)
    c->preparing.insert(QString::fromUtf8(arg1));
  if (c->ownWork > 0) return SQLITE_OK;
  // A file the layer attached for its own copies is not the callers' to touch.
  if (dbName && !c->attachedAs.isEmpty() && c->attachedAs == QLatin1String(dbName)) return SQLITE_DENY;
  switch (action) {
    case SQLITE_PRAGMA:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

void ApplyKey(sqlite3* db, const QByteArray& key) {
  const int rc = sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
  if (rc != SQLITE_OK) Throw(db, rc);
}

// The filter of the copy running on the connection (see EngineCopy): 1
// keeps the row, 0 skips it.
void CopyRowFilter(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* c = static_cast<SqliteConnection*>(sqlite3_user_data(ctx));
  if (!c->copyFilter) return sqlite3_result_int(ctx, 1);
  const int keep = c->copyFilter(argc, argv);
  if (keep < 0) return sqlite3_result_error(ctx, "copy interrupted", -1);
  sqlite3_result_int(ctx, keep);
}

void SetUp(SqliteConnection* c) {
  sqlite3* db = c->db;
  sqlite3_busy_timeout(db, kBusyWaitMs);
  sqlite3_extended_result_codes(db, 0);
  sqlite3_exec(db, "PRAGMA cache_size = -32000", nullptr, nullptr, nullptr);
  kvjet::RegisterFunctions(db);
  sqlite3_create_function_v2(db, "kv_copy_row", -1, SQLITE_UTF8, c, CopyRowFilter, nullptr, nullptr, nullptr);
  // Every connection, whatever path a statement takes to it.
  sqlite3_set_authorizer(db, Authorize, c);
}

// A prepared statement of fixed text (no Jet translation, no checks).
Stmt PrepareRaw(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) Throw(db, rc);
  return stmt;
}

// ---- Reading a column the way the program reads it ---------------------------

long ColumnLong(sqlite3_stmt* stmt, int col) {
  if (sqlite3_column_type(stmt, col) == SQLITE_FLOAT) {
    // A real beyond a long's range (a file from outside may hold one) reads
    // as the nearest end: converting it as it stands is undefined.
    const double v = std::trunc(sqlite3_column_double(stmt, col));
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<long>::min())) return std::numeric_limits<long>::min();
    if (v >= static_cast<double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
    return static_cast<long>(v);
  }
  return static_cast<long>(sqlite3_column_int64(stmt, col));
}

QString ColumnText(sqlite3_stmt* stmt, int col, bool trimmed) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL: return QString();
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return kvjet::NumberText(sqlite3_column_double(stmt, col));
    default: {
      // The stored UTF-8 as it is: asking the engine for UTF-16 would have it
      // allocate a converted copy of every value under its memory lock.
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      const int n = sqlite3_column_bytes(stmt, col);
      return QString::fromUtf8(p, trimmed ? KvRTrimmedLength(p, n) : n);
    }
  }
}

class SqliteCursor : public CursorImpl {
 public:
  SqliteCursor(SqliteConnection* c, Stmt stmt) : m_c(c), m_stmt(std::move(stmt)) {}
  bool Next() override { return StepRow(m_stmt.get()); }
  int ColumnCount() const override { return sqlite3_column_count(m_stmt.get()); }
  QString ColumnName(int col) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt.get(), col)); }
  KvValueType Type(int col) const override {
    switch (sqlite3_column_type(m_stmt.get(), col)) {
      case SQLITE_NULL: return KvValueType::Null;
      case SQLITE_INTEGER: return KvValueType::Integer;
      case SQLITE_FLOAT: return KvValueType::Real;
      case SQLITE_BLOB: return KvValueType::Blob;
      default: return KvValueType::Text;
    }
  }
  long Long(int col) const override { return ColumnLong(m_stmt.get(), col); }
  qint64 Int64(int col) const override { return sqlite3_column_int64(m_stmt.get(), col); }
  double Double(int col) const override { return sqlite3_column_double(m_stmt.get(), col); }
  QString Text(int col) const override { return ColumnText(m_stmt.get(), col, true); }
  QString RawText(int col) const override { return ColumnText(m_stmt.get(), col, false); }
  QByteArrayView Utf8(int col) const override {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), col));
    return QByteArrayView(p ? p : "", p ? sqlite3_column_bytes(m_stmt.get(), col) : 0);
  }
  void Rebind(const QVariantList& params) override {
    sqlite3_reset(m_stmt.get());
    m_c->Bind(m_stmt.get(), params);
  }

 private:
  SqliteConnection* m_c;
  Stmt m_stmt;
};

class SqliteBulk : public BulkImpl {
 public:
  SqliteBulk(SqliteConnection* c, Stmt stmt) : m_c(c), m_stmt(std::move(stmt)) {}
  void BindLong(int i, qint64 v) override { sqlite3_bind_int64(m_stmt.get(), i + 1, v); }
  void BindDouble(int i, double v) override { sqlite3_bind_double(m_stmt.get(), i + 1, v); }
  void BindText(int i, const QString& v) override {
    sqlite3_bind_text16(m_stmt.get(), i + 1, v.utf16(), static_cast<int>(v.size() * 2), SQLITE_TRANSIENT);
  }
  void BindUtf8(int i, const char* p, qsizetype n) override {
    sqlite3_bind_text(m_stmt.get(), i + 1, p ? p : "", static_cast<int>(n), SQLITE_TRANSIENT);
  }
  void BindNull(int i) override { sqlite3_bind_null(m_stmt.get(), i + 1); }
  void Bind(const QVariantList& values) override { m_c->Bind(m_stmt.get(), values); }
  bool Insert(qint64, QString* error) override {
    sqlite3_stmt* s = m_stmt.get();
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
      sqlite3_reset(s);
      return true;
    }
    *error = QString::fromUtf8(sqlite3_errmsg(m_c->db));
    sqlite3_reset(s);
    if (rc == SQLITE_CONSTRAINT || rc == SQLITE_MISMATCH) return false;
    Throw(m_c->db, rc, *error);
  }

 private:
  SqliteConnection* m_c;
  Stmt m_stmt;
};

// ---- The connection ----------------------------------------------------------

SqliteConnection::~SqliteConnection() {
  if (db) {
    // A transaction left open dies with the connection.
    if (depth > 0 && !sqlite3_get_autocommit(db)) {
      OwnWork own(this);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
  }
  // The lock goes only after the engine has let go of the file.
  if (lockFd >= 0) ::close(lockFd);
}

void SqliteConnection::Exec(const QByteArray& sql) {
  OwnWork own(this);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(err);
    Throw(db, rc, msg);
  }
}

Stmt SqliteConnection::Prepare(const QString& jetSql) {
  kvjet::RecordStatement(jetSql);
  QString sql;
  auto it = translated.constFind(jetSql);
  if (it != translated.constEnd()) {
    sql = it.value();
  } else {
    sql = kvjet::Translate(jetSql);
    if (translated.size() > 512) translated.clear();
    translated.insert(jetSql, sql);
  }
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  preparing.clear();
  const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &raw, &tail);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) Throw(db, rc);
  if (!stmt) throw CKvDbException(kvdbMisuse, QStringLiteral("空的 SQL 语句"));
  // One statement per execution: anything after the first but blanks and
  // semicolons refuses the whole text.
  for (const char* p = tail; p && *p; ++p) {
    if (*p == ';' || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') continue;
    throw CKvDbException(kvdbMisuse, QStringLiteral("一次只能执行一条 SQL 语句"));
  }
  return stmt;
}

Stmt SqliteConnection::PrepareOwn(const QByteArray& sql) {
  OwnWork own(this);
  preparing.clear();
  return PrepareRaw(db, sql.constData());
}

void SqliteConnection::Bind(sqlite3_stmt* stmt, const QVariantList& params) {
  const int count = sqlite3_bind_parameter_count(stmt);
  if (count != params.size()) {
    throw CKvDbException(kvdbRange,
                         QStringLiteral("参数个数不符: 需要 %1 个, 给出 %2 个").arg(count).arg(params.size()));
  }
  for (int i = 0; i < count; ++i) {
    const QVariant& v = params[i];
    int rc = SQLITE_OK;
    switch (BoundKindOf(v)) {
      case BoundKind::Null: rc = sqlite3_bind_null(stmt, i + 1); break;
      case BoundKind::Bool:
      case BoundKind::Whole: rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong()); break;
      case BoundKind::Real: rc = sqlite3_bind_double(stmt, i + 1, v.toDouble()); break;
      case BoundKind::Bytes: {
        const QByteArray b = v.toByteArray();
        rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
      }
      case BoundKind::Text: {
        const QString s = v.toString();
        rc = sqlite3_bind_text16(stmt, i + 1, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
        break;
      }
    }
    if (rc != SQLITE_OK) Throw(db, rc);
  }
}

void SqliteConnection::Rekey(const QByteArray& newKey) {
  OwnWork own(this);
  const int rc = sqlite3_rekey(db, newKey.constData(), static_cast<int>(newKey.size()));
  if (rc != SQLITE_OK) Throw(db, rc);
  key = newKey;
}

std::unique_ptr<CursorImpl> SqliteConnection::Query(const QString& jetSql, const QVariantList& params) {
  Stmt stmt = Prepare(jetSql);
  if (!sqlite3_stmt_readonly(stmt.get())) throw CKvDbException(kvdbMisuse, QStringLiteral("查询语句不能修改数据"));
  Bind(stmt.get(), params);
  return std::make_unique<SqliteCursor>(this, std::move(stmt));
}

int SqliteConnection::Execute(const QString& jetSql, const QVariantList& params, int options,
                              QSet<QString>* writes) {
  Stmt stmt = Prepare(jetSql);
  QSet<QString> wrote = std::move(preparing);
  preparing.clear();
  Bind(stmt.get(), params);
  const int before = sqlite3_total_changes(db);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    // Without fail-on-error the engine skips a row it refuses.
    if (!(options & dbFailOnError) && (rc == SQLITE_CONSTRAINT || rc == SQLITE_MISMATCH)) return 0;
    Throw(db, rc, msg);
  }
  // Added to what the caller's earlier statements wrote (ExecuteThenQuery
  // gathers the tables of all its writes in one set).
  if (sqlite3_total_changes(db) != before) writes->unite(wrote);
  return sqlite3_changes(db);
}

std::unique_ptr<BulkImpl> SqliteConnection::Bulk(const QString& jetSql, QSet<QString>* writes) {
  Stmt stmt = Prepare(jetSql);
  *writes = std::move(preparing);
  preparing.clear();
  return std::make_unique<SqliteBulk>(this, std::move(stmt));
}

QStringList SqliteConnection::TableNames() {
  QStringList names;
  static const QByteArray sql = QByteArrayLiteral(
                                    "SELECT name FROM sqlite_master WHERE type='table' AND substr(name,1,7)<>'sqlite_' "
                                    "AND substr(lower(name),1,") +
                                QByteArray::number(int(sizeof(kKvDerivedTablePrefix) - 1)) + ")<>'" +
                                QByteArray(kKvDerivedTablePrefix).toLower() + "' ORDER BY rowid";
  const Stmt stmt = PrepareRaw(db, sql.constData());
  while (StepRow(stmt.get()))
    names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  return names;
}

std::vector<CKvFieldInfo> SqliteConnection::Fields(const QString& table) {
  QString quoted = table;
  quoted.replace(u'"', QStringLiteral("\"\""));
  const QByteArray sql = ("PRAGMA table_info(\"" + quoted + "\")").toUtf8();
  OwnWork own(this);
  const Stmt stmt = PrepareRaw(db, sql.constData());
  std::vector<CKvFieldInfo> fields;
  while (StepRow(stmt.get())) {
    CKvFieldInfo f;
    f.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1)));
    const QString declared = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 2)));
    f.type = kvjet::JetTypeFromDeclared(declared, &f.size, &f.autoIncrement);
    if (f.autoIncrement && sqlite3_column_int(stmt.get(), 5) == 0) f.autoIncrement = false;
    fields.push_back(f);
  }
  if (fields.empty()) throw CKvDbException(kvdbError, QStringLiteral("表“%1”不存在").arg(table));
  return fields;
}

bool SqliteConnection::HasObject(KvSchemaObject kind, const QString& name, const QString& table) {
  QString stored = name;
  const char* type = "table";
  if (kind == KvSchemaObject::Index) {
    stored = kvjet::StoredIndexName(table, name);
    stored = stored.mid(1, stored.size() - 2);  // without the quotes the engine reads
    type = "index";
  } else if (kind == KvSchemaObject::Trigger) {
    type = "trigger";
  }
  OwnWork own(this);
  const Stmt stmt = PrepareRaw(db, "SELECT count(*) FROM sqlite_master WHERE type=? AND name=? COLLATE NOCASE");
  sqlite3_bind_text(stmt.get(), 1, type, -1, SQLITE_STATIC);
  const QByteArray n = stored.toUtf8();
  sqlite3_bind_text(stmt.get(), 2, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
  return StepRow(stmt.get()) && sqlite3_column_int(stmt.get(), 0) > 0;
}

QStringList SqliteConnection::IndexSignatures() {
  QStringList out;
  OwnWork own(this);
  const Stmt stmt =
      PrepareRaw(db, "SELECT tbl_name, name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
  while (StepRow(stmt.get())) {
    const QString sql = ColumnText(stmt.get(), 2, true);
    out << ColumnText(stmt.get(), 0, true).toUpper() + u':' + ColumnText(stmt.get(), 1, true) +
               sql.mid(sql.lastIndexOf(u'('));
  }
  out.sort();
  return out;
}

int TraceStatement(unsigned type, void* user, void*, void* sql) {
  auto* c = static_cast<SqliteConnection*>(user);
  if (type != SQLITE_TRACE_STMT || !c->watch.ran) return 0;
  const char* text = static_cast<const char*>(sql);
  if (text && std::strncmp(text, "--", 2) != 0) c->watch.ran(QString::fromUtf8(text));  // "--": a trigger's start
  return 0;
}

void SqliteConnection::SetWatch(KvStatementWatch w) {
  watch = std::move(w);
  if (watch.ran) sqlite3_trace_v2(db, SQLITE_TRACE_STMT, TraceStatement, this);
  else sqlite3_trace_v2(db, 0, nullptr, nullptr);
}

// ---- Copies in one statement ---------------------------------------------------

constexpr char kAttachedName[] = "kv_src";

QString SqliteConnection::LinkSource(Connection* src) {
  auto* s = dynamic_cast<SqliteConnection*>(src);
  if (!s) return QString();
  if (s == this) return QStringLiteral("main");
  if (!attachedAs.isEmpty()) {
    if (attachedPath != s->path) return QString();  // one other file at a time
    ++attachedUses;
    return attachedAs;
  }
  // The engine attaches outside a transaction only.
  if (depth > 0) return QString();
  try {
    const Stmt attach = PrepareOwn(QByteArray("ATTACH DATABASE ? AS ") + kAttachedName + " KEY ?");
    const QByteArray p = s->path.toUtf8();
    sqlite3_bind_text(attach.get(), 1, p.constData(), static_cast<int>(p.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(attach.get(), 2, s->key.constData(), static_cast<int>(s->key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(attach.get()) != SQLITE_DONE) return QString();
    attachedPath = s->path;
    attachedAs = QString::fromLatin1(kAttachedName);
    attachedUses = 1;
    return attachedAs;
  } catch (const CKvDbException&) {
    return QString();  // copies go row by row
  }
}

void SqliteConnection::UnlinkSource() {
  if (attachedAs.isEmpty() || --attachedUses > 0) return;
  try {
    Exec(QByteArray("DETACH DATABASE ") + kAttachedName);
    attachedPath.clear();
    attachedAs.clear();
  } catch (const CKvDbException&) {
    // Still inside a transaction: the file stays attached, unused, until
    // the next link to it or the connection's end.
  }
}

void AppendKeyPart(sqlite3_value* v, CopyKind kind, std::string* out) {
  if (kind == CopyKind::Text)
    AppendKeyBytes(kind, 0, 0, reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), out);
  else
    AppendKeyBytes(kind, sqlite3_value_int64(v), sqlite3_value_double(v), nullptr, 0, out);
}

// A key value as a person reads it (as the cursor reads a column).
QString KeyText(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return QString();
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return kvjet::NumberText(sqlite3_value_double(v));
    default: {
      const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return QString::fromUtf8(t, KvRTrimmedLength(t, sqlite3_value_bytes(v)));
    }
  }
}

// The copy as one statement of the engine, reading the source under
// `schema` on this connection. With keys, each source row goes through the
// connection's row filter (kv_copy_row) in the same statement, which tells
// the progress and skips a key that is there already.
void SqliteConnection::EngineCopy(const QString& sTable, const QString& schema, const std::vector<CopyColumn>& cols,
                                  bool sameDefinition, const KvCopyProgress& progress) {
  std::vector<int> keyCols;
  for (int i = 0; i < static_cast<int>(cols.size()); ++i)
    if (cols[i].key) keyCols.push_back(i);
  const QString table = SqlQuoteName(sTable);
  const QString from = SqlQuoteName(schema) + u'.' + table;

  // Keys already here, read once: testing each row with a query of its own
  // would make the copy quadratic on an unindexed table.
  std::unordered_set<std::string> present;
  if (!keyCols.empty()) {
    // Room for every key at once (the last row number bounds the source's
    // rows): a large copy then never rehashes.
    const Stmt count = PrepareOwn(QStringLiteral("SELECT max(rowid) FROM %1").arg(from).toUtf8());
    if (sqlite3_step(count.get()) == SQLITE_ROW)
      present.reserve(static_cast<size_t>(std::clamp<qint64>(sqlite3_column_int64(count.get(), 0), 0, 8000000)));
    QStringList keyNames;
    for (int i : keyCols) keyNames << SqlQuoteName(cols[i].name);
    const Stmt existing = PrepareOwn(QStringLiteral("SELECT %1 FROM main.%2").arg(keyNames.join(u','), table).toUtf8());
    while (StepRow(existing.get())) {
      std::string k;
      for (int j = 0; j < static_cast<int>(keyCols.size()); ++j) {
        const CopyKind kind = cols[keyCols[j]].kind;
        if (kind == CopyKind::Text)
          AppendKeyBytes(kind, 0, 0, reinterpret_cast<const char*>(sqlite3_column_text(existing.get(), j)),
                         sqlite3_column_bytes(existing.get(), j), &k);
        else
          AppendKeyBytes(kind, sqlite3_column_int64(existing.get(), j), sqlite3_column_double(existing.get(), j),
                         nullptr, 0, &k);
      }
      present.insert(k);
    }
  }

  QString sql;
  // Without keys the progress has nothing to show but the count: it hears
  // each row once the engine has copied them, so that the copy stays the
  // engine's own.
  const bool filtered = !keyCols.empty();
  if (!filtered && sameDefinition && schema != u"main") {
    // Same definition on both sides: the engine moves whole records (and
    // their index entries) without decoding them; the width checks of the
    // columns are the source's own, which its rows passed.
    sql = QStringLiteral("INSERT INTO main.%1 SELECT * FROM %2").arg(table, from);
  } else {
    QStringList names, values, keyArgs;
    for (const CopyColumn& col : cols) {
      const QString n = SqlQuoteName(col.name);
      names << n;
      // Texts go across right-trimmed, as the program reads them.
      values << (col.kind == CopyKind::Text ? QStringLiteral("rtrim(%1,' ')").arg(n) : n);
    }
    for (int i : keyCols) keyArgs << SqlQuoteName(cols[i].name);
    sql = QStringLiteral("INSERT INTO main.%1(%2) SELECT %3 FROM %4")
              .arg(table, names.join(u','), values.join(u','), from);
    if (filtered) sql += QStringLiteral(" WHERE kv_copy_row(%1)").arg(keyArgs.join(u','));
  }

  bool failed = false;
  std::string keyValue;
  copyFilter = [&](int argc, sqlite3_value** argv) -> int {
    try {
      if (progress) {
        QString keyText;
        for (int i = 0; i < argc; ++i) keyText += KeyText(argv[i]) + QStringLiteral("  ");
        progress(keyText);
      }
      if (argc == 0) return 1;
      keyValue.clear();
      for (int i = 0; i < argc; ++i) AppendKeyPart(argv[i], cols[keyCols[i]].kind, &keyValue);
      return present.insert(keyValue).second ? 1 : 0;
    } catch (...) {
      failed = true;
      return -1;
    }
  };
  struct ClearFilter {
    SqliteConnection* c;
    ~ClearFilter() { c->copyFilter = nullptr; }
  } clear{this};

  const Stmt stmt = PrepareOwn(sql.toUtf8());
  const QSet<QString> wrote = std::move(preparing);
  preparing.clear();
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE || failed) Throw(db, rc);
  const int copied = sqlite3_changes(db);
  if (copied > 0) RecordChanges(this, wrote);
  if (!filtered && progress)
    for (int i = 0; i < copied; ++i) progress(QString());
}

}  // namespace

// ---- Opening and creating ------------------------------------------------------

std::shared_ptr<Connection> OpenSqliteFile(const QString& canonical, const QString& shownPath, const QByteArray& key,
                                           bool exclusive) {
  auto conn = std::make_shared<SqliteConnection>();
  conn->path = canonical;
  conn->key = key;
  conn->exclusive = exclusive;
  conn->lockFd = TakeFileLock(canonical, exclusive);
  if (conn->lockFd == -2) throw CKvDbException(kvdbBusy, QStringLiteral("文件“%1”正在使用").arg(shownPath));
  if (conn->lockFd < 0) throw CKvDbException(kvdbCantOpen, QStringLiteral("无法打开文件“%1”").arg(shownPath));
  conn->readOnly = IsDataFileReadOnly(canonical);
  const int flags = (conn->readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
  int rc = sqlite3_open_v2(QFile::encodeName(canonical).constData(), &conn->db, flags, nullptr);
  if (rc != SQLITE_OK) Throw(conn->db, rc);
  // The probe below reads: it waits for another holder's commit like any
  // statement, rather than taking a file in the middle of one for damaged.
  sqlite3_busy_timeout(conn->db, kBusyWaitMs);
  ApplyKey(conn->db, key);
  // A wrong key shows only when a page is read.
  rc = sqlite3_exec(conn->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
    throw CKvDbException(kvdbBusy, QStringLiteral("文件“%1”正在使用").arg(shownPath));
  if (rc != SQLITE_OK) {
    throw CKvDbException(rc == SQLITE_NOTADB ? kvdbNotADb : rc,
                         rc == SQLITE_NOTADB ? QStringLiteral("密码错误或不是数据文件")
                                             : QString::fromUtf8(sqlite3_errmsg(conn->db)));
  }
  SetUp(conn.get());
  return conn;
}

std::shared_ptr<Connection> CreateSqliteFile(const QString& absolute, const QString& shownPath,
                                             const QByteArray& key) {
  auto conn = std::make_shared<SqliteConnection>();
  int rc = sqlite3_open_v2(QFile::encodeName(absolute).constData(), &conn->db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const QString msg = QString::fromUtf8(sqlite3_errmsg(conn->db));
    sqlite3_close_v2(conn->db);
    conn->db = nullptr;
    throw CKvDbException(rc, msg);
  }
  try {
    // Keyed before the first write, so no byte of the file is ever plain.
    ApplyKey(conn->db, key);
    conn->Exec("PRAGMA user_version = 1");
  } catch (...) {
    sqlite3_close_v2(conn->db);
    conn->db = nullptr;
    QFile::remove(absolute);
    throw;
  }
  const QString canonical = QFileInfo(absolute).canonicalFilePath();
  conn->path = canonical.isEmpty() ? absolute : canonical;
  conn->key = key;
  conn->lockFd = TakeFileLock(conn->path, false);
  SetUp(conn.get());
  return conn;
}

sqlite3* SqliteHandle(const CKvDatabase* db) {
  auto* c = dynamic_cast<SqliteConnection*>(Access::Conn(db));
  return c ? c->db : nullptr;
}

}  // namespace kvdata_detail

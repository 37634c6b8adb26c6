#include "data/kvdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "data/jetsql.h"
#include "data/kvdatabase_p.h"
#include "sqlite3.h"

// ---------------------------------------------------------------------------
// Connections

using kvdata_detail::Connection;
using kvdata_detail::OwnWork;

namespace {

std::map<QString, std::weak_ptr<Connection>>& Registry() {
  // Never destroyed: a database held in a static object closes after the
  // other statics are gone and still looks itself up here.
  static auto* registry = new std::map<QString, std::weak_ptr<Connection>>;
  return *registry;
}

QString CanonicalPath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

std::shared_ptr<Connection> FindOpen(const QString& canonical) {
  auto& reg = Registry();
  auto it = reg.find(canonical);
  if (it == reg.end()) return nullptr;
  auto conn = it->second.lock();
  if (!conn) reg.erase(it);
  return conn;
}

[[noreturn]] void Throw(sqlite3* db, int rc) {
  const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
  throw CKvDbException(rc, msg);
}

int TakeLock(const QString& path, bool exclusive) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    return -2;
  }
  return fd;
}

// Statements that come from callers may not reach the engine's own
// machinery: a pragma re-keys the file (SQLCipher applies PRAGMA key/rekey
// while preparing, so refusing to run it is too late), ATTACH writes other
// files unencrypted, and a transaction statement ends the program's
// transactions behind CKvTransaction's back. The layer's own statements run
// inside an OwnWork scope.
int Authorize(void* user, int action, const char* arg1, const char*, const char* dbName, const char*) {
  auto* c = static_cast<Connection*>(user);
  if (c->watch.refuse && c->watch.refuse()) return SQLITE_DENY;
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

// How long a statement waits for another holder's commit before it fails
// as busy.
constexpr int kBusyTimeoutMs = 3000;

// The filter of the copy running on the connection (see CopyTableRows):
// 1 keeps the row, 0 skips it.
void CopyRowFilter(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* c = static_cast<Connection*>(sqlite3_user_data(ctx));
  if (!c->copyFilter) return sqlite3_result_int(ctx, 1);
  const int keep = c->copyFilter(argc, argv);
  if (keep < 0) return sqlite3_result_error(ctx, "copy interrupted", -1);
  sqlite3_result_int(ctx, keep);
}

void SetUp(Connection* c) {
  sqlite3* db = c->db;
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 0);
  sqlite3_exec(db, "PRAGMA cache_size = -32000", nullptr, nullptr, nullptr);
  kvjet::RegisterFunctions(db);
  sqlite3_create_function_v2(db, "kv_copy_row", -1, SQLITE_UTF8, c, CopyRowFilter, nullptr, nullptr, nullptr);
  // Every connection, whatever path a statement takes to it.
  sqlite3_set_authorizer(db, Authorize, c);
}

KvStatement Prepare(Connection* c, const QString& jetSql) {
  kvjet::RecordStatement(jetSql);
  QString sql;
  auto it = c->translated.constFind(jetSql);
  if (it != c->translated.constEnd()) {
    sql = it.value();
  } else {
    sql = kvjet::Translate(jetSql);
    if (c->translated.size() > 512) c->translated.clear();
    c->translated.insert(jetSql, sql);
  }
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  c->preparing.clear();
  const int rc = sqlite3_prepare_v2(c->db, utf8.constData(), static_cast<int>(utf8.size()), &raw, &tail);
  KvStatement stmt(raw);
  if (rc != SQLITE_OK) Throw(c->db, rc);
  if (!stmt) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("空的 SQL 语句"));
  // One statement per execution: anything after the first but blanks and
  // semicolons refuses the whole text.
  for (const char* p = tail; p && *p; ++p) {
    if (*p == ';' || *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') continue;
    throw CKvDbException(SQLITE_MISUSE, QStringLiteral("一次只能执行一条 SQL 语句"));
  }
  return stmt;
}

// A prepared statement of fixed text (no Jet translation, no checks).
KvStatement PrepareRaw(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  KvStatement stmt(raw);
  if (rc != SQLITE_OK) Throw(db, rc);
  return stmt;
}

void Bind(Connection* c, sqlite3_stmt* stmt, const QVariantList& params) {
  const int count = sqlite3_bind_parameter_count(stmt);
  if (count != params.size()) {
    throw CKvDbException(SQLITE_RANGE, QStringLiteral("参数个数不符: 需要 %1 个, 给出 %2 个").arg(count).arg(params.size()));
  }
  for (int i = 0; i < count; ++i) {
    const QVariant& v = params[i];
    int rc = SQLITE_OK;
    if (v.isNull() || !v.isValid()) {
      rc = sqlite3_bind_null(stmt, i + 1);
    } else {
      switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Bool:
          rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
          break;
        case QMetaType::Double:
        case QMetaType::Float:
          rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
          break;
        case QMetaType::QByteArray: {
          const QByteArray b = v.toByteArray();
          rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
          break;
        }
        default: {
          const QString s = v.toString();
          rc = sqlite3_bind_text16(stmt, i + 1, s.utf16(), static_cast<int>(s.size() * 2), SQLITE_TRANSIENT);
          break;
        }
      }
    }
    if (rc != SQLITE_OK) Throw(c->db, rc);
  }
}

// A failure such as a full disk, or a trigger's Raise(Rollback), makes the
// engine roll the whole transaction back while the holders still count
// their levels. Until they have rolled their levels back, nothing may run:
// it would run outside any transaction and could not be undone.
bool TransactionLost(const Connection* c) { return c->depth > 0 && sqlite3_get_autocommit(c->db); }

void RefuseInLostTransaction(const Connection* c) {
  if (TransactionLost(c))
    throw CKvDbException(SQLITE_ABORT, QStringLiteral("事务已被数据库引擎回滚，请先回滚事务"));
}

// ---- Change notices ----

struct Listeners {
  int nextId = 1;
  std::vector<std::pair<int, KvChangeListener>> list;
};

Listeners& TheListeners() {
  static auto* l = new Listeners;
  return *l;
}

void Notify(const Connection* c, const QSet<QString>& tables) {
  if (tables.isEmpty()) return;
  KvChangeNotice notice;
  notice.path = c->path;
  notice.tables = QStringList(tables.begin(), tables.end());
  notice.tables.sort(Qt::CaseInsensitive);
  // A listener may subscribe or unsubscribe others while it runs: each one
  // still subscribed when its turn comes hears the notice.
  std::vector<int> ids;
  for (const auto& [id, fn] : TheListeners().list) ids.push_back(id);
  for (int id : ids) {
    KvChangeListener fn;
    for (const auto& [other, f] : TheListeners().list)
      if (other == id) fn = f;
    if (!fn) continue;
    try {
      fn(notice);
    } catch (...) {
      // The commit has happened; a listener's failure is its own.
    }
  }
}

// The layer's own statements (transactions, savepoints).
void Exec(Connection* c, const char* sql) {
  OwnWork own(c);
  char* err = nullptr;
  const int rc = sqlite3_exec(c->db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(err);
    throw CKvDbException(rc, msg);
  }
}

}  // namespace

Connection::~Connection() {
  if (db) sqlite3_close_v2(db);
  // The lock goes only after the engine has let go of the file.
  if (lockFd >= 0) ::close(lockFd);
  auto& reg = Registry();
  auto it = reg.find(path);
  if (it != reg.end() && it->second.expired()) reg.erase(it);
}

// ---------------------------------------------------------------------------

CKvDbException::CKvDbException(int code, const QString& message)
    : CKvException(message), m_nCode(code) {}

CKvDatabase::CKvDatabase() = default;
CKvDatabase::~CKvDatabase() { Close(); }

void CKvDatabase::Open(const QString& path, const QString& key, bool exclusive) {
  Close();
  const QString canonical = CanonicalPath(path);
  const QByteArray keyBytes = key.toUtf8();
  if (auto shared = FindOpen(canonical)) {
    if (exclusive || shared->exclusive)
      throw CKvDbException(SQLITE_BUSY, QStringLiteral("文件“%1”正在使用").arg(path));
    if (shared->key != keyBytes) throw CKvDbException(SQLITE_NOTADB, QStringLiteral("密码错误"));
    m_conn = shared;
    return;
  }
  const QFileInfo info(canonical);
  if (!info.isFile()) throw CKvDbException(SQLITE_CANTOPEN, QStringLiteral("文件“%1”不存在").arg(path));
  // The engine takes a file shorter than its smallest page (512 bytes) for a
  // new, empty database under any key and would make it a data file at the
  // first write; a keyed data file always holds at least its first page.
  if (info.size() < 512) throw CKvDbException(SQLITE_NOTADB, QStringLiteral("密码错误或不是数据文件"));

  auto conn = std::make_shared<Connection>();
  conn->path = canonical;
  conn->key = keyBytes;
  conn->exclusive = exclusive;
  conn->lockFd = TakeLock(canonical, exclusive);
  if (conn->lockFd == -2) throw CKvDbException(SQLITE_BUSY, QStringLiteral("文件“%1”正在使用").arg(path));
  if (conn->lockFd < 0) throw CKvDbException(SQLITE_CANTOPEN, QStringLiteral("无法打开文件“%1”").arg(path));
  conn->readOnly = IsDataFileReadOnly(canonical);
  const int flags = (conn->readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
  int rc = sqlite3_open_v2(QFile::encodeName(canonical).constData(), &conn->db, flags, nullptr);
  if (rc != SQLITE_OK) Throw(conn->db, rc);
  // The probe below reads: it waits for another holder's commit like any
  // statement, rather than taking a file in the middle of one for damaged.
  sqlite3_busy_timeout(conn->db, kBusyTimeoutMs);
  ApplyKey(conn->db, keyBytes);
  // A wrong key shows only when a page is read.
  rc = sqlite3_exec(conn->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
    throw CKvDbException(SQLITE_BUSY, QStringLiteral("文件“%1”正在使用").arg(path));
  if (rc != SQLITE_OK) {
    const int code = rc;
    throw CKvDbException(code == SQLITE_NOTADB ? SQLITE_NOTADB : code,
                         code == SQLITE_NOTADB ? QStringLiteral("密码错误或不是数据文件")
                                               : QString::fromUtf8(sqlite3_errmsg(conn->db)));
  }
  SetUp(conn.get());
  Registry()[canonical] = conn;
  m_conn = std::move(conn);
}

void CKvDatabase::Create(const QString& path, const QString& key) {
  Close();
  const QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (QFileInfo::exists(abs)) throw CKvDbException(SQLITE_CANTOPEN, QStringLiteral("文件“%1”已存在").arg(path));
  auto conn = std::make_shared<Connection>();
  const QByteArray keyBytes = key.toUtf8();
  int rc = sqlite3_open_v2(QFile::encodeName(abs).constData(), &conn->db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const QString msg = QString::fromUtf8(sqlite3_errmsg(conn->db));
    sqlite3_close_v2(conn->db);
    conn->db = nullptr;
    throw CKvDbException(rc, msg);
  }
  try {
    // Keyed before the first write, so no byte of the file is ever plain.
    ApplyKey(conn->db, keyBytes);
    Exec(conn.get(), "PRAGMA user_version = 1");
  } catch (...) {
    sqlite3_close_v2(conn->db);
    conn->db = nullptr;
    QFile::remove(abs);
    throw;
  }
  conn->path = CanonicalPath(abs);
  conn->key = keyBytes;
  conn->lockFd = TakeLock(conn->path, false);
  SetUp(conn.get());
  Registry()[conn->path] = conn;
  m_conn = std::move(conn);
}

void CKvDatabase::Close() {
  if (!m_conn) return;
  // A transaction left open by this holder dies with the last holder.
  if (m_conn.use_count() == 1 && m_conn->depth > 0) {
    OwnWork own(m_conn.get());
    sqlite3_exec(m_conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_conn->depth = 0;
    m_conn->changed.clear();
  }
  m_conn.reset();
}

bool CKvDatabase::HasKey(const QString& key) const { return m_conn && m_conn->key == key.toUtf8(); }

QString CKvDatabase::GetName() const { return m_conn ? m_conn->path : QString(); }
bool CKvDatabase::IsReadOnly() const { return m_conn && m_conn->readOnly; }
sqlite3* CKvDatabase::Handle() const { return m_conn ? m_conn->db : nullptr; }

void CKvDatabase::Rekey(const QString& newKey) {
  if (!m_conn) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
  const QByteArray key = newKey.toUtf8();
  OwnWork own(m_conn.get());
  const int rc = sqlite3_rekey(m_conn->db, key.constData(), static_cast<int>(key.size()));
  if (rc != SQLITE_OK) Throw(m_conn->db, rc);
  m_conn->key = key;
}

void CKvDatabase::Execute(const QString& sql, int options) { Execute(sql, QVariantList(), options); }

void CKvDatabase::Execute(const QString& sql, const QVariantList& params, int options) {
  if (!m_conn) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
  m_nAffected = 0;
  RefuseInLostTransaction(m_conn.get());
  KvStatement stmt = Prepare(m_conn.get(), sql);
  const QSet<QString> writes = std::move(m_conn->preparing);
  m_conn->preparing.clear();
  Bind(m_conn.get(), stmt.get(), params);
  const int before = sqlite3_total_changes(m_conn->db);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_conn->db));
    // Without fail-on-error the engine skips a row it refuses.
    if (!(options & dbFailOnError) && (rc == SQLITE_CONSTRAINT || rc == SQLITE_MISMATCH)) return;
    throw CKvDbException(rc, msg);
  }
  m_nAffected = sqlite3_changes(m_conn->db);
  if (sqlite3_total_changes(m_conn->db) != before) kvdata_detail::RecordChanges(m_conn.get(), writes);
}

void CKvDatabase::BeginTrans() {
  if (!m_conn) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
  RefuseInLostTransaction(m_conn.get());
  if (m_conn->depth == 0) {
    Exec(m_conn.get(), m_conn->readOnly ? "BEGIN" : "BEGIN IMMEDIATE");
  } else {
    Exec(m_conn.get(), QStringLiteral("SAVEPOINT kv_sp%1").arg(m_conn->depth).toLatin1().constData());
  }
  ++m_conn->depth;
  m_conn->changed.resize(m_conn->depth);
}

void CKvDatabase::CommitTrans() {
  if (!m_conn || m_conn->depth == 0) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("没有进行中的事务"));
  // Work the engine has rolled back is never reported as committed.
  RefuseInLostTransaction(m_conn.get());
  if (m_conn->depth == 1) {
    Exec(m_conn.get(), "COMMIT");
  } else {
    Exec(m_conn.get(), QStringLiteral("RELEASE kv_sp%1").arg(m_conn->depth - 1).toLatin1().constData());
  }
  --m_conn->depth;
  // A savepoint's changes become its parent's; the outermost commit tells.
  QSet<QString> level = std::move(m_conn->changed.back());
  m_conn->changed.pop_back();
  if (m_conn->depth > 0) {
    m_conn->changed.back().unite(level);
  } else {
    const std::shared_ptr<Connection> keep = m_conn;  // a listener may close this object
    Notify(keep.get(), level);
  }
}

void CKvDatabase::Rollback() {
  if (!m_conn || m_conn->depth == 0) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("没有进行中的事务"));
  if (sqlite3_get_autocommit(m_conn->db)) {
    // The engine has rolled everything back already after a failure: only
    // the level is left to unwind.
  } else if (m_conn->depth == 1) {
    Exec(m_conn.get(), "ROLLBACK");
  } else {
    const QByteArray name = QStringLiteral("kv_sp%1").arg(m_conn->depth - 1).toLatin1();
    Exec(m_conn.get(), ("ROLLBACK TO " + name).constData());
    Exec(m_conn.get(), ("RELEASE " + name).constData());
  }
  --m_conn->depth;
  m_conn->changed.resize(m_conn->depth);  // what the level changed is undone
}

int CKvDatabase::TransactionDepth() const { return m_conn ? m_conn->depth : 0; }

QStringList CKvDatabase::TableNames() const {
  QStringList names;
  if (!m_conn) return names;
  static const QByteArray sql = QByteArrayLiteral(
                                    "SELECT name FROM sqlite_master WHERE type='table' AND substr(name,1,7)<>'sqlite_' "
                                    "AND substr(lower(name),1,") +
                                QByteArray::number(int(sizeof(kKvDerivedTablePrefix) - 1)) + ")<>'" +
                                QByteArray(kKvDerivedTablePrefix).toLower() + "' ORDER BY rowid";
  const KvStatement stmt = PrepareRaw(m_conn->db, sql.constData());
  while (sqlite3_step(stmt.get()) == SQLITE_ROW)
    names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  return names;
}

std::vector<CKvFieldInfo> CKvDatabase::GetFields(const QString& table) const {
  if (!m_conn) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
  QString quoted = table;
  quoted.replace(u'"', QStringLiteral("\"\""));
  const QByteArray sql = ("PRAGMA table_info(\"" + quoted + "\")").toUtf8();
  OwnWork own(m_conn.get());
  const KvStatement stmt = PrepareRaw(m_conn->db, sql.constData());
  std::vector<CKvFieldInfo> fields;
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    CKvFieldInfo f;
    f.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1)));
    const QString declared = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 2)));
    f.type = kvjet::JetTypeFromDeclared(declared, &f.size, &f.autoIncrement);
    if (f.autoIncrement && sqlite3_column_int(stmt.get(), 5) == 0) f.autoIncrement = false;
    fields.push_back(f);
  }
  if (fields.empty()) throw CKvDbException(SQLITE_ERROR, QStringLiteral("表“%1”不存在").arg(table));
  return fields;
}

void KvStatementFinalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

KvStatement CKvDatabase::PrepareQuery(const QString& sql, const QVariantList& params) const {
  if (!m_conn) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
  RefuseInLostTransaction(m_conn.get());
  KvStatement stmt = Prepare(m_conn.get(), sql);
  if (!sqlite3_stmt_readonly(stmt.get()))
    throw CKvDbException(SQLITE_MISUSE, QStringLiteral("查询语句不能修改数据"));
  Bind(m_conn.get(), stmt.get(), params);
  return stmt;
}

long KvColumnLong(sqlite3_stmt* stmt, int col) {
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

double KvColumnDouble(sqlite3_stmt* stmt, int col) { return sqlite3_column_double(stmt, col); }

QString KvColumnText(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL: return QString();
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return kvjet::NumberText(sqlite3_column_double(stmt, col));
    default: {
      // The stored UTF-8 as it is: asking the engine for UTF-16 would have it
      // allocate a converted copy of every value under its memory lock.
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      return QString::fromUtf8(p, KvRTrimmedLength(p, sqlite3_column_bytes(stmt, col)));
    }
  }
}

// ---------------------------------------------------------------------------

CKvTransaction::~CKvTransaction() {
  if (!m_done) {
    try {
      m_db->Rollback();
    } catch (...) {
      // A destructor may not throw; the level is gone with the connection's
      // own rollback at the latest.
    }
  }
}

void CKvTransaction::Commit() {
  m_db->CommitTrans();
  m_done = true;
}

void CKvTransaction::Rollback() {
  m_done = true;
  m_db->Rollback();
}

QString SqlQuoteName(const QString& name) {
  QString n = name;
  n.replace(u'`', QStringLiteral("``"));
  return u'`' + n + u'`';
}

QString SqlQuote(const QString& text) {
  QString out;
  out.reserve(text.size() + 2);
  out += u'\'';
  for (QChar c : text) {
    if (c == u'\'') out += u'\'';
    out += c;
  }
  out += u'\'';
  return out;
}

bool IsDataFileReadOnly(const QString& path) {
  // The owner's write bit decides even for root, whom the access test never
  // stops; the access test adds a file or folder somebody else owns.
  const QFileInfo file(path);
  if (!(file.permissions() & QFileDevice::WriteOwner) || !file.isWritable()) return true;
  // The engine writes its journal beside the file.
  const QFileInfo folder(file.absolutePath());
  return !(folder.permissions() & QFileDevice::WriteOwner) || !folder.isWritable();
}

bool IsDataFileInUse(const QString& path) {
  const QString canonical = CanonicalPath(path);
  // Never open and close a second descriptor on a file this process has
  // open: closing it would drop the engine's own locks on the file.
  if (FindOpen(canonical)) return true;
  if (!QFileInfo::exists(canonical)) return false;
  const int fd = TakeLock(canonical, true);
  if (fd == -2) return true;
  if (fd >= 0) ::close(fd);
  return false;
}

bool DeleteDataFile(const QString& path) {
  const QString canonical = CanonicalPath(path);
  if (FindOpen(canonical)) return false;
  const int fd = TakeLock(canonical, true);
  if (fd < 0) return false;
  const bool ok = QFile::remove(canonical);
  QFile::remove(canonical + "-journal");
  ::close(fd);
  return ok;
}

bool ReplaceDataFile(const QString& source, const QString& target) {
  const QString canonical = CanonicalPath(target);
  if (FindOpen(canonical) || FindOpen(CanonicalPath(source))) return false;
  int fd = -1;
  if (QFileInfo::exists(canonical)) {
    fd = TakeLock(canonical, true);
    if (fd < 0) return false;
  }
  const bool ok = ::rename(QFile::encodeName(source).constData(), QFile::encodeName(canonical).constData()) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// ---------------------------------------------------------------------------
// The layer's own statements

namespace kvdata_detail {

void ExecOwn(Connection* c, const QByteArray& sql) { Exec(c, sql.constData()); }

KvStatement PrepareOwn(Connection* c, const QByteArray& sql) {
  OwnWork own(c);
  c->preparing.clear();
  return PrepareRaw(c->db, sql.constData());
}

void RecordChanges(Connection* c, const QSet<QString>& tables) {
  if (tables.isEmpty()) return;
  if (c->depth > 0 && !TransactionLost(c)) {
    c->changed.back().unite(tables);
  } else if (c->depth == 0) {
    Notify(c, tables);
  }
}

}  // namespace kvdata_detail

// ---------------------------------------------------------------------------
// Bulk insert

CKvBulkInsert::CKvBulkInsert(CKvDatabase* pDb, const QString& sql) : m_pDb(pDb) {
  if (!pDb->m_conn) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
  RefuseInLostTransaction(pDb->m_conn.get());
  m_stmt = Prepare(pDb->m_conn.get(), sql);
  m_tables = std::move(pDb->m_conn->preparing);
  pDb->m_conn->preparing.clear();
}

void CKvBulkInsert::BindLong(int i, qint64 v) { sqlite3_bind_int64(m_stmt.get(), i + 1, v); }
void CKvBulkInsert::BindDouble(int i, double v) { sqlite3_bind_double(m_stmt.get(), i + 1, v); }
void CKvBulkInsert::BindText(int i, const QString& v) {
  sqlite3_bind_text16(m_stmt.get(), i + 1, v.utf16(), static_cast<int>(v.size() * 2), SQLITE_TRANSIENT);
}
void CKvBulkInsert::BindUtf8(int i, const char* p, qsizetype n) {
  sqlite3_bind_text(m_stmt.get(), i + 1, p ? p : "", static_cast<int>(n), SQLITE_TRANSIENT);
}
void CKvBulkInsert::BindNull(int i) { sqlite3_bind_null(m_stmt.get(), i + 1); }

bool CKvBulkInsert::Insert() {
  Connection* c = m_pDb->m_conn.get();
  if (!c) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
  RefuseInLostTransaction(c);
  sqlite3_stmt* s = m_stmt.get();
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) {
    sqlite3_reset(s);
    m_strError.clear();
    kvdata_detail::RecordChanges(c, m_tables);
    return true;
  }
  m_strError = QString::fromUtf8(sqlite3_errmsg(c->db));
  sqlite3_reset(s);
  if (rc == SQLITE_CONSTRAINT || rc == SQLITE_MISMATCH) return false;
  throw CKvDbException(rc, m_strError);
}

void CKvBulkInsert::Insert(const QVariantList& values) {
  Bind(m_pDb->m_conn.get(), m_stmt.get(), values);
  if (!Insert()) throw CKvDbException(SQLITE_CONSTRAINT, m_strError);
}

// ---------------------------------------------------------------------------
// Change notices

bool KvChangeNotice::Touches(const QString& table) const { return tables.contains(table, Qt::CaseInsensitive); }

bool KvChangeNotice::IsAbout(const CKvDatabase* pDb) const { return pDb && pDb->IsOpen() && pDb->GetName() == path; }

CKvChangeSubscription::CKvChangeSubscription(KvChangeListener listener) {
  Listeners& l = TheListeners();
  m_nId = l.nextId++;
  l.list.emplace_back(m_nId, std::move(listener));
}

CKvChangeSubscription::~CKvChangeSubscription() {
  if (!m_nId) return;
  auto& list = TheListeners().list;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == m_nId) {
      list.erase(it);
      break;
    }
  }
}

CKvChangeSubscription::CKvChangeSubscription(CKvChangeSubscription&& other) noexcept : m_nId(other.m_nId) {
  other.m_nId = 0;
}

CKvChangeSubscription& CKvChangeSubscription::operator=(CKvChangeSubscription&& other) noexcept {
  if (this != &other) {
    CKvChangeSubscription gone(std::move(*this));
    m_nId = other.m_nId;
    other.m_nId = 0;
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Watching statements

namespace {

int TraceStatement(unsigned type, void* user, void*, void* sql) {
  auto* c = static_cast<Connection*>(user);
  if (type != SQLITE_TRACE_STMT || !c->watch.ran) return 0;
  const char* text = static_cast<const char*>(sql);
  if (text && std::strncmp(text, "--", 2) != 0) c->watch.ran(QString::fromUtf8(text));  // "--": a trigger's start
  return 0;
}

}  // namespace

void KvWatchStatements(CKvDatabase* pDb, KvStatementWatch watch) {
  Connection* c = kvdata_detail::Access::Conn(pDb);
  if (!c) return;
  c->watch = std::move(watch);
  if (c->watch.ran) sqlite3_trace_v2(c->db, SQLITE_TRACE_STMT, TraceStatement, c);
  else sqlite3_trace_v2(c->db, 0, nullptr, nullptr);
}

/*
 * Opens, shares and closes data files and server years, runs statements and nested transactions on
 * them, and tells listeners which tables changed. Within the process a location has one
 * Connection, found through a registry of weak pointers, and the CKvDatabase objects on it share
 * its transaction depth and change sets. The work itself is passed to that connection, which is of
 * the SQLite or the server kind. Written tables are collected per transaction level and announced
 * at the outermost commit, or at once outside a transaction. Deleting, replacing or renaming a
 * data file is refused while this process has it open.
 */
#include "data/kvdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>

#include "data/kvdatabase_p.h"
#include "data/kvpgsql_p.h"
#include "data/kvsqlite_p.h"
#include "util/kvlocation.h"

// ---------------------------------------------------------------------------
// Connections

using kvdata_detail::Connection;

namespace {

// Maps a canonical location to its connection. The pointers are weak so that the registry does not
// keep a connection alive after its last holder has closed it.
std::map<QString, std::weak_ptr<Connection>>& Registry() {
  // Never destroyed: a database held in a static object closes after the
  // other statics are gone and still looks itself up here.
  static auto* registry = new std::map<QString, std::weak_ptr<Connection>>;
  return *registry;
}

// Gives one registry key per location, however the path is written, with symbolic links resolved.
// A file that does not exist has no canonical path, so its cleaned absolute path is used instead.
QString CanonicalPath(const QString& path) {
  if (KvIsServerLocation(path)) return KvLocationKey(path);
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// An entry whose connection is gone is removed on the way. The returned pointer is itself a
// holder, so the connection cannot vanish while the caller looks at it.
std::shared_ptr<Connection> FindOpen(const QString& canonical) {
  auto& reg = Registry();
  auto it = reg.find(canonical);
  if (it == reg.end()) return nullptr;
  auto conn = it->second.lock();
  if (!conn) reg.erase(it);
  return conn;
}

// The entry stays while another holder still uses the connection.
void Forget(const QString& path) {
  auto& reg = Registry();
  auto it = reg.find(path);
  if (it != reg.end() && it->second.expired()) reg.erase(it);
}

// A failure such as a full disk, or a trigger's Raise(Rollback), makes the
// engine roll the whole transaction back while the holders still count
// their levels. Until they have rolled their levels back, nothing may run:
// it would run outside any transaction and could not be undone.
void RefuseInLostTransaction(const Connection* c) {
  if (c->TransactionLost())
    throw CKvDbException(kvdbAbort, QStringLiteral("事务已被数据库引擎回滚，请先回滚事务"));
}

// ---- Change notices ----

struct Listeners {
  // Starts at 1 because 0 marks a subscription that has been moved from.
  int nextId = 1;
  std::vector<std::pair<int, KvChangeListener>> list;
};

// Never destroyed either, so a subscription held in a static object can still remove itself at
// exit.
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
    // The listener is copied before the call: if it unsubscribes itself, or the list grows and
    // moves, the function being run stays alive.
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

}  // namespace

namespace kvdata_detail {

Connection::~Connection() = default;

// Runs the writes one after the other and then the query. Each row count is appended as its write
// ends, so when one throws, the caller still has the counts of those before it.
std::unique_ptr<CursorImpl> Connection::ExecuteThenQuery(const std::vector<CKvDatabase::Write>& writes,
                                                         const QString& query, const QVariantList& params,
                                                         std::vector<int>* affected, QSet<QString>* tables) {
  for (const CKvDatabase::Write& w : writes) affected->push_back(Execute(w.sql, w.params, dbFailOnError, tables));
  return Query(query, params);
}

// The cursors come back in the order of the reads and are all open together.
std::vector<std::unique_ptr<CursorImpl>> Connection::Queries(const std::vector<CKvDatabase::Read>& reads) {
  std::vector<std::unique_ptr<CursorImpl>> cursors;
  for (const CKvDatabase::Read& r : reads) cursors.push_back(Query(r.sql, r.params));
  return cursors;
}

void ThrowNotOpen() { throw CKvDbException(kvdbMisuse, QStringLiteral("数据库未打开")); }

void ThrowBusyWriting(const QString& path) {
  throw CKvDbException(kvdbBusy, QStringLiteral("年度数据“%1”正被其他用户写入，请稍候再试").arg(path));
}

// Returns a descriptor that holds the lock until the caller closes it, -1 when the file cannot be
// opened and -2 when the lock is refused. It does not wait. A flock belongs to the open
// descriptor, so a second one taken in this same process conflicts as well.
int TakeFileLock(const QString& path, bool exclusive) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    ::close(fd);
    return -2;
  }
  return fd;
}

// Inside a transaction the tables go to the innermost level, since a rollback may still undo them;
// outside one they are announced at once. After the engine has rolled the transaction back nothing
// is recorded, because nothing was changed.
void RecordChanges(Connection* c, const QSet<QString>& tables) {
  if (tables.isEmpty()) return;
  if (c->depth > 0 && !c->TransactionLost()) {
    c->changed.back().unite(tables);
  } else if (c->depth == 0) {
    Notify(c, tables);
  }
}

// Appends one column's value to a comparison key. Numbers go in as their raw 8 bytes. Text loses
// its trailing part beyond the trimmed length and has a to z raised to capitals, so "abc" and
// "ABC" give the same key; bytes of other letters stay as they are.
void AppendKeyBytes(CopyKind kind, qint64 i, double d, const char* t, qsizetype bytes, std::string* out) {
  switch (kind) {
    case CopyKind::Long: out->append(reinterpret_cast<const char*>(&i), sizeof i); break;
    case CopyKind::Double: out->append(reinterpret_cast<const char*>(&d), sizeof d); break;
    default: {
      const qsizetype n = t ? KvRTrimmedLength(t, bytes) : 0;
      for (qsizetype k = 0; k < n; ++k) out->push_back((t[k] >= 'a' && t[k] <= 'z') ? char(t[k] - 32) : t[k]);
      break;
    }
  }
  // The closing zero byte keeps neighbouring text columns apart: "ab","c" and "a","bc" would
  // otherwise give the same key. Null text adds this byte alone.
  out->push_back('\0');
}

}  // namespace kvdata_detail

// ---------------------------------------------------------------------------

CKvDbException::CKvDbException(int code, const QString& message)
    : CKvException(message), m_nCode(code) {}

CKvDatabase::CKvDatabase() = default;
CKvDatabase::~CKvDatabase() { Close(); }

// A location already open in this process is joined, not opened again. Since the old connection is
// closed first, a failed Open leaves the object closed.
void CKvDatabase::Open(const QString& path, const QString& key, bool exclusive) {
  Close();
  const QString canonical = CanonicalPath(path);
  const QByteArray keyBytes = key.toUtf8();
  if (auto shared = FindOpen(canonical)) {
    // Exclusive use cannot be shared in either direction, even between two objects of one process.
    if (exclusive || shared->exclusive)
      throw CKvDbException(kvdbBusy, QStringLiteral("文件“%1”正在使用").arg(path));
    // A year on a server has no file key: whatever a caller passes opens it.
    if (shared->key != keyBytes && !KvIsServerLocation(path))
      throw CKvDbException(kvdbNotADb, QStringLiteral("密码错误"));
    // From here on both objects share the transaction state too: a level begun through one is
    // counted for the other.
    m_conn = shared;
    return;
  }
  if (KvIsServerLocation(path)) {
    CKvServerLocator loc;
    QString why;
    // An address that parses but names no year is refused as well; the parser then gives no
    // reason, so a general text is used.
    if (!KvParseServerLocation(path, &loc, &why) || loc.name.isEmpty())
      throw CKvDbException(kvdbCantOpen, why.isEmpty() ? QStringLiteral("服务器地址中没有年度数据") : why);
    auto conn = kvdata_detail::OpenServerYear(loc, exclusive);
    conn->key = keyBytes;
    // Filed under the connection's own path, the name Close later hands to Forget.
    Registry()[conn->path] = conn;
    m_conn = std::move(conn);
    return;
  }
  const QFileInfo info(canonical);
  if (!info.isFile()) throw CKvDbException(kvdbCantOpen, QStringLiteral("文件“%1”不存在").arg(path));
  // The engine takes a file shorter than its smallest page (512 bytes) for a
  // new, empty database under any key and would make it a data file at the
  // first write; a keyed data file always holds at least its first page.
  if (info.size() < 512) throw CKvDbException(kvdbNotADb, QStringLiteral("密码错误或不是数据文件"));
  auto conn = kvdata_detail::OpenSqliteFile(canonical, path, keyBytes, exclusive);
  Registry()[canonical] = conn;
  m_conn = std::move(conn);
}

void CKvDatabase::Create(const QString& path, const QString& key) {
  Close();
  if (KvIsServerLocation(path)) {
    CKvServerLocator loc;
    QString why;
    if (!KvParseServerLocation(path, &loc, &why) || loc.name.isEmpty())
      throw CKvDbException(kvdbCantOpen, why.isEmpty() ? QStringLiteral("服务器地址中没有年度数据") : why);
    auto conn = kvdata_detail::CreateServerYear(loc);
    conn->key = key.toUtf8();
    Registry()[conn->path] = conn;
    m_conn = std::move(conn);
    return;
  }
  // The file does not exist yet and so has no canonical path; the cleaned absolute path serves as
  // its name.
  const QString abs = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (QFileInfo::exists(abs)) throw CKvDbException(kvdbCantOpen, QStringLiteral("文件“%1”已存在").arg(path));
  auto conn = kvdata_detail::CreateSqliteFile(abs, path, key.toUtf8());
  Registry()[conn->path] = conn;
  m_conn = std::move(conn);
}

// Does nothing on a closed object. While others hold the connection, an open transaction is left
// to them and only this object's share is given up.
void CKvDatabase::Close() {
  if (!m_conn) return;
  // A transaction left open by this holder dies with the last holder.
  if (m_conn.use_count() == 1 && m_conn->depth > 0) {
    try {
      m_conn->RollbackAll();
    } catch (...) {
      // The connection goes anyway; the engine drops what it did not commit.
    }
    m_conn->depth = 0;
    m_conn->changed.clear();
  }
  // The path is copied first because the reset may destroy the connection. Forget must follow the
  // reset, since it removes only entries whose connection is gone.
  const QString path = m_conn->path;
  m_conn.reset();
  Forget(path);
}

bool CKvDatabase::HasKey(const QString& key) const { return m_conn && m_conn->key == key.toUtf8(); }

QString CKvDatabase::GetName() const { return m_conn ? m_conn->path : QString(); }
bool CKvDatabase::IsOnServer() const { return m_conn && KvIsServerLocation(m_conn->path); }
bool CKvDatabase::IsReadOnly() const { return m_conn && m_conn->readOnly; }

void CKvDatabase::Rekey(const QString& newKey) {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  m_conn->Rekey(newKey.toUtf8());
}

bool CKvDatabase::TakeAlone() {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  return m_conn->TakeAlone();
}

void CKvDatabase::LeaveAlone() {
  if (m_conn) m_conn->LeaveAlone();
}

// Refused while any holder of the connection has a transaction open, as the depth is shared.
void CKvDatabase::Compact() {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  if (m_conn->depth > 0) throw CKvDbException(kvdbMisuse, QStringLiteral("事务中不能整理数据"));
  m_conn->Compact();
}

void CKvDatabase::Execute(const QString& sql, int options) { Execute(sql, QVariantList(), options); }

void CKvDatabase::Execute(const QString& sql, const QVariantList& params, int options) {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  // Cleared beforehand, so that a statement that throws leaves 0 and not the count of the one
  // before.
  m_nAffected = 0;
  RefuseInLostTransaction(m_conn.get());
  QSet<QString> writes;
  m_nAffected = m_conn->Execute(sql, params, options, &writes);
  kvdata_detail::RecordChanges(m_conn.get(), writes);
}

// Lets the connection handle the writes and the query as one request. The row counts reach the
// caller only on success, while the changed tables are recorded in both cases.
CKvCursor CKvDatabase::ExecuteThenQuery(const std::vector<Write>& writes, const QString& query,
                                        const QVariantList& params, std::vector<int>* affected) {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  RefuseInLostTransaction(m_conn.get());
  std::vector<int> rows;
  QSet<QString> tables;
  try {
    CKvCursor cursor(m_conn->ExecuteThenQuery(writes, query, params, &rows, &tables));
    kvdata_detail::RecordChanges(m_conn.get(), tables);
    if (affected) *affected = std::move(rows);
    return cursor;
  } catch (...) {
    // The writes before the one that failed stay done.
    kvdata_detail::RecordChanges(m_conn.get(), tables);
    throw;
  }
}

// Keeps the writes only if each of them changed at least one row and the check's first row has a
// value other than 0. With two writes that change 1 and 0 rows everything is undone and the result
// is false. A check that returns no row fails too, and without writes the check alone decides.
bool CKvDatabase::ExecuteThenCommitIf(const std::vector<Write>& writes, const QString& check,
                                      const QVariantList& params) {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  // The result promises a real commit, which a nested level could not give: an outer rollback
  // would still undo it.
  if (m_conn->depth > 0) throw CKvDbException(kvdbMisuse, QStringLiteral("事务中不能单独提交"));
  QSet<QString> tables;
  // The connection may do the whole job itself and answer kept or not kept. An empty answer means
  // it did not, and the steps below do it with an ordinary transaction.
  if (const std::optional<bool> kept = m_conn->ExecuteThenCommitIf(writes, check, params, &tables)) {
    if (*kept) {
      const std::shared_ptr<kvdata_detail::Connection> keep = m_conn;  // a listener may close this object
      kvdata_detail::RecordChanges(keep.get(), tables);
    }
    return *kept;
  }
  // If a write or the check throws, the destructor of this object rolls the writes back.
  CKvTransaction trans(this);
  std::vector<int> changed;
  bool holds = false;
  {
    // The block ends the cursor's life before the commit or rollback that follows, so no query is
    // still open then.
    CKvCursor says = ExecuteThenQuery(writes, check, params, &changed);
    // One column, as a server can be asked to decide on it.
    if (says.ColumnCount() != 1) throw CKvDbException(kvdbMisuse, QStringLiteral("检查语句只能有一列"));
    holds = std::all_of(changed.begin(), changed.end(), [](int rows) { return rows > 0; }) && says.Next() &&
            says.Long(0) != 0;
  }
  if (!holds) {
    trans.Rollback();
    return false;
  }
  trans.Commit();
  return true;
}

// The first level is a real transaction and deeper ones are savepoints numbered by the depth
// before them. A second BeginTrans sets savepoint 1, and a commit or rollback at depth 2 works on
// savepoint 1 again.
void CKvDatabase::BeginTrans() {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  RefuseInLostTransaction(m_conn.get());
  if (m_conn->depth == 0) m_conn->Begin();
  else m_conn->Savepoint(m_conn->depth);
  // Raised only after the engine has accepted the level, so a call that throws leaves the count as
  // it was.
  ++m_conn->depth;
  // There is one set of changed tables per open level; the new one starts empty.
  m_conn->changed.resize(m_conn->depth);
}

// Ends one level. At depth 2 it releases the savepoint and the work can still be undone by the
// outer level; at depth 1 it is final.
void CKvDatabase::CommitTrans() {
  if (!m_conn || m_conn->depth == 0) throw CKvDbException(kvdbMisuse, QStringLiteral("没有进行中的事务"));
  // Work the engine has rolled back is never reported as committed.
  RefuseInLostTransaction(m_conn.get());
  if (m_conn->depth == 1) m_conn->Commit();
  else m_conn->Release(m_conn->depth - 1);
  // If the engine refuses the commit, this is not reached: the level stays counted and the caller
  // can still roll it back.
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

// Undoes one level. When the engine has dropped the transaction at depth 3, three calls are needed
// before new statements are accepted.
void CKvDatabase::Rollback() {
  if (!m_conn || m_conn->depth == 0) throw CKvDbException(kvdbMisuse, QStringLiteral("没有进行中的事务"));
  // After the engine has rolled everything back on its own, only the level
  // is left to unwind.
  if (m_conn->depth == 1) m_conn->RollbackAll();
  else if (!m_conn->TransactionLost()) m_conn->RollbackTo(m_conn->depth - 1);
  --m_conn->depth;
  m_conn->changed.resize(m_conn->depth);  // what the level changed is undone
}

// The depth belongs to the shared connection, so it includes levels begun through other objects.
int CKvDatabase::TransactionDepth() const { return m_conn ? m_conn->depth : 0; }

// A closed database gives an empty list here, while GetFields and the other schema calls throw.
QStringList CKvDatabase::TableNames() const {
  if (!m_conn) return QStringList();
  return m_conn->TableNames();
}

std::vector<CKvFieldInfo> CKvDatabase::GetFields(const QString& table) const {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  return m_conn->Fields(table);
}

bool CKvDatabase::HasSchemaObject(KvSchemaObject kind, const QString& name, const QString& table) const {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  return m_conn->HasObject(kind, name, table);
}

bool CKvDatabase::HasSchemaObjects(const QList<KvSchemaName>& objects) const {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  return m_conn->HasObjects(objects);
}

QStringList CKvDatabase::IndexSignatures() const {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  return m_conn->IndexSignatures();
}

CKvCursor CKvDatabase::PrepareQuery(const QString& sql, const QVariantList& params) const {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  RefuseInLostTransaction(m_conn.get());
  return CKvCursor(m_conn->Query(sql, params));
}

// The cursors are returned in the order of the reads, so a caller matches them by position.
std::vector<CKvCursor> CKvDatabase::PrepareQueries(const std::vector<Read>& reads) const {
  if (!m_conn) kvdata_detail::ThrowNotOpen();
  RefuseInLostTransaction(m_conn.get());
  std::vector<CKvCursor> cursors;
  for (std::unique_ptr<kvdata_detail::CursorImpl>& impl : m_conn->Queries(reads)) cursors.emplace_back(std::move(impl));
  return cursors;
}

// ---------------------------------------------------------------------------
// The cursor

CKvCursor::CKvCursor() = default;
CKvCursor::CKvCursor(std::unique_ptr<kvdata_detail::CursorImpl> impl) : m_impl(std::move(impl)) {}
CKvCursor::~CKvCursor() = default;
CKvCursor::CKvCursor(CKvCursor&&) noexcept = default;
CKvCursor& CKvCursor::operator=(CKvCursor&&) noexcept = default;

namespace {
[[noreturn]] void ThrowNoCursor() { throw CKvDbException(kvdbMisuse, QStringLiteral("没有打开的查询")); }
}  // namespace

// Without a query this throws, while the column accessors below answer with Null, 0 or empty
// values.
bool CKvCursor::Next() {
  if (!m_impl) ThrowNoCursor();
  return m_impl->Next();
}
int CKvCursor::ColumnCount() const { return m_impl ? m_impl->ColumnCount() : 0; }
QString CKvCursor::ColumnName(int col) const { return m_impl ? m_impl->ColumnName(col) : QString(); }
KvValueType CKvCursor::Type(int col) const { return m_impl ? m_impl->Type(col) : KvValueType::Null; }
long CKvCursor::Long(int col) const { return m_impl ? m_impl->Long(col) : 0; }
qint64 CKvCursor::Int64(int col) const { return m_impl ? m_impl->Int64(col) : 0; }
double CKvCursor::Double(int col) const { return m_impl ? m_impl->Double(col) : 0.0; }
QString CKvCursor::Text(int col) const { return m_impl ? m_impl->Text(col) : QString(); }
QString CKvCursor::RawText(int col) const { return m_impl ? m_impl->RawText(col) : QString(); }
QByteArrayView CKvCursor::Utf8(int col) const { return m_impl ? m_impl->Utf8(col) : QByteArrayView(); }
void CKvCursor::Rebind(const QVariantList& params) {
  if (!m_impl) ThrowNoCursor();
  m_impl->Rebind(params);
}

// ---------------------------------------------------------------------------

CKvTransaction::~CKvTransaction() {
  // Reached without Commit or Rollback, for example when an exception leaves the scope, the level
  // is undone here.
  if (!m_done) {
    try {
      m_db->Rollback();
    } catch (...) {
      // A destructor may not throw; the level is gone with the connection's
      // own rollback at the latest.
    }
  }
}

// The flag is set after the commit, so if that throws the destructor still rolls the level back.
void CKvTransaction::Commit() {
  m_db->CommitTrans();
  m_done = true;
}

// The flag is set before the call, so a rollback that throws is not tried a second time by the
// destructor.
void CKvTransaction::Rollback() {
  m_done = true;
  m_db->Rollback();
}

// A backtick inside the name is doubled, so it cannot end the quoted name early.
QString SqlQuoteName(const QString& name) {
  QString n = name;
  n.replace(u'`', QStringLiteral("``"));
  return u'`' + n + u'`';
}

// Doubles each single quote, so it's becomes 'it''s'. The wildcards of Like are not escaped, and
// BuildWhere depends on that when it quotes patterns such as 1-*.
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

namespace {
// True only for a server address that parses and names a year. For a file path the locator is left
// untouched, so its name stays empty, which the replace and rename functions use to tell the two
// kinds apart.
bool ServerLocator(const QString& location, CKvServerLocator* pLoc) {
  return KvIsServerLocation(location) && KvParseServerLocation(location, pLoc) && !pLoc->name.isEmpty();
}
}  // namespace

// Both the file and its folder must be writable. A file that does not exist counts as read-only,
// since it has no write permission to show.
bool IsDataFileReadOnly(const QString& path) {
  // A server year is written by whoever may connect; the server refuses in
  // its own words where its rights say no.
  if (KvIsServerLocation(path)) return false;
  // The owner's write bit decides even for root, whom the access test never
  // stops; the access test adds a file or folder somebody else owns.
  const QFileInfo file(path);
  if (!(file.permissions() & QFileDevice::WriteOwner) || !file.isWritable()) return true;
  // The engine writes its journal beside the file.
  const QFileInfo folder(file.absolutePath());
  return !(folder.permissions() & QFileDevice::WriteOwner) || !folder.isWritable();
}

// Looks first among this process's own connections and then asks the server or tries the file
// lock.
bool IsDataFileInUse(const QString& path) {
  const QString canonical = CanonicalPath(path);
  CKvServerLocator loc;
  if (ServerLocator(path, &loc)) return FindOpen(canonical) || kvdata_detail::IsServerYearInUse(loc);
  // Never open and close a second descriptor on a file this process has
  // open: closing it would drop the engine's own locks on the file.
  if (FindOpen(canonical)) return true;
  if (!QFileInfo::exists(canonical)) return false;
  // An exclusive lock is tried because it is refused even when others hold only a shared one. It
  // is released at once, so the answer holds for this moment only.
  const int fd = kvdata_detail::TakeFileLock(canonical, true);
  if (fd == -2) return true;
  if (fd >= 0) ::close(fd);
  // Also the answer for a file that exists but cannot be opened, where no lock could be tried.
  return false;
}

// Returns false if the location is open in this process, locked elsewhere or missing. For a file
// the lock is held until the removal is over.
bool DeleteDataFile(const QString& path) {
  const QString canonical = CanonicalPath(path);
  if (FindOpen(canonical)) return false;
  CKvServerLocator loc;
  if (ServerLocator(path, &loc)) return kvdata_detail::DropServerYear(loc);
  const int fd = kvdata_detail::TakeFileLock(canonical, true);
  if (fd < 0) return false;
  const bool ok = QFile::remove(canonical);
  // A journal left behind could be taken by SQLite as belonging to a later file of the same name
  // and played back into it. Usually there is none, so its result does not count.
  QFile::remove(canonical + "-journal");
  ::close(fd);
  return ok;
}

// Moves the source over the target, which may exist already. The system's rename swaps the name in
// one step, so the target is either the old file or the new one. It works within one file system
// only and otherwise returns false.
bool ReplaceDataFile(const QString& source, const QString& target) {
  const QString canonical = CanonicalPath(target);
  if (FindOpen(canonical) || FindOpen(CanonicalPath(source))) return false;
  CKvServerLocator from, to;
  if (ServerLocator(source, &from) != ServerLocator(target, &to)) return false;  // no move between the kinds
  // The line above has made sure that both are of the same kind, so a year name in the source
  // means two server years.
  if (!from.name.isEmpty()) return kvdata_detail::ReplaceServerYear(from, to);
  int fd = -1;
  if (QFileInfo::exists(canonical)) {
    // An existing target must be free, as a holder would go on working with the replaced file. The
    // descriptor keeps the lock on the old file until the rename is done.
    fd = kvdata_detail::TakeFileLock(canonical, true);
    if (fd < 0) return false;
  }
  const bool ok = ::rename(QFile::encodeName(source).constData(), QFile::encodeName(canonical).constData()) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// Unlike ReplaceDataFile, this fails when the target exists, and it locks the source, which
// therefore has to exist and be free.
bool RenameDataFile(const QString& source, const QString& target) {
  if (FindOpen(CanonicalPath(source)) || FindOpen(CanonicalPath(target))) return false;
  CKvServerLocator from, to;
  if (ServerLocator(source, &from) != ServerLocator(target, &to)) return false;  // no move between the kinds
  if (!from.name.isEmpty()) return kvdata_detail::RenameServerYear(from, to);
  const QString canonical = CanonicalPath(source);
  const int fd = kvdata_detail::TakeFileLock(canonical, true);
  if (fd < 0) return false;
  // Never over another file: the system refuses a name that is taken (where
  // its file system cannot tell, Qt's rename looks first).
  const QByteArray oldName = QFile::encodeName(canonical), newName = QFile::encodeName(target);
  bool ok = ::renameat2(AT_FDCWD, oldName.constData(), AT_FDCWD, newName.constData(), RENAME_NOREPLACE) == 0;
  // Only these two errors, which say that the call or its flag is not supported, lead to the
  // second attempt. A name already taken gives another error and stays a failure.
  if (!ok && (errno == EINVAL || errno == ENOSYS)) ok = QFile::rename(canonical, target);
  ::close(fd);
  return ok;
}

// A size of 0 also stands for a missing file or a server that fails to answer.
qint64 DataFileSize(const QString& location) {
  CKvServerLocator loc;
  if (ServerLocator(location, &loc)) {
    try {
      return kvdata_detail::ServerYearSize(loc);
    } catch (const CKvDbException&) {
      return 0;
    }
  }
  const QFileInfo info(location);
  return info.isFile() ? info.size() : 0;
}

// ---------------------------------------------------------------------------
// Bulk insert

CKvBulkInsert::CKvBulkInsert(CKvDatabase* pDb, const QString& sql, KvRefusedRowHandler onRefused)
    : m_pDb(pDb), m_onRefused(std::move(onRefused)) {
  Connection* c = kvdata_detail::Access::Conn(pDb);
  if (!c) kvdata_detail::ThrowNotOpen();
  RefuseInLostTransaction(c);
  // The connection reports which tables the statement writes; Insert needs them to record the
  // changes.
  m_impl = c->Bulk(sql, &m_tables);
  // Insert calls the handler itself for a row refused at once. The implementation gets it too, for
  // rows that turn out to be refused later.
  m_impl->refusedLater = m_onRefused;
}

CKvBulkInsert::~CKvBulkInsert() = default;

// The bound row is kept as values only for a handler, which is told them
// when the row is refused at once.
void CKvBulkInsert::BindLong(int i, qint64 v) {
  m_impl->BindLong(i, v);
  if (m_onRefused) Keep(i, v);
}
void CKvBulkInsert::BindDouble(int i, double v) {
  m_impl->BindDouble(i, v);
  if (m_onRefused) Keep(i, v);
}
void CKvBulkInsert::BindText(int i, const QString& v) {
  m_impl->BindText(i, v);
  if (m_onRefused) Keep(i, v);
}
void CKvBulkInsert::BindUtf8(int i, const char* p, qsizetype n) {
  m_impl->BindUtf8(i, p, n);
  if (m_onRefused) Keep(i, QString::fromUtf8(p ? p : "", n));
}
void CKvBulkInsert::BindNull(int i) {
  m_impl->BindNull(i);
  if (m_onRefused) Keep(i, QVariant());
}

// Positions from 0 to 4096 are kept and others ignored. Gaps are filled with invalid values, and a
// position not bound again still shows the value of the row before.
void CKvBulkInsert::Keep(int i, const QVariant& v) {
  if (i < 0 || i > 4096) return;
  if (i >= m_values.size()) m_values.resize(i + 1);
  m_values[i] = v;
}

// Sends the bound row. A refused row goes to the handler and the insert can continue; without a
// handler it ends in a constraint error.
void CKvBulkInsert::Insert() {
  Connection* c = kvdata_detail::Access::Conn(m_pDb);
  if (!c) kvdata_detail::ThrowNotOpen();
  // Checked for every row, because an earlier one may have made the engine drop the transaction.
  RefuseInLostTransaction(c);
  QString error;
  // Counts attempts and not successes, so a refused row uses up its number and the handler can
  // name the row as the caller counted it.
  const qint64 row = ++m_nRows;
  if (!m_impl->Insert(row, &error)) {
    if (!m_onRefused) throw CKvDbException(kvdbConstraint, error);
    m_onRefused(CKvRefusedRow{row, m_values, error});
    return;
  }
  // Outside a transaction this sends a notice for each accepted row. Inside one the repeated
  // tables merge into the level's set, and a single notice follows the outermost commit.
  kvdata_detail::RecordChanges(c, m_tables);
}

void CKvBulkInsert::Insert(const QVariantList& values) {
  m_impl->Bind(values);
  // Replaces the kept values as a whole, so nothing from an earlier row is left for the handler.
  if (m_onRefused) m_values = values;
  Insert();
}

void CKvBulkInsert::Flush() {
  Connection* c = kvdata_detail::Access::Conn(m_pDb);
  if (!c) kvdata_detail::ThrowNotOpen();
  m_impl->Flush();
}

// ---------------------------------------------------------------------------
// Change notices

bool KvChangeNotice::Touches(const QString& table) const { return tables.contains(table, Qt::CaseInsensitive); }

// Compares with the connection's canonical path, so two objects open on the same location both
// match. A null or closed database never does.
bool KvChangeNotice::IsAbout(const CKvDatabase* pDb) const { return pDb && pDb->IsOpen() && pDb->GetName() == path; }

CKvChangeSubscription::CKvChangeSubscription(KvChangeListener listener) {
  Listeners& l = TheListeners();
  // Numbers are not reused, so a notice under way cannot mistake a new listener for one that has
  // just left.
  m_nId = l.nextId++;
  l.list.emplace_back(m_nId, std::move(listener));
}

CKvChangeSubscription::~CKvChangeSubscription() {
  // A subscription that was moved from has the number 0 and owns nothing to remove.
  if (!m_nId) return;
  auto& list = TheListeners().list;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == m_nId) {
      list.erase(it);
      break;
    }
  }
}

// The number passes to the new object and the old one is set to 0; otherwise its destructor would
// remove the listener that has just moved.
CKvChangeSubscription::CKvChangeSubscription(CKvChangeSubscription&& other) noexcept : m_nId(other.m_nId) {
  other.m_nId = 0;
}

CKvChangeSubscription& CKvChangeSubscription::operator=(CKvChangeSubscription&& other) noexcept {
  if (this != &other) {
    // Takes over the current number, so the listener held until now is unsubscribed when this
    // temporary ends.
    CKvChangeSubscription gone(std::move(*this));
    m_nId = other.m_nId;
    other.m_nId = 0;
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Watching statements

void KvWatchStatements(CKvDatabase* pDb, KvStatementWatch watch) {
  Connection* c = kvdata_detail::Access::Conn(pDb);
  // On a closed database the watch is dropped without an error. Otherwise it belongs to the
  // connection and so covers the other objects sharing it.
  if (!c) return;
  c->SetWatch(std::move(watch));
}

// ---------------------------------------------------------------------------
// Years on a server

QStringList KvListServerYears(const QString& serverLocation) {
  CKvServerLocator loc;
  QString why;
  // An address without a year is accepted here, unlike in Open, since the years are what is being
  // asked for.
  if (!KvParseServerLocation(serverLocation, &loc, &why)) throw CKvDbException(kvdbCantOpen, why);
  return kvdata_detail::ListServerYears(loc);
}

bool DataFileExists(const QString& location) {
  CKvServerLocator loc;
  if (ServerLocator(location, &loc)) {
    // A year open in this process is known to exist, so the server is not asked.
    if (FindOpen(CanonicalPath(location))) return true;
    try {
      return kvdata_detail::ServerYearExists(loc);
    } catch (const CKvDbException&) {
      // A server that cannot be asked counts as not having the year, so false is no proof that it
      // is absent.
      return false;
    }
  }
  return QFileInfo(location).isFile();
}

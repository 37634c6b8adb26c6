#include "data/kvdbhelpers.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "data/jetsql.h"
#include "data/kvdatabase_p.h"
#include "sqlite3.h"
#include "util/kvsettings.h"

// ---- Password list -------------------------------------------------------------

namespace {

struct PasswordOverride {
  QString current, previous, migration;
};

PasswordOverride& Override() {
  static PasswordOverride o;
  return o;
}

QString Setting(const char* name, const QString& fallback) {
  auto s = KvSettings();
  return s->value(QStringLiteral("DataFile/") + QLatin1String(name), fallback).toString();
}

}  // namespace

QString GetCurrentDataFilePassword() {
  if (!Override().current.isEmpty()) return Override().current;
  return Setting("Current", QStringLiteral("qx.LMD.go"));
}

QString GetPreviousDataFilePassword() {
  if (!Override().previous.isEmpty()) return Override().previous;
  return Setting("Previous", QStringLiteral("rv.PLUMAGE.yz"));
}

QString GetMigrationDataFilePassword() {
  if (!Override().migration.isEmpty()) return Override().migration;
  return Setting("Migration", QStringLiteral("Tovarelkin"));
}

int GetDataFilePasswords(QStringList* pList) {
  pList->clear();
  pList->append(GetCurrentDataFilePassword());
  pList->append(GetPreviousDataFilePassword());
  return static_cast<int>(pList->size());
}

void SetDataFilePasswordsForProcess(const QString& current, const QString& previous, const QString& migration) {
  Override() = {current, previous, migration};
}

// ---- Opening and creating -----------------------------------------------------

bool ChangeDataFilePassword(CKvDatabase* pDb, const QString& sOld, const QString& sNew) {
  if (!pDb || !pDb->IsOpen() || !pDb->HasKey(sOld)) return false;
  try {
    pDb->Rekey(sNew);
    return true;
  } catch (const CKvDbException&) {
    return false;
  }
}

bool OpenDataFile(CKvDatabase* pDb, const QString& sPath) { return OpenDataFile(pDb, sPath, nullptr); }

bool OpenDataFile(CKvDatabase* pDb, const QString& sPath, bool* pInUse) {
  if (pInUse) *pInUse = false;
  if (pDb->IsOpen()) {
    // Open on this very file: nothing to do. Open on another file: the caller
    // asked for sPath, so it must not go on working on the old one.
    const QString wanted = QFileInfo(sPath).canonicalFilePath();
    if (!wanted.isEmpty() && wanted == pDb->GetName()) return true;
    pDb->Close();
  }
  QStringList passwords;
  GetDataFilePasswords(&passwords);
  for (const QString& pw : passwords) {
    try {
      pDb->Open(sPath, pw);
      return true;
    } catch (const CKvDbException& e) {
      // Busy under one key is busy under every key: no use waiting again.
      if (e.Code() == SQLITE_BUSY) {
        if (pInUse) *pInUse = true;
        return false;
      }
    }
  }
  return false;
}

bool ReopenDataFile(CKvDatabase* pDb) {
  if (!pDb->IsOpen()) return false;
  const QString path = pDb->GetName();
  pDb->Close();
  return OpenDataFile(pDb, path);
}

bool MigrateDataFilePassword(CKvDatabase* pDb) {
  if (!pDb->IsOpen()) return false;
  const QString file = pDb->GetName();
  pDb->Close();
  const QString current = GetCurrentDataFilePassword();
  const QStringList list = {GetMigrationDataFilePassword(), current, GetPreviousDataFilePassword()};
  for (int i = 0; i < list.size(); ++i) {
    try {
      pDb->Open(file, list[i], true);
    } catch (const CKvDbException&) {
      continue;
    }
    // Opened exclusively with list[i]: move it to the current password. The
    // old key is the one it opened with (an empty old key cannot rekey a
    // file that has a key).
    if (i != 1 && !ChangeDataFilePassword(pDb, list[i], current)) {
      pDb->Close();  // never leave the file locked after a failure
      return false;
    }
    return ReopenDataFile(pDb);
  }
  try {
    pDb->Open(file, current);
    return true;
  } catch (const CKvDbException&) {
    pDb->Close();
    return false;
  }
}

bool CreateDataFile(CKvDatabase* pDb, const QString& sPath) {
  pDb->Close();
  try {
    pDb->Create(sPath, GetCurrentDataFilePassword());
    return true;
  } catch (const CKvDbException&) {
    return false;
  }
}

// ---- Copying ----------------------------------------------------------------------

using kvdata_detail::Access;
using kvdata_detail::Connection;

namespace {

enum class ColKind { Long, Double, Text };

struct CopyColumn {
  QString name;
  ColKind kind;
  bool key;
};

// A key value as compared by the engine (texts ignore ASCII case and
// trailing blanks), appended to `out` in a form that only equal keys share.
// Keys are short: held as std::string they mostly stay off the heap.
void AppendKeyBytes(ColKind kind, qint64 i, double d, const char* t, int bytes, std::string* out) {
  switch (kind) {
    case ColKind::Long: out->append(reinterpret_cast<const char*>(&i), sizeof i); break;
    case ColKind::Double: out->append(reinterpret_cast<const char*>(&d), sizeof d); break;
    default: {
      const qsizetype n = t ? KvRTrimmedLength(t, bytes) : 0;
      for (qsizetype k = 0; k < n; ++k) out->push_back((t[k] >= 'a' && t[k] <= 'z') ? char(t[k] - 32) : t[k]);
      break;
    }
  }
  out->push_back('\0');
}

void AppendKeyPart(sqlite3_stmt* stmt, int col, ColKind kind, std::string* out) {
  if (kind == ColKind::Text)
    AppendKeyBytes(kind, 0, 0, reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                   sqlite3_column_bytes(stmt, col), out);
  else
    AppendKeyBytes(kind, sqlite3_column_int64(stmt, col), sqlite3_column_double(stmt, col), nullptr, 0, out);
}

void AppendKeyPart(sqlite3_value* v, ColKind kind, std::string* out) {
  if (kind == ColKind::Text)
    AppendKeyBytes(kind, 0, 0, reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), out);
  else
    AppendKeyBytes(kind, sqlite3_value_int64(v), sqlite3_value_double(v), nullptr, 0, out);
}

// A key value as a person reads it (as KvColumnText reads a column).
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

// Long columns first, then doubles, then texts, each in definition order;
// false when a field of another type makes the table uncopyable.
bool CopyColumns(const std::vector<CKvFieldInfo>& fields, const QStringList& keys, std::vector<CopyColumn>* cols) {
  for (int pass = 0; pass < 3; ++pass) {
    for (const CKvFieldInfo& f : fields) {
      ColKind kind;
      if (f.type == dbInteger || f.type == dbLong) kind = ColKind::Long;
      else if (f.type == dbDouble) kind = ColKind::Double;
      else if (f.type == dbText) kind = ColKind::Text;
      else return false;  // any other type cannot be copied
      if (static_cast<int>(kind) != pass) continue;
      bool isKey = false;
      for (const QString& k : keys)
        if (k.compare(f.name, Qt::CaseInsensitive) == 0) isKey = true;
      cols->push_back({f.name, kind, isKey});
    }
  }
  return !cols->empty();
}

bool SameDefinition(const std::vector<CKvFieldInfo>& a, const std::vector<CKvFieldInfo>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].size != b[i].size ||
        a[i].autoIncrement != b[i].autoIncrement)
      return false;
  }
  return true;
}

// Keys already in the destination, read once: testing each row with a query
// of its own would make the copy quadratic on an unindexed table.
std::unordered_set<std::string> PresentKeys(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& sTable,
                                            const std::vector<CopyColumn>& cols, const std::vector<int>& keyCols) {
  std::unordered_set<std::string> present;
  if (keyCols.empty()) return present;
  // Room for every key at once (the last row number bounds the source's
  // rows): a large copy then never rehashes.
  const qint64 sourceRows =
      QueryText(pSrc, QStringLiteral("Select Max(rowid) From %1").arg(SqlQuoteName(sTable))).toLongLong();
  present.reserve(static_cast<size_t>(std::clamp<qint64>(sourceRows, 0, 8000000)));
  QStringList keyNames;
  for (int i : keyCols) keyNames << SqlQuoteName(cols[i].name);
  const KvStatement existing =
      pDst->PrepareQuery(QStringLiteral("Select %1 From %2").arg(keyNames.join(u','), SqlQuoteName(sTable)));
  while (sqlite3_step(existing.get()) == SQLITE_ROW) {
    std::string k;
    for (int j = 0; j < static_cast<int>(keyCols.size()); ++j) AppendKeyPart(existing.get(), j, cols[keyCols[j]].kind, &k);
    present.insert(k);
  }
  return present;
}

// The copy as one statement of the engine, reading the source under
// `schema` on the destination's connection. With keys, each source row goes
// through the connection's row filter (kv_copy_row) in the same statement,
// which tells the progress and skips a key that is there already.
void EngineCopy(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& sTable, const QString& schema,
                const std::vector<CopyColumn>& cols, bool sameDefinition, const KvCopyProgress& progress) {
  Connection* c = Access::Conn(pDst);
  CKvTransaction trans(pDst);
  std::vector<int> keyCols;
  for (int i = 0; i < static_cast<int>(cols.size()); ++i)
    if (cols[i].key) keyCols.push_back(i);
  std::unordered_set<std::string> present = PresentKeys(pSrc, pDst, sTable, cols, keyCols);

  const QString table = SqlQuoteName(sTable);
  const QString from = SqlQuoteName(schema) + u'.' + table;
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
      values << (col.kind == ColKind::Text ? QStringLiteral("rtrim(%1,' ')").arg(n) : n);
    }
    for (int i : keyCols) keyArgs << SqlQuoteName(cols[i].name);
    sql = QStringLiteral("INSERT INTO main.%1(%2) SELECT %3 FROM %4")
              .arg(table, names.join(u','), values.join(u','), from);
    if (filtered) sql += QStringLiteral(" WHERE kv_copy_row(%1)").arg(keyArgs.join(u','));
  }

  bool failed = false;
  std::string keyValue;
  c->copyFilter = [&](int argc, sqlite3_value** argv) -> int {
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
    Connection* c;
    ~ClearFilter() { c->copyFilter = nullptr; }
  } clear{c};

  const KvStatement stmt = kvdata_detail::PrepareOwn(c, sql.toUtf8());
  const QSet<QString> writes = std::move(c->preparing);
  c->preparing.clear();
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_DONE || failed) throw CKvDbException(rc, QString::fromUtf8(sqlite3_errmsg(c->db)));
  const int copied = sqlite3_changes(c->db);
  if (copied > 0) kvdata_detail::RecordChanges(c, writes);
  if (!filtered && progress)
    for (int i = 0; i < copied; ++i) progress(QString());
  trans.Commit();
}

// The copy row by row through the API, when the engine cannot read the
// source on the destination's connection.
bool RowCopy(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& sTable, const std::vector<CopyColumn>& cols,
             const KvCopyProgress& progress) {
  QStringList names, marks;
  for (const CopyColumn& c : cols) names << SqlQuoteName(c.name), marks << QStringLiteral("?");
  const QString columnList = names.join(u',');
  std::vector<int> keyCols;
  for (int i = 0; i < static_cast<int>(cols.size()); ++i)
    if (cols[i].key) keyCols.push_back(i);

  CKvTransaction trans(pDst);
  std::unordered_set<std::string> present = PresentKeys(pSrc, pDst, sTable, cols, keyCols);
  const KvStatement readStmt =
      pSrc->PrepareQuery(QStringLiteral("Select %1 From %2").arg(columnList, SqlQuoteName(sTable)));
  sqlite3_stmt* read = readStmt.get();
  Connection* c = Access::Conn(pDst);
  const KvStatement insertStmt = kvdata_detail::PrepareOwn(
      c, QStringLiteral("INSERT INTO main.%1(%2) VALUES(%3)").arg(SqlQuoteName(sTable), columnList, marks.join(u','))
             .toUtf8());
  const QSet<QString> writes = std::move(c->preparing);
  c->preparing.clear();
  sqlite3_stmt* insert = insertStmt.get();

  int rc;
  std::string keyValue;
  bool inserted = false;
  while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
    keyValue.clear();
    for (int i : keyCols) AppendKeyPart(read, i, cols[i].kind, &keyValue);
    if (progress) {
      QString keyText;
      for (int i : keyCols) keyText += KvColumnText(read, i) + QStringLiteral("  ");
      progress(keyText);
    }
    if (!keyCols.empty() && !present.insert(keyValue).second) continue;
    sqlite3_reset(insert);
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
      const int p = i + 1;
      switch (cols[i].kind) {
        case ColKind::Long: sqlite3_bind_int64(insert, p, sqlite3_column_int64(read, i)); break;
        case ColKind::Double: sqlite3_bind_double(insert, p, sqlite3_column_double(read, i)); break;
        case ColKind::Text: {
          // Texts go across as the engine's own bytes, right-trimmed.
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(read, i));
          const int n = static_cast<int>(KvRTrimmedLength(t, sqlite3_column_bytes(read, i)));
          sqlite3_bind_text(insert, p, t ? t : "", n, SQLITE_TRANSIENT);
          break;
        }
      }
    }
    if (sqlite3_step(insert) != SQLITE_DONE) return false;  // the transaction rolls back
    inserted = true;
  }
  if (rc != SQLITE_DONE) return false;
  sqlite3_reset(insert);
  if (inserted) kvdata_detail::RecordChanges(c, writes);
  trans.Commit();
  return true;
}

bool CopyRows(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& sTable, const KvCopyProgress& progress,
              const QStringList& keys) {
  if (!pSrc->IsOpen() || !pDst->IsOpen()) return false;
  if (!TableExists(pSrc, sTable) || !TableExists(pDst, sTable)) return false;
  const std::vector<CKvFieldInfo> fields = pSrc->GetFields(sTable);
  std::vector<CopyColumn> cols;
  if (!CopyColumns(fields, keys, &cols)) return false;
  const bool same = SameDefinition(fields, pDst->GetFields(sTable));

  try {
    // A link made by the caller, or one of this copy's own outside a
    // transaction; none inside a transaction.
    const CKvCopyLink link(pSrc, pDst);
    if (link.SchemaName().isEmpty()) return RowCopy(pSrc, pDst, sTable, cols, progress);
    EngineCopy(pSrc, pDst, sTable, link.SchemaName(), cols, same, progress);
    return true;
  } catch (const CKvDbException&) {
    return false;
  }
}

constexpr char kAttachedName[] = "kv_src";

}  // namespace

CKvCopyLink::CKvCopyLink(CKvDatabase* pSrc, CKvDatabase* pDst) {
  if (!pSrc || !pDst || !pSrc->IsOpen() || !pDst->IsOpen()) return;
  Connection* d = Access::Conn(pDst);
  const Connection* s = Access::Conn(pSrc);
  if (d == s) {
    m_strName = QStringLiteral("main");
    return;
  }
  if (!d->attachedAs.isEmpty()) {
    if (d->attachedPath != s->path) return;  // one other file at a time
    ++d->attachedUses;
    m_pDst = pDst;
    m_bAttached = true;
    m_strName = d->attachedAs;
    return;
  }
  // The engine attaches outside a transaction only.
  if (d->depth > 0) return;
  try {
    const KvStatement attach =
        kvdata_detail::PrepareOwn(d, QByteArray("ATTACH DATABASE ? AS ") + kAttachedName + " KEY ?");
    const QByteArray path = s->path.toUtf8();
    sqlite3_bind_text(attach.get(), 1, path.constData(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(attach.get(), 2, s->key.constData(), static_cast<int>(s->key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(attach.get()) != SQLITE_DONE) return;
    d->attachedPath = s->path;
    d->attachedAs = QString::fromLatin1(kAttachedName);
    d->attachedUses = 1;
    m_pDst = pDst;
    m_bAttached = true;
    m_strName = d->attachedAs;
  } catch (const CKvDbException&) {
    // Copies go row by row.
  }
}

CKvCopyLink::~CKvCopyLink() {
  if (!m_bAttached || !m_pDst->IsOpen()) return;
  Connection* d = Access::Conn(m_pDst);
  if (--d->attachedUses > 0) return;
  try {
    kvdata_detail::ExecOwn(d, QByteArray("DETACH DATABASE ") + kAttachedName);
    d->attachedPath.clear();
    d->attachedAs.clear();
  } catch (const CKvDbException&) {
    // Still inside a transaction: the file stays attached, unused, until
    // the next link to it or the connection's end.
  }
}

bool CopyTableRows(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& sTable, const KvCopyProgress& progress,
                   const QStringList& keys) {
  // A success flag: whatever fails, reading the definition included, is false.
  try {
    return CopyRows(pSrc, pDst, sTable, progress, keys);
  } catch (const std::exception&) {
    return false;
  }
}

QString CopyDataFileTables(const QString& sSrcPath, const QString& sDstPath) {
  CKvDatabase src, dst;
  if (!OpenDataFile(&src, sSrcPath)) return QStringLiteral("打开 “%1” 失败！").arg(sSrcPath);
  if (!QFileInfo::exists(sDstPath)) return QStringLiteral("“%1” 不存在！").arg(sDstPath);
  if (!OpenDataFile(&dst, sDstPath)) return QStringLiteral("打开 “%1” 失败！").arg(sDstPath);
  // Every table in one transaction: one write of the copy to the disk.
  const CKvCopyLink link(&src, &dst);
  try {
    CKvTransaction trans(&dst);
    for (const QString& table : src.TableNames()) {
      if (!CopyTableRows(&src, &dst, table)) return QStringLiteral("拷贝表 “%1” 失败！").arg(table);
    }
    trans.Commit();
  } catch (const CKvDbException& e) {
    return e.Message();
  }
  return QString();
}

// ---- Single values ------------------------------------------------------------------

namespace {

template <typename T, typename Read>
T QueryFirst(CKvDatabase* pDb, const QString& sql, const QVariantList& params, T none, Read read) {
  const KvStatement stmt = pDb->PrepareQuery(sql, params);
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) return read(stmt.get());
  if (rc != SQLITE_DONE) throw CKvDbException(rc, QString::fromUtf8(sqlite3_errmsg(Access::Handle(pDb))));
  return none;
}

}  // namespace

long QueryLong(CKvDatabase* pDb, const QString& sSql, const QVariantList& params) {
  return QueryFirst<long>(pDb, sSql, params, 0L, [](sqlite3_stmt* s) { return KvColumnLong(s, 0); });
}

double QueryDouble(CKvDatabase* pDb, const QString& sSql, const QVariantList& params) {
  return QueryFirst<double>(pDb, sSql, params, 0.0, [](sqlite3_stmt* s) { return KvColumnDouble(s, 0); });
}

QString QueryText(CKvDatabase* pDb, const QString& sSql, const QVariantList& params) {
  return QueryFirst<QString>(pDb, sSql, params, QString(), [](sqlite3_stmt* s) { return KvColumnText(s, 0); });
}

long QueryLong(CKvDatabase* pDb, const QString& sSql) { return QueryLong(pDb, sSql, QVariantList()); }
double QueryDouble(CKvDatabase* pDb, const QString& sSql) { return QueryDouble(pDb, sSql, QVariantList()); }
QString QueryText(CKvDatabase* pDb, const QString& sSql) { return QueryText(pDb, sSql, QVariantList()); }

bool TableExists(CKvDatabase* pDb, const QString& sTable) {
  for (const QString& t : pDb->TableNames())
    if (t.compare(sTable, Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool FieldExists(CKvDatabase* pDb, const QString& sTable, const QString& sField) {
  for (const CKvFieldInfo& f : pDb->GetFields(sTable))
    if (f.name.compare(sField, Qt::CaseInsensitive) == 0) return true;
  return false;
}

int FieldWidth(CKvDatabase* pDb, const QString& sTable, const QString& sField) {
  if (!TableExists(pDb, sTable)) return 0;
  for (const CKvFieldInfo& f : pDb->GetFields(sTable))
    if (f.name.compare(sField, Qt::CaseInsensitive) == 0) return f.size;
  return 0;
}

void RebuildTable(CKvDatabase* pDb, const QString& sTable, const QString& columnDefs,
                  const QStringList& indexStatements) {
  QStringList names;
  for (const CKvFieldInfo& f : pDb->GetFields(sTable)) names.append(QLatin1Char('`') + f.name + QLatin1Char('`'));
  const QString columns = names.join(QLatin1Char(','));
  const QString temp = QLatin1Char('`') + sTable + QStringLiteral("_WIDEN`");
  const QString table = QLatin1Char('`') + sTable + QLatin1Char('`');
  CKvTransaction trans(pDb);
  pDb->Execute(QStringLiteral("CREATE TABLE %1(%2)").arg(temp, columnDefs));
  pDb->Execute(QStringLiteral("INSERT INTO %1(%2) SELECT %2 FROM %3").arg(temp, columns, table));
  pDb->Execute(QStringLiteral("DROP TABLE %1").arg(table));
  pDb->Execute(QStringLiteral("CREATE TABLE %1(%2)").arg(table, columnDefs));
  pDb->Execute(QStringLiteral("INSERT INTO %1(%2) SELECT %2 FROM %3").arg(table, columns, temp));
  pDb->Execute(QStringLiteral("DROP TABLE %1").arg(temp));
  for (const QString& s : indexStatements) pDb->Execute(s);
  trans.Commit();
}

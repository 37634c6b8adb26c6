#include "data/kvdbhelpers.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <string>
#include <unordered_set>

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

bool OpenDataFile(CKvDatabase* pDb, const QString& sPath) {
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
    } catch (const CKvDbException&) {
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
void AppendKeyPart(sqlite3_stmt* stmt, int col, ColKind kind, std::string* out) {
  switch (kind) {
    case ColKind::Long: {
      const qint64 v = sqlite3_column_int64(stmt, col);
      out->append(reinterpret_cast<const char*>(&v), sizeof v);
      break;
    }
    case ColKind::Double: {
      const double v = sqlite3_column_double(stmt, col);
      out->append(reinterpret_cast<const char*>(&v), sizeof v);
      break;
    }
    default: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      const qsizetype n = KvRTrimmedLength(t, sqlite3_column_bytes(stmt, col));
      for (qsizetype i = 0; i < n; ++i) out->push_back((t[i] >= 'a' && t[i] <= 'z') ? char(t[i] - 32) : t[i]);
      break;
    }
  }
  out->push_back('\0');
}

}  // namespace

namespace {

bool CopyRows(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& sTable, const KvCopyProgress& progress,
              const QStringList& keys) {
  if (!TableExists(pSrc, sTable) || !TableExists(pDst, sTable)) return false;
  const std::vector<CKvFieldInfo> fields = pSrc->GetFields(sTable);
  // Long columns first, then doubles, then texts, each in definition order.
  std::vector<CopyColumn> cols;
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
      cols.push_back({f.name, kind, isKey});
    }
  }
  if (cols.empty()) return false;

  QStringList names, marks;
  for (const CopyColumn& c : cols) names << SqlQuoteName(c.name), marks << QStringLiteral("?");
  const QString columnList = names.join(u',');

  try {
    CKvTransaction trans(pDst);
    // Keys already in the destination, read once: testing each row with a
    // query of its own would make the copy quadratic on an unindexed table.
    std::unordered_set<std::string> present;
    std::vector<int> keyCols;
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
      if (cols[i].key) keyCols.push_back(i);
    if (!keyCols.empty()) {
      // Room for every key at once (the last row number bounds the source's
      // rows): a large copy then never rehashes.
      const qint64 sourceRows = QueryText(pSrc, QStringLiteral("Select Max(rowid) From %1").arg(SqlQuoteName(sTable))).toLongLong();
      present.reserve(static_cast<size_t>(std::clamp<qint64>(sourceRows, 0, 8000000)));
      QStringList keyNames;
      for (int i : keyCols) keyNames << SqlQuoteName(cols[i].name);
      const KvStatement existing =
          pDst->PrepareQuery(QStringLiteral("Select %1 From %2").arg(keyNames.join(u','), SqlQuoteName(sTable)));
      while (sqlite3_step(existing.get()) == SQLITE_ROW) {
        std::string k;
        for (int j = 0; j < static_cast<int>(keyCols.size()); ++j)
          AppendKeyPart(existing.get(), j, cols[keyCols[j]].kind, &k);
        present.insert(k);
      }
    }

    QString readSql = QStringLiteral("Select %1 From %2").arg(columnList, SqlQuoteName(sTable));
    // A table copied onto itself (both sides share one connection): only the
    // rows there at the start, or the reading would meet its own inserts
    // without end.
    if (pSrc->Handle() == pDst->Handle())
      readSql += QStringLiteral(" Where rowid<=%1")
                     .arg(QueryText(pSrc, QStringLiteral("Select Max(rowid) From %1").arg(SqlQuoteName(sTable))).toLongLong());
    const KvStatement readStmt = pSrc->PrepareQuery(readSql);
    sqlite3_stmt* read = readStmt.get();
    const QByteArray insertSql =
        QStringLiteral("INSERT INTO %1(%2) VALUES(%3)").arg(SqlQuoteName(sTable), columnList, marks.join(u',')).toUtf8();
    sqlite3_stmt* rawInsert = nullptr;
    const int prepared = sqlite3_prepare_v2(pDst->Handle(), insertSql.constData(), -1, &rawInsert, nullptr);
    const KvStatement insertStmt(rawInsert);
    sqlite3_stmt* insert = insertStmt.get();
    if (prepared != SQLITE_OK) return false;

    int rc;
    std::string keyValue;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
      keyValue.clear();
      for (int i : keyCols) AppendKeyPart(read, i, cols[i].kind, &keyValue);
      if (progress) {
        QString keyText;
        for (int i : keyCols) keyText += KvColumnText(read, i) + QStringLiteral("  ");
        progress(keyText);
      }
      if (!keyCols.empty()) {
        if (!present.insert(keyValue).second) continue;
      }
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
    }
    if (rc != SQLITE_DONE) return false;
    sqlite3_reset(insert);
    trans.Commit();
    return true;
  } catch (const CKvDbException&) {
    return false;
  }
}

}  // namespace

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
  for (const QString& table : src.TableNames()) {
    if (!CopyTableRows(&src, &dst, table)) return QStringLiteral("拷贝表 “%1” 失败！").arg(table);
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
  if (rc != SQLITE_DONE) throw CKvDbException(rc, QString::fromUtf8(sqlite3_errmsg(pDb->Handle())));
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

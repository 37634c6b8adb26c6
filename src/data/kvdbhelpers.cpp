#include "data/kvdbhelpers.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <string>
#include <unordered_set>

#include "data/kvdatabase_p.h"
#include "util/kvlocation.h"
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

bool OpenDataFile(CKvDatabase* pDb, const QString& sPath, bool* pInUse, QString* pWhy) {
  if (pInUse) *pInUse = false;
  if (pWhy) pWhy->clear();
  if (pDb->IsOpen()) {
    // Open on this very file: nothing to do. Open on another file: the caller
    // asked for sPath, so it must not go on working on the old one.
    const QString wanted = KvIsServerLocation(sPath) ? KvLocationKey(sPath) : QFileInfo(sPath).canonicalFilePath();
    if (!wanted.isEmpty() && wanted == pDb->GetName()) return true;
    pDb->Close();
  }
  QStringList passwords;
  GetDataFilePasswords(&passwords);
  // A year on a server has no key: one attempt, so that a server that does
  // not answer is waited for once, and its password asked for once.
  if (KvIsServerLocation(sPath)) passwords = QStringList{QString()};
  for (const QString& pw : passwords) {
    try {
      pDb->Open(sPath, pw);
      return true;
    } catch (const CKvDbException& e) {
      if (pWhy) *pWhy = e.Message();
      // Busy under one key is busy under every key: no use waiting again.
      if (e.Code() == kvdbBusy) {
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
using kvdata_detail::CopyColumn;
using kvdata_detail::CopyKind;

namespace {

// Long columns first, then doubles, then texts, each in definition order;
// false when a field of another type makes the table uncopyable.
bool CopyColumns(const std::vector<CKvFieldInfo>& fields, const QStringList& keys, std::vector<CopyColumn>* cols) {
  for (int pass = 0; pass < 3; ++pass) {
    for (const CKvFieldInfo& f : fields) {
      CopyKind kind;
      if (f.type == dbInteger || f.type == dbLong) kind = CopyKind::Long;
      else if (f.type == dbDouble) kind = CopyKind::Double;
      else if (f.type == dbText) kind = CopyKind::Text;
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

void AppendKeyPart(const CKvCursor& rows, int col, CopyKind kind, std::string* out) {
  if (kind == CopyKind::Text) {
    const QByteArrayView t = rows.Utf8(col);
    kvdata_detail::AppendKeyBytes(kind, 0, 0, t.data(), t.size(), out);
  } else {
    kvdata_detail::AppendKeyBytes(kind, rows.Int64(col), rows.Double(col), nullptr, 0, out);
  }
}

// Keys already in the destination, read once: testing each row with a query
// of its own would make the copy quadratic on an unindexed table.
std::unordered_set<std::string> PresentKeys(CKvDatabase* pDst, const QString& sTable,
                                            const std::vector<CopyColumn>& cols, const std::vector<int>& keyCols) {
  std::unordered_set<std::string> present;
  if (keyCols.empty()) return present;
  QStringList keyNames;
  for (int i : keyCols) keyNames << SqlQuoteName(cols[i].name);
  CKvCursor existing = pDst->PrepareQuery(QStringLiteral("Select %1 From %2").arg(keyNames.join(u','), SqlQuoteName(sTable)));
  while (existing.Next()) {
    std::string k;
    for (int j = 0; j < static_cast<int>(keyCols.size()); ++j) AppendKeyPart(existing, j, cols[keyCols[j]].kind, &k);
    present.insert(k);
  }
  return present;
}

// The copy row by row through the cursor and one prepared insert, when the
// engine cannot read the source on the destination's connection.
bool RowCopy(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& sTable, const std::vector<CopyColumn>& cols,
             const KvCopyProgress& progress) {
  QStringList names, marks;
  for (const CopyColumn& c : cols) names << SqlQuoteName(c.name), marks << QStringLiteral("?");
  const QString columnList = names.join(u',');
  std::vector<int> keyCols;
  for (int i = 0; i < static_cast<int>(cols.size()); ++i)
    if (cols[i].key) keyCols.push_back(i);

  CKvTransaction trans(pDst);
  std::unordered_set<std::string> present = PresentKeys(pDst, sTable, cols, keyCols);
  CKvCursor read = pSrc->PrepareQuery(QStringLiteral("Select %1 From %2").arg(columnList, SqlQuoteName(sTable)));
  CKvBulkInsert insert(pDst, QStringLiteral("Insert Into %1(%2) Values(%3)")
                                 .arg(SqlQuoteName(sTable), columnList, marks.join(u',')));
  std::string keyValue;
  while (read.Next()) {
    keyValue.clear();
    for (int i : keyCols) AppendKeyPart(read, i, cols[i].kind, &keyValue);
    if (progress) {
      QString keyText;
      for (int i : keyCols) keyText += read.Text(i) + QStringLiteral("  ");
      progress(keyText);
    }
    if (!keyCols.empty() && !present.insert(keyValue).second) continue;
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
      switch (cols[i].kind) {
        case CopyKind::Long: insert.BindLong(i, read.Int64(i)); break;
        case CopyKind::Double: insert.BindDouble(i, read.Double(i)); break;
        case CopyKind::Text: {
          // Texts go across as the engine's own bytes, right-trimmed.
          const QByteArrayView t = read.Utf8(i);
          insert.BindUtf8(i, t.data(), KvRTrimmedLength(t.data(), t.size()));
          break;
        }
      }
    }
    insert.Insert();  // a refused row throws, and the transaction rolls back
  }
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
    CKvTransaction trans(pDst);
    Access::Conn(pDst)->EngineCopy(sTable, link.SchemaName(), cols, same, progress);
    trans.Commit();
    return true;
  } catch (const CKvDbException&) {
    return false;
  }
}

}  // namespace

CKvCopyLink::CKvCopyLink(CKvDatabase* pSrc, CKvDatabase* pDst) {
  if (!pSrc || !pDst || !pSrc->IsOpen() || !pDst->IsOpen()) return;
  Connection* d = Access::Conn(pDst);
  Connection* s = Access::Conn(pSrc);
  m_strName = d->LinkSource(s);
  // The same connection needs no link of its own to end.
  m_bAttached = !m_strName.isEmpty() && d != s;
  if (m_bAttached) m_pDst = pDst;
}

CKvCopyLink::~CKvCopyLink() {
  if (!m_bAttached || !m_pDst->IsOpen()) return;
  Access::Conn(m_pDst)->UnlinkSource();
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
  if (!DataFileExists(sDstPath)) return QStringLiteral("“%1” 不存在！").arg(sDstPath);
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
  CKvCursor rows = pDb->PrepareQuery(sql, params);
  return rows.Next() ? read(rows) : none;
}

}  // namespace

long QueryLong(CKvDatabase* pDb, const QString& sSql, const QVariantList& params) {
  return QueryFirst<long>(pDb, sSql, params, 0L, [](const CKvCursor& r) { return r.Long(0); });
}

double QueryDouble(CKvDatabase* pDb, const QString& sSql, const QVariantList& params) {
  return QueryFirst<double>(pDb, sSql, params, 0.0, [](const CKvCursor& r) { return r.Double(0); });
}

QString QueryText(CKvDatabase* pDb, const QString& sSql, const QVariantList& params) {
  return QueryFirst<QString>(pDb, sSql, params, QString(), [](const CKvCursor& r) { return r.Text(0); });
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

#include "data/kvdbset.h"

#include "sqlite3.h"

KV_Dbset::KV_Dbset(int nLongs, int nDoubles, int nTexts, CKvDatabase* pDatabase) {
  SetColumns(nLongs, nDoubles, nTexts, pDatabase);
}

KV_Dbset::~KV_Dbset() { Close(); }

void KV_Dbset::SetColumns(int nLongs, int nDoubles, int nTexts, CKvDatabase* pDatabase) {
  Close();
  m_nLongs = nLongs;
  m_nDoubles = nDoubles;
  m_nTexts = nTexts;
  m_lValues.assign(nLongs, 0);
  m_dValues.assign(nDoubles, 0.0);
  m_sValues = QStringList();
  m_sLongNames = QStringList();
  m_sDoubleNames = QStringList();
  m_sTextNames = QStringList();
  for (int i = 0; i < nTexts; ++i) m_sValues << QString(), m_sTextNames << QString();
  for (int i = 0; i < nLongs; ++i) m_sLongNames << QString();
  for (int i = 0; i < nDoubles; ++i) m_sDoubleNames << QString();
  m_pDatabase = pDatabase;
}

void KV_Dbset::Open(const QString& sql) { Open(sql, QVariantList()); }

void KV_Dbset::Open(const QString& sql, const QVariantList& params) {
  Close();
  if (!m_pDatabase) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("数据库未打开"));
  m_stmt = m_pDatabase->PrepareQuery(sql, params);
  // Columns by name, ignoring case, in any select order.
  const int count = sqlite3_column_count(m_stmt.get());
  QStringList names;
  for (int i = 0; i < count; ++i) names << QString::fromUtf8(sqlite3_column_name(m_stmt.get(), i));
  auto resolve = [&](const QStringList& wanted, std::vector<int>* cols) {
    cols->clear();
    for (const QString& w : wanted) {
      int found = -1;
      for (int i = 0; i < count && found < 0; ++i)
        if (names[i].compare(w, Qt::CaseInsensitive) == 0) found = i;
      if (found < 0) {
        Close();
        throw CKvDbException(SQLITE_ERROR, QStringLiteral("在此集合中找不到项目“%1”").arg(w));
      }
      cols->push_back(found);
    }
  };
  resolve(m_sLongNames, &m_longCols);
  resolve(m_sDoubleNames, &m_doubleCols);
  resolve(m_sTextNames, &m_textCols);
  Fetch();
}

void KV_Dbset::Fetch() {
  const int rc = sqlite3_step(m_stmt.get());
  if (rc == SQLITE_ROW) {
    m_bEOF = false;
    ReadRow();
    return;
  }
  m_bEOF = true;
  if (rc != SQLITE_DONE) {
    sqlite3* db = sqlite3_db_handle(m_stmt.get());
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    Close();
    throw CKvDbException(rc, msg);
  }
}

void KV_Dbset::ReadRow() {
  sqlite3_stmt* stmt = m_stmt.get();
  for (size_t i = 0; i < m_longCols.size(); ++i) m_lValues[i] = KvColumnLong(stmt, m_longCols[i]);
  for (size_t i = 0; i < m_doubleCols.size(); ++i) m_dValues[i] = KvColumnDouble(stmt, m_doubleCols[i]);
  for (size_t i = 0; i < m_textCols.size(); ++i) m_sValues[i] = KvColumnText(stmt, m_textCols[i]);
}

void KV_Dbset::MoveNext() {
  if (!m_stmt || m_bEOF) throw CKvDbException(SQLITE_MISUSE, QStringLiteral("没有当前记录"));
  Fetch();
}

void KV_Dbset::Close() {
  m_stmt.reset();
  m_bEOF = true;
}

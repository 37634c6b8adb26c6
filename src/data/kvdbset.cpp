/*
 * Runs a query and copies one row at a time into value arrays grouped by type. SetColumns sizes
 * the values and names together, the caller fills in the names, and Open turns each name into a
 * column number before loading the first row. Open and MoveNext both advance through Fetch, which
 * sets the end flag.
 */
#include "data/kvdbset.h"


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
  // Closing first leaves the set at EOF, not on the old query's row, if anything below throws.
  Close();
  if (!m_pDatabase) throw CKvDbException(kvdbMisuse, QStringLiteral("数据库未打开"));
  m_rows = m_pDatabase->PrepareQuery(sql, params);
  // Columns by name, ignoring case, in any select order.
  const int count = m_rows.ColumnCount();
  QStringList names;
  for (int i = 0; i < count; ++i) names << m_rows.ColumnName(i);
  auto resolve = [&](const QStringList& wanted, std::vector<int>* cols) {
    cols->clear();
    for (const QString& w : wanted) {
      // The first match wins: with columns Cs, CsN, Expr1002, the name "expr1002" gives 2.
      int found = -1;
      for (int i = 0; i < count && found < 0; ++i)
        if (names[i].compare(w, Qt::CaseInsensitive) == 0) found = i;
      if (found < 0) {
        Close();
        throw CKvDbException(kvdbError, QStringLiteral("在此集合中找不到项目“%1”").arg(w));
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
  bool row = false;
  try {
    row = m_rows.Next();
  } catch (...) {
    Close();
    throw;
  }
  // At the end ReadRow is skipped, so the arrays still hold the last row's values.
  m_bEOF = !row;
  if (row) ReadRow();
}

void KV_Dbset::ReadRow() {
  // Bounded by the names resolved in Open, so a name list must not outgrow its value array.
  for (size_t i = 0; i < m_longCols.size(); ++i) m_lValues[i] = m_rows.Long(m_longCols[i]);
  for (size_t i = 0; i < m_doubleCols.size(); ++i) m_dValues[i] = m_rows.Double(m_doubleCols[i]);
  for (size_t i = 0; i < m_textCols.size(); ++i) m_sValues[i] = m_rows.Text(m_textCols[i]);
}

void KV_Dbset::MoveNext() {
  if (!m_rows.IsValid() || m_bEOF) throw CKvDbException(kvdbMisuse, QStringLiteral("没有当前记录"));
  Fetch();
}

void KV_Dbset::Close() {
  m_rows = CKvCursor();
  m_bEOF = true;
}

#pragma once
// KV_Dbset: a read-only recordset whose long, double and text result columns
// are declared by name at run time.
//
//   KV_Dbset rs(1, 0, 2, &db);
//   rs.m_sLongNames[0] = "Cs";
//   rs.m_sTextNames[0] = "Expr1002";   // an unnamed computed column
//   rs.m_sTextNames[1] = "Expr1003";
//   rs.Open("Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab");
//   while (!rs.IsEOF()) { ... rs.m_lValues[0] ... rs.MoveNext(); }
//
// Names match case-insensitively and in any select order. A computed column
// without an alias is named "Expr" + (1000 + its position in the select list).
// NULL reads as 0, 0.0 or ""; texts arrive right-trimmed.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

#include "data/kvdatabase.h"

class KV_Dbset {
 public:
  KV_Dbset(int nLongs, int nDoubles, int nTexts, CKvDatabase* pDatabase);
  ~KV_Dbset();
  KV_Dbset(const KV_Dbset&) = delete;
  KV_Dbset& operator=(const KV_Dbset&) = delete;

  // Resizes the columns (values reset, names emptied) and sets the database.
  void SetColumns(int nLongs, int nDoubles, int nTexts, CKvDatabase* pDatabase);

  // Opens the query and moves to its first row. Throws CKvDbException when the
  // statement fails, is not a query (only reading statements are accepted),
  // or a declared column name is not in the result.
  void Open(const QString& sql);
  void Open(const QString& sql, const QVariantList& params);
  bool IsOpen() const { return m_rows.IsValid(); }
  bool IsEOF() const { return m_bEOF; }
  void MoveNext();
  void Close();

  int m_nLongs = 0;
  int m_nDoubles = 0;
  int m_nTexts = 0;
  int m_nTextSize = 255;
  std::vector<long> m_lValues;
  std::vector<double> m_dValues;
  QStringList m_sValues;
  QStringList m_sLongNames;
  QStringList m_sDoubleNames;
  QStringList m_sTextNames;

 private:
  void Fetch();
  void ReadRow();

  CKvDatabase* m_pDatabase = nullptr;
  CKvCursor m_rows;
  bool m_bEOF = true;
  std::vector<int> m_longCols, m_doubleCols, m_textCols;
};

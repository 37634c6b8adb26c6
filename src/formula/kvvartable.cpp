/*
 * Holds an ordered list of named formulas, finds them by name, fills the list with defaults or
 * from KVVAR, and writes it back there. The module and document numbers choose the rows that Load
 * reads and Save replaces, so they must be set before either call. Names are not kept unique:
 * additions go to the end and lookups take the first match, so an earlier entry hides a later one
 * of the same name.
 */
#include "formula/kvvartable.h"

#include <algorithm>

#include "data/kvdatabase.h"
#include "data/kvdbset.h"
#include "formula/kvformulahost.h"
#include "util/kvgbk.h"

// Resets the numbers too, so a Load straight afterwards would query module 0, document 0;
// RemoveAll empties the list and keeps them.
void CKvVarTable::Clear() {
  m_nModule = 0;
  m_nDocument = 0;
  m_vars.clear();
}

bool CKvVarTable::IsEqual(const CKvVarTable& other) const { return m_vars == other.m_vars; }

const CKvFormulaVar* CKvVarTable::Find(QStringView name) const {
  // Every "#" name of every formula comes here: sizes first, then the characters.
  const qsizetype size = name.size();
  for (const CKvFormulaVar& v : m_vars)
    if (v.m_strName.size() == size && std::equal(name.begin(), name.end(), v.m_strName.constBegin())) return &v;
  return nullptr;
}

bool CKvVarTable::Lookup(const QString& name, CKvFormulaVar& out) const {
  const CKvFormulaVar* v = Find(name);
  if (!v) return false;
  out = *v;
  return true;
}

int CKvVarTable::IndexOf(const QString& name) const {
  for (int i = 0; i < m_vars.size(); ++i)
    if (m_vars[i].m_strName == name) return i;
  return -1;
}

int CKvVarTable::Add(const CKvFormulaVar& var) {
  m_vars.append(var);
  return static_cast<int>(m_vars.size()) - 1;
}

void CKvVarTable::SetDefaults() {
  if (m_nModule == 0) {
    m_nDocument = 0;
    Add(CKvFormulaVar(QStringLiteral("#z"), QStringLiteral("jx()"), CKvFormulaVar::TYPE_TEXT,
                      QStringLiteral("当前账务数据文件名")));
    Add(CKvFormulaVar(QStringLiteral("#y"), QStringLiteral("pzt(1)"), CKvFormulaVar::TYPE_NUMBER,
                      QStringLiteral("当前业务月")));
    // Joins "1:" and the month into a range, so business month 5 is meant to give "1:5".
    Add(CKvFormulaVar(QStringLiteral("#y1"), QStringLiteral("\"1:\"+str(pzt(1))"), CKvFormulaVar::TYPE_TEXT,
                      QStringLiteral("一月至当前业务月")));
    return;
  }
  if (CKvFormulaHost* host = GetKvFormulaHost()) host->GetDefaultVariables(m_nModule, this);
}

void CKvVarTable::Load(CKvDatabase* pDb) {
  KV_Dbset rs(1, 0, 3, pDb);
  rs.m_sLongNames[0] = QStringLiteral("NTYPE");
  // The trimmed columns are expressions without names of their own; the names set here follow
  // their order in the SELECT, so the two must change together.
  rs.m_sTextNames[0] = QStringLiteral("EXpr1000");
  rs.m_sTextNames[1] = QStringLiteral("EXpr1001");
  rs.m_sTextNames[2] = QStringLiteral("EXpr1002");
  rs.Open(QStringLiteral("SELECT RTRIM(SVAR),RTRIM(SEXP),RTRIM(SNOTE),NTYPE FROM KVVAR \t\t"
                         "Where nSoft=%1 And nNo=%2 Order By SVAR")
              .arg(m_nModule)
              .arg(m_nDocument));
  while (!rs.IsEOF()) {
    // The query returns the note as the third text, but the constructor takes it last, after the
    // type.
    Add(CKvFormulaVar(rs.m_sValues[0], rs.m_sValues[1], static_cast<int>(rs.m_lValues[0]), rs.m_sValues[2]));
    rs.MoveNext();
  }
}

QString CKvVarTable::CheckFits(const CKvFormulaVar& var) {
  if (kvgbk::Length(var.m_strName) > kNameBytes)
    return QStringLiteral("变量名“%1”超过%2个字节！").arg(var.m_strName).arg(kNameBytes);
  if (kvgbk::Length(var.m_strExpression) > kExpressionBytes)
    return QStringLiteral("变量“%1”的公式超过%2个字节！").arg(var.m_strName).arg(kExpressionBytes);
  // The limit counts GBK bytes, not characters: 60 bytes hold 30 Chinese characters, and exactly
  // 60 still fits.
  if (kvgbk::Length(var.m_strNote) > kNoteBytes)
    return QStringLiteral("变量“%1”的说明超过%2个字节！").arg(var.m_strName).arg(kNoteBytes);
  return QString();
}

void CKvVarTable::Save(CKvDatabase* pDb) const {
  // Checked before anything is deleted, so that the user learns which
  // variable is too long rather than the engine's column message.
  for (const CKvFormulaVar& v : m_vars) {
    const QString why = CheckFits(v);
    if (!why.isEmpty()) throw CKvDbException(kvdbTooBig, why);
  }
  CKvTransaction trans(pDb);
  pDb->Execute(QStringLiteral("DELETE FROM KVVAR Where nSoft=%1 And nNo=%2").arg(m_nModule).arg(m_nDocument),
               dbFailOnError);
  // One statement for all the variables on a server.
  CKvBulkInsert insert(pDb, QStringLiteral("INSERT INTO KVVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(?,?,?,?,?,?)"));
  // The values must follow the column list of the INSERT, where the note comes before the type. An
  // empty table inserts nothing, which leaves only the deletion.
  for (const CKvFormulaVar& v : m_vars)
    insert.Insert({m_nModule, m_nDocument, v.m_strName, v.m_strExpression, v.m_strNote, v.m_nType});
  trans.Commit();
}

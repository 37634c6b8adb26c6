/*
 * Reads and writes SysCsTab rows, addressed by the pair Cs and CsN, with a name text and a value
 * text. Most methods work on the database passed in, else on m_pDb, and without either they do
 * nothing or report -1 or false. Write replaces a pair's rows in one transaction, and Store wraps
 * it to turn exceptions into a result. A list spreads over several rows of one pair, told apart
 * from other lists by the key in CsNa and ordered by a position prefix in CsVal.
 */
#include "data/syscsrecord.h"

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "util/kvnumtext.h"

namespace {
// A list keeps its order through a three-character position prefix.
constexpr int kMaxListElements = 1000;

// Opens the whole rows of SysCsTab that `where` selects.
void OpenRows(KV_Dbset& rs, const QString& where) {
  // The slots follow the order of the select list and RowOf reads the same slots, so columns and
  // slots have to change together.
  rs.m_sLongNames[0] = QStringLiteral("Cs");
  rs.m_sLongNames[1] = QStringLiteral("CsN");
  rs.m_sTextNames[0] = QStringLiteral("Expr1002");
  rs.m_sTextNames[1] = QStringLiteral("Expr1003");
  rs.Open(QStringLiteral("Select Cs,CsN,Rtrim(CsNa),Rtrim(CsVal) From SysCsTab Where ") + where);
}

CSysCsRecord RowOf(const KV_Dbset& rs) {
  CSysCsRecord r;
  r.Set(static_cast<int>(rs.m_lValues[0]), static_cast<int>(rs.m_lValues[1]), rs.m_sValues[0], rs.m_sValues[1]);
  return r;
}
}  // namespace

QString CSysCsRecord::GetValue(int nCs, int nCsN) const {
  if (!m_pDb) return QString();
  return QueryText(m_pDb, QStringLiteral("SELECT Rtrim(CsVal) FROM SysCsTab Where Cs=%1 And CsN=%2").arg(nCs).arg(nCsN));
}

double CSysCsRecord::GetDouble(int nCs, int nCsN) const {
  const QString v = GetValue(nCs, nCsN);
  // -1 stands for an empty value, so a caller cannot tell it from a stored -1.
  if (v.isEmpty()) return -1;
  return kvnum::Scan(v);
}

// Matches on the pair alone, whatever CsNa holds, so it also removes the lists stored under that
// pair.
void CSysCsRecord::Delete(int nCs, int nCsN, CKvDatabase* pDb) const {
  CKvDatabase* db = pDb ? pDb : m_pDb;
  if (!db) return;
  db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=%1 And CsN=%2").arg(nCs).arg(nCsN), dbFailOnError);
}

void CSysCsRecord::Insert(const CSysCsRecord& rec, CKvDatabase* pDb, int nOptions) const {
  CKvDatabase* db = pDb ? pDb : m_pDb;
  if (!db) return;
  db->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(?,?,?,?)"),
              {rec.Cs, rec.CsN, rec.CsNa, rec.CsVal}, nOptions);
}

int CSysCsRecord::Select(int nCs, int nCsN, CSysCsRecord* pOut, CKvDatabase* pDb) const {
  pOut->Clear();
  CKvDatabase* db = pDb ? pDb : m_pDb;
  if (!db) return -1;
  KV_Dbset rs(2, 0, 2, db);
  OpenRows(rs, QStringLiteral("Cs=%1 And CsN=%2").arg(nCs).arg(nCsN));
  if (rs.IsEOF()) return 0;
  pOut->CopyValues(RowOf(rs));
  return 1;
}

// Appends without clearing pArray; the result counts the rows of this call.
int CSysCsRecord::SelectAll(int nCs, QList<CSysCsRecord>* pArray, CKvDatabase* pDb) const {
  CKvDatabase* db = pDb ? pDb : m_pDb;
  if (!db) return -1;
  KV_Dbset rs(2, 0, 2, db);
  OpenRows(rs, QStringLiteral("Cs=%1 Order By CsN").arg(nCs));
  int n = 0;
  for (; !rs.IsEOF(); rs.MoveNext(), ++n) pArray->append(RowOf(rs));
  return n;
}

// A pair without a row stays absent; Write is the method that creates one.
void CSysCsRecord::UpdateValue(int nCs, int nCsN, const QString& sVal, CKvDatabase* pDb) const {
  CKvDatabase* db = pDb ? pDb : m_pDb;
  if (!db) return;
  db->Execute(QStringLiteral("Update SysCsTab Set CsVal=? Where Cs=? And CsN=?"), {sVal, nCs, nCsN}, dbFailOnError);
}

bool CSysCsRecord::Store(int nCs, int nCsN, const QString& sCsNa, const QString& sCsVal, CKvDatabase* pDb) const {
  CKvDatabase* db = pDb ? pDb : m_pDb;
  if (!db) return false;
  try {
    Write(nCs, nCsN, sCsNa, sCsVal, db);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Opens its transaction on pDb as given, with no fallback to m_pDb; Store passes the database it
// has already settled on.
void CSysCsRecord::Write(int nCs, int nCsN, const QString& sCsNa, const QString& sCsVal, CKvDatabase* pDb) const {
  CSysCsRecord rec;
  rec.Set(nCs, nCsN, sCsNa, sCsVal);
  // Delete and insert together: a refused insert takes the delete back.
  CKvTransaction trans(pDb);
  Delete(nCs, nCsN, pDb);
  Insert(rec, pDb, dbFailOnError);
  trans.Commit();
}

int CSysCsRecord::ReadList(int nCs, int nCsN, int nKey, QStringList* pList, CKvDatabase* pDb) const {
  pList->clear();
  CKvDatabase* db = pDb ? pDb : m_pDb;
  if (!db) return -1;
  KV_Dbset rs(0, 0, 1, db);
  rs.m_sTextNames[0] = QStringLiteral("CsVal");
  // Positions are written "%3d", so the text order is the list order.
  rs.Open(QStringLiteral("Select CsVal From SysCsTab Where Cs=? And CsN=? And CsNa=? Order By CsVal"),
          {nCs, nCsN, QString::number(nKey)});
  for (; !rs.IsEOF(); rs.MoveNext()) pList->append(rs.m_sValues[0].mid(3));
  return static_cast<int>(pList->size());
}

// Adds rows without removing earlier ones, so a list being replaced needs DeleteList first, or old
// and new elements mix on reading.
void CSysCsRecord::WriteList(int nCs, int nCsN, int nKey, const QStringList& list, CKvDatabase* pDb) const {
  if (!pDb) return;
  // Beyond 1000 elements the position prefix would no longer keep the order,
  // so a list keeps its first 1000 elements.
  const int count = std::min<int>(static_cast<int>(list.size()), kMaxListElements);
  for (int i = 0; i < count; ++i) {
    CSysCsRecord rec;
    // Index 7 is written as two spaces and 7, index 12 as one space and 12. A space sorts before a
    // digit, so 7 stays ahead of 12, and ReadList cuts the same three characters off.
    rec.Set(nCs, nCsN, QString::number(nKey), QStringLiteral("%1").arg(i, 3) + list[i]);
    Insert(rec, pDb, dbFailOnError);
  }
}

void CSysCsRecord::DeleteList(int nCs, int nCsN, int nKey, CKvDatabase* pDb) const {
  CKvDatabase* db = pDb ? pDb : m_pDb;
  if (!db) return;
  db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=? And CsN=? And CsNa=?"), {nCs, nCsN, QString::number(nKey)},
              dbFailOnError);
}

void CSysCsRecord::PushHistory(int nCs, const QString& text, CKvDatabase* pDb) const {
  CKvDatabase* db = pDb ? pDb : m_pDb;
  if (!db) return;
  CKvTransaction trans(db);
  // Moves the whole group up one place to free CsN 0 for the new text. An entry at 50 becomes 51
  // and is deleted next, so places 0 to 50 remain.
  db->Execute(QStringLiteral("Update SysCsTab Set CsN=CsN+1 Where Cs=%1").arg(nCs), dbFailOnError);
  db->Execute(QStringLiteral("Delete From SysCsTab Where Cs=%1 And CsN>50").arg(nCs), dbFailOnError);
  CSysCsRecord rec;
  rec.Set(nCs, 0, QString(), text);
  Insert(rec, db, dbFailOnError);
  trans.Commit();
}

void CreateSysCsTable(CKvDatabase* pDb) {
  if (TableExists(pDb, QStringLiteral("SysCsTab"))) return;
  pDb->Execute(QStringLiteral("CREATE TABLE SysCsTab(CS LONG,CSN LONG,CSNA CHAR(200),CSVAL CHAR(200))"), dbFailOnError);
  // The index does not demand unique values, which lists rely on, since their rows share Cs and
  // CsN.
  pDb->Execute(QStringLiteral("CREATE Index SYSCSTAB On SysCsTab(CS)"), dbFailOnError);
}

/*
 * Reads and writes the master tables Khlb, Sfdw and KH through the database pointer each table
 * class is given. A read declares its columns on a KV_Dbset, opens it and copies each row into a
 * plain record. A write hands KvCheckedWrite a lambda that runs its statement first and checks the
 * outcome afterwards: a returned text refuses the write, an empty string lets it stand. Insert and
 * Update count the rows holding the code once the row is written, Delete counts the rows that
 * still refer to it. An Update that changes a code then carries it into the referring tables.
 */
#include "fee/wtrecords.h"

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "data/kvtablewrite.h"
#include "util/numbertext.h"

namespace {

// The message constants are zero-terminated UTF-16 arrays, so fromUtf16 needs no length: it copies
// up to the zero.
QString Msg(const char16_t* text) { return QString::fromUtf16(text); }

// A code that is empty (or blank) cannot be stored: a typed "0" padded
// without showing zero turns into one.
bool IsBlankCode(const QString& code) { return code.trimmed().isEmpty(); }

// A "?" cannot stand for a table name, so the name is pasted into the SQL and has to be a fixed
// name from the calling code; the code value is bound. Called after a write, the count includes
// the row just written: 1 means the code is unique, 2 that another row had it already.
long CountCode(CKvDatabase* pDb, const QString& table, const QString& code) {
  return QueryLong(pDb, QStringLiteral("Select Count(*) From %1 Where KNO=?").arg(table), {code});
}

// The master row's code change carried into one referring column.
void CarryCode(CKvDatabase* pDb, const QString& table, const QString& field, const QString& oldCode,
               const QString& newCode) {
  // Parameters are bound in the order of the "?" marks: the new code for Set, then the old one for
  // Where. Swapped, the statement would look for rows that already have the new code.
  pDb->Execute(QStringLiteral("Update %1 Set %2=? Where %2=?").arg(table, field), {newCode, oldCode},
               dbFailOnError);
}

}  // namespace

// The result is only a proposal and reserves nothing. Two callers may get the same code, and the
// count check in Insert then refuses the second.
QString WtNextCode(CKvDatabase* pDb, const QString& table, int width) {
  // Max compares text, which agrees with number order only while the codes have one length: "009"
  // sorts before "010", but "9" sorts after "10". The iif covers the empty table, where Max has no
  // value to read.
  const long max =
      QueryLong(pDb, QStringLiteral("Select iif(Count(*)>0,Val(Max(KNO)),0) From %1").arg(table));
  QString code;
  // With width 3 and a highest code of "007", 7 + 1 is written as "008".
  FormatZeroPadded(static_cast<int>(max + 1), code, width, false);
  return code;
}

// ---- CWtKhRec -------------------------------------------------------------------

QString CWtKhRec::StatusText() const {
  // The record is expected to have at most one flag set: stopped gives "1", closed "2", neither
  // "0". Both together would give "3", which SetStatus reads back as neither.
  return QString::number((m_bStopped ? 1 : 0) + 2 * (m_bClosed ? 1 : 0));
}

// Both flags are assigned on every call, so a reused record keeps nothing of its former status.
void CWtKhRec::SetStatus(const QString& xh) {
  const int status = TextToInt(xh, 0);
  m_bClosed = status == WT_KH_CLOSED;
  m_bStopped = status == WT_KH_STOPPED;
}

// ---- Categories -----------------------------------------------------------------

QString CWtKhlbTable::GetNextCode() const { return WtNextCode(m_pDb, QStringLiteral("Khlb"), 1); }

int CWtKhlbTable::LoadAll(CWtKhlbArray& out) const {
  KV_Dbset rs(0, 1, 2, m_pDb);
  rs.m_sDoubleNames[0] = QStringLiteral("DSM");
  // The engine names an expression without an alias Expr plus 1000 plus its position in the select
  // list. DSM takes position 0, so the two Rtrim columns are Expr1001 and Expr1002; moving or
  // adding a column shifts these names.
  rs.m_sTextNames[0] = QStringLiteral("Expr1001");
  rs.m_sTextNames[1] = QStringLiteral("Expr1002");
  rs.Open(QStringLiteral("Select DSM,Rtrim(KNO),Rtrim(NA) From Khlb Order By KNO"));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CWtKhlbRec rec;
    rec.m_dDsm = rs.m_dValues[0];
    rec.m_sKno = rs.m_sValues[0];
    rec.m_sNa = rs.m_sValues[1];
    out.append(rec);
  }
  return static_cast<int>(out.size());
}

bool CWtKhlbTable::Load(const QString& code, CWtKhlbRec* pRec) const {
  KV_Dbset rs(0, 1, 2, m_pDb);
  rs.m_sDoubleNames[0] = QStringLiteral("DSM");
  rs.m_sTextNames[0] = QStringLiteral("Expr1001");
  rs.m_sTextNames[1] = QStringLiteral("Expr1002");
  rs.Open(QStringLiteral("Select DSM,Rtrim(KNO),Rtrim(NA) From Khlb Where KNO=?"), {code});
  if (rs.IsEOF()) return false;
  pRec->m_dDsm = rs.m_dValues[0];
  pRec->m_sKno = rs.m_sValues[0];
  pRec->m_sNa = rs.m_sValues[1];
  return true;
}

void CWtKhlbTable::Insert(const CWtKhlbRec& rec) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    if (IsBlankCode(rec.m_sKno)) return Msg(kWtMsgCodeEmpty);
    m_pDb->Execute(QStringLiteral("Insert Into Khlb(KNO,NA,DSM) Values(?,?,?)"),
                   {rec.m_sKno, rec.m_sNa, rec.m_dDsm}, dbFailOnError);
    // The new row is already in the table here, so a free code counts 1. A count of 2 means the
    // code was taken, and the refusal takes the insert back.
    if (CountCode(m_pDb, QStringLiteral("Khlb"), rec.m_sKno) != 1) return Msg(kWtMsgCodeUsed);
    return QString();
  });
}

void CWtKhlbTable::Update(const CWtKhlbRec& rec, const QString& oldCode) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    if (IsBlankCode(rec.m_sKno)) return Msg(kWtMsgCodeEmpty);
    m_pDb->Execute(QStringLiteral("Update Khlb Set KNO=?,NA=?,DSM=? Where KNO=?"),
                   {rec.m_sKno, rec.m_sNa, rec.m_dDsm, oldCode}, dbFailOnError);
    // RecordsAffected speaks of the latest Execute, so it is read before any other statement runs.
    // Zero means that no row had oldCode.
    if (m_pDb->RecordsAffected() == 0) return Msg(kWtMsgCodeMissing);
    // Renaming "1" to "2" while a "2" exists leaves two rows with "2", and the count of 2 refuses
    // it. An unchanged code counts 1 and passes.
    if (CountCode(m_pDb, QStringLiteral("Khlb"), rec.m_sKno) != 1) return Msg(kWtMsgTargetExists);
    // Customers and payments hold the category by its code, so both must follow the rename or they
    // would name a category that is gone. This comes after the duplicate check, when the new code
    // is known to belong to this row alone.
    if (rec.m_sKno != oldCode) {
      CarryCode(m_pDb, QStringLiteral("KH"), QStringLiteral("LB"), oldCode, rec.m_sKno);
      CarryCode(m_pDb, QStringLiteral("PDS"), QStringLiteral("LB"), oldCode, rec.m_sKno);
    }
    return QString();
  });
}

void CWtKhlbTable::Delete(const QString& code) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    // The row is deleted before the references are counted; a refusal below rolls the deletion
    // back. A code that does not exist deletes nothing and is not reported.
    m_pDb->Execute(QStringLiteral("Delete From Khlb Where KNO=?"), {code}, dbFailOnError);
    if (QueryLong(m_pDb, QStringLiteral("Select Count(*) From KH Where LB=?"), {code}) >= 1)
      return Msg(kWtMsgCategoryUsed);
    return QString();
  });
}

QStringList CWtKhlbTable::ComboTexts() const {
  CWtKhlbArray rows;
  LoadAll(rows);
  QStringList texts;
  // Code "3" becomes "3 " followed by the name, so the code can be read back from the front of the
  // entry.
  for (const CWtKhlbRec& rec : rows) texts.append(rec.m_sKno.leftJustified(2) + rec.m_sNa);
  return texts;
}

// ---- Charging units -------------------------------------------------------------

QString CWtSfdwTable::GetNextCode(int width) const {
  return WtNextCode(m_pDb, QStringLiteral("Sfdw"), width);
}

int CWtSfdwTable::LoadAll(CWtSfdwArray& out) const {
  KV_Dbset rs(0, 0, 2, m_pDb);
  // No plain column precedes the expressions here, so their names start at Expr1000, unlike the
  // category query.
  rs.m_sTextNames[0] = QStringLiteral("Expr1000");
  rs.m_sTextNames[1] = QStringLiteral("Expr1001");
  rs.Open(QStringLiteral("Select Rtrim(KNO),Rtrim(NA) From Sfdw Order By KNO"));
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CWtSfdwRec rec;
    rec.m_sKno = rs.m_sValues[0];
    rec.m_sNa = rs.m_sValues[1];
    out.append(rec);
  }
  // Rows that were in the array before the call are counted too, since the loop only appends.
  return static_cast<int>(out.size());
}

bool CWtSfdwTable::Load(const QString& code, CWtSfdwRec* pRec) const {
  KV_Dbset rs(0, 0, 2, m_pDb);
  rs.m_sTextNames[0] = QStringLiteral("Expr1000");
  rs.m_sTextNames[1] = QStringLiteral("Expr1001");
  rs.Open(QStringLiteral("Select Rtrim(KNO),Rtrim(NA) From Sfdw Where KNO=?"), {code});
  if (rs.IsEOF()) return false;
  pRec->m_sKno = rs.m_sValues[0];
  pRec->m_sNa = rs.m_sValues[1];
  return true;
}

void CWtSfdwTable::Insert(const CWtSfdwRec& rec) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    if (IsBlankCode(rec.m_sKno)) return Msg(kWtMsgCodeEmpty);
    m_pDb->Execute(QStringLiteral("Insert Into Sfdw(KNO,NA) Values(?,?)"), {rec.m_sKno, rec.m_sNa},
                   dbFailOnError);
    if (CountCode(m_pDb, QStringLiteral("Sfdw"), rec.m_sKno) != 1) return Msg(kWtMsgCodeUsed);
    return QString();
  });
}

void CWtSfdwTable::Update(const CWtSfdwRec& rec, const QString& oldCode) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    if (IsBlankCode(rec.m_sKno)) return Msg(kWtMsgCodeEmpty);
    m_pDb->Execute(QStringLiteral("Update Sfdw Set KNO=?,NA=? Where KNO=?"),
                   {rec.m_sKno, rec.m_sNa, oldCode}, dbFailOnError);
    if (m_pDb->RecordsAffected() == 0) return Msg(kWtMsgCodeMissing);
    if (CountCode(m_pDb, QStringLiteral("Sfdw"), rec.m_sKno) != 1) return Msg(kWtMsgTargetExists);
    // PDS rows name their unit by code and have to move with it; an unchanged code needs no second
    // statement.
    if (rec.m_sKno != oldCode)
      CarryCode(m_pDb, QStringLiteral("PDS"), QStringLiteral("SFDW"), oldCode, rec.m_sKno);
    return QString();
  });
}

void CWtSfdwTable::Delete(const QString& code) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    m_pDb->Execute(QStringLiteral("Delete From Sfdw Where KNO=?"), {code}, dbFailOnError);
    // One PDS row with this unit is enough to refuse, which brings the deleted row back.
    if (QueryLong(m_pDb, QStringLiteral("Select Count(*) From PDS Where SFDW=?"), {code}) >= 1)
      return Msg(kWtMsgUnitUsed);
    return QString();
  });
}

QStringList CWtSfdwTable::ComboTexts(int width) const {
  CWtSfdwArray rows;
  LoadAll(rows);
  QStringList texts;
  // With width 2, "05" becomes "05 " and then the name. The dialog that opens a payment sheet
  // takes the unit code back as the first `width` characters, so the code must stay in front.
  for (const CWtSfdwRec& rec : rows) texts.append(rec.m_sKno.leftJustified(width + 1) + rec.m_sNa);
  return texts;
}

// ---- Customers ------------------------------------------------------------------

QString CWtKhTable::SelectList() {
  // The column order is shared with BindColumns and ReadRow, so a change here has to be made in
  // all three. NU stands at position 0, which makes the nine expressions Expr1001 to Expr1009.
  return QStringLiteral(
      "NU,Rtrim(KNO),Rtrim(NA),Rtrim(PID),Rtrim(TEL),Rtrim(ADR),Rtrim(LB),Rtrim(T0),Rtrim(T1),"
      "Rtrim(XH)");
}

void CWtKhTable::BindColumns(KV_Dbset& rs) {
  rs.m_sLongNames[0] = QStringLiteral("NU");
  for (int i = 0; i < 9; ++i) rs.m_sTextNames[i] = QStringLiteral("Expr%1").arg(1001 + i);
}

// Text values are taken by position: 0 is KNO, 6 and 7 are T0 and T1, and 8 is XH, which SetStatus
// turns into the two flags.
void CWtKhTable::ReadRow(const KV_Dbset& rs, CWtKhRec* pRec) {
  pRec->m_nNu = static_cast<int>(rs.m_lValues[0]);
  pRec->m_sKno = rs.m_sValues[0];
  pRec->m_sNa = rs.m_sValues[1];
  pRec->m_sPid = rs.m_sValues[2];
  pRec->m_sTel = rs.m_sValues[3];
  pRec->m_sAdr = rs.m_sValues[4];
  pRec->m_sLb = rs.m_sValues[5];
  pRec->m_sT[0] = rs.m_sValues[6];
  pRec->m_sT[1] = rs.m_sValues[7];
  pRec->SetStatus(rs.m_sValues[8]);
}

QString CWtKhTable::GetNextCode(int width) const {
  return WtNextCode(m_pDb, QStringLiteral("Kh"), width);
}

int CWtKhTable::LoadList(CWtKhArray& out, const QString& where, const QString& order,
                         const QVariantList& params) const {
  KV_Dbset rs(1, 0, 9, m_pDb);
  BindColumns(rs);
  // The three texts are filled in by one arg call, so a "%1" inside the caller's where clause is
  // not mistaken for a place marker. Both clauses enter the SQL as they are.
  rs.Open(QStringLiteral("Select %1 From KH %2 %3").arg(SelectList(), where, order), params);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CWtKhRec rec;
    ReadRow(rs, &rec);
    out.append(rec);
  }
  return static_cast<int>(out.size());
}

bool CWtKhTable::Load(const QString& code, CWtKhRec* pRec) const {
  KV_Dbset rs(1, 0, 9, m_pDb);
  BindColumns(rs);
  rs.Open(QStringLiteral("Select %1 From KH Where KNO=?").arg(SelectList()), {code});
  if (rs.IsEOF()) return false;
  ReadRow(rs, pRec);
  return true;
}

void CWtKhTable::Insert(const CWtKhRec& rec) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    if (IsBlankCode(rec.m_sKno)) return Msg(kWtMsgCodeEmpty);
    // The values are matched to the columns by position alone, so the list below must keep the
    // order of the column names.
    m_pDb->Execute(QStringLiteral("Insert Into KH(KNO,NA,PID,TEL,ADR,LB,T0,T1,XH,NU) "
                                  "Values(?,?,?,?,?,?,?,?,?,?)"),
                   {rec.m_sKno, rec.m_sNa, rec.m_sPid, rec.m_sTel, rec.m_sAdr, rec.m_sLb, rec.m_sT[0],
                    rec.m_sT[1], rec.StatusText(), rec.m_nNu},
                   dbFailOnError);
    if (CountCode(m_pDb, QStringLiteral("KH"), rec.m_sKno) != 1) return Msg(kWtMsgCodeUsed);
    return QString();
  });
}

void CWtKhTable::Update(const CWtKhRec& rec, const QString& oldCode) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    if (IsBlankCode(rec.m_sKno)) return Msg(kWtMsgCodeEmpty);
    // T0 and T1 are left out here because they depend on a condition of their own, tested by the
    // second statement.
    m_pDb->Execute(
        QStringLiteral("Update KH Set KNO=?,NA=?,PID=?,TEL=?,ADR=?,LB=?,XH=?,NU=? Where KNO=?"),
        {rec.m_sKno, rec.m_sNa, rec.m_sPid, rec.m_sTel, rec.m_sAdr, rec.m_sLb, rec.StatusText(),
         rec.m_nNu, oldCode},
        dbFailOnError);
    if (m_pDb->RecordsAffected() == 0) return Msg(kWtMsgCodeMissing);
    if (CountCode(m_pDb, QStringLiteral("KH"), rec.m_sKno) != 1) return Msg(kWtMsgTargetExists);
    // A row whose stored months run backwards keeps them.
    m_pDb->Execute(QStringLiteral("Update KH Set T0=?,T1=? Where KNO=? And T0<=T1"),
                   {rec.m_sT[0], rec.m_sT[1], rec.m_sKno}, dbFailOnError);
    if (rec.m_sKno != oldCode)
      CarryCode(m_pDb, QStringLiteral("PDS"), QStringLiteral("KNO"), oldCode, rec.m_sKno);
    return QString();
  });
}

void CWtKhTable::Delete(const QString& code) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    m_pDb->Execute(QStringLiteral("Delete From KH Where KNO=?"), {code}, dbFailOnError);
    // Counted after the deletion, as in the other tables: a single payment of the customer refuses
    // it and restores the row.
    if (QueryLong(m_pDb, QStringLiteral("Select Count(*) From PDS Where KNO=?"), {code}) >= 1)
      return Msg(kWtMsgCustomerUsed);
    return QString();
  });
}

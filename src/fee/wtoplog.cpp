/*
 * Reads and changes the daily-cycle rows in OpLog. Insert and Delete change the table first and
 * check afterwards, inside KvCheckedWrite: a non-empty text returned by the lambda is the refusal,
 * an empty one accepts the change. Settle and CancelSettle put their conditions into the Where
 * clause of one Update instead. The reading methods share one select list, whose five columns
 * ReadRow takes by position.
 */
#include "fee/wtoplog.h"

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "data/kvtablewrite.h"
#include "fee/wtpds.h"
#include "util/kvdates.h"
#include "util/numbertext.h"

namespace {

QString Msg(const char16_t* text) { return QString::fromUtf16(text); }

// SFY is compared as text, as in the literal SFY='1' below, so the kind is bound as a string.
QString KindText(int kind) { return QString::number(kind); }

// The indexes follow the column order of kSelect; a change to one needs the same change to the
// other.
void ReadRow(const KV_Dbset& rs, CWtOpLogRec* pRec) {
  pRec->m_nKind = TextToInt(rs.m_sValues[0], 0);
  pRec->m_sOperator = rs.m_sValues[1];
  pRec->m_sDate = rs.m_sValues[2];
  pRec->m_sStartTime = rs.m_sValues[3];
  pRec->m_sEndTime = rs.m_sValues[4];
}

// The Rtrim columns have no alias, and the engine names such expressions Expr1000, Expr1001 and so
// on, here up to Expr1004. The count of five must match kSelect and the KV_Dbset constructor
// calls.
void BindColumns(KV_Dbset& rs) {
  for (int i = 0; i < 5; ++i) rs.m_sTextNames[i] = QStringLiteral("Expr%1").arg(1000 + i);
}

// Rtrim removes padding, so an open registration's T1 reads as an empty string and isEmpty works
// on it.
const QString kSelect =
    QStringLiteral("Select Rtrim(SFY),Rtrim(KNO),Rtrim(T),Rtrim(T0),Rtrim(T1) From OpLog");

}  // namespace

QString CWtOpLogRec::GetNowStamp() { return FormatNow(QStringLiteral("%Y%m%d%H%M%S")); }

int CWtOpLogTable::LoadAll(CWtOpLogArray& out, const QString& where, const QString& order,
                           const QVariantList& params) const {
  KV_Dbset rs(0, 0, 5, m_pDb);
  BindColumns(rs);
  // The three-argument arg() replaces in a single pass, so a "%1" inside the where text is not
  // taken for a placeholder.
  rs.Open(QStringLiteral("%1 %2 %3").arg(kSelect, where, order), params);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CWtOpLogRec rec;
    ReadRow(rs, &rec);
    out.append(rec);
  }
  return static_cast<int>(out.size());
}

bool CWtOpLogTable::Load(int kind, const QString& date, const QString& op,
                         CWtOpLogRec* pRec) const {
  KV_Dbset rs(0, 0, 5, m_pDb);
  BindColumns(rs);
  // Several cashiers can have a row on one date, so only this kind needs the operator; for other
  // kinds op is ignored.
  if (kind == WT_CASHIER)
    rs.Open(kSelect + QStringLiteral(" Where SFY=? And T=? And KNO=?"), {KindText(kind), date, op});
  else
    rs.Open(kSelect + QStringLiteral(" Where SFY=? And T=?"), {KindText(kind), date});
  if (rs.IsEOF()) return false;
  ReadRow(rs, pRec);
  return true;
}

void CWtOpLogTable::Insert(const CWtOpLogRec& rec) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    m_pDb->Execute(QStringLiteral("Insert Into OpLog(SFY,KNO,T,T0,T1) Values(?,?,?,?,?)"),
                   {KindText(rec.m_nKind), rec.m_sOperator, rec.m_sDate, rec.m_sStartTime,
                    rec.m_sEndTime},
                   dbFailOnError);
    if (rec.m_nKind == WT_CASHIER) {
      // The new row is already counted, so 1 means it is alone. A second registration of the same
      // cashier on that date gives 2 and is refused.
      if (QueryLong(m_pDb,
                    QStringLiteral("Select Count(*) From OpLog Where SFY='1' And T=? And KNO=?"),
                    {rec.m_sDate, rec.m_sOperator}) != 1)
        return Msg(kWtMsgCashierRegistered);
      if (m_bDayStartRequired &&
          QueryLong(m_pDb, QStringLiteral("Select Count(*) From OpLog Where SFY='0' And T=?"),
                    {rec.m_sDate}) < 1)
        return Msg(kWtMsgNoDayStart);
    } else if (rec.m_nKind == WT_DAY_START || rec.m_nKind == WT_DAY_END) {
      // The operator is left out of the count: a date has one start and one end, whoever made
      // them.
      if (QueryLong(m_pDb, QStringLiteral("Select Count(*) From OpLog Where SFY=? And T=?"),
                    {KindText(rec.m_nKind), rec.m_sDate}) != 1)
        return Msg(rec.m_nKind == WT_DAY_START ? kWtMsgDayStarted : kWtMsgDayEnded);
    }
    if (rec.m_nKind == WT_DAY_START && !m_bMultiDay) {
      // The earliest earlier business day with payments and no day end.
      const QString open = QueryText(
          m_pDb,
          QStringLiteral("Select Min(T) From PDS Where T<? And T Not In "
                         "(Select T From OpLog Where SFY='2')"),
          {rec.m_sDate});
      // Dates are yyyymmdd text, so Min and < follow the calendar. With payments on 20240303 and
      // 20240304, neither closed, a start on 20240305 is refused with 20240303 before the message.
      if (!open.isEmpty()) return open + Msg(kWtMsgDayNotEnded);
    }
    // The T1='' condition keeps the times of cashiers who settled earlier.
    if (rec.m_nKind == WT_DAY_END) {
      // Cashiers who have not settled are settled by the day end.
      m_pDb->Execute(
          QStringLiteral("Update OpLog Set T1=? Where SFY='1' And T=? And T1=''"),
          {rec.m_sEndTime, rec.m_sDate}, dbFailOnError);
    }
    // The day's payments go into the payments by day on a server with the
    // day's start or end or a cashier's registration.
    WtFoldPaymentDays(m_pDb);
    return QString();
  });
}

// Only an open registration matches, so settling twice keeps the first time, and settling without
// a registration changes nothing.
void CWtOpLogTable::Settle(const CWtOpLogRec& rec) {
  m_pDb->Execute(QStringLiteral("Update OpLog Set T1=? Where SFY='1' And T=? And KNO=? And T1=''"),
                 {rec.m_sEndTime, rec.m_sDate, rec.m_sOperator}, dbFailOnError);
}

// The day-end test is part of the Update itself, so no separate query is needed before it.
void CWtOpLogTable::CancelSettle(const CWtOpLogRec& rec) {
  m_pDb->Execute(QStringLiteral("Update OpLog Set T1='' Where SFY='1' And T=? And KNO=? "
                                "And T1<>'' And 0=(Select Count(*) From OpLog Where SFY='2' "
                                "And T=?)"),
                 {rec.m_sDate, rec.m_sOperator, rec.m_sDate}, dbFailOnError);
}

void CWtOpLogTable::Delete(const CWtOpLogRec& rec) {
  KvCheckedWrite(m_pDb, [&]() -> QString {
    // The registration's settlement as it stood before the deletion.
    QString settled;
    if (rec.m_nKind == WT_CASHIER)
      settled = QueryText(
          m_pDb, QStringLiteral("Select Rtrim(T1) From OpLog Where SFY='1' And T=? And KNO=?"),
          {rec.m_sDate, rec.m_sOperator});
    // For a cashier, T1 has to be read before this statement, because the row is gone afterwards.
    // A day end has no check of its own below, and the T1 values it gave to cashiers stay.
    m_pDb->Execute(QStringLiteral("Delete From OpLog Where SFY=? And T=? And KNO=?"),
                   {KindText(rec.m_nKind), rec.m_sDate, rec.m_sOperator}, dbFailOnError);
    // The count covers cashier registrations, so one registration on the date is enough to keep
    // the day start, even without payments.
    if (rec.m_nKind == WT_DAY_START) {
      if (QueryLong(m_pDb, QStringLiteral("Select Count(*) From OpLog Where T=? And SFY='1'"),
                    {rec.m_sDate}) != 0)
        return Msg(kWtMsgDayHasBusiness);
    } else if (rec.m_nKind == WT_CASHIER) {
      if (!settled.isEmpty()) return Msg(kWtMsgCashierSettled);
      if (QueryLong(m_pDb, QStringLiteral("Select Count(*) From PDS Where T=? And OPR=?"),
                    {rec.m_sDate, rec.m_sOperator}) != 0)
        return Msg(kWtMsgCashierHasBusiness);
    }
    return QString();
  });
}

#include "fee/wtpds.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "data/kvtablewrite.h"
#include "fee/wtoplog.h"
#include "fee/wtparams.h"
#include "fee/wtrecords.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"

namespace {

QString Msg(const char16_t* text) { return QString::fromUtf16(text); }

// A money amount as it is stored: rounded half away from zero to the fen,
// then exactly the value of its two-decimal text.
double StoredMoney(double value) { return kvnum::FromText(kvnum::ToText(RoundTo(value, 2), 2)); }

// The customer row of a code; false when there is none. Engine errors reach
// the caller (inside a guarded write they roll it back).
bool ReadCustomer(CKvDatabase* pDb, const QString& code, CWtKhRec* pRec) {
  KV_Dbset rs(1, 0, 9, pDb);
  CWtKhTable::BindColumns(rs);
  rs.Open(QStringLiteral("Select %1 From KH Where KNO=?").arg(CWtKhTable::SelectList()), {code});
  if (rs.IsEOF()) return false;
  CWtKhTable::ReadRow(rs, pRec);
  return true;
}

// A yyyymm text of a real month.
bool IsValidMonth(const QString& month) {
  if (month.size() != 6) return false;
  for (QChar c : month)
    if (!c.isDigit()) return false;
  const int y = month.left(4).toInt();
  const int m = month.mid(4, 2).toInt();
  return y >= 1 && m >= 1 && m <= 12;
}

// Days from a to b; both must be valid dates.
long long DaysBetween(const QDate& a, const QDate& b) { return a.daysTo(b); }

}  // namespace

// ---- Record ---------------------------------------------------------------------

void CWtPdsRec::Clear() {
  m_sKno.clear();
  m_sLb.clear();
  m_sOpr.clear();
  m_sSfdw.clear();
  m_sT.clear();
  m_sT0.clear();
  m_sT1.clear();
  m_nNu = 1;
  m_nMn = 0;
  m_dMy = 0.000001;
  m_dZn = 0.000001;
  std::fill(std::begin(m_nSet), std::end(m_nSet), 0);
  std::fill(std::begin(m_dRate), std::end(m_dRate), 0.000001);
}

void CWtPdsRec::SetParams(const CWtParams& params) {
  m_nSet[WT_PDS_PERIOD] = params.Int(WT_PAY_PERIOD);
  m_nSet[WT_PDS_TIME_UNIT] = params.Int(WT_PAY_TIME_UNIT);
  m_nSet[WT_PDS_PAY_TIME] = params.Int(WT_PAY_TIME);
  m_nSet[WT_PDS_FEE_MODE] = params.Int(WT_LATE_FEE_MODE);
  m_nSet[WT_PDS_FEE_INSIDE] = params.Int(WT_LATE_FEE_INSIDE);
  m_nSet[WT_PDS_MULTI_DAY] = params.Int(WT_MULTI_DAY);
  m_nSet[WT_PDS_DAY_START] = params.Int(WT_DAY_START_REQUIRED);
  m_dRate[WT_PDS_DAILY_FEE] = params.Double(WT_DAILY_LATE_FEE);
  m_dRate[WT_PDS_DAILY_RATE] = params.Double(WT_DAILY_LATE_FEE_RATE);
}

QString CWtPdsRec::SettingsText() const {
  return QString::asprintf("%d%d%-2d%d%d%d%d", m_nSet[0], m_nSet[1], m_nSet[2], m_nSet[3], m_nSet[4],
                           m_nSet[5], m_nSet[6]);
}

QString CWtPdsRec::RatesText() const {
  return kvnum::ToText(m_dRate[0], 6) + u' ' + kvnum::ToText(m_dRate[1], 6);
}

void CWtPdsRec::SetSettingsText(const QString& ncs) {
  // Position and width of each setting; the payment time's second character
  // is a blank when it has one digit.
  static const int kPos[WT_PDS_SETTING_COUNT][2] = {{0, 1}, {1, 1}, {2, 2}, {4, 1},
                                                    {5, 1}, {6, 1}, {7, 1}};
  for (int i = 0; i < WT_PDS_SETTING_COUNT; ++i) {
    QString piece = ncs.mid(kPos[i][0], kPos[i][1]);
    while (piece.endsWith(u' ')) piece.chop(1);
    m_nSet[i] = TextToInt(piece, 0);
  }
}

void CWtPdsRec::SetRatesText(const QString& dcs) {
  // As "%lf%lf" reads: a number that is missing keeps the value held.
  QStringView rest(dcs);
  for (double& rate : m_dRate) {
    int used = 0;
    const double value = kvnum::Scan(rest, &used);
    if (used == 0) break;
    rate = value;
    rest = rest.mid(used);
  }
}

// ---- Reading --------------------------------------------------------------------

QString CWtPdsRec::SelectList() {
  return QStringLiteral(
      "NU,MN,MY,ZN,Rtrim(KNO),Rtrim(LB),Rtrim(OPR),Rtrim(SFDW),Rtrim(T),Rtrim(T0),Rtrim(T1),"
      "Rtrim(ncs),Rtrim(dcs)");
}

void CWtPdsRec::BindColumns(KV_Dbset& rs) {
  rs.m_sLongNames[0] = QStringLiteral("NU");
  rs.m_sLongNames[1] = QStringLiteral("MN");
  rs.m_sDoubleNames[0] = QStringLiteral("MY");
  rs.m_sDoubleNames[1] = QStringLiteral("ZN");
  for (int i = 0; i < 9; ++i) rs.m_sTextNames[i] = QStringLiteral("Expr%1").arg(1004 + i);
}

void CWtPdsRec::ReadRow(const KV_Dbset& rs) {
  m_sKno = rs.m_sValues[0];
  m_sLb = rs.m_sValues[1];
  m_sOpr = rs.m_sValues[2];
  m_sSfdw = rs.m_sValues[3];
  m_sT = rs.m_sValues[4];
  m_sT0 = rs.m_sValues[5];
  m_sT1 = rs.m_sValues[6];
  m_nNu = static_cast<int>(rs.m_lValues[0]);
  m_nMn = static_cast<int>(rs.m_lValues[1]);
  m_dMy = rs.m_dValues[0];
  m_dZn = rs.m_dValues[1];
  SetSettingsText(rs.m_sValues[7]);
  SetRatesText(rs.m_sValues[8]);
}

int CWtPdsRec::LoadAll(const QString& where, const QString& order, QList<CWtPdsRec>& out,
                       CKvDatabase* pDb, const QVariantList& params) {
  KV_Dbset rs(2, 2, 9, pDb);
  BindColumns(rs);
  rs.Open(QStringLiteral("Select %1 From Pds %2 %3").arg(SelectList(), where, order), params);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CWtPdsRec rec;
    rec.ReadRow(rs);
    out.append(rec);
  }
  return static_cast<int>(out.size());
}

int CWtPdsRec::Load(const QString& where, CKvDatabase* pDb, const QVariantList& params) {
  KV_Dbset rs(2, 2, 9, pDb);
  BindColumns(rs);
  rs.Open(QStringLiteral("Select %1 From Pds %2").arg(SelectList(), where), params);
  // Without a row the recordset's values are zeros and empty texts.
  ReadRow(rs);
  return rs.IsEOF() ? 0 : 1;
}

// ---- Posting and deletion -------------------------------------------------------

std::vector<CKvDatabase::Write> CWtPdsRec::PostingWrites() const {
  std::vector<CKvDatabase::Write> writes{
      {QStringLiteral("Insert Into Pds(NU,MN,MY,ZN,KNO,LB,OPR,SFDW,T,T0,T1,ncs,dcs) Values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
       {m_nNu, m_nMn, StoredMoney(m_dMy), StoredMoney(m_dZn), m_sKno, m_sLb, m_sOpr, m_sSfdw, m_sT, m_sT0, m_sT1,
        SettingsText(), RatesText()}}};
  const QString paidUp = PaidUpBefore();
  if (!paidUp.isEmpty())
    writes.push_back({QStringLiteral("Update KH Set T1=? Where KNO=? And Rtrim(T1)=?"), {m_sT1, m_sKno, paidUp}});
  return writes;
}

bool CWtPdsRec::StoreAtOnce(CKvDatabase* pDb, const CWtParams& current) {
  // The posting as it nearly always is: the cashier registered for the
  // date, the day neither closed nor settled for the cashier, its start
  // made where one is required, and the customer's paid-up month where the
  // payment expects it (the move changes a row). Anything else is not kept
  // here and goes the long way, which registers the cashier or says why.
  if (pDb->TransactionDepth() != 0 || PaidUpBefore().isEmpty()) return false;
  QString usual = QStringLiteral(
      "Sum(iif(SFY='2',1,0))=0 And Sum(iif(SFY='1' And KNO=? And T1<>'',1,0))=0 And Sum(iif(SFY='1' And KNO=?,1,0))>0");
  if (current.Int(WT_DAY_START_REQUIRED) == 1) usual += QStringLiteral(" And Sum(iif(SFY='0',1,0))>0");
  return pDb->ExecuteThenCommitIf(PostingWrites(),
                                  QStringLiteral("Select iif(%1,1,0) From OpLog Where T=?").arg(usual),
                                  {m_sOpr, m_sOpr, m_sT});
}

QString CWtPdsRec::StoreInTransaction(CKvDatabase* pDb, const CWtParams& current) {
  // The payment; the move of the customer's paid-up month to this payment's
  // last month, only from the month before its first (the check and the
  // move in one statement, inside the transaction: a failure after it
  // cannot leave the months unmoved, and a second cashier waiting for the
  // lock sees them moved); and the date's daily cycle as it stands then,
  // every count the checks below need read at once. All in one exchange,
  // one round trip to a server; a check that fails rolls all of it back.
  const std::vector<CKvDatabase::Write> writes = PostingWrites();
  const QString paidUp = PaidUpBefore();
  std::vector<int> changed;
  CKvCursor day = pDb->ExecuteThenQuery(
      writes,
      QStringLiteral("Select Sum(iif(SFY='0',1,0)),Sum(iif(SFY='1',1,0)),Sum(iif(SFY='2',1,0)),"
                     "Sum(iif(SFY='1' And KNO=? And T1<>'',1,0)),Sum(iif(SFY='1' And KNO=?,1,0)) "
                     "From OpLog Where T=?"),
      {m_sOpr, m_sOpr, m_sT}, &changed);
  day.Next();
  const long dayStarts = day.Long(0), cashiers = day.Long(1), dayEnds = day.Long(2);
  const long settled = day.Long(3), registered = day.Long(4);
  // The daily-cycle rules in effect now, not those of the snapshot.
  if (current.Int(WT_DAY_START_REQUIRED) == 1 && dayStarts < 1) return Msg(kWtMsgPdsNoDayStart);
  if (current.Int(WT_MULTI_DAY) == 0 && cashiers < 1) {
    // The first cashier of a date: no earlier date with payments may still
    // lack its day end (the new row takes part).
    const QString open = QueryText(
        pDb, QStringLiteral("Select iif(Count(*)>0,Min(T),'') From PDS Where T Not In "
                            "(Select T From OpLog Where SFY='2')"));
    if (!open.isEmpty() && open != m_sT) return open + Msg(kWtMsgPdsDayNotEnded);
  }
  if (dayEnds != 0) return Msg(kWtMsgPdsDayClosed);
  if (settled != 0) return Msg(kWtMsgPdsSettled);
  if (paidUp.isEmpty() || changed.back() == 0) {
    CWtKhRec kh;
    if (!ReadCustomer(pDb, m_sKno, &kh)) return Msg(kWtMsgPdsNoCustomer);
    return Msg(kWtMsgPdsBadFirstMonth);
  }
  if (registered < 1) {
    // The cashier's registration for the date. Its own checks (registered
    // once, a day start when required) hold already: the count above was
    // read under the write lock and the day start was checked with the
    // posting.
    pDb->Execute(QStringLiteral("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('1',?,?,?,'')"),
                 {m_sOpr, m_sT, CWtOpLogRec::GetNowStamp()}, dbFailOnError);
  }
  return QString();
}

void CWtPdsRec::Post(CKvDatabase* pDb, const CWtParams& current) {
  if (StoreAtOnce(pDb, current)) return;
  KvCheckedWrite(pDb, [&] { return StoreInTransaction(pDb, current); });
}

QString CWtPdsRec::DeleteInTransaction(CKvDatabase* pDb, const QString& operatorNo) {
  // The payment as stored decides: a record held by a list may be stale.
  CWtPdsRec stored;
  if (stored.Load(QStringLiteral("Where KNO=? And T=? And T0=?"), pDb, {m_sKno, m_sT, m_sT0}) < 1)
    return Msg(kWtMsgPdsGone);
  pDb->Execute(QStringLiteral("Delete From Pds Where KNO=? And T=? And T0=?"), {m_sKno, m_sT, m_sT0},
               dbFailOnError);
  if (QueryLong(pDb, QStringLiteral("Select Count(*) From OpLog Where SFY='2' And T=?"), {m_sT}) != 0)
    return Msg(kWtMsgPdsDayClosed);
  if (QueryLong(pDb,
                QStringLiteral("Select Count(*) From OpLog Where SFY='1' And T=? And KNO=? And T1<>''"),
                {m_sT, stored.m_sOpr}) != 0)
    return Msg(kWtMsgPdsSettled);
  CWtKhRec kh;
  if (!ReadCustomer(pDb, m_sKno, &kh)) return Msg(kWtMsgPdsNoCustomer);
  if (kh.m_sT[1] != stored.m_sT1) return Msg(kWtMsgPdsNotLast);
  if (stored.m_sOpr != operatorNo) return Msg(kWtMsgPdsOthersPayment);
  // A month count no calendar holds (a damaged row) cannot move the month back.
  const QString back = AddMonths(stored.m_sT1, -stored.m_nMn);
  if (back.isEmpty()) return Msg(kWtMsgPdsBadFirstMonth);
  pDb->Execute(QStringLiteral("Update KH Set T1=? Where KNO=?"), {back, m_sKno}, dbFailOnError);
  return QString();
}

void CWtPdsRec::Delete(CKvDatabase* pDb, const QString& operatorNo) {
  KvCheckedWrite(pDb, [&] { return DeleteInTransaction(pDb, operatorNo); });
}

// ---- Months ---------------------------------------------------------------------

QString CWtPdsRec::AddMonths(const QString& month, int n) {
  // Counted as months since year 0 in 64 bits: a month count read from a
  // damaged row cannot overflow, and a result outside the years 1-9999 is
  // no month at all.
  const qint64 total = qint64(TextToInt(month.left(4), 0)) * 12 + TextToInt(month.mid(4, 2), 0) - 1 + n;
  const qint64 year = total >= 0 ? total / 12 : (total - 11) / 12;
  if (year < 1 || year > 9999) return QString();
  return QString::number(year * 100 + (total - year * 12) + 1);
}

void CWtPdsRec::AddMonthsYM(int& year, int& month, int n) {
  const QString text = AddMonths(QString::number(year * 100 + month), n);
  year = TextToInt(text.left(4), 0);
  month = TextToInt(text.mid(4, 2), 0);
}

QString CWtPdsRec::GetPeriodText() const {
  const QString y0 = m_sT0.left(4), m0 = m_sT0.mid(4, 2);
  const QString y1 = m_sT1.left(4), m1 = m_sT1.mid(4, 2);
  if (y0 == y1) {
    if (y0 == m_sT.left(4)) return QStringLiteral("%1～%2").arg(m0, m1);
    return QStringLiteral("%1.%2～%3").arg(y0, m0, m1);
  }
  return QStringLiteral("%1.%2～%3.%4").arg(y0, m0, y1, m1);
}

// ---- Late fee -------------------------------------------------------------------

int CWtPdsRec::PeriodMonths() const {
  switch (m_nSet[WT_PDS_PERIOD]) {
    case 1: return 3;
    case 2: return 12;
    default: return 1;
  }
}

int CWtPdsRec::GetPeriodStartMonth(int month) const {
  const int p = PeriodMonths();
  return p * ((month - 1) / p) + 1;  // truncating, as the stored rules always did
}

void CWtPdsRec::GetDueDate(int year, int month, int& y, int& m, int& d) const {
  const int time = m_nSet[WT_PDS_PAY_TIME];
  switch (m_nSet[WT_PDS_TIME_UNIT]) {
    case 1: {  // months: payment time 0 is the month itself, 1 the next one
      const int t = month + time - 1;
      y = year + t / 12;
      m = t % 12 + 1;
      d = 1;
      return;
    }
    case 2:  // years
      y = year + time;
      m = month;
      d = 1;
      return;
    case 0: {  // days: the first day of the month plus the payment time
      const QDate due = QDate(year, month, 1).addDays(time);
      if (due.isValid()) {
        y = due.year();
        m = due.month();
        d = due.day();
        return;
      }
      break;
    }
    default:
      break;
  }
  y = year;
  m = month;
  d = 1;
}

namespace {

// The grace days of each charging period CountGraceDays adds up, from the
// period starting at (year, month) on: its month counted from year 0 and its
// days, in order.
std::vector<std::pair<qint64, long long>> GracePeriods(const CWtPdsRec& rec, int year, int month, int payYear,
                                                       int payMonth, int payDay) {
  std::vector<std::pair<qint64, long long>> periods;
  const int p = rec.PeriodMonths();
  const QDate pay(payYear, payMonth, payDay);
  const int limit = payYear * 100 + payMonth;
  if (year * 100 + month > limit) return periods;
  do {
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    int dy = 0, dm = 0, dd = 0;
    rec.GetDueDate(year, month, dy, dm, dd);
    const QDate due(dy, dm, dd);
    const QDate first(year, month, 1);
    long long days = 0;
    if (due.isValid() && first.isValid() && pay.isValid())
      days = due > pay ? DaysBetween(first, pay) + 1 : DaysBetween(first, due);
    periods.emplace_back(qint64(year) * 12 + month - 1, days);
    month += p;
  } while (year * 100 + month <= limit);
  return periods;
}

}  // namespace

int CWtPdsRec::CountGraceDays(int year, int month, int payYear, int payMonth, int payDay) const {
  long long result = 0;
  for (const auto& period : GracePeriods(*this, year, month, payYear, payMonth, payDay)) result += period.second;
  return static_cast<int>(result);
}

int CWtPdsRec::CountOverdueDays() const {
  // Without a real first month or payment date nothing can be overdue.
  if (!IsValidMonth(m_sT0)) return 0;
  const int payYear = TextToInt(m_sT.left(4), 0);
  const int payMonth = TextToInt(m_sT.mid(4, 2), 0);
  const int payDay = TextToInt(m_sT.mid(6, 2), 0);
  const QDate pay(payYear, payMonth, payDay);
  if (!pay.isValid()) return 0;

  const int p = PeriodMonths();
  const int unit = m_nSet[WT_PDS_TIME_UNIT];
  const int time = m_nSet[WT_PDS_PAY_TIME];
  const int mode = m_nSet[WT_PDS_FEE_MODE];
  const bool grace = m_nSet[WT_PDS_FEE_INSIDE] == 0 &&
                     ((unit == 1 && time > 0 && time < p) || (unit == 0 && time > 0 && time < 25 * p));

  // The grace days from a period start to the payment: each later month of
  // the payment asks from a later start, so the periods are walked once and
  // their sums taken from the back (linear in the months, not months x periods).
  std::vector<std::pair<qint64, long long>> periods;
  std::vector<long long> fromHere;
  bool walked = false;
  size_t at = 0;
  auto graceFrom = [&](int gy, int gm) -> int {
    if (gy * 100 + gm > payYear * 100 + payMonth) return 0;
    if (!walked) {
      periods = GracePeriods(*this, gy, gm, payYear, payMonth, payDay);
      fromHere.assign(periods.size() + 1, 0);
      for (size_t j = periods.size(); j-- > 0;) fromHere[j] = fromHere[j + 1] + periods[j].second;
      walked = true;
    }
    const qint64 start = qint64(gy) * 12 + gm - 1;
    while (at < periods.size() && periods[at].first < start) ++at;
    if (at < periods.size() && periods[at].first == start) return static_cast<int>(fromHere[at]);
    return CountGraceDays(gy, gm, payYear, payMonth, payDay);  // off the first walk's steps
  };

  long long total = 0;
  int i = 0;
  int y = TextToInt(m_sT0.left(4), 0);
  int m = TextToInt(m_sT0.mid(4, 2), 0);
  for (;;) {
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
    // The first paid month when it lies in this month's charging period,
    // else the period's first month.
    const int o = (m - 1) % p > i ? m - i : GetPeriodStartMonth(m);
    int dy = 0, dm = 0, dd = 0;
    GetDueDate(y, o, dy, dm, dd);
    const QDate due(dy, dm, dd);
    if (!due.isValid() || due > pay) break;
    long long days = DaysBetween(due, pay);
    if (mode == 2)
      days = DaysBetween(QDate(y, o, 1), QDate(payYear, payMonth, 1).addDays(-1));
    total += days + 1;
    if (grace) {
      const int next = GetPeriodStartMonth(o) + p;
      total -= graceFrom(y + (next - 1) / 12, (next - 1) % 12 + 1);
    }
    if (mode != 1) break;
    ++i;
    ++m;
    if (i >= m_nMn) break;
  }
  return total < 0 ? 0 : static_cast<int>(total);
}

void CWtPdsRec::ComputeLateFee(double monthlyFee) {
  const int days = CountOverdueDays();
  const int mode = m_nSet[WT_PDS_FEE_MODE];
  if (mode == 0)
    m_dZn = days * m_dRate[WT_PDS_DAILY_FEE];
  else if (mode == 1 || mode == 2)
    m_dZn = days * m_dRate[WT_PDS_DAILY_RATE] * monthlyFee * 0.001;
  m_dZn = RoundTo(m_nNu * m_dZn, 2);
}

bool WtHasPaymentTotalsIndex(CKvDatabase* pDb) {
  return pDb->HasSchemaObject(KvSchemaObject::Index, QStringLiteral("PDS2"), QStringLiteral("PDS"));
}

const char kWtPaymentDaysTable[] = "kv__PDSDAY";

namespace {

// The triggers that keep the payments by day. A payment's group is the row
// of equal keys (absent codes and dates make a group of their own, as
// GROUP BY makes them), compared in the columns' collation; the sums take
// an absent number as 0. An added group row starts from zeros and is then
// counted like any other; a group whose last payment goes is removed. The
// statements use no conflict clause of their own, so that an outer
// INSERT OR ... cannot change what they do.
//
// A group is found with "=", which both engines answer from the table's
// index with one plan for every row, when the payment's keys are all
// there; with IS, which also finds the group of absent keys but which a
// server answers from the index only when it plans the step anew for each
// row's values, when one is absent. Each change has two triggers, whose
// WHEN conditions on the payment's own row part them: the common payment
// runs the "=" steps alone and the server never sets up the IS ones. An
// update whose old or new row lacks a key runs both forms for each row,
// each IS step guarded by a test of that row alone.
enum class DayMatch { Equal, Absent, Either };

// Whether the keys of `row` (NEW or OLD) are all there.
QString KeysPresent(const char* row) {
  QStringList present;
  for (const char* key : {"T", "SFDW", "LB", "OPR"})
    present << QStringLiteral("%1.%2 IS NOT NULL").arg(QLatin1String(row), QLatin1String(key));
  return present.join(QStringLiteral(" AND "));
}
// A payment's group (`row`: NEW or OLD) by equal keys, or by IS, then
// guarded by the payment having an absent key when `guarded`.
QString PaymentDay(const char* row, bool byIs, bool guarded) {
  QStringList match;
  for (const char* key : {"T", "SFDW", "LB", "OPR"})
    match << QStringLiteral("%1 %2 %3.%1").arg(QLatin1String(key), byIs ? QStringLiteral("IS") : QStringLiteral("="),
                                               QLatin1String(row));
  const QString group = match.join(QStringLiteral(" AND "));
  return guarded ? QStringLiteral("NOT (%1) AND %2").arg(KeysPresent(row), group) : group;
}
// The statement `step` (holding %1 for the group) for each form `match` asks.
QString ForEachForm(const QString& step, const char* row, DayMatch match) {
  if (match == DayMatch::Equal) return step.arg(PaymentDay(row, false, false));
  if (match == DayMatch::Absent) return step.arg(PaymentDay(row, true, false));
  return step.arg(PaymentDay(row, false, false)) + step.arg(PaymentDay(row, true, true));
}
QString UpdateDaySums(const char* row, char sign, DayMatch match) {
  const QString op(QChar::fromLatin1(sign));
  QString sums = QStringLiteral("CNT=CNT%1 1").arg(op);
  for (const char* column : {"NU", "MN", "MY", "ZN"})
    sums += QStringLiteral(",%1=coalesce(%1,0)%2coalesce(%3.%1,0)").arg(QLatin1String(column), op, QLatin1String(row));
  sums += QStringLiteral(",MYZN=coalesce(MYZN,0)%1coalesce(%2.MY+%2.ZN,0)").arg(op, QLatin1String(row));
  return ForEachForm(QStringLiteral("UPDATE kv__PDSDAY SET %1 WHERE %2; ").arg(sums, QStringLiteral("%1")), row, match);
}
QString AddPaymentToItsDay(const char* row, DayMatch match) {
  QString absent;
  if (match != DayMatch::Absent) absent += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM kv__PDSDAY WHERE %1)").arg(PaymentDay(row, false, false));
  if (match != DayMatch::Equal)
    absent += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM kv__PDSDAY WHERE %1)")
                  .arg(PaymentDay(row, true, match == DayMatch::Either));
  return QStringLiteral(
             "INSERT INTO kv__PDSDAY(T,SFDW,LB,OPR,CNT,NU,MN,MY,ZN,MYZN) "
             "SELECT %1.T,%1.SFDW,%1.LB,%1.OPR,0,0,0,0,0,0 WHERE %2; ")
             .arg(QLatin1String(row), absent.mid(5)) +
         UpdateDaySums(row, '+', match);
}
QString TakePaymentFromItsDay(const char* row, DayMatch match) {
  return UpdateDaySums(row, '-', match) +
         ForEachForm(QStringLiteral("DELETE FROM kv__PDSDAY WHERE CNT<=0 AND %1; "), row, match);
}

struct PaymentDayTrigger {
  const char* name;
  const char* event;
  bool takesOld;
  bool addsNew;
  bool keysPresent;  // for rows whose keys are all there; else for the others
};
const PaymentDayTrigger kPaymentDayTriggers[] = {
    {"kv__PDSDAY_in", "INSERT", false, true, true},
    {"kv__PDSDAY_in_absent", "INSERT", false, true, false},
    {"kv__PDSDAY_out", "DELETE", true, false, true},
    {"kv__PDSDAY_out_absent", "DELETE", true, false, false},
    {"kv__PDSDAY_moved", "UPDATE OF T,SFDW,LB,OPR,NU,MN,MY,ZN", true, true, true},
    {"kv__PDSDAY_moved_absent", "UPDATE OF T,SFDW,LB,OPR,NU,MN,MY,ZN", true, true, false},
};
// The names of earlier triggers (which found the groups with IS alone, or
// ran both forms for every payment): a year that has them lacks the
// current ones, and its next opening that may write makes its payments by
// day anew.
const char* const kEarlierPaymentDayTriggers[] = {"kv__PDSDAY_add",   "kv__PDSDAY_remove",  "kv__PDSDAY_change",
                                                  "kv__PDSDAY_added", "kv__PDSDAY_removed", "kv__PDSDAY_changed"};

// Whether the trigger adds a new payment (and has no old one).
bool AddsPayments(const PaymentDayTrigger& t) { return !t.takesOld; }

// On a server the sums hold the payments up to a row number, kept here
// (W); the payments after it are summed where the sums are read, and
// folded in now and then (WtFoldPaymentDays). A posting then writes no
// sums: on a server that update cost a posting about as much as all of
// its own statements.
const char kPaymentDaysFoldedTable[] = "kv__PDSDAYTO";

// Its index on a server: named apart from the file's, so that a day table
// made anew by a program that sums every payment as it comes (whose index
// has the file's name) is told apart and made anew in turn.
const char kServerPaymentDaysIndex[] = "kv__PDSDAYW";

// The condition on PDS of the payments not yet in the sums: the row
// numbers after W, up to U (the largest there is). Both ends come from the
// table, unknown to the server until it runs, so it plans them as a short
// range read by the row numbers' index, not as a third of the payments,
// which it would read with parallel workers at many times the cost.
QString NewerPayments() {
  return QStringLiteral("rowid>(Select W From %1) And rowid<=(Select U From %1)")
      .arg(QLatin1String(kPaymentDaysFoldedTable));
}

// The sums' rows and the newer payments as rows of their own, one row per
// payment: what WtPaymentDaysSource gives on a server. A payment's date
// comes through an expression of its own, which the payments' date index
// cannot serve: a reader's dates then never lead the server to read the
// payments of a range of days by that index instead of the newer ones by
// their numbers (as its plan for any dates, unknown when it is made, did).
QString ServerPaymentDaysSource() {
  return QStringLiteral(
             "(Select T,SFDW,LB,OPR,CNT,NU,MN,MY,ZN,MYZN From %1 Union All "
             "Select iif(T Is Null,Null,T),SFDW,LB,OPR,1,iif(NU Is Null,0,NU),iif(MN Is Null,0,MN),iif(MY Is Null,0,MY),"
             "iif(ZN Is Null,0,ZN),iif(MY+ZN Is Null,0,MY+ZN) From PDS Where %2) As kv__DAYS")
      .arg(QLatin1String(kWtPaymentDaysTable), NewerPayments());
}

QString PaymentDayTriggerSql(const PaymentDayTrigger& t, bool server) {
  QStringList rows;
  if (t.takesOld) rows << KeysPresent("OLD");
  if (t.addsNew) rows << KeysPresent("NEW");
  const QString present = rows.join(QStringLiteral(" AND "));
  // A single row's absent key picks its one form; an update's may be in
  // either row.
  const DayMatch match = t.keysPresent ? DayMatch::Equal : t.takesOld && t.addsNew ? DayMatch::Either : DayMatch::Absent;
  QString when = t.keysPresent ? present : QStringLiteral("NOT (%1)").arg(present);
  // On a server only a payment already in the sums changes them (a change
  // keeps its row's number); a newer one is summed where it is read.
  if (server) when += QStringLiteral(" AND OLD.rowid<=(SELECT W FROM %1)").arg(QLatin1String(kPaymentDaysFoldedTable));
  return QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON PDS WHEN %3 BEGIN %4%5END")
      .arg(QLatin1String(t.name), QLatin1String(t.event), when,
           t.takesOld ? TakePaymentFromItsDay("OLD", match) : QString(),
           t.addsNew ? AddPaymentToItsDay("NEW", match) : QString());
}

}  // namespace

bool WtHasPaymentDays(CKvDatabase* pDb) {
  const bool server = pDb->IsOnServer();
  const QString table = QString::fromLatin1(kWtPaymentDaysTable);
  QList<KvSchemaName> objects{{KvSchemaObject::Table, table, QString()}};
  if (server) {
    objects.append({KvSchemaObject::Table, QString::fromLatin1(kPaymentDaysFoldedTable), QString()});
    objects.append({KvSchemaObject::Index, QString::fromLatin1(kServerPaymentDaysIndex), table});
  }
  for (const auto& trigger : kPaymentDayTriggers)
    if (!server || !AddsPayments(trigger))
      objects.append({KvSchemaObject::Trigger, QString::fromLatin1(trigger.name), QString()});
  return pDb->HasSchemaObjects(objects);
}

namespace {
// Named as the program's own objects are: no index of a user's.
const char kServerPaymentDayOrderIndex[] = "kv__PDSDAYORDER";
}  // namespace

bool WtHasPaymentDayOrder(CKvDatabase* pDb) {
  return !pDb->IsOnServer() ||
         pDb->HasSchemaObject(KvSchemaObject::Index, QString::fromLatin1(kServerPaymentDayOrderIndex),
                              QStringLiteral("PDS"));
}

void WtAddPaymentDayOrder(CKvDatabase* pDb) {
  if (WtHasPaymentDayOrder(pDb)) return;
  pDb->Execute(QStringLiteral("CREATE Index %1 On PDS(T) Order By KNO,T1")
                   .arg(QLatin1String(kServerPaymentDayOrderIndex)),
               dbFailOnError);
}

void WtDropPaymentDays(CKvDatabase* pDb) {
  QList<const char*> names(std::begin(kEarlierPaymentDayTriggers), std::end(kEarlierPaymentDayTriggers));
  for (const auto& trigger : kPaymentDayTriggers) names << trigger.name;
  for (const char* name : names)
    pDb->Execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(name)), dbFailOnError);
  for (const char* table : {kWtPaymentDaysTable, kPaymentDaysFoldedTable})
    pDb->Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)), dbFailOnError);
}

void WtCreatePaymentDays(CKvDatabase* pDb) {
  WtDropPaymentDays(pDb);
  const QString table = QString::fromLatin1(kWtPaymentDaysTable);
  // The key columns as the payments declare them, so that they compare alike.
  pDb->Execute(QStringLiteral("CREATE TABLE %1(T CHAR(8),SFDW CHAR(4),LB CHAR(1),OPR CHAR(3),"
                              "CNT Long,NU Long,MN Long,MY Double,ZN Double,MYZN Double)")
                   .arg(table),
               dbFailOnError);
  const bool server = pDb->IsOnServer();
  pDb->Execute(QStringLiteral("CREATE Index %1 On %2(T,SFDW,LB,OPR)")
                   .arg(server ? QString::fromLatin1(kServerPaymentDaysIndex) : table, table),
               dbFailOnError);
  pDb->Execute(QStringLiteral("INSERT INTO %1(T,SFDW,LB,OPR,CNT,NU,MN,MY,ZN,MYZN) "
                              "Select T,SFDW,LB,OPR,Count(*),Sum(NU),Sum(MN),Sum(MY),Sum(ZN),Sum(MY+ZN) "
                              "From PDS Group By T,SFDW,LB,OPR")
                   .arg(table),
               dbFailOnError);
  if (server) {
    // Every payment there is in the sums: none is newer than the last one.
    pDb->Execute(QStringLiteral("CREATE TABLE %1(W Long,U Long)").arg(QLatin1String(kPaymentDaysFoldedTable)),
                 dbFailOnError);
    pDb->Execute(QStringLiteral("INSERT INTO %1(W,U) Select iif(Max(rowid) Is Null,0,Max(rowid)),? From PDS")
                     .arg(QLatin1String(kPaymentDaysFoldedTable)),
                 {QVariant(std::numeric_limits<qint64>::max())}, dbFailOnError);
  }
  for (const auto& trigger : kPaymentDayTriggers)
    if (!server || !AddsPayments(trigger)) pDb->Execute(PaymentDayTriggerSql(trigger, server), dbFailOnError);
}

void WtFoldPaymentDays(CKvDatabase* pDb) {
  if (!pDb->IsOnServer()) return;
  // The newer payments by day, with the last of them, all read at once: the
  // caller's transaction holds the year, so no payment comes meanwhile.
  const QString folded = QLatin1String(kPaymentDaysFoldedTable);
  struct Group {
    QVariantList keys;
    QVariantList sums;
  };
  std::vector<Group> groups;
  qint64 last = 0;
  {
    CKvCursor c = pDb->PrepareQuery(
        QStringLiteral("Select T,SFDW,LB,OPR,Count(*),Sum(iif(NU Is Null,0,NU)),Sum(iif(MN Is Null,0,MN)),"
                       "Sum(iif(MY Is Null,0,MY)),Sum(iif(ZN Is Null,0,ZN)),Sum(iif(MY+ZN Is Null,0,MY+ZN)),Max(rowid) "
                       "From PDS Where %1 Group By T,SFDW,LB,OPR")
            .arg(NewerPayments()));
    while (c.Next()) {
      Group g;
      for (int i = 0; i < 4; ++i) g.keys << (c.IsNull(i) ? QVariant() : QVariant(c.Text(i)));
      g.sums << QVariant(c.Int64(4)) << QVariant(c.Int64(5)) << QVariant(c.Int64(6)) << QVariant(c.Double(7))
             << QVariant(c.Double(8)) << QVariant(c.Double(9));
      last = std::max(last, c.Int64(10));
      groups.push_back(std::move(g));
    }
  }
  if (groups.empty()) return;
  static const char* const kKeys[] = {"T", "SFDW", "LB", "OPR"};
  for (const Group& g : groups) {
    // The group's row by its keys, an absent key by IS NULL (as GROUP BY
    // groups them); made from zeros when the group is new.
    QStringList match;
    QVariantList keys;
    for (int i = 0; i < 4; ++i) {
      if (g.keys[i].isNull()) {
        match << QStringLiteral("%1 Is Null").arg(QLatin1String(kKeys[i]));
      } else {
        match << QStringLiteral("%1=?").arg(QLatin1String(kKeys[i]));
        keys << g.keys[i];
      }
    }
    const QString where = match.join(QStringLiteral(" And "));
    // An absent sum (of a group made from the payments' own absent values)
    // counts as 0, as the file's triggers count it.
    QStringList sums{QStringLiteral("CNT=CNT+?")};
    for (const char* column : {"NU", "MN", "MY", "ZN", "MYZN"})
      sums << QStringLiteral("%1=iif(%1 Is Null,0,%1)+?").arg(QLatin1String(column));
    pDb->Execute(QStringLiteral("Update %1 Set %2 Where %3")
                     .arg(QLatin1String(kWtPaymentDaysTable), sums.join(u','), where),
                 g.sums + keys, dbFailOnError);
    if (pDb->RecordsAffected() == 0)
      pDb->Execute(QStringLiteral("Insert Into %1(T,SFDW,LB,OPR,CNT,NU,MN,MY,ZN,MYZN) Values(?,?,?,?,?,?,?,?,?,?)")
                       .arg(QLatin1String(kWtPaymentDaysTable)),
                   g.keys + g.sums, dbFailOnError);
  }
  pDb->Execute(QStringLiteral("Update %1 Set W=?").arg(folded), {QVariant(last)}, dbFailOnError);
}

QString WtPaymentTotalsSource(CKvDatabase* pDb, bool wide) {
  return WtPaymentTotalsSource(pDb, wide, WtHasPaymentDays(pDb));
}

QString WtPaymentDaysSource(CKvDatabase* pDb) {
  if (!pDb->IsOnServer()) return QString::fromLatin1(kWtPaymentDaysTable);
  return ServerPaymentDaysSource();
}

QString WtPaymentTotalsSource(CKvDatabase* pDb, bool wide, bool hasPaymentDays) {
  if (hasPaymentDays) return WtPaymentDaysSource(pDb);
  return wide && !WtHasPaymentTotalsIndex(pDb) ? QStringLiteral("PDS Not Indexed") : QStringLiteral("PDS");
}

QString WtPaymentTotalExpression(const QString& source, WtPaymentTotal total) {
  static const char* const kOverPayments[] = {"Count(*)", "Sum(NU)", "Sum(MN)", "Sum(MY)", "Sum(ZN)", "Sum(MY+ZN)"};
  static const char* const kOverDays[] = {"Sum(CNT)", "Sum(NU)", "Sum(MN)", "Sum(MY)", "Sum(ZN)", "Sum(MYZN)"};
  const bool days = source.compare(QLatin1String(kWtPaymentDaysTable), Qt::CaseInsensitive) == 0 ||
                    source == ServerPaymentDaysSource();
  return QString::fromLatin1((days ? kOverDays : kOverPayments)[total]);
}

bool WtPaymentRangeIsWide(const QString& first, const QString& last) {
  if (first.size() < 4 || last.size() < 4) return true;
  // Year and month of each end; a month left out is the year's first or last.
  auto month = [](const QString& date, int absent) {
    const int m = date.size() >= 6 ? date.mid(4, 2).toInt() : absent;
    return date.left(4).toInt() * 12 + std::clamp(m, 1, 12);
  };
  return month(last, 12) - month(first, 1) + 1 >= 6;
}

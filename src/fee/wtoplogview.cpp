/*
 * Holds the decisions of the business log as free functions without window access. Dates and times
 * are digit strings cut by position: year at 0, month at 4, day at 6, then hour, minute and second
 * from 8. Most functions only compute from their arguments; WtRunOpLogCommand alone writes, by
 * filling a record and passing it to CWtOpLogTable. The conditions in WtOpLogCommandAllowed partly
 * mirror that table's checks, so the two should be changed together.
 */
#include "fee/wtoplogview.h"

#include <algorithm>

#include "fee/wtdatatype.h"
#include "res/kvresid.h"
#include "util/kvdates.h"
#include "util/numbertext.h"

// For a 2023 file, a clock in 2024 gives 20231231 and a clock in 2022 gives 20230101.
QString WtOpLogStartDate(int nYear, const QDate& today) {
  if (today.year() > nYear) return QString::number(nYear) + QStringLiteral("1231");
  if (today.year() < nYear) return QString::number(nYear) + QStringLiteral("0101");
  return today.toString(QStringLiteral("yyyyMMdd"));
}

bool WtOpLogChooseDate(int nYear, const QString& current, int nMonthSel, int nDaySel, WtOpLogDateChange* pOut) {
  const int month = nMonthSel < 0 ? 1 : std::min(nMonthSel + 1, 12);
  int day = nDaySel < 0 ? 1 : nDaySel + 1;
  // The day is cut to the length of the new month. From 20240131, choosing February keeps day 31
  // at first, which becomes 29, so the result is 20240229 with rebuildDays true (29 against 31
  // days).
  day = std::min(day, GetDaysInMonth(nYear, month));
  const int curMonth = current.mid(4, 2).toInt();
  // pOut is left untouched when the date stays the same.
  if (month == curMonth && day == current.mid(6, 2).toInt()) return false;
  pOut->date = QString::number(nYear * 10000 + month * 100 + day);
  pOut->rebuildDays = GetDaysInMonth(nYear, month) != GetDaysInMonth(current.left(4).toInt(), curMonth);
  return true;
}

QStringList WtOpLogDayTexts(const QString& date) {
  const int days = GetDaysInMonth(date.left(4).toInt(), date.mid(4, 2).toInt());
  QStringList texts;
  for (int d = 1; d <= days; ++d) texts.append(ZeroPad(d, 2));
  return texts;
}

QString WtOpLogTimeText(const QString& time, const QString& date) {
  if (time.isEmpty()) return QString();
  QString text = QStringLiteral("%1:%2:%3").arg(time.mid(8, 2), time.mid(10, 2), time.mid(12, 2));
  // Work after midnight belongs to the earlier business date: "20240306001530" under 20240305 is
  // shown as "2024.03.06/00:15:30", while under 20240306 it is "00:15:30".
  if (time.left(8) != date)
    text.prepend(QStringLiteral("%1.%2.%3/").arg(time.left(4), time.mid(4, 2), time.mid(6, 2)));
  return text;
}

QStringList WtOpLogRowTexts(const CWtOpLogRec& rec, const QString* pOperatorName, const QString& date) {
  static const char* const kKinds[] = {"0日初", "1收费", "2日终"};
  // The range test protects the array index; another kind is shown as its bare number. The leading
  // digit must stay, since the list reads the kind back from it.
  const QString kind =
      rec.m_nKind >= 0 && rec.m_nKind <= 2 ? QString::fromUtf8(kKinds[rec.m_nKind]) : QString::number(rec.m_nKind);
  return {kind, pOperatorName ? rec.m_sOperator + *pOperatorName : QString(),
          WtOpLogTimeText(rec.m_sStartTime, date), WtOpLogTimeText(rec.m_sEndTime, date)};
}

int WtOpLogRowImage(const CWtOpLogRec& rec) {
  switch (rec.m_nKind) {
    case WT_DAY_START: return 0;
    case WT_CASHIER: return rec.m_sEndTime.isEmpty() ? 1 : 2;
    default: return 3;
  }
}

bool WtOpLogCommandAllowed(int nID, const WtOpLogListState& s) {
  // The empty test stops a missing selection from matching an empty operator number.
  const bool own = !s.selOperator.isEmpty() && s.selOperator == s.me;
  switch (nID) {
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE: return false;
    case ID_WT_DAY_START:
    case ID_WT_CASHIER_SETTLE:
    case ID_WT_CANCEL_SETTLE:
    case ID_WT_DAY_END:
    case ID_WT_CANCEL_DAY_START:
    case ID_WT_CLEAR_REGISTRATION:
    case ID_WT_CANCEL_DAY_END:
      // Without a business date none of the seven commands is offered; the others go on to the
      // conditions below.
      if (s.date.isEmpty()) return false;
      break;
    default: return true;
  }
  switch (nID) {
    case ID_WT_DAY_START: return s.rows == 0 && s.right;
    case ID_WT_CASHIER_SETTLE:
    case ID_WT_CLEAR_REGISTRATION: return s.selKind == WT_CASHIER && own && s.selEnd.isEmpty();
    case ID_WT_CANCEL_SETTLE: return s.selKind == WT_CASHIER && own && !s.selEnd.isEmpty() && !s.hasDayEnd;
    case ID_WT_DAY_END: return s.right && !s.hasDayEnd;
    // A single listed row means that no cashier has registered, the same condition Delete checks
    // for a day start.
    case ID_WT_CANCEL_DAY_START: return s.selKind == WT_DAY_START && own && s.rows == 1;
    case ID_WT_CANCEL_DAY_END: return s.selKind == WT_DAY_END && own;
    default: return true;
  }
}

bool WtRunOpLogCommand(CKvDatabase* pDb, int nID, const QString& op, const QString& date) {
  // The fee parameters are read for each command, so a change to them counts from the next command
  // on.
  CWtOpLogTable table(pDb, GetWtIntParam(WT_MULTI_DAY) != 0, GetWtIntParam(WT_DAY_START_REQUIRED) == 1);
  CWtOpLogRec rec;
  rec.m_sOperator = op;
  rec.m_sDate = date;
  switch (nID) {
    case ID_WT_DAY_START:
      rec.m_nKind = WT_DAY_START;
      rec.m_sStartTime = CWtOpLogRec::GetNowStamp();
      table.Insert(rec);
      return true;
    // Insert is not used here: settling fills the end time of the existing registration.
    case ID_WT_CASHIER_SETTLE:
      rec.m_nKind = WT_CASHIER;
      rec.m_sEndTime = CWtOpLogRec::GetNowStamp();
      table.Settle(rec);
      return true;
    case ID_WT_CANCEL_SETTLE:
      rec.m_nKind = WT_CASHIER;
      table.CancelSettle(rec);
      return true;
    case ID_WT_DAY_END:
      rec.m_nKind = WT_DAY_END;
      rec.m_sEndTime = CWtOpLogRec::GetNowStamp();
      table.Insert(rec);
      return true;
    case ID_WT_CANCEL_DAY_START:
      rec.m_nKind = WT_DAY_START;
      table.Delete(rec);
      return true;
    case ID_WT_CLEAR_REGISTRATION:
      rec.m_nKind = WT_CASHIER;
      table.Delete(rec);
      return true;
    case ID_WT_CANCEL_DAY_END:
      rec.m_nKind = WT_DAY_END;
      table.Delete(rec);
      return true;
    default: return false;
  }
}

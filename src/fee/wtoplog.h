#pragma once
// The daily cycle (table OPLOG): one row per day start (kind 0), per cashier
// and business day (kind 1, the cashier's registration and settlement) and
// per day end (kind 2). Times are fourteen digits from the program's clock.
//
//   kind  KNO                 T     T0                 T1
//   0     who started the day date  time of day start  ""
//   1     the cashier         date  registration time  settlement time, "" while open
//   2     who closed the day  date  ""                 time of day end
//
// Insert and Delete run their statement and checks inside one CKvTransaction
// of their own (a savepoint inside the caller's): a refusal rolls back and
// throws CKvRefusal with its message (error icon), an engine failure rolls
// back and throws CKvDbException. A day end settles every open cashier of
// the date inside its own transaction.
#include <QList>
#include <QString>
#include <QVariantList>

class CKvDatabase;

// Refusals of the daily cycle.
inline constexpr char16_t kWtMsgCashierRegistered[] = u"该操作员本日已注册！";
inline constexpr char16_t kWtMsgNoDayStart[] = u"本日未做日初始化！";
inline constexpr char16_t kWtMsgDayStarted[] = u"本日已作日初处理！";
inline constexpr char16_t kWtMsgDayEnded[] = u"本日已作日终处理！";
inline constexpr char16_t kWtMsgDayNotEnded[] = u"日还没有作日终处理！";  // after the date
inline constexpr char16_t kWtMsgDayHasBusiness[] = u"本日已有收费业务！";
inline constexpr char16_t kWtMsgCashierSettled[] = u"该操作员本日已结账！";
inline constexpr char16_t kWtMsgCashierHasBusiness[] = u"该操作员本日已有收费业务！";

enum WtOpLogKind : int { WT_DAY_START = 0, WT_CASHIER = 1, WT_DAY_END = 2 };

struct CWtOpLogRec {
  int m_nKind = 0;       // SFY
  QString m_sOperator;   // KNO
  QString m_sDate;       // T, yyyymmdd
  QString m_sStartTime;  // T0
  QString m_sEndTime;    // T1
  void Clear() { *this = CWtOpLogRec(); }

  // The program clock's time as fourteen digits "yyyymmddhhmmss".
  static QString GetNowStamp();
};

using CWtOpLogArray = QList<CWtOpLogRec>;

class CWtOpLogTable {
 public:
  // bMultiDay: several business days may be worked in one day (fee
  // parameter 7); bDayStartRequired: every day needs a day start (8).
  CWtOpLogTable(CKvDatabase* pDb, bool bMultiDay, bool bDayStartRequired)
      : m_pDb(pDb), m_bMultiDay(bMultiDay), m_bDayStartRequired(bDayStartRequired) {}

  // Appends the rows of "... From OpLog <where> <order>"; values of the
  // where clause in `params` ("?") or through SqlQuote. Returns the array's
  // size. Engine errors reach the caller.
  int LoadAll(CWtOpLogArray& out, const QString& where, const QString& order,
              const QVariantList& params = {}) const;
  // The first row of the kind and date (and, for kind 1, of the operator);
  // false (pRec unchanged) when there is none. Engine errors reach the caller.
  bool Load(int kind, const QString& date, const QString& op, CWtOpLogRec* pRec) const;

  // Day start (0), cashier registration (1) or day end (2) with the checks
  // of its kind.
  void Insert(const CWtOpLogRec& rec);
  // Settles the cashier's open registration of the date with the record's
  // end time. One statement; engine errors reach the caller.
  void Settle(const CWtOpLogRec& rec);
  // Reopens the cashier's settled registration while the date has no day
  // end. One statement, whether or not a row changes; engine errors reach
  // the caller.
  void CancelSettle(const CWtOpLogRec& rec);
  // Removes the row of the record's kind, date and operator with the checks
  // of its kind.
  void Delete(const CWtOpLogRec& rec);

 private:
  CKvDatabase* m_pDb;
  bool m_bMultiDay;
  bool m_bDayStartRequired;
};

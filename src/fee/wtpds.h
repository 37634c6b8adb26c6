#pragma once
// Payments (table PDS): one row per payment of whole months of one customer,
// taken by a cashier under a charging unit on a business date. A payment is
// identified by (KNO, T, T0). For one customer the payments follow each other
// without gap: the first month of each is the month after the customer's
// paid-up month KH.T1, and posting moves KH.T1 to the payment's last month.
//
// Every payment carries a snapshot of the fee parameters that govern its late
// fee, packed into two texts:
//   NCS "%d%d%-2d%d%d%d%d": period (0 month, 1 quarter, 2 year), unit of the
//       payment time (0 day, 1 month, 2 year), payment time (two characters,
//       left-aligned), late-fee mode (0 by days, 1 by product, 2 by product
//       of the first month), late fee inside a charging period, several
//       business days in one day, day start required;
//   DCS "%lf %lf": daily late fee (yuan) and daily late-fee rate (per mille).
//
// Posting and deletion run their statement, their checks, the move of the
// customer's paid-up month and (posting) the cashier's registration in one
// transaction that takes the write lock at its start: two cashiers posting
// for one customer serialise, and the second sees the months of the first.
// A refusal rolls everything back and is thrown as CKvRefusal with its
// message (error icon); an engine failure rolls back and is thrown as
// CKvDbException. Inside a caller's transaction the write is a savepoint.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <vector>

#include "data/kvdatabase.h"

class CWtParams;
class KV_Dbset;

// Refusals of posting and deletion.
inline constexpr char16_t kWtMsgPdsNoDayStart[] = u"本日未作日初始化！";
inline constexpr char16_t kWtMsgPdsDayNotEnded[] = u"日未作日终处理！";  // after the date
inline constexpr char16_t kWtMsgPdsDayClosed[] = u"本日管理员已做日终砍账！";
inline constexpr char16_t kWtMsgPdsSettled[] = u"本日你已结账！";
inline constexpr char16_t kWtMsgPdsNoCustomer[] = u"无此客户！";
inline constexpr char16_t kWtMsgPdsBadFirstMonth[] = u"收费起始月不正确！";
inline constexpr char16_t kWtMsgPdsNotLast[] = u"此次收费不是末次收费！";
inline constexpr char16_t kWtMsgPdsOthersPayment[] = u"不能删除别人处理的业务！";
inline constexpr char16_t kWtMsgPdsGone[] = u"此次收费记录已不存在！";
// Receipt printing.
inline constexpr char16_t kWtMsgNoPrintFields[] = u"未定义打印字域！";
inline constexpr char16_t kWtMsgReceiptUncommitted[] = u"此次收费尚未存盘，不能打印收据！";

// The receipt's print template: SysCsTab group and name.
constexpr int WT_RECEIPT_TEMPLATE = 9601;
inline constexpr char16_t kWtReceiptTemplateName[] = u"收费收据";

// Positions of the parameter snapshot.
enum WtPdsSetting : int {
  WT_PDS_PERIOD = 0,      // 0 month, 1 quarter, 2 year
  WT_PDS_TIME_UNIT = 1,   // 0 day, 1 month, 2 year
  WT_PDS_PAY_TIME = 2,    // counted in that unit
  WT_PDS_FEE_MODE = 3,    // 0 by days, 1 by product, 2 by product of the first month
  WT_PDS_FEE_INSIDE = 4,  // late fee inside a charging period (0/1)
  WT_PDS_MULTI_DAY = 5,   // several business days in one day (0/1)
  WT_PDS_DAY_START = 6,   // day start required (0/1)
  WT_PDS_SETTING_COUNT = 7,
};
enum WtPdsRate : int { WT_PDS_DAILY_FEE = 0, WT_PDS_DAILY_RATE = 1, WT_PDS_RATE_COUNT = 2 };

class CWtPdsRec {
 public:
  CWtPdsRec() { Clear(); }
  CWtPdsRec(const CWtPdsRec&) = default;
  CWtPdsRec& operator=(const CWtPdsRec&) = default;
  virtual ~CWtPdsRec() = default;

  // Empty texts, quantity 1, months 0, charge, late fee and rates 0.000001,
  // settings 0.
  void Clear();
  // Takes the settings and rates from fee parameters (the snapshot a new
  // payment starts with).
  void SetParams(const CWtParams& params);

  // ---- Reading ----
  // Appends one record per row of "Select ... From Pds <where> <order>";
  // values of the where clause in `params` ("?") or through SqlQuote.
  // Returns the array's size. Engine errors reach the caller.
  static int LoadAll(const QString& where, const QString& order, QList<CWtPdsRec>& out,
                     CKvDatabase* pDb, const QVariantList& params = {});
  // The first row of "Select ... From Pds <where>" into this record: 1. No
  // row: texts empty, numbers and settings 0, rates kept; 0. Engine errors
  // reach the caller.
  int Load(const QString& where, CKvDatabase* pDb, const QVariantList& params = {});
  // The select list of a payment query and the copy of its current row.
  static QString SelectList();
  static void BindColumns(KV_Dbset& rs);
  void ReadRow(const KV_Dbset& rs);

  // ---- Writing ----
  // Stores the payment with its checks, moves the customer's paid-up month
  // and registers the cashier for the date unless registered: all in one
  // transaction. `current`: the fee parameters in effect now (the daily
  // cycle's rules), not the payment's snapshot.
  void Post(CKvDatabase* pDb, const CWtParams& current);
  // Deletes the stored payment (KNO, T, T0) when it is the customer's last
  // one, taken by `operatorNo` (the logged-in operator) on a date that is
  // still open, and moves the customer's paid-up month back by its months;
  // one transaction.
  void Delete(CKvDatabase* pDb, const QString& operatorNo);

  // ---- Texts of the snapshot ----
  QString SettingsText() const;  // NCS
  QString RatesText() const;     // DCS
  void SetSettingsText(const QString& ncs);
  void SetRatesText(const QString& dcs);

  // ---- Months ----
  // The month n months after a yyyymm text (n may be 0 or negative),
  // written "%d" of year x 100 + month.
  static QString AddMonths(const QString& month, int n);
  static void AddMonthsYM(int& year, int& month, int n);
  // The customer's paid-up month before this payment: the month before its
  // first month. What its receipt prints and the form shows for it, and
  // what posting requires of the customer.
  QString PaidUpBefore() const { return AddMonths(m_sT0, -1); }
  // The charge per month, the quantity included: the fee standard its
  // receipt prints and the form shows for it. 0 without months.
  double ChargePerMonth() const { return m_nMn == 0 ? 0.0 : m_dMy / m_nMn; }
  // The paid months as a short text: "01～03" within the date's year,
  // "2015.11～12" within another year, "2015.11～2016.02" across years.
  QString GetPeriodText() const;

  // ---- Late fee (from the payment's own snapshot) ----
  // Sets the late fee from the overdue days; `monthlyFee` is the category's
  // fee per unit and month (used by the product modes).
  void ComputeLateFee(double monthlyFee);
  int CountOverdueDays() const;
  // Months per charging period: 1, 3 or 12.
  int PeriodMonths() const;
  int GetPeriodStartMonth(int month) const;
  // The date from which an amount owed from month `month` of `year` is overdue.
  void GetDueDate(int year, int month, int& y, int& m, int& d) const;
  int CountGraceDays(int year, int month, int payYear, int payMonth, int payDay) const;

  // ---- Receipt ----
  // Prints the receipt of the stored payment (T, KNO, T0) on the
  // application's printer without a dialog. Nothing is printed for a record
  // without customer code and amounts, nor for a payment that is not
  // stored. True when a page was printed. Never throws. `pPdfFile` gets the
  // PDF file the receipt went to when the PDF writer printed it ("" else).
  bool PrintReceipt(CKvDatabase* pDb, QString* pPdfFile = nullptr);
  // The receipt's field codes and their values for this payment as stored,
  // in the order of replacement.
  QList<QPair<QString, QString>> ReceiptValues(CKvDatabase* pDb) const;
  // A field text with every code replaced in that order.
  static QString FillReceiptText(const QString& text, const QList<QPair<QString, QString>>& values);

  QString m_sKno;   // KNO customer code
  QString m_sLb;    // LB the customer's category at the time of payment
  QString m_sOpr;   // OPR cashier (operator code)
  QString m_sSfdw;  // SFDW charging unit
  QString m_sT;     // T business date yyyymmdd
  QString m_sT0;    // T0 first month paid yyyymm
  QString m_sT1;    // T1 last month paid yyyymm
  int m_nNu = 1;    // NU quantity of charged units
  int m_nMn = 0;    // MN months paid
  double m_dMy = 0.000001;  // MY charge, yuan
  double m_dZn = 0.000001;  // ZN late fee, yuan
  int m_nSet[WT_PDS_SETTING_COUNT] = {};
  double m_dRate[WT_PDS_RATE_COUNT] = {0.000001, 0.000001};

 private:
  // The checks and statements of posting inside the caller's transaction:
  // the refusal text, "" when stored.
  QString StoreInTransaction(CKvDatabase* pDb, const CWtParams& current);
  // The posting's writes: the payment, and the move of the customer's
  // paid-up month when the payment has a month before its first.
  std::vector<CKvDatabase::Write> PostingWrites() const;
  // The usual posting stored and committed at once, outside any
  // transaction; false (nothing kept) when it is not the usual one.
  bool StoreAtOnce(CKvDatabase* pDb, const CWtParams& current);
  QString DeleteInTransaction(CKvDatabase* pDb, const QString& operatorNo);
};

using CWtPdsArray = QList<CWtPdsRec>;

// Writes the receipt template's default print fields (group 9601 replaced
// by the 21 defaults) in one transaction. Engine errors reach the caller.
void WtWriteReceiptDefaults(CKvDatabase* pDb);

// Whether payments dated from `first` to `last` (digits: a year, a month or
// a day; a bound cut short stands for its first or last day; "" for no
// bound) make up so large a part of a year's file that the engine reads them
// quicker straight through the table ("Not Indexed") than through the index
// on T, which costs a look-up per payment: half a year or more.
bool WtPaymentRangeIsWide(const QString& first, const QString& last);

// Files made before the payments by day (below) may hold an index PDS2 on
// T with the totals' columns, through which the engine sums a range from
// the index alone; a read-only file without the payments by day is summed
// through it when it has it.
bool WtHasPaymentTotalsIndex(CKvDatabase* pDb);
// Payments by day: per day, unit, category and cashier (T, SFDW, LB, OPR as
// the payments hold them) the count of payments (CNT) and the sums of NU,
// MN, MY, ZN and MY+ZN (MYZN). The file's triggers keep it with every
// insert, change and removal of a payment, in the writer's transaction, so
// the detail sheet's day counts and total row and the payment functions
// read a few rows a day instead of every payment of the year. Every file
// gets it when it is made or on its next opening (a file that cannot be
// written goes without and is summed from the payments).
extern const char kWtPaymentDaysTable[];
// Whether the table and all of its triggers are there.
bool WtHasPaymentDays(CKvDatabase* pDb);
// On a server year, the index through which the payments of one day come
// in the order of code and month (the detail sheet's order) without their
// sort keys computed and sorted at every opening. A file's engine finds and
// sorts a day's payments quickly through its own indexes: it is not made
// there, and a file is always taken as having it. The caller of the
// second holds the transaction; it makes the index when it is missing.
bool WtHasPaymentDayOrder(CKvDatabase* pDb);
void WtAddPaymentDayOrder(CKvDatabase* pDb);
// Makes the table anew from the payments, with its triggers; whatever was
// there of them goes first (WtDropPaymentDays). The caller holds the
// transaction.
void WtCreatePaymentDays(CKvDatabase* pDb);
void WtDropPaymentDays(CKvDatabase* pDb);
// On a server the sums hold the payments up to a row number and the newer
// ones are summed where they are read: this adds those to the sums. The
// caller holds the transaction. Nothing to do on a file, whose triggers
// sum every payment as it comes.
void WtFoldPaymentDays(CKvDatabase* pDb);
// The FROM of the payments by day as rows (T, SFDW, LB, OPR, CNT, NU, MN,
// MY, ZN, MYZN), where a group may have more than one row: read them
// summed by their keys.
QString WtPaymentDaysSource(CKvDatabase* pDb);
// The FROM of a totals statement over payments dated `wide` or not (see
// WtPaymentRangeIsWide): the payments by day when the file has them; else
// the plain table when the totals index is there, for the engine picks it;
// without it a wide range reads the table straight through. Its conditions
// may name T, SFDW, LB and OPR only.
QString WtPaymentTotalsSource(CKvDatabase* pDb, bool wide);
// The same where the caller knows whether it has the payments by day
// (WtHasPaymentDays).
QString WtPaymentTotalsSource(CKvDatabase* pDb, bool wide, bool hasPaymentDays);
// What a totals statement over `source` (WtPaymentTotalsSource) selects for
// the count of payments or the sum of a payment column.
enum WtPaymentTotal { WT_TOTAL_COUNT, WT_TOTAL_NU, WT_TOTAL_MN, WT_TOTAL_MY, WT_TOTAL_ZN, WT_TOTAL_MYZN };
QString WtPaymentTotalExpression(const QString& source, WtPaymentTotal total);

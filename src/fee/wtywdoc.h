#pragma once
// The daily business window ("收费业务", template 220): one date, one
// charging unit and the logged-in cashier. Its frame shows two panes side
// by side, the day's receipt list (CWtywListView) and the payment entry
// form (CWtywFrmView); both work on the one document CWtywDoc, which holds
// what they share and does the work of a payment: the customer typed, the
// months and amounts, the checks and the posting. The panes find each other
// through CWtywDoc::FindView and call each other directly.
//
// Modes: entry ("新增", new payments) is possible only while the operator
// holds permission 1207 and the date has no day end (CanPost); otherwise the
// window browses ("浏览") the receipts of the day. The window is never saved
// and never asks to be; it remembers its unit for the next opening.
#include <QComboBox>
#include <QLabel>
#include <QSplitter>
#include <QString>

#include "app/kvoperator.h"
#include "fee/wtpds.h"
#include "fee/wtrecords.h"
#include "forms/kvcarddoc.h"
#include "forms/kvdoctemplate.h"
#include "forms/kvformchildfrm.h"
#include "ui/kvdlg.h"
#include "ui/kvedit.h"

class CKvViewBase;
struct WtTemplateSpec;

// Control ids of the entry form, also the focus targets of its checks.
enum WtywControl : int {
  WTYW_OK = 1,              // "&S.确认"
  WTYW_PRINT = 2,           // "&P.打印"
  WTYW_DATE = 1020,
  WTYW_NAME = 1021,
  WTYW_ADDRESS = 1022,
  WTYW_PHONE = 1023,
  WTYW_PAID_UP = 1024,
  WTYW_PERIOD_UNIT = 1025,
  WTYW_FEE_STANDARD = 1026,
  WTYW_CHARGE = 1027,
  WTYW_TOTAL = 1028,
  WTYW_QUANTITY = 1029,
  WTYW_MONTHS = 1030,
  WTYW_ENTRY_MODE = 1062,   // "&N.新增"
  WTYW_BROWSE_MODE = 1063,  // "&M.浏览"
  WTYW_CUSTOMER = 1064,     // customer code edit
  WTYW_PICK = 1065,         // "…"
  WTYW_PERIODS = 1066,      // periods edit
  WTYW_LATE_FEE = 1067,     // late-fee edit
};

// Messages of the window.
inline constexpr char16_t kWtywMsgBadMonth[] = u"月份不合适！";
inline constexpr char16_t kWtywMsgBadDay[] = u"日期不合适！";
inline constexpr char16_t kWtywMsgNoUnit[] = u"未选择收费单位！";
inline constexpr char16_t kWtywMsgNoCustomer[] = u"此客户不存在！";
inline constexpr char16_t kWtywMsgNoMonths[] = u"交费时段数应大于0！";
inline constexpr char16_t kWtywMsgNoCharge[] = u"交费数应大于0！";
inline constexpr char16_t kWtywMsgNegativeLateFee[] = u"滞纳金数不能小于0！";
// %1: what changed, from the four words below joined by "、".
inline constexpr char16_t kWtywMsgRecomputed[] =
    u"此客户的%1已经变化，本次交费的月数和金额已重新计算，请核对后再确认！";
inline constexpr char16_t kWtywWordPaidUp[] = u"交费截止月";
inline constexpr char16_t kWtywWordCategory[] = u"客户类别";
inline constexpr char16_t kWtywWordPrice[] = u"收费标准";
inline constexpr char16_t kWtywWordQuantity[] = u"数量";
inline constexpr char16_t kWtywMsgNoPostRight[] = u"您已没有“收费业务操作”的操作权，不能收费！";
inline constexpr char16_t kWtywMsgPrintReceipt[] = u"存盘成功，要套打收据吗？";

// Months per charging period (0 month, 1 quarter, 2 year) and its word.
int WtywMonthsPerPeriod(int period);
QString WtywPeriodWord(int period);

class CWtywDoc : public CKvCardDoc {
  Q_OBJECT
 public:
  CWtywDoc();
  ~CWtywDoc() override;

  // ---- Document hooks ----
  // Entry mode; the remembered parameters hold exactly the unit code ("01"
  // the first time).
  void OnInitDocument() override;
  // False exactly while posting is allowed and the entry mode is on.
  bool IsReadOnly() override;
  // Dialog 962: the date and the unit; the cashier; the mode.
  bool AskOpenParameters(bool bOpen) override;
  // Closing never asks.
  bool GetSavePrompt(QString& prompt) override {
    prompt.clear();
    return false;
  }
  // The receipt list's context menu.
  void OnCardContextMenu(QWidget* pWnd, int x, int y) override;

  // Posting and deleting are allowed now: permission 1207 and no day end of
  // the date. Also kept in m_bCanPost.
  bool CanPost();
  // Why posting is not allowed now (the right gone, or the day closed); ""
  // when it is.
  QString PostRefusal() const;
  // 0: the receipt list, 1: the entry form; null for another kind or none.
  CKvViewBase* FindView(int kind) const;

  // ---- The payment on the form (no windows involved) ----
  // A new, empty payment of the window's date, cashier and unit with the
  // fee parameters of this moment; the texts emptied.
  void ResetEntry();
  // The payment's customer code changed: the customer, its category, the
  // first month, the category and quantity of the payment; then the amounts.
  void TakeCustomerCode();
  // Whether a customer of that code exists.
  bool CustomerExists(const QString& code) const;
  // The periods (or the customer) changed: months, last month, charge, late
  // fee and their texts.
  void ComputeAmounts();
  // The late-fee text changed: the late fee and the total.
  void TakeLateFee();
  // The stored payment (date, kno, t0) on the form as a receipt: periods as
  // stored, the paid-up month before it. False when it is not stored.
  bool LoadReceipt(const QString& kno, const QString& t0);
  // The checks before posting, in order; on a refusal the message and the
  // control to focus. When the customer's paid-up month, category, price or
  // quantity changed since the amounts were computed, they are computed
  // again and the refusal names what changed and asks the cashier to look at
  // them and confirm again.
  bool CheckPayment(QString* pMessage, int* pControl);
  // CheckPayment, then the posting in one transaction under the fee
  // parameters in effect. False with the message (a refusal of the checks
  // or of the posting, or the engine's failure) and the control to focus;
  // never throws.
  bool SavePayment(int* pControl, QString* pMessage);

  // The stored payment of (date, kno, t0) printed onto the receipt form;
  // true when a page was printed. Never throws.
  bool PrintReceipt(const QString& kno, const QString& t0);
  // Prints `receipt` (a stored payment) and, when the PDF writer printed
  // it, says in the window's status bar which file it went to.
  bool PrintReceipt(CWtPdsRec receipt);
  // Shows `text` in the message pane of the window's status bar.
  void ShowStatusMessage(const QString& text);

  // ---- Members ----
  QString m_strDate;           // yyyymmdd
  CWtSfdwRec m_unit;           // code only
  CWtKhRec m_customer;
  CWtKhlbRec m_category;
  CWtPdsRec m_payment;
  CKvOperatorRec m_operator;   // the cashier
  QString m_strPeriods;        // 1066
  QString m_strMonths;         // 1030
  QString m_strPeriodUnit = QStringLiteral("季");  // 1025
  QString m_strTotal;          // 1028
  QString m_strCharge;         // 1027
  QString m_strLateFee;        // 1067
  QString m_strFeeStandard;    // 1026
  bool m_bCanPost = false;
  bool m_bStored = false;      // the payment on the form is the stored one
  bool m_bEntryMode = true;    // 1062
  bool m_bBrowseMode = false;  // 1063

  // Runs dialog 962 (tests may answer it); true on IDOK with the date and
  // unit code in the out parameters (unit code in: the one to propose).
  using OpenDialogRunner = std::function<bool(CKvDatabase* pDb, QString* pDate, QString* pUnit)>;
  static void SetOpenDialogRunner(OpenDialogRunner runner);
};

// Dialog 962 "打开收费单": the business date (month and day in the data
// file's year) and the charging unit.
class CWtywOpenDlg : public CKvDlg {
  Q_OBJECT
 public:
  CWtywOpenDlg(CKvDatabase* pDb, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  // Proposed month and day for a data file of `year` on `today`: 12-31 for
  // an earlier year, 01-01 for a later one, else today's.
  static void ProposeDate(int year, const QDate& today, QString* pMonth, QString* pDay);

  CKvEdit* m_pMonthEdit;
  CKvEdit* m_pDayEdit;
  QComboBox* m_pUnitCombo;
  QString m_strYear;
  QString m_strMonth;
  QString m_strDay;
  QString m_strDate;      // yyyymmdd after OK
  QString m_strUnitCode;  // in: the unit to select; out: the one chosen
  CKvDatabase* m_pDb;

 private:
  QLabel* m_pYearLabel;
};

// The window's frame: tool bar and keys of resource 321, the two panes in a
// splitter; the entry form takes the focus when the frame is activated.
class CWtywChildFrm : public CFormChildFrm {
  Q_OBJECT
 public:
  explicit CWtywChildFrm(QWidget* parent = nullptr);
  QWidget* CreateClientWidget(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) override;
  void ActivateFrame() override;
  // The entry form becomes the active pane with the keyboard focus.
  void FocusEntryForm();
  QSplitter* GetSplitter() const { return m_pSplitter; }

 protected:
  // The form's mnemonics wherever the focus is in the window.
  bool event(QEvent* event) override;

 private:
  QSplitter* m_pSplitter = nullptr;
};

// The template of the daily business window for the fee module's spec 220.
CKvDocTemplate* MakeWtywTemplate(const WtTemplateSpec& spec);

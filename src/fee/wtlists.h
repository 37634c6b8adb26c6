#pragma once
// The three printable fee lists: the arrears list (customers in normal
// status paid up only to a month before a cut-off month, with the months
// owed), the payment detail sheet (the payments of a range of days of the
// data file's year, optionally of one unit, category and cashier) and the
// customer ledger (every payment of one customer in the year).
//
// Each is a table-form document with a default form definition, open
// parameters remembered by its template, and rows fetched from the fee
// tables as they are read (a whole year's sheet holds no texts of its
// rows): the list's query gives the keys of its rows in order (the sheet:
// the number of payments of each day, and a day's keys in order when one of
// its rows is first read), so the row count is known at once, and a row is
// read by its key when a view, the totals or the printer asks for it; the
// totals are summed by the engine (the arrears list adds up the months
// owed from the paid-up months its keys come with). The ledger, one
// customer's payments of a year, reads its rows whole with their totals
// when it opens. The cells go by column id, so a column the user hid is not
// filled. The print fields the lists fill themselves come from HeadText.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "fee/wtrecords.h"
#include "forms/kvdoc.h"

class CKvCursor;
class CKvDatabase;

// Messages of the open parameters.
inline constexpr char16_t kWtMsgYearTooSmall[] = u"年份太小！";
inline constexpr char16_t kWtMsgBadMonth[] = u"月份不正确！";
inline constexpr char16_t kWtMsgBadFirstMonth[] = u"起始月不正确！";
inline constexpr char16_t kWtMsgBadFirstDay[] = u"起始日不正确！";
inline constexpr char16_t kWtMsgBadLastMonth[] = u"终止月不正确！";
inline constexpr char16_t kWtMsgBadLastDay[] = u"终止日不正确！";

// The cut-off month typed as year and month: "" with the six-digit month in
// *pCutoff, else the message, *pField 0 (year) or 1 (month) to focus.
QString WtCheckCutoff(const QString& year, const QString& month, QString* pCutoff, int* pField);
// The range of days typed as month and day texts, in a data file of
// `year`: "" with the four-digit first and last day (month, day), else the
// message and the field to focus (0 first month, 1 first day, 2 last month,
// 3 last day). A first day after the last is accepted (the sheet is empty).
QString WtCheckSheetDays(int year, const QString& fromMonth, const QString& fromDay, const QString& toMonth,
                         const QString& toDay, QString* pFrom, QString* pTo, int* pField);

// The common part of the three lists.
class CWtFeeListDoc : public CKvDoc {
  Q_OBJECT
 public:
  // The content of the print field with that prompt, given its stored
  // content: the list's own texts, anything else unchanged.
  virtual QString HeadText(const QString& prompt, const QString& stored) { return stored; }
  // Rows the list's query gave (not the empty row of an empty list).
  int GetListedCount() const { return m_nListed; }
  // The year of the data file.
  int GetYear() const;
  // Set by tests and tools that work without the application's file.
  int m_nYear = 0;
  // Writes the cells of one row read by the list's row statement.
  using RowFiller = std::function<void(const CKvCursor& row, QStringList& cells)>;
  // Adds what one row of a list's keys statement adds to the list's sums
  // (one entry per sum column).
  using KeyTally = std::function<void(const CKvCursor& keyRow, QList<double>& sums)>;

 protected:
  void AddNote(CFormDefine* pDef, int isTail, int row, int percent, const QString& prompt,
               const QString& words = QStringLiteral("系统生成"));
  static void AddColumn(CFormDefine* pDef, int type, int fact, int less, int more, const QString& descriptor);
  // The keys of the rows in the query's order (`keysSql` selects rowid),
  // and the statement that reads the rows of a block by their keys
  // (`rowSql`: rowid, then the filler's columns, "Where rowid In (%1)");
  // `fill` writes the cells of a row read (positions by FindColumnById, -1
  // not filled).
  // `sumSql` (with the same parameters) sums the number columns over the
  // rows, one result column per entry of `sums` (visible position and the
  // decimals of its cells), so that the totals read no row.
  // With `groupSql` (the same parameters; the values of the first column of
  // the order and the count of rows of each, in order) the rows are read in
  // those groups: `keysSql` then gives the keys of one group in order, with
  // the group's value as one more parameter, when a row of it is first read;
  // with `groupKeysParams` it takes those before the group's value instead
  // of `params` (a group's value may imply conditions of the whole list).
  // With `groupSql` and no `sumSql` the group statement selects each
  // group's sums (one column per entry of `sums`) after its count, and the
  // totals add them up. `groupOnePlan`: one plan serves the group
  // statement whatever its values (see CKvDatabase::Read).
  void LoadListRows(const QString& keysSql, const QVariantList& params, const QString& rowSql, RowFiller fill,
                    const QString& sumSql = QString(), const QList<QPair<int, int>>& sums = {},
                    const QString& groupSql = QString(),
                    const std::optional<QVariantList>& groupKeysParams = std::nullopt, bool groupOnePlan = false);
  // As LoadListRows without groups, the sums of `sums` added up by `tally`
  // from the rows of `keysSql` (the key first, then what the tally reads)
  // as the keys are read, without a statement of their own.
  void LoadTalliedListRows(const QString& keysSql, const QVariantList& params, const QString& rowSql, RowFiller fill,
                           const KeyTally& tally, const QList<QPair<int, int>>& sums);
  // A short list's rows read whole when it opens (`rowsSql`: the filler's
  // columns, in the list's order), with the sums of `sumSql` as above, both
  // at once (one round trip to a server). The parameters pick the rows by a
  // key's equality, so that one plan of each statement serves every opening.
  void LoadHeldRows(const QString& rowsSql, const QVariantList& params, const RowFiller& fill, const QString& sumSql,
                    const QList<QPair<int, int>>& sums);
  int m_nListed = 0;
};

// The arrears list: "欠费客户明细表".
class CWtQfDoc : public CWtFeeListDoc {
  Q_OBJECT
 public:
  void OnInitDocument() override;
  void InitDefaultFormInfo(CFormDefine* pDef) override;
  void InitDefaultColumns(CFormDefine* pDef) override;
  int GetColumnVisibility(CFormDefine* pDef, int index) override;
  void InitDefaultNotes(CFormDefine* pDef) override;
  bool AskOpenParameters(bool) override;
  void LoadRows() override;
  // "截止时间" and "欠费户数".
  QString HeadText(const QString& prompt, const QString& stored) override;

  // Asks the cut-off month; false cancels. Default: dialog 964.
  using OpenDialogRunner = std::function<bool(QString* pCutoff)>;
  static void SetOpenDialogRunner(OpenDialogRunner runner);

  QString m_strCutoff;  // yyyymm
};

// The payment detail sheet: "收费明细表".
class CWtSheetDoc : public CWtFeeListDoc {
  Q_OBJECT
 public:
  void OnInitDocument() override;
  void InitDefaultFormInfo(CFormDefine* pDef) override;
  void InitDefaultColumns(CFormDefine* pDef) override;
  int GetColumnVisibility(CFormDefine* pDef, int index) override;
  void InitDefaultNotes(CFormDefine* pDef) override;
  bool AskOpenParameters(bool) override;
  void LoadRows() override;
  // "表头1".."表头3", "收费时间" and "收费笔数".
  QString HeadText(const QString& prompt, const QString& stored) override;
  // The header texts of the filters found: unit, category, cashier, moved
  // down to the last of the three texts.
  void ComposeHeaders();

  // Asks the five parameters (first day, last day, unit, category,
  // cashier); false cancels. Default: dialog 963.
  using OpenDialogRunner = std::function<bool(CKvDatabase* pDb, int year, QStringList* pParams)>;
  static void SetOpenDialogRunner(OpenDialogRunner runner);

  QString m_strFrom;  // mmdd
  QString m_strTo;    // mmdd
  QString m_strUnit;
  QString m_strCategory;
  QString m_strCashier;
  QString m_strHeader[3];
};

// The customer ledger: "客户台账".
class CWtBookDoc : public CWtFeeListDoc {
  Q_OBJECT
 public:
  void OnInitDocument() override;
  void InitDefaultFormInfo(CFormDefine* pDef) override;
  void InitDefaultColumns(CFormDefine* pDef) override;
  int GetColumnVisibility(CFormDefine* pDef, int index) override;
  void InitDefaultNotes(CFormDefine* pDef) override;
  bool AskOpenParameters(bool) override;
  void LoadRows() override;
  // "客户", "住址" and "电话".
  QString HeadText(const QString& prompt, const QString& stored) override;
  // Every "#fy" of the column descriptors held becomes "<year>年".
  void ReplaceYearCode();

  // Picks the customer, starting at a code; false cancels. Default: the
  // customer list in pick mode.
  using CustomerPicker = std::function<bool(CKvDatabase* pDb, const QString& code, CWtKhRec* pRec)>;
  static void SetCustomerPicker(CustomerPicker picker);

  CWtKhRec m_customer;
};

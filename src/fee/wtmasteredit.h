#pragma once
// What the category, unit and customer dialogs do, apart from their windows:
// the rows of the three lists, which list commands are offered, and the
// checks and storing of the category, unit and customer edit dialogs.
//
// The edit checks follow the order the user meets the fields: each refusal
// is shown (error icon) and names the field that gets the focus; nothing is
// stored until every check passed. They return WT_EDIT_DONE once the row is
// stored. Engine errors of their reads reach the caller (a dialog's OK shows
// them and stays open); the record writes show their own failures.
#include <QString>
#include <QStringList>

#include "fee/wtrecords.h"

class CKvDatabase;

// Refusals of the edit dialogs.
inline constexpr char16_t kWtMsgNameEmpty[] = u"名称不能为空！";
inline constexpr char16_t kWtMsgFeeNegative[] = u"月收费不能小于0！";
inline constexpr char16_t kWtMsgQuantity[] = u"数量应该大于零0！";
inline constexpr char16_t kWtMsgMonthBad[] = u"年度交费终止月不正确！";  // after "上" or "本"
inline constexpr char16_t kWtMsgMonthsOrder[] = u"两个终止月的大小不合理！";
inline constexpr char16_t kWtMsgCategoryMissing[] = u"客户类别不存在！";
inline constexpr char16_t kWtMsgLastMonthFixed[] = u"此客户今年已交费,不能更改上年度交费终止月！";
inline constexpr char16_t kWtMsgMonthAtLeast[] = u"此客户今年交费终止月应至早为：%1";
inline constexpr char16_t kWtMsgMonthGap[] =
    u"此客户当前交费终止月为：%1，如此设置会造成%2月到%3月前停交电费！继续吗？";
inline constexpr char16_t kWtMsgCustomerGone[] = u"此客户已被删除，未作修改！";

// Modes of the list dialogs and of the edit dialogs.
enum WtListMode : int { WT_LIST_MAINTAIN = 0, WT_LIST_PICK = 1 };
enum WtEditMode : int { WT_EDIT_MODIFY = 0, WT_EDIT_NEW = 1 };

// The fields an edit check can point at, and its two other outcomes.
enum WtEditField : int {
  WT_EDIT_DONE = -1,  // stored
  WT_EDIT_GONE = -2,  // the row being modified no longer exists (told; nothing stored)
  WT_FIELD_CODE = 0,
  WT_FIELD_NAME,
  WT_FIELD_FEE,
  WT_FIELD_QUANTITY,
  WT_FIELD_LAST_MONTH,
  WT_FIELD_MONTH,
  WT_FIELD_CATEGORY,
};

// The widest customer name the KH.Na column holds, in GBK bytes: the name
// field takes no more, so a longer name is stopped while it is typed.
constexpr int WT_CUSTOMER_NAME_BYTES = 12;

// ---- Lists ----------------------------------------------------------------------

// Column titles and widths (pixels) of the three lists.
QStringList WtCategoryColumns(QList<int>* widths);
QStringList WtUnitColumns(QList<int>* widths);
QStringList WtCustomerColumns(QList<int>* widths);

// The texts of one row: categories code, name, monthly fee (two to four
// decimals, groups, blank for 0); units code, name; customers code, name,
// quantity, telephone, address, both months as yyyy-mm, category, identity
// number.
QStringList WtCategoryRowTexts(const CWtKhlbRec& rec);
QStringList WtUnitRowTexts(const CWtSfdwRec& rec);
QStringList WtCustomerRowTexts(const CWtKhRec& rec);
// A customer's picture: 0 normal, 1 fee stopped, 2 closed.
int WtCustomerImage(const CWtKhRec& rec);
// "201612" -> "2016-12".
QString WtMonthText(const QString& month);

// Whether a list command is offered: new needs the list's right; open needs
// one selected row, and the right in maintain mode; modify and delete need
// one selected row and the right; cut, copy and paste never; anything else
// always.
bool WtMasterCommandAllowed(int nID, int nMode, bool bRight, int nSelected);

// ---- Edit checks ----------------------------------------------------------------
// Each shows its refusal (error icon) and returns the field it concerns
// (WT_FIELD_CODE for the record's own refusal), or WT_EDIT_DONE; an engine
// failure is thrown on to the error edge of the dialog's OK.

// Category edit OK: empty code, the code padded to one digit, empty name,
// a negative fee, then the insert (new) or the update of oldCode (modify).
// rec's code is rewritten padded.
int WtApplyCategoryEdit(CKvDatabase* pDb, int nMode, const QString& oldCode, CWtKhlbRec& rec);
// Unit edit OK: as the category's with the code padded to nCodeLen and no fee.
int WtApplyUnitEdit(CKvDatabase* pDb, int nMode, const QString& oldCode, int nCodeLen, CWtSfdwRec& rec);

// Customer edit OK. rec holds the fields as typed, its category code the
// first character of the chosen category entry ("" when none). In order:
// empty code (then padded to nCodeLen), empty name, quantity not above 0,
// the form of last year's and of the current month, their order, the
// category; on modify the stored row is read again (WT_EDIT_GONE when it is
// gone) and the months must agree with this year's payments; a current
// month past the months paid is asked about (No keeps the dialog open on
// the current month); then the insert or the update.
int WtApplyCustomerEdit(CKvDatabase* pDb, int nMode, const QString& oldCode, int nCodeLen,
                        CWtKhRec& rec);
// The month check of one month field: six digits whose month lies in 01-12.
bool WtIsMonthText(const QString& month);
// Both months of a new customer when none is given: December of the year
// before the data file's year.
QString WtNewCustomerMonth(int nYear);

/*
 * Supplies the master-data lists and edit dialogs with their column layouts, row texts and command
 * rules, and does the checking and storing behind an edit's OK. The three apply functions share
 * one path: they test the fields in order, stop at the first refusal, and hand the insert or
 * update to StoreRow last, so an early return leaves the database untouched. Their int result
 * tells the dialog which field needs attention, or is one of the negative outcomes. The customer
 * edit also reads the category, the stored row and the payments, because its months must fit what
 * was already paid.
 */
#include "fee/wtmasteredit.h"

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtpds.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "res/kvresid.h"
#include "util/kvexception.h"
#include "util/numbertext.h"

namespace {

// The text must end in a zero character, since no length is passed; the kWtMsg arrays, being
// string literals, do.
QString Msg(const char16_t* text) { return QString::fromUtf16(text); }

// Shows a refusal and hands back the field it concerns.
int Refuse(const QString& text, int field) {
  KvShowRefusal(CKvRefusal(text));
  return field;
}

// Stores an edited row. The record's refusal (a code in use) is shown here
// so that the dialog can go back to the code; an engine failure goes on to
// the error edge.
template <typename Store>
int StoreRow(Store&& store) {
  // Only CKvRefusal is turned into a field number; any other exception passes through to the
  // caller, so WT_EDIT_DONE is reached only when store returned normally.
  try {
    store();
  } catch (const CKvRefusal& refusal) {
    KvShowRefusal(refusal);
    return WT_FIELD_CODE;
  }
  return WT_EDIT_DONE;
}

}  // namespace

// ---- Lists ----------------------------------------------------------------------

QStringList WtCategoryColumns(QList<int>* widths) {
  *widths = {60, 180, 100};
  return {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("月收费")};
}

QStringList WtUnitColumns(QList<int>* widths) {
  *widths = {60, 180};
  return {QStringLiteral("代码"), QStringLiteral("名称")};
}

// Widths, titles and the texts of WtCustomerRowTexts are matched by position, nine of each; a
// column added or moved in one must be changed in all three.
QStringList WtCustomerColumns(QList<int>* widths) {
  *widths = {60, 100, 50, 120, 180, 100, 100, 70, 160};
  return {QStringLiteral("代码"),     QStringLiteral("名称"),
          QStringLiteral("数量"),     QStringLiteral("电话"),
          QStringLiteral("地址"),     QStringLiteral("上年度交费终止月"),
          QStringLiteral("本年度交费终止月"), QStringLiteral("客户类别"),
          QStringLiteral("身份证号")};
}

QStringList WtCategoryRowTexts(const CWtKhlbRec& rec) {
  return {rec.m_sKno, rec.m_sNa, FormatNumber(rec.m_dDsm, 0, 2, 4, false, QString())};
}

QStringList WtUnitRowTexts(const CWtSfdwRec& rec) { return {rec.m_sKno, rec.m_sNa}; }

// Cuts after the fourth character without checking the form, so an empty month comes out as a lone
// "-".
QString WtMonthText(const QString& month) { return month.left(4) + QLatin1Char('-') + month.mid(4); }

QStringList WtCustomerRowTexts(const CWtKhRec& rec) {
  return {rec.m_sKno,  rec.m_sNa,  QString::number(rec.m_nNu), rec.m_sTel,  rec.m_sAdr,
          WtMonthText(rec.m_sT[0]), WtMonthText(rec.m_sT[1]), rec.m_sLb, rec.m_sPid};
}

int WtCustomerImage(const CWtKhRec& rec) { return (rec.m_bStopped ? 1 : 0) + 2 * (rec.m_bClosed ? 1 : 0); }

bool WtMasterCommandAllowed(int nID, int nMode, bool bRight, int nSelected) {
  switch (nID) {
    case ID_NEW_ITEM: return bRight;
    // Picking changes no data, so opening a row in pick mode needs no right.
    case ID_OPEN_ITEM: return nSelected == 1 && (bRight || nMode == WT_LIST_PICK);
    case ID_MODIFY_ITEM:
    case ID_DELETE_ITEM: return nSelected == 1 && bRight;
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE: return false;
    default: return true;
  }
}

// ---- Edit checks ----------------------------------------------------------------

int WtApplyCategoryEdit(CKvDatabase* pDb, int nMode, const QString& oldCode, CWtKhlbRec& rec) {
  if (rec.m_sKno.trimmed().isEmpty()) return Refuse(Msg(kWtMsgCodeEmpty), WT_FIELD_CODE);
  // Padding comes before the remaining checks, so rec can carry the rewritten code even when a
  // later check refuses.
  ZeroPadText(rec.m_sKno, 1, false);
  if (rec.m_sNa.trimmed().isEmpty()) return Refuse(Msg(kWtMsgNameEmpty), WT_FIELD_NAME);
  // The small tolerance lets a rounding remainder just under zero pass: -0.000001 is accepted,
  // -0.01 is refused.
  if (rec.m_dDsm < -0.00001) return Refuse(Msg(kWtMsgFeeNegative), WT_FIELD_FEE);
  CWtKhlbTable table(pDb);
  // The update gets oldCode as well because rec may already hold a changed code.
  return StoreRow([&] { nMode == WT_EDIT_NEW ? table.Insert(rec) : table.Update(rec, oldCode); });
}

int WtApplyUnitEdit(CKvDatabase* pDb, int nMode, const QString& oldCode, int nCodeLen, CWtSfdwRec& rec) {
  if (rec.m_sKno.trimmed().isEmpty()) return Refuse(Msg(kWtMsgCodeEmpty), WT_FIELD_CODE);
  ZeroPadText(rec.m_sKno, nCodeLen, false);
  if (rec.m_sNa.trimmed().isEmpty()) return Refuse(Msg(kWtMsgNameEmpty), WT_FIELD_NAME);
  CWtSfdwTable table(pDb);
  return StoreRow([&] { nMode == WT_EDIT_NEW ? table.Insert(rec) : table.Update(rec, oldCode); });
}

bool WtIsMonthText(const QString& month) {
  if (month.size() != 6) return false;
  const QString mon = month.mid(4);
  // Two-character text comparison is enough here: "201612" gives "12" and passes, while "201600"
  // and "201613" fall outside the bounds.
  return mon >= QLatin1String("01") && mon <= QLatin1String("12");
}

// For 2017 this gives "201612".
QString WtNewCustomerMonth(int nYear) { return QString::number(nYear - 1) + QStringLiteral("12"); }

int WtApplyCustomerEdit(CKvDatabase* pDb, int nMode, const QString& oldCode, int nCodeLen,
                        CWtKhRec& rec) {
  if (rec.m_sKno.trimmed().isEmpty()) return Refuse(Msg(kWtMsgCodeEmpty), WT_FIELD_CODE);
  ZeroPadText(rec.m_sKno, nCodeLen, false);
  if (rec.m_sNa.trimmed().isEmpty()) return Refuse(Msg(kWtMsgNameEmpty), WT_FIELD_NAME);
  if (rec.m_nNu <= 0) return Refuse(Msg(kWtMsgQuantity), WT_FIELD_QUANTITY);
  if (!WtIsMonthText(rec.m_sT[0]))
    return Refuse(QStringLiteral("上") + Msg(kWtMsgMonthBad), WT_FIELD_LAST_MONTH);
  if (!WtIsMonthText(rec.m_sT[1]))
    return Refuse(QStringLiteral("本") + Msg(kWtMsgMonthBad), WT_FIELD_MONTH);
  // Months in yyyymm form sort as text in calendar order. Equal months pass, as when a new
  // customer gets the same default in both.
  if (rec.m_sT[0] > rec.m_sT[1]) return Refuse(Msg(kWtMsgMonthsOrder), WT_FIELD_LAST_MONTH);
  CWtKhlbRec category;
  // The loaded category is used only as proof that it exists; an empty code is refused without a
  // lookup.
  if (rec.m_sLb.isEmpty() || !CWtKhlbTable(pDb).Load(rec.m_sLb, &category))
    return Refuse(Msg(kWtMsgCategoryMissing), WT_FIELD_CATEGORY);

  CWtKhTable customers(pDb);
  // The month up to which the customer counts as paid: last year's month, unless payments found
  // below move it on.
  QString reference = rec.m_sT[0];
  if (nMode == WT_EDIT_MODIFY) {
    CWtKhRec stored;
    if (!customers.Load(oldCode, &stored)) {
      KvShowRefusal(CKvRefusal(Msg(kWtMsgCustomerGone)));
      return WT_EDIT_GONE;
    }
    // Payments are looked up under oldCode, since the code in rec may have been edited and not yet
    // stored.
    const QString first = QueryText(pDb, QStringLiteral("Select Min(T0) From PDS Where KNO=?"), {oldCode});
    const QString last = QueryText(pDb, QStringLiteral("Select Max(T1) From PDS Where KNO=?"), {oldCode});
    if (!first.isEmpty() || !last.isEmpty()) {
      // This year's payments rest on last year's month as it is stored: it
      // may not be changed now. It need not meet the first payment: a
      // customer set up paid ahead starts paying after it.
      if (rec.m_sT[0] != stored.m_sT[0]) return Refuse(Msg(kWtMsgLastMonthFixed), WT_FIELD_LAST_MONTH);
      if (rec.m_sT[1] < last) return Refuse(Msg(kWtMsgMonthAtLeast).arg(last), WT_FIELD_MONTH);
      reference = last;
    }
  }
  // With payments up to 201703, a current month of 201702 was refused above, 201703 is stored
  // without a question, and 201705 asks first. Without payments the same comparison runs against
  // last year's month.
  if (rec.m_sT[1] > reference) {
    const int answer = KvMessageBox(Msg(kWtMsgMonthGap).arg(reference, reference, rec.m_sT[1]), QString(),
                                    KVMB_YESNO | KVMB_ICONQUESTION);
    if (answer != KVID_YES) return WT_FIELD_MONTH;
  }
  return StoreRow([&] { nMode == WT_EDIT_NEW ? customers.Insert(rec) : customers.Update(rec, oldCode); });
}

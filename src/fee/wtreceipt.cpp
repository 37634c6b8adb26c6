// The receipt of a payment: the print fields of template 9601 with the
// payment's values put in for their codes, printed onto the pre-printed form
// without a print dialog.
#include <cmath>

#include "app/kvapp.h"
#include "app/kvoperator.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "fee/wtpds.h"
#include "fee/wtrecords.h"
#include "framework/kverroredge.h"
#include "res/kvresid.h"
#include "ui/kvprintjob.h"
#include "util/kvcapital.h"
#include "util/kvexception.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

QString Msg(const char16_t* text) { return QString::fromUtf16(text); }

struct DefaultField {
  int number;
  const char* text;
  const char* layout;
};

// Every field one below the other 10 mm apart at 40 mm from the left;
// field 1020 has always been stored with weight 2000.
const DefaultField kDefaultFields[] = {
    {1001, "收款时间：#wtyt年 #wtmt月 #wtdt日", "400 100 14 400 0 0 宋体"},
    {1002, "上次交费截止时间：#wtyl年 #wtml月", "400 200 14 400 0 0 宋体"},
    {1003, "本次交费起始时间：#wty0年 #wtm0月", "400 300 14 400 0 0 宋体"},
    {1004, "本次交费终止时间：#wty1年 #wtm1月", "400 400 14 400 0 0 宋体"},
    {1005, "客户码：#wtkho", "400 500 14 400 0 0 宋体"},
    {1006, "客户名：#wtkha", "400 600 14 400 0 0 宋体"},
    {1007, "客户地址：#wtadr", "400 700 14 400 0 0 宋体"},
    {1008, "客户电话：#wttel", "400 800 14 400 0 0 宋体"},
    {1009, "客户身份证号：#wtpid", "400 900 14 400 0 0 宋体"},
    {1010, "客户类别码：#wtlbo", "400 1000 14 400 0 0 宋体"},
    {1011, "客户类别名：#wtlba", "400 1100 14 400 0 0 宋体"},
    {1012, "收费单位码：#wtsfdwo", "400 1200 14 400 0 0 宋体"},
    {1013, "收费单位名：#wtsfdwa", "400 1300 14 400 0 0 宋体"},
    {1014, "收费员码：#wtopr", "400 1400 14 400 0 0 宋体"},
    {1015, "收费员名：#wtopa", "400 1500 14 400 0 0 宋体"},
    {1016, "交费月数：#wtmn月", "400 1600 14 400 0 0 宋体"},
    {1017, "收费：#wtmy元", "400 1700 14 400 0 0 宋体"},
    {1018, "滞纳金：#wtzn元", "400 1800 14 400 0 0 宋体"},
    {1019, "收费和滞纳金合计：￥#wthjxx", "400 1900 14 400 0 0 宋体"},
    {1020, "月收费：#wtdj元／月", "400 2000 14 2000 0 0 宋体"},
    {1021, "收费和滞纳金合计金额大写：#wthjdx", "400 2100 14 400 0 0 宋体"},
};

// Money on a receipt: two decimals with groups, zero as the empty text.
QString Money(double value) { return FormatNumber(value, 0, 2, 2, false); }
// A count on a receipt: no groups, zero as the empty text.
QString Count(int value) { return value == 0 ? QString() : QString::number(value); }

}  // namespace

void WtWriteReceiptDefaults(CKvDatabase* pDb) {
  // One transaction: a failure never leaves half a template behind, which
  // would be taken for the user's own and never completed.
  CKvTransaction trans(pDb);
  pDb->Execute(QStringLiteral("Delete From SysCsTab Where Cs=%1").arg(WT_RECEIPT_TEMPLATE), dbFailOnError);
  for (const DefaultField& f : kDefaultFields)
    pDb->Execute(QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNa,CsVal) Values(%1,?,?,?)").arg(WT_RECEIPT_TEMPLATE),
                 {f.number, QString::fromUtf8(f.text), QString::fromUtf8(f.layout)}, dbFailOnError);
  trans.Commit();
}

QList<QPair<QString, QString>> CWtPdsRec::ReceiptValues(CKvDatabase* pDb) const {
  CWtKhRec kh;
  {
    KV_Dbset rs(1, 0, 9, pDb);
    CWtKhTable::BindColumns(rs);
    rs.Open(QStringLiteral("Select %1 From KH Where KNO=?").arg(CWtKhTable::SelectList()), {m_sKno});
    if (!rs.IsEOF()) CWtKhTable::ReadRow(rs, &kh);
  }
  // The name of the customer's current category, of the unit and of the
  // cashier; empty when there is none.
  const QString lbName =
      QueryText(pDb, QStringLiteral("Select Rtrim(Na) From Khlb Where KNO=?"), {kh.m_sLb});
  const QString unitName =
      QueryText(pDb, QStringLiteral("Select Rtrim(Na) From Sfdw Where KNO=?"), {m_sSfdw});
  CKvOperatorRec cashier;
  CKvOperatorRec::Load(m_sOpr, &cashier, pDb);

  const QString before = PaidUpBefore();
  const double total = m_dMy + m_dZn;
  const QString perMonth = Money(ChargePerMonth());  // blank without months
  return {
      {QStringLiteral("#wtyt"), m_sT.left(4)},
      {QStringLiteral("#wtmt"), m_sT.mid(4, 2)},
      {QStringLiteral("#wtdt"), m_sT.mid(6, 2)},
      {QStringLiteral("#wtyl"), before.left(4)},
      {QStringLiteral("#wtml"), before.mid(4, 2)},
      {QStringLiteral("#wty0"), m_sT0.left(4)},
      {QStringLiteral("#wtm0"), m_sT0.mid(4, 2)},
      {QStringLiteral("#wty1"), m_sT1.left(4)},
      {QStringLiteral("#wtm1"), m_sT1.mid(4, 2)},
      {QStringLiteral("#wtkho"), m_sKno},
      {QStringLiteral("#wtkha"), kh.m_sNa},
      {QStringLiteral("#wtadr"), kh.m_sAdr},
      {QStringLiteral("#wttel"), kh.m_sTel},
      {QStringLiteral("#wtpid"), kh.m_sPid},
      {QStringLiteral("#wtlbo"), m_sLb},
      {QStringLiteral("#wtlba"), lbName},
      {QStringLiteral("#wtsfdwo"), m_sSfdw},
      {QStringLiteral("#wtsfdwa"), unitName},
      {QStringLiteral("#wtopr"), m_sOpr},
      {QStringLiteral("#wtopa"), cashier.m_strName},
      {QStringLiteral("#wtnu"), Count(m_nNu)},
      {QStringLiteral("#wtmn"), Count(m_nMn)},
      {QStringLiteral("#wtmy"), Money(m_dMy)},
      {QStringLiteral("#wtzn"), Money(m_dZn)},
      {QStringLiteral("#wthjxx"), Money(total)},
      {QStringLiteral("#wtdj"), perMonth},
      {QStringLiteral("#wthjdx"), AmountToChineseCapital(total)},
  };
}

QString CWtPdsRec::FillReceiptText(const QString& text, const QList<QPair<QString, QString>>& values) {
  // One code after the other over the whole text: a value that holds a
  // later code gets that code's value too, as stored layouts expect.
  QString out = text;
  for (const auto& [code, value] : values) out = ReplaceAll(out, code, value);
  return out;
}

bool CWtPdsRec::PrintReceipt(CKvDatabase* pDb, QString* pPdfFile) {
  if (pPdfFile) pPdfFile->clear();
  if (m_sKno.isEmpty() && std::fabs(m_dMy) + std::fabs(m_dZn) < 0.0001) return false;
  // Never throws: a refusal or an engine failure is shown here as worded.
  bool printed = false;
  KvRunGuarded(QString(), [&] {
    // Only a committed payment has a receipt: inside a transaction the row
    // read might still be rolled back.
    if (pDb->TransactionDepth() > 0) throw CKvRefusal(Msg(kWtMsgReceiptUncommitted));
    // The receipt shows the payment as stored; a record that has no stored
    // row stays as it is (the entry form keeps it).
    CWtPdsRec stored;
    if (stored.Load(QStringLiteral("Where T=? And KNO=? And T0=?"), pDb, {m_sT, m_sKno, m_sT0}) < 1)
      throw CKvRefusal(Msg(kWtMsgPdsGone));
    *this = stored;
    const QList<QPair<QString, QString>> values = ReceiptValues(pDb);

    CKvPrintJob job;
    job.m_strJobKind = QStringLiteral("收据");
    CKvPrintItem scratch;
    scratch.LoadLayout(WT_RECEIPT_TEMPLATE, job.m_items, pDb);
    job.LoadPaperSize(WT_RECEIPT_TEMPLATE, pDb);
    if (job.m_items.isEmpty()) {
      // The first receipt of a file writes the template's defaults.
      if (CKvApp* app = GetKvApp()) {
        QList<int> ids;
        QStringList names;
        app->GetPrintTemplates(false, WT_RECEIPT_TEMPLATE, ids, names, pDb);
      } else {
        WtWriteReceiptDefaults(pDb);
      }
      scratch.LoadLayout(WT_RECEIPT_TEMPLATE, job.m_items, pDb);
      if (job.m_items.isEmpty()) throw CKvRefusal(Msg(kWtMsgNoPrintFields));
    }
    for (CKvPrintItem& item : job.m_items) {
      item.Name = FillReceiptText(item.Name, values);
      item.Text = item.Name;
    }
    printed = job.Print(ID_FILE_PRINT_DIRECT);
    if (printed && pPdfFile) *pPdfFile = job.m_strPrintedFile;
  });
  return printed;
}

#include "fee/wtdatatype.h"

#include "app/kvapp.h"
#include "app/kvyearenddlg.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtpds.h"
#include "forms/kvdoc.h"
#include "forms/kvformchildfrm.h"

namespace {

WtTemplateFactory& TemplateFactory() {
  static WtTemplateFactory factory;
  return factory;
}

// Copies one table's rows, skipping rows whose KNO is in the target already;
// a failed copy becomes the engine's kind of failure for the caller.
void CopyByCode(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& table, QLabel* pStatus) {
  const KvCopyProgress progress = TransferStatusProgress(pStatus);
  if (!CopyTableRows(pSrc, pDst, table, progress, {QStringLiteral("KNO")}))
    throw CKvDbException(0, QStringLiteral("复制%1表失败！").arg(table));
}

}  // namespace

const QList<WtTemplateSpec>& WtTemplateSpecs() {
  static const QList<WtTemplateSpec> specs = {
      {220, "收费业务", "1206", 655, false, "CWtywDoc", "CWtywChildFrm", "CWtywListView"},
      {221, "客户台账", "1209", 668, true, "CWtBookDoc", "CFormChildFrm", "CWtBookView"},
      {222, "收费明细表", "1210", 674, true, "CWtSheetDoc", "CFormChildFrm", "CWtSheetView"},
      {223, "欠费客户明细表", "1211", 611, true, "CWtQfDoc", "CFormChildFrm", "CWtQfView"},
  };
  return specs;
}

void SetWtTemplateFactory(WtTemplateFactory factory) { TemplateFactory() = std::move(factory); }

CWtDataType::CWtDataType() { m_params.SetDefaults(); }

CWtDataType::~CWtDataType() = default;

CKvDocTemplate* MakeWtTemplate(const WtTemplateSpec& spec, CKvDocTemplate::DocumentFactory newDocument,
                               CKvDocTemplate::ViewFactory newView) {
  auto* t = new CKvDocTemplate(WT_RESOURCE_ID, std::move(newDocument), [] { return new CFormChildFrm; },
                               std::move(newView), spec.nModuleId, spec.bCopies ? 1 : 0);
  t->AddEntry(0, QString::fromUtf8(spec.name), QString(), 1, QString::fromLatin1(spec.permission), spec.nIcon);
  return t;
}

void CWtDataType::RegisterTemplates() {
  m_nModuleId = WT_MODULE_ID;
  m_nResourceId = WT_RESOURCE_ID;
  m_strTabLabel = QStringLiteral("收费");
  const WtTemplateFactory& make = TemplateFactory();
  for (const WtTemplateSpec& spec : WtTemplateSpecs()) {
    CKvDocTemplate* t = make ? make(spec) : nullptr;
    if (!t)
      t = MakeWtTemplate(spec, [] { return new CKvDoc; }, [] { return new CKvDocTableView; });
    AddTemplate(t);
  }
  CFormDataType::RegisterTemplates();
}

void CWtDataType::CreateTables(CKvDatabase* pDb) {
  // Whatever the file, the values of a file opened before must not stay.
  m_params.SetDefaults();
  if (TableExists(pDb, QStringLiteral("KHLB"))) {
    // Opening reads only, unless the file needs its upgrade: a read-only
    // file without the upgrade pending still opens.
    m_params.Load(pDb);
    const bool quantities = FieldExists(pDb, QStringLiteral("KH"), QStringLiteral("NU"));
    // The payments by day only speed reading up: a file that cannot be
    // written opens without them.
    const bool days = WtHasPaymentDays(pDb) || (quantities && pDb->IsReadOnly());
    if (quantities && days) {
      // A server's newest payments go into the sums at each log-in that
      // may write, so that the lists sum few of them one by one. Only a
      // speed-up: while another PC keeps the year busy the log-in goes on
      // without it, and a later log-in or the day's work folds them.
      if (!pDb->IsReadOnly() && pDb->IsOnServer()) {
        try {
          CKvTransaction trans(pDb);
          WtFoldPaymentDays(pDb);
          trans.Commit();
        } catch (const CKvDbException& e) {
          if (e.Code() != kvdbBusy) throw;
        }
        // A year made by an earlier program gains the index of a day's
        // order once, at a log-in whose role may make indexes (the year's
        // owner); making it holds the year a few seconds on a large year.
        // Only a speed-up too: a busy year or another role goes without.
        if (!WtHasPaymentDayOrder(pDb)) {
          try {
            CKvTransaction trans(pDb);
            WtAddPaymentDayOrder(pDb);
            trans.Commit();
          } catch (const CKvDbException& e) {
            if (e.Code() != kvdbBusy && e.Code() != kvdbAuth) throw;
          }
        }
      }
      return;
    }
    CKvTransaction trans(pDb);
    if (!quantities) {
      // Files of the first version charged one unit per customer. Both
      // tables gain the column together, or a half-done upgrade would never
      // finish.
      pDb->Execute(QStringLiteral("Alter TABLE KH Add NU Long"), dbFailOnError);
      pDb->Execute(QStringLiteral("Alter TABLE PDS Add NU Long"), dbFailOnError);
      pDb->Execute(QStringLiteral("Update KH Set NU=1"), dbFailOnError);
      pDb->Execute(QStringLiteral("Update PDS Set NU=1"), dbFailOnError);
    }
    // After the quantities, so that the day sums take them.
    if (!WtHasPaymentDays(pDb)) WtCreatePaymentDays(pDb);
    WtAddPaymentDayOrder(pDb);
    trans.Commit();
    return;
  }
  static const char* const kStatements[] = {
      "CREATE TABLE KHLB(KNO CHAR(1),Na CHAR(20),DSM Double)",
      "CREATE TABLE KH(KNO CHAR(10),Na CHAR(12),PID CHAR(25),TEL CHAR(25),ADR CHAR(50),"
      "LB CHAR(1),T0 CHAR(6),T1 CHAR(6),XH CHAR(1),NU Long)",
      "CREATE Index KH On KH(KNO)",
      "CREATE TABLE SFDW(KNO CHAR(4),Na CHAR(50))",
      "CREATE TABLE OPLOG(SFY CHAR(1),KNO CHAR(3),T CHAR(8),T0 CHAR(14),T1 CHAR(14))",
      "CREATE Index OPLOG On OPLOG(T)",
      "CREATE TABLE PDS(KNO CHAR(10),LB CHAR(1),OPR CHAR(3),SFDW CHAR(4),T CHAR(8),"
      "T0 CHAR(6),T1 CHAR(6),NU Long,MN Long,MY Double,ZN Double,NCS CHAR(14),DCS CHAR(20))",
      "CREATE Index PDS0 On PDS(KNO)",
      "CREATE Index PDS1 On PDS(T)",
  };
  CKvTransaction trans(pDb);
  for (const char* sql : kStatements) pDb->Execute(QString::fromUtf8(sql), dbFailOnError);
  WtCreatePaymentDays(pDb);
  WtAddPaymentDayOrder(pDb);
  trans.Commit();
}

void CWtDataType::InitFileVariables(CKvDatabase* pDb, int) {
  if (!TableExists(pDb, QStringLiteral("KVVAR"))) return;
  pDb->Execute(QStringLiteral("Delete From KVVAR Where nSoft=? And nNo=0"), {WT_MODULE_ID},
               dbFailOnError);
}

void CWtDataType::GetPermissions(QStringList& codes, QStringList& names) {
  static const char* const kNames[] = {"系统参数",         "收费单位目录", "客户类别", "客户目录",
                                       "日初日终业务管理", "收费业务查询", "收费业务操作",
                                       "滞纳金修改",       "收费卡",       "收费明细表",
                                       "欠费客户明细表"};
  int code = 1;
  for (const char* name : kNames) {
    codes.append(QStringLiteral("%1").arg(code++, 2, 10, QLatin1Char('0')));
    names.append(QString::fromUtf8(name));
  }
}

void CWtDataType::GetCodeReferences(const QString& strKind, QStringList& tables,
                                    QStringList& fields, QStringList& conditions) {
  if (strKind != QLatin1String("OPR")) return;  // the kind is compared case-sensitively
  tables << QStringLiteral("PDS") << QStringLiteral("OPLOG");
  fields << QStringLiteral("OPR") << QStringLiteral("KNO");
  conditions << QString() << QString();
}

void CWtDataType::GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables) {
  codes << 0 << 1 << 2;
  names << QStringLiteral("客户类别") << QStringLiteral("收费单位") << QStringLiteral("客户目录");
  tables << QStringLiteral("KHLB") << QStringLiteral("SFDW") << QStringLiteral("KH");
}

void CWtDataType::TransferItem(int nGroup, int nItem, CKvDatabase* pSrc, CKvDatabase* pDst,
                               QLabel* pStatus) {
  switch (nGroup * 100 + nItem) {
    case 0:
      CopyByCode(pSrc, pDst, QStringLiteral("KHLB"), pStatus);
      break;
    case 1:
      CopyByCode(pSrc, pDst, QStringLiteral("SFDW"), pStatus);
      break;
    case 2:
      // A year that has taken payments keeps its own customers: the item
      // fails with the reason instead of passing for carried.
      if (const int payments = TransferCustomers(pSrc, pDst, pStatus); payments > 0)
        throw CKvException(QStringLiteral("本年度已有%1笔收费记录，客户目录未结转").arg(payments));
      break;
    default:
      break;
  }
}

int CWtDataType::TransferCustomers(CKvDatabase* pSrc, CKvDatabase* pDst, QLabel* pStatus) {
  CKvTransaction trans(pDst);
  const long payments = QueryLong(pDst, QStringLiteral("Select Count(*) From PDS"));
  if (payments > 0) return static_cast<int>(payments);
  CopyByCode(pSrc, pDst, QStringLiteral("KH"), pStatus);
  // The new year starts from the month paid up at the end of the old one;
  // closed accounts stay behind.
  pDst->Execute(QStringLiteral("Update KH Set T0=T1"), dbFailOnError);
  pDst->Execute(QStringLiteral("Delete From KH Where XH='2'"), dbFailOnError);
  trans.Commit();
  return 0;
}

bool CWtDataType::CanChange(int, const QString&, const QString&) { return true; }

void CWtDataType::OnChanged(int, const QString&, const QString&) {}

// ---- Receipt print template ----

void CWtDataType::GetPrintTemplates(bool bReset, int nTemplate, QList<int>& ids, QStringList& names,
                                    CKvDatabase* pDb) {
  ids.append(WT_RECEIPT_TEMPLATE);
  names.append(QString::fromUtf16(kWtReceiptTemplateName));
  if ((bReset || nTemplate == WT_RECEIPT_TEMPLATE) && pDb) WtWriteReceiptDefaults(pDb);
}

void CWtDataType::LoadParams(CKvDatabase* pDb) {
  if (!pDb) {
    CKvApp* app = GetKvApp();
    pDb = app ? app->GetYearDatabase() : nullptr;
  }
  if (pDb && pDb->IsOpen()) m_params.Load(pDb);
}

void CWtDataType::ReloadParams(CKvDatabase* pDb) {
  m_params.SetDefaults();
  LoadParams(pDb);
}

void CWtDataType::GetParamNames(QStringList& intNames, QStringList& doubleNames,
                                QStringList&) const {
  intNames = CWtParams::IntNames();
  doubleNames = CWtParams::DoubleNames();
}

CWtDataType* GetWtDataType() {
  CKvApp* app = GetKvApp();
  return app ? dynamic_cast<CWtDataType*>(app->FindDataType(WT_MODULE_ID)) : nullptr;
}

CWtParams GetWtParams() {
  const CWtDataType* type = GetWtDataType();
  return type ? type->Params() : CWtParams();
}

int GetWtIntParam(int index) {
  if (const CWtDataType* type = GetWtDataType()) return type->Params().Int(index);
  return CWtParams().Int(index);
}

double GetWtDoubleParam(int index) {
  if (const CWtDataType* type = GetWtDataType()) return type->Params().Double(index);
  return CWtParams().Double(index);
}

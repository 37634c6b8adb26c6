#pragma once
// CWtDataType: the fee module as the application sees it (module 12, "收费",
// resource 321, the first module of the program). It creates and upgrades
// the fee tables of a yearly data file, names the fee permissions and the
// columns that hold operator codes, carries categories, units and customers
// into a new year, and holds the fee parameters in effect.
//
// Fee tables (none of their indexes is unique):
//   KHLB  categories     KNO Char(1), Na Char(20), DSM Double
//   KH    customers      KNO Char(10), Na Char(12), PID Char(25), TEL Char(25),
//                        ADR Char(50), LB Char(1), T0 Char(6), T1 Char(6),
//                        XH Char(1), NU Long; index KH on KNO
//   SFDW  charging units KNO Char(4), Na Char(50)
//   OPLOG daily cycle    SFY Char(1), KNO Char(3), T Char(8), T0 Char(14),
//                        T1 Char(14); index OPLOG on T
//   PDS   payments       KNO Char(10), LB Char(1), OPR Char(3), SFDW Char(4),
//                        T Char(8), T0 Char(6), T1 Char(6), NU Long, MN Long,
//                        MY Double, ZN Double, NCS Char(14), DCS Char(20);
//                        indexes PDS0 on KNO, PDS1 on T (and on a server
//                        kv__PDSDAYORDER: a day's payments by code and
//                        month, WtAddPaymentDayOrder)
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>  // the module interface keeps its pane in a QPointer

#include <functional>

#include "app/kvdatatype.h"
#include "forms/kvdoctemplate.h"
#include "fee/wtparams.h"

class CCaculateChild;

constexpr int WT_MODULE_ID = 12;
constexpr int WT_RESOURCE_ID = 321;

// The fee module's document templates, in registration order. Each gets one
// entry (id 0, empty title so the name serves as title, open-only, no user
// copies) and the fee resource 321; `bCopies` is the template's copies flag.
struct WtTemplateSpec {
  int nModuleId;           // 220-223, the key of the template's forms
  const char* name;        // entry name
  const char* permission;  // four-character permission code
  int nIcon;               // group-icon resource
  bool bCopies;
  const char* docClass;
  const char* frameClass;
  const char* viewClass;
};
const QList<WtTemplateSpec>& WtTemplateSpecs();

// Makes the document template of one entry of that list, with its one
// entry. The documents of a template come with their own windows; a factory
// that returns null for a spec leaves that template to the default (the
// table-form document base shown in a table view).
using WtTemplateFactory = std::function<CKvDocTemplate*(const WtTemplateSpec&)>;
void SetWtTemplateFactory(WtTemplateFactory factory);
CKvDocTemplate* MakeWtTemplate(const WtTemplateSpec& spec, CKvDocTemplate::DocumentFactory newDocument,
                               CKvDocTemplate::ViewFactory newView);

class CWtDataType : public CFormDataType {
 public:
  CWtDataType();
  ~CWtDataType() override;

  // Module identity, the four templates (the first with RegisterWithApp,
  // the others added to the application in order), then the base.
  void RegisterTemplates() override;
  // A new file gets the fee tables; an existing one (KHLB present) has its
  // parameters loaded and, when KH lacks NU, gains NU in KH and PDS with 1
  // in every row. Either way the parameters start from their defaults, so
  // that the values of a file opened before never stay. One transaction;
  // engine errors reach the caller.
  void CreateTables(CKvDatabase* pDb) override;
  // Removes the module's formula variables of document 0 (it defines none).
  void InitFileVariables(CKvDatabase* pDb, int nYear) override;
  // "01" to "11" with their names.
  void GetPermissions(QStringList& codes, QStringList& names) override;
  // Kind "OPR" exactly: PDS.OPR and OPLOG.KNO.
  void GetCodeReferences(const QString& strKind, QStringList& tables, QStringList& fields,
                         QStringList& conditions) override;
  // 0 "客户类别" KHLB, 1 "收费单位" SFDW, 2 "客户目录" KH.
  void GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables) override;
  // Item 0 and 1 copy KHLB and SFDW (rows whose KNO exists are skipped);
  // item 2 copies KH, sets T0 = T1 and drops closed customers, unless the
  // target holds payments already. Each item is one transaction; engine
  // errors reach the caller.
  void TransferItem(int nGroup, int nItem, CKvDatabase* pSrc, CKvDatabase* pDst,
                    QLabel* pStatus) override;
  // Item 2 with its result: the number of payments of the target when it
  // refused (nothing copied), else 0.
  static int TransferCustomers(CKvDatabase* pSrc, CKvDatabase* pDst, QLabel* pStatus);
  bool CanChange(int nKind, const QString& strOld, const QString& strNew) override;
  void OnChanged(int nKind, const QString& strOld, const QString& strNew) override;

  // ---- Receipt print template ----
  // Lists template 9601 "收费收据"; with bReset or nTemplate 9601 it writes
  // the template's default print fields into pDb (engine errors reach the
  // caller).
  void GetPrintTemplates(bool bReset, int nTemplate, QList<int>& ids, QStringList& names,
                         CKvDatabase* pDb) override;

  // ---- Formula functions ----
  // "wts" (number of payments), "wtm" (months paid), "wty" (charges), "wtz"
  // (late fees), "wth" (charges and late fees) and "wtq" (customers in
  // arrears), names compared exactly: 1 evaluated, -1 failed (the error on
  // the calculator), 0 any other name. An engine error is thrown to the
  // calculator, which turns it into its own failure.
  int EvaluateFunction(CCaculateChild* pCalc, const QString& strName, const QString& strArgs,
                       QString& strResult, int& nType) override;
  // wts..wth: up to six arguments (units, cashiers, categories, from-date,
  // to-date, data file) over table PDS; kind 0 count, 1 months, 2 charges,
  // 3 late fees, 4 both sums. 1 or -1.
  virtual int EvalPaymentSum(CCaculateChild* pCalc, int kind, const QString& strArgs, QString& strResult,
                             int& nType);
  // wtq: up to three arguments (categories, bound month, data file): normal
  // customers of KH whose paid-up month is before the bound. 1 or -1.
  virtual int EvalArrearsCount(CCaculateChild* pCalc, const QString& strArgs, QString& strResult, int& nType);

  // ---- Parameters ----
  void SetDefaultParams() { m_params.SetDefaults(); }
  // Reads the stored values over the ones held (no reset; see CWtParams::Load).
  // A null database means the open yearly data file.
  void LoadParams(CKvDatabase* pDb);
  // Defaults, then the stored values of pDb (null: the open yearly data file).
  void ReloadParams(CKvDatabase* pDb);
  void GetParamNames(QStringList& intNames, QStringList& doubleNames, QStringList& textNames) const;
  const CWtParams& Params() const { return m_params; }
  CWtParams& Params() { return m_params; }

 private:
  CWtParams m_params;
};

// The registered fee module; null when none is registered.
CWtDataType* GetWtDataType();
// Parameters in effect (the defaults when no fee module is registered).
int GetWtIntParam(int index);
double GetWtDoubleParam(int index);
// All parameters in effect, as a value.
CWtParams GetWtParams();

#pragma once
// The year the fee lists are measured on: customers paid up to a month of
// the year (one in fifty fee-stopped), one payment per customer and month,
// in the order payments are taken (by date); made through the program on a
// year file or a server year alike. And one opening of a list as the
// framework opens it, timed in its parts.
#include <QElapsedTimer>
#include <QString>

#include "app/kvapp.h"
#include "benchpayment.h"
#include "benchsize.h"
#include "support/testsupport.h"
#include "data/kvdbhelpers.h"
#include "data/kvdatabase.h"
#include "fee/wtdatatype.h"
#include "forms/kvformtotals.h"

namespace kvbench {

// The application with the fee module, so that formulas reach its functions.
class FeeListsApp : public CKvApp {
 public:
  FeeListsApp() {
    m_strDataFileExt = "wtd";
    type = new CWtDataType;
    type->Initialize();
  }
  CWtDataType* type;
};

// Fills the year just created in `db` with `customers` customers and twelve
// payments each; `app` makes its tables.
inline void FillFeeListsYear(CKvApp* app, CKvDatabase* db, int customers) {
  app->CreateSystemTables(db);
  CKvTransaction trans(db);
  for (int lb = 1; lb <= 9; ++lb)
    db->Execute(QString::asprintf("INSERT INTO KHLB(KNO,NA,DSM) VALUES('%d','类别%d',15)", lb, lb));
  CKvBulkInsert kh(db,
                   "INSERT INTO KH(KNO,NA,PID,TEL,ADR,LB,T0,T1,XH,NU) "
                   "VALUES(?,'客户名称','','88880000','城关镇人民路',?,'202512',?,?,1)");
  CKvBulkInsert pds(db,
                    "INSERT INTO PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
                    "VALUES(?,?,'101','01',?,?,?,1,1,15,0.5,'1101000','0.090000 0.000000')");
  for (int i = 0; i < customers; ++i) {
    const QByteArray kno = QString::asprintf("%06d", i).toUtf8();
    const QByteArray lb = QByteArray::number(i % 9 + 1);
    const QByteArray paid = QString::asprintf("2026%02d", i % 12 + 1).toUtf8();
    const QByteArray xh = i % 50 == 0 ? "1" : "0";
    kh.BindUtf8(0, kno.constData(), kno.size());
    kh.BindUtf8(1, lb.constData(), lb.size());
    kh.BindUtf8(2, paid.constData(), paid.size());
    kh.BindUtf8(3, xh.constData(), xh.size());
    kh.Insert();
  }
  // Each customer pays once a month, on day i % 28 + 1; the payments are
  // stored day by day, as the cashiers post them.
  for (int m = 1; m <= 12; ++m) {
    const QByteArray month = QString::asprintf("2026%02d", m).toUtf8();
    for (int d = 0; d < 28; ++d) {
      for (int i = d; i < customers; i += 28) {
        const QByteArray kno = QString::asprintf("%06d", i).toUtf8();
        const QByteArray lb = QByteArray::number(i % 9 + 1);
        const QByteArray day = QString::asprintf("2026%02d%02d", m, d + 1).toUtf8();
        InsertMonthPayment(pds, kno, lb, day, month);
      }
    }
  }
  trans.Commit();
}

// 100,000 customers at the full sizes, a tenth by default.
inline int FeeListsCustomers() { return Scaled(100000); }

// The year file of the fee lists, made once for the whole run.
inline QString FeeListsFile() {
  static QString path;
  if (!path.isEmpty()) return path;
  SetDataFilePasswordsForProcess("bench-pw", "bench-prev", "bench-mig");
  path = kvtest::NewTempDir("lists-bench") + "/2026.wtd";
  FeeListsApp app;
  CKvDatabase db;
  CreateDataFile(&db, path);
  FillFeeListsYear(&app, &db, FeeListsCustomers());
  return path;
}

// A list document on `db`, with its columns built (the work done once, when
// its parameters are known).
template <typename Doc, typename Setup>
void PrepareFeeList(Doc* doc, CKvDatabase* db, int moduleId, Setup setup) {
  doc->m_bAutoDelete = false;  // it lives on the caller's stack
  doc->m_pDb = db;
  doc->m_nModuleId = moduleId;
  doc->m_nYear = 2026;
  setup(*doc);
  doc->BuildColumns();
}

struct ListOpening {
  int rows = 0;
  double loadMs = 0, screenMs = 0, totalMs = 0;
  double Ms() const { return loadMs + screenMs + totalMs; }
};

// Opens a prepared list as the framework does: rows, formula columns,
// number scaling, then the first screen of rows read and the total row the
// view shows under them.
template <typename Doc>
ListOpening OpenFeeList(Doc* doc) {
  constexpr int kScreenRows = 50;
  ListOpening o;
  QElapsedTimer t;
  t.start();
  doc->LoadRows();
  if (doc->GetRowCount() == 0) doc->AddEmptyRow();
  doc->CalcFormulaColumns();
  doc->ScaleNumberColumns();
  o.rows = doc->GetRowCount();
  o.loadMs = t.nsecsElapsed() / 1e6;
  t.restart();
  QString text, type;
  int width = 0, decimals = 0;
  for (int r = 0; r < kScreenRows && r < o.rows; ++r)
    for (int c = 0; c < doc->m_nVisibleCols; ++c) doc->GetCellText(r, c, "TEXT", text, type, width, decimals);
  o.screenMs = t.nsecsElapsed() / 1e6;
  t.restart();
  CKvFormTotals totals(doc);
  static_cast<void>(totals.TotalRow(0, o.rows));
  o.totalMs = t.nsecsElapsed() / 1e6;
  return o;
}

}  // namespace kvbench

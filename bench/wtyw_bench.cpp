// The payment entry form: from the customer code typed to the amounts shown
// (the customer and its category read, months, charge and late fee computed,
// the form written, and the Enter key's look-up of the code), on a yearly
// file of 100,000 customers and 1,200,000 payments (--full; a tenth by
// default).
#include <benchmark/benchmark.h>

#include "benchpayment.h"
#include "benchsize.h"
#include "businessday.h"

#include <QLineEdit>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "fee/wtdatatype.h"
#include "fee/wtywdoc.h"
#include "fee/wtywform.h"
#include "support/testsupport.h"

namespace {

int Customers() { return kvbench::Scaled(100000); }
constexpr int kPaymentsPerCustomer = 12;

// The file is made once for the whole run.
QString BusinessFile() {
  static QString path;
  if (!path.isEmpty()) return path;
  SetDataFilePasswordsForProcess("bench-pw", "bench-prev", "bench-mig");
  path = kvtest::NewTempDir("yw-bench") + "/2026.wtd";
  CKvDatabase db;
  CreateDataFile(&db, path);
  CreateSysCsTable(&db);
  CWtDataType().CreateTables(&db);
  CKvTransaction trans(&db);
  for (int lb = 1; lb <= 9; ++lb)
    db.Execute(QString::asprintf("INSERT INTO KHLB(KNO,NA,DSM) VALUES('%d','类别%d',%d.5)", lb, lb, lb * 5));
  CKvBulkInsert kh(&db,
                   "INSERT INTO KH(KNO,NA,PID,TEL,ADR,LB,T0,T1,XH,NU) "
                   "VALUES(?,'客户','','88880000','城关镇',?,'202512','202612','0',1)");
  CKvBulkInsert pds(&db,
                    "INSERT INTO PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
                    "VALUES(?,?,'101','01',?,?,?,1,1,15,0,'1101000','0.090000 0.000000')");
  for (int i = 0; i < Customers(); ++i) {
    const QByteArray kno = QString::asprintf("%06d", i).toUtf8();
    const QByteArray lb = QByteArray::number(i % 9 + 1);
    kh.BindUtf8(0, kno.constData(), kno.size());
    kh.BindUtf8(1, lb.constData(), lb.size());
    kh.Insert();
    for (int m = 1; m <= kPaymentsPerCustomer; ++m) {
      const QByteArray month = QString::asprintf("2026%02d", m).toUtf8();
      const QByteArray day = QString::asprintf("2026%02d%02d", m, i % 28 + 1).toUtf8();
      kvbench::InsertMonthPayment(pds, kno, lb, day, month);
    }
  }
  trans.Commit();
  return path;
}

void BM_WtywCustomerCodeToAmounts(benchmark::State& state) {
  CKvDatabase db;
  if (!OpenDataFile(&db, BusinessFile())) {
    state.SkipWithError("no data file");
    return;
  }
  state.counters["customers"] = double(QueryLong(&db, QStringLiteral("Select Count(*) From KH")));
  state.counters["payments"] = double(QueryLong(&db, QStringLiteral("Select Count(*) From PDS")));
  CWtywDoc doc;
  kvbench::PrepareBusinessDay(&doc, &db);
  auto* form = new CWtywFrmView;
  doc.AddView(form);
  auto* code = qobject_cast<QLineEdit*>(form->Control(WTYW_CUSTOMER));
  qobject_cast<QLineEdit*>(form->Control(WTYW_PERIODS))->setText("1");
  int i = 0;
  for (auto _ : state) {
    // The code as the cashier finished typing it, then Enter.
    code->setText(QString::asprintf("%06d", (i++ * 7919) % Customers()));
    form->OnCustomerCodeChange();
    benchmark::DoNotOptimize(doc.CustomerExists(doc.m_payment.m_sKno));
    if (doc.m_strCharge.isEmpty()) state.SkipWithError("no amounts");
  }
  doc.RemoveView(form);
  delete form;
}
BENCHMARK(BM_WtywCustomerCodeToAmounts)->Unit(benchmark::kMicrosecond);

}  // namespace

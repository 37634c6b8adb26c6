// Year-end transfer of a yearly file whose module tables hold 100,000
// customers and 1,200,000 payments, through the modules' transfer items (each
// in a transaction of its own, progress into a status label), beside the data
// layer's bulk copy of the same two tables.
#include <benchmark/benchmark.h>

#include <QLabel>

#include "app/kvaccountset.h"
#include "app/kvyearenddlg.h"
#include "app/yearfixture.h"
#include "data/kvdbhelpers.h"
#include "framework/kvmessagebox.h"

namespace {

constexpr int kCustomers = 100000;
constexpr int kPayments = 1200000;

const char* const kCustomerTable =
    "Create Table BKH(KNO Char(8),NA Char(40),LB Char(4),DW Char(4),DZ Char(60),SL Double,"
    "T0 Long,T1 Long,XH Char(1))";
const char* const kPaymentTable =
    "Create Table BPDS(NO Long,KNO Char(8),NY Char(6),SL Double,JE Double,ZNJ Double,OPR Char(3),"
    "RQ Char(8))";

// A module shaped like the fee module: customers carried by code, and a
// second item carrying the payments, both reporting progress per row.
class BenchModule : public CKvDataType {
 public:
  BenchModule() { m_nModuleId = 40; }
  void CreateTables(CKvDatabase* pDb) override {
    pDb->Execute(kCustomerTable);
    pDb->Execute(kPaymentTable);
  }
  void GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables) override {
    codes << 0 << 1;
    names << "客户目录" << "收费明细";
    tables << "BKH" << "BPDS";
  }
  void TransferItem(int nGroup, int nItem, CKvDatabase* pSrc, CKvDatabase* pDst,
                    QLabel* pStatus) override {
    const QString table = nGroup * 100 + nItem == 0 ? "BKH" : "BPDS";
    const QStringList keys = table == "BKH" ? QStringList{"KNO"} : QStringList{"NO"};
    KvCopyProgress progress;
    if (pStatus) progress = [pStatus](const QString& key) { pStatus->setText(key); };
    if (!CopyTableRows(pSrc, pDst, table, progress, keys))
      throw CKvDbException(0, QString("复制%1表失败！").arg(table));
  }
};

struct YearEndFixture {
  yeartest::TestApp app;
  QString dir = kvtest::NewTempDir("bench-yearend");
  QString source;
  CKvDatabase src;
  int files = 0;
  YearEndFixture() {
    KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_OK); });
    app.AddDataType(new BenchModule, nullptr);
    source = yeartest::MakeYearFile(app, dir, 2016);
    OpenDataFile(&src, source);
    src.BeginTrans();
    for (int i = 0; i < kCustomers; ++i)
      src.Execute("Insert Into BKH Values(?,?,?,?,?,?,?,?,?)",
                  {QString("%1").arg(i, 8, 10, QChar('0')), QString("客户%1").arg(i), "01", "0001",
                   QString("幸福路%1号").arg(i % 900), 1.0 + i % 3, 201601, 201612, "1"});
    for (int i = 0; i < kPayments; ++i)
      src.Execute("Insert Into BPDS Values(?,?,?,?,?,?,?,?)",
                  {i + 1, QString("%1").arg(i % kCustomers, 8, 10, QChar('0')),
                   QString::number(201601 + i / kCustomers), 1.0, 25.5, 0.0, "101", "20160115"});
    src.CommitTrans();
  }
  // An empty file of the next year, with the module's tables.
  QString NewTarget() { return yeartest::MakeYearFile(app, dir, 2017, QString("t%1.wtd").arg(files++)); }
};

YearEndFixture& Fixture() {
  static YearEndFixture f;
  return f;
}

void BM_YearEndTransfer(benchmark::State& state) {
  YearEndFixture& f = Fixture();
  KvTransferItems items;
  items.Load();
  QLabel status;
  for (auto _ : state) {
    state.PauseTiming();
    CKvDatabase dst;
    OpenDataFile(&dst, f.NewTarget());
    state.ResumeTiming();
    const QStringList failures = TransferItemRows(items, {0, 1}, &f.src, &dst, &status);
    if (!failures.isEmpty()) state.SkipWithError("transfer failed");
  }
  state.SetItemsProcessed(state.iterations() * (kCustomers + kPayments));
}
BENCHMARK(BM_YearEndTransfer)->Unit(benchmark::kMillisecond)->Iterations(2);

// The yardstick: the same two tables copied by the data layer in one run,
// without keys or progress.
void BM_YearEndBulkCopy(benchmark::State& state) {
  YearEndFixture& f = Fixture();
  for (auto _ : state) {
    state.PauseTiming();
    CKvDatabase dst;
    OpenDataFile(&dst, f.NewTarget());
    state.ResumeTiming();
    if (!CopyTableRows(&f.src, &dst, "BKH") || !CopyTableRows(&f.src, &dst, "BPDS"))
      state.SkipWithError("copy failed");
  }
  state.SetItemsProcessed(state.iterations() * (kCustomers + kPayments));
}
BENCHMARK(BM_YearEndBulkCopy)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

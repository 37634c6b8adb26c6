// Year-end transfer of a yearly file whose fee tables hold 100,000 customers
// and 1,200,000 payments (--full; a tenth by default), through the modules' transfer items (each in a
// transaction of its own, progress into a status label), beside the data
// layer's bulk copy of the same two tables in one run.
#include <benchmark/benchmark.h>

#include "benchsize.h"

#include <QLabel>

#include "app/kvaccountset.h"
#include "app/kvyearenddlg.h"
#include "app/yearfixture.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "fee/wtdatatype.h"
#include "framework/kvmessagebox.h"
#include "rawsqlite.h"

namespace {

int Customers() { return kvbench::Scaled(100000); }
int Payments() { return kvbench::Scaled(1200000); }

// Two items over the fee module's own tables: the customer list through the
// fee module's own transfer (by code, paid-up month carried, closed accounts
// left behind), and the payments, carried once into a year that has none.
class BenchModule : public CKvDataType {
 public:
  BenchModule() { m_nModuleId = 40; }
  void GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables) override {
    codes << 0 << 1;
    names << "客户目录" << "收费明细";
    tables << "KH" << "PDS";
  }
  void TransferItem(int nGroup, int nItem, CKvDatabase* pSrc, CKvDatabase* pDst,
                    QLabel* pStatus) override {
    if (nGroup * 100 + nItem == 0) {
      m_fee.TransferItem(0, 2, pSrc, pDst, pStatus);
      return;
    }
    if (QueryLong(pDst, "Select Count(*) From PDS") > 0) return;
    KvCopyProgress progress;
    if (pStatus) progress = [pStatus](const QString& key) { pStatus->setText(key); };
    if (!CopyTableRows(pSrc, pDst, "PDS", progress))
      throw CKvDbException(0, QString("复制PDS表失败！"));
  }
  CWtDataType m_fee;
};

// A data file with the fee module's tables.
QString NewFeeFile(const QString& path) {
  CKvDatabase db;
  CreateDataFile(&db, path);
  CreateSysCsTable(&db);
  CWtDataType().CreateTables(&db);
  return path;
}

struct YearEndFixture {
  yeartest::TestApp app;
  QString dir = kvtest::NewTempDir("bench-yearend");
  QString source;
  CKvDatabase src;
  int files = 0;
  YearEndFixture() {
    KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_OK); });
    app.AddDataType(new BenchModule, nullptr);
    source = NewFeeFile(dir + "/2016.wtd");
    OpenDataFile(&src, source);
    src.BeginTrans();
    for (int i = 0; i < Customers(); ++i)
      src.Execute("Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values(?,?,?,?,?,?,?,?,?,?)",
                  {QString::asprintf("%06d", i), QString("客户%1").arg(i % 1000), "", "",
                   QString("幸福路%1号").arg(i % 900), QString::number(i % 9 + 1), "201512", "201612",
                   i % 50 == 0 ? "2" : "1", 1});
    for (int i = 0; i < Payments(); ++i)
      src.Execute("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
                  "Values(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                  {QString::asprintf("%06d", i % Customers()), QString::number(i % 9 + 1), "101", "0001",
                   "20160115", QString::number(201601 + i / Customers()),
                   QString::number(201601 + i / Customers()), 1, 1, 25.5, 0.0, "20160115100000", ""});
    src.CommitTrans();
  }
  // An empty file of the next year with the fee tables.
  QString NewTarget() { return NewFeeFile(dir + QString("/t%1.wtd").arg(files++)); }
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
    state.PauseTiming();
    // Closed accounts stay behind: one customer in fifty.
    if (QueryLong(&dst, "Select Count(*) From KH") != Customers() - Customers() / 50 ||
        QueryLong(&dst, "Select Count(*) From PDS") != Payments())
      state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (Customers() + Payments()));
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
    if (!CopyTableRows(&f.src, &dst, "KH") || !CopyTableRows(&f.src, &dst, "PDS"))
      state.SkipWithError("copy failed");
    state.PauseTiming();
    if (QueryLong(&dst, "Select Count(*) From KH") + QueryLong(&dst, "Select Count(*) From PDS") !=
        Customers() + Payments())
      state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (Customers() + Payments()));
}
BENCHMARK(BM_YearEndBulkCopy)->Unit(benchmark::kMillisecond)->Iterations(2);

// The yardstick: SQLite's own INSERT ... SELECT of the same two tables
// between the attached encrypted files, on a connection of the engine's own
// keyed as the data layer keys.
void BM_YearEndSqliteInsertSelect(benchmark::State& state) {
  YearEndFixture& f = Fixture();
  for (auto _ : state) {
    state.PauseTiming();
    const QString target = f.NewTarget();
    kvbench::RawConnection dst;
    if (!dst.Open(target) || !dst.Attach(f.source, "s")) {
      state.SkipWithError(dst.Error());
      break;
    }
    state.ResumeTiming();
    if (!dst.Exec("BEGIN; INSERT INTO main.KH SELECT * FROM s.KH; INSERT INTO main.PDS SELECT * FROM s.PDS; COMMIT;")) {
      state.SkipWithError(dst.Error());
      break;
    }
    state.PauseTiming();
    if (dst.Count("main.KH") + dst.Count("main.PDS") != Customers() + Payments()) {
      state.SkipWithError("rows missing");
      break;
    }
    dst.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (Customers() + Payments()));
}
BENCHMARK(BM_YearEndSqliteInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

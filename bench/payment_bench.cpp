// Payments: posting 10,000 payments one by one (each its own transaction with
// all its checks, the move of the paid-up month and the cashier's
// registration) beside the bare INSERT of the same rows, each in its own
// transaction; and printing 1,000 receipts to PDF. A default run posts 200
// payments and prints 100 receipts (--full: the numbers above).
#include <benchmark/benchmark.h>

#include "benchpayment.h"
#include "benchsize.h"

#include <QElapsedTimer>
#include <QFile>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "fee/wtdatatype.h"
#include "fee/wtpds.h"
#include "framework/kvmessagebox.h"
#include "paymenttotals.h"
#include "rawsqlite.h"
#include "sqlite3.h"
#include "support/testsupport.h"
#include "ui/kvprinterpaper.h"

namespace {

// Each posting is a commit to the disk: a default run posts a fiftieth.
int Payments() { return kvbench::FullSizes() ? 10000 : 200; }
int Receipts() { return kvbench::Scaled(1000); }

// A fee file with `customers` customers paid up to 2026-12, one category and one unit.
QString NewPaymentFile(const QString& name, int customers) {
  SetDataFilePasswordsForProcess("bench-pw", "bench-prev", "bench-mig");
  const QString path = kvtest::NewTempDir("pay-bench") + "/" + name;
  CKvDatabase db;
  CreateDataFile(&db, path);
  CreateSysCsTable(&db);
  CWtDataType().CreateTables(&db);
  db.Execute("Create Table OPR(OPNO Char(3),NA Char(8),PSD Char(128))");
  db.Execute("Insert Into OPR(OPNO,NA,PSD) Values('102','张三','')");
  db.Execute("Insert Into KHLB(KNO,Na,DSM) Values('1','居民',15)");
  db.Execute("Insert Into SFDW(KNO,Na) Values('01','城关所')");
  CKvTransaction trans(&db);
  for (int i = 0; i < customers; ++i)
    db.Execute("Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values(?,'客户','','','城关镇','1','202612','202612','0',1)",
               {QString::asprintf("%06d", i)});
  trans.Commit();
  return path;
}

CWtPdsRec Payment(int i) { return kvbench::ThreeMonthPayment(QString::asprintf("%06d", i)); }

// Posts under the default fee parameters; false when refused or failed.
bool Posted(CWtPdsRec& rec, CKvDatabase* pDb) {
  try {
    rec.Post(pDb, CWtParams());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

struct QuietBoxes {
  QuietBoxes() : previous(KvSetMessageBoxHandler([this](const KvMessageBoxCall&) { ++shown; return int(KVID_OK); })) {}
  ~QuietBoxes() { KvSetMessageBoxHandler(previous); }
  int shown = 0;
  KvMessageBoxHandler previous;
};

// The file as the program makes it (`before` 0), as it was with the
// totals index in place of the payments by day (1), and with neither (2):
// the yardsticks of what keeping the totals costs a posting.
void PostPayments(benchmark::State& state, int before) {
  QuietBoxes boxes;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CKvDatabase db;
    OpenDataFile(&db, NewPaymentFile(QString("post%1-%2.wtd").arg(before).arg(n++), Payments()));
    if (before) kvbench::MakePaymentFileAsBefore(&db, before == 1);
    state.ResumeTiming();
    for (int i = 0; i < Payments(); ++i) {
      CWtPdsRec rec = Payment(i);
      if (!Posted(rec, &db)) state.SkipWithError("posting refused");
    }
    state.PauseTiming();
    if (QueryLong(&db, "Select Count(*) From KH Where T1='202703'") != Payments()) state.SkipWithError("months not moved");
    state.ResumeTiming();
  }
  if (boxes.shown) state.SkipWithError("a message was shown");
  state.SetItemsProcessed(state.iterations() * Payments());
}
void BM_FeePostPayments(benchmark::State& state) { PostPayments(state, 0); }
BENCHMARK(BM_FeePostPayments)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_FeePostPaymentsWithTotalsIndexInstead(benchmark::State& state) { PostPayments(state, 1); }
BENCHMARK(BM_FeePostPaymentsWithTotalsIndexInstead)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_FeePostPaymentsWithoutTotals(benchmark::State& state) { PostPayments(state, 2); }
BENCHMARK(BM_FeePostPaymentsWithoutTotals)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FeePostPaymentsBareInsert(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kvbench::RawConnection db;
    if (!db.Open(NewPaymentFile(QString("bare%1.wtd").arg(n++), Payments()))) {
      state.SkipWithError(db.Error());
      break;
    }
    sqlite3* h = db.Db();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO PDS(NU,MN,MY,ZN,KNO,LB,OPR,SFDW,T,T0,T1,NCS,DCS) "
                          "VALUES(1,3,45.0,0.0,?,'1','102','01','20261214','202701','202703','111 0000','0.090000 0.000000')",
                       -1, &stmt, nullptr);
    state.ResumeTiming();
    for (int i = 0; i < Payments(); ++i) {
      const QByteArray kno = QByteArray::number(i).rightJustified(6, '0');
      sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      sqlite3_bind_text(stmt, 1, kno.constData(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("insert failed");
      sqlite3_reset(stmt);
      sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.PauseTiming();
    sqlite3_finalize(stmt);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Payments());
}
BENCHMARK(BM_FeePostPaymentsBareInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The two above in alternating blocks of 500, so that both meet the same
// load of the disk: the time of each and their ratio.
void BM_FeePostVsBareInterleaved(benchmark::State& state) {
  QuietBoxes boxes;
  const int kBlock = Payments() / 20;
  double postMs = 0, bareMs = 0;
  int n = 0;
  for (auto _ : state) {
    CKvDatabase postDb;
    OpenDataFile(&postDb, NewPaymentFile(QString("ipost%1.wtd").arg(n), Payments()));
    kvbench::RawConnection bareDb;
    if (!bareDb.Open(NewPaymentFile(QString("ibare%1.wtd").arg(n++), Payments()))) {
      state.SkipWithError(bareDb.Error());
      break;
    }
    sqlite3* h = bareDb.Db();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO PDS(NU,MN,MY,ZN,KNO,LB,OPR,SFDW,T,T0,T1,NCS,DCS) "
                          "VALUES(1,3,45.0,0.0,?,'1','102','01','20261214','202701','202703','111 0000','0.090000 0.000000')",
                       -1, &stmt, nullptr);
    QElapsedTimer timer;
    for (int start = 0; start < Payments(); start += kBlock) {
      timer.start();
      for (int i = start; i < start + kBlock; ++i) {
        CWtPdsRec rec = Payment(i);
        if (!Posted(rec, &postDb)) state.SkipWithError("posting refused");
      }
      postMs += timer.nsecsElapsed() / 1e6;
      timer.start();
      for (int i = start; i < start + kBlock; ++i) {
        const QByteArray kno = QByteArray::number(i).rightJustified(6, '0');
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(stmt, 1, kno.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("insert failed");
        sqlite3_reset(stmt);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
      }
      bareMs += timer.nsecsElapsed() / 1e6;
    }
    sqlite3_finalize(stmt);
  }
  if (boxes.shown) state.SkipWithError("a message was shown");
  state.counters["post ms"] = postMs / state.iterations();
  state.counters["bare ms"] = bareMs / state.iterations();
  state.counters["post/bare"] = bareMs > 0 ? postMs / bareMs : 0;
}
BENCHMARK(BM_FeePostVsBareInterleaved)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 1,000 receipts of stored payments, each printed on its own into a PDF.
void BM_FeePrintReceiptsToPdf(benchmark::State& state) {
  QuietBoxes boxes;
  CKvDatabase db;
  OpenDataFile(&db, NewPaymentFile("receipts.wtd", Receipts()));
  for (int i = 0; i < Receipts(); ++i) {
    CWtPdsRec rec = Payment(i);
    Posted(rec, &db);
  }
  WtWriteReceiptDefaults(&db);
  const QString pdf = kvtest::NewTempDir("pay-bench-pdf") + "/receipt.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  for (auto _ : state) {
    for (int i = 0; i < Receipts(); ++i) {
      CWtPdsRec rec = Payment(i);
      if (!rec.PrintReceipt(&db)) state.SkipWithError("receipt not printed");
    }
  }
  if (boxes.shown) state.SkipWithError("a message was shown");
  state.counters["receipts/s"] =
      benchmark::Counter(double(Receipts()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["PDF bytes"] = double(QFile(pdf).size());
  CKvAppPrinter::Instance().Reset();
}
BENCHMARK(BM_FeePrintReceiptsToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

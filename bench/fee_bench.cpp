// Fee records: inserting customers through the record layer, and re-coding
// customers and their payments to a longer code, each beside the bare SQL
// that does the same in one run: 100,000 customers and 1,200,000 payments
// with --full, a tenth by default.
#include <benchmark/benchmark.h>

#include "benchsize.h"

#include <QFile>

#include <exception>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "fee/wtdatatype.h"
#include "fee/wtparamedit.h"
#include "fee/wtrecords.h"
#include "framework/kvmessagebox.h"
#include "rawsqlite.h"
#include "sqlite3.h"
#include "support/testsupport.h"

namespace {

// Measures two jobs, each through the program's own classes and again through RawConnection. The
// insert pair starts every iteration from an empty file of NewFeeFile() and takes its rows from
// Customer(), so both sides store the same values. The re-coding pair works on copies of one file
// that RecodeSource() fills on first use. Making, copying and opening files happens while the
// clock is paused, which leaves the statements and their commit as the timed part.
int Customers() { return kvbench::Scaled(100000); }
int Payments() { return kvbench::Scaled(1200000); }

// Sets the process passwords before the file is created, since the file is keyed on creation. Only
// the path is returned; the handle here is local, and each caller opens the file again in its own
// way.
QString NewFeeFile(const QString& name) {
  SetDataFilePasswordsForProcess("bench-pw", "bench-prev", "bench-mig");
  const QString path = kvtest::NewTempDir("fee-bench") + "/" + name;
  CKvDatabase db;
  CreateDataFile(&db, path);
  CreateSysCsTable(&db);
  CWtDataType().CreateTables(&db);
  return path;
}

// The values depend on i alone, so two runs over the same range give identical rows. Customer 12
// gets code 000012, name 客户12 and LB 12 % 9 + 1 = 4.
CWtKhRec Customer(int i) {
  CWtKhRec rec;
  rec.m_sKno = QString::asprintf("%06d", i);
  rec.m_sNa = QStringLiteral("客户%1").arg(i % 1000);
  rec.m_sAdr = QStringLiteral("城关镇");
  rec.m_sLb = QString::number(i % 9 + 1);
  rec.m_sT[0] = rec.m_sT[1] = QStringLiteral("202612");
  return rec;
}

// 100,000 customers through CWtKhTable::Insert (statement, count check and
// savepoint per customer) inside one transaction of the caller.
void BM_FeeInsertCustomersRecordLayer(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CKvDatabase db;
    // A new file for each iteration: the codes start again at 000000, and the table must be empty
    // for the timings to compare.
    OpenDataFile(&db, NewFeeFile(QString("ins%1.wtd").arg(n++)));
    state.ResumeTiming();
    CKvTransaction trans(&db);
    CWtKhTable kh(&db);
    // An exception from Insert ends the loop at that customer and is reported as a benchmark error
    // instead of ending the whole program.
    try {
      for (int i = 0; i < Customers(); ++i) kh.Insert(Customer(i));
    } catch (const std::exception&) {
      state.SkipWithError("insert refused");
    }
    trans.Commit();
  }
  state.SetItemsProcessed(state.iterations() * Customers());
}
BENCHMARK(BM_FeeInsertCustomersRecordLayer)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows with one prepared INSERT in one transaction, no checks.
void BM_FeeInsertCustomersBareSql(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kvbench::RawConnection db;
    if (!db.Open(NewFeeFile(QString("bare%1.wtd").arg(n++)))) {
      state.SkipWithError(db.Error());
      break;
    }
    state.ResumeTiming();
    sqlite3* h = db.Db();
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // The six placeholders are KNO, NA, ADR, LB, T0 and T1; the other columns are constants in the
    // statement.
    sqlite3_prepare_v2(h, "INSERT INTO KH(KNO,NA,PID,TEL,ADR,LB,T0,T1,XH,NU) VALUES(?,?,'','',?,?,?,?,'0',1)", -1,
                       &stmt, nullptr);
    for (int i = 0; i < Customers(); ++i) {
      const CWtKhRec rec = Customer(i);
      const QByteArray kno = rec.m_sKno.toUtf8(), na = rec.m_sNa.toUtf8(), adr = rec.m_sAdr.toUtf8(),
                       lb = rec.m_sLb.toUtf8(), t = rec.m_sT[0].toUtf8();
      // SQLITE_TRANSIENT makes SQLite copy the bytes at once, and -1 lets it read up to the
      // terminating zero.
      sqlite3_bind_text(stmt, 1, kno.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 2, na.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 3, adr.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 4, lb.constData(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 5, t.constData(), -1, SQLITE_TRANSIENT);
      // T1 takes the same bytes as T0, because Customer() gives both the same month.
      sqlite3_bind_text(stmt, 6, t.constData(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("insert failed");
      // A statement that has been stepped must be reset before the next round can bind new values
      // to it.
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * Customers());
}
BENCHMARK(BM_FeeInsertCustomersBareSql)->Unit(benchmark::kMillisecond)->Iterations(1);

// A file with 100,000 customers (six-digit codes, stored as the customer
// code length) and 1,200,000 payments, made once.
const QString& RecodeSource() {
  static QString path;
  if (!path.isEmpty()) return path;
  path = NewFeeFile("recode-src.wtd");
  CKvDatabase db;
  OpenDataFile(&db, path);
  {
    // The inner block ends the bulk inserts and the transaction before Store() below writes
    // through the same database.
    CKvTransaction trans(&db);
    CKvBulkInsert kh(&db, "INSERT INTO KH(KNO,NA,PID,TEL,ADR,LB,T0,T1,XH,NU) VALUES(?,'客户','','','','1','202612','202612','0',1)");
    for (int i = 0; i < Customers(); ++i) {
      const QByteArray kno = QByteArray::number(i).rightJustified(6, '0');
      kh.BindUtf8(0, kno.constData(), kno.size());
      kh.Insert();
    }
    CKvBulkInsert pds(&db, "INSERT INTO PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
                           "VALUES(?,'1','102','01','20261214','202701','202701',1,1,10,0,'','')");
    for (int i = 0; i < Payments(); ++i) {
      // The remainder spreads the payments evenly and gives each one an existing customer:
      // 1,200,000 over 100,000 is 12 per customer, and the scaled run keeps the same 12.
      const QByteArray kno = QByteArray::number(i % Customers()).rightJustified(6, '0');
      pds.BindUtf8(0, kno.constData(), kno.size());
      pds.Insert();
    }
    trans.Commit();
  }
  // The stored length has to agree with the six-digit codes written above, as the parameter
  // editor's benchmark loads its parameters from a copy of this file.
  CSysCsRecord(&db).Store(WT_PARAM_GROUP, 1, CWtParams::Name(0, 1), "6", &db);
  return path;
}

// Re-coding changes the file in place, so each iteration needs its own six-digit copy. The first
// call also builds the source, which is why callers pause the clock around it. QFile::copy does
// not overwrite, hence the new folder and numbered name.
QString RecodeCopy(int n) {
  const QString target = kvtest::NewTempDir("fee-recode") + QString("/r%1.wtd").arg(n);
  QFile::copy(RecodeSource(), target);
  return target;
}

// Customer codes from six to eight digits through the parameter editor: the
// check, both Jet statements and the parameter row in one transaction.
void BM_FeeRecodeCustomersRecordLayer(benchmark::State& state) {
  // Answers every message box with Yes, so that no question can hold up the run; the former
  // handler is put back after the loop.
  const KvMessageBoxHandler previous = KvSetMessageBoxHandler([](const KvMessageBoxCall&) { return int(KVID_YES); });
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CKvDatabase db;
    OpenDataFile(&db, RecodeCopy(n++));
    CWtParams params = CWtParams::FromFile(&db);
    state.ResumeTiming();
    if (!CWtParamEditor(&db, &params).CheckAndApply(WT_PARAM_INT, WT_CUSTOMER_CODE_LEN, "8"))
      state.SkipWithError("recode failed");
    state.PauseTiming();
    // Checked off the clock: every payment must now have an eight-character code, so a recode that
    // reports success but leaves rows behind is still caught.
    if (QueryLong(&db, "Select Count(*) From PDS Where Len(KNO)=8") != Payments()) state.SkipWithError("rows missed");
    state.ResumeTiming();
  }
  KvSetMessageBoxHandler(previous);
  // Both tables are rewritten, so an iteration counts 1,300,000 rows in a full run and 130,000 by
  // default.
  state.SetItemsProcessed(state.iterations() * (Customers() + Payments()));
}
BENCHMARK(BM_FeeRecodeCustomersRecordLayer)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same change in the engine's own dialect, in one transaction.
void BM_FeeRecodeCustomersBareSql(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kvbench::RawConnection db;
    if (!db.Open(RecodeCopy(100 + n++))) {
      state.SkipWithError(db.Error());
      break;
    }
    state.ResumeTiming();
    // Prefixing two zeros turns 000042 into 00000042 in both tables alike, so payments still match
    // their customers. Deleting the parameter row before inserting it replaces the old length
    // without leaving a second row. One transaction keeps the codes and the stored length in step.
    if (!db.Exec("BEGIN IMMEDIATE; UPDATE KH SET KNO='00'||KNO; UPDATE PDS SET KNO='00'||KNO; "
                 "DELETE FROM SysCsTab WHERE Cs=9150 AND CsN=1; "
                 "INSERT INTO SysCsTab(Cs,CsN,CsNa,CsVal) VALUES(9150,1,'客户码长度','8'); COMMIT;")) {
      state.SkipWithError(db.Error());
    }
  }
  state.SetItemsProcessed(state.iterations() * (Customers() + Payments()));
}
BENCHMARK(BM_FeeRecodeCustomersBareSql)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The fee lists and the fee formula functions on a yearly file of 100,000
// customers and 1,200,000 payments (--full; a tenth by default): opening the arrears list to a cut-off
// month, a month's and a whole year's payment detail sheet, one customer's
// ledger (each up to its first screen of rows and its total row), and wty()
// over the year.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>

#include "benchsize.h"
#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtdatatype.h"
#include "fee/wtlists.h"
#include "forms/kvformtotals.h"
#include "formula/caculatechild.h"
#include "paymenttotals.h"
#include "rawsqlite.h"
#include "sqlite3.h"
#include "support/testsupport.h"

namespace {

int Customers() { return kvbench::Scaled(100000); }
constexpr int kMonths = 12;
constexpr int kScreenRows = 50;

// The application with the fee module, so that formulas reach its functions.
class BenchApp : public CKvApp {
 public:
  BenchApp() {
    m_strDataFileExt = "wtd";
    type = new CWtDataType;
    type->Initialize();
  }
  CWtDataType* type;
};

// The file is made once for the whole run: customers paid up to a month of
// the year (one in fifty fee-stopped), one payment per customer and month.
QString ListsFile() {
  static QString path;
  if (!path.isEmpty()) return path;
  SetDataFilePasswordsForProcess("bench-pw", "bench-prev", "bench-mig");
  path = kvtest::NewTempDir("lists-bench") + "/2026.wtd";
  BenchApp app;
  CKvDatabase db;
  CreateDataFile(&db, path);
  app.CreateSystemTables(&db);
  CKvTransaction trans(&db);
  for (int lb = 1; lb <= 9; ++lb)
    db.Execute(QString::asprintf("INSERT INTO KHLB(KNO,NA,DSM) VALUES('%d','类别%d',15)", lb, lb));
  CKvBulkInsert kh(&db,
                   "INSERT INTO KH(KNO,NA,PID,TEL,ADR,LB,T0,T1,XH,NU) "
                   "VALUES(?,'客户名称','','88880000','城关镇人民路',?,'202512',?,?,1)");
  CKvBulkInsert pds(&db,
                    "INSERT INTO PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
                    "VALUES(?,?,'101','01',?,?,?,1,1,15,0.5,'1101000','0.090000 0.000000')");
  for (int i = 0; i < Customers(); ++i) {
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
  // Payments in the order they are taken: by date.
  for (int m = 1; m <= kMonths; ++m) {
    const QByteArray month = QString::asprintf("2026%02d", m).toUtf8();
    for (int i = 0; i < Customers(); ++i) {
      const QByteArray kno = QString::asprintf("%06d", i).toUtf8();
      const QByteArray lb = QByteArray::number(i % 9 + 1);
      const QByteArray day = QString::asprintf("2026%02d%02d", m, i % 28 + 1).toUtf8();
      pds.BindUtf8(0, kno.constData(), kno.size());
      pds.BindUtf8(1, lb.constData(), lb.size());
      pds.BindUtf8(2, day.constData(), day.size());
      pds.BindUtf8(3, month.constData(), month.size());
      pds.BindUtf8(4, month.constData(), month.size());
      pds.Insert();
    }
  }
  trans.Commit();
  return path;
}

// Opens a list as the framework does once its parameters are known: rows,
// formula columns, number scaling, then the first screen of rows read and
// the total row the view shows under them.
// The same file as it was before the payments by day, with the totals
// index in their place: the yardstick of what they gain.
QString ListsFileWithTotalsIndexInstead() {
  static QString path;
  if (!path.isEmpty()) return path;
  const QString copy = kvtest::NewTempDir("lists-bench-old") + "/2026.wtd";
  if (!QFile::copy(ListsFile(), copy)) return QString();
  CKvDatabase db;
  if (!OpenDataFile(&db, copy)) return QString();
  kvbench::MakePaymentFileAsBefore(&db, true);
  path = copy;
  return path;
}

template <typename Doc, typename Setup>
void OpenList(benchmark::State& state, int moduleId, Setup setup, const QString& path = ListsFile()) {
  BenchApp app;
  CKvDatabase db;
  if (!OpenDataFile(&db, path)) {
    state.SkipWithError("no data file");
    return;
  }
  Doc doc;
  doc.m_bAutoDelete = false;  // it lives on this stack
  doc.m_pDb = &db;
  doc.m_nModuleId = moduleId;
  doc.m_nYear = 2026;
  setup(doc);
  doc.BuildColumns();
  int rows = 0;
  double loadMs = 0, screenMs = 0, totalMs = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    doc.LoadRows();
    if (doc.GetRowCount() == 0) doc.AddEmptyRow();
    doc.CalcFormulaColumns();
    doc.ScaleNumberColumns();
    rows = doc.GetRowCount();
    loadMs += t.nsecsElapsed() / 1e6;
    t.restart();
    QString text, type;
    int width = 0, decimals = 0;
    for (int r = 0; r < kScreenRows && r < rows; ++r)
      for (int c = 0; c < doc.m_nVisibleCols; ++c) doc.GetCellText(r, c, "TEXT", text, type, width, decimals);
    benchmark::DoNotOptimize(text);
    screenMs += t.nsecsElapsed() / 1e6;
    t.restart();
    CKvFormTotals totals(&doc);
    benchmark::DoNotOptimize(totals.TotalRow(0, rows));
    totalMs += t.nsecsElapsed() / 1e6;
  }
  state.counters["rows"] = rows;
  // Where the time goes: the count, the first screen, the total row.
  state.counters["load ms"] = loadMs / state.iterations();
  state.counters["screen ms"] = screenMs / state.iterations();
  state.counters["total row ms"] = totalMs / state.iterations();
}

void BM_FeeArrearsListToCutoff(benchmark::State& state) {
  OpenList<CWtQfDoc>(state, 223, [](CWtQfDoc& d) { d.m_strCutoff = "202612"; });
}
BENCHMARK(BM_FeeArrearsListToCutoff)->Unit(benchmark::kMillisecond);

void BM_FeeDetailSheetOfAMonth(benchmark::State& state) {
  OpenList<CWtSheetDoc>(state, 222, [](CWtSheetDoc& d) {
    d.m_strFrom = "0301";
    d.m_strTo = "0331";
  });
}
BENCHMARK(BM_FeeDetailSheetOfAMonth)->Unit(benchmark::kMillisecond);

void BM_FeeDetailSheetOfTheYear(benchmark::State& state) {
  OpenList<CWtSheetDoc>(state, 222, [](CWtSheetDoc& d) {
    d.m_strFrom = "0101";
    d.m_strTo = "1231";
  });
}
BENCHMARK(BM_FeeDetailSheetOfTheYear)->Unit(benchmark::kMillisecond);

void BM_FeeDetailSheetOfTheYearWithTotalsIndexInstead(benchmark::State& state) {
  OpenList<CWtSheetDoc>(
      state, 222,
      [](CWtSheetDoc& d) {
        d.m_strFrom = "0101";
        d.m_strTo = "1231";
      },
      ListsFileWithTotalsIndexInstead());
}
BENCHMARK(BM_FeeDetailSheetOfTheYearWithTotalsIndexInstead)->Unit(benchmark::kMillisecond);

void BM_FeeCustomerLedger(benchmark::State& state) {
  OpenList<CWtBookDoc>(state, 221, [](CWtBookDoc& d) { d.m_customer.m_sKno = "054321"; });
}
BENCHMARK(BM_FeeCustomerLedger)->Unit(benchmark::kMillisecond);

void BM_FeeWtyOverTheYear(benchmark::State& state) {
  const QString path = ListsFile();
  BenchApp app;
  CCaculateChild calc;
  calc.m_varTable.Add(CKvFormulaVar("#z", "\"" + path + "\"", CKvFormulaVar::TYPE_TEXT, ""));
  calc.Prepare();
  QString result;
  int type = 0;
  for (auto _ : state) {
    if (!calc.Calculate(result, type, "wty(,,,\"2026\")")) {
      state.SkipWithError("wty failed");
      return;
    }
  }
  state.counters["sum"] = result.toDouble();
}
BENCHMARK(BM_FeeWtyOverTheYear)->Unit(benchmark::kMillisecond);

// The yardsticks, run bare on the engine's own connection (prepared once):
// the statement wty(,,,"2026") runs (over the payments by day), the same
// sum over the payments through the totals index of the file as it was
// before, and straight through the table.
void BareYearSum(benchmark::State& state, const char* from, const QString& path = ListsFile()) {
  kvbench::RawConnection raw;
  if (!raw.Open(path)) {
    state.SkipWithError(raw.Error());
    return;
  }
  const QByteArray sql =
      kvjet::Translate(QStringLiteral("Select iif(Count(*)>0,Sum(MY),0) From %1 Where T>='2026' And T<'2027'")
                           .arg(QLatin1String(from)))
          .toUtf8();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(raw.Db(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(raw.Db()));
    return;
  }
  double sum = 0;
  for (auto _ : state) {
    if (sqlite3_step(stmt) != SQLITE_ROW) state.SkipWithError(sqlite3_errmsg(raw.Db()));
    sum = sqlite3_column_double(stmt, 0);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  state.counters["sum"] = sum;
}
void BM_FeeWtyOverTheYearBareQuery(benchmark::State& state) { BareYearSum(state, "kv__PDSDAY"); }
BENCHMARK(BM_FeeWtyOverTheYearBareQuery)->Unit(benchmark::kMillisecond);
void BM_FeeWtyOverTheYearBareTotalsIndex(benchmark::State& state) {
  BareYearSum(state, "PDS", ListsFileWithTotalsIndexInstead());
}
BENCHMARK(BM_FeeWtyOverTheYearBareTotalsIndex)->Unit(benchmark::kMillisecond);
void BM_FeeWtyOverTheYearBareTableScan(benchmark::State& state) { BareYearSum(state, "PDS Not Indexed"); }
BENCHMARK(BM_FeeWtyOverTheYearBareTableScan)->Unit(benchmark::kMillisecond);

}  // namespace

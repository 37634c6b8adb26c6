// A report exchange export of 20 masters of 200 x 20 cells with their 12
// month sub tables each (260 tables), against its yardstick: opening the
// same 260 tables from the yearly file, which the export does once for each
// table before it writes it.
#include <benchmark/benchmark.h>

#include "data/syscsrecord.h"
#include "report/data/qrexchange.h"
#include "report/data/qrfixture.h"
#include "support/testsupport.h"

namespace {

// Both benchmarks work on one yearly file, filled on first use with 20 masters and 12 sub tables
// for each, 20 * (1 + 12) = 260 tables. One copies them all into a new file, the other only loads
// them, and both report tables as items, so their rates can be compared directly.
constexpr int kMasters = 20;
constexpr int kMonths = 12;

struct Fixture {
  QString dir = kvtest::NewTempDir("bench-qrexchange");
  CKvDatabase year;
  KvqrExchangeRows rows;
  Fixture() {
    qrtest::CreateReportFile(&year, dir + "/2026.wtd");
    CKvqrData t = qrtest::MakeTable(200, 20);
    // Column 0 holds a row label and the other cells hold amounts: cell 40 is the label of row 2,
    // cell 41 is 12.5 * 41 = "512.50".
    for (int i = 0; i < t.m_arCell.size(); ++i)
      t.m_arCell[i] = i % 20 == 0 ? QStringLiteral("项目%1").arg(i / 20) : QString::number(12.5 * (i % 977), 'f', 2);
    CKvTransaction trans(&year);
    for (int no = 1; no <= kMasters; ++no) {
      t.m_sNa = t.m_sTableNa = QStringLiteral("表%1").arg(no);
      t.SaveAllToDb(no, QString(), false, &year);
      // The second field repeats the number the table was saved under, the first is that number
      // plus 100. Month 5 of master 3 becomes "103\5" and "3\5".
      rows.append({QString::number(100 + no), QString::number(no), t.m_sNa});
      for (int m = 1; m <= kMonths; ++m) {
        t.WriteSubValues(no, QString::number(m), true, &year);
        rows.append({QStringLiteral("%1\\%2").arg(100 + no).arg(m), QStringLiteral("%1\\%2").arg(no).arg(m), t.m_sNa});
      }
    }
    trans.Commit();
  }
};

// Built on the first call, which both benchmarks make ahead of their loops, so filling the file is
// not timed.
Fixture& Files() {
  static Fixture f;
  return f;
}

void BM_QrExchangeExport(benchmark::State& state) {
  Fixture& f = Files();
  int n = 0;
  for (auto _ : state) {
    // Every run exports into a new file, made untimed, so no export meets tables left by the one
    // before. The destruction of out at the end of the body does count.
    state.PauseTiming();
    const QString path = kvtest::NewTempDir("bench-qrexchange-out") + "/out.qrdata";
    CKvDatabase out;
    qrtest::CreateReportFile(&out, path);
    CreateSysCsTable(&out);
    state.ResumeTiming();
    n = QrCopyReportsToTemp(f.rows, QStringLiteral("东区"), &f.year, &out);
    if (n != f.rows.size()) state.SkipWithError("not every table was exported");
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_QrExchangeExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_QrExchangeOpenEachTable(benchmark::State& state) {
  Fixture& f = Files();
  for (auto _ : state) {
    for (int no = 1; no <= kMasters; ++no) {
      CKvqrData master;
      if (!master.LoadFromDb(no, QString(), false, &f.year)) state.SkipWithError("a master does not open");
      for (int m = 1; m <= kMonths; ++m) {
        CKvqrData sub;
        if (!sub.LoadFromDb(no, QString::number(m), true, &f.year)) state.SkipWithError("a sub table does not open");
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * f.rows.size());
}
BENCHMARK(BM_QrExchangeOpenEachTable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

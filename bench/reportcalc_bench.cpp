// Report calculation at work: a sub table of 10,000 formula cells (200 rows
// x 50 columns: arithmetic, get() of the cell to the left, sum() over a
// block of the same report, iif()) calculated by the calculation dialog
// with its refresh, from opening to the last cell: warm (its texts compiled
// by the runs before), cold (texts never calculated before) and with 10,000
// distinct texts; and one sum() over the largest range a report has,
// 900 x 60 cells.
#include <benchmark/benchmark.h>

#include <memory>

#include "formula/caculatechild.h"
#include "report/data/qrfunctionhost.h"
#include "report/view/kvqrcalcdlg.h"
#include "report/view/kvqrdoc.h"

namespace {

// The report: `distinct` gives every cell a text of its own (10,000 texts,
// else 2,503: the arithmetic cells differ, the other three kinds repeat);
// `salt` > 0 makes every text one never calculated before (each text ends
// in "+<salt>*0", the same values).
std::unique_ptr<CKvqrDoc> MakeFormulaReport(bool distinct, int salt) {
  auto doc = std::make_unique<CKvqrDoc>();
  doc->m_bAutoDelete = false;
  CKvqrData& d = doc->m_qrData;
  const int rows = 200, cols = 50;
  d.m_nRowNum = rows;
  d.m_nColNum = cols;
  d.m_arColWidth = QList<int>(cols, 250);
  d.m_arRowHeight = QList<int>(rows, 60);
  d.m_arNumFormat = QList<KvqrPair>(rows * cols, KvqrPair{2, 2});
  const QString sep(QChar(1));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int cell = r * cols + c;
      QString f;
      switch (cell % 4) {
        case 0: f = QStringLiteral("%1*1.5+%2/4").arg(r + 1).arg(c); break;
        case 1: f = QStringLiteral("get(char(col()-1)+row())+1"); break;
        case 2: f = QStringLiteral("sum(\"A1:E5\")"); break;
        default: f = QStringLiteral("iif(col()>25,row()*2,get(\"A1\"))"); break;
      }
      if (distinct && cell % 4 != 0) f += QStringLiteral("+%1*0").arg(cell);
      if (salt > 0) f += QStringLiteral("+%1*0").arg(salt);
      d.m_arCell.append(sep + f + sep + sep + QString::number(r));
    }
  doc->m_bSubTable = true;
  doc->m_bDatabase = true;
  doc->m_nTableNo = 7;
  doc->m_strSubNo = QStringLiteral("3");
  return doc;
}

CKvqrDoc* FormulaReport() {
  static CKvqrDoc* doc = MakeFormulaReport(false, 0).release();  // lives to the end of the process
  return doc;
}

// From opening the dialog to the last cell; false when it did not finish.
bool Calculate(CKvqrDoc* doc, int* pRefreshes) {
  CKvqrCalcDlg dlg(doc);
  dlg.OnInitDialog();
  dlg.OnOK();  // "开始": runs every cell
  *pRefreshes = dlg.RefreshCount();
  benchmark::DoNotOptimize(dlg.Runner().Values());
  return dlg.Runner().IsDone();
}

void LabelValues(benchmark::State& state, CKvqrDoc* doc) {
  CKvqrCalcDlg check(doc);
  check.OnInitDialog();
  check.OnOK();
  const QStringList v = check.Runner().Values();
  state.SetLabel((v[0] + " " + v[1] + " " + v[2] + " " + v[3] + " " + v[9999]).toStdString());
}

// The same report calculated again and again (its texts compiled once).
void CalculateWarm(benchmark::State& state, CKvqrDoc* doc, int texts) {
  int refreshes = 0;
  for (auto _ : state)
    if (!Calculate(doc, &refreshes)) state.SkipWithError("the calculation did not finish");
  LabelValues(state, doc);
  state.counters["refreshes"] = refreshes;
  state.counters["cells"] = 10000;
  state.counters["texts"] = texts;
}

// Warm: the same report again and again, its 2,503 texts compiled once.
void BM_CalculateReport10000Cells(benchmark::State& state) {
  qrtest::FunctionHost host;
  CalculateWarm(state, FormulaReport(), 2503);
}
BENCHMARK(BM_CalculateReport10000Cells)->Unit(benchmark::kMillisecond);

// Cold: each run a report whose texts were never calculated (argument 0:
// the 2,503 texts above, 1: 10,000 distinct texts), made untimed.
void BM_CalculateReport10000CellsCold(benchmark::State& state) {
  qrtest::FunctionHost host;
  const bool distinct = state.range(0) != 0;
  static int salt = 0;
  int refreshes = 0;
  std::unique_ptr<CKvqrDoc> doc;
  for (auto _ : state) {
    state.PauseTiming();
    doc = MakeFormulaReport(distinct, ++salt);
    state.ResumeTiming();
    if (!Calculate(doc.get(), &refreshes)) state.SkipWithError("the calculation did not finish");
  }
  LabelValues(state, doc.get());
  state.counters["refreshes"] = refreshes;
  state.counters["cells"] = 10000;
  state.counters["texts"] = distinct ? 10000 : 2503;
}
BENCHMARK(BM_CalculateReport10000CellsCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 10,000 distinct texts, the same report again and again.
void BM_CalculateReport10000DistinctTexts(benchmark::State& state) {
  qrtest::FunctionHost host;
  static CKvqrDoc* doc = MakeFormulaReport(true, 0).release();
  CalculateWarm(state, doc, 10000);
}
BENCHMARK(BM_CalculateReport10000DistinctTexts)->Unit(benchmark::kMillisecond);

void BM_SumOver900x60(benchmark::State& state) {
  qrtest::FunctionHost host;
  QStringList cells;
  cells.reserve(900 * 60);
  for (int i = 0; i < 900 * 60; ++i) cells.append(QString::number(i % 1000) + QStringLiteral(".25"));
  CCaculateChild calc;
  calc.m_grdDefault.Assign(QStringLiteral("/data/2026.wtd/7/3"), 900, 60, cells);
  QString result;
  int type = 0;
  for (auto _ : state) {
    if (!calc.Calculate(result, type, QStringLiteral("sum(\"A1:BH900\")"))) state.SkipWithError("sum failed");
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(result.toStdString());
}
BENCHMARK(BM_SumOver900x60)->Unit(benchmark::kMillisecond);

}  // namespace

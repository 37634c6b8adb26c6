// Report calculation at work: a sub table of 10,000 formula cells (200 rows
// x 50 columns: arithmetic, get() of the cell to the left, sum() over a
// block of the same report, iif()) calculated by the calculation dialog
// with its refresh, from opening to the last cell; and one sum() over the
// largest range a report has, 900 x 60 cells.
#include <benchmark/benchmark.h>

#include "formula/caculatechild.h"
#include "report/data/qrfunctionhost.h"
#include "report/view/kvqrcalcdlg.h"
#include "report/view/kvqrdoc.h"

namespace {

CKvqrDoc* FormulaReport() {
  static CKvqrDoc* doc = [] {
    auto* doc = new CKvqrDoc;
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
        QString f;
        switch ((r * cols + c) % 4) {
          case 0: f = QStringLiteral("%1*1.5+%2/4").arg(r + 1).arg(c); break;
          case 1: f = QStringLiteral("get(char(col()-1)+row())+1"); break;
          case 2: f = QStringLiteral("sum(\"A1:E5\")"); break;
          default: f = QStringLiteral("iif(col()>25,row()*2,get(\"A1\"))"); break;
        }
        d.m_arCell.append(sep + f + sep + sep + QString::number(r));
      }
    doc->m_bSubTable = true;
    doc->m_bDatabase = true;
    doc->m_nTableNo = 7;
    doc->m_strSubNo = QStringLiteral("3");
    return doc;
  }();
  return doc;
}

void BM_CalculateReport10000Cells(benchmark::State& state) {
  qrtest::FunctionHost host;
  CKvqrDoc* doc = FormulaReport();
  int refreshes = 0;
  for (auto _ : state) {
    CKvqrCalcDlg dlg(doc);
    dlg.OnInitDialog();
    dlg.OnOK();  // "开始": runs every cell
    if (!dlg.Runner().IsDone()) state.SkipWithError("the calculation did not finish");
    refreshes = dlg.RefreshCount();
    benchmark::DoNotOptimize(dlg.Runner().Values());
  }
  CKvqrCalcDlg check(doc);
  check.OnInitDialog();
  check.OnOK();
  const QStringList v = check.Runner().Values();
  state.SetLabel((v[0] + " " + v[1] + " " + v[2] + " " + v[3] + " " + v[9999]).toStdString());
  state.counters["refreshes"] = refreshes;
  state.counters["cells"] = 10000;
}
BENCHMARK(BM_CalculateReport10000Cells)->Unit(benchmark::kMillisecond);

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

// Printing a list of 100,000 rows of four columns to PDF with the default
// list print format: 27 rows on each A4 page, 3,704 pages (--full; a tenth
// by default).
#include <benchmark/benchmark.h>

#include "benchsize.h"

#include <QFile>

#include <vector>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "support/testsupport.h"
#include "ui/kvlistctrl.h"
#include "ui/kvlistprint.h"
#include "ui/kvprinterpaper.h"

namespace {

// A function rather than a constant, because main sets the size flag only after static
// initialisation; a constant would be fixed before --full is read.
int Rows() { return kvbench::Scaled(100000); }

void BM_PrintListToPdf(benchmark::State& state) {
  const QString dir = kvtest::NewTempDir("bench_listprint");
  CKvDatabase db;
  if (!CreateDataFile(&db, dir + "/2026.wtd")) {
    state.SkipWithError("no data file");
    return;
  }
  CreateSysCsTable(&db);

  static const char* const surnames[] = {"张", "李", "赵", "刘", "陈", "杨", "黄", "周"};
  static const char* const given[] = {"三", "四", "明", "华", "军", "芳", "强", "丽", "静"};
  CKvListCtrl list;
  list.InsertColumns({70, 90, 200, 90}, {QStringLiteral("户号"), QStringLiteral("姓名"), QStringLiteral("地址"),
                                          QStringLiteral("月费")});
  std::vector<CKvListModel::Row> rows;
  rows.reserve(Rows());
  // The three name indexes count like digits (8 × 9 × 9), so names repeat only after 648 rows; i =
  // 100 picks entries 4, 3 and 1, giving 陈华四.
  for (int i = 0; i < Rows(); ++i) {
    CKvListModel::Row r;
    r.texts = {QString::number(100000 + i),
               QString::fromUtf8(surnames[i % 8]) + QString::fromUtf8(given[(i / 8) % 9]) +
                   QString::fromUtf8(given[(i / 72) % 9]),
               QStringLiteral("幸福路%1号%2单元").arg(i % 500 + 1).arg(i % 7 + 1),
               QStringLiteral("%1.00").arg(20 + i % 80)};
    rows.push_back(std::move(r));
  }
  list.SetRows(std::move(rows));

  const QString pdf = dir + "/list.pdf";
  // The printer choice is shared by the whole process, hence the Reset at the end, before other
  // benchmarks print.
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  // Rounds up: 10,000 rows give 9999 / 27 + 1 = 371 pages. The count is computed, not read back
  // from the print job, so a format with other than 27 rows a page needs this number changed.
  const int pages = (Rows() - 1) / 27 + 1;
  for (auto _ : state) {
    if (!KvPrintList(&list, db.GetName(), 1, QStringLiteral("收费户名单"), ID_FILE_PRINT_DIRECT))
      state.SkipWithError("printing failed");
  }
  state.counters["pages"] = pages;
  // With UseRealTime the rate divides by wall-clock time, file writing included.
  state.counters["pages/s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["PDF MB"] = double(QFile(pdf).size()) / 1e6;
  CKvAppPrinter::Instance().Reset();
}
BENCHMARK(BM_PrintListToPdf)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

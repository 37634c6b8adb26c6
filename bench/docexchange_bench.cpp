// A table form leaving the program: 100,000 rows written as GBK text and as
// a workbook laid out like the printed form; and the operation log: a task
// of 100,000 entries read into the log document and shown by its view.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>

#include <memory>

#include "app/kvlogtask.h"
#include "paymentsdoc.h"
#include "app/kvwtapp.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "forms/kvdocexchange.h"
#include "forms/kvlogdoc.h"
#include "support/testsupport.h"
#include "ui/kvprintformat.h"

namespace {

using benchdocs::MakePaymentsDoc;

// The exported form also carries a print field under the table.
std::unique_ptr<benchdocs::PaymentsDoc> MakeDoc(int rows) {
  auto doc = MakePaymentsDoc(rows);
  CFormHeadNote n;
  n.Set(1, 0, 80, 0, 0, QStringLiteral("制表前导"), QStringLiteral("制表："));
  doc->m_define.m_notes.append(n);
  return doc;
}

void BM_DocExportText(benchmark::State& state) {
  auto doc = MakeDoc(int(state.range(0)));
  const QString file = kvtest::NewTempDir("bench_doctext") + "/form.txt";
  for (auto _ : state)
    if (!KvExportDocText(doc.get(), file)) state.SkipWithError("not written");
  state.counters["rows"] = double(state.range(0));
  state.counters["MB"] = double(QFile(file).size()) / 1e6;
}
BENCHMARK(BM_DocExportText)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_DocExportXlsx(benchmark::State& state) {
  auto doc = MakeDoc(int(state.range(0)));
  const QString file = kvtest::NewTempDir("bench_docxlsx") + "/form.xlsx";
  CKvPrintFormat format;
  format.FieldWidths = {8, 10, 6, 12, 10};
  KvDocSheetLayout layout = KvDefaultSheetLayout(doc.get());
  layout.nTotalRows = 1;
  for (auto _ : state)
    if (!KvExportDocExcel(doc.get(), file, format, layout)) state.SkipWithError("not written");
  state.counters["rows"] = double(state.range(0));
  state.counters["MB"] = double(QFile(file).size()) / 1e6;
}
BENCHMARK(BM_DocExportXlsx)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A log task of `entries` entries, read into the log document (the default
// form stored in a yearly file first) and shown by the log view.
void BM_LogDocumentLoad(benchmark::State& state) {
  const int entries = int(state.range(0));
  const QString dir = kvtest::NewTempDir("bench_logdoc");
  CKvwtApp maker;
  maker.InitProductIdentity();
  CKvDatabase year, log;
  if (!CreateDataFile(&year, dir + "/2026.wtd") || !CreateDataFile(&log, dir + "/2026_wtd.slg")) {
    state.SkipWithError("no data files");
    return;
  }
  maker.CreateSystemTables(&year);
  CKvLogTask::CreateLogTables(&log);
  {
    CKvTransaction trans(&log);
    log.Execute("Insert Into KvTask(nTask,nThreadID,sT1,sT2,sComputer,sUser) Values(1,1,'20260301080000','','pc','u')");
    CKvBulkInsert insert(&log, "Insert Into KvLog(nTask,sOp,sT,nTaskID,sNote) Values(1,?,?,?,?)");
    for (int i = 0; i < entries; ++i) {
      insert.BindText(0, QStringLiteral("管理员(101)"));
      insert.BindText(1, QStringLiteral("2026030108%1").arg(i % 6000, 4, 10, QLatin1Char('0')));
      insert.BindLong(2, 12 + i % 3);
      insert.BindText(3, QStringLiteral("打开文档：收费明细表%1").arg(i));
      insert.Insert();
    }
    trans.Commit();
  }
  int rows = 0;
  for (auto _ : state) {
    CKvLogDoc doc;
    doc.m_bAutoDelete = false;
    doc.m_pDb = &year;
    doc.m_nModuleId = 990;
    doc.m_task.nTask = 1;
    doc.BuildColumns();
    doc.LoadRowsFrom(&log);
    CKvLogView view;
    doc.AddView(&view);
    view.resize(1000, 700);
    view.OnInitialUpdate();
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    view.viewport()->render(&image);
    rows = int(doc.m_rows.size());
    doc.RemoveView(&view);
  }
  if (rows != entries) state.SkipWithError("rows missing");
  state.counters["rows"] = rows;
}
BENCHMARK(BM_LogDocumentLoad)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

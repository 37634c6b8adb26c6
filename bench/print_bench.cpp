// Printing a positioned layout to PDF: 100 pages of 30 items each, the way
// receipts and table forms print through the print engine.
#include <benchmark/benchmark.h>

#include <QFile>

#include "support/testsupport.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvprintjob.h"

namespace {

// One job object carries 30 item templates, and each timed iteration prints them on every page to
// the same PDF path. The layout and the PDF selection must be in place before the loop, because
// Print takes both as it finds them. The printer object is shared through Instance(), so it is
// reset once the file size has been read.
class PagedLayoutJob : public CKvPrintJob {
 public:
  int pages = 100;

  bool OnPreparePrinting(CKvPrintInfo* pInfo) override {
    PAPER_SPEC spec;
    spec[0] = m_nPaperWidth;
    spec[1] = m_nPaperLength;
    spec[4] = spec[5] = spec[6] = spec[7] = -1;
    if (!KvPreparePrinterPaper(&spec, nullptr)) return false;
    pInfo->SetMinPage(1);
    pInfo->SetMaxPage(pages);
    return DoPreparePrinting(pInfo);
  }
  void OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo) override {
    // The item is a copy, so the page's text never gets back into m_items and the templates stay
    // the same for the next page and the next run.
    for (CKvPrintItem item : m_items) {
      item.Text = QStringLiteral("第%1页 项%2 收款金额 1,234.56").arg(pInfo->m_nCurPage).arg(item.Kind);
      DrawPrintItem(pDC, item);
    }
  }
};

void BM_PrintLayoutToPdf(benchmark::State& state) {
  const QString path = kvtest::NewTempDir("bench_print") + "/layout.pdf";
  static const char* const kFaces[] = {"宋体", "黑体", "楷体_GB2312"};
  PagedLayoutJob job;
  for (int i = 0; i < 30; ++i) {
    CKvPrintItem item;
    item.Kind = i + 1;
    // Two columns of 15 lines: item 0 lands at 100,100, item 1 at 1100,100 and item 29 at
    // 1100,2620.
    item.X = 100 + (i % 2) * 1000;
    item.Y = 100 + (i / 2) * 180;
    item.Height = 12 + i % 4;
    item.Face = QString::fromUtf8(kFaces[i % 3]);
    item.WrapWidth = i % 5 == 0 ? 16 : 0;
    job.m_items.append(item);
  }
  CKvAppPrinter::Instance().SelectPdfFile(path);
  for (auto _ : state) {
    if (!job.Print(ID_FILE_PRINT_DIRECT)) state.SkipWithError("printing failed");
  }
  state.counters["pages/s"] =
      benchmark::Counter(double(job.pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["PDF bytes"] = double(QFile(path).size());
  CKvAppPrinter::Instance().Reset();
}
BENCHMARK(BM_PrintLayoutToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A table-form view over a document of 100,000 rows with two total rows
// (the page's own sum and the running total on paper, one total of all rows
// on the screen): a repaint after scrolling, and printing the whole document
// to PDF. The totals are kept per document version and page, so a repaint
// adds nothing up and printing adds every row once for the page sums and
// once for the running totals, whatever the page count. The printing runs
// at a tenth of its argument's rows unless --full.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include <memory>

#include "benchsize.h"
#include "forms/kvdoc.h"
#include "forms/kvforthview.h"
#include "paymentsdoc.h"
#include "res/kvresid.h"
#include "support/testsupport.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"

namespace {

class BenchView : public CForthView {
 public:
  void InitLayout() override {
    m_nFormFootRows = 2;
    CForthView::InitLayout();
  }
};

using BenchDoc = benchdocs::PaymentsDoc;

// Under form number 501, with a formula entry per column and the page-number
// field "#pp/#pt" in the foot.
std::unique_ptr<BenchDoc> MakeDoc(int rows) {
  auto doc = benchdocs::MakePaymentsDoc(rows);
  CFormDefine& d = doc->m_define;
  d.nFlag = 501;
  const QStringList& titles = benchdocs::PaymentTitles();
  for (int i = 0; i < titles.size(); ++i) {
    CFormFormula f;
    f.Set(101 + i, 1010, 0, 2, titles[i]);
    d.m_columns.append(f);
  }
  CFormHeadNote n;
  n.Set(1, 0, 1080, 1, 0, QStringLiteral("页码"), QStringLiteral("#pp/#pt"));
  d.m_notes.append(n);
  return doc;
}

struct Fixture {
  explicit Fixture(int rows) : doc(MakeDoc(rows)) {
    doc->AddView(&view);
    view.resize(1000, 700);
    view.OnInitialUpdate();
  }
  ~Fixture() { doc->RemoveView(&view); }
  std::unique_ptr<BenchDoc> doc;
  BenchView view;
};

void BM_FormTotalsRepaintAfterScroll(benchmark::State& state) {
  const int rows = int(state.range(0));
  Fixture f(rows);
  QImage image(f.view.viewport()->size(), QImage::Format_RGB32);
  f.view.viewport()->render(&image);  // the first paint adds the totals up
  const qint64 addedFirst = f.view.Totals().RowsAdded();
  int position = 0;
  for (auto _ : state) {
    position = (position + 7919) % rows;
    f.view.ScrollRows(CKvFormGrid::SB_THUMBPOSITION, position);
    f.view.viewport()->render(&image);
  }
  if (f.view.Totals().RowsAdded() != addedFirst) state.SkipWithError("a repaint added the rows up again");
  state.counters["rows"] = rows;
  state.counters["rows added per repaint"] =
      double(f.view.Totals().RowsAdded() - addedFirst) / std::max<int64_t>(1, state.iterations());
}
BENCHMARK(BM_FormTotalsRepaintAfterScroll)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FormTotalsPrintToPdf(benchmark::State& state) {
  const int rows = kvbench::Scaled(int(state.range(0)));  // the argument is the full size
  Fixture f(rows);
  state.counters["rows"] = rows;
  const QString dir = kvtest::NewTempDir("bench_formprint");
  const QString pdf = dir + "/form.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  int pages = 0;
  for (auto _ : state) {
    f.view.Totals().Invalidate();
    if (!f.view.Print(ID_FILE_PRINT_DIRECT)) state.SkipWithError("printing failed");
    pages = f.view.GetPageCount(true);
  }
  state.counters["pages"] = pages;
  state.counters["pages/s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["rows added / rows"] = double(f.view.Totals().RowsAdded()) / rows / state.iterations();
  state.counters["PDF MB"] = double(QFile(pdf).size()) / 1e6;
  CKvAppPrinter::Instance().Reset();
}
BENCHMARK(BM_FormTotalsPrintToPdf)
    ->Arg(25000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The same pages painted onto an image of the paper instead of a PDF: the
// view's own cost per page, apart from the PDF writer's.
void BM_FormTotalsPaintPrintedPages(benchmark::State& state) {
  const int rows = kvbench::Scaled(int(state.range(0)));  // the argument is the full size
  Fixture f(rows);
  state.counters["rows"] = rows;
  QImage image(1240, 1754, QImage::Format_RGB32);  // A4 at 150 dpi
  image.setDotsPerMeterX(5906);
  image.setDotsPerMeterY(5906);
  QPainter painter(&image);
  const KvPageMetrics metrics = KvPageMetrics::OfPaper(&image);
  f.view.SetPrinterScales(metrics);
  const int pages = f.view.GetPageCount(true);
  if (pages <= 0) state.SkipWithError("no page fits");
  for (auto _ : state) {
    f.view.Totals().Invalidate();
    for (int page = 1; page <= pages; ++page) {
      CKvPrintDC dc(&painter, metrics);
      f.view.PrintPage(&dc, page);
    }
  }
  state.counters["pages"] = pages;
  state.counters["pages/s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormTotalsPaintPrintedPages)
    ->Arg(25000)
    ->Arg(100000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

// Formatting the whole of the largest report (900 rows x 60 columns, the
// whole table selected): a number format, and every border line with the
// background, each written into every cell with its undo record; and
// reading the lines of the selection as the border commands do first.
// Each step alternates between two settings, so every cell changes.
// Run alone (--benchmark_filter=ReportNumberFormat|ReportAllBorders|ReportReadBorders).
#include <benchmark/benchmark.h>

#include "report/view/kvqrdoc.h"

namespace {

CKvqrDoc* WholeReport() {
  static CKvqrDoc* doc = [] {
    auto* doc = new CKvqrDoc;
    doc->m_bAutoDelete = false;
    CKvqrData& d = doc->m_qrData;
    const int cols = CKvqrData::kMaxCols, rows = CKvqrData::kMaxRows;
    d.m_nColNum = cols;
    d.m_nRowNum = rows;
    const int cells = cols * rows, nodes = (cols + 1) * (rows + 1);
    d.m_arColWidth = QList<int>(cols, 300);
    d.m_arRowHeight = QList<int>(rows, 70);
    d.m_arCell = QStringList(cells, QStringLiteral("1234.5"));
    d.m_arBkColor = QList<KvColorRef>(cells, 0xFFFFFF);
    d.m_arAlign = QList<KvqrPair>(cells, KvqrPair{0, 0});
    d.m_arSpanStart = QList<KvqrPair>(cells, KvqrPair{0, 0});
    d.m_arSpanEnd = QList<KvqrPair>(cells, KvqrPair{0, 0});
    d.m_arNumFormat = QList<KvqrPair>(cells, KvqrPair{2, 2});
    d.m_arLineStyle = QList<KvqrPair>(nodes, KvqrPair{1, 1});
    d.m_arLineColor = QList<KvqrColorPair>(nodes, KvqrColorPair{0xC0C0C0, 0xC0C0C0});
    d.m_nSelMode = 2;
    d.m_nSelAnchorCol = d.m_nSelAnchorRow = 0;
    d.m_nSelEndCol = cols - 1;
    d.m_nSelEndRow = rows - 1;
    return doc;
  }();
  return doc;
}

CKvqrDoc::BorderSet AllLines(bool thick) {
  CKvqrDoc::BorderSet b;
  for (int e = 0; e < 4; ++e) {
    b.edgeStyle[e] = thick ? 2 : 1;
    b.edgeColor[e] = thick ? 0 : 0xFF;
    b.edgeStyleSet[e] = b.edgeColorSet[e] = true;
  }
  b.innerStyle = thick ? 3 : 1;
  b.innerColor = thick ? 0xFF0000 : 0;
  b.back = thick ? 0xC0FFFF : 0xFFFFFF;
  b.innerStyleSet = b.innerColorSet = b.backSet = true;
  return b;
}

void BM_ReportNumberFormatWholeTable(benchmark::State& state) {
  CKvqrDoc* doc = WholeReport();
  for (auto _ : state) {
    const bool odd = doc->m_qrData.m_arNumFormat[0].first == 2;
    CKvqrUndoRec rec;
    rec.nKind = UNDO_NUMFORMAT;
    rec.text = doc->ApplyNumFormat(odd ? 0 : 2, odd ? 6 : 2, true);
    if (rec.text.isEmpty()) state.SkipWithError("nothing changed");
    doc->PushUndoRecord(rec, true, true, true);
  }
}
BENCHMARK(BM_ReportNumberFormatWholeTable)->Unit(benchmark::kMillisecond);

void BM_ReportAllBordersWholeTable(benchmark::State& state) {
  CKvqrDoc* doc = WholeReport();
  for (auto _ : state) {
    const bool odd = doc->m_qrData.m_arLineStyle[0].first != 2;
    if (!doc->ApplyBordersRecorded(AllLines(odd))) state.SkipWithError("nothing changed");
  }
}
BENCHMARK(BM_ReportAllBordersWholeTable)->Unit(benchmark::kMillisecond);

void BM_ReportReadBordersWholeTable(benchmark::State& state) {
  CKvqrDoc* doc = WholeReport();
  CKvqrDoc::BorderSet b;
  for (auto _ : state) benchmark::DoNotOptimize(doc->GetSelectionBorders(&b));
}
BENCHMARK(BM_ReportReadBordersWholeTable)->Unit(benchmark::kMillisecond);

}  // namespace

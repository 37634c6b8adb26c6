#pragma once
// A report sheet in a window for the view tests: the table the sheet tests
// build and a document with one sheet view on it for a test's life.
#include <QApplication>
#include <QSize>
#include <functional>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"

namespace qrtest {

// The text of the cell in column `col`, row `row`.
using SheetText = std::function<QString(int col, int row)>;

// Makes `d` a table of cols x rows: columns 300 wide and rows 70 high (113
// and 26 pixels at 100 %), every cell holding text(col, row), or empty
// without a text. The rest of the table stays as it was.
inline void FillSheet(CKvqrData& d, int cols, int rows, const SheetText& text = {}) {
  d.m_nColNum = cols;
  d.m_nRowNum = rows;
  d.m_arColWidth = QList<int>(cols, 300);
  d.m_arRowHeight = QList<int>(rows, 70);
  d.m_arCell = QStringList(qsizetype(cols) * rows, QString());
  if (!text) return;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) d.m_arCell[qsizetype(r) * cols + c] = text(c, r);
}

// Gives every node and cell of the table in `d` its own entry: thin grey
// lines, white backgrounds, no alignment, no spans and two decimals.
inline void FillSheetGrid(CKvqrData& d) {
  const qsizetype cells = qsizetype(d.m_nColNum) * d.m_nRowNum;
  const qsizetype nodes = qsizetype(d.m_nColNum + 1) * (d.m_nRowNum + 1);
  d.m_arLineStyle = QList<KvqrPair>(nodes, KvqrPair{1, 1});
  d.m_arLineColor = QList<KvqrColorPair>(nodes, KvqrColorPair{0xC0C0C0, 0xC0C0C0});
  d.m_arBkColor = QList<KvColorRef>(cells, 0xFFFFFF);
  d.m_arAlign = d.m_arSpanStart = d.m_arSpanEnd = QList<KvqrPair>(cells, KvqrPair{0, 0});
  d.m_arNumFormat = QList<KvqrPair>(cells, KvqrPair{2, 2});
}

// A report document, kept by the fixture, with one sheet view on it; the
// table is filled by the constructor or by the fixture deriving from it.
struct SheetWindow {
  static constexpr QSize kWindow{400, 300};

  CKvqrDoc* doc = new CKvqrDoc;
  CKvqrView view;
  CKvqrData& d = doc->m_qrData;

  SheetWindow() { Attach(); }
  SheetWindow(int cols, int rows, const SheetText& text = {}) {
    FillSheet(d, cols, rows, text);
    Attach();
  }
  ~SheetWindow() {
    doc->RemoveView(&view);
    delete doc;
  }
  SheetWindow(const SheetWindow&) = delete;
  SheetWindow& operator=(const SheetWindow&) = delete;

  // Lays the sheet out in a window of `size`, shown with its events handled,
  // or only laid out when not `visible`.
  void Show(QSize size = kWindow, bool visible = true) {
    view.resize(size);
    if (visible) view.show();
    view.OnInitialUpdate();
    if (visible) QApplication::processEvents();
  }

 private:
  void Attach() {
    doc->m_bAutoDelete = false;
    doc->AddView(&view);
  }
};

}  // namespace qrtest

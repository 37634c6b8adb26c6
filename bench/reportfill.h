#pragma once
// The report of the sheet benchmarks at its largest: 900 rows x 60 columns,
// every cell with a text (every other one a number, the others with format
// codes), grid lines on every edge (some thick or dotted), backgrounds,
// alignments and number formats.
#include "report/data/kvqrdata.h"

inline void FillLargeReport(CKvqrData& d) {
  const int cols = CKvqrData::kMaxCols, rows = CKvqrData::kMaxRows;
  d.m_nColNum = cols;
  d.m_nRowNum = rows;
  d.m_arColWidth = QList<int>(cols, 300);
  d.m_arRowHeight = QList<int>(rows, 70);
  const int nodes = (cols + 1) * (rows + 1);
  d.m_arLineStyle = QList<KvqrPair>(nodes, KvqrPair{1, 1});
  d.m_arLineColor = QList<KvqrColorPair>(nodes, KvqrColorPair{0, 0});
  for (int i = 0; i < nodes; i += 7) d.m_arLineStyle[i] = {2, 3};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const int i = r * cols + c;
      d.m_arBkColor.append(i % 5 == 0 ? 0xC0FFFF : 0xFFFFFF);
      d.m_arAlign.append({i % 4, i % 3});
      d.m_arSpanStart.append({c, r});
      d.m_arSpanEnd.append({c, r});
      d.m_arNumFormat.append(c % 2 ? KvqrPair{2, 2} : KvqrPair{-1, 0});
      d.m_arCell.append(c % 2 ? QString::number(r * 1000.5 + c)
                              : QStringLiteral("\x1bG项目\x1bH%1行\x1bQ255\x1c%2").arg(r).arg(c));
    }
}

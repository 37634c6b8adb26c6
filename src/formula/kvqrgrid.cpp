/*
 * Reads a report's cells through the installed report source and keeps them as one row-by-row
 * list, where a cell's index is its column plus the column count times its row. Load picks the way
 * of reading from the extension and hands the result to Assign, which pads the list to rows times
 * columns. CellText and AddValues count on that layout, so the counts and the list must change
 * together.
 */
#include "formula/kvqrgrid.h"

#include <QFileInfo>

#include <climits>
#include <cmath>

#include "formula/kvformulahost.h"
#include "util/kvclock.h"
#include "util/kvpathname.h"
#include "util/kvreporttool.h"
#include "util/numbertext.h"

CKvQrGrid::CKvQrGrid() {
  const QDate today = KvClock::Today();
  m_nYear = today.year();
  m_nMonth = today.month();
  m_nDay = today.day();
}

bool CKvQrGrid::Load(const QString& name) {
  CKvReportSource* source = GetKvReportSource();
  if (!source) return false;
  const QString ext = GetPathExt(name);
  CKvReportCells cells;
  bool ok = false;
  try {
    if (ext == QStringLiteral("QJR") || ext == QStringLiteral("QZN")) {
      ok = QFileInfo(name).isFile() && source->LoadFile(name, cells);
    } else if (ext.isEmpty()) {
      CKvFormulaHost* host = GetKvFormulaHost();
      ok = source->LoadByReportPath(name, host ? host->GetYearDatabase() : nullptr, cells);
    }
  } catch (const std::exception&) {
    ok = false;  // an unreadable report is a report that cannot be loaded
  }
  if (!ok) return false;
  Assign(name, cells.rows, cells.cols, cells.cells);
  return true;
}

void CKvQrGrid::Assign(const QString& name, int rows, int cols, const QStringList& cells) {
  m_bLoaded = true;
  m_strName = name;
  m_nRows = rows;
  m_nCols = cols;
  m_cells = cells;
  // Fewer cells than the counts promise read as empty cells.
  const qsizetype want = qsizetype(qMax(rows, 0)) * qMax(cols, 0);
  // Only grows the list, so that AddValues can index any cell within the counts without a check of
  // its own.
  if (m_cells.size() < want) m_cells.resize(want);
}

void CKvQrGrid::Reset() {
  m_bLoaded = false;
  m_strName.clear();
  m_nRows = 0;
  m_nCols = 0;
  m_cells.clear();
}

QString CKvQrGrid::CellText(int col, int row) const {
  // The column needs its own check: with 4 columns, column 4 of row 0 would give index 4, which is
  // column 0 of row 1.
  if (col < 0 || row < 0 || col >= m_nCols || row >= m_nRows) return QString();
  return m_cells.value(col + m_nCols * row);
}

void CKvQrGrid::StripCellCodes(QString& text) const {
  if (GetPathExt(m_strName) != QStringLiteral("QJR")) return;
  const qsizetype part = text.indexOf(QChar(1));
  if (part >= 0) text.truncate(part);
  int width = INT_MAX;
  CKvReportTool::StripFormatCodes(text, width);
}

void CKvQrGrid::AddValues(const CKvQrGrid& other, const QList<std::pair<int, int>>& pairs, int scale,
                          int decimals) {
  const int rows = qMin(m_nRows, other.m_nRows);
  const int cols = qMin(m_nCols, other.m_nCols);
  // With scale 3 the factor is 0.001, so a cell of 12345 adds 12.345.
  const double factor = std::pow(10.0, -scale);
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      // The two grids may differ in width, so each has its own index: column 1, row 2 is 11 in a
      // five-column `other` but 9 in a four-column target. `pairs` follows the layout of `other`.
      const int from = col + other.m_nCols * row;
      if (from >= pairs.size() || pairs[from].first < 0) continue;
      const QString& add = other.m_cells.at(from);
      if (!IsNumberText(add)) continue;
      const int to = col + m_nCols * row;
      QString& cell = m_cells[to];
      if (!cell.isEmpty() && !IsNumberText(cell)) continue;
      const double sum = TextToDouble(cell) + TextToDouble(add) * factor;
      cell = FormatNumber(sum, 0, 0, decimals, false).remove(u',');
    }
  }
}

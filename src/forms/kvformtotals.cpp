/*
 * Adds up the numeric columns of a document over ranges of rows and turns the sums into the texts
 * of its total rows. KvPlanTotals first decides which ranges a screen or a printed page needs, and
 * KvTotalCaptions names them from the same plan. CKvFormTotals then works in layers on one cached
 * entry per range: DisplayTexts needs TotalRow, TotalRow needs the sums from Find, and Find adds
 * only the rows that no earlier running total covers. Each request passes through CheckVersion, so
 * a changed document empties the cache before anything is read from it.
 */
#include "forms/kvformtotals.h"

#include <algorithm>

#include "forms/kvdoc.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

// More row ranges than a print run of a long document needs (two per page);
// past it the cache starts afresh rather than grow without end.
constexpr size_t kMaxCachedRanges = 16384;

// The visible columns that KvAddRowToTotals adds up.
QList<int> SummedKindOneColumns(CKvDoc* pDoc) {
  QList<int> columns;
  for (int p = 0; p < pDoc->m_nVisibleCols; ++p) {
    const CKvColumn& c = pDoc->GetVisibleColumn(p);
    if (KvIsSummedColumn(c) && c.m_nSum == CKvColumn::kSumDown) columns.append(p);
  }
  return columns;
}

// A row with fewer cells than the document has columns adds nothing for the missing ones. The
// caller must have sized sums to the visible columns, as only the cells are checked here.
void AddRow(CKvDoc* pDoc, int row, const QList<int>& columns, QList<double>& sums) {
  const QStringList& cells = pDoc->GetRow(row);
  for (int p : columns)
    if (p < cells.size()) sums[p] += TextToDouble(cells[p]);
}

}  // namespace

bool KvIsSummedColumn(const CKvColumn& column) {
  return column.IsNumber() || column.m_nKind != CKvColumn::kFixed;
}

int KvAddRowToTotals(CKvDoc* pDoc, int row, QList<double>& sums) {
  const int n = pDoc->m_nVisibleCols;
  if (sums.size() < n) sums.resize(n, 0.0);
  // A row outside the document adds nothing, but sums has been grown by then and the column count
  // is still returned.
  if (row >= 0 && row < pDoc->GetRowCount()) AddRow(pDoc, row, SummedKindOneColumns(pDoc), sums);
  return n;
}

QString KvSumText(double sum) {
  return ReplaceAll(FormatNumber(sum, 0, 0, 6, false), QStringLiteral(","), QString());
}

KvTotalsPlan KvPlanTotals(int rowCount, int totalRows, bool printing, bool perPage, int rowsPerPage,
                          int firstRow) {
  KvTotalsPlan plan;
  if (totalRows <= 0) return plan;
  rowCount = std::max(rowCount, 0);
  plan.bMultiPage = printing && !perPage && rowCount > rowsPerPage;
  plan.end[0] = plan.end[1] = rowCount;
  if (printing) {
    // Sum 1 keeps its start at row 0 and so becomes the running total. With 25 rows, 10 per page,
    // two total rows and firstRow 20, sum 0 covers rows 20 to 24 and sum 1 rows 0 to 24.
    plan.first[0] = firstRow;
    plan.end[0] = plan.end[1] = firstRow + rowsPerPage;
    if (plan.bMultiPage && totalRows == 1) plan.first[0] = 0;
  }
  for (int k = 0; k < 2; ++k) {
    // The last page is usually not full: an end of 30 in a document of 25 rows is cut to 25, and a
    // start past the last row gives an empty range.
    plan.first[k] = std::clamp(plan.first[k], 0, rowCount);
    plan.end[k] = std::clamp(plan.end[k], 0, rowCount);
  }
  plan.nSums = plan.bMultiPage && totalRows >= 2 ? 2 : 1;
  if (plan.nSums == 2) {
    plan.lastTotalRow[0] = 0;
    plan.firstTotalRow[1] = 1;
    plan.lastTotalRow[1] = totalRows - 1;
  } else {
    plan.lastTotalRow[0] = plan.bMultiPage ? 0 : totalRows - 1;
  }
  return plan;
}

// A width of 20 gives (20 - 4) / 3 = 5 spaces, and a width of 7 gives 1.
QString KvTotalCaptionGap(int width) { return width > 6 ? QString((width - 4) / 3, u' ') : QString(); }

QList<KvTotalCaption> KvTotalCaptions(const KvTotalsPlan& plan, int totalRows, int labelWidth) {
  QList<KvTotalCaption> captions;
  if (totalRows <= 0) return captions;
  const QString gap = KvTotalCaptionGap(labelWidth);
  const QString total = QStringLiteral("合") + gap + QStringLiteral("计");
  const QString running = QStringLiteral("累") + gap + QStringLiteral("计");
  if (!plan.bMultiPage) {
    captions.append({0, totalRows - 1, total});
    return captions;
  }
  captions.append({0, 0, totalRows == 1 ? running : total});
  if (totalRows >= 2) captions.append({1, totalRows - 1, running});
  return captions;
}

// ---- CKvFormTotals ----------------------------------------------------------------

CKvFormTotals::CKvFormTotals(CKvDoc* pDoc) : m_pDoc(pDoc) {}

CKvFormTotals::~CKvFormTotals() = default;

void CKvFormTotals::SetDocument(CKvDoc* pDoc) {
  if (pDoc == m_pDoc) return;
  m_pDoc = pDoc;
  Invalidate();
}

void CKvFormTotals::Invalidate() {
  m_entries.clear();
  m_pCalc.reset();
  m_formulaColumns.clear();
  m_formulas.clear();
  m_nFormulasReady = 0;
  m_nVersion = ~quint64(0);
  // No document has -1 rows, so the next CheckVersion finds a difference and takes the values
  // anew.
  m_nRows = -1;
  m_nColumns = -1;
}

// Needs a document to be set. Besides the version it compares the row and column counts, because
// the sums are indexed by visible column and the ranges are cut to the row count.
void CKvFormTotals::CheckVersion() {
  const quint64 version = m_pDoc->GetRowsVersion();
  const int rows = m_pDoc->GetRowCount();
  if (version == m_nVersion && rows == m_nRows && m_pDoc->m_nVisibleCols == m_nColumns) return;
  Invalidate();
  m_nVersion = version;
  m_nRows = rows;
  m_nColumns = m_pDoc->m_nVisibleCols;
}

void CKvFormTotals::AddRows(int from, int to, QList<double>& sums) {
  const QList<int> columns = SummedKindOneColumns(m_pDoc);
  // All rows of a document whose row source sums its columns: none is read.
  if (from == 0 && to == m_nRows && m_nRows > 0 && !columns.isEmpty() &&
      m_pDoc->SumColumnsFromSource(columns, sums))
    return;
  for (int r = from; r < to; ++r) AddRow(m_pDoc, r, columns, sums);
  // Rows summed by the row source have returned above and are not counted.
  m_nRowsAdded += std::max(0, to - from);
}

// The returned reference stays good until the cache is emptied, by a new version, by Invalidate or
// by the limit on ranges. A reversed range is cut to an empty one at first.
CKvFormTotals::Entry& CKvFormTotals::Find(int first, int end) {
  CheckVersion();
  first = std::clamp(first, 0, m_nRows);
  end = std::clamp(end, first, m_nRows);
  const std::pair<int, int> key(first, end);
  if (auto it = m_entries.find(key); it != m_entries.end()) return it->second;
  if (m_entries.size() >= kMaxCachedRanges) m_entries.clear();

  Entry entry;
  entry.sums = QList<double>(m_nColumns, 0.0);
  int from = first;
  if (first == 0) {
    // A running total goes on from the longest one already added up.
    auto it = m_entries.upper_bound(key);
    // With (0,10), (0,20) and (20,30) cached, a request for (0,30) steps back from (20,30) to
    // (0,20), takes its sums and leaves only rows 20 to 29 to add.
    while (it != m_entries.begin()) {
      --it;
      if (it->first.first != 0) continue;
      if (it->first.second <= end) {
        entry.sums = it->second.sums;
        from = it->first.second;
      }
      break;
    }
  }
  AddRows(from, end, entry.sums);
  return m_entries.emplace(key, std::move(entry)).first->second;
}

const QList<double>& CKvFormTotals::Sums(int first, int end) { return Find(first, end).sums; }

const QStringList& CKvFormTotals::TotalRow(int first, int end) {
  Entry& entry = Find(first, end);
  if (entry.hasRow) return entry.row;
  QString state;
  m_pDoc->MakeEmptyRow(entry.row, state);
  // The sums go in before the formulas run, since these are evaluated on the cells of this very
  // row.
  for (int p = 0; p < m_nColumns && p < entry.row.size(); ++p) entry.row[p] = KvSumText(entry.sums[p]);
  if (m_nFormulasReady == 0) {
    // Marked first: a malformed formula is reported in a message box, and a
    // paint while it shows must not prepare (and report) again.
    m_nFormulasReady = -1;
    auto calc = std::make_unique<CCaculateChild>();
    QList<int> columns;
    QStringList formulas;
    if (m_pDoc->PrepareFormulas(calc.get(), columns, formulas)) {
      m_pCalc = std::move(calc);
      m_formulaColumns = columns;
      m_formulas = formulas;
      m_nFormulasReady = 1;
    }
  }
  if (m_nFormulasReady == 1) m_pDoc->CalcRowFormulas(m_pCalc.get(), m_formulaColumns, m_formulas, entry.row);
  for (int p = 0; p < m_nColumns && p < entry.row.size(); ++p)
    if (m_pDoc->GetVisibleColumn(p).m_nSum == CKvColumn::kSumDown) entry.row[p] = KvSumText(entry.sums[p]);
  entry.hasRow = true;
  return entry.row;
}

const QStringList& CKvFormTotals::DisplayTexts(int first, int end) {
  const QStringList& row = TotalRow(first, end);
  // TotalRow has just made this entry, so the second Find is a mere lookup, and row refers to the
  // text list inside it.
  Entry& entry = Find(first, end);
  if (entry.hasDisplay) return entry.display;
  entry.display = QStringList(m_nColumns, QString());
  for (int p = 0; p < m_nColumns && p < row.size(); ++p) {
    const CKvColumn& c = m_pDoc->GetVisibleColumn(p);
    if (!KvIsSummedColumn(c) || c.m_nSum == CKvColumn::kSumNone) continue;
    entry.display[p] = FormatNumber(TextToDouble(row[p]), 0, c.m_nMinDecimals, c.m_nDecimals, false);
  }
  entry.hasDisplay = true;
  return entry.display;
}

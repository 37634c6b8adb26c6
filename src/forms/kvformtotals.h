#pragma once
// Totals of a table-form document, apart from any window: which rows the
// total rows (the FORMFOOT area of a grid view) add up on the screen and on
// a printed page, their captions, and the total rows themselves.
//
// A column is summed when it is numeric or not a fixed column. Its sum kind
// says what its total cell shows: 0 nothing, 1 the sum of the column, any
// other value its own formula evaluated on the total row (so a quotient of
// two summed columns shows the quotient of the sums).
//
// Printed over several pages without the per-page option, one total row
// shows the running total up to the page's end ("累计"); with two or more
// total rows the first shows the page's own rows ("合计") and the rest the
// running total. Otherwise (the screen, one page, per-page sums) every total
// row together shows one total: all rows on the screen, the page's rows on
// paper.
//
// CKvFormTotals keeps what it has added up per document version and per row
// range: a repaint adds up nothing again, and printing page after page adds
// every row once, the running totals included (a running total continues the
// one before it, in the same order of additions as adding from row 0, so it
// is the same number to the last bit).
//
//   CKvFormTotals totals(pDoc);
//   KvTotalsPlan plan = KvPlanTotals(rows, 2, true, false, 10, 20);
//   QStringList page = totals.DisplayTexts(plan.first[0], plan.end[0]);
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>

class CKvDoc;
class CCaculateChild;
struct CKvColumn;

// Whether a column takes part in the totals.
bool KvIsSummedColumn(const CKvColumn& column);

// Adds the summed columns of sum kind 1 of document row `row` to `sums`
// (one entry per visible column, grown as needed); returns the number of
// visible columns. The export adds its totals line with it too.
int KvAddRowToTotals(CKvDoc* pDoc, int row, QList<double>& sums);

// A sum as a total row carries it: up to six decimals, no groups, zero empty.
QString KvSumText(double sum);

// Which rows the total rows add up.
struct KvTotalsPlan {
  // Printed over several pages without per-page sums: row 0 shows sum 0, the
  // rows after it sum 1 (with one total row, sum 0 is the running total).
  bool bMultiPage = false;
  int nSums = 0;         // 0 without total rows, else 1 or 2
  int first[2] = {0, 0}; // rows [first, end) of each sum
  int end[2] = {0, 0};
  // The total rows sum k is drawn across.
  int firstTotalRow[2] = {0, 0};
  int lastTotalRow[2] = {0, 0};
};

// rowCount: the document's rows; totalRows: the FORMFOOT rows; rowsPerPage
// and firstRow: the printed page's (read only when printing).
KvTotalsPlan KvPlanTotals(int rowCount, int totalRows, bool printing, bool perPage, int rowsPerPage,
                          int firstRow);

// One caption of the total rows, centred in the label column across the
// total rows firstRow..lastRow.
struct KvTotalCaption {
  int firstRow = 0;
  int lastRow = 0;
  QString text;
};

// The spaces between "合" or "累" and "计" for a label column `width`
// characters wide: (width - 4) / 3 when it is wider than 6, else none.
QString KvTotalCaptionGap(int width);
// The captions of the plan's total rows, for a label column `labelWidth`
// characters wide; none without total rows.
QList<KvTotalCaption> KvTotalCaptions(const KvTotalsPlan& plan, int totalRows, int labelWidth);

class CKvFormTotals {
 public:
  explicit CKvFormTotals(CKvDoc* pDoc = nullptr);
  ~CKvFormTotals();
  CKvFormTotals(const CKvFormTotals&) = delete;
  CKvFormTotals& operator=(const CKvFormTotals&) = delete;

  void SetDocument(CKvDoc* pDoc);
  CKvDoc* GetDocument() const { return m_pDoc; }
  // Forgets everything added up (the document changed in a way its version
  // does not show).
  void Invalidate();

  // The sums of rows [first, end) (cut to the document's rows), one per
  // visible column; columns not summed with kind 1 stay 0.
  const QList<double>& Sums(int first, int end);
  // The total row of rows [first, end): every visible cell its sum as
  // KvSumText, the document's computed columns evaluated on it, and then the
  // sum-kind-1 columns their own sum again (the plain sum wins).
  const QStringList& TotalRow(int first, int end);
  // What the total cells show: per visible column, for a summed column with
  // a sum kind other than 0, its total row text formatted with the column's
  // decimals (zero empty); "" for every other column.
  const QStringList& DisplayTexts(int first, int end);

  // How many rows were added up since the document was set (a measure of the
  // work the cache saves).
  qint64 RowsAdded() const { return m_nRowsAdded; }

 private:
  struct Entry {
    QList<double> sums;
    QStringList row;
    QStringList display;
    bool hasRow = false;
    bool hasDisplay = false;
  };
  Entry& Find(int first, int end);
  void CheckVersion();
  void AddRows(int from, int to, QList<double>& sums);

  CKvDoc* m_pDoc = nullptr;
  quint64 m_nVersion = ~quint64(0);
  int m_nRows = -1;
  int m_nColumns = -1;
  std::map<std::pair<int, int>, Entry> m_entries;
  // The column formulas, prepared once per version.
  std::unique_ptr<CCaculateChild> m_pCalc;
  QList<int> m_formulaColumns;
  QStringList m_formulas;
  int m_nFormulasReady = 0;  // 0 not prepared, 1 ready, -1 nothing to compute
  qint64 m_nRowsAdded = 0;
};

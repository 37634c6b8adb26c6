/*
 * Evaluates the formulas of the selected report areas cell by cell, without any window. The
 * constructor takes formulas and values from the document; then ShowCell, EvaluateCell and
 * NextCell form the loop that Run repeats and Next performs for a single step. Calculated values
 * go back into the calculator's grid for later formulas to read. A calculation may walk an area
 * again in numbered passes, while an audit walks it once and collects verdict lines. An area index
 * past the last area marks the end.
 */
#include "report/view/kvqrcalcrun.h"

#include <cmath>

#include "data/kvdatabase.h"
#include "formula/caculatechild.h"
#include "formula/kvformulahost.h"
#include "report/view/kvqrdoc.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

QString CellName(int col, int row) { return ColumnIndexToLetters(col) + QString::number(row + 1); }

bool IsBlankFormula(const QString& formula) {
  for (QChar c : formula)
    if (!c.isSpace()) return false;
  return true;
}

// The current area of an area selection, normalised.
KvqrRect CurrentArea(const CKvqrData& d) {
  return {qMin(d.m_nSelAnchorCol, d.m_nSelEndCol), qMin(d.m_nSelAnchorRow, d.m_nSelEndRow),
          qMax(d.m_nSelAnchorCol, d.m_nSelEndCol), qMax(d.m_nSelAnchorRow, d.m_nSelEndRow)};
}

// Normalised and cut to the table; false when nothing of it is left.
bool FitArea(KvqrRect& a, int cols, int rows) {
  // Corners may come in any order. In a table of 4 columns and 6 rows, left 5, top 2, right 3,
  // bottom 9 becomes 3, 2, 3, 5. Columns 6 to 7 give left 6 and right 3, so that area is dropped.
  a = {qMax(0, qMin(a.left, a.right)), qMax(0, qMin(a.top, a.bottom)), qMin(cols - 1, qMax(a.left, a.right)),
       qMin(rows - 1, qMax(a.top, a.bottom))};
  return a.left <= a.right && a.top <= a.bottom;
}

}  // namespace

QString KvqrFormulaReportName(const CKvqrDoc& doc) {
  if (!doc.m_bDatabase) return doc.m_bSubTable ? doc.m_strSubFilePath : doc.m_strFilePath;
  QString file;
  if (CKvFormulaHost* host = GetKvFormulaHost()) file = host->GetYearFilePath();
  if (file.isEmpty() && doc.m_pDb && doc.m_pDb->IsOpen()) file = doc.m_pDb->GetName();
  // Table 12 with the sub number 3\4 ends in /12/3/4.
  QString name = file + u'/' + QString::number(doc.m_nTableNo);
  QString sub = doc.m_strSubNo;
  sub.replace(u'\\', u'/');
  if (!sub.isEmpty()) name += u'/' + sub;
  return name;
}

void KvqrCollectAreas(const CKvqrData& d, QList<KvqrRect>* pAreas, QString* pLabel) {
  QList<KvqrRect> areas;
  const int cols = d.m_nColNum, rows = d.m_nRowNum;
  // A table without columns or rows gives a right or bottom of -1, which FitArea rejects; the
  // runner then has no area and is done at once.
  const KvqrRect whole{0, 0, cols - 1, rows - 1};
  if (d.m_nSelMode == 1) {
    areas.append({d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow});
  } else if (d.m_nSelMode == 2) {
    areas = d.m_arSelAreas;
    areas.append(CurrentArea(d));
  } else {
    areas.append(whole);
  }
  QList<KvqrRect> fitted;
  for (KvqrRect a : areas)
    if (FitArea(a, cols, rows)) fitted.append(a);
  QString label;
  if (fitted.size() > 1) {
    label = QStringLiteral("多区域：共 %1 个区域").arg(fitted.size());
  } else if (fitted.size() == 1) {
    const KvqrRect& a = fitted.first();
    if (a.left == a.right && a.top == a.bottom)
      label = QStringLiteral("单元格：") + CellName(a.left, a.top);
    else
      label = (a == whole ? QStringLiteral("全部") : QStringLiteral("单区域")) +
              QStringLiteral("：%1 至 %2").arg(CellName(a.left, a.top), CellName(a.right, a.bottom));
  }
  if (pAreas) *pAreas = fitted;
  if (pLabel) *pLabel = label;
}

CKvqrCalcRunner::CKvqrCalcRunner(const CKvqrDoc& doc, Mode mode)
    : m_mode(mode), m_calc(std::make_unique<CCaculateChild>()) {
  const CKvqrData& d = doc.m_qrData;
  m_strReportName = KvqrFormulaReportName(doc);
  KvqrCollectAreas(d, &m_areas, &m_strAreaLabel);
  m_nCols = d.m_nColNum;
  m_numFormats = d.m_arNumFormat;
  doc.GetPartTexts(m_formulas, mode == kCalculate ? 1 : 2);
  QStringList values;
  doc.GetPartTexts(values, doc.m_bSubTable ? 3 : 0);
  m_calc->m_grdDefault.Assign(m_strReportName, d.m_nRowNum, d.m_nColNum, values);
  m_calc->m_varTable = d.m_varTable;
  m_calc->m_bComments = true;
  m_calc->m_bPassFilter = mode == kCalculate;
  m_calc->m_nPass = 0;
  m_calc->Prepare();  // a failure shows in the formulas that need it
  StartArea();
  ShowCell();
}

// Defined here because unique_ptr needs the complete CCaculateChild to delete it, and the header
// only declares that class.
CKvqrCalcRunner::~CKvqrCalcRunner() = default;

int CKvqrCalcRunner::Pass() const { return m_calc->m_nPass; }

QString CKvqrCalcRunner::CellName() const { return ::CellName(m_nCol, m_nRow); }

QString CKvqrCalcRunner::Formula() const { return IsDone() ? QString() : m_formulas.value(CellIndex()); }

void CKvqrCalcRunner::SetFormula(const QString& formula) {
  if (!IsDone() && CellIndex() < m_formulas.size()) m_formulas[CellIndex()] = formula;
}

QStringList CKvqrCalcRunner::Values() const { return m_calc->m_grdDefault.m_cells; }

void CKvqrCalcRunner::StartArea() {
  m_calc->m_nPass = 0;
  m_nDone = 0;
  if (IsDone()) {
    m_done.clear();
    return;
  }
  const KvqrRect& a = m_areas[m_nArea];
  // One flag per cell, row by row: B2 to D3 has 3 * 2 = 6. In MarkDone, C3 is then flag (2 - 1) *
  // 3 + (2 - 1) = 4.
  m_done.fill(false, (a.right - a.left + 1) * (a.bottom - a.top + 1));
  m_nCol = a.left;
  m_nRow = a.top;
}

void CKvqrCalcRunner::ShowCell() {
  m_calc->m_nCellCol = m_nCol;
  m_calc->m_nCellRow = m_nRow;
  m_strHint.clear();
  m_strResult.clear();
}

void CKvqrCalcRunner::MarkDone() {
  if (IsDone()) return;
  const KvqrRect& a = m_areas[m_nArea];
  const int i = (m_nRow - a.top) * (a.right - a.left + 1) + (m_nCol - a.left);
  if (i >= 0 && i < m_done.size() && !m_done[i]) {
    m_done[i] = true;
    ++m_nDone;
  }
}

// Decides at the end of an area whether to walk it again. If only a formula of pass 2 is left,
// passes 0 and 1 leave its flag unset, pass 2 sets it and the next area begins. Pass 99 is the
// last, so a formula with a higher number cannot keep the walk going for ever.
bool CKvqrCalcRunner::NextCell() {
  if (IsDone()) return false;
  const KvqrRect& a = m_areas[m_nArea];
  if (++m_nCol > a.right) {
    m_nCol = a.left;
    ++m_nRow;
  }
  if (m_nRow <= a.bottom) return true;
  // The end of a walk over the area.
  if (m_mode == kAudit || m_nDone >= m_done.size() || m_calc->m_nPass >= kMaxPass) {
    ++m_nArea;
    StartArea();
    return !IsDone();
  }
  ++m_calc->m_nPass;
  m_nCol = a.left;
  m_nRow = a.top;
  return true;
}

bool CKvqrCalcRunner::EvaluateCell() {
  m_bStarted = true;
  const bool ok = m_mode == kCalculate ? EvaluateCalcCell() : EvaluateAuditCell();
  m_bLastFailed = !ok;
  return ok;
}

bool CKvqrCalcRunner::EvaluateCalcCell() {
  CCaculateChild& calc = *m_calc;
  calc.m_nFormulaPass = 0;
  m_strResult.clear();
  const QString formula = Formula();
  if (IsBlankFormula(formula)) {
    m_strHint = QStringLiteral("无公式!");
    if (calc.m_nPass == 0) MarkDone();
    return true;
  }
  int type = CCaculate::TYPE_NUMBER;
  QString result;
  const bool ok = calc.Calculate(result, type, formula);
  // Checked before the outcome, so a failure in a formula of another pass is not reported as one.
  if (calc.m_nPass != calc.m_nFormulaPass) return true;  // a formula of another pass
  // A failed formula counts as done too; otherwise it would force walks up to pass 99. Its value
  // in the grid stays as it was.
  MarkDone();
  if (!ok) {
    int code = 0;
    QString message;
    calc.GetErrorInfo(code, message);
    m_strHint = message.isEmpty() ? QStringLiteral("错误!") : message;
    return false;
  }
  m_strHint = QStringLiteral("正确!");
  if (type == CCaculate::TYPE_NUMBER) {
    // A negative minimum counts as 0 and the maximum is never below the minimum: {-1, 2} gives 0
    // to 2 decimals, {3, 1} gives exactly 3.
    const KvqrPair format = m_numFormats.value(CellIndex(), KvqrPair{2, 2});
    const int minDecimals = qMax(0, format.first);
    result = FormatNumber(kvnum::Scan(result), 0, minDecimals, qMax(minDecimals, format.second), false)
                 .remove(u',');
  }
  m_strResult = result;
  // The calculator's current report may share the values: let it go first,
  // so that writing one value does not copy them all.
  if (calc.m_grdCurrent.m_strName == calc.m_grdDefault.m_strName) calc.m_grdCurrent.Reset();
  // Formulas evaluated after this one read the new value, so the order of cells and passes affects
  // the results.
  if (CellIndex() < calc.m_grdDefault.m_cells.size()) calc.m_grdDefault.m_cells[CellIndex()] = result;
  return true;
}

bool CKvqrCalcRunner::EvaluateAuditCell() {
  CCaculateChild& calc = *m_calc;
  // Reset before the early returns, so that a cell without a verdict does not pass for the former
  // line.
  m_nLastLine = -1;
  m_strResult.clear();
  m_strHint.clear();
  const QString formula = Formula();
  if (IsBlankFormula(formula)) return true;
  calc.m_nFormulaPass = 0;
  double value = 0;
  const bool ok = calc.CalculateNumber(value, formula);
  if (calc.m_nFormulaPass != 0) return true;  // the audit has no passes
  KvqrAuditLine line{CellName(), calc.GetNote(), QString(), formula};
  if (!ok) {
    int code = 0;
    QString message;
    calc.GetErrorInfo(code, message);
    line.verdict = QStringLiteral("公式错误：") + message;
  } else {
    // Cut toward zero: 0.7 is false, -1 true.
    line.verdict = std::trunc(value) != 0 ? QStringLiteral("正确!") : QStringLiteral("错误!");
  }
  m_strHint = line.verdict;
  m_nLastLine = -1;
  // A cell evaluated again after a pause, or lying in two areas, replaces its line and keeps its
  // place in the list.
  for (int i = 0; i < m_lines.size(); ++i)
    if (m_lines[i].cell == line.cell) m_nLastLine = i;
  if (m_nLastLine >= 0) {
    m_lines[m_nLastLine] = line;
  } else {
    m_lines.append(line);
    m_nLastLine = static_cast<int>(m_lines.size()) - 1;
  }
  return ok;
}

bool CKvqrCalcRunner::Run(bool bPauseOnError, const std::function<void()>& progress) {
  while (!IsDone()) {
    ShowCell();
    const bool ok = EvaluateCell();
    // Called before the pause check, so the failing cell is reported as well.
    if (progress) progress();
    if (!ok && bPauseOnError) return false;
    NextCell();
  }
  return true;
}

void CKvqrCalcRunner::Next() {
  if (IsDone()) return;
  // A cell passed over counts as dealt with in every pass.
  MarkDone();
  if (!NextCell()) return;
  ShowCell();
  // The outcome is not acted on: the cell stays current even when it fails, and the next Run
  // evaluates it again.
  EvaluateCell();
}

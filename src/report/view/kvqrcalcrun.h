#pragma once
// Report calculation and audit without their dialogs: the areas chosen
// from the selection, a walk over their cells in row order, and each
// cell's formula evaluated by a calculator of its own that reads the
// report's values as they are being calculated.
//
// Calculation evaluates the fetch formulas (part 1) in passes: a formula
// with the prefix "N:" belongs to pass N. Every cell of an area carries a
// done flag, set when the cell has been evaluated in its own pass (or
// passed over by the user); an area is walked again, pass after pass,
// until every flag is set, and at most kMaxPass passes. Audit evaluates
// the audit formulas (part 2) once each, as conditions, and lists a
// verdict per cell.
//
// Nothing reaches the document before Apply: the values and formulas live
// in the runner until the user confirms.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

#include "report/data/kvqrdata.h"

class CCaculateChild;
class CKvqrDoc;

// The name under which a report's own formulas know it: the sub-table file
// for a sub table, else the report file; for a report kept in the data
// file the report path "<yearly file>/<table>/<sub table>".
QString KvqrFormulaReportName(const CKvqrDoc& doc);

// The areas a calculation walks, by the selection mode: the whole table
// (caret only), the current cell (text selected in it), or the further
// areas in their order followed by the current area; normalised and cut to
// the table. The label says which ("全部：A1 至 D9", "单元格：C4", ...).
void KvqrCollectAreas(const CKvqrData& d, QList<KvqrRect>* pAreas, QString* pLabel);

// One line of an audit's list.
struct KvqrAuditLine {
  QString cell;     // "C4"
  QString note;     // the formula's "{...}" note
  QString verdict;  // "正确!", "错误!" or "公式错误：" + the message
  QString formula;
  bool operator==(const KvqrAuditLine&) const = default;
};

class CKvqrCalcRunner {
 public:
  enum Mode { kCalculate, kAudit };
  static constexpr int kMaxPass = 99;

  // Collects the areas and prepares the calculator on the document's
  // present values, formulas and variables.
  explicit CKvqrCalcRunner(const CKvqrDoc& doc, Mode mode = kCalculate);
  ~CKvqrCalcRunner();
  CKvqrCalcRunner(const CKvqrCalcRunner&) = delete;
  CKvqrCalcRunner& operator=(const CKvqrCalcRunner&) = delete;

  Mode GetMode() const { return m_mode; }
  const QString& ReportName() const { return m_strReportName; }
  const QList<KvqrRect>& Areas() const { return m_areas; }
  const QString& AreaLabel() const { return m_strAreaLabel; }

  // Every area walked.
  bool IsDone() const { return m_nArea >= m_areas.size(); }
  // Nothing evaluated yet.
  bool IsStarted() const { return m_bStarted; }
  int CurCol() const { return m_nCol; }
  int CurRow() const { return m_nRow; }
  int CurArea() const { return m_nArea; }
  int Pass() const;
  // "C4" of the current cell.
  QString CellName() const;
  // The formula of the current cell; a correction is kept for Apply.
  QString Formula() const;
  void SetFormula(const QString& formula);
  // What the last evaluation said: the hint (calculation) and the result.
  const QString& Hint() const { return m_strHint; }
  const QString& Result() const { return m_strResult; }
  // Whether the last evaluation failed.
  bool LastFailed() const { return m_bLastFailed; }

  // Evaluates from the current cell on until every area is done or, with
  // bPauseOnError, until a formula fails: the run then stays at that cell,
  // which the next Run evaluates again. `progress` is called after each
  // cell. Returns false when it stopped at a failing cell.
  bool Run(bool bPauseOnError, const std::function<void()>& progress = {});
  // Passes over the current cell (its formula is not evaluated, a
  // correction of it is dropped) and evaluates the next one.
  void Next();

  // Calculation: the values (row major) and the formulas, as they are now.
  QStringList Values() const;
  const QStringList& Formulas() const { return m_formulas; }
  // Audit: the list, one line per audited cell.
  const QList<KvqrAuditLine>& AuditLines() const { return m_lines; }
  // The index of the line the last audit wrote; -1 when it wrote none.
  int LastLine() const { return m_nLastLine; }

 private:
  int CellIndex() const { return m_nRow * m_nCols + m_nCol; }
  void ShowCell();
  bool EvaluateCell();
  bool EvaluateCalcCell();
  bool EvaluateAuditCell();
  // Moves to the next cell to evaluate; false when every area is done.
  bool NextCell();
  void MarkDone();
  void StartArea();

  Mode m_mode;
  std::unique_ptr<CCaculateChild> m_calc;
  QString m_strReportName;
  QList<KvqrRect> m_areas;
  QString m_strAreaLabel;
  int m_nCols = 0;
  QStringList m_formulas;
  QList<KvqrPair> m_numFormats;
  int m_nArea = 0;
  int m_nCol = 0;
  int m_nRow = 0;
  QVector<bool> m_done;  // per cell of the current area
  int m_nDone = 0;
  bool m_bStarted = false;
  bool m_bLastFailed = false;
  QString m_strHint;
  QString m_strResult;
  QList<KvqrAuditLine> m_lines;
  int m_nLastLine = -1;
};

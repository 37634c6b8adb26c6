/*
 * Computes the report functions a formula can call: the cell's position, page placeholders, parts
 * of the report path, a report's catalogue name, single cells, and conditional sums and counts.
 * Evaluate looks the name up in a fixed table and runs its worker, which takes the raw argument
 * text and evaluates the arguments through the calculator it is given. Workers return 1 with the
 * result and its type set, or -1 on failure. They share the calculator's state: the formula's own
 * report, the report selected last, the group position and the error code. SelectReport therefore
 * has to run before the current grid is read.
 */
#include "report/data/qrfunctions.h"

#include <memory>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "formula/caculatechild.h"
#include "formula/kvformulahost.h"
#include "util/kvnumtext.h"
#include "util/kvpathname.h"
#include "util/kvreporttool.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

constexpr int kNumber = CCaculate::TYPE_NUMBER;
constexpr int kText = CCaculate::TYPE_TEXT;

// What trimming removes from an evaluated cell reference or report name.
const QString& TrimSet() {
  static const QString s = QStringLiteral(" \n\t\r");
  return s;
}

// True for an argument left out or holding only blanks and line breaks; the workers then use their
// default instead of evaluating it.
bool IsBlankArg(const QString& text) { return TrimChars(text, TrimSet()).isEmpty(); }

// Stores the error code and gives the workers' failure value, so that a check can fail and leave
// in one return statement.
int Fail(CCaculateChild* pCalc, int code) {
  pCalc->m_nError = code;
  return -1;
}

// Evaluates an argument as a number and takes its integer part; -14 for
// a text.
bool EvalIntArg(CCaculateChild* pCalc, const QString& arg, int& value) {
  QString text;
  int type = kNumber;
  if (!pCalc->CalculateArg(arg, text, &type, false, false)) return false;
  if (type != kNumber) {
    pCalc->m_nError = -14;
    return false;
  }
  value = kvnum::ScanIntInRange(text);
  return true;
}

// Evaluates an argument of any type to its text.
bool EvalTextArg(CCaculateChild* pCalc, const QString& arg, QString& text) {
  int type = kNumber;
  return pCalc->CalculateArg(arg, text, &type, false, false);
}

// A position written as a 1-based decimal number.
int Position(CCaculateChild* pCalc, const QString& args, int zeroBased, QString& result, int& type) {
  // The calculator counts rows and columns from 0, formulas from 1: a stored row of 4 comes out as
  // "5".
  if (!pCalc->CheckArgCount(args, 0)) return -1;
  result = QString::number(zeroBased + 1);
  type = kNumber;
  return 1;
}

bool IsSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// A sub-table number as the catalogue stores it (levels between "\").
QString StoredSubNo(const QString& subNo) {
  // Both separators are accepted in a formula, so "3/2" looks up "3\2".
  QString s = subNo;
  s.replace(u'/', u'\\');
  // In Qt a null string differs from an empty one. A master is looked up with an empty sub-table
  // number, and an SQL NULL would equal no row.
  if (s.isNull()) s = QStringLiteral("");
  return s;
}

// A number text, or the empty text, as get() gives it: up to six
// decimals, no groups, zero as the empty number.
bool CellNumber(const QString& text, QString& out) {
  // Empty text passes on purpose: an empty cell counts as a number, not as a text, so get() can be
  // used on it in arithmetic.
  if (!text.isEmpty() && !IsNumberText(text)) return false;
  out = FormatNumber(kvnum::Scan(text), 0, 0, 6, false).remove(u',');
  return true;
}

struct FunctionEntry {
  const char16_t* name;
  CQrFunctions::Worker worker;
};

// Names are compared exactly, case included. A new function needs an entry here, or Find does not
// know it and Evaluate returns 0.
const FunctionEntry kFunctions[] = {
    {u"qrxh", &CQrFunctions::EvalQrxh}, {u"dir", &CQrFunctions::EvalDir},     {u"qrna", &CQrFunctions::EvalQrna},
    {u"dirn", &CQrFunctions::EvalDirn}, {u"dirt", &CQrFunctions::EvalDirt},   {u"vert", &CQrFunctions::EvalVert},
    {u"horz", &CQrFunctions::EvalHorz}, {u"row", &CQrFunctions::EvalRow},     {u"col", &CQrFunctions::EvalCol},
    {u"char", &CQrFunctions::EvalChar}, {u"sum", &CQrFunctions::EvalSum},     {u"count", &CQrFunctions::EvalCount},
    {u"get", &CQrFunctions::EvalGet},   {u"page", &CQrFunctions::EvalPage}, {u"totalpage", &CQrFunctions::EvalTotalPage},
};

}  // namespace

CQrFunctions::Worker CQrFunctions::Find(const QString& name) {
  for (const FunctionEntry& f : kFunctions)
    if (name == QStringView(f.name)) return f.worker;
  return nullptr;
}

bool CQrFunctions::IsFunction(const QString& name) { return Find(name) != nullptr; }

// Returns 0 when the name is none of these functions, which tells the caller apart from a worker's
// failure (-1) and success (1).
int CQrFunctions::Evaluate(CCaculateChild* pCalc, const QString& name, const QString& args, QString& result,
                           int& type) {
  const Worker worker = Find(name);
  return worker ? worker(pCalc, args, result, type) : 0;
}

// Splits a list argument at ";" but not inside double quotes: A1;"x;y" gives two fields, not
// three.
QStringList CQrFunctions::SplitFields(const QString& text) {
  QStringList fields;
  const int n = CountDelimitedFields(text, u';', u'"');
  fields.reserve(n);
  for (int i = 0; i < n; ++i) fields.append(GetDelimitedField(text, i, u';', u'"'));
  return fields;
}

// ---------------------------------------------------------------------------
// Positions and placeholders

int CQrFunctions::EvalRow(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  return Position(pCalc, args, pCalc->m_nCellRow, result, type);
}

int CQrFunctions::EvalCol(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  return Position(pCalc, args, pCalc->m_nCellCol, result, type);
}

int CQrFunctions::EvalVert(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  return Position(pCalc, args, pCalc->m_nGroupRow, result, type);
}

int CQrFunctions::EvalHorz(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  return Position(pCalc, args, pCalc->m_nGroupCol, result, type);
}

// Page numbers are not worked out here. The result is a single control character, 20 for the page
// and 21 for the total in EvalTotalPage, typed as text so that it is not taken for a number.
int CQrFunctions::EvalPage(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  if (!pCalc->CheckArgCount(args, 0)) return -1;
  result = QString(QChar(20));
  type = kText;
  return 1;
}

int CQrFunctions::EvalTotalPage(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  if (!pCalc->CheckArgCount(args, 0)) return -1;
  result = QString(QChar(21));
  type = kText;
  return 1;
}

int CQrFunctions::EvalChar(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  if (!pCalc->CheckArgCount(args, 1)) return -1;
  int n = 0;
  if (!EvalIntArg(pCalc, args, n)) return -1;
  // The argument counts columns from 1, so 1 asks for the letters of index 0. Zero and negative
  // numbers give an empty text rather than an error.
  result = n > 0 ? ColumnIndexToLetters(n - 1) : QString();
  type = kText;
  return 1;
}

// ---------------------------------------------------------------------------
// Report paths

int CQrFunctions::EvalDir(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  // Both arguments may be blank: the level then is 0 and the path is that of the formula's own
  // report.
  if (CCaculate::CountArgs(args) > 2) return Fail(pCalc, -12);
  const QString levelArg = CCaculate::GetArg(args, 0);
  const QString pathArg = CCaculate::GetArg(args, 1);
  int levels = 0;
  if (!IsBlankArg(levelArg) && !EvalIntArg(pCalc, levelArg, levels)) return -1;
  QString path;
  if (!IsBlankArg(pathArg)) {
    if (!EvalTextArg(pCalc, pathArg, path)) return -1;
  } else {
    path = pCalc->m_grdDefault.m_strName;
  }
  // Goes up one folder per level and stops once nothing is left, so too large a level gives an
  // empty path. A negative level leaves the path as it is.
  for (int i = 0; i < levels && !path.isEmpty(); ++i) path = GetParentFolder(path);
  result = path;
  type = kText;
  return 1;
}

int CQrFunctions::EvalDirt(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  // Takes the path from EvalDir and keeps only its last element, by cutting off the parent folder.
  if (EvalDir(pCalc, args, result, type) != 1) return -1;
  const QString parent = GetParentFolder(result);
  // The root parent already is the separator, so only one character goes: "/5" gives "5". The
  // general case below would cut two.
  if (parent == QStringLiteral("/")) {
    result = result.mid(1);  // an element right under the root
  } else if (!parent.isEmpty()) {
    // The extra 1 skips the separator: for "a\b\5" the parent "a\b" has 3 characters and the text
    // from position 4 is "5".
    result = result.mid(parent.size() + 1);
  } else if (!result.isEmpty() && IsSeparator(result[0])) {
    result.remove(0, 1);
  }
  type = kText;
  return 1;
}

int CQrFunctions::EvalDirn(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  if (EvalDirt(pCalc, args, result, type) != 1) return -1;
  // The same element as EvalDirt gives, but it has to be all digits to be handed on as a number;
  // otherwise the formula fails with -14.
  if (!IsDigitText(result)) return Fail(pCalc, -14);
  type = kNumber;
  return 1;
}

int CQrFunctions::EvalQrxh(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  if (CCaculate::CountArgs(args) > 1) return Fail(pCalc, -12);
  int level = 0;
  if (!IsBlankArg(args) && !EvalIntArg(pCalc, args, level)) return -1;
  const QString path = pCalc->m_grdDefault.m_strName;
  QString file;
  int fileType = kText;
  if (!pCalc->CallFunction(u"jx", u"", file, fileType)) return -1;
  // Drops the data file's path and the separator after it. What stays for table 5, sub table 3 is
  // "5\3", where level 0 is "5" and level 1 is "3".
  const QString tail = path.mid(file.size() + 1);
  // The levels below the data file, whichever separator stands between them.
  QStringList fields;
  qsizetype from = 0;
  // Runs one step past the last character, so that the final level, which has no separator behind
  // it, is added too.
  for (qsizetype i = 0; i <= tail.size(); ++i) {
    if (i == tail.size() || IsSeparator(tail[i])) {
      fields.append(tail.mid(from, i - from));
      from = i + 1;
    }
  }
  // A level the path does not have gives an empty result, not an error.
  result = level >= 0 && level < fields.size() ? fields.at(level) : QString();
  type = CCaculate::TYPE_EMPTY;
  return 1;
}

int CQrFunctions::EvalQrna(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  if (!pCalc->CheckArgRange(args, 0, 1)) return -1;
  QString path;
  if (IsBlankArg(args)) {
    // Without an argument the name asked for is that of the parent, found as dir(1) would find it.
    if (EvalDir(pCalc, QStringLiteral("1"), path, type) != 1) return -1;
  } else if (!EvalTextArg(pCalc, args, path)) {
    return -1;
  }
  QString dataFile, subNo;
  int tableNo = 0;
  // Only a report kept in a data file has a catalogue name.
  if (CKvReportTool::ParseReportPath(path, dataFile, tableNo, subNo) != 1) return Fail(pCalc, -202);
  CKvDatabase* db = nullptr;
  // A path without a data file means the yearly database, which the formula host supplies; a named
  // file is opened through the calculator.
  if (dataFile.isEmpty()) {
    CKvFormulaHost* host = GetKvFormulaHost();
    db = host ? host->GetYearDatabase() : nullptr;
  } else {
    db = pCalc->OpenTaskDataFile(dataFile);
  }
  if (!db || !db->IsOpen()) return Fail(pCalc, -206);
  // The aggregate makes the query return one row even when the catalogue has no such report.
  result = QueryText(db, QStringLiteral("Select Max(sNa) From qrInfo7 Where nNo=? And sSubNo=?"),
                     {tableNo, StoredSubNo(subNo)});
  type = kText;
  return 1;
}

// ---------------------------------------------------------------------------
// Cells

int CQrFunctions::EvalGet(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  if (!pCalc->CheckArgRange(args, 1, 2)) return -1;
  const QString cellArg = CCaculate::GetArg(args, 0);
  const QString reportArg = CCaculate::GetArg(args, 1);
  if (CountDelimitedFields(cellArg, u';', u'"') != 1) return Fail(pCalc, -200);
  QString cellText;
  if (!EvalTextArg(pCalc, cellArg, cellText)) return -1;
  cellText = TrimChars(cellText, TrimSet());
  int cells[4] = {0, 0, 0, 0};
  if (!pCalc->ParseCellRange(cellText, cells)) return -1;
  // A range is accepted only when both corners are the same cell, because get() returns one value.
  if (cells[0] != cells[2] || cells[1] != cells[3]) return Fail(pCalc, -200);
  if (CountDelimitedFields(reportArg, u';', u'"') > 1) return Fail(pCalc, -203);
  QString report;
  if (IsBlankArg(reportArg)) {
    report = pCalc->m_grdDefault.m_strName;
  } else if (!EvalTextArg(pCalc, reportArg, report)) {
    return -1;
  }
  // This sets the grid read below, so the bounds check and the cell text both belong to the chosen
  // report.
  if (!pCalc->SelectReport(report)) return -1;
  const CKvQrGrid& grid = pCalc->m_grdCurrent;
  // A cell outside the report is a wrong reference.
  if (cells[0] >= grid.m_nCols || cells[1] >= grid.m_nRows) return Fail(pCalc, -200);
  QString text = grid.CellText(cells[0], cells[1]);
  grid.StripCellCodes(text);
  if (CellNumber(text, result)) {
    type = kNumber;
  } else {
    result = text;
    type = kText;
  }
  return 1;
}

int CQrFunctions::EvalSum(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  return EvalSumCount(pCalc, args, result, type, true);
}

int CQrFunctions::EvalCount(CCaculateChild* pCalc, const QString& args, QString& result, int& type) {
  return EvalSumCount(pCalc, args, result, type, false);
}

// Adds up every range in every listed report. Nothing removes overlaps: with "A1:B2;B2" the cell
// B2 counts twice. The condition is passed on unevaluated, since SumRange has to work it out anew
// for each cell.
int CQrFunctions::EvalSumCount(CCaculateChild* pCalc, const QString& args, QString& result, int& type, bool bSum) {
  if (!pCalc->CheckArgRange(args, 1, 3)) return -1;
  const QStringList ranges = SplitFields(CCaculate::GetArg(args, 0));
  const QStringList reports = SplitFields(CCaculate::GetArg(args, 1));
  const QString condition = CCaculate::GetArg(args, 2);
  double total = 0;
  for (const QString& reportField : reports) {
    QString report;
    // A blank field leaves the name empty, which SumRange takes as the formula's own report.
    if (!IsBlankArg(reportField) && !EvalTextArg(pCalc, reportField, report)) return -1;
    report = TrimChars(report, TrimSet());
    for (const QString& rangeField : ranges) {
      QString range;
      if (!EvalTextArg(pCalc, rangeField, range)) return -1;
      range = TrimChars(range, TrimSet());
      int cells[4] = {0, 0, 0, 0};
      if (!pCalc->ParseCellRange(range, cells)) return -1;
      if (!SumRange(pCalc, total, cells[0], cells[1], cells[2], cells[3], report, condition, bSum)) return -1;
    }
  }
  result = kvnum::ToText(total, 6);
  type = kNumber;
  return 1;
}

// Adds to the running total only after the whole range succeeded; on failure the total is
// unchanged and the calculator holds the error.
bool CQrFunctions::SumRange(CCaculateChild* pCalc, double& value, int firstCol, int firstRow, int lastCol,
                            int lastRow, const QString& report, const QString& condition, bool bSum) {
  QString name = TrimChars(report, TrimSet());
  if (name.isEmpty()) {
    if (!pCalc->m_grdDefault.m_bLoaded) {
      pCalc->m_nError = -201;
      return false;
    }
    name = pCalc->m_grdDefault.m_strName;
  }
  // A condition is often written as one quoted text, so that its commas do
  // not split the arguments of sum and count: that text is the condition.
  QString test = condition;
  {
    const QString t = TrimChars(condition, TrimSet());
    // Exactly two quotes are required: "a"="b" also begins and ends with one, but it is a
    // comparison and must keep its quotes.
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"') && t.count(u'"') == 2) test = t.mid(1, t.size() - 2);
  }
  // A blank condition or a plain 1 accepts each cell, so no second calculator is made.
  const bool everyCell = IsBlankArg(test) || test == QStringLiteral("1");
  if (!pCalc->SelectReport(name)) return false;
  // The grid stays put while conditions run: they may select other reports.
  const CKvQrGrid grid = pCalc->m_grdCurrent;
  // The corners may come in either order and are cut to the grid. Rows 5 to 2 in a grid of 4 rows
  // become 2 to 3.
  const int left = qMax(0, qMin(firstCol, lastCol));
  const int right = qMin(grid.m_nCols - 1, qMax(firstCol, lastCol));
  const int top = qMax(0, qMin(firstRow, lastRow));
  const int bottom = qMin(grid.m_nRows - 1, qMax(firstRow, lastRow));
  // A range wholly outside the report adds nothing and is no error, unlike in get().
  if (left > right || top > bottom) return true;

  // The condition runs in a calculator of its own, made once and reused for the whole range. The
  // unique pointer owns it; sub is only a view of it.
  std::unique_ptr<CCaculate> made;
  CCaculateChild* sub = nullptr;
  if (!everyCell) {
    made = pCalc->NewInstance();
    sub = dynamic_cast<CCaculateChild*>(made.get());
    if (!sub) {
      pCalc->m_nError = CCaculate::kErrorNoNewInstance;
      return false;
    }
    pCalc->CopySettingsTo(sub);
    sub->m_bCompiled = pCalc->m_bCompiled;
  }
  // Only grids with this extension have their cell codes removed before the number is read, while
  // get() strips every cell.
  const bool strip = GetPathExt(grid.m_strName) == QStringLiteral("QJR");
  double sum = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      // Set before the condition runs, so that vert() and horz() in it give the cell being tested.
      // The second calculator has its own copy, which must be moved along.
      pCalc->m_nGroupCol = col;
      pCalc->m_nGroupRow = row;
      if (sub) {
        sub->m_nGroupCol = col;
        sub->m_nGroupRow = row;
        QString outcome;
        int testType = kNumber;
        if (!sub->Calculate(outcome, testType, test)) {
          // The failure is recorded in the condition's calculator; the caller looks at this one.
          pCalc->CopyErrorFrom(sub);
          return false;
        }
        if (testType != kNumber) {
          pCalc->m_nError = -14;
          return false;
        }
        if (kvnum::ScanInt(outcome) == 0) continue;
      }
      // A count takes each cell that passes the condition, whatever it holds, empty cells and
      // texts included.
      if (!bSum) {
        sum += 1;
        continue;
      }
      // Cells are stored row by row: row 2, column 3 of a 10-column grid is index 23. Widening
      // first keeps the product from overflowing an int.
      const QString& cell = grid.m_cells.at(qsizetype(row) * grid.m_nCols + col);
      if (strip) {
        QString text = cell;
        grid.StripCellCodes(text);
        sum += kvnum::Scan(text);
      } else {
        sum += kvnum::Scan(cell);
      }
    }
  }
  value += sum;
  return true;
}

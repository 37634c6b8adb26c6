#pragma once
// The report module's formula functions: the position of the cell being
// calculated, the report path and its levels, cells of this and other
// reports (one cell, sums and counts over ranges with a condition), names
// of the report catalogue and the page placeholders of printing.
//
// Every worker takes the calculator, the raw argument text, and returns 1
// with the result and its type set, or -1 with the error code set on the
// calculator. Arguments are formulas of their own, evaluated in
// sub-calculations; a blank argument takes its default. Lists of ranges and
// of reports are split at ";" outside double quotes.
#include <QString>
#include <QStringList>

class CCaculateChild;

class CQrFunctions {
 public:
  // The function named exactly `name` (case counts); 0 when there is none.
  static int Evaluate(CCaculateChild* pCalc, const QString& name, const QString& args, QString& result,
                      int& type);
  static bool IsFunction(const QString& name);

  using Worker = int (*)(CCaculateChild*, const QString&, QString&, int&);
  // The worker of a function name; null for any other name.
  static Worker Find(const QString& name);

  static int EvalQrxh(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalDir(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalQrna(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalDirn(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalDirt(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalVert(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalHorz(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalRow(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalCol(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalChar(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalSum(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalCount(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalSumCount(CCaculateChild* pCalc, const QString& args, QString& result, int& type, bool bSum);
  static int EvalGet(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalPage(CCaculateChild* pCalc, const QString& args, QString& result, int& type);
  static int EvalTotalPage(CCaculateChild* pCalc, const QString& args, QString& result, int& type);

  // Adds to `value` over the rectangle of two cells (columns and rows from
  // 0, either corner first) of `report` (blank: the default report), cut to
  // that report's size: with bSum each cell's leading number, else 1, for
  // every cell whose condition (blank: every cell) has a non-zero integer
  // part. The condition sees the cell through horz() and vert().
  static bool SumRange(CCaculateChild* pCalc, double& value, int firstCol, int firstRow, int lastCol, int lastRow,
                       const QString& report, const QString& condition, bool bSum);

  // Fields of a list split at ";" outside double quotes; an empty text is
  // one empty field.
  static QStringList SplitFields(const QString& text);
};

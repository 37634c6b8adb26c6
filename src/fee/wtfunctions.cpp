// The fee module's formula functions: counts and sums over the payments and
// the customers of a yearly data file, for report cells and column formulas.
#include <QStringList>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtdatatype.h"
#include "fee/wtpds.h"
#include "formula/caculatechild.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

bool IsBlank(QString text) { return IsBlankText(text, 0); }

// Evaluates the first `count` arguments of the call, each as a formula of
// its own; an absent one is empty, and a blank last one (the data file)
// names the open data file. Then selects that data file for the query.
bool EvaluateArguments(CCaculateChild* pCalc, const QString& args, int count, QStringList& values, int& type) {
  const int given = CCaculate::CountArgs(args);
  values.clear();
  for (int i = 0; i < count; ++i) {
    QString text = i < given ? CCaculate::GetArg(args, i) : QString();
    if (i == count - 1 && IsBlank(text)) text = QStringLiteral("#z");
    QString value;
    if (!IsBlank(text) && !pCalc->CalculateArg(text, value, &type, false, false)) return false;
    values.append(value);
  }
  return pCalc->SelectDataFile(values.last());
}

// The compared part of a date or month field for a bound of that length: the
// year, the year and month, or the whole text.
QString DatePart(const QString& field, const QString& bound) {
  if (bound.size() <= 4) return QStringLiteral("Left(%1,4)").arg(field);
  if (bound.size() <= 6) return QStringLiteral("Left(%1,6)").arg(field);
  return field;
}

// A bound of digits only: a year, a month or a day.
bool IsDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// The condition of a date bound on the payment date T: the compared part
// (DatePart) against the bound, ">=" for the first bound, "<=" for the last.
// For a bound of digits it becomes the same condition on T itself, so that
// the engine can take the index on T and calls no function per payment:
// Left(T,n)>=s is T>=s; Left(T,n)<=s is T<=s when s is shorter than n, and
// T below s with its last digit raised when s has n characters (every T
// beginning with s; no character sorts between a digit and the next).
QString DateCondition(const QString& bound, bool first) {
  const QString part = DatePart(QStringLiteral("T"), bound);
  if (!IsDigits(bound) || part == u"T")
    return part + (first ? QStringLiteral(">=") : QStringLiteral("<=")) + SqlQuote(bound);
  if (first) return QStringLiteral("T>=") + SqlQuote(bound);
  if (bound.size() != 4 && bound.size() != 6) return QStringLiteral("T<=") + SqlQuote(bound);
  QString above = bound;
  above.back() = QChar(above.back().unicode() + 1);  // after '9' comes ':', still above every digit
  return QStringLiteral("T<") + SqlQuote(above);
}

// A count as the functions give it: zero blank, no groups.
QString CountText(long value) {
  return ReplaceAll(FormatIntNumber(static_cast<int>(value), 0, 0, 0, false), QStringLiteral(","), QString());
}

}  // namespace

int CWtDataType::EvaluateFunction(CCaculateChild* pCalc, const QString& strName, const QString& strArgs,
                                  QString& strResult, int& nType) {
  static const char16_t* const kSums[] = {u"wts", u"wtm", u"wty", u"wtz", u"wth"};
  for (int kind = 0; kind < 5; ++kind)
    if (strName == QStringView(kSums[kind])) return EvalPaymentSum(pCalc, kind, strArgs, strResult, nType);
  if (strName == QLatin1String("wtq")) return EvalArrearsCount(pCalc, strArgs, strResult, nType);
  return 0;
}

int CWtDataType::EvalPaymentSum(CCaculateChild* pCalc, int kind, const QString& strArgs, QString& strResult,
                                int& nType) {
  if (!pCalc->CheckArgRange(strArgs, 0, 6)) return -1;
  QStringList a;
  if (!EvaluateArguments(pCalc, strArgs, 6, a, nType)) return -1;
  if (a[4].isEmpty()) a[4] = a[3];
  // Dates of digits compare on T itself: through its index for a part of
  // the year, straight through the table for most of it (or no bounds).
  const bool digits = (IsBlank(a[3]) || IsDigits(a[3])) && (IsBlank(a[4]) || IsDigits(a[4]));
  const bool wide =
      digits && WtPaymentRangeIsWide(IsBlank(a[3]) ? QString() : a[3], IsBlank(a[4]) ? QString() : a[4]);
  // The dates come from formulas: they reach the statement quoted.
  QStringList dates;
  if (!IsBlank(a[3])) dates << DateCondition(a[3], true);
  if (!IsBlank(a[4])) dates << DateCondition(a[4], false);
  a[3] = dates.join(QStringLiteral(" And "));
  static const char* const kFields[] = {"SFDW", "OPR", "LB"};
  for (int i = 0; i < 3; ++i)
    if (!IsBlank(a[i]) && !pCalc->BuildCodeCondition(a[i], QString::fromLatin1(kFields[i]), QString())) return -1;

  static const WtPaymentTotal kTotals[] = {WT_TOTAL_COUNT, WT_TOTAL_MN, WT_TOTAL_MY, WT_TOTAL_ZN, WT_TOTAL_MYZN};
  const QString from = WtPaymentTotalsSource(pCalc->m_pQueryDb, wide);
  const QString expression = WtPaymentTotalExpression(from, kTotals[kind]);
  QString sql = kind == 0 ? QStringLiteral("Select %1 From %2").arg(expression, from)
                          : QStringLiteral("Select iif(Count(*)>0,%1,0) From %2").arg(expression, from);
  bool first = true;
  for (int i = 0; i < 4; ++i) {
    if (IsBlank(a[i])) continue;
    sql += (first ? QStringLiteral(" Where ") : QStringLiteral(" And ")) + a[i];
    first = false;
  }
  if (kind <= 1) {
    strResult = CountText(QueryLong(pCalc->m_pQueryDb, sql));
  } else {
    strResult = ReplaceAll(FormatNumber(QueryDouble(pCalc->m_pQueryDb, sql), 0, 0, 2, false), QStringLiteral(","),
                           QString());
  }
  nType = CCaculate::TYPE_NUMBER;
  return 1;
}

int CWtDataType::EvalArrearsCount(CCaculateChild* pCalc, const QString& strArgs, QString& strResult, int& nType) {
  if (!pCalc->CheckArgRange(strArgs, 0, 3)) return -1;
  QStringList a;
  if (!EvaluateArguments(pCalc, strArgs, 3, a, nType)) return -1;
  if (!IsBlank(a[1])) a[1] = DatePart(QStringLiteral("T1"), a[1]) + u'<' + SqlQuote(a[1]);
  if (!IsBlank(a[0]) && !pCalc->BuildCodeCondition(a[0], QStringLiteral("LB"), QString())) return -1;
  // Only customers in normal status: stopped and closed ones owe nothing.
  QString sql = QStringLiteral("Select Count(*) From KH Where XH='0'");
  for (int i = 0; i < 2; ++i)
    if (!IsBlank(a[i])) sql += QStringLiteral(" And ") + a[i];
  strResult = CountText(QueryLong(pCalc->m_pQueryDb, sql));
  nType = CCaculate::TYPE_NUMBER;
  return 1;
}

// The built-in functions of the formula language. They are found before any
// name a subclass adds, and their names are case-sensitive.
#include <QDate>

#include <climits>
#include <cmath>

#include "formula/caculate.h"
#include "formula/caculate_p.h"
#include "util/kvclock.h"
#include "util/kvdates.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/kvcapital.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

using namespace caculate_detail;

namespace {

struct FunctionName {
  QStringView name;
  FunctionId id;
};

constexpr FunctionName kFunctions[] = {
    {u"abs", F_ABS},         {u"absz", F_ABSZ},       {u"absf", F_ABSF},
    {u"sign", F_SIGN},       {u"sqrt", F_SQRT},       {u"exp", F_EXP},
    {u"ln", F_LN},           {u"log", F_LOG},         {u"sin", F_SIN},
    {u"cos", F_COS},         {u"tg", F_TG},           {u"ctg", F_CTG},
    {u"arcsin", F_ARCSIN},   {u"arccos", F_ARCCOS},   {u"arctg", F_ARCTG},
    {u"int", F_INT},         {u"iif", F_IIF},         {u"caseif", F_CASEIF},
    {u"caseone", F_CASEONE}, {u"strrepl", F_STRREPL}, {u"formatcode", F_FORMATCODE},
    {u"round", F_ROUND},     {u"len", F_LEN},         {u"val", F_VAL},
    {u"str", F_STR},         {u"left", F_LEFT},       {u"right", F_RIGHT},
    {u"trim", F_TRIM},       {u"triml", F_TRIML},     {u"trimr", F_TRIMR},
    {u"date", F_DATE},       {u"day", F_DAY},         {u"money", F_MONEY},
    {u"num", F_NUM},         {u"changeday", F_CHANGEDAY},
};


// Blanks, tabs, carriage returns and line feeds at the start (ends & 1) and
// at the end (ends & 2) removed.
QString TrimBlanks(const QString& text, int ends) {
  qsizetype b = 0, e = text.size();
  if (ends & 1)
    while (b < e && IsBlankChar(text[b].unicode())) ++b;
  if (ends & 2)
    while (e > b && IsBlankChar(text[e - 1].unicode())) --e;
  return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

}  // namespace

namespace caculate_detail {

FunctionId FindFunction(QStringView name) {
  for (const FunctionName& f : kFunctions)
    if (name == f.name) return f.id;
  return F_NONE;
}

bool MathValue(int id, double x, double& r) {
  if ((id == F_SQRT || id == F_LN || id == F_LOG) && x < -0.000001) return false;
  switch (id) {
    case F_ABS: r = std::fabs(x); break;
    case F_ABSZ: r = (x + std::fabs(x)) / 2; break;
    case F_ABSF: r = (std::fabs(x) - x) / 2; break;
    case F_SIGN: r = x > kTolerance ? 1 : (x < -kTolerance ? -1 : 0); break;
    case F_SQRT: r = std::sqrt(x); break;
    case F_EXP: r = std::exp(x); break;
    case F_LN: r = std::log(x); break;
    case F_LOG: r = std::log10(x); break;
    case F_SIN: r = std::sin(x); break;
    case F_COS: r = std::cos(x); break;
    case F_TG: r = std::tan(x); break;
    case F_CTG: r = 1 / std::tan(x); break;
    case F_ARCSIN: r = std::asin(x); break;
    case F_ARCCOS: r = std::acos(x); break;
    case F_ARCTG: r = std::atan(x); break;
    case F_INT: r = TruncInt32(x); break;
    default: r = 0; break;
  }
  return true;
}

QString RoundText(double x, int minDecimals, int maxDecimals) {
  // The width is 0, so the text has no fill; only the groups go.
  QString text = FormatNumber(x, 0, minDecimals, maxDecimals, false);
  text.remove(u',');
  return text;
}

}  // namespace caculate_detail

bool CCaculate::CallBuiltinFunction(QString& result, int& type) { return CallBuiltinFunction(m_scan.token, result, type); }

bool CCaculate::CallBuiltinFunction(QStringView call, QString& result, int& type) {
  type = TYPE_NUMBER;
  result.clear();
  // Name up to the first bracket; the arguments up to the call's final bracket.
  qsizetype open = 0;
  while (call[open] != u'(' && call[open] != u'[') ++open;
  const QStringView name = call.left(open);
  const QStringView argText = call.mid(open + 1, call.size() - open - 2);
  for (QChar c : name)
    if (!IsNameChar(c.unicode())) return Fail(-4);

  const FunctionId id = FindFunction(name);
  if (id == F_NONE) return CallFunction(name, argText, result, type);

  ArgList args;
  SplitArgs(argText, args);
  switch (id) {
    case F_IIF: return CallIif(args, result, type);
    case F_CASEIF: return CallCaseFunction(true, args, result, type);
    case F_CASEONE: return CallCaseFunction(false, args, result, type);
    case F_STRREPL: return CallStrRepl(args, result, type);
    case F_FORMATCODE: return CallFormatCode(args, result, type);
    case F_ROUND: return CallRound(args, result, type);
    case F_LEN: return CallLenVal(true, args, result, type);
    case F_VAL: return CallLenVal(false, args, result, type);
    case F_STR: return CallStr(args, result, type);
    case F_LEFT: return CallLeftRight(true, args, result, type);
    case F_RIGHT: return CallLeftRight(false, args, result, type);
    case F_TRIM: return CallTrim(3, args, result, type);
    case F_TRIML: return CallTrim(1, args, result, type);
    case F_TRIMR: return CallTrim(2, args, result, type);
    case F_DATE: return CallDate(args, result, type);
    case F_DAY: return CallDay(args, result, type);
    case F_MONEY: return CallMoneyNum(true, args, result, type);
    case F_NUM: return CallMoneyNum(false, args, result, type);
    case F_CHANGEDAY: return CallChangeDay(args, result, type);
    default: return CallMathFunction(id, args, result, type);
  }
}

// ---------------------------------------------------------------------------
// Argument helpers

namespace {

// Too few (-11) or too many (-12) arguments, else 0.
int CountError(qsizetype count, int min, int max) {
  if (count < min) return -11;
  if (count > max) return -12;
  return 0;
}

}  // namespace

bool CCaculate::EvalNumberArg(QStringView arg, double& value) {
  QString text;
  int type = TYPE_NUMBER;
  if (!CalculateArg(arg, text, &type, false, false)) return false;
  if (type != TYPE_NUMBER) return Fail(-14);
  value = ReadNumber(text);
  return true;
}

bool CCaculate::EvalIntArg(QStringView arg, int& value) {
  QString text;
  int type = TYPE_NUMBER;
  if (!CalculateArg(arg, text, &type, false, false)) return false;
  if (type != TYPE_NUMBER) return Fail(-14);
  value = ReadInt(text);
  return true;
}

bool CCaculate::EvalTextArg(QStringView arg, QString& text) {
  int type = TYPE_NUMBER;
  if (!CalculateArg(arg, text, &type, false, false)) return false;
  if (type == TYPE_NUMBER) text = NumberToText(ReadNumber(text));
  return true;
}

// ---------------------------------------------------------------------------
// Math: one number in, "%lf" out.

bool CCaculate::CallMathFunction(int id, const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 1, 1)) return Fail(e);
  double x = 0;
  if (!EvalNumberArg(args[0], x)) return false;
  double r = 0;
  if (!MathValue(id, x, r)) return Fail(-15);
  result = LfText(r);
  type = TYPE_NUMBER;
  return true;
}

// ---------------------------------------------------------------------------
// iif (c, a, b): only the chosen branch is evaluated.

bool CCaculate::CallIif(const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 3, 3)) return Fail(e);
  if (IsBlank(args[0])) return Fail(-11);
  double c = 0;
  if (!EvalNumberArg(args[0], c)) return false;
  const QStringView chosen = std::fabs(c) > kTolerance ? args[1] : args[2];
  if (IsBlank(chosen)) return Fail(-11);
  return CalculateArg(chosen, result, &type, false, false);
}

// ---------------------------------------------------------------------------
// caseif / caseone (x, b1..bk, r1..rk): graded sums and tier rates.

bool CCaculate::CallCaseFunction(bool graded, const ArgList& args, QString& result, int& type) {
  type = TYPE_NUMBER;
  const qsizetype count = args.size();
  if (count == 0) {
    result = QStringLiteral("0");
    return true;
  }
  if (count % 2 == 0) {
    result.clear();
    return Fail(-11);
  }
  QVarLengthArray<double, 16> v(count);
  QString first;
  for (qsizetype i = 0; i < count; ++i) {
    QString text;
    int t = TYPE_NUMBER;
    if (!CalculateArg(args[i], text, &t, false, false)) return false;
    if (t != TYPE_NUMBER) return Fail(-14);
    v[i] = ReadNumber(text);
    if (i == 0) first = text;
  }
  if (count == 1) {  // x alone, as evaluated
    result = first;
    return true;
  }
  const qsizetype k = (count - 1) / 2;
  const double x = v[0];
  const double* bound = v.data() + 1;  // b1..bk
  const double* rate = bound + k;      // r1..rk
  double r = 0;
  if (graded) {
    for (qsizetype i = 0; i < k; ++i) {
      if (i + 1 == k) {
        r += (x - bound[i]) * rate[i];
        break;
      }
      const double upper = bound[i + 1];
      r += (std::min(x, upper) - bound[i]) * rate[i];
      if (!(x > upper)) break;
    }
  } else {
    r = rate[k - 1];
    for (qsizetype i = 0; i + 1 < k; ++i) {
      if (x <= bound[i + 1]) {
        r = rate[i];
        break;
      }
    }
  }
  result = LfText(r);
  return true;
}

// ---------------------------------------------------------------------------
// strrepl (t, f, r)

bool CCaculate::CallStrRepl(const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 3, 3)) return Fail(e);
  if (IsBlank(args[1])) return Fail(-11);
  QString text, find, replace;
  int t = TYPE_NUMBER;
  if (!CalculateArg(args[0], text, &t, false, false)) return false;
  if (!CalculateArg(args[1], find, &t, false, false)) return false;
  if (!CalculateArg(args[2], replace, &t, false, false)) return false;
  // A search text that evaluates to nothing leaves the text as it is.
  result = find.isEmpty() ? text : ReplaceAll(text, find, replace);
  type = TYPE_TEXT;
  return true;
}

// ---------------------------------------------------------------------------
// formatcode (code, width [, pad]): the code padded on the left to `width`
// bytes. A width that is not a number, a pad that is not one byte and a code
// longer than the width fail without an error code.

bool CCaculate::CallFormatCode(const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 2, 3)) return Fail(e);
  if (IsBlank(args[1]) || (args.size() == 3 && IsBlank(args[2]))) return Fail(-11);
  QString code, widthText, pad = QStringLiteral("0");
  int t = TYPE_NUMBER, widthType = TYPE_NUMBER;
  if (!CalculateArg(args[0], code, &t, false, false)) return false;
  if (!CalculateArg(args[1], widthText, &widthType, false, false)) return false;
  if (args.size() == 3 && !CalculateArg(args[2], pad, &t, false, false)) return false;
  if (widthType != TYPE_NUMBER) return false;
  if (kvgbk::Length(pad) != 1) return false;
  // Read whole (a width past 32 bits does not wrap round to a small one).
  // No stored text is longer than kMaxFormatWidth bytes: a wider width is a
  // number error, never gigabytes of padding.
  if (ReadNumber(widthText) >= kMaxFormatWidth + 1.0) return Fail(-3);
  const qint64 width = kvnum::ScanInt(widthText);
  const qint64 length = kvgbk::Length(code);
  if (length > width) return false;
  result = QString(width - length, pad[0]) + code;
  type = TYPE_TEXT;
  return true;
}

// ---------------------------------------------------------------------------
// round (x [, min [, max]])

bool CCaculate::CallRound(const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 1, 3)) return Fail(e);
  double x = 0;
  int minDecimals = 0, maxDecimals = 0;
  if (!EvalNumberArg(args[0], x)) return false;
  if (args.size() > 1 && !EvalIntArg(args[1], minDecimals)) return false;
  maxDecimals = minDecimals;
  if (args.size() > 2 && !EvalIntArg(args[2], maxDecimals)) return false;
  result = RoundText(x, minDecimals, maxDecimals);
  type = TYPE_NUMBER;
  return true;
}

// ---------------------------------------------------------------------------
// len (x): GBK bytes; val (x): the number the text starts with.

bool CCaculate::CallLenVal(bool length, const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 1, 1)) return Fail(e);
  QString text;
  if (length) {
    if (!EvalTextArg(args[0], text)) return false;
    result = QString::number(kvgbk::Length(text));
  } else {
    int t = TYPE_NUMBER;
    if (!CalculateArg(args[0], text, &t, false, false)) return false;
    result = NumberToText(ReadNumber(text));
  }
  type = TYPE_NUMBER;
  return true;
}

// ---------------------------------------------------------------------------
// str (x [, start [, count]]), left (x [, n]), right (x [, n]): cut in GBK
// bytes, never inside a character.

bool CCaculate::CallStr(const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 1, 3)) return Fail(e);
  QString text;
  int start = 0, count = -1;
  if (!EvalTextArg(args[0], text)) return false;
  if (args.size() > 1 && !EvalIntArg(args[1], start)) return false;
  if (args.size() > 2 && !EvalIntArg(args[2], count)) return false;
  if (start < 0) start = 0;
  if (args.size() > 2 && count < 0) count = 0;
  // Past the end is past the end: keep start + count within an int.
  if (count > INT_MAX - start) count = INT_MAX - start;
  result = kvgbk::Mid(text, start, count);
  type = TYPE_TEXT;
  return true;
}

bool CCaculate::CallLeftRight(bool left, const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 1, 2)) return Fail(e);
  QString text;
  int n = 0;
  if (!EvalTextArg(args[0], text)) return false;
  if (args.size() > 1 && !EvalIntArg(args[1], n)) return false;
  result = left ? kvgbk::Left(text, n) : kvgbk::Right(text, n);
  type = TYPE_TEXT;
  return true;
}

// ---------------------------------------------------------------------------
// trim, triml, trimr (x)

bool CCaculate::CallTrim(int ends, const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 1, 1)) return Fail(e);
  QString text;
  if (!EvalTextArg(args[0], text)) return false;
  result = TrimBlanks(text, ends);
  type = TYPE_TEXT;
  return true;
}

// ---------------------------------------------------------------------------
// date ([k]): today as yyyymmdd (a text), or its year, month or day.

bool CCaculate::CallDate(const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 0, 1)) return Fail(e);
  // Local time: the date the user sees on the wall.
  const QDate today = KvClock::Today();
  if (args.isEmpty()) {
    result = QString::number(today.year() * 10000 + today.month() * 100 + today.day());
    type = TYPE_TEXT;
    return true;
  }
  QString text;
  if (!CalculateArg(args[0], text, nullptr, true, false)) return false;
  const qint64 k = kvnum::ScanInt(text);  // past 32 bits read as it stands, not wrapped
  result = QString::number(k == 0 ? today.year() : (k == 1 ? today.month() : today.day()));
  type = TYPE_NUMBER;
  return true;
}

// ---------------------------------------------------------------------------
// day (year, month): the number of days of that month.

bool CCaculate::CallDay(const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 2, 2)) return Fail(e);
  int year = 0, month = 0;
  if (!EvalIntArg(args[0], year) || !EvalIntArg(args[1], month)) return false;
  if (year < 0) return Fail(-16);
  if (month < 1 || month > 12) return Fail(-17);
  result = QString::number(GetDaysInMonth(year, month));
  type = TYPE_NUMBER;
  return true;
}

// ---------------------------------------------------------------------------
// money (x): the amount in capital figures; num (x): its digits as numerals.

bool CCaculate::CallMoneyNum(bool money, const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 1, 1)) return Fail(e);
  QString text;
  int t = TYPE_NUMBER;
  if (!CalculateArg(args[0], text, &t, false, false)) return false;
  const double amount = TextToDouble(text);
  result = money ? AmountToChineseCapital(amount) : IntToChineseDigits(TruncInt32(amount));
  type = TYPE_TEXT;
  return true;
}

// ---------------------------------------------------------------------------
// changeday (d): the caption of a date text, 2006年03月15日.

bool CCaculate::CallChangeDay(const ArgList& args, QString& result, int& type) {
  if (const int e = CountError(args.size(), 1, 1)) return Fail(e);
  QString text;
  int t = TYPE_NUMBER;
  if (!CalculateArg(args[0], text, &t, false, false)) return false;
  result = FormatDateCaption(text, QString());
  type = TYPE_TEXT;
  return true;
}

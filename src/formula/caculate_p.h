#pragma once
// Helpers shared by the evaluator and its built-in functions.
#include <QString>
#include <QStringView>

namespace caculate_detail {

// A value's text read as a number the way "%lf" reads it: white space
// skipped, the longest decimal prefix; 0 without one.
double ReadNumber(QStringView text);
// The same for "%d": the integer prefix ("2.9" reads 2).
int ReadInt(QStringView text);
// Truncates toward zero to 32 bits; out of range and not-a-number give INT_MIN.
int TruncInt32(double value);
// "%lf": six decimals, zero written out.
QString LfText(double value);
// Blank, tab, carriage return or line feed: what separates tokens and what trim removes.
inline bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// Empty or only blanks, tabs, carriage returns and line feeds.
bool IsBlank(QStringView text);
// ASCII letter, digit or underscore: what function and variable names are made of.
inline bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}


constexpr double kTolerance = 1e-7;

// Infix operators. Levels, lowest precedence first: 0 logical, 1 comparison,
// 2 sum, 3 product; the power is a level of its own.
enum Op { OP_NONE, OP_OR, OP_AND, OP_GT, OP_LT, OP_GE, OP_LE, OP_EQ, OP_NE, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD, OP_POW };
// The operator of `level` that the token's text spells, whatever its kind.
Op InfixOp(int level, QStringView token);
// Comparisons and logic give 1 or 0.
inline bool IsTruthOp(int op) { return op >= OP_OR && op <= OP_NE; }
// Two numbers combined; a comparison or logic gives 1 or 0.
double CombineNumbers(int op, double a, double b);
// Combines when either side is a text: "+" appends, "-" joins with "-", a
// comparison orders the texts and gives the number 1 or 0 (as the text
// "1" or "0"). False for the operators that need numbers.
bool CombineTexts(int op, QString& left, int& leftType, QStringView right);
// Orders two texts as their GBK bytes compare, unsigned, like strcmp.
int CompareGbk(QStringView a, QStringView b);

// The built-in functions, found before any name a subclass adds.
enum FunctionId {
  F_ABS, F_ABSZ, F_ABSF, F_SIGN, F_SQRT, F_EXP, F_LN, F_LOG, F_SIN, F_COS, F_TG, F_CTG,
  F_ARCSIN, F_ARCCOS, F_ARCTG, F_INT,  // the sixteen math functions
  F_IIF, F_CASEIF, F_CASEONE, F_STRREPL, F_FORMATCODE, F_ROUND, F_LEN, F_VAL, F_STR, F_LEFT,
  F_RIGHT, F_TRIM, F_TRIML, F_TRIMR, F_DATE, F_DAY, F_MONEY, F_NUM, F_CHANGEDAY,
  F_NONE
};
FunctionId FindFunction(QStringView name);
inline bool IsMathFunction(int id) { return id >= F_ABS && id <= F_INT; }
// A math function of x; false outside the domain of "sqrt", "ln" and "log".
bool MathValue(int id, double x, double& result);
// The text of round(x, min, max).
QString RoundText(double x, int minDecimals, int maxDecimals);

}  // namespace caculate_detail

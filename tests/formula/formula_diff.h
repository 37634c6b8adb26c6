#pragma once
// The compiled evaluation checked against the step-by-step reading: the same
// formula and variable table evaluated both ways must leave the same result,
// type, error code, message, note, pass and context. Shared by the ordinary
// tests (a fixed table and a seeded generator) and the fuzz target.
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "formula/caculatechild.h"
#include "formula/kvvartable.h"

namespace formuladiff {

struct Outcome {
  bool ok = false;
  QString result;
  int type = 0;
  int code = 0;
  QString message;
  QString note;
  int pass = 0;
  QString context;

  bool operator==(const Outcome&) const = default;
};

inline QString Describe(const Outcome& o) {
  return QStringLiteral("ok=") + QString::number(o.ok) + QStringLiteral(" result=[") + o.result +
         QStringLiteral("] type=") + QString::number(o.type) + QStringLiteral(" code=") + QString::number(o.code) +
         QStringLiteral(" message=[") + o.message + QStringLiteral("] note=[") + o.note + QStringLiteral("] pass=") +
         QString::number(o.pass) + QStringLiteral(" context=[") + o.context + u']';
}

// One case: a formula, the evaluator's settings and its variables.
struct Case {
  QString formula;
  bool comments = false;
  bool passFilter = false;
  int pass = 0;
  QList<CKvFormulaVar> vars;
};

inline Outcome Evaluate(CCaculateChild& calc, const QString& formula) {
  Outcome o;
  o.ok = calc.Calculate(o.result, o.type, formula);
  calc.GetErrorInfo(o.code, o.message);
  o.note = calc.GetNote();
  o.pass = calc.m_nFormulaPass;
  o.context = calc.m_strContext;
  return o;
}

inline void Setup(CCaculateChild& calc, const Case& c, bool compiled) {
  calc.m_bCompiled = compiled;
  calc.m_bComments = c.comments;
  calc.m_bPassFilter = c.passFilter;
  calc.m_nPass = c.pass;
  for (const CKvFormulaVar& v : c.vars) calc.m_varTable.Add(v);
}

// Empty when both ways agree, else both outcomes. The compiled object
// evaluates the formula twice (the second time from its kept form) and once
// more after a formula that fails, so that state left behind shows.
inline QString Compare(const Case& c) {
  CCaculateChild stepwise, compiled;
  Setup(stepwise, c, false);
  Setup(compiled, c, true);
  const Outcome expected = Evaluate(stepwise, c.formula);
  for (int round = 0; round < 2; ++round) {
    const Outcome got = Evaluate(compiled, c.formula);
    if (!(got == expected))
      return QStringLiteral("formula [") + c.formula + QStringLiteral("] comments=") + QString::number(c.comments) +
             QStringLiteral(" passFilter=") + QString::number(c.passFilter) + QStringLiteral(" pass=") +
             QString::number(c.pass) + QStringLiteral(" evaluation ") + QString::number(round + 1) +
             QStringLiteral("\n  step by step: ") + Describe(expected) + QStringLiteral("\n  compiled:     ") +
             Describe(got);
  }
  return QString();
}

// Formulas and variable tables from a stream of bytes: mostly well-formed
// expressions over the tokens whose handling differs most easily (rounding
// edges, literals that keep their text, texts, variables, functions), with
// stray tokens between them.
class Generator {
 public:
  Generator(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  bool Exhausted() const { return m_size == 0; }

  uint8_t Byte() {
    if (m_size == 0) return 0;
    --m_size;
    return *m_data++;
  }

  template <size_t N>
  const char* Pick(const char* const (&list)[N]) {
    return list[Byte() % N];
  }

  QString Atom() {
    static const char* const kAtoms[] = {
        "0", "1", "2", "3", "7", "10", "0.5", ".5", "1.50", "007", "2.345", "1e5", "1.2.3", "1,5", "100000000",
        "999999999", "123456789.123456", "0.0000005", "0.0000004", "0.0000015", "0.1", "0.2", "4294967296",
        "2147483648", "1234567.8915", "5.0000005", "899999999.9999995", "0.125", "2.5", "1.005", "3.10", ".",
        "\"a\"", "\"abc\"", "\"10\"", "\"9\"", "\"\"", "\" 1\"", "\"中\"", "\"1.50\"", "\"-\"", "\"+\"", "\"^2\"",
        "abc", "x%2", "中文", "#a", "#b", "#c", "#d", "#e", "#f", "#a1", "#bad$", "#", "#A", "", " ",
    };
    if (Byte() % 4 == 0) return RandomNumber();
    return QString::fromUtf8(Pick(kAtoms));
  }

  // A decimal literal of up to 10 integer digits and 8 decimals, ending in
  // 5 now and then (halves are where rounding goes wrong).
  QString RandomNumber() {
    QString text;
    const int whole = Byte() % 11, decimals = Byte() % 9;
    for (int i = 0; i < whole; ++i) text += QChar(u'0' + Byte() % 10);
    if (whole == 0) text += u'0';
    if (decimals > 0) {
      text += u'.';
      for (int i = 0; i < decimals; ++i) text += QChar(u'0' + Byte() % 10);
      if (Byte() % 3 == 0) text[text.size() - 1] = u'5';
    }
    return text;
  }

  QString Operator() {
    static const char* const kOps[] = {"+", "-", "*", "/", "%", "^", ">", "<", ">=", "<=", "=", "!=", "&&", "||",
                                       "+", "-", "*", "/", "+", "-", "*", "/", "*", "+"};
    static const char* const kOdd[] = {"==", "&", "|", "!", " \"+\" ", " ", "\n"};
    return QString::fromUtf8(Byte() % 16 == 0 ? Pick(kOdd) : Pick(kOps));
  }

  // A function name and the number of arguments it takes (-1: odd counts).
  QString Function(int& count) {
    static const struct {
      const char* name;
      int min, max;
    } kNames[] = {
        {"iif", 3, 3},     {"iif", 3, 3},      {"iif", 3, 3},       {"round", 1, 3},   {"round", 1, 3},
        {"round", 2, 2},   {"abs", 1, 1},      {"absz", 1, 1},      {"absf", 1, 1},    {"sign", 1, 1},
        {"sqrt", 1, 1},    {"exp", 1, 1},      {"ln", 1, 1},        {"log", 1, 1},     {"sin", 1, 1},
        {"cos", 1, 1},     {"tg", 1, 1},       {"ctg", 1, 1},       {"arcsin", 1, 1},  {"arccos", 1, 1},
        {"arctg", 1, 1},   {"int", 1, 1},      {"caseif", -1, -1},  {"caseone", -1, -1}, {"strrepl", 3, 3},
        {"formatcode", 2, 3}, {"len", 1, 1},   {"val", 1, 1},       {"str", 1, 3},     {"left", 1, 2},
        {"right", 1, 2},   {"trim", 1, 1},     {"triml", 1, 1},     {"trimr", 1, 1},   {"day", 2, 2},
        {"money", 1, 1},   {"num", 1, 1},      {"changeday", 1, 1}, {"IIF", 3, 3},     {"round ", 1, 2},
        {"a$b", 1, 1},     {"date", 0, 1},
    };
    const auto& f = kNames[Byte() % (sizeof kNames / sizeof kNames[0])];
    if (Byte() % 8 == 0)
      count = Byte() % 5;
    else if (f.min < 0)
      count = 1 + 2 * (Byte() % 3);
    else
      count = f.min + Byte() % (f.max - f.min + 1);
    return QString::fromUtf8(f.name);
  }

  QString Junk() {
    static const char* const kJunk[] = {"//", "/*", "*/", "{", "}", "2:", "\"", ",", ")", "]", "[", "(", "1:",
                                        "{note}", "/* c */", "// c\n"};
    return QString::fromUtf8(Pick(kJunk));
  }

  QString Expression(int depth) {
    if (depth > 4) return Atom();
    const int pick = Byte() % 32;
    if (pick < 10) return Atom();
    if (pick < 20) return Expression(depth + 1) + Operator() + Expression(depth + 1);
    if (pick < 22) return QString::fromUtf8(Pick({"-", "+", "!", "--"})) + Expression(depth + 1);
    if (pick < 25) return (Byte() % 4 ? u'(' : u'[') + Expression(depth + 1) + (Byte() % 4 ? u')' : u']');
    if (pick < 30) {
      int count = 0;
      QString call = Function(count) + (Byte() % 8 == 0 ? u'[' : u'(');
      for (int i = 0; i < count; ++i) {
        if (i > 0) call += QStringLiteral(", ");
        if (Byte() % 12 != 0) call += Expression(depth + 1);
      }
      return call + u')';
    }
    if (pick == 30) return Expression(depth + 1) + Junk();
    return Junk() + Expression(depth + 1);
  }

  // Up to six variables #a..#f: plain values or formulas, of each type.
  QList<CKvFormulaVar> Variables() {
    QList<CKvFormulaVar> vars;
    for (int i = 0; i < 6; ++i) {
      if (Byte() % 6 == 0) continue;
      const QString name = QStringLiteral("#") + QChar(u'a' + i);
      static const int kTypes[] = {4, 5, 100};
      const int type = kTypes[Byte() % 3];
      QString expression = Byte() & 1 ? Atom() : Expression(3);
      expression.remove(u'"');  // a plain value, or a formula of texts without quotes
      if (Byte() % 4 == 0) expression = Expression(2);
      vars.append(CKvFormulaVar(name, expression, type, QString()));
    }
    return vars;
  }

  Case Next() {
    Case c;
    const uint8_t flags = Byte();
    c.comments = flags & 1;
    c.passFilter = flags & 2;
    c.pass = (flags >> 2) & 3;
    c.vars = Variables();
    c.formula = Expression(0);
    if (c.comments && (flags & 16)) c.formula = QString::fromUtf8(Pick({"1:", "2:", " 3:", "", "{n}"})) + c.formula;
    return c;
  }

 private:
  const char* Pick(std::initializer_list<const char*> list) { return list.begin()[Byte() % list.size()]; }

  const uint8_t* m_data;
  size_t m_size;
};

}  // namespace formuladiff

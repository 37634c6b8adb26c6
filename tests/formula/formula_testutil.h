#pragma once
// Shared by the formula tests: one evaluation and everything it left behind.
#include <gtest/gtest.h>

#include <QHash>
#include <QString>

#include <ostream>

#include "formula/caculate.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace formulatest {

struct Outcome {
  bool ok = false;
  QString result;
  int type = 0;
  int code = 0;
  QString message;
};

inline Outcome Evaluate(CCaculate& calc, const QString& formula) {
  Outcome o;
  o.ok = calc.Calculate(o.result, o.type, formula);
  if (!o.ok) calc.GetErrorInfo(o.code, o.message);
  return o;
}

inline Outcome Eval(const QString& formula, bool comments = false) {
  CCaculate calc;
  calc.m_bComments = comments;
  return Evaluate(calc, formula);
}

// A value case: formula, result text, type.
struct ValueCase {
  const char* formula;
  const char* result;
  int type;
};

// An error case: formula and the code it must fail with.
struct ErrorCase {
  const char* formula;
  int code;
};

inline void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.formula; }
inline void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.formula; }

// Each formula evaluated alone must give its result text and type.
template <typename Range>
void ExpectValues(const Range& cases, bool comments = false) {
  for (const ValueCase& c : cases) {
    const Outcome o = Eval(QString::fromUtf8(c.formula), comments);
    EXPECT_TRUE(o.ok) << c.formula << " failed with " << o.code << " " << o.message.toStdString();
    EXPECT_EQ(o.result, QString::fromUtf8(c.result)) << c.formula;
    EXPECT_EQ(o.type, c.type) << c.formula;
  }
}

// Each formula evaluated alone must fail with its code.
template <typename Range>
void ExpectErrors(const Range& cases, bool comments = false) {
  for (const ErrorCase& c : cases) {
    const Outcome o = Eval(QString::fromUtf8(c.formula), comments);
    EXPECT_FALSE(o.ok) << c.formula << " gave " << o.result.toStdString();
    EXPECT_EQ(o.code, c.code) << c.formula;
  }
}

// An evaluator with "#" variables (value and type) and a record of the
// functions it was asked for; sub-calculations run in objects of this class.
class VarCalc : public CCaculate {
 public:
  std::unique_ptr<CCaculate> NewInstance() const override { return std::make_unique<VarCalc>(); }
  void CopySettingsTo(CCaculate* target) override {
    auto* t = static_cast<VarCalc*>(target);
    t->vars = vars;
    t->calls = calls;
  }
  bool GetVariable(QStringView name, QString& value, int& type) override {
    const auto it = vars.constFind(name.toString());
    if (it == vars.constEnd()) return CCaculate::GetVariable(name, value, type);
    value = it->first;
    type = it->second;
    return true;
  }
  bool CallFunction(QStringView name, QStringView args, QString& result, int& type) override {
    if (calls) calls->append(name.toString() + u'|' + args.toString());
    if (name == u"twice") {
      double v = 0;
      QString arg;
      if (!CheckArgCount(args, 1) || !CalculateArg(args, arg, nullptr, true, false)) return false;
      v = arg.toDouble();
      result = QString::number(v * 2);
      type = TYPE_NUMBER;
      return true;
    }
    return CCaculate::CallFunction(name, args, result, type);
  }

  QHash<QString, std::pair<QString, int>> vars;
  QStringList* calls = nullptr;
};

}  // namespace formulatest

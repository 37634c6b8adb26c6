// The compiled evaluation against the step-by-step reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "formula_diff.h"

using namespace formuladiff;

namespace {

// The note of each variable is left empty. Entries that state no type get 100, as the formula #f
// with 1/3 does.
CKvFormulaVar Var(const char* name, const char* expr, int type = 100) {
  return CKvFormulaVar(QString::fromUtf8(name), QString::fromUtf8(expr), type, QString());
}

// Holds variables that fail as well as ones that work: #bad divides by zero and #self refers to
// itself, so errors raised inside a variable are compared too. iif(#a, #t, #bad) names #bad only
// in the branch not chosen, since #a is 1520.5.
QList<CKvFormulaVar> Table() {
  return {Var("#a", "1520.5", 4), Var("#b", "1300", 4),       Var("#x", "2318.46", 4),
          Var("#y", "860", 4),    Var("#z", "120.25", 4),     Var("#t", "\"abc\"", 5),
          Var("#f", "1/3"),       Var("#n", "{note} 2: 7"),   Var("#e", "// nothing"),
          Var("#bad", "1/0"),     Var("#self", "#self+1"),    Var("#r", "round(#a*1.17, 2)", 4),
          Var("#k", "007", 4),    Var("#s", "\"10\"", 100)};
}

// No expected values are written here. Compare takes the step-by-step outcome as the reference, so
// a formula that fails is a good case as long as both ways fail with the same code and message.
TEST(CompiledFormulas, AgreeWithTheStepByStepReadingOnAFixedTable) {
  static const char* const kFormulas[] = {
      "iif(#a>#b, round(#x*1.17, 2), 0) + round((#y-#z)*0.13, 2)*2 - #z/4",
      "#a+#b*2", "1+2*3", "12.5+7.25", "1/3*3", "0.1+0.2", "2-2", "007", "+3.10", "3.10", "1e5", "1 2", "1+",
      "iif (1,2,3)", "1 \"+\" 2", "\"10\">9", "10>9", "-2^2", "2^3^2", "--5", "1==1", "1 &2", "7%1", "-7%3",
      "5/\"x\"", "\"abc\"*2", "\"a\"+(2-2)", "\"a\"+1.50", "#a%2", "x%2", "1 )", "(1", "round(2.5)", "round(-2.5)",
      "round(2.345, 2)", "round(2, 2)", "round(2, 1, 3)", "round(0.001, 2)", "round(1.005, 2)", "round(#k, #k)",
      "round(2.5, 7)", "round(899999999.5)", "round(1e5)", "iif(1, 5, )", "iif(0, 5, )", "iif(\"a\", 1, 2)",
      "iif(1, 2)", "iif(1>2, \"yes\", \"no\")", "iif(#t, 1, 2)", "iif(#a, #t, #bad)", "iif(0, #bad, #f)",
      "sqrt(2)", "int(-3.7)", "sign(0.00000001)", "sqrt(-1)", "abs(\"x\")", "abs(1, 2)", "abs()", "ln(0)",
      "left(12345, 2)", "str(1.50)", "strrepl(12.50, \"5\", \"9\")", "len(#f)", "formatcode(1234, 3)",
      "caseif(150, 0, 100, 1, 2)", "#f*3", "#n+1", "#e", "#e+1", "#bad+1", "#self", "#r*2", "#t+#a", "#s>9",
      "round(#f, 2)+#bad", "1/0", "1/0+2", "(1/0)", "#nothing", "nothing(1)", "round(nothing(1))",
      "1000000*1000000", "999999999*1", "123456789.123456*10", "0.0000005+0", "0.0000015*1", "5.0000005*1",
      "!5", "!0", "!\"a\"", "-#t", "1 && 0", "1 || 0", "#a>=#b", "#a<=#b", "#a=#a", "#a!=#b",
  };
  for (const char* formula : kFormulas) {
    // Run with comment handling off and on, because #n and #e hold text that looks like notes and
    // comments and may read differently under each setting.
    for (int comments = 0; comments < 2; ++comments) {
      Case c;
      c.formula = QString::fromUtf8(formula);
      c.comments = comments;
      c.vars = Table();
      const QString difference = Compare(c);
      EXPECT_TRUE(difference.isEmpty()) << difference.toStdString();
    }
  }
}

// The fixed seed makes each run produce the same cases, so a reported difference can be
// reproduced. The loop stops after ten differences to keep a broad break from flooding the log.
TEST(CompiledFormulas, AgreeWithTheStepByStepReadingOnGeneratedFormulas) {
  std::mt19937 random(20261215);
  std::vector<uint8_t> bytes(256);
  int differences = 0;
  for (int i = 0; i < 4000 && differences < 10; ++i) {
    // Refilled for each case, keeping the low eight bits of each draw. A formula that uses up all
    // 256 bytes still ends: Byte() then returns 0, which makes Expression pick an Atom and Atom
    // give the number "0".
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    // The generator keeps only a pointer into the buffer, so the bytes must stay in place until
    // Next() has returned.
    Generator generator(bytes.data(), bytes.size());
    const QString difference = Compare(generator.Next());
    if (!difference.isEmpty()) ++differences;
    EXPECT_TRUE(difference.isEmpty()) << difference.toStdString();
  }
}

// Rounding to six decimals and round() near halves, where keeping numbers
// instead of texts would first go wrong: seven and more decimals ending in 5,
// products and quotients of such numbers, large and small magnitudes.
TEST(CompiledFormulas, RoundLikeTheirTextsNearHalves) {
  std::mt19937 random(4711);
  const char* const kShapes[] = {"%1*1", "%1*%2", "%1/%2", "%1+%2", "%1-%2", "round(%1, 2)", "round(%1*%2, 3)",
                                 "round(%1, 0, 6)", "-%1*1", "round(-%1, 1)", "round(%1*1, 2)-round(%2*1, 3)",
                                 "round(round(%1*%2, 4), 2)", "round(%1-%2*1, 0)", "round(%1*1+%2*1, 5, 6)",
                                 "(%1>%2)+%1*1", "round(-%1*%2, 1)-1"};
  int differences = 0;
  for (int i = 0; i < 6000 && differences < 10; ++i) {
    // Builds a decimal literal with one to nine integer digits and one to nine decimals. A draw of
    // 123456789 with whole at 4 gives "1234"; whole at 0 still takes one digit, so the text never
    // starts with the point. The last decimal is forced to 5 in half the cases, on top of the
    // times it comes up by chance.
    auto number = [&random] {
      const int whole = static_cast<int>(random() % 10);
      QString text = QString::number(random() % 1000000000ULL).left(whole == 0 ? 1 : whole);
      text += u'.';
      const int decimals = 1 + static_cast<int>(random() % 9);
      for (int k = 1; k < decimals; ++k) text += QChar(static_cast<char16_t>(u'0' + random() % 10));
      text += random() % 2 ? QChar(u'5') : QChar(static_cast<char16_t>(u'0' + random() % 10));
      return text;
    };
    Case c;
    // The index walks through the 16 shapes in turn, so a full run gives each of them 375 pairs of
    // numbers. Shapes without %2 use only the first number.
    c.formula = QString::fromUtf8(kShapes[i % std::size(kShapes)]).arg(number(), number());
    const QString difference = Compare(c);
    if (!difference.isEmpty()) ++differences;
    EXPECT_TRUE(difference.isEmpty()) << difference.toStdString();
  }
}

// Formulas nested deeper than the compiled tree goes are read step by step
// (2516 open brackets once exhausted the stack of the tree's compiler, 3650
// that of the step-by-step reading).
// Deep formulas, and names, texts and calls longer than the compiled form
// keeps, are read step by step with the same outcome.
TEST(CompiledFormulas, DeepAndLongFormulasAgreeAsWell) {
  const QString formulas[] = {
      QString(2516, u'['),
      QString(3650, u'['),
      QString(1000, u'(') + u'1' + QString(1000, u')'),
      QString(500, u'(') + QStringLiteral("1+#a") + QString(500, u')'),
      QStringLiteral("abs(").repeated(80) + QStringLiteral("-2") + QString(80, u')'),
      QStringLiteral("1") + QStringLiteral("+1").repeated(1500),
      QStringLiteral("1") + QStringLiteral("^1").repeated(1500),
      QStringLiteral("round(#a, 2)") + QStringLiteral("+round(#a, 2)").repeated(300),
      QStringLiteral("len(\"") + QString(70000, u'a') + QStringLiteral("\")+1"),
      QStringLiteral("1+\"") + QString(65536, u'b') + u'"',
      QStringLiteral("2*") + QString(65535, u'1') + QStringLiteral("+#a"),
      QStringLiteral("iif(#a>1, ") + QString(65535, u'c') + QStringLiteral(", 0)"),
  };
  for (const QString& formula : formulas) {
    Case c;
    c.formula = formula;
    c.vars = {Var("#a", "1.005", 4)};
    const QString difference = Compare(c);
    // The difference quotes the whole formula, which can be some 70000 characters here, so the
    // message is cut.
    EXPECT_TRUE(difference.isEmpty()) << difference.left(2000).toStdString();
  }
}

// Pins the limit from both sides: exactly kMaxBracketDepth nested pairs still give 7, and one pair
// more must fail with code -1, whichever way the formula is evaluated.
TEST(Caculate, BracketsNestedBeyondTheLimitFail) {
  const QString deep = QString(CCaculate::kMaxBracketDepth, u'(') + u'7' + QString(CCaculate::kMaxBracketDepth, u')');
  for (bool compiled : {false, true}) {
    CCaculate calc;
    calc.m_bCompiled = compiled;
    QString result;
    int type = 0;
    EXPECT_TRUE(calc.Calculate(result, type, deep));
    EXPECT_EQ(result, QStringLiteral("7"));
    EXPECT_FALSE(calc.Calculate(result, type, u'(' + deep + u')'));
    EXPECT_EQ(calc.m_nError, -1);
  }
}

// A variable whose characters stay where they are and change, as a hook
// may hand them out: its number is read again, not taken from what the same
// place held before.
TEST(CompiledFormulas, SeeAVariableChangedInPlace) {
  struct InPlace : CCaculate {
    char16_t chars[8] = {};
    qsizetype size = 0;
    std::unique_ptr<CCaculate> NewInstance() const override { return std::make_unique<InPlace>(); }
    bool GetVariable(QStringView name, QString& value, int& type) override {
      if (name != u"#v") return CCaculate::GetVariable(name, value, type);
      // fromRawData copies nothing, so the value points straight into chars and has the same
      // address at each call. The buffer may therefore change only between calculations, as the
      // loop below does.
      value = QString::fromRawData(reinterpret_cast<const QChar*>(chars), size);
      type = TYPE_NUMBER;
      return true;
    }
  } calc;
  const QString formula = QStringLiteral("#v*2+#v");
  // The formula gives three times #v. Going from 1.25 to 1.75 keeps both address and length, so
  // only reading the characters again can turn 3.75 into 5.25. The empty value comes before 3 to
  // show that nothing of it lingers.
  const struct {
    const char16_t* text;
    const char* result;
  } kValues[] = {{u"1.25", "3.75"}, {u"1.75", "5.25"}, {u"1.7", "5.1"}, {u"12.5", "37.5"}, {u"", ""}, {u"3", "9"}};
  for (const auto& v : kValues) {
    // No terminator is copied, so size alone marks the end: after "1.75", the text "1.7" leaves
    // the old 5 in the buffer, just past the counted characters.
    calc.size = std::char_traits<char16_t>::length(v.text);
    std::copy_n(v.text, calc.size, calc.chars);
    QString result;
    int type = 0;
    ASSERT_TRUE(calc.Calculate(result, type, formula));
    EXPECT_EQ(result, QString::fromUtf8(v.result)) << QStringView(v.text).toString().toStdString();
  }
}

// One object evaluates the same formula three times, so anything it kept from an earlier
// evaluation must not hide the new value of #a.
TEST(CompiledFormulas, SeeAChangedVariable) {
  CCaculateChild calc;
  calc.m_varTable.Add(Var("#a", "2", 4));
  QString result;
  int type = 0;
  const QString formula = QStringLiteral("round(#a*1.5, 1)+1");
  ASSERT_TRUE(calc.Calculate(result, type, formula));
  EXPECT_EQ(result, QStringLiteral("4"));
  // Written straight into the table entry, with no call that would tell the calculator of the
  // change. The result moves from 2*1.5+1 = 4 to 3*1.5+1 = 5.5.
  calc.m_varTable.m_vars[0].m_strExpression = QStringLiteral("3");
  ASSERT_TRUE(calc.Calculate(result, type, formula));
  EXPECT_EQ(result, QStringLiteral("5.5"));
  // Expression and type change together, turning #a into a text. Multiplying it by 1.5 must now
  // fail with code -14, although the same formula has just succeeded twice.
  calc.m_varTable.m_vars[0].m_strExpression = QStringLiteral("\"x\"");
  calc.m_varTable.m_vars[0].m_nType = 5;
  EXPECT_FALSE(calc.Calculate(result, type, formula));
  EXPECT_EQ(calc.m_nError, -14);
}

}  // namespace

// The evaluator: scanner, grammar, operators, preprocessing, errors, hooks.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "formula/caculate.h"
#include "formula_testutil.h"

using namespace formulatest;

namespace {

TEST(Caculate, ScannerAndGrammar) {
  const ValueCase cases[] = {
      {"", "", 4},
      {"   ", "", 4},
      // Precedence and associativity.
      {"1+2*3", "7", 4},
      {"(1+2)*3", "9", 4},
      {"[1+2)*3", "9", 4},  // either closing bracket closes
      {"2^3^2", "512", 4},  // right-associative
      {"-2^2", "4", 4},     // the sign binds tighter than the power
      {"2^-1", "0.5", 4},
      {"10-4-3", "3", 4},
      {"64/4/2", "8", 4},
      {"3>2>1", "", 4},  // (3>2)>1
      {"1<2<3", "1", 4},
      {"1+2>2 && 0 || 1", "1", 4},
      // Number tokens keep the text as typed until an operator touches them.
      {"3.10", "3.10", 4},
      {"007", "007", 4},
      {"+3.10", "3.1", 4},
      {".5", ".5", 4},
      {".5+1", "1.5", 4},
      // Only digits with at most one point make a number.
      {"1e5", "1e5", 5},
      {"1.2.3", "1.2.3", 5},
      {"1,5", "1,5", 5},
      {"1\n+2", "1\n2", 5},  // a line break belongs to the number, which becomes a text
      // Names are text constants; "%" does not end a name.
      {"abc", "abc", 5},
      {"x%2", "x%2", 5},
      {"中文", "中文", 5},
      // Characters, not bytes: the second GBK bytes of 癩 (B05D) and 皚 (B07D)
      // are "]" and "}", which never count as a bracket or a note's end.
      {"癩+皚", "癩皚", 5},
      {"a b", "a", 5},
      // After a complete expression only the next token is read.
      {"1 2", "1", 4},
      {"iif (1,2,3)", "iif", 5},
      {"1+", "1", 4},
      // Infix operators are known by their text, whatever the token's kind.
      {"1 \"+\" 2", "3", 4},
      // Texts.
      {"\"abc\"", "abc", 5},
      {"\"\"", "", 5},
      {"\"a b\"+\"c\"", "a bc", 5},
  };
  ExpectValues(cases);
}

TEST(Caculate, Operators) {
  const ValueCase cases[] = {
      // Results go through the number-to-text rule: six decimals, zero empty.
      {"10/4", "2.5", 4},
      {"1/3", "0.333333", 4},
      {"2/3", "0.666667", 4},
      {"1/3*3", "0.999999", 4},  // the intermediate text is what is multiplied
      {"0.1+0.2", "0.3", 4},
      {"2-2", "", 4},
      {"0.0000004+0", "", 4},
      {"-1.5*2", "-3", 4},
      {"1000000*1000000", "1000000000000", 4},
      {"2.345*1", "2.345", 4},
      // Remainder: truncated to integers, sign of the left operand.
      {"7%3", "1", 4},
      {"-7%3", "-1", 4},
      {"7%-3", "1", 4},
      {"7.9%2.5", "1", 4},
      {"-2147483648%-1.5", "", 4},
      // Comparisons: tolerance for = != < >, none for <= >=.
      {"1>2", "", 4},
      {"2>1", "1", 4},
      {"10>9", "1", 4},
      {"2=2.00000001", "1", 4},
      {"2!=2.00000001", "", 4},
      {"2<2.00000001", "", 4},
      {"2<=2.00000001", "1", 4},
      {"2>=2.00000001", "", 4},
      {"2.00000001>2", "", 4},
      {"2.00000001>=2", "1", 4},
      // Logical operators.
      {"1 && 0", "", 4},
      {"1 && 2", "1", 4},
      {"1 || 0", "1", 4},
      {"0.00000001 || 0", "", 4},
      // Unary operators.
      {"!5", "", 4},
      {"!0", "1", 4},
      {"!0.00000001", "1", 4},
      {"-(2-2)", "", 4},
      // Texts: either operand a text makes both texts.
      {"\"abc\"+\"def\"", "abcdef", 5},
      {"\"abc\"+1", "abc1", 5},
      {"\"a\"+1.50", "a1.50", 5},
      {"\"a\"+(2-2)", "a", 5},
      {"\"ab\"-\"cd\"", "ab-cd", 5},
      {"\"abc\">\"abd\"", "0", 4},  // false comparisons of texts give 0, not empty
      {"\"abd\">\"abc\"", "1", 4},
      {"\"10\">9", "0", 4},  // "10" and "9" compared byte by byte
      {"\"a\"=\"a\"", "1", 4},
      {"\"a\"!=\"a\"", "0", 4},
      {"\"ab\"<\"abc\"", "1", 4},
      {"\"ab\"<=\"ab\"", "1", 4},
      // Texts compare as their GBK bytes: 啊 (B0A1) before 中 (D6D0), though
      // their Unicode order is the other way round; ASCII before either.
      {"\"啊\"<\"中\"", "1", 4},
      {"\"x中\">\"x啊\"", "1", 4},
      {"\"中\">\"z\"", "1", 4},
      // A four-byte character (U+20000 is 95 32 82 36) sorts before 中 by its
      // bytes, whatever the code points say; a longer text after its start.
      {"\"𠀀\"<\"中\"", "1", 4},
      {"\"a𠀀\">\"a\"", "1", 4},
      {"\"a𠀀\"=\"a𠀀\"", "1", 4},
  };
  ExpectValues(cases);
}

TEST(Caculate, Errors) {
  const ErrorCase cases[] = {
      {"1 )", -1},
      {")", -1},
      {"(1+2", -1},
      {"(", -1},
      {"1/0", -2},
      {"1/0.00000009", -2},
      {"5/\"x\"", -2},  // the divisor is read as a number whatever its type
      {"\"abc\"/0", -2},
      {"7%1", -2},
      {"7%-1", -2},
      {"#a%2", -4},
      {"#a-b", -6},
      {"#a\n+1", -4},
      {"#中", -4},
      {"a.b(1)", -4},
      {"中(1)", -4},
      {"abc(1", -5},
      {"abc(\"x)\"", -5},  // quotes hide brackets in a call
      {"#a", -6},
      {"#", -6},
      {"foo(1)", -7},
      {"IIF(1,2,3)", -7},  // names are case-sensitive
      {"--5", -8},
      {"*2", -8},
      {"()", -8},
      {"1==1", -8},
      {"1+*2", -8},
      {"1 &2", -9},
      {"1|2", -9},
      {"0^0", -10},
      {"0^0.00000001", -10},
      {"\"a\"^\"b\"", -10},
      {"\"abc", -13},
      {"1+\"abc", -13},
      {"\"abc\"*2", -14},
      {"\"abc\"^2", -14},
      {"\"a\"&&1", -14},
      {"1||\"a\"", -14},
      // No short-circuit: the right operand is evaluated even when the left decides.
      {"0 && 1/0", -2},
      {"1 || 1/0", -2},
      {"-\"a\"", -14},
      {"!\"a\"", -14},
  };
  ExpectErrors(cases);
}

TEST(Caculate, ErrorMessages) {
  // The context is the last operator, name or call read: text and number
  // tokens and the end of the formula leave it.
  Outcome o = Eval("1/0");
  EXPECT_EQ(o.code, -2);
  EXPECT_EQ(o.message, QString::fromUtf8("/：除数为零！"));

  o = Eval("\"x\"*2");
  EXPECT_EQ(o.message, QString::fromUtf8("*：数据类型不匹配！"));

  o = Eval("foo(1, 2)");
  EXPECT_EQ(o.message, QString::fromUtf8("foo(1, 2)：函数名出错！"));

  // An error inside an argument comes with the argument's context.
  o = Eval("abs(2+1/0)");
  EXPECT_EQ(o.code, -2);
  EXPECT_EQ(o.message, QString::fromUtf8("/：除数为零！"));

  // Without any context the message is the text alone.
  o = Eval("\"abc");
  EXPECT_EQ(o.message, QString::fromUtf8("引号不配对！"));

  // Code 0: the context alone, and GetErrorInfo is false.
  CCaculate calc;
  QString result, message;
  int type = 0, code = 99;
  EXPECT_FALSE(calc.Calculate(result, type, QStringLiteral("formatcode(1234, 3)")));
  EXPECT_FALSE(calc.GetErrorInfo(code, message));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, QStringLiteral("formatcode(1234, 3)"));

  // Each evaluation starts without an error and without a context, compiled
  // or read step by step: a failure that reads no token of its own never
  // names a token of the formula before.
  for (const bool compiled : {true, false}) {
    calc.m_bCompiled = compiled;
    EXPECT_FALSE(calc.Calculate(result, type, QStringLiteral("formatcode(1234, 3)")));
    EXPECT_TRUE(calc.Calculate(result, type, QStringLiteral("5")));
    EXPECT_EQ(calc.m_nError, 0);
    EXPECT_EQ(calc.m_strContext, QString());
    double v = 0;
    for (const char* before : {"-1", "1/2", "abs(1)"}) {
      EXPECT_TRUE(calc.CalculateNumber(v, QString::fromUtf8(before)));
      EXPECT_FALSE(calc.CalculateNumber(v, QStringLiteral("\"abc\"")));
      EXPECT_TRUE(calc.GetErrorInfo(code, message));
      EXPECT_EQ(message, QString::fromUtf8("数据类型不匹配！")) << before << " compiled=" << compiled;
    }
  }
}

TEST(Caculate, CalculateNumber) {
  CCaculate calc;
  double v = -1;
  EXPECT_TRUE(calc.CalculateNumber(v, QStringLiteral("2.50*2")));
  EXPECT_DOUBLE_EQ(v, 5);
  EXPECT_TRUE(calc.CalculateNumber(v, QStringLiteral("")));
  EXPECT_DOUBLE_EQ(v, 0);
  EXPECT_TRUE(calc.CalculateNumber(v, QStringLiteral("1-1")));
  EXPECT_DOUBLE_EQ(v, 0);

  v = 7;
  EXPECT_FALSE(calc.CalculateNumber(v, QStringLiteral("\"3\"")));
  EXPECT_EQ(calc.m_nError, -14);
  EXPECT_DOUBLE_EQ(v, 0);

  v = 7;
  EXPECT_FALSE(calc.CalculateNumber(v, QStringLiteral("1/0")));
  EXPECT_EQ(calc.m_nError, -2);
  EXPECT_DOUBLE_EQ(v, 0);

  calc.m_bComments = true;  // a formula of only a comment is type 100: not a number
  EXPECT_FALSE(calc.CalculateNumber(v, QStringLiteral("// nothing")));
  EXPECT_EQ(calc.m_nError, -14);
}

TEST(Caculate, Preprocessing) {
  const ValueCase values[] = {
      {"// only a comment", "", 100},
      {"   ", "", 100},
      {"1+1 // one and one", "2", 4},
      {"1+1 // line\n+5", "2", 4},  // the comment runs to the end, later lines included
      {"\"a//b\"//c", "a//b", 5},
      {"1+/* inner */2", "3", 4},
      {"1+2/* never closed", "3", 4},
      {"/* \" */ 1", "1", 4},  // a quote inside a removed comment does not count
      {"\"/*\"+1", "/*1", 5},
      {"\"{\"+\"}\"", "{}", 5},
      {"{note}1+1", "2", 4},
      {"{皚}1+1", "2", 4},
      {"12:3", "3", 4},
      {"  1: 4", "4", 4},
      {"123:4", "123:4", 5},  // a colon further on is no pass prefix
      {"a1:5", "a1:5", 5},
  };
  ExpectValues(values, true);

  const ErrorCase errors[] = {
      {"\"a//b", -13},
      {"\"a/*b", -13},
      {"\"a{b", -13},
      {"1+\"abc", -13},
  };
  ExpectErrors(errors, true);

  // The steps one by one, as a caller that takes formulas apart runs them.
  CCaculate calc;
  QString f = QStringLiteral("  2: \"{\"+1 /* a */ {b} // c");
  EXPECT_TRUE(CCaculate::StripLineComments(f));
  EXPECT_EQ(f, "  2: \"{\"+1 /* a */ {b} ");
  EXPECT_TRUE(calc.StripBlockComments(f, false));
  EXPECT_EQ(f, "  2: \"{\"+1  {b} ");
  EXPECT_TRUE(calc.StripBlockComments(f, true));
  EXPECT_EQ(f, "  2: \"{\"+1   ");
  EXPECT_EQ(calc.GetNote(), "b");
  EXPECT_EQ(CCaculate::ReadPassNumber(f), 2);
  EXPECT_EQ(f, " \"{\"+1   ");
  // An unpaired quote is refused by the last step only: until the notes are
  // gone a quote may still belong to one.
  f = QStringLiteral("1+2 {say \"hi}");
  EXPECT_TRUE(calc.StripBlockComments(f, false));
  EXPECT_TRUE(calc.StripBlockComments(f, true));
  EXPECT_EQ(f, "1+2 ");
  f = QStringLiteral("1+\"a");
  EXPECT_TRUE(calc.StripBlockComments(f, false));
  EXPECT_FALSE(calc.StripBlockComments(f, true));

  // Without preprocessing comments are formula text.
  EXPECT_EQ(Eval("1+1 // x").code, -8);  // a division with an operator for its divisor
  EXPECT_EQ(Eval("2: 1").result, "2:");
}

TEST(Caculate, PassesAndNotes) {
  CCaculate calc;
  calc.m_bComments = true;
  QString result;
  int type = 0;
  const QString formula = QStringLiteral("2: 1+1 /* c */ {Total}");
  EXPECT_TRUE(calc.Calculate(result, type, formula));
  EXPECT_EQ(result, "2");
  EXPECT_EQ(calc.m_nFormulaPass, 2);
  EXPECT_EQ(calc.GetNote(), "Total");

  // With pass filtering a formula of another pass is skipped unevaluated.
  calc.m_bPassFilter = true;
  calc.m_nPass = 1;
  EXPECT_TRUE(calc.Calculate(result, type, QStringLiteral("2: 1/0")));
  EXPECT_EQ(result, "");
  EXPECT_EQ(type, 4);
  EXPECT_EQ(calc.m_nFormulaPass, 2);
  calc.m_nPass = 2;
  EXPECT_TRUE(calc.Calculate(result, type, formula));
  EXPECT_EQ(result, "2");
  // A formula without a prefix is pass 0.
  EXPECT_TRUE(calc.Calculate(result, type, QStringLiteral("5")));
  EXPECT_EQ(result, "");
  EXPECT_EQ(calc.m_nFormulaPass, 0);

  // The last of several notes stays; an unclosed one runs to the end; each
  // Calculate starts without a note.
  calc.m_bPassFilter = false;
  EXPECT_TRUE(calc.Calculate(result, type, QStringLiteral("{a}1{b}+1{c")));
  EXPECT_EQ(result, "2");
  EXPECT_EQ(calc.GetNote(), "c");
  EXPECT_TRUE(calc.Calculate(result, type, QStringLiteral("1")));
  EXPECT_EQ(calc.GetNote(), "");
}

TEST(Caculate, ArgumentSplitting) {
  struct Case {
    const char* args;
    int count;
    int index;
    const char* arg;
  };
  const Case cases[] = {
      {"", 0, 0, ""},
      {" \t\r\n", 0, 0, ""},
      {"a", 1, 0, "a"},
      {"a, b ,c", 3, 1, " b "},
      {" , ", 2, 1, " "},
      {"f(a,b),c", 2, 0, "f(a,b)"},
      {"[a,b],c", 2, 1, "c"},
      {"\"a,b\",c", 2, 0, "\"a,b\""},
      {"\"a)\",b", 2, 1, "b"},  // a bracket inside quotes is not counted
      {"a,b", 2, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CCaculate::CountArgs(QString::fromUtf8(c.args)), c.count) << c.args;
    EXPECT_EQ(CCaculate::GetArg(QString::fromUtf8(c.args), c.index), QString::fromUtf8(c.arg)) << c.args;
  }

  CCaculate calc;
  EXPECT_TRUE(calc.CheckArgCount(QStringLiteral("1,2"), 2));
  EXPECT_FALSE(calc.CheckArgCount(QStringLiteral("1"), 2));
  EXPECT_EQ(calc.m_nError, -11);
  EXPECT_FALSE(calc.CheckArgCount(QStringLiteral("1,2,3"), 2));
  EXPECT_EQ(calc.m_nError, -12);
  EXPECT_TRUE(calc.CheckArgRange(QStringLiteral(""), 0, 1));
  EXPECT_FALSE(calc.CheckArgRange(QStringLiteral("1,2"), 0, 1));
  EXPECT_EQ(calc.m_nError, -12);
}

TEST(Caculate, HooksAndSubCalculations) {
  QStringList calls;
  VarCalc calc;
  calc.calls = &calls;
  calc.vars.insert(QStringLiteral("#x"), {QStringLiteral("2.50"), 4});
  calc.vars.insert(QStringLiteral("#t"), {QStringLiteral("ab"), 5});
  calc.vars.insert(QStringLiteral("#_Z9"), {QStringLiteral("3"), 4});

  // Variables keep the value and type the hook gives.
  Outcome o = Evaluate(calc, QStringLiteral("#x"));
  EXPECT_EQ(o.result, "2.50");
  o = Evaluate(calc, QStringLiteral("#x*2+#_Z9"));
  EXPECT_EQ(o.result, "8");
  o = Evaluate(calc, QStringLiteral("#t+#x"));
  EXPECT_EQ(o.result, "ab2.50");
  EXPECT_EQ(o.type, 5);
  o = Evaluate(calc, QStringLiteral("#y"));
  EXPECT_EQ(o.code, -6);
  EXPECT_EQ(o.message, QString::fromUtf8("#y：变量名出错！"));

  // Arguments are evaluated in new objects of the same class with the
  // settings copied: the variables are seen inside built-ins.
  o = Evaluate(calc, QStringLiteral("round(#x*#_Z9, 1)"));
  EXPECT_EQ(o.result, "7.5");
  o = Evaluate(calc, QStringLiteral("iif(#x>2, left(#t, 1), 0)"));
  EXPECT_EQ(o.result, "a");

  // Names that are not built in reach CallFunction with the raw argument text.
  calls.clear();
  o = Evaluate(calc, QStringLiteral("twice(#x+1) + IIF(1, \"a,b\")"));
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.code, -7);
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0], QStringLiteral("twice|#x+1"));
  EXPECT_EQ(calls[1], QStringLiteral("IIF|1, \"a,b\""));
  o = Evaluate(calc, QStringLiteral("abs(twice(2))"));  // inside an argument, too
  EXPECT_EQ(o.result, "4.000000");
  // Built-ins come first: a subclass cannot replace them.
  calls.clear();
  o = Evaluate(calc, QStringLiteral("abs(-1)"));
  EXPECT_EQ(o.result, "1.000000");
  EXPECT_TRUE(calls.isEmpty());

  // The caller's own settings are not taken into sub-calculations: pass
  // filtering and preprocessing are off there.
  calc.m_bComments = true;
  o = Evaluate(calc, QStringLiteral("len(\"a//b\") // four"));
  EXPECT_EQ(o.result, "4");
}

TEST(Caculate, ResultMayAliasFormula) {
  CCaculate calc;
  QString text = QStringLiteral("1+2");
  int type = 0;
  EXPECT_TRUE(calc.Calculate(text, type, text));
  EXPECT_EQ(text, "3");

  // A note evaluated as the next formula: the note is emptied as that
  // evaluation starts.
  calc.m_bComments = true;
  EXPECT_TRUE(calc.Calculate(text, type, QStringLiteral("5 {2*3}")));
  EXPECT_TRUE(calc.Calculate(text, type, calc.m_strNote));
  EXPECT_EQ(text, "6");

  // The context, a call, evaluated as the next formula, which writes it.
  calc.m_bComments = false;
  for (bool compiled : {true, false}) {
    calc.m_bCompiled = compiled;
    EXPECT_TRUE(calc.Calculate(text, type, QStringLiteral("1+len(\"abcd\")")));
    EXPECT_EQ(calc.m_strContext, QStringLiteral("len(\"abcd\")"));
    EXPECT_TRUE(calc.Calculate(text, type, calc.m_strContext));
    EXPECT_EQ(text, "4");
  }
}

TEST(Caculate, CLocaleWhateverTheProcessLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/deps generates this locale";
  EXPECT_EQ(Eval("10/4").result, "2.5");
  EXPECT_EQ(Eval("1.5*1.5").result, "2.25");
  EXPECT_EQ(Eval("sqrt(2)").result, "1.414214");
  EXPECT_EQ(Eval("val(\"3.5x\")").result, "3.5");
  EXPECT_EQ(Eval("round(1234.5678, 2)").result, "1234.57");
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace

// Formula inputs found by fuzzing the evaluator, the guard that keeps a
// subclass's arguments in its own class, and more formulas than the
// compiled store holds.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

#include "formula/formula_testutil.h"
#include "util/kvclock.h"

namespace {

using formulatest::Eval;

TEST(FormulaLimits, FormatcodeWidthIsBounded) {
  // No gigabytes of padding and no exception out of Calculate: a number error.
  for (const char* f : {"formatcode(\"1\",2000000000)", "formatcode(1, 2000000000, \"*\")", "formatcode(1, 65536)",
                        "formatcode(1, 4294967297)", "formatcode(1, 10^300)"}) {
    const auto o = Eval(f);
    EXPECT_FALSE(o.ok) << f;
    EXPECT_EQ(o.code, -3) << f;
  }
  const auto widest = Eval("formatcode(1, 65535)");
  ASSERT_TRUE(widest.ok);
  EXPECT_EQ(widest.result.size(), CCaculate::kMaxFormatWidth);
  EXPECT_TRUE(widest.result.endsWith("01"));
  // A negative width is shorter than any code: a failure without a code, as before.
  const auto negative = Eval("formatcode(1, -2147483648)");
  EXPECT_FALSE(negative.ok);
  EXPECT_EQ(negative.code, 0);
}

TEST(FormulaLimits, DateArgumentPastThirtyTwoBitsIsNotWrapped) {
  const QDateTime saved = KvClock::Now();
  KvClock::SetFixed(QDateTime(QDate(2006, 3, 5), QTime(8, 0)));
  EXPECT_EQ(Eval("date(0)").result, QString("2006"));
  EXPECT_EQ(Eval("date(1)").result, QString("3"));
  EXPECT_EQ(Eval("date(4294967296)").result, QString("5"));  // not 0 (the year)
  EXPECT_EQ(Eval("date(4294967297)").result, QString("5"));  // not 1 (the month)
  KvClock::SetFixed(saved);
}

class WithoutOwnInstance : public CCaculate {
 public:
  bool GetVariable(QStringView name, QString& value, int& type) override {
    if (name != u"#x") return CCaculate::GetVariable(name, value, type);
    value = QStringLiteral("2");
    type = TYPE_NUMBER;
    return true;
  }
};

class WithOwnInstance : public WithoutOwnInstance {
 public:
  std::unique_ptr<CCaculate> NewInstance() const override { return std::make_unique<WithOwnInstance>(); }
};

TEST(FormulaLimits, SubclassWithoutNewInstanceFailsInEveryBuild) {
  WithoutOwnInstance bad;
  const auto o = formulatest::Evaluate(bad, "abs(#x)");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.code, CCaculate::kErrorNoNewInstance);
  EXPECT_FALSE(o.message.isEmpty());
  // Without arguments nothing is made, and nothing fails.
  EXPECT_TRUE(formulatest::Evaluate(bad, "#x+1").ok);
  WithOwnInstance good;
  const auto g = formulatest::Evaluate(good, "abs(#x)");
  EXPECT_TRUE(g.ok);
  EXPECT_EQ(g.result, QString("2.000000"));
}

}  // namespace

namespace {

// More formulas in turn than the compiled store holds, as a large report's
// cells and a second calculation of them: every result stays right while
// programs are put out and taken in, whether a text comes as a text of its
// own, as the same characters again, or within an argument, and with and
// without comments removed.
TEST(FormulaLimits, MoreFormulasThanTheStoreHolds) {
  constexpr int kFormulas = 70000;
  QStringList texts;
  texts.reserve(kFormulas);
  for (int i = 0; i < kFormulas; ++i) texts.append(QStringLiteral("%1*2+round(%1/4, 2)").arg(i));
  auto expected = [](int i) {
    const double quarter = std::round(i / 4.0 * 100) / 100;
    return QString::number(i * 2 + quarter, 'f', 2).remove(QRegularExpression("\\.?0+$"));
  };
  CCaculate plain, commented;
  commented.m_bComments = true;
  QString result;
  int type = 0;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kFormulas; i += round == 0 ? 1 : 7) {
      ASSERT_TRUE(plain.Calculate(result, type, texts[i])) << i;
      ASSERT_EQ(result, i == 0 ? QString() : expected(i)) << i;
      if (i % 1000 == 0) {
        // The same characters, another text object; a comment and a pass.
        ASSERT_TRUE(plain.Calculate(result, type, QString(texts[i].constData(), texts[i].size())));
        ASSERT_EQ(result, i == 0 ? QString() : expected(i));
        ASSERT_TRUE(commented.Calculate(result, type, QStringLiteral("3:") + texts[i] + QStringLiteral("{n}")));
        ASSERT_EQ(result, i == 0 ? QString() : expected(i));
        EXPECT_EQ(commented.m_nFormulaPass, 3);
        EXPECT_EQ(commented.GetNote(), QStringLiteral("n"));
        ASSERT_TRUE(plain.Calculate(result, type, QStringLiteral("abs(") + texts[i] + u')'));
        ASSERT_EQ(result, QString::number(i == 0 ? 0.0 : expected(i).toDouble(), 'f', 6));
      }
    }
  }
  // A formula in use all along is still right.
  ASSERT_TRUE(plain.Calculate(result, type, texts[12345]));
  EXPECT_EQ(result, expected(12345));
}

}  // namespace

// Formula inputs found by fuzzing the evaluator, and the guard that keeps a
// subclass's arguments in its own class.
#include <gtest/gtest.h>

#include <QDateTime>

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

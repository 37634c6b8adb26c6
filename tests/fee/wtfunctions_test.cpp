// The fee formula functions as a report cell reaches them: through the
// application's calculator, each argument a formula of its own.
#include <gtest/gtest.h>

#include "feefixture.h"
#include "formula/caculatechild.h"

using namespace feetest;

namespace {

class WtFunctionsTest : public FeeFileTest {
 protected:
  void SetUp() override {
    FeeFileTest::SetUp();
    // "#z" names this file, as the open data file would.
    calc.m_varTable.Add(CKvFormulaVar("#z", "\"" + db.GetName() + "\"", CKvFormulaVar::TYPE_TEXT, ""));
    ASSERT_TRUE(calc.Prepare());
  }
  void Pay(const QString& kno, const QString& t, const QString& opr, const QString& sfdw, const QString& lb,
           int mn, double my, double zn) {
    Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
         "Values(?,?,?,?,?,'202601','202601',1,?,?,?,'','')",
         {kno, lb, opr, sfdw, t, mn, my, zn});
  }
  // The value, or "ERR<code>" when the evaluation fails.
  QString Eval(const QString& formula) {
    QString result;
    int type = 0;
    if (!calc.Calculate(result, type, formula)) return QString("ERR%1").arg(calc.m_nError);
    lastType = type;
    return result;
  }
  FeeApp app;
  CCaculateChild calc;
  int lastType = 0;
};

TEST_F(WtFunctionsTest, SumsAndCountsFollowTheirArguments) {
  Pay("0001", "20260105", "102", "01", "1", 1, 1000.5, 0);
  Pay("0002", "20260320", "103", "02", "2", 2, 30, 1.25);
  Pay("0003", "20261231", "102", "01", "1", 3, 45, 0.75);
  Pay("0004", "20250610", "102", "01", "1", 4, 7, 0);  // another year in the same file
  struct Case {
    const char* formula;
    const char* expected;
  } cases[] = {
      {"wts()", "4"},
      {"wtm()", "10"},
      {"wty()", "1082.5"},  // no thousands separator
      {"wtz()", "2"},
      {"wth()", "1084.5"},
      {"wts(\"01\")", "3"},             // unit
      {"wts(,\"103\")", "1"},           // cashier
      {"wts(,,\"1\")", "3"},            // category
      {"wts(,,\"1;2\")", "4"},          // a list of codes
      {"wty(,,,\"2026\")", "1075.5"},   // one year: both ends on the first four characters
      {"wty(,,,\"202603\")", "30"},     // one month
      {"wty(,,,\"20260101\",\"202603\")", "1030.5"},  // a whole date and a month
      {"wty(,,,\"2026\"+\"01\")", "1000.5"},  // each argument is a formula
      {"wtm(\"0\"+\"1\",\"102\",,\"2026\")", "4"},
      {"wty(,,,\"2027\")", ""},         // nothing paid: the empty text
      {"wts(,,,\"2027\")", ""},
      {"wts(,,,,,#z)", "4"},            // the data file named
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.formula), c.expected) << c.formula;
    EXPECT_EQ(lastType, 4) << c.formula;
  }
}

TEST_F(WtFunctionsTest, ArrearsCountCountsNormalCustomersBeforeTheBound) {
  AddCustomer("0001", "1", "202601", "202609");
  AddCustomer("0002", "2", "202601", "202611");
  AddCustomer("0003", "1", "202601", "202612");
  AddCustomer("0004", "1", "202601", "202601", "1");  // fee stopped
  AddCustomer("0005", "1", "202601", "202601", "2");  // closed
  AddCustomer("0006", "1", "202501", "202511");
  EXPECT_EQ(Eval("wtq()"), "4");
  EXPECT_EQ(Eval("wtq(,\"202612\")"), "3");
  EXPECT_EQ(Eval("wtq(\"1\",\"202612\")"), "2");
  EXPECT_EQ(Eval("wtq(,\"2026\")"), "1");  // the year of the paid-up month
  EXPECT_EQ(Eval("wtq(,\"202501\")"), "");
  EXPECT_EQ(lastType, 4);
}

// Date bounds of digits are compared on T itself (the index): the counts
// are those of the first characters compared as the bound's length says, for
// stored dates of every length and dates with letters and other characters.
TEST_F(WtFunctionsTest, DateBoundsCountAsTheirLeadingCharactersSay) {
  const char* stored[] = {"2026",     "20260",   "202601",   "20260115", "20261231", "2025",     "20251231",
                          "2027",     "202",     "20261",    "2026123",  "20261231", "2026a",   "2026A1",
                          "2026:",    "2026中",  "2026 1",   "1999",     "20269",    "2026129",  "202613",
                          "2026",     "2026Z",   "2026_",    "9",        "2019",     "20191231", "2019:", "202609x"};
  for (const char* t : stored) Pay("0001", t, "102", "01", "1", 1, 1, 0);
  const char* bounds[] = {"", "2026", "202", "20", "2025", "2027", "202601", "202612", "20260", "2026011",
                          "20260115", "20261231", "2026123199", "9", "1", "2026a", "2026A", "2026中", "20269", "2019", "202609"};
  // The first characters of T compared as the function has always compared
  // them, as text.
  auto part = [](const QString& bound) {
    return bound.size() <= 4 ? QString("Left(T,4)") : bound.size() <= 6 ? QString("Left(T,6)") : QString("T");
  };
  for (const char* from : bounds) {
    for (const char* to : bounds) {
      QString a = from, b = to;
      if (b.isEmpty()) b = a;
      QStringList where;
      if (!a.isEmpty()) where << part(a) + ">=" + SqlQuote(a);
      if (!b.isEmpty()) where << part(b) + "<=" + SqlQuote(b);
      const long expected =
          QueryLong(&db, "Select Count(*) From PDS" + (where.isEmpty() ? QString() : " Where " + where.join(" And ")));
      const QString formula = QString("wts(,,,\"%1\",\"%2\")").arg(from, to);
      EXPECT_EQ(Eval(formula), expected ? QString::number(expected) : QString()) << formula.toStdString();
    }
  }
}

TEST_F(WtFunctionsTest, AQuoteInADateReachesTheStatementAsText) {
  Pay("0001", "20260105", "102", "01", "1", 1, 10, 0);
  EXPECT_EQ(Eval("wts(,,,\"2026' Or '1'='1\")"), "");
  EXPECT_EQ(Eval("wtq(,\"2026' Or '1'='1\")"), "");
  EXPECT_EQ(Eval("wts()"), "1");
}

TEST_F(WtFunctionsTest, WrongCallsFailOrAreNoFeeFunction) {
  Pay("0001", "20260105", "102", "01", "1", 1, 10, 0);
  QString result;
  int type = 0;
  EXPECT_EQ(app.type->EvaluateFunction(&calc, "wts", "1,2,3,4,5,6,7", result, type), -1);
  EXPECT_EQ(calc.m_nError, -12);
  EXPECT_EQ(app.type->EvaluateFunction(&calc, "wtq", "1,2,3,4", result, type), -1);
  EXPECT_EQ(app.type->EvaluateFunction(&calc, "WTS", "", result, type), 0);
  EXPECT_EQ(app.type->EvaluateFunction(&calc, "Wtq", "", result, type), 0);
  EXPECT_EQ(app.type->EvaluateFunction(&calc, "wts", "", result, type), 1);
  EXPECT_EQ(result, "1");
  // An argument whose formula fails fails the call with its error.
  EXPECT_EQ(Eval("wts(,,,#nosuch)"), "ERR-6");
  // A data file that cannot be opened.
  EXPECT_EQ(Eval("wts(,,,,,\"" + dir + "/none.wtd\")"), "ERR-206");
  // A name in other letters is not asked of the fee module: unknown function.
  EXPECT_EQ(Eval("WTS()"), "ERR-7");
}

}  // namespace

// The application's calculator: variables, its own functions, the modules'
// functions, reports and data files.
#include <gtest/gtest.h>

#include <clocale>

#include "childfixture.h"
#include "data/kvdbset.h"

using namespace childtest;

namespace {

// Builds a table entry from UTF-8 literals. The expression is itself a formula, so a text value
// needs its own inner quotes. Type 4 asks for a number, 5 for a text, and the default 100 takes
// whichever the expression gives.
CKvFormulaVar Var(const char* name, const char* expr, int type = 100) {
  return CKvFormulaVar(QString::fromUtf8(name), QString::fromUtf8(expr), type, QString());
}

// Evaluates variables through a prepared calculator: defaults first, then the test's own entries,
// then Prepare. A variable's formula runs as a sub-calculation, so its error code and message come
// out as the outer formula's, as "#div+1" shows with -2.
TEST_F(ChildTest, Variables) {
  CCaculateChild calc;
  calc.m_varTable.SetDefaults();
  // The same expression under three declared types: as a number it fails with -14, as a text it
  // gives "text", and with 100 it stays a text, so "#any+1" joins to "text1".
  calc.m_varTable.Add(Var("#n", "\"text\"", 4));
  calc.m_varTable.Add(Var("#t", "\"text\"", 5));
  calc.m_varTable.Add(Var("#any", "\"text\"", 100));
  // A variable's formula is preprocessed even though the outer formula is not: the prefix "2:" is
  // taken off and the comment swallows the rest, "+5" included. What is left is 1+1, so "#c*2"
  // gives 4.
  calc.m_varTable.Add(Var("#c", "2: 1+1 // a comment\n+5 {note}", 4));
  calc.m_varTable.Add(Var("#a", "10", 4));
  // A duplicate name does not replace the earlier entry. "#a+#a*2" is 10+10*2 = 30; with the
  // second value it would be 60.
  calc.m_varTable.Add(Var("#a", "20", 4));
  calc.m_varTable.Add(Var("#div", "1/0"));
  calc.m_varTable.Add(Var("#self", "#self+1"));
  // "#p" and "#q" refer to each other, and "#p" does so from inside an argument of iif. The
  // nesting depth has to be carried into the calculators made for arguments too, or this loop
  // would never reach the limit that gives -214.
  calc.m_varTable.Add(Var("#p", "iif(1, #q, 0)"));
  calc.m_varTable.Add(Var("#q", "#p*2"));
  // The sign is an operator, so the value passes through the number-to-text rule and loses its
  // trailing zero: "-5.10" becomes "-5.1". A bare "5.10" would stay as typed.
  calc.m_varTable.Add(Var("#neg", "-5.10", 4));
  ASSERT_TRUE(calc.Prepare());
  // Kept in a named object because the case list holds a bare pointer into it; a temporary would
  // be gone before the cases run.
  const QByteArray file = path.toUtf8();
  ExpectCases(calc, {
                        {"#z", true, file.constData(), 5, 0, nullptr},
                        {"#z=jx()", true, "1", 4, 0, nullptr},
                        // No module answers to "pzt" here.
                        {"#y", false, "", 0, -7, "pzt(1)：函数名出错！"},
                        {"#y1", false, "", 0, -7, nullptr},
                        {"#Z", false, "", 0, -6, "#Z：变量名出错！"},
                        {"#none", false, "", 0, -6, nullptr},
                        {"#n", false, "", 0, -14, nullptr},
                        {"#t", true, "text", 5, 0, nullptr},
                        {"#any+1", true, "text1", 5, 0, nullptr},
                        {"#c*2", true, "4", 4, 0, nullptr},
                        {"#a+#a*2", true, "30", 4, 0, nullptr},  // the first "#a"
                        {"#neg", true, "-5.1", 4, 0, nullptr},
                        {"#div+1", false, "", 0, -2, "/：除数为零！"},
                        // Referring to itself ends after a fixed depth.
                        {"#self", false, "", 0, -214, "公式嵌套过深（变量或函数可能引用了自身）！"},
                        {"#p", false, "", 0, -214, nullptr},
                    });
}

// Checks the order in which a function name is resolved: built-ins, then the calculator's own
// functions, then the modules, and -7 if none answers. Arguments are formulas, so co(1+1) reads
// the same field as co(2) would. An exception from the database inside a module function ends as
// code -213, not as a throw.
TEST_F(ChildTest, OwnAndModuleFunctions) {
  CCaculateChild calc;
  calc.m_varTable.SetDefaults();
  ASSERT_TRUE(calc.Prepare());
  const QByteArray file = path.toUtf8();
  ExpectCases(calc, {
                        {"jx()", true, file.constData(), 5, 0, nullptr},
                        {"jx(1)", false, "", 0, -12, "jx(1)：函数参数数目过多！"},
                        {"co()", true, "晴川单位", 5, 0, nullptr},
                        {"co(1)", true, "李四", 5, 0, nullptr},
                        {"co(1+1)", true, "王五", 5, 0, nullptr},
                        {"co(3)", true, "张三", 5, 0, nullptr},
                        {"co(1, \"/nowhere/x.wtd\")", false, "", 0, -206, "打开数据库失败！"},
                        {"co(\"a\")", false, "", 0, -14, nullptr},
                        {"co(1,2,3)", false, "", 0, -12, nullptr},
                        {"twice(4)", true, "8", 4, 0, nullptr},
                        {"twice(1/0)", false, "", 0, -2, nullptr},
                        {"modfail()", false, "", 0, -3, "modfail()：数字出错！"},
                        {"modthrow()", false, "", 0, -213, "数据库操作出错：no such table: ZZ"},
                        {"nothing(1)", false, "", 0, -7, "nothing(1)：函数名出错！"},
                        // Built-ins come first and are never offered to the modules.
                        {"day(2024, 2)", true, "29", 4, 0, nullptr},
                        {"day(2024, 13)", false, "", 0, -17, "取月末日函数据的月参数出错！"},
                    });
  // Even the failing day(2024, 13) must not be passed on to the modules. The check on "nothing"
  // shows that the host does record the names it is offered.
  EXPECT_FALSE(host.moduleCalls.contains("day"));
  EXPECT_TRUE(host.moduleCalls.contains("nothing"));
}

// The second argument of sql() sets the type of the result: 0 or 1 for a number, 2 for a text, and
// 0 when left out. The type holds even when the query finds no row: the value is then empty but
// still 4 or 5. The third argument names the data file.
TEST_F(ChildTest, SqlReadsOneValue) {
  CCaculateChild calc;
  calc.m_varTable.SetDefaults();
  ASSERT_TRUE(calc.Prepare());
  // The cases on Max(KNO) all rest on the number 21: 21*2 = 42, 21\4 = 5 and 21 Mod 4 = 1.
  ExpectCases(calc, {
                        {"sql(\"SELECT Count(*) FROM KH\", 0)", true, "3", 4, 0, nullptr},
                        {"sql(\"SELECT Count(*) FROM KH\")", true, "3", 4, 0, nullptr},
                        {"sql(\"SELECT Count(*) FROM KH Where XH='9'\", 0)", true, "", 4, 0, nullptr},
                        {"sql(\"SELECT Sum(JE) FROM KH\", 1)", true, "6.75", 4, 0, nullptr},
                        {"sql(\"SELECT KNO FROM KH Where JE>2 Order By KNO\", 2)", true, "01-3", 5, 0, nullptr},
                        {"sql(\"SELECT KNO FROM KH Where JE>99\", 2)", true, "", 5, 0, nullptr},
                        {"sql(\"SELECT Count(*) FROM \"+\"KH\", 0, #z)", true, "3", 4, 0, nullptr},
                        // Typed as Jet is typed: a code compared with a number,
                        // a sum blanked when small, a code's number in arithmetic.
                        {"sql(\"SELECT Count(*) FROM KH Where XH=0\", 0)", true, "2", 4, 0, nullptr},
                        {"sql(\"SELECT IIf(Sum(JE)>99,Sum(JE),'') FROM KH\", 2)", true, "", 5, 0, nullptr},
                        {"sql(\"SELECT IIf(Sum(JE)>1,Sum(JE),'') FROM KH\", 1)", true, "6.75", 4, 0, nullptr},
                        {"sql(\"SELECT Max(KNO)*2 FROM KH\", 0)", true, "42", 4, 0, nullptr},
                        // A code's whole number divided whole and its remainder; a
                        // compare summed counts where it holds.
                        {"sql(\"SELECT Max(KNO)\\4 FROM KH\", 0)", true, "5", 4, 0, nullptr},
                        {"sql(\"SELECT Max(KNO) Mod 4 FROM KH\", 0)", true, "1", 4, 0, nullptr},
                        {"sql(\"SELECT Sum(JE>2) FROM KH\", 0)", true, "2", 4, 0, nullptr},
                        {"sql(\"SELECT Abs(Sum(XH='0')) FROM KH\", 0)", true, "2", 4, 0, nullptr},
                        // A text standing in for a missing number: the number
                        // where there is one, the text where there is none.
                        {"sql(\"SELECT Nz(Sum(JE),'') FROM KH\", 1)", true, "6.75", 4, 0, nullptr},
                        {"sql(\"SELECT Nz(Sum(JE),'-') FROM KH Where XH='9'\", 2)", true, "-", 5, 0, nullptr},
                        {"sql(\"SELECT Nz('-',Max(JE)) FROM KH\", 2)", true, "-", 5, 0, nullptr},
                        {"sql()", false, "", 0, -11, nullptr},
                        {"sql(1,2,3,4)", false, "", 0, -12, nullptr},
                        // A blank query fails without a code.
                        {"sql(\"\")", false, "", 0, 0, nullptr},
                        {"sql(\"SELECT 1\", 0, \"/nowhere/x.wtd\")", false, "", 0, -206, nullptr},
                    });
}

// A text read as a number gives its leading decimal number, as the file's
// engine reads it, whatever the engine and the process's locale: a point
// is the decimal point under a locale of decimal commas too, and a
// hexadecimal number, "inf" or "nan" is no number.
TEST_F(ChildTest, SqlReadsATextAsItsLeadingDecimalNumber) {
  db.Execute("Create Table NT(N Long,T Char(20))");
  // Each stored text with the result expected when it is read as a number. An empty result stands
  // for zero, which the number-to-text rule leaves blank: "0x1A" stops after its leading 0.
  // Leading blanks and an exponent are accepted here, though a formula's own number tokens take no
  // exponent. Full-width digits do not count as digits.
  const struct {
    const char* text;
    const char* number;
  } texts[] = {{"12.5", "12.5"}, {" -1.5e-2x", "-0.015"}, {".25", "0.25"}, {"1,5", "1"},
               {"0x1A", ""},     {"inf", ""},           {"nan", ""},      {"１２", ""}};
  int n = 0;
  // Rows are numbered from 1 in array order. The lambda below counts the same way to find the row
  // of each text, so both loops must walk the array alike.
  for (const auto& t : texts) db.Execute("Insert Into NT(N,T) Values(?,?)", {++n, QString::fromUtf8(t.text)});
  CCaculateChild calc;
  calc.m_varTable.SetDefaults();
  ASSERT_TRUE(calc.Prepare());
  auto expectAll = [&](const char* locale) {
    // The counter is shared with the insert loop, which leaves it at the last row; without the
    // reset the queries would look for rows that do not exist.
    n = 0;
    for (const auto& t : texts) {
      const QString f = QStringLiteral("sql(\"SELECT T FROM NT Where N=%1\", 1)").arg(++n);
      const formulatest::Outcome o = Run(calc, f);
      EXPECT_TRUE(o.ok) << locale << ' ' << t.text;
      EXPECT_EQ(o.result, QString::fromUtf8(t.number)) << locale << ' ' << t.text;
    }
  };
  expectAll("the process's");
  // Copied at once, because the buffer setlocale returns may be overwritten by the next call.
  const QByteArray before = setlocale(LC_NUMERIC, nullptr);
  // Systems spell this locale in two ways, and setlocale returns null for one that is not
  // installed. The second round is then left out without failing the test.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "de_DE.utf8")) {
    expectAll("de_DE");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    setlocale(LC_NUMERIC, before.constData());
  }
}

// Formulas arrive with report files from other offices: sql() only ever
// reads, runs one statement, and an engine error is a failed evaluation.
TEST_F(ChildTest, SqlNeverWritesNorThrows) {
  CCaculateChild calc;
  calc.m_varTable.SetDefaults();
  // The same refused statement reached through a variable, to show that a sub-calculation is held
  // to the same rule and hands up the same code.
  calc.m_varTable.Add(Var("#del", "sql(\"DELETE FROM KH\")"));
  ASSERT_TRUE(calc.Prepare());
  // Writes, a second statement behind a semicolon, engine commands, an unknown table and a syntax
  // error all end in the same code, -213.
  const char* refused[] = {
      "sql(\"DELETE FROM KH\")",
      "sql(\"UPDATE KH Set JE=0\", 1)",
      "sql(\"INSERT INTO KH(KNO) Values('x')\")",
      "sql(\"DROP TABLE KH\")",
      "sql(\"SELECT 1; DELETE FROM KH\")",
      "sql(\"PRAGMA key='x'\")",
      "sql(\"ATTACH DATABASE '/tmp/x.db' AS x\")",
      "sql(\"SELECT Count(*) FROM NoSuchTable\")",
      "sql(\"SELEC 1\")",
      "#del",
  };
  for (const char* f : refused) {
    formulatest::Outcome o;
    // Wrapped so that an exception is reported with its formula and the loop goes on to the next
    // one.
    EXPECT_NO_THROW(o = Run(calc, QString::fromUtf8(f))) << f;
    EXPECT_FALSE(o.ok) << f;
    EXPECT_EQ(o.code, -213) << f;
    EXPECT_TRUE(o.message.startsWith(QStringLiteral("数据库操作出错："))) << f << o.message.toStdString();
    // The fixed prefix is eight characters long, counting the full-width colon, so a longer
    // message must carry something after it.
    EXPECT_GT(o.message.size(), 8) << f;  // the engine's reason follows
  }
  // The row count would show a deleted or inserted row, the sum an UPDATE that leaves the count
  // alone. 6.75 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(QueryLong(&db, "SELECT Count(*) FROM KH"), 3);
  EXPECT_EQ(QueryDouble(&db, "SELECT Sum(JE) FROM KH"), 6.75);
}

// Follows which connection a calculator queries: the application's own yearly file, the file "#z"
// names, or some other file. m_pQueryDb points at the one chosen last, so each check must come
// right after the call it belongs to.
TEST_F(ChildTest, DataFiles) {
  // Another data file with its own environment row.
  const QString other = kvtest::YearLocation(dir, "2025.wtd");
  {
    // The block ends this connection's life before the calculator opens the same file.
    CKvDatabase o;
    ASSERT_TRUE(CreateDataFile(&o, other));
    o.Execute("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),T1 CHAR(20))");
    o.Execute("Insert Into SYSTAB Values('去年单位','赵六','')");
  }
  CCaculateChild calc;
  calc.m_varTable.SetDefaults();
  ASSERT_TRUE(calc.Prepare());
  // A file argument is evaluated as a formula, so the path has to be a quoted text.
  const QString arg = "\"" + other + "\"";
  ExpectCases(calc, {{"co(0, " + arg.toUtf8() + ")", true, "去年单位", 5, 0, nullptr}});
  EXPECT_EQ(calc.m_pQueryDb, &calc.m_dbOther);
  // Without a file argument co() goes back to the default file and does not stay on the one used
  // just before.
  ExpectCases(calc, {{"co(1)", true, "李四", 5, 0, nullptr}});
  EXPECT_EQ(calc.m_pQueryDb, &db);  // the yearly file itself

  // "#z" naming another file: that file is the default one, kept open.
  CCaculateChild z;
  z.m_varTable.Add(CKvFormulaVar("#z", arg, 5, ""));
  // The path equals the value of "#z", so it is opened as m_dbDefault and not as m_dbOther. Asking
  // for the yearly file afterwards moves the pointer but does not replace that default.
  EXPECT_TRUE(z.SelectDataFile(other));
  EXPECT_EQ(z.m_pQueryDb, &z.m_dbDefault);
  EXPECT_TRUE(z.m_dbDefault.IsOpen());
  EXPECT_TRUE(z.SelectDataFile(path));
  EXPECT_EQ(z.m_pQueryDb, &db);

  // "#z" failing for another reason than being undefined.
  CCaculateChild bad;
  bad.m_varTable.Add(Var("#z", "1/0"));
  // A "#z" that cannot be evaluated is an error for both calls, with different codes: -212 when
  // attaching, -206 when selecting. An undefined "#z", below, is accepted.
  EXPECT_FALSE(bad.AttachDataFile(other));
  EXPECT_EQ(bad.m_nError, -212);
  EXPECT_FALSE(bad.SelectDataFile(other));
  EXPECT_EQ(bad.m_nError, -206);
  // Undefined "#z": any file is "another" one.
  CCaculateChild none;
  EXPECT_TRUE(none.SelectDataFile(other));
  EXPECT_EQ(none.m_pQueryDb, &none.m_dbOther);
}

// Reports are named either by file or by a path below a data file. The cases share one calculator
// and run in order, and several depend on what earlier ones selected or loaded.
TEST_F(ChildTest, Reports) {
  const QString master = Touch("A.QJR");
  const QString sub = Touch("A/B.QZN");
  const QString lone = Touch("C.QZN");
  // Rows come before columns: this report is 2 by 3, so rownum*10+colnum gives 23 below. It is
  // also the report qjr() finds for "A/B.QZN", whose folder bears its name.
  reports.Add(master, 2, 3, {"1", "2", "3", "4", "5", "6"});
  reports.Add(sub, 4, 1, {"a", "b", "c", "d"});
  reports.Add(lone, 1, 1, {"x"});
  reports.Add("/d/2026.wtd/3/1/2", 5, 2, {});
  reports.Add("/d/2026.wtd/3/1/7", 1, 9, {});

  // No default report: the empty name stands for an empty report.
  CCaculateChild calc;
  ASSERT_TRUE(calc.Prepare());
  // The row count of the empty report is the text "0"; the blank-for-zero rule of the operators
  // does not apply here.
  ExpectCases(calc, {
                        {"rownum()", true, "0", 4, 0, nullptr},
                        {"qr()", true, "", 5, 0, nullptr},
                    });
  const QByteArray m = master.toUtf8(), s = sub.toUtf8(), l = lone.toUtf8();
  const QByteArray qm = "\"" + m + "\"", qs = "\"" + s + "\"", ql = "\"" + l + "\"";
  // The order matters: the first case makes the 4 by 1 report the default, which colnum() and qr()
  // then read. Starting with the 2 by 3 report would turn colnum() into 3.
  ExpectCases(calc, {
                        {"rownum(" + qs + ")", true, "4", 4, 0, nullptr},
                        // The first report selected became the default one.
                        {"colnum()", true, "1", 4, 0, nullptr},
                        {"qr()", true, s.constData(), 5, 0, nullptr},
                        {"qzn(" + qs + ")", true, s.constData(), 5, 0, nullptr},
                        {"qjr(" + qs + ")", true, m.constData(), 5, 0, nullptr},
                        {"qjr(" + qm + ")", true, m.constData(), 5, 0, nullptr},
                        {"qzn(" + qm + ")", true, "", 5, 0, nullptr},
                        {"rownum(" + qm + ")*10+colnum(" + qm + ")", true, "23", 4, 0, nullptr},
                        {"qjr(" + ql + ")", true, "", 5, 0, nullptr},
                        {"qzn(\"/d/2026.wtd/3/1/2\")", true, "2", 5, 0, nullptr},
                        {"qjr(\"/d/2026.wtd/3/1/2\")", true, "1", 5, 0, nullptr},
                        {"rownum(\"/d/2026.wtd/3/1/2\")", true, "5", 4, 0, nullptr},
                        {"rownum(\"" + dir.toUtf8() + "/none.QZN\")", false, "", 0, -202, "无此报表！"},
                        {"qr(\"x.txt\")", false, "", 0, -202, nullptr},
                        {"qr(a;b)", false, "", 0, -203, "文件名参数不能多于两个文件！"},
                        {"qr(" + qm + ";" + qs + ")", false, "", 0, -203, nullptr},
                        {"qr(1, 2)", false, "", 0, -12, nullptr},
                    });

  // Reports are read once per calculator: a changed report is not seen.
  const int loads = reports.loads;
  // The source now offers 7 rows. An answer of 2 and an unchanged load count show that both the
  // direct call and the one inside "#m" used the copy already read.
  reports.Add(master, 7, 7, {});
  ExpectCases(calc, {{"rownum(" + qm + ")", true, "2", 4, 0, nullptr}});
  calc.m_varTable.Add(Var("#m", "rownum(" + qm + ")"));
  ExpectCases(calc, {{"#m", true, "2", 4, 0, nullptr}});  // sub-calculations share the cache
  EXPECT_EQ(reports.loads, loads);

  // A relative report path is resolved against the default report.
  CCaculateChild rel;
  // Selecting a report on a fresh calculator also makes it the default. "7" then replaces the last
  // part of its path, giving ".../3/1/7" with its 9 columns.
  ASSERT_TRUE(rel.SelectReport("/d/2026.wtd/3/1/2"));
  ExpectCases(rel, {{"colnum(\"7\")", true, "9", 4, 0, nullptr}});
}

// Prepare evaluates "#d" and loads the report it names before any formula runs, so a bad default
// shows up there.
TEST_F(ChildTest, PrepareLoadsTheDefaultReport) {
  const QString master = Touch("D.QJR");
  reports.Add(master, 3, 2, {});
  CCaculateChild calc;
  calc.m_varTable.Add(CKvFormulaVar("#d", "\"" + master + "\"", 5, ""));
  ASSERT_TRUE(calc.Prepare());
  EXPECT_TRUE(calc.m_grdDefault.IsLoaded());
  ExpectCases(calc, {{"rownum()", true, "3", 4, 0, nullptr}});

  // A missing file, a formula that fails and an unsuitable extension: Prepare reports -211 for all
  // three, in place of the code of the underlying failure.
  for (const char* d : {"\"missing.QJR\"", "1/0", "\"x.doc\""}) {
    CCaculateChild bad;
    bad.m_varTable.Add(Var("#d", d));
    EXPECT_FALSE(bad.Prepare()) << d;
    int code = 0;
    QString message;
    EXPECT_TRUE(bad.GetErrorInfo(code, message));
    EXPECT_EQ(code, -211) << d;
    EXPECT_EQ(message, QStringLiteral("默认表名出错！"));
  }
}

// A reference is one or two capital letters and a row of one to three digits starting at 1; both
// results count from 0. "AA1" gives column 1*26+0 = 26 and "ZZ999" gives 26*26+25 = 701, row 998.
// Text after the digits is tolerated when it is not a digit, as in "C1x".
TEST_F(ChildTest, CellReferences) {
  CCaculateChild calc;
  struct {
    const char* text;
    int col, row;
  } good[] = {{"B12", 1, 11}, {"A1", 0, 0}, {"AA1", 26, 0}, {"ZZ999", 701, 998}, {"C1x", 2, 0}};
  for (const auto& g : good) {
    int col = -1, row = -1;
    EXPECT_TRUE(calc.ParseCellRef(QString::fromUtf8(g.text), col, row)) << g.text;
    EXPECT_EQ(col, g.col) << g.text;
    EXPECT_EQ(row, g.row) << g.text;
  }
  for (const char* bad : {"", "A0", "ABC1", "A1234", "b12", "1A", "AB", "A-1", "aB1"}) {
    // Cleared each time, or the -200 of the case before would satisfy the check.
    calc.m_nError = 0;
    int col = 0, row = 0;
    EXPECT_FALSE(calc.ParseCellRef(QString::fromUtf8(bad), col, row)) << bad;
    EXPECT_EQ(calc.m_nError, -200) << bad;
  }
  int cells[4] = {};
  // The four numbers are left column, top row, right column and bottom row. A single cell fills
  // both corners.
  ASSERT_TRUE(calc.ParseCellRange(u"A1:C5", cells));
  EXPECT_EQ((std::vector<int>(cells, cells + 4)), (std::vector<int>{0, 0, 2, 4}));
  ASSERT_TRUE(calc.ParseCellRange(u"B2", cells));
  EXPECT_EQ((std::vector<int>(cells, cells + 4)), (std::vector<int>{1, 1, 1, 1}));
  for (const char* bad : {"A1:", ":C5", "A1:C5:D6", "A1:c5"}) {
    calc.m_nError = 0;
    EXPECT_FALSE(calc.ParseCellRange(QString::fromUtf8(bad), cells)) << bad;
    EXPECT_EQ(calc.m_nError, -200) << bad;
  }
  int code = 0;
  QString message;
  // The error code is still -200 from the last bad range above; only the context is planted here,
  // to show that the message leaves it out.
  calc.m_strContext = "x(1)";
  EXPECT_TRUE(calc.GetErrorInfo(code, message));
  EXPECT_EQ(message, QStringLiteral("报表区域参数出错！"));  // no context before own codes
}

TEST_F(ChildTest, CodeConditions) {
  db.Execute("Create Table CODES(KNO Char(10))");
  // The codes are picked to tell a child behind a separator ("01-3") from a longer code that
  // merely starts alike ("011").
  for (const char* c : {"01", "01-3", "011", "021", "02-1", "03", "1-01"})
    db.Execute("Insert Into CODES Values(?)", {QString::fromUtf8(c)});
  // Runs the condition as real SQL and compares the codes found, so the tests do not depend on how
  // the condition is worded. "-" sorts before the digits, which puts "02-1" ahead of "021".
  auto select = [&](const QString& condition) {
    KV_Dbset rs(0, 0, 1, &db);
    rs.m_sTextNames[0] = "KNO";
    rs.Open("Select KNO From CODES Where " + condition + " Order By KNO");
    QStringList out;
    for (; !rs.IsEOF(); rs.MoveNext()) out << rs.m_sValues[0];
    return out;
  };
  CCaculateChild calc;
  QString codes = "01;02*";
  // The string is both input and output: the list goes in and the SQL condition comes back in its
  // place, so it is set anew before each call. With the separator "-", "01" takes itself and
  // "01-3" but not "011"; "02*" takes whatever starts with 02.
  ASSERT_TRUE(calc.BuildCodeCondition(codes, "KNO", "-"));
  EXPECT_EQ(select(codes), (QStringList{"01", "01-3", "02-1", "021"}));

  codes = "01;02*";
  // With no separator any longer code counts as a child, so "01" now takes "011" as well.
  ASSERT_TRUE(calc.BuildCodeCondition(codes, "KNO", ""));
  EXPECT_EQ(select(codes), (QStringList{"01", "01-3", "011", "02-1", "021"}));

  // A formula giving the list, and parts that are formulas themselves.
  codes = "\"0\"+\"3\"";
  ASSERT_TRUE(calc.BuildCodeCondition(codes, "KNO", "-"));
  EXPECT_EQ(select(codes), (QStringList{"03"}));
  // The quotes make the first part a text; as a formula, a bare 1-01 would be a subtraction.
  codes = "\"1-01\";03";
  ASSERT_TRUE(calc.BuildCodeCondition(codes, "KNO", "-"));
  EXPECT_EQ(select(codes), (QStringList{"03", "1-01"}));

  // A quote in a code stays inside its literal.
  codes = "str(\"a'b\")";
  // Left as it is, the quote would end the SQL literal early and the query would fail; here it
  // runs and finds no such code.
  ASSERT_TRUE(calc.BuildCodeCondition(codes, "KNO", "-"));
  EXPECT_TRUE(select(codes).isEmpty());

  codes = "1/0";
  EXPECT_FALSE(calc.BuildCodeCondition(codes, "KNO", "-"));
  EXPECT_EQ(calc.m_nError, -2);
}

// Covers two grid operations: removing control codes from a cell, which depends on the kind of
// report the grid's name shows, and adding a scaled grid into another.
TEST(QrGrid, StripAndAdd) {
  CKvQrGrid qjr, qzn;
  qjr.Assign("/r/A.qjr", 1, 1, {});
  qzn.Assign("/r/A/B.QZN", 1, 1, {});
  // The literal is split after \x1b because a hexadecimal escape takes in every hex digit that
  // follows, and "A12" would become part of it.
  const QString cell = QString("\x1b" "A12") + QChar(0x1b) + "O1,2" + QChar(28) + "3" + QChar(1) + "audit";
  QString a = cell, b = cell;
  // Only the grid named .qjr strips, and the extension counts in lower case too. The digits 12 and
  // 3 remain; the codes around them and everything from character 1 on are dropped.
  qjr.StripCellCodes(a);
  qzn.StripCellCodes(b);
  EXPECT_EQ(a, "123");
  EXPECT_EQ(b, cell);

  CKvQrGrid sum, add;
  // Cells are listed row by row. The grids differ in shape on purpose: the added one has a row
  // more and a column less, and only cells present in both can change.
  sum.Assign("s", 2, 3, {"1", "", "text", "1.5", "2", "3"});
  add.Assign("a", 3, 2, {"100", "200", "x", "50", "7", "8"});
  // Pairs by the added grid's cells: the third column of the sum is beyond it.
  sum.AddValues(add, {{0, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}}, 2, 1);
  // The third argument is a power of ten to divide by: 1+100/100 = 2, and the empty cell counts as
  // 0, giving 200/100 = 2. "x" adds nothing to 1.5. The pair with -1 is the fourth, for the added
  // grid's second row and column, so the 50 there is left out.
  EXPECT_EQ(sum.m_cells, (QStringList{"2", "2", "text", "1.5", "2", "3"}));
  EXPECT_EQ(sum.m_nRows, 2);
  sum.AddValues(add, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 3, 2);
  // Now the divisor is 1000: 2+0.1 and 2+0.2. With the -1 gone the 50 counts too, and 2+0.05 gives
  // 2.05.
  EXPECT_EQ(sum.m_cells, (QStringList{"2.1", "2.2", "text", "1.5", "2.05", "3"}));
}

}  // namespace

// The report module's formula functions, evaluated through the application's
// calculator with a real yearly file and the report reader.
#include <gtest/gtest.h>

#include "formula/caculatechild.h"
#include "formula/childfixture.h"
#include "formula/kvformulahost.h"
#include "report/data/qrfixture.h"
#include "report/data/qrfunctionhost.h"
#include "report/data/qrfunctions.h"
#include "report/data/qrreportsource.h"
#include "report/data/qrvariables.h"

namespace {

using childtest::Case;
using childtest::ExpectCases;

// A calculator that tells how many data files it keeps open for the task.
class FileCountingCalc : public CCaculateChild {
 public:
  FileCountingCalc() = default;
  explicit FileCountingCalc(SubCalculation s) : CCaculateChild(s) {}
  // Hands back this same class, built with the sub calculation constructor, so a calculator
  // obtained through NewInstance still offers OpenFiles.
  std::unique_ptr<CCaculate> NewInstance() const override {
    return std::make_unique<FileCountingCalc>(SubCalculation());
  }
  // A calculator without a cache counts as 0 open files, so this may be called before any formula
  // has run.
  size_t OpenFiles() const { return m_fileCache ? m_fileCache->size() : 0; }
};

// Two replaceable hooks surround each test: the formula host, through which formulas reach the
// yearly file, and the report source, which loads reports. Both setters return what was installed
// before, and TearDown puts that back so that other tests in the process are not affected.
class QrFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    year = kvtest::YearLocation(dir, "2026.wtd");
    qrtest::CreateReportFile(&db, year);
    // The host installs itself in its constructor and keeps only a pointer to db, so the yearly
    // file has to be created first and db must outlive the host.
    host = std::make_unique<qrtest::FunctionHost>(&db);
    previousSource = SetKvReportSource(QrReportSource());
  }
  void TearDown() override {
    // Destroying the host is what restores the earlier formula host; no separate call is needed.
    host.reset();
    SetKvReportSource(previousSource);
  }

  // The report being calculated: 3 rows x 4 columns, the cell C5 current.
  void Prepare(CCaculateChild& calc, const QString& name) {
    // The twelve texts fill the grid row by row, so A3 is "12.50", B3 is "1,234.50" and D3 is
    // "abc". The grid is given directly, so the report that the path names need not be stored in
    // the yearly file.
    calc.m_grdDefault.Assign(name, 3, 4,
                             {"1", "2", "x", "4",                   //
                              "10", "20", "", "40",                 //
                              "12.50", "1,234.50", "", "abc"});
    // Column and row count from 0 here and from 1 in formulas: 2 and 4 become col() = 3 and row()
    // = 5. The current cell C5 lies below the three rows of the grid.
    calc.m_nCellCol = 2;
    calc.m_nCellRow = 4;
    QrAppendDefaultVariables(&calc.m_varTable, false);
  }

  // Stores a sub table whose values are `values` (rows x cols) in a data file.
  static void StoreSubTable(CKvDatabase* pDb, int no, const QString& subNo, int rows, int cols,
                            const QStringList& values, const QString& name = QString()) {
    CKvqrData t = qrtest::MakeTable(rows, cols);
    // Three QChar(1) separators precede each value, and the reader returns the text after the
    // third. A list shorter than rows x cols leaves the remaining cells as MakeTable built them; a
    // longer one would index past the cells.
    for (int i = 0; i < values.size(); ++i)
      t.m_arCell[i] = QString(QChar(1)) + QChar(1) + QChar(1) + values[i];
    t.m_sNa = QStringLiteral("主表");
    t.m_sTableNa = name.isEmpty() ? QStringLiteral("子表") : name;
    t.SaveToDb(nullptr, false, no, subNo, pDb);
  }

  QString dir = kvtest::NewTempDir(QStringLiteral("qrfunctions"));
  QString year;
  // Declared before the host, so it is destroyed after it.
  CKvDatabase db;
  std::unique_ptr<qrtest::FunctionHost> host;
  CKvReportSource* previousSource = nullptr;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(QrFunctionsTest, PositionsPlaceholdersAndColumnLetters) {
  CCaculateChild calc;
  Prepare(calc, year + "/7/3");
  // Each case gives the formula, whether it succeeds, its result, the result type (4 for numbers,
  // 5 for text), the error code and, if not null, the message. Column letters have no zero digit:
  // 26 is Z and 27 is AA. A fraction is dropped, so 2.9 gives B, and 0 gives an empty text instead
  // of an error. One argument too many ends in -12, a missing one in -11.
  ExpectCases(calc, {
                        {"col()", true, "3", 4, 0, nullptr},
                        {"row()", true, "5", 4, 0, nullptr},
                        {"char(col())+row()", true, "C5", 5, 0, nullptr},
                        {"horz()+vert()", true, "2", 4, 0, nullptr},  // the group cell starts at A1
                        {"col(1)", false, "", 0, -12, nullptr},
                        {"char(0)", true, "", 5, 0, nullptr},
                        {"char(27)", true, "AA", 5, 0, nullptr},
                        {"char(2.9)", true, "B", 5, 0, nullptr},
                        {"char(4294967298)", true, "FXSHRXW", 5, 0, nullptr},  // the last int, not 2
                        {"char(\"a\")", false, "", 0, -14, nullptr},
                        {"char()", false, "", 0, -11, nullptr},
                        {"page()", true, "\x14", 5, 0, nullptr},
                        {"totalpage()", true, "\x15", 5, 0, nullptr},
                        {"page(1)", false, "", 0, -12, nullptr},
                        {"Col()", false, "", 0, -7, nullptr},  // names are case-sensitive
                    });
}

TEST_F(QrFunctionsTest, ReportPathLevels) {
  CCaculateChild sub;
  Prepare(sub, year + "/7/3");
  // The cases hold plain char pointers, so these strings need names that live until ExpectCases
  // returns.
  const std::string y = year.toStdString();
  const std::string fileName = "2026.wtd";
  const std::string d = y + "/7/3", d1 = y + "/7";
  // dir(n) removes n levels from the end of the path, and a negative n removes none. dirt(n) gives
  // the last part of what remains: two levels off "/7/3" leave the data file, hence "2026.wtd".
  // dirn() gives that part as a number. An omitted first argument works as 0, and a backslash
  // separates levels too.
  ExpectCases(sub, {
                       {"dir()", true, d.c_str(), 5, 0, nullptr},
                       {"dir(1)", true, d1.c_str(), 5, 0, nullptr},
                       {"dir(-1)", true, d.c_str(), 5, 0, nullptr},
                       {"dirt()", true, "3", 5, 0, nullptr},
                       {"dirn()", true, "3", 4, 0, nullptr},
                       {"dirt(2)", true, fileName.c_str(), 5, 0, nullptr},
                       {"dirt(0,\"/a/b/c\")", true, "c", 5, 0, nullptr},
                       {"dirt(,\"\\x\")", true, "x", 5, 0, nullptr},
                       {"dir(\"a\")", false, "", 0, -14, nullptr},
                       {"dir(1,2,3)", false, "", 0, -12, nullptr},
                       {"qrxh()", true, "7", 100, 0, nullptr},
                       {"qrxh(1)", true, "3", 100, 0, nullptr},
                       {"qrxh(2)", true, "", 100, 0, nullptr},
                       {"qrxh(1,2)", false, "", 0, -12, nullptr},
                   });

  CCaculateChild master;
  // With a master table's path there is one number after the data file, so level 1 is an empty
  // text and not an error.
  Prepare(master, year + "/7");
  ExpectCases(master, {{"qrxh()", true, "7", 100, 0, nullptr}, {"qrxh(1)", true, "", 100, 0, nullptr}});

  CCaculateChild deep;
  Prepare(deep, year + "/12/3/2");
  // qrxh counts from the data file downwards, the opposite direction to dir: in "/12/3/2" level 0
  // is 12 and level 2 is 2.
  ExpectCases(deep, {{"qrxh(0)", true, "12", 100, 0, nullptr},
                     {"qrxh(1)", true, "3", 100, 0, nullptr},
                     {"qrxh(2)", true, "2", 100, 0, nullptr},
                     {"qrxh(3)", true, "", 100, 0, nullptr}});

  CCaculateChild file;
  Prepare(file, dir + "/月报/r.QZN");
  // A report file's last path part is a name such as "r.QZN", which dirt returns as text but dirn
  // cannot turn into a number, so it fails with -14.
  ExpectCases(file, {{"dirt()", true, "r.QZN", 5, 0, nullptr}, {"dirn()", false, "", 0, -14, nullptr}});
}

TEST_F(QrFunctionsTest, GetReadsOneCellAsNumberOrText) {
  CCaculateChild calc;
  Prepare(calc, year + "/7/3");
  // The cell's content decides the result type: "12.50" comes back as the number 12.5, while "abc"
  // stays text. In the computed address col()-1 is 2, which char turns into B, and row()-3 is 2,
  // giving "B2" and so 20. The codes tell the failures apart: -200 for a bad or outside address,
  // -202 for a report that is not there, -203 for two files.
  ExpectCases(calc, {
                        {"get(\"A3\")", true, "12.5", 4, 0, nullptr},
                        {"get(\"B3\")", true, "1,234.50", 5, 0, nullptr},  // a comma makes it text
                        {"get(\"C2\")", true, "", 4, 0, nullptr},          // empty: the empty number
                        {"get(\"D3\")", true, "abc", 5, 0, nullptr},
                        {"get(\" B2\n\")", true, "20", 4, 0, nullptr},
                        {"get(char(col()-1)+(row()-3))", true, "20", 4, 0, nullptr},
                        {"get(\"A1:B1\")", false, "", 0, -200, "报表区域参数出错！"},
                        {"get(\"A1\";\"B1\")", false, "", 0, -200, nullptr},
                        {"get(\"E1\")", false, "", 0, -200, nullptr},  // outside the report
                        {"get(\"A4\")", false, "", 0, -200, nullptr},
                        {"get(\"A1\",\"r1\";\"r2\")", false, "", 0, -203, "文件名参数不能多于两个文件！"},
                        {"get(\"A1\",\"/nowhere/r.QJR\")", false, "", 0, -202, "无此报表！"},
                        {"get()", false, "", 0, -11, nullptr},
                    });
}

TEST_F(QrFunctionsTest, SumAndCountOverRangesAndConditions) {
  CCaculateChild calc;
  Prepare(calc, year + "/7/3");
  // A1:B2 holds 1, 2, 10 and 20, which makes 33, and D1 adds 4 for 37. The whole grid gives
  // 1+2+4+10+20+40+12.5+1 = 90.5, as texts and empty cells add nothing. Ranges are separated by
  // semicolons between quoted strings, not inside one. The third argument is a condition evaluated
  // for the cells of the range, where horz() and vert() are the position of the cell under test:
  // vert()=2 takes the four cells of row 2, the empty one included.
  ExpectCases(calc, {
                        {"sum(\"A1:B2\";\"D1\")", true, "37.000000", 4, 0, nullptr},
                        {"sum(\"A1:B2;D1\")", false, "", 0, -200, nullptr},
                        {"sum(\"B2:A1\")", true, "33.000000", 4, 0, nullptr},
                        {"sum(\"A1:B2\")", true, "33.000000", 4, 0, nullptr},
                        // cut at the report's edges; "1,234.50" adds its leading 1
                        {"sum(\"A1:Z99\")", true, "90.500000", 4, 0, nullptr},
                        {"sum(\"E5:F6\")", true, "0.000000", 4, 0, nullptr},
                        {"count(\"A1:A10\",,\"len(trim(get(#v)))>0\")", true, "3.000000", 4, 0, nullptr},
                        {"count(\"A1:D3\",,#k)", true, "2.000000", 4, 0, nullptr},
                        {"count(\"A1:D3\",,vert()=2)", true, "4.000000", 4, 0, nullptr},
                        {"sum(\"A1:D3\",,horz()=4)", true, "44.000000", 4, 0, nullptr},
                        {"count(\"A1:D1\",,0.5)", true, "0.000000", 4, 0, nullptr},
                        {"count(\"A1:D1\",,get(#v))", false, "", 0, -14, nullptr},
                        {"count(\"A1:D1\",,nosuch())", false, "", 0, -7, nullptr},
                        {"sum(\"A1\",,,1)", false, "", 0, -12, nullptr},
                        {"sum(\"1A\")", false, "", 0, -200, nullptr},
                    });
  // Without a default report a range of "the default report" has nothing to read.
  CCaculateChild bare;
  ExpectCases(bare, {{"sum(\"A1\")", false, "", 0, -201, "未设置默认报表！"}});
}

TEST_F(QrFunctionsTest, OtherReportsAndCatalogueNames) {
  StoreSubTable(&db, 5, QStringLiteral("1"), 2, 2, {"1", "2", "3", "4"}, QStringLiteral("一月"));
  // These rows enter names in the catalogue without storing any table, because qrna needs only the
  // name. Sub levels are joined by a backslash in sSubNo, though paths use a slash, and an empty
  // sSubNo marks the master table.
  db.Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(7,'3','子表三','')"));
  db.Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(7,'3\\2','孙表''二','')"));
  db.Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(7,'','主表七','')"));

  CKvDatabase other;
  const QString last = kvtest::YearLocation(dir, "2025.wtd");
  qrtest::CreateReportFile(&other, last);
  StoreSubTable(&other, 5, QStringLiteral("1"), 2, 2, {"100", "200", "300", "400"});
  StoreSubTable(&other, 5, QStringLiteral("2"), 2, 2, {"1000", "", "", ""});
  other.Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(9,'1','去年','')"));
  // Closed here so that the calculator has to open last year's file by its path.
  other.Close();

  // Three formulas below use 2025.wtd, and the count of one open file at the end shows that they
  // share it. This year's reports come through the host's open database.
  FileCountingCalc calc;
  Prepare(calc, year + "/7/3");
  const std::string y5 = (year + "/5/1").toStdString(), l5 = (last + "/5/1").toStdString();
  // This year's report 5/1 adds 1+2+3+4 = 10 and last year's adds 1000, so the two files together
  // give 1010.
  const std::string sumBoth = "sum(\"A1:B2\",\"" + y5 + "\";\"" + l5 + "\")";
  const std::string getLast = "get(\"A1\",\"" + last.toStdString() + "/5/2\")";
  const std::string nameLast = "qrna(\"" + last.toStdString() + "/9/1\")";
  // Without an argument qrna names the master table 7, although the current path is the sub table
  // 7/3. A number missing from the catalogue gives an empty name and succeeds, while get on a
  // missing report fails with -202.
  ExpectCases(calc, {
                        {sumBoth.c_str(), true, "1010.000000", 4, 0, nullptr},
                        {getLast.c_str(), true, "1000", 4, 0, nullptr},
                        {"qrna()", true, "主表七", 5, 0, nullptr},
                        {"qrna(dir())", true, "子表三", 5, 0, nullptr},
                        {"qrna(dir()+\"/2\")", true, "孙表'二", 5, 0, nullptr},
                        {"qrna(dir(1)+\"/9\")", true, "", 5, 0, nullptr},
                        {nameLast.c_str(), true, "去年", 5, 0, nullptr},
                        {"qrna(\"/x/r.QJR\")", false, "", 0, -202, nullptr},
                        {"get(\"A1\",dir(1)+\"/4\")", false, "", 0, -202, nullptr},
                    });
  // Two reports and a name of last year's file: its key is derived once.
  EXPECT_EQ(calc.OpenFiles(), 1u);

  // A relative report path names a report near the default one.
  CCaculateChild sibling;
  Prepare(sibling, year + "/5/2");
  // Under the default path "/5/2" the name "1" leads to "/5/1", whose B2 is 4. The default grid
  // has 20 in B2, so the result shows which report was read.
  ExpectCases(sibling, {{"get(\"B2\",\"1\")", true, "4", 4, 0, nullptr}});
}

TEST(QrFunctionsSplit, SemicolonsOutsideQuotesOnly) {
  // Empty input still makes one empty field, never an empty list.
  EXPECT_EQ(CQrFunctions::SplitFields(""), QStringList{""});
  // The quotes stay in the fields, so a caller can still tell a quoted text from an expression
  // such as x.
  EXPECT_EQ(CQrFunctions::SplitFields("\"A1\";\"B;2\";x"), (QStringList{"\"A1\"", "\"B;2\"", "x"}));
  EXPECT_TRUE(CQrFunctions::IsFunction("totalpage"));
  EXPECT_FALSE(CQrFunctions::IsFunction("Sum"));
}

}  // namespace

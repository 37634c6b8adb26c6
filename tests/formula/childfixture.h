#pragma once
// A small yearly data file, a formula host and a report source for the tests
// of the application's calculator.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "formula/caculatechild.h"
#include "formula/kvformulahost.h"
#include "formula/kvvartable.h"
#include "formula_testutil.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "util/numbertext.h"

namespace childtest {

// The host a logged-in program gives: one open yearly file, one module that
// knows "twice" (its argument doubled), "modfail" (-1 with code -3) and
// "modthrow" (an engine error), and default variables for module 3.
class TestHost : public CKvFormulaHost {
 public:
  CKvDatabase* GetYearDatabase() override { return year; }
  QString GetYearFilePath() override { return year && year->IsOpen() ? year->GetName() : QString(); }
  QString GetOperatorName() override { return QStringLiteral("张三"); }
  int EvaluateModuleFunction(CCaculateChild* calc, const QString& name, const QString& args, QString& result,
                             int& type) override {
    moduleCalls.append(name);
    if (name == u"twice") {
      QString v;
      if (!calc->CheckArgCount(args, 1) || !calc->CalculateArg(args, v, nullptr, true, false)) return -1;
      result = NumberToText(v.toDouble() * 2);
      type = 4;
      return 1;
    }
    if (name == u"modfail") {
      calc->m_nError = -3;
      return -1;
    }
    if (name == u"modthrow") throw CKvDbException(1, QStringLiteral("no such table: ZZ"));
    return 0;
  }
  void GetDefaultVariables(int moduleId, CKvVarTable* table) override {
    if (moduleId == 3) table->Add(CKvFormulaVar("#d", "\"\"", 5, "默认报表"));
  }

  CKvDatabase* year = nullptr;
  QStringList moduleCalls;
};

// Reports by name: files must exist on disk as well (the grid checks that).
class TestReports : public CKvReportSource {
 public:
  bool LoadFile(const QString& path, CKvReportCells& out) override {
    ++loads;
    auto it = reports.constFind(path);
    if (it == reports.constEnd()) return false;
    out = *it;
    return true;
  }
  bool LoadByReportPath(const QString& path, CKvDatabase* db, CKvReportCells& out) override {
    ++loads;
    if (!db) return false;
    auto it = reports.constFind(path);
    if (it == reports.constEnd()) return false;
    out = *it;
    return true;
  }
  void Add(const QString& name, int rows, int cols, const QStringList& cells) {
    CKvReportCells c;
    c.rows = rows;
    c.cols = cols;
    c.cells = cells;
    reports.insert(name, c);
  }
  QHash<QString, CKvReportCells> reports;
  int loads = 0;
};

// A yearly data file with SYSTAB, KVVAR, KH and P, open as the host's year file.
class ChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kvtest::NewTempDir("child");
    path = kvtest::YearLocation(dir, "2026.wtd");
    ASSERT_TRUE(CreateDataFile(&db, path));
    db.Execute("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY LONG,MM LONG,JT CHAR(3),"
               "T1 CHAR(20),T13 CHAR(60))");
    db.Execute("Insert Into SYSTAB(NA,KJ,PY,MM,JT,T1,T13) Values('晴川单位','李四',2026,0,'031','王五','')");
    db.Execute("Create Table KVVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)");
    db.Execute("Create Index KVVAR On KVVAR(nSoft,nNo)");
    db.Execute("Create Table KH(KNO Char(10),XH Char(2),JE Double)");
    db.Execute("Insert Into KH Values('01','0',1.5)");
    db.Execute("Insert Into KH Values('01-3','1',2.25)");
    db.Execute("Insert Into KH Values('021','0',3)");
    host.year = &db;
    previousHost = SetKvFormulaHost(&host);
    previousSource = SetKvReportSource(&reports);
  }
  void TearDown() override {
    SetKvFormulaHost(previousHost);
    SetKvReportSource(previousSource);
  }

  // An empty file standing for a report file on disk.
  QString Touch(const QString& name) {
    const QString p = dir + "/" + name;
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    return p;
  }

  formulatest::Outcome Run(CCaculateChild& calc, const QString& formula) {
    return formulatest::Evaluate(calc, formula);
  }

  QString dir, path;
  CKvDatabase db;
  TestHost host;
  TestReports reports;
  CKvFormulaHost* previousHost = nullptr;
  CKvReportSource* previousSource = nullptr;
};

// A formula's whole outcome: success, result, type, code and message.
struct Case {
  const char* formula;
  bool ok;
  const char* result;
  int type;
  int code;
  const char* message;
};

inline void ExpectCases(CCaculateChild& calc, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const formulatest::Outcome o = formulatest::Evaluate(calc, QString::fromUtf8(c.formula));
    EXPECT_EQ(o.ok, c.ok) << c.formula << " gave " << o.result.toStdString() << " / " << o.message.toStdString();
    if (c.ok) {
      EXPECT_EQ(o.result, QString::fromUtf8(c.result)) << c.formula;
      EXPECT_EQ(o.type, c.type) << c.formula;
    } else {
      EXPECT_EQ(o.code, c.code) << c.formula;
      if (c.message) {
        EXPECT_EQ(o.message, QString::fromUtf8(c.message)) << c.formula;
      }
    }
  }
}

}  // namespace childtest

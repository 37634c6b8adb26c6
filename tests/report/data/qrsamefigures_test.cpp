// The same figures on both engines: a report year with master and sub
// tables, and another year that "#z" names, built once as files and once on
// the test server through the program's own functions, gives byte-equal
// stored rows, cells read back, file exports and formula results.
#include <gtest/gtest.h>

#include <QMap>

#include "data/kvdbhelpers.h"
#include "formula/caculatechild.h"
#include "qrfixture.h"
#include "report/data/qrfunctionhost.h"
#include "report/data/qrreportsource.h"
#include "report/data/qrvariables.h"
#include "support/testserver.h"
#include "support/testsupport.h"

namespace {

using Figures = QMap<QString, QString>;
const QChar kSep(1);

class QrSameFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    KV_NEED_TEST_SERVER();
    previousSource = SetKvReportSource(QrReportSource());
  }
  void TearDown() override { SetKvReportSource(previousSource); }

  // A sub table of report `no` holding `values` as its cells' values.
  static void StoreSub(CKvDatabase* db, int no, const QString& sub, const QString& name, const QStringList& values) {
    CKvqrData t = qrtest::MakeTable(3, 3);
    t.m_sNa = QStringLiteral("收支表");
    t.m_sTableNa = name;
    for (int i = 0; i < values.size(); ++i) t.m_arCell[i] = QString(3, kSep) + values[i];
    t.SaveToDb(nullptr, false, no, sub, db);
  }

  // Every stored row of the report tables, in one order.
  static QString StoredRows(CKvDatabase* db) {
    QString out;
    for (const char* table : {"qrInfo", "qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4", "qrInfo5", "qrInfo6", "qrInfo7"}) {
      QStringList cols;
      for (const CKvFieldInfo& f : db->GetFields(table)) cols << f.name;
      CKvCursor rows = db->PrepareQuery(QStringLiteral("Select %1 From %2 Order By %1").arg(cols.join(','), table));
      while (rows.Next()) {
        QStringList values;
        for (int c = 0; c < rows.ColumnCount(); ++c) values << rows.Text(c);
        out += QString::fromLatin1(table) + ':' + values.join('|') + '\n';
      }
    }
    return out;
  }

  Figures FiguresOf(const QString& dir, const std::function<QString(const QString&)>& locate) {
    Figures out;
    const QString year = locate("2026.wtd"), last = locate("2025.wtd");
    CKvDatabase db;
    qrtest::CreateReportFile(&db, year);
    {
      CKvDatabase other;
      qrtest::CreateReportFile(&other, last);
      StoreSub(&other, 5, "1", QStringLiteral("去年一月"), {"100.25", "200", "abc", "-3.5", "", "1,000.75"});
    }
    // A master table whose cells hold texts of mixed case, Chinese and
    // ASCII, and amounts with fractions; three sub tables, one of them a
    // grandchild; a second report.
    CKvqrData master = qrtest::MakeTable(3, 3);
    master.m_sNa = QStringLiteral("收支表");
    const char* cells[] = {"项目", "Amount", "备注", "abc", "12.50", "Zed", "啊", "0.125", "中文Ab"};
    for (int i = 0; i < 9; ++i) master.m_arCell[i] = QString(2, kSep) + QString::fromUtf8(cells[i]);
    master.SaveToDb(nullptr, false, 5, QString(), &db);
    StoreSub(&db, 5, "1", QStringLiteral("一月"), {"10.5", "20.25", "x", "1.125", "", "Abc"});
    StoreSub(&db, 5, "2", QStringLiteral("二月"), {"0.1", "0.2", "0.3", "-7", "abc", "ABC"});
    StoreSub(&db, 5, "2/1", QStringLiteral("二月上旬"), {"1e3", "2", "3"});
    CKvqrData second = qrtest::MakeTable(2, 2);
    second.m_sNa = QStringLiteral("Beta表");
    second.SaveToDb(nullptr, false, 6, QString(), &db);
    out["stored"] = StoredRows(&db);

    // The cells read back, by number and by report path, and as a file.
    for (const char* sub : {"", "1", "2", "2/1"}) {
      CKvqrData back;
      EXPECT_TRUE(back.LoadFromDb(5, QString::fromLatin1(sub), false, &db)) << sub;
      out[QStringLiteral("cells %1").arg(sub)] = back.m_arCell.join('\n').replace(kSep, u'^');
      const QString file = dir + QStringLiteral("/r%1.QJR").arg(QString::fromLatin1(sub).replace('/', '_'));
      EXPECT_TRUE(back.SaveFile(file)) << sub;
      out[QStringLiteral("file %1").arg(sub)] = QString::fromLatin1(kvtest::FileBytes(file).toHex());
    }

    // Formulas over this year's reports and, through "#z", last year's.
    qrtest::FunctionHost host(&db);
    CCaculateChild calc;
    calc.m_varTable.Add(CKvFormulaVar("#d", "\"" + year + "/5/1\"", CKvFormulaVar::TYPE_TEXT, ""));
    calc.m_varTable.Add(CKvFormulaVar("#z", "\"" + last + "\"", CKvFormulaVar::TYPE_TEXT, ""));
    QrAppendDefaultVariables(&calc.m_varTable, false);  // #v and the others a condition reads
    EXPECT_TRUE(calc.Prepare());
    QString results;
    for (const char* f :
         {"sum(\"A1:C2\")", "sum(\"A1:C3\",\"2\")", "sum(\"A1:C1\",dir(1)+\"/2/1\")", "get(\"C2\")", "get(\"C2\",\"2\")",
          "count(\"A1:C3\",,\"len(trim(get(#v)))>0\")", "sum(\"A1:C2\",#z+\"/5/1\")", "get(\"C1\",#z+\"/5/1\")",
          "qrna()", "qrna(dir(1)+\"/2\")", "qrna(dir(1)+\"/2/1\")", "qrna(#z+\"/5/1\")", "sum(\"A1:B2\",dir(2)+\"/6\")"}) {
      QString result;
      int type = 0;
      results += QString::fromUtf8(f) + '=' +
                 (calc.Calculate(result, type, QString::fromUtf8(f)) ? result : QStringLiteral("ERR%1").arg(calc.m_nError)) +
                 '\n';
    }
    // The paths differ by engine; the results may not.
    out["formulas"] = results.replace(year, "Y").replace(last, "L");
    return out;
  }

  CKvReportSource* previousSource = nullptr;
};

TEST_F(QrSameFigures, StoredRowsCellsFilesAndFormulasAreByteEqualOnBothEngines) {
  const QString fileDir = kvtest::NewTempDir("qrsame");
  const Figures file = FiguresOf(fileDir, [&](const QString& name) { return fileDir + "/" + name; });
  const QString serverDir = kvtest::NewTempDir("qrsame");
  const Figures server = FiguresOf(serverDir, [](const QString& name) { return kvtest::ServerYearLocation(name); });
  ASSERT_EQ(server.keys(), file.keys());
  for (auto it = file.begin(); it != file.end(); ++it)
    EXPECT_EQ(server.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
  // The fixture reads what it should: both years, the grandchild, no failure.
  const QString& formulas = file["formulas"];
  EXPECT_FALSE(formulas.contains("ERR")) << formulas.toStdString();
  EXPECT_TRUE(formulas.contains(QStringLiteral("qrna(#z+\"/5/1\")=去年一月"))) << formulas.toStdString();
  EXPECT_TRUE(formulas.contains(QStringLiteral("qrna(dir(1)+\"/2/1\")=二月上旬"))) << formulas.toStdString();
}

}  // namespace

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include "support/testsupport.h"
#include "ui/kvexcel.h"
#include "ui/kvlistctrl.h"
#include "util/kvgbk.h"

namespace {

TEST(SpreadsheetOutput, SavingOverAFileReplacesItWithoutDeletingItFirst) {
  const QString dir = kvtest::NewTempDir("xlsover");
  const QString file = dir + "/book.xlsx";
  QFile old(file);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("the old book");
  old.close();
  CExcelApplication app;
  ASSERT_TRUE(app.CreateDispatch("Excel.Application"));
  CExcelWorkbook book = app.GetWorkbooks().Add();
  book.GetSheets().GetItem(1).GetRange("A1").SetValue("新");
  kvtest::FolderEvents events(dir);
  ASSERT_TRUE(book.SaveAs(file));
  // The name never stood empty: the new book took it in one rename.
  EXPECT_EQ(events.Read(), QStringList{"moved:book.xlsx"});
  EXPECT_TRUE(kvtest::ZipPart(file, "xl/sharedStrings.xml").contains("新"));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"book.xlsx"});
}

TEST(SpreadsheetOutput, CellsMergesFormatsAndWidthsReachTheFile) {
  const QString file = kvtest::NewTempDir("xls") + "/book.xlsx";
  CExcelApplication app;
  ASSERT_TRUE(app.CreateDispatch("Excel.Application"));
  app.SetUserControl(true);
  app.SetDisplayAlerts(false);
  CExcelWorkbook book = app.GetWorkbooks().Add();
  CExcelWorksheet sheet = book.GetSheets().GetItem(1);
  ASSERT_TRUE(sheet.IsAttached());

  sheet.GetRange("A1").SetRowHeight(30);
  sheet.GetRange("B1").SetColumnWidth(22.5);
  CExcelRange title = sheet.GetRange("A1").GetResize(1, 3);
  title.Merge();
  title.SetHorizontalAlignment(xlCenter);
  sheet.GetRange("A1").SetValue("收费汇总表");
  CExcelFont font = sheet.GetRange("A1").GetFont();
  font.SetName("黑体");
  font.SetSize(16);
  font.SetBold(true);
  CExcelRange amount = sheet.GetRange("B2");
  amount.SetNumberFormat("#,##0.00");
  amount.SetValue(1234.5);
  CExcelRange code = sheet.GetRange("A2");
  code.SetNumberFormatLocal("@");
  code.SetValue("0012");
  CExcelBorders edge = amount.GetBorders().GetItem(xlEdgeBottom);
  edge.SetLineStyle(xlContinuous);
  edge.SetWeight(xlMedium);
  sheet.GetRange("C2").SetFormula("=B2*2");
  // Calls on detached wrappers do nothing.
  CExcelRange none = sheet.GetRange("not a cell");
  EXPECT_FALSE(none.IsAttached());
  none.SetValue(1);
  ASSERT_TRUE(book.SaveAs(file));

  const QString xml = kvtest::ZipPart(file, "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(xml.isEmpty());
  EXPECT_TRUE(xml.contains("<mergeCell ref=\"A1:C1\"/>")) << xml.toStdString();
  EXPECT_TRUE(xml.contains("<v>1234.5</v>"));
  EXPECT_TRUE(xml.contains("<f>B2*2</f>"));
  EXPECT_TRUE(xml.contains("customWidth=\"1\"") && xml.contains("width=\"23.")) << xml.toStdString();
  EXPECT_TRUE(xml.contains("ht=\"30\""));
  const QString strings = kvtest::ZipPart(file, "xl/sharedStrings.xml");
  EXPECT_TRUE(strings.contains("收费汇总表"));
  EXPECT_TRUE(strings.contains("0012"));
  const QString styles = kvtest::ZipPart(file, "xl/styles.xml");
  EXPECT_TRUE(styles.contains("formatCode=\"#,##0.00\""));
  EXPECT_TRUE(styles.contains("黑体"));
  EXPECT_TRUE(styles.contains("<bottom style=\"medium\">"));
  EXPECT_TRUE(styles.contains("horizontal=\"center\""));
}

// Texts a workbook's XML cannot hold go in with U+FFFD for the characters
// it cannot hold, texts past a cell's limit cut there (never inside a
// surrogate pair), and the workbook names those cells; characters it can
// hold (a pair outside the BMP, a control character, which the writer
// escapes) go in as they are. The parts read back as XML.
TEST(SpreadsheetOutput, TextsAWorkbookCannotHoldGoInAlteredAndNamed) {
  const QString file = kvtest::NewTempDir("xlsodd") + "/book.xlsx";
  const QChar r(QChar::ReplacementCharacter);
  const QString pair = QString::fromUcs4(U"\U0001F600");
  const QString nearLimit = QString(CExcelWorkbook::kMaxCellText - 1, u'a') + pair;  // the pair would straddle it
  const struct {
    const char* cell;
    QString text;
    QString held;
  } cases[] = {
      {"A1", QString("a") + QChar(0xFFFE) + "b", QString("a") + r + "b"},
      {"A2", QString(QChar(0xFFFF)), QString(r)},
      {"A3", QString("x") + QChar(0xD800) + "y" + QChar(0xDC00), QString("x") + r + "y" + r},  // lone halves
      {"A4", pair + QChar(1), pair + QChar(1)},
      {"A5", nearLimit, nearLimit.left(CExcelWorkbook::kMaxCellText - 1)},
      {"A6", QString(CExcelWorkbook::kMaxCellText + 1, u'b') + QChar(0xFFFE),
       QString(CExcelWorkbook::kMaxCellText, u'b')},
  };
  CExcelApplication app;
  CExcelWorkbook book = app.GetWorkbooks().Add();
  CExcelWorksheet sheet = book.GetSheets().GetItem(1);
  for (const auto& c : cases) sheet.GetRange(c.cell).SetValue(c.text);
  sheet.GetRange("B1").SetValue(QString(QChar(0xFFFE)));
  sheet.GetRange("B1").SetValue(1.5);  // a number written over it: nothing altered there
  ASSERT_TRUE(book.SaveAs(file));
  EXPECT_EQ(book.AlteredTextsNote(), QString("工作簿不能存放的字符已替换为“%1”：A1、A2、A3、A6\n"
                                             "超过32767个字符的文字已截断：A5、A6")
                                         .arg(r));
  QXmlStreamReader xml(kvtest::ZipPart(file, "xl/sharedStrings.xml"));
  QStringList held;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"si") held.append(QString());
    if (xml.isCharacters() && !held.isEmpty()) held.last() += xml.text();
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  for (const auto& c : cases) {
    // The writer's escape of a control character reads as itself.
    const QString expected = QString(c.held).replace(QChar(1), "_x0001_");
    EXPECT_TRUE(held.contains(expected)) << c.cell;
  }
}

TEST(SpreadsheetOutput, TablesAsWorkbookAndAsText) {
  const QString dir = kvtest::NewTempDir("table");
  std::vector<QStringList> rows{{"0001", "张三", "12.50"}, {"0002", "李四", "x"}};
  ASSERT_TRUE(KvExportTableToXlsx(dir + "/t.xlsx", {"代码", "姓名", "金额"}, rows, {false, false, true}));
  const QString xml = kvtest::ZipPart(dir + "/t.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(xml.contains("<c r=\"C2\" t=\"n\"><v>12.5</v>") || xml.contains("<c r=\"C2\"><v>12.5</v>"))
      << xml.toStdString();
  EXPECT_TRUE(kvtest::ZipPart(dir + "/t.xlsx", "xl/sharedStrings.xml").contains("0001"));

  ASSERT_TRUE(KvExportTableToText(dir + "/t.txt", {"代码", "姓名"}, rows));
  QFile f(dir + "/t.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), kvgbk::Encode(QString("代码\t姓名\r\n0001\t张三\t12.50\r\n0002\t李四\tx\r\n")));

  // Where an office suite is installed, it reads the same values back.
  if (QStandardPaths::findExecutable("libreoffice").isEmpty()) return;
  QProcess lo;
  lo.start("libreoffice", {"--headless", "--convert-to", "csv", "--outdir", dir, dir + "/t.xlsx"});
  lo.waitForFinished(120000);
  QFile csv(dir + "/t.csv");
  if (csv.open(QIODevice::ReadOnly)) EXPECT_TRUE(QString::fromUtf8(csv.readAll()).contains("0001,张三,12.5"));
}

TEST(SpreadsheetOutput, ListNumbersExportAsTheirValues) {
  const QString dir = kvtest::NewTempDir("listexport");
  CKvListModel model;
  model.SetColumns({CKvColumn(QStringLiteral("姓名"), 100), CKvColumn::Number(QStringLiteral("金额"), 90, 2)});
  CKvListModel::Row row;
  row.texts = {QStringLiteral("张三")};
  row.values = {0, 10000};
  model.Append(row);
  ASSERT_EQ(model.Text(0, 1), "10,000.00");
  ASSERT_TRUE(KvExportListToXlsx(dir + "/l.xlsx", model));
  const QString xml = kvtest::ZipPart(dir + "/l.xlsx", "xl/worksheets/sheet1.xml");
  EXPECT_TRUE(xml.contains("<v>10000</v>")) << xml.toStdString();
  ASSERT_TRUE(KvExportListToText(dir + "/l.txt", model));
  QFile f(dir + "/l.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), kvgbk::Encode(QString("姓名\t金额\r\n张三\t10,000.00\r\n")));
}

// Every number reaches the sheet in the shortest text that reads back as
// the same double: an amount with its own decimals (the writer's sixteen
// digits made 65.43 into 65.43000000000001), whole numbers and exponents,
// with a decimal point whatever the process's locale; the other parts, a
// formula and the shared strings, untouched; every sheet of the book.
TEST(SpreadsheetOutput, NumbersReachTheSheetsInTheirShortestExactForm) {
  // Whatever the process's locale: one with a decimal comma here.
  const std::string before = setlocale(LC_NUMERIC, nullptr);
  ASSERT_TRUE(setlocale(LC_NUMERIC, "de_DE.UTF-8"));
  struct Restore {
    std::string locale;
    ~Restore() { setlocale(LC_NUMERIC, locale.c_str()); }
  } restore{before};
  const QString file = kvtest::NewTempDir("xlsnumbers") + "/book.xlsx";
  CExcelApplication app;
  ASSERT_TRUE(app.CreateDispatch("Excel.Application"));
  CExcelWorkbook book = app.GetWorkbooks().Add();
  const struct {
    double value;
    const char* text;
  } cases[] = {{65.43, "65.43"}, {99.99, "99.99"},   {-75.43, "-75.43"}, {1234.5, "1234.5"},
               {6, "6"},         {1e20, "1e+20"},   {1.5e-7, "1.5e-07"}};
  CExcelWorksheet first = book.GetSheets().GetItem(1);
  int row = 1;
  for (const auto& c : cases) first.GetRange(QStringLiteral("A%1").arg(row++)).SetValue(c.value);
  first.GetRange("B1").SetValue("甲");
  first.GetRange("B2").SetFormula("=SUM(A1:A2)");
  book.GetSheets().GetItem(2).GetRange("A1").SetValue(66.43);
  ASSERT_TRUE(book.SaveAs(file));
  const QString xml = kvtest::ZipPart(file, "xl/worksheets/sheet1.xml");
  row = 1;
  for (const auto& c : cases)
    EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"A%1\"><v>%2</v></c>").arg(row++).arg(c.text)))
        << c.text << "\n" << xml.toStdString();
  EXPECT_TRUE(xml.contains("<f>SUM(A1:A2)</f>")) << xml.toStdString();
  EXPECT_TRUE(xml.contains("<pageMargins left=\"0.7\"")) << xml.toStdString();
  EXPECT_TRUE(kvtest::ZipPart(file, "xl/sharedStrings.xml").contains("甲"));
  EXPECT_TRUE(kvtest::ZipPart(file, "xl/worksheets/sheet2.xml").contains("<v>66.43</v>"));
  // The archive is whole: every part reads back.
  QProcess test;
  test.start("unzip", {"-tq", file});
  ASSERT_TRUE(test.waitForFinished(30000));
  EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
}

}  // namespace

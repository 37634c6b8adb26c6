/*
 * Checks how a document's rows leave for GBK tab-separated text files and xlsx workbooks, and how
 * text files come back in. Tests fill a document's cells directly, call an exchange function and
 * then look at the file bytes, the unzipped workbook parts, the rows or the log notes. Hooks
 * answer in place of the file dialogs and a recorder answers the message boxes, so no test waits
 * for a user. The hooks are shared by the whole program, so a test that sets one puts it back to
 * null before it ends. The last two tests attach a view to see what it adds: the current row, the
 * sums and the head texts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "data/syscsrecord.h"
#include "forms/kvdocexchange.h"
#include "forms/kvforthview.h"
#include "forms/kvlogdoc.h"
#include "formsfixture.h"
#include "support/testsupport.h"
#include "ui/kvprintformat.h"
#include "ui/kvsaveasdlg.h"
#include "util/kvgbk.h"

namespace {

using formstest::FormsTest;
using formstest::TestFormDoc;

// Leaves kind, sum flag and decimals at the defaults of CKvColumn. Tests use it to swap the four
// columns of the test form for exactly two.
CKvColumn TextColumn(int width = 10) {
  CKvColumn c;
  c.m_strType = "STRING";
  c.m_nWidth = width;
  c.m_nEditWidth = 20;
  return c;
}

class DocExchangeTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // GrantRights replaces the rights held rather than adding to them: the rights test below loses
    // the export by granting "5001" alone. Without "0012" here the export tests would be refused.
    GrantRights({"5001", "0012"});
  }
  // The test module's editable document (数量, 单价, 名称 and the computed 金额).
  std::unique_ptr<TestFormDoc> Prepare() { return PrepareTestDoc(); }
  // Cells go straight into m_rows, not through SetCellText. AddEmptyRow gives the full width
  // first, so a short list leaves the remaining cells empty; a list longer than the columns would
  // index past the row.
  std::unique_ptr<TestFormDoc> WithRows(const QList<QStringList>& rows) {
    auto doc = Prepare();
    for (const QStringList& r : rows) {
      doc->AddEmptyRow();
      for (int c = 0; c < r.size(); ++c) doc->m_rows.last()[c] = r[c];
    }
    return doc;
  }
  // Callers pass 3 to leave out the computed fourth column, which an import does not fill.
  static QList<QStringList> Cells(const CKvDoc& doc, int columns) {
    QList<QStringList> out;
    for (const QStringList& r : doc.m_rows) out.append(r.mid(0, columns));
    return out;
  }
};

TEST_F(DocExchangeTest, TextExportIsGbkTabAndCrLfWithoutAFinalBreak) {
  auto doc = Prepare();
  doc->SetColumns({TextColumn(), TextColumn()});
  doc->m_rows = {{"a", "b"}, {"c", "d"}, {"e", "f"}};
  const QString file = dir + "/out.txt";
  ASSERT_TRUE(KvExportDocText(doc.get(), file));
  EXPECT_EQ(kvtest::FileBytes(file), QByteArray("a\tb\r\nc\td\r\ne\tf"));

  // The tab stands between cells and is not trimmed, so an empty last cell leaves the line ending
  // in a tab.
  doc->m_rows = {{"甲乙", ""}};
  ASSERT_TRUE(KvExportDocText(doc.get(), file));
  EXPECT_EQ(kvtest::FileBytes(file), kvgbk::Encode(u"甲乙") + "\t");
}

TEST_F(DocExchangeTest, ImportGivesOneRowPerLineWithOrWithoutTheFinalBreak) {
  // The breaks tried are CR LF, a lone LF, a lone CR and LF CR. The last pair has to count as one
  // break; read as two, it would put an empty line before the third row.
  for (const QString& text : {QString("1\t2\t甲\r\n3\t4\t乙\r\n5\t6\t丙\r\n"), QString("1\t2\t甲\n3\t4\t乙\n5\t6\t丙"),
                              QString("1\t2\t甲\r3\t4\t乙\n\r5\t6\t丙")}) {
    auto doc = Prepare();
    // The import inserts rows and does not fill this blank one: it is pushed from index 0 to index
    // 3, giving four rows.
    doc->AddEmptyRow();
    EXPECT_EQ(KvImportDocText(doc.get(), text, 0), 3);
    ASSERT_EQ(doc->m_rows.size(), 4);
    EXPECT_EQ(Cells(*doc, 3), (QList<QStringList>{{"1", "2", "甲"}, {"3", "4", "乙"}, {"5", "6", "丙"}, {"", "", ""}}));
  }
  auto doc = Prepare();
  // An empty text has no line at all, so it must not yield one empty row.
  EXPECT_EQ(KvImportDocText(doc.get(), QString(), 0), 0);
  EXPECT_TRUE(doc->m_rows.isEmpty());
}

TEST_F(DocExchangeTest, RejectedFieldsStayEmptyAndRowsGoInAtTheCurrentRow) {
  auto doc = WithRows({{"0"}, {"1"}, {"2"}, {"3"}, {"4"}});
  // A text in a number column and a value for the computed column are refused;
  // fields beyond the columns are ignored.
  const int n = KvImportDocText(doc.get(), "x\t7\t名\t99\textra\n8\t\t\n", 2);
  // Both lines count, even though a field of the first was refused. Inserted at index 2, they push
  // the old rows "2", "3" and "4" down to indexes 4 to 6.
  EXPECT_EQ(n, 2);
  QStringList first;
  for (const QStringList& r : doc->m_rows) first << r[0];
  EXPECT_EQ(first, (QStringList{"0", "1", "", "8", "2", "3", "4"}));
  EXPECT_EQ(doc->m_rows[2], (QStringList{"", "7", "名", ""}));

  // The view's hooks decide which cells take the text.
  QList<QPair<int, int>> changed;
  KvDocTextImport hooks;
  hooks.canEditCell = [](int, int column) { return column == 2; };
  // Reports the document row and column of a cell that took its text; the refused columns 0 and 1
  // give no call.
  hooks.onCellChanged = [&](int row, int column) { changed.append({row, column}); };
  EXPECT_EQ(KvImportDocText(doc.get(), "1\t2\t丁", 0, hooks), 1);
  EXPECT_EQ(doc->m_rows[0], (QStringList{"", "", "丁", ""}));
  EXPECT_EQ(changed, (QList<QPair<int, int>>{{0, 2}}));
}

TEST_F(DocExchangeTest, ExportThenImportKeepsEveryRow) {
  auto doc = WithRows({{"1", "2", "甲"}, {"3", "4", "乙"}});
  const QString file = dir + "/round.txt";
  ASSERT_TRUE(KvExportDocText(doc.get(), file));
  auto back = Prepare();
  QString text;
  ASSERT_TRUE(KvReadImportText(file, &text));
  // Each line of the file ends with the empty computed cell, a fourth field that the comparison
  // leaves out.
  EXPECT_EQ(KvImportDocText(back.get(), text, 0), 2);
  EXPECT_EQ(Cells(*back, 3), Cells(*doc, 3));
}

TEST_F(DocExchangeTest, LoadingRemembersTheFolderOfTheChosenFile) {
  const QString sub = dir + "/texts";
  QDir().mkpath(sub);
  QFile f(sub + "/in.TXT");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(kvgbk::Encode(u"1\t2\t甲\r\n"));
  f.close();
  auto doc = Prepare();
  doc->AddEmptyRow();
  QStringList offered;
  // Gets the folder the dialog would open in and returns the chosen path; an empty path means the
  // user cancelled.
  g_kvDocLoadTextHook = [&](const QString& folder) {
    offered << folder;
    return sub + "/in.TXT";
  };
  EXPECT_EQ(KvDocLoadText(doc.get(), 0, {}), 1);
  EXPECT_EQ(KvLastImportFolder(Db()), sub);
  EXPECT_EQ(KvDocLoadText(doc.get(), 0, {}), 1);
  // The second load is offered the folder stored by the first. With one row added per load, the
  // blank row becomes three rows.
  EXPECT_EQ(offered.value(1), sub);
  EXPECT_EQ(doc->m_rows.size(), 3);
  EXPECT_TRUE(doc->IsModified());
  // Cancelled: nothing changes.
  g_kvDocLoadTextHook = [](const QString&) { return QString(); };
  EXPECT_EQ(KvDocLoadText(doc.get(), 0, {}), 0);
  // The earlier hook captured locals of this test by reference, so none may stay set once the test
  // returns.
  g_kvDocLoadTextHook = nullptr;
  EXPECT_EQ(doc->m_rows.size(), 3);
}

TEST_F(DocExchangeTest, ExportNeedsTheRightAndIsLoggedOnlyOnceWritten) {
  kvtest::MessageBoxRecorder boxes;
  // One answer is enough: the missing right is refused without a box, and only the failed write
  // shows one.
  boxes.Queue(KVID_OK);  // 文件“…”写入失败！
  auto doc = WithRows({{"1", "2", "甲"}});
  const QString file = dir + "/right.txt";
  GrantRights({"5001"});
  EXPECT_FALSE(KvDocExportFile(doc.get(), kDocExportText, file, {}));
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_TRUE(LogNotes(29).isEmpty());

  GrantRights({"5001", "0012"});
  EXPECT_FALSE(KvDocExportFile(doc.get(), kDocExportText, dir + "/no/such/folder/x.txt", {}));
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].contains("写入失败")) << boxes.Texts()[0].toStdString();
  EXPECT_TRUE(LogNotes(29).isEmpty());

  EXPECT_TRUE(KvDocExportFile(doc.get(), kDocExportText, file, {}));
  // The fourth cell, the computed amount, is still empty because no formula pass was run, so the
  // line ends in a tab.
  EXPECT_EQ(kvtest::FileBytes(file), kvgbk::Encode(u"1\t2\t甲\t"));
  EXPECT_EQ(LogNotes(29), QStringList{QString("“测试表”导出：“%1”").arg(file)});
}

TEST_F(DocExchangeTest, SaveAsWritesTheKindOfTheChosenFile) {
  auto doc = WithRows({{"1", "2", "甲"}});
  for (const QString& name : {QString("a.xlsx"), QString("b.txt")}) {
    // The hook's return value stands for the dialog's result, and the extension of the selected
    // file decides between workbook and text.
    CKvSaveAsDlg::s_runHook = [&](CKvSaveAsDlg* dlg) {
      dlg->selectFile(dir + "/" + name);
      return int(QDialog::Accepted);
    };
    EXPECT_TRUE(KvDocSaveAs(doc.get(), KvDefaultSheetLayout(doc.get())));
    EXPECT_FALSE(doc->IsModified()) << name.toStdString();  // an export is no edit
  }
  CKvSaveAsDlg::s_runHook = [](CKvSaveAsDlg*) { return int(QDialog::Rejected); };
  EXPECT_FALSE(KvDocSaveAs(doc.get(), {}));
  CKvSaveAsDlg::s_runHook = nullptr;
  // An xlsx file is a zip archive, and those begin with the letters PK.
  EXPECT_TRUE(kvtest::FileBytes(dir + "/a.xlsx").startsWith("PK"));
  EXPECT_EQ(kvtest::FileBytes(dir + "/b.txt"), kvgbk::Encode(u"1\t2\t甲\t"));
  // One note for each of the two files written; the cancelled dialog adds none.
  EXPECT_EQ(LogNotes(29).size(), 2);
}

TEST_F(DocExchangeTest, WorkbookReproducesThePrintedForm) {
  auto doc = WithRows({{"1,200", "3", "0012", "3600"}, {"2", "4.5", "乙", ""}});
  doc->m_headTexts[0][0] = "某单位";
  doc->m_tailTexts[0][0] = "管理员";
  doc->m_define.m_blocks[2].sWords = "名\\称";
  CKvPrintFormat format;
  // The 2 and the 120 lie outside the widths a sheet column is given: they come out as a width
  // starting with 4 and one starting with 99.
  format.FieldWidths = {10, 2, 30, 120};
  format.Fonts[CKvPrintFormat::fontTitle].lfFaceName = "黑体";
  format.Fonts[CKvPrintFormat::fontTitle].lfHeight = -30;
  format.Fonts[CKvPrintFormat::fontTail].lfFaceName = "楷体_GB2312";
  KvDocSheetLayout layout = KvDefaultSheetLayout(doc.get());
  ASSERT_EQ(layout.nHeadRows, 1);
  ASSERT_EQ(layout.nFootRows, 1);
  layout.nTotalRows = 1;
  const QString file = dir + "/form.xlsx";
  ASSERT_TRUE(KvExportDocExcel(doc.get(), file, format, layout));

  // Texts are kept in the shared strings part, and a sheet cell marked t="s" holds only an index
  // into it. Cell positions are therefore checked in the sheet and wording in the strings.
  const QString xml = kvtest::ZipPart(file, "xl/worksheets/sheet1.xml");
  const QString strings = kvtest::ZipPart(file, "xl/sharedStrings.xml");
  const QString styles = kvtest::ZipPart(file, "xl/styles.xml");
  ASSERT_FALSE(xml.isEmpty());
  // Title over the four columns, head field on row 2, header blocks on rows
  // 3-4, data from row 5, totals on row 7, the foot field on row 8.
  EXPECT_TRUE(xml.contains("<mergeCell ref=\"A1:D1\"/>")) << xml.toStdString();
  EXPECT_TRUE(xml.contains("<c r=\"A5\" s=")) << xml.toStdString();
  // The grouping comma is dropped so that the cell is a number. The style index is matched
  // loosely, since only the value matters here.
  EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"A5\" s=\"\\d+\"><v>1200</v>")));
  EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"B6\" s=\"\\d+\"><v>4.5</v>")));
  EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"C5\" s=\"\\d+\" t=\"s\">")));  // "0012" stays a text
  EXPECT_TRUE(xml.contains("<f>SUM(A5:A6)</f>")) << xml.toStdString();
  EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"A8\" s=\"\\d+\" t=\"s\">")));
  EXPECT_TRUE(xml.contains(QRegularExpression("<col min=\"2\" max=\"2\" width=\"4")));
  EXPECT_TRUE(xml.contains(QRegularExpression("<col min=\"4\" max=\"4\" width=\"99")));
  EXPECT_TRUE(xml.contains("ht=\"24\""));  // |trunc(2 × -30 / 3)| + 4
  for (const char* s : {"测试表", "某单位", "管理员", "名称", "合计", "0012"})
    EXPECT_TRUE(strings.contains(QString::fromUtf8(s))) << s;
  EXPECT_FALSE(strings.contains("名\\称"));
  EXPECT_FALSE(strings.contains("#pp"));  // page numbers are no sheet text
  EXPECT_TRUE(styles.contains("黑体"));
  EXPECT_TRUE(styles.contains("楷体_GB2312"));
  EXPECT_TRUE(styles.contains("<left style=\"double\"")) << styles.toStdString();

  // The sums of a view that adds up its rows replace the formulas; no totals
  // rows put the foot directly under the data.
  layout.bHasSums = true;
  // One sum per column: 1200 + 2 = 1202, 3 + 4.5 = 7.5, 0 for the names and 3600. A7 then holds
  // the plain value 1202 instead of SUM(A5:A6).
  layout.sums = {1202, 7.5, 0, 3600};
  ASSERT_TRUE(KvExportDocExcel(doc.get(), file, format, layout));
  EXPECT_TRUE(kvtest::ZipPart(file, "xl/worksheets/sheet1.xml").contains(QRegularExpression("<c r=\"A7\" s=\"\\d+\"><v>1202</v>")));
  layout.nTotalRows = 0;
  ASSERT_TRUE(KvExportDocExcel(doc.get(), file, format, layout));
  const QString plain = kvtest::ZipPart(file, "xl/worksheets/sheet1.xml");
  // Without the totals row the foot field moves up from row 8 to row 7, seen here as a text cell.
  EXPECT_TRUE(plain.contains(QRegularExpression("<c r=\"A7\" s=\"\\d+\" t=\"s\">"))) << plain.toStdString();
  EXPECT_FALSE(kvtest::ZipPart(file, "xl/sharedStrings.xml").contains("合计"));
}

TEST_F(DocExchangeTest, FootTextsOfOneColumnJoinAfterAColon) {
  auto doc = Prepare();
  doc->SetColumns({TextColumn(10), TextColumn(10)});
  doc->m_rows = {{"a", "b"}};
  doc->m_define.m_notes.clear();
  CFormHeadNote n;
  n.Set(1, 0, 10, 0, 0, "制表前导", "制表人：");
  doc->m_define.m_notes.append(n);
  n.Set(1, 0, 12, 0, 0, "操作员(制表)", "系统生成");
  doc->m_define.m_notes.append(n);
  n.Set(1, 0, 60, 0, 0, "主管前导", "主管");
  doc->m_define.m_notes.append(n);
  n.Set(1, 0, 70, 0, 0, "主管名", "张三");
  doc->m_define.m_notes.append(n);
  KvDocSheetLayout layout = KvDefaultSheetLayout(doc.get());
  // Supplies the text shown for a field. Only the second note is replaced; the others give back
  // their own words, as a caller's function must for fields it does not know.
  layout.fieldText = [](const CFormHeadNote& note) {
    return note.sNote.startsWith("操作员") ? QString("管理员(101)") : note.sWords;
  };
  CKvPrintFormat format;
  format.FieldWidths = {10, 10};
  const QString file = dir + "/foot.xlsx";
  ASSERT_TRUE(KvExportDocExcel(doc.get(), file, format, layout));
  const QString strings = kvtest::ZipPart(file, "xl/sharedStrings.xml");
  EXPECT_TRUE(strings.contains("制表人：管理员(101)")) << strings.toStdString();
  // The label before this name has no colon, so four spaces part the two; after the colon above,
  // the name follows directly.
  EXPECT_TRUE(strings.contains("主管    张三")) << strings.toStdString();
}

TEST_F(DocExchangeTest, OnTheViewTheImportGoesInAtTheCurrentRowAndTheExportTakesItsTotals) {
  auto doc = WithRows({{"1", "2", "甲"}, {"3", "4", "乙"}});
  CForthView view;
  doc->AddView(&view);
  view.resize(800, 500);
  view.OnInitialUpdate();
  ASSERT_TRUE(view.m_bEditMode);
  view.m_nRow = 1;
  const QString file = dir + "/v.txt";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(kvgbk::Encode(u"5\t6\t丙\r\n7\t8\t丁"));
  f.close();
  g_kvDocLoadTextHook = [&](const QString&) { return file; };
  EXPECT_EQ(KvViewLoadText(&view), 2);
  g_kvDocLoadTextHook = nullptr;
  EXPECT_EQ(view.m_nTextRows, 4);
  // The current row stays on the record it was on: two rows inserted at index 1 move it from 1 to
  // 3.
  EXPECT_EQ(view.m_nRow, 3);
  EXPECT_EQ(Cells(*doc, 3), (QList<QStringList>{{"1", "2", "甲"}, {"5", "6", "丙"}, {"7", "8", "丁"}, {"3", "4", "乙"}}));

  const KvDocSheetLayout layout = KvViewSheetLayout(&view);
  EXPECT_TRUE(layout.bHasSums);
  // The view adds up the imported rows too: 1 + 5 + 7 + 3 = 16.
  EXPECT_EQ(layout.sums.value(0), 16);
  EXPECT_EQ(layout.nHeadRows, view.m_nHeadRows);
  // The view is declared after the document and so destroyed first; detaching it keeps the
  // document from holding a dead pointer.
  doc->RemoveView(&view);
}

TEST_F(DocExchangeTest, TheLogViewShowsTheTaskInItsHeadFields) {
  CKvLogDoc doc;
  // The document is a local variable, so it must not delete itself when its last view is removed.
  doc.m_bAutoDelete = false;
  doc.m_task.nTask = 12;
  doc.m_task.sComputer = "pc9";
  CKvLogView view;
  doc.AddView(&view);
  CFormHeadNote note;
  note.Set(0, 0, 78, 1, 0, "机器名", "系统生成");
  // The field is recognised by its note name, and its placeholder words are overwritten with the
  // task's computer.
  view.UpdateHeadTexts(&note);
  EXPECT_EQ(note.sWords, "pc9");
  note.Set(0, 0, 8, 1, 0, "任务号前导", "任务号：");
  view.UpdateHeadTexts(&note);
  // A label in front of a field keeps its own words; the task number 12 does not get into it.
  EXPECT_EQ(note.sWords, "任务号：");
  doc.RemoveView(&view);
}

}  // namespace

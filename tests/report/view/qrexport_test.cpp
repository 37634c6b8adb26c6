// A report leaves as text or as a workbook.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "app/kvaccountset.h"
#include "app/kvlogtask.h"
#include "app/yearfixture.h"
#include "report/data/qrfixture.h"
#include "report/view/kvqrdoc.h"
#include "support/testsupport.h"
#include "ui/kvsaveasdlg.h"
#include "util/kvgbk.h"

namespace {

// Exports small tables built in memory and compares what lands on disk: raw bytes for text, the
// XML parts inside the package for a workbook. Cells are filled row by row, each holding a master
// and a fetch part joined by one separator, and the part passed to the export picks which of them
// is shown. The later test goes through Export, where a static hook stands in for the save dialog
// by filling in path and kind. It needs an open year file, loaded rights and a begun log task,
// because a successful export is also checked in the log.
QString Cell(const QString& master, const QString& fetch = {}) {
  return master + QChar(CKvqrData::kPartSep) + fetch;
}

TEST(QrExport, TextIsTabAndCrLfWithoutAFinalBreakAndBlankMasterTextsShowThePart) {
  const QString dir = kvtest::NewTempDir("qrexport");
  CKvqrData t = qrtest::MakeTable(2, 2);
  t.m_arCell = {Cell("a"), Cell("\x1bGb"), Cell("c"), Cell("d")};
  ASSERT_TRUE(t.ExportText(dir + "/a.txt", 0));
  EXPECT_EQ(kvtest::FileBytes(dir + "/a.txt").toHex(' '), QByteArray("61 09 62 0d 0a 63 09 64"));

  // A master text of codes and blanks only gives way to the part shown.
  t.m_arCell = {Cell("\x1bG  ", "=get(\"A1\")"), Cell("甲"), Cell(""), Cell(" ", "")};
  // Part 1 is shown here, yet 甲 stays because its master text is not blank. The last row has
  // nothing in either part, so only its tab is left, and the lone space of the fourth cell is not
  // written.
  ASSERT_TRUE(t.ExportText(dir + "/b.txt", 1));
  EXPECT_EQ(kvtest::FileBytes(dir + "/b.txt"), kvgbk::Encode(u"=get(\"A1\")\t甲\r\n\t"));
  EXPECT_FALSE(t.ExportText(dir + "/no/such/dir/c.txt", 0));
}

TEST(QrExport, WorkbookKeepsSizesBlocksBordersAlignmentFormatsAndFonts) {
  const QString dir = kvtest::NewTempDir("qrexport");
  CKvqrData t = qrtest::MakeTable(2, 4);
  t.m_arRowHeight = {80, 60};
  t.m_arColWidth = {200, 250, 250, 250};
  t.m_arLineStyle.fill(KvqrPair{0, 0});
  t.m_arCell = {Cell("\x1bG\x1bO黑体\x1c标题"), Cell("块"), Cell(""), Cell(""),
                Cell("1,234.50"), Cell("0012"), Cell("x"), Cell("12")};
  // B1:D1 one block centred across three columns.
  for (int c = 1; c <= 3; ++c) {
    // Each cell of the block carries the same first and last corner as {column, row}, so C1 and D1
    // also point back to B1.
    t.m_arSpanStart[c] = {1, 0};
    t.m_arSpanEnd[c] = {3, 0};
    t.m_arAlign[c] = {6, 0};
  }
  // Line styles sit on grid nodes, one more per row than there are columns: 4 columns give 5
  // nodes, hence row * 5 + column.
  t.m_arLineStyle[0 * 5 + 4] = {2, 0};  // node (4, 0): the block's right edge, thick
  t.m_arAlign[0] = {0, 2};              // top
  // Cell arrays run row by row over 4 columns, so index 4 is A2 and index 5 is B2.
  t.m_arAlign[4] = {1, 1};              // right, bottom
  t.m_arNumFormat[5] = {-1, 0};         // a text cell
  t.m_arNumFormat[4] = {2, 2};
  const QString file = dir + "/r.xlsx";
  ASSERT_TRUE(t.ExportExcel(file, 0));

  const QString xml = kvtest::ZipPart(file, "xl/worksheets/sheet1.xml");
  const QString strings = kvtest::ZipPart(file, "xl/sharedStrings.xml");
  const QString styles = kvtest::ZipPart(file, "xl/styles.xml");
  ASSERT_FALSE(xml.isEmpty());
  EXPECT_TRUE(xml.contains("<mergeCell ref=\"B1:D1\"/>")) << xml.toStdString();
  // The covered cell is still written with a style, but as an empty element.
  EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"C1\" s=\"\\d+\"/>"))) << xml.toStdString();  // no value of its own
  // 22.4 is cut to 22.
  EXPECT_TRUE(xml.contains("ht=\"22\"")) << xml.toStdString();      // 80 x 28 / 100
  EXPECT_TRUE(xml.contains(QRegularExpression("<col min=\"1\" max=\"1\" width=\"9")));  // 200 x 46 / 1000
  // "1,234.50" the sheet shows as typed, not as a number.
  EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"A2\" s=\"\\d+\" t=\"s\">"))) << xml.toStdString();
  EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"B2\" s=\"\\d+\" t=\"s\">")));  // "0012" in a text cell
  // With no text format set, the same kind of digits goes out as a number; t="s" above marks an
  // index into the shared strings instead.
  EXPECT_TRUE(xml.contains(QRegularExpression("<c r=\"D2\" s=\"\\d+\"><v>12</v>")));
  for (const char* s : {"标题", "块", "1,234.50", "0012", "x"}) EXPECT_TRUE(strings.contains(QString::fromUtf8(s))) << s;
  EXPECT_TRUE(styles.contains("黑体"));
  EXPECT_TRUE(styles.contains("<b/>")) << styles.toStdString();
  EXPECT_TRUE(styles.contains("#,##0.00")) << styles.toStdString();
  EXPECT_TRUE(styles.contains("vertical=\"top\"")) << styles.toStdString();
  EXPECT_TRUE(styles.contains("<right style=\"double\"")) << styles.toStdString();
}

class QrExportLog : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    ASSERT_TRUE(app.OpenSettingsDatabase());
    year = yeartest::MakeYearFile(app, dir, 2026);
    ASSERT_TRUE(app.GetAccountSet()->Open(year, "101", false, "wtd"));
    CKvDatabase* db = app.GetYearDatabase();
    // Clears the operator's rights first so that exactly the two inserted below remain; LoadRights
    // must follow, as the account set was opened before these rows changed.
    db->Execute("Delete From PWR Where OPNO='101'");
    for (const char* c : {"0001", "0012"}) db->Execute("Insert Into PWR(OPNO,PWR) Values('101',?)", {QString(c)});
    ASSERT_TRUE(app.GetAccountSet()->LoadRights());
    ASSERT_TRUE(CKvLogTask::BeginTask("()"));
  }
  void TearDown() override {
    // The hook is static and its lambdas capture locals of the test by reference, so it must not
    // outlive the test.
    CKvqrData::s_exportFileHook = nullptr;
    YearFileTest::TearDown();
  }
  QStringList LogNotes(int code) { return yeartest::LogNotes(app, code); }
  QString year;
};

TEST_F(QrExportLog, SaveAsWritesTheChosenKindAndLogsOnlyWhatWasWritten) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 文件“…”写入失败！
  CKvqrData t = qrtest::MakeTable(1, 1);
  t.m_arCell = {Cell("a")};
  QString proposed;
  // On entry path holds the proposed name; returning false acts as a cancelled dialog, so Export
  // fails without writing a log note.
  CKvqrData::s_exportFileHook = [&](QString* path, int* kind) {
    proposed = *path;
    return false;
  };
  EXPECT_FALSE(t.Export(0));
  EXPECT_EQ(proposed, "晴川宇报表");
  EXPECT_TRUE(LogNotes(29).isEmpty());

  t.m_sNa = "资产表";
  const QString bad = dir + "/no/such/dir/x.txt";
  CKvqrData::s_exportFileHook = [&](QString* path, int* kind) {
    proposed = *path;
    *path = bad;
    *kind = CKvSaveAsDlg::kText;
    return true;
  };
  EXPECT_FALSE(t.Export(0));
  EXPECT_EQ(proposed, "资产表");
  // One box over both calls: the cancelled export showed none, the failed write showed its
  // message.
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].contains("写入失败"));
  EXPECT_TRUE(LogNotes(29).isEmpty());

  const QString good = dir + "/x.xlsx";
  CKvqrData::s_exportFileHook = [&](QString* path, int* kind) {
    *path = good;
    *kind = CKvSaveAsDlg::kExcel;
    return true;
  };
  EXPECT_TRUE(t.Export(0));
  EXPECT_TRUE(kvtest::FileBytes(good).startsWith("PK"));
  // Comparing the whole list also proves that the two earlier attempts left no note.
  EXPECT_EQ(LogNotes(29), QStringList{QString("“资产表”导出：“%1”").arg(good)});
}

}  // namespace

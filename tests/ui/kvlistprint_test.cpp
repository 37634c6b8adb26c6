// List printing: the stored print format, the page fields, pagination and
// drawing into a PDF, the page setup dialog's checks, and the list's print
// commands.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "framework/kvmessagebox.h"
#include "support/pdftext.h"
#include "support/testsupport.h"
#include "ui/kvedit.h"
#include "ui/kvlistctrl.h"
#include "ui/kvlistprint.h"
#include "ui/kvprinterpaper.h"
#include "uitestutil.h"

namespace {

using F = CKvListPrintFormat;

// Each test runs against a fresh data file, an on-screen list and a recorder of message boxes. A
// format is saved under a key, printing loads it again by that key, and the PDF is read back as
// text with positions. Lengths are tenths of a millimetre throughout. The printer is one shared
// instance, so its settings would leak from one test into the next without the resets before and
// after.
class ListPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kvtest::NewTempDir("listprint");
    path = dir + "/2026.wtd";
    ASSERT_TRUE(CreateDataFile(&db, path));
    CreateSysCsTable(&db);
    CKvAppPrinter::Instance().Reset();
    list.InsertColumns({60, 120, 180}, {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("地址")});
    list.m_sSourceName = path;
  }
  void TearDown() override { CKvAppPrinter::Instance().Reset(); }

  // Rows count from 1. The first column is padded to three digits, so row 7 reads "行007", while
  // the other two columns stay unpadded, as in "名7".
  void Fill(int n) {
    std::vector<CKvListModel::Row> rows;
    for (int i = 1; i <= n; ++i) {
      CKvListModel::Row r;
      r.texts = {QStringLiteral("行%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("名%1").arg(i),
                 QStringLiteral("地%1").arg(i)};
      rows.push_back(r);
    }
    list.SetRows(std::move(rows));
  }

  // The stored codes of the format's key, in ascending order.
  QList<int> StoredCodes(int key) {
    QList<CSysCsRecord> rows;
    // The query returns the rows of every format key, so the key is filtered here.
    CSysCsRecord(&db).SelectAll(KV_LIST_PRINT_CS, &rows, &db);
    QList<int> codes;
    for (const CSysCsRecord& r : rows)
      if (r.CsN == key) codes << r.CsNa.toInt();
    // The codes are sorted as numbers; as text, "10" would come before "3".
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  // Prints the list into `name` without a dialog; true when printed.
  bool PrintTo(const QString& name, int key = 7, const QString& title = QStringLiteral("收费名单")) {
    // The path is kept in the fixture so that a test can read the file back after printing.
    pdf = dir + "/" + name;
    CKvAppPrinter::Instance().SelectPdfFile(pdf);
    return KvPrintList(&list, path, key, title, ID_FILE_PRINT_DIRECT);
  }

  QString dir, path, pdf;
  CKvDatabase db;
  CKvListCtrl list;
  kvtest::MessageBoxRecorder boxes;
};

// The page number replaces %0 and the page count %1; the calls below ask for page 2 of 5.
TEST(ListPrintFormat, PageFieldsAndLines) {
  const struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"   第 %0/%1 页", "   第 2/5 页"},
      {"共%1页", "共5页"},
      {"50%", "50"},         // a final "%" is dropped
      {"%%1", "5"},          // "%" before "%" is dropped, the second is scanned on
      {"a%xb", "axb"},       // any other character after "%" stays
      {"%0%0", "22"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CKvListPrintJob::ReplacePageFields(QString::fromUtf8(c.text), 2, 5), QString::fromUtf8(c.out))
        << c.text;
  // Only CR LF separates lines. One at the end leaves an empty last line, and a lone LF stays
  // inside its line.
  EXPECT_EQ(CKvListPrintJob::SplitLines(""), QStringList{""});
  EXPECT_EQ(CKvListPrintJob::SplitLines("a\r\nb\r\n"), (QStringList{"a", "b", ""}));
  EXPECT_EQ(CKvListPrintJob::SplitLines("a\nb"), QStringList{"a\nb"});
}

TEST_F(ListPrintTest, UnchangedDefaultsStoreOnlyTheThreeTexts) {
  F format;
  format.m_nKey = 7;
  format.Save(&db);
  // Codes 10 to 12 are the three texts, written even when unchanged. Heights, margins, colours and
  // fonts that equal their defaults get no row, so Load leaves those defaults in place.
  EXPECT_EQ(StoredCodes(7), (QList<int>{10, 11, 12}));

  F loaded;
  loaded.m_nKey = 7;
  loaded.m_strTitle = QStringLiteral("列表给的标题");
  loaded.Load(&db);
  // The stored title (empty) replaces the one the list gave.
  EXPECT_EQ(loaded.m_strTitle, QString());
  EXPECT_EQ(loaded.m_strFoot, QStringLiteral("   第 %0/%1 页"));
  EXPECT_EQ(loaded.m_fonts[F::kTitle].lfFaceName, QStringLiteral("黑体"));
  EXPECT_EQ(loaded.m_fonts[F::kTitle].lfHeight, 22);
  EXPECT_EQ(loaded.m_fonts[F::kHead].lfFaceName, QStringLiteral("楷体_GB2312"));
  EXPECT_EQ(loaded.m_fonts[F::kBody].lfFaceName, QStringLiteral("宋体"));
  EXPECT_EQ(loaded.m_fonts[F::kBody].lfCharSet, 134);

  // Another key keeps the defaults and its own title.
  F other;
  other.m_nKey = 8;
  other.m_strTitle = QStringLiteral("T");
  other.Load(&db);
  EXPECT_EQ(other.m_strTitle, QStringLiteral("T"));
}

TEST_F(ListPrintTest, ChangedValuesRoundTripAndLandscapeIsStoredInPortraitForm) {
  F format;
  format.m_nKey = 3;
  // The apostrophe has to survive the SQL that stores it.
  format.m_strTitle = QStringLiteral("O'Brien 的名单");
  // The line break and the page field must come back untouched, because fields are filled in page
  // by page while printing.
  format.m_strHead = QStringLiteral("第一行\r\n单位：%0");
  format.m_nRowHeights[F::kBody] = 100;
  format.m_nMargins[F::kLeft] = 150;
  format.m_nLandscape = 1;  // held in portrait form, as the dialog saves it
  format.m_colors[F::kFoot] = KvRgb(255, 0, 0);
  format.m_fonts[F::kBody].lfFaceName = QStringLiteral("黑体");
  format.m_fonts[F::kBody].lfWeight = 700;
  format.Save(&db);
  // Besides the three texts there is one row for each changed value: 3 is the body row height, 50
  // the landscape flag, 404 and 413 the body font's weight and face name, and 20 and 42 are the
  // left margin and the foot colour. No paper size appears, since the portrait form still equals
  // the default.
  EXPECT_EQ(StoredCodes(3), (QList<int>{3, 10, 11, 12, 20, 42, 50, 404, 413}));

  F loaded;
  loaded.m_nKey = 3;
  loaded.Load(&db);
  EXPECT_EQ(loaded.m_strTitle, format.m_strTitle);
  EXPECT_EQ(loaded.m_strHead, format.m_strHead);
  EXPECT_EQ(loaded.m_nRowHeights[F::kBody], 100);
  EXPECT_EQ(loaded.m_nMargins[F::kLeft], 150);
  EXPECT_EQ(loaded.m_colors[F::kFoot], KvRgb(255, 0, 0));
  EXPECT_EQ(loaded.m_fonts[F::kBody].lfFaceName, QStringLiteral("黑体"));
  EXPECT_EQ(loaded.m_fonts[F::kBody].lfWeight, 700);
  EXPECT_EQ(loaded.m_nLandscape, 1);
  // Loaded as the page prints: turned.
  EXPECT_EQ(loaded.m_nPaperWidth, 2970);
  EXPECT_EQ(loaded.m_nPaperLength, 2100);
}

TEST_F(ListPrintTest, StoredRowsAreReadByTheirCodes) {
  // The rows are inserted directly, bypassing Save, so that Load meets values a saved format might
  // not contain.
  auto put = [&](int code, const QString& value) {
    db.Execute("Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(9002,5,?,?)", {QString::number(code), value});
  };
  put(3, "0");                         // a table row of no height reads as the default
  put(1, "-5");
  put(57, "1");                        // 50 to 59 are the landscape flag
  put(413, "一个很长很长很长很长的字体名称超过三十一字节");
  put(99, "42");                       // unknown codes are ignored
  put(31, "abc");                      // not a number: 0
  F f;
  f.m_nKey = 5;
  f.Load(&db);
  EXPECT_EQ(f.m_nRowHeights[F::kBody], 80);
  // Only the body height has a fallback tested here; the head height comes back exactly as stored,
  // even when negative.
  EXPECT_EQ(f.m_nRowHeights[F::kHead], -5);
  EXPECT_EQ(f.m_nLandscape, 1);
  // Fifteen characters of two bytes each make 30 bytes. A sixteenth would need 32, so it is left
  // out whole instead of being cut in half.
  EXPECT_EQ(f.m_fonts[F::kBody].lfFaceName, QStringLiteral("一个很长很长很长很长的字体名称"));  // 31 bytes, whole characters
  EXPECT_EQ(f.m_nPaperWidth, 0);     // the length 0, turned
  // Code 31 is the paper length. Its unreadable text gives 0, not the default 2970, and the
  // landscape turn then moves that 0 to the width and the default width of 2100 to the length.
  EXPECT_EQ(f.m_nPaperLength, 2100);
}

// The paper length 2970 less 400 for the margins and 360 for title, one head line, headings and
// foot leaves 2210. At 80 a row that is 27 whole rows, so 28 rows need a second page.
TEST_F(ListPrintTest, DefaultFormatPrints27RowsPerA4Page) {
  Fill(28);
  ASSERT_TRUE(PrintTo("28.pdf"));
  const kvtest::PdfText text = kvtest::ReadPdfText(pdf);
  ASSERT_TRUE(text.ok);
  ASSERT_EQ(text.pages.size(), 2u);
  EXPECT_NEAR(text.pages[0].WidthTenths(), 2100, 10);
  EXPECT_NEAR(text.pages[0].HeightTenths(), 2970, 10);
  const QStringList first = text.TextsOfPage(0);
  const QStringList second = text.TextsOfPage(1);
  EXPECT_TRUE(first.contains("收费名单"));
  EXPECT_TRUE(first.contains("1/2"));
  EXPECT_TRUE(second.contains("2/2"));
  EXPECT_TRUE(first.contains("行001") && first.contains("行027") && first.contains("地27"));
  EXPECT_FALSE(first.contains("行028"));
  EXPECT_TRUE(second.contains("行028") && second.contains("名28"));
  EXPECT_TRUE(second.contains("代码") && second.contains("地址"));  // headings on every page
  EXPECT_TRUE(boxes.Calls().isEmpty());

  // Title centred between the margins, rows 80 (0.1 mm) apart.
  const kvtest::PdfWord* title = text.Find("收费名单");
  // PDF positions are in points, 72 to the inch, and an inch is 254 tenths of a millimetre. The
  // printable width runs from 200 to 1900, so its middle is 1050.
  EXPECT_NEAR((title->Left() + title->xMax * 254.0 / 72.0) / 2, 1050, 10);
  const kvtest::PdfWord* r1 = text.Find("行001");
  const kvtest::PdfWord* r2 = text.Find("行002");
  EXPECT_NEAR(r2->Top() - r1->Top(), 80, 2);
  EXPECT_NEAR(r1->Left(), 200, 6);  // left column, inset from its line
  // The columns keep the screen's proportions (60 : 120 : 180 of 1700).
  const kvtest::PdfWord* n1 = text.Find("名1");
  // The second column starts after the first one's share: 1700 * 60 / 360 is 283, which gives 483
  // from the paper's edge.
  EXPECT_NEAR(n1->Left(), 200 + 1700 * 60 / 360, 6);
  // An empty page head still takes its line: the headings' row starts
  // under title (120) and head line (80).
  const kvtest::PdfWord* heading = text.Find("代码");
  EXPECT_GT(heading->Top(), 200 + 120 + 80);
  // The allowed band of 40 is half a head line, so a head line left out or counted twice would
  // push the headings outside it.
  EXPECT_LT(heading->Top(), 200 + 120 + 80 + 40);
}

// No rows would work out as no pages, yet one page with its headings and foot must still be
// printed.
TEST_F(ListPrintTest, AnEmptyListPrintsOnePage) {
  ASSERT_TRUE(PrintTo("empty.pdf"));
  const kvtest::PdfText text = kvtest::ReadPdfText(pdf);
  ASSERT_EQ(text.pages.size(), 1u);
  EXPECT_TRUE(text.TextsOfPage(0).contains("1/1"));
  EXPECT_TRUE(text.TextsOfPage(0).contains("名称"));
}

TEST_F(ListPrintTest, PageFieldsInHeadLinesAndLandscapePaper) {
  F f;
  f.m_nKey = 7;
  f.m_strTitle = QStringLiteral("横向名单");
  // Each head line takes a row height of its own, so the second line costs the page another 80.
  f.m_strHead = QStringLiteral("页%0之%1\r\n第二行");
  f.m_nLandscape = 1;
  f.Save(&db);
  Fill(40);
  ASSERT_TRUE(PrintTo("landscape.pdf"));
  const kvtest::PdfText text = kvtest::ReadPdfText(pdf);
  ASSERT_TRUE(text.ok);
  // 2100 - 400 - (2 * 80 + 80 + 120 + 80) = 1260: 15 rows a page.
  ASSERT_EQ(text.pages.size(), 3u);
  EXPECT_NEAR(text.pages[0].WidthTenths(), 2970, 10);
  EXPECT_NEAR(text.pages[0].HeightTenths(), 2100, 10);
  EXPECT_TRUE(text.TextsOfPage(1).contains("页2之3"));
  EXPECT_TRUE(text.TextsOfPage(1).contains("第二行"));
  // The 1260 left holds 15 rows with 60 to spare, so the 40 rows split into 15, 15 and 10, and the
  // middle page ends with row 30.
  EXPECT_TRUE(text.TextsOfPage(1).contains("行030"));
  EXPECT_FALSE(text.TextsOfPage(1).contains("行031"));
  EXPECT_TRUE(text.TextsOfPage(2).contains("行040"));
}

TEST_F(ListPrintTest, NoRowFitsMeansNothingIsPrinted) {
  boxes.Queue(KVID_OK);  // 纸张长度太小！
  F f;
  f.m_nKey = 7;
  // Title, head line and foot take 2498 of the 2570 between the margins. The remaining 72 is less
  // than one row of 80, even before the headings are counted.
  f.m_nRowHeights[F::kTitle] = 999;
  f.m_nRowHeights[F::kHead] = 999;
  f.m_nRowHeights[F::kFoot] = 500;
  f.Save(&db);
  Fill(3);
  EXPECT_FALSE(PrintTo("none.pdf"));
  EXPECT_EQ(boxes.Texts(), QStringList{"纸张长度太小！"});
  // The height check has to come before printing starts, or an output file would already exist.
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ListPrintTest, AModelPrintsWithoutAWidgetByItsColumnDescriptors) {
  // No list control: the rows, titles, widths and alignments come from the
  // model and its columns; amounts print as shown.
  CKvListModel model;
  model.SetColumns({CKvColumn(QStringLiteral("户名"), 100), CKvColumn::Number(QStringLiteral("金额"), 100, 2)});
  CKvListModel::Row row;
  row.texts = {QStringLiteral("张三")};
  // Values are matched to columns by position, so the leading 0 belongs to the text column. The
  // amount has no text of its own: the number column formats 12345.5 with two decimals and a
  // thousands separator.
  row.values = {0, 12345.5};
  model.Append(row);
  pdf = dir + "/model.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  ASSERT_TRUE(KvPrintList(&model, path, 11, QStringLiteral("收费"), ID_FILE_PRINT_DIRECT));
  const kvtest::PdfText text = kvtest::ReadPdfText(pdf);
  ASSERT_EQ(text.pages.size(), 1u);
  const QStringList words = text.TextsOfPage(0);
  EXPECT_TRUE(words.contains(QStringLiteral("金额")));
  EXPECT_TRUE(words.contains(QStringLiteral("12,345.50"))) << words.join(' ').toStdString();
}

TEST_F(ListPrintTest, ZeroWidthColumnsPrintWithoutDividing) {
  CKvListCtrl zero;
  // Printed widths are shares of the sum of the screen widths. Here that sum is 0 and cannot be
  // used as a divisor.
  zero.InsertColumns({0, 0}, {"A", "B"});
  zero.AppendRow({"x1", "y1"});
  pdf = dir + "/zero.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  EXPECT_TRUE(KvPrintList(&zero, path, 9, "Z", ID_FILE_PRINT_DIRECT));
  EXPECT_EQ(kvtest::ReadPdfText(pdf).pages.size(), 1u);
}

TEST_F(ListPrintTest, ListPrintsWithTheKeyOfItsDialog) {
  boxes.Queue(KVID_OK);  // 无法打开数据文件“…”！
  CKvDlg dlg(612);
  dlg.setWindowTitle(QStringLiteral("客户类别"));
  // The list is a child of the dialog, which is how it finds the key and title to print with; the
  // dialog also deletes it.
  auto* inDialog = new CKvListCtrl(&dlg);
  int id = 0;
  QString title;
  EXPECT_FALSE(inDialog->CanPrint());  // no source: no database to hold the format
  inDialog->m_sSourceName = path;
  ASSERT_TRUE(inDialog->GetPrintKey(&id, &title));
  EXPECT_EQ(id, 612);
  EXPECT_EQ(title, QStringLiteral("客户类别"));
  EXPECT_TRUE(inDialog->IsCommandEnabled(ID_FILE_PRINT));
  EXPECT_TRUE(inDialog->IsCommandEnabled(ID_FILE_PAGE_SETUP));

  // The page setup command opens dialog 947 on the list's format.
  uitest::WhenModal([](QWidget* w) {
    auto* setup = qobject_cast<CKvListPageSetupDlg*>(w);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->windowTitle(), QStringLiteral("列表视图打印页面设置"));
    EXPECT_EQ(setup->m_format.m_nKey, 612);
    static_cast<QLineEdit*>(setup->GetDlgItem(CKvListPageSetupDlg::IDC_TITLE))->setText("新标题");
    setup->OnOK();
  });
  EXPECT_TRUE(inDialog->OnCmdMsg(ID_FILE_PAGE_SETUP));
  F f;
  f.m_nKey = 612;
  f.Load(&db);
  EXPECT_EQ(f.m_strTitle, QStringLiteral("新标题"));

  // The print command asks with the print dialog, then prints.
  inDialog->InsertColumns({50, 50, 50}, {"A", "B", "C"});
  inDialog->AppendRow({"甲", "乙", "丙"});
  pdf = dir + "/command.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  uitest::WhenModal([](QWidget* w) {
    ASSERT_TRUE(w);
    static_cast<QDialog*>(w)->accept();
  });
  EXPECT_TRUE(inDialog->OnCmdMsg(ID_FILE_PRINT));
  const kvtest::PdfText printed = kvtest::ReadPdfText(pdf);
  ASSERT_EQ(printed.pages.size(), 1u);
  // The title saved through page setup wins over the dialog's window title.
  EXPECT_TRUE(printed.TextsOfPage(0).contains("新标题"));
  EXPECT_TRUE(printed.TextsOfPage(0).contains("丙"));

  // A source the program cannot open says so and prints nothing.
  EXPECT_FALSE(KvPrintList(inDialog, dir + "/missing.wtd", 612, "T", ID_FILE_PRINT_DIRECT));
  // The recorder was never cleared, so a count of one also shows that the page setup and print
  // commands above raised no message.
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].startsWith("无法打开数据文件"));
}

// ---- Page setup dialog ---------------------------------------------------------

class PageSetupTest : public ListPrintTest {
 protected:
  // A dialog as the list's command opens it, initialised.
  std::unique_ptr<CKvListPageSetupDlg> Open(int key = 4) {
    auto dlg = std::make_unique<CKvListPageSetupDlg>();
    // The key and the database must be set before OnInitDialog, which fills the controls from the
    // format stored under that key.
    dlg->m_format.m_nKey = key;
    EXPECT_TRUE(OpenDataFile(&dlg->m_db, path));
    dlg->OnInitDialog();
    return dlg;
  }
  QString Paper(CKvListPageSetupDlg& dlg) { return dlg.GetPaperBox()->currentText(); }
};

TEST_F(PageSetupTest, ChosenPaperShowsAgainAfterReopening) {
  auto dlg = Open();
  EXPECT_EQ(dlg->GetPaperBox()->count(), 8);
  EXPECT_EQ(Paper(*dlg), QStringLiteral("2100 x 2970 A4纸"));
  EXPECT_TRUE(static_cast<QRadioButton*>(dlg->GetDlgItem(CKvListPageSetupDlg::IDC_PORTRAIT))->isChecked());
  // Entry 6 is the paper of 1840 x 2600 that is expected again after reopening.
  dlg->GetPaperBox()->setCurrentIndex(6);
  static_cast<QRadioButton*>(dlg->GetDlgItem(CKvListPageSetupDlg::IDC_LANDSCAPE))->setChecked(true);
  dlg->OnOK();
  EXPECT_EQ(dlg->result(), IDOK);
  EXPECT_TRUE(boxes.Calls().isEmpty());

  F stored;
  stored.m_nKey = 4;
  stored.Load(&db);
  EXPECT_EQ(stored.m_nPaperWidth, 2600);  // turned for landscape
  EXPECT_EQ(stored.m_nPaperLength, 1840);
  auto again = Open();
  // Load returns the landscape paper turned, as 2600 x 1840. The dialog has to turn it back before
  // looking it up, or the size would match no entry and show as a custom one.
  EXPECT_EQ(Paper(*again), QStringLiteral("1840 x 2600 16开"));
  EXPECT_TRUE(static_cast<QRadioButton*>(again->GetDlgItem(CKvListPageSetupDlg::IDC_LANDSCAPE))->isChecked());

  // A size of no entry shows as its own.
  F custom;
  custom.m_nKey = 5;
  custom.m_nPaperWidth = 2410;
  custom.m_nPaperLength = 2794;
  custom.Save(&db);
  EXPECT_EQ(Paper(*Open(5)), QStringLiteral("2410 x 2794 自定义"));
}

TEST_F(PageSetupTest, PaperTextChecks) {
  boxes.Queue(KVID_OK, 3);  // 未录入有效的纸张宽度！
  boxes.Queue(KVID_OK, 2);  // 纸张太小！
  // Leading spaces are skipped, but the width must then start with a digit from 1 to 9, so a plus
  // sign or a leading zero is refused. Between the two numbers other characters are skipped, which
  // is why the minus in "1000*-1500" does not make the length negative.
  const struct {
    const char* text;
    const char* message;  // "" when it is accepted
    int width, length;
  } cases[] = {
      {"A4纸", "未录入有效的纸张宽度！", 0, 0},
      {" 2100 x 2970 A4纸", "", 2100, 2970},
      {"+2100 x 2970", "未录入有效的纸张宽度！", 0, 0},
      {"02100 x 2970", "未录入有效的纸张宽度！", 0, 0},
      {"2500", "", 2500, 2970},  // no second number: the length stays
      {"1000*-1500", "", 1000, 1500},
      {"400 x 600", "纸张太小！", 0, 0},
      {"2100 x 400", "纸张太小！", 0, 0},
  };
  int key = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Clearing drops the recorded calls but must keep the queued answers, which were all queued
    // before the loop.
    boxes.Clear();
    // A new key for each case means the dialog starts from the defaults. The case "2500" relies on
    // this for its length of 2970.
    auto dlg = Open(++key);
    dlg->GetPaperBox()->setEditText(QString::fromUtf8(c.text));
    dlg->OnOK();
    if (*c.message) {
      EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(c.message)});
      EXPECT_EQ(boxes.Calls().value(0).type & KVMB_ICONERROR, unsigned(KVMB_ICONERROR));
      EXPECT_NE(dlg->result(), IDOK);
      // A refused format stores nothing, not even the three texts that Save writes for an
      // unchanged one.
      EXPECT_TRUE(StoredCodes(key).isEmpty());
    } else {
      EXPECT_TRUE(boxes.Calls().isEmpty()) << boxes.Texts().join("|").toStdString();
      EXPECT_EQ(dlg->m_format.m_nPaperWidth, c.width);
      EXPECT_EQ(dlg->m_format.m_nPaperLength, c.length);
    }
  }
}

TEST_F(PageSetupTest, MarginsAndRowHeightChecks) {
  boxes.Queue(KVID_OK, 2);  // 纸张宽度无法与纸边距匹配！
  boxes.Queue(KVID_OK);  // 纸张长度无法与纸边距匹配！
  boxes.Queue(KVID_OK, 2);  // 正文行高不能小于1！
  using D = CKvListPageSetupDlg;
  // The margins not edited start at 200, so 801 + 200 = 1001 is too much for 1000 while 800 + 200
  // just fits. A width conflict puts the focus on the left margin even when the right one was
  // edited, and a length conflict puts it on the top one. An empty body height counts as 0, and
  // the head height may be 0.
  const struct {
    const char* paper;
    int edit;
    const char* value;
    const char* message;
    int focus;
  } cases[] = {
      {"1000 x 1000", D::IDC_LEFT, "801", "纸张宽度无法与纸边距匹配！", D::IDC_LEFT},
      {"1000 x 1000", D::IDC_RIGHT, "801", "纸张宽度无法与纸边距匹配！", D::IDC_LEFT},
      {"1000 x 1000", D::IDC_RIGHT, "800", "", 0},
      {"1000 x 1000", D::IDC_BOTTOM, "801", "纸张长度无法与纸边距匹配！", D::IDC_TOP},
      {"2100 x 2970", D::IDC_BODY_HEIGHT, "0", "正文行高不能小于1！", D::IDC_BODY_HEIGHT},
      {"2100 x 2970", D::IDC_BODY_HEIGHT, "", "正文行高不能小于1！", D::IDC_BODY_HEIGHT},
      {"2100 x 2970", D::IDC_HEAD_HEIGHT, "0", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    boxes.Clear();
    CKvListPageSetupDlg dlg;
    // All cases share key 4, so the right margin of 800 saved by the accepted third case is loaded
    // by the later ones. It still fits a width of 1000, which leaves the length as the only
    // conflict in the bottom margin case.
    dlg.m_format.m_nKey = 4;
    ASSERT_TRUE(OpenDataFile(&dlg.m_db, path));
    // The focus can only be checked in a shown, active window, so this test does not use Open.
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.GetPaperBox()->setEditText(QString::fromUtf8(c.paper));
    static_cast<QLineEdit*>(dlg.GetDlgItem(c.edit))->setText(QString::fromUtf8(c.value));
    dlg.OnOK();
    if (*c.message) {
      EXPECT_EQ(boxes.Texts(), QStringList{QString::fromUtf8(c.message)});
      EXPECT_TRUE(dlg.GetDlgItem(c.focus)->hasFocus());
      // A refused OK must leave the dialog open for correction.
      EXPECT_TRUE(dlg.isVisible());
    } else {
      EXPECT_TRUE(boxes.Calls().isEmpty());
      EXPECT_EQ(dlg.result(), IDOK);
    }
  }
  // Length against top and bottom, on the format itself.
  F f;
  f.m_nPaperLength = 900;
  f.m_nMargins[F::kTop] = 500;
  f.m_nMargins[F::kBottom] = 401;
  QString message;
  // The check needs no dialog: it returns the control that should get the focus and fills in the
  // message. Here 500 + 401 = 901 exceeds the length of 900.
  EXPECT_EQ(CKvListPageSetupDlg::CheckFormat(f, &message), int(CKvListPageSetupDlg::IDC_TOP));
  EXPECT_EQ(message, QStringLiteral("纸张长度无法与纸边距匹配！"));
}

// Stands in for the modal font dialog by overriding the call that runs it, so the font buttons can
// be tested without user input.
class FontAnsweringSetup : public CKvListPageSetupDlg {
 public:
  QList<KvLogFont> asked;
  bool RunFontDialog(KvLogFont* pFont, KvColorRef* pColor) override {
    // The font is recorded before it is changed, so the list holds what each button offered for
    // editing.
    asked << *pFont;
    pFont->lfFaceName = QStringLiteral("仿宋_GB2312");
    *pColor = KvRgb(0, 0, 255);
    // True means the choice was accepted, so the new font and colour are taken over.
    return true;
  }
};

TEST_F(PageSetupTest, FontButtonsEditTheirAreas) {
  FontAnsweringSetup dlg;
  dlg.m_format.m_nKey = 4;
  ASSERT_TRUE(OpenDataFile(&dlg.m_db, path));
  dlg.OnInitDialog();
  dlg.OnCmdMsg(CKvListPageSetupDlg::IDC_FONT_BODY);  // "正文": the body font
  dlg.OnCmdMsg(CKvListPageSetupDlg::IDC_FONT_TITLE);
  ASSERT_EQ(dlg.asked.size(), 2);
  EXPECT_EQ(dlg.asked[0].lfFaceName, QStringLiteral("宋体"));
  EXPECT_EQ(dlg.asked[1].lfFaceName, QStringLiteral("黑体"));
  auto* head = static_cast<QPlainTextEdit*>(dlg.GetDlgItem(CKvListPageSetupDlg::IDC_HEAD));
  // The edit box separates lines with LF alone. The dialog must store CR LF, since printing splits
  // the head only there.
  head->setPlainText("一\n二");
  dlg.OnOK();
  F f;
  f.m_nKey = 4;
  f.Load(&db);
  EXPECT_EQ(f.m_fonts[F::kBody].lfFaceName, QStringLiteral("仿宋_GB2312"));
  EXPECT_EQ(f.m_colors[F::kBody], KvRgb(0, 0, 255));
  EXPECT_EQ(f.m_fonts[F::kTitle].lfFaceName, QStringLiteral("仿宋_GB2312"));
  // The head's button was not pressed, so its font keeps the default.
  EXPECT_EQ(f.m_fonts[F::kHead].lfFaceName, QStringLiteral("楷体_GB2312"));
  EXPECT_EQ(f.m_strHead, QStringLiteral("一\r\n二"));
}

}  // namespace

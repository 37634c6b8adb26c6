/*
 * Checks printing from stored layouts, from the text of a record to words on a PDF page. An item
 * is parsed from a record, its text is split into lines by byte width, and a job places the lines
 * on paper whose size is stored as row 0 of the same group. The printed tests choose an output
 * file on the shared printer object, print without a dialog, then read the PDF back and compare
 * positions in tenths of a millimetre. Others cover the preview window's size, the texts shown on
 * failure and the device units behind the placement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "support/pdftext.h"
#include "support/testsupport.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvprintjob.h"

namespace {

// Items are built through a record, so the tests go through the same parser as rows read from the
// database.
CKvPrintItem ItemOf(const QString& stored, int kind = 1001, const QString& name = QStringLiteral("项")) {
  CSysCsRecord rec;
  rec.Set(9601, kind, name, stored);
  CKvPrintItem item;
  item.FromRecord(rec);
  return item;
}

// A print preview's window on a screen of 1920 × 1080 (1050 free): a
// portrait page gets the window it always had, a landscape page one wide
// enough to show it as tall, most of the screen; on a narrow screen no
// wider than the screen lets it be, and never narrower than a portrait's.
TEST(PrintPreview, ALandscapePageGetsAWindowAsWideAsItAsks) {
  const QSize chrome(40, 80);  // buttons, margins, border
  const QSize wide(1920, 1050), narrow(800, 800);
  const QSize a4(2100, 2970), a4Across(2970, 2100);
  // The page's height in a window of `size`, fitted as the preview fits it.
  const auto shownHeight = [&](const QSize& size, const QSize& paper) {
    const QSize area = size - chrome;
    return std::min(area.height(), area.width() * paper.height() / paper.width());
  };
  const QSize portrait = KvPreviewWindowSize(wide, a4, chrome);
  EXPECT_EQ(portrait, QSize(720, 900));
  const QSize landscape = KvPreviewWindowSize(wide, a4Across, chrome);
  EXPECT_LE(landscape.width(), wide.width() * 9 / 10);
  EXPECT_EQ(landscape.height(), portrait.height());
  // In the portrait window the page area is 680 by 820, so A4 is shown 820 high. To match that, a
  // landscape page needs an area about 1160 wide. The 1 allows for integer division.
  EXPECT_GE(shownHeight(landscape, a4Across), shownHeight(portrait, a4) - 1);
  EXPECT_GE(shownHeight(landscape, a4Across), wide.height() * 2 / 3);
  // Nine tenths of 800 is 720, which caps both sides. The landscape page cannot be given more
  // width here, so it gets the same window as the portrait one.
  EXPECT_EQ(KvPreviewWindowSize(narrow, a4Across, chrome), QSize(720, 720));
  EXPECT_EQ(KvPreviewWindowSize(narrow, a4, chrome), QSize(720, 720));
}

TEST(PrintItem, StoredFormIsParsedAsItAlwaysWas) {
  // The sixth number packs two fields: its last digit is the underline and the rest is the wrap
  // width, so 21 gives underline 1 and wrap 2. The face is whatever follows the sixth number.
  const CKvPrintItem full = ItemOf(QStringLiteral("400 100 14 400 0 21 黑体"));
  EXPECT_EQ(full.Kind, 1001);
  EXPECT_EQ(full.Name, QStringLiteral("项"));
  EXPECT_EQ(full.X, 400);
  EXPECT_EQ(full.Y, 100);
  EXPECT_EQ(full.Height, 14);
  EXPECT_EQ(full.Weight, 400);
  EXPECT_EQ(full.Italic, 0);
  EXPECT_EQ(full.Underline, 1);
  EXPECT_EQ(full.WrapWidth, 2);
  EXPECT_EQ(full.Face, QStringLiteral("黑体"));

  // Fields that cannot be read keep their defaults one by one, without stopping the ones after
  // them. Runs of blanks count as a single separator.
  struct Case {
    const char* stored;
    int x, y, height, weight, italic, underline, wrap;
    const char* face;
  } cases[] = {
      // A number counts only when a blank follows it.
      {"400 100", 400, 0, 14, 400, 0, 0, 0, "宋体"},
      {"400 100 ", 400, 100, 14, 400, 0, 0, 0, "宋体"},
      {"", 0, 0, 14, 400, 0, 0, 0, "宋体"},
      {"10  20   30 700 1 35", 10, 20, 30, 700, 1, 0, 0, "宋体"},  // no blank after the sixth
      {"10 20 30 700 1 35 楷体_GB2312", 10, 20, 30, 700, 1, 5, 3, "楷体_GB2312"},
      {"x 20 30 700 1 0 黑体", 0, 20, 30, 700, 1, 0, 0, "黑体"},  // an unreadable number keeps its default
      // Past an int: its nearest end, never wrapped onto a small number.
      {"99999999999999999999 -4294967294 4294967298 700 1 0 黑体", INT_MAX, INT_MIN, INT_MAX, 700, 1, 0, 0, "黑体"},
  };
  for (const Case& c : cases) {
    const CKvPrintItem item = ItemOf(QString::fromUtf8(c.stored));
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(item.X, c.x);
    EXPECT_EQ(item.Y, c.y);
    EXPECT_EQ(item.Height, c.height);
    EXPECT_EQ(item.Weight, c.weight);
    EXPECT_EQ(item.Italic, c.italic);
    EXPECT_EQ(item.Underline, c.underline);
    EXPECT_EQ(item.WrapWidth, c.wrap);
    EXPECT_EQ(item.Face, QString::fromUtf8(c.face));
  }

  CSysCsRecord rec;
  // ToRecord fills the number and the value but must leave the group alone: 77 was set beforehand
  // and has to survive.
  rec.Cs = 77;
  ItemOf(QStringLiteral("400 100 14 400 0 0 宋体")).ToRecord(&rec);
  EXPECT_EQ(rec.Cs, 77);
  EXPECT_EQ(rec.CsN, 1001);
  EXPECT_EQ(rec.CsVal, QStringLiteral("400 100 14 400 0 0 宋体"));
  EXPECT_EQ(ItemOf(QStringLiteral("1 2 3 4 5 21 黑体")).StoredForm(), QStringLiteral("1 2 3 4 5 21 黑体"));
}

TEST(PrintItem, SplitTextCutsInBytesAndCarriesDoubleByteCharactersOver) {
  // Widths count GBK bytes, two for a Chinese character. In "a中文字" with wrap 4, a and 中 take 3
  // bytes and 文 would reach 5, so it starts the next line, where 文字 fills 4 exactly. An empty text
  // still gives one empty line, and a text that fits exactly gives no empty line after it.
  struct Case {
    const char* text;
    int wrap;
    QStringList lines;
  } cases[] = {
      {"0123456789", 4, {"0123", "4567", "89"}},
      {"0123456789", 1, {"01", "23", "45", "67", "89"}},  // 1 behaves as 2
      {"0123456789", 0, {"0123456789"}},
      {"0123456789", -3, {"0123456789"}},
      {"ab中文", 3, {"ab", "中", "文"}},  // 中 would cross byte 3: the line is one byte shorter
      {"a中文字", 4, {"a中", "文字"}},
      {"", 4, {""}},
      {"abcd", 4, {"abcd"}},
  };
  for (const Case& c : cases) {
    CKvPrintItem item;
    item.Text = QString::fromUtf8(c.text);
    item.WrapWidth = c.wrap;
    QStringList lines;
    EXPECT_EQ(item.SplitText(lines), c.lines.size()) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text << " / " << c.wrap;
  }
  // Kind 1000 or more prints the name and ignores the text.
  CKvPrintItem named;
  named.Kind = 1000;
  named.Name = QStringLiteral("名称");
  named.Text = QStringLiteral("text");
  QStringList lines;
  named.SplitText(lines);
  EXPECT_EQ(lines, QStringList{QStringLiteral("名称")});
  named.Kind = 999;
  // The list still holds the name from the call before. Only the text may be in it now, so
  // SplitText must replace the contents rather than append.
  named.SplitText(lines);
  EXPECT_EQ(lines, QStringList{QStringLiteral("text")});
}

TEST(PrintItem, LinesAreCentredOnTheFirstLinePosition) {
  // The block moves up by half the height of the lines after the first: three lines of 30 move by
  // 60 / 2 = 30, from 500 to 470. Halves are cut off, so two lines of 31 move by 15.
  EXPECT_EQ(CKvPrintJob::FirstLineTop(500, 3, 30), 470);
  EXPECT_EQ(CKvPrintJob::FirstLineTop(500, 1, 30), 500);
  EXPECT_EQ(CKvPrintJob::FirstLineTop(500, 2, 31), 485);
}

// Each test gets its own folder and data file with an empty layout table. The printer object is
// shared by the process, so it is reset on both sides of a test.
class PrintLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kvtest::NewTempDir("print");
    ASSERT_TRUE(CreateDataFile(&db, dir + "/2016.wtd"));
    CreateSysCsTable(&db);
    CKvAppPrinter::Instance().Reset();
  }
  void TearDown() override { CKvAppPrinter::Instance().Reset(); }

  // Prints the job without a dialog into `name` in the test folder.
  QString PrintToPdf(CKvPrintJob& job, const QString& name) {
    const QString path = dir + "/" + name;
    CKvAppPrinter::Instance().SelectPdfFile(path);
    // A fatal ASSERT is only possible in a function returning void, so a failed print is noted
    // here and the caller goes on to read the file.
    EXPECT_TRUE(job.Print(ID_FILE_PRINT_DIRECT));
    return path;
  }

  QString dir;
  CKvDatabase db;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(PrintLayoutTest, LayoutRowsRoundTrip) {
  CSysCsRecord(&db).Insert(CSysCsRecord(), &db);  // a stray row of another group
  CKvPrintJob job;
  job.m_nPaperWidth = 2400;
  job.m_nPaperLength = 1400;
  job.SavePaperSize(9601, &db);
  job.SavePaperSize(9601, &db);  // replaced, not doubled
  CKvPrintItem a = ItemOf(QStringLiteral("400 100 14 400 0 0 宋体"), 1001, QStringLiteral("收款单位"));
  CKvPrintItem b = ItemOf(QStringLiteral("50 60 20 700 1 31 黑体"), 3, QStringLiteral("金额"));
  a.Save(9601, &db);
  // Saved after the item numbered 1001 although its own number is 3, so the order found on loading
  // comes from the numbers and not from insertion.
  b.Save(9601, &db);
  CSysCsRecord(&db).Insert(CSysCsRecord(nullptr), &db);
  CSysCsRecord neg;
  // A negative number in the same group, next to row 0 with the paper size, must not be taken for
  // an item.
  neg.Set(9601, -1, QStringLiteral("负"), QStringLiteral("1 2 "));
  CSysCsRecord(&db).Insert(neg, &db);

  CKvPrintJob loaded;
  loaded.LoadPaperSize(9601, &db);
  EXPECT_EQ(loaded.m_nPaperWidth, 2400);
  EXPECT_EQ(loaded.m_nPaperLength, 1400);
  EXPECT_EQ(CSysCsRecord(&db).GetValue(9601, 0), QStringLiteral("2400 1400"));

  CKvPrintItem scratch;
  ASSERT_EQ(scratch.LoadLayout(9601, loaded.m_items, &db), 2);  // rows 0 and below are no items
  EXPECT_EQ(loaded.m_items[0].Kind, 3);  // number order
  EXPECT_EQ(loaded.m_items[0].StoredForm(), b.StoredForm());
  EXPECT_EQ(loaded.m_items[1].Name, QStringLiteral("收款单位"));
  EXPECT_EQ(loaded.m_items[1].StoredForm(), a.StoredForm());

  CKvPrintItem one;
  // Load returns 1 when the row is found, 0 when there is none and -1 without a database. A miss
  // also resets the item, so the kind 1001 read here does not linger.
  EXPECT_EQ(one.Load(9601, 1001, &db), 1);
  EXPECT_EQ(one.X, 400);
  EXPECT_EQ(one.Load(9601, 5, &db), 0);
  EXPECT_EQ(one.Kind, 0);
  EXPECT_EQ(one.Face, QStringLiteral("宋体"));
  EXPECT_EQ(one.Load(9601, 5, nullptr), -1);

  // A stored size past 32 bits reads as the int's end, never the small size
  // its low bits give (2000 x 3000 here).
  CSysCsRecord(&db).Store(9602, 0, QStringLiteral("纸张尺寸"), QStringLiteral("4294969296 4294970296"));
  CKvPrintJob far;
  far.LoadPaperSize(9602, &db);
  EXPECT_EQ(far.m_nPaperWidth, INT_MAX);
  EXPECT_EQ(far.m_nPaperLength, INT_MAX);
  // The low 32 bits of this width are all zero, so a wrapped conversion would give 0 instead of
  // the lowest int. The length beside it is still read normally.
  CSysCsRecord(&db).Store(9602, 0, QStringLiteral("纸张尺寸"), QStringLiteral("-4294967296 2970"));
  far.LoadPaperSize(9602, &db);
  EXPECT_EQ(far.m_nPaperWidth, INT_MIN);
  EXPECT_EQ(far.m_nPaperLength, 2970);

  // No paper row: the paper stays as it was.
  CKvPrintJob fresh;
  fresh.LoadPaperSize(9700, &db);
  EXPECT_EQ(fresh.m_nPaperWidth, 2100);
  EXPECT_EQ(fresh.m_nPaperLength, 2970);
  EXPECT_EQ(scratch.LoadLayout(9700, fresh.m_items, &db), 0);
}

TEST_F(PrintLayoutTest, ItemsLandAtTheirPlacesInThePdf) {
  CKvPrintJob job;
  struct Place {
    const char* text;
    int x, y, height;
    const char* face;
  } places[] = {
      {"Left", 400, 100, 14, "宋体"},     {"收款单位", 1200, 300, 14, "宋体"}, {"黑体字", 200, 1500, 20, "黑体"},
      {"楷体字", 1500, 2700, 14, "楷体_GB2312"}, {"仿宋字", 100, 2000, 12, "仿宋_GB2312"}, {"Far", 1900, 2850, 10, "宋体"},
  };
  for (const Place& p : places) {
    CKvPrintItem item;
    // From kind 1000 upwards the name is printed, so the expected words go into Name and Text
    // stays unused.
    item.Kind = 1000;
    item.Name = QString::fromUtf8(p.text);
    item.X = p.x;
    item.Y = p.y;
    item.Height = p.height;
    item.Face = QString::fromUtf8(p.face);
    job.m_items.append(item);
  }
  const QString path = PrintToPdf(job, "places.pdf");
  const kvtest::PdfText pdf = kvtest::ReadPdfText(path);
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_NEAR(pdf.pages[0].WidthTenths(), 2100, 10);
  EXPECT_NEAR(pdf.pages[0].HeightTenths(), 2970, 10);
  for (const Place& p : places) {
    const kvtest::PdfWord* w = pdf.Find(QString::fromUtf8(p.text));
    ASSERT_TRUE(w) << p.text << " among " << pdf.TextsOfPage(0).join('|').toStdString();
    // Word boxes come back in the units of the item coordinates, so they compare directly, with 10
    // tenths or 1 mm of tolerance. A height of 14 is 0.14 inch, or 35.56 tenths.
    EXPECT_NEAR(w->Left(), p.x, 10) << p.text;
    EXPECT_NEAR(w->Top(), p.y, 10) << p.text;
    // The cell is `height` hundredths of an inch high.
    EXPECT_NEAR(w->Bottom() - w->Top(), p.height * 0.254 * 10, 10) << p.text;
  }
  // Every Chinese face is drawn with an installed CJK font, never as boxes.
  const QString fonts = kvtest::PdfFontList(path);
  // The requested faces are replaced by these families, so the test depends on all four being
  // installed where it runs.
  EXPECT_TRUE(fonts.contains("NotoSerifCJK")) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains("NotoSansCJK")) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains("UKai", Qt::CaseInsensitive)) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains("UMing", Qt::CaseInsensitive)) << fonts.toStdString();
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(PrintLayoutTest, WrappedLinesAreCentredOnTheItemsLine) {
  CKvPrintJob job;
  CKvPrintItem item;
  item.Text = QStringLiteral("AAAA BBBB CCCC");  // 14 bytes, wrap 5: "AAAA ", "BBBB ", "CCCC"
  item.WrapWidth = 5;
  item.X = 300;
  item.Y = 1000;
  item.Height = 20;
  job.m_items.append(item);
  const kvtest::PdfText pdf = kvtest::ReadPdfText(PrintToPdf(job, "wrap.pdf"));
  const kvtest::PdfWord* a = pdf.Find("AAAA");
  const kvtest::PdfWord* b = pdf.Find("BBBB");
  const kvtest::PdfWord* c = pdf.Find("CCCC");
  ASSERT_TRUE(a && b && c);
  EXPECT_NEAR(b->Top(), 1000, 10);  // the middle line starts at y
  // A height of 20 gives a line pitch of 50.8 tenths. With three lines the first therefore starts
  // near 949, one pitch above y.
  EXPECT_NEAR(b->Top() - a->Top(), 20 * 0.254 * 10, 5);
  EXPECT_NEAR(c->Top() - b->Top(), 20 * 0.254 * 10, 5);
  EXPECT_NEAR(a->Left(), 300, 10);
  EXPECT_NEAR(c->Left(), 300, 10);
}

TEST_F(PrintLayoutTest, NoItemsPrintOneEmptyPageOnTheStoredPaper) {
  CKvPrintJob job;
  job.LoadPaperSize(9601, &db);  // no row: A4
  const kvtest::PdfText a4 = kvtest::ReadPdfText(PrintToPdf(job, "empty.pdf"));
  ASSERT_TRUE(a4.ok);
  // A job without items must still produce a page, not an empty document.
  ASSERT_EQ(a4.pages.size(), 1u);
  EXPECT_TRUE(a4.words.empty());
  EXPECT_NEAR(a4.pages[0].WidthTenths(), 2100, 10);
  EXPECT_NEAR(a4.pages[0].HeightTenths(), 2970, 10);

  // A receipt form of its own size becomes the custom paper.
  job.m_nPaperWidth = 2410;
  job.m_nPaperLength = 1400;
  job.SavePaperSize(9601, &db);
  CKvPrintJob receipt;
  receipt.LoadPaperSize(9601, &db);
  const kvtest::PdfText form = kvtest::ReadPdfText(PrintToPdf(receipt, "form.pdf"));
  ASSERT_EQ(form.pages.size(), 1u);
  EXPECT_NEAR(form.pages[0].WidthTenths(), 2410, 10);
  EXPECT_NEAR(form.pages[0].HeightTenths(), 1400, 10);
  // 2410 by 1400 matches no listed paper, so it becomes the custom form. It is wider than long,
  // yet it is kept as given and not turned.
  EXPECT_EQ(CKvAppPrinter::Instance().DevMode()->paperId, KV_PAPER_FORM);
}

TEST_F(PrintLayoutTest, PaperThatCannotBeSetUpPrintsNothing) {
  boxes.Queue(KVID_OK);  // 设置纸张格式失败！
  CKvPrintJob job;
  job.m_nPaperWidth = 0;
  job.m_nPaperLength = 0;
  CKvAppPrinter::Instance().SelectPdfFile(dir + "/none.pdf");
  EXPECT_FALSE(job.Print(ID_FILE_PRINT_DIRECT));
  // Paper setup comes before the output is opened, so a refused size of 0 by 0 leaves no file
  // behind.
  EXPECT_FALSE(QFile::exists(dir + "/none.pdf"));
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("设置纸张格式失败！"));
}

TEST_F(PrintLayoutTest, AnOutputThatCannotBeWrittenReportsThePrintJob) {
  boxes.Queue(KVID_OK);  // 无法启动打印作业。
  CKvPrintJob job;
  // The paper itself is fine here, so the failure appears only when the job starts on a path whose
  // folder does not exist, and the message differs from the one for paper.
  CKvAppPrinter::Instance().SelectPdfFile(dir + "/no/such/folder/x.pdf");
  EXPECT_FALSE(job.Print(ID_FILE_PRINT_DIRECT));
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("无法启动打印作业。"));
}

TEST_F(PrintLayoutTest, PageDeviceUnitsAreThoseOfSixHundredDpi) {
  KvDevMode devMode;
  // Only the output file is set, so the sizes measured below are those of default settings: A4
  // upright at 600 dpi.
  devMode.outputFile = dir + "/caps.pdf";
  QPrinter printer(QPrinter::HighResolution);
  ASSERT_TRUE(KvConfigurePrinter(&printer, devMode));
  CKvPrintDC dc(&printer);
  EXPECT_EQ(dc.GetDeviceCaps(CKvPrintDC::LOGPIXELSX), 600);
  EXPECT_EQ(dc.GetDeviceCaps(CKvPrintDC::HORZSIZE), 210);
  EXPECT_EQ(dc.GetDeviceCaps(CKvPrintDC::VERTSIZE), 297);
  // The width in dots follows from the size: 210 mm / 25.4 × 600 is about 4961, and the tolerance
  // absorbs page rounding.
  EXPECT_NEAR(dc.GetDeviceCaps(CKvPrintDC::HORZRES), 4961, 4);
  EXPECT_EQ(dc.GetDeviceCaps(CKvPrintDC::PHYSICALOFFSETX), 0);
  // Layout positions are tenths of a millimetre, so 1000 is 100 mm. With 4961 dots over 210 mm
  // that is 2362.4, cut down to 2362. The expected value is computed from the reported width, so
  // it follows any rounding there.
  EXPECT_EQ(dc.ToDeviceX(1000), int(1000 * dc.GetDeviceCaps(CKvPrintDC::HORZRES) * 0.1 / 210));
}

}  // namespace

/*
 * Checks how a paper request becomes printer settings and a measured page. A PAPER_SPEC is both
 * input and output: the setup call reads size, margins and orientation from it, then writes the
 * results over the same slots, so a new request needs a freshly filled array. Lengths are in
 * tenths of a millimetre. Message boxes are answered from a queue of replies and recorded. The
 * chosen printer lives in one shared object, which the fixture resets around its tests.
 */
#include <gtest/gtest.h>

#include <QPrinter>

#include "support/testsupport.h"
#include "ui/kvprinterpaper.h"

namespace {

const QString kPdf;  // the PDF writer

// Slots 2, 3 and 9 keep the type's own initial values, as they carry results. A margin of -1 asks
// for no particular margin and passes unchecked, whereas 0 is a real request and can be refused.
// Slot 8 takes the orientation here but holds a resolution on return.
PAPER_SPEC Request(int width, int length, int landscape = 0, int l = -1, int t = -1, int r = -1, int b = -1) {
  PAPER_SPEC spec;
  spec[0] = width;
  spec[1] = length;
  spec[4] = l;
  spec[5] = t;
  spec[6] = r;
  spec[7] = b;
  spec[8] = landscape;
  return spec;
}

class PrinterPaperTest : public ::testing::Test {
 protected:
  void SetUp() override { CKvAppPrinter::Instance().Reset(); }
  void TearDown() override { CKvAppPrinter::Instance().Reset(); }
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(PrinterPaperTest, A4RoundTripOnThePdfWriter) {
  PAPER_SPEC spec = Request(2100, 2970);
  auto devMode = SetupPrinterPaper(kPdf, &spec, nullptr);
  ASSERT_TRUE(devMode);
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_EQ(devMode->paperId, 9);  // DMPAPER_A4
  EXPECT_EQ(devMode->pageSize.id(), QPageSize::A4);
  EXPECT_NEAR(spec[0], 2100, 9);
  EXPECT_NEAR(spec[1], 2970, 9);
  EXPECT_NEAR(spec[2], 2100, 9);  // printable: the whole page
  EXPECT_NEAR(spec[3], 2970, 9);
  // The -1 margins come back as the printer's own unprintable margins, which are 0 because the PDF
  // writer prints to the edge.
  for (int i = 4; i < 8; ++i) EXPECT_EQ(spec[i], 0) << i;
  EXPECT_EQ(spec[8], 600);
  EXPECT_EQ(spec[9], 600);

  // A printer configured from the settings measures the same page.
  QPrinter printer(QPrinter::HighResolution);
  ASSERT_TRUE(KvConfigurePrinter(&printer, *devMode));
  PAGE_AXIS h, v;
  GetPrinterPageMetrics(&printer, &h, &v);
  // Metrics are in thousandths of a millimetre, a hundred times finer than the spec: 210 mm is
  // 210000 here and 2100 in slot 0.
  EXPECT_EQ(h.nSize / 100, spec[0]);
  EXPECT_EQ(v.nSize / 100, spec[1]);
  EXPECT_EQ(h.nOffset, 0);
  EXPECT_EQ(v.nFarMargin, std::max(0, v.nSize - v.nPrintable));
  EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(printer.resolution(), 600);
}

TEST_F(PrinterPaperTest, UnlistedSizeBecomesTheCustomForm) {
  PAPER_SPEC spec = Request(1840, 2600);
  auto devMode = SetupPrinterPaper(kPdf, &spec, nullptr);
  ASSERT_TRUE(devMode);
  EXPECT_EQ(devMode->paperId, KV_PAPER_FORM);
  EXPECT_EQ(devMode->pageSize.name(), QStringLiteral("晴川宇自定义纸"));
  EXPECT_NEAR(spec[0], 1840, 9);
  EXPECT_NEAR(spec[1], 2600, 9);

  // One form per printer: a new size replaces it.
  spec = Request(1000, 1500);
  ASSERT_TRUE(SetupPrinterPaper(kPdf, &spec, nullptr));
  QStringList names;
  QList<int> ids;
  QList<QPoint> sizes;
  const int count = EnumPrinterPapers(kPdf, QStringLiteral("FILE:"), names, ids, sizes);
  EXPECT_EQ(count, names.size());
  EXPECT_EQ(names.count(QStringLiteral("晴川宇自定义纸")), 1);
  EXPECT_EQ(names.last(), QStringLiteral("晴川宇自定义纸"));
  EXPECT_EQ(sizes.last(), QPoint(1000, 1500));
  EXPECT_EQ(ids.last(), KV_PAPER_FORM);
}

TEST_F(PrinterPaperTest, LandscapeIsMeasuredTurned) {
  PAPER_SPEC spec = Request(2100, 2970, 1);
  auto devMode = SetupPrinterPaper(kPdf, &spec, nullptr);
  ASSERT_TRUE(devMode);
  EXPECT_EQ(devMode->orientation, DMORIENT_LANDSCAPE);
  EXPECT_NEAR(spec[0], 2970, 9);
  EXPECT_NEAR(spec[1], 2100, 9);
}

TEST(PrinterPaper, SizeTestAcceptsEitherWayRoundWithinOneMillimetre) {
  // Each side must differ by less than 10 tenths: 2109 against 2100 is 9 and passes, 2980 against
  // 2970 is 10 and fails. The sides may also match crosswise, whatever the landscape flag says.
  struct Case {
    int w, l;
    bool landscape;
    int mw, ml;
    bool accepted;
  } cases[] = {
      {2100, 2970, false, 2100, 2970, true},  {2100, 2970, false, 2109, 2961, true},
      {2100, 2970, false, 2100, 2980, false}, {2100, 2970, true, 2970, 2100, true},
      {2100, 2970, true, 2100, 2970, true},   {2100, 2970, false, 2970, 2100, true},
      {1840, 2600, false, 2100, 2970, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KvPaperSizeAccepted(c.w, c.l, c.landscape, c.mw, c.ml), c.accepted)
        << c.w << "x" << c.l << " " << c.landscape << " on " << c.mw << "x" << c.ml;
}

TEST(PrinterPaper, MatchRuleTakesTheFirstUserSizeOrCloseSize) {
  // The result is an index into these parallel lists, not a paper id: 1 stands for id 9. Id 256 is
  // the user-defined size, which fits any request, so it wins whenever it stands before the first
  // close match.
  const QList<int> ids = {1, 9, 256, 11};
  const QList<QPoint> sizes = {{2159, 2794}, {2100, 2970}, {0, 0}, {1480, 2100}};
  EXPECT_EQ(KvMatchPaper(ids, sizes, 2100, 2970), 1);
  EXPECT_EQ(KvMatchPaper(ids, sizes, 2101, 2969), 1);
  EXPECT_EQ(KvMatchPaper(ids, sizes, 2100, 2980), 2);  // 10 is not below 10: the user size
  EXPECT_EQ(KvMatchPaper(ids, sizes, 1480, 2100), 2);  // the user size stands before A5
  EXPECT_EQ(KvMatchPaper({1, 9}, {{2159, 2794}, {2100, 2970}}, 2970, 2100), -1);  // given orientation only
  EXPECT_EQ(KvMatchPaper({256, 9}, {{0, 0}, {2100, 2970}}, 2100, 2970), 0);
}

TEST_F(PrinterPaperTest, MarginsMustExceedTheUnprintableMarginStrictly) {
  boxes.Queue(KVID_OK);  // 左边距太小！
  boxes.Queue(KVID_OK);  // 上边距太小！
  boxes.Queue(KVID_OK);  // 右边距太小！
  boxes.Queue(KVID_OK);  // 下边距太小！
  PAPER_SPEC spec = Request(2100, 2970, 0, 1, 1, 1, 1);
  EXPECT_TRUE(SetupPrinterPaper(kPdf, &spec, nullptr));
  EXPECT_TRUE(boxes.Calls().isEmpty());

  struct Case {
    int l, t, r, b;
    const char* text;
  } cases[] = {{0, 0, 0, 0, "左边距太小！"}, {5, 0, 0, 5, "上边距太小！"}, {5, 5, 0, 5, "右边距太小！"},
               {5, 5, 5, 0, "下边距太小！"}};
  for (const Case& c : cases) {
    boxes.Clear();
    spec = Request(2100, 2970, 0, c.l, c.t, c.r, c.b);
    // Checking goes left, top, right, bottom and stops at the first failure, so four zero margins
    // give one message. A margin equal to the unprintable 0 is already too small, while 5 passes.
    EXPECT_FALSE(SetupPrinterPaper(kPdf, &spec, nullptr));
    ASSERT_EQ(boxes.Calls().size(), 1);
    EXPECT_EQ(boxes.Calls()[0].text, QString::fromUtf8(c.text));
    EXPECT_TRUE(boxes.Calls()[0].type & KVMB_ICONERROR);
  }
}

TEST_F(PrinterPaperTest, MinusOneByMinusOneShowsTheListAndSetsNothing) {
  boxes.Queue(KVID_OK);  // 宽×长(mm)	名称
  CKvAppPrinter& app = CKvAppPrinter::Instance();
  app.SelectPdfFile(kvtest::NewTempDir("paper") + "/a.pdf");
  PAPER_SPEC spec = Request(2100, 2970);
  // A good setup comes first, so that the settings found empty further down were cleared by the
  // list request rather than never made.
  ASSERT_TRUE(app.PreparePaper(&spec, nullptr));
  ASSERT_TRUE(app.DevMode());

  spec = Request(-1, -1);
  EXPECT_FALSE(app.PreparePaper(&spec, nullptr));
  EXPECT_EQ(spec[0], -1);
  EXPECT_EQ(spec[2], 0);
  EXPECT_FALSE(app.DevMode());
  EXPECT_TRUE(app.HasPrinter());  // the printer stays chosen
  ASSERT_EQ(boxes.Calls().size(), 1);
  const QString text = boxes.Calls()[0].text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("宽×长(mm)\t名称\n"))) << text.left(40).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\n210.0×297.0\tA4\n")));
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_OK));
}

TEST_F(PrinterPaperTest, UnknownPrinterFailsWithItsName) {
  boxes.Queue(KVID_OK);  // 打开打印机“无此打印机”失败！
  PAPER_SPEC spec = Request(2100, 2970);
  QString port = QStringLiteral("x");
  // The port lookup succeeds with an empty port for an unknown name, so the failure and its
  // message come from the setup call.
  EXPECT_TRUE(GetPrinterPort(QStringLiteral("无此打印机"), port));
  EXPECT_EQ(port, QString());
  EXPECT_FALSE(SetupPrinterPaper(QStringLiteral("无此打印机"), &spec, nullptr));
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("打开打印机“无此打印机”失败！"));
}

TEST_F(PrinterPaperTest, ApplyIntoAGivenPrinterAndTheOtherOrientation) {
  KvDevMode devMode;
  PAPER_SPEC result;
  QPrinter printer(QPrinter::HighResolution);
  // With false the sheet is turned from the orientation given: portrait goes in, landscape comes
  // out, and 2970 becomes the width.
  ASSERT_TRUE(ApplyPrinterPaper(kPdf, 9, 2100, 2970, DMORIENT_PORTRAIT, false, &devMode, &result, &printer));
  EXPECT_EQ(devMode.orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_NEAR(result[0], 2970, 9);
  // The user-defined size takes width and length as given.
  ASSERT_TRUE(ApplyPrinterPaper(kPdf, DMPAPER_USER, 1200, 800, DMORIENT_PORTRAIT, true, &devMode, &result, nullptr));
  EXPECT_NEAR(result[0], 1200, 9);
  EXPECT_NEAR(result[1], 800, 9);
  // An id that the printer does not list is refused even though the size passed with it is a valid
  // A4.
  EXPECT_FALSE(ApplyPrinterPaper(kPdf, 4242, 2100, 2970, DMORIENT_PORTRAIT, true, &devMode, &result, nullptr));
}

}  // namespace

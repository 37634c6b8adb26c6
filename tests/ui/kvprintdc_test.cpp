// The page painter on any device: a page drawn on an image lands where the
// same page lands in a printed PDF, and each device's measures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "support/pdftext.h"
#include "support/testsupport.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvprintjob.h"

namespace {

constexpr int kDpi = 150;

// A page of print items in colours of their own, a right-aligned clipped
// text and a ruled frame, as receipts and lists draw.
class ColouredPageJob : public CKvPrintJob {
 public:
  static const QList<QColor>& Colours() {
    static const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue};
    return colours;
  }
  void OnPrint(CKvPrintDC* pDC, CKvPrintInfo*) override {
    for (int i = 0; i < m_items.size(); ++i) {
      pDC->SetTextColor(Colours()[i % Colours().size()]);
      DrawPrintItem(pDC, m_items[i]);
    }
    pDC->SetTextColor(Qt::magenta);
    const QRect cell(pDC->ToDeviceX(1000), pDC->ToDeviceY(1500), pDC->ToDeviceX(800), pDC->ToDeviceY(80));
    pDC->ExtTextOut(cell.right() + 1, cell.top(), CKvPrintDC::TA_RIGHT, cell, QStringLiteral("合计1,234.50"));
    const int t = pDC->LineWidth();
    pDC->SetPen(QPen(Qt::black, t, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    pDC->DrawRect(QRect(pDC->ToDeviceX(200), pDC->ToDeviceY(2000), pDC->ToDeviceX(1600), pDC->ToDeviceY(400)));
    pDC->SetTextColor(Qt::black);
  }
};

// The box of the pixels of one colour (antialiased edges included); empty
// when the colour is absent.
QRect InkOf(const QImage& image, const QColor& colour) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  auto matches = [&](QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (colour == QColor(Qt::black)) return r < 96 && g < 96 && b < 96;
    // The colour's own channels stay high, the others fall clearly below.
    const int want[3] = {colour.red(), colour.green(), colour.blue()};
    const int have[3] = {r, g, b};
    int hiMin = 255, loMax = 0;
    for (int k = 0; k < 3; ++k) {
      if (want[k] > 128)
        hiMin = std::min(hiMin, have[k]);
      else
        loMax = std::max(loMax, have[k]);
    }
    return hiMin - loMax > 90;
  };
  QRect box;
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      if (matches(line[x])) box |= QRect(x, y, 1, 1);
  }
  return box;
}

class PagePainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = kvtest::NewTempDir("pagepaint");
    CKvAppPrinter::Instance().Reset();
  }
  void TearDown() override { CKvAppPrinter::Instance().Reset(); }
  QString dir;
};

TEST_F(PagePainterTest, APageOnAnImageLandsWhereItLandsInThePdf) {
  ColouredPageJob job;
  struct ItemSpec {
    const char* text;
    int x, y, height, wrap;
  } specs[] = {
      {"收款单位晴川", 400, 100, 14, 0},
      {"ABCDEF", 1200, 700, 20, 0},
      {"第一行第二行", 300, 1100, 12, 6},  // wrapped into two lines centred on y
  };
  for (const ItemSpec& s : specs) {
    CKvPrintItem item;
    item.Kind = 1000 + int(job.m_items.size());
    item.Name = QString::fromUtf8(s.text);
    item.X = s.x;
    item.Y = s.y;
    item.Height = s.height;
    item.WrapWidth = s.wrap;
    job.m_items.append(item);
  }

  // The page on an image of A4 at 150 dpi: the image stands for the paper.
  QImage image(qRound(210 / 25.4 * kDpi), qRound(297 / 25.4 * kDpi), QImage::Format_RGB32);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    CKvPrintDC dc(&painter, KvPageMetrics::OfPaper(&image));
    EXPECT_EQ(dc.GetDeviceCaps(CKvPrintDC::HORZSIZE), 210);
    EXPECT_EQ(dc.LineWidth(), 1);  // 1240 dots over 210 mm: under two dots a quarter millimetre
    CKvPrintInfo info;
    job.OnBeginPrinting(&dc, &info);
    job.OnPrint(&dc, &info);
  }

  // The same page printed into a PDF at 600 dpi, read back at 150 dpi.
  const QString pdf = dir + "/page.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(pdf);
  ASSERT_TRUE(job.Print(ID_FILE_PRINT_DIRECT));
  bool ok = false;
  kvtest::RunTool(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                   pdf, dir + "/page"},
                  &ok);
  ASSERT_TRUE(ok);
  const QImage printed(dir + "/page.png");
  ASSERT_FALSE(printed.isNull());

  QList<QColor> colours = ColouredPageJob::Colours();
  colours << QColor(Qt::magenta) << QColor(Qt::black);
  for (const QColor& colour : colours) {
    SCOPED_TRACE(colour.name().toStdString());
    const QRect drawn = InkOf(image, colour);
    const QRect inPdf = InkOf(printed, colour);
    ASSERT_FALSE(drawn.isEmpty());
    ASSERT_FALSE(inPdf.isEmpty());
    // The same place within two dots of 150 dpi (a third of a millimetre).
    // Fonts come in whole dots of each device, so a text's far edges may
    // differ by a few hundredths of its size as well.
    EXPECT_NEAR(drawn.left(), inPdf.left(), 2);
    EXPECT_NEAR(drawn.top(), inPdf.top(), 2);
    EXPECT_NEAR(drawn.right(), inPdf.right(), 2 + inPdf.width() / 20);
    EXPECT_NEAR(drawn.bottom(), inPdf.bottom(), 2 + inPdf.height() / 20);
  }

  // The PDF holds the texts themselves, where the image shows their ink.
  const kvtest::PdfText text = kvtest::ReadPdfText(pdf);
  ASSERT_TRUE(text.ok);
  const double tenthsPerDot = 254.0 / kDpi;
  struct Placed {
    QString text;
    QColor colour;
  } placed[] = {
      {QStringLiteral("收款单位晴川"), Qt::red},
      {QStringLiteral("ABCDEF"), Qt::green},
      {QStringLiteral("第一行"), Qt::blue},
      {QStringLiteral("合计1,234.50"), Qt::magenta},
  };
  for (const Placed& p : placed) {
    SCOPED_TRACE(p.text.toStdString());
    const kvtest::PdfWord* word = text.Find(p.text);
    ASSERT_NE(word, nullptr) << text.TextsOfPage(0).join(QLatin1Char('|')).toStdString();
    const QRect ink = InkOf(image, p.colour);
    EXPECT_NEAR(word->Left(), ink.left() * tenthsPerDot, 10);  // within 1 mm (glyph side bearing)
    EXPECT_LE(word->Top(), ink.top() * tenthsPerDot + 5);
    EXPECT_GE(word->Bottom(), ink.top() * tenthsPerDot);
  }
  // The right-aligned total ends at its cell's right edge (1800 from the left).
  const kvtest::PdfWord* total = text.Find(QStringLiteral("合计1,234.50"));
  ASSERT_NE(total, nullptr);
  EXPECT_NEAR(total->xMax * 254.0 / 72.0, 1800, 10);
  // The wrapped item's second line lies one line below its first.
  const kvtest::PdfWord* first = text.Find(QStringLiteral("第一行"));
  const kvtest::PdfWord* second = text.Find(QStringLiteral("第二行"));
  ASSERT_TRUE(first && second);
  EXPECT_NEAR(first->Left(), second->Left(), 1);
  EXPECT_GT(second->Top(), first->Top() + 20);
}

TEST_F(PagePainterTest, EachDeviceGivesItsOwnMeasures) {
  // A PDF printer: 600 dpi, the paper's edge as origin, lines a quarter mm.
  KvDevMode devMode;
  devMode.outputFile = dir + "/m.pdf";
  QPrinter printer(QPrinter::HighResolution);
  ASSERT_TRUE(KvConfigurePrinter(&printer, devMode));
  const KvPageMetrics onPdf = KvPageMetrics::OfPaper(&printer);
  EXPECT_EQ(onPdf.caps.logPixelsX, 600);
  EXPECT_EQ(onPdf.origin, QPoint(0, 0));
  EXPECT_EQ(onPdf.lineWidth, 5);

  // An image of the page at 600 dpi measures as the PDF does.
  QImage page(4961, 7016, QImage::Format_Mono);
  page.setDotsPerMeterX(23622);
  page.setDotsPerMeterY(23622);
  const KvPageMetrics onImage = KvPageMetrics::OfPaper(&page);
  EXPECT_EQ(onImage.caps.horzSize, onPdf.caps.horzSize);
  EXPECT_NEAR(onImage.caps.horzRes, onPdf.caps.horzRes, 4);  // A4 is 595 points wide
  EXPECT_EQ(onImage.lineWidth, 5);
  // The same image as a window: one-pixel lines.
  EXPECT_EQ(KvPageMetrics::OfScreen(&page).lineWidth, 1);

  // A page origin moves everything the painter draws.
  QImage small(200, 100, QImage::Format_RGB32);
  small.fill(Qt::white);
  {
    QPainter painter(&small);
    KvPageMetrics m = KvPageMetrics::OfScreen(&small);
    m.origin = QPoint(30, 20);
    CKvPrintDC dc(&painter, m);
    dc.FillRect(QRect(0, 0, 10, 10), Qt::black);
  }
  EXPECT_EQ(InkOf(small, Qt::black), QRect(30, 20, 10, 10));
}

}  // namespace

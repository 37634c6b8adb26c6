// Cutting a report into pages, printing it into a PDF and previewing it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QToolBar>

#include "framework/kvcmdtarget.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrpaginate.h"
#include "report/view/kvqrpreview.h"
#include "report/view/kvqrview.h"
#include "res/kvresid.h"
#include "tests/support/pdftext.h"
#include "tests/support/testsupport.h"
#include "ui/kvprinterpaper.h"

namespace {

// A report of the new-report print settings (A4, margins 200/250/200/200,
// fixed 1/2/1/1, zoom 100) with the given sizes.
CKvqrData Report(const QList<int>& widths, const QList<int>& heights) {
  CKvqrData d;
  d.m_nColNum = int(widths.size());
  d.m_nRowNum = int(heights.size());
  d.m_arColWidth = widths;
  d.m_arRowHeight = heights;
  return d;
}

QList<int> Sizes(int n, int size) { return QList<int>(n, size); }

TEST(QrPaginate, AvailableSizeAndPrintArea) {
  CKvqrData d = Report(Sizes(10, 300), Sizes(40, 70));
  CKvqrPaginator p(d, {});
  KvqrRect area;
  ASSERT_TRUE(p.GetPrintArea(&area));
  EXPECT_EQ(area, (KvqrRect{1, 2, 9, 39}));
  int w = 0, h = 0;
  ASSERT_TRUE(p.GetPrintableSize(100, &w, &h));
  EXPECT_EQ(w, 1700 - 600);       // less the first and the last column
  EXPECT_EQ(h, 2520 - 3 * 70);    // less two head rows and one tail row
  ASSERT_TRUE(p.GetPrintableSize(50, &w, &h));
  EXPECT_EQ(w, 3400 - 600);       // the page counts twice before the fixed parts go
  ASSERT_TRUE(p.GetPrintableSize(30, &w, &h));
  EXPECT_EQ(w, 1700 * 100 / 30 - 600);  // integer division
  EXPECT_EQ(p.SumSizes(KvqrRect{0, 0, 3, 2}), QSize(900, 140));
  EXPECT_EQ(p.SumSizes(KvqrRect{5, 5, 5, 5}), QSize(0, 0));

  // No body: rows 2 + 1 on three rows, or columns 1 + 1 on two.
  for (const auto& [cols, rows] : {std::pair{10, 3}, std::pair{2, 40}}) {
    const CKvqrData small = Report(Sizes(cols, 300), Sizes(rows, 70));
    CKvqrPaginator ps(small, {});
    EXPECT_FALSE(ps.GetPrintArea(nullptr));
    EXPECT_EQ(ps.CountPages(100), QSize(0, 0));
    EXPECT_EQ(ps.GetPageCells(0, 0), KvqrRect{});
  }
  // Margins that take the whole paper.
  d.m_rectBound = {1000, 250, 1100, 200};
  EXPECT_EQ(CKvqrPaginator(d, {}).CountPages(100), QSize(0, 0));
}

// The body columns of each page across, as (first, end) pairs.
QList<QPair<int, int>> PagesAcross(const CKvqrData& d, KvqrPrintModes modes = {}) {
  CKvqrPaginator p(d, modes);
  QList<QPair<int, int>> out;
  const QSize n = p.CountPages(d.m_nPrintZoom);
  for (int a = 0; a < n.width(); ++a) {
    const KvqrRect r = p.GetPageCells(a, 0);
    out.append({r.left, r.right});
  }
  return out;
}

TEST(QrPaginate, PageEndsAcross) {
  using Pages = QList<QPair<int, int>>;
  struct Case {
    const char* what;
    QList<int> widths;  // head column, body..., tail column
    QList<int> marks;
    KvqrPrintModes modes;
    Pages pages;
  };
  // Head and tail 300 each: 1100 left for the body on A4 at 100 %.
  const Case cases[] = {
      {"three fit, the fourth would pass", {300, 300, 300, 300, 300, 300, 300, 300, 300, 300}, {}, {},
       Pages{{1, 4}, {4, 7}, {7, 9}}},
      {"reaching the width exactly moves the column on", {300, 550, 550, 550, 300}, {}, {},
       Pages{{1, 2}, {2, 3}, {3, 4}}},
      {"one short of it stays", {300, 550, 549, 300}, {}, {}, Pages{{1, 3}}},
      {"a last column that fills the page gives an empty page", {300, 200, 1100, 300}, {}, {},
       Pages{{1, 2}, {2, 3}, {3, 3}}},
      {"a wide column in the middle has its own page", {300, 200, 1200, 200, 300}, {}, {},
       Pages{{1, 2}, {2, 3}, {3, 4}}},
      {"a mark ends its page", {300, 100, 100, 100, 100, 300}, {2}, {}, Pages{{1, 3}, {3, 5}}},
      {"a mark on the last body column gives an empty page", {300, 100, 100, 300}, {2}, {},
       Pages{{1, 3}, {3, 3}}},
      {"marks are ignored column by column", {300, 100, 100, 100, 100, 300}, {2}, {false, true},
       Pages{{1, 2}, {2, 3}, {3, 4}, {4, 5}}},
      {"column by column each column carries head and tail", {300, 200, 200, 200, 200, 300}, {}, {false, true},
       // Each costs 200 + 600 of the 1100: one a page.
       Pages{{1, 2}, {2, 3}, {3, 4}, {4, 5}}},
      {"row by row keeps the column marks", {300, 100, 100, 100, 100, 300}, {2}, {true, false},
       Pages{{1, 3}, {3, 5}}},
      {"columns of no width take no space", {300, 0, 0, 1099, 0, 300}, {}, {}, Pages{{1, 5}}},
  };
  for (const Case& c : cases) {
    CKvqrData d = Report(c.widths, Sizes(10, 70));
    d.m_arColBreaks = c.marks;
    EXPECT_EQ(PagesAcross(d, c.modes), c.pages) << c.what;
  }
}

TEST(QrPaginate, PageEndsDownAndInStrips) {
  // Two head rows of 100 and one tail row of 100: 2520 - 300 = 2220 for the body.
  QList<int> heights{100, 100};
  for (int i = 0; i < 30; ++i) heights << 100;
  heights << 100;
  CKvqrData d = Report(Sizes(5, 300), heights);
  CKvqrPaginator p(d, {});
  EXPECT_EQ(p.CountPages(100), QSize(1, 2));  // 21 rows (2100) + the next reaches 2200 < 2220: 22 rows
  EXPECT_EQ(p.GetPageCells(0, 0), (KvqrRect{1, 2, 4, 24}));
  EXPECT_EQ(p.GetPageCells(0, 1), (KvqrRect{1, 24, 4, 32}));
  d.m_arRowBreaks = {9};
  EXPECT_EQ(CKvqrPaginator(d, {}).GetPageCells(0, 0), (KvqrRect{1, 2, 4, 10}));
  // Row by row: a row costs 100 + 300 of head and tail out of the 2220:
  // five rows, as the sixth would reach 2400.
  CKvqrPaginator strips(d, {true, false});
  EXPECT_EQ(strips.GetPageCells(0, 0), (KvqrRect{1, 2, 4, 7}));  // the mark is ignored
  EXPECT_EQ(strips.CountPages(100), QSize(1, 6));
}

TEST(QrPaginate, PageNumbersInBothOrders) {
  const KvqrRect range{0, 0, 1, 2};  // 2 across, 3 down
  // "先栏后行": the first page row left to right, then the next.
  EXPECT_EQ(CKvqrPaginator::PageOfNumber(1, 1, range), QPoint(0, 0));
  EXPECT_EQ(CKvqrPaginator::PageOfNumber(2, 1, range), QPoint(1, 0));
  EXPECT_EQ(CKvqrPaginator::PageOfNumber(3, 1, range), QPoint(0, 1));
  EXPECT_EQ(CKvqrPaginator::PageOfNumber(6, 3, range), QPoint(1, 2));  // landscape changes nothing
  // "先行后栏": the first page column top to bottom, then the next.
  EXPECT_EQ(CKvqrPaginator::PageOfNumber(2, 0, range), QPoint(0, 1));
  EXPECT_EQ(CKvqrPaginator::PageOfNumber(4, 0, range), QPoint(1, 0));
  EXPECT_EQ(CKvqrPaginator::PageOfNumber(4, 2, range), QPoint(1, 0));
}

// ---- Printing ------------------------------------------------------------------------------

// A report window with a small report of texts "<row>行<column>列".
struct PrintFixture {
  CKvqrDoc* doc = new CKvqrDoc;
  CKvqrChildFrm frame;
  CKvqrView* view = nullptr;
  QString dir = kvtest::NewTempDir("qrprint");
  kvtest::MessageBoxRecorder boxes;

  PrintFixture(int cols = 6, int rows = 12) {
    doc->m_bAutoDelete = false;
    CKvqrData& d = doc->m_qrData;
    d.m_nColNum = cols;
    d.m_nRowNum = rows;
    d.m_arColWidth = Sizes(cols, 300);
    d.m_arRowHeight = Sizes(rows, 70);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        d.m_arCell.append(QStringLiteral("%1行%2列").arg(r).arg(c));
        d.m_arBkColor.append(0xFFFFFF);
        d.m_arAlign.append({0, 0});
        d.m_arSpanStart.append({c, r});
        d.m_arSpanEnd.append({c, r});
        d.m_arNumFormat.append({-1, 0});
      }
    d.m_arLineStyle = QList<KvqrPair>((cols + 1) * (rows + 1), KvqrPair{1, 1});
    d.m_arLineColor = QList<KvqrColorPair>((cols + 1) * (rows + 1), KvqrColorPair{0, 0});
    EXPECT_TRUE(frame.OnCreateClient(doc, [] { return new CKvqrView; }));
    view = frame.GetPanes()->Pane(0, 0);
    frame.resize(800, 600);
    frame.show();
    QApplication::processEvents();
    CKvAppPrinter::Instance().Reset();
  }
  ~PrintFixture() {
    CKvAppPrinter::Instance().Reset();
    delete frame.widget();
    delete doc;
  }
  QString PrintToPdf(const QString& name = "r.pdf") {
    const QString path = dir + "/" + name;
    CKvAppPrinter::Instance().SelectPdfFile(path);
    EXPECT_TRUE(view->Print(ID_FILE_PRINT_DIRECT));
    return path;
  }
};

TEST(QrPrint, PagesRepeatTheFixedPartsAndFollowTheOrder) {
  PrintFixture f(6, 12);
  CKvqrData& d = f.doc->m_qrData;
  d.m_arColWidth[2] = 700;  // body 1..4: 300 + 700 ends page 1 (the next reaches 1100)
  d.m_arRowBreaks = {6};    // rows 2..6 on page 1, 7..10 on page 2
  const kvtest::PdfText pdf = kvtest::ReadPdfText(f.PrintToPdf());
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(pdf.pages.size(), 4u);  // 2 across x 2 down
  EXPECT_NEAR(pdf.pages[0].WidthTenths(), 2100, 2);
  EXPECT_NEAR(pdf.pages[0].HeightTenths(), 2970, 2);
  // Order "先行后栏": page 2 is the page below page 1.
  const QStringList p1 = pdf.TextsOfPage(0), p2 = pdf.TextsOfPage(1), p3 = pdf.TextsOfPage(2);
  for (const char* t : {"0行0列", "1行0列", "0行5列", "11行0列", "11行5列", "2行1列", "2行2列", "6行2列"}) EXPECT_TRUE(p1.contains(t)) << t;
  for (const char* t : {"2行3列", "7行1列"}) EXPECT_FALSE(p1.contains(t)) << t;
  for (const char* t : {"0行0列", "1行2列", "11行5列", "7行1列", "10行2列"}) EXPECT_TRUE(p2.contains(t)) << t;
  for (const char* t : {"0行3列", "2行3列", "6行4列", "11行5列"}) EXPECT_TRUE(p3.contains(t)) << t;
  EXPECT_FALSE(p3.contains("2行1列"));
  f.boxes.Clear();

  d.m_nPrintFlags = 1;  // "先栏后行": page 2 is the page right of page 1
  const kvtest::PdfText across = kvtest::ReadPdfText(f.PrintToPdf("across.pdf"));
  ASSERT_EQ(across.pages.size(), 4u);
  EXPECT_TRUE(across.TextsOfPage(1).contains("2行3列"));
  EXPECT_TRUE(across.TextsOfPage(2).contains("7行1列"));
}

// The printed text is the text of the cells, character for character, in
// the default cell face: Latin letters with digits, characters whose glyph
// the face shares with a radical (欠, 户, 月), full-width signs.
TEST(QrPrint, ThePdfCarriesTheCellTextsAsDrawn) {
  PrintFixture f(6, 6);
  const QStringList texts = {"R3C2", "欠费客户明细表", "月：12", "欠费户数：4户", "0123456789", "①／〈民〉"};
  for (int i = 0; i < texts.size(); ++i) f.doc->m_qrData.m_arCell[(2 + i / 3) * 6 + i % 3] = texts[i];  // page 1
  const kvtest::PdfText pdf = kvtest::ReadPdfText(f.PrintToPdf());
  ASSERT_TRUE(pdf.ok);
  const QStringList words = pdf.TextsOfPage(0);
  for (const QString& t : texts) EXPECT_TRUE(words.contains(t)) << t.toStdString() << " in " << words.join(u' ').toStdString();
  EXPECT_TRUE(kvtest::PdfFontList(f.dir + "/r.pdf").contains("NotoSerifCJKsc-Regular"));
}

TEST(QrPrint, ThePageStartsAtTheMarginsAndTailPartsFollowTheBody) {
  PrintFixture f(4, 6);
  const kvtest::PdfText pdf = kvtest::ReadPdfText(f.PrintToPdf());
  ASSERT_EQ(pdf.pages.size(), 1u);
  const kvtest::PdfWord* first = pdf.Find("0行0列");
  ASSERT_TRUE(first);
  // Left margin 20 mm; the text stands 5 line widths inside its cell.
  EXPECT_GT(first->Left(), 200);
  EXPECT_LT(first->Left(), 215);
  EXPECT_GT(first->Top(), 250);
  EXPECT_LT(first->Bottom(), 250 + 75);
  // The tail column comes right after the body, not at the right margin.
  const kvtest::PdfWord* tail = pdf.Find("0行3列");
  ASSERT_TRUE(tail);
  EXPECT_NEAR(tail->Left() - first->Left(), 900, 3);
  const kvtest::PdfWord* tailRow = pdf.Find("5行0列");
  ASSERT_TRUE(tailRow);
  EXPECT_NEAR(tailRow->Top() - first->Top(), 350, 3);

  // At 50 % everything is half as large from the same origin.
  f.doc->m_qrData.m_nPrintZoom = 50;
  const kvtest::PdfText half = kvtest::ReadPdfText(f.PrintToPdf("half.pdf"));
  ASSERT_TRUE(half.Find("0行3列"));
  EXPECT_NEAR(half.Find("0行3列")->Left() - half.Find("0行0列")->Left(), 450, 3);
}

TEST(QrPrint, LandscapeTurnsThePaper) {
  PrintFixture f(4, 6);
  CKvqrData& d = f.doc->m_qrData;
  d.m_nPrintFlags = 2;
  d.m_sizePaper = {2970, 2100};
  const kvtest::PdfText pdf = kvtest::ReadPdfText(f.PrintToPdf());
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_NEAR(pdf.pages[0].WidthTenths(), 2970, 2);
  EXPECT_NEAR(pdf.pages[0].HeightTenths(), 2100, 2);
}

TEST(QrPrint, PageMarksBecomeTheNumberAndTheCount) {
  PrintFixture f(4, 40);
  CKvqrData& d = f.doc->m_qrData;
  d.m_arRowBreaks = {10, 20};
  d.m_arCell[0] = QString("第") + QChar(20) + "共" + QChar(21);
  const kvtest::PdfText pdf = kvtest::ReadPdfText(f.PrintToPdf());
  ASSERT_EQ(pdf.pages.size(), 3u);
  EXPECT_TRUE(pdf.TextsOfPage(0).contains("第1共3"));
  EXPECT_TRUE(pdf.TextsOfPage(2).contains("第3共3"));
}

TEST(QrPrint, RowByRowPrintsEachRowBetweenItsOwnHeadAndTail) {
  PrintFixture f(4, 6);
  f.doc->m_bPrintByRow = true;
  const kvtest::PdfText pdf = kvtest::ReadPdfText(f.PrintToPdf());
  ASSERT_EQ(pdf.pages.size(), 1u);
  int heads = 0, tails = 0;
  for (const QString& t : pdf.TextsOfPage(0)) {
    heads += t == "0行0列";
    tails += t == "5行0列";
  }
  EXPECT_EQ(heads, 3);  // body rows 2, 3 and 4
  EXPECT_EQ(tails, 3);
  // The second strip's head row stands under the first strip's tail row.
  QList<double> tops;
  for (const kvtest::PdfWord& w : pdf.words)
    if (w.text == "0行0列") tops << w.Top();
  ASSERT_EQ(tops.size(), 3);
  EXPECT_NEAR(tops[1] - tops[0], 4 * 70, 3);

  f.doc->m_bPrintByRow = false;
  f.doc->m_bPrintByColumn = true;
  // Column by column a strip is 300 + 300 + 300 wide: one strip a page.
  const kvtest::PdfText cols = kvtest::ReadPdfText(f.PrintToPdf("cols.pdf"));
  ASSERT_EQ(cols.pages.size(), 2u);
  EXPECT_EQ(cols.TextsOfPage(0).count("0行0列"), 1);
  EXPECT_TRUE(cols.TextsOfPage(0).contains("0行1列"));
  EXPECT_FALSE(cols.TextsOfPage(0).contains("0行2列"));
  EXPECT_TRUE(cols.TextsOfPage(1).contains("0行2列"));
  EXPECT_TRUE(cols.TextsOfPage(1).contains("0行3列"));
}

TEST(QrPrint, NothingToPrintStartsNothingAndSaysWhy) {
  PrintFixture f(4, 3);  // 2 head rows + 1 tail row: no body
  f.boxes.Queue(KVID_OK, 2);  // 报表没有可打印的页：固定的行、栏占满了整张表格，或纸张放不下一行、一栏。
  const QString path = f.dir + "/none.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(path);
  EXPECT_FALSE(f.view->Print(ID_FILE_PRINT_DIRECT));
  EXPECT_FALSE(f.view->PrintPreview());
  EXPECT_FALSE(QFile::exists(path));
  // Once for each try: never a silent nothing.
  ASSERT_EQ(f.boxes.Texts().size(), 2);
  EXPECT_TRUE(f.boxes.Texts()[0].startsWith("报表没有可打印的页"));
}

TEST(QrPrint, ThePaperIsAskedForAsFedAndARefusalStopsQuietly) {
  PrintFixture f(4, 6);
  CKvqrData& d = f.doc->m_qrData;
  d.m_nPrintFlags = 3;
  d.m_sizePaper = {2970, 2100};
  d.m_rectBound = {150, 250, 120, 200};
  PAPER_SPEC asked;
  KvSetPreparePaperHook([&](PAPER_SPEC* spec, QPrinter*) {
    asked = *spec;
    return false;  // the paper setup has said why
  });
  const QString path = f.dir + "/refused.pdf";
  CKvAppPrinter::Instance().SelectPdfFile(path);
  EXPECT_FALSE(f.view->Print(ID_FILE_PRINT_DIRECT));
  EXPECT_FALSE(f.view->PrintPreview());
  KvSetPreparePaperHook(nullptr);
  const int expected[10] = {2100, 2970, 0, 0, 150, 250, 120, 200, 1, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(asked[i], expected[i]) << i;
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(f.view->m_nPrintPages, 0);
}

TEST(QrPrint, PreviewDrawsEachPageWhenShownWithoutTheToolBar) {
  PrintFixture f(4, 40);
  f.doc->m_qrData.m_arRowBreaks = {10, 20};
  CKvAppPrinter::Instance().SelectPdfFile(f.dir + "/preview.pdf");
  ASSERT_TRUE(f.frame.GetToolBar()->isVisible());
  bool ran = false;
  CKvqrView::s_previewHook = [&](CKvqrPreviewDlg& dlg) {
    ran = true;
    EXPECT_FALSE(f.frame.GetToolBar()->isVisible());
    EXPECT_EQ(dlg.PageCount(), 3);
    EXPECT_EQ(dlg.DrawCount(), 0);  // nothing drawn ahead
    QImage page = dlg.PageWidget()->grab().toImage();
    EXPECT_EQ(dlg.DrawCount(), 1);
    EXPECT_EQ(dlg.LastDrawnPage(), 1);
    dlg.NextPage();
    dlg.NextPage();
    dlg.NextPage();  // there is no fourth
    page = dlg.PageWidget()->grab().toImage();
    EXPECT_EQ(dlg.LastDrawnPage(), 3);
    // Something dark (text, lines) on the white paper.
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2)
      for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 100;
    EXPECT_GT(dark, 50);
  };
  EXPECT_TRUE(f.view->PrintPreview());
  CKvqrView::s_previewHook = nullptr;
  EXPECT_TRUE(ran);
  EXPECT_TRUE(f.frame.GetToolBar()->isVisible());
  EXPECT_FALSE(QFile::exists(f.dir + "/preview.pdf"));
}

TEST(QrPrint, CommandsAndTheirStates) {
  PrintFixture f(4, 6);
  auto state = [&](int id) {
    CKvCmdUI ui(id);
    EXPECT_TRUE(f.view->OnUpdateCmdUI(ui)) << id;
    return ui;
  };
  EXPECT_TRUE(f.view->OnCmdMsg(43325));
  EXPECT_TRUE(f.doc->m_bPrintByRow);
  EXPECT_EQ(state(43325).GetCheck(), 1);
  EXPECT_TRUE(f.view->OnCmdMsg(43326));
  EXPECT_TRUE(f.doc->m_bPrintByColumn);
  EXPECT_FALSE(f.doc->m_bPrintByRow);
  EXPECT_EQ(state(43325).GetCheck(), 0);
  EXPECT_TRUE(f.view->OnCmdMsg(43326));  // off again: both off
  EXPECT_FALSE(f.doc->m_bPrintByColumn);
  EXPECT_FALSE(f.doc->m_bPrintByRow);

  f.doc->m_bReadOnly = true;  // printing, preview and page setup stay
  for (int id : {57605, 57607, 57609}) EXPECT_TRUE(state(id).IsEnabled()) << id;
  f.doc->m_qrData.m_nColNum = 0;
  for (int id : {57605, 57607, 57609}) EXPECT_FALSE(state(id).IsEnabled()) << id;
}

}  // namespace

namespace {

// A printed dotted line is stroked at once but shows the same dots as one
// drawn on the screen: three units on, three off, one line width wide.
TEST(QrPrint, DottedLinesOnPaperShowTheScreensDots) {
  CKvqrDoc doc;
  doc.m_bAutoDelete = false;
  CKvqrData& d = doc.m_qrData;
  d = Report({10, 10}, {10, 10});
  d.m_arCell = QStringList(4, QString());
  d.m_arLineStyle = QList<KvqrPair>(9, KvqrPair{0, 0});
  d.m_arLineColor = QList<KvqrColorPair>(9, KvqrColorPair{0, 0});
  d.m_arLineStyle[4] = {0, 3};  // the top edge of cell (1, 1)
  KvqrPrintPage page;
  page.colPos = {0, 20, 40};
  page.rowPos = {0, 20, 40};
  page.lineWidth = 2;
  page.pageRect = QRect(0, 0, 64, 64);
  CKvqrTextMeasurer measurer;
  KvqrPaneState state;
  state.doc = &doc;
  state.measurer = &measurer;
  QImage printed(64, 64, QImage::Format_RGB32);
  printed.fill(Qt::white);
  {
    QPainter p(&printed);
    KvqrPrintCellBlock(p, state, page, KvqrRect{0, 0, 2, 2}, true, true);
  }
  QImage drawn(64, 64, QImage::Format_RGB32);
  drawn.fill(Qt::white);
  {
    QPainter p(&drawn);
    KvqrDrawBorderLine(p, {20, 20}, {40, 20}, 3, Qt::black, 2);
  }
  for (int y = 17; y <= 22; ++y)
    for (int x = 16; x <= 44; ++x)
      EXPECT_EQ(qGray(printed.pixel(x, y)) < 128, qGray(drawn.pixel(x, y)) < 128) << x << "," << y;
}

}  // namespace

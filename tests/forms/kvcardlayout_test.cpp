// The card print setup in SysCsTab 9003, the checks of its dialog, caption
// wrapping, drawing the boxes and printing a card as one page.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "data/syscsrecord.h"
#include "forms/kvcardlayout.h"
#include "support/pdftext.h"
#include "support/testsupport.h"
#include "ui/kvprintdc.h"
#include "util/kvgbk.h"

namespace {

using kvtest::PdfText;
using kvtest::PdfWord;
using kvtest::ReadPdfText;

// GoogleTest builds a new fixture for each test, so the data file and SysCsTab are made anew and
// no test depends on rows another one stored.
class CardTest : public ::testing::Test {
 protected:
  // The table is created inside the file made just before, so the order matters. A failed ASSERT
  // here ends SetUp and the test body is not run.
  void SetUp() override {
    const QString dir = kvtest::NewTempDir("card");
    ASSERT_TRUE(CreateDataFile(&db, dir + "/set.pst"));
    CreateSysCsTable(&db);
  }
  // Reads back which rows a saved setup left for one card. CsNA is sorted by its numeric value, so
  // "100" comes after "61"; sorted as text it would come before "60".
  QStringList Keys(int card) {
    QStringList keys;
    KV_Dbset rs(1, 0, 0, &db);
    rs.m_sLongNames[0] = "Expr1000";
    rs.Open("Select Val(CsNA) From SysCsTab Where Cs=9003 And CsN=? Order By Val(CsNA)", {card});
    for (; !rs.IsEOF(); rs.MoveNext()) keys << QString::number(rs.m_lValues[0]);
    return keys;
  }
  CKvDatabase db;
  QString dir;
};

}  // namespace

TEST_F(CardTest, DefaultsAreStoredAsSixRowsAndComeBack) {
  // Only the card number is set, so the rows counted below come from the defaults alone.
  CKvCardPrintSetup setup;
  setup.nCard = 2200;
  setup.Save(&db);
  EXPECT_EQ(Keys(2200), QStringList({"10", "60", "61", "100", "113", "200"}));
  CKvCardPrintSetup back;
  back.nCard = 2200;
  back.Load(&db);
  EXPECT_EQ(back.titleFont, setup.titleFont);
  EXPECT_EQ(back.bodyFont, setup.bodyFont);
}

TEST_F(CardTest, FontsDifferingOnlyFromTheirOwnDefaultsAreKept) {
  CKvCardPrintSetup setup;
  setup.nCard = 7;
  setup.titleFont.lfHeight = 16;           // the common base, not the title's own 24
  setup.titleFont.lfFaceName = "宋体";     // the base face, not the title's own 黑体
  setup.bodyFont.lfWeight = 700;
  // The apostrophe must survive storing; it would end the literal early if the title were pasted
  // unescaped into an SQL text.
  setup.sTitle = "客户'卡片";
  setup.Save(&db);
  CKvCardPrintSetup back;
  back.nCard = 7;
  back.Load(&db);
  EXPECT_EQ(back.titleFont.lfHeight, 16);
  EXPECT_EQ(back.titleFont.lfFaceName, "宋体");
  EXPECT_EQ(back.bodyFont.lfWeight, 700);
  EXPECT_EQ(back.sTitle, "客户'卡片");
}

TEST_F(CardTest, LandscapeIsStoredPortraitAndLoadedExchanged) {
  CKvCardPrintSetup setup;
  setup.nCard = 3;
  setup.nOrientation = 1;
  setup.Save(&db);
  // The paper is still the default A4, so neither 30 nor 31 is stored; the orientation leaves 50.
  // Init then exchanges the sides, and 2100 x 2970 becomes 2970 wide and 2100 long.
  const QStringList keys = Keys(3);
  EXPECT_FALSE(keys.contains("30"));
  EXPECT_FALSE(keys.contains("31"));
  EXPECT_TRUE(keys.contains("50"));
  // No title is stored for card 3, so the caption is the one passed to Init, and the 30 passed
  // with it becomes the bottom of the title band.
  CKvCardLayout layout;
  layout.Init(3, 30, "卡", &db);
  EXPECT_EQ(layout.m_nPaperWidth, 2970);
  EXPECT_EQ(layout.m_nPaperLength, 2100);
  EXPECT_EQ(layout.m_title.sCaption, "卡");
  EXPECT_EQ(layout.m_title.nBottom, 30);
}

// Sizes are in tenths of a millimetre. Each case is expected to give just the one message named,
// even where a later check could object too.
TEST(CardSetup, DialogChecksInOrder) {
  const int margins[4] = {200, 200, 200, 200};
  const int wide[4] = {1000, 200, 1200, 200};
  int w = 0, l = 0;
  struct Case {
    QString paper;
    const int* margins;
    int sw, sh;
    const char* message;
  };
  // "A4" holds no width to read. At 400 wide, two margins of 200 would leave nothing, yet the
  // answer is that the paper is too small. In the third case margins 0 and 2 add up to 1000 + 1200
  // = 2200, more than the 2100 of the paper.
  const Case cases[] = {
      {"A4", margins, 790, 470, "未录入有效的纸张宽度！"},
      {"400 x 2970", margins, 790, 470, "纸张太小！"},
      {"2100 x 2970", wide, 790, 470, "纸张宽度无法与纸边距匹配！"},
      {"2100 x 2970", margins, 40, 300, "屏幕尺寸太小！"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KvCheckCardSetup(c.paper, c.margins, c.sw, c.sh, &w, &l).message, QString::fromUtf8(c.message));
  // A blank before the width is accepted, and the parsed sides come back through w and l.
  ASSERT_TRUE(KvCheckCardSetup(" 2000 x 1000", margins, 790, 470, &w, &l).Ok());
  EXPECT_EQ(w, 2000);
  EXPECT_EQ(l, 1000);
  EXPECT_EQ(KvCardPaperText(2000, 1000), "2000 x 1000 自定义");
  EXPECT_EQ(KvCardPaperText(2100, 2970), "2100 x 2970 A4纸");
}

TEST(CardSetup, CaptionLines) {
  EXPECT_EQ(KvCardCaptionLines("姓名\\地址", 1, 10), QStringList({"姓名", "地址"}));
  // 30 double-byte characters in a box 20 "T" wide: indented, cut at 16 bytes.
  const QString caption(30, QChar(0x4E2D));
  // The first line is 4 blanks plus 6 characters of 2 bytes, exactly 16 bytes. The other 24
  // characters fit at most 8 to a line, so at least three more lines follow.
  const QStringList lines = KvCardCaptionLines(caption, 0, 20 - 4);
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], "    " + QString(6, QChar(0x4E2D)));
  for (const QString& line : lines) EXPECT_LE(kvgbk::Length(line), 16);
  // With the indent removed, all 30 characters must remain: none lost at a cut, none split in
  // half.
  EXPECT_EQ(lines.join("").remove(' ').size(), 30);
}

TEST(CardLayout, ScaleWithoutItemsIsOne) {
  CKvCardLayout layout;
  layout.m_title.InitAsTitle(30, "卡");
  layout.ComputeScale();
  EXPECT_EQ(layout.m_dScaleX, 1.0);
  EXPECT_EQ(layout.m_dScaleY, 1.0);
  // The items are assigned directly, so ComputeScale has to be called again. An extent of 77 by 15
  // then gives 10 both ways, where an empty layout had no extent to scale by.
  CKvCardItem item;
  item.nRight = 77;
  item.nBottom = 15;
  layout.m_items = {item};
  layout.ComputeScale();
  EXPECT_DOUBLE_EQ(layout.m_dScaleX, 10.0);
  EXPECT_DOUBLE_EQ(layout.m_dScaleY, 10.0);
}

TEST(CardLayout, BordersDrawnAsSet) {
  QImage image(100, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image's pixels are read. The line width is
    // asserted to be 1 because the pixel positions checked below count on it.
    QPainter painter(&image);
    CKvPrintDC dc(&painter, KvPageMetrics::OfScreen(&image));
    ASSERT_EQ(dc.LineWidth(), 1);
    CKvCardItem a;
    a.nLeft = 10, a.nTop = 10, a.nRight = 50, a.nBottom = 50;
    a.nLeftBorder = 2;  // double
    a.Draw(&dc, KvLogFont(), 12, 0, false);
    CKvCardItem b;
    b.nLeft = 60, b.nTop = 10, b.nRight = 90, b.nBottom = 50;
    b.nLeftBorder = 0;
    b.nTopBorder = 0;
    b.nRightBorder = 1;
    b.Draw(&dc, KvLogFont(), 12, 0, false);
    // Copies b with its right border and adds a bottom one, so there are two borders that overlay
    // printing has to leave out.
    CKvCardItem hidden = b;
    hidden.nLeft = 0, hidden.nTop = 60, hidden.nRight = 40, hidden.nBottom = 90;
    hidden.nBottomBorder = 2;
    hidden.Draw(&dc, KvLogFont(), 12, 0, true);  // overlay printing: no borders
  }
  auto black = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
  // The double left border of a covers x = 10 and 11 and stops before 12, while its top line is
  // one pixel thick. Its right side, left at the default, stays blank.
  EXPECT_TRUE(black(10, 30));
  EXPECT_TRUE(black(11, 30));
  EXPECT_FALSE(black(12, 30));
  EXPECT_TRUE(black(30, 10));
  EXPECT_FALSE(black(30, 11));
  EXPECT_FALSE(black(50, 30));
  // The right line reaches w further down than the box.
  EXPECT_TRUE(black(90, 51));
  EXPECT_FALSE(black(60, 30));
  EXPECT_FALSE(black(20, 90));
  EXPECT_FALSE(black(40, 70));
}

TEST(CardLayout, PrintsOnePage) {
  CKvCardLayout layout;
  layout.m_title.InitAsTitle(30, "Card");
  CKvCardItem name, addr;
  name.sCaption = "Name";
  name.nRight = 100, name.nBottom = 20;
  // The source text holds one backslash, which breaks the caption into two lines; "Street" must
  // therefore print below "Addr".
  addr.sCaption = "Addr\\Street";
  addr.nTop = 20, addr.nRight = 100, addr.nBottom = 60;
  addr.nAlign = 0;
  layout.m_items = {name, addr};
  layout.ComputeScale();
  const QString path = kvtest::NewTempDir("cardpdf") + "/card.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  ASSERT_TRUE(layout.Print(&printer));
  const PdfText pdf = ReadPdfText(path);
  ASSERT_TRUE(pdf.ok);
  ASSERT_EQ(pdf.pages.size(), 1u);
  EXPECT_NEAR(pdf.pages[0].WidthTenths(), 2100, 2);
  const PdfWord* title = pdf.Find("Card");
  const PdfWord* street = pdf.Find("Street");
  // Checked with ASSERT because Find gives pointers that the position checks below dereference.
  ASSERT_TRUE(title && pdf.Find("Name") && pdf.Find("Addr") && street);
  // Within the margins: the title band from 20 mm down, the items below it.
  EXPECT_GT(title->Top(), 200);
  EXPECT_GT(street->Top(), pdf.Find("Addr")->Top());
  EXPECT_LT(street->Bottom(), 2970 - 200);
  // Left-aligned text starts just inside the box at 20 mm.
  EXPECT_NEAR(street->Left(), 200, 15);
}

// ---- Dialog 970 ----
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <QApplication>
#include <QTest>

#include "forms/kvlistprintdlg.h"
#include "ui/uitestutil.h"

// Runs the dialog twice on one card: first a refused and then an accepted OK, after that a second
// dialog that can know the values only from the database.
TEST_F(CardTest, SetupDialogShowsStoredPaperAndSavesWhatIsTyped) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 未录入有效的纸张宽度！
  CKvCardPrintSetup landscape;
  landscape.nCard = 2200;
  landscape.nOrientation = 1;
  landscape.Save(&db);
  {
    CKvListPrintDlg dlg(&db);
    // The card number is set before show, so that the fields are filled from that card's stored
    // rows.
    dlg.m_setup.nCard = 2200;
    dlg.show();
    // The paper is shown as stored, in portrait order, and only the radio button tells that it is
    // landscape.
    EXPECT_EQ(dlg.m_pPaper->currentText(), "2100 x 2970 A4纸");
    EXPECT_TRUE(dlg.m_pLandscape->isChecked());
    dlg.m_pPaper->setCurrentText("A4");
    // The refused OK raises the queued message box and must leave the dialog open, so the entry
    // can be corrected.
    static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
    EXPECT_TRUE(dlg.isVisible());
    dlg.m_pPaper->setCurrentText("2000 x 1000");
    dlg.m_pScreenWidth->setText("790");
    dlg.m_pScreenHeight->setText("470");
    dlg.m_pPortrait->setChecked(true);
    static_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->click();
    EXPECT_EQ(dlg.result(), IDOK);
  }
  // Exactly one message: the second OK went through without any.
  EXPECT_EQ(boxes.Texts(), QStringList{"未录入有效的纸张宽度！"});
  CKvListPrintDlg again(&db);
  again.m_setup.nCard = 2200;
  again.show();
  EXPECT_EQ(again.m_pPaper->currentText(), "2000 x 1000 自定义");
  EXPECT_TRUE(again.m_pPortrait->isChecked());
  again.reject();

  // The layout takes what the dialog stored.
  CKvCardLayout layout;
  // Portrait paper is not exchanged, even though 2000 x 1000 is wider than it is long.
  layout.Init(2200, 30, "卡", &db);
  EXPECT_EQ(layout.m_nPaperWidth, 2000);
  EXPECT_EQ(layout.m_nPaperLength, 1000);
}

// Its labels name their fields: Alt with the marked letter moves there.
TEST_F(CardTest, SetupDialogLabelsLeadToTheirFields) {
  CKvListPrintDlg dlg(&db);
  dlg.show();
  // Qt reports a focus widget only for the active window, so the dialog is activated before the
  // keys are sent.
  QApplication::setActiveWindow(&dlg);
  EXPECT_TRUE(uitest::LabelsWithoutBuddy(&dlg).isEmpty()) << uitest::LabelsWithoutBuddy(&dlg).join("|").toStdString();
  QTest::keyClick(&dlg, Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), dlg.m_pPaper);
  QTest::keyClick(&dlg, Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(1015));
  dlg.reject();
}

// ---- The card view ----
#include "forms/kvcarddoc.h"

TEST_F(CardTest, TwoViewsOfOneCardKeepSeparateSetupsAndDrawTheTitle) {
  // Only card 2201 gets a stored setup; 2200 has none and must fall back to the document's own
  // title.
  CKvCardPrintSetup other;
  other.nCard = 2201;
  other.sTitle = "第二张";
  other.nScreenWidth = 300;
  other.nScreenHeight = 200;
  other.Save(&db);

  CKvCardDoc doc;
  doc.m_nModuleId = 220;
  doc.m_entry.sName = "卡片";
  struct View : CKvCardView {
    // The tests' settings database stands for the application's.
    CKvCardLayout* GetCardLayout(CKvCardDoc* d) override { return d ? &layouts[m_nCardNo] : nullptr; }
    // Indexed by m_nCardNo, so a view in this test may only have card number 0 or 1.
    CKvCardLayout layouts[2];
  };
  View first, second;
  second.m_nCardNo = 1;
  doc.AddView(&first);
  doc.AddView(&second);
  // The card number is the module times ten plus the view's own number: 220 * 10 + 1 = 2201.
  EXPECT_EQ(first.GetCardNumber(), 2200);
  EXPECT_EQ(second.GetCardNumber(), 2201);
  for (View* v : {&first, &second}) {
    CKvCardLayout* layout = v->GetCardLayout(&doc);
    // Each layout is loaded before OnUpdate, since the view works from what its layout holds by
    // then.
    layout->Init(v->GetCardNumber(), doc.GetCardDefaultValue(v->m_nCardNo), doc.GetCardTitle(v->m_nCardNo), &db);
    v->OnUpdate(nullptr, 0, nullptr);
  }
  EXPECT_EQ(first.m_pLayout->m_title.sCaption, "卡片");
  EXPECT_EQ(second.m_pLayout->m_title.sCaption, "第二张");
  EXPECT_EQ(second.m_pLayout->m_nScreenWidth, 300);
  // The edit commands are taken, do nothing and are greyed.
  EXPECT_TRUE(first.OnCmdMsg(57637));
  EXPECT_TRUE(first.OnCmdMsg(43007));
  for (int id : {57634, 57637, 57643, 43007}) {
    CKvCmdUI ui(id);
    EXPECT_TRUE(first.OnUpdateCmdUI(ui));
    EXPECT_FALSE(ui.IsEnabled()) << id;
  }

  // A card with its title band only paints its caption somewhere in the window.
  first.resize(400, 300);
  // grab paints the widget into a pixmap without showing it; the search stops at the first dark
  // pixel.
  const QImage image = first.grab().toImage();
  bool ink = false;
  for (int y = 0; y < image.height() && !ink; ++y)
    for (int x = 0; x < image.width() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 100;
  EXPECT_TRUE(ink);
  // The views are destroyed before the document, being declared after it, so they are detached
  // first and it keeps no pointers to them.
  doc.RemoveView(&first);
  doc.RemoveView(&second);
}

// The page setup dialog of table-form views: the checks of OK in their
// order, the spin steps, the orientation, the area list with its colour
// names, the font, colour and defaults buttons, driven by keys offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include "forms/kvpagesetupdlg.h"
#include "framework/kvbeep.h"
#include "framework/kvcommands.h"
#include "support/testsupport.h"

namespace {

using D = CKvPageSetupDlg;

// A dialog whose font and colour dialogs are answered by the test.
class AnsweredSetup : public CKvPageSetupDlg {
 public:
  using CKvPageSetupDlg::CKvPageSetupDlg;
  // Replaces the modal font dialog: it counts the call, keeps the font it was opened with, and
  // returns the prepared font and colour. When refusing it leaves both arguments untouched, as a
  // cancelled dialog does.
  bool RunFontDialog(KvLogFont* pFont, KvColorRef* pColor) override {
    ++fontAsked;
    askedFont = *pFont;
    if (!fontAnswer) return false;
    *pFont = newFont;
    *pColor = newColor;
    return true;
  }
  // Keeps the colour it was opened with even when it then refuses, so a test can check which
  // colour the dialog started from.
  bool RunColorDialog(KvColorRef* pColor) override {
    askedColor = *pColor;
    if (!colorAnswer) return false;
    *pColor = newColor;
    return true;
  }
  int fontAsked = 0;
  bool fontAnswer = true;
  bool colorAnswer = true;
  KvLogFont askedFont;
  KvLogFont newFont;
  KvColorRef askedColor = 0;
  // Handed back by both dialogs, so editing an area's font also changes that area's colour.
  KvColorRef newColor = KvRgb(0, 0, 128);
};

using kvtest::BeepCounter;

// The value is an index in the order width, length, line spacing, top, bottom, left, right.
// D::EditId turns it into the control id.
QString EditText(const D& dlg, int value) { return static_cast<CKvStepEdit*>(dlg.GetDlgItem(D::EditId(value)))->text(); }
CKvStepEdit* Edit(const D& dlg, int value) { return static_cast<CKvStepEdit*>(dlg.GetDlgItem(D::EditId(value))); }
// Types through key events on the inner line edit, as a user would, rather than setting the text
// directly. The Delete key clears the old text first, so an empty string would leave the edit
// empty.
void SetText(const D& dlg, int value, const QString& text) {
  QLineEdit* edit = Edit(dlg, value)->GetLineEdit();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}
bool Checked(const D& dlg, int id) { return static_cast<QRadioButton*>(dlg.GetDlgItem(id))->isChecked(); }

TEST(PageSetupChecks, ReadingAnEdit) {
  // Failure has two forms: an empty text gives 0, and a text with a foreign character or without
  // any digit gives -1. A second decimal point ends the number, so "1.2.3" reads as 1.2 and still
  // succeeds. A leading space or minus sign is refused.
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"210.0", true, 210}, {"7", true, 7},   {".5", true, 0.5},   {"", false, 0},
               {"21a", false, -1},   {"-5", false, -1}, {" 5", false, -1}, {"..", false, -1},
               {"1.2.3", true, 1.2}};
  for (const auto& c : cases) {
    // Starts at a value no case expects, which shows that the output is written on failure too.
    double v = 99;
    EXPECT_EQ(D::ReadMm(c.text, &v), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
}

TEST(PageSetupChecks, TheEightChecksInTheirOrder) {
  // Width, length, line spacing, top, bottom, left, right.
  const struct {
    // Limits as the cases fix them: a width of 9.9 or 1000 is refused, and so is a line spacing of
    // 0 or 1000. Top 200 and bottom 87 on a length of 297 leave 10 mm and pass, while 87.1 leaves
    // 9.9 and fails. Across a width of 210, margins of 80 and 80 leave 50 and pass, while 90 and
    // 80 leave 40 and fail.
    const char* values[D::kValues];
    // The control that should get the focus, or 0 when all checks pass. When both margins together
    // are too large, the complaint goes to the bottom margin for the height but to the page width
    // for the sides.
    int focus;
    const char* message;
  } cases[] = {
      {{"210.0", "297.0", "2.5", "20.0", "20.0", "20.0", "20.0"}, 0, ""},
      {{"21a", "297", "2.5", "20", "20", "20", "20"}, D::IDC_WIDTH, "无效的页面宽度，\r\r输入另一个数。"},
      {{"-210", "297", "2.5", "20", "20", "20", "20"}, D::IDC_WIDTH, "无效的页面宽度，\r\r输入另一个数。"},
      {{"9.9", "297", "2.5", "20", "20", "20", "20"}, D::IDC_WIDTH, "无效的页面宽度，\r\r输入另一个数。"},
      {{"1000", "297", "2.5", "20", "20", "20", "20"}, D::IDC_WIDTH, "无效的页面宽度，\r\r输入另一个数。"},
      {{"", "297", "2.5", "20", "20", "20", "20"}, D::IDC_WIDTH, "无效的页面宽度，\r\r输入另一个数。"},
      {{"210", "999.1", "2.5", "20", "20", "20", "20"}, D::IDC_LENGTH, "无效的页面长度，\r\r输入另一个数。"},
      {{"210", "297", "0", "20", "20", "20", "20"}, D::IDC_ROW, "打印行间距无效，\r\r输入另一个数。"},
      {{"210", "297", "1000", "20", "20", "20", "20"}, D::IDC_ROW, "打印行间距无效，\r\r输入另一个数。"},
      {{"210", "297", "2.5", "297", "20", "20", "20"}, D::IDC_TOP, "无效的页头长度，\r\r输入另一个数。"},
      {{"210", "297", "2.5", "200", "87.1", "20", "20"}, D::IDC_BOTTOM,
       "所给页面除去页头和页脚长度已没有打印区域，\r\r请重新调整页长、页头和页脚之间的长度。"},
      {{"210", "297", "2.5", "200", "87", "20", "20"}, 0, ""},
      {{"210", "297", "2.5", "20", "x", "20", "20"}, D::IDC_BOTTOM,
       "所给页面除去页头和页脚长度已没有打印区域，\r\r请重新调整页长、页头和页脚之间的长度。"},
      {{"210", "297", "2.5", "20", "20", "210.1", "20"}, D::IDC_LEFT, "无效的页左边距，\r\r输入另一个数。"},
      {{"210", "297", "2.5", "20", "20", "20", ""}, D::IDC_RIGHT, "无效的页右边距，\r\r输入另一个数。"},
      {{"210", "297", "2.5", "20", "20", "90", "80"}, D::IDC_WIDTH,
       "所给页面除去左右边距外，已没有打印区域，\r\r请重新调整页宽、页左边距和页右边距之间的长度。"},
      {{"210", "297", "2.5", "20", "20", "80", "80"}, 0, ""},
      // The first failing check speaks: width before everything else.
      {{"5", "5", "0", "x", "x", "x", "x"}, D::IDC_WIDTH, "无效的页面宽度，\r\r输入另一个数。"},
  };
  for (const auto& c : cases) {
    QString texts[D::kValues];
    for (int i = 0; i < D::kValues; ++i) texts[i] = QString::fromUtf8(c.values[i]);
    // A success must overwrite this with an empty message, so a caller never shows a stale one.
    QString message = "unset";
    EXPECT_EQ(D::CheckTexts(texts, &message), c.focus) << texts[0].toStdString() << " " << texts[5].toStdString();
    EXPECT_EQ(message, QString::fromUtf8(c.message));
  }
}

// StepAllowed judges the values as they stand before the step, not the result of it. That is why a
// width of exactly 9999 may still go up and 9999.1 may not. These limits are wider than those of
// OK, which refuses a width of 1000.
TEST(PageSetupChecks, SpinLimits) {
  // Width, length, line spacing, top, bottom, left, right (mm).
  const double a4[D::kValues] = {210, 297, 2.5, 20, 20, 20, 20};
  // An ordinary A4 page lets each value move both ways.
  for (int v = 0; v < D::kValues; ++v) {
    EXPECT_TRUE(D::StepAllowed(v, true, a4)) << v;
    EXPECT_TRUE(D::StepAllowed(v, false, a4)) << v;
  }
  const struct {
    // Down the page the length must cover top, bottom and line spacing: 20 + 20 + 2.5 = 42.5. At
    // 42.4 the length may not shrink and none of the three may grow, but the bottom margin may
    // still shrink. Across the page just the two side margins count: 60 + 40 on a width of 100 may
    // still grow, 60 + 40.1 may not. Line spacing and margins at 0 do not go down.
    double values[D::kValues];
    int value;
    bool up;
    bool allowed;
  } cases[] = {
      {{9999, 297, 2.5, 20, 20, 20, 20}, D::kWidth, true, true},
      {{9999.1, 297, 2.5, 20, 20, 20, 20}, D::kWidth, true, false},
      {{40, 297, 2.5, 20, 20, 20, 20}, D::kWidth, false, true},   // nothing left across, still allowed
      {{39.9, 297, 2.5, 20, 20, 20, 20}, D::kWidth, false, false},
      {{210, 10000, 2.5, 20, 20, 20, 20}, D::kLength, true, false},
      {{210, 42.5, 2.5, 20, 20, 20, 20}, D::kLength, false, true},
      {{210, 42.4, 2.5, 20, 20, 20, 20}, D::kLength, false, false},
      {{210, 42.4, 2.5, 20, 20, 20, 20}, D::kRow, true, false},
      {{210, 42.4, 2.5, 20, 20, 20, 20}, D::kTop, true, false},
      {{210, 42.4, 2.5, 20, 20, 20, 20}, D::kBottom, true, false},
      {{210, 42.4, 2.5, 20, 20, 20, 20}, D::kBottom, false, true},
      {{210, 297, 0, 20, 20, 20, 20}, D::kRow, false, false},
      {{210, 297, 2.5, 0, 20, 20, 20}, D::kTop, false, false},
      {{210, 297, 2.5, 20, 0, 20, 20}, D::kBottom, false, false},
      {{210, 297, 2.5, 20, 20, 0, 20}, D::kLeft, false, false},
      {{210, 297, 2.5, 20, 20, 20, 0}, D::kRight, false, false},
      {{100, 297, 2.5, 20, 20, 60, 40.1}, D::kLeft, true, false},
      {{100, 297, 2.5, 20, 20, 60, 40.1}, D::kRight, true, false},
      {{100, 297, 2.5, 20, 20, 60, 40}, D::kRight, true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(D::StepAllowed(c.value, c.up, c.values), c.allowed) << "value " << c.value << " up " << c.up;
}

TEST(PageSetupChecks, ColourAndStyleNames) {
  const struct {
    // Names need an exact match in all three channels. One step off, as in 191, 192, 192 beside
    // the silver 192, 192, 192, already gives the name for a custom colour.
    KvColorRef clr;
    const char* name;
  } colours[] = {
      {KvRgb(0, 0, 0), "黑色"},       {KvRgb(128, 0, 0), "深红色"},   {KvRgb(255, 0, 0), "红色"},
      {KvRgb(0, 128, 0), "绿色"},     {KvRgb(128, 128, 0), "橄榄色"}, {KvRgb(0, 255, 0), "浅绿色"},
      {KvRgb(255, 255, 0), "黄色"},   {KvRgb(0, 0, 128), "藏青色"},   {KvRgb(128, 0, 128), "紫色"},
      {KvRgb(0, 128, 128), "深青色"}, {KvRgb(128, 128, 128), "灰色"}, {KvRgb(192, 192, 192), "银色"},
      {KvRgb(0, 0, 255), "蓝色"},     {KvRgb(255, 0, 255), "紫红色"}, {KvRgb(0, 255, 255), "浅青色"},
      {KvRgb(255, 255, 255), "白色"}, {KvRgb(1, 0, 0), "自定义色"},   {KvRgb(128, 0, 1), "自定义色"},
      {KvRgb(191, 192, 192), "自定义色"},
  };
  for (const auto& c : colours) EXPECT_EQ(D::ColorName(c.clr), QString::fromUtf8(c.name)) << std::hex << c.clr;
  KvLogFont lf;
  const struct {
    // Weight 600 already counts as bold and 400 does not. Italic and bold together have a name of
    // their own.
    int italic, weight;
    const char* name;
  } styles[] = {{1, 400, "斜体"}, {1, 700, "粗斜"}, {0, 400, "常规"}, {0, 700, "粗体"}, {0, 600, "粗体"}};
  for (const auto& s : styles) {
    lf.lfItalic = s.italic;
    lf.lfWeight = s.weight;
    EXPECT_EQ(D::StyleName(lf), QString::fromUtf8(s.name));
  }
}

TEST(PageSetupDlg, A4PortraitShowsItsMillimetresAndTheAreaList) {
  CKvPrintFormat f;
  // The format holds tenths of a millimetre, so 25 is shown as 2.5 and 155 as 15.5.
  f.PageRow = 25;
  f.PageLeft = 155;
  // A negative lfHeight gives the character height, and the list shows it without the sign.
  f.Fonts[CKvPrintFormat::fontTitle].lfHeight = -29;
  f.Fonts[CKvPrintFormat::fontTitle].lfWeight = 700;
  f.Fonts[CKvPrintFormat::fontHead].lfUnderline = 1;
  f.Fonts[CKvPrintFormat::fontTail].lfStrikeOut = 1;
  f.Fonts[CKvPrintFormat::fontTail].lfItalic = 1;
  f.HeadColor = KvRgb(255, 0, 0);
  // Not one of the named colours, so the list must fall back to the custom name.
  f.TailColor = KvRgb(10, 20, 30);
  D dlg(&f, 7);
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("晴川宇软件－页面设置"));
  EXPECT_TRUE(Checked(dlg, D::IDC_PORTRAIT));
  EXPECT_FALSE(Checked(dlg, D::IDC_LANDSCAPE));
  const QStringList shown = {"210.0", "297.0", "2.5", "20.0", "20.0", "15.5", "20.0"};
  for (int i = 0; i < D::kValues; ++i) EXPECT_EQ(EditText(dlg, i), shown[i]) << i;

  CKvAreaFontList* list = dlg.GetAreaList();
  ASSERT_EQ(list->GetItemCount(), 4);
  ASSERT_EQ(list->GetColumnCount(), 7);
  const QStringList titles = {"区域", "字体", "字样", "字号", "删除线", "下划线", "颜色"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(list->GetModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
  auto row = [&](int r) {
    QStringList texts;
    for (int c = 0; c < 7; ++c) texts << list->GetItemText(r, c);
    return texts;
  };
  // Strike-out comes before underline in the columns, with × for off and √ for on. Row 1 has the
  // underline and row 3 the strike-out, so swapped columns would be noticed.
  EXPECT_EQ(row(0), (QStringList{"标题", "黑体", "粗体", "29", "×", "×", "黑色"}));
  EXPECT_EQ(row(1), (QStringList{"页头", "楷体_GB2312", "常规", "14", "×", "√", "红色"}));
  EXPECT_EQ(row(2), (QStringList{"正文", "宋体", "常规", "14", "×", "×", "黑色"}));
  EXPECT_EQ(row(3), (QStringList{"页脚", "楷体_GB2312", "斜体", "14", "√", "×", "自定义色"}));
}

TEST(PageSetupDlg, LandscapeIsShownInPortraitTermsAndStoredTurned) {
  CKvPrintFormat f;
  // PageCopies carries the orientation, whatever its name says: 0 is landscape and 1 is portrait.
  f.PageCopies = 0;
  f.PageWidth = 2970;  // held as printed
  f.PageLength = 2100;
  kvtest::MessageBoxRecorder boxes;
  D dlg(&f, 7);
  dlg.show();
  EXPECT_TRUE(Checked(dlg, D::IDC_LANDSCAPE));
  EXPECT_FALSE(Checked(dlg, D::IDC_PORTRAIT));
  // The edits show the short side as width for both orientations. The format holds 2970 by 2100,
  // so the dialog swaps the two on the way in and must swap them back on OK.
  EXPECT_EQ(EditText(dlg, D::kWidth), "210.0");
  EXPECT_EQ(EditText(dlg, D::kLength), "297.0");
  QTest::mouseClick(static_cast<QPushButton*>(dlg.GetDlgItem(IDOK)), Qt::LeftButton);
  EXPECT_TRUE(boxes.Texts().isEmpty());
  EXPECT_EQ(dlg.result(), IDOK);
  // OK on an untouched dialog has to leave the format exactly as it was. A swap made in one
  // direction alone would turn the page each time the dialog is opened.
  EXPECT_EQ(f.PageCopies, 0);
  EXPECT_EQ(f.PageWidth, 2970);
  EXPECT_EQ(f.PageLength, 2100);

  // Choosing portrait stores the page as shown.
  D again(&f, 7);
  again.show();
  // Changing the orientation leaves the edits alone. The same 210.0 and 297.0 are now stored
  // without the swap.
  static_cast<QRadioButton*>(again.GetDlgItem(D::IDC_PORTRAIT))->setChecked(true);
  again.OnOK();
  EXPECT_EQ(f.PageCopies, 1);
  EXPECT_EQ(f.PageWidth, 2100);
  EXPECT_EQ(f.PageLength, 2970);
}

TEST(PageSetupDlg, TypedValuesAreCheckedAndStoredInTenthsOfAMillimetre) {
  CKvPrintFormat f;
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 无效的页面宽度，
  boxes.Queue(KVID_OK);  // 无效的页头长度，
  D dlg(&f, 7);
  dlg.show();
  // Qt gives the keyboard focus to widgets of the active window, so the hasFocus checks below
  // depend on this.
  QApplication::setActiveWindow(&dlg);
  // A letter in the width: the message, the focus on the width, nothing stored.
  SetText(dlg, D::kWidth, "21a");
  QTest::mouseClick(static_cast<QPushButton*>(dlg.GetDlgItem(IDOK)), Qt::LeftButton);
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("无效的页面宽度，\r\r输入另一个数。"));
  EXPECT_EQ(boxes.Calls()[0].caption, QStringLiteral("晴川宇软件-页面设置"));
  // The icon sits in bits 4 to 7 of the type. The mask leaves the button bits out of the
  // comparison.
  EXPECT_EQ(boxes.Calls()[0].type & 0xF0, unsigned(KVMB_ICONERROR));
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(Edit(dlg, D::kWidth)->hasFocus());
  // The checks run before anything is written, so a refused OK leaves the format as it was.
  EXPECT_EQ(f.PageWidth, 2100);

  // Top margin equal to the length.
  SetText(dlg, D::kWidth, "184.2");
  SetText(dlg, D::kTop, "297");
  QTest::mouseClick(static_cast<QPushButton*>(dlg.GetDlgItem(IDOK)), Qt::LeftButton);
  ASSERT_EQ(boxes.Calls().size(), 2);
  EXPECT_EQ(boxes.Calls()[1].text, QStringLiteral("无效的页头长度，\r\r输入另一个数。"));
  EXPECT_TRUE(Edit(dlg, D::kTop)->hasFocus());

  SetText(dlg, D::kTop, "12.3");
  SetText(dlg, D::kRow, "3.75");
  QTest::mouseClick(static_cast<QPushButton*>(dlg.GetDlgItem(IDOK)), Qt::LeftButton);
  // Still two calls: the corrected values raise no further message.
  EXPECT_EQ(boxes.Calls().size(), 2);
  EXPECT_FALSE(dlg.isVisible());
  // 184.2 has no exact binary form, yet cutting to whole tenths must not lose one, so 1842 is
  // expected. The line spacing 3.75 is 37.5 tenths and is really cut, to 37.
  EXPECT_EQ(f.PageWidth, 1842);
  EXPECT_EQ(f.PageTop, 123);
  EXPECT_EQ(f.PageRow, 37);  // truncated
  EXPECT_EQ(f.PageLength, 2970);
  EXPECT_EQ(f.PageCopies, 1);
}

TEST(PageSetupDlg, SpinKeysStepByATenthAndRefuseWithABeep) {
  CKvPrintFormat f;
  f.PageLeft = 0;
  // Counts beeps from here on. The expected totals below add up over the whole test.
  BeepCounter beep;
  D dlg(&f, 7);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  Edit(dlg, D::kWidth)->setFocus();
  QTest::keyClick(Edit(dlg, D::kWidth), Qt::Key_Up);
  EXPECT_EQ(EditText(dlg, D::kWidth), "210.1");
  QTest::keyClick(Edit(dlg, D::kWidth), Qt::Key_Down);
  QTest::keyClick(Edit(dlg, D::kWidth), Qt::Key_Down);
  // One step up and two down from 210.0, each of 0.1, with no beep for allowed steps.
  EXPECT_EQ(EditText(dlg, D::kWidth), "209.9");
  EXPECT_EQ(beep.beeps, 0);
  // A margin already at 0 does not go lower.
  EXPECT_EQ(EditText(dlg, D::kLeft), "0.0");
  QTest::keyClick(Edit(dlg, D::kLeft), Qt::Key_Down);
  EXPECT_EQ(EditText(dlg, D::kLeft), "0.0");
  EXPECT_EQ(beep.beeps, 1);
  // A step reads what was typed: the step of a typed 0.05 stops at 0.
  SetText(dlg, D::kLeft, "0.05");
  QTest::keyClick(Edit(dlg, D::kLeft), Qt::Key_Down);
  // 0.05 - 0.1 would be negative and is held at 0. This step is carried out, not refused, so it
  // does not beep: the total goes from 1 to 2 just for the length below.
  EXPECT_EQ(EditText(dlg, D::kLeft), "0.0");
  // The length cannot shrink past its margins and line spacing.
  SetText(dlg, D::kLength, "42.4");
  QTest::keyClick(Edit(dlg, D::kLength), Qt::Key_Down);
  // The margins and the line spacing need 42.5, so 42.4 stays as typed and the step is refused.
  EXPECT_EQ(EditText(dlg, D::kLength), "42.4");
  EXPECT_EQ(beep.beeps, 2);
}

TEST(PageSetupDlg, AreaFontsColoursAndDefaults) {
  CKvPrintFormat f;
  // Neither value can be edited in this dialog. They are set here to show at the end that the
  // defaults button keeps them.
  f.sFieldMode = "3";
  f.FieldWidths = {8, 12};
  AnsweredSetup dlg(&f, 7);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  // Starts from the body font and changes face and height, so that each shows up in its own list
  // column.
  dlg.newFont = f.Fonts[CKvPrintFormat::fontText];
  dlg.newFont.lfFaceName = "黑体";
  dlg.newFont.lfHeight = -20;

  // Enter on the body row opens the font dialog on that area, not OK.
  CKvAreaFontList* list = dlg.GetAreaList();
  // Rows follow the areas: 0 title, 1 page head, 2 body, 3 page foot.
  list->SelectOnly(2);
  QTreeView* view = list->GetReportView();
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(dlg.fontAsked, 1);
  EXPECT_EQ(dlg.askedFont.lfFaceName, "宋体");
  // The edit goes into the format at once, without waiting for OK.
  EXPECT_EQ(f.Fonts[CKvPrintFormat::fontText].lfFaceName, "黑体");
  EXPECT_EQ(f.TextColor, KvRgb(0, 0, 128));
  EXPECT_EQ(list->GetItemText(2, 1), "黑体");
  EXPECT_EQ(list->GetItemText(2, 3), "20");
  EXPECT_EQ(list->GetItemText(2, 6), "藏青色");
  // The selection has to survive the update of the row, since the next edit acts on the selected
  // row.
  EXPECT_TRUE(list->IsItemSelected(2));
  // OK reached with the focus in the list edits the selected area too.
  list->SelectOnly(0);
  view->setFocus();
  // Where the focus is decides what OK means: with the list focused the dialog stays open and the
  // title, now selected, is edited instead.
  dlg.OnOK();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.fontAsked, 2);
  EXPECT_EQ(f.Fonts[CKvPrintFormat::fontTitle].lfFaceName, "黑体");
  // The list's menu offers no new, delete or clipboard entries.
  std::unique_ptr<QMenu> menu(list->CreateContextMenu());
  QList<int> ids;
  for (QAction* a : menu->actions()) ids << KvActionId(a);
  EXPECT_TRUE(ids.contains(ID_MODIFY_ITEM));
  // Both places are checked, because leaving a command out of the menu does not stop it from
  // arriving another way, such as by a shortcut key.
  for (int id : {ID_NEW_ITEM, ID_DELETE_ITEM, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL}) {
    EXPECT_FALSE(ids.contains(id)) << id;
    EXPECT_FALSE(list->IsCommandEnabled(id)) << id;
  }
  // With two rows selected nothing is edited.
  list->SelectItem(1, true, false);
  // Rows 0 and 1 are selected now, so there is no single area to edit and the count stays at 2.
  list->OnModifyItem();
  EXPECT_EQ(dlg.fontAsked, 2);
  // A cancelled font dialog changes nothing.
  dlg.fontAnswer = false;
  // newFont still holds the other face, so a result taken over in spite of the cancel would show
  // in the page foot.
  dlg.EditAreaFont(3);
  EXPECT_EQ(f.Fonts[CKvPrintFormat::fontTail].lfFaceName, "楷体_GB2312");

  // The line colours.
  dlg.newColor = KvRgb(128, 0, 0);
  // The frame button sets OutBox and the grid button FormLine, each through the colour dialog.
  dlg.OnCmdMsg(D::IDC_FRAME_COLOR);
  EXPECT_EQ(f.OutBox, KvRgb(128, 0, 0));
  dlg.newColor = KvRgb(0, 128, 0);
  dlg.OnCmdMsg(D::IDC_GRID_COLOR);
  EXPECT_EQ(f.FormLine, KvRgb(0, 128, 0));
  // The grid dialog opened on the grid's own colour, not on the frame colour chosen just before.
  EXPECT_EQ(dlg.askedColor, CKvPrintFormat().FormLine);
  dlg.colorAnswer = false;
  dlg.OnCmdMsg(D::IDC_GRID_COLOR);
  // A cancelled colour dialog keeps the colour chosen before.
  EXPECT_EQ(f.FormLine, KvRgb(0, 128, 0));
  EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
  // The swatches show them.
  const QImage grid = dlg.GetDlgItem(D::IDC_GRID_SWATCH)->grab().toImage();
  const QImage frame = dlg.GetDlgItem(D::IDC_FRAME_SWATCH)->grab().toImage();
  // The centre pixel is read, which keeps clear of any border drawn round the swatch.
  EXPECT_EQ(grid.pixelColor(grid.width() / 2, grid.height() / 2), QColor(0, 128, 0));
  EXPECT_EQ(frame.pixelColor(frame.width() / 2, frame.height() / 2), QColor(128, 0, 0));

  // The defaults: page, colours and fonts back, the widths and field mode kept.
  SetText(dlg, D::kWidth, "100");
  dlg.OnCmdMsg(D::IDC_DEFAULTS);
  EXPECT_EQ(EditText(dlg, D::kWidth), "210.0");
  // A freshly built CKvPrintFormat is the measure for the defaults, so this check follows if they
  // change.
  EXPECT_EQ(f.OutBox, CKvPrintFormat().OutBox);
  EXPECT_EQ(f.Fonts[CKvPrintFormat::fontText].lfFaceName, "宋体");
  EXPECT_EQ(list->GetItemText(2, 1), "宋体");
  EXPECT_EQ(f.sFieldMode, "3");
  EXPECT_EQ(f.FieldWidths, (QList<int>{8, 12}));
}

}  // namespace

namespace {

TEST(PageSetupDlg, EnterMovesThroughTheEditsAndPapersAreListed) {
  CKvPrintFormat f;
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 宽×长(mm)	名称
  D dlg(&f, 7);
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  Edit(dlg, D::kWidth)->setFocus();
  // Enter goes to the inner line edit, where the typing happens. It must move on to the length and
  // not press OK, which would close the dialog.
  QTest::keyClick(Edit(dlg, D::kWidth)->GetLineEdit(), Qt::Key_Return);
  EXPECT_TRUE(Edit(dlg, D::kLength)->hasFocus());
  EXPECT_TRUE(dlg.isVisible());

  // "可用纸" lists the printer's papers (the PDF writer's here) in one box.
  dlg.OnCmdMsg(D::IDC_PAPERS);
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_TRUE(boxes.Calls()[0].text.startsWith(QStringLiteral("宽×长(mm)")));
  // The sizes use millimetres with one decimal, as the edits do. A4 is the paper looked for.
  EXPECT_TRUE(boxes.Calls()[0].text.contains(QStringLiteral("210.0×297.0")));
}

}  // namespace

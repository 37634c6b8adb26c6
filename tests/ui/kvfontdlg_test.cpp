/*
 * Drives the font dialog and its colour picker through real widgets and checks what the caller
 * gets back. A test builds the dialog from a font, a colour and a string of codes naming the
 * attributes that are mixed, acts on its controls, then closes it with OnOK and reads GetResult.
 * The returned codes say which attributes to apply, and anything not coded must leave the caller's
 * font and colour as they were. The picker is tested alone for geometry, placement and modal
 * outcome; its outcome reaches the dialog through ApplyPickerResult.
 */
#include <gtest/gtest.h>

#include <climits>

#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include "support/testsupport.h"
#include "ui/kvfontdlg.h"
#include "ui/kvfonts.h"
#include "uitestutil.h"
#include "util/kvreporttool.h"

namespace {

// Joins the codes in the order given, so comparing with a result checks the order of the codes as
// well as which ones are there.
QString Codes(std::initializer_list<char> letters) {
  QString s;
  for (char c : letters) s += KvFormatCode(c);
  return s;
}

QComboBox* Combo(CKvFontDlg& dlg, int id) { return qobject_cast<QComboBox*>(dlg.GetDlgItem(id)); }

// Confirms an entry of a combo as the user does.
void Confirm(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  // A failed ASSERT only leaves Confirm; the calling test runs on with the combo unchanged.
  ASSERT_GE(index, 0) << text.toStdString();
  combo->setCurrentIndex(index);
  // Qt sends activated only for user interaction, not for setCurrentIndex, so it is emitted by
  // hand. Without it the entry would be shown but not chosen.
  emit combo->activated(index);
}

struct Result {
  KvLogFont lf;
  KvColorRef clr;
  QString codes;
};

// Fills the result with the caller's font and colour before GetResult, so a value that comes back
// unchanged shows the dialog did not write it. The check on IDOK is an EXPECT because ASSERT needs
// a function returning void.
Result OkAndResult(CKvFontDlg& dlg, const KvLogFont& lf, KvColorRef clr) {
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  Result r{lf, clr, QString()};
  dlg.GetResult(&r.lf, &r.clr, &r.codes);
  return r;
}

TEST(FontDlg, MixedColourIsLeftAloneAndUniformEffectsAlwaysReturn) {
  const KvLogFont lf = CKvReportTool::DefaultLogFont();
  // 'Q' marks the colour as mixed, so the red passed here does not count as set.
  CKvFontDlg dlg(lf, KvRgb(255, 0, 0), Codes({'Q'}));
  dlg.show();
  EXPECT_FALSE(dlg.IsColorSet());
  // The colour box is white and labelled "保持原状".
  const QImage box = dlg.GetDlgItem(IDC_FONT_COLOR)->grab().toImage();
  EXPECT_EQ(box.pixelColor(box.width() - 4, box.height() - 4), QColor(Qt::white));
  const Result r = OkAndResult(dlg, lf, 0x123456);
  // 'H' is bold off, 'B' italic off and 'D' underline off. Uniform effects are returned even
  // though nobody touched them, while face, size and colour have no code here.
  EXPECT_EQ(r.codes, Codes({'H', 'B', 'D', 'F'}));
  EXPECT_EQ(r.clr, 0x123456u);
  EXPECT_EQ(r.lf.lfFaceName, lf.lfFaceName);
  EXPECT_EQ(r.lf.lfHeight, 14);
}

TEST(FontDlg, OnlyAChosenSizeComesBackWithTheUniformEffects) {
  KvLogFont lf = CKvReportTool::DefaultLogFont();
  lf.lfWeight = 700;
  lf.lfUnderline = 1;
  CKvFontDlg dlg(lf, KvRgb(0, 0, 255), QString());
  dlg.show();
  EXPECT_EQ(Combo(dlg, IDC_FONT_FACE)->currentText(), QStringLiteral("宋体"));
  EXPECT_EQ(Combo(dlg, IDC_FONT_SIZE)->currentText(), QStringLiteral("14"));
  Confirm(Combo(dlg, IDC_FONT_SIZE), QStringLiteral("20"));
  // A face merely shown, not confirmed, is not chosen.
  Combo(dlg, IDC_FONT_FACE)->setCurrentIndex(Combo(dlg, IDC_FONT_FACE)->findText(QStringLiteral("黑体")));
  // The preview follows what the combos show, confirmed or not; GetResult follows only what was
  // confirmed.
  EXPECT_EQ(dlg.PreviewLogFont().lfFaceName, QStringLiteral("黑体"));
  EXPECT_EQ(dlg.PreviewLogFont().lfHeight, 20);

  KvLogFont caller;
  caller.lfFaceName = QStringLiteral("仿宋_GB2312");
  const Result r = OkAndResult(dlg, caller, 7);
  // 'P' is the chosen size. Weight 700 gives 'G' in place of 'H', and the underline gives 'C' in
  // place of 'D'.
  EXPECT_EQ(r.codes, Codes({'P', 'G', 'B', 'C', 'F'}));
  EXPECT_EQ(r.lf.lfHeight, 20);
  EXPECT_EQ(r.lf.lfWeight, 700);
  EXPECT_EQ(r.lf.lfUnderline, 1);
  EXPECT_EQ(r.lf.lfFaceName, QStringLiteral("仿宋_GB2312"));  // face not returned
  EXPECT_EQ(r.clr, 7u);                                        // colour not returned
  EXPECT_EQ(dlg.m_strFace, QString());
  EXPECT_EQ(dlg.m_strSize, QStringLiteral("20"));
}

TEST(FontDlg, MixedBoldStartsOnKeepUntilTheUserPicks) {
  KvLogFont lf = CKvReportTool::DefaultLogFont();
  lf.lfWeight = 600;  // bold means exactly 700
  {
    CKvFontDlg dlg(lf, 0, Codes({'G', 'O', 'P'}));
    dlg.show();
    EXPECT_EQ(dlg.EffectState(CKvFontDlg::kBold), CKvFontDlg::kKeep);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(IDC_FONT_KEEP))->isChecked());
    EXPECT_EQ(Combo(dlg, IDC_FONT_FACE)->currentIndex(), -1);  // mixed face and size show nothing
    EXPECT_EQ(Combo(dlg, IDC_FONT_SIZE)->currentIndex(), -1);
    const Result r = OkAndResult(dlg, KvLogFont(), 0);
    // Bold on keep yields neither 'G' nor 'H', so the weight stays at the 0 of the empty font
    // passed in.
    EXPECT_EQ(r.codes, Codes({'B', 'D', 'F'}));
    EXPECT_EQ(r.lf.lfWeight, 0);
  }
  {
    CKvFontDlg dlg(lf, 0, Codes({'G'}));
    dlg.show();
    // The radio buttons act on the effect of the current tab, which is bold when the dialog opens.
    qobject_cast<QRadioButton*>(dlg.GetDlgItem(IDC_FONT_ON))->click();
    // Another tab shows its own effect's state.
    qobject_cast<QTabBar*>(dlg.GetDlgItem(IDC_FONT_EFFECTS))->setCurrentIndex(CKvFontDlg::kItalic);
    EXPECT_EQ(dlg.CurrentEffect(), CKvFontDlg::kItalic);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(IDC_FONT_OFF))->isChecked());
    qobject_cast<QRadioButton*>(dlg.GetDlgItem(IDC_FONT_KEEP))->click();
    const Result r = OkAndResult(dlg, KvLogFont(), 0);
    // 'G' comes from switching bold on. Italic was uniform and off, but picking keep drops its
    // 'B'.
    EXPECT_EQ(r.codes, Codes({'G', 'D', 'F'}));
    // Switching bold on writes 700, not the 600 the dialog was opened with.
    EXPECT_EQ(r.lf.lfWeight, 700);
  }
}

// A stored height as a font: a negative one is the em height, a positive
// one the cell height. The ends of an int, which a report file may hold,
// stay the largest fonts, never a size Qt refuses.
TEST(Fonts, StoredHeightsAtTheEndsOfAnIntStayTheLargestFonts) {
  // Negating INT_MIN would give 2147483648, one more than an int holds, so the expected size is
  // INT_MAX itself. For a positive cell height the em is smaller than the cell, hence only a loose
  // lower bound.
  const struct {
    int height;
    int least;  // pixels at least
  } cases[] = {{-12, 12}, {INT_MIN, INT_MAX}, {INT_MAX, 1000000}};
  for (const auto& c : cases) {
    KvLogFont lf = CKvReportTool::DefaultLogFont();
    lf.lfHeight = c.height;
    EXPECT_GE(KvCreateFont(lf).pixelSize(), c.least) << c.height;
  }
}

TEST(FontDlg, SizeOutsideTheListShowsNoSelectionAndPreviewsItsOwnSize) {
  KvLogFont lf = CKvReportTool::DefaultLogFont();
  lf.lfHeight = 13;
  CKvFontDlg dlg(lf, 0, QString());
  dlg.show();
  EXPECT_EQ(Combo(dlg, IDC_FONT_SIZE)->currentIndex(), -1);
  // With no entry selected, the preview falls back to the height the dialog was given.
  EXPECT_EQ(dlg.PreviewLogFont().lfHeight, 13);
  const Result r = OkAndResult(dlg, lf, 0);
  EXPECT_FALSE(r.codes.contains(KvFormatCode('P')));
}

TEST(FontDlg, ColourFromThePicker) {
  const KvLogFont lf = CKvReportTool::DefaultLogFont();
  CKvFontDlg dlg(lf, KvRgb(0, 0, 0), Codes({'Q'}));
  dlg.show();
  EXPECT_EQ(dlg.PreviewColor(), QColor(0, 0, 0));
  dlg.ApplyPickerResult(IDCANCEL, true, KvRgb(255, 0, 0));  // cancelled: nothing
  EXPECT_FALSE(dlg.IsColorSet());
  dlg.ApplyPickerResult(IDOK, true, KvRgb(255, 0, 0));
  EXPECT_TRUE(dlg.IsColorSet());
  EXPECT_EQ(dlg.PreviewColor(), QColor(255, 0, 0));
  const QImage box = dlg.GetDlgItem(IDC_FONT_COLOR)->grab().toImage();
  EXPECT_EQ(box.pixelColor(box.width() / 2, box.height() / 2), QColor(255, 0, 0));
  Result r = OkAndResult(dlg, lf, 0);
  EXPECT_EQ(r.clr, KvRgb(255, 0, 0));
  EXPECT_TRUE(r.codes.startsWith(KvFormatCode('Q')));

  // "保持原状" in the picker leaves the colour alone again.
  CKvFontDlg again(lf, KvRgb(0, 0, 0), QString());
  again.show();
  again.ApplyPickerResult(IDOK, true, KvRgb(0, 255, 0));
  // The second argument is false for keep, which undoes the green accepted just before; the
  // caller's 5 then survives.
  again.ApplyPickerResult(IDOK, false, 0);
  r = OkAndResult(again, lf, 5);
  EXPECT_EQ(r.clr, 5u);
  EXPECT_FALSE(r.codes.contains(KvFormatCode('Q')));
}

TEST(FontDlg, PreviewDrawsTheSampleText) {
  KvLogFont lf = CKvReportTool::DefaultLogFont();
  lf.lfHeight = 24;
  CKvFontDlg dlg(lf, KvRgb(0, 0, 255), QString());
  dlg.show();
  // Counts pixels strong in blue and weak in red. A white background has full red and is left out,
  // so only the drawn text adds to the count.
  const QImage preview = dlg.GetDlgItem(IDC_FONT_PREVIEW)->grab().toImage();
  int blue = 0;
  for (int y = 0; y < preview.height(); ++y)
    for (int x = 0; x < preview.width(); ++x)
      if (preview.pixelColor(x, y).blue() > 150 && preview.pixelColor(x, y).red() < 100) ++blue;
  EXPECT_GT(blue, 50);
}

TEST(ColorPicker, SwatchesLabelsAndLayout) {
  EXPECT_EQ(CKvColorPickerDlg::SwatchColor(0), KvRgb(0, 0, 0));
  EXPECT_EQ(CKvColorPickerDlg::SwatchColor(4), KvRgb(128, 0, 0));
  EXPECT_EQ(CKvColorPickerDlg::SwatchLabel(4), QStringLiteral("紫色"));
  EXPECT_EQ(CKvColorPickerDlg::SwatchColor(14), KvRgb(128, 0, 128));
  EXPECT_EQ(CKvColorPickerDlg::SwatchLabel(14), QStringLiteral("深红"));
  EXPECT_EQ(CKvColorPickerDlg::SwatchLabel(15), QStringLiteral("粉红"));
  // Frame (4, 32, 142 x 176): rows of 21, quarters of 34.
  const QRect frame(4, 32, 142, 176);
  // Indexes run down a column of eight: 8 starts the second column at the same y of 39, and 9 lies
  // one row of 21 lower, at 60.
  EXPECT_EQ(CKvColorPickerDlg::SwatchRect(frame, 0), QRect(11, 39, 31, 19));
  EXPECT_EQ(CKvColorPickerDlg::SwatchRect(frame, 8), QRect(78, 39, 30, 19));
  EXPECT_EQ(CKvColorPickerDlg::SwatchRect(frame, 9), QRect(78, 60, 30, 19));

  CKvColorPickerDlg none(KV_NO_COLOR, 0, 0, 20);
  EXPECT_EQ(none.HotSwatch(), -1);
  CKvColorPickerDlg red(KvRgb(255, 0, 0), 0, 0, 20);
  EXPECT_EQ(red.HotSwatch(), 5);
  // The chosen colour starts as the initial one, so m_bChosen has to be read to know whether the
  // user picked anything.
  EXPECT_EQ(red.m_clrChosen, KvRgb(255, 0, 0));
  EXPECT_FALSE(red.m_bChosen);
}

TEST(ColorPicker, OpensAboveTheBoxNearTheBottomOfTheScreen) {
  EXPECT_EQ(CKvColorPickerDlg::PopupPosition(100, 300, 24, 212, 212, 1080), QPoint(100, 300));
  // Opening downwards would end at 1000 + 212 = 1212, past the bottom at 1080, so the popup moves
  // up to y = 758. The first case ends at 512 and stays put.
  EXPECT_EQ(CKvColorPickerDlg::PopupPosition(100, 1000, 24, 212, 212, 1080), QPoint(100, 1000 - 212 - 30));

  // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge.
  const int screenBottom = QGuiApplication::primaryScreen()->geometry().bottom() + 1;
  CKvColorPickerDlg low(KV_NO_COLOR, 50, screenBottom - 20, 24);
  // The action has to be registered before DoModal, which blocks until the lambda closes the
  // picker.
  uitest::WhenModal([&](QWidget*) {
    EXPECT_LT(low.y(), screenBottom - 20 - 24);
    low.reject();
  });
  EXPECT_EQ(low.DoModal(), IDCANCEL);
}

TEST(ColorPicker, ClickChoosesKeepLeavesEscapeCancels) {
  CKvColorPickerDlg picker(KvRgb(0, 0, 0), 10, 10, 20);
  uitest::WhenModal([&](QWidget*) {
    const QRect swatch = CKvColorPickerDlg::SwatchRect(picker.FrameRect(), 13);
    QTest::mouseMove(&picker, swatch.center());
    QTest::mouseClick(&picker, Qt::LeftButton, {}, swatch.center());
  });
  EXPECT_EQ(picker.DoModal(), IDOK);
  EXPECT_TRUE(picker.m_bChosen);
  EXPECT_EQ(picker.m_clrChosen, KvRgb(0, 0, 255));

  CKvColorPickerDlg keep(KvRgb(0, 0, 0), 10, 10, 20);
  // Keep ends with IDOK and m_bChosen false, the pair that ApplyPickerResult takes as leaving the
  // colour alone.
  uitest::WhenModal([&](QWidget*) { qobject_cast<QPushButton*>(KvFindCtrl(&keep, IDC_PICKER_KEEP))->click(); });
  EXPECT_EQ(keep.DoModal(), IDOK);
  EXPECT_FALSE(keep.m_bChosen);

  CKvColorPickerDlg cancel(KvRgb(0, 0, 0), 10, 10, 20);
  uitest::WhenModal([&](QWidget*) { QTest::keyClick(&cancel, Qt::Key_Escape); });
  EXPECT_EQ(cancel.DoModal(), IDCANCEL);
  // m_bChosen is false after keep as well, so only the return code tells a cancel from a keep.
  EXPECT_FALSE(cancel.m_bChosen);
}

}  // namespace

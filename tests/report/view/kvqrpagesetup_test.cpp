// The report's page setup dialog: what it shows, its steps, its checks and
// what OK stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrpagesetupdlg.h"
#include "report/view/kvqrview.h"
#include "report/view/sheetfixture.h"
#include "tests/support/testsupport.h"

namespace {

using Dlg = CKvqrPageSetupDlg;

// A new report's print settings on 10 rows of 70 and 5 columns of 300.
CKvqrData NewReport(int rows = 10, int cols = 5) {
  // Lengths are in tenths of a millimetre: the rows add up to 700 and the columns to 1500. All
  // other settings keep the defaults of CKvqrData, which the expected numbers below rely on: paper
  // 2100 x 2970, a top margin of 250 and the others 200.
  CKvqrData d;
  d.m_nRowNum = rows;
  d.m_nColNum = cols;
  d.m_arRowHeight = QList<int>(rows, 70);
  d.m_arColWidth = QList<int>(cols, 300);
  return d;
}

// Holds its own copy of the report together with an initialised dialog that is not shown. data
// must stay declared before dlg, because members are built in that order and dlg is constructed
// from it.
struct Opened {
  CKvqrData data;
  Dlg dlg;
  explicit Opened(const CKvqrData& d) : data(d), dlg(data) { dlg.OnInitDialog(); }
  // Puts text in a field without running a kill-focus handler; tests that want the check on
  // leaving the field call that handler themselves.
  void Type(int id, const QString& text) {
    dlg.SetText(id, text);
    dlg.UpdateData(false);
  }
};

TEST(QrPageSetup, OpensOnTheReportsSettingsInMillimetres) {
  CKvqrData d = NewReport();
  // Marks count from 0, while the lists show row numbers from 1 and column letters from A.
  d.m_arRowBreaks = {4};
  d.m_arColBreaks = {2};
  Opened o(d);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_PAPER_WIDTH), "210.00");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_PAPER_LENGTH), "297.00");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_TOP), "25.00");
  for (int id : {Dlg::IDC_BOTTOM, Dlg::IDC_LEFT, Dlg::IDC_RIGHT}) EXPECT_EQ(o.dlg.Text(id), "20.00");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_HEAD_ROWS), "2");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_TAIL_ROWS), "1");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_HEAD_COLS), "1");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_TAIL_COLS), "1");
  // 1500 x 100 % + 400 in centimetres; 700 + 450.
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_WIDTH_LINE), "表宽+左右边距=19.0(厘米)");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_LENGTH_LINE), "表长+上下边距=11.5(厘米)");
  QComboBox* zoom = o.dlg.ZoomBox();
  // 10 to 400 in steps of 5: (400 - 10) / 5 + 1 = 79 entries.
  ASSERT_EQ(zoom->count(), 79);
  EXPECT_EQ(zoom->itemText(0), " 10％");
  EXPECT_EQ(zoom->itemText(78), "400％");
  EXPECT_EQ(zoom->currentText(), "100％");
  ASSERT_EQ(o.dlg.RowList()->count(), 10);
  EXPECT_EQ(o.dlg.RowList()->item(9)->text(), "10");
  ASSERT_EQ(o.dlg.ColList()->count(), 5);
  EXPECT_EQ(o.dlg.ColList()->item(4)->text(), "E");
  EXPECT_TRUE(o.dlg.RowList()->item(4)->isSelected());  // mark 4 is row "5"
  EXPECT_TRUE(o.dlg.ColList()->item(2)->isSelected());
  EXPECT_EQ(o.dlg.RowList()->selectedItems().size(), 1);
  EXPECT_TRUE(o.dlg.IsMillimetres());
  // Neither list has the focus, as the dialog was never shown.
  EXPECT_EQ(o.dlg.FocusList(), -1);
  // OK without changes gives the report's settings back.
  ASSERT_TRUE(o.dlg.CheckAndApply());
  // A fresh report without any breaks, so the marks compared below can only have come from Store.
  CKvqrData back = NewReport();
  o.dlg.GetValues().Store(back);
  EXPECT_EQ(back.m_sizePaper, d.m_sizePaper);
  EXPECT_EQ(back.m_rectBound, d.m_rectBound);
  EXPECT_EQ(back.m_rectStatic, d.m_rectStatic);
  EXPECT_EQ(back.m_arRowBreaks, d.m_arRowBreaks);
  EXPECT_EQ(back.m_arColBreaks, d.m_arColBreaks);
  EXPECT_EQ(back.m_nPrintFlags, 0);
  EXPECT_EQ(back.m_nPrintZoom, 100);
}

TEST(QrPageSetup, UnitsAndLengths) {
  Opened o(NewReport());
  // Switching the unit rewrites the texts but not the lengths, so going back to millimetres gives
  // the same figures again.
  o.dlg.OnCentimetres();
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_PAPER_WIDTH), "21.00");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_TOP), "2.50");
  o.dlg.OnCentimetres();  // already centimetres: nothing
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_PAPER_WIDTH), "21.00");
  o.dlg.OnMillimetres();
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_PAPER_WIDTH), "210.00");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_TOP), "25.00");

  // The second argument is true for millimetres and false for centimetres; the result is in tenths
  // of a millimetre, here 123.45 cut to 123.
  EXPECT_EQ(Dlg::ReadLength("12.345", true), 123);  // truncated
  EXPECT_EQ(Dlg::ReadLength("2.5", false), 250);
  // 2.01 * 100 is slightly below 201 in floating point, so a plain cut would give 200. The
  // conversion must allow for that.
  EXPECT_EQ(Dlg::ReadLength("2.01", false), 201);
  // Half a tenth below zero is cut towards zero, so such a text does not count as a negative
  // length.
  EXPECT_EQ(Dlg::ReadLength("-0.05", true), 0);
  EXPECT_EQ(Dlg::ReadLength("abc", true), 0);
  EXPECT_EQ(Dlg::ZoomOfText(" 15％"), 15);
}

TEST(QrPageSetup, SpinsRefuseWithABeep) {
  kvtest::BeepCounter beeps;
  Opened o(NewReport());
  // Left and right together as wide as the paper: the kill-focus test
  // passes, the up arrow does not.
  o.Type(Dlg::IDC_LEFT, "105.00");
  o.Type(Dlg::IDC_RIGHT, "105.00");
  o.dlg.OnKillFocusHorzMargin();
  EXPECT_EQ(beeps.beeps, 0);
  // 1500 + 1050 + 1050 = 3600 tenths of a millimetre, that is 36.0 cm.
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_WIDTH_LINE), "表宽+左右边距=36.0(厘米)");
  o.dlg.OnDeltaPosMargin(Dlg::IDC_SPIN_LEFT, true);
  EXPECT_EQ(beeps.beeps, 1);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_LEFT), "105.00");
  // One step is 0.1 mm, and a step down needs no room on the paper.
  o.dlg.OnDeltaPosMargin(Dlg::IDC_SPIN_LEFT, false);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_LEFT), "104.90");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_WIDTH_LINE), "表宽+左右边距=36.0(厘米)");  // 10.49 + 15 + 10.5
  // Down steps while above 0: 0.05 goes to -0.05, then it beeps.
  o.Type(Dlg::IDC_TOP, "0.05");
  o.dlg.OnDeltaPosMargin(Dlg::IDC_SPIN_TOP, false);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_TOP), "-0.05");
  o.dlg.OnDeltaPosMargin(Dlg::IDC_SPIN_TOP, false);
  EXPECT_EQ(beeps.beeps, 2);
  // Far more than the paper's length, so the up arrow finds no room.
  o.Type(Dlg::IDC_BOTTOM, "9999");
  o.dlg.OnDeltaPosMargin(Dlg::IDC_SPIN_BOTTOM, true);
  EXPECT_EQ(beeps.beeps, 3);
  o.Type(Dlg::IDC_BOTTOM, "20.00");
  // The top margin is still -0.05 here, so 20 mm at the bottom leaves plenty of room.
  o.dlg.OnDeltaPosMargin(Dlg::IDC_SPIN_BOTTOM, true);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_BOTTOM), "20.10");

  // The paper: down only while the margins stay inside.
  o.dlg.OnDeltaPosPaper(Dlg::IDC_SPIN_PAPER_WIDTH, false);  // 210 wide, 104.9 + 105 of margins
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_PAPER_WIDTH), "209.90");
  o.dlg.OnDeltaPosPaper(Dlg::IDC_SPIN_PAPER_WIDTH, false);  // 209.9 = 209.9: no longer strictly wider
  EXPECT_EQ(beeps.beeps, 4);
  o.dlg.OnDeltaPosPaper(Dlg::IDC_SPIN_PAPER_LENGTH, true);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_PAPER_LENGTH), "297.10");

  // Fixed rows: head 2, tail 1 of 10.
  o.Type(Dlg::IDC_HEAD_ROWS, "9");
  o.dlg.OnDeltaPosFixed(Dlg::IDC_SPIN_HEAD_ROWS, true);  // 9 = 10 - 1
  EXPECT_EQ(beeps.beeps, 5);
  o.dlg.OnDeltaPosFixed(Dlg::IDC_SPIN_HEAD_ROWS, false);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_HEAD_ROWS), "8");
  o.Type(Dlg::IDC_TAIL_COLS, "0");
  // A count of 0 is the lower limit, so the step is refused and the next one up gives 1.
  o.dlg.OnDeltaPosFixed(Dlg::IDC_SPIN_TAIL_COLS, false);
  EXPECT_EQ(beeps.beeps, 6);
  o.dlg.OnDeltaPosFixed(Dlg::IDC_SPIN_TAIL_COLS, true);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_TAIL_COLS), "1");

  // Leaving a margin or the paper that no longer fits only beeps; the
  // typed text and the size line stay.
  const QString lengthLine = o.dlg.Text(Dlg::IDC_LENGTH_LINE);
  o.Type(Dlg::IDC_TOP, "280");  // 280 + 20.1 > 297.1
  o.dlg.OnKillFocusVertMargin();
  EXPECT_EQ(beeps.beeps, 7);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_TOP), "280");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_LENGTH_LINE), lengthLine);
  // The same comparison made from the paper's side: 280 + 20.1 mm still exceed 297.1 mm, so
  // leaving this field beeps too.
  o.dlg.OnKillFocusPaperLength();
  EXPECT_EQ(beeps.beeps, 8);
  o.Type(Dlg::IDC_TOP, "25");
  o.dlg.OnKillFocusVertMargin();
  EXPECT_EQ(beeps.beeps, 8);
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_LENGTH_LINE), "表长+上下边距=11.5(厘米)");  // 700 + 250 + 201
  o.Type(Dlg::IDC_PAPER_WIDTH, "200");  // the margins take 209.9
  o.dlg.OnKillFocusPaperWidth();
  EXPECT_EQ(beeps.beeps, 9);
}

TEST(QrPageSetup, ZoomUpdatesBothSizeLines) {
  Opened o(NewReport());
  QComboBox* zoom = o.dlg.ZoomBox();
  // Entry 8 is 10 + 8 * 5 = 50 percent.
  zoom->setCurrentIndex(8);  // 50
  o.dlg.OnSelChangeZoom();
  // The zoom scales the table but not the margins: 1500 * 50 % + 400 = 1150, and for the length
  // 700 * 50 % + 450 = 800.
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_WIDTH_LINE), "表宽+左右边距=11.5(厘米)");
  EXPECT_EQ(o.dlg.Text(Dlg::IDC_LENGTH_LINE), "表长+上下边距=8.0(厘米)");
  ASSERT_TRUE(o.dlg.CheckAndApply());
  EXPECT_EQ(o.dlg.GetValues().zoom, 50);
}

TEST(QrPageSetup, AZoomOutsideTheListReadsAs100) {
  // 103 lies within the list's span but between two entries, and counting down to the nearest one
  // also gives 100. The others lie below 10 or past the last entry's range.
  for (int stored : {103, 0, -5, 405, 1000}) {
    CKvqrData d = NewReport();
    d.m_nPrintZoom = stored;
    Opened o(d);
    ASSERT_TRUE(o.dlg.CheckAndApply());
    CKvqrData back = NewReport();
    o.dlg.GetValues().Store(back);
    EXPECT_EQ(back.m_nPrintZoom, 100) << stored;
  }
  CKvqrData d = NewReport();
  // (404 - 10) / 5 is 78 in whole numbers, the last entry; 405 would give 79, which no longer
  // exists.
  d.m_nPrintZoom = 404;  // the last entry's range
  Opened o(d);
  EXPECT_EQ(o.dlg.ZoomBox()->currentText(), "400％");
}

TEST(QrPageSetup, TheChecksInOrder) {
  const KvqrPageSetupValues base = KvqrPageSetupValues::FromReport(NewReport());
  // Starts at a value that is neither a control nor 0, so the check after the first call shows
  // that a pass really writes 0.
  int focus = -1;
  EXPECT_EQ(Dlg::CheckValues(base, 10, 5, &focus), "");
  EXPECT_EQ(focus, 0);
  // One change to otherwise valid settings, with the message expected and the id of the control to
  // focus. An empty message and focus 0 mean that the values pass.
  struct Case {
    const char* what;
    std::function<void(KvqrPageSetupValues&)> change;
    const char* message;
    int focus;
  };
  // The first case breaks two rules and must report the width, which is checked first. Single
  // values come before sums, so 11 head rows of 10 are named on their own, whereas 6 + 5 is a
  // contradiction. Sums may equal the limit: 1100 + 1000 fits a paper of 2100. Marks need not be
  // sorted for neighbours to be found, as in {1, 3, 2}. With one tail row, mark 9 is refused; with
  // none it passes.
  const Case cases[] = {
      {"no paper width, a negative top", [](auto& v) { v.paperWidth = 0, v.top = -10; }, "纸张宽度不合理！", 1005},
      {"no paper length", [](auto& v) { v.paperLength = 0; }, "纸张长度不合理！", 1007},
      // Nothing longer than a report file or the data file may bring back.
      {"paper past 9999.9 mm", [](auto& v) { v.paperWidth = CKvqrData::kMaxLength + 1; }, "纸张宽度不合理！", 1005},
      {"a margin past 9999.9 mm",
       [](auto& v) { v.paperLength = CKvqrData::kMaxLength, v.bottom = CKvqrData::kMaxLength + 1, v.top = 0; },
       "页面下边距不合理！", 1009},
      {"paper of 9999.9 mm passes", [](auto& v) { v.paperLength = CKvqrData::kMaxLength; }, "", 0},
      {"negative top", [](auto& v) { v.top = -1; }, "页面上边距不合理！", 1008},
      {"negative right", [](auto& v) { v.right = -1; }, "页面右边距不合理！", 1011},
      {"margins wider than the paper", [](auto& v) { v.left = 1100, v.right = 1001; },
       "纸张宽、页面左边距、右边距三个数字互相矛盾！", 1005},
      {"margins as wide as the paper pass", [](auto& v) { v.left = 1100, v.right = 1000; }, "", 0},
      {"margins longer than the paper", [](auto& v) { v.top = 2000, v.bottom = 1000; },
       "纸张长、页面上边距、下边距三个数字互相矛盾！", 1007},
      {"too many head rows", [](auto& v) { v.headRows = 11; }, "上边固定行数不合理！", 1017},
      {"negative tail rows", [](auto& v) { v.tailRows = -1; }, "下边固定行数不合理！", 1018},
      {"head and tail rows more than the rows", [](auto& v) { v.headRows = 6, v.tailRows = 5; },
       "上边固定行数、下边固定行数、总行数三个数字互相矛盾！", 1017},
      {"head and tail rows as many as the rows pass", [](auto& v) { v.headRows = 6, v.tailRows = 4; }, "", 0},
      {"too many head columns", [](auto& v) { v.headCols = 6; }, "左边固定栏数不合理！", 1019},
      {"too many tail columns", [](auto& v) { v.tailCols = 6; }, "右边固定栏数不合理！", 1020},
      {"head and tail columns", [](auto& v) { v.headCols = 3, v.tailCols = 3; },
       "左边固定栏数、右边固定栏数、总栏数三个数字互相矛盾！", 1019},
      {"neighbouring row marks", [](auto& v) { v.rowMarks = {4, 5}; }, "行分页线不能连续！", 1032},
      {"neighbouring column marks", [](auto& v) { v.colMarks = {1, 3, 2}; }, "栏分页线不能连续！", 1033},
      {"a head row marked", [](auto& v) { v.rowMarks = {1}; }, "上边固定参照行不能选为行分页线！", 1032},
      {"the tail row marked", [](auto& v) { v.rowMarks = {9}; }, "下边固定参照行不能选为行分页线！", 1032},
      {"no tail rows: the last row may be marked", [](auto& v) { v.rowMarks = {9}, v.tailRows = 0; }, "", 0},
      {"the head column marked", [](auto& v) { v.colMarks = {0}; }, "左边固定参照栏不能选为栏分页线！", 1033},
      {"the tail column marked", [](auto& v) { v.colMarks = {4}; }, "右边固定参照栏不能选为栏分页线！", 1033},
  };
  for (const Case& c : cases) {
    // Each case starts from the valid settings again, so no change carries over to the next.
    KvqrPageSetupValues v = base;
    c.change(v);
    EXPECT_EQ(Dlg::CheckValues(v, 10, 5, &focus), QString::fromUtf8(c.message)) << c.what;
    // After a failing case focus still holds that case's control id, so a passing case also proves
    // that it is reset to 0.
    EXPECT_EQ(focus, c.focus) << c.what;
  }
}

TEST(QrPageSetup, OkShowsTheFirstFailureAndFocusesItsControl) {
  // Answers the message boxes from a queue and records them; one answer is queued for each of the
  // three failing checks below.
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 上边固定参照行不能选为行分页线！
  boxes.Queue(KVID_OK);  // 行分页线不能连续！
  boxes.Queue(KVID_OK);  // 纸张宽度不合理！
  Opened o(NewReport());
  o.dlg.show();
  // The focus check further down needs an active window, since focusWidget reports nothing
  // otherwise.
  QApplication::setActiveWindow(&o.dlg);
  o.dlg.RowList()->item(1)->setSelected(true);  // row "2" is a head row
  EXPECT_FALSE(o.dlg.CheckAndApply());
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, "上边固定参照行不能选为行分页线！");
  EXPECT_EQ(boxes.Calls()[0].caption, "晴川宇软件");
  // The mask keeps only the icon bits of the message box type, so the choice of buttons does not
  // matter here.
  EXPECT_EQ(boxes.Calls()[0].type & 0xF0, unsigned(KVMB_ICONWARNING));
  EXPECT_EQ(QApplication::focusWidget(), o.dlg.RowList());
  // The head-row mark has to go first, leaving the two neighbouring marks as the only fault.
  o.dlg.RowList()->item(1)->setSelected(false);
  o.dlg.RowList()->item(5)->setSelected(true);
  o.dlg.RowList()->item(6)->setSelected(true);
  EXPECT_FALSE(o.dlg.CheckAndApply());
  EXPECT_EQ(boxes.Calls().back().text, "行分页线不能连续！");
  o.dlg.RowList()->item(6)->setSelected(false);
  // Row mark 5 stays selected and is valid on its own, so the paper width is the only thing left
  // to fail.
  o.Type(Dlg::IDC_PAPER_WIDTH, "x");  // no number: 0
  EXPECT_FALSE(o.dlg.CheckAndApply());
  EXPECT_EQ(boxes.Calls().back().text, "纸张宽度不合理！");
}

TEST(QrPageSetup, CtrlArrowTogglesTheMarkAtTheCaret) {
  Opened o(NewReport());
  o.dlg.show();
  QApplication::setActiveWindow(&o.dlg);
  QListWidget* rows = o.dlg.RowList();
  rows->setFocus();
  QApplication::processEvents();
  // 1 stands for the row list; it was -1 while neither list had the focus.
  EXPECT_EQ(o.dlg.FocusList(), 1);
  // NoUpdate moves the caret without touching the selection, so row 3 is still unmarked before the
  // key arrives.
  rows->setCurrentRow(3, QItemSelectionModel::NoUpdate);
  QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
  // The mark at the old caret position is toggled before the caret moves on: row 3 gets marked and
  // the caret ends on row 4.
  QApplication::sendEvent(rows, &ctrlDown);
  EXPECT_TRUE(rows->item(3)->isSelected());
  EXPECT_EQ(rows->currentRow(), 4);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  // Without Ctrl only the caret moves, from 4 to 5; row 3 keeps its mark and no other row gets
  // one.
  QApplication::sendEvent(rows, &down);
  EXPECT_EQ(rows->currentRow(), 5);
  EXPECT_FALSE(rows->item(4)->isSelected());
  EXPECT_EQ(rows->selectedItems().size(), 1);
  QKeyEvent ctrlUp(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
  QApplication::sendEvent(rows, &ctrlUp);
  // Going up toggles in the same order: row 5, where the caret stood, is marked and not the row it
  // moves to.
  EXPECT_TRUE(rows->item(5)->isSelected());
}

TEST(QrPageSetup, PaperPreviewAndOrderPictures) {
  Opened o(NewReport());
  // Green serves as a background that the preview does not use, so untouched pixels can be told
  // from painted ones.
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::green);
  {
    // The painter lives in its own block so that it has finished with the image before pixels are
    // read.
    QPainter p(&image);
    o.dlg.DrawPreview(p, QRect(20, 20, 150, 150));
  }
  // Portrait A4 spans the height of the 146-pixel work area.
  const double s = 146.0 / 2970;
  const int cx = (22 + 168) / 2, cy = (22 + 168) / 2;
  // 95 - 51.6 = 43.4, cut to 43, so the frame is expected at pixel 42 and the white paper at 44.
  const int left = int(cx - s * 2100 / 2);
  EXPECT_EQ(image.pixelColor(left - 1, cy), QColor(Qt::black));  // the paper's frame
  EXPECT_EQ(image.pixelColor(left + 1, cy - 60), QColor(Qt::white));
  // The left margin lies 200 in from the edge, which is 850 left of the centre line: 95 - 41.8 =
  // 53.2, so pixel 53.
  EXPECT_EQ(image.pixelColor(int(cx - s * (1050 - 200)), cy + 30), QColor(Qt::black));  // left margin line
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::green));  // outside the frame
  // No paper: nothing drawn.
  o.Type(Dlg::IDC_PAPER_WIDTH, "0");
  o.Type(Dlg::IDC_PAPER_LENGTH, "0");
  image.fill(Qt::green);
  {
    QPainter p(&image);
    o.dlg.DrawPreview(p, QRect(20, 20, 150, 150));
  }
  EXPECT_EQ(image.pixelColor(cx, cy), QColor(Qt::green));

  const QImage rowsFirst = Dlg::OrderPicture(false).toImage();
  const QImage colsFirst = Dlg::OrderPicture(true).toImage();
  EXPECT_EQ(rowsFirst.size(), QSize(71, 47));
  // Same size but different content, so the picture shows which order is chosen.
  EXPECT_NE(rowsFirst, colsFirst);
}

// The command on a report window: OK stores, Cancel leaves the report.
TEST(QrPageSetup, OkStoresWithTheLandscapeSwapAndCountsEveryTime) {
  qrtest::SheetWindow window;
  CKvqrDoc* doc = window.doc;
  CKvqrView& view = window.view;
  doc->m_qrData = NewReport();
  // Flag 2 is landscape, and the report keeps its paper already turned, 2970 wide. The dialog
  // works on the upright sheet, so the sides are swapped on the way in and again when OK stores.
  doc->m_qrData.m_nPrintFlags = 2;
  doc->m_qrData.m_sizePaper = {2970, 2100};
  doc->m_bReadOnly = true;  // a read-only report is set up as well
  QString width;
  // Replaces the modal run with the steps of a user who opens the dialog and presses OK without
  // any change.
  Dlg::s_runHook = [&](Dlg& dlg) {
    dlg.OnInitDialog();
    width = dlg.Text(Dlg::IDC_PAPER_WIDTH);
    return dlg.CheckAndApply() ? IDOK : IDCANCEL;
  };
  EXPECT_EQ(view.OnPageSetup(), IDOK);
  EXPECT_EQ(width, "210.00");  // as fed
  EXPECT_EQ(doc->m_qrData.m_sizePaper, (KvqrSize{2970, 2100}));
  // Counts each OK, even one that leaves every setting the same; the menu command below raises it
  // to 2 through the same hook.
  EXPECT_EQ(doc->m_nChanges[8], 1);
  EXPECT_TRUE(view.OnCmdMsg(57605));
  EXPECT_EQ(doc->m_nChanges[8], 2);

  Dlg::s_runHook = [&](Dlg& dlg) {
    dlg.OnInitDialog();
    // Switched first, so that the 2.5 typed next means centimetres and is stored as 250.
    dlg.OnCentimetres();
    dlg.SetText(Dlg::IDC_LEFT, "2.5");
    dlg.UpdateData(false);
    // Orientation and order are read at OK.
    for (auto* b : dlg.findChildren<QRadioButton*>())
      if (b->text() == "纵向(正常)" || b->text() == "先栏后行") b->setChecked(true);
    return dlg.CheckAndApply() ? IDOK : IDCANCEL;
  };
  EXPECT_EQ(view.OnPageSetup(), IDOK);
  // Portrait was chosen, so the upright paper is stored without the swap.
  EXPECT_EQ(doc->m_qrData.m_sizePaper, (KvqrSize{2100, 2970}));
  EXPECT_EQ(doc->m_qrData.m_rectBound.left, 250);
  // The landscape flag 2 is gone and 1, for columns before rows, is set.
  EXPECT_EQ(doc->m_qrData.m_nPrintFlags, 1);

  // Types a new margin but answers Cancel, so neither the report nor the change count may move.
  Dlg::s_runHook = [&](Dlg& dlg) {
    dlg.OnInitDialog();
    dlg.SetText(Dlg::IDC_LEFT, "9.9");
    dlg.UpdateData(false);
    return IDCANCEL;
  };
  EXPECT_EQ(view.OnPageSetup(), IDCANCEL);
  EXPECT_EQ(doc->m_qrData.m_rectBound.left, 250);
  EXPECT_EQ(doc->m_nChanges[8], 3);
  // The hook is static while the lambdas refer to locals of this test, so it must not stay
  // installed after the end.
  Dlg::s_runHook = nullptr;
}

}  // namespace

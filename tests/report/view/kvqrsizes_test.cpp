// Row heights and column widths: the sizes of a selection, sizes dragged in
// pixels, the size dialog's fields, steps and checks, and command 43305
// with its undo record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "framework/kvbeep.h"
#include "framework/kvmessagebox.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrsizedlg.h"
#include "report/view/kvqrview.h"
#include "report/view/qrselection.h"
#include "report/view/sheetfixture.h"

namespace {

using Dlg = CKvqrCellSizeDlg;

using qrtest::FillSheet;
using qrtest::SelectArea;

// GetSelectionSizes answers the area the size dialog starts with, one width and one height, and a
// flag for each telling whether all the selected columns or rows share that size.
TEST(QrSizes, TheSizesOfTheSelection) {
  CKvqrDoc doc;
  CKvqrData& d = doc.m_qrData;
  FillSheet(d, 6, 8);
  // One odd column and one odd row are enough to clear a flag. Columns 1-3 measure 300, 250, 300,
  // so the width answered is that of the first column and its flag is false.
  d.m_arColWidth[2] = 250;
  d.m_arRowHeight[6] = 90;
  struct Case {
    int mode, c0, r0, c1, r1;
    KvqrRect area;
    int width, height;
    bool widths, heights;
  } cases[] = {
      {0, 4, 4, 4, 4, {2, 3, 2, 3}, 250, 70, true, true},   // the current cell (2, 3)
      {2, 3, 5, 1, 2, {1, 2, 3, 5}, 300, 70, false, true},  // normalised; column 2 differs
      {2, 3, 0, 3, 7, {3, 0, 3, 7}, 300, 70, true, false},  // row 6 differs
      {1, 0, 0, 5, 5, {2, 3, 2, 3}, 250, 70, true, true},   // text selection: the current cell
  };
  for (const Case& c : cases) {
    SelectArea(d, c.c0, c.r0, c.c1, c.r1);
    d.m_nSelMode = c.mode;
    // The current cell is set after SelectArea and lies away from the corners of the first and
    // last case. Their answer (2, 3) can therefore only come from the current cell, not from the
    // selection corners.
    d.m_nCurCol = 2;
    d.m_nCurRow = 3;
    KvqrRect area;
    KvqrSize size;
    bool widths = false, heights = false;
    doc.GetSelectionSizes(area, size, widths, heights);
    EXPECT_EQ(area, c.area) << c.mode << c.c0;
    EXPECT_EQ(size.cx, c.width);
    EXPECT_EQ(size.cy, c.height);
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(heights, c.heights);
  }
}

TEST(QrSizes, SettingSizesAndPixels) {
  CKvqrDoc doc;
  CKvqrData& d = doc.m_qrData;
  FillSheet(d, 4, 4);
  // The two flags choose what is written. The height 66 is passed along but must leave the rows at
  // 70, because only the width flag is set.
  doc.SetSizes({3, 3, 1, 1}, 55, 66, true, false);  // corners in any order
  EXPECT_EQ(d.m_arColWidth, (QList<int>{300, 55, 55, 55}));
  EXPECT_EQ(d.m_arRowHeight, (QList<int>{70, 70, 70, 70}));
  // Row 5 of a four-row list is set, so the list grows to six entries and the skipped row 4 gets
  // 0.
  doc.SetSizes({0, 5, 0, 5}, 0, 0, false, true);  // past the end: the list grows
  EXPECT_EQ(d.m_arRowHeight, (QList<int>{70, 70, 70, 70, 0, 0}));
  // Pixels back to tenths of a millimetre, cut toward zero, at the zoom.
  struct Case {
    // The zoom is taken out before the cut. At 100 a pixel is about 2.64 tenths, so 26 pixels give
    // 68.6, cut to 68. At 50 the 56 pixels count as 112 and give 295; at 200 the 10 pixels count
    // as 5 and give 13.
    int zoom, pixels, tenths;
  } cases[] = {{100, 113, 298}, {100, 26, 68}, {50, 56, 295}, {200, 10, 13}, {100, 0, 0},
               // Never longer than a report may hold, however far the border went.
               {25, 16000, CKvqrData::kMaxLength}};
  for (const Case& c : cases) {
    d.m_nZoom = c.zoom;
    doc.SetColWidthFromPixels(0, c.pixels);
    doc.SetRowHeightFromPixels(0, c.pixels);
    EXPECT_EQ(d.m_arColWidth[0], c.tenths) << c.zoom << " " << c.pixels;
    EXPECT_EQ(d.m_arRowHeight[0], c.tenths);
  }
}

// The dragged size spreads only if the selection is a single area, covers the table fully in the
// other direction and contains the dragged row or column. Otherwise SetSelectedSizesFromPixels
// changes nothing, not even the dragged line itself.
TEST(QrSizes, ADraggedSizeGoesToEveryWholeRowOrColumnSelected) {
  CKvqrDoc doc;
  CKvqrData& d = doc.m_qrData;
  FillSheet(d, 4, 6);
  struct Case {
    int c0, r0, c1, r1;
    // One of the two is the line whose border was dragged; -1 marks the direction that was not
    // dragged.
    int col, row;
    bool extraArea;
    QList<int> heights;
    QList<int> widths;
  } cases[] = {
      {3, 4, 0, 2, -1, 3, false, {70, 70, 26, 26, 26, 70}, {300, 300, 300, 300}},  // rows 2-4 from the bottom up
      {0, 2, 3, 4, -1, 5, false, {70, 70, 70, 70, 70, 70}, {300, 300, 300, 300}},  // the row is not selected
      {0, 2, 2, 4, -1, 3, false, {70, 70, 70, 70, 70, 70}, {300, 300, 300, 300}},  // not every column
      {0, 2, 3, 4, -1, 3, true, {70, 70, 70, 70, 70, 70}, {300, 300, 300, 300}},   // further areas
      {2, 5, 1, 0, 1, -1, false, {70, 70, 70, 70, 70, 70}, {300, 26, 26, 300}},    // columns 1-2
  };
  for (const Case& c : cases) {
    // The table is filled anew for each case, since a case that applies leaves its 26s behind and
    // the expected lists start from 70 and 300.
    FillSheet(d, 4, 6);
    SelectArea(d, c.c0, c.r0, c.c1, c.r1);
    if (c.extraArea) d.m_arSelAreas.append({0, 0, 0, 0});
    doc.SetSelectedSizesFromPixels(c.col, c.row, 10);
    EXPECT_EQ(d.m_arRowHeight, c.heights) << c.c0 << c.r0 << c.c1 << c.r1;
    EXPECT_EQ(d.m_arColWidth, c.widths);
  }
}

// A dialog as the command opens it, for a 10 x 30 table.
struct DlgFixture {
  Dlg dlg;
  // The members must be set before OnInitDialog, which fills and enables the fields from them. The
  // area counts from 0, while the fields show rows from 1 and columns as letters.
  DlgFixture(KvqrRect area, int width, int height, bool widths, bool heights) {
    dlg.m_rcArea = area;
    dlg.m_nWidth = width;
    dlg.m_nHeight = height;
    dlg.m_bApplyWidth = widths;
    dlg.m_bApplyHeight = heights;
    dlg.m_nRows = 30;
    dlg.m_nCols = 10;
    dlg.m_arHeights = QList<int>(30, 70);
    dlg.m_arWidths = QList<int>(10, 300);
    // With these five rows counted, the height total would be 71.0 cm instead of 21.0.
    dlg.m_arHeights.append(QList<int>(5, 1000));  // beyond the table: not counted
    dlg.OnInitDialog();
  }
  QString T(int id) { return dlg.GetFieldText(id); }
  bool On(int id) { return dlg.IsFieldEnabled(id); }
};

TEST(QrSizeDialog, TheFourCasesOfUniformSizes) {
  const int rowIds[] = {Dlg::IDC_START_ROW, Dlg::IDC_END_ROW, Dlg::IDC_ROW_HEIGHT};
  const int colIds[] = {Dlg::IDC_START_COL, Dlg::IDC_END_COL, Dlg::IDC_COL_WIDTH};
  struct Case {
    bool widths, heights;
    QStringList rowTexts, colTexts;
  } cases[] = {
      {false, false, {"", "", ""}, {"", "", ""}},
      {true, false, {"", "", "8.0"}, {"B", "D", "30.0"}},
      {false, true, {"3", "5", "7.0"}, {"", "", "20.0"}},
      {true, true, {"3", "5", "7.0"}, {"B", "D", "30.0"}},
  };
  for (const Case& c : cases) {
    DlgFixture f({1, 2, 3, 4}, 300, 70, c.widths, c.heights);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(f.T(rowIds[i]), c.rowTexts[i]) << c.widths << c.heights << i;
      EXPECT_EQ(f.T(colIds[i]), c.colTexts[i]) << c.widths << c.heights << i;
      EXPECT_EQ(f.On(rowIds[i]), c.heights);
      EXPECT_EQ(f.On(colIds[i]), c.widths);
    }
    EXPECT_EQ(f.dlg.m_bKeepHeight, !c.heights);
    EXPECT_EQ(f.dlg.m_bKeepWidth, !c.widths);
    // Counts and totals are those of the whole table.
    EXPECT_EQ(f.dlg.GetLabelText(Dlg::IDC_ROW_COUNT), "30 行");
    EXPECT_EQ(f.dlg.GetLabelText(Dlg::IDC_COL_COUNT), "10 栏");
    // 30 rows of 70 tenths are 2100 tenths of a millimetre, which is 21.0 cm; 10 columns of 300
    // make 30.0 cm.
    EXPECT_EQ(f.dlg.GetLabelText(Dlg::IDC_HEIGHT_TOTAL), "21.0厘米");
    EXPECT_EQ(f.dlg.GetLabelText(Dlg::IDC_WIDTH_TOTAL), "30.0厘米");
  }
}

TEST(QrSizeDialog, TheKeepBoxesSwitchTheirPart) {
  DlgFixture f({1, 2, 3, 4}, 300, 70, true, false);
  f.dlg.SetFieldText(Dlg::IDC_COL_WIDTH, "12.5");  // typed before the switch: kept
  // The handler flips the flag itself, so calling it stands for a click on the box. Switching the
  // rows on fills their fields from the area and m_nHeight, hence 7.0, and must not refill the
  // column fields.
  f.dlg.OnKeepHeight();
  EXPECT_FALSE(f.dlg.m_bKeepHeight);
  EXPECT_EQ(f.T(Dlg::IDC_START_ROW), "3");
  EXPECT_EQ(f.T(Dlg::IDC_ROW_HEIGHT), "7.0");
  EXPECT_TRUE(f.On(Dlg::IDC_END_ROW));
  EXPECT_EQ(f.T(Dlg::IDC_COL_WIDTH), "12.5");
  f.dlg.OnKeepWidth();
  EXPECT_TRUE(f.dlg.m_bKeepWidth);
  EXPECT_EQ(f.T(Dlg::IDC_START_COL), "");
  EXPECT_FALSE(f.On(Dlg::IDC_COL_WIDTH));
}

// A step is 0.1 mm in a size field, one row in a row field and one letter in a column field. Sizes
// run from 0.0 to 200.0, rows from 1 to 30 and columns from A to J. A step that would leave the
// range keeps the text and beeps once.
TEST(QrSizeDialog, StepsStopAtTheirLimits) {
  int beeps = 0;
  KvBeepHook old = KvSetBeepHook([&beeps] { ++beeps; });
  DlgFixture f({0, 0, 9, 29}, 300, 70, true, true);
  struct Case {
    int id;
    QString start;
    int steps;
    QString want;  // "" when refused
  } cases[] = {
      {Dlg::IDC_ROW_HEIGHT, "199.9", 1, "200.0"},
      {Dlg::IDC_ROW_HEIGHT, "200.0", 1, ""},
      {Dlg::IDC_ROW_HEIGHT, "0.1", -1, "0.0"},
      {Dlg::IDC_ROW_HEIGHT, "0.0", -1, ""},
      {Dlg::IDC_COL_WIDTH, "7.0", 1, "7.1"},
      {Dlg::IDC_START_ROW, "29", 1, "30"},
      {Dlg::IDC_END_ROW, "30", 1, ""},
      {Dlg::IDC_START_ROW, "2", -1, "1"},
      {Dlg::IDC_START_ROW, "1", -1, ""},
      {Dlg::IDC_START_COL, "Z", 1, ""},   // Z is past the tenth column
      {Dlg::IDC_END_COL, "I", 1, "J"},
      {Dlg::IDC_END_COL, "J", 1, ""},
      {Dlg::IDC_START_COL, "B", -1, "A"},
      {Dlg::IDC_START_COL, "A", -1, ""},
  };
  for (const Case& c : cases) {
    f.dlg.SetFieldText(c.id, c.start);
    // The counter runs on through the whole test, so each check compares it with its value just
    // before the action.
    const int before = beeps;
    f.dlg.OnStep(c.id, c.steps);
    EXPECT_EQ(f.T(c.id), c.want.isEmpty() ? c.start : c.want) << c.id << " " << c.start.toStdString();
    EXPECT_EQ(beeps - before, c.want.isEmpty() ? 1 : 0) << c.id << " " << c.start.toStdString();
  }
  // Leaving a field out of range only beeps.
  f.dlg.SetFieldText(Dlg::IDC_ROW_HEIGHT, "200.5");
  int before = beeps;
  EXPECT_FALSE(f.dlg.CheckField(Dlg::IDC_ROW_HEIGHT));
  EXPECT_EQ(f.T(Dlg::IDC_ROW_HEIGHT), "200.5");
  EXPECT_EQ(beeps - before, 1);
  // Row 31 and column K, the eleventh, are each one past the end of the 10 x 30 table.
  f.dlg.SetFieldText(Dlg::IDC_END_ROW, "31");
  EXPECT_FALSE(f.dlg.CheckField(Dlg::IDC_END_ROW));
  f.dlg.SetFieldText(Dlg::IDC_END_COL, "K");
  EXPECT_FALSE(f.dlg.CheckField(Dlg::IDC_END_COL));
  f.dlg.SetFieldText(Dlg::IDC_END_COL, "J");
  before = beeps;
  EXPECT_TRUE(f.dlg.CheckField(Dlg::IDC_END_COL));
  EXPECT_EQ(beeps, before);
  // The check runs when the field loses the focus.
  f.dlg.show();
  f.dlg.activateWindow();
  // Qt gives a widget the keyboard focus only in an active window, so without this wait the focus
  // changes below would send no focus events.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.dlg));
  f.dlg.SetFieldText(Dlg::IDC_ROW_HEIGHT, "250");
  f.dlg.GetDlgItem(Dlg::IDC_ROW_HEIGHT)->setFocus();
  QApplication::processEvents();
  // The count is taken after the height field has received the focus, so only the beep caused by
  // leaving it is measured.
  before = beeps;
  f.dlg.GetDlgItem(Dlg::IDC_COL_WIDTH)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(beeps - before, 1);
  f.dlg.hide();
  KvSetBeepHook(old);
}

// Rows are checked first, then columns, then the sizes, and the first failure decides both the
// message and the field to focus. A kept part is skipped whatever its fields hold, as with Z, Z
// and 999 beside the wrong rows. The size message names both sizes when both parts apply,
// otherwise only the one that does.
TEST(QrSizeDialog, TheChecksOfOk) {
  struct Case {
    bool keepHeight, keepWidth;
    QString startRow, endRow, height, startCol, endCol, width;
    QString message;
    int focus;
  } cases[] = {
      {false, false, "5", "3", "7.0", "A", "B", "20.0", "开始行或终止行不合理！", Dlg::IDC_START_ROW},
      {false, false, "1", "31", "7.0", "A", "B", "20.0", "开始行或终止行不合理！", Dlg::IDC_START_ROW},
      {false, false, "1", "3", "7.0", "A", "K", "20.0", "开始栏或终止栏不合理！", Dlg::IDC_START_COL},
      {false, false, "1", "3", "7.0", "", "B", "20.0", "开始栏或终止栏不合理！", Dlg::IDC_START_COL},
      {false, false, "1", "3", "7.0", "A", "B", "200.1", "行高或栏宽不合理！", Dlg::IDC_COL_WIDTH},
      {false, false, "1", "3", "200.1", "A", "B", "20.0", "行高或栏宽不合理！", Dlg::IDC_ROW_HEIGHT},
      {true, false, "", "", "", "A", "B", "200.1", "栏宽不合理！", Dlg::IDC_COL_WIDTH},
      {false, true, "1", "3", "-1", "", "", "", "行高不合理！", Dlg::IDC_ROW_HEIGHT},
      {true, false, "", "", "", "A", "K", "20.0", "开始栏或终止栏不合理！", Dlg::IDC_START_COL},
      {false, true, "2", "1", "7.0", "Z", "Z", "999", "开始行或终止行不合理！", Dlg::IDC_START_ROW},
      {false, false, "1", "30", "0", "A", "J", "200.0", "", 0},  // a height of 0 is allowed
      {true, true, "x", "", "", "", "", "", "", 0},               // nothing applies: OK at once
  };
  for (const Case& c : cases) {
    // Both parts start switched on, so one call of a keep handler is enough to switch a part off.
    DlgFixture f({0, 0, 0, 0}, 300, 70, true, true);
    if (c.keepHeight) f.dlg.OnKeepHeight();
    if (c.keepWidth) f.dlg.OnKeepWidth();
    const QString texts[6] = {c.startRow, c.endRow, c.height, c.startCol, c.endCol, c.width};
    const int ids[6] = {Dlg::IDC_START_ROW, Dlg::IDC_END_ROW, Dlg::IDC_ROW_HEIGHT,
                        Dlg::IDC_START_COL, Dlg::IDC_END_COL, Dlg::IDC_COL_WIDTH};
    for (int i = 0; i < 6; ++i) f.dlg.SetFieldText(ids[i], texts[i]);
    f.dlg.UpdateData(true);
    f.dlg.ReadValues();
    // Starting from -1 shows that CheckValues writes the focus on success too, where it must be 0.
    int focus = -1;
    EXPECT_EQ(f.dlg.CheckValues(&focus), c.message) << c.startRow.toStdString() << c.width.toStdString();
    EXPECT_EQ(focus, c.focus);
  }
  // OK shows the message and keeps the dialog open; 12.35 mm is 123.
  QStringList shown;
  // The handler collects the text and answers at once, so no box waits for a user.
  KvMessageBoxHandler old = KvSetMessageBoxHandler([&shown](const KvMessageBoxCall& call) {
    shown << call.text;
    return int(KVID_OK);
  });
  DlgFixture f({0, 2, 0, 4}, 300, 70, true, true);
  // The area starts at row 3, so an end row of 1 puts the range in the wrong order.
  f.dlg.SetFieldText(Dlg::IDC_END_ROW, "1");
  f.dlg.setResult(0);
  f.dlg.OnOK();
  EXPECT_EQ(shown, QStringList{"开始行或终止行不合理！"});
  EXPECT_EQ(f.dlg.result(), 0);
  f.dlg.SetFieldText(Dlg::IDC_END_ROW, "5");
  f.dlg.SetFieldText(Dlg::IDC_ROW_HEIGHT, "12.35");
  f.dlg.OnOK();
  EXPECT_EQ(f.dlg.result(), int(IDOK));
  EXPECT_EQ(f.dlg.m_nHeight, 123);
  // The typed rows 3 to 5 come back as 2 to 4, counted from 0 again.
  EXPECT_EQ(f.dlg.m_rcArea, (KvqrRect{0, 2, 0, 4}));
  // The handler refers to the local list, so the former one is put back before that list goes
  // away.
  KvSetMessageBoxHandler(old);
}

// Laid out in a window that is never shown.
struct ViewFixture : qrtest::SheetWindow {
  ViewFixture() : SheetWindow(10, 30) { Show(kWindow, false); }
  // The hook is static and would outlive the test, along with its references to the test's locals.
  ~ViewFixture() { CKvqrCellSizeDlg::s_runHook = nullptr; }
};

TEST(QrSizeCommand, RowsThreeToFiveTakeTheTypedHeightWithOneUndoRecord) {
  ViewFixture f;
  CKvqrData& d = f.doc->m_qrData;
  SelectArea(d, 0, 2, 9, 4);
  QString shownHeight;
  // The hook takes the place of the user: it edits the opened dialog, presses OK and hands back
  // the result the command acts on.
  CKvqrCellSizeDlg::s_runHook = [&shownHeight](Dlg& dlg) {
    shownHeight = dlg.GetFieldText(Dlg::IDC_ROW_HEIGHT);
    dlg.SetFieldText(Dlg::IDC_ROW_HEIGHT, "12.35");
    dlg.OnOK();
    return dlg.result();
  };
  f.view.OnRowColSize();
  EXPECT_EQ(shownHeight, "7.0");
  // The slice includes rows 1 and 5, the neighbours on both sides, which must stay at 70.
  EXPECT_EQ(d.m_arRowHeight.mid(1, 5), (QList<int>{70, 123, 123, 123, 70}));
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack[0].nKind, UNDO_SIZES);
  // Each line holds 1 for a row height, the row counted from 0 and the old height. All three rows
  // share one record, so a single undo restores them.
  EXPECT_EQ(f.doc->m_undoStack[0].text, "1 2 70\n1 3 70\n1 4 70\n");
  EXPECT_EQ(f.view.Geometry().RowHeight(2), 46);  // the panes took the new sizes

  // The range can be changed in the dialog, whatever the selection.
  CKvqrCellSizeDlg::s_runHook = [](Dlg& dlg) {
    dlg.SetFieldText(Dlg::IDC_START_COL, "A");
    dlg.SetFieldText(Dlg::IDC_END_COL, "D");
    dlg.SetFieldText(Dlg::IDC_COL_WIDTH, "20.0");
    dlg.OnOK();
    return dlg.result();
  };
  f.view.OnRowColSize();
  // A to D are columns 0 to 3, so column 4 keeps its 300 although the selection spans all ten
  // columns.
  EXPECT_EQ(d.m_arColWidth.mid(0, 5), (QList<int>{200, 200, 200, 200, 300}));
  EXPECT_EQ(f.doc->m_undoStack.size(), 2);
  // Undo brings the widths back.
  f.view.OnEditUndo();
  EXPECT_EQ(d.m_arColWidth.mid(0, 5), (QList<int>{300, 300, 300, 300, 300}));
}

// Two ways out must leave sizes and undo stack alone: a cancel after a height was typed, and an OK
// with both parts kept, which closes the dialog normally but has nothing to apply.
TEST(QrSizeCommand, CancelAndBothKeptChangeNothing) {
  ViewFixture f;
  CKvqrData& d = f.doc->m_qrData;
  // This is a copy, not a reference, so it still holds the old sizes after both commands have run.
  const CKvqrData before = d;
  CKvqrCellSizeDlg::s_runHook = [](Dlg& dlg) {
    dlg.SetFieldText(Dlg::IDC_ROW_HEIGHT, "50.0");
    return int(IDCANCEL);
  };
  f.view.OnRowColSize();
  CKvqrCellSizeDlg::s_runHook = [](Dlg& dlg) {
    dlg.OnKeepHeight();
    dlg.OnKeepWidth();
    dlg.OnOK();
    return dlg.result();
  };
  f.view.OnRowColSize();
  EXPECT_EQ(d.m_arRowHeight, before.m_arRowHeight);
  EXPECT_EQ(d.m_arColWidth, before.m_arColWidth);
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());
}

}  // namespace

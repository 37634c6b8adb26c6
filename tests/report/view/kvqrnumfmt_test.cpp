// Number formats: how a cell shows its number, reading and writing the
// formats of the selection with their undo records, and the number-format
// dialog with its spins and preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "framework/kvbeep.h"
#include "report/data/qrfixture.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrnumfmtdlg.h"
#include "report/view/kvqrview.h"
#include "report/view/qrselection.h"
#include "report/view/sheetfixture.h"
#include "res/kvresid.h"

namespace {

// Shared set-up for the number-format tests: a report of 6 rows and 5 columns in d. The dialog's
// run hook is static, so the destructor clears it; otherwise a lambda from one test would still be
// installed for the next.
struct NumFixture : qrtest::SheetWindow {
  NumFixture() { d = qrtest::MakeTable(6, 5); }
  ~NumFixture() { CKvqrNumFormatDlg::s_runHook = nullptr; }
  // Takes the column first, then the row, while the list is stored row by row. With 5 columns,
  // Format(4, 5) is entry 5 * 5 + 4 = 29, the last one. The reference allows a test to write the
  // format directly, without an undo record.
  KvqrPair& Format(int c, int r) { return d.m_arNumFormat[r * d.m_nColNum + c]; }
  void Area(int c0, int r0, int c1, int r1) { qrtest::SelectArea(d, c0, r0, c1, r1); }
};

TEST(QrNumFormat, HowACellShowsItsNumber) {
  // Formats are pairs of minimum and maximum decimals, and {-1, 0} means text. Under a numeric
  // format, text that is no number stays as it is and a zero shows blank, even one that only
  // arises by rounding: 0.001 with at most 2 decimals. The control codes before a number are kept
  // and only the rest is formatted; the literal is split there because the hex escape would
  // otherwise swallow the digits after it.
  const struct {
    const char* text;
    KvqrPair format;
    const char* shown;
  } cases[] = {
      {"1234.5", {2, 2}, "1,234.50"},   {"1234.5", {-1, 0}, "1234.5"}, {"1234.5", {0, 6}, "1,234.5"},
      {"12a4", {2, 2}, "12a4"},         {"12a4", {0, 6}, "12a4"},      {"0", {2, 2}, ""},
      {"0.001", {0, 2}, ""},            {"0", {-1, 0}, "0"},           {"-1234567.126", {0, 2}, "-1,234,567.13"},
      {"\x1bG\x1bP20\x1c" "1234.5", {2, 2}, "\x1bG\x1bP20\x1c" "1,234.50"},
  };
  for (const auto& t : cases) {
    NumFixture f;
    f.d.m_arCell[0] = QString::fromUtf8(t.text);
    f.Format(0, 0) = t.format;
    EXPECT_EQ(f.doc->GetCellDisplayText(0, 0, true, true), QString::fromUtf8(t.shown)) << t.text;
    EXPECT_EQ(f.d.m_arCell[0], QString::fromUtf8(t.text));  // only the display changes
  }
}

TEST(QrNumFormat, ReadingAndWritingTheSelection) {
  NumFixture f;
  f.Area(1, 1, 2, 2);
  bool uniform = false;
  EXPECT_EQ(f.doc->GetSelectionNumFormat(&uniform), (KvqrPair{2, 2}));
  EXPECT_TRUE(uniform);
  f.Format(4, 5) = {0, 6};
  // The extra area covers columns 3 to 4 and rows 4 to 5, so it includes the one cell set to {0,
  // 6}. The format returned still comes from the current area, and the odd cell only clears the
  // uniform flag.
  f.d.m_arSelAreas = {KvqrRect{3, 4, 4, 5}};
  EXPECT_EQ(f.doc->GetSelectionNumFormat(&uniform), (KvqrPair{2, 2}));
  EXPECT_FALSE(uniform);

  // Further areas first, then the current one; one line per changed cell.
  const QString text = f.doc->ApplyNumFormat(0, 6, true);
  // Each line holds column, row and the old minimum and maximum. Cell 4 5 already has {0, 6} and
  // gets no line, so the two areas of four cells give seven lines.
  EXPECT_EQ(text, QStringLiteral("3 4 2 2\n4 4 2 2\n3 5 2 2\n1 1 2 2\n2 1 2 2\n1 2 2 2\n2 2 2 2\n"));
  EXPECT_EQ(f.Format(2, 2), (KvqrPair{0, 6}));
  EXPECT_EQ(f.Format(0, 0), (KvqrPair{2, 2}));
  EXPECT_TRUE(f.doc->ApplyNumFormat(0, 6, true).isEmpty());
  // With false as the third argument nothing is written, although {-1, 0} differs from what the
  // cells hold. The check of Format(2, 2) at the end covers this call and the read-only one.
  EXPECT_TRUE(f.doc->ApplyNumFormat(-1, 0, false).isEmpty());
  f.doc->m_bReadOnly = true;
  EXPECT_TRUE(f.doc->ApplyNumFormat(-1, 0, true).isEmpty());
  EXPECT_EQ(f.Format(2, 2), (KvqrPair{0, 6}));
}

TEST(QrNumFormat, TheCommandWithItsUndoAndRedo) {
  NumFixture f;
  f.Area(0, 0, 1, 1);
  f.Format(1, 1) = {-1, 0};  // already text
  f.Format(0, 0) = {-1, 0};
  // The current cell's format is text: the dialog opens on 文字型; the
  // selection is mixed, so 保持原状 is ticked and OK changes nothing.
  CKvqrNumFormatDlg::s_runHook = [](CKvqrNumFormatDlg& dlg) {
    dlg.OnInitDialog();
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dlg.GetDlgItem(CKvqrNumFormatDlg::kKeepId))->isChecked());
    // Text has no decimals, so the field stays empty and both spins are disabled.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(dlg.GetDlgItem(CKvqrNumFormatDlg::kMinFieldId))->text().isEmpty());
    EXPECT_FALSE(dlg.GetDlgItem(CKvqrNumFormatDlg::kMinSpinId)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(CKvqrNumFormatDlg::kMaxSpinId)->isEnabled());
    dlg.OnOK();
    return dlg.result();
  };
  f.view.OnCmdMsg(43318);
  // This cell differs from the marked text format, so it would have changed if the ticked box had
  // not held the write back.
  EXPECT_EQ(f.Format(0, 1), (KvqrPair{2, 2}));
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());

  // Clearing 保持原状 with 文字型 marked writes text into the cells that differ.
  CKvqrNumFormatDlg::s_runHook = [](CKvqrNumFormatDlg& dlg) {
    dlg.OnInitDialog();
    qobject_cast<QCheckBox*>(dlg.GetDlgItem(CKvqrNumFormatDlg::kKeepId))->click();
    EXPECT_FALSE(dlg.m_bKeep);
    dlg.OnOK();
    EXPECT_EQ(dlg.GetResult(), (KvqrPair{-1, 0}));
    return dlg.result();
  };
  f.view.OnCmdMsg(43318);
  // Entries 0, 1, 5 and 6 are the 2 x 2 selection in a list with 5 columns per row.
  for (int i : {0, 1, 5, 6}) EXPECT_EQ(f.d.m_arNumFormat[i], (KvqrPair{-1, 0})) << i;
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack[0].nKind, UNDO_NUMFORMAT);
  // Only the two cells that were not yet text are recorded, with their old {2, 2}, in row order.
  EXPECT_EQ(f.doc->m_undoStack[0].text, QStringLiteral("1 0 2 2\n0 1 2 2\n"));

  // Applying the format every selected cell has records nothing.
  CKvqrNumFormatDlg::s_runHook = [](CKvqrNumFormatDlg& dlg) {
    dlg.OnInitDialog();
    // All four cells are text by now, so the selection is uniform and the box starts unticked.
    EXPECT_FALSE(dlg.m_bKeep);
    dlg.OnOK();
    return dlg.result();
  };
  f.view.OnCmdMsg(43318);
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);

  // True undoes and false redoes. Cell 0 0 was text before the command and is not in the record,
  // so undo must leave it alone.
  ASSERT_TRUE(f.doc->UndoStep(true));
  EXPECT_EQ(f.Format(1, 0), (KvqrPair{2, 2}));
  EXPECT_EQ(f.Format(0, 1), (KvqrPair{2, 2}));
  EXPECT_EQ(f.Format(0, 0), (KvqrPair{-1, 0}));
  ASSERT_TRUE(f.doc->UndoStep(false));
  EXPECT_EQ(f.Format(1, 0), (KvqrPair{-1, 0}));
  EXPECT_EQ(f.Format(0, 1), (KvqrPair{-1, 0}));

  // A line naming only its cell restores the default format.
  f.doc->ApplyNumFormatUndoText(QStringLiteral("1 0\n"));
  // The redo had just made this cell text, so {2, 2} can only come from the short line.
  EXPECT_EQ(f.Format(1, 0), (KvqrPair{2, 2}));
}

TEST(QrNumFormat, NothingOnAReadOnlyOrEmptyReport) {
  NumFixture f;
  int runs = 0;
  // Counts how often the dialog would run; the command has to return before that point in both
  // cases.
  CKvqrNumFormatDlg::s_runHook = [&](CKvqrNumFormatDlg&) {
    ++runs;
    return int(IDCANCEL);
  };
  f.doc->m_bReadOnly = true;
  f.view.OnNumberFormat();
  // Lifted again so that the second call is stopped by the missing rows alone.
  f.doc->m_bReadOnly = false;
  f.d.m_nRowNum = 0;
  f.view.OnNumberFormat();
  EXPECT_EQ(runs, 0);
}

// ---- The dialog --------------------------------------------------------------------------

TEST(QrNumFormatDlg, SpinsCannotCross) {
  int beeps = 0;
  // The hook refers to the local counter, so the old one is put back before the test returns.
  KvBeepHook old = KvSetBeepHook([&] { ++beeps; });
  // Steps: < 0 up, > 0 down; on the minimum (m) or the maximum (M).
  const struct {
    int min, max;
    char spin;
    int delta;
    int newMin, newMax;
    bool beep;
  } cases[] = {
      {2, 2, 'm', -1, 2, 2, true},  {1, 2, 'm', -1, 2, 2, false}, {0, 2, 'm', 1, 0, 2, true},
      {2, 4, 'm', 1, 1, 4, false},  {2, 2, 'M', 1, 2, 2, true},   {2, 6, 'M', -1, 2, 6, true},
      {2, 3, 'M', 1, 2, 2, false},  {2, 3, 'M', -1, 2, 4, false}, {6, 6, 'm', -1, 6, 6, true},
  };
  for (const auto& t : cases) {
    CKvqrNumFormatDlg dlg(t.min, t.max, true);
    dlg.OnInitDialog();
    beeps = 0;
    if (t.spin == 'm')
      dlg.OnMinSpin(t.delta);
    else
      dlg.OnMaxSpin(t.delta);
    EXPECT_EQ(dlg.GetResult(), (KvqrPair{t.newMin, t.newMax})) << t.min << t.max << t.spin << t.delta;
    EXPECT_EQ(beeps, t.beep ? 1 : 0);
    const QLineEdit* field =
        qobject_cast<QLineEdit*>(dlg.GetDlgItem(t.spin == 'm' ? CKvqrNumFormatDlg::kMinFieldId : CKvqrNumFormatDlg::kMaxFieldId));
    // Holds after a refused step too: the field goes on showing the unchanged value.
    EXPECT_EQ(field->text(), QStringLiteral("%1 位小数").arg(t.spin == 'm' ? t.newMin : t.newMax));
  }
  // The spin button's own arrows: up is one more decimal.
  CKvqrNumFormatDlg dlg(1, 3, true);
  dlg.OnInitDialog();
  static_cast<QSpinBox*>(dlg.GetDlgItem(CKvqrNumFormatDlg::kMinSpinId))->stepUp();
  EXPECT_EQ(dlg.GetResult(), (KvqrPair{2, 3}));
  static_cast<QSpinBox*>(dlg.GetDlgItem(CKvqrNumFormatDlg::kMaxSpinId))->stepDown();
  // The first step takes the maximum from 3 to 2; this one is refused because the minimum is 2 as
  // well.
  static_cast<QSpinBox*>(dlg.GetDlgItem(CKvqrNumFormatDlg::kMaxSpinId))->stepDown();
  EXPECT_EQ(dlg.GetResult(), (KvqrPair{2, 2}));
  KvSetBeepHook(old);
}

TEST(QrNumFormatDlg, PreviewLines) {
  // The samples run from a whole number up to one decimal more than the maximum, which shows the
  // rounding: with {0, 6}, 123.1234567 becomes 123.123457. That wide range leaves out the samples
  // in between.
  const struct {
    int min, max;
    QStringList lines;
  } cases[] = {
      {2, 2, {"123 --> 123.00", "123.12-->123.12", "123.123-->123.12"}},
      {0, 0, {"123 --> 123", "123.1 --> 123"}},
      {0, 1, {"123 --> 123", "123.1-->123.1", "123.12-->123.1"}},
      {1, 2, {"123 --> 123.0", "123.1-->123.1", "123.12-->123.12", "123.123-->123.12"}},
      {1, 3, {"123 --> 123.0", "123.1-->123.1", "123.12-->123.12", "123.123-->123.123", "123.1234-->123.123"}},
      {0, 6, {"123 --> 123", "123.123456-->123.123456", "123.1234567-->123.123457"}},
      {-1, 0, {"晴川宇软件公司"}},
  };
  for (const auto& t : cases) {
    // PreviewLines works from the constructor's values, so the dialog need not be initialised
    // here.
    CKvqrNumFormatDlg dlg(t.min, t.max, true);
    EXPECT_EQ(dlg.PreviewLines(), t.lines) << t.min << t.max;
  }
  // Switching the kind redraws the preview.
  CKvqrNumFormatDlg dlg(2, 2, true);
  dlg.OnInitDialog();
  qobject_cast<QRadioButton*>(dlg.GetDlgItem(CKvqrNumFormatDlg::kTextId))->click();
  EXPECT_EQ(dlg.PreviewLines(), QStringList{"晴川宇软件公司"});
  EXPECT_FALSE(dlg.GetDlgItem(CKvqrNumFormatDlg::kMinSpinId)->isEnabled());
}

// A decimal field takes the focus (and typed digits) while its arrows work;
// for text it passes the focus on.
TEST(QrNumFormatDlg, TheDecimalFieldsTakeTheFocusOnlyWhileTheyCanChange) {
  for (const int min : {2, -1}) {
    CKvqrNumFormatDlg dlg(min, 2, true);
    dlg.show();
    dlg.activateWindow();
    // Qt reports a focus widget only for the active window, so without this wait the checks below
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QWidget* minField = dlg.GetDlgItem(CKvqrNumFormatDlg::kMinFieldId);
    minField->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (min >= 0) {
      EXPECT_EQ(QApplication::focusWidget(), minField);
    } else {
      // The focus must not stop on the other decimal field either, since both are idle for text.
      EXPECT_NE(QApplication::focusWidget(), minField);
      EXPECT_NE(QApplication::focusWidget(), dlg.GetDlgItem(CKvqrNumFormatDlg::kMaxFieldId));
    }
  }
}

}  // namespace

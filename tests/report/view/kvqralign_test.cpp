// Alignment of the selected cells: the toolbar commands, spans and their
// release, the cell-layout dialog, undo records and the shared enabling
// rule of the table commands.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>

#include "report/data/qrfixture.h"
#include "report/view/kvqraligndlg.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "report/view/qrselection.h"
#include "report/view/sheetfixture.h"
#include "res/kvresid.h"

namespace {

struct AlignFixture : qrtest::SheetWindow {
  explicit AlignFixture(int cols = 6, int rows = 8) { d = qrtest::MakeTable(rows, cols); }
  ~AlignFixture() { CKvqrAlignDlg::s_runHook = nullptr; }
  KvqrPair& Align(int c, int r) { return d.m_arAlign[r * d.m_nColNum + c]; }
  KvqrPair& Start(int c, int r) { return d.m_arSpanStart[r * d.m_nColNum + c]; }
  KvqrPair& End(int c, int r) { return d.m_arSpanEnd[r * d.m_nColNum + c]; }
  void Cell(int c, int r) { qrtest::SelectCell(d, c, r); }
  void Area(int c0, int r0, int c1, int r1) { qrtest::SelectArea(d, c0, r0, c1, r1); }
  // Writes a span of code h over columns c0..c1 of row r, as an earlier
  // command would have.
  void SpanRow(int h, int c0, int c1, int r) {
    for (int c = c0; c <= c1; ++c) {
      Align(c, r).first = h;
      Start(c, r).first = c0;
      End(c, r).first = c1;
    }
  }
  bool Checked(int id) {
    CKvCmdUI ui(id);
    view.OnUpdateCmdUI(ui);
    return ui.GetCheck() == 1;
  }
  bool Enabled(int id) {
    CKvCmdUI ui(id);
    view.OnUpdateCmdUI(ui);
    return ui.IsEnabled();
  }
};

TEST(QrAlign, CommandsOnALoneCell) {
  // A lone cell never keeps a span: 跨栏 and 跨行 codes store their plain
  // placement; a code the cell already has changes nothing and records
  // nothing.
  const struct {
    KvqrPair before;
    int code;
    KvqrPair after;
    bool recorded;
  } cases[] = {
      {{0, 0}, 0, {0, 0}, false},  {{0, 0}, 6, {2, 0}, true},  {{0, 0}, 7, {3, 0}, true},
      {{1, 2}, 14, {1, 0}, true},  {{1, 1}, 11, {1, 1}, false}, {{0, 0}, 12, {0, 2}, true},
      {{6, 0}, 6, {2, 0}, true},   {{2, 4}, 10, {2, 0}, true},  {{3, 0}, 1, {1, 0}, true},
  };
  for (const auto& t : cases) {
    AlignFixture f;
    f.Cell(2, 3);
    f.Align(2, 3) = t.before;
    f.view.OnAlign(t.code);
    EXPECT_EQ(f.Align(2, 3), t.after) << t.code;
    EXPECT_EQ(f.Start(2, 3), (KvqrPair{0, 0}));
    ASSERT_EQ(f.doc->m_undoStack.size(), t.recorded ? 1 : 0) << t.code;
    if (t.recorded) EXPECT_EQ(f.doc->m_undoStack[0].nKind, UNDO_ALIGN);
  }
}

TEST(QrAlign, SpanAcrossColumnsOverAnAreaAndItsUndo) {
  AlignFixture f;
  f.Align(2, 3).second = 2;  // a vertical code the command leaves alone
  f.Area(3, 4, 1, 2);        // B3:D5 chosen from its bottom-right corner
  f.view.OnAlign(6);
  for (int r = 2; r <= 4; ++r)
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(f.Align(c, r).first, 6);
      EXPECT_EQ(f.Start(c, r).first, 1);
      EXPECT_EQ(f.End(c, r).first, 3);
    }
  EXPECT_EQ(f.Align(2, 3).second, 2);
  EXPECT_EQ(f.Align(0, 2), (KvqrPair{0, 0}));
  EXPECT_EQ(f.doc->m_nCurHAlign, 6);
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack[0].nKind, UNDO_ALIGN);

  // Now uniform: the same command again changes and records nothing.
  f.view.OnAlign(6);
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);

  ASSERT_TRUE(f.doc->UndoStep(true));
  for (int r = 2; r <= 4; ++r)
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(f.Align(c, r), (KvqrPair{0, c == 2 && r == 3 ? 2 : 0}));
      EXPECT_EQ(f.End(c, r), (KvqrPair{0, 0}));
    }
  ASSERT_TRUE(f.doc->UndoStep(false));
  EXPECT_EQ(f.Align(3, 4).first, 6);
}

TEST(QrAlign, SpanAcrossRowsMakesOneSpanPerColumn) {
  AlignFixture f;
  f.Area(1, 2, 3, 4);
  f.view.OnAlign(14);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(f.Align(c, 3).second, 4);
    EXPECT_EQ(f.Start(c, 3).second, 2);
    EXPECT_EQ(f.End(c, 3).second, 4);
    EXPECT_EQ(f.Start(c, 3).first, 0);  // no span across columns
  }
}

TEST(QrAlign, SeveralAreasRefuseSpans) {
  AlignFixture f;
  f.Area(3, 3, 4, 4);
  f.d.m_arSelAreas = {KvqrRect{0, 0, 1, 1}};
  f.view.OnAlign(6);
  EXPECT_EQ(f.Align(0, 0), (KvqrPair{0, 0}));
  EXPECT_EQ(f.Align(4, 4), (KvqrPair{0, 0}));
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());

  f.view.OnAlign(2);
  for (auto [c, r] : {std::pair{0, 0}, {1, 1}, {3, 3}, {4, 4}}) EXPECT_EQ(f.Align(c, r).first, 2);
  EXPECT_EQ(f.Align(2, 2).first, 0);
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_TRUE(f.doc->GetSelectionAlignment().bMultiArea);
}

TEST(QrAlign, ASpanReachingOutsideTheTargetIsReleasedWhole) {
  // Row 1 holds a span over B..D; vertical spans over rows 1..2 in B..D.
  AlignFixture f;
  f.SpanRow(6, 1, 3, 1);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) {
      f.Align(c, r).second = 4;
      f.Start(c, r).second = 1;
      f.End(c, r).second = 2;
    }
  // 居左 on C2 alone: the whole horizontal span goes, the vertical ones stay.
  f.Cell(2, 1);
  f.view.OnAlign(0);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(f.Align(c, 1), (KvqrPair{0, 4})) << c;
    EXPECT_EQ(f.Start(c, 1), (KvqrPair{0, 1})) << c;
    EXPECT_EQ(f.End(c, 1), (KvqrPair{0, 2})) << c;
  }
  // An area over part of a span: the cells outside it are released too.
  AlignFixture g;
  g.SpanRow(5, 0, 4, 3);
  g.SpanRow(5, 0, 4, 4);
  g.Area(2, 3, 3, 3);
  g.view.OnAlign(6);
  EXPECT_EQ(g.Align(0, 3), (KvqrPair{0, 0}));
  EXPECT_EQ(g.End(4, 3), (KvqrPair{0, 0}));
  EXPECT_EQ(g.Align(2, 3).first, 6);
  EXPECT_EQ(g.Start(3, 3).first, 2);
  EXPECT_EQ(g.End(3, 3).first, 3);
  EXPECT_EQ(g.Align(0, 4).first, 5);  // the span of the next row is its own
  EXPECT_EQ(g.End(0, 4).first, 4);
  // The vertical command leaves horizontal spans alone.
  g.Area(0, 4, 0, 4);
  g.view.OnAlign(12);
  EXPECT_EQ(g.Align(0, 4), (KvqrPair{5, 2}));
  EXPECT_EQ(g.Start(4, 4).first, 0);
}

TEST(QrAlign, ReadingTheSelection) {
  AlignFixture f;
  f.SpanRow(6, 1, 3, 0);
  f.Cell(2, 0);
  CKvqrDoc::AlignState s = f.doc->GetSelectionAlignment();
  EXPECT_EQ(s.codes, (KvqrPair{6, 0}));
  EXPECT_FALSE(s.bUniformH);  // a lone spanning cell never counts as uniform
  EXPECT_TRUE(s.bUniformV);
  f.Area(1, 0, 3, 0);
  s = f.doc->GetSelectionAlignment();
  EXPECT_TRUE(s.bUniformH);  // shared by the whole area it does
  f.Area(0, 0, 3, 0);
  s = f.doc->GetSelectionAlignment();
  EXPECT_EQ(s.codes.first, 0);  // the anchor's
  EXPECT_FALSE(s.bUniformH);
  EXPECT_TRUE(s.bUniformV);
  // Corners beyond the table are cut to it.
  f.Area(1, 0, 50, 90);
  EXPECT_EQ(f.doc->GetSelectionAlignment().codes.first, 6);
  f.d.m_nRowNum = 0;
  EXPECT_EQ(f.doc->GetSelectionAlignment().codes, (KvqrPair{0, 0}));
}

TEST(QrAlign, ToolbarButtonsShowTheCurrentAlignment) {
  AlignFixture f;
  f.Cell(0, 0);
  f.view.OnAlign(14);
  EXPECT_TRUE(f.Checked(43335));
  f.view.OnAlign(1);
  EXPECT_TRUE(f.Checked(43312));
  EXPECT_FALSE(f.Checked(43310));
  EXPECT_TRUE(f.Checked(43335));
  f.view.OnCmdMsg(43329);  // 跨栏居中 through its command
  EXPECT_EQ(f.Align(0, 0).first, 2);
  EXPECT_TRUE(f.Checked(43329));
}

TEST(QrAlign, SharedEnablingRuleAndReadOnlyReports) {
  AlignFixture f;
  for (int id : {43301, 43303, 43304, 43317, 43318, 43119, 43324}) EXPECT_TRUE(f.Enabled(id)) << id;
  f.doc->m_bReadOnly = true;
  for (int id : {43301, 43303, 43304, 43317, 43318, 43119, 43324}) EXPECT_FALSE(f.Enabled(id)) << id;
  EXPECT_TRUE(f.Enabled(43310));  // the alignment buttons stay available
  f.view.OnAlign(6);
  f.Area(0, 0, 2, 2);
  f.view.OnAlign(6);
  EXPECT_EQ(f.Align(0, 0), (KvqrPair{0, 0}));
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());
  f.doc->m_bReadOnly = false;
  f.d.m_nColNum = 0;
  EXPECT_FALSE(f.Enabled(43304));
}

// ---- The cell-layout dialog --------------------------------------------------------------

QRadioButton* Choice(CKvqrAlignDlg& dlg, int id) { return qobject_cast<QRadioButton*>(dlg.GetDlgItem(id)); }

TEST(QrAlignDlg, UniformCodesAreMarkedAndMixedOnesAreNot) {
  const struct {
    CKvqrDoc::AlignState sel;
    int markedH;  // control id, 0 none
    int markedV;
  } cases[] = {
      {{{2, 1}, true, true, false}, 1043, 1050}, {{{7, 4}, true, true, false}, 1048, 1052},
      {{{2, 1}, false, true, false}, 0, 1050},   {{{2, 1}, true, false, false}, 1043, 0},
      {{{2, 1}, false, false, false}, 0, 0},
  };
  for (const auto& t : cases) {
    CKvqrAlignDlg dlg(t.sel);
    dlg.OnInitDialog();
    for (int id = 1041; id <= 1052; ++id)
      EXPECT_EQ(Choice(dlg, id)->isChecked(), id == t.markedH || id == t.markedV) << id;
    if (!t.sel.bUniformH) EXPECT_EQ(dlg.m_nHAlign, -1);
    if (!t.sel.bUniformV) EXPECT_EQ(dlg.m_nVAlign, -1);
  }
}

TEST(QrAlignDlg, ChoicesKeepTheirGroupsAndOkAppliesWhatWasMarked) {
  CKvqrAlignDlg dlg({{2, 1}, false, true, false});
  dlg.show();
  Choice(dlg, 1051)->click();  // 靠上
  EXPECT_TRUE(Choice(dlg, 1051)->isChecked());
  EXPECT_FALSE(Choice(dlg, 1050)->isChecked());
  Choice(dlg, 1051)->click();  // a marked choice stays marked
  EXPECT_TRUE(Choice(dlg, 1051)->isChecked());
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_FALSE(dlg.m_bApplyH);  // mixed and left unmarked
  EXPECT_TRUE(dlg.m_bApplyV);
  EXPECT_EQ(dlg.m_nVAlign, 2);

  CKvqrAlignDlg second({{2, 1}, false, false, false});
  second.show();
  Choice(second, 1047)->click();
  Choice(second, 1052)->click();
  Choice(second, 1041)->click();
  EXPECT_FALSE(Choice(second, 1047)->isChecked());
  EXPECT_TRUE(Choice(second, 1052)->isChecked());  // the other group is left alone
  second.OnOK();
  EXPECT_TRUE(second.m_bApplyH && second.m_bApplyV);
  EXPECT_EQ(second.m_nHAlign, 0);
  EXPECT_EQ(second.m_nVAlign, 4);
}

TEST(QrAlignDlg, SeveralAreasDisableTheSpanningChoices) {
  CKvqrAlignDlg dlg({{0, 0}, true, true, true});
  dlg.OnInitDialog();
  for (int id = 1041; id <= 1052; ++id) {
    const bool spanning = (id >= 1045 && id <= 1048) || id == 1052;
    EXPECT_EQ(Choice(dlg, id)->isEnabled(), !spanning) << id;
  }
}

TEST(QrAlignDlg, CellLayoutCommandRunsTheDialogOverTheSelection) {
  AlignFixture f;
  // Mixed horizontal codes, one vertical code.
  f.Align(1, 1).first = 1;
  f.Align(2, 2).first = 3;
  f.Area(1, 1, 2, 2);
  bool shown = false;
  CKvqrAlignDlg::s_runHook = [&](CKvqrAlignDlg& dlg) {
    dlg.OnInitDialog();
    shown = true;
    for (int id = 1041; id <= 1048; ++id) EXPECT_FALSE(Choice(dlg, id)->isChecked());
    EXPECT_TRUE(Choice(dlg, 1049)->isChecked());
    dlg.OnChoice(9);  // 靠下
    dlg.OnOK();
    return dlg.result();
  };
  f.view.OnCmdMsg(43304);
  EXPECT_TRUE(shown);
  EXPECT_EQ(f.Align(1, 1), (KvqrPair{1, 1}));
  EXPECT_EQ(f.Align(2, 2), (KvqrPair{3, 1}));
  EXPECT_EQ(f.Align(2, 1), (KvqrPair{0, 1}));
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_nCurVAlign, 0);  // the dialog leaves the current alignment

  // A lone cell of a span opens with no horizontal choice; Cancel changes nothing.
  f.SpanRow(6, 3, 4, 5);
  f.Cell(3, 5);
  CKvqrAlignDlg::s_runHook = [&](CKvqrAlignDlg& dlg) {
    dlg.OnInitDialog();
    for (int id = 1041; id <= 1048; ++id) EXPECT_FALSE(Choice(dlg, id)->isChecked());
    dlg.OnChoice(0);
    dlg.OnCancel();
    return dlg.result();
  };
  f.view.OnAlign(-1);
  EXPECT_EQ(f.Align(3, 5).first, 6);
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);
}

}  // namespace

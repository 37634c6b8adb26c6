// Report calculation and audit (the runner and their dialogs), the variable
// table, the cell formula editor and the calculator of the report sheet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "report/data/qrfunctionhost.h"
#include "res/kvresid.h"
#include "report/view/kvqrcalcdlg.h"
#include "report/view/kvqrcalcrun.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "report/view/sheetfixture.h"
#include "ui/kvcalcdlg.h"
#include "ui/kvlistctrl.h"
#include "ui/kvvardlg.h"

namespace {

// A cell string starts with this separator and has it between its parts, so part 0 is empty, and
// parts 1, 2 and 3 are fetch formula, audit formula and value.
const QChar kSep(1);

// A sub-table document of rows x cols whose cells hold "value|fetch|audit":
// the value becomes part 3, the formulas parts 1 and 2. Numbers show with
// up to six decimals.
struct CalcFixture : qrtest::SheetWindow {
  // Member of the fixture so that it lives as long as every formula evaluated in the test.
  qrtest::FunctionHost host;

  // Cells are listed row by row. Missing fields become empty parts, and cells beyond the end of
  // the list stay wholly empty strings, without separators. A formula given here cannot contain
  // '|', because the text is split at it.
  CalcFixture(int rows, int cols, const QStringList& cells = {}) {
    d.m_nRowNum = rows;
    d.m_nColNum = cols;
    d.m_arColWidth = QList<int>(cols, 200);
    d.m_arRowHeight = QList<int>(rows, 60);
    d.m_arNumFormat = QList<KvqrPair>(rows * cols, KvqrPair{0, 6});
    d.m_arCell = QStringList(rows * cols);
    for (int i = 0; i < cells.size(); ++i) {
      const QStringList p = cells[i].split(u'|');
      d.m_arCell[i] = QString(kSep) + p.value(1) + kSep + p.value(2) + kSep + p.value(0);
    }
    // These settings make a sub table on which calculation and audit are both enabled; the
    // enabling test below breaks them one at a time. Table number 7 and sub number 3 also form the
    // end of the report name, "/7/3".
    doc->m_bSubTable = true;
    doc->m_bDatabase = true;
    doc->m_nTableNo = 7;
    doc->m_strSubNo = QStringLiteral("3");
    doc->m_nEditState = EDIT_SUB_TEXT;
    view.resize(kWindow);
  }
  // The hooks capture locals of the test by reference, so none may stay installed after the test
  // ends.
  ~CalcFixture() { KvqrSetDialogHook({}); }
  QString Part(int col, int row, int part) const {
    return CKvqrDoc::GetPlainPart(doc->GetCellString(col, row), part);
  }
  // Asks the view for the command's state through its update handler, so the answer reflects the
  // document and selection as they are at the time of the call.
  bool Enabled(int id) {
    CKvCmdUI ui(id);
    view.OnUpdateCmdUI(ui);
    return ui.IsEnabled();
  }
};

// Sets up a multiple selection: the finished areas go into the list, while the current one is
// given only by its anchor and end. Placing the anchor at the bottom right makes the reader put
// the corners in order.
void SelectAreas(CKvqrData& d, const QList<KvqrRect>& extra, KvqrRect current) {
  d.m_nSelMode = 2;
  d.m_arSelAreas = extra;
  d.m_nSelAnchorCol = current.right;  // either corner may come first
  d.m_nSelAnchorRow = current.bottom;
  d.m_nSelEndCol = current.left;
  d.m_nSelEndRow = current.top;
}

TEST(QrCalc, AreasAndTheirLabels) {
  CalcFixture f(3, 4);
  CKvqrData& d = f.doc->m_qrData;
  QList<KvqrRect> areas;
  QString label;
  KvqrCollectAreas(d, &areas, &label);
  EXPECT_EQ(label, "全部：A1 至 D3");
  EXPECT_EQ(areas, (QList<KvqrRect>{{0, 0, 3, 2}}));

  d.m_nSelMode = 1;
  d.m_nCurCol = 2;
  // Rows and columns are zero-based here but the labels count from one, so column 2, row 2 is
  // shown as C3.
  d.m_nCurRow = 3 - 1;
  KvqrCollectAreas(d, &areas, &label);
  EXPECT_EQ(label, "单元格：C3");

  SelectAreas(d, {{3, 0, 3, 0}}, {0, 0, 1, 1});
  KvqrCollectAreas(d, &areas, &label);
  EXPECT_EQ(label, "多区域：共 2 个区域");
  EXPECT_EQ(areas, (QList<KvqrRect>{{3, 0, 3, 0}, {0, 0, 1, 1}}));  // the earlier area first

  SelectAreas(d, {}, {1, 0, 2, 1});
  KvqrCollectAreas(d, &areas, &label);
  EXPECT_EQ(label, "单区域：B1 至 C2");
  // Columns 0 to 5 and rows 0 to 9 are clipped to the 4 x 3 table, giving 0 to 3 and 0 to 2. The
  // label is chosen after clipping, hence "全部" and not "单区域".
  SelectAreas(d, {}, {0, 0, 5, 9});  // cut to the table: the whole of it
  KvqrCollectAreas(d, &areas, &label);
  EXPECT_EQ(label, "全部：A1 至 D3");
}

TEST(QrCalc, PassesLaterCellsSeeEarlierValuesAndNumbersFollowTheCellFormat) {
  // A number before a colon is the pass in which the formula runs; without one it is pass 0. C1
  // waits for pass 2, so it sees the 100 that A2 gets in pass 1 and yields 101, although C1 comes
  // first in the table.
  CalcFixture f(3, 3,
                {"9|1+1", "|get(\"A1\")*10", "|2:get(\"A2\")+1",  //
                 "|1:100", "keep|", "old|nosuch()",               //
                 "|0.001", "|1234.5", "|\"t\"+col()"});
  f.doc->m_qrData.m_arNumFormat[6] = {2, 2};  // 0.001 rounds to zero: empty
  f.doc->m_qrData.m_arNumFormat[7] = {2, 2};
  CKvqrCalcRunner run(*f.doc);
  EXPECT_EQ(run.ReportName(), "/data/2026.wtd/7/3");
  EXPECT_FALSE(run.IsStarted());
  int cells = 0;
  // With false the run goes on past errors: C2 fails, keeps its value "old", and the run still
  // reports completion.
  EXPECT_TRUE(run.Run(false, [&] { ++cells; }));
  EXPECT_TRUE(run.IsDone());
  // The callback comes for each cell on every walk, also for cells without a formula or with one
  // of another pass: 9 cells x 3 walks.
  EXPECT_EQ(cells, 27);  // three walks: passes 0, 1 and 2
  EXPECT_EQ(run.Values(), (QStringList{"2", "20", "101", "100", "keep", "old", "", "1234.50", "t3"}));
}

TEST(QrCalc, PauseOnErrorThenCorrectAndContinue) {
  CalcFixture f(2, 2, {"|1", "|nosuch()", "|get(\"B1\")+1", ""});
  CKvqrCalcRunner run(*f.doc);
  // Stopping at an error returns false and leaves the runner standing on the failed cell, so that
  // a later call can resume there.
  EXPECT_FALSE(run.Run(true));
  EXPECT_EQ(run.CellName(), "B1");
  EXPECT_TRUE(run.LastFailed());
  EXPECT_FALSE(run.Hint().isEmpty());
  // Replaces the formula of the current cell inside the runner only. The next Run evaluates B1
  // again before moving on, so A2 gets 41 + 1 = 42.
  run.SetFormula("41");
  EXPECT_TRUE(run.Run(true));
  EXPECT_EQ(run.Values(), (QStringList{"1", "41", "42", ""}));
  EXPECT_EQ(run.Formulas()[1], "41");

  // Passing over a cell keeps its value and drops nothing else.
  CKvqrCalcRunner skip(*f.doc);
  // The new runner starts from the document, which the correction above never reached, so B1 fails
  // here again.
  skip.Next();  // A1 passed over, B1 evaluated
  EXPECT_EQ(skip.CellName(), "B1");
  EXPECT_TRUE(skip.LastFailed());
  skip.Next();
  EXPECT_TRUE(skip.Run(true));
  // B1 was passed over and is still empty, which counts as zero in a sum: A2 is 0 + 1.
  EXPECT_EQ(skip.Values(), (QStringList{"", "", "1", ""}));
}

TEST(QrCalc, AnAreaEndsWhenEveryCellIsDoneAndPassesStopAt99) {
  // B1 runs in pass 3, long before A1 gets its 5 in pass 99, so it reads an empty A1 and yields 1.
  CalcFixture f(1, 2, {"|99:5", "|3:get(\"A1\")+1"});
  CKvqrCalcRunner run(*f.doc);
  int cells = 0;
  EXPECT_TRUE(run.Run(false, [&] { ++cells; }));
  // Two cells times the 100 walks.
  EXPECT_EQ(cells, 200);  // walks for passes 0 to 99, then the area ends
  EXPECT_EQ(run.Values(), (QStringList{"5", "1"}));
}

TEST(QrCalc, ConfirmingWritesValuesAndFormulasAsOneUndoStep) {
  CalcFixture f(1, 3, {"old|1+1", "x|", "|\"a\""});
  f.doc->m_nEditState = EDIT_MASTER_TEXT;
  const QStringList before = f.doc->m_qrData.m_arCell;
  CKvqrCalcRunner run(*f.doc);
  run.Run(false);
  // Writes values and formulas back together and returns whether anything changed; only then is an
  // undo record made.
  ASSERT_TRUE(f.doc->ApplyCalculation(run.Values(), run.Formulas()));
  // Confirming switches from the master text to the sub text, where the computed values are shown.
  EXPECT_EQ(f.doc->m_nEditState, EDIT_SUB_TEXT);
  EXPECT_EQ(f.Part(0, 0, 3), "2");
  EXPECT_EQ(f.Part(0, 0, 1), "1+1");
  EXPECT_EQ(f.Part(2, 0, 3), "a");
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack.last().nKind, UNDO_CALC);
  EXPECT_TRUE(f.doc->UndoStep(true));
  EXPECT_EQ(f.doc->m_qrData.m_arCell, before);
  // Calculating again changes nothing: no record.
  EXPECT_TRUE(f.doc->UndoStep(false));
  CKvqrCalcRunner again(*f.doc);
  again.Run(false);
  EXPECT_FALSE(f.doc->ApplyCalculation(again.Values(), again.Formulas()));
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);
}

TEST(QrCalc, WhenTheCommandsAreEnabled) {
  CalcFixture f(2, 2);
  struct Case {
    const char* what;
    std::function<void(CKvqrDoc&)> change;
    bool calc, audit;
  } cases[] = {
      {"a sub table", [](CKvqrDoc&) {}, true, true},
      {"fetch formulas shown", [](CKvqrDoc& d) { d.m_nEditState = EDIT_FETCH_FORMULA; }, true, false},
      {"audit formulas shown", [](CKvqrDoc& d) { d.m_nEditState = EDIT_AUDIT_FORMULA; }, false, true},
      {"a master table", [](CKvqrDoc& d) { d.m_bSubTable = false; }, false, false},
      {"read-only", [](CKvqrDoc& d) { d.m_bReadOnly = true; }, false, false},
      {"no table number", [](CKvqrDoc& d) { d.m_nTableNo = 0; }, false, false},
      {"no sub number", [](CKvqrDoc& d) { d.m_strSubNo.clear(); }, false, false},
      {"a sub-table file", [](CKvqrDoc& d) { d.m_bDatabase = false;
         // A table kept in a file needs no table number, so -1 does not disable the commands as 0
         // does for a database table.
         d.m_nTableNo = -1; }, true, true},
      {"no rows", [](CKvqrDoc& d) { d.m_qrData.m_nRowNum = 0; }, false, false},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case keeps one change from leaking into the next.
    CalcFixture g(2, 2);
    c.change(*g.doc);
    EXPECT_EQ(g.Enabled(43319), c.calc) << c.what;
    EXPECT_EQ(g.Enabled(43320), c.audit) << c.what;
  }
  EXPECT_TRUE(f.Enabled(43119));
  EXPECT_TRUE(f.Enabled(33359));
  // The formula editor works on a single cell and is therefore off while an area selection is
  // active.
  f.doc->m_qrData.m_nSelMode = 2;
  EXPECT_FALSE(f.Enabled(33359));
  f.doc->m_bReadOnly = true;
  EXPECT_FALSE(f.Enabled(43119));
}

TEST(QrCalc, TheDialogRunsPausesAndConfirms) {
  CalcFixture f(1, 3, {"|1", "|nosuch()", "|get(\"A1\")+get(\"B1\")"});
  int rounds = 0;
  // The hook takes the place of the user: it receives the dialog, presses its buttons and returns
  // the code with which the dialog is taken to have ended.
  KvqrSetDialogHook([&](CKvDlg* dlg) {
    auto* main = static_cast<QPushButton*>(dlg->GetDlgItem(IDC_QRCALC_MAIN));
    auto* pause = static_cast<QAbstractButton*>(dlg->GetDlgItem(IDC_QRCALC_PAUSE));
    auto* formula = static_cast<QPlainTextEdit*>(dlg->GetDlgItem(IDC_QRCALC_FORMULA));
    auto text = [&](int id) { return static_cast<QLabel*>(dlg->GetDlgItem(id))->text(); };
    EXPECT_EQ(dlg->windowTitle(), "报表计算：/data/2026.wtd/7/3");
    EXPECT_EQ(text(IDC_QRCALC_AREA), "全部：A1 至 C1");
    EXPECT_EQ(main->text(), "&B.开始");
    // Pausing has to be switched on before the start; otherwise the run would pass B1 and finish
    // in one go.
    pause->click();
    main->click();  // stops at B1
    EXPECT_EQ(text(IDC_QRCALC_CELL), "B1");
    EXPECT_EQ(formula->toPlainText(), "nosuch()");
    EXPECT_FALSE(text(IDC_QRCALC_HINT).isEmpty());
    EXPECT_EQ(main->text(), "&C.继续");
    formula->setPlainText("2");
    main->click();  // re-evaluates B1 with the correction, then C1
    EXPECT_EQ(text(IDC_QRCALC_HINT), "正确!");
    EXPECT_EQ(text(IDC_QRCALC_RESULT), "3");
    EXPECT_EQ(main->text(), "&S.确认");
    EXPECT_FALSE(dlg->GetDlgItem(IDC_QRCALC_NEXT)->isEnabled());
    ++rounds;
    // The same button starts, continues and confirms, according to the state reached; here it
    // closes the dialog, whose result is read next.
    main->click();  // confirms
    return dlg->result();
  });
  f.view.OnCmdMsg(43319);
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(f.Part(2, 0, 3), "3");
  EXPECT_EQ(f.Part(1, 0, 1), "2");  // the corrected formula is kept
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);

  // Cancelling discards everything.
  KvqrSetDialogHook([](CKvDlg* dlg) {
    static_cast<QPushButton*>(dlg->GetDlgItem(IDC_QRCALC_MAIN))->click();
    return int(IDCANCEL);
  });
  // Only the fetch formula is set; the value part is missing. The run computes 5, but the
  // cancelled dialog must leave the value empty.
  f.doc->m_qrData.m_arCell[0] = QString(kSep) + "5";
  f.view.OnCmdMsg(43319);
  EXPECT_EQ(f.Part(0, 0, 3), "");
  EXPECT_EQ(f.doc->m_undoStack.size(), 1);
}

TEST(QrAudit, VerdictsNotesAndOneLinePerCell) {
  // An audit formula passes when its value, cut to a whole number, is not zero: -1 passes and 0.7
  // does not. The 1:0 in B2 and the blank formula in C2 add no line to the list.
  CalcFixture f(2, 3,
                {"5||{正数}get(\"A1\")>0", "||0.7", "||-1",  //
                 "||\"x\"", "||1:0", "||   "});
  CKvqrCalcRunner run(*f.doc, CKvqrCalcRunner::kAudit);
  // Only a formula error pauses the audit. The failed verdict of B1 does not, so the run gets as
  // far as A2.
  EXPECT_FALSE(run.Run(true));  // the text at A2 is a formula error
  EXPECT_EQ(run.CellName(), "A2");
  EXPECT_TRUE(run.Run(false));  // audited again: still one line for it
  const QList<KvqrAuditLine>& lines = run.AuditLines();
  ASSERT_EQ(lines.size(), 4);
  // The text in braces becomes the note in the second column, while the formula column keeps it.
  EXPECT_EQ(lines[0], (KvqrAuditLine{"A1", "正数", "正确!", "{正数}get(\"A1\")>0"}));
  EXPECT_EQ(lines[1].verdict, "错误!");  // 0.7 is cut to 0
  EXPECT_EQ(lines[2].verdict, "正确!");
  // Audited after "-1": the message names no token of that formula.
  EXPECT_EQ(lines[3].verdict, "公式错误：数据类型不匹配！");
  EXPECT_EQ(lines[3].cell, "A2");
}

TEST(QrAudit, TheDialogListsAndConfirmingWritesTheAuditFormulas) {
  CalcFixture f(1, 2, {"1||1", "2||nosuch()"});
  f.doc->m_nEditState = EDIT_AUDIT_FORMULA;
  KvqrSetDialogHook([&](CKvDlg* dlg) {
    auto* audit = static_cast<CKvqrAuditDlg*>(dlg);
    auto* main = static_cast<QPushButton*>(dlg->GetDlgItem(IDC_QRAUDIT_MAIN));
    EXPECT_EQ(dlg->windowTitle(), "报表审核：/data/2026.wtd/7/3");
    CKvListModel* model = audit->List()->GetModel();
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "审核公式");
    static_cast<QAbstractButton*>(dlg->GetDlgItem(IDC_QRAUDIT_PAUSE))->click();
    main->click();
    EXPECT_EQ(main->text(), "&C.继续");
    main->click();  // B2 again: replaced in place
    EXPECT_EQ(model->Count(), 2);
    EXPECT_EQ(model->Text(0, 2), "正确!");
    // The selection in the list follows the cell audited last.
    EXPECT_EQ(audit->List()->GetFirstSelectedItem(), 1);
    audit->OnNext();  // passes over B1: every cell done
    EXPECT_EQ(main->text(), "&S.确认");
    audit->OnMainButton();
    return dlg->result();
  });
  f.view.OnCmdMsg(43320);
  // The edit state returns to the sub text on confirming even though nothing was written.
  EXPECT_EQ(f.doc->m_nEditState, EDIT_SUB_TEXT);
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());  // the audit formulas did not change
}

TEST(QrCalc, TheVariableTableIsEditedOnACopy) {
  CalcFixture f(1, 1);
  // Added straight to the document, so it does not touch the change counter checked below.
  f.doc->m_qrData.m_varTable.Add(CKvFormulaVar("#a", "1", 4, ""));
  KvqrSetDialogHook([](CKvDlg* dlg) {
    auto* vars = static_cast<CKvVarTableDlg*>(dlg);
    vars->GetList()->Table().Add(CKvFormulaVar("#b", "2", 4, ""));
    vars->GetList()->SetTable(vars->GetList()->Table());
    vars->OnOK();
    return dlg->result();
  });
  f.view.OnCmdMsg(43119);
  EXPECT_EQ(f.doc->m_qrData.m_varTable.GetCount(), 2);
  // An edited variable table is recorded in this change counter only and leaves no undo record.
  EXPECT_EQ(f.doc->m_nChanges[8], 1);
  EXPECT_TRUE(f.doc->m_undoStack.isEmpty());
  KvqrSetDialogHook([](CKvDlg* dlg) {
    dlg->OnOK();
    return dlg->result();
  });
  f.view.OnCmdMsg(43119);  // unchanged: nothing counted
  EXPECT_EQ(f.doc->m_nChanges[8], 1);
}

TEST(QrFormulaEditor, TitleTestAndStoring) {
  // Thirty columns are needed to reach the two-letter names: index 25 is Z, 26 is AA and 27 is AB.
  CalcFixture f(5, 30, {"7|col()*10+row()"});
  CKvqrData& d = f.doc->m_qrData;
  d.m_nCurRow = 4;
  {
    CKvqrFormulaDlg dlg(f.doc);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "编辑单元格 A5 的公式：");
    EXPECT_EQ(dlg.m_strFormula, "");  // A5 has neither formula nor master text
  }
  d.m_nCurCol = 27;
  {
    CKvqrFormulaDlg dlg(f.doc);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "编辑单元格 AB5 的公式：");
  }
  struct Case {
    const char* formula;
    const char* want;
  } cases[] = {
      {"col()*10+row()", "285"},        // the current cell AB5
      {"3:get(\"A1\")+1", "8"},         // any pass is tried
      {"nosuch()", nullptr},            // the calculator's message
  };
  for (const Case& c : cases) {
    // The formula is evaluated at the document's current cell. For AB5, col() is 28 and row() is
    // 5, so the first case gives 28 * 10 + 5 = 285.
    const QString got = CKvqrFormulaDlg::TestFormula(*f.doc, c.formula);
    if (c.want)
      EXPECT_EQ(got, c.want) << c.formula;
    else
      EXPECT_FALSE(got.isEmpty() || got == "错误!") << c.formula;
  }

  d.m_nCurCol = 0;
  d.m_nCurRow = 0;
  KvqrSetDialogHook([](CKvDlg* dlg) {
    auto* editor = static_cast<CKvqrFormulaDlg*>(dlg);
    EXPECT_EQ(editor->m_strFormula, "col()*10+row()");
    auto* formula = static_cast<QPlainTextEdit*>(dlg->GetDlgItem(IDC_QRCALC_FORMULA));
    auto* result = static_cast<QLineEdit*>(dlg->GetDlgItem(IDC_QRFORMULA_TEST_RESULT));
    formula->setPlainText(" \n ");
    editor->OnTest();  // nothing to test: the result keeps its text
    EXPECT_EQ(result->text(), "");
    // A line break inside a formula is allowed and kept; only the white space at the end goes. At
    // A1 row() is 1, so the result is 2.
    formula->setPlainText("row()+\n1  \n");
    editor->OnTest();
    EXPECT_EQ(result->text(), "2");
    EXPECT_EQ(formula->toPlainText(), "row()+\n1");  // trailing white space trimmed
    editor->OnOK();
    return dlg->result();
  });
  f.view.OnCmdMsg(33359);
  EXPECT_EQ(f.Part(0, 0, 1), "row()+\n1");
  // Storing a formula leaves the value part alone; the new result appears only after a
  // calculation.
  EXPECT_EQ(f.Part(0, 0, 3), "7");
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack.last().nKind, UNDO_TYPING);
  EXPECT_TRUE(f.doc->UndoStep(true));
  EXPECT_EQ(f.Part(0, 0, 1), "col()*10+row()");
}

TEST(QrCalculator, SumExpressionOfTheSelectedNumberCells) {
  // Two columns, row by row: column A holds 12, abc, nothing and 3.5, and B4 holds "1 000", whose
  // grouping space is dropped in the expression. Text and empty cells are skipped.
  CalcFixture f(4, 2, {"12", "", "abc", "", "", "", "3.5", "1 000"});
  CKvqrData& d = f.doc->m_qrData;
  EXPECT_EQ(f.doc->GetSelectionSumExpression(), "");  // the caret only
  SelectAreas(d, {}, {0, 0, 0, 3});
  EXPECT_EQ(f.doc->GetSelectionSumExpression(), "12+3.5");
  // The listed area comes first with 12, 3.5 and 1000; then the current area, A1 alone, adds its
  // 12 again.
  SelectAreas(d, {{0, 0, 1, 3}}, {0, 0, 0, 0});
  EXPECT_EQ(f.doc->GetSelectionSumExpression(), "12+3.5+1000+12");  // a cell of two areas counts twice
}

TEST(QrCalculator, SendingIsOneTypingRecord) {
  CalcFixture f(1, 2, {"12", "3.5"});
  CKvqrData& d = f.doc->m_qrData;
  SelectAreas(d, {}, {0, 0, 1, 0});
  // The selection supplies the expression, but the result goes to the current cell, here B1.
  d.m_nCurCol = 1;
  QString result = "15.5";
  QString expression;
  KvqrSetDialogHook([&](CKvDlg* dlg) {
    auto* calc = static_cast<CKvCalcDlg*>(dlg);
    expression = calc->m_sExpression;
    EXPECT_TRUE(calc->m_bCanSend);
    // The result is captured by reference, so clearing it further down changes what the same hook
    // sends the second time.
    calc->m_sResult = result;
    return int(IDOK);
  });
  f.view.OnCmdMsg(ID_CALCULATOR);
  EXPECT_EQ(expression, "12+3.5");
  EXPECT_EQ(f.Part(1, 0, 3), "15.5");
  ASSERT_EQ(f.doc->m_undoStack.size(), 1);
  EXPECT_EQ(f.doc->m_undoStack.last().nKind, UNDO_TYPING);
  result.clear();  // a zero result empties the cell
  f.view.OnCmdMsg(ID_CALCULATOR);
  EXPECT_EQ(f.Part(1, 0, 3), "");
  EXPECT_EQ(f.doc->m_undoStack.size(), 2);
  EXPECT_TRUE(f.doc->UndoStep(true));
  EXPECT_EQ(f.Part(1, 0, 3), "15.5");

  f.doc->m_bReadOnly = true;  // opens, but cannot send
  KvqrSetDialogHook([&](CKvDlg* dlg) {
    EXPECT_FALSE(static_cast<CKvCalcDlg*>(dlg)->m_bCanSend);
    // Even an IDOK must not write to a read-only report.
    return int(IDOK);
  });
  f.view.OnCmdMsg(ID_CALCULATOR);
  EXPECT_EQ(f.Part(1, 0, 3), "15.5");
}

}  // namespace

namespace {

// The dialog as the user meets it: modal, its buttons pressed in turn.
TEST(QrCalc, TheModalDialogCalculatesAndConfirms) {
  CalcFixture f(2, 2, {"|1", "|get(\"A1\")+1", "|get(\"B1\")*2", ""});
  int presses = 0;
  // The function captures itself by reference in order to schedule itself again, so it must
  // outlive the dialog; it does, because OnCmdMsg returns only after the dialog has closed.
  std::function<void()> press = [&] {
    auto* dlg = qobject_cast<CKvqrCalcDlg*>(QApplication::activeModalWidget());
    if (!dlg) {
      // The dialog is not up yet, so look again a little later.
      QTimer::singleShot(10, press);
      return;
    }
    ++presses;
    static_cast<QPushButton*>(dlg->GetDlgItem(IDC_QRCALC_MAIN))->click();
    // After the confirming press the dialog is hidden and the chain of presses ends.
    if (dlg->isVisible()) QTimer::singleShot(0, press);
  };
  // Queued before the command, because OnCmdMsg blocks in the dialog's own event loop, and only
  // that loop can deliver the presses.
  QTimer::singleShot(0, press);
  f.view.OnCmdMsg(43319);
  EXPECT_EQ(presses, 2);  // "开始", then "确认"
  // A1 is 1, B1 is 1 + 1 = 2 and A2 is 2 * 2 = 4.
  EXPECT_EQ(f.Part(0, 1, 3), "4");
}

}  // namespace

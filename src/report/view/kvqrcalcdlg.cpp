/*
 * Drives report calculation and report audit through two dialogs and lets the formula of one cell
 * be edited and tried in a third. The first two each own a runner that holds the progress: the
 * main button runs it on, the next button skips a cell, and the controls then follow the runner's
 * state. A throttle keeps the window painted during a run. The third evaluates its text with a
 * temporary calculator at the report's current cell. Outcomes stay in the runner or in the
 * dialog's strings; the document is not written here.
 */
#include "report/view/kvqrcalcdlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "formula/caculatechild.h"
#include "report/view/kvqrdoc.h"
#include "ui/kvedit.h"
#include "ui/kvlistctrl.h"
#include "ui/kvwaitsplash.h"
#include "util/textfuncs.h"

namespace {

KvqrDialogHook& DialogHook() {
  static KvqrDialogHook hook;
  return hook;
}

QLabel* AddRow(QGridLayout* grid, QWidget* parent, const QString& caption, int id) {
  auto* label = new QLabel(parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  KvSetCtrlId(label, id);
  // Read before either widget is added: adding the caption makes the grid grow, and the value
  // would land one row lower.
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(caption, parent), row, 0);
  grid->addWidget(label, row, 1);
  return label;
}

const QString& MainCaption(bool started, bool done) {
  static const QString start = QStringLiteral("&B.开始"), cont = QStringLiteral("&C.继续"),
                       confirm = QStringLiteral("&S.确认");
  // Done is tested first: a selection that yields no area is done without having started, and it
  // too must offer the confirm caption.
  return done ? confirm : started ? cont : start;
}

// The controls that drive a run: the pause check box, the main button,
// "下一个" and cancel, in one row added to `layout`.
struct RunControls {
  QCheckBox* pause;
  QPushButton* main;
  QPushButton* next;
};
RunControls AddRunControls(CKvDlg* dlg, QBoxLayout* layout, const QString& pauseText, int pauseId, int mainId,
                           int nextId) {
  RunControls c;
  c.pause = new QCheckBox(pauseText, dlg);
  KvSetCtrlId(c.pause, pauseId);
  c.main = dlg->CreateButton(mainId, QStringLiteral("&B.开始"));
  c.next = dlg->CreateButton(nextId, QStringLiteral("&N.下一个"));
  QPushButton* cancel = dlg->CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  auto* row = new QHBoxLayout;
  row->addWidget(c.pause);
  row->addStretch();
  for (QPushButton* b : {c.main, c.next, cancel}) row->addWidget(b);
  layout->addLayout(row);
  dlg->SetDefaultId(mainId);
  return c;
}

// A refresh of a running dialog at most every kQrRefreshMs: the window
// repaints, the user's input waits.
class Throttle {
 public:
  explicit Throttle(std::function<void()> show) : m_show(std::move(show)) { m_timer.start(); }
  void operator()() {
    // The first refresh waits for the interval as well, so a run shorter than kQrRefreshMs shows
    // nothing in between and its caller must show the end state.
    if (m_timer.elapsed() < kQrRefreshMs) return;
    m_show();
    // User input stays queued: a click handled here could start a second run inside the one in
    // progress, on the same runner.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Restarted after the drawing, so its cost is not counted: if a refresh takes 100 ms, another
    // 40 ms of calculation still follow before the next.
    m_timer.restart();
  }

 private:
  std::function<void()> m_show;
  QElapsedTimer m_timer;
};

}  // namespace

void KvqrSetDialogHook(KvqrDialogHook hook) { DialogHook() = std::move(hook); }

int KvqrRunDialog(CKvDlg* dlg) {
  if (DialogHook()) {
    // The hook replaces DoModal, so the dialog is initialised by hand before the hook gets it.
    dlg->OnInitDialog();
    return DialogHook()(dlg);
  }
  return dlg->DoModal();
}

// ---------------------------------------------------------------------------
// Report calculation

CKvqrCalcDlg::CKvqrCalcDlg(CKvqrDoc* pDoc, QWidget* parent)
    : CKvDlg(IDD_QR_CALC, parent), m_pDoc(pDoc), m_pRunner(std::make_unique<CKvqrCalcRunner>(*pDoc)) {
  auto* grid = new QGridLayout;
  m_pArea = AddRow(grid, this, QStringLiteral("区  域："), IDC_QRCALC_AREA);
  m_pCell = AddRow(grid, this, QStringLiteral("单元格："), IDC_QRCALC_CELL);
  // The formula, corrected where the calculation paused: Enter starts a new
  // line as before, and Tab moves on to the next field as in every field.
  auto* formula = new CKvTextEdit(this);
  formula->SetWantReturn(true);
  m_pFormula = formula;
  KvSetCtrlId(m_pFormula, IDC_QRCALC_FORMULA);
  m_pFormula->setMinimumWidth(360);
  m_pFormula->setFixedHeight(60);
  const int formulaRow = grid->rowCount();
  grid->addWidget(new QLabel(QStringLiteral("公  式："), this), formulaRow, 0, Qt::AlignTop);
  grid->addWidget(m_pFormula, formulaRow, 1);
  m_pResult = AddRow(grid, this, QStringLiteral("结  果："), IDC_QRCALC_RESULT);
  m_pHint = AddRow(grid, this, QStringLiteral("提  示："), IDC_QRCALC_HINT);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  const RunControls run = AddRunControls(this, layout, QStringLiteral("在公式错误处暂停"), IDC_QRCALC_PAUSE,
                                         IDC_QRCALC_MAIN, IDC_QRCALC_NEXT);
  m_pPause = run.pause;
  m_pMain = run.main;
  m_pNext = run.next;
  MapCommand(IDC_QRCALC_MAIN, [this] { OnOK(); });
  MapCommand(IDC_QRCALC_NEXT, [this] { OnNext(); });
  // The clicked signal comes only from the user; the setChecked calls in this class do not trigger
  // it.
  connect(m_pPause, &QCheckBox::clicked, this, [this] { OnPauseOnError(); });
}

CKvqrCalcDlg::~CKvqrCalcDlg() = default;

bool CKvqrCalcDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("报表计算：") + m_pRunner->ReportName());
  m_bPauseOnError = false;
  m_pPause->setChecked(false);
  UpdateButtons();
  ShowState();
  return true;
}

// Saving reads the formula and the pause box; loading sets just the box, since ShowState fills the
// formula edit from the runner's current cell.
void CKvqrCalcDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strFormula = m_pFormula->toPlainText();
    m_bPauseOnError = m_pPause->isChecked();
  } else {
    m_pPause->setChecked(m_bPauseOnError);
  }
}

void CKvqrCalcDlg::ShowState() {
  const CKvqrCalcRunner& r = *m_pRunner;
  m_pArea->setText(r.AreaLabel());
  // When the last area has been walked, the runner's position is one row below it, so a cell name
  // would mislead.
  m_pCell->setText(r.IsDone() ? QString() : r.CellName());
  // This replaces whatever was typed. A correction survives only if CheckAndApply has handed it to
  // the runner first.
  m_strFormula = r.Formula();
  m_pFormula->setPlainText(m_strFormula);
  m_pResult->setText(r.Result());
  m_pHint->setText(r.Hint());
}

void CKvqrCalcDlg::UpdateButtons() {
  const bool done = m_pRunner->IsDone();
  m_pMain->setText(MainCaption(m_pRunner->IsStarted(), done));
  m_pNext->setEnabled(!done);
  m_pFormula->setEnabled(!done);
}

void CKvqrCalcDlg::Run() {
  Throttle refresh([this] {
    ++m_nRefreshes;
    ShowState();
    repaint();
  });
  // std::ref keeps the run on this one Throttle instead of a copy. The pause flag goes by value,
  // so a change of the box counts from the next run.
  m_pRunner->Run(m_bPauseOnError, std::ref(refresh));
  // The exact state where the run ended.
  ShowState();
  UpdateButtons();
}

// Works on m_strFormula, so DoDataExchange(true) must have read the edit before this is called.
// False means the run went on, even if that run has just finished the last area, so confirming
// takes one more press.
bool CKvqrCalcDlg::CheckAndApply() {
  if (m_pRunner->IsDone()) return true;
  // Stored before the run because Run evaluates the current cell first; a cell that failed is thus
  // tried again with the corrected text.
  m_pRunner->SetFormula(m_strFormula);
  Run();
  return false;
}

void CKvqrCalcDlg::OnNext() {
  if (m_pRunner->IsDone()) return;
  // The edit's text is not passed to the runner, and ShowState then replaces it with the formula
  // of the cell Next arrives at.
  m_pRunner->Next();
  ShowState();
  UpdateButtons();
}

void CKvqrCalcDlg::OnPauseOnError() { m_bPauseOnError = m_pPause->isChecked(); }

// ---------------------------------------------------------------------------
// Report audit

CKvqrAuditDlg::CKvqrAuditDlg(CKvqrDoc* pDoc, QWidget* parent)
    : CKvDlg(IDD_QR_AUDIT, parent),
      m_pDoc(pDoc),
      m_pRunner(std::make_unique<CKvqrCalcRunner>(*pDoc, CKvqrCalcRunner::kAudit)) {
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("审核区域："), this));
  m_pArea = new QLabel(this);
  KvSetCtrlId(m_pArea, IDC_QRAUDIT_AREA);
  top->addWidget(m_pArea, 1);
  m_pList = new CKvListCtrl(this);
  KvSetCtrlId(m_pList, IDC_QRAUDIT_LIST);
  m_pList->setMinimumSize(540, 240);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_pList, 1);
  const RunControls run = AddRunControls(this, layout, QStringLiteral("&E.在公式错误处暂停"), IDC_QRAUDIT_PAUSE,
                                         IDC_QRAUDIT_MAIN, IDC_QRAUDIT_NEXT);
  m_pPause = run.pause;
  m_pMain = run.main;
  m_pNext = run.next;
  MapCommand(IDC_QRAUDIT_MAIN, [this] { OnMainButton(); });
  MapCommand(IDC_QRAUDIT_NEXT, [this] { OnNext(); });
  connect(m_pPause, &QCheckBox::clicked, this, [this] { OnPauseOnError(); });
}

CKvqrAuditDlg::~CKvqrAuditDlg() = default;

bool CKvqrAuditDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("报表审核：") + m_pRunner->ReportName());
  m_bPauseOnError = false;
  m_pPause->setChecked(false);
  m_pList->InitList();
  m_pList->SetSingleSelection(true);
  // The order of the columns must match the texts in ShowLastLine, which fills them by position.
  m_pList->InsertColumns({50, 200, 70, 200},
                         {QStringLiteral("单元格"), QStringLiteral("说明"), QStringLiteral("结果"),
                          QStringLiteral("审核公式")});
  m_pArea->setText(m_pRunner->AreaLabel());
  UpdateButtons();
  return true;
}

void CKvqrAuditDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate)
    m_bPauseOnError = m_pPause->isChecked();
  else
    m_pPause->setChecked(m_bPauseOnError);
}

void CKvqrAuditDlg::UpdateButtons() {
  const bool done = m_pRunner->IsDone();
  m_pMain->setText(MainCaption(m_pRunner->IsStarted(), done));
  m_pNext->setEnabled(!done);
}

void CKvqrAuditDlg::ShowLastLine() {
  const int at = m_pRunner->LastLine();
  // Negative after a cell that gave no line, such as one without a formula; the list then stays as
  // it is.
  if (at < 0) return;
  const KvqrAuditLine& line = m_pRunner->AuditLines().at(at);
  const QStringList texts{line.cell, line.note, line.verdict, line.formula};
  if (at < m_pList->GetItemCount()) {
    for (int c = 0; c < texts.size(); ++c) m_pList->SetItemText(at, c, texts[c]);
  } else {
    m_pList->AppendRow(texts);
  }
  m_pList->SelectOnly(at);
  m_pList->EnsureVisible(at);
}

void CKvqrAuditDlg::Run() {
  Throttle refresh([this] { repaint(); });
  // The list is brought up to date after each evaluated cell and only the repaint is throttled;
  // leaving out a new line here would shift the later rows against AuditLines.
  m_pRunner->Run(m_bPauseOnError, [&] {
    ShowLastLine();
    refresh();
  });
  UpdateButtons();
}

void CKvqrAuditDlg::OnMainButton() {
  if (m_pRunner->IsDone()) {
    EndDialog(IDOK);
    return;
  }
  UpdateData(true);
  Run();
}

void CKvqrAuditDlg::OnNext() {
  if (m_pRunner->IsDone()) return;
  m_pRunner->Next();
  // If the walk ended without evaluating another cell, LastLine still names the former line, and
  // its row is written again unchanged.
  ShowLastLine();
  UpdateButtons();
}

void CKvqrAuditDlg::OnPauseOnError() { m_bPauseOnError = m_pPause->isChecked(); }

// ---------------------------------------------------------------------------
// The cell formula editor

CKvqrFormulaDlg::CKvqrFormulaDlg(CKvqrDoc* pDoc, QWidget* parent) : CKvPosDlg(IDD_QR_FORMULA, parent), m_pDoc(pDoc) {
  setWindowTitle(QStringLiteral("编辑报表公式"));
  const CKvqrData& d = pDoc->m_qrData;
  // Part 1 of the cell string is the formula a calculation evaluates. It is only held here; the
  // edit gets it in OnInitDialog.
  m_strFormula = CKvqrDoc::ExtractCellPart(pDoc->GetCellString(d.m_nCurCol, d.m_nCurRow), 1, false);
  m_pFormula = new CKvTextEdit(this);
  KvSetCtrlId(m_pFormula, IDC_QRCALC_FORMULA);
  m_pFormula->setMinimumSize(420, 120);
  m_pResult = new QLineEdit(this);
  m_pResult->setReadOnly(true);
  KvSetCtrlId(m_pResult, IDC_QRFORMULA_TEST_RESULT);
  QPushButton* test = CreateButton(IDC_QRFORMULA_TEST, QStringLiteral("&D.测试"));
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&S.确认"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  ok->setDefault(true);
  auto* resultRow = new QHBoxLayout;
  resultRow->addWidget(new QLabel(QStringLiteral("测试结果："), this));
  resultRow->addWidget(m_pResult, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* b : {test, ok, cancel}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pFormula, 1);
  layout->addLayout(resultRow);
  layout->addLayout(buttons);
  MapCommand(IDC_QRFORMULA_TEST, [this] { OnTest(); });
  // Enter in the formula presses the default button.
  SetDefaultId(IDOK);
}

bool CKvqrFormulaDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  // "|", "[", "]" and "'" cannot be typed.
  m_pFormula->SetInputMask(QStringLiteral("MDBSTRING"), 250);
  const CKvqrData& d = m_pDoc->m_qrData;
  // Indexes count from zero: column 2 and row 3 give C4.
  setWindowTitle(QStringLiteral("编辑单元格 ") + ColumnIndexToLetters(d.m_nCurCol) +
                 QString::number(d.m_nCurRow + 1) + QStringLiteral(" 的公式："));
  UpdateData(false);
  m_pFormula->setFocus();
  return true;
}

void CKvqrFormulaDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strFormula = m_pFormula->toPlainText();
    m_strTestResult = m_pResult->text();
  } else {
    m_pFormula->setPlainText(m_strFormula);
    m_pResult->setText(m_strTestResult);
  }
}

QString CKvqrFormulaDlg::TestFormula(const CKvqrDoc& doc, const QString& formula) {
  const CKvqrData& d = doc.m_qrData;
  CCaculateChild calc;
  QStringList values;
  doc.GetPartTexts(values, doc.m_bSubTable ? 3 : 0);
  calc.m_grdDefault.Assign(KvqrFormulaReportName(doc), d.m_nRowNum, d.m_nColNum, values);
  calc.m_varTable = d.m_varTable;
  calc.m_bComments = true;
  calc.m_bPassFilter = false;  // a formula of any pass is tried
  calc.Prepare();
  calc.m_nCellCol = d.m_nCurCol;
  calc.m_nCellRow = d.m_nCurRow;
  calc.m_nFormulaPass = 0;
  QString result;
  int type = CCaculate::TYPE_NUMBER;
  // The calculator is local to this call, so nothing a test leaves in it reaches the next one.
  if (calc.Calculate(result, type, formula)) return result;
  int code = 0;
  QString message;
  calc.GetErrorInfo(code, message);
  return message.isEmpty() ? QStringLiteral("错误!") : message;
}

void CKvqrFormulaDlg::OnTest() {
  UpdateData(true);
  CKvWaitSplash wait;
  // Trailing blanks, tabs and line ends go; the trimmed text stays.
  qsizetype end = m_strFormula.size();
  while (end > 0 && m_strFormula[end - 1].isSpace()) --end;
  // For A1+B1 followed by a blank and a line end, 7 characters, the loop stops at 5.
  m_strFormula.truncate(end);
  // A blank formula leaves the controls alone: the former test result stays on show.
  if (m_strFormula.isEmpty()) return;
  m_strTestResult = TestFormula(*m_pDoc, m_strFormula);
  // Writes both strings back, so the edit also shows the trimmed formula.
  UpdateData(false);
}

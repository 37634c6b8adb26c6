/*
 * Drives the window that adds up source reports in m_target, a working copy of the open report's
 * cells. One edit serves both the program and the source list: m_nMode tells which is shown, and
 * its text must be taken back into m_sProgram or m_sSources before the other one is displayed.
 * Running the program fills the list, and OK adds the listed reports to m_target one after
 * another. The cells reach the document through the caller, which reads m_target after IDOK, while
 * a changed program is stored in the document from here.
 */
#include "report/view/kvqrsummarydlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "framework/kvbeep.h"
#include "framework/kvcmdtarget.h"
#include "framework/kvmessagebox.h"
#include "report/view/kvqrdoc.h"
#include "ui/kvedit.h"

std::function<int(CKvqrSummaryDlg&)> CKvqrSummaryDlg::s_runHook;

namespace {

constexpr int IDC_SUM_TEXT = 1135;
constexpr int IDC_SUM_SCALE = 1045;
constexpr int IDC_SUM_SCALE_SPIN = 1069;
constexpr int IDC_SUM_DECIMALS = 1071;
constexpr int IDC_SUM_CLEAR = 1067;
constexpr int IDC_SUM_TARGET = 1137;
constexpr int IDC_SUM_GENERATE = 1093;
constexpr int IDC_SUM_EDIT_PROGRAM = 1094;
constexpr int IDC_SUM_EDIT_SOURCES = 1096;

// Strips blanks, tabs and line ends from both ends and leaves the inside alone, so " a b\r\n"
// gives "a b". A text of blanks alone gives "", which the constructor takes as no program.
QString TrimmedProgram(const QString& text) {
  qsizetype b = 0, e = text.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return text.mid(b, e - b);
}

// Line ends as the edit gives them back ("\n") compare equal to the stored
// ones ("\r\n").
QString SameLineEnds(QString text) {
  // The pairs go first; replacing single CRs first would turn each CR LF into two line feeds.
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

}  // namespace

QString CKvqrSummaryDlg::EditText() const {
  // Programs and lists keep the line ends they are stored with.
  return SameLineEnds(m_pEdit->toPlainText()).replace(u'\n', QStringLiteral("\r\n"));
}

// pDoc is kept as a plain pointer and used without a null check, so it must be valid and outlive
// the dialog.
CKvqrSummaryDlg::CKvqrSummaryDlg(CKvqrDoc* pDoc, QWidget* parent) : CKvDlg(IDD_QR_SUMMARY, parent), m_pDoc(pDoc) {
  setWindowTitle(QStringLiteral("报表汇总"));
  // The controls are made in the order the dialog reads, which Tab
  // follows: the settings, the three commands, the text below them, then
  // OK and Cancel.
  m_pScale = new QLineEdit(this);
  KvSetCtrlId(m_pScale, IDC_SUM_SCALE);
  m_pScale->setReadOnly(true);
  m_pScale->setFocusPolicy(Qt::NoFocus);  // shown, never typed into
  auto* up = new QPushButton(QStringLiteral("▲"), this);
  auto* down = new QPushButton(QStringLiteral("▼"), this);
  KvSetCtrlId(up, IDC_SUM_SCALE_SPIN);
  for (QPushButton* b : {up, down}) b->setFixedWidth(24);
  // The up arrow passes -1 because OnScaleSpin raises the scale on a negative step.
  connect(up, &QPushButton::clicked, this, [this] { OnScaleSpin(-1); });
  connect(down, &QPushButton::clicked, this, [this] { OnScaleSpin(1); });
  m_pDecimals = new QSpinBox(this);
  KvSetCtrlId(m_pDecimals, IDC_SUM_DECIMALS);
  m_pDecimals->setRange(0, 6);
  m_pClear = new QCheckBox(QStringLiteral("&Q.清空目标表"), this);
  KvSetCtrlId(m_pClear, IDC_SUM_CLEAR);
  m_pTarget = new QLabel(this);
  KvSetCtrlId(m_pTarget, IDC_SUM_TARGET);

  auto* settings = new QGridLayout;
  settings->addWidget(new QLabel(QStringLiteral("目标报表："), this), 0, 0);
  settings->addWidget(m_pTarget, 0, 1, 1, 4);
  settings->addWidget(new QLabel(QStringLiteral("缩小："), this), 1, 0);
  settings->addWidget(m_pScale, 1, 1);
  auto* spin = new QHBoxLayout;
  spin->addWidget(up);
  spin->addWidget(down);
  settings->addLayout(spin, 1, 2);
  settings->addWidget(new QLabel(QStringLiteral("小数位："), this), 1, 3);
  settings->addWidget(m_pDecimals, 1, 4);
  settings->addWidget(m_pClear, 2, 1);

  auto* commands = new QHBoxLayout;
  commands->addWidget(CreateButton(IDC_SUM_EDIT_PROGRAM, QStringLiteral("&E.编辑“源报表生成程序”")));
  commands->addWidget(CreateButton(IDC_SUM_EDIT_SOURCES, QStringLiteral("&F.编辑参与汇总的源报表")));
  commands->addWidget(CreateButton(IDC_SUM_GENERATE, QStringLiteral("&R.用源报表程序生成源报表")));
  // The program and the source list are typed line by line: Enter starts a
  // new line, and Tab moves on to the next field as in every other field.
  auto* edit = new CKvTextEdit(this);
  edit->SetWantReturn(true);
  m_pEdit = edit;
  KvSetCtrlId(m_pEdit, IDC_SUM_TEXT);
  m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("汇总(&S)")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("取消(&X)")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(settings);
  layout->addLayout(commands);
  layout->addWidget(m_pEdit, 1);
  layout->addLayout(buttons);
  resize(640, 460);

  MapCommand(IDC_SUM_EDIT_PROGRAM, [this] { OnEditProgram(); });
  MapCommand(IDC_SUM_EDIT_SOURCES, [this] { OnEditSources(); });
  MapCommand(IDC_SUM_GENERATE, [this] { OnGenerateSources(); });

  // The stored text, split into its settings and program.
  CKvqrSummary::SplitStored(m_pDoc->m_qrData.m_sSumProgram, &m_settings, &m_sProgram);
  // The text as stored, settings included, is what StoreProgram later compares with to detect a
  // change.
  m_sStoredAtOpening = m_pDoc->m_qrData.m_sSumProgram;
  // An empty stored program stands for the default one; StoreProgram does the reverse and stores
  // the default as empty.
  if (TrimmedProgram(m_sProgram).isEmpty()) {
    m_sProgram = GetDefaultProgram();
    m_sStoredAtOpening = m_sProgram;
  }
  CKvApp* app = GetKvApp();
  m_summary.m_sDataExt = app ? app->GetDataFileExt() : QString();
  // The document's own database comes before the application's year database; without an open one
  // the year file stays empty.
  CKvDatabase* db = m_pDoc->m_pDb ? m_pDoc->m_pDb : (app ? app->GetYearDatabase() : nullptr);
  m_summary.m_sYearFile = db && db->IsOpen() ? db->GetName() : QString();
  m_summary.m_nTableNo = m_pDoc->m_nTableNo;
  m_summary.m_sSubNo = m_pDoc->m_strSubNo;
}

CKvqrSummaryDlg::~CKvqrSummaryDlg() = default;

QString CKvqrSummaryDlg::GetDefaultProgram() const {
  CKvApp* app = GetKvApp();
  return CKvqrSummary::DefaultProgram(app ? app->GetDataFileExt() : QString());
}

// Reads the document's present texts again, so whatever earlier sums left in m_target is dropped.
void CKvqrSummaryDlg::RebuildTarget() {
  QStringList texts;
  m_pDoc->GetPartTexts(texts, m_pDoc->m_bSubTable ? EDIT_SUB_TEXT : EDIT_MASTER_TEXT);
  m_target.Assign(m_sTargetName, m_pDoc->m_qrData.m_nRowNum, m_pDoc->m_qrData.m_nColNum, texts);
}

bool CKvqrSummaryDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  const CKvqrDoc& d = *m_pDoc;
  // A report in a database is named by m_sNa, followed by a backslash and the sub number if it has
  // one: "A" and "3" give "A\3". With no table number above 0 the name stays empty.
  if (d.m_bDatabase) {
    if (d.m_nTableNo > 0 && !d.m_strSubNo.isEmpty())
      m_sTargetName = QStringLiteral("%1\\%2").arg(d.m_qrData.m_sNa, d.m_strSubNo);
    else if (d.m_nTableNo > 0)
      m_sTargetName = d.m_qrData.m_sNa;
  } else {
    m_sTargetName = d.m_bSubTable ? d.m_strSubFilePath : d.m_strFilePath;
  }
  RebuildTarget();
  UpdateData(false);
  m_nMode = 0;
  // Not SwitchMode, which would first read the still empty edit back over m_sProgram.
  ShowMode();
  // The keyboard starts in the program, the text the dialog is about.
  m_pEdit->setFocus();
  return true;
}

void CKvqrSummaryDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_settings.nDecimals = m_pDecimals->value();
    m_settings.bClearTarget = m_pClear->isChecked();
  } else {
    m_pScale->setText(CKvqrSummary::ScaleName(m_settings.nScale));
    m_pDecimals->setValue(m_settings.nDecimals);
    m_pClear->setChecked(m_settings.bClearTarget);
    m_pTarget->setText(m_sTargetName);
  }
}

// Overwrites the edit, so text typed there must have been taken back first. The button of the text
// being shown is disabled.
void CKvqrSummaryDlg::ShowMode() {
  if (QWidget* b = GetDlgItem(IDC_SUM_EDIT_PROGRAM)) b->setEnabled(m_nMode != 0);
  if (QWidget* b = GetDlgItem(IDC_SUM_EDIT_SOURCES)) b->setEnabled(m_nMode != 1);
  m_pEdit->setPlainText(m_nMode == 0 ? m_sProgram : m_sSources);
}

void CKvqrSummaryDlg::SwitchMode(int nMode) {
  UpdateData(true);
  (m_nMode == 0 ? m_sProgram : m_sSources) = EditText();
  // Changed after the edit's text is saved, as the old mode decides which string receives it.
  // Switching to the mode already shown is therefore harmless and just refreshes both strings and
  // settings.
  m_nMode = nMode;
  ShowMode();
}

// Takes the edit's text first, so the program runs as it now stands even if it was never switched
// away from.
void CKvqrSummaryDlg::OnGenerateSources() {
  (m_nMode == 0 ? m_sProgram : m_sSources) = EditText();
  m_sSources.clear();
  QStringList paths;
  m_summary.RunProgram(m_sProgram, &paths);
  m_summary.CloseFiles();
  if (paths.isEmpty()) return;
  for (const QString& p : paths) m_sSources += p + QStringLiteral("\r\n");
  // SwitchMode reads the edit back into the current mode's string. If the list is already showing,
  // the edit must hold the new paths by then, or the old text would replace them.
  m_pEdit->setPlainText(m_nMode == 0 ? m_sProgram : m_sSources);
  SwitchMode(1);
}

void CKvqrSummaryDlg::OnScaleSpin(int delta) {
  // The scale runs from 0 to 6 and moves against the sign of delta: from 2, a step of -1 gives 3
  // and a step of 1 gives 1. At either end the step beeps and changes nothing.
  const int next = m_settings.nScale + (delta < 0 ? 1 : -1);
  if (next < 0 || next > 6) {
    KvBeep();
    return;
  }
  m_settings.nScale = next;
  m_pScale->setText(CKvqrSummary::ScaleName(next));
}

bool CKvqrSummaryDlg::CheckAndApply() {
  // Brings the settings and the edit's text up to date whichever text was showing, and leaves the
  // source list in view if a check below fails.
  SwitchMode(1);
  const QStringList sources = CKvqrSummary::ParseSourceList(m_sSources);
  if (sources.isEmpty()) {
    KvMessageBox(QStringLiteral("无可汇总的报表！"), QString(), KVMB_ICONERROR, this);
    return false;
  }
  // Every press starts from the report as it is, so a source added before a
  // stop is not added twice.
  RebuildTarget();
  const QList<KvqrPair>& formats = m_pDoc->m_qrData.m_arNumFormat;
  if (m_settings.bClearTarget) CKvqrSummary::ClearNumberCells(&m_target, formats);
  if (m_pDoc->m_nTableNo < 0 || m_pDoc->m_strSubNo.isEmpty()) {
    KvMessageBox(QStringLiteral("目标表号有误！"), QString(), KVMB_ICONERROR, this);
    return false;
  }
  for (const QString& source : sources) {
    // The first source that fails ends the run. The sums already in m_target stay there until the
    // next press rebuilds it, and the document's cells are untouched.
    if (!m_summary.AddSource(source, &m_target, formats, m_settings)) {
      m_summary.CloseFiles();
      return false;
    }
  }
  m_summary.CloseFiles();
  // OK stores a changed program without asking. The program text was already taken from the edit
  // by the switch above.
  StoreProgram(false);
  return true;
}

void CKvqrSummaryDlg::OnCancel() {
  (m_nMode == 0 ? m_sProgram : m_sSources) = EditText();
  // The settings are part of the stored text, so a change of the decimals alone also brings up the
  // question.
  UpdateData(true);
  // The answer decides only whether the program is stored; the dialog closes either way.
  StoreProgram(true);
  CKvDlg::OnCancel();
}

void CKvqrSummaryDlg::StoreProgram(bool bAsk) {
  if (m_nMode == 0) m_sProgram = EditText();
  const QString result = CKvqrSummary::JoinStored(m_settings, m_sProgram);
  // Both sides are compared with plain line feeds, so a difference in line ends alone is no
  // change.
  if (SameLineEnds(result) == SameLineEnds(m_sStoredAtOpening)) return;
  if (bAsk && KvMessageBox(QStringLiteral("汇总程序被改变，认可吗？"), QString(), KVMB_YESNO | KVMB_ICONQUESTION,
                           this) != KVID_YES)
    return;
  // Marks the document as changed. The entry is set to 1, not counted up, as no undo record goes
  // with a stored program.
  m_pDoc->m_nChanges[9] = 1;
  QString stored = TrimmedProgram(result);
  // The default, in whatever letter case, is stored as empty, and the next opening builds it
  // afresh with the data file extension of that time.
  if (stored.compare(TrimmedProgram(GetDefaultProgram()), Qt::CaseInsensitive) == 0) stored.clear();
  m_pDoc->m_qrData.m_sSumProgram = stored;
  // The new text becomes the one to compare with, so a second call without further edits returns
  // early.
  m_sStoredAtOpening = result;
}

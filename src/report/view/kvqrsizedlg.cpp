/*
 * Lets the user set one height for a range of rows and one width for a range of columns, or keep
 * either part as it is. The texts in m_texts stand between the edits and the result members:
 * DoDataExchange and SaveTexts carry them to and from the controls, and the Enable methods refill
 * them from the values the dialog was opened with. Spin steps and leaving a field check one field
 * at a time with a beep. OK collects the texts, converts them to indexes from 0 and tenths of a
 * millimetre, and stays open with a message when CheckValues objects.
 */
#include "report/view/kvqrsizedlg.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/kvbeep.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "ui/kvstepedit.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

// The same limit in two units: the fields are checked in millimetres, the converted results in
// tenths. Change both together.
constexpr double kMaxMm = 200.0;
constexpr int kMaxTenths = 2000;

bool IsRowField(int id) {
  return id == CKvqrCellSizeDlg::IDC_START_ROW || id == CKvqrCellSizeDlg::IDC_END_ROW;
}
bool IsColField(int id) {
  return id == CKvqrCellSizeDlg::IDC_START_COL || id == CKvqrCellSizeDlg::IDC_END_COL;
}
bool IsSizeField(int id) {
  return id == CKvqrCellSizeDlg::IDC_ROW_HEIGHT || id == CKvqrCellSizeDlg::IDC_COL_WIDTH;
}

QString Mm(int tenths) { return kvnum::ToText(tenths * 0.1, 1); }

// Adds tenths of a millimetre in 64 bits and shows centimetres: ten rows of 80 make 800, which is
// 8.0. A list shorter than count adds only what it has.
QString Total(const QList<int>& sizes, int count) {
  qint64 sum = 0;
  for (int i = 0; i < qMin(count, int(sizes.size())); ++i) sum += sizes[i];
  return kvnum::ToText(sum * 0.01, 1) + QStringLiteral("厘米");
}

}  // namespace

std::function<int(CKvqrCellSizeDlg&)> CKvqrCellSizeDlg::s_runHook;

CKvqrCellSizeDlg::CKvqrCellSizeDlg(QWidget* parent) : CKvDlg(IDD_QR_CELL_SIZE, parent) {
  setWindowTitle(QStringLiteral("行高列宽设置"));
  // Made in the order Tab reads them: the rows' group to its check box,
  // then the columns' group.
  AddField(IDC_START_ROW, IDC_START_ROW_SPIN, false);
  AddField(IDC_END_ROW, IDC_END_ROW_SPIN, false);
  AddField(IDC_ROW_HEIGHT, IDC_ROW_HEIGHT_SPIN, false);
  m_pKeepHeight = new QCheckBox(QStringLiteral("行高保持原状"), this);
  KvSetCtrlId(m_pKeepHeight, IDC_KEEP_HEIGHT);
  // Uses clicked, which setChecked does not emit, so DoDataExchange can set the box without
  // running OnKeepHeight again.
  connect(m_pKeepHeight, &QCheckBox::clicked, this, [this] { OnKeepHeight(); });
  AddField(IDC_START_COL, IDC_START_COL_SPIN, true);
  AddField(IDC_END_COL, IDC_END_COL_SPIN, true);
  AddField(IDC_COL_WIDTH, IDC_COL_WIDTH_SPIN, false);
  m_pKeepWidth = new QCheckBox(QStringLiteral("栏宽保持原状"), this);
  KvSetCtrlId(m_pKeepWidth, IDC_KEEP_WIDTH);
  connect(m_pKeepWidth, &QCheckBox::clicked, this, [this] { OnKeepWidth(); });
  m_edits[IDC_START_ROW]->SetInputMask(QStringLiteral("STRING DIGIT"));
  m_edits[IDC_END_ROW]->SetInputMask(QStringLiteral("STRING DIGIT"));
  m_edits[IDC_START_COL]->SetInputMask(QStringLiteral("STRING CHAR"));
  m_edits[IDC_END_COL]->SetInputMask(QStringLiteral("STRING CHAR"));

  // The order is fixed: OnInitDialog and the two part calls below use these labels by index,
  // counts first and then totals, rows before columns.
  const int labelIds[4] = {IDC_ROW_COUNT, IDC_COL_COUNT, IDC_HEIGHT_TOTAL, IDC_WIDTH_TOTAL};
  for (int i = 0; i < 4; ++i) {
    m_pLabels[i] = new QLabel(this);
    KvSetCtrlId(m_pLabels[i], labelIds[i]);
  }

  // Builds the group box of one part. The ids and labels must come as start, end, size, because
  // the millimetre unit is put beside the third line. The fields and check boxes must already
  // exist, as they are only placed here.
  auto part = [this](const QString& title, const int ids[3], const char* const labels[3], const char* countLabel,
                     QLabel* count, const char* totalLabel, QLabel* total, QCheckBox* keep) {
    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < 3; ++i) {
      auto* label = new QLabel(QString::fromUtf8(labels[i]), box);
      label->setBuddy(m_edits[ids[i]]);
      grid->addWidget(label, i, 0);
      grid->addWidget(m_spins[ids[i]], i, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("毫米"), box), 2, 2);
    grid->addWidget(new QLabel(QString::fromUtf8(countLabel), box), 3, 0);
    grid->addWidget(count, 3, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(totalLabel), box), 4, 0);
    grid->addWidget(total, 4, 1);
    grid->addWidget(keep, 5, 0, 1, 3);
    return box;
  };
  static const int kRowIds[3] = {IDC_START_ROW, IDC_END_ROW, IDC_ROW_HEIGHT};
  static const int kColIds[3] = {IDC_START_COL, IDC_END_COL, IDC_COL_WIDTH};
  static const char* const kRowLabels[3] = {"开始行", "终止行", "行高"};
  static const char* const kColLabels[3] = {"开始栏", "终止栏", "栏宽"};
  auto* parts = new QHBoxLayout;
  parts->addWidget(part(QStringLiteral("行"), kRowIds, kRowLabels, "总 行 数:", m_pLabels[0], "行高合计:",
                        m_pLabels[2], m_pKeepHeight));
  parts->addWidget(part(QStringLiteral("栏"), kColIds, kColLabels, "总 栏 数:", m_pLabels[1], "栏宽合计:",
                        m_pLabels[3], m_pKeepWidth));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&S.确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(parts);
  layout->addLayout(buttons);
}

// Makes one edit with its spin control and registers both under the edit's id, by which the rest
// of the dialog finds them. Layout is left to the constructor.
void CKvqrCellSizeDlg::AddField(int nId, int nSpinId, bool bLetters) {
  auto* edit = new CKvEdit;
  KvSetCtrlId(edit, nId);
  auto* spin = new CKvStepEdit(this);
  spin->SetEdit(edit);
  spin->setAlignment(Qt::AlignCenter);
  KvSetCtrlId(spin, nSpinId);
  spin->setMinimumWidth(80);
  spin->m_onStep = [this, nId](int steps) { OnStep(nId, steps); };
  // The result of CheckField is dropped: leaving a field with a bad value beeps but does not hold
  // the focus. The refusal comes with OK.
  spin->m_onKillFocus = [this, nId] { CheckField(nId); };
  if (bLetters) {
    // Column letters are typed in upper case.
    connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
      const QString upper = text.toUpper();
      // Text already in upper case is left alone, since setText would needlessly clear the edit's
      // undo history. textEdited is not emitted by setText, so the change below does not come back
      // here.
      if (upper == text) return;
      // setText moves the cursor to the end; without restoring it, typing in the middle of the
      // letters would jump.
      const int pos = edit->cursorPosition();
      edit->setText(upper);
      edit->setCursorPosition(pos);
    });
  }
  m_edits.insert(nId, edit);
  m_spins.insert(nId, spin);
}

// A hook gets the dialog after OnInitDialog, with fields and labels filled, and its return value
// stands for that of DoModal.
int CKvqrCellSizeDlg::Run() {
  if (s_runHook) {
    OnInitDialog();
    return s_runHook(*this);
  }
  return DoModal();
}

QString CKvqrCellSizeDlg::GetFieldText(int nId) const {
  const CKvEdit* edit = m_edits.value(nId);
  return edit ? edit->text() : QString();
}

// Writes the stored text as well as the edit, so that a later RefreshControls does not bring back
// the old value.
void CKvqrCellSizeDlg::SetFieldText(int nId, const QString& text) {
  m_texts[nId] = text;
  if (CKvEdit* edit = m_edits.value(nId)) edit->setText(text);
}

bool CKvqrCellSizeDlg::IsFieldEnabled(int nId) const {
  const QAbstractSpinBox* spin = m_spins.value(nId);
  return spin && spin->isEnabled();
}

QString CKvqrCellSizeDlg::GetLabelText(int nId) const {
  const auto* label = qobject_cast<const QLabel*>(GetDlgItem(nId));
  return label ? label->text() : QString();
}

void CKvqrCellSizeDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    SaveTexts();
    m_bKeepHeight = m_pKeepHeight->isChecked();
    m_bKeepWidth = m_pKeepWidth->isChecked();
  } else {
    // An id with no stored text reads as an empty string, which clears its edit.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) it.value()->setText(m_texts.value(it.key()));
    m_pKeepHeight->setChecked(m_bKeepHeight);
    m_pKeepWidth->setChecked(m_bKeepWidth);
  }
}

// Overwrites the edits with the stored texts; typed text not yet saved by SaveTexts is lost.
void CKvqrCellSizeDlg::RefreshControls() { UpdateData(false); }

bool CKvqrCellSizeDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // Copies of the incoming values, kept because ReadValues overwrites the members on each OK, even
  // one that is refused. The Enable methods fill the fields from these copies.
  m_rcOrig = m_rcArea;
  m_nOrigWidth = m_nWidth;
  m_nOrigHeight = m_nHeight;
  m_pLabels[0]->setText(QStringLiteral("%1 行").arg(m_nRows));
  m_pLabels[1]->setText(QStringLiteral("%1 栏").arg(m_nCols));
  m_pLabels[2]->setText(Total(m_arHeights, m_nRows));
  m_pLabels[3]->setText(Total(m_arWidths, m_nCols));
  const bool widths = m_bApplyWidth;
  const bool heights = m_bApplyHeight;
  // The check boxes say the reverse of the apply flags: a part that comes in with its flag off
  // starts checked and disabled.
  m_bKeepHeight = !heights;
  m_bKeepWidth = !widths;
  EnableRowPart(heights);
  EnableColPart(widths);
  // A part of differing sizes shows a usual size in its disabled field, as
  // a start for switching it on; with neither uniform both stay empty.
  if (widths && !heights) m_texts[IDC_ROW_HEIGHT] = QStringLiteral("8.0");
  // Must follow the Enable calls, which empty the texts of a part that is switched off.
  if (heights && !widths) m_texts[IDC_COL_WIDTH] = QStringLiteral("20.0");
  RefreshControls();
  return true;
}

// Rows 4 to 6 counted from 0 show as 5 to 7. Switching the part on restores the opening values,
// not what was typed before it was switched off. Only the texts and the enabled state change here;
// the caller must run RefreshControls to show them.
void CKvqrCellSizeDlg::EnableRowPart(bool bOn) {
  m_texts[IDC_START_ROW] = bOn ? QString::number(m_rcOrig.top + 1) : QString();
  m_texts[IDC_END_ROW] = bOn ? QString::number(m_rcOrig.bottom + 1) : QString();
  m_texts[IDC_ROW_HEIGHT] = bOn ? Mm(m_nOrigHeight) : QString();
  for (int id : {IDC_START_ROW, IDC_END_ROW, IDC_ROW_HEIGHT}) m_spins[id]->setEnabled(bOn);
}

// The same for the columns, with letters in place of numbers from 1.
void CKvqrCellSizeDlg::EnableColPart(bool bOn) {
  m_texts[IDC_START_COL] = bOn ? ColumnIndexToLetters(m_rcOrig.left) : QString();
  m_texts[IDC_END_COL] = bOn ? ColumnIndexToLetters(m_rcOrig.right) : QString();
  m_texts[IDC_COL_WIDTH] = bOn ? Mm(m_nOrigWidth) : QString();
  for (int id : {IDC_START_COL, IDC_END_COL, IDC_COL_WIDTH}) m_spins[id]->setEnabled(bOn);
}

void CKvqrCellSizeDlg::SaveTexts() {
  for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) m_texts[it.key()] = it.value()->text();
}

// The order matters: saving after EnableRowPart would replace its new row texts with the old
// contents of the edits.
void CKvqrCellSizeDlg::OnKeepHeight() {
  // What the user typed in the other part stays.
  SaveTexts();
  // The flag is flipped, not read from the box. Both start equal in OnInitDialog and a click turns
  // the box once, so they stay in step.
  m_bKeepHeight = !m_bKeepHeight;
  EnableRowPart(!m_bKeepHeight);
  RefreshControls();
}

void CKvqrCellSizeDlg::OnKeepWidth() {
  SaveTexts();
  m_bKeepWidth = !m_bKeepWidth;
  EnableColPart(!m_bKeepWidth);
  RefreshControls();
}

// Only the sign of steps counts, so a step of 5 still moves by one unit: 0.1 mm, one row or one
// column. At a limit it beeps and leaves the text as it was.
void CKvqrCellSizeDlg::OnStep(int nFieldId, int steps) {
  if (steps == 0) return;
  const bool raise = steps > 0;
  // The step starts from what the field shows now.
  const QString text = GetFieldText(nFieldId);
  QString next;
  if (IsSizeField(nFieldId)) {
    const double v = TextToDouble(text);
    // The small bound takes a double that is almost zero as zero. At 200.0 a raise only beeps.
    if (raise ? v >= kMaxMm : v <= 0.00001) return KvBeep();
    next = kvnum::ToText(raise ? v + 0.1 : v - 0.1, 1);
  } else if (IsRowField(nFieldId)) {
    const int v = TextToInt(text, 0);
    // Rows are compared as shown, from 1: of 20 rows, 19 can be raised to 20 and 20 cannot.
    if (raise ? v >= m_nRows : v <= 1) return KvBeep();
    next = QString::number(raise ? v + 1 : v - 1);
  } else if (IsColField(nFieldId)) {
    const int v = ColumnLettersToIndex(text);
    // Columns are compared as indexes from 0, hence the limit one below the count.
    if (raise ? v >= m_nCols - 1 : v <= 0) return KvBeep();
    next = ColumnIndexToLetters(raise ? v + 1 : v - 1);
  } else {
    return;
  }
  SetFieldText(nFieldId, next);
}

// Checks a field by itself and leaves its text untouched. A start that lies after its end passes
// here, as only CheckValues compares the two. An id of no known kind passes too.
bool CKvqrCellSizeDlg::CheckField(int nFieldId) {
  const QString text = GetFieldText(nFieldId);
  bool ok = true;
  if (IsSizeField(nFieldId)) {
    const double v = TextToDouble(text);
    ok = v >= 0 && v <= kMaxMm;
  } else if (IsRowField(nFieldId)) {
    const int v = TextToInt(text, 0);
    ok = v >= 1 && v <= m_nRows;
  } else if (IsColField(nFieldId)) {
    const int v = ColumnLettersToIndex(text);
    ok = v >= 0 && v <= m_nCols - 1;
  }
  if (!ok) KvBeep();
  return ok;
}

// Reads m_texts, not the edits, so the texts must be saved first. The members of a part that is
// kept are overwritten as well and mean nothing then; whoever uses the results must look at
// m_bApplyWidth and m_bApplyHeight first.
void CKvqrCellSizeDlg::ReadValues() {
  m_rcArea.left = ColumnLettersToIndex(m_texts.value(IDC_START_COL));
  // Shown rows count from 1 and the area from 0, so row 5 is stored as 4.
  m_rcArea.top = TextToInt(m_texts.value(IDC_START_ROW), 0) - 1;
  m_rcArea.right = ColumnLettersToIndex(m_texts.value(IDC_END_COL));
  m_rcArea.bottom = TextToInt(m_texts.value(IDC_END_ROW), 0) - 1;
  // Cut toward zero: 12.35 mm is 123.
  m_nWidth = static_cast<int>(TextToDouble(m_texts.value(IDC_COL_WIDTH)) * 10);
  m_nHeight = static_cast<int>(TextToDouble(m_texts.value(IDC_ROW_HEIGHT)) * 10);
  m_bApplyWidth = !m_bKeepWidth;
  m_bApplyHeight = !m_bKeepHeight;
}

// Returns the first objection, or an empty string with *pFocus 0. Ranges come before sizes and
// rows before columns, and a part that is not applied is skipped, whatever its fields hold.
QString CKvqrCellSizeDlg::CheckValues(int* pFocus) const {
  const KvqrRect& a = m_rcArea;
  // Both ends are inclusive indexes from 0. Of 10 rows, 4 to 9 passes, while 4 to 2 and 4 to 10
  // fail; with a count of 0 every range fails.
  auto bad = [](int first, int last, int count) {
    return first > last || first < 0 || first > count - 1 || last < 0 || last > count - 1;
  };
  // Works in tenths: 0 and 2000 themselves are allowed.
  auto badSize = [](int size) { return size < 0 || size > kMaxTenths; };
  *pFocus = 0;
  if (m_bApplyHeight && bad(a.top, a.bottom, m_nRows)) {
    *pFocus = IDC_START_ROW;
    return QStringLiteral("开始行或终止行不合理！");
  }
  if (m_bApplyWidth && bad(a.left, a.right, m_nCols)) {
    *pFocus = IDC_START_COL;
    return QStringLiteral("开始栏或终止栏不合理！");
  }
  const bool heightBad = m_bApplyHeight && badSize(m_nHeight);
  const bool widthBad = m_bApplyWidth && badSize(m_nWidth);
  if (!heightBad && !widthBad) return QString();
  *pFocus = heightBad ? IDC_ROW_HEIGHT : IDC_COL_WIDTH;
  // When both parts are applied the message names both sizes, even if one alone is wrong; the
  // focus then tells which, with the height first if both are.
  if (m_bApplyHeight && m_bApplyWidth) return QStringLiteral("行高或栏宽不合理！");
  return heightBad ? QStringLiteral("行高不合理！") : QStringLiteral("栏宽不合理！");
}

// The steps build on each other: UpdateData brings in the texts, ReadValues converts them and
// CheckValues judges the converted members. True lets the dialog close with those members as its
// result.
bool CKvqrCellSizeDlg::CheckAndApply() {
  UpdateData(true);
  ReadValues();
  int focus = 0;
  const QString message = CheckValues(&focus);
  if (message.isEmpty()) return true;
  KvMessageBox(message, QString(), KVMB_OK, this);
  if (QWidget* w = GetDlgItem(focus)) w->setFocus();
  return false;
}

/*
 * Lets the user choose a horizontal and a vertical alignment from two groups of radio buttons.
 * OnInitDialog turns the selection's codes into marks in m_abChoice, clicks go through OnChoice,
 * and CheckAndApply turns the marks back into codes and apply flags, which the caller reads from
 * the public members. m_abChoice is the state that counts while the dialog is open; DoDataExchange
 * copies it to the buttons or back.
 */
#include "report/view/kvqraligndlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

std::function<int(CKvqrAlignDlg&)> CKvqrAlignDlg::s_runHook;

namespace {

// Indexed by choice less 8: choice 10 stores 2, but choice 11 stores 4, as code 3 has no choice
// here.
constexpr int kVerticalCodes[4] = {0, 1, 2, 4};
// The choices that make spans: 跨栏 (4-7) and 跨行.
bool IsSpanChoice(int i) { return (i >= 4 && i < 8) || i == 11; }

}  // namespace

CKvqrAlignDlg::CKvqrAlignDlg(const CKvqrDoc::AlignState& sel, QWidget* parent)
    : CKvDlg(IDD_QR_ALIGN, parent),
      m_nHAlign(sel.codes.first),
      m_nVAlign(sel.codes.second),
      m_bApplyH(sel.bUniformH),
      m_bApplyV(sel.bUniformV),
      m_bMultiArea(sel.bMultiArea) {
  setWindowTitle(QStringLiteral("对齐格式"));
  static const char* const kTexts[kChoices] = {"居左(&A)",     "居右(&B)",     "居中(&C)",     "分散(&D)",
                                               "跨栏居左(&E)", "跨栏居右(&F)", "跨栏居中(&G)", "跨栏分散(&H)",
                                               "居中(&I)",     "靠下(&J)",     "靠上(&K)",     "跨行(&L)"};
  auto* horizontal = new QGroupBox(QStringLiteral("水平对齐"), this);
  KvSetCtrlId(horizontal, 1034);
  auto* vertical = new QGroupBox(QStringLiteral("垂直对齐"), this);
  KvSetCtrlId(vertical, 1035);
  auto* hLayout = new QVBoxLayout(horizontal);
  auto* vLayout = new QVBoxLayout(vertical);
  for (int i = 0; i < kChoices; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(kTexts[i]), i < 8 ? horizontal : vertical);
    // The groups are kept by OnChoice: a group may have no choice marked.
    b->setAutoExclusive(false);
    KvSetCtrlId(b, kFirstId + i);
    connect(b, &QRadioButton::clicked, this, [this, i] { OnChoice(i); });
    (i < 8 ? hLayout : vLayout)->addWidget(b);
    m_apChoice[i] = b;
  }
  vLayout->addStretch();
  auto* groups = new QHBoxLayout;
  groups->addWidget(horizontal);
  groups->addWidget(vertical);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&S.确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addLayout(buttons);
}

bool CKvqrAlignDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // Disabling a span choice does not unmark it, so a code the selection already has can still show
  // and is read back by CheckAndApply.
  if (m_bMultiArea)
    for (int i = 0; i < kChoices; ++i)
      if (IsSpanChoice(i)) m_apChoice[i]->setEnabled(false);
  if (!m_bApplyH && !m_bApplyV) {
    m_nHAlign = m_nVAlign = -1;
    UpdateData(false);
    return true;
  }
  // A mixed dimension loses the code it came with. CheckAndApply tests the code's range, so a
  // leftover valid code would be applied without a click.
  if (!m_bApplyH) m_nHAlign = -1;
  if (!m_bApplyV) m_nVAlign = -1;
  // Codes 0 to 6 mark the choice of the same index, and whatever else is left falls to 7.
  if (m_bApplyH) m_abChoice[m_nHAlign >= 0 && m_nHAlign <= 6 ? m_nHAlign : 7] = true;
  // Codes 0, 1 and 2 mark choices 8, 9 and 10; code 4 marks 11, as would an unexpected code.
  // kVerticalCodes leads back from 11 to 4.
  if (m_bApplyV) m_abChoice[m_nVAlign >= 0 && m_nVAlign <= 2 ? 8 + m_nVAlign : 11] = true;
  UpdateData(false);
  return true;
}

bool CKvqrAlignDlg::IsChoiceEnabled(int i) const { return m_apChoice[i]->isEnabled(); }

// Setting a button here does not raise `clicked`, so the exchange does not lead back into
// OnChoice.
void CKvqrAlignDlg::DoDataExchange(bool saveAndValidate) {
  for (int i = 0; i < kChoices; ++i) {
    if (saveAndValidate)
      m_abChoice[i] = m_apChoice[i]->isChecked();
    else
      m_apChoice[i]->setChecked(m_abChoice[i]);
  }
}

void CKvqrAlignDlg::OnChoice(int i) {
  if (i < 0 || i >= kChoices) return;
  if (!m_abChoice[i]) {
    const int first = i < 8 ? 0 : 8, last = i < 8 ? 8 : kChoices;
    for (int j = first; j < last; ++j) m_abChoice[j] = j == i;
  }
  // Needed even when the choice was already marked: with auto-exclusion off, the click has
  // unchecked the button by itself, and this puts the mark back.
  UpdateData(false);
}

bool CKvqrAlignDlg::CheckAndApply() {
  UpdateData(true);
  // With no mark in the group the code stays as OnInitDialog left it, -1 for a mixed dimension.
  for (int i = 0; i < 8; ++i)
    if (m_abChoice[i]) {
      m_nHAlign = i;
      break;
    }
  for (int i = 8; i < kChoices; ++i)
    if (m_abChoice[i]) {
      m_nVAlign = kVerticalCodes[i - 8];
      break;
    }
  // A flag that came in true stays true; a false one rises once a choice has given the dimension a
  // valid code.
  m_bApplyH = m_bApplyH || (m_nHAlign >= 0 && m_nHAlign <= 7);
  m_bApplyV = m_bApplyV || (m_nVAlign >= 0 && m_nVAlign <= 4 && m_nVAlign != 3);
  return true;
}

/*
 * Builds the dialog for a card's print setup, fills it from the settings database and writes the
 * checked values back. KvEditCardSetup seeds m_setup from the layout, OnInitDialog lays the stored
 * setup over those seeds, and CheckAndApply moves the fields into m_setup and saves it. The paper
 * field does not follow the orientation, so width and length change places for landscape both when
 * the dialog fills and when the result goes to the layout.
 */
#include "forms/kvlistprintdlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/kvdatabase.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "ui/kvfontdlg.h"

namespace {

// Takes any text. What is not a number becomes 0 when CheckAndApply converts it.
QLineEdit* NumberEdit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  KvSetCtrlId(edit, id);
  return edit;
}

}  // namespace

CKvListPrintDlg::CKvListPrintDlg(CKvDatabase* pSettings, QWidget* parent)
    : CKvDlg(IDD, parent), m_pSettings(pSettings) {
  setWindowTitle(QStringLiteral("列表视图打印页面设置"));
  m_pTitle = new CKvEdit(this);
  m_pTitle->SetInputMask(QStringLiteral("MDBSTRING"), 200);
  KvSetCtrlId(m_pTitle, 1015);
  m_pPaper = new QComboBox(this);
  m_pPaper->setEditable(true);
  m_pPaper->addItems(KvCardPaperList());
  KvSetCtrlId(m_pPaper, 1019);
  m_pPortrait = new QRadioButton(QStringLiteral("纵向(正常)"), this);
  KvSetCtrlId(m_pPortrait, 1034);
  m_pLandscape = new QRadioButton(QStringLiteral("横向"), this);
  KvSetCtrlId(m_pLandscape, 1035);
  // The order is left, top, right, bottom, the same as in nMargin and the labels below. The ids
  // therefore do not ascend: right is 1026 and bottom 1025.
  const int marginIds[4] = {1023, 1024, 1026, 1025};
  for (int i = 0; i < 4; ++i) m_pMargin[i] = NumberEdit(this, marginIds[i]);
  m_pScreenWidth = NumberEdit(this, 1029);
  m_pScreenHeight = NumberEdit(this, 1031);
  QPushButton* titleFont = CreateButton(1028, QStringLiteral("&B.标题字体"));
  QPushButton* bodyFont = CreateButton(1030, QStringLiteral("&W.正文字体"));
  connect(titleFont, &QPushButton::clicked, this, [this] { EditFont(true); });
  connect(bodyFont, &QPushButton::clicked, this, [this] { EditFont(false); });

  auto* grid = new QGridLayout;
  grid->addWidget(KvFieldLabel(QStringLiteral("&T.标题："), m_pTitle, this), 0, 0);
  grid->addWidget(m_pTitle, 0, 1, 1, 3);
  grid->addWidget(titleFont, 1, 1);
  grid->addWidget(bodyFont, 1, 2);
  grid->addWidget(KvFieldLabel(QStringLiteral("&P.纸张："), m_pPaper, this), 2, 0);
  grid->addWidget(m_pPaper, 2, 1, 1, 3);
  auto* direction = new QGroupBox(QStringLiteral("打印方向"), this);
  auto* dirBox = new QHBoxLayout(direction);
  dirBox->addWidget(m_pPortrait);
  dirBox->addWidget(m_pLandscape);
  grid->addWidget(direction, 3, 0, 1, 4);
  auto* margins = new QGroupBox(QStringLiteral("纸边距"), this);
  auto* mBox = new QGridLayout(margins);
  const char* const names[4] = {"左", "上", "右", "下"};
  for (int i = 0; i < 4; ++i) {
    // Each label and its field take two neighbouring grid columns: the right margin (i = 2) stands
    // in columns 4 and 5.
    mBox->addWidget(new QLabel(QString::fromUtf8(names[i]), margins), 0, i * 2);
    mBox->addWidget(m_pMargin[i], 0, i * 2 + 1);
  }
  grid->addWidget(margins, 4, 0, 1, 4);
  auto* screen = new QGroupBox(QStringLiteral("屏幕大小(单位：像素)"), this);
  auto* sBox = new QHBoxLayout(screen);
  sBox->addWidget(m_pScreenWidth);
  sBox->addWidget(new QLabel(QStringLiteral("x"), screen));
  sBox->addWidget(m_pScreenHeight);
  grid->addWidget(screen, 5, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("注：纸张大小和纸边距的单位为0.1毫米"), this), 6, 0, 1, 4);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&S.确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  buttons->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(buttons);
}

bool CKvListPrintDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // The caller's title and screen size stand until a stored value replaces them.
  if (m_pSettings && m_pSettings->IsOpen()) {
    // Starts as a copy of m_setup so that the card number set by the caller is in place when Load
    // runs.
    CKvCardPrintSetup stored = m_setup;
    stored.Load(m_pSettings);
    if (stored.sTitle.isEmpty()) stored.sTitle = m_setup.sTitle;
    // Width and height are replaced as a pair. A stored 800 by 0 with a caller's 1024 by 768 gives
    // 1024 by 768, never a mix of the two.
    if (!stored.nScreenWidth || !stored.nScreenHeight) {
      stored.nScreenWidth = m_setup.nScreenWidth;
      stored.nScreenHeight = m_setup.nScreenHeight;
    }
    m_setup = stored;
  }
  int w = m_setup.nPaperWidth, l = m_setup.nPaperLength;
  // A landscape paper is turned before it goes into the field, and KvEditCardSetup turns it the
  // other way after OK: 2100 by 2970 accepted with landscape chosen reaches the layout as 2970 by
  // 2100.
  if (m_setup.nOrientation) std::swap(w, l);
  m_pTitle->setText(m_setup.sTitle);
  m_pPaper->setCurrentText(KvCardPaperText(w, l));
  (m_setup.nOrientation ? m_pLandscape : m_pPortrait)->setChecked(true);
  for (int i = 0; i < 4; ++i) m_pMargin[i]->setText(QString::number(m_setup.nMargin[i]));
  m_pScreenWidth->setText(QString::number(m_setup.nScreenWidth));
  m_pScreenHeight->setText(QString::number(m_setup.nScreenHeight));
  return true;
}

// OK in the font dialog changes m_setup at once, but the database sees it only when CheckAndApply
// saves. Cancelling the setup dialog drops the change.
void CKvListPrintDlg::EditFont(bool title) {
  KvLogFont* font = title ? &m_setup.titleFont : &m_setup.bodyFont;
  unsigned* colour = title ? &m_setup.nTitleColor : &m_setup.nBodyColor;
  CKvFontDlg dlg(*font, *colour, QString(), this);
  if (dlg.DoModal() != IDOK) return;
  // GetResult fills a KvColorRef, while the setup keeps the colour as unsigned, so the value
  // passes through a local. The codes it also returns are not used.
  KvColorRef c = *colour;
  QString codes;
  dlg.GetResult(font, &c, &codes);
  *colour = c;
}

bool CKvListPrintDlg::CheckAndApply() {
  int margins[4];
  // toInt gives 0 for an empty or non-numeric text, so the check below sees such a field as 0.
  for (int i = 0; i < 4; ++i) margins[i] = m_pMargin[i]->text().trimmed().toInt();
  const int sw = m_pScreenWidth->text().trimmed().toInt();
  const int sh = m_pScreenHeight->text().trimmed().toInt();
  int w = 0, l = 0;
  // Checked before any field is copied: on a failure m_setup keeps its values, the message is
  // shown and the focus goes to the control the check names.
  const KvEditCheck check = KvCheckCardSetup(m_pPaper->currentText(), margins, sw, sh, &w, &l);
  if (!check.Ok()) {
    KvMessageBox(check.message, QString(), KVMB_OK | KVMB_ICONERROR, this);
    if (QWidget* f = GetDlgItem(check.focus)) f->setFocus();
    return false;
  }
  m_setup.sTitle = m_pTitle->text();
  for (int i = 0; i < 4; ++i) m_setup.nMargin[i] = margins[i];
  m_setup.nPaperWidth = w;
  m_setup.nPaperLength = l;
  m_setup.nScreenWidth = sw;
  m_setup.nScreenHeight = sh;
  m_setup.nOrientation = m_pLandscape->isChecked() ? 1 : 0;
  // Without a settings database the values still reach the caller through m_setup; they are just
  // not kept for the next time.
  if (m_pSettings) m_setup.Save(m_pSettings);
  return true;
}

bool KvEditCardSetup(CKvCardLayout* pLayout, CKvDatabase* pSettings, QWidget* parent) {
  CKvListPrintDlg dlg(pSettings, parent);
  dlg.m_setup.nScreenWidth = pLayout->m_nScreenWidth;
  dlg.m_setup.nScreenHeight = pLayout->m_nScreenHeight;
  dlg.m_setup.sTitle = pLayout->m_title.sCaption;
  dlg.m_setup.nCard = pLayout->m_nCard;
  if (dlg.DoModal() != IDOK) return false;
  CKvCardPrintSetup setup = dlg.m_setup;
  // Stored portrait, used as the page lies.
  if (setup.nOrientation) std::swap(setup.nPaperWidth, setup.nPaperLength);
  pLayout->ApplySetup(setup);
  pLayout->m_nScreenWidth = setup.nScreenWidth;
  pLayout->m_nScreenHeight = setup.nScreenHeight;
  return true;
}

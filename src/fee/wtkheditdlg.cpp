/*
 * Edits one customer record in a form. OnInitDialog fills m_rec from the table or with a new
 * customer's defaults, and DoDataExchange then copies between m_rec and the fields in either
 * direction. The month and status handlers each read the whole form, adjust m_rec and write it
 * back, so the fields and the record stay in step. CheckAndApply adds the category, which the
 * exchange leaves out, and passes m_rec to WtApplyCustomerEdit; the result closes the dialog, ends
 * it as cancelled or puts the focus on the refused field.
 */
#include "fee/wtkheditdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "fee/wtdatatype.h"
#include "fee/wtmasteredit.h"
#include "framework/kverroredge.h"
#include "ui/kvedit.h"
#include "util/numbertext.h"

namespace {

// Sets a field's text only when it differs, so that the caret of the field
// being typed in stays where it is.
void SetText(CKvEdit* edit, const QString& text) {
  if (edit->text() != text) edit->setText(text);
}

}  // namespace

CWtKhEditDlg::CWtKhEditDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent)
    : CKvPosDlg(IDD_WT_CUSTOMER_EDIT, parent), m_nMode(nMode), m_pDb(pDb) {
  // Without an application object the year is 0.
  m_nYear = GetKvApp() ? GetKvApp()->GetYear() : 0;
  // Both records start with the code. m_oldRec keeps the one the customer is loaded and changed
  // under, while m_rec.m_sKno follows what is typed.
  m_oldRec.m_sKno = sCode;
  m_rec.m_sKno = sCode;

  auto makeEdit = [this](int id) {
    auto* edit = new CKvEdit(this);
    KvSetCtrlId(edit, id);
    return edit;
  };
  // Made in the order Tab visits them.
  m_pCode = makeEdit(IDC_WT_KH_CODE);
  m_pName = makeEdit(IDC_WT_KH_NAME);
  m_pPid = makeEdit(IDC_WT_KH_PID);
  m_pTel = makeEdit(IDC_WT_KH_TEL);
  m_pAdr = makeEdit(IDC_WT_KH_ADR);
  m_pQuantity = makeEdit(IDC_WT_KH_QUANTITY);
  m_pLastMonth = makeEdit(IDC_WT_KH_LAST_MONTH);
  m_pMonth = makeEdit(IDC_WT_KH_MONTH);
  m_pCategory = new QComboBox(this);
  KvSetCtrlId(m_pCategory, IDC_WT_KH_CATEGORY);
  m_pStopped = new QCheckBox(QStringLiteral("停    费："), this);
  KvSetCtrlId(m_pStopped, IDC_WT_KH_STOPPED);
  m_pClosed = new QCheckBox(QStringLiteral("销    户："), this);
  KvSetCtrlId(m_pClosed, IDC_WT_KH_CLOSED);
  // The boxes' texts stand on their left.
  m_pStopped->setLayoutDirection(Qt::RightToLeft);
  m_pClosed->setLayoutDirection(Qt::RightToLeft);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&S.确认"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  ok->setDefault(true);

  auto* grid = new QGridLayout;
  int row = 0;
  auto addRow = [&](const char* label, QWidget* field, const char* after = nullptr) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    grid->addWidget(field, row, 1);
    if (after) grid->addWidget(new QLabel(QString::fromUtf8(after), this), row, 2);
    ++row;
  };
  addRow("代    码：", m_pCode);
  addRow("名    称：", m_pName);
  addRow("身份证号：", m_pPid);
  addRow("电    话：", m_pTel);
  addRow("住    址：", m_pAdr);
  addRow("数    量：", m_pQuantity);
  addRow("上年交费终止月：", m_pLastMonth, "yyyymm");
  addRow("本年交费终止月：", m_pMonth, "yyyymm");
  addRow("客户类别：", m_pCategory);
  grid->setColumnStretch(1, 1);
  auto* checks = new QVBoxLayout;
  checks->addWidget(m_pStopped);
  checks->addWidget(m_pClosed);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(checks);
  bottom->addStretch();
  bottom->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(bottom);
  m_pAdr->setMinimumWidth(300);

  // textChanged also fires when the program sets the text, so this handler needs the m_bExchanging
  // test. clicked fires for the user's clicks but not for setChecked, so the boxes need none.
  connect(m_pLastMonth, &QLineEdit::textChanged, this, [this] { OnLastYearMonthChange(); });
  connect(m_pClosed, &QCheckBox::clicked, this, [this] { OnClosed(); });
  connect(m_pStopped, &QCheckBox::clicked, this, [this] { OnStopped(); });
}

// Null when the control with this id is no CKvEdit, such as the category box.
CKvEdit* CWtKhEditDlg::GetEdit(int nId) const { return qobject_cast<CKvEdit*>(GetDlgItem(nId)); }

bool CWtKhEditDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  m_pCode->SetInputMask(QStringLiteral("STRING DIGIT"), GetWtIntParam(WT_CUSTOMER_CODE_LEN), -1);
  // The name column holds 12 bytes: the field takes no more.
  m_pName->SetInputMask(QStringLiteral("MDBSTRING"), WT_CUSTOMER_NAME_BYTES, -1);
  m_pPid->SetInputMask(QStringLiteral("MDBSTRING"), 25, -1);
  m_pTel->SetInputMask(QStringLiteral("MDBSTRING"), 25, -1);
  m_pAdr->SetInputMask(QStringLiteral("MDBSTRING"), 50, -1);
  m_pQuantity->SetInputMask(QStringLiteral("STRING DIGIT"), 5, -1);
  m_pLastMonth->SetInputMask(QStringLiteral("STRING DIGIT"), 6, -1);
  m_pMonth->SetInputMask(QStringLiteral("STRING DIGIT"), 6, -1);

  m_pCategory->clear();
  // A file that cannot be read leaves the fields empty, with the engine's
  // message.
  KvRunGuarded(QString(), [&] {
    // When a step in here throws, the ones after it are skipped; the code below still runs with
    // what m_rec holds by then.
    m_pCategory->addItems(CWtKhlbTable(m_pDb).ComboTexts());
    if (m_nMode == WT_EDIT_NEW) {
      setWindowTitle(QStringLiteral("新增客户"));
      m_rec.m_sKno = CWtKhTable(m_pDb).GetNextCode(GetWtIntParam(WT_CUSTOMER_CODE_LEN));
      if (m_rec.m_sT[0].isEmpty()) m_rec.m_sT[0] = m_rec.m_sT[1] = WtNewCustomerMonth(m_nYear);
    } else {
      setWindowTitle(QStringLiteral("修改客户信息"));
      // m_rec becomes a copy only when the customer is found; otherwise it holds just the code.
      if (CWtKhTable(m_pDb).Load(m_oldRec.m_sKno, &m_oldRec)) m_rec = m_oldRec;
    }
  }, this);
  // The entry that begins with the category's code and a blank; none when
  // there is no such entry.
  int category = -1;
  // The blank is part of the match, so that code "1" finds "1 ..." but not "12 ...".
  if (!m_rec.m_sLb.isEmpty())
    for (int i = 0; i < m_pCategory->count(); ++i)
      if (m_pCategory->itemText(i).startsWith(m_rec.m_sLb + QLatin1Char(' '))) {
        category = i;
        break;
      }
  // -1 leaves nothing selected, which CheckAndApply turns into an empty category.
  m_pCategory->setCurrentIndex(category);

  // The fields must be filled before the handlers run: each begins by reading the form, and empty
  // fields would wipe the loaded record.
  UpdateData(false);
  OnLastYearMonthChange();
  // OnClosed runs before OnStopped, so a record with both marks set shows as closed only: the
  // first call clears m_bStopped and the second then finds nothing to do.
  OnClosed();
  OnStopped();
  m_pCode->setFocus();
  m_pCode->selectAll();
  return true;
}

void CWtKhEditDlg::DoDataExchange(bool saveAndValidate) {
  // Setting m_pLastMonth below fires textChanged. Without this flag OnLastYearMonthChange would
  // read the form back halfway through, and the old text of m_pMonth would replace m_rec.m_sT[1]
  // before it was shown.
  m_bExchanging = true;
  if (saveAndValidate) {
    m_rec.m_sKno = m_pCode->text();
    m_rec.m_sNa = m_pName->text();
    m_rec.m_sPid = m_pPid->text();
    m_rec.m_sTel = m_pTel->text();
    m_rec.m_sAdr = m_pAdr->text();
    m_rec.m_nNu = TextToInt(m_pQuantity->text(), 0);
    m_rec.m_sT[0] = m_pLastMonth->text();
    m_rec.m_sT[1] = m_pMonth->text();
    m_rec.m_bClosed = m_pClosed->isChecked();
    m_rec.m_bStopped = m_pStopped->isChecked();
  } else {
    SetText(m_pCode, m_rec.m_sKno);
    SetText(m_pName, m_rec.m_sNa);
    SetText(m_pPid, m_rec.m_sPid);
    SetText(m_pTel, m_rec.m_sTel);
    SetText(m_pAdr, m_rec.m_sAdr);
    SetText(m_pQuantity, QString::number(m_rec.m_nNu));
    SetText(m_pLastMonth, m_rec.m_sT[0]);
    SetText(m_pMonth, m_rec.m_sT[1]);
    m_pClosed->setChecked(m_rec.m_bClosed);
    m_pStopped->setChecked(m_rec.m_bStopped);
  }
  m_bExchanging = false;
}

void CWtKhEditDlg::OnLastYearMonthChange() {
  if (m_bExchanging) return;
  UpdateData(true);
  // An empty current month takes last year's; having taken it, it follows
  // the rest of the digits typed there, until it is changed on its own.
  if (m_rec.m_sT[1].isEmpty() || (!m_sFollowed.isEmpty() && m_rec.m_sT[1] == m_sFollowed)) {
    // With the current month empty, typing "2" for last year makes both "2" and m_sFollowed "2".
    // Typing "0" next gives "20" there; the current month still equals m_sFollowed, so it becomes
    // "20" too.
    m_rec.m_sT[1] = m_rec.m_sT[0];
    m_sFollowed = m_rec.m_sT[0];
  } else {
    // From here on the current month stands on its own until it is emptied. A month that was
    // loaded or preset also comes this way, since m_sFollowed starts empty.
    m_sFollowed.clear();
  }
  UpdateData(false);
}

void CWtKhEditDlg::OnClosed() {
  UpdateData(true);
  // Closed and stopped exclude each other: the box ticked last wins and clears the other, and both
  // may be off.
  if (m_rec.m_bClosed) m_rec.m_bStopped = false;
  UpdateData(false);
}

void CWtKhEditDlg::OnStopped() {
  UpdateData(true);
  if (m_rec.m_bStopped) m_rec.m_bClosed = false;
  UpdateData(false);
}

void CWtKhEditDlg::FocusField(int nField) {
  // The code field takes the focus for every field number not listed below.
  QWidget* field = m_pCode;
  switch (nField) {
    case WT_FIELD_NAME: field = m_pName; break;
    case WT_FIELD_QUANTITY: field = m_pQuantity; break;
    case WT_FIELD_LAST_MONTH: field = m_pLastMonth; break;
    case WT_FIELD_MONTH: field = m_pMonth; break;
    case WT_FIELD_CATEGORY: field = m_pCategory; break;
    default: break;
  }
  field->setFocus();
  if (auto* edit = qobject_cast<CKvEdit*>(field)) edit->selectAll();
}

bool CWtKhEditDlg::CheckAndApply() {
  // The category is the leading character of the chosen entry.
  m_rec.m_sLb = m_pCategory->currentIndex() >= 0 ? m_pCategory->currentText().left(1) : QString();
  // The old code goes in beside m_rec because the user may have changed the code itself.
  const int field = WtApplyCustomerEdit(m_pDb, m_nMode, m_oldRec.m_sKno,
                                        GetWtIntParam(WT_CUSTOMER_CODE_LEN), m_rec);
  if (field == WT_EDIT_DONE) return true;
  // m_bGone lets the caller tell this IDCANCEL from the user's own.
  if (field == WT_EDIT_GONE) {
    m_bGone = true;
    EndDialog(IDCANCEL);
    return false;
  }
  SetText(m_pCode, m_rec.m_sKno);
  FocusField(field);
  return false;
}

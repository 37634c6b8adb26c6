/*
 * Asks for the parameters of the fee lists: a cut-off month in one dialog, a range of days with
 * three optional filters in the other. The constructors cut the caller's current parameters into
 * the pieces the fields show, and OnInitDialog puts them there. CheckAndApply has the typed pieces
 * checked and joins them into the result only when they pass; otherwise it shows the message and
 * returns to the field at fault. The runners at the end start from the caller's values and replace
 * them only after OK.
 */
#include "fee/wtlistdlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kvoperator.h"
#include "fee/wtdatatype.h"
#include "fee/wtlists.h"
#include "fee/wtmasterdlg.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"

namespace {

constexpr int kQfDialogId = 964;
constexpr int kSheetDialogId = 963;
// Control ids need to differ only within one dialog: 1037 is the year field in 964 and the
// category box in 963.
constexpr int kYearEditId = 1037;
constexpr int kMonthEditId = 1038;
constexpr int kSheetYearId = 1036;
constexpr int kSheetEditIds[4] = {1030, 1031, 1032, 1033};
constexpr int kUnitComboId = 1034;
constexpr int kCashierComboId = 1035;
constexpr int kCategoryComboId = 1037;

void ShowError(const QString& message) { KvMessageBox(message, QString(), KVMB_OK | KVMB_ICONERROR); }

// Wide enough for the whole title beside the title bar's buttons.
void FitTitle(QWidget* dlg) {
  // Measures the title already set, so it has to be called after setWindowTitle. A title 160
  // pixels wide gives 160 * 3 / 2 + 120 = 360.
  dlg->setMinimumWidth(dlg->fontMetrics().horizontalAdvance(dlg->windowTitle()) * 3 / 2 + 120);
}

// The row is returned without a parent; adding it to the dialog's layout hands over its ownership.
QHBoxLayout* Buttons(CKvDlg* dlg) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(dlg->CreateButton(IDOK, QStringLiteral("&O.打开")));
  buttons->addWidget(dlg->CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  return buttons;
}

// Selects the entry that begins with the code; an empty code the empty entry.
void SelectCode(QComboBox* box, const QString& code) {
  // Relies on the empty entry standing first. A code that no entry begins with leaves that one
  // selected, so the filter is off.
  box->setCurrentIndex(0);
  if (code.isEmpty()) return;
  for (int i = 1; i < box->count(); ++i)
    if (box->itemText(i).startsWith(code)) {
      box->setCurrentIndex(i);
      return;
    }
}

// The code of the chosen entry: its text before the first blank; "" for the
// empty entry at the top.
QString ChosenCode(const QComboBox* box) {
  // Index 0 is the empty entry and -1 means no selection; both give no code. For an entry "01 ABC"
  // the code is "01".
  if (box->currentIndex() <= 0) return QString();
  const QString text = box->currentText();
  const qsizetype blank = text.indexOf(u' ');
  return blank < 0 ? text : text.left(blank);
}

}  // namespace

// ---- 964 ----------------------------------------------------------------------------

CWtQfOpenDlg::CWtQfOpenDlg(const QString& cutoff, QWidget* parent)
    : CKvDlg(kQfDialogId, parent), m_strYear(cutoff.left(4)), m_strMonth(cutoff.mid(4, 2)) {
  setWindowTitle(QStringLiteral("打开欠费客户明细表"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("截止时间："), this));
  auto* grid = new QGridLayout;
  m_pYearEdit = new CKvEdit(this);
  KvSetCtrlId(m_pYearEdit, kYearEditId);
  m_pMonthEdit = new CKvEdit(this);
  KvSetCtrlId(m_pMonthEdit, kMonthEditId);
  grid->addWidget(KvFieldLabel(QStringLiteral("&1.年："), m_pYearEdit, this), 0, 0);
  grid->addWidget(m_pYearEdit, 0, 1);
  grid->addWidget(KvFieldLabel(QStringLiteral("&2.月："), m_pMonthEdit, this), 1, 0);
  grid->addWidget(m_pMonthEdit, 1, 1);
  layout->addLayout(grid);
  layout->addLayout(Buttons(this));
  FitTitle(this);
}

bool CWtQfOpenDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pYearEdit->SetInputMask(QStringLiteral("STRING DIGIT"), 4, -1);
  m_pMonthEdit->SetInputMask(QStringLiteral("STRING DIGIT"), 2, -1);
  // Shows the pieces the constructor cut from the yyyymm cut-off: "202405" gives "2024" and "05".
  UpdateData(false);
  return true;
}

void CWtQfOpenDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strYear = m_pYearEdit->text();
    m_strMonth = m_pMonthEdit->text();
  } else {
    m_pYearEdit->setText(m_strYear);
    m_pMonthEdit->setText(m_strMonth);
  }
}

bool CWtQfOpenDlg::CheckAndApply() {
  int field = 0;
  // Works on the texts of the last exchange, not on the fields. field is 0 for the year and 1 for
  // the month; year "2024" with month "5" gives "202405".
  const QString message = WtCheckCutoff(m_strYear, m_strMonth, &m_strResult, &field);
  if (message.isEmpty()) return true;
  ShowError(message);
  (field == 0 ? m_pYearEdit : m_pMonthEdit)->setFocus();
  return false;
}

// ---- 963 ----------------------------------------------------------------------------

CWtSheetOpenDlg::CWtSheetOpenDlg(const QStringList& params, int year, CKvDatabase* pDb, QWidget* parent)
    : CKvDlg(kSheetDialogId, parent), m_nYear(year), m_pDb(pDb) {
  setWindowTitle(QStringLiteral("打开收费明细表"));
  // value() gives an empty string for a missing entry, so a short list just leaves fields empty. A
  // day is mmdd: "0315" becomes "03" and "15".
  const QString from = params.value(0), to = params.value(1);
  m_strText[0] = from.left(2);
  m_strText[1] = from.mid(2, 2);
  m_strText[2] = to.left(2);
  m_strText[3] = to.mid(2, 2);
  m_strUnit = params.value(2);
  m_strCategory = params.value(3);
  m_strCashier = params.value(4);

  auto* layout = new QVBoxLayout(this);
  auto* days = new QHBoxLayout;
  auto* daysLabel = new QLabel(QStringLiteral("&1.收费时间："), this);
  days->addWidget(daysLabel);
  // The year is a label and not a field: both days lie in the data file's year, which also decides
  // how many days February has in the check.
  auto* yearLabel = new QLabel(QString::number(year), this);
  KvSetCtrlId(yearLabel, kSheetYearId);
  days->addWidget(yearLabel);
  days->addWidget(new QLabel(QStringLiteral("年"), this));
  static const char* const kAfter[4] = {"月", "日", "月", "日"};
  for (int i = 0; i < 4; ++i) {
    if (i == 2) days->addWidget(new QLabel(QStringLiteral("至"), this));
    m_pEdit[i] = new CKvEdit(this);
    KvSetCtrlId(m_pEdit[i], kSheetEditIds[i]);
    days->addWidget(m_pEdit[i]);
    days->addWidget(new QLabel(QString::fromUtf8(kAfter[i]), this));
  }
  // Set after the loop, as the first field does not exist before it; Alt+1 then leads to the first
  // month.
  daysLabel->setBuddy(m_pEdit[0]);
  layout->addLayout(days);
  auto* grid = new QGridLayout;
  auto addCombo = [&](int row, int id, const QString& caption) {
    auto* box = new QComboBox(this);
    KvSetCtrlId(box, id);
    grid->addWidget(KvFieldLabel(caption, box, this), row, 0);
    grid->addWidget(box, row, 1);
    return box;
  };
  m_pUnit = addCombo(0, kUnitComboId, QStringLiteral("&2.收费单位："));
  m_pCategory = addCombo(1, kCategoryComboId, QStringLiteral("&3.客户类别："));
  m_pCashier = addCombo(2, kCashierComboId, QStringLiteral("&4.收 费 员："));
  layout->addLayout(grid);
  layout->addLayout(Buttons(this));
  FitTitle(this);
}

bool CWtSheetOpenDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  for (CKvEdit* edit : m_pEdit) edit->SetInputMask(QStringLiteral("STRING DIGIT"), 2, -1);
  // Each box is emptied and gets a blank entry first. It stands for "no filter", and SelectCode
  // and ChosenCode both count on it at index 0.
  m_pUnit->clear();
  m_pUnit->addItem(QString());
  m_pUnit->addItems(CWtSfdwTable(m_pDb).ComboTexts(GetWtIntParam(WT_UNIT_CODE_LEN)));
  SelectCode(m_pUnit, m_strUnit);
  m_pCategory->clear();
  m_pCategory->addItem(QString());
  m_pCategory->addItems(CWtKhlbTable(m_pDb).ComboTexts());
  SelectCode(m_pCategory, m_strCategory);
  m_pCashier->clear();
  m_pCashier->addItem(QString());
  CKvOperatorArray operators;
  CKvOperatorRec::LoadAll(&operators, m_pDb, false);
  // Number, blank, name: ChosenCode cuts the number off again at the first blank.
  for (const CKvOperatorRec& op : operators) m_pCashier->addItem(op.m_strOpno + u' ' + op.m_strName);
  SelectCode(m_pCashier, m_strCashier);
  UpdateData(false);
  return true;
}

// Covers the four day fields alone. The boxes are set in OnInitDialog and read in CheckAndApply.
void CWtSheetOpenDlg::DoDataExchange(bool saveAndValidate) {
  for (int i = 0; i < 4; ++i) {
    if (saveAndValidate)
      m_strText[i] = m_pEdit[i]->text();
    else
      m_pEdit[i]->setText(m_strText[i]);
  }
}

bool CWtSheetOpenDlg::CheckAndApply() {
  QString from, to;
  int field = 0;
  const QString message =
      WtCheckSheetDays(m_nYear, m_strText[0], m_strText[1], m_strText[2], m_strText[3], &from, &to, &field);
  if (!message.isEmpty()) {
    ShowError(message);
    // The check numbers its fields 0 to 3 in the order of m_pEdit: first month, first day, last
    // month, last day.
    m_pEdit[field]->setFocus();
    return false;
  }
  // Same order as the constructor reads, so the result can open the dialog again. The days come
  // back padded: month "3" and day "5" give "0305". An empty code means that filter is not used.
  m_result = QStringList{from, to, ChosenCode(m_pUnit), ChosenCode(m_pCategory), ChosenCode(m_pCashier)};
  return true;
}

// ---- Runners ------------------------------------------------------------------------

bool WtRunCutoffDialog(QString* pCutoff) {
  // The caller's cut-off is the starting value and stays as it was when the dialog is cancelled.
  CWtQfOpenDlg dlg(*pCutoff);
  if (dlg.DoModal() != IDOK) return false;
  *pCutoff = dlg.m_strResult;
  return true;
}

bool WtRunSheetDialog(CKvDatabase* pDb, int year, QStringList* pParams) {
  // pParams likewise serves as input and output, and is replaced as a whole after OK.
  CWtSheetOpenDlg dlg(*pParams, year, pDb);
  if (dlg.DoModal() != IDOK) return false;
  *pParams = dlg.m_result;
  return true;
}

bool WtRunCustomerPicker(CKvDatabase* pDb, const QString& code, CWtKhRec* pRec) {
  // Has no dialog of its own here: the customer list does the choosing and its answer is passed
  // on.
  return CWtKhDlg::PickCustomer(pDb, code, pRec);
}

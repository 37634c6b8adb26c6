#include "fee/wtywdoc.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "app/kvapp.h"
#include "fee/wtdatatype.h"
#include "fee/wtoplog.h"
#include "fee/wtywform.h"
#include "fee/wtywlist.h"
#include "framework/kvmessagebox.h"
#include "util/kvclock.h"
#include "util/kvdates.h"
#include "util/kvexception.h"
#include "util/numbertext.h"

namespace {

QString Msg(const char16_t* text) { return QString::fromUtf16(text); }

// Money on the form: two decimals with groups, zero blank.
QString Money(double value) { return FormatNumber(value, 0, 2, 2, false); }
// Money in an edit: no groups, so that it reads back as typed.
QString EditMoney(double value, int minDecimals) {
  return FormatNumber(value, 0, minDecimals, 2, false).remove(QLatin1Char(','));
}

CWtywDoc::OpenDialogRunner& OpenRunner() {
  static CWtywDoc::OpenDialogRunner runner;
  return runner;
}

bool RunOpenDialog(CKvDatabase* pDb, QString* pDate, QString* pUnit) {
  if (OpenRunner()) return OpenRunner()(pDb, pDate, pUnit);
  CWtywOpenDlg dlg(pDb);
  dlg.m_strUnitCode = *pUnit;
  if (dlg.DoModal() != IDOK) return false;
  *pDate = dlg.m_strDate;
  *pUnit = dlg.m_strUnitCode;
  return true;
}

}  // namespace

int WtywMonthsPerPeriod(int period) {
  switch (period) {
    case 1: return 3;
    case 2: return 12;
    default: return 1;
  }
}

QString WtywPeriodWord(int period) {
  switch (period) {
    case 1: return QStringLiteral("季");
    case 2: return QStringLiteral("年");
    default: return QStringLiteral("月");
  }
}

// ============================================================================
// CWtywDoc
// ============================================================================

CWtywDoc::CWtywDoc() {
  // The window is never saved.
  for (int id : {57603, 57604}) MapUpdate(id, [](CKvCmdUI& ui) { ui.Enable(false); });
  // Nor is it loaded from a text file (and the idle update asks no database).
  MapUpdate(43414, [](CKvCmdUI& ui) { ui.Enable(false); });
  // One window per day and unit: its two panes find each other through the
  // document, which a second window on it would confuse.
  MapUpdate(57648, [](CKvCmdUI& ui) { ui.Enable(false); });
}

CWtywDoc::~CWtywDoc() = default;

void CWtywDoc::SetOpenDialogRunner(OpenDialogRunner runner) { OpenRunner() = std::move(runner); }

void CWtywDoc::OnInitDocument() {
  m_bEntryMode = true;
  m_bBrowseMode = false;
  if (Params().size() != 1) Params() = QStringList{QStringLiteral("01")};
  m_unit.m_sKno = Params().value(0);
}

bool CWtywDoc::IsReadOnly() { return !(CanPost() && m_bEntryMode); }

bool CWtywDoc::AskOpenParameters(bool) {
  QString date;
  QString unit = m_unit.m_sKno;
  if (!RunOpenDialog(m_pDb, &date, &unit)) return false;
  m_strDate = date;
  if (Params().isEmpty()) Params().append(QString());
  Params()[0] = unit;
  m_unit.m_sKno = unit;
  CKvApp* app = GetKvApp();
  const QString opno = app ? app->GetOperatorNo() : QString();
  // Without the operator's row the number alone serves the list and the payments.
  if (!CKvOperatorRec::Load(opno, &m_operator, m_pDb)) m_operator = CKvOperatorRec();
  m_operator.m_strOpno = opno;
  m_bEntryMode = CanPost();
  m_bBrowseMode = !m_bEntryMode;
  return true;
}

void CWtywDoc::OnCardContextMenu(QWidget*, int x, int y) {
  if (auto* list = dynamic_cast<CWtywListView*>(FindView(0))) list->ShowContextMenu(QPoint(x, y));
}

bool CWtywDoc::CanPost() {
  m_bCanPost = m_pDb && PostRefusal().isEmpty();
  return m_bCanPost;
}

QString CWtywDoc::PostRefusal() const {
  if (!HasModuleRight(WT_MODULE_ID, QStringLiteral("07"))) return Msg(kWtywMsgNoPostRight);
  if (!m_pDb) return QString();
  CWtOpLogTable log(m_pDb, GetWtIntParam(WT_MULTI_DAY) != 0, GetWtIntParam(WT_DAY_START_REQUIRED) != 0);
  CWtOpLogRec end;
  if (log.Load(WT_DAY_END, m_strDate, QString(), &end)) return Msg(kWtMsgPdsDayClosed);
  return QString();
}

CKvViewBase* CWtywDoc::FindView(int kind) const {
  for (CKvViewBase* view : GetViews()) {
    if (kind == 0 && dynamic_cast<CWtywListView*>(view)) return view;
    if (kind == 1 && dynamic_cast<CWtywFrmView*>(view)) return view;
  }
  return nullptr;
}

void CWtywDoc::ResetEntry() {
  m_strPeriods.clear();
  m_strMonths.clear();
  m_strCharge.clear();
  m_strLateFee.clear();
  m_strTotal.clear();
  m_strFeeStandard.clear();
  m_strPeriodUnit = WtywPeriodWord(GetWtIntParam(WT_PAY_PERIOD));
  m_bStored = false;
  m_payment.Clear();
  m_customer.Clear();
  m_category.Clear();
  m_payment.SetParams(GetWtParams());
  m_payment.m_sT = m_strDate;
  m_payment.m_sOpr = m_operator.m_strOpno;
  m_payment.m_sSfdw = m_unit.m_sKno;
}

bool CWtywDoc::CustomerExists(const QString& code) const {
  if (code.isEmpty() || !m_pDb) return false;
  CWtKhRec scratch;
  return CWtKhTable(m_pDb).Load(code, &scratch);
}

void CWtywDoc::TakeCustomerCode() {
  m_strFeeStandard.clear();
  const QString code = m_payment.m_sKno;
  if (!code.isEmpty() && m_pDb && CWtKhTable(m_pDb).Load(code, &m_customer)) {
    if (!CWtKhlbTable(m_pDb).Load(m_customer.m_sLb, &m_category)) m_category.Clear();
    m_strFeeStandard = Money(m_category.m_dDsm);
    m_payment.m_sT0 = CWtPdsRec::AddMonths(m_customer.m_sT[1], 1);
    m_payment.m_sLb = m_customer.m_sLb;
    m_payment.m_nNu = m_customer.m_nNu;
  } else {
    m_customer.Clear();
    m_category.Clear();
    m_payment.m_sT0.clear();
  }
  ComputeAmounts();
}

void CWtywDoc::ComputeAmounts() {
  const int m = WtywMonthsPerPeriod(GetWtIntParam(WT_PAY_PERIOD));
  // The first month counted from 0; the first period runs to the end of its
  // quarter or year, then whole periods follow.
  const int k = TextToInt(m_payment.m_sT0.mid(4, 2), 0) - 1;
  const int a = k % m > 0 ? m - k % m : 0;
  const int n = TextToInt(m_strPeriods, 0);
  m_payment.m_nMn = std::max(0, n * m + a);
  m_payment.m_sT1 = m_payment.m_sT0.isEmpty() ? QString() : CWtPdsRec::AddMonths(m_payment.m_sT0, m_payment.m_nMn - 1);
  m_strMonths = FormatIntNumber(m_payment.m_nMn, 0, 0, 0, false);
  const double dsm = m_category.m_dDsm;
  m_payment.m_dMy = static_cast<double>(m_payment.m_nNu * m_payment.m_nMn) * dsm;
  m_strCharge = Money(m_payment.m_dMy);
  // No months, no late fee: nothing is owed before a period is typed.
  if (m_payment.m_nMn > 0)
    m_payment.ComputeLateFee(dsm);
  else
    m_payment.m_dZn = 0;
  m_strLateFee = EditMoney(m_payment.m_dZn, 2);
  m_strTotal = Money(m_payment.m_dZn + m_payment.m_dMy);
}

void CWtywDoc::TakeLateFee() {
  m_payment.m_dZn = TextToDouble(m_strLateFee);
  m_strTotal = Money(m_payment.m_dMy + m_payment.m_dZn);
}

bool CWtywDoc::LoadReceipt(const QString& kno, const QString& t0) {
  ResetEntry();
  CWtPdsRec stored;
  if (!m_pDb || stored.Load(QStringLiteral("Where T=? And KNO=? And T0=?"), m_pDb, {m_strDate, kno, t0}) < 1)
    return false;
  m_payment = stored;
  m_bStored = true;
  if (!CWtKhTable(m_pDb).Load(m_payment.m_sKno, &m_customer)) m_customer.Clear();
  // The paid-up month as it was before this receipt, as its print says;
  // the customer's current month has moved on with every later payment.
  m_customer.m_sT[1] = m_payment.PaidUpBefore();
  const int period = m_payment.m_nSet[WT_PDS_PERIOD];
  const int m = WtywMonthsPerPeriod(period);
  m_strPeriods = QString::number(m_payment.m_nMn / m);
  m_strMonths = QString::number(m_payment.m_nMn);
  m_strPeriodUnit = WtywPeriodWord(period);
  m_strCharge = Money(m_payment.m_dMy);
  // The late fee with two decimals, as while the payment was typed; the fee
  // standard as the receipt prints it: the charge per month, the quantity
  // included.
  m_strLateFee = EditMoney(m_payment.m_dZn, 2);
  m_strTotal = Money(m_payment.m_dMy + m_payment.m_dZn);
  m_strFeeStandard = Money(m_payment.ChargePerMonth());
  return true;
}

bool CWtywDoc::CheckPayment(QString* pMessage, int* pControl) {
  auto refuse = [&](const char16_t* text, int control) {
    *pMessage = Msg(text);
    *pControl = control;
    return false;
  };
  if (!CustomerExists(m_payment.m_sKno)) return refuse(kWtywMsgNoCustomer, WTYW_CUSTOMER);
  if (m_payment.m_nMn < 1) return refuse(kWtywMsgNoMonths, WTYW_PERIODS);
  if (m_payment.m_dMy < 0.001) return refuse(kWtywMsgNoCharge, WTYW_PERIODS);
  if (m_payment.m_dZn < -0.001) return refuse(kWtywMsgNegativeLateFee, WTYW_LATE_FEE);
  // The amounts were computed from the customer as it was then; another
  // cashier's payment or an edit of the customer since moves the months or
  // changes the price. Computed again, they are shown for the cashier to
  // confirm once more.
  const CWtPdsRec before = m_payment;
  const double priceBefore = m_category.m_dDsm;
  const QString lateFeeText = m_strLateFee;
  TakeCustomerCode();
  QStringList changed;
  if (m_payment.m_sT0 != before.m_sT0) changed << Msg(kWtywWordPaidUp);
  if (m_payment.m_sLb != before.m_sLb)
    changed << Msg(kWtywWordCategory);
  else if (std::fabs(m_category.m_dDsm - priceBefore) > 0.0001)
    changed << Msg(kWtywWordPrice);
  if (m_payment.m_nNu != before.m_nNu) changed << Msg(kWtywWordQuantity);
  if (changed.isEmpty() && std::fabs(m_payment.m_dMy - before.m_dMy) > 0.0001) changed << Msg(kWtywWordPrice);
  if (!changed.isEmpty()) {
    *pMessage = Msg(kWtywMsgRecomputed).arg(changed.join(QStringLiteral("、")));
    *pControl = WTYW_PERIODS;
    return false;
  }
  // Unchanged: the late fee stays as the cashier left it.
  m_payment.m_dZn = before.m_dZn;
  m_strLateFee = lateFeeText;
  m_strTotal = Money(m_payment.m_dMy + m_payment.m_dZn);
  return true;
}

bool CWtywDoc::SavePayment(int* pControl, QString* pMessage) {
  pMessage->clear();
  *pControl = 0;
  if (!CheckPayment(pMessage, pControl)) return false;
  try {
    m_payment.Post(m_pDb, GetWtParams());
  } catch (...) {
    // The posting's refusal, or the engine's failure, as worded.
    *pMessage = KvExceptionMessage(std::current_exception());
    *pControl = WTYW_CUSTOMER;
    return false;
  }
  m_bStored = true;
  // The status bar may still name the file of the receipt before: this
  // payment's receipt is not that one.
  ShowStatusMessage(QString());
  return true;
}

bool CWtywDoc::PrintReceipt(const QString& kno, const QString& t0) {
  CWtPdsRec receipt;
  receipt.m_sT = m_strDate;
  receipt.m_sKno = kno;
  receipt.m_sT0 = t0;
  return PrintReceipt(receipt);
}

bool CWtywDoc::PrintReceipt(CWtPdsRec receipt) {
  QString file;
  const bool printed = receipt.PrintReceipt(m_pDb, &file);
  // A cashier finds the receipt the PDF writer printed by its file.
  if (printed && !file.isEmpty())
    ShowStatusMessage(QStringLiteral("收据已印出到文件：%1").arg(QDir::toNativeSeparators(file)));
  return printed;
}

void CWtywDoc::ShowStatusMessage(const QString& text) {
  for (CKvViewBase* view : GetViews())
    if (auto* frame = dynamic_cast<CKvChildFrm*>(view->GetParentFrame())) frame->SetPaneText(0, text);
}

// ============================================================================
// CWtywOpenDlg
// ============================================================================

CWtywOpenDlg::CWtywOpenDlg(CKvDatabase* pDb, QWidget* parent) : CKvDlg(962, parent), m_pDb(pDb) {
  setWindowTitle(QStringLiteral("打开收费单"));
  CKvApp* app = GetKvApp();
  const int year = app ? app->GetYear() : KvClock::Today().year();
  m_strYear = QString::number(year);
  ProposeDate(year, KvClock::Today(), &m_strMonth, &m_strDay);

  auto* grid = new QGridLayout(this);
  auto* date = new QHBoxLayout;
  date->addWidget(new QLabel(QStringLiteral("收费时间："), this));
  m_pYearLabel = new QLabel(this);
  KvSetCtrlId(m_pYearLabel, 1027);
  date->addWidget(m_pYearLabel);
  date->addWidget(new QLabel(QStringLiteral("年"), this));
  m_pMonthEdit = new CKvEdit(this);
  KvSetCtrlId(m_pMonthEdit, 1026);
  m_pMonthEdit->setMaximumWidth(40);
  date->addWidget(m_pMonthEdit);
  date->addWidget(new QLabel(QStringLiteral("月"), this));
  m_pDayEdit = new CKvEdit(this);
  KvSetCtrlId(m_pDayEdit, 1028);
  m_pDayEdit->setMaximumWidth(40);
  date->addWidget(m_pDayEdit);
  date->addWidget(new QLabel(QStringLiteral("日"), this));
  date->addStretch(1);
  grid->addLayout(date, 0, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("收费单位："), this), 1, 0);
  m_pUnitCombo = new QComboBox(this);
  KvSetCtrlId(m_pUnitCombo, 1029);
  m_pUnitCombo->setMinimumWidth(200);
  grid->addWidget(m_pUnitCombo, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&O.打开"));
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.关闭")));
  grid->addLayout(buttons, 2, 0, 1, 2);
}

void CWtywOpenDlg::ProposeDate(int year, const QDate& today, QString* pMonth, QString* pDay) {
  int month = today.month();
  int day = today.day();
  if (today.year() > year) {
    month = 12;
    day = 31;
  } else if (today.year() < year) {
    month = 1;
    day = 1;
  }
  FormatZeroPadded(month, *pMonth, 2, false);
  FormatZeroPadded(day, *pDay, 2, false);
}

bool CWtywOpenDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pMonthEdit->SetInputMask(QStringLiteral("STRING DIGIT"), 2, -1);
  m_pDayEdit->SetInputMask(QStringLiteral("STRING DIGIT"), 2, -1);
  m_pUnitCombo->clear();
  if (m_pDb) m_pUnitCombo->addItems(CWtSfdwTable(m_pDb).ComboTexts(GetWtIntParam(WT_UNIT_CODE_LEN)));
  int selected = -1;
  if (!m_strUnitCode.isEmpty())
    for (int i = 0; i < m_pUnitCombo->count(); ++i)
      if (m_pUnitCombo->itemText(i).startsWith(m_strUnitCode, Qt::CaseInsensitive)) {
        selected = i;
        break;
      }
  m_pUnitCombo->setCurrentIndex(selected);
  UpdateData(false);
  return true;
}

void CWtywOpenDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strMonth = m_pMonthEdit->text().trimmed();
    m_strDay = m_pDayEdit->text().trimmed();
    return;
  }
  m_pYearLabel->setText(m_strYear);
  m_pMonthEdit->setText(m_strMonth);
  m_pDayEdit->setText(m_strDay);
}

bool CWtywOpenDlg::CheckAndApply() {
  const int month = TextToInt(m_strMonth, 0);
  const int day = TextToInt(m_strDay, 0);
  const int year = TextToInt(m_strYear, 0);
  auto refuse = [](const char16_t* text, QWidget* focus) {
    KvMessageBox(Msg(text), QString(), KVMB_OK | KVMB_ICONERROR);
    focus->setFocus(Qt::TabFocusReason);
    return false;
  };
  if (month < 1 || month > 12) return refuse(kWtywMsgBadMonth, m_pMonthEdit);
  if (day < 1 || day > GetDaysInMonth(year, month)) return refuse(kWtywMsgBadDay, m_pDayEdit);
  m_strDate = QString::number(year * 10000 + month * 100 + day);
  if (m_pUnitCombo->currentIndex() < 0) return refuse(kWtywMsgNoUnit, m_pUnitCombo);
  m_strUnitCode = m_pUnitCombo->currentText().left(GetWtIntParam(WT_UNIT_CODE_LEN));
  return true;
}

// ============================================================================
// CWtywChildFrm
// ============================================================================

CWtywChildFrm::CWtywChildFrm(QWidget* parent) : CFormChildFrm(parent) {
  // Each time the window becomes the active one, the cashier types into the form.
  connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates old, Qt::WindowStates now) {
    if ((now & Qt::WindowActive) && !(old & Qt::WindowActive)) FocusEntryForm();
  });
}

QWidget* CWtywChildFrm::CreateClientWidget(CKvDocumentBase* doc, const std::function<CKvViewBase*()>&) {
  m_pSplitter = new QSplitter(Qt::Horizontal);
  auto* list = new CWtywListView;
  auto* form = new CWtywFrmView;
  m_pSplitter->addWidget(list);
  m_pSplitter->addWidget(form);
  m_pSplitter->setSizes({200, 582});
  m_pSplitter->setStretchFactor(1, 1);
  if (doc) {
    doc->AddView(list);
    doc->AddView(form);
  }
  SetActiveView(form);
  return m_pSplitter;
}

bool CWtywChildFrm::event(QEvent* event) {
  // The form's Alt+letter keys are the window's: with the focus in the
  // receipt list (a receipt just clicked) they reach here, the list having
  // no use for them, and work as they do in the form, before the menu bar.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
    if (auto* form = m_pSplitter ? qobject_cast<CWtywFrmView*>(m_pSplitter->widget(1)) : nullptr)
      if (form->HandleOwnMnemonic(event)) return true;
  return CFormChildFrm::event(event);
}

void CWtywChildFrm::ActivateFrame() {
  CFormChildFrm::ActivateFrame();
  FocusEntryForm();
}

void CWtywChildFrm::FocusEntryForm() {
  if (!m_pSplitter) return;
  auto* form = qobject_cast<CWtywFrmView*>(m_pSplitter->widget(1));
  if (!form) return;
  SetActiveView(form);
  if (form->isAncestorOf(QApplication::focusWidget())) return;
  form->TakeKeyboard();
}

CKvDocTemplate* MakeWtywTemplate(const WtTemplateSpec& spec) {
  auto* t = new CKvDocTemplate(WT_RESOURCE_ID, [] { return new CWtywDoc; }, [] { return new CWtywChildFrm; },
                               [] { return new CWtywFrmView; }, spec.nModuleId, spec.bCopies ? 1 : 0);
  t->AddEntry(0, QString::fromUtf8(spec.name), QString(), 1, QString::fromLatin1(spec.permission), spec.nIcon);
  return t;
}

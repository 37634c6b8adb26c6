/*
 * Builds the payment entry form in code and carries each action of the cashier to CWtywDoc, which
 * does the lookups, the amounts and the posting. UpdateData(true) takes the typed texts and the
 * mode into the document and UpdateData(false) shows the document again, so a handler puts its
 * document call between the two. UpdateControls asks anew whether posting is allowed, greys the
 * fields to match and tells the receipt list when the mode changed. Confirming runs through
 * UpdateControls, SavePayment and, if wanted, OnPrint, before the list starts the next entry.
 * Enter and the Alt keys of the buttons are caught by an event filter on the input widgets.
 */
#include "fee/wtywform.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "app/kvapp.h"
#include "fee/wtdatatype.h"
#include "fee/wtmasterdlg.h"
#include "fee/wtywdoc.h"
#include "fee/wtywlist.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "util/kvexception.h"
#include "ui/kvedit.h"
#include "util/numbertext.h"

namespace {

// One picker for all forms of the process, empty until SetCustomerPicker is called. While it is
// empty, OnPickCustomer opens the customer dialog instead.
CWtywFrmView::CustomerPicker& Picker() {
  static CWtywFrmView::CustomerPicker picker;
  return picker;
}

QLabel* Caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

QLabel* Value(int id, QWidget* parent, Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(parent);
  KvSetCtrlId(label, id);
  label->setAlignment(align | Qt::AlignVCenter);
  label->setMinimumWidth(60);
  return label;
}

// setText does not emit textEdited, so writing a text here never calls the change handlers again.
void SetEditText(CKvEdit* edit, const QString& text) {
  // Only a changed text is written: the caret stays where the cashier types.
  if (edit->text() != text) edit->setText(text);
}

}  // namespace

void CWtywFrmView::SetCustomerPicker(CustomerPicker picker) { Picker() = std::move(picker); }

// `row` moves on at the last widget of each grid line; a new line needs exactly one row++, or the
// lines below overlap or leave a gap.
CWtywFrmView::CWtywFrmView(QWidget* parent) : CKvWidgetView(parent) {
  auto* grid = new QGridLayout(this);
  int row = 0;

  auto* group = new QGroupBox(QStringLiteral("&A.操作类别"), this);
  auto* groupLayout = new QHBoxLayout(group);
  m_pEntryMode = new QRadioButton(QStringLiteral("&N.新增"), group);
  m_pBrowseMode = new QRadioButton(QStringLiteral("&M.浏览"), group);
  KvSetCtrlId(m_pEntryMode, WTYW_ENTRY_MODE);
  KvSetCtrlId(m_pBrowseMode, WTYW_BROWSE_MODE);
  groupLayout->addWidget(m_pEntryMode);
  groupLayout->addWidget(m_pBrowseMode);
  groupLayout->addStretch(1);
  grid->addWidget(group, row++, 0, 1, 4);

  grid->addWidget(Caption(QStringLiteral("  收费时间："), this), row, 0);
  grid->addWidget(m_pDate = Value(WTYW_DATE, this), row++, 1, 1, 3);

  auto* codeLabel = Caption(QStringLiteral("&B.客户代码："), this);
  m_pCustomerEdit = new CKvEdit(this);
  KvSetCtrlId(m_pCustomerEdit, WTYW_CUSTOMER);
  codeLabel->setBuddy(m_pCustomerEdit);
  m_pPick = new QPushButton(QStringLiteral("…"), this);
  KvSetCtrlId(m_pPick, WTYW_PICK);
  m_pPick->setAutoDefault(false);
  grid->addWidget(codeLabel, row, 0);
  grid->addWidget(m_pCustomerEdit, row, 1);
  grid->addWidget(m_pPick, row++, 2, Qt::AlignLeft);

  const struct {
    const char* caption;
    QLabel** value;
    int id;
  } lines[] = {
      {"  客户名称：", &m_pName, WTYW_NAME},
      {"  住    址：", &m_pAddress, WTYW_ADDRESS},
      {"  电    话：", &m_pPhone, WTYW_PHONE},
      {"  数    量：", &m_pQuantity, WTYW_QUANTITY},
      {"  上次交费截止月：", &m_pPaidUp, WTYW_PAID_UP},
  };
  for (const auto& line : lines) {
    grid->addWidget(Caption(QString::fromUtf8(line.caption), this), row, 0);
    // The label goes through the table's pointer into its member and into the grid in one step, so
    // a row added to the table needs a member of its own.
    grid->addWidget(*line.value = Value(line.id, this), row++, 1, 1, 3);
  }

  auto* periodsLabel = Caption(QStringLiteral("&C.本次交费时段数："), this);
  m_pPeriodsEdit = new CKvEdit(this);
  KvSetCtrlId(m_pPeriodsEdit, WTYW_PERIODS);
  periodsLabel->setBuddy(m_pPeriodsEdit);
  m_pPeriodUnit = Value(WTYW_PERIOD_UNIT, this);
  m_pPeriodUnit->setText(QStringLiteral("季"));
  grid->addWidget(periodsLabel, row, 0);
  grid->addWidget(m_pPeriodsEdit, row, 1);
  grid->addWidget(m_pPeriodUnit, row++, 2);

  grid->addWidget(Caption(QStringLiteral("合计："), this), row, 0, Qt::AlignRight);
  grid->addWidget(m_pMonths = Value(WTYW_MONTHS, this, Qt::AlignRight), row, 1);
  grid->addWidget(Caption(QStringLiteral("月"), this), row++, 2);

  grid->addWidget(Caption(QStringLiteral("  本  次  交  费："), this), row, 0);
  grid->addWidget(m_pCharge = Value(WTYW_CHARGE, this, Qt::AlignRight), row, 1);
  grid->addWidget(Caption(QStringLiteral("元"), this), row++, 2);

  grid->addWidget(Caption(QStringLiteral("收费标准："), this), row, 0, Qt::AlignRight);
  grid->addWidget(m_pFeeStandard = Value(WTYW_FEE_STANDARD, this, Qt::AlignRight), row, 1);
  grid->addWidget(Caption(QStringLiteral("元／月"), this), row++, 2);

  auto* lateLabel = Caption(QStringLiteral("&D.本次应交滞纳金："), this);
  m_pLateFeeEdit = new CKvEdit(this);
  KvSetCtrlId(m_pLateFeeEdit, WTYW_LATE_FEE);
  m_pLateFeeEdit->setAlignment(Qt::AlignRight);
  lateLabel->setBuddy(m_pLateFeeEdit);
  grid->addWidget(lateLabel, row, 0);
  grid->addWidget(m_pLateFeeEdit, row, 1);
  grid->addWidget(Caption(QStringLiteral("元"), this), row++, 2);

  grid->addWidget(Caption(QStringLiteral("交费合计："), this), row, 0, Qt::AlignRight);
  grid->addWidget(m_pTotal = Value(WTYW_TOTAL, this, Qt::AlignRight), row, 1);
  grid->addWidget(Caption(QStringLiteral("元"), this), row++, 2);

  auto* buttons = new QHBoxLayout;
  m_pConfirm = new QPushButton(QStringLiteral("&S.确认"), this);
  m_pPrint = new QPushButton(QStringLiteral("&P.打印"), this);
  KvSetCtrlId(m_pConfirm, WTYW_OK);
  KvSetCtrlId(m_pPrint, WTYW_PRINT);
  m_pConfirm->setAutoDefault(false);
  m_pPrint->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(m_pConfirm);
  buttons->addWidget(m_pPrint);
  grid->addLayout(buttons, row++, 0, 1, 4);
  // `row` now stands below the buttons; this empty row and column 3 take the spare space, which
  // keeps the lines together at the top left.
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(3, 1);

  // Tab order: modes, code, pick, periods, late fee, confirm, print.
  setTabOrder(m_pEntryMode, m_pBrowseMode);
  // Each call starts from the widget the call before has just placed, so the calls must stay in
  // this order. OnEnterKey walks the same chain.
  setTabOrder(m_pBrowseMode, m_pCustomerEdit);
  setTabOrder(m_pCustomerEdit, m_pPick);
  setTabOrder(m_pPick, m_pPeriodsEdit);
  setTabOrder(m_pPeriodsEdit, m_pLateFeeEdit);
  setTabOrder(m_pLateFeeEdit, m_pConfirm);
  setTabOrder(m_pConfirm, m_pPrint);

  // The filter sees a key before the focused widget does, so Enter and the button mnemonics act
  // the same from each of these fields. An input widget added later must be listed here too.
  for (QWidget* w : {static_cast<QWidget*>(m_pEntryMode), static_cast<QWidget*>(m_pBrowseMode),
                     static_cast<QWidget*>(m_pCustomerEdit), static_cast<QWidget*>(m_pPick),
                     static_cast<QWidget*>(m_pPeriodsEdit), static_cast<QWidget*>(m_pLateFeeEdit),
                     static_cast<QWidget*>(m_pConfirm), static_cast<QWidget*>(m_pPrint)})
    w->installEventFilter(this);

  // Typing changes the document at once; texts the form writes itself are
  // followed by the document already.
  connect(m_pCustomerEdit, &QLineEdit::textEdited, this, [this] { OnCustomerCodeChange(); });
  connect(m_pPeriodsEdit, &QLineEdit::textEdited, this, [this] { OnPeriodsChange(); });
  connect(m_pLateFeeEdit, &QLineEdit::textEdited, this, [this] { OnLateFeeChange(); });
  // Choosing entry mode (Alt+N) is followed by typing a customer's code.
  connect(m_pEntryMode, &QRadioButton::clicked, this, [this] {
    // The flags are read after OnModeChange, so the focus goes to the code field only if entry
    // mode really holds.
    Guarded("切换操作类别", [this] {
      OnModeChange();
      if (CWtywDoc* doc = GetDoc(); doc && doc->m_bCanPost && doc->m_bEntryMode) FocusControl(WTYW_CUSTOMER);
    });
  });
  // `clicked` comes from the user only, not from setChecked, so UpdateData and UpdateControls can
  // set the buttons without starting another mode change.
  connect(m_pBrowseMode, &QRadioButton::clicked, this, [this] { Guarded("切换操作类别", [this] { OnModeChange(); }); });
  connect(m_pPick, &QPushButton::clicked, this, [this] { OnPickCustomer(); });
  connect(m_pConfirm, &QPushButton::clicked, this, [this] { OnConfirm(); });
  connect(m_pPrint, &QPushButton::clicked, this, [this] { OnPrint(); });
}

template <class F>
void CWtywFrmView::Guarded(const char* what, F&& work) {
  KvRunGuarded(QString::fromUtf8(what), std::forward<F>(work), this);
}

CWtywDoc* CWtywFrmView::GetDoc() const { return qobject_cast<CWtywDoc*>(GetDocument()); }

// Null without a document, or when its pane 0 is not a CWtywListView; callers test for it.
CWtywListView* CWtywFrmView::GetList() const {
  CWtywDoc* doc = GetDoc();
  return doc ? dynamic_cast<CWtywListView*>(doc->FindView(0)) : nullptr;
}

QWidget* CWtywFrmView::Control(int id) const { return KvFindCtrl(this, id); }

// The browse button is the fallback because UpdateControls keeps it enabled in both modes, so
// there is a field to focus even when entry is closed.
QWidget* CWtywFrmView::GetFirstField() {
  return m_pCustomerEdit->isEnabled() ? static_cast<QWidget*>(m_pCustomerEdit) : m_pBrowseMode;
}

void CWtywFrmView::FocusControl(int id) {
  QWidget* w = Control(id);
  // A greyed field takes no keyboard: it would stay where Qt left it on
  // greying, or nowhere.
  if (!w || !w->isEnabled()) w = GetFirstField();
  // With the tab reason QLineEdit selects its whole text, so the next typing replaces it.
  if (w) w->setFocus(Qt::TabFocusReason);
}

void CWtywFrmView::SetTextIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// Only the three edits and the two mode buttons are read back; the labels are output only. Call it
// with true before a document method that uses typed text, otherwise the following
// UpdateData(false) overwrites the typing with the document's old text. Texts are trimmed on the
// way in, so that write also shows them trimmed.
void CWtywFrmView::UpdateData(bool saveAndValidate) {
  CWtywDoc* doc = GetDoc();
  if (!doc) return;
  if (saveAndValidate) {
    doc->m_payment.m_sKno = m_pCustomerEdit->text().trimmed();
    doc->m_strPeriods = m_pPeriodsEdit->text().trimmed();
    doc->m_strLateFee = m_pLateFeeEdit->text().trimmed();
    doc->m_bEntryMode = m_pEntryMode->isChecked();
    doc->m_bBrowseMode = m_pBrowseMode->isChecked();
    return;
  }
  SetTextIfChanged(m_pDate, doc->m_payment.m_sT);
  SetEditText(m_pCustomerEdit, doc->m_payment.m_sKno);
  SetTextIfChanged(m_pName, doc->m_customer.m_sNa);
  SetTextIfChanged(m_pAddress, doc->m_customer.m_sAdr);
  SetTextIfChanged(m_pPhone, doc->m_customer.m_sTel);
  SetTextIfChanged(m_pPaidUp, doc->m_customer.m_sT[1]);
  SetTextIfChanged(m_pPeriodUnit, doc->m_strPeriodUnit);
  SetTextIfChanged(m_pFeeStandard, doc->m_strFeeStandard);
  SetTextIfChanged(m_pQuantity, QString::number(doc->m_payment.m_nNu));
  SetEditText(m_pPeriodsEdit, doc->m_strPeriods);
  SetTextIfChanged(m_pMonths, doc->m_strMonths);
  SetTextIfChanged(m_pCharge, doc->m_strCharge);
  SetEditText(m_pLateFeeEdit, doc->m_strLateFee);
  SetTextIfChanged(m_pTotal, doc->m_strTotal);
  // Exclusive radio buttons ignore setChecked(false) on the checked one; checking the other clears
  // it. Going to browse, the first line does nothing and the second switches both. This works only
  // while exactly one of the two flags is true, which UpdateControls ensures.
  m_pEntryMode->setChecked(doc->m_bEntryMode);
  m_pBrowseMode->setChecked(doc->m_bBrowseMode);
}

void CWtywFrmView::OnInitialUpdate() {
  // Must come before UpdateControls, which begins by reading the form: unfilled widgets would
  // overwrite the document's initial mode and texts.
  UpdateData(false);
  m_pCustomerEdit->SetInputMask(QStringLiteral("STRING DIGIT"), GetWtIntParam(WT_CUSTOMER_CODE_LEN), -1);
  m_pPeriodsEdit->SetInputMask(QStringLiteral("STRING DIGIT"), 5, -1);
  m_pLateFeeEdit->SetInputMask(QStringLiteral("NUMBER"), 14, 2);
  Guarded("打开收费业务", [this] {
    UpdateControls();
    if (CWtywListView* list = GetList()) list->ResetEntry();
    UpdateData(false);
  });
}

void CWtywFrmView::UpdateControls() {
  CWtywDoc* doc = GetDoc();
  if (!doc) return;
  // Taken before UpdateData(true) overwrites the flag from the buttons. The comparison below thus
  // notices both a click by the cashier and a mode forced here: with entry mode on and posting
  // refused, `before` is true, the flag becomes false, and the list is told to show a receipt.
  const bool before = doc->m_bEntryMode;
  UpdateData(true);
  // Asked anew on each call, not remembered: the day can be closed or the right withdrawn while
  // the window is open. It also refreshes m_bCanPost, which OnConfirm reads afterwards.
  const bool allowed = doc->CanPost();
  m_pEntryMode->setEnabled(allowed);
  if (!allowed) doc->m_bEntryMode = false;
  doc->m_bBrowseMode = !doc->m_bEntryMode;
  const bool entry = allowed && doc->m_bEntryMode;
  for (QWidget* w : {static_cast<QWidget*>(m_pCustomerEdit), static_cast<QWidget*>(m_pPeriodsEdit),
                     static_cast<QWidget*>(m_pPick), static_cast<QWidget*>(m_pConfirm)})
    w->setEnabled(entry);
  // Changing the late fee takes a right of its own besides entry mode; without it the computed
  // late fee stands.
  m_pLateFeeEdit->setEnabled(entry && HasModuleRight(WT_MODULE_ID, QStringLiteral("08")));
  m_pBrowseMode->setEnabled(true);
  m_pPrint->setEnabled(true);
  // With the mode unchanged the list is left alone, so a payment being typed survives the call
  // that OnConfirm makes just before saving.
  if (doc->m_bEntryMode == before) {
    // The buttons show the mode even when it was forced.
    m_pEntryMode->setChecked(doc->m_bEntryMode);
    m_pBrowseMode->setChecked(doc->m_bBrowseMode);
    return;
  }
  UpdateData(false);
  if (CWtywListView* list = GetList()) {
    if (doc->m_bEntryMode)
      list->ResetEntry();
    else
      list->ShowReceipt(-1);
  }
  // The list works on the same document, so the form is written once more to show what the list
  // left there.
  UpdateData(false);
}

// Runs on each keystroke, so a half-typed code is looked up as well, and the form follows with
// whatever the document then holds.
void CWtywFrmView::OnCustomerCodeChange() {
  Guarded("读客户", [this] {
    CWtywDoc* doc = GetDoc();
    if (!doc) return;
    UpdateData(true);
    doc->TakeCustomerCode();
    UpdateData(false);
  });
}

// ComputeAmounts also sets the late fee, so one typed earlier is replaced when the periods change;
// the late fee is therefore entered last.
void CWtywFrmView::OnPeriodsChange() {
  Guarded("计算收费", [this] {
    CWtywDoc* doc = GetDoc();
    if (!doc) return;
    UpdateData(true);
    doc->ComputeAmounts();
    UpdateData(false);
  });
}

// Recomputes only the late fee and the total; months and charge stay as they are.
void CWtywFrmView::OnLateFeeChange() {
  Guarded("计算收费", [this] {
    CWtywDoc* doc = GetDoc();
    if (!doc) return;
    UpdateData(true);
    doc->TakeLateFee();
    UpdateData(false);
  });
}

void CWtywFrmView::OnPickCustomer() {
  Guarded("选择客户", [this] {
    CWtywDoc* doc = GetDoc();
    if (!doc) return;
    UpdateData(true);
    QString code = doc->m_payment.m_sKno;
    // Only the local copy is padded, so leaving the picker without a choice keeps the code as it
    // was typed.
    ZeroPadText(code, GetWtIntParam(WT_CUSTOMER_CODE_LEN), false);
    QString chosen;
    if (Picker()) {
      if (!Picker()(code, &chosen)) return;
    } else {
      CWtKhRec customer;
      if (!CWtKhDlg::PickCustomer(doc->m_pDb, code, &customer, nullptr)) return;
      chosen = customer.m_sKno;
    }
    doc->m_payment.m_sKno = chosen;
    UpdateData(false);
    // Writing the chosen code into the edit raises no textEdited, so the customer must be taken
    // explicitly here.
    doc->TakeCustomerCode();
    UpdateData(false);
    FocusControl(WTYW_CUSTOMER);
  });
}

namespace {
// The keypad modifier is not tested, so Enter on the number pad counts too.
bool IsPlainEnter(const QKeyEvent* event) {
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
  return plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}
}  // namespace

// Reached when the key was not already consumed by eventFilter, such as when the form itself has
// the focus.
void CWtywFrmView::keyPressEvent(QKeyEvent* event) {
  if (IsPlainEnter(event)) {
    event->accept();
    OnEnterKey();
    return;
  }
  CKvWidgetView::keyPressEvent(event);
}

// Handles Alt plus a button's letter in two steps. Accepting the ShortcutOverride makes Qt deliver
// the key as a normal KeyPress, and that one clicks the button: Alt+S matches "&S.确认". Hidden or
// greyed buttons are passed over. The letters of the labels (B, C, D) are not matched here and
// reach their fields through Qt's buddy handling.
bool CWtywFrmView::HandleOwnMnemonic(QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return false;
  const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || !button->isEnabled() || QKeySequence::mnemonic(button->text()) != pressed) continue;
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();  // the key comes here as a key press, not to the menu bar
    } else {
      // Focus first, then click: the click handler may move the focus on, as Alt+N does to the
      // customer code, and a later setFocus would take it back.
      button->setFocus(Qt::ShortcutFocusReason);
      button->click();
    }
    return true;
  }
  return false;
}

bool CWtywFrmView::event(QEvent* event) {
  if (HandleOwnMnemonic(event)) return true;
  return CKvWidgetView::event(event);
}

bool CWtywFrmView::eventFilter(QObject* watched, QEvent* event) {
  if (HandleOwnMnemonic(event)) return true;
  if (event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
    OnEnterKey();
    return true;
  }
  return CKvWidgetView::eventFilter(watched, event);
}

// Enter confirms on the confirm button, checks the code in the customer field, and elsewhere acts
// like Tab. The form is read first so that the check sees the code on the screen.
void CWtywFrmView::OnEnterKey() {
  CWtywDoc* doc = GetDoc();
  if (!doc) return;
  UpdateData(true);
  QWidget* focus = focusWidget();
  if (focus == m_pConfirm) {
    OnConfirm();
    return;
  }
  if (focus == m_pCustomerEdit) {
    bool known = false;
    // `known` stays false unless the lookup finds the customer, so any other outcome leads to the
    // picker.
    Guarded("读客户", [&] { known = doc->CustomerExists(doc->m_payment.m_sKno); });
    if (known)
      FocusControl(WTYW_PERIODS);
    else
      OnPickCustomer();
    return;
  }
  // Disabled widgets are skipped: from the periods the focus goes to the late fee, or straight to
  // the confirm button when the late fee is greyed.
  focusNextChild();
}

void CWtywFrmView::OnConfirm() {
  Guarded("确认收费", [this] {
    CWtywDoc* doc = GetDoc();
    if (!doc) return;
    // Remembered before UpdateControls, which switches the buttons to browse when posting is no
    // longer allowed. The reason is shown only to a cashier who was entering a payment.
    const bool typing = m_pEntryMode->isChecked();
    UpdateControls();
    if (!(doc->m_bCanPost && doc->m_bEntryMode)) {
      // The day closed, or the right went, while the payment was typed: the
      // entry fields are greyed, and the keyboard goes to the first field
      // still open before the reason shows.
      FocusControl(WTYW_CUSTOMER);
      const QString why = typing ? doc->PostRefusal() : QString();
      if (!why.isEmpty()) KvShowRefusal(CKvRefusal(why));
      return;
    }
    if (!SavePayment()) return;
    // Asked while the document still holds the posted payment, because OnPrint prints that one;
    // ResetEntry below must not come earlier.
    if (KvMessageBox(QString::fromUtf16(kWtywMsgPrintReceipt), QString(), KVMB_YESNO | KVMB_ICONQUESTION) ==
        KVID_YES)
      OnPrint();
    // The payment's commit has refilled the list.
    if (CWtywListView* list = GetList()) {
      // The receipt is found by customer code and m_sT0 of the payment just posted, so this too
      // has to precede ResetEntry.
      list->SelectReceipt(doc->m_payment.m_sKno, doc->m_payment.m_sT0);
      if (doc->m_bCanPost && doc->m_bEntryMode) list->ResetEntry();
    }
    UpdateData(false);
    // The next customer's code is typed at once.
    if (doc->m_bCanPost && doc->m_bEntryMode) FocusControl(WTYW_CUSTOMER);
  });
}

// True only when the payment was posted. On false the cashier has already been told of any
// message, so the caller simply stops.
bool CWtywFrmView::SavePayment() {
  CWtywDoc* doc = GetDoc();
  if (!doc) return false;
  UpdateData(true);
  QString message;
  int control = 0;
  const bool saved = doc->SavePayment(&control, &message);
  // Needed after a refusal too: the checks may have computed the amounts again, and the message
  // asks the cashier to look at the new ones.
  UpdateData(false);
  if (!saved && !message.isEmpty()) KvMessageBox(message, QString(), KVMB_OK | KVMB_ICONERROR);
  // Focus moves after the message box has closed. Control 0 means no field to go to; the ids of
  // the form start at 1.
  if (!saved && control) FocusControl(control);
  return saved;
}

void CWtywFrmView::OnPrint() {
  Guarded("打印收据", [this] {
    CWtywDoc* doc = GetDoc();
    if (!doc) return;
    CWtPdsRec copy = doc->m_payment;
    // A payment typed but not posted has no receipt yet.
    if (!doc->m_bStored && !copy.m_sKno.isEmpty()) {
      KvShowRefusal(CKvRefusal(QString::fromUtf16(kWtMsgReceiptUncommitted)));
      return;
    }
    // Reached with a stored payment, and also with an empty form, where no customer code has been
    // entered.
    doc->PrintReceipt(copy);
  });
}

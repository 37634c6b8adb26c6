#pragma once
// CWtywFrmView: the right pane of the daily business window, the payment
// entry form. The cashier types a customer code (Enter: on to the periods,
// or the customer list when the code is unknown) and the number of periods;
// the form shows the customer, the months, the charge, the late fee and the
// total as the document computes them, and "&S.确认" posts the payment and
// offers the receipt. In browse mode it shows the receipt selected in the
// list. The form keeps no data of its own: UpdateData exchanges everything
// with the document.
#include <QString>

#include <functional>

#include "framework/kvdocview.h"

class CKvEdit;
class CWtywDoc;
class CWtywListView;
class QLabel;
class QPushButton;
class QRadioButton;

class CWtywFrmView : public CKvWidgetView {
  Q_OBJECT
 public:
  explicit CWtywFrmView(QWidget* parent = nullptr);

  CWtywDoc* GetDoc() const;
  CWtywListView* GetList() const;

  void OnInitialUpdate() override;
  // true: the controls into the document; false: the document into the controls.
  void UpdateData(bool saveAndValidate);
  // Modes and enabling (also the handler of both mode buttons).
  void UpdateControls();

  // ---- Handlers (each runs under the error edge) ----
  void OnCustomerCodeChange();
  void OnPeriodsChange();
  void OnLateFeeChange();
  void OnPickCustomer();
  void OnEnterKey();
  void OnConfirm();
  bool SavePayment();
  void OnPrint();
  void OnModeChange() { UpdateControls(); }

  // Typing starts at the customer code; in browse mode, where it is
  // greyed, at "&M.浏览".
  QWidget* GetFirstField() override;

  // The control of an id of the form (WtywControl); null when none.
  QWidget* Control(int id) const;
  // Gives the focus to the control of an id, its text selected; when that
  // control is greyed (the day closed, the right gone), to the first field
  // that is open.
  void FocusControl(int id);

  // The customer picker: the customer list in pick mode (CWtKhDlg),
  // opened with the zero-padded code typed; true with the chosen code. A
  // picker set here stands in for the list (tests answer it so).
  using CustomerPicker = std::function<bool(const QString& code, QString* pChosen)>;
  static void SetCustomerPicker(CustomerPicker picker);

  // Alt+letter of one of the form's own buttons: its mnemonic comes before
  // the menu bar's (Alt+S confirms here, as the button says); the window
  // passes the keys pressed in its other pane here too. True when the key
  // was the form's.
  bool HandleOwnMnemonic(QEvent* event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Enter in any control of the form is the form's Enter key.
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  template <class F>
  void Guarded(const char* what, F&& work);
  static void SetTextIfChanged(QLabel* label, const QString& text);

  QRadioButton* m_pEntryMode;
  QRadioButton* m_pBrowseMode;
  CKvEdit* m_pCustomerEdit;
  QPushButton* m_pPick;
  CKvEdit* m_pPeriodsEdit;
  CKvEdit* m_pLateFeeEdit;
  QPushButton* m_pConfirm;
  QPushButton* m_pPrint;
  QLabel* m_pDate;
  QLabel* m_pName;
  QLabel* m_pAddress;
  QLabel* m_pPhone;
  QLabel* m_pQuantity;
  QLabel* m_pPaidUp;
  QLabel* m_pPeriodUnit;
  QLabel* m_pMonths;
  QLabel* m_pCharge;
  QLabel* m_pFeeStandard;
  QLabel* m_pTotal;
};

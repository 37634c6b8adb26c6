#pragma once
// The customer edit dialog (959): a new customer ("新增客户") or a change of
// one ("修改客户信息"). Its checks are WtApplyCustomerEdit's (wtmasteredit.h).
//
// The name field takes at most what KH.Na stores (12 GBK bytes), so a longer
// name is stopped while it is typed. When the customer being changed was
// deleted meanwhile, OK says so and the dialog ends with IDCANCEL
// (m_bGone set), nothing written.
#include <QString>

#include "fee/wtrecords.h"
#include "ui/kvdlg.h"

class CKvDatabase;
class CKvEdit;
class QCheckBox;
class QComboBox;

class CWtKhEditDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  // sCode: in modify mode the customer to edit; in new mode replaced by the
  // next free code. The year of the data file (for the months of a new
  // customer) is the application's.
  CWtKhEditDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  // Handlers of the month field and the two status boxes.
  void OnLastYearMonthChange();
  void OnClosed();
  void OnStopped();

  CKvEdit* GetEdit(int nId) const;
  QComboBox* GetCategoryBox() const { return m_pCategory; }
  QCheckBox* GetClosedBox() const { return m_pClosed; }
  QCheckBox* GetStoppedBox() const { return m_pStopped; }

  int m_nMode;
  int m_nYear;  // the data file's year
  CWtKhRec m_oldRec;
  CWtKhRec m_rec;  // after IDOK the customer as written
  bool m_bGone = false;

 private:
  void FocusField(int nField);

  CKvDatabase* m_pDb;
  CKvEdit* m_pCode;
  CKvEdit* m_pName;
  CKvEdit* m_pPid;
  CKvEdit* m_pTel;
  CKvEdit* m_pAdr;
  CKvEdit* m_pQuantity;
  CKvEdit* m_pLastMonth;
  CKvEdit* m_pMonth;
  QComboBox* m_pCategory;
  QCheckBox* m_pStopped;
  QCheckBox* m_pClosed;
  bool m_bExchanging = false;
  QString m_sFollowed;  // the current month as last copied from last year's
};

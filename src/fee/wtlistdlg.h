#pragma once
// The open dialogs of the fee lists: 964 "打开欠费客户明细表" (cut-off
// month) and 963 "打开收费明细表" (range of days, unit, category,
// cashier). Their checks are WtCheckCutoff and WtCheckSheetDays
// (wtlists.h); the customer ledger picks its customer in the customer list.
#include <QString>
#include <QStringList>

#include "ui/kvdlg.h"

class CKvDatabase;
class CKvEdit;
class QComboBox;
struct CWtKhRec;

class CWtQfOpenDlg : public CKvDlg {
  Q_OBJECT
 public:
  explicit CWtQfOpenDlg(const QString& cutoff, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  CKvEdit* m_pYearEdit;
  CKvEdit* m_pMonthEdit;
  QString m_strResult;  // the cut-off month after OK
  QString m_strYear;
  QString m_strMonth;
};

class CWtSheetOpenDlg : public CKvDlg {
  Q_OBJECT
 public:
  // `params`: first day, last day (mmdd), unit, category, cashier.
  CWtSheetOpenDlg(const QStringList& params, int year, CKvDatabase* pDb, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  QComboBox* m_pUnit;
  QComboBox* m_pCategory;
  QComboBox* m_pCashier;
  CKvEdit* m_pEdit[4];    // first month, first day, last month, last day
  QString m_strText[4];
  QStringList m_result;  // the five parameters after OK
  int m_nYear;
  CKvDatabase* m_pDb;
  QString m_strUnit;
  QString m_strCategory;
  QString m_strCashier;
};

// The dialogs as the documents run them: true after OK with the result.
bool WtRunCutoffDialog(QString* pCutoff);
bool WtRunSheetDialog(CKvDatabase* pDb, int year, QStringList* pParams);
bool WtRunCustomerPicker(CKvDatabase* pDb, const QString& code, CWtKhRec* pRec);

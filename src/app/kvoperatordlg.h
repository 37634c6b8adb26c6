#pragma once
// The operator dialogs: the operators and their permissions (810), adding
// or changing an operator (811) and the operator's own password (812).
// Their database work is CKvOperatorAdmin's (kvoperator.h).
#include <QString>
#include <QStringList>

#include "app/kvoperator.h"
#include "ui/kvdlg.h"
#include "ui/kvlistctrl.h"

class CKvDatabase;
class CKvEdit;
class CKvOperatorDlg;
class QLabel;
class QTabBar;

// The operators of dialog 810.
class CKvOperatorList : public CKvListCtrl {
  Q_OBJECT
 public:
  explicit CKvOperatorList(CKvOperatorDlg* dlg, QWidget* parent = nullptr);
  QString GetClipboardName() override;
  void GetIconIds(QList<int>& ids) override;
  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  void OnNewItem() override;
  void OnOpenItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;

 private:
  CKvOperatorDlg* m_pDlg;
};

// The permissions of the current operator on the current tab.
class CKvPermissionList : public CKvListCtrl {
  Q_OBJECT
 public:
  explicit CKvPermissionList(CKvOperatorDlg* dlg, QWidget* parent = nullptr);
  QString GetClipboardName() override;
  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  bool OnItemCheckChanging(int nItem, bool bChecked) override;
  // Command 43116: inverts the check box of every selected row.
  void OnGrantCommand();

 private:
  CKvOperatorDlg* m_pDlg;
};

class CKvOperatorDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvOperatorDlg(CKvDatabase* pDb, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  // Enter never closes the dialog: it changes the selected operator.
  void OnOK() override;

  // The operator list's commands.
  void OnNewOperator();
  void OnModifyOperator();
  void OnDeleteOperator();
  // A change of the operator list's focused row.
  void OnOperatorChanged(int nRow);
  // Tab change: the permissions of that tab.
  void SelectTab(int nTab);
  // A check box of the permission list changes (user or command 43116):
  // writes the grant or withdrawal; false keeps the old state.
  bool ChangePermission(int nRow, bool bGrant);

  void FillOperators();
  void FillPermissions();

  CKvDatabase* GetDatabase() const { return m_pDb; }
  const QString& GetCurrentOperator() const { return m_strCurrent; }
  CKvOperatorList* GetOperatorList() const { return m_pOperators; }
  CKvPermissionList* GetPermissionList() const { return m_pPermissions; }
  QTabBar* GetTabBar() const { return m_pTabs; }
  QString GetLabelText() const;
  const QStringList& GetTabCodes() const { return m_tabCodes; }

 protected:
  // Runs dialog 811; tests answer it.
  virtual int RunEditDialog(class CKvOperatorEditDlg* dlg);

 private:
  // Runs the statement; a database failure is shown and gives false.
  template <typename F>
  bool Guarded(F&& work);
  int SelectedOperatorRow() const;

  CKvDatabase* m_pDb;
  CKvOperatorList* m_pOperators;
  CKvPermissionList* m_pPermissions;
  QTabBar* m_pTabs;
  QLabel* m_pLabel;
  CKvOperatorArray m_operators;
  QString m_strCurrent = QStringLiteral("101");
  int m_nTab = 0;
  bool m_bFilling = false;
  QStringList m_tabCodes;
  QStringList m_codes;  // every permission code, shared ones first
  QStringList m_names;
  QStringList m_rowCodes;  // the codes of the rows listed now
  QStringList m_rowNames;
};

// Dialog 811: a new operator or a change of one.
class CKvOperatorEditDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  CKvOperatorEditDlg(CKvDatabase* pDb, const QString& strOpno, const QString& strName, bool bNew,
                     QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  CKvEdit* GetCodeEdit() const { return m_pCode; }
  CKvEdit* GetNameEdit() const { return m_pName; }

  QString m_strCode;
  QString m_strName;
  bool m_bNew;
  QString m_strOrigCode;
  QString m_strOrigName;

 private:
  CKvDatabase* m_pDb;
  CKvEdit* m_pCode;
  CKvEdit* m_pName;
};

// Dialog 812: the logged-in operator's password, first the old one, then
// the new one twice.
class CKvPasswordDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvPasswordDlg(CKvDatabase* pDb, const QString& strOpno, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  int GetStage() const { return m_nStage; }
  CKvEdit* GetFirstEdit() const { return m_pFirst; }
  CKvEdit* GetSecondEdit() const { return m_pSecond; }

  QString m_strFirst;
  QString m_strSecond;

 private:
  CKvDatabase* m_pDb;
  QString m_strOpno;
  int m_nStage = 0;
  CKvEdit* m_pFirst;
  CKvEdit* m_pSecond;
  QLabel* m_pFirstLabel;
  QLabel* m_pSecondLabel;
};

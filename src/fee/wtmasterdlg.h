#pragma once
// The master-data dialogs of the fee module: the category list (954), the
// unit list (956) and the customer list (958), each in maintain or pick mode,
// and the category (955) and unit (957) edit dialogs. The customer edit
// dialog (959) is in wtkheditdlg.h. What they check and show is in
// wtmasteredit.h.
//
// Picking a customer (the payment entry form, the customer ledger):
//   CWtKhRec customer;
//   if (CWtKhDlg::PickCustomer(pDb, code, &customer, this)) ... customer.m_sKno ...
// or, with the dialog itself:
//   CWtKhDlg dlg(WT_LIST_PICK, code, pDb, this);   // code: the row selected at start
//   if (dlg.DoModal() == IDOK) ... dlg.m_sCode, dlg.m_rec (the whole customer) ...
// Enter, a double click or the OK button picks the one selected row; Esc
// and Cancel return IDCANCEL with nothing changed.
#include <QString>

#include "data/kvdatabase.h"
#include "fee/wtmasteredit.h"
#include "fee/wtrecords.h"
#include "ui/kvdlg.h"
#include "ui/kvlistctrl.h"

class CKvDatabase;
class CKvEdit;
class CWtMasterDlg;
class QPushButton;

// ---- Lists ----------------------------------------------------------------------

// What the three lists share: menu 300 without the clipboard and select all,
// the data file's name as the list's name, the commands offered by mode and
// right (WtMasterCommandAllowed), and new, open, modify and delete handed to
// the dialog. A list shows its table as committed: a commit that changes the
// table asks for a refill (the selected row kept), done when control returns
// to the event loop, so that several commits refill once; Settle does it at
// once where the list must show the rows now.
class CWtMasterList : public CKvListCtrl {
  Q_OBJECT
 public:
  CWtMasterList(CWtMasterDlg* pDlg, int nMode, const QString& sCode, CKvDatabase* pDb);

  void PrepareContextMenu(QMenu* pPopup) override;
  QString GetClipboardName() override;
  bool IsCommandAllowed(int nID) override;
  // Maintain mode: modify. Pick mode: the dialog's OK.
  void OnOpenItem() override;
  // Each runs only while its command is offered.
  void OnNewItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;

  // Reloads the rows (a failure to read is shown; the list is left empty).
  virtual void Refill() = 0;
  // The table the list shows.
  virtual QString TableName() const = 0;
  // Does the refill that commits have asked for, if any.
  void Settle();

  int m_nMode;
  QString m_sCode;
  CKvDatabase* m_pDb;

 protected:
  CWtMasterDlg* m_pDlg;

 private:
  CKvChangeSubscription m_changes;
  bool m_bStale = false;
};

class CWtKhlbList : public CWtMasterList {
  Q_OBJECT
 public:
  using CWtMasterList::CWtMasterList;
  void GetIconIds(QList<int>& ids) override;
  void Refill() override;
  QString TableName() const override { return QStringLiteral("KHLB"); }
};

class CWtSfdwList : public CWtMasterList {
  Q_OBJECT
 public:
  using CWtMasterList::CWtMasterList;
  void GetIconIds(QList<int>& ids) override;
  void Refill() override;
  QString TableName() const override { return QStringLiteral("SFDW"); }
};

class CWtKhList : public CWtMasterList {
  Q_OBJECT
 public:
  using CWtMasterList::CWtMasterList;
  void GetIconIds(QList<int>& ids) override;
  void Refill() override;
  QString TableName() const override { return QStringLiteral("KH"); }
};

// ---- List dialogs ---------------------------------------------------------------

// A list dialog: its list, a default button (maintain mode "&M.修改", pick
// mode "&S.确认") and "&X.关闭"/"&X.取消". OK in maintain mode modifies
// the selected row and keeps the dialog open; in pick mode it takes the one
// selected row and closes when that row still exists. The list opens with
// the row of the code given selected, else in pick mode its first row and in
// maintain mode none (a row shown current is always the one OK takes). OK is
// greyed while it has nothing to take (no row, none or several selected, no
// right to modify).
class CWtMasterDlg : public CKvDlg {
  Q_OBJECT
 public:
  bool OnInitDialog() override;
  bool CheckAndApply() override;

  CWtMasterList* GetList() const { return m_pList; }
  QPushButton* GetOkButton() const { return m_pOk; }
  // Whether OK would take a row now (the one selected row may be opened,
  // in maintain mode modified).
  bool CanApply() const;

  // New rows from the code given until the edit dialog is cancelled; each
  // new entry starts with the previous one's values but the code.
  virtual void NewRows(const QString& sCode) = 0;
  // Modifies the row of the code; after a save the list shows it selected.
  virtual void ModifyRow(const QString& sCode) = 0;
  // Deletes the row of the code (the record refuses a referenced one with
  // a CKvRefusal for the error edge).
  virtual void DeleteRow(const QString& sCode) = 0;
  // Runs an edit dialog modally (tests answer it here).
  virtual int RunEditDialog(CKvDlg* pDlg);

  int m_nMode;
  QString m_sCode;
  CKvDatabase* m_pDb;
  // The operator holds the list's permission (read when the dialog is made).
  bool m_bRight;

 protected:
  CWtMasterDlg(int nIDTemplate, const QString& sTitle, const char* rightCode, int nMode, const QString& sCode,
               CKvDatabase* pDb, QWidget* parent);
  // Builds the list and the buttons; called by the derived constructor.
  void Build(CWtMasterList* pList, int nListId, const QList<int>& widths, const QStringList& titles, QSize size);
  // Whether the row of a picked code still exists (customers keep it in m_rec).
  virtual bool LoadPicked(const QString& sCode) = 0;
  // After an accepted edit: the list as committed, the code selected.
  void ShowSaved(const QString& sCode);

  CWtMasterList* m_pList = nullptr;
  QPushButton* m_pOk = nullptr;
  QList<int> m_widths;
  QStringList m_titles;
};

// Customer categories (954), permission "1203".
class CWtKhlbDlg : public CWtMasterDlg {
  Q_OBJECT
 public:
  CWtKhlbDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent = nullptr);
  void NewRows(const QString& sCode) override;
  void ModifyRow(const QString& sCode) override;
  void DeleteRow(const QString& sCode) override;
  CWtKhlbRec m_rec;

 protected:
  bool LoadPicked(const QString& sCode) override;
};

// Charging units (956), permission "1202".
class CWtSfdwDlg : public CWtMasterDlg {
  Q_OBJECT
 public:
  CWtSfdwDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent = nullptr);
  void NewRows(const QString& sCode) override;
  void ModifyRow(const QString& sCode) override;
  void DeleteRow(const QString& sCode) override;
  CWtSfdwRec m_rec;

 protected:
  bool LoadPicked(const QString& sCode) override;
};

// Customers (958), permission "1204"; also the customer picker.
class CWtKhDlg : public CWtMasterDlg {
  Q_OBJECT
 public:
  CWtKhDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent = nullptr);
  void NewRows(const QString& sCode) override;
  void ModifyRow(const QString& sCode) override;
  void DeleteRow(const QString& sCode) override;
  // After OK in pick mode: the picked customer, whole.
  CWtKhRec m_rec;

  // Shows the customer list in pick mode with the row of sCode selected;
  // true and the whole customer in *pOut when one was picked.
  static bool PickCustomer(CKvDatabase* pDb, const QString& sCode, CWtKhRec* pOut, QWidget* parent = nullptr);

 protected:
  bool LoadPicked(const QString& sCode) override;
};

// ---- Edit dialogs ---------------------------------------------------------------

// Category edit dialog (955): "新增客户类别" or "修改客户类别".
class CWtKhlbEditDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  // sCode: in modify mode the row to edit; in new mode replaced by the next
  // free code.
  CWtKhlbEditDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  CKvEdit* GetCodeEdit() const { return m_pCode; }
  CKvEdit* GetNameEdit() const { return m_pName; }
  CKvEdit* GetFeeEdit() const { return m_pFee; }

  int m_nMode;
  CWtKhlbRec m_oldRec;
  CWtKhlbRec m_rec;  // after IDOK the row as written

 private:
  CKvDatabase* m_pDb;
  CKvEdit* m_pCode;
  CKvEdit* m_pName;
  CKvEdit* m_pFee;
};

// Unit edit dialog (957): "新增收费单位" or "修改收费单位".
class CWtSfdwEditDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  CWtSfdwEditDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  CKvEdit* GetCodeEdit() const { return m_pCode; }
  CKvEdit* GetNameEdit() const { return m_pName; }

  int m_nMode;
  CWtSfdwRec m_oldRec;
  CWtSfdwRec m_rec;

 private:
  CKvDatabase* m_pDb;
  CKvEdit* m_pCode;
  CKvEdit* m_pName;
};

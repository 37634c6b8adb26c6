#pragma once
// The fee parameters' windows: the parameter list (952 "系统参数表") and the
// edit dialog of one value (953 "修改系统参数"). What they check and store
// is CWtParamEditor's (wtparamedit.h).
#include <QList>

#include "fee/wtparamedit.h"
#include "ui/kvdlg.h"
#include "ui/kvlistctrl.h"

class CKvDatabase;
class CKvEdit;
class QLineEdit;

class CWtSysParamDlg;

// The parameter list (1000): name and value, one row per parameter, grid
// lines and full-row selection. New, delete and the clipboard are not
// offered; open (a double click, Enter) and modify edit the selected value
// through the dialog. Printing, page setup, find and the view styles are the
// list control's.
class CWtSysParamList : public CKvListCtrl {
  Q_OBJECT
 public:
  CWtSysParamList(CWtSysParamDlg* pDlg, CKvDatabase* pDb);

  // The rows shown, in list order.
  void SetRows(const QList<WtParamRow>& rows);
  const QList<WtParamRow>& Rows() const { return m_rows; }

  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  // The open data file: the list's name and where its print format is kept.
  QString GetClipboardName() override;
  void GetIconIds(QList<int>& ids) override;
  void OnOpenItem() override;
  void OnModifyItem() override;

 private:
  CWtSysParamDlg* m_pDlg;
  CKvDatabase* m_pDb;
  QList<WtParamRow> m_rows;
};

class CWtSysParamEditDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  // pParams: the values in effect, reloaded from pDb by every check.
  CWtSysParamEditDlg(int nKind, int nIndex, const QString& sName, const QString& sValue,
                     CKvDatabase* pDb, CWtParams* pParams, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  CKvEdit* GetValueEdit() const { return m_pValue; }

  int m_nKind;
  int m_nIndex;
  QString m_sName;
  QString m_sValue;

 private:
  CKvDatabase* m_pDb;
  CWtParams* m_pParams;
  QLineEdit* m_pName;
  CKvEdit* m_pValue;
};

class CWtSysParamDlg : public CKvDlg {
  Q_OBJECT
 public:
  CWtSysParamDlg(CKvDatabase* pDb, CWtParams* pParams, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  // "&M.修改": edits the selected value; the dialog stays open.
  bool CheckAndApply() override;

  // Reloads the values of the file and rebuilds the rows.
  void Refill();
  // Edits the one selected row; after OK the list refills and that row is
  // selected again.
  void OnModifyItem();

  CWtSysParamList* GetList() const { return m_pList; }
  CKvListModel* GetModel() const { return m_pList->GetModel(); }

 protected:
  // Runs the edit dialog modally (tests answer it here).
  virtual int RunEditDialog(CWtSysParamEditDlg& dlg);

 private:
  CKvDatabase* m_pDb;
  CWtParams* m_pParams;
  CWtSysParamList* m_pList;
};

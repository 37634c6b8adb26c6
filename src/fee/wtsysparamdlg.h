#pragma once
// The fee parameters' windows: the parameter list (952 "系统参数表") and the
// edit dialog of one value (953 "修改系统参数"). What they check and store
// is CWtParamEditor's (wtparamedit.h).
#include <QAbstractTableModel>
#include <QList>

#include "fee/wtparamedit.h"
#include "ui/kvdlg.h"

class CKvDatabase;
class CKvEdit;
class QLineEdit;
class QTableView;

// The rows of the parameter list: name and value.
class CWtSysParamModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetRows(const QList<WtParamRow>& rows);
  const QList<WtParamRow>& Rows() const { return m_rows; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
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

  QTableView* GetList() const { return m_pList; }
  CWtSysParamModel* GetModel() const { return m_pModel; }

 protected:
  // Runs the edit dialog modally (tests answer it here).
  virtual int RunEditDialog(CWtSysParamEditDlg& dlg);

 private:
  CKvDatabase* m_pDb;
  CWtParams* m_pParams;
  QTableView* m_pList;
  CWtSysParamModel* m_pModel;
};

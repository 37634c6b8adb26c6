#pragma once
// Dialogs in which users keep formula variables.
//
// CKvVarTableDlg (dialog 820) lists a variable table with its formulas, types
// and notes and lets the user add, change, delete, copy, paste and reset it
// to the defaults; CKvVarDlg (dialog 822) enters or changes one variable.
// Neither touches the database: the caller passes a table, takes the edited
// one after IDOK (GetResult) and saves it when CKvVarTable::IsEqual says it
// changed. Cancel leaves the caller's table as it was.
#include <QAbstractTableModel>
#include <QTableView>

#include <functional>

#include "formula/kvvartable.h"
#include "ui/kvdlg.h"

class CKvEdit;
class CKvTextEdit;
class QRadioButton;
class QPushButton;

class CKvVarDlg : public CKvDlg {
  Q_OBJECT
 public:
  // caption "新增变量" for a new variable (oldName empty), "修改变量" for a change.
  CKvVarDlg(const QString& caption, const QString& oldName, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // The name rules; on a broken rule the message, the focus back on the
  // name and false.
  bool CheckAndApply() override;

  // Why `name` cannot be taken: the name rules, then (for a new name) a name
  // the table holds already, then the widths of KVVAR. Empty when it can.
  static QString NameError(const QString& name, const QString& oldName, const CKvVarTable* table,
                           const CKvFormulaVar& var);

  // 5, 4 or 100 by the chosen type button; SetType chooses the button.
  int GetType() const;
  void SetType(int type);

  QString m_strCaption;
  QString m_strOldName;
  bool m_bNew;
  QString m_strName;
  QString m_strExpression;
  QString m_strNote;
  bool m_bText = false;
  bool m_bNumber = false;
  bool m_bAuto = true;
  // The table dialog's working copy: a new name must not be in it.
  const CKvVarTable* m_pTable = nullptr;

 private:
  void OnTypeClicked(int type);

  CKvEdit* m_pName;
  CKvTextEdit* m_pExpression;
  CKvEdit* m_pNote;
  QRadioButton* m_pText;
  QRadioButton* m_pNumber;
  QRadioButton* m_pAuto;
};

// The rows of a variable table: name, formula, type text, note.
class CKvVarListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit CKvVarListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // "字符" for 5, "数值" for 4, "自动" for anything else.
  static QString TypeText(int type);
  // Shows the table anew.
  void Refill();

  CKvVarTable m_table;
};

class CKvVarList : public QTableView {
  Q_OBJECT
 public:
  // The private clipboard format of variables.
  static constexpr unsigned kClipFormat = 523;

  explicit CKvVarList(QWidget* parent = nullptr);

  CKvVarTable& Table() { return m_model->m_table; }
  const CKvVarTable& Table() const { return m_model->m_table; }
  void SetTable(const CKvVarTable& table);

  // Selected rows in ascending order.
  QList<int> SelectedRows() const;
  void SelectRow(int row);
  void SelectRows(const QList<int>& rows);

  // The list's operations (buttons, menu and keys call them).
  void OnNewItem();
  void OnModifyItem();
  void OnDeleteItem();
  void OnCopy();
  void OnPaste();
  void OnTakeDefaults();
  // Whether a menu command applies now.
  bool IsCommandEnabled(int id) const;

  // Clipboard text of variables: per variable name, formula, type and note,
  // each ended by a line feed (a line break inside a field travels as a
  // carriage return); and the records read back from such a text.
  static QString ToClipboardText(const QList<CKvFormulaVar>& vars);
  static QList<CKvFormulaVar> FromClipboardText(const QString& text);

  // Runs the edit dialog; tests replace it. Default: DoModal.
  std::function<int(CKvVarDlg&)> m_runEditDialog;

 signals:
  // After every change of the rows or of the selection.
  void stateChanged();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int RunEdit(CKvVarDlg& dlg);
  void RunCommand(int id);

  CKvVarListModel* m_model;
};

class CKvVarTableDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvVarTableDlg(const CKvVarTable& table, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  // Takes the working copy as the result; always true.
  bool CheckAndApply() override;

  // The edited table after IDOK.
  const CKvVarTable& GetResult() const { return m_result; }
  CKvVarList* GetList() const { return m_pList; }
  // Modify needs exactly one selected row, delete at least one.
  void UpdateButtons();

 private:
  CKvVarList* m_pList;
  QPushButton* m_pModify;
  QPushButton* m_pDelete;
  CKvVarTable m_result;
};

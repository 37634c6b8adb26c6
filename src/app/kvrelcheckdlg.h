#pragma once
// The data relation check: named formulas (topics) that state a relation the
// data of one month must satisfy, written so that they give 0 when it holds.
// Topics are SysCsTab rows of group 9005 in the yearly data file (number,
// name, formula). The dialog lists them, lets an operator with "0004" keep
// them (new, change, delete, copy, paste), edits the application's formula
// variables, and with "0003" checks the selected topics (or all) for a month:
// each topic then shows whether it holds, fails or gave no number.
#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QTableView>

#include <functional>

#include "ui/kvdlg.h"

class CKvDatabase;
class CKvEdit;
class CKvRelCheckDlg;
class CKvVarTableDlg;
class QComboBox;
class QPushButton;

// SysCsTab group of the topics.
constexpr int kRelTopicGroup = 9005;

// The topic list's rows: number, name, formula; the state as the row's icon.
class CKvRelTopicModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Row {
    int no = 0;
    QString name;
    QString formula;
    int state = 0;
  };
  explicit CKvRelTopicModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void SetRows(const QList<Row>& rows);
  const QList<Row>& Rows() const { return m_rows; }

 private:
  QList<Row> m_rows;
};

class CKvRelCheckList : public QTableView {
  Q_OBJECT
 public:
  // The private clipboard format of topics.
  static constexpr unsigned kClipFormat = 537;
  enum { kCmdCut = 57635, kCmdCopy = 57634, kCmdPaste = 57637, kCmdSelectAll = 57642 };

  CKvRelCheckList(CKvRelCheckDlg* pDlg, QWidget* parent = nullptr);

  // Reads the topics again; every topic keeps the state the dialog holds for
  // its number (0 when it has none). With bKeepSelection the rows selected
  // before (by their number text) are selected again.
  void Refill(bool bKeepSelection);

  // The list's rules, then the topics' rights.
  bool IsCommandAllowed(int id) const;
  // Runs a command when it is allowed; false when it is not.
  bool RunCommand(int id);

  void OnNewItem();
  void OnOpenItem();
  void OnModifyItem();
  void OnDeleteItem();
  void OnCopy();
  void OnPaste();

  QList<int> SelectedRows() const;
  void SelectRows(const QList<int>& rows);
  int RowOfNumber(int no) const;
  CKvRelTopicModel* Model() const { return m_model; }
  // The full path of the open yearly data file.
  QString GetClipboardName() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CKvRelCheckDlg* m_pDlg;
  CKvRelTopicModel* m_model;
};

class CKvRelTopicDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  enum { kDialogId = 798, kNoId = 1071, kNameId = 1072, kFormulaId = 1073 };
  // bNew adds a topic; otherwise topic nNo is changed.
  CKvRelTopicDlg(bool bNew, int nNo, QWidget* parent = nullptr);

  // Fills the fields before the dialog shows: the proposed number of a new
  // topic, or the stored topic; false (after "无此主题！") when the topic to
  // change is gone.
  bool LoadTopic();
  void DoDataExchange(bool saveAndValidate) override;
  // Refuses a number in use by another topic; stores the topic.
  bool CheckAndApply() override;

  // The number the topic was stored under (after IDOK).
  int GetNumber() const { return m_nNo; }

  QString m_strNo;
  QString m_strName;
  QString m_strFormula;
  bool m_bNew;
  int m_nPrevNo;
  int m_nNo = 0;

  CKvEdit* m_pNo;
  CKvEdit* m_pName;
  CKvEdit* m_pFormula;
};

class CKvRelCheckDlg : public CKvDlg {
  Q_OBJECT
 public:
  enum { kDialogId = 797, kListId = 1068, kMonthId = 1072, kVariablesId = 1069 };
  // Check states of a topic.
  enum { kUntested = 0, kNoNumber = 1, kHolds = 2, kFails = 3 };

  explicit CKvRelCheckDlg(QWidget* parent = nullptr);

  // Writes the application's default variables into a file that has none,
  // fills the list and the month box (the current month chosen).
  bool OnInitDialog() override;
  // "&S.检测": checks the selected topics (or all) for the chosen month;
  // always false, the dialog stays open.
  bool CheckAndApply() override;
  // "&V.变量表": edits the application's variables; saves them only when
  // the dialog ends with OK and something changed.
  void OnVariables();

  // The state of one evaluation: no number, holds (|value| < 0.1) or fails.
  static int StateOf(bool ok, double value);
  // The largest topic number in use + 1.
  static int NextTopicNumber(CKvDatabase* pDb);

  CKvDatabase* Database() const;
  CKvRelCheckList* GetList() const { return m_pList; }
  QComboBox* GetMonthBox() const { return m_pMonth; }

  // Check states and topic numbers, one per list row, in row order.
  QList<int> m_states;
  QList<int> m_numbers;

  // Run the topic dialog and the variable table dialog modally; tests
  // replace them. Default: DoModal.
  std::function<int(CKvRelTopicDlg&)> m_runTopicDialog;
  std::function<int(CKvVarTableDlg&)> m_runVarDialog;

 private:
  void EnableControls(bool on);

  CKvRelCheckList* m_pList;
  QComboBox* m_pMonth;
  QPushButton* m_pVariables;
  QPushButton* m_pCheck;
  QPushButton* m_pClose;
};

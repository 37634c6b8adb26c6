#pragma once
// The business-months dialog "设置业务月": the thirteen dates of SysCsTab
// group 4 in a list, one of which the operator changes at a time. Every
// accepted date is offered to the modules, written at once and logged; the
// dialog has no OK step of its own.
#include <QString>
#include <QTreeView>

#include <functional>

#include "app/kvmontharray.h"
#include "ui/kvdlg.h"

class CKvDatabase;
class CKvEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;

// The list of the business months with the array it shows.
class CKvMonthList : public QTreeView {
  Q_OBJECT
 public:
  explicit CKvMonthList(QWidget* parent = nullptr);

  void Init(CKvDatabase* pDb, int nYear, const QString& strWord);
  // Loads the array from the database and shows at most 13 rows; returns
  // the number of rows the group holds.
  int Fill();
  CKvMonthArray& GetArray() { return m_array; }
  QStandardItemModel* GetModel() const { return m_pModel; }
  int GetCurRow() const;
  void SelectRow(int nIndex);

  // Why `strNew` cannot be the date of row nIndex (the message shown), or
  // "" when it can. *pSame: the text equals the row's value (refused
  // silently). Rows outside the array are refused with an empty message
  // and *pSame set.
  static QString CheckMonthDate(const CKvMonthArray& months, int nYear, int nIndex,
                                const QString& strNew, bool* pSame);
  // Validates the date, lets the owner apply it (m_apply), logs it and
  // shows it. False when refused (the reason has been shown, if any).
  bool ChangeMonth(int nIndex, const QString& strNew);

  // Applies an accepted change (CsN, old value, new value); false refuses.
  std::function<bool(int, const QString&, const QString&)> m_apply;

 signals:
  void rowSelected(int nIndex);
  void modifyRequested();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CKvDatabase* m_pDb = nullptr;
  int m_nYear = 0;
  CKvMonthArray m_array;
  QStandardItemModel* m_pModel;
};

class CKvBusinessMonthDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvBusinessMonthDlg(CKvDatabase* pDb, int nYear, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  // Asks the modules, tells them, writes the row. Engine errors reach the caller.
  virtual bool ApplyMonthChange(int nCsN, const QString& strOld, const QString& strNew);

  // The list's modify command: the edit takes the day of the selected date.
  void OnModify();
  // Button 1015: the edit's text for the selected row.
  bool OnConfirm();

  CKvMonthList* GetList() const { return m_pList; }
  CKvEdit* GetEdit() const { return m_pEdit; }

 private:
  void OnRowSelected(int nIndex);

  CKvDatabase* m_pDb;
  int m_nYear;
  QString m_strWord = QStringLiteral("业务");
  int m_nSel = -1;
  CKvMonthList* m_pList;
  QLabel* m_pName;
  CKvEdit* m_pEdit;
  QPushButton* m_pConfirm;
};

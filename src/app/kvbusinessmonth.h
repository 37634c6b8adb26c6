#pragma once
// The business-months dialog "设置业务月": the thirteen dates of SysCsTab
// group 4 in a list, one of which the operator changes at a time. Every
// accepted date is offered to the modules, written at once and logged; the
// dialog has no OK step of its own.
#include <QString>

#include <functional>

#include "app/kvmontharray.h"
#include "ui/kvdlg.h"
#include "ui/kvlistctrl.h"

class CKvDatabase;
class CKvEdit;
class QLabel;
class QPushButton;

// The list of the business months with the array it shows: one row per
// month (name, date), single selection. Its context menu keeps modify and
// the list control's entries from select-all on; open and modify (also a
// double click and Enter) need one selected row and ask the dialog to edit
// the date.
class CKvMonthList : public CKvListCtrl {
  Q_OBJECT
 public:
  explicit CKvMonthList(QWidget* parent = nullptr);

  // Takes the database and year, then sets the list up and its columns.
  void Init(CKvDatabase* pDb, int nYear, const QString& strWord);
  // Loads the array from the database and shows at most 13 rows; returns
  // the number of rows the group holds.
  int Fill();
  CKvMonthArray& GetArray() { return m_array; }
  int GetCurRow() const { return GetFocusedItem(); }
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

  // ---- The list's operations ----
  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  // The yearly data file: the list's name and where its print format is kept.
  QString GetClipboardName() override;
  void GetIconIds(QList<int>& ids) override;
  void OnOpenItem() override;
  void OnModifyItem() override;

 signals:
  void rowSelected(int nIndex);
  void modifyRequested();

 private:
  CKvDatabase* m_pDb = nullptr;
  int m_nYear = 0;
  CKvMonthArray m_array;
  // The row last reported by rowSelected (-1: none since the fill).
  int m_nShownRow = -1;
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

#pragma once
// The business log dialog (960, "业务日志"): the daily-cycle rows of one
// business date, chosen by month and day within the data file's year, and
// the daily-cycle commands on the list's context menu (day start, cashier
// settlement and its cancellation, day end and its cancellation,
// cancellation of the day start, clearing a cashier's registration). Every
// command reloads the rows; the record operations check and tell. What it
// decides is in wtoplogview.h.
#include <QString>

#include "ui/kvdlg.h"
#include "ui/kvlistctrl.h"

class CKvDatabase;
class QComboBox;
class QLabel;

class CWtOpLogList : public CKvListCtrl {
  Q_OBJECT
 public:
  explicit CWtOpLogList(QWidget* parent = nullptr);

  // The seven commands at the top of menu 300; new to delete, the clipboard
  // and select all removed.
  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  void GetIconIds(QList<int>& ids) override;
  QString GetClipboardName() override;

  // The rows of the business date (a failure to read is shown).
  void Refill();
  // Runs one of the seven commands while it is offered, then reloads.
  void RunCommand(int nID);

  QString m_sOperator;  // the logged-in operator
  QString m_sDate;      // the business date shown, yyyymmdd
  CKvDatabase* m_pDb = nullptr;
  bool m_bRight = false;  // permission "1205"
};

class CWtOpLogDlg : public CKvDlg {
  Q_OBJECT
 public:
  // The operator, the year and the permission are the application's.
  explicit CWtOpLogDlg(CKvDatabase* pDb, QWidget* parent = nullptr);

  // Another operator, year or permission (before the dialog is shown); the
  // business date starts again from the clock.
  void SetSession(const QString& sOperator, int nYear, bool bRight);

  bool OnInitDialog() override;
  // A month or day was chosen: moves the date and reloads the rows.
  void OnDateCloseUp();

  CWtOpLogList* GetList() const { return m_pList; }
  QComboBox* GetMonthBox() const { return m_pMonth; }
  QComboBox* GetDayBox() const { return m_pDay; }
  QString GetDate() const { return m_sDate; }

 private:
  void FillDays();

  CKvDatabase* m_pDb;
  QString m_sOperator;
  int m_nYear;
  bool m_bRight;
  QString m_sDate;
  CWtOpLogList* m_pList;
  QComboBox* m_pMonth;
  QComboBox* m_pDay;
  QLabel* m_pYear;
};

#pragma once
// The operation log as a table form: the query dialog picks one log task
// (one run of the program) from the application's log database, filtered by
// the day it started, its computer and the entries it holds; the log
// document lists that task's entries as rows of a printable form whose head
// shows the task's number, thread, computer, user and time span.
//
// CKvLogTaskListLogic holds the dialog's filters and does its reading and
// clearing without a window; CKvLogQueryDlg and CKvLogTaskList show it.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "app/kvlogtask.h"
#include "forms/kvdoc.h"
#include "forms/kvforthview.h"
#include "ui/kvdlg.h"
#include "ui/kvlistctrl.h"

class CKvDatabase;
class QComboBox;

class CKvLogTaskListLogic {
 public:
  // The filters of the caller; the software module follows the operation
  // filter (its code divided by 100, "0" without one).
  CKvLogTaskListLogic(const CKvLogTask& task, const QString& date, const QString& computer, const QString& op,
                      const QString& operation, CKvDatabase* pLogDb);

  // ---- Filters ----
  QString Year() const { return m_sDate.left(4); }
  QString Month() const { return m_sDate.mid(4, 2); }
  QString Day() const { return m_sDate.mid(6, 2); }
  void SetYear(const QString& year);
  void SetMonth(const QString& month);
  // "" (or blanks): the whole month.
  void SetDay(const QString& day);
  void SetComputer(const QString& computer) { m_sComputer = computer; }
  void SetOperator(const QString& op);
  void SetOperation(const QString& operation);
  void SetModule(const QString& module);
  // The day box's entries ("" and "01" … the month's last day); a day past
  // the month's end is taken out of the filter first.
  QStringList DayTexts();
  // The operation box's entries ("" and "<code> <name>" of the module's
  // operations); an operation of another module is taken out of the filter.
  QStringList OperationTexts();
  // The software module box's entries: "0 公共事务", then "<id> <tab label>".
  static QStringList ModuleTexts();
  int ModuleNumber() const;

  // ---- Reading ----
  // The condition on KvTask of the date and computer filters.
  QString TaskCondition() const;
  // The condition on KvLog of the operator and operation filters.
  QString EntryCondition() const;
  // The tasks passing the filters: number, start, computer, user.
  QList<QStringList> Reload();
  // "yyyy.mm.dd hh:mm:ss" of a fourteen-digit time.
  static QString StartText(const QString& t);

  // Clears the tasks `numbers` but never the current run's task: asks
  // first, refuses the current task with "不能删除当前任务！", and logs the
  // cleared numbers. Returns the tasks cleared.
  int ClearTasks(const QList<int>& numbers, int currentTask);

  CKvLogTask m_task;
  QString m_sDate;
  QString m_sComputer;
  QString m_sOperator;
  QString m_sModule;
  QString m_sOperation;
  QString m_sTaskNumbers;
  bool m_bEntryFiltersChanged = true;
  CKvDatabase* m_pLogDb;
};

// The task list of the query dialog.
class CKvLogTaskList : public CKvListCtrl {
  Q_OBJECT
 public:
  CKvLogTaskList(CKvLogTaskListLogic* pLogic, QWidget* parent = nullptr);
  void Reload();
  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  void GetIconIds(QList<int>& ids) override;
  void OnOpenItem() override;
  void OnDeleteItem() override;
  // The current run's task (never cleared).
  int m_nCurrentTask = 0;
  std::function<void()> onOpen;

 private:
  CKvLogTaskListLogic* m_pLogic;
};

// Dialog 859 "操作日志".
class CKvLogQueryDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvLogQueryDlg(const CKvLogTask& task, const QString& date, const QString& computer, const QString& op,
                 const QString& operation, CKvDatabase* pLogDb, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  bool CheckAndApply() override;
  // A combo's choice (index into its entries), as when its list closes.
  void OnComboChosen(int ctrlId, int index);

  CKvLogTaskListLogic m_logic;
  CKvLogTaskList* m_pList = nullptr;
  QComboBox* m_pYear = nullptr;
  QComboBox* m_pMonth = nullptr;
  QComboBox* m_pDay = nullptr;
  QComboBox* m_pComputer = nullptr;
  QComboBox* m_pOperator = nullptr;
  QComboBox* m_pOperation = nullptr;
  QComboBox* m_pModule = nullptr;

  // Tests run the dialog here instead of showing it: the result is the
  // dialog's (IDOK to take the list's task).
  static std::function<int(CKvLogQueryDlg*)> s_runHook;
  int Run();

 private:
  void FillDays();
  void FillOperations();
  static void Fill(QComboBox* box, const QStringList& texts, const QString& select, bool prefix);
};

// The head texts of the log's named print fields; false for any other field.
bool KvLogHeadText(const QString& note, const CKvLogTask& task, QString* pText);

class CKvLogDoc : public CKvDoc {
  Q_OBJECT
 public:
  void OnInitDocument() override;
  void InitDefaultFormInfo(CFormDefine* pDef) override;
  void InitDefaultColumns(CFormDefine* pDef) override;
  void InitDefaultNotes(CFormDefine* pDef) override;
  bool AskOpenParameters(bool bOpen) override;
  void LoadRows() override;
  // The task's entries of the log database given become the rows.
  void LoadRowsFrom(CKvDatabase* pLogDb);

  CKvLogTask m_task;
  QString m_sDate;
  QString m_sComputer;
  QString m_sOperator;
  QString m_sOperation;
};

// The view of the log document: the head fields show the task.
class CKvLogView : public CForthView {
  Q_OBJECT
 public:
  using CForthView::CForthView;
  void UpdateHeadTexts(CFormHeadNote* pNote) override;
};

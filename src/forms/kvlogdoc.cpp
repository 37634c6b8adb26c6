/*
 * Shows the entries of one log task as a table-form document and runs the dialog that picks the
 * task. CKvLogTaskListLogic holds the filters and turns them into SQL conditions: date and
 * computer select tasks directly, while operator, operation and module select entries, whose task
 * numbers then narrow the list. CKvLogTaskList shows the result, and CKvLogQueryDlg changes the
 * filters and reloads the list. CKvLogDoc takes over the chosen task with the filters, keeps them
 * as its five parameters and loads the entries.
 */
#include "forms/kvlogdoc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "app/kvapp.h"
#include "app/kvdatatype.h"
#include "data/kvdatabase.h"
#include "framework/kvmenus.h"
#include "framework/kvmessagebox.h"
#include "res/kvresid.h"
#include "ui/kvwaitsplash.h"
#include "util/kvclock.h"
#include "util/kvdates.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"

namespace {

// Parts of a fourteen-digit time "yyyyMMddHHmmss".
QString Part(const QString& t, int from, int n) { return t.mid(from, n); }
// These helpers cut by position: "20240315093007" gives 2024, 03, 15, 09, 30 and 07. A text that
// is too short gives short or empty parts, not an error.
QString Y(const QString& t) { return Part(t, 0, 4); }
QString Mo(const QString& t) { return Part(t, 4, 2); }
QString D(const QString& t) { return Part(t, 6, 2); }
QString H(const QString& t) { return Part(t, 8, 2); }
QString Mi(const QString& t) { return Part(t, 10, 2); }
QString S(const QString& t) { return Part(t, 12, 2); }

int LeadingInt(const QString& text) { return kvnum::ScanIntInRange(text); }

CKvDatabase* LogDb() {
  CKvApp* app = GetKvApp();
  return app ? app->GetLogDatabase() : nullptr;
}

// Control ids of dialog 859.
enum {
  kIdList = 1000,
  kIdMonth = 1001,
  kIdYear = 1065,
  kIdDay = 1066,
  kIdComputer = 1067,
  kIdOperator = 1068,
  kIdOperation = 1069,
  kIdModule = 1070,
};

// The log's operation of clearing tasks.
constexpr int kLogOpClearTasks = 11;

}  // namespace

// ---- CKvLogTaskListLogic --------------------------------------------------------

CKvLogTaskListLogic::CKvLogTaskListLogic(const CKvLogTask& task, const QString& date, const QString& computer,
                                         const QString& op, const QString& operation, CKvDatabase* pLogDb)
    : m_task(task),
      m_sDate(date),
      m_sComputer(computer),
      m_sOperator(op),
      m_sOperation(operation),
      m_pLogDb(pLogDb) {
  // An operation code is the module number times 100 plus the operation within the module, so 1203
  // belongs to module 12. Without an operation the module starts as 0.
  m_sModule = QString::number(operation.isEmpty() ? 0 : LeadingInt(operation) / 100);
  // The date is kept at eight positions (year 0-3, month 4-5, day 6-7) because the setters replace
  // parts by position. "202403" gets two blanks at its end, and a blank day stands for the whole
  // month.
  if (m_sDate.size() < 8) m_sDate = m_sDate.leftJustified(8, u' ');
}

void CKvLogTaskListLogic::SetYear(const QString& year) { m_sDate = year.left(4) + m_sDate.mid(4); }

void CKvLogTaskListLogic::SetMonth(const QString& month) {
  m_sDate = m_sDate.left(4) + month.left(2) + m_sDate.mid(6);
}

void CKvLogTaskListLogic::SetDay(const QString& day) {
  // A cleared day is written as two blanks, not removed, which keeps the eight positions.
  m_sDate = m_sDate.left(6) + (day.trimmed().isEmpty() ? QStringLiteral("  ") : day.left(2));
}

// Operator, operation and module go into EntryCondition, so their setters raise
// m_bEntryFiltersChanged to make the next Reload query the entries again. The date setters need no
// flag, as Reload builds TaskCondition each time.
void CKvLogTaskListLogic::SetOperator(const QString& op) {
  m_sOperator = op;
  m_bEntryFiltersChanged = true;
}

void CKvLogTaskListLogic::SetOperation(const QString& operation) {
  m_sOperation = operation;
  m_bEntryFiltersChanged = true;
}

void CKvLogTaskListLogic::SetModule(const QString& module) {
  m_sModule = module;
  m_bEntryFiltersChanged = true;
}

int CKvLogTaskListLogic::ModuleNumber() const { return LeadingInt(m_sModule); }

QStringList CKvLogTaskListLogic::DayTexts() {
  const int last = GetDaysInMonth(Year().toInt(), Month().toInt());
  const QString day = Day().trimmed();
  // Both sides are two digits with a leading zero, so comparing them as text gives the order of
  // the numbers. Going from January to February 2024 with day 31 chosen, "31" > "29" clears the
  // day.
  if (!day.isEmpty() && day > ZeroPad(last, 2)) SetDay(QString());
  QStringList out{QString()};
  for (int d = 1; d <= last; ++d) out.append(ZeroPad(d, 2));
  return out;
}

QStringList CKvLogTaskListLogic::OperationTexts() {
  const int n = ModuleNumber();
  QList<int> codes;
  QStringList names;
  if (CKvApp* app = GetKvApp()) {
    // Module 0 takes the operations common to the program, any other number those of its data
    // type. A number without a data type leaves only the blank entry.
    if (n == 0) {
      app->GetLogOperations(codes, names);
    } else if (CKvDataType* type = app->FindDataType(n)) {
      type->GetModuleLogOperations(codes, names);
    }
  }
  QStringList out{QString()};
  // The module's own codes are shifted into its hundred: code 5 of module 12 is listed as 1205.
  // The loop ends with the shorter of the two lists.
  for (int i = 0; i < codes.size() && i < names.size(); ++i)
    out.append(QStringLiteral("%1 %2").arg(codes[i] + n * 100).arg(names[i]));
  // An operation of another module is not in the new list and would contradict the module filter,
  // so it is dropped: with module 3 chosen, 1205 / 100 is 12 and the operation is cleared. Callers
  // must therefore read m_sOperation after this call, not before it.
  if (!m_sOperation.isEmpty() && LeadingInt(m_sOperation) / 100 != n) m_sOperation.clear();
  return out;
}

QStringList CKvLogTaskListLogic::ModuleTexts() {
  // Each text starts with the module number, because ModuleNumber reads it back from the chosen
  // entry.
  QStringList out{QStringLiteral("0 公共事务")};
  if (CKvApp* app = GetKvApp())
    for (CKvDataType* type : app->GetDataTypes())
      out.append(QStringLiteral("%1 %2").arg(type->GetModuleId()).arg(type->GetTabLabel()));
  return out;
}

QString CKvLogTaskListLogic::TaskCondition() const {
  // A blank day compares the first six characters of the start time, so "202403  " matches all of
  // March 2024; with a day, eight are compared.
  QString where = Day().trimmed().isEmpty() ? QStringLiteral("Left(sT1,6)=") + SqlQuote(m_sDate.left(6))
                                            : QStringLiteral("Left(sT1,8)=") + SqlQuote(m_sDate.left(8));
  if (!m_sComputer.isEmpty()) where += QStringLiteral(" And sComputer=") + SqlQuote(m_sComputer);
  return where;
}

// Without an operation the module gives a range of codes: module 12 asks for 1200 up to but not
// including 1300, and module 0 for 0 to 99.
QString CKvLogTaskListLogic::EntryCondition() const {
  QString where;
  if (!m_sOperator.isEmpty()) where += QStringLiteral(" And sOp=") + SqlQuote(m_sOperator);
  // The operation code reaches the statement as the number read from the
  // front of the entry, never as the entry's text.
  if (!m_sOperation.isEmpty()) {
    where += QStringLiteral(" And nTaskID=%1").arg(LeadingInt(m_sOperation));
  } else {
    // Any module number, the largest an int holds included.
    const qint64 n = ModuleNumber();
    where += QStringLiteral(" And nTaskID>=%1 And nTaskID<%2").arg(n * 100).arg(n * 100 + 100);
  }
  // Each part begins with " And ", and mid(5) cuts the first of them. The nTaskID part is added in
  // either branch, so the condition is never empty.
  return where.mid(5);
}

QString CKvLogTaskListLogic::StartText(const QString& t) {
  return QStringLiteral("%1.%2.%3 %4:%5:%6").arg(Y(t), Mo(t), D(t), H(t), Mi(t), S(t));
}

QList<QStringList> CKvLogTaskListLogic::Reload() {
  QList<QStringList> rows;
  // Leaving here keeps m_bEntryFiltersChanged as it is, so a later call with an open database
  // still queries the entries.
  if (!m_pLogDb || !m_pLogDb->IsOpen()) return rows;
  CKvLogTaskArray tasks;
  CKvLogTask::ReadTasks(TaskCondition(), &tasks, m_pLogDb);
  // The entry query is repeated only after one of its filters changed; otherwise the task numbers
  // from the last query are used again.
  if (m_bEntryFiltersChanged) CKvLogTask::ReadTaskNumbers(EntryCondition(), m_sTaskNumbers, m_pLogDb);
  m_bEntryFiltersChanged = false;
  const bool all = m_sTaskNumbers == QLatin1String("all");
  for (const CKvLogTask& t : tasks) {
    // The number is looked for with a blank on each side, so task 12 is not found inside 112 or
    // 120. The text "all" lets every task through.
    if (!all && !m_sTaskNumbers.contains(QStringLiteral(" %1 ").arg(t.nTask))) continue;
    rows.append({QString::number(t.nTask), StartText(t.sT1), t.sComputer, t.sUser});
  }
  return rows;
}

int CKvLogTaskListLogic::ClearTasks(const QList<int>& numbers, int currentTask) {
  QList<int> others;
  bool current = false;
  for (int n : numbers) {
    // The current task is set aside and never cleared, and repeated numbers count once: 5, 7, 5
    // with current task 7 leaves just 5.
    if (n == currentTask)
      current = true;
    else if (!others.contains(n))
      others.append(n);
  }
  // The log is the audit trail: clearing it is asked for.
  if (!others.isEmpty() &&
      KvMessageBox(QStringLiteral("清除选中的%1个日志任务吗？清除后不能恢复！").arg(others.size()), QString(),
                   KVMB_YESNO | KVMB_ICONQUESTION | KVMB_DEFBUTTON2) != KVID_YES)
    others.clear();
  QString note = QStringLiteral("清除任务：");
  if (!others.isEmpty()) {
    // One transaction around all deletions, so they are committed together after the loop.
    CKvTransaction trans(m_pLogDb);
    for (int n : others) {
      CKvLogTask::DeleteTask(n, m_pLogDb);
      note += QStringLiteral("%1 ").arg(n);
    }
    trans.Commit();
    // The task numbers kept from the last query may name tasks that are now gone.
    m_bEntryFiltersChanged = true;
  }
  if (current) KvMessageBox(QStringLiteral("不能删除当前任务！"));
  // The temporary is made only for its constructor, which gets the operation and the numbers of
  // the cleared tasks. It comes after the transaction and is skipped when nothing was cleared.
  if (!others.isEmpty()) CKvLogTask(kLogOpClearTasks, note);
  return static_cast<int>(others.size());
}

// ---- CKvLogTaskList ---------------------------------------------------------------

CKvLogTaskList::CKvLogTaskList(CKvLogTaskListLogic* pLogic, QWidget* parent)
    : CKvListCtrl(parent), m_pLogic(pLogic) {
  KvSetCtrlId(this, kIdList);
  InitList();
  AddExtendedStyle(0x21);
  InsertColumns({50, 170, 160, 150}, {QStringLiteral("任务号"), QStringLiteral("开始时间"), QStringLiteral("机器名"),
                                      QStringLiteral("用户名")});
}

void CKvLogTaskList::Reload() {
  QStringList selected;
  // The selection is remembered by task number, as a task may stand in a different row after the
  // reload.
  for (int item : GetSelectedItems()) selected.append(GetItemText(item, 0));
  DeleteAllItems();
  for (const QStringList& row : m_pLogic->Reload()) AppendRow(row, 0);
  SelectItemsByTexts(selected);
  setFocus();
}

void CKvLogTaskList::PrepareContextMenu(QMenu* pPopup) {
  CKvListCtrl::PrepareContextMenu(pPopup);
  KvRemoveMenuEntries(pPopup, {43004, 43006, 57635, 57634, 57637});
}

bool CKvLogTaskList::IsCommandAllowed(int nID) {
  if (nID == 43005) return GetItemCount() == 1;
  if (nID == 43007) return GetItemCount() >= 1;
  return true;
}

void CKvLogTaskList::GetIconIds(QList<int>& ids) { ids = {130}; }

void CKvLogTaskList::OnOpenItem() {
  if (onOpen) onOpen();
}

void CKvLogTaskList::OnDeleteItem() {
  const QList<int> items = GetSelectedItems();
  if (items.isEmpty()) return;
  QList<int> numbers;
  for (int item : items) numbers.append(GetItemText(item, 0).toInt());
  const int first = items.first();
  if (m_pLogic->ClearTasks(numbers, m_nCurrentTask) > 0) {
    Reload();
    if (GetItemCount() > 0) {
      // Selects the row that moved up into the first deleted place, or the last row if the list
      // now ends before it: deleting rows 3 and 4 of five leaves three rows, and min(3, 2) selects
      // row 2.
      const int row = std::min(first, GetItemCount() - 1);
      SelectOnly(row);
      EnsureVisible(row);
    }
  } else if (numbers.contains(m_nCurrentTask)) {
    // Nothing was cleared and the current task was among the chosen ones, so the selection goes to
    // it alone.
    SelectItemByText(QString::number(m_nCurrentTask), false);
  }
}

// ---- CKvLogQueryDlg ---------------------------------------------------------------

std::function<int(CKvLogQueryDlg*)> CKvLogQueryDlg::s_runHook;

CKvLogQueryDlg::CKvLogQueryDlg(const CKvLogTask& task, const QString& date, const QString& computer,
                               const QString& op, const QString& operation, CKvDatabase* pLogDb, QWidget* parent)
    : CKvDlg(859, parent), m_logic(task, date, computer, op, operation, pLogDb) {
  setWindowTitle(QStringLiteral("操作日志"));
  auto* grid = new QGridLayout(this);
  auto combo = [this](int id) {
    auto* box = new QComboBox(this);
    KvSetCtrlId(box, id);
    // QComboBox emits activated only when the user chooses, not on setCurrentIndex. Filling the
    // boxes therefore does not come back into OnComboChosen and reload the list.
    connect(box, &QComboBox::activated, this, [this, id](int index) { OnComboChosen(id, index); });
    return box;
  };
  m_pYear = combo(kIdYear);
  m_pMonth = combo(kIdMonth);
  m_pDay = combo(kIdDay);
  m_pComputer = combo(kIdComputer);
  m_pOperator = combo(kIdOperator);
  // The software module stands beside the operator, the operation on the
  // line below: Tab goes in that order.
  m_pModule = combo(kIdModule);
  m_pOperation = combo(kIdOperation);
  grid->addWidget(m_pYear, 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("年"), this), 0, 1);
  grid->addWidget(m_pMonth, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("月"), this), 0, 3);
  grid->addWidget(m_pDay, 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("日"), this), 0, 5);
  grid->addWidget(new QLabel(QStringLiteral("机器名:"), this), 0, 6);
  grid->addWidget(m_pComputer, 0, 7);
  grid->addWidget(new QLabel(QStringLiteral("操 作 员："), this), 1, 0, 1, 2);
  grid->addWidget(m_pOperator, 1, 2, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("软件模块："), this), 1, 4, 1, 2);
  grid->addWidget(m_pModule, 1, 6, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("操作模块："), this), 2, 0, 1, 2);
  grid->addWidget(m_pOperation, 2, 2, 1, 6);
  m_pList = new CKvLogTaskList(&m_logic, this);
  // The list needs the program's running task to keep ClearTasks from deleting it. It is not the
  // task being viewed, which is in m_logic.m_task.
  if (CKvApp* app = GetKvApp(); app && app->GetLogTask()) m_pList->m_nCurrentTask = app->GetLogTask()->nTask;
  m_pList->onOpen = [this] { OnOK(); };
  grid->addWidget(m_pList, 3, 0, 1, 8);
  grid->addWidget(CreateButton(IDOK, QStringLiteral("打开(&S)")), 4, 6);
  grid->addWidget(CreateButton(IDCANCEL, QStringLiteral("关闭(&X)")), 4, 7);
}

// When s_runHook is set it replaces the modal loop, and its return value counts as the dialog's
// result.
int CKvLogQueryDlg::Run() { return s_runHook ? s_runHook(this) : DoModal(); }

// With `prefix`, an entry matches by its beginning, so a bare code such as "1205" finds "1205 ..."
// in the list. Every text starts with an empty string, so an empty `select` is tested apart and
// matches only an empty entry. The first match wins; without one the index is -1 and the box shows
// no choice.
void CKvLogQueryDlg::Fill(QComboBox* box, const QStringList& texts, const QString& select, bool prefix) {
  box->clear();
  box->addItems(texts);
  int index = -1;
  for (int i = 0; i < texts.size() && index < 0; ++i)
    if (prefix ? (!select.isEmpty() && texts[i].startsWith(select)) || (select.isEmpty() && texts[i].isEmpty())
               : texts[i] == select)
      index = i;
  box->setCurrentIndex(index);
}

void CKvLogQueryDlg::FillDays() { Fill(m_pDay, m_logic.DayTexts(), m_logic.Day().trimmed(), false); }

void CKvLogQueryDlg::FillOperations() {
  // Fetched in a statement of its own, since OperationTexts may clear m_sOperation, which the next
  // line reads.
  const QStringList texts = m_logic.OperationTexts();
  Fill(m_pOperation, texts, m_logic.m_sOperation, true);
}

bool CKvLogQueryDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // The list needs only the filters held in m_logic, so it can be loaded before the boxes are
  // filled.
  m_pList->Reload();
  m_pList->SelectItemByText(QString::number(m_logic.m_task.nTask), false);
  const int year = KvClock::Now().date().year();
  QStringList years, months;
  // Thirty years around the present one: in 2024 the list runs from 2004 to 2033. A stored year
  // outside it leaves the box without a choice, while the filter still holds that year.
  for (int y = year - 20; y <= year + 9; ++y) years.append(QString::number(y));
  for (int m = 1; m <= 12; ++m) months.append(ZeroPad(m, 2));
  Fill(m_pYear, years, m_logic.Year(), false);
  Fill(m_pMonth, months, m_logic.Month(), false);
  FillDays();
  QStringList computers, operators;
  if (m_logic.m_pLogDb && m_logic.m_pLogDb->IsOpen()) {
    CKvLogTask::ReadComputers(computers, m_logic.m_pLogDb);
    CKvLogTask::ReadOperators(operators, m_logic.m_pLogDb);
  }
  // The blank first entry means no filter, since the conditions leave out an empty text.
  computers.prepend(QString());
  operators.prepend(QString());
  Fill(m_pComputer, computers, m_logic.m_sComputer, false);
  Fill(m_pOperator, operators, m_logic.m_sOperator, false);
  Fill(m_pModule, CKvLogTaskListLogic::ModuleTexts(), m_logic.m_sModule, true);
  FillOperations();
  return true;
}

void CKvLogQueryDlg::OnComboChosen(int ctrlId, int index) {
  auto* box = qobject_cast<QComboBox*>(GetDlgItem(ctrlId));
  if (!box || index < 0 || index >= box->count()) return;
  box->setCurrentIndex(index);
  const QString text = box->itemText(index);
  switch (ctrlId) {
    case kIdYear:
      // Choosing the value already set queries nothing; as in the other cases, only the focus goes
      // to the list.
      if (text == m_logic.Year()) break;
      m_logic.SetYear(text);
      // A new year can change the length of February, and DayTexts may clear the day. The days are
      // therefore refilled before Reload builds its condition from them.
      FillDays();
      m_pList->Reload();
      break;
    case kIdMonth:
      if (text == m_logic.Month()) break;
      m_logic.SetMonth(text);
      FillDays();
      m_pList->Reload();
      break;
    case kIdDay:
      if (text == m_logic.Day().trimmed()) break;
      m_logic.SetDay(text);
      m_pList->Reload();
      break;
    case kIdComputer:
      if (text == m_logic.m_sComputer) break;
      m_logic.SetComputer(text);
      m_pList->Reload();
      break;
    case kIdOperator:
      if (text == m_logic.m_sOperator) break;
      m_logic.SetOperator(text);
      m_pList->Reload();
      break;
    case kIdOperation:
      if (text == m_logic.m_sOperation) break;
      m_logic.SetOperation(text);
      m_pList->Reload();
      break;
    case kIdModule:
      if (text == m_logic.m_sModule) break;
      m_logic.SetModule(text);
      // Must come before Reload: refilling drops an operation of the former module, which would
      // otherwise still decide the entry condition.
      FillOperations();
      m_pList->Reload();
      break;
    default:
      break;
  }
  m_pList->setFocus();
}

bool CKvLogQueryDlg::CheckAndApply() {
  m_pList->setFocus();
  const QList<int> items = m_pList->GetSelectedItems();
  // Exactly one task can be opened; with none or several selected the dialog's values are not
  // accepted.
  if (items.size() != 1) return false;
  // The choice travels back in m_logic.m_task, where AskOpenParameters reads the number. Only the
  // number is set here; the other fields still belong to the earlier task.
  m_logic.m_task.nTask = m_pList->GetItemText(items.first(), 0).toInt();
  return true;
}

// ---- CKvLogDoc ---------------------------------------------------------------------

bool KvLogHeadText(const QString& note, const CKvLogTask& task, QString* pText) {
  if (note == QStringLiteral("操作时间")) {
    const QString& s = task.sT1;
    const QString& e = task.sT2;
    QString text = QStringLiteral("%1年%2月%3日%4:%5:%6至").arg(Y(s), Mo(s), D(s), H(s), Mi(s), S(s));
    // Times of fourteen digits sort as text in time order. An end after the start is shown by its
    // clock time only, as in 2024年03月15日09:30:07至10:15:00; an empty or earlier end shows a
    // question mark.
    text += e > s ? QStringLiteral("%1:%2:%3").arg(H(e), Mi(e), S(e)) : QStringLiteral(" ?");
    *pText = text;
  } else if (note == QStringLiteral("任务号")) {
    *pText = QString::number(task.nTask);
  } else if (note == QStringLiteral("线程号")) {
    *pText = QString::number(-static_cast<qint64>(task.nThreadID));
  } else if (note == QStringLiteral("机器名")) {
    *pText = task.sComputer;
  } else if (note == QStringLiteral("用户名")) {
    *pText = task.sUser;
  } else {
    // Any other note name is left to the caller, with *pText unchanged.
    return false;
  }
  return true;
}

void CKvLogDoc::OnInitDocument() {
  QStringList& params = Params();
  // Parameters that are not exactly five are replaced as a whole: the current month with a blank
  // day, no filters and no task number.
  if (params.size() != 5)
    params = {FormatNow(QStringLiteral("%Y%m")) + QStringLiteral("  "), QString(), QString(), QString(), QString()};
  // Stored texts come back right-trimmed: a blank day (the whole month) is
  // two blanks again.
  m_sDate = params[0].leftJustified(8, u' ', true);
  m_sComputer = params[1];
  m_sOperator = params[2];
  m_sOperation = params[3];
  bool ok = false;
  const int n = params[4].trimmed().toInt(&ok);
  // An empty or non-numeric task parameter leaves the number m_task already has.
  if (ok) m_task.nTask = n;
}

void CKvLogDoc::InitDefaultFormInfo(CFormDefine* pDef) {
  pDef->sTitle = QStringLiteral("操作日志");
  pDef->nOpen = 0;
  pDef->nTopNum = 1;
}

void CKvLogDoc::InitDefaultColumns(CFormDefine* pDef) {
  const struct {
    const char* descriptor;
    int id;
    bool visible;
    int fact;
  } columns[] = {
      {"年/STRING/MID", 2, false, 404},        {"月/STRING/MID", 3, false, 202},
      {"日/STRING/MID", 4, false, 202},        {"年月日/STRING/MID", 5, false, 1010},
      {"月日/STRING/MID", 6, false, 505},      {"时分秒/STRING/MID", 7, true, 808},
      {"时分/STRING/MID", 8, false, 505},      {"时/STRING/MID", 9, false, 202},
      {"分/STRING/MID", 10, false, 202},       {"秒/STRING/MID", 11, false, 202},
      {"操作员/MDBSTRING/LEFT", 20, true, 1111}, {"操作模块号/MDBSTRING/MID", 21, false, 505},
      {"操作模块/MDBSTRING/LEFT", 22, true, 1414}, {"操作内容/MDBSTRING/LEFT", 23, true, 5050},
  };
  // Emptied first, so that a repeated call does not list the columns twice.
  pDef->m_columns.clear();
  for (const auto& c : columns) {
    CFormFormula f;
    // A visible column gets 100 added to its id: 时分秒 (7) is set as 107, while the hidden 年 stays
    // 2.
    f.Set(c.id + (c.visible ? 100 : 0), c.fact, 0, 0, QString::fromUtf8(c.descriptor));
    pDef->m_columns.append(f);
  }
  CKvDoc::InitDefaultColumns(pDef);
}

void CKvLogDoc::InitDefaultNotes(CFormDefine* pDef) {
  // The words given here for 任务号, 线程号, 机器名, 用户名 and 操作时间 are replaced by the task's values in
  // CKvLogView::UpdateHeadTexts. The match goes by the note's name, so a name changed here must
  // also change in KvLogHeadText.
  const struct {
    int tail, row, position, use;
    const char* note;
    const char* words;
  } notes[] = {
      {0, 0, 0, 0, "任务号前导", "任务号："},   {0, 0, 8, 1, "任务号", "系统生成"},
      {0, 1, 0, 0, "线程前导", "线程号："},     {0, 1, 8, 1, "线程号", "系统生成"},
      {0, 0, 70, 0, "机器名前导", "机器名："},  {0, 0, 78, 1, "机器名", "系统生成"},
      {0, 1, 70, 0, "用户名前导", "用户名："},  {0, 1, 78, 1, "用户名", "系统生成"},
      {0, 0, 48, 1, "页码", "第 #pp 页"},       {0, 0, 49, 1, "套打页码", "#pp"},
      {0, 1, 35, 1, "操作时间", "系统生成"},    {1, 0, 0, 0, "主体名", "系统生成"},
      {1, 0, 60, 0, "主管前导", "主管："},      {1, 0, 66, 1, "主管名", "系统生成"},
      {1, 0, 80, 1, "制表员前导", "制表："},    {1, 0, 86, 1, "操作员(制表)", ""},
  };
  pDef->m_notes.clear();
  for (const auto& n : notes) {
    CFormHeadNote note;
    note.Set(n.tail, n.row, n.position, n.use, 0, QString::fromUtf8(n.note), QString::fromUtf8(n.words));
    pDef->m_notes.append(note);
  }
}

bool CKvLogDoc::AskOpenParameters(bool) {
  CKvApp* app = GetKvApp();
  if (!app || !app->IsLogOn()) {
    KvMessageBox(QStringLiteral("日志开关未打开！"), QString(), KVMB_ICONERROR);
    return false;
  }
  CKvDatabase* db = LogDb();
  CKvLogQueryDlg dlg(m_task, m_sDate, m_sComputer, m_sOperator, m_sOperation, db);
  if (dlg.Run() != IDOK) return false;
  if (!db || !CKvLogTask::ReadTask(dlg.m_logic.m_task.nTask, &m_task, db)) return false;
  // The filters are taken over only after the task was read, so a cancelled dialog or a failed
  // read leaves them and the parameters as they were.
  m_sDate = dlg.m_logic.m_sDate;
  m_sComputer = dlg.m_logic.m_sComputer;
  m_sOperator = dlg.m_logic.m_sOperator;
  m_sOperation = dlg.m_logic.m_sOperation;
  // The order must match the indexes OnInitDocument reads: date, computer, operator, operation,
  // task number.
  Params() = {m_sDate, m_sComputer, m_sOperator, m_sOperation, QString::number(m_task.nTask)};
  return true;
}

void CKvLogDoc::LoadRows() {
  CKvWaitSplash splash;
  LoadRowsFrom(LogDb());
}

void CKvLogDoc::LoadRowsFrom(CKvDatabase* db) {
  m_rows.clear();
  m_rowStates.clear();
  if (!db || !db->IsOpen()) return;
  CKvLogEntryArray entries;
  CKvLogTask::ReadEntries(m_task.nTask, &entries, db);
  // Visible position of each column id, looked up once.
  const int ids[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22, 23};
  QList<QPair<int, int>> cells;
  // A column the form does not have gives a negative position and is left out here, so the loop
  // over the entries needs no test for it.
  for (int id : ids)
    if (const int p = FindColumnById(id); p >= 0) cells.append({id, p});
  m_rows.reserve(entries.size());
  m_rowStates.reserve(entries.size());
  for (const CKvLogEntry& e : entries) {
    QStringList row;
    QString state;
    // Must run before the cells are written, because row[p] needs the row to have its full length.
    MakeEmptyRow(row, state);
    const QString& t = e.sT;
    for (const auto& [id, p] : cells) {
      QString& cell = row[p];
      // The ids are those given in InitDefaultColumns. A new column needs its id in the list above
      // as well as a case here, or its cells stay as MakeEmptyRow made them.
      switch (id) {
        case 2: cell = Y(t); break;
        case 3: cell = Mo(t); break;
        case 4: cell = D(t); break;
        case 5: cell = Y(t) + u'.' + Mo(t) + u'.' + D(t); break;
        case 6: cell = Mo(t) + u'.' + D(t); break;
        case 7: cell = H(t) + u':' + Mi(t) + u':' + S(t); break;
        case 8: cell = H(t) + u':' + Mi(t); break;
        case 9: cell = H(t); break;
        case 10: cell = Mi(t); break;
        case 11: cell = S(t); break;
        case 20: cell = e.sOp; break;
        case 21: cell = QString::number(e.nTaskID); break;
        case 22: cell = e.sOpName; break;
        case 23: cell = e.sNote; break;
        default: break;
      }
    }
    // Row and state are appended together, so the same index means the same entry in both lists.
    m_rows.append(row);
    m_rowStates.append(state);
  }
  NoteRowsChanged();
}

// ---- CKvLogView --------------------------------------------------------------------

void CKvLogView::UpdateHeadTexts(CFormHeadNote* pNote) {
  auto* doc = dynamic_cast<CKvLogDoc*>(GetFormDoc());
  QString text;
  // Notes that KvLogHeadText does not know keep their words, and so do all notes when the document
  // is not a CKvLogDoc.
  if (doc && KvLogHeadText(pNote->sNote, doc->m_task, &text)) pNote->sWords = text;
}

/*
 * Shows the daily-cycle rows of one business date and runs the commands of their context menu. The
 * dialog owns the date: OnInitDialog copies the session into the list, and OnDateCloseUp moves the
 * date and passes it on before Refill. The list turns records into texts and pictures through the
 * functions of wtoplogview.h, and later reads those texts back to decide which commands are
 * offered. The list's public fields must therefore be set before its first Refill.
 */
#include "fee/wtoplogdlg.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kvapp.h"
#include "app/kvoperator.h"
#include "data/kvdatabase.h"
#include "fee/wtdatatype.h"
#include "fee/wtoplogview.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmenus.h"
#include "util/kvclock.h"
#include "util/numbertext.h"

namespace {

// One table serves both the command mapping and the menu, so an entry added here gets both; its
// enabling and action have to be added in wtoplogview.cpp.
struct CommandEntry {
  int id;
  const char* text;
};
// The commands in the order of the menu.
const CommandEntry kCommands[] = {
    {ID_WT_DAY_START, "日初始化"},          {ID_WT_CASHIER_SETTLE, "收费员结账"},
    {ID_WT_DAY_END, "日末砍账"},            {ID_WT_CANCEL_DAY_START, "取消日初始化"},
    {ID_WT_CANCEL_SETTLE, "收费员取消结账"}, {ID_WT_CANCEL_DAY_END, "取消日末砍账"},
    {ID_WT_CLEAR_REGISTRATION, "清除收费员注册记录"},
};

}  // namespace

// ============================================================================
// CWtOpLogList
// ============================================================================

CWtOpLogList::CWtOpLogList(QWidget* parent) : CKvListCtrl(parent) {
  for (const CommandEntry& c : kCommands) {
    // The id is copied for the lambda, which runs long after the loop variable is gone.
    const int id = c.id;
    MapCommand(id, [this, id] { RunCommand(id); });
  }
}

void CWtOpLogList::PrepareContextMenu(QMenu* pPopup) {
  // The first action is fetched once, before anything is inserted. Each entry goes in front of
  // that same action, so the entries end up in table order.
  QAction* first = pPopup->actions().value(0);
  for (const CommandEntry& c : kCommands) KvInsertMenuEntry(pPopup, first, c.id, QString::fromUtf8(c.text));
  KvRemoveMenuEntries(pPopup, {ID_NEW_ITEM, ID_OPEN_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM, ID_EDIT_CUT, ID_EDIT_COPY,
                               ID_EDIT_PASTE, ID_EDIT_SELECT_ALL});
}

// The state is read back from the displayed texts, so it depends on the format made by
// WtOpLogRowTexts: "1收费" gives kind 1, and the first three characters of the second column are
// taken as the operator number. An operator that could not be found leaves that column empty, and
// the row then counts as nobody's own.
bool CWtOpLogList::IsCommandAllowed(int nID) {
  WtOpLogListState s;
  s.date = m_sDate;
  s.rows = GetItemCount();
  for (int i = 0; i < s.rows; ++i)
    if (GetItemText(i, 0).startsWith(QLatin1Char('2'))) s.hasDayEnd = true;
  const int sel = GetFirstSelectedItem();
  // With no selection selKind stays 0, the same value as a day start; the empty selOperator is
  // what keeps the two apart.
  if (sel >= 0) {
    s.selKind = TextToInt(GetItemText(sel, 0).left(1), 0);
    s.selOperator = GetItemText(sel, 1).left(3);
    s.selEnd = GetItemText(sel, 3);
  }
  s.me = m_sOperator;
  s.right = m_bRight;
  return WtOpLogCommandAllowed(nID, s);
}

void CWtOpLogList::GetIconIds(QList<int>& ids) {
  // The order is fixed by WtOpLogRowImage, which returns positions 0 to 3 in this list.
  ids = {IDI_WT_DAY_START, IDI_WT_CASHIER_OPEN, IDI_WT_CASHIER_SETTLED, IDI_WT_DAY_END};
}

QString CWtOpLogList::GetClipboardName() { return m_pDb ? m_pDb->GetName() : QString(); }

void CWtOpLogList::Refill() {
  DeleteAllItems();
  if (!m_pDb) return;
  std::vector<CKvListModel::Row> items;
  // A list that cannot be read is shown empty, with the engine's message.
  KvRunGuarded(QString(), [&] {
    // The two false flags are of no account here: only Insert looks at them.
    CWtOpLogArray rows;
    CWtOpLogTable(m_pDb, false, false)
        .LoadAll(rows, QStringLiteral("Where T=?"), QStringLiteral("Order By T,SFY,KNO"), {m_sDate});
    // Operators by number: the name, or null when there is no such operator.
    QHash<QString, QString> names;
    // Each distinct operator number is looked up once, however many rows carry it.
    for (const CWtOpLogRec& rec : rows) {
      if (names.contains(rec.m_sOperator)) continue;
      CKvOperatorRec op;
      names.insert(rec.m_sOperator, CKvOperatorRec::Load(rec.m_sOperator, &op, m_pDb) ? op.m_strName : QString());
    }
    for (const CWtOpLogRec& rec : rows) {
      const QString name = names.value(rec.m_sOperator);
      items.push_back({WtOpLogRowTexts(rec, name.isNull() ? nullptr : &name, m_sDate), WtOpLogRowImage(rec), false});
    }
  });
  // Rows are collected only after the records and names have been read, so a failed read leaves
  // items empty and clears the list instead of showing part of the day.
  SetRows(std::move(items));
}

void CWtOpLogList::RunCommand(int nID) {
  // The command is tested again here, so a direct call obeys the same conditions as the menu.
  if (!IsCommandEnabled(nID)) return;
  // The logged-in operator is passed, not the selected row's. The commands that act on a selected
  // row are offered only when both are the same, so the intended row is hit.
  WtRunOpLogCommand(m_pDb, nID, m_sOperator, m_sDate);
  Refill();
}

// ============================================================================
// CWtOpLogDlg
// ============================================================================

CWtOpLogDlg::CWtOpLogDlg(CKvDatabase* pDb, QWidget* parent) : CKvDlg(IDD_WT_BUSINESS_LOG, parent), m_pDb(pDb) {
  setWindowTitle(QStringLiteral("业务日志"));
  m_pYear = new QLabel(this);
  KvSetCtrlId(m_pYear, IDC_WT_OPLOG_YEAR);
  m_pMonth = new QComboBox(this);
  KvSetCtrlId(m_pMonth, IDC_WT_OPLOG_MONTH);
  m_pDay = new QComboBox(this);
  KvSetCtrlId(m_pDay, IDC_WT_OPLOG_DAY);
  m_pList = new CWtOpLogList(this);
  KvSetCtrlId(m_pList, IDC_WT_OPLOG_LIST);
  QPushButton* close = CreateButton(IDCANCEL, QStringLiteral("&X.关闭"));
  close->setDefault(true);

  auto* top = new QHBoxLayout;
  top->addWidget(m_pYear);
  top->addWidget(new QLabel(QStringLiteral("年"), this));
  top->addWidget(m_pMonth);
  top->addWidget(new QLabel(QStringLiteral("月"), this));
  top->addWidget(m_pDay);
  top->addWidget(new QLabel(QStringLiteral("日"), this));
  top->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_pList, 1);
  layout->addLayout(bottom);
  resize(460, 340);

  // activated is emitted for a choice by the user, not for setCurrentIndex, so OnDateCloseUp can
  // set both boxes without calling itself again.
  connect(m_pMonth, &QComboBox::activated, this, [this] { OnDateCloseUp(); });
  connect(m_pDay, &QComboBox::activated, this, [this] { OnDateCloseUp(); });

  CKvApp* app = GetKvApp();
  SetSession(app ? app->GetOperatorNo() : QString(), app ? app->GetYear() : 0,
             HasModuleRight(WT_MODULE_ID, QStringLiteral("05")));
}

// Only the dialog's own fields change here; the list gets them in OnInitDialog, which is why this
// must come before the dialog is shown.
void CWtOpLogDlg::SetSession(const QString& sOperator, int nYear, bool bRight) {
  m_sOperator = sOperator;
  m_nYear = nYear;
  m_bRight = bRight;
  m_sDate = WtOpLogStartDate(nYear, KvClock::Today());
}

bool CWtOpLogDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pYear->setText(QString::number(m_nYear));
  m_pMonth->clear();
  for (int m = 1; m <= 12; ++m) m_pMonth->addItem(ZeroPad(m, 2));
  // Box positions count from 0 and months from 1: "20240305" selects position 2, "03".
  m_pMonth->setCurrentIndex(m_sDate.mid(4, 2).toInt() - 1);
  FillDays();
  m_pList->m_sOperator = m_sOperator;
  m_pList->m_sDate = m_sDate;
  m_pList->m_pDb = m_pDb;
  m_pList->m_bRight = m_bRight;
  m_pList->InitList();
  m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // The column order matches the texts from WtOpLogRowTexts, and IsCommandAllowed reads columns 0,
  // 1 and 3 by number.
  m_pList->InsertColumns({60, 120, 120, 120}, {QStringLiteral("类别"), QStringLiteral("操作员"),
                                               QStringLiteral("开始"), QStringLiteral("终止")});
  m_pList->Refill();
  m_pMonth->setFocus();
  return true;
}

void CWtOpLogDlg::FillDays() {
  m_pDay->clear();
  m_pDay->addItems(WtOpLogDayTexts(m_sDate));
  m_pDay->setCurrentIndex(m_sDate.mid(6, 2).toInt() - 1);
}

void CWtOpLogDlg::OnDateCloseUp() {
  WtOpLogDateChange change;
  if (!WtOpLogChooseDate(m_nYear, m_sDate, m_pMonth->currentIndex(), m_pDay->currentIndex(), &change)) return;
  m_sDate = change.date;
  // The day box must have its new length before a day is selected. Going from 31 March to April
  // gives the 30th, a box of 30 entries and position 29.
  if (change.rebuildDays) FillDays();
  m_pMonth->setCurrentIndex(m_sDate.mid(4, 2).toInt() - 1);
  m_pDay->setCurrentIndex(m_sDate.mid(6, 2).toInt() - 1);
  m_pList->m_sDate = m_sDate;
  m_pList->Refill();
}

/*
 * Lets the operator change one of the thirteen business-month dates at a time. The list loads the
 * rows into its array and checks a new date against the year and the neighbouring rows; the dialog
 * holds the edit field and performs the database write through the list's m_apply callback. A row
 * selection travels from the list to the dialog by signal and fills the edit, and a confirmed text
 * travels back through ChangeMonth. The array and the visible row take the new value only after
 * the callback has accepted it. Init has to run before Fill, because it stores the database that
 * Fill reads.
 */
#include "app/kvbusinessmonth.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "data/kvdatabase.h"
#include "framework/kverroredge.h"
#include "framework/kvcommands.h"
#include "framework/kvmessagebox.h"
#include "res/kvresources.h"
#include "ui/kvedit.h"
#include "util/kvdates.h"

namespace {
// Twelve month starts plus the year-end date. OnInitDialog treats a different row count as damaged
// data.
constexpr int kMaxRows = 13;
constexpr int kMonthListIcon = 609;
}

// ---- CKvMonthList -------------------------------------------------------------

CKvMonthList::CKvMonthList(QWidget* parent) : CKvListCtrl(parent) {
  // A row counts as selected once, when it becomes the focused row.
  connect(this, &CKvListCtrl::itemChanged, this, [this](int row) {
    // A change to the row already reported is dropped, so the dialog does not reload the edit and
    // lock it while the operator is typing.
    if (row < 0 || row == m_nShownRow) return;
    m_nShownRow = row;
    emit rowSelected(row);
  });
}

void CKvMonthList::Init(CKvDatabase* pDb, int nYear, const QString& strWord) {
  m_pDb = pDb;
  m_nYear = nYear;
  InitList();
  SetSingleSelection(true);
  InsertColumns({150, 100}, {strWord + QStringLiteral("月"), QStringLiteral(" 年 月日")});
}

int CKvMonthList::Fill() {
  DeleteAllItems();
  // Forgetting the reported row lets the same index be announced again with its freshly loaded
  // values.
  m_nShownRow = -1;
  m_array.Load(m_pDb);
  for (int i = 0; i < m_array.size() && i < kMaxRows; ++i) AppendRow({m_array[i].CsNa, m_array[i].CsVal}, 0);
  // The full count is returned even when rows beyond the thirteenth are not shown, so the caller
  // can detect a surplus.
  return static_cast<int>(m_array.size());
}

void CKvMonthList::SelectRow(int nIndex) {
  if (nIndex < 0 || nIndex >= GetItemCount()) return;
  SelectOnly(nIndex);
  m_nShownRow = nIndex;
  // Emitted explicitly, so the dialog is filled even when the row already has the focus and no
  // item change follows.
  emit rowSelected(nIndex);
}

QString CKvMonthList::CheckMonthDate(const CKvMonthArray& months, int nYear, int nIndex,
                                     const QString& strNew, bool* pSame) {
  if (pSame) *pSame = false;
  // A row out of range sets *pSame, which makes ChangeMonth give up without a message box.
  if (nIndex < 0 || nIndex >= months.size() || nIndex > kMaxRows) {
    if (pSame) *pSame = true;
    return QString();
  }
  if (strNew.size() != 8) return QStringLiteral("设置无效,时期应为8位数字!");
  if (strNew == months[nIndex].CsVal) {
    if (pSame) *pSame = true;
    return QString();
  }

  // Fixed widths split the text: "20240115" gives 2024, 1 and 15.
  int year = 0, month = 0, day = 0;
  std::sscanf(strNew.toLatin1().constData(), "%4d%2d%2d", &year, &month, &day);

  // The first month may start in the previous year and the year end may fall in the next one; the
  // months between must stay in the year itself. For 2024, row 0 takes 2023 or 2024, rows 1 to 11
  // only 2024, and row 12 takes 2024 or 2025.
  bool yearOk;
  if (nIndex == 0)
    yearOk = year >= nYear - 1 && year <= nYear;
  else if (nIndex < 12)
    yearOk = year == nYear;
  else
    yearOk = year >= nYear && year <= nYear + 1;
  if (!yearOk) return QStringLiteral("所设置的年份无效!");

  const int days = GetDaysInMonth(year, month);
  if (day < 1 || day > days)
    return QStringLiteral("设置无效\n%1年%2月份的有效时期范围是1日～%3日").arg(year).arg(month).arg(days);

  // Dates of eight digits sort as text in calendar order, so plain string comparison is enough.
  // The year end must be later than the December start in row 11; another row must be earlier than
  // the row after it. With 20240401 in the next row, 20240331 passes and 20240401 is refused,
  // since equal dates would leave an empty month.
  const int csn = months[nIndex].CsN;
  if (csn == 13) {
    if (months.size() > 11 && !(strNew > months[11].CsVal))
      return QStringLiteral("设置无效\n12月结束日已小于或等于12月份起始日!");
  } else if (nIndex + 1 < months.size() && !(strNew < months[nIndex + 1].CsVal)) {
    return csn == 12 ? QStringLiteral("设置无效\n12月份起始日已大于或等于所设置的年终日!")
                     : QStringLiteral("设置无效\n本月份起始日已大于或等于所设置的下月起始!");
  }
  return QString();
}

bool CKvMonthList::ChangeMonth(int nIndex, const QString& strNew) {
  bool same = false;
  const QString why = CheckMonthDate(m_array, m_nYear, nIndex, strNew, &same);
  if (same) return false;
  if (!why.isEmpty()) {
    KvMessageBox(why);
    return false;
  }
  CKvMonthRecord& rec = m_array[nIndex];
  const QString old = rec.CsVal;
  // The callback runs before the log entry and the array update, so a refusal or a database
  // exception leaves both the array and the row at the old value. The old text is copied first
  // because rec is overwritten below.
  if (m_apply && !m_apply(rec.CsN, old, strNew)) return false;
  CKvLogTask(7, QStringLiteral("修改业务月") + old + QStringLiteral("为：") + strNew);
  rec.CsVal = strNew;
  SetItemText(nIndex, 1, strNew);
  return true;
}

void CKvMonthList::PrepareContextMenu(QMenu* pPopup) {
  // actions() returns a copy of the list, so removing entries from the menu does not disturb the
  // loop. It stops at select-all, which keeps that entry and those after it.
  for (QAction* a : pPopup->actions()) {
    const int id = KvActionId(a);
    if (id == ID_EDIT_SELECT_ALL) break;
    if (id != ID_MODIFY_ITEM) pPopup->removeAction(a);
  }
}

bool CKvMonthList::IsCommandAllowed(int nID) {
  if (nID == ID_OPEN_ITEM || nID == ID_MODIFY_ITEM) return GetSelectedCount() == 1;
  return true;
}

QString CKvMonthList::GetClipboardName() { return m_pDb ? m_pDb->GetName() : QString(); }

void CKvMonthList::GetIconIds(QList<int>& ids) { ids = {kMonthListIcon}; }

void CKvMonthList::OnOpenItem() { OnModifyItem(); }

void CKvMonthList::OnModifyItem() {
  if (IsCommandEnabled(ID_MODIFY_ITEM)) emit modifyRequested();
}

// ---- CKvBusinessMonthDlg ------------------------------------------------------

CKvBusinessMonthDlg::CKvBusinessMonthDlg(CKvDatabase* pDb, int nYear, QWidget* parent)
    : CKvDlg(IDD_BUSINESS_MONTH, parent), m_pDb(pDb), m_nYear(nYear) {
  m_pList = new CKvMonthList(this);
  KvSetCtrlId(m_pList, IDC_MONTH_LIST);
  m_pName = new QLabel(this);
  KvSetCtrlId(m_pName, IDC_MONTH_NAME);
  m_pEdit = new CKvEdit(this);
  KvSetCtrlId(m_pEdit, IDC_MONTH_EDIT);
  m_pEdit->setMaxLength(8);
  m_pConfirm = CreateButton(IDC_MONTH_CONFIRM, QStringLiteral("&S.确认"));

  auto* row = new QHBoxLayout;
  row->addWidget(m_pName);
  row->addWidget(m_pEdit);
  row->addWidget(m_pConfirm);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pList);
  layout->addLayout(row);
  resize(320, 400);

  // The list calls back into the dialog here; ApplyMonthChange is virtual, so a derived dialog's
  // version is used.
  m_pList->m_apply = [this](int csn, const QString& o, const QString& n) { return ApplyMonthChange(csn, o, n); };
  connect(m_pList, &CKvMonthList::rowSelected, this, [this](int i) { OnRowSelected(i); });
  connect(m_pList, &CKvMonthList::modifyRequested, this, [this] { OnModify(); });
  // textEdited fires for typing but not for setText, so showing another row does not enable the
  // button.
  connect(m_pEdit, &QLineEdit::textEdited, this, [this] { m_pConfirm->setEnabled(true); });
  MapCommand(IDC_MONTH_CONFIRM, [this] { OnConfirm(); });
  MapCommand(ID_MODIFY_ITEM, [this] { OnModify(); });
}

bool CKvBusinessMonthDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  setWindowTitle(QStringLiteral("设置") + m_strWord + QStringLiteral("月"));
  m_pEdit->setEnabled(false);
  m_pConfirm->setEnabled(false);
  m_pList->Init(m_pDb, m_nYear, m_strWord);
  try {
    const int rows = m_pList->Fill();
    if (rows != kMaxRows) {
      // An empty or oversized group is reset without asking. With 1 to 12 rows the operator
      // decides, as some dates may still be worth keeping.
      bool restore = rows == 0 || rows > kMaxRows;
      if (!restore)
        restore = KvMessageBox(QStringLiteral("警告：\n\n\t月份参数已被破坏，是否恢复默认值?"), QString(),
                               KVMB_YESNO) == KVID_YES;
      if (restore) {
        CKvMonthArray::WriteDefaults(m_pDb, m_nYear);
        m_pList->Fill();
      }
    }
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception());
  }
  m_pList->SelectRow(0);
  return true;
}

void CKvBusinessMonthDlg::OnRowSelected(int nIndex) {
  const CKvMonthArray& months = m_pList->GetArray();
  if (nIndex < 0 || nIndex >= months.size()) return;
  m_nSel = nIndex;
  m_pName->setText(months[nIndex].CsNa);
  m_pEdit->setText(months[nIndex].CsVal);
  // Moving to another row ends an edit in progress: its text has just been replaced, and the field
  // is locked until the next modify command.
  if (m_pEdit->isEnabled()) {
    m_pEdit->setEnabled(false);
    m_pConfirm->setEnabled(false);
  }
}

void CKvBusinessMonthDlg::OnModify() {
  if (m_nSel < 0) return;
  m_pEdit->setEnabled(true);
  m_pEdit->setFocus();
  // Selects the last two of the eight digits, so typing replaces just the day: in "20240115" the
  // "15".
  m_pEdit->setSelection(6, 2);
}

bool CKvBusinessMonthDlg::OnConfirm() {
  bool ok = false;
  try {
    ok = m_pList->ChangeMonth(m_nSel, m_pEdit->text());
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception());
    return false;
  }
  // After a refusal or an unchanged date the field stays open for correction.
  if (ok) {
    m_pEdit->setEnabled(false);
    m_pConfirm->setEnabled(false);
  }
  return ok;
}

bool CKvBusinessMonthDlg::ApplyMonthChange(int nCsN, const QString& strOld, const QString& strNew) {
  CKvApp* app = GetKvApp();
  // A veto returns before anything is announced or written. Without an application object only the
  // row is updated.
  if (app && !app->CanChange(nCsN, strOld, strNew)) return false;
  if (app) app->NotifyChanged(nCsN, strOld, strNew);
  m_pDb->Execute(QStringLiteral("Update SysCsTab Set CsVal=? Where CS=4 And Csn=?"), {strNew, nCsN},
                 dbFailOnError);
  return true;
}

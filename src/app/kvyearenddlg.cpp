/*
 * Copies chosen items from an earlier year's data file into the open year, one transaction per
 * item. In the dialog, Prepare takes the year for exclusive work, finds and opens the source and
 * fills the list; TransferSelected then hands the selected rows to TransferItemRows, which calls
 * TransferOneItem for each. RunYearEndTransfer goes the same way with all rows and no dialog. Row
 * numbers index the loaded KvTransferItems, so the items must be loaded before rows are picked.
 * Failures of single items travel back as text lines and are shown together at the end.
 */
#include "app/kvyearenddlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvdatatype.h"
#include "app/kvlogtask.h"
#include "data/kvdbhelpers.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "res/kvresid.h"
#include "res/kvresources.h"
#include "util/kvexception.h"
#include "ui/kvwaitsplash.h"
#include "util/kvlocation.h"

namespace {

constexpr int kDialogId = 809;
constexpr int kListId = 1026;
constexpr int kArrowId = 1062;
constexpr int kUnitId = 1089;
constexpr int kSourceYearId = 1090;
constexpr int kDestYearId = 1091;
constexpr int kStatusId = 1092;
constexpr int kProgressId = 1101;
constexpr int kLogYearEnd = 6;
constexpr int kYearsBack = 10;

// Lets the progress show (timer ticks, status text) between items without
// taking the user's input.
void LetWindowsBreathe() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

// ---- The transfer ---------------------------------------------------------------

void KvTransferItems::Load() {
  codes.clear();
  names.clear();
  tables.clear();
  if (CKvApp* app = GetKvApp()) app->GetTransferItems(codes, names, tables);
}

bool TransferOneItem(int nCode, CKvDatabase* pSrc, CKvDatabase* pDst, QLabel* pStatus,
                     QString* pError) {
  CKvApp* app = GetKvApp();
  CKvDataType* type = app ? app->FindDataType(nCode / 1000) : nullptr;
  if (!type) return true;
  QString reason;
  try {
    // Whatever the module copies and changes for this item goes together or
    // not at all: its own transactions nest inside this one. The link, made
    // before the transaction, lets the engine copy the source's tables.
    const CKvCopyLink link(pSrc, pDst);
    CKvTransaction trans(pDst);
    // The code is split by its decimal digits: 12305 gives module 12 (above), group 3 and item 5.
    // A group therefore has to stay within 0 to 9 and an item within 0 to 99, or the code would
    // name another module or group.
    type->TransferItem(nCode / 100 % 10, nCode % 100, pSrc, pDst, pStatus);
    // Reached only when the module returned without throwing. On an exception trans goes out of
    // scope uncommitted, and before link does, because locals are destroyed in reverse order.
    trans.Commit();
    return true;
  } catch (const std::exception&) {
    // The text has to be taken inside the handler, where current_exception still refers to the
    // module's exception. Anything not derived from std::exception passes on to the caller.
    reason = KvExceptionMessage(std::current_exception());
  }
  if (pError) *pError = reason;
  return false;
}

QStringList TransferItemRows(const KvTransferItems& items, const QList<int>& rows,
                             CKvDatabase* pSrc, CKvDatabase* pDst, QLabel* pStatus,
                             const std::function<void(int)>& afterItem) {
  QStringList failures;
  for (int row : rows) {
    // A row outside the items is passed over silently: it gives no failure line and no afterItem
    // call.
    if (row < 0 || row >= items.codes.size()) continue;
    QString error;
    // A failure is noted and the loop goes on, so one bad item doesn't keep the later ones from
    // being carried. afterItem runs after failed items too.
    if (!TransferOneItem(items.codes[row], pSrc, pDst, pStatus, &error))
      failures << QStringLiteral("“%1”：%2").arg(items.names.value(row), error);
    if (afterItem) afterItem(row);
  }
  return failures;
}

KvCopyProgress TransferStatusProgress(QLabel* pStatus) {
  if (!pStatus) return {};
  // The timer is shared because the returned callable may be copied; every copy then counts from
  // the same last update. The label is held as a plain pointer and must outlive the callable.
  auto shown = std::make_shared<QElapsedTimer>();
  return [pStatus, shown](const QString& keyText) {
    // The timer is invalid until its first start, so the first key shows at once. After that,
    // calls at 20 and 49 ms are dropped and one at 50 ms is shown. The last key of a copy may
    // therefore never appear.
    if (shown->isValid() && shown->elapsed() < 50) return;
    shown->start();
    pStatus->setText(keyText);
  };
}

QString TransferFailureText(const QStringList& failures) {
  return QStringLiteral("下列结转项目失败，其数据未作改动：\n") + failures.join(u'\n');
}

bool RunYearEndTransfer(CKvDatabase* pSrc, CKvDatabase* pDst, QWidget* pParent) {
  // Exclusive work on the new year, as in the year-end dialog: a PC that
  // logged in to it since it was made keeps it as it is.
  CKvWorkAlone alone(pDst);
  // The hold is a local object, so it covers the whole transfer and the closing message and ends
  // when the function returns.
  if (!alone.IsHeld()) {
    KvMessageBox(CKvAccountSet::WorkAloneRefusal(QStringLiteral("年末转账")), QString(), KVMB_OK | KVMB_ICONWARNING,
                 pParent);
    return false;
  }
  KvTransferItems items;
  items.Load();
  QList<int> rows;
  for (int i = 0; i < items.codes.size(); ++i) rows << i;
  QStringList failures;
  {
    // The inner block ends the splash's lifetime before either message box below opens.
    CKvWaitSplash wait;
    failures = TransferItemRows(items, rows, pSrc, pDst, nullptr, [](int) { LetWindowsBreathe(); });
  }
  // One failed item is enough for false, though the others have been committed and stay in the new
  // year.
  if (!failures.isEmpty()) {
    KvMessageBox(TransferFailureText(failures), QString(), KVMB_OK | KVMB_ICONERROR, pParent);
    return false;
  }
  KvMessageBox(QStringLiteral("结转完毕！"), QString(), KVMB_OK | KVMB_ICONINFORMATION, pParent);
  return true;
}

// ---- The list ---------------------------------------------------------------------

CKvYearEndList::CKvYearEndList(CKvYearEndDlg* pDlg) : CKvListCtrl(pDlg), m_pDlg(pDlg) {}

void CKvYearEndList::GetIconIds(QList<int>& ids) {
  // The order counts: FillList passes 0 for an empty item and 1 for one with rows.
  ids << CKvYearEndDlg::kIconEmpty << CKvYearEndDlg::kIconHasRows;
}

void CKvYearEndList::PrepareContextMenu(QMenu* pPopup) {
  // Of the first eight entries only open (renamed) and the separator after
  // delete remain.
  const QList<QAction*> actions = pPopup->actions();
  // Entries are picked by position, so a change to the base menu's order must be followed here.
  // The list is a copy taken beforehand, so removing entries doesn't shift the indexes: 1 is
  // renamed, 4 stays, and 0, 2, 3, 5, 6 and 7 go.
  for (int i = 0; i < 8 && i < actions.size(); ++i) {
    if (i == 1) actions[i]->setText(QStringLiteral("结转"));
    else if (i != 4) pPopup->removeAction(actions[i]);
  }
}

bool CKvYearEndList::IsCommandAllowed(int nID) {
  switch (nID) {
    case ID_NEW_ITEM:
    case ID_MODIFY_ITEM:
    case ID_DELETE_ITEM:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE: return false;
    default: return true;
  }
}

void CKvYearEndList::OnOpenItem() {
  // The result can be dropped because TransferSelected has already told the user of each failure
  // it returns.
  KvRunGuarded(QStringLiteral("结转"), [this] { m_pDlg->TransferSelected(); }, m_pDlg);
}

// ---- The dialog -------------------------------------------------------------------

CKvYearEndDlg::CKvYearEndDlg(CKvAccountSet* pSet, QWidget* parent)
    : CKvPosDlg(kDialogId, parent), m_pSet(pSet) {
  // Only the widgets are built here. Texts, source file and list rows wait for Prepare, which can
  // still call the dialog off before it shows.
  setWindowTitle(QStringLiteral("年末转账"));
  auto* layout = new QVBoxLayout(this);

  auto* head = new QGridLayout;
  head->addWidget(new QLabel(QStringLiteral("账   套:"), this), 0, 0);
  m_pUnit = new QLabel(this);
  KvSetCtrlId(m_pUnit, kUnitId);
  head->addWidget(m_pUnit, 0, 1, 1, 3);
  m_pSourceYear = new QLabel(this);
  KvSetCtrlId(m_pSourceYear, kSourceYearId);
  m_pArrow = new QLabel(QStringLiteral("==========>>"), this);
  KvSetCtrlId(m_pArrow, kArrowId);
  m_pProgress = new QProgressBar(this);
  KvSetCtrlId(m_pProgress, kProgressId);
  m_pProgress->setTextVisible(false);
  // The bar and the arrow take turns: ShowRunning shows one and hides the other.
  m_pProgress->hide();
  m_pDestYear = new QLabel(this);
  KvSetCtrlId(m_pDestYear, kDestYearId);
  head->addWidget(m_pSourceYear, 1, 0);
  head->addWidget(m_pArrow, 1, 1, Qt::AlignCenter);
  head->addWidget(m_pProgress, 1, 2);
  head->addWidget(m_pDestYear, 1, 3);
  layout->addLayout(head);

  m_pList = new CKvYearEndList(this);
  KvSetCtrlId(m_pList, kListId);
  m_pList->InitList();
  m_pList->InsertColumns({400}, {QStringLiteral("结转项目")});
  m_pList->setMinimumWidth(420);
  layout->addWidget(m_pList, 1);

  m_pStatus = new QLabel(this);
  KvSetCtrlId(m_pStatus, kStatusId);
  layout->addWidget(m_pStatus);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("结转(&S)")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("关闭(&X)")));
  layout->addLayout(buttons);

  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(10);
  connect(m_pTimer, &QTimer::timeout, this, [this] {
    // One step of 3 per tick, starting over at the end of the range.
    int v = m_pProgress->value() + 3;
    // With the range 1 to 100 the bar goes from 1 by threes up to 100; the next step would be 103
    // and returns it to 1. It shows that work goes on, not how much is done, and it moves only
    // while events are being processed.
    if (v > m_pProgress->maximum()) v = m_pProgress->minimum();
    m_pProgress->setValue(v);
  });
}

CKvYearEndDlg::~CKvYearEndDlg() = default;

bool CKvYearEndDlg::FindSourceFile(CKvAccountSet* pSet, const QString& strExt, QString* pPath) {
  if (pPath) pPath->clear();
  if (!pSet) return false;
  const int year = pSet->GetYear();
  const QString folder = pSet->GetDataDir();
  // Newest first, so the first valid file wins. For an open year 2024 the names run from 2023 down
  // to 2014, for example "2023.wtd".
  for (int y = year - 1; y >= year - kYearsBack; --y) {
    // Beside the open year: in its folder, or on its server.
    const QString candidate = KvLocationJoin(folder, QStringLiteral("%1.%2").arg(y).arg(strExt));
    if (!DataFileExists(candidate)) continue;
    CKvAccountSet probe;
    // Existence alone isn't enough: a file that doesn't open as a data file is passed over and the
    // search goes on to an older year. The probe is a separate account set, so the open one isn't
    // touched.
    const bool valid = probe.Open(candidate, QStringLiteral("101"), false, strExt);
    // Closed whatever the outcome, as Prepare opens the chosen path again through m_srcDb.
    probe.Close();
    if (valid) {
      if (pPath) *pPath = candidate;
      return true;
    }
  }
  return false;
}

bool CKvYearEndDlg::TablesHaveRows(CKvDatabase* pDb, const QString& tables) {
  for (const QString& table : tables.split(u' ', Qt::SkipEmptyParts)) {
    // Checked first because a count on a missing table would be an SQL error. The name is joined
    // into the statement as it stands, since a table name can't be a bound parameter.
    if (!TableExists(pDb, table)) continue;
    if (QueryLong(pDb, QStringLiteral("Select Count(*) From ") + table) > 0) return true;
  }
  return false;
}

bool CKvYearEndDlg::Prepare() {
  // The flag is set only after the last step, so a Prepare that failed runs all its steps again
  // when called once more.
  if (m_bPrepared) return true;
  CKvApp* app = GetKvApp();
  const QString ext = app ? app->GetDataFileExt() : QStringLiteral("wtd");
  m_pUnit->setText(m_pSet ? m_pSet->GetUnitName() : QString());
  m_strDestYear = QString::number(m_pSet ? m_pSet->GetYear() : 0);
  m_pDestYear->setText(m_strDestYear);

  // Exclusive work: refused while another program (another PC) works in the
  // year; one that comes while the dialog is up is told to wait.
  if (m_pSet && m_pSet->GetDatabase()->IsOpen()) {
    // Kept in a member so that the hold lasts as long as the dialog object, across several
    // transfers, and not just for this call.
    m_alone = std::make_unique<CKvWorkAlone>(m_pSet->GetDatabase());
    if (!m_alone->IsHeld()) {
      m_alone.reset();
      KvMessageBox(CKvAccountSet::WorkAloneRefusal(QStringLiteral("年末转账")), QString(),
                   KVMB_OK | KVMB_ICONWARNING, this);
      return false;
    }
  }

  if (!FindSourceFile(m_pSet, ext, &m_strSourcePath)) {
    KvMessageBox(QStringLiteral("无最近十年内的年度数据文件，无法结转!"), QString(),
                 KVMB_OK | KVMB_ICONERROR, this);
    return false;
  }
  // Relies on the name FindSourceFile builds, with the year in front: "2023.wtd" gives "2023".
  m_strSourceYear = KvLocationFileName(m_strSourcePath).left(4);
  m_pSourceYear->setText(m_strSourceYear);
  if (!OpenDataFile(&m_srcDb, m_strSourcePath)) {
    KvMessageBox(QStringLiteral("打开年度文件“%1” 失败！").arg(m_strSourcePath), QString(),
                 KVMB_OK | KVMB_ICONERROR, this);
    return false;
  }
  try {
    FillList();
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    return false;
  }
  m_pProgress->setRange(1, 100);
  m_pProgress->reset();
  m_bPrepared = true;
  return true;
}

int CKvYearEndDlg::exec() {
  // A failed preparation looks to the caller like a dialog that was cancelled; the user has
  // already seen the reason.
  if (!Prepare()) return IDCANCEL;
  return CKvPosDlg::exec();
}

bool CKvYearEndDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  m_pList->setFocus();
  return true;
}

// Rebuilds the list rows, m_icons and m_items together. All three share one index, so none of them
// may be filtered or sorted alone.
void CKvYearEndDlg::FillList() {
  m_pList->DeleteAllItems();
  m_icons.clear();
  m_items.Load();
  CKvDatabase* dst = m_pSet ? m_pSet->GetDatabase() : nullptr;
  for (int i = 0; i < m_items.codes.size(); ++i) {
    // An item without an entry in tables gets an empty string from value(), which names no table
    // and so yields the empty icon.
    const bool hasRows = dst && dst->IsOpen() && TablesHaveRows(dst, m_items.tables.value(i));
    m_icons << (hasRows ? kIconHasRows : kIconEmpty);
    m_pList->AppendRow({m_items.names.value(i)}, hasRows ? 1 : 0);
  }
}

void CKvYearEndDlg::SelectRows(const QList<int>& rows) {
  m_pList->ClearSelection();
  for (int row : rows) m_pList->SelectItem(row, true, false);
}

QList<int> CKvYearEndDlg::SelectedRows() const { return m_pList->GetSelectedItems(); }

// A row out of range gives 0, which is neither of the two icon ids.
int CKvYearEndDlg::RowIcon(int row) const { return m_icons.value(row); }

void CKvYearEndDlg::ShowRunning(bool running) {
  // Greying the transfer button moves the keyboard off it when it was
  // pressed; the keyboard comes back when the transfer ends.
  if (running) m_pFocusBeforeRun = focusWidget();
  // On the closing call the button must be enabled before the focus is restored below; if the
  // focus had been on it, the isEnabled test there would otherwise fail.
  if (QWidget* ok = GetDlgItem(IDOK)) ok->setEnabled(!running);
  m_pArrow->setVisible(!running);
  m_pProgress->setVisible(running);
  if (running) {
    m_pProgress->reset();
    m_pTimer->start();
  } else {
    m_pTimer->stop();
    m_pStatus->clear();
    // The QPointer turns null if the widget has been destroyed in the meantime.
    if (m_pFocusBeforeRun && m_pFocusBeforeRun->isEnabled()) m_pFocusBeforeRun->setFocus(Qt::OtherFocusReason);
    m_pFocusBeforeRun = nullptr;
  }
}

bool CKvYearEndDlg::CheckAndApply() {
  TransferSelected();
  return false;  // the dialog stays open for further transfers
}

bool CKvYearEndDlg::TransferSelected() {
  // Taken as a copy before the run, because FillList empties and refills the list afterwards.
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) {
    KvMessageBox(QStringLiteral("未选择结转项目！"), QString(), KVMB_OK, this);
    return false;
  }
  if (!m_bPrepared && !Prepare()) return false;
  // m_pSet can't be null here: without it FindSourceFile finds nothing, and so m_bPrepared never
  // becomes true.
  CKvDatabase* dst = m_pSet->GetDatabase();
  QStringList failures;
  {
    CKvWaitSplash wait;
    ShowRunning(true);
    // Lets the greyed button and the bar be painted before the first item occupies the thread.
    LetWindowsBreathe();
    failures = TransferItemRows(m_items, rows, &m_srcDb, dst, m_pStatus, [](int) { LetWindowsBreathe(); });
    try {
      // An error here is collected rather than passed on, so ShowRunning(false) still follows and
      // the button comes back.
      FillList();  // the icons now show which items hold data
    } catch (const CKvDbException&) {
      failures << KvExceptionMessage(std::current_exception());
    }
    ShowRunning(false);
  }
  try {
    // One entry covers the whole run and is written after failed items too, for example
    // "转账：2023到2024".
    CKvLogTask(kLogYearEnd, QStringLiteral("转账：") + m_strSourceYear + QStringLiteral("到") + m_strDestYear);
  } catch (const CKvDbException&) {
    failures << KvExceptionMessage(std::current_exception());
  }
  if (!failures.isEmpty()) {
    KvMessageBox(TransferFailureText(failures), QString(), KVMB_OK | KVMB_ICONERROR, this);
    return false;
  }
  KvMessageBox(QStringLiteral("结转完毕！"), QString(), KVMB_OK, this);
  return true;
}

/*
 * Shows a data file's operators beside the permissions of one of them, and lets the user add,
 * rename, renumber or delete operators, tick permissions and change a password. The two list
 * controls hold no data of their own; they pass commands and ticks to the operator dialog, which
 * keeps the loaded records, the current operator and the current tab. Changes to the data file go
 * through CKvOperatorAdmin, and database errors are caught here and shown as a message. The edit
 * and password dialogs write in CheckAndApply, so by the time a caller sees IDOK the change is
 * already stored and only the lists need refilling.
 */
#include "app/kvoperatordlg.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "res/kvresources.h"
#include "ui/kvedit.h"
#include "util/numbertext.h"

namespace {

// Both fields of the password dialog share this one mask, so a password accepted as a new one can
// be typed again later as the old one.
const char* const kPasswordMask = "STRING 0123456789abcdefghijklmnopqrstuvwxyz";

// Removes the entries of the commands from the menu.
void RemoveCommands(QMenu* menu, std::initializer_list<int> ids) {
  // actions() returns a copy of the list, so entries can be removed from the menu while the loop
  // runs.
  for (QAction* a : menu->actions())
    if (std::find(ids.begin(), ids.end(), KvActionId(a)) != ids.end()) menu->removeAction(a);
}

}  // namespace

// ============================================================================
// CKvOperatorList
// ============================================================================

CKvOperatorList::CKvOperatorList(CKvOperatorDlg* dlg, QWidget* parent) : CKvListCtrl(parent), m_pDlg(dlg) {}

QString CKvOperatorList::GetClipboardName() { return m_pDlg->GetDatabase()->GetName(); }

void CKvOperatorList::GetIconIds(QList<int>& ids) { ids = {IDI_OPERATOR}; }

void CKvOperatorList::PrepareContextMenu(QMenu* pPopup) {
  RemoveCommands(pPopup, {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE});
}

// Opening and modifying need exactly one selected row. Deleting needs that too, and is refused for
// "101", whose number column is compared as text.
bool CKvOperatorList::IsCommandAllowed(int nID) {
  switch (nID) {
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE: return false;
    case ID_OPEN_ITEM:
    case ID_MODIFY_ITEM: return GetSelectedCount() == 1;
    case ID_DELETE_ITEM:
      return GetSelectedCount() == 1 && GetItemText(GetFirstSelectedItem(), 0) != QLatin1String("101");
    default: return true;
  }
}

void CKvOperatorList::OnNewItem() { m_pDlg->OnNewOperator(); }
// Opening is the same as modifying, but this path asks first whether the command is enabled;
// OnModifyOperator then checks the selection count again for all its callers.
void CKvOperatorList::OnOpenItem() {
  if (IsCommandEnabled(ID_OPEN_ITEM)) m_pDlg->OnModifyOperator();
}
void CKvOperatorList::OnModifyItem() { m_pDlg->OnModifyOperator(); }
void CKvOperatorList::OnDeleteItem() { m_pDlg->OnDeleteOperator(); }

// ============================================================================
// CKvPermissionList
// ============================================================================

CKvPermissionList::CKvPermissionList(CKvOperatorDlg* dlg, QWidget* parent) : CKvListCtrl(parent), m_pDlg(dlg) {
  MapCommand(ID_GRANT_PERMISSION, [this] { OnGrantCommand(); });
  // Space ticks the current row and 收授操作权 changes the chosen ones: the
  // row the list shows as current when it takes the keyboard is chosen too.
  SetCurrentRowOnFocus(KvCurrentRow::First);
}

QString CKvPermissionList::GetClipboardName() { return m_pDlg->GetDatabase()->GetName(); }

void CKvPermissionList::PrepareContextMenu(QMenu* pPopup) {
  // "收授操作权" before the cut command; new to delete, the clipboard and the
  // first separator go.
  for (QAction* a : pPopup->actions()) {
    // The cut entry serves only as the anchor for the insertion, so this loop must run before
    // RemoveCommands takes that entry out. With no cut entry in the menu, the grant entry is not
    // added.
    if (KvActionId(a) != ID_EDIT_CUT) continue;
    auto* grant = new QAction(QStringLiteral("收授操作权"), pPopup);
    KvSetActionId(grant, ID_GRANT_PERMISSION);
    pPopup->insertAction(a, grant);
    break;
  }
  RemoveCommands(pPopup, {ID_NEW_ITEM, ID_OPEN_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM, ID_EDIT_CUT, ID_EDIT_COPY,
                          ID_EDIT_PASTE});
  // The list of actions is fetched again because the menu has changed since the first loop. Only
  // the first separator goes; later ones stay.
  for (QAction* a : pPopup->actions())
    if (a->isSeparator()) {
      pPopup->removeAction(a);
      break;
    }
}

bool CKvPermissionList::IsCommandAllowed(int nID) {
  if (nID == ID_GRANT_PERMISSION) return GetFirstSelectedItem() >= 0;
  return true;
}

// The return value decides whether the tick may change: a refused or failed write answers false,
// so the box keeps showing what is stored.
bool CKvPermissionList::OnItemCheckChanging(int nItem, bool bChecked) {
  return m_pDlg->ChangePermission(nItem, bChecked);
}

// Each selected row is inverted on its own, not set to a common state: with rows ticked, unticked,
// ticked chosen, the result is unticked, ticked, unticked. Every row is a separate write, so a row
// that fails keeps its tick while the others still change.
void CKvPermissionList::OnGrantCommand() {
  for (int row : GetSelectedItems()) {
    const bool grant = !IsItemChecked(row);
    if (m_pDlg->ChangePermission(row, grant)) SetItemChecked(row, grant);
  }
}

// ============================================================================
// CKvOperatorDlg
// ============================================================================

CKvOperatorDlg::CKvOperatorDlg(CKvDatabase* pDb, QWidget* parent) : CKvDlg(IDD_OPERATORS, parent), m_pDb(pDb) {
  setWindowTitle(QStringLiteral("操作员及其操作权限表"));
  m_bEnterMovesFocus = false;
  m_pOperators = new CKvOperatorList(this, this);
  KvSetCtrlId(m_pOperators, IDC_OPR_LIST);
  m_pTabs = new QTabBar(this);
  KvSetCtrlId(m_pTabs, IDC_OPR_TABS);
  m_pPermissions = new CKvPermissionList(this, this);
  KvSetCtrlId(m_pPermissions, IDC_PWR_LIST);
  m_pLabel = new QLabel(this);
  KvSetCtrlId(m_pLabel, IDC_PWR_LABEL);
  QPushButton* close = CreateButton(IDC_OPR_CLOSE, QStringLiteral("&X.关闭"));
  MapCommand(IDC_OPR_CLOSE, [this] { OnCancel(); });

  auto* right = new QVBoxLayout;
  right->addWidget(m_pLabel);
  right->addWidget(m_pTabs);
  right->addWidget(m_pPermissions, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(m_pOperators, 2);
  top->addLayout(right, 3);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(bottom);
  resize(560, 380);

  // 1. Tabs: shared permissions, then one per module.
  m_pTabs->addTab(QStringLiteral("共享权限"));
  // m_tabCodes runs parallel to the tabs: entry i is the two-character prefix of the permission
  // codes shown on tab i. A module with id 3 gives "03". A tab added without its code would shift
  // the filter of all tabs after it.
  m_tabCodes << QStringLiteral("00");
  if (CKvApp* app = GetKvApp()) {
    for (CKvDataType* module : app->GetDataTypes()) {
      m_pTabs->addTab(module->GetTabLabel());
      m_tabCodes << ZeroPad(module->GetModuleId(), 2);
    }
    app->GetPermissionList(m_codes, m_names);
  }
  // Connected only after the tabs exist, because QTabBar emits currentChanged when its first tab
  // is added, and SelectTab would then fill a permission list that has no columns yet.
  connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index); });

  // 2, 3. The lists.
  m_pOperators->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pOperators->InsertColumns({60, 100}, {QStringLiteral("代码"), QStringLiteral("姓  名")});
  m_pPermissions->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  m_pPermissions->InsertColumns({240}, {QStringLiteral("操作权限")});
  connect(m_pOperators, &CKvListCtrl::itemChanged, this, [this](int row) { OnOperatorChanged(row); });
}

// Runs a piece of database work and turns a CKvDbException into a message and false; other
// exceptions pass through. A variable set inside the work keeps its earlier value on failure, so
// callers give it a start value that means "nothing happened".
template <typename F>
bool CKvOperatorDlg::Guarded(F&& work) {
  try {
    work();
    return true;
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    return false;
  }
}

bool CKvOperatorDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pOperators->InitList();
  m_pPermissions->InitList();
  // 4 to 7: operator "101" first, his permissions, the label.
  m_nTab = 0;
  // Set before the selection below, so that OnOperatorChanged finds "101" already current and
  // returns early; that is why permissions and label are filled explicitly here.
  m_strCurrent = QStringLiteral("101");
  FillOperators();
  m_pOperators->SelectOnly(0);
  FillPermissions();
  if (!m_operators.isEmpty())
    m_pLabel->setText(m_operators[0].m_strOpno + QLatin1Char(' ') + m_operators[0].m_strName +
                      QStringLiteral("的操作权限："));
  return true;
}

// OK does not close this window; it opens the edit dialog for the selected operator. The close
// button goes through OnCancel instead.
void CKvOperatorDlg::OnOK() { OnModifyOperator(); }

QString CKvOperatorDlg::GetLabelText() const { return m_pLabel->text(); }

// Keeps row n of the list equal to m_operators[n], which the handlers rely on when they use a row
// as an index. If loading fails, the message is shown and the list holds whatever was read,
// possibly nothing.
void CKvOperatorDlg::FillOperators() {
  m_operators.clear();
  Guarded([this] { CKvOperatorRec::LoadAll(&m_operators, m_pDb, true); });
  // The flag mutes OnOperatorChanged while rows vanish and reappear. Its former value is put back,
  // so a fill that is already under way stays muted.
  const bool filling = m_bFilling;
  m_bFilling = true;
  m_pOperators->DeleteAllItems();
  for (const CKvOperatorRec& r : m_operators) m_pOperators->AppendRow({r.m_strOpno, r.m_strName}, 0);
  m_bFilling = filling;
}

// Rebuilds the rows for the current operator and tab. m_rowCodes and m_rowNames grow in step with
// the list, since ChangePermission finds the code of a ticked row by its index. m_bFilling lets
// the ticks set here pass without being written back.
void CKvOperatorDlg::FillPermissions() {
  m_bFilling = true;
  m_pPermissions->DeleteAllItems();
  m_rowCodes.clear();
  m_rowNames.clear();
  if (m_strCurrent == QLatin1String("101")) {
    // The administrator holds "0001" only, on every tab.
    if (!m_codes.isEmpty()) {
      m_rowCodes << m_codes[0];
      m_rowNames << m_names.value(0);
      m_pPermissions->AppendRow({m_names.value(0)});
      m_pPermissions->SetItemChecked(0, true);
    }
  } else {
    const QString tab = m_tabCodes.value(m_nTab);
    // Starts at 1 because entry 0 is the administrator's own permission; its code "0001" begins
    // with "00" and would otherwise appear on the shared tab of every operator.
    for (int i = 1; i < m_codes.size(); ++i) {
      // The first two characters of a code name its tab: "0102" appears only while the tab with
      // code "01" is selected.
      if (m_codes[i].left(2) != tab) continue;
      const int row = m_pPermissions->AppendRow({m_names.value(i)});
      m_rowCodes << m_codes[i];
      m_rowNames << m_names.value(i);
      // Stays 0 when the query fails, so the row is then shown unticked.
      long held = 0;
      Guarded([&] { held = CKvOperatorAdmin::HasPermission(m_strCurrent, m_codes[i], m_pDb); });
      m_pPermissions->SetItemChecked(row, held > 0);
    }
  }
  m_bFilling = false;
}

void CKvOperatorDlg::OnOperatorChanged(int nRow) {
  if (m_bFilling || nRow < 0 || nRow >= m_operators.size()) return;
  const CKvOperatorRec& r = m_operators[nRow];
  // Repeated notices for the same operator cost no queries. The reverse side is that a caller who
  // needs a refresh after refilling the list must clear m_strCurrent before selecting a row.
  if (r.m_strOpno == m_strCurrent) return;
  m_strCurrent = r.m_strOpno;
  FillPermissions();
  m_pLabel->setText(QStringLiteral("“") + r.m_strOpno + r.m_strName + QStringLiteral("”的操作权限："));
}

// Serves both the tab bar's signal and direct calls. A negative index, which QTabBar reports when
// it has no current tab, is ignored.
void CKvOperatorDlg::SelectTab(int nTab) {
  if (nTab < 0) return;
  m_nTab = nTab;
  if (m_pTabs->currentIndex() != nTab) {
    // Without the blocker, setCurrentIndex would emit currentChanged, re-enter this method and
    // fill the list twice.
    QSignalBlocker block(m_pTabs);
    m_pTabs->setCurrentIndex(nTab);
  }
  FillPermissions();
}

// Answers whether the tick may change. During a fill it says yes without writing, as the ticks
// then come from the file itself. "101" and rows without a code are refused; otherwise the answer
// is yes only if SetPermission succeeded and reported a change.
bool CKvOperatorDlg::ChangePermission(int nRow, bool bGrant) {
  if (m_bFilling) return true;
  if (m_strCurrent == QLatin1String("101") || nRow < 0 || nRow >= m_rowCodes.size()) return false;
  bool changed = false;
  const bool ok = Guarded([&] {
    changed = CKvOperatorAdmin::SetPermission(m_pDb, m_strCurrent, m_rowCodes[nRow], m_rowNames[nRow], bGrant);
  });
  return ok && changed;
}

int CKvOperatorDlg::SelectedOperatorRow() const { return m_pOperators->GetFirstSelectedItem(); }

int CKvOperatorDlg::RunEditDialog(CKvOperatorEditDlg* dlg) { return dlg->DoModal(); }

void CKvOperatorDlg::OnNewOperator() {
  // The current record: the selected operator, else the last one, else none.
  QString name;
  const int sel = SelectedOperatorRow();
  if (sel >= 0 && sel < m_operators.size())
    name = m_operators[sel].m_strName;
  else if (!m_operators.isEmpty())
    name = m_operators.last().m_strName;
  // Saving one operator opens the dialog for the next, until the user cancels or the number cannot
  // be read. The number is worked out anew each round: if 105 is the largest, the first round
  // offers "106" and, once that is saved, the second offers "107". The name just saved is offered
  // again.
  for (;;) {
    QString code;
    if (!Guarded([&] { code = CKvOperatorAdmin::ProposeNextCode(m_pDb); })) return;
    CKvOperatorEditDlg dlg(m_pDb, code, name, true, this);
    if (RunEditDialog(&dlg) != IDOK) return;
    FillOperators();
    const int at = FindOperatorIndex(dlg.m_strCode, &m_operators);
    m_pOperators->SelectOnly(at);
    name = dlg.m_strName;
  }
}

// Needs exactly one selected row and does nothing otherwise. The edit dialog has already written
// the change when it returns IDOK; what follows brings the window and the account set into line.
void CKvOperatorDlg::OnModifyOperator() {
  if (m_pOperators->GetSelectedCount() != 1) return;
  const int sel = SelectedOperatorRow();
  if (sel < 0 || sel >= m_operators.size()) return;
  // A copy, not a reference: FillOperators clears m_operators, and the record must outlive the
  // modal dialog.
  const CKvOperatorRec r = m_operators[sel];
  CKvOperatorEditDlg dlg(m_pDb, r.m_strOpno, r.m_strName, false, this);
  if (RunEditDialog(&dlg) != IDOK) return;
  if (dlg.m_strCode == r.m_strOpno && dlg.m_strName == r.m_strName) return;
  // The account set holds the name of "101" separately, so it must be told of a new one. The
  // number needs no such step, because the edit dialog locks it for "101".
  if (r.m_strOpno == QLatin1String("101"))
    if (CKvApp* app = GetKvApp()) app->GetAccountSet()->SetOperatorName(dlg.m_strName);
  FillOperators();
  // The list was refilled: the current operator is whoever is selected now.
  m_strCurrent.clear();
  m_pOperators->SelectOnly(FindOperatorIndex(dlg.m_strCode, &m_operators));
}

void CKvOperatorDlg::OnDeleteOperator() {
  const int sel = SelectedOperatorRow();
  if (sel <= 0 || sel >= m_operators.size()) return;  // never the first row
  // Copied because the record is still needed while the list is refilled. The number is tested as
  // well as the row, so "101" is kept even when it is not in the first row.
  const CKvOperatorRec r = m_operators[sel];
  if (r.m_strOpno == QLatin1String("101")) return;
  // Starts as a refusal, so only an answer from DeleteOperator can lead to the refill below.
  CKvOperatorAdmin::DeleteResult result = CKvOperatorAdmin::refusedAdmin;
  if (!Guarded([&] { result = CKvOperatorAdmin::DeleteOperator(m_pDb, r.m_strOpno, r.m_strName); })) return;
  if (result == CKvOperatorAdmin::referenced) {
    KvMessageBox(QStringLiteral("该操作员已有操作记录，不能删除！"), QString(), KVMB_ICONERROR, this);
    return;
  }
  if (result != CKvOperatorAdmin::deleted) return;
  FillOperators();
  m_strCurrent.clear();
  // Selects the row that moved up into the gap, or the new last row: deleting row 4 of five leaves
  // rows 0 to 3 and selects 3, while deleting row 2 selects 2 again.
  m_pOperators->SelectOnly(std::min(sel, static_cast<int>(m_operators.size()) - 1));
}

// ============================================================================
// CKvOperatorEditDlg
// ============================================================================

CKvOperatorEditDlg::CKvOperatorEditDlg(CKvDatabase* pDb, const QString& strOpno, const QString& strName, bool bNew,
                                       QWidget* parent)
    : CKvPosDlg(IDD_OPERATOR_EDIT, parent),
      m_strCode(strOpno),
      m_strName(strName),
      m_bNew(bNew),
      m_strOrigCode(strOpno),
      m_strOrigName(strName),
      m_pDb(pDb) {
  m_pCode = new CKvEdit(this);
  KvSetCtrlId(m_pCode, IDC_OPR_CODE);
  m_pCode->SetInputMask(QStringLiteral("STRING 0123456789"), 3);
  m_pName = new CKvEdit(this);
  KvSetCtrlId(m_pName, IDC_OPR_NAME);
  m_pName->SetInputMask(QStringLiteral("STRING NOT |[]'\""), 20);
  auto* codeLabel = new QLabel(QStringLiteral("&N.代码："), this);
  codeLabel->setBuddy(m_pCode);
  auto* nameLabel = new QLabel(QStringLiteral("&M.姓名："), this);
  nameLabel->setBuddy(m_pName);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&S.保存"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  auto* grid = new QGridLayout;
  grid->addWidget(codeLabel, 0, 0);
  grid->addWidget(m_pCode, 0, 1);
  grid->addWidget(nameLabel, 1, 0);
  grid->addWidget(m_pName, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

bool CKvOperatorEditDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  setWindowTitle(m_bNew ? QStringLiteral("增加操作员...") : QStringLiteral("修改操作员..."));
  DoDataExchange(false);
  // The number "101" is what the code recognises the administrator by, so it cannot be edited; the
  // focus goes to the name, as a disabled field cannot take it.
  if (!m_bNew && m_strOrigCode == QLatin1String("101")) {
    m_pCode->setEnabled(false);
    m_pName->setFocus();
  } else {
    m_pCode->setFocus();
  }
  return true;
}

// Blanks around the typed text are dropped on the way in, so a code or name of blanks only reaches
// the checks as an empty string. m_strOrigCode is left alone and still finds the stored row after
// a renumbering.
void CKvOperatorEditDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strCode = m_pCode->text().trimmed();
    m_strName = m_pName->text().trimmed();
  } else {
    m_pCode->setText(m_strCode);
    m_pName->setText(m_strName);
  }
}

// Works on m_strCode and m_strName, so the fields must have been transferred by
// DoDataExchange(true) first. Returns true only when the data was accepted; a rejected entry or a
// database error returns false.
bool CKvOperatorEditDlg::CheckAndApply() {
  int field = 0;
  QString message;
  try {
    message = CKvOperatorAdmin::CheckOperator(m_pDb, m_strCode, m_strName, m_bNew, m_strOrigCode, &field);
    if (message.isEmpty()) {
      if (m_bNew)
        CKvOperatorAdmin::AddOperator(m_pDb, m_strCode, m_strName);
      else
        CKvOperatorAdmin::ModifyOperator(m_pDb, m_strOrigCode, m_strCode, m_strName);
      return true;
    }
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    return false;
  }
  KvMessageBox(message, QString(), KVMB_ICONERROR, this);
  // CheckOperator reports 0 for the code and 1 for the name; the field at fault is selected whole
  // so that typing replaces it.
  CKvEdit* edit = field == 0 ? m_pCode : m_pName;
  edit->setFocus();
  edit->selectAll();
  return false;
}

// ============================================================================
// CKvPasswordDlg
// ============================================================================

CKvPasswordDlg::CKvPasswordDlg(CKvDatabase* pDb, const QString& strOpno, QWidget* parent)
    : CKvDlg(IDD_PASSWORD, parent, IDI_PASSWORD), m_pDb(pDb), m_strOpno(strOpno) {
  setWindowTitle(QStringLiteral("操作员口令设置"));
  m_pFirst = new CKvEdit(this);
  KvSetCtrlId(m_pFirst, IDC_PSW_FIRST);
  m_pSecond = new CKvEdit(this);
  KvSetCtrlId(m_pSecond, IDC_PSW_SECOND);
  for (CKvEdit* e : {m_pFirst, m_pSecond}) e->setEchoMode(QLineEdit::Password);
  m_pFirstLabel = new QLabel(QStringLiteral("输入口令："), this);
  KvSetCtrlId(m_pFirstLabel, IDC_PSW_FIRST_LABEL);
  m_pSecondLabel = new QLabel(QStringLiteral("确认口令："), this);
  KvSetCtrlId(m_pSecondLabel, IDC_PSW_SECOND_LABEL);
  auto* icon = new QLabel(this);
  icon->setPixmap(KvLoadIcon(IDI_PASSWORD).pixmap(32, 32));
  auto* note = new QLabel(QStringLiteral("设置口令是保护操作员身份的有效手段"), this);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&S.确定"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  auto* head = new QHBoxLayout;
  head->addWidget(icon);
  head->addWidget(note, 1);
  auto* grid = new QGridLayout;
  grid->addWidget(m_pFirstLabel, 0, 0);
  grid->addWidget(m_pFirst, 0, 1);
  grid->addWidget(m_pSecondLabel, 1, 0);
  grid->addWidget(m_pSecond, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

// Opens in stage 0, where only the first field is visible and asks for the old password.
// CheckAndApply brings the second field back once that password has been accepted.
bool CKvPasswordDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  const QString mask = QString::fromLatin1(kPasswordMask);
  m_pFirst->SetInputMask(mask, 9);
  m_pSecond->SetInputMask(mask, 9);
  m_pFirstLabel->setText(QStringLiteral("输入老口令："));
  m_pSecondLabel->hide();
  m_pSecond->hide();
  m_pSecond->setEnabled(false);
  m_nStage = 0;
  m_pFirst->setFocus();
  return true;
}

// Passwords are taken exactly as typed, without the trimming used for codes and names.
void CKvPasswordDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strFirst = m_pFirst->text();
    m_strSecond = m_pSecond->text();
  } else {
    m_pFirst->setText(m_strFirst);
    m_pSecond->setText(m_strSecond);
  }
}

// Runs twice in a successful change. Stage 0 checks the old password and returns false on success
// too, because the dialog must stay open for stage 1, which compares the two entries and stores
// the new one. The old password is checked against the account set while the new one is written
// for m_strOpno, so both must belong to the same operator.
bool CKvPasswordDlg::CheckAndApply() {
  CKvApp* app = GetKvApp();
  CKvAccountSet* set = app ? app->GetAccountSet() : nullptr;
  if (m_nStage == 0) {
    const QString stored = set ? set->GetOperatorPassword() : QString();
    QString damaged;
    if (!CKvOperatorRec::CheckPassword(stored, m_strFirst, &damaged)) {
      // A damaged stored value matches no password, so its own message replaces the one about a
      // wrong password.
      KvMessageBox(damaged.isEmpty() ? QStringLiteral("老口令校验不能通过！") : damaged, QString(), KVMB_ICONERROR,
                   this);
      m_pFirst->setFocus();
      m_pFirst->selectAll();
      return false;
    }
    m_pSecond->show();
    m_pSecond->setEnabled(true);
    m_pFirstLabel->setText(QStringLiteral("输入口令："));
    m_pSecondLabel->show();
    // Both the field and the member are emptied, so the old password is not left standing as the
    // first entry of the new one.
    m_pFirst->clear();
    m_strFirst.clear();
    m_pFirst->setFocus();
    m_nStage = 1;
    return false;
  }
  // Two empty entries count as equal and go on to SetPassword, which removes the password; the
  // message further down is chosen accordingly.
  if (m_strFirst != m_strSecond) {
    KvMessageBox(QStringLiteral("两次输入不一致！请重新确认。"), QString(), KVMB_ICONERROR, this);
    m_pSecond->setFocus();
    m_pSecond->selectAll();
    return false;
  }
  QString stored;
  try {
    // The returned value is the form actually stored and is handed on to the account set. That
    // happens only after this call succeeds, so after a failed write the account set still matches
    // the file and the old password goes on being accepted.
    stored = CKvOperatorAdmin::SetPassword(m_pDb, m_strOpno, m_strFirst);
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception(), this);
    return false;
  }
  KvMessageBox(m_strFirst.isEmpty() ? QStringLiteral("您的口令已被取消!") : QStringLiteral("您的口令设置成功，请牢记之！"),
               QStringLiteral("晴川宇软件"), KVMB_ICONINFORMATION, this);
  // The account set keeps the stored form, never the password itself.
  if (set) set->SetOperatorPassword(stored);
  return true;
}

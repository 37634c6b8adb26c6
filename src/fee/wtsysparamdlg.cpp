/*
 * Shows the fee parameters as a list and edits one value at a time in a second dialog. Opening a
 * row, the modify command and the modify button all end in CWtSysParamDlg::OnModifyItem, which
 * reloads the values, runs the edit dialog on the selected row and reloads again after OK. The
 * edit dialog passes its text to CWtParamEditor and does no checking itself. The windows share one
 * CWtParams and one database by pointer, so both must outlive them.
 */
#include "fee/wtsysparamdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/kvdatabase.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmenus.h"
#include "res/kvresources.h"
#include "ui/kvedit.h"

// ---- CWtSysParamList -------------------------------------------------------------

CWtSysParamList::CWtSysParamList(CWtSysParamDlg* pDlg, CKvDatabase* pDb)
    : CKvListCtrl(pDlg), m_pDlg(pDlg), m_pDb(pDb) {}

// The rows are kept beside the displayed items in the same order, so a selected row number is also
// an index into m_rows.
void CWtSysParamList::SetRows(const QList<WtParamRow>& rows) {
  m_rows = rows;
  DeleteAllItems();
  for (const WtParamRow& row : rows) AppendRow({row.name, row.value}, 0);
}

void CWtSysParamList::PrepareContextMenu(QMenu* pPopup) {
  KvRemoveMenuEntries(pPopup,
                      {ID_NEW_ITEM, ID_DELETE_ITEM, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL});
}

// Refuses five of the six commands taken off the context menu. Select All is missing from the menu
// but stays allowed here.
bool CWtSysParamList::IsCommandAllowed(int nID) {
  switch (nID) {
    case ID_NEW_ITEM:
    case ID_DELETE_ITEM:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE: return false;
    default: return true;
  }
}

// A null or closed database gives an empty name.
QString CWtSysParamList::GetClipboardName() { return m_pDb && m_pDb->IsOpen() ? m_pDb->GetName() : QString(); }

void CWtSysParamList::GetIconIds(QList<int>& ids) { ids = {IDI_WT_PARAM}; }

void CWtSysParamList::OnOpenItem() { m_pDlg->OnModifyItem(); }

void CWtSysParamList::OnModifyItem() { m_pDlg->OnModifyItem(); }

// ---- CWtSysParamEditDlg -------------------------------------------------------------

CWtSysParamEditDlg::CWtSysParamEditDlg(int nKind, int nIndex, const QString& sName,
                                       const QString& sValue, CKvDatabase* pDb, CWtParams* pParams,
                                       QWidget* parent)
    : CKvPosDlg(IDD_WT_SYSPARAM_EDIT, parent),
      m_nKind(nKind),
      m_nIndex(nIndex),
      m_sName(sName),
      m_sValue(sValue),
      m_pDb(pDb),
      m_pParams(pParams) {
  setWindowTitle(QStringLiteral("修改系统参数"));
  m_pName = new QLineEdit(this);
  m_pName->setReadOnly(true);
  KvSetCtrlId(m_pName, IDC_WT_PARAM_NAME);
  m_pValue = new CKvEdit(this);
  KvSetCtrlId(m_pValue, IDC_WT_PARAM_VALUE);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&S.确认"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("参数名："), this));
  layout->addWidget(m_pName);
  layout->addWidget(new QLabel(QStringLiteral("参数值："), this));
  layout->addWidget(m_pValue);
  layout->addLayout(buttons);
  m_pName->setMinimumWidth(360);
}

bool CWtSysParamEditDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  // The mask follows the parameter's kind; a kind that is neither integer nor double gets the text
  // mask.
  if (m_nKind == WT_PARAM_INT)
    m_pValue->SetInputMask(QStringLiteral("STRING 0123456789-"), 8, -1);
  else if (m_nKind == WT_PARAM_DOUBLE)
    m_pValue->SetInputMask(QStringLiteral("NUMBER"), 8, -1);
  else
    m_pValue->SetInputMask(QStringLiteral("MDBSTRING"), 200, -1);
  // Fills the edits through DoDataExchange. It must come before selectAll, which marks only text
  // already there, so that the first key typed replaces the old value.
  UpdateData(false);
  m_pValue->setFocus();
  m_pValue->selectAll();
  return true;
}

// Only the value travels both ways; the name is written to the window and never read back.
void CWtSysParamEditDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_sValue = m_pValue->text();
  } else {
    m_pName->setText(m_sName);
    m_pValue->setText(m_sValue);
  }
}

bool CWtSysParamEditDlg::CheckAndApply() {
  CWtParamEditor editor(m_pDb, m_pParams);
  editor.m_bShowWait = true;
  // The text comes from m_sValue, not from the edit, so DoDataExchange(true) must have run before.
  // After a refusal the focus returns to the value for another try.
  const bool done = editor.CheckAndApply(m_nKind, m_nIndex, m_sValue);
  if (!done) m_pValue->setFocus();
  return done;
}

// ---- CWtSysParamDlg ---------------------------------------------------------------

CWtSysParamDlg::CWtSysParamDlg(CKvDatabase* pDb, CWtParams* pParams, QWidget* parent)
    : CKvDlg(IDD_WT_SYSPARAM, parent), m_pDb(pDb), m_pParams(pParams) {
  setWindowTitle(QStringLiteral("系统参数表"));
  m_pList = new CWtSysParamList(this, pDb);
  KvSetCtrlId(m_pList, IDC_WT_PARAM_LIST);

  // The modify button carries IDOK, so pressing it arrives at CheckAndApply, which starts the edit
  // and returns false to keep the list open.
  QPushButton* modify = CreateButton(IDOK, QStringLiteral("&M.修改"));
  QPushButton* close = CreateButton(IDCANCEL, QStringLiteral("&X.关闭"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(modify);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pList);
  layout->addLayout(buttons);
  resize(640, 360);
  SetDefaultId(IDOK);
}

bool CWtSysParamDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pList->InitList();
  m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // The columns have to exist before Refill adds rows of two texts to them.
  m_pList->InsertColumns({450, 120}, {QStringLiteral("参数名"), QStringLiteral("参数值")});
  Refill();
  return true;
}

bool CWtSysParamDlg::CheckAndApply() {
  OnModifyItem();
  return false;
}

void CWtSysParamDlg::Refill() {
  // Defaults go in first, so a load that is skipped for want of an open database leaves them in
  // place, not the values of an earlier load.
  m_pParams->SetDefaults();
  // Unreadable values show their defaults, after the engine's message.
  KvRunGuarded(QString(), [&] {
    if (m_pDb && m_pDb->IsOpen()) m_pParams->Load(m_pDb);
  });
  // Stands outside the guarded call, so the list is rebuilt after a failed load as well.
  m_pList->SetRows(WtParamRows(*m_pParams));
}

void CWtSysParamDlg::OnModifyItem() {
  if (m_pList->GetSelectedCount() != 1) return;
  // The row number is noted before Refill, which deletes the items and the selection with them.
  const int row = m_pList->GetFirstSelectedItem();
  Refill();
  const QList<WtParamRow>& rows = m_pList->Rows();
  // The reloaded list may be shorter than the one the number came from: with 4 rows, number 4 is
  // already past the end.
  if (row >= rows.size()) return;
  // A copy, because `rows` refers to the list's own array, which the Refill after OK replaces.
  const WtParamRow item = rows[row];
  CWtSysParamEditDlg dlg(item.kind, item.index, item.name, item.value, m_pDb, m_pParams, this);
  const int result = RunEditDialog(dlg);
  // Refill rebuilt the rows: the row is selected again either way.
  if (result == IDOK) Refill();
  m_pList->SelectOnly(row);
}

int CWtSysParamDlg::RunEditDialog(CWtSysParamEditDlg& dlg) { return dlg.DoModal(); }

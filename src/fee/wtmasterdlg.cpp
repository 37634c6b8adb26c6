/*
 * Shows the categories, charging units and customers as lists in a dialog that either maintains
 * the rows or picks one, with the edit dialogs for categories and units. A list command checks
 * that it is enabled and passes the row's code to the dialog, which opens an edit dialog or
 * deletes through the table class. The list does not change its rows itself: the commit's change
 * notice marks it stale, and Settle reads it again, either at once when called or from a queued
 * timer. Rows are found again by the code in column 0, since positions may shift with each refill.
 */
#include "fee/wtmasterdlg.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "fee/wtdatatype.h"
#include "fee/wtkheditdlg.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmenus.h"
#include "ui/kvedit.h"
#include "util/numbertext.h"

namespace {

// Runs a read of a list or a dialog's start; a failure is shown with the
// engine's message and the list or field stays as it was.
template <typename F>
bool ShowingFailure(F&& read) {
  return KvRunGuarded(QString(), std::forward<F>(read));
}

// Lays out one edit dialog: a label and a field per row (with an optional
// text after it), then the two buttons.
QGridLayout* EditGrid(QDialog* dlg) {
  // The box layout becomes the dialog's own layout, with the grid as its first part. The
  // constructors below cast layout() back to a box layout to add the buttons under the grid, so
  // this has to run before AddButtons.
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(dlg);
  layout->addLayout(grid);
  return grid;
}

void AddButtons(CKvDlg* dlg, QVBoxLayout* layout) {
  QPushButton* ok = dlg->CreateButton(IDOK, QStringLiteral("&S.确认"));
  QPushButton* cancel = dlg->CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
}

// The repeated new entry of a list: the edit dialog comes back after each
// accepted entry, starting with the previous entry's values but the code,
// until it is cancelled.
template <typename EditDlg, typename Rec>
void RunNewEntries(CWtMasterDlg* owner, const QString& sCode) {
  // Empty for the first entry only, so the first dialog starts from its own defaults and each
  // later one from the record accepted before it.
  std::optional<Rec> previous;
  for (;;) {
    EditDlg dlg(WT_EDIT_NEW, sCode, owner->m_pDb, nullptr);
    // Copies the previous code too. This has to come before the dialog runs: in the category and
    // unit dialogs, OnInitDialog then puts the next free code over it and leaves the other values.
    if (previous) dlg.m_rec = *previous;
    if (owner->RunEditDialog(&dlg) != IDOK) return;
    previous = dlg.m_rec;
    // Refills now instead of waiting for the timer, because the new row can be selected only once
    // it is in the list. After a cancel the last accepted entry therefore stays selected.
    owner->GetList()->Settle();
    owner->GetList()->ClearSelection();
    owner->GetList()->SelectItemByText(dlg.m_rec.m_sKno, false);
  }
}

}  // namespace

// ============================================================================
// Lists
// ============================================================================

CWtMasterList::CWtMasterList(CWtMasterDlg* pDlg, int nMode, const QString& sCode, CKvDatabase* pDb)
    : CKvListCtrl(pDlg), m_nMode(nMode), m_sCode(sCode), m_pDb(pDb), m_pDlg(pDlg) {
  // Any number of notices before the next refill cost one refill: the first sets m_bStale and
  // queues the timer, the others return early. The refill is put off to the event loop, so it does
  // not run inside the code that sent the notice. With the list as its context object, the queued
  // call is dropped if the list is destroyed first.
  m_changes = CKvChangeSubscription([this](const KvChangeNotice& notice) {
    if (!notice.IsAbout(m_pDb) || !notice.Touches(TableName()) || m_bStale) return;
    m_bStale = true;
    QTimer::singleShot(0, this, [this] { Settle(); });
  });
}

// Does nothing unless a notice has marked the list stale, so it may be called freely, and a timer
// that fires after a direct call finds no work left. The selected row is remembered by code
// because an insert or a deletion above it would move its position.
void CWtMasterList::Settle() {
  if (!m_bStale) return;
  // Cleared before the refill, so that a change reported while the rows are being read marks the
  // list stale again instead of being lost.
  m_bStale = false;
  const int at = GetFirstSelectedItem();
  const QString code = at >= 0 ? GetItemText(at, 0) : QString();
  Refill();
  if (!code.isEmpty()) SelectItemByText(code, false);
}

void CWtMasterList::PrepareContextMenu(QMenu* pPopup) {
  KvRemoveMenuEntries(pPopup, {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL});
}

QString CWtMasterList::GetClipboardName() { return m_pDb ? m_pDb->GetName() : QString(); }

bool CWtMasterList::IsCommandAllowed(int nID) {
  // The right was looked up once, when the dialog was constructed, and holds for as long as the
  // dialog lives. The selection count is taken afresh on each call.
  return WtMasterCommandAllowed(nID, m_nMode, m_pDlg->m_bRight, GetSelectedCount());
}

void CWtMasterList::OnOpenItem() {
  if (!IsCommandEnabled(ID_OPEN_ITEM)) return;
  // Opening a row ends a picking dialog as its OK button would; in a maintaining list it edits the
  // row, and OnModifyItem then makes its own check of the modify command.
  if (m_nMode == WT_LIST_PICK)
    m_pDlg->OnOK();
  else
    OnModifyItem();
}

void CWtMasterList::OnNewItem() {
  if (!IsCommandEnabled(ID_NEW_ITEM)) return;
  const int first = GetFirstSelectedItem();
  // The selected row's code goes along as the starting code, or an empty one when no row is
  // selected.
  m_pDlg->NewRows(first >= 0 ? GetItemText(first, 0) : QString());
}

void CWtMasterList::OnModifyItem() {
  if (!IsCommandEnabled(ID_MODIFY_ITEM)) return;
  m_pDlg->ModifyRow(GetItemText(GetFirstSelectedItem(), 0));
}

void CWtMasterList::OnDeleteItem() {
  if (!IsCommandEnabled(ID_DELETE_ITEM)) return;
  // Taken before the deletion, since the refill discards the selection and the place is needed
  // afterwards.
  const int at = GetFirstSelectedItem();
  m_pDlg->DeleteRow(GetItemText(at, 0));  // a refusal goes to the error edge
  Settle();  // the deletion's commit asked for the refill
  // The row that moved into the place, else the new last one.
  const int n = GetItemCount();
  // With three rows and the last one deleted, at is 2 and n is 2, so row 1 is selected; with the
  // first one deleted, row 0 is selected again. An emptied list selects nothing.
  if (n > 0) SelectOnly(std::min(at, n - 1));
}

void CWtKhlbList::GetIconIds(QList<int>& ids) { ids = {IDI_WT_CATEGORY}; }

// Clearing the rows also loses the selection, so a caller that wants to keep it has to note the
// code first, as Settle does. The new rows are collected and handed over in one call. The other
// two lists refill in the same way.
void CWtKhlbList::Refill() {
  DeleteAllItems();
  CWtKhlbArray rows;
  ShowingFailure([&] { CWtKhlbTable(m_pDb).LoadAll(rows); });
  std::vector<CKvListModel::Row> items;
  for (const CWtKhlbRec& rec : rows) items.push_back({WtCategoryRowTexts(rec), 0, false});
  SetRows(std::move(items));
}

void CWtSfdwList::GetIconIds(QList<int>& ids) { ids = {IDI_WT_UNIT}; }

void CWtSfdwList::Refill() {
  DeleteAllItems();
  CWtSfdwArray rows;
  ShowingFailure([&] { CWtSfdwTable(m_pDb).LoadAll(rows); });
  std::vector<CKvListModel::Row> items;
  for (const CWtSfdwRec& rec : rows) items.push_back({WtUnitRowTexts(rec), 0, false});
  SetRows(std::move(items));
}

void CWtKhList::GetIconIds(QList<int>& ids) {
  // The order matters: Refill gives each row the image number from WtCustomerImage, which has to
  // agree with the positions here.
  ids = {IDI_WT_CUSTOMER, IDI_WT_CUSTOMER_STOPPED, IDI_WT_CUSTOMER_CLOSED};
}

void CWtKhList::Refill() {
  DeleteAllItems();
  CWtKhArray rows;
  ShowingFailure([&] { CWtKhTable(m_pDb).LoadList(rows, QString(), QStringLiteral("Order By KNO")); });
  std::vector<CKvListModel::Row> items;
  items.reserve(rows.size());
  for (const CWtKhRec& rec : rows) items.push_back({WtCustomerRowTexts(rec), WtCustomerImage(rec), false});
  SetRows(std::move(items));
}

// ============================================================================
// List dialogs
// ============================================================================

CWtMasterDlg::CWtMasterDlg(int nIDTemplate, const QString& sTitle, const char* rightCode, int nMode,
                           const QString& sCode, CKvDatabase* pDb, QWidget* parent)
    : CKvDlg(nIDTemplate, parent),
      m_nMode(nMode),
      m_sCode(sCode),
      m_pDb(pDb),
      m_bRight(HasModuleRight(WT_MODULE_ID, QString::fromLatin1(rightCode))) {
  setWindowTitle(sTitle);
}

void CWtMasterDlg::Build(CWtMasterList* pList, int nListId, const QList<int>& widths, const QStringList& titles,
                         QSize size) {
  // Widths and titles are only kept here; the columns are inserted in OnInitDialog, after
  // InitList. Each derived constructor has to call this, because the later methods use m_pList and
  // m_pOk without a check.
  m_pList = pList;
  m_widths = widths;
  m_titles = titles;
  KvSetCtrlId(m_pList, nListId);
  const bool pick = m_nMode == WT_LIST_PICK;
  m_pOk = CreateButton(IDOK, pick ? QStringLiteral("&S.确认") : QStringLiteral("&M.修改"));
  QPushButton* cancel = CreateButton(IDCANCEL, pick ? QStringLiteral("&X.取消") : QStringLiteral("&X.关闭"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_pOk);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pList, 1);
  layout->addLayout(buttons);
  resize(size);
  // Enter outside the list presses OK; in the list it opens the row.
  SetDefaultId(IDOK);
}

bool CWtMasterDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pList->InitList();
  m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pList->InsertColumns(m_widths, m_titles);
  m_pList->Refill();
  // The row that looks current is the one OK takes: in pick mode, without a
  // row of the code, the first row is selected. The lists that maintain rows
  // delete the selected row without a question, so there no row is current
  // or selected until the user moves to one (the list's own rule).
  if (m_pList->SelectItemByText(m_sCode, false) < 0 && m_nMode == WT_LIST_PICK) m_pList->SelectOnly(0);
  m_pList->setFocus();
  // Runs once now and then at each idle, so that OK follows the selection and the command state
  // without a signal for every cause. The button is touched only when its state really changes.
  auto updateOk = [this] {
    if (const bool can = CanApply(); m_pOk->isEnabled() != can) m_pOk->setEnabled(can);
  };
  updateOk();
  connect(CKvIdle::Instance(), &CKvIdle::idle, this, updateOk);
  return true;
}

bool CWtMasterDlg::CanApply() const {
  // Both modes work on a single row, so no selection and a multiple selection alike disable OK.
  if (m_pList->GetSelectedCount() != 1) return false;
  return m_pList->IsCommandEnabled(m_nMode == WT_LIST_PICK ? ID_OPEN_ITEM : ID_MODIFY_ITEM);
}

bool CWtMasterDlg::CheckAndApply() {
  // In a maintaining list OK means modify. Returning false even after a successful edit keeps the
  // list open for the next row.
  if (m_nMode != WT_LIST_PICK) {
    m_pList->OnModifyItem();
    return false;
  }
  // Checked again because the button's state is refreshed only at idle and may lag behind the
  // selection.
  if (!CanApply()) return false;
  const QString code = m_pList->GetItemText(m_pList->GetFirstSelectedItem(), 0);
  m_sCode = code;
  return LoadPicked(code);
}

int CWtMasterDlg::RunEditDialog(CKvDlg* pDlg) { return pDlg->DoModal(); }

void CWtMasterDlg::ShowSaved(const QString& sCode) {
  m_pList->Settle();  // the edit's commit asked for the refill
  // Drops the selection Settle restored, then selects by the code as saved. If an edit changed
  // code 3 to 5, the row is found under 5, which the list holds only after the refill.
  m_pList->ClearSelection();
  m_pList->SelectItemByText(sCode, false);
}

// ---- Categories -----------------------------------------------------------------

CWtKhlbDlg::CWtKhlbDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent)
    : CWtMasterDlg(IDD_WT_CATEGORIES, QStringLiteral("客户类别"), "03", nMode, sCode, pDb, parent) {
  m_rec.m_sKno = sCode;
  QList<int> widths;
  const QStringList titles = WtCategoryColumns(&widths);
  Build(new CWtKhlbList(this, nMode, sCode, pDb), IDC_WT_CATEGORY_LIST, widths, titles, QSize(420, 280));
}

void CWtKhlbDlg::NewRows(const QString& sCode) { RunNewEntries<CWtKhlbEditDlg, CWtKhlbRec>(this, sCode); }

void CWtKhlbDlg::ModifyRow(const QString& sCode) {
  CWtKhlbEditDlg dlg(WT_EDIT_MODIFY, sCode, m_pDb, nullptr);
  if (RunEditDialog(&dlg) == IDOK) ShowSaved(dlg.m_rec.m_sKno);
}

void CWtKhlbDlg::DeleteRow(const QString& sCode) { CWtKhlbTable(m_pDb).Delete(sCode); }

bool CWtKhlbDlg::LoadPicked(const QString& sCode) {
  m_rec.m_sKno = sCode;
  // The record read is thrown away: the load only confirms that the row can still be read. A
  // picked category leaves nothing but its code in m_rec, so a caller that needs the name or fee
  // has to load it. Units work alike.
  CWtKhlbRec scratch;
  return CWtKhlbTable(m_pDb).Load(sCode, &scratch);
}

// ---- Charging units -------------------------------------------------------------

CWtSfdwDlg::CWtSfdwDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent)
    : CWtMasterDlg(IDD_WT_UNITS, QStringLiteral("收费单位"), "02", nMode, sCode, pDb, parent) {
  m_rec.m_sKno = sCode;
  QList<int> widths;
  const QStringList titles = WtUnitColumns(&widths);
  Build(new CWtSfdwList(this, nMode, sCode, pDb), IDC_WT_UNIT_LIST, widths, titles, QSize(420, 280));
}

void CWtSfdwDlg::NewRows(const QString& sCode) { RunNewEntries<CWtSfdwEditDlg, CWtSfdwRec>(this, sCode); }

void CWtSfdwDlg::ModifyRow(const QString& sCode) {
  CWtSfdwEditDlg dlg(WT_EDIT_MODIFY, sCode, m_pDb, nullptr);
  if (RunEditDialog(&dlg) == IDOK) ShowSaved(dlg.m_rec.m_sKno);
}

void CWtSfdwDlg::DeleteRow(const QString& sCode) { CWtSfdwTable(m_pDb).Delete(sCode); }

bool CWtSfdwDlg::LoadPicked(const QString& sCode) {
  m_rec.m_sKno = sCode;
  CWtSfdwRec scratch;
  return CWtSfdwTable(m_pDb).Load(sCode, &scratch);
}

// ---- Customers ------------------------------------------------------------------

CWtKhDlg::CWtKhDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent)
    : CWtMasterDlg(IDD_WT_CUSTOMERS, QStringLiteral("客户目录"), "04", nMode, sCode, pDb, parent) {
  m_rec.m_sKno = sCode;
  QList<int> widths;
  const QStringList titles = WtCustomerColumns(&widths);
  Build(new CWtKhList(this, nMode, sCode, pDb), IDC_WT_CUSTOMER_LIST, widths, titles, QSize(640, 440));
}

void CWtKhDlg::NewRows(const QString& sCode) { RunNewEntries<CWtKhEditDlg, CWtKhRec>(this, sCode); }

void CWtKhDlg::ModifyRow(const QString& sCode) {
  CWtKhEditDlg dlg(WT_EDIT_MODIFY, sCode, m_pDb, nullptr);
  const int result = RunEditDialog(&dlg);
  if (result == IDOK)
    ShowSaved(dlg.m_rec.m_sKno);
  else if (dlg.m_bGone)
    m_pList->Refill();  // the list shows the rows as stored
}

void CWtKhDlg::DeleteRow(const QString& sCode) { CWtKhTable(m_pDb).Delete(sCode); }

bool CWtKhDlg::LoadPicked(const QString& sCode) {
  m_rec.m_sKno = sCode;
  // Unlike the other two dialogs, this one loads the whole record into m_rec, because PickCustomer
  // hands it to its caller.
  return CWtKhTable(m_pDb).Load(sCode, &m_rec);
}

bool CWtKhDlg::PickCustomer(CKvDatabase* pDb, const QString& sCode, CWtKhRec* pOut, QWidget* parent) {
  CWtKhDlg dlg(WT_LIST_PICK, sCode, pDb, parent);
  // After a cancel *pOut is left untouched. A caller that only wants to know whether a customer
  // was chosen may pass null.
  if (dlg.DoModal() != IDOK) return false;
  if (pOut) *pOut = dlg.m_rec;
  return true;
}

// ============================================================================
// Edit dialogs
// ============================================================================

CWtKhlbEditDlg::CWtKhlbEditDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent)
    : CKvPosDlg(IDD_WT_CATEGORY_EDIT, parent), m_nMode(nMode), m_pDb(pDb) {
  // m_oldRec keeps the code the dialog was opened with, while m_rec takes what the user types.
  // CheckAndApply needs both, as the code itself can be edited.
  m_oldRec.m_sKno = sCode;
  m_rec.m_sKno = sCode;
  m_pCode = new CKvEdit(this);
  KvSetCtrlId(m_pCode, IDC_WT_CATEGORY_CODE);
  m_pName = new CKvEdit(this);
  KvSetCtrlId(m_pName, IDC_WT_CATEGORY_NAME);
  m_pFee = new CKvEdit(this);
  KvSetCtrlId(m_pFee, IDC_WT_CATEGORY_FEE);
  QGridLayout* grid = EditGrid(this);
  grid->addWidget(new QLabel(QStringLiteral("代    码："), this), 0, 0);
  grid->addWidget(m_pCode, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("名    称："), this), 1, 0);
  grid->addWidget(m_pName, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("月 收 费："), this), 2, 0);
  grid->addWidget(m_pFee, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("元"), this), 2, 2);
  AddButtons(this, static_cast<QVBoxLayout*>(layout()));
  m_pName->setMinimumWidth(240);
}

bool CWtKhlbEditDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  m_pCode->SetInputMask(QStringLiteral("STRING DIGIT"), 1, -1);
  m_pName->SetInputMask(QStringLiteral("MDBSTRING"), 20, -1);
  m_pFee->SetInputMask(QStringLiteral("NUMBER"), 10, 4);
  CWtKhlbTable table(m_pDb);
  if (m_nMode == WT_EDIT_NEW) {
    setWindowTitle(QStringLiteral("新增客户类别"));
    // Replaces only the code, so values copied from a previous entry stay. If the read fails, the
    // code already in m_rec is shown.
    ShowingFailure([&] { m_rec.m_sKno = table.GetNextCode(); });
  } else {
    setWindowTitle(QStringLiteral("修改客户类别"));
    // When the row cannot be found, m_rec keeps the given code and its initial values.
    if (table.Load(m_oldRec.m_sKno, &m_oldRec)) m_rec = m_oldRec;
  }
  UpdateData(false);
  m_pCode->setFocus();
  m_pCode->selectAll();
  return true;
}

// Saving copies the fields to m_rec, otherwise m_rec fills the fields. CheckAndApply works on
// m_rec and does not read the fields, so the saving exchange has to run before it.
void CWtKhlbEditDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_rec.m_sKno = m_pCode->text();
    m_rec.m_sNa = m_pName->text();
    m_rec.m_dDsm = TextToDouble(m_pFee->text());
  } else {
    m_pCode->setText(m_rec.m_sKno);
    m_pName->setText(m_rec.m_sNa);
    m_pFee->setText(NumberToText(m_rec.m_dDsm));
  }
}

bool CWtKhlbEditDlg::CheckAndApply() {
  // Returns WT_EDIT_DONE or the field to correct. In the second case the dialog stays open with
  // that field focused and its text selected for retyping; a result other than name or fee leads
  // to the code field.
  const int field = WtApplyCategoryEdit(m_pDb, m_nMode, m_oldRec.m_sKno, m_rec);
  if (field == WT_EDIT_DONE) return true;
  m_pCode->setText(m_rec.m_sKno);
  CKvEdit* edit = field == WT_FIELD_NAME ? m_pName : field == WT_FIELD_FEE ? m_pFee : m_pCode;
  edit->setFocus();
  edit->selectAll();
  return false;
}

CWtSfdwEditDlg::CWtSfdwEditDlg(int nMode, const QString& sCode, CKvDatabase* pDb, QWidget* parent)
    : CKvPosDlg(IDD_WT_UNIT_EDIT, parent), m_nMode(nMode), m_pDb(pDb) {
  m_oldRec.m_sKno = sCode;
  m_rec.m_sKno = sCode;
  m_pCode = new CKvEdit(this);
  KvSetCtrlId(m_pCode, IDC_WT_UNIT_CODE);
  m_pName = new CKvEdit(this);
  KvSetCtrlId(m_pName, IDC_WT_UNIT_NAME);
  QGridLayout* grid = EditGrid(this);
  grid->addWidget(new QLabel(QStringLiteral("代    码："), this), 0, 0);
  grid->addWidget(m_pCode, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("名    称："), this), 1, 0);
  grid->addWidget(m_pName, 1, 1);
  AddButtons(this, static_cast<QVBoxLayout*>(layout()));
  m_pName->setMinimumWidth(240);
}

bool CWtSfdwEditDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  // The configured code length is used three times, for this mask, for the next free code and for
  // the check in CheckAndApply. All three have to read the same parameter, or a proposed code
  // could fail the check.
  m_pCode->SetInputMask(QStringLiteral("STRING DIGIT"), GetWtIntParam(WT_UNIT_CODE_LEN), -1);
  m_pName->SetInputMask(QStringLiteral("MDBSTRING"), 50, -1);
  CWtSfdwTable table(m_pDb);
  if (m_nMode == WT_EDIT_NEW) {
    setWindowTitle(QStringLiteral("新增收费单位"));
    ShowingFailure([&] { m_rec.m_sKno = table.GetNextCode(GetWtIntParam(WT_UNIT_CODE_LEN)); });
  } else {
    setWindowTitle(QStringLiteral("修改收费单位"));
    if (table.Load(m_oldRec.m_sKno, &m_oldRec)) m_rec = m_oldRec;
  }
  UpdateData(false);
  m_pCode->setFocus();
  m_pCode->selectAll();
  return true;
}

void CWtSfdwEditDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_rec.m_sKno = m_pCode->text();
    m_rec.m_sNa = m_pName->text();
  } else {
    m_pCode->setText(m_rec.m_sKno);
    m_pName->setText(m_rec.m_sNa);
  }
}

bool CWtSfdwEditDlg::CheckAndApply() {
  // Works as in the category dialog, with the code length as a further argument; a result other
  // than the name field leads to the code.
  const int field = WtApplyUnitEdit(m_pDb, m_nMode, m_oldRec.m_sKno, GetWtIntParam(WT_UNIT_CODE_LEN), m_rec);
  if (field == WT_EDIT_DONE) return true;
  m_pCode->setText(m_rec.m_sKno);
  CKvEdit* edit = field == WT_FIELD_NAME ? m_pName : m_pCode;
  edit->setFocus();
  edit->selectAll();
  return false;
}

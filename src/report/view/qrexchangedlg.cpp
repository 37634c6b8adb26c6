/*
 * Moves reports between the yearly data file and an exchange file, in one of two modes. In export,
 * items opened in the tree become list rows, which are copied into a scratch database and written
 * to the chosen file. In load, the chosen file is unpacked into a scratch database, its reports
 * fill the list, and a plan built from the rows and the unit name decides what is loaded. Tree and
 * list point at each other and keep their selections in step. In load mode the tree is drawn from
 * the plan, so changes to rows or unit name are followed by a refill.
 */
#include "report/view/qrexchangedlg.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "data/syscsrecord.h"
#include "framework/kvcmdtarget.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmenus.h"
#include "framework/kvmessagebox.h"
#include "report/data/qrpassword.h"
#include "res/kvresid.h"
#include "ui/kvedit.h"
#include "ui/kvwaitsplash.h"
#include "util/kvpathname.h"
#include "util/textfuncs.h"

namespace {

constexpr int kUnitNameLimit = 40;
const QString kFileCaption = QStringLiteral("报表数据文件");
const QString kUnitCaption = QStringLiteral("上报表单位名称");

// The in-place editor of a reporting number: Enter takes the text, Escape
// drops it, leaving the field takes it.
class LabelEditor : public QLineEdit {
 public:
  LabelEditor(QWidget* parent, std::function<void(bool)> finish) : QLineEdit(parent), m_finish(std::move(finish)) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
      // Accepted here so that Enter and Escape do not travel on to the dialog, where they would
      // press its default button or close it.
      e->accept();
      m_finish(e->key() != Qt::Key_Escape);
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    m_finish(true);
  }

 private:
  std::function<void(bool)> m_finish;
};

}  // namespace

// ==== Tree ========================================================================================

CQrExChangeTree::CQrExChangeTree(CKvqrExchangeDlg* pDlg, QWidget* parent) : CKvqrTree(parent), m_pDlg(pDlg) {
  m_bEnterOpens = false;  // Enter belongs to the dialog
}

QString CQrExChangeTree::CurrentOperatorNo() {
  // The dialog's hook, when set, replaces the base class's answer, and IsCommandAllowed judges by
  // the operator it names.
  return m_pDlg && m_pDlg->m_operatorNo ? m_pDlg->m_operatorNo() : CKvqrTree::CurrentOperatorNo();
}

void CQrExChangeTree::PrepareContextMenu(QMenu* pPopup) {
  QAction* cut = nullptr;
  // The cut entry marks the place for the refresh entry, so it is found and used before the
  // removal below takes it out of the menu.
  for (QAction* a : pPopup->actions())
    if (KvActionId(a) == ID_EDIT_CUT) cut = a;
  KvInsertMenuEntry(pPopup, cut, ID_TREE_REFRESH, QStringLiteral("刷新"));
  KvRemoveMenuEntries(pPopup, {ID_NEW_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE});
  if (m_nMode == CKvqrExchangeDlg::kExport) {
    for (QAction* a : pPopup->actions())
      if (KvActionId(a) == ID_OPEN_ITEM) a->setText(QStringLiteral("此表导出(&o)\tCtrl+O"));
  } else {
    KvRemoveMenuEntries(pPopup, {ID_OPEN_ITEM});
    // In load mode the entry left at the top goes as well. The emptiness test is needed because
    // first() must not be called on an empty list.
    if (!pPopup->actions().isEmpty()) pPopup->removeAction(pPopup->actions().first());
  }
}

bool CQrExChangeTree::IsCommandAllowed(int nID) {
  // Answered ahead of the operator test, so these three stay available to operator 101, who is
  // refused everything else here.
  if (nID == ID_CALCULATOR || nID == ID_TREE_REFRESH || nID == ID_HELP) return true;
  if (CurrentOperatorNo() == QStringLiteral("101")) return false;
  switch (nID) {
    case ID_NEW_ITEM:
    case ID_DELETE_ITEM:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE: return false;
    case ID_OPEN_ITEM:
    case ID_MODIFY_ITEM: {
      QStringList path;
      // Opening or modifying an item here means adding it to the export list, so it needs export
      // mode and a selected item with a path.
      return m_nMode == CKvqrExchangeDlg::kExport && GetItemPath(path) > 0;
    }
    default: return true;
  }
}

void CQrExChangeTree::OnOpenItem() {
  // OnModifyItem also ends up here, so both commands must be enabled whichever of them was given.
  if (!IsCommandEnabled(ID_OPEN_ITEM) || !IsCommandEnabled(ID_MODIFY_ITEM) || !m_pList) return;
  QStringList path;
  if (GetItemPath(path) < 1) return;
  int no = 0;
  QString subNo;
  ParseItemPath(path, &no, &subNo);
  KvRunGuarded(QString(), [&] { m_pList->AddReport(no, subNo); }, this);
}

void CQrExChangeTree::OnModifyItem() { OnOpenItem(); }

void CQrExChangeTree::Refill() {
  // Export shows the base class's tree of the data file; load shows only the tables named in the
  // plan's existing keys.
  if (m_nMode == CKvqrExchangeDlg::kExport) {
    CKvqrTree::Refill();
    return;
  }
  // Greying the tree while it fills moves the keyboard on to the next field
  // of the dialog: the tree takes it back when it had it (a load chosen
  // with the keyboard in the tree). The dialog's own field is asked, so
  // this holds while the dialog is not the active window too.
  const bool hadKeyboard = window()->focusWidget() == this;
  setEnabled(false);
  DeleteAllItems();
  QStandardItem* root = InsertItem(QStringLiteral("我的报表"), nullptr, 0, 0);
  expand(root->index());
  if (m_pList && m_pDatabase && m_pDatabase->IsOpen()) {
    KvRunGuarded(QString(), [&] {
      const KvqrLoadPlan plan = m_pList->BuildLoadPlan();
      FillFromKeys(-1, QString(), plan.existing, root);
    }, this);
  }
  SelectStoredPath(false);
  setEnabled(true);
  if (hadKeyboard) setFocus(Qt::OtherFocusReason);
}

// Builds one level of the tree and calls itself for each item it adds. A negative nNo collects the
// master tables, whose sub number is empty; otherwise it collects the direct children of sSubNo
// within table nNo. A sub table whose parent is not in keys does not appear, because only an added
// item starts the next level.
void CQrExChangeTree::FillFromKeys(int nNo, const QString& sSubNo, const CKvqrTableKeyArray& keys,
                                   QStandardItem* parent) {
  // The closing backslash keeps neighbours apart: the prefix "1\" matches "1\2" but not "10\2".
  const QString prefix = sSubNo.isEmpty() ? QString() : sSubNo + u'\\';
  for (const CKvqrTableKey& k : keys) {
    QStandardItem* item = nullptr;
    if (nNo < 0) {
      if (!k.sSubNo.isEmpty()) continue;
      item = InsertItem(QStringLiteral("(%1)%2").arg(k.nNo).arg(k.sNa), parent, 1, 1);
      FillFromKeys(k.nNo, QString(), keys, item);
    } else {
      if (k.nNo != nNo || k.sSubNo.isEmpty() || !k.sSubNo.startsWith(prefix)) continue;
      const QString rest = k.sSubNo.mid(prefix.size());
      // Only direct children pass. For a master the prefix is empty, so "1" is added while "1\2"
      // is left for the call that handles "1"; there the prefix is "1\" and the rest is "2".
      if (rest.isEmpty() || rest.contains(u'\\')) continue;
      item = InsertItem(QStringLiteral("(%1)%2").arg(rest, k.sNa), parent, 3, 3);
      FillFromKeys(nNo, k.sSubNo, keys, item);
    }
  }
  expand(parent->index());
}

void CQrExChangeTree::OnSelChanged() {
  if (!m_pList) return;
  QStringList path;
  if (GetItemPath(path) < 1) return;
  int no = 0;
  QString subNo;
  ParseItemPath(path, &no, &subNo);
  const QString text = QrExchangeSourcePath(no, subNo);
  // The tree item is matched with the source number when exporting, but with the reporting number
  // when loading, since that is where the report will go.
  const int column = m_nMode == CKvqrExchangeDlg::kExport ? 1 : 0;
  for (int row = 0; row < m_pList->GetItemCount(); ++row) {
    if (m_pList->GetItemText(row, column) != text) continue;
    // A row that is already the sole selection is left alone. Selecting it again could call
    // OnItemChanged, which selects in the tree, and the two would keep answering each other.
    if (!(m_pList->GetFirstSelectedItem() == row && m_pList->GetSelectedCount() == 1)) m_pList->SelectOnly(row);
    return;
  }
}

// ==== List ========================================================================================

CKvqrExchangeList::CKvqrExchangeList(CKvqrExchangeDlg* pDlg, QWidget* parent) : CKvListCtrl(parent), m_pDlg(pDlg) {
  connect(this, &CKvListCtrl::itemChanged, this, [this](int row) { OnItemChanged(row); });
}

void CKvqrExchangeList::PrepareContextMenu(QMenu* pPopup) {
  KvRemoveMenuEntries(pPopup, {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL, ID_NEW_ITEM, ID_OPEN_ITEM});
  for (QAction* a : pPopup->actions())
    if (KvActionId(a) == ID_MODIFY_ITEM) a->setText(QStringLiteral("编辑上报表号(&M)\tCtrl+M"));
}

bool CKvqrExchangeList::IsCommandAllowed(int nID) {
  switch (nID) {
    case ID_NEW_ITEM:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_SELECT_ALL: return false;
    default: return true;
  }
}

void CKvqrExchangeList::GetIconIds(QList<int>& ids) { ids = {625, 700}; }

void CKvqrExchangeList::OnOpenItem() { OnModifyItem(); }

void CKvqrExchangeList::OnModifyItem() {
  if (!IsCommandEnabled(ID_OPEN_ITEM) || !IsCommandEnabled(ID_MODIFY_ITEM)) return;
  // With nothing selected the row is negative, and OnBeginLabelEdit refuses it.
  OnBeginLabelEdit(GetFirstSelectedItem());
}

bool CKvqrExchangeList::OnBeginLabelEdit(int row) {
  if (row < 0 || row >= GetItemCount() || !IsCommandEnabled(ID_MODIFY_ITEM)) return false;
  // An editor still open on another row is closed first and its text dropped, so there is one
  // editor at a time.
  FinishEditor(false);
  QTreeView* view = GetReportView();
  const QModelIndex index = GetModel()->index(row, 0);
  // Scrolling comes before visualRect below, which gives the cell's place for the current scroll
  // position. The editor is a child of the viewport, so it uses the same coordinates.
  view->scrollTo(index);
  m_nEditRow = row;
  m_pEditor = new LabelEditor(view->viewport(), [this](bool accept) { FinishEditor(accept); });
  m_pEditor->setText(GetItemText(row, 0));
  m_pEditor->setGeometry(view->visualRect(index));
  m_pEditor->selectAll();
  m_pEditor->show();
  m_pEditor->setFocus();
  return true;
}

void CKvqrExchangeList::FinishEditor(bool bAccept) {
  if (!m_pEditor) return;
  QLineEdit* editor = m_pEditor;
  const int row = m_nEditRow;
  // Cleared before hide(): hiding the focused editor makes it lose the focus, and its
  // focusOutEvent calls this method again with true. The null pointer ends that second call;
  // without it, a text dropped with Escape would be taken after all.
  m_pEditor = nullptr;
  m_nEditRow = -1;
  const QString text = editor->text();
  editor->hide();
  // The call may come from one of the editor's own event handlers, so it is deleted later, from
  // the event loop, and not while its code is still running.
  editor->deleteLater();
  if (bAccept) KvRunGuarded(QString(), [&] { OnEndLabelEdit(row, text); }, this);
  GetReportView()->setFocus();
}

// Checks and stores an edited reporting number. An invalid number is reported and an unchanged one
// ignored, both with false. Export only changes the cell; load also rechecks the rows and rebuilds
// the tree, because the number is the target of the load.
bool CKvqrExchangeList::OnEndLabelEdit(int row, const QString& text) {
  if (row < 0 || row >= GetItemCount()) return false;
  const QString blanks = QStringLiteral(" \n\t\r\n");
  const QString oldText = TrimChars(GetItemText(row, 0), blanks);
  // Both texts are trimmed before they are compared, so "5 " typed over "5" counts as unchanged.
  const QString newText = TrimChars(text, blanks);
  if (!QrIsValidReportNo(newText)) {
    KvMessageBox(QStringLiteral("上报表号中有非法字符！"), QString(), KVMB_OK | KVMB_ICONERROR, this);
    return false;
  }
  if (newText == oldText) return false;
  if (m_nMode == CKvqrExchangeDlg::kExport) {
    SetItemText(row, 0, newText);
    return true;
  }
  // Stored before the recheck, which reads the numbers back out of the list.
  SetItemText(row, 0, newText);
  // A master row's number decides whether the sub tables sent under it can
  // be loaded: every row is checked again.
  RecheckRows();
  // RecheckRows gives image 0 to a row that can be loaded and 1 to one that cannot.
  const bool loadable = GetModel()->Image(row) == 0;
  SelectOnly(row);
  if (m_pTree) {
    // Until this refill the tree still reflects the old number, so the path to the new one is
    // stored and selected only afterwards.
    m_pTree->Refill();
    if (loadable) {
      int no = 0;
      QString subNo;
      CKvqrTableKey::SplitTablePath(newText, &no, &subNo);
      CKvqrTree::BuildItemPath(m_pTree->m_arSelPath, no, subNo);
      m_pTree->SelectStoredPath(true);
    }
  }
  return true;
}

void CKvqrExchangeList::OnDeleteItem() {
  if (!IsCommandEnabled(ID_DELETE_ITEM)) return;
  const int row = GetFirstSelectedItem();
  if (row < 0) return;
  DeleteItem(row);
  if (m_nMode == CKvqrExchangeDlg::kLoad) {
    // Removing a master row can leave the sub tables sent under it without a parent, so the
    // remaining rows are checked again before the tree is rebuilt from them.
    RecheckRows();
    if (m_pTree) m_pTree->Refill();
  }
  const int n = GetItemCount();
  // The next row has moved up to the deleted index and is selected. After deleting row 2 of three
  // rows, counted from 0, n is 2 and the new last row, 1, is taken.
  if (n > 0) SelectRow(row < n ? row : n - 1);
}

void CKvqrExchangeList::SelectRow(int row) {
  EnsureVisible(row);
  SelectOnly(row);
}

void CKvqrExchangeList::OnItemChanged(int row) {
  // The signal is followed only for a row that is selected when it arrives; changes to other rows
  // must not move the tree.
  if (row < 0 || row >= GetItemCount() || !m_pTree || !IsItemSelected(row)) return;
  const QString text = GetItemText(row, m_nMode == CKvqrExchangeDlg::kExport ? 1 : 0);
  int no = 0;
  QString subNo;
  CKvqrTableKey::SplitTablePath(text, &no, &subNo);
  // Text that yields no table number leaves the tree's selection where it is.
  if (no < 0) return;
  QStringList path, current;
  CKvqrTree::BuildItemPath(path, no, subNo);
  m_pTree->GetItemPath(current);
  // Counterpart of the test in OnSelChanged: when the tree already stands on this path, the
  // exchange of selections ends here.
  if (current == path) return;
  m_pTree->m_arSelPath = path;
  m_pTree->SelectStoredPath(true);
}

void CKvqrExchangeList::AddReport(int nNo, const QString& sSubNo) {
  if (m_nMode != CKvqrExchangeDlg::kExport || !m_pDlg) return;
  const QString source = QrExchangeSourcePath(nNo, sSubNo);
  // Each source table is listed once; adding it again changes neither the rows nor the selection.
  for (int i = 0; i < GetItemCount(); ++i)
    if (GetItemText(i, 1) == source) return;
  KvqrExchangeRow row;
  // A report for which no row can be made is left out, and the list stays unchanged.
  if (!QrMakeExportRow(nNo, sSubNo, m_pDlg->m_pDataFile, &row)) return;
  const int at = AppendRow({row.sRptNo, row.sSource, row.sName}, 0);
  SelectRow(at);
}

// Rebuilds the whole list from the scratch database; when none is open the list ends up empty.
void CKvqrExchangeList::FillFromTempDatabase() {
  if (m_nMode != CKvqrExchangeDlg::kLoad || !m_pDlg) return;
  CKvDatabase* temp = m_pDlg->TempDatabase();
  std::vector<CKvListModel::Row> rows;
  if (temp) {
    CKvqrTableKeyArray keys;
    CKvqrTableKey::ListKeys(QString(), keys, temp);
    for (const CKvqrTableKey& k : keys) {
      CKvListModel::Row row;
      const QString source = QrExchangeSourcePath(k.nNo, k.sSubNo);
      row.texts = {k.srptNo, source, k.sNa};
      rows.push_back(row);
    }
  }
  // The images once every row is there: a sub table may go under a master
  // a later row sends.
  SetRows(std::move(rows));
  RecheckRows();
}

// Works out again which rows can be loaded. CheckRow looks at the whole list for each row, so the
// new rows are collected apart and put in place with a single SetRows after the loop; changing the
// list midway would let later rows be judged against a half-changed one. With 100 rows the list is
// read 100 times over.
void CKvqrExchangeList::RecheckRows() {
  std::vector<CKvListModel::Row> rows;
  for (int i = 0; i < GetItemCount(); ++i) {
    CKvListModel::Row row;
    row.texts = {GetItemText(i, 0), GetItemText(i, 1), GetItemText(i, 2)};
    // The arguments run against the column order: column 1 is the source number, column 0 the
    // reporting number.
    row.image = CheckRow(row.texts[1], row.texts[0]) ? 0 : 1;
    rows.push_back(row);
  }
  // The selection is noted before SetRows replaces the rows, and set again by index, which still
  // fits because the order has not changed.
  const int selected = GetFirstSelectedItem();
  SetRows(std::move(rows));
  if (selected >= 0 && selected < GetItemCount()) SelectOnly(selected);
}

bool CKvqrExchangeList::CheckRow(const QString& source, const QString& rptNo) {
  return QrCheckExchangeRow(source, rptNo, m_pDlg ? m_pDlg->m_pDataFile : nullptr, Rows());
}

KvqrLoadPlan CKvqrExchangeList::BuildLoadPlan() {
  // Reads the controls into the dialog's members first, so that the plan uses the unit name on
  // screen. A member changed without a following UpdateData(false) is overwritten here by the
  // control's text.
  if (m_pDlg) m_pDlg->UpdateData(true);
  return QrBuildLoadPlan(Rows(), m_pDlg ? m_pDlg->m_strUnitName : QString(), m_pDlg ? m_pDlg->m_pDataFile : nullptr);
}

KvqrExchangeRows CKvqrExchangeList::Rows() const {
  KvqrExchangeRows rows;
  // The values follow the column order: reporting number, source number, name.
  for (int i = 0; i < GetItemCount(); ++i) rows.append({GetItemText(i, 0), GetItemText(i, 1), GetItemText(i, 2)});
  return rows;
}

// ==== Dialog ======================================================================================

CKvqrExchangeDlg::CKvqrExchangeDlg(int nMode, CKvDatabase* pDataFile, QWidget* pParent)
    : CKvDlg(IDD_QR_EXCHANGE, pParent, 128), m_nMode(nMode), m_pDataFile(pDataFile) {
  m_pTree = new CQrExChangeTree(this, this);
  m_pTree->Create(this, pDataFile);
  m_pTree->m_nMode = nMode;
  KvSetCtrlId(m_pTree, IDC_QR_EXCHANGE_TREE);
  m_pList = new CKvqrExchangeList(this, this);
  m_pList->m_nMode = nMode;
  KvSetCtrlId(m_pList, IDC_QR_EXCHANGE_LIST);
  // Tree and list are linked both ways before the signals are connected, as each reaches the other
  // from its selection handler.
  m_pTree->m_pList = m_pList;
  m_pList->m_pTree = m_pTree;

  m_pFileEdit = new CKvEdit(this);
  // The file name is changed only through the browse button, because in load mode a new name also
  // means unpacking that file.
  m_pFileEdit->setReadOnly(true);
  KvSetCtrlId(m_pFileEdit, IDC_QR_EXCHANGE_FILE);
  m_pUnitEdit = new CKvEdit(this);
  KvSetCtrlId(m_pUnitEdit, IDC_QR_EXCHANGE_UNIT);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(m_pTree, 2);
  top->addWidget(m_pList, 3);
  layout->addLayout(top, 1);
  auto* fileRow = new QHBoxLayout;
  auto* fileLabel = new QLabel(QStringLiteral("&K.备份件："), this);
  fileLabel->setBuddy(m_pFileEdit);
  fileRow->addWidget(fileLabel);
  fileRow->addWidget(m_pFileEdit, 1);
  QPushButton* browse = CreateButton(IDC_QR_EXCHANGE_BROWSE, QStringLiteral("&B"));
  fileRow->addWidget(browse);
  layout->addLayout(fileRow);
  auto* unitRow = new QHBoxLayout;
  auto* unitLabel = new QLabel(QStringLiteral("&R.上报单位："), this);
  unitLabel->setBuddy(m_pUnitEdit);
  unitRow->addWidget(unitLabel);
  unitRow->addWidget(m_pUnitEdit, 1);
  layout->addLayout(unitRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_pOK = CreateButton(IDOK, QStringLiteral("&S.导出"));
  buttons->addWidget(m_pOK);
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.关闭")));
  layout->addLayout(buttons);

  MapCommand(IDC_QR_EXCHANGE_BROWSE, [this] { OnBrowse(); });
  connect(m_pUnitEdit, &QLineEdit::textChanged, this, [this] {
    if (!m_bFilling) KvRunGuarded(QString(), [this] { OnChangeUnitName(); }, this);
  });
  // The connection belongs to the selection model the tree has now; giving the tree another model
  // later would leave OnSelChanged unconnected.
  connect(m_pTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { m_pTree->OnSelChanged(); });

  // Kept as a replaceable function. pPath carries the proposal in and the choice out, and stays
  // unchanged on cancel; the file extension is read at each call, not when the dialog is built.
  m_chooseFile = [this](bool bOpen, QString* pPath) {
    const QString filter = QStringLiteral("报表数据文件(*.%1)").arg(m_strExt);
    QFileDialog fd(this, QString(), *pPath, filter);
    fd.setAcceptMode(bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    fd.setFileMode(bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    fd.setDefaultSuffix(m_strExt);
    fd.selectFile(*pPath);
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
    *pPath = fd.selectedFiles().first();
    return true;
  };
  m_askPassword = [this](const QString& name, const QString& stored) { return QrAskPassword(name, stored, this); };
  resize(640, 420);
}

CKvqrExchangeDlg::~CKvqrExchangeDlg() = default;

// Null unless a scratch database exists and is open; in load mode this is how the other methods
// tell whether an exchange file has been opened.
CKvDatabase* CKvqrExchangeDlg::TempDatabase() { return m_pTemp && m_pTemp->IsOpen() ? m_pTemp->Database() : nullptr; }

void CKvqrExchangeDlg::ShowError(const QString& text) { KvMessageBox(text, QString(), KVMB_OK | KVMB_ICONERROR, this); }

QString CKvqrExchangeDlg::SettingValue(int nRow) {
  CKvDatabase* settings = GetSettingsDatabase();
  if (!settings || !settings->IsOpen()) return QString();
  try {
    // A setting that cannot be read counts as empty, so callers go on to their next source for the
    // value.
    return CSysCsRecord(settings).GetValue(kQrExchangeCs, nRow);
  } catch (const CKvDbException&) {
    return QString();
  }
}

void CKvqrExchangeDlg::StoreSetting(int nRow, const QString& caption, const QString& value) {
  CKvDatabase* settings = GetSettingsDatabase();
  if (settings && settings->IsOpen()) CSysCsRecord(settings).Store(kQrExchangeCs, nRow, caption, value);
}

bool CKvqrExchangeDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pUnitEdit->SetInputMask(QStringLiteral("MDBSTRING"), kUnitNameLimit);
  if (m_nMode == kLoad) {
    setWindowTitle(QStringLiteral("载入报表"));
    m_pOK->setText(QStringLiteral("&S.载入"));
  } else {
    setWindowTitle(QStringLiteral("导出报表"));
    m_pOK->setText(QStringLiteral("&S.导出"));
    m_strUnitName = SettingValue(kQrExchangeUnitRow);
    // The unit name stored by the last export comes first, then the one of the open account set;
    // with neither the field starts empty.
    if (m_strUnitName.isEmpty()) {
      CKvApp* app = GetKvApp();
      CKvAccountSet* set = app ? app->GetAccountSet() : nullptr;
      if (set && set->IsOpen()) m_strUnitName = set->GetUnitName();
    }
  }
  UpdateData(false);  // the plan behind the tree reads the controls
  m_pTree->Refill();
  m_pList->InitList();
  m_pList->AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_pList->InsertColumns({100, 100, 160}, {QStringLiteral("上报表号"), QStringLiteral("原表号"), QStringLiteral("原表名")});
  UpdateData(false);
  return true;
}

void CKvqrExchangeDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strFile = m_pFileEdit->text();
    m_strUnitName = m_pUnitEdit->text();
  } else {
    // setText sends textChanged. The flag keeps the dialog's own filling from being taken for
    // typing, which would call OnChangeUnitName between the two directions of the exchange.
    m_bFilling = true;
    m_pFileEdit->setText(m_strFile);
    m_pUnitEdit->setText(m_strUnitName);
    m_bFilling = false;
  }
}

void CKvqrExchangeDlg::OnCancel() {
  // Only a load keeps its scratch database between actions; an export removes its own before
  // ExportToFile returns.
  if (m_nMode == kLoad) DeleteTempDatabase();
  CKvDlg::OnCancel();
}

bool CKvqrExchangeDlg::CheckAndApply() {
  if (m_strFile.isEmpty()) {
    ShowError(QStringLiteral("未指定备份件！"));
    return false;
  }
  if (m_nMode == kExport) {
    ExportToFile();
  } else if (!TempDatabase()) {
    ShowError(QStringLiteral("未未打开指定备份件！"));
  } else {
    LoadReports(TempDatabase(), m_pDataFile);
  }
  // False on each path, after a successful run too: the outcome is told by message boxes, and the
  // results of ExportToFile and LoadReports are not used.
  return false;
}

QString CKvqrExchangeDlg::ProposedFile() {
  UpdateData(true);
  QString path = m_strFile;
  // The mode is also the row number of the setting, so the last export file and the last load file
  // are remembered separately.
  if (path.isEmpty()) path = SettingValue(m_nMode);
  // Last choice: the documents folder with a name built from the unit, so unit "A" gives "A报表数据"
  // plus the extension.
  if (path.isEmpty())
    path = GetDocumentsFolder() + QStringLiteral("/%1报表数据.%2").arg(MakeFileNameSafe(m_strUnitName), m_strExt);
  return path;
}

void CKvqrExchangeDlg::OnBrowse() {
  QString path = ProposedFile();
  const QString folder = GetParentFolder(path);
  // This changes the working folder of the whole process, so it is done only for a folder that
  // exists.
  if (!folder.isEmpty() && QDir(folder).exists()) QDir::setCurrent(folder);
  if (!m_chooseFile || !m_chooseFile(m_nMode == kLoad, &path)) return;
  const QString previous = m_strFile;
  m_strFile = path;
  if (m_nMode == kLoad) {
    // A file that does not open leaves the one opened before in place,
    // and its name with it.
    if (!OpenExchangeFile() && TempDatabase()) m_strFile = previous;
    m_pTree->Refill();
  }
  // The chosen path is what gets remembered, even when the file did not open and m_strFile went
  // back to the earlier one.
  StoreSetting(m_nMode, kFileCaption, path);
  UpdateData(false);
}

void CKvqrExchangeDlg::OnChangeUnitName() {
  // Only a load plan depends on the name while it is being typed. Text equal to the stored name is
  // ignored, which saves a rebuild of the tree.
  if (m_nMode != kLoad || m_pUnitEdit->text() == m_strUnitName) return;
  UpdateData(true);
  m_pTree->Refill();
}

bool CKvqrExchangeDlg::CreateTempDatabase() {
  DeleteTempDatabase();
  // Made in a local pointer and handed to m_pTemp only after Create succeeded, so after a failure
  // m_pTemp is null and not half made.
  auto temp = std::make_unique<CKvqrExchangeTemp>(m_strExt);
  QString error;
  if (!temp->Create(&error)) {
    ShowError(error);
    return false;
  }
  m_pTemp = std::move(temp);
  return true;
}

void CKvqrExchangeDlg::DeleteTempDatabase() {
  if (!m_pTemp) return;
  QString error;
  // A failed deletion is reported, but the object is let go either way.
  if (!m_pTemp->Delete(&error)) ShowError(error);
  m_pTemp.reset();
}

int CKvqrExchangeDlg::CopyReportsToTemp(CKvDatabase* pSource, CKvDatabase* pTemp, QList<KvqrSkip>* pSkipped) {
  return QrCopyReportsToTemp(m_pList->Rows(), m_strUnitName, pSource, pTemp, pSkipped);
}

bool CKvqrExchangeDlg::ExportToFile() {
  if (m_pList->GetItemCount() == 0) {
    ShowError(QStringLiteral("未选择源报表！"));
    return false;
  }
  CKvWaitSplash splash;
  // Rows are noted up front so that the closing message can name reports by the list as it was
  // exported.
  const KvqrExchangeRows rows = m_pList->Rows();
  QList<KvqrSkip> skipped;
  int copied = 0;
  bool written = false;
  {
    // The scratch file goes and the unit name is kept whatever happens.
    const auto done = qScopeGuard([this] {
      DeleteTempDatabase();
      StoreSetting(kQrExchangeUnitRow, kUnitCaption, m_strUnitName);
    });
    // This early return also runs the guard above; the error has already been shown by
    // CreateTempDatabase.
    if (!CreateTempDatabase()) return false;
    copied = CopyReportsToTemp(m_pDataFile, m_pTemp->Database(), &skipped);
    // A file without a report is not written: an earlier one of that name stays.
    if (copied > 0) {
      written = m_pTemp->WriteExchangeFile(m_strFile, [&](const QString& text) {
        // The splash is taken down before the message box so that it does not stand in front of
        // it.
        splash.Hide();
        ShowError(text);
      });
    }
  }
  splash.Hide();
  // After a failed write no result message follows; the writer passes its errors to the callback
  // above.
  if (copied > 0 && !written) return false;
  // Success is said only of what went into the file; a report left out is
  // named with the reason.
  const unsigned icon = copied == 0 ? KVMB_ICONERROR : skipped.isEmpty() ? KVMB_ICONINFORMATION : KVMB_ICONWARNING;
  // Nothing copied gives the error icon, some reports copied with others skipped the warning, and
  // all copied the information icon.
  KvMessageBox(QrExportResultMessage(rows, skipped, m_strFile), QString(), KVMB_OK | icon, this);
  return copied > 0;
}

bool CKvqrExchangeDlg::OpenExchangeFile() {
  CKvWaitSplash splash;
  // The new file is unpacked into a scratch file of its own; the list and
  // the scratch file of an earlier opening stay as they were until it came
  // in whole.
  bool told = false;
  const auto error = [&](const QString& text) {
    // Remembers that a reason was already shown, so that the general message below appears only
    // when neither check nor reading gave one.
    told = true;
    splash.Hide();
    ShowError(text);
  };
  // A damaged or cut file is refused before any scratch file is made.
  bool ok = CKvqrExchangeTemp::CheckExchangeFile(m_strFile, error);
  auto temp = std::make_unique<CKvqrExchangeTemp>(m_strExt);
  if (ok) {
    QString createError;
    if (!temp->Create(&createError)) {
      splash.Hide();
      ShowError(createError);
      return false;
    }
    ok = temp->ReadExchangeFile(m_strFile, error);
  }
  if (!ok) {
    splash.Hide();
    if (!told) ShowError(QStringLiteral("“%1”不是报表数据文件！").arg(m_strFile));
    return false;
  }
  // From here on the new file is complete, so the old scratch database may go. m_pTemp has to be
  // replaced before the list is filled, because the filling reads through TempDatabase().
  DeleteTempDatabase();
  m_pTemp = std::move(temp);
  m_pList->FillFromTempDatabase();
  const QString unit = m_pTemp->UnitName();
  // The unit named in the file replaces the one on screen; a file without one leaves the field as
  // it was.
  if (!unit.isEmpty()) m_strUnitName = unit;
  // Shown at once, because the refill that follows in OnBrowse reads the controls back into the
  // members.
  UpdateData(false);
  splash.Hide();
  KvMessageBox(QStringLiteral("已成功打开报表数据文件：\n\t%1，\n请选择要载入的报表！").arg(m_strFile), QString(),
               KVMB_OK | KVMB_ICONINFORMATION, this);
  return true;
}

bool CKvqrExchangeDlg::LoadReports(CKvDatabase* pTemp, CKvDatabase* pDataFile) {
  CKvWaitSplash splash;
  // The plan is built once and then used for the question, the passwords, the load and the final
  // message, so all four speak of the same tables.
  const KvqrLoadPlan plan = m_pList->BuildLoadPlan();
  if (plan.targets.isEmpty()) {
    splash.Hide();
    ShowError(QrNothingToLoadMessage(plan));
    return false;
  }
  // The load does what the question shows.
  const KvqrLoadDecision decision = QrDecideLoad(plan, pTemp, pDataFile);
  splash.Hide();
  if (KvMessageBox(QrLoadPlanQuestion(plan, decision, pDataFile), QString(), KVMB_YESNO | KVMB_ICONQUESTION, this) !=
      KVID_YES)
    return false;
  // All passwords are asked before the first write; a single refusal ends the load with the data
  // file untouched by it.
  for (const KvqrProtectedReport& p : QrProtectedTargets(plan, pDataFile))
    if (!m_askPassword || !m_askPassword(p.sName, p.sStoredPassword)) return false;
  splash.Show();
  QList<KvqrSkip> skipped;
  QrLoadReports(plan, pTemp, pDataFile, &skipped, &decision);
  // The load has changed which tables exist, so the rows are judged again, and then the tree is
  // rebuilt from the new plan.
  m_pList->RecheckRows();
  m_pTree->Refill();
  splash.Hide();
  // A table that did not arrive is named: the user is never told all is
  // done while a report stayed behind.
  const bool whole = skipped.isEmpty() && plan.refused.isEmpty();
  KvMessageBox(QrLoadResultMessage(plan, skipped), QString(),
               KVMB_OK | (whole ? KVMB_ICONINFORMATION : KVMB_ICONWARNING), this);
  return true;
}

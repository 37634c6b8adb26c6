/*
 * Shows the report catalogue of one data file (table qrInfo7) as a tree of reports and nested sub
 * tables, and runs the commands that open, change, delete, paste, generate, export and load them.
 * Item texts have the form "(number)name", and the numbers along the way from the root form the
 * path by which a command finds its table. Commands that change the catalogue share one course:
 * check that the command is enabled, read the selected path, do the work under Guarded, store the
 * path to show next in m_arSelPath, then refill. Refill rebuilds the whole tree from the database
 * and selects by m_arSelPath, so the path must be set before it runs.
 */
#include "report/view/qrtree.h"

#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "framework/kvcmdtarget.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmenus.h"
#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrdocstore.h"
#include "report/data/qrpassword.h"
#include "report/data/qrsavetabledlg.h"
#include "report/data/qrtablekey.h"
#include "report/view/qrdatatype.h"
#include "report/view/qrexchangedlg.h"
#include "res/kvresources.h"
#include "util/kvclipboard.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

constexpr int kImageRole = Qt::UserRole + 201;

// The number of an item's text "(n)name": what lies between the leading
// "(" and the first ")"; false when there is none.
bool ItemNumber(const QString& text, QString* pNumber) {
  if (!text.startsWith(u'(')) return false;
  const qsizetype close = text.indexOf(u')');
  if (close < 0) return false;
  *pNumber = text.mid(1, close - 1);
  return true;
}

int ItemNumberValue(QStandardItem* item) {
  QString n;
  ItemNumber(item->text(), &n);
  return TextToInt(n, 0);
}

// The next item on the same level, or null after the last one. QStandardItem gives a null parent
// for top-level items, hence the detour over the invisible root.
QStandardItem* NextSibling(QStandardItem* item) {
  QStandardItem* parent = item->parent() ? item->parent() : item->model()->invisibleRootItem();
  const int row = item->row() + 1;
  return row < parent->rowCount() ? parent->child(row) : nullptr;
}

// An empty subNo means the master report, where a row with any non-empty sSubNo counts. Otherwise
// only rows below subNo count, found by the descendant pattern.
bool HasSubTables(CKvDatabase* pDb, int no, const QString& subNo) {
  if (subNo.isEmpty())
    return QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo7 Where nNo=? And sSubNo<>''"), {no}) != 0;
  return QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo7 Where nNo=? And sSubNo Like ?"),
                   {no, QrDescendantPattern(subNo)}) != 0;
}

// A data file named on the clipboard is opened only when it is one.
bool IsDataFilePath(const QString& path) {
  // The file must exist as a file and carry the data file extension in upper or lower case.
  // Without an application object the extension falls back to "wtd".
  const QFileInfo fi(path);
  CKvApp* app = GetKvApp();
  const QString ext = app ? app->GetDataFileExt() : QStringLiteral("wtd");
  return fi.isFile() && fi.suffix().compare(ext, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Adds sub tables 1 to count one level below the given table, all with the same name and an empty
// reporting number. Gives an empty string when done, or the message to show when it refuses. A
// table that already has sub tables is refused, so the new numbers cannot meet existing ones.
QString QrMakePeriodSubTables(CKvDatabase* pDb, int no, const QString& subNo, int count, const QString& name) {
  if (HasSubTables(pDb, no, subNo)) return QStringLiteral("该表已有子表！");
  const QString prefix = subNo.isEmpty() ? QString() : subNo + u'\\';
  // Testing the largest number is enough, as no smaller one has more digits: for count 12 under
  // "3" the longest key is "3\12", 4 characters.
  if ((prefix + QString::number(count)).size() > kQrSubNoMaxLength) return QStringLiteral("该表子表的长度不够！");
  CKvTransaction trans(pDb);
  for (int i = 1; i <= count; ++i)
    pDb->Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,'')"),
                 {no, prefix + QString::number(i), name});
  // Reached only when every insert went through; an exception from Execute leaves the function
  // before the commit.
  trans.Commit();
  return QString();
}

CKvqrTree::CKvqrTree(QWidget* parent) : CKvTreeCtrl(parent) {
  m_nClipFormat = kQrTreeClipFormat;
  MapCommand(ID_QR_MONTH_SUBTABLES, [this] { GenerateSubTables(ID_QR_MONTH_SUBTABLES); });
  MapCommand(ID_QR_QUARTER_SUBTABLES, [this] { GenerateSubTables(ID_QR_QUARTER_SUBTABLES); });
  MapCommand(ID_QR_UNIT_SUBTABLES, [this] { GenerateSubTables(ID_QR_UNIT_SUBTABLES); });
  // The enabled check stands here because PasteItems is shared with the plain paste and makes no
  // check of its own.
  MapCommand(ID_QR_PASTE_SUB_STRUCTURE, [this] {
    if (IsCommandEnabled(ID_QR_PASTE_SUB_STRUCTURE)) PasteItems(true);
  });
  MapCommand(ID_TREE_REFRESH, [this] { OnRefresh(); });
  MapCommand(ID_QR_OPEN_FILE_DIALOG, [] {
    if (CQrDataType* type = GetQrDataType()) type->OpenReportFiles();
  });
  MapCommand(ID_VIEW_TEMPLATE_BOX, [] {
    if (CKvApp* app = GetKvApp()) app->ShowTemplateBox(!app->IsTemplateBoxVisible());
  });
  MapCommand(ID_QR_EXPORT_REPORTS, [this] { OnExportReports(); });
  MapCommand(ID_QR_LOAD_REPORTS, [this] { OnLoadReports(); });
  // These two keep the image of a report in step with its open or closed state.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) { OnItemExpanded(i, true); });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) { OnItemExpanded(i, false); });
}

CKvqrTree::~CKvqrTree() = default;

// Without a database given, the tree works on the yearly one. Qt hides a widget when setParent is
// called, so the caller has to show the tree afterwards.
bool CKvqrTree::Create(QWidget* parent, CKvDatabase* pDb) {
  m_pDatabase = pDb ? pDb : GetYearDatabase();
  InitTree();
  setParent(parent);
  setObjectName(QStringLiteral("qrtree"));
  KvSetCtrlId(this, kQrTreeCtrlId);
  return true;
}

void CKvqrTree::Guarded(const QString& what, const std::function<void()>& work) { KvRunGuarded(what, work, this); }

// ---- Virtual hooks -----------------------------------------------------------------

QString CKvqrTree::CurrentOperatorNo() {
  CKvApp* app = GetKvApp();
  return app ? app->GetOperatorNo() : QString();
}

bool CKvqrTree::HasRight(const QString& code) { return HasModuleRight(QR_MODULE_ID, code); }

// Gives null when no report data type is registered, so callers must test the result before using
// it. A table number of -1 asks for a new report.
CKvDocumentBase* CKvqrTree::OpenReport(bool bDatabase, int nTableNo, const QString& subNo) {
  CQrDataType* type = GetQrDataType();
  return type ? type->OpenReport(QString(), bDatabase, nTableNo, subNo, false) : nullptr;
}

bool CKvqrTree::AskPassword(const QString& name, const QString& stored) { return QrAskPassword(name, stored, this); }

bool CKvqrTree::RunSaveTableDlg(CKvqrSaveTableDlg& dlg) { return dlg.DoModal() == IDOK; }

void CKvqrTree::RunExchange(bool bExport) {
  CKvqrExchangeDlg dlg(bExport ? CKvqrExchangeDlg::kExport : CKvqrExchangeDlg::kLoad, m_pDatabase, nullptr);
  dlg.DoModal();
}

// ---- Items and paths -----------------------------------------------------------------

int CKvqrTree::ItemImage(QStandardItem* item) { return item ? item->data(kImageRole).toInt() : -1; }

// Stores the number in kImageRole as well, because ItemImage reads it back from there. The numbers
// in use are 0 for the root, 1 for a closed report, 2 for an expanded one and 3 for a sub table.
void CKvqrTree::SetImage(QStandardItem* item, int image) {
  SetItemImage(item, image, image);
  item->setData(image, kImageRole);
}

QString CKvqrTree::GetClipboardName() {
  return m_pDatabase && m_pDatabase->IsOpen() ? m_pDatabase->GetName() : QString();
}

void CKvqrTree::GetIconIds(QList<int>& normal, QList<int>& selected) {
  normal = {304, 600, 601, 625};
  selected = normal;
}

// Gives the depth below the root: 0 for the root itself, 1 for a report, more for sub tables, and
// -1 when nothing is selected or an item on the way has no number. A null item stands for the
// selected one. Sub table "(2)b" under report "(3)a" gives {"3","2"} and 2. After -1 the path is
// empty, just as for the root, so callers must look at the result to tell the two apart.
int CKvqrTree::GetItemPath(QStringList& path, QStandardItem* item) {
  QStringList texts;
  path.clear();
  if (CKvTreeCtrl::GetItemPath(texts, item ? item : GetSelectedItem()) == 0) return -1;
  texts.removeFirst();  // the root
  for (const QString& t : texts) {
    QString number;
    if (!ItemNumber(t, &number)) {
      path.clear();
      return -1;
    }
    path.append(number);
  }
  return static_cast<int>(path.size());
}

// Turns a path into the database key: {"3","2","1"} becomes number 3 and sub number "2\1". An
// empty path gives -1 and an empty sub number. BuildItemPath goes the other way.
void CKvqrTree::ParseItemPath(const QStringList& path, int* pNo, QString* pSubNo) {
  *pNo = path.isEmpty() ? -1 : TextToInt(path.first(), 0);
  *pSubNo = path.mid(1).join(u'\\');
}

void CKvqrTree::BuildItemPath(QStringList& path, int no, const QString& subNo) {
  path.clear();
  // A negative number leaves the path empty, which SelectStoredPath takes as a wish for the first
  // report.
  if (no < 0) return;
  path.append(QString::number(no));
  if (subNo.isEmpty()) return;
  const int n = CountDelimitedFields(subNo, u'\\', 0);
  for (int i = 0; i < n; ++i) path.append(GetDelimitedField(subNo, i, u'\\', 0));
}

// False for the root and for no selection; both outputs are then left as they were.
bool CKvqrTree::SelectedTable(int* pNo, QString* pSubNo) {
  QStringList path;
  if (GetItemPath(path) < 1) return false;
  ParseItemPath(path, pNo, pSubNo);
  return true;
}

// ---- Filling and selecting ----------------------------------------------------------------

void CKvqrTree::Refill() {
  // Greying the tree while it fills moves the keyboard on: it comes back
  // only when the user was here. The window's own field is asked, so this
  // holds while a dialog of a command is still up.
  const bool hadKeyboard = window()->focusWidget() == this;
  setEnabled(false);
  DeleteAllItems();
  m_sSourceName = GetClipboardName();
  QStandardItem* root = InsertItem(QStringLiteral("我的报表"), nullptr, 0, 0);
  root->setData(0, kImageRole);
  if (m_pDatabase && m_pDatabase->IsOpen()) {
    Guarded(QString(), [&] {
      // The whole catalogue in one statement, however many reports and sub
      // tables it holds (on a server a statement per item would be a round
      // trip each); the levels are put together here.
      CKvqrTableKeyArray all;
      // The order by nNo matters for the reports, which are inserted as they come and must stand
      // in rising order for SelectStoredPath(false). The sub tables are sorted again in
      // FillSubItems.
      CKvqrTableKey::ListKeys(QStringLiteral("Where sSubNo Is Not Null Order by nNo,sSubNo"), all, m_pDatabase);
      QHash<QPair<int, QString>, CKvqrTableKeyArray> children;
      for (const CKvqrTableKey& k : std::as_const(all)) {
        if (k.sSubNo.isEmpty()) continue;
        const qsizetype cut = k.sSubNo.lastIndexOf(u'\\');
        // A number beginning with a backslash has no parent to be shown under.
        if (cut == 0) continue;
        // Groups each sub table under its parent's key: "2\1" goes to parent "2", while "2" has no
        // backslash and goes to the empty sub number, the report itself. Upper case here and in
        // the lookup lets a child find its parent when the two differ only in case.
        children[{k.nNo, cut < 0 ? QString() : k.sSubNo.left(cut).toUpper()}].append(k);
      }
      for (const CKvqrTableKey& k : std::as_const(all)) {
        if (!k.sSubNo.isEmpty()) continue;
        QStandardItem* item = InsertItem(QStringLiteral("(%1)%2").arg(k.nNo).arg(k.sNa), root, 1, 1);
        item->setData(1, kImageRole);
        // Sub tables are reached only through their parents, so one whose parent row is missing
        // stays in the hash and is not shown.
        FillSubItems(k.nNo, QString(), item, children);
      }
    });
  }
  SelectStoredPath(false);
  // Must come before setFocus, since Qt gives no focus to a disabled widget.
  setEnabled(true);
  // A report saved in its window refills the tree too, shown beside it or
  // not: the keyboard stays in the report.
  if (hadKeyboard) setFocus();
}

void CKvqrTree::RefillFromCommand() {
  Refill();
  // The user chose the command here: the keyboard stays in the tree.
  if (isVisible()) setFocus();
}

void CKvqrTree::FillSubItems(int no, const QString& parentSubNo, QStandardItem* parent,
                             QHash<QPair<int, QString>, CKvqrTableKeyArray>& children) {
  // Taking the group out of the hash means it is placed only once. A table without sub tables gets
  // an empty list, which ends the recursion.
  CKvqrTableKeyArray level = children.take({no, parentSubNo.toUpper()});
  // In the numeric order of their last level, as the dialect's Val reads it.
  const qsizetype skip = parentSubNo.isEmpty() ? 0 : parentSubNo.size() + 1;
  auto value = [skip](const CKvqrTableKey& k) {
    QString last = k.sSubNo.mid(skip);
    last.remove(u' ');
    last.remove(u'\t');
    last.remove(u'\n');
    return kvnum::Scan(last);
  };
  // The statement sorted the numbers as text, with "10" before "2"; by value 2 comes first. Being
  // stable, the sort keeps the statement's order among equal values.
  std::stable_sort(level.begin(), level.end(),
                   [&](const CKvqrTableKey& a, const CKvqrTableKey& b) { return value(a) < value(b); });
  for (const CKvqrTableKey& k : std::as_const(level)) {
    QStandardItem* item = InsertItem(QStringLiteral("(%1)%2").arg(k.sSubNo.mid(skip), k.sNa), parent, 3, 3);
    item->setData(3, kImageRole);
    // The full sub number is passed on, not the shown last level, because the groups are keyed by
    // the whole parent path.
    FillSubItems(no, k.sSubNo, item, children);
  }
}

// Follows m_arSelPath down the tree, one number per level, and selects the nearest item when the
// exact one is gone. With bAnyOrder false the siblings must be in rising order: the search stops
// at the first number above the wanted one and selects that item. With bAnyOrder true it looks
// through all siblings and settles for the last one.
void CKvqrTree::SelectStoredPath(bool bAnyOrder) {
  QStandardItem* root = GetModel()->item(0);
  if (!root) return;
  expand(root->index());
  QStandardItem* item = root->child(0);
  if (!item) {
    // An empty catalogue: the root is selected, so that New works at once.
    SelectItem(root);
    return;
  }
  if (m_arSelPath.isEmpty()) {
    SelectItem(item);
    return;
  }
  for (int level = 0; level < m_arSelPath.size(); ++level) {
    const int target = TextToInt(m_arSelPath[level], 0);
    const bool last = level == m_arSelPath.size() - 1;
    for (;;) {
      const int number = ItemNumberValue(item);
      if (number == target) {
        if (last) {
          SelectItem(item);
          return;
        }
        expand(item->index());
        if (item->hasChildren()) {
          item = item->child(0);
        } else if (!bAnyOrder) {
          // The path goes deeper than the tree: for {"3","2"} when report 3 has no sub tables
          // left, report 3 is selected.
          SelectItem(item);
          return;
        }
        break;  // the next level
      }
      QStandardItem* next = NextSibling(item);
      if (!next || (!bAnyOrder && number > target)) {
        SelectItem(item);
        return;
      }
      item = next;
    }
  }
}

void CKvqrTree::keyPressEvent(QKeyEvent* e) {
  // Enter opens the selected report, as Ctrl+O does.
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, so that one is let through; Enter with Ctrl, Shift
  // or Alt goes to the base class. The key is consumed even when opening is not enabled.
  if (m_bEnterOpens && enter && !(e->modifiers() & ~Qt::KeypadModifier)) {
    if (IsCommandEnabled(ID_OPEN_ITEM)) OnCmdMsg(ID_OPEN_ITEM);
    e->accept();
    return;
  }
  CKvTreeCtrl::keyPressEvent(e);
}

void CKvqrTree::OnItemExpanded(const QModelIndex& index, bool bExpanded) {
  QStandardItem* item = GetModel()->itemFromIndex(index);
  // Only items directly under the root change their image. The root has no parent, and sub tables
  // have a grandparent; both keep the image they were filled with.
  if (!item || !item->text().startsWith(u'(') || !item->parent() || item->parent()->parent()) return;
  SetImage(item, bExpanded ? 2 : 1);
}

// ---- Menu and enabling -------------------------------------------------------------------

void CKvqrTree::PrepareContextMenu(QMenu* pPopup) {
  // The base menu's own entries serve as anchors: new entries are inserted before them, whatever
  // else the menu holds.
  QAction* cut = nullptr;
  QAction* paste = nullptr;
  QAction* help = nullptr;
  for (QAction* a : pPopup->actions()) {
    switch (KvActionId(a)) {
      case ID_EDIT_CUT: cut = a; break;
      case ID_EDIT_PASTE: paste = a; break;
      case ID_HELP: help = a; break;
      default: break;
    }
  }
  bool unit = false;
  if (m_pDatabase && m_pDatabase->IsOpen()) {
    Guarded(QString(), [&] {
      // The table is looked for first, as the count would fail on a data file without it. The unit
      // command is offered only when some row of it has a KNO matching '9*'.
      unit = TableExists(m_pDatabase, QStringLiteral("PRG")) &&
             QueryLong(m_pDatabase, QStringLiteral("Select Count(*) From Prg Where KNO Like '9*'")) != 0;
    });
  }
  KvInsertMenuEntry(pPopup, cut, ID_QR_MONTH_SUBTABLES, QStringLiteral("产生当前报表的月子表"));
  KvInsertMenuEntry(pPopup, cut, ID_QR_QUARTER_SUBTABLES, QStringLiteral("产生当前报表的季子表"));
  if (unit) KvInsertMenuEntry(pPopup, cut, ID_QR_UNIT_SUBTABLES, QStringLiteral("产生当前报表的单位子表"));
  pPopup->insertSeparator(cut);
  KvInsertMenuEntry(pPopup, cut, ID_RENAME_MODULE, QStringLiteral("修改模块标签标题 ..."));
  KvInsertMenuEntry(pPopup, paste, ID_QR_PASTE_SUB_STRUCTURE, QStringLiteral("粘贴子表结构 ..."));
  pPopup->insertSeparator(cut);
  KvInsertMenuEntry(pPopup, cut, ID_QR_OPEN_FILE_DIALOG, QStringLiteral("用文件对话框打开 ..."));
  pPopup->insertSeparator(cut);
  KvInsertMenuEntry(pPopup, cut, ID_VIEW_TEMPLATE_BOX, QStringLiteral("关闭文档模板框(&X)"));
  pPopup->insertSeparator(cut);
  // The cut entry may go only now, since every insertion above uses it as its anchor.
  KvRemoveMenuEntries(pPopup, {ID_EDIT_CUT});
  KvInsertMenuEntry(pPopup, help, ID_TREE_REFRESH, QStringLiteral("刷新"));
  pPopup->insertSeparator(help);
  KvInsertMenuEntry(pPopup, help, ID_QR_EXPORT_REPORTS, QStringLiteral("导出报表 ..."));
  KvInsertMenuEntry(pPopup, help, ID_QR_LOAD_REPORTS, QStringLiteral("载入报表 ..."));
  pPopup->insertSeparator(help);
}

// Calculator, refresh and help are open to everyone; operator "101" gets nothing beyond them. For
// the others the depth of the selection decides: commands on a table need a report or sub table (1
// or more), while New also works on the root (0). Export and load depend on a module right instead
// of the selection.
bool CKvqrTree::IsCommandAllowed(int nID) {
  if (nID == ID_CALCULATOR || nID == ID_TREE_REFRESH || nID == ID_HELP) return true;
  if (CurrentOperatorNo() == QStringLiteral("101")) return false;
  QStringList path;
  const int depth = GetItemPath(path);
  switch (nID) {
    case ID_QR_MONTH_SUBTABLES:
    case ID_QR_QUARTER_SUBTABLES:
    case ID_QR_UNIT_SUBTABLES:
    case ID_OPEN_ITEM:
    case ID_MODIFY_ITEM:
    case ID_DELETE_ITEM:
    case ID_EDIT_COPY: return depth >= 1;
    case ID_NEW_ITEM: return depth >= 0;
    case ID_QR_PASTE_SUB_STRUCTURE: return depth >= 1 && IsClipboardFormatAvailable(kQrTreeClipFormat);
    case ID_QR_EXPORT_REPORTS: return HasRight(QStringLiteral("03"));
    case ID_QR_LOAD_REPORTS: return HasRight(QStringLiteral("04"));
    case ID_EDIT_CUT: return false;
    default: return true;
  }
}

// ---- Commands ------------------------------------------------------------------------------

void CKvqrTree::OnNewItem() {
  if (!IsCommandEnabled(ID_NEW_ITEM)) return;
  QStringList path;
  const int depth = GetItemPath(path);
  if (depth < 0) return;
  Guarded(QStringLiteral("新增报表"), [&] {
    // On the root a new report is opened at once, without a number. On a report or sub table the
    // dialog first settles the key of the new sub table.
    if (depth == 0) {
      OpenReport(true, -1, QString());
      return;
    }
    int no = 0;
    QString subNo;
    ParseItemPath(path, &no, &subNo);
    CKvqrSaveTableDlg dlg(QR_NEW_SUB, no, subNo, m_pDatabase, this);
    if (!RunSaveTableDlg(dlg)) {
      setFocus();
      return;
    }
    CKvDocumentBase* doc = OpenReport(true, dlg.m_masterKey.nNo, dlg.m_subKey.sSubNo);
    // The name and reporting number from the dialog are handed to the open document. The cast
    // gives null for a null document too, so a failed open needs no test of its own.
    if (auto* store = dynamic_cast<CKvqrDocStore*>(doc)) {
      store->m_qrData.m_sTableNa = dlg.m_subKey.sNa;
      store->m_qrData.m_srptNo = dlg.m_subKey.srptNo;
    }
  });
}

void CKvqrTree::OnOpenItem() {
  if (!IsCommandEnabled(ID_OPEN_ITEM)) return;
  int no = 0;
  QString subNo;
  if (!SelectedTable(&no, &subNo)) return;
  Guarded(QStringLiteral("打开报表"), [&] { OpenReport(true, no, subNo); });
}

// The password is read by report number alone, so a sub table is guarded by the password of its
// report. A header that cannot be read counts as a refusal, and the calling command stops.
bool CKvqrTree::CheckModifyPassword(int no) {
  CKvqrData header;
  if (!header.ReadHeaderFromDb(no, m_pDatabase)) return false;
  return AskPassword(header.m_sNa, header.m_sWritePsd);
}

void CKvqrTree::OnModifyItem() {
  if (!IsCommandEnabled(ID_MODIFY_ITEM)) return;
  QStringList path;
  const int depth = GetItemPath(path);
  if (depth < 1) return;
  Guarded(QStringLiteral("修改报表"), [&] {
    int no = 0;
    QString subNo;
    ParseItemPath(path, &no, &subNo);
    if (!CheckModifyPassword(no)) {
      setFocus();
      return;
    }
    CKvqrSaveTableDlg dlg(depth == 1 ? QR_MODIFY_MASTER : QR_MODIFY_SUB, no, subNo, m_pDatabase, this);
    if (!RunSaveTableDlg(dlg)) {
      setFocus();
      return;
    }
    // The path is built from the key the dialog ended with, not from the old selection, so a
    // renumbered table is selected in its new place.
    BuildItemPath(m_arSelPath, dlg.m_masterKey.nNo, dlg.m_subKey.sSubNo);
    RefillFromCommand();
  });
}

void CKvqrTree::OnDeleteItem() {
  if (!IsCommandEnabled(ID_DELETE_ITEM)) return;
  QStringList path;
  if (GetItemPath(path) < 1) return;
  Guarded(QStringLiteral("删除报表"), [&] {
    int no = 0;
    QString subNo;
    ParseItemPath(path, &no, &subNo);
    if (!CheckModifyPassword(no)) return;
    if (KvMessageBox(QStringLiteral("真的要删除此表吗？"), QString(), KVMB_YESNO | KVMB_ICONQUESTION, this) !=
        KVID_YES) {
      setFocus();
      return;
    }
    CKvqrTableKey::Delete(no, subNo, m_pDatabase);
    // The path of the deleted table is kept on purpose: the refill then selects a neighbour. With
    // reports 1, 2 and 4 left after deleting 3, the search stops at 4; after deleting the last
    // report it selects the one before.
    m_arSelPath = path;
    RefillFromCommand();
  });
}

void CKvqrTree::OnPaste() {
  if (IsCommandEnabled(ID_EDIT_PASTE)) PasteItems(false);
}

// Two pastes in one: with bStructure the sub table structure of the source goes under the selected
// table; without it a whole report is copied and the selection plays no part. The clipboard items
// are the source's path and are parsed like a selected one.
void CKvqrTree::PasteItems(bool bStructure) {
  QStringList items;
  bool cut = false;
  if (!ReadClipboard(items, &cut)) return;
  int targetNo = 0;
  QString targetSubNo;
  if (!bStructure) {
    // A path of one part is a report. Sub tables have longer paths and cannot be pasted this way.
    if (items.size() != 1) return;
  } else {
    QStringList target;
    if (items.isEmpty() || GetItemPath(target) < 1) return;
    m_arSelPath = target;
    ParseItemPath(target, &targetNo, &targetSubNo);
  }
  int srcNo = 0;
  QString srcSubNo;
  ParseItemPath(items, &srcNo, &srcSubNo);
  Guarded(QStringLiteral("粘贴报表"), [&] {
    // Declared outside the branch that opens it, because src may point to it until the copying is
    // done. When the source is the tree's own data file, it stays closed and m_pDatabase is both
    // source and target.
    CKvDatabase own;
    CKvDatabase* src = m_pDatabase;
    if (m_sPasteSource != GetClipboardName()) {
      // A name from the clipboard is opened only when it is a data file.
      if (!IsDataFilePath(m_sPasteSource) || !OpenDataFile(&own, m_sPasteSource)) {
        KvMessageBox(QStringLiteral("打开源数据库：") + m_sPasteSource + QStringLiteral(" 失败！"), QString(),
                     KVMB_OK | KVMB_ICONERROR, this);
        return;
      }
      src = &own;
    }
    if (bStructure) {
      CKvqrTableKey::CopySubStructure(srcNo, srcSubNo, &targetNo, &targetSubNo, m_pDatabase, src);
    } else {
      QString newSub;
      if (!CKvqrTableKey::CopyReport(srcNo, srcSubNo, &targetNo, &newSub, m_pDatabase, src)) {
        KvMessageBox(QStringLiteral("源报表已不存在！"), QString(), KVMB_OK | KVMB_ICONERROR, this);
        return;
      }
      targetSubNo.clear();
    }
    // The copy calls receive targetNo by pointer, so the path is built only after them, from the
    // value they leave there.
    BuildItemPath(m_arSelPath, targetNo, targetSubNo);
    RefillFromCommand();
  });
}

// Month and quarter tables are made here, 12 or 4 of them; unit tables are left to the modules,
// which are told the table as text, such as "5 2\1" for sub table 2\1 of report 5.
void CKvqrTree::GenerateSubTables(int nID) {
  if (!IsCommandEnabled(nID)) return;
  QStringList path;
  if (GetItemPath(path) < 1) return;
  int no = 0;
  QString subNo;
  ParseItemPath(path, &no, &subNo);
  Guarded(QStringLiteral("产生子表"), [&] {
    QString error;
    if (nID == ID_QR_UNIT_SUBTABLES) {
      // The unit branch has to test this itself, while QrMakePeriodSubTables does so for the other
      // two.
      if (HasSubTables(m_pDatabase, no, subNo)) {
        error = QStringLiteral("该表已有子表！");
      } else if (CKvApp* app = GetKvApp()) {
        app->NotifyModules(1, QStringLiteral("%1 %2").arg(no).arg(subNo));
      }
    } else {
      const bool month = nID == ID_QR_MONTH_SUBTABLES;
      error = QrMakePeriodSubTables(m_pDatabase, no, subNo, month ? 12 : 4,
                                    month ? QStringLiteral("月") : QStringLiteral("季"));
    }
    if (!error.isEmpty()) {
      KvMessageBox(error, QString(), KVMB_OK | KVMB_ICONERROR, this);
      return;
    }
    m_arSelPath = path;
    RefillFromCommand();
  });
}

void CKvqrTree::OnRefresh() {
  // The selection must be read before the refill deletes the items. With the root or nothing
  // selected the path becomes empty, and the first report is selected afterwards.
  GetItemPath(m_arSelPath);
  RefillFromCommand();
}

void CKvqrTree::OnExportReports() {
  if (IsCommandEnabled(ID_QR_EXPORT_REPORTS)) RunExchange(true);
}

void CKvqrTree::OnLoadReports() {
  if (!IsCommandEnabled(ID_QR_LOAD_REPORTS)) return;
  RunExchange(false);
  // Refreshed however the dialog was closed: it stays open after loading, so reports may have been
  // loaded even when it ends with Cancel.
  OnRefresh();
}

/*
 * Runs a tree over a standard item model and turns menu choices, command keys and double clicks
 * into virtual operations. The constructor maps command ids to those operations; menu choices and
 * command keys other than F12 reach them through OnCmdMsg, and IsCommandEnabled decides beforehand
 * what is offered. Check box changes come back through the model's itemChanged signal, where
 * m_nSetting and a last-seen state kept in the item separate a user's click from the program's own
 * changes. Clipboard format, source name and icons come from virtual getters read by InitTree,
 * which has to be called after construction.
 */
#include "ui/kvtreectrl.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>

#include "framework/kvcommands.h"
#include "framework/kvmenus.h"
#include "res/kvresources.h"
#include "ui/kvcalcdlg.h"
#include "ui/kvcurrentrow.h"
#include "ui/kvlistctrl.h"
#include "util/kvclipboard.h"

namespace {
// The check state an item had when it was last seen, to tell a change of
// the check box from other changes of the item.
constexpr int kLastCheckRole = Qt::UserRole + 101;
}  // namespace

CKvTreeCtrl::CKvTreeCtrl(QWidget* parent) : QTreeView(parent), m_pModel(new QStandardItemModel(this)) {
  setModel(m_pModel);
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setExpandsOnDoubleClick(true);
  setUniformRowHeights(true);
  // The item that looks current is the selected one the commands act on.
  KvKeepCurrentRowChosen(this);
  connect(m_pModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) { OnModelItemChanged(item); });

  // Each lambda calls a virtual method, so an override in a derived tree runs without mapping the
  // id again.
  MapCommand(ID_NEW_ITEM, [this] { OnNewItem(); });
  MapCommand(ID_OPEN_ITEM, [this] { OnOpenItem(); });
  MapCommand(ID_MODIFY_ITEM, [this] { OnModifyItem(); });
  MapCommand(ID_DELETE_ITEM, [this] { OnDeleteItem(); });
  MapCommand(ID_EDIT_COPY, [this] { OnCopy(); });
  MapCommand(ID_EDIT_CUT, [this] { OnCut(); });
  MapCommand(ID_EDIT_PASTE, [this] { OnPaste(); });
  MapCommand(ID_CALCULATOR, [this] { OnCalculator(); });
}

CKvTreeCtrl::~CKvTreeCtrl() = default;

// ---- Items -----------------------------------------------------------------------

QIcon CKvTreeCtrl::ItemIcon(int nImage, int nSelectedImage) const {
  // An index out of range, such as -1, adds no pixmaps; if both are, the icon stays null. The view
  // itself picks the Selected pixmaps for a selected row.
  QIcon icon;
  if (nImage >= 0 && nImage < m_normalImages.size())
    for (const QSize& s : m_normalImages[nImage].availableSizes())
      icon.addPixmap(m_normalImages[nImage].pixmap(s), QIcon::Normal);
  if (nSelectedImage >= 0 && nSelectedImage < m_selectedImages.size())
    for (const QSize& s : m_selectedImages[nSelectedImage].availableSizes())
      icon.addPixmap(m_selectedImages[nSelectedImage].pixmap(s), QIcon::Selected);
  return icon;
}

QStandardItem* CKvTreeCtrl::InsertItem(const QString& text, QStandardItem* parent, int nImage, int nSelectedImage) {
  auto* item = new QStandardItem(text);
  item->setEditable(false);
  if (m_bCheckBoxes) {
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    // Starts equal to the box: if the two differed, a later change of text or icon would pass for
    // a click.
    item->setData(false, kLastCheckRole);
  }
  const QIcon icon = ItemIcon(nImage, nSelectedImage);
  if (!icon.isNull()) item->setIcon(icon);
  ++m_nSetting;
  (parent ? parent : m_pModel->invisibleRootItem())->appendRow(item);
  --m_nSetting;
  return item;
}

void CKvTreeCtrl::SetItemImage(QStandardItem* item, int nImage, int nSelectedImage) {
  if (!item) return;
  ++m_nSetting;
  item->setIcon(ItemIcon(nImage, nSelectedImage));
  --m_nSetting;
}

// The model deletes its items here, so item pointers kept from InsertItem or GetSelectedItem are
// invalid afterwards.
void CKvTreeCtrl::DeleteAllItems() { m_pModel->clear(); }

QStandardItem* CKvTreeCtrl::GetSelectedItem() const {
  // Reads the selection, not the current index, so a row that is merely current does not count.
  const QModelIndexList rows = selectionModel()->selectedIndexes();
  if (rows.isEmpty()) return nullptr;
  return m_pModel->itemFromIndex(rows.first());
}

void CKvTreeCtrl::SelectItem(QStandardItem* item) {
  if (!item) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex i = item->index();
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  scrollTo(i);
}

QStandardItem* CKvTreeCtrl::ItemAt(const QPoint& viewportPos) const {
  // A point below the last row gives an invalid index, and the result is null.
  return m_pModel->itemFromIndex(indexAt(viewportPos));
}

bool CKvTreeCtrl::GetCheck(QStandardItem* item) const { return item && item->checkState() == Qt::Checked; }

void CKvTreeCtrl::SetCheck(QStandardItem* item, bool bCheck) {
  if (!item) return;
  // setCheckState emits itemChanged at once, so OnModelItemChanged runs inside this call. There
  // the counter goes from 1 to 2 and back to 1, not 0, so OnItemCheckChanged is not called.
  ++m_nSetting;
  item->setCheckState(bCheck ? Qt::Checked : Qt::Unchecked);
  item->setData(bCheck, kLastCheckRole);
  --m_nSetting;
}

// Runs for changes of text and icon too, so only a difference between the box and the remembered
// state counts. When a user ticks a box, now is true and before is false: true is stored, the
// counter is back at 0 and the hook is called.
void CKvTreeCtrl::OnModelItemChanged(QStandardItem* item) {
  if (!item->isCheckable()) return;
  const bool now = item->checkState() == Qt::Checked;
  const bool before = item->data(kLastCheckRole).toBool();
  if (now == before) return;
  // Storing the state emits itemChanged again; the nested call finds both states equal and
  // returns.
  ++m_nSetting;
  item->setData(now, kLastCheckRole);
  --m_nSetting;
  if (m_nSetting == 0) OnItemCheckChanged(item, now);
}

// ---- Defaults ----------------------------------------------------------------------

void CKvTreeCtrl::OnCalculator() {
  CKvCalcDlg calc(false, QString(), this);
  calc.DoModal();
}

void CKvTreeCtrl::InitTree() {
  m_nClipFormat = GetClipboardFormat();
  m_sSourceName = GetClipboardName();
  LoadImageLists();
}

void CKvTreeCtrl::LoadImageLists() {
  QList<int> normal, selected;
  GetIconIds(normal, selected);
  // Without normal ids the lists already loaded stay. Items hold icons built earlier, so a reload
  // does not change them.
  if (normal.isEmpty()) return;
  m_nIconCount = static_cast<int>(normal.size());
  m_normalImages.clear();
  m_selectedImages.clear();
  // With normal ids 10, 11, 12 and the single selected id 20, the selected list becomes 20, 11,
  // 12. Surplus selected ids are ignored.
  for (int i = 0; i < m_nIconCount; ++i) {
    m_normalImages.append(KvLoadIcon(normal[i]));
    // The selected list must be as long; a missing id shows the normal icon.
    m_selectedImages.append(KvLoadIcon(i < selected.size() ? selected[i] : normal[i]));
  }
}

unsigned CKvTreeCtrl::GetClipboardFormat() { return 512; }
QString CKvTreeCtrl::GetClipboardName() { return QString(); }
void CKvTreeCtrl::GetIconIds(QList<int>&, QList<int>&) {}
void CKvTreeCtrl::PrepareContextMenu(QMenu*) {}
bool CKvTreeCtrl::IsCommandAllowed(int) { return true; }
void CKvTreeCtrl::OnDeleteItem() {}
void CKvTreeCtrl::OnNewItem() {}
void CKvTreeCtrl::OnModifyItem() {}
void CKvTreeCtrl::OnOpenItem() {}
void CKvTreeCtrl::OnCopy() { CopyToClipboard(false); }
// Cutting removes nothing from the tree; only the first word of the clipboard text differs from a
// copy.
void CKvTreeCtrl::OnCut() { CopyToClipboard(true); }
void CKvTreeCtrl::OnPaste() {}

bool CKvTreeCtrl::IsCommandEnabled(int nID) {
  // There is no help file.
  if (KvIsHelpCommand(nID)) return false;
  // Commands outside this switch, such as new and calculator, depend on IsCommandAllowed alone.
  // For the others a derived tree can only narrow the answer: it is not asked once ok is false.
  bool ok = true;
  switch (nID) {
    case ID_OPEN_ITEM:
    case ID_MODIFY_ITEM:
    case ID_DELETE_ITEM:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: ok = GetSelectedItem() != nullptr; break;
    case ID_EDIT_PASTE: ok = IsClipboardFormatAvailable(m_nClipFormat); break;
    default: break;
  }
  return ok && IsCommandAllowed(nID);
}

void CKvTreeCtrl::OnItemCheckChanged(QStandardItem* item, bool bChecked) { CheckChildren(item, bChecked); }

// Leaves the item itself alone and walks its whole subtree. SetCheck keeps quiet, so
// OnItemCheckChanged is not called again for each descendant.
void CKvTreeCtrl::CheckChildren(QStandardItem* item, bool bCheck) {
  if (!item) return;
  for (int i = 0; i < item->rowCount(); ++i) {
    QStandardItem* child = item->child(i);
    SetCheck(child, bCheck);
    CheckChildren(child, bCheck);
  }
}

int CKvTreeCtrl::GetItemPath(QStringList& path, QStandardItem* item) {
  path.clear();
  if (!item) item = GetSelectedItem();
  // Climbs from the item to its root and prepends, so C under B under A gives A, B, C and returns
  // 3. A top-level item has a null parent, which ends the loop.
  for (; item; item = item->parent()) path.prepend(item->text());
  return static_cast<int>(path.size());
}

bool CKvTreeCtrl::GetSelectedText(QString& s) {
  QStandardItem* item = GetSelectedItem();
  // An empty text and no selection both leave s empty; only the return value tells them apart.
  s = item ? item->text() : QString();
  return item != nullptr;
}

// ---- Clipboard -----------------------------------------------------------------------

void CKvTreeCtrl::CopyToClipboard(bool bCut) {
  QStringList path;
  GetItemPath(path, GetSelectedItem());
  // The marker and the source name share the first line: copying B under A from source S gives
  // "复制S", "A" and "B", each ended by a line feed.
  QString text = bCut ? QStringLiteral("剪切") : QStringLiteral("复制");
  text += m_sSourceName + QLatin1Char('\n');
  for (const QString& p : path) text += p + QLatin1Char('\n');
  SetClipboardText(text, m_nClipFormat);
}

bool CKvTreeCtrl::ReadClipboard(QStringList& out, bool* pbCut) {
  return KvReadRecordClipboard(m_nClipFormat, out, pbCut, &m_sPasteSource);
}

// ---- Context menu ------------------------------------------------------------------

QMenu* CKvTreeCtrl::CreateContextMenu() {
  QMenu* menu = KvCreatePopupMenu(IDM_TREE_CONTEXT, 0, this);
  if (!menu) return nullptr;
  // Comes before the loop so that entries added by a derived tree are enabled or disabled too. The
  // caller owns the returned menu.
  PrepareContextMenu(menu);
  for (QAction* a : menu->actions())
    if (const int id = KvActionId(a)) a->setEnabled(IsCommandEnabled(id));
  return menu;
}

int CKvTreeCtrl::TrackContextMenu(QMenu* menu, const QPoint& globalPos) { return KvTrackPopupMenu(menu, globalPos); }

void CKvTreeCtrl::ShowContextMenu(const QPoint& globalPos) {
  QMenu* menu = CreateContextMenu();
  const int id = TrackContextMenu(menu, globalPos);
  // The chosen id is all that is needed from here on, so the menu is gone before the command runs.
  delete menu;
  // An entry a derived tree added without mapping it goes to the window
  // holding the tree (a pane's "修改模块标签标题" to the main frame).
  if (id && !OnCmdMsg(id)) KvRouteCommandFrom(this, id);
}

void CKvTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Mouse) {
    // A right click selects the item under it first, so that the menu's
    // enabling speaks of that item.
    if (QStandardItem* item = ItemAt(viewport()->mapFromGlobal(event->globalPos()))) SelectItem(item);
    ShowContextMenu(event->globalPos());
  } else {
    // Opened from the keyboard, the menu appears at the middle of the selected row, or near the
    // top left corner when nothing is selected.
    QPoint at = viewport()->mapToGlobal(QPoint(5, 5));
    if (QStandardItem* item = GetSelectedItem()) at = viewport()->mapToGlobal(visualRect(item->index()).center());
    ShowContextMenu(at);
  }
  event->accept();
}

// ---- Keyboard and mouse ----------------------------------------------------------------

bool CKvTreeCtrl::event(QEvent* e) {
  // The tree's own keys win over the window's shortcuts while it has the focus.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    const int key = k->key();
    // Accepting the override makes Qt deliver the key as an ordinary press, which keyPressEvent
    // then handles. A command key added there must be added here too, or a window shortcut on the
    // same key would take it.
    if (key == Qt::Key_F12 || key == Qt::Key_Delete || key == Qt::Key_Insert ||
        (ctrl && (key == Qt::Key_X || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_O ||
                  key == Qt::Key_N || key == Qt::Key_M))) {
      e->accept();
      return true;
    }
  }
  return QTreeView::event(e);
}

void CKvTreeCtrl::keyPressEvent(QKeyEvent* e) {
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  const int key = e->key();
  int id = 0;
  switch (key) {
    case Qt::Key_F12: OnCalculator(); break;
    case Qt::Key_Delete: id = shift ? ID_EDIT_CUT : ID_DELETE_ITEM; break;
    // Shift+Insert pastes, Ctrl+Insert copies, as in every Windows tree.
    case Qt::Key_Insert: id = shift ? ID_EDIT_PASTE : (ctrl ? ID_EDIT_COPY : 0); break;
    // Without Ctrl a letter leaves id at 0 and goes on to the view, so type-ahead still works.
    case Qt::Key_X: id = ctrl ? ID_EDIT_CUT : 0; break;
    case Qt::Key_C: id = ctrl ? ID_EDIT_COPY : 0; break;
    case Qt::Key_V: id = ctrl ? ID_EDIT_PASTE : 0; break;
    case Qt::Key_O: id = ctrl ? ID_OPEN_ITEM : 0; break;
    case Qt::Key_N: id = ctrl ? ID_NEW_ITEM : 0; break;
    case Qt::Key_M: id = ctrl ? ID_MODIFY_ITEM : 0; break;
    default: break;
  }
  // A disabled command does nothing, yet its key is still consumed below.
  if (id && IsCommandEnabled(id)) OnCmdMsg(id);
  // The command keys end here: the view's defaults (its own text copy,
  // its type-ahead) would do something else.
  if (id || key == Qt::Key_F12) return;
  // Every other key gets the view's handling; the space bar toggles a
  // check box there, which reaches OnItemCheckChanged through the model.
  QTreeView::keyPressEvent(e);
}

void CKvTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);  // expands or collapses
  QStandardItem* item = GetSelectedItem();
  // OnOpenItem is called directly, not through the menu or key paths, so the enabling has to be
  // asked here.
  if (item && !item->hasChildren() && IsCommandEnabled(ID_OPEN_ITEM)) OnOpenItem();
}

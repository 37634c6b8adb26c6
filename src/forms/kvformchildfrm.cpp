#include "forms/kvformchildfrm.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/kvapp.h"
#include "forms/kvdoc.h"
#include "framework/kvcommands.h"
#include "framework/kvmenus.h"
#include "res/kvresources.h"

namespace {

// The property of a menu bar into which the document menus were merged.
const char* const kMergedProperty = "kvFormMenusMerged";

// The popup at a position of the menu bar; null for a plain item or none.
QMenu* PopupAt(QMenuBar* bar, int pos) {
  const QList<QAction*> actions = bar->actions();
  if (pos < 0 || pos >= actions.size()) return nullptr;
  return actions[pos]->menu();
}

void RemoveAt(QMenuBar* bar, int pos) {
  const QList<QAction*> actions = bar->actions();
  if (pos < 0 || pos >= actions.size()) return;
  QAction* a = actions[pos];
  bar->removeAction(a);
  if (QMenu* m = a->menu(); m && m->parent() == bar) m->deleteLater();
}

void InsertPopupAt(QMenuBar* bar, int pos, QMenu* popup, const QString& title) {
  popup->setTitle(title);
  const QList<QAction*> actions = bar->actions();
  if (pos >= 0 && pos < actions.size())
    bar->insertMenu(actions[pos], popup);
  else
    bar->addMenu(popup);
}

QMenu* BuildPopup(const KvMenuRes* res, int index, CKvCommandSet* commands, QMenuBar* owner) {
  if (!res || !commands) return nullptr;
  // The table's popups are built on a scratch bar; the one wanted moves to the owner.
  QMenuBar scratch;
  KvBuildMenuBar(&scratch, *res, commands);
  int seen = 0;
  for (QAction* a : scratch.actions()) {
    QMenu* m = a->menu();
    if (!m) continue;
    if (seen++ != index) continue;
    m->setParent(owner, m->windowFlags());
    return m;
  }
  return nullptr;
}

}  // namespace

// ============================================================================
// Child frames
// ============================================================================

CFormChildFrm::CFormChildFrm(QWidget* parent) : CKvChildFrm(parent) {}

bool CFormChildFrm::OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) {
  if (!CKvChildFrm::OnCreateClient(doc, newView)) return false;
  UpdateOperatorPane();
  return true;
}

void CFormChildFrm::AddStatusPanes(QStatusBar* bar) {
  auto* operatorPane = new QLabel(bar);
  // Five times as wide as the "数字" pane.
  operatorPane->setMinimumWidth((operatorPane->fontMetrics().horizontalAdvance(QStringLiteral("数字")) + 8) * 5);
  bar->addPermanentWidget(operatorPane);
}

void CFormChildFrm::UpdateOperatorPane() {
  CKvApp* app = GetKvApp();
  const QString no = app ? app->GetOperatorNo() : QString();
  const QString name = app ? app->GetOperatorName() : QString();
  SetPaneText(1, QStringLiteral("操作：") + no + u',' + name);
}

void CFormChildFrm::OnMenuShown(QMenuBar* bar) {
  // A template without a menu table of its own (the operation log) gets the
  // main frame's menu, which is no base for the document menus: they are
  // made whole from the document and main menu tables.
  if (bar && !KvFormMenusMerged(bar) && !KvFindMenu(GetMenuId())) bar->clear();
  MergeMenus();
}

int CFormChildFrm::GetAcceleratorId() const {
  const int own = CKvChildFrm::GetAcceleratorId();
  return KvFindAccelerators(own) ? own : kFormDocMenuId;
}

void CFormChildFrm::MergeMenus() {
  CKvFrameBase* main = CKvFrameBase::GetMain();
  if (!main) return;
  CKvApp* app = GetKvApp();
  CKvDataType* active = app ? app->GetActiveDataType() : nullptr;
  QMenu* settings = active ? active->GetSettingsMenu() : nullptr;
  KvMergeFormMenus(main->menuBar(), settings, KvFindMenu(kFormDocMenuId), KvFindMenu(kMainMenuId),
                   main->GetCommands());
}

void KvMergeFormMenus(QMenuBar* bar, QMenu* settings, const KvMenuRes* docMenu, const KvMenuRes* mainMenu,
                      CKvCommandSet* commands) {
  if (!bar) {
    delete settings;
    return;
  }
  // A bar merged once already stays as it is.
  if (KvFormMenusMerged(bar)) {
    delete settings;
    return;
  }
  if (!PopupAt(bar, 1)) {
    RemoveAt(bar, 1);
  } else {
    const QList<QAction*> first = PopupAt(bar, 1)->actions();
    if (!first.isEmpty() && KvActionId(first.first()) == 43100) {
      delete settings;
      return;
    }
  }
  if (settings) {
    settings->setParent(bar, settings->windowFlags());
    InsertPopupAt(bar, 1, settings, QStringLiteral("设置(&S)"));
    RemoveAt(bar, 2);
    // One settings menu: a window whose own menu is the module's settings
    // menu would otherwise show it twice, and Alt+S would open neither.
    for (int pos = static_cast<int>(bar->actions().size()) - 1; pos >= 0; --pos) {
      QMenu* popup = PopupAt(bar, pos);
      if (popup && popup != settings && popup->title() == settings->title()) RemoveAt(bar, pos);
    }
  }
  bar->setProperty(kMergedProperty, KvMenuBarGeneration(bar));
  if (!docMenu || !mainMenu) return;
  QMenu* edit = BuildPopup(docMenu, 1, commands, bar);
  QMenu* file = BuildPopup(docMenu, 0, commands, bar);
  QMenu* view = BuildPopup(mainMenu, 2, commands, bar);
  QMenu* window = BuildPopup(docMenu, 2, commands, bar);
  QMenu* help = BuildPopup(mainMenu, 3, commands, bar);
  if (edit) InsertPopupAt(bar, 0, edit, QStringLiteral("编辑(&E)"));
  if (file) InsertPopupAt(bar, 0, file, QStringLiteral("文件(&F)"));
  if (view) {
    // The bar commands of the main frame now switch the child frame's own bars.
    for (QAction* a : view->actions()) {
      const int id = KvActionId(a);
      if (id != kMainToolBarId && id != kMainStatusBarId) continue;
      const bool tool = id == kMainToolBarId;
      QAction* replacement = commands->Action(tool ? kFormToolBarId : kFormStatusBarId);
      view->insertAction(a, replacement);
      view->removeAction(a);
      KvSetMenuItemText(view, replacement, tool ? QStringLiteral("工具栏(&G)") : QStringLiteral("状态栏(&S)"));
    }
    view->setTitle(QStringLiteral("查看(&V)"));
    bar->addMenu(view);
  }
  if (window) {
    window->setTitle(QStringLiteral("窗口(&W)"));
    bar->addMenu(window);
  }
  if (help) {
    help->setTitle(QStringLiteral("帮助(&H)"));
    bar->addMenu(help);
  }
  bar->update();
}

bool KvFormMenusMerged(QMenuBar* bar) {
  // Merged into the bar as it stands: a rebuilt bar holds the merge no more.
  return bar && bar->property(kMergedProperty).isValid() &&
         bar->property(kMergedProperty).toInt() == KvMenuBarGeneration(bar);
}

// ============================================================================
// The plain table view
// ============================================================================

CKvDocTableModel::CKvDocTableModel(CKvDoc* doc, QObject* parent) : QAbstractTableModel(parent), m_doc(doc) {}

int CKvDocTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !m_doc ? 0 : m_doc->GetRowCount();
}

int CKvDocTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !m_doc ? 0 : m_doc->m_nVisibleCols;
}

QVariant CKvDocTableModel::data(const QModelIndex& index, int role) const {
  if (!m_doc || !index.isValid()) return {};
  if (role == Qt::DisplayRole) return m_doc->GetRow(index.row()).value(index.column());
  if (role == Qt::TextAlignmentRole) {
    const int d = m_doc->GetDefColumn(index.column());
    const int align = d < 0 ? LVCFMT_LEFT : m_doc->GetColumn(d).m_nAlign;
    const Qt::Alignment h = align == LVCFMT_RIGHT    ? Qt::AlignRight
                            : align == LVCFMT_CENTER ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
    return QVariant::fromValue(h | Qt::AlignVCenter);
  }
  return {};
}

QVariant CKvDocTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (!m_doc || role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  const int d = m_doc->GetDefColumn(section);
  if (d < 0 || d >= m_doc->m_define.m_columns.size()) return {};
  return m_doc->m_define.m_columns[d].GetCaption();
}

void CKvDocTableModel::Reset() {
  beginResetModel();
  endResetModel();
}

CKvDocTableView::CKvDocTableView(QWidget* parent) : QTableView(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void CKvDocTableView::OnInitialUpdate() {
  if (!m_pModel) {
    m_pModel = new CKvDocTableModel(qobject_cast<CKvDoc*>(GetDocument()), this);
    setModel(m_pModel);
  }
  OnUpdate(nullptr, 0, nullptr);
}

void CKvDocTableView::OnUpdate(CKvViewBase*, int, QObject*) {
  if (m_pModel) m_pModel->Reset();
  viewport()->update();
}

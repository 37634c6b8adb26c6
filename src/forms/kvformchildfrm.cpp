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

CKvCommandSet* MainCommands() {
  CKvFrameBase* main = CKvFrameBase::GetMain();
  return main ? main->GetCommands() : nullptr;
}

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

CFormChildFrm::CFormChildFrm(QWidget* parent) : CKvChildFrm(parent) {
  MapCommand(kFormToolBarId, [this] {
    if (m_pToolBar) m_pToolBar->setVisible(!m_pToolBar->isVisible());
  });
  MapUpdate(kFormToolBarId, [this](CKvCmdUI& ui) { ui.SetCheck(m_pToolBar && !m_pToolBar->isHidden()); });
  MapCommand(kFormStatusBarId, [this] {
    if (m_pStatusBar) m_pStatusBar->setVisible(!m_pStatusBar->isVisible());
  });
  MapUpdate(kFormStatusBarId, [this](CKvCmdUI& ui) { ui.SetCheck(m_pStatusBar && !m_pStatusBar->isHidden()); });
}

QWidget* CFormChildFrm::CreateClientWidget(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) {
  CKvViewBase* view = newView ? newView() : nullptr;
  if (!view) return nullptr;
  if (doc) doc->AddView(view);
  SetActiveView(view);
  return view->GetWidget();
}

bool CFormChildFrm::OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) {
  QWidget* client = CreateClientWidget(doc, newView);
  if (!client) return false;
  m_pInner = new QMainWindow;
  m_pInner->setWindowFlags(Qt::Widget);
  m_pInner->setCentralWidget(client);
  setWidget(m_pInner);
  if (!CreateStatusBar() || !CreateToolBar()) return false;
  UpdateOperatorPane();
  if (m_nFrameResourceId) KvInstallAccelerators(this, m_nFrameResourceId, MainCommands());
  return true;
}

bool CFormChildFrm::CreateStatusBar() {
  m_pStatusBar = new QStatusBar(m_pInner);
  KvSetCtrlId(m_pStatusBar, kFormStatusBarId);
  auto* message = new QLabel(m_pStatusBar);
  auto* operatorPane = new QLabel(m_pStatusBar);
  // The key indicators as every document window names them.
  auto* caps = new QLabel(QStringLiteral("大写"), m_pStatusBar);
  auto* num = new QLabel(QStringLiteral("数字"), m_pStatusBar);
  // Pane 1 is five times as wide as pane 3.
  caps->setMinimumWidth(caps->fontMetrics().horizontalAdvance(caps->text()) + 8);
  num->setMinimumWidth(num->fontMetrics().horizontalAdvance(num->text()) + 8);
  operatorPane->setMinimumWidth(num->minimumWidth() * 5);
  m_pStatusBar->addWidget(message, 1);
  m_pStatusBar->addPermanentWidget(operatorPane);
  m_pStatusBar->addPermanentWidget(caps);
  m_pStatusBar->addPermanentWidget(num);
  m_pInner->setStatusBar(m_pStatusBar);
  return true;
}

bool CFormChildFrm::CreateToolBar() {
  m_pToolBar = new QToolBar(m_pInner);
  KvSetCtrlId(m_pToolBar, kFormToolBarId);
  m_pToolBar->setMovable(true);
  m_pToolBar->setFloatable(true);
  m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  // The buttons of the frame's resource, when it has a tool bar.
  if (m_nFrameResourceId && KvFindToolBar(m_nFrameResourceId))
    KvBuildToolBar(m_pToolBar, m_nFrameResourceId, MainCommands());
  m_pInner->addToolBar(Qt::TopToolBarArea, m_pToolBar);
  return true;
}

QString CFormChildFrm::GetPaneText(int pane) const {
  if (!m_pStatusBar) return QString();
  const QList<QLabel*> labels = m_pStatusBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  if (pane < 0 || pane >= labels.size()) return QString();
  return labels[pane]->text();
}

void CFormChildFrm::SetMessageText(const QString& text) {
  if (!m_pStatusBar) return;
  const QList<QLabel*> labels = m_pStatusBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  if (!labels.isEmpty()) labels[0]->setText(text);
}

void CFormChildFrm::UpdateOperatorPane() {
  if (!m_pStatusBar) return;
  const QList<QLabel*> labels = m_pStatusBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  if (labels.size() < 2) return;
  CKvApp* app = GetKvApp();
  const QString no = app ? app->GetOperatorNo() : QString();
  const QString name = app ? app->GetOperatorName() : QString();
  labels[1]->setText(QStringLiteral("操作：") + no + u',' + name);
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
  if (bar->property(kMergedProperty).toBool()) {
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
  bar->setProperty(kMergedProperty, true);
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
      replacement->setText(tool ? QStringLiteral("工具栏(&G)") : QStringLiteral("状态栏(&S)"));
      view->insertAction(a, replacement);
      view->removeAction(a);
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

bool KvFormMenusMerged(QMenuBar* bar) { return bar && bar->property(kMergedProperty).toBool(); }

void KvRestoreMainMenu(CKvFrameBase* main) {
  if (!main) return;
  QMenuBar* bar = main->menuBar();
  if (!KvFormMenusMerged(bar)) return;
  bar->setProperty(kMergedProperty, QVariant());
  if (KvFindMenu(main->GetResourceId()))
    KvBuildMenuBar(bar, main->GetResourceId(), main->GetCommands());
  else
    bar->clear();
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

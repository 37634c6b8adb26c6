/*
 * Builds a document window as an inner main window that holds the view together with its own
 * status bar and tool bar, and keeps the window maximised on activation. OnCreateClient drives the
 * construction: client widget first, then the inner window, then the two bars, which need that
 * window as their parent. Commands for showing the bars are mapped in the constructor, long before
 * the bars exist, and so look them up each time they run.
 */
#include "app/kvchildfrm.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>
#include <QToolBar>

#include "framework/kvcommands.h"
#include "framework/kvlockkeys.h"
#include "framework/kvmenus.h"
#include "res/kvresources.h"

CKvChildFrm::CKvChildFrm(QWidget* parent) : CKvChildFrameBase(parent) {
  // Activation by whatever route, not just ActivateFrame, restores the maximised state.
  connect(this, &QMdiSubWindow::aboutToActivate, this, [this] {
    if (!isMaximized()) showMaximized();
  });
  // The help commands and the window menu are the main window's: a child
  // frame maps none of them, so that the chain reaches the main window.
  // The view menu's bars of this window.
  MapBarToggle(kChildToolBarId, [this]() -> QWidget* { return m_pToolBar; });
  MapBarToggle(kChildStatusBarId, [this]() -> QWidget* { return m_pStatusBar; });
}

void CKvChildFrm::MapBarToggle(int id, std::function<QWidget*()> bar) {
  MapCommand(id, [bar] {
    // isHidden reports the bar's own hidden state, whereas isVisible would also be false while a
    // parent window is not shown; the check mark below relies on the same test.
    if (QWidget* w = bar()) w->setVisible(w->isHidden());
  });
  MapUpdate(id, [bar](CKvCmdUI& ui) {
    QWidget* w = bar();
    ui.Enable(w != nullptr);
    ui.SetCheck(w && !w->isHidden());
  });
}

void CKvChildFrm::ActivateFrame() {
  showMaximized();
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

CKvCommandSet* CKvChildFrm::MainCommands() {
  CKvFrameBase* main = CKvFrameBase::GetMain();
  return main ? main->GetCommands() : nullptr;
}

QWidget* CKvChildFrm::CreateClientWidget(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) {
  CKvViewBase* view = newView ? newView() : nullptr;
  if (!view) return nullptr;
  // The view joins the document before it becomes the active view. A null document is accepted and
  // leaves the view unattached.
  if (doc) doc->AddView(view);
  SetActiveView(view);
  return view->GetWidget();
}

bool CKvChildFrm::OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) {
  QWidget* client = CreateClientWidget(doc, newView);
  if (!client) return false;
  m_pInner = new QMainWindow;
  // QMainWindow is a top-level window by default; this flag makes it an ordinary child that can be
  // embedded in the frame.
  m_pInner->setWindowFlags(Qt::Widget);
  m_pInner->setCentralWidget(client);
  setWidget(m_pInner);
  return CreateStatusBar() && CreateToolBar();
}

void CKvChildFrm::AddStatusPanes(QStatusBar*) {}

bool CKvChildFrm::CreateStatusBar() {
  m_pStatusBar = new QStatusBar(m_pInner);
  KvSetCtrlId(m_pStatusBar, kChildStatusBarId);
  m_pStatusBar->setObjectName(QString::number(kChildStatusBarId));
  // This stretching label is created first and is therefore pane 0 for GetPaneText and
  // SetPaneText.
  m_pStatusBar->addWidget(new QLabel(m_pStatusBar), 1);
  AddStatusPanes(m_pStatusBar);
  KvAddLockKeyPanes(m_pStatusBar);
  m_pInner->setStatusBar(m_pStatusBar);
  return true;
}

bool CKvChildFrm::CreateToolBar() {
  m_pToolBar = new QToolBar(QStringLiteral("工具栏"), m_pInner);
  KvSetCtrlId(m_pToolBar, kChildToolBarId);
  m_pToolBar->setObjectName(QString::number(kChildToolBarId));
  m_pToolBar->setMovable(true);
  m_pToolBar->setFloatable(true);
  m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  // Without a main frame, a resource id or a matching tool bar table, the bar stays empty but is
  // still added, and creation succeeds.
  if (CKvCommandSet* commands = MainCommands(); commands && m_nFrameResourceId && KvFindToolBar(m_nFrameResourceId))
    KvBuildToolBar(m_pToolBar, m_nFrameResourceId, commands);
  m_pInner->addToolBar(Qt::TopToolBarArea, m_pToolBar);
  return true;
}

QString CKvChildFrm::GetPaneText(int pane) const {
  if (!m_pStatusBar) return QString();
  // Panes are numbered by the order in which their labels became direct children of the status
  // bar; labels nested inside other widgets are not counted.
  const QList<QLabel*> labels = m_pStatusBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  if (pane < 0 || pane >= labels.size()) return QString();
  return labels[pane]->text();
}

void CKvChildFrm::SetPaneText(int pane, const QString& text) {
  if (!m_pStatusBar) return;
  const QList<QLabel*> labels = m_pStatusBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  if (pane >= 0 && pane < labels.size()) labels[pane]->setText(text);
}

int CKvChildFrm::GetAcceleratorId() const {
  // A resource id of 0 means the frame has none of its own, so the base class decides.
  return m_nFrameResourceId ? m_nFrameResourceId : CKvChildFrameBase::GetAcceleratorId();
}

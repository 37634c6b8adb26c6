#include "framework/kvdocview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

#include "framework/kvcommands.h"
#include "framework/kvmenus.h"
#include "res/kvresources.h"

// ============================================================================
// Document
// ============================================================================

CKvDocumentBase::CKvDocumentBase(QObject* parent) : QObject(parent) {}

CKvDocumentBase::~CKvDocumentBase() {
  for (CKvViewBase* view : m_views) view->m_pDocument = nullptr;
  m_views.clear();
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CKvDocumentBase::SetTitle(const QString& title) {
  if (m_strTitle == title) return;
  m_strTitle = title;
  emit titleChanged(title);
}

void CKvDocumentBase::SetPathName(const QString& path) {
  m_strPathName = path;
  SetTitle(QFileInfo(path).fileName());
}

void CKvDocumentBase::AddView(CKvViewBase* view) {
  if (!view || m_views.contains(view)) return;
  if (view->m_pDocument) view->m_pDocument->RemoveView(view);
  m_views.append(view);
  view->m_pDocument = this;
  OnChangedViewList();
}

void CKvDocumentBase::RemoveView(CKvViewBase* view) {
  if (!m_views.removeOne(view)) return;
  view->m_pDocument = nullptr;
  OnChangedViewList();
}

void CKvDocumentBase::OnChangedViewList() {
  if (m_views.isEmpty() && m_bAutoDelete && !m_bClosing) OnCloseDocument();
}

void CKvDocumentBase::UpdateAllViews(CKvViewBase* sender, int hint, QObject* hintObject) {
  const QList<CKvViewBase*> views = m_views;
  for (CKvViewBase* view : views)
    if (view != sender) view->OnUpdate(sender, hint, hintObject);
}

QList<CKvChildFrameBase*> CKvDocumentBase::GetFrames() const {
  QList<CKvChildFrameBase*> frames;
  for (CKvViewBase* view : m_views)
    if (CKvChildFrameBase* f = view->GetParentFrame(); f && !frames.contains(f)) frames.append(f);
  return frames;
}

bool CKvDocumentBase::OnNewDocument() {
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(false);
  return true;
}

bool CKvDocumentBase::OnOpenDocument(const QString&) {
  DeleteContents();
  SetModifiedFlag(false);
  return true;
}

bool CKvDocumentBase::OnSaveDocument(const QString&) {
  SetModifiedFlag(false);
  return true;
}

void CKvDocumentBase::OnCloseDocument() {
  if (m_bClosing) return;
  m_bClosing = true;
  // The frames go from the event loop: a command of one of their views may
  // be what closes the document.
  const QList<CKvChildFrameBase*> frames = GetFrames();
  const QList<CKvViewBase*> views = m_views;
  for (CKvViewBase* view : views) RemoveView(view);
  for (CKvChildFrameBase* frame : frames) {
    frame->hide();
    frame->deleteLater();
  }
  DeleteContents();
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
  if (m_bAutoDelete) deleteLater();
  m_bClosing = false;
}

void CKvDocumentBase::DeleteContents() {}

bool CKvDocumentBase::SaveModified() { return true; }

bool CKvDocumentBase::CanCloseFrame(CKvChildFrameBase* frame) {
  const QList<CKvChildFrameBase*> frames = GetFrames();
  for (CKvChildFrameBase* f : frames)
    if (f != frame) return true;
  return SaveModified();
}

// ============================================================================
// View
// ============================================================================

CKvViewBase::~CKvViewBase() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CKvChildFrameBase* CKvViewBase::GetParentFrame() {
  for (QWidget* w = GetWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<CKvChildFrameBase*>(w)) return frame;
  return nullptr;
}

void CKvViewBase::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CKvViewBase::OnUpdate(CKvViewBase*, int, QObject*) {
  if (QWidget* w = GetWidget()) w->update();
}

void CKvViewBase::OnActivateView(bool, CKvViewBase*, CKvViewBase*) {}

namespace {
// Whether `w`, inside `pane`, can hold the keyboard now: it (or the widget
// it passes the focus to) takes keys, and it is enabled and shown.
bool TakesKeys(QWidget* w, QWidget* pane) {
  if (!w || !(w == pane || pane->isAncestorOf(w))) return false;
  QWidget* to = w;
  while (to->focusProxy()) to = to->focusProxy();
  return (to->focusPolicy() & Qt::TabFocus) && to->isEnabled() && to->isVisibleTo(pane);
}
}  // namespace

QWidget* CKvViewBase::GetFirstField() {
  QWidget* pane = GetWidget();
  if (!pane) return nullptr;
  if (TakesKeys(pane, pane)) return pane;
  for (QWidget* w = pane->nextInFocusChain(); w && w != pane && pane->isAncestorOf(w); w = w->nextInFocusChain())
    if (TakesKeys(w, pane)) return w;
  return nullptr;
}

void CKvViewBase::TakeKeyboard(Qt::FocusReason reason) {
  QWidget* pane = GetWidget();
  if (!pane) return;
  QWidget* target = pane->focusWidget();
  if (!TakesKeys(target, pane)) target = GetFirstField();
  if (TakesKeys(target, pane)) target->setFocus(reason);
}

// ============================================================================
// Child frame
// ============================================================================

CKvChildFrameBase::CKvChildFrameBase(QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &CKvChildFrameBase::OnFocusChanged);
  // A window of several panes (views) passes the keyboard from one to the
  // next; with one view there is nowhere to go.
  MapCommand(ID_NEXT_PANE, [this] { ActivateNextView(true); });
  MapCommand(ID_PREV_PANE, [this] { ActivateNextView(false); });
  for (int id : {ID_NEXT_PANE, ID_PREV_PANE})
    MapUpdate(id, [this](CKvCmdUI& ui) { ui.Enable(GetViews().size() > 1); });
}

void CKvChildFrameBase::ActivateNextView(bool forward) {
  const QList<CKvViewBase*> views = GetViews();
  if (views.size() < 2) return;
  const qsizetype at = views.indexOf(GetActiveView());
  const qsizetype n = views.size();
  CKvViewBase* next = views[at < 0 ? 0 : (at + (forward ? 1 : n - 1)) % n];
  SetActiveView(next);
  next->TakeKeyboard();
}

// Cut before QWidget's destructor clears the focus: the slot must never run
// on a frame whose derived parts are gone.
CKvChildFrameBase::~CKvChildFrameBase() { disconnect(m_focusConnection); }

bool CKvChildFrameBase::OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) {
  CKvViewBase* view = newView ? newView() : nullptr;
  if (!view) return false;
  if (doc) doc->AddView(view);
  SetView(view);
  return true;
}

void CKvChildFrameBase::SetView(CKvViewBase* view) {
  if (!view) return;
  setWidget(view->GetWidget());
  SetActiveView(view);
}

CKvViewBase* CKvChildFrameBase::GetActiveView() const { return m_activeWidget ? m_pActiveView : nullptr; }

void CKvChildFrameBase::SetActiveView(CKvViewBase* view) {
  CKvViewBase* old = GetActiveView();
  if (old == view) return;
  m_pActiveView = view;
  m_activeWidget = view ? view->GetWidget() : nullptr;
  if (view && view->GetDocument()) m_document = view->GetDocument();
  if (old) old->OnActivateView(false, view, old);
  if (view) view->OnActivateView(true, view, old);
}

CKvDocumentBase* CKvChildFrameBase::GetActiveDocument() const {
  if (CKvViewBase* view = GetActiveView()) return view->GetDocument();
  return m_document;
}

QList<CKvViewBase*> CKvChildFrameBase::GetViews() const {
  QList<CKvViewBase*> views;
  CKvDocumentBase* doc = GetActiveDocument();
  if (!doc) return views;
  for (CKvViewBase* view : doc->GetViews())
    if (view->GetParentFrame() == this) views.append(view);
  return views;
}

void CKvChildFrameBase::OnFocusChanged(QWidget*, QWidget* now) {
  if (!now || !isAncestorOf(now)) return;
  const QList<CKvViewBase*> views = GetViews();
  for (QWidget* w = now; w && w != this; w = w->parentWidget())
    for (CKvViewBase* view : views)
      if (view->GetWidget() == w) {
        SetActiveView(view);
        return;
      }
}

void CKvChildFrameBase::OnUpdateFrameTitle() {
  CKvDocumentBase* doc = GetActiveDocument();
  if (!doc) return;
  QString title = doc->GetTitle();
  const QList<CKvChildFrameBase*> frames = doc->GetTitleFrames();
  if (frames.size() > 1) title += QStringLiteral(":%1").arg(frames.indexOf(this) + 1);
  if (windowTitle() == title) return;
  setWindowTitle(title);
  // A maximised child's title is part of the main frame's: show it now.
  if (isMaximized())
    if (auto* main = qobject_cast<CKvFrameBase*>(window())) main->InvalidateFrameTitle();
}

int CKvChildFrameBase::GetMenuId() const {
  CKvDocumentBase* doc = GetActiveDocument();
  return doc && doc->GetDocTemplate() ? doc->GetDocTemplate()->GetResourceId() : 0;
}

int CKvChildFrameBase::GetAcceleratorId() const { return GetMenuId(); }

void CKvChildFrameBase::OnMenuShown(QMenuBar*) {}

void CKvChildFrameBase::closeEvent(QCloseEvent* event) {
  CKvDocumentBase* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

// ============================================================================
// Main frame
// ============================================================================

namespace {
QList<QPointer<CKvFrameBase>>& MainFrames() {
  static QList<QPointer<CKvFrameBase>> frames;
  return frames;
}
}  // namespace

CKvFrameBase::CKvFrameBase(QWidget* parent)
    : QMainWindow(parent),
      m_pMdiArea(new QMdiArea(this)),
      m_pCommands(new CKvCommandSet([this] { return GetCommandChain(); }, this)) {
  setMenuBar(new CKvMenuBar(this));
  setCentralWidget(m_pMdiArea);
  MainFrames().append(this);
  connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    // The area deactivates its window when the program loses the focus:
    // the window shown stays the active one for its menu and bars.
    if (!w && MDIGetActive() && !MDIGetActive()->isHidden()) return;
    OnActiveChildChanged(qobject_cast<CKvChildFrameBase*>(w));
  });
  // The window menu lists the open windows each time it opens.
  connect(m_pCommands, &CKvCommandSet::menuOpening, this, [this](QMenu* menu) { UpdateWindowMenu(menu); });
  // The command set refreshes itself at idle time; the titles follow it.
  connect(CKvIdle::Instance(), &CKvIdle::idle, this, [this] { OnIdleUpdate(); });
  // Ctrl+F4 closes the active document window, asking its document first.
  auto* closeChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
  closeChild->setContext(Qt::WindowShortcut);
  connect(closeChild, &QShortcut::activated, m_pMdiArea, &QMdiArea::closeActiveSubWindow);
}

CKvFrameBase::~CKvFrameBase() {
  // The area and its child frames go after this destructor, in QWidget's;
  // their activation signals must not reach this half-destroyed frame.
  disconnect(m_pMdiArea, nullptr, this, nullptr);
  MainFrames().removeAll(this);
}

CKvFrameBase* CKvFrameBase::GetMain() {
  for (const QPointer<CKvFrameBase>& f : MainFrames())
    if (f) return f;
  return nullptr;
}

bool CKvFrameBase::LoadFrame(int resourceId) {
  m_nResourceId = resourceId;
  const QIcon icon = KvLoadIcon(resourceId);
  if (!icon.isNull()) setWindowIcon(icon);
  const QString text = KvLoadString(resourceId);
  if (!text.isEmpty()) m_strTitle = text.section(QLatin1Char('\n'), 0, 0);
  m_nMenuShown = 0;
  m_nKeysShown = -1;
  OnActiveChildChanged(GetShownChild());
  OnUpdateFrameTitle(m_bAddToTitle);
  return KvFindMenu(resourceId) != nullptr;
}

void CKvFrameBase::AddChildFrame(CKvChildFrameBase* frame) {
  if (!frame) return;
  // A document window without a picture of its own shows the program's
  // (the area would show Qt's).
  if (!frame->testAttribute(Qt::WA_SetWindowIcon) && !windowIcon().isNull()) frame->setWindowIcon(windowIcon());
  // Ctrl+F4 belongs to the frame's own shortcut (see the constructor); the
  // window's system menu, where the platform gives it the same key, would
  // make the key ambiguous and do nothing.
  if (QMenu* system = frame->systemMenu())
    for (QAction* action : system->actions()) {
      QList<QKeySequence> keys = action->shortcuts();
      if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_F4)) > 0) action->setShortcuts(keys);
    }
  if (frame->mdiArea() != m_pMdiArea) m_pMdiArea->addSubWindow(frame);
}

CKvChildFrameBase* CKvFrameBase::MDIGetActive() const {
  // currentSubWindow stays set while another top-level window has the focus.
  return qobject_cast<CKvChildFrameBase*>(m_pMdiArea->currentSubWindow());
}

CKvChildFrameBase* CKvFrameBase::GetShownChild() const {
  // A window being closed is hidden at once but stays the area's current
  // one until it is deleted.
  CKvChildFrameBase* child = MDIGetActive();
  return child && !child->isHidden() ? child : nullptr;
}

void CKvFrameBase::FollowActiveChild() { OnActiveChildChanged(GetShownChild()); }

CKvViewBase* CKvFrameBase::GetActiveView() const {
  CKvChildFrameBase* child = MDIGetActive();
  return child ? child->GetActiveView() : nullptr;
}

CKvDocumentBase* CKvFrameBase::GetActiveDocument() const {
  CKvChildFrameBase* child = MDIGetActive();
  return child ? child->GetActiveDocument() : nullptr;
}

KvCmdChain CKvFrameBase::GetCommandChain() {
  KvCmdChain chain;
  if (CKvChildFrameBase* child = MDIGetActive()) {
    if (CKvViewBase* view = child->GetActiveView()) chain.append(view);
    if (CKvDocumentBase* doc = child->GetActiveDocument()) chain.append(doc);
    chain.append(child);
  }
  chain.append(this);
  if (CKvCmdTarget* app = KvGetAppCmdTarget()) chain.append(app);
  return chain;
}

bool CKvFrameBase::RouteCommand(int id) { return m_pCommands->Execute(id); }

void CKvFrameBase::OnUpdateFrameTitle(bool addToTitle) {
  QString title = m_strTitle;
  // A maximised child window's title is shown by the document area itself,
  // which appends " - [child title]" to the frame's: it is not added here.
  CKvChildFrameBase* child = MDIGetActive();
  if (addToTitle && child && !child->isMaximized())
    if (CKvDocumentBase* doc = child->GetActiveDocument(); doc && !doc->GetTitle().isEmpty())
      title += QStringLiteral(" - ") + doc->GetTitle();
  // Compared with what this frame set last, never with what the window shows
  // (the area's addition): the title is written only when it really changes.
  if (m_bTitleShown && title == m_strShownTitle) return;
  m_strShownTitle = title;
  m_bTitleShown = true;
  setWindowTitle(title);
}

void CKvFrameBase::OnIdleUpdate() {
  for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
    if (auto* child = qobject_cast<CKvChildFrameBase*>(w)) child->OnUpdateFrameTitle();
  OnUpdateFrameTitle(m_bAddToTitle);
}

void CKvFrameBase::OnActiveChildChanged(CKvChildFrameBase* frame) {
  int menu = m_nResourceId;
  if (frame)
    if (const int own = frame->GetMenuId(); own && KvFindMenu(own)) menu = own;
  // Another window gets the bar built afresh from its table: what the last
  // one merged into it, or anybody built over it since, is not its menu.
  const bool sameWindow = frame ? m_pMenuFrame == frame : !m_bMenuForFrame;
  const bool current = sameWindow && menu == m_nMenuShown && KvMenuBarGeneration(menuBar()) == m_nMenuGeneration;
  if (!current && KvFindMenu(menu)) {
    KvBuildMenuBar(menuBar(), menu, m_pCommands);
    m_nMenuShown = menu;
    m_nMenuGeneration = KvMenuBarGeneration(menuBar());
  }
  m_pMenuFrame = frame;
  m_bMenuForFrame = frame != nullptr;
  InstallKeys(frame);
  // The bars in sight are the active window's (or the frame's own when none
  // is): their buttons show their own pictures, not those of the window
  // whose bar set the shared actions last.
  const QList<QToolBar*> bars =
      frame ? frame->findChildren<QToolBar*>() : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
  for (QToolBar* bar : bars) KvShowToolBarIcons(bar);
  if (frame) frame->OnMenuShown(menuBar());
}

namespace {
// The framework's window commands (新建窗口, 层叠, 平铺, 排列图标, 拆分, ...):
// the popup holding one of them is the window menu.
constexpr int kFirstWindowCommand = 57648;
constexpr int kLastWindowCommand = 57663;
// The property marking the entries of the list of windows.
const char* const kWindowListProperty = "kvWindowListEntry";
}  // namespace

bool KvIsWindowMenu(const QMenu* menu) {
  if (!menu) return false;
  for (QAction* a : menu->actions())
    if (const int id = KvActionId(a); id >= kFirstWindowCommand && id <= kLastWindowCommand) return true;
  return false;
}

void CKvFrameBase::UpdateWindowMenu(QMenu* menu) {
  if (!KvIsWindowMenu(menu)) return;
  for (QAction* a : menu->actions())
    if (a->property(kWindowListProperty).toBool()) {
      menu->removeAction(a);
      a->deleteLater();
    }
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
    if (!w->isHidden()) windows.append(w);
  if (windows.isEmpty()) return;
  QAction* separator = menu->addSeparator();
  separator->setProperty(kWindowListProperty, true);
  CKvChildFrameBase* active = GetShownChild();
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow* w = windows[i];
    // "&1 title" … "&9 title", then the number without a mnemonic.
    const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
    QString title = w->windowTitle();
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* entry = new QAction(number + QLatin1Char(' ') + title, menu);
    entry->setProperty(kWindowListProperty, true);
    entry->setCheckable(true);
    entry->setChecked(w == active);
    QPointer<QMdiSubWindow> target(w);
    connect(entry, &QAction::triggered, this, [this, target] {
      if (target && !target->isHidden()) m_pMdiArea->setActiveSubWindow(target);
    });
    menu->addAction(entry);
  }
}

void CKvFrameBase::InstallKeys(CKvChildFrameBase* frame) {
  int table = frame ? frame->GetAcceleratorId() : 0;
  if (!KvFindAccelerators(table)) table = 0;
  if (table == m_nKeysShown) return;
  m_nKeysShown = table;
  // One key, one command: the keys of a window that is no longer active
  // must not stay on its commands (two commands with one key do nothing).
  for (int id : m_pCommands->Ids())
    if (QAction* a = m_pCommands->FindAction(id); a && !a->shortcuts().isEmpty()) a->setShortcuts({});
  KvInstallAccelerators(this, m_nResourceId, m_pCommands);
  if (table && table != m_nResourceId) KvInstallAccelerators(this, table, m_pCommands);
}

QList<CKvDocumentBase*> CKvFrameBase::GetShownDocuments() const {
  QList<CKvDocumentBase*> docs;
  for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
    auto* frame = qobject_cast<CKvChildFrameBase*>(w);
    if (!frame || frame->isHidden()) continue;
    if (CKvDocumentBase* doc = frame->GetActiveDocument(); doc && !docs.contains(doc)) docs.append(doc);
  }
  return docs;
}

void CKvFrameBase::closeEvent(QCloseEvent* event) {
  // Every document is asked before any window goes: a cancel keeps all of
  // them open, those saved on the way stay saved. Closing window by window
  // would have taken the windows answered before the cancel with it.
  const QList<CKvDocumentBase*> docs = GetShownDocuments();
  for (CKvDocumentBase* doc : docs)
    if (!doc->SaveModified()) {
      event->ignore();
      return;
    }
  // Answered: they close without a second question (a "No" left them changed).
  for (const QPointer<CKvDocumentBase>& doc : QList<QPointer<CKvDocumentBase>>(docs.begin(), docs.end()))
    if (doc) doc->OnCloseDocument();
  bool open = false;
  for (QMdiSubWindow* w : m_pMdiArea->subWindowList())
    if (!w->isHidden() && !w->close()) open = true;
  if (open) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

// ============================================================================
// Document template
// ============================================================================

CKvDocTemplateBase::CKvDocTemplateBase(int resourceId, DocumentFactory newDocument, FrameFactory newFrame,
                                       ViewFactory newView)
    : m_nResourceId(resourceId),
      m_newDocument(std::move(newDocument)),
      m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView)) {}

CKvDocTemplateBase::~CKvDocTemplateBase() {
  for (CKvDocumentBase* doc : m_documents) doc->m_pDocTemplate = nullptr;
}

QString CKvDocTemplateBase::GetDocString(int index) const {
  return KvLoadString(m_nResourceId).section(QLatin1Char('\n'), index, index);
}

CKvFrameBase* CKvDocTemplateBase::GetFrame() const { return m_frame ? m_frame.data() : CKvFrameBase::GetMain(); }

void CKvDocTemplateBase::AddDocument(CKvDocumentBase* doc) {
  if (!doc || m_documents.contains(doc)) return;
  if (doc->m_pDocTemplate && doc->m_pDocTemplate != this) doc->m_pDocTemplate->RemoveDocument(doc);
  m_documents.append(doc);
  doc->m_pDocTemplate = this;
}

void CKvDocTemplateBase::RemoveDocument(CKvDocumentBase* doc) {
  if (m_documents.removeOne(doc)) doc->m_pDocTemplate = nullptr;
}

CKvDocumentBase* CKvDocTemplateBase::CreateNewDocument() {
  CKvDocumentBase* doc = m_newDocument ? m_newDocument() : nullptr;
  if (doc) AddDocument(doc);
  return doc;
}

CKvChildFrameBase* CKvDocTemplateBase::CreateNewFrame(CKvDocumentBase* doc) {
  CKvChildFrameBase* frame = m_newFrame ? m_newFrame() : new CKvChildFrameBase;
  if (!frame) return nullptr;
  if (!frame->OnCreateClient(doc, m_newView)) {
    delete frame;
    return nullptr;
  }
  // A frame that made several views without choosing starts with the first:
  // without an active view the commands reach neither view nor document.
  if (!frame->GetActiveView() && doc)
    for (CKvViewBase* view : doc->GetViews())
      if (view->GetParentFrame() == frame) {
        frame->SetActiveView(view);
        break;
      }
  return frame;
}

void CKvDocTemplateBase::InitialUpdateFrame(CKvChildFrameBase* frame, CKvDocumentBase* doc, bool makeVisible) {
  if (CKvFrameBase* main = GetFrame()) main->AddChildFrame(frame);
  if (doc)
    for (CKvViewBase* view : doc->GetViews())
      if (view->GetParentFrame() == frame) view->OnInitialUpdate();
  frame->OnUpdateFrameTitle();
  if (makeVisible) {
    frame->show();
    if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
  }
}

void CKvDocTemplateBase::SetDefaultTitle(CKvDocumentBase* doc) {
  QString name = GetDocString(1);
  if (name.isEmpty()) name = KvLoadString(IDS_UNTITLED);
  doc->SetTitle(name + QString::number(++m_nUntitled));
}

CKvDocumentBase* CKvDocTemplateBase::OpenDocumentFile(const QString& path, bool makeVisible) {
  CKvDocumentBase* doc = CreateNewDocument();
  if (!doc) return nullptr;
  // The document must outlive the failed frame below; it is deleted here.
  doc->m_bAutoDelete = false;
  CKvChildFrameBase* frame = CreateNewFrame(doc);
  bool ok = frame != nullptr;
  if (ok) {
    if (path.isEmpty()) {
      SetDefaultTitle(doc);
      ok = doc->OnNewDocument();
    } else {
      ok = doc->OnOpenDocument(path);
      if (ok) doc->SetPathName(path);
    }
  }
  if (!ok) {
    delete frame;
    RemoveDocument(doc);
    delete doc;
    return nullptr;
  }
  doc->m_bAutoDelete = true;
  InitialUpdateFrame(frame, doc, makeVisible);
  return doc;
}

bool CKvDocTemplateBase::SaveAllModified() {
  const QList<CKvDocumentBase*> docs = m_documents;
  for (CKvDocumentBase* doc : docs)
    if (!doc->SaveModified()) return false;
  return true;
}

void CKvDocTemplateBase::CloseAllDocuments() {
  const QList<CKvDocumentBase*> docs = m_documents;
  for (CKvDocumentBase* doc : docs) doc->OnCloseDocument();
}

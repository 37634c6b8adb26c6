/*
 * Builds the main window and keeps its bars, menus, title and saved layout in step with the
 * selected module and the open document windows. LoadFrame makes the status bar, toolbar and
 * template box in that order, and the box then gets one tab per registered module, tab index and
 * module index being the same. Choosing a tab runs SelectModule, which ends in UpdateModuleMenu
 * swapping one menu in the menu bar. Activation of a document window reaches OnActiveChildChanged,
 * which hides the bars through the free functions at the end or, after the last window, restores
 * them. The remembered bar states live in a dynamic property of the window, and its mere presence
 * means "hidden for documents".
 */
#include "app/kvmainfrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvdatatype.h"
#include "app/kvoperatordlg.h"
#include "data/syscsrecord.h"
#include "framework/kvcommands.h"
#include "framework/kvlockkeys.h"
#include "framework/kvmenus.h"
#include "framework/kvmessagebox.h"
#include "res/kvresources.h"
#include "util/kvnumtext.h"
#include "util/kvpathname.h"

// ============================================================================
// CKvTemplateBox
// ============================================================================

CKvTemplateBox::CKvTemplateBox(QWidget* parent) : CKvBar(parent), m_pTabs(new QTabWidget(this)) {
  setObjectName(QStringLiteral("CKvTemplateBox"));
  KvSetCtrlId(m_pTabs, IDC_TEMPLATE_TABS);
  m_pTabs->setTabPosition(QTabWidget::South);
  m_pTabs->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  setWidget(m_pTabs);
  // A change made by the user comes in here and goes to SelectModule. QTabWidget reports -1 when
  // no tab is left, which selects nothing.
  connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) {
    if (index >= 0) SelectModule(index);
  });
  MapCommand(ID_RENAME_MODULE, [this] { OnRenameModule(); });
  // Esc in a module's pane hands the keyboard back to the document window
  // the user came from (Alt+2 brought it here). A list's or tree's own use
  // of the key (an open editor) comes first.
  auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Limits Esc to the box and its children; with a window-wide context the key would be taken from
  // the document windows too.
  back->setContext(Qt::WidgetWithChildrenShortcut);
  connect(back, &QShortcut::activated, this, [this] {
    if (auto* frame = qobject_cast<CKvMainFrm*>(parentWidget())) frame->GiveKeyboardToDocument();
  });
}

bool CKvTemplateBox::CreateTabs(CKvApp* app) {
  m_pApp = app;
  const QList<CKvDataType*>& modules = app->GetDataTypes();
  for (int i = 0; i < modules.size(); ++i) {
    CKvDataType* module = modules[i];
    if (!module->CreatePane(this)) return false;
    QWidget* pane = module->GetPane();
    // A module without a pane still gets an empty widget, because a skipped tab would shift every
    // later tab against the module list that RenameModule and UpdateModuleMenu index with the tab
    // number.
    if (!pane) {
      pane = new QWidget;
      module->SetPane(pane);
    }
    m_pActivePane = pane;
    // Adding the first tab makes it current and would emit currentChanged, running SelectModule
    // while later modules have no pane yet.
    m_pTabs->blockSignals(true);
    m_pTabs->addTab(pane, KvLoadIcon(module->GetResourceId()), module->GetTabLabel());
    m_pTabs->blockSignals(false);
    // QTabWidget leaves tab 0 current, so only its pane starts enabled, which is the state
    // SelectModule(0) would produce.
    if (i > 0) pane->setEnabled(false);
  }
  app->OnTemplateBoxCreated(this);
  return true;
}

int CKvTemplateBox::GetTabCount() const { return m_pTabs->count(); }

int CKvTemplateBox::GetCurSel() const { return m_pTabs->currentIndex(); }

// Works for a tab the user chose and for a call from code alike. Calling it with the index already
// selected is useful: nothing changes on the tab control, but the pane is enabled and focused
// again and the module menu rebuilt, which RestoreAfterDocuments relies on.
void CKvTemplateBox::SelectModule(int nIndex) {
  for (int i = 0; i < m_pTabs->count(); ++i) {
    if (i == nIndex) continue;
    QWidget* pane = m_pTabs->widget(i);
    pane->setEnabled(false);
  }
  m_nCurrent = nIndex;
  // Without the block, setCurrentIndex would emit currentChanged and enter this method a second
  // time through the constructor's connection.
  m_pTabs->blockSignals(true);
  m_pTabs->setCurrentIndex(nIndex);
  m_pTabs->blockSignals(false);
  if (QWidget* pane = m_pTabs->widget(nIndex)) {
    m_pActivePane = pane;
    pane->setEnabled(true);
    pane->show();
    // The keys go to the module's pane at once (its tab chosen by Ctrl+Tab
    // or the mouse); a hidden box takes no focus from a document window.
    FocusPane();
  }
  // Comes last because UpdateModuleMenu asks the box for its current tab, which must already be
  // the new one. A box whose parent is no CKvMainFrm has no menu to update.
  if (auto* frame = qobject_cast<CKvMainFrm*>(parentWidget())) frame->UpdateModuleMenu();
}

void CKvTemplateBox::FocusPane() {
  QWidget* pane = m_pTabs->currentWidget();
  if (pane && pane->isVisible()) pane->setFocus(Qt::OtherFocusReason);
}

// On cancel *pLabel keeps its value, so the caller can tell a refusal from an empty label by the
// return value alone.
bool CKvTemplateBox::AskModuleName(QString* pLabel) {
  CKvModuleNameDlg dlg(*pLabel, window());
  if (dlg.DoModal() != IDOK) return false;
  *pLabel = dlg.m_strName;
  return true;
}

void CKvTemplateBox::OnRenameModule() {
  if (!m_pApp || m_nCurrent < 0 || m_nCurrent >= m_pApp->GetDataTypes().size()) return;
  QString label = m_pApp->GetDataTypes()[m_nCurrent]->GetTabLabel();
  if (!AskModuleName(&label)) return;
  RenameModule(label);
}

// Checks the index again because it is public and can be called without OnRenameModule.
// SaveTabLabel takes no argument, so the module must hold the new label before it is called.
void CKvTemplateBox::RenameModule(const QString& label) {
  if (!m_pApp || m_nCurrent < 0 || m_nCurrent >= m_pApp->GetDataTypes().size()) return;
  CKvDataType* module = m_pApp->GetDataTypes()[m_nCurrent];
  module->SetTabLabel(label);
  m_pTabs->setTabText(m_nCurrent, label);
  module->SaveTabLabel();
}

// ============================================================================
// CKvModuleNameDlg
// ============================================================================

CKvModuleNameDlg::CKvModuleNameDlg(const QString& name, QWidget* parent)
    : CKvDlg(IDD_MODULE_NAME, parent), m_strName(name) {
  setWindowTitle(QStringLiteral("修改软件模块名称"));
  m_pEdit = new QLineEdit(this);
  KvSetCtrlId(m_pEdit, IDC_MODULE_NAME);
  m_pEdit->setText(name);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&S.确定"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("模块名称："), this));
  layout->addWidget(m_pEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
}

// Moves the text between the edit and m_strName, to the member on true and to the edit on false.
// Nothing is validated, so an empty name is accepted.
void CKvModuleNameDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate)
    m_strName = m_pEdit->text();
  else
    m_pEdit->setText(m_strName);
}

// ============================================================================
// CMdiClient
// ============================================================================

bool CMdiClient::SetPicture(const QString& path) {
  if (!m_pArea) return false;
  CDib dib;
  if (!dib.LoadFromFile(path)) return false;
  QSize size;
  const QPixmap picture = dib.CreateBitmap(&size);
  // A picture without size has nothing to tile.
  if (picture.isNull() || size.isEmpty()) return false;
  // The member and the area change only after both the load and the size check have passed, so a
  // bad file leaves the previous picture in place.
  m_picture = picture;
  // A texture brush tiles from the area's top-left corner.
  m_pArea->setBackground(QBrush(m_picture));
  m_pArea->viewport()->update();
  return true;
}

// ============================================================================
// CKvMainFrm
// ============================================================================

CKvMainFrm::CKvMainFrm(QWidget* parent) : CKvFrameBase(parent) {
  // The commands are mapped before LoadFrame sets m_pApp and makes the template box, so handlers
  // that use either test the pointer when they run and not here.
  setObjectName(QStringLiteral("CKvMainFrm"));
  MapCommand(ID_CHANGE_BACKGROUND, [this] { OnChangeBackground(); });
  // Command 1 (Enter in the frame) is the application's Open.
  MapCommand(IDOK, [this] { RouteCommand(ID_FILE_OPEN); });
  // The module panes' "修改模块标签标题 ..." reaches the template box here.
  MapCommand(ID_RENAME_MODULE, [this] {
    if (m_pTemplateBox) m_pTemplateBox->OnRenameModule();
  });
  // Operators and permissions (administrator only) and the own password.
  MapCommand(ID_SYS_OPERATORS, [this] {
    if (!m_pApp) return;
    CKvOperatorDlg dlg(m_pApp->GetYearDatabase());
    dlg.DoModal();
  });
  // The number is compared as text: exactly "101" enables the command, and before an application
  // is set it stays grey.
  MapUpdate(ID_SYS_OPERATORS,
            [this](CKvCmdUI& ui) { ui.Enable(m_pApp && m_pApp->GetOperatorNo() == QLatin1String("101")); });
  MapCommand(ID_SYS_PASSWORD, [this] {
    if (!m_pApp) return;
    CKvPasswordDlg dlg(m_pApp->GetYearDatabase(), m_pApp->GetOperatorNo());
    dlg.DoModal();
  });
  // The framework's exit closes the main window (which stores what it keeps).
  MapCommand(ID_APP_EXIT, [this] { close(); });
  // There is no help file: the help commands are greyed, whichever window
  // shows them (the child frames leave them to this frame).
  for (int id : kvHelpCommandIds) MapUpdate(id, [](CKvCmdUI& ui) { ui.Enable(false); });
  // The window menu of every document window, through the document area.
  MapCommand(ID_WINDOW_NEW, [this] { OnWindowNew(); });
  MapUpdate(ID_WINDOW_NEW, [this](CKvCmdUI& ui) { ui.Enable(CanOpenNewWindow()); });
  MapCommand(ID_WINDOW_CASCADE, [this] { ArrangeWindows([this] { GetMdiArea()->cascadeSubWindows(); }); });
  MapCommand(ID_WINDOW_TILE_HORZ, [this] { ArrangeWindows([this] { GetMdiArea()->tileSubWindows(); }); });
  MapCommand(ID_WINDOW_ARRANGE, [this] { ArrangeIcons(); });
  for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ})
    MapUpdate(id, [this](CKvCmdUI& ui) { ui.Enable(!GetMdiArea()->subWindowList().isEmpty()); });
  // One minimised window is enough to enable the command; with none there is nothing to line up.
  MapUpdate(ID_WINDOW_ARRANGE, [this](CKvCmdUI& ui) {
    bool minimized = false;
    for (QMdiSubWindow* w : GetMdiArea()->subWindowList()) minimized = minimized || w->isMinimized();
    ui.Enable(minimized);
  });
}

bool CKvMainFrm::CanOpenNewWindow() const {
  CKvDocumentBase* doc = GetActiveDocument();
  return doc && doc->GetDocTemplate() && MDIGetActive();
}

// Opens a further frame on the document that is already active, so both windows share one document
// object. The new frame is handed to InitialUpdateFrame only when it could be created.
void CKvMainFrm::OnWindowNew() {
  CKvDocumentBase* doc = GetActiveDocument();
  CKvDocTemplateBase* t = doc ? doc->GetDocTemplate() : nullptr;
  if (!t) return;
  CKvChildFrameBase* frame = t->CreateNewFrame(doc);
  if (!frame) return;
  t->InitialUpdateFrame(frame, doc, true);
}

void CKvMainFrm::ArrangeWindows(const std::function<void()>& arrange) {
  QMdiSubWindow* active = GetMdiArea()->activeSubWindow();
  // Held in a QPointer because arranging may destroy the widget, which then reads as null. With no
  // active window it is null from the start, so the test after arrange() stops before it touches
  // active.
  const QPointer<QWidget> had = active ? active->focusWidget() : nullptr;
  arrange();
  if (had && active->isAncestorOf(had) && had->isVisible() && had->isEnabled()) had->setFocus(Qt::OtherFocusReason);
}

void CKvMainFrm::ArrangeIcons() {
  // The document area lays its minimised windows out in a row along its
  // bottom whenever it is resized: told of its own size, it does so now.
  QWidget* viewport = GetMdiArea()->viewport();
  // sendEvent delivers the event before it returns, so the event may live on the stack; a posted
  // one would have to be allocated.
  QResizeEvent resize(viewport->size(), viewport->size());
  QCoreApplication::sendEvent(viewport, &resize);
}

CKvMainFrm::~CKvMainFrm() = default;

void CKvMainFrm::MapViewCommand(int id, QWidget* bar) {
  // Both handlers hold a QPointer, so once the bar is deleted the command does nothing and its
  // check mark is off. The bar must exist when this is called, since a null pointer captured here
  // stays null.
  QPointer<QWidget> target(bar);
  MapCommand(id, [target] {
    if (target) target->setVisible(!target->isVisible());
  });
  MapUpdate(id, [target](CKvCmdUI& ui) { ui.SetCheck(target && target->isVisible()); });
}

// Each false return leaves the parts made so far as children of the frame, which deletes them with
// itself; the caller must not go on using the half-built frame.
bool CKvMainFrm::LoadFrame(int resourceId, CKvApp* app) {
  m_pApp = app;
  if (!CKvFrameBase::LoadFrame(resourceId)) return false;
  SetTitle(app->GetTitle());
  setWindowTitle(app->GetTitle());

  // 1. Status bar: message, operator (five times the caps pane), caps, num.
  m_pStatus = new QStatusBar(this);
  KvSetCtrlId(m_pStatus, ID_VIEW_STATUS_BAR);
  m_pOperatorPane = new QLabel(this);
  // If the two characters measure 24 pixels, one indicator is 32 and the operator pane is at least
  // 160 wide. A longer operator name can still widen it.
  const int indicator = fontMetrics().horizontalAdvance(QStringLiteral("大写")) + 8;
  m_pOperatorPane->setMinimumWidth(indicator * 5);
  m_pStatus->addPermanentWidget(m_pOperatorPane);
  KvAddLockKeyPanes(m_pStatus);
  setStatusBar(m_pStatus);

  // 2. Toolbar 128, docked at the top, movable to any side.
  m_pToolBar = new QToolBar(this);
  m_pToolBar->setObjectName(QStringLiteral("ToolBar%1").arg(ID_VIEW_TOOLBAR));
  KvSetCtrlId(m_pToolBar, ID_VIEW_TOOLBAR);
  m_pToolBar->setIconSize(QSize(16, 16));
  if (!KvBuildToolBar(m_pToolBar, resourceId, GetCommands())) return false;
  m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  addToolBar(Qt::TopToolBarArea, m_pToolBar);

  // 3. Template box, docked at the left.
  m_pTemplateBox = new CKvTemplateBox(this);
  m_pTemplateBox->SetButtonImageList(KvLoadImageStrip(KvLoadBitmap(IDB_BAR_BUTTONS), 13, 0x00FF00));
  if (!m_pTemplateBox->CreateBar(this, ID_VIEW_TEMPLATE_BOX, QStringLiteral("文档模板目录"), 250, 200)) return false;
  m_pTemplateBox->setAllowedAreas(Qt::AllDockWidgetAreas);
  addDockWidget(Qt::LeftDockWidgetArea, m_pTemplateBox);
  if (!m_pTemplateBox->CreateTabs(app)) return false;

  // Mapped here and not in the constructor, because MapViewCommand captures the bar pointers,
  // which are null until now. The template box has its own handler since showing or hiding it also
  // moves the keyboard.
  MapViewCommand(ID_VIEW_TOOLBAR, m_pToolBar);
  MapViewCommand(ID_VIEW_STATUS_BAR, m_pStatus);
  MapCommand(ID_VIEW_TEMPLATE_BOX, [this] { ShowTemplateBox(!m_pTemplateBox->isVisible()); });
  MapUpdate(ID_VIEW_TEMPLATE_BOX, [this](CKvCmdUI& ui) { ui.SetCheck(m_pTemplateBox->isVisible()); });

  // The document area's background, when there is a picture.
  if (QFileInfo(BackgroundPath()).isFile()) {
    // Without a picture file the client stays unattached, and OnChangeBackground attaches it when
    // the first picture is chosen.
    m_mdiClient.Attach(GetMdiArea());
    m_mdiClient.SetPicture(BackgroundPath());
  }
  return true;
}

bool CKvMainFrm::HasActiveDocument() const {
  // A window being closed is hidden at once but stays current until deleted.
  const QMdiSubWindow* w = GetMdiArea()->currentSubWindow();
  return w && !w->isHidden();
}

void CKvMainFrm::ShowTemplateBox(bool show) {
  if (!m_pTemplateBox || m_pTemplateBox->isVisible() == show) return;
  if (show) {
    m_pTemplateBox->show();
    m_pTemplateBox->FocusPane();
    return;
  }
  // Has to be read before hide(), which takes the focus away from widgets inside the box. When the
  // keyboard was elsewhere it is left there.
  const bool hadKeyboard = m_pTemplateBox->isAncestorOf(QApplication::focusWidget());
  m_pTemplateBox->hide();
  if (hadKeyboard) GiveKeyboardToDocument();
}

bool CKvMainFrm::GiveKeyboardToDocument() {
  CKvChildFrameBase* child = GetShownChild();
  if (!child) return false;
  if (CKvViewBase* view = child->GetActiveView())
    view->TakeKeyboard();
  else
    child->setFocus(Qt::OtherFocusReason);
  return true;
}

QString CKvMainFrm::GetOperatorPaneText() const { return m_pOperatorPane ? m_pOperatorPane->text() : QString(); }

// The application part of the title is set first, and the base class then builds the window title
// from it. While no account set is open, the last title and operator text stay as they are.
void CKvMainFrm::OnUpdateFrameTitle(bool addToTitle) {
  if (m_pApp) {
    CKvAccountSet* set = m_pApp->GetAccountSet();
    if (set && set->IsOpen()) {
      SetTitle(QStringLiteral("%1(%2)：").arg(m_pApp->GetProductName(), m_pApp->GetVersionKey()) +
               set->GetUnitName() + QLatin1Char('(') + set->GetFilePath() + QLatin1Char(')'));
      const QString op = QStringLiteral("操作：") + set->GetOperatorNo() + QLatin1Char(',') + set->GetOperatorName();
      // This runs on every title update, so the label is touched only when the operator text
      // differs. repaint() draws at once instead of waiting for the event loop.
      if (m_pOperatorPane && m_pOperatorPane->text() != op) {
        m_pOperatorPane->setText(op);
        m_pOperatorPane->repaint();
      }
    }
  }
  CKvFrameBase::OnUpdateFrameTitle(addToTitle);
}

// The frame's own menu bar has four items, so a fifth means a module menu sits at position 1. From
// five items the old one is removed, leaving four, and the new one goes in before items[1], giving
// five again. With a document window active it stops after the removal.
void CKvMainFrm::UpdateModuleMenu() {
  QMenuBar* bar = menuBar();
  QList<QAction*> items = bar->actions();
  if (items.size() == 5) {
    QAction* old = items[1];
    bar->removeAction(old);
    // Only a menu this method gave to the bar is deleted. deleteLater keeps it alive until control
    // is back in the event loop, so a command started from that very menu can finish.
    if (QMenu* menu = old->menu(); menu && menu->parent() == bar) menu->deleteLater();
    // The list is a copy of the bar's actions; without this step items[1] below would still be the
    // removed action.
    items.removeAt(1);
  }
  if (HasActiveDocument() || !m_pApp || items.size() < 2) return;
  const int index = m_pTemplateBox ? m_pTemplateBox->GetCurSel() : -1;
  CKvDataType* module = index >= 0 && index < m_pApp->GetDataTypes().size() ? m_pApp->GetDataTypes()[index] : nullptr;
  QMenu* menu = module ? module->GetSettingsMenu() : nullptr;
  if (!menu) return;
  // The window flags are passed along because setParent with a parent alone clears them, and the
  // menu would become an embedded child instead of a popup. The bar now owns the menu, and the
  // next call deletes it.
  menu->setParent(bar, menu->windowFlags());
  menu->setTitle(QStringLiteral("设置(&S)"));
  bar->insertMenu(items[1], menu);
  bar->update();
}

void CKvMainFrm::OnActiveChildChanged(CKvChildFrameBase* frame) {
  CKvFrameBase::OnActiveChildChanged(frame);
  // The bars follow the active window: hidden while a document window is
  // active, back as they were once none is left, whichever order the
  // windows opened and closed in (a window closed and another opened in
  // one command included).
  if (frame) {
    KvHideMainBarsForDocuments(this);
    return;
  }
  // A null frame does not prove that the last window is gone; while another is still shown, the
  // bars stay hidden.
  if (KvDocumentWindowsVisible(this)) return;
  if (KvMainBarsHiddenForDocuments(this)) RestoreAfterDocuments();
  // The frame's own menu shows again: with its module menu, as before.
  if (m_pTemplateBox && menuBar()->actions().size() == 4) UpdateModuleMenu();
}

void CKvMainFrm::RestoreAfterDocuments() {
  KvRestoreMainBarsAfterDocuments(this);
  if (!m_pApp) return;
  // The box is shown before the tab is selected again, since FocusPane gives the keyboard only to
  // a visible pane.
  if (!m_pApp->IsTemplateBoxVisible()) m_pApp->ShowTemplateBox(true);
  if (m_pTemplateBox && m_pTemplateBox->GetCurSel() >= 0) m_pTemplateBox->SelectModule(m_pTemplateBox->GetCurSel());
  if (CKvDataType* active = m_pApp->GetActiveDataType())
    if (QWidget* pane = active->GetPane()) pane->setFocus();
}

// ---- Background ------------------------------------------------------------------

QString CKvMainFrm::BackgroundPath() {
  // completeBaseName drops only the last suffix: "demo.exe" gives "demo_MainFrm.bmp" and
  // "demo.2.exe" gives "demo.2_MainFrm.bmp".
  const QString stem = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  return GetUserDataFolder() + QLatin1Char('/') + stem + QStringLiteral("_MainFrm.bmp");
}

QString CKvMainFrm::ChooseBackgroundFile(const QString& initialPath) {
  return KvChooseBitmapFile(this, QStringLiteral("选择框架背景图案"), initialPath);
}

void CKvMainFrm::OnChangeBackground() {
  const QString target = BackgroundPath();
  const QString chosen = ChooseBackgroundFile(target);
  // Choosing the picture already in use ends here, so the file is not copied onto itself.
  if (chosen.isEmpty() || IsSamePath(chosen, target)) return;
  const bool ok = CopyFileOver(chosen, target);
  if (!ok) {
    KvMessageBox(QStringLiteral("拷贝文件失败！"), QString(), KVMB_ICONERROR, this);
    return;
  }
  if (!m_mdiClient.IsAttached()) m_mdiClient.Attach(GetMdiArea());
  // Loaded from the copy and not from the chosen file, so the area shows the same file that
  // LoadFrame reads at the next start.
  m_mdiClient.SetPicture(target);
}

// ---- Context menu ----------------------------------------------------------------

QMenu* CKvMainFrm::CreateFrameContextMenu() { return KvBuildPopup(IDM_FRAME_CONTEXT, 0, GetCommands(), this); }

void CKvMainFrm::contextMenuEvent(QContextMenuEvent* event) {
  // Anywhere in the client area (the document area, the bars that have no
  // menu of their own, the status bar); the menu bar is no part of it.
  const QPoint local = mapFromGlobal(event->globalPos());
  if (!rect().contains(local) || (menuBar() && menuBar()->geometry().contains(local))) {
    CKvFrameBase::contextMenuEvent(event);
    return;
  }
  QMenu* menu = CreateFrameContextMenu();
  if (menu) menu->exec(event->globalPos());
  delete menu;
}

// ---- Template box state ----------------------------------------------------------

void CKvMainFrm::SaveTemplateBoxState(CKvDatabase* pSettings) {
  if (!m_pTemplateBox || !pSettings) return;
  CKvTemplateBox* box = m_pTemplateBox;
  int width, height, dockId;
  // A docked box takes its width from the size for vertical docking and its height from the one
  // for horizontal docking. With m_szVert 250 x 600 and m_szHorz 900 x 200 docked at the left, the
  // row reads "250 200 59420". A floating box uses its one floating size.
  if (box->isFloating()) {
    width = box->m_szFloat.width();
    height = box->m_szFloat.height();
    dockId = IDW_DOCKBAR_FLOAT;
  } else {
    width = box->m_szVert.width();
    height = box->m_szHorz.height();
    dockId = box->GetDockBarId();
    if (dockId == 0) dockId = IDW_DOCKBAR_LEFT;
  }
  CSysCsRecord rec(pSettings);
  // Each row is deleted before it is inserted, so repeated closing keeps a single row per key.
  rec.Delete(1201, -1);
  CSysCsRecord row;
  row.Set(1201, -1, QString(), QStringLiteral("%1 %2 %3").arg(width).arg(height).arg(dockId));
  rec.Insert(row);
  int index = box->GetCurSel();
  // With no tab selected GetCurSel gives -1, and 0 is stored so that the row always holds a usable
  // first tab number.
  if (index < 0 || index >= box->GetTabCount()) index = 0;
  rec.Delete(1201, -2);
  row.Set(1201, -2, QStringLiteral("初始模块标签索引"), QString::number(index));
  rec.Insert(row);
  if (m_pApp)
    for (CKvDataType* module : m_pApp->GetDataTypes()) module->SavePaneState();
}

// Reads row -1 alone; the tab index in row -2 is not applied here. The frame needs its final size
// before this call, because the stored size is judged against rect().
void CKvMainFrm::RestoreTemplateBox(CKvDatabase* pSettings) {
  if (!m_pTemplateBox || !pSettings) return;
  CSysCsRecord row;
  if (CSysCsRecord(pSettings).Select(1201, -1, &row) != 1) return;
  // "%d%d%d": three numbers separated by blanks; missing ones read as 0.
  QStringView text(row.CsVal);
  int values[3] = {0, 0, 0};
  for (int& v : values) {
    int used = 0;
    v = kvnum::ScanIntInRange(text, &used);
    // Stops at the first missing number and leaves the rest 0: "250 200" gives 250, 200, 0, and
    // dock id 0 falls to the left side below.
    if (used == 0) break;
    text = text.mid(used);
  }
  int width = values[0], height = values[1];
  const QRect client = rect();
  // For a client area of 1200 x 900, a width from 200 to 999 and a height from 150 to 749 are
  // accepted. Both must fit: a stored 300 x 100 fails on its height, and the width is replaced as
  // well, giving 250 x 150.
  const bool inside = width >= client.width() / 6 && width < client.width() * 5 / 6 &&
                      height >= client.height() / 6 && height < client.height() * 5 / 6;
  if (!inside) {
    width = 250;
    height = 150;
  }
  CKvTemplateBox* box = m_pTemplateBox;
  // All three sizes are set alike, so the box keeps this size when the user later docks it
  // elsewhere or floats it.
  box->m_szHorz = box->m_szVert = box->m_szFloat = QSize(width, height);
  Qt::DockWidgetArea area = Qt::LeftDockWidgetArea;
  // The five dock ids are 0xE81B to 0xE81F and pass the mask unchanged, while bits outside it are
  // dropped. A value that then matches none of the cases leaves the box at the left.
  switch (values[2] & 0xE81F) {
    case IDW_DOCKBAR_TOP: area = Qt::TopDockWidgetArea; break;
    case IDW_DOCKBAR_RIGHT: area = Qt::RightDockWidgetArea; break;
    case IDW_DOCKBAR_BOTTOM: area = Qt::BottomDockWidgetArea; break;
    case IDW_DOCKBAR_FLOAT: area = Qt::NoDockWidgetArea; break;
    default: break;
  }
  if (area == Qt::NoDockWidgetArea) {
    box->setFloating(true);
  } else {
    box->setFloating(false);
    addDockWidget(area, box);
  }
  box->ApplySize();
}

void CKvMainFrm::closeEvent(QCloseEvent* event) {
  if (m_pApp) {
    // The state is stored before the base class handles the event, so it is written even if the
    // base then keeps the window open. Only database exceptions are swallowed.
    try {
      SaveTemplateBoxState(m_pApp->GetSettingsDatabase());
    } catch (const CKvDbException&) {
      // The box's place is a convenience; closing goes on without it.
    }
  }
  CKvFrameBase::closeEvent(event);
}

// ---- The main frame while document windows are open ----------------------------------

namespace {

// The dynamic property of the main window that keeps the bars' visibility
// while document windows hide them.
const char* const kSavedBarsProperty = "kvSavedMainBars";

}  // namespace

// Searching the direct children leaves out the tool bars of child frames, and unlike
// QMainWindow::statusBar() it does not create a status bar where there is none.
QList<QWidget*> KvMainFrameBars(QMainWindow* main) {
  QList<QWidget*> bars;
  if (!main) return bars;
  for (QToolBar* t : main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) bars.append(t);
  for (QStatusBar* s : main->findChildren<QStatusBar*>(Qt::FindDirectChildrenOnly)) bars.append(s);
  return bars;
}

bool KvMainBarsHiddenForDocuments(QMainWindow* main) {
  return main && main->property(kSavedBarsProperty).isValid();
}

void KvHideMainBarsForDocuments(QMainWindow* main) {
  // A second call must not save again: all bars are hidden by then, and the restore would leave
  // them hidden for good.
  if (!main || KvMainBarsHiddenForDocuments(main)) return;
  QVariantList saved;
  for (QWidget* bar : KvMainFrameBars(main)) {
    // Each entry is a pair of bar and shown flag; the inner list is wrapped in a QVariant because
    // appending a bare QVariantList would splice its elements in. isHidden() is used since
    // isVisible() is also false while the main window itself is not shown. A status bar the user
    // had switched off is saved with false and stays off afterwards.
    saved.append(QVariant(QVariantList{QVariant::fromValue(static_cast<QObject*>(bar)), !bar->isHidden()}));
    bar->hide();
  }
  main->setProperty(kSavedBarsProperty, saved);
}

void KvRestoreMainBarsAfterDocuments(QMainWindow* main) {
  if (!KvMainBarsHiddenForDocuments(main)) return;
  const QVariantList saved = main->property(kSavedBarsProperty).toList();
  // Setting an invalid QVariant removes the dynamic property, which ends the hidden state and lets
  // the next document window save afresh.
  main->setProperty(kSavedBarsProperty, QVariant());
  const QList<QWidget*> bars = KvMainFrameBars(main);
  for (const QVariant& v : saved) {
    const QVariantList pair = v.toList();
    auto* bar = qobject_cast<QWidget*>(pair.value(0).value<QObject*>());
    if (bar && bars.contains(bar)) bar->setVisible(pair.value(1).toBool());
  }
}

bool KvDocumentWindowsVisible(CKvMainFrm* main) {
  if (!main) return false;
  // Hidden is what a closing window is at once; a window of a main frame
  // not shown yet still counts.
  for (QMdiSubWindow* w : main->GetMdiArea()->subWindowList())
    if (!w->isHidden()) return true;
  return false;
}

// Does nothing without an application or main frame; otherwise the change comes back through
// OnActiveChildChanged.
void KvRestoreMainFrameAfterDocuments() {
  CKvApp* app = GetKvApp();
  if (CKvMainFrm* main = app ? app->GetMainFrame() : nullptr) main->FollowActiveChild();
}

#include "ui/kvlistview.h"

#include <QAbstractItemView>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "framework/kvcommands.h"
#include "framework/kvmenus.h"
#include "framework/kvmessagebox.h"
#include "res/kvresid.h"
#include "ui/kvlistprint.h"
#include "util/kvclipboard.h"

// The list control inside a view: its icons and column alignments come
// from the view, and the view decides what keys, clicks and the context
// menu do (the control's own key table and type-ahead stay out).
class CKvListViewCtrl : public CKvListCtrl {
 public:
  explicit CKvListViewCtrl(CKvListView* view) : CKvListCtrl(view), m_pView(view) { m_bPinyinFind = false; }

  void GetIconIds(QList<int>& ids) override { m_pView->GetIconIds(ids); }
  int GetColumnFormat(int nCol) override { return m_pView->GetColumnFormat(nCol); }
  int GetSelectedTexts(QStringList& out) override { return m_pView->GetSelectedTexts(out); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_pView->HandleListEvent(watched, event)) return true;
    return QWidget::eventFilter(watched, event);
  }

 private:
  CKvListView* m_pView;
};

namespace {
// Menu 300 holds, from this position on, the seven entries a view leaves
// out: find next, separator, help, calculator, separator, print, page setup.
constexpr int kFirstLeftOut = 11;
constexpr int kLeftOut = 7;
}  // namespace

CKvListView::CKvListView(QWidget* parent) : CKvWidgetView(parent), m_pList(new CKvListViewCtrl(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pList);
  setFocusProxy(m_pList);

  MapCommand(ID_VIEW_LARGEICON, [this] { m_pList->SetViewStyle(LVS_ICON); });
  MapCommand(ID_VIEW_SMALLICON, [this] { m_pList->SetViewStyle(LVS_SMALLICON); });
  MapCommand(ID_VIEW_LIST, [this] { m_pList->SetViewStyle(LVS_LIST); });
  MapCommand(ID_VIEW_DETAILS, [this] { m_pList->SetViewStyle(LVS_REPORT); });
  MapCommand(ID_FILE_PRINT, [this] { OnPrint(); });
  MapCommand(ID_FILE_PAGE_SETUP, [this] { OnPageSetup(); });
  MapCommand(ID_EDIT_FIND, [this] { OnFind(); });
  MapCommand(ID_EDIT_REPEAT, [this] { FindNext(); });
  MapCommand(ID_EDIT_SELECT_ALL, [this] { OnSelectAll(); });
  MapCommand(ID_INVERT_SELECTION, [this] { OnInvertSelection(); });
  MapCommand(ID_NEW_ITEM, [this] { OnNewItem(); });
  MapCommand(ID_OPEN_ITEM, [this] { OnOpenItem(); });
  MapCommand(ID_MODIFY_ITEM, [this] { OnModifyItem(); });
  MapCommand(ID_DELETE_ITEM, [this] { OnDeleteItem(); });
  for (int id : {ID_FILE_PRINT, ID_FILE_PAGE_SETUP, ID_EDIT_FIND, ID_EDIT_REPEAT, ID_EDIT_SELECT_ALL,
                 ID_INVERT_SELECTION, ID_NEW_ITEM, ID_OPEN_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM})
    MapUpdate(id, [this](CKvCmdUI& ui) { ui.Enable(IsCommandEnabled(ui.GetID())); });
}

CKvListView::~CKvListView() {
  // The list outlives this part of the view (it is deleted with the
  // widget's children): events from now on must not reach the view.
  m_pList->RemoveEventFilters();
  QObject::disconnect(m_pList, nullptr, this, nullptr);
}

void CKvListView::OnInitialUpdate() {
  CKvWidgetView::OnInitialUpdate();
  m_nClipFormat = GetClipboardFormat();
  m_sSourceName = GetClipboardName();
  m_pList->m_nClipFormat = m_nClipFormat;
  m_pList->m_sSourceName = m_sSourceName;
  m_pList->LoadImageLists();
  m_pList->SetViewStyle(LVS_REPORT);
  QList<CKvColumn> columns;
  GetColumns(columns);
  m_pList->InsertColumns(columns);
  FillList();
}

void CKvListView::GetColumns(QList<CKvColumn>& columns) {
  QList<int> widths;
  QStringList titles;
  GetDefaultColumns(widths, titles);
  columns.clear();
  for (int i = 0; i < widths.size(); ++i) columns.append(CKvColumn(titles.value(i), widths[i], GetColumnFormat(i)));
}

// ---- Default operations ------------------------------------------------------------

void CKvListView::GetDefaultColumns(QList<int>& widths, QStringList& titles) {
  widths = {80, 150, 200};
  titles = {QStringLiteral("代码"), QStringLiteral("名称"), QStringLiteral("地址")};
}

void CKvListView::FillList() {}
void CKvListView::PrepareContextMenu(QMenu*) {}
void CKvListView::GetIconIds(QList<int>&) {}
int CKvListView::GetColumnFormat(int) { return LVCFMT_LEFT; }
unsigned CKvListView::GetClipboardFormat() { return 512; }
QString CKvListView::GetClipboardName() { return QString(); }
bool CKvListView::IsCommandAllowed(int) { return true; }

bool CKvListView::GetPrintInfo(int* pnId, QString* psTitle) {
  if (pnId) *pnId = 0;
  if (psTitle) psTitle->clear();
  return false;
}

void CKvListView::SyncList() {
  m_pList->m_nClipFormat = m_nClipFormat;
  m_pList->m_sSourceName = m_sSourceName;
  m_pList->m_sFindText = m_sFindText;
  m_pList->m_nFindColumn = m_nFindColumn;
  m_pList->m_nFindItem = m_nFindItem;
  m_pList->m_bPinyinFind = false;
}

bool CKvListView::IsCommandEnabled(int nID) {
  SyncList();
  bool ok;
  switch (nID) {
    case ID_FILE_PAGE_SETUP:
    case ID_FILE_PRINT: ok = GetPrintKey(nullptr, nullptr); break;
    // The rest as the list control has them, without its own rights.
    default: ok = m_pList->CKvListCtrl::IsCommandEnabled(nID); break;
  }
  return ok && IsCommandAllowed(nID);
}

int CKvListView::GetSelectedTexts(QStringList& out) { return m_pList->CKvListCtrl::GetSelectedTexts(out); }

void CKvListView::CopyToClipboard(bool bCut) {
  SyncList();
  m_pList->CKvListCtrl::CopyToClipboard(bCut);
}

int CKvListView::ReadClipboard(QStringList& out, bool* pbCut) {
  if (!KvReadRecordClipboard(m_nClipFormat, out, pbCut, &m_sPasteSource)) return 0;
  return static_cast<int>(out.size());
}

void CKvListView::OnInvertSelection() { m_pList->OnInvertSelection(); }
void CKvListView::OnCut() { CopyToClipboard(true); }
void CKvListView::OnCopy() { CopyToClipboard(false); }
void CKvListView::OnPaste() {}
void CKvListView::OnNewItem() {}
void CKvListView::OnOpenItem() { OnModifyItem(); }
void CKvListView::OnModifyItem() {}
void CKvListView::OnDeleteItem() {}

// ---- Command handlers -------------------------------------------------------------

void CKvListView::OnSelectAll() { m_pList->OnSelectAll(); }

bool CKvListView::GetPrintKey(int* pnId, QString* psTitle) {
  if (m_sSourceName.isEmpty()) return false;
  int id = 0;
  QString title;
  // A view stands in no dialog whose id and caption could name the format.
  if (!GetPrintInfo(&id, &title)) return false;
  if (pnId) *pnId = id;
  if (psTitle) *psTitle = title;
  return true;
}

void CKvListView::OnPrint() {
  int id = 0;
  QString title;
  if (!GetPrintKey(&id, &title)) return;
  KvPrintList(m_pList, m_sSourceName, id, title, ID_FILE_PRINT);
}

void CKvListView::OnPageSetup() {
  int id = 0;
  QString title;
  if (!GetPrintKey(&id, &title)) return;
  KvRunListPageSetup(this, m_sSourceName, id, title);
}

// ---- Find -----------------------------------------------------------------------------

bool CKvListView::RunFindDialog(int nColumn, QString* pText) {
  CKvListFindDlg dlg(nColumn, this);
  dlg.m_sFindText = m_sFindText;
  if (dlg.DoModal() != IDOK) return false;
  *pText = dlg.m_sFindText;
  return true;
}

void CKvListView::OnFind() {
  if (m_bMenuByMouse) {
    const int col = m_pList->ColumnAtPoint(m_ptMenu);
    m_nFindColumn = col < 0 ? 0 : col;
  }
  const int first = GetFirstSelectedItem();
  m_nFindItem = first < 0 ? 0 : first;
  QString text;
  if (!RunFindDialog(m_nFindColumn, &text)) return;
  m_sFindText = text;
  FindNext();
}

void CKvListView::FindNext() {
  // The list's find, always on the texts themselves.
  SyncList();
  m_pList->FindNext();
  m_nFindItem = m_pList->m_nFindItem;
}

// ---- Context menu ---------------------------------------------------------------------

QMenu* CKvListView::CreateContextMenu() {
  QMenu* menu = KvCreatePopupMenu(IDM_LIST_CONTEXT, 0, this);
  if (!menu) return nullptr;
  const QList<QAction*> actions = menu->actions();
  for (int i = kFirstLeftOut; i < kFirstLeftOut + kLeftOut && i < actions.size(); ++i) delete actions[i];
  PrepareContextMenu(menu);
  for (QAction* a : menu->actions())
    if (const int id = KvActionId(a)) a->setEnabled(IsCommandEnabled(id));
  return menu;
}

int CKvListView::TrackContextMenu(QMenu* menu, const QPoint& globalPos) { return KvTrackPopupMenu(menu, globalPos); }

void CKvListView::ShowContextMenu(const QPoint& globalPos, bool byMouse) {
  m_ptMenu = globalPos;
  m_bMenuByMouse = byMouse;
  QMenu* menu = CreateContextMenu();
  const int id = menu ? TrackContextMenu(menu, globalPos) : 0;
  delete menu;
  if (!id) return;
  // The menu's commands go to the view and its document only.
  if (!OnCmdMsg(id))
    if (CKvDocumentBase* doc = GetDocument()) doc->OnCmdMsg(id);
}

// ---- Keys and mouse -------------------------------------------------------------------

bool CKvListView::HandleListEvent(QObject* watched, QEvent* event) {
  QAbstractItemView* view = m_pList->GetActiveView();
  const bool isView = watched == view;
  const bool isViewport = watched == view->viewport();
  if (!isView && !isViewport) return false;
  switch (event->type()) {
    case QEvent::KeyPress: {
      if (!isView) return false;
      // Shortcuts are the frame's accelerators; the view only opens on Enter.
      auto* e = static_cast<QKeyEvent*>(event);
      m_bMenuByMouse = false;
      if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnOpenItem();
        return true;
      }
      // No copy of a cell's text of the item view's own; every other key,
      // characters included, gets the list's own handling (a character
      // goes to the first row whose key starts with the typed text).
      return e->matches(QKeySequence::Copy);
    }
    case QEvent::ContextMenu: {
      auto* e = static_cast<QContextMenuEvent*>(event);
      const bool byMouse = e->reason() == QContextMenuEvent::Mouse;
      const QPoint at = byMouse ? e->globalPos() : view->viewport()->mapToGlobal(QPoint(5, 5));
      ShowContextMenu(at, byMouse);
      return true;
    }
    case QEvent::MouseButtonDblClick:
      if (isViewport && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        OnOpenItem();
        return true;
      }
      return false;
    default:
      return false;
  }
}

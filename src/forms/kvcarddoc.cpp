/*
 * Shows a document's single record as a card and repaints it whenever the window or the page setup
 * changes. OnInitialUpdate loads the stored setup into the document's layout; OnUpdate then
 * recomputes the scale, and paintEvent draws with it. The layout belongs to the document, and the
 * view holds only a pointer that stays null until a document supplies one.
 */
#include "forms/kvcarddoc.h"

#include <QContextMenuEvent>
#include <QPainter>

#include "app/kvapp.h"
#include "forms/kvlistprintdlg.h"
#include "ui/kvprintdc.h"

namespace {
// The card documents' layout command has no use without a card view.
constexpr int kCardLayoutCommand = 43409;
}  // namespace

CKvCardDoc::CKvCardDoc() {
  MapUpdate(kCardLayoutCommand, [](CKvCmdUI& ui) { ui.Enable(false); });
}

CKvCardDoc::~CKvCardDoc() = default;

void CKvCardDoc::OnCardContextMenu(QWidget*, int, int) {}

QString CKvCardDoc::GetCardTitle(int) { return m_entry.sName; }

int CKvCardDoc::GetCardDefaultValue(int) { return 30; }

// ---- View ----

CKvCardView::CKvCardView(QWidget* parent) : CKvWidgetView(parent) {
  setAutoFillBackground(true);
  MapCommand(57605, [this] { OnFilePageSetup(); });
  // Copy, cut, find, paste, find next, select all, undo, redo, the pastes
  // into many cells, row inserts and delete have nothing to act on.
  // They are taken here, so that they reach no other window, and greyed.
  for (int id : {57634, 57635, 57636, 57637, 57640, 57642, 57643, 57644, 43401, 43402, 43403, 43404, 43007})
    MapCommand(id, [] {});
  // This list also holds 57641, which is greyed but gets no empty handler above.
  for (int id : {57634, 57635, 57636, 57637, 57640, 57641, 57642, 57643, 57644, 43401, 43402, 43403, 43404, 43007})
    MapUpdate(id, [](CKvCmdUI& ui) { ui.Enable(false); });
}

CKvCardDoc* CKvCardView::GetCardDoc() const { return qobject_cast<CKvCardDoc*>(GetDocument()); }

// Module 43 with card 2 gives 432. Card numbers must stay within 0 to 9, or the key would run into
// the next module's.
int CKvCardView::GetCardNumber() const {
  const CKvCardDoc* doc = GetCardDoc();
  return (doc ? doc->m_nModuleId : 0) * 10 + m_nCardNo;
}

void CKvCardView::OnInitialUpdate() {
  CKvWidgetView::OnInitialUpdate();
  CKvCardDoc* doc = GetCardDoc();
  if (!doc) return;
  m_pLayout = GetCardLayout(doc);
  m_pLayout->Init(GetCardNumber(), doc->GetCardDefaultValue(m_nCardNo), doc->GetCardTitle(m_nCardNo),
                  GetSettingsDatabase());
  OnUpdate(nullptr, 0, nullptr);
}

// The base GetCardLayout returns null for a null document, so the test of m_pLayout also covers
// doc.
void CKvCardView::OnUpdate(CKvViewBase*, int, QObject*) {
  CKvCardDoc* doc = GetCardDoc();
  m_pLayout = GetCardLayout(doc);
  if (!m_pLayout) return;
  // Rebuilds the title band at its unscaled height but keeps the caption, which may come from the
  // stored setup. ComputeScale needs that height, so it follows.
  m_pLayout->m_title.InitAsTitle(doc->GetCardDefaultValue(m_nCardNo), m_pLayout->m_title.sCaption);
  m_pLayout->ComputeScale();
  setMinimumSize(m_pLayout->m_nScreenWidth, m_pLayout->m_nScreenHeight);
  update();
}

bool CKvCardView::OnFilePageSetup() {
  // A cancelled dialog returns false before the rescaling and leaves the view as it is.
  if (!m_pLayout || !KvEditCardSetup(m_pLayout, GetSettingsDatabase(), this)) return false;
  OnUpdate(nullptr, 0, nullptr);
  return true;
}

bool CKvCardView::Print(QPrinter* printer, bool overlay) {
  return m_pLayout && m_pLayout->Print(printer, overlay);
}

void CKvCardView::paintEvent(QPaintEvent*) {
  if (!m_pLayout) return;
  QPainter painter(this);
  CKvPrintDC dc(&painter, KvPageMetrics::OfScreen(this));
  m_pLayout->Draw(&dc, false, false);
}

void CKvCardView::resizeEvent(QResizeEvent* event) {
  CKvWidgetView::resizeEvent(event);
  OnUpdate(nullptr, 0, nullptr);
}

void CKvCardView::contextMenuEvent(QContextMenuEvent* event) {
  if (CKvCardDoc* doc = GetCardDoc()) doc->OnCardContextMenu(this, event->globalPos().x(), event->globalPos().y());
}

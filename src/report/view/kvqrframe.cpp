#include "report/view/kvqrframe.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "framework/kvcommands.h"
#include "framework/kvmenus.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"
#include "ui/kvfonts.h"

// ---- Pane container ---------------------------------------------------------------

CKvqrPaneContainer::CKvqrPaneContainer(CKvqrDoc* doc, ViewFactory newView, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_newView(std::move(newView)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_pRows = new QSplitter(Qt::Vertical, this);
  m_pRows->setChildrenCollapsible(false);
  layout->addWidget(m_pRows);
  Split(1, 1);
}

CKvqrPaneContainer::~CKvqrPaneContainer() {
  for (CKvqrView* v : std::as_const(m_panes))
    if (m_pDoc) m_pDoc->RemoveView(v);
}

CKvqrView* CKvqrPaneContainer::Pane(int row, int col) const {
  if (row < 0 || col < 0 || row >= m_nRows || col >= m_nCols) return nullptr;
  return m_panes.value(row * m_nCols + col);
}

void CKvqrPaneContainer::Split(int rows, int cols) {
  rows = qBound(1, rows, 2);
  cols = qBound(1, cols, 2);
  if (rows == m_nRows && cols == m_nCols) return;
  // The kept panes keep their places, in the rows of panes they are in:
  // nothing that stays is taken out of the window or moved. A widget taken
  // out of its window takes its part of the window's focus chain along,
  // and one moved loses the keyboard; the window then remembers no pane,
  // and Qt gives the keyboard of the window made active again to the next
  // field of its chain (the font box) instead.
  QList<CKvqrView*> old = m_panes;
  const int oldCols = m_nCols;
  QList<CKvqrView*> panes;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      CKvqrView* v = r < m_nRows && c < m_nCols ? m_panes[r * oldCols + c] : nullptr;
      if (v) old.removeOne(v);
      panes.append(v);
    }
  // A pane that goes while it has the keyboard hands it to the first pane
  // (always kept) first: hidden with it, it would pass it on to the next
  // field of the window's chain.
  for (CKvqrView* v : std::as_const(old))
    if (v->hasFocus() || v->isAncestorOf(QApplication::focusWidget())) panes[0]->setFocus();
  // The panes and rows that go leave their splitters at once, so that the
  // sizes set below fall on the panes shown.
  for (CKvqrView* v : std::as_const(old)) {
    if (m_pDoc) m_pDoc->RemoveView(v);
    delete v;
  }
  while (m_rowSplitters.size() > rows) delete m_rowSplitters.takeLast();
  m_nRows = rows;
  m_nCols = cols;
  for (int r = 0; r < rows; ++r) {
    if (r == m_rowSplitters.size()) {
      // Added (not merely parented) so that it shows with the panes in it.
      auto* row = new QSplitter(Qt::Horizontal, m_pRows);
      row->setChildrenCollapsible(false);
      m_pRows->addWidget(row);
      m_rowSplitters.append(row);
      // A column divider moved in one row of panes moves in every row.
      connect(row, &QSplitter::splitterMoved, this, [this, row] { AlignColumns(row); });
    }
    QSplitter* row = m_rowSplitters[r];
    for (int c = 0; c < cols; ++c) {
      CKvqrView*& v = panes[r * cols + c];
      const bool isNew = !v;
      if (isNew) {
        v = m_newView();
        if (m_pDoc) m_pDoc->AddView(v);
        connect(v, &CKvqrView::scrolled, this, [this, v](bool vertical) { Follow(v, vertical); });
        row->addWidget(v);
      }
      v->SetPane(r, c, cols);
      if (isNew) {
        v->OnInitialUpdate();
        // A new pane shares the first row of its row and the first column
        // of its column.
        if (c > 0 && panes[r * cols]) v->FollowFirstRow(panes[r * cols]->Geometry().FirstRow());
        if (r > 0 && panes[c]) v->FollowFirstCol(panes[c]->Geometry().FirstCol());
      }
      v->show();
    }
  }
  m_panes = panes;
  // Every pane an equal share of the window (and the new rows a height at
  // all): the splitters hold no sizes of their own for widgets added to
  // them while shown.
  constexpr int kShare = 1000;
  m_pRows->setSizes(QList<int>(rows, kShare));
  for (QSplitter* row : std::as_const(m_rowSplitters)) row->setSizes(QList<int>(cols, kShare));
}

void CKvqrPaneContainer::AlignColumns(QSplitter* source) {
  const QList<int> widths = source->sizes();
  for (QSplitter* row : std::as_const(m_rowSplitters))
    if (row != source && row->sizes() != widths) row->setSizes(widths);
}

void CKvqrPaneContainer::Follow(CKvqrView* source, bool vertical) {
  const int i = static_cast<int>(m_panes.indexOf(source));
  if (i < 0) return;
  const int row = i / m_nCols, col = i % m_nCols;
  for (int j = 0; j < m_panes.size(); ++j) {
    CKvqrView* v = m_panes[j];
    if (v == source) continue;
    if (vertical && j / m_nCols == row) v->FollowFirstRow(source->Geometry().FirstRow());
    if (!vertical && j % m_nCols == col) v->FollowFirstCol(source->Geometry().FirstCol());
  }
}

// ---- Format bar ---------------------------------------------------------------------

CKvqrFormatBox::CKvqrFormatBox(bool editable, QWidget* parent) : QComboBox(parent) {
  setEditable(editable);
  setFocusPolicy(Qt::ClickFocus);
  if (QLineEdit* edit = lineEdit()) edit->setFocusPolicy(Qt::ClickFocus);
}

void CKvqrFormatBox::showPopup() {
  QComboBox::showPopup();
  m_bListShown = true;
}

void CKvqrFormatBox::hidePopup() {
  // Qt hides a list that is not shown too (whenever the box hides): only a
  // list that closes counts.
  QComboBox::hidePopup();
  if (!m_bListShown) return;
  m_bListShown = false;
  ShowEntry();
  emit closedUp();
}

void CKvqrFormatBox::keyPressEvent(QKeyEvent* event) {
  QComboBox::keyPressEvent(event);
  const int key = event->key();
  if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
    event->accept();
    ShowEntry();
    emit left();
  }
}

void CKvqrFormatBox::ShowEntry() {
  // Typed text that no choice took shows no longer: the box shows its entry
  // (a choice about to be made sets its own).
  if (isEditable()) setEditText(currentIndex() >= 0 ? itemText(currentIndex()) : QString());
}

const KvqrFormatItem kQrFormatItems[28] = {
    {1070, KvqrFormatItem::Separator, 110, nullptr}, {1070, KvqrFormatItem::Separator, 10, nullptr},
    {1071, KvqrFormatItem::Separator, 47, nullptr},  {1070, KvqrFormatItem::Separator, 10, nullptr},
    {32787, KvqrFormatItem::CheckBox, 0, "字体加粗"}, {43308, KvqrFormatItem::CheckBox, 1, "斜体字"},
    {43309, KvqrFormatItem::CheckBox, 2, "加下划线"}, {1070, KvqrFormatItem::Separator, 10, nullptr},
    {43310, KvqrFormatItem::CheckBox, 3, "居左"},     {43311, KvqrFormatItem::CheckBox, 4, "居中"},
    {43312, KvqrFormatItem::CheckBox, 5, "居右"},     {43327, KvqrFormatItem::CheckBox, 6, "分散居中"},
    {1070, KvqrFormatItem::Separator, 10, nullptr},  {43328, KvqrFormatItem::CheckBox, 7, "跨栏居左"},
    {43329, KvqrFormatItem::CheckBox, 8, "跨栏居中"}, {43330, KvqrFormatItem::CheckBox, 9, "跨栏居右"},
    {43331, KvqrFormatItem::CheckBox, 10, "跨栏分散居中"}, {1070, KvqrFormatItem::Separator, 10, nullptr},
    {43332, KvqrFormatItem::CheckBox, 11, "跨行靠上"}, {43334, KvqrFormatItem::CheckBox, 12, "垂直居中"},
    {43333, KvqrFormatItem::CheckBox, 13, "跨行靠下"}, {43335, KvqrFormatItem::CheckBox, 14, "跨行居中"},
    {1070, KvqrFormatItem::Separator, 10, nullptr},  {43336, KvqrFormatItem::Button, 15, "框粗网细"},
    {43337, KvqrFormatItem::Button, 16, "框粗网无"}, {43338, KvqrFormatItem::Button, 17, "框网皆细"},
    {1070, KvqrFormatItem::Separator, 10, nullptr},  {1072, KvqrFormatItem::Separator, 55, nullptr},
};

namespace {

constexpr int kFormatBarId = 43306;
// 拆分: the sheet's dynamic split, 1 x 1, 1 x 2, 2 x 1, 2 x 2 in turn.
constexpr int kSplitId = 57653;

}  // namespace

CKvqrFormatBar::CKvqrFormatBar(CKvCommandSet* commands, QWidget* parent) : QToolBar(parent) {
  setObjectName(QString::number(kFormatBarId));
  KvSetCtrlId(this, kFormatBarId);
  setWindowTitle(QStringLiteral("对话栏"));
  setAllowedAreas(Qt::AllToolBarAreas);
  KvLogFont lf;
  lf.lfFaceName = QStringLiteral("宋体");
  lf.lfHeight = 12;
  lf.lfWeight = 400;
  lf.lfCharSet = 134;
  const QFont font = KvCreateFont(lf);
  for (const KvqrFormatItem& item : kQrFormatItems) {
    if (item.kind != KvqrFormatItem::Separator) {
      // The buttons are the main frame's command actions: they route through
      // the active view and take its check and enabled states.
      if (commands) {
        KvAddToolButton(this, item.id, commands);
      } else {
        QAction* a = addAction(QString::fromUtf8(item.tip));
        KvSetActionId(a, item.id);
        a->setToolTip(QString::fromUtf8(item.tip));
        a->setCheckable(item.kind == KvqrFormatItem::CheckBox);
      }
      continue;
    }
    if (item.id == 1070 && item.imageOrWidth != 110) {  // a gap
      auto* gap = new QWidget(this);
      gap->setFixedWidth(item.imageOrWidth);
      addWidget(gap);
      continue;
    }
    auto* box = new CKvqrFormatBox(item.id != 1072, this);
    box->setObjectName(QString::number(item.id));
    box->setFixedWidth(item.imageOrWidth);
    box->setFont(font);
    box->setMaxVisibleItems(200 / qMax(1, box->fontMetrics().height()));
    if (item.id == 1070) {
      box->setInsertPolicy(QComboBox::InsertAlphabetically);
      box->setToolTip(QStringLiteral("字体"));
      m_cbFontName = box;
    } else if (item.id == 1071) {
      box->setToolTip(QStringLiteral("字号"));
      m_cbFontSize = box;
    } else {
      box->setToolTip(QStringLiteral("显示比例"));
      m_cbZoom = box;  // a drop-down list
    }
    addWidget(box);
  }
}

QAction* CKvqrFormatBar::ActionOf(int id) const {
  for (QAction* a : actions())
    if (KvActionId(a) == id) return a;
  return nullptr;
}

// ---- Child frame -------------------------------------------------------------------

CKvqrChildFrm::CKvqrChildFrm(QWidget* parent) : CKvChildFrm(parent) {
  m_nFrameResourceId = 304;
  MapBarToggle(kFormatBarId, [this]() -> QWidget* { return m_pFormatBar; });
  // Splitting the sheet: one pane, two side by side, two above each other,
  // four, and back to one.
  MapCommand(kSplitId, [this] {
    if (!m_pPanes) return;
    const int rows = m_pPanes->RowCount(), cols = m_pPanes->ColumnCount();
    if (rows == 1 && cols == 1) m_pPanes->Split(1, 2);
    else if (rows == 1) m_pPanes->Split(2, 1);
    else if (cols == 1) m_pPanes->Split(2, 2);
    else m_pPanes->Split(1, 1);
    // The active pane may have gone: the first pane takes over.
    CKvqrView* active = dynamic_cast<CKvqrView*>(GetActiveView());
    if (!m_pPanes->Panes().contains(active)) {
      active = m_pPanes->Pane(0, 0);
      SetActiveView(active);
    }
    // The active pane has the keyboard (after a pane that went had it).
    if (active) active->setFocus();
  });
  MapUpdate(kSplitId, [this](CKvCmdUI& ui) { ui.Enable(m_pPanes != nullptr); });
}

QWidget* CKvqrChildFrm::CreateClientWidget(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) {
  auto* qrDoc = qobject_cast<CKvqrDoc*>(doc);
  m_pPanes = new CKvqrPaneContainer(qrDoc, [newView] { return dynamic_cast<CKvqrView*>(newView()); });
  if (m_pPanes->Panes().contains(nullptr)) {
    delete m_pPanes;
    m_pPanes = nullptr;
    return nullptr;
  }
  SetActiveView(m_pPanes->Pane(0, 0));
  return m_pPanes;
}

bool CKvqrChildFrm::OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) {
  return CKvChildFrm::OnCreateClient(doc, newView) && CreateFormatBar();
}

void CKvqrChildFrm::AddStatusPanes(QStatusBar* bar) {
  auto* p1 = new QLabel(bar);
  auto* p2 = new QLabel(bar);  // the current cell
  // Two and a half times as wide as the "大写" pane.
  p2->setFixedWidth((p2->fontMetrics().horizontalAdvance(QStringLiteral("大写")) + 8) * 5 / 2);
  bar->addPermanentWidget(p1);
  bar->addPermanentWidget(p2);
}

bool CKvqrChildFrm::CreateFormatBar() {
  m_pFormatBar = new CKvqrFormatBar(MainCommands(), GetInner());
  GetInner()->addToolBarBreak();
  GetInner()->addToolBar(Qt::TopToolBarArea, m_pFormatBar);
  return m_pFormatBar->FontNameBox() && m_pFormatBar->FontSizeBox() && m_pFormatBar->ZoomBox();
}

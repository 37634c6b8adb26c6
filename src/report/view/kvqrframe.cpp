#include "report/view/kvqrframe.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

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
  // The kept panes keep their places; the others go.
  QList<CKvqrView*> old = m_panes;
  const int oldCols = m_nCols;
  QList<CKvqrView*> panes;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      CKvqrView* v = r < m_nRows && c < m_nCols ? m_panes[r * oldCols + c] : nullptr;
      if (v) old.removeOne(v);
      panes.append(v);
    }
  for (CKvqrView* v : std::as_const(old)) {
    if (m_pDoc) m_pDoc->RemoveView(v);
    v->hide();
    v->deleteLater();
  }
  for (QSplitter* s : std::as_const(m_rowSplitters)) s->setParent(nullptr);
  m_nRows = rows;
  m_nCols = cols;
  QList<QSplitter*> oldSplitters = m_rowSplitters;
  m_rowSplitters.clear();
  for (int r = 0; r < rows; ++r) {
    auto* row = new QSplitter(Qt::Horizontal, m_pRows);
    row->setChildrenCollapsible(false);
    m_rowSplitters.append(row);
    for (int c = 0; c < cols; ++c) {
      CKvqrView*& v = panes[r * cols + c];
      const bool isNew = !v;
      if (isNew) {
        v = m_newView();
        if (m_pDoc) m_pDoc->AddView(v);
        connect(v, &CKvqrView::scrolled, this, [this, v](bool vertical) { Follow(v, vertical); });
      }
      row->addWidget(v);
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
  qDeleteAll(oldSplitters);
  m_panes = panes;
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

const int kQrToolBarButtons[37] = {57600, 57601, 57603, 0,     43313, 43314, 43316, 43315, 0,     43325,
                                   43326, 0,     57609, 57607, 0,     43319, 43320, 43323, 43002, 0,
                                   57635, 57634, 57637, 0,     57643, 57644, 0,     57664, 57669, 0,
                                   43339, 43340, 0,     43341, 43342, 43343, 33354};

namespace {

constexpr int kFormatBarId = 43306;
constexpr int kToolBarId = 59392;
constexpr int kStatusBarId = 59393;

}  // namespace

CKvqrFormatBar::CKvqrFormatBar(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("qrFormatBar"));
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
      QAction* a = addAction(QString::fromUtf8(item.tip));
      a->setData(item.id);
      a->setToolTip(QString::fromUtf8(item.tip));
      a->setCheckable(item.kind == KvqrFormatItem::CheckBox);
      continue;
    }
    if (item.id == 1070 && item.imageOrWidth != 110) {  // a gap
      auto* gap = new QWidget(this);
      gap->setFixedWidth(item.imageOrWidth);
      addWidget(gap);
      continue;
    }
    auto* box = new QComboBox(this);
    box->setObjectName(QString::number(item.id));
    box->setFixedWidth(item.imageOrWidth);
    box->setFont(font);
    box->setMaxVisibleItems(200 / qMax(1, box->fontMetrics().height()));
    if (item.id == 1070) {
      box->setEditable(true);
      box->setInsertPolicy(QComboBox::InsertAlphabetically);
      m_cbFontName = box;
    } else if (item.id == 1071) {
      box->setEditable(true);
      m_cbFontSize = box;
    } else {
      m_cbZoom = box;  // a drop-down list
    }
    addWidget(box);
  }
}

QAction* CKvqrFormatBar::ActionOf(int id) const {
  for (QAction* a : actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

// ---- Child frame -------------------------------------------------------------------

CKvqrChildFrm::CKvqrChildFrm(QWidget* parent) : CKvChildFrm(parent) {}

bool CKvqrChildFrm::OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) {
  auto* qrDoc = qobject_cast<CKvqrDoc*>(doc);
  m_pInner = new QMainWindow;
  m_pInner->setWindowFlags(Qt::Widget);
  m_pPanes = new CKvqrPaneContainer(qrDoc, [newView] { return dynamic_cast<CKvqrView*>(newView()); }, m_pInner);
  if (m_pPanes->Panes().contains(nullptr)) return false;
  m_pInner->setCentralWidget(m_pPanes);
  setWidget(m_pInner);
  // The keys of the report window's accelerator table are commands routed
  // from the main window's actions; they never reach the sheet's key map.
  if (CKvFrameBase* main = CKvFrameBase::GetMain(); main && main->GetCommands())
    KvInstallAccelerators(this, 304, main->GetCommands());
  return CreateStatusBar() && CreateToolBar() && CreateFormatBar();
}

bool CKvqrChildFrm::CreateStatusBar() {
  m_pStatusBar = new QStatusBar(m_pInner);
  m_pStatusBar->setObjectName(QString::number(kStatusBarId));
  auto* p0 = new QLabel(m_pStatusBar);
  auto* p1 = new QLabel(m_pStatusBar);
  auto* p2 = new QLabel(m_pStatusBar);
  auto* caps = new QLabel(QStringLiteral("大写"), m_pStatusBar);
  auto* num = new QLabel(QStringLiteral("数字"), m_pStatusBar);
  const int capsWidth = caps->fontMetrics().horizontalAdvance(caps->text()) + 8;
  caps->setFixedWidth(capsWidth);
  num->setFixedWidth(num->fontMetrics().horizontalAdvance(num->text()) + 8);
  p2->setFixedWidth(capsWidth * 5 / 2);  // the current cell
  m_pStatusBar->addWidget(p0, 1);
  m_pStatusBar->addPermanentWidget(p1);
  m_pStatusBar->addPermanentWidget(p2);
  m_pStatusBar->addPermanentWidget(caps);
  m_pStatusBar->addPermanentWidget(num);
  m_statusPanes = {p0, p1, p2, caps, num};
  m_pInner->setStatusBar(m_pStatusBar);
  return true;
}

bool CKvqrChildFrm::CreateToolBar() {
  m_pToolBar = new QToolBar(QStringLiteral("工具栏"), m_pInner);
  m_pToolBar->setObjectName(QString::number(kToolBarId));
  m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  static const struct {
    int id;
    const char* tip;
  } kTips[] = {{43313, "母表状态"}, {43314, "子表状态"}, {43316, "取数公式状态"}, {43315, "审核公式状态"}};
  for (const int id : kQrToolBarButtons) {
    if (id == 0) {
      m_pToolBar->addSeparator();
      continue;
    }
    QAction* a = m_pToolBar->addAction(QString::number(id));
    a->setData(id);
    for (const auto& t : kTips)
      if (t.id == id) a->setToolTip(QString::fromUtf8(t.tip)), a->setText(QString::fromUtf8(t.tip));
  }
  m_pInner->addToolBar(Qt::TopToolBarArea, m_pToolBar);
  return true;
}

bool CKvqrChildFrm::CreateFormatBar() {
  m_pFormatBar = new CKvqrFormatBar(m_pInner);
  m_pInner->addToolBarBreak();
  m_pInner->addToolBar(Qt::TopToolBarArea, m_pFormatBar);
  return m_pFormatBar->FontNameBox() && m_pFormatBar->FontSizeBox() && m_pFormatBar->ZoomBox();
}

void CKvqrChildFrm::SetPaneText(int pane, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(m_statusPanes.value(pane))) label->setText(text);
}

QString CKvqrChildFrm::GetPaneText(int pane) const {
  auto* label = qobject_cast<QLabel*>(m_statusPanes.value(pane));
  return label ? label->text() : QString();
}

QAction* CKvqrChildFrm::ViewToggle(int id) const {
  QWidget* bar = id == kToolBarId ? static_cast<QWidget*>(m_pToolBar)
                 : id == kFormatBarId ? static_cast<QWidget*>(m_pFormatBar)
                 : id == kStatusBarId ? static_cast<QWidget*>(m_pStatusBar)
                                      : nullptr;
  if (!bar) return nullptr;
  if (auto* tb = qobject_cast<QToolBar*>(bar)) return tb->toggleViewAction();
  // The status bar: an action of its own that follows the bar.
  auto* a = bar->findChild<QAction*>(QStringLiteral("toggle"), Qt::FindDirectChildrenOnly);
  if (!a) {
    a = new QAction(QStringLiteral("状态栏(&S)"), bar);
    a->setObjectName(QStringLiteral("toggle"));
    a->setCheckable(true);
    a->setChecked(!bar->isHidden());
    QObject::connect(a, &QAction::toggled, bar, &QWidget::setVisible);
  }
  return a;
}

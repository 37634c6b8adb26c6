#include "ui/kvbar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHideEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include "framework/kvdocview.h"
#include "framework/kvmenus.h"
#include "res/kvresid.h"
#include "ui/kvbutton.h"

// The caption strip of a docked bar: gripper and buttons. Docked at the top
// or bottom the strip stands at the bar's left edge, buttons at its top
// (hide above float); docked at the left or right it lies along the top,
// buttons at its right end (float, then hide).
class CKvBarCaption : public QWidget {
 public:
  explicit CKvBarCaption(CKvBar* bar) : QWidget(bar), m_pBar(bar) {}

  QSize sizeHint() const override { return QSize(18, 18); }
  QSize minimumSizeHint() const override { return QSize(18, 18); }

  void Layout() {
    const bool horz = m_pBar->IsHorzDocked();
    const bool buttons = m_pBar->m_bCaptionButtons;
    m_pBar->m_pHide->setVisible(buttons);
    m_pBar->m_pFloat->setVisible(buttons);
    if (!buttons) return;
    const QRect r = rect();
    QRect first = horz ? QRect(r.left() + 2, r.top() + 3, 12, 12) : QRect(r.right() - 31, r.top() + 3, 12, 12);
    const QRect second = horz ? first.translated(0, 14) : first.translated(14, 0);
    CKvButton* hide = m_pBar->m_pHide;
    CKvButton* flt = m_pBar->m_pFloat;
    (horz ? hide : flt)->setGeometry(first);
    (horz ? flt : hide)->setGeometry(second);
    const int floatIcon = horz ? 2 : 1;
    if (floatIcon < m_pBar->m_icons.size()) flt->SetButtonIcon(m_pBar->m_icons[floatIcon], 13, 13);
    if (!m_pBar->m_icons.isEmpty()) hide->SetButtonIcon(m_pBar->m_icons[0], 13, 13);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { Layout(); }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    if (!m_pBar->m_bGripper) return;
    const bool buttons = m_pBar->m_bCaptionButtons;
    auto bar = [&](const QRect& r) {
      p.setPen(palette().light().color());
      p.drawLine(r.topLeft(), r.topRight());
      p.drawLine(r.topLeft(), r.bottomLeft());
      p.setPen(palette().dark().color());
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomRight());
    };
    if (m_pBar->IsHorzDocked()) {
      const QRect c = rect().adjusted(3, 3, -3, -3);
      const QRect g(QPoint(c.left() + 1, c.top() + (buttons ? 30 : 1)), QPoint(c.left() + 4, c.bottom() - 1));
      bar(g);
      bar(g.translated(4, 0));
    } else {
      const QRect c = rect().adjusted(4, 4, -4, -4);
      const QRect g(QPoint(c.left(), c.top() + 2), QPoint(c.right() - (buttons ? 30 : 2), c.top() + 5));
      bar(g);
      bar(g.translated(0, 4));
    }
  }

 private:
  CKvBar* m_pBar;
};

CKvBar::CKvBar(QWidget* parent) : QDockWidget(parent) {
  setMinimumSize(m_szMin);
  m_pCaption = new CKvBarCaption(this);
  m_pHide = new CKvButton(m_pCaption);
  m_pFloat = new CKvButton(m_pCaption);
  KvSetCtrlId(m_pHide, ID_BAR_HIDE);
  KvSetCtrlId(m_pFloat, ID_BAR_FLOAT);
  // Caption buttons keep the raised frame of a push button.
  m_pHide->SetFlat(false);
  m_pFloat->SetFlat(false);
  m_pHide->setToolTip(QStringLiteral("Hide Docked Window"));
  m_pFloat->setToolTip(QStringLiteral("Minimize Docked Window"));
  connect(m_pHide, &CKvButton::clicked, this, [this] { OnCmdMsg(ID_BAR_HIDE); });
  connect(m_pFloat, &CKvButton::clicked, this, [this] { OnCmdMsg(ID_BAR_FLOAT); });
  MapCommand(ID_BAR_HIDE, [this] { hide(); });
  MapCommand(ID_BAR_FLOAT, [this] { setFloating(!isFloating()); });

  connect(this, &QDockWidget::dockLocationChanged, this, [this] { OnStateChanged(); });
  connect(this, &QDockWidget::topLevelChanged, this, [this] { OnStateChanged(); });
  // A new bar is in no frame yet, so it is undocked: no caption strip. This
  // is said here directly, not through OnStateChanged, whose IsUndocked is
  // virtual and would not reach a derived class's version yet.
  m_pCaption->hide();
}

CKvBar::~CKvBar() = default;

bool CKvBar::CreateBar(QMainWindow* parent, int nID, const QString& title, int cx, int cy) {
  if (!parent) return false;
  m_szHorz = m_szVert = m_szFloat = QSize(cx, cy);
  setParent(parent);
  setWindowTitle(title);
  setObjectName(QStringLiteral("KvBar%1").arg(nID));
  KvSetCtrlId(this, nID);
  return true;
}

QMainWindow* CKvBar::Frame() const { return qobject_cast<QMainWindow*>(parentWidget()); }

int CKvBar::GetDockBarId() const {
  QMainWindow* frame = Frame();
  if (!frame || isFloating()) return 0;
  switch (frame->dockWidgetArea(const_cast<CKvBar*>(this))) {
    case Qt::TopDockWidgetArea: return IDW_DOCKBAR_TOP;
    case Qt::LeftDockWidgetArea: return IDW_DOCKBAR_LEFT;
    case Qt::RightDockWidgetArea: return IDW_DOCKBAR_RIGHT;
    case Qt::BottomDockWidgetArea: return IDW_DOCKBAR_BOTTOM;
    default: return 0;
  }
}

bool CKvBar::IsHorzDocked() const {
  const int id = GetDockBarId();
  return id == IDW_DOCKBAR_TOP || id == IDW_DOCKBAR_BOTTOM;
}

bool CKvBar::IsVertDocked() const {
  const int id = GetDockBarId();
  return id == IDW_DOCKBAR_LEFT || id == IDW_DOCKBAR_RIGHT;
}

bool CKvBar::IsUndocked() const { return !IsHorzDocked() && !IsVertDocked(); }

QList<QIcon> CKvBar::SetButtonImageList(const QList<QIcon>& icons) {
  QList<QIcon> old = m_icons;
  m_icons = icons;
  m_pCaption->Layout();
  return old;
}

// A docked bar shows its caption strip (standing at the left edge when
// docked at the top or bottom); a floating one the frame of a floating window.
void CKvBar::OnStateChanged() {
  m_bInFrameRecalc = true;
  if (IsUndocked()) {
    if (titleBarWidget() == m_pCaption) {
      setTitleBarWidget(nullptr);
      m_pCaption->setParent(this);
      m_pCaption->hide();
    }
  } else {
    setFeatures(IsHorzDocked() ? features() | QDockWidget::DockWidgetVerticalTitleBar
                               : features() & ~QDockWidget::DockWidgetVerticalTitleBar);
    if (titleBarWidget() != m_pCaption) setTitleBarWidget(m_pCaption);
    m_pCaption->show();
    m_pCaption->Layout();
  }
  m_pCaption->update();
  ApplySize();
  // The frame lays the bar out after this; sizes seen until then are its, not the user's.
  QTimer::singleShot(0, this, [this] { m_bInFrameRecalc = false; });
}

void CKvBar::ApplySize() {
  QMainWindow* frame = Frame();
  if (isFloating()) {
    resize(m_szFloat.expandedTo(m_szMin));
  } else if (frame && IsVertDocked()) {
    frame->resizeDocks({this}, {qMax(m_szVert.width(), m_szMin.width())}, Qt::Horizontal);
  } else if (frame && IsHorzDocked()) {
    frame->resizeDocks({this}, {qMax(m_szHorz.height(), m_szMin.height())}, Qt::Vertical);
  }
}

void CKvBar::RecordSize() {
  if (m_bInFrameRecalc || !isVisible()) return;
  if (isFloating())
    m_szFloat = QSize(width(), qMax(height(), m_szMin.height()));
  else if (IsVertDocked())
    m_szVert.setWidth(width());
  else if (IsHorzDocked())
    m_szHorz.setHeight(height());
}

void CKvBar::resizeEvent(QResizeEvent* event) {
  QDockWidget::resizeEvent(event);
  RecordSize();
  m_pCaption->Layout();
}

void CKvBar::hideEvent(QHideEvent* event) {
  // Hidden with the keyboard in it (the template box when a report opened
  // from its tree takes the box's room, or its own close button), the bar
  // hands the keyboard to the active document window's view. Qt would pass
  // it on along the frame's chain instead, to whatever field comes next
  // there: in a document window that is not active, a report window's
  // format bar, which that window would then give the keyboard to when it
  // is made active again.
  QWidget* focus = QApplication::focusWidget();
  auto* frame = qobject_cast<CKvFrameBase*>(Frame());
  if (!event->spontaneous() && frame && !frame->isHidden() && focus && isAncestorOf(focus))
    if (CKvViewBase* view = frame->GetActiveView()) view->TakeKeyboard();
  QDockWidget::hideEvent(event);
}

void CKvBar::contextMenuEvent(QContextMenuEvent* event) {
  if (!m_nContextMenuId) {
    QDockWidget::contextMenuEvent(event);
    return;
  }
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                        ? mapToGlobal(contentsRect().topLeft() + QPoint(5, 5))
                        : event->globalPos();
  // The commands go to the frame the bar belongs to, also while it floats.
  QWidget* owner = parentWidget() ? parentWidget()->window() : window();
  if (auto* frame = qobject_cast<CKvFrameBase*>(owner)) {
    QMenu* menu = KvBuildPopup(m_nContextMenuId, 0, frame->GetCommands(), this);
    if (menu) menu->exec(at);
    delete menu;
    return;
  }
  QMenu* menu = KvCreatePopupMenu(m_nContextMenuId, 0, this);
  const int id = KvTrackPopupMenu(menu, at);
  delete menu;
  if (id) KvRouteCommandFrom(owner, id);
}

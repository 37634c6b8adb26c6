#include "ui/kvbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

QPointer<CKvButton> CKvButton::s_hover;

CKvButton::CKvButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
}

void CKvButton::SetButtonIcon(const QIcon& icon, int cx, int cy) {
  setIcon(icon);
  m_nIconWidth = cx;
  m_nIconHeight = cy;
  update();
}

void CKvButton::SetFlat(bool flat) {
  m_bFlat = flat;
  update();
}

CKvButton* CKvButton::HoverButton() { return s_hover; }

QRect CKvButton::IconRect() const { return isDown() ? rect().translated(1, 1) : rect(); }

void CKvButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  if (!m_bFlat || isDown()) return;
  // One hover frame at a time: the button that had it loses it.
  if (s_hover && s_hover != this) s_hover->update();
  s_hover = this;
  update();
}

void CKvButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (s_hover == this) {
    s_hover = nullptr;
    update();
  }
}

void CKvButton::mousePressEvent(QMouseEvent* event) {
  if (s_hover == this) s_hover = nullptr;  // the sunken frame replaces the hover frame
  QAbstractButton::mousePressEvent(event);
}

namespace {
// A one-pixel frame: top and left in `topLeft`, bottom and right in `bottomRight`.
void Frame(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
  p.setPen(topLeft);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(bottomRight);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}
}  // namespace

void CKvButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QRect r = rect();
  p.fillRect(r, pal.button());
  const bool down = isDown();
  if (m_bFlat) {
    if (down)
      Frame(p, r, pal.dark().color(), pal.light().color());
    else if (s_hover == this)
      Frame(p, r, pal.light().color(), pal.dark().color());
  } else if (down) {
    Frame(p, r, pal.shadow().color(), pal.light().color());
    Frame(p, r.adjusted(1, 1, -1, -1), pal.dark().color(), pal.button().color());
  } else {
    Frame(p, r, pal.light().color(), pal.shadow().color());
    Frame(p, r.adjusted(1, 1, -1, -1), pal.button().color(), pal.dark().color());
  }
  if (!icon().isNull()) {
    const QRect target = IconRect();
    p.drawPixmap(target, icon().pixmap(target.size(), isEnabled() ? QIcon::Normal : QIcon::Disabled));
  }
  // Tab reaches the button: it shows that it has the keyboard as every control does.
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(2, 2, -2, -2);  // inside the frame, which keeps its meaning
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.backgroundColor = pal.button().color();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
}

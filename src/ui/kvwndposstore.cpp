/*
 * Records where windows stand under a numeric id and puts them back there, or else places them
 * relative to another window. Place tries Restore first and computes a position only when nothing
 * is remembered. Rectangles are kept in screen coordinates throughout, and MoveTo converts them
 * for child widgets at the end.
 */
#include "ui/kvwndposstore.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

// The QPointer turns null when the main window is destroyed, so MainWindow never returns a
// dangling pointer.
QPointer<QWidget>& MainWindowRef() {
  static QPointer<QWidget> main;
  return main;
}

// Moves a window so that its screen rectangle's top-left is `topLeft`.
void MoveTo(QWidget* pWnd, const QPoint& topLeft) {
  // QWidget::move expects parent coordinates for a child but screen coordinates for a top-level
  // window.
  if (pWnd->isWindow() || !pWnd->parentWidget())
    pWnd->move(topLeft);
  else
    pWnd->move(pWnd->parentWidget()->mapFromGlobal(topLeft));
  pWnd->update();
}

// A rectangle that lies on no screen is moved onto the nearest screen's
// available area.
QPoint OnSomeScreen(const QRect& rect) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) return rect.topLeft();
  for (QScreen* s : screens) {
    if (s->availableGeometry().intersects(rect)) return rect.topLeft();
  }
  QScreen* nearest = screens.first();
  qint64 best = -1;
  for (QScreen* s : screens) {
    const QPoint d = s->availableGeometry().center() - rect.center();
    const qint64 dist = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
    if (best < 0 || dist < best) {
      best = dist;
      nearest = s;
    }
  }
  const QRect avail = nearest->availableGeometry();
  // On a screen from 0 to 1920, a 400 wide window at 3000 goes to 1520. qMax is outermost, so a
  // window wider than the screen keeps its left edge visible.
  const int x = qMax(avail.left(), qMin(rect.left(), avail.left() + avail.width() - rect.width()));
  const int y = qMax(avail.top(), qMin(rect.top(), avail.top() + avail.height() - rect.height()));
  return {x, y};
}

}  // namespace

void CKvWndPosStore::SetMainWindow(QWidget* pMain) { MainWindowRef() = pMain; }
QWidget* CKvWndPosStore::MainWindow() { return MainWindowRef().data(); }

QRect CKvWndPosStore::ScreenRect(const QWidget* pWnd) {
  if (pWnd->isWindow()) return pWnd->frameGeometry();
  return QRect(pWnd->mapToGlobal(QPoint(0, 0)), pWnd->size());
}

void CKvWndPosStore::Remember(int nId, QWidget* pWnd) {
  if (!pWnd) return;
  CKvWndPosTable::Remember(nId, ScreenRect(pWnd));
}

bool CKvWndPosStore::Restore(int nId, QWidget* pWnd) {
  QRect remembered;
  if (!pWnd || Find(nId, &remembered) < 0) return false;
  // Only the remembered position is used; the window keeps its present size.
  const QRect target(remembered.topLeft(), ScreenRect(pWnd).size());
  MoveTo(pWnd, OnSomeScreen(target));
  return true;
}

bool CKvWndPosStore::Place(int nId, QWidget* pWnd, int nMode, bool bUseParent, QWidget* pRef) {
  if (!pWnd) return false;
  // Mode 0 counts as success even when nothing was remembered, and the window stays put.
  if (Restore(nId, pWnd) || nMode == 0) return true;
  QWidget* ref = pRef;
  if (!ref && !bUseParent) ref = MainWindow();
  if (!ref) ref = pWnd->parentWidget();
  if (!ref) return false;

  QRect w = ScreenRect(pWnd);
  const QRect r = ScreenRect(ref);
  QStyle* style = pWnd->style();
  const int fx = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pWnd);
  const int fy = fx;
  const int cy = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, pWnd);
  // Not QRect::right(), which is one less than left plus width.
  const int rRight = r.left() + r.width();
  const int rBottom = r.top() + r.height();
  if (nMode == 10) {
    w.moveTopLeft(QPoint(rRight - fx - w.width(), rBottom - fy - w.height()));
  } else if (nMode == 11) {
    w.moveTopLeft(QPoint(r.left() + (r.width() - w.width()) / 2, rBottom + 2 * fy + cy));
    QScreen* screen = ref->screen() ? ref->screen() : QGuiApplication::primaryScreen();
    if (screen) {
      const int screenBottom = screen->geometry().top() + screen->geometry().height();
      const int bottom = w.top() + w.height();
      if (bottom > screenBottom) w.translate(0, screenBottom - bottom);
    }
  }
  MoveTo(pWnd, w.topLeft());
  return true;
}

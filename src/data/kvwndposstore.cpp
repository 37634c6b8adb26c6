/*
 * Keeps window rectangles in two parallel lists, where one index in m_ids and m_rects belongs to
 * one window, so both must change together. Load fills them from the settings rows, Remember adds
 * or replaces entries in memory, and Restore and Place look an entry up through Find and move the
 * widget. Save merges the lists into the stored rows and uses them up on the way, so Load has to
 * run again before positions are looked up afterwards.
 */
#include "data/kvwndposstore.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "data/kvdatabase.h"
#include "data/syscsrecord.h"
#include "util/kvnumtext.h"

namespace {

constexpr int kGroup = 9001;

// A QPointer turns null when its widget is destroyed, so Place then falls through to the parent
// instead of using a dead main window.
QPointer<QWidget>& MainWindowRef() {
  static QPointer<QWidget> main;
  return main;
}

// Moves a window so that its screen rectangle's top-left is `topLeft`.
void MoveTo(QWidget* pWnd, const QPoint& topLeft) {
  // QWidget::move takes screen coordinates for a window but parent coordinates for a child, so a
  // child's target is mapped first.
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
    // Any overlap is enough: a window that is partly visible stays where it was.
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
  // With an area from 0 to 1920 and a window 400 wide at 2500, x becomes min(2500, 1520) = 1520.
  // The outer qMax wins when the window is wider than the area, so its left edge stays in view.
  const int x = qMax(avail.left(), qMin(rect.left(), avail.left() + avail.width() - rect.width()));
  const int y = qMax(avail.top(), qMin(rect.top(), avail.top() + avail.height() - rect.height()));
  return {x, y};
}

}  // namespace

void CKvWndPosStore::SetMainWindow(QWidget* pMain) { MainWindowRef() = pMain; }
QWidget* CKvWndPosStore::MainWindow() { return MainWindowRef().data(); }

QString CKvWndPosStore::RectText(const QRect& r) {
  return QStringLiteral("%1 %2 %3 %4")
      .arg(r.left())
      .arg(r.top())
      .arg(r.left() + r.width())
      .arg(r.top() + r.height());
}

// Numbers that are missing stay 0, so empty text gives an empty rectangle at 0,0; "10 20 310 220"
// gives the corner 10,20 and the size 300 x 200.
QRect CKvWndPosStore::RectFromText(const QString& text) {
  // Up to four whole numbers; reading stops at the first that is missing.
  int values[4] = {0, 0, 0, 0};
  QStringView rest(text);
  for (int& v : values) {
    int used = 0;
    const qint64 n = kvnum::ScanInt(rest, &used);
    if (used == 0) break;
    v = static_cast<int>(n);
    rest = rest.mid(used);
  }
  return QRect(QPoint(values[0], values[1]), QSize(values[2] - values[0], values[3] - values[1]));
}

QRect CKvWndPosStore::ScreenRect(const QWidget* pWnd) {
  // QWidget::move on a window also places the frame's corner, so a remembered corner can be handed
  // back unchanged.
  if (pWnd->isWindow()) return pWnd->frameGeometry();
  return QRect(pWnd->mapToGlobal(QPoint(0, 0)), pWnd->size());
}

int CKvWndPosStore::Load(CKvDatabase* pDb) {
  if (!pDb || !pDb->IsOpen()) return 0;
  Clear();
  QList<CSysCsRecord> rows;
  CSysCsRecord(pDb).SelectAll(kGroup, &rows);
  for (const CSysCsRecord& row : rows) {
    m_ids.append(static_cast<quint32>(row.CsN));
    m_rects.append(RectFromText(row.CsVal));
  }
  return rows.size();
}

int CKvWndPosStore::Find(int nId, QRect* pRect) const {
  const qsizetype i = m_ids.indexOf(static_cast<quint32>(nId));
  if (i < 0) return -1;
  if (pRect) *pRect = m_rects[i];
  return static_cast<int>(i);
}

void CKvWndPosStore::Remember(int nId, QWidget* pWnd) {
  if (!pWnd) return;
  const QRect rect = ScreenRect(pWnd);
  const int i = Find(nId, nullptr);
  if (i >= 0) {
    m_rects[i] = rect;
  } else {
    m_ids.append(static_cast<quint32>(nId));
    m_rects.append(rect);
  }
}

bool CKvWndPosStore::Restore(int nId, QWidget* pWnd) {
  QRect remembered;
  if (!pWnd || Find(nId, &remembered) < 0) return false;
  const QRect target(remembered.topLeft(), ScreenRect(pWnd).size());
  MoveTo(pWnd, OnSomeScreen(target));
  return true;
}

bool CKvWndPosStore::Place(int nId, QWidget* pWnd, int nMode, bool bUseParent, QWidget* pRef) {
  if (!pWnd) return false;
  // Mode 0 counts as placed even when nothing was remembered.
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

void CKvWndPosStore::Save(CKvDatabase* pDb) {
  if (!pDb || !pDb->IsOpen()) return;
  // Load below overwrites the members, so the state to be written is copied first.
  const QList<quint32> ids = m_ids;
  const QList<QRect> rects = m_rects;
  Load(pDb);
  CSysCsRecord rec(pDb);
  for (qsizetype i = 0; i < ids.size(); ++i) {
    const QString text = RectText(rects[i]);
    const int nId = static_cast<int>(ids[i]);
    QRect stored;
    const int at = Find(nId, &stored);
    if (at >= 0) {
      // A change of size alone is not written.
      if (stored.left() != rects[i].left() || stored.top() != rects[i].top())
        rec.UpdateValue(kGroup, nId, text);
      // With 5 and 7 in memory and 5 and 9 stored, 5 is compared and taken out, 7 is inserted, and
      // 9 is left in the lists with its row untouched.
      m_ids.removeAt(at);
      m_rects.removeAt(at);
    } else {
      CSysCsRecord row;
      row.Set(kGroup, nId, QString(), text);
      rec.Insert(row);
    }
  }
}

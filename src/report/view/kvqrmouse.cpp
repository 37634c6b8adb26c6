// The sheet's mouse: hit tests and cursors, clicks and drags that select
// cells, text, rows and columns, border drags that resize rows and columns
// across the panes, the right button with the context menu, and the size
// command with its dialog.
#include <algorithm>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#include "framework/kvcommands.h"
#include "framework/kvmenus.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrsizedlg.h"
#include "report/view/kvqrview.h"
#include "res/kvresid.h"

namespace {

constexpr int kContextMenuId = 305;
constexpr int kIdRowColSize = 43305;
constexpr int kIdCalc = 43319;
constexpr int kIdUndo = 57643;
constexpr int kIdRedo = 57644;
constexpr int kIdCellTextEdit = 33359;
constexpr int kDragTickMs = 100;
// Half the width of the zone around a border that grabs it.
constexpr int kBorderZone = 3;

// The sheet's own cursors, 32 x 32 with the hot spot at (15, 15): black
// strokes with a white rim, drawn once.
QCursor MakeSheetCursor(int id) {
  // Never freed: a picture must not be destroyed after the application object.
  static auto* cache = new QHash<int, QCursor>;
  if (const auto it = cache->constFind(id); it != cache->constEnd()) return *it;
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath path;
    auto arrows = [&path](bool vertical) {
      // Two small heads pointing away from the centre.
      if (vertical) {
        path.moveTo(15, 3); path.lineTo(11, 8); path.lineTo(19, 8); path.closeSubpath();
        path.moveTo(15, 27); path.lineTo(11, 22); path.lineTo(19, 22); path.closeSubpath();
        path.addRect(14, 8, 2, 14);
      } else {
        path.moveTo(3, 15); path.lineTo(8, 11); path.lineTo(8, 19); path.closeSubpath();
        path.moveTo(27, 15); path.lineTo(22, 11); path.lineTo(22, 19); path.closeSubpath();
        path.addRect(8, 14, 14, 2);
      }
    };
    QColor fill = Qt::black;
    switch (id) {
      case CKvqrView::CURSOR_CROSS:
        path.addRect(12, 4, 7, 23);
        path.addRect(4, 12, 23, 7);
        path.setFillRule(Qt::WindingFill);
        fill = Qt::white;
        break;
      case CKvqrView::CURSOR_ROW_BORDER:
        arrows(true);
        path.addRect(5, 14, 21, 2);
        break;
      case CKvqrView::CURSOR_COL_BORDER:
        arrows(false);
        path.addRect(14, 5, 2, 21);
        break;
      case CKvqrView::CURSOR_ZERO_ROW:
        arrows(true);
        path.addRect(5, 12, 21, 2);
        path.addRect(5, 17, 21, 2);
        break;
      case CKvqrView::CURSOR_ZERO_COL:
        arrows(false);
        path.addRect(12, 5, 2, 21);
        path.addRect(17, 5, 2, 21);
        break;
      default:
        break;
    }
    path.setFillRule(Qt::WindingFill);
    p.setPen(QPen(fill == Qt::white ? Qt::black : Qt::white, fill == Qt::white ? 1 : 2));
    p.drawPath(path);
    p.fillPath(path, fill);
  }
  return *cache->insert(id, QCursor(pm, 15, 15));
}

bool InsideX(const QRect& r, int x) { return x >= r.left() && x < r.left() + r.width(); }
bool InsideY(const QRect& r, int y) { return y >= r.top() && y < r.top() + r.height(); }

}  // namespace

std::function<int(QMenu*, const QPoint&)> CKvqrView::s_contextMenuHook;

void CKvqrView::MapMouseCommands() {
  viewport()->setMouseTracking(true);
  m_pDragTimer = new QTimer(this);
  m_pDragTimer->setInterval(kDragTickMs);
  connect(m_pDragTimer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_pResizeLine = new QWidget(viewport());
  m_pResizeLine->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_pResizeLine->setAutoFillBackground(true);
  QPalette pal = m_pResizeLine->palette();
  pal.setColor(QPalette::Window, Qt::black);
  m_pResizeLine->setPalette(pal);
  m_pResizeLine->hide();

  MapCommand(kIdRowColSize, [this] { OnRowColSize(); });
  // Sizes change the layout, not the report's contents: a report opened
  // read-only can still be laid out for reading and printing.
  MapUpdate(kIdRowColSize, [this](CKvCmdUI& ui) {
    const CKvqrDoc* doc = GetDocument();
    ui.Enable(doc && doc->HasCells());
  });
}

// ---- Hit tests -----------------------------------------------------------------

void CKvqrView::SetSheetCursor(int id) {
  m_nCursorId = id;
  switch (id) {
    case CURSOR_ARROW: viewport()->setCursor(Qt::ArrowCursor); break;
    case CURSOR_IBEAM: viewport()->setCursor(Qt::IBeamCursor); break;
    default: viewport()->setCursor(MakeSheetCursor(id)); break;
  }
}

int CKvqrView::HitTestCells(const QPoint& logical, int& col, int& row, QRect* pCell) {
  col = row = -1;
  const QRect data = m_geom.GetDataRect(false);
  const int x = logical.x(), y = logical.y();
  const bool inside = InsideX(data, x) && InsideY(data, y);
  if (!m_bCaptured && !inside) return HIT_NONE;
  const int cols = m_geom.ColCount(), rows = m_geom.RowCount();
  // A zero-width column or zero-height row is never hit.
  if (x >= data.left()) {
    col = cols;
    if (InsideX(data, x))
      for (int c = m_geom.FirstCol(); c < cols; ++c) {
        const int left = m_geom.GetCellOrigin(c, -1).x();
        if (left > x) break;
        if (x < left + m_geom.ColWidth(c)) {
          col = c;
          break;
        }
      }
  }
  if (y >= data.top()) {
    row = rows;
    if (InsideY(data, y))
      for (int r = m_geom.FirstRow(); r < rows; ++r) {
        const int top = m_geom.GetCellOrigin(-1, r).y();
        if (top > y) break;
        if (y < top + m_geom.RowHeight(r)) {
          row = r;
          break;
        }
      }
  }
  if (pCell) {
    const bool c = col >= 0 && col < cols, r = row >= 0 && row < rows;
    const QRect cell = m_geom.GetCellRect(c ? col : 0, r ? row : 0);
    *pCell = QRect(c ? cell.left() : data.left(), r ? cell.top() : data.top(), c ? cell.width() : data.width(),
                   r ? cell.height() : data.height());
  }
  if (!m_bCaptured && (col >= cols || row >= rows)) return HIT_NONE;
  const CKvqrDoc* doc = GetDocument();
  if (doc && col == doc->m_qrData.m_nCurCol && row == doc->m_qrData.m_nCurRow) {
    SetSheetCursor(CURSOR_IBEAM);
    return HIT_CURRENT;
  }
  if (!inside) return HIT_NONE;
  SetSheetCursor(CURSOR_CROSS);
  return HIT_CELL;
}

namespace {

// What a strip of headers (one axis) holds at position v: a header box, or
// the border zone around the far edge of a header; *pIndex the header,
// *pEdge that edge.
int HitHeaderStrip(int v, int first, int count, const std::function<int(int)>& farEdge,
                   const std::function<int(int)>& size, int* pIndex, int* pEdge) {
  for (int i = first; i < count; ++i) {
    const int edge = farEdge(i);
    if (v >= edge + kBorderZone) continue;
    *pEdge = edge;
    if (v < edge - kBorderZone) {
      *pIndex = i;
      return CKvqrView::HIT_HEADER;
    }
    // Right of (below) the edge a closed column (row) after it is grabbed,
    // so that it can be pulled open again.
    if (i + 1 < count && size(i + 1) == 0 && v >= edge) {
      *pIndex = i + 1;
      return CKvqrView::HIT_ZERO_BORDER;
    }
    *pIndex = i;
    return CKvqrView::HIT_BORDER;
  }
  return CKvqrView::HIT_NONE;
}

}  // namespace

int CKvqrView::HitTestHeaders(const QPoint& logical, int& col, int& row, QPoint* pResize) {
  m_nResizeOffset = 0;
  col = row = -1;
  *pResize = QPoint(0, 0);
  const QPoint s = m_geom.ScrollPosition();
  const QSize h = m_geom.GetHeaderSize();
  const int x = logical.x(), y = logical.y();
  const bool inCornerX = x >= s.x() && x < s.x() + h.width();
  const bool inCornerY = y >= s.y() && y < s.y() + h.height();
  if (inCornerX && inCornerY) {
    SetSheetCursor(CURSOR_CROSS);
    return HIT_HEADER;
  }
  const bool colStrip = inCornerY && x >= s.x() + h.width();
  const bool rowStrip = inCornerX && y >= s.y() + h.height();
  if (!colStrip && !rowStrip) return HIT_NONE;
  int index = -1, edge = 0;
  const int kind =
      colStrip ? HitHeaderStrip(x, m_geom.FirstCol(), m_geom.ColCount(),
                                [this](int c) { return m_geom.GetCellOrigin(c + 1, -1).x(); },
                                [this](int c) { return m_geom.ColWidth(c); }, &index, &edge)
               : HitHeaderStrip(y, m_geom.FirstRow(), m_geom.RowCount(),
                                [this](int r) { return m_geom.GetCellOrigin(-1, r + 1).y(); },
                                [this](int r) { return m_geom.RowHeight(r); }, &index, &edge);
  if (kind == HIT_NONE) return HIT_NONE;
  (colStrip ? col : row) = index;
  *pResize = colStrip ? QPoint(edge, y) : QPoint(x, edge);
  if (kind != HIT_HEADER) m_nResizeOffset = (colStrip ? x : y) - edge;
  static const int kCursors[2][4] = {{CURSOR_ARROW, CURSOR_CROSS, CURSOR_ROW_BORDER, CURSOR_ZERO_ROW},
                                     {CURSOR_ARROW, CURSOR_CROSS, CURSOR_COL_BORDER, CURSOR_ZERO_COL}};
  SetSheetCursor(kCursors[colStrip ? 1 : 0][kind]);
  return kind;
}

// ---- Button and move handlers ------------------------------------------------------

void CKvqrView::OnLButtonDown(Qt::KeyboardModifiers mods, const QPoint& client) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !m_geom.HasCells()) return;
  doc->CloseTypingRecord();
  m_mouseMods = mods;
  const QPoint logical = m_geom.ToLogical(client);
  m_ptMouse = logical;
  int col = -1, row = -1;
  int kind = HitTestCells(logical, col, row);
  if (kind == HIT_NONE) {
    QPoint resize;
    kind = HitTestHeaders(logical, col, row, &resize);
    if (kind == HIT_BORDER || kind == HIT_ZERO_BORDER) m_ptResize = resize;
  }
  m_nHitKind = kind;
  m_nHitCol = col;
  m_nHitRow = row;
  if (kind == HIT_NONE) {
    SetSheetCursor(CURSOR_ARROW);
    return;
  }
  if (kind == HIT_BORDER || kind == HIT_ZERO_BORDER)
    TrackResize(logical, 0);
  else
    StartSelection(logical, mods);
  m_bCaptured = true;
  m_pDragTimer->start();
  m_nTimerId = 1;
}

void CKvqrView::OnMouseMove(Qt::KeyboardModifiers mods, const QPoint& client) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !m_geom.HasCells()) {
    SetSheetCursor(CURSOR_ARROW);
    return;
  }
  m_mouseMods = mods;
  const QPoint logical = m_geom.ToLogical(client);
  m_ptMouse = logical;
  if (m_bCaptured) {
    if (m_nHitKind == HIT_BORDER || m_nHitKind == HIT_ZERO_BORDER)
      TrackResize(logical, 1);
    else
      DragSelect(logical);
    return;
  }
  int col = -1, row = -1;
  int kind = HitTestCells(logical, col, row);
  if (kind == HIT_NONE) {
    QPoint resize;
    kind = HitTestHeaders(logical, col, row, &resize);
  }
  m_nHitKind = kind;
  m_nHitCol = col;
  m_nHitRow = row;
  if (kind == HIT_NONE) SetSheetCursor(CURSOR_ARROW);
}

void CKvqrView::OnTimer() {
  if (m_nTimerId) DragSelect(m_ptMouse);
}

void CKvqrView::OnLButtonUp(Qt::KeyboardModifiers mods, const QPoint& client) {
  m_mouseMods = mods;
  CKvqrDoc* doc = GetDocument();
  if (!doc || !m_geom.HasCells()) {
    StopDragging();
    return;
  }
  // Only a border this pane grabbed ends a resize (a release after a
  // double click grabbed nothing).
  if (m_bCaptured && (m_nHitKind == HIT_BORDER || m_nHitKind == HIT_ZERO_BORDER))
    TrackResize(m_geom.ToLogical(client), 2);
  const bool wasCaptured = m_bCaptured;
  StopDragging();
  if (doc->m_qrData.m_nSelMode == 1 || doc->m_qrData.m_nSelMode == 2) RefreshFormatBar();
  // The current cell is painted as usual again once the button is up.
  if (wasCaptured) viewport()->update();
}

void CKvqrView::StopDragging() {
  m_pDragTimer->stop();
  m_nTimerId = 0;
  m_bCaptured = false;
  m_nHitKind = HIT_NONE;
}

void CKvqrView::mousePressEvent(QMouseEvent* event) {
  const QPoint client = event->position().toPoint();
  if (event->button() == Qt::LeftButton)
    OnLButtonDown(event->modifiers(), client);
  else if (event->button() == Qt::RightButton)
    OnRButtonDown(event->modifiers(), client);
  event->accept();
}

void CKvqrView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) OnLButtonUp(event->modifiers(), event->position().toPoint());
  event->accept();
}

void CKvqrView::mouseMoveEvent(QMouseEvent* event) {
  OnMouseMove(event->modifiers(), event->position().toPoint());
  event->accept();
}

void CKvqrView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click is no second click.
  event->accept();
}

// ---- Selecting -----------------------------------------------------------------

void CKvqrView::StartSelection(const QPoint& logical, Qt::KeyboardModifiers mods) {
  CKvqrDoc* doc = GetDocument();
  CKvqrData& d = doc->m_qrData;
  const int c = m_nHitCol, r = m_nHitRow;
  // Shift extends the area; Ctrl has begun a new one at (c, r).
  const bool extend = mods & (Qt::ShiftModifier | Qt::ControlModifier);
  doc->BeginSelArea(c, r, mods);
  if (m_nHitKind != HIT_HEADER) {
    if (extend) {
      if (d.m_nSelMode != 2 && m_nHitKind == HIT_CURRENT) {
        d.m_nSelMode = 1;
        SetCurrentCell(logical.x(), logical.y(), true, 1);
      } else {
        ExtendAreaTo(c, r);
      }
      return;
    }
    d.m_nSelAnchorCol = d.m_nSelEndCol = c;
    d.m_nSelAnchorRow = d.m_nSelEndRow = r;
    doc->ClampSelection();
    if (d.m_nSelMode == 2) {
      d.m_nCurCol = c;
      d.m_nCurRow = r;
      d.m_nSelMode = 0;
      RedrawAllPanes();
      SetCurrentCell(c, r, false, 1);
    } else if (m_nHitKind == HIT_CELL) {
      d.m_nSelMode = 0;
      SetCurrentCell(logical.x(), logical.y(), true, 0);
    } else {
      // The caret goes under the mouse; a drag selects text from there.
      d.m_nSelMode = 0;
      d.m_nCurCol = d.m_nSelEndCol = c;
      d.m_nCurRow = d.m_nSelEndRow = r;
      SetCurrentCell(logical.x(), logical.y(), true, 1);
      d.m_nTextSelStart = d.m_nCaretChar;
    }
    return;
  }
  // A header: whole columns (c -1: every column, from column 0), whole rows
  // (r -1: every row), the corner the whole table.
  d.m_nSelMode = 2;
  auto span = [extend](int hit, int last, int& anchor, int& end, int& current) {
    if (hit < 0) {
      anchor = current = 0;
      end = last;
    } else if (extend) {
      end = hit;
    } else {
      anchor = end = current = hit;
    }
  };
  span(c, m_geom.ColCount() - 1, d.m_nSelAnchorCol, d.m_nSelEndCol, d.m_nCurCol);
  span(r, m_geom.RowCount() - 1, d.m_nSelAnchorRow, d.m_nSelEndRow, d.m_nCurRow);
  d.m_nCaretChar = 0;
  doc->ClampSelection();
  RedrawAllPanes();
  SetCurrentCell(d.m_nCurCol, d.m_nCurRow, false, 1);
}

void CKvqrView::ExtendAreaTo(int col, int row) {
  CKvqrDoc* doc = GetDocument();
  CKvqrData& d = doc->m_qrData;
  d.m_nSelMode = 2;
  d.m_nSelEndCol = col;
  d.m_nSelEndRow = row;
  doc->ClampSelection();
  RedrawAllPanes();
}

void CKvqrView::DragSelect(const QPoint& logical) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !m_bCaptured || m_nHitKind == HIT_BORDER || m_nHitKind == HIT_ZERO_BORDER) return;
  CKvqrData& d = doc->m_qrData;
  int c = -1, r = -1;
  const int kind = HitTestCells(logical, c, r);
  const int cols = m_geom.ColCount(), rows = m_geom.RowCount();
  const bool fromHeader = m_nHitKind == HIT_HEADER;
  if (kind == HIT_CURRENT) {
    const int oldMode = d.m_nSelMode;
    d.m_nSelMode = 1;
    if (oldMode == 2) {
      // An area dragged back onto its start.
      d.m_nSelEndCol = d.m_nCurCol;
      d.m_nSelEndRow = d.m_nCurRow;
      doc->ClampSelection();
      m_bCaptured = false;
      RedrawAllPanes();
      m_bCaptured = true;
      SetCurrentCell(d.m_nCurCol, d.m_nCurRow, false, 1);
      return;
    }
    if (m_nHitCol >= 0 && m_nHitRow >= 0 && m_nHitCol < cols && m_nHitRow < rows) {
      d.m_nCurCol = m_nHitCol;
      d.m_nCurRow = m_nHitRow;
    }
    SetCurrentCell(logical.x(), logical.y(), true, 1);
    if (oldMode == 0 && d.m_nTextSelStart == d.m_nTextSelEnd) d.m_nSelMode = 0;
    return;
  }
  if (kind == HIT_CELL && !fromHeader) {
    if (c != d.m_nSelEndCol || r != d.m_nSelEndRow) ExtendAreaTo(c, r);
    return;
  }
  d.m_nSelMode = 2;
  const bool rowHeaderDrag = fromHeader && m_nHitCol < 0;  // a row header or the corner
  const bool colHeaderDrag = fromHeader && m_nHitRow < 0;  // a column header or the corner
  if (rowHeaderDrag) {
    if (c < 0 && r < 0 && colHeaderDrag) return;
    if (r >= 0 && r < rows) {
      if (r != d.m_nSelEndRow) ExtendAreaTo(d.m_nSelEndCol, r);
      return;
    }
  }
  if (colHeaderDrag && c >= 0 && c < cols) {
    if (c != d.m_nSelEndCol) ExtendAreaTo(c, d.m_nSelEndRow);
    return;
  }
  // Outside the data area the pane scrolls a step towards the mouse. A
  // header drag scrolls only along its headers, so whole rows or columns
  // stay whole.
  const bool vertical = !colHeaderDrag || rowHeaderDrag;
  const bool horizontal = !rowHeaderDrag || colHeaderDrag;
  int direction = -1;
  if (vertical && r < 0)
    direction = 0;
  else if (vertical && r >= rows)
    direction = 1;
  else if (horizontal && c < 0)
    direction = 2;
  else if (horizontal && c >= cols)
    direction = 3;
  if (direction < 0) return;
  AutoScrollStep(direction);
  // The mouse is kept beyond the client area on that side, so that every
  // tick scrolls a step further until the mouse moves again.
  const QRect client = QRect(m_geom.ScrollPosition(), viewport()->size()).adjusted(-100, -100, 100, 100);
  switch (direction) {
    case 0: m_ptMouse.setY(client.top()); break;
    case 1: m_ptMouse.setY(client.top() + client.height()); break;
    case 2: m_ptMouse.setX(client.left()); break;
    default: m_ptMouse.setX(client.left() + client.width()); break;
  }
}

void CKvqrView::AutoScrollStep(int direction) {
  // As the arrow keys with the button held: the area's moving corner goes
  // to the next shown row or column, and the pane follows it by a line.
  static const int kKeys[4] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
  const Qt::KeyboardModifiers mods = m_mouseMods & ~Qt::ShiftModifier;
  if (direction <= 1)
    OnKeyVertical(kKeys[direction], mods);
  else
    OnKeyHorizontal(kKeys[direction], mods);
}

// ---- Resizing rows and columns ---------------------------------------------------

QList<CKvqrView*> CKvqrView::PanesInLine(bool bRow) {
  QList<CKvqrView*> line;
  if (CKvqrDoc* doc = GetDocument())
    for (CKvViewBase* v : doc->GetViews()) {
      auto* pane = dynamic_cast<CKvqrView*>(v);
      if (!pane) continue;
      const CKvqrSheetGeometry& g = pane->m_geom;
      if (bRow ? g.PaneRow() == m_geom.PaneRow() : g.PaneCol() == m_geom.PaneCol()) line.append(pane);
    }
  if (!line.contains(this)) line = {this};
  std::sort(line.begin(), line.end(),
            [](const CKvqrView* a, const CKvqrView* b) { return a->GetPaneIndex() < b->GetPaneIndex(); });
  return line;
}

void CKvqrView::TrackResize(const QPoint& logical, int phase) {
  // A row border is grabbed in the row headers of the first splitter
  // column, a column border in the column headers of the first splitter
  // row; the line runs through every pane of that splitter row (column).
  const bool rowBorder = m_nHitCol < 0;
  const QList<CKvqrView*> line = PanesInLine(rowBorder);
  if (phase == 0)
    for (CKvqrView* pane : line) {
      if (pane == this) continue;
      pane->m_nHitKind = m_nHitKind;
      pane->m_nHitCol = m_nHitCol;
      pane->m_nHitRow = m_nHitRow;
      pane->m_ptResize = m_ptResize;
      pane->m_nResizeOffset = m_nResizeOffset;
    }
  for (CKvqrView* pane : line) pane->DrawResizeLine(logical, phase);
  if (phase == 2) line.last()->EndResize();
}

void CKvqrView::DrawResizeLine(const QPoint& logical, int phase) {
  const bool rowBorder = m_nHitCol < 0;
  if (phase == 2) {
    // The line goes wherever the mouse was let go.
    m_pResizeLine->hide();
    ShowResizeStatus(2, m_nHitCol, m_nHitRow, m_ptResize);
    return;
  }
  const int pos = (rowBorder ? logical.y() : logical.x()) - m_nResizeOffset;
  const QRect data = m_geom.GetDataRect(false);
  if (rowBorder ? !InsideY(data, pos) : !InsideX(data, pos)) return;
  if (phase == 1) {
    if (rowBorder)
      m_ptResize.setY(pos);
    else
      m_ptResize.setX(pos);
  }
  const QPoint at = m_geom.ToClient(m_ptResize);
  const QSize client = viewport()->size();
  m_pResizeLine->setGeometry(rowBorder ? QRect(0, at.y(), client.width(), 1) : QRect(at.x(), 0, 1, client.height()));
  m_pResizeLine->show();
  m_pResizeLine->raise();
  ShowResizeStatus(phase, m_nHitCol, m_nHitRow, m_ptResize);
}

bool CKvqrView::IsResizeLineShown() const { return m_pResizeLine && !m_pResizeLine->isHidden(); }

void CKvqrView::EndResize() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !m_geom.HasCells()) return;
  CKvqrData& d = doc->m_qrData;
  const bool rowBorder = m_nHitCol < 0;
  const int grabbed = rowBorder ? m_nHitRow : m_nHitCol;
  const int count = rowBorder ? m_geom.RowCount() : m_geom.ColCount();
  if (grabbed < 0 || grabbed >= count) return;
  const QList<int> oldWidths = d.m_arColWidth;
  const QList<int> oldHeights = d.m_arRowHeight;
  auto pixels = [&](int i) { return rowBorder ? m_geom.RowHeight(i) : m_geom.ColWidth(i); };
  auto store = [&](int i, int p) {
    if (rowBorder)
      doc->SetRowHeightFromPixels(i, p);
    else
      doc->SetColWidthFromPixels(i, p);
  };
  const int pos = rowBorder ? m_ptResize.y() : m_ptResize.x();
  int edge = rowBorder ? m_geom.GetCellOrigin(-1, grabbed).y() : m_geom.GetCellOrigin(grabbed, -1).x();
  int p = pos - edge;
  // Let go where it was grabbed: nothing changes.
  if (p == pixels(grabbed)) return;
  // Dragged above the row's top: the row closes and the rows above give
  // way until one reaches the line.
  int given = p;
  int i = grabbed;
  while (p < 0) {
    store(i, 0);
    given = 0;
    if (--i < 0) break;
    edge -= pixels(i);
    p = pos - edge;
  }
  if (i >= 0) store(i, p);
  if (d.m_nSelMode == 2 && d.m_arSelAreas.isEmpty() &&
      doc->IsCellSelected(rowBorder ? -1 : grabbed, rowBorder ? grabbed : -1))
    doc->SetSelectedSizesFromPixels(rowBorder ? -1 : grabbed, rowBorder ? grabbed : -1, given);
  RelayoutAfterSizes();
  CKvqrUndoRec rec;
  if (doc->MakeSizesUndoText(oldWidths, oldHeights, &rec)) doc->PushUndoRecord(rec, true, true, true);
}

void CKvqrView::RelayoutAfterSizes() {
  CKvqrDoc* doc = GetDocument();
  for (CKvViewBase* v : doc->GetViews())
    if (auto* pane = dynamic_cast<CKvqrView*>(v)) pane->UpdateScrollSizes();
  RedrawAllPanes();
  ScrollToCell(false);
}

// ---- Right button and context menu ---------------------------------------------

void CKvqrView::OnRButtonDown(Qt::KeyboardModifiers mods, const QPoint& client) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || doc->m_qrData.m_nSelMode != 0) return;
  // Nothing selected: the menu works on the cell clicked.
  OnLButtonDown(mods, client);
  OnLButtonUp(mods, client);
}

bool CKvqrView::IsContextItemEnabled(int id) const {
  const CKvqrDoc* doc = GetDocument();
  if (!doc) return false;
  const CKvqrData& d = doc->m_qrData;
  const bool readOnly = doc->m_bReadOnly;
  const bool selected = (d.m_nSelMode == 1 || d.m_nSelMode == 2) && d.m_arSelAreas.isEmpty();
  switch (id) {
    case kIdUndo: return !readOnly && !doc->m_undoStack.isEmpty();
    case kIdRedo: return !readOnly && !doc->m_redoStack.isEmpty();
    case ID_EDIT_CUT: return !readOnly && selected;
    case ID_EDIT_COPY: return selected;
    case ID_EDIT_PASTE: {
      const QClipboard* clip = QGuiApplication::clipboard();
      const QMimeData* mime = clip ? clip->mimeData() : nullptr;
      return !readOnly && mime && mime->hasText();
    }
    case kIdCalc: {
      CKvCmdUI ui(kIdCalc);
      KvRouteUpdate(KvCommandChainFor(const_cast<CKvqrView*>(this)), ui);
      return ui.IsEnabled();
    }
    case 43301:
    case 43303:
    case 43304:
    case 43318:
      // The format commands change the report: as in the menu, not on a
      // read-only one.
      return !readOnly;
    case kIdCellTextEdit: return !readOnly && d.m_nSelMode == 0;
    default: return true;
  }
}

QMenu* CKvqrView::CreateSheetContextMenu(QWidget* parent) {
  QMenu* menu = KvCreatePopupMenu(kContextMenuId, 0, parent);
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (const int id = KvActionId(a)) a->setEnabled(IsContextItemEnabled(id));
  return menu;
}

void CKvqrView::OnContextMenu(const QPoint& global) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !m_geom.HasCells()) return;
  QMenu* menu = CreateSheetContextMenu(this);
  if (!menu) return;
  const int id = s_contextMenuHook ? s_contextMenuHook(menu, global) : KvTrackPopupMenu(menu, global);
  delete menu;
  if (!id) return;
  // The view runs the command; what it does not know goes on along the
  // window's chain.
  if (!OnCmdMsg(id)) KvRouteCommandFrom(this, id);
}

void CKvqrView::contextMenuEvent(QContextMenuEvent* event) {
  QPoint global = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // From the keyboard the menu opens at the current cell.
    const CKvqrDoc* doc = GetDocument();
    if (doc && m_geom.HasCells())
      global = viewport()->mapToGlobal(
          m_geom.ToClient(m_geom.GetCellRect(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow).center()));
  }
  OnContextMenu(global);
  event->accept();
}

// ---- Command 43305 -----------------------------------------------------------------

void CKvqrView::OnRowColSize() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells()) return;
  CKvqrData& d = doc->m_qrData;
  CKvqrCellSizeDlg dlg(this);
  KvqrSize size;
  doc->GetSelectionSizes(dlg.m_rcArea, size, dlg.m_bApplyWidth, dlg.m_bApplyHeight);
  dlg.m_nWidth = size.cx;
  dlg.m_nHeight = size.cy;
  dlg.m_arHeights = d.m_arRowHeight;
  dlg.m_arWidths = d.m_arColWidth;
  dlg.m_nRows = d.m_nRowNum;
  dlg.m_nCols = d.m_nColNum;
  if (dlg.Run() != IDOK) return;
  const QList<int> oldWidths = d.m_arColWidth;
  const QList<int> oldHeights = d.m_arRowHeight;
  doc->SetSizes(dlg.m_rcArea, dlg.m_nWidth, dlg.m_nHeight, dlg.m_bApplyWidth, dlg.m_bApplyHeight);
  RelayoutAfterSizes();
  CKvqrUndoRec rec;
  if (doc->MakeSizesUndoText(oldWidths, oldHeights, &rec)) doc->PushUndoRecord(rec, true, true, true);
}

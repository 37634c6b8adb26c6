/*
 * Turns scroll bars, wheel, focus and paint events into the state of one report pane. Scroll input
 * becomes a code for the pane's geometry; when that reports a move, the bars are set from it, the
 * pane repaints and a signal tells the window. The current cell, selection and edit state lie in
 * the document, so a change to them redraws the sibling panes as well. A paint draws the cells
 * first, then places the caret anew from that shared state. Scale, table and client size must
 * reach the geometry before positions are read from it, which UpdateScrollSizes does.
 */
#include "report/view/kvqrview.h"

#include <QFocusEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "report/view/kvqrdoc.h"

CKvqrView::CKvqrView(QWidget* parent)
    : QAbstractScrollArea(parent), m_measurer(std::make_shared<CKvqrTextMeasurer>()) {
  m_measurer->SetQuickSmallTexts(true);
  // Qt leaves the viewport uncleared before a paint; without a document paintEvent fills it
  // itself.
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  // Without this attribute Qt delivers no input method events to the widget.
  setAttribute(Qt::WA_InputMethodEnabled);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Qt emits actionTriggered after moving the slider position but before taking it over as the
  // value, which lets OnSliderAction replace the position in between.
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { OnSliderAction(false, action); });
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { OnSliderAction(true, action); });
  // The edit states: which part of the cells every pane shows and edits.
  static const struct {
    int id;
    int state;
  } kEditStates[] = {{43313, EDIT_MASTER_TEXT}, {43314, EDIT_SUB_TEXT}, {43316, EDIT_FETCH_FORMULA},
                     {43315, EDIT_AUDIT_FORMULA}};
  for (const auto& e : kEditStates) {
    // The handlers outlive the loop, so they capture a copy of the state.
    const int state = e.state;
    MapCommand(e.id, [this, state] {
      CKvqrDoc* doc = GetDocument();
      if (doc && doc->SetEditState(state)) RedrawAllPanes();
    });
    MapUpdate(e.id, [this, state](CKvCmdUI& ui) {
      CKvqrDoc* doc = GetDocument();
      ui.Enable(doc && doc->CanSetEditState(state));
      ui.SetCheck(doc && doc->m_nEditState == state);
    });
  }
  MapUndoCommands();
  MapKeyCommands();
  MapFontCommands();
  MapMouseCommands();
  MapClipboardCommands();
  MapFormatCommands();
  MapCalcCommands();
  MapPrintCommands();
  MapSummaryCommands();
}

// repaint() draws before it returns, unlike update(), so the panes are current when the caller
// goes on. Views of another type on the same document are skipped.
void CKvqrView::RedrawAllPanes() {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  for (CKvViewBase* v : doc->GetViews())
    if (auto* pane = dynamic_cast<CKvqrView*>(v)) pane->viewport()->repaint();
}

CKvqrView::~CKvqrView() = default;

// Gives null when no document is attached or it is of another type, hence the null checks in the
// callers.
CKvqrDoc* CKvqrView::GetDocument() const { return qobject_cast<CKvqrDoc*>(CKvViewBase::GetDocument()); }

void CKvqrView::SetPane(int paneRow, int paneCol, int splitterCols) {
  m_geom.SetPane(paneRow, paneCol, splitterCols);
  viewport()->update();
}

// Null brings back a default measurer. Nothing is repainted here; the next PaneState hands the new
// one to the painting.
void CKvqrView::SetMeasurer(std::shared_ptr<CKvqrTextMeasurer> measurer) {
  if (!measurer) {
    measurer = std::make_shared<CKvqrTextMeasurer>();
    measurer->SetQuickSmallTexts(true);  // the screen's own, as the pane's first
  }
  m_measurer = std::move(measurer);
}

void CKvqrView::OnInitialUpdate() {
  CKvViewBase::OnInitialUpdate();
  // The first cell is reset before the sizes are computed, so that the bars are set from the new
  // position and not from the old one.
  m_geom.SetFirstCell(0, 0);
  UpdateScrollSizes();
  InitFormatBar();
  // Makes the next paint with the keyboard refresh the format bar for the new report.
  m_bBarShown = false;
}

// Sizes come first, so that the base class's handling of the update meets the current table and
// zoom.
void CKvqrView::OnUpdate(CKvViewBase* sender, int hint, QObject* hintObject) {
  UpdateScrollSizes();
  CKvViewBase::OnUpdate(sender, hint, hintObject);
}

void CKvqrView::UpdateScrollSizes() {
  if (CKvqrDoc* doc = GetDocument()) {
    m_geom.SetScale(doc->m_dScaleX, doc->m_dScaleY);
    m_geom.SetData(&doc->m_qrData);
  }
  m_geom.SetClientSize(viewport()->size());
  SyncScrollBars();
  viewport()->update();
}

void CKvqrView::SyncScrollBars() {
  // Ranges: the end of the table plus a screen, so the last row and column
  // can be scrolled to the top left; positions are the first cell's offset.
  m_bSyncing = true;
  const QSize client = viewport()->size();
  const QSize total = m_geom.TotalSize(client);
  // The range is set before the value, because setValue clamps to the range in force. A total
  // width of 1500 in a client of 600 gives 0 to 900.
  horizontalScrollBar()->setRange(0, qMax(0, total.width() - client.width()));
  horizontalScrollBar()->setPageStep(360);
  horizontalScrollBar()->setSingleStep(72);
  horizontalScrollBar()->setValue(m_geom.ScrollPosition().x());
  verticalScrollBar()->setRange(0, qMax(0, total.height() - client.height()));
  verticalScrollBar()->setPageStep(360);
  verticalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setValue(m_geom.ScrollPosition().y());
  m_bSyncing = false;
}

// Qt calls this when a bar's value changes. Being empty, it lets SyncScrollBars set values without
// starting a second scroll.
void CKvqrView::scrollContentsBy(int, int) {
  // Positions only ever come from the sheet's own rules (OnSliderAction).
}

// Both bars share the vertical code names. An action without a code scrolls nothing, yet the
// slider is still put back to the geometry's position, which Qt then takes as the bar's value.
void CKvqrView::OnSliderAction(bool vertical, int action) {
  QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
  int code = -1;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = CKvqrSheetGeometry::SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = CKvqrSheetGeometry::SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = CKvqrSheetGeometry::SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = CKvqrSheetGeometry::SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = CKvqrSheetGeometry::SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = CKvqrSheetGeometry::SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = CKvqrSheetGeometry::SB_THUMBTRACK; break;
    default: break;
  }
  const int thumb = bar->sliderPosition();
  if (code >= 0) vertical ? OnVScroll(code, thumb) : OnHScroll(code, thumb);
  // The bar shows where the sheet is, whatever Qt would have done.
  bar->setSliderPosition(vertical ? m_geom.ScrollPosition().y() : m_geom.ScrollPosition().x());
}

// False means the first column stayed, and then nothing is painted or signalled. On a move the
// bars and the pane are brought up to date before the signal, so its receivers find this pane
// finished.
bool CKvqrView::OnHScroll(int code, int thumb) {
  if (!m_geom.OnHScroll(code, thumb)) return false;
  SyncScrollBars();
  viewport()->repaint();
  emit scrolled(false);
  return true;
}

bool CKvqrView::OnVScroll(int code, int thumb) {
  if (!m_geom.OnVScroll(code, thumb)) return false;
  SyncScrollBars();
  viewport()->repaint();
  emit scrolled(true);
  return true;
}

// Emits no scrolled signal, unlike OnHScroll, so panes that follow one another cannot set off an
// endless exchange.
void CKvqrView::FollowFirstCol(int col) {
  if (col == m_geom.FirstCol()) return;
  m_geom.SetFirstCell(col, m_geom.FirstRow());
  SyncScrollBars();
  viewport()->update();
}

void CKvqrView::FollowFirstRow(int row) {
  if (row == m_geom.FirstRow()) return;
  m_geom.SetFirstCell(m_geom.FirstCol(), row);
  SyncScrollBars();
  viewport()->update();
}

// The size of the delta does not matter: 120 and 360 both give one line up, -120 one line down.
bool CKvqrView::OnMouseWheel(int delta) {
  return OnVScroll(delta <= 0 ? CKvqrSheetGeometry::SB_LINEDOWN : CKvqrSheetGeometry::SB_LINEUP);
}

// The base class is not called, which keeps Qt's own wheel scrolling out; accepting the event
// stops it from going on to the parent.
void CKvqrView::wheelEvent(QWheelEvent* event) {
  OnMouseWheel(event->angleDelta().y());
  event->accept();
}

void CKvqrView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  m_geom.SetClientSize(viewport()->size());
  SyncScrollBars();
}

// The state holds plain pointers into this view and its document, so use it for the call at hand
// and do not store it. The document may be null.
KvqrPaneState CKvqrView::PaneState() {
  KvqrPaneState s;
  s.doc = GetDocument();
  s.geom = &m_geom;
  s.measurer = m_measurer.get();
  s.palette = palette();
  s.hasFocus = hasFocus();
  // True just for a text selection being dragged inside a cell: button held, a cell grabbed, and
  // selection mode 1.
  s.dragging = m_bCaptured && (m_nHitKind == HIT_CELL || m_nHitKind == HIT_CURRENT) && s.doc &&
               s.doc->m_qrData.m_nSelMode == 1;
  return s;
}

void CKvqrView::OnDraw(QPainter& painter) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  m_geom.SetClientSize(viewport()->size());
  KvqrPaintPane(painter, PaneState());
}

void CKvqrView::paintEvent(QPaintEvent*) {
  ++m_nPaints;
  QPainter painter(viewport());
  CKvqrDoc* doc = GetDocument();
  if (!doc) {
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    return;
  }
  OnDraw(painter);
  // The pane with the keyboard paints the current cell, and the caret goes
  // with it: wherever zoom, sizes, scrolling or undo have moved the cell.
  // Its first paint with the keyboard makes the cell current for the bars
  // too: a report just opened shows its cell's font, size and place before
  // any key.
  if (hasFocus()) {
    if (!m_bBarShown && m_geom.HasCells()) {
      if (!doc->m_bReadOnly) RefreshFormatBar();
      m_bBarShown = true;
    }
    // Runs after OnDraw, so the caret is computed from the client size that the drawing used.
    FollowCurrentCell();
  }
  if (m_bCaretShown && hasFocus() && !doc->m_bReadOnly && m_caret.topLeft() != CKvqrSheetGeometry::kCaretHidden)
    painter.fillRect(m_caret, palette().color(QPalette::Text));
}

void CKvqrView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  CKvqrDoc* doc = GetDocument();
  if (doc && !doc->m_bReadOnly) {
    // The proper size comes with the next caret placement.
    m_caret = QRect(m_ptCaret, QSize(2, 15));
    m_bCaretShown = true;
  }
  // Another pane may have had the keyboard meanwhile, so the next paint refreshes the bars for
  // this one.
  m_bBarShown = false;
  viewport()->update();
}

void CKvqrView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  CKvqrDoc* doc = GetDocument();
  if (doc && !doc->m_bReadOnly) {
    // focusInEvent starts from this saved position until the following paint places the caret
    // properly.
    m_ptCaret = m_caret.topLeft();
    m_bCaretShown = false;
  }
  viewport()->update();
}

// Needs an attached document, which SetCurrentCell checks before calling.
void CKvqrView::PlaceCaretAt(const QRect& cell, const QPoint& point, bool bFromPoint) {
  CKvqrDoc* doc = GetDocument();
  CKvqrData& d = doc->m_qrData;
  const KvqrCaret caret = KvqrPlaceCaret(PaneState(), cell, point, bFromPoint);
  // Without a selection both ends collapse onto the caret. In text selection a point moves the end
  // and leaves the start: start 2 with the caret now at 7 selects 2 to 7.
  if (d.m_nSelMode == 0) d.m_nTextSelStart = d.m_nTextSelEnd = d.m_nCaretChar;
  else if (d.m_nSelMode == 1 && bFromPoint) d.m_nTextSelEnd = d.m_nCaretChar;
  doc->DropLapsedCaretFormat();
  if (doc->m_bReadOnly) {
    // A report that cannot be changed has no caret (one placed before it
    // became read-only goes).
    m_caret.moveTopLeft(CKvqrSheetGeometry::kCaretHidden);
    m_bCaretShown = false;
    // Leaves before the format bar is touched, so a read-only report does not refresh it.
    return;
  }
  RefreshFormatBar();
  SetCaret(cell, caret.rect);
}

void CKvqrView::SetCaret(const QRect& cell, const QRect& caret) {
  // Out of sight unless it lies in the cell and in the data area.
  const QRect data = m_geom.GetDataRect(false);
  const QPoint at = caret.topLeft();
  // The test uses logical coordinates, before ToClient, and looks at the caret's top-left corner
  // alone.
  const bool inSight = cell.contains(at) && data.contains(at);
  m_caret = QRect(inSight ? m_geom.ToClient(at) : CKvqrSheetGeometry::kCaretHidden, caret.size());
  m_bCaretShown = true;
}

void CKvqrView::FollowCurrentCell() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || doc->m_bReadOnly || !m_geom.HasCells()) return;
  const CKvqrData& d = doc->m_qrData;
  // The shared current cell may lie outside the table the geometry now has; with 5 columns, 0 to 4
  // pass and 5 does not.
  if (d.m_nCurCol < 0 || d.m_nCurRow < 0 || d.m_nCurCol >= m_geom.ColCount() || d.m_nCurRow >= m_geom.RowCount())
    return;
  const QRect cell = m_geom.GetCellRect(d.m_nCurCol, d.m_nCurRow);
  // Unlike PlaceCaretAt this leaves the selection ends and the format bar alone, since it runs
  // inside a paint.
  SetCaret(cell, KvqrPlaceCaret(PaneState(), cell, QPoint(), false).rect);
}

void CKvqrView::SetCurrentCell(int x, int y, bool bFromPoint, int mode) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !m_geom.HasCells()) return;
  CKvqrData& d = doc->m_qrData;
  QRect cell;
  if (bFromPoint) {
    const QPoint c = m_geom.CellAtPoint(QPoint(x, y));
    d.m_nCurCol = c.x();
    d.m_nCurRow = c.y();
  } else {
    // Indexes beyond the table go to its edge: with 5 columns, 9 becomes 4 and -1 becomes 0.
    d.m_nCurCol = qBound(0, x, m_geom.ColCount() - 1);
    d.m_nCurRow = qBound(0, y, m_geom.RowCount() - 1);
  }
  cell = m_geom.GetCellRect(d.m_nCurCol, d.m_nCurRow);
  // Every pane shows the shared current cell as it stands now: a character
  // typed into it shows in the other panes of a split window at once. The
  // old one is repainted plain by the same paint (modes 0 and 2).
  for (CKvViewBase* v : doc->GetViews())
    if (auto* pane = dynamic_cast<CKvqrView*>(v)) pane->viewport()->update();
  if (mode == 2) return;
  // The point means something just when bFromPoint is set; otherwise x and y are a column and a
  // row.
  PlaceCaretAt(cell, QPoint(x, y), bFromPoint);
  viewport()->update();
}

QVariant CKvqrView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle) return m_caret;
  return QAbstractScrollArea::inputMethodQuery(query);
}

// Searches back from the caret for an operator followed by a letter, then forward for the first
// name. In 100+SUM(A1) with the caret in A1, the search passes the opening bracket, stops at the
// plus and returns SUM.
QString CKvqrView::GetHelpKeyword() const {
  const CKvqrDoc* doc = GetDocument();
  if (!doc) return QString();
  const CKvqrData& d = doc->m_qrData;
  // An area selection has no single caret to search from.
  if (d.m_nSelMode == 2) return QString();
  QString text = CKvqrDoc::GetPlainText(doc->GetCellText(d.m_nCurCol, d.m_nCurRow, doc->m_nEditState));
  // Caret and selection are GBK widths of the text.
  int caret = KvqrCharsOfWidth(text, d.m_nCaretChar);
  if (d.m_nSelMode == 1) {
    const int lo = KvqrCharsOfWidth(text, qMin(d.m_nTextSelStart, d.m_nTextSelEnd));
    const int hi = KvqrCharsOfWidth(text, qMax(d.m_nTextSelStart, d.m_nTextSelEnd));
    text = text.mid(lo, hi - lo);
    // The caret must count from the start of the cut text: selection 2 to 5 with the caret at 5
    // gives 3.
    caret -= lo;
  }
  if (text.isEmpty()) return QString();
  auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  auto isOp = [](QChar c) { return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u')'; };
  // A caret behind the last character starts on that character; the empty text was ruled out
  // above, so the upper bound is at least 0.
  int i = qBound(0, caret, int(text.size()) - 1);
  int start = 0;
  for (; i >= 0; --i) {
    if (text[i] == u'#') return QStringLiteral("#");
    if (isOp(text[i]) && i + 1 < text.size() && isLetter(text[i + 1])) {
      start = i + 1;
      break;
    }
  }
  for (int j = start; j < text.size(); ++j) {
    const QChar c = text[j];
    if (c == u'#') return QStringLiteral("#");
    if (isLetter(c)) {
      // The name runs to the next operator or bracket and keeps its digits, so F12+3 gives F12.
      int e = j;
      while (e < text.size() && !QStringView(u"+-*/()").contains(text[e])) ++e;
      return text.mid(j, e - j);
    }
    // An operator or bracket before a letter ends the search without a keyword, as in 100+5.
    if (QStringView(u"+-*/()").contains(c)) return QString();
  }
  return QString();
}

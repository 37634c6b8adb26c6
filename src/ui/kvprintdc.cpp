/*
 * Measures a device and draws text, lines and rectangles on it in device units. A KvPageMetrics
 * comes from a printer, a paper image or a window; CKvPrintDC::Enter stores it and moves the
 * painter's origin to the page's corner, and drawing works from there until Leave restores the
 * painter. CKvPrintDoc owns the painter of a print job: StartDoc begins it and enters the page
 * painter, EndDoc and AbortDoc leave it before ending it. Measuring text needs just the device, so
 * it also works before a document starts.
 */
#include "ui/kvprintdc.h"

#include <QFile>
#include <QPaintDevice>
#include <QPrinter>

#include <cmath>

#include "util/textfuncs.h"

// ---- KvPageMetrics -------------------------------------------------------------

namespace {

// A device without unprintable margins: all of it is the page.
KvDeviceCaps WholeDeviceCaps(const QPaintDevice* device) {
  KvDeviceCaps caps;
  caps.horzRes = caps.physicalWidth = device->width();
  caps.vertRes = caps.physicalHeight = device->height();
  caps.horzSize = device->widthMM();
  caps.vertSize = device->heightMM();
  caps.logPixelsX = device->logicalDpiX();
  caps.logPixelsY = device->logicalDpiY();
  return caps;
}

}  // namespace

KvPageMetrics KvPageMetrics::OfPrinter(const QPrinter* printer) {
  KvPageMetrics m;
  m.caps = KvGetDeviceCaps(printer);
  // Full-page printers paint from the paper's edge; the origin of page code
  // is the printable area's corner.
  m.origin = QPoint(m.caps.physicalOffsetX, m.caps.physicalOffsetY);
  m.lineWidth = GetDeviceLineWidth(printer);
  return m;
}

KvPageMetrics KvPageMetrics::OfPaper(const QPaintDevice* device) {
  if (const auto* printer = dynamic_cast<const QPrinter*>(device)) return OfPrinter(printer);
  KvPageMetrics m;
  m.caps = WholeDeviceCaps(device);
  m.lineWidth = GetDeviceLineWidth(true, device->width(), device->widthMM());
  return m;
}

KvPageMetrics KvPageMetrics::OfScreen(const QPaintDevice* device) {
  KvPageMetrics m;
  m.caps = WholeDeviceCaps(device);
  m.lineWidth = 1;
  return m;
}

// ---- CKvPrintDC ----------------------------------------------------------------

CKvPrintDC::CKvPrintDC(QPainter* painter, const KvPageMetrics& metrics) : m_pDevice(painter->device()) {
  Enter(painter, metrics);
}

CKvPrintDC::CKvPrintDC(QPrinter* printer)
    : m_pPrinter(printer), m_pDevice(printer), m_metrics(KvPageMetrics::OfPrinter(printer)) {}

CKvPrintDC::~CKvPrintDC() { Leave(); }

void CKvPrintDC::Enter(QPainter* painter, const KvPageMetrics& metrics) {
  // A painter entered earlier is left first, so that its saved state is popped and each save has
  // its restore.
  Leave();
  m_metrics = metrics;
  m_pPainter = painter;
  if (!m_pDevice) m_pDevice = painter->device();
  m_fontMetrics.reset();
  m_pPainter->save();
  m_pPainter->translate(metrics.origin);
}

void CKvPrintDC::Leave() {
  if (!m_pPainter) return;
  // A painter that has already ended has no state to restore. The painter object itself must still
  // exist here, also when the destructor calls this.
  if (m_pPainter->isActive()) m_pPainter->restore();
  m_pPainter = nullptr;
}

bool CKvPrintDC::CanDraw() const { return m_pPainter && m_pPainter->isActive(); }

int CKvPrintDC::GetDeviceCaps(int index) const {
  const KvDeviceCaps& caps = m_metrics.caps;
  switch (index) {
    case HORZSIZE: return caps.horzSize;
    case VERTSIZE: return caps.vertSize;
    case HORZRES: return caps.horzRes;
    case VERTRES: return caps.vertRes;
    case LOGPIXELSX: return caps.logPixelsX;
    case LOGPIXELSY: return caps.logPixelsY;
    case PHYSICALWIDTH: return caps.physicalWidth;
    case PHYSICALHEIGHT: return caps.physicalHeight;
    case PHYSICALOFFSETX: return caps.physicalOffsetX;
    case PHYSICALOFFSETY: return caps.physicalOffsetY;
    default: return 0;
  }
}

double CKvPrintDC::PerTenthMmX() const {
  const KvDeviceCaps& caps = m_metrics.caps;
  // 4725 dots over 200 mm give 2.3625 dots per 0.1 mm, so ToDeviceX(100) is 236. An unknown width
  // gives 0, and lengths then convert to 0.
  return caps.horzSize > 0 ? caps.horzRes * 0.1 / caps.horzSize : 0.0;
}

double CKvPrintDC::PerTenthMmY() const {
  const KvDeviceCaps& caps = m_metrics.caps;
  return caps.vertSize > 0 ? caps.vertRes * 0.1 / caps.vertSize : 0.0;
}

QFont CKvPrintDC::SelectFont(const QFont& font) {
  QFont previous = m_font;
  m_font = font;
  m_fontMetrics.reset();
  return previous;
}

const QFontMetricsF& CKvPrintDC::FontMetrics() {
  // Built on first use after a font or painter change. The reference holds until the next
  // SelectFont or Enter, which drop the cached metrics.
  if (!m_fontMetrics) m_fontMetrics.emplace(m_font, m_pDevice);
  return *m_fontMetrics;
}

QSize CKvPrintDC::GetTextExtent(const QString& text) const {
  // Measures afresh, since a const method cannot fill the cache. Rounding up gives a text 100.2
  // wide 101 units, so it is not cut.
  const QFontMetricsF fm(m_font, m_pDevice);
  return QSize(int(std::ceil(fm.horizontalAdvance(text))), int(std::ceil(fm.ascent() + fm.descent())));
}

void CKvPrintDC::TextOut(int x, int y, const QString& text) {
  if (!CanDraw() || text.isEmpty()) return;
  // drawText takes the baseline, so the ascent is added to the cell's top.
  const double ascent = FontMetrics().ascent();
  m_pPainter->setFont(m_font);
  m_pPainter->setPen(m_textColour);
  m_pPainter->drawText(QPointF(x, y + ascent), text);
}

void CKvPrintDC::ExtTextOut(int x, int y, int align, const QRect& clip, const QString& text, bool opaque) {
  if (!CanDraw()) return;
  // Filled before the test for an empty text, so an empty cell is still cleared.
  if (opaque) m_pPainter->fillRect(clip, Qt::white);
  if (text.isEmpty() || clip.isEmpty()) return;
  const QFontMetricsF& fm = FontMetrics();
  const double width = fm.horizontalAdvance(text);
  // With x = 500 and a width of 120 the text starts at 380 for TA_RIGHT, at 440 for TA_CENTER and
  // at 500 otherwise.
  const double left = align == TA_RIGHT ? x - width : (align == TA_CENTER ? x - width / 2 : double(x));
  m_pPainter->setFont(m_font);
  m_pPainter->setPen(m_textColour);
  // Clipping costs a graphics state in the output: only a text that may
  // pass its rectangle is clipped.
  const bool fits = left >= clip.left() && left + width <= clip.right() + 1 && y >= clip.top() &&
                    y + fm.ascent() + fm.descent() <= clip.bottom() + 1;
  // QRect's right() and bottom() are the last units inside, hence the + 1 above: a rectangle from
  // 0, 100 wide, has right() 99 and still holds a text ending at 100.
  if (fits) {
    m_pPainter->drawText(QPointF(left, y + fm.ascent()), text);
    return;
  }
  m_pPainter->save();
  m_pPainter->setClipRect(clip, Qt::IntersectClip);
  m_pPainter->drawText(QPointF(left, y + fm.ascent()), text);
  m_pPainter->restore();
}

void CKvPrintDC::DrawLine(int x1, int y1, int x2, int y2) {
  if (!CanDraw()) return;
  m_pPainter->setPen(m_pen);
  m_pPainter->drawLine(x1, y1, x2, y2);
}

void CKvPrintDC::DrawRect(const QRect& rect) {
  if (!CanDraw()) return;
  m_pPainter->setPen(m_pen);
  m_pPainter->setBrush(Qt::NoBrush);
  m_pPainter->drawRect(rect);
}

void CKvPrintDC::FillRect(const QRect& rect, const QColor& colour) {
  if (!CanDraw()) return;
  m_pPainter->fillRect(rect, colour);
}

// ---- CKvPrintDoc ---------------------------------------------------------------

namespace {

QPrinter* ReadyForPrinting(QPrinter* printer) {
  printer->setFullPage(true);
  if (printer->outputFormat() == QPrinter::PdfFormat && printer->resolution() != KV_PDF_RESOLUTION)
    printer->setResolution(KV_PDF_RESOLUTION);
  return printer;
}

}  // namespace

// Members are built in declaration order, so the printer is already in full-page mode and at its
// resolution when m_dc measures it.
CKvPrintDoc::CKvPrintDoc(QPrinter* printer) : m_pPrinter(ReadyForPrinting(printer)), m_dc(printer) {}

CKvPrintDoc::~CKvPrintDoc() {
  if (m_bStarted) EndDoc();
}

bool CKvPrintDoc::StartDoc() {
  if (m_bStarted) return false;
  if (!m_painter.begin(m_pPrinter)) return false;
  m_dc.Enter(&m_painter, KvPageMetrics::OfPrinter(m_pPrinter));
  m_bStarted = true;
  m_nPages = 0;
  return true;
}

bool CKvPrintDoc::StartPage() {
  if (!m_bStarted) return false;
  // begin() has already opened the first page; a newPage() for it would put a blank sheet in
  // front.
  if (m_nPages++ == 0) return true;
  return m_pPrinter->newPage();
}

bool CKvPrintDoc::EndDoc() {
  if (!m_bStarted) return false;
  m_bStarted = false;
  // Leaving comes first, because the painter's state can be restored only while it is active.
  m_dc.Leave();
  return m_painter.end();
}

void CKvPrintDoc::AbortDoc() {
  if (!m_bStarted) return;
  m_bStarted = false;
  m_dc.Leave();
  const bool pdf = m_pPrinter->outputFormat() == QPrinter::PdfFormat;
  // A native job is aborted while the painter is still active, before end() would finish it as a
  // normal job. A PDF is ended first, which closes the file, and removed after.
  if (!pdf) m_pPrinter->abort();
  m_painter.end();
  if (pdf && !m_pPrinter->outputFileName().isEmpty()) QFile::remove(m_pPrinter->outputFileName());
}

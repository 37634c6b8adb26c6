#include "ui/kvprintdc.h"

#include <QFile>
#include <QPrinter>

#include <cmath>

CKvPrintDC::CKvPrintDC(QPrinter* printer) : m_pPrinter(printer), m_caps(KvGetDeviceCaps(printer)) {}

CKvPrintDC::~CKvPrintDC() {
  if (m_bStarted) EndDoc();
}

int CKvPrintDC::GetDeviceCaps(int index) const {
  switch (index) {
    case HORZSIZE: return m_caps.horzSize;
    case VERTSIZE: return m_caps.vertSize;
    case HORZRES: return m_caps.horzRes;
    case VERTRES: return m_caps.vertRes;
    case LOGPIXELSX: return m_caps.logPixelsX;
    case LOGPIXELSY: return m_caps.logPixelsY;
    case PHYSICALWIDTH: return m_caps.physicalWidth;
    case PHYSICALHEIGHT: return m_caps.physicalHeight;
    case PHYSICALOFFSETX: return m_caps.physicalOffsetX;
    case PHYSICALOFFSETY: return m_caps.physicalOffsetY;
    default: return 0;
  }
}

bool CKvPrintDC::StartDoc() {
  if (m_bStarted) return false;
  m_caps = KvGetDeviceCaps(m_pPrinter);
  if (!m_painter.begin(m_pPrinter)) return false;
  m_bStarted = true;
  m_nPages = 0;
  // Full-page printers paint from the paper's edge; the origin of print
  // code is the printable area's corner.
  m_painter.translate(m_caps.physicalOffsetX, m_caps.physicalOffsetY);
  return true;
}

bool CKvPrintDC::StartPage() {
  if (!m_bStarted) return false;
  if (m_nPages++ == 0) return true;
  return m_pPrinter->newPage();
}

bool CKvPrintDC::EndDoc() {
  if (!m_bStarted) return false;
  m_bStarted = false;
  return m_painter.end();
}

void CKvPrintDC::AbortDoc() {
  if (!m_bStarted) return;
  m_bStarted = false;
  const bool pdf = m_pPrinter->outputFormat() == QPrinter::PdfFormat;
  if (!pdf) m_pPrinter->abort();
  m_painter.end();
  if (pdf && !m_pPrinter->outputFileName().isEmpty()) QFile::remove(m_pPrinter->outputFileName());
}

double CKvPrintDC::PerTenthMmX() const {
  return m_caps.horzSize > 0 ? m_caps.horzRes * 0.1 / m_caps.horzSize : 0.0;
}

double CKvPrintDC::PerTenthMmY() const {
  return m_caps.vertSize > 0 ? m_caps.vertRes * 0.1 / m_caps.vertSize : 0.0;
}

QFont CKvPrintDC::SelectFont(const QFont& font) {
  QFont previous = m_font;
  m_font = font;
  m_metrics.reset();
  return previous;
}

QSize CKvPrintDC::GetTextExtent(const QString& text) const {
  const QFontMetricsF fm(m_font, m_pPrinter);
  return QSize(int(std::ceil(fm.horizontalAdvance(text))), int(std::ceil(fm.ascent() + fm.descent())));
}

void CKvPrintDC::TextOut(int x, int y, const QString& text) {
  if (!m_bStarted || text.isEmpty()) return;
  if (!m_metrics) m_metrics.emplace(m_font, m_pPrinter);
  m_painter.setFont(m_font);
  m_painter.setPen(m_textColour);
  m_painter.drawText(QPointF(x, y + m_metrics->ascent()), text);
}

void CKvPrintDC::ExtTextOut(int x, int y, int align, const QRect& clip, const QString& text, bool opaque) {
  if (!m_bStarted) return;
  if (opaque) m_painter.fillRect(clip, Qt::white);
  if (text.isEmpty() || clip.isEmpty()) return;
  if (!m_metrics) m_metrics.emplace(m_font, m_pPrinter);
  const double width = m_metrics->horizontalAdvance(text);
  const double left = align == TA_RIGHT ? x - width : (align == TA_CENTER ? x - width / 2 : double(x));
  m_painter.setFont(m_font);
  m_painter.setPen(m_textColour);
  // Clipping costs a graphics state in the output: only a text that may
  // pass its rectangle is clipped.
  const bool fits = left >= clip.left() && left + width <= clip.right() + 1 && y >= clip.top() &&
                    y + m_metrics->ascent() + m_metrics->descent() <= clip.bottom() + 1;
  if (fits) {
    m_painter.drawText(QPointF(left, y + m_metrics->ascent()), text);
    return;
  }
  m_painter.save();
  m_painter.setClipRect(clip, Qt::IntersectClip);
  m_painter.drawText(QPointF(left, y + m_metrics->ascent()), text);
  m_painter.restore();
}

void CKvPrintDC::DrawLine(int x1, int y1, int x2, int y2) {
  if (!m_bStarted) return;
  m_painter.setPen(m_pen);
  m_painter.drawLine(x1, y1, x2, y2);
}

void CKvPrintDC::DrawRect(const QRect& rect) {
  if (!m_bStarted) return;
  m_painter.setPen(m_pen);
  m_painter.setBrush(Qt::NoBrush);
  m_painter.drawRect(rect);
}

void CKvPrintDC::FillRect(const QRect& rect, const QColor& colour) {
  if (!m_bStarted) return;
  m_painter.fillRect(rect, colour);
}

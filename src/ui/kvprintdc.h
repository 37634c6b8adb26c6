#pragma once
// CKvPrintDC: the one page painter of the program. Every printing path draws
// through it, on a printer or into a PDF file alike.
//
// Print code keeps its lengths in 0.1 mm and converts them to device units
// only when it draws; the device capabilities (GetDeviceCaps) are those of
// the printer's page layout, so a PDF printed at its fixed 600 dpi gives the
// same device-unit arithmetic on every machine. The origin is the top-left
// corner of the printable area (the paper's edge on a PDF); text is placed by
// the top-left corner of its cell.
//
// Life of a document: StartDoc, then for each page StartPage ... EndPage,
// then EndDoc (or AbortDoc). Metrics and text extents may be asked before
// StartDoc.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QString>

#include <optional>

#include "ui/kvprinterpaper.h"
#include "util/kvlogfont.h"

class QPrinter;

class CKvPrintDC {
 public:
  // Indexes of GetDeviceCaps.
  enum {
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113,
  };

  // Draws on `printer` (not owned), configured before.
  explicit CKvPrintDC(QPrinter* printer);
  // Ends a document still open.
  ~CKvPrintDC();
  CKvPrintDC(const CKvPrintDC&) = delete;
  CKvPrintDC& operator=(const CKvPrintDC&) = delete;

  QPrinter* GetPrinter() const { return m_pPrinter; }
  int GetDeviceCaps(int index) const;
  const KvDeviceCaps& Caps() const { return m_caps; }

  // ---- Document and pages ----
  // Starts the document (the output file is created here); false when the
  // printer cannot start.
  bool StartDoc();
  // Starts the next page (the first one comes with the document).
  bool StartPage();
  bool EndPage() { return m_bStarted; }
  // Finishes the document; false when the output could not be written.
  bool EndDoc();
  // Abandons the document: nothing of it is printed (a PDF file half
  // written is removed).
  void AbortDoc();
  bool IsPrinting() const { return m_bStarted; }
  // Pages started so far.
  int GetPageCount() const { return m_nPages; }
  // The painter; drawing is possible between StartDoc and EndDoc.
  QPainter* GetPainter() { return &m_painter; }

  // ---- 0.1 mm and device units ----
  // Device units per 0.1 mm of the printable area (HORZRES / HORZSIZE / 10).
  double PerTenthMmX() const;
  double PerTenthMmY() const;
  // A length in 0.1 mm in device units, truncated toward zero.
  int ToDeviceX(int tenthMm) const { return int(tenthMm * PerTenthMmX()); }
  int ToDeviceY(int tenthMm) const { return int(tenthMm * PerTenthMmY()); }

  // ---- Drawing ----
  // Makes the font current; returns the one before.
  QFont SelectFont(const QFont& font);
  const QFont& GetFont() const { return m_font; }
  // Width and height (ascent + descent) of a text in the current font.
  QSize GetTextExtent(const QString& text) const;
  // Draws a text whose cell's top-left corner is at (x, y).
  void TextOut(int x, int y, const QString& text);
  // Horizontal text alignment of ExtTextOut: x is the text's left edge,
  // its right edge or its centre.
  enum { TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6 };
  // Draws a text with its cell's top at y, placed at x as `align` says, and
  // clipped to `clip`; with `opaque` the clip rectangle is first filled
  // with white (the paper).
  void ExtTextOut(int x, int y, int align, const QRect& clip, const QString& text, bool opaque = true);
  void SetTextColor(const QColor& colour) { m_textColour = colour; }
  // Lines and rectangles with the pen (black, one device unit by default).
  void SetPen(const QPen& pen) { m_pen = pen; }
  void DrawLine(int x1, int y1, int x2, int y2);
  void DrawRect(const QRect& rect);
  void FillRect(const QRect& rect, const QColor& colour);

 private:
  QPrinter* m_pPrinter;
  KvDeviceCaps m_caps;
  QPainter m_painter;
  QFont m_font;
  std::optional<QFontMetricsF> m_metrics;
  QColor m_textColour = Qt::black;
  QPen m_pen = QPen(Qt::black, 1);
  bool m_bStarted = false;
  int m_nPages = 0;
};

#pragma once
// CKvPrintDC: the one page painter of the program. Printing, a preview and
// the grid views draw a page through it, on a printer, into a PDF file, on
// an image or on a window alike; it knows nothing of print jobs.
//
// Page code keeps its lengths in 0.1 mm and converts them to device units
// only when it draws, with the measures of the device it draws on
// (KvPageMetrics): device units per 0.1 mm, where the page's origin lies on
// the device and how wide a thin line is. A PDF is printed at its fixed
// 600 dpi, so the device-unit arithmetic is the same on every machine. The
// origin is the top-left corner of the printable area (the paper's edge on
// a PDF or an image); text is placed by the top-left corner of its cell.
//
// CKvPrintDoc: the printer document around a painter on a QPrinter: StartDoc,
// then for each page StartPage ... EndPage, then EndDoc (or AbortDoc, which
// removes a PDF file half written).
//
// Drawing a page on an image of the paper:
//   QImage image(...);                     // dots per metre set: its size in mm is the paper's
//   QPainter painter(&image);
//   CKvPrintDC dc(&painter, KvPageMetrics::OfPaper(&image));
//   job.OnBeginPrinting(&dc, &info);       // the same calls as printing makes
//   job.OnPrint(&dc, &info);
// A preview draws the printed page itself, smaller: the printer's
// measures (KvPageMetrics::OfPrinter) on a painter scaled to its window.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

#include "ui/kvprinterpaper.h"
#include "util/kvlogfont.h"

class QPaintDevice;
class QPrinter;

// The measures of the device a page is drawn on.
struct KvPageMetrics {
  KvDeviceCaps caps;  // device units, the printable area in mm, dots per inch
  QPoint origin;      // device position of the page's origin
  int lineWidth = 1;  // a thin line in device units

  // A printer in full-page mode: the origin is the printable area's corner,
  // a line a quarter of a millimetre wide.
  static KvPageMetrics OfPrinter(const QPrinter* printer);
  // A device that stands for the whole paper (an image of the page, a
  // preview): its size in mm is the paper's, lines as on paper. A printer
  // is measured as a printer.
  static KvPageMetrics OfPaper(const QPaintDevice* device);
  // A window: the paper scale of its dots per mm, lines one pixel wide.
  static KvPageMetrics OfScreen(const QPaintDevice* device);
};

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

  // Draws through `painter` (active, not owned) with the measures of its
  // device; the painter's state is restored when the painter is left.
  CKvPrintDC(QPainter* painter, const KvPageMetrics& metrics);
  // The measures of `printer` (not owned); drawing starts once a document
  // on it has begun (CKvPrintDoc).
  explicit CKvPrintDC(QPrinter* printer);
  ~CKvPrintDC();
  CKvPrintDC(const CKvPrintDC&) = delete;
  CKvPrintDC& operator=(const CKvPrintDC&) = delete;

  // The printer drawn on; null on any other device.
  QPrinter* GetPrinter() const { return m_pPrinter; }
  int GetDeviceCaps(int index) const;
  const KvDeviceCaps& Caps() const { return m_metrics.caps; }
  const KvPageMetrics& Metrics() const { return m_metrics; }
  // The painter; null until one is there to draw with.
  QPainter* GetPainter() { return m_pPainter; }
  bool CanDraw() const;

  // ---- 0.1 mm and device units ----
  // Device units per 0.1 mm of the printable area (HORZRES / HORZSIZE / 10).
  double PerTenthMmX() const;
  double PerTenthMmY() const;
  // A length in 0.1 mm in device units, truncated toward zero.
  int ToDeviceX(int tenthMm) const { return int(tenthMm * PerTenthMmX()); }
  int ToDeviceY(int tenthMm) const { return int(tenthMm * PerTenthMmY()); }
  // A thin line (table rules, frames) in device units, at least 1.
  int LineWidth() const { return m_metrics.lineWidth; }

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
  friend class CKvPrintDoc;
  // Starts drawing through `painter` at the page's origin; Leave undoes it.
  void Enter(QPainter* painter, const KvPageMetrics& metrics);
  void Leave();
  const QFontMetricsF& FontMetrics();

  QPrinter* m_pPrinter = nullptr;
  QPaintDevice* m_pDevice = nullptr;  // what texts are measured for
  QPainter* m_pPainter = nullptr;
  KvPageMetrics m_metrics;
  QFont m_font;
  std::optional<QFontMetricsF> m_fontMetrics;
  QColor m_textColour = Qt::black;
  QPen m_pen = QPen(Qt::black, 1);
};

// A printer document: the painter on the printer, its pages and its end.
class CKvPrintDoc {
 public:
  // Prints on `printer` (not owned, configured before) in full-page mode; a
  // PDF is written at its fixed 600 dpi.
  explicit CKvPrintDoc(QPrinter* printer);
  // Ends a document still open.
  ~CKvPrintDoc();
  CKvPrintDoc(const CKvPrintDoc&) = delete;
  CKvPrintDoc& operator=(const CKvPrintDoc&) = delete;

  // The page painter on the printer; it measures before StartDoc and draws
  // between StartDoc and EndDoc.
  CKvPrintDC* DC() { return &m_dc; }
  QPrinter* GetPrinter() const { return m_pPrinter; }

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

 private:
  QPrinter* m_pPrinter;
  QPainter m_painter;
  CKvPrintDC m_dc;
  bool m_bStarted = false;
  int m_nPages = 0;
};

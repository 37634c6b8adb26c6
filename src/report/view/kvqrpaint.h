#pragma once
// Painting of a report sheet: the text engine that measures, hit-tests and
// draws a cell text with its format codes, and the one paint function of a
// pane (headers, cells with backgrounds, texts and border lines, the
// current cell). The window, printing, tests and the benchmark call the
// same functions with their own painter.
//
// Positions inside a cell text are character indexes of its visible form
// (format codes not counted); a character is never split.
#include <QColor>
#include <QList>
#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include "report/data/kvqrdata.h"
#include "util/kvlogfont.h"

class CKvqrDoc;
class CKvqrSheetGeometry;
class QPainter;

// Sizes of text runs. The default measures with the font made from the
// record; tests give a fake so that layouts do not depend on glyphs.
class CKvqrTextMeasurer {
 public:
  CKvqrTextMeasurer();
  virtual ~CKvqrTextMeasurer();
  CKvqrTextMeasurer(const CKvqrTextMeasurer&) = delete;
  CKvqrTextMeasurer& operator=(const CKvqrTextMeasurer&) = delete;
  // Width and height of one run in one font. The run is valid for the
  // call only.
  virtual QSize Extent(QStringView run, const KvLogFont& lf) const;
  // Height of the font (for a text with nothing shown).
  virtual int FontHeight(const KvLogFont& lf) const;
  // The distance from the bottom of a run to its baseline.
  virtual int Descent(const KvLogFont& lf) const;
  // Draws a run with its baseline at `baseline` in the painter's pen. The
  // painter's font is set only when it is not the run's already. A quick
  // small run (see QuickSmall) stays inside `smallClip` when it is given.
  void DrawRun(QPainter* painter, const QPoint& baseline, QStringView run, const KvLogFont& lf,
               const QRect* smallClip = nullptr) const;
  // The font drawn with.
  const QFont& Font(const KvLogFont& lf) const;

  // A sheet zoomed out shows many texts a few pixels high, each as costly
  // to shape and draw as a large one, while its glyphs are but a few
  // pixels. With quick small texts on, a run in a font at most
  // kSmallFontHeight pixels high (about the default font at half size
  // and below) is measured by its characters' advances and drawn glyph by
  // glyph, each put at its advance rounded to a pixel as an image of the
  // glyph (drawn once black on white, as the screen blends it) in the
  // pen's colour: the same glyphs in their places within a pixel, with
  // nothing to shape and nothing kept for the run. Off by default; a
  // printed block always shows its runs as shaped (see ExactTexts),
  // whatever measurer it is printed with.
  static constexpr int kSmallFontHeight = 7;
  void SetQuickSmallTexts(bool on) { m_bQuickSmall = on; }
  bool QuickSmall(const KvLogFont& lf) const;
  // Draws a quick small run in `color` (DrawRun in that pen); false, and
  // nothing drawn, for any other run.
  bool DrawQuickSmall(QPainter* painter, const QPoint& baseline, QStringView run, const KvLogFont& lf, QRgb color,
                      const QRect* smallClip = nullptr) const;

  // While one lives, the measurer measures and draws every run as shaped
  // (a page printed with the screen's measurer).
  class ExactTexts {
   public:
    explicit ExactTexts(const CKvqrTextMeasurer& m) : m_m(m) { ++m_m.m_nExact; }
    ~ExactTexts() { --m_m.m_nExact; }
    ExactTexts(const ExactTexts&) = delete;
    ExactTexts& operator=(const ExactTexts&) = delete;

   private:
    const CKvqrTextMeasurer& m_m;
  };

 private:
  bool Quick() const { return m_bQuickSmall && m_nExact == 0; }
  struct Cache;
  Cache* m_pCache;
  bool m_bQuickSmall = false;
  mutable int m_nExact = 0;
};

// The runs a measuring call of the text engine walked, for drawing them
// without walking the text again: where each run stands in the text (its
// page characters replaced), its font and colour, its distance from the
// origin without the gap blanks and the gap markers before it.
struct KvqrLaidText {
  struct Run {
    int start = 0;
    int length = 0;
    int x = 0;
    int gaps = 0;
    int descent = 0;
    KvLogFont font;
    QColor color;
  };
  QString text;
  QList<Run> runs;
};

// One call of the text engine.
struct KvqrTextJob {
  QString text;              // with format codes
  double zoom = 1.0;         // font heights are multiplied by it (truncated)
  bool draw = false;         // draw at `origin` (bottom-left of the text)
  QPoint origin;
  QRect clip;                // drawing stays inside
  int gapExtra = 0;          // blank drawn at every gap marker
  int firstChar = 0;         // characters before it are neither measured nor drawn
  int limit = -1;            // stop after this many characters (-1: none)
  bool hitTest = false;      // find the character under hitX
  int hitX = 0;
  bool cellSelected = false; // colours replaced by their partners
  int selStart = 0;          // a selected text range (empty: none)
  int selEnd = 0;
  QColor textColor;          // start colour (the palette's text colour)
  QColor bkColor;            // background of the text
  bool bkFilled = false;     // the clip already shows bkColor: only selected runs fill
  bool printing = false;     // page numbers are shown, colours never inverted
  int page = 0;
  int pages = 0;
  int lineWidth = 1;
  KvqrLaidText* laid = nullptr;  // measuring: the runs walked are kept here
};

struct KvqrTextResult {
  int width = 0;
  int height = 0;
  int index = 0;       // characters processed, or the character hit
  bool hit = false;
  QString plain;       // the processed text without codes
  KvLogFont font;      // the font in effect at the end
  QColor color;        // the text colour there (partner when selected)
};

// The text engine.
KvqrTextResult KvqrFormattedText(QPainter* painter, const KvqrTextJob& job, const CKvqrTextMeasurer& measurer);
// Draws the runs a measuring call kept, as the engine would draw the job
// with an origin, for a job whose clip shows its background already
// (bkFilled) and without a selected text range.
// Quick small runs stay inside `smallClip` when it is given.
void KvqrDrawLaidText(QPainter* painter, const KvqrTextJob& job, const KvqrLaidText& laid,
                      const CKvqrTextMeasurer& measurer, const QRect* smallClip = nullptr);

// The visible form of a cell text on the screen, as the engine walks it:
// without format codes and page characters. The caret, the text scroll
// and a text selection of the current cell are GBK byte widths of this
// form (a double-byte character counts two); the engine counts characters.
QString KvqrVisibleText(const QString& text);
// A GBK width of the visible form as the engine's character count (a
// width inside a character falls back to its start), and back.
int KvqrCharsOfWidth(const QString& visible, int width);
int KvqrWidthOfChars(const QString& visible, int chars);

// The default cell font at a zoom factor: the report tool's font with its
// height multiplied and truncated.
KvLogFont KvqrCellFont(double zoom);

// Everything a pane paint needs besides the painter.
struct KvqrPaneState {
  CKvqrDoc* doc = nullptr;  // its data's text scroll may move to keep the caret in sight
  const CKvqrSheetGeometry* geom = nullptr;
  const CKvqrTextMeasurer* measurer = nullptr;
  QPalette palette;
  bool hasFocus = false;    // only the pane with the focus shows the current cell
  bool dragging = false;    // a text selection is dragged in the current cell
};

// Paints one pane in client pixels: headers, then cells, then the area
// beyond the table. Only what is in sight is painted.
void KvqrPaintPane(QPainter& painter, const KvqrPaneState& state);
// The current cell drawn as current or plain (the frame and its text).
void KvqrDrawCurrentCell(QPainter& painter, const KvqrPaneState& state, bool bCurrent);

// A page being printed: the device position of every cell origin (column
// and row counts + 1 entries, counted from column and row 0 at the print
// zoom and printer scale), the zoom of the cell fonts, the printer's line
// width, the page's number and the page count, and the page rectangle
// that span texts are clipped to, in the painter's coordinates.
struct KvqrPrintPage {
  QList<int> colPos;
  QList<int> rowPos;
  double fontZoom = 1.0;
  int lineWidth = 1;
  int page = 0;
  int pages = 0;
  QRect pageRect;
};

// Prints the cells of a range (first column, first row, end column, end
// row; ends excluded) at their device origins, with the pane painter's
// texts and borders and never a selection's colours. Columns and rows of
// no size are skipped. The last column's right edges are drawn with
// closeRight, the last row's bottom edges with closeBottom. The state's
// geometry is not used. On a painter that scales the page down (a preview)
// every line keeps its place and is at least a dot of the device wide.
void KvqrPrintCellBlock(QPainter& painter, const KvqrPaneState& state, const KvqrPrintPage& page,
                        const KvqrRect& range, bool closeRight, bool closeBottom);

// Caret placement in the current cell (logical pixels): its rectangle, and
// the caret character found (hit test from `point` when bFromPoint).
struct KvqrCaret {
  QRect rect;
  int caretChar = 0;
};
KvqrCaret KvqrPlaceCaret(const KvqrPaneState& state, const QRect& cell, const QPoint& point, bool bFromPoint);

// One border line from p1 to p2 (a horizontal or vertical line; p2 not
// painted), both moved left and up by half the pen width: style 0 none,
// 2 three line widths, 3 dotted (3 on, 3 off), any other one line width.
void KvqrDrawBorderLine(QPainter& painter, QPoint p1, QPoint p2, int style, const QColor& color, int lineWidth);

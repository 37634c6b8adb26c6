#include "report/view/kvqrpaint.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QStaticText>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrsheetgeom.h"
#include "ui/kvfontdlg.h"
#include "ui/kvfonts.h"
#include "util/kvgbk.h"
#include "util/kvreporttool.h"
#include "util/textfuncs.h"

// ---- Measurer ---------------------------------------------------------------------

// Fonts and the extents of runs already measured: shaping a run costs far
// more than looking it up, and a sheet repeats its fonts and many texts.
struct CKvqrTextMeasurer::Cache {
  static constexpr int kMaxRuns = 100000;  // then the runs start afresh
  // A run measured, and laid out for drawing once it is drawn.
  struct Run {
    QSize size;
    QStaticText laid;
    bool prepared = false;
  };
  struct Entry {
    QFont font;
    QFontMetrics metrics{QFont()};
    int descent = 0;
    int ascent = 0;
    QHash<QString, Run> runs;
    QFont painterFont;  // what a painter holds after being given `font`
    bool painterFontSet = false;
    // A small font (see QuickSmall): its characters' advances and
    // coverage, and their images in the colours drawn.
    bool small = false;
    struct Glyph {
      qreal advance = 0;
      QRect box;  // where it covers, from its top left (its baseline `ascent` below)
      std::vector<uchar> coverage;  // box.width() a row
    };
    std::optional<QFontMetricsF> metricsF;
    int pad = 0;
    std::array<std::optional<Glyph>, 128> ascii;
    std::unordered_map<char32_t, Glyph> others;  // its glyphs stay where they are as it grows
    static constexpr size_t kMaxOthers = 4096;  // a bound for texts of many scripts
    // Each glyph's image in a colour drawn with.
    struct Painted {
      std::array<QImage, 128> ascii;
      QHash<char32_t, QImage> others;
    };
    QHash<QRgb, Painted> painted;
    QRgb lastPaintedColor = 0;
    Painted* lastPainted = nullptr;
    Painted& PaintedIn(QRgb color) {
      if (lastPainted && color == lastPaintedColor) return *lastPainted;
      if (painted.size() >= 64 && !painted.contains(color)) painted.clear();  // a bound for many colours
      lastPainted = &painted[color];
      lastPaintedColor = color;
      return *lastPainted;
    }
    // A glyph's image in a colour, made when first drawn in it.
    const QImage& ImageIn(Painted& in, char32_t c, const Glyph& g, QRgb color) {
      QImage& img = c < 128 ? in.ascii[c] : in.others[c];
      if (img.isNull()) img = ImageOf(g, color);
      return img;
    }
    static QImage ImageOf(const Glyph& g, QRgb color) {
      QImage img(g.box.size(), QImage::Format_ARGB32_Premultiplied);
      const int ca = qAlpha(color);
      for (int y = 0; y < g.box.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const uchar* from = g.coverage.data() + size_t(y) * g.box.width();
        for (int x = 0; x < g.box.width(); ++x)
          line[x] = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), (from[x] * ca + 127) / 255));
      }
      return img;
    }
    const Glyph& GlyphOf(char32_t c) {
      if (!metricsF) {
        metricsF.emplace(font);
        pad = 2;  // room all round for a glyph standing out of its line
      }
      if (c < 128 && ascii[c]) return *ascii[c];
      if (c >= 128) {
        const auto it = others.find(c);
        if (it != others.end()) return it->second;
      }
      const QString text = QString::fromUcs4(&c, 1);
      Glyph g;
      g.advance = metricsF->horizontalAdvance(text);
      // Drawn black on white, as a sheet draws it (with the blending a
      // glyph gets on a screen): what is not white is its coverage.
      QImage image(qCeil(g.advance) + 2 * pad, metrics.height() + 2 * pad, QImage::Format_RGB32);
      image.fill(Qt::white);
      {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(pad, pad + ascent), text);
      }
      std::vector<uchar> all(size_t(image.width()) * image.height());
      for (int y = 0; y < image.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          const uchar a = uchar(255 - (qRed(from[x]) + qGreen(from[x]) + qBlue(from[x]) + 1) / 3);
          all[size_t(y) * image.width() + x] = a;
          if (a) g.box |= QRect(x, y, 1, 1);
        }
      }
      for (int y = g.box.top(); y <= g.box.bottom(); ++y) {
        const uchar* from = all.data() + size_t(y) * image.width() + g.box.left();
        g.coverage.insert(g.coverage.end(), from, from + g.box.width());
      }
      g.box.translate(-pad, -pad);
      if (c < 128) return *(ascii[c] = std::move(g));
      return others.emplace(c, std::move(g)).first->second;
    }
    // Before a run's glyphs are looked up: the bound kept with room for
    // them all (none is dropped while a run holds it).
    void MakeRoomFor(QStringView run) {
      if (others.size() + size_t(run.size()) <= kMaxOthers) return;
      others.clear();
      for (Painted& in : painted) in.others.clear();
    }
    template <typename F>
    static void ForEachChar(QStringView run, F&& f) {
      for (qsizetype i = 0; i < run.size(); ++i) {
        char32_t c = run[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < run.size() && run[i + 1].isLowSurrogate()) {
          c = QChar::surrogateToUcs4(run[i].unicode(), run[i + 1].unicode());
          ++i;
        }
        f(c);
      }
    }
    // The width of a run as the sum of its characters' advances.
    int SmallWidth(QStringView run) {
      MakeRoomFor(run);
      qreal w = 0;
      ForEachChar(run, [&](char32_t c) { w += GlyphOf(c).advance; });
      return qRound(w);
    }
  };
  QList<QPair<KvLogFont, Entry*>> fonts;  // a sheet uses few
  KvLogFont lastLf;
  Entry* last = nullptr;
  int runCount = 0;
  ~Cache() {
    for (const auto& f : std::as_const(fonts)) delete f.second;
  }
  Entry& For(const KvLogFont& want) {
    if (last && want == lastLf) return *last;
    Entry* e = nullptr;
    for (const auto& f : std::as_const(fonts))
      if (f.first == want) {
        e = f.second;
        break;
      }
    if (!e) {
      if (fonts.size() >= 64) {  // a report of many fonts: start afresh
        for (const auto& f : std::as_const(fonts)) delete f.second;
        fonts.clear();
        runCount = 0;
      }
      e = new Entry;
      e->font = KvCreateFont(want);
      e->metrics = QFontMetrics(e->font);
      e->descent = e->metrics.descent();
      e->ascent = e->metrics.ascent();
      e->small = e->metrics.height() <= CKvqrTextMeasurer::kSmallFontHeight;
      fonts.append({want, e});
    }
    lastLf = want;
    last = e;
    return *e;
  }
  // The entry of a run, made (and measured) when it is new. The run is
  // looked up without copying it; past the bound every font starts afresh.
  Run& RunOf(Entry& e, QStringView run) {
    const auto it = e.runs.find(QString::fromRawData(run.data(), run.size()));
    if (it != e.runs.end()) return *it;
    if (++runCount > kMaxRuns) {
      for (const auto& f : std::as_const(fonts)) f.second->runs.clear();
      runCount = 1;
    }
    const QString owned(run.data(), run.size());
    Run r;
    r.size = QSize(e.metrics.horizontalAdvance(owned), e.metrics.height());
    return *e.runs.insert(owned, r);
  }
};

CKvqrTextMeasurer::CKvqrTextMeasurer() : m_pCache(new Cache) {}

CKvqrTextMeasurer::~CKvqrTextMeasurer() { delete m_pCache; }

QSize CKvqrTextMeasurer::Extent(QStringView run, const KvLogFont& lf) const {
  Cache::Entry& e = m_pCache->For(lf);
  if (Quick() && e.small) return {e.SmallWidth(run), e.metrics.height()};
  return m_pCache->RunOf(e, run).size;
}

bool CKvqrTextMeasurer::QuickSmall(const KvLogFont& lf) const { return Quick() && m_pCache->For(lf).small; }

int CKvqrTextMeasurer::FontHeight(const KvLogFont& lf) const { return m_pCache->For(lf).metrics.height(); }

bool CKvqrTextMeasurer::DrawQuickSmall(QPainter* painter, const QPoint& baseline, QStringView run,
                                       const KvLogFont& lf, QRgb color, const QRect* smallClip) const {
  if (!Quick()) return false;
  Cache::Entry& e = m_pCache->For(lf);
  if (!e.small) return false;
  // Glyph by glyph, each an image in the colour put at its advance
  // rounded to a pixel: nothing to shape, and nothing kept by run.
  e.MakeRoomFor(run);
  Cache::Entry::Painted& in = e.PaintedIn(color);
  const int left0 = baseline.x(), top0 = baseline.y() - e.ascent;
  qreal x = 0;
  Cache::Entry::ForEachChar(run, [&](char32_t c) {
    const Cache::Entry::Glyph& g = e.GlyphOf(c);
    const int left = qRound(x);
    x += g.advance;
    if (g.box.isEmpty()) return;
    const QImage& img = e.ImageIn(in, c, g, color);
    const QRect target = g.box.translated(left0 + left, top0);
    const QRect shown = smallClip ? target & *smallClip : target;
    if (shown == target) painter->drawImage(target.topLeft(), img);
    else if (!shown.isEmpty()) painter->drawImage(shown.topLeft(), img, shown.translated(-target.topLeft()));
  });
  return true;
}

void CKvqrTextMeasurer::DrawRun(QPainter* painter, const QPoint& baseline, QStringView run,
                                const KvLogFont& lf, const QRect* smallClip) const {
  if (DrawQuickSmall(painter, baseline, run, lf, painter->pen().color().rgba(), smallClip)) return;
  Cache::Entry& e = m_pCache->For(lf);
  Cache::Run& r = m_pCache->RunOf(e, run);
  if (!r.prepared) {
    r.laid.setText(run.toString());
    r.laid.setTextFormat(Qt::PlainText);
    r.laid.prepare(QTransform(), e.font);
    r.prepared = true;
  }
  // Setting a font costs a copy of it resolved for the device and a look
  // for its glyphs; most runs of a sheet come in the font before theirs.
  // Until the font was first set, a painter's own font (the application's
  // on the screen) could pass for a copy of the empty one kept.
  if (!e.painterFontSet || !painter->font().isCopyOf(e.painterFont)) {
    painter->setFont(e.font);
    e.painterFont = painter->font();
    e.painterFontSet = true;
  }
  painter->drawStaticText(QPoint(baseline.x(), baseline.y() - e.ascent), r.laid);
}

const QFont& CKvqrTextMeasurer::Font(const KvLogFont& lf) const {
  return m_pCache->For(lf).font;
}

int CKvqrTextMeasurer::Descent(const KvLogFont& lf) const { return m_pCache->For(lf).descent; }

namespace {

// A font height times the zoom factor, truncated; a height no font could
// have (from a damaged text) is held at a page's height.
int ZoomedHeight(double height, double zoom) {
  constexpr double kMaxHeight = 1 << 14;
  const double v = height * zoom;
  if (!(v == v)) return 0;
  return static_cast<int>(qBound(-kMaxHeight, v, kMaxHeight));
}

}  // namespace

KvLogFont KvqrCellFont(double zoom) {
  KvLogFont lf = CKvReportTool::DefaultLogFont();
  lf.lfHeight = ZoomedHeight(lf.lfHeight, zoom);
  return lf;
}

// ---- Text engine ------------------------------------------------------------------

namespace {

constexpr QChar kEsc(27);
constexpr QChar kFs(28);

QColor Partner(const QColor& c, bool printing) { return GetInverseColor(c, printing); }

// Applies the code at text[i] (an ESC); returns the characters it takes, 0
// when the text ends there, or 1 when only the ESC is skipped (an O, P or Q
// without its FS: the letter is then shown as text).
int ApplyCode(const QString& text, qsizetype i, double zoom, KvLogFont& lf, QColor& color, bool& gap) {
  if (i + 1 >= text.size()) return 0;
  const QChar letter = text[i + 1];
  const char16_t l = letter.unicode();
  if (l == 'O' || l == 'P' || l == 'Q') {
    const qsizetype fs = text.indexOf(kFs, i + 2);
    if (fs < 0) return 1;
    const QString value = text.mid(i + 2, fs - i - 2);
    if (!value.isEmpty()) {
      if (l == 'O') lf.lfFaceName = kvgbk::Left(value, 31);
      else if (l == 'P') lf.lfHeight = ZoomedHeight(value.toInt(), zoom);
      else color = KvColorOf(value.toUInt());
    }
    return static_cast<int>(fs + 1 - i);
  }
  switch (l) {
    case 'A': lf.lfItalic = 1; break;
    case 'B': lf.lfItalic = 0; break;
    case 'C': lf.lfUnderline = 1; break;
    case 'D': lf.lfUnderline = 0; break;
    case 'E': lf.lfStrikeOut = 1; break;
    case 'F': lf.lfStrikeOut = 0; break;
    case 'G': lf.lfWeight = 700; break;
    case 'H': lf.lfWeight = 400; break;
    case 'I': gap = true; break;
    default: break;
  }
  return 2;
}

// Page number and count when printing; nothing on the screen. Only page
// characters that stand as text are replaced: the codes are passed whole as
// ApplyCode takes them, so that an ESC before a page character stays the
// two-character code (of no effect) that the cleaning, the caret's
// positions and the formatting read there, and a code's value stays its own.
QString ReplacePageChars(const QString& text, bool printing, int page, int pages) {
  if (!text.contains(QChar(20)) && !text.contains(QChar(21))) return text;
  const qsizetype n = text.size();
  const qsizetype lastFs = text.lastIndexOf(kFs);  // one look for every O, P and Q
  QString out;
  out.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c == kEsc.unicode() && i + 1 < n) {
      const char16_t l = text[i + 1].unicode();
      qsizetype end = i + 2;
      if (l == 'O' || l == 'P' || l == 'Q') end = lastFs >= i + 2 ? text.indexOf(kFs, i + 2) + 1 : i + 1;
      out += QStringView(text).mid(i, end - i);
      i = end - 1;
    } else if (c == 20) {
      if (printing) out += QString::number(page);
    } else if (c == 21) {
      if (printing) out += QString::number(pages);
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

KvqrTextResult KvqrFormattedText(QPainter* painter, const KvqrTextJob& job, const CKvqrTextMeasurer& measurer) {
  KvqrTextResult res;
  const QString text = ReplacePageChars(job.text, job.printing, job.page, job.pages);
  const bool draw = job.draw && painter;
  KvLogFont lf = KvqrCellFont(job.zoom);
  QColor color = job.textColor;
  QRect clip = job.clip;
  int x = job.origin.x();
  if (draw && job.origin.x() > clip.left()) {
    const int lw = job.lineWidth;
    clip.adjust(-lw, -lw, 2 * lw, lw);
    if (!job.bkFilled) painter->fillRect(QRect(QPoint(clip.left(), clip.top()), QPoint(job.origin.x() - 1, clip.bottom())), job.bkColor);
  }
  const int selLo = qMin(job.selStart, job.selEnd);
  const int selHi = qMax(job.selStart, job.selEnd);
  const bool hasSel = selLo < selHi;
  int vis = 0;  // visible characters passed
  int gaps = 0;  // gap markers passed
  if (job.laid) {
    job.laid->text = text;
    job.laid->runs.clear();
  }
  bool shown = false;
  bool stop = job.limit == 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (!stop && i < n) {
    if (text[i] == kEsc) {
      bool gap = false;
      const int len = ApplyCode(text, i, job.zoom, lf, color, gap);
      if (len == 0) break;
      if (gap) ++gaps;
      if (gap && draw) {
        if (!job.bkFilled) painter->fillRect(QRect(x, clip.top(), job.gapExtra, clip.height()), job.bkColor);
        x += job.gapExtra;
      }
      i += len;
      if (len > 1) continue;
      // An O, P or Q without FS: the letter is text; fall through to a run
      // that starts at it.
    }
    qsizetype runEnd = text.indexOf(kEsc, i + 1);
    if (runEnd < 0) runEnd = n;
    while (!stop && i < runEnd) {
      qsizetype e = runEnd;
      if (job.hitTest) e = i + (text[i].isHighSurrogate() && i + 1 < runEnd ? 2 : 1);
      // Cut at the first shown character, the selection's ends and the limit.
      for (const int cut : {job.firstChar, hasSel ? selLo : -1, hasSel ? selHi : -1, job.limit}) {
        if (cut > vis && cut < vis + (e - i)) e = i + (cut - vis);
      }
      if (e < runEnd && text[e - 1].isHighSurrogate()) ++e;  // a pair stays whole
      const QStringView run = QStringView(text).mid(i, e - i);
      const int len = static_cast<int>(run.size());
      if (vis >= job.firstChar) {
        const QSize ext = measurer.Extent(run, lf);
        if (job.hitTest && job.hitX < res.width + ext.width()) {
          res.hit = true;
          res.index = vis;
          stop = true;
          break;
        }
        shown = true;
        const bool inSel = hasSel && vis >= selLo && vis < selHi;
        if (draw) {
          QColor fg = color;
          QColor bg = job.bkColor;
          if (job.cellSelected && !job.printing) fg = Partner(fg, false);
          if (inSel && !job.printing) {
            fg = Partner(fg, false);
            bg = Partner(bg, false);
          }
          if (!job.bkFilled || inSel) {
            const QRect box = QRect(x, clip.top(), ext.width(), clip.height()).intersected(clip);
            painter->fillRect(box, bg);
          }
          if (painter->pen().style() == Qt::NoPen || painter->pen().color() != fg) painter->setPen(fg);
          measurer.DrawRun(painter, QPoint(x, job.origin.y() - measurer.Descent(lf)), run, lf);
        } else if (job.laid) {
          job.laid->runs.append({static_cast<int>(i), len, res.width, gaps, measurer.Descent(lf), lf, color});
        }
        x += ext.width();
        res.width += ext.width();
        res.height = qMax(res.height, ext.height());
        if (!job.laid) res.plain += run;
      }
      vis += len;
      i = e;
      if (job.limit > 0 && vis >= job.limit) stop = true;
    }
  }
  if (draw && !job.bkFilled && x <= clip.right()) painter->fillRect(QRect(QPoint(x, clip.top()), clip.bottomRight()), job.bkColor);
  if (!shown) {
    res.width = 0;
    res.height = measurer.FontHeight(lf);
  }
  if (!res.hit) res.index = vis;
  res.font = lf;
  const bool endInSel = hasSel && res.index >= selLo && res.index < selHi;
  res.color = (job.cellSelected || endInSel) && !job.printing ? Partner(color, false) : color;
  return res;
}

void KvqrDrawLaidText(QPainter* painter, const KvqrTextJob& job, const KvqrLaidText& laid,
                      const CKvqrTextMeasurer& measurer, const QRect* smallClip) {
  const QStringView text(laid.text);
  for (const KvqrLaidText::Run& run : laid.runs) {
    const QColor fg = job.cellSelected && !job.printing ? Partner(run.color, false) : run.color;
    const QPoint baseline(job.origin.x() + run.x + run.gaps * job.gapExtra, job.origin.y() - run.descent);
    const QStringView shown = text.mid(run.start, run.length);
    // A quick small run takes its colour without the pen's.
    if (measurer.DrawQuickSmall(painter, baseline, shown, run.font, fg.rgba(), smallClip)) continue;
    if (painter->pen().style() == Qt::NoPen || painter->pen().color() != fg) painter->setPen(fg);
    measurer.DrawRun(painter, baseline, shown, run.font, smallClip);
  }
}

QString KvqrVisibleText(const QString& text) {
  const QString t = ReplacePageChars(text, false, 0, 0);
  if (!t.contains(kEsc)) return t;
  QString out;
  KvLogFont lf;
  QColor color;
  const qsizetype n = t.size();
  for (qsizetype i = 0; i < n;) {
    if (t[i] == kEsc) {
      bool gap = false;
      const int len = ApplyCode(t, i, 1.0, lf, color, gap);
      if (len == 0) break;
      i += len;
      if (len > 1) continue;
      if (i >= n) break;
    }
    out += t[i++];
  }
  return out;
}

int KvqrCharsOfWidth(const QString& visible, int width) {
  return width <= 0 ? 0 : static_cast<int>(kvgbk::IndexOfByte(visible, width));
}

int KvqrWidthOfChars(const QString& visible, int chars) {
  return chars <= 0 ? 0 : kvgbk::ByteOffsetOf(visible, chars);
}

// ---- Border lines -------------------------------------------------------------------

namespace {

// The width of a border line's pen (see KvqrDrawBorderLine).
int PenWidth(int style, int lineWidth) { return style == 2 ? 3 * lineWidth : lineWidth; }

// The rectangles that make a border line (see KvqrDrawBorderLine).
template <typename F>
void BorderLineRects(QPoint p1, QPoint p2, int style, int lineWidth, F&& rect) {
  if (style == 0) return;
  const int pw = PenWidth(style, lineWidth);
  p1 -= QPoint(pw / 2, pw / 2);
  p2 -= QPoint(pw / 2, pw / 2);
  const bool horizontal = p1.y() == p2.y();
  const int from = horizontal ? qMin(p1.x(), p2.x()) : qMin(p1.y(), p2.y());
  const int to = horizontal ? qMax(p1.x(), p2.x()) : qMax(p1.y(), p2.y());  // not painted
  const int step = style == 3 ? 3 : to - from;
  if (step <= 0) return;
  for (int a = from; a < to; a += style == 3 ? 2 * step : step) {
    const int len = qMin(step, to - a);
    rect(horizontal ? QRect(a, p1.y(), len, pw) : QRect(p1.x(), a, pw, len));
  }
}

// A dotted line of BorderLineRects as one stroke along its middle, its
// dots (three units on, three off) starting where the first rectangle would.
QLineF DottedStroke(QPoint p1, QPoint p2, int lineWidth) {
  p1 -= QPoint(lineWidth / 2, lineWidth / 2);
  p2 -= QPoint(lineWidth / 2, lineWidth / 2);
  const double mid = lineWidth / 2.0;
  if (p1.y() == p2.y()) return QLineF(qMin(p1.x(), p2.x()), p1.y() + mid, qMax(p1.x(), p2.x()), p1.y() + mid);
  return QLineF(p1.x() + mid, qMin(p1.y(), p2.y()), p1.x() + mid, qMax(p1.y(), p2.y()));
}

// A part of a line of a page drawn smaller than printed (a preview), in
// the dots of the device: every edge at its place on the page, rounded to
// a dot. Across the line (`acrossX`, `acrossY`) it is at least one dot, so
// that no line vanishes, and never thicker than its width there rounded
// up; along it a part keeps its ends, so that the parts of a line and the
// lines of a frame meet as they do on paper.
QRect DotsOf(const QTransform& toDots, const QRect& r, bool acrossX, bool acrossY) {
  const QRectF m = toDots.mapRect(QRectF(r));
  int x0 = qRound(m.left()), x1 = qRound(m.right()), y0 = qRound(m.top()), y1 = qRound(m.bottom());
  if (acrossX) x1 = qMax(x1, x0 + 1);
  if (acrossY) y1 = qMax(y1, y0 + 1);
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace

void KvqrDrawBorderLine(QPainter& painter, QPoint p1, QPoint p2, int style, const QColor& color, int lineWidth) {
  BorderLineRects(p1, p2, style, lineWidth, [&](const QRect& r) { painter.fillRect(r, color); });
}

// ---- Cells --------------------------------------------------------------------------

namespace {

struct CellFormat {
  KvColorRef bk = 0xFFFFFF;
  KvqrPair align;
  KvqrPair spanStart;
  KvqrPair spanEnd;
  int style[4] = {0, 0, 0, 0};  // left, top, right, bottom
  KvColorRef color[4] = {0, 0, 0, 0};
};

template <typename T>
T At(const QList<T>& list, qsizetype i, T fallback) {
  return i >= 0 && i < list.size() ? list[i] : fallback;
}

CellFormat FormatOf(const CKvqrData& d, int col, int row) {
  CellFormat f;
  const qsizetype cell = qsizetype(row) * d.m_nColNum + col;
  f.bk = At(d.m_arBkColor, cell, KvColorRef(0xFFFFFF));
  f.align = At(d.m_arAlign, cell, KvqrPair{});
  f.spanStart = At(d.m_arSpanStart, cell, KvqrPair{col, row});
  f.spanEnd = At(d.m_arSpanEnd, cell, KvqrPair{col, row});
  const int w = d.m_nColNum + 1;
  auto node = [&](int c, int r) { return qsizetype(r) * w + c; };
  const KvqrPair here = At(d.m_arLineStyle, node(col, row), KvqrPair{});
  const KvqrColorPair hereC = At(d.m_arLineColor, node(col, row), KvqrColorPair{});
  f.style[0] = here.first;
  f.style[1] = here.second;
  f.color[0] = hereC.first;
  f.color[1] = hereC.second;
  f.style[2] = At(d.m_arLineStyle, node(col + 1, row), KvqrPair{}).first;
  f.color[2] = At(d.m_arLineColor, node(col + 1, row), KvqrColorPair{}).first;
  f.style[3] = At(d.m_arLineStyle, node(col, row + 1), KvqrPair{}).second;
  f.color[3] = At(d.m_arLineColor, node(col, row + 1), KvqrColorPair{}).second;
  return f;
}

class PanePainter {
 public:
  PanePainter(QPainter& p, const KvqrPaneState& s, const KvqrPrintPage* pr = nullptr)
      : p(p), s(s), doc(*s.doc), d(s.doc->m_qrData), g(s.geom ? *s.geom : NoGeometry()), pr(pr),
        zoom(pr ? pr->fontZoom : d.m_nZoom * 0.01), lw(pr ? pr->lineWidth : 1) {}
  static const CKvqrSheetGeometry& NoGeometry() {
    static const CKvqrSheetGeometry none;
    return none;
  }
  // A printed page never shows a selection.
  bool Selected(int col, int row) const { return !pr && doc.IsCellSelected(col, row); }
  QPoint Origin(int col, int row) const {
    if (!pr) return g.GetCellOrigin(col, row);
    return {pr->colPos.value(qMax(0, col)), pr->rowPos.value(qMax(0, row))};
  }
  void PrintBlock(const KvqrRect& range, bool closeRight, bool closeBottom);

  void Paint();
  void DrawHeaders();
  void DrawHeaderCell(int col, int row, const QRect& r);
  void DrawCells();
  void DrawCellText(int col, int row, QRect r, const CellFormat& f, const QString& text);
  void DrawSpanText(int col, int row, QRect r, const QColor& bk, const CellFormat& f);
  void DrawCellBorders(int col, int row, const QRect& r, const CellFormat& f);
  void DrawCurrentCell(bool bCurrent);
  void RedrawNeighbourBorders(int col, int row, const CellFormat& f);
  KvqrTextJob Job(const QString& text, bool selected, const QColor& bk) const {
    KvqrTextJob j;
    j.text = text;
    j.zoom = zoom;
    j.cellSelected = selected;
    j.textColor = s.palette.color(QPalette::Text);
    j.bkColor = bk;
    j.lineWidth = lw;
    if (pr) {
      j.printing = true;
      j.page = pr->page;
      j.pages = pr->pages;
    }
    return j;
  }
  QColor Bk(const CellFormat& f, bool selected) const {
    const QColor c = KvColorOf(f.bk);
    return selected ? Partner(c, false) : c;
  }

  QPainter& p;
  const KvqrPaneState& s;
  CKvqrDoc& doc;
  CKvqrData& d;
  const CKvqrSheetGeometry& g;
  const KvqrPrintPage* pr;
  double zoom;
  int lw;
  // When printing: the page's last column and row whose right and bottom
  // edges are drawn (-1: none).
  int lastCol = -1;
  int lastRow = -1;
  // When printing, the border lines of a block by colour, filled after its
  // cells: one fill a colour instead of one a line keeps a page's output
  // small (lines only reach into cells drawn before theirs).
  QHash<QRgb, QList<QRect>> lines;
  QHash<QRgb, QList<QLineF>> dotted;  // stroked with a dash pattern: one stroke a line
  // When a page is drawn scaled (a preview): from the page to the device's
  // dots, where its lines are kept (see DotsOf).
  std::optional<QTransform> toDots;
  KvqrLaidText laid;  // the runs of the cell text being drawn, its buffers kept
  // The header labels' font, made once a paint.
  KvLogFont headerFont;
  std::optional<QFontMetrics> headerMetrics;
};

void PanePainter::Paint() {
  p.save();
  const QPoint scroll = g.ScrollPosition();
  p.translate(-scroll);
  DrawHeaders();
  DrawCells();
  p.restore();
}

void PanePainter::DrawHeaders() {
  const QSize full = g.FullHeaderSize();
  const QSize hdr = g.GetHeaderSize();
  const QPoint sp = g.ScrollPosition();
  const QSize client = g.ClientSize();
  if (g.GetPaneIndex() == 0) DrawHeaderCell(-1, -1, QRect(sp, full));
  if (hdr.height() > 0) {
    for (int c = g.FirstCol(); c < g.ColCount(); ++c) {
      const QRect r = g.GetCellRect(c, 0);
      if (r.left() > sp.x() + client.width()) break;
      DrawHeaderCell(c, -1, QRect(r.left(), sp.y(), r.width(), full.height()));
    }
  }
  if (hdr.width() > 0) {
    for (int row = g.FirstRow(); row < g.RowCount(); ++row) {
      const QRect r = g.GetCellRect(0, row);
      if (r.top() > sp.y() + client.height()) break;
      DrawHeaderCell(-1, row, QRect(sp.x(), r.top(), full.width(), r.height()));
    }
  }
}

void PanePainter::DrawHeaderCell(int col, int row, const QRect& r) {
  QColor face = s.palette.color(QPalette::Button);
  QColor text = s.palette.color(QPalette::Text);
  QColor light = s.palette.color(QPalette::Base);
  if (doc.IsCellSelected(col, row)) {
    face = Partner(face, false);
    text = Partner(text, false);
    light = Partner(light, false);
  }
  const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
  p.fillRect(QRect(L, T, 2, r.height()), light);
  p.fillRect(QRect(L, T, r.width(), 2), light);
  const QRect inner(QPoint(L + 2, T + 2), QPoint(R - 2, B - 2));
  p.fillRect(inner, face);
  if (col >= 0 || row >= 0) {
    const QString label = col >= 0 ? ColumnIndexToLetters(col) : QString::number(row + 1);
    if (!headerMetrics) {
      headerFont.lfFaceName = QStringLiteral("宋体");
      headerFont.lfHeight = d.m_nZoom * 20 / 100 - 4;
      headerFont.lfWeight = 600;
      headerFont.lfCharSet = 134;
      // Labels are measured with their font itself, whatever measures the
      // cell texts.
      headerMetrics.emplace(s.measurer->Font(headerFont));
    }
    const int tw = headerMetrics->horizontalAdvance(label);
    const int descent = headerMetrics->descent();
    const QPoint baseline((L + 2 + R - 1) / 2 - tw / 2, B - 1 - 3 - descent);
    // Clipping costs more than the label: only one that does not fit needs it.
    const bool fits = baseline.x() >= inner.left() && baseline.x() + tw <= inner.right() + 1 &&
                      baseline.y() + descent - headerMetrics->height() >= inner.top() &&
                      baseline.y() + descent <= inner.bottom() + 1;
    if (!fits) {
      p.save();
      p.setClipRect(inner);
    }
    if (p.pen().style() == Qt::NoPen || p.pen().color() != text) p.setPen(text);
    s.measurer->DrawRun(&p, baseline, label, headerFont);
    if (!fits) p.restore();
  }
  p.fillRect(QRect(L, B - 1, r.width(), 1), QColor(s.palette.color(QPalette::Text)));
  p.fillRect(QRect(R - 1, T, 1, r.height()), QColor(s.palette.color(QPalette::Text)));
}

void PanePainter::DrawCells() {
  const QPoint sp = g.ScrollPosition();
  const QSize client = g.ClientSize();
  const QColor window = s.palette.color(QPalette::Base);
  // The area beyond the table first, so that the last lines stay whole.
  const QPoint end = g.GetCellOrigin(g.ColCount(), g.RowCount());
  if (end.y() + 1 < sp.y() + client.height())
    p.fillRect(QRect(sp.x(), end.y() + 1, client.width(), sp.y() + client.height() - end.y() - 1), window);
  if (end.x() + 1 < sp.x() + client.width())
    p.fillRect(QRect(end.x() + 1, sp.y(), sp.x() + client.width() - end.x() - 1, client.height()), window);
  if (!g.HasCells()) return;
  const bool current = s.hasFocus;
  for (int row = g.FirstRow(); row < g.RowCount(); ++row) {
    if (g.GetCellOrigin(0, row).y() > sp.y() + client.height()) break;
    for (int col = g.FirstCol(); col < g.ColCount(); ++col) {
      const QRect r = g.GetCellRect(col, row);
      if (r.left() > sp.x() + client.width()) break;
      if (current && col == d.m_nCurCol && row == d.m_nCurRow) continue;
      const CellFormat f = FormatOf(d, col, row);
      DrawCellText(col, row, r, f, doc.GetCellDisplayText(col, row, true, true));
      DrawCellBorders(col, row, r, f);
    }
  }
  if (current) DrawCurrentCell(true);
}

void PanePainter::DrawCellText(int col, int row, QRect r, const CellFormat& f, const QString& text0) {
  if (col < 0 || row < 0) return;
  const bool selected = Selected(col, row);
  const QColor bk = Bk(f, selected);
  if (f.align.first >= 4 || f.align.second == 4) {
    DrawSpanText(col, row, r, bk, f);
    return;
  }
  if (f.style[0] == 2) r.setLeft(r.left() + 1);
  if (f.style[1] == 2) r.setTop(r.top() + 1);
  if (!pr || bk != Qt::white) p.fillRect(r, bk);  // paper is white already
  if (text0.isEmpty()) return;
  const QRect tr = r.adjusted(5 * lw, lw + 2, -5 * lw, -(lw + 2));
  QString text = text0;
  const int h = f.align.first;
  const int n = h == 3 ? CKvqrDoc::InsertGapMarkers(&text) : 0;
  KvqrTextJob job = Job(text, selected, bk);
  job.laid = &laid;  // measured once, drawn from what the measuring walked
  const KvqrTextResult m = KvqrFormattedText(nullptr, job, *s.measurer);
  job.laid = nullptr;
  const int L = tr.left(), T = tr.top(), W = tr.width(), H = tr.height(), B = T + H;
  int y = B;
  if (f.align.second == 0 && m.height < H) y = B - (H - m.height) / 2;
  else if (f.align.second == 2 && m.height < H) y = T + m.height;
  int x = L;
  if (m.width < W) {
    if (h == 1) x = L + W - m.width;
    else if (h == 2) x = L + (W - m.width) / 2;
    else if (h == 3) job.gapExtra = (W - m.width) / (n + 2), x = L + job.gapExtra;
  }
  job.draw = true;
  job.bkFilled = true;  // the cell's rectangle was just filled
  job.origin = QPoint(x, y);
  job.clip = tr;
  // Clipping costs more than the text: only a text that does not fit needs
  // it, and quick small runs are cut to the cell without it.
  const bool clipped = m.width > W || m.height > H;
  if (clipped && std::all_of(laid.runs.cbegin(), laid.runs.cend(),
                             [&](const KvqrLaidText::Run& run) { return s.measurer->QuickSmall(run.font); })) {
    KvqrDrawLaidText(&p, job, laid, *s.measurer, &r);
    return;
  }
  if (clipped) {
    p.save();
    p.setClipRect(r);
  }
  KvqrDrawLaidText(&p, job, laid, *s.measurer);
  if (clipped) p.restore();
}

void PanePainter::DrawSpanText(int col, int row, QRect r, const QColor& bk, const CellFormat& f) {
  const int hc = f.align.first, vc = f.align.second;
  if (hc >= 4 && col == f.spanStart.first && f.style[0] == 2) r.setLeft(r.left() + 1);
  if (vc == 4 && row == f.spanStart.second && f.style[1] == 2) r.setTop(r.top() + 1);
  // A span never reaches beyond the table (a damaged one would walk
  // millions of rows).
  const int lastC = qMax(0, d.m_nColNum - 1), lastR = qMax(0, d.m_nRowNum - 1);
  const int c0 = hc >= 4 ? qBound(0, f.spanStart.first, lastC) : col;
  const int c1 = hc >= 4 ? qBound(0, f.spanEnd.first, lastC) : col;
  const int r0 = vc >= 4 ? qBound(0, f.spanStart.second, lastR) : row;
  const int r1 = vc >= 4 ? qBound(0, f.spanEnd.second, lastR) : row;
  const QPoint o = Origin(c0, r0);
  const QRect span(o, QPoint(Origin(c1 + 1, 0).x() - 1, Origin(0, r1 + 1).y() - 1));
  const QRect paintRect = pr ? pr->pageRect : g.GetDataRect(false);
  const QRect clip = paintRect.intersected(r).intersected(span);
  if (clip.isEmpty()) return;
  p.fillRect(clip, bk);
  const QRect tr = span.adjusted(5 * lw, lw + 2, -5 * lw, -(lw + 2));
  const int L = tr.left(), T = tr.top(), W = tr.width(), H = tr.height(), R = L + W, B = T + H;
  const bool selected = Selected(col, row);
  auto xFor = [&](int tw, int n, int& extra) {
    extra = 0;
    switch (hc & 3) {
      case 1: return R - tw;
      case 2: return L + (R - tw - L) / 2;
      case 3: extra = (R - tw - L) / (n + 2); return L + extra;
      default: return L;
    }
  };
  p.save();
  p.setClipRect(clip);
  if (hc >= 4 && r1 - r0 <= 1) {
    QString text = doc.GetCellDisplayText(c0, vc >= 4 ? r0 : row, true, true);
    const int n = (hc & 3) == 3 ? CKvqrDoc::InsertGapMarkers(&text) : 0;
    KvqrTextJob job = Job(text, selected, bk);
    const KvqrTextResult m = KvqrFormattedText(nullptr, job, *s.measurer);
    int y = B;
    if ((vc == 0 || vc == 4) && m.height < H) y = B - (H - m.height) / 2;
    else if (vc == 2 && m.height < H) y = T + m.height;
    job.draw = true;
    job.bkFilled = true;  // the clipping rectangle was just filled
    job.origin = QPoint(xFor(m.width, n, job.gapExtra), y);
    job.clip = clip;
    KvqrFormattedText(&p, job, *s.measurer);
  } else {
    // Rows stacked and spread over the span's height.
    struct Line {
      QString text;
      int n, w, h;
    };
    QList<Line> lines;
    int total = 0;
    for (int rr = r0; rr <= r1; ++rr) {
      QString text = doc.GetCellDisplayText(hc >= 4 ? c0 : col, rr, true, true);
      const int n = (hc & 3) == 3 ? CKvqrDoc::InsertGapMarkers(&text) : 0;
      const KvqrTextResult m = KvqrFormattedText(nullptr, Job(text, selected, bk), *s.measurer);
      if (m.width <= 0) continue;
      lines.append({text, n, m.width, m.height});
      total += m.height;
    }
    if (!lines.isEmpty()) {
      const int gap = (H - total) / static_cast<int>(lines.size());
      int y = T;
      bool first = true;
      for (const Line& line : lines) {
        const QRect box = QRect(QPoint(L - 3, first ? y - 3 : y), QPoint(R + 3, clip.bottom())).intersected(clip);
        first = false;
        const int bottom = y + gap / 2 + line.h;
        if (!box.isEmpty()) {
          KvqrTextJob job = Job(line.text, selected, bk);
          job.draw = true;
          job.bkFilled = true;
          job.origin = QPoint(line.w < W ? xFor(line.w, line.n, job.gapExtra) : L, bottom);
          job.clip = box;
          KvqrFormattedText(&p, job, *s.measurer);
        }
        y = bottom + gap / 2;
      }
    }
  }
  p.restore();
}

void PanePainter::DrawCellBorders(int col, int row, const QRect& r, const CellFormat& f) {
  const int L = r.left(), T = r.top(), R = L + r.width(), B = T + r.height();
  const bool lastCol = pr ? col == this->lastCol : col == g.ColCount() - 1;
  const bool lastRow = pr ? row == this->lastRow : row == g.RowCount() - 1;
  const QColor window = s.palette.color(QPalette::Base);
  // A page is drawn once: no thick line of an earlier paint to remove.
  if (pr) {
  } else if (lastRow) {
    p.fillRect(QRect(QPoint(L, B), QPoint(R + 2, B + 2)), window);
  } else if (lastCol) {
    p.fillRect(QRect(QPoint(R, T), QPoint(R + 2, B - 1)), window);
  }
  const bool selected = Selected(col, row);
  auto colorOf = [&](int edge) {
    const QColor c = KvColorOf(f.color[edge]);
    return selected ? Partner(c, false) : c;
  };
  auto line = [&](QPoint a, QPoint b, int edge, bool thin) {
    int style = f.style[edge];
    if (thin && style == 2) style = 1;
    const QColor c = colorOf(edge);
    if (pr && style == 3) {
      const QLineF stroke = DottedStroke(a, b, lw);
      if (stroke.length() > 0) dotted[c.rgb()].append(toDots ? toDots->map(stroke) : stroke);
    } else if (pr) {
      QList<QRect>& batch = lines[c.rgb()];
      const bool horizontal = a.y() == b.y();
      BorderLineRects(a, b, style, lw, [&](const QRect& r) {
        batch.append(toDots ? DotsOf(*toDots, r, !horizontal, horizontal) : r);
      });
    } else {
      KvqrDrawBorderLine(p, a, b, style, c, lw);
    }
  };
  // On the screen the pane's first column and row keep thin lines; a page
  // draws every line as it is.
  if (!(f.align.first >= 4 && col != f.spanStart.first)) line({L, T}, {L, B}, 0, !pr && col == g.FirstCol());
  if (!(f.align.second == 4 && row != f.spanStart.second)) line({L, T}, {R, T}, 1, !pr && row == g.FirstRow());
  // The right and bottom edges of the last cell both end at its corner,
  // where no line goes on: each reaches the other's near side and the
  // square where they cross is filled, so that a frame is closed there as
  // at its other corners.
  const auto solid = [](int style) { return style != 0 && style != 3; };
  const bool corner = lastCol && lastRow && solid(f.style[2]) && solid(f.style[3]);
  const int wr = PenWidth(f.style[2], lw), wb = PenWidth(f.style[3], lw);
  if (lastCol) line({R, T}, {R, corner ? B + qMax(0, wr / 2 - wb / 2) : B}, 2, false);
  if (lastRow) line({L, B}, {corner ? R + qMax(0, wb / 2 - wr / 2) : R, B}, 3, false);
  if (corner) {
    const QRect square(R - wr / 2, B - wb / 2, wr, wb);
    const QColor c = colorOf(3);
    if (!pr) p.fillRect(square, c);
    else lines[c.rgb()].append(toDots ? DotsOf(*toDots, square, true, true) : square);
  }
}

void PanePainter::RedrawNeighbourBorders(int col, int row, const CellFormat& f) {
  const int c0 = qMax(0, qMin(col, f.spanStart.first)), r0 = qMax(0, qMin(row, f.spanStart.second));
  const int c1 = qMin(g.ColCount() - 1, qMax(col, qMin(f.spanEnd.first, g.ColCount())) + 1);
  const int r1 = qMin(g.RowCount() - 1, qMax(row, qMin(f.spanEnd.second, g.RowCount())) + 1);
  for (int rr = qMax(r0, g.FirstRow()); rr <= r1; ++rr) {
    for (int cc = qMax(c0, g.FirstCol()); cc <= c1; ++cc) {
      if (rr != r0 && rr != r1 && cc != c0 && cc != c1) continue;
      DrawCellBorders(cc, rr, g.GetCellRect(cc, rr), FormatOf(d, cc, rr));
    }
  }
}

void PanePainter::DrawCurrentCell(bool bCurrent) {
  const int col = d.m_nCurCol, row = d.m_nCurRow;
  if (!g.HasCells() || col < g.FirstCol() || row < g.FirstRow() || col >= g.ColCount() || row >= g.RowCount()) return;
  const QRect r = g.GetCellRect(col, row);
  const CellFormat f = FormatOf(d, col, row);
  const bool selected = doc.IsCellSelected(col, row);
  QColor frame = s.palette.color(bCurrent ? QPalette::Highlight : QPalette::Base);
  if (selected) frame = Partner(frame, false);
  const QRect frameRect = r.adjusted(2, 2, -3, -3);
  if (!bCurrent) {
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(frameRect);
    const bool span = f.align.first >= 4 || f.align.second == 4;
    DrawCellText(col, row, span ? g.GetDataRect(false) : r, f, doc.GetCellDisplayText(col, row, true, true));
    RedrawNeighbourBorders(col, row, f);
    return;
  }
  const QColor bk = Bk(f, selected);
  if (!s.dragging) {
    p.fillRect(QRect(r.left(), r.top(), r.width(), 2), bk);
    p.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), bk);
    p.fillRect(QRect(r.left(), r.top(), 2, r.height()), bk);
    p.fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), bk);
  }
  DrawCellBorders(col, row, r, f);
  p.setPen(frame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(frameRect);
  const QRect area = r.adjusted(3, 3, -3, -3);
  if (area.isEmpty()) return;
  const QString text = doc.GetCurrentCellText(col, row);
  if (text.isEmpty()) {
    p.fillRect(area, bk);
    return;
  }
  KvqrTextJob job = Job(text, selected, bk);
  // The data's positions are GBK widths; the engine counts characters.
  const QString visible = KvqrVisibleText(text);
  if (d.m_nSelMode == 1) {
    job.selStart = KvqrCharsOfWidth(visible, d.m_nTextSelStart);
    job.selEnd = KvqrCharsOfWidth(visible, d.m_nTextSelEnd);
  }
  if (d.m_nTextScroll > d.m_nCaretChar) d.m_nTextScroll = 0;
  const int caretChars = KvqrCharsOfWidth(visible, d.m_nCaretChar);
  int scrollChars = KvqrCharsOfWidth(visible, d.m_nTextScroll);
  KvqrTextJob measure = job;
  measure.firstChar = scrollChars;
  measure.limit = caretChars;
  const int w = caretChars > scrollChars ? KvqrFormattedText(nullptr, measure, *s.measurer).width : 0;
  if (w >= area.width()) {
    KvqrTextJob hit = job;
    hit.firstChar = scrollChars;
    hit.hitTest = true;
    hit.hitX = w - area.width();
    scrollChars = KvqrFormattedText(nullptr, hit, *s.measurer).index;
    if (scrollChars < caretChars) ++scrollChars;
    d.m_nTextScroll = KvqrWidthOfChars(visible, scrollChars);
  }
  job.firstChar = scrollChars;
  job.draw = true;
  job.origin = QPoint(area.left(), area.top() + area.height());
  job.clip = area;
  p.save();
  p.setClipRect(area);
  KvqrFormattedText(&p, job, *s.measurer);
  p.restore();
}

void PanePainter::PrintBlock(const KvqrRect& range, bool closeRight, bool closeBottom) {
  lastCol = closeRight ? range.right - 1 : -1;
  lastRow = closeBottom ? range.bottom - 1 : -1;
  const QTransform toDevice = p.combinedTransform();
  if (toDevice.isScaling()) toDots = toDevice;
  for (int row = range.top; row < range.bottom; ++row) {
    const int y = Origin(0, row).y(), h = Origin(0, row + 1).y() - y;
    if (h <= 0) continue;
    for (int col = range.left; col < range.right; ++col) {
      const int x = Origin(col, 0).x(), w = Origin(col + 1, 0).x() - x;
      if (w <= 0) continue;
      const QRect r(x, y, w, h);
      const CellFormat f = FormatOf(d, col, row);
      DrawCellText(col, row, r, f, doc.GetCellDisplayText(col, row, true, true));
      DrawCellBorders(col, row, r, f);
    }
  }
  p.save();
  // Lines kept in the device's dots are drawn there; a dotted one is at
  // least a dot wide, its dots at least a dot long.
  int penWidth = lw;
  double dot = 3.0;  // three device units on, three off
  if (toDots) {
    const double scale = qMin(qAbs(toDots->m11()), qAbs(toDots->m22()));
    penWidth = qMax(1, qCeil(lw * scale));
    dot = qMax(1.0, dot * scale);
    p.resetTransform();
  }
  p.setPen(Qt::NoPen);
  for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
    p.setBrush(QColor::fromRgb(it.key()));
    p.drawRects(it.value().constData(), int(it.value().size()));
  }
  p.setBrush(Qt::NoBrush);
  for (auto it = dotted.cbegin(); it != dotted.cend(); ++it) {
    QPen pen(QColor::fromRgb(it.key()), penWidth, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({dot / penWidth, dot / penWidth});  // in pen widths
    p.setPen(pen);
    p.drawLines(it.value().constData(), int(it.value().size()));
  }
  p.restore();
  lines.clear();
  dotted.clear();
}

}  // namespace

void KvqrPrintCellBlock(QPainter& painter, const KvqrPaneState& state, const KvqrPrintPage& page,
                        const KvqrRect& range, bool closeRight, bool closeBottom) {
  if (!state.doc || !state.measurer) return;
  const CKvqrTextMeasurer::ExactTexts exact(*state.measurer);  // paper shows every glyph as shaped
  PanePainter(painter, state, &page).PrintBlock(range, closeRight, closeBottom);
}

void KvqrPaintPane(QPainter& painter, const KvqrPaneState& state) {
  PanePainter(painter, state).Paint();
}

void KvqrDrawCurrentCell(QPainter& painter, const KvqrPaneState& state, bool bCurrent) {
  PanePainter pp(painter, state);
  painter.save();
  painter.translate(-state.geom->ScrollPosition());
  pp.DrawCurrentCell(bCurrent);
  painter.restore();
}

KvqrCaret KvqrPlaceCaret(const KvqrPaneState& state, const QRect& cell, const QPoint& point, bool bFromPoint) {
  CKvqrDoc& doc = *state.doc;
  CKvqrData& d = doc.m_qrData;
  KvqrTextJob job;
  job.text = doc.GetCellText(d.m_nCurCol, d.m_nCurRow, doc.m_nEditState);
  job.zoom = d.m_nZoom * 0.01;
  job.textColor = state.palette.color(QPalette::Text);
  const int h = KvqrFormattedText(nullptr, job, *state.measurer).height;
  // The data's positions are GBK widths; the engine counts characters.
  const QString visible = KvqrVisibleText(job.text);
  job.firstChar = KvqrCharsOfWidth(visible, d.m_nTextScroll);
  if (bFromPoint) {
    job.hitTest = true;
    job.hitX = point.x() - cell.left() - 3;
  } else {
    job.limit = KvqrCharsOfWidth(visible, d.m_nCaretChar);
  }
  const KvqrTextResult m = KvqrFormattedText(nullptr, job, *state.measurer);
  doc.m_lfCaret = m.font;
  doc.m_crCaret = KvColorRefOf(m.color);
  d.m_nCaretChar = KvqrWidthOfChars(visible, m.index);
  KvqrCaret caret;
  caret.caretChar = d.m_nCaretChar;
  const int top = cell.top() + cell.height() - h - 3;
  caret.rect = QRect(cell.left() + m.width + 3, top, h / 15 + 1, h);
  return caret;
}

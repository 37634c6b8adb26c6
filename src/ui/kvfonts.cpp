#include "ui/kvfonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cmath>

void KvSetFontSubstitutions() {
  QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"));
  QFont::insertSubstitution(QStringLiteral("黑体"), QStringLiteral("Noto Sans CJK SC"));
  QFont::insertSubstitution(QStringLiteral("楷体_GB2312"), QStringLiteral("AR PL UKai CN"));
  QFont::insertSubstitution(QStringLiteral("仿宋_GB2312"), QStringLiteral("AR PL UMing CN"));
}

namespace {

// Cell height (ascent + descent) per pixel of em height of a face; the
// fonts of a print job are made again and again from the same few faces.
double CellPerEm(const QFont& font) {
  static QHash<QString, double> ratios;
  const QString key = font.family() + QLatin1Char('|') + QString::number(font.weight()) +
                      (font.italic() ? QLatin1String("|i") : QLatin1String("|n"));
  auto it = ratios.constFind(key);
  if (it != ratios.constEnd()) return *it;
  QFont probe(font);
  probe.setPixelSize(1000);
  const QFontMetricsF fm(probe);
  double ratio = (fm.ascent() + fm.descent()) / 1000.0;
  if (!(ratio > 0.1 && ratio < 10)) ratio = 1.0;
  ratios.insert(key, ratio);
  return ratio;
}

}  // namespace

QFont KvCreateFont(const KvLogFont& lf) {
  // Grids and sheets ask for the same few fonts for every cell they paint:
  // the fonts made last are handed out again, copies of one font, which
  // also keep the glyphs Qt found for it.
  // Kept for the whole run and never destroyed: a font must not outlive
  // the application object.
  struct Made {
    KvLogFont lf;
    QFont font;
  };
  static QMutex lock;
  static QList<Made>* made = new QList<Made>;
  const QMutexLocker locker(&lock);
  for (const Made& m : std::as_const(*made))
    if (m.lf == lf) return m.font;
  QFont font(lf.lfFaceName);
  if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight, 1, 1000)));
  font.setItalic((lf.lfItalic & 0xFF) != 0);
  font.setUnderline((lf.lfUnderline & 0xFF) != 0);
  font.setStrikeOut((lf.lfStrikeOut & 0xFF) != 0);
  if (lf.lfHeight < 0) {
    font.setPixelSize(-lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    font.setPixelSize(std::max(1, int(std::lround(lf.lfHeight / CellPerEm(font)))));
  }
  if (made->size() >= 16) made->removeFirst();
  made->append({lf, font});
  return font;
}

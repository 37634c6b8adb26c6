/*
 * Turns template measurements into integer device coordinates and holds the results for one paint.
 * The free functions keep no state: callers pass in widths, margins and a text-measuring function.
 * The cache takes its values in one Fill, and its getters answer from them until Clear.
 */
#include "forms/kvtemplatelayout.h"

#include <algorithm>

QList<int> KvPrintColumnPositions(const QList<int>& widths, int charW, int left, int right, int pageWidth) {
  const int n = static_cast<int>(widths.size());
  QList<int> x(n + 1, 0);
  const int avail = pageWidth - left - right;
  int total = 1;
  for (int w : widths) total += w + 1;
  x[0] = left + charW;
  double carry = 0;
  // Widths {2,2}, charW 10 and 130 units between margins give total 7 and an exact share of 55.7
  // per column. The first steps 50 and carries 5.7; the second brings the carry to 11.4, so it
  // steps 60 and keeps 1.4.
  for (int i = 0; i < n; ++i) {
    const double exact = double(widths[i] + 1) * avail / total;
    int step = charW > 0 ? charW * int(exact / charW) : 0;
    carry += exact - step;
    if (charW > 0 && carry > charW) {
      carry -= charW;
      step += charW;
    }
    x[i + 1] = x[i] + step;
  }
  // Overwrites the last computed start, so what is left of the carry widens the final column.
  x[n] = left + avail;
  return x;
}

int KvPerMilleX(int left, int right, int pageWidth, int perMille) {
  return left + int(double(pageWidth - left - right) * perMille / 1000);
}

QStringList KvSplitBlockText(const QString& text) {
  QString marked = text;
  // Doubled backslashes are parked as newlines first, so the split sees only the breaking ones:
  // a\b\\c becomes "a" and "b\c".
  marked.replace(QStringLiteral("\\\\"), QStringLiteral("\n"));
  QStringList lines = marked.split(u'\\');
  for (QString& line : lines) line.replace(u'\n', u'\\');
  return lines;
}

QList<KvBlockLine> KvLayoutBlockText(const QString& text, int left, int top, int right, int bottom,
                                     int lineHeight, const QString& alignment,
                                     const std::function<int(const QString&)>& widthOf) {
  const QStringList lines = KvSplitBlockText(text);
  const int k = static_cast<int>(lines.size());
  int pad = 0;
  // A split yields at least one line, so k is never 0. Two lines of 20 in a box of 100 get pad 15
  // and bands of 50; in a box too low, pad stays 0 and lines run past the bottom.
  if (bottom - top >= k * lineHeight) pad = (bottom - top - k * lineHeight) / (2 * k);
  QList<KvBlockLine> out;
  for (int i = 0; i < k; ++i) {
    KvBlockLine line;
    line.text = lines[i];
    line.bandHeight = lineHeight + 2 * pad;
    line.bandTop = top + i * line.bandHeight;
    line.y = line.bandTop + pad;
    const int w = widthOf(line.text);
    const int spare = (right - left) - w;
    if (spare < 5)
      line.x = left;
    else if (alignment == QLatin1String("MID"))
      line.x = left + spare / 2;
    else if (alignment == QLatin1String("LEFT"))
      line.x = left + 2;
    else
      line.x = right - w - 2;
    out.append(line);
  }
  return out;
}

int KvAlignInCell(int innerLeft, int innerRight, int textWidth, const QString& alignment) {
  if (alignment == QLatin1String("MID")) return innerLeft + (innerRight - textWidth - innerLeft) / 2;
  if (alignment == QLatin1String("RIGHT")) return innerRight - textWidth;
  return innerLeft;
}

// ---- CKvTemplateLayoutCache --------------------------------------------------------

void CKvTemplateLayoutCache::Fill(const Input& in) {
  m_bPrinting = in.printing;
  m_nRowsPerPage = in.rowsPerPage;
  std::copy(std::begin(in.charWidth), std::end(in.charWidth), std::begin(m_nCharWidth));
  m_columnX = in.columnX;
  m_nTextTop = in.textTop;
  m_nRowPitch = in.rowPitch;
  m_nFirstRow = in.firstRow;
}

void CKvTemplateLayoutCache::Clear() { *this = CKvTemplateLayoutCache(); }

int CKvTemplateLayoutCache::CharWidth(const QString& area) const {
  if (area == QLatin1String("TOPIC")) return m_nCharWidth[0];
  if (area == QLatin1String("HEAD")) return m_nCharWidth[1];
  if (area == QLatin1String("TEXT") || area == QLatin1String("FORMHEAD") || area == QLatin1String("FORMFOOT"))
    return m_nCharWidth[2];
  return m_nCharWidth[3];
}

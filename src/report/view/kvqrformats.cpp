// Alignment and spans, number formats, border lines and backgrounds of the
// selected cells, and the commands of the sheet that change them; the
// report's password command shares their enabling rule.
#include <QtGlobal>

#include "report/data/qrpassword.h"
#include "report/view/kvqraligndlg.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrnumfmtdlg.h"
#include "report/view/kvqrview.h"

namespace {

// What a cell or node holds when its array ends before it.
constexpr KvqrPair kNoAlign{0, 0};
// The format lists may be shorter than the table, and a cell or node past a list's end counts as
// holding its default. Readers and writers must share these values, or growing a list would change
// how untouched cells look.
constexpr KvqrPair kNoSpan{0, 0};
constexpr KvqrPair kDefaultNumFormat{2, 2};
constexpr KvqrPair kDefaultLineStyle{1, 1};
constexpr KvqrColorPair kDefaultLineColor{0xC0C0C0, 0xC0C0C0};
constexpr KvColorRef kDefaultBack = 0xFFFFFF;

// Reads without growing the list, so the const queries can ask for a cell or node the list does
// not reach yet.
template <typename T>
T ValueAt(const QList<T>& list, qsizetype i, T fallback) {
  return i >= 0 && i < list.size() ? list[i] : fallback;
}

// The entry i, the list grown with `fill` first when it ends before it.
template <typename T>
T& EntryAt(QList<T>& list, qsizetype i, T fill) {
  // With 3 entries and i = 5, three fills are inserted and the size becomes 6. Growing may move
  // the entries, so a reference from an earlier call on the same list must not be used afterwards.
  if (list.size() <= i) list.insert(list.size(), i + 1 - list.size(), fill);
  return list[i];
}

KvqrRect Normalised(int c0, int r0, int c1, int r1) {
  return KvqrRect{qMin(c0, c1), qMin(r0, r1), qMax(c0, c1), qMax(r0, r1)};
}

// Horizontal codes from 4 up span columns and code % 4 is the plain counterpart. Vertically, 4 is
// the one spanning code.
bool IsSpanH(int h) { return h >= 4; }
bool IsSpanV(int v) { return v == 4; }

}  // namespace

// ---- The target of a format command ------------------------------------------------

KvqrRect CKvqrDoc::GetFormatTarget() const {
  // The result includes its right column and bottom row. In an empty table it is still cell 0,0,
  // because the qMax calls keep the qBound limits in order, so a result does not prove that cells
  // exist.
  const CKvqrData& d = m_qrData;
  const int lastCol = qMax(0, d.m_nColNum - 1);
  const int lastRow = qMax(0, d.m_nRowNum - 1);
  if (d.m_nSelMode != 2) {
    const int c = qBound(0, d.m_nCurCol, lastCol);
    const int r = qBound(0, d.m_nCurRow, lastRow);
    return KvqrRect{c, r, c, r};
  }
  // Anchor and end may lie in any order: anchor column 3, row 5 and end column 1, row 2 give
  // columns 1 to 3 and rows 2 to 5.
  return Normalised(qBound(0, d.m_nSelAnchorCol, lastCol), qBound(0, d.m_nSelAnchorRow, lastRow),
                    qBound(0, d.m_nSelEndCol, lastCol), qBound(0, d.m_nSelEndRow, lastRow));
}

// Returns the areas selected besides the main rectangle of GetFormatTarget. They are cut to the
// table instead of being moved into it: with 4 columns, an area over columns 2 to 7 becomes 2 to
// 3, and one over columns 5 to 7 is dropped.
QList<KvqrRect> CKvqrDoc::GetFurtherAreas() const {
  const CKvqrData& d = m_qrData;
  QList<KvqrRect> areas;
  if (d.m_nSelMode != 2) return areas;
  for (const KvqrRect& a : d.m_arSelAreas) {
    KvqrRect n = Normalised(a.left, a.top, a.right, a.bottom);
    n.left = qMax(n.left, 0);
    n.top = qMax(n.top, 0);
    n.right = qMin(n.right, d.m_nColNum - 1);
    n.bottom = qMin(n.bottom, d.m_nRowNum - 1);
    if (n.left <= n.right && n.top <= n.bottom) areas.append(n);
  }
  return areas;
}

// ---- Alignment -----------------------------------------------------------------------

CKvqrDoc::AlignState CKvqrDoc::GetSelectionAlignment() const {
  AlignState s;
  const CKvqrData& d = m_qrData;
  if (!HasCells()) return s;
  const QList<KvqrRect> further = GetFurtherAreas();
  // Tested on the stored list, not the cut one, so an area that lies outside the table still makes
  // this a multiple selection. ApplyAlignment uses the same list when it refuses spans.
  s.bMultiArea = d.m_nSelMode == 2 && !d.m_arSelAreas.isEmpty();
  const KvqrRect target = GetFormatTarget();
  const int cols = d.m_nColNum;
  if (d.m_nSelMode != 2) {
    s.codes = ValueAt(d.m_arAlign, qsizetype(target.top) * cols + target.left, kNoAlign);
    // A spanning code on a single cell is reported as not uniform. OnAlign therefore does not take
    // a press of the same button as "nothing to do", and the press reaches ApplyAlignment, which
    // turns the code into a plain one.
    s.bUniformH = !IsSpanH(s.codes.first);
    s.bUniformV = s.codes.second < 4;
    return s;
  }
  const int anchorCol = qBound(0, d.m_nSelAnchorCol, cols - 1);
  const int anchorRow = qBound(0, d.m_nSelAnchorRow, d.m_nRowNum - 1);
  // The cell where the selection began gives the codes, which need not be the top left one. The
  // scan below can only clear the uniform flags.
  s.codes = ValueAt(d.m_arAlign, qsizetype(anchorRow) * cols + anchorCol, kNoAlign);
  QList<KvqrRect> areas = further;
  areas.append(target);
  for (const KvqrRect& a : areas) {
    for (int r = a.top; r <= a.bottom; ++r) {
      for (int c = a.left; c <= a.right; ++c) {
        const KvqrPair p = ValueAt(d.m_arAlign, qsizetype(r) * cols + c, kNoAlign);
        if (p.first != s.codes.first) s.bUniformH = false;
        if (p.second != s.codes.second) s.bUniformV = false;
        if (!s.bUniformH && !s.bUniformV) return s;
      }
    }
  }
  return s;
}

// Writes the codes into the current cell or into every selected area, after taking apart the old
// spans they touch. The result says whether cells were written; for a rectangle that is true even
// if each cell already had the code.
bool CKvqrDoc::ApplyAlignment(int h, int v, bool bApplyH, bool bApplyV) {
  if (!CanChangeFormat()) return false;
  CKvqrData& d = m_qrData;
  const KvqrRect target = GetFormatTarget();
  if (d.m_nSelMode != 2) {
    const qsizetype i = qsizetype(target.top) * d.m_nColNum + target.left;
    const KvqrPair old = ValueAt(d.m_arAlign, i, kNoAlign);
    // A single cell has nothing to span, so spanning codes are reduced: horizontal 5 becomes 1,
    // and vertical 4 becomes 0.
    const KvqrPair now{bApplyH ? h % 4 : old.first, bApplyV ? v % 4 : old.second};
    if (now == old) return false;
    // The release must come before the write, because it finds the span through the code and
    // corners still stored in this cell, and it sets that code to 0.
    ReleaseSpanAt(target.left, target.top, bApplyH, bApplyV);
    EntryAt(d.m_arAlign, i, kNoAlign) = now;
    return true;
  }
  const QList<KvqrRect> further = GetFurtherAreas();
  // One span cannot cover separate areas. This is refused before the first change, so the
  // selection is not left half formatted.
  if (!d.m_arSelAreas.isEmpty() && ((bApplyH && IsSpanH(h)) || (bApplyV && IsSpanV(v)))) return false;
  QList<KvqrRect> areas = further;
  areas.append(target);
  for (const KvqrRect& a : areas) {
    // A span that reaches beyond the area is released outside it too; otherwise the cells left
    // over would keep corners pointing into cells that now hold something else.
    ReleaseSpansInRect(a, bApplyH, bApplyV);
    SetAlignmentInRect(h, v, a, bApplyH, bApplyV);
  }
  return true;
}

void CKvqrDoc::ReleaseSpansInRect(const KvqrRect& area, bool bReleaseH, bool bReleaseV) {
  const CKvqrData& d = m_qrData;
  for (int r = qMax(area.top, 0); r <= qMin(area.bottom, d.m_nRowNum - 1); ++r) {
    for (int c = qMax(area.left, 0); c <= qMin(area.right, d.m_nColNum - 1); ++c) {
      // The code is read afresh for each cell, since releasing a span at its first cell already
      // clears the others, which are then passed over.
      const KvqrPair p = ValueAt(d.m_arAlign, qsizetype(r) * d.m_nColNum + c, kNoAlign);
      const bool h = bReleaseH && IsSpanH(p.first);
      const bool v = bReleaseV && IsSpanV(p.second);
      if (h || v) ReleaseSpanAt(c, r, h, v);
    }
  }
}

// A span is the rectangle whose corners its cells carry: across columns in
// a cell with a spanning horizontal code, across rows with a spanning
// vertical code, else the cell's own column or row. Releasing it in a
// dimension releases every cell of that rectangle that belongs to the same
// span in that dimension, so that no piece of it is left outside the cells
// the command writes.
void CKvqrDoc::ReleaseSpanAt(int nCol, int nRow, bool bReleaseH, bool bReleaseV) {
  CKvqrData& d = m_qrData;
  if (!IsCellInside(nCol, nRow)) return;
  const int cols = d.m_nColNum;
  const qsizetype i = qsizetype(nRow) * cols + nCol;
  const KvqrPair code = ValueAt(d.m_arAlign, i, kNoAlign);
  // The corners are kept as copies because the loop below clears this cell as well, while later
  // cells still have to be compared with the old values.
  const KvqrPair s0 = ValueAt(d.m_arSpanStart, i, kNoSpan);
  const KvqrPair s1 = ValueAt(d.m_arSpanEnd, i, kNoSpan);
  // From here on the flags mean "asked for and really spanning at this cell".
  bReleaseH = bReleaseH && IsSpanH(code.first);
  bReleaseV = bReleaseV && IsSpanV(code.second);
  if (!bReleaseH && !bReleaseV) return;
  // The rectangle, cut to the table and always holding the cell itself.
  int c0 = nCol, c1 = nCol, r0 = nRow, r1 = nRow;
  // Both dimensions shape the rectangle even if just one is released. A horizontal span with no
  // vertical one stays within its row: code 5 over columns 1 to 3 in rows 2 to 5 is four spans,
  // and releasing at column 2, row 3 clears columns 1 to 3 of row 3 alone.
  if (IsSpanH(code.first)) {
    c0 = qBound(0, qMin(s0.first, nCol), cols - 1);
    c1 = qBound(0, qMax(s1.first, nCol), cols - 1);
  }
  if (IsSpanV(code.second)) {
    r0 = qBound(0, qMin(s0.second, nRow), d.m_nRowNum - 1);
    r1 = qBound(0, qMax(s1.second, nRow), d.m_nRowNum - 1);
  }
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      const qsizetype j = qsizetype(r) * cols + c;
      const KvqrPair cc = ValueAt(d.m_arAlign, j, kNoAlign);
      const KvqrPair t0 = ValueAt(d.m_arSpanStart, j, kNoSpan);
      const KvqrPair t1 = ValueAt(d.m_arSpanEnd, j, kNoSpan);
      // A cell belongs to the span in a dimension if it has a spanning code there and the same two
      // corners. Cells of another span inside the rectangle fail this and keep their values.
      const bool sameH = bReleaseH && IsSpanH(cc.first) && t0.first == s0.first && t1.first == s1.first;
      const bool sameV = bReleaseV && IsSpanV(cc.second) && t0.second == s0.second && t1.second == s1.second;
      if (!sameH && !sameV) continue;
      // The three references point into three different lists, so growing one does not invalidate
      // the others.
      KvqrPair& a = EntryAt(d.m_arAlign, j, kNoAlign);
      KvqrPair& st = EntryAt(d.m_arSpanStart, j, kNoSpan);
      KvqrPair& en = EntryAt(d.m_arSpanEnd, j, kNoSpan);
      // Code and corners are cleared together, per dimension; the other half of each pair may
      // belong to a span that stays.
      if (sameH) {
        a.first = 0;
        st.first = en.first = 0;
      }
      if (sameV) {
        a.second = 0;
        st.second = en.second = 0;
      }
    }
  }
}

// Writes the codes as given, spanning ones included, and does not look at spans already there;
// ApplyAlignment releases those first.
void CKvqrDoc::SetAlignmentInRect(int h, int v, const KvqrRect& area, bool bApplyH, bool bApplyV) {
  CKvqrData& d = m_qrData;
  const int cols = d.m_nColNum;
  const int r1 = qMin(area.bottom, d.m_nRowNum - 1), c1 = qMin(area.right, cols - 1);
  const qsizetype last = qsizetype(r1) * cols + c1;
  // Leaves before any list grows when the table is empty or the area lies outside it.
  if (last < 0 || area.top > r1 || area.left > c1) return;
  // Growing all three lists to the last cell here is what permits plain indexing in the loops.
  EntryAt(d.m_arAlign, last, kNoAlign);
  EntryAt(d.m_arSpanStart, last, kNoSpan);
  EntryAt(d.m_arSpanEnd, last, kNoSpan);
  for (int r = qMax(area.top, 0); r <= r1; ++r) {
    for (int c = qMax(area.left, 0); c <= c1; ++c) {
      const qsizetype i = qsizetype(r) * cols + c;
      if (bApplyH) {
        d.m_arAlign[i].first = h;
        // Every cell of a span carries its corners, so a release can start from any of them. A
        // span over columns 1 to 3 stores 1 as start and 3 as end in all three cells; a plain code
        // stores 0.
        d.m_arSpanStart[i].first = IsSpanH(h) ? area.left : 0;
        d.m_arSpanEnd[i].first = IsSpanH(h) ? area.right : 0;
      }
      if (bApplyV) {
        d.m_arAlign[i].second = v;
        d.m_arSpanStart[i].second = IsSpanV(v) ? area.top : 0;
        d.m_arSpanEnd[i].second = IsSpanV(v) ? area.bottom : 0;
      }
    }
  }
}

// ---- Number formats --------------------------------------------------------------------

KvqrPair CKvqrDoc::GetSelectionNumFormat(bool* pUniform) const {
  // pUniform is written without a check and must not be null. The format returned for a mixed
  // selection is that of the target's top left cell, unlike the alignment, which goes by the
  // anchor.
  const CKvqrData& d = m_qrData;
  *pUniform = true;
  if (!HasCells()) return kDefaultNumFormat;
  const int cols = d.m_nColNum;
  const KvqrRect target = GetFormatTarget();
  const KvqrPair format = ValueAt(d.m_arNumFormat, qsizetype(target.top) * cols + target.left, kDefaultNumFormat);
  QList<KvqrRect> areas = GetFurtherAreas();
  areas.append(target);
  for (const KvqrRect& a : areas)
    for (int r = a.top; r <= a.bottom; ++r)
      for (int c = a.left; c <= a.right; ++c)
        if (ValueAt(d.m_arNumFormat, qsizetype(r) * cols + c, kDefaultNumFormat) != format) {
          *pUniform = false;
          return format;
        }
  return format;
}

// Sets the format and returns the old values as undo text, one line per changed cell with column,
// row and the two old numbers. Column 2, row 4 changing from the default gives "2 4 2 2". Empty
// text means that no cell changed.
QString CKvqrDoc::ApplyNumFormat(int nMin, int nMax, bool bApply) {
  QString text;
  if (!bApply || !CanChangeFormat()) return text;
  CKvqrData& d = m_qrData;
  const int cols = d.m_nColNum;
  const KvqrPair now{nMin, nMax};
  QList<KvqrRect> areas = GetFurtherAreas();
  areas.append(GetFormatTarget());
  for (const KvqrRect& a : areas) {
    for (int r = a.top; r <= a.bottom; ++r) {
      for (int c = a.left; c <= a.right; ++c) {
        KvqrPair& p = EntryAt(d.m_arNumFormat, qsizetype(r) * cols + c, kDefaultNumFormat);
        // Skipping equal cells also keeps the undo text right where areas overlap: on the second
        // visit the cell already holds the new format, so its old one is recorded once.
        if (p == now) continue;
        for (int n : {c, r, p.first}) text.append(QString::number(n)).append(u' ');
        text.append(QString::number(p.second)).append(u'\n');
        p = now;
      }
    }
  }
  return text;
}

// ---- Border lines and backgrounds --------------------------------------------------------

bool CKvqrDoc::GetSelectionBorders(BorderSet* pOut) const {
  // Reports one style and colour per edge and one for the inner lines, with flags cleared where
  // the lines differ. On false, pOut is left untouched.
  const CKvqrData& d = m_qrData;
  if (!HasCells() || (d.m_nSelMode == 2 && !d.m_arSelAreas.isEmpty())) return false;
  const KvqrRect t = GetFormatTarget();
  const int L = t.left, T = t.top, R = t.right, B = t.bottom;
  // Lines belong to grid nodes, one more per row than there are columns. A node's first value is
  // the line down from it, its second the line to the right. With 4 columns, cell column 2, row 3
  // has its left and top lines at node 3 * 5 + 2 = 17, its right line at 18 and its bottom line at
  // 22, while its background is entry 3 * 4 + 2 = 14.
  const int w = d.m_nColNum + 1;
  auto style = [&](int c, int r) { return ValueAt(d.m_arLineStyle, qsizetype(r) * w + c, kDefaultLineStyle); };
  auto color = [&](int c, int r) { return ValueAt(d.m_arLineColor, qsizetype(r) * w + c, kDefaultLineColor); };
  auto back = [&](int c, int r) { return ValueAt(d.m_arBkColor, qsizetype(r) * d.m_nColNum + c, kDefaultBack); };

  BorderSet s;
  for (int e = 0; e < 4; ++e) s.edgeStyleSet[e] = s.edgeColorSet[e] = true;
  s.innerStyleSet = s.innerColorSet = s.backSet = true;
  enum { kL = 0, kT = 1, kR = 2, kB = 3 };
  // One segment of each edge serves as the reference for the rest. The right edge belongs to the
  // nodes of column R + 1 and the bottom edge to those of row B + 1.
  s.edgeStyle[kL] = style(L, T).first;
  s.edgeColor[kL] = color(L, T).first;
  s.edgeStyle[kT] = style(L, T).second;
  s.edgeColor[kT] = color(L, T).second;
  s.edgeStyle[kR] = style(R + 1, B).first;
  s.edgeColor[kR] = color(R + 1, B).first;
  s.edgeStyle[kB] = style(R, B + 1).second;
  s.edgeColor[kB] = color(R, B + 1).second;
  // The inner lines are read only where the target has a line between two
  // of its inner rows or columns; with fewer they count as mixed.
  if (B - T >= 2) {
    s.innerStyle = style(L, T + 1).second;
    s.innerColor = color(L, T + 1).second;
  } else if (R - L >= 2) {
    s.innerStyle = style(L + 1, T).first;
    s.innerColor = color(L + 1, T).first;
  } else {
    s.innerStyle = 1;
    s.innerColor = 0xC0C0C0;
    // The check below can only clear flags, so these stay false whatever the lines hold.
    s.innerStyleSet = s.innerColorSet = false;
  }
  s.back = back(L, T);

  auto check = [](int st, KvColorRef cl, int refSt, KvColorRef refCl, bool& stSet, bool& clSet) {
    if (st != refSt) stSet = false;
    if (cl != refCl) clSet = false;
  };
  // The loops run one node past the last row and column to reach the bottom and right edges.
  for (int r = T; r <= B + 1; ++r) {
    for (int c = L; c <= R + 1; ++c) {
      // Both lines of this corner node lead away from the target.
      if (c == R + 1 && r == B + 1) continue;
      const KvqrPair st = style(c, r);
      const KvqrColorPair cl = color(c, r);
      if (c == L && r <= B) check(st.first, cl.first, s.edgeStyle[kL], s.edgeColor[kL], s.edgeStyleSet[kL], s.edgeColorSet[kL]);
      if (r == T && c <= R) check(st.second, cl.second, s.edgeStyle[kT], s.edgeColor[kT], s.edgeStyleSet[kT], s.edgeColorSet[kT]);
      if (c == R + 1 && r <= B)
        check(st.first, cl.first, s.edgeStyle[kR], s.edgeColor[kR], s.edgeStyleSet[kR], s.edgeColorSet[kR]);
      if (r == B + 1 && c <= R)
        check(st.second, cl.second, s.edgeStyle[kB], s.edgeColor[kB], s.edgeStyleSet[kB], s.edgeColorSet[kB]);
      // Inner vertical and horizontal lines share one reference, so a selection whose two
      // directions differ counts as mixed.
      if (L < c && c <= R && r <= B) check(st.first, cl.first, s.innerStyle, s.innerColor, s.innerStyleSet, s.innerColorSet);
      if (T < r && r <= B && c <= R) check(st.second, cl.second, s.innerStyle, s.innerColor, s.innerStyleSet, s.innerColorSet);
      if (c <= R && r <= B && back(c, r) != s.back) s.backSet = false;
    }
  }
  *pOut = s;
  return true;
}

// Writes just the parts whose flags are set, using the node layout of GetSelectionBorders.
// Neighbouring cells share a line, so the left edge set here is also the right edge of the cell
// before it.
void CKvqrDoc::ApplyBorders(const BorderSet& s) {
  CKvqrData& d = m_qrData;
  if (!CanChangeFormat() || (d.m_nSelMode == 2 && !d.m_arSelAreas.isEmpty())) return;
  const KvqrRect t = GetFormatTarget();
  const int L = t.left, T = t.top, R = t.right, B = t.bottom;
  const int w = d.m_nColNum + 1;
  enum { kL = 0, kT = 1, kR = 2, kB = 3 };
  // Grown once up to the last node written and the last cell.
  EntryAt(d.m_arLineStyle, qsizetype(B + 1) * w + R, kDefaultLineStyle);
  EntryAt(d.m_arLineColor, qsizetype(B + 1) * w + R, kDefaultLineColor);
  if (s.backSet) EntryAt(d.m_arBkColor, qsizetype(B) * d.m_nColNum + R, kDefaultBack);
  for (int r = T; r <= B + 1; ++r) {
    for (int c = L; c <= R + 1; ++c) {
      // Besides having no line of the target, this node lies one past the grown lists: for 3 rows
      // of 4 columns they end at entry 3 * 5 + 3 = 18 and the corner is 19. The test must stay
      // ahead of the indexing.
      if (c == R + 1 && r == B + 1) continue;
      const qsizetype i = qsizetype(r) * w + c;
      KvqrPair& st = d.m_arLineStyle[i];
      KvqrColorPair& cl = d.m_arLineColor[i];
      // The vertical line down from the node.
      if (r <= B) {
        // An index of -1 marks an inner line. L and R + 1 differ even for a single column, so no
        // line is both left and right edge.
        const int e = c == L ? kL : c == R + 1 ? kR : -1;
        if (e >= 0) {
          if (s.edgeStyleSet[e]) st.first = s.edgeStyle[e];
          if (s.edgeColorSet[e]) cl.first = s.edgeColor[e];
        } else {
          if (s.innerStyleSet) st.first = s.innerStyle;
          if (s.innerColorSet) cl.first = s.innerColor;
        }
      }
      // The horizontal line right of the node.
      if (c <= R) {
        const int e = r == T ? kT : r == B + 1 ? kB : -1;
        if (e >= 0) {
          if (s.edgeStyleSet[e]) st.second = s.edgeStyle[e];
          if (s.edgeColorSet[e]) cl.second = s.edgeColor[e];
        } else {
          if (s.innerStyleSet) st.second = s.innerStyle;
          if (s.innerColorSet) cl.second = s.innerColor;
        }
        // The background list was grown only if backSet is true, so this index depends on the same
        // flag.
        if (s.backSet && r <= B) d.m_arBkColor[qsizetype(r) * d.m_nColNum + c] = s.back;
      }
    }
  }
}

bool CKvqrDoc::ApplyBordersRecorded(const BorderSet& set) {
  if (!CanChangeFormat()) return false;
  // The copies must be taken before ApplyBorders writes. Qt's lists share their data until one is
  // changed, so a copy costs little when nothing is written.
  const QList<KvqrPair> styles = m_qrData.m_arLineStyle;
  const QList<KvqrColorPair> colors = m_qrData.m_arLineColor;
  const QList<KvColorRef> backs = m_qrData.m_arBkColor;
  ApplyBorders(set);
  CKvqrUndoRec rec;
  // The result follows the undo text, not the write, and SetLines redraws the panes only on true.
  if (!MakeLinesUndoText(styles, colors, backs, &rec)) return false;
  PushUndoRecord(rec, true, true, true);
  return true;
}

// ---- Commands of the sheet ---------------------------------------------------------------

void CKvqrView::OnUpdateTableCommand(CKvCmdUI& ui) {
  const CKvqrDoc* doc = GetDocument();
  ui.Enable(doc && doc->CanChangeFormat());
}

// Takes -1 for the dialog, 0 to 7 for a horizontal code and 10 plus the code for a vertical one,
// so 14 is the vertical span. The other dimension keeps its values, as its apply flag stays false.
void CKvqrView::OnAlign(int nCode) {
  CKvqrDoc* doc = GetDocument();
  // A read-only report is never reformatted; an empty one has nothing to align.
  if (!doc || nCode < -1 || !doc->CanChangeFormat()) return;
  const bool bHorizontal = nCode >= 0 && nCode <= 7;
  const bool bVertical = nCode == 10 || nCode == 11 || nCode == 12 || nCode == 14;
  if (nCode != -1 && !bHorizontal && !bVertical) return;
  const CKvqrDoc::AlignState sel = doc->GetSelectionAlignment();
  int h = sel.codes.first, v = sel.codes.second;
  bool bApplyH = false, bApplyV = false;
  if (nCode == -1) {
    CKvqrAlignDlg dlg(sel, this);
    // A hook, when set, runs in place of the modal dialog and must return IDOK for the choice to
    // count.
    const int result = CKvqrAlignDlg::s_runHook ? CKvqrAlignDlg::s_runHook(dlg) : dlg.DoModal();
    if (result != IDOK) return;
    h = dlg.m_nHAlign;
    v = dlg.m_nVAlign;
    bApplyH = dlg.m_bApplyH;
    bApplyV = dlg.m_bApplyV;
  } else if (bHorizontal) {
    // Pressing the button of an alignment the whole selection already has changes nothing and
    // leaves no undo record.
    if (sel.bUniformH && h == nCode) return;
    doc->m_nCurHAlign = h = nCode;
    bApplyH = true;
  } else {
    if (sel.bUniformV && v == nCode - 10) return;
    doc->m_nCurVAlign = v = nCode - 10;
    bApplyV = true;
  }
  CKvqrData& d = doc->m_qrData;
  // The start and end lists are saved too, because releasing a span changes corners even in cells
  // outside the selection.
  const QList<KvqrPair> oldAlign = d.m_arAlign;
  const QList<KvqrPair> oldStart = d.m_arSpanStart;
  const QList<KvqrPair> oldEnd = d.m_arSpanEnd;
  if (doc->ApplyAlignment(h, v, bApplyH, bApplyV)) RedrawAllPanes();
  // The undo text is made from the saved lists and not from ApplyAlignment's result, which is true
  // for a rectangle even when no code differed.
  CKvqrUndoRec rec;
  if (doc->MakeAlignUndoText(oldAlign, oldStart, oldEnd, &rec)) doc->PushUndoRecord(rec, true, true, true);
}

void CKvqrView::OnNumberFormat() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->CanChangeFormat()) return;
  bool bUniform = true;
  const KvqrPair format = doc->GetSelectionNumFormat(&bUniform);
  CKvqrNumFormatDlg dlg(format.first, format.second, bUniform, this);
  const int result = CKvqrNumFormatDlg::s_runHook ? CKvqrNumFormatDlg::s_runHook(dlg) : dlg.DoModal();
  // Closing with m_bKeep set leaves the formats alone, just as cancelling does.
  if (result != IDOK || dlg.m_bKeep) return;
  const KvqrPair chosen = dlg.GetResult();
  CKvqrUndoRec rec;
  rec.nKind = UNDO_NUMFORMAT;
  rec.text = doc->ApplyNumFormat(chosen.first, chosen.second, true);
  // No cell changed, so neither a redraw nor an undo record is due.
  if (rec.text.isEmpty()) return;
  RedrawAllPanes();
  doc->PushUndoRecord(rec, true, true, true);
}

void CKvqrView::OnReportPassword() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->CanChangeFormat()) return;
  CKvqrData& d = doc->m_qrData;
  // The password strings are edited in place through the pointers; the change is counted only when
  // the call reports one.
  if (QrEditReportPasswords(doc->m_strFilePath, &d.m_sReadPsd, &d.m_sWritePsd, this))
    ++doc->m_nChanges[8];  // a change without an undo record
}

void CKvqrView::MapFormatCommands() {
  // The handlers of 43301 and 43303 are mapped in MapFontCommands; here they get their enabling
  // rule.
  for (int id : {43301, 43303, 43304, 43317, 43318, 43119, 43324})
    MapUpdate(id, [this](CKvCmdUI& ui) { OnUpdateTableCommand(ui); });
  // The alignment buttons: the horizontal codes 0-7 and the vertical codes
  // passed as 10 + code. They are always available and show the current
  // alignment pressed.
  static const struct {
    int id;
    int code;
  } kAlign[] = {{43310, 0},  {43312, 1},  {43311, 2},  {43327, 3},  {43328, 4},  {43330, 5},
                {43329, 6},  {43331, 7},  {43334, 10}, {43333, 11}, {43332, 12}, {43335, 14}};
  for (const auto& a : kAlign) {
    const int code = a.code;
    // The buttons have no enabling rule, so OnAlign itself has to test whether the format may
    // change.
    MapCommand(a.id, [this, code] { OnAlign(code); });
    MapUpdate(a.id, [this, code](CKvCmdUI& ui) {
      const CKvqrDoc* doc = GetDocument();
      // RefreshFormatBar stores -1 for a mixed selection, which matches no code, so no button of
      // that dimension is shown pressed.
      ui.SetCheck(doc && (code < 10 ? doc->m_nCurHAlign == code : doc->m_nCurVAlign == code - 10));
    });
  }
  MapCommand(43304, [this] { OnAlign(-1); });
  MapCommand(43318, [this] { OnNumberFormat(); });
  MapCommand(43324, [this] { OnReportPassword(); });
}

// Row heights and column widths of the report: reading and writing them for
// the size command, and storing a size dragged on the screen.
#include "report/view/kvqrdoc.h"

namespace {

KvqrRect Normalised(const KvqrRect& r) {
  return {qMin(r.left, r.right), qMin(r.top, r.bottom), qMax(r.left, r.right), qMax(r.top, r.bottom)};
}

// Sets sizes[index], growing the list with zeros when it is too short.
void SetGrown(QList<int>& sizes, int index, int value) {
  if (index < 0) return;
  if (index >= sizes.size()) sizes.resize(index + 1, 0);
  sizes[index] = value;
}

// Pixels back to 0.1 mm, cut toward zero; false when the scale gives none.
bool PixelsToTenths(int pixels, int zoom, double scale, int* tenths) {
  const double perTenth = zoom * scale * 0.01;
  if (!(perTenth > 0)) return false;
  // Never longer than a report may hold, however far the border went.
  *tenths = static_cast<int>(qMin(qMax(0, pixels) / perTenth, double(CKvqrData::kMaxLength)));
  return true;
}

}  // namespace

void CKvqrDoc::GetSelectionSizes(KvqrRect& area, KvqrSize& size, bool& bWidthsUniform,
                                 bool& bHeightsUniform) const {
  const CKvqrData& d = m_qrData;
  if (d.m_nSelMode == 2)
    area = Normalised({d.m_nSelAnchorCol, d.m_nSelAnchorRow, d.m_nSelEndCol, d.m_nSelEndRow});
  else
    area = {d.m_nCurCol, d.m_nCurRow, d.m_nCurCol, d.m_nCurRow};
  size.cx = d.m_arColWidth.value(area.left, 0);
  size.cy = d.m_arRowHeight.value(area.top, 0);
  bWidthsUniform = true;
  for (int c = area.left; c <= area.right && bWidthsUniform; ++c)
    bWidthsUniform = d.m_arColWidth.value(c, 0) == size.cx;
  bHeightsUniform = true;
  for (int r = area.top; r <= area.bottom && bHeightsUniform; ++r)
    bHeightsUniform = d.m_arRowHeight.value(r, 0) == size.cy;
}

void CKvqrDoc::SetSizes(KvqrRect area, int nWidth, int nHeight, bool bApplyWidth, bool bApplyHeight) {
  area = Normalised(area);
  if (bApplyHeight)
    for (int r = qMax(0, area.top); r <= area.bottom; ++r) SetGrown(m_qrData.m_arRowHeight, r, nHeight);
  if (bApplyWidth)
    for (int c = qMax(0, area.left); c <= area.right; ++c) SetGrown(m_qrData.m_arColWidth, c, nWidth);
}

void CKvqrDoc::SetColWidthFromPixels(int nCol, int nPixels) {
  int tenths = 0;
  if (PixelsToTenths(nPixels, m_qrData.m_nZoom, m_dScaleX, &tenths)) SetGrown(m_qrData.m_arColWidth, nCol, tenths);
}

void CKvqrDoc::SetRowHeightFromPixels(int nRow, int nPixels) {
  int tenths = 0;
  if (PixelsToTenths(nPixels, m_qrData.m_nZoom, m_dScaleY, &tenths)) SetGrown(m_qrData.m_arRowHeight, nRow, tenths);
}

void CKvqrDoc::SetSelectedSizesFromPixels(int nCol, int nRow, int nPixels) {
  const CKvqrData& d = m_qrData;
  if (d.m_nSelMode != 2 || !d.m_arSelAreas.isEmpty()) return;
  const KvqrRect a = Normalised({d.m_nSelAnchorCol, d.m_nSelAnchorRow, d.m_nSelEndCol, d.m_nSelEndRow});
  if (nCol < 0) {
    // Whole rows only: the area runs over every column.
    if (a.left != 0 || a.right < d.m_nColNum - 1 || nRow < a.top || nRow > a.bottom) return;
    for (int r = a.top; r <= a.bottom; ++r) SetRowHeightFromPixels(r, nPixels);
  } else if (nRow < 0) {
    if (a.top != 0 || a.bottom < d.m_nRowNum - 1 || nCol < a.left || nCol > a.right) return;
    for (int c = a.left; c <= a.right; ++c) SetColWidthFromPixels(c, nPixels);
  }
}

#pragma once
// Selections of the report sheet tests, as the mouse and keys leave them.
#include "report/data/kvqrdata.h"

namespace qrtest {

// The current cell alone, no areas.
inline void SelectCell(CKvqrData& d, int c, int r) {
  d.m_nSelMode = 0;
  d.m_arSelAreas.clear();
  d.m_nCurCol = c;
  d.m_nCurRow = r;
}

// One area from its anchor (c0, r0), the current cell, to (c1, r1).
inline void SelectArea(CKvqrData& d, int c0, int r0, int c1, int r1) {
  d.m_nSelMode = 2;
  d.m_arSelAreas.clear();
  d.m_nCurCol = d.m_nSelAnchorCol = c0;
  d.m_nCurRow = d.m_nSelAnchorRow = r0;
  d.m_nSelEndCol = c1;
  d.m_nSelEndRow = r1;
}

}  // namespace qrtest

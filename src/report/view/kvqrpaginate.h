#pragma once
// Cutting a report into pages, without a window or a printer.
//
// Lengths are report units (0.1 mm). A page is the head rows and columns,
// a part of the body and the tail rows and columns; the head and tail parts
// repeat on every page. The body is cut where the next column (row) would
// reach the space left by paper, margins, zoom and the fixed parts, and
// after every marked column (row). Row-by-row printing gives every body row
// its own copy of the head and tail rows (so each row costs those heights
// too) and ignores the row marks; column-by-column printing likewise for
// columns.
//
// A range of cells is (first column, first row, end column, end row) with
// the ends excluded, held in a KvqrRect (left, top, right, bottom).
#include <QPoint>
#include <QSize>

#include "report/data/kvqrdata.h"

// The special printing modes of a document.
struct KvqrPrintModes {
  bool byRow = false;
  bool byColumn = false;
};

class CKvqrPaginator {
 public:
  CKvqrPaginator(const CKvqrData& data, KvqrPrintModes modes) : m_d(data), m_modes(modes) {}

  // Widths of the columns and heights of the rows of a range; an empty
  // range sums to 0.
  QSize SumSizes(const KvqrRect& range) const;
  // The body between the fixed parts; false when it holds no cell.
  bool GetPrintArea(KvqrRect* pArea) const;
  // The space for body cells at a zoom, in unzoomed report units: the
  // paper less the margins, scaled by 100 / zoom, less the fixed parts.
  // False unless both are positive and the print area is usable.
  bool GetPrintableSize(int zoom, int* pWidth, int* pHeight) const;
  // Pages across and down; (0, 0) when nothing can be printed.
  QSize CountPages(int zoom) const;
  // The body cells of page (pageCol, pageRow) at the report's print zoom;
  // (0, 0, 0, 0) when nothing can be printed. The extra page after a body
  // that ends exactly on a page end has an empty body.
  KvqrRect GetPageCells(int pageCol, int pageRow) const;
  bool IsColumnBreak(int col) const { return m_d.m_arColBreaks.contains(col); }
  bool IsRowBreak(int row) const { return m_d.m_arRowBreaks.contains(row); }

  // Page column and row of page number `page` (from 1) in a page range
  // (first page column, first page row, last page column, last page row):
  // order bit 1 numbers the pages of a page row first, 0 those of a page
  // column.
  static QPoint PageOfNumber(int page, int printFlags, const KvqrRect& pageRange);

 private:
  // The page ends of one direction over the body [first, end) of sizes:
  // calls onEnd(index) after each index that ends a page; stops when it
  // returns false.
  template <typename F>
  void WalkEnds(bool columns, int avail, F&& onEnd) const;

  const CKvqrData& m_d;
  KvqrPrintModes m_modes;
};

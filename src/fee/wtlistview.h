#pragma once
// The views of the three fee lists: the totals view with one total row
// (the sums of the lists' number columns), filling the print fields the
// lists compose themselves (CWtFeeListDoc::HeadText).
#include "forms/kvforthview.h"

// The layout of a fee list's view: one total row, then the totals view's.
void CWtFeeListInitLayout(CForthView* pView);

class CWtFeeListView : public CForthView {
  Q_OBJECT
 public:
  using CForthView::CForthView;
  void InitLayout() override;
  void UpdateHeadTexts(CFormHeadNote* pNote) override;
  // The totals view's layout, for CWtFeeListInitLayout.
  void InitTotalsLayout() { CForthView::InitLayout(); }
};

class CWtQfView : public CWtFeeListView {
  Q_OBJECT
 public:
  using CWtFeeListView::CWtFeeListView;
};

class CWtSheetView : public CWtFeeListView {
  Q_OBJECT
 public:
  using CWtFeeListView::CWtFeeListView;
};

class CWtBookView : public CWtFeeListView {
  Q_OBJECT
 public:
  using CWtFeeListView::CWtFeeListView;
};

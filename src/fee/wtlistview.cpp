/*
 * Gives a fee list's view its one total row, set before the base layout runs, and has the list's
 * document fill the print fields.
 */
#include "fee/wtlistview.h"

#include "fee/wtlists.h"

void CWtFeeListInitLayout(CForthView* pView) {
  pView->m_nFormFootRows = 1;
  if (auto* list = dynamic_cast<CWtFeeListView*>(pView))
    list->InitTotalsLayout();
  else
    pView->CForthView::InitLayout();
}

void CWtFeeListView::InitLayout() { CWtFeeListInitLayout(this); }

void CWtFeeListView::UpdateHeadTexts(CFormHeadNote* pNote) {
  if (auto* doc = dynamic_cast<CWtFeeListDoc*>(GetFormDoc())) pNote->sWords = doc->HeadText(pNote->sNote, pNote->sWords);
}

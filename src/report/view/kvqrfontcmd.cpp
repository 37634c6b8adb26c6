#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"

void CKvqrView::MapFontCommands() {}

void CKvqrView::ApplyFontChange(const KvLogFont& lf, KvColorRef cr, const QString& codes) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  doc->ApplyFormat(lf, cr, codes);
  RedrawAllPanes();
}

void CKvqrView::RefreshFormatBar() {}

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"

void CKvqrView::MapCalcCommands() {}

#include "app/kvchildfrm.h"

#include <QMdiArea>

CKvChildFrm::CKvChildFrm(QWidget* parent) : CKvChildFrameBase(parent) {
  connect(this, &QMdiSubWindow::aboutToActivate, this, [this] {
    if (!isMaximized()) showMaximized();
  });
  // The help commands and the window menu are the main window's: a child
  // frame maps none of them, so that the chain reaches the main window.
}

void CKvChildFrm::ActivateFrame() {
  showMaximized();
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

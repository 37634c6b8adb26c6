#include "app/kvchildfrm.h"

#include <QMdiArea>

CKvChildFrm::CKvChildFrm(QWidget* parent) : CKvChildFrameBase(parent) {
  connect(this, &QMdiSubWindow::aboutToActivate, this, [this] {
    if (!isMaximized()) showMaximized();
  });
  // Help goes to the main window's handlers.
  for (int id : {57669, 57667, 57671, 57670})
    MapCommand(id, [id] {
      if (CKvFrameBase* main = CKvFrameBase::GetMain()) main->RouteCommand(id);
    });
}

void CKvChildFrm::ActivateFrame() {
  showMaximized();
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

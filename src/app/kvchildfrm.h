#pragma once
// The base of the program's document child frames (table forms, reports):
// always maximised when activated; the help commands and the window menu
// are left to the main window.
#include "framework/kvdocview.h"

class CKvChildFrm : public CKvChildFrameBase {
  Q_OBJECT
 public:
  explicit CKvChildFrm(QWidget* parent = nullptr);
  // Maximises the frame and activates it.
  virtual void ActivateFrame();

  int m_nFrameResourceId = 0;
};

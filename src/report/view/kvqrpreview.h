#pragma once
// The print preview of a report: the common preview, its pages drawn by the
// view's page printing.
#include "ui/kvpreviewdlg.h"

class CKvqrView;

class CKvqrPreviewDlg : public CKvPreviewDlg {
  Q_OBJECT
 public:
  // Pages 1 ... pages of `view` on `printer` (neither owned).
  CKvqrPreviewDlg(CKvqrView* view, QPrinter* printer, int pages, QWidget* parent = nullptr);
};

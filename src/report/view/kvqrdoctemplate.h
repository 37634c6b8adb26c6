#pragma once
// CKvqrDocTemplate: makes report windows (resource 304): a CKvqrDoc in a
// CKvqrChildFrm with its sheet panes, for a new or stored report of the
// data file or a report file. The report module opens reports through it
// (CKvqrReportOpener).
#include "framework/kvdocview.h"
#include "report/view/qrdatatype.h"

class CKvqrDoc;

class CKvqrDocTemplate : public CKvDocTemplateBase, public CKvqrReportOpener {
 public:
  CKvqrDocTemplate();

  // Opens (data file: nTableNo >= 0; file: a path) or creates the report in
  // a new window; null, with nothing left open, when that fails.
  CKvDocumentBase* OpenReport(const QString& path, bool bDatabase, int nTableNo, const QString& subNo,
                              bool bReadOnly, bool bMakeVisible) override;
};

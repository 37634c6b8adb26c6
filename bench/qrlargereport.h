#pragma once
// The largest report of the sheet benchmarks (FillLargeReport) in a
// document, made once and kept for the run.
#include "report/view/kvqrdoc.h"
#include "reportfill.h"

inline CKvqrDoc* KvBenchLargeReport() {
  static CKvqrDoc* doc = [] {
    auto* doc = new CKvqrDoc;
    doc->m_bAutoDelete = false;
    FillLargeReport(doc->m_qrData);
    return doc;
  }();
  return doc;
}

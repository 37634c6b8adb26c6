/*
 * Keeps the two program-wide pointers through which the formula layer reaches its host and its
 * report source; each setter returns the pointer it replaced, so a caller can put it back
 * afterwards.
 */
#include "formula/kvformulahost.h"

namespace {
CKvFormulaHost* g_host = nullptr;
CKvReportSource* g_reportSource = nullptr;
}  // namespace

CKvFormulaHost::~CKvFormulaHost() = default;
CKvReportSource::~CKvReportSource() = default;

CKvFormulaHost* GetKvFormulaHost() { return g_host; }

CKvFormulaHost* SetKvFormulaHost(CKvFormulaHost* pHost) {
  CKvFormulaHost* previous = g_host;
  g_host = pHost;
  return previous;
}

CKvReportSource* GetKvReportSource() { return g_reportSource; }

CKvReportSource* SetKvReportSource(CKvReportSource* pSource) {
  CKvReportSource* previous = g_reportSource;
  g_reportSource = pSource;
  return previous;
}

#pragma once
// The report module's answer to the formula language's CKvReportSource:
// report files and reports in data files are read through CKvqrData, the
// one reader of both. The report module installs it when it registers:
//   SetKvReportSource(QrReportSource());
class CKvReportSource;

// The one instance (it holds no state).
CKvReportSource* QrReportSource();

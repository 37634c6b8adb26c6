/*
 * Serves report cells through CKvReportSource: each load method fills a local CKvqrData, from a
 * file or by report path, and Take copies its counts and cell texts to the caller.
 */
#include "report/data/qrreportsource.h"

#include "formula/kvformulahost.h"
#include "report/data/kvqrdata.h"

namespace {

class CQrReportSource : public CKvReportSource {
 public:
  bool LoadFile(const QString& path, CKvReportCells& out) override {
    CKvqrData table;
    if (!table.LoadFile(path, false)) return false;
    Take(table, out);
    return true;
  }
  bool LoadByReportPath(const QString& reportPath, CKvDatabase* currentDb, CKvReportCells& out) override {
    CKvqrData table;
    if (!table.LoadByReportPath(reportPath, currentDb)) return false;
    Take(table, out);
    return true;
  }

 private:
  // Runs only after a successful load, so a failed one leaves the caller's cells untouched.
  static void Take(const CKvqrData& table, CKvReportCells& out) {
    out.rows = table.m_nRowNum;
    out.cols = table.m_nColNum;
    out.cells = table.m_arCell;
  }
};

}  // namespace

CKvReportSource* QrReportSource() {
  static CQrReportSource source;
  return &source;
}

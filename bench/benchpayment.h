#pragma once
// The payment the posting benchmarks post: cashier 102 takes three months
// (2027-01 to 2027-03) for customer `kno` on 2026-12-14, under the default
// fee parameters (no day start needed).
#include "fee/wtparams.h"
#include "fee/wtpds.h"

namespace kvbench {

inline CWtPdsRec ThreeMonthPayment(const QString& kno) {
  CWtPdsRec rec;
  rec.SetParams(CWtParams());
  rec.m_sKno = kno;
  rec.m_sLb = "1";
  rec.m_sOpr = "102";
  rec.m_sSfdw = "01";
  rec.m_sT = "20261214";
  rec.m_sT0 = "202701";
  rec.m_sT1 = "202703";
  rec.m_nMn = 3;
  rec.m_dMy = 45;
  rec.m_dZn = 0;
  return rec;
}

}  // namespace kvbench

#pragma once
// The payment the posting benchmarks post: cashier 102 takes three months
// (2027-01 to 2027-03) for customer `kno` on 2026-12-14, under the default
// fee parameters (no day start needed).
#include <QByteArray>

#include "data/kvdatabase.h"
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

// One payment of a benchmark year for the month `month` alone, through a
// bulk insert into PDS whose "?"s are KNO, LB, T, T0 and T1 in that order.
inline void InsertMonthPayment(CKvBulkInsert& pds, const QByteArray& kno, const QByteArray& lb, const QByteArray& day,
                               const QByteArray& month) {
  pds.BindUtf8(0, kno.constData(), kno.size());
  pds.BindUtf8(1, lb.constData(), lb.size());
  pds.BindUtf8(2, day.constData(), day.size());
  pds.BindUtf8(3, month.constData(), month.size());
  pds.BindUtf8(4, month.constData(), month.size());
  pds.Insert();
}

}  // namespace kvbench

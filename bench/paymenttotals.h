#pragma once
// A yearly file as the program made it before the payments by day, the
// yardstick of what they gain and cost: the totals index PDS2 in their
// place (`totalsIndex`), or neither.
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fee/wtpds.h"

namespace kvbench {

inline void MakePaymentFileAsBefore(CKvDatabase* db, bool totalsIndex) {
  CKvTransaction trans(db);
  WtDropPaymentDays(db);
  if (totalsIndex) db->Execute(QStringLiteral("CREATE Index PDS2 On PDS(T,NU,MN,MY,ZN,SFDW,LB,OPR)"));
  trans.Commit();
}

}  // namespace kvbench

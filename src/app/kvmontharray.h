#pragma once
// The business months of a yearly data file: SysCsTab group 4, rows 1 to 12
// holding the first day of each business month and row 13 the last day of
// the business year, each as eight digits "yyyymmdd".
#include <QList>
#include <QString>

class CKvDatabase;

struct CKvMonthRecord {
  int CsN = 0;
  QString CsNa;
  QString CsVal;
};

class CKvMonthArray : public QList<CKvMonthRecord> {
 public:
  // Empties the array and appends the rows of group 4 in CsN order.
  void Load(CKvDatabase* pDb);
  // Replaces group 4 by the defaults of year nYear: the calendar months and
  // 31 December. Engine errors reach the caller.
  static void WriteDefaults(CKvDatabase* pDb, int nYear);
  // The check at every log-in: unless the group holds exactly 13 values of
  // eight characters, it is replaced by the defaults of nYear. True when it
  // was replaced.
  static bool RepairIfBroken(CKvDatabase* pDb, int nYear);
};

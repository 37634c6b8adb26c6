/*
 * Keeps the business months of a yearly file, the rows CS=4 of SysCsTab. RepairIfBroken counts the
 * well-formed rows and hands over to WriteDefaults when the count is off. Load checks nothing
 * itself and takes the rows as they stand.
 */
#include "app/kvmontharray.h"

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"

void CKvMonthArray::Load(CKvDatabase* pDb) {
  clear();
  KV_Dbset rs(1, 0, 2, pDb);
  rs.m_sLongNames = {QStringLiteral("CSN")};
  rs.m_sTextNames = {QStringLiteral("Expr1001"), QStringLiteral("Expr1002")};
  for (rs.Open(QStringLiteral(
           "Select CSN,RTrim(CsNa),RTrim(CsVal) From SysCsTab Where CS=4 Order By CSN"));
       !rs.IsEOF(); rs.MoveNext())
    append({static_cast<int>(rs.m_lValues[0]), rs.m_sValues[0], rs.m_sValues[1]});
}

void CKvMonthArray::WriteDefaults(CKvDatabase* pDb, int nYear) {
  static const char* const kNumerals[12] = {"一", "二", "三", "四",  "五",   "六",
                                            "七", "八", "九", "十", "十一", "十二"};
  // The group is replaced whole or not at all.
  CKvTransaction trans(pDb);
  pDb->Execute(QStringLiteral("Delete From SysCsTab Where CS=4"), dbFailOnError);
  const QString insert = QStringLiteral("Insert Into SysCsTab(CS,CSN,CSNA,CSVAL) Values(4,");
  // For nYear 2024 and n 3 the number is 2024 * 100 + 3 = 202403, and the added "01" makes it
  // 20240301.
  for (int n = 1; n <= 12; ++n)
    pDb->Execute(insert + QString::number(n) + QStringLiteral(",'") +
                     QString::fromUtf8(kNumerals[n - 1]) + QStringLiteral("月起始日','") +
                     QString::number(nYear * 100 + n) + QStringLiteral("01')"),
                 dbFailOnError);
  pDb->Execute(insert + QStringLiteral("13,'十二月结束日','") + QString::number(nYear) +
                   QStringLiteral("1231')"),
               dbFailOnError);
  trans.Commit();
}

bool CKvMonthArray::RepairIfBroken(CKvDatabase* pDb, int nYear) {
  // A value of another length is not counted, so one damaged row among 13 gives 12 and the whole
  // group is rewritten.
  if (QueryLong(pDb, QStringLiteral("Select Count(*) From SysCsTab Where CS=4 And Len(RTrim(CsVal))=8")) == 13)
    return false;
  WriteDefaults(pDb, nYear);
  return true;
}

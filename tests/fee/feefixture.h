#pragma once
// A yearly data file with the fee tables, in a temporary folder, and an
// application object with the fee module registered.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "fee/wtdatatype.h"
#include "framework/kverroredge.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "util/kvclock.h"

namespace feetest {

// Runs a record operation as a user's entry point does: a refusal or an
// engine failure is shown by the error edge. True when it went through.
template <typename F>
bool AtEdge(F&& work) {
  return KvRunGuarded(QString(), std::forward<F>(work));
}

// The fee program's identity without start-up; the fee module registers
// itself as a real one does (Initialize).
class FeeApp : public CKvApp {
 public:
  FeeApp() {
    m_nProductNumber = 22;
    m_strVersionKey = "A4.6";
    m_strProductCode = "Kvwt";
    m_strDataFileExt = "wtd";
    type = new CWtDataType;
    type->Initialize();
  }
  ~FeeApp() override { CloseYearData(); }
  CWtDataType* type;
};

// A data file with SysCsTab and the fee tables of a new file.
inline QString MakeFeeFile(const QString& path, CKvDatabase* pDb) {
  if (!CreateDataFile(pDb, path)) return QString();
  CreateSysCsTable(pDb);
  CWtDataType().CreateTables(pDb);
  return path;
}

class FeeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KvClock::SetFixed(kvtest::DefaultTestNow());
    dir = kvtest::NewTempDir("fee");
    ASSERT_FALSE(MakeFeeFile(kvtest::YearLocation(dir, "2026.wtd"), &db).isEmpty());
  }
  void TearDown() override { KvClock::SetFixed(kvtest::DefaultTestNow()); }

  long Count(const QString& sql, const QVariantList& params = {}) { return QueryLong(&db, sql, params); }
  QString Text(const QString& sql, const QVariantList& params = {}) { return QueryText(&db, sql, params); }
  void Exec(const QString& sql, const QVariantList& params = {}) { db.Execute(sql, params); }

  void AddCategory(const QString& kno, const QString& na, double dsm) {
    Exec("Insert Into KHLB(KNO,Na,DSM) Values(?,?,?)", {kno, na, dsm});
  }
  void AddUnit(const QString& kno, const QString& na) { Exec("Insert Into SFDW(KNO,Na) Values(?,?)", {kno, na}); }
  void AddCustomer(const QString& kno, const QString& lb = "1", const QString& t0 = "202612",
                   const QString& t1 = "202612", const QString& xh = "0") {
    Exec("Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values(?,'客户','','','',?,?,?,?,1)",
         {kno, lb, t0, t1, xh});
  }
  void AddPayment(const QString& kno, const QString& t, const QString& opr = "102",
                  const QString& sfdw = "01", const QString& lb = "1") {
    Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
         "Values(?,?,?,?,?,'202701','202703',1,3,30,0,'','')",
         {kno, lb, opr, sfdw, t});
  }

  QString dir;
  CKvDatabase db;
};

}  // namespace feetest

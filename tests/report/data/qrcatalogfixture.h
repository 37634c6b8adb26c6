#pragma once
// A yearly data file with the report tables and KVVAR, and quick ways to
// put catalogue rows and report rows into it by SQL.
#include <gtest/gtest.h>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "qrfixture.h"
#include "report/data/qrschema.h"
#include "report/data/qrtablekey.h"
#include "support/testserver.h"
#include "support/testsupport.h"

namespace qrtest {

class ReportFile : public ::testing::Test {
 protected:
  void SetUp() override { CreateReportFile(&db, kvtest::YearLocation(kvtest::NewTempDir("qr"), "2026.wtd")); }

  // A master table with one row in every report table but qrInfo6/qrInfo7,
  // its catalogue row and a variable of the report module.
  void AddMaster(int no, const QString& name = "表") {
    db.Execute("Insert Into qrInfo(nNo,sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,nColNum) Values(?,?,'',"
               "'','',-2,-2)",
               {no, name});
    db.Execute("Insert Into qrInfo1(nNo,rectBound,rectStatic,sizePaper,bIsRowFirst,nScrFact,nLpFact) "
               "Values(?,'0 0 0 0','0 0 0 0','2100 2970',0,100,100)",
               QVariantList{no});
    db.Execute("Insert Into qrInfo2(nNo,sFlg,sValue) Values(?,'0','1')", QVariantList{no});
    db.Execute("Insert Into qrInfo3(nNo,sFlg,nxy,nValue) Values(?,'1',1,50)", QVariantList{no});
    db.Execute("Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(?,'2',1,1,'255')", QVariantList{no});
    db.Execute("Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values(?,'0',1,1,'x')", QVariantList{no});
    AddKey(no, "", name);
    db.Execute("Insert Into KVVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(3,?,'#a','1','',4)", QVariantList{no});
  }
  void AddKey(int no, const QString& sub, const QString& name = "月", const QString& rpt = "") {
    db.Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(?,?,?,?)", {no, sub, name, rpt});
  }
  // A sub table with its catalogue row and one value.
  void AddSub(int no, const QString& sub, const QString& name = "月") {
    AddKey(no, sub, name);
    db.Execute("Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(?,?,1,1,'9')", {no, sub});
  }
  QStringList SubNos(const QString& table, int no) {
    QStringList out;
    KV_Dbset rs(0, 0, 1, &db);
    rs.m_sTextNames[0] = "Expr1000";
    rs.Open("Select Distinct RTrim(sSubNo) From " + table + " Where nNo=? Order By 1", QVariantList{no});
    for (; !rs.IsEOF(); rs.MoveNext()) out << rs.m_sValues[0];
    return out;
  }
  long Count(const QString& sql, const QVariantList& params = {}) { return QueryLong(&db, sql, params); }

  CKvDatabase db;
};

}  // namespace qrtest

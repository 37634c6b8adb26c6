#include "report/data/qrschema.h"

#include "data/kvdatabase.h"

int QrGetCreateStatements(QStringList& statements) {
  static const char* const kStatements[] = {
      // The two passwords are kept in the operators' salted hash form, which
      // needs more than the 20 bytes a clear password had.
      "Create Table qrInfo(nNo Long,sNa Char(60),sCopyRight Char(10),sWritePsd Char(128),"
      "sReadPsd Char(128),nRowNum Long,nColNum Long)",
      "Create Index qrInfo On qrInfo(nNo)",
      "Create Table qrInfo1(nNo Long,rectBound Char(30),rectStatic Char(30),sizePaper Char(12),"
      "bIsRowFirst Long,nScrFact Long,nLpFact Long)",
      "Create Index qrInfo1 On qrInfo1(nNo)",
      "Create Table qrInfo2(nNo Long,sFlg Char(1),sValue Char(20))",
      "Create Index qrInfo2 On qrInfo2(nNo,sFlg)",
      "Create Table qrInfo3(nNo Long,sFlg Char(1),nxy Long,nValue Long)",
      "Create Index qrInfo3 On qrInfo3(nNo,sFlg,nxy)",
      "Create Table qrInfo4(nNo Long,sFlg Char(1),nx Long,ny Long,sValue Char(30))",
      "Create Index qrInfo4 On qrInfo4(nNo,sFlg,nx,ny)",
      "Create Table qrInfo5(nNo Long,sFlg Char(1),nx Long,ny Long,sValue Char(250))",
      "Create Index qrInfo5 On qrInfo5(nNo,sFlg,nx,ny)",
      "Create Table qrInfo6(nNo Long,sSubNo Char(15),nx Long,ny Long,sValue Char(250))",
      "Create Index qrInfo6 On qrInfo6(nNo,sSubNo,nx,ny)",
      "Create Table qrInfo7(nNo Long,sSubNo Char(15),sNa Char(60),srptNo Char(20))",
      "Create Index qrInfo7 On qrInfo7(nNo,sSubNo)",
  };
  for (const char* s : kStatements) statements.append(QString::fromLatin1(s));
  return static_cast<int>(statements.size());
}

void QrCreateAllTables(CKvDatabase* pDb) {
  QStringList statements;
  QrGetCreateStatements(statements);
  for (const QString& s : statements) pDb->Execute(s, dbFailOnError);
}

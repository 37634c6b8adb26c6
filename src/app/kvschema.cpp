// The system tables of a yearly data file: created in a new file, its first
// rows, the tables carried into the next year's file, and the code references
// that the modules name (an operator number in the payments, ...).
#include "app/kvapp.h"
#include "app/kvmontharray.h"
#include "app/kvoperator.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "ui/kvprintformat.h"

namespace {

// The value of a code as it stands in a statement: the integer when one is
// given, else the text as a quoted literal.
QString CodeValue(const QString& text, const int* pnValue) {
  return pnValue ? QString::number(*pnValue) : SqlQuote(text);
}

struct CodeReferences {
  QStringList tables, fields, conditions;
};

CodeReferences CollectReferences(const QList<CKvDataType*>& types, const QString& strKind) {
  CodeReferences refs;
  for (CKvDataType* type : types) {
    QStringList tables, fields, conditions;
    type->GetCodeReferences(strKind, tables, fields, conditions);
    for (qsizetype i = 0; i < tables.size(); ++i) {
      refs.tables.append(tables[i]);
      refs.fields.append(fields.value(i));
      refs.conditions.append(conditions.value(i));
    }
  }
  return refs;
}

// Installs the application's hook into the print format's defaults.
const bool kPrintFormatHook = [] {
  CKvPrintFormat::SetDefaultsHook([](int nFlag, const QString& sFieldMode, CKvPrintFormat* p) {
    if (CKvApp* app = GetKvApp()) app->GetDefaultPrintFormat(nFlag, sFieldMode, p);
  });
  return true;
}();

}  // namespace

void CKvApp::CreateSystemTables(CKvDatabase* pDb) {
  pDb->Execute(QStringLiteral("CREATE TABLE SYSTAB(NA CHAR(40),KJ CHAR(8),AN CHAR(10),PY LONG,"
                              "MM LONG,JT CHAR(3),T1 CHAR(8),T13 CHAR(8))"),
               dbFailOnError);
  CreateSysCsTable(pDb);

  // Version stamp: data version left-aligned in four characters, then the revision.
  CSysCsRecord stamp(pDb);
  stamp.Set(9133, 1, QStringLiteral("0"),
            QStringLiteral("%1").arg(GetDataVersion(), -4) + QString::number(GetDataRevision()));
  stamp.Insert(stamp, pDb, 0);

  pDb->Execute(QStringLiteral("CREATE TABLE OPR(OPNO CHAR(3),NA CHAR(8),PSD CHAR(%1))")
                   .arg(kOperatorPasswordWidth),
               dbFailOnError);
  pDb->Execute(QStringLiteral("CREATE TABLE PWR(OPNO CHAR(3),PWR CHAR(4))"), dbFailOnError);
  pDb->Execute(QStringLiteral("CREATE INDEX PWR ON PWR(OPNO)"), dbFailOnError);
  pDb->Execute(QStringLiteral("Create Table KvFormList(nFlag Long,nForm Long,sFna Char(200),"
                              "nOpen Long,nTopNum Long)"),
               dbFailOnError);
  pDb->Execute(QStringLiteral("Create Table KvFormFormula(nFlag Long,nForm Long,nCol Long,"
                              "nType Long,nFact Long,nLess Long,nMore Long,sFormula Char(200))"),
               dbFailOnError);
  pDb->Execute(QStringLiteral("Create Table KvFormTopWord(nFlag Long,nForm Long,nCol1 Long,"
                              "nRow1 Long,nCol2 Long,nRow2 Long,sWords Char(100))"),
               dbFailOnError);
  pDb->Execute(QStringLiteral("Create Table KvFormHeadNote(nFlag Long,nForm Long,bIsTail Long,"
                              "nRow Long,nColPecent Long,bIsUse Long,bIsSystem Long,"
                              "sNote Char(20),sWords Char(200))"),
               dbFailOnError);
  pDb->Execute(QStringLiteral("Create Table KVVAR(nSoft Long,nNo Long,SVAR CHAR(10),"
                              "SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)"),
               dbFailOnError);
  pDb->Execute(QStringLiteral("Create Index KVVAR On KVVAR(nSoft,nNo)"), dbFailOnError);
  CKvPrintFormat::CreatePageSetTables(pDb);
  CKvPrintFormat::CreateFontTable(pDb);

  for (CKvDataType* type : m_dataTypes) type->CreateTables(pDb);
}

void CKvApp::InsertInitialRows(CKvDatabase* pDb, int nYear) {
  pDb->Execute(QStringLiteral("Insert Into SYSTAB(NA,KJ,PY,MM,JT,T1,T13) "
                              "Values('××单位','×××',%1,0,'031','×××','')")
                   .arg(nYear),
               dbFailOnError);
  // Both start with the empty password, stored in the salted form.
  pDb->Execute(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values('101','管理员',?)"),
               {CKvOperatorRec::MakeStoredPassword(QString())}, dbFailOnError);
  pDb->Execute(QStringLiteral("Insert Into OPR(OPNO,NA,PSD) Values('102','×××',?)"),
               {CKvOperatorRec::MakeStoredPassword(QString())}, dbFailOnError);
  pDb->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('101','0001')"), dbFailOnError);

  QStringList codes, names;
  GetPermissionList(codes, names);
  for (qsizetype i = 1; i < codes.size(); ++i)
    pDb->Execute(QStringLiteral("Insert Into PWR(OPNO,PWR) Values('102',?)"), {codes[i]},
                 dbFailOnError);

  CKvMonthArray::WriteDefaults(pDb, nYear);
  for (CKvDataType* type : m_dataTypes) type->InitFileVariables(pDb, nYear);
}

bool CKvApp::IsCodeUnused(CKvDatabase* pDb, const QString& strKind, const QString& strText,
                          int* pnValue) {
  const CodeReferences refs = CollectReferences(m_dataTypes, strKind);
  const QString value = CodeValue(strText, pnValue);
  for (qsizetype i = 0; i < refs.tables.size(); ++i) {
    const QString sql = QStringLiteral("SELECT COUNT(*) from ") + refs.tables[i] +
                        QStringLiteral(" where ") + refs.fields[i] + u'=' + value +
                        refs.conditions[i];
    if (QueryLong(pDb, sql) > 0) return false;
  }
  return true;
}

void CKvApp::ReplaceCode(CKvDatabase* pDb, const QString& strKind, const QString& strOld,
                         const QString& strNew, int* pnOld, int* pnNew) {
  const CodeReferences refs = CollectReferences(m_dataTypes, strKind);
  const QString oldValue = CodeValue(strOld, pnOld);
  const QString newValue = CodeValue(strNew, pnNew);
  for (qsizetype i = 0; i < refs.tables.size(); ++i) {
    const QString& field = refs.fields[i];
    pDb->Execute(QStringLiteral("update ") + refs.tables[i] + QStringLiteral(" set ") + field +
                     u'=' + newValue + QStringLiteral(" where ") + field + u'=' + oldValue +
                     refs.conditions[i],
                 dbFailOnError);
  }
}

void CKvApp::GetDefaultPrintFormat(int nFlag, const QString& sFieldMode,
                                   CKvPrintFormat* pFormat) {
  for (CKvDataType* type : m_dataTypes) type->GetDefaultPrintFormat(nFlag, sFieldMode, pFormat);
}

void CKvApp::CopySystemTables(CKvDatabase* pSrc, CKvDatabase* pDst) {
  static const char* const kCarried[] = {
      "OPR",          "PWR",           "KVFONT",         "KVPAGESET", "FIELDWIDTH", "KvFormList",
      "KvFormFormula", "KvFormTopWord", "KvFormHeadNote", "SysCsTab",  "KVVAR"};
  // Every row is inserted. A table the source lacks is left out; one it has
  // that cannot be copied fails the whole carry-over, so that a new year
  // never starts without its operators or settings.
  for (const char* table : kCarried) {
    const QString name = QString::fromLatin1(table);
    if (!TableExists(pSrc, name)) continue;
    if (!CopyTableRows(pSrc, pDst, name))
      throw CKvDbException(0, QStringLiteral("拷贝表“%1”失败！").arg(name));
  }
  for (CKvDataType* type : m_dataTypes) type->CopySettingsTables(pSrc, pDst);
}

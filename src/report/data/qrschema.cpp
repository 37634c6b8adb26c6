#include "report/data/qrschema.h"

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"

namespace {

// qrInfo's columns, shared by its creation and the widening of an older file.
// The two passwords are kept in the operators' salted hash form, which needs
// more than the 20 bytes a clear password had.
constexpr const char* kQrInfoColumns =
    "nNo Long,sNa Char(60),sCopyRight Char(10),sWritePsd Char(128),sReadPsd Char(128),nRowNum Long,nColNum Long";
constexpr int kPasswordWidth = 128;

// The upgrade of a file from before multi-level sub tables: the long sub
// number of the values becomes a text, and the catalogue is built from the
// masters and the sub tables found in the values.
const char* const kMultiLevelUpgrade[] = {
    "Create Table qrInfotmp(nNo Long,nSubNo Long,nx Long,ny Long,sValue char(250))",
    "Insert Into qrInfotmp(nNo,nSubNo,nx,ny,sValue) Select nNo,nSubNo,nx,ny,sValue From qrInfo6",
    "Drop Table qrInfo6",
    "Create Table qrInfo6(nNo Long,sSubNo char(15),nx Long,ny Long,sValue char(250))",
    "Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Select nNo,Left(nSubNo,15),nx,ny,sValue From qrInfotmp",
    "Drop Table qrInfotmp",
    "Create Index qrInfo6 On qrInfo6(nNo,sSubNo,nx,ny)",
    "Create Table qrInfo7(nNo Long,sSubNo char(15),sNa Char(60),srptNo Char(20))",
    "Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Select nNo,'',sNa,'' From qrInfo",
    "Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Select distinct nNo,sSubNo,'月','' From qrInfo6",
    "Create Index qrInfo7 On qrInfo7(nNo,sSubNo)",
};

const char* const kOldSheetTables[] = {"FMT1", "FMT2", "FMT3", "SheetTab"};

bool PasswordsTooNarrow(CKvDatabase* pDb) {
  for (const char* field : {"sWritePsd", "sReadPsd"}) {
    const int width = FieldWidth(pDb, QStringLiteral("qrInfo"), QString::fromLatin1(field));
    if (width > 0 && width < kPasswordWidth) return true;
  }
  return false;
}

}  // namespace

bool QrIsReportTable(const QString& table) {
  static const char* const kTables[] = {"qrInfo",  "qrInfo1", "qrInfo2", "qrInfo3",
                                        "qrInfo4", "qrInfo5", "qrInfo6", "qrInfo7"};
  for (const char* t : kTables)
    if (table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) return true;
  return false;
}

int QrGetCreateStatements(QStringList& statements) {
  static const char* const kStatements[] = {
      nullptr,  // qrInfo, from kQrInfoColumns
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
  for (const char* s : kStatements)
    statements.append(s ? QString::fromLatin1(s)
                        : QStringLiteral("Create Table qrInfo(%1)").arg(QLatin1String(kQrInfoColumns)));
  return static_cast<int>(statements.size());
}

void QrCreateAllTables(CKvDatabase* pDb) {
  QStringList statements;
  QrGetCreateStatements(statements);
  for (const QString& s : statements) pDb->Execute(s, dbFailOnError);
}

void QrCreateOrUpgradeTables(CKvDatabase* pDb, const std::function<void()>& beforeMultiLevelUpgrade) {
  if (!TableExists(pDb, QStringLiteral("qrInfo1"))) {
    CKvTransaction trans(pDb);
    QrCreateAllTables(pDb);
    trans.Commit();
    return;
  }
  const bool multiLevel = !TableExists(pDb, QStringLiteral("qrInfo7"));
  const bool widen = PasswordsTooNarrow(pDb);
  QStringList oldSheet;
  for (const char* t : kOldSheetTables)
    if (TableExists(pDb, QString::fromLatin1(t))) oldSheet.append(QString::fromLatin1(t));
  // Dropped only together with FMT1, the mark of the old sheet format.
  if (!oldSheet.contains(QStringLiteral("FMT1"), Qt::CaseInsensitive)) oldSheet.clear();
  const bool positiveCounts =
      QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo Where nRowNum>0 Or nColNum>0")) > 0;
  // A file that is up to date is only read, so that a read-only one opens.
  if (!multiLevel && !widen && oldSheet.isEmpty() && !positiveCounts) return;

  if (multiLevel && beforeMultiLevelUpgrade) beforeMultiLevelUpgrade();
  CKvTransaction trans(pDb);
  if (multiLevel)
    for (const char* sql : kMultiLevelUpgrade) pDb->Execute(QString::fromUtf8(sql), dbFailOnError);
  if (widen)
    RebuildTable(pDb, QStringLiteral("qrInfo"), QLatin1String(kQrInfoColumns),
                 {QStringLiteral("Create Index qrInfo On qrInfo(nNo)")});
  for (const QString& t : oldSheet) pDb->Execute(QStringLiteral("Drop Table ") + t, dbFailOnError);
  if (positiveCounts) {
    pDb->Execute(QStringLiteral("Update qrInfo Set nRowNum=-nRowNum Where nRowNum>0"), dbFailOnError);
    pDb->Execute(QStringLiteral("Update qrInfo Set nColNum=-nColNum Where nColNum>0"), dbFailOnError);
  }
  trans.Commit();
}

void QrTransferReports(CKvDatabase* pSrc, CKvDatabase* pDst, const std::function<void(const QString&)>& progress) {
  // The layouts, formulas and the catalogue of master and sub tables go into
  // the new year; the values of the sub tables (qrInfo6) do not.
  static const struct {
    const char* table;
    const char* keys;
  } kTables[] = {
      {"qrInfo", "nNo"},
      {"qrInfo1", "nNo"},
      {"qrInfo2", "nNo,sFlg"},
      {"qrInfo3", "nNo,sFlg,nxy"},
      {"qrInfo4", "nNo,sFlg,nx,ny"},
      {"qrInfo5", "nNo,sFlg,nx,ny"},
      {"qrInfo7", "nNo,sSubNo"},
  };
  CKvTransaction trans(pDst);
  for (const auto& t : kTables) {
    const QString table = QString::fromLatin1(t.table);
    if (!CopyTableRows(pSrc, pDst, table, progress, QString::fromLatin1(t.keys).split(QLatin1Char(','))))
      throw CKvDbException(0, QStringLiteral("复制%1表失败！").arg(table));
  }
  trans.Commit();
}

// A report's rows in the yearly data file (qrInfo to qrInfo6), as a file
// from another office or an exchange file may hold them: any numbers, reals
// and texts in any column. The loader reads them or refuses them; a table it
// read is whole (each cell with its parts, none keeping a cut-off code),
// saves under another number (or is refused before anything is written) and
// opens again; the exchange file's load takes it as well, and what that load
// writes opens again.
//
// Input: rows one after another. A row is a byte choosing the table, then
// its columns: a number column is a byte choosing integer, real or text and
// the value (8 bytes, or a text up to NUL); a text column a text up to NUL.
// The report is number 1 with sub table "1".
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <memory>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "fuzzsupport.h"
#include "report/data/qrexchange.h"
#include "report/data/qrschema.h"
#include "report/data/qrtablekey.h"
#include "reportfuzz.h"
#include "util/kvpasswordwork.h"

namespace {

CKvDatabase* Db() {
  static std::unique_ptr<QTemporaryDir> dir;
  static std::unique_ptr<CKvDatabase> db;
  if (!db) {
    // A clear password read is hashed at the save: cheaply here.
    KvSetPasswordIterations(1);
    dir = std::make_unique<QTemporaryDir>();
    db = std::make_unique<CKvDatabase>();
    db->Create(dir->path() + "/2026.wtd", QStringLiteral("fuzz-key"));
    QrCreateAllTables(db.get());
    db->Execute(QStringLiteral("Create Table KVVAR(nSoft Long,nNo Long,SVAR CHAR(10),"
                               "SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)"));
    db->Execute(QStringLiteral("Create Index KVVAR On KVVAR(nSoft,nNo)"));
  }
  return db.get();
}

QVariant TakeNumber(kvfuzz::Input& in) {
  switch (in.Take<uint8_t>() % 3) {
    case 0: return QVariant(qlonglong(in.Take<int64_t>()));
    case 1: return QVariant(in.Take<double>());
    default: return QVariant(in.TakeText());
  }
}

struct Table {
  const char* sql;
  const char* columns;  // after nNo: 'n' a number, 't' a text
};

const Table kTables[] = {
    {"Insert Into qrInfo(nNo,sNa,sCopyRight,sWritePsd,sReadPsd,nRowNum,nColNum) Values(1,?,?,?,?,?,?)", "ttttnn"},
    {"Insert Into qrInfo1(nNo,rectBound,rectStatic,sizePaper,bIsRowFirst,nScrFact,nLpFact) Values(1,?,?,?,?,?,?)",
     "tttnnn"},
    {"Insert Into qrInfo2(nNo,sFlg,sValue) Values(1,?,?)", "tt"},
    {"Insert Into qrInfo3(nNo,sFlg,nxy,nValue) Values(1,?,?,?)", "tnn"},
    {"Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(1,?,?,?,?)", "tnnt"},
    {"Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values(1,?,?,?,?)", "tnnt"},
    {"Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(1,'1',?,?,?)", "nnt"},
};

void InsertRows(CKvDatabase* db, kvfuzz::Input& in) {
  for (int rows = 0; rows < 64 && !in.Empty(); ++rows) {
    const Table& t = kTables[in.Take<uint8_t>() % std::size(kTables)];
    QVariantList values;
    for (const char* c = t.columns; *c; ++c) values.append(*c == 'n' ? TakeNumber(in) : QVariant(in.TakeText()));
    try {
      db->Execute(QString::fromLatin1(t.sql), values, dbFailOnError);
    } catch (const CKvDbException&) {
      // A text too long for its column: the engine refuses the row.
    }
  }
}

// Whether every cell string has exactly `parts` parts, none of them keeping
// a cut-off or stray code.
bool PartsWhole(const CKvqrData& t, int parts) {
  for (const QString& cell : t.m_arCell)
    if (cell.count(QChar(CKvqrData::kPartSep)) != parts - 1 || CKvqrData::DropCutFormatCodesOfCell(cell) != cell)
      return false;
  return true;
}

// Loads report 1 (with sub table "1" when asked): false when refused or missing.
bool Load(CKvDatabase* db, CKvqrData* table, int no, const QString& subNo) {
  try {
    return table->LoadFromDb(no, subNo, false, db);
  } catch (const CKvException&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvfuzz::QuietMessageBoxes();
  CKvDatabase* db = Db();
  kvfuzz::Input in(data, size);
  CKvTransaction trans(db);  // never committed: every input starts from empty tables
  db->Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'','m','')"));
  db->Execute(QStringLiteral("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'1','s','')"));
  InsertRows(db, in);
  // Large tables within the limits only make each run slower: the
  // coordinates are what is sought here, so at most 400 cells.
  {
    KvStatement st = db->PrepareQuery(QStringLiteral("Select nRowNum,nColNum From qrInfo Where nNo=1"));
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
      const qint64 rows = KvColumnLong(st.get(), 0), cols = KvColumnLong(st.get(), 1);
      if (rows >= -900 && rows <= 900 && cols >= -60 && cols <= 60 && qAbs(rows * cols) > 400) return 0;
    }
  }

  CKvqrData master;
  const bool read = Load(db, &master, 1, QString());
  if (read && (!master.CheckShape().isEmpty() || !master.AreValuesWithinLimits() || !PartsWhole(master, 3)))
    __builtin_trap();
  CKvqrData sub;
  if (Load(db, &sub, 1, QStringLiteral("1")) && (!sub.CheckShape(true).isEmpty() || !PartsWhole(sub, 4)))
    __builtin_trap();
  CKvqrData values;
  if (values.LoadByReportPath(QStringLiteral("1\\1"), db) && (!values.CheckShape(true).isEmpty() || !PartsWhole(values, 1)))
    __builtin_trap();

  if (read) {
    // What was read saves (or is refused before a row is written) and opens again.
    bool saved = false;
    try {
      master.SaveAllToDb(2, QString(), false, db);
      saved = true;
    } catch (const CKvRefusal&) {
      if (QueryLong(db, QStringLiteral("Select Count(*) From qrInfo Where nNo=2")) != 0) __builtin_trap();
    }
    CKvqrData again;
    if (saved && !Load(db, &again, 2, QString())) __builtin_trap();
  }
  // The exchange file's load: the report and its sub table into report 3.
  try {
    KvqrLoadPlan plan;
    plan.sources = {CKvqrTableKey(1, QString()), CKvqrTableKey(1, QStringLiteral("1"))};
    plan.targets = {CKvqrTableKey(3, QString(), QStringLiteral("载入")), CKvqrTableKey(3, QStringLiteral("1"), QStringLiteral("分表"))};
    QrLoadReports(plan, db, db);
    // What the load wrote opens again.
    for (const QString& sub : {QString(), QStringLiteral("1")}) {
      CKvqrTableKey key;
      CKvqrData opened;
      if (key.Load(3, sub, db) && !Load(db, &opened, 3, sub)) __builtin_trap();
    }
  } catch (const CKvException&) {
    // A damaged report refuses the whole load, as the dialog shows it.
  }
  return 0;
}

// A report's rows in the yearly data file (qrInfo to qrInfo6), as a file
// from another office or an exchange file may hold them: any numbers, reals
// and texts in any column. The loader reads them or refuses them; a table it
// read is whole (each cell with its parts, none keeping a cut-off code),
// saves under another number (or is refused before anything is written) and
// opens again. The exchange file's load and an export each take it or leave
// it out with a reason, never stopping at it: what they wrote opens again,
// and an export changes the catalogue row only of a table it wrote.
//
// Input: rows one after another. A row is a byte choosing the table, then
// its columns: a number column is a byte choosing integer, real or text and
// the value (8 bytes, or a text up to NUL); a text column a text up to NUL.
// The report is number 1 with sub table "1".
#include <QTemporaryDir>


#include <algorithm>
#include <cstdint>
#include <memory>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "fuzzsupport.h"
#include "report/data/qrexchange.h"
#include "report/data/qrschema.h"
#include "report/data/qrtablekey.h"
#include "reportfuzz.h"
#include "util/kvpasswordwork.h"

namespace {

// A data file with the report tables: the yearly one (0) or the scratch file
// of an export (1).
CKvDatabase* Db(int which = 0) {
  static std::unique_ptr<QTemporaryDir> dir;
  static std::unique_ptr<CKvDatabase> dbs[2];
  if (!dbs[which]) {
    // A clear password read is hashed at the save: cheaply here.
    KvSetPasswordIterations(1);
    if (!dir) dir = std::make_unique<QTemporaryDir>();
    auto& db = dbs[which];
    db = std::make_unique<CKvDatabase>();
    db->Create(dir->path() + (which == 0 ? "/2026.wtd" : "/QrDataMDB.qrdata"), QStringLiteral("fuzz-key"));
    QrCreateAllTables(db.get());
    db->Execute(QStringLiteral("Create Table KVVAR(nSoft Long,nNo Long,SVAR CHAR(10),"
                               "SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)"));
    db->Execute(QStringLiteral("Create Index KVVAR On KVVAR(nSoft,nNo)"));
    CreateSysCsTable(db.get());
  }
  return dbs[which].get();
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
    CKvCursor st = db->PrepareQuery(QStringLiteral("Select nRowNum,nColNum From qrInfo Where nNo=1"));
    while (st.Next()) {
      const qint64 rows = st.Long(0), cols = st.Long(1);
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
  // Each arrives or is named with a reason; a refusal never stops the load.
  try {
    KvqrLoadPlan plan;
    plan.sources = {CKvqrTableKey(1, QString()), CKvqrTableKey(1, QStringLiteral("1"))};
    plan.targets = {CKvqrTableKey(3, QString(), QStringLiteral("载入")), CKvqrTableKey(3, QStringLiteral("1"), QStringLiteral("分表"))};
    QList<KvqrSkip> skipped;
    const int written = QrLoadReports(plan, db, db, &skipped);
    if (written + skipped.size() != 2) __builtin_trap();
    // What the load wrote opens again; what it left out is not there.
    for (const QString& sub : {QString(), QStringLiteral("1")}) {
      CKvqrTableKey key;
      CKvqrData opened;
      const bool left = std::any_of(skipped.begin(), skipped.end(),
                                    [&](const KvqrSkip& k) { return k.nIndex == (sub.isEmpty() ? 0 : 1); });
      if (left && sub.isEmpty() && QueryLong(db, QStringLiteral("Select Count(*) From qrInfo Where nNo=3")) != 0)
        __builtin_trap();
      if (!left && !(key.Load(3, sub, db) && Load(db, &opened, 3, sub))) __builtin_trap();
    }
  } catch (const CKvRefusal&) {
    __builtin_trap();  // one damaged report stopped the whole load
  } catch (const CKvDbException&) {
  }
  // An export of the report and its sub table: each is written and takes its
  // reporting number, or is named and leaves its catalogue row as it was.
  CKvDatabase* temp = Db(1);
  CKvTransaction tempTrans(temp);  // never committed either
  try {
    const KvqrExchangeRows rows = {{QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("m")},
                                   {QStringLiteral("9\\1"), QStringLiteral("1\\1"), QStringLiteral("m")}};
    QList<KvqrSkip> skipped;
    const int copied = QrCopyReportsToTemp(rows, QStringLiteral("单位"), db, temp, &skipped);
    if (copied + skipped.size() != 2) __builtin_trap();
    for (int r = 0; r < 2; ++r) {
      const QString sub = r == 0 ? QString() : QStringLiteral("1");
      const bool left = std::any_of(skipped.begin(), skipped.end(), [&](const KvqrSkip& k) { return k.nIndex == r; });
      CKvqrTableKey stored, copy;
      CKvqrData opened;
      if (!stored.Load(1, sub, db)) __builtin_trap();
      if (left && (stored.srptNo != QString() || copy.Load(1, sub, temp))) __builtin_trap();
      if (!left && (stored.srptNo != rows[r].sRptNo || !copy.Load(1, sub, temp))) __builtin_trap();
      if (!left && sub.isEmpty() && !Load(temp, &opened, 1, sub)) __builtin_trap();
    }
  } catch (const CKvRefusal&) {
    __builtin_trap();  // one damaged report stopped the whole export
  } catch (const CKvDbException&) {
  }
  return 0;
}

/*
 * Tests how a data file gets its report tables: created new, upgraded from an older layout, or
 * filled with definitions from another year's file; the last test covers the default variables.
 * MakeOldFile builds the old layout by hand, and QrCreateOrUpgradeTables must then convert it
 * completely or leave it as it was. The tests count calls of its notice callback to tell an
 * upgrade from a run with nothing to do. The transfer tests use two open databases and compare row
 * counts in the destination, where existing keys take precedence.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "formula/kvvartable.h"
#include "qrcatalogfixture.h"
#include "report/data/qrvariables.h"

namespace {

// Takes the database as a parameter because the transfer tests hold a source and a destination at
// once.
long Count(CKvDatabase* db, const QString& sql) { return QueryLong(db, sql); }

// A file of the time before multi-level sub tables: qrInfo to qrInfo6 with
// a long sub-table number and passwords of 20 bytes, the old sheet tables,
// and counts stored positive.
void MakeOldFile(CKvDatabase* db, const QString& path) {
  // ASSERT_TRUE can be used here because the function returns void. On failure it leaves this
  // helper, not the calling test.
  ASSERT_TRUE(CreateDataFile(db, path));
  // The rows are chosen for the conversion: report 1 has positive counts and report 2 already
  // negative ones, and sub table 3 of report 1 has two cells, so catalogue rows must be made per
  // sub table and not per value.
  for (const char* sql : {
           "Create Table qrInfo(nNo Long,sNa Char(60),sCopyRight Char(10),sWritePsd Char(20),sReadPsd Char(20),"
           "nRowNum Long,nColNum Long)",
           "Create Index qrInfo On qrInfo(nNo)",
           "Create Table qrInfo1(nNo Long,rectBound Char(30),rectStatic Char(30),sizePaper Char(12),"
           "bIsRowFirst Long,nScrFact Long,nLpFact Long)",
           "Create Table qrInfo6(nNo Long,nSubNo Long,nx Long,ny Long,sValue Char(250))",
           "Create Table FMT1(A Long)", "Create Table FMT2(A Long)", "Create Table FMT3(A Long)",
           "Create Table SheetTab(A Long)",
           "Insert Into qrInfo Values(1,'损益表','Kvqr','abc','',20,8)",
           "Insert Into qrInfo Values(2,'资产表','Kvqr','','',-5,-3)",
           "Insert Into qrInfo6 Values(1,3,1,1,'10')", "Insert Into qrInfo6 Values(1,3,2,1,'11')",
           "Insert Into qrInfo6 Values(1,12,1,1,'12')", "Insert Into qrInfo6 Values(2,1,1,1,'x')",
       })
    db->Execute(QString::fromUtf8(sql));
}

}  // namespace

// The notice belongs to the upgrade of an old file, so creating the tables from nothing must not
// raise it. Passwords have the wide column from the start.
TEST(QrUpgrade, ANewFileGetsTheEightTablesAndNothingElse) {
  CKvDatabase db;
  ASSERT_TRUE(CreateDataFile(&db, kvtest::YearLocation(kvtest::NewTempDir(), "n.wtd")));
  int notices = 0;
  QrCreateOrUpgradeTables(&db, [&] { ++notices; });
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(db.TableNames().size(), 8);
  EXPECT_EQ(FieldWidth(&db, "qrInfo", "sWritePsd"), 128);
  // A second run finds nothing to do.
  QrCreateOrUpgradeTables(&db, [&] { ++notices; });
  EXPECT_EQ(notices, 0);
}

TEST(QrUpgrade, AnOldFileIsUpgradedOnceAndWhole) {
  CKvDatabase db;
  MakeOldFile(&db, kvtest::YearLocation(kvtest::NewTempDir(), "o.wtd"));
  int notices = 0;
  QrCreateOrUpgradeTables(&db, [&] { ++notices; });
  EXPECT_EQ(notices, 1);
  // Text sub numbers; a catalogue row per master and one "月" row per sub table.
  EXPECT_EQ(QueryText(&db, "Select sSubNo From qrInfo6 Where nNo=1 And sValue='12'"), "12");
  // Two masters plus sub tables 3 and 12 of report 1 and 1 of report 2 make 5. The two cells of
  // sub table 3 give one row.
  EXPECT_EQ(Count(&db, "Select Count(*) From qrInfo7"), 5);
  EXPECT_EQ(Count(&db, "Select Count(*) From qrInfo7 Where sSubNo='' And sNa='损益表'"), 1);
  EXPECT_EQ(Count(&db, "Select Count(*) From qrInfo7 Where nNo=1 And sSubNo='3' And sNa='月'"), 1);
  // Counts negative, old sheet tables gone, passwords widened with their rows.
  EXPECT_EQ(Count(&db, "Select Count(*) From qrInfo Where nRowNum>0 Or nColNum>0"), 0);
  // A positive count changes its sign, 20 to -20, while the -5 below stays. Negating without
  // looking at the sign would turn it positive.
  EXPECT_EQ(Count(&db, "Select nRowNum From qrInfo Where nNo=1"), -20);
  EXPECT_EQ(Count(&db, "Select nRowNum From qrInfo Where nNo=2"), -5);
  for (const char* t : {"FMT1", "FMT2", "FMT3", "SheetTab", "qrInfotmp"}) EXPECT_FALSE(TableExists(&db, t)) << t;
  EXPECT_EQ(FieldWidth(&db, "qrInfo", "sReadPsd"), 128);
  EXPECT_EQ(QueryText(&db, "Select sWritePsd From qrInfo Where nNo=1"), "abc");
  // Dropping the index throws if it does not exist, so this line is itself the check; the next one
  // restores it for the second run.
  db.Execute("DROP INDEX qrInfo ON qrInfo");  // the index came back with the table
  db.Execute("Create Index qrInfo On qrInfo(nNo)");

  // The next log-in: nothing more to do, nothing asked.
  QrCreateOrUpgradeTables(&db, [&] { ++notices; });
  // The counter still stands at 1 from the first run. Repeating the conversion would double
  // catalogue rows or flip the counts again, so the checks below cover both.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(Count(&db, "Select Count(*) From qrInfo7"), 5);
  EXPECT_EQ(Count(&db, "Select nRowNum From qrInfo Where nNo=1"), -20);
}

TEST(QrUpgrade, AFailedUpgradeLeavesTheFileAsItWasForTheNextTry) {
  CKvDatabase db;
  MakeOldFile(&db, kvtest::YearLocation(kvtest::NewTempDir(), "f.wtd"));
  // A sub-table value wider than the new column makes the upgrade fail
  // after qrInfo6 was dropped and made anew.
  db.Execute("Drop Table qrInfo6");
  db.Execute("Create Table qrInfo6(nNo Long,nSubNo Long,nx Long,ny Long,sValue Char(255))");
  db.Execute("Insert Into qrInfo6 Values(1,3,1,1,'10')");
  // The 252 characters fit the old column of 255, so the row is stored here without trouble and
  // fails later, while being copied into the new table.
  db.Execute("Insert Into qrInfo6 Values(3,1,1,1,?)", QVariantList{QString(252, QChar(u'x'))});
  // The error must reach the caller, and the checks that follow look for traces of each stage: new
  // tables, dropped tables, rewritten values, changed signs and widened passwords. Any one left
  // behind would confuse the next attempt.
  EXPECT_THROW(QrCreateOrUpgradeTables(&db), CKvDbException);
  EXPECT_FALSE(TableExists(&db, "qrInfo7"));
  EXPECT_FALSE(TableExists(&db, "qrInfotmp"));
  EXPECT_TRUE(TableExists(&db, "FMT1"));
  EXPECT_EQ(FieldWidth(&db, "qrInfo6", "sValue"), 255);
  EXPECT_EQ(Count(&db, "Select Count(*) From qrInfo6"), 2);
  EXPECT_EQ(Count(&db, "Select nRowNum From qrInfo Where nNo=1"), 20);
  EXPECT_EQ(FieldWidth(&db, "qrInfo", "sWritePsd"), 20);

  // With the wide value gone the same open database upgrades, which also shows that the failed
  // attempt left it usable.
  db.Execute("Delete From qrInfo6 Where nNo=3");
  QrCreateOrUpgradeTables(&db);
  EXPECT_TRUE(TableExists(&db, "qrInfo7"));
}

TEST(QrUpgrade, AnUpToDateReadOnlyFileOpens) {
  const QString path = kvtest::YearLocation(kvtest::NewTempDir(), "r.wtd");
  {
    // The block ends the life of this database object before the permissions change, so the file
    // is opened afresh as a read-only one below.
    CKvDatabase db;
    qrtest::CreateReportFile(&db, path);
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, path));
  // When nothing needs upgrading the function must not attempt a write, since a read-only file
  // would refuse it.
  EXPECT_NO_THROW(QrCreateOrUpgradeTables(&db));
}

TEST(QrTransfer, CarriesDefinitionsWithoutSubValuesAndSkipsKeysPresent) {
  CKvDatabase src, dst;
  qrtest::CreateReportFile(&src, kvtest::YearLocation(kvtest::NewTempDir(), "2025.wtd"));
  qrtest::CreateReportFile(&dst, kvtest::YearLocation(kvtest::NewTempDir(), "2026.wtd"));
  for (const char* sql : {"Insert Into qrInfo Values(1,'甲','','','',-2,-2)",
                          "Insert Into qrInfo Values(2,'乙','','','',-2,-2)",
                          "Insert Into qrInfo1 Values(1,'','','',0,100,100)",
                          "Insert Into qrInfo2 Values(1,'0','3')", "Insert Into qrInfo3 Values(1,'1',1,60)",
                          "Insert Into qrInfo4 Values(1,'2',1,1,'255')", "Insert Into qrInfo5 Values(1,'0',1,1,'a')",
                          "Insert Into qrInfo5 Values(1,'1',1,1,'f')", "Insert Into qrInfo6 Values(1,'1',1,1,'v')",
                          "Insert Into qrInfo7 Values(1,'','甲','')", "Insert Into qrInfo7 Values(1,'1','月','')",
                          "Insert Into qrInfo7 Values(2,'','乙','')"})
    src.Execute(QString::fromUtf8(sql));
  // The new year has report 2 already, under its own name.
  dst.Execute("Insert Into qrInfo Values(2,'本年乙','','','',-2,-2)");
  // Report 2 is present here in both its definition and its catalogue row, so both tables must
  // pass over it during the transfer.
  dst.Execute("Insert Into qrInfo7 Values(2,'','本年乙','')");

  QStringList seen;
  QrTransferReports(&src, &dst, [&](const QString& key) { seen << key; });
  EXPECT_FALSE(seen.isEmpty());
  EXPECT_EQ(Count(&dst, "Select Count(*) From qrInfo"), 2);
  EXPECT_EQ(QueryText(&dst, "Select sNa From qrInfo Where nNo=2"), "本年乙");
  // Two rows of report 1 share the number and differ in the second column; both must arrive. In
  // qrInfo7, the two rows of report 1 join the one already there, which makes 3.
  EXPECT_EQ(Count(&dst, "Select Count(*) From qrInfo5"), 2);
  EXPECT_EQ(Count(&dst, "Select Count(*) From qrInfo7"), 3);
  EXPECT_EQ(Count(&dst, "Select Count(*) From qrInfo6"), 0);
  for (const char* t : {"qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4"})
    EXPECT_EQ(Count(&dst, QString("Select Count(*) From %1").arg(t)), 1) << t;

  // Carried again: nothing doubles.
  QrTransferReports(&src, &dst);
  // On the second run the rows carried before are themselves keys already present, so they are
  // skipped like report 2.
  EXPECT_EQ(Count(&dst, "Select Count(*) From qrInfo5"), 2);
}

TEST(QrTransfer, AFailingTableTakesTheWholeItemBack) {
  CKvDatabase src, dst;
  qrtest::CreateReportFile(&src, kvtest::YearLocation(kvtest::NewTempDir(), "2025.wtd"));
  qrtest::CreateReportFile(&dst, kvtest::YearLocation(kvtest::NewTempDir(), "2026.wtd"));
  src.Execute("Insert Into qrInfo Values(1,'甲','','','',-2,-2)");
  src.Execute("Insert Into qrInfo7 Values(1,'','甲','')");
  dst.Execute("Drop Table qrInfo7");
  // The name column holds a single byte, too little for the Chinese character in the source row,
  // so the insert into this table fails.
  dst.Execute("Create Table qrInfo7(nNo Long,sSubNo Char(15),sNa Char(1),srptNo Char(20))");
  EXPECT_THROW(QrTransferReports(&src, &dst), CKvDbException);
  // A definition without its catalogue row would be half a report, so the failure has to take the
  // qrInfo row back as well.
  EXPECT_EQ(Count(&dst, "Select Count(*) From qrInfo"), 0);
}

// Order matters because entries are checked by position. The flag adds two variables at the end,
// at indexes 25 and 26, and the expression of the last one uses #dw, the entry just before it.
TEST(QrVariables, TwentyFiveOrTwentySevenInOrder) {
  CKvVarTable plain;
  QrAppendDefaultVariables(&plain, false);
  ASSERT_EQ(plain.GetCount(), 25);
  EXPECT_EQ(plain.GetAt(0).m_strName, "#z");
  EXPECT_EQ(plain.GetAt(1).m_strExpression, R"(jx()+"\..\"+str(#n-1)+right(jx(),4))");
  EXPECT_EQ(plain.GetAt(11).m_strExpression, R"(str(#n)+"年 "+#y+"月 "+#m+日)");
  EXPECT_EQ(plain.GetAt(14).m_nType, CKvFormulaVar::TYPE_AUTO);
  EXPECT_EQ(plain.GetAt(24).m_strName, "#jc");
  EXPECT_EQ(plain.GetAt(24).m_strNote, "子表级次(1、2、3、4)");
  // Every one fits its KVVAR row.
  for (const CKvFormulaVar& v : plain.m_vars) EXPECT_EQ(CKvVarTable::CheckFits(v), "") << v.m_strName.toStdString();

  CKvVarTable units;
  QrAppendDefaultVariables(&units, true);
  ASSERT_EQ(units.GetCount(), 27);
  EXPECT_EQ(units.GetAt(25).m_strName, "#dw");
  EXPECT_EQ(units.GetAt(26).m_strExpression, "iif(qrxh(1)>2,co(),dwzma(#dw))");
}

// The fee module's data type: tables of a new file, the upgrade of an old
// one, parameters on opening, permissions, code references, year-end
// transfer items and template registration.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>
#include <QLabel>

#include "data/jetsql.h"
#include "data/kvsqlite_p.h"
#include "data/kvdbset.h"
#include "app/kvyearenddlg.h"
#include "feefixture.h"
#include "fee/wtpds.h"
#include "framework/kvdocview.h"
#include "sqlite3.h"
#include "util/kvlocation.h"

using namespace feetest;

namespace {

// "TABLE:index(columns)" of the engine's indexes, sorted.
QStringList Indexes(CKvDatabase* db) {
  return db->IndexSignatures();
}

QString Stored(const char* table, const char* index) {
  return kvjet::StoredIndexName(table, index).mid(1).chopped(1);
}

// "NAME type size" of every field of a table.
QStringList Fields(CKvDatabase* db, const QString& table) {
  QStringList out;
  for (const CKvFieldInfo& f : db->GetFields(table))
    out << QString("%1 %2 %3").arg(f.name.toUpper()).arg(f.type).arg(f.size);
  return out;
}

QString T(int size) { return QString("%1 %2").arg(int(dbText)).arg(size); }
const QString kLong = QString("%1 0").arg(int(dbLong));
const QString kDouble = QString("%1 0").arg(int(dbDouble));

}  // namespace

using WtDataTypeTest = FeeFileTest;

TEST_F(WtDataTypeTest, NewFileGetsTheFiveEmptyTablesTheirFiveIndexesAndNoParameterRow) {
  EXPECT_EQ(Fields(&db, "KHLB"), QStringList({"KNO " + T(1), "NA " + T(20), "DSM " + kDouble}));
  EXPECT_EQ(Fields(&db, "KH"),
            QStringList({"KNO " + T(10), "NA " + T(12), "PID " + T(25), "TEL " + T(25), "ADR " + T(50),
                         "LB " + T(1), "T0 " + T(6), "T1 " + T(6), "XH " + T(1), "NU " + kLong}));
  EXPECT_EQ(Fields(&db, "SFDW"), QStringList({"KNO " + T(4), "NA " + T(50)}));
  EXPECT_EQ(Fields(&db, "OPLOG"),
            QStringList({"SFY " + T(1), "KNO " + T(3), "T " + T(8), "T0 " + T(14), "T1 " + T(14)}));
  EXPECT_EQ(Fields(&db, "PDS"),
            QStringList({"KNO " + T(10), "LB " + T(1), "OPR " + T(3), "SFDW " + T(4), "T " + T(8),
                         "T0 " + T(6), "T1 " + T(6), "NU " + kLong, "MN " + kLong, "MY " + kDouble,
                         "ZN " + kDouble, "NCS " + T(14), "DCS " + T(20)}));
  for (const char* table : {"KHLB", "KH", "SFDW", "OPLOG", "PDS"})
    EXPECT_EQ(Count(QString("Select Count(*) From %1").arg(table)), 0) << table;
  QStringList indexes = Indexes(&db);
  indexes.removeIf([](const QString& s) { return s.startsWith("SYSCSTAB:"); });
  QStringList expected{"KH:" + Stored("KH", "KH") + "(KNO)",
                       "KV__PDSDAY:" + Stored("kv__PDSDAY", kvtest::YearsOnServer() ? "kv__PDSDAYW" : "kv__PDSDAY") +
                           "(T,SFDW,LB,OPR)",
                       "OPLOG:" + Stored("OPLOG", "OPLOG") + "(T)",
                       "PDS:" + Stored("PDS", "PDS0") + "(KNO)",
                       "PDS:" + Stored("PDS", "PDS1") + "(T)"};
  // A server's own: a day's payments in their order.
  if (kvtest::YearsOnServer()) expected.insert(3, "PDS:" + Stored("PDS", "kv__PDSDAYORDER") + "(T,KNO,T1)");
  EXPECT_EQ(indexes, expected);
  EXPECT_EQ(Count("Select Count(*) From SysCsTab Where Cs=9150"), 0);
  // The payments by day are the file's own: no table of the user's.
  EXPECT_TRUE(WtHasPaymentDays(&db));
  EXPECT_FALSE(db.TableNames().contains("kv__PDSDAY", Qt::CaseInsensitive));
}

TEST_F(WtDataTypeTest, FileWithoutQuantitiesGainsThemOnceWithOneUnitEverywhere) {
  CKvDatabase old;
  ASSERT_TRUE(CreateDataFile(&old, kvtest::YearLocation(dir, "old.wtd")));
  CreateSysCsTable(&old);
  old.Execute("CREATE TABLE KHLB(KNO CHAR(1),Na CHAR(20),DSM Double)");
  old.Execute("CREATE TABLE KH(KNO CHAR(10),Na CHAR(12),LB CHAR(1),T0 CHAR(6),T1 CHAR(6),XH CHAR(1))");
  old.Execute("CREATE TABLE PDS(KNO CHAR(10),LB CHAR(1),OPR CHAR(3),SFDW CHAR(4),T CHAR(8),"
              "T0 CHAR(6),T1 CHAR(6),MN Long,MY Double,ZN Double,NCS CHAR(14),DCS CHAR(20))");
  old.Execute("Insert Into KH(KNO,Na,LB,T0,T1,XH) Values('0001','甲','1','202512','202512','0')");
  old.Execute("Insert Into KH(KNO,Na,LB,T0,T1,XH) Values('0002','乙','1','202512','202512','0')");
  old.Execute("Insert Into PDS(KNO,OPR,T) Values('0001','102','20260105')");

  CWtDataType type;
  type.CreateTables(&old);
  EXPECT_EQ(QueryLong(&old, "Select Count(*) From KH Where NU=1"), 2);
  EXPECT_EQ(QueryLong(&old, "Select Count(*) From PDS Where NU=1"), 1);
  // The day sums come after the quantities: they count the new unit.
  EXPECT_TRUE(WtHasPaymentDays(&old));
  EXPECT_EQ(QueryLong(&old, "Select Sum(NU) From kv__PDSDAY"), 1);

  // A second opening changes nothing.
  old.Execute("Update KH Set NU=3 Where KNO='0002'");
  type.CreateTables(&old);
  EXPECT_EQ(QueryLong(&old, "Select NU From KH Where KNO='0002'"), 3);
  EXPECT_EQ(Fields(&old, "KH").filter("NU ").size(), 1);
}

TEST_F(WtDataTypeTest, OpeningLoadsTheFilesParametersAndANewFileResetsThem) {
  CSysCsRecord rec(&db);
  rec.Store(9150, 1, "客户码长度", "6", &db);
  rec.Store(9150, 100, "日滞纳金(元)", "0.100000", &db);
  CWtDataType type;
  type.CreateTables(&db);
  EXPECT_EQ(type.Params().Int(WT_CUSTOMER_CODE_LEN), 6);
  EXPECT_DOUBLE_EQ(type.Params().Double(WT_DAILY_LATE_FEE), 0.1);

  CKvDatabase other;
  ASSERT_TRUE(CreateDataFile(&other, kvtest::YearLocation(dir, "2027.wtd")));
  CreateSysCsTable(&other);
  type.CreateTables(&other);
  EXPECT_EQ(type.Params().Int(WT_CUSTOMER_CODE_LEN), 4);
  EXPECT_DOUBLE_EQ(type.Params().Double(WT_DAILY_LATE_FEE), 0.09);
}

TEST(WtDataTypeInterface, PermissionsCodeReferencesAndTransferItems) {
  CWtDataType type;
  QStringList codes, names;
  type.GetPermissions(codes, names);
  EXPECT_EQ(codes, QStringList({"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11"}));
  EXPECT_EQ(names, QStringList({"系统参数", "收费单位目录", "客户类别", "客户目录", "日初日终业务管理",
                                "收费业务查询", "收费业务操作", "滞纳金修改", "收费卡", "收费明细表",
                                "欠费客户明细表"}));

  for (const char* kind : {"OPR", "opr", "Opr", "PDS", ""}) {
    QStringList tables, fields, conditions;
    type.GetCodeReferences(kind, tables, fields, conditions);
    if (QString(kind) == "OPR") {
      EXPECT_EQ(tables, QStringList({"PDS", "OPLOG"}));
      EXPECT_EQ(fields, QStringList({"OPR", "KNO"}));
      EXPECT_EQ(conditions, QStringList({"", ""}));
    } else {
      EXPECT_TRUE(tables.isEmpty() && fields.isEmpty() && conditions.isEmpty()) << kind;
    }
  }
  EXPECT_TRUE(type.CanChange(1, "a", "b"));
}

TEST(WtDataTypeInterface, RegistersFirstWithItsFourTemplatesAndTheApplicationNumbersItsItems) {
  KvClock::SetFixed(kvtest::DefaultTestNow());
  QList<const WtTemplateSpec*> made;
  QList<CKvDocTemplate*> templates;
  SetWtTemplateFactory([&](const WtTemplateSpec& spec) {
    made << &spec;
    templates << MakeWtTemplate(spec, nullptr, nullptr);
    return templates.back();
  });
  {
    FeeApp app;
    SetWtTemplateFactory({});
    ASSERT_EQ(app.GetDataTypes().size(), 1);
    EXPECT_EQ(app.GetDataTypes()[0], app.type);
    EXPECT_EQ(app.type->GetModuleId(), 12);
    EXPECT_EQ(app.type->GetResourceId(), 321);
    EXPECT_EQ(app.type->GetTabLabel(), "收费");
    EXPECT_EQ(GetWtDataType(), app.type);

    ASSERT_EQ(made.size(), 4);
    const struct {
      int id;
      const char* name;
      const char* right;
      int icon;
      bool copies;
    } expected[] = {{220, "收费业务", "1206", 655, false},
                    {221, "客户台账", "1209", 668, true},
                    {222, "收费明细表", "1210", 674, true},
                    {223, "欠费客户明细表", "1211", 611, true}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(made[i]->nModuleId, expected[i].id);
      EXPECT_STREQ(made[i]->name, expected[i].name);
      EXPECT_STREQ(made[i]->permission, expected[i].right);
      EXPECT_EQ(made[i]->nIcon, expected[i].icon);
      EXPECT_EQ(made[i]->bCopies, expected[i].copies);
    }
    ASSERT_GE(app.GetDocTemplates().size(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(app.GetDocTemplates()[i], templates[i]);
      ASSERT_EQ(templates[i]->m_entries.size(), 1);
      EXPECT_EQ(templates[i]->m_entries[0].sName, expected[i].name);
      EXPECT_EQ(templates[i]->m_entries[0].sCode, expected[i].right);
      EXPECT_EQ(templates[i]->m_entries[0].nIconId, expected[i].icon);
      EXPECT_EQ(templates[i]->m_entries[0].nOpenOnly, 1);
      EXPECT_EQ(templates[i]->m_nCopies, expected[i].copies ? 1 : 0);
    }

    QList<int> codes;
    QStringList names, tables;
    app.GetTransferItems(codes, names, tables);
    EXPECT_EQ(codes, QList<int>({12000, 12001, 12002}));
    EXPECT_EQ(names, QStringList({"客户类别", "收费单位", "客户目录"}));
    EXPECT_EQ(tables, QStringList({"KHLB", "SFDW", "KH"}));

    QStringList rights, rightNames;
    app.GetPermissionList(rights, rightNames);
    EXPECT_TRUE(rights.contains("1201") && rights.contains("1211"));
  }
  EXPECT_EQ(GetWtDataType(), nullptr);
  // Without a module the parameters read as their defaults.
  EXPECT_EQ(GetWtIntParam(WT_CUSTOMER_CODE_LEN), 4);
  EXPECT_DOUBLE_EQ(GetWtDoubleParam(WT_DAILY_LATE_FEE), 0.09);
}

class WtTransferTest : public FeeFileTest {
 protected:
  void SetUp() override {
    FeeFileTest::SetUp();
    ASSERT_FALSE(MakeFeeFile(kvtest::YearLocation(dir, "2025.wtd"), &last).isEmpty());
    last.Execute("Insert Into KHLB(KNO,Na,DSM) Values('1','居民',10)");
    last.Execute("Insert Into KHLB(KNO,Na,DSM) Values('2','商户',30)");
    last.Execute("Insert Into SFDW(KNO,Na) Values('01','一所')");
    for (const auto& [kno, t1, xh] : {std::tuple{"0001", "202512", "0"}, std::tuple{"0002", "202603", "1"},
                                      std::tuple{"0003", "202506", "2"}})
      last.Execute("Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values(?,'旧','','','','1','202412',?,?,1)",
                   {kno, t1, xh});
  }
  CKvDatabase last;
  CWtDataType type;
};

TEST_F(WtTransferTest, CategoriesAndUnitsSkipCodesTheYearHasAlready) {
  AddCategory("2", "本年商户", 35);
  QLabel status;
  type.TransferItem(0, 0, &last, &db, &status);
  type.TransferItem(0, 1, &last, &db, nullptr);
  EXPECT_EQ(Count("Select Count(*) From KHLB"), 2);
  EXPECT_EQ(Text("Select Na From KHLB Where KNO='2'"), "本年商户");
  EXPECT_EQ(Text("Select Na From SFDW Where KNO='01'"), "一所");
  EXPECT_FALSE(status.text().isEmpty());
}

TEST_F(WtTransferTest, CustomersStartFromLastYearsPaidUpMonthWithoutClosedAccounts) {
  AddCustomer("0002", "2", "202601", "202601", "0");  // already in the new year
  type.TransferItem(0, 2, &last, &db, nullptr);
  EXPECT_EQ(Count("Select Count(*) From KH"), 2);
  EXPECT_EQ(Count("Select Count(*) From KH Where KNO='0003'"), 0);
  EXPECT_EQ(Text("Select T0 From KH Where KNO='0001'"), "202512");
  EXPECT_EQ(Text("Select LB From KH Where KNO='0002'"), "2");
  EXPECT_EQ(Count("Select Count(*) From KH Where T0<>T1"), 0);
}

TEST_F(WtTransferTest, CustomersAreNotCarriedIntoAYearWithPayments) {
  AddCustomer("0009", "1", "202511", "202601", "2");
  AddPayment("0009", "20260105");
  EXPECT_EQ(CWtDataType::TransferCustomers(&last, &db, nullptr), 1);
  EXPECT_EQ(Count("Select Count(*) From KH"), 1);
  EXPECT_EQ(Text("Select T0 From KH"), "202511");
  EXPECT_EQ(Text("Select XH From KH"), "2");
}

TEST_F(WtTransferTest, CustomersRefusedByAYearWithPaymentsAreListedAsNotCarried) {
  AddCustomer("0009", "1", "202511", "202601", "2");
  AddPayment("0009", "20260105");
  FeeApp app;
  KvTransferItems items;
  items.Load();
  const QStringList failures = TransferItemRows(items, {0, 1, 2}, &last, &db, nullptr, {});
  EXPECT_EQ(failures, QStringList({"“客户目录”：本年度已有1笔收费记录，客户目录未结转"}));
  EXPECT_EQ(Count("Select Count(*) From KHLB"), 2);  // the other items went across
  EXPECT_EQ(Count("Select Count(*) From KH"), 1);
}

TEST_F(WtTransferTest, AFailedCustomerCopyLeavesTheYearAsItWas) {
  // A source customer whose name does not fit the target's column.
  last.Execute("Update KH Set Na='旧客户名称' Where KNO='0002'");
  db.Execute("Drop Table KH");
  db.Execute("CREATE TABLE KH(KNO CHAR(10),Na CHAR(4),PID CHAR(25),TEL CHAR(25),ADR CHAR(50),"
             "LB CHAR(1),T0 CHAR(6),T1 CHAR(6),XH CHAR(1),NU Long)");
  AddCustomer("0005", "1", "202601", "202602");
  EXPECT_THROW(type.TransferItem(0, 2, &last, &db, nullptr), CKvDbException);
  EXPECT_EQ(Count("Select Count(*) From KH"), 1);
  EXPECT_EQ(Text("Select T0 From KH"), "202601");
  EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST_F(WtDataTypeTest, NewFileVariablesRemoveTheModulesOwn) {
  Exec("Create Table KVVAR(nSoft Long,nNo Long,SVAR CHAR(10),SEXP CHAR(200),SNOTE CHAR(60),NTYPE LONG)");
  Exec("Insert Into KVVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(12,0,'#a','1','',4)");
  Exec("Insert Into KVVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(12,1,'#b','1','',4)");
  Exec("Insert Into KVVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(0,0,'#z','1','',4)");
  CWtDataType().InitFileVariables(&db, 2026);
  EXPECT_EQ(Count("Select Count(*) From KVVAR"), 2);
  EXPECT_EQ(Count("Select Count(*) From KVVAR Where nSoft=12 And nNo=0"), 0);
}

TEST_F(WtDataTypeTest, AReadOnlyFileOpensWithItsParameters) {
  KV_FILE_ENGINE_ONLY("the file's permission bits");
  CSysCsRecord(&db).Store(9150, 0, "收费单位码长度", "3", &db);
  const QString path = db.GetName();
  db.Close();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  CKvDatabase readOnly;
  ASSERT_TRUE(OpenDataFile(&readOnly, path));
  ASSERT_TRUE(readOnly.IsReadOnly());
  CWtDataType type;
  EXPECT_NO_THROW(type.CreateTables(&readOnly));
  EXPECT_EQ(type.Params().Int(WT_UNIT_CODE_LEN), 3);
  readOnly.Close();
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

namespace {

// The query plan of a statement, its details joined by ";".
QString Plan(CKvDatabase* db, const QString& sql) {
  const QByteArray explain = ("EXPLAIN QUERY PLAN " + kvjet::Translate(sql)).toUtf8();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(kvdata_detail::SqliteHandle(db), explain.constData(), -1, &stmt, nullptr) != SQLITE_OK)
    return "cannot prepare: " + sql;
  QString plan;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + ';';
  sqlite3_finalize(stmt);
  return plan;
}

// The rows of a statement, values joined by "|", money to the fen.
QStringList Rows(CKvDatabase* db, const QString& sql) {
  QStringList rows;
  CKvCursor query = db->PrepareQuery(sql);
  while (query.Next()) {
    QStringList values;
    for (int c = 0; c < query.ColumnCount(); ++c)
      values << (query.Type(c) == KvValueType::Real ? QString::number(query.Double(c), 'f', 2) : query.Text(c));
    rows << values.join('|');
  }
  return rows;
}

// The payments by day hold what the payments give, group by group.
void ExpectDaysMatchPayments(CKvDatabase* db, const char* step) {
  // As the lists read them: on a server a group's sums and its newer
  // payments come as rows of their own.
  const QString days = "Select T,SFDW,LB,OPR,Sum(CNT),Sum(NU),Sum(MN),Sum(MY),Sum(ZN),Sum(MYZN) From " +
                       WtPaymentDaysSource(db) + " Group By T,SFDW,LB,OPR Order By T,SFDW,LB,OPR";
  const QString payments =
      "Select T,SFDW,LB,OPR,Count(*),iif(Sum(NU) Is Null,0,Sum(NU)),iif(Sum(MN) Is Null,0,Sum(MN)),"
      "0.0+iif(Sum(MY) Is Null,0,Sum(MY)),0.0+iif(Sum(ZN) Is Null,0,Sum(ZN)),0.0+iif(Sum(MY+ZN) Is Null,0,Sum(MY+ZN)) "
      "From PDS Group By T,SFDW,LB,OPR Order By T,SFDW,LB,OPR";
  EXPECT_EQ(Rows(db, days), Rows(db, payments)) << step;
}

}  // namespace

// Every way a payment is written keeps the payments by day: single and
// bulk inserts (absent numbers and codes among them), changes of the
// amounts and of the group, removals down to a group's last payment, and
// work rolled back.
TEST_F(WtDataTypeTest, PaymentsByDayFollowEveryWriteOfThePayments) {
  AddPayment("0001", "20260105");
  AddPayment("0002", "20260105");
  AddPayment("0003", "20260105", "103");
  AddPayment("0004", "20260301", "102", "02", "2");
  Exec("Insert Into PDS(KNO,T) Values('0005','20260105')");
  Exec("Insert Into PDS(KNO,OPR,SFDW,LB,T,NU,MN,MY,ZN) Values('0006','102','01','1','20260105',2,1,12.5,0.25)");
  ExpectDaysMatchPayments(&db, "inserted");
  EXPECT_EQ(Count("Select Sum(CNT) From " + WtPaymentDaysSource(&db) +
                  " Where T='20260105' And OPR='102' And SFDW='01' And LB='1'"),
            3);
  // On a server these go into the sums here; the writes below change both
  // payments summed and newer ones.
  {
    CKvTransaction trans(&db);
    WtFoldPaymentDays(&db);
    trans.Commit();
  }
  ExpectDaysMatchPayments(&db, "folded");

  Exec("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN,NCS,DCS) "
       "Select KNO,LB,OPR,SFDW,'20260106',T0,T1,NU,MN,MY+1,ZN,NCS,DCS From PDS");
  ExpectDaysMatchPayments(&db, "copied");
  Exec("Update PDS Set MY=MY*2,ZN=0.5 Where KNO='0001'");
  ExpectDaysMatchPayments(&db, "amounts changed");
  Exec("Update PDS Set T='20260107',OPR='104' Where KNO='0002'");
  ExpectDaysMatchPayments(&db, "moved to another group");
  Exec("Update PDS Set NCS='x' Where KNO='0003'");
  ExpectDaysMatchPayments(&db, "a column outside the sums changed");
  Exec("Delete From PDS Where KNO='0004'");
  ExpectDaysMatchPayments(&db, "a group's last payment removed");
  EXPECT_EQ(Count("Select Count(*) From " + WtPaymentDaysSource(&db) + " Where T='20260301'"), 0);
  {
    CKvTransaction trans(&db);
    Exec("Delete From PDS Where T='20260105'");
    Exec("Update PDS Set MY=0");
    trans.Rollback();
  }
  ExpectDaysMatchPayments(&db, "rolled back");
  Exec("Delete From PDS");
  EXPECT_EQ(Count("Select Count(*) From " + WtPaymentDaysSource(&db)), 0);
}

// The copy a compaction makes, and an archive's restore, take the user's
// tables only: the new file's triggers make its payments by day.
TEST_F(WtDataTypeTest, ACopyOfTheFileMakesItsOwnPaymentsByDay) {
  AddPayment("0001", "20260105");
  AddPayment("0002", "20260106", "103");
  CKvDatabase copy;
  ASSERT_TRUE(CreateDataFile(&copy, kvtest::YearLocation(dir, "copy.wtd")));
  CreateSysCsTable(&copy);
  CWtDataType().CreateTables(&copy);
  copy.Close();
  const QString path = db.GetName();
  db.Close();
  ASSERT_EQ(CopyDataFileTables(path, kvtest::YearLocation(dir, "copy.wtd")), QString());
  ASSERT_TRUE(OpenDataFile(&copy, kvtest::YearLocation(dir, "copy.wtd")));
  EXPECT_EQ(QueryLong(&copy, "Select Sum(CNT) From " + WtPaymentDaysSource(&copy)), 2);
  ExpectDaysMatchPayments(&copy, "copied file");
  ASSERT_TRUE(OpenDataFile(&db, path));
}

// Files made before the payments by day gain them on their next opening,
// also after something took a trigger away; one that cannot be written
// still opens, and its totals then read a wide range straight through the
// table (or through the totals index of the files that have it).
TEST_F(WtDataTypeTest, FileWithoutPaymentsByDayGainsThemOnOpeningUnlessReadOnly) {
  AddPayment("0001", "20260105");
  AddPayment("0002", "20260105");
  const QString path = db.GetName();
  WtDropPaymentDays(&db);
  ASSERT_FALSE(WtHasPaymentDays(&db));
  EXPECT_EQ(WtPaymentTotalsSource(&db, true), "PDS Not Indexed");
  EXPECT_EQ(WtPaymentTotalsSource(&db, false), "PDS");
  EXPECT_EQ(WtPaymentTotalExpression("PDS Not Indexed", WT_TOTAL_COUNT), "Count(*)");
  db.Close();
  if (!kvtest::YearsOnServer()) {  // a file without its write permission
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    {
      CKvDatabase readOnly;
      ASSERT_TRUE(OpenDataFile(&readOnly, path));
      ASSERT_TRUE(readOnly.IsReadOnly());
      EXPECT_NO_THROW(CWtDataType().CreateTables(&readOnly));
      EXPECT_FALSE(WtHasPaymentDays(&readOnly));
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  ASSERT_TRUE(OpenDataFile(&db, path));
  CWtDataType().CreateTables(&db);
  EXPECT_TRUE(WtHasPaymentDays(&db));
  EXPECT_EQ(db.TransactionDepth(), 0);
  EXPECT_EQ(WtPaymentTotalsSource(&db, true), WtPaymentDaysSource(&db));
  EXPECT_EQ(WtPaymentTotalExpression(WtPaymentDaysSource(&db), WT_TOTAL_COUNT), "Sum(CNT)");
  ExpectDaysMatchPayments(&db, "made on opening");
  EXPECT_EQ(Count("Select Sum(CNT) From " + WtPaymentDaysSource(&db)), 2);

  // A lost trigger: the table is made anew on the next opening.
  db.Execute("DROP TRIGGER kv__PDSDAY_out");
  Exec("Delete From PDS Where KNO='0001'");
  ASSERT_FALSE(WtHasPaymentDays(&db));
  CWtDataType().CreateTables(&db);
  EXPECT_TRUE(WtHasPaymentDays(&db));
  ExpectDaysMatchPayments(&db, "made anew");
}

// A year whose payments by day came with earlier triggers (which found
// every group with IS, or ran both ways for every payment) gets the
// current ones on its next opening, and the earlier ones go: no payment is
// counted twice.
TEST_F(WtDataTypeTest, PaymentsByDayOfTheEarlierTriggersAreMadeAnewOnOpening) {
  AddPayment("0001", "20260105");
  int n = 1;
  for (const char* earlier : {"kv__PDSDAY_add", "kv__PDSDAY_added"}) {
    SCOPED_TRACE(earlier);
    // One earlier trigger that would count a payment again.
    Exec(QString("CREATE TRIGGER %1 AFTER INSERT ON PDS BEGIN UPDATE kv__PDSDAY SET CNT=CNT+1; END").arg(earlier));
    db.Execute("DROP TRIGGER kv__PDSDAY_out");
    ASSERT_FALSE(WtHasPaymentDays(&db));
    CWtDataType().CreateTables(&db);
    EXPECT_TRUE(WtHasPaymentDays(&db));
    EXPECT_FALSE(db.HasSchemaObject(KvSchemaObject::Trigger, earlier));
    AddPayment(QString("%1").arg(++n, 4, 10, QChar('0')), "20260105");
    AddPayment(QString("%1").arg(++n, 4, 10, QChar('0')), "20260106", "103");
    ExpectDaysMatchPayments(&db, "after the earlier triggers");
  }
}

// On a server year a payment whose keys are all there finds its day through
// the day table's index, however many days the year holds: changing the
// amount and the day of a payment in the sums, and deleting one, read no
// day row by a scan; a payment added, and changed before it is summed,
// reads none at all. (A payment with an absent key finds its group of
// absent keys by a scan; the case above counts those.)
TEST_F(WtDataTypeTest, OnAServerAPaymentFindsItsDayThroughTheIndex) {
  if (!kvtest::YearsOnServer()) GTEST_SKIP() << "the server's way to a day";
  CKvServerLocator loc;
  ASSERT_TRUE(KvParseServerLocation(db.GetName(), &loc));
  const QString path = "SET search_path TO \"" + QString(loc.name).replace("\"", "\"\"") + "\", public; ";
  // A year of a busy office: five cashiers on each of 365 days.
  ASSERT_TRUE(kvtest::ServerExec(path +
                                 "INSERT INTO pds(kno,lb,opr,sfdw,t,nu,mn,my,zn) SELECT lpad(i::text,4,'0'),'1',"
                                 "(101 + i / 365)::text,'01',to_char(date '2026-01-01' + i % 365,'YYYYMMDD'),1,1,15,0 "
                                 "FROM generate_series(0,1824) i"));
  {
    CKvTransaction trans(&db);
    WtFoldPaymentDays(&db);
    trans.Commit();
  }
  ASSERT_TRUE(kvtest::ServerExec(path + "ANALYZE pds; ANALYZE kv__pdsday"));
  ASSERT_EQ(Count("Select Count(*) From kv__PDSDAY"), 1825);
  // With the plans the server keeps for every row (which it keeps once a
  // statement has been planned for a few rows, when planning each row's
  // values costs more than the scan they would save).
  const QString scans = kvtest::ServerQuery(
      path + "SET plan_cache_mode = force_generic_plan; " +
      "UPDATE pds SET my = 30 WHERE kno = '0004'; UPDATE pds SET t = '20260106' WHERE kno = '0004'; "
      "DELETE FROM pds WHERE kno = '1824'; "
      "INSERT INTO pds(kno,lb,opr,sfdw,t,nu,mn,my,zn) VALUES('9001','1','102','01','20260105',1,1,15,0); "
      "UPDATE pds SET my = 30 WHERE kno = '9001'; DELETE FROM pds WHERE kno = '9001'; "
      "SELECT seq_scan FROM pg_stat_xact_user_tables WHERE relname = 'kv__pdsday'");
  EXPECT_EQ(scans, "0");
  ExpectDaysMatchPayments(&db, "after the server's own writes");
}

// On a server year the payments of a day come in the detail sheet's order
// (code, then month) through an index that holds their sort keys: the
// sheet's statement, with the plan the server keeps for every day, reads
// that index alone and sorts nothing. A year made before the index gains
// it at the next log-in that may write; a file has no such index.
TEST_F(WtDataTypeTest, OnAServerADaysPaymentsComeInOrderThroughTheirIndex) {
  if (!kvtest::YearsOnServer()) {
    EXPECT_TRUE(WtHasPaymentDayOrder(&db));
    EXPECT_FALSE(db.HasSchemaObject(KvSchemaObject::Index, "kv__PDSDAYORDER", "PDS"));
    return;
  }
  ASSERT_TRUE(db.HasSchemaObject(KvSchemaObject::Index, "kv__PDSDAYORDER", "PDS"));
  CKvServerLocator loc;
  ASSERT_TRUE(KvParseServerLocation(db.GetName(), &loc));
  const QString schema = "\"" + QString(loc.name).replace("\"", "\"\"") + "\"";
  // Twenty days of 500 payments, the codes in an order of their own
  // (committed to disk, as a vacuum marks only such rows visible to all).
  ASSERT_TRUE(kvtest::ServerExec("SET synchronous_commit = on; SET search_path TO " + schema + ", public; " +
                                 "INSERT INTO pds(kno,lb,opr,sfdw,t,t0,t1,nu,mn,my,zn) SELECT "
                                 "lpad((i * 7919 % 10000)::text,4,'0'),'1','101','01','202601'||lpad((i % 20 + 1)::text,2,'0'),"
                                 "'202601','2026'||lpad((i % 12 + 1)::text,2,'0'),1,1,15,0 FROM generate_series(0,9999) i"));
  // Vacuumed as the server's autovacuum keeps a year in use: the pages
  // visible to all, which the index alone may then answer for.
  ASSERT_TRUE(kvtest::ServerExec("VACUUM ANALYZE " + schema + ".pds"));
  const QString day = "Select rowid From PDS Where T=? Order By KNO,T1";
  auto plan = [&] {
    const kvjet::ServerStatement st = kvjet::TranslateForServer(day, kvjet::kServerSchemaVersion);
    return kvtest::ServerQuery("SET search_path TO " + schema + ", public; SET plan_cache_mode = force_generic_plan; " +
                               "PREPARE kv_day AS " + st.sql.first() + "; EXPLAIN EXECUTE kv_day('20260105')");
  };
  EXPECT_TRUE(plan().startsWith("Index Only Scan using jetidx_pds_kv__pdsdayorder")) << plan().toStdString();
  // The rows in the order the sheet lists them, as the file sorts them.
  QStringList listed, sorted;
  CKvCursor rows = db.PrepareQuery("Select KNO,T1 From PDS Where T=? Order By KNO,T1", {QString("20260105")});
  while (rows.Next()) listed << rows.Text(0) + '|' + rows.Text(1);
  ASSERT_EQ(listed.size(), 500);
  sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listed, sorted);
  // An earlier year: without it until the log-in.
  db.Execute("Drop Index kv__PDSDAYORDER On PDS");
  ASSERT_FALSE(WtHasPaymentDayOrder(&db));
  CWtDataType().CreateTables(&db);
  EXPECT_TRUE(WtHasPaymentDayOrder(&db));
  EXPECT_EQ(db.TransactionDepth(), 0);
}

// On a server the payments posted since the last fold are summed where the
// sums are read; the next log-in that may write folds them in, the sums
// then hold them all and the lists read the same.
TEST_F(WtDataTypeTest, OnAServerALogInFoldsTheNewerPaymentsIntoTheSums) {
  if (!kvtest::YearsOnServer()) GTEST_SKIP() << "a file's triggers sum every payment as it comes";
  AddPayment("0001", "20260105");
  AddPayment("0002", "20260105");
  AddPayment("0003", "20260106", "103");
  const QString listed = "Select T,Sum(CNT) From " + WtPaymentDaysSource(&db) + " Group By T Order By T";
  const QStringList before = Rows(&db, listed);
  EXPECT_EQ(before, QStringList({"20260105|2", "20260106|1"}));
  EXPECT_EQ(Count("Select Count(*) From kv__PDSDAY"), 0);
  CWtDataType().CreateTables(&db);
  EXPECT_EQ(db.TransactionDepth(), 0);
  EXPECT_EQ(Rows(&db, "Select T,CNT From kv__PDSDAY Order By T"), before);
  EXPECT_EQ(Rows(&db, listed), before);
  ExpectDaysMatchPayments(&db, "folded at the log-in");
  // Nothing newer: the next log-in changes nothing.
  CWtDataType().CreateTables(&db);
  EXPECT_EQ(Rows(&db, "Select T,CNT From kv__PDSDAY Order By T"), before);
}

// The totals statements of the detail sheet and of wty(), over a month or
// the year, with and without filters, and the sheet's day counts read the
// payments by day, never the payments.
TEST_F(WtDataTypeTest, PaymentTotalsReadThePaymentsByDay) {
  const QString from = WtPaymentTotalsSource(&db, true);
  ASSERT_EQ(from, WtPaymentDaysSource(&db));
  const QString statements[] = {
      "Select Sum(NU),Sum(MN),Sum(MY),Sum(ZN),Sum(MYZN) From %1 Where T>='20260101' And T<='20261231'",
      "Select Sum(NU),Sum(MYZN) From %1 Where T>='20260301' And T<='20260331' And SFDW='01' And LB='1' And OPR='102'",
      "Select iif(Count(*)>0,Sum(MY),0) From %1 Where T>='2026' And T<'2027'",
      "Select Sum(CNT) From %1 Where T>='2026' And T<'2027' And OPR='102'",
      "Select T,Sum(CNT) From %1 Where T>='20260101' And T<='20261231' Group By T Order By T",
  };
  for (const QString& sql : statements) {
    const QString plan = Plan(&db, sql.arg(from));
    EXPECT_TRUE(plan.contains("kv__PDSDAY", Qt::CaseInsensitive) && !plan.contains("TABLE PDS"))
        << sql.toStdString() << "\n" << plan.toStdString();
  }
}

TEST_F(WtDataTypeTest, AnUpgradeThatFailsHalfWayIsTriedAgainNextTime) {
  CKvDatabase old;
  ASSERT_TRUE(CreateDataFile(&old, kvtest::YearLocation(dir, "half.wtd")));
  CreateSysCsTable(&old);
  old.Execute("CREATE TABLE KHLB(KNO CHAR(1),Na CHAR(20),DSM Double)");
  old.Execute("CREATE TABLE KH(KNO CHAR(10),Na CHAR(12))");
  old.Execute("CREATE TABLE PDS(KNO CHAR(10),NU Long)");  // the second step fails
  EXPECT_THROW(CWtDataType().CreateTables(&old), CKvDbException);
  EXPECT_FALSE(FieldExists(&old, "KH", "NU"));
  EXPECT_EQ(old.TransactionDepth(), 0);
}

// The server engine behind CKvDatabase: a year on the private test server,
// reached by its locator, works as a data file does.
#include <gtest/gtest.h>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "support/testserver.h"
#include "util/kvlocation.h"

namespace {

class ServerEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    KV_NEED_TEST_SERVER();
    year = kvtest::ServerYearLocation(QStringLiteral("2026.wtd"));
  }
  QString year;
};

TEST_F(ServerEngine, AYearIsMadeOpenedReadWrittenAndDropped) {
  {
    CKvDatabase db;
    ASSERT_TRUE(CreateDataFile(&db, year));
    EXPECT_TRUE(db.IsOnServer());
    db.Execute("Create Table KH(KNO Char(4),Na Text(12),MY Double,N Long)");
    db.Execute("Create Index KH1 On KH(KNO)");
    db.Execute("Insert Into KH(KNO,Na,MY,N) Values(?,?,?,?)", {"0001", "张三", 21.81, 2});
    db.Execute("Insert Into KH(KNO,Na,MY,N) Values('0002','abc',0.1,3)");
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From KH Where KNO='0001'"), 1);
    EXPECT_EQ(QueryText(&db, "Select Na From kh Where kno=?", {"0001"}), "张三");
    EXPECT_EQ(QueryLong(&db, "Select Count(*) From KH Where Na='ABC'"), 1);  // case ignored
    EXPECT_DOUBLE_EQ(QueryDouble(&db, "Select Sum(MY) From KH"), 21.81 + 0.1);
    EXPECT_EQ(db.TableNames(), QStringList{"KH"});
    const auto fields = db.GetFields("KH");
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].name, "KNO");
    EXPECT_EQ(fields[0].type, dbText);
    EXPECT_EQ(fields[0].size, 4);
    EXPECT_EQ(fields[2].type, dbDouble);
    EXPECT_TRUE(db.HasSchemaObject(KvSchemaObject::Index, "KH1", "KH"));
    EXPECT_TRUE(db.HasSchemaObject(KvSchemaObject::Table, "kh"));

    KV_Dbset rs(1, 1, 1, &db);
    rs.m_sLongNames[0] = "N";
    rs.m_sDoubleNames[0] = "MY";
    rs.m_sTextNames[0] = "Expr1000";
    rs.Open("Select Rtrim(Na),MY,N From KH Order By KNO");
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.m_sValues[0], "张三");
    EXPECT_EQ(rs.m_lValues[0], 2);
    rs.MoveNext();
    EXPECT_EQ(rs.m_sValues[0], "abc");
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
  }
  EXPECT_TRUE(DataFileExists(year));
  EXPECT_FALSE(IsDataFileInUse(year));
  CKvDatabase again;
  ASSERT_TRUE(OpenDataFile(&again, year));
  EXPECT_EQ(QueryLong(&again, "Select Count(*) From KH"), 2);
  EXPECT_TRUE(IsDataFileInUse(year));
  EXPECT_FALSE(DeleteDataFile(year));  // open here
  again.Close();
  EXPECT_TRUE(DeleteDataFile(year));
  EXPECT_FALSE(DataFileExists(year));
}

TEST_F(ServerEngine, TransactionsSavepointsAndRefusedRowsKeepTheFilesRules) {
  CKvDatabase db;
  ASSERT_TRUE(CreateDataFile(&db, year));
  db.Execute("Create Table T(A Long,C Char(2))");
  {
    CKvTransaction outer(&db);
    db.Execute("Insert Into T(A,C) Values(1,'a')");
    {
      CKvTransaction inner(&db);
      db.Execute("Insert Into T(A,C) Values(2,'b')");
      // a failing statement inside, then the level's rollback: the outer work stays
      EXPECT_THROW(db.Execute("Insert Into T(A,C) Values(3,'toolong')"), CKvDbException);
    }
    // Without fail-on-error a refused row is skipped and the work goes on.
    db.Execute("Insert Into T(A,C) Values(4,'xyz')", 0);
    db.Execute("Insert Into T(A,C) Values(5,'中')");
    EXPECT_THROW(db.Execute("Insert Into T(A,C) Values(6,'中文')"), CKvDbException);  // 4 GBK bytes
    outer.Commit();
  }
  // As on the file: each failed statement undid itself alone.
  EXPECT_EQ(QueryText(&db, "Select CStr(Min(A)) & ',' & CStr(Max(A)) & ',' & CStr(Count(*)) From T"), "1,5,2");
}

TEST_F(ServerEngine, BulkInsertSkipsARefusedRowAndKeepsTheRest) {
  CKvDatabase db;
  ASSERT_TRUE(CreateDataFile(&db, year));
  db.Execute("Create Table T(A Long,C Char(2))");
  CKvTransaction trans(&db);
  CKvBulkInsert ins(&db, "Insert Into T(A,C) Values(?,?)");
  ins.BindLong(0, 1);
  ins.BindText(1, "ab");
  EXPECT_TRUE(ins.Insert());
  ins.BindLong(0, 2);
  ins.BindText(1, "abc");
  EXPECT_FALSE(ins.Insert());
  EXPECT_FALSE(ins.LastError().isEmpty());
  ins.BindLong(0, 3);
  ins.BindText(1, "c");
  EXPECT_TRUE(ins.Insert());
  trans.Commit();
  EXPECT_EQ(QueryLong(&db, "Select Sum(A) From T"), 4);
}

}  // namespace

#include <gtest/gtest.h>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "report/data/qrschema.h"
#include "support/testserver.h"
#include "support/testsupport.h"

TEST(QrSchema, CreatesEightTablesWithTheirIndexes) {
  QStringList statements;
  EXPECT_EQ(QrGetCreateStatements(statements), 16);

  CKvDatabase db;
  const QString path = kvtest::YearLocation(kvtest::NewTempDir(), "y.wtd");
  ASSERT_TRUE(CreateDataFile(&db, path));
  QrCreateAllTables(&db);
  for (const char* t : {"qrInfo", "qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4", "qrInfo5", "qrInfo6", "qrInfo7"})
    EXPECT_TRUE(TableExists(&db, QString::fromLatin1(t))) << t;
  // A long text does not fit a catalogue name of 60 bytes.
  EXPECT_THROW(db.Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(1,'','" + QString(61, 'x') + "','')"),
               CKvDbException);
  // The index names equal the table names and can be dropped as such.
  db.Execute("DROP INDEX qrInfo6 ON qrInfo6");
}

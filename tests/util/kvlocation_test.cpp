// Where a year lives: a path or a server locator, told apart and taken
// apart in one place.
#include <gtest/gtest.h>

#include "util/kvlocation.h"

namespace {

TEST(Location, ALocatorIsParsedAndWrittenBackOneWay) {
  struct Case {
    const char* text;
    const char* user;
    const char* host;
    int port;
    const char* database;
    const char* name;
    const char* written;
  } cases[] = {
      {"postgresql://qcfee@office-pc/qcfee/2027.wtd", "qcfee", "office-pc", 0, "qcfee", "2027.wtd",
       "postgresql://qcfee@office-pc/qcfee/2027.wtd"},
      {"POSTGRES://office-pc:5433/qcfee/2027.wtd?sslmode=require", "", "office-pc", 5433, "qcfee", "2027.wtd",
       "postgresql://office-pc:5433/qcfee/2027.wtd?sslmode=require"},
      {"postgresql:///qcfee/2027.wtd?host=/run/postgresql", "", "", 0, "qcfee", "2027.wtd",
       "postgresql:///qcfee/2027.wtd?host=/run/postgresql"},
      {"postgresql://u@[::1]:5432/db", "u", "::1", 5432, "db", "", "postgresql://u@[::1]:5432/db"},
      {"postgresql://%2Frun%2Fpostgresql/db/2026_wtd.slg", "", "/run/postgresql", 0, "db", "2026_wtd.slg",
       "postgresql://%2Frun%2Fpostgresql/db/2026_wtd.slg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(KvIsServerLocation(c.text));
    CKvServerLocator loc;
    ASSERT_TRUE(KvParseServerLocation(c.text, &loc));
    EXPECT_EQ(loc.user, c.user);
    EXPECT_EQ(loc.host, c.host);
    EXPECT_EQ(loc.port, c.port);
    EXPECT_EQ(loc.database, c.database);
    EXPECT_EQ(loc.name, c.name);
    EXPECT_EQ(loc.ToString(), c.written);
    CKvServerLocator again;
    ASSERT_TRUE(KvParseServerLocation(loc.ToString(), &again));
    EXPECT_EQ(again.ToString(), loc.ToString());
  }
}

TEST(Location, ALocatorNeverHoldsAPasswordAndNamesItsDatabase) {
  for (const char* bad : {"postgresql://u:secret@host/db/2027.wtd", "postgresql://host/db/2027.wtd?password=x",
                          "postgresql://host/", "postgresql://host:99999/db", "postgresql://host/db/a/b"}) {
    SCOPED_TRACE(bad);
    QString why;
    EXPECT_FALSE(KvParseServerLocation(bad, nullptr, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(why.contains("secret"));
  }
}

TEST(Location, PathOperationsHoldForBothKinds) {
  EXPECT_FALSE(KvIsServerLocation("/home/u/晴川宇数据/2026.wtd"));
  EXPECT_EQ(KvLocationFolder("/d/2026.wtd"), "/d");
  EXPECT_EQ(KvLocationFileName("/d/2026.wtd"), "2026.wtd");
  EXPECT_EQ(KvLocationJoin("/d", "2027.wtd"), "/d/2027.wtd");
  const QString year = "postgresql://qcfee@pc/office/2026.wtd?host=/tmp";
  EXPECT_EQ(KvLocationFolder(year), "postgresql://qcfee@pc/office?host=/tmp");
  EXPECT_EQ(KvLocationFileName(year), "2026.wtd");
  EXPECT_EQ(KvLocationJoin(KvLocationFolder(year), "2026_wtd.slg"), "postgresql://qcfee@pc/office/2026_wtd.slg?host=/tmp");
  EXPECT_EQ(KvLocationKey("postgres://qcfee@pc/office/2026.wtd?host=%2Ftmp"), KvLocationKey(year));
}

}  // namespace

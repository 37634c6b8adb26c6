// The stored part of the window-position store, without any window.
#include <gtest/gtest.h>

#include "data/kvdbhelpers.h"
#include "data/kvwndpostable.h"
#include "data/syscsrecord.h"
#include "support/testsupport.h"

namespace {

TEST(WndPosTable, RectanglesRoundTripThroughTheSettingsRows) {
  CKvDatabase db;
  ASSERT_TRUE(CreateDataFile(&db, kvtest::NewTempDir("wndtab") + "/s.PST"));
  CreateSysCsTable(&db);
  CKvWndPosTable table;
  table.Remember(851, QRect(40, 45, 60, 30));
  table.Remember(803, QRect(1, 2, 3, 4));
  table.Remember(803, QRect(100, 80, 200, 100));  // the later rectangle wins
  EXPECT_EQ(table.GetCount(), 2);
  table.Save(&db);
  // The row keeps edges, not sizes: the rectangle at 100, 80 with size 200 by 100 is stored as
  // left, top, 100+200=300 and 80+100=180.
  EXPECT_EQ(CSysCsRecord(&db).GetValue(9001, 803), "100 80 300 180");

  CKvWndPosTable next;
  ASSERT_EQ(next.Load(&db), 2);
  QRect r;
  // Find returns the position in the table: 803 was remembered after 851 and still comes back at
  // 0.
  EXPECT_EQ(next.Find(803, &r), 0);  // ascending identifiers
  EXPECT_EQ(r, QRect(100, 80, 200, 100));
  EXPECT_EQ(next.Find(851, &r), 1);
  EXPECT_EQ(r, QRect(40, 45, 60, 30));
}

}  // namespace

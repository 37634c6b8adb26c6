/*
 * Checks how window positions are kept: as text rows under Cs 9001 of SysCsTab, in the memory of a
 * CKvWndPosStore, and on the window itself. Remember records a window in memory, Restore and Place
 * read that record, and Save carries it to the database, where another store can load it. The
 * fixture gives each test a data file of its own, so rows set up by one test cannot change the
 * counts of another.
 */
#include <gtest/gtest.h>

#include <climits>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "data/kvdbhelpers.h"
#include "ui/kvwndposstore.h"
#include "data/syscsrecord.h"
#include "support/testsupport.h"

namespace {

class WndPosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs on a
    // database that did not open.
    ASSERT_TRUE(CreateDataFile(&db, kvtest::NewTempDir("wnd") + "/s.PST"));
    CreateSysCsTable(&db);
  }
  // Reads the table through a fresh record, not through a store, so it shows what Save really
  // wrote.
  QString Row(int id) { return CSysCsRecord(&db).GetValue(9001, id); }
  int RowCount() { return static_cast<int>(QueryLong(&db, "Select Count(*) From SysCsTab Where Cs=9001")); }

  CKvDatabase db;
};

TEST_F(WndPosTest, TextForm) {
  // The text holds the exclusive end, left + width and top + height (100 + 300 = 400), while
  // QRect::right() is one less. Reading therefore subtracts 1 again, which is why a missing end,
  // read as 0, becomes -1 in the cases below.
  EXPECT_EQ(CKvWndPosStore::RectText(QRect(100, 80, 300, 200)), "100 80 400 280");
  constexpr int kMin = INT_MIN, kMax = INT_MAX;
  const struct {
    const char* text;
    QRect rect;
  } cases[] = {
      {"100 80 400 280", QRect(100, 80, 300, 200)},
      // Missing numbers stay 0.
      {"5 6", QRect(QPoint(5, 6), QPoint(-1, -1))},
      {"x", QRect(0, 0, 0, 0)},
      // Past 32 bits: the nearest end, never the small place the low bits
      // give (100,80 300 x 200 here).
      {"4294967396 80 4294967696 280", QRect(QPoint(kMax, 80), QPoint(kMax - 1, 279))},
      {"-4294967196 -4294967216 -4294966896 -4294967016", QRect(QPoint(kMin, kMin), QPoint(kMin, kMin))},
      // The ends of an int: right and bottom minus their width stay in range.
      {"-2147483648 -2147483648 2147483647 2147483647", QRect(QPoint(kMin, kMin), QPoint(kMax - 1, kMax - 1))},
      {"2147483647 0 -2147483648 0", QRect(QPoint(kMax, 0), QPoint(kMin, -1))},
  };
  for (const auto& c : cases) EXPECT_EQ(CKvWndPosStore::RectFromText(c.text), c.rect) << c.text;
  // A rectangle across the whole range is written without overflowing.
  EXPECT_EQ(CKvWndPosStore::RectText(QRect(QPoint(kMin, kMin), QPoint(kMax, kMax))),
            "-2147483648 -2147483648 2147483648 2147483648");
}

TEST_F(WndPosTest, ClosedDatabaseLoadsNothingAndSavesNothing) {
  CKvDatabase closed;
  CKvWndPosStore store;
  EXPECT_EQ(store.Load(&closed), 0);
  EXPECT_EQ(store.Load(nullptr), 0);
  QDialog dlg;
  // Remembering works without a database; the entry must still be there after a Save that has
  // nowhere to write.
  store.Remember(5, &dlg);
  store.Save(&closed);
  EXPECT_EQ(store.GetCount(), 1);
}

TEST_F(WndPosTest, RememberAndRestoreInTheSameRun) {
  CKvWndPosStore store;
  QDialog dlg;
  dlg.resize(200, 100);
  dlg.move(100, 80);
  store.Remember(803, &dlg);
  // A null window is ignored, and 803 must still be found at index 0 afterwards.
  store.Remember(0, nullptr);
  QRect r;
  ASSERT_EQ(store.Find(803, &r), 0);
  EXPECT_EQ(r.topLeft(), QPoint(100, 80));
  EXPECT_EQ(store.Find(804, &r), -1);

  QDialog again;
  again.resize(150, 90);  // the size its template gives
  // Only the position is restored: the dialog keeps its own 150 x 90, not the remembered 200 x
  // 100.
  EXPECT_TRUE(store.Restore(803, &again));
  EXPECT_EQ(again.pos(), QPoint(100, 80));
  EXPECT_EQ(again.size(), QSize(150, 90));
  EXPECT_FALSE(store.Restore(804, &again));
  EXPECT_FALSE(store.Restore(803, nullptr));
}

TEST_F(WndPosTest, PositionOffEveryScreenIsBroughtBack) {
  CSysCsRecord rec(&db);
  CSysCsRecord row;
  row.Set(9001, 7, "", "5000 4000 5200 4100");  // a monitor that is gone
  rec.Insert(row);
  CKvWndPosStore store;
  ASSERT_EQ(store.Load(&db), 1);
  QDialog dlg;
  dlg.resize(200, 100);
  ASSERT_TRUE(store.Restore(7, &dlg));
  // The whole frame must lie in the available area, not just the corner, so the title bar stays
  // within reach.
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(avail.contains(dlg.frameGeometry())) << dlg.pos().x() << "," << dlg.pos().y();
}

TEST_F(WndPosTest, SaveWritesNewAndMovedWindowsOnly) {
  CSysCsRecord rec(&db);
  CSysCsRecord row;
  row.Set(9001, 1, "", "10 10 110 60");   // will only be resized
  rec.Insert(row);
  row.Set(9001, 2, "", "20 20 120 70");   // will be moved
  rec.Insert(row);
  row.Set(9001, 3, "", "30 30 130 80");   // not seen this run
  rec.Insert(row);

  CKvWndPosStore store;
  ASSERT_EQ(store.Load(&db), 3);
  QDialog a, b, c;
  a.move(10, 10);
  a.resize(300, 300);
  // Same corner as the stored row, so the new 300 x 300 size alone must not cause a write.
  store.Remember(1, &a);
  b.move(25, 20);
  b.resize(100, 50);
  store.Remember(2, &b);
  c.move(40, 45);
  c.resize(60, 30);
  store.Remember(851, &c);
  store.Save(&db);

  EXPECT_EQ(Row(1), "10 10 110 60");
  // A moved window is written with its current size as well: 25 + 100 = 125 and 20 + 50 = 70.
  EXPECT_EQ(Row(2), "25 20 125 70");
  EXPECT_EQ(Row(3), "30 30 130 80");
  EXPECT_EQ(Row(851), "40 45 100 75");
  // Three rows plus the new 851: the moved window replaces its row and does not add a second one.
  EXPECT_EQ(RowCount(), 4);

  CKvWndPosStore next;
  EXPECT_EQ(next.Load(&db), 4);
  QRect r;
  EXPECT_EQ(next.Find(851, &r), 3);  // ascending identifiers
}

TEST_F(WndPosTest, PlaceModes) {
  CKvWndPosStore store;
  QDialog ref;
  ref.setGeometry(100, 100, 400, 300);
  QDialog dlg;
  dlg.resize(100, 50);
  dlg.move(7, 7);
  EXPECT_FALSE(store.Place(1, nullptr, 10, false, &ref));
  // Mode 0 succeeds and leaves the window where it is.
  EXPECT_TRUE(store.Place(1, &dlg, 0, false, &ref));
  EXPECT_EQ(dlg.pos(), QPoint(7, 7));
  EXPECT_FALSE(store.Place(1, &dlg, 10, true, nullptr));  // no parent, no reference

  const int fx = dlg.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &dlg);
  const int cy = dlg.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dlg);
  // Mode 10 puts the window in the lower right corner of the reference, one frame width in from
  // both edges. Place does not remember the result; otherwise the next call for identifier 1 would
  // restore this spot and ignore its mode.
  ASSERT_TRUE(store.Place(1, &dlg, 10, false, &ref));
  const QRect r = CKvWndPosStore::ScreenRect(&ref);
  EXPECT_EQ(dlg.pos(), QPoint(r.left() + r.width() - fx - 100, r.top() + r.height() - fx - 50));

  // Mode 11 centres the window under the reference, leaving room for two frame widths and a title
  // bar.
  ASSERT_TRUE(store.Place(1, &dlg, 11, false, &ref));
  EXPECT_EQ(dlg.pos(), QPoint(r.left() + (r.width() - 100) / 2, r.top() + r.height() + 2 * fx + cy));

  // Near the bottom of the screen the window ends on the screen's bottom edge.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // The reference now ends 11 pixels above the end of the screen, too little for a window 50 high.
  ref.setGeometry(100, screen.bottom() - 60, 300, 50);
  ASSERT_TRUE(store.Place(1, &dlg, 11, false, &ref));
  EXPECT_EQ(dlg.pos().y() + 50, screen.top() + screen.height());

  // Other modes keep the window; a remembered position wins over any mode.
  dlg.move(9, 9);
  EXPECT_TRUE(store.Place(1, &dlg, 5, false, &ref));
  EXPECT_EQ(dlg.pos(), QPoint(9, 9));
  QDialog old;
  old.move(60, 70);
  store.Remember(2, &old);
  EXPECT_TRUE(store.Place(2, &dlg, 11, false, &ref));
  EXPECT_EQ(dlg.pos(), QPoint(60, 70));
}

}  // namespace

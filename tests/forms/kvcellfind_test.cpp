// The find and replace walks over a view's data cells, without a window.
#include <gtest/gtest.h>

#include <QStringList>

#include <map>

#include "forms/kvcellfind.h"

namespace {

// A grid of texts, rows of columns.
struct Grid {
  QList<QStringList> rows;
  mutable QList<KvCellPos> asked;  // every cell text read, in order
  int Rows() const { return int(rows.size()); }
  int Cols() const { return rows.isEmpty() ? 0 : int(rows[0].size()); }
  KvCellTextFn Fn() const {
    return [this](int row, int col) {
      asked.append({col, row});
      return rows[row][col];
    };
  }
};

Grid ThreeByFour() {
  // Columns 0..2, rows 0..3.
  return Grid{{{"a0", "b0", "c0"}, {"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}}, {}};
}

TEST(CellFind, NextCellGoesRowByRowAndWraps) {
  const KvCellRange r{1, 2, 2, 3};
  const struct {
    KvCellPos from, to;
  } cases[] = {{{1, 2}, {2, 2}}, {{2, 2}, {1, 3}}, {{2, 3}, {1, 2}}, {{1, 3}, {2, 3}}};
  for (const auto& c : cases) EXPECT_EQ(KvNextCellInRange(c.from, r), c.to) << c.from.col << "," << c.from.row;
  EXPECT_EQ(KvCellRange::Spanning({2, 5}, {0, 1}), (KvCellRange{0, 1, 2, 5}));
}

TEST(CellFind, Matching) {
  const struct {
    const char* text;
    const char* find;
    bool whole;
    bool hit;
  } cases[] = {
      {"收费名单", "名单", false, true}, {"收费名单", "名单", true, false}, {"名单", "名单", true, true},
      {"ABC", "abc", false, false},      {"ABC", "abc", true, false},       {"ab", "a", true, false},
      {"anything", "", false, false},    {"", "", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KvCellTextMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.find), c.whole), c.hit)
        << c.text << " / " << c.find << " whole " << c.whole;
}

TEST(CellFind, FindNextStartsAfterTheCurrentCellWrapsAndNeverHitsIt) {
  Grid g = ThreeByFour();
  const KvCellRange all{0, 0, g.Cols() - 1, g.Rows() - 1};
  KvCellPos hit;
  // From (1, 2): the next hit of "2" is (2, 2); of "0" after wrapping (0, 0).
  ASSERT_TRUE(KvFindInRange(all, {1, 2}, false, g.Rows(), g.Cols(), g.Fn(), "2", false, &hit));
  EXPECT_EQ(hit, (KvCellPos{2, 2}));
  ASSERT_TRUE(KvFindInRange(all, {1, 2}, false, g.Rows(), g.Cols(), g.Fn(), "a0", false, &hit));
  EXPECT_EQ(hit, (KvCellPos{0, 0}));
  // The current cell itself is never a hit, and every other cell is read once.
  g.asked.clear();
  EXPECT_FALSE(KvFindInRange(all, {1, 2}, false, g.Rows(), g.Cols(), g.Fn(), "b2", false, &hit));
  EXPECT_EQ(g.asked.size(), 11);
  EXPECT_FALSE(g.asked.contains(KvCellPos{1, 2}));
  EXPECT_EQ(g.asked.first(), (KvCellPos{2, 2}));
  EXPECT_EQ(g.asked.last(), (KvCellPos{0, 2}));
}

TEST(CellFind, ASelectedRangeIsSearchedWholeWithItsStartCellLast) {
  Grid g = ThreeByFour();
  const KvCellRange range{1, 1, 2, 2};  // b1 c1 / b2 c2
  KvCellPos hit;
  // The search of a new range starts at its last cell and examines it last.
  g.asked.clear();
  ASSERT_TRUE(KvFindInRange(range, {2, 2}, true, g.Rows(), g.Cols(), g.Fn(), "c2", false, &hit));
  EXPECT_EQ(hit, (KvCellPos{2, 2}));
  EXPECT_EQ(g.asked, (QList<KvCellPos>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
  // The first cell comes first.
  ASSERT_TRUE(KvFindInRange(range, {2, 2}, true, g.Rows(), g.Cols(), g.Fn(), "1", false, &hit));
  EXPECT_EQ(hit, (KvCellPos{1, 1}));
  // Cells outside the range are never read.
  EXPECT_FALSE(KvFindInRange(range, {2, 2}, true, g.Rows(), g.Cols(), g.Fn(), "a", false, &hit));
  // Find next from a current cell outside the range covers the whole range.
  g.asked.clear();
  ASSERT_TRUE(KvFindInRange(range, {0, 3}, false, g.Rows(), g.Cols(), g.Fn(), "c2", false, &hit));
  EXPECT_EQ(hit, (KvCellPos{2, 2}));
  EXPECT_EQ(g.asked.size(), 4);
}

TEST(CellFind, CellsBeyondTheDocumentAreSkipped) {
  Grid g = ThreeByFour();
  // A range remembered from before the rows went: rows 2..9 of a four-row document.
  const KvCellRange range{0, 2, 2, 9};
  KvCellPos hit;
  g.asked.clear();
  ASSERT_TRUE(KvFindInRange(range, {2, 9}, true, g.Rows(), g.Cols(), g.Fn(), "c3", true, &hit));
  EXPECT_EQ(hit, (KvCellPos{2, 3}));
  EXPECT_FALSE(KvFindInRange(range, {2, 9}, true, g.Rows(), g.Cols(), g.Fn(), "nothing", false, &hit));
  for (const KvCellPos& p : g.asked) EXPECT_LT(p.row, g.Rows());
  // An empty range or an empty text finds nothing.
  EXPECT_FALSE(KvFindInRange(KvCellRange{}, {0, 0}, true, g.Rows(), g.Cols(), g.Fn(), "a0", false, &hit));
  EXPECT_FALSE(KvFindInRange({0, 0, 2, 3}, {0, 0}, true, g.Rows(), g.Cols(), g.Fn(), "", false, &hit));
}

TEST(CellFind, ReplaceVisitsEveryCellOnceAndKeepsRefusedCells) {
  Grid g{{{"a", "ab", "aa"}, {"xa", "b", "a"}}, {}};
  std::map<std::pair<int, int>, int> stored;
  KvReplaceCells cells;
  cells.canEdit = [](int row, int col) { return !(row == 1 && col == 2); };  // (2, 1) is read-only
  cells.text = g.Fn();
  cells.store = [&](int row, int col, const QString& text) {
    ++stored[{row, col}];
    if (text.contains("!")) return false;  // the cell's input check refuses it
    g.rows[row][col] = text;
    return true;
  };
  const KvCellRange all{0, 0, 2, 1};
  // Whole cells: only cells holding exactly "a".
  EXPECT_EQ(KvReplaceInRange(all, 2, 3, cells, "a", "z", true), 1);
  EXPECT_EQ(g.rows, (QList<QStringList>{{"z", "ab", "aa"}, {"xa", "b", "a"}}));
  // Parts of cells: every occurrence, each cell once.
  EXPECT_EQ(KvReplaceInRange(all, 2, 3, cells, "a", "ya", false), 3);
  EXPECT_EQ(g.rows, (QList<QStringList>{{"z", "yab", "yaya"}, {"xya", "b", "a"}}));
  EXPECT_EQ(stored.size(), 4u);  // (0, 0) by the first walk, three by the second
  for (const auto& [cell, times] : stored) EXPECT_EQ(times, 1);
  // A replacement the cell refuses leaves it and is not counted.
  EXPECT_EQ(KvReplaceInRange({1, 0, 1, 1}, 2, 3, cells, "b", "!", false), 0);
  EXPECT_EQ(g.rows[1][1], "b");
}

}  // namespace

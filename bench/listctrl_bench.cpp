// The list control with 100,000 rows of five columns: filling and showing,
// type-ahead and find reaching the last row, sorting by a column.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QTreeView>

#include <vector>

#include "ui/kvlistctrl.h"

namespace {

constexpr int kRows = 100000;

// Rows as a customer list holds them; only the last row's name starts with W
// and only its address holds "终点".
std::vector<CKvListModel::Row> MakeRows() {
  static const char* const surnames[] = {"张", "李", "赵", "刘", "陈", "杨", "黄", "周"};
  static const char* const given[] = {"三", "四", "明", "华", "军", "芳", "强", "丽", "静"};
  std::vector<CKvListModel::Row> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    CKvListModel::Row r;
    const bool last = i == kRows - 1;
    r.texts = {QString::number(100000 + (i * 7919) % kRows),
               last ? QStringLiteral("王五")
                    : QString::fromUtf8(surnames[i % 8]) + QString::fromUtf8(given[(i / 8) % 9]) +
                          QString::fromUtf8(given[(i / 72) % 9]),
               last ? QStringLiteral("终点路1号") : QStringLiteral("建设路%1号").arg(i % 997),
               QString(), QStringLiteral("2026%1").arg(1 + i % 12, 2, 10, QChar('0'))};
    // The amount travels as its value; the list shows it formatted.
    r.values = {0, 0, 0, ((i * 7919) % 100000) * 1.25};
    rows.push_back(std::move(r));
  }
  return rows;
}

const std::vector<CKvListModel::Row>& Rows() {
  static const std::vector<CKvListModel::Row> rows = MakeRows();
  return rows;
}

struct ShownList {
  CKvListCtrl list;
  ShownList() {
    list.resize(800, 600);
    list.InsertColumns({CKvColumn("代码", 80), CKvColumn("姓名", 100), CKvColumn("地址", 160),
                        CKvColumn::Number("金额", 90, 2), CKvColumn("月份", 80)});
    list.show();
    QApplication::processEvents();
  }
};

void BM_ListFillAndShow100k(benchmark::State& state) {
  ShownList s;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<CKvListModel::Row> rows = Rows();
    s.list.DeleteAllItems();
    QApplication::processEvents();
    state.ResumeTiming();
    s.list.SetRows(std::move(rows));
    s.list.SelectOnly(0);
    s.list.GetReportView()->repaint();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ListFillAndShow100k)->Unit(benchmark::kMillisecond);

// The same rows appended one by one (AppendRow), for comparison.
void BM_ListAppendRows100k(benchmark::State& state) {
  ShownList s;
  for (auto _ : state) {
    state.PauseTiming();
    s.list.DeleteAllItems();
    QApplication::processEvents();
    state.ResumeTiming();
    for (const CKvListModel::Row& r : Rows()) s.list.AppendRow(r.texts, r.image);
    s.list.GetReportView()->repaint();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ListAppendRows100k)->Unit(benchmark::kMillisecond);

// Typing "W" from the first row: only the last row's initials hold W.
// Cold: the pinyin initials of the column are computed on the way.
void BM_ListTypeAheadToLastRowCold(benchmark::State& state) {
  ShownList s;
  for (auto _ : state) {
    state.PauseTiming();
    s.list.SetRows(Rows());
    s.list.m_nFindItem = 0;
    s.list.m_sFindText.clear();
    state.ResumeTiming();
    QTest::keyClick(s.list.GetReportView(), Qt::Key_W);
    if (s.list.GetFirstSelectedItem() != kRows - 1) state.SkipWithError("last row not found");
  }
}
BENCHMARK(BM_ListTypeAheadToLastRowCold)->Unit(benchmark::kMillisecond);

// The same search again: the initials are known.
void BM_ListTypeAheadToLastRowWarm(benchmark::State& state) {
  ShownList s;
  s.list.SetRows(Rows());
  for (auto _ : state) {
    s.list.m_nFindItem = 0;
    s.list.m_sFindText.clear();
    QTest::keyClick(s.list.GetReportView(), Qt::Key_W);
    if (s.list.GetFirstSelectedItem() != kRows - 1) state.SkipWithError("last row not found");
  }
}
BENCHMARK(BM_ListTypeAheadToLastRowWarm)->Unit(benchmark::kMillisecond);

// Find (Ctrl+F's search) of a text only the last row's address holds.
void BM_ListFindToLastRow(benchmark::State& state) {
  ShownList s;
  s.list.SetRows(Rows());
  for (auto _ : state) {
    s.list.m_bPinyinFind = false;
    s.list.m_nFindColumn = 2;
    s.list.m_nFindItem = 0;
    s.list.m_sFindText = QStringLiteral("终点");
    s.list.FindNext();
    if (s.list.GetFirstSelectedItem() != kRows - 1) state.SkipWithError("last row not found");
  }
}
BENCHMARK(BM_ListFindToLastRow)->Unit(benchmark::kMillisecond);

// Sorting by a text column (names, GBK order) and by an amount column (values).
void BM_ListSort100k(benchmark::State& state) {
  ShownList s;
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    s.list.SetRows(Rows());
    s.list.SelectOnly(kRows / 2);
    QApplication::processEvents();
    state.ResumeTiming();
    s.list.SortItems(column, true);
    s.list.GetReportView()->repaint();
  }
}
BENCHMARK(BM_ListSort100k)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

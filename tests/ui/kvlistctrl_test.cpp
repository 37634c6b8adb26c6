// The list control: type-ahead and find, the record clipboard text, menu 300
// and its greying, the key table, view styles, check boxes and sorting.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>

#include "framework/kvcommands.h"
#include "support/testsupport.h"
#include "ui/kvlistctrl.h"
#include "util/kvclipboard.h"
#include "util/kvpinyin.h"
#include "util/kvregkey.h"

namespace {

// A list that records its operations and answers the menu and the find
// dialog as the test says.
class TestList : public CKvListCtrl {
 public:
  QString source = "/data/2026.wtd";
  int menuAnswer = 0;
  QString findAnswer;
  int findColumnAsked = -1;
  QStringList calls;
  QList<int> menuEnabled;  // ids enabled in the last menu shown
  bool refuseChecks = false;

  QString GetClipboardName() override { return source; }
  void OnNewItem() override { calls << "new"; }
  void OnOpenItem() override { calls << "open"; }
  void OnModifyItem() override { calls << "modify"; }
  void OnDeleteItem() override { calls << "delete"; }
  void OnPaste() override { calls << "paste"; }
  void OnCommand43013() override { calls << "right"; }
  bool OnItemCheckChanging(int, bool) override { return !refuseChecks; }

 protected:
  int TrackContextMenu(QMenu* menu, const QPoint&) override {
    menuEnabled.clear();
    for (QAction* a : menu->actions())
      if (KvActionId(a) && a->isEnabled()) menuEnabled << KvActionId(a);
    return menuAnswer;
  }
  bool RunFindDialog(int col, QString* text) override {
    findColumnAsked = col;
    if (findAnswer.isEmpty()) return false;
    *text = findAnswer;
    return true;
  }
};

class ListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QApplication::clipboard()->clear();
    list.resize(400, 300);
    list.InitList();
    list.InsertColumns({60, 100, 100}, {"代码", "姓名", "地址"});
    list.AppendRow({"101", "李四", "北京"});
    list.AppendRow({"102", "张三", "上海"});
    list.AppendRow({"103", "王五", "张家口"});
    list.AppendRow({"104", "张思", "广州"});
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
  }
  QWidget* View() { return list.GetActiveView(); }
  void Type(const char* keys) { QTest::keyClicks(View(), keys); }
  QList<int> Selected() { return list.GetSelectedItems(); }

  kvtest::MessageBoxRecorder boxes;
  TestList list;
};

TEST_F(ListCtrlTest, TypeAheadMatchesPinyinInitialsAndADigitStartsAgain) {
  Type("Z");  // starts after item 0: 张三 (row 1) has Z first
  EXPECT_EQ(Selected(), QList<int>{1});
  Type("S");  // "ZS": from row 2 on, 张思 (row 3) comes before 张三 again
  EXPECT_EQ(Selected(), QList<int>{3});
  EXPECT_EQ(list.m_sFindText, "ZS");
  Type("1S");  // the digit empties the typed text: "S" alone, after row 3
  EXPECT_EQ(list.m_sFindText, "S");
  EXPECT_EQ(Selected(), QList<int>{0});  // 李四 = LS, wrapping round
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(ListCtrlTest, FindUsesTheColumnUnderTheMenuAndKeyboardFindTheLastColumn) {
  boxes.Queue(KVID_OK);  // 没有查找到含 “上”的项！
  // The menu opened over the third column, "find" chosen there.
  const int x = 60 + 100 + 20;
  const QPoint over = list.GetReportView()->viewport()->mapToGlobal(QPoint(x, 5));
  list.findAnswer = "张";
  list.menuAnswer = ID_EDIT_FIND;
  list.ShowContextMenu(over, true);
  EXPECT_EQ(list.findColumnAsked, 2);
  EXPECT_EQ(Selected(), QList<int>{2});  // 张家口, case-sensitive text, no pinyin
  EXPECT_FALSE(list.m_bPinyinFind);

  // Ctrl+F keeps the column used last; a new list searches column 1.
  list.findAnswer = "上";
  QTest::keyClick(View(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(list.findColumnAsked, 2);
  EXPECT_EQ(Selected(), QList<int>{1});
  TestList fresh;
  EXPECT_EQ(fresh.m_nFindColumn, 1);

  // A point right of every column searches column 0.
  list.ShowContextMenu(list.GetReportView()->viewport()->mapToGlobal(QPoint(390, 5)), true);
  EXPECT_EQ(list.findColumnAsked, 0);
}

TEST_F(ListCtrlTest, FindNextWithoutMatchKeepsSelectionAndSaysSo) {
  boxes.Queue(KVID_OK, 2);  // 没有查找到含 “无此”的项！
  list.SelectOnly(1);
  list.findAnswer = "无此";
  QTest::keyClick(View(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(boxes.Texts(), QStringList{"没有查找到含 “无此”的项！"});
  EXPECT_EQ(Selected(), QList<int>{1});
  QTest::keyClick(View(), Qt::Key_F3);  // find next repeats the message
  EXPECT_EQ(boxes.Texts().size(), 2);
  EXPECT_EQ(Selected(), QList<int>{1});
}

TEST_F(ListCtrlTest, ClipboardCarriesHeaderSourceAndOneKeyPerLine) {
  list.SelectItem(0);
  list.SelectItem(1);
  QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data->hasFormat(KvClipboardMimeType(512)));
  EXPECT_EQ(data->data(KvClipboardMimeType(512)), QString("复制/data/2026.wtd\n101\n102\n").toUtf8());

  QStringList keys;
  bool cut = true;
  EXPECT_EQ(list.ReadClipboard(keys, &cut), 2);
  EXPECT_EQ(keys, (QStringList{"101", "102"}));
  EXPECT_FALSE(cut);
  EXPECT_EQ(list.m_sPasteSource, "/data/2026.wtd");
  EXPECT_TRUE(IsClipboardFormatAvailable(512));  // a copy stays

  // Ctrl+Insert copies, Shift+Delete cuts; reading a cut empties the clipboard.
  QApplication::clipboard()->clear();
  QTest::keyClick(View(), Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_TRUE(IsClipboardFormatAvailable(512));
  QTest::keyClick(View(), Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(list.ReadClipboard(keys, &cut), 2);
  EXPECT_TRUE(cut);
  EXPECT_FALSE(IsClipboardFormatAvailable(512));
  EXPECT_TRUE(list.calls.isEmpty());  // Shift+Delete is no delete
}

TEST_F(ListCtrlTest, MalformedClipboardTextReadsAsNothing) {
  const struct {
    const char* text;
    int count;
  } cases[] = {
      {"复制\n101\n", 0},          // empty source name
      {"复制P\n101\n", 0},         // a source of one byte
      {"移动/p\n101\n", 0},        // unknown header word
      {"复制/p", 0},               // no source line
      {"复制/p\n101\n102", 1},     // the last piece lacks its line break
      {"复制张\n101\n", 1},        // one Chinese character is two bytes
  };
  for (const auto& c : cases) {
    SetClipboardText(QString::fromUtf8(c.text), 512);
    QStringList keys;
    bool cut = false;
    EXPECT_EQ(list.ReadClipboard(keys, &cut), c.count) << c.text;
  }
  // What a list with an empty source copies cannot be pasted anywhere.
  list.m_sSourceName.clear();
  list.SelectItem(0);
  list.CopyToClipboard(false);
  QStringList keys;
  bool cut = false;
  EXPECT_EQ(list.ReadClipboard(keys, &cut), 0);
}

TEST_F(ListCtrlTest, MenuGreyingFollowsSelectionClipboardAndStyle) {
  const QPoint at = list.mapToGlobal(QPoint(5, 5));
  list.ShowContextMenu(at);
  auto enabled = [&](int id) { return list.menuEnabled.contains(id); };
  // Nothing selected: no record commands, no copy; select all and find work.
  EXPECT_TRUE(enabled(ID_NEW_ITEM));
  EXPECT_FALSE(enabled(ID_OPEN_ITEM));
  EXPECT_FALSE(enabled(ID_DELETE_ITEM));
  EXPECT_FALSE(enabled(ID_EDIT_COPY));
  EXPECT_FALSE(enabled(ID_EDIT_PASTE));
  EXPECT_TRUE(enabled(ID_EDIT_SELECT_ALL));
  EXPECT_TRUE(enabled(ID_EDIT_FIND));
  EXPECT_FALSE(enabled(ID_EDIT_REPEAT));
  EXPECT_FALSE(enabled(ID_FILE_PRINT));  // no print key: neither its own nor a dialog's
  EXPECT_FALSE(enabled(ID_FILE_PAGE_SETUP));
  EXPECT_TRUE(enabled(ID_VIEW_LIST));
  EXPECT_FALSE(enabled(ID_HELP));  // there is no help file

  list.SelectItem(2);
  list.CopyToClipboard(false);
  list.ShowContextMenu(at);
  EXPECT_TRUE(enabled(ID_MODIFY_ITEM));
  EXPECT_TRUE(enabled(ID_EDIT_CUT));
  EXPECT_TRUE(enabled(ID_EDIT_PASTE));

  list.SetSingleSelection(true);
  list.ShowContextMenu(at);
  EXPECT_FALSE(enabled(ID_EDIT_SELECT_ALL));
  EXPECT_FALSE(enabled(ID_INVERT_SELECTION));

  TestList empty;
  empty.ShowContextMenu(at);
  EXPECT_FALSE(empty.menuEnabled.contains(ID_EDIT_SELECT_ALL));
  EXPECT_FALSE(empty.menuEnabled.contains(ID_INVERT_SELECTION));
  EXPECT_FALSE(empty.menuEnabled.contains(ID_EDIT_FIND));
}

TEST_F(ListCtrlTest, KeysRunOnlyEnabledCommands) {
  QTest::keyClick(View(), Qt::Key_Delete);                     // nothing selected
  QTest::keyClick(View(), Qt::Key_M, Qt::ControlModifier);     // nothing selected
  QTest::keyClick(View(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(list.calls, QStringList{"new"});
  list.calls.clear();
  list.SelectOnly(1);
  QTest::keyClick(View(), Qt::Key_Delete);
  QTest::keyClick(View(), Qt::Key_M, Qt::ControlModifier);
  QTest::keyClick(View(), Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(View(), Qt::Key_Right);
  QTest::keyClick(View(), Qt::Key_Return);
  EXPECT_EQ(list.calls, (QStringList{"delete", "modify", "open", "right", "open"}));
  list.calls.clear();
  QTest::keyClick(View(), Qt::Key_Insert, Qt::ShiftModifier);  // no data of the list's format
  EXPECT_TRUE(list.calls.isEmpty());
  list.CopyToClipboard(false);
  QTest::keyClick(View(), Qt::Key_Insert, Qt::ShiftModifier);
  QTest::keyClick(View(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(list.calls, (QStringList{"paste", "paste"}));

  // Select all and invert.
  list.SelectOnly(0);
  QTest::keyClick(View(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (QList<int>{1, 2, 3}));
  QTest::keyClick(View(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (QList<int>{0, 1, 2, 3}));

  // A double-click opens, on an item or beside the rows.
  list.calls.clear();
  QTest::mouseDClick(list.GetReportView()->viewport(), Qt::LeftButton, {}, QPoint(10, 280));
  EXPECT_EQ(list.calls, QStringList{"open"});
}

TEST_F(ListCtrlTest, CtrlClickTogglesARow) {
  QTreeView* tree = list.GetReportView();
  auto rowPoint = [&](int row) { return tree->visualRect(list.GetModel()->index(row, 1)).center(); };
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowPoint(0));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(2));
  EXPECT_EQ(Selected(), (QList<int>{0, 2}));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(0));
  EXPECT_EQ(Selected(), QList<int>{2});
}

TEST_F(ListCtrlTest, FourStylesShowOneModelAndKeepTheSelection) {
  list.SelectOnly(2);
  const struct {
    int command;
    int style;
  } styles[] = {{ID_VIEW_LARGEICON, LVS_ICON},
                {ID_VIEW_SMALLICON, LVS_SMALLICON},
                {ID_VIEW_LIST, LVS_LIST},
                {ID_VIEW_DETAILS, LVS_REPORT}};
  for (const auto& s : styles) {
    list.menuAnswer = s.command;
    list.ShowContextMenu(list.mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(list.GetViewStyle(), s.style);
    EXPECT_TRUE(list.GetActiveView()->isVisible());
    EXPECT_EQ(list.GetActiveView()->model(), list.GetModel());
    EXPECT_EQ(Selected(), QList<int>{2});
  }
  // The hidden view is detached from the model.
  EXPECT_NE(list.GetIconView()->model(), list.GetModel());
}

TEST_F(ListCtrlTest, CheckBoxesFollowTheUserUnlessRefused) {
  list.AddExtendedStyle(LVS_EX_CHECKBOXES);
  QTreeView* tree = list.GetReportView();
  list.SelectOnly(1);
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(list.IsItemChecked(1), 1);
  list.refuseChecks = true;
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(list.IsItemChecked(1), 1);
  list.SetItemChecked(1, false);  // a program change is never refused
  EXPECT_EQ(list.IsItemChecked(1), 0);
}

TEST_F(ListCtrlTest, SelectByTextAndSorting) {
  EXPECT_EQ(list.SelectItemByText("103", false), 2);
  EXPECT_EQ(list.SelectItemByText("1025", false), -1);
  EXPECT_EQ(list.SelectItemByText("1025", true), 2);
  EXPECT_EQ(list.SelectItemByText("9", true), 3);
  list.ClearSelection();
  EXPECT_EQ(list.SelectItemsByTexts({"104", "101", "999"}), 2);
  EXPECT_EQ(Selected(), (QList<int>{0, 3}));

  // Names sort in pinyin order (GBK); selection moves along.
  list.SortItems(1, true);
  QStringList names;
  for (int i = 0; i < list.GetItemCount(); ++i) names << list.GetItemText(i, 1);
  EXPECT_EQ(names, (QStringList{"李四", "王五", "张三", "张思"}));
  QStringList selected;
  list.GetSelectedTexts(selected);
  EXPECT_EQ(selected, (QStringList{"101", "104"}));
  // Codes are texts: they sort by their bytes, not as numbers.
  list.SetItemText(0, 0, "99");
  list.SortItems(0, false);
  EXPECT_EQ(list.GetItemText(0, 0), "99");
  EXPECT_EQ(list.GetItemText(3, 0), "102");
}

// The row the list shows as current is a selected one, or none is current:
// when it takes the keyboard with nothing chosen (none, or in a list that
// chooses its first row, that row selected), with rows selected but none
// current (the first of them in the list), after the current row is
// removed, and after the selection is cleared.
TEST_F(ListCtrlTest, ARowShownAsCurrentIsASelectedOne) {
  QLineEdit elsewhere(&list);
  elsewhere.show();
  QApplication::setActiveWindow(&list);
  const auto current = [&] {
    const QModelIndex i = list.GetActiveView()->currentIndex();
    return i.isValid() ? i.row() : -1;
  };
  const auto takeKeyboard = [&] {
    elsewhere.setFocus();
    list.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  };
  list.ClearSelection();
  takeKeyboard();
  EXPECT_EQ(current(), -1);
  QTest::keyClick(View(), Qt::Key_Down);  // the first arrow chooses the first row
  EXPECT_EQ(current(), 0);
  EXPECT_EQ(Selected(), QList<int>{0});

  list.ClearSelection();
  EXPECT_EQ(current(), -1);
  list.SelectItem(2, true, false);
  takeKeyboard();
  EXPECT_EQ(current(), 2);

  // Several rows selected, in either order, and the keyboard coming by Tab:
  // the one that comes first in the list is current, whichever was chosen
  // last.
  for (const QList<int>& chosen : {QList<int>{3, 1}, QList<int>{1, 3}}) {
    SCOPED_TRACE(chosen[0]);
    list.ClearSelection();
    for (int row : chosen) list.SelectItem(row, true, false);
    elsewhere.setFocus();
    QTest::keyClick(&elsewhere, Qt::Key_Tab);
    ASSERT_TRUE(list.isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(Selected(), (QList<int>{1, 3}));
  }

  list.SetCurrentRowOnFocus(KvCurrentRow::First);
  list.ClearSelection();
  takeKeyboard();
  EXPECT_EQ(current(), 0);
  EXPECT_EQ(Selected(), QList<int>{0});

  list.SelectOnly(1);
  list.DeleteItem(1);
  EXPECT_EQ(current(), -1);
  EXPECT_TRUE(Selected().isEmpty());
}

TEST(ListModel, AmountsSortAddUpByValueAndNamesByGbkBytes) {
  CKvListModel model;
  model.SetColumns({CKvColumn(QStringLiteral("姓名"), 100), CKvColumn::Number(QStringLiteral("金额"), 90, 2)});
  const struct {
    QString name;
    double amount;
  } rows[] = {{"张三", 2000}, {"𠀀字", 10000}, {"李四", 999}, {"abc", 150.5}};
  for (const auto& r : rows) {
    CKvListModel::Row row;
    row.texts = {r.name};
    row.values = {0, r.amount};
    model.Append(row);
  }
  auto column = [&](int c) {
    QStringList out;
    for (int i = 0; i < model.Count(); ++i) out << model.Text(i, c);
    return out;
  };
  EXPECT_EQ(column(1), (QStringList{"2,000.00", "10,000.00", "999.00", "150.50"}));
  EXPECT_DOUBLE_EQ(model.Total(1), 13149.5);

  model.Sort(1, true);
  EXPECT_EQ(column(1), (QStringList{"150.50", "999.00", "2,000.00", "10,000.00"}));
  model.Sort(1, false);
  EXPECT_EQ(column(1), (QStringList{"10,000.00", "2,000.00", "999.00", "150.50"}));
  // A character outside GBK sorts by its GB18030 bytes (0x95...) like any other.
  model.Sort(0, true);
  EXPECT_EQ(column(0), (QStringList{"abc", "𠀀字", "李四", "张三"}));
  EXPECT_EQ(column(1), (QStringList{"150.50", "10,000.00", "999.00", "2,000.00"}));

  // A value typed as text is read once; setting a value shows it formatted.
  model.SetText(0, 1, "1,234.5");
  EXPECT_DOUBLE_EQ(model.Value(0, 1), 1234.5);
  model.SetValue(0, 1, 7.125);
  EXPECT_EQ(model.Text(0, 1), "7.13");
  EXPECT_DOUBLE_EQ(model.Value(0, 1), 7.125);
  EXPECT_DOUBLE_EQ(model.Value(0, 0), 0);  // a text column has no value
}

TEST(ListModel, PinyinTextIsThatOfTheUtilityForEveryKindOfCharacter) {
  CKvListModel model;
  const QStringList texts = {"张三ab", "×号1", "丨乙", "𠀀字", "Ａ全角", "", "ÄÖ李"};
  for (const QString& t : texts) model.Append({{"k", t}, -1, false});
  for (int i = 0; i < texts.size(); ++i)
    EXPECT_EQ(model.PinyinText(i, 1), GetPinyinInitials(texts[i])) << texts[i].toStdString();
}

TEST(ListFindDlg, HistoryInNumericOrderStopsAtFifty) {
  const QString key = CKvListFindDlg::HistoryKey("测试窗口");
  CKvRegKey::DeleteKeyTree(KVREG_CURRENT_USER, key);
  QStringList history;
  for (int i = 1; i <= 12; ++i) history << QString("t%1").arg(i);
  ASSERT_TRUE(CKvListFindDlg::SaveHistory(key, history.mid(0, 11), "t12"));
  EXPECT_EQ(CKvListFindDlg::LoadHistory(key), history);  // "10" after "9", not after "1"

  // Through the dialog: a new text is appended, a known one (any case) is not.
  QWidget owner;
  owner.setWindowTitle("测试窗口");
  {
    CKvListFindDlg dlg(0, &owner);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetCombo()->count(), 12);
    dlg.GetCombo()->setEditText("T3");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_sFindText, "T3");
  }
  EXPECT_EQ(CKvListFindDlg::LoadHistory(key).size(), 12);
  {
    CKvListFindDlg dlg(0, &owner);
    dlg.OnInitDialog();
    dlg.GetCombo()->setEditText("");
    dlg.OnOK();  // an empty text keeps the dialog open
    EXPECT_NE(dlg.result(), QDialog::Accepted);
  }
  for (int i = 13; i <= 55; ++i) {
    CKvListFindDlg dlg(0, &owner);
    dlg.OnInitDialog();
    dlg.GetCombo()->setEditText(QString("t%1").arg(i));
    dlg.OnOK();
  }
  const QStringList full = CKvListFindDlg::LoadHistory(key);
  ASSERT_EQ(full.size(), 50);
  EXPECT_EQ(full.first(), "t1");
  EXPECT_EQ(full.last(), "t50");
}

}  // namespace

// The list view: built by OnInitialUpdate, its context menu, no pinyin type-ahead,
// find without pinyin, print only by its own key, open by double-click and
// Enter, and the menu's commands going to the view and its document only.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "support/testsupport.h"
#include "ui/kvlistview.h"
#include "util/kvclipboard.h"

namespace {

class TestView : public CKvListView {
 public:
  QString source = "/data/2026.wtd";
  bool printInfo = false;
  QStringList calls;
  QList<int> menuIds;      // ids of the last menu shown
  QList<int> menuEnabled;  // the enabled ones
  int menuAnswer = 0;
  QString findAnswer;
  int findColumnAsked = -1;
  QString findTextShown;

  QString GetClipboardName() override { return source; }
  bool GetPrintInfo(int* pnId, QString* psTitle) override {
    if (!printInfo) return CKvListView::GetPrintInfo(pnId, psTitle);
    *pnId = 9701;
    *psTitle = QStringLiteral("收据");
    return true;
  }
  void FillList() override {
    AppendRow({"101", "张三", "东街"});
    AppendRow({"102", "李四", "西街"});
    AppendRow({"203", "Beta", "张家村"});
  }
  void OnModifyItem() override { calls << "modify"; }

 protected:
  int TrackContextMenu(QMenu* menu, const QPoint&) override {
    menuIds.clear();
    menuEnabled.clear();
    for (QAction* a : menu->actions())
      if (const int id = KvActionId(a)) {
        menuIds << id;
        if (a->isEnabled()) menuEnabled << id;
      }
    return menuAnswer;
  }
  bool RunFindDialog(int col, QString* text) override {
    findColumnAsked = col;
    findTextShown = m_sFindText;
    if (findAnswer.isEmpty()) return false;
    *text = findAnswer;
    return true;
  }
};

class TestDoc : public CKvDocumentBase {
 public:
  QList<int> ran;
  TestDoc() {
    MapCommand(ID_FILE_PRINT_SETUP, [this] { ran << ID_FILE_PRINT_SETUP; });
    MapCommand(ID_EDIT_COPY, [this] { ran << ID_EDIT_COPY; });
  }
};

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(400, 300);
    view.OnInitialUpdate();
  }
  QAbstractItemView* Items() { return view.GetListCtrl()->GetActiveView(); }
  bool Enabled(int id) {
    CKvCmdUI ui(id);
    view.OnUpdateCmdUI(ui);
    return ui.IsEnabled();
  }

  TestView view;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(ListViewTest, InitialUpdateBuildsDefaultColumnsAndRows) {
  CKvListCtrl* list = view.GetListCtrl();
  EXPECT_EQ(list->GetViewStyle(), LVS_REPORT);
  ASSERT_EQ(list->GetColumnCount(), 3);
  EXPECT_EQ(list->GetModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("名称"));
  EXPECT_EQ(list->GetReportView()->header()->sectionSize(2), 200);
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(view.m_sSourceName, QStringLiteral("/data/2026.wtd"));
  EXPECT_EQ(view.m_nClipFormat, 512u);
}

TEST_F(ListViewTest, ContextMenuLacksTheSevenEntries) {
  view.ShowContextMenu(view.mapToGlobal(QPoint(5, 5)));
  EXPECT_EQ(view.menuIds, (QList<int>{ID_NEW_ITEM, ID_OPEN_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM, ID_EDIT_CUT,
                                      ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL, ID_INVERT_SELECTION,
                                      ID_EDIT_FIND, ID_FILE_PRINT_SETUP, ID_VIEW_LARGEICON, ID_VIEW_SMALLICON,
                                      ID_VIEW_LIST, ID_VIEW_DETAILS}));
  EXPECT_FALSE(view.menuEnabled.contains(ID_MODIFY_ITEM));  // nothing selected
  EXPECT_TRUE(view.menuEnabled.contains(ID_EDIT_SELECT_ALL));
}

TEST_F(ListViewTest, MenuCommandsGoToTheViewAndItsDocumentOnly) {
  TestDoc doc;
  doc.m_bAutoDelete = false;
  doc.AddView(&view);
  view.GetListCtrl()->SelectOnly(0);
  view.menuAnswer = ID_MODIFY_ITEM;  // the view's own
  view.ShowContextMenu(view.mapToGlobal(QPoint(5, 5)));
  EXPECT_EQ(view.calls, QStringList{"modify"});
  view.menuAnswer = ID_FILE_PRINT_SETUP;  // only the document maps it
  view.ShowContextMenu(view.mapToGlobal(QPoint(5, 5)));
  view.menuAnswer = ID_EDIT_COPY;  // the base view maps no clipboard command
  view.ShowContextMenu(view.mapToGlobal(QPoint(5, 5)));
  EXPECT_EQ(doc.ran, (QList<int>{ID_FILE_PRINT_SETUP, ID_EDIT_COPY}));
  EXPECT_FALSE(view.HasCommandHandler(ID_EDIT_COPY));
  EXPECT_FALSE(view.HasCommandHandler(ID_CALCULATOR));
  doc.RemoveView(&view);
}

TEST_F(ListViewTest, PrintOnlyWithItsOwnPrintInfo) {
  EXPECT_FALSE(Enabled(ID_FILE_PRINT));
  EXPECT_FALSE(Enabled(ID_FILE_PAGE_SETUP));
  view.printInfo = true;
  EXPECT_TRUE(Enabled(ID_FILE_PRINT));
  EXPECT_TRUE(Enabled(ID_FILE_PAGE_SETUP));
  int id = 0;
  QString title;
  ASSERT_TRUE(view.GetPrintKey(&id, &title));
  EXPECT_EQ(id, 9701);
  EXPECT_EQ(title, QStringLiteral("收据"));
  view.m_sSourceName.clear();  // no database to hold the format
  EXPECT_FALSE(Enabled(ID_FILE_PRINT));
}

TEST_F(ListViewTest, CommandStatesFollowSelectionAndFindText) {
  EXPECT_TRUE(Enabled(ID_NEW_ITEM));
  EXPECT_FALSE(Enabled(ID_MODIFY_ITEM));
  EXPECT_FALSE(Enabled(ID_EDIT_REPEAT));
  EXPECT_TRUE(Enabled(ID_EDIT_FIND));
  view.GetListCtrl()->SelectOnly(1);
  EXPECT_TRUE(Enabled(ID_MODIFY_ITEM));
  EXPECT_TRUE(Enabled(ID_DELETE_ITEM));
  view.GetListCtrl()->SetSingleSelection(true);
  EXPECT_FALSE(Enabled(ID_EDIT_SELECT_ALL));
  EXPECT_FALSE(Enabled(ID_INVERT_SELECTION));
}

TEST_F(ListViewTest, CharactersSearchColumnZeroAndOpenByDoubleClickOrEnter) {
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.GetListCtrl()->SelectOnly(0);
  // A character is not swallowed: it goes to the row whose key starts with
  // it (no pinyin: "张" would not be found as "Z").
  QTest::keyClicks(Items(), "2");
  EXPECT_EQ(view.GetListCtrl()->GetSelectedItems(), QList<int>{2});
  EXPECT_TRUE(view.calls.isEmpty());

  QTest::keyClick(Items(), Qt::Key_Return);
  EXPECT_EQ(view.calls, QStringList{"modify"});  // OnOpenItem calls OnModifyItem
  const QRect row1 = Items()->visualRect(view.GetListCtrl()->GetModel()->index(1, 0));
  QTest::mouseDClick(Items()->viewport(), Qt::LeftButton, {}, row1.center());
  EXPECT_EQ(view.calls, (QStringList{"modify", "modify"}));
}

TEST(ListViewLifetime, ClosingTheViewWhileItsListHasTheFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* view = new TestView;
  layout->addWidget(view);
  view->OnInitialUpdate();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QPointer<QAbstractItemView> items = view->GetListCtrl()->GetActiveView();
  items->setFocus();
  ASSERT_TRUE(items->hasFocus());
  // The focus leaves the list while the view is being destroyed: none of
  // those events may reach the view's handler (the sanitizers see it).
  delete view;
  EXPECT_TRUE(items.isNull());
  QApplication::processEvents();

  // Once the filters are removed the list no longer hands keys to its view.
  TestView other;
  other.OnInitialUpdate();
  other.GetListCtrl()->SelectOnly(0);
  other.GetListCtrl()->RemoveEventFilters();
  QTest::keyClick(other.GetListCtrl()->GetActiveView(), Qt::Key_Return);
  EXPECT_TRUE(other.calls.isEmpty());
}

TEST_F(ListViewTest, FindComparesColumnZeroWithoutPinyin) {
  boxes.Queue(KVID_OK, 2);  // 没有查找到含 “ZS”的项！
  view.findAnswer = QStringLiteral("20");
  view.OnFind();
  EXPECT_EQ(view.findColumnAsked, 0);
  EXPECT_EQ(view.GetListCtrl()->GetSelectedItems(), QList<int>{2});

  // Pinyin initials never match; the find text is shown again next time.
  view.findAnswer = QStringLiteral("ZS");
  view.OnFind();
  EXPECT_EQ(view.findTextShown, QStringLiteral("20"));
  EXPECT_EQ(boxes.Texts(), QStringList{"没有查找到含 “ZS”的项！"});
  EXPECT_EQ(view.GetListCtrl()->GetSelectedItems(), QList<int>{2});
  view.FindNext();  // find next repeats the message and keeps the selection
  EXPECT_EQ(boxes.Texts().size(), 2);
  EXPECT_EQ(view.GetListCtrl()->GetSelectedItems(), QList<int>{2});

  // A context menu opened over column 2 makes find search there.
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QTreeView* tree = view.GetListCtrl()->GetReportView();
  const int x = tree->header()->sectionViewportPosition(2) + 10;
  view.ShowContextMenu(tree->viewport()->mapToGlobal(QPoint(x, 5)), true);
  view.findAnswer = QStringLiteral("张");
  view.GetListCtrl()->ClearSelection();
  view.OnFind();
  EXPECT_EQ(view.findColumnAsked, 2);
  EXPECT_EQ(view.GetListCtrl()->GetSelectedItems(), QList<int>{2});  // "张家村", not "张三"
}

TEST_F(ListViewTest, CopyPutsTheSelectedKeysOnTheClipboard) {
  view.GetListCtrl()->SelectItem(0);
  view.GetListCtrl()->SelectItem(2);
  view.OnCopy();
  QStringList keys;
  bool cut = true;
  EXPECT_EQ(view.ReadClipboard(keys, &cut), 2);
  EXPECT_FALSE(cut);
  EXPECT_EQ(keys, (QStringList{"101", "203"}));
  EXPECT_EQ(view.m_sPasteSource, QStringLiteral("/data/2026.wtd"));
}

}  // namespace

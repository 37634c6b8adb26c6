// The tree control: cascading check boxes, leaves opened by a double click,
// right click selecting before the menu, the path on the clipboard, keys that
// run only enabled operations.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "framework/kvcommands.h"
#include "res/kvresid.h"
#include "support/testsupport.h"
#include "ui/kvtreectrl.h"
#include "util/kvclipboard.h"

namespace {

// The operations only note their names in calls, so a test can compare both which ones ran and in
// what order. Copying is not overridden and really fills the clipboard.
class TestTree : public CKvTreeCtrl {
 public:
  QStringList calls;
  QList<int> menuEnabled;
  QString menuSelection;
  // This name follows the operation word on the first clipboard line, giving 复制/data/2026.wtd for
  // a copy.
  QString GetClipboardName() override { return "/data/2026.wtd"; }
  void OnOpenItem() override { calls << "open"; }
  void OnDeleteItem() override { calls << "delete"; }
  void OnNewItem() override { calls << "new"; }
  void OnPaste() override { calls << "paste"; }

 protected:
  // Looks at the menu instead of showing it, so no test waits for a user. The selection is read at
  // this moment to prove that it was made before the menu came up. Actions without a command id
  // are skipped.
  int TrackContextMenu(QMenu* menu, const QPoint&) override {
    menuEnabled.clear();
    for (QAction* a : menu->actions())
      if (KvActionId(a) && a->isEnabled()) menuEnabled << KvActionId(a);
    GetSelectedText(menuSelection);
    return 0;
  }
};

class TreeCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clipboard is shared by the whole program. Text left by an earlier test could enable
    // paste, which the menu and key tests expect to be disabled at first.
    QApplication::clipboard()->clear();
    tree.SetCheckBoxes(true);
    tree.InitTree();
    // 报表 holds 月报, which holds two leaves. 年报 stands beside 报表 at the top, outside its branch and
    // without children.
    root = tree.InsertItem("报表");
    sub = tree.InsertItem("月报", root);
    leaf = tree.InsertItem("收费月报", sub);
    leaf2 = tree.InsertItem("欠费月报", sub);
    other = tree.InsertItem("年报");
    // An item inside a collapsed branch has an empty visual rectangle, so Centre and CheckBox
    // would give no usable point for it.
    tree.expandAll();
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  }
  // Press, release, then the double click and its release, as a mouse sends them.
  void DoubleClick(QStandardItem* item) {
    const QPoint at = Centre(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, tree.viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &dbl);
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, at);
  }
  QPoint Centre(QStandardItem* item) { return tree.visualRect(item->index()).center(); }
  QPoint CheckBox(QStandardItem* item) {
    QStyleOptionViewItem opt;
    opt.initFrom(&tree);
    opt.rect = tree.visualRect(item->index());
    // Without this feature the style lays the row out as having no check box, and there would be
    // no rectangle to aim at.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    return tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &tree).center();
  }

  TestTree tree;
  QStandardItem *root, *sub, *leaf, *leaf2, *other;
};

TEST_F(TreeCtrlTest, CheckBoxCascadesBySpaceAndByClick) {
  tree.SelectItem(root);
  QTest::keyClick(&tree, Qt::Key_Space);
  for (QStandardItem* i : {root, sub, leaf, leaf2}) EXPECT_TRUE(tree.GetCheck(i)) << i->text().toStdString();
  EXPECT_FALSE(tree.GetCheck(other));
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, CheckBox(sub));
  // The cascade runs downwards only: clearing 月报 clears its two leaves but leaves 报表 above it
  // checked.
  EXPECT_TRUE(tree.GetCheck(root));
  for (QStandardItem* i : {sub, leaf, leaf2}) EXPECT_FALSE(tree.GetCheck(i)) << i->text().toStdString();
  tree.SetCheck(root, false);  // a program change does not cascade
  EXPECT_FALSE(tree.GetCheck(root));
}

TEST_F(TreeCtrlTest, DoubleClickOpensOnlyLeaves) {
  ASSERT_TRUE(tree.isExpanded(sub->index()));
  // 月报 has children, so the double click collapses it and opens nothing; 年报 below has none and is
  // opened.
  DoubleClick(sub);
  EXPECT_TRUE(tree.calls.isEmpty());
  EXPECT_FALSE(tree.isExpanded(sub->index()));
  DoubleClick(other);
  EXPECT_EQ(tree.calls, QStringList{"open"});
}

TEST_F(TreeCtrlTest, RightClickSelectsBeforeTheMenu) {
  const QPoint at = Centre(leaf);
  // The test selects nothing itself, so finding 收费月报 in menuSelection shows that this event did
  // it.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree.viewport(), &event);
  EXPECT_EQ(tree.menuSelection, "收费月报");
  EXPECT_TRUE(tree.menuEnabled.contains(ID_DELETE_ITEM));
  EXPECT_FALSE(tree.menuEnabled.contains(ID_EDIT_PASTE));
}

TEST_F(TreeCtrlTest, ClipboardCarriesThePathFromTheRoot) {
  tree.SelectItem(sub);
  QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data->hasFormat(KvClipboardMimeType(512)));
  // The operation word and the source name share the first line; then comes one title per line
  // from the root down to the selected item.
  EXPECT_EQ(data->data(KvClipboardMimeType(512)), QString("复制/data/2026.wtd\n报表\n月报\n").toUtf8());
  QStringList path;
  // Starts as true so that the false expected below must have been written by ReadClipboard.
  bool cut = true;
  EXPECT_TRUE(tree.ReadClipboard(path, &cut));
  EXPECT_EQ(path, (QStringList{"报表", "月报"}));
  EXPECT_FALSE(cut);

  // No item selected: the header and the source line only, which still reads.
  tree.SelectItem(nullptr);
  tree.CopyToClipboard(false);
  EXPECT_TRUE(tree.ReadClipboard(path, &cut));
  // path still held 报表 and 月报 from the first read, so this also shows that a read replaces the old
  // content.
  EXPECT_TRUE(path.isEmpty());
  // Here no source name follows 复制, and the text is refused although a title line comes after it.
  SetClipboardText("复制\n报表\n", 512);
  EXPECT_FALSE(tree.ReadClipboard(path, &cut));
}

TEST_F(TreeCtrlTest, KeysRunOnlyEnabledOperations) {
  tree.SelectItem(nullptr);
  QTest::keyClick(&tree, Qt::Key_Delete);
  QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(&tree, Qt::Key_N, Qt::ControlModifier);
  // Without a selection delete does nothing, and with the cleared clipboard neither does paste; a
  // new item needs neither.
  EXPECT_EQ(tree.calls, QStringList{"new"});
  tree.SelectItem(leaf);
  QTest::keyClick(&tree, Qt::Key_Delete);
  QTest::keyClick(&tree, Qt::Key_O, Qt::ControlModifier);
  // Leaves no entry in calls, but it puts the path on the clipboard and so enables the paste that
  // follows.
  QTest::keyClick(&tree, Qt::Key_Insert, Qt::ControlModifier);  // copy
  QTest::keyClick(&tree, Qt::Key_Insert, Qt::ShiftModifier);    // paste
  EXPECT_EQ(tree.calls, (QStringList{"new", "delete", "open", "paste"}));
}

}  // namespace

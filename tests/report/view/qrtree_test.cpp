// The report tree: filling, paths, reselection, the menu and its enabling,
// and its commands driven by keys.
#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTest>

#include "data/kvdatabase.h"
#include "report/data/qrcatalogfixture.h"
#include "report/data/qrsavetabledlg.h"
#include "report/view/qrtree.h"
#include "framework/kvcommands.h"
#include "res/kvresources.h"
#include "util/kvclipboard.h"

namespace {

// Drives the report tree with simulated keys, commands and clicks on a report catalogue, and
// checks the selection, the item texts, the catalogue rows and the message boxes. TestTree answers
// from plain fields what the tree would ask the session or the user, so no password or save dialog
// opens. A test adds its rows before Start, whose Refill reads them, and queues the answer to a
// message box before the key or command that raises it. Opening a report is only recorded, so the
// strings in opened stand for the windows.
class TestTree : public CKvqrTree {
 public:
  QString op = "102";
  bool rights = true;
  QStringList opened;
  // Answers to password prompts, used up from the front; with none left a prompt counts as
  // cancelled.
  QList<bool> passwords;
  // What the save-table dialog answers: null cancels.
  std::function<bool(CKvqrSaveTableDlg&)> saveTable;

 protected:
  QString CurrentOperatorNo() override { return op; }
  bool HasRight(const QString&) override { return rights; }
  CKvDocumentBase* OpenReport(bool bDatabase, int no, const QString& subNo) override {
    // A new report is recorded as "1|-1|", master 1 as "1|1|" and its sub table 1 as "1|1|1".
    opened << QString("%1|%2|%3").arg(bDatabase).arg(no).arg(subNo);
    return nullptr;
  }
  bool AskPassword(const QString&, const QString& stored) override {
    // An empty stored password passes without using up an answer. The isEmpty test must come
    // before takeFirst, which may not be called on an empty list.
    return stored.isEmpty() || (!passwords.isEmpty() && passwords.takeFirst());
  }
  // The test for a set function comes first because calling an empty std::function throws; an
  // unset hook therefore acts as cancel.
  bool RunSaveTableDlg(CKvqrSaveTableDlg& dlg) override { return saveTable && saveTable(dlg); }
};

class QrTreeTest : public qrtest::ReportFile {
 protected:
  // Each master also brings its own qrInfo7 row with an empty sSubNo, so counts on that table are
  // one higher per master than its sub tables.
  void Make(std::initializer_list<int> masters) {
    for (int no : masters) AddMaster(no, QString("表%1").arg(no));
  }
  // The tree is given a size and shown before filling, so that rows have real rectangles for the
  // mouse test.
  void Start() {
    tree.Create(nullptr, &db);
    tree.resize(300, 400);
    tree.show();
    tree.Refill();
  }
  QString Selected() {
    QStandardItem* item = tree.GetSelectedItem();
    return item ? item->text() : QString();
  }
  QStringList Children(QStandardItem* item) {
    QStringList out;
    for (int i = 0; i < item->rowCount(); ++i) out << item->child(i)->text();
    return out;
  }
  QStandardItem* Root() { return tree.GetModel()->item(0); }
  QStandardItem* Master(int row) { return Root()->child(row); }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&tree, Qt::Key(key), mods);
  }

  // As a member of the derived fixture the tree is destroyed before the base class and the
  // database it was given in Start.
  TestTree tree;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(QrTreeTest, PathsBetweenItemsAndNumbers) {
  QStringList path;
  // The master number becomes the first part and the sub number is split at its backslashes;
  // ParseItemPath joins them again.
  CKvqrTree::BuildItemPath(path, 5, "3\\12");
  EXPECT_EQ(path, QStringList({"5", "3", "12"}));
  int no = 0;
  QString sub;
  CKvqrTree::ParseItemPath(path, &no, &sub);
  EXPECT_EQ(no, 5);
  EXPECT_EQ(sub, "3\\12");
  // Number -1 stands for the root: the three parts left from above are cleared, and parsing the
  // empty path gives -1 back.
  CKvqrTree::BuildItemPath(path, -1, "");
  EXPECT_TRUE(path.isEmpty());
  CKvqrTree::ParseItemPath(path, &no, &sub);
  EXPECT_EQ(no, -1);

  Make({1});
  AddKey(1, "3", "甲");
  AddKey(1, "3\\1", "乙");
  Start();
  EXPECT_EQ(Root()->text(), "我的报表");
  EXPECT_EQ(Selected(), "(1)表1");
  QStandardItem* deep = Master(0)->child(0)->child(0);
  EXPECT_EQ(deep->text(), "(1)乙");
  // The result is the depth of the item, equal to the number of parts in the path: 3 here and 0
  // for the root.
  EXPECT_EQ(tree.GetItemPath(path, deep), 3);
  EXPECT_EQ(path, QStringList({"1", "3", "1"}));
  EXPECT_EQ(tree.GetItemPath(path, Root()), 0);
  EXPECT_EQ(CKvqrTree::ItemImage(deep), 3);
}

TEST_F(QrTreeTest, MonthAndQuarterSubTablesInNumericOrder) {
  boxes.Queue(KVID_OK);  // 该表已有子表！
  boxes.Queue(KVID_OK);  // 该表子表的长度不够！
  Make({5});
  AddKey(5, "3", "甲");
  AddKey(5, "9", "乙");
  AddKey(5, "9\\12345678901", "十三");  // 13 characters
  Start();
  // Refill reselects the item whose path is in m_arSelPath, so the tests set the path and refill
  // to move the selection.
  tree.m_arSelPath = {"5"};
  tree.Refill();
  // Month tables need an item without sub tables: master 5 has some.
  ASSERT_TRUE(tree.OnCmdMsg(ID_QR_MONTH_SUBTABLES));
  EXPECT_EQ(boxes.Texts(), QStringList{"该表已有子表！"});
  boxes.Clear();

  tree.m_arSelPath = {"5", "3"};
  tree.Refill();
  ASSERT_EQ(Selected(), "(3)甲");
  tree.OnCmdMsg(ID_QR_MONTH_SUBTABLES);
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_EQ(Selected(), "(3)甲");
  QStringList expected;
  for (int i = 1; i <= 12; ++i) expected << QString("(%1)月").arg(i);
  EXPECT_EQ(Children(tree.GetSelectedItem()), expected);
  // The pattern takes only numbers that go on after "3\", so the row of sub table 3 itself is not
  // among the 12.
  EXPECT_EQ(Count("Select Count(*) From qrInfo7 Where nNo=5 And sSubNo Like '3\\*'"), 12);

  // Below a 13-character number: months would take 16, quarters take 15.
  tree.m_arSelPath = {"5", "9", "12345678901"};
  tree.Refill();
  ASSERT_EQ(Selected(), "(12345678901)十三");
  // "9\12345678901" has 1 + 1 + 11 = 13 characters. "\12" makes 16 and is refused, "\4" makes 15
  // and fits.
  tree.OnCmdMsg(ID_QR_MONTH_SUBTABLES);
  EXPECT_EQ(boxes.Texts(), QStringList{"该表子表的长度不够！"});
  tree.OnCmdMsg(ID_QR_QUARTER_SUBTABLES);
  // Exactly four children also show that the refused month command added nothing, not even months
  // 1 to 9, which would have fitted in 15 characters.
  EXPECT_EQ(Children(tree.GetSelectedItem()), QStringList({"(1)季", "(2)季", "(3)季", "(4)季"}));
}

// Filling reads the catalogue in as many statements however many reports
// and sub tables it holds (one per item would be a round trip each on a
// server), and still puts every level in numeric order.
TEST_F(QrTreeTest, FillingSendsTheSameStatementsHoweverLargeTheCatalogue) {
  auto statementsOfAFill = [&] {
    int statements = 0;
    KvWatchStatements(&db, {[&](const QString&) { ++statements; }, {}});
    tree.Refill();
    // The watch is taken off before returning because its callback refers to the local counter; it
    // also keeps the test's own inserts out of the count.
    KvWatchStatements(&db, {});
    return statements;
  };
  Make({1});
  AddKey(1, "1", "甲");
  Start();
  const int small = statementsOfAFill();
  // Without this a watch that saw nothing would let the later comparison pass as 0 == 0.
  EXPECT_GE(small, 1);
  // Adds 24 masters with 4 sub tables and 4 tables below those each, 192 sub tables in all, so a
  // statement per item could not go unnoticed.
  for (int no = 2; no <= 25; ++no) {
    AddMaster(no, QString("表%1").arg(no));
    for (int sub = 1; sub <= 4; ++sub) {
      AddKey(no, QString::number(sub), "子");
      AddKey(no, QString("%1\\1").arg(sub), "孙");
    }
  }
  // These go in so that neither insertion order nor text order gives the expected result: both
  // would put 10 before 2, and 2\10 before 2\9.
  AddKey(1, "10", "十");
  AddKey(1, "2", "二");
  AddKey(1, "2\\10", "二十");
  AddKey(1, "2\\9", "二九");
  AddKey(1, "2\\9\\1", "二九一");
  EXPECT_EQ(statementsOfAFill(), small);
  ASSERT_EQ(Root()->rowCount(), 25);
  EXPECT_EQ(Master(24)->text(), "(25)表25");
  EXPECT_EQ(Children(Master(24)), QStringList({"(1)子", "(2)子", "(3)子", "(4)子"}));
  EXPECT_EQ(Children(Master(24)->child(3)), QStringList({"(1)孙"}));
  EXPECT_EQ(Children(Master(0)), QStringList({"(1)甲", "(2)二", "(10)十"}));
  EXPECT_EQ(Children(Master(0)->child(1)), QStringList({"(9)二九", "(10)二十"}));
  EXPECT_EQ(Children(Master(0)->child(1)->child(0)), QStringList({"(1)二九一"}));
}

TEST_F(QrTreeTest, DeleteSelectsTheNextGreaterOrTheLastItem) {
  Make({1, 3, 7});
  AddKey(1, "1", "月");
  Start();

  tree.m_arSelPath = {"3"};
  tree.Refill();
  boxes.Queue(KVID_YES);  // "真的要删除此表吗？"
  Key(Qt::Key_Delete);
  EXPECT_EQ(boxes.Texts(), QStringList{"真的要删除此表吗？"});
  EXPECT_EQ(Selected(), "(7)表7");

  boxes.Queue(KVID_YES);
  Key(Qt::Key_Delete);  // the last master: the new last one
  EXPECT_EQ(Selected(), "(1)表1");

  tree.m_arSelPath = {"1", "1"};
  tree.Refill();
  boxes.Queue(KVID_YES);
  Key(Qt::Key_Delete);  // the only sub table: its master
  EXPECT_EQ(Selected(), "(1)表1");
  EXPECT_FALSE(Master(0)->hasChildren());

  boxes.Queue(KVID_NO);
  Key(Qt::Key_Delete);
  // The recorder was not cleared since the start, so this counts three confirmed deletions and the
  // one answered with No.
  EXPECT_EQ(boxes.Texts().size(), 4) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Count("Select Count(*) From qrInfo Where nNo=1"), 1);

  // A modify-rights password cancelled: nothing asked, nothing deleted.
  db.Execute("Update qrInfo Set sWritePsd=? Where nNo=1", {CKvqrData::MakeReportPassword("w")});
  boxes.Clear();
  // No password answer is set, so AskPassword refuses; the empty call list shows that the password
  // comes before the delete question.
  Key(Qt::Key_Delete);
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_EQ(Count("Select Count(*) From qrInfo Where nNo=1"), 1);
}

TEST_F(QrTreeTest, OperatorOneHundredOneMayOnlyRefreshAndCalculate) {
  Make({1});
  Start();
  // The rights flag stays true, so the operator number alone greys the commands.
  tree.op = "101";
  std::unique_ptr<QMenu> menu(tree.CreateContextMenu());
  QList<int> enabled;
  for (QAction* a : menu->actions())
    if (a->isEnabled() && !a->isSeparator()) enabled << KvActionId(a);
  // Help is greyed: there is no help file.
  EXPECT_EQ(enabled, QList<int>({ID_TREE_REFRESH, ID_CALCULATOR}));
  // The keys must obey the same limits as the menu: nothing is opened, asked, deleted or copied.
  Key(Qt::Key_N, Qt::ControlModifier);
  Key(Qt::Key_O, Qt::ControlModifier);
  Key(Qt::Key_Delete);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(tree.opened.isEmpty());
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_FALSE(IsClipboardFormatAvailable(kQrTreeClipFormat));
}

TEST_F(QrTreeTest, MenuAsListedWithTheUnitItemOnlyForUnitRows) {
  Make({1});
  Start();
  // Builds a new menu on each call, so changes to the PRG table show at once; separators are
  // listed as 0.
  auto ids = [&] {
    std::unique_ptr<QMenu> menu(tree.CreateContextMenu());
    QList<int> out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? 0 : KvActionId(a));
    return out;
  };
  const QList<int> base = {ID_NEW_ITEM, ID_OPEN_ITEM, ID_MODIFY_ITEM, ID_DELETE_ITEM, 0,
                           ID_QR_MONTH_SUBTABLES, ID_QR_QUARTER_SUBTABLES, 0, ID_RENAME_MODULE, 0,
                           ID_QR_OPEN_FILE_DIALOG, 0, ID_VIEW_TEMPLATE_BOX, 0, ID_EDIT_COPY,
                           ID_QR_PASTE_SUB_STRUCTURE, ID_EDIT_PASTE, 0, ID_TREE_REFRESH, 0,
                           ID_QR_EXPORT_REPORTS, ID_QR_LOAD_REPORTS, 0, ID_HELP, ID_CALCULATOR};
  EXPECT_EQ(ids(), base);
  db.Execute("Create Table PRG(KNO Char(8))");
  db.Execute("Insert Into PRG(KNO) Values('801')");
  EXPECT_EQ(ids(), base);
  db.Execute("Insert Into PRG(KNO) Values('901')");
  QList<int> withUnit = base;
  // Index 7 is the separator after the quarter item, so the unit item lands between the two.
  withUnit.insert(7, ID_QR_UNIT_SUBTABLES);
  EXPECT_EQ(ids(), withUnit);

  // The unit item changes nothing in the catalogue.
  tree.OnCmdMsg(ID_QR_UNIT_SUBTABLES);
  EXPECT_EQ(Count("Select Count(*) From qrInfo7"), 1);
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(QrTreeTest, NewOpenAndExpandingItems) {
  Make({1, 2});
  AddKey(2, "1", "月");
  Start();
  tree.SelectItem(Root());
  std::unique_ptr<QMenu> menu(tree.CreateContextMenu());
  for (QAction* a : menu->actions())
    if (KvActionId(a) == ID_OPEN_ITEM || KvActionId(a) == ID_DELETE_ITEM) EXPECT_FALSE(a->isEnabled());
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(tree.opened, QStringList{"1|-1|"});

  // New below a master: the dialog's keys open the new sub table.
  tree.SelectItem(Master(0));
  // The hook only fills in the keys and writes no row, so master 1 still has no sub tables when it
  // is double-clicked below.
  tree.saveTable = [](CKvqrSaveTableDlg& dlg) {
    EXPECT_EQ(dlg.m_nMode, QR_NEW_SUB);
    dlg.m_masterKey.nNo = 1;
    dlg.m_subKey.sSubNo = "1";
    return true;
  };
  Key(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(tree.opened.last(), "1|1|1");

  // A master without sub tables opens on double-click; one with sub tables
  // expands and changes its picture.
  auto doubleClick = [&](QStandardItem* item) {
    tree.SelectItem(item);
    const QPoint at = tree.visualRect(item->index()).center();
    // Item views take mouse events on their viewport, and visualRect gives its rectangle in the
    // viewport's coordinates.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, at);
  };
  tree.opened.clear();
  doubleClick(Master(0));
  EXPECT_EQ(tree.opened, QStringList{"1|1|"});
  tree.opened.clear();
  EXPECT_EQ(CKvqrTree::ItemImage(Master(1)), 1);
  doubleClick(Master(1));
  EXPECT_TRUE(tree.opened.isEmpty());
  // Expanding by call gives a known state whatever the double-click left, as expanding an open
  // item changes nothing.
  tree.expand(Master(1)->index());
  EXPECT_EQ(CKvqrTree::ItemImage(Master(1)), 2);
  tree.collapse(Master(1)->index());
  EXPECT_EQ(CKvqrTree::ItemImage(Master(1)), 1);
}

TEST_F(QrTreeTest, ModifySelectsTheItemUnderItsNewNumber) {
  Make({1});
  AddKey(1, "2", "月");
  Start();
  tree.m_arSelPath = {"1", "2"};
  tree.Refill();
  tree.saveTable = [&](CKvqrSaveTableDlg& dlg) {
    EXPECT_EQ(dlg.m_nMode, QR_MODIFY_SUB);
    // The dialog renumbers the sub table itself.
    db.Execute("Update qrInfo7 Set sSubNo='7' Where nNo=1 And sSubNo='2'");
    dlg.m_masterKey.nNo = 1;
    dlg.m_subKey.sSubNo = "7";
    return true;
  };
  Key(Qt::Key_M, Qt::ControlModifier);
  EXPECT_EQ(Selected(), "(7)月");

  // A cancelled modify-rights password shows no dialog.
  db.Execute("Update qrInfo Set sWritePsd=? Where nNo=1", {CKvqrData::MakeReportPassword("w")});
  bool shown = false;
  // The assignment is also the return value, so the hook notes that it ran and accepts the dialog.
  tree.saveTable = [&](CKvqrSaveTableDlg&) { return shown = true; };
  Key(Qt::Key_M, Qt::ControlModifier);
  EXPECT_FALSE(shown);
  tree.passwords = {true};
  Key(Qt::Key_M, Qt::ControlModifier);
  EXPECT_TRUE(shown);
}

TEST_F(QrTreeTest, CopyAndPasteThroughTheClipboard) {
  boxes.Queue(KVID_OK, 3);  // 打开源数据库：… 失败！
  boxes.Queue(KVID_OK);  // 源报表已不存在！
  Make({1});
  AddKey(1, "1", "月");
  Start();
  Key(Qt::Key_C, Qt::ControlModifier);
  QString text;
  ASSERT_TRUE(GetClipboardText(text, kQrTreeClipFormat));
  // The clipboard text is a mark with the database name on the first line and the master number on
  // the second.
  EXPECT_EQ(text, "复制" + db.GetName() + "\n1\n");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Selected(), "(2)复件_表1");
  // The two rows are the copy's own row and its sub table 1.
  EXPECT_EQ(Count("Select Count(*) From qrInfo7 Where nNo=2"), 2);

  // A copied sub table pastes nothing.
  tree.m_arSelPath = {"1", "1"};
  tree.Refill();
  Key(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Count("Select Count(*) From qrInfo"), 2);

  // Paste the sub-table structure of master 1 below master 2's sub table.
  SetClipboardText("复制" + db.GetName() + "\n1\n", kQrTreeClipFormat);
  tree.m_arSelPath = {"2"};
  tree.Refill();
  // The earlier paste already gave master 2 a sub table 1. It is removed first, so that the count
  // below can only come from this paste; the master's own row, with its empty number, stays.
  db.Execute("Delete From qrInfo7 Where nNo=2 And sSubNo<>''");
  tree.OnCmdMsg(ID_QR_PASTE_SUB_STRUCTURE);
  EXPECT_EQ(Count("Select Count(*) From qrInfo7 Where nNo=2 And sSubNo='1'"), 1);
  EXPECT_EQ(Selected(), "(2)复件_表1");

  // A source that moved, or a name that is no data file, opens nothing.
  const QString gone = QFileInfo(db.GetName()).absolutePath() + "/moved.wtd";
  const QString notData = QFileInfo(db.GetName()).absolutePath() + "/x.txt";
  QFile f(notData);
  // Creates the file, so this case fails for what the file is and not because it is missing.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The third source is an existing folder; all three must give the same message.
  for (const QString& source : {gone, notData, QFileInfo(db.GetName()).absolutePath()}) {
    boxes.Clear();
    SetClipboardText("复制" + source + "\n1\n", kQrTreeClipFormat);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(boxes.Texts(), QStringList{"打开源数据库：" + source + " 失败！"});
  }
  EXPECT_EQ(Count("Select Count(*) From qrInfo"), 2);

  // A master that no longer exists.
  boxes.Clear();
  // Here the database opens but holds no master 9, which gives a different message from a source
  // that cannot be opened.
  SetClipboardText("复制" + db.GetName() + "\n9\n", kQrTreeClipFormat);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(boxes.Texts(), QStringList{"源报表已不存在！"});
}

}  // namespace

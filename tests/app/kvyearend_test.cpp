#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>

#include "app/kvaccountset.h"
#include "app/kvlogtask.h"
#include "app/kvyearenddlg.h"
#include "framework/kvcommands.h"
#include "data/kvdbhelpers.h"
#include "yearfixture.h"

namespace {

using yeartest::ExecuteOn;
using yeartest::MakeYearFile;

// A module of the tests' own with three transfer items: categories (KHLB),
// customers (KH) and an item that copies two tables (KHLB2, then NARROW).
class TransferModule : public CKvDataType {
 public:
  TransferModule() { m_nModuleId = 30; }
  void CreateTables(CKvDatabase* pDb) override {
    pDb->Execute("Create Table KHLB(KNO Char(4),NA Char(20))");
    pDb->Execute("Create Table KH(KNO Char(8),NA Char(20))");
    pDb->Execute("Create Table KHLB2(KNO Char(4),NA Char(20))");
    pDb->Execute("Create Table NARROW(KNO Char(4),NA Char(20))");
  }
  void GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables) override {
    codes << 0 << 1 << 102;
    names << "客户类别" << "客户目录" << "两表";
    tables << "KHLB" << "KH" << "KHLB2 NARROW";
  }
  void TransferItem(int nGroup, int nItem, CKvDatabase* pSrc, CKvDatabase* pDst,
                    QLabel* pStatus) override {
    calls << nGroup * 100 + nItem;
    switch (nGroup * 100 + nItem) {
      case 0: Copy(pSrc, pDst, "KHLB", pStatus); break;
      case 1: Copy(pSrc, pDst, "KH", pStatus); break;
      case 102:
        Copy(pSrc, pDst, "KHLB2", pStatus);
        Copy(pSrc, pDst, "NARROW", pStatus);
        break;
    }
  }
  static void Copy(CKvDatabase* pSrc, CKvDatabase* pDst, const QString& table, QLabel* pStatus) {
    KvCopyProgress progress;
    if (pStatus) progress = [pStatus](const QString& key) { pStatus->setText(key); };
    if (!CopyTableRows(pSrc, pDst, table, progress, {"KNO"}))
      throw CKvDbException(0, QString("复制%1表失败！").arg(table));
  }
  QList<int> calls;
};

class YearEndTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    module = new TransferModule;
    app.AddDataType(module, nullptr);
  }
  QString Make(int year) { return MakeYearFile(app, dir, year); }
  bool LogIn(const QString& path) { return app.GetAccountSet()->Open(path, "101", false, "wtd"); }
  static long Count(const QString& path, const QString& table) {
    CKvDatabase db;
    if (!OpenDataFile(&db, path)) return -1;
    return QueryLong(&db, "Select Count(*) From " + table);
  }
  // Source 2015 with two categories, three customers and rows in the two-table item.
  void MakeSourceAndTarget() {
    src = Make(2015);
    ExecuteOn(src, "Insert Into KHLB Values('01','居民')");
    ExecuteOn(src, "Insert Into KHLB Values('02','商户')");
    for (QString k : {"0001", "0002", "0003"}) ExecuteOn(src, "Insert Into KH Values('" + k + "','客户')");
    ExecuteOn(src, "Insert Into KHLB2 Values('01','甲')");
    ExecuteOn(src, "Insert Into NARROW Values('01','很长很长的名称')");
    dst = Make(2016);
    ASSERT_TRUE(LogIn(dst));
  }
  TransferModule* module = nullptr;
  QString src, dst;
};

TEST_F(YearEndTest, SourceIsTheNewestValidFileOfTheTenYearsBefore) {
  const QString open = Make(2016);
  ASSERT_TRUE(LogIn(open));
  QString path;
  Make(2005);
  EXPECT_FALSE(CKvYearEndDlg::FindSourceFile(app.GetAccountSet(), "wtd", &path)) << "eleven years back";
  EXPECT_TRUE(path.isEmpty());
  Make(2006);
  ASSERT_TRUE(CKvYearEndDlg::FindSourceFile(app.GetAccountSet(), "wtd", &path));
  EXPECT_EQ(path, At("2006.wtd"));

  // An invalid 2015 (its SYSTAB names another year) and a 2014 that is no
  // data file at all are passed over for 2013.
  Make(2013);
  Make(2015);
  ExecuteOn(At("2015.wtd"), "Update SYSTAB Set PY=2011");
  if (!kvtest::YearsOnServer()) {  // (a file's bytes)
    QFile junk(dir + "/2014.wtd");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a data file");
  }
  ASSERT_TRUE(CKvYearEndDlg::FindSourceFile(app.GetAccountSet(), "wtd", &path));
  EXPECT_EQ(path, At("2013.wtd"));
}

TEST_F(YearEndTest, WithoutASourceTheDialogRefusesToOpen) {
  ASSERT_TRUE(LogIn(Make(2016)));
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 无最近十年内的年度数据文件，无法结转!
  CKvYearEndDlg dlg(app.GetAccountSet());
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(boxes.Texts(), QStringList({"无最近十年内的年度数据文件，无法结转!"}));
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_OK | KVMB_ICONERROR));
}

TEST_F(YearEndTest, TransfersTheSelectedItemsAndLogs) {
  MakeSourceAndTarget();
  ExecuteOn(dst, "Insert Into KH Values('0002','已有')");
  ASSERT_TRUE(CKvLogTask::BeginTask("()"));

  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 未选择结转项目！
  boxes.Queue(KVID_OK, 2);  // 结转完毕！
  CKvYearEndDlg dlg(app.GetAccountSet());
  ASSERT_TRUE(dlg.Prepare());
  EXPECT_EQ(dlg.GetSourceYear(), "2015");
  EXPECT_EQ(dlg.GetDestYear(), "2016");
  EXPECT_EQ(dlg.Items().codes, QList<int>({30000, 30001, 30102}));
  EXPECT_EQ(dlg.Items().names, QStringList({"客户类别", "客户目录", "两表"}));
  // The item whose table already holds rows shows the other icon.
  EXPECT_EQ(dlg.RowIcon(0), CKvYearEndDlg::kIconEmpty);
  EXPECT_EQ(dlg.RowIcon(1), CKvYearEndDlg::kIconHasRows);

  // The list's menu: only the transfer of the first eight entries, and the separator.
  std::unique_ptr<QMenu> menu(dlg.GetList()->CreateContextMenu());
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_GE(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "结转");
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(KvActionId(actions[2]), ID_EDIT_SELECT_ALL);
  EXPECT_FALSE(dlg.GetList()->IsCommandAllowed(ID_DELETE_ITEM));

  // Nothing selected: a message, no change.
  EXPECT_FALSE(dlg.CheckAndApply());
  EXPECT_EQ(boxes.Texts(), QStringList({"未选择结转项目！"}));
  EXPECT_TRUE(module->calls.isEmpty());
  boxes.Clear();

  // Categories and customers: an existing customer code is kept, not doubled.
  dlg.SelectRows({0, 1});
  EXPECT_FALSE(dlg.CheckAndApply()) << "the dialog stays open";
  EXPECT_EQ(boxes.Texts(), QStringList({"结转完毕！"}));
  EXPECT_EQ(module->calls, QList<int>({0, 1}));
  EXPECT_EQ(Count(dst, "KHLB"), 2);
  EXPECT_EQ(Count(dst, "KH"), 3);
  EXPECT_EQ(dlg.RowIcon(0), CKvYearEndDlg::kIconHasRows);
  EXPECT_EQ(dlg.RowIcon(2), CKvYearEndDlg::kIconEmpty);

  CKvLogEntryArray entries;
  CKvLogTask::ReadEntries(app.GetLogTask()->nTask, &entries, app.GetLogDatabase());
  const auto logged = std::find_if(entries.begin(), entries.end(),
                                   [](const CKvLogEntry& e) { return e.nTaskID == 6; });
  ASSERT_NE(logged, entries.end());
  EXPECT_EQ(logged->sNote, "转账：2015到2016");

  // Repeating a transfer changes nothing further.
  boxes.Clear();
  dlg.SelectRows({0});
  EXPECT_TRUE(dlg.TransferSelected());
  EXPECT_EQ(Count(dst, "KHLB"), 2);
}

TEST_F(YearEndTest, AFailingItemLeavesItsTablesAsTheyWereAndIsNamed) {
  MakeSourceAndTarget();
  // This year's NARROW is too narrow for last year's name: the item fails
  // after its first table was copied.
  ExecuteOn(dst, "Drop Table NARROW");
  ExecuteOn(dst, "Create Table NARROW(KNO Char(4),NA Char(4))");
  ExecuteOn(dst, "Insert Into KHLB2 Values('09','原有')");

  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 下列结转项目失败，其数据未作改动：
  CKvYearEndDlg dlg(app.GetAccountSet());
  ASSERT_TRUE(dlg.Prepare());
  dlg.SelectRows({0, 2});
  EXPECT_FALSE(dlg.TransferSelected());
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_TRUE(boxes.Texts()[0].startsWith("下列结转项目失败，其数据未作改动：\n“两表”：")) << boxes.Texts()[0].toStdString();
  EXPECT_FALSE(boxes.Texts()[0].contains("客户类别"));
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_OK | KVMB_ICONERROR));
  // The failed item: as before (its first table not half-copied).
  EXPECT_EQ(Count(dst, "KHLB2"), 1);
  EXPECT_EQ(Count(dst, "NARROW"), 0);
  // The item before it was carried.
  EXPECT_EQ(Count(dst, "KHLB"), 2);
  // The destination is usable afterwards: no transaction left open.
  EXPECT_EQ(app.GetYearDatabase()->TransactionDepth(), 0);
}

// The whole transfer after a new year is the year-end's exclusive work on
// the new year: refused in words while another program (a PC that logged
// in to it meanwhile) holds it, which leaves it as it was.
TEST_F(YearEndTest, TheWholeTransferAfterANewYear) {
  MakeSourceAndTarget();
  CKvDatabase srcDb, dstDb;
  ASSERT_TRUE(OpenDataFile(&srcDb, src));
  ASSERT_TRUE(OpenDataFile(&dstDb, dst));
  kvtest::MessageBoxRecorder boxes;
  {
    QProcess other;
    ASSERT_TRUE(kvtest::StartYearHolder(&other, dst));
    boxes.Queue(KVID_OK);
    EXPECT_FALSE(RunYearEndTransfer(&srcDb, &dstDb));
    kvtest::StopYearHolder(&other);
  }
  EXPECT_EQ(boxes.Texts(), QStringList{CKvAccountSet::WorkAloneRefusal("年末转账")});
  EXPECT_EQ(module->calls, QList<int>());
  EXPECT_EQ(Count(dst, "KH"), 0);
  boxes.Clear();
  boxes.Queue(KVID_OK);  // 结转完毕！
  EXPECT_TRUE(RunYearEndTransfer(&srcDb, &dstDb));
  EXPECT_EQ(boxes.Texts(), QStringList({"结转完毕！"}));
  EXPECT_EQ(module->calls, QList<int>({0, 1, 102}));
  EXPECT_EQ(Count(dst, "KH"), 3);
  EXPECT_EQ(Count(dst, "NARROW"), 1);
}

}  // namespace

#include "app/kvnewyeardlg.h"
#include "ui/kvedit.h"

namespace {

TEST_F(YearEndTest, TheNewYearDialogCarriesEveryItemWhenAskedTo) {
  src = Make(2015);
  for (QString k : {"0001", "0002", "0003"}) ExecuteOn(src, "Insert Into KH Values('" + k + "','客户')");
  const QString made = At("2016.wtd");
  for (int answer : {int(KVID_NO), int(KVID_YES)}) {
    DeleteDataFile(made);
    CKvNewYearFileDlg dlg;
    dlg.SetFolder(Where());
    dlg.show();
    dlg.GetYearEdit()->setText("2016");
    kvtest::MessageBoxRecorder boxes;
    boxes.Queue(KVID_YES);  // create
    boxes.Queue(answer);    // transfer
    if (answer == KVID_YES) boxes.Queue(KVID_OK);  // 结转完毕！
    ASSERT_TRUE(dlg.CreateYear());
    EXPECT_EQ(Count(made, "KH"), answer == KVID_YES ? 3 : 0);
    EXPECT_EQ(boxes.Texts().last() == "结转完毕！", answer == KVID_YES);
  }
}

}  // namespace

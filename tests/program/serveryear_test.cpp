// A year on the office's server in the real program: the log-in dialog adds
// the server, lists its years, makes one there, logs in to it and deletes
// one; a server that cannot be reached says why at once; and exclusive work
// (restore, year-end, compaction, deleting a year) is refused in words while
// another program holds the year.
#include "programfixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>

#include "app/kvbackupdlg.h"
#include "app/kvmdbbak.h"
#include "app/kvnewyeardlg.h"
#include "app/kvopendatadlg.h"
#include "app/kvserverdlg.h"
#include "data/syscsrecord.h"
#include "res/kvresources.h"
#include "support/testserver.h"
#include "ui/kvedit.h"
#include "util/kvlocation.h"

namespace {

using programtest::ProgramTest;

QPushButton* Button(QWidget* dlg, int id) {
  for (QPushButton* b : dlg->findChildren<QPushButton*>())
    if (KvGetCtrlId(b) == id) return b;
  return nullptr;
}

// The texts of the tree's items under the top item `top` ("" when absent).
QStringList Children(CBookDirTree* tree, const QString& top) {
  QStandardItemModel* model = tree->GetModel();
  for (int i = 0; i < model->rowCount(); ++i) {
    if (model->item(i)->text() != top) continue;
    QStringList texts;
    for (int j = 0; j < model->item(i)->rowCount(); ++j) texts << model->item(i)->child(j)->text();
    return texts;
  }
  return {"(not listed)"};
}

// Selects the child `text` of the top item `top`; false when there is none.
bool Select(CBookDirTree* tree, const QString& top, const QString& text) {
  QStandardItemModel* model = tree->GetModel();
  for (int i = 0; i < model->rowCount(); ++i) {
    if (model->item(i)->text() != top) continue;
    for (int j = 0; j < model->item(i)->rowCount(); ++j)
      if (model->item(i)->child(j)->text() == text) {
        tree->setCurrentIndex(model->item(i)->child(j)->index());
        return true;
      }
  }
  return false;
}

// Types a server's parts into the add-server dialog, as a user does.
struct ServerParts {
  QString host, port, database, user;
};
ServerParts TestServerParts() {
  CKvServerLocator loc;
  EXPECT_TRUE(KvParseServerLocation(kvtest::ServerOfThisTest(), &loc));
  ServerParts parts{loc.host, loc.port ? QString::number(loc.port) : QString(), loc.database, loc.user};
  for (const auto& [k, v] : loc.params) {
    if (k == u"host") parts.host = v;
    if (k == u"port") parts.port = v;
  }
  return parts;
}
void AnswerServerDialog(const ServerParts& parts) {
  uitest::WhenModal([parts](QWidget* w) {
    auto* dlg = qobject_cast<CKvServerDlg*>(w);
    ASSERT_TRUE(dlg);
    QTest::keyClicks(dlg->GetHostEdit(), parts.host);
    QTest::keyClicks(dlg->GetPortEdit(), parts.port);
    QTest::keyClicks(dlg->GetDatabaseEdit(), parts.database);
    QTest::keyClicks(dlg->GetUserEdit(), parts.user);
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  });
}

class ServerYearProgram : public ProgramTest {
 protected:
  void SetUp() override {
    KV_NEED_TEST_SERVER();
    ProgramTest::SetUp();
  }
  // The servers the dialog was given are the settings' of this run alone.
  void TearDown() override {
    for (const QString& server : KvReadLoginServers()) KvRemoveLoginServer(server);
    ProgramTest::TearDown();
  }
  // A year of the test server made as 新建 makes one, not logged in to.
  QString MakeServerYear(int y) {
    const QString location = kvtest::ServerYearLocation(QString::number(y) + ".wtd");
    CKvDatabase db;
    EXPECT_TRUE(CreateDataFile(&db, location));
    owned->CreateSystemTables(&db);
    owned->InsertInitialRows(&db, y);
    return location;
  }
  // The log-in dialog as 重新注册 opens it, run by `fn`.
  void InTheLogInDialog(const std::function<void(CKvOpenDataDlg*)>& fn) {
    bool seen = false;
    uitest::WhenModal([&](QWidget* w) {
      auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
      ASSERT_TRUE(dlg);
      seen = true;
      fn(dlg);
      if (dlg->isVisible()) dlg->reject();
    });
    main->RouteCommand(ID_RELOGIN);
    EXPECT_TRUE(seen);
  }

  kvtest::MessageBoxRecorder boxes;
};

// 添加服务器 lists the server beside the folders, kept for the next start;
// 新建 on it makes the year there; the year lists its operators and takes the
// log-in, whose log lives beside it on the same server.
TEST_F(ServerYearProgram, TheLogInDialogAddsAServerMakesAYearThereAndLogsIn) {
  const QString server = kvtest::ServerOfThisTest();
  const QString made = KvLocationJoin(server, "2027.wtd");
  QStringList before, after;
  QString operators;
  bool loggedIn = false;
  InTheLogInDialog([&](CKvOpenDataDlg* dlg) {
    AnswerServerDialog(TestServerParts());
    QTest::mouseClick(Button(dlg, IDC_LOGIN_ADD_SERVER), Qt::LeftButton);
    CBookDirTree* tree = dlg->GetTree();
    EXPECT_TRUE(tree->IsServerItem(tree->currentIndex()));
    before = Children(tree, server);
    // 新建 with the server selected makes the year on it.
    boxes.Queue(KVID_YES);  // 真的要在…建立2027年的数据文件吗？
    boxes.Queue(kvtest::YearsOnServer() ? KVID_NO : KVID_OK);  // 创建成功 (and no carry-over)
    uitest::WhenModal([&](QWidget* w) {
      auto* ny = qobject_cast<CKvNewYearFileDlg*>(w);
      ASSERT_TRUE(ny);
      EXPECT_EQ(ny->GetFolderEdit()->text(), server);
      ny->GetYearEdit()->setText("2027");
      EXPECT_TRUE(ny->CreateYear());
      ny->reject();
    });
    QTest::mouseClick(Button(dlg, IDC_LOGIN_NEW), Qt::LeftButton);
    after = Children(tree, server);
    EXPECT_EQ(tree->ItemPath(tree->currentIndex()), made);
    operators = dlg->GetOperatorList()->currentText();
    dlg->GetPasswordEdit()->setText("");
    dlg->accept();
    loggedIn = !dlg->isVisible();
  });
  ASSERT_TRUE(loggedIn) << boxes.Texts().join("|").toStdString();
  // In a run on the server the program's own 2026 is there already.
  const QStringList had = kvtest::YearsOnServer() ? QStringList{"2026 年"} : QStringList{};
  EXPECT_EQ(before, had);
  EXPECT_EQ(after, had + QStringList{"2027 年"});
  EXPECT_EQ(operators, "101 管理员");
  ASSERT_EQ(boxes.Texts().size(), 2);
  EXPECT_EQ(boxes.Texts()[0], "真的要在：\n" + server + "\n位置下建立2027年的数据文件吗？");
  // Beside the server's 2026 (a run on the server) the new year offers the
  // carry-over from it, as beside a file of the year before.
  EXPECT_EQ(boxes.Texts()[1], "年度文件“" + made + "” 创建成功！" +
                                  QString(kvtest::YearsOnServer() ? "\n\n要执行2026─→2027年数据结转吗？" : ""));

  CKvAccountSet* set = owned->GetAccountSet();
  EXPECT_EQ(set->GetFilePath(), made);
  EXPECT_EQ(owned->GetYear(), 2027);
  ASSERT_TRUE(owned->GetYearDatabase()->IsOnServer());
  EXPECT_EQ(QueryLong(owned->GetYearDatabase(), "Select PY From SYSTAB"), 2027);
  EXPECT_TRUE(DataFileExists(KvLocationJoin(server, "2027_wtd.slg")));
  // Kept for the next start: the server in the list, the year as the last log-in.
  EXPECT_EQ(KvReadLoginServers(), QStringList{server});
  QString path, opno, root;
  int mode = 0, style = 0;
  ASSERT_TRUE(set->ReadLoginSettings(path, opno, "Kvwt", "A4.6", root, mode, style));
  EXPECT_EQ(path, made);
  EXPECT_FALSE(path.contains("password"));
}

// Deleting a server year takes the dialog's rules, and is refused in words
// while another program holds the year; once it let go the year goes, and
// the tree lists it no longer.
TEST_F(ServerYearProgram, DeletingAServerYearWaitsUntilNobodyHoldsIt) {
  const QString server = kvtest::ServerOfThisTest();
  const QString year25 = MakeServerYear(2025);
  QProcess holder;
  ASSERT_TRUE(kvtest::StartYearHolder(&holder, year25));
  QStringList refused, deleted, left;
  InTheLogInDialog([&](CKvOpenDataDlg* dlg) {
    AnswerServerDialog(TestServerParts());
    QTest::mouseClick(Button(dlg, IDC_LOGIN_ADD_SERVER), Qt::LeftButton);
    ASSERT_TRUE(Select(dlg->GetTree(), server, "2025 年"));
    dlg->SelectDataFile(server, "2025");  // and its administrator, as a click on it gives
    dlg->GetPasswordEdit()->setText("");
    boxes.Queue(KVID_YES);  // 真的要删除…吗？
    boxes.Queue(KVID_OK);   // refused
    EXPECT_FALSE(dlg->OnDeleteFile());
    refused = boxes.Texts();
    EXPECT_TRUE(DataFileExists(year25));
    kvtest::StopYearHolder(&holder);
    boxes.Clear();
    boxes.Queue(KVID_YES);
    boxes.Queue(KVID_OK);  // 已被删除
    EXPECT_TRUE(dlg->OnDeleteFile());
    deleted = boxes.Texts();
    left = Children(dlg->GetTree(), server);
  });
  EXPECT_EQ(refused.join("|"), "真的要删除下列数据文件吗？\n\t" + year25 + "|删除数据文件失败，可能是别人正在使用该数据文件！");
  EXPECT_EQ(deleted.join("|"), "真的要删除下列数据文件吗？\n\t" + year25 + "|下列数据文件已被删除！\n\t" + year25);
  EXPECT_FALSE(DataFileExists(year25));
  EXPECT_FALSE(left.contains("2025 年"));
}

// A server that cannot be reached (nothing listens, a folder without its
// socket, a refused address) says why in the server's own words at once;
// the dialog stays and still logs in to the program's year.
TEST_F(ServerYearProgram, AnUnreachableServerSaysWhyAtOnceAndTheDialogStaysUsable) {
  const ServerParts good = TestServerParts();
  struct Case {
    ServerParts parts;
    QString words;  // libpq's
  } cases[] = {
      {{good.host, "1", good.database, good.user}, "No such file or directory"},
      {{"/nonexistent-socket-folder", "", good.database, good.user}, "No such file or directory"},
      {{"127.0.0.1", "1", good.database, good.user}, "Connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts.host.toStdString() + ":" + c.parts.port.toStdString());
    boxes.Clear();
    qint64 ms = -1;
    bool loggedIn = false;
    QStringList listed;
    InTheLogInDialog([&](CKvOpenDataDlg* dlg) {
      boxes.Queue(KVID_OK);  // why, once: later refills do not ask it again
      AnswerServerDialog(c.parts);
      QElapsedTimer timer;
      timer.start();
      QTest::mouseClick(Button(dlg, IDC_LOGIN_ADD_SERVER), Qt::LeftButton);
      ms = timer.elapsed();
      const QString server = dlg->GetTree()->ItemServer(dlg->GetTree()->currentIndex());
      listed = Children(dlg->GetTree(), server);
      // The program's own year still takes the log-in.
      ASSERT_TRUE(Select(dlg->GetTree(), dlg->GetTree()->GetModel()->item(0)->text(), "2026 年") ||
                  kvtest::YearsOnServer());
      if (kvtest::YearsOnServer()) dlg->SelectDataFile(KvLocationFolder(year), "2026");
      dlg->GetPasswordEdit()->setText("");
      dlg->accept();
      loggedIn = !dlg->isVisible();
    });
    ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join("|").toStdString();
    EXPECT_TRUE(boxes.Texts()[0].contains("无法连接服务器")) << boxes.Texts()[0].toStdString();
    EXPECT_TRUE(boxes.Texts()[0].contains(c.words)) << boxes.Texts()[0].toStdString();
    EXPECT_LT(ms, 5000);
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(owned->GetAccountSet()->GetFilePath(), year);
    KvRemoveLoginServer(CKvServerDlg::MakeLocator(c.parts.host, c.parts.port, c.parts.database, c.parts.user));
  }
}

// Exclusive work is refused in words while another program (another PC)
// holds the year, and leaves the year as it was: 数据恢复, 年末转账, and on a
// server 整理数据文件 (a file is compacted through a copy that only replaces
// it when nobody holds it).
TEST_F(ProgramTest, ExclusiveWorkIsRefusedInWordsWhileAnotherProgramHoldsTheYear) {
  kvtest::MessageBoxRecorder boxes;
  CKvDatabase* db = owned->GetYearDatabase();
  const QString media = dir + "/media";
  ASSERT_TRUE(QDir().mkpath(media));
  const QString archive = media + "/测试20261214_2026_wtd.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  db->Execute("Update KH Set Na='李四' Where KNO='0001'");  // after the backup
  QProcess holder;
  ASSERT_TRUE(kvtest::StartYearHolder(&holder, year));

  // 数据恢复
  CSysCsRecord(owned->GetSettingsDatabase()).Store(9006, 1, QString(), media + "/");
  bool stayed = false;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvBackupDlg*>(w);
    ASSERT_TRUE(dlg);
    ASSERT_EQ(dlg->m_pArchives->count(), 1);
    boxes.fallback = KVID_YES;  // the archive's questions before the work
    QTest::mouseClick(dlg->m_pOK, Qt::LeftButton);
    boxes.fallback = -1;
    stayed = dlg->m_pOK->text() != "&S.重新注册";
    dlg->done(QDialog::Rejected);
  });
  main->RouteCommand(ID_SYS_RESTORE);
  EXPECT_TRUE(stayed);
  const QString restoreRefusal = CKvAccountSet::WorkAloneRefusal("恢复数据");
  EXPECT_TRUE(boxes.Texts().contains(restoreRefusal)) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(restoreRefusal, "其他用户(其他电脑)正在使用本年度数据，不能恢复数据！\n请其他用户退出本年度数据后再试。");
  db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  EXPECT_EQ(QueryText(db, "Select Na From KH Where KNO='0001'"), "李四");

  // 年末转账
  boxes.Clear();
  boxes.Queue(KVID_OK);
  main->RouteCommand(ID_SYS_YEAR_END);  // refused before the dialog shows
  EXPECT_EQ(boxes.Texts(), QStringList{CKvAccountSet::WorkAloneRefusal("年末转账")});

  // 整理数据文件 on a server
  if (db->IsOnServer()) {
    boxes.Clear();
    boxes.Queue(KVID_OK);
    main->RouteCommand(ID_SYS_COMPACT_DATA);
    EXPECT_EQ(boxes.Texts(), QStringList{CKvAccountSet::WorkAloneRefusal("整理数据文件")});
    EXPECT_TRUE(owned->GetYearDatabase()->IsOpen());
  }
  kvtest::StopYearHolder(&holder);

  // Once it let go, the restore goes through.
  boxes.Clear();
  boxes.fallback = KVID_YES;
  uitest::WhenModal([&](QWidget* w) {
    auto* dlg = qobject_cast<CKvBackupDlg*>(w);
    ASSERT_TRUE(dlg);
    QTest::mouseClick(dlg->m_pOK, Qt::LeftButton);
    stayed = dlg->m_pOK->text() != "&S.重新注册";
    dlg->done(QDialog::Rejected);
  });
  main->RouteCommand(ID_SYS_RESTORE);
  EXPECT_FALSE(stayed) << boxes.Texts().join("|").toStdString();
  db = owned->GetYearDatabase();
  ASSERT_TRUE(db->IsOpen());
  EXPECT_EQ(QueryText(db, "Select Na From KH Where KNO='0001'"), "张三");
}

}  // namespace

// SQL maintenance: files in GBK with CR LF, one statement in a transaction
// with the commit question, refused texts that change nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>

#include "app/kvaccountset.h"
#include "app/kvsqldlg.h"
#include "util/kvgbk.h"
#include "yearfixture.h"

namespace {

// Opens a 2026 year file as operator 101 and keeps the application's connection. The dialogs under
// test work on that same connection, so the helper queries see what a statement left behind after
// its commit or rollback.
class SqlDlgTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    path = yeartest::MakeYearFile(app, dir, 2026);
    ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
    db = app.GetYearDatabase();
  }
  QString UnitName() { return QueryText(db, "Select NA From SYSTAB"); }
  // Follows the order the dialog relies on: text into the edit, then UpdateData(true) to bring it
  // into m_strSql, then the run.
  int Run(CKvSqlDlg& dlg, const QString& sql) {
    dlg.m_pEdit->setPlainText(sql);
    dlg.UpdateData(true);
    return dlg.ExecuteSql();
  }

  QString path;
  // Borrowed from the application and usable only while the account set stays open.
  CKvDatabase* db = nullptr;
};

TEST_F(SqlDlgTest, CommitQuestionDecides) {
  CKvSqlDlg dlg(db);
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_NO);
  EXPECT_EQ(Run(dlg, "Update SYSTAB Set NA='新单位'"), CKvSqlDlg::kRolledBack);
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, "SQL语句处理完毕！提交吗？");
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_YESNO | KVMB_ICONQUESTION));
  EXPECT_EQ(UnitName(), "××单位");
  // Depth 0 after No, and again after Yes, shows that either answer closes the transaction; one
  // left open would swallow the next statement.
  EXPECT_EQ(db->TransactionDepth(), 0);

  boxes.Queue(KVID_YES);
  EXPECT_EQ(Run(dlg, "Update SYSTAB Set NA='新单位'"), CKvSqlDlg::kCommitted);
  EXPECT_EQ(UnitName(), "新单位");
  EXPECT_EQ(db->TransactionDepth(), 0);
  // The text stays in the edit for the next run.
  EXPECT_EQ(dlg.m_pEdit->toPlainText(), "Update SYSTAB Set NA='新单位'");
}

TEST_F(SqlDlgTest, RefusedTextsChangeNothing) {
  CKvSqlDlg dlg(db);
  kvtest::MessageBoxRecorder boxes;
  // Each text fails for a different reason. The first must be refused as a whole, since running
  // only its first half would already change the unit's name. The last one offers a name of 21
  // characters.
  const char* texts[] = {
      "Update SYSTAB Set NA='甲'; Update SYSTAB Set KJ='乙'",  // two statements
      "",                                                       // nothing
      "   \n ",                                                 // blanks only
      "Update NoSuchTable Set X=1",                             // the engine refuses
      "Insert Into SYSTAB(NA) Values('一二三四五六七八九十一二三四五六七八九十一')",  // too long
  };
  for (const char* sql : texts) {
    // Emptying the recorder for each text makes the count of one below apply to that text alone.
    boxes.Clear();
    boxes.Queue(KVID_OK);  // the refusal
    EXPECT_EQ(Run(dlg, QString::fromUtf8(sql)), CKvSqlDlg::kFailed) << sql;
    ASSERT_EQ(boxes.Calls().size(), 1) << sql;
    // The single box must be the refusal and not the commit question, because a failed statement
    // leaves nothing to commit.
    EXPECT_NE(boxes.Calls()[0].text, "SQL语句处理完毕！提交吗？") << sql;
    EXPECT_FALSE(boxes.Calls()[0].text.isEmpty()) << sql;
    EXPECT_EQ(boxes.Calls()[0].type & KVMB_ICONERROR, unsigned(KVMB_ICONERROR));
    EXPECT_EQ(db->TransactionDepth(), 0);
  }
  EXPECT_EQ(UnitName(), "××单位");
  EXPECT_EQ(QueryText(db, "Select KJ From SYSTAB"), "×××");
  EXPECT_EQ(QueryLong(db, "Select Count(*) From SYSTAB"), 1);
  // The engine's own message is what the operator sees.
  boxes.Clear();
  boxes.Queue(KVID_OK);
  Run(dlg, "Update NoSuchTable Set X=1");
  EXPECT_TRUE(boxes.Texts().first().contains("NoSuchTable", Qt::CaseInsensitive)) << boxes.Texts().first().toStdString();
}

TEST_F(SqlDlgTest, ExecuteButtonKeepsTheDialogOpen) {
  CKvSqlDlg dlg(db);
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_YES);
  dlg.m_pEdit->setPlainText("Delete From PWR");
  // UpdateData is not called here, so OnOK has to fetch the text from the edit itself. Result 0
  // afterwards shows that it did not accept the dialog.
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_EQ(QueryLong(db, "Select Count(*) From PWR"), 0);
}

TEST_F(SqlDlgTest, FilesAreGbkWithCrLf) {
  const QString file = dir + "/单位.sql";
  const QString text = "Update SYSTAB\nSet NA='新单位'\n";
  ASSERT_TRUE(CKvSqlDlg::WriteSqlFile(file, text));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Each line feed becomes CR LF on writing and a plain line feed again on reading, so the text
  // survives the round trip.
  EXPECT_EQ(f.readAll(), kvgbk::Encode(QString("Update SYSTAB\r\nSet NA='新单位'\r\n")));
  f.close();
  QString back;
  ASSERT_TRUE(CKvSqlDlg::ReadSqlFile(file, &back));
  EXPECT_EQ(back, text);
  EXPECT_FALSE(CKvSqlDlg::ReadSqlFile(dir + "/missing.sql", &back));
  // A failed read leaves the caller's text as it was.
  EXPECT_EQ(back, text);
}

TEST_F(SqlDlgTest, ReadAndSaveCommands) {
  CKvSqlDlg dlg(db);
  QStringList asked;
  QString answer;
  // Replaces the file chooser and records each question. The answer is captured by reference, so
  // each step sets what the next choice returns; an empty text stands for a cancelled choice.
  dlg.m_chooseFile = [&](bool save, const QString& initial) {
    asked << QString("%1 %2").arg(save ? "save" : "read", initial);
    return answer;
  };
  // Saving an empty edit asks nothing.
  dlg.OnSaveSql();
  EXPECT_TRUE(asked.isEmpty());

  dlg.m_pEdit->setPlainText("Delete From PWR\nWhere OPNO='102'");
  answer = dir + "/a.sql";
  dlg.OnSaveSql();
  // Only one question was recorded, which confirms that the empty edit asked nothing. The proposed
  // file name is the unit's name from SYSTAB.
  EXPECT_EQ(asked, QStringList{"save ××单位"});

  // Loading replaces the whole text; a cancelled or unreadable choice keeps it.
  dlg.m_pEdit->setPlainText("something else");
  answer.clear();
  dlg.OnReadSql();
  EXPECT_EQ(dlg.m_pEdit->toPlainText(), "something else");
  answer = dir + "/none.sql";
  dlg.OnReadSql();
  EXPECT_EQ(dlg.m_pEdit->toPlainText(), "something else");
  answer = dir + "/a.sql";
  dlg.OnReadSql();
  EXPECT_EQ(dlg.m_pEdit->toPlainText(), "Delete From PWR\nWhere OPNO='102'");
  // Loading must fill the member as well as the edit, or a run straight afterwards could use the
  // older text.
  EXPECT_EQ(dlg.m_strSql, "Delete From PWR\nWhere OPNO='102'");
}

}  // namespace

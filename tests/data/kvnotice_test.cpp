// Change notices after commits, copies by the engine (and their fence), the
// bulk insert, and opening a file another process is committing to.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "support/testserver.h"
#include "support/testsupport.h"

namespace {

class NoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataFilePasswordsForProcess("cur-pw", "prev-pw", "mig-pw");
    dir = kvtest::NewTempDir("notice");
    ASSERT_TRUE(CreateDataFile(&db, kvtest::YearLocation(dir, "a.wtd")));
    db.Execute("Create Table T(K Char(4),N Long)");
    db.Execute("Create Table U(K Char(4))");
    listening = CKvChangeSubscription([this](const KvChangeNotice& n) { notices.push_back(n); });
  }
  void TearDown() override { SetDataFilePasswordsForProcess({}, {}, {}); }
  // The tables of each notice about `db`, each notice as "T,U".
  QStringList Heard() const {
    QStringList out;
    for (const KvChangeNotice& n : notices)
      if (n.IsAbout(&db)) out << n.tables.join(u',');
    return out;
  }

  QString dir;
  CKvDatabase db;
  std::vector<KvChangeNotice> notices;
  CKvChangeSubscription listening;
};

TEST_F(NoticeTest, OneNoticeAtTheOutermostCommitNoneAfterARollback) {
  {
    CKvTransaction outer(&db);
    db.Execute("Insert Into T(K,N) Values('a',1)");
    {
      CKvTransaction inner(&db);
      db.Execute("Update T Set N=2");
      inner.Commit();
    }
    {
      CKvTransaction undone(&db);
      db.Execute("Insert Into U(K) Values('x')");
    }  // rolled back: U is not among the changes
    EXPECT_TRUE(Heard().isEmpty());
    outer.Commit();
  }
  EXPECT_EQ(Heard(), QStringList{"T"});
  EXPECT_TRUE(notices[0].Touches("t"));
  EXPECT_EQ(notices[0].path, db.GetName());

  notices.clear();
  {
    CKvTransaction trans(&db);
    db.Execute("Insert Into U(K) Values('y')");
    db.Execute("Delete From T");
  }
  EXPECT_TRUE(Heard().isEmpty());
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 1);

  // Outside a transaction each changing statement is its own commit; one
  // that changes nothing says nothing.
  db.Execute("Delete From U Where K='none'");
  EXPECT_TRUE(Heard().isEmpty());
  db.Execute("Insert Into U(K) Values('z')");
  EXPECT_EQ(Heard(), QStringList{"U"});

  // A listener that has gone hears nothing; one that throws spoils no commit.
  notices.clear();
  listening = CKvChangeSubscription();
  CKvChangeSubscription throwing([](const KvChangeNotice&) { throw CKvException("listener"); });
  CKvTransaction trans(&db);
  db.Execute("Insert Into U(K) Values('w')");
  EXPECT_NO_THROW(trans.Commit());
  EXPECT_TRUE(notices.empty());
}

TEST_F(NoticeTest, BulkInsertAndCopiesNotifyAndKeepTheWidthRule) {
  {
    CKvTransaction trans(&db);
    std::vector<CKvRefusedRow> refused;
    CKvBulkInsert insert(&db, "Insert Into T(K,N) Values(?,?)",
                         [&](const CKvRefusedRow& r) { refused.push_back(r); });
    insert.BindText(0, "k1");
    insert.BindLong(1, 1);
    insert.Insert();
    insert.Insert({"K2", 2});
    insert.BindText(0, "toowide");
    insert.Insert();  // wider than Char(4): refused, the rest goes on
    insert.Insert({QString::fromUtf8("中文"), 3});
    insert.Flush();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].nRow, 3);
    EXPECT_FALSE(refused[0].error.isEmpty());
    trans.Commit();
  }
  EXPECT_EQ(Heard(), QStringList{"T"});
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From T"), 3);

  // A keyed copy into a file holding one of the keys, inside the caller's
  // transaction with a link made before it: the engine copies, skipping the
  // key that is there and the second of two equal keys.
  db.Execute("Insert Into T(K,N) Values('k1 ',9)");
  CKvDatabase dst;
  ASSERT_TRUE(CreateDataFile(&dst, kvtest::YearLocation(dir, "b.wtd")));
  dst.Execute("Create Table T(K Char(4),N Long)");
  dst.Execute("Insert Into T(K,N) Values('K2',99)");
  notices.clear();
  {
    const CKvCopyLink link(&db, &dst);
    EXPECT_FALSE(link.SchemaName().isEmpty());
    // The attached file is not the callers'.
    EXPECT_THROW(dst.Execute("Insert Into " + link.SchemaName() + ".T(K,N) Values('x',1)"), CKvDbException);
    EXPECT_THROW(QueryText(&dst, "Select K From " + link.SchemaName() + ".T"), CKvDbException);
    CKvTransaction trans(&dst);
    QStringList progress;
    ASSERT_TRUE(CopyTableRows(&db, &dst, "T", [&](const QString& k) { progress << k; }, {"K"}));
    EXPECT_EQ(progress.size(), 4);
    trans.Commit();
  }
  EXPECT_EQ(QueryText(&dst, "Select K & ':' & N From T Order By K"), QString("k1:1"));
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From T"), 3);
  EXPECT_EQ(QueryLong(&dst, "Select N From T Where K='K2'"), 99);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].IsAbout(&dst));

  // Inside a transaction without a link the rows still go across.
  dst.Execute("Delete From T");
  {
    CKvTransaction trans(&dst);
    ASSERT_TRUE(CopyTableRows(&db, &dst, "T"));
    trans.Commit();
  }
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From T"), 4);

  // A column narrower in the target: a too-wide text fails the whole copy.
  CKvDatabase narrow;
  ASSERT_TRUE(CreateDataFile(&narrow, kvtest::YearLocation(dir, "c.wtd")));
  narrow.Execute("Create Table T(K Char(2),N Long)");
  EXPECT_FALSE(CopyTableRows(&db, &narrow, "T"));
  EXPECT_EQ(QueryLong(&narrow, "Select Count(*) From T"), 0);
}

// Another process commits (holds the file exclusively) while this one
// opens it: the open waits for the commit; a hold longer than the wait is
// "in use", never "cannot be opened".
TEST_F(NoticeTest, OpeningWaitsForAnotherProcessesCommitAndTellsInUseFromDamaged) {
  KV_FILE_ENGINE_ONLY("the file engine's lock during another process's commit, and a damaged file");
  db.Execute("Create Table W(N Long)");  // no width check: the engine's own tool can write it
  const QString path = db.GetName();
  db.Close();
  auto holdFor = [&](int seconds, QProcess& p) {
    p.start("sh", {"-c", QString("(echo \"PRAGMA key='cur-pw';\"; echo 'BEGIN EXCLUSIVE;'; "
                                 "echo 'INSERT INTO W(N) VALUES(5);'; echo \"SELECT 'held';\"; "
                                 "sleep %1; echo 'COMMIT;') | sqlcipher '%2'")
                             .arg(seconds)
                             .arg(path)});
    ASSERT_TRUE(p.waitForReadyRead(10000));
    ASSERT_TRUE(p.readAllStandardOutput().contains("held"));
  };
  {
    QProcess p;
    holdFor(1, p);
    CKvDatabase other;
    bool inUse = true;
    EXPECT_TRUE(OpenDataFile(&other, path, &inUse));
    EXPECT_FALSE(inUse);
    EXPECT_EQ(QueryLong(&other, "Select Count(*) From W"), 1);  // what the other committed
    p.waitForFinished(10000);
  }
  {
    QProcess p;
    holdFor(6, p);
    CKvDatabase other;
    bool inUse = false;
    EXPECT_FALSE(OpenDataFile(&other, path, &inUse));
    EXPECT_TRUE(inUse);
    p.waitForFinished(15000);
  }
  // A damaged file is no file in use.
  QFile f(dir + "/bad.wtd");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
  f.close();
  CKvDatabase bad;
  bool inUse = true;
  EXPECT_FALSE(OpenDataFile(&bad, dir + "/bad.wtd", &inUse));
  EXPECT_FALSE(inUse);
}

}  // namespace

namespace {

// The width rule counts GBK bytes, whether a text is counted from its UTF-8
// at once (ASCII, the unified ideographs) or converted (anything else).
TEST_F(NoticeTest, WidthRuleCountsGbkBytes) {
  db.Execute("Create Table V(A Char(4))");
  const struct {
    const char* text;
    bool fits;
  } cases[] = {
      {"abcd", true},  {"abcde", false},         {"中文", true},   {"中文a", false}, {"一龥", true},
      {"ａｂ", true},  {"ａｂｃ", false},        {"𠀀", true},     {"𠀀a", false},  {"é中", true},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    if (c.fits)
      EXPECT_NO_THROW(db.Execute("Insert Into V(A) Values(?)", {text})) << c.text;
    else
      EXPECT_THROW(db.Execute("Insert Into V(A) Values(?)", {text}), CKvDbException) << c.text;
  }
}

}  // namespace

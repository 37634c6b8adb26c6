#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include "app/kvaccountset.h"
#include "app/kvmdbbak.h"
#include "app/kvopendatadlg.h"
#include "app/kvoperator.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "ui/kvedit.h"
#include "util/kvgbk.h"
#include "util/kvpathname.h"
#include "util/kvpasswordwork.h"
#include "yearfixture.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Builds archive bytes by hand, in the writer's three length forms.
struct Bytes {
  QByteArray b;
  Bytes& I32(qint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
    return *this;
  }
  Bytes& F64(double v) {
    quint64 u;
    memcpy(&u, &v, 8);
    char c[8];
    qToLittleEndian(u, c);
    b.append(c, 8);
    return *this;
  }
  Bytes& Str(const QByteArray& s) {
    if (s.size() < 255) {
      b.append(char(s.size()));
    } else {
      b.append(char(0xFF));
      char c[2];
      qToLittleEndian(quint16(s.size()), c);
      b.append(c, 2);
    }
    b.append(s);
    return *this;
  }
  Bytes& Str(const QString& s) { return Str(kvgbk::Encode(s)); }
};

class BackupArchiveTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    path = yeartest::MakeYearFile(app, dir, 2016);
    ASSERT_FALSE(path.isEmpty());
    yeartest::ExecuteOn(path, "UPDATE SYSTAB SET NA='测试单位',AN='ID-1'");
    ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
    db = app.GetYearDatabase();
    db->Execute("INSERT INTO PDS(OPR,JE) VALUES('1''3',0.1234567)");
    db->Execute("INSERT INTO PDS(OPR,JE) VALUES('中',1e300)");
  }
  long Rows(const QString& table) { return QueryLong(db, "Select Count(*) From " + table); }

  kvtest::MessageBoxRecorder boxes;
  QString path;
  CKvDatabase* db = nullptr;
};

TEST_F(BackupArchiveTest, HeaderAndFirstBlocksAreLaidOutByteForByte) {
  CKvMDBBak bak(db);
  const QString archive = dir + "/a.bak";
  ASSERT_TRUE(bak.Backup(archive));
  const QByteArray got = ReadAll(archive);

  const QString sig = CKvMDBBak::ExpectedSignature();
  Bytes want;
  // The year is named as it is wherever it lives, so that a year moved onto
  // a server and back gives the same archive.
  want.Str(sig + "/ID-1").Str(QString("2016.wtd")).I32(22).I32(2016).Str(QString("测试单位"));
  want.Str(QString("管理员(101)")).Str(QString("2026年12月14日10时00分"));
  want.I32(db->TableNames().size());
  want.Str(QString("SysTab(PY,MM,NA,KJ,AN,JT,T1,T13)")).I32(8).I32(2).I32(0).I32(6).I32(1);
  want.I32(2016).I32(0);
  ASSERT_GE(got.size(), want.b.size());
  EXPECT_EQ(got.left(want.b.size()).toHex(), want.b.toHex());
  // The parameter table follows the environment table.
  EXPECT_TRUE(got.contains(kvgbk::Encode(QString("SysCsTab(")))) << "second block";
  EXPECT_EQ(got.indexOf("SysCsTab("), got.indexOf("SysCsTab"));
}

TEST_F(BackupArchiveTest, RestoreBringsBackEveryRowExactly) {
  CKvMDBBak bak(db);
  const QString archive = dir + "/a.bak";
  ASSERT_TRUE(bak.Backup(archive));
  db->Execute("DELETE FROM PDS");
  db->Execute("INSERT INTO OPR(OPNO,NA,PSD) VALUES('109','新','')");

  CKvMDBBak restore(db);
  ASSERT_TRUE(restore.Restore(archive, CKvMDBBak::modeRestoreYear));
  EXPECT_TRUE(boxes.Calls().isEmpty()) << boxes.Texts().join("|").toStdString();
  EXPECT_TRUE(db->IsOpen());
  EXPECT_EQ(Rows("PDS"), 2);
  EXPECT_EQ(Rows("OPR"), 2);
  EXPECT_EQ(QueryText(db, "Select OPR From PDS Where JE<1"), "1'3");
  EXPECT_EQ(QueryDouble(db, "Select JE From PDS Where JE<1"), 0.1234567);  // full precision
  EXPECT_EQ(QueryDouble(db, "Select JE From PDS Where OPR='中'"), 1e300);
  // The restored file is a keyed data file that opens as any other.
  CKvDatabase other;
  EXPECT_TRUE(OpenDataFile(&other, path));
}

TEST_F(BackupArchiveTest, ModesTellArchivesApartAndCheckProductAndYear) {
  boxes.Queue(KVID_OK, 6);  // 打开文档失败。
  CKvMDBBak bak(db);
  const QString archive = dir + "/a.bak";
  ASSERT_TRUE(bak.Backup(archive));
  const QByteArray good = ReadAll(archive);

  struct Case {
    const char* what;
    QByteArray bytes;
    bool m0, m1;
  };
  QByteArray otherYear = good;
  const int yearPos = good.indexOf(QByteArray::fromHex("16000000e0070000"));  // 22, 2016
  ASSERT_GT(yearPos, 0);
  otherYear[yearPos + 4] = char(0xE1);  // 2017
  QByteArray otherProduct = good;
  otherProduct[yearPos] = 23;
  const Case cases[] = {
      {"archive", good, true, true},
      {"empty", QByteArray(), false, false},
      {"short", good.left(8), false, false},
      {"no signature", QByteArray(40, 'x'), false, false},
      {"other year", otherYear, true, false},
      {"other product", otherProduct, true, false},
  };
  for (const Case& c : cases) {
    const QString file = dir + "/case.bak";
    WriteAll(file, c.bytes);
    CKvMDBBak probe(db);
    EXPECT_EQ(probe.Restore(file, CKvMDBBak::modeIsArchive), c.m0) << c.what;
    EXPECT_EQ(probe.Restore(file, CKvMDBBak::modeHeader), c.m1) << c.what;
    // Reading through: with the checks of mode 2, or without them as mode 3.
    EXPECT_EQ(CKvMDBBak(nullptr).Restore(file, CKvMDBBak::modeCheck), c.m1) << c.what;
    EXPECT_EQ(CKvMDBBak(nullptr).Restore(file, CKvMDBBak::modeCheckOther), c.m0) << c.what;
  }
  CKvMDBBak header(db);
  WriteAll(dir + "/case.bak", good);
  ASSERT_TRUE(header.Restore(dir + "/case.bak", CKvMDBBak::modeHeader));
  EXPECT_EQ(header.m_strUnitName, "测试单位");
  EXPECT_EQ(header.m_strPerson, "管理员(101)");
  EXPECT_EQ(header.m_strPath, "2016.wtd");

  // Another data file's archive (report exchange) ignores product and year.
  WriteAll(dir + "/case.bak", otherYear);
  CKvMDBBak other(db);
  EXPECT_TRUE(other.Restore(dir + "/case.bak", CKvMDBBak::modeRestoreOther));
  EXPECT_EQ(Rows("PDS"), 2);
}

TEST_F(BackupArchiveTest, HandBuiltArchiveWithLongTextsReadsAllLengthForms) {
  const QByteArray unit(300, 'u');
  Bytes a;
  a.Str(CKvMDBBak::ExpectedSignature() + "/ID-1").Str(QString("/x/2016.wtd")).I32(22).I32(2016);
  a.Str(unit).Str(QString("某(102)")).Str(QString("2016年12月10日14时30分")).I32(1);
  a.Str(QString("PDS(JE,OPR)")).I32(2).I32(0).I32(1).I32(1).I32(2);
  a.F64(2.5).Str(QByteArray("")).F64(-1).Str(kvgbk::Encode(QString("甲")));
  ASSERT_EQ(a.b.mid(a.b.indexOf(unit) - 3, 3).toHex(), "ff2c01");
  const QString file = dir + "/hand.bak";
  WriteAll(file, a.b);

  CKvMDBBak h(db);
  ASSERT_TRUE(h.Restore(file, CKvMDBBak::modeHeader));
  EXPECT_EQ(h.m_strUnitName, QString(unit));
  // Into a scratch file: the yearly file would refuse an archive without an
  // environment.
  CKvMDBBak r(db);
  boxes.Queue(KVID_YES);  // the table count differs: restore anyway
  ASSERT_TRUE(r.Restore(file, CKvMDBBak::modeRestoreScratch));
  EXPECT_EQ(boxes.Calls().size(), 1) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(Rows("PDS"), 2);
  EXPECT_EQ(Rows("SYSTAB"), 0);
  EXPECT_EQ(QueryText(db, "Select OPR From PDS Where JE<0"), "甲");
}

TEST_F(BackupArchiveTest, DeclinedIdentificationQuestionLeavesTheFileUntouched) {
  CKvMDBBak bak(db);
  const QString archive = dir + "/a.bak";
  ASSERT_TRUE(bak.Backup(archive));
  db->Execute("UPDATE SYSTAB SET AN='ID-2'");
  db->Execute("DELETE FROM PDS");
  CKvMDBBak restore(db);
  boxes.Queue(KVID_NO);
  EXPECT_FALSE(restore.Restore(archive, CKvMDBBak::modeRestoreYear));
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text,
            "当前数据文件的标识码为：“ID-2”，\n备份件的标识码为：“ID-1”，\n两者不一致！\n"
            "用备份件替换当前数据文件吗？");
  EXPECT_TRUE(boxes.Calls()[0].type & KVMB_DEFBUTTON2);  // Enter keeps the file
  EXPECT_FALSE(restore.m_bReplaced);
  EXPECT_TRUE(restore.m_bDeclined);
  EXPECT_TRUE(db->IsOpen());
  EXPECT_EQ(Rows("PDS"), 0);
}

// A block of a table the new file does not have, and a row the engine
// refuses (a text past its column), are asked about in words naming the
// table: once for the block, once for the row; never with a statement.
TEST_F(BackupArchiveTest, RowsTheNewFileCannotTakeAreAskedAboutInWords) {
  Bytes a;
  a.Str(CKvMDBBak::ExpectedSignature() + "/ID-1").Str(QString("/x/2016.wtd")).I32(22).I32(2016);
  a.Str(QString("单位")).Str(QString("某(102)")).Str(QString("2016年12月10日14时30分")).I32(3);
  a.Str(QString("ZGONE(N,JE,T)")).I32(3).I32(1).I32(1).I32(1).I32(2);
  a.I32(7).F64(2.5).Str(kvgbk::Encode(QString("甲'乙"))).I32(8).F64(1).Str(QByteArray("b"));
  a.Str(QString("ZNONE(N)")).I32(1).I32(1).I32(0).I32(0).I32(0);
  a.Str(QString("KVVAR(nSoft,nNo,NTYPE,SVAR,SEXP,SNOTE)")).I32(6).I32(3).I32(0).I32(3).I32(2);
  a.I32(3).I32(1).I32(4).Str(QString("#率")).Str(QString("0.5")).Str(QString("税率"));
  a.I32(3).I32(1).I32(4).Str(QString("变量的名称过长")).Str(QString("1")).Str(QString(""));
  const QString file = dir + "/unknown.bak";
  WriteAll(file, a.b);
  CKvMDBBak r(db);
  boxes.Queue(KVID_YES, 3);  // the table count, the table, the row
  ASSERT_TRUE(r.Restore(file, CKvMDBBak::modeRestoreScratch));
  EXPECT_EQ(boxes.Texts(), QStringList({"备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？",
                                        "备份件中的“ZGONE”表无法恢复。\n\t继续吗？",
                                        "备份件中“KVVAR”表的第2行数据无法恢复。\n\t继续吗？"}));
  EXPECT_EQ(QueryText(db, "Select SVAR From KVVAR Where nSoft=3 And nNo=1"), "#率");
  EXPECT_TRUE(r.m_leftOutForms.isEmpty());
}

// Refused rows amid many are asked about by their number in the block,
// though on a server the rows go many at once and the refusal comes to
// light only when they are sent; the rows around them arrive. A No stops
// the restore and leaves the year as it was.
TEST_F(BackupArchiveTest, RefusedRowsAmidManyAreAskedAboutByTheirNumber) {
  const int kRows = 300;
  Bytes a;
  a.Str(CKvMDBBak::ExpectedSignature() + "/ID-1").Str(QString("/x/2016.wtd")).I32(22).I32(2016);
  a.Str(QString("单位")).Str(QString("某(102)")).Str(QString("2016年12月10日14时30分")).I32(1);
  a.Str(QString("KVVAR(nSoft,nNo,NTYPE,SVAR,SEXP,SNOTE)")).I32(6).I32(3).I32(0).I32(3).I32(kRows);
  for (int n = 1; n <= kRows; ++n) {
    const QString name = n == 5 || n == 200 ? QStringLiteral("变量的名称过长%1").arg(n) : QStringLiteral("#v%1").arg(n);
    a.I32(7).I32(n).I32(4).Str(name).Str(QString("1")).Str(QString(""));
  }
  const QString file = dir + "/many.bak";
  WriteAll(file, a.b);
  {
    CKvMDBBak r(db);
    boxes.Queue(KVID_YES);  // the table count
    boxes.Queue(KVID_NO);   // the first refused row
    EXPECT_FALSE(r.Restore(file, CKvMDBBak::modeRestoreScratch));
    EXPECT_EQ(boxes.Texts().value(1), "备份件中“KVVAR”表的第5行数据无法恢复。\n\t继续吗？");
    EXPECT_EQ(boxes.Calls().size(), 2);
    EXPECT_EQ(QueryLong(db, "Select Count(*) From KVVAR Where nSoft=7"), 0);
  }
  boxes.Clear();
  CKvMDBBak r(db);
  boxes.Queue(KVID_YES, 3);
  ASSERT_TRUE(r.Restore(file, CKvMDBBak::modeRestoreScratch));
  EXPECT_EQ(boxes.Texts(), QStringList({"备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？",
                                        "备份件中“KVVAR”表的第5行数据无法恢复。\n\t继续吗？",
                                        "备份件中“KVVAR”表的第200行数据无法恢复。\n\t继续吗？"}));
  EXPECT_EQ(QueryLong(db, "Select Count(*) From KVVAR Where nSoft=7"), kRows - 2);
  EXPECT_EQ(QueryLong(db, "Select Count(*) From KVVAR Where nSoft=7 And nNo In (5,200)"), 0);
  EXPECT_EQ(QueryText(db, "Select SVAR From KVVAR Where nSoft=7 And nNo=201"), "#v201");
}

// A row of a table form the new file cannot take (a header block's text past
// its column) leaves that form out whole, named by its title with the part
// that is damaged, without a question; the other form of the archive
// arrives. The current file holds no form of that key to keep.
TEST_F(BackupArchiveTest, ARowOfAFormTheNewFileCannotTakeLeavesTheFormOutWhole) {
  Bytes a;
  a.Str(CKvMDBBak::ExpectedSignature() + "/ID-1").Str(QString("/x/2016.wtd")).I32(22).I32(2016);
  a.Str(QString("单位")).Str(QString("某(102)")).Str(QString("2016年12月10日14时30分")).I32(2);
  a.Str(QString("KvFormList(nFlag,nForm,nOpen,nTopNum,sFna)")).I32(5).I32(4).I32(0).I32(1).I32(2);
  a.I32(501).I32(3).I32(1).I32(1).Str(QString("宽表"));
  a.I32(501).I32(4).I32(1).I32(1).Str(QString("窄表"));
  a.Str(QString("KvFormTopWord(nFlag,nForm,nCol1,nRow1,nCol2,nRow2,sWords)")).I32(7).I32(6).I32(0).I32(1).I32(2);
  a.I32(501).I32(3).I32(1).I32(1).I32(1).I32(1).Str(QString("宽").repeated(51));
  a.I32(501).I32(4).I32(1).I32(1).I32(1).I32(1).Str(QString("窄"));
  const QString file = dir + "/form.bak";
  WriteAll(file, a.b);
  CKvMDBBak r(db);
  boxes.Queue(KVID_YES);  // the table count
  ASSERT_TRUE(r.Restore(file, CKvMDBBak::modeRestoreScratch));
  EXPECT_EQ(boxes.Texts(), QStringList{"备份集中的表数目与当前数据文件中的表数目不一致，还要恢复吗？"});
  ASSERT_EQ(r.m_leftOutForms.size(), 1);
  EXPECT_EQ(r.m_leftOutForms[0].Name(), "宽表");
  EXPECT_EQ(r.m_leftOutForms[0].reason, "表头的栏目已损坏！");
  EXPECT_FALSE(r.m_leftOutForms[0].bKeptCurrent);
  EXPECT_EQ(QueryLong(db, "Select Count(*) From KvFormList Where nFlag=501 And nForm=3"), 0);
  EXPECT_EQ(QueryLong(db, "Select Count(*) From KvFormTopWord Where nFlag=501 And nForm=4"), 1);
}

TEST_F(BackupArchiveTest, TableOfAnotherTypeFailsAndKeepsTheEarlierArchive) {
  boxes.Queue(KVID_OK);  // ZNOTE表中有无效的栏，备份失败！
  CKvMDBBak bak(db);
  const QString archive = dir + "/a.bak";
  ASSERT_TRUE(bak.Backup(archive));
  const QByteArray before = ReadAll(archive);
  db->Execute("CREATE TABLE ZNOTE(T Memo)");
  CKvMDBBak again(db);
  EXPECT_FALSE(again.Backup(archive));
  EXPECT_EQ(boxes.Texts().value(0), "ZNOTE表中有无效的栏，备份失败！");
  EXPECT_EQ(ReadAll(archive), before);
}

TEST_F(BackupArchiveTest, DamagedArchivesAreRefusedWithoutHarm) {
  CKvMDBBak bak(db);
  const QString archive = dir + "/a.bak";
  ASSERT_TRUE(bak.Backup(archive));
  const QByteArray good = ReadAll(archive);
  db->Execute("DELETE FROM PDS WHERE JE>1");

  // Every truncation of the header, then a stride through the blocks: each
  // is refused in one box, before any question (an empty file is no archive
  // at all, and the restore says nothing of it).
  std::vector<int> cuts;
  for (int n = 0; n < good.size(); n += (n < 160 ? 1 : 97)) cuts.push_back(n);
  const QString file = dir + "/bad.bak";
  for (int n : cuts) {
    WriteAll(file, good.left(n));
    CKvMDBBak r(db);
    boxes.Clear();
    if (n > 0) boxes.Queue(KVID_OK);
    EXPECT_FALSE(r.Restore(file, CKvMDBBak::modeRestoreYear)) << n;
    EXPECT_EQ(boxes.Texts(), n > 0 ? QStringList{"打开文档失败。"} : QStringList()) << n;
    ASSERT_TRUE(db->IsOpen()) << n;
  }
  // Single-byte changes: any answer, never a crash, hang or huge allocation.
  // A changed byte lands anywhere, so what it brings up (a question about
  // the identification, the table count or a row the engine refuses, or a
  // refusal in words of its own) is the damage's; whatever it is, answered
  // yes to go as far as the archive lets, the file must stay whole.
  QRandomGenerator rng(7);
  boxes.fallback = KVID_YES;
  for (int i = 0; i < 80; ++i) {
    QByteArray bytes = good;
    bytes[rng.bounded(int(bytes.size()))] = char(rng.bounded(256));
    WriteAll(file, bytes);
    CKvMDBBak r(db);
    r.Restore(file, CKvMDBBak::modeRestoreYear);
    ASSERT_TRUE(db->IsOpen()) << i;
  }
  // Nothing half-made is left beside the data file.
  EXPECT_EQ(QDir(dir).entryList({"*.restore-*"}, QDir::Files).size(), 0);
}

// The archive the program writes of another file of the year, changed by
// statements before it is backed up; *pFile gets that file.
static QString ArchiveOfChangedFile(CKvApp& app, const QStringList& sql, QString* pFile = nullptr) {
  const QString from = kvtest::NewTempDir("source");
  // A year file, also when the case's year is on a server.
  const QString other = from + "/2016.wtd";
  {
    CKvDatabase made;
    EXPECT_TRUE(CreateDataFile(&made, other));
    app.CreateSystemTables(&made);
    app.InsertInitialRows(&made, 2016);
  }
  CKvDatabase src;
  EXPECT_TRUE(OpenDataFile(&src, other));
  for (const QString& statement : sql) src.Execute(statement);
  const QString archive = from + "/a.bak";
  EXPECT_TRUE(CKvMDBBak(&src).Backup(archive));
  if (pFile) *pFile = other;
  return archive;
}

// A restore replaces the yearly file only by one the log-in takes: a first
// environment row of the archive's year and an operator. Any other archive
// is refused before the file is touched, with the reason, and leaves nothing
// beside it.
TEST_F(BackupArchiveTest, ArchiveNobodyCouldLogInToIsRefusedAndTheFileKept) {
  const auto archiveOf = [&](const QStringList& sql) { return ArchiveOfChangedFile(app, sql); };
  // Hand-built: no table at all, or operators without an environment table.
  const QString sig = CKvMDBBak::ExpectedSignature() + "/ID-1";
  Bytes empty;
  empty.Str(sig).Str(QString("/x/2016.wtd")).I32(22).I32(2016).Str(QString("单位")).Str(QString("某(102)"));
  empty.Str(QString("2016年12月10日14时30分")).I32(0);
  Bytes operatorsOnly = empty;
  operatorsOnly.b.chop(4);
  operatorsOnly.I32(1).Str(QString("OPR(OPNO,NA,PSD)")).I32(3).I32(0).I32(0).I32(3).I32(1);
  operatorsOnly.Str(QByteArray("101")).Str(QString("管理员")).Str(QByteArray(""));
  const QString handDir = kvtest::NewTempDir("hand");
  WriteAll(handDir + "/empty.bak", empty.b);
  WriteAll(handDir + "/opr.bak", operatorsOnly.b);

  // The archives another file made carry its identification, the file's
  // own is "ID-1": the restore asks first (answered 是: restore anyway),
  // and so for a table count that differs.
  const struct {
    const char* what;
    QString archive;
    QString message;
    bool otherId;
    bool otherTables;
  } cases[] = {
      {"another year", archiveOf({"UPDATE SYSTAB SET PY=2017"}), "备份件中的账务年度为2017，与当前年度2016不相符，不能恢复！",
       true, false},
      {"year 0", archiveOf({"UPDATE SYSTAB SET PY=0"}), "备份件中的账务年度为0，与当前年度2016不相符，不能恢复！", true,
       false},
      {"year -1", archiveOf({"UPDATE SYSTAB SET PY=-1"}), "备份件中的账务年度为-1，与当前年度2016不相符，不能恢复！",
       true, false},
      {"no environment row", archiveOf({"DELETE FROM SYSTAB"}), "备份件中无环境信息，不能恢复！", true, false},
      // The log-in reads the first row: a second of the right year does not help.
      {"first of two rows of another year",
       archiveOf({"UPDATE SYSTAB SET PY=2017", "INSERT INTO SYSTAB(NA,PY,MM) VALUES('另',2016,0)"}),
       "备份件中的账务年度为2017，与当前年度2016不相符，不能恢复！", true, false},
      {"no operator", archiveOf({"DELETE FROM OPR"}), "备份件中无操作员，不能恢复！", true, false},
      {"no operator table", archiveOf({"DROP TABLE OPR"}), "备份件中无操作员，不能恢复！", true, true},
      {"no table", handDir + "/empty.bak", "备份件中无环境信息，不能恢复！", false, true},
      {"no environment table", handDir + "/opr.bak", "备份件中无环境信息，不能恢复！", false, true},
  };
  for (const auto& c : cases) {
    boxes.Clear();
    const int questions = int(c.otherId) + int(c.otherTables);
    boxes.Queue(KVID_YES, questions);
    boxes.Queue(KVID_OK);  // the refusal
    CKvMDBBak restore(db);
    EXPECT_FALSE(restore.Restore(c.archive, CKvMDBBak::modeRestoreYear)) << c.what;
    EXPECT_EQ(boxes.Texts().size(), questions + 1) << c.what << ": " << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(boxes.Texts().value(boxes.Texts().size() - 1), c.message) << c.what;
    EXPECT_FALSE(restore.m_bReplaced) << c.what;
    ASSERT_TRUE(db->IsOpen()) << c.what;
    EXPECT_EQ(Rows("PDS"), 2) << c.what;
    EXPECT_EQ(QueryText(db, "Select AN From SYSTAB"), "ID-1") << c.what;
    const QStringList beside = KvIsServerLocation(path) ? KvListServerYears(KvLocationFolder(path))
                                                        : QDir(dir).entryList(QDir::Files);
    EXPECT_EQ(beside, QStringList{"2016.wtd"}) << c.what;
  }
  // The file still takes a log-in; and an archive of it restores as before.
  CKvAccountSet login;
  EXPECT_TRUE(login.Open(path, "101", false, "wtd"));
  login.Close();
  const QString good = archiveOf({});
  boxes.Clear();
  boxes.Queue(KVID_YES);  // another identification: restore anyway
  EXPECT_TRUE(CKvMDBBak(db).Restore(good, CKvMDBBak::modeRestoreYear));
  EXPECT_EQ(Rows("PDS"), 0);
}

// An archive of any file the log-in takes restores, and the restored file
// takes the same log-in: a second environment row (a typed statement can add
// one) is left as the log-in leaves it, whatever year it names.
TEST_F(BackupArchiveTest, ArchiveOfAFileTheLogInTakesRestores) {
  // The first restore asks about the other file's identification (answered
  // 是: restore anyway); the file then carries it, and the second asks nothing.
  bool first = true;
  for (const char* second : {"INSERT INTO SYSTAB(NA,PY,MM) VALUES('另',2016,0)",
                             "INSERT INTO SYSTAB(NA,PY,MM) VALUES('另',2017,0)"}) {
    QString file;
    const QString archive = ArchiveOfChangedFile(app, {"UPDATE SYSTAB SET NA='第一'", second}, &file);
    CKvAccountSet before;
    ASSERT_TRUE(before.Open(file, "101", false, "wtd")) << second;
    before.Close();
    boxes.Clear();
    if (first) boxes.Queue(KVID_YES);
    first = false;
    CKvMDBBak restore(db);
    EXPECT_TRUE(restore.Restore(archive, CKvMDBBak::modeRestoreYear)) << second;
    EXPECT_TRUE(restore.m_bReplaced) << second;
    EXPECT_FALSE(boxes.Texts().join("|").contains("不能恢复")) << boxes.Texts().join("|").toStdString();
    ASSERT_TRUE(db->IsOpen());
    EXPECT_EQ(Rows("SYSTAB"), 2) << second;
    CKvAccountSet after;
    ASSERT_TRUE(after.Open(path, "101", false, "wtd")) << second;
    EXPECT_EQ(after.GetUnitName(), "第一") << second;
    EXPECT_EQ(after.GetYear(), 2016);
    after.Close();
  }
}

// A year moves from a file onto a server and back: the file's archive A
// restores onto the server, whose archive B restores into a file again,
// whose archive C is taken. A, B and C are the same bytes: the same header,
// tables, rows in the order they were stored (also after a deletion left a
// gap), texts, NULLs and doubles.
TEST_F(BackupArchiveTest, AYearMovedOntoAServerAndBackGivesTheSameArchiveBytes) {
  KV_NEED_TEST_SERVER();
  boxes.fallback = KVID_YES;  // another identification code: restore anyway
  const QString file = dir + "/move/2016.wtd";
  // (In a run on the server the fixture's year is that server year.)
  const QString server = kvtest::ServerYearLocation("2016.wtd");
  const QString back = dir + "/back/2016.wtd";
  ASSERT_TRUE(QDir().mkpath(dir + "/move") && QDir().mkpath(dir + "/back"));
  for (const QString& where : {file, server, back}) {
    if (where == path) continue;
    CKvDatabase made;
    ASSERT_TRUE(CreateDataFile(&made, where)) << where.toStdString();
    app.CreateSystemTables(&made);
    app.InsertInitialRows(&made, 2016);
  }
  CKvAccountSet* set = app.GetAccountSet();
  auto archiveOf = [&](const QString& where, const QString& name) {
    EXPECT_TRUE(set->Open(where, "101", false, "wtd")) << where.toStdString();
    const QString archive = dir + "/" + name;
    EXPECT_TRUE(CKvMDBBak(app.GetYearDatabase()).Backup(archive)) << where.toStdString();
    return archive;
  };
  auto restoreInto = [&](const QString& where, const QString& archive) {
    ASSERT_TRUE(set->Open(where, "101", false, "wtd")) << where.toStdString();
    CKvMDBBak restore(app.GetYearDatabase());
    EXPECT_TRUE(restore.Restore(archive, CKvMDBBak::modeRestoreYear)) << where.toStdString();
    EXPECT_TRUE(restore.m_bReplaced);
  };
  {
    ASSERT_TRUE(set->Open(file, "101", false, "wtd"));
    CKvDatabase* f = app.GetYearDatabase();
    f->Execute("UPDATE SYSTAB SET NA='测试单位',AN='ID-1'");
    // Rows stored against their texts' order, one gone in between.
    for (const char* opr : {"9", "3", "中", "1''3", "", "7"})
      f->Execute(QString("INSERT INTO PDS(OPR,JE) VALUES('%1',0.1234567)").arg(opr));
    f->Execute("DELETE FROM PDS WHERE OPR='3'");
    f->Execute("INSERT INTO PDS(OPR,JE) VALUES(NULL,1e300)");
    f->Execute("INSERT INTO PDS(OPR,JE) VALUES('a',-2.5e-7)");
    f->Execute("INSERT INTO PDS(OPR,JE) VALUES('A',NULL)");
  }
  const QString a = archiveOf(file, "a.bak");
  restoreInto(server, a);
  ASSERT_TRUE(app.GetYearDatabase()->IsOnServer());
  const QString b = archiveOf(server, "b.bak");
  restoreInto(back, b);
  const QString c = archiveOf(back, "c.bak");
  set->Close();
  const QByteArray bytesA = ReadAll(a);
  ASSERT_GT(bytesA.size(), 1000);
  EXPECT_EQ(ReadAll(b).toHex(), bytesA.toHex()) << "file -> server";
  EXPECT_EQ(ReadAll(c).toHex(), bytesA.toHex()) << "server -> file";
}

// An archive whose operator carries a stored hash of far more iterations
// than the program writes (a changed archive) still restores: one bad row
// never costs the whole backup. Its log-in is then refused at once, in
// words, without the hash being computed; the other operators log in.
TEST_F(BackupArchiveTest, AnOperatorHashOfTooManyIterationsRestoresAndIsRefusedAtOnce) {
  boxes.Queue(KVID_OK, 2);  // 所存口令已损坏（加密运算100000000次，超过本软件允许的1200000次）…
  const QString damaged = "$P2$100000000$" + QString(32, u'0') + "$" + QString(64, u'0');
  db->Execute("UPDATE OPR SET PSD=? WHERE OPNO='101'", {damaged});
  const QString archive = dir + "/a.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  db->Execute("UPDATE OPR SET PSD=? WHERE OPNO='101'", {CKvOperatorRec::MakeStoredPassword("")});
  ASSERT_TRUE(CKvMDBBak(db).Restore(archive, CKvMDBBak::modeRestoreYear));
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(QueryText(db, "SELECT PSD FROM OPR WHERE OPNO='101'"), damaged);

  const QString words = QString("所存口令已损坏（加密运算100000000次，超过本软件允许的%1次），无法校验！")
                            .arg(kKvPasswordMaxIterations);
  for (const char* typed : {"", "x"}) {
    CKvOpenDataDlg dlg("101", path, dir);
    dlg.show();
    boxes.Clear();
    QElapsedTimer clock;
    clock.start();
    dlg.GetPasswordEdit()->setText(typed);
    dlg.OnOK();
    EXPECT_LT(clock.elapsed(), 2000) << typed;
    EXPECT_NE(dlg.result(), IDOK) << typed;
    EXPECT_EQ(boxes.Texts(), QStringList{words}) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(dlg.focusWidget(), dlg.GetPasswordEdit());
  }
  // The refused log-ins leave the stored value as it is.
  EXPECT_EQ(QueryText(db, "SELECT PSD FROM OPR WHERE OPNO='101'"), damaged);
  CKvOpenDataDlg other("102", path, dir);
  other.show();
  boxes.Clear();
  other.GetPasswordEdit()->setText("");
  other.OnOK();
  EXPECT_EQ(other.result(), IDOK) << boxes.Texts().join("|").toStdString();
}

// The archive keeps whole numbers in 32 bits. A number past them is written
// as the nearest end, never cut onto a small number another row may hold.
TEST_F(BackupArchiveTest, WholeNumbersPast32BitsAreKeptAtTheNearestEnd) {
  const qint64 values[] = {4294967298LL, -4294967295LL, 2147483648LL, -2147483649LL, 2147483647LL, -7};
  const qint64 restored[] = {2147483647LL, -2147483648LL, 2147483647LL, -2147483648LL, 2147483647LL, -7};
  for (size_t i = 0; i < std::size(values); ++i)
    db->Execute("INSERT INTO OPLOG(KNO,NO) VALUES(?,?)", {QString::number(i), qlonglong(values[i])});
  const QString archive = dir + "/a.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  ASSERT_TRUE(CKvMDBBak(db).Restore(archive, CKvMDBBak::modeRestoreYear));
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(QueryLong(db, "Select NO From OPLOG Where KNO=?", {QString::number(i)}), restored[i]) << values[i];
}

TEST_F(BackupArchiveTest, ScheduledBackupStartsTheScheduleThenBacksUpWhenDue) {
  boxes.Queue(KVID_OK, 2);  // 按例执行备份成功，备件：
  CKvAccountSet* set = app.GetAccountSet();
  const QString folder = dir + "/备份";
  set->WriteBackupSettings(1, 1, folder);
  EXPECT_TRUE(set->RunScheduledBackup());  // first log-in: date only
  EXPECT_FALSE(QDir(folder).exists());
  CSysCsRecord rec(db);
  EXPECT_EQ(rec.GetValue(0, 1), "20261214");

  KvClock::SetFixed(kvtest::DefaultTestNow().addDays(6));
  EXPECT_FALSE(set->RunScheduledBackup());
  KvClock::SetFixed(kvtest::DefaultTestNow().addDays(7));
  EXPECT_TRUE(set->RunScheduledBackup());
  EXPECT_EQ(rec.GetValue(0, 1), "20261221");
  const QStringList made = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(made.size(), 1);
  EXPECT_EQ(made[0], "测试单位20261221100000_2016_wtd.bak");
  EXPECT_TRUE(boxes.Texts().last().startsWith("按例执行备份成功，备件：\n"));

  set->WriteBackupSettings(1, 5, folder);  // any other code: every log-in
  KvClock::SetFixed(kvtest::DefaultTestNow().addDays(7).addSecs(60));
  EXPECT_TRUE(set->RunScheduledBackup());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
  set->WriteBackupSettings(0, 5, folder);
  EXPECT_FALSE(set->RunScheduledBackup());
}

}  // namespace

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/kvbackupdlg.h"
#include "ui/kvedit.h"

namespace {

TEST(BackupDialog, DefaultArchiveNameCarriesUnitDateYearAndExtension) {
  KvClock::SetFixed(kvtest::DefaultTestNow());
  EXPECT_EQ(CKvBackupDlg::DefaultArchiveName("测试单位", 2016, "wtd"), "测试单位20261214_2016_wtd.bak");
  EXPECT_EQ(CKvBackupDlg::DefaultArchiveName("a/b:c", 2016, "wtd"), "a_b_c20261214_2016_wtd.bak");
  // The saved copy of a restore is never listed as an archive.
  EXPECT_TRUE(CKvBackupDlg::FindArchiveCandidates(kvtest::NewTempDir("none"), "wtd").isEmpty());
  EXPECT_FALSE(CKvBackupDlg::SavedCopyPath("/d/2016.wtd").endsWith(".bak"));
}

TEST_F(BackupArchiveTest, BackupDialogUnloadsThenCopiesToTheChosenFolder) {
  CKvBackupDlg dlg(CKvBackupDlg::kBackup);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.windowTitle(), "数据备份");
  EXPECT_EQ(dlg.m_pOK->text(), "&S.卸出数据");
  EXPECT_TRUE(dlg.Unload());
  EXPECT_EQ(dlg.m_nState, 1);
  // Beside the year file; a server year's archive in this computer's data folder.
  const QString unloaded =
      KvIsServerLocation(path) ? GetDefaultDataFolder() + "/2016.wtd.bak" : path + ".bak";
  EXPECT_TRUE(QFile::exists(unloaded));
  EXPECT_TRUE(dlg.m_strPrompt.startsWith("    已成功地卸出数据！"));
  // The medium proposed first is the documents folder (here the home folder:
  // the test's has no documents folder).
  EXPECT_EQ(dlg.m_pTarget->text(), QDir::homePath() + "/" + dlg.m_strDefaultName);
  EXPECT_TRUE(dlg.Copy());
  EXPECT_EQ(ReadAll(QDir::homePath() + "/" + dlg.m_strDefaultName), ReadAll(unloaded));

  dlg.ChooseFolder(dir + "/gone");
  boxes.Queue(KVID_OK);
  EXPECT_FALSE(dlg.Copy());
  EXPECT_EQ(boxes.Texts().value(0), "“" + dir + "/gone/”不存在！");

  const QString media = dir + "/media";
  QDir().mkpath(media);
  dlg.ChooseFolder(media);
  EXPECT_TRUE(dlg.Copy());
  EXPECT_EQ(dlg.m_nState, 2);
  const QString copy = media + "/" + dlg.m_strDefaultName;
  EXPECT_EQ(ReadAll(copy), ReadAll(unloaded));
  boxes.Queue(KVID_NO);
  EXPECT_FALSE(dlg.Copy());
  EXPECT_EQ(boxes.Texts().last(), "“" + copy + "”已存在，覆盖它吗？");
}

TEST_F(BackupArchiveTest, RestoreDialogListsUsableArchivesAndRestoresWithASavedCopy) {
  boxes.Queue(KVID_OK);  // 数据恢复成功！
  const QString media = dir + "/media/sub";
  QDir().mkpath(media);
  ASSERT_TRUE(CKvMDBBak(db).Backup(media + "/单位20261214_2016_wtd.bak"));
  QByteArray otherYear = ReadAll(media + "/单位20261214_2016_wtd.bak");
  otherYear[otherYear.indexOf(QByteArray::fromHex("16000000e0070000")) + 4] = char(0xE1);
  WriteAll(dir + "/media/x2017_wtd.bak", otherYear);
  WriteAll(dir + "/media/note2016_wtd.bak", "not an archive at all");
  WriteAll(dir + "/media/keep.txt", "x");
  db->Execute("DELETE FROM PDS");

  CKvBackupDlg dlg(CKvBackupDlg::kRestore);
  dlg.OnInitDialog();
  // With no folder remembered the documents folder (here the home folder,
  // which may hold the backup test's copy) is listed at once; OK restores
  // what is listed.
  EXPECT_EQ(dlg.m_pOK->isEnabled(), dlg.m_pArchives->count() > 0);
  dlg.ChooseFolder(kvtest::NewTempDir("empty"));
  EXPECT_EQ(dlg.m_pArchives->count(), 0);
  EXPECT_FALSE(dlg.m_pOK->isEnabled());

  dlg.ChooseFolder(dir + "/media");
  ASSERT_EQ(dlg.m_pArchives->count(), 1);
  EXPECT_TRUE(dlg.m_pOK->isEnabled());
  EXPECT_FALSE(dlg.m_pBrowse->isEnabled());
  EXPECT_TRUE(dlg.m_strPrompt.contains("    这是一个可用备份件：\r\n"));
  EXPECT_TRUE(dlg.m_strPrompt.contains("    数据文件的主体：测试单位\r\n"));

  EXPECT_TRUE(dlg.RestoreSelected());
  EXPECT_EQ(dlg.m_nState, 11);
  EXPECT_EQ(boxes.Texts().last(), "数据恢复成功！\n  请退出重新注册。");
  EXPECT_FALSE(dlg.m_pCancel->isEnabled());
  EXPECT_EQ(Rows("PDS"), 2);
  // (A server year is put in place whole or not at all: no copy is kept.)
  if (!KvIsServerLocation(path)) EXPECT_TRUE(QFile::exists(CKvBackupDlg::SavedCopyPath(path)));
  EXPECT_TRUE(dlg.CheckAndApply());
}

TEST_F(BackupArchiveTest, RestoreOverAnotherIdentificationThatFailsIsReported) {
  const QString media = dir + "/media";
  QDir().mkpath(media);
  const QString archive = media + "/单位20261214_2016_wtd.bak";
  ASSERT_TRUE(CKvMDBBak(db).Backup(archive));
  const QByteArray bytes = ReadAll(archive);
  WriteAll(archive, bytes.left(bytes.size() - 10));  // the last block breaks off
  db->Execute("UPDATE SYSTAB SET AN='ID-2'");

  CKvBackupDlg dlg(CKvBackupDlg::kRestore);
  dlg.OnInitDialog();
  dlg.ChooseFolder(media);
  ASSERT_EQ(dlg.m_pArchives->count(), 1);
  boxes.Clear();
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK, 2);  // the archive that breaks off, the restore's failure
  EXPECT_FALSE(dlg.RestoreSelected());
  ASSERT_GE(boxes.Calls().size(), 2);
  EXPECT_TRUE(boxes.Calls()[0].text.contains("两者不一致"));
  EXPECT_TRUE(boxes.Calls()[0].type & KVMB_DEFBUTTON2);
  EXPECT_EQ(boxes.Texts().last(), "数据恢复失败！\n  系统将试图复原原数据！");
  EXPECT_EQ(dlg.m_nState, 10);
  EXPECT_TRUE(db->IsOpen());
  EXPECT_EQ(Rows("PDS"), 2);
}

}  // namespace

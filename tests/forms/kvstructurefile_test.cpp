/*
 * Exercises the round trip of stored forms through a structure file: selected forms are exported
 * from the open data file, then imported again or refused. The fixture owns the list logic and a
 * private temporary folder, and its helpers store forms, select them and read results straight
 * from the database. Message boxes are answered by a recorder, so an answer is queued before the
 * call that raises the box, and the recorded texts are compared afterwards. Refusal cases build
 * archives with a foreign year or product, junk bytes or a cut end, then check that no form was
 * stored.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/kvmdbbak.h"
#include "data/syscsrecord.h"
#include "formsfixture.h"
#include "support/testsupport.h"
#include "ui/kvprintformat.h"

namespace {

using formstest::FormsTest;
using formstest::Store;

class StructureFileTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The temporary data files go to a folder the test can watch.
    tmp = kvtest::NewTempDir("structtmp");
    // Read before the variable is overwritten, since TearDown puts this value back for the tests
    // that follow in the same process.
    oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.toUtf8());
    logic.Refill();
  }
  void TearDown() override {
    qputenv("TMPDIR", oldTmp);
    FormsTest::TearDown();
  }
  // Looks the keys up in the list, not in the database, so a form just stored needs a Refill
  // first.
  void Select(const QList<QPair<int, int>>& keys) {
    QList<int> items;
    for (const auto& k : keys) items.append(logic.FindItem(k.first, k.second));
    logic.SetSelection(items);
  }
  QString Title(int flag, int form) {
    return QueryText(Db(), "Select sFna From KvFormList Where nFlag=? And nForm=?", {flag, form});
  }
  // Reads one value of settings record 9009; the tests find the last export path under 10 and the
  // last import path under 11.
  QString Remembered(int csN) {
    CSysCsRecord rec;
    CSysCsRecord(app.GetSettingsDatabase()).Select(9009, csN, &rec, app.GetSettingsDatabase());
    return rec.CsVal;
  }
  // The exported file of forms 501-0 ("甲") and 501-1 ("乙").
  QString ExportTwo() {
    // The last arguments, 11 and 12, are column widths that differ so a loaded print format shows
    // which form it belongs to.
    Store(Db(), 501, 0, "甲", 11);
    Store(Db(), 501, 1, "乙", 12);
    logic.Refill();
    Select({{501, 0}, {501, 1}});
    const QString file = dir + "/s." + CKvTemplateListLogic::StructureFileExt();
    kvtest::MessageBoxRecorder boxes;
    boxes.Queue(KVID_OK);
    EXPECT_TRUE(logic.ExportStructureFile(file));
    EXPECT_EQ(boxes.Texts(), QStringList{QString("已成功地将文档结构卸出到文件：%1！").arg(file)});
    return file;
  }
  QStringList TempLeft() { return QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

  CKvTemplateListLogic logic{50};
  QString tmp;
  QByteArray oldTmp;
};

TEST_F(StructureFileTest, ExportWritesTheSelectedFormsAndRemembersThePath) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 没有卸出文档结构！
  logic.Refill();
  // 501-0 is listed although no row is stored for it, so the selection is not empty and yet there
  // is nothing to export.
  Select({{501, 0}});
  const QString none = dir + "/none.wtdtempl";
  EXPECT_FALSE(logic.ExportStructureFile(none));
  EXPECT_EQ(boxes.Texts(), QStringList{"没有卸出文档结构！"});
  EXPECT_FALSE(QFile::exists(none));
  // The path is remembered even when the export wrote nothing.
  EXPECT_EQ(Remembered(10), none);
  EXPECT_TRUE(TempLeft().isEmpty());

  const QString file = ExportTwo();
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(Remembered(10), file);
  // The proposed export name is built from the unit name, not from the remembered file name s; the
  // import default, by contrast, is the remembered path itself.
  EXPECT_EQ(CKvTemplateListLogic::DefaultExportPath(), QString("%1/%2文档结构.wtdtempl").arg(dir, app.GetAccountSet()->GetUnitName()));
  EXPECT_TRUE(TempLeft().isEmpty());
}

TEST_F(StructureFileTest, ImportIntoTheSameFileMakesCopiesOrOverwrites) {
  const QString file = ExportTwo();
  kvtest::MessageBoxRecorder boxes;
  // Answering No keeps the stored form and adds the imported one under a free number: 0 and 1 are
  // taken, so the copies become 2 and 3.
  boxes.Queue(KVID_NO);
  boxes.Queue(KVID_NO);
  boxes.Queue(KVID_OK);  // 已成功地从文件：…中载入文档结构！
  ASSERT_TRUE(logic.ImportStructureFile(file));
  EXPECT_EQ(boxes.Texts(), QStringList({"甲\n\n　　已存在，覆盖吗？", "乙\n\n　　已存在，覆盖吗？",
                                        QString("已成功地从文件：%1中载入文档结构！").arg(file)}))
      << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(Title(501, 2), "甲");
  EXPECT_EQ(Title(501, 3), "乙");
  EXPECT_EQ(Remembered(11), file);
  EXPECT_EQ(CKvTemplateListLogic::DefaultImportPath(), file);

  // Cancel skips one form; Yes overwrites the other with its exported look.
  Db()->Execute("Update KvFormList Set sFna='改' Where nFlag=501 And nForm=1");
  boxes.Clear();
  boxes.Queue(KVID_CANCEL);
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 已成功地从文件：…中载入文档结构！
  ASSERT_TRUE(logic.ImportStructureFile(file));
  EXPECT_EQ(Title(501, 0), "甲");
  EXPECT_EQ(Title(501, 1), "乙");
  // Two originals and the two copies from the first import; neither Cancel nor Yes adds a row.
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KvFormList Where nFlag=501"), 4);
  CKvPrintFormat format;
  format.Load(Db(), 501, "1");
  EXPECT_EQ(format.FieldWidths, QList<int>{12});
  EXPECT_TRUE(TempLeft().isEmpty());
}

TEST_F(StructureFileTest, AFileOfAnotherYearIsRefusedInWords) {
  const QString file = dir + "/other.wtdtempl";
  {
    CKvDatabase db;
    const QString path = dir + "/t.wtdtmp";
    ASSERT_TRUE(CKvTemplateListLogic::CreateTempDatabase(&db, path));
    Store(&db, 501, 0, "外年");
    CKvMDBBak bak(&db);
    bak.m_nYear = 2025;
    ASSERT_TRUE(bak.Backup(file));
  }
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 文档结构文件“…”属于2025年度，不能载入2026年度的数据文件！
  boxes.Queue(KVID_OK, 2);  // 所选择源文件，不是可用备份件！
  EXPECT_FALSE(logic.ImportStructureFile(file));
  // Asserted, not just expected, because the next line indexes the list.
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_EQ(boxes.Texts()[0], QString("文档结构文件“%1”属于2025年度，不能载入2026年度的数据文件！").arg(file));
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KvFormList"), 0);

  // A file that is no structure file at all, or an empty one, imports
  // nothing and says so, as the backup dialog does.
  for (const QByteArray& bytes : {QByteArray("not an archive at all"), QByteArray()}) {
    QFile junk(dir + "/junk.wtdtempl");
    // Truncate matters on the second pass, which writes no bytes and would otherwise leave the
    // first pass's text in place.
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write(bytes);
    junk.close();
    boxes.Clear();
    EXPECT_FALSE(logic.ImportStructureFile(junk.fileName())) << bytes.size();
    EXPECT_EQ(boxes.Texts(), QStringList{"所选择源文件，不是可用备份件！"}) << bytes.size();
  }
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KvFormList"), 0);
  EXPECT_TRUE(TempLeft().isEmpty());
}

// A file of another program names the program (its year was never read
// before); a year no archive can have is a damaged file.
TEST_F(StructureFileTest, AnotherProgramOrAnImpossibleYearIsSaidSo) {
  // A product of 0 keeps the number the CKvMDBBak constructor sets. The years probe the lower
  // limit from both sides: 1899 counts as damage, while 1900 is a possible year that merely
  // differs from 2026.
  const struct {
    int product;
    int year;
    QString message;
  } cases[] = {
      {99, 2026, QStringLiteral("文档结构文件“%1”属于产品99，不能载入产品%2的数据文件！")},
      {0, 123456, QStringLiteral("打开文档失败。")},
      {0, 1899, QStringLiteral("打开文档失败。")},
      {0, 1900, QStringLiteral("文档结构文件“%1”属于1900年度，不能载入2026年度的数据文件！")},
  };
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 文档结构文件“…”属于产品99，不能载入产品22的数据文件！
  // Two answers, for the cases 123456 and 1899.
  boxes.Queue(KVID_OK, 2);  // 打开文档失败。
  boxes.Queue(KVID_OK);  // 文档结构文件“…”属于1900年度，不能载入2026年度的数据文件！
  // Taken from a fresh object, so the expected text follows the program's own product number.
  const int ours = CKvMDBBak(nullptr).m_nProduct;
  for (const auto& c : cases) {
    const QString file = dir + "/other.wtdtempl";
    {
      CKvDatabase db;
      const QString path = dir + "/t.wtdtmp";
      QFile::remove(path);
      ASSERT_TRUE(CKvTemplateListLogic::CreateTempDatabase(&db, path));
      Store(&db, 501, 0, "外");
      CKvMDBBak bak(&db);
      if (c.product) bak.m_nProduct = c.product;
      bak.m_nYear = c.year;
      ASSERT_TRUE(bak.Backup(file));
      // Closed and removed so that the next case starts from a new temporary database at the same
      // path.
      db.Close();
      QFile::remove(path);
    }
    boxes.Clear();
    EXPECT_FALSE(logic.ImportStructureFile(file)) << c.year;
    QString want = c.message;
    // Each arg call fills the lowest marker left, so the file goes in first and the product
    // second; texts without a marker stay untouched.
    if (want.contains("%1")) want = want.arg(file);
    if (want.contains("%2")) want = want.arg(ours);
    EXPECT_EQ(boxes.Texts(), QStringList{want}) << c.year;
  }
  EXPECT_EQ(QueryLong(Db(), "Select Count(*) From KvFormList"), 0);
}

TEST_F(StructureFileTest, EveryTruncationOfAStructureFileIsRefusedCleanly) {
  const QString file = ExportTwo();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();

  // With the list emptied, any row counted in the loop must come from a cut file, and no overwrite
  // question can come up.
  Db()->Execute("Delete From KvFormList");
  const QString cut = dir + "/cut.wtdtempl";
  kvtest::MessageBoxRecorder boxes;
  // Runs from the empty file to one byte short of the whole, which is left out because it would
  // import.
  for (qsizetype n = 0; n < whole.size(); ++n) {
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(whole.left(n));
    out.close();
    // Refused in one box: no archive at all, or one that does not open.
    boxes.Queue(KVID_OK);
    EXPECT_FALSE(logic.ImportStructureFile(cut)) << n;
    ASSERT_EQ(boxes.Texts().size(), 1) << n;
    EXPECT_TRUE(boxes.Texts()[0] == "所选择源文件，不是可用备份件！" || boxes.Texts()[0] == "打开文档失败。")
        << n << ": " << boxes.Texts()[0].toStdString();
    boxes.Clear();
    // Stops at the first stored row, since it would spoil the count for every later length.
    ASSERT_EQ(QueryLong(Db(), "Select Count(*) From KvFormList"), 0) << n;
  }
  // Checked once after the loop, as a temporary file left by any of the refused imports would
  // still be there.
  EXPECT_TRUE(TempLeft().isEmpty());
}

}  // namespace

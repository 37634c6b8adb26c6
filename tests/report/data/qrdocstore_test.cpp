// Master and sub tables: loading with passwords, files, and carrying
// inserted and deleted rows and columns into every sub table.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "report/data/qrcatalogfixture.h"
#include "report/data/qrdocstore.h"
#include "util/textfuncs.h"

namespace {

// Runs one report document through loading, editing and saving, first against a data file and then
// against report files in a temporary folder. Grid builds tables whose cells name their own
// position, so a value found after a save tells where it came from. The tests put the edited table
// and its list of row and column changes straight into the document, save, and read the stored
// tables back with separate CKvqrData objects. TestStore answers password prompts from a queue,
// and a MessageBoxRecorder answers and records the message boxes.
const QChar kSep(1);

// A document whose password prompts answer from a queue (true = OK).
class TestStore : public CKvqrDocStore {
 public:
  // Consumed from the front, one per prompt. With both passwords stored, the first answer goes to
  // the modify password and the second to the read-only one.
  QList<bool> answers;
  // Names passed to the prompts, in order. Tables without a password leave no entry, so the list
  // also shows how often a password was really asked for.
  QStringList asked;

 protected:
  bool AskPassword(const QString& name, const QString& stored) override {
    // An empty stored password passes without using up an answer or being noted in asked.
    if (stored.isEmpty()) return true;
    asked << name;
    // An empty queue counts as a cancel, so a prompt that a test did not plan for makes the
    // loading fail.
    return answers.isEmpty() ? false : answers.takeFirst();
  }
};

// A master whose cells are "r,c" and sub values "s:r,c".
CKvqrData Grid(int rows, int cols, const QString& sub = QString()) {
  CKvqrData t = qrtest::MakeTable(rows, cols);
  t.m_sNa = t.m_sTableNa = QStringLiteral("表");
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      QString cell = QStringLiteral("%1,%2").arg(r).arg(c);
      // Three separators put the sub value into part 3, counted from 0, and leave parts 1 and 2
      // empty. Cell 1,2 of sub table "s" is "1,2", three separators, then "s:1,2".
      if (!sub.isEmpty()) cell += QString(kSep) + kSep + kSep + sub + QStringLiteral(":%1,%2").arg(r).arg(c);
      t.m_arCell[r * cols + c] = cell;
    }
  return t;
}

QString SubValue(const CKvqrData& t, int r, int c) {
  // Field 3 between characters of code 1 is the sub value; field 0 would be the master's own text.
  // A cell with fewer parts is expected to give an empty string.
  return GetDelimitedField(t.m_arCell[r * t.m_nColNum + c], 3, 1, 0);
}

// ---- Applying the change list ------------------------------------------------------

TEST(QrDocStore, ChangeListChecksAndErrorTexts) {
  struct Case {
    // The values are first column, first row, columns added and rows added, starts counted from 0
    // and deletions negative. {0, 4, 0, 2} adds two rows before row 4, which is the end of a table
    // of four rows.
    KvqrRowColChange change;
    int rows, cols;  // the current report's counts afterwards
    int error;       // 0: applied
  };
  // Each change meets a sub table of 4 rows and 3 columns. Deleting 2 rows from row 3 would need 3
  // + 2 = 5 rows, hence -4. Adding one row gives 5 rows, and a master of 4 rows then yields -5.
  const Case cases[] = {
      {{0, 4, 0, 2}, 6, 3, 0},     // rows inserted at the very end
      {{3, 0, 1, 0}, 4, 4, 0},     // a column inserted at the end
      {{3, 4, 0, -1}, 3, 3, -3},   // deletion starting at the end of both
      {{0, 3, 0, -2}, 2, 3, -4},   // deletion past the last row
      {{0, 0, 1, -1}, 4, 3, -2},   // opposite signs
      {{-1, 0, 1, 0}, 4, 4, -3},   // negative start
      {{0, 5, 0, 1}, 5, 3, -3},    // start beyond the rows
      {{0, 1, 0, 1}, 4, 3, -5},    // counts differ from the master's
  };
  // Indexed by the negated error code, so the order matters: entry 3 belongs to -3. Entry 1, for
  // unreadable data, is not reached by the cases here but by the test with a junk sub file.
  const QString texts[] = {"", "\n\n无法读出该表的数据！", "\n\n行栏增减数目不合理，修改失败！",
                           "\n\n行、栏起始坐标不合理，修改失败！", "\n\n删除区域过大，修改失败！",
                           "\n\n该表和母表的栏、行数目不相等，修改失败！"};
  for (const Case& k : cases) {
    kvtest::MessageBoxRecorder boxes;
    if (k.error != 0) boxes.Queue(KVID_OK);
    TestStore doc;
    doc.m_qrData = Grid(k.rows, k.cols);
    doc.m_rowColChanges = {k.change};
    CKvqrData sub = Grid(4, 3, "s");
    EXPECT_EQ(doc.ApplyRowColChanges("L", &sub), k.error == 0) << k.change.nStartRow << k.error;
    if (k.error == 0) {
      EXPECT_TRUE(boxes.Calls().isEmpty());
      EXPECT_EQ(sub.m_arCell.size(), k.rows * k.cols);
    } else {
      ASSERT_EQ(boxes.Calls().size(), 1);
      EXPECT_EQ(boxes.Calls()[0].text, "L" + texts[-k.error]);
      // The mask keeps only the icon bits of the box type, so the buttons do not enter the
      // comparison.
      EXPECT_EQ(boxes.Calls()[0].type & 0xF0, unsigned(KVMB_ICONERROR));
    }
  }
  // A code beyond the table of texts gives an empty string.
  EXPECT_EQ(CKvqrDocStore::RowColErrorText(-6), QString());
}

// ---- The data file ----------------------------------------------------------------------

class QrDocStoreDb : public qrtest::ReportFile {
 protected:
  // Report 1 of 4 rows x 3 columns with sub tables "1".."5".
  void MakeReport() {
    CKvqrData master = Grid(4, 3);
    master.SaveAllToDb(1, QString(), false, &db);
    for (int s = 1; s <= 5; ++s) {
      CKvqrData sub = Grid(4, 3, QString::number(s));
      // The table name ends up in the sub table's catalogue row, and it differs per sub table so
      // that a mix-up between them would show.
      sub.m_sTableNa = QStringLiteral("月%1").arg(s);
      sub.SaveAllToDb(1, QString::number(s), false, &db);
    }
  }
  void Open(TestStore& doc, const QString& subNo = QString()) {
    doc.m_pDb = &db;
    doc.m_bDatabase = true;
    doc.m_nTableNo = 1;
    // An empty sub number opens the master itself; otherwise that sub table is opened together
    // with its master.
    doc.m_strSubNo = subNo;
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(doc.LoadFromDatabase());
  }
  // Two rows before row 3 and column 2 deleted, as the sheet records them.
  static void Edit(CKvqrDocStore& doc) {
    // The new Grid stands for the sheet after the edit. Its size must agree with the list below: 4
    // + 2 = 6 rows and 3 - 1 = 2 columns, or the sub tables refuse the changes with -5.
    doc.m_qrData = Grid(6, 2);
    // Starts count from 0, so row 3 is start 2 and column 2 is start 1. The changes apply in list
    // order, each to the result of the one before.
    doc.m_rowColChanges = {{0, 2, 0, 2}, {1, 0, -1, 0}};
    doc.m_nChanges[0] = 1;
  }
};

TEST_F(QrDocStoreDb, SaveCarriesRowsAndColumnsIntoEverySubTable) {
  MakeReport();
  kvtest::MessageBoxRecorder boxes;
  {
    TestStore doc;
    Open(doc);
    Edit(doc);
    ASSERT_TRUE(doc.SaveWithSubTables());
    EXPECT_TRUE(doc.m_rowColChanges.isEmpty());
    // A successful save clears both the change list and the count; otherwise the next save would
    // move the sub tables a second time.
    EXPECT_EQ(doc.m_nChanges[0], 0);
  }
  EXPECT_TRUE(boxes.Calls().isEmpty()) << boxes.Texts().join("|").toStdString();
  for (int s = 1; s <= 5; ++s) {
    CKvqrData sub;
    ASSERT_TRUE(sub.LoadFromDb(1, QString::number(s), false, &db));
    ASSERT_EQ(sub.m_nRowNum, 6);
    ASSERT_EQ(sub.m_nColNum, 2);
    const QString p = QString::number(s) + ":";
    EXPECT_EQ(SubValue(sub, 0, 0), p + "0,0");
    EXPECT_EQ(SubValue(sub, 0, 1), p + "0,2");  // column 2 gone
    EXPECT_EQ(SubValue(sub, 2, 0), "");          // inserted rows
    EXPECT_EQ(SubValue(sub, 3, 1), "");
    EXPECT_EQ(SubValue(sub, 4, 0), p + "2,0");   // moved down two rows
    EXPECT_EQ(SubValue(sub, 5, 1), p + "3,2");
    EXPECT_EQ(sub.m_sTableNa, QStringLiteral("月%1").arg(s));
  }
}

// A save whose rows or columns changed reads every sub table and writes it
// back in as many statements for twelve sub tables as for two: on a server
// a statement is a round trip (a file runs its statements inside the
// program and is not counted). What it stores is the same on both engines:
// every sub table's values moved with the rows and columns, its name and
// reporting number kept (the master's for one without a catalogue row).
TEST_F(QrDocStoreDb, ASaveSendsAsManyStatementsWhateverTheNumberOfSubTables) {
  // Saves a report with the given number of sub tables, checks what was stored and returns the
  // statements the save sent. Each call uses its own report number, so the runs do not share rows.
  auto save = [&](int no, int subs) {
    CKvqrData master = Grid(4, 3);
    master.m_srptNo = QStringLiteral("M");
    master.SaveAllToDb(no, QString(), false, &db);
    for (int s = 1; s <= subs; ++s) {
      CKvqrData sub = Grid(4, 3, QString::number(s));
      sub.m_sTableNa = QStringLiteral("月%1").arg(s);
      sub.m_srptNo = QStringLiteral("R%1").arg(s);
      sub.SaveAllToDb(no, QString::number(s), false, &db);
    }
    // Sub table 2 loses its catalogue row but keeps its values, so the save has to take its name
    // and reporting number from the master.
    db.Execute("Delete From qrInfo7 Where nNo=? And sSubNo='2'", QVariantList{no});
    TestStore doc;
    doc.m_pDb = &db;
    doc.m_bDatabase = true;
    doc.m_nTableNo = no;
    // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this lambda
    // returns a count.
    EXPECT_TRUE(doc.LoadFromDatabase());
    Edit(doc);
    int statements = 0;
    // The watcher covers the save alone. It holds a reference to the local counter, so it has to
    // be replaced before the lambda ends, and before the checks below send statements of their
    // own.
    KvWatchStatements(&db, {[&](const QString&) { ++statements; }, {}});
    EXPECT_TRUE(doc.SaveWithSubTables());
    KvWatchStatements(&db, {});

    QStringList names, expected;
    for (int s = 1; s <= subs; ++s) {
      CKvqrData sub;
      EXPECT_TRUE(sub.LoadFromDb(no, QString::number(s), false, &db));
      EXPECT_EQ(sub.m_nRowNum * sub.m_nColNum, 12);
      const QString p = QString::number(s) + ":";
      QStringList values;
      for (int i = 0; i < sub.m_arCell.size(); ++i) values << SubValue(sub, i / 2, i % 2);
      // Six rows of two cells: rows 0 and 1 without their middle column, two blank rows, then the
      // old rows 2 and 3.
      EXPECT_EQ(values, QStringList({p + "0,0", p + "0,2", p + "1,0", p + "1,2", "", "", "", "", p + "2,0", p + "2,2",
                                     p + "3,0", p + "3,2"}));
      names << QString::number(s);
    }
    // Sorted as text to match the Order By on the text column sSubNo, where "10" comes before "2".
    names.sort();  // "1", "10", "11", "12", "2", ...
    // Edit replaced the table by a Grid without a reporting number, so the last field is empty.
    // Sub table 2 still gets "M", the number stored before the edit.
    expected << "|表|";  // the edited master's
    for (const QString& n : names)
      expected << n + (n == "2" ? "|表|M" : "|月" + n + "|R" + n);
    KV_Dbset rs(0, 0, 3, &db);
    rs.m_sTextNames = {"sSubNo", "sNa", "srptNo"};
    rs.Open("Select sSubNo,sNa,srptNo From qrInfo7 Where nNo=? Order By sSubNo", {no});
    QStringList catalogue;
    for (; !rs.IsEOF(); rs.MoveNext()) catalogue << rs.m_sValues.join(u'|');
    EXPECT_EQ(catalogue, expected);
    return statements;
  };
  save(1, 2);  // the first learns the types of the statements' values
  const int two = save(2, 2);
  const int twelve = save(3, 12);
  if (db.IsOnServer()) {
    EXPECT_EQ(twelve, two);
  }
}

TEST_F(QrDocStoreDb, AnotherWindowOfTheReportStopsTheSave) {
  MakeReport();
  // This document has to stay alive during the save below, since its being open is what stops it.
  TestStore other;
  Open(other, "3");
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  //     请关闭下列已打开的报表后，
  TestStore doc;
  Open(doc);
  Edit(doc);
  EXPECT_FALSE(doc.SaveWithSubTables());
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("    请关闭下列已打开的报表后，\n才可以将当前的报表存盘！\n\n    (1)表/3"));
  // The changes stay in the list, so the save can be tried again once the other window is closed.
  EXPECT_EQ(doc.m_rowColChanges.size(), 2);
  CKvqrData stored;
  ASSERT_TRUE(stored.LoadFromDb(1, "3", false, &db));
  EXPECT_EQ(stored.m_nRowNum, 4);
  EXPECT_EQ(SubValue(stored, 2, 1), "3:2,1");
}

TEST_F(QrDocStoreDb, PasswordsAndTheReadOnlyFallback) {
  CKvqrData master = Grid(2, 2);
  master.m_sWritePsd = CKvqrData::MakeReportPassword("w");
  master.m_sReadPsd = CKvqrData::MakeReportPassword("r");
  master.SaveAllToDb(1, QString(), false, &db);
  struct Case {
    QList<bool> answers;
    int yesNo;  // answer to the read-only question; 0: not asked
    bool opens, readOnly;
  };
  // A correct modify password opens for editing and the read-only password is not asked. After a
  // cancel, Yes leads to the read-only password, and m_bReadOnly stays set even if that is
  // cancelled too. No ends the opening at once.
  const Case cases[] = {
      {{true}, 0, true, false},
      {{false, true}, KVID_YES, true, true},
      {{false, false}, KVID_YES, false, true},
      {{false}, KVID_NO, false, false},
  };
  for (const Case& k : cases) {
    kvtest::MessageBoxRecorder boxes;
    if (k.yesNo) boxes.Queue(k.yesNo);
    TestStore doc;
    doc.answers = k.answers;
    doc.m_pDb = &db;
    doc.m_bDatabase = true;
    doc.m_nTableNo = 1;
    EXPECT_EQ(doc.LoadFromDatabase(), k.opens);
    EXPECT_EQ(doc.m_bReadOnly, k.readOnly);
    EXPECT_EQ(boxes.Calls().size(), k.yesNo ? 1 : 0);
    if (k.yesNo) EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("你想以只读方式打开此报表吗？"));
  }
  // A report without its header row is refused in words.
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 打开文档失败。
  TestStore missing;
  missing.m_pDb = &db;
  missing.m_nTableNo = 9;
  EXPECT_FALSE(missing.LoadFromDatabase());
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("打开文档失败。")});
}

// A report with only a read-only password asks for it at every opening, for
// editing too, and a cancel opens nothing (no read-only question).
TEST_F(QrDocStoreDb, AReadOnlyPasswordAloneIsAskedAtEveryOpening) {
  CKvqrData master = Grid(2, 2);
  master.m_sReadPsd = CKvqrData::MakeReportPassword("r");
  master.SaveAllToDb(1, QString(), false, &db);
  for (const bool readOnly : {false, true}) {
    for (const bool answer : {true, false}) {
      kvtest::MessageBoxRecorder boxes;
      TestStore doc;
      doc.answers = {answer};
      doc.m_pDb = &db;
      doc.m_bDatabase = true;
      doc.m_nTableNo = 1;
      doc.m_bReadOnly = readOnly;
      EXPECT_EQ(doc.LoadFromDatabase(), answer) << readOnly;
      // Exactly one prompt, under the table's name, whichever way the report is opened.
      EXPECT_EQ(doc.asked, QStringList{QStringLiteral("表")}) << readOnly << answer;
      EXPECT_EQ(doc.m_bReadOnly, readOnly);
      EXPECT_TRUE(boxes.Calls().isEmpty());
    }
  }
}

// ---- Report files ----------------------------------------------------------------------

class QrDocStoreFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir = kvtest::NewTempDir("qrf"); }
  QString Save(const CKvqrData& t, const QString& rel) {
    const QString path = dir + "/" + rel;
    // Sub-table files live in a folder named after their master, so the folder may have to be made
    // first.
    QDir().mkpath(QFileInfo(path).path());
    CKvqrData copy = t;
    EXPECT_TRUE(copy.SaveFile(path));
    return path;
  }
  // A sub-table file of values "name:r,c".
  QString SaveSub(int rows, int cols, const QString& name, const QString& rel) {
    CKvqrData t = qrtest::MakeTable(rows, cols);
    // In a sub file the value is the whole cell. It moves to part 3 only when the file is loaded
    // together with its master.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) t.m_arCell[r * cols + c] = name + QStringLiteral(":%1,%2").arg(r).arg(c);
    return Save(t, rel);
  }
  QString dir;
};

TEST_F(QrDocStoreFiles, NamesThatCannotBeOpened) {
  kvtest::MessageBoxRecorder boxes;
  // Two answers, one for the invalid extension and one for the sub table whose master T.QJR does
  // not exist.
  boxes.Queue(KVID_OK, 2);  // …
  TestStore a;
  EXPECT_FALSE(a.LoadFromFiles(dir + "/x.TXT"));
  TestStore b;
  EXPECT_FALSE(b.LoadFromFiles(dir + "/T/x.QZN"));
  EXPECT_EQ(boxes.Texts(), QStringList({dir + "/x.TXT\n\n该文件名无效!", dir + "/T/x.QZN\n\n无母表文件!"}));
  TestStore fresh;
  // A master file that does not exist yet opens as a new document, with its variables already set
  // to module 3.
  EXPECT_TRUE(fresh.LoadFromFiles(dir + "/new.qjr"));
  EXPECT_FALSE(fresh.m_bSubTable);
  EXPECT_EQ(fresh.m_qrData.m_varTable.m_nModule, 3);
}

TEST_F(QrDocStoreFiles, SubTableOfOtherSizeAsksAndFillsWhatBothHave) {
  Save(Grid(32, 2), "t.qjr");  // the owner found without regard to case
  const QString sub = SaveSub(30, 2, "a", "T/a.QZN");
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_YES);
  TestStore doc;
  ASSERT_TRUE(doc.LoadFromFiles(sub));
  EXPECT_TRUE(doc.m_bSubTable);
  EXPECT_EQ(doc.m_nEditState, EDIT_SUB_TEXT);
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, dir + "/t.qjr:2栏,32行\n" + sub + ":2栏,30行\n\n该表和母表的栏、行数目不相等,打开吗?");
  // Row 29 is the last one both tables have. Rows 30 and 31 keep the master's text and get no sub
  // value.
  EXPECT_EQ(SubValue(doc.m_qrData, 29, 1), "a:29,1");
  EXPECT_EQ(SubValue(doc.m_qrData, 30, 0), "");
  EXPECT_EQ(GetDelimitedField(doc.m_qrData.m_arCell[31 * 2], 0, 1, 0), "31,0");

  boxes.Queue(KVID_NO);
  TestStore refused;
  EXPECT_FALSE(refused.LoadFromFiles(sub));
}

TEST_F(QrDocStoreFiles, ModifyPasswordCancelledDoesNotOpen) {
  CKvqrData t = Grid(1, 1);
  t.m_sWritePsd = CKvqrData::MakeReportPassword("w");
  const QString path = Save(t, "p.QJR");
  kvtest::MessageBoxRecorder boxes;
  TestStore doc;
  doc.answers = {false};
  EXPECT_FALSE(doc.LoadFromFiles(path));
  // For a file the prompt names the path, not the table.
  EXPECT_EQ(doc.asked, QStringList{path});
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

TEST_F(QrDocStoreFiles, AReadOnlyPasswordAloneIsAskedAtEveryOpening) {
  CKvqrData t = Grid(1, 1);
  t.m_sReadPsd = CKvqrData::MakeReportPassword("r");
  const QString path = Save(t, "r.QJR");
  // The folder r ties this sub table to r.QJR, so opening it asks for the master's password, under
  // the master's path.
  const QString sub = SaveSub(1, 1, "s", "r/s.QZN");
  for (const QString& opened : {path, sub}) {
    for (const bool readOnly : {false, true}) {
      for (const bool answer : {true, false}) {
        TestStore doc;
        doc.answers = {answer};
        doc.m_bReadOnly = readOnly;
        EXPECT_EQ(doc.LoadFromFiles(opened), answer) << opened.toStdString() << readOnly;
        EXPECT_EQ(doc.asked, QStringList{path});
      }
    }
  }
}

TEST_F(QrDocStoreFiles, SubTableDocumentWritesBothFiles) {
  const QString master = Save(Grid(2, 2), "m.QJR");
  const QString subPath = dir + "/m/s.QZN";
  QDir().mkpath(dir + "/m");
  TestStore doc;
  ASSERT_TRUE(doc.LoadFromFiles(subPath));  // no sub file yet
  // Index 3 in a table of two columns is row 1, column 1. Only part 3 is set, so the master's text
  // in the cell stays.
  doc.m_qrData.m_arCell[3] = CKvqrDocStore::SetStoredCellPart(doc.m_qrData.m_arCell[3], 3, "v");
  doc.m_nChanges[2] = 1;
  ASSERT_TRUE(doc.SaveToFiles());
  EXPECT_EQ(doc.m_nChanges[2], 0);
  EXPECT_EQ(doc.m_strPathName, subPath);

  CKvqrData subFile, masterFile;
  ASSERT_TRUE(subFile.LoadFile(subPath));
  // The sub file receives the bare values, and the master file below keeps its own text without
  // them.
  EXPECT_EQ(subFile.m_arCell, QStringList({"", "", "", "v"}));
  ASSERT_TRUE(masterFile.LoadFile(master));
  EXPECT_EQ(SubValue(masterFile, 1, 1), "");
  EXPECT_EQ(GetDelimitedField(masterFile.m_arCell[3], 0, 1, 0), "1,1");
  TestStore again;
  ASSERT_TRUE(again.LoadFromFiles(subPath));
  EXPECT_EQ(SubValue(again.m_qrData, 1, 1), "v");
}

TEST_F(QrDocStoreFiles, FailingWriteKeepsTheDocumentModified) {
  QFile blocker(dir + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 无效的文件名。
  TestStore doc;
  doc.m_qrData = Grid(1, 1);
  doc.m_strFilePath = dir + "/file/x.QJR";  // its folder is a file
  // A failed save must leave this count as it is; the check for 3 also catches one that was reset
  // to some other value.
  doc.m_nChanges[0] = 3;
  doc.m_rowColChanges = {{0, 0, 0, 1}};
  EXPECT_FALSE(doc.SaveToFiles());
  EXPECT_EQ(doc.m_nChanges[0], 3);
  EXPECT_EQ(doc.m_rowColChanges.size(), 1);
  EXPECT_FALSE(boxes.Calls().isEmpty());
}

TEST_F(QrDocStoreFiles, SaveCarriesChangesIntoSubFilesOrNothingAtAll) {
  // Sub tables are looked for both beside the master, under its name in any case, and at any depth
  // in the folder named after it.
  const QString master = Save(Grid(2, 2), "r.QJR");
  const QString beside = SaveSub(2, 2, "b", "R.qzn");
  const QString deep = SaveSub(2, 2, "d", "r/x/d.QZN");
  // With 3 rows, the inserted row would make 4 against the master's 3, which is error -5.
  const QString odd = SaveSub(3, 2, "o", "r/o.QZN");  // cannot take the change
  // The link leads back to the folder that holds r, so following it would reach the same files
  // again without end.
  QFile::link(dir, dir + "/r/loop");                // never followed

  TestStore doc;
  ASSERT_TRUE(doc.LoadFromFiles(master));
  doc.m_qrData = Grid(3, 2);
  doc.m_rowColChanges = {{0, 0, 0, 1}};
  doc.m_nChanges[0] = 1;
  {
    kvtest::MessageBoxRecorder boxes;
    boxes.Queue(KVID_OK);
    EXPECT_FALSE(doc.SaveWithSubTables());
    EXPECT_EQ(boxes.Texts(), QStringList{odd + "\n\n该表和母表的栏、行数目不相等，修改失败！"});
    EXPECT_EQ(doc.m_nChanges[0], 1);
    CKvqrData t;
    // One sub table that cannot take the change stops the whole save, so the sub files that could
    // take it and the master are still as they were on disk.
    ASSERT_TRUE(t.LoadFile(beside));
    EXPECT_EQ(t.m_nRowNum, 2);
    ASSERT_TRUE(t.LoadFile(master));
    EXPECT_EQ(t.m_nRowNum, 2);
  }
  ASSERT_TRUE(QFile::remove(odd));
  QFile bad(dir + "/r/x/bad.QZN");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("junk");
  bad.close();
  {
    kvtest::MessageBoxRecorder boxes;
    boxes.Queue(KVID_OK, 2);  // 打开文档失败。 and the file's own words
    EXPECT_FALSE(doc.SaveWithSubTables());
    ASSERT_FALSE(boxes.Calls().isEmpty());
    // The unreadable file is reported last, by its path and the text for error -1.
    EXPECT_EQ(boxes.Calls().last().text, dir + "/r/x/bad.QZN\n\n无法读出该表的数据！");
  }
  ASSERT_TRUE(QFile::remove(dir + "/r/x/bad.QZN"));
  kvtest::MessageBoxRecorder boxes;
  ASSERT_TRUE(doc.SaveWithSubTables());
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_TRUE(doc.m_rowColChanges.isEmpty());
  for (const auto& [path, name] : {std::pair{beside, QString("b")}, std::pair{deep, QString("d")}}) {
    CKvqrData t;
    ASSERT_TRUE(t.LoadFile(path));
    // The row inserted before row 0 is blank, and the two old rows follow it unchanged.
    EXPECT_EQ(t.m_arCell, QStringList({"", "", name + ":0,0", name + ":0,1", name + ":1,0", name + ":1,1"}));
  }
}

}  // namespace

// Reports in the yearly data file: the rows each part writes, reading them
// back, saving only what changed, and saves that fail leaving the stored
// report as it was.
#include <gtest/gtest.h>


#include <climits>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrdocstore.h"
#include "report/data/qrfixture.h"

namespace {

const QChar kSep(1);

class QrDb : public ::testing::Test {
 protected:
  void SetUp() override {
    path = kvtest::YearLocation(kvtest::NewTempDir(QStringLiteral("qrdb")), "2026.wtd");
    qrtest::CreateReportFile(&db, path);
  }

  // Every row of a query, its columns joined by "|".
  QStringList Rows(const QString& sql, const QVariantList& params = {}) {
    QStringList rows;
    CKvCursor st = db.PrepareQuery(sql, params);
    while (st.Next()) {
      QStringList cols;
      for (int i = 0; i < st.ColumnCount(); ++i) cols << st.Text(i);
      rows << cols.join(u'|');
    }
    return rows;
  }

  // Every stored row of report n (and of its variables), in a fixed order.
  QStringList AllRows(int n) {
    QStringList rows;
    for (const char* t : {"qrInfo", "qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4", "qrInfo5", "qrInfo6", "qrInfo7"}) {
      QStringList part = Rows(QStringLiteral("Select * From %1 Where nNo=?").arg(QString::fromLatin1(t)), {n});
      part.sort();
      for (const QString& r : std::as_const(part)) rows << QString::fromLatin1(t) + u':' + r;
    }
    rows << Rows(QStringLiteral("Select SVAR,SEXP,SNOTE,NTYPE From KVVAR Where nSoft=3 And nNo=? Order By SVAR"), {n});
    return rows;
  }

  // The writing statements on the report tables while `work` runs.
  template <typename Work>
  QStringList Writes(Work&& work) {
    QStringList writes;
    KvWatchStatements(&db, {[&](const QString& sql) {
                              const QString s = sql.trimmed().toUpper();
                              if (s.startsWith("INSERT") || s.startsWith("DELETE") || s.startsWith("UPDATE"))
                                writes << sql.simplified();
                            },
                            {}});
    work();
    KvWatchStatements(&db, {});
    return writes;
  }

  QString path;
  CKvDatabase db;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(QrDb, CountsAreStoredNegated) {
  CKvqrData t = qrtest::MakeTable(20, 8);
  t.m_sNa = QStringLiteral("收支表");
  t.SaveAllToDb(1, QString(), false, &db);
  EXPECT_EQ(Rows("Select nRowNum,nColNum,sNa,sCopyRight From qrInfo Where nNo=1"),
            QStringList{QStringLiteral("-20|-8|收支表|Kvqr-> 1.0")});
  CKvqrData back;
  ASSERT_TRUE(back.LoadFromDb(1, QString(), false, &db));
  EXPECT_EQ(back.m_nRowNum, 20);
  EXPECT_EQ(back.m_nColNum, 8);
  EXPECT_EQ(back.m_sTableNa, QStringLiteral("收支表"));
  // A positive count from an older file reads the same.
  db.Execute("Update qrInfo Set nRowNum=20,nColNum=8 Where nNo=1");
  ASSERT_TRUE(back.LoadFromDb(1, QString(), true, &db));
  EXPECT_EQ(back.m_nRowNum, 20);
  EXPECT_FALSE(back.LoadFromDb(2, QString(), false, &db));
  // A count no table can have is refused, not allocated.
  db.Execute("Update qrInfo Set nRowNum=-2000000000 Where nNo=1");
  EXPECT_THROW(back.LoadFromDb(1, QString(), false, &db), CKvRefusal);
}

TEST_F(QrDb, EmptyTextsAreStoredAsEmptyNeverNull) {
  CKvqrData t = qrtest::MakeTable(1, 1);  // no names, passwords or numbers
  t.m_arCell[0] = QStringLiteral("v");
  t.SaveToDb(nullptr, false, 3, QStringLiteral("1"), &db);
  t.m_arCell[0] += QString(QChar(1)) + QChar(1) + QChar(1) + QStringLiteral("s");
  t.WriteSubValues(3, QStringLiteral("1"), false, &db);
  for (const char* check : {"Select Count(*) From qrInfo Where sNa Is Null Or sWritePsd Is Null Or sReadPsd Is Null",
                            "Select Count(*) From qrInfo7 Where sSubNo Is Null Or sNa Is Null Or srptNo Is Null",
                            "Select Count(*) From qrInfo6 Where sSubNo Is Null"})
    EXPECT_EQ(QueryLong(&db, QString::fromLatin1(check)), 0) << check;
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From qrInfo7 Where nNo=3"), 2);
  EXPECT_EQ(QueryLong(&db, "Select Count(*) From qrInfo6 Where nNo=3"), 1);
}

TEST_F(QrDb, CellPartsAndApostrophes) {
  CKvqrData t = qrtest::MakeTable(1, 2);
  t.m_arCell[0] = QStringLiteral("a'b") + kSep + kSep + QStringLiteral("x");
  t.m_arCell[1] = QString(kSep) + kSep;  // every part empty
  t.SaveAllToDb(4, QString(), false, &db);
  EXPECT_EQ(Rows("Select sFlg,nx,ny,sValue From qrInfo5 Where nNo=4 Order By sFlg"),
            (QStringList{QStringLiteral("0|1|1|a\x0f" "b"), QStringLiteral("2|1|1|x")}));
  CKvqrData back;
  ASSERT_TRUE(back.LoadFromDb(4, QString(), false, &db));
  EXPECT_EQ(back.m_arCell, t.m_arCell);
  // A cell string without separators reads back with three parts.
  t.m_arCell[1] = QStringLiteral("only");
  t.SaveAllToDb(4, QString(), false, &db);
  ASSERT_TRUE(back.LoadFromDb(4, QString(), false, &db));
  EXPECT_EQ(back.m_arCell[1], QStringLiteral("only") + kSep + kSep);
}

TEST_F(QrDb, AttributesOnlyWhereTheyDifferFromTheirDefaults) {
  CKvqrData fresh;  // one node, colour (0xC0C0C0, 0xC0C0C0)
  fresh.SaveAllToDb(5, QString(), false, &db);
  EXPECT_EQ(Rows("Select sFlg,nx,ny,sValue From qrInfo4 Where nNo=5"),
            QStringList{QStringLiteral("1|1|1|12632256 12632256")});

  CKvqrData t = qrtest::MakeTable(2, 2);
  t.m_arBkColor[3] = 0xFF;
  t.m_arAlign[1] = {6, 4};
  t.m_arNumFormat[0] = {-1, 2};
  t.m_arLineStyle[8] = {2, 0};
  t.SaveAllToDb(6, QString(), false, &db);
  EXPECT_EQ(Rows("Select sFlg,nx,ny,sValue From qrInfo4 Where nNo=6 Order By sFlg,nx,ny"),
            (QStringList{"0|3|3|2 0", "2|2|2|255", "3|2|1|6 4", "6|1|1|-1 2"}));
  CKvqrData back;
  ASSERT_TRUE(back.LoadFromDb(6, QString(), false, &db));
  EXPECT_TRUE(back.IsAttributesEqual(&t));
  EXPECT_TRUE(back.IsSizesEqual(&t));

  // Rows outside the table are skipped on reading.
  for (const char* row : {"(6,'2',3,1,'1')", "(6,'2',0,5,'1')", "(6,'0',4,1,'3 3')", "(6,'0',3,4,'3 3')",
                          "(6,'9',1,1,'1 1')", "(6,'3',1,3,'1 1')", "(6,'0',3,2,'3 3')"})
    db.Execute(QStringLiteral("Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values") + QString::fromLatin1(row));
  for (const char* row : {"(6,'0',3,1,'x')", "(6,'0',1,9,'y')", "(6,'3',1,1,'z')", "(6,'0',0,2,'w')"})
    db.Execute(QStringLiteral("Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values") + QString::fromLatin1(row));
  for (const char* row : {"(6,'1',3,1)", "(6,'0',0,1)", "(6,'0',3,1)"})
    db.Execute(QStringLiteral("Insert Into qrInfo3(nNo,sFlg,nxy,nValue) Values") + QString::fromLatin1(row));
  ASSERT_TRUE(back.LoadFromDb(6, QString(), false, &db));
  EXPECT_EQ(back.m_arLineStyle[1 * 3 + 2], (KvqrPair{3, 3}));  // node (2, 1): the right edge
  back.m_arLineStyle[5] = {1, 1};
  EXPECT_TRUE(back.IsAttributesEqual(&t));
  EXPECT_EQ(back.m_arCell, QStringList(4, QString(kSep) + kSep));
  EXPECT_TRUE(back.IsSizesEqual(&t));
}

TEST_F(QrDb, SummaryProgramInPiecesKeepsItsBlanks) {
  CKvqrData t = qrtest::MakeTable(1, 1);
  t.m_sSumProgram = QString(57, u'p') + QStringLiteral("   ");
  t.SaveAllToDb(7, QString(), false, &db);
  const QString tail = QStringLiteral(" \x0f");
  EXPECT_EQ(Rows("Select nx,ny,sValue From qrInfo4 Where nNo=7 And sFlg='7' Order By ny"),
            (QStringList{"0|0|" + QString(27, u'p') + tail, "0|1|" + QString(27, u'p') + tail,
                         "0|2|ppp   " + tail}));
  // A two-byte character on the edge makes a piece of 28 bytes.
  CKvqrData back;
  ASSERT_TRUE(back.LoadFromDb(7, QString(), false, &db));
  EXPECT_EQ(back.m_sSumProgram, t.m_sSumProgram);
  t.m_sSumProgram = QString(26, u'a') + QStringLiteral("汇总") + QStringLiteral(" x ");
  t.SaveAllToDb(7, QString(), false, &db);
  EXPECT_EQ(Rows("Select sValue From qrInfo4 Where nNo=7 And sFlg='7' Order By ny"),
            (QStringList{QString(26, u'a') + QStringLiteral("汇") + tail, QStringLiteral("总 x ") + tail}));
  ASSERT_TRUE(back.LoadFromDb(7, QString(), false, &db));
  EXPECT_EQ(back.m_sSumProgram, t.m_sSumProgram);
}

TEST_F(QrDb, LayoutBreaksAndLandscapePaper) {
  CKvqrData t = qrtest::MakeTable(3, 3);
  t.m_nPrintFlags = 3;
  t.m_sizePaper = {2970, 2100};
  t.m_rectBound = {10, 20, 30, 40};
  t.m_nZoom = 150;
  t.m_nPrintZoom = 85;
  t.m_arColBreaks = {1};
  t.m_arRowBreaks = {0, 2};
  t.m_nCurCol = 2;
  t.m_arSelAreas = {KvqrRect{0, 0, 1, 1}};
  t.SaveAllToDb(8, QString(), false, &db);
  EXPECT_EQ(Rows("Select rectBound,rectStatic,sizePaper,bIsRowFirst,nScrFact,nLpFact From qrInfo1 Where nNo=8"),
            QStringList{"10 20 30 40|1 2 1 1|2100 2970|3|150|85"});
  CKvqrData back;
  back.m_nCurCol = 9;
  back.m_arSelAreas = {KvqrRect{1, 1, 1, 1}};
  ASSERT_TRUE(back.LoadFromDb(8, QString(), false, &db));
  EXPECT_TRUE(back.IsLayoutEqual(&t));
  EXPECT_TRUE(back.IsBreaksEqual(&t));
  EXPECT_EQ(back.m_sizePaper, (KvqrSize{2970, 2100}));
  EXPECT_EQ(back.m_nCurCol, 0);
  EXPECT_TRUE(back.m_arSelAreas.isEmpty());
}

// A part read from a row is one part, whatever it holds: a separator inside
// it never shifts the parts after it, and every part (the formulas and the
// sub table's values as much as the master text) loses the codes cut off or
// stray in it. Saved again, nothing that was read is lost.
TEST_F(QrDb, EveryStoredPartIsOnePartWithoutCutCodes) {
  const QChar esc(27);
  const struct {
    const char* what;
    QString parts[3];  // qrInfo5 parts 0 to 2
    QString value;     // qrInfo6
    QString cell;      // the loaded sub table's cell string
  } cases[] = {
      {"separator in the master text", {"a" + QString(kSep) + "b", "=f", "g>0"}, "", "ab" + QString(kSep) + "=f" + kSep + "g>0" + kSep},
      {"separator in a formula and a value", {"a", "=f" + QString(kSep) + "1", "g"}, "v" + QString(kSep) + "w",
       "a" + QString(kSep) + "=f1" + kSep + "g" + kSep + "vw"},
      {"ESC before a character that starts no code", {"a", QString("=a") + esc + "中b", QString("x") + esc + "z"},
       QString("a") + esc + "中b", "a" + QString(kSep) + "=a中b" + kSep + "xz" + kSep + "a中b"},
      {"ESC before the separator", {QString("a") + esc + kSep + "b", "", ""}, "", "ab" + QString(kSep) + kSep + kSep},
      {"a lone ESC at the end of each part", {QString("a") + esc, QString("=f") + esc, QString("g") + esc},
       QString("v") + esc, "a" + QString(kSep) + "=f" + kSep + "g" + kSep + "v"},
      {"an O code without its FS", {QString("a") + esc + "O黑体", "", ""}, QString(esc) + "P12",
       "aO黑体" + QString(kSep) + kSep + kSep + "P12"},
      {"whole codes stay", {QString(esc) + "G粗" + esc + "P20\x1c" + "x", "", ""}, "",
       QString(esc) + "G粗" + esc + "P20\x1c" + "x" + kSep + kSep + kSep},
  };
  CKvqrData t = qrtest::MakeTable(1, 1);
  t.m_sNa = QStringLiteral("表");
  t.SaveToDb(nullptr, false, 30, QStringLiteral("1"), &db);
  for (const auto& c : cases) {
    CKvTransaction trans(&db);  // rolled back: each case alone
    for (int p = 0; p < 3; ++p)
      if (!c.parts[p].isEmpty())
        db.Execute("Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values(30,?,1,1,?)", {QString::number(p), c.parts[p]});
    if (!c.value.isEmpty()) db.Execute("Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(30,'1',1,1,?)", {c.value});
    CKvqrData back;
    ASSERT_TRUE(back.LoadFromDb(30, QStringLiteral("1"), false, &db)) << c.what;
    EXPECT_EQ(back.m_arCell[0], c.cell) << c.what;
    const QString value = c.cell.section(kSep, 3);
    CKvqrData values;
    ASSERT_TRUE(values.LoadFromDb(30, QStringLiteral("1"), true, &db)) << c.what;
    EXPECT_EQ(values.m_arCell[0], value) << c.what;
    ASSERT_TRUE(values.LoadByReportPath(QStringLiteral("30/1"), &db)) << c.what;
    EXPECT_EQ(values.m_arCell[0], value) << c.what;
    // What was read saves whole and reads back the same.
    back.SaveToDb(nullptr, false, 30, QStringLiteral("1"), &db);
    CKvqrData again;
    ASSERT_TRUE(again.LoadFromDb(30, QStringLiteral("1"), false, &db)) << c.what;
    EXPECT_EQ(again.m_arCell, back.m_arCell) << c.what;
  }
}

// The header's writer refuses the counts the open refuses, before writing
// anything; a count is never negated where it has no negative.
TEST_F(QrDb, HeaderWriterRefusesCountsTheOpenRefuses) {
  CKvqrData t = qrtest::MakeTable(2, 2);
  t.m_sNa = QStringLiteral("原表");
  t.SaveAllToDb(31, QString(), false, &db);
  const QStringList stored = AllRows(31);
  const struct {
    int rows, cols;
  } refused[] = {{CKvqrData::kMaxRows + 1, 2}, {2, CKvqrData::kMaxCols + 1}, {-1, 2}, {2, -1}, {INT_MIN, 2},
                 {2, INT_MIN}, {INT_MAX, INT_MAX}};
  for (const auto& c : refused) {
    CKvqrData head;
    ASSERT_TRUE(head.LoadFromDb(31, QString(), true, &db));
    head.m_nRowNum = c.rows;
    head.m_nColNum = c.cols;
    EXPECT_THROW(head.WriteHeaderToDb(31, &db), CKvRefusal) << c.rows << " x " << c.cols;
    EXPECT_EQ(AllRows(31), stored) << c.rows << " x " << c.cols;
  }
  // The largest table there is writes and opens.
  CKvqrData head;
  ASSERT_TRUE(head.LoadFromDb(31, QString(), true, &db));
  head.m_nRowNum = CKvqrData::kMaxRows;
  head.m_nColNum = CKvqrData::kMaxCols;
  head.WriteHeaderToDb(31, &db);
  EXPECT_EQ(Rows("Select nRowNum,nColNum From qrInfo Where nNo=31"), QStringList{"-900|-60"});
  CKvqrData back;
  ASSERT_TRUE(back.LoadFromDb(31, QString(), false, &db));
  EXPECT_EQ(back.m_nRowNum, CKvqrData::kMaxRows);
  EXPECT_EQ(back.m_nColNum, CKvqrData::kMaxCols);
  // The smallest int stored as a count is refused at the open.
  db.Execute(QStringLiteral("Update qrInfo Set nRowNum=? Where nNo=31"), QVariantList{INT_MIN});
  EXPECT_THROW(back.LoadFromDb(31, QString(), false, &db), CKvRefusal);
}

TEST_F(QrDb, SubTablesAndReportPaths) {
  CKvqrData t = qrtest::MakeTable(1, 2);
  t.m_sNa = QStringLiteral("主表");
  t.m_srptNo = QStringLiteral("M-1");
  t.m_arCell = {QStringLiteral("标题") + kSep + QStringLiteral("f()") + kSep, QString(kSep) + kSep};
  t.SaveToDb(nullptr, false, 9, QString(), &db);

  // A sub table: its values after the third separator, its own name.
  CKvqrData sub;
  ASSERT_TRUE(sub.LoadFromDb(9, QString(), false, &db));
  EXPECT_EQ(sub.m_srptNo, QStringLiteral("M-1"));
  sub.m_sTableNa = QStringLiteral("分表一");
  sub.m_srptNo = QStringLiteral("S-1");
  sub.m_arCell[1] += kSep + QStringLiteral("42");
  sub.SaveToDb(nullptr, false, 9, QStringLiteral("1/2"), &db);
  EXPECT_EQ(Rows("Select sSubNo,nx,ny,sValue From qrInfo6 Where nNo=9"), QStringList{"1\\2|2|1|42"});
  EXPECT_EQ(Rows("Select sSubNo,sNa,srptNo From qrInfo7 Where nNo=9 Order By sSubNo"),
            (QStringList{QStringLiteral("|主表|M-1"), QStringLiteral("1\\2|分表一|S-1")}));

  CKvqrData back;
  ASSERT_TRUE(back.LoadFromDb(9, QStringLiteral("1\\2"), false, &db));
  EXPECT_EQ(back.m_arCell[1], QString(kSep) + kSep + kSep + QStringLiteral("42"));
  EXPECT_EQ(back.m_sTableNa, QStringLiteral("分表一"));
  EXPECT_EQ(back.m_srptNo, QStringLiteral("S-1"));
  CKvqrData values;
  ASSERT_TRUE(values.LoadFromDb(9, QStringLiteral("1/2"), true, &db));
  EXPECT_EQ(values.m_arCell, (QStringList{QString(), QStringLiteral("42")}));

  // By report path: in this file, or in a data file named in the path.
  CKvqrData ref;
  ASSERT_TRUE(ref.LoadByReportPath(QStringLiteral("9/1/2"), &db));
  EXPECT_EQ(ref.m_arCell, (QStringList{QString(), QStringLiteral("42")}));
  ASSERT_TRUE(ref.LoadByReportPath(path + QStringLiteral("/9"), nullptr));
  EXPECT_EQ(ref.m_arCell, (QStringList{QString(), QString()}));  // a master reads as empty cells
  EXPECT_FALSE(ref.LoadByReportPath(QStringLiteral("8"), &db));      // no such report
  EXPECT_FALSE(ref.LoadByReportPath(QStringLiteral("9/7"), &db));    // no such sub table
  EXPECT_FALSE(ref.LoadByReportPath(QStringLiteral("9"), nullptr));  // no database
  EXPECT_FALSE(ref.LoadByReportPath(QStringLiteral("/nowhere/2020.wtd/9"), nullptr));
  EXPECT_FALSE(ref.LoadByReportPath(QStringLiteral("a.QJR"), &db));
}

// A table read with its header only (a rename, a copy of values) is
// written part by part without the parts it never read.
TEST_F(QrDb, PartWritersNeedOnlyTheirParts) {
  CKvqrData t = qrtest::MakeTable(2, 2);
  t.m_sNa = QStringLiteral("旧名");
  t.m_arCell[3] = QString(QChar(1)) + QChar(1) + QChar(1) + QStringLiteral("7");
  t.SaveToDb(nullptr, false, 15, QStringLiteral("1"), &db);
  CKvqrData head;
  ASSERT_TRUE(head.LoadFromDb(15, QStringLiteral("1"), true, &db));
  EXPECT_EQ(head.m_arCell, (QStringList{QString(), QString(), QString(), QStringLiteral("7")}));
  head.m_sNa = QStringLiteral("新名");
  head.WriteHeaderToDb(15, &db);
  head.WriteSubValues(15, QStringLiteral("2"), true, &db);
  EXPECT_EQ(QueryText(&db, "Select sNa From qrInfo Where nNo=15"), QStringLiteral("新名"));
  EXPECT_EQ(Rows("Select sSubNo,nx,ny,sValue From qrInfo6 Where nNo=15 Order By sSubNo"),
            (QStringList{"1|2|2|7", "2|2|2|7"}));
  head.m_sNa = QString(61, u'n');
  EXPECT_THROW(head.WriteHeaderToDb(15, &db), CKvRefusal);
  EXPECT_THROW(head.WriteTableNameToDb(15, QString(), &db), CKvRefusal);
  EXPECT_EQ(QueryText(&db, "Select sNa From qrInfo7 Where nNo=15 And sSubNo=''"), QStringLiteral("新名"));
}

TEST_F(QrDb, SavingOnlyWhatChanged) {
  CKvqrData t = qrtest::MakeTable(3, 3);
  t.m_sNa = QStringLiteral("表");
  t.m_arCell[4] = QStringLiteral("x") + kSep + QStringLiteral("y") + kSep;
  t.SaveToDb(nullptr, false, 10, QString(), &db);
  CKvqrData saved;
  ASSERT_TRUE(saved.LoadFromDb(10, QString(), false, &db));
  CKvqrData doc(saved);
  doc.m_varTable = saved.m_varTable;

  // An unchanged master writes nothing.
  EXPECT_EQ(Writes([&] { doc.SaveToDb(&saved, true, 10, QString(), &db); }), QStringList());
  // A sub table saved for the first time writes its catalogue row; saved
  // again unchanged, nothing.
  const QStringList subWrites = Writes([&] { doc.SaveToDb(&saved, true, 10, QStringLiteral("3"), &db); });
  for (const QString& w : subWrites) EXPECT_TRUE(w.contains("qrInfo7")) << w.toStdString();
  EXPECT_FALSE(subWrites.isEmpty());
  EXPECT_EQ(Writes([&] { doc.SaveToDb(&saved, true, 10, QStringLiteral("3"), &db); }), QStringList());

  // One cell: only its parts; one colour: only its node.
  const QStringList before = AllRows(10);
  doc.m_arCell[4] = QStringLiteral("x") + kSep + QStringLiteral("z") + kSep + QStringLiteral("w");
  doc.m_arBkColor[0] = 0x00FF00;
  const QStringList oneCell = Writes([&] { doc.SaveToDb(&saved, true, 10, QString(), &db); });
  for (const QString& w : oneCell) EXPECT_TRUE(w.contains("qrInfo5") || w.contains("qrInfo4")) << w.toStdString();
  EXPECT_LE(oneCell.size(), 6);
  // The same rows as a full save.
  const QStringList incremental = AllRows(10);
  EXPECT_NE(incremental, before);
  doc.SaveAllToDb(10, QString(), false, &db);
  EXPECT_EQ(AllRows(10), incremental);
}

// Two copies of one report read at the same time (two windows, or two
// programs on one file), saved one after the other: in the master's parts
// as in a sub table's values, each save writes only the cells its copy
// changed, and a cell both changed is not written over by the later save.
TEST_F(QrDb, TwoCopiesOfOneReportKeepEachOthersCells) {
  const struct {
    const char* what;
    QString subNo;
    int part;
  } cases[] = {
      {"master texts", QString(), 0},
      {"fetch formulas", QString(), 1},
      {"a sub table's values", QStringLiteral("2"), 3},
  };
  const qsizetype c4 = 3 * 5 + 2, d6 = 5 * 5 + 3, d2 = 1 * 5 + 3;  // a 6 x 5 table
  int no = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++no;
    CKvqrData t = qrtest::MakeTable(6, 5);
    t.m_sNa = t.m_sTableNa = QStringLiteral("金额表");
    for (qsizetype i = 0; i < t.m_arCell.size(); ++i)
      t.m_arCell[i] = CKvqrDocStore::SetStoredCellPart(QString(), c.part, QStringLiteral("v%1").arg(i));
    t.SaveAllToDb(no, QString(), false, &db);
    if (!c.subNo.isEmpty()) t.SaveAllToDb(no, c.subNo, false, &db);
    auto read = [&] {
      CKvqrData r;
      EXPECT_TRUE(r.LoadFromDb(no, c.subNo, false, &db));
      return r;
    };
    auto set = [&](CKvqrData& d, qsizetype cell, const QString& text) {
      d.m_arCell[cell] = CKvqrDocStore::SetStoredCellPart(d.m_arCell[cell], c.part, text);
    };
    auto stored = [&](qsizetype cell) { return read().m_arCell[cell].split(QChar(1)).value(c.part); };

    // A in C4 and B in D6: both stay.
    const CKvqrData base = read();
    CKvqrData a = base, b = base;
    set(a, c4, "SA4");
    set(b, d6, "SB6");
    a.SaveToDb(&base, true, no, c.subNo, &db);
    b.SaveToDb(&base, true, no, c.subNo, &db);
    EXPECT_EQ(stored(c4), "SA4");
    EXPECT_EQ(stored(d6), "SB6");
    // A again in D2; B, unchanged since its save, writes nothing.
    const CKvqrData aSaved = a, bSaved = b;
    set(a, d2, "SA2");
    a.SaveToDb(&aSaved, true, no, c.subNo, &db);
    EXPECT_EQ(Writes([&] { b.SaveToDb(&bSaved, true, no, c.subNo, &db); }), QStringList());
    EXPECT_EQ(stored(d2), "SA2");
    EXPECT_EQ(stored(c4), "SA4");

    // Both in C4: the later save writes nothing and names the cell with the
    // text stored meanwhile; the same text typed in both is no conflict.
    const CKvqrData again = read();
    CKvqrData x = again, y = again;
    set(x, c4, "X");
    set(y, c4, "Y");
    set(y, d6, "SB6 too");
    x.SaveToDb(&again, true, no, c.subNo, &db);
    const QStringList before = AllRows(no);
    try {
      y.SaveToDb(&again, true, no, c.subNo, &db);
      ADD_FAILURE() << "the later save went through";
    } catch (const CKvqrStoredConflict& conflict) {
      EXPECT_EQ(conflict.Cells(), (QList<KvqrStoredCell>{{c4, c.part, QStringLiteral("X")}}));
      EXPECT_TRUE(conflict.Message().contains(c.part == 1 ? QStringLiteral("C4（取数公式）") : QStringLiteral("C4")))
          << conflict.Message().toStdString();
    }
    EXPECT_EQ(AllRows(no), before);
    // Its copy told what is stored now, the save writes over it.
    CKvqrData told = again;
    set(told, c4, "X");
    y.SaveToDb(&told, true, no, c.subNo, &db);
    EXPECT_EQ(stored(c4), "Y");
    EXPECT_EQ(stored(d6), "SB6 too");
    CKvqrData same = again;
    set(same, c4, "Y");
    EXPECT_NO_THROW(same.SaveToDb(&again, true, no, c.subNo, &db));
  }
}

// A save prepares the same statements whether it changed one cell or a
// hundred: the stored texts are read once, the changed ones written through
// one statement each for deleting and inserting, so that a save on a
// server is not a round trip per cell.
TEST_F(QrDb, ASavePreparesTheSameStatementsWhateverTheNumberOfCells) {
  for (const QString& subNo : {QString(), QStringLiteral("1")}) {
    SCOPED_TRACE(subNo.toStdString());
    CKvqrData t = qrtest::MakeTable(20, 10);
    t.SaveAllToDb(50, QString(), false, &db);
    if (!subNo.isEmpty()) t.SaveAllToDb(50, subNo, false, &db);
    auto prepared = [&](int cells) {
      CKvqrData saved;
      EXPECT_TRUE(saved.LoadFromDb(50, subNo, false, &db));
      CKvqrData d = saved;
      d.m_varTable = saved.m_varTable;
      for (int i = 0; i < cells; ++i)
        d.m_arCell[i] = CKvqrDocStore::SetStoredCellPart(d.m_arCell[i], subNo.isEmpty() ? 0 : 3,
                                                          QStringLiteral("n%1-%2").arg(i).arg(cells));
      d.m_arBkColor[cells] = 0x00FF00 + cells;
      int asked = 0;  // the engine asks for every table and column a statement uses while preparing it
      KvWatchStatements(&db, {{}, [&] {
                                ++asked;
                                return false;
                              }});
      d.SaveToDb(&saved, true, 50, subNo, &db);
      KvWatchStatements(&db, {});
      return asked;
    };
    const int one = prepared(1);
    EXPECT_GT(one, 0);
    EXPECT_EQ(prepared(100), one);
  }
}

TEST_F(QrDb, FailingSaveLeavesTheStoredReport) {
  CKvqrData t = qrtest::MakeTable(2, 2);
  t.m_sNa = QStringLiteral("原表");
  t.m_arCell[0] = QStringLiteral("old");
  t.SaveAllToDb(11, QString(), false, &db);
  const QStringList before = AllRows(11);

  const struct {
    const char* what;
    std::function<void(CKvqrData&)> spoil;
  } cases[] = {
      {"a long cell part", [](CKvqrData& d) { d.m_arCell[3] = QStringLiteral("a") + kSep + QString(126, QChar(0x4E2D)); }},
      {"a long name", [](CKvqrData& d) { d.m_sNa = QString(31, QChar(0x4E2D)); }},
      {"a long reporting number", [](CKvqrData& d) { d.m_srptNo = QString(21, u'9'); }},
      {"margins that do not fit", [](CKvqrData& d) { d.m_rectBound = {-2000000000, -2000000000, -2000000000, 1}; }},
      {"a long variable", [](CKvqrData& d) { d.m_varTable.Add(CKvFormulaVar("#toolongname", "1", 4, "")); }},
      {"arrays that disagree", [](CKvqrData& d) { d.m_arAlign.removeLast(); }},
  };
  for (const auto& c : cases) {
    CKvqrData d = t;
    d.m_arCell[0] = QStringLiteral("new");
    c.spoil(d);
    EXPECT_THROW(d.SaveToDb(&t, true, 11, QString(), &db), CKvRefusal) << c.what;
    EXPECT_THROW(d.SaveAllToDb(11, QString(), false, &db), CKvRefusal) << c.what;
    EXPECT_EQ(AllRows(11), before) << c.what;
  }
  // An engine failure inside the save rolls the whole save back too: here
  // at its last step, after the cells and the sub table's values.
  CKvqrData d = t;
  d.m_arCell[0] = QStringLiteral("new");
  d.m_arCell[1] = QStringLiteral("new too");
  d.m_arCell[2] = QString(QChar(1)) + QChar(1) + QChar(1) + QStringLiteral("value");
  db.Execute("Drop Table qrInfo7");
  EXPECT_THROW(d.SaveToDb(&t, true, 11, QStringLiteral("1"), &db), CKvDbException);
  EXPECT_EQ(Rows("Select sFlg,nx,ny,sValue From qrInfo5 Where nNo=11"), QStringList{"0|1|1|old"});
  EXPECT_EQ(Rows("Select sValue From qrInfo6 Where nNo=11"), QStringList());
}

// Saving a report whole sends as many statements for 150 x 40 cells as
// for 10 x 6: on a server its rows go many at once, never one statement a
// row (a file runs its statements inside the program and is not counted).
TEST_F(QrDb, ASaveSendsAsManyStatementsWhateverTheNumberOfRows) {
  if (!db.IsOnServer()) GTEST_SKIP() << "statements sent to a server only";
  auto sent = [&](int rows, int cols) {
    CKvqrData t = qrtest::MakeTable(rows, cols);
    t.m_sNa = QStringLiteral("表");
    for (qsizetype i = 0; i < t.m_arCell.size(); ++i) {
      t.m_arCell[i] = QStringLiteral("收入%1").arg(i) + QChar(1) + QStringLiteral("=A%1").arg(i) + QChar(1);
      t.m_arBkColor[i] = 0xC0FFFF;
      t.m_arAlign[i] = {1, 2};
    }
    for (KvqrColorPair& p : t.m_arLineColor) p = {0xC0C0C0, 0xC0C0C0};
    int statements = 0;
    KvWatchStatements(&db, {[&](const QString&) { ++statements; }, {}});
    t.SaveToDb(nullptr, false, 60, QStringLiteral("1"), &db);
    KvWatchStatements(&db, {});
    CKvqrData back;
    EXPECT_TRUE(back.LoadFromDb(60, QStringLiteral("1"), false, &db));
    EXPECT_EQ(back.m_arCell.size(), t.m_arCell.size());
    EXPECT_EQ(back.m_arCell.value(t.m_arCell.size() - 1), t.m_arCell.last() + QChar(1));
    EXPECT_EQ(back.m_arLineColor, t.m_arLineColor);
    return statements;
  };
  sent(10, 6);  // the first learns the types of the statements' values
  const int small = sent(10, 6);
  EXPECT_EQ(sent(150, 40), small);

  // A save of what changed against the stored copy: as many statements for
  // one changed cell as for every cell and attribute of the table changed.
  CKvqrData saved;
  ASSERT_TRUE(saved.LoadFromDb(60, QStringLiteral("1"), false, &db));
  int round = 0;
  auto changed = [&](int cells) {
    CKvqrData d = saved;
    ++round;
    for (int i = 0; i < cells; ++i) {
      d.m_arCell[i] = QStringLiteral("改%1-%2").arg(i).arg(round) + QChar(1) + QStringLiteral("=B%1").arg(i) +
                      QChar(1) + QChar(1) + QStringLiteral("%1").arg(round);
      d.m_arAlign[i] = {round % 3, 0};
    }
    int statements = 0;
    KvWatchStatements(&db, {[&](const QString&) { ++statements; }, {}});
    d.SaveToDb(&saved, true, 60, QStringLiteral("1"), &db);
    KvWatchStatements(&db, {});
    saved = d;
    return statements;
  };
  changed(1);
  const int one = changed(1);
  EXPECT_EQ(changed(1500), one);
  CKvqrData back;
  ASSERT_TRUE(back.LoadFromDb(60, QStringLiteral("1"), false, &db));
  EXPECT_EQ(back.m_arCell, saved.m_arCell);
  EXPECT_EQ(back.m_arAlign, saved.m_arAlign);
}

// A row the engine refuses inside a save (here a text a unique index of
// the year already holds) fails the save in the engine's words and leaves
// the stored report as it was, though on a server the rows go many at once
// and the refusal comes to light only when they are sent.
TEST_F(QrDb, ARowTheEngineRefusesFailsTheSaveAndLeavesTheStoredReport) {
  CKvqrData t = qrtest::MakeTable(30, 10);
  t.m_sNa = QStringLiteral("原表");
  for (qsizetype i = 0; i < t.m_arCell.size(); ++i) t.m_arCell[i] = QStringLiteral("旧%1").arg(i);
  t.SaveAllToDb(12, QString(), false, &db);
  const QStringList before = AllRows(12);
  db.Execute("Create Unique Index qrInfo5Value On qrInfo5(sValue)");
  CKvqrData d = t;
  for (qsizetype i = 0; i < d.m_arCell.size(); ++i) d.m_arCell[i] = QStringLiteral("新%1").arg(i);
  d.m_arCell[250] = d.m_arCell[7];  // the same text twice: the second is refused
  EXPECT_THROW(d.SaveToDb(&t, true, 12, QString(), &db), CKvDbException);
  EXPECT_EQ(AllRows(12), before);
  EXPECT_THROW(d.SaveAllToDb(12, QString(), false, &db), CKvDbException);
  EXPECT_EQ(AllRows(12), before);
  // Without the twin the save goes through.
  d.m_arCell[250] = QStringLiteral("新250");
  d.SaveToDb(&t, true, 12, QString(), &db);
  CKvqrData back;
  ASSERT_TRUE(back.LoadFromDb(12, QString(), false, &db));
  EXPECT_EQ(back.m_arCell[250], QStringLiteral("新250") + QChar(1) + QChar(1));
}

TEST_F(QrDb, MasterReportingNumberSurvivesASubTableSave) {
  CKvqrData t = qrtest::MakeTable(1, 1);
  t.m_sNa = QStringLiteral("主");
  t.m_srptNo = QStringLiteral("主-01");
  t.SaveAllToDb(12, QString(), false, &db);
  CKvqrData sub = t;
  sub.m_sTableNa = QStringLiteral("分");
  sub.m_srptNo = QStringLiteral("分-01");
  sub.m_sNa = QStringLiteral("主改");
  sub.SaveToDb(&t, true, 12, QStringLiteral("1"), &db);
  EXPECT_EQ(Rows("Select sSubNo,sNa,srptNo From qrInfo7 Where nNo=12 Order By sSubNo"),
            (QStringList{QStringLiteral("|主改|主-01"), QStringLiteral("1|分|分-01")}));
}

TEST_F(QrDb, ClearPasswordsAreHashedAtTheNextSave) {
  CKvqrData t = qrtest::MakeTable(1, 1);
  t.SaveAllToDb(13, QString(), false, &db);
  db.Execute("Update qrInfo Set sWritePsd='abc',sReadPsd='' Where nNo=13");  // an older file
  CKvqrData saved;
  ASSERT_TRUE(saved.LoadFromDb(13, QString(), false, &db));
  EXPECT_TRUE(CKvqrData::CheckReportPassword(saved.m_sWritePsd, QStringLiteral("abc")));
  CKvqrData doc(saved);
  doc.m_varTable = saved.m_varTable;
  doc.SaveToDb(&saved, true, 13, QString(), &db);
  const QString stored = QueryText(&db, "Select sWritePsd From qrInfo Where nNo=13");
  EXPECT_NE(stored, QStringLiteral("abc"));
  EXPECT_TRUE(CKvqrData::CheckReportPassword(stored, QStringLiteral("abc")));
  EXPECT_FALSE(CKvqrData::CheckReportPassword(stored, QStringLiteral("abd")));
  EXPECT_EQ(QueryText(&db, "Select sReadPsd From qrInfo Where nNo=13"), QString());
}

TEST_F(QrDb, VariablesOfTheReport) {
  CKvqrData t = qrtest::MakeTable(1, 1);
  t.m_varTable.Add(CKvFormulaVar("#a", "1+1", 4, "注'"));
  t.SaveAllToDb(14, QString(), false, &db);
  CKvqrData back;
  back.m_varTable.Add(CKvFormulaVar("#old", "0", 4, ""));
  ASSERT_TRUE(back.LoadFromDb(14, QString(), false, &db));
  EXPECT_EQ(back.m_varTable.m_nModule, 3);
  EXPECT_EQ(back.m_varTable.m_nDocument, 14);
  EXPECT_TRUE(back.m_varTable.IsEqual(t.m_varTable));
}

// Generated reports: saved, loaded and saved again, the same rows.
// Rows from outside whose coordinates lie outside the table, whatever the
// numbers (products that wrap past 64 bits onto the first cell or far
// before the arrays, the smallest number, reals beyond any integer), are
// ignored as every other row outside the table: the report opens as it was
// saved. A count that no table can have refuses the report.
TEST_F(QrDb, RowsOutsideTheTableAreIgnoredWhateverTheirNumbers) {
  // 2 rows of 14 columns: (ny - 1) x 14 wraps for these rows.
  CKvqrData t = qrtest::MakeTable(2, 14);
  t.m_sNa = QStringLiteral("月报");
  t.m_arCell[0] = QStringLiteral("甲") + kSep + kSep;
  t.SaveToDb(nullptr, false, 1, QStringLiteral("1"), &db);
  const struct {
    const char* what;
    const char* sql;
  } rows[] = {
      {"number format far before the array",
       "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(1,'6',1,1317624576693539302,'3 3')"},
      {"background 2^44 before the array",
       "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(1,'2',1,1317623320108821943,'255')"},
      {"alignment wrapping onto the first cell",
       "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(1,'3',3,1317624576693539402,'2 2')"},
      {"line colour wrapping onto the first node",
       "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(1,'1',2,1229782938247303442,'255 255')"},
      {"the smallest coordinates",
       "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(1,'0',-9223372036854775807-1,-9223372036854775807-1,'2 2')"},
      {"real coordinates", "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(1,'3',1e300,-1e300,'1 1')"},
      {"cell text wrapping onto the first cell",
       "Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values(1,'1',3,1317624576693539402,'x')"},
      {"cell text at a real position", "Insert Into qrInfo5(nNo,sFlg,nx,ny,sValue) Values(1,'0',1e300,1,'x')"},
      {"sub value wrapping onto the first cell",
       "Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(1,'1',3,1317624576693539402,'9')"},
      {"sub value far before the array",
       "Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(1,'1',1,1317623320108821943,'9')"},
  };
  for (const auto& row : rows) {
    CKvTransaction trans(&db);  // rolled back: each row alone
    // A whole-number column of a file may hold a real; a server's refuses it.
    if (kvtest::YearsOnServer() && QByteArray(row.what).contains("real")) continue;
    db.Execute(QString::fromLatin1(row.sql));
    for (const QString& sub : {QString(), QStringLiteral("1")}) {
      CKvqrData back;
      ASSERT_TRUE(back.LoadFromDb(1, sub, false, &db)) << row.what;
      EXPECT_TRUE(back.IsAttributesEqual(&t)) << row.what;
      EXPECT_EQ(back.m_arCell[0], QStringLiteral("甲") + kSep + kSep + (sub.isEmpty() ? QString() : QString(kSep)))
          << row.what;
    }
    CKvqrData values;
    ASSERT_TRUE(values.LoadByReportPath(QStringLiteral("1/1"), &db)) << row.what;
    EXPECT_EQ(values.m_arCell, QStringList(QList<QString>(28))) << row.what;
  }

  // The smallest number as a count: its negation has no value.
  db.Execute(QStringLiteral("Update qrInfo Set nRowNum=? Where nNo=1"), QVariantList{qlonglong(LLONG_MIN)});
  CKvqrData back;
  EXPECT_THROW(back.LoadFromDb(1, QString(), false, &db), CKvRefusal);
  db.Execute(QStringLiteral("Update qrInfo Set nRowNum=-2,nColNum=?"), QVariantList{qlonglong(LLONG_MIN)});
  EXPECT_THROW(back.LoadFromDb(1, QString(), false, &db), CKvRefusal);
}

// A stored number past 64 bits is the nearest end, which the limits refuse:
// never a 0 that a margin or a fixed area may hold.
TEST_F(QrDb, NumbersPast64BitsInTheLayoutRefuseTheReport) {
  qrtest::MakeTable(2, 3).SaveToDb(nullptr, false, 1, QString(), &db);
  const struct {
    const char* column;
    const char* value;
  } cases[] = {
      {"rectBound", "99999999999999999999 0 0 0"},
      {"rectBound", "0 0 0 -99999999999999999999"},
      {"rectStatic", "0 99999999999999999999 0 0"},
  };
  for (const auto& c : cases) {
    CKvTransaction trans(&db);  // rolled back: each value alone
    db.Execute(QStringLiteral("Update qrInfo1 Set %1=? Where nNo=1").arg(QString::fromLatin1(c.column)),
               {QString::fromLatin1(c.value)});
    CKvqrData back;
    EXPECT_THROW(back.LoadFromDb(1, QString(), false, &db), CKvRefusal) << c.column << " " << c.value;
  }
  CKvqrData back;
  EXPECT_TRUE(back.LoadFromDb(1, QString(), false, &db));  // the stored layout itself reads
}

TEST_F(QrDb, GeneratedReportsRoundTripRowForRow) {
  QRandomGenerator rng(3502);
  for (int i = 0; i < 10; ++i) {
    CKvqrData t = qrtest::RandomReport(rng, i == 0 ? 900 : 30, i == 0 ? 60 : 10);
    const QString sub = i % 3 == 0 ? QStringLiteral("2/1") : QString();
    if (!sub.isEmpty())
      for (QString& c : t.m_arCell) c = c + QString(3 - c.count(kSep), kSep) + qrtest::RandomText(rng, 40);
    t.SaveToDb(nullptr, false, 20 + i, sub, &db);
    const QStringList first = AllRows(20 + i);
    CKvqrData back;
    ASSERT_TRUE(back.LoadFromDb(20 + i, sub, false, &db));
    EXPECT_TRUE(back.IsAttributesEqual(&t)) << i;
    EXPECT_TRUE(back.IsLayoutEqual(&t)) << i;
    EXPECT_TRUE(back.m_varTable.IsEqual(t.m_varTable)) << i;
    back.SaveAllToDb(20 + i, sub, false, &db);
    EXPECT_EQ(AllRows(20 + i), first) << i;
    CKvqrData again;
    ASSERT_TRUE(again.LoadFromDb(20 + i, sub, false, &db));
    EXPECT_EQ(again.m_arCell, back.m_arCell) << i;
  }
}

}  // namespace

// Report files: the byte layout, the landscape swap, and refusing damaged
// files cleanly.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <functional>

#include "data/kvdatabase.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrfixture.h"
#include "util/kvarchive.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

qint32 IntAt(const QByteArray& b, qsizetype pos) { return qFromLittleEndian<qint32>(b.constData() + pos); }

class QrFile : public ::testing::Test {
 protected:
  QString dir = kvtest::NewTempDir(QStringLiteral("qrfile"));
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(QrFile, TwoByThreeTableIsWrittenByteForByte) {
  CKvqrData t = qrtest::MakeTable(2, 3);
  const QString path = dir + "/t.qjr";  // the extension in any case
  ASSERT_TRUE(t.SaveFile(path));
  const QByteArray b = ReadAll(path);
  ASSERT_EQ(b.size(), 567);
  EXPECT_EQ(b.left(11), QByteArray("\x0aKvqr-> 1.0"));
  EXPECT_EQ(b.mid(11, 2), QByteArray("\0\0", 2));  // no passwords
  EXPECT_EQ(IntAt(b, 13), 3);                      // columns, then rows
  EXPECT_EQ(IntAt(b, 17), 2);
  // Six empty cell strings, then 6 x 24 bytes of alignment and spans.
  EXPECT_EQ(b.mid(21, 6), QByteArray(6, '\0'));
  EXPECT_EQ(IntAt(b, 27 + 144), 0xFFFFFF);  // the first background
  // The end: breaks 0 and 0, the flags, no variables.
  EXPECT_EQ(b.right(16), QByteArray(16, '\0'));

  // Read back into a new table: the application's default variables come in.
  CKvqrData back;
  ASSERT_TRUE(back.LoadFile(path));
  EXPECT_EQ(back.m_nRowNum, 2);
  EXPECT_EQ(back.m_nColNum, 3);
  EXPECT_EQ(back.m_arLineStyle, t.m_arLineStyle);
  EXPECT_EQ(back.m_arColWidth, t.m_arColWidth);
  ASSERT_EQ(back.m_varTable.GetCount(), 3);
  EXPECT_EQ(back.m_varTable.GetAt(0).m_strName, QStringLiteral("#z"));
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(QrFile, LongStringsAndLandscape) {
  CKvqrData t = qrtest::MakeTable(1, 1);
  t.m_arCell[0] = QString(300, u'x');
  t.m_nPrintFlags = 2;
  t.m_sizePaper = {2970, 2100};
  const QString path = dir + "/l.QJR";
  ASSERT_TRUE(t.SaveFile(path));
  const QByteArray b = ReadAll(path);
  EXPECT_EQ(b.mid(21, 3), QByteArray("\xFF\x2C\x01"));
  EXPECT_EQ(b.mid(24, 300), QByteArray(300, 'x'));
  // The paper as fed: (2100, 2970), right before the break counts and flags.
  const qsizetype paper = b.size() - 4 * 4 - 8;
  EXPECT_EQ(IntAt(b, paper), 2100);
  EXPECT_EQ(IntAt(b, paper + 4), 2970);
  CKvqrData back;
  ASSERT_TRUE(back.LoadFile(path));
  EXPECT_EQ(back.m_sizePaper, (KvqrSize{2970, 2100}));
  EXPECT_EQ(back.m_arCell[0], QString(300, u'x'));
}

TEST_F(QrFile, SubTableFileHoldsOnlyTheCells) {
  CKvqrData t = qrtest::MakeTable(2, 2);
  t.m_arCell = {QStringLiteral("甲"), QString(), QStringLiteral("a\x01" "b"), QStringLiteral("'")};
  const QString path = dir + "/s.QZN";
  ASSERT_TRUE(t.SaveFile(path));
  EXPECT_EQ(ReadAll(path).size(), 8 + 3 + 1 + 4 + 2);

  CKvqrData other = qrtest::MakeTable(1, 1);
  other.m_nZoom = 77;
  other.m_arColWidth = {5};
  ASSERT_TRUE(other.LoadFile(path));
  EXPECT_EQ(other.m_arCell, t.m_arCell);
  EXPECT_EQ(other.m_nRowNum, 2);
  EXPECT_EQ(other.m_nZoom, 77);
  EXPECT_EQ(other.m_arColWidth, (QList<int>{5}));
}

// Every part of a cell string from a report file loses its cut-off and
// stray codes, each by itself; whole codes stay.
TEST_F(QrFile, EveryPartOfACellLosesItsCutCodes) {
  const QString sep(QChar(1));
  const QString esc(QChar(27));
  const struct {
    QString stored, read;
  } cases[] = {
      {"a" + esc + sep + "=f" + esc + "中" + sep + "g" + esc + "z" + sep + "v" + esc, "a" + sep + "=f中" + sep + "gz" + sep + "v"},
      {esc + "G粗" + esc + "P20\x1c" + "x" + sep + "=1", esc + "G粗" + esc + "P20\x1c" + "x" + sep + "=1"},
      {"a" + esc + "Ob" + sep + sep + sep + esc + "Q1", "aOb" + sep + sep + sep + "Q1"},
  };
  CKvqrData t = qrtest::MakeTable(1, 3);
  for (int i = 0; i < 3; ++i) t.m_arCell[i] = cases[i].stored;
  for (const char* name : {"/cut.QZN", "/cut.QJR"}) {
    ASSERT_TRUE(t.SaveFile(dir + name)) << name;
    CKvqrData back;
    ASSERT_TRUE(back.LoadFile(dir + name)) << name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.m_arCell[i], cases[i].read) << name << " " << i;
  }
}

TEST_F(QrFile, WrongTagEmptyAndNegativeCounts) {
  boxes.Queue(KVID_OK, 2);  // 非晴川宇报表软件！
  boxes.Queue(KVID_OK);  // 空文件！
  boxes.Queue(KVID_OK);  // 空文件，不予存盘
  boxes.Queue(KVID_OK);  // 报表数据不完整，不予存盘
  boxes.Queue(KVID_OK);  // 无效的文件名。
  // Any first string but the tag, also when only the header is read.
  QByteArray bytes;
  {
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    CKvArchiveWriter ar(&buf);
    ar.String(QStringLiteral("Kvqr-> 2.0"));
    ar.String(QString());
    ar.String(QString());
    ar.Flush();
  }
  const QString wrong = dir + "/w.QJR";
  WriteAll(wrong, bytes);
  for (bool headerOnly : {false, true}) {
    boxes.Clear();
    CKvqrData t;
    EXPECT_FALSE(t.LoadFile(wrong, headerOnly));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("非晴川宇报表软件！")});
    EXPECT_EQ(t.m_sFormatTag, QStringLiteral("Kvqr-> 2.0"));
  }

  // An empty file: refused without a message.
  boxes.Clear();
  const QString empty = dir + "/e.QJR";
  WriteAll(empty, QByteArray());
  CKvqrData t;
  EXPECT_FALSE(t.LoadFile(empty));
  EXPECT_TRUE(boxes.Texts().isEmpty());

  // Counts of 0: "空文件！".
  CKvqrData none;
  const QString zero = dir + "/z.QZN";
  ASSERT_TRUE(none.SaveFile(zero));
  EXPECT_FALSE(t.LoadFile(zero));
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("空文件！")});

  // A negative count is refused before the file is touched.
  boxes.Clear();
  CKvqrData bad = qrtest::MakeTable(1, 1);
  bad.m_nRowNum = -1;
  const QString kept = dir + "/kept.QJR";
  WriteAll(kept, "old");
  EXPECT_FALSE(bad.SaveFile(kept));
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("空文件，不予存盘")});
  EXPECT_EQ(ReadAll(kept), QByteArray("old"));
  // So is a table larger than the limits, or one whose arrays disagree.
  bad = qrtest::MakeTable(1, 1);
  bad.m_arBkColor.clear();
  EXPECT_FALSE(bad.SaveFile(kept));
  EXPECT_EQ(ReadAll(kept), QByteArray("old"));
  // Another extension writes nothing.
  EXPECT_FALSE(qrtest::MakeTable(1, 1).SaveFile(dir + "/x.txt"));
  EXPECT_FALSE(QFile::exists(dir + "/x.txt"));
}

// Every cut of a small report file is refused with a message, and the table
// it was read into is left whole.
TEST_F(QrFile, EveryTruncationIsRefusedCleanly) {
  boxes.Queue(KVID_OK, 1138);  // 打开文档失败。
  QRandomGenerator rng(35);
  CKvqrData t = qrtest::RandomReport(rng, 3, 3);
  t.m_arSelAreas = {KvqrRect{0, 0, 1, 1}};
  const QString path = dir + "/full.QJR";
  ASSERT_TRUE(t.SaveFile(path));
  const QByteArray whole = ReadAll(path);
  const QString cut = dir + "/cut.QJR";
  for (qsizetype n = 1; n < whole.size(); ++n) {
    WriteAll(cut, whole.left(n));
    boxes.Clear();
    CKvqrData target = qrtest::MakeTable(1, 2);
    EXPECT_FALSE(target.LoadFile(cut)) << n;
    EXPECT_EQ(boxes.Texts().size(), 1) << n;
    EXPECT_EQ(target.m_nColNum, 2) << n;
    EXPECT_TRUE(target.CheckShape().isEmpty()) << n;
  }
  CKvqrData back;
  ASSERT_TRUE(back.LoadFile(path));
  EXPECT_EQ(back.m_arCell, t.m_arCell);
  // The same for the sub-table layout.
  const QString sub = dir + "/full.QZN";
  ASSERT_TRUE(t.SaveFile(sub));
  const QByteArray cells = ReadAll(sub);
  for (qsizetype n = 1; n < cells.size(); ++n) {
    WriteAll(cut.left(cut.size() - 3) + "QZN", cells.left(n));
    CKvqrData target;
    EXPECT_FALSE(target.LoadFile(cut.left(cut.size() - 3) + "QZN")) << n;
  }
}

// Counts and lengths a damaged or hostile file may claim.
TEST_F(QrFile, HostileCountsAreRefused) {
  boxes.Queue(KVID_OK, 4);  // 打开文档失败。
  boxes.Queue(KVID_OK, 2);  // 空文件！
  boxes.Queue(KVID_OK);  // 打开文档失败。
  const auto file = [](std::initializer_list<qint32> counts, const QByteArray& tail = QByteArray()) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    CKvArchiveWriter ar(&buf);
    ar.String(CKvqrData::FormatTag());
    ar.String(QString());
    ar.String(QString());
    for (qint32 c : counts) ar.Int32(c);
    ar.Flush();
    return bytes + tail;
  };
  const struct {
    QByteArray bytes;
    const char* what;
  } cases[] = {
      {file({61, 1}, QByteArray(100, '\0')), "too many columns"},
      {file({1, 901}, QByteArray(1000, '\0')), "too many rows"},
      {file({60, 900}), "cells without bytes"},
      {file({1, 1}, QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7)), "a string longer than the file"},
      {file({-5, 3}), "negative columns"},
      {file({2, -1}), "negative rows"},
      {file({1, 1}) + QByteArray(1, '\0') + QByteArray(36 + 16 * 4 + 8, '\0') + QByteArray(13 * 4, '\0') +
           QByteArray("\xFF\xFF\xFF\x7F", 4),
       "a huge list of areas"},
  };
  for (const auto& c : cases) {
    const QString path = dir + "/h.QJR";
    WriteAll(path, c.bytes);
    boxes.Clear();
    CKvqrData t;
    EXPECT_FALSE(t.LoadFile(path)) << c.what;
    EXPECT_EQ(boxes.Texts().size(), 1) << c.what;
    EXPECT_EQ(t.m_nRowNum, 0) << c.what;
  }
}

// Generated reports: saved, loaded and saved again, the same bytes.
TEST_F(QrFile, GeneratedReportsRoundTripByteForByte) {
  QRandomGenerator rng(3501);
  for (int i = 0; i < 12; ++i) {
    CKvqrData t = qrtest::RandomReport(rng, i < 2 ? 900 : 40, i < 2 ? 60 : 12);
    t.m_nCurCol = rng.bounded(5);
    t.m_nSelMode = 2;
    t.m_arSelAreas = {KvqrRect{0, 1, 2, 3}};
    const QString a = dir + "/a.QJR", b = dir + "/b.QJR";
    ASSERT_TRUE(t.SaveFile(a));
    CKvqrData back;
    ASSERT_TRUE(back.LoadFile(a));
    EXPECT_EQ(back.m_arCell, t.m_arCell);
    EXPECT_EQ(back.m_arLineColor, t.m_arLineColor);
    EXPECT_EQ(back.m_sizePaper, t.m_sizePaper);
    EXPECT_TRUE(back.m_varTable.IsEqual(t.m_varTable));
    ASSERT_TRUE(back.SaveFile(b));
    EXPECT_EQ(ReadAll(a), ReadAll(b)) << i;
  }
  EXPECT_TRUE(boxes.Texts().isEmpty());
}

TEST_F(QrFile, ClearPasswordsOfOlderFilesAreHashedOnSave) {
  CKvqrData t = qrtest::MakeTable(1, 1);
  t.m_sWritePsd = QStringLiteral("w1");
  const QString path = dir + "/p.QJR";
  // An older file: the password in the clear.
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    CKvArchiveWriter ar(&f);
    ar.String(CKvqrData::FormatTag());
    ar.String(QStringLiteral("w1"));
    ar.String(QString());
    ar.Flush();
  }
  CKvqrData old;
  ASSERT_TRUE(old.LoadFile(path, true));
  EXPECT_TRUE(CKvqrData::CheckReportPassword(old.m_sWritePsd, QStringLiteral("w1")));
  ASSERT_TRUE(t.SaveFile(path));
  EXPECT_FALSE(ReadAll(path).contains("\x02w1"));
  CKvqrData back;
  ASSERT_TRUE(back.LoadFile(path, true));
  EXPECT_NE(back.m_sWritePsd, QStringLiteral("w1"));
  EXPECT_TRUE(CKvqrData::CheckReportPassword(back.m_sWritePsd, QStringLiteral("w1")));
}

}  // namespace

// Offsets in the file of a 2 x 3 table without passwords or cell texts
// (the layout TwoByThreeTableIsWrittenByteForByte shows): cell i's
// alignment, span start and end at 27 + 24 i (+ 8, + 16), then backgrounds,
// number formats, the nodes' lines, widths, heights, the zooms, the view
// state, margins, fixed areas and the paper.
constexpr int kAlign = 27, kSpanStart = 35, kSpanEnd = 43, kCellStep = 24;
constexpr int kWidths = 435, kHeights = 447, kPrintZoom = 455, kZoom = 459;
constexpr int kBound = 511, kStatic = 527, kPaper = 543;

// A file the program wrote and that was then given values the program
// never writes is refused with the open's message, leaving the table it
// was read into as it was.
TEST_F(QrFile, ValuesTheProgramNeverWritesAreRefused) {
  boxes.Queue(KVID_OK, 20);  // 打开文档失败。
  const int M = CKvqrData::kMaxLength;
  const struct {
    const char* what;
    QList<std::pair<int, qint32>> damage;  // (offset, value)
  } refused[] = {
      {"horizontal code 8", {{kAlign + kCellStep, 8}}},
      {"negative code", {{kAlign + kCellStep, -1}}},
      {"vertical code 3", {{kAlign + kCellStep + 4, 3}}},
      {"vertical code 5", {{kAlign + kCellStep + 4, 5}}},
      {"span past the last column", {{kAlign, 4}, {kSpanEnd, 3}}},
      {"span before the first row", {{kAlign + 4, 4}, {kSpanStart + 4, -1}}},
      {"span far away", {{kAlign + 4 * kCellStep, 6}, {kAlign + 4 * kCellStep + 4, 4}, {kSpanEnd + 4 * kCellStep, 826359041}}},
      {"zoom 20", {{kZoom, 20}}},
      {"zoom 201", {{kZoom, 201}}},
      {"print zoom 5", {{kPrintZoom, 5}}},
      {"print zoom 12632256", {{kPrintZoom, 12632256}}},
      {"negative width", {{kWidths + 8, -1006632660}}},
      {"height past a page", {{kHeights + 4, M + 1}}},
      {"negative margin", {{kBound, -1}}},
      {"margin past a page", {{kBound + 12, M + 1}}},
      {"no paper", {{kPaper, 0}}},
      {"negative paper", {{kPaper, -1061158720}, {kPaper + 4, -1061158720}}},
      {"paper past the limit", {{kPaper + 4, M + 1}}},
      {"negative fixed rows", {{kStatic + 12, -1061158720}}},
      {"fixed columns past the limit", {{kStatic, CKvqrData::kMaxCols + 1}}},
  };
  const QString path = dir + "/d.QJR";
  ASSERT_TRUE(qrtest::MakeTable(2, 3).SaveFile(path));
  const QByteArray good = ReadAll(path);
  ASSERT_EQ(good.size(), 567);
  ASSERT_EQ(IntAt(good, kZoom), 100);
  ASSERT_EQ(IntAt(good, kWidths), 250);
  ASSERT_EQ(IntAt(good, kStatic + 4), 2);
  ASSERT_EQ(IntAt(good, kPaper + 4), 2970);
  for (const auto& c : refused) {
    QByteArray bytes = good;
    for (const auto& [offset, value] : c.damage) qToLittleEndian<qint32>(value, bytes.data() + offset);
    WriteAll(path, bytes);
    CKvqrData target = qrtest::MakeTable(1, 2);
    boxes.Clear();
    EXPECT_FALSE(target.LoadFile(path)) << c.what;
    EXPECT_EQ(boxes.Texts(), QStringList{"打开文档失败。"}) << c.what;
    EXPECT_EQ(target.m_nColNum, 2) << c.what;
  }
  // The ends of every range, as the commands and dialogs write them.
  CKvqrData t = qrtest::MakeTable(2, 3);
  t.m_arAlign = {{7, 4}, {4, 2}, {0, 1}, {3, 0}, {0, 0}, {0, 0}};
  t.m_arSpanStart[0] = {0, 0}, t.m_arSpanEnd[0] = {2, 1};
  t.m_arSpanStart[1] = {0, 99}, t.m_arSpanEnd[1] = {2, -7};  // rows carry no meaning for code 2
  t.m_nZoom = CKvqrData::kMaxZoom;
  t.m_nPrintZoom = CKvqrData::kMinPrintZoom;
  t.m_arColWidth = {0, M, 300};
  t.m_arRowHeight = {M, 0};
  t.m_rectBound = {0, M, 0, 0};
  t.m_sizePaper = {M, 1};
  // A new report keeps its two fixed rows whatever its size.
  t.m_rectStatic = {CKvqrData::kMaxCols, 2, 0, CKvqrData::kMaxRows};
  ASSERT_TRUE(t.SaveFile(path));
  CKvqrData back;
  boxes.Clear();
  ASSERT_TRUE(back.LoadFile(path));
  EXPECT_TRUE(boxes.Texts().isEmpty());
  EXPECT_EQ(back.m_arAlign, t.m_arAlign);
  EXPECT_EQ(back.m_rectStatic, t.m_rectStatic);
}

// The saves agree with the open: a table with a value beyond a limit the
// open checks is refused with a message before anything is written, to a
// report file and to the yearly file alike, and what was stored before
// still opens; a table at the limit is saved and opens again.
TEST_F(QrFile, SavesRefuseWhatTheOpenWouldRefuse) {
  boxes.Queue(KVID_OK, 19);  // 报表的设置超出允许的范围，不予存盘
  using Change = std::function<void(CKvqrData&)>;
  const int M = CKvqrData::kMaxLength;
  const struct {
    const char* what;
    Change change;
    bool opens;
  } cases[] = {
      {"zoom 25", [](CKvqrData& t) { t.m_nZoom = 25; }, true},
      {"zoom 24", [](CKvqrData& t) { t.m_nZoom = 24; }, false},
      {"zoom 200", [](CKvqrData& t) { t.m_nZoom = 200; }, true},
      {"zoom 210", [](CKvqrData& t) { t.m_nZoom = 210; }, false},
      {"print zoom 10", [](CKvqrData& t) { t.m_nPrintZoom = 10; }, true},
      {"print zoom 9", [](CKvqrData& t) { t.m_nPrintZoom = 9; }, false},
      {"print zoom 400", [](CKvqrData& t) { t.m_nPrintZoom = 400; }, true},
      {"print zoom 401", [](CKvqrData& t) { t.m_nPrintZoom = 401; }, false},
      {"paper 1 wide", [](CKvqrData& t) { t.m_sizePaper.cx = 1; }, true},
      {"paper 0 wide", [](CKvqrData& t) { t.m_sizePaper.cx = 0; }, false},
      {"paper at the limit", [M](CKvqrData& t) { t.m_sizePaper.cy = M; }, true},
      {"paper past the limit", [M](CKvqrData& t) { t.m_sizePaper.cy = M + 1; }, false},
      {"margin 0", [](CKvqrData& t) { t.m_rectBound.left = 0; }, true},
      {"margin -1", [](CKvqrData& t) { t.m_rectBound.left = -1; }, false},
      {"margin at the limit", [M](CKvqrData& t) { t.m_rectBound.bottom = M; }, true},
      {"margin past the limit", [M](CKvqrData& t) { t.m_rectBound.bottom = M + 1; }, false},
      {"fixed columns at the limit", [](CKvqrData& t) { t.m_rectStatic.left = CKvqrData::kMaxCols; }, true},
      {"fixed columns past the limit", [](CKvqrData& t) { t.m_rectStatic.right = CKvqrData::kMaxCols + 1; }, false},
      {"fixed rows at the limit", [](CKvqrData& t) { t.m_rectStatic.top = CKvqrData::kMaxRows; }, true},
      {"fixed rows past the limit", [](CKvqrData& t) { t.m_rectStatic.bottom = CKvqrData::kMaxRows + 1; }, false},
      {"negative fixed rows", [](CKvqrData& t) { t.m_rectStatic.top = -1; }, false},
      {"width 0", [](CKvqrData& t) { t.m_arColWidth[2] = 0; }, true},
      {"negative width", [](CKvqrData& t) { t.m_arColWidth[2] = -1; }, false},
      {"height at the limit", [M](CKvqrData& t) { t.m_arRowHeight[1] = M; }, true},
      {"height past the limit", [M](CKvqrData& t) { t.m_arRowHeight[1] = M + 1; }, false},
      {"horizontal code 7 inside", [](CKvqrData& t) { t.m_arAlign[0] = {7, 0}, t.m_arSpanEnd[0] = {2, 0}; }, true},
      {"horizontal code 8", [](CKvqrData& t) { t.m_arAlign[0] = {8, 0}; }, false},
      {"negative horizontal code", [](CKvqrData& t) { t.m_arAlign[0] = {-1, 0}; }, false},
      {"vertical code 4 inside", [](CKvqrData& t) { t.m_arAlign[1] = {0, 4}, t.m_arSpanEnd[1] = {0, 1}; }, true},
      {"vertical code 3", [](CKvqrData& t) { t.m_arAlign[1] = {0, 3}; }, false},
      {"vertical code 5", [](CKvqrData& t) { t.m_arAlign[1] = {0, 5}; }, false},
      {"span past the last column", [](CKvqrData& t) { t.m_arAlign[0] = {4, 0}, t.m_arSpanEnd[0] = {3, 0}; }, false},
      {"span past the last row", [](CKvqrData& t) { t.m_arAlign[0] = {0, 4}, t.m_arSpanEnd[0] = {0, 2}; }, false},
  };
  CKvDatabase db;
  qrtest::CreateReportFile(&db, kvtest::YearLocation(dir, "2026.wtd"));
  const QString path = dir + "/s.QJR";
  const QString refusal = QStringLiteral("报表的设置超出允许的范围，不予存盘");
  for (const auto& c : cases) {
    // What is stored before: a plain table, in the file and as report 1.
    const CKvqrData before = qrtest::MakeTable(2, 3);
    ASSERT_TRUE(CKvqrData(before).SaveFile(path)) << c.what;
    CKvqrData(before).SaveAllToDb(1, QString(), false, &db);
    const QByteArray stored = ReadAll(path);
    CKvqrData t = qrtest::MakeTable(2, 3);
    c.change(t);
    boxes.Clear();
    EXPECT_EQ(t.SaveFile(path), c.opens) << c.what;
    EXPECT_EQ(boxes.Texts(), c.opens ? QStringList() : QStringList{refusal}) << c.what;
    if (c.opens) {
      t.SaveToDb(&before, true, 1, QString(), &db);
    } else {
      EXPECT_EQ(ReadAll(path), stored) << c.what;  // not a byte written
      for (const bool all : {false, true}) {
        try {
          if (all)
            t.SaveAllToDb(1, QString(), false, &db);
          else
            t.SaveToDb(&before, true, 1, QString(), &db);
          ADD_FAILURE() << c.what << ": saved to the yearly file";
        } catch (const CKvRefusal& e) {
          EXPECT_EQ(e.Message(), refusal) << c.what;
        }
      }
      EXPECT_THROW(t.WriteLayoutToDb(1, &db), CKvRefusal) << c.what;
      EXPECT_THROW(t.WriteAttributesToDb(1, &db), CKvRefusal) << c.what;
      EXPECT_THROW(t.WriteSizesToDb(1, &db), CKvRefusal) << c.what;
    }
    // Opened again: the new table where it was saved, else the one before.
    const CKvqrData& expected = c.opens ? t : before;
    CKvqrData fromFile, fromDb;
    boxes.Clear();
    ASSERT_TRUE(fromFile.LoadFile(path)) << c.what;
    ASSERT_TRUE(fromDb.LoadFromDb(1, QString(), false, &db)) << c.what;
    EXPECT_TRUE(boxes.Texts().isEmpty()) << c.what;
    for (const CKvqrData* back : {&fromFile, &fromDb}) {
      EXPECT_TRUE(back->IsLayoutEqual(&expected)) << c.what;
      EXPECT_TRUE(back->IsSizesEqual(&expected)) << c.what;
      EXPECT_EQ(back->m_arAlign, expected.m_arAlign) << c.what;
      EXPECT_EQ(back->m_arSpanEnd, expected.m_arSpanEnd) << c.what;
    }
  }
}

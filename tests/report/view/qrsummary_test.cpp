// The report summary: its program, the sources it finds, the sums and the
// dialog that stores the program.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "app/kvaccountset.h"
#include "app/yearfixture.h"
#include "formula/kvformulahost.h"
#include "report/data/qrfixture.h"
#include "report/data/qrreportsource.h"
#include "report/data/qrsummary.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrsummarydlg.h"
#include "report/view/kvqrview.h"
#include "support/testsupport.h"

namespace {

constexpr char16_t kSep = CKvqrData::kPartSep;

// A yearly file holding report `no` with the sub tables `subs`, each a
// 2 x 2 table whose sub values are `values`.
void MakeYear(const QString& path, int no, const QStringList& subs, const QStringList& values = {"1", "", "", ""}) {
  CKvDatabase db;
  qrtest::CreateReportFile(&db, path);
  for (const QString& sub : subs) {
    CKvqrData t = qrtest::MakeTable(2, 2);
    for (int i = 0; i < 4; ++i) t.m_arCell[i] = QString() + kSep + kSep + kSep + values.value(i);
    t.SaveToDb(nullptr, false, no, sub, &db);
  }
}

class QrSummaryProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = SetKvReportSource(QrReportSource());
    summary.m_sDataExt = "wtd";
    summary.m_nTableNo = 3;
    summary.m_sSubNo = "2\\1";
  }
  void TearDown() override { SetKvReportSource(previous); }
  QStringList Run(const QString& program, bool expectOk = true) {
    QStringList paths;
    EXPECT_EQ(summary.RunProgram(program, &paths), expectOk) << summary.LastError().toStdString();
    return paths;
  }
  QString Path(const QString& file, int no, const QString& sub) { return QString("%1\\%2\\%3").arg(file).arg(no).arg(sub); }

  CKvReportSource* previous = nullptr;
  QString dir = kvtest::NewTempDir("qrsum");
  CKvqrSummary summary;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(QrSummaryProgram, StoredSettingsAndTheDefaultProgram) {
  KvqrSummarySettings s;
  QString program;
  CKvqrSummary::SplitStored("开始结束", &s, &program);
  EXPECT_EQ(s, KvqrSummarySettings());
  EXPECT_EQ(program, "开始结束");
  const QString stored = CKvqrSummary::JoinStored({0, 3, true}, "开始结束");
  EXPECT_EQ(stored, QString("031") + QChar(27) + "开始结束");
  CKvqrSummary::SplitStored(stored, &s, &program);
  EXPECT_EQ(s, (KvqrSummarySettings{0, 3, true}));
  EXPECT_EQ(program, "开始结束");
  EXPECT_EQ(CKvqrSummary::JoinStored({}, "x"), "x");
  // An ESC elsewhere only cuts off what stands before it.
  CKvqrSummary::SplitStored(QString("12") + QChar(27) + "p", &s, &program);
  EXPECT_EQ(s, KvqrSummarySettings());
  EXPECT_EQ(program, "p");
  EXPECT_TRUE(CKvqrSummary::DefaultProgram("wtd").startsWith("开始\r\n  文件 wtd //在此输入要汇总的文件类型标识\r\n"));
  EXPECT_EQ(CKvqrSummary::ScaleName(3), "一千倍");
}

TEST_F(QrSummaryProgram, ErrorsNameTheirLinesCommentsIncluded) {
  boxes.Queue(KVID_OK, 3);  // 第3行错误：
  boxes.Queue(KVID_OK);  // 第2行错误：
  boxes.Queue(KVID_OK);  // 第1行错误：
  boxes.Queue(KVID_OK);  // 第3行错误：
  const struct {
    const char* program;
    const char* error;
  } kCases[] = {
      {"// 注释\n/* 两行\n注释 */ x", "第3行错误：\n\n无先导词！"},
      {"开始\n结束\n结束", "第3行错误：\n\n“结束”无“开始”配对！"},
      {"开始\n\n开始", "第3行错误：\n\n“开始”之前的块没有“结束”！"},
      {"开始\n年度 14:16\n结束", "第2行错误：\n\n年度错误！"},
      {"开始 年度 2016:2014 结束", "第1行错误：\n\n年度错误！"},
      {"开始\n年度 2026\n母表号\n 9:10 结束", "第3行错误：\n\n母表号错误！"},
  };
  MakeYear(dir + "/2026.wtd", 3, {"1"});
  summary.m_sYearFile = dir + "/2026.wtd";
  for (const auto& c : kCases) {
    boxes.Clear();
    Run(QString::fromUtf8(c.program), false);
    EXPECT_EQ(summary.LastError(), QString::fromUtf8(c.error)) << c.program;
    ASSERT_EQ(boxes.Texts().size(), 1) << c.program;
  }
  // A block left open at the end is not run and is no error.
  EXPECT_TRUE(Run("开始 年度 2026").isEmpty());
}

TEST_F(QrSummaryProgram, BlocksFindSubTablesInFoldersYearsTablesAndPatterns) {
  QDir(dir).mkpath("a/b");
  QDir(dir).mkpath("C");
  const QString y14 = dir + "/a/2014.wtd", y15 = dir + "/a/b/2015.WTD", y16 = dir + "/C/2016.wtd";
  MakeYear(y14, 3, {"2\\1", "2\\2", "7"});
  MakeYear(y15, 5, {"1", "2"});
  MakeYear(y16, 3, {"2\\1"});
  QFile::link(dir + "/a", dir + "/a/b/loop");  // never followed
  const QStringList paths =
      Run(QString("开始 文件 wtd 账套位置 %1/A;%1/c 年度 2014:2016 母表号 3;5:7 子表号 .;#xh /*末级*/ 结束").arg(dir));
  EXPECT_EQ(paths, (QStringList{Path(y14, 3, "2\\1"), Path(y15, 5, "1"), Path(y16, 3, "2\\1")}));
  // "*" takes every sub table of the table; duplicates go.
  EXPECT_EQ(Run(QString("开始 账套位置 %1/a 年度 2014 母表号 3 子表号 * 结束 开始 账套位置 %1/a 年度 2014 母表号 3 子表号 7 结束")
                    .arg(dir)),
            (QStringList{Path(y14, 3, "2\\1"), Path(y14, 3, "2\\2"), Path(y14, 3, "7")}));
  // An empty block takes the current file's year, folder, table and sub table.
  summary.m_sYearFile = y14;
  EXPECT_EQ(Run("开始 结束"), QStringList{Path(y14, 3, "2\\1")});
  // Years are stepped to their last one and stop at 9999.
  EXPECT_TRUE(Run(QString("开始 账套位置 %1 年度 9998:9999 结束").arg(dir)).isEmpty());
}

// A table number beyond an int in a summed file is no table: the summary
// never takes the report its low 32 bits name instead.
TEST_F(QrSummaryProgram, TableNumbersBeyondAnIntFindNoOtherTable) {
  const QString y14 = dir + "/2014.wtd";
  MakeYear(y14, 3, {"1"});
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, y14));
    db.Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(4294967299,'1','远','')");  // 2^32 + 3
  }
  const QString block = QString("开始 账套位置 %1 年度 2014 母表号 %2 子表号 1 结束").arg(dir);
  EXPECT_EQ(Run(block.arg("4294967299")), QStringList());
  EXPECT_EQ(Run(block.arg("3")), QStringList{Path(y14, 3, "1")});
}

TEST_F(QrSummaryProgram, SourcesAddScaledIntoNumberCellsOnly) {
  EXPECT_EQ(CKvqrSummary::ParseSourceList("\r\n  a \r\nb\r\tA\n\nc"), (QStringList{"a", "b", "c"}));
  const QString year = dir + "/2026.wtd";
  MakeYear(year, 3, {"1", "2"}, {"12340", "12300", "x", "-50"});
  CKvQrGrid target(CKvQrGrid::NoDate{});
  target.Assign("目标", 2, 2, {"", "1", "标签", "5"});
  const QList<KvqrPair> formats{{2, 2}, {2, 2}, {-1, 0}, {2, 2}};
  const KvqrSummarySettings thousand{3, 2, true};
  ASSERT_TRUE(summary.AddSource(year + "\\3\\1", &target, formats, thousand));
  EXPECT_EQ(target.GetCells(), (QStringList{"12.34", "13.3", "标签", "4.95"}));
  CKvqrSummary::ClearNumberCells(&target, formats);
  EXPECT_EQ(target.GetCells(), (QStringList{"", "", "标签", ""}));
  // A source that does not open is named in the question; No stops.
  boxes.Queue(KVID_NO);
  EXPECT_FALSE(summary.AddSource(year + "\\3\\9", &target, formats, thousand));
  ASSERT_EQ(boxes.Texts().size(), 1);
  EXPECT_EQ(boxes.Texts()[0], year + "\\3\\9\n无法打开此报表！继续吗？");
  boxes.Queue(KVID_YES);
  EXPECT_TRUE(summary.AddSource(year + "\\3\\9", &target, formats, thousand));
}

// The dialog and the command on a report of the open yearly file.
class QrSummaryDialog : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    previous = SetKvReportSource(QrReportSource());
    ASSERT_TRUE(app.OpenSettingsDatabase());
    year = yeartest::MakeYearFile(app, dir, 2026);
    ASSERT_TRUE(app.GetAccountSet()->Open(year, "101", false, "wtd"));
    db = app.GetYearDatabase();
    QrCreateAllTables(db);
    // Sources: sub tables 1 and 2 of report 3; the target is sub table 9.
    for (const char* sub : {"1", "2", "9"}) {
      CKvqrData t = qrtest::MakeTable(2, 2);
      t.m_sNa = "月报";
      for (int i = 0; i < 4; ++i) t.m_arCell[i] = QString() + kSep + kSep + kSep + (i == 3 ? "" : "10");
      t.m_arCell[0] = QString() + kSep + kSep + kSep + (QString(sub) == "9" ? "7" : "10");
      t.SaveToDb(nullptr, false, 3, sub, db);
    }
    doc = new CKvqrDoc;
    doc->m_bAutoDelete = false;
    doc->m_bDatabase = true;
    doc->m_nTableNo = 3;
    doc->m_strSubNo = "9";
    doc->m_pDb = db;
    ASSERT_TRUE(doc->LoadFromDatabase());
    doc->m_nEditState = EDIT_SUB_TEXT;
  }
  void TearDown() override {
    CKvqrSummaryDlg::s_runHook = nullptr;
    SetKvReportSource(previous);
    delete doc;
    YearFileTest::TearDown();
  }
  QStringList SubTexts() {
    QStringList texts;
    doc->GetPartTexts(texts, EDIT_SUB_TEXT);
    return texts;
  }
  CKvReportSource* previous = nullptr;
  QString year;
  CKvDatabase* db = nullptr;
  CKvqrDoc* doc = nullptr;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(QrSummaryDialog, TheDefaultProgramIsStoredOnlyWhenChanged) {
  {
    CKvqrSummaryDlg dlg(doc);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.findChild<QPlainTextEdit*>()->toPlainText(), CKvqrSummary::DefaultProgram("wtd").replace("\r\n", "\n"));
    EXPECT_EQ(dlg.m_sTargetName, "月报\\9");
    dlg.OnCancel();
    EXPECT_TRUE(boxes.Texts().isEmpty());
    EXPECT_EQ(doc->m_nChanges[9], 0);
  }
  {
    // Only the decimals changed: the prefix carries them, asked on cancel.
    CKvqrSummaryDlg dlg(doc);
    dlg.OnInitDialog();
    dlg.findChild<QSpinBox*>()->setValue(3);
    boxes.Queue(KVID_YES);
    dlg.OnCancel();
    ASSERT_EQ(boxes.Texts(), QStringList{"汇总程序被改变，认可吗？"});
    EXPECT_EQ(doc->m_nChanges[9], 1);
    EXPECT_EQ(doc->m_qrData.m_sSumProgram, QString("031") + QChar(27) + CKvqrSummary::DefaultProgram("wtd").trimmed());
  }
  CKvqrSummaryDlg again(doc);
  again.OnInitDialog();
  EXPECT_EQ(again.m_settings.nDecimals, 3);
}

TEST_F(QrSummaryDialog, SummingIsOneUndoStepAndAPressAfterAStopStartsAfresh) {
  CKvqrView view;
  doc->AddView(&view);
  CKvqrSummaryDlg::s_runHook = [&](CKvqrSummaryDlg& dlg) {
    dlg.OnInitDialog();
    dlg.findChild<QPlainTextEdit*>()->setPlainText(QString("开始 母表号 3 子表号 1:2 结束"));
    // An empty source list is refused; then the program's sources.
    dlg.SwitchMode(1);
    boxes.Queue(KVID_OK);
    EXPECT_FALSE(dlg.CheckAndApply());
    EXPECT_EQ(boxes.Texts().value(0), "无可汇总的报表！");
    dlg.SwitchMode(0);
    dlg.findChild<QPlainTextEdit*>()->setPlainText(QString("开始 母表号 3 子表号 * 结束"));
    dlg.OnGenerateSources();
    EXPECT_EQ(dlg.m_nMode, 1);
    // Sub table 9 itself is among the sources; stop at it, then press again
    // without it: the first source is not added twice.
    QString list = dlg.findChild<QPlainTextEdit*>()->toPlainText();
    list.replace(year + "\\3\\9", dir + "/none\\3\\9");
    dlg.findChild<QPlainTextEdit*>()->setPlainText(list);
    boxes.Queue(KVID_NO);
    EXPECT_FALSE(dlg.CheckAndApply());
    list.remove(dir + "/none\\3\\9");
    dlg.findChild<QPlainTextEdit*>()->setPlainText(list);
    EXPECT_TRUE(dlg.CheckAndApply());
    return int(IDOK);
  };
  const QStringList before = SubTexts();
  ASSERT_TRUE(view.OnReportSummary());
  EXPECT_EQ(SubTexts(), (QStringList{"20", "20", "20", ""}));
  ASSERT_EQ(doc->m_undoStack.size(), 1);
  EXPECT_EQ(doc->m_undoStack.last().nKind, UNDO_BLOCK);
  EXPECT_TRUE(doc->UndoStep(true));
  EXPECT_EQ(SubTexts(), before);
  doc->RemoveView(&view);
}

}  // namespace

// Document-structure files from outside, loaded through the template box
// (载入文档结构, 是 to every form it asks about) into a new 2026 year file, then
// 收费明细表 opened: each is refused in words or read within what the
// layout can use.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include "app/kvformrows.h"
#include "app/kvmdbbak.h"
#include "forms/kvformdefine.h"
#include "forms/kvformview.h"
#include "forms/kvsecondview.h"
#include "forms/kvtemplatelist.h"
#include "formcolumns.h"
#include "programfixture.h"
#include "ui/kvprintformat.h"
#include "util/kvgbk.h"

namespace {

using programtest::ExpectColumnsWithinTheColumnEditor;
using programtest::ProgramTest;

constexpr int kSheet = 222;  // 收费明细表

class ProgramStructureFiles : public ProgramTest {
 protected:
  static QString Fixture(const QString& name) {
    QString dir = qEnvironmentVariable("QCFEE_TEST_DATA");
    if (dir.isEmpty()) dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../fixtures";
    return dir + "/structure/" + name;
  }
  // 载入文档结构 of the fee module's template box with the file chosen in its
  // dialog, each box the load shows answered by the next of `answers`. The
  // texts of the boxes shown. A name without a folder is one of the fixtures.
  QStringList ImportAnswering(const QString& name, const QList<int>& answers) {
    CWtDataType* fee = GetWtDataType();
    CKvTemplateList* list = fee ? fee->GetTemplateList() : nullptr;
    if (!list) return {"(no template list)"};
    list->Logic()->SetSelection({0});
    list->PushSelection();
    const QString file = name.contains(u'/') ? name : Fixture(name);
    CKvTemplateList::s_fileHook = [file](bool, const QString&) { return file; };
    boxes.Clear();
    for (int answer : answers) boxes.Queue(answer);
    list->RunCommand(kCmdImportStructures);
    CKvTemplateList::s_fileHook = nullptr;
    EXPECT_EQ(boxes.Texts().size(), answers.size()) << boxes.Texts().join('|').toStdString();
    return boxes.Texts();
  }
  // The same load where the forms of the year file it holds, `asked`, are
  // asked about in that order and answered 是, and its outcome is told.
  QStringList Import(const QString& name, const QStringList& asked) {
    QList<int> answers(asked.size(), KVID_YES);
    answers << KVID_OK;  // the outcome
    const QStringList shown = ImportAnswering(name, answers);
    QStringList questions;
    for (const QString& form : asked) questions << form + QStringLiteral("\n\n　　已存在，覆盖吗？");
    EXPECT_EQ(shown.filter("已存在，覆盖吗？"), questions) << shown.join('|').toStdString();
    return shown;
  }
  // The forms of the year file a file of every fee list holds.
  static QStringList FeeLists() { return {"客户台账", "收费明细表", "欠费客户明细表"}; }
  QString Loaded(const QString& name) const {
    return QString("已成功地从文件：%1中载入文档结构！").arg(Fixture(name));
  }
  // A structure file of 收费明细表 and 欠费客户明细表 as the year file stores
  // them, with the statements `changes` run on its forms first; its column
  // descriptors may pass the program's bound, as a file from elsewhere may.
  QString StructureFileOf(const QStringList& changes) {
    // The lists' forms are stored as they first open.
    for (int flag : {kSheet, 223})
      if (!OpenFeeWindow(flag)) return {};
    CloseAll();
    const QString path = dir + "/changed." + CKvTemplateListLogic::StructureFileExt();
    CKvDatabase db;
    if (!CKvTemplateListLogic::CreateTempDatabase(&db, dir + "/changed.wtd")) return {};
    programtest::UnboundFormDescriptors(&db);
    for (int flag : {kSheet, 223}) {
      CFormDefine def;
      CKvPrintFormat format;
      def.Bind(owned->GetYearDatabase(), flag, 0);
      if (!def.LoadForm()) return {};
      format.Load(owned->GetYearDatabase(), flag, FormFieldMode(0));
      def.Bind(&db, flag, 0);
      def.StoreForm(&format);
    }
    for (const QString& change : changes) db.Execute(change);
    return CKvMDBBak(&db).Backup(path) ? path : QString();
  }
  // 收费明细表 opened, painted and laid out for the screen and for paper.
  void OpenAndPaintTheSheet() {
    CKvDocumentBase* doc = OpenFeeWindow(kSheet);
    ASSERT_TRUE(doc);
    auto* view = dynamic_cast<CSecondView*>(doc->GetViews().value(0));
    ASSERT_TRUE(view);
    view->grab();
    EXPECT_GE(view->GetRowsPerPage(false), 0);
    view->SetPrinterScales(600, 600, 0, 0);
    EXPECT_GE(view->GetRowsPerPage(true), 0);
    CloseAll();
  }
};

// A column range from outside reaching two thousand million columns: the
// column editor leaves such a range behind itself when a column is hidden
// later, and it computes nothing. The form arrives with the rest, the
// column named with the success; the list opens at once, its cells empty.
TEST_F(ProgramStructureFiles, AColumnRangePastTheColumnsArrivesNamedAndNeverRunsAway) {
  const QString file = "structure-column-range-2e9.wtdtempl";
  // Every form is asked about, 收费明细表 too.
  const QStringList shown = Import(file, FeeLists());
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.last(), Loaded(file) +
                              "\n\n下列文档结构中所列的栏不计算：\n\n收费明细表\n\n"
                              "　　栏“金额合计”：栏公式：“#c1:2000000000”\n　　公式中的栏范围超界！");
  CKvDatabase* db = owned->GetYearDatabase();
  ASSERT_EQ(QueryLong(db, "Select Count(*) From KvFormFormula Where nFlag=222 And sFormula Like '金额合计*:2000000000'"), 1);

  db->Execute("Insert Into PDS(KNO,LB,OPR,SFDW,T,T0,T1,NU,MN,MY,ZN) "
              "Values('0001','1','101','01','20261214','202612','202612',1,1,15,0)");
  QElapsedTimer timer;
  timer.start();
  boxes.Clear();
  CKvDocumentBase* doc = OpenFeeWindow(kSheet);
  ASSERT_TRUE(doc);
  EXPECT_LT(timer.elapsed(), 20000);
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('|').toStdString();
  auto* form = dynamic_cast<CKvDoc*>(doc);
  ASSERT_TRUE(form);
  ASSERT_EQ(form->GetRowCount(), 1);
  EXPECT_EQ(form->GetRow(0).value(6), "15") << form->GetRow(0).join('|').toStdString();
  EXPECT_EQ(form->GetRow(0).value(8), "") << form->GetRow(0).join('|').toStdString();
  CloseAll();
}

// Column widths and decimals from outside, read within what the column
// editor takes, so each column shows and the list opens, paints and lays
// out its pages at once: every column of 客户台账 (221) or 欠费客户明细表 (223)
// at a display width of 2147483647 (width x 100 + edit width; the 合计
// caption stays a few spaces wide), or at -1 (no width at all, every column
// gone from the list), and 收费明细表's fewest decimals 4 above its most, 0.
TEST_F(ProgramStructureFiles, ColumnWidthsAndDecimalsFromOutsideAreReadWithinTheColumnEditor) {
  const struct {
    const char* file;
    int flag;
    bool widest;
  } cases[] = {{"structure-fact-max-221.wtdtempl", 221, true},
               {"structure-fact-max-223.wtdtempl", 223, true},
               {"structure-fact-minus-1-223.wtdtempl", 223, false},
               {"structure-decimals-fewest-4-most-0-222.wtdtempl", kSheet, false}};
  CKvDatabase* db = owned->GetYearDatabase();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QStringList shown = Import(c.file, FeeLists());
    EXPECT_TRUE(shown.contains(Loaded(c.file))) << shown.join('|').toStdString();
    const QString stored = QString("Select Count(*) From KvFormFormula Where nFlag=%1").arg(c.flag);
    EXPECT_EQ(QueryLong(db, stored),
              QueryLong(db, stored + QString(" And nFact>=101 And nFact<=%1 And nFact Mod 100>=1 And nLess<=nMore")
                                         .arg(kFormColumnWidthMax * 100 + kFormColumnWidthMax)));
    CKvDocumentBase* doc = OpenFeeWindow(c.flag);
    ASSERT_TRUE(doc);
    ExpectColumnsWithinTheColumnEditor(doc, c.widest);
    if (HasFatalFailure()) return;
    CloseAll();
  }
}

// A column descriptor past the bytes a stored one holds: its form cannot
// arrive whole, so it is refused whole in the column editor's words, never
// with the statement the engine refused, and the year file keeps its own.
// A form of the same file with a column range past its columns arrives,
// and the message names both.
TEST_F(ProgramStructureFiles, AFormWhoseDescriptorCannotBeStoredIsRefusedWholeAndNamed) {
  const QString refused = "下列文档结构未载入：\n\n收费明细表\n\n　　栏“金额合计”：公式长度超界！\n\n其余文档结构已载入。";
  const QString both = StructureFileOf({programtest::SheetTotalPastTheDescriptorBound(),
                                        "Update KvFormFormula Set sFormula='欠费月数/NUMBER/MID/12/0/#c1:2000000000' "
                                        "Where nFlag=223 And sFormula Like '欠费月数*'"});
  ASSERT_FALSE(both.isEmpty());
  // The refused form is not asked about.
  const struct {
    QString file;
    QStringList asked;
    QString last;
  } cases[] = {
      {"structure-formula-descriptor-265-bytes.wtdtempl", {"客户台账", "欠费客户明细表"}, refused},
      {both, {"欠费客户明细表"},
       refused + "\n\n下列文档结构中所列的栏不计算：\n\n欠费客户明细表\n\n"
                 "　　栏“欠费月数”：栏公式：“#c1:2000000000”\n　　公式中的栏范围超界！"},
  };
  CKvDatabase* db = owned->GetYearDatabase();
  // 收费明细表's columns and its total's descriptor.
  const auto sheet = [db] {
    return QString::number(QueryLong(db, "Select Count(*) From KvFormFormula Where nFlag=222")) + '|' +
           QueryText(db, "Select sFormula From KvFormFormula Where nFlag=222 And sFormula Like '金额合计*'");
  };
  const QString kept = sheet();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const QStringList shown = Import(c.file, c.asked);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), c.last);
    EXPECT_TRUE(shown.filter("执行下列语句出错").isEmpty()) << shown.join('|').toStdString();
    EXPECT_EQ(sheet(), kept);
  }
  EXPECT_EQ(QueryLong(db, "Select Count(*) From KvFormFormula Where nFlag=223 And sFormula Like '*c1:2000000000'"), 1);
}

// One layout number of 收费明细表 at an end of the int range, one file each:
// read within what the layout can use, so the load stores it so and the
// list opens, paints and lays out its pages without an overflow.
TEST_F(ProgramStructureFiles, LayoutNumbersAtTheIntEndsAreReadWithinTheLayout) {
  const char* const files[] = {
      "structure-int-end-fl-nTopNum-2147483647.wtdtempl",   "structure-int-end-font-lfHeight-2147483647.wtdtempl",
      "structure-int-end-font-lfHeight-m214748364.wtdtempl", "structure-int-end-hn-nRow-2147483647.wtdtempl",
      "structure-int-end-hn-nRow-m2147483648.wtdtempl",      "structure-int-end-page-PageRow-2147483647.wtdtempl",
      "structure-int-end-tw-nCol1-m2147483648.wtdtempl",     "structure-int-end-tw-nRow1-2147483647.wtdtempl",
      "structure-int-end-tw-nRow1-m2147483648.wtdtempl",     "structure-int-end-tw-nRow2-2147483647.wtdtempl",
      "structure-int-end-tw-nRow2-m2147483648.wtdtempl",
  };
  CKvDatabase* db = owned->GetYearDatabase();
  const QString most = QString::number(kFormLayoutMax);
  const QString fonts = QString::number(CKvPrintFormat::kMaxFontHeight);
  const QString lengths = QString::number(CKvPrintFormat::kMaxLength);
  const QStringList outside = {
      "Select Count(*) From KvFormList Where nFlag=222 And (nTopNum<0 Or nTopNum>" + most + ")",
      "Select Count(*) From KvFormTopWord Where nFlag=222 And (nCol1<0 Or nRow1<0 Or nRow2<0 Or nCol1>" + most +
          " Or nRow1>" + most + " Or nRow2>" + most + ")",
      "Select Count(*) From KvFormHeadNote Where nFlag=222 And (nRow<0 Or nRow>" + most + ")",
      "Select Count(*) From KVFONT Where nFlag=222 And (lfHeight<-" + fonts + " Or lfHeight>" + fonts + ")",
      "Select Count(*) From KVPAGESET Where nFlag=222 And (PageRow<0 Or PageRow>" + lengths + ")",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const QStringList shown = Import(file, FeeLists());
    EXPECT_TRUE(shown.contains(Loaded(file))) << shown.join('|').toStdString();
    for (const QString& query : outside) EXPECT_EQ(QueryLong(db, query), 0) << query.toStdString();
    OpenAndPaintTheSheet();
    if (HasFatalFailure()) return;
  }
}

// The column counts of the fee lists' stored forms (客户台账, 收费明细表,
// 欠费客户明细表) and every stored row of those forms.
QStringList FeeListForms(CKvDatabase* db) {
  QStringList rows;
  for (const char* table : {"KvFormList", "KvFormFormula", "KvFormTopWord", "KvFormHeadNote"}) {
    CKvCursor st = db->PrepareQuery(QString("Select * From %1 Where nFlag In (221,222,223)").arg(table));
    const int columns = st.ColumnCount();
    while (st.Next()) {
      QStringList values;
      for (int c = 0; c < columns; ++c) values << st.Text(c);
      rows << QString(table) + ':' + values.join('|');
    }
  }
  rows.sort();
  return rows;
}

// A structure file whose table of columns names a column the schema does
// not have (nFlag renamed): no form of it can be read whole, so each is
// refused whole and named, no statement is asked about, and the year file
// keeps its own forms with all their columns (客户台账 8, 收费明细表 10,
// 欠费客户明细表 7).
TEST_F(ProgramStructureFiles, AFileWhoseColumnsCannotBeReadLeavesEveryFormAsItWas) {
  for (int flag : {221, 222, 223}) ASSERT_TRUE(OpenFeeWindow(flag)) << flag;
  CloseAll();
  CKvDatabase* db = owned->GetYearDatabase();
  const QStringList before = FeeListForms(db);
  for (const auto& [flag, columns] : {std::pair{221, 8}, std::pair{222, 10}, std::pair{223, 7}})
    ASSERT_EQ(QueryLong(db, QString("Select Count(*) From KvFormFormula Where nFlag=%1").arg(flag)), columns);
  const QStringList shown = ImportAnswering("structure-formula-table-column-renamed.wtdtempl", {KVID_OK});
  EXPECT_EQ(shown, QStringList{"下列文档结构未载入：\n\n"
                               "客户台账\n\n　　栏的定义已损坏！\n\n"
                               "收费明细表\n\n　　栏的定义已损坏！\n\n"
                               "欠费客户明细表\n\n　　栏的定义已损坏！\n\n"
                               "文件中的文档结构均未载入！"});
  EXPECT_EQ(FeeListForms(db), before);
}

// A column descriptor of exactly the bytes a stored one holds, as the column
// editor takes it, arrives with its form like any other.
TEST_F(ProgramStructureFiles, ADescriptorOfTheMostBytesAStoredOneHoldsArrives) {
  const QString file = StructureFileOf({programtest::SheetTotalAtTheDescriptorBound()});
  ASSERT_FALSE(file.isEmpty());
  CKvDatabase* db = owned->GetYearDatabase();
  db->Execute("Update KvFormFormula Set sFormula='金额合计/NUMBER/RIGHT/12/0/#c1' Where nFlag=222 And sFormula Like '金额合计*'");
  // Both forms of the file are there already: 是 to each, then the outcome.
  const QStringList shown = ImportAnswering(file, {KVID_YES, KVID_YES, KVID_OK});
  ASSERT_EQ(shown.size(), 3) << shown.join('|').toStdString();
  EXPECT_EQ(shown.last(), "已成功地从文件：" + file + "中载入文档结构！");
  const QString stored =
      QueryText(db, "Select sFormula From KvFormFormula Where nFlag=222 And sFormula Like '金额合计*'");
  EXPECT_EQ(kvgbk::Length(stored), kKvDescriptorBytes);
}

}  // namespace

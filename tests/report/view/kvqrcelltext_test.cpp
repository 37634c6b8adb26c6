// Cell parts, display texts and the edit state of a report document.
#include <gtest/gtest.h>

#include "report/view/kvqrdoc.h"

namespace {

// Character 1 divides a cell string into its parts: 0 is the master text, 1 the fetch formula, 2
// the audit formula and 3 the sub text.
const QString kSep(QChar(1));
// Font switches are stored inside the text. This one is two characters long, while the face switch
// below carries a name of any length and ends at \x1c, so code that skips switches has to look for
// that end mark.
const QString kBold = QStringLiteral("\x1bG");
const QString kFace = QStringLiteral("\x1bO宋体\x1c");

// A document of one row of `cells`.
struct OneRowDoc {
  // The document is public so that a test can change the edit state, formats or mode after
  // construction.
  CKvqrDoc doc;
  explicit OneRowDoc(const QStringList& cells) {
    doc.m_qrData.m_nRowNum = 1;
    doc.m_qrData.m_nColNum = static_cast<int>(cells.size());
    doc.m_qrData.m_arCell = cells;
    // The formats run parallel to the cells, one pair per cell. A test that looks at number
    // display puts its own list here.
    doc.m_qrData.m_arNumFormat = QList<KvqrPair>(cells.size(), KvqrPair{0, 6});
  }
};

// Reading a part that the cell lacks gives the master text: "总额" holds no separator, so part 1 is
// "总额" again. With codes on, the switches at the start of the master are put before the part, so
// bold "x" with the formula sum(A1:A3) gives a bold formula. With codes off, switches in the
// middle of a text go too, and the face switch is dropped along with its name.
TEST(QrCellText, ExtractFallsBackToTheMasterTextAndKeepsItsLeadingCodes) {
  struct Case {
    QString cell;
    int part;
    bool codes;
    QString want;
  } cases[] = {
      {"总额", 1, false, "总额"},
      {"总额", 1, true, "总额"},
      {kBold + "x" + kSep + "sum(A1:A3)", 1, true, kBold + "sum(A1:A3)"},
      {kBold + "x" + kSep + "sum(A1:A3)", 1, false, "sum(A1:A3)"},
      {kBold + "x" + kSep + "sum(A1:A3)", 2, true, kBold + "x"},
      {kBold + "x" + kSep + "sum(A1:A3)", 2, false, "x"},
      {kFace + "a" + kBold + "b", 0, false, "ab"},
      {kFace + "a" + kSep + "f", 1, true, kFace + "f"},
      {"a" + kSep + kSep + kSep + "s", 3, false, "s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CKvqrDoc::ExtractCellPart(c.cell, c.part, c.codes), c.want) << c.cell.toStdString() << " " << c.part;
}

// Writing part n first adds the separators that are lacking: "abc" with part 2 becomes "abc", two
// separators, "text". The master and the sub text exclude each other. Storing "new" as master over
// an empty one drops part 3 together with its separator, while storing "" keeps it.
TEST(QrCellText, ReplacePartRebuildsTheString) {
  struct Case {
    QString cell;
    QString text;
    int part;
    QString want;
  } cases[] = {
      {"abc", "text", 2, "abc" + kSep + kSep + "text"},
      {"a" + kSep + "f", "text", 0, "text" + kSep + "f"},
      {"合计", "s", 3, "合计" + kSep + kSep + kSep},           // a filled master holds no sub text
      {",", "s", 3, "," + kSep + kSep + kSep + "s"},             // commas count as empty
      {"合计" + kSep + "f" + kSep + "a" + kSep + "s", "new", 0, "new" + kSep + "f" + kSep + "a"},
      {"" + kSep + "f" + kSep + "a" + kSep + "s", "", 0, "" + kSep + "f" + kSep + "a" + kSep + "s"},
      {"a", kBold + "sum(B1)", 1, "a" + kSep + "sum(B1)"},       // formulas are stored plain
      {"a" + kSep + "f" + kSep + "x", kBold + "b", 0, kBold + "b" + kSep + "f" + kSep + "x"},
  };
  for (const Case& c : cases) {
    // ReplaceCellPart rewrites the string it is given, so it works on a copy and the table entry
    // stays whole for the failure message.
    QString cell = c.cell;
    CKvqrDoc::ReplaceCellPart(cell, c.text, c.part);
    EXPECT_EQ(cell, c.want) << c.cell.toStdString() << " " << c.part;
  }
}

// For the absent part 2 this gives the bold switch alone, where ExtractCellPart would give the
// switch and "x". An editor can thus tell an empty part from a filled one and still know its font.
TEST(QrCellText, GetCellTextGivesTheLeadingCodesWithoutFallback) {
  OneRowDoc d({kBold + "x" + kSep + "sum(A1:A3)"});
  EXPECT_EQ(d.doc.GetCellText(0, 0, 0), kBold + "x");
  EXPECT_EQ(d.doc.GetCellText(0, 0, 1), kBold + "sum(A1:A3)");
  EXPECT_EQ(d.doc.GetCellText(0, 0, 2), kBold);
  // GetCellDisplayText takes no part number: the edit state picks the part, here the fetch
  // formula.
  d.doc.m_nEditState = EDIT_FETCH_FORMULA;
  EXPECT_EQ(d.doc.GetCellDisplayText(0, 0, true, false), kBold + "sum(A1:A3)");
}

// The last argument of GetCellDisplayText turns the number format on. A text that is no number,
// such as "12a", passes through unchanged, and leading font switches stay in front of the
// formatted digits.
TEST(QrCellText, NumbersAreShownByTheCellsFormat) {
  OneRowDoc d({"1234.5", "0", "1234.5", "12a", kBold + "-1234.5", "1.5" + kSep + "99"});
  // Traced by column: {2, 2} turns 1234.5 into 1,234.50 and shows a zero as blank; -1 in the first
  // place leaves the digits as typed; {0, 1} gives one decimal, so -1234.5 becomes -1,234.5.
  d.doc.m_qrData.m_arNumFormat = {{2, 2}, {2, 2}, {-1, 2}, {2, 2}, {0, 1}, {2, 2}};
  const QStringList want = {"1,234.50", "", "1234.5", "12a", kBold + "-1,234.5", "1.50"};
  for (int c = 0; c < want.size(); ++c) EXPECT_EQ(d.doc.GetCellDisplayText(c, 0, true, true), want[c]) << c;
  EXPECT_EQ(d.doc.GetCellDisplayText(0, 0, true, false), "1234.5");
  d.doc.m_nEditState = EDIT_FETCH_FORMULA;  // the formula 99 is shown as a number too
  EXPECT_EQ(d.doc.GetCellDisplayText(5, 0, false, true), "99.00");
}

// Column comes before row in these calls. The edit state chooses the part that is written, so the
// audit formula lands behind two separators while the master stays empty.
TEST(QrCellText, SetCellTextWritesThePartOfTheEditState) {
  OneRowDoc d({"a", ""});
  // One string is left although the table still has two columns, so the write to column 1 has to
  // lengthen the array first.
  d.doc.m_qrData.m_arCell.removeLast();  // the string array grows when needed
  d.doc.m_nEditState = EDIT_AUDIT_FORMULA;
  d.doc.SetCellText(1, 0, "x>0");
  EXPECT_EQ(d.doc.m_qrData.m_arCell[1], kSep + kSep + "x>0");
  // Column 5 is beyond the table's two columns. The call is ignored and must not lengthen the
  // array.
  d.doc.SetCellText(5, 0, "outside");
  EXPECT_EQ(d.doc.m_qrData.m_arCell.size(), 2);
}

// The whole-table calls take one text per cell. Reading gives the bare part, with neither the
// master as a fallback nor the leading switches: part 2 of the bold first cell is "" and not the
// bold code.
TEST(QrCellText, PartTextsOfTheWholeTable) {
  OneRowDoc d({kBold + "a" + kSep + "f1", "b", ""});
  QStringList texts;
  d.doc.GetPartTexts(texts, 2);
  EXPECT_EQ(texts, QStringList({"", "", ""}));
  d.doc.GetPartTexts(texts, 1);
  EXPECT_EQ(texts, QStringList({"f1", "", ""}));

  // The third cell ends up as a lone separator: writing an empty formula still makes room for part
  // 1.
  d.doc.SetPartTexts({kBold + "s1", "s2", ""}, 1);  // formulas lose their codes
  EXPECT_EQ(d.doc.m_qrData.m_arCell, QStringList({kBold + "a" + kSep + "s1", "b" + kSep + "s2", kSep}));
  d.doc.SetPartTexts({"n1", "n2", "n3"}, 0);  // a master text keeps the cell's font switches
  EXPECT_EQ(d.doc.m_qrData.m_arCell[0], kBold + "n1" + kSep + "s1");
  const QStringList before = d.doc.m_qrData.m_arCell;
  d.doc.SetPartTexts({"x"}, 0);  // wrong size: nothing
  EXPECT_EQ(d.doc.m_qrData.m_arCell, before);
}

// The formulas need a table with cells, and the sub text needs sub-table mode as well; the master
// text is allowed even at 0 x 0.
TEST(QrCellText, EditStateCommandsAndTheirEnabling) {
  CKvqrDoc empty;
  EXPECT_TRUE(empty.CanSetEditState(EDIT_MASTER_TEXT));
  EXPECT_FALSE(empty.CanSetEditState(EDIT_FETCH_FORMULA));
  EXPECT_FALSE(empty.CanSetEditState(EDIT_AUDIT_FORMULA));

  OneRowDoc d({"a"});
  EXPECT_TRUE(d.doc.CanSetEditState(EDIT_FETCH_FORMULA));
  EXPECT_FALSE(d.doc.CanSetEditState(EDIT_SUB_TEXT));  // outside sub-table mode
  d.doc.m_bSubTable = true;
  EXPECT_TRUE(d.doc.CanSetEditState(EDIT_SUB_TEXT));
  // The result tells whether the view has to be drawn again, so choosing the current state returns
  // false.
  EXPECT_FALSE(d.doc.SetEditState(EDIT_MASTER_TEXT));  // already shown: no repaint
  EXPECT_TRUE(d.doc.SetEditState(EDIT_AUDIT_FORMULA));
  EXPECT_EQ(d.doc.m_nEditState, EDIT_AUDIT_FORMULA);
  for (int counter : d.doc.m_nChanges) EXPECT_EQ(counter, 0);  // no change of the report
}

}  // namespace

namespace {

// The limit is counted in bytes, two for a Chinese character: up to 30 stay whole, and a longer
// title keeps at most 28 and gets three dots.
TEST(QrDocTitles, PathTextsAndTheCutOfLongTitles) {
  EXPECT_EQ(CKvqrDoc::DatabasePathText(12, "资产负债表", false, ""), "(12)资产负债表");
  EXPECT_EQ(CKvqrDoc::DatabasePathText(12, "资产负债表", true, "3"), "(12)资产负债表\\3");
  EXPECT_EQ(CKvqrDoc::DatabasePathText(-1, "x", false, ""), "新报表");
  EXPECT_EQ(CKvqrDoc::MakeTitle(QString(30, 'a')), QString(30, 'a'));
  EXPECT_EQ(CKvqrDoc::MakeTitle(QString(31, 'a')), QString(28, 'a') + "...");
  // 27 single bytes and a Chinese character across the 28th byte: it goes whole.
  EXPECT_EQ(CKvqrDoc::MakeTitle(QString(27, 'a') + "资产负债"), QString(27, 'a') + "...");
}

// The text depends on where the report is kept, whether it is new and whether rows or columns
// changed. A report is new when its table number is -1 or its file path is empty, and that is
// asked before anything else is named.
TEST(QrDocTitles, TheSevenSaveQuestions) {
  using Q = CKvqrDoc::SaveQuestion;
  Q db;
  db.nTableNo = 12;
  db.name = "资产负债表";
  Q dbNew = db;
  dbNew.nTableNo = -1;
  // In a data file the sub-table number joins the title after a backslash.
  Q dbRows = db;
  dbRows.bRowColChanged = true;
  dbRows.bSubTable = true;
  dbRows.subNo = "3";
  Q file;
  file.bDatabase = false;
  file.filePath = "/r/a.QJR";
  Q fileNew = file;
  fileNew.filePath.clear();
  // Sub-table mode without a sub file path adds no second line to the question.
  Q fileRows = file;
  fileRows.bRowColChanged = true;
  fileRows.bSubTable = true;
  Q fileSub = file;
  fileSub.bSubTable = true;
  fileSub.subFilePath = "/r/a/1.QZN";
  EXPECT_EQ(CKvqrDoc::SaveModifiedText(dbNew), "新建报表存盘吗？");
  EXPECT_EQ(CKvqrDoc::SaveModifiedText(db), "当前报表：\n\n  (12)资产负债表\n\n    已被改变，存盘吗？");
  EXPECT_EQ(CKvqrDoc::SaveModifiedText(dbRows), "当前报表：\n\n  (12)资产负债表\\3\n\n    的行栏数已被改变，存盘吗？");
  EXPECT_EQ(CKvqrDoc::SaveModifiedText(fileNew), "新建报表存盘吗？");
  EXPECT_EQ(CKvqrDoc::SaveModifiedText(fileRows), "当前报表：\n\n  /r/a.QJR\n\n    的行栏数已被改变，存盘吗？");
  EXPECT_EQ(CKvqrDoc::SaveModifiedText(fileSub), "当前报表：\n\n  /r/a.QJR\n  /r/a/1.QZN\n\n    已被改变，存盘吗？");
  EXPECT_EQ(CKvqrDoc::SaveModifiedText(file), "当前报表：\n\n  /r/a.QJR\n\n    已被改变，存盘吗？");
}

// An empty or read-only report is refused first, even when the new flag is set. After that, the
// new flag, the fifth argument or one counter above zero is enough.
TEST(QrDocTitles, Modified) {
  int counters[10] = {};
  EXPECT_TRUE(CKvqrDoc::IsReportModified(1, 1, false, true, false, counters, 10));    // new
  EXPECT_FALSE(CKvqrDoc::IsReportModified(0, 0, false, true, false, counters, 10));   // 0 x 0 never
  EXPECT_FALSE(CKvqrDoc::IsReportModified(1, 1, true, true, false, counters, 10));    // read-only
  EXPECT_FALSE(CKvqrDoc::IsReportModified(1, 1, false, false, false, counters, 10));
  EXPECT_TRUE(CKvqrDoc::IsReportModified(1, 1, false, false, true, counters, 10));
  counters[8] = 1;
  EXPECT_TRUE(CKvqrDoc::IsReportModified(1, 1, false, false, false, counters, 10));
}

}  // namespace

namespace {

// The empty argument plays no part in the title. SetPathName builds it from the document's own
// key, so it has to be called again after the key changes.
TEST(QrDocTitles, TitlesFollowTheStorageKey) {
  CKvqrDoc doc;
  doc.m_bDatabase = true;
  doc.m_nTableNo = 12;
  doc.m_qrData.m_sNa = "资产负债表";
  doc.SetPathName(QString());
  EXPECT_EQ(doc.GetTitle(), "(12)资产负债表");
  doc.m_bSubTable = true;
  doc.m_strSubNo = "3";
  doc.SetPathName(QString());
  EXPECT_EQ(doc.GetTitle(), "(12)资产负债表\\3");
  // Number -1 wins over the name and the sub number, which are both still set.
  doc.m_nTableNo = -1;
  doc.SetPathName(QString());
  EXPECT_EQ(doc.GetTitle(), "新报表");
  // The storage switch: the file key is kept apart.
  doc.m_bDatabase = false;
  doc.m_bSubTable = false;
  doc.SetPathName(QString());
  EXPECT_EQ(doc.GetTitle(), "新报表文件");
  // Only the file name counts, without its folder. The cut at 28 bytes leaves 14 characters of two
  // bytes each.
  doc.m_strFilePath = "/r/" + QString(20, QChar(0x8D44)) + ".QJR";  // 44 bytes
  doc.SetPathName(QString());
  EXPECT_EQ(doc.GetTitle(), QString(14, QChar(0x8D44)) + "...");
}

}  // namespace

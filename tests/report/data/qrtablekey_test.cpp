/*
 * Tests the report catalogue in table qrInfo7 and the operations that keep the other report tables
 * in step with it: listing, renumbering, deleting, copying, and the save dialog built on them. A
 * key is a report number plus a sub-table number, a path of levels joined by backslashes; an empty
 * path means the master table. The fixture supplies an open database: AddMaster, AddKey and AddSub
 * fill it, one operation runs, and Count, SubNos or Load read the tables back. Refusals travel as
 * CKvRefusal, so RefusalOf turns them into text, and the tests then look at the rows to see that
 * nothing moved.
 */
#include <gtest/gtest.h>

#include "qrcatalogfixture.h"
#include "report/data/qrsavetabledlg.h"
#include "util/kvexception.h"

#include <QLineEdit>

using qrtest::ReportFile;

namespace {

// The refusal a catalogue change throws, or "" when it threw none.
template <typename F>
QString RefusalOf(F&& f) {
  // Just CKvRefusal is turned into text. Another exception, such as a database error, passes
  // through and fails the test instead of looking like a refusal.
  try {
    f();
  } catch (const CKvRefusal& r) {
    // EXPECT rather than ASSERT, because the function must go on to return the message for the
    // caller's own comparison.
    EXPECT_EQ(r.Icon(), KV_REFUSAL_PLAIN);
    return r.Message();
  }
  return QString();
}

}  // namespace

// AddKey writes catalogue rows alone, which is why HasSubValues is false until AddSub also stores
// a value.
TEST_F(ReportFile, KeysAreListedLoadedAndFound) {
  AddKey(2, "", "资产负债表", "Z01");
  AddKey(2, "1", "一月", "");
  AddKey(2, "1\\3", "三日", "R3");
  CKvqrTableKeyArray keys;
  keys.append(CKvqrTableKey(9, "x"));  // the array is not emptied first
  // The result is the size of the array, not the number of rows read: the stale key at index 0
  // plus three rows make 4. The empty sub number sorts first, so the master is at index 1.
  EXPECT_EQ(CKvqrTableKey::ListKeys("Where nNo=? Order By sSubNo", keys, &db, {2}), 4);
  EXPECT_EQ(keys[1].sNa, "资产负债表");
  EXPECT_EQ(keys[3].sSubNo, "1\\3");
  EXPECT_EQ(keys[3].srptNo, "R3");

  // A successful Load fills name and report code; one that finds no row returns false and must
  // leave the object's former contents untouched.
  CKvqrTableKey k;
  EXPECT_TRUE(k.Load(2, "1\\3", &db));
  EXPECT_TRUE(k.IsEqual(CKvqrTableKey(2, "1\\3", "三日", "R3")));
  CKvqrTableKey before = k;
  EXPECT_FALSE(k.Load(2, "4", &db));
  EXPECT_TRUE(k.IsEqual(before));

  // FindInArray returns the index and copies the entry found into the object. Numbers are compared
  // literally here, so 1/3 with a forward slash does not find 1\3 and gives -1.
  CKvqrTableKey f;
  EXPECT_EQ(f.FindInArray(2, "1", keys), 2);
  EXPECT_EQ(f.sNa, "一月");
  EXPECT_EQ(f.FindInArray(2, "1/3", keys), -1);
  f.Empty();
  EXPECT_TRUE(f.IsEqual(CKvqrTableKey()));

  EXPECT_FALSE(CKvqrTableKey::HasSubValues(2, &db));
  AddSub(2, "1");
  EXPECT_TRUE(CKvqrTableKey::HasSubValues(2, &db));
}

// The text before the first backslash is the report number and the rest, further backslashes
// included, is the sub number: 7\3\1 gives 7 and 3\1. Empty text gives -1, while a first part that
// is no number gives 0.
TEST(QrTableKey, TablePathsSplit) {
  const struct {
    const char* text;
    int no;
    const char* sub;
  } cases[] = {{"", -1, ""}, {"7", 7, ""}, {"7\\3\\1", 7, "3\\1"}, {"x\\2", 0, "2"}, {"12\\", 12, ""}};
  // Both outputs start with values that no case expects, so an output left unwritten shows up as a
  // failure.
  for (const auto& c : cases) {
    int no = 99;
    QString sub = "old";
    CKvqrTableKey::SplitTablePath(QString::fromUtf8(c.text), &no, &sub);
    EXPECT_EQ(no, c.no) << c.text;
    EXPECT_EQ(sub, QString::fromUtf8(c.sub)) << c.text;
  }
}

// A level may be 0 but may not have a leading zero, so 0\12\3 passes and 1\02 does not. Empty
// levels are refused wherever they stand, and the full-width digit shows that ASCII digits are
// required.
TEST(QrTableKey, SubTableNumbers) {
  for (const char* ok : {"1", "3\\1", "0\\12\\3", "12\\10\\3"}) EXPECT_TRUE(QrIsValidSubNo(ok)) << ok;
  for (const char* bad : {"", "\\1", "1\\", "1\\\\2", "1\\02", "1a", "１"}) EXPECT_FALSE(QrIsValidSubNo(bad)) << bad;
  EXPECT_EQ(QrParentSubNo("3\\2\\5"), "3\\2");
  EXPECT_EQ(QrParentSubNo("3"), "");
  // The pattern ends in a backslash and a star, so it matches descendants but not the number
  // itself. Characters with a meaning in Like are put in brackets to stand for themselves.
  EXPECT_EQ(QrDescendantPattern("3\\2"), "3\\2\\*");
  EXPECT_EQ(QrDescendantPattern("1*?#[x"), "1[*][?][#][[]x\\*");
}

// For 1 the pattern is 1\*, which passes over 1 itself, its text neighbours 10 and 11, and 1x\2.
// Without the backslash before the star, all of these would count as descendants.
TEST_F(ReportFile, DescendantPatternsTakeBackslashesAndPatternCharactersLiterally) {
  for (const char* sub : {"1", "1\\1", "1\\2\\5", "10", "11", "1x\\2", "1*\\2", "1*"}) AddKey(4, sub);
  CKvqrTableKeyArray keys;
  CKvqrTableKey::ListKeys("Where nNo=4 And sSubNo Like ? Order By sSubNo", keys, &db, {QrDescendantPattern("1")});
  ASSERT_EQ(keys.size(), 2);
  EXPECT_EQ(keys[0].sSubNo, "1\\1");
  EXPECT_EQ(keys[1].sSubNo, "1\\2\\5");
  keys.clear();
  // Here the pattern is 1[*]\*. With the star unbracketed it would also match 1\1, 1\2\5 and 1x\2,
  // and operations on 1* would reach other sub tables.
  CKvqrTableKey::ListKeys("Where nNo=4 And sSubNo Like ?", keys, &db, {QrDescendantPattern("1*")});
  ASSERT_EQ(keys.size(), 1);
  EXPECT_EQ(keys[0].sSubNo, "1*\\2");
}

// Both reports must survive: the old number keeps its rows and name, and the number asked for
// still has its single row.
TEST_F(ReportFile, RenumberingAMasterOntoAnExistingNumberIsRefusedAndChangesNothing) {
  AddMaster(5, "五");
  AddMaster(9, "九");
  const CKvqrTableKey renamed(9, "", "新", "R");
  EXPECT_EQ(RefusalOf([&] { renamed.Modify(CKvqrTableKey(5, ""), &db); }), "该报表已存在！");
  EXPECT_EQ(Count("Select Count(*) From qrInfo Where nNo=5 And sNa='五'"), 1);
  EXPECT_EQ(Count("Select Count(*) From qrInfo Where nNo=9"), 1);
  EXPECT_EQ(Count("Select Count(*) From qrInfo7 Where nNo=5"), 1);
}

TEST_F(ReportFile, RenumberingAMasterMovesItsReportAndVariables) {
  AddMaster(5, "五");
  AddSub(5, "1");
  // A variable with the same report number but another nSoft. Modify has to select by nSoft as
  // well, since KVVAR is shared between modules.
  db.Execute("Insert Into KVVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(12,5,'#fee','1','',4)");
  const CKvqrTableKey moved(12, "", "十二", "R12");
  EXPECT_TRUE(moved.Modify(CKvqrTableKey(5, ""), &db));
  // Checking that 5 is gone would also pass if the rows had been deleted, so the new number must
  // have rows in each of the eight tables too. AddSub above provides the one for qrInfo6.
  for (const char* t : {"qrInfo", "qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4", "qrInfo5", "qrInfo6", "qrInfo7"}) {
    EXPECT_EQ(Count(QString("Select Count(*) From %1 Where nNo=5").arg(t)), 0) << t;
    EXPECT_GT(Count(QString("Select Count(*) From %1 Where nNo=12").arg(t)), 0) << t;
  }
  CKvqrTableKey k;
  ASSERT_TRUE(k.Load(12, "", &db));
  EXPECT_EQ(k.sNa, "十二");
  EXPECT_EQ(k.srptNo, "R12");
  EXPECT_EQ(Count("Select Count(*) From KVVAR Where nSoft=3 And nNo=12"), 1);
  // Another module's variables of the same number stay.
  EXPECT_EQ(Count("Select Count(*) From KVVAR Where nSoft=12 And nNo=5"), 1);
  // Keys of different kinds change nothing.
  EXPECT_FALSE(CKvqrTableKey(12, "").Modify(CKvqrTableKey(12, "1"), &db));
  // Both keys are sub tables here, but of different masters. Modify answers false instead of
  // throwing, so a caller has to look at the result as well as catch refusals.
  EXPECT_FALSE(CKvqrTableKey(13, "1").Modify(CKvqrTableKey(12, "1"), &db));
}

// Renaming 2 to 12 replaces the leading part of its descendants, so 2\10\3 becomes 12\10\3, while
// 20 merely starts with the same digit and stays. Catalogue and values must change together or the
// values lose their catalogue row.
TEST_F(ReportFile, RenumberingASubTableMovesItsDescendantsAndValues) {
  AddMaster(1);
  for (const char* sub : {"2", "2\\10", "2\\10\\3", "20", "3"}) AddSub(1, sub);
  EXPECT_TRUE(CKvqrTableKey(1, "12", "十二月", "R").Modify(CKvqrTableKey(1, "2"), &db));
  EXPECT_EQ(SubNos("qrInfo7", 1), QStringList({"", "12", "12\\10", "12\\10\\3", "20", "3"}));
  EXPECT_EQ(SubNos("qrInfo6", 1), QStringList({"12", "12\\10", "12\\10\\3", "20", "3"}));
  CKvqrTableKey k;
  ASSERT_TRUE(k.Load(1, "12", &db));
  EXPECT_EQ(k.sNa, "十二月");

  // A sub table moved below itself keeps its subtree whole.
  EXPECT_TRUE(CKvqrTableKey(1, "3\\1", "三").Modify(CKvqrTableKey(1, "3"), &db));
  // The new number 3\1 is itself a descendant of the old number 3. If the renaming were applied
  // again to its own result, the row would end up as 3\1\1.
  EXPECT_EQ(SubNos("qrInfo7", 1), QStringList({"", "12", "12\\10", "12\\10\\3", "20", "3\\1"}));
}

// The length limit applies to the longest descendant, not just to the number typed: 123456789012
// has 12 characters and would fit on its own.
TEST_F(ReportFile, SubTableRenumberingRefusals) {
  AddMaster(1);
  for (const char* sub : {"2", "2\\10", "2\\10\\3", "4", "5\\1"}) AddSub(1, sub);
  AddKey(1, "5");
  const QStringList before = SubNos("qrInfo7", 1);
  EXPECT_EQ(RefusalOf([&] { CKvqrTableKey(1, "4").Modify(CKvqrTableKey(1, "2"), &db); }), "该子表已存在！");
  // 2\10\3 grows by 11 characters to 17.
  EXPECT_EQ(RefusalOf([&] { CKvqrTableKey(1, "123456789012").Modify(CKvqrTableKey(1, "2"), &db); }),
            "修改成目标表号后表号超长！");
  // Catalogue and values are both compared, since a renumbering stopped halfway could leave the
  // two tables disagreeing. Number 5 is missing from the second list because AddKey gave it no
  // value.
  EXPECT_EQ(SubNos("qrInfo7", 1), before);
  EXPECT_EQ(SubNos("qrInfo6", 1), QStringList({"2", "2\\10", "2\\10\\3", "4", "5\\1"}));
  // A leaf may take up to 15 characters.
  EXPECT_TRUE(CKvqrTableKey(1, "123456789012345").Modify(CKvqrTableKey(1, "4"), &db));
}

// An empty sub number deletes the whole report, its rows in the eight tables and its variables. A
// sub number deletes that table and its descendants, so 10 and 11 remain after deleting 1.
TEST_F(ReportFile, DeletingTakesTheSubtreeOnly) {
  AddMaster(1);
  for (const char* sub : {"1", "1\\1", "1\\2\\5", "10", "11"}) AddSub(1, sub);
  AddMaster(2);
  AddSub(2, "1");
  CKvqrTableKey::Delete(1, "1", &db);
  EXPECT_EQ(SubNos("qrInfo7", 1), QStringList({"", "10", "11"}));
  EXPECT_EQ(SubNos("qrInfo6", 1), QStringList({"10", "11"}));

  CKvqrTableKey::Delete(1, "", &db);
  for (const char* t : {"qrInfo", "qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4", "qrInfo5", "qrInfo6", "qrInfo7"})
    EXPECT_EQ(Count(QString("Select Count(*) From %1 Where nNo=1").arg(t)), 0) << t;
  EXPECT_EQ(Count("Select Count(*) From KVVAR Where nSoft=3 And nNo=1"), 0);
  EXPECT_EQ(Count("Select Count(*) From qrInfo6 Where nNo=2"), 1);
  EXPECT_EQ(Count("Select Count(*) From KVVAR Where nNo=2"), 1);
}

// Copied numbers are taken relative to the source item and placed below the destination item. From
// source 1, the row 1\1 becomes 1 below a master and 7\1 below sub table 7; the source item itself
// is not copied.
TEST_F(ReportFile, SubStructuresCopyInFourPatterns) {
  AddMaster(4);
  AddKey(4, "1", "一", "R1");
  AddKey(4, "1\\1", "一一", "R11");
  AddKey(4, "2", "二", "");
  db.Execute("Insert Into qrInfo6(nNo,sSubNo,nx,ny,sValue) Values(4,'1',1,1,'v')");
  AddMaster(8);
  AddKey(8, "3", "三");
  AddKey(8, "3\\2", "旧名", "OLD");

  const struct {
    int srcNo;
    const char* srcSub;
    int dstNo;
    const char* dstSub;
    QStringList expected;
  } cases[] = {
      // master below a sub table: 3\1, 3\1\1 and 3\2 (which exists and is renamed)
      {4, "", 8, "3", {"", "3", "3\\1", "3\\1\\1", "3\\2"}},
      // master below a master
      {4, "", 9, "", {"1", "1\\1", "2"}},
      // sub table below a master: the part below the item
      {4, "1", 10, "", {"1"}},
      // sub table below a sub table
      {4, "1", 11, "7", {"7\\1"}},
  };
  // The cases share one database but write to different report numbers, so none disturbs the next.
  // Reports 9, 10 and 11 have no catalogue row beforehand, and the expected lists show that no
  // master row is made for them.
  for (const auto& c : cases) {
    int no = c.dstNo;
    QString sub = QString::fromUtf8(c.dstSub);
    EXPECT_TRUE(CKvqrTableKey::CopySubStructure(c.srcNo, QString::fromUtf8(c.srcSub), &no, &sub, &db, &db));
    EXPECT_EQ(SubNos("qrInfo7", c.dstNo), c.expected) << c.dstNo;
  }
  CKvqrTableKey k;
  ASSERT_TRUE(k.Load(8, "3\\2", &db));
  // The existing row 3\2 takes over the source's name and also its empty report code, which
  // replaces OLD.
  EXPECT_TRUE(k.IsEqual(CKvqrTableKey(8, "3\\2", "二", "")));
  ASSERT_TRUE(k.Load(8, "3\\1\\1", &db));
  EXPECT_EQ(k.srptNo, "R11");
  // Catalogue rows only.
  EXPECT_EQ(Count("Select Count(*) From qrInfo6 Where nNo<>4"), 0);

  // A number that would grow past 15 characters is left out.
  AddKey(12, "12345678901234", "长");
  // The destination has 14 characters, and \1 would bring it to 16. The call still returns true,
  // so its result does not tell that rows were left out.
  int no = 12;
  QString sub = "12345678901234";
  EXPECT_TRUE(CKvqrTableKey::CopySubStructure(4, "", &no, &sub, &db, &db));
  EXPECT_EQ(SubNos("qrInfo7", 12), QStringList({"12345678901234"}));
}

// New numbers are one above the greatest number at the same level. Proposals are read from the
// catalogue and merely fill the fields; writing is a separate step.
TEST_F(ReportFile, SaveDialogProposals) {
  // An empty catalogue.
  CKvqrSaveTableFields f = QrProposeSaveTable(QR_SAVE_MASTER, -1, "", &db);
  EXPECT_EQ(f.sMasterNo, "1");
  f = QrProposeSaveTable(QR_SAVE_MASTER_AND_SUB, -1, "", &db);
  EXPECT_EQ(f.sMasterNo, "1");
  EXPECT_EQ(f.sSubNo, "1");
  EXPECT_EQ(f.sSubNa, "月");

  AddMaster(7, "七");
  db.Execute("Update qrInfo7 Set srptNo='R7' Where nNo=7");
  AddKey(7, "3");
  AddKey(7, "3\\2");
  AddKey(7, "3\\2\\1", "甲");
  AddKey(7, "3\\2\\4", "乙");
  AddKey(7, "3\\2\\4\\9", "子");
  // The children of 3\2 are 1 and 4, so 5 comes next and the name is taken from 4. The grandchild
  // 3\2\4\9 is a level deeper and must not make the proposal 10.
  f = QrProposeSaveTable(QR_NEW_SUB, 7, "3\\2", &db);
  EXPECT_EQ(f.sSubNo, "3\\2\\5");
  EXPECT_EQ(f.sSubNa, "乙");
  EXPECT_EQ(f.sMasterNa, "七");
  EXPECT_EQ(f.sMasterRpt, "R7");
  // Directly below the master the greatest number is 3; the deeper rows do not count, which gives
  // 4.
  f = QrProposeSaveTable(QR_NEW_SUB, 7, "", &db);
  EXPECT_EQ(f.sSubNo, "4");
  f = QrProposeSaveTable(QR_SAVE_MASTER, 7, "", &db);
  EXPECT_EQ(f.sMasterNo, "8");
  f = QrProposeSaveTable(QR_MODIFY_SUB, 7, "3\\2\\1", &db);
  EXPECT_EQ(f.sSubNo, "3\\2\\1");
  EXPECT_EQ(f.sSubNa, "甲");
  EXPECT_EQ(f.sMasterNo, "7");
}

TEST_F(ReportFile, SaveDialogChecks) {
  AddMaster(7, "七");
  AddKey(7, "3");
  // Each case holds the mode, the fields, the expected message and the control to receive the
  // focus. An empty message with focus 0 means accepted. Sub number 3\1 passes because 3 is in the
  // catalogue, while 4\1 and 1\2 lack their parent row.
  const struct {
    int mode;
    CKvqrSaveTableFields fields;
    const char* message;
    int focus;
  } cases[] = {
      {QR_SAVE_MASTER, {"", "名", "", "", "", ""}, "母表号不能为空！", IDC_QR_MASTER_NO},
      {QR_SAVE_MASTER, {"0", "名", "", "", "", ""}, "母表号应为大于 0 的数！", IDC_QR_MASTER_NO},
      {QR_SAVE_MASTER, {"8", "", "", "", "", ""}, "母表名不能为空！", IDC_QR_MASTER_NA},
      // A new master may not take a stored report's number.
      {QR_SAVE_MASTER, {"7", "名", "", "", "", ""}, "该报表已存在！", IDC_QR_MASTER_NO},
      {QR_SAVE_MASTER_AND_SUB, {"8", "名", "", "", "月", ""}, "子表号不能为空！", IDC_QR_SUB_NO},
      {QR_SAVE_MASTER_AND_SUB, {"8", "名", "", "1\\\\2", "月", ""}, "子表号不正确！", IDC_QR_SUB_NO},
      {QR_SAVE_MASTER_AND_SUB, {"8", "名", "", "1\\2", "月", ""}, "该子表无父级！", IDC_QR_SUB_NO},
      {QR_NEW_SUB, {"7", "七", "", "3\\1", "月", ""}, "", 0},
      {QR_NEW_SUB, {"7", "七", "", "4\\1", "月", ""}, "该子表无父级！", IDC_QR_SUB_NO},
      {QR_SAVE_MASTER, {"8", "名", "", "", "", ""}, "", 0},
      {QR_MODIFY_MASTER, {"7", "新名", "", "", "", ""}, "", 0},
  };
  for (const auto& c : cases) {
    CKvqrTableKey master, sub;
    // Preset to a value no case expects, so that accepted input must set the focus to 0
    // explicitly.
    int focus = -1;
    EXPECT_EQ(QrCheckSaveTable(c.mode, c.fields, &db, &master, &sub, &focus), QString::fromUtf8(c.message))
        << c.mode << " " << c.fields.sMasterNo.toStdString() << " " << c.fields.sSubNo.toStdString();
    EXPECT_EQ(focus, c.focus);
  }
}

TEST_F(ReportFile, SaveDialogModifyModesWriteTheCatalogue) {
  AddMaster(7, "七");
  AddMaster(9, "九");
  AddSub(7, "3");
  CKvqrTableKey master, sub;
  int focus = 0;
  CKvqrSaveTableFields f{"9", "七", "", "", "", ""};
  // The check lets a modified master take number 9 although it is in use. The refusal comes from
  // QrApplySaveTable, so callers must be ready for the exception even after a check without a
  // message.
  ASSERT_EQ(QrCheckSaveTable(QR_MODIFY_MASTER, f, &db, &master, &sub, &focus), "");
  EXPECT_EQ(RefusalOf([&] { QrApplySaveTable(QR_MODIFY_MASTER, CKvqrTableKey(7, ""), master, sub, &db); }),
            "该报表已存在！");
  f = {"7", "七", "", "5", "五月", "R5"};
  ASSERT_EQ(QrCheckSaveTable(QR_MODIFY_SUB, f, &db, &master, &sub, &focus), "");
  EXPECT_TRUE(QrApplySaveTable(QR_MODIFY_SUB, CKvqrTableKey(7, "3"), master, sub, &db));
  EXPECT_EQ(SubNos("qrInfo6", 7), QStringList({"5"}));
}

// The definition is saved once for report 3, then the same object is changed and stored as the
// values of two sub tables. The copy has to bring over both kinds of rows.
TEST_F(ReportFile, CopyingAReportTakesTheNextNumberAndOnePrefix) {
  CKvqrData report = qrtest::MakeTable(2, 3);
  report.m_sNa = "利润表";
  report.m_srptNo = "L01";
  report.m_arCell[0] = QString("收入") + QChar(1) + "f" + QChar(1);
  report.SaveAllToDb(3, "", false, &db);
  report.m_arCell[0] = "12";
  report.m_sTableNa = "一月";
  report.m_srptNo = "";
  report.WriteSubValues(3, "1", true, &db);
  report.WriteSubValues(3, "1\\2", true, &db);
  // Takes number 8, so the next free number is 9, not 4: a copy goes past the greatest number
  // instead of filling gaps.
  AddMaster(8, "其他");

  int no = 0;
  QString sub;
  ASSERT_TRUE(CKvqrTableKey::CopyReport(3, "", &no, &sub, &db, &db));
  EXPECT_EQ(no, 9);
  CKvqrTableKey k;
  ASSERT_TRUE(k.Load(9, "", &db));
  EXPECT_EQ(k.sNa, "复件_利润表");
  EXPECT_EQ(k.srptNo, "L01");
  EXPECT_EQ(SubNos("qrInfo7", 9), QStringList({"", "1", "1\\2"}));
  EXPECT_EQ(SubNos("qrInfo6", 9), QStringList({"1", "1\\2"}));
  ASSERT_TRUE(k.Load(9, "1", &db));
  EXPECT_EQ(k.sNa, "一月");
  CKvqrData copy;
  ASSERT_TRUE(copy.LoadFromDb(9, "1", false, &db));
  // Loading a sub table joins the definition's cell text with the stored value, separated by
  // character 1. The value 12 therefore follows the three parts of the definition, the last of
  // which is empty.
  EXPECT_EQ(copy.m_arCell[0], QString("收入") + QChar(1) + "f" + QChar(1) + QChar(1) + "12");

  // The copy of the copy keeps one prefix.
  ASSERT_TRUE(CKvqrTableKey::CopyReport(9, "", &no, &sub, &db, &db));
  EXPECT_EQ(no, 10);
  ASSERT_TRUE(k.Load(10, "", &db));
  EXPECT_EQ(k.sNa, "复件_利润表");

  // Into another file where the number is free: number and name stay.
  CKvDatabase other;
  qrtest::CreateReportFile(&other, kvtest::YearLocation(kvtest::NewTempDir("qr"), "2027.wtd"));
  // The destination database comes before the source. The value rows counted below are one for
  // each of the two sub tables.
  ASSERT_TRUE(CKvqrTableKey::CopyReport(3, "", &no, &sub, &other, &db));
  EXPECT_EQ(no, 3);
  ASSERT_TRUE(k.Load(3, "", &other));
  EXPECT_EQ(k.sNa, "利润表");
  EXPECT_EQ(QueryLong(&other, "Select Count(*) From qrInfo6 Where nNo=3"), 2);

  // A report that cannot be read is no copy.
  EXPECT_FALSE(CKvqrTableKey::CopyReport(44, "", &no, &sub, &db, &db));
}

TEST_F(ReportFile, SaveDialogShowsItsModeAndHandsOverItsKeys) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 该子表已存在！
  AddMaster(7, "七");
  AddKey(7, "3");
  {
    CKvqrSaveTableDlg dlg(QR_NEW_SUB, 7, "3", &db);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "新增子表");
    EXPECT_FALSE(dlg.GetDlgItem(IDC_QR_MASTER_NO)->isEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(IDC_QR_SUB_NO)->isEnabled());
    auto* subNo = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_QR_SUB_NO));
    EXPECT_EQ(subNo->text(), "3\\1");
    subNo->setText("3\\4");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // In this mode the dialog just hands the key over. The list at the end of the test has no 3\4,
    // so storing the new sub table is left to the caller.
    EXPECT_TRUE(dlg.m_subKey.IsEqual(CKvqrTableKey(7, "3\\4", "月", "")));
    EXPECT_EQ(dlg.m_givenKey.sSubNo, "3");
  }
  {
    // Slashes of the given number become backslashes; a refused change keeps the dialog open.
    AddKey(7, "3\\1");
    AddKey(7, "3\\2");
    CKvqrSaveTableDlg dlg(QR_MODIFY_SUB, 7, "3/1", &db);
    dlg.show();
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.GetDlgItem(IDC_QR_MASTER_NA)->isEnabled());
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_QR_SUB_NO))->setText("3\\2");
    // A marker that is neither Accepted nor Rejected: if it is unchanged after OnOK, the dialog
    // was not closed.
    dlg.setResult(-1);
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), -1);
    EXPECT_EQ(boxes.Texts(), QStringList{"该子表已存在！"});
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_QR_SUB_NO))->setText("3\\5");
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(SubNos("qrInfo7", 7), QStringList({"", "3", "3\\2", "3\\5"}));
  }
}

// Catalogue rows numbered beyond an int (a file written elsewhere, a typed
// statement) are no reports of this program: never listed under the small
// number their low 32 bits give, never counted for the next free number, so
// a copy never lands on a report that is there.
TEST_F(ReportFile, RowsNumberedBeyondAnIntAreLeftOut) {
  AddMaster(3, "三");
  AddMaster(4, "四");
  AddMaster(9, "远");
  AddKey(9, "1", "远子");
  // Table qrInfo6 is not in this list because report 9 was given no sub-table values.
  for (const char* table : {"qrInfo", "qrInfo1", "qrInfo2", "qrInfo3", "qrInfo4", "qrInfo5", "qrInfo7"})
    db.Execute(QString("Update %1 Set nNo=4294967299 Where nNo=9").arg(table));  // 2^32 + 3
  db.Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(-4294967293,'','负远','')");  // -2^32 + 3

  // Number, sub number and name are joined, so a row that slipped in under a shortened number
  // shows as a second entry for 3 with a foreign name.
  const auto listed = [&](const QString& condition, const QVariantList& params = {}) {
    CKvqrTableKeyArray keys;
    CKvqrTableKey::ListKeys(condition, keys, &db, params);
    QStringList out;
    for (const CKvqrTableKey& k : keys) out << QString("%1|%2|%3").arg(k.nNo).arg(k.sSubNo, k.sNa);
    return out;
  };
  EXPECT_EQ(listed("Where sSubNo='' Order By nNo"), QStringList({"3||三", "4||四"}));
  EXPECT_EQ(listed("Where sSubNo<>''"), QStringList());
  CKvqrTableKey k;
  ASSERT_TRUE(k.Load(3, "", &db));
  EXPECT_EQ(k.sNa, "三");

  EXPECT_EQ(QrProposeSaveTable(QR_SAVE_MASTER, -1, "", &db).sMasterNo, "5");
  int no = 0;
  QString sub;
  // If 4294967299 counted as the greatest number, the next would be 4294967300, whose low 32 bits
  // are 4, and the copy would overwrite report 4. Leaving it out gives 4 + 1 = 5.
  ASSERT_TRUE(CKvqrTableKey::CopyReport(3, "", &no, &sub, &db, &db));
  EXPECT_EQ(no, 5);
  ASSERT_TRUE(k.Load(4, "", &db));
  EXPECT_EQ(k.sNa, "四");

  // The int's own ends are numbers like any other.
  db.Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(2147483647,'','大','')");
  db.Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(-2147483648,'','小','')");
  db.Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(2147483648,'','过大','')");
  db.Execute("Insert Into qrInfo7(nNo,sSubNo,sNa,srptNo) Values(-2147483649,'','过小','')");
  // The two end values are listed and their neighbours one step outside are not. The condition
  // hides reports 3, 4 and 5.
  EXPECT_EQ(listed("Where nNo<0 Or nNo>9 Order By nNo"), QStringList({"-2147483648||小", "2147483647||大"}));

  // With the greatest number taken no number is left for a copy: it is
  // refused, and the report under that number stays.
  try {
    // The greatest number is now 2147483647, and adding one would leave the range of an int. The
    // copy must be refused before anything is written under a wrapped number.
    CKvqrTableKey::CopyReport(3, "", &no, &sub, &db, &db);
    ADD_FAILURE() << "a copy past the greatest number was not refused";
  } catch (const CKvRefusal& e) {
    EXPECT_EQ(e.Message(), "报表号已用到最大，不能再复制报表！");
  }
  ASSERT_TRUE(k.Load(2147483647, "", &db));
  EXPECT_EQ(k.sNa, "大");
}

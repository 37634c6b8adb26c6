// Categories, units and customers: next codes, guarded inserts, updates that
// carry a changed code into the referring tables, guarded deletes.
#include <gtest/gtest.h>

#include "data/kvdbset.h"
#include "feefixture.h"
#include "fee/wtrecords.h"
#include "framework/kvmessagebox.h"

using namespace feetest;

namespace {

// Gives each test a message box recorder beside the fee data file. A test queues one answer for
// every box it expects, runs the table call, then compares the recorded texts with the rows left
// in the database.
class WtRecordsTest : public FeeFileTest {
 protected:
  // Holds the texts in the order shown, counted from the last boxes.Clear(), so a test can check
  // its second half alone.
  QStringList Shown() const { return boxes.Texts(); }
  kvtest::MessageBoxRecorder boxes;
};

// Builds a record in memory only; nothing is stored until a test passes it to Insert or Update.
// The status flags and the quantity keep the defaults of CWtKhRec, so a test that needs other
// values sets them itself.
CWtKhRec Customer(const QString& kno, const QString& lb = "1") {
  CWtKhRec rec;
  rec.m_sKno = kno;
  rec.m_sNa = "张三";
  rec.m_sPid = "110101";
  rec.m_sTel = "12345";
  rec.m_sAdr = "城关镇";
  rec.m_sLb = lb;
  rec.m_sT[0] = "202612";
  rec.m_sT[1] = "202612";
  return rec;
}

}  // namespace

// The next code is the highest one plus one, padded with zeros on the left and cut to its
// rightmost digits. An empty table counts as highest 0, which gives "1", "01" or "0001" depending
// on the length.
TEST_F(WtRecordsTest, NextCodeIsTheHighestPlusOneWrittenToTheCodeLength) {
  CWtKhlbTable khlb(&db);
  CWtSfdwTable sfdw(&db);
  CWtKhTable kh(&db);
  EXPECT_EQ(khlb.GetNextCode(), "1");
  EXPECT_EQ(sfdw.GetNextCode(2), "01");
  EXPECT_EQ(kh.GetNextCode(4), "0001");

  for (const char* code : {"1", "2", "7"}) AddCategory(code, "类", 1);
  EXPECT_EQ(khlb.GetNextCode(), "8");  // gaps are not reused
  AddCategory("9", "类", 1);
  EXPECT_EQ(khlb.GetNextCode(), "0");  // only the last digit is kept
  // 99 + 1 is 100, and two digits of that leave "00". The wrapped code is only a proposal here;
  // Insert makes its own check for a code in use.
  AddUnit("99", "单位");
  EXPECT_EQ(sfdw.GetNextCode(2), "00");
  AddCustomer("0041");
  AddCustomer("0102");
  EXPECT_EQ(kh.GetNextCode(4), "0103");
  // The same highest code 0102 gives a longer text, because the width comes from the caller and
  // not from the codes stored.
  EXPECT_EQ(kh.GetNextCode(6), "000103");
}

TEST_F(WtRecordsTest, InsertLoadAndListKeepEveryField) {
  CWtKhTable kh(&db);
  // 0002 goes in before 0001, so the list below can come back in code order only through its Order
  // By. No category is added either: Insert takes a customer whose category has no row.
  CWtKhRec rec = Customer("0002");
  rec.m_bStopped = true;
  rec.m_nNu = 3;
  // AtEdge is true when the call inside runs to its end and false when it is refused or fails, so
  // the tests need no result from Insert, Update or Delete themselves.
  ASSERT_TRUE(feetest::AtEdge([&] { kh.Insert(rec); }));
  ASSERT_TRUE(feetest::AtEdge([&] { kh.Insert(Customer("0001")); }));

  CWtKhRec back;
  ASSERT_TRUE(kh.Load("0002", &back));
  EXPECT_EQ(back.m_sNa, "张三");
  EXPECT_EQ(back.m_sPid, "110101");
  EXPECT_EQ(back.m_sTel, "12345");
  EXPECT_EQ(back.m_sAdr, "城关镇");
  EXPECT_EQ(back.m_sLb, "1");
  EXPECT_EQ(back.m_sT[0], "202612");
  EXPECT_EQ(back.m_sT[1], "202612");
  EXPECT_TRUE(back.m_bStopped);
  EXPECT_FALSE(back.m_bClosed);
  EXPECT_EQ(back.m_nNu, 3);
  // The two flags share one stored digit; stopped without closed is written as 1.
  EXPECT_EQ(Text("Select XH From KH Where KNO='0002'"), "1");

  // A record filled beforehand shows that a failed Load leaves the caller's fields alone instead
  // of blanking them.
  CWtKhRec untouched = Customer("9999");
  EXPECT_FALSE(kh.Load("0404", &untouched));
  EXPECT_EQ(untouched.m_sKno, "9999");

  CWtKhArray all;
  EXPECT_EQ(kh.LoadList(all, "", "Order By KNO"), 2);
  EXPECT_EQ(all[0].m_sKno, "0001");
  EXPECT_EQ(all[1].m_sKno, "0002");
  CWtKhArray some;
  // The 3 is bound to the question mark. Only 0002 was given that quantity, so one row also shows
  // that 0001 did not take it as its default.
  EXPECT_EQ(kh.LoadList(some, "Where NU=?", "", {3}), 1);

  CWtKhlbTable khlb(&db);
  ASSERT_TRUE(feetest::AtEdge([&] { khlb.Insert({"2", "商户", 30.5}); }));
  CWtKhlbRec cat;
  ASSERT_TRUE(khlb.Load("2", &cat));
  EXPECT_EQ(cat.m_sNa, "商户");
  EXPECT_DOUBLE_EQ(cat.m_dDsm, 30.5);
  EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(WtRecordsTest, StatusDigitReadsOnlyOneAndTwo) {
  const struct {
    const char* xh;
    bool stopped, closed;
  } cases[] = {{"0", false, false}, {"1", true, false}, {"2", false, true},
               {"3", false, false}, {"9", false, false}, {"", false, false}};
  for (const auto& c : cases) {
    CWtKhRec rec;
    rec.SetStatus(c.xh);
    EXPECT_EQ(rec.m_bStopped, c.stopped) << c.xh;
    EXPECT_EQ(rec.m_bClosed, c.closed) << c.xh;
  }
  // Writing adds the flags up, 1 for stopped and 2 for closed, so both together give "3".
  // SetStatus reads that digit as neither, as the table above has it.
  CWtKhRec both;
  both.m_bStopped = both.m_bClosed = true;
  EXPECT_EQ(both.StatusText(), "3");
}

TEST_F(WtRecordsTest, DuplicateAndEmptyCodesAreRefusedWithoutChange) {
  // Answers for both halves of the test are queued here, so the Clear between them has to drop the
  // recorded boxes and keep the answers still waiting.
  boxes.Queue(KVID_OK, 3);  // 该代码已被使用！
  boxes.Queue(KVID_OK, 2);  // 代码不能为空！
  CWtKhlbTable khlb(&db);
  CWtSfdwTable sfdw(&db);
  CWtKhTable kh(&db);
  AddCategory("1", "居民", 10);
  AddUnit("01", "一所");
  AddCustomer("0001");

  EXPECT_FALSE(feetest::AtEdge([&] { khlb.Insert({"1", "重复", 5}); }));
  EXPECT_FALSE(feetest::AtEdge([&] { sfdw.Insert({"01", "重复"}); }));
  EXPECT_FALSE(feetest::AtEdge([&] { kh.Insert(Customer("0001")); }));
  EXPECT_EQ(Shown(), QStringList({"该代码已被使用！", "该代码已被使用！", "该代码已被使用！"}));
  EXPECT_EQ(Count("Select Count(*) From KHLB"), 1);
  EXPECT_EQ(Count("Select Count(*) From SFDW"), 1);
  EXPECT_EQ(Count("Select Count(*) From KH"), 1);
  EXPECT_EQ(boxes.Calls().front().type, unsigned(KVMB_OK | KVMB_ICONERROR));

  boxes.Clear();
  EXPECT_FALSE(feetest::AtEdge([&] { khlb.Insert({"", "空", 5}); }));
  // A code of one blank counts as empty. The refusal comes before the row is touched, so unit 01
  // keeps its code.
  EXPECT_FALSE(feetest::AtEdge([&] { sfdw.Update({" ", "空"}, "01"); }));
  EXPECT_EQ(Shown(), QStringList({"代码不能为空！", "代码不能为空！"}));
  EXPECT_EQ(Text("Select KNO From SFDW"), "01");
}

TEST_F(WtRecordsTest, UpdateToAnotherRowsCodeLeavesBothRows) {
  boxes.Queue(KVID_OK);  // 目标代码已存在！
  boxes.Queue(KVID_OK);  // 该代码不存在！
  CWtSfdwTable sfdw(&db);
  AddUnit("01", "一所");
  AddUnit("02", "二所");
  // This payment refers to unit 01; its SFDW column would show a code carried over by an update
  // that should have been refused.
  AddPayment("0001", "20261214", "102", "01");
  EXPECT_FALSE(feetest::AtEdge([&] { sfdw.Update({"02", "改名"}, "01"); }));
  EXPECT_EQ(Shown(), QStringList({"目标代码已存在！"}));
  EXPECT_EQ(Text("Select Na From SFDW Where KNO='01'"), "一所");
  EXPECT_EQ(Text("Select Na From SFDW Where KNO='02'"), "二所");
  EXPECT_EQ(Text("Select SFDW From PDS"), "01");

  // An unchanged code touches nothing else.
  boxes.Clear();
  // The new code equals the old one, so the check for a taken target must not trip over the row
  // being updated.
  EXPECT_TRUE(feetest::AtEdge([&] { sfdw.Update({"01", "一所改"}, "01"); }));
  EXPECT_EQ(Text("Select Na From SFDW Where KNO='01'"), "一所改");
  EXPECT_EQ(Text("Select SFDW From PDS"), "01");
  // A code that is gone is not made up.
  EXPECT_FALSE(feetest::AtEdge([&] { sfdw.Update({"07", "新"}, "05"); }));
  EXPECT_EQ(Shown(), QStringList({"该代码不存在！"}));
  // Two rows as before: an Update whose old code is missing does not turn into an insert.
  EXPECT_EQ(Count("Select Count(*) From SFDW"), 2);
}

TEST_F(WtRecordsTest, ChangedCodesAreCarriedIntoTheReferringTables) {
  // Category 3 has two customers and two payments, category 4 one of each, so a change that
  // reaches too many rows shows up in the counts.
  AddCategory("3", "商户", 30);
  AddCategory("4", "机关", 40);
  AddUnit("01", "一所");
  AddCustomer("0001", "3");
  AddCustomer("0002", "3");
  AddCustomer("0003", "4");
  AddPayment("0001", "20261201", "102", "01", "3");
  AddPayment("0001", "20261202", "102", "01", "3");
  AddPayment("0003", "20261203", "102", "01", "4");

  ASSERT_TRUE(feetest::AtEdge([&] { CWtKhlbTable(&db).Update({"5", "商户", 30}, "3"); }));
  EXPECT_EQ(Count("Select Count(*) From KH Where LB='5'"), 2);
  EXPECT_EQ(Count("Select Count(*) From PDS Where LB='5'"), 2);
  EXPECT_EQ(Count("Select Count(*) From KH Where LB='4'"), 1);

  ASSERT_TRUE(feetest::AtEdge([&] { CWtSfdwTable(&db).Update({"07", "一所"}, "01"); }));
  // All three payments were taken by unit 01, whatever their category, so all three follow.
  EXPECT_EQ(Count("Select Count(*) From PDS Where SFDW='07'"), 3);

  // The category has to be "5" by now, since the first update renamed 3. The new customer code
  // then moves the two payments of 0001 and leaves that of 0003.
  CWtKhRec rec = Customer("0010", "5");
  ASSERT_TRUE(feetest::AtEdge([&] { CWtKhTable(&db).Update(rec, "0001"); }));
  EXPECT_EQ(Count("Select Count(*) From PDS Where KNO='0010'"), 2);
  EXPECT_EQ(Count("Select Count(*) From PDS Where KNO='0001'"), 0);
  EXPECT_EQ(Count("Select Count(*) From PDS Where KNO='0003'"), 1);
  EXPECT_TRUE(Shown().isEmpty());
}

// The stored months decide, not the new ones: both updates bring the same valid pair, 202611 to
// 202701. For 0001 the stored 202612 is not after 202703, so the pair is taken. For 0002 the
// stored 202705 is after 202703, so its months stay while the name still changes.
TEST_F(WtRecordsTest, CustomerMonthsChangeOnlyWhereTheStoredOnesRunForward) {
  CWtKhTable kh(&db);
  AddCustomer("0001", "1", "202612", "202703");
  AddCustomer("0002", "1", "202705", "202703");  // months run backwards
  CWtKhRec a = Customer("0001");
  a.m_sT[0] = "202611";
  a.m_sT[1] = "202701";
  CWtKhRec b = Customer("0002");
  b.m_sT[0] = "202611";
  b.m_sT[1] = "202701";
  b.m_sNa = "改名";
  ASSERT_TRUE(feetest::AtEdge([&] { kh.Update(a, "0001"); }));
  ASSERT_TRUE(feetest::AtEdge([&] { kh.Update(b, "0002"); }));
  EXPECT_EQ(Text("Select T0 & T1 From KH Where KNO='0001'"), "202611202701");
  EXPECT_EQ(Text("Select T0 & T1 From KH Where KNO='0002'"), "202705202703");
  EXPECT_EQ(Text("Select Na From KH Where KNO='0002'"), "改名");
}

TEST_F(WtRecordsTest, ACarriedCodeThatFailsUndoesTheMastersChange) {
  boxes.Queue(KVID_OK);  // 拒绝
  AddCategory("3", "商户", 30);
  AddCustomer("0001", "3");
  AddPayment("0001", "20261201", "102", "01", "3");
  // The payments refuse the new category code.
  Exec("Create Trigger NoFive Before Update On PDS When NEW.LB='5' Begin Select Raise(Abort,'拒绝'); End");
  // The category row and its references change in one transaction. When the trigger stops the
  // payments, KHLB and KH must read 3 again as well, and the depth of 0 shows that no transaction
  // stays open.
  EXPECT_FALSE(feetest::AtEdge([&] { CWtKhlbTable(&db).Update({"5", "商户", 30}, "3"); }));
  EXPECT_EQ(Shown().size(), 1);
  EXPECT_EQ(Text("Select KNO From KHLB"), "3");
  EXPECT_EQ(Text("Select LB From KH"), "3");
  EXPECT_EQ(Text("Select LB From PDS"), "3");
  EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST_F(WtRecordsTest, TooLongANameFailsWithTheEnginesMessageAndNothingStored) {
  boxes.Queue(KVID_OK);  // CHECK constraint failed: KH
  CWtKhRec rec = Customer("0001");
  // Seven characters at two bytes each make the fourteen, so the limit goes by bytes and not by
  // characters.
  rec.m_sNa = "一二三四五六七";  // fourteen bytes in a twelve-byte column
  EXPECT_FALSE(feetest::AtEdge([&] { CWtKhTable(&db).Insert(rec); }));
  EXPECT_EQ(Shown().size(), 1);
  EXPECT_EQ(Count("Select Count(*) From KH"), 0);
  EXPECT_EQ(db.TransactionDepth(), 0);
}

// Each table has one row that is referred to and one that is free. The refused deletes run first,
// while both rows are there, so a refusal leaves 2 and a delete that goes through leaves 1.
TEST_F(WtRecordsTest, DeletesAreRefusedWhileReferred) {
  boxes.Queue(KVID_OK);  // 此类别已在客户目录中被引用！
  boxes.Queue(KVID_OK);  // 此单位已有收费业务！
  boxes.Queue(KVID_OK);  // 此客户已有收费记录！
  AddCategory("1", "居民", 10);
  AddCategory("2", "商户", 30);
  AddUnit("01", "一所");
  AddUnit("02", "二所");
  AddCustomer("0001", "1");
  AddCustomer("0002", "1");
  AddPayment("0001", "20261201", "102", "01", "1");

  const struct {
    // Kept as a function so that each delete runs in the loop, after the boxes are cleared, and
    // not while the array is being built.
    std::function<bool()> del;
    const char* message;  // "" when the delete goes through
    const char* remaining;
  } cases[] = {
      {[&] { return feetest::AtEdge([&] { CWtKhlbTable(&db).Delete("1"); }); }, "此类别已在客户目录中被引用！", "Select Count(*) From KHLB"},
      {[&] { return feetest::AtEdge([&] { CWtSfdwTable(&db).Delete("01"); }); }, "此单位已有收费业务！", "Select Count(*) From SFDW"},
      {[&] { return feetest::AtEdge([&] { CWtKhTable(&db).Delete("0001"); }); }, "此客户已有收费记录！", "Select Count(*) From KH"},
      {[&] { return feetest::AtEdge([&] { CWtKhlbTable(&db).Delete("2"); }); }, "", "Select Count(*) From KHLB"},
      {[&] { return feetest::AtEdge([&] { CWtSfdwTable(&db).Delete("02"); }); }, "", "Select Count(*) From SFDW"},
      {[&] { return feetest::AtEdge([&] { CWtKhTable(&db).Delete("0002"); }); }, "", "Select Count(*) From KH"},
  };
  for (const auto& c : cases) {
    boxes.Clear();
    const bool refused = *c.message != 0;
    EXPECT_EQ(c.del(), !refused) << c.message;
    EXPECT_EQ(Shown(), refused ? QStringList({c.message}) : QStringList());
    EXPECT_EQ(Count(c.remaining), refused ? 2 : 1) << c.remaining;
  }
}

// A refusal of a table reaches a named entry point's edge and is shown once
// as the record words it: no "<what>失败！" line, the error icon. An engine
// failure keeps the edge's form.
TEST_F(WtRecordsTest, ARefusalIsShownByTheEdgeAsWorded) {
  boxes.Queue(KVID_OK);  // 此单位已有收费业务！
  boxes.Queue(KVID_OK);  // 执行“新增”失败！
  AddUnit("01", "一所");
  AddPayment("0001", "20261201", "102", "01", "1");
  // The action name is passed in, yet the box must hold the refusal alone; the name is used only
  // for failures of the engine, as in the second half.
  EXPECT_FALSE(KvRunGuarded(QStringLiteral("执行“删除”"), [&] { CWtSfdwTable(&db).Delete("01"); }));
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, "此单位已有收费业务！");
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_OK | KVMB_ICONERROR));
  EXPECT_EQ(Count("Select Count(*) From SFDW"), 1);

  boxes.Clear();
  CWtKhRec rec;
  rec.m_sKno = "0002";
  rec.m_sNa = "一二三四五六七";  // longer than its column
  EXPECT_FALSE(KvRunGuarded(QStringLiteral("执行“新增”"), [&] { CWtKhTable(&db).Insert(rec); }));
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_TRUE(boxes.Calls()[0].text.startsWith("执行“新增”失败！\n"));
  EXPECT_EQ(db.TransactionDepth(), 0);
}

TEST_F(WtRecordsTest, ComboTextsStartWithTheCodePaddedToItsColumn) {
  // Added in reverse, so the sorted result comes from ComboTexts and not from the order of the
  // rows.
  AddCategory("2", "商户", 30);
  AddCategory("1", "居民", 10);
  AddUnit("02", "二所");
  AddUnit("01", "一所");
  EXPECT_EQ(CWtKhlbTable(&db).ComboTexts(), QStringList({"1 居民", "2 商户"}));
  EXPECT_EQ(CWtSfdwTable(&db).ComboTexts(2), QStringList({"01 一所", "02 二所"}));
  // The code is padded to the width asked for and one blank follows: "01" at width 3 becomes "01 "
  // plus a blank, hence two before the name.
  EXPECT_EQ(CWtSfdwTable(&db).ComboTexts(3), QStringList({"01  一所", "02  二所"}));
}

TEST_F(WtRecordsTest, CodesWithQuotesAreValuesNotSql) {
  CWtSfdwTable sfdw(&db);
  AddUnit("01", "一所");
  // Pasted into a statement, this code would end the literal at its quote and turn the rest into a
  // comment. Loading it back by the same text shows that it is bound as a value.
  ASSERT_TRUE(feetest::AtEdge([&] { sfdw.Insert({"1'--", "奇怪"}); }));
  CWtSfdwRec rec;
  ASSERT_TRUE(sfdw.Load("1'--", &rec));
  EXPECT_EQ(rec.m_sNa, "奇怪");
  // As SQL text this condition would hold for every row. As a value it matches none, and deleting
  // a code that does not exist counts as success, so both units remain.
  EXPECT_TRUE(feetest::AtEdge([&] { sfdw.Delete("1' Or '1'='1"); }));
  EXPECT_EQ(Count("Select Count(*) From SFDW"), 2);
}

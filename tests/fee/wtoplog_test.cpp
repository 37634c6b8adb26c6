// The daily cycle: day start, cashier registration and settlement, day end,
// and going back a step, each rule as one case on a small file.
#include <gtest/gtest.h>

#include "data/kvdbset.h"
#include "feefixture.h"
#include "fee/wtoplog.h"

using namespace feetest;

namespace {

// Each value picks the CWtOpLogTable method a case calls; the switch in the test below maps them
// one to one.
enum Action { kInsert, kSettle, kCancelSettle, kDelete };

// One rule as data: the stored rows and payments to begin with, the two settings, the call, and
// what must be left afterwards. For a refused call, after repeats the starting rows, so the case
// also proves that nothing was half written.
struct Case {
  const char* name;
  QStringList before;  // OpLog rows "SFY|KNO|T|T0|T1"
  QStringList payments;  // "T|OPR"
  // Both settings are kept as 0 or 1 and turned into the bool arguments of the CWtOpLogTable
  // constructor.
  int multiDay;          // fee parameter 7
  int dayStartRequired;  // fee parameter 8
  Action action;
  CWtOpLogRec rec;
  // Compared with what AtEdge returns for the call. It is true for a call that ends without a
  // refusal, even one that changes nothing, such as cancelling a settlement after the day end.
  bool ok;
  // The text of the single message box expected; empty means that no box may appear.
  QString message;
  QStringList after;  // OpLog rows, sorted
};

// Builds a record in the order kind, operator, date, start, end. Times left out are empty strings,
// as in the delete cases, which name a row by kind, operator and date.
CWtOpLogRec Rec(int kind, const char* op, const char* date, const char* t0 = "", const char* t1 = "") {
  return {kind, op, date, t0, t1};
}

// Stamps are fourteen digits, year down to second. The cases dated in 2016 use them too, so the
// day of a stamp need not match the date of its row.
const char* kStart = "20261214083000";
const char* kNoon = "20261214120000";
const char* kEnd = "20261214180000";

class WtOpLogTest : public FeeFileTest {
 protected:
  // Reads the table back through LoadAll, with no condition, in the same text form as the before
  // and after rows, so the two can be compared directly.
  QStringList Rows() {
    QStringList rows;
    CWtOpLogArray all;
    CWtOpLogTable(&db, false, false).LoadAll(all, "", "Order By SFY,KNO,T");
    for (const CWtOpLogRec& r : all)
      rows << QString("%1|%2|%3|%4|%5").arg(r.m_nKind).arg(r.m_sOperator, r.m_sDate, r.m_sStartTime, r.m_sEndTime);
    return rows;
  }
  // Writes the starting rows with plain SQL and not through the table class, so that a case can
  // begin from a state without passing the rules under test.
  void Fill(const Case& c) {
    for (const QString& row : c.before) {
      // The split keeps empty fields, so "2|101|20160310||x" gives five parts with an empty T0. A
      // row needs all four bars, or the fixed indexes below run past the list.
      const QStringList f = row.split('|');
      Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values(?,?,?,?,?)", {f[0], f[1], f[2], f[3], f[4]});
    }
    for (const QString& row : c.payments) {
      const QStringList f = row.split('|');
      AddPayment("0001", f[0], f[1]);
    }
  }
};

}  // namespace

// Runs each case on emptied tables: fill, call, then compare the result, the message box, the rows
// and the transaction depth.
TEST_F(WtOpLogTest, EveryRuleOfTheDailyCycle) {
  // A day start holds a start time and no end time; a day end is the reverse.
  const QString started = QString("0|101|20261214|%1|").arg(kStart);
  const QString ended = QString("2|101|20261214||%1").arg(kEnd);
  // Two cases deserve a closer look. With payments on 20160314 and 20160310 and neither day
  // closed, a day start on 20160315 names the earlier one, 20160310. A day end at 18:00 gives its
  // time to cashier 103, who is still open, leaves 102 with the 10:00 already stored, and does not
  // touch 104, whose row belongs to 20261213.
  const Case cases[] = {
      {"day start", {}, {}, 0, 0, kInsert, Rec(0, "101", "20261214", kStart), true, "", {started}},
      {"second day start", {started}, {}, 0, 0, kInsert, Rec(0, "103", "20261214", kNoon), false,
       "本日已作日初处理！", {started}},
      {"earlier day not closed", {}, {"20160314|102", "20160310|102"}, 0, 0, kInsert,
       Rec(0, "101", "20160315", kStart), false, "20160310日还没有作日终处理！", {}},
      {"earlier days closed", {"2|101|20160310||x", "2|101|20160314||x"}, {"20160314|102", "20160310|102"}, 0, 0,
       kInsert, Rec(0, "101", "20160315", kStart), true, "",
       {"0|101|20160315|20261214083000|", "2|101|20160310||x", "2|101|20160314||x"}},
      {"several days allowed", {}, {"20160314|102"}, 1, 0, kInsert, Rec(0, "101", "20160315", kStart), true, "",
       {"0|101|20160315|20261214083000|"}},
      {"later payments do not count", {}, {"20160316|102"}, 0, 0, kInsert, Rec(0, "101", "20160315", kStart),
       true, "", {"0|101|20160315|20261214083000|"}},
      {"cashier registers", {}, {}, 0, 0, kInsert, Rec(1, "102", "20261214", kStart), true, "",
       {QString("1|102|20261214|%1|").arg(kStart)}},
      {"cashier registers twice", {QString("1|102|20261214|%1|").arg(kStart)}, {}, 0, 0, kInsert,
       Rec(1, "102", "20261214", kNoon), false, "该操作员本日已注册！", {QString("1|102|20261214|%1|").arg(kStart)}},
      {"registration without required day start", {}, {}, 0, 1, kInsert, Rec(1, "102", "20261214", kStart), false,
       "本日未做日初始化！", {}},
      {"registration after required day start", {started}, {}, 0, 1, kInsert, Rec(1, "102", "20261214", kNoon),
       true, "", {started, QString("1|102|20261214|%1|").arg(kNoon)}},
      {"day end settles the open cashiers",
       {started, QString("1|102|20261214|%1|20261214100000").arg(kStart), QString("1|103|20261214|%1|").arg(kStart),
        QString("1|104|20261213|%1|").arg(kStart)},
       {}, 0, 0, kInsert, Rec(2, "101", "20261214", "", kEnd), true, "",
       {started, QString("1|102|20261214|%1|20261214100000").arg(kStart),
        QString("1|103|20261214|%1|%2").arg(kStart, kEnd), QString("1|104|20261213|%1|").arg(kStart), ended}},
      {"second day end", {ended, QString("1|103|20261214|%1|").arg(kStart)}, {}, 0, 0, kInsert,
       Rec(2, "105", "20261214", "", kNoon), false, "本日已作日终处理！",
       {QString("1|103|20261214|%1|").arg(kStart), ended}},
      {"settle", {QString("1|102|20261214|%1|").arg(kStart)}, {}, 0, 0, kSettle,
       Rec(1, "102", "20261214", "", kNoon), true, "", {QString("1|102|20261214|%1|%2").arg(kStart, kNoon)}},
      {"settle twice keeps the first time", {QString("1|102|20261214|%1|%2").arg(kStart, kNoon)}, {}, 0, 0,
       kSettle, Rec(1, "102", "20261214", "", kEnd), true, "",
       {QString("1|102|20261214|%1|%2").arg(kStart, kNoon)}},
      {"cancel a settlement", {QString("1|102|20261214|%1|%2").arg(kStart, kNoon)}, {}, 0, 0, kCancelSettle,
       Rec(1, "102", "20261214"), true, "", {QString("1|102|20261214|%1|").arg(kStart)}},
      {"cancel a settlement after the day end", {QString("1|102|20261214|%1|%2").arg(kStart, kNoon), ended}, {},
       0, 0, kCancelSettle, Rec(1, "102", "20261214"), true, "",
       {QString("1|102|20261214|%1|%2").arg(kStart, kNoon), ended}},
      {"cancel the day start", {started}, {}, 0, 0, kDelete, Rec(0, "101", "20261214"), true, "", {}},
      {"cancel the day start after a registration", {started, QString("1|102|20261214|%1|").arg(kStart)}, {}, 0, 0,
       kDelete, Rec(0, "101", "20261214"), false, "本日已有收费业务！",
       {started, QString("1|102|20261214|%1|").arg(kStart)}},
      {"clear a registration", {QString("1|102|20261214|%1|").arg(kStart)}, {"20261213|102"}, 0, 0, kDelete,
       Rec(1, "102", "20261214"), true, "", {}},
      {"clear a settled registration", {QString("1|102|20261214|%1|%2").arg(kStart, kNoon)}, {}, 0, 0, kDelete,
       Rec(1, "102", "20261214"), false, "该操作员本日已结账！",
       {QString("1|102|20261214|%1|%2").arg(kStart, kNoon)}},
      {"clear a registration with payments", {QString("1|102|20261214|%1|").arg(kStart)}, {"20261214|102"}, 0, 0,
       kDelete, Rec(1, "102", "20261214"), false, "该操作员本日已有收费业务！",
       {QString("1|102|20261214|%1|").arg(kStart)}},
      {"cancel the day end", {ended, QString("1|103|20261214|%1|%2").arg(kStart, kEnd)}, {"20261214|103"}, 0, 0,
       kDelete, Rec(2, "101", "20261214"), true, "", {QString("1|103|20261214|%1|%2").arg(kStart, kEnd)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one file, so rows left by the case before would change the outcome of this
    // one.
    Exec("Delete From OpLog");
    Exec("Delete From PDS");
    Fill(c);
    kvtest::MessageBoxRecorder boxes;
    // The answer has to be queued before the call, since the box comes up inside it.
    if (!c.message.isEmpty()) boxes.Queue(KVID_OK);
    CWtOpLogTable table(&db, c.multiDay != 0, c.dayStartRequired != 0);
    bool ok = false;
    switch (c.action) {
      case kInsert: ok = feetest::AtEdge([&] { table.Insert(c.rec); }); break;
      case kSettle: ok = feetest::AtEdge([&] { table.Settle(c.rec); }); break;
      case kCancelSettle: ok = feetest::AtEdge([&] { table.CancelSettle(c.rec); }); break;
      case kDelete: ok = feetest::AtEdge([&] { table.Delete(c.rec); }); break;
    }
    EXPECT_EQ(ok, c.ok);
    // Compares the whole list, so a second box fails the case as well as a wrong text.
    EXPECT_EQ(boxes.Texts(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
    if (!boxes.Calls().isEmpty()) {
      EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_OK | KVMB_ICONERROR));
    }
    QStringList after = c.after;
    // The rows come back ordered by kind, operator and date, while a case lists them freely.
    // Sorting both sides leaves just the content to compare.
    after.sort();
    QStringList rows = Rows();
    rows.sort();
    EXPECT_EQ(rows, after);
    // A refused call must also close the transaction it opened; one left open would carry over
    // into the next case.
    EXPECT_EQ(db.TransactionDepth(), 0);
  }
}

// Covers lookup by kind and date, with the operator counting for cashier rows, then the filtered
// list and the clock stamp.
TEST_F(WtOpLogTest, LoadFindsTheRowOfItsKindAndTheStampComesFromTheClock) {
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('0','101','20261214','20261214083000','')");
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('1','102','20261214','20261214090000','')");
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('1','103','20261214','20261214091000','20261214170000')");
  CWtOpLogTable table(&db, false, false);
  CWtOpLogRec rec;
  ASSERT_TRUE(table.Load(WT_DAY_START, "20261214", "999", &rec));  // the operator does not matter
  EXPECT_EQ(rec.m_sOperator, "101");
  ASSERT_TRUE(table.Load(WT_CASHIER, "20261214", "103", &rec));
  EXPECT_EQ(rec.m_nKind, 1);
  EXPECT_EQ(rec.m_sEndTime, "20261214170000");
  EXPECT_FALSE(table.Load(WT_CASHIER, "20261214", "104", &rec));
  // The failed lookup of 104 leaves the record as the last successful one filled it, so it still
  // names 103.
  EXPECT_EQ(rec.m_sOperator, "103");
  EXPECT_FALSE(table.Load(WT_DAY_END, "20261214", "101", &rec));

  CWtOpLogArray rows;
  // LoadAll returns the number of rows: two of kind 1, with the day start filtered out. The
  // descending order puts 103 before 102.
  EXPECT_EQ(table.LoadAll(rows, "Where SFY=?", "Order By KNO Desc", {"1"}), 2);
  EXPECT_EQ(rows[0].m_sOperator, "103");

  KvClock::SetFixed(QDateTime(QDate(2016, 3, 15), QTime(8, 5, 9)));
  // Each part is padded to two digits: 8:05:09 becomes 080509.
  EXPECT_EQ(CWtOpLogRec::GetNowStamp(), "20160315080509");
}

TEST_F(WtOpLogTest, InsideACallersTransactionARefusalUndoesOnlyItsOwnRow) {
  // Posting registers its cashier inside its own transaction.
  Exec("Insert Into OpLog(SFY,KNO,T,T0,T1) Values('1','102','20261214','20261214083000','')");
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 该操作员本日已注册！
  // This outer transaction plays the part of the posting. The Insert below runs inside it and is
  // refused because 102 is already registered.
  CKvTransaction trans(&db);
  AddPayment("0001", "20261214");
  EXPECT_FALSE(feetest::AtEdge([&] { CWtOpLogTable(&db, false, false).Insert(Rec(1, "102", "20261214", kNoon)); }));
  // The payment added before the refusal is still there, so the inner call did not roll back the
  // caller's work. That is left to the caller, whose Rollback below removes it.
  EXPECT_EQ(Count("Select Count(*) From PDS"), 1);
  EXPECT_EQ(Count("Select Count(*) From OpLog"), 1);
  trans.Rollback();
  EXPECT_EQ(Count("Select Count(*) From PDS"), 0);
}

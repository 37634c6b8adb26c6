/*
 * Exercises the browsing of operation logs against the fixture's log database: filter texts turned
 * into SQL conditions, the task list, clearing with its prompts, the query dialog, and the
 * document that opens one task. The tests insert tasks through AddTask and read them back through
 * CKvLogTaskListLogic, CKvLogQueryDlg or CKvLogDoc. Message boxes take their answers from a queue
 * that must be filled, in order, before the call that raises them. The dialog behind
 * AskOpenParameters is replaced by a static hook, which has to be cleared again after use.
 */
#include <gtest/gtest.h>

#include <QComboBox>

#include "forms/kvlogdoc.h"
#include "formsfixture.h"
#include "support/testsupport.h"

namespace {

using formstest::FormsTest;

class LogDocTest : public FormsTest {
 protected:
  CKvDatabase* LogDb() { return app.GetLogDatabase(); }
  // A finished task of another run with entries (time, code, note).
  int AddTask(const QString& start, const QString& end, const QString& computer,
              const QList<std::tuple<QString, int, QString>>& entries, const QString& op = "管理员(101)") {
    CKvLogTask t;
    t.nThreadID = 4711;
    t.sT1 = start;
    t.sT2 = end;
    t.sComputer = computer;
    t.sUser = "user";
    // The task goes in first: its entries are filed under t.nTask, which is not set here but is
    // read back after the insert.
    EXPECT_TRUE(CKvLogTask::InsertTask(&t, LogDb()));
    for (const auto& [time, code, note] : entries) CKvLogTask::InsertEntry(t.nTask, op, time, code, note, LogDb());
    return t.nTask;
  }
  // Cell 0 of a list row is the task number, enough to tell which tasks passed the filters.
  static QStringList Numbers(const QList<QStringList>& rows) {
    QStringList out;
    for (const QStringList& r : rows) out << r[0];
    return out;
  }
  CKvDocTemplate* LogTemplate() {
    // The log document is found by its module number 990, not by position. NewDoc uses the result
    // at once, so the template must be registered by then.
    for (CKvDocTemplate* t : CFormDataType::TemplatesOf(0))
      if (t->m_nModuleId == 990) return t;
    return nullptr;
  }
  std::unique_ptr<CKvLogDoc> NewDoc() {
    auto doc = std::make_unique<CKvLogDoc>();
    CKvDocTemplate* t = LogTemplate();
    t->AddDocument(doc.get());
    // The unique_ptr owns the document, so the framework must not delete it as well.
    doc->m_bAutoDelete = false;
    doc->m_nModuleId = 990;
    doc->m_entry = t->m_entries.first();
    doc->InitDocument();
    return doc;
  }
};

TEST_F(LogDocTest, FiltersBecomeConditionsWithUserTextsQuotedAndCodesAsNumbers) {
  CKvLogTaskListLogic logic(CKvLogTask(), "20260230", "it's", "o'p", "", LogDb());
  EXPECT_EQ(logic.m_sModule, "0");
  // February has no 30th: the whole month.
  const QStringList days = logic.DayTexts();
  // One leading entry for the whole month plus 28 days. March gives 32 in the dialog test for the
  // same reason.
  EXPECT_EQ(days.size(), 29);
  EXPECT_EQ(days.last(), "28");
  // The date stays eight characters long, with two spaces in place of a day.
  EXPECT_EQ(logic.m_sDate, "202602  ");
  // Without a day six characters of sT1 are compared, with a day eight. The quote in the computer
  // name is doubled. The operator is missing here because it filters entries, not tasks.
  EXPECT_EQ(logic.TaskCondition(), "Left(sT1,6)='202602' And sComputer='it''s'");
  logic.SetDay("15");
  EXPECT_EQ(logic.TaskCondition(), "Left(sT1,8)='20260215' And sComputer='it''s'");
  // A module covers a hundred codes from module * 100, so module 0 is 0 to 99.
  EXPECT_EQ(logic.EntryCondition(), "sOp='o''p' And nTaskID>=0 And nTaskID<100");
  logic.SetOperator("");
  logic.SetOperation("1203 收费");
  // Just the leading number of the text counts, and a chosen operation replaces the module range.
  EXPECT_EQ(logic.EntryCondition(), "nTaskID=1203");
  logic.SetOperation("0 Or 1=1");
  // Words after the number never reach the SQL, so they cannot widen the condition.
  EXPECT_EQ(logic.EntryCondition(), "nTaskID=0");
  logic.SetOperation("");
  logic.SetModule("12 收费");
  EXPECT_EQ(logic.EntryCondition(), "nTaskID>=1200 And nTaskID<1300");
  // A number past an int is its nearest end, no code wrapped onto another.
  logic.SetModule("99999999999999999999");
  // The module is held at 2147483647, but the range is 100 times that and needs more than 32 bits.
  EXPECT_EQ(logic.EntryCondition(), "nTaskID>=214748364700 And nTaskID<214748364800");
  // 4294968499 is 2^32 + 1203. Cut to 32 bits it would silently become the real code 1203.
  logic.SetOperation("4294968499 收费");
  EXPECT_EQ(logic.EntryCondition(), "nTaskID=2147483647");

  CKvLogTaskListLogic fromOperation(CKvLogTask(), "202603", "", "", "1205 日初", LogDb());
  // The module follows from the operation: 1205 / 100 = 12.
  EXPECT_EQ(fromOperation.m_sModule, "12");
  EXPECT_EQ(fromOperation.m_sDate, "202603  ");
}

TEST_F(LogDocTest, TheListShowsTasksOfTheDayComputerAndEntries) {
  const int a = AddTask("20260301080000", "20260301090000", "pc1", {{"20260301080500", 13, "打开"}});
  const int b = AddTask("20260302080000", "20260302090000", "pc2", {{"20260302080500", 5010, "模块"}});
  const int c = AddTask("20260302100000", "", "pc1", {{"20260302100500", 5020, "模块"}, {"20260302100600", 7, "月"}});
  CKvLogTaskListLogic logic(CKvLogTask(), "202603  ", "", "", "", LogDb());
  const QList<QStringList> rows = logic.Reload();
  // Module 0 is in force without any choice, so a passes with code 13 and c with code 7, while b
  // has just 5010 and is left out.
  EXPECT_EQ(Numbers(rows), QStringList({QString::number(a), QString::number(c)}));
  EXPECT_EQ(rows[0], QStringList({QString::number(a), "2026.03.01 08:00:00", "pc1", "user"}));
  logic.SetModule("50");
  // Codes 5000 to 5099: b has 5010 and c has 5020. One matching entry is enough for a task to be
  // listed.
  EXPECT_EQ(Numbers(logic.Reload()), QStringList({QString::number(b), QString::number(c)}));
  logic.SetOperation("5020 x");
  EXPECT_EQ(Numbers(logic.Reload()), QStringList({QString::number(c)}));
  logic.SetDay("02");
  logic.SetComputer("pc2");
  // b is the task on pc2 that day, but it has no entry 5020. The filters must all hold together.
  EXPECT_TRUE(logic.Reload().isEmpty());
  logic.SetComputer("");
  logic.SetOperation("");
  // Clearing the operation brings back the range of module 50, which was set earlier and still
  // applies.
  EXPECT_EQ(Numbers(logic.Reload()), QStringList({QString::number(b), QString::number(c)}));
}

TEST_F(LogDocTest, ClearingAsksKeepsTheCurrentTaskAndIsLogged) {
  const int current = app.GetLogTask()->nTask;
  const int other = AddTask("20260301080000", "20260301090000", "pc1", {{"20260301080500", 13, "打开"}});
  CKvLogTaskListLogic logic(CKvLogTask(), "202603  ", "", "", "", LogDb());
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_NO);
  boxes.Queue(KVID_OK);  // 不能删除当前任务！
  // The result is the number of tasks removed. The question counts one task because the current
  // one is taken out beforehand, and the refusal for it follows whatever the answer.
  EXPECT_EQ(logic.ClearTasks({current, other}, current), 0);
  EXPECT_EQ(boxes.Texts(), QStringList({"清除选中的1个日志任务吗？清除后不能恢复！", "不能删除当前任务！"}));
  EXPECT_EQ(QueryLong(LogDb(), "Select Count(*) From KvTask Where nTask=?", {other}), 1);
  EXPECT_TRUE(LogNotes(11).isEmpty());

  boxes.Clear();
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_OK);  // 不能删除当前任务！
  EXPECT_EQ(logic.ClearTasks({current, other}, current), 1);
  EXPECT_EQ(boxes.Texts().last(), "不能删除当前任务！");
  EXPECT_EQ(QueryLong(LogDb(), "Select Count(*) From KvTask Where nTask=?", {other}), 0);
  // The entries in KvLog must go together with their task.
  EXPECT_EQ(QueryLong(LogDb(), "Select Count(*) From KvLog Where nTask=?", {other}), 0);
  EXPECT_EQ(QueryLong(LogDb(), "Select Count(*) From KvTask Where nTask=?", {current}), 1);
  EXPECT_EQ(LogNotes(11), QStringList{QString("清除任务：%1").arg(other)});  // read right-trimmed

  // The current task alone: refused without a question.
  boxes.Clear();
  boxes.Queue(KVID_OK);
  EXPECT_EQ(logic.ClearTasks({current}, current), 0);
  EXPECT_EQ(boxes.Texts(), QStringList{"不能删除当前任务！"});
}

TEST_F(LogDocTest, TheDialogFillsItsBoxesAndOpensOnlyOneTask) {
  KvClock::SetFixed(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
  const int a = AddTask("20260301080000", "20260301090000", "pc1", {{"20260301080500", 13, "打开"}});
  const int b = AddTask("20260305080000", "20260305090000", "pc2", {{"20260305080500", 12, "新建"}});
  CKvLogTask task;
  // The number alone identifies the task to preselect; b is the later one and stands in row 1.
  task.nTask = b;
  CKvLogQueryDlg dlg(task, "202603  ", "", "", "", LogDb());
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_pYear->count(), 30);
  EXPECT_EQ(dlg.m_pYear->currentText(), "2026");
  EXPECT_EQ(dlg.m_pMonth->currentText(), "03");
  EXPECT_EQ(dlg.m_pDay->count(), 32);
  EXPECT_EQ(dlg.m_pModule->currentText(), "0 公共事务");
  EXPECT_EQ(dlg.m_pList->GetItemCount(), 2);
  EXPECT_EQ(dlg.m_pList->GetSelectedItems(), QList<int>{1});
  dlg.OnComboChosen(1066, dlg.m_pDay->findText("05"));
  EXPECT_EQ(dlg.m_pList->GetItemCount(), 1);
  // Index 0 of the day box is the whole month, so both tasks are listed again.
  dlg.OnComboChosen(1066, 0);
  dlg.m_pList->SelectItem(0, true, false);
  dlg.m_pList->SelectItem(1, true, false);
  EXPECT_FALSE(dlg.CheckAndApply());  // two rows: stays open
  dlg.m_pList->SelectOnly(0);
  EXPECT_TRUE(dlg.CheckAndApply());
  // Applying copies the number of the single selected row into the logic's task.
  EXPECT_EQ(dlg.m_logic.m_task.nTask, a);
  // February of a day the month has not: the day goes.
  dlg.OnComboChosen(1066, dlg.m_pDay->findText("30"));
  dlg.OnComboChosen(1001, dlg.m_pMonth->findText("02"));
  EXPECT_EQ(dlg.m_logic.m_sDate, "202602  ");
  EXPECT_EQ(dlg.m_pDay->count(), 29);
}

TEST_F(LogDocTest, HeadTexts) {
  CKvLogTask t;
  t.nTask = 7;
  t.nThreadID = 4711;
  t.sT1 = "20260301080910";
  t.sT2 = "20260301093000";
  t.sComputer = "pc1";
  t.sUser = "user";
  const struct {
    QString note, text;
  } cases[] = {{"操作时间", "2026年03月01日08:09:10至09:30:00"}, {"任务号", "7"}, {"线程号", "-4711"},
               {"机器名", "pc1"}, {"用户名", "user"}};
  for (const auto& c : cases) {
    QString text;
    EXPECT_TRUE(KvLogHeadText(c.note, t, &text)) << c.note.toStdString();
    EXPECT_EQ(text, c.text);
  }
  // A task without an end time shows a question mark in its place.
  t.sT2.clear();
  QString text;
  KvLogHeadText("操作时间", t, &text);
  EXPECT_EQ(text, "2026年03月01日08:09:10至 ?");
  EXPECT_FALSE(KvLogHeadText("主管名", t, &text));
}

TEST_F(LogDocTest, TheDocumentOpensTheChosenTaskWithItsDefaultForm) {
  const int a = AddTask("20260301080000", "20260301090000", "pc1",
                        {{"20260301080500", 13, "打开文档：甲"}, {"20260301080500", 12, "新建"}});
  // Runs instead of the dialog, sets what a user would choose and answers OK. It captures the
  // local a by reference, so it must not outlive this test.
  CKvLogQueryDlg::s_runHook = [&](CKvLogQueryDlg* dlg) {
    dlg->m_logic.m_task.nTask = a;
    dlg->m_logic.SetComputer("pc1");
    return int(IDOK);
  };
  auto doc = NewDoc();
  // First opening: the whole current month.
  EXPECT_EQ(doc->m_sDate, KvClock::Now().toString("yyyyMM") + "  ");
  ASSERT_TRUE(doc->AskOpenParameters(true));
  CKvLogQueryDlg::s_runHook = nullptr;
  EXPECT_EQ(doc->m_task.sComputer, "pc1");
  EXPECT_EQ(doc->Params(), QStringList({doc->m_sDate, "pc1", "", "", QString::number(a)}));
  doc->BuildColumns();
  // No form is stored yet, so the default one is used, and KvFormList names it under form 0.
  EXPECT_FALSE(doc->m_bFormStored);
  EXPECT_EQ(QueryText(Db(), "Select sFna From KvFormList Where nFlag=990 And nForm=0"), "操作日志");
  EXPECT_EQ(doc->m_nVisibleCols, 4);
  doc->LoadRows();
  ASSERT_EQ(doc->m_rows.size(), 2);
  // Same time: the larger operation code first.
  EXPECT_EQ(doc->m_rows[0], QStringList({"08:05:00", "管理员(101)", "打开文档", "打开文档：甲"}));
  EXPECT_EQ(doc->m_rows[1][2], "新建文档");

  // The hidden columns, when shown, carry the date and the code.
  CFormDefine& def = doc->m_define;
  for (CFormFormula& c : def.m_columns)
    if (c.nType % 100 == 5 || c.nType % 100 == 21) c.nType = c.nType % 100 + 100;
  def.StoreForm();
  // A second document shares just the task, so its columns have to come from the stored form.
  auto again = NewDoc();
  again->m_task = doc->m_task;
  again->BuildColumns();
  EXPECT_TRUE(again->m_bFormStored);
  again->LoadRows();
  EXPECT_EQ(again->m_rows[0], QStringList({"2026.03.01", "08:05:00", "管理员(101)", "13", "打开文档", "打开文档：甲"}));
}

TEST_F(LogDocTest, WithTheLogSwitchedOffNothingOpens) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 日志开关未打开！
  app.SetLogOn(false);
  auto doc = NewDoc();
  EXPECT_FALSE(doc->AskOpenParameters(true));
  EXPECT_EQ(boxes.Texts(), QStringList{"日志开关未打开！"});
  app.SetLogOn(true);
}

}  // namespace

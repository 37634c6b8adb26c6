// The variable dialogs: the edit dialog's name rules, the table dialog's
// list operations, clipboard and defaults.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QPushButton>
#include <QTest>

#include "formula/kvformulahost.h"
#include "support/testsupport.h"
#include "ui/kvvardlg.h"
#include "uitestutil.h"
#include "util/kvclipboard.h"

namespace {

// The two carriage returns in the middle are part of the expected text, as the comparison is
// exact.
const QString kNameMessage =
    QStringLiteral("变量名必须是以“#”开始且由“数字、字母”构\r\r成的非空字符串！“#”必须在第一位。");

CKvVarTable Table(std::initializer_list<CKvFormulaVar> vars) {
  CKvVarTable t;
  for (const CKvFormulaVar& v : vars) t.Add(v);
  return t;
}

QStringList Names(const CKvVarTable& t) {
  QStringList out;
  for (const CKvFormulaVar& v : t.m_vars) out << v.m_strName;
  return out;
}

// Module 3 supplies one default variable.
class ReportDefaults : public CKvFormulaHost {
 public:
  CKvDatabase* GetYearDatabase() override { return nullptr; }
  QString GetYearFilePath() override { return {}; }
  QString GetOperatorName() override { return {}; }
  int EvaluateModuleFunction(CCaculateChild*, const QString&, const QString&, QString&, int&) override { return 0; }
  void GetDefaultVariables(int moduleId, CKvVarTable* table) override {
    if (moduleId == 3) table->Add(CKvFormulaVar("#d", "\"\"", 5, "默认报表"));
  }
};

TEST(VarDlg, NameRules) {
  const CKvVarTable table = Table({{"#a", "1", 4, ""}, {"#b", "2", 4, ""}});
  // oldName is the name before a change and is empty for a new variable. A name equal to it is not
  // a duplicate: #a passes when changed from #a, while #b is refused because another row has it.
  // The last name has 11 bytes, one over the limit.
  struct {
    const char* name;
    const char* oldName;
    QString message;
  } cases[] = {
      {"#", "", kNameMessage},
      {"abc", "", kNameMessage},
      {"#a#b", "", kNameMessage},
      {"a#", "", kNameMessage},
      {"", "", kNameMessage},
      {"#a1", "", QString()},
      {"#a", "", QStringLiteral("变量名“#a”已被使用！")},
      {"#b", "#a", QStringLiteral("变量名“#b”已被使用！")},
      {"#a", "#a", QString()},  // only the formula changes
      {"#c", "#a", QString()},
      {"#abcdefghij", "", QStringLiteral("变量名“#abcdefghij”超过10个字节！")},
  };
  for (const auto& c : cases) {
    const CKvFormulaVar var(c.name, "1", 4, "");
    EXPECT_EQ(CKvVarDlg::NameError(c.name, c.oldName, &table, var), c.message) << c.name;
  }
  // The name is fine here, so the length of the formula decides: 201 characters, one more than
  // allowed.
  EXPECT_EQ(CKvVarDlg::NameError("#e", "", &table, CKvFormulaVar("#e", QString(201, 'x'), 4, "")),
            QStringLiteral("变量“#e”的公式超过200个字节！"));
}

TEST(VarDlg, OkShowsTheMessageAndStaysOpen) {
  kvtest::MessageBoxRecorder boxes;
  boxes.Queue(KVID_OK);  // 变量名“#a”已被使用！
  const CKvVarTable table = Table({{"#a", "1", 4, ""}});
  CKvVarDlg dlg("新增变量", "", nullptr);
  // The dialog gets only the address of the table, so the table is declared first and outlives it.
  dlg.m_pTable = &table;
  // Called directly because the dialog is never run here; it sets the controls up before they are
  // looked for.
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.windowTitle(), "新增变量");
  EXPECT_TRUE(dlg.m_bAuto);
  auto* name = dlg.GetDlgItem(IDC_VAR_NAME);
  ASSERT_NE(name, nullptr);
  // The name field takes only digits, ASCII letters and "#".
  QTest::keyClicks(name, "#x-_ 1");
  EXPECT_EQ(dlg.m_strName, "#x1");

  dlg.m_strName = "#a";
  // Carries the member over to the field, which still shows #x1, so that both agree before OnOK.
  dlg.UpdateData(false);
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), 0);
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, "变量名“#a”已被使用！");
  EXPECT_EQ(boxes.Calls()[0].type & KVMB_ICONERROR, KVMB_ICONERROR);

  // The type buttons are exclusive.
  static_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_VAR_TYPE_NUMBER))->click();
  EXPECT_EQ(dlg.GetType(), 4);
  static_cast<QAbstractButton*>(dlg.GetDlgItem(IDC_VAR_TYPE_TEXT))->click();
  EXPECT_EQ(dlg.GetType(), 5);
  EXPECT_FALSE(dlg.m_bNumber);
  dlg.m_strName = "#b";
  dlg.UpdateData(false);
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), IDOK);
  EXPECT_EQ(dlg.m_strName, "#b");
  EXPECT_EQ(dlg.GetType(), 5);
}

class VarTableDlgTest : public ::testing::Test {
 protected:
  // The host is one global pointer and this one is a member of the fixture. TearDown must put the
  // old one back, or the pointer would refer to a destroyed object.
  void SetUp() override { previous = SetKvFormulaHost(&host); }
  void TearDown() override { SetKvFormulaHost(previous); }
  ReportDefaults host;
  CKvFormulaHost* previous = nullptr;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(VarTableDlgTest, RowsAndButtons) {
  // One row of each type: 4 is shown as 数值, 5 as 字符 and 100 as 自动.
  CKvVarTableDlg dlg(Table({{"#n", "1+1", 4, "数"}, {"#t", "\"a\"", 5, "字"}, {"#x", "#n", 100, ""}}));
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.windowTitle(), "变量的增加、修改及删除");
  CKvVarList* list = dlg.GetList();
  QAbstractItemModel* model = list->model();
  ASSERT_EQ(model->rowCount(), 3);
  QStringList headers, row0, types;
  for (int c = 0; c < 4; ++c) headers << model->headerData(c, Qt::Horizontal).toString();
  for (int c = 0; c < 4; ++c) row0 << model->index(0, c).data().toString();
  for (int r = 0; r < 3; ++r) types << model->index(r, 2).data().toString();
  EXPECT_EQ(headers, (QStringList{"变量名", "公式", "类型", "说明"}));
  EXPECT_EQ(row0, (QStringList{"#n", "1+1", "数值", "数"}));
  EXPECT_EQ(types, (QStringList{"数值", "字符", "自动"}));
  EXPECT_EQ(list->columnWidth(1), 400);

  auto* modify = static_cast<QPushButton*>(dlg.GetDlgItem(IDC_VAR_MODIFY));
  auto* del = static_cast<QPushButton*>(dlg.GetDlgItem(IDC_VAR_DELETE));
  EXPECT_FALSE(modify->isEnabled());
  EXPECT_FALSE(del->isEnabled());
  // Modify works on exactly one row, delete on one or more. The list's own command follows the
  // same rule as the button.
  list->SelectRows({0, 2});
  EXPECT_FALSE(modify->isEnabled());
  EXPECT_TRUE(del->isEnabled());
  EXPECT_FALSE(list->IsCommandEnabled(ID_MODIFY_ITEM));
  list->SelectRow(1);
  EXPECT_TRUE(modify->isEnabled());

  // Delete: from the last selected to the first, then the row at the first position.
  list->SelectRows({1, 2});
  list->OnDeleteItem();
  EXPECT_EQ(Names(list->Table()), QStringList{"#n"});
  // The first deleted position was 1, but only one row is left, so the selection falls back to row
  // 0.
  EXPECT_EQ(list->SelectedRows(), QList<int>{0});
  EXPECT_TRUE(boxes.Calls().isEmpty());  // without asking
}

TEST_F(VarTableDlgTest, NewAndModify) {
  boxes.Queue(KVID_OK);  // 变量名“#a”已被使用！
  boxes.Queue(KVID_OK);  // 变量名“#c”已被使用！
  CKvVarTableDlg dlg(Table({{"#a", "1+1", 4, "数"}, {"#b", "2", 100, ""}}));
  dlg.OnInitDialog();
  CKvVarList* list = dlg.GetList();
  QString caption, proposedName, proposedExpr, proposedNote;
  int proposedType = 0;
  // The edit dialog, answered: what it proposed is kept, the name is typed.
  QString typed;
  // Stands in for running the dialog. The proposal is copied before the typed name overwrites it,
  // and CheckAndApply applies the real name rules, so a refused name shows its message box and
  // ends as a cancel.
  list->m_runEditDialog = [&](CKvVarDlg& d) {
    caption = d.m_strCaption;
    proposedName = d.m_strName;
    proposedExpr = d.m_strExpression;
    proposedNote = d.m_strNote;
    proposedType = d.GetType();
    d.m_strName = typed;
    return d.CheckAndApply() ? IDOK : IDCANCEL;
  };

  list->SelectRow(0);
  typed = "#c";
  list->OnNewItem();
  EXPECT_EQ(caption, "新增变量");
  // A new variable borrows the formula, type and note of the selected row, but its name starts as
  // a bare #.
  EXPECT_EQ(proposedName, "#");
  EXPECT_EQ(proposedExpr, "1+1");
  EXPECT_EQ(proposedType, 4);
  EXPECT_EQ(proposedNote, "数");
  EXPECT_EQ(Names(list->Table()), (QStringList{"#a", "#b", "#c"}));
  EXPECT_EQ(list->Table().GetAt(2).m_nType, 4);
  // The new variable is added at the end and becomes the selected row, whichever row it was
  // modelled on.
  EXPECT_EQ(list->SelectedRows(), QList<int>{2});

  // A name in use is refused and nothing changes.
  typed = "#a";
  list->OnNewItem();
  EXPECT_EQ(list->Table().GetCount(), 3);
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, "变量名“#a”已被使用！");

  // Modify: the row's texts, the name kept or changed.
  list->SelectRow(1);
  // Three changes to row 1 follow: keeping #b passes without a box, #c is refused because row 2
  // has it, and #e is accepted.
  typed = "#b";
  list->OnModifyItem();
  EXPECT_EQ(caption, "修改变量");
  EXPECT_EQ(proposedName, "#b");
  EXPECT_EQ(proposedType, 100);
  typed = "#c";
  list->OnModifyItem();
  EXPECT_EQ(boxes.Calls().size(), 2);
  typed = "#e";
  list->OnModifyItem();
  // A renamed variable keeps its place in the table and stays selected.
  EXPECT_EQ(Names(list->Table()), (QStringList{"#a", "#e", "#c"}));
  EXPECT_EQ(list->SelectedRows(), QList<int>{1});
}

TEST_F(VarTableDlgTest, CopyAndPaste) {
  CKvVarList from;
  from.SetTable(Table({{"#a", "1\n+2", 4, "新的"}, {"#b", "\"x\"", 5, ""}, {"#c", "3", 4, ""}}));
  from.SelectRows({0, 1});
  from.OnCopy();
  QString text;
  ASSERT_TRUE(GetClipboardText(text, 523));
  // Each variable takes four lines: name, formula, type and note. A line break inside a formula is
  // written as a carriage return, so 1\n+2 stays on one line, and an empty note still takes its
  // own line.
  EXPECT_EQ(text, "#a\n1\r+2\n4\n新的\n#b\n\"x\"\n5\n\n");

  CKvVarList to;
  to.SetTable(Table({{"#z", "jx()", 5, ""}, {"#a", "old", 100, "旧的"}}));
  EXPECT_TRUE(to.IsCommandEnabled(57637));
  // Refusing to overwrite skips only that variable: #a keeps its old formula, while #b is still
  // added at the end and selected.
  boxes.Queue(KVID_NO);
  to.OnPaste();
  ASSERT_EQ(boxes.Calls().size(), 1);
  EXPECT_EQ(boxes.Calls()[0].text, "变量“#a”已存在，覆盖它吗？");
  EXPECT_EQ(boxes.Calls()[0].caption, "黄牌警告：");
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_YESNO | KVMB_DEFBUTTON2));
  EXPECT_EQ(Names(to.Table()), (QStringList{"#z", "#a", "#b"}));
  EXPECT_EQ(to.Table().GetAt(1).m_strExpression, "old");
  EXPECT_EQ(to.SelectedRows(), QList<int>{2});

  // Two answers this time, because the first paste has already added #b and now both names exist.
  boxes.Queue(KVID_YES);
  boxes.Queue(KVID_YES);
  to.OnPaste();
  EXPECT_EQ(Names(to.Table()), (QStringList{"#z", "#a", "#b"}));
  // The overwritten variable keeps its position, and the carriage return in the formula is a line
  // break again.
  EXPECT_EQ(to.Table().GetAt(1), CKvFormulaVar("#a", "1\n+2", 4, "新的"));

  // A record cut short is left out.
  EXPECT_EQ(CKvVarList::FromClipboardText("#q\n1\n4\nnote\n#r\n2\n").size(), 1);
}

TEST_F(VarTableDlgTest, TakeDefaults) {
  CKvVarList list;
  list.SetTable(Table({{"#a", "1", 4, ""}}));
  // A table with content is cleared first, hence the question; with this answer #a stays.
  boxes.Queue(KVID_NO);
  list.OnTakeDefaults();
  EXPECT_EQ(Names(list.Table()), QStringList{"#a"});
  boxes.Queue(KVID_YES);
  list.OnTakeDefaults();
  EXPECT_EQ(boxes.Texts(), (QStringList{"取默认值时将先清除当前变量表，继续吗？", "取默认值时将先清除当前变量表，继续吗？"}));
  // #d is not among them, so these defaults do not come from the test host.
  EXPECT_EQ(Names(list.Table()), (QStringList{"#z", "#y", "#y1"}));

  // A report's table takes the report module's defaults, an empty one without asking.
  CKvVarTable report;
  // The module number chooses whose defaults are taken. The document number plays no part in that
  // but must survive the replacement of the variables.
  report.m_nModule = 3;
  report.m_nDocument = 8;
  list.SetTable(report);
  boxes.Clear();
  list.OnTakeDefaults();
  EXPECT_TRUE(boxes.Calls().isEmpty());
  EXPECT_EQ(Names(list.Table()), QStringList{"#d"});
  EXPECT_EQ(list.Table().m_nDocument, 8);
}

TEST_F(VarTableDlgTest, CancelLeavesTheTable) {
  const CKvVarTable original = Table({{"#a", "1", 4, ""}, {"#b", "2", 4, ""}});
  CKvVarTable caller = original;
  {
    CKvVarTableDlg dlg(caller);
    // Set up before DoModal, which does not return until the dialog has been closed.
    uitest::WhenModal([](QWidget* w) {
      auto* d = static_cast<CKvVarTableDlg*>(w);
      d->GetList()->SelectRow(0);
      d->GetList()->OnDeleteItem();
      d->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // After a cancel the result is empty, not the table with one row deleted, so it may be used
    // only after IDOK.
    EXPECT_EQ(dlg.GetResult().GetCount(), 0);
  }
  EXPECT_TRUE(caller.IsEqual(original));
  CKvVarTableDlg dlg(caller);
  uitest::WhenModal([](QWidget* w) {
    auto* d = static_cast<CKvVarTableDlg*>(w);
    d->GetList()->SelectRow(0);
    d->GetList()->OnDeleteItem();
    d->accept();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(Names(dlg.GetResult()), QStringList{"#b"});
  // The accepted deletion is found only in the result; the caller's table still has both variables
  // until it takes the result over.
  EXPECT_FALSE(dlg.GetResult().IsEqual(caller));
}

}  // namespace

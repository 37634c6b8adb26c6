/*
 * Tests how the application object works with its modules: it gathers lists from them, asks them
 * one after another and tells them of events. The fixture registers two probe modules, 12 first
 * and 3 second; a test sets their answer fields and checks what the application makes of them. The
 * order of registration decides whose entry is kept when both offer the same one, and who is asked
 * first. The last test starts new application objects in turn to show that a tab label outlives
 * them in the registry.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "app/kvapp.h"
#include "app/kvdatatype.h"
#include "framework/kvdocview.h"
#include "util/kvregkey.h"

namespace {

// A module whose answers each test sets.
class ProbeModule : public CKvDataType {
 public:
  ProbeModule(int id, const QString& label) {
    m_nModuleId = id;
    m_strTabLabel = label;
  }
  // Like the other list getters here, it appends and leaves what the caller's lists already hold.
  void GetPermissions(QStringList& c, QStringList& n) override {
    c << perms;
    n << permNames;
  }
  void GetSharedPermissions(QStringList& c, QStringList& n) override {
    c << shared;
    n << sharedNames;
  }
  void GetTransferItems(QList<int>& c, QStringList& n, QStringList& t) override {
    c << transferCodes;
    n << transferNames;
    t << transferTables;
  }
  void GetLogOperations(QList<int>& c, QStringList& n) override {
    c << opCodes;
    n << opNames;
  }
  // Counts the call even when it refuses, so a test can tell a module that was not asked from one
  // that agreed.
  bool CanChange(int, const QString&, const QString&) override {
    ++canChangeCalls;
    return allowChange;
  }
  void OnChanged(int kind, const QString& o, const QString& n) override { changes << QString("%1:%2>%3").arg(kind).arg(o, n); }
  // Answers 0 for a name it does not know and leaves result and type alone; otherwise it gives the
  // answer the test set, 1 for a value or -1 for a failure. The counter rises before the name is
  // compared, so it counts questions and not hits.
  int EvaluateFunction(CCaculateChild*, const QString& name, const QString& args, QString& result,
                       int& type) override {
    ++evalCalls;
    if (name != function) return 0;
    result = functionResult;
    type = 4;
    return functionAnswer;
  }
  void GetPrintTemplates(bool, int, QList<int>& ids, QStringList& names, CKvDatabase*) override {
    ids << printIds;
    names << printNames;
  }
  void OnNotify(int code, const QString& text) override { notices << QString("%1 %2").arg(code).arg(text); }

  QStringList perms, permNames, shared, sharedNames;
  QList<int> transferCodes;
  QStringList transferNames, transferTables;
  QList<int> opCodes;
  QStringList opNames;
  bool allowChange = true;
  int canChangeCalls = 0;
  QStringList changes;
  QString function, functionResult;
  int functionAnswer = 1;
  int evalCalls = 0;
  QList<int> printIds;
  QStringList printNames;
  QStringList notices;
};

class ModuleTest : public ::testing::Test {
 protected:
  // RegisterWithApp is not told which application to use, so app must exist by now; gtest builds
  // the fixture's members before SetUp. Several tests rely on fee coming before report.
  void SetUp() override {
    fee = new ProbeModule(12, "收费");
    report = new ProbeModule(3, "报表");
    fee->RegisterWithApp(nullptr);
    report->RegisterWithApp(nullptr);
  }
  CKvApp app;
  ProbeModule* fee;
  ProbeModule* report;
};

TEST_F(ModuleTest, RegistrationOrderAndLookup) {
  ASSERT_EQ(app.GetDataTypes().size(), 2);
  EXPECT_EQ(app.GetDataTypes()[0], fee);
  EXPECT_EQ(app.GetDataTypes()[1], report);
  EXPECT_EQ(app.FindDataType(3), report);
  EXPECT_EQ(app.FindDataType(12), fee);
  EXPECT_EQ(app.FindDataType(0), nullptr);
  EXPECT_EQ(app.FindDataType(7), nullptr);
  EXPECT_EQ(app.GetActiveDataType(), nullptr);  // no template box, no tab
  app.AddDataType(fee, nullptr);                 // once only
  EXPECT_EQ(app.GetDataTypes().size(), 2);

  // A module's first template comes with it, its others are added directly.
  CKvDocTemplateBase first(1, nullptr, nullptr, nullptr), second(2, nullptr, nullptr, nullptr);
  auto* third = new ProbeModule(5, "x");
  third->RegisterWithApp(&first);
  app.AddDocTemplate(&second);
  app.AddDocTemplate(&second);
  // The third module is the one that came with first: adding fee again changed nothing, and a
  // template added directly brings no module. second was added twice and is listed once.
  EXPECT_EQ(app.GetDataTypes().size(), 3);
  EXPECT_EQ(app.GetDocTemplates(), (QList<CKvDocTemplateBase*>{&first, &second}));

  // The base class alone shows what a module gets without overriding: it has id -1, agrees to
  // changes and knows no functions.
  CKvDataType plain;
  EXPECT_EQ(plain.GetModuleId(), -1);
  EXPECT_EQ(plain.GetResourceId(), 0);
  EXPECT_TRUE(plain.GetTabLabel().isEmpty());
  EXPECT_EQ(plain.GetPane(), nullptr);
  EXPECT_TRUE(plain.CanChange(1, "a", "b"));
  QString r;
  int t = 0;
  EXPECT_EQ(plain.EvaluateFunction(nullptr, "X", "", r, t), 0);
  EXPECT_FALSE(plain.OpenLogViewer());
  EXPECT_EQ(plain.GetSettingsMenu(), nullptr);
  EXPECT_TRUE(plain.CreatePane(nullptr));
}

TEST_F(ModuleTest, PermissionList) {
  fee->perms = {"01", "02"};
  fee->permNames = {"系统参数", "收费单位目录"};
  fee->shared = {"0006", "0020"};
  fee->sharedNames = {"重复", "共享新增"};
  report->perms = {"03", "04"};
  report->permNames = {"导出报表", "载入报表"};
  report->shared = {"0020"};
  report->sharedNames = {"又一次"};
  QStringList codes = {"junk"}, names = {"junk"};
  // The junk is thrown away. The application's own codes come first, then new shared ones, then
  // the modules' codes behind their two-digit ids: 12 with "01" gives 1201, 3 with "03" gives
  // 0303. Shared 0006 is already present and drops out with its name; 0020 is kept from fee and
  // dropped from report.
  app.GetPermissionList(codes, names);
  EXPECT_EQ(codes, (QStringList{"0001", "0006", "0003", "0004", "0005", "0007", "0012", "0020", "1201",
                                "1202", "0303", "0304"}));
  EXPECT_EQ(names, (QStringList{"系统管理", "数据备份", "数据关系检测", "数据关系主题操纵", "特殊打印设置",
                                "SQL语言数据维护", "导出文档", "共享新增", "系统参数", "收费单位目录", "导出报表",
                                "载入报表"}));
}

TEST(ModuleRights, CodesOfModules) {
  // The id is padded to two digits, so 3 becomes 03 and 0 becomes 00.
  EXPECT_EQ(ModuleRightCode(12, "01"), "1201");
  EXPECT_EQ(ModuleRightCode(0, "12"), "0012");
  EXPECT_EQ(ModuleRightCode(3, "01"), "0301");
  CKvApp app;
  EXPECT_FALSE(HasModuleRight(12, "01"));  // nobody logged in
  EXPECT_FALSE(app.HasExportRight());
}

TEST_F(ModuleTest, TransferItemsKeepTheFirstSharedItem) {
  fee->transferCodes = {0, 1, 101};
  fee->transferNames = {"客户类别", "收费单位", "共享"};
  fee->transferTables = {"KHLB", "SFDW", "X"};
  report->transferCodes = {0, 101};
  report->transferNames = {"报表表样", "共享"};
  report->transferTables = {"qrInfo qrInfo1", "X"};
  QList<int> codes = {9};
  QStringList names, tables;
  // A code becomes the module id times 1000 plus the item: 12 and 101 give 12101. Both modules
  // offer the shared item 101 and fee comes first, so there is no 3101, while item 0 stays for
  // both as 12000 and 3000.
  app.GetTransferItems(codes, names, tables);
  EXPECT_EQ(codes, (QList<int>{12000, 12001, 12101, 3000}));
  EXPECT_EQ(names, (QStringList{"客户类别", "收费单位", "共享", "报表表样"}));
  EXPECT_EQ(tables, (QStringList{"KHLB", "SFDW", "X", "qrInfo qrInfo1"}));
}

TEST_F(ModuleTest, LogOperationsDropRepeatedCodes) {
  fee->opCodes = {7, 1201};
  fee->opNames = {"另一个", "收费"};
  report->opCodes = {1201, 301};
  report->opNames = {"重复", "报表"};
  QList<int> codes;
  QStringList names;
  // The 22 built-in operations come first. Code 7 from fee repeats one of them and 1201 from
  // report repeats one from fee, so two are added: 22 + 2 = 24.
  const int n = app.GetLogOperations(codes, names);
  ASSERT_EQ(n, 24);
  EXPECT_EQ(codes.mid(0, 8), (QList<int>{0, 1, 2, 3, 5, 6, 7, 19}));
  // Index 6 is code 7, and its built-in name is kept over the one fee offered.
  EXPECT_EQ(names[6], "设置业务月");
  EXPECT_EQ(codes.mid(21), (QList<int>{29, 1201, 301}));
  EXPECT_EQ(names.mid(21), (QStringList{"导出文档", "收费", "报表"}));
}

TEST_F(ModuleTest, CanChangeStopsAtTheFirstRefusal) {
  EXPECT_TRUE(app.CanChange(1, "202601", "202602"));
  fee->allowChange = false;
  EXPECT_FALSE(app.CanChange(1, "202601", "202602"));
  // The first call asked both modules and the second stopped at fee, hence 2 against 1.
  EXPECT_EQ(fee->canChangeCalls, 2);
  EXPECT_EQ(report->canChangeCalls, 1);

  // Telling is separate from asking: fee still refuses here and gets the notice all the same.
  app.NotifyChanged(1, "202601", "202602");
  EXPECT_EQ(fee->changes, QStringList{"1:202601>202602"});
  EXPECT_EQ(report->changes, QStringList{"1:202601>202602"});
}

TEST_F(ModuleTest, ModuleFunctionsAnsweredByTheFirstThatKnowsThem) {
  fee->function = "SFJE";
  fee->functionResult = "12.5";
  report->function = "SFJE";
  report->functionResult = "99";
  report->functionAnswer = -1;
  QString result;
  int type = 0;
  EXPECT_EQ(app.EvaluateModuleFunction(nullptr, "SFJE", "1,2", result, type), 1);
  EXPECT_EQ(result, "12.5");
  EXPECT_EQ(type, 4);
  // Both modules know SFJE, but the answer 1 from fee ends the round before report is asked.
  EXPECT_EQ(report->evalCalls, 0);

  fee->function = "NONE";
  // Now fee answers 0 and the question moves on to report, whose -1 is passed back as an answer; 0
  // remains for a name unknown to both.
  EXPECT_EQ(app.EvaluateModuleFunction(nullptr, "SFJE", "", result, type), -1);  // failures count
  EXPECT_EQ(app.EvaluateModuleFunction(nullptr, "UNKNOWN", "", result, type), 0);
}

TEST_F(ModuleTest, BroadcastsReachEveryModuleInOrder) {
  app.NotifyModules(1, "5 2");
  EXPECT_EQ(fee->notices, QStringList{"1 5 2"});
  EXPECT_EQ(report->notices, QStringList{"1 5 2"});

  fee->printIds = {9601};
  fee->printNames = {"收费收据"};
  QList<int> ids = {1, 2};
  QStringList names = {"old"};
  // The old ids and names are replaced, not added to, and report contributes nothing.
  app.GetPrintTemplates(false, 0, ids, names, nullptr);
  EXPECT_EQ(ids, QList<int>{9601});
  EXPECT_EQ(names, QStringList{"收费收据"});
}

// The tab label a user gave a module is kept under the product's key.
class TabLabelApp : public CKvApp {
 public:
  // Calls InitProductIdentity itself, because a virtual call made while the base constructor runs
  // would not reach this override.
  TabLabelApp() { InitProductIdentity(); }
  void InitProductIdentity() override {
    m_strProductCode = "Kvwt";
    m_strVersionKey = "A4.6";
  }
};

class LabelModule : public CKvDataType {
 public:
  void RegisterTemplates() override {
    // The id is set before registering because the saved label is stored under it, as tablabel_12.
    m_nModuleId = 12;
    m_strTabLabel = "收费";
    RegisterWithApp(nullptr);
    CKvDataType::RegisterTemplates();
  }
};

TEST(TabLabel, SavedLabelReplacesTheModulesOwnEvenWhenEmpty) {
  // The registry file is removed here and at the end, so a label from an earlier run cannot upset
  // the first check and this one does not reach later tests.
  QFile::remove(CKvRegKey::RegistryFilePath());
  const QString key = "Software\\VaRazid\\Kvwt\\A4.6";
  {
    TabLabelApp app;
    auto* m = new LabelModule;
    m->Initialize();
    EXPECT_EQ(m->GetTabLabel(), "收费");
    ASSERT_EQ(app.GetDataTypes().size(), 1);
    m->SetTabLabel("业务");
    m->SaveTabLabel();
  }
  QString v;
  EXPECT_TRUE(CKvRegKey::GetString(KVREG_CURRENT_USER, key, "tablabel_12", v));
  EXPECT_EQ(v, "业务");
  {
    // A new application and a new module: the label they show can come from nowhere but the
    // registry, since the module itself sets 收费.
    TabLabelApp app;
    auto* m = new LabelModule;
    m->Initialize();
    EXPECT_EQ(m->GetTabLabel(), "业务");
  }
  // A stored empty label is not the same as none: with nothing stored the first block kept 收费,
  // while here the label must become empty.
  CKvRegKey::SetString(KVREG_CURRENT_USER, key, "tablabel_12", "");
  {
    TabLabelApp app;
    auto* m = new LabelModule;
    m->Initialize();
    EXPECT_TRUE(m->GetTabLabel().isEmpty());
  }
  QFile::remove(CKvRegKey::RegistryFilePath());
}

}  // namespace

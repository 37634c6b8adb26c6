// The report module in the application: its place, tab, tables,
// permissions, year-end item, variables, functions and report opening.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardItem>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <climits>
#include <memory>

#include "app/kvaccountset.h"
#include "app/kvopendatadlg.h"
#include "app/kvyearenddlg.h"
#include "app/yearfixture.h"
#include "formula/caculatechild.h"
#include "formula/kvformulahost.h"
#include "formula/kvvartable.h"
#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "report/data/qrpassword.h"
#include "report/data/qrreportsource.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrdoctemplate.h"
#include "report/data/qrfixture.h"
#include "report/data/qrsavetabledlg.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include <QMdiArea>
#include "report/view/qrdatatype.h"
#include "report/view/qrpasswordanswers.h"
#include "report/view/qrtree.h"
#include "ui/kvedit.h"
#include "ui/uitestutil.h"
#include "util/textfuncs.h"

namespace {

// A report template as the report document will register it.
class FakeReportTemplate : public CKvDocTemplateBase, public CKvqrReportOpener {
 public:
  FakeReportTemplate() : CKvDocTemplateBase(304, nullptr, nullptr, nullptr) {}
  CKvDocumentBase* OpenReport(const QString& path, bool bDatabase, int nTableNo, const QString& subNo,
                              bool bReadOnly, bool) override {
    opened << QString("%1|%2|%3|%4|%5").arg(path).arg(bDatabase).arg(nTableNo).arg(subNo).arg(bReadOnly);
    return nullptr;
  }
  QStringList opened;
};

class ReportModuleTest : public yeartest::YearFileTest {
 protected:
  void SetUp() override {
    YearFileTest::SetUp();
    module = new CQrDataType;
    module->Initialize();
  }
  // Takes the module's own report template out, so that a test's template
  // (or none) is found.
  void WithoutReportTemplate() {
    for (CKvDocTemplateBase* t : QList<CKvDocTemplateBase*>(app.GetDocTemplates()))
      if (dynamic_cast<CKvqrReportOpener*>(t)) app.RemoveDocTemplate(t);
  }
  CQrDataType* module = nullptr;
  kvtest::MessageBoxRecorder boxes;
};

}  // namespace

TEST_F(ReportModuleTest, SecondModuleWithItsTabPermissionsAndItem) {
  ASSERT_EQ(app.GetDataTypes().size(), 2);
  EXPECT_EQ(app.GetDataTypes()[1], module);
  EXPECT_EQ(GetQrDataType(), module);
  EXPECT_EQ(module->GetModuleId(), 3);
  EXPECT_EQ(module->GetResourceId(), 304);
  EXPECT_EQ(GetKvReportSource(), QrReportSource());

  CKvMainFrm* frame = app.MakeMainFrame();
  auto* tabs = frame->GetTemplateBox()->findChild<QTabWidget*>();
  ASSERT_TRUE(tabs);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), "报表");

  QStringList codes, names;
  app.GetPermissionList(codes, names);
  EXPECT_EQ(codes.mid(codes.size() - 2), QStringList({"0303", "0304"}));
  EXPECT_EQ(names.mid(names.size() - 2), QStringList({"导出报表", "载入报表"}));

  QList<int> itemCodes;
  QStringList tables;
  app.GetTransferItems(itemCodes, names, tables);
  ASSERT_TRUE(itemCodes.contains(3000));
  EXPECT_EQ(names[itemCodes.indexOf(3000)], "报表表样");
  EXPECT_EQ(tables[itemCodes.indexOf(3000)], "qrInfo qrInfo1");
}

TEST_F(ReportModuleTest, NewYearFilesGetTheReportTablesAndTheItemCarriesReports) {
  const QString last = yeartest::MakeYearFile(app, dir, 2025);
  const QString now = yeartest::MakeYearFile(app, dir, 2026);
  CKvDatabase src, dst;
  ASSERT_TRUE(OpenDataFile(&src, last));
  ASSERT_TRUE(OpenDataFile(&dst, now));
  for (const char* t : {"qrInfo", "qrInfo6", "qrInfo7"}) EXPECT_TRUE(TableExists(&dst, t)) << t;
  src.Execute("Insert Into qrInfo Values(1,'甲','','','',-2,-2)");
  src.Execute("Insert Into qrInfo6 Values(1,'1',1,1,'v')");
  src.Execute("Insert Into qrInfo7 Values(1,'','甲','')");
  QString error;
  EXPECT_TRUE(TransferOneItem(3000, &src, &dst, nullptr, &error)) << error.toStdString();
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From qrInfo"), 1);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From qrInfo7"), 1);
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From qrInfo6"), 0);

  // A failing copy is reported and leaves the new year as it was.
  src.Execute("Insert Into qrInfo Values(2,?,'','','',-2,-2)", QVariantList{QString(60, 'n')});
  dst.Execute("Drop Table qrInfo1");
  EXPECT_FALSE(TransferOneItem(3000, &src, &dst, nullptr, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(QueryLong(&dst, "Select Count(*) From qrInfo"), 1);
}

TEST_F(ReportModuleTest, FunctionsAreClaimedByExactNameOnly) {
  QString result;
  int type = 0;
  for (const char* name : {"Sum", "SUM", "nosuch", ""})
    EXPECT_EQ(app.EvaluateModuleFunction(nullptr, name, "", result, type), 0) << name;
  CCaculateChild calc;
  EXPECT_EQ(app.EvaluateModuleFunction(&calc, "totalpage", "", result, type), 1);
  EXPECT_EQ(result, QString(QChar(21)));
  EXPECT_TRUE(CQrDataType::IsReportFunction("totalpage"));
  EXPECT_FALSE(CQrDataType::IsReportFunction("Sum"));
  EXPECT_FALSE(CQrDataType::IsReportFunction("dwzm"));
}

TEST_F(ReportModuleTest, NewReportsGetTheDefaultVariablesOfTheirFile) {
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_TRUE(app.GetAccountSet()->Open(path, "101", false, "wtd"));
  CKvVarTable vars;
  vars.m_nModule = 3;
  vars.m_nDocument = 7;
  vars.SetDefaults();
  EXPECT_EQ(vars.GetCount(), 25);

  app.GetYearDatabase()->Execute("Create Table BmYs(A Long)");
  vars.RemoveAll();
  vars.SetDefaults();
  EXPECT_EQ(vars.GetCount(), 27);
  EXPECT_EQ(vars.GetAt(26).m_strName, "#dwa");
}

TEST_F(ReportModuleTest, OpeningWithoutAReportTemplateSaysSo) {
  boxes.Queue(KVID_OK);  // 没有安装报表处理模块！
  WithoutReportTemplate();
  EXPECT_EQ(module->OpenReport("", true, 1, "", false), nullptr);
  ASSERT_EQ(boxes.Texts(), QStringList{"没有安装报表处理模块！"});
  EXPECT_EQ(boxes.Calls()[0].type, unsigned(KVMB_ICONERROR));
}

TEST_F(ReportModuleTest, ReportFilesOpenInTurnThroughTheReportTemplate) {
  WithoutReportTemplate();
  auto owned = std::make_unique<FakeReportTemplate>();
  FakeReportTemplate* fake = owned.get();
  app.AddDocTemplate(fake);
  module->SetReportFileChooser([](QStringList* files, bool* readOnly) {
    *files = {"/d/1.QJR", "/d/1/2.qzn", "/d/3.QZN"};
    *readOnly = true;
    return true;
  });
  module->OpenReportFiles();
  EXPECT_EQ(fake->opened, QStringList({"/d/1.QJR|0|-1||1", "/d/1/2.qzn|0|-1||1", "/d/3.QZN|0|-1||1"}));
  fake->opened.clear();
  module->SetReportFileChooser([](QStringList*, bool*) { return false; });
  module->OpenReportFiles();
  EXPECT_TRUE(fake->opened.isEmpty());
  EXPECT_TRUE(boxes.Calls().isEmpty());
}

namespace {

bool LogIn(CKvApp& app, const QString& path, const QString& opno = "101") {
  return yeartest::LogInThroughDialog(app, path, opno);
}

}  // namespace

TEST_F(ReportModuleTest, TheMultiLevelUpgradeAtLogInIsWholeOrRetried) {
  boxes.Queue(KVID_OK);  // 需要为“报表的多级化”而升级本年度数据
  boxes.Queue(KVID_OK);  // CHECK constraint failed: qrInfotmp
  boxes.Queue(KVID_OK);  // 需要为“报表的多级化”而升级本年度数据
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  {
    // The report tables of a file from before multi-level sub tables, with
    // a value the new qrInfo6 cannot take.
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, path));
    db.Execute("Drop Table qrInfo7");
    db.Execute("Drop Table qrInfo6");
    db.Execute("Create Table qrInfo6(nNo Long,nSubNo Long,nx Long,ny Long,sValue Char(255))");
    db.Execute("Insert Into qrInfo Values(1,'表','','','',3,3)");
    db.Execute("Insert Into qrInfo6 Values(1,2,1,1,?)", QVariantList{QString(252, 'x')});
  }
  EXPECT_FALSE(LogIn(app, path));
  EXPECT_TRUE(boxes.Texts().contains("需要为“报表的多级化”而升级本年度数据"));
  app.CloseYearData();
  {
    CKvDatabase db;
    ASSERT_TRUE(OpenDataFile(&db, path));
    EXPECT_FALSE(TableExists(&db, "qrInfo7"));
    EXPECT_EQ(QueryLong(&db, "Select nRowNum From qrInfo"), 3);
    db.Execute("Update qrInfo6 Set sValue='9'");
  }
  boxes.Clear();
  ASSERT_TRUE(LogIn(app, path));
  EXPECT_EQ(boxes.Texts().count("需要为“报表的多级化”而升级本年度数据"), 1);
  CKvDatabase* db = app.GetYearDatabase();
  EXPECT_EQ(QueryLong(db, "Select Count(*) From qrInfo7"), 2);
  EXPECT_EQ(QueryLong(db, "Select nRowNum From qrInfo"), -3);
}

TEST_F(ReportModuleTest, ANewReportSavedIntoTheDataFileIsSelectedInTheTree) {
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_TRUE(LogIn(app, path)) << boxes.Texts().join("|").toStdString();
  app.MakeMainFrame();
  CKvqrTree* tree = module->GetTree();
  ASSERT_TRUE(tree);
  module->RefreshPane();

  module->NewEntry();  // the tree's "new" without a selection
  ASSERT_EQ(app.GetDocTemplates().size(), 1);
  CKvDocTemplateBase* tpl = app.GetDocTemplates().first();
  ASSERT_TRUE(dynamic_cast<CKvqrDocTemplate*>(tpl));
  ASSERT_EQ(tpl->GetDocuments().size(), 1);
  auto* doc = qobject_cast<CKvqrDoc*>(tpl->GetDocuments().first());
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->GetTitle(), "新报表");
  EXPECT_FALSE(doc->IsModified());  // 0 x 0 until rows and columns are added
  doc->m_qrData = qrtest::MakeTable(2, 2);

  CKvqrDoc::s_saveTableHook = [](CKvqrSaveTableDlg& dlg) {
    EXPECT_EQ(dlg.m_nMode, QR_SAVE_MASTER);
    dlg.m_fields.sMasterNo = "7";
    dlg.m_fields.sMasterNa = "月报";
    return dlg.CheckAndApply();
  };
  const bool saved = doc->DoFileSave();
  CKvqrDoc::s_saveTableHook = nullptr;
  ASSERT_TRUE(saved);
  EXPECT_EQ(doc->GetTitle(), "(7)月报");
  QStandardItem* item = tree->GetSelectedItem();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(), "(7)月报");
  tpl->CloseAllDocuments();
}

TEST_F(ReportModuleTest, ReportWindowsHideTheMainBarsUntilTheLastCloses) {
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_TRUE(LogIn(app, path));
  CKvMainFrm* frame = app.MakeMainFrame();
  ASSERT_TRUE(frame->GetToolBar()->isVisible());
  ASSERT_TRUE(app.IsTemplateBoxVisible());
  CKvDocumentBase* first = module->OpenReport(QString(), true, -1, QString(), false);
  CKvDocumentBase* second = module->OpenReport(QString(), true, -1, QString(), false);
  ASSERT_TRUE(first && second);
  // The active report window is maximised, as the other document windows are.
  const QList<CKvqrChildFrm*> windows = frame->findChildren<CKvqrChildFrm*>();
  ASSERT_EQ(windows.size(), 2);
  for (CKvqrChildFrm* w : windows)
    if (w->mdiArea()->activeSubWindow() == w) EXPECT_TRUE(w->isMaximized());
  EXPECT_FALSE(frame->GetToolBar()->isVisible());
  EXPECT_FALSE(frame->GetStatusBarWidget()->isVisible());
  EXPECT_FALSE(app.IsTemplateBoxVisible());
  first->OnCloseDocument();
  EXPECT_FALSE(frame->GetToolBar()->isVisible());
  EXPECT_FALSE(app.IsTemplateBoxVisible());
  second->OnCloseDocument();
  EXPECT_TRUE(frame->GetToolBar()->isVisible());
  EXPECT_TRUE(frame->GetStatusBarWidget()->isVisible());
  EXPECT_TRUE(app.IsTemplateBoxVisible());
}

// ---- Report windows in the real main frame ------------------------------------------------

namespace {

// A year logged in as operator 102 (the administrator may not change
// reports from the tree), with the main frame shown and active and the
// report tree filled.
class ReportWindowTest : public ReportModuleTest {
 protected:
  void SetUp() override {
    ReportModuleTest::SetUp();
    if (HasFatalFailure()) return;
    path = yeartest::MakeYearFile(app, dir, 2026);
    ASSERT_TRUE(LogIn(app, path, "102")) << boxes.Texts().join("|").toStdString();
    frame = app.MakeMainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    tree = module->GetTree();
    ASSERT_TRUE(tree);
    module->RefreshPane();
    frame->GetTemplateBox()->SelectModule(1);
  }
  void TearDown() override {
    CKvqrDoc::s_saveTableHook = nullptr;
    for (CKvDocTemplateBase* t : app.GetDocTemplates()) t->CloseAllDocuments();
    ReportModuleTest::TearDown();
  }
  // Report `no` named 月报 with 2 x 2 cells in the data file, shown in the tree.
  void StoreReport(int no, const QString& writePsd = QString(), const QString& readPsd = QString()) {
    CKvqrData t = qrtest::MakeTable(2, 2);
    t.m_sNa = t.m_sTableNa = QStringLiteral("月报");
    t.m_arCell[0] = QStringLiteral("收入");
    if (!writePsd.isEmpty()) t.m_sWritePsd = CKvqrData::MakeReportPassword(writePsd);
    if (!readPsd.isEmpty()) t.m_sReadPsd = CKvqrData::MakeReportPassword(readPsd);
    t.SaveAllToDb(no, QString(), false, app.GetYearDatabase());
    tree->OnRefresh();
  }
  QList<CKvqrChildFrm*> Windows() const { return frame->findChildren<CKvqrChildFrm*>(); }
  // Closes the report and lets its window go.
  static void Close(CKvqrDoc* doc) {
    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The document of the one report window open; null when there is none or several.
  CKvqrDoc* OnlyDocument() {
    QList<CKvDocumentBase*> docs;
    for (CKvDocTemplateBase* t : app.GetDocTemplates()) docs += t->GetDocuments();
    return Windows().size() == 1 && docs.size() == 1 ? qobject_cast<CKvqrDoc*>(docs.first()) : nullptr;
  }
  // The report window's first pane, which the window makes the active view.
  CKvqrView* ActivateFirstPane() {
    const QList<CKvqrChildFrm*> w = Windows();
    if (w.size() != 1) return nullptr;
    CKvqrView* pane = w.first()->GetPanes()->Pane(0, 0);
    EXPECT_EQ(w.first()->GetActiveView(), pane);
    return pane;
  }
  bool Enabled(int id) {
    frame->GetCommands()->Update(id);
    return frame->GetCommands()->Action(id)->isEnabled();
  }
  // Answers the next password prompt with `typed` ("" cancels); the
  // prompt's text lands in `prompt`.
  static void AnswerPrompt(const QString& typed, QString* prompt) {
    uitest::WhenModal([typed, prompt](QWidget* w) {
      auto* dlg = qobject_cast<CKvqrPasswordDlg*>(w);
      ASSERT_TRUE(dlg);
      *prompt = qobject_cast<QLabel*>(KvFindCtrl(dlg, IDC_QR_PSW_LABEL))->text();
      if (typed.isEmpty()) {
        dlg->reject();
        return;
      }
      QTest::keyClicks(KvFindCtrl(dlg, IDC_QR_PSW_WRITE), typed);
      qobject_cast<QAbstractButton*>(KvFindCtrl(dlg, IDOK))->click();
      if (dlg->isVisible()) dlg->reject();
    });
  }

  QString path;
  CKvMainFrm* frame = nullptr;
  CKvqrTree* tree = nullptr;
};

}  // namespace

TEST_F(ReportWindowTest, TheReportTreeFromTheKeyboard) {
  CKvTemplateBox* box = frame->GetTemplateBox();
  box->SelectModule(0);
  app.GetDataTypes()[0]->GetPane()->setFocus();
  ASSERT_TRUE(QApplication::focusWidget());

  // Ctrl+Tab brings the report tree, with the keys in it; the empty tree
  // has its root selected, so Ctrl+N makes a new report at once.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(box->GetCurSel(), 1);
  ASSERT_EQ(QApplication::focusWidget(), tree);
  ASSERT_TRUE(tree->GetSelectedItem());
  EXPECT_EQ(tree->GetSelectedItem()->text(), "我的报表");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
  CKvqrDoc* doc = OnlyDocument();
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->GetTitle(), "新报表");
  Close(doc);  // 0 x 0: nothing to ask
  EXPECT_TRUE(Windows().isEmpty());

  // The tab chosen with the mouse: the keys follow too. Enter opens the
  // selected report, a master with sub tables as well.
  StoreReport(3);
  CKvqrData sub = qrtest::MakeTable(2, 2);
  sub.m_sNa = QStringLiteral("月报");
  sub.SaveAllToDb(3, "1", false, app.GetYearDatabase());
  StoreReport(7);
  QTabBar* tabs = box->GetTabControl()->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  ASSERT_EQ(box->GetCurSel(), 0);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  ASSERT_EQ(box->GetCurSel(), 1);
  ASSERT_EQ(QApplication::focusWidget(), tree);
  ASSERT_EQ(tree->GetSelectedItem()->text(), "(3)月报");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_EQ(tree->GetSelectedItem()->text(), "(7)月报");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  doc = OnlyDocument();
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->m_nTableNo, 7);
  EXPECT_EQ(doc->GetCellText(0, 0, 0), "收入");
  Close(doc);
  ASSERT_EQ(QApplication::focusWidget(), tree);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  ASSERT_EQ(tree->GetSelectedItem()->text(), "(3)月报");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  doc = OnlyDocument();
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->m_nTableNo, 3);
  EXPECT_EQ(doc->m_strSubNo, "");
  Close(doc);
  // A sub table: the master opened with Right, its first sub table below it.
  ASSERT_EQ(QApplication::focusWidget(), tree);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  ASSERT_TRUE(tree->GetSelectedItem());
  ASSERT_TRUE(tree->GetSelectedItem()->parent()) << tree->GetSelectedItem()->text().toStdString();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  doc = OnlyDocument();
  ASSERT_TRUE(doc) << boxes.Texts().join("|").toStdString();
  EXPECT_EQ(doc->m_nTableNo, 3);
  EXPECT_EQ(doc->m_strSubNo, "1");
  Close(doc);

  // Enter on the root opens nothing.
  tree->SelectItem(tree->GetModel()->item(0));
  QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(Windows().isEmpty());
}

TEST_F(ReportWindowTest, APasswordSetWhileASubTableIsShownIsKept) {
  boxes.Queue(KVID_OK);  // 请牢记密码。存盘时，系统将提示“其他设置”已改变，
  StoreReport(3);
  CKvqrData sub = qrtest::MakeTable(2, 2);
  sub.m_sNa = QStringLiteral("月报");
  sub.SaveAllToDb(3, "1", false, app.GetYearDatabase());
  ASSERT_TRUE(module->OpenReport(QString(), true, 3, "1", false));
  CKvqrDoc* doc = OnlyDocument();
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->m_bSubTable);
  ASSERT_TRUE(Enabled(43324));
  qrtest::AnswerPasswordDialogs("W1", "R1");  // confirmed
  EXPECT_TRUE(frame->RouteCommand(43324));
  EXPECT_EQ(doc->m_nChanges[8], 1);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(frame->RouteCommand(57603));
  EXPECT_FALSE(doc->IsModified());
  Close(doc);
  QString prompt;
  AnswerPrompt("W1", &prompt);
  ASSERT_TRUE(module->OpenReport(QString(), true, 3, "1", false));
  EXPECT_EQ(prompt, "“月报”有密码保护");
}

TEST_F(ReportWindowTest, PasswordsSetInTheReportWindowGuardItsNextOpening) {
  boxes.Queue(KVID_OK);  // 请牢记密码。存盘时，系统将提示“其他设置”已改变，
  StoreReport(7);
  ASSERT_TRUE(module->OpenReport(QString(), true, 7, QString(), false));
  CKvqrDoc* doc = OnlyDocument();
  ASSERT_TRUE(doc);
  ASSERT_TRUE(ActivateFirstPane());
  ASSERT_TRUE(Enabled(43324));
  qrtest::AnswerPasswordDialogs("W1", "R1");  // confirmed
  EXPECT_TRUE(frame->RouteCommand(43324));
  EXPECT_EQ(doc->m_nChanges[8], 1);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_FALSE(boxes.Texts().isEmpty());
  EXPECT_TRUE(boxes.Texts().last().startsWith("请牢记密码。"));
  EXPECT_TRUE(frame->RouteCommand(57603));  // Ctrl+S
  EXPECT_FALSE(doc->IsModified());
  Close(doc);

  // Reopened from the tree: the modify-rights password is asked.
  QString prompt;
  AnswerPrompt("W1", &prompt);
  ASSERT_EQ(tree->GetSelectedItem()->text(), "(7)月报");
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(prompt, "“月报”有密码保护");
  doc = OnlyDocument();
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->m_bReadOnly);
  Close(doc);

  // A report opened read-only cannot have its passwords changed.
  AnswerPrompt("R1", &prompt);
  ASSERT_TRUE(module->OpenReport(QString(), true, 7, QString(), true));
  ASSERT_TRUE(ActivateFirstPane());
  EXPECT_FALSE(Enabled(43324));
}

TEST_F(ReportWindowTest, AReadOnlyPasswordAloneIsAskedAtEveryOpening) {
  StoreReport(7, QString(), "R1");
  boxes.Clear();
  // From the data file: a cancel opens nothing and asks nothing more.
  QString prompt;
  AnswerPrompt(QString(), &prompt);
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(prompt, "“月报”有密码保护");
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_TRUE(boxes.Calls().isEmpty()) << boxes.Texts().join("|").toStdString();
  prompt.clear();
  AnswerPrompt("R1", &prompt);
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(prompt, "“月报”有密码保护");
  CKvqrDoc* doc = OnlyDocument();
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->m_bReadOnly);
  Close(doc);

  // From a report file, through the report-file dialog.
  CKvqrData t = qrtest::MakeTable(1, 1);
  t.m_sReadPsd = CKvqrData::MakeReportPassword("R2");
  const QString file = dir + "/r.QJR";
  ASSERT_TRUE(t.SaveFile(file));
  module->SetReportFileChooser([file](QStringList* files, bool* readOnly) {
    *files = {file};
    *readOnly = false;
    return true;
  });
  prompt.clear();
  AnswerPrompt(QString(), &prompt);
  module->OpenReportFiles();
  EXPECT_EQ(prompt, "“" + file + "”有密码保护");
  EXPECT_TRUE(Windows().isEmpty());
  prompt.clear();
  AnswerPrompt("R2", &prompt);
  module->OpenReportFiles();
  EXPECT_EQ(prompt, "“" + file + "”有密码保护");
  ASSERT_TRUE(OnlyDocument());
  EXPECT_EQ(OnlyDocument()->m_strFilePath, file);
}

TEST_F(ReportWindowTest, CarryingRowsIntoSubTablesShowsEachInTheStatusBar) {
  StoreReport(7);
  for (const char* subNo : {"1", "2"}) {
    CKvqrData sub = qrtest::MakeTable(2, 2);
    sub.m_sNa = QStringLiteral("月报");
    sub.m_arCell[3] = QStringLiteral("\x01\x01\x01") + subNo;
    sub.SaveAllToDb(7, subNo, false, app.GetYearDatabase());
  }
  ASSERT_TRUE(module->OpenReport(QString(), true, 7, QString(), false));
  CKvqrView* pane = ActivateFirstPane();
  ASSERT_TRUE(pane);
  CKvqrChildFrm* window = Windows().first();
  pane->InsertRowsCols(0, 1, 0, 1);

  // What the status bar shows whenever the window gets to paint.
  QStringList shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const QString text = window->GetPaneText(0);
    if (!text.isEmpty() && !shown.contains(text)) shown << text;
  });
  watch.start(0);
  EXPECT_TRUE(frame->RouteCommand(57603));
  watch.stop();
  EXPECT_EQ(shown, QStringList({"处理:(7)月报/1", "处理:(7)月报/2"}));
  EXPECT_EQ(window->GetPaneText(0), "");
  CKvqrData stored;
  ASSERT_TRUE(stored.LoadFromDb(7, "2", false, app.GetYearDatabase()));
  EXPECT_EQ(stored.m_nRowNum, 3);
  EXPECT_EQ(GetDelimitedField(stored.m_arCell[5], 3, 1, 0), "2");
}

namespace {

// A damaged report file of tests/fixtures/report.
QString DamagedReport(const char* name) {
  QString dir = qEnvironmentVariable("QCFEE_TEST_DATA");
  if (dir.isEmpty()) dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../../fixtures";
  return dir + "/report/" + QString::fromLatin1(name);
}

}  // namespace

// Report files that the program wrote and that were damaged afterwards:
// opened by the tree's command, each is refused with the open's message, no
// window appears and nothing hangs (painting or counting pages once took
// minutes), and the yearly file stays as it was.
TEST_F(ReportModuleTest, DamagedReportFilesAreRefusedOnOpening) {
  boxes.Queue(KVID_OK, 3);  // 打开文档失败。
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_TRUE(LogIn(app, path)) << boxes.Texts().join("|").toStdString();
  CKvMainFrm* frame = app.MakeMainFrame();
  module->RefreshPane();
  CKvqrTree* tree = module->GetTree();
  ASSERT_TRUE(tree);
  QFile year(path);
  ASSERT_TRUE(year.open(QIODevice::ReadOnly));
  const QByteArray yearBefore = year.readAll();
  year.close();
  for (const char* name : {"paint-span-huge.QJR", "pagecount-negative-fixed-area.QJR",
                           "geometry-size-float-to-int.QJR"}) {
    QFile fixture(DamagedReport(name));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << name;
    QByteArray bytes = fixture.readAll();
    // A file with passwords loses them here: the prompt would come first and
    // the damage lies elsewhere. Tag, then the two passwords (short strings).
    const int write = quint8(bytes[11]), read = quint8(bytes[12 + write]);
    ASSERT_TRUE(write < 255 && read < 255) << name;
    bytes = bytes.left(11) + QByteArray(2, '\0') + bytes.mid(13 + write + read);
    const QString file = dir + "/" + QString::fromLatin1(name);
    QFile copy(file);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(bytes);
    copy.close();
    module->SetReportFileChooser([file](QStringList* files, bool* readOnly) {
      *files = {file};
      *readOnly = false;
      return true;
    });
    boxes.Clear();
    ASSERT_TRUE(tree->OnCmdMsg(ID_QR_OPEN_FILE_DIALOG)) << name;
    EXPECT_EQ(boxes.Texts(), QStringList{"打开文档失败。"}) << name;
    EXPECT_TRUE(frame->findChildren<CKvqrChildFrm*>().isEmpty()) << name;
  }
  ASSERT_TRUE(year.open(QIODevice::ReadOnly));
  EXPECT_EQ(year.readAll(), yearBefore);
}

// The same values in the yearly file's report rows: the report opened from
// the tree is refused with the same message and opens no window.
TEST_F(ReportModuleTest, DamagedReportRowsOfTheYearlyFileAreRefusedOnOpening) {
  boxes.Queue(KVID_OK, 5);  // 打开文档失败。
  const QString path = yeartest::MakeYearFile(app, dir, 2026);
  ASSERT_TRUE(LogIn(app, path)) << boxes.Texts().join("|").toStdString();
  CKvMainFrm* frame = app.MakeMainFrame();
  CKvDatabase* db = app.GetYearDatabase();
  CKvqrData report = qrtest::MakeTable(2, 3);
  report.m_sNa = "月报";
  report.SaveAllToDb(5, "", false, db);
  const struct {
    const char* what;
    const char* sql;
    const char* sql2;
  } damages[] = {
      {"fixed areas", "Update qrInfo1 Set rectStatic='1 2 -1061158720 1' Where nNo=5",
       nullptr},
      {"paper", "Update qrInfo1 Set sizePaper='-1061158 29' Where nNo=5", nullptr},
      {"zoom", "Update qrInfo1 Set nScrFact=12632256 Where nNo=5", nullptr},
      {"width", "Update qrInfo3 Set nValue=-1006632660 Where nNo=5 And sFlg='0' And nxy=2", nullptr},
      {"span", "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(5,'3',1,1,'4 0')",
       "Insert Into qrInfo4(nNo,sFlg,nx,ny,sValue) Values(5,'5',1,1,'826359041 0')"},
  };
  for (const auto& damage : damages) {
    CKvTransaction trans(db);
    report.SaveAllToDb(5, "", false, db);
    db->Execute(QString::fromLatin1(damage.sql));
    if (damage.sql2) db->Execute(QString::fromLatin1(damage.sql2));
    trans.Commit();
    boxes.Clear();
    EXPECT_EQ(module->OpenReport(QString(), true, 5, QString(), false), nullptr) << damage.what;
    EXPECT_EQ(boxes.Texts(), QStringList{"打开文档失败。"}) << damage.what;
    EXPECT_TRUE(frame->findChildren<CKvqrChildFrm*>().isEmpty()) << damage.what;
  }
  // Undamaged, the same report opens.
  report.SaveAllToDb(5, "", false, db);
  CKvDocumentBase* doc = module->OpenReport(QString(), true, 5, QString(), false);
  ASSERT_TRUE(doc);
  doc->OnCloseDocument();
}

// A report file brings the caret, the text scroll and the text selection of
// its current cell as numbers of its own, and its texts may hold codes no
// reader knows (ESC before a letter that starts no code). Opened from the
// tree, the positions lie within the cell's text, the stray ESC is gone,
// and bold over the selection makes the whole text bold and nothing more.
TEST_F(ReportWindowTest, AReportFileBringsItsTextPositionsWithinTheText) {
  CKvqrData t = qrtest::MakeTable(2, 2);
  t.m_arCell[0] = QStringLiteral("\x1brx中");  // visible "rx中", 4 bytes
  t.m_nSelMode = 1;
  t.m_nTextSelStart = -5;
  t.m_nTextSelEnd = INT_MAX;
  t.m_nCaretChar = 1000;
  t.m_nTextScroll = -3;
  const QString file = dir + "/positions.QJR";
  ASSERT_TRUE(t.SaveFile(file));
  module->SetReportFileChooser([file](QStringList* files, bool* readOnly) {
    *files = {file};
    *readOnly = false;
    return true;
  });
  ASSERT_TRUE(tree->OnCmdMsg(ID_QR_OPEN_FILE_DIALOG));
  CKvqrDoc* doc = OnlyDocument();
  ASSERT_TRUE(doc);
  const CKvqrData& d = doc->m_qrData;
  EXPECT_EQ(d.m_arCell[0], QStringLiteral("rx中"));
  EXPECT_EQ(d.m_nTextSelStart, 0);
  EXPECT_EQ(d.m_nTextSelEnd, 4);
  EXPECT_EQ(d.m_nCaretChar, 4);
  EXPECT_EQ(d.m_nTextScroll, 0);
  ASSERT_TRUE(ActivateFirstPane());
  EXPECT_TRUE(frame->RouteCommand(32787));  // bold
  EXPECT_EQ(doc->GetCellText(0, 0, 0), QStringLiteral("\x1bGrx中"));
  Close(doc);
}

// Every command a window offers does something: the real program (both
// modules, the main frame, a logged-in yearly file) with each kind of window
// open in turn, and for every menu item, tool button and key of that window:
// an enabled command reaches a handler, the help commands (there is no help
// file) are greyed, and a tool button is the very action of its menu item.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>

#include <memory>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvmainfrm.h"
#include "app/kvopendatadlg.h"
#include "app/kvwtapp.h"
#include "app/yearfixture.h"
#include "fee/wtdatatype.h"
#include "fee/wtlists.h"
#include "fee/wtmodule.h"
#include "fee/wtrecords.h"
#include "fee/wtywdoc.h"
#include "forms/kvdoctemplate.h"
#include "forms/kvlogdoc.h"
#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "report/data/qrfixture.h"
#include "report/view/kvqrdoc.h"
#include "report/view/qrdatatype.h"
#include "res/kvresources.h"
#include "support/testsupport.h"
#include "ui/kvedit.h"
#include "ui/uitestutil.h"
#include "util/kvclock.h"

namespace {

class CommandWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    KvClock::SetFixed(kvtest::DefaultTestNow());
    dir = kvtest::NewTempDir("walk");
    {
      // The yearly file with every module's tables.
      CKvwtApp maker;
      RegisterFeeModule(maker);
      RegisterReportModule(maker);
      maker.CreateDataTypes();
      year = yeartest::MakeYearFile(maker, dir, 2026);
    }
    ASSERT_FALSE(year.isEmpty());
    // The program's application object comes after the maker's is gone: the
    // application is the one alive.
    owned = std::make_unique<CKvwtApp>();
    CKvwtApp& app = *owned;
    RegisterFeeModule(app);
    RegisterReportModule(app);
    ASSERT_TRUE(app.GetAccountSet()->WriteLoginSettings(year, "101", "Kvwt", "A4.6", dir, 3, 2));
    yeartest::AnswerLogInDialog();  // the start's log-in
    ASSERT_TRUE(app.InitInstance({}));
    main = app.GetMainFrame();
    ASSERT_TRUE(main);
    CKvDatabase* db = owned->GetYearDatabase();
    db->Execute("Insert Into KHLB(KNO,Na,DSM) Values('1','居民',15)");
    db->Execute("Insert Into SFDW(KNO,Na) Values('01','城关所')");
    db->Execute(
        "Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values('0001','张三','','1','路','1','202611','202611','0',1)");
    CWtywDoc::SetOpenDialogRunner([](CKvDatabase*, QString* pDate, QString* pUnit) {
      *pDate = "20261214";
      *pUnit = "01";
      return true;
    });
    CWtQfDoc::SetOpenDialogRunner([](QString* pCutoff) {
      *pCutoff = "202612";
      return true;
    });
    CWtSheetDoc::SetOpenDialogRunner([](CKvDatabase*, int, QStringList* pParams) {
      *pParams = {"1201", "1231", "", "", ""};
      return true;
    });
    CWtBookDoc::SetCustomerPicker([](CKvDatabase* pDb, const QString&, CWtKhRec* pRec) {
      return CWtKhTable(pDb).Load("0001", pRec);
    });
    CKvLogQueryDlg::s_runHook = [this](CKvLogQueryDlg* dlg) {
      dlg->m_logic.m_task.nTask = owned->GetLogTask()->nTask;  // this run's task
      return int(IDOK);
    };
  }
  void TearDown() override {
    CWtywDoc::SetOpenDialogRunner({});
    CWtQfDoc::SetOpenDialogRunner({});
    CWtSheetDoc::SetOpenDialogRunner({});
    CWtBookDoc::SetCustomerPicker({});
    CKvLogQueryDlg::s_runHook = nullptr;
    if (owned) {
      for (CKvDocTemplateBase* t : owned->GetDocTemplates()) t->CloseAllDocuments();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      owned->ExitInstance();
      owned.reset();
    }
    KvClock::SetFixed(kvtest::DefaultTestNow());
  }

  CKvDocumentBase* OpenFeeWindow(int templateId) {
    CWtDataType* fee = GetWtDataType();
    CKvDocTemplate* t = fee ? fee->FindTemplate(templateId) : nullptr;
    if (!t || t->m_entries.isEmpty()) return nullptr;
    CKvDocumentBase* doc = t->OpenEntry(t->m_entries[0], true, true, false);
    QApplication::processEvents();
    return doc;
  }
  CKvDocumentBase* OpenReport(bool withCells) {
    CKvDocumentBase* doc = GetQrDataType()->OpenReport(QString(), true, -1, QString(), false);
    if (auto* qr = qobject_cast<CKvqrDoc*>(doc); qr && withCells) {
      qr->m_qrData = qrtest::MakeTable(4, 3);
      for (CKvViewBase* v : qr->GetViews()) v->OnInitialUpdate();
    }
    QApplication::processEvents();
    return doc;
  }
  void CloseAll() {
    for (CKvDocTemplateBase* t : owned->GetDocTemplates()) t->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  static void CollectMenu(QMenu* menu, QList<QAction*>* out) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) CollectMenu(a->menu(), out);
      else if (KvActionId(a) > 0) out->append(a);
    }
  }

  // Walks what the user can reach now: the menu bar, the visible tool bars
  // of the main frame and of the active window, and the keys in force.
  void Walk(const QString& window) {
    SCOPED_TRACE(window.toStdString());
    CKvIdle::RunNow();
    CKvCommandSet* commands = main->GetCommands();
    const KvCmdChain chain = main->GetCommandChain();
    QList<QAction*> menuItems;
    for (QAction* a : main->menuBar()->actions()) {
      if (a->menu()) CollectMenu(a->menu(), &menuItems);
      else if (KvActionId(a) > 0) menuItems.append(a);
    }
    QList<QAction*> buttons;
    QList<QToolBar*> bars = main->findChildren<QToolBar*>();
    for (QToolBar* bar : bars) {
      if (!bar->isVisibleTo(main)) continue;
      for (QAction* a : bar->actions())
        if (KvActionId(a) > 0) buttons.append(a);
    }
    QList<int> keyed;
    for (int id : commands->Ids())
      if (!commands->FindAction(id)->shortcuts().isEmpty()) keyed.append(id);

    QSet<int> ids;
    for (QAction* a : menuItems + buttons) ids.insert(KvActionId(a));
    for (int id : keyed) ids.insert(id);
    ASSERT_FALSE(ids.isEmpty());
    for (int id : ids) {
      CKvCmdUI ui(id);
      KvRouteUpdate(chain, ui);
      const QString name = QString("%1 %2").arg(id).arg(KvCommandName(id));
      if (id == 57670 || id == 57669 || id == 57667 || id == 57671) {
        EXPECT_FALSE(ui.IsEnabled()) << "help without a help file is offered: " << name.toStdString();
        continue;
      }
      if (!ui.IsEnabled()) continue;
      bool handled = false;
      for (CKvCmdTarget* t : chain) handled = handled || t->HasCommandHandler(id);
      EXPECT_TRUE(handled) << "enabled with nothing to run it: " << name.toStdString();
    }
    // A tool button and the menu item of its command are one action: the
    // same routing, the same state.
    for (QAction* b : buttons) {
      const int id = KvActionId(b);
      EXPECT_EQ(commands->FindAction(id), b) << "a tool button outside the routing: " << id;
    }
    for (QAction* m : menuItems) EXPECT_EQ(commands->FindAction(KvActionId(m)), m) << KvActionId(m);
  }

  std::unique_ptr<CKvwtApp> owned;
  CKvMainFrm* main = nullptr;
  QString dir;
  QString year;
  kvtest::MessageBoxRecorder boxes;
};

TEST_F(CommandWalk, EveryWindowsCommandsReachAHandlerOrAreGreyed) {
  boxes.fallback = KVID_OK;
  Walk("the main frame alone");

  ASSERT_TRUE(OpenFeeWindow(220)) << boxes.Texts().join("|").toStdString();
  Walk("收费业务");
  CloseAll();
  for (int id : {221, 222, 223}) {
    ASSERT_TRUE(OpenFeeWindow(id)) << id;
    Walk(QString("fee list %1").arg(id));
    CloseAll();
  }
  ASSERT_TRUE(main->RouteCommand(43115));  // 查看日志
  QApplication::processEvents();
  ASSERT_TRUE(main->MDIGetActive()) << boxes.Texts().join("|").toStdString();
  Walk("the operation log");
  CloseAll();

  ASSERT_TRUE(OpenReport(true));
  Walk("a report with cells");
  CloseAll();
  ASSERT_TRUE(OpenReport(false));
  Walk("a report without cells");
  CloseAll();
  Walk("the main frame after the windows closed");
}

}  // namespace

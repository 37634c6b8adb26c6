#pragma once
// The real program in one process for the tests of this folder: both
// modules registered, a yearly file made and logged into through the
// start-up's own log-in, the main frame built by the application object, a
// category, a charging unit and one customer in the file, and the open
// dialogs of the fee windows and the log query answered. A test's fixture
// varies it through the virtual functions below (who logs in, the rights,
// what else the file holds) and adds its own steps in its SetUp.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTest>

#include <memory>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvmainfrm.h"
#include "app/kvwtapp.h"
#include "app/yearfixture.h"
#include "data/kvdbhelpers.h"
#include "fee/wtdatatype.h"
#include "fee/wtlists.h"
#include "fee/wtmodule.h"
#include "fee/wtrecords.h"
#include "fee/wtywdoc.h"
#include "forms/kvdoctemplate.h"
#include "forms/kvlogdoc.h"
#include "forms/kvtemplatelist.h"
#include "framework/kvcommands.h"
#include "framework/kvdocview.h"
#include "report/data/qrfixture.h"
#include "report/view/kvqrdoc.h"
#include "report/view/qrdatatype.h"
#include "support/testsupport.h"
#include "ui/uitestutil.h"
#include "util/kvclock.h"

namespace programtest {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KvClock::SetFixed(kvtest::DefaultTestNow());
    dir = kvtest::NewTempDir("program");
    {
      // The yearly file with every module's tables.
      CKvwtApp maker;
      RegisterFeeModule(maker);
      RegisterReportModule(maker);
      maker.CreateDataTypes();
      year = yeartest::MakeYearFile(maker, dir, 2026);
    }
    ASSERT_FALSE(year.isEmpty());
    {
      // The file as the program finds it at the log-in.
      CKvDatabase db;
      ASSERT_TRUE(OpenDataFile(&db, year));
      for (const QString& right : FeeRights()) db.Execute("Insert Into PWR(OPNO,PWR) Values('101',?)", {right});
      PrepareYearFile(&db);
      if (HasFatalFailure()) return;
    }
    // The program's application object comes after the maker's is gone: the
    // application is the one alive.
    owned = std::make_unique<CKvwtApp>();
    CKvwtApp& app = *owned;
    RegisterFeeModule(app);
    RegisterReportModule(app);
    ASSERT_TRUE(app.GetAccountSet()->WriteLoginSettings(year, Operator(), "Kvwt", "A4.6", dir, 3, 2));
    yeartest::AnswerLogInDialog();  // the start's log-in
    ASSERT_TRUE(app.InitInstance({}));
    main = app.GetMainFrame();
    ASSERT_TRUE(main);
    CKvDatabase* db = owned->GetYearDatabase();
    db->Execute("Insert Into KHLB(KNO,Na,DSM) Values('1','居民',15)");
    db->Execute("Insert Into SFDW(KNO,Na) Values('01','城关所')");
    db->Execute(
        "Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values('0001','张三','','1','路','1','202611','202611','0',1)");
    AnswerFeeOpenDialogs();
    CKvLogQueryDlg::s_runHook = [this](CKvLogQueryDlg* dlg) {
      dlg->m_logic.m_task.nTask = owned->GetLogTask()->nTask;  // this run's task
      return int(IDOK);
    };
  }
  void TearDown() override {
    StopAnsweringOpenDialogs();
    if (owned) {
      for (CKvDocTemplateBase* t : owned->GetDocTemplates()) t->CloseAllDocuments();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      owned->ExitInstance();
      owned.reset();
    }
    KvClock::SetFixed(kvtest::DefaultTestNow());
  }

  // The main frame at a desktop's size, shown and active, as a user finds
  // it after the log-in. A caller checks HasFatalFailure() after it.
  void ShowMain() {
    main->resize(1000, 760);
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
  }

  // ---- What a test's fixture may vary ------------------------------------------------

  // The operator of the start's log-in.
  virtual QString Operator() const { return QStringLiteral("101"); }
  // The fee rights the administrator (101) holds besides the file's own:
  // by default every fee window's (the template box lists them enabled)
  // and the taking of payments.
  virtual QStringList FeeRights() const {
    QStringList codes;
    for (int code = 1201; code <= 1211; ++code) codes << QString::number(code);
    return codes;
  }
  // Whatever else the file holds before the log-in (operators, rights).
  virtual void PrepareYearFile(CKvDatabase*) {}

  // The open dialogs of the fee windows answered: date 2026-12-14 and unit
  // 01, cut-off 2026-12, the detail sheet for December, the ledger's
  // customer 0001.
  static void AnswerFeeOpenDialogs() {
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
  }
  // The fee windows' open dialogs and the log query shown to the user again.
  static void StopAnsweringOpenDialogs() {
    CWtywDoc::SetOpenDialogRunner({});
    CWtQfDoc::SetOpenDialogRunner({});
    CWtSheetDoc::SetOpenDialogRunner({});
    CWtBookDoc::SetCustomerPicker({});
    CKvLogQueryDlg::s_runHook = nullptr;
  }

  // ---- The program at work -----------------------------------------------------------

  // A fee window (220 收费业务, 221 客户台账, 222 收费明细表, 223
  // 欠费客户明细表) opened as the template box opens it: its entry selected in
  // the fee module's list, then the list's Open.
  CKvDocumentBase* OpenFeeWindow(int templateId) {
    CWtDataType* fee = GetWtDataType();
    CKvTemplateList* list = fee ? fee->GetTemplateList() : nullptr;
    CKvDocTemplate* t = fee ? fee->FindTemplate(templateId) : nullptr;
    if (!list || !t || t->m_entries.isEmpty()) return nullptr;
    list->Logic()->SetSelection({list->Logic()->FindItem(templateId, t->m_entries[0].nEntryId)});
    list->PushSelection();
    const QList<CKvDocumentBase*> before = t->GetDocuments();
    fee->OpenEntry();
    QApplication::processEvents();
    for (CKvDocumentBase* doc : t->GetDocuments())
      if (!before.contains(doc)) return doc;
    return nullptr;
  }
  // A new report of the data file; with cells: a 4 x 3 table.
  CKvDocumentBase* OpenReport(bool withCells) {
    CKvDocumentBase* doc = GetQrDataType()->OpenReport(QString(), true, -1, QString(), false);
    if (auto* qr = qobject_cast<CKvqrDoc*>(doc); qr && withCells) {
      qr->m_qrData = qrtest::MakeTable(4, 3);
      for (CKvViewBase* v : qr->GetViews()) v->OnInitialUpdate();
    }
    QApplication::processEvents();
    return doc;
  }
  // Every document closed without a question.
  void CloseAll() {
    for (CKvDocTemplateBase* t : owned->GetDocTemplates()) t->CloseAllDocuments();
    Settle();
  }
  // What the event loop does after a command: deferred deletes and idle work.
  static void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CKvIdle::RunNow();
  }

  // The titles of the menu bar as the user reads them.
  QStringList MenuTitles() const {
    QStringList titles;
    for (QAction* a : main->menuBar()->actions())
      if (!a->isSeparator()) titles << a->text();
    return titles;
  }
  // The document windows the user can see.
  QList<QMdiSubWindow*> Windows() const {
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : main->GetMdiArea()->subWindowList())
      if (w->isVisible()) shown.append(w);
    return shown;
  }

  std::unique_ptr<CKvwtApp> owned;
  CKvMainFrm* main = nullptr;
  QString dir;
  QString year;
  kvtest::MessageBoxRecorder boxes;
};

}  // namespace programtest

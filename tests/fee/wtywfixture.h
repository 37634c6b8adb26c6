/*
 * Builds a running fee program for each test, with two dialogs replaced by answers held in fixture
 * members. SetUp fixes the clock, opens a fresh yearly file, seeds rights, fee classes, units and
 * customers, and only then makes the main frame and installs the dialog hooks. A test sets members
 * such as `unit` or `pick`, opens the window, and reads back what the hooks recorded. The static
 * helpers reach the window's list and form, while the SQL helpers check the same yearly file the
 * window writes to.
 */
#pragma once
// The fee program with its main frame, a yearly data file of 2026 with the
// administrator logged in, and the daily business window opened for a date
// and a unit without its dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvmainfrm.h"
#include "app/yearfixture.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "fee/wtdatatype.h"
#include "fee/wtmodule.h"
#include "fee/wtywdoc.h"
#include "fee/wtywform.h"
#include "fee/wtywlist.h"
#include "framework/kvcommands.h"
#include "support/feeapp.h"
#include "support/testsupport.h"
#include "ui/kvedit.h"
#include "ui/kvprinterpaper.h"
#include "util/kvclock.h"

namespace ywtest {

// The document of the first entry of module `moduleId`, opened as the
// template box opens it; null when the module has no entry.
template <typename Doc>
Doc* OpenFirstEntry(CWtDataType* type, int moduleId) {
  CKvDocTemplate* t = type->FindTemplate(moduleId);
  if (!t || t->m_entries.isEmpty()) return nullptr;
  auto* doc = qobject_cast<Doc*>(t->OpenEntry(t->m_entries[0], true, true, false));
  // Lets events posted while opening run before the caller looks at the window.
  QApplication::processEvents();
  return doc;
}

class YwApp : public kvtest::FeeModuleApp {
 public:
  void MakeMainFrame() {
    auto* frame = new CKvMainFrm;
    m_pMainFrame = frame;
    ASSERT_TRUE(frame->LoadFrame(128, this));
    frame->resize(1000, 700);
    frame->show();
  }
};

class YwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KvClock::SetFixed(kvtest::DefaultTestNow());  // 2026-12-14 10:00
    dir = kvtest::NewTempDir("yw");
    CKvAppPrinter::Instance().Reset();
    ASSERT_TRUE(app.OpenSettingsDatabase());
    year = yeartest::MakeYearFile(app, dir, 2026);
    ASSERT_FALSE(year.isEmpty());
    ASSERT_TRUE(app.GetAccountSet()->Open(year, "101", false, "wtd"));
    // The rights are rows of the yearly file, so this has to follow Open.
    GrantRights({"1206", "1207", "1208"});
    ASSERT_TRUE(CKvLogTask::BeginTask("()"));
    // Must precede the assignment below, which changes the loaded parameters in memory only.
    app.type->ReloadParams(Db());
    // Amounts without a late fee unless a test asks for one.
    app.type->Params().m_arDoubleParam = {0.0, 0.0};
    // DSM is the monthly fee for one unit of NU: customer 0002 with NU 2 pays 15 * 2 * 3 = 90.00
    // for three months.
    Exec("Insert Into KHLB(KNO,Na,DSM) Values('1','居民',15)");
    Exec("Insert Into KHLB(KNO,Na,DSM) Values('2','免费',0)");
    Exec("Insert Into SFDW(KNO,Na) Values('01','城关所')");
    Exec("Insert Into SFDW(KNO,Na) Values('02','北关所')");
    // Paid up to 202611, which is not a quarter's end, so one period takes in 202612 as well as
    // 202701 to 202703: 4 months, 60.00.
    AddCustomer("0001", "张三", "1", "202611", 1);
    AddCustomer("0002", "李四", "1", "202609", 2);
    AddCustomer("0003", "王五", "1", "202612", 1);
    AddCustomer("0004", "赵六", "2", "202611", 1);
    // Tests add to this row: SFY '1' with T1 filled makes posting refuse because the cashier has
    // settled, SFY '2' because the day end is done.
    Exec("Insert Into OPLOG(SFY,KNO,T,T0,T1) Values('0','101','20261214','20261214080000','')");
    app.MakeMainFrame();
    CWtywDoc::SetOpenDialogRunner([this](CKvDatabase*, QString* pDate, QString* pUnit) {
      // Keeps the unit the window proposes before the answer overwrites it.
      proposedUnit = *pUnit;
      ++dialogs;
      // False stands for a cancelled dialog, which is still counted.
      if (!answerOpen) return false;
      *pDate = date;
      *pUnit = unit;
      return true;
    });
    CWtywFrmView::SetCustomerPicker([this](const QString& code, QString* pChosen) {
      // The code arrives already padded: typing 3 records 0003.
      pickedWith << code;
      if (pick.isEmpty()) return false;
      *pChosen = pick;
      return true;
    });
  }
  void TearDown() override {
    // The hooks are static and capture this fixture, so they must not outlive it.
    CWtywDoc::SetOpenDialogRunner({});
    CWtywFrmView::SetCustomerPicker({});
    for (CKvDocTemplateBase* t : app.GetDocTemplates()) t->CloseAllDocuments();
    // Carries out pending deleteLater calls while the program and its database still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CKvAppPrinter::Instance().Reset();
    KvClock::SetFixed(kvtest::DefaultTestNow());
  }

  CKvDatabase* Db() { return app.GetYearDatabase(); }
  void Exec(const QString& sql, const QVariantList& params = {}) { Db()->Execute(sql, params); }
  long Count(const QString& sql, const QVariantList& params = {}) { return QueryLong(Db(), sql, params); }
  QString Text(const QString& sql, const QVariantList& params = {}) { return QueryText(Db(), sql, params); }
  void AddCustomer(const QString& kno, const QString& na, const QString& lb, const QString& t1, int nu) {
    // T0 and T1 both start as the paid-up month.
    Exec("Insert Into KH(KNO,Na,PID,TEL,ADR,LB,T0,T1,XH,NU) Values(?,?,'','88880000','城关路1号',?,?,?,'0',?)",
         {kno, na, lb, t1, t1, nu});
  }
  void GrantRights(const QStringList& codes) {
    // Replaces the whole set of rights, so a test can also withdraw one while the window is open.
    Db()->Execute("Delete From PWR Where OPNO='101'");
    for (const QString& c : codes) Db()->Execute("Insert Into PWR(OPNO,PWR) Values('101',?)", {c});
    ASSERT_TRUE(app.GetAccountSet()->LoadRights());
  }

  // Opens the window the way the template box does; null when nothing opened.
  CWtywDoc* Open() {
    CKvDocTemplate* t = app.type->FindTemplate(220);
    if (!t || t->m_entries.isEmpty()) return nullptr;
    auto* doc = qobject_cast<CWtywDoc*>(t->OpenEntry(t->m_entries[0], true, true, false));
    QApplication::processEvents();
    return doc;
  }
  static CWtywListView* List(CWtywDoc* doc) { return dynamic_cast<CWtywListView*>(doc->FindView(0)); }
  static CWtywFrmView* Form(CWtywDoc* doc) { return dynamic_cast<CWtywFrmView*>(doc->FindView(1)); }
  static QString Label(CWtywDoc* doc, int id) {
    QWidget* w = Form(doc)->Control(id);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    // A control of another kind, or none, reads the same as an empty field.
    return QString();
  }
  // The command's state as the frame's idle update shows it.
  bool CommandEnabled(int id) {
    auto* main = static_cast<CKvFrameBase*>(app.GetMainWindow());
    // Refreshes the action first, as its state may date from an earlier idle pass.
    main->GetCommands()->Update(id);
    QAction* a = main->GetCommands()->FindAction(id);
    return a && a->isEnabled();
  }

  YwApp app;
  QString dir;
  QString year;
  // Read when the dialog hook runs, so a change counts only if made before Open.
  QString date = "20261214";
  QString unit = "01";
  bool answerOpen = true;
  QString proposedUnit;
  int dialogs = 0;
  QString pick;
  QStringList pickedWith;
};

}  // namespace ywtest

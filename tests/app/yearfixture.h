#pragma once
// A small application with one fee-like test module, and yearly data files
// made by it in a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvopendatadlg.h"
#include "app/kvdatatype.h"
#include "app/kvmainfrm.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "support/productapp.h"
#include "support/testserver.h"
#include "support/testsupport.h"
#include "ui/kvedit.h"
#include "ui/kvprintformat.h"
#include "ui/uitestutil.h"
#include "util/kvclock.h"

namespace yeartest {

// Module 12 with two permissions, payments (PDS.OPR) and a business log
// (OPLOG.KNO) referring to operator numbers, one own operation name and a
// default for print-format key 1201.
class FeeLikeModule : public CKvDataType {
 public:
  FeeLikeModule() {
    m_nModuleId = 12;
    m_strTabLabel = "收费";
  }
  void CreateTables(CKvDatabase* pDb) override {
    ++createCalls;
    if (!TableExists(pDb, "PDS")) pDb->Execute("Create Table PDS(OPR Char(3),JE Double)");
    if (!TableExists(pDb, "OPLOG")) pDb->Execute("Create Table OPLOG(KNO Char(8),NO Long)");
  }
  void InitFileVariables(CKvDatabase* pDb, int nYear) override {
    pDb->Execute("Insert Into KVVAR(nSoft,nNo,SVAR,SEXP,SNOTE,NTYPE) Values(12,0,'#年',?,'',0)",
                 {QString::number(nYear)});
  }
  void GetPermissions(QStringList& codes, QStringList& names) override {
    codes << "01" << "02";
    names << "系统参数" << "收费单位目录";
  }
  void GetCodeReferences(const QString& kind, QStringList& tables, QStringList& fields,
                         QStringList& conditions) override {
    if (kind == "OPR") {
      tables << "PDS" << "OPLOG";
      fields << "OPR" << "KNO";
      conditions << "" << "";
    } else if (kind == "NUM") {
      tables << "OPLOG";
      fields << "NO";
      conditions << " And KNO<>'keep'";
    }
  }
  void GetDefaultPrintFormat(int nFlag, const QString& mode, CKvPrintFormat* p) override {
    if (nFlag == 1201) p->MaxPage = 12;
  }
  void CopySettingsTables(CKvDatabase*, CKvDatabase*) override { ++copyCalls; }
  void GetModuleLogOperations(QList<int>& codes, QStringList& names) override {
    codes << 1;
    names << "收费业务";
  }

  int createCalls = 0;
  int copyCalls = 0;
};

// The fee program's identity, without start-up.
class TestApp : public kvtest::ProductApp {
 public:
  TestApp() {
    module = new FeeLikeModule;
    AddDataType(module, nullptr);
  }
  // The main window, shown, for what depends on open document windows.
  CKvMainFrm* MakeMainFrame() {
    auto* frame = new CKvMainFrm;
    m_pMainFrame = frame;
    frame->LoadFrame(128, this);
    frame->show();
    return frame;
  }
  int GetDataRevision() const override { return 22; }

  FeeLikeModule* module;
};

// A new yearly data file for `year` (named "<year>.wtd" unless `name` is given)
// in `dir`, or on the test server in a run on the server.
inline QString MakeYearFile(CKvApp& app, const QString& dir, int year,
                            const QString& name = QString()) {
  const QString path = kvtest::YearLocation(dir, name.isEmpty() ? QString::number(year) + ".wtd" : name);
  CKvDatabase db;
  if (!CreateDataFile(&db, path)) return QString();
  app.CreateSystemTables(&db);
  app.InsertInitialRows(&db, year);
  return path;
}

// The notes of the running task's log entries with that operation code.
inline QStringList LogNotes(CKvApp& app, int code) {
  CKvLogEntryArray entries;
  CKvLogTask::ReadEntries(app.GetLogTask()->nTask, &entries, app.GetLogDatabase());
  QStringList notes;
  for (const CKvLogEntry& e : entries)
    if (e.nTaskID == code) notes.append(e.sNote);
  return notes;
}

// Answers the next log-in dialog with the remembered file and operator and
// an empty password, as a user does.
inline void AnswerLogInDialog() {
  uitest::WhenModal([](QWidget* w) {
    auto* dlg = qobject_cast<CKvOpenDataDlg*>(w);
    ASSERT_TRUE(dlg);
    dlg->GetPasswordEdit()->setText("");
    dlg->accept();
    if (dlg->isVisible()) dlg->reject();
  });
}

// Logs in to the yearly file `path` as `opno` (the administrator unless
// told) through the log-in dialog.
inline bool LogInThroughDialog(CKvApp& app, const QString& path, const QString& opno = "101") {
  EXPECT_TRUE(app.GetAccountSet()->WriteLoginSettings(path, opno, "Kvwt", "A4.6", QFileInfo(path).absolutePath(),
                                                      3, 2));
  AnswerLogInDialog();
  return app.OpenDataFile(QString());
}

// Runs one statement on a data file.
inline void ExecuteOn(const QString& path, const QString& sql) {
  CKvDatabase db;
  ASSERT_TRUE(OpenDataFile(&db, path));
  db.Execute(sql);
}

class YearFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KvClock::SetFixed(kvtest::DefaultTestNow());
    dir = kvtest::NewTempDir("year");
  }
  void TearDown() override { KvClock::SetFixed(kvtest::DefaultTestNow()); }

  TestApp app;
  QString dir;
};

}  // namespace yeartest

// Opening the yearly data file with the operator's log-in, as start-up and
// the re-login command call it.
//
// The application's account set stays closed while the log-in dialog is up,
// on a re-login too; every log-in then runs the same steps on the file
// chosen. A test may stand in for the whole operation with
// SetOpenDataFileHook; the program itself never sets it.
#include <QCoreApplication>
#include <QDir>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvmontharray.h"
#include "app/kvopendatadlg.h"
#include "app/kvoperator.h"
#include "data/kvdbhelpers.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "util/kvpathname.h"

void CKvApp::MapLoginCommands() {
  MapCommand(ID_RELOGIN, [this] { OnRelogin(); });
  MapUpdate(ID_RELOGIN, [this](CKvCmdUI& ui) { ui.Enable(!IsDocumentWindowOpen()); });
}

void CKvApp::OnRelogin() {
  if (IsDocumentWindowOpen()) return;
  OpenDataFile(QString());
}

QString CKvApp::GetProductStampText() const {
  return QStringLiteral("（") + m_strProductName + m_strVersionTag + QStringLiteral("版）");
}

bool CKvApp::OpenDataFile(const QString& file) {
  if (m_openDataFileHook) return m_openDataFileHook(this, file);

  CKvAccountSet* acc = GetAccountSet();
  const QString ext = GetDataFileExt();
  // 1-2: who was logged in before, and the start values.
  const QString prevLabel = acc->GetOperatorLabel();
  QString path = file;
  QString opno;
  QString root = GetDefaultDataFolder();
  int openMode = 1;
  int listStyle = 0;
  CKvOperatorRec prev;
  prev.m_strOpno = acc->GetOperatorNo();
  prev.m_strName = acc->GetOperatorName();
  prev.m_strPassword = acc->GetOperatorPassword();

  // 3: the starting point.
  const bool relogin = acc->GetDatabase()->IsOpen();
  if (relogin) {
    path = acc->GetFilePath();
    opno = acc->GetOperatorNo();
    root = acc->GetDataRoot();
  } else if (!file.isEmpty()) {
    if (!acc->Open(path, QString(), true, ext)) return false;
    path = acc->GetFilePath();
  } else {
    bool ok = acc->ReadLoginSettings(path, opno, m_strProductCode, m_strVersionKey, root, openMode, listStyle);
    if (ok) ok = acc->Open(path, opno, false, ext);
    if (!ok) {
      path.clear();
      opno.clear();
    }
  }
  // 4: no file is open while the dialog is up.
  acc->Close();

  // 5: the dialog.
  {
    CKvOpenDataDlg dlg(opno, path, root, nullptr);
    dlg.m_prevOperator = prev;
    if (dlg.DoModal() == IDOK) {
      path = dlg.GetAccountSet()->GetFilePath();
      opno = dlg.GetAccountSet()->GetOperatorNo();
      root = dlg.GetRoot();
    } else if (!relogin) {
      return false;
    }
  }

  // 6: the file chosen (a cancelled re-login: the previous one).
  if (!acc->Open(path, opno, true, ext)) {
    if (relogin) EndRunAfterFailedRelogin();
    return false;
  }
  if (!RunLoginSteps(prevLabel, root, openMode, listStyle)) {
    acc->Close();
    if (relogin) EndRunAfterFailedRelogin();
    return false;
  }
  return true;
}

bool CKvApp::RunLoginSteps(const QString& strPrevLabel, const QString& strRoot, int nOpenMode, int nListStyle) {
  CKvAccountSet* acc = GetAccountSet();
  CKvDatabase* db = acc->GetDatabase();
  try {
    // 7: the file moves to the current data-file password. When that cannot
    // be done now (somebody else has the file open) it stays as it is.
    const QString path = db->GetName();
    const bool current = db->HasKey(GetCurrentDataFilePassword());
    if (!current && !MigrateDataFilePassword(db) && !::OpenDataFile(db, path)) {
      KvMessageBox(acc->OpenErrorText(CKvAccountSet::errCannotOpen), QString(), KVMB_ICONERROR);
      return false;
    }
    // 8: operator passwords still in a legacy form get the stored form; the
    // operator's own value is read again so that a later re-login compares
    // like with like.
    CKvOperatorRec::ConvertLegacyPasswords(db);
    CKvOperatorRec me;
    if (CKvOperatorRec::Load(acc->GetOperatorNo(), &me, db)) acc->SetOperatorPassword(me.m_strPassword.trimmed());

    // 9-10: rights and the remembered log-in.
    acc->SetDataRoot(strRoot);
    acc->SetOpenMode(nOpenMode);
    acc->SetListStyle(nListStyle);
    acc->LoadRights();
    acc->WriteLoginSettings(acc->GetFilePath(), acc->GetOperatorNo(), m_strProductCode, m_strVersionKey, strRoot,
                            nOpenMode, nListStyle);

    // 11-12: the log task and the window title.
    CKvLogTask::BeginTask(strPrevLabel);
    if (m_pMainFrame) m_pMainFrame->OnUpdateFrameTitle(true);

    // 13-14: business months and the version stamp.
    CKvMonthArray::RepairIfBroken(db, acc->GetYear());
    KvWriteVersionStamp(db, GetDataVersion(), GetDataRevision(), GetProductStampText());

    // 15: the template box's size and place of the last run (settings row 1201, -1).
    if (m_pMainFrame) m_pMainFrame->RestoreTemplateBox(GetSettingsDatabase());

    // 16-17: every module's tables and pane, then the template box.
    for (CKvDataType* type : m_dataTypes) {
      type->CreateTables(db);
      type->RestorePaneState();
      type->RefreshPane();
    }
    ShowTemplateBox(true);

    // 18: the automatic backup that is due; its failure never fails the log-in.
    acc->RunScheduledBackup();
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception());
    return false;
  }
  return true;
}

void CKvApp::EndRunAfterFailedRelogin() {
  // Not a hard exit: the main window closes the way a user closes it (open
  // documents are asked to save), and shutdown saves and closes as usual.
  m_bRunEnding = true;
  if (m_pMainFrame) m_pMainFrame->close();
  QCoreApplication::exit(0);
}

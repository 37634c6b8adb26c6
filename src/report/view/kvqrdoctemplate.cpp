#include "report/view/kvqrdoctemplate.h"

#include "app/kvapp.h"
#include "app/kvmainfrm.h"
#include "framework/kvmessagebox.h"
#include "framework/kvwaitcursor.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"

CKvqrDocTemplate::CKvqrDocTemplate()
    : CKvDocTemplateBase(
          QR_RESOURCE_ID, [] { return new CKvqrDoc; }, [] { return new CKvqrChildFrm; },
          [] { return new CKvqrView; }) {}

CKvDocumentBase* CKvqrDocTemplate::OpenReport(const QString& path, bool bDatabase, int nTableNo,
                                              const QString& subNo, bool bReadOnly, bool bMakeVisible) {
  auto* doc = qobject_cast<CKvqrDoc*>(CreateNewDocument());
  if (!doc) {
    KvMessageBox(QStringLiteral("建立空文档失败。"));
    return nullptr;
  }
  // The document outlives a failed frame; it is deleted here then.
  doc->m_bAutoDelete = false;
  CKvChildFrameBase* frame = CreateNewFrame(doc);
  auto fail = [&](bool message) -> CKvDocumentBase* {
    if (message) KvMessageBox(QStringLiteral("建立空文档失败。"));
    delete frame;
    RemoveDocument(doc);
    delete doc;
    return nullptr;
  };
  if (!frame) return fail(true);
  doc->m_nTableNo = nTableNo;
  doc->m_bDatabase = bDatabase;
  doc->m_strSubNo = subNo;
  doc->m_bReadOnly = bReadOnly;
  const bool open = bDatabase ? nTableNo >= 0 : !path.isEmpty();
  if (open) {
    bool ok;
    {
      CKvWaitCursor wait;
      ok = doc->OnOpenDocument(path);
    }
    if (!ok) return fail(false);  // the loader said why
  } else if (!doc->OnNewDocument()) {
    return fail(false);
  }
  doc->SetPathName(path);
  doc->m_bAutoDelete = true;
  // The report window takes the room of the template box and the main bars.
  CKvApp* app = GetKvApp();
  if (CKvMainFrm* main = app ? app->GetMainFrame() : nullptr) {
    KvHideMainBarsForDocuments(main);
    if (app->IsTemplateBoxVisible()) app->ShowTemplateBox(false);
  }
  InitialUpdateFrame(frame, doc, bMakeVisible);
  // Report windows are always maximised, like the other document windows.
  if (auto* kv = qobject_cast<CKvChildFrm*>(frame); kv && bMakeVisible) kv->ActivateFrame();
  return doc;
}

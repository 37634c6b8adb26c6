/*
 * Opens table-form documents from a module's templates and finds those templates again through the
 * application's list. OpenEntry makes a document for one entry and either shows its properties and
 * discards it, or passes it to CreateDocumentFrame, which fills the rows, shows the window and
 * writes the log. CFormDataType ties templates to a module by data type id, and a selection in the
 * template list is a position counted through the entries of the module's templates in
 * registration order. The property sheet runner and the log factories are shared by the whole
 * program; the factories count only if set before the log template is registered.
 */
#include "forms/kvdoctemplate.h"

#include <QMdiArea>
#include <QMenu>

#include "app/kvapp.h"
#include "app/kvmainfrm.h"
#include "app/kvlogtask.h"
#include "data/syscsrecord.h"
#include "forms/kvdoc.h"
#include "forms/kvformchildfrm.h"
#include "forms/kvlogdoc.h"
#include "forms/kvpublicpages.h"
#include "forms/kvtemplatelist.h"
#include "framework/kvmenus.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "res/kvresources.h"
#include "util/numbertext.h"

namespace {

// The framework's message of a document that cannot be made.
const char* const kCannotCreateDocument = "建立空文档失败。";

constexpr int kLogDataTypeId = 0;
constexpr int kLogModuleId = 990;
constexpr int kLogResourceId = 308;

// A function-local static is built on first use, so a runner can be set from another file's static
// initializer. An empty runner tests false, which both Initialize and KvRunFormPropertySheet rely
// on.
KvFormPropertySheetRunner& SheetRunner() {
  static KvFormPropertySheetRunner runner;
  return runner;
}

struct LogFactories {
  CKvDocTemplateBase::DocumentFactory newDocument;
  CKvDocTemplateBase::ViewFactory newView;
};
LogFactories& LogClasses() {
  static LogFactories f;
  return f;
}

// Frames made by the template's factory learn the template's resource id.
CKvDocTemplateBase::FrameFactory FrameWithResource(CKvDocTemplateBase::FrameFactory newFrame, int resourceId) {
  // The factory is captured by value because the lambda outlives the constructor call that made
  // it. A null frame from the given factory passes through unchanged, and CreateDocumentFrame
  // reports it.
  return [newFrame = std::move(newFrame), resourceId]() -> CKvChildFrameBase* {
    CKvChildFrameBase* frame = newFrame ? newFrame() : new CFormChildFrm;
    if (auto* kv = qobject_cast<CKvChildFrm*>(frame)) kv->m_nFrameResourceId = resourceId;
    return frame;
  };
}

}  // namespace

void KvSetFormPropertySheetRunner(KvFormPropertySheetRunner runner) { SheetRunner() = std::move(runner); }

void KvRunFormPropertySheet(CKvDoc* pDoc, const QString& caption) {
  if (SheetRunner()) SheetRunner()(pDoc, caption);
}

// ============================================================================
// CKvDocTemplate
// ============================================================================

CKvDocTemplate::CKvDocTemplate(int nIDResource, DocumentFactory newDocument, FrameFactory newFrame,
                               ViewFactory newView, int nModuleId, int nCopies)
    : CKvDocTemplateBase(nIDResource, std::move(newDocument), FrameWithResource(std::move(newFrame), nIDResource),
                         std::move(newView)),
      m_nModuleId(nModuleId),
      m_nCopies(nCopies) {}

CKvDocTemplate::~CKvDocTemplate() = default;

void CKvDocTemplate::AddEntry(int nEntryId, const QString& strName, const QString& strTitle, int nOpenOnly,
                              const QString& strCode, int nIconId, int nUserCopy) {
  CFormEntry e;
  e.nEntryId = nEntryId;
  e.sName = strName;
  e.sTitle = strTitle.isEmpty() ? strName : strTitle;
  e.nOpenOnly = nOpenOnly;
  e.sCode = strCode;
  e.nIconId = nIconId;
  e.nEnabled = 1;
  e.nUserCopy = nUserCopy;
  m_entries.append(e);
}

// Ids are not checked for duplicates when entries are added; the first match wins.
int CKvDocTemplate::FindEntryIndex(int nEntryId) const {
  for (int i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].nEntryId == nEntryId) return i;
  return -1;
}

// The document is made even for a properties-only call, because the sheet works on a document; in
// that case no parameters are asked, no rows are loaded and no log is written.
CKvDoc* CKvDocTemplate::OpenEntry(const CFormEntry& entry, bool bOpen, bool bMakeVisible, bool bPropertiesOnly) {
  CKvDocumentBase* base = CreateNewDocument();
  auto* doc = qobject_cast<CKvDoc*>(base);
  if (!doc) {
    // A document of the wrong class still belongs to the template, so it is removed there before
    // it is deleted.
    if (base) {
      RemoveDocument(base);
      delete base;
    }
    KvMessageBox(QString::fromUtf8(kCannotCreateDocument), QString(), KVMB_OK | KVMB_ICONERROR);
    return nullptr;
  }
  // Until its window exists the document is this function's to delete.
  doc->m_bAutoDelete = false;
  auto discard = [&] {
    RemoveDocument(doc);
    delete doc;
  };
  try {
    // The ids, the entry and the open flag are set before InitDocument, so that it and the
    // parameter question can read them.
    doc->m_nDataTypeId = m_nDataTypeId;
    doc->m_entry = entry;
    // Assigning a CFormEntry leaves nPerPage as it was in the target, so it is cleared explicitly.
    doc->m_entry.nPerPage = 0;
    doc->m_nModuleId = m_nModuleId;
    doc->m_bOpened = bOpen;
    doc->InitDocument();
    if (!bPropertiesOnly && !doc->AskOpenParameters(bOpen)) {
      discard();
      return nullptr;
    }
    doc->BuildColumns();
    if (!bPropertiesOnly) {
      doc->m_bAutoDelete = true;
      return CreateDocumentFrame(bOpen, doc, bMakeVisible);
    }
    if (doc->CanEditProperties()) KvRunFormPropertySheet(doc, QStringLiteral("文档属性"));
  } catch (...) {
    discard();
    throw;
  }
  discard();
  return nullptr;
}

// Takes over the document: when no frame can be made or OnNewDocument refuses, the document is
// deleted here and the caller must not touch it after the null result.
CKvDoc* CKvDocTemplate::CreateDocumentFrame(bool bOpen, CKvDoc* pDoc, bool bMakeVisible) {
  const bool autoDelete = pDoc->m_bAutoDelete;
  // The flag is held false while the window is being prepared, because the failure paths delete
  // the document themselves; the caller's value is put back once the rows are ready.
  pDoc->m_bAutoDelete = false;
  CKvChildFrameBase* frame = CreateNewFrame(pDoc);
  if (!frame) {
    KvMessageBox(QString::fromUtf8(kCannotCreateDocument), QString(), KVMB_OK | KVMB_ICONERROR);
    RemoveDocument(pDoc);
    delete pDoc;
    return nullptr;
  }
  auto fail = [&] {
    delete frame;
    RemoveDocument(pDoc);
    delete pDoc;
  };
  try {
    SetDefaultTitle(pDoc);
    if (!pDoc->OnNewDocument()) {
      fail();
      return nullptr;
    }
    if (bOpen)
      pDoc->LoadRows();
    else
      pDoc->InitNewRows();
    // Applies to opened documents too: a query that finds 0 rows still shows one empty row, added
    // before the formulas are calculated.
    if (pDoc->GetRowCount() == 0) pDoc->AddEmptyRow();
    if (bOpen) {
      pDoc->CalcFormulaColumns();
      pDoc->ScaleNumberColumns();
    }
  } catch (...) {
    fail();
    throw;
  }
  pDoc->m_bAutoDelete = autoDelete;

  CKvFrameBase* main = GetFrame();
  // Hidden unless hidden already; never asked of the area's current window,
  // which may be one closing for this very open (New or Open in a list).
  if (main) KvHideMainBarsForDocuments(main);
  // The rows are complete by now, so the first update of the view already finds them.
  InitialUpdateFrame(frame, pDoc, bMakeVisible);
  if (auto* kv = qobject_cast<CKvChildFrm*>(frame); kv && bMakeVisible) kv->ActivateFrame();
  if (auto* form = qobject_cast<CFormChildFrm*>(frame)) form->MergeMenus();

  // Logged last, so a cancelled or refused open leaves no entry.
  if (bOpen)
    CKvLogTask(kLogOpOpenDocument, QStringLiteral("打开文档：") + pDoc->m_entry.sName);
  else
    CKvLogTask(kLogOpNewDocument, QStringLiteral("新建文档：") + pDoc->m_entry.sName);
  return pDoc;
}

// ============================================================================
// CFormDataType
// ============================================================================

CFormDataType::CFormDataType() = default;
CFormDataType::~CFormDataType() = default;

void CFormDataType::Initialize() {
  // A virtual call: the module's override sets its ids and adds its templates, which therefore
  // come before the log template in the application's list.
  RegisterTemplates();
  RegisterLogTemplate();
  // The documents' property command shows the properties sheet unless a
  // runner was given.
  if (!SheetRunner()) SheetRunner() = KvRunPublicSheet;
}

void CFormDataType::RegisterTemplates() { CKvDataType::RegisterTemplates(); }

// RegisterLogTemplate copies these when it builds the template, so a later call does not change a
// template already registered. An empty factory selects the built-in class.
void CFormDataType::SetLogTemplateFactories(CKvDocTemplateBase::DocumentFactory newDocument,
                                            CKvDocTemplateBase::ViewFactory newView) {
  LogClasses().newDocument = std::move(newDocument);
  LogClasses().newView = std::move(newView);
}

void CFormDataType::RegisterLogTemplate() {
  CKvApp* app = GetKvApp();
  if (!app) return;
  // The first module to get here creates the log template and owns it; later modules find it and
  // leave.
  if (!TemplatesOf(kLogDataTypeId).isEmpty()) return;
  auto newDocument = LogClasses().newDocument ? LogClasses().newDocument
                                              : CKvDocTemplateBase::DocumentFactory([] { return new CKvLogDoc; });
  auto newView = LogClasses().newView ? LogClasses().newView
                                      : CKvDocTemplateBase::ViewFactory([] { return new CKvLogView; });
  auto* t = new CKvDocTemplate(kLogResourceId, newDocument, [] { return new CFormChildFrm; }, newView,
                               kLogModuleId, 1);
  // Set by hand instead of through AddTemplate, which would give the template this module's id and
  // hide it from OpenLogViewer.
  t->m_nDataTypeId = kLogDataTypeId;
  t->AddEntry(0, QStringLiteral("操作日志"), QStringLiteral("操作日志查询"), 1, QStringLiteral("0001"), 130, 0);
  m_templates.emplace_back(t);
  app->AddDocTemplate(t);
}

void CFormDataType::AddTemplate(CKvDocTemplate* pTemplate) {
  if (!pTemplate) return;
  // m_nModuleId must already be set, or the module's lookups will not find the template.
  pTemplate->m_nDataTypeId = m_nModuleId;
  m_templates.emplace_back(pTemplate);
  // The first template goes through RegisterWithApp, the following ones straight to the
  // application. The log template does not touch this flag.
  if (!m_bRegisteredWithApp) {
    m_bRegisteredWithApp = true;
    RegisterWithApp(pTemplate);
  } else if (CKvApp* app = GetKvApp()) {
    app->AddDocTemplate(pTemplate);
  }
}

QList<CKvDocTemplate*> CFormDataType::TemplatesOf(int nDataTypeId) {
  QList<CKvDocTemplate*> out;
  CKvApp* app = GetKvApp();
  if (!app) return out;
  for (CKvDocTemplateBase* base : app->GetDocTemplates())
    if (auto* t = dynamic_cast<CKvDocTemplate*>(base); t && t->m_nDataTypeId == nDataTypeId) out.append(t);
  return out;
}

bool CFormDataType::CreatePane(QWidget* pTemplateBox) {
  auto* list = new CKvTemplateList;
  if (!list->Create(pTemplateBox, m_nModuleId)) {
    delete list;
    return false;
  }
  SetPane(list);
  return true;
}

CKvTemplateList* CFormDataType::GetTemplateList() const { return qobject_cast<CKvTemplateList*>(GetPane()); }

void CFormDataType::RefreshPane() {
  if (CKvTemplateList* list = GetTemplateList()) list->Refill();
}

void CFormDataType::RestorePaneState() {
  CKvTemplateList* list = GetTemplateList();
  CKvDatabase* settings = GetSettingsDatabase();
  if (!list || !settings || !settings->IsOpen()) return;
  CSysCsRecord rec;
  // The mask keeps the style within 0 to 3, so a stored 6 becomes 2. Without exactly one matching
  // record the list keeps its current style.
  if (rec.Select(kFormListStyleGroup, m_nModuleId, &rec, settings) == 1)
    list->SetViewStyle(TextToInt(rec.CsVal.trimmed(), 0) & 3);
}

void CFormDataType::SavePaneState() {
  CKvTemplateList* list = GetTemplateList();
  CKvDatabase* settings = GetSettingsDatabase();
  if (!list || !settings || !settings->IsOpen()) return;
  CSysCsRecord rec;
  rec.Store(kFormListStyleGroup, m_nModuleId, QString(), QString::number(list->GetViewStyle() & 3), settings);
}

QMenu* CFormDataType::GetSettingsMenu() {
  if (!KvFindMenu(m_nResourceId)) return nullptr;
  CKvApp* app = GetKvApp();
  CKvMainFrm* main = app ? app->GetMainFrame() : nullptr;
  if (main) return KvBuildPopup(m_nResourceId, 0, main->GetCommands(), nullptr);
  return KvCreatePopupMenu(m_nResourceId, 0, nullptr);
}

// Returns true even when no log window was opened.
bool CFormDataType::OpenLogViewer() {
  for (CKvDocTemplate* t : TemplatesOf(kLogDataTypeId)) {
    if (t->m_entries.isEmpty()) break;
    if (t->m_nModuleId != kLogModuleId) continue;
    try {
      if (!t->OpenEntry(t->m_entries.first(), true, true, false)) break;
    } catch (const CKvDbException&) {
      KvShowException(QString(), std::current_exception());
      break;
    }
    if (CKvApp* app = GetKvApp()) app->ShowTemplateBox(false);
  }
  return true;
}

void CFormDataType::NewEntry() { OpenSelectedEntry(false, false); }
void CFormDataType::OpenEntry() { OpenSelectedEntry(true, false); }
// Passes bOpen as true so that entries refusing New can still show their properties.
void CFormDataType::ShowEntryProperties() { OpenSelectedEntry(true, true); }
bool CFormDataType::IsCommandAvailable(int) { return true; }

// The argument is the template's own number; the data type's m_nModuleId is what templates carry
// as m_nDataTypeId.
CKvDocTemplate* CFormDataType::FindTemplate(int nModuleId) const {
  for (CKvDocTemplate* t : TemplatesOf(m_nModuleId))
    if (t->m_nModuleId == nModuleId) return t;
  return nullptr;
}

// On success *pOut receives a copy, so changing it does not alter the template; when nothing
// matches it is left alone.
CKvDocTemplate* CFormDataType::FindEntry(CFormEntry* pOut, int nModuleId, int nEntryId) const {
  for (CKvDocTemplate* t : TemplatesOf(m_nModuleId)) {
    if (t->m_nModuleId != nModuleId) continue;
    const int i = t->FindEntryIndex(nEntryId);
    if (i < 0) continue;
    if (pOut) *pOut = t->m_entries[i];
    return t;
  }
  return nullptr;
}

// Turns a position over all entries into a template and an entry. With templates of 3 and 2
// entries, index 4 passes the first (n becomes 3) and gives entry 1 of the second. Indexes past
// the end give null.
CKvDocTemplate* CFormDataType::GetEntryAt(int nIndex, int* pnModuleId, CFormEntry* pOut) const {
  if (nIndex < 0) return nullptr;
  int n = 0;
  for (CKvDocTemplate* t : TemplatesOf(m_nModuleId)) {
    if (nIndex < n + t->m_entries.size()) {
      if (pnModuleId) *pnModuleId = t->m_nModuleId;
      if (pOut) *pOut = t->m_entries[nIndex - n];
      return t;
    }
    n += static_cast<int>(t->m_entries.size());
  }
  return nullptr;
}

// The reverse of GetEntryAt: entry 1 of the second template, after one of 3 entries, gives 3 + 1 =
// 4. Both must walk the templates in the same order.
int CFormDataType::GetEntryIndex(int nModuleId, int nEntryId) const {
  int n = 0;
  for (CKvDocTemplate* t : TemplatesOf(m_nModuleId)) {
    if (t->m_nModuleId == nModuleId) {
      const int i = t->FindEntryIndex(nEntryId);
      if (i >= 0) return n + i;
    }
    n += static_cast<int>(t->m_entries.size());
  }
  return -1;
}

int CFormDataType::OpenSelectedEntry(bool bOpen, bool bPropertiesOnly) {
  CKvTemplateList* list = GetTemplateList();
  if (!list) return 0;
  // Brings the list's logic up to date before its selection is read.
  list->PullSelection();
  const QList<int> selected = list->Logic()->GetSelection();
  if (selected.size() != 1) return static_cast<int>(selected.size());
  const int index = selected.first();
  CFormEntry entry;
  CKvDocTemplate* t = GetEntryAt(index, nullptr, &entry);
  // The selected position has no entry behind it; -1 sets this apart from the selection counts.
  if (!t) return -1;
  // A refused entry returns 1, just like an opened or cancelled one, so the result does not tell
  // whether a window appeared.
  if (!entry.nEnabled || (!bOpen && entry.nOpenOnly)) return 1;
  try {
    // OpenEntry gives null after a properties call or a cancelled question, and the template box
    // then stays visible.
    if (t->OpenEntry(entry, bOpen, true, bPropertiesOnly))
      if (CKvApp* app = GetKvApp()) app->ShowTemplateBox(false);
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception());
  }
  return 1;
}

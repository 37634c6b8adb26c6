#pragma once
// Table-form modules and their document templates.
//
// A module that owns table-form documents derives its data type from
// CFormDataType. It registers its templates in RegisterTemplates:
//
//   void CWtDataType::RegisterTemplates() {
//     m_nModuleId = 12; m_nResourceId = 321; m_strTabLabel = "收费";
//     auto* t = new CKvDocTemplate(321, [] { return new CWtListDoc; },
//                                  [] { return new CFormChildFrm; },
//                                  [] { return new CWtListView; }, 221, 1);
//     t->AddEntry(0, "欠费清单", "", 1, "1209", 133);
//     AddTemplate(t);                        // the module owns it from now on
//     ...further templates with AddTemplate...
//     CFormDataType::RegisterTemplates();    // last: the tab label
//   }
//
// AddTemplate sets the template's data-type id and hands it to the
// application (the first one together with the module itself). Each entry
// gives its icon by a picture id of the resources (KvLoadIcon) and the
// four-character permission the operator needs; the template list checks
// the entries the operator holds and refuses the others.
//
// Initialize registers the module's templates and then, once for the whole
// program, the operation-log template (data type 0, template 990).
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "app/kvdatatype.h"
#include "framework/kvdocview.h"

class CKvDoc;
class CKvTemplateList;

// One document kind of a template, as the template list shows it.
class CFormEntry {
 public:
  CFormEntry() = default;
  virtual ~CFormEntry() = default;
  // Copies every field except the per-page sums flag.
  CFormEntry(const CFormEntry& o) { CopyFrom(o); }
  CFormEntry& operator=(const CFormEntry& o) {
    if (this != &o) CopyFrom(o);
    return *this;
  }

  int nEntryId = 0;   // the form number (nForm) of the entry's definition
  int nPerPage = 0;   // per-page sums, copied from a stored definition
  QString sName;      // list caption and document title
  QString sTitle;     // second caption of the template list
  int nOpenOnly = 0;  // 1: New is refused
  QString sCode;      // the permission the entry needs
  int nIconId = 0;    // picture id of the entry's icon
  int nEnabled = 0;   // 1 while the operator holds sCode
  int nUserCopy = 0;  // 1 for a copy the template list added

 private:
  void CopyFrom(const CFormEntry& o) {
    nEntryId = o.nEntryId;
    sName = o.sName;
    sTitle = o.sTitle;
    nOpenOnly = o.nOpenOnly;
    sCode = o.sCode;
    nIconId = o.nIconId;
    nEnabled = o.nEnabled;
    nUserCopy = o.nUserCopy;
  }
};

class CKvDocTemplate : public CKvDocTemplateBase {
 public:
  // The frame factory may be null: frames are then CFormChildFrm. Frames
  // derived from CKvChildFrm get the template's resource id.
  CKvDocTemplate(int nIDResource, DocumentFactory newDocument, FrameFactory newFrame,
                 ViewFactory newView, int nModuleId, int nCopies);
  ~CKvDocTemplate() override;

  // Appends an entry; an empty title becomes the name; enabled.
  void AddEntry(int nEntryId, const QString& strName, const QString& strTitle, int nOpenOnly,
                const QString& strCode, int nIconId, int nUserCopy = 0);
  // Index of the entry with that id; -1 when none.
  int FindEntryIndex(int nEntryId) const;

  // Creates the document of the entry, asks its parameters, builds its
  // columns and opens its window; null when nothing was opened (always after
  // a properties-only call, which shows the document's property sheet).
  CKvDoc* OpenEntry(const CFormEntry& entry, bool bOpen, bool bMakeVisible, bool bPropertiesOnly);
  // The window of a prepared document: rows, formulas, main bars, menus, log.
  CKvDoc* CreateDocumentFrame(bool bOpen, CKvDoc* pDoc, bool bMakeVisible);

  int m_nDataTypeId = 0;
  int m_nModuleId = 0;
  int m_nCopies = 0;
  QList<CFormEntry> m_entries;
  // Open parameters of the entry opened last; shared by the template's documents.
  QStringList m_params;
};

// Runs the document property sheet on a document with a caption (the sheet
// is built with the template properties; until it is given, nothing shows).
using KvFormPropertySheetRunner = std::function<void(CKvDoc* pDoc, const QString& caption)>;
void KvSetFormPropertySheetRunner(KvFormPropertySheetRunner runner);
void KvRunFormPropertySheet(CKvDoc* pDoc, const QString& caption);

class CFormDataType : public CKvDataType {
 public:
  CFormDataType();
  ~CFormDataType() override;

  void Initialize() override;
  void RegisterTemplates() override;
  // Registers the operation-log template unless a template of data type 0 exists.
  void RegisterLogTemplate();
  bool CreatePane(QWidget* pTemplateBox) override;
  void RefreshPane() override;
  void RestorePaneState() override;
  void SavePaneState() override;
  QMenu* GetSettingsMenu() override;
  bool OpenLogViewer() override;
  void NewEntry() override;
  void OpenEntry() override;
  // The template list asks this before its own rules; here every command.
  virtual bool IsCommandAvailable(int nID);
  virtual void ShowEntryProperties();

  // Gives the template this module's id, hands it to the application and
  // keeps it for the module's lifetime.
  void AddTemplate(CKvDocTemplate* pTemplate);

  // Lookups over the application's templates of this module, in registration order.
  CKvDocTemplate* FindTemplate(int nModuleId) const;
  CKvDocTemplate* FindEntry(CFormEntry* pOut, int nModuleId, int nEntryId) const;
  CKvDocTemplate* GetEntryAt(int nIndex, int* pnModuleId, CFormEntry* pOut) const;
  int GetEntryIndex(int nModuleId, int nEntryId) const;
  // The application's templates of a data type, in registration order.
  static QList<CKvDocTemplate*> TemplatesOf(int nDataTypeId);

  // New (bOpen false), Open, or the properties of the selected entry. The
  // number of selected items when not exactly one; else 1.
  int OpenSelectedEntry(bool bOpen, bool bPropertiesOnly);

  CKvTemplateList* GetTemplateList() const;

  // The document and view of the operation log (given by the log document's
  // code; until then a plain table-form document and the table view).
  static void SetLogTemplateFactories(CKvDocTemplateBase::DocumentFactory newDocument,
                                      CKvDocTemplateBase::ViewFactory newView);

 private:
  std::vector<std::unique_ptr<CKvDocTemplate>> m_templates;
  bool m_bRegisteredWithApp = false;
};

// The settings group of a template list's view style (number: the data-type id).
constexpr int kFormListStyleGroup = 1201;
// Operation codes of the application that table-form documents write.
constexpr int kLogOpNewDocument = 12;
constexpr int kLogOpOpenDocument = 13;
constexpr int kLogOpTemplate = 14;

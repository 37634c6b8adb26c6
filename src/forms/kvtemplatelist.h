#pragma once
// The template list: the pane a table-form module shows on its tab of the
// template box. It lists every entry of the module's document templates and
// is where the operator opens a document, starts a new one, shows a
// template's properties, adds a copy of a template, copies and pastes stored
// forms within one yearly data file or between two, and deletes copies.
//
// CKvTemplateListLogic holds the list's items, selection and every command;
// it shows no window (messages go through the one message-box function).
// CKvTemplateList is the list control that shows it.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "app/kvmdbbak.h"
#include "forms/kvdoctemplate.h"
#include "ui/kvlistctrl.h"

class CKvDatabase;
class CKvPrintFormat;
class CFormDefine;

// The list's private clipboard format.
constexpr unsigned kTemplateListClipFormat = 519;

// Commands of the list.
constexpr int kCmdNewItem = 43004;
constexpr int kCmdOpenItem = 43005;
constexpr int kCmdModifyItem = 43006;
constexpr int kCmdDeleteItem = 43007;
constexpr int kCmdRenameModule = 43122;
constexpr int kCmdCloseTemplateBox = 43101;
constexpr int kCmdDocProperties = 43405;
constexpr int kCmdAddTemplate = 43407;
constexpr int kCmdExportStructures = 43410;
constexpr int kCmdImportStructures = 43411;
constexpr int kCmdCut = 57635;
constexpr int kCmdCopy = 57634;
constexpr int kCmdPaste = 57637;

class CKvTemplateListLogic {
 public:
  explicit CKvTemplateListLogic(int nDataTypeId);
  virtual ~CKvTemplateListLogic() = default;

  int GetDataTypeId() const { return m_nDataTypeId; }
  void SetDataTypeId(int id) { m_nDataTypeId = id; }
  CFormDataType* GetDataType() const;

  // Rebuilds the copy entries from the yearly data file and all items;
  // resets each entry's enabled flag from the operator's rights.
  void Refill();
  bool IsRefilling() const { return m_bRefilling; }

  // ---- Items ----
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  CKvDocTemplate* GetItemTemplate(int item) const;
  CFormEntry* GetItemEntry(int item) const;
  // The four column texts: name, module id, entry id, title.
  QStringList GetItemTexts(int item) const;
  bool IsItemChecked(int item) const;
  // One icon id per item, in item order.
  QList<int> GetIconIds() const;
  // The item of (module id, entry id); -1 when it is not listed.
  int FindItem(int nModuleId, int nEntryId) const;
  static QStringList ColumnTitles();
  static QList<int> ColumnWidths();

  // ---- Selection ----
  void SetSelection(const QList<int>& items);
  QList<int> GetSelection() const;
  int GetFirstSelected() const;
  int GetFocusItem() const { return m_nFocus; }
  void SetFocusItem(int item) { m_nFocus = item; }

  // ---- Commands ----
  // Whether the list allows the command with its selection (the module may
  // refuse first); selection, count and clipboard conditions included.
  bool IsCommandAllowed(int nID) const;
  // A click on a check box: refused, except while refilling.
  bool AllowItemChange(bool stateImageChange, int newStateImage) const;
  // Adds a copy of the selected entry's template (its last stored form).
  bool AddTemplateCopy();
  // Asks, then deletes the selected user copies the operator may use.
  void DeleteSelected();
  // The clipboard lines of the selected items ("%d %d").
  int GetSelectedTexts(QStringList& out) const;
  // The list's clipboard name: the open yearly data file's path.
  QString GetClipboardName() const;
  bool CopyToClipboard() const;
  // Pastes the clipboard's forms; the pasted items are selected.
  void Paste();
  // Pastes one form (nModuleId, nForm) of the data file srcPath; *pNew gets
  // its new form number (nForm when nothing was pasted). True when stored.
  bool PasteTemplate(const QString& srcPath, int nModuleId, int nForm, int* pNew);
  // Copies the selected entries' stored forms from one data file into
  // another; false with a message when none was stored.
  bool ExportStructures(CKvDatabase* pFrom, CKvDatabase* pTo);
  // Copies every stored form of pFrom into pTo, asking before an existing
  // entry is overwritten; false with a message when pFrom has none, or when
  // a form whose computed column cannot be computed was left out (the
  // message names it; the others are copied). *pWarnings: the forms stored
  // with a column range past their columns, each named with its columns
  // (KvStoredFormulaWarnings); the caller says so with its outcome.
  // leftOut: the forms the file carried that never reached pFrom (a column
  // it could not hold); named with those refused here.
  bool ImportStructures(CKvDatabase* pFrom, CKvDatabase* pTo, QStringList* pWarnings = nullptr,
                        const QList<CKvMDBBak::LeftOutForm>& leftOut = {});

  // ---- Structure files ----
  // A structure file is the backup archive of a temporary data file that
  // holds only the forms it carries. The temporary file lives in a private
  // temporary folder of its own, for one export or import.
  static QString StructureFileExt();
  // The path offered by the file dialog of an export / import.
  static QString DefaultExportPath();
  static QString DefaultImportPath();
  // The selected forms into a structure file at `path`; the success message
  // is shown, `beforeMessage` (hiding the wait splash) runs first. The path
  // is remembered whether or not it worked. False when nothing was written.
  bool ExportStructureFile(const QString& path, const std::function<void()>& beforeMessage = {});
  // The forms of the structure file at `path` into the yearly data file;
  // a file of another year is refused with a message.
  bool ImportStructureFile(const QString& path, const std::function<void()>& beforeMessage = {});
  // The temporary data file `path` created with the system tables and opened
  // into pDb; false with a message.
  static bool CreateTempDatabase(CKvDatabase* pDb, const QString& path);
  static void DeleteTempDatabase(const QString& path);

  // Called after every Refill (the widget rebuilds its rows).
  std::function<void()> onRefilled;

 protected:
  struct Item {
    CKvDocTemplate* pTemplate;
    int nEntry;
  };
  // Loads a stored form with its print format; false when it is not stored.
  static bool LoadStoredForm(CKvDatabase* pDb, int nFlag, int nForm, CFormDefine* pDef,
                             CKvPrintFormat* pFormat);
  // The form's title and the column editor's words when a form from another
  // file holds a column that cannot be stored or computed; empty else.
  static QString DamagedFormText(const CFormDefine& def);
  // A form from outside named with why it is not taken in.
  static QString FaultText(const QString& title, const QString& fault);
  // The form's title and its columns whose range reaches past the form's
  // columns, in the column editor's words; empty when none.
  static QString RangeWarningText(const CFormDefine& def);
  // False, with DamagedFormText and `outcome` shown, for such a form.
  static bool RefuseDamagedForm(const CFormDefine& def, const QString& outcome);
  // Whether the operator holds the right of the template's registered entry.
  bool MayChangeTemplate(CKvDocTemplate* pTemplate) const;
  // The templates of the module.
  QList<CKvDocTemplate*> Templates() const;

  int m_nDataTypeId;
  bool m_bRefilling = true;
  QList<Item> m_items;
  QSet<int> m_selection;
  int m_nFocus = -1;
  // The data file the clipboard's forms come from (read by the last paste).
  mutable QString m_strSourceName;
};

// The pane widget: a list control over the logic. Check boxes show the
// operator's rights and cannot be changed by a click; find, select all,
// invert, view styles, printing, page setup and the calculator are the list
// control's own. Every command runs on the selection of the list.
class CKvTemplateList : public CKvListCtrl {
  Q_OBJECT
 public:
  explicit CKvTemplateList(QWidget* parent = nullptr);
  ~CKvTemplateList() override;

  // Stores the data-type id, shows icons with check boxes and sets up the
  // columns; false without a parent.
  bool Create(QWidget* pParent, int nDataTypeId);
  void Refill();
  CKvTemplateListLogic* Logic() { return &m_logic; }

  // Runs a list command (the module, tests); false when it is not enabled now.
  bool RunCommand(int nID);
  // Copies the list's selection into the logic, and back.
  void PullSelection();
  void PushSelection();

  // ---- The list's operations ----
  int GetSelectedTexts(QStringList& out) override;
  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  unsigned GetClipboardFormat() override;
  QString GetClipboardName() override;
  void GetIconIds(QList<int>& ids) override;
  void OnNewItem() override;
  void OnOpenItem() override;
  void OnDeleteItem() override;
  void OnPaste() override;
  bool OnItemCheckChanging(int nItem, bool bChecked) override;

  // Commands 43410 and 43411: a file dialog, then the structure file.
  void OnExportStructures();
  void OnImportStructures();
  // Tests answer the file dialogs here: (save?, offered path) → the path, "" to cancel.
  static std::function<QString(bool save, const QString& path)> s_fileHook;

 private:
  void Rebuild();
  // Runs a step of the logic on the list's selection and shows the
  // selection it leaves; an engine error is shown and the list refilled.
  void RunOnSelection(const std::function<void()>& step);

  CKvTemplateListLogic m_logic;
};

#pragma once
// The document properties sheet ("文档属性") of a table-form kind and its
// four pages: 综合设置 (title, form number, header rows, per-page sums), the
// columns, the column-header cell blocks and the head and tail print
// fields. Every page works on the sheet's edited definition; OK checks it
// and stores it (kvpublicsheet.h), Cancel forgets it.
#include <QDialog>

#include "forms/kvformdefine.h"
#include "ui/kvlistctrl.h"

class CKvDoc;
class CKvEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

// The command that replaces a page's elements by the document's defaults.
constexpr int ID_PUBLIC_DEFAULTS = 43406;

// The base of the three element lists: the document, the definition, the
// defaults command, open running modify.
class CKvPublicList : public CKvListCtrl {
  Q_OBJECT
 public:
  CKvPublicList(CKvDoc* pDoc, CFormDefine* pDef, QWidget* parent = nullptr);
  virtual void Fill() = 0;
  void OnOpenItem() override { OnModifyItem(); }
  void PrepareContextMenu(QMenu* pPopup) override;
  // Selects, focuses and shows one item.
  void Show(int item);
  // The lines of the clipboard text in the list's private format.
  int ReadClipboard(QStringList& out, bool* pbCut) override;

 protected:
  virtual void OnDefaults() = 0;
  // After a paste appended items from `first` on: refills and selects them.
  void SelectAppended(int first);
  CKvDoc* m_pDoc;
  CFormDefine* m_pDef;
};

class CKvFormulaList : public CKvPublicList {
  Q_OBJECT
 public:
  CKvFormulaList(CKvDoc* pDoc, CFormDefine* pDef, QWidget* parent = nullptr);
  void Fill() override;
  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  int GetColumnFormat(int nCol) override;
  void GetIconIds(QList<int>& ids) override;
  void OnNewItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  bool OnItemCheckChanging(int nItem, bool bChecked) override;
  // The column editor; tests answer it. IDOK or IDCANCEL.
  std::function<int(class CKvFormulaDlg&)> m_runDialog;

 protected:
  void OnDefaults() override;
  int m_nRefilling = 0;
};

class CKvTopWordList : public CKvPublicList {
  Q_OBJECT
 public:
  CKvTopWordList(CKvDoc* pDoc, CFormDefine* pDef, QWidget* parent = nullptr);
  void Fill() override;
  void CopyToClipboard(bool bCut) override;
  bool IsCommandAllowed(int nID) override;
  unsigned GetClipboardFormat() override { return 541; }
  int GetColumnFormat(int nCol) override;
  void GetIconIds(QList<int>& ids) override;
  void OnNewItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnPaste() override;
  std::function<int(class CKvTopWordDlg&)> m_runDialog;

 protected:
  void OnDefaults() override;
};

class CKvHeadNoteList : public CKvPublicList {
  Q_OBJECT
 public:
  CKvHeadNoteList(CKvDoc* pDoc, CFormDefine* pDef, QWidget* parent = nullptr);
  void Fill() override;
  void CopyToClipboard(bool bCut) override;
  bool IsCommandAllowed(int nID) override;
  unsigned GetClipboardFormat() override { return 542; }
  int GetColumnFormat(int nCol) override;
  void GetIconIds(QList<int>& ids) override;
  void OnNewItem() override;
  void OnModifyItem() override;
  void OnDeleteItem() override;
  void OnPaste() override;
  std::function<int(class CKvHeadNoteDlg&)> m_runDialog;

 protected:
  void OnDefaults() override;
};

class CKvPublicSheet : public QDialog {
  Q_OBJECT
 public:
  // Loads the stored form of the document's kind (or takes the document's
  // own definition when none is stored).
  CKvPublicSheet(CKvDoc* pDoc, const QString& caption, QWidget* parent = nullptr);

  // OK: checks, asks the document, stores; closes when stored. Returns
  // whether it closed.
  bool OnOK();

  CFormDefine m_define;     // edited
  CFormDefine m_unchanged;  // as loaded
  QTabWidget* m_pTabs;
  CKvEdit* m_pTitle;
  QLabel* m_pModule;
  QLineEdit* m_pFormNumber;
  QSpinBox* m_pHeaderRows;
  QCheckBox* m_pPerPage;
  CKvFormulaList* m_pColumns;
  CKvTopWordList* m_pBlocks;
  CKvHeadNoteList* m_pNotes;

 private:
  void OnPageChanged(int page);
  CKvDoc* m_pDoc;
};

// The sheet as the documents' property command shows it.
void KvRunPublicSheet(CKvDoc* pDoc, const QString& caption);

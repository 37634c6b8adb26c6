#pragma once
// CKvListView: the list of records as the view of a document in a child
// frame. It shows the rows of a list control (the same columns, icons,
// clipboard text, selection, find, printing and view styles), but its
// columns and rows come from the view's own OnInitialUpdate, its commands
// from the frame's menus, toolbar and accelerators (routed to the active
// view, then its document), and its command states from the frame's idle
// updates. Unlike the list control it has no pinyin type-ahead (a character
// goes to the item view's own search by the start of column 0) and no key
// table of its own, finds without pinyin (column 0 until a context menu over another
// column changes it), prints only with its own GetPrintInfo, and its
// context menu lacks find next, help, calculator, print and page setup.
//
// Use (a derived view, e.g. class CMyListView : public CKvListView):
//   overrides: GetDefaultColumns() (widths and titles), FillList() (the
//   rows, with AppendRow or GetListCtrl()->SetRows), GetClipboardName() (the
//   database path: heads the clipboard text and holds the print format),
//   GetPrintInfo() (print key and title; without it there is no printing),
//   GetIconIds(), GetColumnFormat(), IsCommandAllowed(), PrepareContextMenu(),
//   OnNewItem/OnModifyItem/OnDeleteItem (OnOpenItem, double-click and Enter
//   call OnModifyItem by default).
//   A view that offers the clipboard maps the commands itself:
//     MapCommand(ID_EDIT_COPY, [this] { OnCopy(); });
//     MapCommand(ID_EDIT_CUT, [this] { OnCut(); });
//     MapCommand(ID_EDIT_PASTE, [this] { OnPaste(); });
//   The document template creates the view; OnInitialUpdate builds it.
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "framework/kvdocview.h"
#include "ui/kvlistctrl.h"

class QMenu;

class CKvListView : public CKvWidgetView {
  Q_OBJECT
 public:
  explicit CKvListView(QWidget* parent = nullptr);
  ~CKvListView() override;

  // The list control that shows the rows (items, selection, styles).
  CKvListCtrl* GetListCtrl() const { return m_pList; }

  // Clipboard format and source name, image lists, details style, the
  // columns of GetDefaultColumns, then FillList.
  void OnInitialUpdate() override;

  // As the list control's.
  int AppendRow(const QStringList& texts, int nImage = -1) { return m_pList->AppendRow(texts, nImage); }
  int GetFirstSelectedItem() const { return m_pList->GetFirstSelectedItem(); }

  // ---- Operations a derived view may override ----
  virtual void GetDefaultColumns(QList<int>& widths, QStringList& titles);
  // The typed columns (numeric ones sort, add up and export by value); by
  // default those of GetDefaultColumns, aligned by GetColumnFormat.
  virtual void GetColumns(QList<CKvColumn>& columns);
  virtual void FillList();
  virtual void PrepareContextMenu(QMenu* pPopup);
  virtual void GetIconIds(QList<int>& ids);
  virtual int GetColumnFormat(int nCol);
  virtual unsigned GetClipboardFormat();
  virtual QString GetClipboardName();
  virtual bool IsCommandAllowed(int nID);
  // The list control's conditions, then IsCommandAllowed.
  virtual bool IsCommandEnabled(int nID);
  virtual bool GetPrintInfo(int* pnId, QString* psTitle);
  virtual int GetSelectedTexts(QStringList& out);
  virtual void CopyToClipboard(bool bCut);
  virtual int ReadClipboard(QStringList& out, bool* pbCut);
  virtual void OnInvertSelection();
  virtual void OnCut();
  virtual void OnCopy();
  virtual void OnPaste();
  virtual void OnNewItem();
  virtual void OnOpenItem();
  virtual void OnModifyItem();
  virtual void OnDeleteItem();

  // ---- Handlers of the view's commands ----
  void OnSelectAll();
  void OnPrint();
  void OnPageSetup();
  // Find: the column under the context menu's point when it was opened by
  // the mouse, the dialog (with the last text), then FindNext.
  void OnFind();
  // The next row after m_nFindItem (wrapping) whose text in m_nFindColumn
  // holds m_sFindText; a message when none does.
  void FindNext();
  // The print key: only the view's own GetPrintInfo, and only with a source.
  bool GetPrintKey(int* pnId, QString* psTitle);

  // ---- Context menu ----
  // Menu 300 without its seven entries from find next to page setup,
  // prepared and enabled entry by entry.
  QMenu* CreateContextMenu();
  // Opens the menu at a screen point and runs the chosen command on the view
  // and its document only.
  void ShowContextMenu(const QPoint& globalPos, bool byMouse = true);

  unsigned m_nClipFormat = 512;
  QString m_sSourceName;
  QString m_sPasteSource;
  QString m_sFindText;
  int m_nFindColumn = 0;
  int m_nFindItem = 0;

 protected:
  // Shows the popup and returns the chosen command (0: none). Tests answer it.
  virtual int TrackContextMenu(QMenu* menu, const QPoint& globalPos);
  // Runs the find dialog on nColumn with the last text; true and the text on OK.
  virtual bool RunFindDialog(int nColumn, QString* pText);

 private:
  friend class CKvListViewCtrl;
  // What the list control passes up: keys, mouse and the context menu.
  bool HandleListEvent(QObject* watched, QEvent* event);
  // The list control's copies of the view's fields, before it works for the view.
  void SyncList();

  CKvListCtrl* m_pList;
  QPoint m_ptMenu;
  bool m_bMenuByMouse = false;
};

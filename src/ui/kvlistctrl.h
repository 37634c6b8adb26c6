#pragma once
// CKvListCtrl: the base of every list of records (operators, permissions,
// categories, customers, templates, ...), and CKvListModel, the item model it
// shows.
//
// The rows live in one CKvListModel (texts per column, an image index, a
// check box); four view styles show that one model: large icons, small icons
// and list in a QListView, details (report) in a QTreeView. Only the view of
// the present style is attached to the model, so a hidden view costs nothing.
//
// What every list gets: the context menu 300 (new, open, modify, delete,
// cut, copy, paste, select all, invert, find, find next, help, calculator,
// print, view styles) enabled by IsCommandEnabled; the same commands from
// the keyboard; copy and cut of the selected rows' keys (column 0) to the
// clipboard in the list's private format; type-ahead by pinyin initials;
// find with a remembered history; the calculator on F12; a row shown as
// current only where it is a selected one, which the commands act on
// (SetCurrentRowOnFocus, ui/kvcurrentrow.h).
//
// A derived list supplies its data and its record operations by overriding
// the virtual operations below (OnNewItem, OnModifyItem, OnDeleteItem,
// OnPaste, IsCommandAllowed, GetClipboardName, ...); it never maps commands.
//
// Use (a derived list, e.g. class CMyList : public CKvListCtrl):
//   overrides: GetClipboardName() (the database path: heads the clipboard
//   text), GetClipboardFormat() (512 upward, one per kind of list that
//   pastes), GetIconIds(), GetColumnFormat(), IsCommandAllowed() (rights,
//   state), PrepareContextMenu() (add or remove entries of menu 300),
//   OnNewItem/OnOpenItem/OnModifyItem/OnDeleteItem/OnPaste (the record
//   operations; OnPaste reads the keys with ReadClipboard and compares
//   m_sPasteSource with m_sSourceName), OnItemCheckChanging (check boxes).
//   list->InitList();                              // once the window exists
//   list->InsertColumns({60, 100}, {"代码", "姓  名"});
//   list->AppendRow({"101", "管理员"}, 0);         // or SetRows() for many rows
// Amounts go in a numeric column with their values (the list shows them
// with the column's decimals; sorting, totals and export use the values):
//   list->InsertColumns({CKvColumn("姓名", 100), CKvColumn::Number("金额", 90, 2)});
//   CKvListModel::Row row;
//   row.texts = {"张三"};
//   row.values = {0, 2000};                        // shown as "2,000.00"
//   connect(list, &CKvListCtrl::itemChanged, ...)  // focused row / selection
// Column 0 holds the key that copy and cut put on the clipboard:
// "复制" or "剪切", the source name, "\n", then one key + "\n" per selected
// row, under the MIME type of the list's format number (util/kvclipboard.h).
#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

#include "framework/kvcmdtarget.h"
#include "ui/kvcolumn.h"
#include "ui/kvcurrentrow.h"
#include "ui/kvdlg.h"

class QComboBox;
class QItemSelectionModel;
class QLabel;
class QListView;
class QMenu;
class QStackedLayout;
class QTreeView;
class QAbstractItemView;

// ---- View styles and extended styles (the numbers a stored style keeps) ------
enum : int { LVS_ICON = 0, LVS_REPORT = 1, LVS_SMALLICON = 2, LVS_LIST = 3 };
enum : unsigned {
  LVS_EX_GRIDLINES = 0x1,
  LVS_EX_CHECKBOXES = 0x4,
  LVS_EX_FULLROWSELECT = 0x20,
};

// Commands of the list's menu that have no id elsewhere yet.
constexpr int ID_LIST_LEFT = 43012;
constexpr int ID_LIST_RIGHT = 43013;

// ---- Model -------------------------------------------------------------------
class CKvListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Row {
    QStringList texts;  // one per column; missing columns read as ""
    int image = -1;
    bool checked = false;
    // The values of the numeric columns, by column index. A value given
    // here whose text is empty is shown in the column's format; a numeric
    // column without a value given takes the number its text reads as.
    QList<double> values = {};
  };

  explicit CKvListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The columns (title, width, alignment, type): numeric ones carry values
  // that sort, add up and export.
  void SetColumns(const QList<CKvColumn>& columns);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  const QList<CKvColumn>& GetColumns() const { return m_columns; }
  // The descriptor of a column (a blank text column outside the range).
  const CKvColumn& Column(int column) const;
  bool IsNumberColumn(int column) const { return column >= 0 && column < GetColumnCount() && m_columns[column].IsNumber(); }
  // Keeps a column's width as the view shows it (printing divides the paper by the widths).
  void SetColumnWidth(int column, int width);
  // Images by index (both sizes in each icon).
  void SetImages(const QList<QIcon>& images);
  void SetCheckBoxes(bool on);
  bool HasCheckBoxes() const { return m_bCheckBoxes; }

  int Count() const { return static_cast<int>(m_rows.size()); }
  // Appends one row; returns its index.
  int Append(const Row& row);
  // Replaces every row at once (one reset: the way to fill many rows).
  void SetRows(std::vector<Row> rows);
  void RemoveRow(int row);
  void Clear();

  QString Text(int row, int column) const;
  // A numeric column's value becomes the number the text reads as.
  void SetText(int row, int column, const QString& text);
  // The value of a numeric column's cell (0 for any other column).
  double Value(int row, int column) const;
  // Sets a numeric column's value and shows it in the column's format.
  void SetValue(int row, int column, double value);
  // The sum of a numeric column's values.
  double Total(int column) const;
  // A value as its numeric column shows it ("," groups, the column's decimals).
  QString FormatValue(int column, double value) const;
  int Image(int row) const;
  bool IsChecked(int row) const;
  // Sets the check box without asking anybody (a fill, a program change).
  void SetChecked(int row, bool checked);
  // The pinyin initials of a cell, computed once per cell text.
  const QString& PinyinText(int row, int column) const;
  // Orders the rows by `column`: a numeric column by its values, any other
  // by the texts' GBK bytes (pinyin order for Chinese). Equal rows keep
  // their order; selection and current row move with their rows.
  void Sort(int column, bool ascending);

  // Asked before the user's click or space changes a check box; false
  // keeps the old state.
  std::function<bool(int row, bool checked)> m_checkHook;

 private:
  // Fills the values of the numeric columns (and the texts of values given).
  void CompleteRow(Row& row) const;

  std::vector<Row> m_rows;
  // Pinyin initials by row of m_nPinyinColumn; an entry is valid when its
  // flag is set.
  mutable std::vector<QString> m_pinyin;
  mutable std::vector<bool> m_pinyinValid;
  mutable int m_nPinyinColumn = -1;
  QList<CKvColumn> m_columns;
  bool m_bHasNumbers = false;
  QList<QIcon> m_images;
  bool m_bCheckBoxes = false;
};

// ---- List control ------------------------------------------------------------
class CKvListCtrl : public QWidget, public CKvCmdTarget {
  Q_OBJECT
 public:
  explicit CKvListCtrl(QWidget* parent = nullptr);
  ~CKvListCtrl() override;

  // ---- Set-up ----
  // Takes the clipboard format and source name and loads the image lists.
  void InitList();
  void LoadImageLists();
  // One column per width, titled, aligned by GetColumnFormat.
  void InsertColumns(const QList<int>& widths, const QStringList& titles);
  // Typed columns (title, width, alignment, value type, decimals).
  void InsertColumns(const QList<CKvColumn>& columns);
  int GetColumnCount() const { return m_nColumns; }
  // Appends a row: texts[0] in column 0, the rest in the following columns;
  // unchecked; nImage < 0 for none. Returns its index (-1 for no texts).
  int AppendRow(const QStringList& texts, int nImage = -1);
  // Replaces all rows at once (for long lists).
  void SetRows(std::vector<CKvListModel::Row> rows);
  // Removes a row; when it was the current one, no row is current after it.
  void DeleteItem(int nItem);
  void DeleteAllItems();
  // Extended styles: LVS_EX_CHECKBOXES shows check boxes; grid lines and
  // full-row selection are the views' own look.
  void AddExtendedStyle(unsigned bits);
  unsigned GetExtendedStyle() const { return m_nExStyle; }
  // What the list shows current when it takes the keyboard with no current
  // row and nothing selected (ui/kvcurrentrow.h): by default no row, until
  // the user moves to one; a list offered to open or pick a row makes its
  // first row current and selected (KvCurrentRow::First).
  void SetCurrentRowOnFocus(KvCurrentRow whenNone);
  // LVS_SINGLESEL: at most one selected row.
  void SetSingleSelection(bool on);
  bool IsSingleSelection() const { return m_bSingleSel; }
  // LVS_ICON, LVS_SMALLICON, LVS_LIST or LVS_REPORT.
  void SetViewStyle(int style);
  int GetViewStyle() const { return m_nStyle; }
  // Keeps the selection shown when the list has no focus (always so here).
  void SetShowSelAlways(bool) {}

  // ---- Items ----
  CKvListModel* GetModel() const { return m_pModel; }
  int GetItemCount() const { return m_pModel->Count(); }
  QString GetItemText(int nItem, int nColumn) const { return m_pModel->Text(nItem, nColumn); }
  void SetItemText(int nItem, int nColumn, const QString& text) { m_pModel->SetText(nItem, nColumn, text); }
  void SetItemChecked(int nItem, bool bChecked) { m_pModel->SetChecked(nItem, bChecked); }
  int IsItemChecked(int nItem) const { return m_pModel->IsChecked(nItem) ? 1 : 0; }
  void SortItems(int nColumn, bool bAscending = true) { m_pModel->Sort(nColumn, bAscending); }

  // ---- Selection and focus ----
  bool IsItemSelected(int nItem) const;
  int GetSelectedCount() const;
  // Selected rows in index order.
  QList<int> GetSelectedItems() const;
  int GetFirstSelectedItem() const;
  // The focused row; -1 when none.
  int GetFocusedItem() const;
  // Selects (or deselects) a row; with bFocus it also becomes the focused row.
  void SelectItem(int nItem, bool bSelect = true, bool bFocus = true);
  // Every row loses selection, then nItem is selected, focused and shown.
  void SelectOnly(int nItem);
  // No row selected, and none current.
  void ClearSelection();
  void EnsureVisible(int nItem);
  int SelectItemByText(const QString& sText, bool bNearest);
  int SelectItemsByTexts(const QStringList& texts);
  // The row under a point of this widget; -1 when none.
  int HitTest(const QPoint& pos) const;

  // ---- Operations a derived list may override ----
  virtual int GetSelectedTexts(QStringList& out);
  virtual void CopyToClipboard(bool bCut);
  virtual int ReadClipboard(QStringList& out, bool* pbCut);
  virtual void PrepareContextMenu(QMenu* pPopup);
  virtual bool IsCommandAllowed(int nID);
  virtual bool IsCommandEnabled(int nID);
  virtual unsigned GetClipboardFormat();
  virtual QString GetClipboardName();
  virtual int GetColumnFormat(int nCol);
  virtual void GetIconIds(QList<int>& ids);
  virtual bool GetPrintInfo(int* pnId, QString* psTitle);
  virtual void OnNewItem();
  virtual void OnOpenItem();
  virtual void OnModifyItem();
  virtual void OnDeleteItem();
  virtual void OnCut();
  virtual void OnCopy();
  virtual void OnPaste();
  virtual void OnSelectAll();
  virtual void OnInvertSelection();
  virtual void OnCommand43012();
  virtual void OnCommand43013();
  virtual void OnPrint();
  virtual void OnPageSetup();
  virtual void OnPrintSetup();
  // A user's click or space is about to change a row's check box; false
  // keeps the old state. Program changes (SetItemChecked) do not come here.
  virtual bool OnItemCheckChanging(int nItem, bool bChecked);

  // ---- Find ----
  void FindNext();
  // The find command: column under the menu's point, the dialog, FindNext.
  void OnFind();
  // The print key: the list's own, else its dialog's id and caption.
  bool GetPrintKey(int* pnId, QString* psTitle);
  // Whether the list can print: its print key can be found.
  bool CanPrint();

  // ---- Context menu ----
  // Menu 300 as it would show now: prepared and enabled entry by entry.
  QMenu* CreateContextMenu();
  // Opens the menu at a screen point (as a right click there does) and
  // runs the chosen command.
  void ShowContextMenu(const QPoint& globalPos, bool byMouse = true);

  // The column under the menu's point (find from the menu); -1 when the
  // point lies right of every column or there are no columns.
  int ColumnAtMenuPoint() const;
  // The same for any point on the screen.
  int ColumnAtPoint(const QPoint& globalPos) const;

  QAbstractItemView* GetActiveView() const;
  // Stops watching the item views' events (keys, mouse, context menu):
  // before whoever handles them goes.
  void RemoveEventFilters();
  QTreeView* GetReportView() const { return m_pTree; }
  QListView* GetIconView() const { return m_pList; }

  // Fields kept as the list always kept them.
  unsigned m_nClipFormat = 512;
  QString m_sSourceName;
  QString m_sPasteSource;
  bool m_bPinyinFind = true;
  QString m_sFindText;
  int m_nFindColumn = 1;
  int m_nFindItem = 0;

 signals:
  // The focused row or the selection changed (row: the focused row, or -1).
  void itemChanged(int row);

 protected:
  // Shows the popup and returns the chosen command (0: none). Tests answer it.
  virtual int TrackContextMenu(QMenu* menu, const QPoint& globalPos);
  // Runs the find dialog on nColumn; true and the text on OK. Tests answer it.
  virtual bool RunFindDialog(int nColumn, QString* pText);
  // Runs the calculator (F12).
  virtual void OnCalculator();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The command of a key press of the key table; 0 when none.
  int CommandOfKey(const QKeyEvent* event) const;
  bool HandleKeyPress(QKeyEvent* event);
  void HandleText(const QString& text);
  void AttachView(QAbstractItemView* view);
  void ApplyImages();

  CKvListModel* m_pModel;
  QItemSelectionModel* m_pSelection;
  QTreeView* m_pTree;
  QListView* m_pList;
  QStackedLayout* m_pStack;
  QList<QIcon> m_images;
  int m_nIconCount = 0;
  int m_nColumns = 0;
  int m_nStyle = LVS_REPORT;
  unsigned m_nExStyle = 0;
  bool m_bSingleSel = false;
  QPoint m_ptMenu;
  bool m_bMenuByMouse = false;
};

// Reads the record text of the clipboard in `format`: "复制" or "剪切", the
// source name (at least two bytes) and a line break, then one text per
// line. False when there is none or it is malformed; after a cut the
// clipboard is emptied.
bool KvReadRecordClipboard(unsigned format, QStringList& out, bool* pbCut, QString* pSource);

// ---- Find dialog (803) -------------------------------------------------------
class CKvListFindDlg : public CKvDlg {
  Q_OBJECT
 public:
  // The history key is named by the caption of `owner`'s window (the dialog
  // or main window holding the list).
  CKvListFindDlg(int nColumn, QWidget* owner = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  // Registry key of the history: "Software\VaRazid\KvListCtrl\<caption>".
  static QString HistoryKey(const QString& caption);
  // The history in the order of its value names "1", "2", ... "50".
  static QStringList LoadHistory(const QString& key);
  // Appends `text` and writes entries 1 to 50; false at a write error.
  static bool SaveHistory(const QString& key, QStringList history, const QString& text);

  QComboBox* GetCombo() const { return m_pCombo; }
  QString m_sFindText;
  int m_nColumn;

 private:
  QString m_strKey;
  QComboBox* m_pCombo;
  QLabel* m_pNote;
};

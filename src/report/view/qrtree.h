#pragma once
// CKvqrTree: the report module's pane. It shows the catalogue of the yearly
// data file: the root "我的报表", one item "(number)name" per master table
// and below it the sub tables level by level, "(last level)name", in
// numeric order. From its menu and keys the user makes, opens, renumbers,
// deletes, copies and pastes reports, pastes a sub-table structure and makes
// month and quarter sub tables. Every change to the catalogue is followed by
// a refill that selects m_arSelPath (the same item, else the next greater
// one, else the last).
//
// An item path is the table number followed by the levels of the sub-table
// number ("5", "3", "1" for sub table 3\1 of report 5); copy puts it on the
// clipboard under format 531 with the data file's path. A pasted path from
// another data file is opened only when it names an existing regular file
// with the data-file extension.
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include "report/data/qrtablekey.h"

#include "ui/kvtreectrl.h"

class CKvDatabase;
class CKvDocumentBase;
class CKvqrSaveTableDlg;

constexpr int ID_QR_MONTH_SUBTABLES = 33355;
constexpr int ID_QR_QUARTER_SUBTABLES = 33356;
constexpr int ID_QR_UNIT_SUBTABLES = 33357;
constexpr int ID_QR_OPEN_FILE_DIALOG = 43350;
constexpr int ID_QR_PASTE_SUB_STRUCTURE = 43351;
constexpr int ID_QR_EXPORT_REPORTS = 43352;
constexpr int ID_QR_LOAD_REPORTS = 43353;
constexpr unsigned kQrTreeClipFormat = 531;
constexpr int kQrTreeCtrlId = 2003;

// Makes the month (12, "月") or quarter (4, "季") sub tables of (no, subNo):
// "" when made (one transaction), else the message: "该表已有子表！" when
// the item has sub tables, "该表子表的长度不够！" when a number would pass
// 15 characters.
QString QrMakePeriodSubTables(CKvDatabase* pDb, int no, const QString& subNo, int count, const QString& name);

class CKvqrTree : public CKvTreeCtrl {
  Q_OBJECT
 public:
  explicit CKvqrTree(QWidget* parent = nullptr);
  ~CKvqrTree() override;

  // Takes the yearly data file (pDb, or the application's), prepares the
  // tree and puts it into `parent`.
  bool Create(QWidget* parent, CKvDatabase* pDb = nullptr);
  // Rebuilds the tree from the catalogue and selects m_arSelPath. The tree
  // keeps the keyboard when it had it, and takes it from nobody: a save in
  // a report window refills it behind the user's back.
  virtual void Refill();
  // Refill after a command of the tree itself, which leaves the keyboard
  // here.
  void RefillFromCommand();
  void SelectStoredPath(bool bAnyOrder);

  // -1 nothing selected (or an item without a number), 0 the root, else
  // the depth; `path` gets the table number and the sub-table levels.
  int GetItemPath(QStringList& path, QStandardItem* item = nullptr) override;
  static void ParseItemPath(const QStringList& path, int* pNo, QString* pSubNo);
  static void BuildItemPath(QStringList& path, int no, const QString& subNo);

  unsigned GetClipboardFormat() override { return kQrTreeClipFormat; }
  QString GetClipboardName() override;
  void GetIconIds(QList<int>& normal, QList<int>& selected) override;
  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  void OnDeleteItem() override;
  void OnNewItem() override;
  void OnModifyItem() override;
  void OnOpenItem() override;
  void OnPaste() override;
  void PasteItems(bool bStructure);
  void GenerateSubTables(int nID);
  void OnRefresh();
  void OnExportReports();
  void OnLoadReports();

  // The image index an item shows (0 root, 1/2 master, 3 sub table).
  static int ItemImage(QStandardItem* item);

  QStringList m_arSelPath;
  CKvDatabase* m_pDatabase = nullptr;

 protected:
  // Enter opens the selected report; false leaves Enter to the window the
  // tree sits in (the exchange dialog's buttons).
  bool m_bEnterOpens = true;
  void keyPressEvent(QKeyEvent* event) override;

  // What the tree asks of the rest of the program; tests replace them.
  virtual QString CurrentOperatorNo();
  virtual bool HasRight(const QString& code);
  virtual CKvDocumentBase* OpenReport(bool bDatabase, int nTableNo, const QString& subNo);
  virtual bool AskPassword(const QString& name, const QString& stored);
  virtual bool RunSaveTableDlg(CKvqrSaveTableDlg& dlg);
  // The report exchange dialog, modal.
  virtual void RunExchange(bool bExport);

 private:
  // Puts the sub tables of (no, parentSubNo) under `parent`, level by
  // level, taking them from `children` (the catalogue's rows by report and
  // parent number, the parent upper-cased).
  void FillSubItems(int no, const QString& parentSubNo, QStandardItem* parent,
                    QHash<QPair<int, QString>, CKvqrTableKeyArray>& children);
  void SetImage(QStandardItem* item, int image);
  void OnItemExpanded(const QModelIndex& index, bool bExpanded);
  // Depth and keys of the selection; false when it is not a table.
  bool SelectedTable(int* pNo, QString* pSubNo);
  // Reads the master's header and asks its modify-rights password; false
  // when the report is not stored or the user cancels.
  bool CheckModifyPassword(int no);
  void Guarded(const QString& what, const std::function<void()>& work);
};

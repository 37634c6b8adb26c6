#pragma once
// Year-end transfer: carries the modules' base data (customer categories,
// charging units, the customer list, report definitions, ...) from last
// year's data file into the open one. Every module offers its transfer items
// (CKvDataType::GetTransferItems) and copies its own tables
// (CKvDataType::TransferItem).
//
// Each item runs in a transaction of its own on the destination: an item
// whose module fails (throws) leaves the destination as it was before that
// item, never half-copied, and the user is told which item failed. Items
// carried before it stay carried.
//
// RunYearEndTransfer is the whole transfer of every item, as the new year
// dialog offers it right after creating a year's file; CKvYearEndDlg is the
// dialog of the system command, where the user picks the items.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include <functional>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "ui/kvdlg.h"
#include "ui/kvlistctrl.h"

class CKvAccountSet;
class QLabel;
class QProgressBar;
class QTimer;
class CKvYearEndDlg;

// The transfer items of every module, as CKvApp::GetTransferItems lists them
// (code = module id x 1000 + group x 100 + item).
struct KvTransferItems {
  QList<int> codes;
  QStringList names;
  QStringList tables;  // blank-separated table names per item
  void Load();
};

// Carries one item (its full code) in a transaction of its own on pDst.
// True when done (also when no module has the item's id). False when the
// module failed: pDst is as it was before, *pError holds the reason.
bool TransferOneItem(int nCode, CKvDatabase* pSrc, CKvDatabase* pDst, QLabel* pStatus,
                     QString* pError = nullptr);

// Carries the items at `rows` of `items` in order, each on its own; after
// each one `afterItem` (may be empty) is called with the row. Returns one
// line per failed item ("“name”：reason"); empty when all were carried.
QStringList TransferItemRows(const KvTransferItems& items, const QList<int>& rows,
                             CKvDatabase* pSrc, CKvDatabase* pDst, QLabel* pStatus,
                             const std::function<void(int)>& afterItem = {});

// The progress of a module's row copies shown in the transfer's status
// label: the key of the row at hand, some twenty times a second (rows go
// across far faster than a label can show them). Empty for no label.
KvCopyProgress TransferStatusProgress(QLabel* pStatus);

// The message that names the failed items of a transfer.
QString TransferFailureText(const QStringList& failures);

// The whole transfer offered after a new year's file was made: every item of
// every module from pSrc into pDst, under the wait splash, then "结转完毕！"
// (or the items that failed). True when every item was carried. Refused
// in words, carrying nothing, while another program holds pDst.
bool RunYearEndTransfer(CKvDatabase* pSrc, CKvDatabase* pDst, QWidget* pParent = nullptr);

// The list of transfer items, several selectable. Its open command
// (double-click, Ctrl+O, the menu entry captioned "结转") starts the
// transfer; new, modify, delete, cut, copy and paste are gone.
class CKvYearEndList : public CKvListCtrl {
  Q_OBJECT
 public:
  explicit CKvYearEndList(CKvYearEndDlg* pDlg);
  void GetIconIds(QList<int>& ids) override;
  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  void OnOpenItem() override;

 private:
  CKvYearEndDlg* m_pDlg;
};

class CKvYearEndDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  // Icons of the list: an item whose tables are all empty in this year's
  // file, and one whose tables already hold rows.
  enum { kIconEmpty = 612, kIconHasRows = 613 };

  CKvYearEndDlg(CKvAccountSet* pSet, QWidget* parent = nullptr);
  ~CKvYearEndDlg() override;

  // The newest file of the ten years before the open one, in its folder,
  // that opens as a valid yearly data file; false (path "") when none.
  static bool FindSourceFile(CKvAccountSet* pSet, const QString& strExt, QString* pPath);
  // Whether any of the blank-separated tables holds a row (the first
  // non-empty one decides; a missing table counts as empty).
  static bool TablesHaveRows(CKvDatabase* pDb, const QString& tables);

  // The opening steps: texts, the source file and its database, the list.
  // False when there is no source (the user has been told); the dialog then
  // does not show.
  bool Prepare();
  int exec() override;
  bool OnInitDialog() override;
  // The transfer button: carries the selected items; the dialog stays open.
  bool CheckAndApply() override;
  // The transfer of the selected lines; false when nothing was selected or an item failed.
  bool TransferSelected();
  void FillList();
  // Selects exactly the given lines (tests and the keyboard alike).
  void SelectRows(const QList<int>& rows);
  QList<int> SelectedRows() const;
  // The icon id each line shows.
  int RowIcon(int row) const;

  const KvTransferItems& Items() const { return m_items; }
  QString GetSourcePath() const { return m_strSourcePath; }
  QString GetSourceYear() const { return m_strSourceYear; }
  QString GetDestYear() const { return m_strDestYear; }
  CKvDatabase* GetSourceDatabase() { return &m_srcDb; }
  CKvYearEndList* GetList() const { return m_pList; }

 private:
  void ShowRunning(bool running);

  CKvAccountSet* m_pSet;
  CKvDatabase m_srcDb;
  // The open year held alone while the dialog is up: the transfer is
  // exclusive work.
  std::unique_ptr<CKvWorkAlone> m_alone;
  bool m_bPrepared = false;
  QString m_strSourcePath;
  QString m_strSourceYear;
  QString m_strDestYear;
  KvTransferItems m_items;
  QList<int> m_icons;
  CKvYearEndList* m_pList;
  QPointer<QWidget> m_pFocusBeforeRun;  // the keyboard while a transfer runs
  QLabel* m_pUnit;
  QLabel* m_pSourceYear;
  QLabel* m_pDestYear;
  QLabel* m_pArrow;
  QLabel* m_pStatus;
  QProgressBar* m_pProgress;
  QTimer* m_pTimer;
};

#pragma once
// The log-in dialog "打开晴川宇数据文件": a tree of the folders and yearly
// data files below a root folder, the operators of the selected file and
// the password. From it the operator can also create a new year file,
// change the root folder and delete a data file (with the password of
// operator "101").
#include <QString>
#include <QSet>
#include <QStringList>
#include <QTreeView>

#include <functional>

#include "app/kvaccountset.h"
#include "app/kvoperator.h"
#include "ui/kvdlg.h"

class CKvEdit;
class QComboBox;
class QStandardItem;
class QStandardItemModel;

// The folders and year files below the root; only branches that lead to a
// year file are shown. Beside the root, the office's servers, each with the
// years it holds.
class CBookDirTree : public QTreeView {
  Q_OBJECT
 public:
  // Image index of an item (0 root, 1 folder, 2 open folder, 3 year file,
  // 4 server).
  static constexpr int kImageRole = Qt::UserRole + 1;
  static constexpr int kServerImage = 4;

  explicit CBookDirTree(QWidget* parent = nullptr);

  // Four digits, ".", the extension (ignoring case).
  static bool IsYearFileName(const QString& strName, const QString& strExt);

  void SetExtension(const QString& strExt) { m_strExt = strExt; }
  // Rebuilds the tree from the root folder and selects the item along the
  // selection path.
  void Refill();
  // The path of the selected item; true only for an existing file.
  bool GetSelectedFilePath(QString& strPath) const;
  // The path an item stands for, rebuilt from the texts along its branch.
  QString ItemPath(const QModelIndex& index) const;
  bool IsYearItem(const QModelIndex& index) const;
  // A server's item, and the server an item stands on ("" for the folders).
  bool IsServerItem(const QModelIndex& index) const;
  QString ItemServer(const QModelIndex& index) const;
  QStandardItemModel* GetModel() const { return m_pModel; }

  // Whether a tree command may run (open and delete need a year item; cut,
  // copy and paste never; anything only inside a dialog).
  bool IsCommandAllowed(int nId) const;
  // Runs a command the dialog answers (new, open, delete, search).
  std::function<void(int)> m_onCommand;

  QStringList m_selectionPath;
  QString m_strRoot;
  // The servers listed beside the root (locators without a year), and those
  // of them that could not be reached since the last 刷新.
  QStringList m_servers;
  QSet<QString> m_unreachable;

 signals:
  // The selection moved (also after a refill).
  void selectionMoved();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool FillFolder(QStandardItem* parent, const QString& strFolder);
  // The years of a server under its item; a server that cannot be reached
  // says why in its own words and stays without years.
  void FillServer(QStandardItem* item, const QString& server);
  void RunCommand(int nId);
  void SetImage(QStandardItem* item, int nImage);

  QString m_strExt;
  QStandardItemModel* m_pModel;
  bool m_bFilling = false;
};

class CKvOpenDataDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvOpenDataDlg(const QString& strOpno, const QString& strPath, const QString& strRoot,
                 QWidget* parent = nullptr);

  // The operator logged in before (set by the caller before DoModal).
  CKvOperatorRec m_prevOperator;

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // Log in: the file, the operator, the password and the version stamp.
  bool CheckAndApply() override;

  // After IDOK: the chosen file and operator, and the root folder.
  CKvAccountSet* GetAccountSet() { return &m_accountSet; }
  QString GetRoot() const { return m_strRoot; }

  // The tree's selection path for a file below the root.
  static QStringList BuildSelectionPath(const QString& strPath, const QString& strRoot, const QString& strExt);

  // Handlers, callable from tests.
  void OnTreeSelectionChanged();
  void OnOperatorCloseUp();
  void OnRootFolder();
  // Makes `strFolder` the root when needed and selects the year's file.
  void SelectDataFile(const QString& strFolder, const QString& strYear);
  void OnNewYearFile();
  // Deletion of the selected data file; true when it was deleted.
  bool OnDeleteFile();
  // A new root folder chosen (button 1303 after its folder dialog).
  void ChangeRoot(const QString& strFolder);
  // Adds a server (its own dialog), kept in the settings and listed.
  void OnAddServer();
  // Lists `server` (a locator without a year) in the tree and the settings
  // and selects it.
  void AddServer(const QString& server);
  // Takes the selected server off the list (its years stay on it); true
  // when it was taken off.
  bool OnRemoveServer();

  CBookDirTree* GetTree() const { return m_pTree; }
  QComboBox* GetOperatorList() const { return m_pOperators; }
  CKvEdit* GetPasswordEdit() const { return m_pPassword; }

 protected:
  // The new-year-file dialog on a folder; gives the folder and year of the
  // file it created (empty when none). Tests answer it here.
  virtual void RunNewYearDialog(const QString& strFolder, QString* pFolder, QString* pYear);
  // The add-server dialog; the server's locator, "" when cancelled.
  virtual QString RunServerDialog();

 private:
  QString Extension() const;
  void SetRoot(const QString& strRoot);
  // Lists a server in the tree (not in the settings) when it is not listed.
  void ShowServer(const QString& server);
  QString SelectedOperatorNo() const;

  CKvEdit* m_pPassword;
  QComboBox* m_pOperators;
  CBookDirTree* m_pTree;
  QString m_strOpno;
  QString m_strRoot;
  QString m_strPassword;
  CKvAccountSet m_accountSet;
};

// The version stamp of a yearly data file (SysCsTab rows 9133/1 and 9133/2).
struct KvVersionStamp {
  int marker = -1;  // the format marker; -1 when the row is missing
  int major = -1;
  int minor = -1;
  QString product;  // the product text of row 2; "" when missing
};
KvVersionStamp KvReadVersionStamp(CKvDatabase* pDb);
// Writes the program's stamp: row 1 "<version, 4 wide><revision>" with
// marker "0"; row 2 "（<product name><version tag>版）" unless it holds that
// text already (case ignored).
void KvWriteVersionStamp(CKvDatabase* pDb, int nVersion, int nRevision, const QString& strProductText);
// > 0 when the file is newer than the program, < 0 when older (a missing
// stamp is older), 0 when the same.
int KvCompareVersion(const KvVersionStamp& stamp, int nVersion, int nRevision);
// The log-in's refusal of a file a newer program wrote ("这是高版本软件…
// 不能打开！"); "" when the file is of this version or older. A restore
// refuses such an archive in the same words.
QString KvNewerVersionRefusal(const KvVersionStamp& stamp, int nVersion, int nRevision);

// Checks the password of operator "101" of a data file: 0 when it matches;
// otherwise the reason has been shown (1 the file did not open, 2 no
// operator "101", 3 wrong password).
int KvCheckAdminPassword(const QString& strPath, const QString& strTyped, const QString& strExt);
// Asks for the password of operator "101"; false when cancelled.
bool KvAskAdminPassword(QWidget* parent, QString* pTyped);

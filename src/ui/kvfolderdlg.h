#pragma once
// CKvFolderDlg: choose or type a folder. A tree of the folders (the user's
// home folder and the file system's root, listed as they are opened) sits
// beside an edit field; the field shows the highlighted folder: the given
// one, opened in the tree, else the first root; selecting or clicking a
// folder puts its path in the field. OK
// refuses an empty path and a path the path checker refuses (such as the
// path of an existing file), offers to create a folder that does not exist
// (with every missing level), and stays open when creating fails.
#include <QString>
#include <QTreeWidget>

#include "ui/kvdlg.h"

class QLineEdit;

class CKvFolderTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CKvFolderTree(QWidget* parent = nullptr);

  // Lists the roots, expands and selects the first one.
  void FillRoot();
  // The folder an item stands for; "" for an item without a path.
  static QString ItemPath(const QTreeWidgetItem* item);
  // Opens the tree down to `path` and selects it; false when the path lies
  // outside the tree or is no folder.
  bool SelectFolder(const QString& path);

 signals:
  // The selection moved to a folder with a path.
  void folderSelected(const QString& path);

 private:
  QTreeWidgetItem* AddFolder(QTreeWidgetItem* parent, const QString& path, const QString& name);
  // Lists the item's sub-folders once; failures leave what was listed.
  void FillChildren(QTreeWidgetItem* item);
  void OnCurrentChanged(QTreeWidgetItem* item);
};

class CKvFolderDlg : public CKvDlg {
  Q_OBJECT
 public:
  explicit CKvFolderDlg(const QString& sFolder, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;
  // The chosen folder (after IDOK).
  QString GetFolder() const { return m_sFolder; }

  QString m_sFolder;

 private:
  QString m_sInitial;
  QLineEdit* m_pEdit;
  CKvFolderTree* m_pTree;
};

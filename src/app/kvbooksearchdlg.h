#pragma once
// Account-set search: finds the folders that hold valid yearly data files,
// in one folder tree or on every disk, and lists the years of a folder.
//
// A file counts when its name is a four-character title with the data-file
// extension and it opens as an account set for operator "101" (which also
// refuses hidden and read-only files and a year that differs from the
// file's own). A folder is listed once, after its first valid file; its
// other files are not opened, its sub-folders are still searched.
//
// "Every disk" is every mounted volume that is writable and a real file
// system: read-only, optical and pseudo file systems (proc, sysfs, tmpfs,
// overlay, ...) are left out. The walk never follows a symbolic link, never
// enters a folder twice (bind mounts), and on every disk keeps each volume
// to itself; searching one tree enters other volumes mounted inside it only
// when they are such disks themselves.
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include "ui/kvdlg.h"

class CKvEdit;
class QLabel;
class QListView;
class QPushButton;
class QStringListModel;

class CKvBookSearch {
 public:
  // Called each time a folder is entered.
  using Progress = std::function<void(const QString& folder)>;

  explicit CKvBookSearch(const QString& strExt) : m_strExt(strExt) {}

  // Searches the tree below `folder`; found folders are appended to Folders().
  void SearchFolder(const QString& folder);
  // Searches every disk (SearchRoots), each on its own.
  void SearchAllDisks();
  const QStringList& Folders() const { return m_folders; }
  void Clear();
  Progress m_progress;

  // The mount points of the volumes "every disk" searches.
  static QStringList SearchRoots();
  // Whether a volume of this file-system type, mounted read-only or not, is
  // one of the disks searched.
  static bool IsSearchedFileSystem(const QByteArray& fsType, bool bReadOnly);
  // The years (titles) of the valid yearly data files in `folder`, sorted.
  static QStringList ListYears(const QString& folder, const QString& strExt);
  // The file of a listed year: folder + "/" + year + "." + extension, with the
  // extension spelt as on disk (the extension is matched without case).
  static QString YearFilePath(const QString& folder, const QString& year, const QString& strExt);
  // Whether `path` opens as a yearly data file for operator "101".
  static bool IsValidYearFile(const QString& path, const QString& strExt);

 private:
  void Walk(const QString& folder, unsigned long long rootDevice, bool bStayOnDevice);

  QString m_strExt;
  QStringList m_folders;
  QSet<std::pair<unsigned long long, unsigned long long>> m_visited;
  QStringList m_roots;  // SearchRoots(), read once per search
};

class CKvBookSearchDlg : public CKvDlg {
  Q_OBJECT
 public:
  // bOpenMode: the dialog serves to open a file (the log-in dialog passes true).
  CKvBookSearchDlg(bool bOpenMode, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // "打开": the selected folder and year make the result path.
  bool CheckAndApply() override;

  // Button "搜索": the location's tree, or every disk when it is empty; then
  // the open data file's folder and year are selected when found.
  void OnSearch();
  // A folder chosen in the folder list: it becomes the location and its
  // years are listed, the latest selected.
  void OnFolderSelected(int row);
  void OnBrowse();
  // One step of the search animation.
  void AnimationStep();

  // After IDOK: folder + "/" + year + "." + extension (as spelt on disk).
  QString GetResultPath() const { return m_strResultPath; }
  QStringList GetFolders() const;
  QStringList GetYears() const;
  int SelectedFolderRow() const;
  QString SelectedYear() const;
  void SelectYear(const QString& year);

  bool m_bOpenMode;
  QString m_strResultPath;
  int m_nFrame = 0;
  int m_nTick = 0;
  QString m_strLocation;  // the search location; after IDOK the folder selected

  CKvEdit* m_pLocation;
  QPushButton* m_pSearch;
  QPushButton* m_pOpen;
  QPushButton* m_pCancel;
  QPushButton* m_pBrowse;
  QListView* m_pFolders;
  QListView* m_pYears;
  QLabel* m_pAnimation;

 private:
  void SetSearching(bool searching);
  QString Extension() const;

  QStringListModel* m_pFolderModel;
  QStringListModel* m_pYearModel;
};

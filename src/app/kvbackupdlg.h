#pragma once
// The backup and restore dialog: backup unloads the open yearly data file into
// an archive beside it and copies that archive to a chosen medium as often as
// wanted; restore searches a folder for archives of this product and year,
// shows what the chosen one holds and restores it into the yearly data file.
#include <QFileDialog>
#include <QStringList>

#include "ui/kvdlg.h"

class CKvDatabase;
class CKvEdit;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// A file window for looking at and managing files; it returns nothing.
class CCommonFileBox : public QFileDialog {
  Q_OBJECT
 public:
  explicit CCommonFileBox(QWidget* parent = nullptr);
  void accept() override {}
};

class CKvBackupDlg : public CKvDlg {
  Q_OBJECT
 public:
  enum { kBackup = 0, kRestore = 1 };
  CKvBackupDlg(int nMode, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckAndApply() override;

  // The steps behind the buttons, callable without showing the dialog.
  bool Unload();
  bool Copy();
  // Takes `folder` as the medium (and remembers it); in restore mode lists
  // the archives below it.
  void ChooseFolder(const QString& folder);
  // Fills the list with the usable archives below the folder; the first is
  // selected and shown. Without one the dialog is as before any was found.
  void ListArchives();
  void ShowSelectedArchive();
  bool RestoreSelected();
  void OnBrowse();
  void OnFileBox();

  static QString DefaultArchiveName(const QString& unitName, int year, const QString& ext);
  // Archives of this product and year below `folder`, depth-first.
  static QStringList FindArchiveCandidates(const QString& folder, const QString& ext);
  // Where a restore keeps the data file it replaces: never a name the archive
  // search lists, never the archive itself.
  static QString SavedCopyPath(const QString& dataFile);

  int m_nMode;
  int m_nState;
  QString m_strArchivePath;
  QString m_strDefaultName;
  QString m_strFolder;
  QString m_strPrompt;

  QPlainTextEdit* m_pPrompt = nullptr;
  CKvEdit* m_pTarget = nullptr;
  QComboBox* m_pArchives = nullptr;
  QLabel* m_pFolder = nullptr;
  QPushButton* m_pOK = nullptr;
  QPushButton* m_pBrowse = nullptr;
  QPushButton* m_pFileBox = nullptr;
  QPushButton* m_pCancel = nullptr;

 private:
  CKvDatabase* Database() const;
  void SetPrompt(const QStringList& lines);
  // Restore mode without an archive to offer: the list empty, OK greyed
  // with its first caption, the first prompt, browse enabled.
  void ShowNoArchive();
  // Tells the user that the selected archive is not usable and takes it off
  // the list; shows the archive selected then, or no archive.
  void DropUnusableSelection();
  // The folder chosen last, else the documents folder.
  QString RememberedFolder() const;
};

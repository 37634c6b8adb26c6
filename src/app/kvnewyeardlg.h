#pragma once
// The dialog "建立新年度数据文件": lists the yearly data files of a folder,
// deletes one on request (with the administrator's password), and creates
// the file of a new year, either with the first rows of a new office (an
// empty folder) or with the base data of the nearest earlier year.
//
// A new file is built under a temporary name in the target folder and gets
// its "<year>.<ext>" name only once every step succeeded, so a failure never
// leaves a half-made year file behind.
#include <QString>
#include <QStringList>

#include "ui/kvdlg.h"

class CKvApp;
class CKvDatabase;
class CKvEdit;
class QListView;
class QPushButton;
class QStringListModel;

class CKvNewYearFileDlg : public CKvDlg {
  Q_OBJECT
 public:
  explicit CKvNewYearFileDlg(QWidget* parent = nullptr);

  // The folder shown at the start (default: the open yearly file's folder).
  void SetFolder(const QString& strFolder) { m_strFolder = strFolder; }

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // Button 1: creates the year; the dialog always stays open.
  bool CheckAndApply() override;

  // Handlers, callable from tests.
  void OnFolderChanged();
  void OnYearChanged();
  void OnBrowse();
  // Creation of the year typed, with its questions and messages; true when
  // the file was created.
  bool CreateYear();
  // Deletion of the selected year; true when the file was deleted.
  bool DeleteSelectedYear();

  // The folder (without a trailing separator) and year of the last file
  // created; empty until a creation succeeds.
  const QString& GetResultFolder() const { return m_strResultFolder; }
  const QString& GetResultYear() const { return m_strResultYear; }
  QStringList GetListedYears() const;
  bool IsCreateEnabled() const;
  CKvEdit* GetFolderEdit() const { return m_pFolder; }
  CKvEdit* GetYearEdit() const { return m_pYear; }
  QListView* GetList() const { return m_pList; }

  // ---- The work, apart from the window ----
  // The years of the usable yearly data files of a folder (four-character
  // titles that open as yearly data files), sorted.
  static QStringList ListYearFiles(const QString& strFolder, const QString& strExt);
  // Four characters, not below "1990", not listed.
  static bool IsCreatable(const QString& strYear, const QStringList& years);
  // The largest listed year below the new one, else the lowest listed year;
  // "" when none is listed.
  static QString ChooseSourceYear(const QString& strYear, const QStringList& years);
  // Completes an absolute folder ("\" taken as "/"): refuses relative paths,
  // the characters * ? " < > | and empty levels ("//"), appends the final
  // "/", creates the missing levels. False: "账套文件夹名无效！".
  static bool CheckFolderText(QString& strFolder);
  // Base data of the new year from the source file: SYSTAB with MM 0, the
  // carried tables, business months moved into the new year, groups 9000
  // and 6 deleted. False when the source has no SYSTAB row; engine errors
  // (a carried table that cannot be copied included) reach the caller.
  static bool CopyYearInfo(CKvApp* app, CKvDatabase* pSrc, CKvDatabase* pDst, const QString& strYear);

 protected:
  // Asks for the password of operator "101"; false when the user cancels.
  virtual bool AskAdminPassword(QString* pTyped);

 private:
  QString FilePath(const QString& strYear) const;

  QString m_strFolder;
  QString m_strYear;
  QString m_strResultFolder;
  QString m_strResultYear;
  CKvEdit* m_pFolder;
  CKvEdit* m_pYear;
  QListView* m_pList;
  QStringListModel* m_pModel;
  QPushButton* m_pCreate;
};

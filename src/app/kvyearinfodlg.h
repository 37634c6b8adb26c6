#pragma once
// The year file information dialog: the open yearly data file and its year,
// the file's descriptive data kept in its SYSTAB row (unit name, legal
// representative, supervisor, identification code), the operation-log switch
// and the automatic backup (automatic or manual, interval, folder).
//
// Nothing is written before OK. OK checks the names, updates SYSTAB and the
// account set's copies, logs the change, applies the log switch (stored in
// the settings database as the absence of row 0/0, or the row with "0") and
// stores the backup settings.
#include <QString>

#include "ui/kvdlg.h"

class CKvAccountSet;
class CKvEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CKvYearInfoDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvYearInfoDlg(CKvAccountSet* pSet, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  bool CheckAndApply() override;

  // Turns the operation log on or off for the run and in the settings
  // database. Switching on starts a new log task; when its log database
  // cannot be opened the user is told and the log stays off (also as
  // stored). True when the log ends up as asked.
  static bool SetLogSwitch(bool bOn);

  // Radio "自动" / "手动": enables the interval and folder controls exactly
  // for automatic backup.
  void OnBackupMode(bool bAutomatic);
  void OnBrowse();

  // The dialog's data (exchanged with the controls).
  QString m_strUnitName;
  QString m_strLegalRep;
  QString m_strSupervisor;
  QString m_strIdCode;
  bool m_bLogOn = true;
  int m_nBakMode = 1;  // 1 automatic, 0 manual
  int m_nBakDays = 1;  // interval code: 0 daily, 1 weekly, 2 monthly
  QString m_strBakPath;

  CKvEdit* m_pUnitName;
  CKvEdit* m_pLegalRep;
  CKvEdit* m_pSupervisor;
  CKvEdit* m_pIdCode;
  QRadioButton* m_pLogOn;
  QRadioButton* m_pLogOff;
  QRadioButton* m_pAuto;
  QRadioButton* m_pManual;
  QComboBox* m_pInterval;
  CKvEdit* m_pBakPath;
  QPushButton* m_pBrowse;

 private:
  CKvAccountSet* m_pSet;
  QLabel* m_pFile;
  QLabel* m_pYear;
};

#pragma once
// CKvAccountSet: one yearly data file together with the operator working on
// it. It validates a candidate file, opens it with the data-file password,
// reads the file's environment row (SYSTAB), loads the operator and the
// operator's permission codes, and keeps the values everybody else reads.
//
// The application owns one for the whole run; dialogs that look into other
// data files make short-lived ones of their own.
#include <QString>

#include "data/kvdatabase.h"

class CKvAccountSet {
 public:
  // Validation and loading codes (the result of ValidatePath, ReadSysTab, ...
  // is 0 whatever the code, see ShowOpenError).
  enum OpenError {
    errFileMissing = -1,
    errEmptyName = -2,
    errIsFolder = -4,
    errReadOnly = -5,
    errSystemFile = -6,
    errHiddenFile = -7,
    errBadYearName = -8,
    errNoEnvironment = -9,
    errYearMismatch = -10,
    errNoOperators = -11,
    errNoSuchOperator = -12,
    errCannotOpen = -13,
    // Another holder keeps the file busy (a commit that outlasts the wait):
    // not damaged, try again.
    errInUse = -14,
  };

  CKvAccountSet();
  virtual ~CKvAccountSet();
  CKvAccountSet(const CKvAccountSet&) = delete;
  CKvAccountSet& operator=(const CKvAccountSet&) = delete;

  // Validates and opens a data file, reads its environment and its operator
  // (strOpno, else the default operator). strExt is the product's extension.
  bool Open(const QString& strPath, const QString& strOpno, bool bShowErrors,
            const QString& strExt);
  // Completes the extension of strPath, tests the file and its name and
  // test-opens it; gives its folder and year. With pProbe the test-open
  // stays open there.
  bool ValidatePath(QString& strPath, QString& strFolder, int* pnYear, bool bShowErrors,
                    CKvDatabase* pProbe = nullptr);
  // Shows the message of a code when bShow; always 0, so callers can return it.
  int ShowOpenError(int nCode, bool bShow);
  // The message text of a code; empty for a code without one.
  QString OpenErrorText(int nCode) const;
  // The environment row (SYSTAB) of a data file as the log-in reads it: the
  // first row (a file may hold more; the others are not read).
  struct CEnvironment {
    long nYear = 0;
    long nMM = 0;
    QString na, kj, an, t1, t13;
  };
  // Reads it from any open data file (false when it has no row). Throws
  // CKvDbException when the table cannot be read.
  static bool ReadEnvironment(CKvDatabase* pDb, CEnvironment* pEnv);
  // The operator (number, name, stored password) a log-in without an
  // operator number takes: the first by number, the administrator "101"
  // only when he is alone. False when the file has none. Throws
  // CKvDbException when OPR cannot be read.
  static bool ReadDefaultOperator(CKvDatabase* pDb, QStringList* pRow);
  // The log-in's test of the environment of a file of the year nYear: its
  // first row, of that year. 0, errNoEnvironment or errYearMismatch; *pEnv
  // gets what was read. Throws CKvDbException when SYSTAB cannot be read.
  static int CheckEnvironment(CKvDatabase* pDb, long nYear, CEnvironment* pEnv);
  // Whether a log-in to the open data file pDb, a file of the year nYear,
  // can go on before an operator is chosen: the environment as
  // CheckEnvironment tests it, and an operator. 0, else errNoEnvironment
  // (no row, or the table unreadable), errYearMismatch or errNoOperators;
  // *pEnv gets what was read. Never throws.
  static int CheckLoginData(CKvDatabase* pDb, long nYear, CEnvironment* pEnv = nullptr);

  // The loading steps never throw: an unreadable table is reported with the
  // code of what is missing (no environment, no operator, no rights).
  bool ReadSysTab(bool bShowErrors);
  bool LoadOperator(bool bShowErrors);
  bool LoadDefaultOperator(bool bShowErrors);
  bool LoadRights();
  // Closes the database; every other field keeps its value.
  void Close();
  // Whether the last Open succeeded (the database's own state tells whether
  // a file is open now).
  bool IsOpen() const { return m_bOpen; }

  CKvDatabase* GetDatabase() { return &m_db; }
  QString GetDataDir() const { return m_strDataDir; }
  QString GetFilePath() const { return m_strPath; }
  QString GetUnitName(bool bReload = false);
  QString GetSupervisor(bool bReload = false);
  QString GetIdCode(bool bReload = false);
  QString GetLegalRep(bool bReload = false);
  QString GetT13(bool bReload = false);
  int GetYear(bool bReload = false);
  long GetMM() const { return m_nMM; }
  QString GetOperatorNo() const { return m_strOpno; }
  QString GetOperatorName() const { return m_strOpName; }
  QString GetOperatorPassword() const { return m_strOpPassword; }
  QString GetRights() const { return m_strRights; }
  QString GetExtension() const { return m_strExt; }
  // The operator as the log shows him: name + "(" + number + ")".
  QString GetOperatorLabel() const;

  void SetSysTabTexts(const QString& na, const QString& kj, const QString& t1, const QString& t13);
  void SetIdCode(const QString& an) { m_strAN = an; }
  void SetOperatorName(const QString& na) { m_strOpName = na; }
  void SetOperatorPassword(const QString& psd) { m_strOpPassword = psd; }
  void SetPathAndOperator(const QString& path, const QString& opno);

  // Root folder of the folder tree shown at log-in, and the two remembered
  // open options (kept and written back; nothing else depends on them).
  QString GetDataRoot() const { return m_strDataRoot; }
  void SetDataRoot(const QString& root) { m_strDataRoot = root; }
  int GetOpenMode() const { return m_nOpenMode; }
  void SetOpenMode(int n) { m_nOpenMode = n; }
  int GetListStyle() const { return m_nListStyle; }
  void SetListStyle(int n) { m_nListStyle = n; }

  // The remembered log-in, under "Software\VaRazid\<product code>\<version key>".
  // Each value read replaces the caller's; true only when all five were read.
  bool ReadLoginSettings(QString& strDataDir, QString& strOpno, const QString& strProductCode,
                         const QString& strVersionKey, QString& strRootDir, int& nOpenMode,
                         int& nListStyle);
  // Writes DataDir, Opno, IsFileDialogOpenMode, ListStyle, RootDir in this
  // order, stopping at the first failure; true when all five were written.
  bool WriteLoginSettings(const QString& strDataDir, const QString& strOpno,
                          const QString& strProductCode, const QString& strVersionKey,
                          const QString& strRootDir, int nOpenMode, int nListStyle);
  // Automatic-backup settings under "Software\RiRove\<product number>\<version key>"
  // of the running application; defaults mode 1, interval code 1 and the
  // folder "备份" in the default data folder.
  void ReadBackupSettings(int* pnMode, int* pnDays, QString* pPath);
  // Deletes the three values, then writes only what differs from the defaults.
  void WriteBackupSettings(int nMode, int nDays, const QString& strPath);
  // The default backup folder: "备份" in the default data folder.
  static QString DefaultBackupFolder();
  // The automatic backup due at the end of a log-in; true when the schedule
  // was started or an archive was made. Its failure never fails the log-in.
  bool RunScheduledBackup();
  // The file name of an automatic backup in `strFolder` for this moment.
  QString ScheduledBackupFile(const QString& strFolder);

  // The refusal of exclusive work (`work`: "恢复数据", "年末转账", ...) on a
  // year another program (another PC) has open.
  static QString WorkAloneRefusal(const QString& work);

  // Whether the file is read-only by the data layer's one rule
  // (IsDataFileReadOnly).
  static bool IsReadOnlyLocation(const QString& strFile);

 private:
  bool RunScheduledBackupSteps();
  bool ReadSysTabRow(bool bShowErrors);
  static QString LoginKeyPath(const QString& strProductCode, const QString& strVersionKey);
  static QString BackupKeyPath();

  CKvDatabase m_db;
  QString m_strDataRoot;
  int m_nOpenMode = 1;
  int m_nListStyle = 0;
  QString m_strDataDir;
  QString m_strPath;
  bool m_bOpen = false;
  QString m_strNA;
  QString m_strKJ;
  int m_nYear = 0;
  long m_nMM = 0;
  QString m_strOpno;
  QString m_strOpName;
  QString m_strAN;
  QString m_strOpPassword;
  QString m_strRights;
  QString m_strExt;
  QString m_strT1;
  QString m_strT13;
  // Why the last test-open of a server year failed, in the server's words.
  QString m_strOpenWhy;
};

#pragma once
// CKvRegKey: the program's per-user "registry": string values under key paths
// such as "Software\VaRazid\Kvwt\A4.6", kept in the program's settings file
// (KvSettings(), util/kvsettings.h). A key path becomes a settings group; "\" and "/" both
// separate its levels. Key paths and value names compare ignoring case, as
// the registry's did, and any character can stand in a value name. Every
// value is a string.
//
// An object is made on the stack for one or a few calls. The operations that
// take a root and a sub-key leave no key held; QueryValue, EnumSubKeyNames and
// EnumValues work on the key held by Open().
#include <QString>
#include <QStringList>

// The roots a key path hangs under. Only the current user's keys exist here.
enum KvRegRoot : int { KVREG_CURRENT_USER = 0 };

// Result codes of the operations that return one (0 = success).
enum : long { KVREG_OK = 0, KVREG_NOT_FOUND = 2, KVREG_NO_KEY = 6, KVREG_WRITE_FAILED = 29 };

class CKvRegKey {
 public:
  CKvRegKey() = default;
  virtual ~CKvRegKey() { Close(); }
  CKvRegKey(const CKvRegKey&) = delete;
  CKvRegKey& operator=(const CKvRegKey&) = delete;

  // The settings file holding every key (KvSettingsFile()).
  static QString RegistryFilePath();
  // The settings group of a key path ("Software\VaRazid" -> "Software/VaRazid").
  static QString GroupOf(const QString& subKey);

  // Holds root\subKey; with bCreate the key is made when missing (it exists
  // in the file once a value is written). False when missing and not created.
  bool Open(KvRegRoot root, const QString& subKey, bool bCreate = false);
  void Close();
  bool IsOpen() const { return m_bHeld; }

  // Reads a value of the held key: KVREG_OK and `value` set; otherwise an
  // error code and `value` unchanged.
  long QueryValue(QString& value, const QString& valueName) const;

  // Reads root\subKey\valueName; false and "" when the key or value is missing.
  static bool GetString(KvRegRoot root, const QString& subKey, const QString& valueName,
                        QString& value);
  // Writes the value, making every missing key of the path; true on success.
  static bool SetString(KvRegRoot root, const QString& subKey, const QString& valueName,
                        const QString& value);
  static bool DeleteValue(KvRegRoot root, const QString& subKey, const QString& valueName);
  // Deletes a key that has no sub-keys; false when it has some or is missing.
  static bool DeleteKey(KvRegRoot root, const QString& subKey);

  // Sub-key names of subKey below the held key.
  long EnumSubKeyNames(QStringList& names, const QString& subKey) const;
  static bool EnumSubKeys(KvRegRoot root, const QString& subKey, QStringList& names);
  // Values (data and names) of subKey below the held key.
  long EnumValues(QStringList& values, QStringList& names, const QString& subKey) const;
  // nSort 1: by name as text; 2: by name read as a whole number; else as stored.
  static bool EnumValuesSorted(KvRegRoot root, const QString& subKey, QStringList& names,
                               QStringList& values, int nSort);
  static bool DeleteAllValues(KvRegRoot root, const QString& subKey);
  // Deletes the key with all its values and sub-keys.
  static bool DeleteKeyTree(KvRegRoot root, const QString& subKey);

 private:
  QString m_strGroup;
  bool m_bHeld = false;
};

// The program's own key paths, built here and nowhere else:
// "Software\VaRazid\<product code>\<version key>" (Software\VaRazid\Kvwt\A4.6:
// the last log-in, tab labels) and "Software\RiRove\<product number>\<version
// key>" (Software\RiRove\22\A4.6: engine check, backup, save-as settings).
QString KvVaRazidKeyPath(const QString& productCode, const QString& versionKey);
QString KvRiRoveKeyPath(int productNumber, const QString& versionKey);

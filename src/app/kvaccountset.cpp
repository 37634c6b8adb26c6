/*
 * Opens one yearly data file, keeps its environment row and operator in memory for the rest of the
 * program, and handles the remembered log-in and the scheduled backup. Opening runs in a fixed
 * order: validate and test-open the path, close the previous file, open the new one, read SYSTAB,
 * then load an operator. Each failing step hands a code to ShowOpenError, whose result of 0
 * becomes the caller's false. The application holds the account set, the log database and the log
 * task in one block made on first demand. The backup relies on what opening left behind: the
 * connection, unit name, year and extension.
 */
#include "app/kvaccountset.h"

#include <QDir>
#include <QFileInfo>

#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvmdbbak.h"
#include "data/syscsrecord.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "framework/kvmessagebox.h"
#include "ui/kvwaitsplash.h"
#include "util/kvdates.h"
#include "util/kvlocation.h"
#include "util/kvnumtext.h"
#include "util/kvpathname.h"
#include "util/kvregkey.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

// ---- The application's yearly data -------------------------------------------

struct CKvApp::YearData {
  // Members are destroyed in reverse order, so the log task goes first, then the log database, and
  // the account set last.
  CKvAccountSet accountSet;
  CKvDatabase logDb;
  CKvLogTask logTask;
};

// The delete stands in this file because YearData is a complete type only here; elsewhere it is
// just a declared name.
void CKvApp::YearDataDeleter::operator()(YearData* p) const { delete p; }

// Creates the block on the first call, so the accessors built on it return usable pointers before
// any file has been opened.
CKvApp::YearData& CKvApp::Year() {
  if (!m_pYearData) m_pYearData.reset(new YearData);
  return *m_pYearData;
}

CKvAccountSet* CKvApp::GetAccountSet() { return &Year().accountSet; }
CKvDatabase* CKvApp::GetYearDatabase() { return Year().accountSet.GetDatabase(); }
// Gives null when there is no application object, so callers must test the result.
CKvDatabase* GetYearDatabase() {
  CKvApp* app = GetKvApp();
  return app ? app->GetYearDatabase() : nullptr;
}
CKvDatabase* CKvApp::GetLogDatabase() { return &Year().logDb; }
CKvLogTask* CKvApp::GetLogTask() { return &Year().logTask; }

// The const getters from here on look at the pointer themselves instead of calling Year(): asking
// for the operator, year or rights before the block exists gives an empty text or 0 and creates
// nothing.
QString CKvApp::GetOperatorNo() const {
  return m_pYearData ? m_pYearData->accountSet.GetOperatorNo() : QString();
}
QString CKvApp::GetOperatorName() const {
  return m_pYearData ? m_pYearData->accountSet.GetOperatorName() : QString();
}
int CKvApp::GetYear() const {
  return m_pYearData ? m_pYearData->accountSet.GetYear() : 0;
}
QString CKvApp::GetPermissionText() const {
  return m_pYearData ? m_pYearData->accountSet.GetRights() : QString();
}

// The log task is ended before the year's database is closed. The block itself is kept, so
// pointers handed out by GetAccountSet stay valid, and the operator and year can still be read
// afterwards.
void CKvApp::CloseYearData() {
  if (!m_pYearData) return;
  CKvLogTask::EndTask(QString());
  m_pYearData->accountSet.Close();
}

// ---- CKvAccountSet ----------------------------------------------------------

CKvAccountSet::CKvAccountSet() { m_strDataRoot = GetDefaultDataFolder() + u'/'; }

CKvAccountSet::~CKvAccountSet() = default;

// The path is worked on in a copy, because ValidatePath completes it in place. Until validation
// succeeds, a file opened earlier stays connected, though IsOpen already answers false.
bool CKvAccountSet::Open(const QString& strPath, const QString& strOpno, bool bShowErrors,
                         const QString& strExt) {
  m_strExt = strExt;
  m_bOpen = false;
  QString path = strPath;
  QString folder;
  int nYear = 0;
  // The test-open's connection is kept until the file is open here, so the
  // key is derived once.
  CKvDatabase probe;
  if (!ValidatePath(path, folder, &nYear, bShowErrors, &probe)) return false;

  // Closing comes after validation, so a wrong choice does not cost the user the file already
  // open.
  Close();
  if (!OpenDataFile(&m_db, path)) return false;
  probe.Close();
  // The loading steps below read these members, so they must be set first: ReadSysTab compares
  // m_nYear with the year in SYSTAB, and LoadOperator searches for m_strOpno.
  m_strDataDir = folder;
  m_nYear = nYear;
  m_strOpno = strOpno;

  // A file that fails here is closed again: whether a file is open tells
  // the log-in a repeated log-in from the first one.
  if (!ReadSysTab(bShowErrors) || (!LoadOperator(bShowErrors) && !LoadDefaultOperator(bShowErrors))) {
    Close();
    return false;
  }

  // The flag and the path are set last, so they describe a file whose environment and operator
  // were both loaded.
  m_bOpen = true;
  m_strPath = path;
  return true;
}

// Both strPath and m_strExt may be changed here, even when a later test refuses the file. Tests
// run from cheap to costly, with the test-open at the end, and the first failure decides the
// message. The year goes to pnYear once everything has passed; until then it holds 0.
bool CKvAccountSet::ValidatePath(QString& strPath, QString& strFolder, int* pnYear,
                                 bool bShowErrors, CKvDatabase* pProbe) {
  if (pnYear) *pnYear = 0;
  if (strPath.isEmpty()) return ShowOpenError(errEmptyName, bShowErrors);

  int nYear = 0;
  if (KvIsServerLocation(strPath)) {
    // A year on a server: its name is the locator's last element; the
    // server says whether it is there and who may write it.
    QString name = KvLocationFileName(strPath);
    if (name.isEmpty()) return ShowOpenError(errEmptyName, bShowErrors);
    // Three cases, with m_strExt "x1": "2024" becomes "2024.x1", "2024." becomes "2024.x1" as
    // well, and "2024.y2" stays as it is while m_strExt becomes "y2".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
      name += u'.' + m_strExt;
    else if (dot == name.size() - 1)
      name += m_strExt;
    else
      m_strExt = name.mid(dot + 1);
    strFolder = KvLocationFolder(strPath);
    strPath = KvLocationJoin(strFolder, name);
    if (!DataFileExists(strPath)) return ShowOpenError(errFileMissing, bShowErrors);
    // The name without its extension has to be a year of 1990 or later: "2024" passes, "1989"
    // gives errBadYearName.
    const QString title = name.left(name.lastIndexOf(u'.'));
    bool ok = false;
    nYear = title.toInt(&ok);
    if (!IsDigitText(title) || !ok || nYear < 1990) return ShowOpenError(errBadYearName, bShowErrors);
  } else {
    // The extension is looked for in the file's name only: folders on this
    // system often hold a "." (~/.local/share/...).
    const qsizetype nameStart = strPath.lastIndexOf(u'/') + 1;
    // The comparison with nameStart also covers a path without a dot, where lastIndexOf gives -1.
    // In "/a/.b/2024" the name starts at 6 and the last dot is at 3, so the dot belongs to the
    // folder and the extension is appended.
    const qsizetype dot = strPath.lastIndexOf(u'.');
    if (dot < nameStart)
      strPath += u'.' + m_strExt;
    else if (dot == strPath.size() - 1)
      strPath += m_strExt;
    else
      m_strExt = strPath.mid(dot + 1);

    const QFileInfo fi(strPath);
    // Existence is tested first, so that a mistyped name is reported as missing and not as one of
    // the later refusals.
    if (!fi.exists()) return ShowOpenError(errFileMissing, bShowErrors);
    const QString name = fi.fileName();
    if (name == u"." || name == u".." || fi.isDir()) return ShowOpenError(errIsFolder, bShowErrors);
    if (IsReadOnlyLocation(strPath)) return ShowOpenError(errReadOnly, bShowErrors);
    // There is no "system" file attribute here: code -6 never arises.
    if (fi.isHidden()) return ShowOpenError(errHiddenFile, bShowErrors);

    // completeBaseName cuts at the last dot only: "2024.old.x1" leaves "2024.old", which is no
    // number and is refused.
    const QString title = fi.completeBaseName();
    bool ok = false;
    nYear = title.toInt(&ok);
    if (!IsDigitText(title) || !ok || nYear < 1990) return ShowOpenError(errBadYearName, bShowErrors);

    strFolder = fi.absolutePath();
    if (strFolder == u"/") strFolder.clear();  // a full path without the trailing separator
  }

  {
    // With a caller's probe the connection stays open for the caller to close; otherwise the local
    // one serves and is closed again below.
    CKvDatabase probe;
    CKvDatabase* pDb = pProbe ? pProbe : &probe;
    bool inUse = false;
    // inUse separates a file that is busy, where trying again helps, from one that cannot be
    // opened.
    if (!OpenDataFile(pDb, strPath, &inUse)) return ShowOpenError(inUse ? errInUse : errCannotOpen, bShowErrors);
    if (!pProbe) probe.Close();
  }
  if (pnYear) *pnYear = nYear;
  return true;
}

// The text for errYearMismatch is built from m_nYear and m_strExt, so m_nYear must already hold
// the year found in the file. For "2023.x1" whose SYSTAB says 2024, the message proposes
// "2024.x1".
QString CKvAccountSet::OpenErrorText(int nCode) const {
  switch (nCode) {
    case errFileMissing: return QStringLiteral("该文件不存在！");
    case errEmptyName: return QStringLiteral("文件名为空！");
    case errIsFolder: return QStringLiteral("晴川宇账务数据文件不能是文件夹！");
    case errReadOnly: return QStringLiteral("晴川宇账务数据文件不能是只读文件！");
    case errSystemFile: return QStringLiteral("晴川宇账务数据文件不能是系统文件！");
    case errHiddenFile: return QStringLiteral("晴川宇账务数据文件不能是隐藏文件！");
    case errBadYearName: return QStringLiteral("文件名不是由有效年度构成！");
    case errNoEnvironment: return QStringLiteral("无环境信息！");
    case errYearMismatch:
      return QStringLiteral("文件名中的年度与实际账务年度不相符！\n") +
             QStringLiteral("文件名应当改为：“%1.%2”").arg(QString::number(m_nYear), m_strExt);
    case errNoOperators: return QStringLiteral("本账套无操作员！");
    case errNoSuchOperator: return QStringLiteral("无此操作员！");
    case errCannotOpen: return QStringLiteral("无法打开此文件！");
    case errInUse: return QStringLiteral("此文件正被其他用户使用，请稍后再试！");
    default: return QString();
  }
}

// The constant 0 lets a bool function report and fail in one statement, "return
// ShowOpenError(...)". A code without a text shows no box but still fails.
int CKvAccountSet::ShowOpenError(int nCode, bool bShow) {
  if (bShow) {
    const QString text = OpenErrorText(nCode);
    if (!text.isEmpty()) KvMessageBox(text, QString(), KVMB_OK);
  }
  return 0;
}

// The loading steps report their failures through their codes and never
// throw: a file whose SYSTAB, OPR or PWR cannot be read (the table missing,
// the file damaged) has no environment, no operators or no rights.

bool CKvAccountSet::ReadSysTab(bool bShowErrors) {
  try {
    return ReadSysTabRow(bShowErrors);
  } catch (const CKvDbException&) {
    return ShowOpenError(errNoEnvironment, bShowErrors);
  }
}

// The environment is read into a local first, so a failure leaves the texts of the last good read
// in place; only m_nYear changes, and only on a mismatch.
bool CKvAccountSet::ReadSysTabRow(bool bShowErrors) {
  CEnvironment env;
  const int code = CheckEnvironment(&m_db, m_nYear, &env);
  if (code == errYearMismatch) {
    // The year of the file wins, so that the message proposes the right name.
    m_nYear = static_cast<int>(env.nYear);
  }
  if (code != 0) return ShowOpenError(code, bShowErrors);
  m_nMM = env.nMM;
  m_strNA = env.na;
  m_strKJ = env.kj;
  m_strAN = env.an;
  m_strT1 = env.t1;
  m_strT13 = env.t13;
  return true;
}

bool CKvAccountSet::ReadEnvironment(CKvDatabase* pDb, CEnvironment* pEnv) {
  // The counts 2 and 5 match the two number names and five text names set below. The Expr names
  // follow the column's position counted from 1000: after PY and MM, the first rtrim is the third
  // column, hence Expr1002.
  KV_Dbset rs(2, 0, 5, pDb);
  rs.m_sLongNames = {QStringLiteral("PY"), QStringLiteral("MM")};
  rs.m_sTextNames = {QStringLiteral("Expr1002"), QStringLiteral("Expr1003"),
                     QStringLiteral("Expr1004"), QStringLiteral("Expr1005"),
                     QStringLiteral("Expr1006")};
  rs.Open(QStringLiteral(
      "SELECT PY,MM,rtrim(NA),rtrim(KJ),rtrim(AN),rtrim(T1),rtrim(T13) FROM SYSTAB"));
  *pEnv = CEnvironment();
  // The result was reset just before this test, so an empty table hands back zeros and empty texts
  // rather than old values.
  if (rs.IsEOF()) return false;
  pEnv->nYear = rs.m_lValues[0];
  pEnv->nMM = rs.m_lValues[1];
  pEnv->na = rs.m_sValues[0];
  pEnv->kj = rs.m_sValues[1];
  pEnv->an = rs.m_sValues[2];
  pEnv->t1 = rs.m_sValues[3];
  pEnv->t13 = rs.m_sValues[4];
  return true;
}

// On a mismatch *pEnv is still filled; ReadSysTabRow takes the file's real year from it.
int CKvAccountSet::CheckEnvironment(CKvDatabase* pDb, long nYear, CEnvironment* pEnv) {
  if (!ReadEnvironment(pDb, pEnv)) return errNoEnvironment;
  return pEnv->nYear == nYear ? 0 : errYearMismatch;
}

bool CKvAccountSet::ReadDefaultOperator(CKvDatabase* pDb, QStringList* pRow) {
  KV_Dbset rs(0, 0, 3, pDb);
  rs.m_sTextNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"),
                     QStringLiteral("Expr1002")};
  rs.Open(QStringLiteral("select trim(opno),trim(na),trim(psd) from opr order by opno"));
  if (rs.IsEOF()) return false;
  *pRow = rs.m_sValues;
  // Rows come sorted by number. With 101, 102 and 105 the result is 102; with 101 alone the second
  // row does not exist and 101 is kept; with 100 and 101 it is 100, as the first row is not the
  // administrator.
  if ((*pRow)[0] == u"101") {
    // The administrator only when he is alone.
    rs.MoveNext();
    if (!rs.IsEOF()) *pRow = rs.m_sValues;
  }
  return true;
}

int CKvAccountSet::CheckLoginData(CKvDatabase* pDb, long nYear, CEnvironment* pEnv) {
  // The log-in's own steps: ReadSysTab, then an operator (LoadOperator
  // falls back on the default operator, so any operator will do).
  CEnvironment env;
  // The code is set before each step to what that step's failure means, so an exception leaves the
  // right one standing: SYSTAB unreadable keeps errNoEnvironment, OPR unreadable keeps
  // errNoOperators.
  int code = errNoEnvironment;
  try {
    code = CheckEnvironment(pDb, nYear, &env);
    if (code == 0) {
      // A table that cannot be read from here on: no operator.
      code = errNoOperators;
      QStringList row;
      if (ReadDefaultOperator(pDb, &row)) code = 0;
    }
  } catch (const CKvDbException&) {
    // The table that could not be read holds what is missing.
  }
  // Copied on failure too, so a caller can show the year found in a file that was refused.
  if (pEnv) *pEnv = env;
  return code;
}

// An empty number fails without a message, which lets Open pass quietly to the default operator. A
// number that is not in OPR shows its message first, and Open then still tries the default.
bool CKvAccountSet::LoadOperator(bool bShowErrors) {
  if (m_strOpno.isEmpty()) return false;
  try {
    KV_Dbset rs(0, 0, 2, &m_db);
    rs.m_sTextNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001")};
    rs.Open(QStringLiteral("SELECT RTrim(NA),RTrim(PSD) FROM OPR WHERE OPNO=?"), {m_strOpno});
    if (rs.IsEOF()) return ShowOpenError(errNoSuchOperator, bShowErrors);
    m_strOpName = rs.m_sValues[0].trimmed();
    m_strOpPassword = rs.m_sValues[1].trimmed();
    return true;
  } catch (const CKvDbException&) {
    return ShowOpenError(errNoSuchOperator, bShowErrors);
  }
}

// The operator fields are emptied first, so a failure cannot leave the previous operator's name or
// password beside the new file.
bool CKvAccountSet::LoadDefaultOperator(bool bShowErrors) {
  m_strOpno.clear();
  m_strOpName.clear();
  m_strOpPassword.clear();
  QStringList row;
  try {
    if (!ReadDefaultOperator(&m_db, &row)) return ShowOpenError(errNoOperators, bShowErrors);
  } catch (const CKvDbException&) {
    return ShowOpenError(errNoOperators, bShowErrors);
  }
  m_strOpno = row[0];
  m_strOpName = row[1];
  m_strOpPassword = row[2];
  return true;
}

// Works for the operator in m_strOpno, so an operator must be loaded first; Open does not call
// this. The codes are joined with a space after each one: rows "A1" and "B2" give "A1 B2 ". False
// means that PWR has no row for the operator, that it could not be read, or that no database is
// open.
bool CKvAccountSet::LoadRights() {
  m_strRights.clear();
  if (!m_db.IsOpen()) return false;
  // Collected in a local, so an exception halfway through the rows leaves m_strRights empty.
  QString rights;
  try {
    KV_Dbset rs(0, 0, 1, &m_db);
    rs.m_sTextNames = {QStringLiteral("Expr1000")};
    rs.Open(QStringLiteral("SELECT Trim(PWR) FROM PWR WHERE OPNO=?"), {m_strOpno});
    for (; !rs.IsEOF(); rs.MoveNext()) rights += rs.m_sValues[0] + u' ';
  } catch (const CKvDbException&) {
    return false;  // no rights rather than some of them
  }
  m_strRights = rights;
  return !m_strRights.isEmpty();
}

void CKvAccountSet::Close() {
  if (m_db.IsOpen()) m_db.Close();
}

// With bReload the row is read again without messages; if that fails, the text from the last good
// read is returned. The getters below work the same way.
QString CKvAccountSet::GetUnitName(bool bReload) {
  if (bReload) ReadSysTab(false);
  return m_strNA;
}
QString CKvAccountSet::GetSupervisor(bool bReload) {
  if (bReload) ReadSysTab(false);
  return m_strKJ;
}
QString CKvAccountSet::GetIdCode(bool bReload) {
  if (bReload) ReadSysTab(false);
  return m_strAN;
}
QString CKvAccountSet::GetLegalRep(bool bReload) {
  if (bReload) ReadSysTab(false);
  return m_strT1;
}
QString CKvAccountSet::GetT13(bool bReload) {
  if (bReload) ReadSysTab(false);
  return m_strT13;
}
// A reload can change the year itself: when SYSTAB holds another year than m_nYear, ReadSysTabRow
// takes over the year of the file.
int CKvAccountSet::GetYear(bool bReload) {
  if (bReload) ReadSysTab(false);
  return m_nYear;
}

QString CKvAccountSet::GetOperatorLabel() const {
  return m_strOpName + u'(' + m_strOpno + u')';
}

// Changes the values in memory only; SYSTAB is not written here.
void CKvAccountSet::SetSysTabTexts(const QString& na, const QString& kj, const QString& t1,
                                   const QString& t13) {
  m_strNA = na;
  m_strKJ = kj;
  m_strT1 = t1;
  m_strT13 = t13;
}

// Records the two values without opening a file or loading the operator's name and password.
void CKvAccountSet::SetPathAndOperator(const QString& path, const QString& opno) {
  m_strPath = path;
  m_strOpno = opno;
}

bool CKvAccountSet::IsReadOnlyLocation(const QString& strFile) { return IsDataFileReadOnly(strFile); }

// ---- Remembered log-in and backup settings -----------------------------------

QString CKvAccountSet::LoginKeyPath(const QString& strProductCode, const QString& strVersionKey) {
  return KvVaRazidKeyPath(strProductCode, strVersionKey);
}

// An empty result means there is no application object; reading the settings then yields the
// defaults, and writing does nothing.
QString CKvAccountSet::BackupKeyPath() {
  const CKvApp* app = GetKvApp();
  if (!app) return QString();
  return app->RiRoveKeyPath();
}

bool CKvAccountSet::ReadLoginSettings(QString& strDataDir, QString& strOpno,
                                      const QString& strProductCode, const QString& strVersionKey,
                                      QString& strRootDir, int& nOpenMode, int& nListStyle) {
  CKvRegKey key;
  if (!key.Open(KVREG_CURRENT_USER, LoginKeyPath(strProductCode, strVersionKey))) return false;
  bool all = true;
  // A value that cannot be read leaves the caller's variable untouched and the remaining ones are
  // still tried, so callers should fill in their defaults beforehand.
  auto read = [&](const char* name, auto&& apply) {
    QString value;
    if (key.QueryValue(value, QString::fromLatin1(name)) == KVREG_OK)
      apply(value);
    else
      all = false;
  };
  read("DataDir", [&](const QString& v) { strDataDir = v; });
  read("Opno", [&](const QString& v) { strOpno = v; });
  read("RootDir", [&](const QString& v) { strRootDir = v; });
  read("IsFileDialogOpenMode",
       [&](const QString& v) { nOpenMode = kvnum::ScanIntInRange(v); });
  read("ListStyle", [&](const QString& v) { nListStyle = kvnum::ScanIntInRange(v); });
  return all;
}

bool CKvAccountSet::WriteLoginSettings(const QString& strDataDir, const QString& strOpno,
                                       const QString& strProductCode,
                                       const QString& strVersionKey, const QString& strRootDir,
                                       int nOpenMode, int nListStyle) {
  const QString key = LoginKeyPath(strProductCode, strVersionKey);
  const std::pair<const char*, QString> values[] = {
      {"DataDir", strDataDir},
      {"Opno", strOpno},
      {"IsFileDialogOpenMode", QString::number(nOpenMode)},
      {"ListStyle", QString::number(nListStyle)},
      {"RootDir", strRootDir},
  };
  // Values written before a failure stay written, so a false result can leave a mix of new and old
  // settings.
  for (const auto& [name, value] : values)
    if (!CKvRegKey::SetString(KVREG_CURRENT_USER, key, QString::fromLatin1(name), value))
      return false;
  return true;
}

QString CKvAccountSet::DefaultBackupFolder() {
  return GetDefaultDataFolder() + QStringLiteral("/备份");
}

// Each setting falls back on its own default, so a partly filled key is fine. Any of the three
// pointers may be null.
void CKvAccountSet::ReadBackupSettings(int* pnMode, int* pnDays, QString* pPath) {
  int nMode = 1, nDays = 1;
  QString path;
  const QString key = BackupKeyPath();
  if (!key.isEmpty()) {
    QString value;
    if (CKvRegKey::GetString(KVREG_CURRENT_USER, key, QStringLiteral("BakMode"), value))
      nMode = TextToInt(value, 0);
    if (CKvRegKey::GetString(KVREG_CURRENT_USER, key, QStringLiteral("BakTime"), value))
      nDays = TextToInt(value, 0);
    if (CKvRegKey::GetString(KVREG_CURRENT_USER, key, QStringLiteral("BakPath"), value))
      path = value;
  }
  // Trimmed before the test for emptiness, so a path of blanks also selects the default folder.
  path = TrimChars(path, QStringLiteral(" \n\t\r\n"));
  if (path.isEmpty()) path = DefaultBackupFolder();
  if (pnMode) *pnMode = nMode;
  if (pnDays) *pnDays = nDays;
  if (pPath) *pPath = path;
}

void CKvAccountSet::WriteBackupSettings(int nMode, int nDays, const QString& strPath) {
  const QString key = BackupKeyPath();
  if (key.isEmpty()) return;
  // All three are removed first because a default is stored as an absent value; without this,
  // going back to a default would leave the old setting in force. Mode 0, code 2 and the default
  // folder leave BakMode "0" and BakTime "2" and no BakPath.
  for (const char* name : {"BakMode", "BakTime", "BakPath"})
    CKvRegKey::DeleteValue(KVREG_CURRENT_USER, key, QString::fromLatin1(name));
  // Modes other than 0 are not stored, so they read back as 1.
  if (nMode == 0) CKvRegKey::SetString(KVREG_CURRENT_USER, key, QStringLiteral("BakMode"), "0");
  if (nDays != 1)
    CKvRegKey::SetString(KVREG_CURRENT_USER, key, QStringLiteral("BakTime"),
                         QString::number(nDays));
  // Trailing separators are dropped before comparing, so the default folder typed with a final "/"
  // still counts as the default.
  const QString path = StripTrailingChars(strPath, QStringLiteral("/\\"));
  // Paths compare exactly: on Linux a folder that differs in case is another folder.
  if (path != DefaultBackupFolder())
    CKvRegKey::SetString(KVREG_CURRENT_USER, key, QStringLiteral("BakPath"), path);
}

// ---- Automatic backup ---------------------------------------------------------------

namespace {

// Stops at one character, so the root "/" is kept; "/bak//" becomes "/bak".
QString WithoutTrailingSeparators(QString path) {
  while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
  return path;
}

}  // namespace

// For unit "X", year 2024 and extension "x1", a backup on 5 March 2024 at 14:07:09 is named
// "X20240305140709_2024_x1.bak". The seconds keep backups made at different moments apart.
QString CKvAccountSet::ScheduledBackupFile(const QString& strFolder) {
  return QStringLiteral("%1/%2%3_%4_%5.bak")
      .arg(WithoutTrailingSeparators(strFolder), MakeFileNameSafe(GetUnitName()),
           FormatNow(QStringLiteral("%Y%m%d%H%M%S")))
      .arg(GetYear())
      .arg(m_strExt);
}

// Turns a database exception into the failure message and false, so the caller sees no exception
// from an unreadable or unwritable record. False also stands for a backup that is switched off or
// not yet due.
bool CKvAccountSet::RunScheduledBackup() {
  try {
    return RunScheduledBackupSteps();
  } catch (const CKvDbException&) {
    KvMessageBox(QStringLiteral("按例执行备份失败！"), QString(), KVMB_ICONERROR);
    return false;
  }
}

bool CKvAccountSet::RunScheduledBackupSteps() {
  int nMode = 1, nCode = 1;
  QString folder;
  // What the settings call days arrives here as an interval code, not as a number of days.
  ReadBackupSettings(&nMode, &nCode, &folder);
  if (nMode == 0) return false;

  // The date of the last backup is kept in the data file itself, so the schedule follows the file
  // and not the PC.
  CSysCsRecord rec(&m_db);
  const QString last = rec.GetValue(0, 1).trimmed();
  const QString today = FormatNow(QStringLiteral("%Y%m%d"));
  static const QString kName = QStringLiteral("最近一次数据备份时间");
  // Without a valid eight-character date this is the first run: today is stored as the starting
  // point and no archive is made yet.
  if (last.size() != 8) {
    rec.Store(0, 1, kName, today);
    return true;
  }
  const int days = GetDateDiff(last, today, false);
  // Codes 0, 1 and 2 wait for 1, 7 and 30 days; any other code makes a backup due each time. With
  // code 1 and a last backup on 20240301, 20240307 is 6 days later and not due, 20240308 is.
  const bool due = nCode == 0 ? days >= 1 : nCode == 1 ? days >= 7 : nCode == 2 ? days >= 30 : true;
  if (!due) return false;

  CKvPathName().CreateFolderPath(folder);
  CKvWaitSplash splash;
  const QString file = ScheduledBackupFile(folder);
  CKvMDBBak bak(&m_db);
  if (bak.Backup(file)) {
    KvMessageBox(QStringLiteral("按例执行备份成功，备件：\n%1").arg(file), QString(),
                 KVMB_ICONINFORMATION);
    // The date moves on only after a successful backup, so a failed one is still due at the next
    // call.
    rec.Store(0, 1, kName, today);
    return true;
  }
  KvMessageBox(QStringLiteral("按例执行备份失败！"), QString(), KVMB_ICONERROR);
  return false;
}

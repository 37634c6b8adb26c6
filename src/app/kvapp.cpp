#include "app/kvapp.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPixmap>
#include <QProcess>

#include <utility>

#include "app/kvappformulahost.h"  // Formula language
#include "app/kvlogtask.h"
#include "data/kvdbhelpers.h"
#include "ui/kvwndposstore.h"
#include "data/syscsrecord.h"
#include "framework/kvmessagebox.h"
#include "res/kvresources.h"
#include "ui/kvdlg.h"
#include "ui/kvfonts.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvstyle.h"
#include "ui/kvwaitsplash.h"
#include "util/kvclock.h"
#include "util/kvpathname.h"
#include "util/kvregkey.h"
#include "util/numbertext.h"
#include "util/kvnumtext.h"

namespace {

CKvApp*& CurrentApp() {
  static CKvApp* app = nullptr;
  return app;
}

// Switches the framework understands; each one asks for a shell command the
// program does not carry out.
bool IsShellCommandSwitch(const QString& arg) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return false;
  const QString name = arg.mid(1).toLower();
  return name == QStringLiteral("p") || name == QStringLiteral("pt") || name == QStringLiteral("dde") ||
         name == QStringLiteral("unregister") || name == QStringLiteral("unregserver");
}

const char* const kUpdaterName = "QjrUp.exe";

}  // namespace

// ---- Construction -------------------------------------------------------------

CKvApp::CKvApp() : m_pWndPos(std::make_unique<CKvWndPosStore>()) {
  CurrentApp() = this;
  KvSetAppCmdTarget(this);
  // Formula language: the calculator reaches the yearly data file and the modules here.
  KvInstallAppFormulaHost();
  // Printing: every print sets its paper up through the application object.
  KvSetPreparePaperHook([this](PAPER_SPEC* pSpec, QPrinter* pDC) { return PreparePrinterPaper(pSpec, pDC); });
  // Log-in commands
  MapLoginCommands();
  // System menu commands
  MapSystemCommands();
}

CKvApp::~CKvApp() {
  if (m_pMainFrame) delete m_pMainFrame.data();
  qDeleteAll(m_dataTypes);
  m_dataTypes.clear();
  if (KvGetAppCmdTarget() == this) KvSetAppCmdTarget(nullptr);
  if (CKvPosDlg::GetWndPosStore() == m_pWndPos.get()) CKvPosDlg::SetWndPosStore(nullptr);
  if (CurrentApp() == this) CurrentApp() = nullptr;
  // Printing
  KvSetPreparePaperHook({});
}

CKvApp* GetKvApp() { return CurrentApp(); }

// ---- Start-up -----------------------------------------------------------------

bool CKvApp::InitInstance(const QStringList& args) {
  KvSetFontSubstitutions();
  // Every window shows which field has the keyboard (ui/kvstyle.h).
  KvSetApplicationStyle();

  auto splash = std::make_unique<CKvSplashDlg>();
  // The identity comes first so that even a message about the settings
  // database is titled with the product's name; every window without a
  // picture of its own (dialogs, document windows) shows the program's.
  InitProductIdentity();
  KvSetMessageBoxCaption(m_strProductName);
  QApplication::setWindowIcon(KvLoadIcon(IDR_MAINFRAME));
  splash->show();
  if (!OpenSettingsDatabase()) return false;

  // The tag is built first, from the suffix the identity left in the key field.
  const QString suffix = m_strVersionKey;
  m_strVersionTag =
      QStringLiteral("%1%2.%3%4").arg(GetVersionPrefix(), GetVersionText()).arg(GetDataRevision()).arg(suffix);
  m_strVersionKey = GetVersionPrefix() + GetVersionText() + suffix;

  CreateDataTypes();

  auto* frame = new CKvMainFrm;
  m_pMainFrame = frame;
  if (!frame->LoadFrame(IDR_MAINFRAME, this)) return false;
  CKvWndPosStore::SetMainWindow(frame);

  RegisterDataFileType();

  if (!ParseCommandLine(args, &m_strCmdFile)) return false;

  frame->showMaximized();
  frame->update();
  splash.reset();

  QDir::setCurrent(QFileInfo(GetExePath()).absolutePath());
  StartUpdater();

  if (!CheckDatabaseEngine()) return false;
  if (!OpenDataFile(m_strCmdFile)) return false;
  SelectLastModuleTab();
  return true;
}

int CKvApp::ExitInstance() {
  // The main window goes first, as it does when the user closes it: what it
  // remembers on the way out is then saved below.
  if (m_pMainFrame) delete m_pMainFrame.data();
  try {
    m_pWndPos->Save(&m_settingsDb);
  } catch (const CKvDbException&) {
    // The positions are a convenience; shutdown goes on without them.
  }
  CloseYearData();
  return 0;
}

namespace {

// Opens the settings file, or creates it where there is none; false (and
// closed) when it cannot be used.
bool OpenOrCreateSettings(CKvDatabase* pDb, const QString& path) {
  bool ok = ::OpenDataFile(pDb, path) || (!QFileInfo::exists(path) && CreateDataFile(pDb, path));
  if (ok) {
    // A new file gets its table here; a file left without it (its creation
    // broke off) gets it now instead of failing every read below.
    try {
      CreateSysCsTable(pDb);
    } catch (const CKvDbException&) {
      ok = false;
    }
  }
  if (!ok) pDb->Close();
  return ok;
}

}  // namespace

bool CKvApp::OpenSettingsDatabase() {
  const QString path = SettingsDatabasePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  bool ok = OpenOrCreateSettings(&m_settingsDb, path);
  if (!ok && QFileInfo::exists(path)) {
    // A damaged settings file would stop every start (it belongs to the user,
    // so reinstalling never replaces it): it is kept aside under a new name
    // and the program starts with fresh settings.
    const QString aside =
        path + QStringLiteral(".损坏-") + KvClock::Now().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (QFile::rename(path, aside) && OpenOrCreateSettings(&m_settingsDb, path)) {
      ok = true;
      KvMessageBox(QStringLiteral("设置文件“%1”已损坏，已改名为“%2”保留；程序以新的设置启动。").arg(path, aside),
                   QString(), KVMB_ICONWARNING);
    }
  }
  if (!ok) {
    KvMessageBox(QStringLiteral("无法使用数据库，请重新安装软件！"), QString(), KVMB_ICONERROR);
    return false;
  }

  m_pWndPos->Load(&m_settingsDb);
  CKvPosDlg::SetWndPosStore(m_pWndPos.get());  // dialogs remember their places here

  CSysCsRecord rec(&m_settingsDb);
  m_bLog = rec.GetValue(0, 0) != QStringLiteral("0");
  CSysCsRecord row;
  if (rec.Select(9142, 1, &row) == 1) m_nUpdateCheck = TextToInt(row.CsVal, 0);
  return true;
}

QString CKvApp::SettingsDatabasePath() { return GetUserConfigFolder() + QStringLiteral("/qcfee.PST"); }

QString CKvApp::EngineTestDatabasePath() { return GetUserDataFolder() + QStringLiteral("/DaoJet.MDB"); }

QString CKvApp::GetExePath() const {
  return m_strExePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_strExePath;
}

void CKvApp::InitProductIdentity() {
  m_nProductNumber = 10;
  m_strVersionKey = QStringLiteral("4.5");
  m_strDataFileExt = QStringLiteral("vjd");
  m_strDataFileType = QStringLiteral("晴川宇财务数据文件");
  m_strProductCode = QStringLiteral("Kvjx");
  m_strProductName = QStringLiteral("晴川宇财务软件");
  m_strModuleCode = QStringLiteral("VJ");
}

void CKvApp::CreateDataTypes() {}

void CKvApp::OnTemplateBoxCreated(QWidget*) {}

QString CKvApp::GetTitle() const { return m_strProductName + '(' + m_strVersionKey + ')'; }

bool CKvApp::RegisterDataFileType() {
  // The desktop entry shows the program's own picture.
  const QPixmap picture = KvLoadIcon(IDR_MAINFRAME).pixmap(QSize(32, 32));
  if (!picture.isNull()) {
    QByteArray png;
    QBuffer buffer(&png);
    if (buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG")) RegisterAppIcon(png, picture.width());
  }
  return RegisterFileType(m_strDataFileExt, m_strDataFileType, GetExePath(), QString(), QString());
}

bool CKvApp::ParseCommandLine(const QStringList& args, QString* pFile) {
  QString file;
  for (const QString& arg : args) {
    if (IsShellCommandSwitch(arg)) return false;
    if (file.isEmpty() && !arg.isEmpty()) file = arg;
  }
  // The start-up changes the current folder before the file is opened.
  if (!file.isEmpty()) file = QFileInfo(file).absoluteFilePath();
  if (pFile) *pFile = file;
  return true;
}

QString CKvApp::UpdaterParameterText() const {
  const QString programFolder = QFileInfo(GetExePath()).absolutePath();
  return QStringLiteral("\n%1\n%2\n%3\n%4\n%5\n%6\n%7\n%8")
      .arg(programFolder, m_strProductCode, m_strProductName, GetVersionPrefix(), GetVersionText(),
           m_strVersionKey)
      .arg(GetDataRevision())
      .arg(m_nUpdateCheck);
}

bool CKvApp::StartUpdater() {
  const QString above = GetParentFolder(QFileInfo(GetExePath()).absolutePath());
  if (above.isEmpty()) return false;
  const QString updater = QDir(above).filePath(QString::fromLatin1(kUpdaterName));
  if (!QFileInfo(updater).isFile()) return false;
  return QProcess::startDetached(updater, {UpdaterParameterText()}, above);
}

QString CKvApp::RiRoveKeyPath() const {
  return KvRiRoveKeyPath(m_nProductNumber, m_strVersionKey);
}

bool CKvApp::CheckDatabaseEngine() {
  QString source = GetParentFolder(QFileInfo(GetExePath()).absolutePath());
  while (source.size() > 1 && (source.endsWith('/') || source.endsWith('\\'))) source.chop(1);
  if (source.isEmpty() || !QFileInfo(source).isDir()) return true;

  const QString key = RiRoveKeyPath();
  const QString valueName = QStringLiteral("DaoJet");
  QString value;
  const bool hasValue = CKvRegKey::GetString(KVREG_CURRENT_USER, key, valueName, value);
  if (hasValue && value != QStringLiteral("1")) {
    // The engine is linked into the program: there are no engine files to
    // put back. Mark it repaired and test it again at the next start.
    CKvRegKey::SetString(KVREG_CURRENT_USER, key, valueName, QStringLiteral("1"));
    return true;
  }

  const QString path = EngineTestDatabasePath();
  bool ok = false;
  {
    CKvDatabase db;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (QFileInfo::exists(path)) {
      ok = ::OpenDataFile(&db, path);
      // A test database left keyed with a password no longer in the list
      // says nothing about the engine: make it again.
      if (!ok && DeleteDataFile(path)) ok = CreateDataFile(&db, path);
    } else {
      ok = CreateDataFile(&db, path);
    }
    if (ok) {
      try {
        (void)db.TableNames();
      } catch (const CKvDbException&) {
        ok = false;
      }
    }
    db.Close();
  }
  if (!ok) {
    CKvRegKey::SetString(KVREG_CURRENT_USER, key, valueName, QStringLiteral("0"));
    KvMessageBox(QStringLiteral("Access数据库引擎无法正常工作，请重新启动软件，系统会为您自动配置！"), QString(),
                 KVMB_ICONERROR);
    return false;
  }
  if (!hasValue) CKvRegKey::SetString(KVREG_CURRENT_USER, key, valueName, QStringLiteral("1"));
  return true;
}

void CKvApp::SelectLastModuleTab() {
  CKvTemplateBox* box = m_pMainFrame ? m_pMainFrame->GetTemplateBox() : nullptr;
  if (!box || box->GetTabCount() == 0) return;
  CSysCsRecord row;
  int index = 0;
  if (CSysCsRecord(&m_settingsDb).Select(1201, -2, &row) == 1) {
    index = kvnum::ScanIntInRange(row.CsVal);
    if (index < 0 || index >= box->GetTabCount()) index = 0;
    box->SelectModule(0);
  }
  box->SelectModule(index);
  // The keyboard starts in the module's pane: Enter opens its entries.
  if (CKvDataType* active = GetActiveDataType())
    if (QWidget* pane = active->GetPane()) pane->setFocus(Qt::TabFocusReason);
}

// ---- Operator and windows -----------------------------------------------------

bool CKvApp::HasRight(const QString& strCode) const { return GetPermissionText().contains(strCode); }

QWidget* CKvApp::GetMainWindow() const { return m_pMainFrame.data(); }

bool CKvApp::IsDocumentWindowOpen() const { return m_pMainFrame && m_pMainFrame->HasActiveDocument(); }

bool CKvApp::IsTemplateBoxVisible() const {
  return m_pMainFrame && m_pMainFrame->GetTemplateBox() && m_pMainFrame->GetTemplateBox()->isVisible();
}

void CKvApp::ShowTemplateBox(bool bShow) {
  if (!m_pMainFrame || !m_pMainFrame->GetTemplateBox()) return;
  m_pMainFrame->GetTemplateBox()->setVisible(bShow);
}

// ---- Modules and broadcasts ---------------------------------------------------

void CKvApp::AddDataType(CKvDataType* pType, CKvDocTemplateBase* pTemplate) {
  if (!pType || m_dataTypes.contains(pType)) return;
  m_dataTypes.append(pType);
  AddDocTemplate(pTemplate);
}

void CKvApp::AddDocTemplate(CKvDocTemplateBase* pTemplate) {
  if (pTemplate && !m_docTemplates.contains(pTemplate)) m_docTemplates.append(pTemplate);
}

CKvDataType* CKvApp::GetActiveDataType() const {
  if (!m_pMainFrame || !m_pMainFrame->GetTemplateBox()) return nullptr;
  const int index = m_pMainFrame->GetTemplateBox()->GetCurSel();
  if (index < 0 || index >= m_dataTypes.size()) return nullptr;
  return m_dataTypes[index];
}

CKvDataType* CKvApp::FindDataType(int nModuleId) const {
  if (nModuleId == 0) return nullptr;
  for (CKvDataType* type : m_dataTypes) {
    if (type->GetModuleId() == nModuleId) return type;
  }
  return nullptr;
}

void CKvApp::GetPermissionList(QStringList& codes, QStringList& names) {
  codes = {QStringLiteral("0001"), QStringLiteral("0006"), QStringLiteral("0003"), QStringLiteral("0004"),
           QStringLiteral("0005"), QStringLiteral("0007"), QStringLiteral("0012")};
  names = {QStringLiteral("系统管理"),         QStringLiteral("数据备份"),     QStringLiteral("数据关系检测"),
           QStringLiteral("数据关系主题操纵"), QStringLiteral("特殊打印设置"), QStringLiteral("SQL语言数据维护"),
           QStringLiteral("导出文档")};
  for (CKvDataType* type : m_dataTypes) {
    QStringList c, n;
    type->GetSharedPermissions(c, n);
    for (int i = 0; i < c.size(); ++i) {
      codes.append(c[i]);
      names.append(i < n.size() ? n[i] : QString());
    }
  }
  // Shared codes once each, the first name kept.
  QStringList uniqueCodes, uniqueNames;
  for (int i = 0; i < codes.size(); ++i) {
    if (uniqueCodes.contains(codes[i])) continue;
    uniqueCodes.append(codes[i]);
    uniqueNames.append(names[i]);
  }
  codes = uniqueCodes;
  names = uniqueNames;
  for (CKvDataType* type : m_dataTypes) {
    QStringList c, n;
    type->GetPermissions(c, n);
    for (int i = 0; i < c.size(); ++i) {
      codes.append(ModuleRightCode(type->GetModuleId(), c[i]));
      names.append(i < n.size() ? n[i] : QString());
    }
  }
}

void CKvApp::GetTransferItems(QList<int>& codes, QStringList& names, QStringList& tables) {
  codes.clear();
  names.clear();
  tables.clear();
  QString seen;
  for (CKvDataType* type : m_dataTypes) {
    QList<int> c;
    QStringList n, t;
    type->GetTransferItems(c, n, t);
    for (int i = 0; i < c.size(); ++i) {
      if (c[i] > 99) {
        // A shared item: only the first module that offers it keeps it.
        const QString mark = QStringLiteral(" %1 ").arg(c[i] % 100);
        if (seen.contains(mark)) continue;
        seen += mark;
      }
      codes.append(c[i] + type->GetModuleId() * 1000);
      names.append(i < n.size() ? n[i] : QString());
      tables.append(i < t.size() ? t[i] : QString());
    }
  }
}

int CKvApp::GetLogOperations(QList<int>& codes, QStringList& names) {
  static const struct {
    int code;
    const char* name;
  } ops[] = {{0, "操作员注册"},   {1, "结束工作"},     {2, "年度文件信息"},     {3, "口令更改"},
             {5, "建新年度数据文件"}, {6, "年末转账"}, {7, "设置业务月"},       {19, "设置相关账套"},
             {8, "整理数据文件"}, {9, "整理日志文件"}, {10, "操作员管理"},     {11, "操作日志清理"},
             {12, "新建文档"},    {13, "打开文档"},     {14, "文档模板"},         {15, "文档属性"},
             {16, "文档页面设置"}, {17, "打印文档"},    {18, "套打页面设置"},     {22, "数据备份"},
             {23, "数据恢复"},    {29, "导出文档"}};
  QList<int> allCodes;
  QStringList allNames;
  for (const auto& op : ops) {
    allCodes.append(op.code);
    allNames.append(QString::fromUtf8(op.name));
  }
  for (CKvDataType* type : m_dataTypes) {
    QList<int> c;
    QStringList n;
    type->GetLogOperations(c, n);
    for (int i = 0; i < c.size(); ++i) {
      allCodes.append(c[i]);
      allNames.append(i < n.size() ? n[i] : QString());
    }
  }
  codes.clear();
  names.clear();
  for (int i = 0; i < allCodes.size(); ++i) {
    if (codes.contains(allCodes[i])) continue;
    codes.append(allCodes[i]);
    names.append(allNames[i]);
  }
  return static_cast<int>(codes.size());
}

bool CKvApp::CanChange(int nKind, const QString& strOld, const QString& strNew) {
  for (CKvDataType* type : m_dataTypes) {
    if (!type->CanChange(nKind, strOld, strNew)) return false;
  }
  return true;
}

void CKvApp::NotifyChanged(int nKind, const QString& strOld, const QString& strNew) {
  for (CKvDataType* type : m_dataTypes) type->OnChanged(nKind, strOld, strNew);
}

int CKvApp::EvaluateModuleFunction(CCaculateChild* pCalc, const QString& strName, const QString& strArgs,
                                   QString& strResult, int& nType) {
  for (CKvDataType* type : m_dataTypes) {
    const int result = type->EvaluateFunction(pCalc, strName, strArgs, strResult, nType);
    if (result != 0) return result;
  }
  return 0;
}

void CKvApp::GetPrintTemplates(bool bReset, int nTemplate, QList<int>& ids, QStringList& names,
                               CKvDatabase* pDb) {
  ids.clear();
  names.clear();
  for (CKvDataType* type : m_dataTypes) type->GetPrintTemplates(bReset, nTemplate, ids, names, pDb);
}

void CKvApp::NotifyModules(int nCode, const QString& strText) {
  CKvWaitSplash wait;
  for (CKvDataType* type : m_dataTypes) type->OnNotify(nCode, strText);
}

bool CKvApp::HasExportRight() { return HasRight(QStringLiteral("0012")); }

void CKvApp::LogExport(const QString& strNote) { CKvLogTask(29, strNote); }

// ---- Free accessors -----------------------------------------------------------

CKvDatabase* GetSettingsDatabase() {
  CKvApp* app = GetKvApp();
  return app ? app->GetSettingsDatabase() : nullptr;
}

QString GetExePath() {
  CKvApp* app = GetKvApp();
  return app ? app->GetExePath() : QCoreApplication::applicationFilePath();
}

bool HasRightCode(const QString& strCode) {
  CKvApp* app = GetKvApp();
  return app && app->HasRight(strCode);
}

QString ModuleRightCode(int nModuleId, const QString& strCode) {
  return (QString::number(nModuleId + 100) + strCode).right(4);
}

bool HasModuleRight(int nModuleId, const QString& strCode) {
  return HasRightCode(ModuleRightCode(nModuleId, strCode));
}

bool IsDocumentWindowOpen() {
  CKvApp* app = GetKvApp();
  return app && app->IsDocumentWindowOpen();
}

bool IsTemplateBoxVisible() {
  CKvApp* app = GetKvApp();
  return app && app->IsTemplateBoxVisible();
}

// ---- Printing -----------------------------------------------------------------

bool CKvApp::PreparePrinterPaper(PAPER_SPEC* pSpec, QPrinter* pDC) {
  if (!CKvAppPrinter::Instance().PreparePaper(pSpec, pDC)) return false;
  m_nPaperOffsetX = (*pSpec)[4];
  m_nPaperOffsetY = (*pSpec)[5];
  return true;
}

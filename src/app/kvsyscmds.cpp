// The system menu commands of the application object.
#include "app/kvsyscmds.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvbackupdlg.h"
#include "app/kvbusinessmonth.h"
#include "app/kvnewyeardlg.h"
#include "app/kvlogtask.h"
#include "app/kvrelcheckdlg.h"
#include "app/kvprintlayoutdlg.h"
#include "app/kvsqldlg.h"
#include "app/kvyearenddlg.h"
#include "app/kvyearinfodlg.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "ui/kvcalcdlg.h"
#include "ui/kvfolderdlg.h"
#include "ui/kvprinterpaper.h"
#include "ui/kvwaitsplash.h"
#include "util/kvexception.h"
#include "util/kvtextfile.h"
#include "util/textfuncs.h"

// ---- Compaction ---------------------------------------------------------------

QString KvCompactCopyPath(const QString& path) { return path + QStringLiteral("_kvCopy"); }

KvCompactResult KvCompactFile(const QString& path, const std::function<void(CKvDatabase*)>& createStructure) {
  KvCompactResult r;
  const QString copy = KvCompactCopyPath(path);
  const QFileInfo file(path);
  r.sizeBefore = file.exists() ? file.size() : 0;
  r.ok = true;
  if (!file.exists()) {
    r.ok = false;
    r.message = QStringLiteral("数据库文件“%1” 不存在！").arg(path);
  } else if (QFileInfo::exists(copy)) {
    r.ok = false;
    r.message = QStringLiteral("“%1” 已存在！").arg(copy);
  } else {
    bool created = false;
    // The copy stays open while the rows go across, so that the copying
    // shares its connection instead of keying the file once more.
    CKvDatabase dst;
    if (CreateDataFile(&dst, copy)) {
      try {
        // The whole structure in one transaction: one write to the disk.
        CKvTransaction trans(&dst);
        createStructure(&dst);
        trans.Commit();
        created = true;
      } catch (const CKvDbException&) {
        r.message = KvExceptionMessage(std::current_exception());
      }
    }
    if (!created) {
      r.ok = false;
      if (r.message.isEmpty()) r.message = QStringLiteral("创建 “%1” 失败！").arg(copy);
    } else {
      r.message = CopyDataFileTables(path, copy);
      r.ok = r.message.isEmpty();
    }
    dst.Close();
  }
  const QFileInfo after(copy);
  r.sizeAfter = after.exists() ? after.size() : 0;

  if (r.ok && r.sizeAfter < r.sizeBefore) {
    // The old file goes only when nobody else has it open, and by a rename:
    // a failure leaves it in place and complete.
    if (IsDataFileInUse(path)) {
      r.ok = false;
      r.message = QStringLiteral("删除数据库文件“%1” 失败！").arg(path);
    } else if (!ReplaceDataFile(copy, path)) {
      r.ok = false;
      r.message = QStringLiteral("更新数据库文件“%1” 失败！").arg(path);
    }
  } else if (r.ok) {
    r.sizeAfter = r.sizeBefore;  // not replaced
  }
  // The copy goes in every case (also one left over from an earlier run).
  if (QFileInfo::exists(copy)) DeleteDataFile(copy);
  return r;
}

KvCompactResult KvCompactInPlace(CKvDatabase* pDb, const QString& work) {
  KvCompactResult r;
  const QString path = pDb->GetName();
  r.sizeBefore = DataFileSize(path);
  // Exclusive work: refused while another program (another PC) works in it.
  CKvWorkAlone alone(pDb);
  if (!alone.IsHeld()) {
    r.message = CKvAccountSet::WorkAloneRefusal(work);
    return r;
  }
  try {
    pDb->Compact();
    r.ok = true;
  } catch (const CKvDbException&) {
    r.message = KvExceptionMessage(std::current_exception());
    return r;
  }
  r.sizeAfter = qMin(DataFileSize(path), r.sizeBefore);
  return r;
}

// ---- About box --------------------------------------------------------------------

CKvAboutDlg::CKvAboutDlg(QWidget* parent) : CKvDlg(100, parent) {
  CKvApp* app = GetKvApp();
  setWindowTitle(QStringLiteral("关于") + (app ? app->GetProductName() : QString()));
  auto* layout = new QVBoxLayout(this);
  for (const QString& line : AboutLines()) layout->addWidget(new QLabel(line, this));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(CreateButton(IDOK, QStringLiteral("确定")));
  layout->addLayout(row);
}

QStringList CKvAboutDlg::AboutLines() {
  CKvApp* app = GetKvApp();
  if (!app) return {};
  const QDateTime stamp = QFileInfo(app->GetExePath()).lastModified();
  return {app->GetProductName(), QStringLiteral("版本 %1").arg(app->GetVersionText()),
          QStringLiteral("程序文件日期：%1").arg(stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))};
}

// ---- Enabling rules and the command map ----------------------------------------------

bool CKvApp::IsSystemCommandEnabled(int nCommand) const {
  using namespace kvsys;
  const bool admin = GetOperatorNo() == QStringLiteral("101");
  const bool noDocument = !IsDocumentWindowOpen();
  switch (nCommand) {
    case kReLogin: return noDocument;
    case kRelationCheck: return HasRight(QStringLiteral("0003")) || HasRight(QStringLiteral("0004"));
    case kSpecialPrint: return HasRight(QStringLiteral("0005"));
    case kYearInfo:
    case kNewYearFile:
    case kYearEnd:
    case kBusinessMonths:
    case kOperators:
    case kLogViewer:
    case kExportInterface:
    case kCompactData:
    case kCompactLog: return admin;
    // A restore replaces the open file and logs in again, which only happens
    // with no document window open.
    case kRestore: return admin && noDocument;
    case kBackup: return (admin || HasRight(QStringLiteral("0006"))) && noDocument;
    case kSqlMaintenance: return (admin || HasRight(QStringLiteral("0007"))) && noDocument;
    // There is no help file.
    case kHelpFinder: return false;
    default: return true;
  }
}

void CKvApp::MapSystemCommands() {
  using namespace kvsys;
  // A command and its rule; every handler catches what the database throws.
  auto map = [this](int id, std::function<void()> run) {
    MapCommand(id, [this, id, run] {
      if (!IsSystemCommandEnabled(id)) return;
      try {
        run();
      } catch (const CKvDbException&) {
        KvShowException(QString(), std::current_exception());
      }
    });
    MapUpdate(id, [this, id](CKvCmdUI& ui) { ui.Enable(IsSystemCommandEnabled(id)); });
  };
  map(kFileNew, [this] {
    if (!IsTemplateBoxVisible()) ShowTemplateBox(true);
    else if (CKvDataType* type = GetActiveDataType()) type->NewEntry();
  });
  map(kFileOpen, [this] {
    if (!IsTemplateBoxVisible()) ShowTemplateBox(true);
    else if (CKvDataType* type = GetActiveDataType()) type->OpenEntry();
  });
  map(kCalculator, [] {
    CKvCalcDlg dlg(false, QString());
    dlg.DoModal();
  });
  map(kRelationCheck, [] {
    CKvRelCheckDlg dlg;
    dlg.DoModal();
  });
  map(kSpecialPrint, [this] {
    CKvSpecialPrintDlg dlg(GetYearDatabase());
    dlg.DoModal();
  });
  map(kPrintSetup, [] {
    QPrinter printer;
    QPrintDialog dlg(&printer);
    if (dlg.exec() == QDialog::Accepted) CKvAppPrinter::Instance().TakeFromPrinter(printer);
  });
  map(kExit, [this] {
    if (QWidget* w = GetMainWindow()) w->close();
  });
  map(kLogViewer, [this] {
    for (CKvDataType* type : m_dataTypes)
      if (type->OpenLogViewer()) break;
  });
  map(kBackup, [] {
    CKvBackupDlg dlg(CKvBackupDlg::kBackup);
    dlg.DoModal();
  });
  map(kRestore, [this] {
    CKvBackupDlg dlg(CKvBackupDlg::kRestore);
    if (dlg.DoModal() != IDOK) return;
    // The re-login of its own command, where one is mapped.
    if (!OnCmdMsg(kReLogin)) OpenDataFile(QString());
  });
  map(kNewYearFile, [this] {
    CKvNewYearFileDlg dlg(GetMainWindow());
    dlg.DoModal();
  });
  map(kBusinessMonths, [this] {
    CKvBusinessMonthDlg dlg(GetYearDatabase(), GetYear(), GetMainWindow());
    dlg.DoModal();
  });
  map(kExportInterface, [this] { OnExportInterface(); });
  map(kSqlMaintenance, [this] {
    CKvSqlDlg dlg(GetYearDatabase());
    dlg.DoModal();
  });
  map(kCompactData, [this] { OnCompactDataFile(); });
  map(kCompactLog, [this] { OnCompactLogFile(); });
  map(kAbout, [this] { OnAbout(); });
  // Year file information and year-end transfer
  map(kYearInfo, [this] {
    CKvYearInfoDlg dlg(GetAccountSet(), GetMainWindow());
    dlg.DoModal();
  });
  map(kYearEnd, [this] {
    CKvYearEndDlg dlg(GetAccountSet(), GetMainWindow());
    dlg.DoModal();
  });
  // end of year file information and year-end transfer
}

// ---- Compaction commands --------------------------------------------------------------

namespace {

struct CompactKind {
  CKvDatabase* db;
  QString fallbackPath;
  QString work;  // its name in a refusal
  std::function<void(CKvDatabase*)> structure;
  QString reopenFailure;
  QString successText;
  int logCode;
};

}  // namespace

static void RunCompaction(CKvApp* app, const CompactKind& kind) {
  KvCompactResult r;
  QString path;
  if (kind.db->IsOnServer()) {
    // On a server the year is compacted where it is, while nobody else
    // works in it: nothing is copied and nothing closes.
    CKvWaitSplash splash;
    path = kind.db->GetName();
    r = KvCompactInPlace(kind.db, kind.work);
  } else {
    CKvWaitSplash splash;
    path = kind.db->IsOpen() ? kind.db->GetName() : kind.fallbackPath;
    kind.db->Close();
    r = KvCompactFile(path, kind.structure);
    splash.Hide();
    if (!OpenDataFile(kind.db, path)) {
      KvMessageBox(kind.reopenFailure + path + QStringLiteral("” 失败！"), QString(), KVMB_OK);
      if (app->m_endProgram) app->m_endProgram(1);
      else std::exit(1);
      return;
    }
  }
  if (r.ok) {
    const QString message = kind.successText + path + QStringLiteral("”\n") +
                            QStringLiteral("\t整理前：%1个字节\n\t整理后：%2个字节\n\t压缩了：%3个字节")
                                .arg(r.sizeBefore)
                                .arg(r.sizeAfter)
                                .arg(r.sizeBefore - r.sizeAfter);
    CKvLogTask(kind.logCode, QString());
    KvMessageBox(message, QString(), KVMB_OK);
  } else {
    KvMessageBox(r.message, QString(), KVMB_OK);
  }
}

void CKvApp::OnCompactDataFile() {
  CompactKind kind{GetYearDatabase(), GetAccountSet()->GetFilePath(), QStringLiteral("整理数据文件"),
                   [this](CKvDatabase* pDb) { CreateSystemTables(pDb); },
                   QStringLiteral("打开当前年度文件 “"), QStringLiteral("当前年度文件：“"),
                   kvsys::kLogCompactData};
  RunCompaction(this, kind);
}

void CKvApp::OnCompactLogFile() {
  if (!IsLogOn()) {
    KvMessageBox(QStringLiteral("日志开关未打开！"), QString(), KVMB_OK | KVMB_ICONERROR);
    return;
  }
  CompactKind kind{GetLogDatabase(), CKvLogTask::GetLogFilePath(), QStringLiteral("整理日志文件"),
                   [](CKvDatabase* pDb) { CKvLogTask::CreateLogTables(pDb); },
                   QStringLiteral("打开当前日志文件 “"), QStringLiteral("当前日志文件：“"),
                   kvsys::kLogCompactLog};
  RunCompaction(this, kind);
}

// ---- Standard interface export ------------------------------------------------------------

QString CKvApp::GetExportFormatText() {
  QString text;
  for (CKvDataType* type : m_dataTypes) text += type->GetExportFormatText();
  return text;
}

void CKvApp::OnExportInterface() {
  const QString remembered = QDir::currentPath();
  QString chosen;
  if (m_chooseExportFolder) {
    chosen = m_chooseExportFolder();
  } else {
    CKvFolderDlg dlg{QString()};
    if (dlg.DoModal() != IDOK) return;
    chosen = dlg.GetFolder();
  }
  if (chosen.isEmpty()) return;

  CKvWaitSplash splash;
  QString folder = StripTrailingChars(chosen, QStringLiteral("/\\"));
  if (folder.isEmpty()) folder = QStringLiteral("/");  // the root itself
  // A folder that cannot be made current must not send the file elsewhere.
  const bool inFolder = QDir::setCurrent(folder);
  const QString text = GetExportFormatText();
  // A Unicode text file: the byte-order mark, then UTF-16LE with every line
  // break (CR LF, CR or LF) written CR LF.
  CKvTextFile file;
  if (!inFolder || !file.OpenText(QDir(folder).filePath(GetExportFormatFileName()),
                                  CKvTextFile::modeCreate | CKvTextFile::modeWrite, true)) {
    splash.Hide();
    KvMessageBox(QStringLiteral("创建格式文件失败！"), QString(), KVMB_OK | KVMB_ICONERROR);
  } else {
    file.WriteText(text, true);
    for (CKvDataType* type : m_dataTypes) {
      QDir::setCurrent(folder);
      type->ExportInterfaceData();
    }
    file.Close();
  }
  QDir::setCurrent(remembered);
}

void CKvApp::OnAbout() {
  CKvAboutDlg dlg;
  dlg.DoModal();
}

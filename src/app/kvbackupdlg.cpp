#include "app/kvbackupdlg.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvmdbbak.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/syscsrecord.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "ui/kvfolderdlg.h"
#include "ui/kvwaitsplash.h"
#include "util/kvclock.h"
#include "util/kvlocation.h"
#include "util/kvpathname.h"
#include "util/numbertext.h"

namespace {

constexpr int kDialogId = 817;
constexpr int kPromptId = 1058;
constexpr int kTargetId = 1059;
constexpr int kArchivesId = 1060;
constexpr int kFolderId = 1061;
constexpr int kBrowseId = 3;
constexpr int kFileBoxId = 4;
constexpr int kFolderRow = 9006;
constexpr int kLogBackup = 22;
constexpr int kLogRestore = 23;
const QString kIndent = QStringLiteral("    ");  // "%4s" of an empty text

QString WithSeparator(const QString& folder) {
  if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder;
  return folder + u'/';
}

QString SizeText(const QString& file) {
  return FormatNumberText(static_cast<double>(QFileInfo(file).size() / 1024), 0, 0, 0, false);
}

}  // namespace

CCommonFileBox::CCommonFileBox(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
}

CKvBackupDlg::CKvBackupDlg(int nMode, QWidget* parent)
    : CKvDlg(kDialogId, parent), m_nMode(nMode), m_nState(nMode * 10) {
  CKvApp* app = GetKvApp();
  CKvAccountSet* set = app ? app->GetAccountSet() : nullptr;
  const QString unit = set ? set->GetUnitName() : QString();
  const int year = set ? set->GetYear() : 0;
  const QString ext = app ? app->GetDataFileExt() : QStringLiteral("wtd");
  m_strDefaultName = DefaultArchiveName(unit, year, ext);

  auto* layout = new QVBoxLayout(this);
  m_pPrompt = new QPlainTextEdit(this);
  m_pPrompt->setReadOnly(true);
  KvSetCtrlId(m_pPrompt, kPromptId);
  layout->addWidget(m_pPrompt);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("备份件："), this));
  m_pFolder = new QLabel(this);
  KvSetCtrlId(m_pFolder, kFolderId);
  row->addWidget(m_pFolder, 1);
  layout->addLayout(row);
  m_pTarget = new CKvEdit(this);
  KvSetCtrlId(m_pTarget, kTargetId);
  layout->addWidget(m_pTarget);
  m_pArchives = new QComboBox(this);
  KvSetCtrlId(m_pArchives, kArchivesId);
  layout->addWidget(m_pArchives);
  auto* buttons = new QHBoxLayout;
  m_pOK = CreateButton(IDOK, QStringLiteral("&S.确定"));
  m_pBrowse = CreateButton(kBrowseId, QStringLiteral("&B.浏览"));
  m_pFileBox = CreateButton(kFileBoxId, QStringLiteral("&F.文件框"));
  m_pCancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  for (QPushButton* b : {m_pOK, m_pBrowse, m_pFileBox, m_pCancel}) buttons->addWidget(b);
  layout->addLayout(buttons);
  // The buttons' clicks are their commands: mapped here, button 3 is the
  // browse and never the dialog base's command 3 (Enter moving to the next
  // field), which would take the keyboard from 浏览 on every click.
  MapCommand(kBrowseId, [this] { OnBrowse(); });
  MapCommand(kFileBoxId, [this] { OnFileBox(); });
  connect(m_pArchives, qOverload<int>(&QComboBox::activated), this, [this] { ShowSelectedArchive(); });
  resize(520, 320);
}

QString CKvBackupDlg::DefaultArchiveName(const QString& unitName, int year, const QString& ext) {
  const QDate today = KvClock::Now().date();
  const QString tail = QStringLiteral("%1_%2_%3.bak")
                           .arg(10000 + today.month() * 100 + today.day())
                           .arg(year)
                           .arg(ext)
                           .mid(1);
  return MakeFileNameSafe(unitName) + QString::number(today.year()) + tail;
}

QString CKvBackupDlg::SavedCopyPath(const QString& dataFile) { return dataFile + QStringLiteral(".sav"); }

CKvDatabase* CKvBackupDlg::Database() const {
  CKvApp* app = GetKvApp();
  return app ? app->GetYearDatabase() : nullptr;
}

void CKvBackupDlg::SetPrompt(const QStringList& lines) {
  m_strPrompt = lines.join(QString());
  m_pPrompt->setPlainText(m_strPrompt);
}

QString CKvBackupDlg::RememberedFolder() const {
  CKvApp* app = GetKvApp();
  CKvDatabase* settings = app ? app->GetSettingsDatabase() : nullptr;
  QString folder;
  if (settings && settings->IsOpen()) {
    try {
      folder = CSysCsRecord(settings).GetValue(kFolderRow, 1).trimmed();
    } catch (const CKvDbException&) {
      folder.clear();
    }
  }
  return folder.isEmpty() ? GetDocumentsFolder() : folder;
}

bool CKvBackupDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // ":" is an ordinary character in a file name here, so only the other
  // characters are refused.
  m_pTarget->SetInputMask(QStringLiteral("STRING NOT *?\"<>|"), 260);
  if (m_nMode == kRestore) {
    setWindowTitle(QStringLiteral("数据恢复"));
    m_pTarget->hide();
    m_pTarget->setEnabled(false);
    m_strFolder = WithSeparator(RememberedFolder());
    ShowNoArchive();
    // The folder the label names (the one chosen last time, else the
    // documents folder) is searched at once, with no browse to it; another
    // folder can still be chosen.
    if (QFileInfo(m_strFolder).isDir()) {
      ListArchives();
      m_pBrowse->setEnabled(true);
    }
  } else {
    setWindowTitle(QStringLiteral("数据备份"));
    m_pArchives->hide();
    m_pArchives->setEnabled(false);
    m_pBrowse->setEnabled(false);
    m_pOK->setText(QStringLiteral("&S.卸出数据"));
    CKvDatabase* db = Database();
    const QString year = db ? db->GetName() : QString();
    if (KvIsServerLocation(year)) {
      // A year on a server is unloaded onto this computer, into its data
      // folder, from where it is copied on as a file's archive is.
      QDir().mkpath(GetDefaultDataFolder());
      m_strArchivePath = GetDefaultDataFolder() + u'/' + KvLocationFileName(year) + QStringLiteral(".bak");
    } else {
      m_strArchivePath = year + QStringLiteral(".bak");
    }
    m_pTarget->setText(m_strArchivePath);
    // The copy's target is typed once there is something to copy.
    m_pTarget->setEnabled(false);
    m_strFolder = WithSeparator(GetParentFolder(m_strArchivePath));
    SetPrompt({kIndent + QStringLiteral("备份数据前应当先从数据库中卸出数据，请按“卸出数据”按扭卸出数据。")});
  }
  m_pFolder->setText(m_strFolder);
  return true;
}

bool CKvBackupDlg::CheckAndApply() {
  switch (m_nState) {
    case 0: Unload(); return false;
    case 1:
    case 2: Copy(); return false;
    case 10: RestoreSelected(); return false;
    case 11: return true;
    default: return false;
  }
}

bool CKvBackupDlg::Unload() {
  CKvDatabase* db = Database();
  if (!db || !db->IsOpen()) return false;
  {
    CKvWaitSplash splash;
    CKvMDBBak bak(db);
    if (!bak.Backup(m_strArchivePath)) return false;
  }
  m_pBrowse->setEnabled(true);
  m_pTarget->setEnabled(true);
  m_pOK->setText(QStringLiteral("&S.拷贝"));
  SetPrompt({kIndent + QStringLiteral("已成功地卸出数据！\r\n"),
             kIndent + QStringLiteral("备份件长度为：%1千字节。\r\n").arg(SizeText(m_strArchivePath)),
             kIndent + QStringLiteral("准备好备份介质，系统默认为您的文档文件夹，"),
             QStringLiteral("若不是默认备份介质，请按“浏览”按扭找出您的备份文件存放位置。"),
             QStringLiteral("然后请按“拷贝”按扭拷贝备份文件。\r\n"),
             kIndent + QStringLiteral("此时您也可以使用其它备份工具将文件“%1”拷贝到您的介质上").arg(m_strArchivePath),
             QStringLiteral("(如光盘刻录程序)，若这样，现在您即可退出！")});
  m_strFolder = WithSeparator(RememberedFolder());
  m_pFolder->setText(m_strFolder);
  m_pTarget->setText(m_strFolder + m_strDefaultName);
  m_nState = 1;
  return true;
}

bool CKvBackupDlg::Copy() {
  const QString target = m_pTarget->text().trimmed();
  // The folder as typed, with its separator.
  const qsizetype cut = qMax(target.lastIndexOf(u'/'), target.lastIndexOf(u'\\'));
  const QString folder = cut >= 0 ? target.left(cut + 1) : QString();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    KvMessageBox(QStringLiteral("“%1”不存在！").arg(folder.isEmpty() ? m_strFolder : folder), QString(),
                 KVMB_ICONWARNING);
    return false;
  }
  if (QFileInfo::exists(target) &&
      KvMessageBox(QStringLiteral("“%1”已存在，覆盖它吗？").arg(target), QString(),
                   KVMB_YESNO | KVMB_ICONQUESTION) != KVID_YES)
    return false;
  bool ok;
  {
    CKvWaitSplash splash;
    ok = CopyFileOver(m_strArchivePath, target);
  }
  if (ok) {
    CKvLogTask::WriteEntry(kLogBackup, QStringLiteral("成功地进行了数据备份。"));
    SetPrompt({kIndent + QStringLiteral("备份成功，若还想拷贝一个备件，请更换存储介质(或位置)后，再按“拷贝”按扭拷贝！")});
    m_nState = 2;
    return true;
  }
  CKvLogTask::WriteEntry(kLogBackup, QStringLiteral("数据备份失败。"));
  KvMessageBox(QStringLiteral("从“%1”到“%2”拷贝文件失败！").arg(m_strArchivePath, target), QString(),
               KVMB_ICONWARNING);
  return false;
}

void CKvBackupDlg::OnBrowse() {
  const QString start = QFileInfo(m_strFolder).isDir() ? m_strFolder : QString();
  CKvFolderDlg dlg(start, this);
  if (dlg.DoModal() != IDOK) return;
  ChooseFolder(dlg.GetFolder());
}

void CKvBackupDlg::ChooseFolder(const QString& chosen) {
  m_strFolder = WithSeparator(chosen);
  m_pFolder->setText(m_strFolder);
  m_pTarget->setText(m_strFolder + m_strDefaultName);
  CKvApp* app = GetKvApp();
  if (CKvDatabase* settings = app ? app->GetSettingsDatabase() : nullptr; settings && settings->IsOpen())
    CSysCsRecord(settings).Store(kFolderRow, 1, QString(), m_strFolder);
  if (m_nState == 10) ListArchives();
}

void CKvBackupDlg::ListArchives() {
  CKvApp* app = GetKvApp();
  QStringList found;
  {
    CKvWaitSplash splash;
    const QString ext = app ? app->GetDataFileExt() : QStringLiteral("wtd");
    for (const QString& file : FindArchiveCandidates(m_strFolder, ext)) {
      CKvMDBBak probe(Database());
      if (probe.Restore(file, CKvMDBBak::modeIsArchive) && probe.Restore(file, CKvMDBBak::modeHeader))
        found << file;
    }
  }
  if (found.isEmpty()) {
    ShowNoArchive();
    return;
  }
  m_pArchives->clear();
  m_pArchives->addItems(found);
  m_pArchives->setCurrentIndex(0);
  m_pBrowse->setEnabled(false);
  m_pOK->setEnabled(true);
  m_pOK->setText(QStringLiteral("&S.恢复数据"));
  ShowSelectedArchive();
}

void CKvBackupDlg::ShowNoArchive() {
  // As before any archive was found: nothing to restore, another folder to choose.
  m_pArchives->clear();
  m_pOK->setEnabled(false);
  m_pOK->setText(QStringLiteral("&S.拷贝"));
  m_pBrowse->setEnabled(true);
  SetPrompt({kIndent + QStringLiteral("恢复数据前应当先从存储介质中选择备份文件，请按“浏览”按扭选择备份文件所处的位置（即所处的文件夹）。")});
}

void CKvBackupDlg::DropUnusableSelection() {
  KvMessageBox(QStringLiteral("所选择源文件，不是可用备份件！"), QString(), KVMB_ICONWARNING);
  // The list offers usable archives only, and the prompt describes the one
  // selected: an archive that is no longer usable leaves the list.
  m_pArchives->removeItem(m_pArchives->currentIndex());
  if (m_pArchives->count() == 0)
    ShowNoArchive();
  else
    ShowSelectedArchive();
}

QStringList CKvBackupDlg::FindArchiveCandidates(const QString& folder, const QString& ext) {
  QStringList out;
  const QString wanted = ext.toUpper();
  // Symbolic links are not followed, so a link loop cannot make the search endless.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    if (info.suffix().toUpper() != QLatin1String("BAK")) continue;
    const QString title = info.completeBaseName().toUpper();
    if (title.size() > 2 && title.endsWith(wanted)) out << info.filePath();
  }
  out.sort();
  return out;
}

void CKvBackupDlg::ShowSelectedArchive() {
  if (m_pArchives->count() == 0) return;
  if (m_pArchives->currentIndex() < 0) {
    KvMessageBox(QStringLiteral("未选择源文件！"), QString(), KVMB_ICONWARNING);
    return;
  }
  const QString file = m_pArchives->currentText();
  CKvMDBBak probe(Database());
  if (!probe.Restore(file, CKvMDBBak::modeIsArchive) || !probe.Restore(file, CKvMDBBak::modeHeader)) {
    DropUnusableSelection();
    return;
  }
  SetPrompt({kIndent + QStringLiteral("这是一个可用备份件：\r\n"),
             kIndent + QStringLiteral("备份件长度为：%1千字节。\r\n").arg(SizeText(file)),
             kIndent + QStringLiteral("原始数据文件名：%1\r\n").arg(probe.m_strPath),
             kIndent + QStringLiteral("数据文件的主体：%1\r\n").arg(probe.m_strUnitName),
             kIndent + QStringLiteral("原备份人：%1\r\n").arg(probe.m_strPerson),
             kIndent + QStringLiteral("备份时间：%1\r\n").arg(probe.m_strTime),
             kIndent + QStringLiteral("请按“恢复数据”按扭即可将所选备份件中的数据"),
             QStringLiteral("替换您当前年度文件中的数据！")});
}

bool CKvBackupDlg::RestoreSelected() {
  if (m_pArchives->count() == 0) return false;
  if (m_pArchives->currentIndex() < 0) {
    KvMessageBox(QStringLiteral("未选择源文件！"), QString(), KVMB_ICONWARNING);
    return false;
  }
  CKvDatabase* db = Database();
  if (!db || !db->IsOpen()) return false;
  // Exclusive work: refused while another program (another PC) works in
  // the year; one that comes meanwhile is told to wait.
  CKvWorkAlone alone(db);
  if (!alone.IsHeld()) {
    KvMessageBox(CKvAccountSet::WorkAloneRefusal(QStringLiteral("恢复数据")), QString(), KVMB_ICONWARNING);
    return false;
  }
  const QString archive = m_pArchives->currentText();
  {
    CKvMDBBak probe(db);
    if (!probe.Restore(archive, CKvMDBBak::modeIsArchive) || !probe.Restore(archive, CKvMDBBak::modeHeader)) {
      DropUnusableSelection();
      return false;
    }
  }
  const QString dataFile = db->GetName();
  // A year on a server is rebuilt beside itself and put in its place whole
  // or not at all: there is no file to keep a copy of.
  const bool onServer = db->IsOnServer();
  const QString saved = SavedCopyPath(dataFile);
  bool copied = onServer;
  if (!onServer) {
    CKvWaitSplash splash;
    copied = QFileInfo(archive).canonicalFilePath() != QFileInfo(saved).canonicalFilePath() &&
             CopyFileOver(dataFile, saved);
  }
  if (!copied) {
    KvMessageBox(QStringLiteral("复制当前数据文件：\n%1\n\t成\n%2\n时出错，请退出查看该文件！").arg(dataFile, saved),
                 QString(), KVMB_ICONERROR);
    return false;
  }
  CKvMDBBak bak(db);
  bool ok;
  {
    CKvWaitSplash splash;
    ok = bak.Restore(archive, CKvMDBBak::modeRestoreYear);
  }
  if (ok) {
    const QString done = QStringLiteral("数据恢复成功！\n  请退出重新注册。");
    if (bak.m_leftOutForms.isEmpty()) {
      KvMessageBox(done, QString(), KVMB_ICONINFORMATION);
    } else {
      // A form that could only have arrived without some of its rows is
      // left out whole and named: the current file's form stays, or, when
      // it had none to keep, its list starts again from the module's own.
      QStringList named;
      for (const CKvMDBBak::LeftOutForm& f : bak.m_leftOutForms)
        named << f.Name() + QStringLiteral("\n\n　　") + f.reason +
                     (f.bKeptCurrent ? QStringLiteral("\n　　保留当前的文档结构。") : QString());
      KvMessageBox(QStringLiteral("下列文档结构未恢复：\n\n") + named.join(QStringLiteral("\n\n")) +
                       QStringLiteral("\n\n其余") + done,
                   QString(), KVMB_ICONWARNING);
    }
    m_nState = 11;
    // Only the new log-in is left: no other folder, no other archive, no
    // file window. It takes the keyboard before the others are greyed (a
    // greyed field would pass it on to the next), so that Enter runs it.
    m_pOK->setText(QStringLiteral("&S.重新注册"));
    m_pOK->setFocus(Qt::OtherFocusReason);
    SetDefaultId(IDOK);
    m_pCancel->setEnabled(false);
    m_pArchives->setEnabled(false);
    m_pBrowse->setEnabled(false);
    m_pFileBox->setEnabled(false);
    CKvLogTask::WriteEntry(kLogRestore, QStringLiteral("成功地进行了数据恢复"));
    return true;
  }
  // Kept by the user's answer: nothing changed, nothing to report.
  if (bak.m_bDeclined) return false;
  CKvLogTask::WriteEntry(kLogRestore, QStringLiteral("数据恢复失败。"));
  KvMessageBox(QStringLiteral("数据恢复失败！\n  系统将试图复原原数据！"), QString(), KVMB_ICONERROR);
  // A failed restore leaves the data file as it was; only a file that is no
  // longer open is put back from the saved copy.
  if (db->IsOpen()) return false;
  if (onServer) {
    OpenDataFile(db, dataFile);
    return false;
  }
  if (!CopyFileOver(saved, dataFile)) {
    KvMessageBox(QStringLiteral("复原原数据失败！\n  当前数据文件被破坏，您只有新建一套账，\n然后从其它备件中恢复数据！"),
                 QString(), KVMB_ICONERROR);
    return false;
  }
  OpenDataFile(db, dataFile);
  return false;
}

void CKvBackupDlg::OnFileBox() {
  CCommonFileBox box(this);
  box.exec();
}

/*
 * Finds the folders that hold yearly data files and lets the user pick one folder and one year.
 * OnSearch runs a CKvBookSearch, whose Walk collects the folders with at least one file that opens
 * as an account set; selecting a folder lists its years through ListYears, and CheckAndApply turns
 * folder and year into m_strResultPath. The search runs inside the button's handler and reports
 * through m_progress, which keeps the window painted. The root folder is kept as empty text in the
 * folder list, so that a file path is folder, "/" and name everywhere.
 */
#include "app/kvbooksearchdlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStorageInfo>
#include <QStringListModel>
#include <QVBoxLayout>

#include <sys/stat.h>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "framework/kverroredge.h"
#include "res/kvresources.h"
#include "ui/kvedit.h"
#include "ui/kvfolderdlg.h"
#include "ui/kvcurrentrow.h"

namespace {

constexpr int kDialogId = 808;
constexpr int kLocationId = 1105;
constexpr int kBrowseId = 1048;
constexpr int kFoldersId = 1159;
constexpr int kYearsId = 1162;
constexpr int kSearchId = 1160;
constexpr int kOpenId = 1009;
constexpr int kLocationCaptionId = 1161;
constexpr int kLogSearch = 4;
constexpr int kFrameSize = 47;

// Device and inode of a folder, without following a link; false when it
// cannot be read.
bool FolderIdentity(const QString& path, unsigned long long* dev, unsigned long long* ino) {
  struct stat st {};
  // Device and inode together name a folder whatever path leads to it, which Walk's visited set
  // relies on.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
  *dev = static_cast<unsigned long long>(st.st_dev);
  *ino = static_cast<unsigned long long>(st.st_ino);
  return true;
}

// "/data//" becomes "/data", while "/" stays because the last character is never removed.
QString WithoutTrailingSeparator(QString folder) {
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

// The folder of the file as it is listed: the full path without "/" and
// the file name ("" for a file in the root, as the account set gives it).
QString ListedFolder(const QFileInfo& file) {
  const QString folder = file.absolutePath();
  return folder == u"/" ? QString() : folder;
}

// A cheap test of the name before the file is opened: "2023.WTD" passes for "wtd", "2023.old.wtd"
// fails because its base name has eight characters. The four characters need not be digits;
// IsValidYearFile decides about the content.
bool IsYearTitle(const QFileInfo& file, const QString& ext) {
  return file.completeBaseName().size() == 4 && file.suffix().compare(ext, Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- The search -------------------------------------------------------------------

bool CKvBookSearch::IsSearchedFileSystem(const QByteArray& fsType, bool bReadOnly) {
  if (bReadOnly) return false;
  static const QSet<QByteArray> kLeftOut = {
      // pseudo and memory file systems
      "proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "overlay", "aufs", "squashfs", "ramfs",
      "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs", "pstore", "bpf", "autofs",
      "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "efivarfs", "nsfs",
      "rpc_pipefs", "nfsd", "selinuxfs", "rootfs", "fuse.gvfsd-fuse", "fuse.portal",
      "fuse.lxcfs", "shm",
      // optical media
      "iso9660", "udf"};
  // A volume without a type name is left out, while any type not in the set is searched, so a
  // network mount such as nfs is included.
  return !fsType.isEmpty() && !kLeftOut.contains(fsType.toLower());
}

QStringList CKvBookSearch::SearchRoots() {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady()) continue;
    if (!IsSearchedFileSystem(volume.fileSystemType(), volume.isReadOnly())) continue;
    const QString root = volume.rootPath();
    // Several mounts can share one root path; it is searched once.
    if (!roots.contains(root)) roots << root;
  }
  return roots;
}

// Valid means that an account set can open the file with operator number 101. The probe is a
// separate object, so the application's own account set is not the one opened and closed here.
bool CKvBookSearch::IsValidYearFile(const QString& path, const QString& strExt) {
  CKvAccountSet probe;
  const bool valid = probe.Open(path, QStringLiteral("101"), false, strExt);
  probe.Close();
  return valid;
}

QStringList CKvBookSearch::ListYears(const QString& folder, const QString& strExt) {
  QStringList years;
  const QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
  // The extension is compared without case, as the file system once did.
  const QFileInfoList all = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& file : all) {
    if (!IsYearTitle(file, strExt)) continue;
    const QString title = file.completeBaseName();
    // A title joins the list only after its file has opened, so if "2023.wtd" is unusable,
    // "2023.WTD" beside it still gets its try.
    if (years.contains(title)) continue;
    if (IsValidYearFile(file.absoluteFilePath(), strExt)) years << title;
  }
  // Ascending order matters: OnFolderSelected takes the last entry as the newest year.
  years.sort();
  return years;
}

// The exact spelling wins; otherwise the folder is scanned without regard to case, so year 2023
// with "wtd" also finds "2023.WTD". When neither exists the exact spelling is returned, so a
// result does not prove that the file is there.
QString CKvBookSearch::YearFilePath(const QString& folder, const QString& year, const QString& strExt) {
  const QString wanted = year + u'.' + strExt;
  const QString path = folder + u'/' + wanted;
  if (QFileInfo::exists(path)) return path;
  const QDir dir(folder.isEmpty() ? QStringLiteral("/") : folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return folder + u'/' + name;
  return path;
}

// The searches do not call this themselves: without it, results of a second search add to the
// first, and folders already visited are not entered again.
void CKvBookSearch::Clear() {
  m_folders.clear();
  m_visited.clear();
}

void CKvBookSearch::SearchFolder(const QString& folder) {
  // Walk consults m_roots at every change of device, so the roots must be read before it starts.
  m_roots = SearchRoots();
  const QString start = WithoutTrailingSeparator(QDir(folder).absolutePath());
  unsigned long long dev = 0, ino = 0;
  if (!FolderIdentity(start, &dev, &ino)) return;
  // With false, the walk may pass into another volume mounted below the start, provided that
  // volume is one of the search roots.
  Walk(start, dev, false);
}

void CKvBookSearch::SearchAllDisks() {
  m_roots = SearchRoots();
  for (const QString& root : m_roots) {
    unsigned long long dev = 0, ino = 0;
    if (!FolderIdentity(root, &dev, &ino)) continue;
    // Each disk keeps to itself: a disk mounted inside another is searched
    // as its own root.
    Walk(WithoutTrailingSeparator(root), dev, true);
  }
}

// Goes depth-first through one tree. A folder that cannot be read, was visited before or lies on a
// volume not to be entered ends its branch quietly.
void CKvBookSearch::Walk(const QString& folder, unsigned long long rootDevice, bool bStayOnDevice) {
  unsigned long long dev = 0, ino = 0;
  if (!FolderIdentity(folder, &dev, &ino)) return;
  if (m_visited.contains({dev, ino})) return;  // a folder met again through a bind mount
  if (dev != rootDevice) {
    // Another volume mounted inside this tree.
    if (bStayOnDevice || !m_roots.contains(folder)) return;
  }
  // Marked only after the device check. A volume refused here while its parent disk is searched
  // stays unmarked; marked earlier, it would be skipped when its own turn as a root comes.
  m_visited.insert({dev, ino});
  if (m_progress) m_progress(folder);

  const QDir dir(folder);
  const QFileInfoList entries = dir.entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  bool found = false;
  // Below "/" the base is empty, so a child is "/home" and not "//home", which would match no
  // entry in m_roots.
  const QString base = folder == u"/" ? QString() : folder;
  for (const QFileInfo& entry : entries) {
    if (entry.isSymLink()) continue;
    if (entry.isDir()) {
      // Hands on this folder's device, not the one the search started with. If a walk begun on
      // device 1 enters a listed volume on device 2, the folders inside are compared with 2;
      // compared with 1, they would be refused as foreign.
      Walk(base + u'/' + entry.fileName(), dev, bStayOnDevice);
      continue;
    }
    // One valid file is enough to list the folder, so no further file is opened. The loop still
    // runs on, because subfolders may come later in the name order.
    if (found || !IsYearTitle(entry, m_strExt)) continue;
    if (!IsValidYearFile(entry.absoluteFilePath(), m_strExt)) continue;
    found = true;
    const QString listed = ListedFolder(entry);
    bool present = false;
    for (const QString& f : m_folders)
      if (f.compare(listed, Qt::CaseInsensitive) == 0) present = true;
    if (!present) m_folders << listed;
  }
}

// ---- The dialog -------------------------------------------------------------------

CKvBookSearchDlg::CKvBookSearchDlg(bool bOpenMode, QWidget* parent)
    : CKvDlg(kDialogId, parent), m_bOpenMode(bOpenMode) {
  setWindowTitle(QStringLiteral("建立新账套"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* caption = new QLabel(QStringLiteral("&N.搜索位置："), this);
  KvSetCtrlId(caption, kLocationCaptionId);
  m_pLocation = new CKvEdit(this);
  KvSetCtrlId(m_pLocation, kLocationId);
  caption->setBuddy(m_pLocation);
  m_pBrowse = new QPushButton(QStringLiteral("浏览..."), this);
  KvSetCtrlId(m_pBrowse, kBrowseId);
  top->addWidget(caption);
  top->addWidget(m_pLocation, 1);
  top->addWidget(m_pBrowse);
  layout->addLayout(top);

  auto* lists = new QGridLayout;
  m_pFolderModel = new QStringListModel(this);
  m_pFolders = new QListView(this);
  KvSetCtrlId(m_pFolders, kFoldersId);
  m_pFolders->setModel(m_pFolderModel);
  m_pFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_pYearModel = new QStringListModel(this);
  m_pYears = new QListView(this);
  KvSetCtrlId(m_pYears, kYearsId);
  m_pYears->setModel(m_pYearModel);
  m_pYears->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A folder or year that looks current is the selected one Open takes.
  KvKeepCurrentRowChosen(m_pFolders);
  KvKeepCurrentRowChosen(m_pYears);
  m_pAnimation = new QLabel(this);
  m_pAnimation->setFixedSize(kFrameSize, kFrameSize);
  lists->addWidget(m_pFolders, 0, 0, 2, 1);
  lists->addWidget(m_pYears, 0, 1);
  lists->addWidget(m_pAnimation, 1, 1, Qt::AlignLeft | Qt::AlignTop);
  lists->setColumnStretch(0, 3);
  lists->setColumnStretch(1, 1);
  layout->addLayout(lists, 1);

  auto* buttons = new QHBoxLayout;
  m_pSearch = new QPushButton(QStringLiteral("搜索"), this);
  KvSetCtrlId(m_pSearch, kSearchId);
  m_pOpen = new QPushButton(QStringLiteral("打开"), this);
  KvSetCtrlId(m_pOpen, kOpenId);
  m_pOpen->setDefault(true);
  m_pCancel = CreateButton(IDCANCEL, QStringLiteral("取消"));
  buttons->addStretch();
  for (QPushButton* b : {m_pSearch, m_pOpen, m_pCancel}) buttons->addWidget(b);
  layout->addLayout(buttons);
  resize(560, 360);

  connect(m_pSearch, &QPushButton::clicked, this,
          [this] { KvRunGuarded(QStringLiteral("搜索账套"), [this] { OnSearch(); }, this); });
  connect(m_pOpen, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  // The connection belongs to the selection model the view has now. A later setModel on the view
  // would replace that model and lose it, so the list is refilled through setStringList only.
  connect(m_pFolders->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            KvRunGuarded(QString(), [this, current] { OnFolderSelected(current.row()); }, this);
          });
  connect(m_pYears, &QListView::doubleClicked, this, [this] { OnOK(); });

  // "/" is the folder separator here, so only the characters no path may
  // hold are refused.
  m_pLocation->SetInputMask(QStringLiteral("STRING NOT *?\"><|"), 260);
}

bool CKvBookSearchDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pOpen->setEnabled(true);
  DoDataExchange(false);
  return true;
}

void CKvBookSearchDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) m_strLocation = m_pLocation->text();
  else m_pLocation->setText(m_strLocation);
}

QString CKvBookSearchDlg::Extension() const {
  CKvApp* app = GetKvApp();
  return app ? app->GetDataFileExt() : QStringLiteral("wtd");
}

QStringList CKvBookSearchDlg::GetFolders() const { return m_pFolderModel->stringList(); }
QStringList CKvBookSearchDlg::GetYears() const { return m_pYearModel->stringList(); }

// A row can be current without being selected; only a row that is both counts, otherwise the
// result is -1.
int CKvBookSearchDlg::SelectedFolderRow() const {
  const QModelIndex index = m_pFolders->currentIndex();
  return index.isValid() && m_pFolders->selectionModel()->isSelected(index) ? index.row() : -1;
}

QString CKvBookSearchDlg::SelectedYear() const {
  const QModelIndex index = m_pYears->currentIndex();
  if (!index.isValid() || !m_pYears->selectionModel()->isSelected(index)) return QString();
  return index.data().toString();
}

// A year not in the list leaves the selection alone. ClearAndSelect makes the row both current and
// selected, as SelectedYear requires.
void CKvBookSearchDlg::SelectYear(const QString& year) {
  const int row = static_cast<int>(GetYears().indexOf(year));
  if (row >= 0)
    m_pYears->selectionModel()->setCurrentIndex(m_pYearModel->index(row),
                                                QItemSelectionModel::ClearAndSelect);
}

void CKvBookSearchDlg::SetSearching(bool searching) {
  for (QPushButton* b : {m_pSearch, m_pOpen, m_pCancel, m_pBrowse}) b->setEnabled(!searching);
  // Read-only rather than disabled: the field still shows the folder being searched.
  m_pLocation->setReadOnly(searching);
}

// Called once for each folder entered, so a picture stays for five folders and the three bitmaps
// 405 to 407 take turns. The counter wraps at 100, a multiple of five, which keeps the rhythm
// even.
void CKvBookSearchDlg::AnimationStep() {
  if (m_nTick % 5 == 0) {
    m_pAnimation->setPixmap(KvLoadBitmap(405 + m_nFrame % 3));
    ++m_nFrame;
  }
  m_nTick = (m_nTick + 1) % 100;
}

void CKvBookSearchDlg::OnSearch() {
  UpdateData(true);
  // Kept apart because the progress handler overwrites the field; the text is put back after the
  // search. Empty text means all disks.
  const QString location = m_strLocation.trimmed();
  SetSearching(true);
  m_pFolderModel->setStringList({});
  m_pYearModel->setStringList({});

  CKvBookSearch search(Extension());
  QElapsedTimer sinceRepaint;
  sinceRepaint.start();
  // Capturing the local timer by reference is sound because the handler is called only during the
  // search calls below.
  search.m_progress = [this, &sinceRepaint](const QString& folder) {
    // Progress: the folder being searched and the animation; the window is
    // repainted at most every few hundredths of a second, so that a large
    // tree is not slowed down by drawing.
    m_pLocation->setText(folder);
    AnimationStep();
    if (sinceRepaint.elapsed() >= 40) {
      // Clicks and keys are held back here, so no user command can start in the middle of a
      // search.
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      sinceRepaint.restart();
    }
  };
  if (location.isEmpty()) search.SearchAllDisks();
  else search.SearchFolder(location);
  m_pFolderModel->setStringList(search.Folders());

  m_strLocation = location;
  DoDataExchange(false);
  SetSearching(false);

  // The open data file's folder and year, when they were found.
  CKvApp* app = GetKvApp();
  CKvAccountSet* set = app ? app->GetAccountSet() : nullptr;
  if (!set) return;
  const QString openFolder = set->GetDataDir();
  const QStringList folders = search.Folders();
  for (int i = 0; i < folders.size(); ++i) {
    if (folders[i].compare(openFolder, Qt::CaseInsensitive) != 0) continue;
    // This fires currentRowChanged, so OnFolderSelected has already filled the year list, and
    // selected its last year, when the open year is looked up below.
    m_pFolders->selectionModel()->setCurrentIndex(m_pFolderModel->index(i),
                                                  QItemSelectionModel::ClearAndSelect);
    const QString year = QString::number(set->GetYear());
    if (GetYears().contains(year)) {
      SelectYear(year);
      CKvLogTask(kLogSearch, QStringLiteral("搜索账套"));
    }
    break;
  }
}

void CKvBookSearchDlg::OnFolderSelected(int row) {
  const QStringList folders = GetFolders();
  // An invalid index arrives as row -1 and leaves the years as they are.
  if (row < 0 || row >= folders.size()) return;
  m_strLocation = folders[row];
  DoDataExchange(false);
  m_pYearModel->setStringList(CKvBookSearch::ListYears(folders[row], Extension()));
  // With 2022, 2023 and 2024 listed, 2024 is selected.
  if (m_pYearModel->rowCount() > 0) SelectYear(GetYears().last());
}

void CKvBookSearchDlg::OnBrowse() {
  // The text as typed, not yet stored, becomes the folder the chooser starts from. Choosing a
  // folder only fills the field; it starts no search.
  UpdateData(true);
  CKvFolderDlg dlg(m_strLocation, this);
  if (dlg.DoModal() != IDOK) return;
  m_strLocation = dlg.GetFolder();
  DoDataExchange(false);
}

bool CKvBookSearchDlg::CheckAndApply() {
  // Cleared first, so that a call which fails for want of a folder or a year leaves no earlier
  // path behind.
  m_strResultPath.clear();
  const int row = SelectedFolderRow();
  if (row < 0) return false;
  m_strResultPath = GetFolders().value(row);
  const QString year = SelectedYear();
  if (year.isEmpty()) {
    m_strResultPath.clear();
    return false;
  }
  // Up to here the member holds the folder: "/data" with 2023 becomes "/data/2023.wtd", or the
  // spelling found on disk.
  m_strResultPath = CKvBookSearch::YearFilePath(m_strResultPath, year, Extension());
  m_strLocation = GetFolders().value(row);
  return true;
}

/*
 * Lets the user choose a folder from a tree that is read from disk level by level, or type one
 * into a field. An item carries its path and a "listed" flag in its data roles, and expanding or
 * highlighting it lists its sub-folders once. A change of the current item emits folderSelected,
 * which the dialog copies into m_sFolder and the field. Filling the tree therefore overwrites
 * both, and OnInitDialog restores the given path afterwards. OK checks the field's text, not the
 * tree's highlight.
 */
#include "ui/kvfolderdlg.h"

#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "framework/kvmessagebox.h"
#include "util/kvpathname.h"
#include "ui/kvcurrentrow.h"

namespace {

constexpr int kPathRole = Qt::UserRole;
// True once FillChildren has run for the item, even when it found nothing.
constexpr int kListedRole = Qt::UserRole + 1;
// Without NoDotAndDotDot, "." and ".." would count as sub-folders and the tree would have no end.
constexpr QDir::Filters kFolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;

// Stops at the first entry found, so a large folder costs no full listing here.
bool HasSubFolders(const QString& path) { return QDirIterator(path, kFolders).hasNext(); }

// Created on the first call, so the icon is looked up once and not before the application runs.
QIcon FolderIcon() {
  static const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
  return icon;
}

}  // namespace

// ============================================================================
// CKvFolderTree
// ============================================================================

CKvFolderTree::CKvFolderTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setRootIsDecorated(true);
  // The highlighted folder is the one in the field: the tree taking the
  // keyboard with none highlighted (a path typed that is no folder yet)
  // highlights none of its own, which would replace the typed path.
  KvKeepCurrentRowChosen(this);
  connect(this, &QTreeWidget::itemExpanded, this, &CKvFolderTree::FillChildren);
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now) { OnCurrentChanged(now); });
  // A click on the folder that is highlighted already puts it back in the field.
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (const QString path = ItemPath(item); !path.isEmpty()) emit folderSelected(path);
  });
}

QString CKvFolderTree::ItemPath(const QTreeWidgetItem* item) {
  return item ? item->data(0, kPathRole).toString() : QString();
}

QTreeWidgetItem* CKvFolderTree::AddFolder(QTreeWidgetItem* parent, const QString& path, const QString& name) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setText(0, name);
  item->setIcon(0, FolderIcon());
  item->setData(0, kPathRole, path);
  // An item not yet listed has no children, and Qt would draw no expand button for it; the policy
  // shows one in advance.
  item->setChildIndicatorPolicy(HasSubFolders(path) ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicator);
  return item;
}

void CKvFolderTree::FillRoot() {
  clear();
  const QString home = QDir::homePath();
  AddFolder(nullptr, home, home);
  // When the home folder is itself the root, a second entry would repeat it.
  if (home != QDir::rootPath()) AddFolder(nullptr, QDir::rootPath(), QDir::rootPath());
  if (QTreeWidgetItem* first = topLevelItem(0)) {
    first->setExpanded(true);
    setCurrentItem(first);
  }
}

bool CKvFolderTree::SelectFolder(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isDir()) return false;
  // Items store absolute paths and are compared as text, so a trailing slash or ".." has to go
  // first: "/home/u/../u/docs/" becomes "/home/u/docs".
  const QString target = QDir::cleanPath(info.absoluteFilePath());
  const auto contains = [&target](const QString& folder) {
    // The added slash keeps "/home/ab" from counting as inside "/home/a". The root "/" ends in one
    // already, and "//" would match nothing.
    return target == folder || target.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
  };
  // The root nearest to the folder: the home folder before the file system's root.
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = topLevelItem(i);
    if (contains(ItemPath(root)) && (!item || ItemPath(root).size() > ItemPath(item).size())) item = root;
  }
  // Goes down one level a pass: for "/home/u/a/b" from "/home/u" it opens "a", then "b". No
  // matching child makes item null, as for a folder created after its parent was listed.
  while (item && ItemPath(item) != target) {
    // Called directly, not left to the expansion's signal, so the children exist before the search
    // below.
    FillChildren(item);
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i)
      if (contains(ItemPath(item->child(i)))) next = item->child(i);
    item = next;
  }
  // The highlight stays as it was, but levels opened on the way stay open.
  if (!item) return false;
  setCurrentItem(item);
  scrollToItem(item);
  return true;
}

void CKvFolderTree::FillChildren(QTreeWidgetItem* item) {
  if (!item || item->data(0, kListedRole).toBool()) return;
  // Set before reading, so an empty or failed listing is not tried again; FillRoot builds new
  // items without the flag.
  item->setData(0, kListedRole, true);
  const QString path = ItemPath(item);
  if (path.isEmpty()) return;
  const QFileInfoList folders = QDir(path).entryInfoList(kFolders, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& info : folders) AddFolder(item, info.absoluteFilePath(), info.fileName());
  // The folder may have lost its sub-folders since the button was decided on.
  if (folders.isEmpty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CKvFolderTree::OnCurrentChanged(QTreeWidgetItem* item) {
  // Null means nothing is highlighted, as OnInitDialog arranges for a path that is no folder; the
  // field keeps its text.
  if (!item) return;
  // Listing now keeps the expand button true to what is there.
  if (item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator) FillChildren(item);
  const QString path = ItemPath(item);
  if (!path.isEmpty()) emit folderSelected(path);
}

// ============================================================================
// CKvFolderDlg
// ============================================================================

CKvFolderDlg::CKvFolderDlg(const QString& sFolder, QWidget* parent)
    : CKvDlg(IDD_FOLDER, parent), m_sFolder(sFolder), m_sInitial(sFolder) {
  setWindowTitle(QStringLiteral("文件夹浏览"));
  m_bEnterMovesFocus = false;  // Enter confirms
  m_pEdit = new QLineEdit(this);
  KvSetCtrlId(m_pEdit, IDC_FOLDER_PATH);
  m_pTree = new CKvFolderTree(this);
  KvSetCtrlId(m_pTree, IDC_FOLDER_TREE);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&S.确认"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  ok->setDefault(true);

  auto* layout = new QGridLayout(this);
  layout->addWidget(m_pEdit, 0, 0);
  // The tree spans rows 1 to 3 while the buttons take 1 and 2; the stretch on row 3 keeps them at
  // the top.
  layout->addWidget(m_pTree, 1, 0, 3, 1);
  layout->addWidget(ok, 1, 1);
  layout->addWidget(cancel, 2, 1);
  layout->setRowStretch(3, 1);
  resize(420, 360);

  connect(m_pTree, &CKvFolderTree::folderSelected, this, [this](const QString& path) {
    m_sFolder = path;
    m_pEdit->setText(path);
  });
}

bool CKvFolderDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pTree->FillRoot();  // selects the first root, which reports its path
  if (!m_sInitial.isEmpty()) {
    // The given folder is the highlighted one; a path that is not (yet) a
    // folder stands in the field with nothing highlighted.
    if (!m_pTree->SelectFolder(m_sInitial)) m_pTree->setCurrentItem(nullptr);
    // FillRoot and SelectFolder have put a tree path into m_sFolder by now; this brings back the
    // text exactly as given, which UpdateData then shows.
    m_sFolder = m_sInitial;
  }
  UpdateData(false);
  m_pEdit->setFocus();
  return true;
}

void CKvFolderDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate)
    m_sFolder = m_pEdit->text();
  else
    m_pEdit->setText(m_sFolder);
}

bool CKvFolderDlg::CheckAndApply() {
  // Typing does not touch m_sFolder, so the field is read again here.
  m_sFolder = m_pEdit->text();
  if (m_sFolder.isEmpty()) {
    KvMessageBox(QStringLiteral("没有指定文件夹名！"), QString(), KVMB_ICONERROR, this);
    return false;
  }
  CKvPathName checker(m_sFolder);
  checker.CheckFileExists();
  QString text;
  if (checker.GetStatusText(text) != CKvPathName::kOk) {
    KvMessageBox(text, QString(), KVMB_ICONERROR, this);
    return false;
  }
  if (QFileInfo(m_sFolder).isDir()) return true;
  const QString ask = QStringLiteral("文件夹“%1”不存在，要创建它吗？").arg(m_sFolder);
  // Answering no still accepts the path, so GetFolder may return a folder that does not exist.
  if (KvMessageBox(ask, QString(), KVMB_ICONQUESTION | KVMB_YESNO, this) != KVID_YES) return true;
  // The same checker then holds the outcome of the creation, which the next status call reads.
  checker.CreateFolderPath(m_sFolder);
  // A folder that could not be made is no choice: say so and stay open.
  if (checker.GetStatusText(text) != CKvPathName::kOk) {
    KvMessageBox(text, QString(), KVMB_ICONERROR, this);
    return false;
  }
  return true;
}

/*
 * Runs the log-in: a tree of yearly files under a root folder and on servers, the choice of an
 * operator, and the checks a file must pass. CBookDirTree rebuilds itself in Refill from
 * m_strRoot, m_servers and m_selectionPath, which the dialog sets beforehand, and then emits
 * selectionMoved. The dialog answers by loading the operators of the selected file. CheckAndApply
 * opens that file as the chosen operator, checks the password and compares the version stamp. The
 * password helpers also serve the new-year dialog.
 */
#include "app/kvopendatadlg.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kvapp.h"
#include "app/kvbooksearchdlg.h"
#include "app/kvnewyeardlg.h"
#include "app/kvserverdlg.h"
#include "data/kvdatabase.h"
#include "data/syscsrecord.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "ui/kvfolderdlg.h"
#include "ui/kvwaitsplash.h"
#include "util/kvgbk.h"
#include "util/kvlocation.h"
#include "util/numbertext.h"
#include "ui/kvcurrentrow.h"

namespace {

// An item's text is made for display, so the exact file name of a year and the locator of a server
// are kept under roles of their own.
constexpr int kFileNameRole = Qt::UserRole + 2;
constexpr int kServerRole = Qt::UserRole + 3;
constexpr int kCutCommand = 57635;
constexpr int kCopyCommand = 57634;
constexpr int kPasteCommand = 57637;

// Used for the tree's items and by BuildSelectionPath. Refill finds the selection by comparing
// item texts, so both sides must build the same text, such as "2024 年".
const QString kYearSuffix = QStringLiteral(" 年");

QString DefaultExtension() {
  CKvApp* app = GetKvApp();
  return app ? app->GetDataFileExt() : QStringLiteral("wtd");
}

// A folder without its trailing separators ("/" stays "/").
QString StripTrailingSeparators(QString path) {
  while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\'))) path.chop(1);
  return path;
}

// The test keeps the root folder right: "/" and "a" give "/a", "/data" and "a" give "/data/a".
QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Names in the order of their bytes in the Chinese code page.
void SortByGbk(QStringList& names) {
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return kvgbk::Encode(a) < kvgbk::Encode(b); });
}

// nImage is used as the index without a check, so it must lie between 0 and 4: drive, closed
// folder, open folder, file, network drive. The order of the table is therefore part of the
// meaning of kImageRole.
QIcon ImageIcon(int nImage) {
  static const QStyle::StandardPixmap kIcons[] = {QStyle::SP_DriveHDIcon, QStyle::SP_DirClosedIcon,
                                                  QStyle::SP_DirOpenIcon, QStyle::SP_FileIcon,
                                                  QStyle::SP_DriveNetIcon};
  return QApplication::style()->standardIcon(kIcons[nImage]);
}

// The small dialog that asks for the administrator's password.
class CKvAdminPasswordDlg : public CKvDlg {
 public:
  // The edit takes the same characters and the same length of 10 as the password edit of the
  // log-in dialog, so what can be typed there can be typed here. The two must be changed together.
  explicit CKvAdminPasswordDlg(QWidget* parent) : CKvDlg(IDD_OPEN_DATA, parent) {
    setWindowTitle(QStringLiteral("系统管理操作员口令"));
    m_pEdit = new CKvEdit(this);
    KvSetCtrlId(m_pEdit, IDC_LOGIN_PASSWORD);
    m_pEdit->setEchoMode(QLineEdit::Password);
    m_pEdit->SetInputMask(QStringLiteral("STRING 0123456789abcdefghijklmnopqrstuvwxyz"));
    m_pEdit->setMaxLength(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CreateButton(IDOK, QStringLiteral("&O.确定")));
    buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入系统管理操作员“101”的口令："), this));
    layout->addWidget(m_pEdit);
    layout->addLayout(buttons);
    m_bEnterMovesFocus = false;
  }
  QString Text() const { return m_pEdit->text(); }

 private:
  CKvEdit* m_pEdit;
};

}  // namespace

// ============================================================================
// Version stamp and the administrator's password
// ============================================================================

KvVersionStamp KvReadVersionStamp(CKvDatabase* pDb) {
  KvVersionStamp stamp;
  CSysCsRecord rec(pDb);
  CSysCsRecord row;
  // Both rows are optional: one that is not found leaves its fields of the stamp at their initial
  // values.
  if (rec.Select(9133, 1, &row) == 1) {
    auto number = [](QString text) {
      text.remove(u' ').remove(u'\t').remove(u'\r').remove(u'\n');
      return TextToInt(text, 0);
    };
    stamp.marker = static_cast<int>(TextToLong(row.CsNa.trimmed(), 0));
    // The first four characters are the version and the rest is the revision, so "7   22" gives 7
    // and 22. The helper strips the padding before converting, and text that is no number falls
    // back to 0.
    stamp.major = number(row.CsVal.left(4));
    stamp.minor = number(row.CsVal.mid(4));
  }
  if (rec.Select(9133, 2, &row) == 1) stamp.product = row.CsVal;
  return stamp;
}

void KvWriteVersionStamp(CKvDatabase* pDb, int nVersion, int nRevision, const QString& strProductText) {
  // The number and the product text belong together: if an insert throws, Commit is not reached
  // for either of them.
  CKvTransaction trans(pDb);
  CSysCsRecord rec(pDb);
  rec.Delete(9133, 1);
  CSysCsRecord row;
  // The negative width pads on the right, so version 7 and revision 22 give "7   22".
  // KvReadVersionStamp splits after exactly four characters, which this padding guarantees for
  // versions up to 9999.
  row.Set(9133, 1, QStringLiteral("0"), QStringLiteral("%1").arg(nVersion, -4) + QString::number(nRevision));
  rec.Insert(row, pDb, dbFailOnError);
  CSysCsRecord product;
  // The product row is rewritten only when it is missing or differs in more than letter case.
  if (rec.Select(9133, 2, &product) != 1 || product.CsVal.compare(strProductText, Qt::CaseInsensitive) != 0) {
    rec.Delete(9133, 2);
    row.Set(9133, 2, QString(), strProductText);
    rec.Insert(row, pDb, dbFailOnError);
  }
  trans.Commit();
}

int KvCompareVersion(const KvVersionStamp& stamp, int nVersion, int nRevision) {
  // The revision counts only between equal versions. Against version 7 and revision 22, a stamp of
  // 6 and 90 gives -1 and one of 7 and 30 gives 1.
  if (stamp.major != nVersion) return stamp.major > nVersion ? 1 : -1;
  if (stamp.minor != nRevision) return stamp.minor > nRevision ? 1 : -1;
  return 0;
}

QString KvNewerVersionRefusal(const KvVersionStamp& stamp, int nVersion, int nRevision) {
  if (KvCompareVersion(stamp, nVersion, nRevision) <= 0) return QString();
  return QStringLiteral("这是高版本软件“%1”创建的数据文件,不能打开！").arg(stamp.product);
}

// Returns 0 when the password is right, 1 when the file does not open, 2 when it opens without
// operator 101 and 3 when the password fails; OnDeleteFile picks the control to focus from this
// number. The file is closed before the comparison, so the code relies on acc keeping the
// operator's number and password after Close.
int KvCheckAdminPassword(const QString& strPath, const QString& strTyped, const QString& strExt) {
  CKvAccountSet acc;
  if (!acc.Open(strPath, QStringLiteral("101"), true, strExt)) return 1;
  acc.Close();
  if (acc.GetOperatorNo() != QStringLiteral("101")) {
    KvMessageBox(QStringLiteral("该年度文件中无操作员列表！"), QString(), KVMB_ICONERROR);
    return 2;
  }
  QString damaged;
  // When CheckPassword puts a text into damaged, that text is shown in place of the usual
  // wrong-password message.
  if (!CKvOperatorRec::CheckPassword(acc.GetOperatorPassword(), strTyped, &damaged)) {
    KvMessageBox(damaged.isEmpty() ? QStringLiteral("系统操作员口令有误，请重输！") : damaged, QString(),
                 KVMB_ICONERROR);
    return 3;
  }
  return 0;
}

bool KvAskAdminPassword(QWidget* parent, QString* pTyped) {
  CKvAdminPasswordDlg dlg(parent);
  // On cancel the caller's string is left untouched.
  if (dlg.DoModal() != IDOK) return false;
  *pTyped = dlg.Text();
  return true;
}

// ============================================================================
// CBookDirTree
// ============================================================================

CBookDirTree::CBookDirTree(QWidget* parent) : QTreeView(parent), m_pModel(new QStandardItemModel(this)) {
  setModel(m_pModel);
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  KvKeepCurrentRowChosen(this);  // the item that looks current is the selected one
  m_strExt = DefaultExtension();
  // setModel installs a new selection model, so this connection has to come after it.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // Refill clears and rebuilds the model, which moves the current index. Without this guard the
    // remembered path would be overwritten before Refill has used it to find the selection again.
    if (m_bFilling) return;
    // The path follows the user, so that a refill keeps the selection.
    m_selectionPath.clear();
    // Climbs from the item to its top and prepends each text, so the path reads from the root
    // down: "/data", "Books", "2024 年".
    for (QStandardItem* item = m_pModel->itemFromIndex(current); item; item = item->parent())
      m_selectionPath.prepend(item->text());
    emit selectionMoved();
  });
  auto setFolderImage = [this](const QModelIndex& index, int nImage) {
    QStandardItem* item = m_pModel->itemFromIndex(index);
    // Items without a parent, the root and the servers, keep their own images, and so do year
    // files. The open and closed images are for folders in between.
    if (item && item->parent() && item->data(kImageRole).toInt() != 3) SetImage(item, nImage);
  };
  connect(this, &QTreeView::expanded, this, [setFolderImage](const QModelIndex& i) { setFolderImage(i, 2); });
  connect(this, &QTreeView::collapsed, this, [setFolderImage](const QModelIndex& i) { setFolderImage(i, 1); });
}

bool CBookDirTree::IsYearFileName(const QString& strName, const QString& strExt) {
  // With the extension wtd a name must have 5 + 3 = 8 characters: "2024.wtd" and "2024.WTD" pass,
  // "24.wtd" does not. isDigit also accepts digits of other scripts, which the limit of 0x7f below
  // shuts out.
  if (strName.size() != 5 + strExt.size() || strName[4] != u'.') return false;
  for (int i = 0; i < 4; ++i)
    if (!strName[i].isDigit() || strName[i].unicode() > 0x7f) return false;
  return strName.mid(5).compare(strExt, Qt::CaseInsensitive) == 0;
}

void CBookDirTree::SetImage(QStandardItem* item, int nImage) {
  // The number serves as the kind of the item as well as its picture: IsYearItem, IsServerItem and
  // ItemPath read it back. Setting an icon without it would make them misjudge the item.
  item->setData(nImage, kImageRole);
  item->setIcon(ImageIcon(nImage));
}

// Works depth first and returns whether this folder or one below it holds a year file. The
// recursive call drops the item of a folder that returned false, so only branches leading to a
// year remain. Refill ignores the result for the root, which therefore stays even when empty.
bool CBookDirTree::FillFolder(QStandardItem* parent, const QString& strFolder) {
  // Every folder once, however links lead back to it.
  static thread_local QSet<QString>* visited = nullptr;
  // The outermost call lends this set to the recursion through the static pointer; the inner calls
  // find the pointer set and leave their own set unused.
  QSet<QString> own;
  const bool top = visited == nullptr;
  if (top) visited = &own;
  // The canonical path has links resolved, so a link back to a parent folder is recognised as
  // already visited. It is empty for a path that does not exist, and nothing is read then.
  const QString canonical = QFileInfo(strFolder).canonicalFilePath();
  bool found = false;
  if (!canonical.isEmpty() && !visited->contains(canonical)) {
    visited->insert(canonical);
    const QDir dir(strFolder);
    QStringList folders, files;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
      if (fi.isDir())
        folders.append(fi.fileName());
      else if (IsYearFileName(fi.fileName(), m_strExt))
        files.append(fi.fileName());
    }
    // Files and folders are sorted apart and the files are added first, so the years of a folder
    // stand above its subfolders.
    SortByGbk(files);
    SortByGbk(folders);
    for (const QString& name : files) {
      auto* item = new QStandardItem(name.left(4) + kYearSuffix);
      // The shown text drops the extension, whose letter case may differ from file to file, as in
      // "2024.WTD". ItemPath needs the name exactly as it is on disk.
      item->setData(name, kFileNameRole);
      SetImage(item, 3);
      parent->appendRow(item);
      found = true;
    }
    for (const QString& name : folders) {
      auto* item = new QStandardItem(name);
      SetImage(item, 1);
      // The item joins the tree before its contents are known, because the recursion adds rows to
      // it. If nothing turns up below, removeRow takes it out and deletes it.
      parent->appendRow(item);
      if (FillFolder(item, JoinPath(strFolder, name)))
        found = true;
      else
        parent->removeRow(item->row());
    }
  }
  // The set belongs to this call and ends with it. A pointer left behind would make the next fill
  // work on a destroyed set.
  if (top) visited = nullptr;
  return found;
}

void CBookDirTree::FillServer(QStandardItem* item, const QString& server) {
  // A server that could not be reached is asked again on 刷新 alone, not at
  // every selection that refills the tree.
  if (m_unreachable.contains(server)) return;
  QStringList names;
  try {
    names = KvListServerYears(server);
  } catch (const CKvDbException&) {
    // Not reached (stopped, a wrong host or password): the server's words,
    // and the dialog goes on with what it has.
    m_unreachable << server;
    KvShowException(QString(), std::current_exception(), this);
    // Refill has already added the server's item, so it stays in the tree without years and can
    // still be selected and taken off the list.
    return;
  }
  QStringList years;
  for (const QString& name : names)
    if (IsYearFileName(name, m_strExt)) years << name;
  SortByGbk(years);
  for (const QString& name : years) {
    auto* year = new QStandardItem(name.left(4) + kYearSuffix);
    year->setData(name, kFileNameRole);
    SetImage(year, 3);
    item->appendRow(year);
  }
}

void CBookDirTree::Refill() {
  CKvWaitSplash wait;
  m_bFilling = true;
  // The items are destroyed by clear(), so open folders are remembered by their text. Only the
  // level directly under the root is kept this way.
  QStringList expanded;
  if (QStandardItem* root = m_pModel->item(0)) {
    for (int i = 0; i < root->rowCount(); ++i) {
      QStandardItem* child = root->child(i);
      if (child->data(kImageRole).toInt() != 3 && isExpanded(child->index())) expanded.append(child->text());
    }
  }
  m_pModel->clear();
  auto* root = new QStandardItem(m_strRoot);
  SetImage(root, 0);
  m_pModel->appendRow(root);
  FillFolder(root, m_strRoot);
  expand(root->index());
  for (const QString& server : m_servers) {
    auto* item = new QStandardItem(server);
    item->setData(server, kServerRole);
    SetImage(item, kServerImage);
    m_pModel->appendRow(item);
    FillServer(item, server);
    expand(item->index());
  }
  for (int i = 0; i < root->rowCount(); ++i) {
    QStandardItem* child = root->child(i);
    if (child->data(kImageRole).toInt() == 3) continue;
    for (const QString& text : expanded) {
      if (text.compare(child->text(), Qt::CaseInsensitive) == 0) {
        expand(child->index());
        SetImage(child, 2);
      }
    }
  }

  QStandardItem* selected = nullptr;
  QStandardItem* top = nullptr;
  // The first part of the path picks the top item, either the root or a server. An empty path
  // skips the search, and then nothing is selected at the end.
  for (int i = 0; i < m_pModel->rowCount() && !top && !m_selectionPath.isEmpty(); ++i) {
    QStandardItem* item = m_pModel->item(i);
    // A folder's case may differ; a server's locator is compared as written.
    const bool server = item->data(kImageRole).toInt() == kServerImage;
    if (server ? KvLocationKey(m_selectionPath[0]) == item->text()
               : m_selectionPath[0].compare(item->text(), Qt::CaseInsensitive) == 0)
      top = item;
  }
  if (top) {
    selected = top;
    // Goes down one level for each further part and stops at the first that is missing, so the
    // nearest level still present is selected. When a folder has lost its last year and is no
    // longer listed, its parent is chosen.
    for (int level = 1; level < m_selectionPath.size(); ++level) {
      QStandardItem* next = nullptr;
      for (int i = 0; i < selected->rowCount() && !next; ++i)
        if (selected->child(i)->text().compare(m_selectionPath[level], Qt::CaseInsensitive) == 0)
          next = selected->child(i);
      if (!next) break;
      selected = next;
    }
  }
  if (selected) {
    setCurrentIndex(selected->index());
    scrollTo(selected->index());
  } else {
    selectionModel()->clearCurrentIndex();
  }
  // The handler of currentChanged was muted during the rebuild, so one signal is sent by hand at
  // the end. Listeners thus see only the final selection, and the operators are loaded once per
  // refill.
  m_bFilling = false;
  emit selectionMoved();
}

QString CBookDirTree::ItemPath(const QModelIndex& index) const {
  QStringList parts;
  QStandardItem* item = m_pModel->itemFromIndex(index);
  const QStandardItem* leaf = item;
  const QString server = ItemServer(index);
  // A server's item stands for the server itself, and a year below it is joined to the server's
  // locator instead of to a folder path.
  if (!server.isEmpty())
    return leaf->data(kImageRole).toInt() == 3 ? KvLocationJoin(server, leaf->data(kFileNameRole).toString()) : server;
  for (; item; item = item->parent()) parts.prepend(item->text());
  // An invalid index has no item, so parts is empty and the function returns before leaf is used.
  if (parts.isEmpty()) return QString();
  if (leaf->data(kImageRole).toInt() == 3) parts.last() = leaf->data(kFileNameRole).toString();
  // The root item's text is the whole root path, so the further parts each add one level: "/data",
  // "Books" and a year whose stored name is "2024.wtd" give "/data/Books/2024.wtd".
  QString path = parts[0];
  for (int i = 1; i < parts.size(); ++i) path = JoinPath(path, parts[i]);
  return path;
}

bool CBookDirTree::IsYearItem(const QModelIndex& index) const {
  return index.isValid() && index.data(kImageRole).toInt() == 3;
}

bool CBookDirTree::IsServerItem(const QModelIndex& index) const {
  return index.isValid() && index.data(kImageRole).toInt() == kServerImage;
}

QString CBookDirTree::ItemServer(const QModelIndex& index) const {
  // Only the top items of servers carry kServerRole. Climbing to the top therefore gives the
  // server for the item itself and its years, and an empty string for anything under the root
  // folder.
  QModelIndex top = index;
  while (top.isValid() && top.parent().isValid()) top = top.parent();
  return top.isValid() ? top.data(kServerRole).toString() : QString();
}

bool CBookDirTree::GetSelectedFilePath(QString& strPath) const {
  const QModelIndex index = currentIndex();
  if (!index.isValid()) return false;
  // Written before the tests, so a selected folder also leaves its path here although the result
  // is false. ChangeRoot relies on that and ignores the result.
  strPath = ItemPath(index);
  // A server's year is there: the server listed it just now.
  if (!ItemServer(index).isEmpty()) return IsYearItem(index);
  // The disk is asked again, since a local file can have gone since the tree was filled.
  const QFileInfo fi(strPath);
  return fi.exists() && !fi.isDir();
}

bool CBookDirTree::IsCommandAllowed(int nId) const {
  // The commands are available only while the tree's window is a dialog.
  if (!qobject_cast<QDialog*>(window())) return false;
  switch (nId) {
    case ID_OPEN_ITEM:
      return IsYearItem(currentIndex());
    // A year is deleted; a server is taken off the list.
    case ID_DELETE_ITEM:
      return IsYearItem(currentIndex()) || IsServerItem(currentIndex());
    case kCutCommand:
    case kCopyCommand:
    case kPasteCommand:
    case ID_MODIFY_ITEM:
      return false;
    default:
      return true;
  }
}

void CBookDirTree::RunCommand(int nId) {
  // Keys and double clicks arrive here without passing the menu, whose entries are greyed by the
  // same test, so the test is repeated.
  if (!IsCommandAllowed(nId)) return;
  if (nId == ID_TREE_REFRESH) {
    m_unreachable.clear();  // a refresh asks every server again
    Refill();
    setFocus();
    return;
  }
  // The tree carries out the refresh alone. The other commands go to the callback its owner has
  // set, and without one they do nothing.
  if (m_onCommand) m_onCommand(nId);
}

void CBookDirTree::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  if (event->key() == Qt::Key_Delete && !ctrl) {
    RunCommand(ID_DELETE_ITEM);
  } else if (ctrl && event->key() == Qt::Key_N) {
    RunCommand(ID_NEW_ITEM);
  } else if (ctrl && event->key() == Qt::Key_O) {
    RunCommand(ID_OPEN_ITEM);
  } else {
    QTreeView::keyPressEvent(event);
    return;
  }
  // Accepted even when RunCommand turned the command down, so the key does not travel on to the
  // parent widget.
  event->accept();
}

void CBookDirTree::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (IsYearItem(currentIndex())) RunCommand(ID_OPEN_ITEM);
}

void CBookDirTree::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex under = indexAt(viewport()->mapFromGlobal(event->globalPos()));
  // The item under the pointer becomes the current one first, because the commands and their
  // enabling work on the current item. Over empty space the selection stays.
  if (under.isValid()) setCurrentIndex(under);
  QMenu menu(this);
  const struct {
    int id;
    const char* text;
  } entries[] = {{ID_NEW_ITEM, "新建(&N)\tCtrl+N"},
                 {ID_OPEN_ITEM, "打开(&O)\tCtrl+O"},
                 {ID_DELETE_ITEM, "删除(&D)\tDel"},
                 {ID_TREE_REFRESH, "刷新"},
                 {ID_TREE_SEARCH, "搜索 ..."},
                 {IDC_LOGIN_ADD_SERVER, "添加服务器 ..."}};
  for (const auto& e : entries) {
    QAction* action = menu.addAction(QString::fromUtf8(e.text));
    action->setData(e.id);
    // Searching and adding a server are greyed when no callback is set.
    action->setEnabled(IsCommandAllowed(e.id) && ((e.id != ID_TREE_SEARCH && e.id != IDC_LOGIN_ADD_SERVER) || m_onCommand));
  }
  if (QAction* chosen = menu.exec(event->globalPos())) RunCommand(chosen->data().toInt());
}

// ============================================================================
// CKvOpenDataDlg
// ============================================================================

CKvOpenDataDlg::CKvOpenDataDlg(const QString& strOpno, const QString& strPath, const QString& strRoot,
                               QWidget* parent)
    : CKvDlg(IDD_OPEN_DATA, parent), m_strOpno(strOpno) {
  setWindowTitle(QStringLiteral("打开晴川宇数据文件"));
  m_bEnterMovesFocus = false;  // Enter logs in from any control

  QString root = strRoot;
  // A year on a server is listed under its server beside the root.
  if (!strPath.isEmpty() && !KvIsServerLocation(strPath) && !strPath.startsWith(root, Qt::CaseInsensitive)) {
    // A local file outside the given root moves the root to its own folder, so that the tree can
    // show it: "/books/a/2024.wtd" with the root "/data" gives "/books/a", and "/2024.wtd" gives
    // "/".
    const qsizetype slash = strPath.lastIndexOf(u'/');
    if (slash >= 0) root = slash == 0 ? QStringLiteral("/") : strPath.left(slash);
  }

  m_pTree = new CBookDirTree(this);
  KvSetCtrlId(m_pTree, IDC_LOGIN_TREE);
  m_pOperators = new QComboBox(this);
  KvSetCtrlId(m_pOperators, IDC_LOGIN_OPERATORS);
  m_pPassword = new CKvEdit(this);
  KvSetCtrlId(m_pPassword, IDC_LOGIN_PASSWORD);
  m_pPassword->setEchoMode(QLineEdit::Password);

  QPushButton* rootButton = CreateButton(IDC_LOGIN_ROOT, QStringLiteral("&B.浏览账套的根文件夹"));
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("&O.打开"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  QPushButton* search = CreateButton(IDC_LOGIN_SEARCH, QStringLiteral("&F.搜索"));
  QPushButton* create = CreateButton(IDC_LOGIN_NEW, QStringLiteral("&N.新建"));
  QPushButton* addServer = CreateButton(IDC_LOGIN_ADD_SERVER, QStringLiteral("&A.添加服务器"));
  ok->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(rootButton, 0, 0, 1, 2);
  grid->addWidget(m_pTree, 1, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("操作员："), this), 2, 0);
  grid->addWidget(m_pOperators, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("口令："), this), 3, 0);
  grid->addWidget(m_pPassword, 3, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(search);
  buttons->addWidget(create);
  buttons->addWidget(addServer);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 2, 4, 1);
  resize(460, 420);

  SetRoot(root);
  m_accountSet.SetPathAndOperator(strPath, strOpno);
  m_pTree->m_servers = KvReadLoginServers();
  // The server of the given path is shown in this dialog even if it is not among the stored ones;
  // ShowServer does not store it.
  if (KvIsServerLocation(strPath)) ShowServer(KvLocationFolder(strPath));

  MapCommand(IDC_LOGIN_ROOT, [this] { OnRootFolder(); });
  MapCommand(IDC_LOGIN_NEW, [this] { OnNewYearFile(); });
  MapCommand(IDC_LOGIN_ADD_SERVER, [this] { OnAddServer(); });
  // Account-set search: the file picked there is selected in the tree.
  auto searchBooks = [this] {
    CKvBookSearchDlg dlg(true, this);
    if (dlg.DoModal() != IDOK) return;
    const QString result = dlg.GetResultPath();
    // Takes the year from the end of the path. For "/data/a/2024.wtd" the extension and its dot
    // are 4 characters; without them the text ends in "2024".
    const QString year = result.left(result.size() - Extension().size() - 1).right(4);
    SelectDataFile(dlg.m_strLocation, year);
  };
  MapCommand(IDC_LOGIN_SEARCH, searchBooks);
  m_pTree->m_onCommand = [this, searchBooks](int id) {
    switch (id) {
      case ID_TREE_SEARCH: searchBooks(); break;
      case ID_NEW_ITEM: OnNewYearFile(); break;
      case ID_DELETE_ITEM:
        if (m_pTree->IsServerItem(m_pTree->currentIndex())) OnRemoveServer();
        else OnDeleteFile();
        break;
      case IDC_LOGIN_ADD_SERVER: OnAddServer(); break;
      case ID_OPEN_ITEM: OnOK(); break;
      default: break;
    }
  };
  // Refill emits this signal too, so the first fill in OnInitDialog already loads the operators of
  // the preselected file.
  connect(m_pTree, &CBookDirTree::selectionMoved, this, [this] { OnTreeSelectionChanged(); });
  connect(m_pOperators, &QComboBox::activated, this, [this] { OnOperatorCloseUp(); });
}

QString CKvOpenDataDlg::Extension() const { return DefaultExtension(); }

void CKvOpenDataDlg::ShowServer(const QString& server) {
  // Servers are compared and kept in the form KvLocationKey gives, so one whose key is already
  // listed does not appear twice. An empty key is ignored.
  const QString key = KvLocationKey(server);
  if (!key.isEmpty() && !m_pTree->m_servers.contains(key)) m_pTree->m_servers << key;
}

void CKvOpenDataDlg::SetRoot(const QString& strRoot) {
  // The dialog, the tree and the account set each hold the root and must agree, so changes of it
  // go through here. The tree is not refilled: the caller first sets the selection path and then
  // calls Refill.
  m_strRoot = StripTrailingSeparators(strRoot);
  m_pTree->m_strRoot = m_strRoot;
  m_accountSet.SetDataRoot(m_strRoot);
}

QStringList CKvOpenDataDlg::BuildSelectionPath(const QString& strPath, const QString& strRoot,
                                               const QString& strExt) {
  QStringList result;
  if (KvIsServerLocation(strPath)) {
    // A year of a server: the server, then the year.
    const QString server = KvLocationFolder(strPath);
    if (server.isEmpty()) return result;
    result.append(server);
    const QString name = KvLocationFileName(strPath);
    if (CBookDirTree::IsYearFileName(name, strExt)) result.append(name.left(4) + kYearSuffix);
    return result;
  }
  QString path = strPath;
  QString root = StripTrailingSeparators(strRoot);
  path.replace(u'\\', u'/');
  root.replace(u'\\', u'/');
  // The comparison ignores letter case. A local path outside the root gives an empty list, with
  // which Refill selects nothing.
  if (root.isEmpty() || !path.toUpper().startsWith(root.toUpper())) return result;
  result.append(root);
  QString rest = path.mid(root.size());
  while (rest.startsWith(u'/')) rest.remove(0, 1);
  QString accumulated = root;
  // Each level is looked up on disk and the first missing one ends the path, so the deepest folder
  // that exists gets selected. With the root "/data", an existing "/data/Books/2024.wtd" gives
  // "/data", "Books" and "2024 年".
  for (const QString& part : rest.split(u'/', Qt::SkipEmptyParts)) {
    accumulated = JoinPath(accumulated, part);
    const QFileInfo fi(accumulated);
    if (!fi.exists()) break;
    if (fi.isDir()) {
      result.append(part);
      continue;
    }
    if (CBookDirTree::IsYearFileName(part, strExt)) result.append(part.left(4) + kYearSuffix);
    break;
  }
  return result;
}

bool CKvOpenDataDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pOperators->setFocusPolicy(Qt::StrongFocus);
  m_pPassword->SetInputMask(QStringLiteral("STRING 0123456789abcdefghijklmnopqrstuvwxyz"));
  m_pPassword->setMaxLength(10);
  m_strPassword.clear();
  // The extension and the selection path must be in place before Refill, which filters the files
  // by the one and restores the selection from the other.
  m_pTree->SetExtension(Extension());
  m_pTree->m_selectionPath = BuildSelectionPath(m_accountSet.GetFilePath(), m_strRoot, Extension());
  UpdateData(false);
  m_pTree->Refill();
  return true;
}

void CKvOpenDataDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate)
    m_strPassword = m_pPassword->text();
  else
    m_pPassword->setText(m_strPassword);
}

QString CKvOpenDataDlg::SelectedOperatorNo() const {
  const QString entry = m_pOperators->currentText();
  // The entries are built as number, blank, name, so "101" is what stands before the first blank.
  // A text without a blank is taken whole.
  const qsizetype blank = entry.indexOf(u' ');
  return blank < 0 ? entry : entry.left(blank);
}

void CKvOpenDataDlg::OnTreeSelectionChanged() {
  // Emptied before anything can fail, so a folder or an unreadable file leaves no operators of the
  // previous file behind. CheckAndApply takes an empty list as the sign of such a file.
  m_pOperators->clear();
  QString path;
  if (!m_pTree->GetSelectedFilePath(path)) return;
  m_strPassword.clear();
  m_pPassword->clear();
  // Opened without messages, because walking through the tree would otherwise raise a box at each
  // file that does not open. The file is needed only for the list of operators and is closed right
  // after it.
  if (!m_accountSet.Open(path, QStringLiteral("101"), false, Extension())) return;
  QList<CKvOperatorRec> operators;
  try {
    CKvOperatorRec::LoadAll(&operators, m_accountSet.GetDatabase(), true);
  } catch (const CKvDbException&) {
    operators.clear();
  }
  m_accountSet.Close();
  for (const CKvOperatorRec& op : operators) m_pOperators->addItem(op.m_strOpno + u' ' + op.m_strName);

  // The entry of m_strOpno is preferred. If it is not in the list, the second entry is taken when
  // there are at least two; otherwise nothing is selected and the focus stays where it is.
  int select = -1;
  for (int i = 0; i < m_pOperators->count() && select < 0; ++i)
    if (m_pOperators->itemText(i).startsWith(m_strOpno)) select = i;
  if (select < 0 && m_pOperators->count() >= 2) select = 1;
  m_pOperators->setCurrentIndex(select);
  if (select < 0) return;
  m_pPassword->setFocus();
}

void CKvOpenDataDlg::OnOperatorCloseUp() {
  m_pPassword->setFocus();
  // What was typed is kept only while the remembered operator is chosen, so a password meant for
  // that one is not tried for another.
  if (m_pOperators->currentIndex() < 0 || !m_pOperators->currentText().startsWith(m_strOpno)) {
    m_strPassword.clear();
    m_pPassword->clear();
  }
}

bool CKvOpenDataDlg::CheckAndApply() {
  m_accountSet.SetDataRoot(m_strRoot);
  QString path;
  if (!m_pTree->GetSelectedFilePath(path)) {
    KvMessageBox(QStringLiteral("不是有效的年度数据文件！"), QString(), KVMB_ICONWARNING);
    m_pTree->setFocus();
    return false;
  }
  if (m_pOperators->count() == 0) {
    // The file gave no operators: it could not be read. Opening it again
    // with its messages says why.
    if (!m_accountSet.Open(path, QStringLiteral("101"), true, Extension())) {
      m_pTree->setFocus();
      return false;
    }
    // The file opens after all, but the list is still empty. The next test then ends the attempt
    // with its message about the operator.
    m_accountSet.Close();
  }
  if (m_pOperators->currentIndex() < 0) {
    KvMessageBox(QStringLiteral("未选择操作员！"), QString(), KVMB_ICONWARNING);
    m_pOperators->setFocus();
    return false;
  }
  const QString opno = SelectedOperatorNo();
  // From here until the stamp has been read the file is open, so the failing returns in between
  // close it first.
  if (!m_accountSet.Open(path, opno, true, Extension())) {
    m_pTree->setFocus();
    return false;
  }
  // The process works beside the year's file (a server year has no folder).
  if (!KvIsServerLocation(path)) QDir::setCurrent(QFileInfo(path).absolutePath());

  // An operator already logged in changes files without typing again.
  const bool skip = m_prevOperator.m_strName == m_accountSet.GetOperatorName() &&
                    m_prevOperator.m_strPassword == m_accountSet.GetOperatorPassword() &&
                    m_strPassword.isEmpty();
  // A text put in here replaces the message about a wrong password and is shown as an error
  // instead of a warning.
  QString damaged;
  if (!skip && !CKvOperatorRec::CheckPassword(m_accountSet.GetOperatorPassword(), m_strPassword, &damaged)) {
    m_accountSet.Close();
    if (damaged.isEmpty())
      KvMessageBox(QStringLiteral("操作员口令不正确！"), QString(), KVMB_ICONWARNING);
    else
      KvMessageBox(damaged, QString(), KVMB_ICONERROR);
    m_pPassword->setFocus();
    return false;
  }
  // A password stored in an older form gets the current one now that it
  // is known to be right.
  if (!skip)
    CKvOperatorRec::UpgradeStoredPassword(m_accountSet.GetDatabase(), m_accountSet.GetOperatorNo(),
                                          m_accountSet.GetOperatorPassword(), m_strPassword);

  KvVersionStamp stamp;
  try {
    stamp = KvReadVersionStamp(m_accountSet.GetDatabase());
  } catch (const CKvDbException&) {
    m_accountSet.Close();
    KvShowException(QString(), std::current_exception());
    m_pTree->setFocus();
    return false;
  }
  m_accountSet.Close();

  CKvApp* app = GetKvApp();
  const int version = app ? app->GetDataVersion() : 7;
  const int revision = app ? app->GetDataRevision() : 22;
  // A result of 1 is refused by the text below, 0 passes, and -1 leads to the question about
  // upgrading. Only Yes lets an older file through; No and Cancel both go back to the tree.
  const int cmp = KvCompareVersion(stamp, version, revision);
  if (const QString newer = KvNewerVersionRefusal(stamp, version, revision); !newer.isEmpty()) {
    KvMessageBox(newer, QString(), KVMB_ICONERROR);
    m_pTree->setFocus();
    return false;
  }
  if (cmp < 0 && KvMessageBox(QStringLiteral("这是低版本软件“%1”创建的数据文件，要升级数据吗？").arg(stamp.product),
                              QString(), KVMB_YESNOCANCEL | KVMB_ICONQUESTION) != KVID_YES) {
    m_pTree->setFocus();
    return false;
  }
  // This is a notice only and does not stop the log-in. KvWriteVersionStamp stores "0" as the
  // marker, so a file it has stamped does not show it.
  if (stamp.marker != 0 && stamp.marker != -1)
    KvMessageBox(QStringLiteral("此文件中的数据原来是%1数据库格式的，").arg(QStringLiteral("SQL Server")) +
                     QStringLiteral("用此版软件打开后，需要手工修改部份公式，方可正常使用！"),
                 QString(), KVMB_ICONINFORMATION);
  return true;
}

void CKvOpenDataDlg::OnRootFolder() {
  CKvFolderDlg dlg(m_strRoot, this);
  if (dlg.DoModal() != IDOK) return;
  ChangeRoot(dlg.GetFolder());
}

void CKvOpenDataDlg::ChangeRoot(const QString& strFolder) {
  // A folder that differs from the root only in letter case or trailing separators is the same
  // root, and the tree is not rebuilt.
  if (StripTrailingSeparators(strFolder).compare(m_strRoot, Qt::CaseInsensitive) == 0) return;
  QString selected;
  // Read before SetRoot and Refill, while the old items still exist. If the file or folder lies
  // under the new root it is selected again; a local one outside it leaves the tree without a
  // selection.
  m_pTree->GetSelectedFilePath(selected);
  SetRoot(strFolder);
  m_pTree->m_selectionPath = BuildSelectionPath(selected, m_strRoot, Extension());
  UpdateData(false);
  m_pTree->Refill();
  m_pTree->setFocus();
}

void CKvOpenDataDlg::SelectDataFile(const QString& strFolder, const QString& strYear) {
  if (KvIsServerLocation(strFolder)) {
    ShowServer(strFolder);
    m_pTree->m_selectionPath =
        BuildSelectionPath(KvLocationJoin(strFolder, strYear + u'.' + Extension()), m_strRoot, Extension());
    // Set before Refill, whose selectionMoved signal loads the operators and looks for the entry
    // that starts with m_strOpno.
    m_strOpno = QStringLiteral("101");
    UpdateData(false);
    m_pTree->Refill();
    return;
  }
  QString folder = StripTrailingSeparators(strFolder);
  // The root moves only when the folder is not under it, so choosing a file below the present root
  // leaves the rest of the tree as it was.
  if (!folder.toUpper().startsWith(m_strRoot.toUpper())) SetRoot(folder);
  m_pTree->m_selectionPath =
      BuildSelectionPath(JoinPath(folder, strYear + u'.' + Extension()), m_strRoot, Extension());
  m_strOpno = QStringLiteral("101");
  UpdateData(false);
  m_pTree->Refill();
}

void CKvOpenDataDlg::RunNewYearDialog(const QString& strFolder, QString* pFolder, QString* pYear) {
  CKvNewYearFileDlg dlg(this);
  dlg.SetFolder(strFolder);
  // The dialog's return value is not used, as creating a year does not close it. The results are
  // read in any case, and an empty year tells the caller that none was created.
  dlg.DoModal();
  *pFolder = dlg.GetResultFolder();
  *pYear = dlg.GetResultYear();
}

QString CKvOpenDataDlg::RunServerDialog() {
  CKvServerDlg dlg(this);
  // Cancel gives an empty string, which OnAddServer takes as nothing to add.
  return dlg.DoModal() == IDOK ? dlg.GetLocator() : QString();
}

void CKvOpenDataDlg::OnAddServer() {
  const QString server = RunServerDialog();
  if (!server.isEmpty()) AddServer(server);
}

void CKvOpenDataDlg::AddServer(const QString& server) {
  KvAddLoginServer(server);
  m_pTree->m_unreachable.remove(KvLocationKey(server));  // added again: asked again
  ShowServer(server);
  // A server's item shows its key, so the path must hold the key and not the text as entered.
  m_pTree->m_selectionPath = {KvLocationKey(server)};
  m_pTree->Refill();
  m_pTree->setFocus();
}

bool CKvOpenDataDlg::OnRemoveServer() {
  const QModelIndex index = m_pTree->currentIndex();
  if (!m_pTree->IsServerItem(index)) return false;
  const QString server = m_pTree->ItemServer(index);
  if (KvMessageBox(QStringLiteral("不再列出下列服务器吗？\n\t%1\n（服务器上的年度数据不受影响）").arg(server), QString(),
                   KVMB_YESNO | KVMB_ICONQUESTION | KVMB_DEFBUTTON2) != KVID_YES)
    return false;
  KvRemoveLoginServer(server);
  // The string comes from the item, which was built from m_servers, so it matches the listed entry
  // exactly. The selection then goes to the root, because the removed item can no longer be found.
  m_pTree->m_servers.removeAll(server);
  m_pTree->m_selectionPath = {m_strRoot};
  m_pTree->Refill();
  m_pTree->setFocus();
  return true;
}

void CKvOpenDataDlg::OnNewYearFile() {
  // The root is the starting folder unless a year or something on a server is selected; a selected
  // local folder does not change it.
  QString folder = m_strRoot;
  QString path;
  const QModelIndex current = m_pTree->currentIndex();
  // On a server (its item or one of its years): a year of that server.
  if (const QString server = m_pTree->ItemServer(current); !server.isEmpty())
    folder = server;
  else if (m_pTree->IsYearItem(current) && m_pTree->GetSelectedFilePath(path))
    folder = QFileInfo(path).absolutePath();
  QString createdFolder, createdYear;
  RunNewYearDialog(folder, &createdFolder, &createdYear);
  if (!createdYear.isEmpty()) SelectDataFile(createdFolder, createdYear);
}

bool CKvOpenDataDlg::OnDeleteFile() {
  // Brings the typed password into m_strPassword, which the check below uses.
  UpdateData(true);
  QString path;
  if (!m_pTree->IsYearItem(m_pTree->currentIndex()) || !m_pTree->GetSelectedFilePath(path)) {
    KvMessageBox(QStringLiteral("未选择年度数据文件！"), QString(), KVMB_ICONERROR);
    m_pTree->setFocus();
    return false;
  }
  if (m_pOperators->currentIndex() < 0) {
    KvMessageBox(QStringLiteral("未选择操作员！"), QString(), KVMB_ICONWARNING);
    m_pOperators->setFocus();
    return false;
  }
  if (SelectedOperatorNo() != QStringLiteral("101")) {
    KvMessageBox(QStringLiteral("请选择系统管理操作员“101”，并输入其口令！"), QString(), KVMB_ICONERROR);
    m_pOperators->setFocus();
    return false;
  }
  // The code decides where the user continues: the tree for a file that does not open, the
  // operators when 101 is missing, the password when it was wrong.
  switch (KvCheckAdminPassword(path, m_strPassword, Extension())) {
    case 0: break;
    case 1: m_pTree->setFocus(); return false;
    case 2: m_pOperators->setFocus(); return false;
    default: m_pPassword->setFocus(); return false;
  }
  if (KvMessageBox(QStringLiteral("真的要删除下列数据文件吗？\n\t%1").arg(path), QString(),
                   KVMB_YESNO | KVMB_ICONQUESTION) != KVID_YES)
    return false;
  // Somebody still working in the file would lose that work: on this system
  // an unlinked file stays writable for whoever holds it.
  if (!DeleteDataFile(path)) {
    KvMessageBox(QStringLiteral("删除数据文件失败，可能是别人正在使用该数据文件！"), QString(), KVMB_ICONERROR);
    return false;
  }
  KvMessageBox(QStringLiteral("下列数据文件已被删除！\n\t%1").arg(path), QString(), KVMB_ICONINFORMATION);
  // Without its last part, the deleted year, the path points to the folder or server that held it.
  // If that folder has no years left, Refill stops at the nearest level still listed.
  if (!m_pTree->m_selectionPath.isEmpty()) m_pTree->m_selectionPath.removeLast();
  m_pTree->Refill();
  return true;
}

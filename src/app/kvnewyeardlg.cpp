/*
 * Runs the dialog that lists the years of a data folder or server, deletes one and creates a new
 * one. A folder change refills the list through ListYearFiles and clears the year; a year change
 * decides through IsCreatable whether the create button is enabled. CreateYear fills a temporary
 * file, with initial rows when the list is empty and otherwise through CopyYearInfo from the year
 * ChooseSourceYear picks, then closes and renames it. At the end the list is read again and the
 * new year selected.
 */
#include "app/kvnewyeardlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStringListModel>

#include <optional>

#include "app/kvaccountset.h"
#include "app/kvapp.h"
#include "app/kvlogtask.h"
#include "app/kvopendatadlg.h"
#include "app/kvyearenddlg.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"
#include "ui/kvfolderdlg.h"
#include "ui/kvwaitsplash.h"
#include "util/kvlocation.h"
#include "util/numbertext.h"
#include "ui/kvcurrentrow.h"

namespace {

QString DataFileExt() {
  CKvApp* app = GetKvApp();
  return app ? app->GetDataFileExt() : QStringLiteral("wtd");
}

// A name in the target folder (or on the target server) that no year
// listing ever picks up.
QString TemporaryName(const QString& folder, const QString& year) {
  // Draws a new number until the name is free both on disk and for the data layer, because the
  // folder can also be a server. Year 2025 and the number 0x1a2b give ".2025-00001a2b.tmp".
  for (;;) {
    const QString path = KvLocationJoin(
        folder, QStringLiteral(".%1-%2.tmp").arg(year).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    if (!QFileInfo::exists(path) && !DataFileExists(path)) return path;
  }
}

// The Delete key of the list deletes the selected year.
class DeleteKeyFilter : public QObject {
 public:
  // The dialog is also the QObject parent, so the filter is destroyed along with the dialog it
  // points to.
  DeleteKeyFilter(CKvNewYearFileDlg* dlg) : QObject(dlg), m_pDlg(dlg) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      m_pDlg->DeleteSelectedYear();
      // The key counts as handled even when the deletion was refused or cancelled, so the list
      // view does not act on it as well.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  CKvNewYearFileDlg* m_pDlg;
};

}  // namespace

CKvNewYearFileDlg::CKvNewYearFileDlg(QWidget* parent) : CKvDlg(IDD_NEW_YEAR_FILE, parent) {
  setWindowTitle(QStringLiteral("建立新年度数据文件"));
  // Only a default: OnInitDialog fills the edit from m_strFolder, so a SetFolder call made before
  // that replaces it.
  if (CKvApp* app = GetKvApp()) m_strFolder = app->GetAccountSet()->GetDataDir();

  m_pFolder = new CKvEdit(this);
  KvSetCtrlId(m_pFolder, IDC_NEWYEAR_FOLDER);
  m_pYear = new CKvEdit(this);
  KvSetCtrlId(m_pYear, IDC_NEWYEAR_YEAR);
  m_pList = new QListView(this);
  KvSetCtrlId(m_pList, IDC_NEWYEAR_LIST);
  m_pModel = new QStringListModel(this);
  m_pList->setModel(m_pModel);
  m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  KvKeepCurrentRowChosen(m_pList);  // the year that looks current is the selected one
  m_pList->installEventFilter(new DeleteKeyFilter(this));
  QPushButton* browse = CreateButton(IDC_NEWYEAR_BROWSE, QStringLiteral("&B"));
  m_pCreate = CreateButton(IDOK, QStringLiteral("&N.新建"));
  QPushButton* close = CreateButton(IDCANCEL, QStringLiteral("&X.关闭"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("账套文件夹："), this), 0, 0);
  grid->addWidget(m_pFolder, 0, 1);
  grid->addWidget(browse, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("新年度："), this), 1, 0);
  grid->addWidget(m_pYear, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("已有年度："), this), 2, 0);
  grid->addWidget(m_pList, 2, 1, 3, 1);
  grid->addWidget(m_pCreate, 2, 2);
  grid->addWidget(close, 3, 2);
  grid->addWidget(new QLabel(QStringLiteral("建立新年度后，请执行年末转账。\n删除年度文件前请先备份（删除: Delete）。"),
                             this),
                  5, 0, 1, 3);

  // textChanged fires for setText calls from code as well as for typing. Code that must not start
  // a listing therefore blocks the edit's signals around its change.
  connect(m_pFolder, &QLineEdit::textChanged, this, [this] { OnFolderChanged(); });
  connect(m_pYear, &QLineEdit::textChanged, this, [this] { OnYearChanged(); });
  MapCommand(IDC_NEWYEAR_BROWSE, [this] { OnBrowse(); });
}

bool CKvNewYearFileDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pFolder->SetInputMask(QStringLiteral("MDBSTRING"));
  m_pFolder->setMaxLength(260);
  m_pYear->SetInputMask(QStringLiteral("STRING DIGIT"));
  m_pYear->setMaxLength(4);
  // Blocked so that the folder is listed once, by the direct call below. That call is needed in
  // any case, since setting an unchanged text would not fire textChanged.
  m_pFolder->blockSignals(true);
  m_pFolder->setText(m_strFolder);
  m_pFolder->blockSignals(false);
  OnFolderChanged();
  // The folder is rarely changed: the year is what gets typed.
  m_pYear->setFocus();
  return true;
}

void CKvNewYearFileDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strFolder = m_pFolder->text();
    m_strYear = m_pYear->text();
  } else {
    // The folder goes first: a changed folder text runs OnFolderChanged, which clears the year
    // edit, so a year written earlier would be lost.
    m_pFolder->setText(m_strFolder);
    m_pYear->setText(m_strYear);
  }
}

// Uses the text now in the folder edit, not m_strFolder. Trailing separators are cut before the
// name is added, so "/data/" and year 2024 with the extension wtd give "/data/2024.wtd".
QString CKvNewYearFileDlg::FilePath(const QString& strYear) const {
  QString folder = m_pFolder->text();
  if (KvIsServerLocation(folder)) return KvLocationJoin(folder, strYear + u'.' + DataFileExt());
  while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
  return folder + u'/' + strYear + u'.' + DataFileExt();
}

QStringList CKvNewYearFileDlg::GetListedYears() const { return m_pModel->stringList(); }

bool CKvNewYearFileDlg::IsCreateEnabled() const { return m_pCreate->isEnabled(); }

// ---- Listing ------------------------------------------------------------------

QStringList CKvNewYearFileDlg::ListYearFiles(const QString& strFolder, const QString& strExt) {
  QStringList years;
  if (strFolder.isEmpty()) return years;
  if (KvIsServerLocation(strFolder)) {
    // The server's years; one that cannot be reached lists none (creating
    // a year there says why).
    QStringList names;
    try {
      names = KvListServerYears(strFolder);
    } catch (const CKvDbException&) {
      return years;
    }
    for (const QString& name : names) {
      if (!CBookDirTree::IsYearFileName(name, strExt) || years.contains(name.left(4))) continue;
      // A fitting name is not enough to be listed: the file must also open as operator 101, here
      // without messages, and it is closed again at once.
      CKvAccountSet probe;
      if (!probe.Open(KvLocationJoin(strFolder, name), QStringLiteral("101"), false, strExt)) continue;
      probe.Close();
      years.append(name.left(4));
    }
    years.sort();
    return years;
  }
  const QDir dir(strFolder);
  const QFileInfoList files =
      dir.entryInfoList({QStringLiteral("*.") + strExt}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& fi : files) {
    if (fi.isDir() || fi.isHidden() || CKvAccountSet::IsReadOnlyLocation(fi.absoluteFilePath())) continue;
    // completeBaseName keeps everything before the last dot, so "2024.old.wtd" has the title
    // "2024.old" and drops out by its length.
    const QString title = fi.completeBaseName();
    if (title.size() != 4 || years.contains(title)) continue;
    CKvAccountSet probe;
    if (!probe.Open(fi.absoluteFilePath(), QStringLiteral("101"), false, strExt)) continue;
    probe.Close();
    years.append(title);
  }
  years.sort();
  return years;
}

bool CKvNewYearFileDlg::IsCreatable(const QString& strYear, const QStringList& years) {
  // The comparison is one of text, which equals the order of numbers as long as both sides have
  // four digits: "1989" is refused, "1990" passes when it is not listed yet.
  return strYear.size() == 4 && strYear >= QStringLiteral("1990") && !years.contains(strYear);
}

QString CKvNewYearFileDlg::ChooseSourceYear(const QString& strYear, const QStringList& years) {
  QString below, lowest;
  // With 2021, 2023 and 2026 listed, 2025 takes 2023, the largest below it. 2020 has none below it
  // and takes the lowest, 2021. The list need not be sorted for this.
  for (const QString& y : years) {
    if (y < strYear && (below.isEmpty() || y > below)) below = y;
    if (lowest.isEmpty() || y < lowest) lowest = y;
  }
  return below.isEmpty() ? lowest : below;
}

void CKvNewYearFileDlg::OnFolderChanged() {
  // Clearing the year silently puts off OnYearChanged until the new list is in the model; run
  // earlier, it would judge the year against the previous folder.
  m_pYear->blockSignals(true);
  m_pYear->clear();
  m_pYear->blockSignals(false);
  m_pModel->setStringList(ListYearFiles(m_pFolder->text(), DataFileExt()));
  OnYearChanged();
}

void CKvNewYearFileDlg::OnYearChanged() { m_pCreate->setEnabled(IsCreatable(m_pYear->text(), GetListedYears())); }

void CKvNewYearFileDlg::OnBrowse() {
  CKvFolderDlg dlg(m_pFolder->text(), this);
  if (dlg.DoModal() != IDOK) return;
  m_pFolder->setText(dlg.GetFolder());  // runs the folder-change step
}

// ---- Deleting -----------------------------------------------------------------

bool CKvNewYearFileDlg::AskAdminPassword(QString* pTyped) {
  return KvAskAdminPassword(this, pTyped);
}

bool CKvNewYearFileDlg::DeleteSelectedYear() {
  const QModelIndex index = m_pList->currentIndex();
  if (!index.isValid()) return false;
  const QString year = index.data().toString();
  const QString path = FilePath(year);
  if (KvMessageBox(path + QStringLiteral("\n真的要删除此年度数据文件吗？"), QString(),
                   KVMB_YESNO | KVMB_ICONQUESTION | KVMB_DEFBUTTON2) != KVID_YES)
    return false;
  // Nobody has logged in while this dialog is up (it opens from the log-in
  // dialog too): the file's administrator must confirm.
  QString typed;
  if (!AskAdminPassword(&typed)) return false;
  // KvCheckAdminPassword has shown its own message for the codes 2 and 3 and opens the file with
  // messages on, so a non-zero result ends here without another box.
  if (KvCheckAdminPassword(path, typed, DataFileExt()) != 0) return false;
  if (IsDataFileInUse(path)) {
    KvMessageBox(QStringLiteral("删除数据文件失败，可能是别人正在使用该数据文件！"), QString(), KVMB_ICONERROR);
    return false;
  }
  if (!DeleteDataFile(path)) {
    KvMessageBox(QStringLiteral("删除年度数据文件：\n") + path + QStringLiteral("\n失败！"), QString(),
                 KVMB_ICONERROR);
    return false;
  }
  // Taking out the one row avoids listing the folder again, which would open each file anew. The
  // year just freed may be the one typed, so the create button is judged again afterwards.
  m_pModel->removeRow(index.row());
  OnYearChanged();
  return true;
}

// ---- Creating -----------------------------------------------------------------

bool CKvNewYearFileDlg::CheckFolderText(QString& strFolder) {
  if (KvIsServerLocation(strFolder)) {
    // A server (no year named in it), written the one way.
    if (!KvLocationFileName(strFolder).isEmpty() || KvLocationJoin(strFolder, QStringLiteral("x")).isEmpty())
      return false;
    strFolder = KvLocationKey(strFolder.trimmed());
    return true;
  }
  // The work is done on a copy, so a refused strFolder stays as it was typed. "\data\kv" becomes
  // "/data/kv/", while "D:\data" does not start with a slash and is refused.
  QString folder = strFolder.trimmed();
  folder.replace(u'\\', u'/');
  if (!folder.startsWith(u'/')) return false;
  for (QChar c : QStringLiteral("*?\"<>|"))
    if (folder.contains(c)) return false;
  if (!folder.endsWith(u'/')) folder += u'/';
  if (folder.contains(QStringLiteral("//"))) return false;
  // mkpath creates directories, so it runs after the tests of the text: a name they refuse leaves
  // nothing on disk.
  if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) return false;
  strFolder = folder;
  return true;
}

bool CKvNewYearFileDlg::CopyYearInfo(CKvApp* app, CKvDatabase* pSrc, CKvDatabase* pDst, const QString& strYear) {
  KV_Dbset rs(0, 0, 7, pSrc);
  rs.m_sTextNames = {QStringLiteral("Expr1000"), QStringLiteral("Expr1001"), QStringLiteral("Expr1002"),
                     QStringLiteral("Expr1003"), QStringLiteral("Expr1004"), QStringLiteral("Expr1005"),
                     QStringLiteral("Expr1006")};
  rs.Open(QStringLiteral("SELECT TRIM(NA),TRIM(KJ),TRIM(AN),TRIM(JT),TRIM(T1),TRIM(T13),TRIM(PY) FROM SYSTAB"));
  if (rs.IsEOF()) return false;
  // The values are copied out before the set is closed. Their order is that of the select: v[0] is
  // NA, v[3] is JT and v[6] is the source's PY.
  const QStringList v = rs.m_sValues;
  rs.Close();

  const int newYear = strYear.toInt();
  // The year's information arrives whole or not at all (a savepoint inside
  // the caller's transaction).
  CKvTransaction trans(pDst);
  // The values follow the column list here, not the select. PY takes the new year and MM the
  // literal 0, so v[3], v[4] and v[5] land in JT, T1 and T13; v[6] is kept for the shift below.
  pDst->Execute(QStringLiteral("INSERT INTO SYSTAB(NA,KJ,AN,PY,MM,JT,T1,T13) VALUES(?,?,?,?,0,?,?,?)"),
                {v[0], v[1], v[2], newYear, v[3], v[4], v[5]}, dbFailOnError);
  app->CopySystemTables(pSrc, pDst);

  if (TableExists(pDst, QStringLiteral("SysCsTab"))) {
    // Adding the distance between the years, instead of writing the new year, keeps a business
    // year that begins in the preceding calendar year intact: from 2023 to 2025 the shift is 2,
    // and 20221226 becomes 20241226.
    const int shift = newYear - TextToInt(v[6], 0);
    // Month and day stay; the year moves, so every value stays eight digits.
    pDst->Execute(QStringLiteral("Update SysCsTab Set CsVal=CStr(Val(Left(Trim(CsVal),4))+?) & "
                                 "Right(Trim(CsVal),4) Where CS=4"),
                  {shift}, dbFailOnError);
    pDst->Execute(QStringLiteral("Delete From SYSCSTAB Where CS=9000"), dbFailOnError);
    pDst->Execute(QStringLiteral("Delete From SYSCSTAB Where CS=6"), dbFailOnError);
  }
  trans.Commit();
  return true;
}

bool CKvNewYearFileDlg::CheckAndApply() {
  CreateYear();
  return false;
}

bool CKvNewYearFileDlg::CreateYear() {
  const QString year = m_pYear->text();
  const QStringList years = GetListedYears();
  // Tested again because this method can be called directly, without the button's enabled state
  // standing in between.
  if (!IsCreatable(year, years)) return false;
  // CheckFolderText completes this copy. The edit keeps the typed text until the end, and FilePath
  // goes on reading it from there.
  QString folder = m_pFolder->text();
  if (KvMessageBox(QStringLiteral("真的要在：\n%1\n位置下建立%2年的数据文件吗？").arg(folder, year), QString(),
                   KVMB_YESNO | KVMB_ICONQUESTION | KVMB_DEFBUTTON2) != KVID_YES)
    return false;
  if (!CheckFolderText(folder)) {
    KvMessageBox(QStringLiteral("账套文件夹名无效！"), QString(), KVMB_ICONERROR);
    return false;
  }

  CKvApp* app = GetKvApp();
  const QString ext = DataFileExt();
  const bool onServer = KvIsServerLocation(folder);
  if (onServer) {
    // A server that cannot be reached says why in its own words.
    try {
      KvListServerYears(folder);
    } catch (const CKvDbException&) {
      KvShowException(QString(), std::current_exception(), this);
      m_pYear->setFocus();
      return false;
    }
  }
  const QString target = KvLocationJoin(folder, year + u'.' + ext);
  const QString temp = TemporaryName(folder, year);
  // Held in an optional so that the splash can be taken down before a message box opens, while
  // other ways out still remove it through the destructor.
  std::optional<CKvWaitSplash> wait(std::in_place);
  // The common way out for failures after this point. The database is closed before its file is
  // deleted, and only the temporary file is removed, so a file already standing under the target
  // name is left alone. It returns false so that callers can return its result directly.
  auto fail = [&](const QString& text, CKvDatabase* pDb) {
    if (pDb) pDb->Close();
    if (onServer) {
      DeleteDataFile(temp);
    } else {
      QFile::remove(temp);
      QFile::remove(temp + QStringLiteral("-journal"));
    }
    wait.reset();
    KvMessageBox(text, QString(), KVMB_ICONERROR);
    m_pYear->setFocus();
    return false;
  };
  const QString createFailed = QStringLiteral("创建年度文件“%1” 失败！").arg(target);

  // Holds the source's path while the copy runs, for the messages, and the bare year afterwards.
  // It stays empty when there was no year to copy from, which the steps after the rename test.
  QString source;
  {
    CKvDatabase db;
    if (QFileInfo::exists(target) || DataFileExists(target) || !CreateDataFile(&db, temp))
      return fail(createFailed, &db);
    try {
      CKvTransaction trans(&db);
      app->CreateSystemTables(&db);
      trans.Commit();
    } catch (const CKvDbException&) {
      return fail(createFailed, &db);
    }

    if (years.isEmpty()) {
      try {
        CKvTransaction trans(&db);
        app->InsertInitialRows(&db, year.toInt());
        trans.Commit();
      } catch (const CKvDbException&) {
        return fail(createFailed, &db);
      }
    } else {
      const QString sourceYear = ChooseSourceYear(year, years);
      source = FilePath(sourceYear);
      CKvDatabase src;
      if (!OpenDataFile(&src, source))
        return fail(QStringLiteral("打开年度文件“%1” 失败！").arg(source), &db);
      // A source without a SYSTAB row and an engine error both leave this false and share one
      // message. The copy link lives inside the try block, so it is gone before fail closes db.
      bool copied = false;
      try {
        // The engine reads the source's tables itself (made before the transaction).
        const CKvCopyLink link(&src, &db);
        CKvTransaction trans(&db);
        copied = CopyYearInfo(app, &src, &db, year);
        if (copied) trans.Commit();
      } catch (const CKvDbException&) {
        copied = false;
      }
      if (!copied) return fail(QStringLiteral("从年度文件“%1”拷贝信息失败！").arg(source), &db);
      source = sourceYear;
    }
    // The connection is given up before the file is renamed below.
    db.Close();
  }
  // Only a finished file gets the year's name; a file of that name made
  // meanwhile is never replaced.
  if (!RenameDataFile(temp, target)) return fail(createFailed, nullptr);
  if (!source.isEmpty()) CKvLogTask(5, QStringLiteral("建立年数据文件：") + year);

  // A checked local folder ends in a slash, which the result drops: "/data/" gives "/data". A
  // server and the bare "/" are kept whole.
  m_strResultFolder = onServer || folder.size() <= 1 ? folder : folder.chopped(1);
  m_strResultYear = year;
  wait.reset();
  if (source.isEmpty()) {
    KvMessageBox(QStringLiteral("年度文件“%1” 创建成功！").arg(target), QString(), KVMB_ICONINFORMATION);
  } else {
    // The carry-over of the modules' data is the year-end transfer's; the
    // question is asked here so that it can be started at once.
    const int answer =
        KvMessageBox(QStringLiteral("年度文件“%1” 创建成功！\n\n要执行%2─→%3年数据结转吗？").arg(target, source, year),
                     QString(), KVMB_YESNOCANCEL | KVMB_ICONQUESTION);
    // Year-end transfer of every item
    if (answer == KVID_YES) {
      // The new year is already in place here, so a file that does not open for the transfer is
      // only reported and CreateYear still returns true.
      CKvDatabase src, dst;
      if (!OpenDataFile(&src, FilePath(source)))
        KvMessageBox(QStringLiteral("打开年度文件“%1” 失败！").arg(FilePath(source)), QString(), KVMB_ICONERROR);
      else if (!OpenDataFile(&dst, target))
        KvMessageBox(QStringLiteral("打开年度文件“%1” 失败！").arg(target), QString(), KVMB_ICONERROR);
      else
        RunYearEndTransfer(&src, &dst, this);
    }
    // end of year-end transfer
  }

  // Set only now, because FilePath still read the typed text for the transfer. The signals are
  // blocked and OnFolderChanged is called by hand, so the list is read again once, even if the
  // text did not change.
  m_pFolder->blockSignals(true);
  m_pFolder->setText(folder);
  m_pFolder->blockSignals(false);
  OnFolderChanged();
  // The refill replaced the rows, so the new year is looked up by its text. The result is -1 when
  // the list does not contain it, and nothing is selected then.
  const int row = static_cast<int>(GetListedYears().indexOf(year));
  if (row >= 0) m_pList->setCurrentIndex(m_pModel->index(row));
  m_pYear->setFocus();
  return true;
}

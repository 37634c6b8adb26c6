/*
 * Opens and saves report documents, from the database or from ".QJR" and ".QZN" files, with
 * m_bDatabase choosing the route. Loading fills m_qrData, asks for the password that guards the
 * opening and, for a ".QZN" file, merges its texts into the owner's cells as their fourth part.
 * SaveWithSubTables replays the row and column changes recorded in m_rowColChanges on the stored
 * sub tables, collects the results in memory, and writes only when every sub table took them. Each
 * living document is entered in a shared list, so that such a save can be refused while another
 * document has the same report open.
 */
#include "report/data/qrdocstore.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "report/data/qrpassword.h"
#include "report/data/qrtablekey.h"
#include "ui/kvwaitsplash.h"
#include "util/kvpathname.h"
#include "util/textfuncs.h"

namespace {

// Every report document alive, for CheckOpenReports.
QList<CKvqrDocStore*>& OpenStores() {
  // The pointers do not own: the constructor adds a document and the destructor takes it out
  // again, so no entry outlives its document.
  static QList<CKvqrDocStore*> stores;
  return stores;
}

QString JoinPath(const QString& folder, const QString& name) { return CKvReportTool::JoinPath(folder, name); }

// The regular file of `folder` named `name` without regard to case (not a
// link); "" when there is none.
QString FindFileIgnoringCase(const QString& folder, const QString& name) {
  const QString found = CKvReportTool::FindEntryIgnoringCase(folder, name);
  const QFileInfo fi(found);
  return !found.isEmpty() && fi.isFile() && !fi.isSymLink() ? found : QString();
}

}  // namespace

CKvqrDocStore::CKvqrDocStore() { OpenStores().append(this); }

CKvqrDocStore::~CKvqrDocStore() { OpenStores().removeOne(this); }

CKvDatabase* CKvqrDocStore::Db() const { return m_pDb ? m_pDb : GetYearDatabase(); }

bool CKvqrDocStore::AskPassword(const QString& name, const QString& stored) {
  return QrAskPassword(name, stored, nullptr);
}

// Does nothing here. ApplyRowColChanges calls it with the sub table's label before it starts on
// that table.
void CKvqrDocStore::ShowProcessing(const QString&) {}

void CKvqrDocStore::AfterDatabaseSave() { ChangesSaved(); }

// The recorded row and column changes must go together with the counters: left in the list, they
// would be replayed at the next save on sub tables that already have them.
void CKvqrDocStore::ChangesSaved() {
  std::fill(std::begin(m_nChanges), std::end(m_nChanges), 0);
  m_rowColChanges.clear();
}

// Used by LoadFromFiles for a ".QJR" path with no file behind it; only the path is remembered, and
// no file is made here.
void CKvqrDocStore::InitNewReport() {
  m_nEditState = EDIT_MASTER_TEXT;
  m_qrData.m_varTable.m_nModule = 3;
  m_qrData.m_varTable.m_nDocument = m_nTableNo;
  m_qrData.m_varTable.SetDefaults();
  m_bSubTable = false;
  ResetEditingState();
}

void CKvqrDocStore::ResetEditingState() {
  std::fill(std::begin(m_nChanges), std::end(m_nChanges), 0);
  m_bBoldState = m_bItalicState = m_bUnderlineState = false;
  m_nCurHAlign = m_nCurVAlign = 0;
}

// In database mode `path` is not used: m_nTableNo and m_strSubNo name the report.
bool CKvqrDocStore::LoadReport(const QString& path) {
  return m_bDatabase ? LoadFromDatabase() : LoadFromFiles(path);
}

// The passwords arrive with the report, so m_qrData may already be filled when this returns false.
bool CKvqrDocStore::LoadFromDatabase() {
  m_bSubTable = !m_strSubNo.isEmpty();
  m_nEditState = m_bSubTable ? EDIT_SUB_TEXT : EDIT_MASTER_TEXT;
  // A damaged report (or an engine failure) is shown here: a loader that
  // answers with a flag throws nothing. A report the catalogue lists whose
  // header row is missing is damaged as well: it is refused in words, never
  // left without a window and without a message.
  if (!KvRunGuarded(QString(), [&] {
        if (!m_qrData.LoadFromDb(m_nTableNo, m_strSubNo, false, Db()))
          throw CKvRefusal(QStringLiteral("打开文档失败。"), KV_REFUSAL_ICONWARNING);
      }))
    return false;
  // A read-only password guards looking at the report, so it is asked at
  // every opening: for editing it stands in for a missing modify-rights
  // password (then a cancel opens nothing, since reading would ask for it
  // again).
  const QString guard = QrOpeningPassword(m_qrData.m_sWritePsd, m_qrData.m_sReadPsd, m_bReadOnly);
  if (!AskPassword(m_qrData.m_sNa, guard)) {
    // The offer to open for reading is made only when editing was asked for and a modify password
    // exists.
    if (m_bReadOnly || m_qrData.m_sWritePsd.isEmpty()) return false;
    if (KvMessageBox(QStringLiteral("你想以只读方式打开此报表吗？"), QString(), KVMB_YESNO | KVMB_ICONQUESTION) !=
        KVID_YES)
      return false;
    // The flag stays set even if the second password is then refused.
    m_bReadOnly = true;
    if (!AskPassword(m_qrData.m_sNa, m_qrData.m_sReadPsd)) return false;
  }
  ResetEditingState();
  return true;
}

bool CKvqrDocStore::LoadFromFiles(const QString& path) {
  const QString ext = GetPathExt(path);
  if (ext == QStringLiteral("QJR")) {
    m_strFilePath = path;
    m_bSubTable = false;
    m_nEditState = EDIT_MASTER_TEXT;
    if (!QFileInfo::exists(path)) {
      InitNewReport();
      return true;
    }
  } else if (ext == QStringLiteral("QZN")) {
    // A sub table file holds counts and cell strings only; formats and passwords have to come from
    // the owner's file.
    const QString owner = CKvReportTool::FindOwnerReport(path);
    if (owner.isEmpty()) {
      KvMessageBox(path + QStringLiteral("\n\n无母表文件!"));
      return false;
    }
    m_strFilePath = owner;
    m_strSubFilePath = path;
    m_bSubTable = true;
    m_nEditState = EDIT_SUB_TEXT;
  } else {
    KvMessageBox(path + QStringLiteral("\n\n该文件名无效!"));
    return false;
  }

  // Only the tag and the passwords are read here, so the question comes before the table is
  // loaded. The full load below opens the file anew and starts from its first byte.
  if (!m_qrData.LoadFile(m_strFilePath, true)) return false;
  // As in the data file, a read-only password alone also guards editing.
  const QString guard = QrOpeningPassword(m_qrData.m_sWritePsd, m_qrData.m_sReadPsd, m_bReadOnly);
  if (!AskPassword(m_strFilePath, guard)) return false;
  if (!m_qrData.LoadFile(m_strFilePath)) return false;
  ResetEditingState();
  // A sub table file that does not exist yet is no error: the report opens with the owner's cells
  // as they are.
  if (!m_bSubTable || !QFileInfo::exists(m_strSubFilePath)) return true;

  CKvqrData sub;
  if (!sub.LoadFile(m_strSubFilePath)) return false;
  if (sub.m_nColNum != m_qrData.m_nColNum || sub.m_nRowNum != m_qrData.m_nRowNum) {
    const QString text = m_strFilePath + QStringLiteral(":%1栏,%2行\n").arg(m_qrData.m_nColNum).arg(m_qrData.m_nRowNum) +
                         m_strSubFilePath + QStringLiteral(":%1栏,%2行\n\n").arg(sub.m_nColNum).arg(sub.m_nRowNum) +
                         QStringLiteral("该表和母表的栏、行数目不相等,打开吗?");
    if (KvMessageBox(text, QString(), KVMB_YESNO) != KVID_YES) return false;
  }
  // When the user accepts different shapes, only the common part is merged. With an owner of 10
  // rows by 5 columns and a sub table of 12 by 4, rows is 10 and cols is 4; the owner's fifth
  // column keeps its strings.
  const int rows = qMin(sub.m_nRowNum, m_qrData.m_nRowNum);
  const int cols = qMin(sub.m_nColNum, m_qrData.m_nColNum);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      // Each table is indexed with its own column count: row 2, column 1 is entry 11 in an owner
      // of 5 columns but entry 9 in a sub table of 4.
      QString& cell = m_qrData.m_arCell[qsizetype(r) * m_qrData.m_nColNum + c];
      cell = SetStoredCellPart(cell, 3, sub.m_arCell[qsizetype(r) * sub.m_nColNum + c]);
    }
  }
  return true;
}

QString CKvqrDocStore::SetStoredCellPart(const QString& cell, int part, const QString& text) {
  // Parts count from 0: master text, fetch formula, audit formula, value.
  // Missing trailing parts are empty: an empty text needs none added.
  QStringList parts = cell.split(QChar(CKvqrData::kPartSep));
  // For a cell of one part "A", setting part 3 to "x" pads with two empty parts and gives four;
  // setting it to an empty text returns "A" unchanged. A part that already exists is emptied but
  // keeps its separator.
  if (part >= parts.size() && text.isEmpty()) return cell;
  while (parts.size() <= part) parts.append(QString());
  parts[part] = text;
  return parts.join(QChar(CKvqrData::kPartSep));
}

void CKvqrDocStore::ReplaceSubTexts(CKvqrData* pReport, const QStringList* pTexts) {
  // With a null list every fourth part is emptied, and so are those of cells beyond the end of a
  // shorter list.
  for (qsizetype i = 0; i < pReport->m_arCell.size(); ++i) {
    const QString text = pTexts && i < pTexts->size() ? pTexts->at(i) : QString();
    pReport->m_arCell[i] = SetStoredCellPart(pReport->m_arCell[i], 3, text);
  }
}

bool CKvqrDocStore::SaveToFiles() {
  // A read-only document reports success without writing anything.
  if (m_bReadOnly) return true;
  if (m_bSubTable) {
    CKvqrData sub;
    // Counts and cells are enough: a ".QZN" save neither checks nor writes the format lists.
    sub.m_nRowNum = m_qrData.m_nRowNum;
    sub.m_nColNum = m_qrData.m_nColNum;
    sub.m_arCell.reserve(m_qrData.m_arCell.size());
    for (const QString& cell : m_qrData.m_arCell)
      sub.m_arCell.append(GetDelimitedField(cell, 3, CKvqrData::kPartSep, 0));
    if (!sub.SaveFile(m_strSubFilePath)) return false;
    SetPathName(m_strSubFilePath);
  }
  // The master file is written without the sub table's texts, while the open document still needs
  // them. The full cells are therefore put back before the result is looked at, so a failed write
  // loses nothing on screen.
  const QStringList kept = m_qrData.m_arCell;
  ReplaceSubTexts(&m_qrData, nullptr);
  const bool ok = m_qrData.SaveFile(m_strFilePath);
  m_qrData.m_arCell = kept;
  // A failed write keeps the counters: the document stays modified.
  if (!ok) return false;
  if (!m_bSubTable) SetPathName(m_strFilePath);
  ChangesSaved();
  return true;
}

// ---- Carrying row and column changes into the sub tables ---------------------------

QString CKvqrDocStore::RowColErrorText(int code) {
  // Code -1 comes from CollectSubTableFile, -2 to -5 from ApplyRowColChanges. Any other code gives
  // an empty text, for which ReportRowColError shows no box.
  switch (code) {
    case -1:
      return QStringLiteral("\n\n无法读出该表的数据！");
    case -2:
      return QStringLiteral("\n\n行栏增减数目不合理，修改失败！");
    case -3:
      return QStringLiteral("\n\n行、栏起始坐标不合理，修改失败！");
    case -4:
      return QStringLiteral("\n\n删除区域过大，修改失败！");
    case -5:
      return QStringLiteral("\n\n该表和母表的栏、行数目不相等，修改失败！");
    default:
      return QString();
  }
}

void CKvqrDocStore::ReportRowColError(const QString& label, int code) {
  const QString text = RowColErrorText(code);
  if (!text.isEmpty()) KvMessageBox(label + text, QString(), KVMB_OK | KVMB_ICONERROR);
}

// Replays the changes in the order they were recorded, each on the shape the one before it left.
// Only the counts and m_arCell change; the format lists keep their old sizes. After an error the
// table may be partly changed, so callers must drop it, as both collectors do.
bool CKvqrDocStore::ApplyRowColChanges(const QString& label, CKvqrData* pReport) {
  ShowProcessing(label);
  CKvqrData& r = *pReport;
  int error = 0;
  // Taken by value: a deletion has its signs turned below, and the recorded entry must stay as it
  // was for the next sub table.
  for (KvqrRowColChange ch : m_rowColChanges) {
    // One entry either inserts or deletes. With mixed signs, such as 2 columns and -1 rows, the
    // sum below could not tell which.
    if ((ch.nColCount > 0 && ch.nRowCount < 0) || (ch.nColCount < 0 && ch.nRowCount > 0)) {
      error = -2;
      break;
    }
    if (ch.nStartCol < 0 || ch.nStartRow < 0) {
      error = -3;
      break;
    }
    // -2 columns and 0 rows add up to -2, a deletion, and the counts then become 2 and 0.
    const bool insert = ch.nColCount + ch.nRowCount >= 0;
    if (!insert) {
      ch.nColCount = -ch.nColCount;
      ch.nRowCount = -ch.nRowCount;
    }
    // A start equal to the count is allowed, since an insertion there appends.
    if (ch.nStartCol > r.m_nColNum || ch.nStartRow > r.m_nRowNum) {
      error = -3;
      break;
    }
    if (!insert) {
      if (ch.nStartCol == r.m_nColNum && ch.nStartRow == r.m_nRowNum) {
        error = -3;
        break;
      }
      // Deleting 3 rows from row 8 of 10 would reach 11, which is refused with -4.
      if (ch.nStartCol + ch.nColCount > r.m_nColNum || ch.nStartRow + ch.nRowCount > r.m_nRowNum) {
        error = -4;
        break;
      }
    }
    // Cells lie row by row, so whole rows are one block: with 5 columns, one row at row 2 is 5
    // entries from entry 10. This step needs the old column count and so has to come before the
    // columns.
    if (ch.nRowCount > 0) {
      const qsizetype at = qsizetype(ch.nStartRow) * r.m_nColNum;
      const qsizetype n = qsizetype(ch.nRowCount) * r.m_nColNum;
      if (insert) {
        r.m_arCell.insert(at, n, QString());
        r.m_nRowNum += ch.nRowCount;
      } else {
        r.m_arCell.remove(at, n);
        r.m_nRowNum -= ch.nRowCount;
      }
    }
    if (ch.nColCount > 0) {
      // The new count is set first because the rows above the current one already have the new
      // width. Inserting one column at 2 into 5 columns touches entry 2 in row 0 and entry 1 * 6 +
      // 2 = 8 in row 1. The loop must therefore run from the top down.
      r.m_nColNum += insert ? ch.nColCount : -ch.nColCount;
      for (int i = 0; i < r.m_nRowNum; ++i) {
        const qsizetype at = qsizetype(i) * r.m_nColNum + ch.nStartCol;
        if (insert)
          r.m_arCell.insert(at, ch.nColCount, QString());
        else
          r.m_arCell.remove(at, ch.nColCount);
      }
    }
  }
  // Catches a sub table whose shape differed from the master's beforehand, even though every
  // single change fitted it.
  if (error == 0 && (r.m_nColNum != m_qrData.m_nColNum || r.m_nRowNum != m_qrData.m_nRowNum)) error = -5;
  if (error != 0) {
    ReportRowColError(label, error);
    return false;
  }
  return true;
}

bool CKvqrDocStore::CollectDatabaseSubTables(QList<PendingSub>* pOut) {
  CKvDatabase* pDb = Db();
  CKvqrData stored;
  // The stored master is loaded because its shape is the one from before the unsaved changes,
  // which the stored sub tables still have; m_qrData already has the new one. Without a stored
  // master there is nothing to carry over, and that counts as success.
  if (!stored.LoadFromDb(m_nTableNo, QString(), false, pDb)) return true;
  bool ok = true;
  for (CKvqrData::StoredSubTable& found :
       CKvqrData::ReadSubTables(m_nTableNo, stored.m_nColNum, stored.m_nRowNum, pDb)) {
    // The master's shape with the sub table's values; its own name and
    // reporting number where its catalogue row gives them.
    PendingSub sub{found.subNo, QString(), stored};
    sub.table.m_arCell = std::move(found.values);
    if (found.named) {
      sub.table.m_sTableNa = found.name;
      sub.table.m_srptNo = found.rptNo;
    }
    const QString label = QStringLiteral("(%1)%2/%3").arg(m_nTableNo).arg(m_qrData.m_sNa, sub.subNo);
    // A failure does not end the loop, so each sub table that cannot follow gets its own message.
    if (ApplyRowColChanges(label, &sub.table))
      pOut->append(std::move(sub));
    else
      ok = false;
  }
  return ok;
}

// *pOk is only ever set to false here, so the caller has to start it at true.
void CKvqrDocStore::CollectSubTableFile(const QString& path, QList<PendingSub>* pOut, bool* pOk) {
  PendingSub sub{QString(), path, CKvqrData()};
  if (!sub.table.LoadFile(path)) {
    ReportRowColError(path, -1);
    *pOk = false;
    return;
  }
  if (ApplyRowColChanges(path, &sub.table))
    pOut->append(std::move(sub));
  else
    *pOk = false;
}

void CKvqrDocStore::CollectSubTableFiles(const QString& pattern, QString folder, QList<PendingSub>* pOut,
                                         bool* pOk) {
  // An empty path would make QDir walk the current directory.
  if (folder.isEmpty()) return;
  // The length test keeps a root folder of a single separator whole.
  if (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
  for (QChar c : pattern) {
    if (QStringLiteral(" #%;/\\").contains(c)) return;
  }
  // Files first, then sub-folders, depth first; name filters ignore case and
  // links are never followed, so a link loop cannot trap the walk.
  const QDir dir(folder);
  const QStringList files =
      dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
  for (const QString& f : files) CollectSubTableFile(JoinPath(folder, f), pOut, pOk);
  const QStringList subs =
      dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  for (const QString& s : subs) CollectSubTableFiles(pattern, JoinPath(folder, s), pOut, pOk);
}

bool CKvqrDocStore::SaveWithSubTables(const CKvqrData* pRead) {
  // A table the open would refuse is refused before any sub table is
  // written.
  if (const QString limits = m_qrData.CheckValueLimits(); !limits.isEmpty()) {
    KvMessageBox(limits, QString(), KVMB_ICONWARNING);
    return false;
  }
  const bool hasSubs = m_bDatabase ? CKvqrTableKey::HasSubValues(m_nTableNo, Db())
                                   : CKvReportTool::HasSubTableFiles(m_strFilePath) ||
                                         !FindFileIgnoringCase(GetParentFolder(m_strFilePath),
                                                               GetPathTitle(m_strFilePath) + QStringLiteral(".QZN"))
                                              .isEmpty();
  std::unique_ptr<CKvWaitSplash> splash;
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) splash = std::make_unique<CKvWaitSplash>();
  QList<PendingSub> pending;
  if (hasSubs) {
    // True means that another open document is in the way and the user has been told.
    if (CheckOpenReports()) return false;
    bool ok = true;
    if (m_bDatabase) {
      ok = CollectDatabaseSubTables(&pending);
    } else {
      // For a report A.QJR these are A.QZN beside it and all ".QZN" files in the folder A and
      // below.
      const QString folder = GetParentFolder(m_strFilePath);
      const QString title = GetPathTitle(m_strFilePath);
      const QString beside = FindFileIgnoringCase(folder, title + QStringLiteral(".QZN"));
      if (!beside.isEmpty()) CollectSubTableFile(beside, &pending, &ok);
      CollectSubTableFiles(QStringLiteral("*.QZN"), JoinPath(folder, title), &pending, &ok);
    }
    // One sub table that cannot take the changes stops the whole save.
    if (!ok) return false;
  }
  if (m_bDatabase) {
    CKvDatabase* pDb = Db();
    // The sub tables and the report itself are written in this one transaction. The check against
    // the stored report is skipped when pRead is null, and it comes before the first write.
    CKvTransaction trans(pDb);
    // Read in the save's transaction: what is stored stays so until it
    // commits.
    if (pRead && !pRead->MatchesStored(m_nTableNo, m_strSubNo, pDb)) {
      KvMessageBox(QStringLiteral("报表在本窗口读出以后已被其他窗口或程序存盘，增删的行、栏不能存盘，报表未存盘！\n\n"
                                  "请关闭本报表后重新打开，再增删行、栏。"),
                   QString(), KVMB_ICONWARNING);
      return false;
    }
    QList<std::pair<QString, const CKvqrData*>> subs;
    // The list points into `pending`, which must not change until WriteSubTables has returned.
    for (const PendingSub& sub : pending) subs.append({sub.subNo, &sub.table});
    CKvqrData::WriteSubTables(m_nTableNo, subs, pDb);
    m_qrData.SaveAllToDb(m_nTableNo, m_strSubNo, false, pDb);
    trans.Commit();
    // Reached only after the commit, so an exception before it leaves the counters and the
    // recorded changes in place.
    AfterDatabaseSave();
    return true;
  }
  // SaveToFiles comes last: if the open sub table's own file is among those collected, it is
  // written again there with the texts the document now holds.
  for (PendingSub& sub : pending) {
    if (!sub.table.SaveFile(sub.path)) return false;
  }
  return SaveToFiles();
}

QString CKvqrDocStore::ReportName() const {
  if (m_bSubTable) {
    if (!m_bDatabase) return m_strSubFilePath;
    return QStringLiteral("(%1)%2/%3").arg(m_nTableNo).arg(m_qrData.m_sNa, m_strSubNo);
  }
  if (!m_bDatabase) return m_strFilePath;
  return QStringLiteral("(%1)%2").arg(m_nTableNo).arg(m_qrData.m_sNa);
}

// Returns true when the save must stop. A report and its sub tables match one another, because
// both carry the same table number or the owner's file path.
bool CKvqrDocStore::CheckOpenReports() {
  QString text = QStringLiteral("    请关闭下列已打开的报表后，\n") + QStringLiteral("才可以将当前的报表存盘！\n");
  int found = 0;
  for (const CKvqrDocStore* other : OpenStores()) {
    if (other == this || other->m_bDatabase != m_bDatabase) continue;
    // A table number of -1 or an empty path matches nothing, so documents without a stored place
    // do not block each other.
    const bool same = m_bDatabase ? other->m_nTableNo != -1 && other->m_nTableNo == m_nTableNo
                                  : !other->m_strFilePath.isEmpty() && other->m_strFilePath == m_strFilePath;
    if (!same) continue;
    text += QStringLiteral("\n    ") + other->ReportName();
    ++found;
  }
  if (found == 0) return false;
  KvMessageBox(text, QString(), KVMB_OK | KVMB_ICONERROR);
  return true;
}

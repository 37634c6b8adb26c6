/*
 * Holds one open report, loads and saves it, and reads and writes the texts of its cells. m_qrData
 * is the report being edited and m_qrSaved the baseline it was last read or stored as; comparing
 * them part by part tells this document's changes from those stored by others. A foreign change to
 * an untouched part is taken at once, one to an edited part waits in m_storedAhead. Saving runs
 * from DoFileSave through SaveReport to the database or a file, and the baseline is renewed only
 * after success. Cell strings consist of separated parts, and the edit state chooses the part to
 * work on.
 */
#include "report/view/kvqrdoc.h"

#include <charconv>
#include <system_error>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QStatusBar>

#include "app/kvapp.h"
#include "app/kvmainfrm.h"
#include "data/kvdbhelpers.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "report/data/qrsavetabledlg.h"
#include "report/view/kvqrframe.h"
#include "report/view/qrdatatype.h"
#include "report/view/qrtree.h"
#include "ui/kvwaitsplash.h"
#include "util/kvgbk.h"
#include "util/kvreporttool.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

// The owner of the save dialogs: the main window, when there is one.
QWidget* MainWidget() {
  CKvApp* app = GetKvApp();
  return app ? app->GetMainWindow() : nullptr;
}

}  // namespace

// When set, this is called instead of showing the dialog. It gets the dialog object itself, and
// SaveReport then reads the keys from that object as it would after a real answer.
std::function<bool(CKvqrSaveTableDlg&)> CKvqrDoc::s_saveTableHook;
// Stands in for the file dialog of SaveReport; an empty result counts as cancelled.
std::function<QString()> CKvqrDoc::s_saveFileHook;

CKvqrDoc::CKvqrDoc(QObject* parent) : CKvDocumentBase(parent) {
  // Save, and the storage switch (only where the next save goes; the key
  // of the other storage stays).
  MapCommand(57603, [this] { DoFileSave(); });
  MapUpdate(57603, [this](CKvCmdUI& ui) { ui.Enable(HasCells() && !m_bReadOnly); });
  // Save as: the report leaves as text or a workbook, showing the part the
  // sheet shows.
  MapCommand(57604, [this] { m_qrData.Export(m_nEditState); });
  MapUpdate(57604, [this](CKvCmdUI& ui) {
    CKvApp* app = GetKvApp();
    ui.Enable(HasCells() && app && app->HasExportRight());
  });
  MapCommand(43349, [this] {
    // The flag must change before SetPathName, which ignores its argument and builds path and
    // title for the storage the flag names.
    m_bDatabase = false;
    SetPathName(QString());
  });
  MapUpdate(43349, [this](CKvCmdUI& ui) { ui.SetCheck(!m_bDatabase); });
  MapCommand(32850, [this] {
    m_bDatabase = true;
    SetPathName(QString());
  });
  MapUpdate(32850, [this](CKvCmdUI& ui) { ui.SetCheck(m_bDatabase); });
  // Close: the report's window goes, after the question Ctrl+F4 asks.
  MapCommand(57602, [this] { OnFileClose(); });
  // What other documents and programs store in the report's cells.
  m_storeChanges = CKvChangeSubscription([this](const KvChangeNotice& notice) {
    // During this document's own save the baseline is still the old one, so its own writes would
    // look like foreign ones. SaveReport reads the stored state again afterwards. A report kept in
    // files or without a number has nothing in the database to compare.
    if (m_bSavingToDb || !m_bDatabase || m_nTableNo < 0) return;
    const bool cells = notice.Touches(QStringLiteral("qrInfo5")) || notice.Touches(QStringLiteral("qrInfo6"));
    const bool others = notice.Touches(QStringLiteral("qrInfo2")) || notice.Touches(QStringLiteral("KVVAR"));
    if (!cells && !others) return;
    // The document's own database goes first and the year's database is the fallback. The same
    // choice is made wherever this class reads or saves, so notices are matched against the
    // database really used.
    CKvDatabase* pDb = m_pDb ? m_pDb : GetYearDatabase();
    if (!notice.IsAbout(pDb)) return;
    KvRunGuarded(QString(), [&] {
      if (cells) TakeStoredCells();
      if (others) TakeStoredBreaksAndVariables();
    });
  });
  // An edit can bring a part back to its baseline text at any moment; the idle signal is where the
  // waiting stored text then gets in. With `this` as context the connection ends with the
  // document.
  connect(CKvIdle::Instance(), &CKvIdle::idle, this, [this] {
    if (!m_storedAhead.isEmpty()) SettleStoredAhead();
  });
}

void CKvqrDoc::OnFileClose() {
  if (SaveModified()) OnCloseDocument();
}

CKvqrDoc::~CKvqrDoc() = default;

void CKvqrDoc::SetTitle(const QString& title) { CKvDocumentBase::SetTitle(MakeTitle(title)); }

void CKvqrDoc::SetPathName(const QString&) {
  // The argument is unused: both branches derive the text from the members, so callers pass an
  // empty string to refresh path and title.
  if (m_bDatabase) {
    const QString text = DatabasePathText(m_nTableNo, m_qrData.m_sNa, m_bSubTable, m_strSubNo);
    CKvqrDocStore::SetPathName(text);
    CKvDocumentBase::SetPathName(text);
    // The base class makes a title from the path as from a file name, so the full database text is
    // set as the title after it.
    SetTitle(text);
    return;
  }
  const QString path = m_bSubTable ? m_strSubFilePath
                       : m_strFilePath.isEmpty() ? QStringLiteral("新报表文件")
                                                 : m_strFilePath;
  CKvqrDocStore::SetPathName(path);
  CKvDocumentBase::SetPathName(path);  // the file name becomes the title
}

// ---- Life cycle -----------------------------------------------------------------------

bool CKvqrDoc::OnNewDocument() {
  if (!CKvDocumentBase::OnNewDocument()) return false;
  m_strFilePath.clear();
  m_strSubFilePath.clear();
  InitNewReport();
  // A new report is its own baseline, so later comparisons find just what changes from here on.
  m_qrSaved = m_qrData;
  m_qrSaved.m_varTable = m_qrData.m_varTable;  // the copy leaves the variables out
  return true;
}

bool CKvqrDoc::OnOpenDocument(const QString& path) {
  if (!LoadReport(path)) return false;
  // Runs before the baseline is copied, so that the report and its baseline start out equal.
  KeepTextPositionsInText();
  m_qrSaved = m_qrData;
  m_qrSaved.m_varTable = m_qrData.m_varTable;  // the copy leaves the variables out
  return true;
}

void CKvqrDoc::OnCloseDocument() {
  CKvDocumentBase::OnCloseDocument();
  KvRestoreMainFrameAfterDocuments();
}

bool CKvqrDoc::IsModified() const {
  return IsReportModified(m_qrData.m_nRowNum, m_qrData.m_nColNum, m_bReadOnly, !IsStored(),
                          !m_rowColChanges.isEmpty(), m_nChanges, kChangeCounters);
}

// The result says whether the caller may go on. Cancel gives false, No gives true, and Yes gives
// the result of the save, so a failed save keeps OnFileClose from closing the report.
bool CKvqrDoc::SaveModified() {
  if (!IsModified()) return true;
  SaveQuestion q;
  q.bDatabase = m_bDatabase;
  q.nTableNo = m_nTableNo;
  q.name = m_qrData.m_sNa;
  q.subNo = m_strSubNo;
  q.filePath = m_strFilePath;
  q.subFilePath = m_strSubFilePath;
  q.bSubTable = m_bSubTable;
  q.bRowColChanged = !m_rowColChanges.isEmpty();
  switch (KvMessageBox(SaveModifiedText(q), QString(), KVMB_YESNOCANCEL | KVMB_ICONQUESTION)) {
    case KVID_CANCEL:
      return false;
    case KVID_YES:
      return DoFileSave();
    default:
      return true;
  }
}

bool CKvqrDoc::DoFileSave() {
  // Stays false unless SaveReport returns true, so leaving the guarded block early counts as not
  // saved.
  bool saved = false;
  KvRunGuarded(QStringLiteral("保存报表"), [&] {
    if (m_bDatabase) {
      CKvDatabase* pDb = m_pDb ? m_pDb : GetYearDatabase();
      if (!pDb) return;
      // A table deleted from the data file meanwhile is saved as a new one.
      const bool stored =
          m_nTableNo >= 0 &&
          QueryLong(pDb, QStringLiteral("Select Count(*) From qrInfo Where nNo=?"), {m_nTableNo}) >= 1;
      // -1 makes SaveReport ask for a new table number instead of writing to a row of qrInfo that
      // is gone.
      saved = SaveReport(QString(), stored ? m_nTableNo : -1);
    } else {
      const QFileInfo file(m_strFilePath);
      // A master report without an existing, writable file passes an empty path, which makes
      // SaveReport ask for a file. A sub table passes the master's path untested.
      const bool writable = !m_strFilePath.isEmpty() && file.isFile() && file.isWritable();
      saved = SaveReport(m_bSubTable || writable ? m_strFilePath : QString(), -1);
    }
  });
  // SaveReport turns comparing off for a new number and back on only after success; this restores
  // it when the save was given up or failed.
  m_bCompareOnSave = true;
  return saved;
}

// m_bDatabase decides which argument counts: nTableNo for the database, path for files. A negative
// number or an empty path asks the user for the destination, and declining returns false.
bool CKvqrDoc::SaveReport(const QString& path, int nTableNo) {
  m_bCompareOnSave = true;
  // A save that fails half-way leaves the report as it is in the window:
  // it stays modified and can be saved again.
  auto keepSaved = [this] {
    m_qrSaved = m_qrData;
    m_qrSaved.m_varTable = m_qrData.m_varTable;  // the copy leaves the variables out
  };
  if (m_bDatabase) {
    CKvDatabase* pDb = m_pDb ? m_pDb : GetYearDatabase();
    if (!pDb) return false;
    if (nTableNo < 0) {
      CKvqrSaveTableDlg dlg(m_bSubTable ? QR_SAVE_MASTER_AND_SUB : QR_SAVE_MASTER, -1, QString(), pDb,
                            MainWidget());
      const bool ok = s_saveTableHook ? s_saveTableHook(dlg) : dlg.DoModal() == IDOK;
      if (!ok) return false;
      // The new keys are needed before writing, because SaveToDatabase takes the table and sub
      // number from the members.
      m_qrData.m_sNa = dlg.m_masterKey.sNa;
      m_qrData.m_srptNo = dlg.m_masterKey.srptNo;  // entered in the same dialog
      m_nTableNo = dlg.m_masterKey.nNo;
      if (m_bSubTable) m_strSubNo = dlg.m_subKey.sSubNo;
      m_bCompareOnSave = false;  // everything goes under the new number
    } else {
      // After inserted or deleted rows or columns, cells can no longer be matched to stored ones
      // by index. This route replaces SaveToDatabase and carries the change to the sub tables too.
      if (!m_rowColChanges.isEmpty()) {
        CKvWaitSplash wait;
        const bool ok = SaveWithSubTablesShown();
        if (!ok) return false;
        keepSaved();
        // The copy takes the texts as the file gives them back (trimmed,
        // cleaned), so that the next whole save finds the report as read.
        KvRunGuarded(QString(), [this] {
          TakeStoredCells();
          TakeStoredBreaksAndVariables();
        });
        return true;
      }
      m_nTableNo = nTableNo;
    }
    if (!SaveToDatabase(pDb)) return false;
    AfterDatabaseSave();
    // The baseline must be renewed before the stored cells are read again. With the old baseline,
    // the parts just saved would differ from it in both the store and the report and be put into
    // m_storedAhead as foreign changes.
    keepSaved();
    m_bCompareOnSave = true;
    // The cells and breaks it did not write show what the file holds now,
    // also what another program saved there since this document read them.
    KvRunGuarded(QString(), [this] {
      TakeStoredCells();
      TakeStoredBreaksAndVariables();
    });
    return true;
  }
  if (path.isEmpty()) {
    QString chosen;
    if (s_saveFileHook) {
      chosen = s_saveFileHook();
    } else {
      QFileDialog dlg(MainWidget(), QString(), QString(), QStringLiteral("晴川宇报表文件(*.QJR)"));
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.setFileMode(QFileDialog::AnyFile);
      dlg.setDefaultSuffix(QStringLiteral("QJR"));
      if (dlg.exec() == QDialog::Accepted) chosen = dlg.selectedFiles().value(0);
    }
    // Nothing has been changed up to here, so a cancelled dialog leaves the report with its old
    // path and state.
    if (chosen.isEmpty()) return false;
    m_strFilePath = chosen;
    // A newly chosen file holds a master report, so the document leaves the sub table, and with it
    // an edit state that would need one.
    m_nEditState = EDIT_MASTER_TEXT;
    m_bSubTable = false;
  } else if (!m_rowColChanges.isEmpty()) {
    CKvWaitSplash wait;
    const bool ok = SaveWithSubTablesShown();
    if (ok) keepSaved();
    return ok;
  }
  CKvWaitSplash wait;
  const bool ok = SaveToFiles();
  if (ok) keepSaved();
  return ok;
}

bool CKvqrDoc::SaveToDatabase(CKvDatabase* pDb) {
  // A part back at the text it was changed from takes the stored one now:
  // the save leaves it alone.
  SettleStoredAhead();
  // Each conflict that is answered changes the baseline or the report, so the next try no longer
  // meets the same difference. The loop ends on success, on cancel, or when another exception
  // passes through to the caller.
  for (;;) {
    try {
      // The splash and the flag below live inside the try block, so both are already undone when a
      // conflict reaches the question box.
      CKvWaitSplash wait;
      const QScopedValueRollback<bool> saving(m_bSavingToDb, true);
      m_qrData.SaveToDb(&m_qrSaved, m_bCompareOnSave, m_nTableNo, m_strSubNo, pDb);
      return true;
    } catch (const CKvqrStoredConflict& conflict) {
      if (!AnswerStoredConflict(conflict.Cells())) return false;
    }
  }
}

QString CKvqrDoc::StoredConflictText(const QList<KvqrStoredCell>& cells, int cols) {
  return QStringLiteral(
             "下列单元格在本窗口读出或存盘以后，已被其他窗口或程序改变并存盘：\n\n  %1\n\n"
             "用本窗口的内容覆盖它们吗？\n\n是：覆盖；否：保留已存盘的内容；取消：不存盘。")
      .arg(CKvqrStoredConflict::CellNames(cells, cols));
}

bool CKvqrDoc::AnswerStoredConflict(const QList<KvqrStoredCell>& cells) {
  const int answer = KvMessageBox(StoredConflictText(cells, m_qrData.m_nColNum), QString(),
                                  KVMB_YESNOCANCEL | KVMB_ICONQUESTION);
  // Any answer but Yes or No ends the save before a cell or the baseline has been touched.
  if (answer != KVID_YES && answer != KVID_NO) return false;
  // 是: the stored texts become what this document was changed from, so
  // that the next try writes over them; 否: the document takes them.
  for (const KvqrStoredCell& cell : cells) {
    // The index is tested against both arrays because TakeStoredPart writes to both.
    if (cell.nCell < 0 || cell.nCell >= m_qrSaved.m_arCell.size() || cell.nCell >= m_qrData.m_arCell.size()) continue;
    if (answer == KVID_YES)
      m_qrSaved.m_arCell[cell.nCell] = SetStoredCellPart(m_qrSaved.m_arCell[cell.nCell], cell.nPart, cell.stored);
    else
      TakeStoredPart(cell.nCell, cell.nPart, cell.stored);
    // Either answer settles this part, so a stored text still waiting for it is out of date.
    m_storedAhead.remove(qint64(cell.nCell) * 4 + cell.nPart);
  }
  // Only this answer alters the report itself; after Yes just the baseline differs, which the
  // views do not show.
  if (answer == KVID_NO) {
    KeepTextPositionsInText();
    UpdateAllViews(nullptr);
  }
  return true;
}

namespace {

// Part `part` of a cell string (0 to 3; a missing part is empty).
QStringView CellPart(const QString& cell, int part) {
  // The result points into the cell's own characters, so it must not outlive the string. With |
  // for the separator, part 1 of "A|B" is "B" and part 2 is a null view, which compares equal to
  // an empty text.
  QStringView rest(cell);
  for (int p = 0; p < part; ++p) {
    const qsizetype sep = rest.indexOf(QChar(CKvqrData::kPartSep));
    if (sep < 0) return QStringView();
    rest = rest.mid(sep + 1);
  }
  // Part 3 runs to the end of the string, including any further separators in it.
  const qsizetype end = part < 3 ? rest.indexOf(QChar(CKvqrData::kPartSep)) : -1;
  return end < 0 ? rest : rest.left(end);
}

}  // namespace

void CKvqrDoc::TakeStoredPart(qsizetype cell, int part, const QString& text) {
  // Both copies take the text. If only one did, the part would count as changed by this document,
  // though the user never edited it.
  m_qrSaved.m_arCell[cell] = SetStoredCellPart(m_qrSaved.m_arCell[cell], part, text);
  m_qrData.m_arCell[cell] = SetStoredCellPart(m_qrData.m_arCell[cell], part, text);
}

void CKvqrDoc::TakeStoredCells() {
  CKvDatabase* pDb = m_pDb ? m_pDb : GetYearDatabase();
  // Rows or columns inserted or deleted here: the cells no longer meet the
  // stored ones one to one (the save carries them over).
  if (!pDb || !m_rowColChanges.isEmpty() || m_qrSaved.m_nRowNum != m_qrData.m_nRowNum ||
      m_qrSaved.m_nColNum != m_qrData.m_nColNum || m_qrSaved.m_arCell.size() != m_qrData.m_arCell.size())
    return;
  const QStringList stored = m_qrSaved.ReadStoredCells(m_nTableNo, m_bSubTable ? m_strSubNo : QString(), pDb);
  // A different number of cells cannot be matched by index, so nothing is taken.
  if (stored.size() != m_qrData.m_arCell.size()) return;
  // The fourth part is compared only while a sub table is open, for which its number is also
  // passed to the read above.
  const int parts = m_bSubTable ? 4 : 3;
  bool taken = false;
  for (qsizetype i = 0; i < stored.size(); ++i) {
    const QString& base = m_qrSaved.m_arCell[i];
    for (int p = 0; p < parts; ++p) {
      const QStringView now = CellPart(stored[i], p);
      // Cell and part share one key: cell 5, part 2 gives 22, and SettleStoredAhead gets them back
      // as 22 / 4 = 5 and 22 % 4 = 2.
      const qint64 key = qint64(i) * 4 + p;
      // A three-way comparison. With baseline "10" and "10" stored, nobody else changed the part
      // and a waiting text is dropped. With "12" stored, a report still at "10" takes it, while
      // one edited to "11" keeps its text and "12" waits.
      if (now == CellPart(base, p)) {
        m_storedAhead.remove(key);
        continue;
      }
      if (CellPart(m_qrData.m_arCell[i], p) == CellPart(base, p)) {
        TakeStoredPart(i, p, now.toString());
        m_storedAhead.remove(key);
        taken = true;
      } else {
        m_storedAhead.insert(key, now.toString());
      }
    }
  }
  // Texts that were merely put aside change nothing on show, so the views are left alone.
  if (!taken) return;
  KeepTextPositionsInText();
  UpdateAllViews(nullptr);
}

void CKvqrDoc::TakeStoredBreaksAndVariables() {
  CKvDatabase* pDb = m_pDb ? m_pDb : GetYearDatabase();
  CKvqrData stored;
  // Without a readable header, for example when the table is gone, the report keeps its breaks and
  // variables.
  if (!pDb || !stored.ReadHeaderFromDb(m_nTableNo, pDb)) return;
  bool taken = false;
  stored.ReadVariablesFromDb(m_nTableNo, pDb);
  if (!stored.IsVariablesEqual(&m_qrSaved)) {
    // The merge needs the old baseline to tell this document's changes from foreign ones, so the
    // baseline is overwritten only afterwards. The breaks below keep the same order.
    m_qrData.MergeStoredVariables(stored, m_qrSaved);
    m_qrSaved.m_varTable = stored.m_varTable;
    taken = true;
  }
  // A break names a row or a column: not across rows or columns inserted
  // or deleted here or by another.
  if (m_rowColChanges.isEmpty() && m_qrSaved.m_nRowNum == m_qrData.m_nRowNum &&
      m_qrSaved.m_nColNum == m_qrData.m_nColNum && stored.m_nRowNum == m_qrSaved.m_nRowNum &&
      stored.m_nColNum == m_qrSaved.m_nColNum) {
    stored.ReadBreaksFromDb(m_nTableNo, pDb);
    if (!stored.IsBreaksEqual(&m_qrSaved)) {
      m_qrData.MergeStoredBreaks(stored, m_qrSaved);
      m_qrSaved.m_arColBreaks = stored.m_arColBreaks;
      m_qrSaved.m_arRowBreaks = stored.m_arRowBreaks;
      taken = true;
    }
  }
  if (taken) UpdateAllViews(nullptr);
}

void CKvqrDoc::SettleStoredAhead() {
  bool taken = false;
  for (auto it = m_storedAhead.begin(); it != m_storedAhead.end();) {
    const qsizetype cell = qsizetype(it.key() / 4);
    const int part = int(it.key() % 4);
    // Entries are found by cell index, so they lose their meaning when the cell no longer exists
    // or rows and columns have moved.
    if (cell >= m_qrData.m_arCell.size() || cell >= m_qrSaved.m_arCell.size() || !m_rowColChanges.isEmpty()) {
      it = m_storedAhead.erase(it);
      continue;
    }
    // The part still differs from its baseline: the user's edit stands and the stored text goes on
    // waiting.
    if (CellPart(m_qrData.m_arCell[cell], part) != CellPart(m_qrSaved.m_arCell[cell], part)) {
      ++it;
      continue;
    }
    // The text is used before the entry is erased, since it.value() refers into the map.
    TakeStoredPart(cell, part, it.value());
    it = m_storedAhead.erase(it);
    taken = true;
  }
  if (!taken) return;
  KeepTextPositionsInText();
  UpdateAllViews(nullptr);
}

bool CKvqrDoc::ShowsSameTable(const CKvqrDoc& other) const {
  if (other.m_bDatabase != m_bDatabase || other.m_bSubTable != m_bSubTable) return false;
  // A report without a number matches no other, so two unsaved new reports are not taken for the
  // same table. The file branch does the same with an empty path.
  if (m_bDatabase) return m_nTableNo >= 0 && other.m_nTableNo == m_nTableNo && other.m_strSubNo == m_strSubNo;
  return !m_strFilePath.isEmpty() && other.m_strFilePath == m_strFilePath &&
         (!m_bSubTable || other.m_strSubFilePath == m_strSubFilePath);
}

QList<CKvChildFrameBase*> CKvqrDoc::GetTitleFrames() const {
  CKvDocTemplateBase* t = GetDocTemplate();
  // Without a template that lists this document there are no others to look through, so its own
  // frames are the answer.
  if (!t || !t->GetDocuments().contains(const_cast<CKvqrDoc*>(this))) return GetFrames();
  QList<CKvChildFrameBase*> frames;
  for (CKvDocumentBase* d : t->GetDocuments()) {
    const auto* other = qobject_cast<const CKvqrDoc*>(d);
    // The test for `this` is needed: ShowsSameTable is false for an unsaved report even when
    // compared with itself.
    if (other && (other == this || ShowsSameTable(*other))) frames += other->GetFrames();
  }
  return frames;
}

void CKvqrDoc::ShowProcessing(const QString& label) {
  QList<CKvqrChildFrm*> frames;
  for (CKvViewBase* view : GetViews()) {
    auto* frame = qobject_cast<CKvqrChildFrm*>(view->GetParentFrame());
    // Several views can sit in one frame, which should be updated and repainted once.
    if (frame && !frames.contains(frame)) frames.append(frame);
  }
  for (CKvqrChildFrm* frame : frames) {
    frame->SetPaneText(0, label.isEmpty() ? QString() : QStringLiteral("处理:") + label);
    if (QStatusBar* bar = frame->GetStatusBar()) bar->repaint();
  }
  // Called once per sub table: the window shows the progress while the
  // save goes on, and takes no input meanwhile.
  if (!frames.isEmpty()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool CKvqrDoc::SaveWithSubTablesShown() {
  bool ok = false;
  try {
    // The baseline is passed only for the database, where others may have changed the stored
    // cells; a file save gets null.
    ok = SaveWithSubTables(m_bDatabase ? &m_qrSaved : nullptr);
  } catch (...) {
    // The progress text is cleared on this path too, or it would stay in the status bar after a
    // failed save. The exception still reaches the caller.
    ShowProcessing(QString());
    throw;
  }
  ShowProcessing(QString());
  return ok;
}

void CKvqrDoc::AfterDatabaseSave() {
  CKvqrDocStore::AfterDatabaseSave();
  if (CQrDataType* type = GetQrDataType()) {
    if (CKvqrTree* tree = type->GetTree()) {
      // The tree's selection path is pointed at the saved table before the refill, so that the
      // rebuilt tree can work from it.
      CKvqrTree::BuildItemPath(tree->m_arSelPath, m_nTableNo, m_strSubNo);
      tree->Refill();
    }
  }
  // A first save may have brought a new number and name, so path and title are rebuilt from them.
  SetPathName(QString());
}

void CKvqrDoc::ChangesSaved() {
  CKvqrDocStore::ChangesSaved();
  // Every part this document changed is stored now, or took the stored
  // text at the question.
  m_storedAhead.clear();
  CloseTypingRecord();
}

// ---- Titles and the save question --------------------------------------------------

QString CKvqrDoc::MakeTitle(const QString& title) {
  // Lengths are counted by kvgbk, not in QChars. A title of 30 stays whole, while 31 ASCII letters
  // become the first 28 and three dots.
  if (kvgbk::Length(title) <= 30) return title;
  return RemoveTrailingLeadByte(kvgbk::Left(title, 28)) + QStringLiteral("...");
}

QString CKvqrDoc::DatabasePathText(int nTableNo, const QString& name, bool bSubTable, const QString& subNo) {
  if (nTableNo < 0) return QStringLiteral("新报表");
  // Number 12, name "A" and sub number "03" give "(12)A\03"; without a sub table the text ends
  // after the name.
  QString text = QStringLiteral("(%1)%2").arg(nTableNo).arg(name);
  if (bSubTable) text += QStringLiteral("\\") + subNo;
  return text;
}

QString CKvqrDoc::SaveModifiedText(const SaveQuestion& q) {
  if (q.bDatabase) {
    if (q.nTableNo < 0) return QStringLiteral("新建报表存盘吗？");
    // The two-text form of arg fills both places in one pass, so a name that happens to contain %3
    // is not itself filled in.
    const QString report = QStringLiteral("(%1)%2%3")
                               .arg(q.nTableNo)
                               .arg(q.name, q.bSubTable ? QStringLiteral("\\") + q.subNo : QString());
    return q.bRowColChanged ? QStringLiteral("当前报表：\n\n  %1\n\n    的行栏数已被改变，存盘吗？").arg(report)
                            : QStringLiteral("当前报表：\n\n  %1\n\n    已被改变，存盘吗？").arg(report);
  }
  if (q.filePath.isEmpty()) return QStringLiteral("新建报表存盘吗？");
  if (q.bRowColChanged) return QStringLiteral("当前报表：\n\n  %1\n\n    的行栏数已被改变，存盘吗？").arg(q.filePath);
  if (q.bSubTable)
    return QStringLiteral("当前报表：\n\n  %1\n  %2\n\n    已被改变，存盘吗？").arg(q.filePath, q.subFilePath);
  return QStringLiteral("当前报表：\n\n  %1\n\n    已被改变，存盘吗？").arg(q.filePath);
}

bool CKvqrDoc::IsReportModified(int nRows, int nCols, bool bReadOnly, bool bNew, bool bRowColChanged,
                                const int* pCounters, int nCounters) {
  // Tested first, so that an empty or read-only report never leads to the save question, even when
  // it is new.
  if (nRows <= 0 || nCols <= 0 || bReadOnly) return false;
  // A report not stored yet and one with changed rows or columns count as modified whatever the
  // counters say. After that, any counter other than zero is enough, also one below zero.
  if (bNew || bRowColChanged) return true;
  for (int i = 0; i < nCounters; ++i)
    if (pCounters[i] != 0) return true;
  return false;
}

// ---- Format codes -------------------------------------------------------------

QString CKvqrDoc::GetPlainText(const QString& text) {
  // Without an escape character there are no codes, so the text is returned as it is and the
  // stripping is saved.
  if (!text.contains(QChar(27))) return text;
  QString plain = text;
  int width = INT_MAX;
  StripFormatCodes(&plain, &width);
  return plain;
}

int CKvqrDoc::LeadingCodesLength(const QString& text) {
  if (!text.startsWith(QChar(27))) return 0;
  int width = 0;
  // At width 0 this gives the place where the first shown character begins, which is the length of
  // the codes before it.
  return SourceIndex(text, &width);
}

QString CKvqrDoc::KeepLeadingCodes(const QString& oldText, const QString& newText) {
  return LeadingCodes(oldText) + newText;
}

// Puts a marker where words or non-ASCII characters meet and returns how many it added. "AB 中文"
// becomes AB, marker, 中, marker, 文 with count 2: the space turns into the first marker, and no
// marker follows the last character.
int CKvqrDoc::InsertGapMarkers(QString* text) {
  static const QString kGap = QStringLiteral("\x1bI");
  const QString& in = *text;
  QString out;
  // Starting as true keeps leading spaces from producing a marker at the front.
  bool gap = true;  // the last thing appended was a gap
  int count = 0;
  const qsizetype n = in.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = in[i];
    if (c.unicode() == 27) {
      // An escape without its letter ends the loop, and so does a long code without its end
      // character below; the rest of the text is left out of the result.
      if (i + 1 >= n) break;
      const QChar letter = in[i + 1];
      qsizetype len = 2;
      // Codes with a letter from O on run up to and including character 28, others are two
      // characters long. Escape, P, "12" and character 28 are thus copied as 5 characters, and
      // `gap` keeps its value across them.
      if (letter >= QLatin1Char('O')) {
        const qsizetype fs = in.indexOf(QChar(28), i + 2);
        if (fs < 0) break;
        len = fs + 1 - i;
      }
      out += in.mid(i, len);
      i += len;
      continue;
    }
    // A surrogate pair is one character and must not be separated by a marker.
    const qsizetype len = c.isHighSurrogate() && i + 1 < n ? 2 : 1;
    if (c == QLatin1Char(' ')) {
      // A run of spaces becomes one marker, and a space in the very last position adds none.
      if (!gap && i + 1 < n) {
        out += kGap;
        gap = true;
        ++count;
      }
    } else if (c.unicode() < 0x80) {
      out += c;
      gap = false;
    } else {
      if (!gap) {
        out += kGap;
        ++count;
      }
      out += in.mid(i, len);
      gap = false;
      if (i + len < n) {
        out += kGap;
        ++count;
        gap = true;
      }
    }
    i += len;
  }
  *text = out;
  return count;
}

// ---- Cell strings ---------------------------------------------------------------

namespace {

QString PartOf(const QStringList& parts, int nPart) {
  return nPart >= 0 && nPart < parts.size() ? parts[nPart] : QString();
}

}  // namespace

QString CKvqrDoc::ExtractCellPart(const QString& cellString, int nPart, bool bKeepCodes) {
  if (!cellString.contains(QChar(CKvqrData::kPartSep)))  // only a master text
    return bKeepCodes ? cellString : GetPlainText(cellString);
  const QStringList parts = cellString.split(QChar(CKvqrData::kPartSep));
  const QString master = parts.first();
  const QString part = PartOf(parts, nPart);
  // An empty or missing part falls back to the master text. With | for the separator, "Sum|X|"
  // gives "X" for part 1 and "Sum" for part 2.
  if (nPart == 0 || part.isEmpty()) return bKeepCodes ? master : GetPlainText(master);
  return bKeepCodes ? LeadingCodes(master) + part : part;
}

void CKvqrDoc::ReplaceCellPart(QString& cellString, const QString& text, int nPart) {
  if (nPart < 0) return;
  if (nPart == 0 && !cellString.contains(QChar(CKvqrData::kPartSep))) {
    cellString = text;  // a master text alone
    return;
  }
  QStringList rest = cellString.split(QChar(CKvqrData::kPartSep));
  QString newText = text;
  if (nPart == 0 || nPart == 3) {
    const bool filled = MasterShowsText(rest.first());
    // A cell whose master shows text takes no fourth part, so the text meant for it is stored as
    // empty.
    if (nPart == 3 && filled) newText.clear();
    if (nPart == 0 && filled && rest.size() > 3) rest.removeLast();
  }
  // Only the master keeps format codes. The other parts are stored plain and get the master's
  // leading codes put in front when they are read.
  if (nPart != 0) newText = GetPlainText(newText);
  while (rest.size() <= nPart) rest.append(QString());
  // Missing parts in between have been filled up with empty ones: storing "x" as part 2 of "A"
  // gives "A||x", with | for the separator.
  rest[nPart] = newText;
  cellString = rest.join(QChar(CKvqrData::kPartSep));
}

QString CKvqrDoc::GetPlainPart(const QString& cellString, int nPart) {
  const QStringList parts = cellString.split(QChar(CKvqrData::kPartSep));
  // Unlike ExtractCellPart, a missing part gives an empty text here and not the master's.
  return nPart >= 0 && parts.size() > nPart ? GetPlainText(parts[nPart]) : QString();
}

namespace {

// The value of a text of digits with a sign and a point at most, as
// QString::toDouble reads it (both round correctly), without its
// conversions: a sheet reads every number it shows.
double NumberValue(const QString& body) {
  char digits[64];
  if (body.size() <= qsizetype(sizeof digits)) {
    const qsizetype n = body.size();
    // The narrowing to char loses nothing for digits, sign and point, which FormatCellNumber has
    // checked for before it calls this.
    for (qsizetype i = 0; i < n; ++i) digits[i] = char(body[i].unicode());
    double v = 0;
    const auto [end, ec] = std::from_chars(digits, digits + n, v);
    if (ec == std::errc() && end == digits + n) return v;
  }
  return body.toDouble();  // anything else, as it always was
}

}  // namespace

bool CKvqrDoc::FormatCellNumber(const QString& body, const KvqrPair& format, QString* out) {
  // A negative first value means that the cell has no number format. On false *out is left
  // untouched, so callers go by the result.
  if (format.first < 0 || !IsNumberText(body)) return false;
  *out = FormatNumber(NumberValue(body), 0, format.first, format.second, false);
  return true;
}

// ---- Cells of this report -------------------------------------------------------

bool CKvqrDoc::IsCellInside(int nCol, int nRow) const {
  return nCol >= 0 && nRow >= 0 && nCol < m_qrData.m_nColNum && nRow < m_qrData.m_nRowNum;
}

QString CKvqrDoc::GetCellString(int nCol, int nRow) const {
  if (!IsCellInside(nCol, nRow)) return QString();
  // Cells lie row by row: with 5 columns, column 2 of row 3 is index 17. The array may be shorter
  // than the table, and cells beyond its end read as empty.
  const qsizetype i = qsizetype(nRow) * m_qrData.m_nColNum + nCol;
  return i < m_qrData.m_arCell.size() ? m_qrData.m_arCell[i] : QString();
}

QString CKvqrDoc::GetCellText(int nCol, int nRow, int nPart) const {
  const QString cell = GetCellString(nCol, nRow);
  if (nPart == 0) {
    const qsizetype sep = cell.indexOf(QChar(CKvqrData::kPartSep));
    return sep < 0 ? cell : cell.left(sep);
  }
  const QStringList parts = cell.split(QChar(CKvqrData::kPartSep));
  // An empty part stays empty apart from the master's codes, without the fallback to the master
  // text that ExtractCellPart has. Editing therefore sees what the part really holds.
  return LeadingCodes(parts.first()) + PartOf(parts, nPart);
}

bool CKvqrDoc::MasterShowsText(const QString& cellString) {
  const qsizetype sep = cellString.indexOf(QChar(CKvqrData::kPartSep));
  QString master = GetPlainText(sep < 0 ? cellString : cellString.left(sep));
  // Commas do not count as text, so a master of just codes and commas leaves the cell open for a
  // sub table's text.
  master.remove(QLatin1Char(','));
  return !master.isEmpty();
}

QString CKvqrDoc::GetCurrentCellText(int nCol, int nRow) const {
  // Where the master shows text the sub table has no text of its own, so the displayed master is
  // given instead.
  if (m_nEditState == EDIT_SUB_TEXT && MasterShowsText(GetCellString(nCol, nRow)))
    return GetCellDisplayText(nCol, nRow, true, true);
  return GetCellText(nCol, nRow, m_nEditState);
}

QString CKvqrDoc::GetCellDisplayText(int nCol, int nRow, bool bKeepCodes, bool bFormatNumber) const {
  const qsizetype i = qsizetype(nRow) * m_qrData.m_nColNum + nCol;
  const bool inside = IsCellInside(nCol, nRow);
  // Only the variant with codes and number format is cached, and only for cells that have both a
  // string and a format entry. The flag also guards the index when the entry is written at the
  // end.
  const bool kept = bKeepCodes && bFormatNumber && inside && i < m_qrData.m_arCell.size() &&
                    i < m_qrData.m_arNumFormat.size();
  if (kept) {
    if (m_shownCells.size() < m_qrData.m_arCell.size()) m_shownCells.resize(m_qrData.m_arCell.size());
    const ShownCell& e = m_shownCells[i];
    const QString& cell = m_qrData.m_arCell[i];
    // The same characters in memory: the same string, or one the entry
    // still holds (a string another holds is copied before it changes).
    if (e.state == m_nEditState && e.format == m_qrData.m_arNumFormat[i] && e.cell.constData() == cell.constData() &&
        e.cell.size() == cell.size())
      return e.shown;
  }
  QString text = ExtractCellPart(GetCellString(nCol, nRow), m_nEditState, bKeepCodes);
  if (!bFormatNumber || !inside) return text;
  // The codes are set aside because the number test must see the bare text; they go back in front
  // of the formatted number.
  const int n = LeadingCodesLength(text);
  if (i >= m_qrData.m_arNumFormat.size()) return text;
  QString body;
  if (FormatCellNumber(text.mid(n), m_qrData.m_arNumFormat[i], &body)) text = text.left(n) + body;
  if (kept) m_shownCells[i] = {m_qrData.m_arCell[i], text, m_qrData.m_arNumFormat[i], m_nEditState};
  return text;
}

void CKvqrDoc::SetCellText(int nCol, int nRow, const QString& text) {
  if (!IsCellInside(nCol, nRow)) return;
  // The array grows up to this cell when it is shorter than the table. A position outside the
  // table has been ignored above, so it cannot make the array grow.
  const qsizetype i = qsizetype(nRow) * m_qrData.m_nColNum + nCol;
  while (m_qrData.m_arCell.size() <= i) m_qrData.m_arCell.append(QString());
  ReplaceCellPart(m_qrData.m_arCell[i], text, m_nEditState);
}

bool CKvqrDoc::WouldChangeCell(int nCol, int nRow, const QString& text) const {
  if (!IsCellInside(nCol, nRow)) return false;
  const QString old = GetCellString(nCol, nRow);
  QString now = old;
  // The same replacement runs on a copy, so the answer covers what SetCellText would really store,
  // including its effect on other parts.
  ReplaceCellPart(now, text, m_nEditState);
  return now != old;
}

void CKvqrDoc::GetPartTexts(QStringList& texts, int nPart) const {
  texts.clear();
  const qsizetype n = qsizetype(m_qrData.m_nRowNum) * m_qrData.m_nColNum;
  if (n < 0) return;
  // One entry per cell in row order, empty where the array is short, which is the shape
  // SetPartTexts asks for.
  texts.reserve(n);
  for (qsizetype i = 0; i < n; ++i)
    texts.append(i < m_qrData.m_arCell.size() ? GetPlainPart(m_qrData.m_arCell[i], nPart) : QString());
}

void CKvqrDoc::SetPartTexts(const QStringList& texts, int nPart) {
  const qsizetype n = qsizetype(m_qrData.m_nRowNum) * m_qrData.m_nColNum;
  // The list must match the table exactly: 3 rows of 4 columns need 12 texts. Otherwise no cell is
  // changed.
  if (n < 0 || texts.size() != n) return;
  while (m_qrData.m_arCell.size() < n) m_qrData.m_arCell.append(QString());
  for (qsizetype i = 0; i < n; ++i) {
    QString& cell = m_qrData.m_arCell[i];
    // The new texts carry no codes of their own when they come from GetPartTexts, so a master gets
    // the leading codes of its old text back. Codes further inside the old text are not carried
    // over.
    const QString t = nPart == 0 ? KeepLeadingCodes(cell.section(QChar(CKvqrData::kPartSep), 0, 0), texts[i]) : texts[i];
    ReplaceCellPart(cell, t, nPart);
  }
}

// ---- Selection -------------------------------------------------------------------

bool CKvqrDoc::AreaContains(const KvqrRect& a, int nCol, int nRow) const {
  const int lastCol = m_qrData.m_nColNum - 1;
  const int lastRow = m_qrData.m_nRowNum - 1;
  // -1 stands for a whole line: column -1 asks for an entire row, row -1 for an entire column,
  // both for the whole table. One area must cover it alone; two areas that cover a row together do
  // not count.
  if (nCol == -1 && nRow == -1) return a.left == 0 && a.top == 0 && a.right == lastCol && a.bottom == lastRow;
  if (nRow == -1) return a.left <= nCol && nCol <= a.right && a.top == 0 && a.bottom == lastRow;
  if (nCol == -1) return a.top <= nRow && nRow <= a.bottom && a.left == 0 && a.right == lastCol;
  return a.left <= nCol && nCol <= a.right && a.top <= nRow && nRow <= a.bottom;
}

bool CKvqrDoc::IsCellSelected(int nCol, int nRow) const {
  const CKvqrData& d = m_qrData;
  if (d.m_nSelMode != 2) return false;
  for (const KvqrRect& a : d.m_arSelAreas)
    if (AreaContains(a, nCol, nRow)) return true;
  // The area being drawn is kept apart from m_arSelAreas and is put in order here, since its end
  // may lie before its anchor.
  const KvqrRect cur{qMin(d.m_nSelAnchorCol, d.m_nSelEndCol), qMin(d.m_nSelAnchorRow, d.m_nSelEndRow),
                     qMax(d.m_nSelAnchorCol, d.m_nSelEndCol), qMax(d.m_nSelAnchorRow, d.m_nSelEndRow)};
  return AreaContains(cur, nCol, nRow);
}

// ---- Edit state -------------------------------------------------------------------

bool CKvqrDoc::CanSetEditState(int nState) const {
  switch (nState) {
    case EDIT_MASTER_TEXT:
      return true;
    case EDIT_SUB_TEXT:
      // The sub text needs an open sub table besides cells, while the formulas need only cells.
      return HasCells() && m_bSubTable;
    case EDIT_FETCH_FORMULA:
    case EDIT_AUDIT_FORMULA:
      return HasCells();
    default:
      return false;
  }
}

bool CKvqrDoc::SetEditState(int nState) {
  // Only the range is checked, which relies on the order of the constants; whether the state suits
  // the report is for CanSetEditState. Setting the present state again gives false, so true means
  // a real change.
  if (nState < EDIT_MASTER_TEXT || nState > EDIT_SUB_TEXT || nState == m_nEditState) return false;
  m_nEditState = nState;
  return true;
}

#pragma once
// CKvqrDocStore: how a report document is loaded and saved, apart from its
// window. The report document derives from it; tests use it alone.
//
// A report is a master table and any number of sub tables that share
// everything with it but part 3 of each cell string (the sub-table value).
// Sub tables live in the yearly data file (qrInfo6/qrInfo7 rows) or as
// ".QZN" files beside a ".QJR" master file, in the folder named after it or
// below that (found without regard to case; links are never followed).
//
// Rows and columns inserted or deleted in a master table are recorded in
// m_rowColChanges; the save that follows carries them into every sub table.
// Every sub table is read and changed in memory first: when one of them
// cannot take the changes, the errors are shown and nothing is saved (the
// document stays modified). In the data file the whole save is one
// transaction.
//
// Loading and saving show their prompts and errors through KvMessageBox;
// functions returning a flag never throw, except that engine errors of the
// data file reach the caller (its guard shows them).
#include <QList>
#include <QString>

#include "report/data/kvqrdata.h"

class CKvDatabase;

// Edit states of a report document.
constexpr int EDIT_MASTER_TEXT = 0;
constexpr int EDIT_SUB_TEXT = 3;

// One insertion or deletion of rows or columns: counts positive inserted,
// negative deleted.
struct KvqrRowColChange {
  int nStartCol = 0;
  int nStartRow = 0;
  int nColCount = 0;
  int nRowCount = 0;
  // Who appended the entry (the undo record of a row/column change knows
  // it by this id); 0 for an entry nobody refers to.
  int nId = 0;
  bool operator==(const KvqrRowColChange&) const = default;
};

class CKvqrDocStore {
 public:
  static constexpr int kChangeCounters = 10;

  CKvqrDocStore();
  virtual ~CKvqrDocStore();
  CKvqrDocStore(const CKvqrDocStore&) = delete;
  CKvqrDocStore& operator=(const CKvqrDocStore&) = delete;

  // A new master table: module 3 variables with their defaults.
  void InitNewReport();
  // The change counters and the five toolbar states become 0.
  void ResetEditingState();
  // From the data file when m_bDatabase, else from the files of `path`.
  bool LoadReport(const QString& path);
  // m_nTableNo, m_strSubNo and m_bReadOnly are set beforehand. Asks the
  // passwords (a read-only password alone is asked for editing too); a
  // cancelled modify-rights password offers "你想以只读方式打开此报表吗？".
  bool LoadFromDatabase();
  // A ".QJR" master file (a new report when it does not exist) or a ".QZN"
  // sub-table file with the master file that owns it.
  bool LoadFromFiles(const QString& path);
  // Writes the sub-table file (sub texts only) and the master file (empty
  // sub texts). True when written (or read-only); false keeps the change
  // counters and the change list, so the document stays modified.
  bool SaveToFiles();
  // The save when rows or columns were inserted or deleted: carries them
  // into every sub table first. False when nothing was saved. It writes
  // the table whole: given what the document last read or saved (pRead),
  // a data file's report that holds anything else by now (another document
  // or program saved it meanwhile) is refused in words instead of being
  // written over.
  bool SaveWithSubTables(const CKvqrData* pRead = nullptr);
  // True, after a message naming them, when other documents show this report.
  bool CheckOpenReports();
  // Applies the change list to `report` (a sub table's cells); false after
  // the error message. `report` then is half changed and must not be written.
  bool ApplyRowColChanges(const QString& label, CKvqrData* pReport);
  // The label followed by the text of the code -1 ... -5, error icon.
  static void ReportRowColError(const QString& label, int code);
  static QString RowColErrorText(int code);

  // The name of this document in CheckOpenReports' message.
  QString ReportName() const;
  // Part 3 of every cell string of `report` replaced: by `texts` (cell by
  // cell, "" beyond its end) or emptied when `texts` is null.
  static void ReplaceSubTexts(CKvqrData* pReport, const QStringList* pTexts);
  // The cell string with part `part` set to `text` as stored, without the
  // editing rule of the report document (CKvqrDoc::ReplaceCellPart), which
  // keeps sub-table texts out of cells whose master text shows something.
  static QString SetStoredCellPart(const QString& cell, int part, const QString& text);

  // ---- Document fields ----------------------------------------------------------
  CKvqrData m_qrData;
  bool m_bDatabase = false;
  int m_nTableNo = -1;
  QString m_strSubNo;
  QString m_strFilePath;     // the master file (".QJR")
  QString m_strSubFilePath;  // the sub-table file (".QZN")
  QString m_strPathName;     // the document's path name
  bool m_bSubTable = false;
  bool m_bReadOnly = false;
  int m_nEditState = EDIT_MASTER_TEXT;
  int m_nChanges[kChangeCounters] = {};
  QList<KvqrRowColChange> m_rowColChanges;
  bool m_bBoldState = false;
  bool m_bItalicState = false;
  bool m_bUnderlineState = false;
  int m_nCurHAlign = 0;
  int m_nCurVAlign = 0;
  // The yearly data file; null takes the application's.
  CKvDatabase* m_pDb = nullptr;

 protected:
  // Hooks the document window fills in.
  // Asks the password `stored` of the report or file `name`; true on OK,
  // and at once when `stored` is empty.
  virtual bool AskPassword(const QString& name, const QString& stored);
  // Shows "处理:" and the label in the report window's status bar.
  virtual void ShowProcessing(const QString& label);
  // After a save into the data file: the report as saved (ChangesSaved).
  virtual void AfterDatabaseSave();
  // Where every save that succeeded ends, into the data file or into files:
  // the change counters and the change list emptied. The document also
  // ends what it holds open for the changes to come.
  virtual void ChangesSaved();
  virtual void SetPathName(const QString& path) { m_strPathName = path; }

 private:
  CKvDatabase* Db() const;
  // The sub tables with their changed cells, read and changed in memory.
  struct PendingSub {
    QString subNo;  // data file
    QString path;   // files
    CKvqrData table;
  };
  bool CollectDatabaseSubTables(QList<PendingSub>* pOut);
  void CollectSubTableFiles(const QString& pattern, QString folder, QList<PendingSub>* pOut, bool* pOk);
  void CollectSubTableFile(const QString& path, QList<PendingSub>* pOut, bool* pOk);
};

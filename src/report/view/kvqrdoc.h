#pragma once
// CKvqrDoc: the document of one report window. It owns the report table
// (m_qrData) and says which part of the cell strings the sheet shows and
// edits (m_nEditState). Every other part of the report window reads and
// writes cell parts through the functions below: single cells for the
// sheet, the editor and the clipboard, whole tables of one part for
// calculation, audit and summary.
//
// A cell string holds up to four parts separated by character 1: the master
// text (part 0, the only one that keeps format codes), the fetch formula,
// the audit formula and the sub-table text. A missing part reads as empty.
// Single-cell functions expect a cell inside the table; outside it they
// read "" and write nothing.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtCore/qnamespace.h>

#include <functional>

#include "data/kvdatabase.h"
#include "framework/kvdocview.h"
#include "report/data/kvqrdata.h"
#include "report/data/qrdocstore.h"
#include "report/view/kvqrpaginate.h"
#include "report/view/kvqrundo.h"
#include "util/kvlogfont.h"

class CKvqrSaveTableDlg;

// The edit states besides EDIT_MASTER_TEXT (0) and EDIT_SUB_TEXT (3).
constexpr int EDIT_FETCH_FORMULA = 1;
constexpr int EDIT_AUDIT_FORMULA = 2;

// The report, its storage key, edit state and counters are those of
// CKvqrDocStore, which loads and saves them.
class CKvqrDoc : public CKvDocumentBase, public CKvqrDocStore {
  Q_OBJECT
 public:
  // Pixels per 0.1 mm on the screen, whatever the screen's resolution.
  static constexpr double kScreenScale = 0.3791469864348769;

  explicit CKvqrDoc(QObject* parent = nullptr);
  ~CKvqrDoc() override;

  // A title of more than 30 bytes is cut (MakeTitle).
  void SetTitle(const QString& title) override;
  // Ignores its argument: path name and title come from the storage key
  // (DatabasePathText in the data file; the report or sub-table file, or
  // "新报表文件" for a new file report).
  void SetPathName(const QString& path) override;

  // ---- Life cycle ------------------------------------------------------------
  // A new report (file paths emptied, the new-report defaults).
  bool OnNewDocument() override;
  // Loads the report by its storage key (the data file) or from `path`.
  bool OnOpenDocument(const QString& path) override;
  // Closes the window; after the last document window the main frame's
  // template box and bars come back.
  void OnCloseDocument() override;
  // Whether the report would be lost on closing (IsReportModified).
  bool IsModified() const;
  // Asks one of the seven questions when modified: Cancel keeps the window,
  // Yes saves (a failed save keeps the window and its changes).
  bool SaveModified() override;
  // Command 57602: asks SaveModified, then closes the report's window.
  void OnFileClose();
  // Saves under the storage key; false when nothing was saved (errors are
  // shown, a cancelled dialog says nothing). A data-file report whose table
  // is gone from the catalogue (or never was there) asks for a number; a
  // file report outside sub-table mode whose file is missing or read-only
  // asks for a file.
  virtual bool DoFileSave();
  // Saves in the document's storage: nTableNo -1 asks the save-table dialog
  // for a new number, an empty path the file dialog for a file. Throws what
  // the data file throws; false when cancelled or not saved.
  virtual bool SaveReport(const QString& path, int nTableNo);
  // Not a new report: a data-file table with a number, a file with a path.
  bool IsStored() const { return m_bDatabase ? m_nTableNo >= 0 : !m_strFilePath.isEmpty(); }
  // Whether the other document shows the same table of the same report
  // (the same number and sub-table number, or the same files).
  bool ShowsSameTable(const CKvqrDoc& other) const;
  // The frames of every document of this table, in the order the
  // documents opened: two windows of one report read "…:1" and "…:2".
  QList<CKvChildFrameBase*> GetTitleFrames() const override;

  // ---- Other documents and programs on the same data file -----------------
  // A report in the data file follows what others store: after each commit
  // that touched the report tables, the cell parts this document has not
  // changed since it last read or saved them take the text stored now; a
  // part it changed keeps its text, and the stored one waits beside it
  // until the part is back at the text it was changed from (an undo), then
  // takes it. A save that finds a part stored meanwhile where this document
  // changed it (CKvqrStoredConflict) names the cells in a question: 是
  // writes this document's texts over them, 否 keeps the stored ones (the
  // document takes them), 取消 saves nothing.
  void TakeStoredCells();
  // The variables and page breaks likewise: those this document has not
  // added, changed or taken away since it last read or saved them follow
  // what is stored now; the breaks only while its rows and columns are
  // still the stored ones.
  void TakeStoredBreaksAndVariables();
  // The question before a save that found such parts; false after 取消.
  bool AnswerStoredConflict(const QList<KvqrStoredCell>& cells);
  // The question's text.
  static QString StoredConflictText(const QList<KvqrStoredCell>& cells, int cols);

  // ---- Titles and the save question ----------------------------------------
  // A title of more than 30 GBK bytes cut to 28 (never half a character)
  // followed by "...".
  static QString MakeTitle(const QString& title);
  // The path text of a report in the data file: "新报表" for a new one
  // (table number < 0), "(12)资产负债表", "(12)资产负债表\3" for sub table 3.
  static QString DatabasePathText(int nTableNo, const QString& name, bool bSubTable, const QString& subNo);
  // What a report's storage says when asked whether to save it.
  struct SaveQuestion {
    bool bDatabase = true;
    int nTableNo = -1;         // data file
    QString name;              // data file: the report name
    QString subNo;             // data file, sub-table mode
    QString filePath;          // file: "" for a new report
    QString subFilePath;       // file, sub-table mode
    bool bSubTable = false;
    bool bRowColChanged = false;
  };
  // The question before a changed report is closed (seven texts).
  static QString SaveModifiedText(const SaveQuestion& q);
  // Whether a report counts as modified: never without rows or columns or
  // when read-only; always when new, when rows or columns were inserted or
  // deleted, or when a change counter is not 0.
  static bool IsReportModified(int nRows, int nCols, bool bReadOnly, bool bNew, bool bRowColChanged,
                               const int* pCounters, int nCounters);

  // ---- Format codes ----------------------------------------------------------
  // The text without its format codes.
  static QString GetPlainText(const QString& text);
  // The number of characters of the codes before the first visible one.
  static int LeadingCodesLength(const QString& text);
  static QString LeadingCodes(const QString& text) { return text.left(LeadingCodesLength(text)); }
  // The leading codes of oldText followed by newText.
  static QString KeepLeadingCodes(const QString& oldText, const QString& newText);

  // Puts a gap marker (ESC I) between the pieces of a text for spread
  // alignment: each double-byte character stands alone, runs of other
  // characters stay together, blanks only separate (and are dropped).
  // Returns the number of markers. "ab 中文c" gives "ab|中|文|c", 3.
  static int InsertGapMarkers(QString* text);

  // ---- Cell strings ------------------------------------------------------------
  // Part nPart of a cell string; an empty part falls back to the master text.
  // With codes a formula or sub text follows the master text's leading codes.
  static QString ExtractCellPart(const QString& cellString, int nPart, bool bKeepCodes);
  // Rebuilds the cell string with part nPart replaced by text (plain for
  // parts 1..3). A master text that shows something (commas do not count)
  // holds no sub-table text: setting part 3 then stores "", setting part 0
  // drops a fourth part.
  static void ReplaceCellPart(QString& cellString, const QString& text, int nPart);
  // Whether the master text of a cell string shows something (commas do
  // not count): such a cell holds no sub-table text.
  static bool MasterShowsText(const QString& cellString);
  // The plain text of part nPart when the string has more than nPart parts.
  static QString GetPlainPart(const QString& cellString, int nPart);
  // The number display rule of the sheet: a number text body under the
  // format pair (min, max decimals), min >= 0, becomes the grouped number
  // ("1234.5" with (2, 2) is "1,234.50"; zero is ""). False, and out
  // untouched, for a text cell (min < 0) or a body that is no number.
  static bool FormatCellNumber(const QString& body, const KvqrPair& format, QString* out);

  // ---- Cells of this report --------------------------------------------------
  bool IsCellInside(int nCol, int nRow) const;
  QString GetCellString(int nCol, int nRow) const;
  // Part 0 with its codes; parts 1..3 after the master text's leading codes
  // (no fallback to the master text).
  QString GetCellText(int nCol, int nRow, int nPart) const;
  // What the sheet shows for the cell in the current edit state.
  QString GetCellDisplayText(int nCol, int nRow, bool bKeepCodes, bool bFormatNumber) const;
  // What the current cell shows: the text of the edit state with its codes
  // (GetCellText); in the sub-table state a cell whose master text shows
  // something takes no sub-table text and reads as it does elsewhere.
  QString GetCurrentCellText(int nCol, int nRow) const;
  // Stores text as the part of the current edit state.
  void SetCellText(int nCol, int nRow, const QString& text);
  // Whether SetCellText with text would change the cell string: not, for
  // one, where the cell takes no text in this state (a master text that
  // shows something holds no sub-table text).
  bool WouldChangeCell(int nCol, int nRow, const QString& text) const;
  // Rows x columns texts of part nPart, plain, row major.
  void GetPartTexts(QStringList& texts, int nPart) const;
  // Writes texts[i] into part nPart of cell i (a master text keeps the
  // cell's leading codes); nothing when the size differs from the table's.
  void SetPartTexts(const QStringList& texts, int nPart);

  // ---- Selection ---------------------------------------------------------------
  // Whether an area (inclusive) holds the cell; a column -1 asks for a row
  // header (the area runs over every column), a row -1 for a column header,
  // both -1 for the corner (the whole table).
  bool AreaContains(const KvqrRect& area, int nCol, int nRow) const;
  // In area selection: whether the cell (or header) is selected.
  bool IsCellSelected(int nCol, int nRow) const;

  // ---- Edit state ------------------------------------------------------------
  int GetEditState() const { return m_nEditState; }
  // Whether the command that shows part nState can be chosen now.
  bool CanSetEditState(int nState) const;
  // Sets the state; false (nothing to repaint) when it was already current.
  // No change of the report: nothing is counted and no undo is recorded.
  bool SetEditState(int nState);
  bool HasCells() const { return m_qrData.m_nRowNum > 0 && m_qrData.m_nColNum > 0; }

 protected:
  // After a save into the data file: also has the report tree refill and
  // select the saved report, and derives the title again.
  void AfterDatabaseSave() override;
  // Also closes a run of typing: its record was counted when it opened, and
  // the save set the counters to 0, so letters typed on in that cell must
  // start a record of their own to count as a change.
  void ChangesSaved() override;
  // Pane 0 of the status bar of this report's windows shows "处理:" and
  // the sub table at once; an empty label clears it.
  void ShowProcessing(const QString& label) override;
  // SaveWithSubTables, the status bar cleared after it.
  bool SaveWithSubTablesShown();
  // The save into the data file with the question of AnswerStoredConflict
  // until it goes through; false after 取消.
  bool SaveToDatabase(CKvDatabase* pDb);
  // The parts waiting beside changes of this document whose part is back at
  // the text it was changed from take the stored text (at idle time).
  void SettleStoredAhead();
  // Part `part` of both copies of cell `cell` set to `text`.
  void TakeStoredPart(qsizetype cell, int part, const QString& text);

 private:
  CKvChangeSubscription m_storeChanges;
  // Stored texts waiting beside parts this document changed, by cell * 4 +
  // part.
  QHash<qint64, QString> m_storedAhead;
  // While this document's own save runs: its commit's notice is its own.
  bool m_bSavingToDb = false;

 public:

  // Tests answer the save dialogs here instead of showing them. The
  // save-table hook gets the dialog with its proposal and returns whether it
  // was confirmed (with its keys filled); the file hook returns the chosen
  // path, "" for cancel.
  static std::function<bool(CKvqrSaveTableDlg&)> s_saveTableHook;
  static std::function<QString()> s_saveFileHook;

  CKvqrData m_qrSaved;           // the report as last loaded or saved
  bool m_bCompareOnSave = true;  // a data-file save writes only what differs from m_qrSaved
  double m_dScaleX = kScreenScale;
  double m_dScaleY = kScreenScale;
  double m_dPrintScaleX = kScreenScale;
  double m_dPrintScaleY = kScreenScale;
  KvLogFont m_lfCaret;     // font in effect at the caret after its last placement
  KvColorRef m_crCaret = 0;

  // ==== Pagination and printing (kvqrprint.cpp, kvqrpaginate.cpp) =========
 public:
  // The special printing modes: at most one is on; they last as long as
  // the document and are not saved.
  bool m_bPrintByRow = false;
  bool m_bPrintByColumn = false;
  // The page grid of the print job under way: its size and the range of
  // page columns and rows (first, first, last, last).
  int m_nPagesAcross = 0;
  int m_nPagesDown = 0;
  KvqrRect m_rcPageRange;
  // Pagination of this report in the document's modes (kvqrpaginate.h).
  CKvqrPaginator Paginator() const;
  QSize SumSizes(const KvqrRect& range) const;
  bool GetPrintArea(KvqrRect* pArea) const;
  bool GetPrintableSize(int zoom, int* pWidth, int* pHeight) const;
  QSize CountPages(int zoom) const;
  KvqrRect GetPageCells(int pageCol, int pageRow) const;
  bool IsColumnBreak(int col) const;
  bool IsRowBreak(int row) const;

  // ==== Undo and redo (kvqrundo.cpp) =====================================
 public:
  static constexpr int kMaxUndo = 20;
  // Pushes a copy of the record onto the undo stack (bUndoStack) or the redo
  // stack. bAtCurrentCell takes caret, column and row from the current
  // cell; the edit state is always the document's. A new action on the
  // undo stack empties the redo history first.
  void PushUndoRecord(CKvqrUndoRec rec, bool bAtCurrentCell, bool bUndoStack, bool bNewAction);
  // The newest record of the undo (bUndo) or redo stack; false when empty.
  bool PopUndoRecord(CKvqrUndoRec& rec, bool bUndo);
  // A typing record on top of the undo stack becomes a plain text record.
  void CloseTypingRecord();
  // Moves the change counters for a record pushed onto a stack.
  void CountChange(bool bUndoStack, int nEditState, int nKind);


  // ---- Records of sizes, alignment, lines (kinds 3, 4, 5) ----
  // A command copies the arrays it is about to change, changes them and then
  // builds its record: each Make compares the copies with the current
  // arrays (over the current row and column counts), writes one line per
  // differing entry with the copy's value into pRec->text (emptied first),
  // sets pRec->nKind and says whether the text is not empty. Pair arrays
  // hold one pair per entry; line styles and colours are per grid node,
  // backgrounds per cell.
  bool MakeSizesUndoText(const QList<int>& oldColWidths, const QList<int>& oldRowHeights, CKvqrUndoRec* pRec) const;
  bool MakeAlignUndoText(const QList<KvqrPair>& oldAlign, const QList<KvqrPair>& oldSpanStart,
                         const QList<KvqrPair>& oldSpanEnd, CKvqrUndoRec* pRec) const;
  bool MakeLinesUndoText(const QList<KvqrPair>& oldLineStyle, const QList<KvqrColorPair>& oldLineColor,
                         const QList<KvColorRef>& oldBkColor, CKvqrUndoRec* pRec) const;
  // Write the values of the record's lines into the current table and make
  // the record's cell and caret current. A line naming an entry outside the
  // current table is skipped: the arrays never grow.
  void ApplySizesUndoText(CKvqrUndoRec rec);
  void ApplyAlignUndoText(CKvqrUndoRec rec);
  void ApplyLinesUndoText(CKvqrUndoRec rec);

  // ---- Number formats (kind 6) ----
  // Applies number-format lines ("column row min max", a line without its
  // last two numbers meaning 2 and 2; cells outside the table skipped) and
  // returns the lines that restore the values replaced, one per cell whose
  // pair changed, in cell order ("" when nothing changed). A command makes
  // its record by applying its new values this way and pushing the result.
  QString ApplyNumFormatUndoText(const QString& text);

  // ---- Cell strings changed over an area (kinds 2, 102, 103) ----
  // A command copies the table, changes cell strings and then builds its
  // record from the copy: the old strings of the changed cells over their
  // bounding rectangle, column and row the rectangle's top-left cell, caret
  // 0, kind nKind. False (record untouched) when no string changed.
  bool MakeBlockRecord(const CKvqrData& before, int nKind, CKvqrUndoRec* pRec) const;
  // MakeBlockRecord, then pushes the record as a new action (not at the
  // current cell); false when nothing changed and nothing was pushed.
  bool PushBlockRecord(const CKvqrData& before, int nKind);

  // ---- Inserting and deleting rows and columns (kind 10) ----
  // Called before the table changes: keeps a copy of the whole table for
  // undo, appends the change (counts positive inserted, negative deleted)
  // to the row/column change list under a fresh id, and pushes a kind-10
  // record (at the current cell) that remembers that id.
  void PushRowColChange(int nStartCol, int nStartRow, int nColCount, int nRowCount);

  // ---- Re-application (undo and redo without a window) ----
  // Each takes a record taken off the undo (bUndo) or redo stack, restores
  // what it holds and pushes the reversing record onto the other stack. A
  // false result: the record changed nothing and is gone.
  bool ReapplyCellText(CKvqrUndoRec rec, bool bUndo);
  bool ReapplyTextBlock(CKvqrUndoRec rec, bool bUndo);
  void ReapplySizes(CKvqrUndoRec rec, bool bUndo);
  void ReapplyAlignment(CKvqrUndoRec rec, bool bUndo);
  void ReapplyLines(CKvqrUndoRec rec, bool bUndo);
  bool ReapplyNumberFormat(CKvqrUndoRec rec, bool bUndo);
  bool ReapplySnapshot(CKvqrUndoRec rec, bool bUndo);
  // Takes the newest record of the undo (bUndo) or redo stack and sets the
  // edit state to the record's; *pStateChanged says whether it changed.
  // False when the stack is empty.
  bool TakeUndoRecord(bool bUndo, CKvqrUndoRec* pRec, bool* pStateChanged);
  // Re-applies a taken record by its kind; false when it changed nothing
  // (or its kind is unknown).
  bool ReapplyUndoRecord(const CKvqrUndoRec& rec, bool bUndo);
  // One undo or redo step on the document alone; false when there was
  // nothing to take.
  bool UndoStep(bool bUndo);
  // Whether the undo and redo commands can run.
  bool CanUndo() const { return HasCells() && !m_undoStack.isEmpty() && !m_bReadOnly; }
  bool CanRedo() const { return !m_redoStack.isEmpty() && !m_bReadOnly; }

  QList<CKvqrUndoRec> m_undoStack;  // newest last, at most kMaxUndo
  QList<CKvqrUndoRec> m_redoStack;  // newest last
  QList<CKvqrData> m_undoSnapshots;  // one per kind-10 record of the undo stack, same order
  QList<CKvqrData> m_redoSnapshots;  // one per kind-10 record of the redo stack, same order
  int m_nLastRowColChangeId = 0;     // ids of row/column change-list entries
 private:
  // Appends a change-list entry under a fresh id; returns the id.
  int AppendRowColChange(int nStartCol, int nStartRow, int nColCount, int nRowCount);
  // The sheet's form of each cell shown (codes kept, number formatted), by
  // cell index: a paint formats a number once, not on every repaint. An
  // entry holds the cell string it was made from; as long as it does, any
  // change of the cell makes it another string.
  struct ShownCell {
    QString cell;
    QString shown;
    KvqrPair format;
    int state = -1;
  };
  mutable QList<ShownCell> m_shownCells;
 public:

  // ==== In-cell rich text and the selection model (kvqrrichtext.cpp) =======
  // Positions are GBK-width positions into the text without its codes.
 public:
  // Inserts chars at the visible caret and advances it.
  static void InsertAtCaret(QString* text, const QString& chars, int* caret);
  // Deletes |count| characters, before the caret when count < 0, else after.
  static void DeleteChars(QString* text, int* caret, int count);
  // Removes visible bytes start to end; returns them without codes. The
  // rest keeps its look.
  static QString CutTextRange(QString* text, int start, int end);

  // The text reduced to its first *v visible bytes (a double-byte character
  // is never split, so *v may grow by one); *v becomes the bytes passed
  // (less when the text is shorter). Returns the index in the source text
  // just after them, before the codes that follow; for *v = 0 the length of
  // the leading codes.
  static int StripFormatCodes(QString* text, int* v);
  // The same index without building the visible text.
  static int SourceIndex(QStringView text, int* v);
  // The font and colour after `width` visible bytes of text (the report's
  // reading of codes), from the base state or the default cell font and
  // window-text colour.
  static void ApplyFormatCodes(const QString& text, int width, KvLogFont* font, KvColorRef* colour,
                               const KvLogFont* baseFont = nullptr, const KvColorRef* baseColour = nullptr);
  // The default cell font and the window-text colour.
  static void DefaultFormat(KvLogFont* font, KvColorRef* colour);
  // Every group of codes in its shortest form; a group at the end of a text
  // with visible characters is dropped.
  static QString NormalizeFormatCodes(const QString& text);
  // The codes that turn the old state into the new one (colour, height,
  // face, italic, underline, strike-out, bold).
  static QString MakeFormatCodes(const KvLogFont& oldFont, const KvLogFont& newFont, KvColorRef oldColour,
                                 KvColorRef newColour);
  // Gives bare face, height and colour heads (ESC O, ESC P, ESC Q) their
  // values from lf and cr.
  static QString FillCodeValues(const KvLogFont& lf, KvColorRef cr, const QString& codes);
  // Whether codes set the attribute of the code head (ESC + letter).
  static bool IsCodeCovered(const QString& head, const QString& codes);
  // text without the codes whose attribute codes set.
  static QString RemoveCoveredCodes(const QString& text, const QString& codes);
  // Applies a code string (bare heads and on/off codes; the heads take
  // their values from lf and cr) to the visible range start to end; the
  // text after the range keeps its look.
  static QString ApplyFormatToText(const QString& text, int start, int end, const KvLogFont& lf, KvColorRef cr,
                                   const QString& codes);
  // Applies codes to the selection (text range, caret or areas) with one
  // undo record; true when cells of an area were changed. Nothing on a
  // read-only report. At a caret in a text that shows something, nothing is
  // stored: the change waits for the characters typed there next
  // (TypeAtCaret), and the selection's format is the one waiting.
  bool ApplyFormat(const KvLogFont& lf, KvColorRef cr, const QString& codes);
  // chars inserted into text (the current cell's text in the edit state) at
  // the current caret *caret, which advances, with the font change waiting
  // at that caret applied to them.
  void TypeAtCaret(QString* text, const QString& chars, int* caret) const;
  // Forgets a font change waiting at a caret once the caret is elsewhere.
  void DropLapsedCaretFormat();
  // The undo record of ApplyFormat on a text range or at the caret (areas
  // get one block record of the strings that changed).
  void PushFormatUndo();
  // The state at the caret or the selection's start, and the heads of the
  // attributes that differ from it somewhere in the selection (the mixed
  // set: each head once, with the letter that leads back to the state).
  void GetSelectionFormat(KvLogFont* font, KvColorRef* colour, QString* mixed) const;
  // Adds to mixed the heads of attributes that differ from ref within the
  // visible range start to end of text.
  static void CollectMixedCodes(const QString& text, int start, int end, const KvLogFont& ref, KvColorRef crRef,
                                QString* mixed);
  // Appends each head of codes that set does not hold yet.
  static void AddCodeHeads(QString* set, const QString& codes);
  // Swaps the two when *a > *b.
  static void OrderPair(int* a, int* b) {
    if (*a > *b) std::swap(*a, *b);
  }
  // The normalised current area.
  KvqrRect CurrentArea() const;
 private:
  // A font change at a caret in a text that shows something waits for the
  // characters typed there: stored there, its codes would change nothing
  // visible, govern nothing typed (a typed character takes the look of the
  // one before it) and make a number read as text. Its codes with their
  // values and the font they make, and where it waits; it lapses once the
  // cell, its string, the edit state or the caret is another.
  struct CaretFormat {
    QString codes;
    KvLogFont font;
    KvColorRef colour = 0;
    int col = -1;
    int row = -1;
    int state = -1;
    int caret = -1;
    QString cell;
  };
  CaretFormat m_caretFormat;
  // The change waiting at the current caret, or null.
  const CaretFormat* WaitingCaretFormat() const;
 public:
  // The extra areas and the normalised current area.
  QList<KvqrRect> SelectedAreas() const;
  // By the modifiers: forgets the extra areas, or keeps the current area and
  // starts a new one at (col, row) with Ctrl alone. True when areas were
  // forgotten.
  bool BeginSelArea(int col, int row, Qt::KeyboardModifiers mods);
  // Moves the current area's corners into the table.
  void ClampSelection();
  // Keeps the caret, the text scroll and the text selection (as a report
  // file brings them) within the current cell's visible text.
  void KeepTextPositionsInText();

  // ==== Alignment, number formats, borders (kvqrformats.cpp) ==============
 public:
  // The cells a format command works on: the current area with its corners
  // in ascending order and moved into the table when an area is selected,
  // else the current cell alone.
  KvqrRect GetFormatTarget() const;
  // The areas selected with Ctrl beside the current one (area selection
  // only), each normalised and cut to the table; empty areas are left out.
  QList<KvqrRect> GetFurtherAreas() const;
  // Whether a format command may change this report: it has cells and was
  // not opened read-only.
  bool CanChangeFormat() const { return HasCells() && !m_bReadOnly; }

  // -- Alignment. Horizontal codes 0-7 (4-7 span columns), vertical 0, 1, 2
  // and 4 (4 spans rows). A cell with a spanning code carries the corners of
  // its span; every operation keeps a span whole or releases it whole.
  struct AlignState {
    KvqrPair codes;         // horizontal, vertical
    bool bUniformH = true;  // the whole selection has that code
    bool bUniformV = true;
    bool bMultiArea = false;  // areas were added with Ctrl
  };
  // The codes of the current cell (area selection: of the area's anchor)
  // and whether the whole selection has them. A spanning code of a lone
  // current cell never counts as uniform.
  AlignState GetSelectionAlignment() const;
  // Writes the codes of the applied dimensions into the selection; true
  // when it wrote. A lone cell stores the plain code (h % 4, v % 4); an area
  // becomes spans; several areas refuse spanning codes. Nothing on a
  // read-only report.
  bool ApplyAlignment(int h, int v, bool bApplyH, bool bApplyV);
  // Releases (code 0, no corners) in the dimensions asked for the spans that
  // cells of the area, or one cell, belong to: every cell of such a span,
  // also those outside the area.
  void ReleaseSpansInRect(const KvqrRect& area, bool bReleaseH, bool bReleaseV);
  void ReleaseSpanAt(int nCol, int nRow, bool bReleaseH, bool bReleaseV);
  // Writes the codes (and for spanning codes the area's corners) of the
  // applied dimensions into every cell of the area.
  void SetAlignmentInRect(int h, int v, const KvqrRect& area, bool bApplyH, bool bApplyV);

  // -- Number formats (minimum, maximum decimals); a negative minimum is a
  // text cell. Shown by FormatCellNumber.
  // The current cell's format and whether every selected cell has it.
  KvqrPair GetSelectionNumFormat(bool* pUniform) const;
  // Writes (nMin, nMax) into every selected cell and returns the
  // number-format undo text of what it replaced ("" when nothing changed,
  // bApply false or the report is read-only).
  QString ApplyNumFormat(int nMin, int nMax, bool bApply);

  // -- Border lines and backgrounds. Edges are ordered left, top, right,
  // bottom. Read from the selection, the flags say whether the value is the
  // same over the whole selection; given to ApplyBorders, whether it is
  // applied. Styles: 0 none, 1 thin, 2 thick, 3 dotted.
  struct BorderSet {
    int edgeStyle[4] = {1, 1, 1, 1};
    bool edgeStyleSet[4] = {false, false, false, false};
    KvColorRef edgeColor[4] = {0, 0, 0, 0};
    bool edgeColorSet[4] = {false, false, false, false};
    int innerStyle = 1;
    bool innerStyleSet = false;
    KvColorRef innerColor = 0xC0C0C0;
    bool innerColorSet = false;
    KvColorRef back = 0xFFFFFF;
    bool backSet = false;
  };
  // The lines of the target's outer edges, of its inner grid (read only
  // with three rows or columns or more) and its backgrounds. False without
  // cells or with several areas selected.
  bool GetSelectionBorders(BorderSet* pOut) const;
  // Writes the applied values into the target's edges, inner lines and
  // cells; lines outside it are never touched. Nothing without cells, with
  // several areas selected or on a read-only report.
  void ApplyBorders(const BorderSet& set);
  // ApplyBorders followed by one undo record of the lines it changed; true
  // when something changed (then the panes need redrawing).
  bool ApplyBordersRecorded(const BorderSet& set);

  // ==== Calculation, audit, formula editor (kvqrcalc.cpp) =================
 public:
  // Whether report calculation (fetch formulas) or audit (audit formulas)
  // can run: cells, not read-only, a sub table, for a data-file report a
  // table number and a sub-table number, and not the other formula part
  // on show.
  bool CanCalculate() const;
  bool CanAudit() const;
  // A confirmed calculation: the values into part 3 (sub table) or 0, the
  // formulas into part 1, the sheet showing the values; one UNDO_CALC
  // record when a cell string changed. True when one did.
  bool ApplyCalculation(const QStringList& values, const QStringList& formulas);
  // A confirmed audit: the audit formulas into part 2, the sheet showing
  // the values; one UNDO_AUDIT record when a cell string changed.
  bool ApplyAudit(const QStringList& formulas);
  // Takes an edited variable table when it differs (counted as a change
  // without an undo record); true when it did.
  bool ReplaceVariables(const CKvVarTable& table);
  // The selected number cells of the part on show joined by "+" ("12+3.5";
  // a cell in two areas counts twice); "" with the caret only.
  QString GetSelectionSumExpression() const;
  // Pushes the typing record for the current cell unless a run of typing in
  // it (same edit state) is the newest undo record.
  void PushTypingRecord();
  // The editor's formula as the current cell's fetch formula: line breaks
  // kept as line feeds; a typing record first.
  void StoreCellFormula(const QString& formula);
  // The calculator's result as the current cell's text of the part on show,
  // after a typing record.
  void StoreCalculatorResult(const QString& result);

  // ==== Summary (kvqrsummary.cpp) =========================================
 public:

  // ==== Row heights and column widths (kvqrsizes.cpp) ======================
 public:
  // Sizes are 0.1 mm; a size dragged on the screen comes in pixels at the
  // report's zoom and the screen scale.
  // The area the size command works on: the current area (normalised) in
  // area selection, else the current cell; the width of its first column,
  // the height of its first row, and whether all its columns (rows) share it.
  void GetSelectionSizes(KvqrRect& area, KvqrSize& size, bool& bWidthsUniform, bool& bHeightsUniform) const;
  // Gives every column (row) of the area the width (height) when asked to.
  void SetSizes(KvqrRect area, int nWidth, int nHeight, bool bApplyWidth, bool bApplyHeight);
  // Stores a dragged size: pixels / (zoom x scale x 0.01), cut toward zero.
  void SetColWidthFromPixels(int nCol, int nPixels);
  void SetRowHeightFromPixels(int nRow, int nPixels);
  // A dragged row (nCol -1) or column (nRow -1) inside a selection of whole
  // rows (columns) gives its size to every row (column) of the selection.
  void SetSelectedSizesFromPixels(int nCol, int nRow, int nPixels);
};

#pragma once
// CKvqrData: everything of one report table in memory: the grid of cell
// strings, row heights and column widths, grid lines and colours,
// backgrounds, alignment, number formats, print settings, passwords, the
// editing state that travels with a report file, and the report's formula
// variables. Its fields are public: the document, the sheet view, undo,
// calculation and the formula language read and write them directly.
//
// Coordinates count from 0. A cell is (column, row); cell arrays are row
// major, index = row * m_nColNum + column. A grid node is the top-left
// corner of cell (column, row); there are (m_nRowNum + 1) * (m_nColNum + 1)
// of them, index = row * (m_nColNum + 1) + column. Lengths are in 0.1 mm,
// colours 0x00BBGGRR. A table has at most kMaxRows rows and kMaxCols
// columns.
//
// A cell string is made of up to four parts separated by character 1:
// master text (the only part that may hold format codes), fetch formula,
// audit formula, sub-table value. Missing trailing parts are empty. Format
// codes inside a master text start with ESC (27): ESC A..I are two
// characters (A/B italic, C/D underline, E/F strike-out, G/H bold, I a gap
// marker); ESC O face FS, ESC P height FS and ESC Q colour FS run through
// FS (28).
//
// Storage:
// - Report files (".QJR" a whole table, ".QZN" the cell strings of a sub
//   table): little-endian, texts as GBK strings with the archive's three
//   length forms (CKvArchiveWriter/CKvArchiveReader). Every count and length
//   read is bounded; a damaged file is refused with a message.
// - The yearly data file's report tables qrInfo..qrInfo7 (report/data/
//   qrschema.h). Every save is one transaction with the lengths checked
//   first: a save that fails leaves the stored report as it was.
//
// Passwords: m_sWritePsd and m_sReadPsd hold the stored form of the
// operators' passwords (CKvOperatorRec::MakeStoredPassword; "" for none).
// Check a typed password with CheckReportPassword. A clear value read from
// an older file is accepted by the check and written in the hash form at
// the next save.
//
// Messages: the file readers and writers that return a success flag show
// their failures through KvMessageBox and never throw. The data-file
// readers and writers throw (CKvDbException from the engine, CKvRefusal for
// a text that does not fit its column); LoadByReportPath returns a flag.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

#include "formula/kvvartable.h"
#include "util/kvexception.h"
#include "util/kvlogfont.h"
#include "util/kvreporttool.h"

class CKvArchiveReader;
class CKvArchiveWriter;
class CKvDatabase;

// Two values side by side (first, second), as the report stores them.
template <typename T>
struct KvqrPairOf {
  T first{};
  T second{};
  bool operator==(const KvqrPairOf&) const = default;
};
using KvqrPair = KvqrPairOf<int>;
using KvqrColorPair = KvqrPairOf<KvColorRef>;

// left, top, right, bottom; also an area of cells (inclusive).
struct KvqrRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const KvqrRect&) const = default;
};

struct KvqrSize {
  int cx = 0;
  int cy = 0;
  bool operator==(const KvqrSize&) const = default;
};

// A part of a cell that another document or program stored since the copy
// a save compares with was read, with a text other than the one the save
// would write: part 0 to 2 of the master's cell string or 3, the sub
// table's value.
struct KvqrStoredCell {
  qsizetype nCell = 0;  // index of the cell (row * columns + column)
  int nPart = 0;
  QString stored;       // the text stored now, as a load reads it
  bool operator==(const KvqrStoredCell&) const = default;
};

// The refusal of a save that would write over such cells: nothing was
// written. Its words name the cells; a caller that can ask the user catches
// it, takes the stored texts into its copy (or into the table) and saves
// again.
class CKvqrStoredConflict : public CKvRefusal {
 public:
  CKvqrStoredConflict(QList<KvqrStoredCell> cells, int cols);
  const QList<KvqrStoredCell>& Cells() const { return m_cells; }
  // "C4", "C4（取数公式）", "C4（审核公式）": the cells as the user reads
  // them, at most `most` of them and then how many more.
  static QString CellNames(const QList<KvqrStoredCell>& cells, int cols, int most = 10);

 private:
  QList<KvqrStoredCell> m_cells;
};

class CKvqrData {
 public:
  static constexpr int kMaxRows = 900;
  static constexpr int kMaxCols = 60;
  // The format tag of a valid table.
  static QString FormatTag();  // "Kvqr-> 1.0"
  // Character 1 between the parts of a cell string; 3 marks an unchanged
  // cell in a text block.
  static constexpr char16_t kPartSep = 1;
  static constexpr char16_t kUnchanged = 3;
  // The ranges of the values the program itself writes; a report file or a
  // data file's report rows with a value outside them are damaged.
  static constexpr int kMinZoom = 25;  // the zoom box: 25 % to 200 %
  static constexpr int kMaxZoom = 200;
  static constexpr int kMinPrintZoom = 10;  // the page setup's list: 10 % to 400 %
  static constexpr int kMaxPrintZoom = 400;
  // A paper side, a margin, a row height or a column width in 0.1 mm
  // (9999.9 mm, the longest paper the page setup takes).
  static constexpr int kMaxLength = 99999;

  // A new empty table: no rows and columns, one grid node with line style
  // (1, 1) and colour (0xC0C0C0, 0xC0C0C0), margins (200, 250, 200, 200),
  // fixed areas (1, 2, 1, 1), paper (2100, 2970), zooms 100, the tag set.
  CKvqrData();
  // Copies everything except the variables (the copy's table is empty).
  CKvqrData(const CKvqrData& other);
  // Copies everything except the variables, which stay as they were.
  CKvqrData& operator=(const CKvqrData& other);
  virtual ~CKvqrData();
  void CopyFrom(const CKvqrData& other);

  // ---- Text blocks (undo, paste, calculation) ------------------------------
  // Writes a TAB/LF block of cell strings at (nCol, nRow), clipped to the
  // table; a field that is character 3 leaves its cell alone. Returns the
  // block of the strings replaced (character 3 for cells left as they were),
  // which pasted back restores the table. "" for an empty block.
  QString PasteTextBlock(const QString& text, int nCol, int nRow);
  // The other table's strings over the bounding rectangle of the cells that
  // differ (character 3 where equal); the rectangle goes to *pRegion. "" when
  // nothing differs (the region is then (cols - 1, rows - 1, 0, 0)) or a
  // table is empty (region untouched). Only the common part is compared.
  QString GetChangedTextBlock(const CKvqrData* pOther, KvqrRect* pRegion) const;

  // ---- Format codes ------------------------------------------------------------
  // The font and colour in effect in `text` after its codes: from the base
  // font (the default cell font when null) and base colour (the palette's
  // text colour when null). nWidth 0 reads only the leading codes; otherwise
  // codes are read until nWidth visible GBK bytes of plain text are passed.
  // A face name is cut to 31 bytes.
  void ApplyFormatCodes(const QString& text, int nWidth, KvLogFont* pFont, KvColorRef* pColor,
                        const KvLogFont* pBaseFont = nullptr, const KvColorRef* pBaseColor = nullptr) const;
  // The text without its cut-off and stray codes: an ESC at its very end,
  // the ESC of an O, P or Q code that no FS closes, and an ESC before a
  // character that starts no code (a letter above I other than O, P and Q,
  // any character outside ASCII); the character after such an ESC then
  // reads as text. Texts from outside (report files, the data file, the
  // clipboard) pass through it, and every splice of codes starts from it,
  // so that a new code never lands behind a cut-off one and every reader of
  // codes sees the same text.
  static QString DropCutFormatCodes(const QString& text);
  // The same on each part of a cell string by itself.
  static QString DropCutFormatCodesOfCell(const QString& cell);

  // ---- Report files --------------------------------------------------------------
  // Writers throw CKvException on a write failure and CKvRefusal
  // ("空文件，不予存盘") before writing anything when a count is negative,
  // above the limits, or an array does not match the counts; WriteArchive
  // also when a value lies outside the limits (CheckValueLimits).
  void WriteHeader(CKvArchiveWriter& ar);   // tag and passwords
  void WriteCells(CKvArchiveWriter& ar);    // column and row counts, cell strings
  void WriteArchive(CKvArchiveWriter& ar);  // the whole ".QJR" layout
  // Readers: false, after a message, on a wrong tag ("非晴川宇报表软件！"),
  // empty counts ("空文件！") or damaged bytes ("打开文档失败。").
  bool ReadHeader(CKvArchiveReader& ar);
  bool ReadCells(CKvArchiveReader& ar);
  bool ReadArchive(CKvArchiveReader& ar);
  // By the extension, ignoring case: "QJR" the whole table, "QZN" the cell
  // strings; with bHeaderOnly only the tag and passwords. False (after a
  // message, except for an empty file) when it cannot be read; the table
  // then keeps its counts, cells and attributes (a wrong tag stays in
  // m_sFormatTag).
  bool LoadFile(const QString& sPath, bool bHeaderOnly = false);
  // Writes the table to a new ".QJR" or ".QZN" file (an existing file is
  // replaced only by a complete one). False after a message.
  bool SaveFile(const QString& sPath);
  // The checks of the writers: "" when the table can be written.
  QString CheckShape(bool bCellsOnly = false) const;
  // Whether every value of a whole table lies where the program itself puts
  // it (the readers refuse a table that does not): alignment codes, the
  // spans of spanning codes inside the table, both zooms, sizes, margins and
  // paper within kMaxLength (paper above 0), fixed areas from 0 to the
  // table's limits (a new report keeps its default fixed rows whatever its
  // size). The arrays must match the counts (CheckShape).
  bool AreValuesWithinLimits() const;
  // The refusal of a save of a table the readers would refuse
  // (AreValuesWithinLimits): every writer of a whole table, its layout,
  // sizes or attributes (report files and the data file alike) gives it
  // before writing anything. "" when the values may be written.
  QString CheckValueLimits() const;

  // ---- Export (the report's "save as") ------------------------------------------
  // Asks for a file and its kind (text or workbook) and writes part nPart
  // of the cells: a cell's master text without codes, or part nPart when the
  // master text is blank. Logged only once the file was written; a failure
  // is shown, and so are texts a workbook could not hold as they were.
  // False when cancelled or not written.
  bool Export(int nPart) const;
  // Cells separated by TAB, rows by CR LF, no break after the last row
  // (GBK). Written through a temporary file; false when it cannot be.
  bool ExportText(const QString& sPath, int nPart) const;
  // Heights, widths, merged blocks, borders, alignment, number formats and
  // the leading font of each cell; a cell the sheet shows as a number as
  // its value, any other as its text. *pNote (when given) receives the
  // words on texts the workbook could not hold as they were ("" for none).
  bool ExportExcel(const QString& sPath, int nPart, QString* pNote = nullptr) const;
  // The exported text of one cell.
  QString ExportCellText(int nCol, int nRow, int nPart) const;
  // Tests answer the file question here: path in and out, kind out.
  static std::function<bool(QString*, int*)> s_exportFileHook;

  // ---- The data file's report tables -------------------------------------------
  // False when report nNo has no qrInfo row. A master table has three parts
  // per cell, a sub table four; a sub table read with bHeaderOnly has only its
  // values in the cells.
  bool LoadFromDb(int nNo, const QString& sSubNo, bool bHeaderOnly, CKvDatabase* pDb);
  void ReadSubValues(int nNo, const QString& sSubNo, bool bValuesOnly, CKvDatabase* pDb);
  // Whether every value of sub table (nNo, sSubNo) in pDb lies within a
  // master of `rows` x `cols`: read under a smaller master, the values
  // outside it are lost.
  static bool SubValuesFit(int nNo, const QString& sSubNo, int rows, int cols, CKvDatabase* pDb);
  // How many values of that sub table lie outside `rows` x `cols`, and their
  // deletion (one statement, in the caller's transaction): a sub table whose
  // master takes fewer rows or columns keeps only what it can show.
  static int CountSubValuesOutside(int nNo, const QString& sSubNo, int rows, int cols, CKvDatabase* pDb);
  static void DropSubValuesOutside(int nNo, const QString& sSubNo, int rows, int cols, CKvDatabase* pDb);
  // Whether every cell text (parts 0 to 2) and every value of every sub
  // table of report nNo in pDb lies within `rows` x `cols`: a report whose
  // texts lie outside the counts its header gives is damaged, and a read
  // would cut it.
  static bool StoredTextsWithin(int nNo, int rows, int cols, CKvDatabase* pDb);
  // Another report's values by its report path (data file, number, sub
  // number); a path without a data file reads pCurrentDb. False for no
  // report path, a data file that does not open, or a report (or sub table)
  // that does not exist.
  bool LoadByReportPath(const QString& sPath, CKvDatabase* pCurrentDb);
  // Writes the parts that differ from *pSaved (all when !bCompare or pSaved
  // is null), then the sub table's values that differ when sSubNo is given,
  // then the variables: one transaction. *pSaved is what the caller last
  // read or saved: of a part that differs only the cells, nodes, column
  // widths, row heights, page settings, page breaks and variables that
  // changed are rewritten, so what another document or program stored in
  // the others stays, and a table equal to it writes nothing. A changed
  // cell text that the file holds otherwise than *pSaved and than this
  // table (another saved it meanwhile) is not written over: the save throws
  // CKvqrStoredConflict naming every such cell and writes nothing.
  // A report whose stored rows or columns are no longer those of *pSaved
  // (another inserted or deleted some meanwhile) is refused in words
  // (CKvRefusal) before anything is written.
  // The stored texts are read once per save, in the save's transaction,
  // whatever the number of cells. A sub table's save keeps the master's
  // reporting number.
  void SaveToDb(const CKvqrData* pSaved, bool bCompare, int nNo, const QString& sSubNo, CKvDatabase* pDb);
  // The cell strings report nNo holds in the data file now, as LoadFromDb
  // reads them: three parts, and the value of sub table sSubNo as the
  // fourth when it is given. Empty when the stored report has no header row
  // or other rows or columns than this table.
  QStringList ReadStoredCells(int nNo, const QString& sSubNo, CKvDatabase* pDb) const;
  // Whether report nNo (with the values of sub table sSubNo when given)
  // holds in pDb what this table holds in every part a whole save writes:
  // false when another document or program stored anything else there
  // since this copy was read or saved, or the report is gone.
  bool MatchesStored(int nNo, const QString& sSubNo, CKvDatabase* pDb) const;
  // Writes every part (copying a report into another file or number).
  void SaveAllToDb(int nNo, const QString& sSubNo, bool bValuesOnly, CKvDatabase* pDb);
  void WriteSubValues(int nNo, const QString& sSubNo, bool bValuesOnly, CKvDatabase* pDb);
  // One sub table as stored: its number, its values in the master's grid
  // ("" where it has none), and the name and reporting number of its
  // catalogue row when it has one.
  struct StoredSubTable {
    QString subNo;
    QList<QString> values;
    bool named = false;
    QString name;
    QString rptNo;
  };
  // Every sub table of report nNo that holds values, in the order of their
  // numbers, in a grid of `cols` x `rows`: two statements, however many
  // sub tables there are.
  static QList<StoredSubTable> ReadSubTables(int nNo, int cols, int rows, CKvDatabase* pDb);
  // Writes sub tables of report nNo anew, each (its number, a table whose
  // cells hold its values alone) as WriteSubValues writes one, in one
  // transaction of their own and in as many statements however many there
  // are. A table that does not fit refuses the whole write.
  static void WriteSubTables(int nNo, const QList<std::pair<QString, const CKvqrData*>>& tables, CKvDatabase* pDb);

  // Per table: readers take (nNo, pDb); writers delete the report's rows of
  // their table and insert them anew (each in a transaction of its own);
  // comparisons say whether the part equals the other table's.
  bool ReadHeaderFromDb(int nNo, CKvDatabase* pDb);
  // bKeepMasterRptNo: the master's qrInfo7 row keeps its stored reporting
  // number (a header written from a sub table's document).
  void WriteHeaderToDb(int nNo, CKvDatabase* pDb, bool bKeepMasterRptNo = false);
  bool IsHeaderEqual(const CKvqrData* pOther) const;
  bool ReadLayoutFromDb(int nNo, CKvDatabase* pDb);
  void WriteLayoutToDb(int nNo, CKvDatabase* pDb);
  bool IsLayoutEqual(const CKvqrData* pOther) const;
  static bool IsRectEqual(const KvqrRect& a, const KvqrRect& b) { return a == b; }
  int ReadBreaksFromDb(int nNo, CKvDatabase* pDb);
  void WriteBreaksToDb(int nNo, CKvDatabase* pDb);
  bool IsBreaksEqual(const CKvqrData* pOther) const;
  // This table's page breaks become those of `stored` (as another document
  // or program left them) with the breaks this table added or took away
  // against `saved`, the copy it was last read or saved as.
  void MergeStoredBreaks(const CKvqrData& stored, const CKvqrData& saved);
  int ReadSizesFromDb(int nNo, CKvDatabase* pDb);
  void WriteSizesToDb(int nNo, CKvDatabase* pDb);
  bool IsSizesEqual(const CKvqrData* pOther) const;
  int ReadAttributesFromDb(int nNo, CKvDatabase* pDb);
  void WriteAttributesToDb(int nNo, CKvDatabase* pDb);
  bool IsAttributesEqual(const CKvqrData* pOther) const;
  void ReadCellTextsFromDb(int nNo, CKvDatabase* pDb);
  void WriteCellTextsToDb(int nNo, CKvDatabase* pDb);
  bool IsCellTextsEqual(const CKvqrData* pOther) const;
  void ReadTableNameFromDb(int nNo, const QString& sSubNo, CKvDatabase* pDb);
  void WriteTableNameToDb(int nNo, const QString& sSubNo, CKvDatabase* pDb);
  bool IsVariablesEqual(const CKvqrData* pOther) const;
  // The report's variables as LoadFromDb reads them: the defaults when it
  // has none stored.
  void ReadVariablesFromDb(int nNo, CKvDatabase* pDb);
  // This table's variables become those of `stored` with the ones this
  // table added, changed or deleted against `saved`, by name. A variable
  // changed (or deleted) both here and in `stored` takes this table's
  // formula (or goes): the later save's decides.
  void MergeStoredVariables(const CKvqrData& stored, const CKvqrData& saved);

  // ---- Passwords ---------------------------------------------------------------
  // Whether `typed` opens a report whose stored password is `stored` (the
  // hash form, or a clear value from an older file). An empty stored
  // password lets everybody in; a damaged hash nobody, with its words in
  // *pDamaged (CKvOperatorRec::CheckPassword).
  static bool CheckReportPassword(const QString& stored, const QString& typed, QString* pDamaged = nullptr);
  // The stored form of a password the user typed ("" for none).
  static QString MakeReportPassword(const QString& typed);

  // ---- Fields ------------------------------------------------------------------
  QString m_sTableNa;     // name as shown: a sub table's name, else the master name
  QString m_srptNo;       // reporting number of the table as shown
  QString m_sSumProgram;  // stored summary program (data file only)
  QString m_sNa;          // master table name
  QString m_sFormatTag;   // "Kvqr-> 1.0"
  QString m_sWritePsd;    // modify-rights password, stored form
  QString m_sReadPsd;     // read-only password, stored form
  int m_nRowNum = 0;
  int m_nColNum = 0;
  QList<int> m_arRowHeight;           // per row
  QList<int> m_arColWidth;            // per column
  QList<KvqrPair> m_arLineStyle;      // per node: (left edge, top edge) 0 none 1 thin 2 thick 3 dotted
  QList<KvqrColorPair> m_arLineColor; // per node: colours of the same lines
  QList<KvColorRef> m_arBkColor;      // per cell; 0xFFFFFF plain
  QList<KvqrPair> m_arAlign;          // per cell: (horizontal 0-7, vertical 0/1/2/4)
  QList<KvqrPair> m_arSpanStart;      // per cell: (first column, first row) of its block
  QList<KvqrPair> m_arSpanEnd;        // per cell: (last column, last row)
  QList<KvqrPair> m_arNumFormat;      // per cell: (min, max decimals); min < 0 a text cell
  QStringList m_arCell;               // per cell: the cell string
  KvqrRect m_rectBound;               // page margins
  KvqrRect m_rectStatic;              // fixed columns left, rows top, columns right, rows bottom
  KvqrSize m_sizePaper;               // the page as printed (landscape: the long side wide)
  QList<int> m_arColBreaks;           // last columns of pages
  QList<int> m_arRowBreaks;           // last rows of pages
  int m_nPrintFlags = 0;              // bit 0 column-first page order, bit 1 landscape
  int m_nZoom = 100;
  int m_nPrintZoom = 100;
  // The view's editing and selection state.
  int m_nCurCol = 0;
  int m_nCurRow = 0;
  int m_nTextScroll = 0;
  int m_nCaretChar = 0;
  int m_nSelMode = 0;  // 0 caret, 1 text in the cell, 2 an area
  QList<KvqrRect> m_arSelAreas;
  int m_nSelAnchorCol = 0;
  int m_nSelAnchorRow = 0;
  int m_nSelEndCol = 0;
  int m_nSelEndRow = 0;
  int m_nTextSelStart = 0;
  int m_nTextSelEnd = 0;
  CKvVarTable m_varTable;  // module 3, document = table number
  CKvReportTool m_reportTool;

  // Whether landscape is set (the flags divided by 2 are not 0).
  bool IsLandscape() const { return m_nPrintFlags / 2 != 0; }

 private:
  // Empty members without the defaults (the copy constructor).
  struct NoDefaults {};
  explicit CKvqrData(NoDefaults) {}
  void InitDefaults();
  bool ReadArchiveInto(CKvArchiveReader& ar);
  // What the data file's columns take, part by part: "" when every text
  // of the parts named fits (and the arrays they write match the counts).
  enum : int {
    kCheckHeader = 1,      // names, reporting number, sub number, tag, passwords
    kCheckLayout = 2,      // margins, fixed areas, paper as texts
    kCheckShape = 4,       // sizes and attributes
    kCheckCells = 8,       // cell parts
    kCheckSubValues = 16,  // sub values, names, reporting and sub number
    kCheckVariables = 32,
    kCheckCounts = 64,     // row and column counts within the limits (the header stores them)
    kCheckAll = 127,
  };
  QString CheckDbLengths(int nParts, const QString& sSubNo, bool bValuesOnly) const;
  void CheckFitsDb(int nParts, const QString& sSubNo, bool bValuesOnly) const;
  void WriteHeaderRows(int nNo, CKvDatabase* pDb, bool bKeepMasterRptNo);
  // With a saved copy, the settings it did not change as stored now.
  void WriteLayoutRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved);
  // With a saved copy of the same shape, only the breaks added or taken
  // away against it (MergeStoredBreaks).
  void WriteBreakRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved);
  // With a saved copy, only the variables changed against it
  // (MergeStoredVariables).
  void WriteVariableRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved);
  // Of a saved copy of the same shape (when given), only the sizes that
  // differ from it.
  void WriteSizeRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved);
  void WriteAttributeRows(int nNo, CKvDatabase* pDb, const CKvqrData* pSaved);
  void WriteCellTextRows(int nNo, CKvDatabase* pDb);
  // Of the cells whose part differs from *pSaved (of the same shape), only
  // those parts.
  void WriteChangedCellTextRows(int nNo, CKvDatabase* pDb, const CKvqrData& saved);
  void WriteSubValueRows(int nNo, const QString& sSubNo, bool bValuesOnly, CKvDatabase* pDb);
  void WriteChangedSubValueRows(int nNo, const QString& sSubNo, CKvDatabase* pDb, const CKvqrData& saved);
  // The parts this table changed against `saved` (of the same shape) that
  // the file holds otherwise than both.
  QList<KvqrStoredCell> FindStoredConflicts(int nNo, const QString& sSubNo, CKvDatabase* pDb,
                                            const CKvqrData& saved) const;
  void WriteTableNameRow(int nNo, const QString& sSubNo, CKvDatabase* pDb);
  void ConvertPasswords();
};

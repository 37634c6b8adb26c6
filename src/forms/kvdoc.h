#pragma once
// CKvDoc: the document of every table-form window.
//
// It is never read from or written to a file. Its template creates it for
// one entry (a stored form of the template), it builds its columns from the
// stored form (or from the defaults of the derived document, which it then
// stores), and holds the table as rows of texts with one state character per
// cell, plus the head and tail rows of the form's document fields. The views
// read and write cells only through GetCellText and SetCellText.
//
// Order of a document's life: InitDocument, AskOpenParameters, BuildColumns,
// (window) OnNewDocument, LoadRows or InitNewRows, at least one row, (Open)
// CalcFormulaColumns and ScaleNumberColumns, the views; OnCloseDocument
// writes the remembered parameters back and refreshes the template list.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "forms/kvdoctemplate.h"
#include "formula/caculatechild.h"
#include "forms/kvformdefine.h"
#include "framework/kvdocview.h"
#include "ui/kvcolumn.h"

class CKvDatabase;

// Rows a document reads from its data as they are needed instead of holding
// the texts of every row (a list of a whole year's payments): the count is
// known at once, a row is fetched when a view, the totals or the printer
// reads it. Set with CKvDoc::SetRowSource.
class CKvRowSource {
 public:
  virtual ~CKvRowSource() = default;
  virtual int RowCount() = 0;
  // Fills the cells of row `index`; `row` and `state` come as
  // CKvDoc::MakeEmptyRow made them. Engine errors reach the reader.
  virtual void FetchRow(int index, QStringList& row, QString& state) = 0;
  // The rows first..first+count-1 at once (a source reading a database
  // reads them with one statement); by default row by row.
  virtual void FetchRows(int first, QList<QStringList>& rows, QStringList& states) {
    for (int i = 0; i < rows.size(); ++i) FetchRow(first + i, rows[i], states[i]);
  }
  // The sum over every row of the cells of visible column `column` as the
  // source writes them, and the decimals those cells carry, without reading
  // the rows; false when the source cannot tell.
  virtual bool ColumnSum(int column, double* pSum, int* pDecimals) { return false; }
};

class CKvDoc : public CKvDocumentBase {
  Q_OBJECT
 public:
  CKvDoc();
  ~CKvDoc() override;

  // ---- Framework overrides ----
  // The title is always the entry's name, cut to 28 GBK bytes + "..." when
  // it is longer than 30 bytes.
  void SetTitle(const QString& ignored) override;
  // No document is opened from a file.
  bool OnOpenDocument(const QString& path) override;
  void OnCloseDocument() override;
  bool SaveModified() override;
  virtual bool DoFileSave();

  // ---- Hooks, in the order they run ----
  virtual void InitDocument();
  virtual void OnInitDocument() {}
  virtual void BuildColumns();
  virtual void InitDefaultFormInfo(CFormDefine*) {}
  virtual void InitDefaultColumns(CFormDefine* pDef) { ApplyColumnVisibility(pDef); }
  virtual void OnDefinitionLoaded(CFormDefine*) {}
  virtual int ApplyColumnVisibility(CFormDefine* pDef);
  // 1 visible, 0 hidden, 2 (base) the operator decides.
  virtual int GetColumnVisibility(CFormDefine*, int) { return 2; }
  virtual void InitDefaultNotes(CFormDefine*) {}
  virtual bool IsReadOnly() { return true; }
  // False cancels the open.
  virtual bool AskOpenParameters(bool) { return true; }
  virtual void InitNewRows() { AddEmptyRow(); }
  virtual void LoadRows() {}
  // Column formulas, with one calculator per run whose variables are the
  // row's cells #c1, #c2, ... (visible positions from 1). PrepareFormulas
  // answers the positions of the computed columns and their formulas ready
  // to evaluate, in evaluation order; false when nothing is to compute or a
  // formula is malformed (said once). CalcRowFormulas evaluates them on one
  // row and stores the results in it; a formula that fails leaves its cell
  // empty. The totals and the export compute their total rows the same way.
  virtual bool PrepareFormulas(CCaculateChild* pCalc, QList<int>& columns, QStringList& formulas);
  virtual void CalcRowFormulas(CCaculateChild* pCalc, const QList<int>& columns, const QStringList& formulas,
                               QStringList& row);
  virtual void CalcFormulaColumns();
  // Scales (by ten to the column's power) and rounds every numeric cell, a
  // zero as the empty text; a cell that is no number becomes empty.
  virtual int ScaleNumberColumns();
  // The number columns of one row scaled by their columns' powers of ten.
  void ScaleRowNumbers(QStringList& row);
  virtual int MakeEmptyRow(QStringList& row, QString& state);
  virtual void AddEmptyRow();
  virtual void InitDefaultHeaderBlocks(CFormDefine* pDef);
  virtual void OnDefinitionReady(CFormDefine*) {}
  // One header block per visible column among the ids.
  virtual void AddColumnHeaderBlocks(CFormDefine* pDef, const QList<int>& ids);
  virtual bool SaveDocument(int) { return true; }
  // True with the question to ask before closing (empty: the standard one).
  virtual bool GetSavePrompt(QString& prompt) {
    prompt.clear();
    return false;
  }
  virtual bool CanEditProperties() { return true; }
  // Areas "TEXT" (the table), "HEAD", anything else the tail. Indexes are
  // the caller's to keep valid.
  virtual void GetCellText(int row, int column, const QString& area, QString& text, QString& type,
                           int& editWidth, int& decimals);
  virtual void SetCellText(int row, int column, const QString& area, const QString& text);
  // n > 0 appends n empty rows; n <= 0 removes the last -n rows, leaving at least one.
  virtual void AppendRows(int n);
  // Keeps the row count: n > 0 removes rows after+1..after+n and inserts n
  // empty rows at `at`; n < 0 inserts -n empty rows after `after` and removes
  // the -n rows before `at`.
  virtual void InsertRows(int at, int after, int n);
  virtual bool CanChangeDefinition(bool, int, int, CFormDefine*, CFormDefine*) { return true; }
  // ---- Rows ----
  // The rows are m_rows, or those of a row source: readers that may meet a
  // document of either kind go through GetRowCount and GetRow (or
  // GetCellText), never m_rows.
  int GetRowCount() const;
  // The cells of a row, with formula columns computed and numbers scaled
  // once the document has done so for its rows.
  const QStringList& GetRow(int row);
  // The document's rows become the source's (m_rows emptied); a source
  // without rows is not kept, so that the document gets its empty row.
  void SetRowSource(std::unique_ptr<CKvRowSource> source);
  bool HasRowSource() const { return m_rowSource != nullptr; }
  // Reads every row of the source into m_rows and drops the source (before
  // rows are inserted or removed).
  void MaterializeRows();
  // Adds the sums over every row of the visible columns to `sums` when the
  // row source gives them all (fixed columns, no row written, shown as
  // fetched: not rescaled, not rounded to fewer decimals); false, and
  // nothing added, otherwise.
  bool SumColumnsFromSource(const QList<int>& columns, QList<double>& sums);
  // Visible position of the widest fixed text column before the first
  // numeric or non-fixed one; -1 when none.
  virtual int GetTotalLabelColumn();

  // ---- Other operations ----
  bool CacheReadOnly();
  int FindColumnById(int id, CFormDefine* pDef = nullptr);
  int FindColumnDefById(int id, CFormDefine* pDef = nullptr);
  bool FindPrintFieldCell(const QString& prompt, int* pCell, int* pRow, int* pTail);
  void ClearColumnArrays();
  // The "#c2:4" range rewrite: "(#c2+#c3+#c4)", among `columns` visible
  // columns. A range reaching outside them is written out only as far as
  // the columns go, with a name of no column at its end, so it fails to
  // evaluate; *pOutside then tells so. None when the rewrite would pass the
  // bound of an expanded formula.
  static std::optional<QString> ExpandColumnRanges(QString formula, int columns, bool* pOutside = nullptr);
  // The bound of a formula written out (its ranges, the "@" references it
  // copies), in characters: past it a formula is not computed.
  static constexpr qsizetype kMaxExpandedFormula = 64 * 1024;
  // "栏范围展开后超过65536个字符": what is said of a formula whose ranges,
  // written out, would pass that bound (the opening, the column editor).
  static QString RangesTooLongWords();
  // What a column formula goes through before its ranges are written out:
  // comments and notes removed, the pass prefix read into *pPass. False,
  // the formula as far as it came, when a comment step fails.
  static bool StripColumnFormula(CCaculate* pCalc, QString& formula, int* pPass);
  // The template's remembered open parameters (shared by its documents).
  QStringList& Params();
  CKvDocTemplate* GetFormTemplate() const;
  bool IsNumberColumn(int defColumn) const;
  // Grows with every change of the rows made through the document's own
  // operations; what is computed from the rows (the totals) is kept per
  // version. Code that writes m_rows directly calls NoteRowsChanged.
  quint64 GetRowsVersion() const { return m_nRowsVersion; }
  void NoteRowsChanged() { ++m_nRowsVersion; }

  // ---- Columns ----
  // One descriptor per column of the definition, in definition order; the
  // visible ones (m_bVisible) are the cells of a row, in the same order.
  const QList<CKvColumn>& GetColumns() const { return m_columns; }
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  const CKvColumn& GetColumn(int defColumn) const { return m_columns[defColumn]; }
  // The definition index of visible column `visible`; -1 outside.
  int GetDefColumn(int visible) const { return m_columnMap.value(visible, -1); }
  const CKvColumn& GetVisibleColumn(int visible) const { return m_columns[m_columnMap[visible]]; }
  QList<CKvColumn> GetVisibleColumns() const;
  // Replaces the descriptors; the visible columns and m_nVisibleCols follow.
  void SetColumns(QList<CKvColumn> columns);

  // Commands: 57603 save, 57602 close, 43405 document properties.
  void OnFileSave() { DoFileSave(); }
  void OnFileClose();
  void OnDocProperties();

  // ---- Public state ----
  CKvDatabase* m_pDb = nullptr;
  int m_nDataTypeId = 0;
  int m_nModuleId = 0;
  CFormEntry m_entry;
  bool m_bOpened = false;
  bool m_bReadOnly = true;
  CFormDefine m_define;
  QList<QList<int>> m_headCells;
  QList<QList<int>> m_tailCells;
  QList<QStringList> m_headTexts;
  QList<QStringList> m_tailTexts;
  QStringList m_headStates;
  QStringList m_tailStates;
  // Number of visible columns (the cells of a row); kept by SetColumns.
  int m_nVisibleCols = 0;
  int m_nExtraCells = 0;
  QList<QStringList> m_rows;
  QStringList m_rowStates;
  // Whether BuildColumns found the form stored (false: made from the defaults).
  bool m_bFormStored = false;

 private:
  // Rows fetched from the source: a block of consecutive rows, and the rows
  // written since (they keep their texts).
  struct SourcedRows;
  std::unique_ptr<CKvRowSource> m_rowSource;
  std::unique_ptr<SourcedRows> m_sourced;
  QList<CKvColumn> m_columns;
  QList<int> m_columnMap;  // per visible column: its definition index
  quint64 m_nRowsVersion = 0;
  void ExpandFormulaReferences();
  void BuildNoteRows(int isTail);
  void WriteParams();
  void RefreshTemplateList();
};


// The calculator of column formulas is the application's calculator:
// functions of the modules and the data file are there as in any formula.
using CKvColumnCalc = CCaculateChild;

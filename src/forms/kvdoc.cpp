/*
 * Keeps a table-form document's columns, its head and tail note rows and its data rows, and takes
 * it from opening to saving and closing. InitDocument binds the definition and reads the
 * remembered parameters; BuildColumns turns the definition into columns and clears the rows, so
 * rows are filled after it. Rows are either loaded in m_rows or fetched in blocks from
 * m_rowSource, with m_sourced holding the block, the edits and the pending calculations. GetRow
 * hides the difference from readers, while adding or removing rows first calls MaterializeRows.
 * Cells are addressed by visible position, which m_columnMap turns into a definition index.
 */
#include "forms/kvdoc.h"

#include <QMdiArea>

#include <QHash>

#include <cmath>

#include "app/kvapp.h"
#include "app/kvmainfrm.h"
#include "data/kvdatabase.h"
#include "data/syscsrecord.h"
#include "forms/kvdocexchange.h"
#include "forms/kvformchildfrm.h"
#include "forms/kvtemplatelist.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

// Settings group of the documents' remembered open parameters.
constexpr int kParamGroup = 9000;
constexpr int kTitleMaxBytes = 30;
constexpr int kTitleCutBytes = 28;

}  // namespace


// ---- CKvDoc -------------------------------------------------------------------------

struct CKvDoc::SourcedRows {
  // Rows fetched together: a view shows a page of them, the totals and the
  // printer read them in order.
  static constexpr int kBlock = 256;
  // Row number of block's first entry; it has a meaning only while block is not empty.
  int first = 0;
  QList<QStringList> block;
  QStringList blockStates;
  struct Written {
    QStringList cells;
    QString state;
  };
  // Rows changed through SetCellText, kept whole under their row number. They go before the block
  // and survive Forget, because a new fetch would bring the old cells back.
  QHash<int, Written> written;
  bool formulas = false;
  bool scale = false;
  // The calculator, the positions and the formulas as PrepareFormulas left them. They are kept
  // because the rows are computed block by block, long after the preparation.
  CKvColumnCalc calc;
  QList<int> columns;
  QStringList prepared;

  void Forget() {
    block.clear();
    blockStates.clear();
  }
  bool Holds(int row) const { return row >= first && row < first + block.size(); }
  // A row that is neither edited nor in the block gives an empty string, so callers load it with
  // GetRow first.
  QString StateOf(int row) const {
    if (auto it = written.constFind(row); it != written.constEnd()) return it->state;
    return Holds(row) ? blockStates[row - first] : QString();
  }
};


CKvDoc::CKvDoc() {
  MapCommand(57603, [this] { OnFileSave(); });
  MapCommand(57602, [this] { OnFileClose(); });
  MapCommand(43405, [this] { OnDocProperties(); });
  MapUpdate(57603, [this](CKvCmdUI& ui) { ui.Enable(!IsReadOnly()); });
  // Text is loaded at a table-form view's current row: the view runs the
  // command and says when it can; a window without such a view cannot.
  MapUpdate(43414, [](CKvCmdUI& ui) { ui.Enable(false); });
  // Save As needs the export right. A table-form view writes its own layout
  // (totals, the texts of its print fields); any other window the
  // document's form as it is stored.
  MapCommand(57604, [this] { KvDocSaveAs(this, KvDefaultSheetLayout(this)); });
  MapUpdate(57604, [](CKvCmdUI& ui) { ui.Enable(KvCanExport()); });
  MapUpdate(43405, [this](CKvCmdUI& ui) { ui.Enable(m_define.nTopNum != 0); });
}

CKvDoc::~CKvDoc() = default;

CKvDocTemplate* CKvDoc::GetFormTemplate() const { return dynamic_cast<CKvDocTemplate*>(GetDocTemplate()); }

// The list belongs to the template, so it outlasts a single document. Documents without a
// CKvDocTemplate share one static list.
QStringList& CKvDoc::Params() {
  if (CKvDocTemplate* t = GetFormTemplate()) return t->m_params;
  static QStringList none;
  return none;
}

// Takes an index into m_columns, not a visible position; an index out of range counts as no number
// column.
bool CKvDoc::IsNumberColumn(int defColumn) const {
  return defColumn >= 0 && defColumn < m_columns.size() && m_columns[defColumn].IsNumber();
}

QList<CKvColumn> CKvDoc::GetVisibleColumns() const {
  QList<CKvColumn> out;
  out.reserve(m_columnMap.size());
  for (int d : m_columnMap) out.append(m_columns[d]);
  return out;
}

// Rebuilds the map from visible position to definition index: with the visibility yes, no, yes it
// is {0, 2} and m_nVisibleCols is 2. Existing rows are not resized, so this has to run before rows
// are filled.
void CKvDoc::SetColumns(QList<CKvColumn> columns) {
  NoteRowsChanged();
  m_columns = std::move(columns);
  m_columnMap.clear();
  for (int i = 0; i < m_columns.size(); ++i)
    if (m_columns[i].m_bVisible) m_columnMap.append(i);
  m_nVisibleCols = static_cast<int>(m_columnMap.size());
}

// The argument is ignored; the title comes from the entry's name. Lengths count GBK bytes: 16
// Chinese characters are 32 bytes, so 28 bytes, or 14 characters, stay and three dots follow. A
// cut through a character leaves a lone lead byte, which is removed.
void CKvDoc::SetTitle(const QString&) {
  QString title = m_entry.sName;
  if (kvgbk::Length(title) > kTitleMaxBytes)
    title = RemoveTrailingLeadByte(kvgbk::Left(title, kTitleCutBytes)) + QStringLiteral("...");
  CKvDocumentBase::SetTitle(title);
}

bool CKvDoc::OnOpenDocument(const QString&) { return false; }

bool CKvDoc::CacheReadOnly() {
  m_bReadOnly = IsReadOnly();
  return m_bReadOnly;
}

void CKvDoc::InitDocument() {
  CKvApp* app = GetKvApp();
  m_pDb = app ? app->GetYearDatabase() : nullptr;
  m_define.Bind(m_pDb, m_nModuleId, m_entry.nEntryId);
  m_nExtraCells = 0;
  CKvDatabase* settings = GetSettingsDatabase();
  // The list in the template may still hold the values of an earlier document, so it is emptied
  // when the settings cannot be read.
  if (settings && settings->IsOpen())
    CSysCsRecord().ReadList(kParamGroup, m_nModuleId, m_entry.nEntryId, &Params(), settings);
  else
    Params().clear();
  // Comes last, so that an override finds the database, the definition and the parameters in
  // place.
  OnInitDocument();
}

// The rows go along with the columns, because each row is sized by the number of visible columns.
void CKvDoc::ClearColumnArrays() {
  NoteRowsChanged();
  m_headCells.clear();
  m_tailCells.clear();
  m_headTexts.clear();
  m_tailTexts.clear();
  m_headStates.clear();
  m_tailStates.clear();
  m_columns.clear();
  m_columnMap.clear();
  m_nVisibleCols = 0;  // the count follows the columns
  m_rows.clear();
  m_rowStates.clear();
  // The source and m_sourced are dropped as a pair: code that finds m_rowSource set uses m_sourced
  // without testing it.
  m_rowSource.reset();
  m_sourced.reset();
}

// Builds the columns in two passes. The first sets only visibility and width, so that
// OnDefinitionReady already finds the visible positions; the second reads the descriptors after
// that hook and so picks up what it changed in the definition.
void CKvDoc::BuildColumns() {
  m_define.Bind(m_pDb, m_nModuleId, m_entry.nEntryId);
  ClearColumnArrays();
  m_bFormStored = m_define.LoadListRow() != 0;
  if (m_bFormStored) {
    m_entry.nPerPage = m_define.bPerPage;
    m_define.LoadColumns();
    m_define.LoadHeaderBlocks();
    m_define.LoadHeadNotes();
    ApplyColumnVisibility(&m_define);
  } else {
    InitDefaultFormInfo(&m_define);
    InitDefaultColumns(&m_define);
    InitDefaultNotes(&m_define);
  }
  OnDefinitionLoaded(&m_define);
  // A new form without columns is not stored.
  if (m_define.m_columns.isEmpty()) return;

  ClearColumnArrays();
  QList<CKvColumn> columns;
  for (const CFormFormula& c : m_define.m_columns) {
    CKvColumn col;
    // A type of 100 or more marks a visible column. nFact packs two widths: 8012 is a column width
    // of 80 and an edit width of 12.
    col.m_bVisible = c.nType >= 100;
    col.m_nWidth = c.nFact / 100;
    columns.append(col);
  }
  SetColumns(columns);
  // The default header blocks follow the visible columns, so they are made only after
  // OnDefinitionLoaded has had its chance to change these.
  if (!m_bFormStored) {
    InitDefaultHeaderBlocks(&m_define);
    m_define.StoreForm();
  }
  OnDefinitionReady(&m_define);

  // Both sizes are tested in case OnDefinitionReady changed the number of columns in the
  // definition.
  for (int i = 0; i < m_define.m_columns.size() && i < columns.size(); ++i) {
    const CFormFormula& c = m_define.m_columns[i];
    CKvColumn& col = columns[i];
    QString align;
    c.ParseDescriptor(&col.m_strTitle, &col.m_strType, &align, &col.m_nKind, &col.m_strFormula, &col.m_nScale,
                      &col.m_nSum);
    col.m_nAlign = KvAlignFromText(align);
    col.m_nEditWidth = c.nFact % 100;
    col.m_nDecimals = c.nMore;
    col.m_nMinDecimals = c.nLess;
  }
  // The loop filled a local copy, which reaches the document only through this second call.
  // Expanding the references needs the types and formulas set here, so it comes after.
  SetColumns(columns);
  ExpandFormulaReferences();
  BuildNoteRows(1);
  BuildNoteRows(0);
}

// Each "@" reference copies the whole formula it names, so a chain of columns
// that refer to the ones before doubles the text per column; each column
// range is written out as a sum. A formula that would grow past
// kMaxExpandedFormula is not computed: its cells stay empty.
QString CKvDoc::RangesTooLongWords() {
  return QStringLiteral("栏范围展开后超过%1个字符").arg(kMaxExpandedFormula);
}

// Step i puts the formula of column i into the other columns that name it, so a formula copied
// later already carries the earlier replacements. Columns of type "0" neither give nor take, and a
// column's reference to itself is left alone.
void CKvDoc::ExpandFormulaReferences() {
  const int n = static_cast<int>(m_columns.size());
  QStringList stored;
  for (const CKvColumn& c : m_columns) stored << c.m_strFormula;
  QList<bool> tooLong(n, false);
  for (int i = 0; i < n; ++i) {
    if (m_columns[i].m_strType == QLatin1String("0")) continue;
    const QString ref = QStringLiteral("@") + ZeroPad(i + 1, 2);
    for (int k = 0; k < n; ++k) {
      if (k == i || m_columns[k].m_strType == QLatin1String("0") || tooLong[k]) continue;
      QString& formula = m_columns[k].m_strFormula;
      const qsizetype uses = formula.count(ref);
      if (uses == 0) continue;
      // The size is worked out before replacing, so an oversized text is never built. For
      // "@01+@01", 7 characters, and a formula of 20 characters it is 7 + 2 * (20 - 3) = 41.
      const qsizetype grown = formula.size() + uses * (m_columns[i].m_strFormula.size() - ref.size());
      // Naming a refused column refuses this one too, since it could take over only a partly
      // expanded text.
      if (tooLong[i] || grown > kMaxExpandedFormula) {
        tooLong[k] = true;
        continue;
      }
      formula = ReplaceAll(formula, ref, m_columns[i].m_strFormula);
    }
  }
  QStringList refused;
  for (int k = 0; k < n; ++k) {
    if (!tooLong[k]) continue;
    // The partly expanded text is given up for the stored one, which is also what the message
    // shows.
    m_columns[k].m_strFormula = stored[k];
    refused << QStringLiteral("栏公式：“%1”").arg(stored[k]);
  }
  if (!refused.isEmpty())
    KvMessageBox(refused.join(u'\n') +
                     QStringLiteral("\n引用的栏公式展开后超过%1个字符，这些栏不计算！").arg(kMaxExpandedFormula),
                 QString(), KVMB_OK);
}

// A cell holds an index into m_define.m_notes, not a copy, so the rows must be built again when
// notes are added, removed or moved. Only notes with bIsSystem set get a cell. A row without any
// stays as an empty list, which keeps the row index equal to nRow.
void CKvDoc::BuildNoteRows(int isTail) {
  QList<QList<int>>& cells = isTail ? m_tailCells : m_headCells;
  QList<QStringList>& texts = isTail ? m_tailTexts : m_headTexts;
  QStringList& states = isTail ? m_tailStates : m_headStates;
  cells.clear();
  texts.clear();
  states.clear();
  const int rows = m_define.CountNoteRows(isTail, 1);
  for (int r = 0; r < rows; ++r) {
    QList<int> rowCells;
    for (int f = 0; f < m_define.m_notes.size(); ++f) {
      const CFormHeadNote& note = m_define.m_notes[f];
      if ((note.bIsTail != 0) == (isTail != 0) && note.nRow == r && note.bIsSystem) rowCells.append(f);
    }
    cells.append(rowCells);
    texts.append(QStringList(rowCells.size(), QString()));
    states.append(QString(rowCells.size(), u'0'));
  }
}

int CKvDoc::ApplyColumnVisibility(CFormDefine* pDef) {
  for (int j = 0; j < pDef->m_columns.size(); ++j) {
    CFormFormula& c = pDef->m_columns[j];
    // The last two digits of nType are the column's id, and 100 on top makes it visible. Type 107
    // answered with 0 becomes 7, type 7 answered with 1 becomes 107, and an answer other than 0 or
    // 1 keeps the type. Id 0 is not asked about.
    const int id = c.nType % 100;
    if (id == 0) continue;
    const int v = GetColumnVisibility(pDef, j);
    if (v == 1)
      c.nType = id + 100;
    else if (v == 0)
      c.nType = id;
  }
  return static_cast<int>(pDef->m_columns.size());
}

// Hidden columns get no block and leave no gap: with types 101, 2 and 103 the blocks stand at
// positions 1 and 2.
void CKvDoc::InitDefaultHeaderBlocks(CFormDefine* pDef) {
  if (pDef->m_columns.isEmpty()) return;
  pDef->m_blocks.clear();
  int b = 0;
  for (const CFormFormula& c : pDef->m_columns) {
    if (c.nType < 100) continue;
    ++b;
    CFormTopWord block;
    block.Set(b, 1, b, pDef->nTopNum, c.GetCaption());
    pDef->m_blocks.append(block);
  }
}

void CKvDoc::AddColumnHeaderBlocks(CFormDefine* pDef, const QList<int>& ids) {
  for (int id : ids) {
    // The visible position places the block, and the definition index finds its caption. A hidden
    // column has only the index and is skipped. Blocks already present stay.
    const int p = FindColumnById(id, pDef);
    const int d = FindColumnDefById(id, pDef);
    if (p < 0 || d < 0) continue;
    CFormTopWord block;
    block.Set(p + 1, 1, p + 1, pDef->nTopNum, pDef->m_columns[d].GetCaption());
    pDef->m_blocks.append(block);
  }
}

// Ids are compared by their last two digits, so 3 and 103 name the same column. With types 101, 2
// and 103, id 3 gives position 1 here but index 2 from FindColumnDefById.
int CKvDoc::FindColumnById(int id, CFormDefine* pDef) {
  const CFormDefine* def = pDef ? pDef : &m_define;
  int visible = 0;
  for (const CFormFormula& c : def->m_columns) {
    if (c.nType < 100) continue;
    if (c.nType % 100 == id % 100) return visible;
    ++visible;
  }
  return -1;
}

int CKvDoc::FindColumnDefById(int id, CFormDefine* pDef) {
  const CFormDefine* def = pDef ? pDef : &m_define;
  for (int i = 0; i < def->m_columns.size(); ++i)
    if (def->m_columns[i].nType % 100 == id % 100) return i;
  return -1;
}

// Head rows are searched before tail rows and the first match wins. Each output pointer may be
// null, and none is written when nothing matches.
bool CKvDoc::FindPrintFieldCell(const QString& prompt, int* pCell, int* pRow, int* pTail) {
  for (int side = 0; side < 2; ++side) {
    const QList<QList<int>>& cells = side ? m_tailCells : m_headCells;
    for (int r = 0; r < cells.size(); ++r)
      for (int c = 0; c < cells[r].size(); ++c) {
        const int f = cells[r][c];
        if (f >= 0 && f < m_define.m_notes.size() && m_define.m_notes[f].sNote == prompt) {
          if (pCell) *pCell = c;
          if (pRow) *pRow = r;
          if (pTail) *pTail = side;
          return true;
        }
      }
  }
  return false;
}

// The extra cells follow the visible ones and have no state: 5 visible columns and 2 extra cells
// make 7 cells but 5 state characters.
int CKvDoc::MakeEmptyRow(QStringList& row, QString& state) {
  row = QStringList(m_nVisibleCols + m_nExtraCells, QString());
  state = QString(m_nVisibleCols, u'0');
  return m_nVisibleCols;
}

void CKvDoc::AddEmptyRow() {
  MaterializeRows();
  NoteRowsChanged();
  QStringList row;
  QString state;
  MakeEmptyRow(row, state);
  m_rows.append(row);
  m_rowStates.append(state);
}

void CKvDoc::AppendRows(int n) {
  MaterializeRows();
  NoteRowsChanged();
  if (n > 0) {
    for (int i = 0; i < n; ++i) AddEmptyRow();
    return;
  }
  // Asking for more rows than there are removes them all. The document then gets one empty row
  // back, as it does for a count of 0 when it has none.
  const int remove = std::min<int>(-n, static_cast<int>(m_rows.size()));
  for (int i = 0; i < remove; ++i) {
    m_rows.removeLast();
    m_rowStates.removeLast();
  }
  if (m_rows.isEmpty()) AddEmptyRow();
}

// Moves the rows at..after by n places over their neighbours. Moving down by 2 with at = 2 and
// after = 4 removes rows 5 and 6 and puts empty rows at 2 and 3, so the moved rows end at 4..6 and
// the row count is unchanged.
void CKvDoc::InsertRows(int at, int after, int n) {
  MaterializeRows();
  NoteRowsChanged();
  auto insertEmpty = [this](int index, int count) {
    for (int i = 0; i < count; ++i) {
      QStringList row;
      QString state;
      MakeEmptyRow(row, state);
      m_rows.insert(index, row);
      m_rowStates.insert(index, state);
    }
  };
  auto removeAt = [this](int index, int count) {
    // The index stays put because the following rows close up after each removal; the loop stops
    // early when the rows run out.
    for (int i = 0; i < count && index >= 0 && index < m_rows.size(); ++i) {
      m_rows.removeAt(index);
      m_rowStates.removeAt(index);
    }
  };
  if (n > 0) {
    removeAt(after + 1, n);
    insertEmpty(at, n);
  } else {
    const int m = -n;
    // Moving up by 2 with at = 4 and after = 6 first puts empty rows at 7 and 8, then removes rows
    // 2 and 3, so the moved rows end at 2..4. As above, the change further down is made first,
    // which keeps `at` pointing at the same row.
    insertEmpty(after + 1, m);
    removeAt(at - m, m);
  }
}

void CKvDoc::GetCellText(int row, int column, const QString& area, QString& text, QString& type, int& editWidth,
                         int& decimals) {
  if (area == QLatin1String("TEXT")) {
    text = GetRow(row).value(column);
    const CKvColumn& c = GetVisibleColumn(column);
    type = c.m_strType;
    editWidth = c.m_nEditWidth;
    decimals = c.m_nDecimals;
    return;
  }
  // An area other than "TEXT" and "HEAD" is read as the tail.
  const bool head = area == QLatin1String("HEAD");
  text = (head ? m_headTexts : m_tailTexts)[row][column];
  const CFormHeadNote& field = m_define.m_notes[(head ? m_headCells : m_tailCells)[row][column]];
  editWidth = field.nColPecent / 100;
  decimals = 0;
  type = QStringLiteral("STRING");
}

void CKvDoc::SetCellText(int row, int column, const QString& area, const QString& text) {
  if (area == QLatin1String("TEXT") && m_rowSource) {
    // This has to be a copy, because the insert below may move the storage GetRow refers to.
    // GetRow also loads the block from which StateOf takes the row's state.
    QStringList cells = GetRow(row);
    cells[column] = text;
    m_sourced->written.insert(row, {cells, m_sourced->StateOf(row)});
    NoteRowsChanged();
  } else if (area == QLatin1String("TEXT")) {
    m_rows[row][column] = text;
    NoteRowsChanged();
  } else if (area == QLatin1String("HEAD"))
    m_headTexts[row][column] = text;
  else
    m_tailTexts[row][column] = text;
}

// Picks the widest column of the first unbroken run of fixed text columns, the leftmost of equals.
// Widths 60 and 120, then a number column, then a text column of 200 give position 1. Without a
// fixed text column the result is -1.
int CKvDoc::GetTotalLabelColumn() {
  int candidate = -1;
  for (int p = 0; p < m_nVisibleCols; ++p) {
    const CKvColumn& c = GetVisibleColumn(p);
    if (c.IsNumber() || c.m_nKind != CKvColumn::kFixed) {
      if (candidate >= 0) break;
      continue;
    }
    if (candidate < 0 || c.m_nWidth > GetVisibleColumn(candidate).m_nWidth) candidate = p;
  }
  return candidate;
}

// ---- Column formulas ------------------------------------------------------------------

std::optional<QString> CKvDoc::ExpandColumnRanges(QString formula, int columns, bool* pOutside) {
  if (pOutside) *pOutside = false;
  // Each round writes out one colon as a sum: with 5 columns "#c2:4*2" becomes "(#c2+#c3+#c4)*2".
  // A colon without a "#c" name before it, or with nothing after it, ends the loop and stays in
  // the text.
  while (formula.contains(u':')) {
    const qsizetype colon = formula.indexOf(u':');
    QString left = formula.left(colon);
    const QString right = formula.mid(colon + 1);
    const qsizetype hash = left.lastIndexOf(u'#');
    if (hash < 0 || left.lastIndexOf(u'c') != hash + 1 || kvgbk::Length(left) < 3 || right.isEmpty()) break;
    const qint64 a = kvnum::ScanIntInRange(QStringView(left).mid(hash + 2));
    left = left.left(hash) + QStringLiteral("(#c");
    int digits = 0;
    const qint64 z = kvnum::ScanIntInRange(right, &digits);
    // Only the document's columns are written out. A range reaching past
    // them keeps the first name before them and its last name, which name
    // no column, so it fails as the whole range would.
    const bool outside = a < z && (a < 1 || z > columns);
    if (outside && pOutside) *pOutside = true;
    for (qint64 k = a; k < z && k <= columns; ++k) {
      left += QStringLiteral("%1+#c").arg(k);
      // Goes from a start below 1 straight to column 1, so that "#c0:2" becomes "(#c0+#c1+#c2)"
      // and a far negative start costs one round.
      if (k < 1) k = 0;
      if (left.size() > kMaxExpandedFormula) return std::nullopt;
    }
    formula = left + right.left(digits) + u')' + right.mid(digits);
    if (formula.size() > kMaxExpandedFormula) return std::nullopt;
  }
  return formula;
}

namespace {

// An unpaired quote: a formula that fails whatever the row holds.
const QString kFailingFormula = QStringLiteral("\"");

// The formula a cell's value is read as when a column formula refers to it:
// a number as its text without separators, a text in double quotes. A cell
// is never read as a formula of its own: a numeric cell that is no number
// is given as a text, which fails as a number would fail, and a text that
// holds a double quote (it cannot be written as a text of the formula
// language) as an unpaired quote, which fails too.
QString CellExpression(const QString& cell, bool number) {
  if (number) {
    const QString plain = ReplaceAll(cell, QStringLiteral(","), QString()).trimmed();
    // "1,234.5" is passed on as 1234.5, and an empty cell as an empty expression rather than as a
    // quoted text.
    if (plain.isEmpty() || IsNumberText(plain)) return plain;
  }
  if (cell.contains(u'"')) return kFailingFormula;
  return u'"' + cell + u'"';
}

}  // namespace

bool CKvDoc::StripColumnFormula(CCaculate* pCalc, QString& formula, int* pPass) {
  // The comments are removed in place before the pass number is read; *pPass is set only on
  // success.
  if (!CCaculate::StripLineComments(formula) || !pCalc->StripBlockComments(formula, false) ||
      !pCalc->StripBlockComments(formula, true))
    return false;
  *pPass = CCaculate::ReadPassNumber(formula);
  return true;
}

// Fills `columns` and `formulas` as parallel lists and gives the calculator one variable per
// visible column. False means that nothing is to be computed: no computed column, no rows, or a
// formula whose comments cannot be stripped, which stops all the columns.
bool CKvDoc::PrepareFormulas(CCaculateChild* pCalc, QList<int>& columns, QStringList& formulas) {
  QList<int> passes;
  QStringList tooLong;
  for (int p = 0; p < m_nVisibleCols; ++p) {
    const CKvColumn& c = GetVisibleColumn(p);
    if (c.m_nKind != CKvColumn::kComputed) continue;
    columns.append(p);
    formulas.append(c.m_strFormula);
  }
  if (columns.isEmpty() || GetRowCount() == 0) return false;
  for (QString& f : formulas) {
    int pass = 0;
    if (!StripColumnFormula(pCalc, f, &pass)) {
      KvMessageBox(QStringLiteral("栏公式：“") + f + QStringLiteral("”出错！"), QString(), KVMB_OK);
      return false;
    }
    passes.append(pass);
    const std::optional<QString> expanded = ExpandColumnRanges(f, m_nVisibleCols);
    if (!expanded) tooLong << QStringLiteral("栏公式：“%1”").arg(f);
    // A formula that grew too long is swapped for one that fails, so its cells come out empty
    // while the other columns are still computed.
    f = expanded.value_or(kFailingFormula);
  }
  if (!tooLong.isEmpty())
    KvMessageBox(tooLong.join(u'\n') +
                     u'\n' + RangesTooLongWords() + QStringLiteral("，这些栏不计算！"),
                 QString(), KVMB_OK);
  // Lower passes first. Entries of one pass keep no particular order among
  // themselves: this exchange sort is what decides it, so it stays as it is.
  for (int j = 0; j < passes.size(); ++j)
    for (int m = j + 1; m < passes.size(); ++m)
      if (passes[m] < passes[j]) {
        // The three lists change places together, since one index links them. With passes 2, 2, 1
        // for columns A, B, C the result is C, B, A: the two of pass 2 have changed their order.
        passes.swapItemsAt(j, m);
        columns.swapItemsAt(j, m);
        formulas.swapItemsAt(j, m);
      }
  // Variable p is the cell of visible position p: CalcRowFormulas relies on it.
  pCalc->m_varTable.RemoveAll();
  for (int p = 0; p < m_nVisibleCols; ++p)
    pCalc->m_varTable.Add(CKvFormulaVar(QStringLiteral("#c%1").arg(p + 1), QString(),
                                        IsNumberColumn(m_columnMap[p]) ? CCaculate::TYPE_NUMBER : CCaculate::TYPE_TEXT,
                                        QString()));
  pCalc->m_pQueryDb = m_pDb;
  pCalc->Prepare();
  pCalc->m_bComments = true;
  pCalc->m_bPassFilter = true;
  pCalc->m_nPass = 0;
  return true;
}

// All variables are loaded from the row first, and each result goes back into its variable at
// once. With 5 in the first cell, "#c1*2" in the second gives 10 and "#c2+1" in the third then
// gives 11. Run the other way round, the third would read the old second cell, so the order set by
// PrepareFormulas matters.
void CKvDoc::CalcRowFormulas(CCaculateChild* pCalc, const QList<int>& columns, const QStringList& formulas,
                             QStringList& row) {
  CKvVarTable& vars = pCalc->m_varTable;
  const int count = std::min(m_nVisibleCols, vars.GetCount());
  auto setVariable = [&](int p) {
    if (p >= count) return;
    CKvFormulaVar v = vars.GetAt(p);
    v.m_strExpression = CellExpression(row.value(p), v.m_nType == CCaculate::TYPE_NUMBER);
    vars.SetAt(p, v);
  };
  for (int p = 0; p < count; ++p) setVariable(p);
  for (int i = 0; i < columns.size() && i < formulas.size(); ++i) {
    const int p = columns[i];
    QString text = row.value(p);
    if (!formulas[i].isEmpty()) {
      int type = 0;
      // A failed formula empties its cell, whereas an empty formula leaves the cell as it was.
      if (!pCalc->Calculate(text, type, formulas[i])) text.clear();
    }
    if (p >= 0 && p < row.size()) row[p] = text;
    setVariable(p);
  }
}

// Loaded rows are computed on the spot. With a source only the formulas are prepared, and the
// block is dropped so that its rows are fetched again with results. Rows in `written` keep their
// cells.
void CKvDoc::CalcFormulaColumns() {
  if (m_rowSource) {
    // Computed as each row is fetched.
    m_sourced->Forget();
    m_sourced->formulas = PrepareFormulas(&m_sourced->calc, m_sourced->columns, m_sourced->prepared);
    NoteRowsChanged();
    return;
  }
  CKvColumnCalc calc;
  QList<int> columns;
  QStringList formulas;
  if (!PrepareFormulas(&calc, columns, formulas)) return;
  NoteRowsChanged();
  for (QStringList& row : m_rows) CalcRowFormulas(&calc, columns, formulas, row);
}

// Loaded rows are multiplied again at each call. With a source a flag is set instead, and the
// factor is applied once to each fetched row.
int CKvDoc::ScaleNumberColumns() {
  if (m_rowSource) {
    // Scaled as each row is fetched.
    m_sourced->Forget();
    m_sourced->scale = true;
    NoteRowsChanged();
    return m_nVisibleCols;
  }
  if (m_rows.isEmpty()) return 0;
  NoteRowsChanged();
  for (QStringList& row : m_rows) ScaleRowNumbers(row);
  return m_nVisibleCols;
}

void CKvDoc::ScaleRowNumbers(QStringList& row) {
  for (int p = 0; p < m_nVisibleCols && p < row.size(); ++p) {
    const CKvColumn& c = GetVisibleColumn(p);
    if (!c.IsNumber()) continue;
    // A scale of -2 gives the factor 0.01, so "1,250" is read as 1250 and becomes 12.5 before it
    // is formatted with the column's decimals. Separators are taken out before reading and after
    // formatting.
    const double factor = std::pow(10.0, c.m_nScale);
    const QString plain = ReplaceAll(row[p], QStringLiteral(","), QString()).trimmed();
    const double value = TextToDouble(plain) * factor;
    row[p] = ReplaceAll(FormatNumber(value, 0, 0, c.m_nDecimals, false), QStringLiteral(","), QString());
  }
}

// ---- Rows fetched on demand -------------------------------------------------------------

int CKvDoc::GetRowCount() const {
  return m_rowSource ? m_rowSource->RowCount() : static_cast<int>(m_rows.size());
}

// Looks in the edited rows, then in the block, and only then fetches. With a source the reference
// can go stale at the next fetch or edit, so a caller that needs the row longer must copy it.
const QStringList& CKvDoc::GetRow(int row) {
  if (!m_rowSource) return m_rows.at(row);
  SourcedRows& s = *m_sourced;
  if (auto it = s.written.constFind(row); it != s.written.constEnd()) return it->cells;
  if (!s.Holds(row)) {
    s.Forget();
    // Blocks start at multiples of 256: row 600 fetches from 512 up to 767, or to the last row if
    // that comes sooner.
    const int first = row - row % SourcedRows::kBlock;
    const int last = std::min(first + SourcedRows::kBlock, m_rowSource->RowCount());
    QStringList cells;
    QString state;
    MakeEmptyRow(cells, state);
    // The rows get their full size before the fetch, so the source finds a place for each visible
    // and extra cell.
    QList<QStringList> block(last - first, cells);
    QStringList states(last - first, state);
    m_rowSource->FetchRows(first, block, states);
    for (QStringList& row : block) {
      // Formulas run before scaling, so they read the numbers as the source gave them.
      if (s.formulas) CalcRowFormulas(&s.calc, s.columns, s.prepared, row);
      if (s.scale) ScaleRowNumbers(row);
    }
    // The block is stored only when complete. An exception during the fetch leaves it empty after
    // Forget, and the next call tries again.
    s.first = first;
    s.block = std::move(block);
    s.blockStates = std::move(states);
  }
  return s.block.at(row - s.first);
}

void CKvDoc::SetRowSource(std::unique_ptr<CKvRowSource> source) {
  NoteRowsChanged();
  m_rows.clear();
  m_rowStates.clear();
  m_sourced.reset();
  m_rowSource.reset();
  // A null or empty source leaves the document with plain, empty m_rows.
  if (!source || source->RowCount() <= 0) return;
  m_rowSource = std::move(source);
  m_sourced = std::make_unique<SourcedRows>();
}

// Gives totals without reading the rows, and false when the cells may differ from what the source
// adds up: after an edit, or for a column that is not fixed. The sums are added to `sums` only
// after each column has passed, so a refusal changes nothing there.
bool CKvDoc::SumColumnsFromSource(const QList<int>& columns, QList<double>& sums) {
  if (!m_rowSource || !m_sourced->written.isEmpty()) return false;
  QList<double> found;
  for (int p : columns) {
    if (p < 0 || p >= m_nVisibleCols || p >= sums.size()) return false;
    const CKvColumn& c = GetVisibleColumn(p);
    double sum = 0;
    int decimals = 0;
    if (c.m_nKind != CKvColumn::kFixed || !m_rowSource->ColumnSum(p, &sum, &decimals)) return false;
    // Scaling rewrites the cells: only a rewrite that keeps their values.
    if (m_sourced->scale && (c.m_nScale != 0 || c.m_nDecimals < decimals)) return false;
    found.append(sum);
  }
  for (int i = 0; i < columns.size(); ++i) sums[columns[i]] += found[i];
  return true;
}

// Turns fetched rows into loaded ones, with edits, formula results and scaling included, because
// they are read through GetRow. The source is let go only after the last row is read, so a fetch
// that throws leaves the document as it was.
void CKvDoc::MaterializeRows() {
  if (!m_rowSource) return;
  const int n = m_rowSource->RowCount();
  QList<QStringList> rows;
  QStringList states;
  rows.reserve(n);
  states.reserve(n);
  for (int i = 0; i < n; ++i) {
    // GetRow has to come before StateOf, as it brings in the block that holds the state.
    rows.append(GetRow(i));
    states.append(m_sourced->StateOf(i));
  }
  m_rowSource.reset();
  m_sourced.reset();
  m_rows = std::move(rows);
  m_rowStates = std::move(states);
}

// ---- Saving and closing ---------------------------------------------------------------

bool CKvDoc::SaveModified() {
  if (CacheReadOnly()) return true;
  QString prompt;
  if (!GetSavePrompt(prompt)) return true;
  if (prompt.isEmpty()) prompt = QStringLiteral("当前文档已发生了变化，存盘吗？");
  const int answer = KvMessageBox(prompt, QString(), KVMB_YESNOCANCEL | KVMB_ICONQUESTION);
  if (answer == KVID_CANCEL) return false;
  if (answer == KVID_YES) return DoFileSave();
  return true;
}

bool CKvDoc::DoFileSave() {
  bool saved = false;
  try {
    saved = SaveDocument(0);
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception());
    return false;
  }
  if (!saved) return false;
  // The modified flag is cleared only after a successful save, so a refusal or a database error
  // leaves it as it was.
  SetModifiedFlag(false);
  return true;
}

void CKvDoc::OnFileClose() {
  if (SaveModified()) OnCloseDocument();
}

void CKvDoc::OnDocProperties() { KvRunFormPropertySheet(this, QStringLiteral("文档属性")); }

void CKvDoc::WriteParams() {
  CKvDatabase* settings = GetSettingsDatabase();
  if (!settings || !settings->IsOpen()) return;
  try {
    // Deleting the old list and writing the new one share a transaction that is committed only
    // after both.
    CKvTransaction trans(settings);
    CSysCsRecord rec;
    rec.DeleteList(kParamGroup, m_nModuleId, m_entry.nEntryId, settings);
    rec.WriteList(kParamGroup, m_nModuleId, m_entry.nEntryId, Params(), settings);
    trans.Commit();
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception());
  }
}

void CKvDoc::RefreshTemplateList() {
  CKvApp* app = GetKvApp();
  auto* type = app ? dynamic_cast<CFormDataType*>(app->FindDataType(m_nDataTypeId)) : nullptr;
  CKvTemplateList* list = type ? type->GetTemplateList() : nullptr;
  if (!list) return;
  // Brings the window's selection into the list's logic, which is what the next lines read.
  list->PullSelection();
  const int selected = list->Logic()->GetFirstSelected();
  CKvDocTemplate* t = selected >= 0 ? list->Logic()->GetItemTemplate(selected) : nullptr;
  const CFormEntry* e = selected >= 0 ? list->Logic()->GetItemEntry(selected) : nullptr;
  // The ids are copied before Refill rebuilds the items; afterwards the pointers are only tested
  // for null, and the entry is found again by its ids.
  const int module = t ? t->m_nModuleId : -1;
  const int entry = e ? e->nEntryId : -1;
  list->Refill();
  if (t && e) {
    const int item = list->Logic()->FindItem(module, entry);
    if (item >= 0) {
      list->Logic()->SetSelection({item});
      list->Logic()->SetFocusItem(item);
      list->PushSelection();
    }
  }
}

void CKvDoc::OnCloseDocument() {
  WriteParams();
  // A database error here is shown and then passed over, so the document still closes.
  try {
    RefreshTemplateList();
  } catch (const CKvDbException&) {
    KvShowException(QString(), std::current_exception());
  }
  CKvDocumentBase::OnCloseDocument();
  KvRestoreMainFrameAfterDocuments();
}

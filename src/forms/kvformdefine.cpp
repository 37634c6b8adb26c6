/*
 * Loads, stores and selects table-form definitions, each identified by nFlag and nForm and spread
 * over a list row, columns, header blocks and head notes. Bind sets the database and the key that
 * the load and save methods use. Loading replaces the lists in memory and brings layout numbers
 * into range; saving deletes the key's rows and inserts the lists again inside a transaction.
 * CFormFormula packs a column's properties into one slash-separated text and takes them apart
 * again. SelectOpenForm settles which form of a flag is open, creating form 0 when the flag has
 * none.
 */
#include "forms/kvformdefine.h"

#include <algorithm>

#include "app/kvformrows.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "ui/kvprintformat.h"
#include "util/kvnumtext.h"
#include "util/numbertext.h"

namespace {

// First character of the stored title when bPerPage is set; the flag has no column of its own in
// KvFormList.
constexpr QChar kPerPageMark = u'\t';

bool IsNumberType(const QString& type) { return type.startsWith(QLatin1String("NUMBER")); }

// A stored layout number as the layout can use it (kFormLayoutMax).
int LayoutNumber(qint64 stored, qint64 most = kFormLayoutMax) { return int(std::clamp<qint64>(stored, 0, most)); }

// A stored column width (display or edit) as the column editor takes it.
int ColumnWidth(qint64 stored) { return int(std::clamp<qint64>(stored, 1, kFormColumnWidthMax)); }

}  // namespace

// ---- CFormFormula ---------------------------------------------------------------

void CFormFormula::Set(int type, int fact, int less, int more, const QString& descriptor) {
  nType = type;
  nFact = fact;
  nLess = less;
  nMore = more;
  sFormula = descriptor;
}

// Cuts sFormula at its slashes into name, type, alignment, sum and kind, scale, and formula. For
// "Amount/NUMBER/RIGHT/12/2/A/B" the results are sum 1, kind 2, scale 2 and formula "A/B". Pieces
// that are missing keep the defaults set here. A caller passes null for the values it does not
// want.
void CFormFormula::ParseDescriptor(QString* pName, QString* pType, QString* pAlign, int* pKind,
                                   QString* pFormula, int* pScale, int* pSum) const {
  QString name;
  QString type = QStringLiteral("MDBSTRING");
  QString align = QStringLiteral("LEFT");
  int kind = 0;
  QString formula;
  int scale = 0;
  int sum = 1;

  QString rest = sFormula;
  for (int i = 1; i <= 6 && !rest.isEmpty(); ++i) {
    QString piece;
    const qsizetype slash = rest.indexOf(u'/');
    // The sixth piece takes all that is left, so a formula may itself contain slashes as division
    // signs.
    if (i == 6 || slash < 0) {
      piece = rest;
      rest.clear();
    } else {
      piece = rest.left(slash);
      rest = rest.mid(slash + 1);
    }
    // An empty piece counts as a position but keeps its default: "Amount//RIGHT" leaves the type
    // at MDBSTRING.
    if (piece.isEmpty()) continue;
    switch (i) {
      case 1: name = piece; break;
      case 2: type = piece; break;
      case 3: align = piece; break;
      case 4:
        // Two characters are the sum digit and the kind digit. Any other length gives only the
        // kind, from its last character, and the sum stays 1: "2" reads as kind 2, sum 1.
        if (piece.size() == 2) {
          sum = TextToInt(piece.left(1), 0);
          kind = TextToInt(piece.right(1), 0);
        } else {
          kind = TextToInt(piece.right(1), 0);
        }
        break;
      case 5: scale = TextToInt(piece, 0); break;
      case 6: formula = piece; break;
    }
  }
  // Clears the default sum of 1 too, so a column that is not a number never reports a sum.
  if (!IsNumberType(type)) sum = 0;

  if (pName) *pName = name;
  if (pType) *pType = type;
  if (pAlign) *pAlign = align;
  if (pKind) *pKind = kind;
  if (pFormula) *pFormula = formula;
  if (pScale) *pScale = scale;
  if (pSum) *pSum = sum;
}

// The counterpart of ParseDescriptor. The name, type and alignment must hold no slash, or the
// later pieces shift. The sum must be a single digit, since the reader splits the fourth piece
// only when it is two characters long. A kind outside 0 to 2 is stored as 0.
void CFormFormula::BuildDescriptor(const QString& name, const QString& type, const QString& align,
                                   int kind, const QString& formula, int scale, int sum) {
  const QString t = type.isEmpty() ? QStringLiteral("STRING") : type;
  const QString a = align.isEmpty() ? QStringLiteral("LEFT") : align;
  if (kind < 0 || kind > 2) kind = 0;
  if (!IsNumberType(t)) sum = 0;
  // One arg call with all the texts fills the places in a single pass, so a "%1" typed in a name
  // or formula is not replaced in turn.
  sFormula = QStringLiteral("%1/%2/%3/%4%5/%6/%7")
                 .arg(name, t, a, QString::number(sum), QString::number(kind),
                      QString::number(scale), formula);
  // Integer division clears the last two digits of the type for a column with a kind: 1203 becomes
  // 1200. Kind 0 leaves nType as it is.
  if (kind != 0) nType = nType / 100 * 100;
}

QString CFormFormula::GetCaption() const {
  const qsizetype slash = sFormula.indexOf(u'/');
  return slash < 0 ? sFormula : sFormula.left(slash);
}

void CFormTopWord::Set(int col1, int row1, int col2, int row2, const QString& words) {
  nCol1 = col1;
  nRow1 = row1;
  nCol2 = col2;
  nRow2 = row2;
  sWords = words;
}

void CFormHeadNote::Set(int isTail, int row, int colPercent, int isUse, int isSystem,
                        const QString& note, const QString& words) {
  bIsTail = isTail;
  nRow = row;
  nColPecent = colPercent;
  bIsUse = isUse;
  bIsSystem = isSystem;
  sNote = note;
  sWords = words;
}

// ---- CFormDefine ----------------------------------------------------------------

bool CFormDefine::operator==(const CFormDefine& o) const {
  // The database pointer is left out: definitions bound to different files are equal when key and
  // content agree. The list row, columns, blocks and notes all count.
  return nFlag == o.nFlag && nForm == o.nForm && sTitle == o.sTitle && nOpen == o.nOpen &&
         nTopNum == o.nTopNum && bPerPage == o.bPerPage && m_columns == o.m_columns &&
         m_blocks == o.m_blocks && m_notes == o.m_notes;
}

void CFormDefine::Bind(CKvDatabase* pDb, int flag, int form) {
  m_pDb = pDb;
  nFlag = flag;
  nForm = form;
}

QString CFormDefine::GetStoredTitle() const {
  return bPerPage ? QString(kPerPageMark) + sTitle : sTitle;
}

// Takes off one tab only, the one GetStoredTitle puts in front. A title that itself starts with a
// tab would therefore read back as bPerPage set.
void CFormDefine::SetStoredTitle(const QString& stored) {
  bPerPage = stored.startsWith(kPerPageMark) ? 1 : 0;
  sTitle = bPerPage ? stored.mid(1) : stored;
}

// The fields are reset before the query, so a key without a row returns 0 with an empty title and
// zeros instead of the values of the form loaded before.
int CFormDefine::LoadListRow() {
  sTitle.clear();
  bPerPage = 0;
  nOpen = 0;
  nTopNum = 0;
  KV_Dbset rs(2, 0, 1, m_pDb);
  // The trimmed column has no name of its own in the query. The names used here are Expr plus 1000
  // plus its position in the select list, counted from 0, so moving a column in a SELECT means
  // changing the name as well.
  rs.m_sTextNames[0] = QStringLiteral("Expr1000");
  rs.m_sLongNames[0] = QStringLiteral("nOpen");
  rs.m_sLongNames[1] = QStringLiteral("nTopNum");
  rs.Open(QStringLiteral("SELECT Trim(sFna),nOpen,nTopNum FROM KvFormList WHERE nFlag=? AND nForm=?"),
          {nFlag, nForm});
  if (rs.IsEOF()) return 0;
  SetStoredTitle(rs.m_sValues[0]);
  nOpen = static_cast<int>(rs.m_lValues[0]);
  nTopNum = LayoutNumber(rs.m_lValues[1]);
  return 1;
}

int CFormDefine::LoadColumns() {
  m_columns.clear();
  KV_Dbset rs(4, 0, 1, m_pDb);
  rs.m_sLongNames = {QStringLiteral("nType"), QStringLiteral("nFact"), QStringLiteral("nLess"),
                     QStringLiteral("nMore")};
  rs.m_sTextNames[0] = QStringLiteral("Expr1004");
  rs.Open(QStringLiteral("SELECT nType,nFact,nLess,nMore,Trim(sFormula) FROM KvFormFormula "
                         "WHERE nFlag=? AND nForm=? ORDER BY nCol"),
          {nFlag, nForm});
  for (; !rs.IsEOF(); rs.MoveNext()) {
    // Widths and decimals within what the column editor takes, each width of
    // the width word by itself; never the low 32 bits of a larger number. A
    // width of 0 (a negative word, one below 100, text or nothing) would lay
    // the column out as nothing at all: the editor's least, 1, stands for it.
    // The most decimals are never fewer than the fewest, as the editor raises
    // them.
    const qint64 fact = rs.m_lValues[1];
    // Each half is raised to at least 1 by itself: a stored -250 splits into -2 and -50 and
    // becomes 1 and 1, put together again as 101. The remainder stays below 100, so the edit width
    // cannot spill into the display width.
    const int display = ColumnWidth(fact / 100);
    const int edit = ColumnWidth(fact % 100);
    const int less = LayoutNumber(rs.m_lValues[2], kFormDecimalsMax);
    const int more = std::max(less, LayoutNumber(rs.m_lValues[3], kFormDecimalsMax));
    CFormFormula f;
    f.Set(kvnum::SaturatedInt(rs.m_lValues[0]), display * 100 + edit, less, more, rs.m_sValues[0]);
    m_columns.append(f);
  }
  return static_cast<int>(m_columns.size());
}

int CFormDefine::LoadHeaderBlocks() {
  m_blocks.clear();
  KV_Dbset rs(4, 0, 1, m_pDb);
  rs.m_sLongNames = {QStringLiteral("nCol1"), QStringLiteral("nRow1"), QStringLiteral("nCol2"),
                     QStringLiteral("nRow2")};
  rs.m_sTextNames[0] = QStringLiteral("Expr1004");
  rs.Open(QStringLiteral("SELECT nCol1,nRow1,nCol2,nRow2,Trim(sWords) FROM KvFormTopWord "
                         "WHERE nFlag=? AND nForm=? ORDER BY nCol1,nRow1"),
          {nFlag, nForm});
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CFormTopWord b;
    b.Set(LayoutNumber(rs.m_lValues[0]), LayoutNumber(rs.m_lValues[1]), LayoutNumber(rs.m_lValues[2]),
          LayoutNumber(rs.m_lValues[3]), rs.m_sValues[0]);
    m_blocks.append(b);
  }
  return static_cast<int>(m_blocks.size());
}

// Adding 100 before taking two digits pads the position: 5 gives "05" and 1250 gives "50", so
// sorting them as text matches their order as numbers.
int CFormDefine::LoadHeadNotes() {
  m_notes.clear();
  KV_Dbset rs(5, 0, 2, m_pDb);
  rs.m_sLongNames = {QStringLiteral("bIsTail"), QStringLiteral("nRow"), QStringLiteral("nColPecent"),
                     QStringLiteral("bIsUse"), QStringLiteral("bIsSystem")};
  rs.m_sTextNames = {QStringLiteral("Expr1005"), QStringLiteral("Expr1006")};
  // Head fields first, row by row, left to right by the position per cent
  // (the two last digits), whatever the edit length.
  rs.Open(QStringLiteral("SELECT bIsTail,nRow,nColPecent,bIsUse,bIsSystem,Trim(sNote),Trim(sWords) "
                         "FROM KvFormHeadNote WHERE nFlag=? AND nForm=? "
                         "ORDER BY bIsTail,nRow,Right(100+nColPecent,2)"),
          {nFlag, nForm});
  for (; !rs.IsEOF(); rs.MoveNext()) {
    CFormHeadNote n;
    // The flags are reduced to 0 or 1 whatever nonzero value is stored, so that operator== does
    // not see a difference between two ways of storing true. The upper limit on nColPecent keeps
    // the edit length, the part above the last two digits, below kFormLayoutMax.
    n.Set(rs.m_lValues[0] != 0, LayoutNumber(rs.m_lValues[1]), LayoutNumber(rs.m_lValues[2], kFormLayoutMax * 100 - 1),
          rs.m_lValues[3] != 0, rs.m_lValues[4] != 0, rs.m_sValues[0], rs.m_sValues[1]);
    m_notes.append(n);
  }
  return static_cast<int>(m_notes.size());
}

// Only a missing list row makes this fail, and then the columns, blocks and notes keep their
// earlier content. A form without any columns still loads.
bool CFormDefine::LoadForm() {
  if (!LoadListRow()) return false;
  LoadColumns();
  LoadHeaderBlocks();
  LoadHeadNotes();
  return true;
}

// Inserts without looking for an existing row; StoreForm deletes the old one first.
void CFormDefine::InsertListRow() {
  m_pDb->Execute(QStringLiteral("Insert Into KvFormList(nFlag,nForm,sFna,nOpen,nTopNum) Values(?,?,?,?,?)"),
                 {nFlag, nForm, GetStoredTitle(), nOpen, nTopNum}, dbFailOnError);
}

// The delete and the inserts share one transaction, with the commit after the last insert, so a
// failure midway does not commit a form with part of its columns.
void CFormDefine::SaveColumns() {
  CKvTransaction trans(m_pDb);
  m_pDb->Execute(QStringLiteral("Delete From KvFormFormula WHERE nFlag=? AND nForm=?"), {nFlag, nForm},
                 dbFailOnError);
  // The list index becomes nCol, so the stored numbers run from 0 without gaps, and moving or
  // removing a column in m_columns is enough to renumber it.
  for (int i = 0; i < m_columns.size(); ++i) {
    const CFormFormula& c = m_columns[i];
    m_pDb->Execute(QStringLiteral("Insert Into KvFormFormula(nFlag,nForm,nCol,nType,nFact,nLess,nMore,"
                                  "sFormula) Values(?,?,?,?,?,?,?,?)"),
                   {nFlag, nForm, i, c.nType, c.nFact, c.nLess, c.nMore, c.sFormula}, dbFailOnError);
  }
  trans.Commit();
}

void CFormDefine::SaveHeaderBlocks() {
  CKvTransaction trans(m_pDb);
  m_pDb->Execute(QStringLiteral("Delete From KvFormTopWord WHERE nFlag=? AND nForm=?"), {nFlag, nForm},
                 dbFailOnError);
  // The order of the list is not stored. LoadHeaderBlocks returns the blocks sorted by nCol1 and
  // nRow1, so a reloaded definition can differ from the saved one in operator== by order alone.
  for (const CFormTopWord& b : m_blocks)
    m_pDb->Execute(QStringLiteral("Insert Into KvFormTopWord(nFlag,nForm,nCol1,nRow1,nCol2,nRow2,sWords) "
                                  "Values(?,?,?,?,?,?,?)"),
                   {nFlag, nForm, b.nCol1, b.nRow1, b.nCol2, b.nRow2, b.sWords}, dbFailOnError);
  trans.Commit();
}

void CFormDefine::SaveHeadNotes() {
  CKvTransaction trans(m_pDb);
  m_pDb->Execute(QStringLiteral("Delete From KvFormHeadNote WHERE nFlag=? AND nForm=?"), {nFlag, nForm},
                 dbFailOnError);
  for (const CFormHeadNote& n : m_notes)
    m_pDb->Execute(QStringLiteral("Insert Into KvFormHeadNote(nFlag,nForm,bIsTail,nRow,nColPecent,bIsUse,"
                                  "bIsSystem,sNote,sWords) Values(?,?,?,?,?,?,?,?,?)"),
                   {nFlag, nForm, n.bIsTail, n.nRow, n.nColPecent, n.bIsUse, n.bIsSystem, n.sNote,
                    n.sWords},
                   dbFailOnError);
  trans.Commit();
}

// With a print format, the whole stored definition is deleted first and the format saved along
// with the rest. Without one, only the list row is deleted here, because the three save methods
// clear their own tables, and no print format is written. The outer transaction joins all the
// steps, so the list row is not committed without its columns.
void CFormDefine::StoreForm(const CKvPrintFormat* pFormat) {
  CKvTransaction trans(m_pDb);
  if (pFormat) {
    DeleteFormDefinition(nFlag, nForm, m_pDb);
  } else {
    m_pDb->Execute(QStringLiteral("Delete From KvFormList WHERE nFlag=? And nForm=?"), {nFlag, nForm},
                   dbFailOnError);
  }
  InsertListRow();
  SaveColumns();
  SaveHeaderBlocks();
  SaveHeadNotes();
  if (pFormat) pFormat->Save(m_pDb, nFlag, FormFieldMode(nForm));
  trans.Commit();
}

// Sets nForm to the open form of the flag and repairs the nOpen marks in the table so that one
// form carries it. The member nOpen is not refreshed when forms exist already; LoadOpenForm does
// that by reading the list row afterwards.
void CFormDefine::SelectOpenForm() {
  const long count =
      QueryLong(m_pDb, QStringLiteral("SELECT Count(*) FROM KvFormList WHERE nFlag=?"), {nFlag});
  if (count == 0) {
    nForm = 0;
    nOpen = 1;
    bPerPage = 0;
    // Whatever title, columns, blocks and notes the object holds now become form 0, so a caller
    // that wants a default layout must fill them in before.
    StoreForm();
    return;
  }
  QList<int> listed;
  {
    // The block closes the recordset before the Update statements below change the same table.
    KV_Dbset rs(1, 0, 0, m_pDb);
    rs.m_sLongNames[0] = QStringLiteral("nForm");
    rs.Open(QStringLiteral("SELECT nForm FROM KvFormList WHERE nFlag=? AND nOpen=1"), {nFlag});
    for (; !rs.IsEOF(); rs.MoveNext()) listed.append(static_cast<int>(rs.m_lValues[0]));
  }
  // No form is marked open: form 0 is chosen. If the flag has no form 0, the update touches no row
  // and the LoadListRow in LoadOpenForm returns 0.
  if (listed.isEmpty()) {
    nForm = 0;
    m_pDb->Execute(QStringLiteral("Update KvFormList Set nOpen = 1 WHERE nFlag=? AND nForm=0"), {nFlag},
                   dbFailOnError);
  } else {
    // The first row returned wins. With forms 2 and 5 both marked and 2 returned first, 2 stays
    // open and the others of the flag are set to 0.
    nForm = listed.first();
    if (listed.size() > 1)
      m_pDb->Execute(QStringLiteral("Update KvFormList Set nOpen = 0 WHERE nFlag=? AND nForm<>?"),
                     {nFlag, nForm}, dbFailOnError);
  }
}

// Reads the list row only; the columns, blocks and notes have to be loaded separately.
int CFormDefine::LoadOpenForm() {
  SelectOpenForm();
  return LoadListRow();
}

// Counts up to the highest row in use, not the rows that hold notes: notes in rows 0 and 3 give 4,
// since the empty rows between still take space. Notes with bIsUse off count only when bAll is
// set; no matching note gives 0.
int CFormDefine::CountNoteRows(int isTail, int bAll) const {
  int rows = 0;
  for (const CFormHeadNote& n : m_notes) {
    if ((n.bIsTail != 0) != (isTail != 0)) continue;
    if (!bAll && !n.bIsUse) continue;
    rows = std::max(rows, n.nRow + 1);
  }
  return rows;
}

// The form number as plain decimal text, the key under which StoreForm saves the print format next
// to nFlag.
QString FormFieldMode(int nForm) { return QString::number(nForm); }

void DeleteFormDefinition(int nFlag, int nForm, CKvDatabase* pDb) { KvDeleteFormRows(pDb, nFlag, nForm); }

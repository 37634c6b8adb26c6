#pragma once
// Table forms: the printable shape of a document kind, and its storage in the
// yearly data file.
//
// A form has columns (CFormFormula: visibility and id, widths, decimals and a
// column descriptor text), column-header cell blocks (CFormTopWord) and print
// fields above and below the table (CFormHeadNote). It is keyed by nFlag (the
// number of its document template) and nForm (0 for the form a module
// registers, higher numbers for the copies the template list makes), and
// stored in the tables KvFormList, KvFormFormula, KvFormTopWord and
// KvFormHeadNote. Its print format (column widths, page set, fonts) is
// stored apart under the same nFlag and the form number as decimal text.
//
// The column descriptor: "name/type/alignment/<sum><kind>/scale/formula".
// Kinds: 0 fixed column, 1 formula column, 2 computed column. Sum options:
// 0 none, 1 summed down the column, 2 shown as "√→"; only a column whose
// value type begins with "NUMBER" is summed.
#include <QList>
#include <QString>

class CKvDatabase;
class CKvPrintFormat;

// The most a stored layout number of a form can be: header rows, print-field
// rows and column positions of the header blocks. A stored number is read
// into 0..this (a print field's position word into 0..this x 100 - 1), so
// that no file from outside can make the layout's arithmetic overflow or
// build rows without end.
constexpr int kFormLayoutMax = 1000;
// The most the column editor lets a user type for a column's display width
// and its edit width (characters), and for its decimals. A stored width word
// (display width x 100 + edit width) is read with each width in 1..
// kFormColumnWidthMax, the fewest decimals in 0..kFormDecimalsMax and the
// most from the fewest to kFormDecimalsMax: a width from outside never pads
// a caption, lays out a column of millions of characters or hides one.
constexpr int kFormColumnWidthMax = 60;
constexpr int kFormDecimalsMax = 4;

class CFormFormula {
 public:
  CFormFormula() = default;
  virtual ~CFormFormula() = default;
  CFormFormula(const CFormFormula&) = default;
  CFormFormula& operator=(const CFormFormula&) = default;
  bool operator==(const CFormFormula& o) const {
    return nType == o.nType && nFact == o.nFact && nLess == o.nLess && nMore == o.nMore &&
           sFormula == o.sFormula;
  }

  void Set(int type, int fact, int less, int more, const QString& descriptor);
  // Splits the descriptor; a null pointer skips that piece. Defaults: empty
  // name, type "MDBSTRING", alignment "LEFT", kind 0, empty formula, scale 0,
  // sum 1 (0 when the type does not begin with "NUMBER").
  void ParseDescriptor(QString* pName, QString* pType, QString* pAlign, int* pKind,
                       QString* pFormula, int* pScale, int* pSum) const;
  // Writes the descriptor; a kind other than 0 takes the column id out of
  // nType (visibility kept).
  void BuildDescriptor(const QString& name, const QString& type, const QString& align, int kind,
                       const QString& formula, int scale, int sum);
  // The caption: the descriptor up to the first "/" (all of it without one).
  QString GetCaption() const;

  int nType = 0;  // 100 when visible, plus the column id 0..99
  int nFact = 0;  // display width x 100 + edit width
  int nLess = 0;  // fewest decimals shown
  int nMore = 0;  // most decimals shown
  QString sFormula;  // the column descriptor
};

class CFormTopWord {
 public:
  CFormTopWord() = default;
  virtual ~CFormTopWord() = default;
  CFormTopWord(const CFormTopWord&) = default;
  CFormTopWord& operator=(const CFormTopWord&) = default;
  bool operator==(const CFormTopWord& o) const {
    return nCol1 == o.nCol1 && nRow1 == o.nRow1 && nCol2 == o.nCol2 && nRow2 == o.nRow2 &&
           sWords == o.sWords;
  }
  void Set(int col1, int row1, int col2, int row2, const QString& words);

  // Visible-column positions and header rows, 1-based, inclusive.
  int nCol1 = 0;
  int nRow1 = 0;
  int nCol2 = 0;
  int nRow2 = 0;
  QString sWords;
};

class CFormHeadNote {
 public:
  CFormHeadNote() = default;
  virtual ~CFormHeadNote() = default;
  CFormHeadNote(const CFormHeadNote&) = default;
  CFormHeadNote& operator=(const CFormHeadNote&) = default;
  bool operator==(const CFormHeadNote& o) const {
    return bIsTail == o.bIsTail && nRow == o.nRow && nColPecent == o.nColPecent &&
           bIsUse == o.bIsUse && bIsSystem == o.bIsSystem && sNote == o.sNote && sWords == o.sWords;
  }
  void Set(int isTail, int row, int colPercent, int isUse, int isSystem, const QString& note,
           const QString& words);

  int bIsTail = 0;     // 0 above the table, 1 below
  int nRow = 0;        // row within the head or tail, from 0
  int nColPecent = 0;  // edit length x 100 + left edge in per cent of the table width
  int bIsUse = 0;      // printed when printing onto a pre-printed form
  int bIsSystem = 0;   // an input cell of the document's head or tail rows
  QString sNote;       // the prompt, unique within a form
  QString sWords;      // the text shown
};

class CFormDefine {
 public:
  CFormDefine() = default;
  virtual ~CFormDefine() = default;
  CFormDefine(const CFormDefine&) = default;
  CFormDefine& operator=(const CFormDefine&) = default;
  // Every field but the database.
  bool operator==(const CFormDefine& o) const;
  bool operator!=(const CFormDefine& o) const { return !(*this == o); }

  // Sets the database (borrowed) and the key; reads nothing.
  void Bind(CKvDatabase* pDb, int flag, int form);

  // 1 when the form's list row exists (title, per-page option, nOpen and
  // nTopNum read); 0 when not (then all of them empty or 0).
  int LoadListRow();
  // Each empties its array, reads the rows and returns how many.
  int LoadColumns();
  int LoadHeaderBlocks();
  int LoadHeadNotes();
  // LoadListRow and, when the row exists, the three arrays. False when the
  // form is not stored.
  bool LoadForm();

  // Inserts the list row (the caller removed an old one).
  void InsertListRow();
  // Each replaces the form's rows of its table by the array.
  void SaveColumns();
  void SaveHeaderBlocks();
  void SaveHeadNotes();
  // Replaces every stored row of the key by this form in one transaction:
  // list row, columns, blocks, fields and, when pFormat is given, the print
  // format under the form number. A failure leaves the stored form as it
  // was. Engine errors reach the caller.
  void StoreForm(const CKvPrintFormat* pFormat = nullptr);

  // Makes the listed form of nFlag this definition's form, storing or
  // repairing the list as needed.
  void SelectOpenForm();
  int LoadOpenForm();

  // One more than the largest row of the fields on that side that are
  // overlay-printed (all of them with bAll); 0 when there is none.
  int CountNoteRows(int isTail, int bAll) const;

  // The title as stored: a TAB before it when the per-page option is on.
  QString GetStoredTitle() const;
  void SetStoredTitle(const QString& stored);

  CKvDatabase* m_pDb = nullptr;
  int nFlag = 0;
  int nForm = 0;
  QString sTitle;
  int nOpen = 0;
  int nTopNum = 0;
  int bPerPage = 0;
  QList<CFormFormula> m_columns;
  QList<CFormTopWord> m_blocks;
  QList<CFormHeadNote> m_notes;
};

// The print-format key text of a form number ("%d").
QString FormFieldMode(int nForm);

// Deletes every stored row of a form, its print format included, in one
// transaction. Engine errors reach the caller.
void DeleteFormDefinition(int nFlag, int nForm, CKvDatabase* pDb);

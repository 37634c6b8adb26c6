#pragma once
// The checks and changes of the three element editors of the document
// properties: one column, one column-header cell block, one head or tail
// print field of a form definition.
//
// Each Apply function runs its checks in order and returns the first failure
// (its message and the control to focus) without touching the definition;
// only when every check passes does it change the definition. The dialogs
// (kvpublicdlgs.h) read their controls into the inputs below, show the
// message and focus the control.
//
// Widths are counted in GBK bytes against the stored columns: a prompt fits
// KvFormHeadNote.sNote (20 bytes), a descriptor KvFormFormula.sFormula (200).
#include <QString>
#include <QStringList>

#include "app/kvformrows.h"
#include "forms/kvformdefine.h"

class CKvDoc;

struct KvEditCheck {
  QString message;  // empty: passed
  int focus = 0;    // the control to focus after the message
  bool Ok() const { return message.isEmpty(); }
};

// An integer typed into an edit that lies within [lo, hi]; false for any
// other text.
bool KvTextInRange(const QString& text, int lo, int hi, int* pValue = nullptr);

// The name of a scale exponent -6..6 ("百万分之一" .. "原数" .. "百万倍"); "" outside.
QString KvScaleName(int exponent);
// Number of visible columns (type word 100 or more).
int KvVisibleColumnCount(const CFormDefine& def);

// ---- Head and tail print fields ----
enum { kKvNotePromptBytes = 20, kKvNoteContentBytes = 200 };

struct KvNoteInput {
  QString rowText;     // 1..15
  QString posText;     // 0..100
  QString lengthText;  // lengthMin..lengthMax
  int lengthMin = 0;
  int lengthMax = 10;
  QString prompt;
  QString content;
  bool tail = false;
  bool overlay = true;
};

// The edit-length range of the field editor: new mode 0..10; a system field
// 1..the length of the document's default field of the same prompt (else of
// the first default); any other field 0..50. *pEnabled: whether the length
// can be edited (system fields only).
void KvNoteLengthRange(CKvDoc* pDoc, const CFormDefine& def, int index, bool newMode, int* pMin, int* pMax,
                       bool* pEnabled);
// Appends (new mode) or changes the field at `index`.
KvEditCheck KvApplyHeadNote(CFormDefine* pDef, int index, bool newMode, const KvNoteInput& in);

// ---- Column-header cell blocks ----
// The first cell (row by row, then column by column, from 1) that no block
// covers, within header rows x visible columns; false when every cell is covered.
bool KvFindFreeBlockCell(const CFormDefine& def, int* pCol, int* pRow);

struct KvBlockInput {
  QString col1Text, row1Text, col2Text, row2Text;  // columns 1..n, rows 1..header rows
  QString caption;
};

// Appends (new mode) or changes the block at `index`. *pUnchanged is set
// when an edited block is left as it was (nothing to store, close).
KvEditCheck KvApplyTopWord(CFormDefine* pDef, int index, bool newMode, const KvBlockInput& in,
                           bool* pUnchanged = nullptr);

// ---- Columns ----

struct KvColumnInput {
  QString name;
  QString formula;
  QString orderText;    // 1..orderMax
  QString displayText;  // 1..displayMax
  QString editText;     // 1..editMax
  QString lessText;     // lessMin..lessMax
  QString moreText;     // moreMin..moreMax
  int orderMax = 1;
  int displayMax = kFormColumnWidthMax;
  int editMax = kFormColumnWidthMax;
  int lessMin = 0, lessMax = kFormDecimalsMax;
  int moreMin = 0, moreMax = kFormDecimalsMax;
  int typeSel = 0;   // 0 公式栏, 1 运算栏 (a fixed column: its one entry 0); -1 none
  int scaleSel = 6;  // exponent + 6; -1 none
  int sumSel = 0;    // 0 不需要, 1 垂直求和产生, 2 水平运算产生; -1 none
  bool text = false;  // 文字 (else 数值)
  int align = 0;      // 0 居左, 1 居中, 2 居右
};

// The display and edit width limits of the column at `pos`: for an existing
// column with an id, the widths of the document's default column at the
// same position; else kFormColumnWidthMax each.
void KvColumnWidthLimits(CKvDoc* pDoc, const CFormDefine& def, int pos, bool newMode, int* pDisplayMax,
                         int* pEditMax);
// The pattern a column editor starts from: the column at `pos`, or (new
// mode past the last column) the last column, or a numeric column named "新栏".
CFormFormula KvPatternColumn(const CFormDefine& def, int pos);
// Inserts (new mode) at *pPos or replaces the column at *pPos, then moves it
// to the order given; *pPos becomes that order (1-based).
KvEditCheck KvApplyFormula(CFormDefine* pDef, int* pPos, bool newMode, const KvColumnInput& in);
// Why a computed column's formula cannot stand among `columns` visible
// columns, in the column editor's words ("" when it can): a column range
// reaching outside them (KvRangeOutsideWords), or ranges that write out past
// the bound of a formula (CKvDoc::RangesTooLongWords). What the open reports
// itself (a broken comment) passes here.
QString KvComputedFormulaFault(const QString& formula, int columns);
// "公式中的栏范围超界！"
QString KvRangeOutsideWords();
// The first column of a stored form whose descriptor is past the bytes a
// stored descriptor holds (KvDescriptorTooLongText), else the first
// computed column whose formula cannot be computed at all (its ranges
// written out pass the bound), as "栏公式：“…”" and the editor's words; ""
// when none. A form from outside with such a column is not taken in.
QString KvStoredFormulaFault(const CFormDefine& def);
// The computed columns of a stored form whose range reaches past its visible
// columns, each as "栏“name”：栏公式：“…”" and the editor's words. Such a
// range computes nothing, and the column editor itself leaves one behind
// when a column is hidden or deleted after the formula was typed: a form
// from outside arrives with it, and the load names the column.
QStringList KvStoredFormulaWarnings(const CFormDefine& def);

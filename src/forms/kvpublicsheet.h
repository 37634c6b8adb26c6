#pragma once
// The document properties of a table-form kind: the checks and storing of
// the sheet ("文档属性"), and what its column, block and print-field pages
// show, copy and paste. The widgets are in kvpublicpages.h.
//
// Everything the sheet changes stays in its edited definition until OK;
// OK stores the definition in one transaction of the data file (and moves
// the remembered open parameters in the settings database when the form
// number changed).
#include <QList>
#include <QString>
#include <QStringList>

#include "forms/kvformdefine.h"

class CKvDoc;

// ---- Sheet ----
// False with the warning to ask when a block is no rectangle, a cell is
// covered twice, or the blocks do not cover header rows x visible columns.
bool KvCheckHeaderBlocks(const CFormDefine& def, QString* pWarning);
// The fewest header rows the blocks allow: their largest row, at least 1.
int KvHeaderRowsMinimum(const CFormDefine& def);
// Whether another stored form or a registered entry of the document's
// module uses the form number.
bool KvFormNumberInUse(CKvDoc* pDoc, int nForm);
// Asks the document, kind by kind, whether it accepts the changes from
// `unchanged` to `edited`; false at the first refusal.
bool KvAskDefinitionChanges(CKvDoc* pDoc, const CFormDefine& unchanged, CFormDefine& edited);
// Stores the edited definition (which the caller found different from the
// unchanged one): under a new form number its print format, fonts, column
// widths and remembered open parameters move with it, the stored form under
// the old number goes, and open documents of the form take the new number.
// Engine errors reach the caller; the data file is left as it was.
void KvStoreDefinition(CKvDoc* pDoc, CFormDefine* pEdited, const CFormDefine& unchanged);

// ---- Pages ----
// The texts of a column's row in the column page (position from 0).
QStringList KvColumnListTexts(const CFormFormula& column, int pos);
// Whether the user may tick or clear the column's box: a column with an id
// whose visibility the document fixes may not.
bool KvMayToggleColumn(CKvDoc* pDoc, CFormDefine* pDef, int pos);
QStringList KvBlockListTexts(const CFormTopWord& block);
QStringList KvNoteListTexts(const CFormHeadNote& note);

// Clipboard lines of blocks (two per block) and print fields (seven per field).
QStringList KvBlockClipLines(const QList<CFormTopWord>& blocks);
QStringList KvNoteClipLines(const QList<CFormHeadNote>& notes);
// The blocks or fields the lines hold; nothing when their count does not
// divide into whole elements.
QList<CFormTopWord> KvParseBlockClip(const QStringList& lines);
QList<CFormHeadNote> KvParseNoteClip(const QStringList& lines);

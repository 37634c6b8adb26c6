#pragma once
// The stored rows of a table form in a yearly data file, as the file's
// schema holds them: KvFormList, KvFormFormula, KvFormTopWord and
// KvFormHeadNote keyed by nFlag and nForm, and its print format in
// FIELDWIDTH, KVPAGESET and KVFONT keyed by nFlag and the form number as
// text. The table-form layer builds its forms on them; a restore, which
// knows no form, leaves a form out whole through them.
#include <QList>
#include <QPair>
#include <QString>

class CKvDatabase;

// The most GBK bytes a stored column descriptor (KvFormFormula.sFormula)
// holds.
constexpr int kKvDescriptorBytes = 200;

// The column editor's words for a descriptor past kKvDescriptorBytes.
QString KvFormulaTooLongWords();
// A column whose descriptor is past kKvDescriptorBytes, named by its
// caption: "栏“name”：公式长度超界！".
QString KvDescriptorTooLongText(const QString& descriptor);

// Whether `table` is one of the four tables of form definitions, whose rows
// are keyed by nFlag and nForm (KvFormList, KvFormFormula, KvFormTopWord,
// KvFormHeadNote; case ignored).
bool KvIsFormTable(const QString& table);
// Why a form is left out whose rows of form table `table` could not be read
// or stored whole: "栏的定义已损坏！" for its columns, and so on.
QString KvFormRowsDamagedText(const QString& table);
// Every form (nFlag, nForm) with a row in one of the form tables of pDb,
// in order.
QList<QPair<int, int>> KvStoredFormKeys(CKvDatabase* pDb);

// The stored title of a form without its per-page mark; "" when the form
// has no list row.
QString KvStoredFormTitle(CKvDatabase* pDb, int nFlag, int nForm);
// Deletes every stored row of a form, its print format included, in one
// transaction. Engine errors reach the caller.
void KvDeleteFormRows(CKvDatabase* pDb, int nFlag, int nForm);
// Copies every stored row of a form, its print format included, from pFrom
// into pTo (which holds none of them), in one transaction on pTo: true when
// the form was there and every row came; false, with nothing of it left in
// pTo, when it was not or a row cannot be stored. Never throws.
bool KvCopyFormRows(CKvDatabase* pFrom, CKvDatabase* pTo, int nFlag, int nForm);

#pragma once
// The stored rows of a table form in a yearly data file, as the file's
// schema holds them: KvFormList, KvFormFormula, KvFormTopWord and
// KvFormHeadNote keyed by nFlag and nForm, and its print format in
// FIELDWIDTH, KVPAGESET and KVFONT keyed by nFlag and the form number as
// text. The table-form layer builds its forms on them; a restore, which
// knows no form, leaves a form out whole through them.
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

// The stored title of a form without its per-page mark; "" when the form
// has no list row.
QString KvStoredFormTitle(CKvDatabase* pDb, int nFlag, int nForm);
// Deletes every stored row of a form, its print format included, in one
// transaction. Engine errors reach the caller.
void KvDeleteFormRows(CKvDatabase* pDb, int nFlag, int nForm);

/*
 * Finds, names, deletes and copies the stored rows of a form without building the form itself. A
 * form is identified by nFlag and nForm; its definition tables hold both as numbers, while the
 * print format tables hold the form number as text, so deleting and copying work with two kinds of
 * key. Both change the file inside one transaction, so a form is handled whole or not at all. The
 * remaining functions read, or only build texts for messages.
 */
#include "app/kvformrows.h"

#include <QSet>
#include <QVariantList>

#include <algorithm>

#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "util/kvnumtext.h"

QString KvFormulaTooLongWords() { return QStringLiteral("公式长度超界！"); }

// A backslash marks a line break inside the caption. The descriptor "单\位/..." is cut at the first
// slash to "单\位", loses the backslash and gives "栏“单位”：公式长度超界！".
QString KvDescriptorTooLongText(const QString& descriptor) {
  // The caption is the descriptor's first piece; its line breaks are no
  // part of the column's name.
  const QString name = descriptor.section(u'/', 0, 0).remove(u'\\');
  return QStringLiteral("栏“%1”：%2").arg(name, KvFormulaTooLongWords());
}

namespace {

// The form tables with the part of a form each holds, in the words of the
// template box.
struct FormTable {
  const char* name;
  const char* part;
};
// Drives the name check, the damage text and the key search. KvDeleteFormRows and KvCopyFormRows
// keep their own table lists, so a further form table has to be entered there as well.
constexpr FormTable kFormTables[] = {
    {"KvFormList", "模板的标题"},
    {"KvFormFormula", "栏的定义"},
    {"KvFormTopWord", "表头的栏目"},
    {"KvFormHeadNote", "表头表尾的栏目"},
};

// The result points into the static array and stays valid; null means the name is not a form
// table.
const FormTable* FindFormTable(const QString& table) {
  for (const FormTable& t : kFormTables)
    if (table.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

}  // namespace

bool KvIsFormTable(const QString& table) { return FindFormTable(table) != nullptr; }

QString KvFormRowsDamagedText(const QString& table) {
  const FormTable* t = FindFormTable(table);
  return QString::fromUtf8(t ? t->part : "文档结构") + QStringLiteral("已损坏！");
}

QList<QPair<int, int>> KvStoredFormKeys(CKvDatabase* pDb) {
  // A form usually has rows in several of the tables, and the set reduces them to one key. A form
  // that has lost its KvFormList row is still found through the others.
  QSet<QPair<int, int>> seen;
  for (const FormTable& t : kFormTables) {
    CKvCursor st = pDb->PrepareQuery(QStringLiteral("Select Distinct nFlag,nForm From %1").arg(QLatin1String(t.name)));
    while (st.Next()) seen.insert({kvnum::SaturatedInt(st.Int64(0)), kvnum::SaturatedInt(st.Int64(1))});
  }
  QList<QPair<int, int>> keys(seen.begin(), seen.end());
  // Pairs sort by nFlag first and nForm second, so (0,12) comes before (1,3).
  std::sort(keys.begin(), keys.end());
  return keys;
}

QString KvStoredFormTitle(CKvDatabase* pDb, int nFlag, int nForm) {
  QString title =
      QueryText(pDb, QStringLiteral("SELECT Trim(sFna) FROM KvFormList WHERE nFlag=? AND nForm=?"), {nFlag, nForm});
  // One leading tab is the per-page mark and not part of the title.
  if (title.startsWith(u'\t')) title.remove(0, 1);
  return title;
}

// If a statement throws, Commit is never reached and the transaction guard undoes the deletions
// already made.
void KvDeleteFormRows(CKvDatabase* pDb, int nFlag, int nForm) {
  CKvTransaction trans(pDb);
  const QVariantList key{nFlag, nForm};
  pDb->Execute(QStringLiteral("Delete From KvFormList WHERE nFlag=? And nForm=?"), key, dbFailOnError);
  pDb->Execute(QStringLiteral("Delete From KvFormFormula WHERE nFlag=? And nForm=?"), key, dbFailOnError);
  pDb->Execute(QStringLiteral("Delete From KvFormTopWord WHERE nFlag=? And nForm=?"), key, dbFailOnError);
  pDb->Execute(QStringLiteral("Delete From KvFormHeadNote WHERE nFlag=? And nForm=?"), key, dbFailOnError);
  // The print format tables name the form by text: form 12 is looked up as "12".
  const QVariantList format{nFlag, QString::number(nForm)};
  pDb->Execute(QStringLiteral("DELETE FROM FIELDWIDTH WHERE nFlag=? AND RTrim(SFIELDMODE) = ?"), format,
               dbFailOnError);
  pDb->Execute(QStringLiteral("DELETE FROM KVPAGESET WHERE nFlag=? AND SFIELDMODE=?"), format, dbFailOnError);
  pDb->Execute(QStringLiteral("DELETE FROM KVFONT WHERE nFlag=? AND SFIELDMODE=?"), format, dbFailOnError);
  trans.Commit();
}

bool KvCopyFormRows(CKvDatabase* pFrom, CKvDatabase* pTo, int nFlag, int nForm) {
  // The tables of a form and of its print format, each with how its rows
  // name the form.
  static const struct {
    const char* table;
    bool printFormat;
  } kTables[] = {{"KvFormList", false}, {"KvFormFormula", false}, {"KvFormTopWord", false},
                 {"KvFormHeadNote", false}, {"FIELDWIDTH", true},   {"KVPAGESET", true},
                 {"KVFONT", true}};
  // The checks on the source stand inside the try too, because a damaged file can already fail
  // while it is being queried.
  try {
    if (!pFrom || !pFrom->IsOpen()) return false;
    const QString listed = QStringLiteral("SELECT Count(*) FROM KvFormList WHERE nFlag=? AND nForm=?");
    // The KvFormList row decides whether the form exists; rows in the other tables alone do not
    // count.
    if (QueryLong(pFrom, listed, {nFlag, nForm}) == 0) return false;
    CKvTransaction trans(pTo);
    for (const auto& t : kTables) {
      const QString table = QString::fromLatin1(t.table);
      // A table missing from either file is passed over and does not make the copy fail, so files
      // with different sets of tables can still exchange a form.
      if (!TableExists(pFrom, table) || !TableExists(pTo, table)) continue;
      // The columns both files have.
      QStringList names, marks;
      // With source columns A, B, C and target columns b, c, D, the copy uses b and c: names are
      // compared without case and taken in the target's spelling. D is not mentioned in the
      // insert, and A is dropped.
      const std::vector<CKvFieldInfo> from = pFrom->GetFields(table);
      for (const CKvFieldInfo& f : pTo->GetFields(table)) {
        const bool shared = std::any_of(from.begin(), from.end(), [&](const CKvFieldInfo& g) {
          return g.name.compare(f.name, Qt::CaseInsensitive) == 0;
        });
        if (!shared) continue;
        names << SqlQuoteName(f.name);
        marks << QStringLiteral("?");
      }
      // Without a shared column the SELECT would have an empty column list.
      if (names.isEmpty()) continue;
      const QString where = t.printFormat ? QStringLiteral("nFlag=? AND RTrim(SFIELDMODE)=?")
                                          : QStringLiteral("nFlag=? AND nForm=?");
      const QVariantList key = t.printFormat ? QVariantList{nFlag, QString::number(nForm)} : QVariantList{nFlag, nForm};
      CKvCursor read = pFrom->PrepareQuery(
          QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(names.join(u','), SqlQuoteName(table), where), key);
      // The column list of the SELECT and that of the INSERT both come from names, so column c
      // read is parameter c written.
      CKvBulkInsert insert(pTo, QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                    .arg(SqlQuoteName(table), names.join(u','), marks.join(u',')));
      while (read.Next()) {
        for (int c = 0; c < names.size(); ++c) {
          // The choice follows the type of each value as stored, not the declared type of its
          // column, so numbers are not turned into text on the way.
          switch (read.Type(c)) {
            case KvValueType::Integer: insert.BindLong(c, read.Int64(c)); break;
            case KvValueType::Real: insert.BindDouble(c, read.Double(c)); break;
            case KvValueType::Null: insert.BindNull(c); break;
            default: {
              const QByteArrayView text = read.Utf8(c);
              // The length is passed along because a byte view need not end in a zero.
              insert.BindUtf8(c, text.data(), text.size());
            }
          }
        }
        insert.Insert();  // a refused row throws, and the guard takes back what came
      }
    }
    trans.Commit();
    return true;
  } catch (const CKvException&) {
    // The guard went out of scope before this point, so the uncommitted rows are already gone from
    // pTo.
    return false;
  }
}

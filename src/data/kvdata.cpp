/*
 * Turns a record type's marked field list into SQL, and uses it to load, rename and delete-check
 * coded records. ParseFieldDefs is the root: it sizes the value arrays, reads the field list and
 * yields the names, the key flags and the places of the code, name and class fields.
 * SelectStatement combines these with BuildWhere and BuildOrderBy, and LoadRecord runs the
 * statement and copies its first row into the value arrays. The same arrays feed the Where clause,
 * so a caller sets the key values first and loads afterwards. CJxSubt supplies the table, fields
 * and queries of the account record.
 */
#include "data/kvdata.h"

#include <cmath>

#include "data/kvdatabase.h"
#include "data/kvdbset.h"
#include "util/kvexception.h"

namespace {

// Codes split at "-" whatever separator the field list names.
int CodeLevel(const QString& code) { return code.isEmpty() ? 0 : int(code.count(u'-')) + 1; }

// "1-2-3" gives "1-2". A top-level code such as "1" gives an empty string, which BuildWhere in
// modeChildren takes as the level above the top codes.
QString ParentCode(const QString& code) {
  const qsizetype cut = code.lastIndexOf(u'-');
  return cut < 0 ? QString() : code.left(cut);
}

// Reference queries begin with their table name, so "Subt Where ..." yields "Subt". Text that
// starts with a blank yields an empty string.
QString FirstWord(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && !QStringLiteral(" \t\r\n").contains(text[i])) ++i;
  return text.left(i);
}

}  // namespace

// The values are reset in place and the lists keep their lengths, because ParseFieldDefs counts
// the fields of each type from them.
void CKvData::ClearValues() {
  for (qint32& v : m_lValues) v = 0;
  for (double& v : m_dValues) v = 0;
  for (QString& v : m_sValues) v.clear();
}

// A field's type follows from its position alone: first the longs, then the doubles, then the
// texts. With the 3 longs, no doubles and 11 texts of CJxSubt, field 3 is text 0. A caller passes
// null for the results it does not want.
void CKvData::ParseFieldDefs(QString* table, KvFieldLayout* layout, QString* sep, QStringList* names,
                             QList<int>* flags) {
  // Must come first, since the array sizes read below decide where the longs end and the texts
  // begin.
  InitValueArrays();
  KvFieldLayout l;
  l.nLongs = int(m_lValues.size());
  l.nDoubles = int(m_dValues.size());
  l.nTexts = int(m_sValues.size());
  QStringList fields;
  GetTableDef(&l.table, &fields);
  QStringList outNames;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    QString name = fields[i].trimmed();
    const bool isLong = i < l.nLongs;
    const bool isText = i >= l.nLongs + l.nDoubles;
    const int textIndex = int(i) - l.nLongs - l.nDoubles;
    int flag = 0;
    if (name.startsWith(u'#')) {
      flag = 1;
      name.remove(0, 1);
      // For "#-#KNO" the first "#" is already gone, leaving "-#KNO": the part before the next "#"
      // becomes the separator and the rest, "KNO", the column name. Once a code field is known, a
      // later key field's inner "#" stays in its name.
      if (l.codeIndex < 0) {
        const qsizetype mark = name.indexOf(u'#');
        if (mark >= 0) {
          const QString before = name.left(mark);
          name = name.mid(mark + 1);
          if (isText) {
            l.codeIndex = textIndex;
            l.sep = before;
          }
        }
      }
    } else if (l.nameIndex < 0 && name.startsWith(u'?')) {
      // The mark is removed whatever the field's type, but only a text field becomes the name
      // field. After one is found, a later "?" stays part of the column name. The "|" mark works
      // the same way for longs.
      name.remove(0, 1);
      if (isText) l.nameIndex = textIndex;
    } else if (l.classIndex < 0 && name.startsWith(u'|')) {
      name.remove(0, 1);
      if (isLong) l.classIndex = int(i);
    }
    l.keyFlags << flag;
    outNames << name;
  }
  if (table) *table = l.table;
  if (sep) *sep = l.sep;
  if (names) *names = outNames;
  if (flags) *flags = l.keyFlags;
  if (layout) *layout = l;
}

KvFieldLayout CKvData::Layout() {
  KvFieldLayout l;
  ParseFieldDefs(nullptr, &l, nullptr, nullptr, nullptr);
  return l;
}

// Joins one condition per key field with And. The mode affects the code field alone; other key
// fields are compared exactly in all modes. Without conditions the result is empty and the
// statement covers the whole table.
QString CKvData::BuildWhere(const KvFieldLayout& layout, const QString& sep, const QStringList& names,
                            const QList<int>& flags, int mode) {
  QStringList conds;
  const int nFields = layout.nLongs + layout.nDoubles + layout.nTexts;
  for (int i = 0; i < nFields && i < names.size(); ++i) {
    if (flags.value(i) != 1) continue;
    const QString& name = names[i];
    if (i < layout.nLongs) {
      conds << QStringLiteral("%1=%2").arg(name).arg(m_lValues.value(i));
      continue;
    }
    if (i < layout.nLongs + layout.nDoubles) {
      conds << QStringLiteral("%1=%2").arg(name, QString::number(m_dValues.value(i - layout.nLongs), 'f', 6));
      continue;
    }
    const int t = i - layout.nLongs - layout.nDoubles;
    const QString value = m_sValues.value(t);
    if (t != layout.codeIndex || mode == modeKey) {
      conds << name + u'=' + SqlQuote(value);
    } else if (mode == modeCodeAndBelow) {
      // An empty code adds no condition here, so it stands for all codes. Code "1" matches "1"
      // itself and "1-*", but not "10".
      if (!value.isEmpty())
        conds << QStringLiteral("(%1=%2 Or %1 Like %3)").arg(name, SqlQuote(value), SqlQuote(value + sep + u'*'));
    } else if (value.isEmpty()) {
      // The children of the empty code are the top-level records, which have class 1. Without a
      // class field nothing narrows the rows.
      if (layout.classIndex >= 0) conds << names.value(layout.classIndex) + QStringLiteral("=1");
    } else if (layout.classIndex < 0) {
      // Without a class field the depth is judged by pattern: for code "1", "1-2" passes while
      // "1-2-3" also fits "1-*-*" and is left out.
      conds << QStringLiteral("%1 Like %2 And %1 Not Like %3")
                   .arg(name, SqlQuote(value + sep + u'*'), SqlQuote(value + sep + u'*' + sep + u'*'));
    } else {
      // The class field holds the level, so the children of "1-2", which is at level 2, are the
      // rows like "1-2-*" with class 3.
      conds << QStringLiteral("%1 Like %2 And %3=%4")
                   .arg(name, SqlQuote(value + sep + u'*'), names.value(layout.classIndex))
                   .arg(CodeLevel(value) + 1);
    }
  }
  return conds.isEmpty() ? QString() : QStringLiteral("Where ") + conds.join(QStringLiteral(" And "));
}

// Children are sorted by the number in their own level, so that "1-10" follows "1-9" instead of
// "1-1". A code with everything below it is sorted by the plain text of the code, and an exact key
// needs no order.
QString CKvData::BuildOrderBy(int codeIndex, const QString& sep, const QStringList& names, int mode) {
  if (mode == modeKey || codeIndex < 0) return QString();
  // The code field's name among all fields: texts come last.
  const KvFieldLayout l = Layout();
  const QString codeName = names.value(l.nLongs + l.nDoubles + codeIndex);
  if (mode == modeCodeAndBelow || sep.isEmpty()) return QStringLiteral("Order By ") + codeName;
  const QString code = m_sValues.value(codeIndex);
  // Position of the first character after the parent code and its separator, counted from 1. For
  // parent "1-2" it is 3 + 1 + 1 = 5, where "1-2-10" has its "10".
  const int start = code.isEmpty() ? 1 : int(code.size() + sep.size()) + 1;
  const QString x = QStringLiteral("Mid(%1,%2)").arg(codeName).arg(start);
  const QString y = QStringLiteral("Instr(1,%1,%2,0)").arg(x, SqlQuote(sep));
  // Where no separator follows, Instr gives 0 and 1000 stands in for it, so the Mid below takes up
  // to 999 characters, that is the whole rest. For "12-3" the separator is at 3 and the Mid takes
  // the 2 characters "12".
  const QString z = QStringLiteral("iif(%1>0,%1,1000)").arg(y);
  return QStringLiteral("Order By Val(Rtrim(Mid(%1,1,%2-1)))").arg(x, z);
}

QString CKvData::JoinFieldNames(const QStringList& names) { return names.join(u','); }

// Cuts the names at the same type boundaries as ParseFieldDefs, so the lists line up with the
// value arrays that LoadRecord copies.
void CKvData::SetColumnNames(KV_Dbset* rs, const KvFieldLayout& layout, const QStringList& names) {
  rs->m_sLongNames = names.mid(0, layout.nLongs);
  rs->m_sDoubleNames = names.mid(layout.nLongs, layout.nDoubles);
  rs->m_sTextNames = names.mid(layout.nLongs + layout.nDoubles, layout.nTexts);
}

QString CKvData::SelectStatement(int whereMode, bool ordered) {
  QString table, sep;
  KvFieldLayout layout;
  QStringList names;
  QList<int> flags;
  ParseFieldDefs(&table, &layout, &sep, &names, &flags);
  QString sql = QStringLiteral("Select ") + JoinFieldNames(names) + QStringLiteral(" From ") + table +
                u' ' + BuildWhere(layout, sep, names, flags, whereMode) + u' ';
  if (ordered) sql += BuildOrderBy(layout.codeIndex, sep, names, whereMode);
  return sql;
}

// Returns the number of matching rows and keeps the values of the first. With no match it returns
// 0 and leaves the record's values as they were.
int CKvData::LoadRecord(CKvDatabase* db, int whereMode, bool ordered) {
  const KvFieldLayout layout = Layout();
  QStringList names;
  ParseFieldDefs(nullptr, nullptr, nullptr, &names, nullptr);
  // Built before any value is copied, because the Where clause uses the code and keys the record
  // holds now.
  const QString sql = SelectStatement(whereMode, ordered);
  int count = 0;
  try {
    KV_Dbset rs(layout.nLongs, layout.nDoubles, layout.nTexts, db);
    SetColumnNames(&rs, layout, names);
    rs.Open(sql);
    if (rs.IsEOF()) return 0;
    for (int i = 0; i < layout.nLongs; ++i) m_lValues[i] = qint32(rs.m_lValues[i]);
    for (int i = 0; i < layout.nDoubles; ++i) m_dValues[i] = rs.m_dValues[i];
    for (int i = 0; i < layout.nTexts; ++i) m_sValues[i] = rs.m_sValues[i];
    // The first row is still current here, so the count includes it.
    for (; !rs.IsEOF(); rs.MoveNext()) ++count;
  } catch (const CKvDbException&) {
    // The statement is what a maintainer needs to see: it is built from the
    // record type's own field list.
    throw CKvRefusal(QStringLiteral("错误1：\n") + sql);
  }
  return count;
}

// The settings go along with the values, as they can decide which table a record type reads.
void CKvData::CopyValues(const CKvData* source) {
  m_lValues = source->m_lValues;
  m_dValues = source->m_dValues;
  m_sValues = source->m_sValues;
  m_nParams = source->m_nParams;
}

// Stops at the first query that counts a row. Tables are compared without regard to case, and a
// type that names no queries is never referenced.
bool CKvData::IsReferencedExcept(CKvDatabase* db, const QStringList& exceptTables) {
  QStringList queries;
  GetReferenceQueries(&queries);
  for (const QString& q : queries) {
    const QString table = FirstWord(q);
    if (exceptTables.contains(table, Qt::CaseInsensitive)) continue;
    if (QueryLong(db, QStringLiteral("Select Count(*) From ") + q) > 0) return true;
  }
  return false;
}

// Returns 1 when nothing refers to the record and 0 when it must stay. The result 2 marks a
// referenced record that is the only child of its parent, or the only top-level code with further
// records below it. The message is already set when 2 is returned.
int CKvData::CheckDelete(CKvDatabase* db, QString& message) {
  if (!IsReferenced(db)) return 1;
  const KvFieldLayout layout = Layout();
  if (layout.codeIndex < 0) return 0;
  const QString code = m_sValues.value(layout.codeIndex);
  message = QStringLiteral("“") + code + QStringLiteral("”已被引用，不能删除！");
  std::unique_ptr<CKvData> parent = NewSameType();
  // The sibling count needs the parent's code as its key, so it runs on a copy and leaves this
  // record's values alone.
  parent->CopyValues(this);
  const QString parentCode = ParentCode(code);
  parent->m_sValues[layout.codeIndex] = parentCode;
  // Counts the record itself among the children of its parent, so 1 means it has no siblings and 0
  // that its row is gone.
  const int n = parent->LoadRecord(db, modeChildren, true);
  if (n == 0) {
    message = QStringLiteral("“") + code + QStringLiteral("”已不存在！");
    return 0;
  }
  if (n > 1) return 0;
  if (!parentCode.isEmpty()) return 2;
  // The count includes the code's own row, so more than 1 means there are records below it. This
  // load also replaces the record's values with the first row found.
  return LoadRecord(db, modeCodeAndBelow, true) > 1 ? 2 : 0;
}

bool CKvData::CompareKeyFields(const CKvData* other) const {
  // Layout is not const because it runs InitValueArrays, which may resize the value arrays.
  auto* self = const_cast<CKvData*>(this);
  const KvFieldLayout l = self->Layout();
  for (int i = 0; i < l.keyFlags.size(); ++i) {
    if (l.keyFlags[i] != 1) continue;
    if (i < l.nLongs) {
      if (m_lValues.value(i) != other->m_lValues.value(i)) return false;
    } else if (i < l.nLongs + l.nDoubles) {
      const int d = i - l.nLongs;
      // Doubles that differ by no more than 1e-7 count as the same key.
      if (std::fabs(m_dValues.value(d) - other->m_dValues.value(d)) > 1e-7) return false;
    } else {
      const int t = i - l.nLongs - l.nDoubles;
      if (m_sValues.value(t) != other->m_sValues.value(t)) return false;
    }
  }
  return true;
}

// ---- The bookkeeping account ------------------------------------------------

std::unique_ptr<CKvData> CJxSubt::NewSameType() const {
  auto copy = std::make_unique<CJxSubt>();
  // TableName looks at the settings, so without them the copy could work on the other table.
  copy->m_nParams = m_nParams;
  return copy;
}

QString CJxSubt::TableName() const {
  return !m_nParams.isEmpty() && m_nParams[0] == 0 ? QStringLiteral("XM") : QStringLiteral("Subt");
}

void CJxSubt::GetTableDef(QString* table, QStringList* fields) {
  *table = TableName();
  *fields = {QStringLiteral("|CLAS"), QStringLiteral("DLF"), QStringLiteral("DLW"), QStringLiteral("#-#KNO"),
             QStringLiteral("?NA"),   QStringLiteral("OP"),  QStringLiteral("FZ"),  QStringLiteral("FZN"),
             QStringLiteral("DL"),    QStringLiteral("K0"),  QStringLiteral("K1"),  QStringLiteral("K2"),
             QStringLiteral("K3"),    QStringLiteral("K4")};
}

// Runs on every ParseFieldDefs, so arrays of the right size are left untouched; otherwise building
// a query would wipe the key it needs. The sizes 3 and 11 must match the order and number of
// fields in GetTableDef.
void CJxSubt::InitValueArrays() {
  if (m_lValues.size() != 3) m_lValues = QList<qint32>(3, 0);
  m_dValues.clear();
  if (m_sValues.size() != 11) m_sValues = QStringList(QList<QString>(11));
}

// Looks in the account's own table: for code "1-2" it counts the rows "1-2" and "1-2-*" whose OP
// is not '0'.
void CJxSubt::GetReferenceQueries(QStringList* queries) {
  const QString code = m_sValues.value(0);
  *queries << QStringLiteral("%1 Where (KNO=%2 Or KNO Like %3) And OP<>'0'")
                  .arg(TableName(), SqlQuote(code), SqlQuote(code + QStringLiteral("-*")));
}

// This record holds the new code and the old one is passed in. The whole branch moves in one
// statement: from "1-2" to "1-5", Mid(KNO,4) keeps the "-3" of "1-2-3", which becomes "1-5-3".
void CJxSubt::RenameCode(CKvDatabase* db, CKvData* old) {
  const QString from = old->m_sValues.value(0);
  const QString to = m_sValues.value(0);
  db->Execute(QStringLiteral("Update %1 Set KNO=%2 & Mid(KNO,%3) Where KNO=%4 Or KNO Like %5")
                  .arg(TableName(), SqlQuote(to))
                  .arg(from.size() + 1)
                  .arg(SqlQuote(from), SqlQuote(from + QStringLiteral("-*"))));
}

// The entries follow the order in which GetTableDef starts its list: the three longs, then the
// code and the name.
void CJxSubt::GetFieldProps(QList<CKvFieldProp>* props) {
  CKvFieldProp p;
  p.Set(QStringLiteral("级次"), QStringLiteral("NUMBER 1 13"), 0, 0, 1);
  *props << p;
  p.Set(QStringLiteral("多栏式子目栏方向"), QStringLiteral("NUMBER -1 1"), 0, 0, 1);
  *props << p;
  p.Set(QStringLiteral("多栏式子目栏的栏宽"), QStringLiteral("NUMBER 0 99"), 0, 0, 1);
  *props << p;
  p.Set(QStringLiteral("账户代码"), QStringLiteral("CLASSNOSTRING"), 0, 0, 0);
  *props << p;
  p.Set(QStringLiteral("账户名称"), QStringLiteral("MDBSTRING"), 0, 0, 0);
  *props << p;
}

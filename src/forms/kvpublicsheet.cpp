/*
 * Checks, confirms and stores an edited table-form definition, and turns its columns, header
 * blocks and print fields into list texts and clipboard lines. The check functions read the
 * definition, KvAskDefinitionChanges compares it with the loaded copy and puts the differences to
 * the document, and KvStoreDefinition writes the result without asking anything itself, so the
 * questions have to be settled before it runs. The clipboard writers and parsers work in pairs and
 * must agree on the number and order of lines per element.
 */
#include "forms/kvpublicsheet.h"

#include <QSet>

#include "app/kvapp.h"
#include "data/kvdatabase.h"
#include "data/kvdbhelpers.h"
#include "forms/kvdoc.h"
#include "forms/kvdoctemplate.h"
#include "forms/kvpublicedit.h"
#include "ui/kvprintformat.h"
#include "util/numbertext.h"

namespace {

// The settings group of the remembered open parameters of a form.
constexpr int kParamGroup = 9000;

// The first index where two lists differ (-1 when their sizes differ, the
// size when they are equal).
template <typename T>
int FirstDifference(const QList<T>& a, const QList<T>& b) {
  // Neither -1 nor a real index equals the size, so callers need one test against the size. Two
  // empty lists give 0, which is their size and means equal.
  if (a.size() != b.size()) return -1;
  for (int i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return i;
  return static_cast<int>(a.size());
}

}  // namespace

// Lists the cells of all blocks, then compares the list with its set and its length with the
// expected total. For 2 header rows and 3 visible columns, blocks (1,1)-(1,2), (2,1)-(3,1),
// (2,2)-(2,2) and (3,2)-(3,2) list 2+2+1+1 = 6 cells and pass.
bool KvCheckHeaderBlocks(const CFormDefine& def, QString* pWarning) {
  const int n = KvVisibleColumnCount(def);
  QList<QPair<int, int>> cells;
  for (const CFormTopWord& b : def.m_blocks) {
    // An inverted block would add no cells in the loops below and show up merely as incomplete
    // cover, so it is caught first and named by its corners.
    if (b.nCol2 < b.nCol1 || b.nRow2 < b.nRow1) {
      *pWarning = QStringLiteral("警告：栏头单元格定义存在不合适的矩形块\n左上角(%1,%2)，右下角(%3,%4)！！\n存盘吗？")
                      .arg(b.nCol1)
                      .arg(b.nRow1)
                      .arg(b.nCol2)
                      .arg(b.nRow2);
      return false;
    }
    for (int c = b.nCol1; c <= b.nCol2; ++c)
      for (int r = b.nRow1; r <= b.nRow2; ++r) cells.append({c, r});
  }
  const QSet<QPair<int, int>> distinct(cells.begin(), cells.end());
  // Must come before the total: in a 2x2 header, three different cells with one of them listed
  // twice also count 4.
  if (distinct.size() != cells.size()) {
    *pWarning = QStringLiteral("警告：栏头单元格定义存在重复矩形块！！ 存盘吗？");
    return false;
  }
  if (cells.size() != def.nTopNum * n) {
    *pWarning = QStringLiteral("警告：栏头单元块未定义完备！ 存盘吗？");
    return false;
  }
  return true;
}

int KvHeaderRowsMinimum(const CFormDefine& def) {
  int rows = 1;
  for (const CFormTopWord& b : def.m_blocks) rows = qMax(rows, qMax(b.nRow1, b.nRow2));
  return rows;
}

bool KvFormNumberInUse(CKvDoc* pDoc, int nForm) {
  const int module = pDoc->m_define.nFlag;
  if (pDoc->m_pDb &&
      QueryLong(pDoc->m_pDb, QStringLiteral("SELECT Count(*) FROM KvFormList WHERE nFlag=? AND nForm=?"),
                {module, nForm}) > 0)
    return true;
  // Without an application object or a data type of this class, the stored forms alone decide.
  CKvApp* app = GetKvApp();
  auto* type = app ? dynamic_cast<CFormDataType*>(app->FindDataType(pDoc->m_nDataTypeId)) : nullptr;
  CFormEntry entry;
  return type && type->FindEntry(&entry, module, nForm);
}

// The kinds asked are -1 for a change of any sort, 5 form number, 3 title, 4 header rows, 6
// per-page sums, 0 columns, 1 blocks and 2 print fields.
bool KvAskDefinitionChanges(CKvDoc* pDoc, const CFormDefine& unchanged, CFormDefine& edited) {
  auto* before = const_cast<CFormDefine*>(&unchanged);
  auto ask = [&](int kind, int index) { return pDoc->CanChangeDefinition(true, kind, index, before, &edited); };
  if (edited == unchanged) return true;
  if (!ask(-1, 0)) return false;
  if (edited.nForm != unchanged.nForm && !ask(5, 0)) return false;
  if (edited.sTitle != unchanged.sTitle && !ask(3, 0)) return false;
  if (edited.nTopNum != unchanged.nTopNum && !ask(4, 0)) return false;
  if (edited.bPerPage != unchanged.bPerPage && !ask(6, 0)) return false;
  // The document gets the index of the first differing column, or -1 when the number of columns
  // changed: an edit to the third of five gives 2, a sixth column gives -1.
  int d = FirstDifference(edited.m_columns, unchanged.m_columns);
  if (d != edited.m_columns.size() && !ask(0, d)) return false;
  d = FirstDifference(edited.m_blocks, unchanged.m_blocks);
  if (d != edited.m_blocks.size() && !ask(1, d)) return false;
  d = FirstDifference(edited.m_notes, unchanged.m_notes);
  if (d != edited.m_notes.size() && !ask(2, d)) return false;
  return true;
}

void KvStoreDefinition(CKvDoc* pDoc, CFormDefine* pEdited, const CFormDefine& unchanged) {
  CKvDatabase* db = pDoc->m_pDb;
  const int module = unchanged.nFlag;
  const int oldForm = unchanged.nForm;
  const int newForm = pEdited->nForm;
  const bool renumbered = newForm != oldForm;
  {
    CKvTransaction trans(db);
    if (renumbered) {
      // The settings move before the print format is loaded below, since it is looked up under the
      // new number. RTrim lets keys stored with trailing blanks match.
      for (const char* table : {"KVPAGESET", "KVFONT", "FIELDWIDTH"})
        db->Execute(QStringLiteral("UPDATE %1 SET SFIELDMODE=? WHERE nFlag=? AND RTrim(SFIELDMODE)=?")
                        .arg(QLatin1String(table)),
                    {FormFieldMode(newForm), module, FormFieldMode(oldForm)}, dbFailOnError);
    }
    pDoc->ApplyColumnVisibility(pEdited);
    pEdited->Bind(db, module, newForm);
    CKvPrintFormat format;
    format.Load(db, module, FormFieldMode(newForm));
    // With an unchanged number this deletes the very key that StoreForm writes next, so the order
    // cannot be swapped.
    DeleteFormDefinition(module, oldForm, db);
    pEdited->StoreForm(&format);
    trans.Commit();
  }
  if (!renumbered) return;
  // The settings database has its own transaction, begun after the data file has committed, and is
  // skipped when it is not open.
  if (CKvDatabase* settings = GetSettingsDatabase(); settings && settings->IsOpen()) {
    CKvTransaction trans(settings);
    settings->Execute(QStringLiteral("UPDATE SysCsTab SET CsNa=? WHERE Cs=? AND CsN=? AND CsNa=?"),
                      {FormFieldMode(newForm), kParamGroup, module, FormFieldMode(oldForm)}, dbFailOnError);
    trans.Commit();
  }
  // An open document of the form would otherwise write its rows and
  // parameters under the old number when it closes.
  if (pDoc->m_entry.nEntryId == oldForm) {
    pDoc->m_entry.nEntryId = newForm;
    pDoc->m_define.nForm = newForm;
  }
  if (CKvDocTemplate* t = pDoc->GetFormTemplate()) {
    for (CKvDocumentBase* base : t->GetDocuments()) {
      auto* doc = qobject_cast<CKvDoc*>(base);
      // The same number in another data file belongs to a different form, so the database must
      // match too.
      if (!doc || doc == pDoc || doc->m_pDb != db || doc->m_entry.nEntryId != oldForm) continue;
      doc->m_entry.nEntryId = newForm;
      doc->m_define.nForm = newForm;
    }
  }
}

// ---- Pages ----

QStringList KvColumnListTexts(const CFormFormula& column, int pos) {
  QString name, type, align, formula;
  int kind = 0, scale = 0, sum = 0;
  column.ParseDescriptor(&name, &type, &align, &kind, &formula, &scale, &sum);
  const QString kindText = kind == 0 ? QStringLiteral("固定栏") : kind == 1 ? QStringLiteral("公式栏") : QStringLiteral("运算栏");
  const QString typeText = type.startsWith(QStringLiteral("NUMBER")) ? QStringLiteral("数值") : QStringLiteral("文字");
  // An empty alignment counts as left, and a value other than LEFT or RIGHT shows as centred.
  const QString alignText = (align.isEmpty() || align == QStringLiteral("LEFT")) ? QStringLiteral("居左")
                            : align == QStringLiteral("RIGHT")                   ? QStringLiteral("居右")
                                                                                 : QStringLiteral("居中");
  const QString sumText = sum == 0 ? QString() : sum == 1 ? QStringLiteral("√↓") : QStringLiteral("√→");
  // nFact packs two numbers: 1203 shows as 12 and 3 in separate cells.
  return {QString::number(pos + 1),
          name,
          formula,
          kindText,
          typeText,
          alignText,
          QString::number(column.nFact / 100),
          QString::number(column.nFact % 100),
          QString::number(column.nLess),
          QString::number(column.nMore),
          KvScaleName(scale),
          sumText};
}

bool KvMayToggleColumn(CKvDoc* pDoc, CFormDefine* pDef, int pos) {
  if (pos < 0 || pos >= pDef->m_columns.size()) return false;
  // The last two digits of nType are the column's id. Without one the user may choose freely; with
  // one the document has to answer 2.
  if (pDef->m_columns[pos].nType % 100 == 0) return true;
  return !pDoc || pDoc->GetColumnVisibility(pDef, pos) == 2;
}

QStringList KvBlockListTexts(const CFormTopWord& b) {
  return {b.sWords, QStringLiteral("(%1,%2)").arg(b.nCol1).arg(b.nRow1),
          QStringLiteral("(%1,%2)").arg(b.nCol2).arg(b.nRow2)};
}

QStringList KvNoteListTexts(const CFormHeadNote& n) {
  // nColPecent packs a percentage below a second number, so 325 shows as 25％ and 3. nRow is kept
  // from 0 and shown from 1.
  return {n.sNote,
          n.sWords,
          n.bIsTail ? QStringLiteral("表尾") : QStringLiteral("表头"),
          QString::number(n.nRow + 1),
          QStringLiteral("%1％").arg(n.nColPecent % 100),
          QString::number(n.nColPecent / 100),
          n.bIsUse ? QStringLiteral("套打") : QStringLiteral("不套打")};
}

QStringList KvBlockClipLines(const QList<CFormTopWord>& blocks) {
  // The words get a line of their own, so commas in them cannot disturb the four corner numbers.
  QStringList lines;
  for (const CFormTopWord& b : blocks)
    lines << b.sWords << QStringLiteral("%1,%2,%3,%4").arg(b.nCol1).arg(b.nRow1).arg(b.nCol2).arg(b.nRow2);
  return lines;
}

QStringList KvNoteClipLines(const QList<CFormHeadNote>& notes) {
  QStringList lines;
  // KvParseNoteClip reads these seven lines by position, so a change of order or number must be
  // made in both.
  for (const CFormHeadNote& n : notes)
    lines << n.sNote << n.sWords << QString::number(n.bIsTail) << QString::number(n.nRow)
          << QString::number(n.nColPecent) << QString::number(n.bIsUse) << QString::number(n.bIsSystem);
  return lines;
}

QList<CFormTopWord> KvParseBlockClip(const QStringList& lines) {
  QList<CFormTopWord> out;
  if (lines.size() % 2 != 0) return out;
  for (int i = 0; i + 1 < lines.size(); i += 2) {
    const QStringList n = lines[i + 1].split(u',');
    // Missing or unreadable numbers become 0: "1,2" gives the corners 1,2 and 0,0.
    auto at = [&](int k) { return k < n.size() ? TextToInt(n[k].trimmed(), 0) : 0; };
    CFormTopWord b;
    b.Set(at(0), at(1), at(2), at(3), lines[i]);
    out.append(b);
  }
  return out;
}

QList<CFormHeadNote> KvParseNoteClip(const QStringList& lines) {
  QList<CFormHeadNote> out;
  if (lines.size() % 7 != 0) return out;
  for (int i = 0; i + 6 < lines.size(); i += 7) {
    auto v = [&](int k) { return TextToInt(lines[i + k].trimmed(), 0); };
    CFormHeadNote n;
    n.Set(v(2), v(3), v(4), v(5), v(6), lines[i], lines[i + 1]);
    out.append(n);
  }
  return out;
}

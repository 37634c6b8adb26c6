/*
 * Turns the text typed into the column, header block and print field editors into changes of a
 * CFormDefine. An Apply function first converts and checks its input, answering the first fault
 * with a message and a control id, and writes to the definition after the last check. Several
 * values share one integer: a column's type word holds its id and visibility, nFact its two
 * widths, nColPecent a field's position and length. The formula check of the column editor also
 * serves whole stored forms, where faults are split into those that refuse the form and those that
 * are just warnings.
 */
#include "forms/kvpublicedit.h"

#include <QSet>

#include "forms/kvdoc.h"
#include "util/kvgbk.h"

namespace {

// Control ids of the editors, where their messages send the focus.
enum {
  // An id is unique within one editor only: 1028 is the caption of the block editor and also the
  // scale combo of the column editor.
  kRowEdit = 1039,
  kPosEdit = 1041,
  kPosSpin = 1042,
  kLengthEdit = 1045,
  kPromptEdit = 1047,
  kContentEdit = 1048,
  kCol1Edit = 1029,
  kRow1Edit = 1031,
  kCol2Edit = 1033,
  kRow2Edit = 1035,
  kBlockCaption = 1028,
  kOrderEdit = 1010,
  kNameEdit = 1014,
  kFormulaEdit = 1018,
  kTypeCombo = 1019,
  kDisplayEdit = 1020,
  kEditWidthEdit = 1022,
  kLessEdit = 1024,
  kMoreEdit = 1026,
  kScaleCombo = 1028,
};

// Leading blanks stay and count as part of the text. Callers trim before testing for empty or too
// long, so a text of blanks is refused as empty.
QString TrimRight(QString text) {
  qsizetype n = text.size();
  while (n > 0 && text.at(n - 1).isSpace()) --n;
  text.truncate(n);
  return text;
}

KvEditCheck Fail(const char* message, int focus) { return {QString::fromUtf8(message), focus}; }

}  // namespace

// Blanks around the number are accepted; empty text fails the conversion. *pValue is written on
// success only. A range with hi below lo refuses every number, as happens to block columns when
// the form has no visible column (1..0).
bool KvTextInRange(const QString& text, int lo, int hi, int* pValue) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v < lo || v > hi) return false;
  if (pValue) *pValue = v;
  return true;
}

QString KvScaleName(int exponent) {
  // Indexed by exponent + 6: -6 takes entry 0, 0 takes entry 6 (原数) and 6 takes entry 12.
  static const char* const kNames[] = {"百万分之一", "十万分之一", "万分之一", "千分之一", "百分之一",
                                       "十分之一",   "原数",       "十倍",     "百倍",     "千倍",
                                       "万倍",       "十万倍",     "百万倍"};
  if (exponent < -6 || exponent > 6) return QString();
  return QString::fromUtf8(kNames[exponent + 6]);
}

// The type word is the column's id in its last two digits plus 100 when visible: 105 is column id
// 5 shown, 5 is the same column hidden, 100 a visible column without an id.
int KvVisibleColumnCount(const CFormDefine& def) {
  int n = 0;
  for (const CFormFormula& c : def.m_columns)
    if (c.nType >= 100) ++n;
  return n;
}

// ---- Print fields ----

void KvNoteLengthRange(CKvDoc* pDoc, const CFormDefine& def, int index, bool newMode, int* pMin, int* pMax,
                       bool* pEnabled) {
  *pMin = 0;
  *pMax = newMode ? 10 : 50;
  *pEnabled = false;
  if (newMode || index < 0 || index >= def.m_notes.size() || !def.m_notes[index].bIsSystem) return;
  // The defaults are built in a copy, so the edited form stays untouched, and its own fields are
  // cleared first so that they are not searched as defaults. Without a document the list stays
  // empty and the range is 1..1.
  CFormDefine defaults = def;
  defaults.m_notes.clear();
  if (pDoc) pDoc->InitDefaultNotes(&defaults);
  *pEnabled = true;
  *pMin = 1;
  *pMax = 1;
  if (defaults.m_notes.isEmpty()) return;
  // The first default stands in when no prompt matches. Its length is nColPecent / 100, so 1235
  // gives 12; qMax keeps the range from becoming 1..0.
  const CFormHeadNote* pick = &defaults.m_notes.first();
  for (const CFormHeadNote& n : defaults.m_notes)
    if (n.sNote == def.m_notes[index].sNote) {
      pick = &n;
      break;
    }
  *pMax = qMax(1, pick->nColPecent / 100);
}

// In edit mode `index` must be a valid field index: it is used without a check once the input has
// passed.
KvEditCheck KvApplyHeadNote(CFormDefine* pDef, int index, bool newMode, const KvNoteInput& in) {
  int row = 0, pos = 0, length = 0;
  if (!KvTextInRange(in.rowText, 1, 15, &row)) return Fail("显示行次超界！", kRowEdit);
  if (!KvTextInRange(in.posText, 0, 100, &pos)) return Fail("栏位置超界！", kPosEdit);
  if (!KvTextInRange(in.lengthText, in.lengthMin, in.lengthMax, &length))
    return Fail("编辑框长度不合适！", kLengthEdit);
  const QString prompt = TrimRight(in.prompt);
  const QString content = TrimRight(in.content);
  if (prompt.isEmpty()) return Fail("字域提示不能为空，重输！", kPromptEdit);
  // The stored prompt column holds 20 bytes: a longer prompt would fail the
  // store half-way.
  if (kvgbk::Length(prompt) > kKvNotePromptBytes) return Fail("字域提示超长，重输！", kPromptEdit);
  if (content.isEmpty()) return Fail("显示内容不能为空，重输！", kContentEdit);
  if (kvgbk::Length(content) > kKvNoteContentBytes) return Fail("显示内容超长，重输！", kContentEdit);
  const int tail = in.tail ? 1 : 0;
  if (newMode) {
    // Stored rows count from 0 while the typed row counts from 1, so a typed 3 is compared with a
    // stored 2. Head and tail fields may share a row and position.
    for (const CFormHeadNote& n : pDef->m_notes)
      if (n.nRow == row - 1 && (n.bIsTail ? 1 : 0) == tail && n.nColPecent % 100 == pos)
        return Fail("该字域的位置已存在!", kPosSpin);
  }
  // Prompts are unique over head and tail together. An edited field skips itself, otherwise it
  // could not keep its own prompt.
  for (int i = 0; i < pDef->m_notes.size(); ++i)
    if ((newMode || i != index) && pDef->m_notes[i].sNote == prompt)
      return Fail("该字域提示已存在!", kPromptEdit);

  // Position 35 with length 12 is stored as 1235; readers take the length by / 100 and the
  // position by % 100.
  const int word = pos + length * 100;
  if (newMode) {
    CFormHeadNote n;
    n.Set(tail, row - 1, word, in.overlay ? 1 : 0, 0, prompt, content);
    pDef->m_notes.append(n);
  } else {
    CFormHeadNote& n = pDef->m_notes[index];
    // The system mark is carried over from the stored field, as the editor does not offer it; the
    // field list refuses to delete fields that have it.
    n.Set(tail, row - 1, word, in.overlay ? 1 : 0, n.bIsSystem, prompt, content);
  }
  return {};
}

// ---- Blocks ----

bool KvFindFreeBlockCell(const CFormDefine& def, int* pCol, int* pRow) {
  // With no header rows or no visible columns the loops do not run: the answer is false and the
  // outputs keep their values.
  const int n = KvVisibleColumnCount(def);
  for (int r = 1; r <= def.nTopNum; ++r)
    for (int c = 1; c <= n; ++c) {
      bool covered = false;
      for (const CFormTopWord& b : def.m_blocks)
        if (c >= b.nCol1 && c <= b.nCol2 && r >= b.nRow1 && r <= b.nRow2) {
          covered = true;
          break;
        }
      if (!covered) {
        *pCol = c;
        *pRow = r;
        return true;
      }
    }
  return false;
}

KvEditCheck KvApplyTopWord(CFormDefine* pDef, int index, bool newMode, const KvBlockInput& in, bool* pUnchanged) {
  if (pUnchanged) *pUnchanged = false;
  const int n = KvVisibleColumnCount(*pDef);
  const int r = pDef->nTopNum;
  int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!KvTextInRange(in.col1Text, 1, n, &c1)) return Fail("左上角栏坐标超界！", kCol1Edit);
  if (!KvTextInRange(in.row1Text, 1, r, &r1)) return Fail("左上角行坐标超界！", kRow1Edit);
  if (!KvTextInRange(in.col2Text, 1, n, &c2)) return Fail("右下角栏坐标超界！", kCol2Edit);
  if (!KvTextInRange(in.row2Text, 1, r, &r2)) return Fail("右下角行坐标超界！", kRow2Edit);
  const QString caption = TrimRight(in.caption);
  CFormTopWord block;
  block.Set(c1, r1, c2, r2, caption);
  // Compared before the corner order, caption and overlap tests, so an existing block that would
  // fail one of these can still be closed unchanged. The coordinate ranges above have to hold even
  // then.
  if (!newMode && index >= 0 && index < pDef->m_blocks.size() && pDef->m_blocks[index] == block) {
    if (pUnchanged) *pUnchanged = true;
    return {};
  }
  // Equal corners are allowed and make a block of a single cell.
  if (c2 < c1 || r2 < r1) return Fail("单元块定义不合适！", 0);
  if (caption.isEmpty()) return Fail("栏名不能为空！", kBlockCaption);
  for (int i = 0; i < pDef->m_blocks.size(); ++i) {
    if (!newMode && i == index) continue;
    const CFormTopWord& b = pDef->m_blocks[i];
    // Corners are inclusive, so blocks overlap when they share a column and a row. In the same
    // row, columns 2..3 collide with 1..2, while 3..4 do not because 3 <= 2 fails.
    if (c1 <= b.nCol2 && c2 >= b.nCol1 && r1 <= b.nRow2 && r2 >= b.nRow1)
      return Fail("当前定义的单元块与已定义的重叠！", 0);
  }
  if (newMode)
    pDef->m_blocks.append(block);
  else
    pDef->m_blocks[index] = block;
  return {};
}

// ---- Columns ----

void KvColumnWidthLimits(CKvDoc* pDoc, const CFormDefine& def, int pos, bool newMode, int* pDisplayMax,
                         int* pEditMax) {
  *pDisplayMax = kFormColumnWidthMax;
  *pEditMax = kFormColumnWidthMax;
  // Columns added in the editor have id 0 and no default to take limits from, so they keep the
  // general maximum.
  if (newMode || pos < 0 || pos >= def.m_columns.size() || def.m_columns[pos].nType % 100 == 0) return;
  CFormDefine defaults = def;
  defaults.m_columns.clear();
  if (pDoc) pDoc->InitDefaultColumns(&defaults);
  if (pos >= defaults.m_columns.size()) return;
  // nFact is display width * 100 + edit width: 1210 allows 12 for display and 10 for editing.
  const int fact = defaults.m_columns[pos].nFact;
  *pEditMax = qMax(1, fact % 100);
  *pDisplayMax = qMax(1, fact / 100);
}

// Returns a copy, so the caller can change it freely before its checks are done.
CFormFormula KvPatternColumn(const CFormDefine& def, int pos) {
  if (pos >= 0 && pos < def.m_columns.size()) return def.m_columns[pos];
  if (!def.m_columns.isEmpty()) return def.m_columns.last();
  CFormFormula c;
  c.Set(100, 1010, 2, 2, QString());
  c.BuildDescriptor(QStringLiteral("新栏"), QStringLiteral("NUMBER"), QStringLiteral("RIGHT"), 1, QString(), 0, 0);
  return c;
}

// On entry *pPos is a 0-based index, which must exist in edit mode; on success it is the 1-based
// order. A failure leaves it as it was.
KvEditCheck KvApplyFormula(CFormDefine* pDef, int* pPos, bool newMode, const KvColumnInput& in) {
  const QString name = TrimRight(in.name);
  int order = 0, display = 0, edit = 0, less = 0, more = 0;
  if (name.isEmpty()) return Fail("栏名不能为空，重输！", kNameEdit);
  if (!KvTextInRange(in.orderText, 1, in.orderMax, &order)) return Fail("栏顺序号超界！", kOrderEdit);
  if (!KvTextInRange(in.displayText, 1, in.displayMax, &display)) return Fail("显示宽度超界！", kDisplayEdit);
  if (!KvTextInRange(in.editText, 1, in.editMax, &edit)) return Fail("编辑宽度超界！", kEditWidthEdit);
  if (!KvTextInRange(in.lessText, in.lessMin, in.lessMax, &less))
    return Fail("至少保留小数位数不合适！", kLessEdit);
  if (!KvTextInRange(in.moreText, in.moreMin, in.moreMax, &more))
    return Fail("最多保留小数位数不合适！", kMoreEdit);
  if (more < less) return Fail("最多保留小数位数不合适！", kMoreEdit);
  if (in.typeSel < 0) return Fail("未选择栏类型！", kTypeCombo);
  if (in.scaleSel < 0) return Fail("未选择放缩因子！", kScaleCombo);

  const int pos = *pPos;
  CFormFormula col = KvPatternColumn(*pDef, pos);
  col.nFact = display * 100 + edit;
  col.nLess = less;
  col.nMore = more;
  QString oldName, type, align, formula;
  int kind = 0, scale = 0, sum = 0;
  // The old descriptor is read for the value type and kind, which a fixed column (kind 0) has to
  // keep. Name, alignment, formula, scale and sum are replaced from the input.
  col.ParseDescriptor(&oldName, &type, &align, &kind, &formula, &scale, &sum);
  sum = in.sumSel;
  // Selection 0 becomes kind 1 and selection 1 becomes kind 2, the computed column. A new column
  // gets its kind here even when its pattern is a fixed one.
  if (newMode || kind > 0) {
    kind = in.typeSel + 1;
    if (in.text) {
      type = QStringLiteral("MDBSTRING");
      sum = 0;
    } else {
      type = QStringLiteral("NUMBER");
    }
  }
  if (sum < 0) sum = 0;
  // A sum produced by the horizontal computation (2) needs a computed column; for other kinds it
  // falls back to the vertical sum (1).
  if (sum == 2 && kind < 2) sum = 1;
  align = in.align == 1 ? QStringLiteral("MID") : in.align == 2 ? QStringLiteral("RIGHT") : QStringLiteral("LEFT");
  scale = in.scaleSel - 6;
  col.BuildDescriptor(name, type, align, kind, in.formula, scale, sum);
  // Measured on the whole descriptor, because name, type, alignment and formula share its bytes: a
  // long name leaves less room for the formula.
  if (kvgbk::Length(col.sFormula) > kKvDescriptorBytes) return {KvFormulaTooLongWords(), kFormulaEdit};
  if (kind == 2) {
    // Ranges read the visible columns the form has with this one.
    const int columns = KvVisibleColumnCount(*pDef) + (newMode ? 1 : 0);
    if (const QString fault = KvComputedFormulaFault(in.formula, columns); !fault.isEmpty())
      return {fault, kFormulaEdit};
  }

  int at = pos;
  if (newMode) {
    at = qBound(0, pos, static_cast<int>(pDef->m_columns.size()));
    // Replaces the type word copied from the pattern, so a new column is visible and does not
    // duplicate the pattern's id.
    col.nType = 100;
    pDef->m_columns.insert(at, col);
  } else {
    pDef->m_columns[at] = col;
  }
  // The new column is already counted here. With five columns after an insert at index 4 and order
  // 2, it moves to index 1 and *pPos becomes 2.
  const int to = qBound(0, order - 1, static_cast<int>(pDef->m_columns.size()) - 1);
  pDef->m_columns.move(at, to);
  *pPos = to + 1;
  return {};
}

QString KvComputedFormulaFault(const QString& formula, int columns) {
  QString f = formula;
  CCaculate calc;
  int pass = 0;
  if (!CKvDoc::StripColumnFormula(&calc, f, &pass)) return QString();
  bool outside = false;
  // `outside` is looked at only after the expansion succeeded, so ranges that grow too long are
  // reported first.
  if (!CKvDoc::ExpandColumnRanges(f, columns, &outside)) return CKvDoc::RangesTooLongWords() + QStringLiteral("！");
  if (outside) return KvRangeOutsideWords();
  return QString();
}

QString KvRangeOutsideWords() { return QStringLiteral("公式中的栏范围超界！"); }

namespace {

// Each computed column of a stored form with what the column editor says of
// its formula.
template <typename F>
void ForEachComputedFault(const CFormDefine& def, F&& visit) {
  // Hidden columns do not count for the range bound, but their own formulas are checked too. The
  // visitor returns false to end the walk.
  const int columns = KvVisibleColumnCount(def);
  for (const CFormFormula& c : def.m_columns) {
    int kind = 0;
    QString name, formula;
    c.ParseDescriptor(&name, nullptr, nullptr, &kind, &formula, nullptr, nullptr);
    if (kind != 2) continue;
    if (const QString fault = KvComputedFormulaFault(formula, columns); !fault.isEmpty())
      if (!visit(name, formula, fault)) return;
  }
}

}  // namespace

QString KvStoredFormulaFault(const CFormDefine& def) {
  // Such a column cannot be stored again: the form could only arrive
  // without it.
  for (const CFormFormula& c : def.m_columns)
    if (kvgbk::Length(c.sFormula) > kKvDescriptorBytes) return KvDescriptorTooLongText(c.sFormula);
  QString first;
  ForEachComputedFault(def, [&](const QString&, const QString& formula, const QString& fault) {
    // A range outside the columns does not refuse the form, so the walk goes on to later columns;
    // KvStoredFormulaWarnings reports it.
    if (fault == KvRangeOutsideWords()) return true;
    first = QStringLiteral("栏公式：“%1”\n%2").arg(formula, fault);
    return false;
  });
  return first;
}

QStringList KvStoredFormulaWarnings(const CFormDefine& def) {
  QStringList warnings;
  ForEachComputedFault(def, [&](const QString& name, const QString& formula, const QString& fault) {
    // A caption's line breaks are no part of the column's name.
    if (fault == KvRangeOutsideWords())
      warnings << QStringLiteral("栏“%1”：栏公式：“%2”\n%3").arg(QString(name).remove(u'\\'), formula, fault);
    // Goes on after each fault, so one call lists every column concerned.
    return true;
  });
  return warnings;
}

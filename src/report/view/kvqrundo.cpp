#include "report/view/kvqrdoc.h"
#include "report/view/kvqrview.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <utility>
#include <vector>

void CKvqrDoc::PushUndoRecord(CKvqrUndoRec rec, bool bAtCurrentCell, bool bUndoStack, bool bNewAction) {
  if (bUndoStack && bNewAction) {
    // A counter below 0 means changes were undone past the last save (or
    // load), so what is stored is only on the redo stack. Once a new change
    // drops that stack no undo leads back there, and the counters alone
    // would come back to 0 with this change: the report then stays changed
    // until it is saved, as after a change without undo.
    if (!m_redoStack.isEmpty() && std::any_of(std::begin(m_nChanges), std::end(m_nChanges), [](int n) { return n < 0; }))
      ++m_nChanges[8];
    m_redoStack.clear();
    m_redoSnapshots.clear();
  }
  if (bAtCurrentCell) {
    rec.nCaretChar = m_qrData.m_nCaretChar;
    rec.nCol = m_qrData.m_nCurCol;
    rec.nRow = m_qrData.m_nCurRow;
  }
  rec.nEditState = m_nEditState;
  if (bUndoStack) {
    if (m_undoStack.size() >= kMaxUndo) {
      // A dropped row/column change takes its snapshot with it.
      if (m_undoStack.first().nKind == UNDO_SNAPSHOT && !m_undoSnapshots.isEmpty())
        m_undoSnapshots.removeFirst();
      m_undoStack.removeFirst();
    }
    m_undoStack.append(rec);
  } else {
    m_redoStack.append(rec);
  }
  if (rec.nKind != UNDO_SNAPSHOT) CountChange(bUndoStack, rec.nEditState, rec.nKind);
}

bool CKvqrDoc::PopUndoRecord(CKvqrUndoRec& rec, bool bUndo) {
  QList<CKvqrUndoRec>& stack = bUndo ? m_undoStack : m_redoStack;
  if (stack.isEmpty()) return false;
  rec = stack.takeLast();
  return true;
}

void CKvqrDoc::CloseTypingRecord() {
  if (!m_undoStack.isEmpty() && m_undoStack.last().nKind == UNDO_TYPING) m_undoStack.last().nKind = UNDO_TEXT;
}

void CKvqrDoc::CountChange(bool bUndoStack, int nEditState, int nKind) {
  if (m_bReadOnly) return;
  const int d = bUndoStack ? 1 : -1;
  switch (nKind) {
    case UNDO_TEXT:
    case UNDO_TYPING:
    case UNDO_BLOCK:
      if (nEditState >= 0 && nEditState < kChangeCounters) m_nChanges[nEditState] += d;
      if (nEditState == EDIT_MASTER_TEXT) m_nChanges[3] += d;
      return;
    case UNDO_CALC:
      m_nChanges[1] += d;
      m_nChanges[m_bSubTable ? 3 : 0] += d;
      return;
    case UNDO_AUDIT:
      m_nChanges[2] += d;
      return;
    default:
      if (nKind >= 0 && nKind + 1 < kChangeCounters) m_nChanges[nKind + 1] += d;
      return;
  }
}


// ---- Reading and writing line texts ---------------------------------------------

namespace {

// Reads up to n whole numbers from the start of a line (blanks between
// them, an optional minus sign); the numbers not read stay 0. Returns how
// many were read.
int ReadNumbers(QStringView line, qint64* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = 0;
  qsizetype p = 0;
  const qsizetype len = line.size();
  int read = 0;
  while (read < n) {
    while (p < len && (line[p] == u' ' || line[p] == u'\t' || line[p] == u'\r' || line[p] == u'\n')) ++p;
    bool neg = false;
    if (p < len && (line[p] == u'-' || line[p] == u'+')) {
      neg = line[p] == u'-';
      ++p;
    }
    if (p >= len || line[p] < u'0' || line[p] > u'9') break;
    qint64 v = 0;
    while (p < len && line[p] >= u'0' && line[p] <= u'9') {
      if (v < (qint64(1) << 40)) v = v * 10 + (line[p].unicode() - u'0');
      ++p;
    }
    out[read++] = neg ? -v : v;
  }
  return read;
}

// Calls f for each line of a line text: lines end with a line feed, which
// must stand at minPos or later; reading stops at the first line that does
// not.
template <typename F>
void ForEachLine(const QString& text, qsizetype minPos, F f) {
  QStringView rest(text);
  while (!rest.isEmpty()) {
    const qsizetype lf = rest.indexOf(u'\n');
    if (lf < 0 || lf < minPos) return;
    f(rest.left(lf + 1));
    rest = rest.mid(lf + 1);
  }
}

void AppendLine(QByteArray& text, std::initializer_list<qint64> numbers) {
  // Digits straight into Latin-1 bytes, made a text once at the end: a
  // whole table's lines are a few hundred thousand numbers.
  char buf[96];
  char* p = buf;
  bool first = true;
  for (qint64 n : numbers) {
    if (!first) *p++ = ' ';
    p = std::to_chars(p, buf + sizeof buf - 1, n).ptr;
    first = false;
  }
  *p++ = '\n';
  text.append(buf, p - buf);
}

// Whether copy and current differ at i (entries missing on either side
// are not compared).
template <typename T>
bool Differs(const QList<T>& copy, const QList<T>& now, qsizetype i) {
  return i < copy.size() && i < now.size() && !(copy[i] == now[i]);
}

int ToInt(qint64 v) { return int(qBound(qint64(INT_MIN), v, qint64(INT_MAX))); }

}  // namespace

bool CKvqrDoc::MakeSizesUndoText(const QList<int>& oldColWidths, const QList<int>& oldRowHeights,
                                 CKvqrUndoRec* pRec) const {
  const CKvqrData& d = m_qrData;
  QByteArray lines;
  pRec->nKind = UNDO_SIZES;
  for (int c = 0; c < d.m_nColNum; ++c)
    if (Differs(oldColWidths, d.m_arColWidth, c)) AppendLine(lines, {0, c, oldColWidths[c]});
  for (int r = 0; r < d.m_nRowNum; ++r)
    if (Differs(oldRowHeights, d.m_arRowHeight, r)) AppendLine(lines, {1, r, oldRowHeights[r]});
  pRec->text = QString::fromLatin1(lines);
  return !pRec->text.isEmpty();
}

bool CKvqrDoc::MakeAlignUndoText(const QList<KvqrPair>& oldAlign, const QList<KvqrPair>& oldSpanStart,
                                 const QList<KvqrPair>& oldSpanEnd, CKvqrUndoRec* pRec) const {
  const CKvqrData& d = m_qrData;
  QByteArray lines;
  pRec->nKind = UNDO_ALIGN;
  for (int r = 0; r < d.m_nRowNum; ++r) {
    for (int c = 0; c < d.m_nColNum; ++c) {
      const qsizetype i = qsizetype(r) * d.m_nColNum + c;
      if (Differs(oldAlign, d.m_arAlign, i)) AppendLine(lines, {0, i, oldAlign[i].first, oldAlign[i].second});
      if (Differs(oldSpanStart, d.m_arSpanStart, i))
        AppendLine(lines, {1, i, oldSpanStart[i].first, oldSpanStart[i].second});
      if (Differs(oldSpanEnd, d.m_arSpanEnd, i))
        AppendLine(lines, {2, i, oldSpanEnd[i].first, oldSpanEnd[i].second});
    }
  }
  pRec->text = QString::fromLatin1(lines);
  return !pRec->text.isEmpty();
}

bool CKvqrDoc::MakeLinesUndoText(const QList<KvqrPair>& oldLineStyle, const QList<KvqrColorPair>& oldLineColor,
                                 const QList<KvColorRef>& oldBkColor, CKvqrUndoRec* pRec) const {
  const CKvqrData& d = m_qrData;
  QByteArray lines;
  // Room for a line of each kind per node: pages never written are never
  // touched, and the text does not move while it grows.
  lines.reserve(qsizetype(d.m_nRowNum + 1) * (d.m_nColNum + 1) * 3 * 24);
  pRec->nKind = UNDO_LINES;
  for (int r = 0; r <= d.m_nRowNum; ++r) {
    for (int c = 0; c <= d.m_nColNum; ++c) {
      const qsizetype node = qsizetype(r) * (d.m_nColNum + 1) + c;
      if (Differs(oldLineStyle, d.m_arLineStyle, node))
        AppendLine(lines, {0, node, oldLineStyle[node].first, oldLineStyle[node].second});
      if (Differs(oldLineColor, d.m_arLineColor, node))
        AppendLine(lines, {1, node, oldLineColor[node].first, oldLineColor[node].second});
      if (r < d.m_nRowNum && c < d.m_nColNum) {
        const qsizetype cell = qsizetype(r) * d.m_nColNum + c;
        if (Differs(oldBkColor, d.m_arBkColor, cell)) AppendLine(lines, {2, cell, oldBkColor[cell], 0});
      }
    }
  }
  pRec->text = QString::fromLatin1(lines);
  return !pRec->text.isEmpty();
}

namespace {

// The record's cell becomes current (kept inside the table).
void SetCurrentFromRecord(CKvqrData& d, const CKvqrUndoRec& rec) {
  d.m_nCaretChar = qMax(0, rec.nCaretChar);
  d.m_nCurCol = qBound(0, rec.nCol, qMax(0, d.m_nColNum - 1));
  d.m_nCurRow = qBound(0, rec.nRow, qMax(0, d.m_nRowNum - 1));
}

// Entry i of an array that covers `count` entries of the table; null when
// the index lies outside either.
template <typename T>
T* ArrayEntry(QList<T>& array, qint64 i, qint64 count) {
  if (i < 0 || i >= count || i >= array.size()) return nullptr;
  return &array[qsizetype(i)];
}

}  // namespace

void CKvqrDoc::ApplySizesUndoText(CKvqrUndoRec rec) {
  CKvqrData& d = m_qrData;
  ForEachLine(rec.text, 2, [&](QStringView line) {
    qint64 v[3];
    ReadNumbers(line, v, 3);
    int* p = v[0] == 0 ? ArrayEntry(d.m_arColWidth, v[1], d.m_nColNum) : ArrayEntry(d.m_arRowHeight, v[1], d.m_nRowNum);
    if (p) *p = ToInt(v[2]);
  });
  SetCurrentFromRecord(d, rec);
}

void CKvqrDoc::ApplyAlignUndoText(CKvqrUndoRec rec) {
  CKvqrData& d = m_qrData;
  const qint64 cells = qint64(d.m_nRowNum) * d.m_nColNum;
  ForEachLine(rec.text, 3, [&](QStringView line) {
    qint64 v[4];
    ReadNumbers(line, v, 4);
    QList<KvqrPair>* array = v[0] == 0 ? &d.m_arAlign : v[0] == 1 ? &d.m_arSpanStart : v[0] == 2 ? &d.m_arSpanEnd : nullptr;
    if (!array) return;
    if (KvqrPair* p = ArrayEntry(*array, v[1], cells)) *p = {ToInt(v[2]), ToInt(v[3])};
  });
  SetCurrentFromRecord(d, rec);
}

void CKvqrDoc::ApplyLinesUndoText(CKvqrUndoRec rec) {
  CKvqrData& d = m_qrData;
  const qint64 nodes = qint64(d.m_nRowNum + 1) * (d.m_nColNum + 1);
  const qint64 cells = qint64(d.m_nRowNum) * d.m_nColNum;
  ForEachLine(rec.text, 3, [&](QStringView line) {
    qint64 v[4];
    ReadNumbers(line, v, 4);
    if (v[0] == 0) {
      if (KvqrPair* p = ArrayEntry(d.m_arLineStyle, v[1], nodes)) *p = {ToInt(v[2]), ToInt(v[3])};
    } else if (v[0] == 1) {
      if (KvqrColorPair* p = ArrayEntry(d.m_arLineColor, v[1], nodes)) *p = {KvColorRef(v[2]), KvColorRef(v[3])};
    } else if (v[0] == 2) {
      if (KvColorRef* p = ArrayEntry(d.m_arBkColor, v[1], cells)) *p = KvColorRef(v[2]);
    }
  });
  SetCurrentFromRecord(d, rec);
}

QString CKvqrDoc::ApplyNumFormatUndoText(const QString& text) {
  CKvqrData& d = m_qrData;
  const qint64 cells = qint64(d.m_nRowNum) * d.m_nColNum;
  // A cell named twice is restored to the pair it had before the first of
  // its lines, so the result restores the table whatever the lines' order.
  QList<KvqrPair> before;
  QList<qsizetype> touched;
  std::vector<bool> seen;
  ForEachLine(text, 1, [&](QStringView line) {
    qint64 v[4];
    const int n = ReadNumbers(line, v, 4);
    if (v[0] < 0 || v[0] >= d.m_nColNum || v[1] < 0 || v[1] >= d.m_nRowNum) return;
    const qsizetype i = qsizetype(v[1]) * d.m_nColNum + qsizetype(v[0]);
    KvqrPair* p = ArrayEntry(d.m_arNumFormat, i, cells);
    if (!p) return;
    const KvqrPair pair{n > 2 ? ToInt(v[2]) : 2, n > 3 ? ToInt(v[3]) : 2};
    if (*p == pair) return;
    if (seen.empty()) seen.resize(size_t(cells));
    if (!seen[size_t(i)]) {
      seen[size_t(i)] = true;
      touched.append(i);
      before.append(*p);
    }
    *p = pair;
  });
  QByteArray resultLines;
  for (qsizetype k = 0; k < touched.size(); ++k) {
    const qsizetype i = touched[k];
    if (before[k] == d.m_arNumFormat[i]) continue;
    AppendLine(resultLines, {i % d.m_nColNum, i / d.m_nColNum, before[k].first, before[k].second});
  }
  return QString::fromLatin1(resultLines);
}

// ---- Cell blocks --------------------------------------------------------------------

KvqrCellBlock KvqrCellBlock::Changed(const CKvqrData& before, const CKvqrData& now) {
  const int cols = qMin(before.m_nColNum, now.m_nColNum);
  const int rows = qMin(before.m_nRowNum, now.m_nRowNum);
  auto cellOf = [](const CKvqrData& d, int c, int r) -> const QString* {
    const qsizetype i = qsizetype(r) * d.m_nColNum + c;
    return i < d.m_arCell.size() ? &d.m_arCell[i] : nullptr;
  };
  static const QString kEmpty;
  auto differs = [&](int c, int r) {
    const QString* a = cellOf(before, c, r);
    const QString* b = cellOf(now, c, r);
    return *(a ? a : &kEmpty) != *(b ? b : &kEmpty);
  };
  int left = cols, top = rows, right = -1, bottom = -1;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (!differs(c, r)) continue;
      left = qMin(left, c);
      top = qMin(top, r);
      right = qMax(right, c);
      bottom = qMax(bottom, r);
    }
  }
  KvqrCellBlock block;
  if (right < 0) return block;
  block.nCol = left;
  block.nRow = top;
  block.nCols = right - left + 1;
  block.nRows = bottom - top + 1;
  block.cells.reserve(qsizetype(block.nCols) * block.nRows);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (differs(c, r)) {
        const QString* a = cellOf(before, c, r);
        block.cells.append(a ? *a : QString());
      } else {
        block.cells.append(std::nullopt);
      }
    }
  }
  return block;
}

KvqrCellBlock KvqrCellBlock::PasteInto(CKvqrData* data) const {
  KvqrCellBlock replaced;
  if (IsEmpty()) return replaced;
  replaced.nCol = nCol;
  replaced.nRow = nRow;
  replaced.nCols = nCols;
  replaced.nRows = nRows;
  replaced.cells.resize(qsizetype(nCols) * nRows);
  bool any = false;
  for (int r = 0; r < nRows; ++r) {
    const int row = nRow + r;
    if (row < 0 || row >= data->m_nRowNum) continue;
    for (int c = 0; c < nCols; ++c) {
      const int col = nCol + c;
      const qsizetype k = qsizetype(r) * nCols + c;
      if (col < 0 || col >= data->m_nColNum || k >= cells.size() || !cells[k]) continue;
      const qsizetype i = qsizetype(row) * data->m_nColNum + col;
      if (i >= data->m_arCell.size() || data->m_arCell[i] == *cells[k]) continue;
      replaced.cells[k] = std::exchange(data->m_arCell[i], *cells[k]);
      any = true;
    }
  }
  return any ? replaced : KvqrCellBlock();
}

bool CKvqrDoc::MakeBlockRecord(const CKvqrData& before, int nKind, CKvqrUndoRec* pRec) const {
  KvqrCellBlock block = KvqrCellBlock::Changed(before, m_qrData);
  if (block.IsEmpty()) return false;
  pRec->nKind = nKind;
  pRec->nCol = block.nCol;
  pRec->nRow = block.nRow;
  pRec->nCaretChar = 0;
  pRec->text.clear();
  pRec->block = std::move(block);
  return true;
}

bool CKvqrDoc::PushBlockRecord(const CKvqrData& before, int nKind) {
  CKvqrUndoRec rec;
  if (!MakeBlockRecord(before, nKind, &rec)) return false;
  PushUndoRecord(rec, false, true, true);
  return true;
}

// ---- Row and column changes -----------------------------------------------------------

int CKvqrDoc::AppendRowColChange(int nStartCol, int nStartRow, int nColCount, int nRowCount) {
  const int id = ++m_nLastRowColChangeId;
  m_rowColChanges.append({nStartCol, nStartRow, nColCount, nRowCount, id});
  return id;
}

void CKvqrDoc::PushRowColChange(int nStartCol, int nStartRow, int nColCount, int nRowCount) {
  m_undoSnapshots.append(m_qrData);
  CKvqrUndoRec rec;
  rec.nKind = UNDO_SNAPSHOT;
  rec.text = QStringLiteral("%1 %2 %3 %4 ").arg(nStartCol).arg(nStartRow).arg(nColCount).arg(nRowCount);
  rec.nChangeId = AppendRowColChange(nStartCol, nStartRow, nColCount, nRowCount);
  PushUndoRecord(rec, true, true, true);
}

namespace {

// A row/column change from (startCol, startRow) between two tables, one
// of them as it was before the change and the other after it: on each
// axis the larger table has the rows (columns) the change inserted or
// deleted, at the start (appended when the start lay beyond the end), and
// the smaller has not. Every cell the two have both takes into *pTo the
// string it has in `from`: the change moved such a cell but never changed
// its text.
void CarrySharedCellTexts(const CKvqrData& from, CKvqrData* pTo, int startCol, int startRow) {
  struct Axis {
    int shared, at, gap;
    bool fromLarger;
    int From(int i) const { return fromLarger && i >= at ? i + gap : i; }
    int To(int i) const { return !fromLarger && i >= at ? i + gap : i; }
  };
  auto axis = [](int fromCount, int toCount, int start) {
    const int shared = qMin(fromCount, toCount);
    return Axis{shared, start < 0 || start > shared ? shared : start, qAbs(fromCount - toCount), fromCount > toCount};
  };
  const Axis rows = axis(from.m_nRowNum, pTo->m_nRowNum, startRow);
  const Axis cols = axis(from.m_nColNum, pTo->m_nColNum, startCol);
  for (int r = 0; r < rows.shared; ++r) {
    for (int c = 0; c < cols.shared; ++c) {
      const qsizetype i = qsizetype(rows.From(r)) * from.m_nColNum + cols.From(c);
      const qsizetype k = qsizetype(rows.To(r)) * pTo->m_nColNum + cols.To(c);
      if (i < from.m_arCell.size() && k < pTo->m_arCell.size() && pTo->m_arCell[k] != from.m_arCell[i])
        pTo->m_arCell[k] = from.m_arCell[i];
    }
  }
}

}  // namespace

// ---- Re-application ---------------------------------------------------------------------

bool CKvqrDoc::ReapplyCellText(CKvqrUndoRec rec, bool bUndo) {
  CKvqrData& d = m_qrData;
  if (!IsCellInside(rec.nCol, rec.nRow)) return false;
  const qsizetype i = qsizetype(rec.nRow) * d.m_nColNum + rec.nCol;
  if (i >= d.m_arCell.size()) return false;
  rec.text = std::exchange(d.m_arCell[i], rec.text);
  d.m_nCaretChar = qMax(0, rec.nCaretChar);
  d.m_nCurCol = rec.nCol;
  d.m_nCurRow = rec.nRow;
  PushUndoRecord(rec, true, !bUndo, false);
  return true;
}

bool CKvqrDoc::ReapplyTextBlock(CKvqrUndoRec rec, bool bUndo) {
  CKvqrData& d = m_qrData;
  KvqrCellBlock replaced = rec.block.PasteInto(&d);
  if (replaced.IsEmpty()) return false;
  SetCurrentFromRecord(d, rec);
  d.m_nCaretChar = 0;
  d.m_nSelAnchorCol = d.m_nSelEndCol = d.m_nCurCol;
  d.m_nSelAnchorRow = d.m_nSelEndRow = d.m_nCurRow;
  d.m_nTextSelStart = d.m_nTextSelEnd = 0;
  d.m_nSelMode = 0;
  rec.block = std::move(replaced);
  PushUndoRecord(rec, false, !bUndo, false);
  return true;
}

void CKvqrDoc::ReapplySizes(CKvqrUndoRec rec, bool bUndo) {
  const QList<int> widths = m_qrData.m_arColWidth;
  const QList<int> heights = m_qrData.m_arRowHeight;
  ApplySizesUndoText(rec);
  MakeSizesUndoText(widths, heights, &rec);
  PushUndoRecord(rec, true, !bUndo, false);
}

void CKvqrDoc::ReapplyAlignment(CKvqrUndoRec rec, bool bUndo) {
  const QList<KvqrPair> align = m_qrData.m_arAlign;
  const QList<KvqrPair> spanStart = m_qrData.m_arSpanStart;
  const QList<KvqrPair> spanEnd = m_qrData.m_arSpanEnd;
  ApplyAlignUndoText(rec);
  MakeAlignUndoText(align, spanStart, spanEnd, &rec);
  PushUndoRecord(rec, true, !bUndo, false);
}

void CKvqrDoc::ReapplyLines(CKvqrUndoRec rec, bool bUndo) {
  const QList<KvqrPair> styles = m_qrData.m_arLineStyle;
  const QList<KvqrColorPair> colors = m_qrData.m_arLineColor;
  const QList<KvColorRef> backgrounds = m_qrData.m_arBkColor;
  ApplyLinesUndoText(rec);
  MakeLinesUndoText(styles, colors, backgrounds, &rec);
  PushUndoRecord(rec, true, !bUndo, false);
}

bool CKvqrDoc::ReapplyNumberFormat(CKvqrUndoRec rec, bool bUndo) {
  rec.text = ApplyNumFormatUndoText(rec.text);
  if (rec.text.isEmpty()) return false;
  PushUndoRecord(rec, true, !bUndo, false);
  return true;
}

bool CKvqrDoc::ReapplySnapshot(CKvqrUndoRec rec, bool bUndo) {
  QList<CKvqrData>& from = bUndo ? m_undoSnapshots : m_redoSnapshots;
  QList<CKvqrData>& to = bUndo ? m_redoSnapshots : m_undoSnapshots;
  if (from.isEmpty()) return false;
  qint64 v[4];
  ReadNumbers(rec.text, v, 4);
  // The entry this change last appended is taken back while it is still
  // pending; once a save has carried it into the sub tables, the opposite
  // change is appended instead, so the next save carries that as well.
  const int sign = bUndo ? -1 : 1;
  const qsizetype pending = rec.nChangeId == 0 ? -1
      : std::find_if(m_rowColChanges.cbegin(), m_rowColChanges.cend(),
                     [&](const KvqrRowColChange& e) { return e.nId == rec.nChangeId; }) - m_rowColChanges.cbegin();
  if (pending >= 0 && pending < m_rowColChanges.size()) {
    m_rowColChanges.removeAt(pending);
    rec.nChangeId = 0;
  } else {
    rec.nChangeId = AppendRowColChange(ToInt(v[0]), ToInt(v[1]), sign * ToInt(v[2]), sign * ToInt(v[3]));
  }
  CKvqrData snapshot = from.takeLast();
  // The table goes back (forth) to the snapshot but for the texts of the
  // cells the change kept: the change did not write them, and every later
  // change of this document is undone before this one, so where one shows
  // another text than the snapshot it was taken from the file since (what
  // another window or program saved). The snapshot's text would write
  // over that at the next save.
  CarrySharedCellTexts(m_qrData, &snapshot, ToInt(v[0]), ToInt(v[1]));
  to.append(m_qrData);
  m_qrData = snapshot;
  rec.nKind = UNDO_SNAPSHOT;
  PushUndoRecord(rec, true, !bUndo, false);
  return true;
}

bool CKvqrDoc::TakeUndoRecord(bool bUndo, CKvqrUndoRec* pRec, bool* pStateChanged) {
  if (!PopUndoRecord(*pRec, bUndo)) return false;
  const int state = qBound(EDIT_MASTER_TEXT, pRec->nEditState, EDIT_SUB_TEXT);
  if (pStateChanged) *pStateChanged = state != m_nEditState;
  m_nEditState = state;
  return true;
}

bool CKvqrDoc::ReapplyUndoRecord(const CKvqrUndoRec& rec, bool bUndo) {
  switch (rec.nKind) {
    case UNDO_TEXT:
    case UNDO_TYPING:
      return ReapplyCellText(rec, bUndo);
    case UNDO_BLOCK:
    case UNDO_CALC:
    case UNDO_AUDIT:
      return ReapplyTextBlock(rec, bUndo);
    case UNDO_SIZES:
      ReapplySizes(rec, bUndo);
      return true;
    case UNDO_ALIGN:
      ReapplyAlignment(rec, bUndo);
      return true;
    case UNDO_LINES:
      ReapplyLines(rec, bUndo);
      return true;
    case UNDO_NUMFORMAT:
      return ReapplyNumberFormat(rec, bUndo);
    case UNDO_SNAPSHOT:
      return ReapplySnapshot(rec, bUndo);
    default:
      return false;
  }
}

bool CKvqrDoc::UndoStep(bool bUndo) {
  CKvqrUndoRec rec;
  if (!TakeUndoRecord(bUndo, &rec, nullptr)) return false;
  ReapplyUndoRecord(rec, bUndo);
  return true;
}

// ---- The commands ----------------------------------------------------------------------

namespace {
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_EDIT_REDO = 57644;
}  // namespace

void CKvqrView::MapUndoCommands() {
  MapCommand(ID_EDIT_UNDO, [this] { OnEditUndo(); });
  MapCommand(ID_EDIT_REDO, [this] { OnEditRedo(); });
  MapUpdate(ID_EDIT_UNDO, [this](CKvCmdUI& ui) { OnUpdateEditUndo(ui); });
  MapUpdate(ID_EDIT_REDO, [this](CKvCmdUI& ui) { OnUpdateEditRedo(ui); });
}

void CKvqrView::OnUpdateEditUndo(CKvCmdUI& ui) {
  const CKvqrDoc* doc = GetDocument();
  ui.Enable(doc && doc->CanUndo());
}

void CKvqrView::OnUpdateEditRedo(CKvCmdUI& ui) {
  const CKvqrDoc* doc = GetDocument();
  ui.Enable(doc && doc->CanRedo());
}

void CKvqrView::ApplyUndoRecord(bool bUndo) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  setFocus();
  CKvqrUndoRec rec;
  if (!doc->TakeUndoRecord(bUndo, &rec, &m_bUndoStateChanged)) return;
  switch (rec.nKind) {
    case UNDO_TEXT:
    case UNDO_TYPING:
      ReapplyCellText(rec, bUndo);
      break;
    case UNDO_BLOCK:
    case UNDO_CALC:
    case UNDO_AUDIT:
      ReapplyTextBlock(rec, bUndo);
      break;
    case UNDO_SIZES:
      ReapplySizes(rec, bUndo);
      break;
    case UNDO_ALIGN:
      ReapplyAlignment(rec, bUndo);
      break;
    case UNDO_LINES:
      ReapplyLines(rec, bUndo);
      break;
    case UNDO_NUMFORMAT:
      ReapplyNumberFormat(rec, bUndo);
      break;
    case UNDO_SNAPSHOT:
      ReapplySnapshot(rec, bUndo);
      break;
    default:
      return;  // an unknown record is consumed without a refresh
  }
  RefreshAfterUndo();
}

void CKvqrView::ReapplyCellText(const CKvqrUndoRec& rec, bool bUndo) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  if (m_bUndoStateChanged) RedrawAllPanes();
  if (doc->ReapplyCellText(rec, bUndo)) SetCurrentCell(rec.nCol, rec.nRow, false, 0);
}

void CKvqrView::ReapplyTextBlock(const CKvqrUndoRec& rec, bool bUndo) {
  if (GetDocument() && GetDocument()->ReapplyTextBlock(rec, bUndo)) RedrawAllPanes();
}

namespace {

// Every pane of the document takes the new sizes and repaints.
void RelayoutAllPanes(CKvqrDoc* doc) {
  for (CKvViewBase* v : doc->GetViews())
    if (auto* pane = dynamic_cast<CKvqrView*>(v)) pane->UpdateScrollSizes();
}

}  // namespace

void CKvqrView::ReapplySizes(const CKvqrUndoRec& rec, bool bUndo) {
  if (!GetDocument()) return;
  GetDocument()->ReapplySizes(rec, bUndo);
  RelayoutAllPanes(GetDocument());
  RedrawAllPanes();
}

void CKvqrView::ReapplyAlignment(const CKvqrUndoRec& rec, bool bUndo) {
  if (!GetDocument()) return;
  GetDocument()->ReapplyAlignment(rec, bUndo);
  RelayoutAllPanes(GetDocument());
  RedrawAllPanes();
}

void CKvqrView::ReapplyLines(const CKvqrUndoRec& rec, bool bUndo) {
  if (!GetDocument()) return;
  GetDocument()->ReapplyLines(rec, bUndo);
  RelayoutAllPanes(GetDocument());
  RedrawAllPanes();
}

void CKvqrView::ReapplyNumberFormat(const CKvqrUndoRec& rec, bool bUndo) {
  if (GetDocument() && GetDocument()->ReapplyNumberFormat(rec, bUndo)) RedrawAllPanes();
}

void CKvqrView::ReapplySnapshot(const CKvqrUndoRec& rec, bool bUndo) {
  if (!GetDocument() || !GetDocument()->ReapplySnapshot(rec, bUndo)) return;
  RelayoutAllPanes(GetDocument());
  RedrawAllPanes();
}

void CKvqrView::RefreshAfterUndo() {
  // The common refresh after a key, as without Shift or Ctrl: the
  // selection collapses to the current cell, which comes into view.
  ResetSelection(0, Qt::NoModifier);
  // The record may have moved the current cell without this pane knowing:
  // the caret, the format bar and the status bar follow it.
  if (const CKvqrDoc* doc = GetDocument())
    SetCurrentCell(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow, false, 1);
}

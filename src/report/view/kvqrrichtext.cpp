// In-cell rich text: editing a master text that carries its formatting as
// inline codes (ESC + letter, face, height and colour with a value closed
// by FS) without disturbing the look of the rest, and the selection model's
// area helpers.
//
// Positions are visible positions in GBK bytes (a double-byte character
// counts 2 and is never split); indexes into the QString are found by
// walking the text once from its start.
#include <climits>
#include <utility>

#include "report/view/kvqrdoc.h"
#include "report/view/kvqrpaint.h"
#include "util/kvgbk.h"

namespace {

constexpr char16_t kEsc = 27;
constexpr char16_t kFs = 28;

// The length of the code at t[i] (an ESC) as visible positions count it:
// ESC and a character up to I two; O, P and Q through the next FS;
// otherwise, or without the FS, the ESC alone, the character after it then
// counting as text (as CKvqrData::DropCutFormatCodes leaves it).
qsizetype PositionCodeLength(QStringView t, qsizetype i) {
  if (i + 1 >= t.size()) return 1;
  const char16_t c = t[i + 1].unicode();
  if (c <= u'I') return 2;
  if (c == u'O' || c == u'P' || c == u'Q') {
    const qsizetype fs = t.indexOf(QChar(kFs), i + 2);
    return fs < 0 ? 1 : fs + 1 - i;
  }
  return 1;
}

// The length of the code at t[i] (an ESC) for the functions that copy or
// drop whole codes: two, or through the next FS for letters O and above;
// 0 when the code is cut off (a lone ESC at the end, no FS).
qsizetype CopyCodeLength(QStringView t, qsizetype i) {
  if (i + 1 >= t.size()) return 0;
  if (t[i + 1].unicode() < u'O') return 2;
  const qsizetype fs = t.indexOf(QChar(kFs), i + 2);
  return fs < 0 ? 0 : fs + 1 - i;
}

// Walks *v visible bytes into t (see CKvqrDoc::StripFormatCodes). lastStart
// receives the index of the last visible character passed (-1 for none).
qsizetype Walk(QStringView t, int* v, qsizetype* lastStart = nullptr, QString* visible = nullptr) {
  const int width = *v;
  int kept = 0;
  qsizetype last = -1;
  const qsizetype n = t.size();
  qsizetype i = 0;
  qsizetype run = 0;  // start of the plain run being passed
  const auto flush = [&] {
    if (visible && i > run) visible->append(t.mid(run, i - run));
  };
  while (i < n) {
    if (t[i].unicode() == kEsc) {
      flush();
      i = qMin(n, i + PositionCodeLength(t, i));
      run = i;
      continue;
    }
    if (kept >= width) break;
    const char16_t u = t[i].unicode();
    last = i;
    if (u < 0x80) {
      ++kept;
      ++i;
    } else {
      kept += kvgbk::CharLength(t, i);
      i += kvgbk::CharUnits(t, i);
    }
    if (kept >= width) break;
  }
  flush();
  *v = kept;
  if (lastStart) *lastStart = last;
  return i;
}

// The index after the codes that start at t[i].
qsizetype SkipCodes(QStringView t, qsizetype i) {
  while (i < t.size() && t[i].unicode() == kEsc) i += PositionCodeLength(t, i);
  return qMin(i, t.size());
}

int VisibleLength(const QString& text) {
  int v = INT_MAX;
  Walk(text, &v);
  return v;
}

const CKvqrData& FormatReader() {
  static const CKvqrData reader;
  return reader;
}

}  // namespace

// ---- Positions and the reading of codes ------------------------------------------

int CKvqrDoc::StripFormatCodes(QString* text, int* v) {
  QString visible;
  const qsizetype s = Walk(*text, v, nullptr, &visible);
  *text = visible;
  return static_cast<int>(s);
}

int CKvqrDoc::SourceIndex(QStringView text, int* v) { return static_cast<int>(Walk(text, v)); }

void CKvqrDoc::ApplyFormatCodes(const QString& text, int width, KvLogFont* font, KvColorRef* colour,
                                const KvLogFont* baseFont, const KvColorRef* baseColour) {
  FormatReader().ApplyFormatCodes(text, width, font, colour, baseFont, baseColour);
}

void CKvqrDoc::DefaultFormat(KvLogFont* font, KvColorRef* colour) { ApplyFormatCodes(QString(), 0, font, colour); }

// ---- Editing a text -----------------------------------------------------------------

void CKvqrDoc::InsertAtCaret(QString* text, const QString& chars, int* caret) {
  const qsizetype s = Walk(*text, caret);
  text->insert(s, chars);
  *caret += VisibleLength(chars);
}

void CKvqrDoc::DeleteChars(QString* text, int* caret, int count) {
  if (count == 0) return;
  const int dir = count > 0 ? 1 : -1;
  const int n = count > 0 ? count : -count;
  int deleted = 0;
  qsizetype s = 0;
  do {
    int v = *caret + (dir > 0 ? 1 : 0);
    qsizetype last = -1;
    s = Walk(*text, &v, &last);
    if (v <= 0 || (dir > 0 && v <= *caret) || last < 0) break;
    // The last visible character passed is the one to go: before the caret,
    // or the whole (double-byte) character just after it.
    const int units = kvgbk::CharUnits(*text, last);
    const int w = (*text)[last].unicode() < 0x80 ? 1 : kvgbk::CharLength(*text, last);
    *caret = v - w;
    text->remove(last, units);
    s = last;
    deleted += w;
  } while (deleted < n);
  const int length = VisibleLength(*text);
  if (*caret >= length) {
    *caret = length;
    // Codes left behind the last character go.
    text->truncate(s);
  }
  *text = NormalizeFormatCodes(*text);
}

QString CKvqrDoc::CutTextRange(QString* text, int start, int end) {
  OrderPair(&start, &end);
  KvLogFont fA;
  KvColorRef cA;
  ApplyFormatCodes(*text, end + 1, &fA, &cA);
  int vs = start, ve = end;
  const qsizetype a = start < 1 ? 0 : Walk(*text, &vs);
  const qsizetype b = qMax(a, Walk(*text, &ve));
  const QString removed = text->mid(a, b - a);
  const QString tail = text->mid(SkipCodes(*text, b));
  text->truncate(a);
  if (!tail.isEmpty()) {
    KvLogFont fB;
    KvColorRef cB;
    ApplyFormatCodes(*text, end + 1, &fB, &cB);
    *text += MakeFormatCodes(fB, fA, cB, cA) + tail;
  }
  return GetPlainText(removed);
}

// ---- Codes ------------------------------------------------------------------------------

QString CKvqrDoc::MakeFormatCodes(const KvLogFont& oldFont, const KvLogFont& newFont, KvColorRef oldColour,
                                  KvColorRef newColour) {
  QString out;
  const auto valued = [&out](char16_t letter, const QString& value) {
    out += QChar(kEsc);
    out += QChar(letter);
    out += value;
    out += QChar(kFs);
  };
  const auto onOff = [&out](int oldOn, int newOn, char16_t on) {
    if (oldOn == newOn) return;
    out += QChar(kEsc);
    out += QChar(newOn ? on : char16_t(on + 1));
  };
  if (oldColour != newColour) valued(u'Q', QString::number(static_cast<qint32>(newColour)));
  if (oldFont.lfHeight != newFont.lfHeight) valued(u'P', QString::number(newFont.lfHeight));
  if (oldFont.lfFaceName != newFont.lfFaceName) valued(u'O', newFont.lfFaceName);
  onOff(oldFont.lfItalic != 0, newFont.lfItalic != 0, u'A');
  onOff(oldFont.lfUnderline != 0, newFont.lfUnderline != 0, u'C');
  onOff(oldFont.lfStrikeOut != 0, newFont.lfStrikeOut != 0, u'E');
  if (oldFont.lfWeight != 700 && newFont.lfWeight == 700) onOff(0, 1, u'G');
  if (oldFont.lfWeight == 700 && newFont.lfWeight != 700) onOff(1, 0, u'G');
  return out;
}

QString CKvqrDoc::NormalizeFormatCodes(const QString& text) {
  QString out;
  KvLogFont font;
  KvColorRef colour;
  DefaultFormat(&font, &colour);
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    if (text[i].unicode() == kEsc) {
      const qsizetype k = SkipCodes(text, i);
      KvLogFont newFont;
      KvColorRef newColour;
      ApplyFormatCodes(text.mid(i), 0, &newFont, &newColour, &font, &colour);
      QString group = MakeFormatCodes(font, newFont, colour, newColour);
      font = newFont;
      colour = newColour;
      i = k;
      if (i >= n && !out.isEmpty()) group.clear();
      out += group;
      if (i >= n) break;
    }
    qsizetype next = text.indexOf(QChar(kEsc), i);
    if (next < 0) next = n;
    out += QStringView(text).mid(i, next - i);
    i = next;
  }
  return out;
}

QString CKvqrDoc::FillCodeValues(const KvLogFont& lf, KvColorRef cr, const QString& codes) {
  QString out = codes;
  for (const char16_t letter : {u'O', u'P', u'Q'}) {
    const QChar head[2] = {QChar(kEsc), QChar(letter)};
    const QStringView headView(head, 2);
    if (!out.contains(headView)) continue;
    const QString value = letter == u'O'   ? lf.lfFaceName
                          : letter == u'P' ? QString::number(lf.lfHeight)
                                           : QString::number(static_cast<qint32>(cr));
    out.replace(headView.toString(), headView.toString() + value + QChar(kFs));
  }
  return out;
}

bool CKvqrDoc::IsCodeCovered(const QString& head, const QString& codes) {
  if (head.size() < 2) return false;
  if (codes.contains(head.left(2))) return true;
  const char16_t letter = head[1].unicode();
  if (letter >= u'O') return false;
  const char16_t partner = (letter - u'A') % 2 == 0 ? letter + 1 : letter - 1;
  return codes.contains(QString(QChar(kEsc)) + QChar(partner));
}

QString CKvqrDoc::RemoveCoveredCodes(const QString& text, const QString& codes) {
  if (!text.contains(QChar(kEsc))) return text;
  QString out;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    qsizetype esc = text.indexOf(QChar(kEsc), i);
    if (esc < 0) esc = n;
    out += QStringView(text).mid(i, esc - i);
    i = esc;
    if (i >= n) break;
    const qsizetype len = CopyCodeLength(text, i);
    if (len == 0) {  // a code cut off: the rest stays as it is
      out += QStringView(text).mid(i);
      break;
    }
    const QStringView code = QStringView(text).mid(i, len);
    if (!IsCodeCovered(code.left(2).toString(), codes)) out += code;
    i += len;
  }
  return out;
}

namespace {

// ApplyFormatToText with the codes already given their values and the
// default state read once by the caller.
QString ApplyFilledCodes(const QString& text0, int start, int end, const QString& full, const KvLogFont& fD,
                         KvColorRef cD) {
  // A cut-off code (a lone ESC at the end, an O, P or Q code without its
  // FS) would swallow the codes spliced behind it: it goes first. It shows
  // nothing, so the visible positions stay.
  const QString text = CKvqrData::DropCutFormatCodes(text0);
  CKvqrDoc::OrderPair(&start, &end);
  int vs = start, ve = end;
  // From the very start, the leading codes belong to the range.
  const qsizetype a = start < 1 ? 0 : Walk(text, &vs);
  const qsizetype b = qMax(a, Walk(text, &ve));
  const qsizetype tailStart = SkipCodes(text, b);
  QString out;
  out.reserve(text.size() + full.size() + 16);
  out += QStringView(text).left(a);
  out += full;
  out += CKvqrDoc::RemoveCoveredCodes(text.mid(a, b - a), full);
  if (tailStart < text.size()) {
    // The text after the range keeps the look it had.
    KvLogFont fA, fB;
    KvColorRef cA, cB;
    CKvqrDoc::ApplyFormatCodes(text, end + 1, &fA, &cA, &fD, &cD);
    CKvqrDoc::ApplyFormatCodes(out, end + 1, &fB, &cB, &fD, &cD);
    out += CKvqrDoc::MakeFormatCodes(fB, fA, cB, cA);
    out += QStringView(text).mid(tailStart);
  }
  // The leading codes in their shortest form.
  KvLogFont fL;
  KvColorRef cL;
  CKvqrDoc::ApplyFormatCodes(out, 0, &fL, &cL, &fD, &cD);
  const qsizetype lead = SkipCodes(out, 0);
  QString result = CKvqrDoc::MakeFormatCodes(fD, fL, cD, cL);
  if (QStringView(out).left(lead) == result) return out;
  result += QStringView(out).mid(lead);
  return result;
}

}  // namespace

QString CKvqrDoc::ApplyFormatToText(const QString& text, int start, int end, const KvLogFont& lf, KvColorRef cr,
                                    const QString& codes) {
  KvLogFont fD;
  KvColorRef cD;
  DefaultFormat(&fD, &cD);
  return ApplyFilledCodes(text, start, end, FillCodeValues(lf, cr, codes), fD, cD);
}

// ---- Formatting the selection --------------------------------------------------

KvqrRect CKvqrDoc::CurrentArea() const {
  return KvqrRect{qMin(m_qrData.m_nSelAnchorCol, m_qrData.m_nSelEndCol),
                  qMin(m_qrData.m_nSelAnchorRow, m_qrData.m_nSelEndRow),
                  qMax(m_qrData.m_nSelAnchorCol, m_qrData.m_nSelEndCol),
                  qMax(m_qrData.m_nSelAnchorRow, m_qrData.m_nSelEndRow)};
}

QList<KvqrRect> CKvqrDoc::SelectedAreas() const {
  QList<KvqrRect> areas = m_qrData.m_arSelAreas;
  areas.append(CurrentArea());
  return areas;
}

void CKvqrDoc::PushFormatUndo() {
  CKvqrUndoRec rec;
  rec.nCaretChar = m_qrData.m_nCaretChar;
  rec.nCol = m_qrData.m_nCurCol;
  rec.nRow = m_qrData.m_nCurRow;
  rec.nKind = UNDO_TEXT;
  rec.text = GetCellString(m_qrData.m_nCurCol, m_qrData.m_nCurRow);
  PushUndoRecord(rec, false, true, true);
}

bool CKvqrDoc::ApplyFormat(const KvLogFont& lf, KvColorRef cr, const QString& codes) {
  if (m_bReadOnly || !HasCells()) return false;
  if (m_qrData.m_nSelMode == 2) {
    // One block record of the strings that changed, over every area.
    const CKvqrData before = m_qrData;
    const QString full = FillCodeValues(lf, cr, codes);
    KvLogFont fD;
    KvColorRef cD;
    DefaultFormat(&fD, &cD);
    for (const KvqrRect& area : SelectedAreas()) {
      const int l = qMax(0, qMin(area.left, area.right));
      const int r = qMin(m_qrData.m_nColNum - 1, qMax(area.left, area.right));
      const int t = qMax(0, qMin(area.top, area.bottom));
      const int b = qMin(m_qrData.m_nRowNum - 1, qMax(area.top, area.bottom));
      for (int row = t; row <= b; ++row)
        for (int col = l; col <= r; ++col) {
          const QString text = GetCellText(col, row, m_nEditState);
          SetCellText(col, row, ApplyFilledCodes(text, 0, kvgbk::Length(text), full, fD, cD));
        }
    }
    PushBlockRecord(before, UNDO_BLOCK);
    return true;
  }
  const int col = m_qrData.m_nCurCol, row = m_qrData.m_nCurRow;
  const QString text = GetCellText(col, row, m_nEditState);
  const int start = m_qrData.m_nTextSelStart;
  if (start == m_qrData.m_nTextSelEnd && !GetPlainText(text).isEmpty()) {
    // A caret: the change waits for what is typed there, on top of one
    // waiting already.
    const QString full = FillCodeValues(lf, cr, codes);
    const CaretFormat* waiting = WaitingCaretFormat();
    const QString all = waiting ? RemoveCoveredCodes(waiting->codes, full) + full : full;
    m_caretFormat = {all, lf, cr, col, row, m_nEditState, m_qrData.m_nCaretChar, GetCellString(col, row)};
    return false;
  }
  PushFormatUndo();
  SetCellText(col, row, ApplyFormatToText(text, start, m_qrData.m_nTextSelEnd, lf, cr, codes));
  return false;
}

const CKvqrDoc::CaretFormat* CKvqrDoc::WaitingCaretFormat() const {
  const CaretFormat& w = m_caretFormat;
  const CKvqrData& d = m_qrData;
  if (w.col != d.m_nCurCol || w.row != d.m_nCurRow || w.state != m_nEditState || w.caret != d.m_nCaretChar ||
      d.m_nSelMode == 2 || d.m_nTextSelStart != d.m_nTextSelEnd || w.cell != GetCellString(w.col, w.row))
    return nullptr;
  return &w;
}

void CKvqrDoc::DropLapsedCaretFormat() {
  if (!WaitingCaretFormat()) m_caretFormat = CaretFormat();
}

void CKvqrDoc::TypeAtCaret(QString* text, const QString& chars, int* caret) const {
  const int start = *caret;
  const CaretFormat* waiting = start == m_qrData.m_nCaretChar ? WaitingCaretFormat() : nullptr;
  InsertAtCaret(text, chars, caret);
  if (!waiting) return;
  KvLogFont fD;
  KvColorRef cD;
  DefaultFormat(&fD, &cD);
  *text = ApplyFilledCodes(*text, start, *caret, waiting->codes, fD, cD);
}

// ---- The mixed set ---------------------------------------------------------------------

void CKvqrDoc::AddCodeHeads(QString* set, const QString& codes) {
  if (!codes.startsWith(QChar(kEsc))) return;
  qsizetype i = 0;
  while (i >= 0 && i + 1 < codes.size()) {
    const QStringView head = QStringView(codes).mid(i, 2);
    if (!set->contains(head)) set->append(head);
    i = codes.indexOf(QChar(kEsc), i + 1);
  }
}

void CKvqrDoc::CollectMixedCodes(const QString& text, int start, int end, const KvLogFont& ref, KvColorRef crRef,
                                 QString* mixed) {
  OrderPair(&start, &end);
  KvLogFont f;
  KvColorRef c;
  ApplyFormatCodes(text, start + 1, &f, &c);
  AddCodeHeads(mixed, MakeFormatCodes(f, ref, c, crRef));
  int vs = start, ve = end;
  const qsizetype a = Walk(text, &vs);
  const qsizetype b = qMax(a, Walk(text, &ve));
  const QStringView range = QStringView(text).mid(a, b - a);
  qsizetype i = range.indexOf(QChar(kEsc));
  while (i >= 0) {
    // Each group on top of the reference.
    const qsizetype k = SkipCodes(range, i);
    ApplyFormatCodes(range.mid(i).toString(), 0, &f, &c, &ref, &crRef);
    AddCodeHeads(mixed, MakeFormatCodes(f, ref, c, crRef));
    i = range.indexOf(QChar(kEsc), k);
  }
}

void CKvqrDoc::GetSelectionFormat(KvLogFont* font, KvColorRef* colour, QString* mixed) const {
  mixed->clear();
  const int mode = m_qrData.m_nSelMode;
  int col = m_qrData.m_nCurCol, row = m_qrData.m_nCurRow;
  int p = m_qrData.m_nCaretChar;
  if (mode == 1) p = qMin(m_qrData.m_nTextSelStart, m_qrData.m_nTextSelEnd) + 1;
  if (mode == 2) {
    col = m_qrData.m_nSelAnchorCol;
    row = m_qrData.m_nSelAnchorRow;
    p = 0;
  }
  if (const CaretFormat* waiting = WaitingCaretFormat()) {
    *font = waiting->font;
    *colour = waiting->colour;
    return;
  }
  const QString text = GetCellDisplayText(col, row, true, false);
  ApplyFormatCodes(text, p, font, colour);
  if (mode == 1 && m_qrData.m_nTextSelStart != m_qrData.m_nTextSelEnd)
    CollectMixedCodes(text, m_qrData.m_nTextSelStart, m_qrData.m_nTextSelEnd, *font, *colour, mixed);
  if (mode != 2) return;
  // Seven attributes: once every one is mixed, nothing more can be learnt.
  constexpr qsizetype kAllHeads = 7 * 2;
  for (const KvqrRect& area : SelectedAreas()) {
    const int l = qMax(0, area.left), r = qMin(m_qrData.m_nColNum - 1, area.right);
    const int t = qMax(0, area.top), b = qMin(m_qrData.m_nRowNum - 1, area.bottom);
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) {
        const QString cell = GetCellDisplayText(x, y, true, false);
        if (cell.isEmpty()) continue;
        CollectMixedCodes(cell, 0, static_cast<int>(cell.size()) * 4, *font, *colour, mixed);
        if (mixed->size() >= kAllHeads) return;
      }
  }
}

// ---- The selection model ----------------------------------------------------------

bool CKvqrDoc::BeginSelArea(int col, int row, Qt::KeyboardModifiers mods) {
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  if (!shift && !ctrl) {
    const bool had = !m_qrData.m_arSelAreas.isEmpty();
    m_qrData.m_arSelAreas.clear();
    return had;
  }
  if (shift) return false;
  // Ctrl alone: the current area is kept and a new one starts here.
  m_qrData.m_nSelMode = 2;
  m_qrData.m_arSelAreas.append(CurrentArea());
  m_qrData.m_nSelAnchorCol = col;
  m_qrData.m_nSelAnchorRow = row;
  return false;
}

void CKvqrDoc::KeepTextPositionsInText() {
  CKvqrData& d = m_qrData;
  const int length = kvgbk::Length(KvqrVisibleText(GetCellText(d.m_nCurCol, d.m_nCurRow, m_nEditState)));
  for (int* p : {&d.m_nCaretChar, &d.m_nTextScroll, &d.m_nTextSelStart, &d.m_nTextSelEnd}) *p = qBound(0, *p, length);
}

void CKvqrDoc::ClampSelection() {
  const int lastCol = qMax(0, m_qrData.m_nColNum - 1);
  const int lastRow = qMax(0, m_qrData.m_nRowNum - 1);
  m_qrData.m_nSelAnchorCol = qBound(0, m_qrData.m_nSelAnchorCol, lastCol);
  m_qrData.m_nSelEndCol = qBound(0, m_qrData.m_nSelEndCol, lastCol);
  m_qrData.m_nSelAnchorRow = qBound(0, m_qrData.m_nSelAnchorRow, lastRow);
  m_qrData.m_nSelEndRow = qBound(0, m_qrData.m_nSelEndRow, lastRow);
}

// The report object itself: defaults, copies, text blocks and format codes.
// The report files are in kvqrfile.cpp, the data file's tables in kvqrdb.cpp.
#include "report/data/kvqrdata.h"

#include <QGuiApplication>
#include <QPalette>

#include "app/kvoperator.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/textfuncs.h"

namespace {

constexpr char16_t kEsc = 27;
constexpr char16_t kFs = 28;

// The lines and TAB fields of a pasted block, split once (the line-break
// rule of GetTextGridCell: CR LF, LF CR and a lone CR are line feeds).
QList<QStringList> SplitBlock(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  QList<QStringList> lines;
  for (const QString& line : s.split(u'\n')) lines.append(line.split(u'\t'));
  return lines;
}

KvColorRef WindowTextColor() {
  if (!qGuiApp) return 0;
  const QColor c = QGuiApplication::palette().color(QPalette::Text);
  return KvColorRef(c.red()) | (KvColorRef(c.green()) << 8) | (KvColorRef(c.blue()) << 16);
}

}  // namespace

QString CKvqrData::FormatTag() { return QStringLiteral("Kvqr-> 1.0"); }

CKvqrData::CKvqrData() { InitDefaults(); }

CKvqrData::CKvqrData(const CKvqrData& other) : CKvqrData(NoDefaults{}) { CopyFrom(other); }

CKvqrData& CKvqrData::operator=(const CKvqrData& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

CKvqrData::~CKvqrData() = default;

void CKvqrData::InitDefaults() {
  m_sFormatTag = FormatTag();
  m_nRowNum = m_nColNum = 0;
  m_arLineStyle = {KvqrPair{1, 1}};
  m_arLineColor = {KvqrColorPair{0xC0C0C0, 0xC0C0C0}};
  m_rectBound = {200, 250, 200, 200};
  m_rectStatic = {1, 2, 1, 1};
  m_sizePaper = {2100, 2970};
  m_nPrintFlags = 0;
  m_nZoom = m_nPrintZoom = 100;
  m_varTable.Clear();
}

void CKvqrData::CopyFrom(const CKvqrData& other) {
  if (this == &other) return;
  m_sTableNa = other.m_sTableNa;
  m_srptNo = other.m_srptNo;
  m_sSumProgram = other.m_sSumProgram;
  m_sNa = other.m_sNa;
  m_sFormatTag = other.m_sFormatTag;
  m_sWritePsd = other.m_sWritePsd;
  m_sReadPsd = other.m_sReadPsd;
  m_nRowNum = other.m_nRowNum;
  m_nColNum = other.m_nColNum;
  m_arRowHeight = other.m_arRowHeight;
  m_arColWidth = other.m_arColWidth;
  m_arLineStyle = other.m_arLineStyle;
  m_arLineColor = other.m_arLineColor;
  m_arBkColor = other.m_arBkColor;
  m_arAlign = other.m_arAlign;
  m_arSpanStart = other.m_arSpanStart;
  m_arSpanEnd = other.m_arSpanEnd;
  m_arNumFormat = other.m_arNumFormat;
  m_arCell = other.m_arCell;
  m_rectBound = other.m_rectBound;
  m_rectStatic = other.m_rectStatic;
  m_sizePaper = other.m_sizePaper;
  m_arColBreaks = other.m_arColBreaks;
  m_arRowBreaks = other.m_arRowBreaks;
  m_nPrintFlags = other.m_nPrintFlags;
  m_nZoom = other.m_nZoom;
  m_nPrintZoom = other.m_nPrintZoom;
  m_nCurCol = other.m_nCurCol;
  m_nCurRow = other.m_nCurRow;
  m_nTextScroll = other.m_nTextScroll;
  m_nCaretChar = other.m_nCaretChar;
  m_nSelMode = other.m_nSelMode;
  m_arSelAreas = other.m_arSelAreas;
  m_nSelAnchorCol = other.m_nSelAnchorCol;
  m_nSelAnchorRow = other.m_nSelAnchorRow;
  m_nSelEndCol = other.m_nSelEndCol;
  m_nSelEndRow = other.m_nSelEndRow;
  m_nTextSelStart = other.m_nTextSelStart;
  m_nTextSelEnd = other.m_nTextSelEnd;
}

// ---- Text blocks --------------------------------------------------------------

QString CKvqrData::PasteTextBlock(const QString& text, int nCol, int nRow) {
  int lines = 0, fields = 0;
  GetTextGridSize(text, &lines, &fields);
  if (lines <= 0 && fields <= 0) return QString();
  const QList<QStringList> block = SplitBlock(text);
  const QString unchanged{QChar(kUnchanged)};
  QString result;
  for (int r = nRow; r < nRow + lines && r < m_nRowNum; ++r) {
    if (r < 0) continue;
    const QStringList* line = (r - nRow) < block.size() ? &block[r - nRow] : nullptr;
    for (int c = nCol; c < nCol + fields && c < m_nColNum; ++c) {
      if (c < 0) continue;
      const qsizetype index = qsizetype(r) * m_nColNum + c;
      const QString old = m_arCell.value(index);
      const QString field = line ? line->value(c - nCol) : QString();
      if (field != unchanged && index < m_arCell.size()) m_arCell[index] = field;
      result += m_arCell.value(index) == old ? unchanged : old;
      result += (c < nCol + fields - 1 && c < m_nColNum - 1) ? u'\t' : u'\n';
    }
  }
  return result;
}

QString CKvqrData::GetChangedTextBlock(const CKvqrData* pOther, KvqrRect* pRegion) const {
  const int cols = qMin(m_nColNum, pOther->m_nColNum);
  const int rows = qMin(m_nRowNum, pOther->m_nRowNum);
  if (cols <= 0 || rows <= 0) return QString();
  KvqrRect region{cols - 1, rows - 1, 0, 0};
  int changed = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (m_arCell.value(qsizetype(r) * m_nColNum + c) == pOther->m_arCell.value(qsizetype(r) * pOther->m_nColNum + c))
        continue;
      ++changed;
      region.left = qMin(region.left, c);
      region.top = qMin(region.top, r);
      region.right = qMax(region.right, c);
      region.bottom = qMax(region.bottom, r);
    }
  }
  if (pRegion) *pRegion = region;
  if (changed == 0) return QString();
  QString result;
  for (int r = region.top; r <= region.bottom; ++r) {
    for (int c = region.left; c <= region.right; ++c) {
      const QString mine = m_arCell.value(qsizetype(r) * m_nColNum + c);
      const QString theirs = pOther->m_arCell.value(qsizetype(r) * pOther->m_nColNum + c);
      result += mine == theirs ? QString(QChar(kUnchanged)) : theirs;
      result += c < region.right ? u'\t' : u'\n';
    }
  }
  return result;
}

// ---- Format codes ---------------------------------------------------------------

void CKvqrData::ApplyFormatCodes(const QString& text, int nWidth, KvLogFont* pFont, KvColorRef* pColor,
                                 const KvLogFont* pBaseFont, const KvColorRef* pBaseColor) const {
  if (pBaseFont)
    *pFont = *pBaseFont;
  else
    CKvReportTool::GetDefaultLogFont(pFont);
  *pColor = pBaseColor ? *pBaseColor : WindowTextColor();

  QStringView rest(text);
  int taken = 0;  // visible GBK bytes passed
  while (!rest.isEmpty()) {
    if (rest[0] == kEsc) {
      if (rest.size() < 2) break;
      const char16_t code = rest[1].unicode();
      qsizetype len = 2;
      if (code == u'O' || code == u'P' || code == u'Q') {
        const qsizetype fs = rest.indexOf(QChar(kFs));
        if (fs < 0) {
          len = 1;  // no FS: only the ESC goes, the letter reads as text
        } else {
          len = fs + 1;
          const QStringView value = rest.mid(2, fs - 2);
          if (!value.isEmpty()) {
            if (code == u'O')
              pFont->lfFaceName = kvgbk::Left(value.toString(), 31);
            else {
              // "%d": a value without a number leaves the field as it was.
              int used = 0;
              const qint64 n = kvnum::ScanInt(value, &used);
              if (used > 0) {
                if (code == u'P')
                  pFont->lfHeight = kvnum::ScanIntInRange(value);
                else
                  *pColor = KvColorRef(static_cast<qint32>(n));
              }
            }
          }
        }
      } else {
        switch (code) {
          case u'A': pFont->lfItalic = 1; break;
          case u'B': pFont->lfItalic = 0; break;
          case u'C': pFont->lfUnderline = 1; break;
          case u'D': pFont->lfUnderline = 0; break;
          case u'E': pFont->lfStrikeOut = 1; break;
          case u'F': pFont->lfStrikeOut = 0; break;
          case u'G': pFont->lfWeight = 700; break;
          case u'H': pFont->lfWeight = 400; break;
          default: break;  // I and anything else change nothing
        }
      }
      if (len >= rest.size()) break;
      rest = rest.mid(len);
      continue;
    }
    if (nWidth == 0) break;  // only the leading codes count
    qsizetype run = rest.indexOf(QChar(kEsc));
    if (run < 0) run = rest.size();
    // Whole characters while they fit in what is left of the width.
    qsizetype i = 0;
    while (i < run) {
      const int bytes = kvgbk::CharLength(rest, i);
      if (taken + bytes > nWidth) break;
      taken += bytes;
      i += kvgbk::CharUnits(rest, i);
    }
    if (i < run) break;  // the width is used up (a character that straddles it is not taken)
    rest = rest.mid(run);
    if (taken >= nWidth) break;
  }
}

// ---- Passwords --------------------------------------------------------------------

bool CKvqrData::CheckReportPassword(const QString& stored, const QString& typed, QString* pDamaged) {
  if (pDamaged) pDamaged->clear();
  if (stored.isEmpty()) return true;
  // The report's windows say 密码 where the operators' say 口令.
  return CKvOperatorRec::CheckPassword(stored, typed, pDamaged, QStringLiteral("密码"));
}

QString CKvqrData::MakeReportPassword(const QString& typed) {
  return typed.isEmpty() ? QString() : CKvOperatorRec::MakeStoredPassword(typed);
}

void CKvqrData::ConvertPasswords() {
  for (QString* p : {&m_sWritePsd, &m_sReadPsd}) {
    if (!p->isEmpty() && CKvOperatorRec::IsLegacyForm(*p)) *p = CKvOperatorRec::MakeStoredPassword(*p);
  }
}

QString CKvqrData::DropCutFormatCodes(const QString& text) {
  constexpr char16_t kEsc = 27, kFs = 28;
  if (!text.contains(QChar(kEsc))) return text;
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  // Whether an FS follows a place is whether the last FS lies beyond it: one
  // look for all the codes, so that a text of many cut-off codes costs no
  // more than its length.
  const qsizetype lastFs = text.lastIndexOf(QChar(kFs));
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i].unicode() == kEsc) {
      if (i + 1 >= n) break;
      const char16_t letter = text[i + 1].unicode();
      // An ESC before a letter that is no code (above I, but for O, P and
      // Q closed by an FS; any character outside ASCII) goes, the letter
      // staying as text: the painter, the caret's positions and the
      // formatting would each read it differently.
      const bool valued = letter == u'O' || letter == u'P' || letter == u'Q';
      if (letter >= 0x80 || (letter > u'I' && !valued) || (valued && lastFs < i + 2)) continue;
      // A whole code: copied with its letter, so that an ESC standing for
      // a letter is never read as a code of its own.
      out += text[i];
      out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out;
}

QString CKvqrData::DropCutFormatCodesOfCell(const QString& cell) {
  if (!cell.contains(QChar(27))) return cell;
  // Each part by itself: a code never reaches across a separator, and the
  // formulas and the sub table's value are cleaned as the master text is.
  QStringList parts = cell.split(QChar(kPartSep));
  for (QString& part : parts) part = DropCutFormatCodes(part);
  return parts.join(QChar(kPartSep));
}

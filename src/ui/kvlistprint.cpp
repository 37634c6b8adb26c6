/*
 * Prints a list as a ruled table with a title, page head and page foot, and lets the user edit and
 * store the layout it prints with. The layout lives in the database as one row per value under a
 * key, and rows are read over what the format object already holds, so a title set by the caller
 * acts as the fallback. A print job loads the layout, counts the rows per page in 0.1 mm, then
 * converts the same format object to device pixels before pages are drawn, so these steps depend
 * on their order. Loading hands back landscape paper with its sides swapped, while saving and the
 * setup dialog work with unswapped sides. The functions at the end open the data file, then run
 * the job or the dialog inside an error guard.
 */
#include "ui/kvlistprint.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPen>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "data/kvdbhelpers.h"
#include "data/kvdbset.h"
#include "framework/kverroredge.h"
#include "framework/kvmessagebox.h"
#include "res/kvresid.h"
#include "ui/kvedit.h"
#include "ui/kvfonts.h"
#include "ui/kvlistctrl.h"
#include "ui/kvprintdc.h"
#include "ui/kvprinterpaper.h"
#include "util/kvgbk.h"
#include "util/kvnumtext.h"
#include "util/kvreporttool.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

// Value codes of the stored rows.
constexpr int kCodeHeights = 0;     // 0..3
constexpr int kCodeTexts = 10;      // 10 title, 11 page head, 12 page foot
constexpr int kCodeMargins = 20;    // 20..23
constexpr int kCodeWidth = 30;
constexpr int kCodeLength = 31;
constexpr int kCodeColors = 40;     // 40..43
constexpr int kCodeLandscape = 50;  // read: 50..59
// The code packs area and field together: 313 is area 313 / 100 - 1 = 2 and field 313 % 100 = 13,
// the face name. These numbers are stored, so changing the scheme makes saved formats unreadable.
constexpr int kCodeFonts = 100;     // 100 * (area + 1) + field
// Thirteen numeric fields, 0..12, followed by the face name as field 13.
constexpr int kFontFields = 14;
// Device pixels per 0.1 mm for one dot per inch.
constexpr double kPerTenthMm = 0.003937824000000036;
// The default table row height (it divides the page into rows).
constexpr int kDefaultBodyHeight = 80;

// The numeric fields of a font in their stored order (face apart).
int* FontField(KvLogFont& lf, int f) {
  // The position in this array is the field number written to the database. Reordering or
  // inserting entries would make stored fonts load into the wrong fields.
  int* const fields[kFontFields - 1] = {&lf.lfHeight,        &lf.lfWidth,        &lf.lfEscapement,
                                        &lf.lfOrientation,   &lf.lfWeight,       &lf.lfItalic,
                                        &lf.lfUnderline,     &lf.lfStrikeOut,    &lf.lfCharSet,
                                        &lf.lfOutPrecision,  &lf.lfClipPrecision, &lf.lfQuality,
                                        &lf.lfPitchAndFamily};
  // Null for the face name's number and for anything out of range lets Load ignore font codes it
  // has no numeric field for.
  return f >= 0 && f < kFontFields - 1 ? fields[f] : nullptr;
}

// The cast lets one table serve reading and writing; nothing is modified here. The result is
// dereferenced unchecked, so f must be within 0..12, which the loop in Save guarantees.
int FontFieldValue(const KvLogFont& lf, int f) { return *FontField(const_cast<KvLogFont&>(lf), f); }

}  // namespace

// ============================================================================
// CKvListPrintFormat
// ============================================================================

CKvListPrintFormat::CKvListPrintFormat() {
  // Fonts differ by area, so they are filled in here. Save builds a fresh object this way to learn
  // which values are defaults.
  for (int k = 0; k < kAreas; ++k) m_fonts[k] = DefaultFont(k);
}

// Changing a default also changes saved formats: Save leaves out values equal to the default, so a
// later Load takes them from here.
KvLogFont CKvListPrintFormat::DefaultFont(int area) {
  KvLogFont lf = CKvReportTool::DefaultLogFont();
  if (area == kTitle) {
    lf.lfHeight = 22;
    lf.lfFaceName = QStringLiteral("黑体");
  } else if (area == kHead || area == kFoot) {
    lf.lfFaceName = QStringLiteral("楷体_GB2312");
  }
  return lf;
}

// Overwrites just the fields that have a row and leaves the others as they were, so the object
// should hold defaults, plus the key and any fallback title, beforehand. On return the paper sides
// are as printed: swapped when the format is landscape.
void CKvListPrintFormat::Load(CKvDatabase* pDb) {
  KV_Dbset rs(1, 0, 1, pDb);
  rs.m_nTextSize = 4096;
  // These are the names the database engine gives to unnamed expressions, numbered in Select
  // order. They must follow the two expressions of the query below.
  rs.m_sLongNames[0] = QStringLiteral("Expr1000");
  rs.m_sTextNames[0] = QStringLiteral("Expr1001");
  // The code column holds text, since Save writes it with QString::number, hence Val() to get a
  // number back.
  rs.Open(QStringLiteral("Select Val(CsNA),RTrim(CsVal) From SysCsTab Where Cs=? And CsN=?"),
          {KV_LIST_PRINT_CS, m_nKey});
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const int code = int(rs.m_lValues[0]);
    const QString& text = rs.m_sValues[0];
    // Converted for each row, even the text ones, where the number is simply not used.
    const int number = TextToInt(text, 0);
    if (code >= kCodeHeights && code < kCodeHeights + kAreas) {
      m_nRowHeights[code - kCodeHeights] = number;
    } else if (code == kCodeTexts) {
      m_strTitle = text;
    } else if (code == kCodeTexts + 1) {
      m_strHead = text;
    } else if (code == kCodeTexts + 2) {
      m_strFoot = text;
    } else if (code >= kCodeMargins && code < kCodeMargins + 4) {
      m_nMargins[code - kCodeMargins] = number;
    } else if (code == kCodeWidth) {
      m_nPaperWidth = number;
    } else if (code == kCodeLength) {
      m_nPaperLength = number;
    } else if (code >= kCodeColors && code < kCodeColors + kAreas) {
      m_colors[code - kCodeColors] = KvColorRef(number);
    } else if (code >= kCodeLandscape && code <= kCodeLandscape + 9) {
      // Any code of the range sets the same flag, whereas Save writes only the first of them.
      m_nLandscape = number;
    } else if (code >= kCodeFonts && code < kCodeFonts * (kAreas + 1)) {
      // The range check above keeps area within 0..kAreas - 1: the lowest code, 100, gives area 0.
      const int area = code / kCodeFonts - 1;
      const int field = code % kCodeFonts;
      if (field == kFontFields - 1)
        m_fonts[area].lfFaceName = kvgbk::Left(text, 31);
      else if (int* p = FontField(m_fonts[area], field))
        *p = number;
    }
  }
  // The table row height divides the page: a stored height that could not
  // be printed reads as the default.
  if (m_nRowHeights[kBody] <= 0) m_nRowHeights[kBody] = kDefaultBodyHeight;
  // Turns the sides to the printed orientation, after the loop because rows come in no fixed order
  // and the flag may be read before or after the sizes. A stored 2100 x 2970 with the flag set
  // becomes 2970 wide and 2100 long.
  if (m_nLandscape) std::swap(m_nPaperWidth, m_nPaperLength);
}

// Replaces all rows of this key. The paper sides must be in unswapped form, because Load swaps
// them for landscape; saving a freshly loaded landscape format without swapping back would
// exchange the stored sides.
void CKvListPrintFormat::Save(CKvDatabase* pDb) const {
  const CKvListPrintFormat defaults;
  // The delete and the inserts belong to one transaction, so that the old rows are not given up
  // before the new set is complete.
  CKvTransaction trans(pDb);
  pDb->Execute(QStringLiteral("Delete From SysCsTab Where Cs=? And CsN=?"), {KV_LIST_PRINT_CS, m_nKey});
  const QString insert = QStringLiteral("Insert Into SysCsTab(Cs,CsN,CsNA,CsVal) Values(?,?,?,?)");
  auto put = [&](int code, const QString& value) {
    pDb->Execute(insert, {KV_LIST_PRINT_CS, m_nKey, QString::number(code), value});
  };
  // Default values get no row. That works because the delete above removed any older row, so a
  // value set back to its default does not leave a stale one behind.
  auto putNumber = [&](int code, int value, int defaultValue) {
    if (value != defaultValue) put(code, QString::number(value));
  };
  for (int k = 0; k < kAreas; ++k) putNumber(kCodeHeights + k, m_nRowHeights[k], defaults.m_nRowHeights[k]);
  // The three texts are written even when empty. An empty title row then still replaces the
  // fallback title the caller sets before Load.
  put(kCodeTexts, m_strTitle);
  put(kCodeTexts + 1, m_strHead);
  put(kCodeTexts + 2, m_strFoot);
  for (int k = 0; k < 4; ++k) putNumber(kCodeMargins + k, m_nMargins[k], defaults.m_nMargins[k]);
  putNumber(kCodeWidth, m_nPaperWidth, defaults.m_nPaperWidth);
  putNumber(kCodeLength, m_nPaperLength, defaults.m_nPaperLength);
  for (int k = 0; k < kAreas; ++k) putNumber(kCodeColors + k, int(m_colors[k]), int(defaults.m_colors[k]));
  putNumber(kCodeLandscape, m_nLandscape, defaults.m_nLandscape);
  for (int k = 0; k < kAreas; ++k) {
    const KvLogFont& lf = m_fonts[k];
    const KvLogFont& def = defaults.m_fonts[k];
    const int base = kCodeFonts * (k + 1);
    for (int f = 0; f < kFontFields - 1; ++f) putNumber(base + f, FontFieldValue(lf, f), FontFieldValue(def, f));
    if (lf.lfFaceName != def.lfFaceName) put(base + kFontFields - 1, lf.lfFaceName);
  }
  trans.Commit();
}

// ============================================================================
// CKvListPrintJob
// ============================================================================

CKvListPrintJob::CKvListPrintJob() = default;
CKvListPrintJob::~CKvListPrintJob() = default;

// A null list gives a null model, which the job treats as a list without columns or items.
void CKvListPrintJob::SetList(const CKvListCtrl* pList) { m_pModel = pList ? pList->GetModel() : nullptr; }

// Replaces %0 by the page number and %1 by the page count: "%0/%1" on page 2 of 7 gives "2/7".
// There is no escape for a percent sign: "50% off" becomes "50 off", and in "%%0" the first sign
// is dropped and the rest still gives the page number.
QString CKvListPrintJob::ReplacePageFields(const QString& text, int nPage, int nPages) {
  QString out;
  out.reserve(text.size() + 8);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    if (i + 1 >= n) break;  // a "%" that ends the text is dropped
    const QChar next = text[i + 1];
    if (next == QLatin1Char('0')) {
      out += QString::number(nPage);
      ++i;
    } else if (next == QLatin1Char('1')) {
      out += QString::number(nPages);
      ++i;
    }
    // Any other "%" is dropped; the character after it is scanned on.
  }
  return out;
}

// Empty parts are kept, so blank lines take up height on the page. Even an empty text yields one
// empty line, which ComputeRowsPerPage counts and OnPrint advances over.
QStringList CKvListPrintJob::SplitLines(const QString& text) {
  return text.split(QStringLiteral("\r\n"), Qt::KeepEmptyParts);
}

// Works in 0.1 mm, so it must run after the format is loaded and the head and foot are split, but
// before OnBeginPrinting scales the format. The result counts item rows only; 0 means that not
// even one fits.
int CKvListPrintJob::ComputeRowsPerPage() const {
  const CKvListPrintFormat& f = m_format;
  const int body = f.m_nRowHeights[CKvListPrintFormat::kBody];
  if (body <= 0) return 0;
  // With length 2970, top and bottom margins of 100, a title of 100, one head and one foot line of
  // 60 and rows of 80, the rest is 2970 - 200 - 300 = 2470, which gives 30 rows.
  const int rest = f.m_nPaperLength - f.m_nMargins[CKvListPrintFormat::kTop] -
                   f.m_nMargins[CKvListPrintFormat::kBottom] -
                   (int(m_headLines.size()) * f.m_nRowHeights[CKvListPrintFormat::kHead] +
                    int(m_footLines.size()) * f.m_nRowHeights[CKvListPrintFormat::kFoot] +
                    f.m_nRowHeights[CKvListPrintFormat::kTitle] + body);
  if (rest < body) return 0;
  // The row subtracted above is the row of the column headings.
  return rest / body;
}

// Collects what the page layout needs. The format is loaded first because the head and foot lines
// are split from the loaded texts.
void CKvListPrintJob::PrepareColumns() {
  m_format.Load(&m_db);
  m_columnWidths.clear();
  m_columnFormats.clear();
  m_headings.clear();
  if (m_pModel) {
    for (const CKvColumn& c : m_pModel->GetColumns()) {
      // A negative width counts as 0, so it cannot reduce the sum by which OnBeginPrinting
      // divides.
      m_columnWidths.append(std::max(0, c.m_nWidth));
      // Keeps the two justification bits of the list view column format and drops its other flags,
      // so OnPrint can compare with the LVCFMT values directly.
      m_columnFormats.append(c.m_nAlign & 3);
      m_headings.append(kvgbk::Left(c.m_strTitle, 254));
    }
  }
  m_headLines = SplitLines(m_format.m_strHead);
  m_footLines = SplitLines(m_format.m_strFoot);
}

// Returning false cancels the job, either because no row fits or because the printer paper could
// not be prepared.
bool CKvListPrintJob::OnPreparePrinting(CKvPrintInfo* pInfo) {
  PrepareColumns();
  m_nRowsPerPage = ComputeRowsPerPage();
  // Also protects the page count below from a division by zero.
  if (m_nRowsPerPage < 1) {
    KvMessageBox(QStringLiteral("纸张长度太小！"), QString(), KVMB_ICONERROR);
    return false;
  }
  // The count is fixed here for the whole job; the page total and the loops in OnPrint rely on it.
  m_nItems = m_pModel ? m_pModel->Count() : 0;
  pInfo->SetMinPage(1);
  // Rounds up: at 30 rows a page, 60 items give 59 / 30 + 1 = 2 pages and 61 give 3. No items give
  // -1 / 30 + 1 = 1 page, which shows an empty grid.
  pInfo->SetMaxPage((m_nItems - 1) / m_nRowsPerPage + 1);

  const CKvListPrintFormat& f = m_format;
  PAPER_SPEC spec;
  // Undoes the swap made by Load, since the paper sides are handed over unswapped together with
  // the landscape flag in spec[8].
  spec[0] = f.m_nLandscape ? f.m_nPaperLength : f.m_nPaperWidth;
  spec[1] = f.m_nLandscape ? f.m_nPaperWidth : f.m_nPaperLength;
  for (int k = 0; k < 4; ++k) spec[4 + k] = f.m_nMargins[k];
  spec[8] = f.m_nLandscape;
  if (!KvPreparePrinterPaper(&spec, nullptr)) return false;
  return DoPreparePrinting(pInfo);
}

// Converts the format in place from 0.1 mm to device pixels. A second call on the same format
// would scale it again, so each conversion needs a freshly loaded one.
void CKvListPrintJob::OnBeginPrinting(CKvPrintDC* pDC, CKvPrintInfo*) {
  CKvListPrintFormat& f = m_format;
  const int dpiX = pDC->GetDeviceCaps(CKvPrintDC::LOGPIXELSX);
  // At 300 dpi the factor is about 1.18, so a row height of 80 becomes 94 pixels. Each int() below
  // drops the fraction.
  const double kx = dpiX * kPerTenthMm;
  const double ky = pDC->GetDeviceCaps(CKvPrintDC::LOGPIXELSY) * kPerTenthMm;
  const int offX = CKvAppPrinter::Instance().PaperOffsetX();
  const int offY = CKvAppPrinter::Instance().PaperOffsetY();
  for (int& h : f.m_nRowHeights) h = int(h * ky);
  // Margins are measured from the paper edge but drawing coordinates are not, so the paper offset
  // is taken off first. A margin smaller than the offset turns negative.
  f.m_nMargins[CKvListPrintFormat::kLeft] = int((f.m_nMargins[CKvListPrintFormat::kLeft] - offX) * kx);
  f.m_nMargins[CKvListPrintFormat::kTop] = int((f.m_nMargins[CKvListPrintFormat::kTop] - offY) * ky);
  f.m_nMargins[CKvListPrintFormat::kRight] = int((f.m_nMargins[CKvListPrintFormat::kRight] - offX) * kx);
  f.m_nMargins[CKvListPrintFormat::kBottom] = int((f.m_nMargins[CKvListPrintFormat::kBottom] - offY) * ky);
  m_fonts.clear();
  for (KvLogFont& lf : f.m_fonts) {
    // Font heights are in hundredths of an inch, unlike the other sizes: 22 at 300 dpi gives 66
    // pixels. The scaled height stays in the format because OnPrint centres text with it.
    lf.lfHeight = int(lf.lfHeight * dpiX * 0.01);
    // Appended in area order, so that OnPrint can index the fonts by area.
    m_fonts.append(KvCreateFont(lf));
  }
  // The offset is lost on both sides, hence twice.
  f.m_nPaperWidth = int((f.m_nPaperWidth - 2 * offX) * kx);
  f.m_nPaperLength = int((f.m_nPaperLength - 2 * offY) * ky);

  // The columns fill the space between the margins in the screen's proportions.
  const qint64 avail = f.m_nPaperWidth - f.m_nMargins[CKvListPrintFormat::kRight] -
                       f.m_nMargins[CKvListPrintFormat::kLeft];
  qint64 sum = 0;
  for (int w : m_columnWidths) sum += w;
  // Widths of 100, 200 and 100 over 1000 pixels become 250, 500 and 250. Division rounds down, so
  // the last column line may fall a few pixels short of the frame. When all widths are 0 they stay
  // 0 and the division is skipped.
  if (sum != 0)
    for (int& w : m_columnWidths) w = int(w * avail / sum);
}

// Draws one page from top to bottom, with y carrying the position from one section to the next. It
// expects the pixel values left by OnBeginPrinting and the row and item counts of
// OnPreparePrinting.
void CKvListPrintJob::OnPrint(CKvPrintDC* pDC, CKvPrintInfo* pInfo) {
  using F = CKvListPrintFormat;
  const F& f = m_format;
  const int page = pInfo->m_nCurPage;
  const int pages = pInfo->GetMaxPage();
  const int t = pDC->LineWidth();
  const int left = f.m_nMargins[F::kLeft];
  const int top = f.m_nMargins[F::kTop];
  const int right = f.m_nPaperWidth - f.m_nMargins[F::kRight];
  const int width = right - left;
  const QFont previousFont = pDC->GetFont();

  // Title.
  pDC->SelectFont(m_fonts[F::kTitle]);
  pDC->SetTextColor(KvColorOf(f.m_colors[F::kTitle]));
  const int titleHeight = f.m_nRowHeights[F::kTitle];
  // Half of the spare height goes above the text. The title is drawn as it is, without replacing
  // page fields, unlike the head and foot lines.
  pDC->ExtTextOut((left + right) / 2, top + (titleHeight - f.m_fonts[F::kTitle].lfHeight) / 2,
                  CKvPrintDC::TA_CENTER, QRect(left, top, width, titleHeight), f.m_strTitle);

  // Page head lines.
  int y = top + titleHeight;
  const int headHeight = f.m_nRowHeights[F::kHead];
  pDC->SelectFont(m_fonts[F::kHead]);
  pDC->SetTextColor(KvColorOf(f.m_colors[F::kHead]));
  for (const QString& line : m_headLines) {
    pDC->ExtTextOut(left, y + (headHeight - f.m_fonts[F::kHead].lfHeight) / 2, CKvPrintDC::TA_LEFT,
                    QRect(left, y, width, headHeight), ReplacePageFields(line, page, pages));
    y += headHeight;
  }

  // The table: frame, row lines and a line after each column.
  const int gridTop = y;
  const int rowHeight = f.m_nRowHeights[F::kBody];
  const int rows = m_nRowsPerPage;
  // One row more than the items need, for the column headings.
  const int tableBottom = gridTop + (rows + 1) * rowHeight;
  pDC->SetPen(QPen(Qt::black, t, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  // The outer frame lies one line width outside the inner one, which makes a double border.
  pDC->DrawRect(QRect(left - t, gridTop - t, width + 2 * t, tableBottom - gridTop + 2 * t));
  pDC->DrawRect(QRect(left, gridTop, width, tableBottom - gridTop));
  // The grid is drawn for all rows, so a last page with few items still has the full table. The
  // line for j = 1 separates the headings from the first item.
  for (int j = 1; j <= rows; ++j) pDC->DrawLine(left, gridTop + j * rowHeight, right, gridTop + j * rowHeight);
  int x = left;
  for (int w : m_columnWidths) {
    x += w;
    pDC->DrawLine(x, gridTop, x, tableBottom);
  }

  // Headings and cells, inset from the lines.
  pDC->SelectFont(m_fonts[F::kBody]);
  pDC->SetTextColor(KvColorOf(f.m_colors[F::kBody]));
  const int bodyFont = f.m_fonts[F::kBody].lfHeight;
  // Both corners are inclusive, as QRect takes them, hence the extra - 1. With a line width of 2,
  // a column at 100 that is 80 wide gives 106..174, clear of the lines at 100 and 180.
  auto cell = [&](int colLeft, int colWidth, int rowTop) {
    return QRect(QPoint(colLeft + t + 4, rowTop + t), QPoint(colLeft + colWidth - 5 - 1, rowTop + rowHeight - (t + 4) - 1));
  };
  // Pages count from 1, items from 0: page 3 at 30 rows begins with item 60.
  const int first = (page - 1) * rows;
  x = left;
  for (int c = 0; c < m_columnWidths.size(); ++c) {
    const int w = m_columnWidths[c];
    const QRect head = cell(x, w, gridTop);
    pDC->ExtTextOut((head.left() + head.right() + 1) / 2, head.top() + (rowHeight - bodyFont) / 2,
                    CKvPrintDC::TA_CENTER, head, m_headings.value(c));
    const int fmt = m_columnFormats.value(c, LVCFMT_LEFT);
    const int align = fmt == LVCFMT_RIGHT    ? CKvPrintDC::TA_RIGHT
                      : fmt == LVCFMT_CENTER ? CKvPrintDC::TA_CENTER
                                             : CKvPrintDC::TA_LEFT;
    // Ends at the last item on the final page. With a null model the item count is 0, so the model
    // is not touched below.
    for (int j = 0; j < rows && first + j < m_nItems; ++j) {
      const QRect r = cell(x, w, gridTop + (j + 1) * rowHeight);
      // The anchor depends on the alignment: right edge, middle or left edge. The + 1 makes up for
      // QRect::right() being the last pixel inside.
      const int tx = align == CKvPrintDC::TA_RIGHT    ? r.right() + 1
                     : align == CKvPrintDC::TA_CENTER ? (r.left() + r.right() + 1) / 2
                                                      : r.left();
      pDC->ExtTextOut(tx, r.top() + (rowHeight - bodyFont) / 2, align, r, m_pModel->Text(first + j, c));
    }
    x += w;
  }

  // Page foot lines.
  y = tableBottom + 2 * t;
  const int footHeight = f.m_nRowHeights[F::kFoot];
  pDC->SelectFont(m_fonts[F::kFoot]);
  pDC->SetTextColor(KvColorOf(f.m_colors[F::kFoot]));
  for (const QString& line : m_footLines) {
    pDC->ExtTextOut(left, y + (footHeight - f.m_fonts[F::kFoot].lfHeight) / 2, CKvPrintDC::TA_LEFT,
                    QRect(left, y, width, footHeight), ReplacePageFields(line, page, pages));
    y += footHeight;
  }

  // Leaves the device context with its earlier font and a plain black pen and text, so settings of
  // this page do not carry over.
  pDC->SelectFont(previousFont);
  pDC->SetTextColor(Qt::black);
  pDC->SetPen(QPen(Qt::black, 1));
}

// ============================================================================
// CKvListPageSetupDlg
// ============================================================================

namespace {

CKvEdit* NumberEdit(QWidget* parent, int id) {
  auto* e = new CKvEdit(parent);
  e->SetInputMask(QStringLiteral("STRING DIGIT"), 3);
  // Three digits limit heights and margins to 999, which is 99.9 mm.
  e->setMaxLength(3);
  KvSetCtrlId(e, id);
  return e;
}

}  // namespace

CKvListPageSetupDlg::CKvListPageSetupDlg(QWidget* parent) : CKvDlg(IDD_LIST_PAGE_SETUP, parent) {
  setWindowTitle(QStringLiteral("列表视图打印页面设置"));
  using F = CKvListPrintFormat;

  m_pTitle = new CKvEdit(this);
  m_pTitle->SetInputMask(QStringLiteral("MDBSTRING"), 200);
  m_pTitle->setMaxLength(200);
  KvSetCtrlId(m_pTitle, IDC_TITLE);
  m_pHead = new CKvTextEdit(this);
  m_pHead->SetInputMask(QStringLiteral("STRING"), 200);
  m_pHead->SetWantReturn(true);
  KvSetCtrlId(m_pHead, IDC_HEAD);
  m_pFoot = new CKvTextEdit(this);
  m_pFoot->SetInputMask(QStringLiteral("STRING"), 200);
  m_pFoot->SetWantReturn(true);
  KvSetCtrlId(m_pFoot, IDC_FOOT);
  for (QPlainTextEdit* e : {static_cast<QPlainTextEdit*>(m_pHead), static_cast<QPlainTextEdit*>(m_pFoot)})
    e->setFixedHeight(60);

  m_pPaper = new QComboBox(this);
  // Sizes outside the list can be typed in; NoInsert keeps such text from being added as an entry.
  m_pPaper->setEditable(true);
  m_pPaper->setInsertPolicy(QComboBox::NoInsert);
  KvSetCtrlId(m_pPaper, IDC_PAPER);

  // The edits are stored under the format's own area and margin indexes, because DoDataExchange
  // copies them by index in a loop.
  m_pHeights[F::kTitle] = NumberEdit(this, IDC_TITLE_HEIGHT);
  m_pHeights[F::kHead] = NumberEdit(this, IDC_HEAD_HEIGHT);
  m_pHeights[F::kBody] = NumberEdit(this, IDC_BODY_HEIGHT);
  m_pHeights[F::kFoot] = NumberEdit(this, IDC_FOOT_HEIGHT);
  m_pMargins[F::kLeft] = NumberEdit(this, IDC_LEFT);
  m_pMargins[F::kTop] = NumberEdit(this, IDC_TOP);
  m_pMargins[F::kRight] = NumberEdit(this, IDC_RIGHT);
  m_pMargins[F::kBottom] = NumberEdit(this, IDC_BOTTOM);

  m_pPortrait = new QRadioButton(QStringLiteral("纵向(正常)"), this);
  KvSetCtrlId(m_pPortrait, IDC_PORTRAIT);
  m_pLandscape = new QRadioButton(QStringLiteral("横向"), this);
  KvSetCtrlId(m_pLandscape, IDC_LANDSCAPE);
  auto* orientation = new QButtonGroup(this);
  orientation->addButton(m_pPortrait);
  orientation->addButton(m_pLandscape);

  QPushButton* fontTitle = CreateButton(IDC_FONT_TITLE, QStringLiteral("标题"));
  QPushButton* fontHead = CreateButton(IDC_FONT_HEAD, QStringLiteral("页头"));
  QPushButton* fontBody = CreateButton(IDC_FONT_BODY, QStringLiteral("正文"));
  QPushButton* fontFoot = CreateButton(IDC_FONT_FOOT, QStringLiteral("页脚"));
  QPushButton* ok = CreateButton(IDC_OK, QStringLiteral("&S.确认"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));
  MapCommand(IDC_OK, [this] { OnOK(); });
  // The font buttons change the format in memory at once; nothing reaches the database until
  // CheckAndApply saves it.
  MapCommand(IDC_FONT_TITLE, [this] { EditFont(F::kTitle); });
  MapCommand(IDC_FONT_HEAD, [this] { EditFont(F::kHead); });
  MapCommand(IDC_FONT_BODY, [this] { EditFont(F::kBody); });
  MapCommand(IDC_FONT_FOOT, [this] { EditFont(F::kFoot); });

  auto* texts = new QGridLayout;
  texts->addWidget(new QLabel(QStringLiteral("标题"), this), 0, 0);
  texts->addWidget(m_pTitle, 0, 1);
  texts->addWidget(new QLabel(QStringLiteral("页头"), this), 1, 0);
  texts->addWidget(m_pHead, 1, 1);
  texts->addWidget(new QLabel(QStringLiteral("页脚"), this), 2, 0);
  texts->addWidget(m_pFoot, 2, 1);
  texts->addWidget(new QLabel(QStringLiteral("纸张"), this), 3, 0);
  texts->addWidget(m_pPaper, 3, 1);

  auto* heights = new QGroupBox(QStringLiteral("行高"), this);
  auto* hl = new QGridLayout(heights);
  hl->addWidget(new QLabel(QStringLiteral("标题"), heights), 0, 0);
  hl->addWidget(m_pHeights[F::kTitle], 0, 1);
  hl->addWidget(new QLabel(QStringLiteral("页头"), heights), 0, 2);
  hl->addWidget(m_pHeights[F::kHead], 0, 3);
  hl->addWidget(new QLabel(QStringLiteral("正文"), heights), 1, 0);
  hl->addWidget(m_pHeights[F::kBody], 1, 1);
  hl->addWidget(new QLabel(QStringLiteral("页脚"), heights), 1, 2);
  hl->addWidget(m_pHeights[F::kFoot], 1, 3);

  auto* margins = new QGroupBox(QStringLiteral("纸边距"), this);
  auto* ml = new QGridLayout(margins);
  ml->addWidget(new QLabel(QStringLiteral("左"), margins), 0, 0);
  ml->addWidget(m_pMargins[F::kLeft], 0, 1);
  ml->addWidget(new QLabel(QStringLiteral("上"), margins), 0, 2);
  ml->addWidget(m_pMargins[F::kTop], 0, 3);
  ml->addWidget(new QLabel(QStringLiteral("右"), margins), 1, 0);
  ml->addWidget(m_pMargins[F::kRight], 1, 1);
  ml->addWidget(new QLabel(QStringLiteral("下"), margins), 1, 2);
  ml->addWidget(m_pMargins[F::kBottom], 1, 3);

  auto* fonts = new QGroupBox(QStringLiteral("字体"), this);
  auto* fl = new QHBoxLayout(fonts);
  for (QPushButton* b : {fontTitle, fontHead, fontBody, fontFoot}) fl->addWidget(b);

  auto* orient = new QGroupBox(QStringLiteral("方向"), this);
  auto* ol = new QHBoxLayout(orient);
  ol->addWidget(m_pPortrait);
  ol->addWidget(m_pLandscape);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(QStringLiteral("    注：行高、纸张和纸边距的度量单位均为0.1毫米。"), this), 1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(texts);
  auto* middle = new QHBoxLayout;
  middle->addWidget(heights);
  middle->addWidget(margins);
  layout->addLayout(middle);
  auto* lower = new QHBoxLayout;
  lower->addWidget(fonts);
  lower->addWidget(orient);
  layout->addLayout(lower);
  layout->addLayout(buttons);
}

// Each entry must begin with width, " x " and length in 0.1 mm. OnInitDialog finds a preset by
// that beginning and ParsePaperText reads the two numbers back out of it.
QStringList CKvListPageSetupDlg::PaperNames() {
  return {QStringLiteral("3556 x 2794 宽行打印纸"), QStringLiteral("2100 x 2970 A4纸"),
          QStringLiteral("2970 x 4200 A3纸"),       QStringLiteral("1480 x 2100 A5纸"),
          QStringLiteral("1820 x 2570 B5纸"),       QStringLiteral("2600 x 3680 8开"),
          QStringLiteral("1840 x 2600 16开"),       QStringLiteral("1400 x 2030 大32开")};
}

bool CKvListPageSetupDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // Needs the key to be set and the database to be opened before the dialog runs; without an open
  // database the dialog shows the values the format already holds.
  if (m_db.IsOpen()) KvRunGuarded(QStringLiteral("读取打印格式"), [this] { m_format.Load(&m_db); }, this);
  // The dialog shows and edits the paper in portrait form.
  if (m_format.m_nLandscape) std::swap(m_format.m_nPaperWidth, m_format.m_nPaperLength);
  const QStringList names = PaperNames();
  m_pPaper->clear();
  m_pPaper->addItems(names);
  const QString size = QStringLiteral("%1 x %2").arg(m_format.m_nPaperWidth).arg(m_format.m_nPaperLength);
  // Assumes a custom size, then prefers a preset: 2100 by 2970 selects the A4 entry, while 2000 by
  // 3000 stays as the custom text.
  m_strPaper = size + QStringLiteral(" 自定义");
  for (const QString& name : names)
    if (name.startsWith(size)) {
      m_strPaper = name;
      break;
    }
  // Comes last, as it looks up the paper text among the entries added above.
  DoDataExchange(false);
  return true;
}

// Copies between controls and format without checking anything. The paper text goes to m_strPaper
// and is parsed later, in CheckAndApply.
void CKvListPageSetupDlg::DoDataExchange(bool saveAndValidate) {
  using F = CKvListPrintFormat;
  if (saveAndValidate) {
    m_format.m_strTitle = m_pTitle->text();
    // The edit uses a bare line feed, but the stored text needs CR LF, since SplitLines separates
    // lines only there.
    m_format.m_strHead = m_pHead->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    m_format.m_strFoot = m_pFoot->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    for (int k = 0; k < F::kAreas; ++k) m_format.m_nRowHeights[k] = TextToInt(m_pHeights[k]->text(), 0);
    for (int k = 0; k < 4; ++k) m_format.m_nMargins[k] = TextToInt(m_pMargins[k]->text(), 0);
    m_strPaper = m_pPaper->currentText();
    m_format.m_nLandscape = m_pLandscape->isChecked() ? 1 : 0;
    return;
  }
  m_pTitle->setText(m_format.m_strTitle);
  // Copies are made because QString::replace changes the string it is called on, and the format
  // must keep its CR LF.
  QString head = m_format.m_strHead;
  QString foot = m_format.m_strFoot;
  m_pHead->setPlainText(head.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  m_pFoot->setPlainText(foot.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  for (int k = 0; k < F::kAreas; ++k) m_pHeights[k]->setText(QString::number(m_format.m_nRowHeights[k]));
  for (int k = 0; k < 4; ++k) m_pMargins[k]->setText(QString::number(m_format.m_nMargins[k]));
  const int at = m_pPaper->findText(m_strPaper, Qt::MatchExactly);
  m_pPaper->setCurrentIndex(at);
  // Set after the index, because choosing index -1 clears the edit text.
  if (at < 0) m_pPaper->setEditText(m_strPaper);
  m_pPortrait->setChecked(!m_format.m_nLandscape);
  m_pLandscape->setChecked(m_format.m_nLandscape);
}

// Returns 0 on success or the id of the control to focus. "2100 x 2970 A4" gives 2100 and 2970,
// and the later 4 is not looked at. Without a second number the length keeps its old value, so
// typing "2100" changes the width alone.
int CKvListPageSetupDlg::ParsePaperText(const QString& text, int* pnWidth, int* pnLength, QString* psMessage) {
  qsizetype lead = 0;
  while (lead < text.size() && text[lead] == QLatin1Char(' ')) ++lead;
  const QString s = text.mid(lead);
  int used = 0;
  const qint64 width = kvnum::ScanInt(s, &used);
  const QString written = QString::number(int(width));
  // The number must fit an int and must appear in the text just as it would be written back,
  // because the scan for the length starts after that many characters. A leading zero, as in
  // "02100", is therefore refused.
  if (used == 0 || width != int(width) || !s.startsWith(written)) {
    if (psMessage) *psMessage = QStringLiteral("未录入有效的纸张宽度！");
    return IDC_PAPER;
  }
  *pnWidth = int(width);
  // The separator is not checked: everything up to the next digit is skipped.
  qsizetype pos = written.size();
  while (pos < s.size() && !(s[pos] >= QLatin1Char('0') && s[pos] <= QLatin1Char('9'))) ++pos;
  if (pos < s.size()) {
    int usedLength = 0;
    const int length = kvnum::ScanIntInRange(QStringView(s).mid(pos), &usedLength);
    if (usedLength > 0) *pnLength = length;
  }
  return 0;
}

// Reports the first problem found, as a message and the control to focus, or 0 with an empty
// message. The order matters to the user: paper size comes before margins, so a wrong size is not
// reported as a margin problem.
int CKvListPageSetupDlg::CheckFormat(const CKvListPrintFormat& f, QString* psMessage) {
  using F = CKvListPrintFormat;
  QString message;
  int focus = 0;
  // The smallest side accepted is 50 mm.
  if (f.m_nPaperWidth < 500 || f.m_nPaperLength < 500) {
    message = QStringLiteral("纸张太小！");
    focus = IDC_PAPER;
  } else if (f.m_nPaperWidth < f.m_nMargins[F::kLeft] + f.m_nMargins[F::kRight]) {
    message = QStringLiteral("纸张宽度无法与纸边距匹配！");
    focus = IDC_LEFT;
  } else if (f.m_nPaperLength < f.m_nMargins[F::kTop] + f.m_nMargins[F::kBottom]) {
    message = QStringLiteral("纸张长度无法与纸边距匹配！");
    focus = IDC_TOP;
  } else if (f.m_nRowHeights[F::kBody] < 1) {
    // The table row height divides the page into rows.
    message = QStringLiteral("正文行高不能小于1！");
    focus = IDC_BODY_HEIGHT;
  }
  if (psMessage) *psMessage = message;
  return focus;
}

// Expects DoDataExchange(true) to have run, since it reads m_strPaper and the copied numbers. The
// parsed size enters the format even when a later check fails, but saving happens only once both
// checks pass.
bool CKvListPageSetupDlg::CheckAndApply() {
  QString message;
  int focus = ParsePaperText(m_strPaper, &m_format.m_nPaperWidth, &m_format.m_nPaperLength, &message);
  if (!focus) focus = CheckFormat(m_format, &message);
  if (focus) {
    KvMessageBox(message, QString(), KVMB_ICONERROR, this);
    if (QWidget* w = GetDlgItem(focus)) w->setFocus();
    return false;
  }
  m_format.Save(&m_db);
  return true;
}

// The font and colour are written only when the dialog is confirmed; a cancel leaves both as they
// were.
bool CKvListPageSetupDlg::RunFontDialog(KvLogFont* pFont, KvColorRef* pColor) {
  CKvFontDlg dlg(*pFont, *pColor, QString(), this);
  if (dlg.DoModal() != IDOK) return false;
  dlg.GetResult(pFont, pColor, nullptr);
  return true;
}

void CKvListPageSetupDlg::EditFont(int area) {
  // Edits copies, so font and colour change together or not at all.
  KvLogFont lf = m_format.m_fonts[area];
  KvColorRef colour = m_format.m_colors[area];
  if (!RunFontDialog(&lf, &colour)) return;
  m_format.m_fonts[area] = lf;
  m_format.m_colors[area] = colour;
}

// ============================================================================
// The lists' print and page setup commands
// ============================================================================

namespace {

bool OpenListDatabase(CKvDatabase* pDb, const QString& sPath) {
  if (OpenDataFile(pDb, sPath)) return true;
  KvMessageBox(QStringLiteral("无法打开数据文件“%1”！").arg(sPath), QString(), KVMB_ICONERROR);
  return false;
}

}  // namespace

// Forwards to the model version; a null list returns false before its model is asked for.
bool KvPrintList(const CKvListCtrl* list, const QString& sPath, int nKey, const QString& sTitle, int nCmdID) {
  return list && KvPrintList(list->GetModel(), sPath, nKey, sTitle, nCmdID);
}

// Returns false for a null list, an empty path, a file that cannot be opened or a print that did
// not succeed. The job reads straight from the model, which must stay unchanged until the call
// returns.
bool KvPrintList(const CKvListModel* list, const QString& sPath, int nKey, const QString& sTitle, int nCmdID) {
  if (!list || sPath.isEmpty()) return false;
  bool printed = false;
  KvRunGuarded(QStringLiteral("打印"), [&] {
    CKvListPrintJob job;
    job.m_format.m_nKey = nKey;
    // Only a fallback: the job loads the format later, and a title stored for this key replaces
    // it.
    job.m_format.m_strTitle = sTitle;
    job.SetModel(list);
    if (!OpenListDatabase(&job.m_db, sPath)) return;
    printed = job.Print(nCmdID);
  });
  return printed;
}

// Returns true only when the dialog ends with IDOK. An empty path is refused without a message.
bool KvRunListPageSetup(QWidget* parent, const QString& sPath, int nKey, const QString& sTitle) {
  if (sPath.isEmpty()) return false;
  bool saved = false;
  KvRunGuarded(QStringLiteral("打印页面设置"), [&] {
    CKvListPageSetupDlg dlg(parent);
    dlg.m_format.m_nKey = nKey;
    dlg.m_format.m_strTitle = sTitle;
    // Opened before DoModal because OnInitDialog loads the format through this connection, and
    // CheckAndApply saves through it.
    if (!OpenListDatabase(&dlg.m_db, sPath)) return;
    saved = dlg.DoModal() == IDOK;
  }, parent);
  return saved;
}

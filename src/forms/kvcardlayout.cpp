/*
 * Stores, checks and applies the page setup of a card, and draws the card on screen or paper. A
 * CKvCardPrintSetup travels between SysCsTab and the layout: Load fills it from key and value
 * rows, ApplySetup copies it into the layout, and Save writes it back. Drawing maps the items'
 * card units to device units, through the factors of ComputeScale on screen and through factors
 * computed from the paper size when printing. ComputeScale must therefore run after a change of
 * items, title height or screen size.
 */
#include "forms/kvcardlayout.h"

#include <QPrinter>

#include "data/kvdatabase.h"
#include "data/kvdbset.h"
#include "data/syscsrecord.h"
#include "ui/kvfontdlg.h"
#include "ui/kvfonts.h"
#include "ui/kvprintdc.h"
#include "util/kvgbk.h"

namespace {

constexpr int kCardGroup = 9003;

KvLogFont SetupFont(int height, const QString& face) {
  KvLogFont f;
  f.lfHeight = height;
  f.lfWeight = 400;
  f.lfCharSet = 134;
  f.lfPitchAndFamily = 32;
  f.lfFaceName = face;
  return f;
}

// The members of a font description in key order (key % 100).
int* FontMember(KvLogFont& f, int k) {
  // The order is part of the stored format, because Load and Save use the index as the last two
  // digits of the key. Moving an entry would make existing setups load into the wrong member.
  // Index 13 is the face name, a string, which both handle separately and for which this returns
  // null.
  int* const members[] = {&f.lfHeight,     &f.lfWidth,         &f.lfEscapement,    &f.lfOrientation, &f.lfWeight,
                          &f.lfItalic,     &f.lfUnderline,     &f.lfStrikeOut,     &f.lfCharSet,     &f.lfOutPrecision,
                          &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily};
  return k >= 0 && k < 13 ? members[k] : nullptr;
}

}  // namespace

// ---- Items ----

void CKvCardItem::InitAsTitle(int height, const QString& caption) {
  const QString text = caption;  // may be this item's own caption
  *this = CKvCardItem();
  sCaption = text;
  // nTop is the value of a fresh item, since the assignment above has reset the whole object.
  nBottom = nTop + height;
  nLeftBorder = nTopBorder = nRightBorder = nBottomBorder = 0;
  bOverlay = 0;
  nExtra[0] = 0;
}

// Splits a caption at backslashes and, in line mode 0 only, indents each part by four spaces and
// wraps it to widthBytes GBK bytes. With a width of 10, the 14 bytes of "    ABCDEFGHIJ" become "
// ABCDE" and "FGHIJ": the cut falls at 9 bytes, and continuation lines are not indented.
QStringList KvCardCaptionLines(const QString& caption, int lineMode, int widthBytes) {
  QStringList lines = caption.split(u'\\');
  if (lineMode != 0) return lines;
  // Draw may pass a negative width for a narrow box. Two bytes is the least that holds a
  // double-byte character.
  const int g = qMax(2, widthBytes);
  QStringList out;
  for (QString line : lines) {
    if (!line.startsWith(QStringLiteral("    "))) line.prepend(QStringLiteral("    "));
    // Cut at g - 1 bytes or one more when a double-byte character would split.
    while (kvgbk::Length(line) > g) {
      QString head = kvgbk::Left(line, g - 1);
      // With g at 10, four spaces and double-byte characters give only 8 whole bytes within 9, so
      // the cut moves to 10 and takes the third character.
      if (kvgbk::Length(head) < g - 1) head = kvgbk::Left(line, g);
      // Without a head the line would not get shorter and the loop would not end; the remainder is
      // then output uncut.
      if (head.isEmpty()) break;
      out << head;
      line = line.mid(head.size());
    }
    out << line;
  }
  return out;
}

void KvCardBounds(const QList<CKvCardItem>& items, int* l, int* t, int* r, int* b) {
  *l = *t = *r = *b = 0;
  // The zeros set above stay for an empty list, and the scaling code recognises a card without
  // items by its zero width.
  if (items.isEmpty()) return;
  *l = items[0].nLeft;
  *t = items[0].nTop;
  *r = items[0].nRight;
  *b = items[0].nBottom;
  for (const CKvCardItem& i : items) {
    *l = qMin(*l, i.nLeft);
    *t = qMin(*t, i.nTop);
    *r = qMax(*r, i.nRight);
    *b = qMax(*b, i.nBottom);
  }
}

// Draws borders and caption of an item whose coordinates are already in device units. A border
// value of 0 means none, 2 a double line, and other values a single one. In overlay mode the
// borders are left out, and only items with bOverlay set print their text.
void CKvCardItem::Draw(CKvPrintDC* dc, const KvLogFont& font, int fontHeight, unsigned colour, bool overlay) const {
  const int w = dc->LineWidth();
  int L = nLeft, T = nTop, R = nRight, B = nBottom;
  // The corner of the text area; it moves by one for each left or top line drawn, so that the text
  // keeps clear of them.
  int tl = L, tt = T;
  dc->SetPen(QPen(Qt::black, w));
  if (!overlay) {
    if (nLeftBorder) {
      dc->DrawLine(L, T, L, B);
      ++tl;
      if (nLeftBorder == 2) {
        dc->DrawLine(L + w, T, L + w, B);
        ++tl;
      }
    }
    if (nTopBorder) {
      dc->DrawLine(L, T, R, T);
      ++tt;
      if (nTopBorder == 2) {
        dc->DrawLine(L, T + w, R, T + w);
        ++tt;
      }
    }
    if (nRightBorder) {
      dc->DrawLine(R, T, R, B + w);
      if (nRightBorder == 2) dc->DrawLine(R + w, T, R + w, B + w);
    }
    if (nBottomBorder) {
      dc->DrawLine(L, B, R + w, B);
      if (nBottomBorder == 2) dc->DrawLine(L, B + w, R + w, B + w);
    }
  }
  if (overlay && !bOverlay) return;
  KvLogFont f = font;
  f.lfHeight = fontHeight;
  const QFont old = dc->SelectFont(KvCreateFont(f));
  dc->SetTextColor(KvColorOf(colour));
  // Alignment 0 anchors the text at the left and 2 at the right; other values centre it. The same
  // nAlign goes to ExtTextOut, which has to read x accordingly.
  const int x = nAlign == 0 ? tl + 2 * w + 3 : nAlign == 2 ? R - 5 : tl + (R - tl) / 2;
  const int c = qMax(1, dc->GetTextExtent(QStringLiteral("T")).width());
  // The wrap width is estimated in characters of the width of "T", less four. A text area 200 wide
  // with a "T" of 8 gives 200 / 8 - 4 = 21 bytes. The qMax above prevents a division by zero.
  const QStringList lines = KvCardCaptionLines(sCaption, nLineMode, (R - tl) / c - 4);
  const int n = static_cast<int>(lines.size());
  const int h = dc->GetTextExtent(QStringLiteral("T")).height();
  for (int i = 0; i < n; ++i) {
    // Multiplying before dividing spreads the rounding, so the bands join and the last ends at B:
    // a height of 100 in three lines gives 0-33, 33-66 and 66-100.
    const int top = tt + i * (B - tt) / n;
    const int bottom = tt + (i + 1) * (B - tt) / n;
    // Right and bottom edges are outside the box's text, as on the original device.
    const QRect clip(QPoint(tl + 2 * w - 2, top + 2 * w - 2), QPoint(R - 2 * w + 1, bottom - 1));
    dc->ExtTextOut(x, top + (bottom - h - top) / 2, nAlign, clip, lines[i], !overlay);
  }
  // The device context is shared by all items, so the earlier font is put back.
  dc->SelectFont(old);
}

// ---- Print setup ----

CKvCardPrintSetup::CKvCardPrintSetup()
    : titleFont(SetupFont(24, QStringLiteral("黑体"))), bodyFont(SetupFont(12, QStringLiteral("宋体"))) {}

// Overwrites only the members for which a row exists; the others keep their present values. The
// tens of a key select the group below 70, and from 100 on the hundreds select the font. Key 204
// is therefore member 4 of the body font, its weight.
void CKvCardPrintSetup::Load(CKvDatabase* pDb) {
  KV_Dbset rs(1, 0, 1, pDb);
  rs.m_sLongNames[0] = QStringLiteral("Expr1000");
  rs.m_sTextNames[0] = QStringLiteral("Expr1001");
  rs.Open(QStringLiteral("Select Val(CsNA),RTrim(CsVal) From SysCsTab Where Cs=? And CsN=?"), {kCardGroup, nCard});
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const int key = static_cast<int>(rs.m_lValues[0]);
    const QString text = rs.m_sValues[0];
    const int v = text.trimmed().toInt();
    if (key < 20) {
      sTitle = text;
    } else if (key < 30) {
      if (key - 20 < 4) nMargin[key - 20] = v;
    } else if (key < 40) {
      if (key == 30) nPaperWidth = v;
      if (key == 31) nPaperLength = v;
    } else if (key < 50) {
      if (key == 40) nTitleColor = text.trimmed().toUInt();
      if (key == 41) nBodyColor = text.trimmed().toUInt();
    } else if (key < 60) {
      nOrientation = v;
    } else if (key < 70) {
      if (key == 60) nScreenWidth = v;
      if (key == 61) nScreenHeight = v;
    } else {
      KvLogFont* f = key / 100 == 1 ? &titleFont : key / 100 == 2 ? &bodyFont : nullptr;
      if (!f) continue;
      // The face name is cut to 31 bytes, the room a LOGFONT has beside its terminating zero.
      if (key % 100 == 13)
        f->lfFaceName = kvgbk::Left(text, 31);
      else if (int* m = FontMember(*f, key % 100))
        *m = v;
    }
  }
  // Done after the loop because the query has no order and the orientation may arrive after the
  // sizes. Once loaded, a landscape A4 sheet is 2970 wide and 2100 long; Print relies on this.
  if (nOrientation != 0) std::swap(nPaperWidth, nPaperLength);
}

// Replaces all rows of the card inside one transaction, so the deletion and the inserts take
// effect together at Commit.
void CKvCardPrintSetup::Save(CKvDatabase* pDb) const {
  CKvTransaction trans(pDb);
  CSysCsRecord rec;
  rec.Delete(kCardGroup, nCard, pDb);
  auto put = [&](int key, const QString& value) {
    CSysCsRecord row;
    row.Set(kCardGroup, nCard, QString::number(key), value);
    rec.Insert(row, pDb, dbFailOnError);
  };
  put(10, sTitle);
  // Values equal to the constants here are not stored. They come back only if the setup being
  // loaded starts with the same numbers, so a changed default must be changed here too.
  for (int i = 0; i < 4; ++i)
    if (nMargin[i] != 200) put(20 + i, QString::number(nMargin[i]));
  if (nPaperWidth != 2100) put(30, QString::number(nPaperWidth));
  if (nPaperLength != 2970) put(31, QString::number(nPaperLength));
  if (nTitleColor) put(40, QString::number(nTitleColor));
  if (nBodyColor) put(41, QString::number(nBodyColor));
  if (nOrientation) put(50, QString::number(nOrientation));
  put(60, QString::number(nScreenWidth));
  put(61, QString::number(nScreenHeight));
  // A member is stored when it differs from the common base (height 16,
  // 宋体, ...) or from its own font's default, so that every value comes
  // back as it was saved.
  const CKvCardPrintSetup defaults;
  KvLogFont base = SetupFont(16, QStringLiteral("宋体"));
  const struct {
    int group;
    KvLogFont font;
    KvLogFont own;
  } fonts[] = {{100, titleFont, defaults.titleFont}, {200, bodyFont, defaults.bodyFont}};
  for (auto f : fonts) {
    for (int k = 0; k < 13; ++k) {
      const int v = *FontMember(f.font, k);
      // A title height of 16 equals the base but not the title's own 24, so it is stored as key
      // 100. A weight of 400 equals both and is left out.
      if (v != *FontMember(base, k) || v != *FontMember(f.own, k)) put(f.group + k, QString::number(v));
    }
    if (f.font.lfFaceName != base.lfFaceName || f.font.lfFaceName != f.own.lfFaceName)
      put(f.group + 13, f.font.lfFaceName);
  }
  trans.Commit();
}

QStringList KvCardPaperList() {
  return {QStringLiteral("3556 x 2794 宽行打印纸"), QStringLiteral("2100 x 2970 A4纸"),
          QStringLiteral("2970 x 4200 A3纸"),       QStringLiteral("1480 x 2100 A5纸"),
          QStringLiteral("1820 x 2570 B5纸"),       QStringLiteral("2600 x 3680 8开"),
          QStringLiteral("1840 x 2600 16开"),       QStringLiteral("1400 x 2030 大32开")};
}

// Gives the list's wording for a known size, so that 2100 and 2970 yield the A4 entry, and
// otherwise the bare size marked as custom. Both forms can be read back by KvCheckCardSetup.
QString KvCardPaperText(int width, int length) {
  const QString text = QStringLiteral("%1 x %2").arg(width).arg(length);
  for (const QString& e : KvCardPaperList())
    if (e.startsWith(text)) return e;
  return text + QStringLiteral(" 自定义");
}

// Reads width and length from the paper text and checks them against margins and screen size. A
// failure returns the message with the id of the control concerned; *pWidth and *pLength are
// written only when all checks pass. From "2100 x 2970 A4纸" it takes the first two runs of ASCII
// digits, 2100 and 2970.
KvEditCheck KvCheckCardSetup(const QString& paperText, const int margins[4], int screenWidth, int screenHeight,
                             int* pWidth, int* pLength) {
  enum { kPaperCombo = 1019, kLeftMargin = 1023, kTopMargin = 1024, kScreenWidth = 1029 };
  QString text = paperText;
  while (!text.isEmpty() && text.front().isSpace()) text.remove(0, 1);
  qsizetype i = 0;
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80) ++i;
  bool ok = false;
  const int width = text.left(i).toInt(&ok);
  // Comparing with the number written back also rejects leading zeros: "0210" reads as 210, but
  // the text does not start with "210".
  if (!ok || !text.startsWith(QString::number(width)))
    return {QStringLiteral("未录入有效的纸张宽度！"), kPaperCombo};
  while (i < text.size() && !(text[i].isDigit() && text[i].unicode() < 0x80)) ++i;
  qsizetype j = i;
  while (j < text.size() && text[j].isDigit() && text[j].unicode() < 0x80) ++j;
  // When no second number follows, the conversion gives 0 and the size check below refuses the
  // paper.
  const int length = text.mid(i, j - i).toInt();
  if (width < 500 || length < 500) return {QStringLiteral("纸张太小！"), kPaperCombo};
  if (width < margins[0] + margins[2]) return {QStringLiteral("纸张宽度无法与纸边距匹配！"), kLeftMargin};
  if (length < margins[1] + margins[3]) return {QStringLiteral("纸张长度无法与纸边距匹配！"), kTopMargin};
  if (screenWidth < 50 || screenHeight < 50) return {QStringLiteral("屏幕尺寸太小！"), kScreenWidth};
  *pWidth = width;
  *pLength = length;
  return {};
}

// ---- Layout ----

CKvCardLayout::CKvCardLayout() {
  const CKvCardPrintSetup defaults;
  m_titleFont = defaults.titleFont;
  m_bodyFont = defaults.bodyFont;
}

// Without an open settings database the card runs on the default setup. A stored title takes
// precedence over the one passed in.
void CKvCardLayout::Init(int card, int titleHeight, const QString& title, CKvDatabase* pSettings) {
  m_nCard = card;
  CKvCardPrintSetup setup;
  setup.nCard = card;
  if (pSettings && pSettings->IsOpen()) setup.Load(pSettings);
  m_title.InitAsTitle(titleHeight, setup.sTitle.isEmpty() ? title : setup.sTitle);
  ApplySetup(setup);
}

void CKvCardLayout::ApplySetup(const CKvCardPrintSetup& setup) {
  if (!setup.sTitle.isEmpty()) m_title.sCaption = setup.sTitle;
  // The screen size is taken over only when both parts are set; otherwise the layout keeps its
  // own, which protects the scale from a zero dimension.
  if (setup.nScreenWidth && setup.nScreenHeight) {
    m_nScreenWidth = setup.nScreenWidth;
    m_nScreenHeight = setup.nScreenHeight;
  }
  for (int i = 0; i < 4; ++i) m_nPaperMargin[i] = setup.nMargin[i];
  m_nPaperWidth = setup.nPaperWidth;
  m_nPaperLength = setup.nPaperLength;
  m_nTitleColor = setup.nTitleColor;
  m_nBodyColor = setup.nBodyColor;
  m_titleFont = setup.titleFont;
  m_bodyFont = setup.bodyFont;
  m_nOrientation = setup.nOrientation;
}

// Fits the bounding box of the items, with the title band added to its height, into the screen
// size less its margins. Items 400 wide on a screen of 840 with margins of 20 on each side give a
// factor of 2.0. Without items both factors are 1.0.
void CKvCardLayout::ComputeScale() {
  int l, t, r, b;
  KvCardBounds(m_items, &l, &t, &r, &b);
  const int w = r - l;
  const int h = (m_title.nBottom - m_title.nTop) + (b - t);
  m_dScaleX = w > 0 ? double(m_nScreenWidth - m_nScreenMargin[0] - m_nScreenMargin[2]) / w : 1.0;
  m_dScaleY = h > 0 && w > 0 ? double(m_nScreenHeight - m_nScreenMargin[1] - m_nScreenMargin[3]) / h : 1.0;
}

void CKvCardLayout::Draw(CKvPrintDC* dc, bool overlay, bool printing) {
  int l, t, r, b;
  KvCardBounds(m_items, &l, &t, &r, &b);
  const int w = r - l;
  const int h = (m_title.nBottom - m_title.nTop) + (b - t);
  double sx = m_dScaleX, sy = m_dScaleY;
  int x0 = m_nScreenMargin[0], y0 = m_nScreenMargin[1];
  // Font heights: pixels on the screen, 0.01 inch on paper.
  double fontFactor = 1.0;
  if (printing) {
    // Card units to 0.1 mm, then to device units.
    sx = w > 0 ? double(m_nPaperWidth - m_nPaperMargin[0] - m_nPaperMargin[2]) / w : 1.0;
    sy = h > 0 && w > 0 ? double(m_nPaperLength - m_nPaperMargin[1] - m_nPaperMargin[3]) / h : 1.0;
    sx *= dc->PerTenthMmX();
    sy *= dc->PerTenthMmY();
    x0 = dc->ToDeviceX(m_nPaperMargin[0]);
    y0 = dc->ToDeviceY(m_nPaperMargin[1]);
    fontFactor = dc->PerTenthMmY() * 0.254;
  }
  // Overlay has no effect on screen, where the whole card is drawn.
  const bool overlayMode = overlay && printing;
  // The title and each item are scaled in copies; the layout itself must stay in card units, or
  // the next drawing would scale it again.
  CKvCardItem title = m_title;
  title.nLeft = x0;
  title.nTop = y0;
  // Without items the title band spans the card's width.
  const int across = printing ? dc->ToDeviceX(m_nPaperWidth - m_nPaperMargin[0] - m_nPaperMargin[2])
                              : m_nScreenWidth - m_nScreenMargin[0] - m_nScreenMargin[2];
  title.nRight = x0 + (w > 0 ? int(w * sx) : across);
  title.nBottom = y0 + int((m_title.nBottom - m_title.nTop) * sy);
  title.Draw(dc, m_titleFont, int(m_titleFont.lfHeight * fontFactor), m_nTitleColor, overlayMode);
  for (CKvCardItem item : m_items) {
    item.nLeft = int((item.nLeft - l) * sx) + x0;
    item.nRight = int((item.nRight - l) * sx) + x0;
    // Items hang below the scaled title band, so title.nBottom must be final by now. With t 30, a
    // factor of 2 and the band ending at 80, an item top of 50 lands at (50 - 30) * 2 + 80 = 120.
    // Adjoining items share an edge because equal coordinates round alike.
    item.nTop = int((item.nTop - t) * sy) + title.nBottom;
    item.nBottom = int((item.nBottom - t) * sy) + title.nBottom;
    item.Draw(dc, m_bodyFont, int(m_bodyFont.lfHeight * fontFactor), m_nBodyColor, overlayMode);
  }
}

bool CKvCardLayout::Print(QPrinter* printer, bool overlay) {
  const bool landscape = m_nOrientation != 0;
  // Undoes the swap made when a landscape setup was loaded, since the page size is given in
  // portrait form and the orientation turns it. Landscape A4, held as 2970 by 2100, is set as 210
  // by 297 mm.
  const int pw = landscape ? m_nPaperLength : m_nPaperWidth;
  const int pl = landscape ? m_nPaperWidth : m_nPaperLength;
  printer->setPageSize(QPageSize(QSizeF(pw / 10.0, pl / 10.0), QPageSize::Millimeter));
  printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  CKvPrintDoc doc(printer);
  // Page size and orientation are set before the print job starts. If it does not start, nothing
  // is drawn and the result is false; otherwise EndDoc decides it.
  if (!doc.StartDoc()) return false;
  Draw(doc.DC(), overlay, true);
  doc.EndPage();
  return doc.EndDoc();
}

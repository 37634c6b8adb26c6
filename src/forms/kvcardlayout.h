#pragma once
// The print layout of a card: a title band and captioned boxes (card items)
// in the card's own units, scaled onto the screen or the page; and the
// card's print setup (title, fonts, colours, margins, paper, orientation,
// screen size), kept in SysCsTab group 9003 of the settings database with
// one row per value that differs from its default.
//
// Screen drawing is in pixels; printing goes through the page painter with
// lengths in 0.1 mm, so a card prints the same on every device.
#include <QList>
#include <QString>
#include <QStringList>

#include "forms/kvpublicedit.h"
#include "util/kvlogfont.h"

class CKvDatabase;
class CKvPrintDC;
class QPrinter;

struct CKvCardItem {
  QString sCaption;  // "\" separates lines
  int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
  // 0 none, 1 single line, 2 double line.
  int nLeftBorder = 1, nTopBorder = 1, nRightBorder = 0, nBottomBorder = 0;
  int nExtra[5] = {1, 1, 0, 2, 2};
  // 0: each line indented by four blanks and wrapped to the box; else lines as given.
  int nLineMode = 1;
  int nAlign = 6;    // 0 left, 2 right, 6 centred
  int bOverlay = 1;  // printed when printing onto a pre-printed form

  // All defaults, the caption, height `height` from 0, no borders, not overlaid.
  void InitAsTitle(int height, const QString& caption);
  // Draws the box in device units. `overlay`: printing onto a pre-printed
  // form (no borders; only overlaid texts). `fontHeight`: the font's height in
  // device units.
  void Draw(CKvPrintDC* dc, const KvLogFont& font, int fontHeight, unsigned colour, bool overlay) const;
};

// The lines of a caption: split at "\"; with line mode 0 indented by four
// blanks and cut to `widthBytes` GBK bytes (at least 2) without splitting a
// character.
QStringList KvCardCaptionLines(const QString& caption, int lineMode, int widthBytes);
// Least left and top, largest right and bottom of the items; 0s when none.
void KvCardBounds(const QList<CKvCardItem>& items, int* l, int* t, int* r, int* b);

struct CKvCardPrintSetup {
  CKvCardPrintSetup();
  QString sTitle;
  KvLogFont titleFont, bodyFont;
  unsigned nTitleColor = 0, nBodyColor = 0;
  int nMargin[4] = {200, 200, 200, 200};  // left, top, right, bottom, 0.1 mm
  int nPaperWidth = 2100, nPaperLength = 2970;
  int nScreenWidth = 0, nScreenHeight = 0;  // 0: keep the layout's
  int nOrientation = 0;                     // 1 landscape
  int nCard = 0;

  // Applies the stored rows (missing ones keep their values); landscape
  // exchanges paper width and length. Engine errors reach the caller.
  void Load(CKvDatabase* pDb);
  // Replaces the card's rows in one transaction.
  void Save(CKvDatabase* pDb) const;
};

// The paper text of the setup dialog: the list entry that starts with
// "width x length", else that text followed by " 自定义".
QStringList KvCardPaperList();
QString KvCardPaperText(int width, int length);
// The checks of the setup dialog's confirm, in order; on success the paper
// width and length read from the text.
KvEditCheck KvCheckCardSetup(const QString& paperText, const int margins[4], int screenWidth, int screenHeight,
                             int* pWidth, int* pLength);

class CKvCardLayout {
 public:
  CKvCardLayout();
  virtual ~CKvCardLayout() = default;

  // Keeps the card number, loads its setup from `pSettings` (null: the
  // defaults) and takes it over.
  void Init(int card, int titleHeight, const QString& title, CKvDatabase* pSettings);
  // Takes the setup's title (when not empty), margins, screen size (when
  // set), paper, colours, fonts and orientation.
  void ApplySetup(const CKvCardPrintSetup& setup);
  // Pixels per card unit on the screen. A card with nothing to scale
  // (no width or no height) keeps scale 1.
  void ComputeScale();
  // On screen (pixels) or, `printing`, on a page in 0.1 mm through the painter.
  void Draw(CKvPrintDC* dc, bool overlay, bool printing);
  // Prints the card as one page; false when the printer cannot start.
  bool Print(QPrinter* printer, bool overlay = false);

  QList<CKvCardItem> m_items;
  CKvCardItem m_title;
  int m_nScreenMargin[4] = {10, 10, 10, 10};
  int m_nPaperMargin[4] = {200, 200, 200, 200};
  int m_nScreenWidth = 790, m_nScreenHeight = 470;
  int m_nPaperWidth = 2100, m_nPaperLength = 2970;
  unsigned m_nTitleColor = 0, m_nBodyColor = 0;
  KvLogFont m_titleFont, m_bodyFont;
  int m_nOrientation = 0;
  double m_dScaleX = 0, m_dScaleY = 0;
  int m_nCard = 0;
};

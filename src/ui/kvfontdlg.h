#pragma once
// The font dialog and the colour picker.
//
// CKvFontDlg sets face, size, colour and four effects (bold, italic,
// underline, strike-out) for a text that may be a whole selection of cells:
// an attribute that differs across the selection shows as "保持原状" (leave
// unchanged) and is left alone unless the user sets it. The result is a
// font, a colour and a string of format codes naming exactly the attributes
// to apply: ESC O face, ESC P size, ESC Q colour, ESC G/H bold on/off, ESC
// A/B italic, ESC C/D underline, ESC E/F strike-out (ESC = character 27).
//
// The size of a font is its lfHeight taken as a plain number. Colours are
// 0x00BBGGRR values; KV_NO_COLOR (-1) stands for "no colour".
//
// CKvColorPickerDlg is the small popup of sixteen swatches that opens below
// a colour box (above it when there is no room below).
#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>

#include "ui/kvdlg.h"
#include "util/kvlogfont.h"

class QComboBox;
class QRadioButton;
class QTabBar;

inline constexpr KvColorRef KV_NO_COLOR = 0xFFFFFFFFu;
inline constexpr KvColorRef KvRgb(int r, int g, int b) {
  return KvColorRef(r & 0xFF) | (KvColorRef(g & 0xFF) << 8) | (KvColorRef(b & 0xFF) << 16);
}
QColor KvColorOf(KvColorRef clr);
KvColorRef KvColorRefOf(const QColor& colour);

// The format code ESC + letter.
QString KvFormatCode(char letter);

class CKvColorPickerDlg : public QDialog {
  Q_OBJECT
 public:
  // clrCurrent KV_NO_COLOR: no current colour. (x, y): where the popup
  // opens, below a box of height nOwnerHeight.
  CKvColorPickerDlg(KvColorRef clrCurrent, int x, int y, int nOwnerHeight, QWidget* parent = nullptr);

  // IDOK for a chosen colour (m_bChosen true) and for "保持原状" (false);
  // IDCANCEL for "取消选择" or Escape.
  int DoModal();

  static constexpr int kSwatches = 16;
  static KvColorRef SwatchColor(int index);
  static QString SwatchLabel(int index);
  // The swatch rectangles of a frame (client coordinates).
  static QRect SwatchRect(const QRect& frame, int index);
  // Where the popup goes: below the box, or above it when its bottom would
  // pass the screen's height.
  static QPoint PopupPosition(int x, int y, int nOwnerHeight, int popupHeight, int clientHeight,
                              int screenHeight);

  int HotSwatch() const { return m_nHot; }
  QRect FrameRect() const;
  // The swatch under a point; -1 when none.
  int SwatchAt(const QPoint& pos) const;
  // Choosing a swatch closes the popup with IDOK.
  void ChooseSwatch(int index);
  void OnKeep();

  bool m_bChosen = false;
  KvColorRef m_clrChosen;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int m_nX, m_nY, m_nOwnerHeight;
  int m_nHot = -1;
  bool m_bPlaced = false;
};

class CKvFontDlg : public CKvDlg {
  Q_OBJECT
 public:
  // Effects, in the order of the tabs.
  enum { kBold = 0, kItalic = 1, kUnderline = 2, kStrikeOut = 3, kEffects = 4 };
  // Their states.
  enum { kOn = 0, kOff = 1, kKeep = 2 };

  // strMixed holds the codes of every attribute that differs across the
  // selection (empty for a single text).
  CKvFontDlg(const KvLogFont& lf, KvColorRef clr, const QString& strMixed, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckAndApply() override;
  // After IDOK: writes the chosen attributes into *plf and *pclr and the
  // codes of the attributes to apply into *psCodes; attributes not named by
  // the codes are left as the caller had them.
  void GetResult(KvLogFont* plf, KvColorRef* pclr, QString* psCodes) const;

  // ---- What the controls do (tests drive them directly) ----
  void OnEffectTabChanged(int tab);
  // Makes `state` the only one set for the current tab's effect.
  void SetEffectState(int state);
  int EffectState(int effect) const { return m_effects[effect]; }
  int CurrentEffect() const { return m_nTab; }
  void OnFaceConfirmed();
  void OnSizeConfirmed();
  // Opens the colour picker below the colour box.
  void OnChooseColor();
  // The picker's answer: IDOK takes its choice.
  void ApplyPickerResult(int result, bool bChosen, KvColorRef clrChosen);
  bool IsColorSet() const { return m_bColorSet; }
  KvColorRef ChosenColor() const { return m_clrChosen; }
  // The font and colour the preview draws with.
  KvLogFont PreviewLogFont() const;
  QColor PreviewColor() const;
  static QString PreviewText() { return QStringLiteral("晴川宇软件Good 598"); }

  // Chosen at OK: the face and size texts ("" when not chosen).
  QString m_strFace;
  QString m_strSize;

 private:
  void ShowEffectState();
  void RedrawPreview();

  KvLogFont m_lf;
  QString m_strMixed;
  int m_nTab = 0;
  KvColorRef m_clrGiven;
  KvColorRef m_clrChosen;
  bool m_bColorSet = true;
  bool m_bColorChosen = false;
  bool m_bFaceChosen = false;
  bool m_bSizeChosen = false;
  int m_effects[kEffects] = {kOff, kOff, kOff, kOff};

  QComboBox* m_pFace;
  QComboBox* m_pSize;
  QTabBar* m_pTabs;
  QRadioButton* m_pOn;
  QRadioButton* m_pOff;
  QRadioButton* m_pKeep;
  QWidget* m_pColorBox;
  QWidget* m_pPreview;
};

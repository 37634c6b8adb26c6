#pragma once
// CKvPageSetupDlg (850, "晴川宇软件－页面设置"): the page setup of a
// table-form view's print format: page width and length, line spacing and
// the four margins in millimetres, the orientation, the colours of the
// frame and of the grid lines, and the font and colour of the four print
// areas (title, page head, body, page foot).
//
// The dialog works on the format it is given, in place: opening turns a
// landscape page into the paper's portrait terms (as the dialog shows it),
// and the colour, font and defaults buttons write at once. OK leaves the
// checked values in it, the page turned back for landscape (the format holds
// its page as printed). So a caller gives the dialog a copy and takes it
// over after OK.
//
// The checks of OK and the spin steps are static functions a test calls
// without a window.
#include <QAbstractSpinBox>
#include <QString>

#include <functional>

#include "ui/kvdlg.h"
#include "ui/kvfontdlg.h"
#include "ui/kvlistctrl.h"
#include "ui/kvprintformat.h"
#include "ui/kvstepedit.h"

class QRadioButton;
class CKvPageSetupDlg;

// The list of the four print areas with their fonts and colours.
class CKvAreaFontList : public CKvListCtrl {
  Q_OBJECT
 public:
  explicit CKvAreaFontList(CKvPageSetupDlg* pDlg, QWidget* parent = nullptr);

  void SetPrintFormat(CKvPrintFormat* pFormat) { m_pFormat = pFormat; }
  // Four rows: 标题, 页头, 正文, 页脚.
  void Fill();

  void PrepareContextMenu(QMenu* pPopup) override;
  bool IsCommandAllowed(int nID) override;
  void GetIconIds(QList<int>& ids) override;
  void OnOpenItem() override;
  // Edits the font of the selected area (exactly one row selected).
  void OnModifyItem() override;

 private:
  CKvPageSetupDlg* m_pDlg;
  CKvPrintFormat* m_pFormat = nullptr;
};

class CKvPageSetupDlg : public CKvDlg {
  Q_OBJECT
 public:
  enum { IDD = 850 };
  // Control ids.
  enum {
    IDC_AREA_LIST = 1005,
    IDC_WIDTH = 1017,
    IDC_LENGTH = 1018,
    IDC_TOP = 1019,
    IDC_BOTTOM = 1020,
    IDC_LEFT = 1021,
    IDC_RIGHT = 1022,
    IDC_ROW = 1038,
    IDC_PORTRAIT = 1008,
    IDC_LANDSCAPE = 1009,
    IDC_GRID_COLOR = 1010,
    IDC_FRAME_COLOR = 1011,
    IDC_GRID_SWATCH = 1001,
    IDC_FRAME_SWATCH = 1130,
    IDC_PAPERS = 1179,
    IDC_DEFAULTS = 1041,
  };
  // The seven millimetre values, in the order of the members.
  enum { kWidth = 0, kLength, kRow, kTop, kBottom, kLeft, kRight, kValues };
  // The edit of each value.
  static int EditId(int value);

  CKvPageSetupDlg(CKvPrintFormat* pFormat, int nFlag, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // Enter on the area list edits the selected area's font instead; else the
  // checks, and the values stored into the format.
  bool CheckAndApply() override;

  // ---- Without a window ----
  // Reads an edit's text: an empty text fails with 0, a text holding any
  // character other than digits and "." (or no digit) fails with -1;
  // otherwise the number at its start.
  static bool ReadMm(const QString& text, double* pValue);
  // The checks of OK in their order: 0 when all pass, else the edit to
  // focus, with the message in *psMessage.
  static int CheckTexts(const QString texts[kValues], QString* psMessage);
  // Whether a spin step of `value` up (increase) or down is allowed.
  static bool StepAllowed(int value, bool bIncrease, const double values[kValues]);
  // The name of a colour, by its exact value ("自定义色" for any other).
  static QString ColorName(KvColorRef clr);
  // "常规", "粗体", "斜体" or "粗斜".
  static QString StyleName(const KvLogFont& lf);
  static constexpr const char* kMessageCaption = "晴川宇软件-页面设置";

  // ---- What the controls do ----
  // A spin step of a value: +1 increases by 0.1 mm, -1 decreases.
  void OnStep(int value, int steps);
  void OnDefaults();
  void OnFrameColor();
  void OnGridColor();
  void OnPapers();
  // Edits the font and colour of area 0..3 (title, head, body, foot).
  void EditAreaFont(int area);
  // Runs the font dialog; true and the choice on OK. Tests answer it.
  virtual bool RunFontDialog(KvLogFont* pFont, KvColorRef* pColor);
  // Runs the colour dialog; true and the choice on OK. Tests answer it.
  virtual bool RunColorDialog(KvColorRef* pColor);

  CKvPrintFormat* GetFormat() const { return m_pFormat; }
  CKvAreaFontList* GetAreaList() const { return m_pList; }
  // The edit texts as the dialog holds them.
  QString m_strValues[kValues];

 private:
  // Shows the format: orientation, the seven values, swatches, area list.
  void ShowFormat();
  void SetButtonsEnabled(bool on);
  // A line colour through the colour dialog, the swatches repainted.
  void EditLineColor(quint32* pColor);

  CKvPrintFormat* m_pFormat;
  int m_nFlag;
  CKvAreaFontList* m_pList;
  CKvStepEdit* m_pEdits[kValues];
  QRadioButton* m_pPortrait;
  QRadioButton* m_pLandscape;
  QWidget* m_pGridSwatch;
  QWidget* m_pFrameSwatch;
};

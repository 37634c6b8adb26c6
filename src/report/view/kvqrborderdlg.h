#pragma once
// CKvqrBorderDlg: "表线设置", the lines and background of the selected
// cells. Five line types (the outer top, bottom, left and right edges and
// the grid inside) each get a style (none, thin, thick, dotted or
// "保持原状") and a colour that is applied or kept; the background colour
// likewise. The dialog starts from what CKvqrDoc::GetSelectionBorders read
// and hands back what CKvqrDoc::ApplyBorders writes.
#include <functional>

#include "report/view/kvqrdoc.h"
#include "ui/kvdlg.h"

class QAbstractButton;

constexpr int IDD_QR_BORDERS = 828;

class CKvqrBorderDlg : public CKvDlg {
  Q_OBJECT
 public:
  // Line types, in the order of the type buttons' handling.
  enum { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3, kGrid = 4, kTypes = 5 };
  // Style choices: the four stored styles and "保持原状".
  enum { kKeep = 4, kChoices = 5 };
  // Control ids.
  static constexpr int kTypeIds[kTypes] = {1021, 1022, 1023, 1024, 1020};
  static constexpr int kStyleIds[kChoices] = {1002, 1003, 1004, 1005, 1025};
  static constexpr int kLineSwatchId = 1014;
  static constexpr int kBackSwatchId = 1015;
  static constexpr int kLineColorId = 43003;
  static constexpr int kBackColorId = 1009;
  static constexpr int kPreviewId = 1026;

  // `sel` as read from the selection: values with their uniform flags.
  explicit CKvqrBorderDlg(const CKvqrDoc::BorderSet& sel, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  // What to write: each value with whether it is applied.
  CKvqrDoc::BorderSet GetResult() const;

  // ---- What the controls do (tests drive them directly) ----
  void OnType(int nType);
  void OnStyle(int nChoice);
  // Open the colour picker below the line-colour or background swatch.
  void OnLineColor();
  void OnBackColor();
  // The picker's answer for the current line type or the background:
  // IDOK takes its choice (a colour, or "保持原状" when !bChosen).
  void ApplyLinePicker(int result, bool bChosen, KvColorRef clr);
  void ApplyBackPicker(int result, bool bChosen, KvColorRef clr);
  // 0-3 for the marked style of a type, -1 for "保持原状".
  int GetStyle(int nType) const;
  int CurrentType() const { return m_nType; }
  bool IsStyleMarked(int nChoice, int nType) const { return m_abStyleChoice[nChoice][nType]; }
  KvColorRef LineColor(int nType) const { return m_aclrLine[nType]; }
  bool IsLineColorSet(int nType) const { return m_abLineColorSet[nType]; }
  KvColorRef BackColor() const { return m_clrBack; }
  bool IsBackColorSet() const { return m_bBackColorSet; }

  // Paints a swatch: the colour, or white with "保持原状" when it is kept.
  static void PaintSwatch(QPainter& painter, const QRect& rect, KvColorRef clr, bool bSet);
  // Paints the preview into the frame's rectangle: the grid lines through
  // the middle, then the left, top, right and bottom edges.
  void DrawPreview(QPainter& painter, const QRect& frame) const;
  static void DrawPreviewLine(QPainter& painter, QPoint from, QPoint to, int nStyle, KvColorRef clr);
  // The colour a type is previewed in ("保持原状" after the picker: grey).
  KvColorRef PreviewColor(int nType) const;

  // Tests answer the dialog here instead of showing it (KvqrEditBorders):
  // the hook gets the initialised dialog and returns IDOK or IDCANCEL.
  static std::function<int(CKvqrBorderDlg&)> s_runHook;

 private:
  void RefreshControls();
  void RedrawSwatches();

  int m_nType = kTop;
  bool m_abTypeChoice[kTypes] = {true, false, false, false, false};
  bool m_abStyleChoice[kChoices][kTypes] = {};
  KvColorRef m_aclrLine[kTypes] = {};
  bool m_abLineColorSet[kTypes] = {};
  KvColorRef m_clrBack = 0xFFFFFF;
  bool m_bBackColorSet = false;

  QAbstractButton* m_apType[kTypes] = {};
  QAbstractButton* m_apStyle[kChoices] = {};
  QWidget* m_pLineSwatch = nullptr;
  QWidget* m_pBackSwatch = nullptr;
  QWidget* m_pPreview = nullptr;
};

// Runs dialog 828 over `*pSet` as read from the selection (values and
// uniform flags); on OK replaces it with the dialog's result (values and
// apply flags) and returns true. Cancel returns false and changes nothing.
bool KvqrEditBorders(CKvqrDoc::BorderSet* pSet, QWidget* parent);

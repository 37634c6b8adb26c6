#pragma once
// CKvqrCellSizeDlg (829, "行高列宽设置"): one row height for a range of
// rows and one column width for a range of columns, in millimetres with one
// decimal; the range can be changed in the dialog. A part whose "保持原状"
// box is on is disabled and left as it is.
//
// Rows are shown from 1, columns by their letters; a size may be 0 to
// 200.0 mm and is handed back in 0.1 mm, cut toward zero (12.35 gives 123).
// The steps and checks work on the fields' texts, so tests drive them
// without showing the dialog.
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

#include "report/data/kvqrdata.h"
#include "ui/kvdlg.h"

class CKvEdit;
class QAbstractSpinBox;
class QCheckBox;
class QLabel;

constexpr int IDD_QR_CELL_SIZE = 829;

class CKvqrCellSizeDlg : public CKvDlg {
  Q_OBJECT
 public:
  // Control ids: fields and the up-down arrows beside them, the counts and
  // totals, the two keep boxes.
  enum {
    IDC_START_ROW = 1004,
    IDC_START_ROW_SPIN = 1006,
    IDC_END_ROW = 1007,
    IDC_END_ROW_SPIN = 1008,
    IDC_ROW_HEIGHT = 1009,
    IDC_ROW_HEIGHT_SPIN = 1010,
    IDC_ROW_COUNT = 1012,
    IDC_COL_COUNT = 1013,
    IDC_KEEP_HEIGHT = 1015,
    IDC_KEEP_WIDTH = 1016,
    IDC_START_COL = 1024,
    IDC_START_COL_SPIN = 1026,
    IDC_END_COL = 1027,
    IDC_END_COL_SPIN = 1029,
    IDC_COL_WIDTH_SPIN = 1031,
    IDC_COL_WIDTH = 1032,
    IDC_HEIGHT_TOTAL = 1037,
    IDC_WIDTH_TOTAL = 1047,
  };

  explicit CKvqrCellSizeDlg(QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // The range, then the sizes of the parts that apply; a failure tells the
  // user, focuses the field to correct and keeps the dialog open.
  bool CheckAndApply() override;

  // Fills (on) or empties (off) the row part's fields and enables them.
  void EnableRowPart(bool bOn);
  void EnableColPart(bool bOn);
  // The keep boxes switch their part off and on.
  void OnKeepHeight();
  void OnKeepWidth();
  // An up-down step of a field (its id): steps > 0 raise the value, < 0
  // lower it; a step beyond the limits only beeps.
  void OnStep(int nFieldId, int steps);
  // The check when a field loses the focus: beeps (and says false) when
  // its value is out of range; nothing is corrected.
  bool CheckField(int nFieldId);
  // The range, sizes and apply flags from the fields.
  void ReadValues();
  // The checks of OK on the values read: "" when they pass, else the
  // message and *pFocus the field to correct.
  QString CheckValues(int* pFocus) const;

  // Runs the dialog modally; tests answer it through s_runHook (the dialog
  // initialised, not shown), which returns IDOK or IDCANCEL.
  int Run();
  static std::function<int(CKvqrCellSizeDlg&)> s_runHook;

  QString GetFieldText(int nId) const;
  void SetFieldText(int nId, const QString& text);
  bool IsFieldEnabled(int nId) const;
  QString GetLabelText(int nId) const;

  KvqrRect m_rcArea;           // first column, first row, last column, last row
  int m_nWidth = 0;            // 0.1 mm
  int m_nHeight = 0;
  bool m_bApplyWidth = false;  // in: the widths are uniform; out: set the width
  bool m_bApplyHeight = false;
  QList<int> m_arHeights;      // the whole table's, for the totals
  QList<int> m_arWidths;
  int m_nRows = 0;
  int m_nCols = 0;
  KvqrRect m_rcOrig;
  int m_nOrigWidth = 0;
  int m_nOrigHeight = 0;
  bool m_bKeepHeight = false;
  bool m_bKeepWidth = false;

 private:
  void AddField(int nId, int nSpinId, bool bLetters);
  void RefreshControls();
  void SaveTexts();

  QHash<int, QString> m_texts;                 // field id -> text
  QHash<int, CKvEdit*> m_edits;
  QHash<int, QAbstractSpinBox*> m_spins;       // by field id
  QCheckBox* m_pKeepHeight = nullptr;
  QCheckBox* m_pKeepWidth = nullptr;
  QLabel* m_pLabels[4] = {};                   // row count, column count, totals
};

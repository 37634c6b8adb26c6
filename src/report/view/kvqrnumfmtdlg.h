#pragma once
// CKvqrNumFormatDlg: the number format of the selected cells: kept as it
// is ("保持原状"), numeric with a least and a most count of decimals, or
// text. The decimals change by their spin buttons or by a digit typed into
// their fields, neither of which can make the least count pass the most or
// leave 0 to 6; a refused step or digit beeps.
#include <QSpinBox>
#include <QStringList>

#include <functional>

#include "report/data/kvqrdata.h"
#include "ui/kvdlg.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

constexpr int IDD_QR_NUMFORMAT = 833;

// An up-down button beside a field: each step goes to the dialog's handler
// as a change (negative for the up arrow); both arrows always answer.
class CKvqrSpinButton : public QSpinBox {
  Q_OBJECT
 public:
  CKvqrSpinButton(QWidget* parent, std::function<void(int)> onDelta);
  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  std::function<void(int)> m_onDelta;
};

class CKvqrNumFormatDlg : public CKvDlg {
  Q_OBJECT
 public:
  static constexpr int kKeepId = 1025;
  static constexpr int kNumericId = 1092;
  static constexpr int kTextId = 1093;
  static constexpr int kMinFieldId = 1045;
  static constexpr int kMinSpinId = 1049;
  static constexpr int kMaxFieldId = 1050;
  static constexpr int kMaxSpinId = 1051;
  static constexpr int kPreviewId = 1026;

  // The selection's format (a negative minimum is text) and whether the
  // whole selection has it.
  CKvqrNumFormatDlg(int nMin, int nMax, bool bUniform, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool CheckAndApply() override;
  void DoDataExchange(bool saveAndValidate) override;
  // (minimum, maximum) after OK: (-1, 0) for text.
  KvqrPair GetResult() const { return KvqrPair{m_nMinDec, m_nMaxDec}; }

  // ---- What the controls do (tests drive them directly) ----
  void OnKeep();
  void OnTypeChoice();
  // nDelta < 0 is the up arrow (one more decimal), > 0 the down arrow.
  void OnMinSpin(int nDelta);
  void OnMaxSpin(int nDelta);
  // A digit typed into the least or the most field.
  void OnMinTyped(int n);
  void OnMaxTyped(int n);

  // The preview's lines for the format shown.
  QStringList PreviewLines() const;
  // "123.12-->123.12": 123 with nDecimals decimals and how it shows.
  QString FormatPreviewLine(int nDecimals) const;
  void DrawPreview(QPainter& painter, const QRect& frame) const;

  int m_nMinDec;
  int m_nMaxDec;
  bool m_bUniform;
  bool m_bKeep = false;
  bool m_bNumeric;
  bool m_bText;
  QString m_astrDecimals[7];
  QString m_strMinDec;
  QString m_strMaxDec;

  // Tests answer the dialog here instead of showing it (the number-format
  // command): the hook gets the dialog and returns IDOK or IDCANCEL.
  static std::function<int(CKvqrNumFormatDlg&)> s_runHook;

 private:
  void EnableSpins(bool on);
  // The least (bLeast) or the most count of decimals becomes n, shown.
  void SetDecimals(bool bLeast, int n);

  QCheckBox* m_pKeep;
  QRadioButton* m_pNumeric;
  QRadioButton* m_pText;
  QLineEdit* m_pMin;
  QLineEdit* m_pMax;
  CKvqrSpinButton* m_pMinSpin;
  CKvqrSpinButton* m_pMaxSpin;
  QWidget* m_pPreview;
};

#pragma once
// The report summary dialog ("报表汇总"): the summary program and the list
// of source reports it produces, the scale, decimals and clear-target
// settings, and the sums of every source added into the target sub table.
// The program and its sums live in CKvqrSummary; this is their window.
#include <QString>
#include <QStringList>

#include <functional>

#include "formula/kvqrgrid.h"
#include "report/data/qrsummary.h"
#include "ui/kvdlg.h"

class CKvqrDoc;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QCheckBox;
class QSpinBox;

constexpr int IDD_QR_SUMMARY = 839;

class CKvqrSummaryDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvqrSummaryDlg(CKvqrDoc* pDoc, QWidget* parent = nullptr);
  ~CKvqrSummaryDlg() override;

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // "汇总(&S)": adds every source into the target grid; false keeps the
  // dialog open.
  bool CheckAndApply() override;
  // Asks whether a changed program is stored, then closes.
  void OnCancel() override;

  // 0 the edit shows the program, 1 the source list.
  void SwitchMode(int nMode);
  void OnEditProgram() { SwitchMode(0); }
  void OnEditSources() { SwitchMode(1); }
  // Runs the program and shows the report paths it found.
  void OnGenerateSources();
  // A negative step raises the scale, a positive one lowers it.
  void OnScaleSpin(int delta);
  // Stores the program (asking first with bAsk) when it changed.
  void StoreProgram(bool bAsk);
  QString GetDefaultProgram() const;

  int m_nMode = 0;
  QString m_sProgram;
  QString m_sSources;
  QString m_sStoredAtOpening;
  KvqrSummarySettings m_settings;
  QString m_sTargetName;
  CKvQrGrid m_target{CKvQrGrid::NoDate{}};
  CKvqrSummary m_summary;

  // Tests answer the dialog here instead of running it.
  static std::function<int(CKvqrSummaryDlg&)> s_runHook;

 private:
  void RebuildTarget();
  // The edit's text with CR LF line ends.
  QString EditText() const;
  void ShowMode();

  CKvqrDoc* m_pDoc;
  QPlainTextEdit* m_pEdit = nullptr;
  QLineEdit* m_pScale = nullptr;
  QSpinBox* m_pDecimals = nullptr;
  QCheckBox* m_pClear = nullptr;
  QLabel* m_pTarget = nullptr;
};

#pragma once
// The report window's formula dialogs: report calculation (834), report
// audit (838) and the cell formula editor (840). The first two show a
// CKvqrCalcRunner at work; nothing reaches the report before the caller
// applies a confirmed outcome.
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

#include "report/view/kvqrcalcrun.h"
#include "ui/kvdlg.h"

class CKvListCtrl;
class CKvTextEdit;
class CKvqrDoc;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

constexpr int IDD_QR_CALC = 834;
constexpr int IDD_QR_AUDIT = 838;
constexpr int IDD_QR_FORMULA = 840;
// Controls of the calculation dialog.
constexpr int IDC_QRCALC_FORMULA = 1045;
constexpr int IDC_QRCALC_MAIN = 1049;
constexpr int IDC_QRCALC_PAUSE = 1050;
constexpr int IDC_QRCALC_CELL = 1051;
constexpr int IDC_QRCALC_NEXT = 1052;
constexpr int IDC_QRCALC_RESULT = 1053;
constexpr int IDC_QRCALC_HINT = 1054;
constexpr int IDC_QRCALC_AREA = 1055;
// Controls of the audit dialog.
constexpr int IDC_QRAUDIT_LIST = 1058;
constexpr int IDC_QRAUDIT_AREA = 1059;
constexpr int IDC_QRAUDIT_PAUSE = 1060;
constexpr int IDC_QRAUDIT_NEXT = 1062;
constexpr int IDC_QRAUDIT_MAIN = 1063;
// Controls of the formula editor.
constexpr int IDC_QRFORMULA_TEST_RESULT = 1097;
constexpr int IDC_QRFORMULA_TEST = 1098;

// Runs one of these dialogs modally, or through the hook a test set: the
// hook gets the dialog and returns how it ended.
using KvqrDialogHook = std::function<int(CKvDlg*)>;
void KvqrSetDialogHook(KvqrDialogHook hook);
int KvqrRunDialog(CKvDlg* dlg);

// How often a running calculation or audit repaints its dialog at most.
constexpr int kQrRefreshMs = 40;

class CKvqrCalcDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvqrCalcDlg(CKvqrDoc* pDoc, QWidget* parent = nullptr);
  ~CKvqrCalcDlg() override;

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // The main button: confirms when every area is done; otherwise keeps the
  // formula in the edit for the current cell and runs on.
  bool CheckAndApply() override;
  void OnNext();
  void OnPauseOnError();

  CKvqrCalcRunner& Runner() { return *m_pRunner; }
  // Times the controls were refreshed while running.
  int RefreshCount() const { return m_nRefreshes; }

  bool m_bPauseOnError = false;
  QString m_strFormula;

 private:
  void Run();
  void UpdateButtons();
  void ShowState();

  CKvqrDoc* m_pDoc;
  std::unique_ptr<CKvqrCalcRunner> m_pRunner;
  QLabel* m_pArea;
  QLabel* m_pCell;
  QPlainTextEdit* m_pFormula;
  QLabel* m_pResult;
  QLabel* m_pHint;
  QCheckBox* m_pPause;
  QPushButton* m_pMain;
  QPushButton* m_pNext;
  int m_nRefreshes = 0;
};

class CKvqrAuditDlg : public CKvDlg {
  Q_OBJECT
 public:
  CKvqrAuditDlg(CKvqrDoc* pDoc, QWidget* parent = nullptr);
  ~CKvqrAuditDlg() override;

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // The main button: closes with IDOK when every area is done; otherwise
  // audits on from the current cell.
  void OnMainButton();
  void OnNext();
  void OnPauseOnError();

  CKvqrCalcRunner& Runner() { return *m_pRunner; }
  CKvListCtrl* List() const { return m_pList; }

  bool m_bPauseOnError = false;

 private:
  void Run();
  void UpdateButtons();
  // Puts the runner's last line into the list (in place when its cell is
  // listed already), selected and in view.
  void ShowLastLine();

  CKvqrDoc* m_pDoc;
  std::unique_ptr<CKvqrCalcRunner> m_pRunner;
  QLabel* m_pArea;
  CKvListCtrl* m_pList;
  QCheckBox* m_pPause;
  QPushButton* m_pMain;
  QPushButton* m_pNext;
};

class CKvqrFormulaDlg : public CKvPosDlg {
  Q_OBJECT
 public:
  CKvqrFormulaDlg(CKvqrDoc* pDoc, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;
  // Evaluates the formula on the report's present values at the current
  // cell, whatever its pass; writes nothing into the report.
  void OnTest();

  // The evaluation of OnTest without the dialog: the result or the
  // message ("错误!" for a failure without one).
  static QString TestFormula(const CKvqrDoc& doc, const QString& formula);

  QString m_strFormula;
  QString m_strTestResult;

 private:
  CKvqrDoc* m_pDoc;
  CKvTextEdit* m_pFormula;
  QLineEdit* m_pResult;
};

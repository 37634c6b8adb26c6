#pragma once
// CKvCalcDlg: the calculator. The user types an expression of the formula
// language and gets its value; with sending allowed, "送数" closes the dialog
// with IDOK and the caller reads m_sResult. A formula error shows the
// evaluator's message in the result field and the dialog stays open.
#include <QString>

#include "ui/kvdlg.h"

class QLineEdit;
class QPushButton;

class CKvCalcDlg : public CKvDlg {
  Q_OBJECT
 public:
  // Callers that want no value back pass false and an empty expression.
  CKvCalcDlg(bool bCanSend, const QString& sExpression, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void DoDataExchange(bool saveAndValidate) override;

  // Evaluates the expression as a number; the value (up to six decimals,
  // "" for 0) or the error message becomes m_sResult. True on success.
  bool Calculate();
  // Calculate, then close with IDOK when it succeeded.
  void OnSend();
  void OnClear();

  QString m_sExpression;
  // The value of the last successful calculation or the message of the last failed one.
  QString m_sResult;
  bool m_bCanSend;

 private:
  QLineEdit* m_pExpression;
  QLineEdit* m_pResult;
  QPushButton* m_pSend;
};

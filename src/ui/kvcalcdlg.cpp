/*
 * Lays out the calculator's fields and buttons, maps the button commands to methods and evaluates
 * the typed expression with CCaculate. Text passes between the line edits and m_sExpression and
 * m_sResult in DoDataExchange, so each method that changes these members calls UpdateData(false)
 * afterwards to show them.
 */
#include "ui/kvcalcdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "formula/caculate.h"
#include "util/numbertext.h"

CKvCalcDlg::CKvCalcDlg(bool bCanSend, const QString& sExpression, QWidget* parent)
    : CKvDlg(IDD_CALCULATOR, parent), m_sExpression(sExpression), m_bCanSend(bCanSend) {
  setWindowTitle(QStringLiteral("晴川宇计算器"));
  m_pExpression = new QLineEdit(this);
  KvSetCtrlId(m_pExpression, IDC_CALC_EXPRESSION);
  m_pResult = new QLineEdit(this);
  m_pResult->setReadOnly(true);
  KvSetCtrlId(m_pResult, IDC_CALC_RESULT);
  QPushButton* calc = CreateButton(IDC_CALC_CALCULATE, QStringLiteral("&D.计算"));
  QPushButton* clear = CreateButton(IDC_CALC_CLEAR, QStringLiteral("&C.清空"));
  m_pSend = CreateButton(IDC_CALC_SEND, QStringLiteral("&S.送数"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {calc, clear, m_pSend, cancel}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pExpression);
  layout->addLayout(buttons);
  layout->addWidget(new QLabel(QStringLiteral("计算结果："), this));
  layout->addWidget(m_pResult);
  m_pExpression->setMinimumWidth(320);

  MapCommand(IDC_CALC_CALCULATE, [this] { Calculate(); });
  MapCommand(IDC_CALC_SEND, [this] { OnSend(); });
  MapCommand(IDC_CALC_CLEAR, [this] { OnClear(); });
}

bool CKvCalcDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pSend->setEnabled(m_bCanSend);
  // Enter sends or calculates.
  SetDefaultId(m_bCanSend ? IDC_CALC_SEND : IDC_CALC_CALCULATE);
  UpdateData(false);
  m_pExpression->setFocus();
  return true;
}

void CKvCalcDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_sExpression = m_pExpression->text();
    m_sResult = m_pResult->text();
  } else {
    m_pExpression->setText(m_sExpression);
    m_pResult->setText(m_sResult);
  }
}

bool CKvCalcDlg::Calculate() {
  // Fetches the text as it stands in the field now; without this the previous m_sExpression would
  // be evaluated and then written back over what the user typed.
  UpdateData(true);
  CCaculate calc;
  double value = 0;
  // When Prepare fails, && skips the evaluation; either failure ends in the same GetErrorInfo call
  // below.
  const bool ok = calc.Prepare() && calc.CalculateNumber(value, m_sExpression);
  if (ok) {
    m_sResult = NumberToText(value);
  } else {
    int code = 0;
    // The message takes the place of the value in m_sResult, so only the return value tells the
    // two apart.
    calc.GetErrorInfo(code, m_sResult);
  }
  UpdateData(false);
  m_pExpression->setFocus();
  return ok;
}

void CKvCalcDlg::OnSend() {
  // Evaluating again here makes the value sent match the current expression, even if it was edited
  // after the last calculation.
  if (Calculate()) EndDialog(IDOK);
}

void CKvCalcDlg::OnClear() {
  m_sResult.clear();
  m_sExpression.clear();
  UpdateData(false);
  m_pExpression->setFocus();
}

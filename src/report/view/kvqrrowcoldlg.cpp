/*
 * Asks for a start row, a start column and two counts, for inserting into or deleting from a grid.
 * The limit logic in Check and Step takes the grid's size and the field texts as arguments, so it
 * works without reading a widget. The window fills its edits from the current cell, sends each
 * arrow click through Step, and on CheckAndApply passes all four texts to Check. The members
 * holding the outcome change only when every test passes, so the grid size and current cell must
 * be set before the dialog runs.
 */
#include "report/view/kvqrrowcoldlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QVBoxLayout>

#include "framework/kvbeep.h"
#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "ui/kvedit.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

namespace {

// Indexed by field number, as is kSpinIds, so the entries must stay in the order of the field
// constants: start row, start column, row count, column count.
constexpr int kEditIds[CKvqrRowColDlg::kFields] = {CKvqrRowColDlg::IDC_START_ROW, CKvqrRowColDlg::IDC_START_COL,
                                                   CKvqrRowColDlg::IDC_ROW_COUNT, CKvqrRowColDlg::IDC_COL_COUNT};
constexpr int kSpinIds[CKvqrRowColDlg::kFields] = {
    CKvqrRowColDlg::IDC_START_ROW_SPIN, CKvqrRowColDlg::IDC_START_COL_SPIN, CKvqrRowColDlg::IDC_ROW_COUNT_SPIN,
    CKvqrRowColDlg::IDC_COL_COUNT_SPIN};

// A field's value as the checks read it (a start row is still 1-based
// here). Wide enough that no typed number overflows.
qint64 ReadField(int field, const QString& text) {
  // Letters give a 0-based index directly, whereas a typed row number is 1-based and Check
  // subtracts 1 from it.
  if (field == CKvqrRowColDlg::kStartCol) return ColumnLettersToIndex(text);
  return TextToInt(text);
}

}  // namespace

// ---- The up-down control --------------------------------------------------------------

CKvqrSpinEdit::CKvqrSpinEdit(CKvEdit* edit, QWidget* parent) : CKvStepEdit(parent) { setLineEdit(edit); }

// ---- Without a window ----------------------------------------------------------------

std::function<bool(CKvqrRowColDlg&)> CKvqrRowColDlg::s_runHook;

QString CKvqrRowColDlg::RowText(bool bInsert) {
  return bInsert ? QStringLiteral("行处开始增加") : QStringLiteral("行处开始删除");
}

QString CKvqrRowColDlg::ColText(bool bInsert) {
  return bInsert ? QStringLiteral("栏处开始增加") : QStringLiteral("栏处开始删除");
}

// Returns an empty string on success. Otherwise it returns the message of the first failing test,
// with *pFocus naming the edit to correct and *pResult left untouched.
QString CKvqrRowColDlg::Check(bool bInsert, int nRows, int nCols, const QString texts[kFields], Result* pResult,
                              int* pFocus) {
  const qint64 startRow = ReadField(kStartRow, texts[kStartRow]) - 1;
  const qint64 startCol = ReadField(kStartCol, texts[kStartCol]);
  const qint64 rowCount = ReadField(kRowCount, texts[kRowCount]);
  const qint64 colCount = ReadField(kColCount, texts[kColCount]);
  struct Test {
    bool ok;
    const char* message;
    int focus;
  };
  // Order matters, since the first failure is the one reported. A start may equal the size, just
  // past the last line: with 10 rows, "11" becomes 10 and passes. Inserting then has room up to
  // kMaxRows - 10, while deleting allows only 10 - 10 = 0 rows. Each count test is switched off in
  // the other mode by its bInsert term.
  const Test tests[] = {
      {0 <= startRow && startRow <= nRows, "开始行不合理！", IDC_START_ROW},
      {0 <= startCol && startCol <= nCols, "开始栏不合理！", IDC_START_COL},
      {!bInsert || (0 <= rowCount && rowCount <= CKvqrData::kMaxRows - nRows), "企图增加的行数太多！",
       IDC_ROW_COUNT},
      {!bInsert || (0 <= colCount && colCount <= CKvqrData::kMaxCols - nCols), "企图增加的栏数太多！",
       IDC_COL_COUNT},
      {bInsert || (0 <= rowCount && rowCount <= nRows - startRow), "企图删除的行数太多！", IDC_ROW_COUNT},
      {bInsert || (0 <= colCount && colCount <= nCols - startCol), "企图删除的栏数太多！", IDC_COL_COUNT},
  };
  for (const Test& t : tests) {
    if (!t.ok) {
      *pFocus = t.focus;
      return QString::fromUtf8(t.message);
    }
  }
  *pFocus = 0;
  // The casts from qint64 lose nothing, because the tests above have bounded each value by the
  // grid's size or its maximum.
  pResult->nStartRow = int(startRow);
  pResult->nStartCol = int(startCol);
  pResult->nRowCount = int(rowCount);
  pResult->nColCount = int(colCount);
  return QString();
}

// Moves a field by one and rewrites *pText only if the new value is within its limits; otherwise
// the text stays and false is returned. With 10 rows, "10" cannot go up to 11, but a typed "11"
// can come down to 10.
bool CKvqrRowColDlg::Step(int field, bool bUp, int nRows, int nCols, QString* pText) {
  // The same limits in both modes.
  qint64 lo = 0, hi = 0;
  switch (field) {
    case kStartRow: lo = 1, hi = nRows; break;
    case kStartCol: lo = 0, hi = nCols - 1; break;
    case kRowCount: lo = 0, hi = CKvqrData::kMaxRows - nRows; break;
    case kColCount: lo = 0, hi = CKvqrData::kMaxCols - nCols; break;
    default: return false;
  }
  const qint64 value = ReadField(field, *pText) + (bUp ? 1 : -1);
  if (value < lo || value > hi) return false;
  *pText = field == kStartCol ? ColumnIndexToLetters(int(value)) : QString::number(value);
  return true;
}

// ---- The window ------------------------------------------------------------------------

CKvqrRowColDlg::CKvqrRowColDlg(bool bInsert, QWidget* parent) : CKvDlg(IDD, parent), m_bInsert(bInsert) {
  setWindowTitle(QStringLiteral("行、栏操作"));
  CKvqrSpinEdit* spins[kFields];
  // Made in the order the dialog reads, which Tab and Enter follow: each
  // line says from where and how many, the rows first.
  for (int i : {kStartRow, kRowCount, kStartCol, kColCount}) {
    auto* edit = new CKvEdit(this);
    if (i == kStartCol) edit->SetInputMask(QStringLiteral("STRING CHAR"));
    KvSetCtrlId(edit, kEditIds[i]);
    spins[i] = new CKvqrSpinEdit(edit, this);
    KvSetCtrlId(spins[i], kSpinIds[i]);
    spins[i]->setMinimumWidth(70);
    // The field number is captured by value because the handler runs long after the loop variable
    // is gone.
    spins[i]->m_onStep = [this, i](int steps) { OnStep(i, steps); };
    m_pEdits[i] = edit;
  }
  m_pRowText = new QLabel(RowText(bInsert), this);
  KvSetCtrlId(m_pRowText, IDC_ROW_TEXT);
  m_pColText = new QLabel(ColText(bInsert), this);
  KvSetCtrlId(m_pColText, IDC_COL_TEXT);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("从第"), this), 0, 0);
  grid->addWidget(spins[kStartRow], 0, 1);
  grid->addWidget(m_pRowText, 0, 2);
  grid->addWidget(spins[kRowCount], 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("行"), this), 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("从第"), this), 1, 0);
  grid->addWidget(spins[kStartCol], 1, 1);
  grid->addWidget(m_pColText, 1, 2);
  grid->addWidget(spins[kColCount], 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("栏"), this), 1, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("&S.确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("&X.取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

bool CKvqrRowColDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_pRowText->setText(RowText(m_bInsert));
  m_pColText->setText(ColText(m_bInsert));
  // Shown 1-based, so current row 4 appears as "5", and Check turns it back into 4.
  m_pEdits[kStartRow]->setText(QString::number(m_nCurRow + 1));
  m_pEdits[kStartCol]->setText(ColumnIndexToLetters(m_nCurCol));
  m_pEdits[kRowCount]->setText(QStringLiteral("0"));
  m_pEdits[kColCount]->setText(QStringLiteral("0"));
  m_pEdits[kStartRow]->setFocus();
  return true;
}

// Only the sign of steps counts: a larger step still moves the field by one.
void CKvqrRowColDlg::OnStep(int field, int steps) {
  if (field < 0 || field >= kFields || steps == 0) return;
  QString text = m_pEdits[field]->text();
  if (!Step(field, steps > 0, m_nRows, m_nCols, &text)) {
    KvBeep();
    return;
  }
  m_pEdits[field]->setText(text);
}

bool CKvqrRowColDlg::CheckAndApply() {
  QString texts[kFields];
  for (int i = 0; i < kFields; ++i) texts[i] = m_pEdits[i]->text();
  Result result;
  int focus = 0;
  const QString message = Check(m_bInsert, m_nRows, m_nCols, texts, &result, &focus);
  if (!message.isEmpty()) {
    KvMessageBox(message, QString::fromUtf8(kMessageCaption), KVMB_OK | KVMB_ICONWARNING, this);
    // Puts the user back in the field that failed, once the message box has closed.
    if (QWidget* w = GetDlgItem(focus)) w->setFocus();
    return false;
  }
  m_nStartRow = result.nStartRow;
  m_nStartCol = result.nStartCol;
  m_nRowCount = result.nRowCount;
  m_nColCount = result.nColCount;
  return true;
}

// With a hook set, no modal loop runs: the fields are filled here, and the hook's return value
// stands in for the user's confirmation.
bool CKvqrRowColDlg::Run() {
  if (s_runHook) {
    OnInitDialog();
    return s_runHook(*this);
  }
  return DoModal() == IDOK;
}

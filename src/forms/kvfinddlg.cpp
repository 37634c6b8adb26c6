/*
 * Asks for a search text and, in replace mode, its replacement, and hands both to the caller's
 * find state. OnInitDialog fills the lists from the stored histories before DoDataExchange(false)
 * puts the starting texts into the edit fields. CheckAndApply works on m_strFind and m_strReplace,
 * so DoDataExchange(true) must have copied the typed texts by then. It stores the histories and
 * the option in one transaction and only afterwards updates the find state.
 */
#include "forms/kvfinddlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/kvdatabase.h"
#include "data/syscsrecord.h"

namespace {

QComboBox* HistoryCombo(QWidget* parent, int id) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  // With Qt's default policy Enter would add the typed text to the list; AddHistory would then
  // find it there and never store it.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMaxVisibleItems(20);
  // The limit also cuts a longer selected text when DoDataExchange(false) sets it, so what comes
  // back is the shortened text.
  combo->lineEdit()->setMaxLength(CKvFindDlg::kMaxTextLength);
  combo->setMinimumWidth(260);
  KvSetCtrlId(combo, id);
  return combo;
}

}  // namespace

CKvFindDlg::CKvFindDlg(CKvDatabase* pDb, KvFindState* pState, const QString& selectedText, bool bFindOnly)
    : CKvPosDlg(IDD, nullptr, IDR_MAINFRAME),
      m_strFind(selectedText),
      m_strReplace(bFindOnly ? QString() : selectedText),
      m_pDb(pDb),
      m_pState(pState),
      m_bFindOnly(bFindOnly) {
  setWindowTitle(QStringLiteral("查找"));
  m_bSaveOnCancel = false;

  m_pFind = HistoryCombo(this, IDC_FIND);
  m_pReplace = HistoryCombo(this, IDC_REPLACE);
  m_pLabel = new QLabel(QStringLiteral("替 换 成"), this);
  KvSetCtrlId(m_pLabel, IDC_REPLACE_LABEL);
  m_pWholeCell = new QCheckBox(QStringLiteral("全部匹配"), this);
  KvSetCtrlId(m_pWholeCell, IDC_WHOLE_CELL);
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("确认(&S)"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("取消(&X)"));

  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("查找目标"), this), 0, 0);
  fields->addWidget(m_pFind, 0, 1);
  fields->addWidget(m_pLabel, 1, 0);
  fields->addWidget(m_pReplace, 1, 1);
  fields->addWidget(m_pWholeCell, 2, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(fields, 1);
  top->addLayout(buttons);
  setTabOrder(m_pFind, m_pReplace);
  setTabOrder(m_pReplace, m_pWholeCell);
  setTabOrder(m_pWholeCell, ok);
  setTabOrder(ok, cancel);
  // Enter searches, as OK does: the texts are typed, the option is a click.
  SetDefaultId(IDOK);
}

bool CKvFindDlg::OnInitDialog() {
  if (m_bFindOnly) {
    FillHistory(kFindHistory, m_pFind);
    m_pReplace->hide();
    m_pLabel->hide();
  } else {
    FillHistory(kReplaceFindHistory, m_pFind);
    FillHistory(kReplaceWithHistory, m_pReplace);
    setWindowTitle(QStringLiteral("替换"));
  }
  // No option stored yet reads as -1: the box starts off.
  m_pWholeCell->setChecked(CSysCsRecord(m_pDb).GetDouble(kWholeCellOption, 0) == 1.0);
  CKvPosDlg::OnInitDialog();  // the remembered position
  // Must follow FillHistory: the first item added to an empty combo box becomes current and puts
  // its own text into the edit field.
  DoDataExchange(false);
  m_pFind->setFocus();
  m_pFind->lineEdit()->selectAll();
  return true;
}

void CKvFindDlg::DoDataExchange(bool saveAndValidate) {
  if (saveAndValidate) {
    m_strFind = m_pFind->currentText();
    m_strReplace = m_pReplace->currentText();
    return;
  }
  m_pFind->setEditText(m_strFind);
  m_pReplace->setEditText(m_strReplace);
}

void CKvFindDlg::FillHistory(int nGroup, QComboBox* pCombo) {
  QList<CSysCsRecord> rows;
  if (m_pDb) CSysCsRecord(m_pDb).SelectAll(nGroup, &rows, m_pDb);
  for (const CSysCsRecord& r : rows) pCombo->addItem(r.CsVal);
}

void CKvFindDlg::AddHistory(int nGroup, const QString& text, QComboBox* pCombo) {
  // The exact-text search of a combo box ignores letter case.
  if (pCombo->findText(text, Qt::MatchFixedString) >= 0) return;
  CSysCsRecord(m_pDb).PushHistory(nGroup, text, m_pDb);
}

bool CKvFindDlg::CheckAndApply() {
  // Tested before anything is written, so an empty find text leaves the histories, the option and
  // the find state as they were. An empty replacement is accepted.
  if (m_strFind.isEmpty()) return false;
  const bool whole = m_pWholeCell->isChecked();
  if (m_pDb) {  // no yearly data file open: nothing to remember in
    CKvTransaction trans(m_pDb);
    if (m_bFindOnly) {
      AddHistory(kFindHistory, m_strFind, m_pFind);
    } else {
      AddHistory(kReplaceFindHistory, m_strFind, m_pFind);
      AddHistory(kReplaceWithHistory, m_strReplace, m_pReplace);
    }
    // Unchecked is stored as "0" rather than left out, because the row would otherwise keep the
    // "1" of an earlier search.
    CSysCsRecord(m_pDb).Write(kWholeCellOption, 0, QString(), whole ? QStringLiteral("1") : QStringLiteral("0"),
                              m_pDb);
    trans.Commit();
  }
  // Find and replace keep their texts in separate fields of the state, so a search in one mode
  // does not change the texts of the other; the whole-cell option is shared.
  if (m_bFindOnly) {
    m_pState->m_strFind = m_strFind;
  } else {
    m_pState->m_strReplaceFind = m_strFind;
    m_pState->m_strReplaceWith = m_strReplace;
  }
  m_pState->m_bWholeCell = whole;
  return true;
}

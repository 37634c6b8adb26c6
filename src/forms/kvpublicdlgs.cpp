/*
 * Builds three dialogs that edit one item of a form definition: a print field, a block of
 * column-header cells, or a column. Each constructor creates the controls with their ids,
 * OnInitDialog sets the ranges and loads the item, and CheckAndApply gathers the input for a
 * KvApply function. When that reports a failed check, Refuse shows its message and uses the
 * control ids to move the focus. The definition has to be set before OnInitDialog runs; without
 * one little is loaded and CheckAndApply returns false.
 */
#include "forms/kvpublicdlgs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/kvapp.h"
#include "app/kvmainfrm.h"
#include "forms/kvdoc.h"
#include "framework/kvmessagebox.h"
#include "ui/kvedit.h"

namespace {

// The id set here is what Refuse looks up through GetDlgItem, so it has to agree with the focus
// ids the checks return.
QSpinBox* Spin(QWidget* parent, int id, int lo, int hi) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(lo, hi);
  KvSetCtrlId(spin, id);
  return spin;
}

CKvEdit* Edit(QWidget* parent, int id, const QString& mask, int limit) {
  auto* edit = new CKvEdit(parent);
  edit->SetInputMask(mask, limit);
  KvSetCtrlId(edit, id);
  return edit;
}

QRadioButton* Radio(QWidget* parent, int id, const QString& text) {
  auto* radio = new QRadioButton(text, parent);
  KvSetCtrlId(radio, id);
  return radio;
}

// The OK and Cancel column of every editor.
QVBoxLayout* Buttons(CKvDlg* dlg) {
  // Created without a parent; the constructors add it to their top layout, which then owns it.
  auto* box = new QVBoxLayout;
  box->addWidget(dlg->CreateButton(IDOK, QStringLiteral("确认(&S)")));
  box->addWidget(dlg->CreateButton(IDCANCEL, QStringLiteral("取消(&X)")));
  box->addStretch(1);
  return box;
}

// Tells the user why and focuses the control the check names; false.
bool Refuse(CKvDlg* dlg, const KvEditCheck& check) {
  // The message comes first, so the focus is set after the box has closed. If no control has the
  // id, the focus is left alone.
  KvMessageBox(check.message, QString(), KVMB_OK, dlg);
  if (QWidget* w = dlg->GetDlgItem(check.focus)) w->setFocus();
  return false;
}

// Shared by the prompt and content edits of a print field; the header caption in CKvTopWordDlg
// uses a mask that also lists the double quote.
const char* const kPromptMask = "STRING NOT |[]'";

}  // namespace

// ---- Print field ----

CKvHeadNoteDlg::CKvHeadNoteDlg(bool newMode, QWidget* parent) : CKvPosDlg(IDD, parent), m_bNew(newMode) {
  setWindowTitle(QStringLiteral("表头表尾属性修改"));
  m_pPrompt = Edit(this, 1047, QString::fromLatin1(kPromptMask), kKvNotePromptBytes);
  m_pContent = Edit(this, 1048, QString::fromLatin1(kPromptMask), 50);
  m_pRow = Spin(this, 1039, 1, 15);
  m_pHead = Radio(this, 1037, QStringLiteral("表头"));
  m_pTail = Radio(this, 1038, QStringLiteral("表尾"));
  m_pPos = Spin(this, 1041, 0, 100);
  m_pOverlay = Radio(this, 1043, QStringLiteral("套打"));
  m_pNoOverlay = Radio(this, 1044, QStringLiteral("不套打"));
  m_pLength = Spin(this, 1045, 0, 10);
  // All four radio buttons have the same parent, so without separate groups choosing 表尾 would
  // clear the choice between 套打 and 不套打.
  auto* side = new QButtonGroup(this);
  side->addButton(m_pHead);
  side->addButton(m_pTail);
  auto* overlay = new QButtonGroup(this);
  overlay->addButton(m_pOverlay);
  overlay->addButton(m_pNoOverlay);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("字域提示"), this), 0, 0);
  grid->addWidget(m_pPrompt, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("显示内容"), this), 1, 0);
  grid->addWidget(m_pContent, 1, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("行次"), this), 2, 0);
  grid->addWidget(m_pRow, 2, 1);
  grid->addWidget(m_pHead, 2, 2);
  grid->addWidget(m_pTail, 2, 3);
  grid->addWidget(new QLabel(QStringLiteral("栏位置在表宽的"), this), 3, 0);
  grid->addWidget(m_pPos, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("%处"), this), 3, 2);
  grid->addWidget(m_pOverlay, 4, 2);
  grid->addWidget(m_pNoOverlay, 4, 3);
  grid->addWidget(new QLabel(QStringLiteral("编辑框长度"), this), 4, 0);
  grid->addWidget(m_pLength, 4, 1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(Buttons(this));
}

bool CKvHeadNoteDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  // These defaults stand when no definition is set: length 0 to 10, with the edit disabled.
  int lo = 0, hi = 10;
  bool lengthEnabled = false;
  if (m_pDefine) KvNoteLengthRange(m_pDoc, *m_pDefine, m_nIndex, m_bNew, &lo, &hi, &lengthEnabled);
  // The range has to be set before the value, because a spin box clamps setValue to its current
  // range.
  m_pLength->setRange(lo, hi);
  m_pLength->setEnabled(lengthEnabled);
  // A new field, or an index outside the list, starts from fixed defaults and leaves the prompt
  // and content empty.
  if (m_bNew || !m_pDefine || m_nIndex < 0 || m_nIndex >= m_pDefine->m_notes.size()) {
    m_pRow->setValue(1);
    m_pPos->setValue(0);
    m_pLength->setValue(0);
    m_pHead->setChecked(true);
    m_pOverlay->setChecked(true);
    return true;
  }
  const CFormHeadNote& n = m_pDefine->m_notes[m_nIndex];
  m_pPrompt->setText(n.sNote);
  m_pContent->setText(n.sWords);
  (n.bIsTail ? m_pTail : m_pHead)->setChecked(true);
  // Rows are stored from 0 and shown from 1.
  m_pRow->setValue(n.nRow + 1);
  // One number packs both values as length * 100 + position: 325 shows position 25 and length 3.
  m_pPos->setValue(n.nColPecent % 100);
  m_pLength->setValue(n.nColPecent / 100);
  (n.bIsUse ? m_pOverlay : m_pNoOverlay)->setChecked(true);
  // KvFillSystemField recognises a field by the start of its prompt, so an edited prompt could
  // stop matching; both texts are locked.
  if (n.bIsSystem) {
    m_pPrompt->setEnabled(false);
    m_pContent->setEnabled(false);
  }
  return true;
}

bool CKvHeadNoteDlg::CheckAndApply() {
  if (!m_pDefine) return false;
  // Takes the spin boxes' texts rather than their values, so the check sees what is typed. The
  // length limits go along because OnInitDialog may have narrowed them for this field.
  KvNoteInput in;
  in.rowText = m_pRow->text();
  in.posText = m_pPos->text();
  in.lengthText = m_pLength->text();
  in.lengthMin = m_pLength->minimum();
  in.lengthMax = m_pLength->maximum();
  in.prompt = m_pPrompt->text();
  in.content = m_pContent->text();
  in.tail = m_pTail->isChecked();
  in.overlay = m_pOverlay->isChecked();
  const KvEditCheck check = KvApplyHeadNote(m_pDefine, m_nIndex, m_bNew, in);
  return check.Ok() || Refuse(this, check);
}

// ---- Column-header block ----

CKvTopWordDlg::CKvTopWordDlg(QWidget* parent) : CKvPosDlg(IDD, parent) {
  setWindowTitle(QStringLiteral("修改栏名、栏头单元块坐标"));
  m_pCaption = Edit(this, 1028, QStringLiteral("STRING NOT |[]'\""), 50);
  // The coordinate spins start as 1..1 and get their real ranges in OnInitDialog, once the
  // definition is known.
  m_pCol1 = Spin(this, 1029, 1, 1);
  m_pRow1 = Spin(this, 1031, 1, 1);
  m_pCol2 = Spin(this, 1033, 1, 1);
  m_pRow2 = Spin(this, 1035, 1, 1);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("栏名"), this), 0, 0);
  grid->addWidget(m_pCaption, 0, 1, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("左上角(栏,行)"), this), 1, 0);
  grid->addWidget(m_pCol1, 1, 1);
  grid->addWidget(m_pRow1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("右下角(栏,行)"), this), 2, 0);
  grid->addWidget(m_pCol2, 2, 1);
  grid->addWidget(m_pRow2, 2, 2);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(Buttons(this));
}

bool CKvTopWordDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  if (!m_pDefine) return true;
  // At least 1, so that a definition with no visible columns or header rows still gives a valid
  // range.
  const int n = qMax(1, KvVisibleColumnCount(*m_pDefine));
  const int r = qMax(1, m_pDefine->nTopNum);
  // Ranges come before the values below; with the initial 1..1 range, setValue would turn every
  // coordinate into 1.
  for (QSpinBox* s : {m_pCol1, m_pCol2}) s->setRange(1, n);
  for (QSpinBox* s : {m_pRow1, m_pRow2}) {
    s->setRange(1, r);
    // With a single header row there is no row to choose.
    s->setEnabled(r > 1);
  }
  if (m_bNew) {
    int c = 0, row = 0;
    if (!KvFindFreeBlockCell(*m_pDefine, &c, &row)) {
      KvMessageBox(QStringLiteral("栏头单元块已被定义完毕！"), QString(), KVMB_OK, this);
      // The dialog is being shown: end it once its loop runs.
      QMetaObject::invokeMethod(this, [this] { EndDialog(IDCANCEL); }, Qt::QueuedConnection);
      return true;
    }
    // Both corners start on the same free cell, so a new block is one cell until the user widens
    // it.
    m_pCol1->setValue(c);
    m_pCol2->setValue(c);
    m_pRow1->setValue(row);
    m_pRow2->setValue(row);
    return true;
  }
  // An index outside the list leaves the caption empty and the coordinates at 1.
  if (m_nIndex < 0 || m_nIndex >= m_pDefine->m_blocks.size()) return true;
  const CFormTopWord& b = m_pDefine->m_blocks[m_nIndex];
  m_pCaption->setText(b.sWords);
  m_pCol1->setValue(b.nCol1);
  m_pRow1->setValue(b.nRow1);
  m_pCol2->setValue(b.nCol2);
  m_pRow2->setValue(b.nRow2);
  return true;
}

bool CKvTopWordDlg::CheckAndApply() {
  if (!m_pDefine) return false;
  // Filled by position: column before row, upper left before lower right, caption last. Since the
  // members are all given as texts, swapping two would still compile.
  const KvBlockInput in{m_pCol1->text(), m_pRow1->text(), m_pCol2->text(), m_pRow2->text(), m_pCaption->text()};
  const KvEditCheck check = KvApplyTopWord(m_pDefine, m_nIndex, m_bNew, in);
  return check.Ok() || Refuse(this, check);
}

// ---- Column ----

CKvFormulaDlg::CKvFormulaDlg(int position, QWidget* parent) : CKvPosDlg(IDD, parent), m_nPosition(position) {
  setWindowTitle(QStringLiteral("栏属性修改"));
  m_pName = Edit(this, 1014, QStringLiteral("MDBSTRING"), 50);
  m_pFormula = Edit(this, 1018, QStringLiteral("MDBSTRING"), 180);
  m_pType = new QComboBox(this);
  KvSetCtrlId(m_pType, 1019);
  m_pScale = new QComboBox(this);
  KvSetCtrlId(m_pScale, 1028);
  // Thirteen entries for -6 to 6, so the index is the scale plus 6; LoadColumn relies on this.
  for (int e = -6; e <= 6; ++e) m_pScale->addItem(KvScaleName(e));
  m_pSum = new QComboBox(this);
  KvSetCtrlId(m_pSum, 1030);
  // The order matters: LoadColumn uses the stored sum code directly as the index.
  m_pSum->addItems({QStringLiteral("不需要"), QStringLiteral("垂直求和产生"), QStringLiteral("水平运算产生")});
  m_pOrder = Spin(this, 1010, 1, 1);
  m_pDisplay = Spin(this, 1020, 1, kFormColumnWidthMax);
  m_pEditWidth = Spin(this, 1022, 1, kFormColumnWidthMax);
  m_pLess = Spin(this, 1024, 0, kFormDecimalsMax);
  m_pMore = Spin(this, 1026, 0, kFormDecimalsMax);
  m_pNumber = Radio(this, 1012, QStringLiteral("数值"));
  m_pText = Radio(this, 1013, QStringLiteral("文字"));
  m_pLeft = Radio(this, 1015, QStringLiteral("居左"));
  m_pMid = Radio(this, 1016, QStringLiteral("居中"));
  m_pRight = Radio(this, 1017, QStringLiteral("居右"));
  auto* valueType = new QButtonGroup(this);
  valueType->addButton(m_pNumber);
  valueType->addButton(m_pText);
  auto* align = new QButtonGroup(this);
  align->addButton(m_pLeft);
  align->addButton(m_pMid);
  align->addButton(m_pRight);
  m_pNumber->setChecked(true);
  m_pLeft->setChecked(true);
  m_pSum->setCurrentIndex(-1);
  // clicked fires for the user's choice but not for setChecked, so loading a column does not
  // trigger it and OnInitDialog calls DoDataExchange itself.
  connect(m_pNumber, &QRadioButton::clicked, this, [this] { DoDataExchange(false); });
  connect(m_pText, &QRadioButton::clicked, this, [this] { DoDataExchange(false); });
  // The maximum decimals never lie below the minimum.
  connect(m_pLess, &QSpinBox::editingFinished, this, [this] {
    // Example: with a maximum of 2, entering a minimum of 3 makes the maximum's range start at 3
    // and raises it to 3.
    m_pMore->setRange(m_pLess->value(), kFormDecimalsMax);
    if (m_pMore->value() < m_pLess->value()) m_pMore->setValue(m_pLess->value());
  });
  // The reverse limit: after the maximum is edited to 2, the minimum can go no higher than 2 until
  // the maximum is raised again. Neither handler runs for values set by LoadColumn.
  connect(m_pMore, &QSpinBox::editingFinished, this, [this] { m_pLess->setRange(0, m_pMore->value()); });

  auto* grid = new QGridLayout;
  int row = 0;
  // Captures row by reference, so each ++row below moves the following pairs down a line. A pair
  // takes two grid columns, starting at the given one.
  auto add = [&](const QString& label, QWidget* w, int column = 0) {
    grid->addWidget(new QLabel(label, this), row, column);
    grid->addWidget(w, row, column + 1);
  };
  add(QStringLiteral("栏序"), m_pOrder);
  add(QStringLiteral("栏名称"), m_pName, 2);
  ++row;
  add(QStringLiteral("栏类型"), m_pType);
  add(QStringLiteral("栏公式"), m_pFormula, 2);
  ++row;
  grid->addWidget(m_pNumber, row, 0);
  grid->addWidget(m_pText, row, 1);
  grid->addWidget(m_pLeft, row, 2);
  grid->addWidget(m_pMid, row, 3);
  grid->addWidget(m_pRight, row, 4);
  ++row;
  add(QStringLiteral("显示宽度"), m_pDisplay);
  add(QStringLiteral("编辑宽度"), m_pEditWidth, 2);
  ++row;
  add(QStringLiteral("至少小数位"), m_pLess);
  add(QStringLiteral("至多小数位"), m_pMore, 2);
  ++row;
  add(QStringLiteral("放缩因子"), m_pScale);
  add(QStringLiteral("合计栏"), m_pSum, 2);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(Buttons(this));
}

bool CKvFormulaDlg::OnInitDialog() {
  CKvPosDlg::OnInitDialog();
  // Out of the way of the list it edits: in the main window's bottom-right corner.
  if (CKvApp* app = GetKvApp(); app && app->GetMainFrame()) {
    const QRect main = static_cast<QWidget*>(app->GetMainFrame())->frameGeometry();
    // QRect::right() is left + width - 1, hence the + 1: a main window spanning 0 to 999 and a
    // dialog 300 wide give x = 700, flush with the edge.
    move(main.right() - frameGeometry().width() + 1, main.bottom() - frameGeometry().height() + 1);
  }
  if (!m_pDefine) return true;
  const int count = static_cast<int>(m_pDefine->m_columns.size());
  // A new column may also go after the last one: with 5 columns the order runs from 1 to 6, while
  // an existing column stays within 1 to 5.
  m_pOrder->setRange(1, qMax(1, m_bNew ? count + 1 : count));
  m_pOrder->setValue(m_nPosition + 1);
  // Has to precede DoDataExchange, which reads the number or text choice that LoadColumn sets.
  LoadColumn();
  DoDataExchange(false);
  return true;
}

void CKvFormulaDlg::LoadColumn() {
  int displayMax = kFormColumnWidthMax, editMax = kFormColumnWidthMax;
  // The limits depend on the position and mode, and are applied before the widths are set so that
  // those are clamped to them.
  KvColumnWidthLimits(m_pDoc, *m_pDefine, m_nPosition, m_bNew, &displayMax, &editMax);
  m_pDisplay->setRange(1, displayMax);
  m_pEditWidth->setRange(1, editMax);
  const CFormFormula col = KvPatternColumn(*m_pDefine, m_nPosition);
  QString name, type, align, formula;
  int kind = 0, scale = 0, sum = 0;
  col.ParseDescriptor(&name, &type, &align, &kind, &formula, &scale, &sum);
  // A new column takes its name, formula, scale and sum from the pattern column, but always starts
  // as a right-aligned number of kind 1.
  if (m_bNew) {
    type = QStringLiteral("NUMBER");
    align = QStringLiteral("RIGHT");
    kind = 1;
  }
  m_pName->setText(name);
  m_pFormula->setText(formula);
  m_pType->clear();
  // Kinds 1 and 2 map to indexes 0 and 1. Any lower kind is a fixed column: it gets a single
  // entry, and its formula, type and number or text choice are locked.
  if (m_bNew || kind > 0) {
    m_pType->addItems({QStringLiteral("公式栏"), QStringLiteral("运算栏")});
    m_pType->setCurrentIndex(kind - 1);
  } else {
    m_pType->addItem(QStringLiteral("固定栏"));
    m_pType->setCurrentIndex(0);
    for (QWidget* w : {static_cast<QWidget*>(m_pFormula), static_cast<QWidget*>(m_pType),
                       static_cast<QWidget*>(m_pNumber), static_cast<QWidget*>(m_pText)})
      w->setEnabled(false);
  }
  // Shifts the scale to its list index: -2 selects entry 4, and 0 the middle entry 6.
  m_pScale->setCurrentIndex(scale + 6);
  m_pSum->setCurrentIndex(sum);
  (type.startsWith(QStringLiteral("NUMBER")) ? m_pNumber : m_pText)->setChecked(true);
  (align == QStringLiteral("RIGHT") ? m_pRight : align == QStringLiteral("MID") ? m_pMid : m_pLeft)->setChecked(true);
  if (m_bNew) {
    m_pEditWidth->setValue(10);
    m_pDisplay->setValue(10);
    m_pLess->setValue(2);
    m_pMore->setValue(2);
  } else {
    // Both widths are packed in one number as display * 100 + edit: 1210 gives an edit width of 10
    // and a display width of 12.
    m_pEditWidth->setValue(col.nFact % 100);
    m_pDisplay->setValue(col.nFact / 100);
    m_pLess->setValue(col.nLess);
    m_pMore->setValue(col.nMore);
  }
}

// Moves no data in either direction, hence the unused argument; it only enables the numeric
// settings for a number column. Switching to text keeps their values, and CheckAndApply still
// passes them on.
void CKvFormulaDlg::DoDataExchange(bool) {
  const bool number = m_pNumber->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(m_pLess), static_cast<QWidget*>(m_pMore),
                     static_cast<QWidget*>(m_pScale), static_cast<QWidget*>(m_pSum)})
    w->setEnabled(number);
}

bool CKvFormulaDlg::CheckAndApply() {
  if (!m_pDefine) return false;
  KvColumnInput in;
  in.name = m_pName->text();
  in.formula = m_pFormula->text();
  in.orderText = m_pOrder->text();
  // The limits are read back from the controls, since LoadColumn and the decimals handlers change
  // them while the dialog is in use.
  in.orderMax = m_pOrder->maximum();
  in.displayText = m_pDisplay->text();
  in.displayMax = m_pDisplay->maximum();
  in.editText = m_pEditWidth->text();
  in.editMax = m_pEditWidth->maximum();
  in.lessText = m_pLess->text();
  in.lessMin = m_pLess->minimum();
  in.lessMax = m_pLess->maximum();
  in.moreText = m_pMore->text();
  in.moreMin = m_pMore->minimum();
  in.moreMax = m_pMore->maximum();
  in.typeSel = m_pType->currentIndex();
  in.scaleSel = m_pScale->currentIndex();
  in.sumSel = m_pSum->currentIndex();
  in.text = m_pText->isChecked();
  // Alignment code: 0 left, 1 middle, 2 right.
  in.align = m_pMid->isChecked() ? 1 : m_pRight->isChecked() ? 2 : 0;
  // KvApplyFormula gets a copy it can change, and m_nPosition takes the result only after the
  // check passes, so a refused entry leaves the dialog on its old position.
  int pos = m_nPosition;
  const KvEditCheck check = KvApplyFormula(m_pDefine, &pos, m_bNew, in);
  if (!check.Ok()) return Refuse(this, check);
  m_nPosition = pos;
  return true;
}

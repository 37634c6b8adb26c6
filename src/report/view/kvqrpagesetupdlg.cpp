/*
 * Copies a report's page settings into a KvqrPageSetupValues, lets the user edit them beside a
 * live picture of the paper, and checks them at OK; Store writes such values back to a report.
 * Lengths are whole tenths of a millimetre in m_v, while the edits hold text in the unit m_bMm
 * tells. Between them stands m_texts: UpdateData(true) fills it from the edits, ReadControls turns
 * it into m_v, and handlers put new texts there and call UpdateData(false). Fixed counts, page-end
 * marks, order and orientation are taken from the controls only at OK, by CheckAndApply.
 */
#include "report/view/kvqrpagesetupdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "framework/kvbeep.h"
#include "framework/kvmessagebox.h"
#include "report/data/kvqrdata.h"
#include "util/numbertext.h"
#include "util/textfuncs.h"

// ---- Values ------------------------------------------------------------------------------

KvqrPageSetupValues KvqrPageSetupValues::FromReport(const CKvqrData& d) {
  KvqrPageSetupValues v;
  // The flags hold the order in the lowest bit and landscape above it: 1 is columns first, 2
  // landscape, 3 both. Store writes the same numbers.
  v.columnsFirst = d.m_nPrintFlags % 2 == 1;
  v.landscape = d.m_nPrintFlags / 2 != 0;
  v.colMarks = d.m_arColBreaks;
  v.rowMarks = d.m_arRowBreaks;
  v.left = d.m_rectBound.left;
  v.top = d.m_rectBound.top;
  v.right = d.m_rectBound.right;
  v.bottom = d.m_rectBound.bottom;
  v.headCols = d.m_rectStatic.left;
  v.headRows = d.m_rectStatic.top;
  v.tailCols = d.m_rectStatic.right;
  v.tailRows = d.m_rectStatic.bottom;
  // The report keeps the two sides swapped for landscape, while the dialog shows them as they lie.
  // A landscape page 2970 wide and 2100 long is stored as cx 2100, cy 2970, and Store must mirror
  // this swap exactly.
  v.paperWidth = v.landscape ? d.m_sizePaper.cy : d.m_sizePaper.cx;
  v.paperLength = v.landscape ? d.m_sizePaper.cx : d.m_sizePaper.cy;
  v.zoom = d.m_nPrintZoom;
  return v;
}

void KvqrPageSetupValues::Store(CKvqrData& d) const {
  d.m_nPrintFlags = (columnsFirst ? 1 : 0) + 2 * (landscape ? 1 : 0);
  d.m_arColBreaks = colMarks;
  d.m_arRowBreaks = rowMarks;
  d.m_rectBound = KvqrRect{left, top, right, bottom};
  d.m_rectStatic = KvqrRect{headCols, headRows, tailCols, tailRows};
  d.m_sizePaper = landscape ? KvqrSize{paperLength, paperWidth} : KvqrSize{paperWidth, paperLength};
  // Only a zoom of the list is stored.
  d.m_nPrintZoom = zoom >= 10 && zoom <= 400 ? zoom : 100;
}

// ---- Dialog ------------------------------------------------------------------------------

std::function<int(CKvqrPageSetupDlg&)> CKvqrPageSetupDlg::s_runHook;

namespace {

// Entry i stands for 10 + 5 * i, so the last, 78, is 400. OnInitDialog fills the list and finds
// the index by this rule.
constexpr int kZoomEntries = 79;  // 10, 15, ... 400
// The fields whose text is in the chosen unit; a change of unit converts just these. A new length
// field has to be added here, or its number would keep the old unit.
const int kLengthIds[] = {CKvqrPageSetupDlg::IDC_PAPER_WIDTH, CKvqrPageSetupDlg::IDC_PAPER_LENGTH,
                          CKvqrPageSetupDlg::IDC_TOP,         CKvqrPageSetupDlg::IDC_BOTTOM,
                          CKvqrPageSetupDlg::IDC_LEFT,        CKvqrPageSetupDlg::IDC_RIGHT};
// Indexed by the distance of a spin id from IDC_SPIN_HEAD_ROWS, so the order must be that of the
// spin ids and match the partner table in OnDeltaPosFixed.
const int kCountIds[] = {CKvqrPageSetupDlg::IDC_HEAD_ROWS, CKvqrPageSetupDlg::IDC_TAIL_ROWS,
                         CKvqrPageSetupDlg::IDC_HEAD_COLS, CKvqrPageSetupDlg::IDC_TAIL_COLS};

QRadioButton* Radio(const QString& text, int id, QWidget* parent) {
  auto* b = new QRadioButton(text, parent);
  KvSetCtrlId(b, id);
  return b;
}

}  // namespace

CKvStepEdit* CKvqrPageSetupDlg::AddEdit(int id, int spinId) {
  auto* e = new CKvStepEdit(this);
  KvSetCtrlId(e, id);
  e->setMinimumWidth(80);
  // DoDataExchange walks this map, so an edit that is not entered here would be neither read nor
  // written.
  m_edits.insert(id, e);
  if (spinId == IDC_SPIN_PAPER_WIDTH || spinId == IDC_SPIN_PAPER_LENGTH)
    e->m_onStep = [this, spinId](int steps) { OnDeltaPosPaper(spinId, steps > 0); };
  else if (spinId >= IDC_SPIN_TOP && spinId <= IDC_SPIN_RIGHT)
    e->m_onStep = [this, spinId](int steps) { OnDeltaPosMargin(spinId, steps > 0); };
  else
    e->m_onStep = [this, spinId](int steps) { OnDeltaPosFixed(spinId, steps > 0); };
  // The fixed counts get no focus handler: neither the size lines nor the picture depends on them,
  // and they are checked at OK.
  switch (id) {
    case IDC_PAPER_WIDTH: e->m_onKillFocus = [this] { OnKillFocusPaperWidth(); }; break;
    case IDC_PAPER_LENGTH: e->m_onKillFocus = [this] { OnKillFocusPaperLength(); }; break;
    case IDC_TOP:
    case IDC_BOTTOM: e->m_onKillFocus = [this] { OnKillFocusVertMargin(); }; break;
    case IDC_LEFT:
    case IDC_RIGHT: e->m_onKillFocus = [this] { OnKillFocusHorzMargin(); }; break;
    default: break;
  }
  return e;
}

namespace {

// Where the paper picture is drawn: the dialog draws it.
class PaperPreviewBox : public QWidget {
 public:
  explicit PaperPreviewBox(CKvqrPageSetupDlg* dlg) : QWidget(dlg), m_pDlg(dlg) { setFixedSize(150, 150); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_pDlg->DrawPreview(p, rect());
  }

 private:
  CKvqrPageSetupDlg* m_pDlg;
};

}  // namespace

CKvqrPageSetupDlg::CKvqrPageSetupDlg(const CKvqrData& data, QWidget* parent) : CKvDlg(IDD, parent, 128) {
  setWindowTitle(QString::fromUtf8(kCaption));
  m_v = KvqrPageSetupValues::FromReport(data);
  m_nRowCount = data.m_nRowNum;
  m_nColCount = data.m_nColNum;
  // Stops at the shorter of the count and the array, so rows without a stored height add nothing.
  // The columns below are summed alike.
  for (int i = 0; i < m_nRowCount && i < data.m_arRowHeight.size(); ++i) m_nTotalHeight += data.m_arRowHeight[i];
  for (int i = 0; i < m_nColCount && i < data.m_arColWidth.size(); ++i) m_nTotalWidth += data.m_arColWidth[i];

  // Paper and unit.
  auto* paper = new QGroupBox(QStringLiteral("纸张大小"), this);
  auto* pl = new QGridLayout(paper);
  // Each label names its field, so that its letter leads there.
  const auto addLength = [this](QGridLayout* grid, QWidget* box, const char* label, int id, int spin, int row,
                                int col) {
    CKvStepEdit* edit = AddEdit(id, spin);
    grid->addWidget(KvFieldLabel(QString::fromUtf8(label), edit, box), row, col);
    grid->addWidget(edit, row, col + 1);
  };
  addLength(pl, paper, "宽(&W)", IDC_PAPER_WIDTH, IDC_SPIN_PAPER_WIDTH, 0, 0);
  addLength(pl, paper, "长(&E)", IDC_PAPER_LENGTH, IDC_SPIN_PAPER_LENGTH, 1, 0);
  auto* unit = new QGroupBox(QStringLiteral("纸张、页面单位"), this);
  auto* ul = new QHBoxLayout(unit);
  ul->addWidget(m_pMm = Radio(QStringLiteral("毫米"), IDC_MM, unit));
  ul->addWidget(m_pCm = Radio(QStringLiteral("厘米"), IDC_CM, unit));
  connect(m_pMm, &QRadioButton::clicked, this, [this] { OnMillimetres(); });
  connect(m_pCm, &QRadioButton::clicked, this, [this] { OnCentimetres(); });

  // Margins.
  auto* margins = new QGroupBox(QStringLiteral("页面边距"), this);
  auto* ml = new QGridLayout(margins);
  addLength(ml, margins, "上(&T)", IDC_TOP, IDC_SPIN_TOP, 0, 0);
  addLength(ml, margins, "下(&B)", IDC_BOTTOM, IDC_SPIN_BOTTOM, 0, 2);
  addLength(ml, margins, "左(&L)", IDC_LEFT, IDC_SPIN_LEFT, 1, 0);
  addLength(ml, margins, "右(&R)", IDC_RIGHT, IDC_SPIN_RIGHT, 1, 2);

  // Fixed rows and columns.
  auto* fixed = new QGroupBox(QStringLiteral("固定参照行、栏"), this);
  auto* fl = new QGridLayout(fixed);
  const struct {
    const char* before;
    const char* after;
    int id, spin;
  } fixedRows[] = {{"上边固定", "行", IDC_HEAD_ROWS, IDC_SPIN_HEAD_ROWS},
                   {"下边固定", "行", IDC_TAIL_ROWS, IDC_SPIN_TAIL_ROWS},
                   {"左边固定", "栏", IDC_HEAD_COLS, IDC_SPIN_HEAD_COLS},
                   {"右边固定", "栏", IDC_TAIL_COLS, IDC_SPIN_TAIL_COLS}};
  int row = 0;
  for (const auto& f : fixedRows) {
    fl->addWidget(new QLabel(QString::fromUtf8(f.before), fixed), row, 0);
    fl->addWidget(AddEdit(f.id, f.spin), row, 1);
    fl->addWidget(new QLabel(QString::fromUtf8(f.after), fixed), row, 2);
    ++row;
  }

  // Zoom, below the fixed rows and columns: made before the mark lists of
  // the middle column, so that Tab reads the left column to its end first.
  auto* zoomRow = new QHBoxLayout;
  m_pZoom = new QComboBox(this);
  KvSetCtrlId(m_pZoom, IDC_ZOOM);
  zoomRow->addWidget(KvFieldLabel(QStringLiteral("打印缩放比例(&Z)"), m_pZoom, this));
  zoomRow->addWidget(m_pZoom);
  // activated comes only from a choice by the user, so setCurrentIndex in OnInitDialog does not
  // run the handler.
  connect(m_pZoom, &QComboBox::activated, this, [this] { OnSelChangeZoom(); });

  // Page-end marks.
  auto* marks = new QWidget(this);
  auto* kl = new QGridLayout(marks);
  kl->setContentsMargins(0, 0, 0, 0);
  m_pRowList = new QListWidget(marks);
  m_pColList = new QListWidget(marks);
  kl->addWidget(KvFieldLabel(QStringLiteral("行分页(&V)"), m_pRowList, marks), 0, 0);
  kl->addWidget(KvFieldLabel(QStringLiteral("栏分页(&H)"), m_pColList, marks), 0, 1);
  KvSetCtrlId(m_pRowList, IDC_ROW_MARKS);
  KvSetCtrlId(m_pColList, IDC_COL_MARKS);
  for (QListWidget* l : {m_pRowList, m_pColList}) {
    l->setSelectionMode(QAbstractItemView::MultiSelection);
    l->setMaximumWidth(90);
    // The filter tells OnVKeyToItem which list has the focus and shows it the keys before the list
    // acts on them.
    l->installEventFilter(this);
  }
  kl->addWidget(m_pRowList, 1, 0);
  kl->addWidget(m_pColList, 1, 1);

  // Orientation, order.
  auto* orient = new QGroupBox(QStringLiteral("打印方向"), this);
  KvSetCtrlId(orient, 1059);
  auto* ol = new QVBoxLayout(orient);
  ol->addWidget(m_pPortrait = Radio(QStringLiteral("纵向(正常)"), IDC_PORTRAIT, orient));
  ol->addWidget(m_pLandscape = Radio(QStringLiteral("横向"), IDC_LANDSCAPE, orient));
  auto* order = new QGroupBox(QStringLiteral("打印顺序"), this);
  KvSetCtrlId(order, 1060);
  auto* orl = new QGridLayout(order);
  orl->addWidget(m_pRowsFirst = Radio(QStringLiteral("先行后栏"), IDC_ROWS_FIRST, order), 0, 0);
  orl->addWidget(m_pColsFirst = Radio(QStringLiteral("先栏后行"), IDC_COLS_FIRST, order), 1, 0);
  m_pOrder = new QLabel(order);
  m_pOrder->setFixedSize(71, 47);
  orl->addWidget(m_pOrder, 0, 1, 2, 1);
  connect(m_pRowsFirst, &QRadioButton::clicked, this, [this] { OnRowsFirst(); });
  connect(m_pColsFirst, &QRadioButton::clicked, this, [this] { OnColumnsFirst(); });

  // Size lines and preview.
  m_pWidthLine = new QLabel(this);
  m_pLengthLine = new QLabel(this);
  KvSetCtrlId(m_pWidthLine, IDC_WIDTH_LINE);
  KvSetCtrlId(m_pLengthLine, IDC_LENGTH_LINE);
  auto* preview = new QGroupBox(QStringLiteral("预览"), this);
  KvSetCtrlId(preview, 1044);
  auto* vl = new QVBoxLayout(preview);
  m_pPreview = new PaperPreviewBox(this);
  KvSetCtrlId(m_pPreview, IDC_PREVIEW_FRAME);
  vl->addWidget(m_pPreview, 0, Qt::AlignCenter);

  auto* ok = CreateButton(IDOK, QStringLiteral("&S.确认"));
  auto* cancel = CreateButton(IDCANCEL, QStringLiteral("&X.取消"));

  auto* left = new QVBoxLayout;
  left->addWidget(paper);
  left->addWidget(unit);
  left->addWidget(margins);
  left->addWidget(fixed);
  left->addLayout(zoomRow);
  left->addWidget(m_pWidthLine);
  left->addWidget(m_pLengthLine);
  auto* right = new QVBoxLayout;
  right->addWidget(preview);
  right->addWidget(orient);
  right->addWidget(order);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  right->addLayout(buttons);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left);
  top->addWidget(marks);
  top->addLayout(right);
}

CKvqrPageSetupDlg::~CKvqrPageSetupDlg() {
  // The child widgets are deleted by the QWidget destructor, after the members of this class are
  // gone. A focus loss or an event during that time would otherwise call into a dialog already
  // half destroyed.
  for (CKvStepEdit* e : std::as_const(m_edits)) {
    e->m_onKillFocus = nullptr;
    e->m_onStep = nullptr;
  }
  for (QListWidget* l : {m_pRowList, m_pColList}) l->removeEventFilter(this);
}

QString CKvqrPageSetupDlg::WidthLine(double cm) const {
  return QString::asprintf("表宽+左右边距=%.1f(厘米)", cm);
}

QString CKvqrPageSetupDlg::LengthLine(double cm) const {
  return QString::asprintf("表长+上下边距=%.1f(厘米)", cm);
}

bool CKvqrPageSetupDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  m_bMm = true;
  m_bWidthFits = m_bLengthFits = true;
  m_nFocusList = -1;
  // Tenths of a millimetre times a percentage: 0.01 makes centimetres and another 0.01 takes the
  // percent off, hence 0.0001. A table of 1500 at 100 % is 15.0 cm, and margins of 200 and 200
  // bring the line to 19.0.
  m_texts[IDC_WIDTH_LINE] = WidthLine(m_nTotalWidth * m_v.zoom * 0.0001 + (m_v.left + m_v.right) * 0.01);
  m_texts[IDC_LENGTH_LINE] = LengthLine(m_nTotalHeight * m_v.zoom * 0.0001 + (m_v.top + m_v.bottom) * 0.01);
  m_texts[IDC_PAPER_WIDTH] = Mm(m_v.paperWidth * 0.1);
  m_texts[IDC_PAPER_LENGTH] = Mm(m_v.paperLength * 0.1);
  m_texts[IDC_TOP] = Mm(m_v.top * 0.1);
  m_texts[IDC_BOTTOM] = Mm(m_v.bottom * 0.1);
  m_texts[IDC_LEFT] = Mm(m_v.left * 0.1);
  m_texts[IDC_RIGHT] = Mm(m_v.right * 0.1);
  m_texts[IDC_HEAD_ROWS] = QString::number(m_v.headRows);
  m_texts[IDC_TAIL_ROWS] = QString::number(m_v.tailRows);
  m_texts[IDC_HEAD_COLS] = QString::number(m_v.headCols);
  m_texts[IDC_TAIL_COLS] = QString::number(m_v.tailCols);

  m_pZoom->clear();
  for (int i = 0; i < kZoomEntries; ++i) m_pZoom->addItem(ZoomText(10 + 5 * i));
  // A zoom no entry stands for reads as 100 %.
  const int zoom = m_v.zoom >= 10 && m_v.zoom <= 404 ? m_v.zoom : 100;
  // The division rounds down to an entry: 12 gives index 0, and 404 still gives 78, the last. From
  // 405 on the index would pass the end, which is why the test above stops at 404.
  m_pZoom->setCurrentIndex((zoom - 10) / 5);

  m_pRowList->clear();
  for (int r = 0; r < m_nRowCount; ++r) m_pRowList->addItem(QString::number(r + 1));
  m_pColList->clear();
  for (int c = 0; c < m_nColCount; ++c) m_pColList->addItem(ColumnIndexToLetters(c));
  // Marks are row indexes from 0. item() gives null for one past the end of the list, so such a
  // mark is not shown, and it is gone after OK, which rebuilds the marks from the selected items.
  for (int r : std::as_const(m_v.rowMarks))
    if (QListWidgetItem* item = m_pRowList->item(r)) item->setSelected(true);
  for (int c : std::as_const(m_v.colMarks))
    if (QListWidgetItem* item = m_pColList->item(c)) item->setSelected(true);

  m_pMm->setChecked(true);
  (m_v.columnsFirst ? m_pColsFirst : m_pRowsFirst)->setChecked(true);
  (m_v.landscape ? m_pLandscape : m_pPortrait)->setChecked(true);
  // Remembers which order picture is up, so that a click on the order already chosen does not draw
  // it again.
  m_bOrderColsFirst = m_v.columnsFirst;
  m_pOrder->setPixmap(OrderPicture(m_v.columnsFirst));
  UpdateData(false);
  return true;
}

void CKvqrPageSetupDlg::DoDataExchange(bool saveAndValidate) {
  for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
    QLineEdit* line = it.value()->GetLineEdit();
    if (!line) continue;
    // Writing only a text that differs spares the caret, selection and undo history of the others,
    // which setText would reset.
    if (saveAndValidate)
      m_texts[it.key()] = line->text();
    else if (line->text() != m_texts.value(it.key()))
      line->setText(m_texts.value(it.key()));
  }
  // The unit, order and orientation buttons: the unit is the handlers'
  // (the texts are in it), order and orientation are read at OK.
  if (!saveAndValidate) {
    m_pWidthLine->setText(m_texts.value(IDC_WIDTH_LINE));
    m_pLengthLine->setText(m_texts.value(IDC_LENGTH_LINE));
    m_pMm->setChecked(m_bMm);
    m_pCm->setChecked(!m_bMm);
  }
}

// ---- Reading and checking ----------------------------------------------------------------

int CKvqrPageSetupDlg::ReadLength(const QString& text, bool millimetres) {
  const double v = TextToDouble(text) * (millimetres ? 10 : 100);
  // Truncated toward zero; a hair added so that 2.01 cm stays 201 units.
  const double t = std::trunc(v + (v >= 0 ? 1e-7 : -1e-7));
  return int(qBound(-2.0e9, t, 2.0e9));
}

QString CKvqrPageSetupDlg::ZoomText(int zoom) {
  // Padded to three places, as in " 10％" and "100％". ZoomOfText looks for this same full-width
  // sign and takes the padding off.
  return QString::asprintf("%3d", zoom) + QStringLiteral("％");
}

int CKvqrPageSetupDlg::ZoomOfText(const QString& text) {
  // Without the sign indexOf gives -1, and left(-1) is the whole text, so a bare number passes
  // through uncut.
  QString number = text.left(text.indexOf(QStringLiteral("％")));
  while (number.startsWith(QLatin1Char(' '))) number.remove(0, 1);
  return TextToInt(number, 0);
}

// With bAll false only the six lengths are renewed, which is what the picture and the fit checks
// need; the rest of m_v keeps its last values. m_bMm must match the unit of the texts at that
// moment, or the lengths come out ten times too large or too small.
void CKvqrPageSetupDlg::ReadControls(bool bAll) {
  UpdateData(true);
  m_v.paperWidth = ReadLength(m_texts.value(IDC_PAPER_WIDTH), m_bMm);
  m_v.paperLength = ReadLength(m_texts.value(IDC_PAPER_LENGTH), m_bMm);
  m_v.top = ReadLength(m_texts.value(IDC_TOP), m_bMm);
  m_v.bottom = ReadLength(m_texts.value(IDC_BOTTOM), m_bMm);
  m_v.left = ReadLength(m_texts.value(IDC_LEFT), m_bMm);
  m_v.right = ReadLength(m_texts.value(IDC_RIGHT), m_bMm);
  if (!bAll) return;
  m_v.headRows = TextToInt(m_texts.value(IDC_HEAD_ROWS), 0);
  m_v.tailRows = TextToInt(m_texts.value(IDC_TAIL_ROWS), 0);
  m_v.headCols = TextToInt(m_texts.value(IDC_HEAD_COLS), 0);
  m_v.tailCols = TextToInt(m_texts.value(IDC_TAIL_COLS), 0);
  m_v.colMarks.clear();
  // Goes through the list from the top, so the marks come out ascending. The letters are turned
  // back into an index from 0.
  for (int i = 0; i < m_pColList->count(); ++i)
    if (m_pColList->item(i)->isSelected()) m_v.colMarks.append(ColumnLettersToIndex(m_pColList->item(i)->text()));
  m_v.rowMarks.clear();
  // Items read from 1 and marks count from 0, hence the - 1: item "5" gives mark 4.
  for (int i = 0; i < m_pRowList->count(); ++i)
    if (m_pRowList->item(i)->isSelected()) m_v.rowMarks.append(TextToInt(m_pRowList->item(i)->text(), 0) - 1);
  m_v.zoom = ZoomOfText(m_pZoom->currentText());
  m_v.columnsFirst = m_pColsFirst->isChecked();
  m_v.landscape = m_pLandscape->isChecked();
}

void CKvqrPageSetupDlg::CheckSizes(bool bStrict) {
  ReadControls(false);
  const qint64 lr = qint64(m_v.left) + m_v.right, tb = qint64(m_v.top) + m_v.bottom;
  // Strict asks whether there is still room, for an arrow about to take some; otherwise an exact
  // fit passes. Paper 2100 wide with margins 1050 and 1050 fits, but not strictly.
  m_bWidthFits = bStrict ? m_v.paperWidth > lr : m_v.paperWidth >= lr;
  m_bLengthFits = bStrict ? m_v.paperLength > tb : m_v.paperLength >= tb;
}

bool CKvqrPageSetupDlg::CheckBreaksApart(const QList<int>& marks) {
  // Compares each pair, so the marks may come in any order: 3 and 5 pass, 4 and 3 do not.
  for (int i = 0; i < marks.size(); ++i)
    for (int j = i + 1; j < marks.size(); ++j)
      if (qAbs(marks[i] - marks[j]) == 1) return false;
  return true;
}

bool CKvqrPageSetupDlg::CheckHeadUnmarked(const QList<int>& marks, int headCount) {
  // Marks count from 0, so two fixed rows cover marks 0 and 1, and 2 is the first one allowed.
  for (int m : marks)
    if (m < headCount) return false;
  return true;
}

bool CKvqrPageSetupDlg::CheckTailUnmarked(const QList<int>& marks, int count, int tailCount) {
  // With no fixed tail nothing is refused. Otherwise, of 10 rows with a tail of 2, marks 8 and 9
  // fail and 7 passes.
  if (tailCount == 0) return true;
  for (int m : marks)
    if (m >= count - tailCount) return false;
  return true;
}

QString CKvqrPageSetupDlg::CheckValues(const KvqrPageSetupValues& v, int rows, int cols, int* pFocusId) {
  // Nothing longer than a report may hold (what a report file or the data
  // file brings back is checked against the same limit).
  const auto paper = [](int v) { return v > 0 && v <= CKvqrData::kMaxLength; };
  const auto margin = [](int v) { return v >= 0 && v <= CKvqrData::kMaxLength; };
  // The first failing row gives the message, so single values stand before the sums that use them.
  // The whole table is worked out before the loop, with no entry protected by an earlier one: the
  // sums must hold even for lengths already found too large, hence qint64.
  const struct {
    bool pass;
    const char* message;
    int focus;
  } checks[] = {
      {paper(v.paperWidth), "纸张宽度不合理！", IDC_PAPER_WIDTH},
      {paper(v.paperLength), "纸张长度不合理！", IDC_PAPER_LENGTH},
      {margin(v.top), "页面上边距不合理！", IDC_TOP},
      {margin(v.bottom), "页面下边距不合理！", IDC_BOTTOM},
      {margin(v.left), "页面左边距不合理！", IDC_LEFT},
      {margin(v.right), "页面右边距不合理！", IDC_RIGHT},
      {v.paperWidth >= qint64(v.left) + v.right, "纸张宽、页面左边距、右边距三个数字互相矛盾！", IDC_PAPER_WIDTH},
      {v.paperLength >= qint64(v.top) + v.bottom, "纸张长、页面上边距、下边距三个数字互相矛盾！", IDC_PAPER_LENGTH},
      {v.headRows >= 0 && v.headRows <= rows, "上边固定行数不合理！", IDC_HEAD_ROWS},
      {v.tailRows >= 0 && v.tailRows <= rows, "下边固定行数不合理！", IDC_TAIL_ROWS},
      {qint64(v.headRows) + v.tailRows <= rows, "上边固定行数、下边固定行数、总行数三个数字互相矛盾！", IDC_HEAD_ROWS},
      {v.headCols >= 0 && v.headCols <= cols, "左边固定栏数不合理！", IDC_HEAD_COLS},
      {v.tailCols >= 0 && v.tailCols <= cols, "右边固定栏数不合理！", IDC_TAIL_COLS},
      {qint64(v.headCols) + v.tailCols <= cols, "左边固定栏数、右边固定栏数、总栏数三个数字互相矛盾！", IDC_HEAD_COLS},
      {CheckBreaksApart(v.rowMarks), "行分页线不能连续！", IDC_ROW_MARKS},
      {CheckBreaksApart(v.colMarks), "栏分页线不能连续！", IDC_COL_MARKS},
      {CheckHeadUnmarked(v.rowMarks, v.headRows), "上边固定参照行不能选为行分页线！", IDC_ROW_MARKS},
      {CheckTailUnmarked(v.rowMarks, rows, v.tailRows), "下边固定参照行不能选为行分页线！", IDC_ROW_MARKS},
      {CheckHeadUnmarked(v.colMarks, v.headCols), "左边固定参照栏不能选为栏分页线！", IDC_COL_MARKS},
      {CheckTailUnmarked(v.colMarks, cols, v.tailCols), "右边固定参照栏不能选为栏分页线！", IDC_COL_MARKS},
  };
  for (const auto& c : checks) {
    if (c.pass) continue;
    if (pFocusId) *pFocusId = c.focus;
    return QString::fromUtf8(c.message);
  }
  // An empty text with focus id 0 means that all checks passed.
  if (pFocusId) *pFocusId = 0;
  return QString();
}

bool CKvqrPageSetupDlg::CheckAndApply() {
  // m_v takes the new values even when the check then refuses them. The texts stay as typed, and
  // the next OK reads everything again.
  ReadControls(true);
  int focus = 0;
  const QString message = CheckValues(m_v, m_nRowCount, m_nColCount, &focus);
  if (message.isEmpty()) return true;
  KvMessageBox(message, QStringLiteral("晴川宇软件"), KVMB_ICONWARNING, this);
  if (QWidget* w = GetDlgItem(focus)) w->setFocus();
  return false;
}

// ---- Handlers ------------------------------------------------------------------------------

void CKvqrPageSetupDlg::OnDeltaPosMargin(int spinId, bool up) {
  // Refreshes m_texts and m_v before the step, and strictly, as a margin may grow only while some
  // room is left.
  CheckSizes(true);
  // The four margin edits must have ids in the same order as their spin buttons.
  const int id = IDC_TOP + (spinId - IDC_SPIN_TOP);
  const double v = TextToDouble(m_texts.value(id));
  const bool vertical = id == IDC_TOP || id == IDC_BOTTOM;
  const bool fits = vertical ? m_bLengthFits : m_bWidthFits;
  if (up ? (v >= 9999 || !fits) : !(v > 0)) {
    KvBeep();
    return;
  }
  const double nv = up ? v + 0.1 : v - 0.1;
  m_texts[id] = Mm(nv);
  // The stepped value comes from its new text, since m_v still holds the one before the step; the
  // opposite margin is taken from m_v. In millimetres 20 stepped to 20.1 adds 2.01 cm to the line.
  const double cm = m_bMm ? nv * 0.1 : nv;
  if (vertical) {
    const int other = id == IDC_TOP ? m_v.bottom : m_v.top;
    m_texts[IDC_LENGTH_LINE] = LengthLine(cm + m_nTotalHeight * m_v.zoom * 0.0001 + other * 0.01);
  } else {
    const int other = id == IDC_LEFT ? m_v.right : m_v.left;
    m_texts[IDC_WIDTH_LINE] = WidthLine(cm + m_nTotalWidth * m_v.zoom * 0.0001 + other * 0.01);
  }
  // The edits must have the new text before the repaint: DrawPreview reads them again, which would
  // also overwrite a text that stood only in m_texts.
  UpdateData(false);
  RedrawPreview();
}

void CKvqrPageSetupDlg::OnDeltaPosPaper(int spinId, bool up) {
  CheckSizes(true);
  const int id = spinId == IDC_SPIN_PAPER_WIDTH ? IDC_PAPER_WIDTH : IDC_PAPER_LENGTH;
  const double v = TextToDouble(m_texts.value(id));
  const bool fits = id == IDC_PAPER_WIDTH ? m_bWidthFits : m_bLengthFits;
  // Growing the paper cannot break the fit, so only the upper limit counts; shrinking needs room
  // left beside the margins. The size lines stay as they are, being table plus margins without the
  // paper.
  if (up ? v >= 9999 : !(v > 0 && fits)) {
    KvBeep();
    return;
  }
  m_texts[id] = Mm(up ? v + 0.1 : v - 0.1);
  UpdateData(false);
  RedrawPreview();
}

void CKvqrPageSetupDlg::OnDeltaPosFixed(int spinId, bool up) {
  // Works on the texts, because the counts in m_v are renewed only at OK.
  UpdateData(true);
  // For each count, the one at the opposite edge, in the order of kCountIds.
  static const int partner[] = {IDC_TAIL_ROWS, IDC_HEAD_ROWS, IDC_TAIL_COLS, IDC_HEAD_COLS};
  const int k = spinId - IDC_SPIN_HEAD_ROWS;
  if (k < 0 || k > 3) return;
  const int id = kCountIds[k];
  const int a = TextToInt(m_texts.value(id), 0);
  const int b = TextToInt(m_texts.value(partner[k]), 0);
  const int count = k < 2 ? m_nRowCount : m_nColCount;
  // Both edges together may take all rows or columns, but no more: of 10 rows with a tail of 3,
  // the head stops at 7.
  if (up ? a >= count - b : a < 1) {
    KvBeep();
    return;
  }
  m_texts[id] = QString::number(up ? a + 1 : a - 1);
  UpdateData(false);
}

void CKvqrPageSetupDlg::OnKillFocusVertMargin() {
  CheckSizes(false);
  // A margin that does not fit is left as typed, with the size line and picture unchanged;
  // CheckValues refuses it at OK if it still stands.
  if (!m_bLengthFits) {
    KvBeep();
    return;
  }
  m_texts[IDC_LENGTH_LINE] = LengthLine(m_nTotalHeight * m_v.zoom * 0.0001 + (m_v.top + m_v.bottom) * 0.01);
  UpdateData(false);
  RedrawPreview();
}

void CKvqrPageSetupDlg::OnKillFocusHorzMargin() {
  CheckSizes(false);
  if (!m_bWidthFits) {
    KvBeep();
    return;
  }
  m_texts[IDC_WIDTH_LINE] = WidthLine(m_nTotalWidth * m_v.zoom * 0.0001 + (m_v.left + m_v.right) * 0.01);
  UpdateData(false);
  RedrawPreview();
}

void CKvqrPageSetupDlg::OnKillFocusPaperWidth() {
  CheckSizes(false);
  // The size lines do not contain the paper, so only the picture has to follow.
  if (m_bWidthFits)
    RedrawPreview();
  else
    KvBeep();
}

void CKvqrPageSetupDlg::OnKillFocusPaperLength() {
  CheckSizes(false);
  if (m_bLengthFits)
    RedrawPreview();
  else
    KvBeep();
}

void CKvqrPageSetupDlg::OnMillimetres() {
  // A second click on the active unit must not scale the numbers again.
  if (m_bMm) return;
  // Takes in what was typed before converting: 21 cm becomes 210 mm. m_bMm changes along with the
  // texts and before UpdateData(false), which sets the unit buttons from it. m_v needs no change,
  // as its unit is fixed.
  UpdateData(true);
  for (int id : kLengthIds) m_texts[id] = Mm(TextToDouble(m_texts.value(id)) * 10);
  m_bMm = true;
  UpdateData(false);
}

void CKvqrPageSetupDlg::OnCentimetres() {
  if (!m_bMm) return;
  UpdateData(true);
  for (int id : kLengthIds) m_texts[id] = Mm(TextToDouble(m_texts.value(id)) * 0.1);
  m_bMm = false;
  UpdateData(false);
}

void CKvqrPageSetupDlg::OnRowsFirst() {
  m_pRowsFirst->setChecked(true);
  if (!m_bOrderColsFirst) return;
  m_bOrderColsFirst = false;
  m_pOrder->setPixmap(OrderPicture(false));
}

void CKvqrPageSetupDlg::OnColumnsFirst() {
  m_pColsFirst->setChecked(true);
  if (m_bOrderColsFirst) return;
  m_bOrderColsFirst = true;
  m_pOrder->setPixmap(OrderPicture(true));
}

void CKvqrPageSetupDlg::OnSelChangeZoom() {
  m_v.zoom = ZoomOfText(m_pZoom->currentText());
  // Edits are taken into m_texts first, because UpdateData(false) below writes all of it back and
  // would undo anything typed since.
  UpdateData(true);
  m_texts[IDC_WIDTH_LINE] = WidthLine(m_nTotalWidth * m_v.zoom * 0.0001 + (m_v.left + m_v.right) * 0.01);
  m_texts[IDC_LENGTH_LINE] = LengthLine(m_nTotalHeight * m_v.zoom * 0.0001 + (m_v.top + m_v.bottom) * 0.01);
  UpdateData(false);
  RedrawPreview();
}

void CKvqrPageSetupDlg::OnVKeyToItem(int key, Qt::KeyboardModifiers modifiers) {
  if (!(modifiers & Qt::ControlModifier)) return;
  if (key != Qt::Key_Left && key != Qt::Key_Up && key != Qt::Key_Right && key != Qt::Key_Down) return;
  // 1 is the row list, 2 the column list; -1, before either had the focus, finds none.
  QListWidget* list = m_nFocusList == 1 ? m_pRowList : m_nFocusList == 2 ? m_pColList : nullptr;
  if (!list) return;
  // The filter runs before the list handles the key, so this is the item the caret is about to
  // leave: Ctrl with an arrow flips it, then the caret moves on.
  if (QListWidgetItem* item = list->currentItem()) item->setSelected(!item->isSelected());
}

bool CKvqrPageSetupDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pRowList || watched == m_pColList) {
    if (event->type() == QEvent::FocusIn) m_nFocusList = watched == m_pRowList ? 1 : 2;
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      OnVKeyToItem(key->key(), key->modifiers());
      // The list moves its caret itself.
    }
  }
  return CKvDlg::eventFilter(watched, event);
}

// ---- Pictures ------------------------------------------------------------------------------

void CKvqrPageSetupDlg::RedrawPreview() {
  // update() only queues a repaint. The picture is drawn later, from the texts that stand in the
  // edits by then.
  if (m_pPreview) m_pPreview->update();
}

namespace {

// A line of a width from (x1, y1) to (x2, y2), both moved by half the width;
// the end point itself is not painted.
void PreviewLine(QPainter& p, int x1, int y1, int x2, int y2, int w) {
  // Whole-number halves: a width of 1 moves nothing, a width of 3 moves by one pixel.
  x1 -= w / 2, y1 -= w / 2, x2 -= w / 2, y2 -= w / 2;
  // Only level and upright lines are meant; a slanted one would be painted as an upright bar at
  // x1.
  if (y1 == y2)
    p.fillRect(QRect(qMin(x1, x2), y1, qAbs(x2 - x1), w), Qt::black);
  else
    p.fillRect(QRect(x1, qMin(y1, y2), w, qAbs(y2 - y1)), Qt::black);
}

}  // namespace

void CKvqrPageSetupDlg::DrawPreview(QPainter& p, const QRect& frame) {
  ReadControls(false);
  const int pw = m_v.paperWidth, pl = m_v.paperLength;
  // This also keeps the scale below from dividing by zero; one side at 0 is harmless, since the
  // longer one divides.
  if (pw == 0 && pl == 0) return;
  p.fillRect(frame.adjusted(-2, -2, 2, 2), palette().color(QPalette::Mid));
  const QRect work = frame.adjusted(2, 2, -2, -2);
  const int wl = work.left(), wt = work.top(), wr = work.left() + work.width(), wb = work.top() + work.height();
  // One scale for both directions, by the longer side, keeps the proportions. In a 150 by 150
  // frame the work area is 146, so paper of 2100 by 2970 fills the height and takes 104 pixels of
  // the width. The work area is expected to be square, as only its width is used.
  const double s = double(work.width()) / qMax(qAbs(pw), qAbs(pl));
  const int cx = (wl + wr) / 2, cy = (wt + wb) / 2;
  auto clampX = [](int v, int lo, int hi) { return qBound(lo, v, hi); };
  // R and B lie one past the last pixel of the paper, hence the + 1 here and the - 1 in the white
  // fill.
  const int L = clampX(int(cx - s * pw / 2), wl, wr), R = clampX(int(cx + s * pw / 2) + 1, wl, wr);
  const int T = clampX(int(cy - s * pl / 2), wt, wb), B = clampX(int(cy + s * pl / 2) + 1, wt, wb);
  // Margins are measured from the centre and held inside the paper, so one wider than the paper
  // stops at its edge. In the example above a left margin of 200 puts xl at 33, ten pixels in from
  // L at 23.
  const int xl = clampX(int(cx - s * (pw / 2.0 - m_v.left)), L, R);
  const int xr = clampX(int(cx + s * (pw / 2.0 - m_v.right)) + 1, L, R);
  const int yt = clampX(int(cy - s * (pl / 2.0 - m_v.top)), T, B);
  const int yb = clampX(int(cy + s * (pl / 2.0 - m_v.bottom)) + 1, T, B);
  // A QRect made from two points includes both, so the black area is one pixel larger on each side
  // and is left as a border around the white.
  p.fillRect(QRect(QPoint(L - 1, T - 1), QPoint(R, B)), Qt::black);
  p.fillRect(QRect(QPoint(L, T), QPoint(R - 1, B - 1)), Qt::white);
  PreviewLine(p, xl, yt, xl, yb, 1);
  PreviewLine(p, xl, yt, xr, yt, 1);
  // Lines every ten pixels suggest a table; they do not follow the report's row heights.
  for (int k = 10; k < yb - yt; k += 10) PreviewLine(p, xl, yt + k, xr, yt + k, 1);
  PreviewLine(p, xr, yt, xr, yb, 1);
  PreviewLine(p, xl, yb, xr, yb, 1);
  // Two bars three pixels thick, right of and below the paper and starting a little past its
  // corners, make a shadow.
  PreviewLine(p, R + 2, T + 6, R + 2, B + 2, 3);
  PreviewLine(p, L + 6, B + 2, R, B + 2, 3);
}

QPixmap CKvqrPageSetupDlg::OrderPicture(bool columnsFirst) {
  // Four pages, two by two, and a path through them: down the columns
  // for "先栏后行", across the rows for "先行后栏" (the pages themselves
  // come out the other way round).
  QPixmap pm(71, 47);
  // A new QPixmap holds undefined pixels until it is filled.
  pm.fill(Qt::white);
  QPainter p(&pm);
  const QRect pages[4] = {QRect(4, 3, 26, 18), QRect(40, 3, 26, 18), QRect(4, 26, 26, 18), QRect(40, 26, 26, 18)};
  p.setPen(Qt::black);
  for (const QRect& r : pages) p.drawRect(r);
  p.setPen(QPen(Qt::blue, 2));
  const QPoint c[4] = {pages[0].center(), pages[1].center(), pages[2].center(), pages[3].center()};
  // Pages count from 0 across and then down. Columns first gives 0, 2, 1, 3, with a slanted line
  // back up in the middle; rows first gives 0, 1, 2, 3.
  const int order[4] = {0, columnsFirst ? 2 : 1, columnsFirst ? 1 : 2, 3};
  for (int i = 0; i + 1 < 4; ++i) p.drawLine(c[order[i]], c[order[i + 1]]);
  const QPoint end = c[3];
  const QPoint from = c[order[2]];
  const QPoint dir = end - from;
  // Pages 1 and 3 share a column, 2 and 3 a row, so the last stretch is exactly upright or level.
  // Two shapes of arrow head are therefore enough, pointing down or to the right.
  const bool horizontal = dir.y() == 0;
  const QPoint a = horizontal ? QPoint(-5, -4) : QPoint(-4, -5);
  const QPoint b = horizontal ? QPoint(-5, 4) : QPoint(4, -5);
  p.drawLine(end, end + a);
  p.drawLine(end, end + b);
  return pm;
}

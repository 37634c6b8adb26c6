/*
 * Edits the line styles, line colours and background of a cell selection. The constructor spreads
 * the incoming BorderSet over members indexed by line type, the button and picker handlers change
 * those members, and GetResult gathers them into a new BorderSet. The type buttons choose which
 * type the style buttons and the line swatch show and change, held in m_nType. KvqrEditBorders
 * runs the whole exchange and writes to the caller's set on OK alone.
 */
#include "report/view/kvqrborderdlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "report/view/kvqrpaintbox.h"
#include "ui/kvfontdlg.h"

std::function<int(CKvqrBorderDlg&)> CKvqrBorderDlg::s_runHook;

namespace {

// The selection's edges come left, top, right, bottom; the dialog's types
// top, bottom, left, right.
constexpr int kEdgeOfType[4] = {1, 3, 0, 2};
// The inverse of kEdgeOfType: type kBottom is edge 3, and edge 3 is kBottom. The two tables must
// change together, or the dialog would write an edge's settings back to another edge.
constexpr int kTypeOfEdge[4] = {CKvqrBorderDlg::kLeft, CKvqrBorderDlg::kTop, CKvqrBorderDlg::kRight,
                                CKvqrBorderDlg::kBottom};

// A mixed style, or one outside 0 to 3, becomes kKeep: style 2 gives choice 2 when uniform, but 4
// when the cells differ.
int ChoiceOfStyle(int nStyle, bool bUniform) {
  return bUniform && nStyle >= 0 && nStyle <= 3 ? nStyle : CKvqrBorderDlg::kKeep;
}

}  // namespace

// The members are filled before any control exists, and each line type gets exactly one marked
// style. GetStyle and OnStyle rely on that single mark per type.
CKvqrBorderDlg::CKvqrBorderDlg(const CKvqrDoc::BorderSet& sel, QWidget* parent) : CKvDlg(IDD_QR_BORDERS, parent) {
  setWindowTitle(QStringLiteral("表线设置"));
  for (int t = 0; t < 4; ++t) {
    const int e = kEdgeOfType[t];
    m_abStyleChoice[ChoiceOfStyle(sel.edgeStyle[e], sel.edgeStyleSet[e])][t] = true;
    m_aclrLine[t] = sel.edgeColor[e];
    m_abLineColorSet[t] = sel.edgeColorSet[e];
  }
  // The grid has no place among the four edges and comes from the set's inner fields.
  m_abStyleChoice[ChoiceOfStyle(sel.innerStyle, sel.innerStyleSet)][kGrid] = true;
  m_aclrLine[kGrid] = sel.innerColor;
  m_abLineColorSet[kGrid] = sel.innerColorSet;
  m_clrBack = sel.back;
  m_bBackColorSet = sel.backSet;

  static const char* const kTypeTexts[kTypes] = {"外框上边", "外框下边", "外框左边", "外框右边", "网格线"};
  auto* types = new QGroupBox(QStringLiteral("类型"), this);
  auto* typeLayout = new QVBoxLayout(types);
  // Shown top to bottom as the grid first, then the four edges.
  for (int t : {kGrid, kTop, kBottom, kLeft, kRight}) {
    auto* b = new QPushButton(QString::fromUtf8(kTypeTexts[t]), types);
    b->setCheckable(true);
    // RefreshControls sets the checked states from m_abTypeChoice, so Qt must not keep a group of
    // its own beside it.
    b->setAutoExclusive(false);
    KvSetCtrlId(b, kTypeIds[t]);
    connect(b, &QPushButton::clicked, this, [this, t] { OnType(t); });
    typeLayout->addWidget(b);
    m_apType[t] = b;
  }

  static const char* const kStyleTexts[kChoices] = {"无  线", "细实线", "粗实线", "虚  线", "保持原状"};
  auto* styles = new QGroupBox(QStringLiteral("线型"), this);
  auto* styleLayout = new QVBoxLayout(styles);
  for (int i = 0; i < kChoices; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(kStyleTexts[i]), styles);
    b->setAutoExclusive(false);
    KvSetCtrlId(b, kStyleIds[i]);
    connect(b, &QRadioButton::clicked, this, [this, i] { OnStyle(i); });
    styleLayout->addWidget(b);
    m_apStyle[i] = b;
  }

  // The painter looks up m_nType when it runs, so after a change of type an update() is enough to
  // show the other type's colour.
  m_pLineSwatch = new CKvqrPaintBox(this, [this](QPainter& p, const QRect& r) {
    PaintSwatch(p, r, m_aclrLine[m_nType], m_abLineColorSet[m_nType]);
  });
  KvSetCtrlId(m_pLineSwatch, kLineSwatchId);
  m_pLineSwatch->setFixedSize(90, 24);
  m_pBackSwatch = new CKvqrPaintBox(this, [this](QPainter& p, const QRect& r) {
    PaintSwatch(p, r, m_clrBack, m_bBackColorSet);
  });
  KvSetCtrlId(m_pBackSwatch, kBackSwatchId);
  m_pBackSwatch->setFixedSize(90, 24);
  auto colorButton = [this](int id) {
    auto* b = new QToolButton(this);
    b->setArrowType(Qt::DownArrow);
    KvSetCtrlId(b, id);
    return b;
  };
  QToolButton* lineButton = colorButton(kLineColorId);
  QToolButton* backButton = colorButton(kBackColorId);
  connect(lineButton, &QToolButton::clicked, this, [this] { OnLineColor(); });
  connect(backButton, &QToolButton::clicked, this, [this] { OnBackColor(); });
  auto* colors = new QGridLayout;
  auto* lineLabel = new QLabel(QStringLiteral("线色(&C)"), this);
  // A label has no action of its own; its & key is passed on to the buddy button.
  lineLabel->setBuddy(lineButton);
  auto* backLabel = new QLabel(QStringLiteral("背景色(&B)"), this);
  backLabel->setBuddy(backButton);
  colors->addWidget(lineLabel, 0, 0);
  colors->addWidget(m_pLineSwatch, 0, 1);
  colors->addWidget(lineButton, 0, 2);
  colors->addWidget(backLabel, 1, 0);
  colors->addWidget(m_pBackSwatch, 1, 1);
  colors->addWidget(backButton, 1, 2);

  auto* previewBox = new QGroupBox(QStringLiteral("预览"), this);
  m_pPreview = new CKvqrPaintBox(previewBox, [this](QPainter& p, const QRect& r) { DrawPreview(p, r); });
  KvSetCtrlId(m_pPreview, kPreviewId);
  m_pPreview->setMinimumSize(160, 110);
  (new QVBoxLayout(previewBox))->addWidget(m_pPreview);

  auto* right = new QVBoxLayout;
  right->addWidget(styles);
  right->addLayout(colors);
  auto* top = new QHBoxLayout;
  top->addWidget(types);
  top->addLayout(right);
  top->addWidget(previewBox, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("确认")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // Needs all type and style buttons in place. It also gives the buttons their marks when
  // KvqrEditBorders hands the dialog to the hook instead of calling DoModal.
  RefreshControls();
}

bool CKvqrBorderDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  RefreshControls();
  RedrawSwatches();
  return true;
}

// Makes the buttons match the members. The style buttons show one column of m_abStyleChoice, that
// of m_nType, so this must follow any change of the current type.
void CKvqrBorderDlg::RefreshControls() {
  for (int t = 0; t < kTypes; ++t) m_apType[t]->setChecked(m_abTypeChoice[t]);
  for (int i = 0; i < kChoices; ++i) m_apStyle[i]->setChecked(m_abStyleChoice[i][m_nType]);
}

void CKvqrBorderDlg::RedrawSwatches() {
  m_pLineSwatch->update();
  m_pBackSwatch->update();
  m_pPreview->update();
}

// Changes what is shown and edited next, not what GetResult returns. An index outside the types is
// ignored.
void CKvqrBorderDlg::OnType(int nType) {
  if (nType < 0 || nType >= kTypes) return;
  m_nType = nType;
  for (int t = 0; t < kTypes; ++t) m_abTypeChoice[t] = t == nType;
  RefreshControls();
  RedrawSwatches();
}

void CKvqrBorderDlg::OnStyle(int nChoice) {
  if (nChoice < 0 || nChoice >= kChoices) return;
  // Clearing the other styles of the type keeps its single mark. Choosing the style already marked
  // changes nothing and needs no new preview.
  if (!m_abStyleChoice[nChoice][m_nType]) {
    for (int i = 0; i < kChoices; ++i) m_abStyleChoice[i][m_nType] = i == nChoice;
    m_pPreview->update();
  }
  // Runs in both cases, because a click on a marked non-exclusive button has just unchecked it.
  RefreshControls();
}

void CKvqrBorderDlg::OnLineColor() {
  // A colour that is not uniform is replaced before the picker opens, so the picker does not start
  // from a value that holds for part of the cells. The flag stays false, so cancelling still
  // leaves the colour unapplied.
  if (!m_abLineColorSet[m_nType]) m_aclrLine[m_nType] = KV_NO_COLOR;
  // The swatch's lower left corner in screen coordinates, which the picker takes as its position.
  const QPoint at = m_pLineSwatch->mapToGlobal(QPoint(0, m_pLineSwatch->height()));
  CKvColorPickerDlg picker(m_aclrLine[m_nType], at.x(), at.y(), m_pLineSwatch->height(), nullptr);
  const int result = picker.DoModal();
  ApplyLinePicker(result, picker.m_bChosen, picker.m_clrChosen);
}

void CKvqrBorderDlg::OnBackColor() {
  // As for the line colour: a mixed background opens the picker with no colour.
  if (!m_bBackColorSet) m_clrBack = KV_NO_COLOR;
  const QPoint at = m_pBackSwatch->mapToGlobal(QPoint(0, m_pBackSwatch->height()));
  CKvColorPickerDlg picker(m_clrBack, at.x(), at.y(), m_pBackSwatch->height(), nullptr);
  const int result = picker.DoModal();
  ApplyBackPicker(result, picker.m_bChosen, picker.m_clrChosen);
}

// Kept apart from the picker so that an answer can be given without opening it. Any result but
// IDOK leaves colour and flag alone.
void CKvqrBorderDlg::ApplyLinePicker(int result, bool bChosen, KvColorRef clr) {
  if (result != IDOK) return;
  // Without a chosen colour the flag falls and the stored value stays; GetResult then hands that
  // value out marked as not applied.
  m_abLineColorSet[m_nType] = bChosen;
  if (bChosen) m_aclrLine[m_nType] = clr;
  RedrawSwatches();
}

void CKvqrBorderDlg::ApplyBackPicker(int result, bool bChosen, KvColorRef clr) {
  if (result != IDOK) return;
  m_bBackColorSet = bChosen;
  if (bChosen) m_clrBack = clr;
  RedrawSwatches();
}

int CKvqrBorderDlg::GetStyle(int nType) const {
  // Stops before kKeep, so a type marked to stay as it is finds no match and gives -1.
  for (int i = 0; i < 4; ++i)
    if (m_abStyleChoice[i][nType]) return i;
  return -1;
}

// Runs over edges, not types, and turns each edge into its type through kTypeOfEdge. Values are
// filled in even when not applied (a kept style is -1), so the receiver must test the Set flag
// before using one.
CKvqrDoc::BorderSet CKvqrBorderDlg::GetResult() const {
  CKvqrDoc::BorderSet r;
  for (int e = 0; e < 4; ++e) {
    const int t = kTypeOfEdge[e];
    r.edgeStyle[e] = GetStyle(t);
    r.edgeStyleSet[e] = r.edgeStyle[e] >= 0;
    r.edgeColor[e] = m_aclrLine[t];
    r.edgeColorSet[e] = m_abLineColorSet[t];
  }
  r.innerStyle = GetStyle(kGrid);
  r.innerStyleSet = r.innerStyle >= 0;
  r.innerColor = m_aclrLine[kGrid];
  r.innerColorSet = m_abLineColorSet[kGrid];
  r.back = m_clrBack;
  r.backSet = m_bBackColorSet;
  return r;
}

void CKvqrBorderDlg::PaintSwatch(QPainter& painter, const QRect& rect, KvColorRef clr, bool bSet) {
  const QRect inner = rect.adjusted(2, 2, -2, -2);
  if (bSet) {
    painter.fillRect(inner, KvColorOf(clr));
    return;
  }
  painter.fillRect(inner, Qt::white);
  painter.setPen(Qt::black);
  painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("保持原状"));
}

KvColorRef CKvqrBorderDlg::PreviewColor(int nType) const {
  // KV_NO_COLOR marks the absence of a colour and cannot be painted, so light grey stands in for
  // it.
  return m_aclrLine[nType] == KV_NO_COLOR ? KvColorRef(0xC0C0C0) : m_aclrLine[nType];
}

void CKvqrBorderDlg::DrawPreview(QPainter& painter, const QRect& frame) const {
  QRect r = frame.adjusted(2, 2, -2, -2);
  painter.fillRect(r, palette().color(QPalette::Base));
  r.adjust(20, 10, -20, -10);
  painter.fillRect(r, palette().color(QPalette::Window));
  r.adjust(4, 4, -4, -4);
  // For a frame of 160 by 110 pixels at 0,0 the insets leave 26 to 133 across and 16 to 93 down,
  // so the grid lines cross at 79, 54.
  const int midX = (r.left() + r.right()) / 2, midY = (r.top() + r.bottom()) / 2;
  auto line = [&](QPoint a, QPoint b, int t) { DrawPreviewLine(painter, a, b, GetStyle(t), PreviewColor(t)); };
  // The grid is drawn first so that the outer edges cover the ends of its lines.
  line({midX, r.top()}, {midX, r.bottom()}, kGrid);
  line({r.left(), midY}, {r.right(), midY}, kGrid);
  line(r.topLeft(), r.bottomLeft(), kLeft);
  line(r.topLeft(), r.topRight(), kTop);
  line(r.topRight(), r.bottomRight(), kRight);
  line(r.bottomLeft(), r.bottomRight(), kBottom);
}

void CKvqrBorderDlg::DrawPreviewLine(QPainter& painter, QPoint from, QPoint to, int nStyle, KvColorRef clr) {
  // Style 0 draws nothing. A kept style arrives as -1 and goes on, drawn as a thin solid line, so
  // that the type remains visible in the preview.
  if (nStyle == 0) return;
  const int width = nStyle == 2 ? 3 : 1;
  QPen pen(KvColorOf(clr), width, nStyle == 3 ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap);
  painter.setPen(pen);
  // Integer halves: a thick line of width 3 moves one pixel up and left, lines of width 1 do not
  // move.
  const QPoint shift(width / 2, width / 2);
  painter.drawLine(from - shift, to - shift);
}

bool KvqrEditBorders(CKvqrDoc::BorderSet* pSet, QWidget* parent) {
  CKvqrBorderDlg dlg(*pSet, parent);
  // With a hook set, the dialog is answered without a modal loop; its return value is treated just
  // like that of DoModal.
  const int result = CKvqrBorderDlg::s_runHook ? CKvqrBorderDlg::s_runHook(dlg) : dlg.DoModal();
  if (result != IDOK) return false;
  *pSet = dlg.GetResult();
  return true;
}

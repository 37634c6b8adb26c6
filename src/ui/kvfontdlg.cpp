/*
 * Edits the font of a selection whose parts may differ, with a popup of colour swatches. An
 * attribute that differs within the selection arrives as an escape code in strMixed and starts as
 * "keep as is". The controls write into members (effect states, colour, flags for a face or size
 * picked by the user), and the preview is drawn from these and the two combo boxes. CheckAndApply
 * takes over the picked face and size, so it has to run before GetResult, which changes just the
 * decided attributes and lists their codes.
 */
#include "ui/kvfontdlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "ui/kvfonts.h"
#include "util/kvnumtext.h"

// Red sits in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255.
QColor KvColorOf(KvColorRef clr) { return QColor(clr & 0xFF, (clr >> 8) & 0xFF, (clr >> 16) & 0xFF); }

// The alpha part of the colour is dropped.
KvColorRef KvColorRefOf(const QColor& colour) { return KvRgb(colour.red(), colour.green(), colour.blue()); }

// An escape character (27) and a letter. Searches look for the pair, so a plain letter in a string
// does not match.
QString KvFormatCode(char letter) { return QString(QChar(27)) + QLatin1Char(letter); }

namespace {

// A box whose face is drawn by a function of the dialog.
class PaintBox : public QWidget {
 public:
  // The function is kept as long as the box, so what it captures has to live that long; the font
  // dialog passes its own this and is the box's parent.
  PaintBox(QWidget* parent, std::function<void(QPainter*, const QRect&)> paint)
      : QWidget(parent), m_paint(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    m_paint(&painter, rect());
  }

 private:
  std::function<void(QPainter*, const QRect&)> m_paint;
};

struct Swatch {
  int r, g, b;
  // UTF-8 bytes, decoded by SwatchLabel.
  const char* label;
};

// Left column top to bottom, then the right column.
const Swatch kSwatchTable[CKvColorPickerDlg::kSwatches] = {
    {0, 0, 0, "黑色"},     {255, 255, 255, "白色"}, {128, 128, 128, "深灰"}, {192, 192, 192, "灰色"},
    {128, 0, 0, "紫色"},   {255, 0, 0, "红色"},     {128, 128, 0, "深黄"},   {255, 255, 0, "黄色"},
    {0, 128, 0, "绿色"},   {0, 255, 0, "鲜绿"},     {0, 128, 128, "青色"},   {0, 255, 255, "蓝绿"},
    {0, 0, 128, "深蓝"},   {0, 0, 255, "蓝色"},     {128, 0, 128, "深红"},   {255, 0, 255, "粉红"},
};

// A rectangle given by its edges, the right and bottom ones outside it.
QRect Edges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

}  // namespace

// ---- CKvColorPickerDlg ----------------------------------------------------------

CKvColorPickerDlg::CKvColorPickerDlg(KvColorRef clrCurrent, int x, int y, int nOwnerHeight, QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint),
      m_clrChosen(clrCurrent),
      m_nX(x),
      m_nY(y),
      m_nOwnerHeight(nOwnerHeight) {
  // Marks the swatch that equals the current colour; a colour outside the table leaves m_nHot at
  // its initial value.
  for (int i = 0; i < kSwatches; ++i) {
    if (SwatchColor(i) == clrCurrent) {
      m_nHot = i;
      break;
    }
  }
  setFixedSize(150, 212);
  // Without tracking, moves arrive only while a button is held, and the highlight would not follow
  // the pointer.
  setMouseTracking(true);
  auto* keep = new QPushButton(QStringLiteral("保持原状"), this);
  KvSetCtrlId(keep, IDC_PICKER_KEEP);
  keep->setGeometry(4, 4, 70, 24);
  auto* cancel = new QPushButton(QStringLiteral("取消选择"), this);
  KvSetCtrlId(cancel, IDCANCEL);
  cancel->setGeometry(76, 4, 70, 24);
  auto* frame = new QFrame(this);
  KvSetCtrlId(frame, IDC_PICKER_FRAME);
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(4, 32, 142, 176);
  // The frame lies over the swatches, which the dialog itself paints; mouse events have to pass
  // through it to the dialog's handlers.
  frame->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(keep, &QPushButton::clicked, this, [this] { OnKeep(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

int CKvColorPickerDlg::DoModal() {
  const int result = exec();
  // Closing the popup by Escape or a click outside ends with Qt's own code; whatever is not IDOK
  // counts as a cancel.
  return result == IDOK ? IDOK : IDCANCEL;
}

// The index must lie in 0 .. kSwatches - 1; it is not checked here.
KvColorRef CKvColorPickerDlg::SwatchColor(int index) {
  const Swatch& s = kSwatchTable[index];
  return KvRgb(s.r, s.g, s.b);
}

QString CKvColorPickerDlg::SwatchLabel(int index) { return QString::fromUtf8(kSwatchTable[index].label); }

// Splits the frame into 8 rows and 4 quarters, swatches in the first and third quarter, labels
// beside them. For the frame (4, 32, 142 x 176) the inner area is (6, 36, 138 x 168), so a row is
// 21 high and a quarter 34 wide. Index 9 is row 1 of the right column: its cell starts at (77, 59)
// and measures 32 x 21, and the final inset leaves (78, 60, 30 x 19).
QRect CKvColorPickerDlg::SwatchRect(const QRect& frame, int index) {
  const QRect inner = frame.adjusted(2, 4, -2, -4);
  const int rowHeight = inner.height() / 8;
  const int w = inner.width() / 4;
  const int row = index % 8;
  const int top = inner.top() + row * rowHeight;
  const int left = inner.left();
  const QRect cell = index < 8 ? Edges(left + 4, top + 2, left + w + 3, top + 2 + rowHeight)
                               : Edges(left + 2 * w + 3, top + 2, left + 3 * w + 1, top + 2 + rowHeight);
  return cell.adjusted(1, 1, -1, -1);
}

QPoint CKvColorPickerDlg::PopupPosition(int x, int y, int nOwnerHeight, int popupHeight, int clientHeight,
                                        int screenHeight) {
  // y is the lower edge of the owner. A popup that would pass the screen's end moves above it,
  // clearing the owner's height and a quarter more: with y 1000, heights 212, owner 24 and screen
  // 1080, y becomes 1000 - 212 - 30 = 758.
  if (y + popupHeight > screenHeight) y = y - clientHeight - int(1.25 * nOwnerHeight);
  return QPoint(x, y);
}

QRect CKvColorPickerDlg::FrameRect() const {
  const QWidget* frame = KvFindCtrl(this, IDC_PICKER_FRAME);
  // In the dialog's coordinates, the same that painting and mouse positions use.
  return frame ? frame->geometry() : QRect();
}

int CKvColorPickerDlg::SwatchAt(const QPoint& pos) const {
  const QRect frame = FrameRect();
  for (int i = 0; i < kSwatches; ++i)
    if (SwatchRect(frame, i).contains(pos)) return i;
  // Labels and the gaps between swatches belong to no swatch.
  return -1;
}

void CKvColorPickerDlg::ChooseSwatch(int index) {
  // Keeps an index such as SwatchAt's -1 away from the table.
  if (index < 0 || index >= kSwatches) return;
  m_clrChosen = SwatchColor(index);
  m_bChosen = true;
  done(IDOK);
}

void CKvColorPickerDlg::OnKeep() {
  // Ends with IDOK just as a choice does; m_bChosen is what tells the two apart for the caller.
  m_bChosen = false;
  done(IDOK);
}

void CKvColorPickerDlg::showEvent(QShowEvent* event) {
  // Placed on the first show only; showing again leaves the popup where it is.
  if (!m_bPlaced) {
    m_bPlaced = true;
    QScreen* screen = QGuiApplication::screenAt(QPoint(m_nX, m_nY));
    if (!screen) screen = QGuiApplication::primaryScreen();
    // bottom() is the last pixel row, so the edge is one further: 1079 gives 1080. Without a
    // screen the huge value keeps the popup from being moved up.
    const int screenHeight = screen ? screen->geometry().bottom() + 1 : 1 << 20;
    move(PopupPosition(m_nX, m_nY, m_nOwnerHeight, frameGeometry().height(), height(), screenHeight));
  }
  QDialog::showEvent(event);
}

void CKvColorPickerDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = FrameRect();
  const QColor inactive = palette().color(QPalette::Inactive, QPalette::Mid);
  // Fills a rectangle 2 pixels larger on each side, then the swatch over it, which leaves a
  // border.
  auto highlight = [&](int i, bool hot) {
    const QRect r = SwatchRect(frame, i);
    painter.fillRect(r.adjusted(-2, -2, 2, 2), hot ? QColor(Qt::black) : inactive);
    painter.fillRect(r, KvColorOf(SwatchColor(i)));
  };
  for (int i = 0; i < kSwatches; ++i) {
    highlight(i, false);
    // The label stands in the quarter beside the swatch.
    const QRect swatch = SwatchRect(frame, i);
    // The same quarter that SwatchRect works with, 34 for a frame 142 wide; the two have to change
    // together.
    const int quarter = frame.adjusted(2, 4, -2, -4).width() / 4;
    const QRect label(swatch.right() + 5, swatch.top(), quarter, swatch.height());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, SwatchLabel(i));
  }
  // Drawn last, so the black border covers the inactive one from the loop.
  if (m_nHot >= 0) highlight(m_nHot, true);
}

void CKvColorPickerDlg::mouseMoveEvent(QMouseEvent* event) {
  const int index = SwatchAt(event->position().toPoint());
  // Off the swatches the last one stays highlighted, and a repaint is asked for only when the
  // swatch changes.
  if (index >= 0 && index != m_nHot) {
    m_nHot = index;
    update();
  }
  QDialog::mouseMoveEvent(event);
}

// The press itself chooses and closes the popup, without waiting for the release.
void CKvColorPickerDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const int index = SwatchAt(event->position().toPoint());
    if (index >= 0) {
      ChooseSwatch(index);
      return;
    }
  }
  QDialog::mousePressEvent(event);
}

// ---- CKvFontDlg -----------------------------------------------------------------

namespace {
// On and off codes of the effects, in tab order.
const char kOnCodes[CKvFontDlg::kEffects] = {'G', 'A', 'C', 'E'};
// Paired by index with the on codes. The order also has to match the tabs and the field list in
// GetResult.
const char kOffCodes[CKvFontDlg::kEffects] = {'H', 'B', 'D', 'F'};
}  // namespace

CKvFontDlg::CKvFontDlg(const KvLogFont& lf, KvColorRef clr, const QString& strMixed, QWidget* parent)
    : CKvDlg(IDD_FONT, parent), m_lf(lf), m_strMixed(strMixed), m_clrGiven(clr), m_clrChosen(clr) {
  setWindowTitle(QStringLiteral("字体"));
  // A mixed colour starts as unset, and the colour box shows the "keep" text in place of a colour.
  m_bColorSet = !strMixed.contains(KvFormatCode('Q'));
  // Bold means a weight of exactly 700; a weight of 600 starts as not bold.
  const bool has[kEffects] = {lf.lfWeight == 700, lf.lfItalic != 0, lf.lfUnderline != 0, lf.lfStrikeOut != 0};
  for (int i = 0; i < kEffects; ++i) {
    // Either code of an effect marks it as mixed, whatever the given font says.
    if (strMixed.contains(KvFormatCode(kOnCodes[i])) || strMixed.contains(KvFormatCode(kOffCodes[i])))
      m_effects[i] = kKeep;
    else
      m_effects[i] = has[i] ? kOn : kOff;
  }

  m_pFace = new QComboBox(this);
  KvSetCtrlId(m_pFace, IDC_FONT_FACE);
  m_pFace->setMinimumWidth(200);
  m_pSize = new QComboBox(this);
  KvSetCtrlId(m_pSize, IDC_FONT_SIZE);
  // Reads the members at paint time, so a changed colour needs no more than an update() of the
  // box.
  m_pColorBox = new PaintBox(this, [this](QPainter* p, const QRect& r) {
    const QRect inner = r.adjusted(2, 2, -2, -2);
    if (m_bColorSet) {
      p->fillRect(inner, KvColorOf(m_clrChosen));
    } else {
      p->fillRect(inner, Qt::white);
      p->setPen(Qt::black);
      p->drawText(inner, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("保持原状"));
    }
  });
  KvSetCtrlId(m_pColorBox, IDC_FONT_COLOR);
  m_pColorBox->setFixedSize(90, 24);
  auto* colorButton = new QToolButton(this);
  KvSetCtrlId(colorButton, IDC_FONT_COLOR_BUTTON);
  colorButton->setArrowType(Qt::DownArrow);

  // The effects come below the colour line; made after it, as Tab reads them.
  m_pTabs = new QTabBar(this);
  KvSetCtrlId(m_pTabs, IDC_FONT_EFFECTS);
  m_pOn = new QRadioButton(QStringLiteral("需要"), this);
  KvSetCtrlId(m_pOn, IDC_FONT_ON);
  m_pOff = new QRadioButton(QStringLiteral("不需要"), this);
  KvSetCtrlId(m_pOff, IDC_FONT_OFF);
  m_pKeep = new QRadioButton(QStringLiteral("保持原状"), this);
  KvSetCtrlId(m_pKeep, IDC_FONT_KEEP);
  // The button ids are the effect states themselves, so a click hands SetEffectState its value
  // directly.
  auto* group = new QButtonGroup(this);
  group->addButton(m_pOn, kOn);
  group->addButton(m_pOff, kOff);
  group->addButton(m_pKeep, kKeep);

  m_pPreview = new PaintBox(this, [this](QPainter* p, const QRect& r) {
    QRect inner = r.adjusted(2, 2, -2, -2);
    p->fillRect(inner, palette().color(QPalette::Base));
    inner.adjust(2, 2, -2, -2);
    p->setClipRect(inner);
    p->setFont(KvCreateFont(PreviewLogFont()));
    p->setPen(PreviewColor());
    p->drawText(inner, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, PreviewText());
  });
  KvSetCtrlId(m_pPreview, IDC_FONT_PREVIEW);
  m_pPreview->setMinimumSize(260, 80);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("字体："), this), 0, 0);
  grid->addWidget(m_pFace, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("大小："), this), 1, 0);
  grid->addWidget(m_pSize, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("颜色："), this), 2, 0);
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(m_pColorBox);
  colorRow->addWidget(colorButton);
  colorRow->addStretch();
  grid->addLayout(colorRow, 2, 1, 1, 2);
  auto* radios = new QHBoxLayout;
  radios->addWidget(m_pOn);
  radios->addWidget(m_pOff);
  radios->addWidget(m_pKeep);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(CreateButton(IDOK, QStringLiteral("确定")));
  buttons->addWidget(CreateButton(IDCANCEL, QStringLiteral("取消")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(m_pTabs);
  layout->addLayout(radios);
  layout->addWidget(m_pPreview);
  layout->addLayout(buttons);

  connect(m_pTabs, &QTabBar::currentChanged, this, [this](int tab) { OnEffectTabChanged(tab); });
  // idClicked comes from the user's clicks and not from setChecked, so showing a tab's state does
  // not write it back.
  connect(group, &QButtonGroup::idClicked, this, [this](int state) { SetEffectState(state); });
  // activated is sent for the user's picks only. The indexes set in OnInitDialog therefore do not
  // count as a chosen face or size, while currentIndexChanged below refreshes the preview for
  // both.
  connect(m_pFace, &QComboBox::activated, this, [this] { OnFaceConfirmed(); });
  connect(m_pSize, &QComboBox::activated, this, [this] { OnSizeConfirmed(); });
  connect(m_pFace, &QComboBox::currentIndexChanged, this, [this] { RedrawPreview(); });
  connect(m_pSize, &QComboBox::currentIndexChanged, this, [this] { RedrawPreview(); });
  connect(colorButton, &QToolButton::clicked, this, [this] { OnChooseColor(); });
}

bool CKvFontDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // Every family the screen offers, once, sorted; the Chinese face names the
  // program stores stand for installed fonts and are offered as well.
  QStringList faces = QFontDatabase::families();
  for (const char* name : {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312"}) faces << QString::fromUtf8(name);
  faces.removeDuplicates();
  faces.sort();
  m_pFace->clear();
  m_pFace->addItems(faces);
  m_pSize->clear();
  for (const char* size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
    m_pSize->addItem(QString::fromLatin1(size));
  // -1 leaves the box blank. findText gives -1 too for a face that is not in the list, so it looks
  // the same as a mixed one.
  m_pFace->setCurrentIndex(m_strMixed.contains(KvFormatCode('O'))
                               ? -1
                               : m_pFace->findText(m_lf.lfFaceName, Qt::MatchExactly | Qt::MatchCaseSensitive));
  // The height is compared as text: 12 selects "12", while 13 has no entry and leaves the box
  // blank.
  m_pSize->setCurrentIndex(m_strMixed.contains(KvFormatCode('P'))
                               ? -1
                               : m_pSize->findText(QString::number(m_lf.lfHeight), Qt::MatchExactly));
  // The dialog may be initialised again; the boxes are cleared above, and the tabs are added just
  // once.
  if (m_pTabs->count() == 0)
    for (const char* tab : {"加粗", "斜体", "下划线", "删除线"}) m_pTabs->addTab(QString::fromUtf8(tab));
  m_pTabs->setCurrentIndex(0);
  // The first tab is current as soon as it is added, so setCurrentIndex(0) may send no signal; the
  // direct call makes sure the radio buttons are set.
  OnEffectTabChanged(0);
  return true;
}

void CKvFontDlg::OnEffectTabChanged(int tab) {
  // A tab bar reports -1 when it has no tab; m_nTab has to stay a valid index into m_effects.
  if (tab < 0 || tab >= kEffects) return;
  m_nTab = tab;
  ShowEffectState();
}

void CKvFontDlg::ShowEffectState() {
  const int state = m_effects[m_nTab];
  // In an exclusive group the checked button ignores setChecked(false); it is the one call with
  // true that clears the others.
  m_pOn->setChecked(state == kOn);
  m_pOff->setChecked(state == kOff);
  m_pKeep->setChecked(state == kKeep);
}

void CKvFontDlg::SetEffectState(int state) {
  // Works as a range check because kOn is the lowest state and kKeep the highest.
  if (state < kOn || state > kKeep) return;
  m_effects[m_nTab] = state;
  ShowEffectState();
  RedrawPreview();
}

void CKvFontDlg::OnFaceConfirmed() { m_bFaceChosen = true; }

void CKvFontDlg::OnSizeConfirmed() { m_bSizeChosen = true; }

void CKvFontDlg::OnChooseColor() {
  // The popup opens right under the colour box; its height goes along so that the popup can jump
  // above it.
  const QPoint bottomLeft = m_pColorBox->mapToGlobal(QPoint(0, m_pColorBox->height()));
  CKvColorPickerDlg picker(m_bColorSet ? m_clrChosen : KV_NO_COLOR, bottomLeft.x(), bottomLeft.y(),
                           m_pColorBox->height(), nullptr);
  const int result = picker.DoModal();
  ApplyPickerResult(result, picker.m_bChosen, picker.m_clrChosen);
}

void CKvFontDlg::ApplyPickerResult(int result, bool bChosen, KvColorRef clrChosen) {
  // A cancel changes nothing. "Keep" clears m_bColorSet but leaves m_bColorChosen from an earlier
  // pick, which is why GetResult tests both.
  if (result != IDOK) return;
  m_bColorSet = bChosen;
  if (bChosen) {
    m_clrChosen = clrChosen;
    m_bColorChosen = true;
  }
  m_pColorBox->update();
  RedrawPreview();
}

KvLogFont CKvFontDlg::PreviewLogFont() const {
  // Starts from the given font, so an attribute that is mixed or left alone previews with the
  // given value.
  KvLogFont lf = m_lf;
  if (m_pFace->currentIndex() >= 0) lf.lfFaceName = m_pFace->currentText();
  int used = 0;
  // A blank size box passes an empty text; no number is read and the given height stands.
  const int size = kvnum::ScanIntInRange(m_pSize->currentIndex() >= 0 ? m_pSize->currentText() : QString(), &used);
  if (used > 0) lf.lfHeight = size;
  if (m_effects[kBold] != kKeep) lf.lfWeight = m_effects[kBold] == kOn ? 700 : 400;
  if (m_effects[kItalic] != kKeep) lf.lfItalic = m_effects[kItalic] == kOn ? 1 : 0;
  if (m_effects[kUnderline] != kKeep) lf.lfUnderline = m_effects[kUnderline] == kOn ? 1 : 0;
  if (m_effects[kStrikeOut] != kKeep) lf.lfStrikeOut = m_effects[kStrikeOut] == kOn ? 1 : 0;
  return lf;
}

QColor CKvFontDlg::PreviewColor() const { return KvColorOf(m_bColorSet ? m_clrChosen : m_clrGiven); }

void CKvFontDlg::RedrawPreview() { m_pPreview->update(); }

bool CKvFontDlg::CheckAndApply() {
  // A face that was merely preselected gives "", which GetResult takes as unchanged; the size
  // follows the same rule.
  m_strFace = m_bFaceChosen && m_pFace->currentIndex() >= 0 ? m_pFace->currentText() : QString();
  m_strSize = m_bSizeChosen && m_pSize->currentIndex() >= 0 ? m_pSize->currentText() : QString();
  return true;
}

// plf and pclr go in holding the present values, and fields without a decision stay untouched. The
// codes run face, size, colour, effects: a picked face with bold on, italic kept, underline and
// strikeout off gives the letters O, G, D, F, each after its escape character.
void CKvFontDlg::GetResult(KvLogFont* plf, KvColorRef* pclr, QString* psCodes) const {
  psCodes->clear();
  if (!m_strFace.isEmpty()) {
    plf->lfFaceName = m_strFace;
    *psCodes += KvFormatCode('O');
  }
  if (!m_strSize.isEmpty()) {
    int used = 0;
    const int size = kvnum::ScanIntInRange(m_strSize, &used);
    if (used > 0) plf->lfHeight = size;
    *psCodes += KvFormatCode('P');
  }
  if (m_bColorChosen && m_bColorSet) {
    *pclr = m_clrChosen;
    *psCodes += KvFormatCode('Q');
  }
  // In the order of the tabs and code tables; the weight takes 700 or 400, the others 1 or 0.
  int* const fields[kEffects] = {&plf->lfWeight, &plf->lfItalic, &plf->lfUnderline, &plf->lfStrikeOut};
  for (int i = 0; i < kEffects; ++i) {
    // Unlike face and size, an effect is reported even when the user did not touch it: a font that
    // is evenly not bold yields the code H.
    if (m_effects[i] == kKeep) continue;
    const bool on = m_effects[i] == kOn;
    *fields[i] = i == kBold ? (on ? 700 : 400) : (on ? 1 : 0);
    *psCodes += KvFormatCode(on ? kOnCodes[i] : kOffCodes[i]);
  }
}

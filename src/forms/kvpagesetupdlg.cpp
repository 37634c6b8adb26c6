/*
 * Shows a print format for editing and writes the answer back into the same object, which it uses
 * through a pointer and never copies. Sizes travel as text: ShowFormat turns the stored tenths of
 * a millimetre into strings, DoDataExchange moves those between the strings and the edits, and
 * CheckAndApply checks them and stores them again as tenths. Fonts, colours and defaults take a
 * shorter way and are in the format as soon as they are chosen, before OK. A landscape page is
 * stored with width and length exchanged, so the two are swapped on the way in and swapped back on
 * the way out.
 */
#include "forms/kvpagesetupdlg.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "framework/kvbeep.h"
#include "framework/kvmessagebox.h"
#include "framework/kvmenus.h"
#include "ui/kvprinterpaper.h"
#include "util/kvnumtext.h"

namespace {

// The picture of the area list's rows.
constexpr int kAreaIcon = 686;

// Ties a value's index to its edit control and label; the constructor and EditId both look it up
// by that index.
struct ValueControl {
  int edit;
  const char* label;
};
// In the order of the values (width, length, line spacing, top, bottom, left, right).
const ValueControl kValueControls[CKvPageSetupDlg::kValues] = {
    {CKvPageSetupDlg::IDC_WIDTH, "宽(&W)"}, {CKvPageSetupDlg::IDC_LENGTH, "长(&L)"},
    {CKvPageSetupDlg::IDC_ROW, "行距(&R)"}, {CKvPageSetupDlg::IDC_TOP, "上(&I)"},
    {CKvPageSetupDlg::IDC_BOTTOM, "下(&M)"}, {CKvPageSetupDlg::IDC_LEFT, "左(&J)"},
    {CKvPageSetupDlg::IDC_RIGHT, "右(&K)"},
};

// The colour is a pointer to member, so one table serves whichever format is being shown.
struct AreaRow {
  const char* name;
  int font;
  quint32 CKvPrintFormat::*color;
};
// The list shows its rows in this order, and EditAreaFont takes the selected row's number as an
// index into this table.
const AreaRow kAreas[CKvPrintFormat::fontCount] = {
    {"标题", CKvPrintFormat::fontTitle, &CKvPrintFormat::TopicColor},
    {"页头", CKvPrintFormat::fontHead, &CKvPrintFormat::HeadColor},
    {"正文", CKvPrintFormat::fontText, &CKvPrintFormat::TextColor},
    {"页脚", CKvPrintFormat::fontTail, &CKvPrintFormat::TailColor},
};

// A millimetre value as the edits show it.
QString MmText(double value) { return QString::asprintf("%.1f", value); }

// A static filled with a colour of the format, 2 pixels inside its edge.
class CColorSwatch : public QWidget {
 public:
  // The swatch keeps the address and reads the colour at paint time, so a changed colour shows
  // after a plain update(). The pointed-to value must outlive the widget.
  CColorSwatch(const quint32* pColor, QWidget* parent) : QWidget(parent), m_pColor(pColor) {
    setFixedSize(40, 18);
  }
  void SetColor(const quint32* pColor) {
    m_pColor = pColor;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect().adjusted(2, 2, -2, -2), KvColorOf(*m_pColor));
  }

 private:
  const quint32* m_pColor;
};

}  // namespace

// ============================================================================
// CKvAreaFontList
// ============================================================================

CKvAreaFontList::CKvAreaFontList(CKvPageSetupDlg* pDlg, QWidget* parent) : CKvListCtrl(parent), m_pDlg(pDlg) {}

// Rebuilds all rows from the format, which also drops the selection; a caller that wants it kept
// must select again, as EditAreaFont does. Without a format the list stays empty. The seven texts
// match the seven columns made in OnInitDialog. The height is shown without its sign, so -12 reads
// as 12.
void CKvAreaFontList::Fill() {
  DeleteAllItems();
  if (!m_pFormat) return;
  const QString yes = QStringLiteral("√"), no = QStringLiteral("×");
  for (const AreaRow& a : kAreas) {
    const KvLogFont& lf = m_pFormat->Fonts[a.font];
    AppendRow({QString::fromUtf8(a.name), lf.lfFaceName, CKvPageSetupDlg::StyleName(lf),
               QString::number(std::abs(lf.lfHeight)), lf.lfStrikeOut == 1 ? yes : no,
               lf.lfUnderline == 1 ? yes : no, CKvPageSetupDlg::ColorName(m_pFormat->*a.color)},
              0);
  }
}

// The rows stand for the fixed areas of a page, so the entries that add, remove or copy rows are
// taken out. IsCommandAllowed refuses the same commands when they come by another way; keep the
// two lists alike.
void CKvAreaFontList::PrepareContextMenu(QMenu* pPopup) {
  KvRemoveMenuEntries(pPopup,
                      {ID_NEW_ITEM, ID_DELETE_ITEM, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL});
}

bool CKvAreaFontList::IsCommandAllowed(int nID) {
  switch (nID) {
    case ID_NEW_ITEM:
    case ID_DELETE_ITEM:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_SELECT_ALL: return false;
    default: return true;
  }
}

void CKvAreaFontList::GetIconIds(QList<int>& ids) { ids << kAreaIcon; }

void CKvAreaFontList::OnOpenItem() { OnModifyItem(); }

// Works on exactly one row: with none or several selected nothing happens. The dialog does the
// editing and refills this list afterwards.
void CKvAreaFontList::OnModifyItem() {
  if (GetSelectedCount() != 1) return;
  m_pDlg->EditAreaFont(GetFirstSelectedItem());
}

// ============================================================================
// CKvPageSetupDlg
// ============================================================================

int CKvPageSetupDlg::EditId(int value) { return kValueControls[value].edit; }

// Needs a format that is not null and that outlives the dialog, because the swatches take
// addresses inside it here. The values are shown later, in OnInitDialog.
CKvPageSetupDlg::CKvPageSetupDlg(CKvPrintFormat* pFormat, int nFlag, QWidget* parent)
    : CKvDlg(IDD, parent), m_pFormat(pFormat), m_nFlag(nFlag) {
  setWindowTitle(QStringLiteral("晴川宇软件－页面设置"));

  m_pList = new CKvAreaFontList(this, this);
  KvSetCtrlId(m_pList, IDC_AREA_LIST);
  m_pList->setMinimumSize(440, 130);

  QLabel* labels[kValues];
  for (int i = 0; i < kValues; ++i) {
    m_pEdits[i] = new CKvStepEdit(this);
    m_pEdits[i]->setMinimumWidth(80);
    KvSetCtrlId(m_pEdits[i], kValueControls[i].edit);
    // The index is captured by value, so each edit reports its own position to OnStep after the
    // loop has ended.
    m_pEdits[i]->m_onStep = [this, i](int steps) { OnStep(i, steps); };
    labels[i] = new QLabel(QString::fromUtf8(kValueControls[i].label), this);
    labels[i]->setBuddy(m_pEdits[i]);
  }

  m_pPortrait = new QRadioButton(QStringLiteral("纵向(正常)"), this);
  KvSetCtrlId(m_pPortrait, IDC_PORTRAIT);
  m_pLandscape = new QRadioButton(QStringLiteral("横向"), this);
  KvSetCtrlId(m_pLandscape, IDC_LANDSCAPE);

  m_pGridSwatch = new CColorSwatch(&m_pFormat->FormLine, this);
  KvSetCtrlId(m_pGridSwatch, IDC_GRID_SWATCH);
  m_pFrameSwatch = new CColorSwatch(&m_pFormat->OutBox, this);
  KvSetCtrlId(m_pFrameSwatch, IDC_FRAME_SWATCH);

  QPushButton* grid = CreateButton(IDC_GRID_COLOR, QStringLiteral("表线..."));
  QPushButton* frame = CreateButton(IDC_FRAME_COLOR, QStringLiteral("框线..."));
  QPushButton* papers = CreateButton(IDC_PAPERS, QStringLiteral("可用纸"));
  QPushButton* defaults = CreateButton(IDC_DEFAULTS, QStringLiteral("取默认值(&G)"));
  QPushButton* ok = CreateButton(IDOK, QStringLiteral("确认(&S)"));
  QPushButton* cancel = CreateButton(IDCANCEL, QStringLiteral("取消(&X)"));
  MapCommand(IDC_GRID_COLOR, [this] { OnGridColor(); });
  MapCommand(IDC_FRAME_COLOR, [this] { OnFrameColor(); });
  MapCommand(IDC_PAPERS, [this] { OnPapers(); });
  MapCommand(IDC_DEFAULTS, [this] { OnDefaults(); });

  auto* page = new QGroupBox(QStringLiteral("页面(毫米)"), this);
  auto* pl = new QGridLayout(page);
  // The value's index doubles as its grid row, so these three must remain the first values.
  for (int i : {kWidth, kLength, kRow}) {
    pl->addWidget(labels[i], i, 0);
    pl->addWidget(m_pEdits[i], i, 1);
  }
  auto* margins = new QGroupBox(QStringLiteral("页边距(毫米)"), this);
  auto* ml = new QGridLayout(margins);
  ml->addWidget(labels[kTop], 0, 0);
  ml->addWidget(m_pEdits[kTop], 0, 1);
  ml->addWidget(labels[kBottom], 0, 2);
  ml->addWidget(m_pEdits[kBottom], 0, 3);
  ml->addWidget(labels[kLeft], 1, 0);
  ml->addWidget(m_pEdits[kLeft], 1, 1);
  ml->addWidget(labels[kRight], 1, 2);
  ml->addWidget(m_pEdits[kRight], 1, 3);
  auto* orientation = new QGroupBox(QStringLiteral("打印方向"), this);
  auto* ol = new QVBoxLayout(orientation);
  ol->addWidget(m_pPortrait);
  ol->addWidget(m_pLandscape);

  auto* lines = new QGridLayout;
  lines->addWidget(grid, 0, 0);
  lines->addWidget(m_pGridSwatch, 0, 1);
  lines->addWidget(frame, 1, 0);
  lines->addWidget(m_pFrameSwatch, 1, 1);

  auto* upper = new QHBoxLayout;
  upper->addWidget(page);
  upper->addWidget(margins);
  upper->addWidget(orientation);
  auto* lower = new QHBoxLayout;
  lower->addLayout(lines);
  lower->addStretch(1);
  lower->addWidget(papers);
  lower->addWidget(defaults);
  lower->addWidget(ok);
  lower->addWidget(cancel);
  auto* top = new QVBoxLayout(this);
  top->addWidget(m_pList, 1);
  top->addLayout(upper);
  top->addLayout(lower);

  setTabOrder(m_pList, m_pEdits[kWidth]);
  for (int i = 0; i + 1 < kValues; ++i) setTabOrder(m_pEdits[i], m_pEdits[i + 1]);
}

// The order matters: the swap comes before ShowFormat, which shows the sizes as they stand, and
// the list has its format and columns before ShowFormat fills it. A landscape sheet stored as 2970
// by 2100 thus appears as 210.0 by 297.0 with the landscape button set.
bool CKvPageSetupDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  // The dialog shows the paper in its portrait terms.
  if (m_pFormat->PageCopies == 0) std::swap(m_pFormat->PageWidth, m_pFormat->PageLength);
  m_pList->SetPrintFormat(m_pFormat);
  m_pList->AddExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_pList->InitList();
  m_pList->InsertColumns({60, 100, 50, 50, 60, 60, 50},
                         {QStringLiteral("区域"), QStringLiteral("字体"), QStringLiteral("字样"),
                          QStringLiteral("字号"), QStringLiteral("删除线"), QStringLiteral("下划线"),
                          QStringLiteral("颜色")});
  ShowFormat();
  return true;
}

// Expects width and length already in portrait terms and does no swap itself. Texts typed but not
// yet applied are overwritten by the format's values.
void CKvPageSetupDlg::ShowFormat() {
  const CKvPrintFormat& f = *m_pFormat;
  m_pPortrait->setChecked(f.PageCopies != 0);
  m_pLandscape->setChecked(f.PageCopies == 0);
  // Must list the fields in the order of the value indexes, like the table of targets in
  // CheckAndApply. A stored 2100 becomes "210.0".
  const int tenths[kValues] = {f.PageWidth, f.PageLength, f.PageRow, f.PageTop, f.PageBottom, f.PageLeft, f.PageRight};
  for (int i = 0; i < kValues; ++i) m_strValues[i] = MmText(tenths[i] * 0.1);
  m_pGridSwatch->update();
  m_pFrameSwatch->update();
  DoDataExchange(false);
  m_pList->Fill();
}

// Saving copies the texts as they are, whatever they hold; judging them is left to ReadMm and
// CheckTexts.
void CKvPageSetupDlg::DoDataExchange(bool saveAndValidate) {
  for (int i = 0; i < kValues; ++i) {
    if (saveAndValidate)
      m_strValues[i] = m_pEdits[i]->text();
    else
      m_pEdits[i]->SetText(m_strValues[i]);
  }
}

// Accepts ASCII digits and dots only, so a sign or a blank makes the text invalid and no negative
// number gets through. On failure the value tells the cases apart: "" gives 0, while "-3" or "."
// gives -1. OnStep goes on with these values, so they must be set even when false is returned.
bool CKvPageSetupDlg::ReadMm(const QString& text, double* pValue) {
  *pValue = 0;
  if (text.isEmpty()) return false;
  bool digit = false;
  for (QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      digit = true;
    } else if (c != QLatin1Char('.')) {
      *pValue = -1;
      return false;
    }
  }
  // Dots alone are no number.
  if (!digit) {
    *pValue = -1;
    return false;
  }
  *pValue = kvnum::Scan(text);
  return true;
}

// Returns the control to focus for the first failed check, or 0 when all pass; psMessage may be
// null and is emptied on success. All values are in millimetres, with the page in portrait terms.
int CKvPageSetupDlg::CheckTexts(const QString texts[kValues], QString* psMessage) {
  double v[kValues];
  bool ok[kValues];
  for (int i = 0; i < kValues; ++i) ok[i] = ReadMm(texts[i], &v[i]);
  const double width = v[kWidth], length = v[kLength], row = v[kRow], top = v[kTop], bottom = v[kBottom],
               left = v[kLeft], right = v[kRight];
  // All conditions are worked out up front, but the first failure in this order wins, so single
  // sizes come before the sums built on them. With length 100, top 45 and bottom 46, 9 mm remain,
  // less than the 10 required, and the bottom edit gets the focus. With width 210, left 80 and
  // right 81, 160 is less than 161 and the width is reported.
  const struct {
    bool failed;
    const char* message;
    int focus;
  } checks[] = {
      {!ok[kWidth] || width < 10 || width > 999, "无效的页面宽度，\r\r输入另一个数。", IDC_WIDTH},
      {!ok[kLength] || length < 10 || length > 999, "无效的页面长度，\r\r输入另一个数。", IDC_LENGTH},
      {!ok[kRow] || std::fabs(row) < 0.0001 || row > 999, "打印行间距无效，\r\r输入另一个数。", IDC_ROW},
      {!ok[kTop] || top >= length, "无效的页头长度，\r\r输入另一个数。", IDC_TOP},
      {!ok[kBottom] || length - (bottom + top) < 10,
       "所给页面除去页头和页脚长度已没有打印区域，\r\r请重新调整页长、页头和页脚之间的长度。", IDC_BOTTOM},
      {!ok[kLeft] || left > width, "无效的页左边距，\r\r输入另一个数。", IDC_LEFT},
      {!ok[kRight] || right > width, "无效的页右边距，\r\r输入另一个数。", IDC_RIGHT},
      {width - 50 < left + right,
       "所给页面除去左右边距外，已没有打印区域，\r\r请重新调整页宽、页左边距和页右边距之间的长度。", IDC_WIDTH},
  };
  for (const auto& c : checks) {
    if (c.failed) {
      if (psMessage) *psMessage = QString::fromUtf8(c.message);
      return c.focus;
    }
  }
  if (psMessage) psMessage->clear();
  return 0;
}

// Judges the values as they are before the step. Growing a margin or the line spacing, or
// shrinking the page, needs the space left in that direction to be not negative; shrinking a
// margin or the spacing needs it to be above zero. The small tolerance treats a parsed 0.0 as
// zero.
bool CKvPageSetupDlg::StepAllowed(int value, bool bIncrease, const double v[kValues]) {
  const double room = v[kLength] - v[kRow] - v[kTop] - v[kBottom];  // length left for the rows
  const double across = v[kWidth] - v[kLeft] - v[kRight];          // width left for the table
  switch (value) {
    case kWidth: return bIncrease ? v[kWidth] <= 9999 : across >= 0;
    case kLength: return bIncrease ? v[kLength] <= 9999 : room >= 0;
    case kRow:
    case kTop:
    case kBottom: return bIncrease ? room >= 0 : std::fabs(v[value]) >= 0.00001;
    case kLeft:
    case kRight: return bIncrease ? across >= 0 : std::fabs(v[value]) >= 0.00001;
    default: return false;
  }
}

// Only an exact match gets a name: (128, 0, 0) is found, (128, 0, 1) falls through to the custom
// text.
QString CKvPageSetupDlg::ColorName(KvColorRef clr) {
  static const struct {
    KvColorRef clr;
    const char* name;
  } kNames[] = {
      {KvRgb(0, 0, 0), "黑色"},         {KvRgb(128, 0, 0), "深红色"},     {KvRgb(255, 0, 0), "红色"},
      {KvRgb(0, 128, 0), "绿色"},       {KvRgb(128, 128, 0), "橄榄色"},   {KvRgb(0, 255, 0), "浅绿色"},
      {KvRgb(255, 255, 0), "黄色"},     {KvRgb(0, 0, 128), "藏青色"},     {KvRgb(128, 0, 128), "紫色"},
      {KvRgb(0, 128, 128), "深青色"},   {KvRgb(128, 128, 128), "灰色"},   {KvRgb(192, 192, 192), "银色"},
      {KvRgb(0, 0, 255), "蓝色"},       {KvRgb(255, 0, 255), "紫红色"},   {KvRgb(0, 255, 255), "浅青色"},
      {KvRgb(255, 255, 255), "白色"},
  };
  for (const auto& n : kNames)
    if (n.clr == clr) return QString::fromUtf8(n.name);
  return QStringLiteral("自定义色");
}

// Weight 400 alone counts as regular; any other weight is named as bold.
QString CKvPageSetupDlg::StyleName(const KvLogFont& lf) {
  if (lf.lfItalic == 1) return lf.lfWeight == 400 ? QStringLiteral("斜体") : QStringLiteral("粗斜");
  return lf.lfWeight == 400 ? QStringLiteral("常规") : QStringLiteral("粗体");
}

// Only the sign of steps counts: one call moves the value by 0.1, so 3 and 1 have the same effect.
void CKvPageSetupDlg::OnStep(int value, int steps) {
  if (steps == 0) return;
  // Takes over what is typed first, so the step starts from the text on screen and the write-back
  // at the end doesn't lose the other edits' unsaved texts.
  DoDataExchange(true);
  double v[kValues];
  // The result is ignored on purpose of the fallback values: stepping up from an empty edit gives
  // 0.1, and from an unreadable text -1 + 0.1 is raised to 0.0.
  for (int i = 0; i < kValues; ++i) ReadMm(m_strValues[i], &v[i]);
  const bool increase = steps > 0;
  if (!StepAllowed(value, increase, v)) {
    KvBeep();
    return;
  }
  // A step never takes a value below zero.
  m_strValues[value] = MmText(std::max(v[value] + (increase ? 0.1 : -0.1), 0.0));
  DoDataExchange(false);
}

// Reads m_strValues, not the edits, so DoDataExchange(true) must have run before. Returning false
// keeps the dialog open, and no size is written until every check has passed.
bool CKvPageSetupDlg::CheckAndApply() {
  // With the focus in the list, confirming opens the selected area's font instead of closing the
  // dialog.
  if (m_pList->isAncestorOf(focusWidget()) && m_pList->IsCommandEnabled(ID_OPEN_ITEM)) {
    m_pList->OnOpenItem();
    return false;
  }
  QString message;
  if (const int focus = CheckTexts(m_strValues, &message)) {
    KvMessageBox(message, QString::fromUtf8(kMessageCaption), KVMB_ICONERROR, this);
    if (QWidget* w = GetDlgItem(focus)) w->setFocus();
    return false;
  }
  double v[kValues];
  for (int i = 0; i < kValues; ++i) ReadMm(m_strValues[i], &v[i]);
  CKvPrintFormat& f = *m_pFormat;
  int* fields[kValues] = {&f.PageWidth, &f.PageLength, &f.PageRow, &f.PageTop, &f.PageBottom, &f.PageLeft,
                          &f.PageRight};
  // The cast cuts off anything finer than a tenth: 12.39 is stored as 123.
  for (int i = 0; i < kValues; ++i) *fields[i] = static_cast<int>(v[i] * 10);
  f.PageCopies = m_pPortrait->isChecked() ? 1 : 0;
  // The format holds a landscape page as printed.
  if (f.PageCopies == 0) std::swap(f.PageWidth, f.PageLength);
  return true;
}

// Replaces the format's contents at once, without waiting for OK.
void CKvPageSetupDlg::OnDefaults() {
  m_pFormat->ResetToDefault(m_nFlag, m_pFormat->sFieldMode);
  // The defaults are held as printed, as a loaded format is: shown in the
  // paper's portrait terms as at opening.
  if (m_pFormat->PageCopies == 0) std::swap(m_pFormat->PageWidth, m_pFormat->PageLength);
  ShowFormat();
}

// Called in pairs around a nested dialog. A path that leaves between the two calls would keep OK
// and Cancel disabled.
void CKvPageSetupDlg::SetButtonsEnabled(bool on) {
  for (int id : {int(IDOK), int(IDCANCEL), int(IDC_GRID_COLOR), int(IDC_FRAME_COLOR)})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

// The choice is made on a copy, so a cancelled colour dialog leaves the format untouched. pColor
// may be either line colour, hence both swatches are repainted.
void CKvPageSetupDlg::EditLineColor(quint32* pColor) {
  SetButtonsEnabled(false);
  KvColorRef clr = *pColor;
  if (RunColorDialog(&clr)) {
    *pColor = clr;
    m_pFrameSwatch->update();
    m_pGridSwatch->update();
  }
  SetButtonsEnabled(true);
}

void CKvPageSetupDlg::OnFrameColor() { EditLineColor(&m_pFormat->OutBox); }

void CKvPageSetupDlg::OnGridColor() { EditLineColor(&m_pFormat->FormLine); }

void CKvPageSetupDlg::OnPapers() {
  // A size of -1 x -1 lists the current printer's papers.
  PAPER_SPEC spec;
  spec[0] = -1;
  spec[1] = -1;
  KvPreparePrinterPaper(&spec, nullptr);
}

// Font and colour are edited as copies and stored together once accepted. An area outside the
// table, such as a negative row number when nothing is selected, is ignored.
void CKvPageSetupDlg::EditAreaFont(int area) {
  if (area < 0 || area >= CKvPrintFormat::fontCount) return;
  const AreaRow& a = kAreas[area];
  KvLogFont lf = m_pFormat->Fonts[a.font];
  KvColorRef clr = m_pFormat->*a.color;
  SetButtonsEnabled(false);
  if (RunFontDialog(&lf, &clr)) {
    m_pFormat->Fonts[a.font] = lf;
    m_pFormat->*a.color = clr;
    m_pList->Fill();
    // Fill has deleted the old rows, so the edited one is selected again and the keyboard stays in
    // the list.
    m_pList->SelectOnly(area);
    m_pList->setFocus();
  }
  SetButtonsEnabled(true);
}

// Both arguments supply the starting choice and are overwritten only on OK; the caller relies on
// the false return to skip storing.
bool CKvPageSetupDlg::RunFontDialog(KvLogFont* pFont, KvColorRef* pColor) {
  CKvFontDlg dlg(*pFont, *pColor, QString(), this);
  if (dlg.DoModal() != IDOK) return false;
  dlg.GetResult(pFont, pColor, nullptr);
  return true;
}

// Leaves *pColor as it was when the dialog is cancelled.
bool CKvPageSetupDlg::RunColorDialog(KvColorRef* pColor) {
  QColorDialog dlg(KvColorOf(*pColor), this);
  dlg.setOption(QColorDialog::DontUseNativeDialog);
  if (dlg.exec() != QDialog::Accepted) return false;
  *pColor = KvColorRefOf(dlg.selectedColor());
  return true;
}

// The format bar's face, size and zoom boxes, the font commands (bold,
// italic, underline, the font dialog), the grid-line presets and the row,
// column and size texts of the status bar.
//
// A face or size applies only when the user confirms a choice in the list:
// the box's activation marks the choice and the list's closing applies it,
// so a list closed without a choice changes nothing. The boxes belong to
// the window and serve its active pane.
#include <QComboBox>
#include <QFontDatabase>

#include "framework/kverroredge.h"
#include "report/view/kvqrborderdlg.h"
#include "report/view/kvqrdoc.h"
#include "report/view/kvqrframe.h"
#include "report/view/kvqrview.h"
#include "ui/kvfontdlg.h"
#include "util/textfuncs.h"

namespace {

const char* const kSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18",
                              "20", "22", "24", "26", "28", "36", "48", "72"};
const char* const kZooms[] = {" 25%", " 50%", " 75%", "100%", "125%", "150%", "175%", "200%"};
constexpr int kDefaultSizeIndex = 5;  // "14"
constexpr int kDefaultZoomIndex = 3;  // "100%"

// Commands of the style toggles, the font dialog and the line presets.
constexpr int ID_FORMAT_BOLD = 32787;
constexpr int ID_FORMAT_ITALIC = 43308;
constexpr int ID_FORMAT_UNDERLINE = 43309;
constexpr int ID_FORMAT_FONT = 43301;
constexpr int ID_FORMAT_LINES = 43303;
constexpr int kLinePresetIds[9] = {43336, 43337, 43338, 43339, 43340, 43341, 43342, 43343, 33354};

CKvqrChildFrm* FrameOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* frame = qobject_cast<CKvqrChildFrm*>(w)) return frame;
  return nullptr;
}

// The pane a format-bar choice is for: the window's active pane, else its
// first.
CKvqrView* PaneForBar(QWidget* box) {
  CKvqrChildFrm* frame = FrameOf(box);
  if (!frame) return nullptr;
  if (auto* v = dynamic_cast<CKvqrView*>(frame->GetActiveView())) return v;
  const QList<CKvqrView*> panes = frame->GetPanes() ? frame->GetPanes()->Panes() : QList<CKvqrView*>();
  return panes.isEmpty() ? nullptr : panes.first();
}

// The zoom box's entry for a zoom.
int ZoomIndex(int zoom) { return (zoom - 25) / 25; }

QString Head(char16_t letter) { return QString(QChar(27)) + QChar(letter); }

}  // namespace

void CKvqrView::MapFontCommands() {
  MapCommand(ID_FORMAT_BOLD, [this] { OnBold(); });
  MapCommand(ID_FORMAT_ITALIC, [this] { OnItalic(); });
  MapCommand(ID_FORMAT_UNDERLINE, [this] { OnUnderline(); });
  // The check marks follow the state fields; the toggles are never disabled.
  const struct {
    int id;
    bool CKvqrDoc::* state;
  } kStates[] = {{ID_FORMAT_BOLD, &CKvqrDoc::m_bBoldState},
                 {ID_FORMAT_ITALIC, &CKvqrDoc::m_bItalicState},
                 {ID_FORMAT_UNDERLINE, &CKvqrDoc::m_bUnderlineState}};
  for (const auto& s : kStates) {
    const auto state = s.state;
    MapUpdate(s.id, [this, state](CKvCmdUI& ui) {
      const CKvqrDoc* doc = GetDocument();
      ui.SetCheck(doc && doc->*state);
    });
  }
  MapCommand(ID_FORMAT_FONT, [this] { OnFormatFont(); });
  MapCommand(ID_FORMAT_LINES, [this] { SetLines(-1); });
  for (int preset = 0; preset < 9; ++preset) {
    MapCommand(kLinePresetIds[preset], [this, preset] { SetLines(preset); });
    MapUpdate(kLinePresetIds[preset], [this](CKvCmdUI& ui) { OnUpdateTableCommand(ui); });
  }
}

// ---- Applying a font change -----------------------------------------------------

void CKvqrView::ApplyFontChange(const KvLogFont& lf, KvColorRef cr, const QString& codes) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  if (doc->ApplyFormat(lf, cr, codes)) RedrawAllPanes();
  SetCurrentCell(doc->m_qrData.m_nCurCol, doc->m_qrData.m_nCurRow, false, 1);
}

// ---- The boxes ------------------------------------------------------------------------

QComboBox* CKvqrView::GetFaceBox() const {
  CKvqrChildFrm* frame = FrameOf(const_cast<CKvqrView*>(this));
  return frame && frame->GetFormatBar() ? frame->GetFormatBar()->FontNameBox() : nullptr;
}

QComboBox* CKvqrView::GetSizeBox() const {
  CKvqrChildFrm* frame = FrameOf(const_cast<CKvqrView*>(this));
  return frame && frame->GetFormatBar() ? frame->GetFormatBar()->FontSizeBox() : nullptr;
}

QComboBox* CKvqrView::GetZoomBox() const {
  CKvqrChildFrm* frame = FrameOf(const_cast<CKvqrView*>(this));
  return frame && frame->GetFormatBar() ? frame->GetFormatBar()->ZoomBox() : nullptr;
}

void CKvqrView::InitFormatBar() {
  m_bComboChosen = false;
  QComboBox* face = GetFaceBox();
  QComboBox* size = GetSizeBox();
  QComboBox* zoom = GetZoomBox();
  CKvqrDoc* doc = GetDocument();
  if (!face || !size || !zoom || !doc) return;
  const int zoomIndex = ZoomIndex(doc->m_qrData.m_nZoom);
  // Another pane of the window filled the boxes already.
  if (face->property("qrFilled").toBool()) {
    zoom->setCurrentIndex(zoomIndex);
    return;
  }
  face->setProperty("qrFilled", true);
  // Only a confirmed choice in a list counts; typed text is not kept.
  face->setInsertPolicy(QComboBox::NoInsert);
  size->setInsertPolicy(QComboBox::NoInsert);
  QStringList faces = QFontDatabase::families();
  faces.removeDuplicates();
  faces.sort();
  face->addItems(faces);
  face->setCurrentIndex(-1);
  FillSizeAndZoomBoxes();
  size->setCurrentIndex(-1);
  zoom->setCurrentIndex(zoomIndex);

  // The boxes serve whichever pane is active when a choice is made.
  const auto connectBox = [](QComboBox* box, void (CKvqrView::*closeUp)()) {
    QObject::connect(box, &QComboBox::activated, box, [box, closeUp] {
      CKvqrView* pane = PaneForBar(box);
      if (!pane) return;
      KvRunGuarded(QStringLiteral("设置格式"), [&] {
        pane->OnComboSelEndOk();
        (pane->*closeUp)();
      }, pane);
    });
  };
  connectBox(face, &CKvqrView::OnFaceCloseUp);
  connectBox(size, &CKvqrView::OnSizeCloseUp);
  connectBox(zoom, &CKvqrView::OnZoomCloseUp);
  // Done with a box, the user is back in the sheet: its list closed, with a
  // choice or without (a choice applies on its own), or Esc or Enter typed
  // in the box.
  for (QComboBox* box : {face, size, zoom}) {
    auto* formatBox = qobject_cast<CKvqrFormatBox*>(box);
    if (!formatBox) continue;
    const auto backToSheet = [formatBox] {
      CKvqrView* pane = PaneForBar(formatBox);
      CKvqrDoc* doc = pane ? pane->GetDocument() : nullptr;
      if (doc && doc->HasCells()) pane->setFocus(Qt::OtherFocusReason);
    };
    QObject::connect(formatBox, &CKvqrFormatBox::closedUp, formatBox, backToSheet);
    QObject::connect(formatBox, &CKvqrFormatBox::left, formatBox, backToSheet);
  }
}

void CKvqrView::FillSizeAndZoomBoxes() {
  QComboBox* size = GetSizeBox();
  QComboBox* zoom = GetZoomBox();
  if (!size || !zoom || size->count() > 0) return;
  size->clear();
  for (const char* s : kSizes) size->addItem(QString::fromLatin1(s));
  size->setCurrentIndex(kDefaultSizeIndex);
  zoom->clear();
  for (const char* z : kZooms) zoom->addItem(QString::fromLatin1(z));
  zoom->setCurrentIndex(kDefaultZoomIndex);
}

void CKvqrView::OnComboSelEndOk() { m_bComboChosen = true; }

void CKvqrView::ApplyComboChoice(QComboBox* box, char16_t head) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells()) return;
  setFocus();
  if (!m_bComboChosen) return;
  m_bComboChosen = false;
  if (!box || doc->m_bReadOnly || box->currentIndex() < 0) return;
  const QString text = box->currentText();
  KvLogFont lf;
  KvColorRef cr;
  QString mixed;
  doc->GetSelectionFormat(&lf, &cr, &mixed);
  if (head == u'O') {
    lf.lfFaceName = text;
  } else {
    bool ok = false;
    const int height = text.trimmed().toInt(&ok);
    if (!ok) return;
    lf.lfHeight = height;
  }
  ApplyFontChange(lf, cr, Head(head));
}

void CKvqrView::OnFaceCloseUp() { ApplyComboChoice(GetFaceBox(), u'O'); }

void CKvqrView::OnSizeCloseUp() { ApplyComboChoice(GetSizeBox(), u'P'); }

void CKvqrView::OnZoomCloseUp() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells()) return;
  setFocus();
  if (!m_bComboChosen) return;
  m_bComboChosen = false;
  QComboBox* box = GetZoomBox();
  if (!box || box->currentIndex() < 0) return;
  const int zoom = 25 * (box->currentIndex() + 1);
  if (zoom == doc->m_qrData.m_nZoom) return;
  doc->m_qrData.m_nZoom = zoom;
  for (CKvViewBase* v : doc->GetViews())
    if (auto* pane = dynamic_cast<CKvqrView*>(v)) pane->UpdateScrollSizes();
  RedrawAllPanes();
  ScrollToCell(true, nullptr);
  ++doc->m_nChanges[8];  // other changes: the report counts as modified
}

// ---- Showing the state -----------------------------------------------------------

void CKvqrView::RefreshFormatBar() {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  KvLogFont lf;
  KvColorRef cr;
  QString mixed;
  doc->GetSelectionFormat(&lf, &cr, &mixed);
  const auto show = [&mixed](QComboBox* box, char16_t head, const QString& value) {
    if (!box) return;
    box->setCurrentIndex(mixed.contains(Head(head)) ? -1 : box->findText(value, Qt::MatchFixedString));
  };
  show(GetFaceBox(), u'O', lf.lfFaceName);
  show(GetSizeBox(), u'P', QString::number(lf.lfHeight));
  doc->m_bBoldState = !mixed.contains(Head(u'G')) && lf.lfWeight == 700;
  doc->m_bItalicState = !mixed.contains(Head(u'A')) && lf.lfItalic != 0;
  doc->m_bUnderlineState = !mixed.contains(Head(u'C')) && lf.lfUnderline != 0;
  const CKvqrDoc::AlignState align = doc->GetSelectionAlignment();
  doc->m_nCurHAlign = align.bUniformH && align.codes.first >= 0 ? align.codes.first : -1;
  doc->m_nCurVAlign = align.bUniformV && align.codes.second >= 0 ? align.codes.second : -1;
  ShowCellStatus();
}

// ---- Style toggles and the font dialog -----------------------------------------

void CKvqrView::ToggleStyle(char16_t on) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells() || doc->m_bReadOnly) return;
  setFocus();
  KvLogFont lf;
  KvColorRef cr;
  QString mixed;
  doc->GetSelectionFormat(&lf, &cr, &mixed);
  int* field = on == u'G' ? &lf.lfWeight : on == u'A' ? &lf.lfItalic : &lf.lfUnderline;
  bool* state = on == u'G' ? &doc->m_bBoldState : on == u'A' ? &doc->m_bItalicState : &doc->m_bUnderlineState;
  const bool uniformlyOn = !mixed.contains(Head(on)) && (on == u'G' ? *field == 700 : *field != 0);
  const bool set = !uniformlyOn;
  *state = set;
  *field = on == u'G' ? (set ? 700 : 400) : (set ? 1 : 0);
  ApplyFontChange(lf, cr, Head(set ? on : char16_t(on + 1)));
}

void CKvqrView::OnBold() { ToggleStyle(u'G'); }

void CKvqrView::OnItalic() { ToggleStyle(u'A'); }

void CKvqrView::OnUnderline() { ToggleStyle(u'C'); }

void CKvqrView::OnFormatFont() {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->HasCells() || doc->m_bReadOnly) return;
  KvLogFont lf;
  KvColorRef cr;
  QString mixed;
  doc->GetSelectionFormat(&lf, &cr, &mixed);
  CKvFontDlg dlg(lf, cr, mixed);
  if (dlg.DoModal() != IDOK) return;
  QString codes;
  dlg.GetResult(&lf, &cr, &codes);
  if (codes.isEmpty()) return;
  ApplyFontChange(lf, cr, codes);
}

// ---- Lines ---------------------------------------------------------------------------

namespace {

// The presets: edge and inner styles (-1: not applied) and which line
// colours become black.
struct LinePreset {
  int edges;
  int inner;
  bool edgeColours;
  bool innerColour;
};
constexpr LinePreset kLinePresets[9] = {
    {2, 1, true, true},   {2, 0, true, true},   {1, 1, true, true},    // 框粗网细, 框粗网无, 框网皆细
    {2, -1, true, false}, {1, -1, true, false},                        // 框粗, 框细
    {-1, 2, false, true}, {-1, 1, false, true}, {-1, 0, false, true},  // 网粗, 网细, 去掉网格线
    {0, 0, false, true},                                               // 去掉边框线
};

}  // namespace

void CKvqrView::SetLines(int preset) {
  CKvqrDoc* doc = GetDocument();
  if (!doc || !doc->CanChangeFormat() || preset >= 9) return;
  CKvqrDoc::BorderSet sel;
  if (!doc->GetSelectionBorders(&sel)) return;  // no table, or several areas
  CKvqrDoc::BorderSet set;
  if (preset < 0) {
    CKvqrBorderDlg dlg(sel);
    if (dlg.DoModal() != IDOK) return;
    set = dlg.GetResult();
  } else {
    const LinePreset& p = kLinePresets[preset];
    for (int e = 0; e < 4; ++e) {
      set.edgeStyle[e] = qMax(0, p.edges);
      set.edgeStyleSet[e] = p.edges >= 0;
      set.edgeColor[e] = 0;
      set.edgeColorSet[e] = p.edgeColours;
    }
    set.innerStyle = qMax(0, p.inner);
    set.innerStyleSet = p.inner >= 0;
    set.innerColor = 0;
    set.innerColorSet = p.innerColour;
    set.backSet = false;
  }
  if (doc->ApplyBordersRecorded(set)) RedrawAllPanes();
}

// ---- Status texts ---------------------------------------------------------------------

void CKvqrView::SetStatusText(int pane, const QString& text) {
  CKvqrDoc* doc = GetDocument();
  CKvqrChildFrm* frame = FrameOf(this);
  if (!doc || !frame || !doc->HasCells()) return;
  frame->SetPaneText(pane, text);
}

void CKvqrView::ShowCellStatus() {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  SetStatusText(2, QStringLiteral("%1栏,%2行")
                       .arg(ColumnIndexToLetters(doc->m_qrData.m_nCurCol))
                       .arg(doc->m_qrData.m_nCurRow + 1));
}

void CKvqrView::ShowResizeStatus(int phase, int hitCol, int hitRow, const QPoint& line) {
  CKvqrDoc* doc = GetDocument();
  if (!doc) return;
  if (phase == 2) {
    SetStatusText(0, QString());
    return;
  }
  const QPoint origin = m_geom.GetCellOrigin(hitCol, hitRow);
  // Pixels per millimetre at the zoom.
  const double s = doc->m_qrData.m_nZoom * 0.01 * CKvqrDoc::kScreenScale * 10;
  if (hitCol == -1)
    SetStatusText(0, QStringLiteral("%1 行高：%2毫米").arg(hitRow + 1).arg((line.y() - origin.y()) / s, 0, 'f', 1));
  else if (hitRow == -1)
    SetStatusText(0, QStringLiteral("%1 栏宽：%2毫米")
                         .arg(ColumnIndexToLetters(hitCol))
                         .arg((line.x() - origin.x()) / s, 0, 'f', 1));
}

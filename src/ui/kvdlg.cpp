#include "ui/kvdlg.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "ui/kvwndposstore.h"
#include "framework/kvcommands.h"
#include "framework/kverroredge.h"
#include "framework/kvmenus.h"
#include "framework/kvmessagebox.h"
#include "res/kvresources.h"
#include "ui/kvcalcdlg.h"
#include "ui/kvedit.h"
#include "util/kvinputmask.h"
#include "util/kvpathname.h"

namespace {

// The stem of the picture names: the program file's name without extension.
QString PictureStem() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

QStringList PictureFolders() { return {GetUserDataFolder(), QCoreApplication::applicationDirPath()}; }

}  // namespace

// ============================================================================
// CKvDlg
// ============================================================================

CKvDlg::CKvDlg(int nIDTemplate, QWidget* parent, int nIDIcon)
    : QDialog(parent), m_nIDTemplate(nIDTemplate), m_nIDIcon(nIDIcon) {
  MapCommand(IDOK, [this] { OnOK(); });
  MapCommand(IDCANCEL, [this] { OnCancel(); });
  MapCommand(IDC_ENTERKEY, [this] { OnEnterKey(); });
  MapCommand(ID_CALCULATOR, [this] { OnCalculator(); });
  MapCommand(ID_CHANGE_BACKGROUND, [this] { OnChangeBackground(); });
}

CKvDlg::~CKvDlg() = default;

int CKvDlg::DoModal() { return exec(); }

void CKvDlg::EndDialog(int result) { QDialog::done(result); }

bool CKvDlg::OnInitDialog() {
  const QIcon icon = KvLoadIcon(m_nIDIcon);
  if (!icon.isNull()) setWindowIcon(icon);
  const QString picture = FindBackgroundFile();
  if (!picture.isEmpty()) SetBackground(picture, kStretch);
  return true;
}

void CKvDlg::DoDataExchange(bool) {}

bool CKvDlg::UpdateData(bool saveAndValidate) {
  DoDataExchange(saveAndValidate);
  return true;
}

bool CKvDlg::CheckAndApply() { return true; }

void CKvDlg::PrepareContextMenu(QMenu*) {}

bool CKvDlg::IsContextCommandEnabled(int) { return true; }

bool CKvDlg::CheckInputsComplete() {
  // Only a date can be left unfinished by typing; a field the user cannot
  // change (disabled, read-only) is not held against him.
  const QList<QWidget*> children = findChildren<QWidget*>();
  for (QWidget* w : children) {
    if (!w->isEnabled()) continue;
    auto* edit = qobject_cast<CKvEdit*>(w);
    auto* text = qobject_cast<CKvTextEdit*>(w);
    const bool open = (edit && !edit->isReadOnly() && IsDateMask(edit->GetInputMask())) ||
                      (text && !text->isReadOnly() && IsDateMask(text->GetInputMask()));
    if (!open) continue;
    if ((edit && !edit->IsInputComplete()) || (text && !text->IsInputComplete())) {
      KvMessageBox(QStringLiteral("日期输入不完整！"), QString(), KVMB_ICONERROR, this);
      w->setFocus();
      if (edit) edit->selectAll();
      if (text) text->selectAll();
      return false;
    }
  }
  return true;
}

bool CKvDlg::ValidateAndApply() {
  // The error edge of every dialog: a failure while storing is shown and
  // the dialog stays open with what the user typed.
  const QString title = windowTitle();
  const QString what = title.isEmpty() ? QStringLiteral("保存") : QStringLiteral("保存“%1”").arg(title);
  return KvRunGuarded(what, [this] {
    UpdateData(true);  // whatever it reports, CheckAndApply decides
    return CheckInputsComplete() && CheckAndApply();
  }, this);
}

void CKvDlg::OnOK() {
  if (ValidateAndApply()) EndDialog(IDOK);
}

void CKvDlg::OnCancel() { EndDialog(IDCANCEL); }

void CKvDlg::OnEnterKey() {
  if (!m_bEnterMovesFocus || KvGetCtrlId(focusWidget()) == IDOK) {
    OnOK();
    return;
  }
  // Enter in the last field before OK is OK itself: one Enter saves. The
  // parts of the field itself (the edit of an editable combo box) are no
  // next field.
  QWidget* current = focusWidget();
  QWidget* next = current ? current->nextInFocusChain() : nullptr;
  while (next && next != current &&
         !(isAncestorOf(next) && !current->isAncestorOf(next) && next->isVisibleTo(this) && next->isEnabled() &&
           (next->focusPolicy() & Qt::TabFocus)))
    next = next->nextInFocusChain();
  if (next && next != current && KvGetCtrlId(next) == IDOK)
    OnOK();
  else
    focusNextChild();
}

void CKvDlg::OnCalculator() {
  CKvCalcDlg calc(false, QString(), this);
  calc.DoModal();
}

QPushButton* CKvDlg::CreateButton(int id, const QString& text) {
  auto* button = new QPushButton(text, this);
  KvSetCtrlId(button, id);
  connect(button, &QPushButton::clicked, this, [this, id] { OnCmdMsg(id); });
  return button;
}

void CKvDlg::SetDefaultId(int id) {
  m_nDefId = id;
  for (QPushButton* b : findChildren<QPushButton*>()) b->setDefault(KvGetCtrlId(b) == id);
}

void CKvDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == 0) {
    // A push button with the focus is pressed by Enter.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
      if (button->isEnabled()) button->click();
    } else if (m_nDefId == IDC_ENTERKEY) {
      OnEnterKey();
    } else if (auto* def = qobject_cast<QAbstractButton*>(GetDlgItem(m_nDefId)); def && def->isEnabled()) {
      def->click();
    }
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- Background --------------------------------------------------------------

QString CKvDlg::FindBackgroundFile() const {
  const QString stem = PictureStem();
  const QStringList names = {QStringLiteral("%1_Dlg%2.bmp").arg(stem).arg(m_nIDTemplate),
                             QStringLiteral("%1_Dlg.bmp").arg(stem)};
  for (const QString& name : names)
    for (const QString& folder : PictureFolders())
      if (QFileInfo(folder + QLatin1Char('/') + name).isFile()) return folder + QLatin1Char('/') + name;
  return QString();
}

QString CKvDlg::OwnBackgroundPath() const {
  return GetUserDataFolder() + QStringLiteral("/%1_Dlg%2.bmp").arg(PictureStem()).arg(m_nIDTemplate);
}

bool CKvDlg::SetBackground(const QString& path, int mode) {
  m_nBkMode = mode;
  const bool ok = m_bkDib.Load(path);
  ApplyControlColours();
  update();
  return ok;
}

QLabel* KvFieldLabel(const QString& text, QWidget* field, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(field);
  return label;
}

QString KvChooseBitmapFile(QWidget* parent, const QString& caption, const QString& initialPath) {
  QFileDialog dialog(parent, caption, QFileInfo(initialPath).absolutePath(), QStringLiteral("位图文件(*.bmp)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  dialog.selectFile(initialPath);
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("&S.选定"));
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

QString CKvDlg::ChooseBackgroundFile(const QString& initialPath) {
  return KvChooseBitmapFile(this, QStringLiteral("选择对话框背景图案"), initialPath);
}

void CKvDlg::OnChangeBackground() {
  const QString own = OwnBackgroundPath();
  const QString chosen = ChooseBackgroundFile(own);
  if (chosen.isEmpty() || IsSamePath(chosen, own)) return;
  const bool ok = CopyFileOver(chosen, own);
  if (!ok) {
    KvMessageBox(QStringLiteral("拷贝文件失败！"), QString(), KVMB_ICONERROR, this);
    return;
  }
  SetBackground(own, kStretch);
  update();
}

void CKvDlg::PaintBackground(QPainter* painter, const QRect& area) {
  const int w = area.width(), h = area.height();
  switch (m_nBkMode) {
    case kStretch: m_bkDib.StretchDraw(painter, 0, 0, w, h); break;
    case kCentre:
      painter->fillRect(area, palette().window());
      m_bkDib.Draw(painter, (w - m_bkDib.GetWidth()) / 2, (h - m_bkDib.GetHeight()) / 2);
      break;
    default:
      for (int y = 0; y < h; y += m_bkDib.GetHeight())
        for (int x = 0; x < w; x += m_bkDib.GetWidth()) m_bkDib.Draw(painter, x, y);
      break;
  }
}

void CKvDlg::paintEvent(QPaintEvent* event) {
  if (m_bkDib.IsEmpty()) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  PaintBackground(&painter, rect());
}

// Labels without an id of their own (plain left or centred text) and buttons
// show the picture through; a read-only field and a label with its own id,
// a sunken frame, right-aligned text or a picture get a solid background in
// the picture's colour under their point (1, 1). Without a picture every
// control has its usual look.
void CKvDlg::ApplyControlColours() {
  for (auto it = m_touched.begin(); it != m_touched.end(); ++it) {
    it.key()->setPalette(it->palette);
    it.key()->setAutoFillBackground(it->autoFill);
  }
  m_touched.clear();
  if (m_bkDib.IsEmpty() || width() <= 0 || height() <= 0) return;

  QImage picture(size(), QImage::Format_RGB32);
  picture.fill(palette().window().color());
  {
    QPainter painter(&picture);
    PaintBackground(&painter, rect());
  }
  const QList<QWidget*> children = findChildren<QWidget*>();
  for (QWidget* w : children) {
    if (w->window() != this) continue;
    bool solid = false;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      const int id = KvGetCtrlId(label);
      solid = (id != 0 && id != IDC_STATIC) || label->frameShadow() == QFrame::Sunken ||
              (label->alignment() & Qt::AlignRight) || !label->pixmap().isNull();
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      solid = edit->isReadOnly() || !edit->isEnabled();
    }
    if (!solid) continue;
    const QPoint at = w->mapTo(this, QPoint(1, 1));
    if (!picture.rect().contains(at)) continue;
    const QColor colour = picture.pixelColor(at);
    m_touched.insert(w, {w->palette(), w->autoFillBackground()});
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::Base, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
  }
}

void CKvDlg::showEvent(QShowEvent* event) {
  if (!m_bInitDone) {
    m_bInitDone = true;
    // A drop-down box with an edit field takes what is typed as it stands:
    // no completion from its list, which would take the first Enter for
    // itself and put a text the user did not type in the field.
    for (QComboBox* box : findChildren<QComboBox*>())
      if (box->isEditable()) box->setCompleter(nullptr);
    OnInitDialog();
  }
  QDialog::showEvent(event);
  ApplyControlColours();
}

void CKvDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (!m_bkDib.IsEmpty()) ApplyControlColours();
}

// ---- Context menu ------------------------------------------------------------

QMenu* CKvDlg::CreateContextMenu() {
  QMenu* menu = KvCreatePopupMenu(IDM_DIALOG_CONTEXT, 0, this);
  if (!menu) return nullptr;
  PrepareContextMenu(menu);
  for (QAction* action : menu->actions())
    if (const int id = KvActionId(action)) action->setEnabled(!KvIsHelpCommand(id) && IsContextCommandEnabled(id));
  return menu;
}

void CKvDlg::contextMenuEvent(QContextMenuEvent* event) {
  // Only a click inside the dialog's own area; a menu asked for from the
  // keyboard gets the default handling.
  if (event->reason() == QContextMenuEvent::Keyboard || !rect().contains(event->pos())) {
    QDialog::contextMenuEvent(event);
    return;
  }
  QMenu* menu = CreateContextMenu();
  const int id = KvTrackPopupMenu(menu, event->globalPos());
  delete menu;
  if (id) OnCmdMsg(id);
}

// ============================================================================
// CKvPosDlg
// ============================================================================

namespace {
CKvWndPosStore* g_wndPosStore = nullptr;

bool InWorkArea(const QPoint& p) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().contains(p)) return true;
  return false;
}

bool OnAnyScreen(const QRect& r) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(r)) return true;
  return false;
}
}  // namespace

void CKvPosDlg::SetWndPosStore(CKvWndPosStore* store) { g_wndPosStore = store; }
CKvWndPosStore* CKvPosDlg::GetWndPosStore() { return g_wndPosStore; }

CKvPosDlg::CKvPosDlg(int nIDTemplate, QWidget* parent, int nIDIcon) : CKvDlg(nIDTemplate, parent, nIDIcon) {}

bool CKvPosDlg::OnInitDialog() {
  CKvDlg::OnInitDialog();
  bool offEveryScreen = false;
  if (CKvWndPosStore* store = g_wndPosStore) {
    QRect remembered;
    if (m_nPlaceMode == 0 && store->Find(GetTemplateId(), &remembered) >= 0 &&
        !OnAnyScreen(QRect(remembered.topLeft(), frameGeometry().size()))) {
      // A screen that is gone: the store would only push the dialog to the
      // nearest edge; it opens centred on its owner instead.
      offEveryScreen = true;
    } else if (m_nPlaceMode == 0) {
      store->Restore(GetTemplateId(), this);
    } else {
      store->Place(GetTemplateId(), this, m_nPlaceMode, false, nullptr);
    }
  }
  const QRect r = geometry();
  if (offEveryScreen || !InWorkArea(r.center()) || !InWorkArea(r.topLeft())) {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area = owner ? owner->geometry() : QRect();
    if (area.isEmpty())
      if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
    move(area.center() - QPoint(r.width() / 2, r.height() / 2));
  }
  return true;
}

void CKvPosDlg::OnOK() {
  if (!ValidateAndApply()) return;
  if (g_wndPosStore) g_wndPosStore->Remember(GetTemplateId(), this);
  EndDialog(IDOK);
}

void CKvPosDlg::OnCancel() {
  if (m_bSaveOnCancel && g_wndPosStore) g_wndPosStore->Remember(GetTemplateId(), this);
  EndDialog(IDCANCEL);
}

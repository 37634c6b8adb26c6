#include "ui/kvwaitsplash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

#include "framework/kvcmdtarget.h"
#include "res/kvresources.h"

namespace {

// A frameless window showing one picture, centred on the screen.
std::unique_ptr<QWidget> PictureWindow(int pictureId, int controlId, QWidget* window = nullptr) {
  std::unique_ptr<QWidget> owned;
  if (!window) {
    owned = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    window = owned.get();
  }
  auto* picture = new QLabel(window);
  KvSetCtrlId(picture, controlId);
  picture->setPixmap(KvLoadBitmap(pictureId));
  auto* layout = new QHBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(picture);
  window->setFixedSize(picture->sizeHint());
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->rect().center());
  return owned;
}

}  // namespace

CKvWaitSplash::CKvWaitSplash() : m_pWindow(PictureWindow(IDB_WAIT_SPLASH, 0)) {
  m_pWindow->show();
  m_pWindow->repaint();
  // Painted before the long work starts, without taking the user's input.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

CKvWaitSplash::~CKvWaitSplash() = default;

void CKvWaitSplash::Hide() { m_pWindow->hide(); }

void CKvWaitSplash::Show() {
  m_pWindow->show();
  m_pWindow->repaint();
}

CKvSplashDlg::CKvSplashDlg(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  PictureWindow(IDB_STARTUP_SPLASH, IDC_SPLASH_PICTURE, this);
}

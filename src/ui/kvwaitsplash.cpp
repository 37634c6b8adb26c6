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
  // A picture to look at: the activation stays with the window the user
  // works in where the platform lets it, and comes back to it where the
  // platform activates the picture (KvKeepActivation).
  m_pWindow->setAttribute(Qt::WA_ShowWithoutActivating);
  m_pWindow->show();
  m_pWindow->repaint();
  // Painted before the long work starts, without taking the user's input.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Hidden while still whole, so that the activation goes back as it does on Hide.
CKvWaitSplash::~CKvWaitSplash() { m_pWindow->hide(); }

void CKvWaitSplash::Hide() { m_pWindow->hide(); }

void CKvWaitSplash::Show() {
  m_pWindow->show();
  m_pWindow->repaint();
}

CKvSplashDlg::CKvSplashDlg(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  PictureWindow(IDB_STARTUP_SPLASH, IDC_SPLASH_PICTURE, this);
}

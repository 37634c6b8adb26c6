#pragma once
// CKvWaitSplash: the waiting picture and the hourglass, for exactly the
// lifetime of the object (put one on the stack of a long operation; it goes
// when the scope ends, also by an exception). Hide it around a message box.
//
// CKvSplashDlg: the start-up picture, sized to its picture and centred on
// the screen; the application shows it while it starts.
#include <memory>

#include <QWidget>

#include "framework/kvwaitcursor.h"

class CKvWaitSplash {
 public:
  CKvWaitSplash();
  ~CKvWaitSplash();
  CKvWaitSplash(const CKvWaitSplash&) = delete;
  CKvWaitSplash& operator=(const CKvWaitSplash&) = delete;

  // Hides the picture (and repaints what was under it), or shows it again.
  void Hide();
  void Show();
  QWidget* GetWindow() const { return m_pWindow.get(); }

 private:
  CKvWaitCursor m_wait;
  std::unique_ptr<QWidget> m_pWindow;
};

class CKvSplashDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CKvSplashDlg(QWidget* parent = nullptr);
};

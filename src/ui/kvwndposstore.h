#pragma once
// CKvWndPosStore: where the user left each window. The application holds one
// for the run: loaded from the settings database at start-up, dialogs
// remember their screen rectangle under their own identifier when they close
// and ask for it when they open, and it is written back at shutdown.
//
// The rectangles and their storage are CKvWndPosTable (data layer); this
// class adds what touches windows: taking a window's rectangle, moving and
// placing windows.
#include "data/kvwndpostable.h"

class QWidget;

class CKvWndPosStore : public CKvWndPosTable {
 public:
  using CKvWndPosTable::Remember;
  // Takes the window's screen rectangle under nId (nothing for null).
  void Remember(int nId, QWidget* pWnd);
  // Moves the window to its remembered top-left corner, keeping its size;
  // a position off every screen is brought back onto the nearest one.
  bool Restore(int nId, QWidget* pWnd);
  // Restore, else place the window by nMode relative to pRef, else (unless
  // bUseParent) the main window, else its parent: 10 bottom-right inside the
  // reference, 11 centred under it; other modes keep the window where it is.
  bool Place(int nId, QWidget* pWnd, int nMode, bool bUseParent, QWidget* pRef);

  // The main window Place falls back on (set by the application).
  static void SetMainWindow(QWidget* pMain);
  static QWidget* MainWindow();
  // The window's rectangle on the screen (the frame of a top-level window).
  static QRect ScreenRect(const QWidget* pWnd);
};

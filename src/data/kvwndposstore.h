#pragma once
// CKvWndPosStore: where the user left each window. The application holds one
// for the run: loaded from the settings database at start-up, dialogs
// remember their screen rectangle under their own identifier when they close
// and ask for it when they open, and it is written back at shutdown.
//
// Persistent form: group 9001 of SysCsTab, one row per identifier (CsN), the
// rectangle as "left top right bottom" (right and bottom exclusive).
#include <QList>
#include <QPointer>
#include <QRect>

class CKvDatabase;
class QWidget;

class CKvWndPosStore {
 public:
  CKvWndPosStore() = default;
  virtual ~CKvWndPosStore() = default;

  // Replaces the store by the stored rows; 0 when the database is not open.
  int Load(CKvDatabase* pDb);
  // Index of the identifier with its rectangle in *pRect; -1 when absent.
  int Find(int nId, QRect* pRect) const;
  // Takes the window's screen rectangle under nId (nothing for null).
  void Remember(int nId, QWidget* pWnd);
  // Moves the window to its remembered top-left corner, keeping its size;
  // a position off every screen is brought back onto the nearest one.
  bool Restore(int nId, QWidget* pWnd);
  // Restore, else place the window by nMode relative to pRef, else (unless
  // bUseParent) the main window, else its parent: 10 bottom-right inside the
  // reference, 11 centred under it; other modes keep the window where it is.
  bool Place(int nId, QWidget* pWnd, int nMode, bool bUseParent, QWidget* pRef);
  // Writes new identifiers and moved windows (left or top changed) back;
  // nothing when the database is not open. Throws on an engine failure.
  void Save(CKvDatabase* pDb);

  int GetCount() const { return m_ids.size(); }
  void Clear() {
    m_ids.clear();
    m_rects.clear();
  }

  // The main window Place falls back on (set by the application).
  static void SetMainWindow(QWidget* pMain);
  static QWidget* MainWindow();

  // "left top right bottom" with right and bottom exclusive, and back.
  static QString RectText(const QRect& rect);
  static QRect RectFromText(const QString& text);
  // The window's rectangle on the screen (the frame of a top-level window).
  static QRect ScreenRect(const QWidget* pWnd);

 private:
  QList<quint32> m_ids;
  QList<QRect> m_rects;
};

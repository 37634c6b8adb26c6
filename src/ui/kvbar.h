#pragma once
// CKvBar: a docking bar that keeps one size per state (docked at the top or
// bottom: its height; docked at the left or right: its width; floating: its
// whole size). While docked it shows a caption strip with a gripper and two
// small buttons: hide (command 43020) and float (command 43021); floating it
// has the frame of a floating window and neither.
//
// The owner sets the caption buttons' icons (SetButtonImageList: 0 hide, 1
// float when docked left or right, 2 float when docked at the top or
// bottom), creates the bar with CreateBar and docks it with
// QMainWindow::addDockWidget. The user resizes a docked bar by the frame's
// separator, drags it by its caption and floats or docks it by a double
// click there.
#include <QDockWidget>
#include <QIcon>
#include <QList>
#include <QSize>

#include "framework/kvcmdtarget.h"

class CKvButton;
class QMainWindow;

class CKvBar : public QDockWidget, public CKvCmdTarget {
  Q_OBJECT
 public:
  explicit CKvBar(QWidget* parent = nullptr);
  ~CKvBar() override;

  // Sets the three sizes to (cx, cy) and puts the bar into `parent` with the
  // title and the control id; the frame then docks it. False without a frame.
  virtual bool CreateBar(QMainWindow* parent, int nID, const QString& title, int cx, int cy);
  virtual bool IsUndocked() const;
  bool IsHorzDocked() const;
  bool IsVertDocked() const;
  // The side the bar is docked at (IDW_DOCKBAR_TOP, ..._LEFT, ..._RIGHT,
  // ..._BOTTOM); 0 while floating or not placed.
  int GetDockBarId() const;

  // Icons of the caption buttons; returns the previous list.
  QList<QIcon> SetButtonImageList(const QList<QIcon>& icons);

  CKvButton* GetHideButton() const { return m_pHide; }
  CKvButton* GetFloatButton() const { return m_pFloat; }

  // Makes the frame give the bar the size of its present state.
  void ApplySize();

  bool m_bGripper = true;
  bool m_bCaptionButtons = true;
  // Menu whose first popup shows on a right click (0: none); its commands
  // go to the frame.
  int m_nContextMenuId = 0;
  QSize m_szMin{32, 32};
  QSize m_szHorz{200, 200};  // only the height is used
  QSize m_szVert{200, 200};  // only the width is used
  QSize m_szFloat{200, 200};

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend class CKvBarCaption;
  void OnStateChanged();
  void RecordSize();
  QMainWindow* Frame() const;

  class CKvBarCaption* m_pCaption;
  CKvButton* m_pHide;
  CKvButton* m_pFloat;
  QList<QIcon> m_icons;
  bool m_bInFrameRecalc = false;
};

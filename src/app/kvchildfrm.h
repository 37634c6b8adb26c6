#pragma once
// The base of the program's document child frames (table forms, reports):
// always maximised when activated; the help commands and the window menu
// are left to the main window.
//
// Every document window is built the same way: the frame's client widget
// (one view, or a container of panes) sits in an inner window that carries
// the frame's own tool bar and status bar. The tool bar is built from the
// resource table of the frame's resource id with the main frame's command
// set, so its buttons route through the same chain as the menu and the keys
// (active view, document, frame, main frame, application) and take their
// enabled and checked states from the same update handlers. The view menu's
// 工具栏 (59392) and 状态栏 (59393) show and hide the bars.
#include <QList>

#include <functional>

#include "framework/kvdocview.h"

class CKvCommandSet;
class QMainWindow;
class QStatusBar;
class QToolBar;

constexpr int kChildToolBarId = 59392;
constexpr int kChildStatusBarId = 59393;

class CKvChildFrm : public CKvChildFrameBase {
  Q_OBJECT
 public:
  explicit CKvChildFrm(QWidget* parent = nullptr);
  // Maximises the frame and activates it.
  virtual void ActivateFrame();

  // The client widget in the inner window, then the status bar and the tool
  // bar; false (no frame) when one of them cannot be made.
  bool OnCreateClient(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView) override;
  // The widget between the frame's bars: here the one view of `newView`,
  // added to `doc` and made the active view. A frame of several panes makes
  // its views, adds them to `doc` and returns their container (the first
  // becomes active unless it chose one); null fails the frame.
  virtual QWidget* CreateClientWidget(CKvDocumentBase* doc, const std::function<CKvViewBase*()>& newView);
  // The status bar with its panes: a message pane, the panes of
  // AddStatusPanes, "大写" and "数字".
  virtual bool CreateStatusBar();
  // The tool bar of the frame's resource (empty when it has none).
  virtual bool CreateToolBar();

  QToolBar* GetToolBar() const { return m_pToolBar; }
  QStatusBar* GetStatusBar() const { return m_pStatusBar; }
  // Text of a status-bar pane; empty when there is no such pane.
  QString GetPaneText(int pane) const;
  void SetPaneText(int pane, const QString& text);
  // The keys and menu of the frame's resource while it is active.
  int GetAcceleratorId() const override;

  int m_nFrameResourceId = 0;

 protected:
  QMainWindow* GetInner() const { return m_pInner; }
  // The main frame's command set (null without a main frame).
  static CKvCommandSet* MainCommands();
  // The panes between the message pane and the lock keys' "大写" and
  // "数字": here none.
  virtual void AddStatusPanes(QStatusBar* bar);
  // The view menu's check item `id` showing and hiding the bar `bar` gives
  // (none yet: greyed).
  void MapBarToggle(int id, std::function<QWidget*()> bar);

 private:
  QMainWindow* m_pInner = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QStatusBar* m_pStatusBar = nullptr;
};

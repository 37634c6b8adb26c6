#pragma once
// CKvMainFrm: the program's main window, and CKvTemplateBox: the docking box
// with one tab per registered module.
//
// The frame is the framework's multiple-document frame with menu 128, the
// toolbar 128, a status bar (message, operator, caps and num panes), the
// template box docked at the left and a background picture tiled in the
// document area. Its title names the product, the unit and the open data
// file; the status bar names the operator. Selecting a module tab swaps the
// module's "设置(&S)" menu in at position 1 of the menu bar.
//
// The template box's size and side and the selected tab are kept in the
// settings database (SysCsTab group 1201): row -1 "width height dockbar-id",
// row -2 the tab index. The dock sides keep the ids the rows always held:
// 59419 top, 59420 left, 59421 right, 59422 bottom, 59423 floating.
#include <QPointer>
#include <QString>

#include <functional>

#include "framework/kvdocview.h"
#include "ui/kvbar.h"
#include "ui/kvdib.h"
#include "ui/kvdlg.h"

class CKvApp;
class CKvDatabase;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QStatusBar;
class QTabWidget;
class QToolBar;

class CKvTemplateBox : public CKvBar {
  Q_OBJECT
 public:
  explicit CKvTemplateBox(QWidget* parent = nullptr);

  // Lets every module create its pane inside the box and adds one tab per
  // module in list order (icon: the module's resource id), then tells the
  // application. False when a module cannot create its pane.
  bool CreateTabs(CKvApp* app);
  int GetTabCount() const;
  // Index of the selected tab; -1 when there is none.
  int GetCurSel() const;
  int GetCurrentModule() const { return m_nCurrent; }
  // Shows and enables the pane of module nIndex, hides and disables the
  // others, selects its tab, gives the pane the focus (when it shows) and
  // puts its settings menu into the frame.
  void SelectModule(int nIndex);
  // Gives the selected module's pane the keyboard when it shows.
  void FocusPane();
  QTabWidget* GetTabControl() const { return m_pTabs; }

  // Command 43122: asks for the active module's new tab label.
  void OnRenameModule();
  // Gives the active module the label (any text, also empty), shows it on
  // its tab and saves it.
  void RenameModule(const QString& label);

 protected:
  // Asks for the label (dialog 818); false when cancelled.
  virtual bool AskModuleName(QString* pLabel);

 private:
  QTabWidget* m_pTabs;
  CKvApp* m_pApp = nullptr;
  int m_nCurrent = 0;
  QPointer<QWidget> m_pActivePane;
};

// Dialog 818: the module's tab label.
class CKvModuleNameDlg : public CKvDlg {
  Q_OBJECT
 public:
  explicit CKvModuleNameDlg(const QString& name, QWidget* parent = nullptr);
  void DoDataExchange(bool saveAndValidate) override;
  QString m_strName;

 private:
  QLineEdit* m_pEdit;
};

// The background of the document area: a picture tiled from its top-left corner.
class CMdiClient {
 public:
  explicit CMdiClient(QMdiArea* area = nullptr) : m_pArea(area) {}
  void Attach(QMdiArea* area) { m_pArea = area; }
  bool IsAttached() const { return m_pArea != nullptr; }
  // Loads the picture (CDib reports its own failures) and shows it; false
  // keeps the background the area had.
  bool SetPicture(const QString& path);
  bool HasPicture() const { return !m_picture.isNull(); }

 private:
  QMdiArea* m_pArea;
  QPixmap m_picture;
};

class CKvMainFrm : public CKvFrameBase {
  Q_OBJECT
 public:
  explicit CKvMainFrm(QWidget* parent = nullptr);
  ~CKvMainFrm() override;

  // Builds the frame of resource `resourceId`: menu, accelerators, icon,
  // status bar, toolbar, the template box with the application's modules
  // and the background picture. False when a part cannot be made.
  bool LoadFrame(int resourceId, CKvApp* app);
  CKvTemplateBox* GetTemplateBox() const { return m_pTemplateBox; }
  QToolBar* GetToolBar() const { return m_pToolBar; }
  QStatusBar* GetStatusBarWidget() const { return m_pStatus; }
  // Text of status pane 1 (the operator).
  QString GetOperatorPaneText() const;
  // Whether a document window is open and current (a closing one is not).
  bool HasActiveDocument() const;

  // Command 43101 (模板框, Alt+2) shows or hides the template box. Shown,
  // its selected module's pane takes the keyboard, so that another entry
  // can be opened from the keys with document windows open; hidden while
  // it had the keyboard, the active document window gets it back.
  void ShowTemplateBox(bool show);
  // The keyboard to the active document window (its view's field that had
  // it last); false when no document window is shown.
  bool GiveKeyboardToDocument();

  // Title: "product(version key)：" + unit + "(" + data file + ")", then the
  // active document; status pane 1: "操作：" + number + "," + name.
  void OnUpdateFrameTitle(bool addToTitle) override;

  // The frame's menu rule for the selected module: a menu bar of five items
  // loses the one at position 1; with no document window active, the active
  // module's settings menu goes in at position 1 as "设置(&S)".
  void UpdateModuleMenu();

  // The background picture: "<program>_MainFrm.bmp" in the user's data folder.
  static QString BackgroundPath();
  CMdiClient& GetMdiClient() { return m_mdiClient; }
  // Command 43022: copies the chosen picture to BackgroundPath and shows it;
  // a failed copy says "拷贝文件失败！" and keeps the old picture.
  void OnChangeBackground();

  // Closing: rows (1201, -1) and (1201, -2) of the settings database, then
  // every module's pane state.
  void SaveTemplateBoxState(CKvDatabase* pSettings);
  // After a log-in: the stored size is used when it lies in the middle two
  // thirds of the frame's client area, else 250 x 150; the box goes to the
  // stored side. Nothing without the row.
  void RestoreTemplateBox(CKvDatabase* pSettings);

  // The window menu: a new window on the active document (57648), the
  // minimised windows arranged (57649); cascade (57650) and tile (57651)
  // are the document area's own.
  bool CanOpenNewWindow() const;
  void OnWindowNew();
  void ArrangeIcons();
  // Lays the document windows out by `arrange` (cascade, tile). A window
  // taken out of its maximised state gives the keyboard to its first field
  // (a report window's font box), so the widget of the active window that
  // had it gets it back.
  void ArrangeWindows(const std::function<void()>& arrange);

  // Menu 303 as it would show (tests read its entries).
  QMenu* CreateFrameContextMenu();

 protected:
  // Asks for the picture file; "" when cancelled. Tests answer it.
  virtual QString ChooseBackgroundFile(const QString& initialPath);
  void OnActiveChildChanged(CKvChildFrameBase* frame) override;
  // After the last document window closed: the bars as they were, the
  // template box shown, the selected module tab selected again (which puts
  // the module's menu back) and the active module's pane focused.
  void RestoreAfterDocuments();
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void MapViewCommand(int id, QWidget* bar);

  CKvApp* m_pApp = nullptr;
  CMdiClient m_mdiClient;
  CKvTemplateBox* m_pTemplateBox = nullptr;
  QToolBar* m_pToolBar = nullptr;
  QStatusBar* m_pStatus = nullptr;
  QLabel* m_pOperatorPane = nullptr;
};

// ---- The main frame while document windows are open ----------------------------------
// Document windows hide the main frame's bars; the last one to close brings
// them back as they were.

// The main frame's own tool bars and status bar (not those of child frames).
QList<QWidget*> KvMainFrameBars(QMainWindow* main);
// Hides the main frame's bars, remembering how each one was, unless they
// are hidden for document windows already.
void KvHideMainBarsForDocuments(QMainWindow* main);
// Shows the bars again as they were before the first document window.
void KvRestoreMainBarsAfterDocuments(QMainWindow* main);
bool KvMainBarsHiddenForDocuments(QMainWindow* main);
// Whether a document window of the main frame is still shown (not closing).
bool KvDocumentWindowsVisible(CKvMainFrm* main);
// After a document window closed: the main frame follows the window now
// active (CKvFrameBase::FollowActiveChild). When none is left: its own menu
// with the module's, the bars as they were, the template box shown, the
// selected module tab selected again and the active module's pane focused.
void KvRestoreMainFrameAfterDocuments();

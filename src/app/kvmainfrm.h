#pragma once
// CKvMainFrm: the program's main window, and CKvTemplateBox: the docking box
// with one tab per registered module.
//
// For now the frame is a plain QMainWindow with the product's title, a
// multiple-document area and the template box docked at the left; the
// toolbar, status bar, menus, background picture, command routing and the
// stored size of the box come with the frame's own work.
#include <QDockWidget>
#include <QMainWindow>

class CKvApp;
class QMdiArea;
class QTabWidget;

class CKvTemplateBox : public QDockWidget {
  Q_OBJECT
 public:
  explicit CKvTemplateBox(QWidget* parent = nullptr);

  // Lets every module create its pane inside the box and adds one tab per
  // module in list order, then tells the application. False when a module
  // cannot create its pane.
  bool CreateTabs(CKvApp* app);
  int GetTabCount() const;
  // Index of the selected tab; -1 when there is none.
  int GetCurSel() const;
  // Shows and enables the pane of module nIndex, hides and disables the others.
  void SelectModule(int nIndex);
  QTabWidget* GetTabControl() const { return m_pTabs; }

 private:
  QTabWidget* m_pTabs;
  CKvApp* m_pApp = nullptr;
  int m_nCurrent = 0;
};

class CKvMainFrm : public QMainWindow {
  Q_OBJECT
 public:
  explicit CKvMainFrm(QWidget* parent = nullptr);
  ~CKvMainFrm() override;

  // Builds the frame of resource `resourceId`: title, document area and the
  // template box with the application's modules. False on failure.
  bool LoadFrame(int resourceId, CKvApp* app);
  QMdiArea* GetMdiArea() const { return m_pMdiArea; }
  CKvTemplateBox* GetTemplateBox() const { return m_pTemplateBox; }
  // Whether a document window is open and current.
  bool HasActiveDocument() const;

 private:
  QMdiArea* m_pMdiArea;
  CKvTemplateBox* m_pTemplateBox = nullptr;
};
